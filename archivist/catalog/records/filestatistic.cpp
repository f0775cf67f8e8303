/*
 * Moves file statistics, each a file id, a key word and a value, between memory and the rows of
 * their table. The set drives both directions: its Retrieve and Update pass the set itself to the
 * record, which copies its fields by column name. Writing depends on the order BeginUpdate, Store,
 * UpdateCurrent.
 */
#include "archivist/catalog/records/filestatistic.h"

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CFileStatisticSet, CInfoSet)

namespace {
constexpr char kFileStatisticSource[] = "FileStat";
}  // namespace

void CFileStatistic::SetDbFileId(const char* id) {
  CInfoSet::KeepText(m_strDbFileId, id, kMaxDbObjIdLength, kFileStatisticSource);
}

void CFileStatistic::SetKeyWord(const char* keyWord) {
  CInfoSet::KeepText(m_strKeyWord, keyWord, kMaxKeyWordLength, kFileStatisticSource);
}

void CFileStatistic::SetValue(const char* value) {
  CInfoSet::KeepText(m_strValue, value, kMaxValueLength, kFileStatisticSource);
}

// Gives 1 even when the set is not usable; the record then keeps its old values, so the result
// does not tell whether a row was read.
int CFileStatistic::Retrieve(CFileStatisticSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kFileStatisticSource)) return 1;
  set->RetrieveDbObject(*this);
  m_strDbFileId = set->GetFieldAt(CFileStatisticSet::GetFieldNameDbFileId());
  m_strKeyWord = set->GetFieldAt(CFileStatisticSet::GetFieldNameKeyWord());
  m_strValue = set->GetFieldAt(CFileStatisticSet::GetFieldNameValue());
  return 1;
}

// Fills the current row's fields only; the set's Update goes on to UpdateCurrent for the result.
int CFileStatistic::Store(CFileStatisticSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kFileStatisticSource)) return 1;
  set->StoreDbObject(*this);
  set->SetFieldAt(CFileStatisticSet::GetFieldNameDbFileId(), m_strDbFileId);
  set->SetFieldAt(CFileStatisticSet::GetFieldNameKeyWord(), m_strKeyWord);
  set->SetFieldAt(CFileStatisticSet::GetFieldNameValue(), m_strValue);
  return 1;
}

CString CFileStatisticSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameFileStatistic(); }

int CFileStatisticSet::Retrieve(CFileStatistic* statistic) {
  CheckCurrentRow();
  // A null record still gives 1, after the row check.
  if (statistic) statistic->Retrieve(this);
  return 1;
}

int CFileStatisticSet::Update(CFileStatistic* statistic) {
  // Null is turned away before BeginUpdate, so the set is not touched.
  if (!statistic) return 0;
  BeginUpdate(*statistic);
  statistic->Store(this);
  return UpdateCurrent(ArchivistLoadString(23592));
}

int CFileStatisticSet::Delete() { return DeleteCurrent(ArchivistLoadString(23592)); }
