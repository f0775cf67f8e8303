#include "archivist/catalog/records/multlangdata.h"

#include "archivist/catalog/records/recordrows.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CMultLangDataSet, CInfoSet)

namespace {
constexpr char kSource[] = "MultLangData";
}  // namespace

void CMultLangData::SetKeyCode(const char* keyCode) {
  CRecordRows::CheckLength(keyCode, kMaxKeyCodeLength, kSource);
  m_strKeyCode = keyCode ? keyCode : "";
}

void CMultLangData::SetLanguageId(const char* languageId) {
  CRecordRows::CheckLength(languageId, kMaxLanguageIdLength, kSource);
  m_strLanguageId = languageId ? languageId : "";
}

void CMultLangData::SetValue(const char* value) {
  CRecordRows::CheckLength(value, kMaxValueLength, kSource);
  m_strValue = value ? value : "";
}

void CMultLangData::Retrieve(CMultLangDataSet* set) {
  if (!CRecordRows::UsableSet(set, kSource)) return;
  CRecordRows::RetrieveDbObject(*this, set);
  m_strKeyCode = set->GetFieldAt(CMultLangDataSet::GetFieldNameKeyCode());
  m_strLanguageId = set->GetFieldAt(CMultLangDataSet::GetFieldNameLanguageId());
  m_strValue = set->GetFieldAt(CMultLangDataSet::GetFieldNameValue());
}

void CMultLangData::Store(CMultLangDataSet* set) {
  if (!CRecordRows::UsableSet(set, kSource)) return;
  CRecordRows::StoreDbObject(*this, set);
  set->SetFieldAt(CMultLangDataSet::GetFieldNameKeyCode(), m_strKeyCode);
  set->SetFieldAt(CMultLangDataSet::GetFieldNameLanguageId(), m_strLanguageId);
  set->SetFieldAt(CMultLangDataSet::GetFieldNameValue(), m_strValue);
}

CString CMultLangDataSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameMultLangData(); }

int CMultLangDataSet::Retrieve(CMultLangData* data) {
  CRecordRows::CheckCurrentRow(this);
  if (data) data->Retrieve(this);
  return 1;
}

int CMultLangDataSet::Update(CMultLangData* data) {
  if (!data) return 0;
  CRecordRows::BeginUpdate(this, *data);
  data->Store(this);
  return UpdateCurrent(ArchivistLoadString(23640));
}

int CMultLangDataSet::Delete() { return DeleteCurrent(ArchivistLoadString(23640)); }
