/*
 * Fills two combo boxes from record sets, one with the active staff and one with the study types,
 * and translates between the selected entry and a database object id. The entry of a row keeps the
 * row's zero-based position as item data; in the staff list the fixed entries come first, so
 * m_nFixedEntries is added to it. Reading the id of a selected row moves the set to that position,
 * therefore the set's filter, order and rows may change only together with the list, as in
 * Refresh. Without a catalogue the staff come from a saved file.
 */
#include "archivist/staff/staffcombo.h"

#include <cstring>
#include <new>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"
#include "platform/ui/menu.h"

IMPLEMENT_DYNAMIC(CComboBoxStaff, CComboBox)
IMPLEMENT_DYNAMIC(CComboBoxStudyType, CComboBox)

namespace {

constexpr char kStaffComboSource[] = "staffcombo";
constexpr char kDbLessStaffFile[] = "DbLess_Staff.adtg";
constexpr char kActive[] = "Active";

// Fixed entries: their ids and string ids (first and alternative texts).
constexpr char kAllId[] = "*";
constexpr char kSomebodyId[] = "!";
constexpr UINT kAllText = 23219;
constexpr UINT kNoneText = 23220;
constexpr UINT kNoneAlternative = 23228;
constexpr UINT kSomebodyText = 23224;
constexpr UINT kSomebodyAlternative = 23229;

void ReportDbFailure(int line) {
  KvtDumpStack();
  KvtDbAssert(nullptr, kStaffComboSource, line);
}

void ReportFailure(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, kStaffComboSource, line);
}

// Opens the set, or requeries it when it is open; whether it is open afterwards.
int OpenOrRequery(CInfoSet& set) {
  if (set.IsOpen(0))
    set.RequerySet(nullptr);
  else
    set.OpenSet();
  return set.IsOpen(0);
}

// Selects the entry whose item data is `data`; its index, or -1 with nothing selected.
int SelectByData(CComboBox& box, DWORD_PTR data) {
  // The search goes by item data because a list index need not equal the row's position: rows that
  // were left out shift the entries after them.
  for (int index = 0; index < box.GetCount(); ++index) {
    if (box.GetItemData(index) == data) return box.SetCurSel(index);
  }
  box.SetCurSel(-1);
  return -1;
}

// The position of the first row whose object id is `id`, -1 when none has it. Moves the set.
int PositionOfId(CInfoSet& set, LPCSTR id, int bSkipDbCheck) {
  if (set.IsEmpty(bSkipDbCheck)) return -1;
  set.MoveFirst();
  // Rows are counted from the first one on, none left out, just as the Refresh methods count them;
  // the set stays on the row that is found.
  for (int position = 0; set.IsCurSelValid(bSkipDbCheck); ++position, set.MoveNext()) {
    if (set.GetFieldAt(CInfoSet::GetFieldNameDbObjId()) == id) return position;
  }
  return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CComboBoxStaff, CComboBox)
  ON_WM_RBUTTONDOWN()
  ON_COMMAND(ID_STAFF_SORT_LASTNAME, OnSortLastName)
  ON_COMMAND(ID_STAFF_SORT_FIRSTNAME, OnSortFirstName)
  ON_COMMAND(ID_STAFF_SORT_ASCENDING, OnSortAscending)
  ON_COMMAND(ID_STAFF_SORT_DESCENDING, OnSortDescending)
END_MESSAGE_MAP()

CComboBoxStaff::CComboBoxStaff() = default;

CComboBoxStaff::~CComboBoxStaff() {
  if (m_pStaffSet) {
    m_pStaffSet->Close();
    delete m_pStaffSet;
  }
}

void CComboBoxStaff::Load(CKorvantaDatabase* database, int all, int none, int somebody, int alternativeTexts,
                          int selection) {
  m_pDatabase = database;
  m_bShowAll = all;
  m_bShowNone = none;
  m_bShowSomebody = somebody;
  m_bAlternativeTexts = alternativeTexts;
  // Refresh tries to keep the former selection; the index given by the caller then overrides it,
  // with -1 for none.
  Refresh(nullptr);
  SetCurSel(selection);
}

