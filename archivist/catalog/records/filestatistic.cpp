#include "archivist/catalog/records/filestatistic.h"

#include "archivist/catalog/records/recordrows.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CFileStatisticSet, CInfoSet)

namespace {
constexpr char kSource[] = "FileStat";
}  // namespace

void CFileStatistic::SetDbFileId(const char* id) {
  CRecordRows::CheckLength(id, kMaxDbObjIdLength, kSource);
  m_strDbFileId = id ? id : "";
}

void CFileStatistic::SetKeyWord(const char* keyWord) {
  CRecordRows::CheckLength(keyWord, kMaxKeyWordLength, kSource);
  m_strKeyWord = keyWord ? keyWord : "";
}

void CFileStatistic::SetValue(const char* value) {
  CRecordRows::CheckLength(value, kMaxValueLength, kSource);
  m_strValue = value ? value : "";
}

int CFileStatistic::Retrieve(CFileStatisticSet* set) {
  if (!CRecordRows::UsableSet(set, kSource)) return 1;
  CRecordRows::RetrieveDbObject(*this, set);
  m_strDbFileId = set->GetFieldAt(CFileStatisticSet::GetFieldNameDbFileId());
  m_strKeyWord = set->GetFieldAt(CFileStatisticSet::GetFieldNameKeyWord());
  m_strValue = set->GetFieldAt(CFileStatisticSet::GetFieldNameValue());
  return 1;
}

int CFileStatistic::Store(CFileStatisticSet* set) {
  if (!CRecordRows::UsableSet(set, kSource)) return 1;
  CRecordRows::StoreDbObject(*this, set);
  set->SetFieldAt(CFileStatisticSet::GetFieldNameDbFileId(), m_strDbFileId);
  set->SetFieldAt(CFileStatisticSet::GetFieldNameKeyWord(), m_strKeyWord);
  set->SetFieldAt(CFileStatisticSet::GetFieldNameValue(), m_strValue);
  return 1;
}

CString CFileStatisticSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameFileStatistic(); }

int CFileStatisticSet::Retrieve(CFileStatistic* statistic) {
  CRecordRows::CheckCurrentRow(this);
  if (statistic) statistic->Retrieve(this);
  return 1;
}

int CFileStatisticSet::Update(CFileStatistic* statistic) {
  if (!statistic) return 0;
  CRecordRows::BeginUpdate(this, *statistic);
  statistic->Store(this);
  return UpdateCurrent(ArchivistLoadString(23592));
}

int CFileStatisticSet::Delete() { return DeleteCurrent(ArchivistLoadString(23592)); }
