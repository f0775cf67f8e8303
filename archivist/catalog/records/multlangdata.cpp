/*
 * Moves one translated text between a record object and the current row of its table. The set's
 * Retrieve and Update are the entry points; they call the record's protected Retrieve and Store,
 * which handle the shared id and time columns first and then the three texts. Store only fills the
 * row's fields, and the row itself is written by UpdateCurrent at the end of Update.
 */
#include "archivist/catalog/records/multlangdata.h"

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CMultLangDataSet, CInfoSet)

namespace {
constexpr char kMultLangDataSource[] = "MultLangData";
}  // namespace

void CMultLangData::SetKeyCode(const char* keyCode) {
  CInfoSet::KeepText(m_strKeyCode, keyCode, kMaxKeyCodeLength, kMultLangDataSource);
}

void CMultLangData::SetLanguageId(const char* languageId) {
  CInfoSet::KeepText(m_strLanguageId, languageId, kMaxLanguageIdLength, kMultLangDataSource);
}

void CMultLangData::SetValue(const char* value) {
  CInfoSet::KeepText(m_strValue, value, kMaxValueLength, kMultLangDataSource);
}

void CMultLangData::Retrieve(CMultLangDataSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kMultLangDataSource)) return;
  set->RetrieveDbObject(*this);
  // Assigned directly rather than through the setters, so a stored text over its limit is read
  // without the length check.
  m_strKeyCode = set->GetFieldAt(CMultLangDataSet::GetFieldNameKeyCode());
  m_strLanguageId = set->GetFieldAt(CMultLangDataSet::GetFieldNameLanguageId());
  m_strValue = set->GetFieldAt(CMultLangDataSet::GetFieldNameValue());
}

void CMultLangData::Store(CMultLangDataSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kMultLangDataSource)) return;
  set->StoreDbObject(*this);
  set->SetFieldAt(CMultLangDataSet::GetFieldNameKeyCode(), m_strKeyCode);
  set->SetFieldAt(CMultLangDataSet::GetFieldNameLanguageId(), m_strLanguageId);
  set->SetFieldAt(CMultLangDataSet::GetFieldNameValue(), m_strValue);
}

CString CMultLangDataSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameMultLangData(); }

int CMultLangDataSet::Retrieve(CMultLangData* data) {
  CheckCurrentRow();
  if (data) data->Retrieve(this);
  return 1;
}

int CMultLangDataSet::Update(CMultLangData* data) {
  if (!data) return 0;
  // Must precede Store, which takes a new id only for a record that has none.
  BeginUpdate(*data);
  data->Store(this);
  return UpdateCurrent(ArchivistLoadString(23640));
}

int CMultLangDataSet::Delete() { return DeleteCurrent(ArchivistLoadString(23640)); }