void CComboBoxStaff::Refresh(LPCSTR id) {
  CWaitCursor wait;
  const int hadSelection = GetCurSel() >= 0;
  // The id has to be read before the list is cleared and the set is sorted or queried anew, since
  // it is found through the item data and the row at that position. With nothing selected the
  // getter would report a failure, hence the test.
  const CString remembered = hadSelection ? GetCurSelStaffDbObjId() : CString();
  ResetContent();
  m_nFixedEntries = 0;

  // A set made for another catalogue (an earlier Load) is not reused.
  if (m_pStaffSet && m_pStaffSet->GetDatabase() != m_pDatabase) {
    m_pStaffSet->Close();
    delete m_pStaffSet;
    m_pStaffSet = nullptr;
  }
  if (!m_pStaffSet) m_pStaffSet = new (std::nothrow) CStaffSet(m_pDatabase);
  if (!m_pStaffSet) ReportDbFailure(__LINE__);

  const int skip = SkipDbCheck();
  if (m_pStaffSet) {
    m_pStaffSet->SetFilter(CString("[") + CStaffSet::GetFieldNameStatus() + "] = ?", {Ado::Value(kActive)});
    CString sort;
    sort.Format("%s %s", m_bSortByLastName ? CStaffSet::GetFieldNameLastName() : CStaffSet::GetFieldNameFirstName(),
                m_bAscending ? "ASC" : "DESC");
    m_pStaffSet->SetSort(sort);
    if (m_pDatabase) {
      if (!OpenOrRequery(*m_pStaffSet)) ReportDbFailure(__LINE__);
    } else {
      // A saved set keeps its own rows: the file is read again, and a missing or unreadable file leaves
      // the fixed entries alone.
      if (m_pStaffSet->IsOpen(1)) m_pStaffSet->Close();
      m_pStaffSet->Open(CString(KvtGetUserPath()) + kDbLessStaffFile);
    }
  }

  const struct {
    int shown;
    UINT text;
    UINT alternative;
  } fixed[] = {{m_bShowAll, kAllText, kAllText},
               {m_bShowNone, kNoneText, kNoneAlternative},
               {m_bShowSomebody, kSomebodyText, kSomebodyAlternative}};
  // The order all, none, somebody must agree with index 0, NoneIndex and SomebodyIndex, and the
  // list must not sort itself: each new index has to equal the running count. With only none and
  // somebody shown they get 0 and 1, and the first row of the set gets 2.
  for (const auto& entry : fixed) {
    if (!entry.shown) continue;
    const int index = AddString(ArchivistLoadString(m_bAlternativeTexts ? entry.alternative : entry.text));
    if (index != static_cast<int>(m_nFixedEntries)) ReportDbFailure(__LINE__);
    SetItemData(index, m_nFixedEntries);
    ++m_nFixedEntries;
  }

  if (m_pStaffSet && !m_pStaffSet->IsEmpty(skip)) {
    m_pStaffSet->MoveFirst();
    // The position also counts rows that are skipped, because DbSetCurSel later addresses rows of
    // the set, not entries of the list. With one fixed entry and the rows active, inactive,
    // active, the two entries get item data 1 and 3.
    for (int position = 0; m_pStaffSet->IsCurSelValid(skip); ++position, m_pStaffSet->MoveNext()) {
      // The filter selects the active members on the server; a saved list is not filtered when it is read.
      if (m_pStaffSet->GetFieldAt(CStaffSet::GetFieldNameStatus()) != kActive) continue;
      CStaff staff;
      m_pStaffSet->Retrieve(&staff, skip);
      CString text;
      text.Format("%s %s", staff.GetFirstName(), staff.GetLastName());
      const int index = AddString(text);
      if (index < 0) {
        ReportDbFailure(__LINE__);
        continue;
      }
      if (SetItemData(index, m_nFixedEntries + position) == CB_ERR) ReportFailure(__LINE__);
    }
  }

  // A null id means keep the former selection, while an empty one asks for the None entry. A
  // remembered member that is no longer active ends with nothing selected.
  if (id)
    SelectStaff(id);
  else if (hadSelection)
    SelectStaff(remembered);
  else
    SetCurSel(-1);
}

