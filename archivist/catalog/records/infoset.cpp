/*
 * Keeps a remembered row index in step with the cursor of the ADO record set beneath it and turns
 * many database errors into plain return values. Opening sets the open flag and the index, moves
 * and searches update the index, and counting or a failed search puts the cursor back on it. The
 * open flag is compared with the real state to notice a lost connection. Derived table sets build
 * their updates on the later methods: BeginUpdate comes before the record is stored into the row,
 * UpdateCurrent after it.
 */
#include "archivist/catalog/records/infoset.h"

#include <cstring>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CInfoSet, CAdoRecordSet)

namespace {

// Runs a step whose database errors are swallowed: the failure value then.
template <typename Call>
int Swallowing(int failure, Call call) {
  try {
    return call();
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return failure;
  }
}

}  // namespace

CInfoSet::CInfoSet(CKorvantaDatabase* database, CInfoSet* parent)
    : CAdoRecordSet(database, parent), m_pDatabase(database), m_nCurSel(-1), m_bOpened(0), m_bClone(parent ? 1 : 0) {
  // A clone cannot open itself, so its open flag is taken once from the parent, and only when the
  // parent's catalogue is open too. The index starts at -1 until a move, count or search sets it.
  if (parent) m_bOpened = parent->IsOpen(0);
}

int CInfoSet::DatabaseOpen(int bSkipDbCheck) const {
  // The conditional binds more loosely than ||, so the whole test yields 1 or 0; with bSkipDbCheck
  // set, a null database is never touched.
  return bSkipDbCheck || (m_pDatabase && m_pDatabase->IsOpen()) ? 1 : 0;
}

