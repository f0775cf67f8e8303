/*
 * Owns the event and group records of one recording and keeps the events bar's lists in step with
 * them. The bar's rows and check-list items hold pointers to these records, so removing a group
 * takes its item out of the bar before the record is freed. Checks travel between bar and records
 * by position, so groups enter the check list at their array index. The group edits also work
 * before a bar exists, except ReplaceGroup, which does nothing without one.
 */
#include "workbench/reviewbars/eventsdlginfo.h"

#include <cstring>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "workbench/reviewbars/eventsdlg.h"

namespace {

constexpr const char* kEventsDlgInfoUnit = "EvntsdlgInfo";
// The arrays grow by this many records at a time.
constexpr INT_PTR kEventsGrowth = 2048;
constexpr INT_PTR kGroupsGrowth = 4;

// Exact, case-sensitive match; a null text matches nothing, not even an empty name.
bool SameText(const CString& text, const char* other) { return other && std::strcmp(text.GetString(), other) == 0; }

}  // namespace

CEventsDlgInfo::CEventsDlgInfo() {
  m_arrEventData.SetSize(0, kEventsGrowth);
  m_arrGroupData.SetSize(0, kGroupsGrowth);
}

CEventsDlgInfo::~CEventsDlgInfo() {
  for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) delete m_arrEventData[i];
  m_arrEventData.RemoveAll();
  for (INT_PTR i = 0; i < m_arrGroupData.GetSize(); ++i) delete m_arrGroupData[i];
  m_arrGroupData.RemoveAll();
}

int CEventsDlgInfo::CreateEventsDialog(CWnd* parent) {
  KVT_ASSERT(m_pEventsDlg == nullptr, kEventsDlgInfoUnit);
  auto* bar = new CEventsDlg(this);
  // Set before the window is made: its initialisation asks the host for the rows, and the host finds the
  // bar here.
  m_pEventsDlg = bar;
  if (!bar->Create(parent, CBRS_ALIGN_RIGHT | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC)) {
    // A window made and destroyed on the way has deleted the bar already (and forgotten it here).
    if (m_pEventsDlg == bar) delete bar;
    m_pEventsDlg = nullptr;
    return 0;
  }
  bar->EnableDocking(CBRS_ALIGN_RIGHT);
  bar->ShowWindow(SW_HIDE);
  // Item i must stand for record i, because the bar later hands the checks back by position.
  for (INT_PTR i = 0; i < m_arrGroupData.GetSize(); ++i) bar->AddGroup(static_cast<UINT>(i), m_arrGroupData[i]);
  return 1;
}

void CEventsDlgInfo::SetHideGroups(int hide) {
  m_bHideGroups = hide;
  // The pointer is set before the window exists, so the handle is tested too; the stored flag is
  // kept either way.
  if (m_pEventsDlg && m_pEventsDlg->m_hWnd) m_pEventsDlg->SetHideGroups(hide);
}

// ---- Groups ----

SGROUPDATA* CEventsDlgInfo::GroupAt(int index) const {
  // The throw does not return, so the access below is reached only with a valid index.
  if (index < 0 || index >= m_arrGroupData.GetSize()) AfxThrowInvalidArgException();
  return m_arrGroupData[index];
}

CString CEventsDlgInfo::GetGroupNameAt(int index) const { return GroupAt(index)->m_strName; }

unsigned char CEventsDlgInfo::GetGroupCheckedAt(int index) const {
  return static_cast<unsigned char>(GroupAt(index)->m_bChecked);
}

void CEventsDlgInfo::SetGroupCheckedAt(int index, int checked) {
  GroupAt(index)->m_bChecked = checked;
  RefreshHiddenGroups();
}

void CEventsDlgInfo::RefreshHiddenGroups() {
  // Starts from 0 so that checking the last unchecked group clears the flag: checks 1, 0, 1 give
  // 1, checks 1, 1, 1 or no groups give 0.
  m_bHiddenGroups = 0;
  for (INT_PTR i = 0; i < m_arrGroupData.GetSize(); ++i) {
    if (!m_arrGroupData[i]->m_bChecked) m_bHiddenGroups = 1;
  }
}