int CComboBoxStaff::SelectStaff(LPCSTR id) {
  if (!id || !*id) {
    if (m_bShowNone) return SetCurSel(NoneIndex());
    SetCurSel(-1);
    return -1;
  }
  // The ids of fixed entries are settled before the set is searched; one whose entry is not shown
  // clears the selection.
  if (std::strcmp(id, kAllId) == 0) {
    if (m_bShowAll) return SetCurSel(0);
    SetCurSel(-1);
    return -1;
  }
  if (std::strcmp(id, kSomebodyId) == 0) {
    if (m_bShowSomebody) return SetCurSel(SomebodyIndex());
    SetCurSel(-1);
    return -1;
  }
  const int skip = SkipDbCheck();
  if (!m_pStaffSet || !m_pStaffSet->IsOpen(skip)) {
    SetCurSel(-1);
    return -1;
  }
  const int position = PositionOfId(*m_pStaffSet, id, skip);
  if (position < 0) {
    SetCurSel(-1);
    return -1;
  }
  return SelectByData(*this, m_nFixedEntries + position);
}

CString CComboBoxStaff::GetCurSelStaffDbObjId() {
  const int selected = GetCurSel();
  if (selected < 0) {
    ReportDbFailure(__LINE__);
    return CString();
  }
  const DWORD_PTR data = GetItemData(selected);
  // Item data below m_nFixedEntries stands for a fixed entry; from there on the difference is the
  // row position, so 5 with two fixed entries is position 3. An empty result can mean the None
  // entry, no selection or a row that cannot be reached.
  if (data < m_nFixedEntries) {
    if (m_bShowAll && data == 0) return kAllId;
    if (m_bShowNone && data == static_cast<DWORD_PTR>(NoneIndex())) return CString();
    if (m_bShowSomebody && data == static_cast<DWORD_PTR>(SomebodyIndex())) return kSomebodyId;
    return CString();
  }
  const int skip = SkipDbCheck();
  if (!m_pStaffSet || !m_pStaffSet->IsOpen(skip)) return CString();
  if (!m_pStaffSet->DbSetCurSel(static_cast<int>(data - m_nFixedEntries), skip)) return CString();
  return m_pStaffSet->GetFieldAt(CInfoSet::GetFieldNameDbObjId());
}

void CComboBoxStaff::OnRButtonDown(UINT nFlags, CPoint point) {
  // The menu is loaded on the first right click and kept; a failed load is tried again on the next
  // one.
  if (!m_bMenuLoaded) m_bMenuLoaded = m_sortMenu.LoadMenu(IDR_STAFF_SORT_MENU) ? 1 : 0;
  CMenu* popup = m_bMenuLoaded ? m_sortMenu.GetSubMenu(0) : nullptr;
  if (popup) {
    popup->CheckMenuItem(ID_STAFF_SORT_LASTNAME, MF_BYCOMMAND | (m_bSortByLastName ? MF_CHECKED : MF_UNCHECKED));
    popup->CheckMenuItem(ID_STAFF_SORT_FIRSTNAME, MF_BYCOMMAND | (m_bSortByLastName ? MF_UNCHECKED : MF_CHECKED));
    popup->CheckMenuItem(ID_STAFF_SORT_ASCENDING, MF_BYCOMMAND | (m_bAscending ? MF_CHECKED : MF_UNCHECKED));
    popup->CheckMenuItem(ID_STAFF_SORT_DESCENDING, MF_BYCOMMAND | (m_bAscending ? MF_UNCHECKED : MF_CHECKED));
    // TrackPopupMenu expects screen coordinates, while the message brings client ones. The control
    // is the menu's owner, so the commands arrive at its own sort handlers.
    CPoint at = point;
    ClientToScreen(&at);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
  }
  CComboBox::OnRButtonDown(nFlags, point);
}