int CInfoSet::CheckOpen() const {
  int open = 0;
  try {
    open = CAdoRecordSet::IsOpen();
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  // Needs the flag as well as the closed state: Close and a failed requery clear m_bOpened, so a
  // set closed that way is not taken for a lost connection.
  if (m_bOpened && !open) CAdoDatabase::SetDbDisconncted(1);
  return open;
}

int CInfoSet::Opened(int result) {
  if (!result) return 0;
  m_bOpened = 1;
  m_nCurSel = IsEmpty(1) ? -1 : 0;
  return result;
}

int CInfoSet::OpenSet(UINT, LPCSTR sql, int* timedOut) { return OpenSet(sql, timedOut); }

int CInfoSet::OpenSet(LPCSTR sql, int* timedOut) {
  if (timedOut) *timedOut = 0;
  if (m_bClone) return 0;
  return Opened(CAdoRecordSet::OpenSet(sql, timedOut));
}

int CInfoSet::OpenSet(UINT, int* timedOut) { return OpenSet(timedOut); }

int CInfoSet::OpenSet(int* timedOut) { return OpenSet(GetDefaultSQL(), timedOut); }

void CInfoSet::Close() {
  // Cleared before the record set is closed, so even a close that raises leaves no flag for
  // CheckOpen to report.
  m_bOpened = 0;
  m_nCurSel = -1;
  try {
    CAdoRecordSet::Close();
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
}

int CInfoSet::IsOpen(int bSkipDbCheck) const { return DatabaseOpen(bSkipDbCheck) ? CheckOpen() : 0; }

int CInfoSet::IsEmpty(int bSkipDbCheck) {
  if (!DatabaseOpen(bSkipDbCheck)) return 1;
  return Swallowing(1, [&] {
    // Empty means BOF and EOF together. Past the last row only EOF holds, so the set is not empty
    // although IsCurSelValid gives 0. A closed set counts as empty.
    return CheckOpen() && !(IsBOF() && IsEOF()) ? 0 : 1;
  });
}

int CInfoSet::IsCurSelValid(int bSkipDbCheck) {
  if (!DatabaseOpen(bSkipDbCheck)) return 0;
  return Swallowing(0, [&] {
    return CheckOpen() && !IsBOF() && !IsEOF() ? 1 : 0;
  });
}

int CInfoSet::GetCurSel(int bSkipDbCheck) {
  if (!DatabaseOpen(bSkipDbCheck)) return -1;
  return CheckOpen() ? m_nCurSel : -1;
}

UINT CInfoSet::DbGetCount(int bSkipDbCheck) {
  if (IsEmpty(bSkipDbCheck)) {
    m_nCurSel = -1;
    return 0;
  }
  LONG count = 0;
  try {
    MoveLast();
    count = GetRecordCount();
    // MoveLast has taken the cursor away, so the index is made valid before moving back. With 5
    // rows a remembered 3 stays 3, while -1 or 7 becomes 0.
    if (m_nCurSel < 0 || m_nCurSel >= count) m_nCurSel = 0;
    DbMoveTo(m_nCurSel);
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  return count > 0 ? static_cast<UINT>(count) : 0;
}

int CInfoSet::DbSetCurSel(int index, int bSkipDbCheck) {
  if (!DatabaseOpen(bSkipDbCheck) || !CheckOpen()) return 0;
  // DbGetCount also returns the cursor to the remembered row, which is where a refused index
  // leaves it. With 5 rows, 4 is the highest index accepted.
  if (index < 0 || static_cast<UINT>(index) >= DbGetCount(bSkipDbCheck)) return 0;
  return Swallowing(0, [&] {
    if (!DbMoveTo(index)) return 0;
    m_nCurSel = index;
    return 1;
  });
}

int CInfoSet::DbGotoFirst() {
  if (IsEmpty(0)) return 0;
  return Swallowing(0, [&] {
    MoveFirst();
    m_nCurSel = 0;
    return 1;
  });
}

int CInfoSet::DbGotoLast() {
  if (IsEmpty(0)) return 0;
  return Swallowing(0, [&] {
    MoveLast();
    m_nCurSel = static_cast<int>(GetRecordCount()) - 1;
    return 1;
  });
}

int CInfoSet::DbGotoNext() {
  if (IsEmpty(0)) return 0;
  return Swallowing(0, [&] {
    MoveNext();
    // Counted only after MoveNext succeeded, so an error there keeps the old index. On index 2 of
    // 3 rows it becomes 3 at EOF; MoveLast and the recount then bring it back to 2, and the result
    // is 0.
    ++m_nCurSel;
    if (!IsEOF()) return 1;
    MoveLast();
    m_nCurSel = static_cast<int>(GetRecordCount()) - 1;
    return 0;
  });
}

int CInfoSet::DbGotoPrevious() {
  if (IsEmpty(0)) return 0;
  return Swallowing(0, [&] {
    MovePrev();
    --m_nCurSel;
    if (!IsBOF()) return 1;
    MoveFirst();
    m_nCurSel = 0;
    return 0;
  });
}

int CInfoSet::RestoreCurSel() {
  if (IsEmpty(0)) {
    m_nCurSel = -1;
    return -1;
  }
  if (m_nCurSel < 0) m_nCurSel = 0;
  if (static_cast<UINT>(m_nCurSel) >= DbGetCount(0)) m_nCurSel = 0;
  try {
    DbMoveTo(m_nCurSel);
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  return m_nCurSel;
}

int CInfoSet::FindAndSelect(LPCSTR column, LPCSTR value) {
  if (!DatabaseOpen(0) || !CheckOpen() || !column) return 0;
  const CString wanted = value ? value : "";
  try {
    if (!IsEmpty(0)) MoveFirst();
    // The index is counted beside the cursor, and m_nCurSel stays untouched until a match, so
    // RestoreCurSel can still return to the old row. The loop ends at EOF and also when the set is
    // found closed.
    for (int index = 0; IsCurSelValid(0); ++index) {
      if (GetFieldAt(column) == wanted) {
        m_nCurSel = index;
        return 1;
      }
      MoveNext();
    }
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  RestoreCurSel();
  return 0;
}

int CInfoSet::RequerySet(int* timedOut) {
  if (timedOut) *timedOut = 0;
  if (m_bClone) return 0;
  CString id;
  // Read before the requery because rows may shift: if a new row pushes the selected one from
  // index 2 to 3, the search by id selects 3. Without a current row the id stays empty and no
  // search is made.
  if (IsCurSelValid(0)) id = GetFieldAt(GetFieldNameDbObjId());
  try {
    m_bOpened = Requery(timedOut);
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    m_bOpened = 0;
  }
  if (!id.IsEmpty()) FindAndSelect(GetFieldNameDbObjId(), id);
  return m_bOpened;
}

int CInfoSet::DbIsSetChanged() {
  if (!DatabaseOpen(0) || !CheckOpen()) return 0;
  return Swallowing(0, [&] {
    std::vector<CString> before;
    if (!IsEmpty(0)) {
      for (MoveFirst(); !IsEOF(); MoveNext()) before.push_back(GetFieldAt(GetFieldNameDbObjId()));
    }
    // The scan ended at EOF, and RequerySet reads the id of the current row, so the cursor must be
    // back on it first.
    RestoreCurSel();
    if (!RequerySet(nullptr)) {
      RestoreCurSel();
      return 0;
    }
    size_t count = 0;
    bool changed = false;
    if (!IsEmpty(0)) {
      // The size test comes first and guards before[count]. Ids A, B, C against A, C differ at
      // position 1; against A, B the loop finds no difference, and the shorter count of 2 below
      // reveals the change.
      for (MoveFirst(); !IsEOF() && !changed; MoveNext(), ++count)
        changed = count >= before.size() || GetFieldAt(GetFieldNameDbObjId()) != before[count];
    }
    changed = changed || count < before.size();
    RestoreCurSel();
    return changed ? 1 : 0;
  });
}

int CInfoSet::CanEdit() { return !m_bClone && DatabaseOpen(0) && CheckOpen() ? 1 : 0; }

CString CInfoSet::GetNewRecId() { return m_bClone ? CString() : CKorvantaDatabase::GetNewDbObjId(); }

bool CInfoSet::IsUsableForRecord(CInfoSet* set, LPCSTR source, int bSkipDbCheck) {
  if (set && set->IsOpen(bSkipDbCheck)) return true;
  KvtDbTerminate();
  KvtDumpStack();
  KvtDbAssert(nullptr, source, __LINE__);
  return false;
}

void CInfoSet::CheckTextLength(LPCSTR text, size_t limit, LPCSTR source) {
  if (std::strlen(text ? text : "") <= limit) return;
  KvtDumpStack();
  KvtAssert(nullptr, source, __LINE__);
}

void CInfoSet::KeepText(CString& field, LPCSTR text, size_t limit, LPCSTR source) {
  CheckTextLength(text, limit, source);
  field = text ? text : "";
}

void CInfoSet::RetrieveDbObject(CDbObject& record) {
  record.SetDbObjId(GetFieldAt(GetFieldNameDbObjId()));
  record.SetDbObjCreated(GetFieldAt(GetFieldNameDbObjCreated()));
  record.SetDbObjModified(GetFieldAt(GetFieldNameDbObjModified()));
}

void CInfoSet::StoreDbObject(CDbObject& record) {
  if (!record.HasDbObjId()) record.SetDbObjId(GetNewRecId());
  SetFieldAt(GetFieldNameDbObjId(), record.GetDbObjId());
  SetFieldAt(GetFieldNameDbObjCreated(), record.GetDbObjCreated().AsString(18));
  SetFieldAt(GetFieldNameDbObjModified(), record.GetDbObjModified().AsString(18));
}

void CInfoSet::CheckCurrentRow(int bSkipDbCheck) {
  if (IsCurSelValid(bSkipDbCheck)) return;
  KvtDumpStack();
  KvtDbAssert(nullptr, "KvDBSet", __LINE__);
}

void CInfoSet::BeginUpdate(CDbObject& record) {
  // StoreDbObject gives an id only to a record without one, so clearing it here makes a record
  // copied from another row get its own. An edited row keeps its id, and with it the stamp taken
  // on the next line.
  if (GetEditMode() == 2) record.ResetDbObjId();
  record.SetDbObjModified(GetFieldAt(GetFieldNameDbObjModified()));
}

int CInfoSet::UpdateCurrent(LPCSTR objectWord) {
  if (m_bClone) return 0;
  if (UpdateSet()) return 1;
  DBErrorMessageBox("aktualisieren", objectWord);
  return 0;
}

int CInfoSet::DeleteCurrent(LPCSTR objectWord) {
  if (m_bClone) return 0;
  if (DeleteSet()) return 1;
  // The escape is one byte and ends before the s, which is no hex digit, so the literal needs no
  // splitting.
  DBErrorMessageBox("L\xF6schen", objectWord);
  return 0;
}