void CEventsDlgInfo::AddGroup(const char* name, int checked) {
  auto* record = new SGROUPDATA;
  record->m_strName = name ? name : "";
  record->m_bChecked = checked;
  m_arrGroupData.Add(record);
  if (!checked) m_bHiddenGroups = 1;
  // The old count is the index the record was just appended at: with three groups present, the new
  // one goes in at 3.
  const int at = m_nGroupsNum++;
  if (m_pEventsDlg) m_pEventsDlg->AddGroup(static_cast<UINT>(at), record);
}

void CEventsDlgInfo::DeleteGroup(const char* name) {
  for (INT_PTR i = 0; i < m_arrGroupData.GetSize(); ++i) {
    SGROUPDATA* record = m_arrGroupData[i];
    if (!SameText(record->m_strName, name)) continue;
    if (m_pEventsDlg) m_pEventsDlg->DeleteGroup(record);
    delete record;
    m_arrGroupData.RemoveAt(i);
    break;
  }
  m_nGroupsNum = static_cast<int>(m_arrGroupData.GetSize());
}

void CEventsDlgInfo::ReplaceGroup(const char* oldName, const char* newName, int keep) {
  KVT_ASSERT(m_pEventsDlg != nullptr, kEventsDlgInfoUnit);
  if (!m_pEventsDlg) return;
  // Must run before any item is removed, since checks are read by position; it also saves marks
  // not yet applied, which the re-added item would otherwise lose.
  m_pEventsDlg->RefreshGroupFlagsInfo();
  // The names are copied first: the old one may be the group's own name, which changes below.
  const CString from = oldName ? oldName : "";
  // Null names count as empty here, so a null old name matches groups and events whose text is
  // empty.
  const CString to = newName ? newName : "";
  for (INT_PTR i = 0; i < m_arrGroupData.GetSize(); ++i) {
    SGROUPDATA* record = m_arrGroupData[i];
    if (record->m_strName != from) continue;
    m_pEventsDlg->DeleteGroup(record);
    if (keep) {
      record->m_strName = to;
      m_pEventsDlg->AddGroup(static_cast<UINT>(i), record);
    }
    break;
  }
  for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) {
    SEVENTDATA* record = m_arrEventData[i];
    if (record->m_strType != from) continue;
    record->m_strType = to;
    // The returned row is -1 for an event the filter leaves out, which therefore stays unlisted. A
    // listed one returns to its place: row 7 of 8 leaves seven rows, and adding at 7 appends.
    const int row = m_pEventsDlg->DeleteEvent(record);
    if (keep && row >= 0) m_pEventsDlg->AddEvent(static_cast<UINT>(row), record, 0);
  }
  // The rows came back without update, so the count is published once for all of them.
  m_pEventsDlg->UpdateEventCount();
}

void CEventsDlgInfo::RemoveAllGroups() {
  // The array is emptied only after the loop, so the indexes do not shift while records are freed.
  for (INT_PTR i = 0; i < m_arrGroupData.GetSize(); ++i) {
    if (m_pEventsDlg) m_pEventsDlg->DeleteGroup(m_arrGroupData[i]);
    delete m_arrGroupData[i];
  }
  m_arrGroupData.RemoveAll();
  m_nGroupsNum = 0;
}

// ---- Event records ----

void CEventsDlgInfo::DeleteEvent(const SEVENTDATA* record, int fromList) {
  for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) {
    // Compares addresses only, so a pointer that is not among the records is never followed.
    if (m_arrEventData[i] != record) continue;
    // The row points at the record: it goes first.
    if (fromList && m_pEventsDlg) m_pEventsDlg->DeleteEvent(record);
    m_arrEventData.RemoveAt(i);
    delete record;
    return;
  }
}

bool CEventsDlgInfo::IsEvent(const SEVENTDATA& record, const char* name, const char* type, LONG key, int ignoreName) {
  return record.m_nKey == key && SameText(record.m_strType, type) && (ignoreName || SameText(record.m_strName, name));
}

void CEventsDlgInfo::DeleteEvent(const char* name, const char* type, LONG key, int ignoreName) {
  for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) {
    SEVENTDATA* record = m_arrEventData[i];
    if (!IsEvent(*record, name, type, key, ignoreName)) continue;
    m_arrEventData.RemoveAt(i);
    delete record;
    return;
  }
}