void CComboBoxStaff::SetSortOrder(int byLastName, int ascending) {
  if (byLastName == m_bSortByLastName && ascending == m_bAscending) return;
  m_bSortByLastName = byLastName;
  m_bAscending = ascending;
  // Refresh reads the selected id while the set still has the old order and sorts afterwards, so
  // the same person stays selected.
  Refresh(nullptr);
}

CComboBoxStudyType::~CComboBoxStudyType() {
  if (m_pStudyTypeSet) {
    m_pStudyTypeSet->Close();
    delete m_pStudyTypeSet;
  }
}

void CComboBoxStudyType::Load(CKorvantaDatabase* database, int selection) {
  m_pDatabase = database;
  Refresh(nullptr);
  SetCurSel(selection);
}

void CComboBoxStudyType::Refresh(LPCSTR id) {
  CWaitCursor wait;
  const int hadSelection = GetCurSel() >= 0;
  const CString remembered = hadSelection ? GetCurSelStudyTypeDbObjId() : CString();
  ResetContent();
  // The study types have no database-less list.
  if (!m_pDatabase) {
    ReportFailure(__LINE__);
    SetCurSel(-1);
    return;
  }
  if (m_pStudyTypeSet && m_pStudyTypeSet->GetDatabase() != m_pDatabase) {
    m_pStudyTypeSet->Close();
    delete m_pStudyTypeSet;
    m_pStudyTypeSet = nullptr;
  }
  if (!m_pStudyTypeSet) m_pStudyTypeSet = new (std::nothrow) CStudyTypeInfoSet(m_pDatabase);
  if (!m_pStudyTypeSet) {
    ReportDbFailure(__LINE__);
    return;
  }
  if (!OpenOrRequery(*m_pStudyTypeSet)) ReportDbFailure(__LINE__);
  if (!m_pStudyTypeSet->IsEmpty(0)) {
    m_pStudyTypeSet->MoveFirst();
    // There are no fixed entries here, so the item data is the row position itself; a row that
    // could not be added still counts.
    for (int position = 0; m_pStudyTypeSet->IsCurSelValid(0); ++position, m_pStudyTypeSet->MoveNext()) {
      CStudyTypeInfo studyType;
      m_pStudyTypeSet->Retrieve(&studyType);
      CString text;
      text.Format("%s", studyType.GetStudyType());
      const int index = AddString(text);
      if (index < 0) {
        ReportDbFailure(__LINE__);
        continue;
      }
      if (SetItemData(index, static_cast<DWORD_PTR>(position)) == CB_ERR) ReportFailure(__LINE__);
    }
  }
  if (id)
    SelectStudyType(id);
  else if (hadSelection)
    SelectStudyType(remembered);
  else
    SetCurSel(-1);
}

int CComboBoxStudyType::SelectStudyType(LPCSTR id) {
  // No entry stands for an empty id here, so null and empty both clear the selection.
  if (!id || !*id || !m_pStudyTypeSet || !m_pStudyTypeSet->IsOpen(0)) {
    SetCurSel(-1);
    return -1;
  }
  const int position = PositionOfId(*m_pStudyTypeSet, id, 0);
  if (position < 0) {
    SetCurSel(-1);
    return -1;
  }
  return SelectByData(*this, static_cast<DWORD_PTR>(position));
}

CString CComboBoxStudyType::GetCurSelStudyTypeDbObjId() {
  const int selected = GetCurSel();
  if (selected < 0) {
    ReportDbFailure(__LINE__);
    return CString();
  }
  const DWORD_PTR data = GetItemData(selected);
  if (!m_pStudyTypeSet || !m_pStudyTypeSet->IsOpen(0)) return CString();
  // This moves the set to the selected row, from which the id is then read.
  if (!m_pStudyTypeSet->DbSetCurSel(static_cast<int>(data), 0)) return CString();
  return m_pStudyTypeSet->GetFieldAt(CInfoSet::GetFieldNameDbObjId());
}
