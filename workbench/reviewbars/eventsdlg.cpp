/*
 * Runs a docking bar that lists events, filters them by group, steps through them, deletes them
 * and hides or shows columns. The settings object behind m_pInfo holds the event records, the
 * group flags and the column widths: a chosen row goes through SelectEvent to its GoToEvent, a
 * deletion to its DeleteEventItem, and the filter writes the check boxes into the group records
 * before asking it to update the events. OnInitDialog has to measure the Previous button before a
 * layout can happen, since that size is the unit for placing the controls. CalcDynamicLayout
 * settles the docked and floating sizes, and CustomRecalcLayout then reads them. A docked montage
 * bar shares its width with this bar, so dragging the edge changes both.
 */
#include "workbench/reviewbars/eventsdlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/icon.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/displaymtgdlg.h"
#include "workbench/reviewbars/eventsdlginfo.h"

IMPLEMENT_DYNAMIC(CEventsDlg, CDialogBar)

namespace {

constexpr const char* kEventsDlgUnit = "evntsdlg";
constexpr const char* kEventsDlgHelpTopic = "IDD_EVENTS";
// Icons of the buttons.
constexpr UINT kPreviousIcon = 16581;
constexpr UINT kNextIcon = 16582;
constexpr UINT kCloseIcon = 16584;
constexpr UINT kApplyFilterIcon = 16586;
constexpr UINT kGroupsShownIcon = 16589;
constexpr UINT kGroupsHiddenIcon = 16590;
constexpr UINT kHelpIcon = 16592;
constexpr UINT kDeleteIcon = 16593;
constexpr UINT kMarkAllIcon = 16641;
constexpr UINT kUnmarkAllIcon = 16642;
// Messages.
constexpr UINT kChooseFirstText = 23565;
constexpr UINT kSomeDeletableText = 23575;
constexpr UINT kDeleteQuestionText = 23576;
constexpr UINT kNoneDeletableText = 23577;
// The list scrolls by this many pixels when the selection steps to the neighbour row.
constexpr int kStepScroll = 16;
// The group list and its buttons take this much of the bar's height.
constexpr int kGroupsHeight = 120;
// Docked widths that dragging the left edge may give; the strip that drags it.
constexpr int kLeastDockedWidth = 200;
constexpr int kStripFirst = 1;
constexpr int kStripLast = 5;
// A floating height request of this or less gives this height.
constexpr int kLeastFloatingHeight = 250;
// A column that the menu shows again starts this narrow, for the user to widen.
constexpr UINT kShownAgainWidth = 2;
// Posted to itself after a divider's double click: the list fits the column after it has told its parent.
constexpr UINT kStoreWidthsMessage = WM_USER + 402;

// Both bounds belong to the strip, in client coordinates: x = 1 and x = 5 start a drag, x = 0 and
// x = 6 do not.
bool EventsDlgInSizingStrip(CPoint point) { return point.x >= kStripFirst && point.x <= kStripLast; }

// The template's buttons are plain windows of the button class: the picture goes by message.
void SetButtonIcon(CWnd* button, UINT id) {
  if (button)
    button->SendMessage(BM_SETIMAGE, IMAGE_ICON,
                        reinterpret_cast<LPARAM>(LoadIcon(WorkbenchGetLibInstance(), MAKEINTRESOURCE(id))));
}

// A null control is skipped, so the layout can pass GetDlgItem results and the group list
// unchecked. The z-order, and with it the tab order, stays as it is.
void Place(CWnd* control, int x, int y, int cx, int cy) {
  if (control) control->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Showing without activation keeps a layout pass from taking the focus from the window the user
// works in.
void Show(CWnd* control, bool show) {
  if (control) control->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// The group check list: the check box of each row is the check list's, the group's name is drawn here.
class CGroupCheckList : public CCheckListBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CDC* dc = item->hDC ? CDC::FromHandle(item->hDC) : nullptr;
    const int row = static_cast<int>(item->itemID);
    // An empty list box asks for its focus rectangle with the item number -1; that and rows past
    // the end draw nothing.
    if (!dc || row < 0 || row >= GetCount()) return;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&item->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    CString name;
    GetText(row, name);
    const COLORREF oldText = dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // The row's background is already filled, so the text must not paint its own box over it. The
    // mode, the colour and the font are put back below because the device context is only
    // borrowed.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* font = GetFont();
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    dc->TextOut(item->rcItem.left + 2, item->rcItem.top, name, name.GetLength());
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
  }
};

}  // namespace

BEGIN_MESSAGE_MAP(CEventsDlg, CDialogBar)
  ON_MESSAGE(WM_INITDIALOG, OnInitDialogMessage)
  ON_MESSAGE(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
  ON_BN_CLICKED(CEventsDlg::kPreviousButton, OnPrevious)
  ON_BN_CLICKED(CEventsDlg::kNextButton, OnNext)
  ON_BN_CLICKED(CEventsDlg::kDeleteButton, OnDeleteEvents)
  ON_BN_CLICKED(CEventsDlg::kApplyFilterButton, OnApplyFilter)
  ON_BN_CLICKED(CEventsDlg::kMarkAllButton, OnMarkAll)
  ON_BN_CLICKED(CEventsDlg::kUnmarkAllButton, OnUnmarkAll)
  ON_BN_CLICKED(CEventsDlg::kHideGroupsButton, OnHideGroups)
  ON_BN_CLICKED(CEventsDlg::kCloseButton, OnCancel)
  ON_BN_CLICKED(CEventsDlg::kHelpButton, OnHelpButton)
  ON_COMMAND(CEventsDlg::kShowTypeItem, OnShowType)
  ON_COMMAND(CEventsDlg::kShowTimeItem, OnShowTime)
  ON_COMMAND(CEventsDlg::kShowDurationItem, OnShowDuration)
  ON_WM_HELPINFO()
  ON_WM_CONTEXTMENU()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_NOTIFY(LVN_ITEMCHANGED, CEventsDlg::kEventList, OnItemChanged)
  ON_NOTIFY(NM_CLICK, CEventsDlg::kEventList, OnClickList)
  ON_NOTIFY(LVN_KEYDOWN, CEventsDlg::kEventList, OnListKeyDown)
  // The list's header tells its parent with the id 0.
  ON_NOTIFY(HDN_ENDTRACK, 0, OnHeaderWidthsChanged)
  ON_NOTIFY(HDN_DIVIDERDBLCLICK, 0, OnDividerDoubleClick)
  ON_MESSAGE(kStoreWidthsMessage, OnStoreWidths)
END_MESSAGE_MAP()

CEventsDlg::CEventsDlg(CEventsDlgInfo* settings) : m_pInfo(settings) {
  KVT_ASSERT(settings != nullptr, kEventsDlgUnit);
  m_sizeDefault = SIZE{m_nFloatingWidth, m_nFloatingHeight};
  // The bar goes with its window.
  m_bAutoDelete = TRUE;
}

CEventsDlg::~CEventsDlg() = default;

void CEventsDlg::PostNcDestroy() {
  // The settings outlive the bar: they no longer hand it out, nor act on it.
  if (m_pInfo && m_pInfo->m_pEventsDlg == this) m_pInfo->m_pEventsDlg = nullptr;
  // With m_bAutoDelete set the base class deletes this object here, so the settings have to be
  // detached first and no member may be touched afterwards.
  CDialogBar::PostNcDestroy();
}

int CEventsDlg::Create(CWnd* parent, UINT barStyle) {
  return CDialogBar::Create(WorkbenchGetLibInstance(), parent, MAKEINTRESOURCE(kTemplateId), barStyle, kTemplateId)
             ? 1
             : 0;
}

void CEventsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogBar::DoDataExchange(pDX);
  DDX_Control(pDX, kEventList, m_lstEvents);
}

LRESULT CEventsDlg::OnInitDialogMessage(WPARAM, LPARAM) {
  // Runs DoDataExchange, which binds m_lstEvents to its control; OnInitDialog uses that list
  // straight away, so the order matters.
  UpdateData(FALSE);
  return OnInitDialog();
}

BOOL CEventsDlg::OnInitDialog() {
  // Only the width and height of this rectangle are used later, as the size of one button. While
  // it is empty CustomRecalcLayout places nothing.
  if (CWnd* previous = GetDlgItem(kPreviousButton)) previous->GetWindowRect(&m_rectReference);
  const struct {
    UINT button;
    UINT icon;
  } icons[] = {{kPreviousButton, kPreviousIcon},   {kNextButton, kNextIcon},         {kDeleteButton, kDeleteIcon},
               {kHelpButton, kHelpIcon},           {kCloseButton, kCloseIcon},       {kApplyFilterButton, kApplyFilterIcon},
               {kMarkAllButton, kMarkAllIcon},     {kUnmarkAllButton, kUnmarkAllIcon}};
  for (const auto& [button, icon] : icons) {
    SetButtonIcon(GetDlgItem(static_cast<int>(button)), icon);
  }
  ShowHideGroupsIcon();
  m_lstEvents.Prepare();
  ApplyColumnWidths();
  auto groups = std::make_unique<CGroupCheckList>();
  // The object is kept only when it took over the control. Otherwise m_pGroupList stays null,
  // which the group methods test for, and the bar works without groups.
  const bool made = groups->SubclassDlgItem(kGroupList, this) != FALSE;
  KVT_ASSERT(made, kEventsDlgUnit);
  if (made) {
    groups->SetCheckStyle(BS_AUTOCHECKBOX);
    m_pGroupList = std::move(groups);
  }
  // AddGroup does nothing until m_pGroupList is set, so the list has no rows yet and no record's
  // flag is overwritten; what counts here is that the settings refresh their hidden groups and
  // events.
  OnApplyFilter();
  return TRUE;
}

// ---- Groups ----

void CEventsDlg::AddGroup(UINT index, const SGROUPDATA* record) {
  if (!m_pGroupList || !record) return;
  // A negative result is the list box's error code, and the row then gets no record. On success
  // the row may differ from the index asked for, so the following calls use the returned one.
  const int at = m_pGroupList->InsertString(static_cast<int>(index), record->m_strName);
  if (at < 0) return;
  // The row only points to the record and does not own it: the record must live until DeleteGroup
  // removes the row. The const is cast away because OnApplyFilter and ApplyGroupFlagsInfo write
  // m_bChecked through this pointer.
  m_pGroupList->SetItemDataPtr(at, const_cast<SGROUPDATA*>(record));
  m_pGroupList->SetCheck(at, record->m_bChecked ? 1 : 0);
}

void CEventsDlg::DeleteGroup(const SGROUPDATA* record) {
  if (!m_pGroupList) return;
  for (int i = 0; i < m_pGroupList->GetCount(); ++i) {
    // The record is found by its address alone and is not read. The loop ends at the first hit, so
    // the shift of the later rows does no harm.
    if (m_pGroupList->GetItemDataPtr(i) == record) {
      m_pGroupList->DeleteString(static_cast<UINT>(i));
      return;
    }
  }
}

// Copies the check boxes into the settings by row number and leaves the records as they are.
// ApplyGroupFlagsInfo goes the other way, so a flag's index has to mean the same row in both.
void CEventsDlg::RefreshGroupFlagsInfo() {
  if (!m_pGroupList || !m_pInfo) return;
  for (int i = 0; i < m_pGroupList->GetCount(); ++i) m_pInfo->SetGroupCheckedAt(i, m_pGroupList->GetCheck(i));
}

// Takes the flags from the settings into both the records and the check boxes, so ticks that were
// not yet applied are lost. The events are updated even when there is no group list.
void CEventsDlg::ApplyGroupFlagsInfo() {
  if (!m_pInfo) return;
  if (m_pGroupList) {
    for (int i = 0; i < m_pGroupList->GetCount(); ++i) {
      auto* record = static_cast<SGROUPDATA*>(m_pGroupList->GetItemDataPtr(i));
      KVT_ASSERT(record != nullptr, kEventsDlgUnit);
      const int checked = m_pInfo->GetGroupCheckedAt(i);
      if (record) record->m_bChecked = checked;
      m_pGroupList->SetCheck(i, checked ? 1 : 0);
    }
  }
  m_pInfo->UpdateEvents();
}

// This is where ticks take effect: the check boxes are copied into the records first, because the
// refresh and the update that follow are meant to work with the new flags.
void CEventsDlg::OnApplyFilter() {
  if (m_pGroupList) {
    for (int i = 0; i < m_pGroupList->GetCount(); ++i) {
      auto* record = static_cast<SGROUPDATA*>(m_pGroupList->GetItemDataPtr(i));
      KVT_ASSERT(record != nullptr, kEventsDlgUnit);
      if (record) record->m_bChecked = m_pGroupList->GetCheck(i);
    }
  }
  if (!m_pInfo) return;
  // The notice "Einige Typen sind ausg." tells whether the list leaves types out: it follows the filter.
  m_pInfo->RefreshHiddenGroups();
  m_pInfo->UpdateEvents();
}

// Changes the boxes only. The records, and with them the filter, keep their old flags until
// OnApplyFilter runs; the same holds for OnUnmarkAll.
void CEventsDlg::OnMarkAll() {
  if (!m_pGroupList) return;
  for (int i = 0; i < m_pGroupList->GetCount(); ++i) m_pGroupList->SetCheck(i, 1);
}

void CEventsDlg::OnUnmarkAll() {
  if (!m_pGroupList) return;
  for (int i = 0; i < m_pGroupList->GetCount(); ++i) m_pGroupList->SetCheck(i, 0);
}

// Sets the flag without telling the settings, which keeps the round trip that starts in
// OnHideGroups from going on for ever.
void CEventsDlg::SetHideGroups(int hide) {
  m_bHideGroups = hide;
  ShowHideGroupsIcon();
  CRect client;
  GetClientRect(&client);
  CustomRecalcLayout(client);
  Invalidate();
}

void CEventsDlg::OnHideGroups() {
  m_bHideGroups = !m_bHideGroups;
  // The settings hand the flag back to this bar, which lays itself out again.
  if (m_pInfo) m_pInfo->SetHideGroups(m_bHideGroups);
  // Repeated here so that the icon and the layout also follow the flag when there are no settings
  // to hand it back.
  ShowHideGroupsIcon();
  CRect client;
  GetClientRect(&client);
  CustomRecalcLayout(client);
}

void CEventsDlg::ShowHideGroupsIcon() {
  SetButtonIcon(GetDlgItem(kHideGroupsButton), m_bHideGroups ? kGroupsHiddenIcon : kGroupsShownIcon);
}

// ---- Rows ----

void CEventsDlg::AddEvent(UINT row, const SEVENTDATA* record, int update) { m_lstEvents.AddEvent(row, record, update); }

void CEventsDlg::UpdateEvent(UINT row, const SEVENTDATA* record) {
  // Compared as unsigned: with 3 events row 3 is ignored, and so is a -1 passed as UINT, which
  // becomes a huge number.
  if (row >= static_cast<UINT>(m_lstEvents.GetEventCount())) return;
  m_lstEvents.ReplaceEvent(static_cast<int>(row), record);
}

int CEventsDlg::DeleteEvent(const SEVENTDATA* record) { return m_lstEvents.DeleteEvent(record); }

void CEventsDlg::DeleteGroupEvents(const char* type) {
  if (!type || !*type) return;
  // Goes from the last row up, because deleting a row moves the ones below it. If rows 1 and 2
  // both matched, a loop going down would delete row 1, find the old row 2 in its place and step
  // past it.
  for (int row = m_lstEvents.GetEventCount() - 1; row >= 0; --row) {
    const SEVENTDATA* record = m_lstEvents.GetEvent(row);
    if (record && std::strcmp(record->m_strType.GetString(), type) == 0) m_lstEvents.DeleteEventAt(row);
  }
}

void CEventsDlg::DeleteAllEvents() { m_lstEvents.DeleteAllEvents(); }

void CEventsDlg::UpdateEventCount() { m_lstEvents.UpdateEventCount(); }

void CEventsDlg::RefreshSortEvents() {
  // The message is sent, not posted, so the list has handled it when this returns. Without a
  // window there is nothing to send it to.
  if (m_lstEvents.m_hWnd) m_lstEvents.SendMessage(CEvtCtrlList::kSortMessage, static_cast<WPARAM>(-1), -1);
}

// Gives the first matching row and, if asked, its record. Records without the valid mark are
// passed over before they are compared; without a match the result is -1 and the record null.
int CEventsDlg::FindEvent(const char* name, const char* type, LONG key, int ignoreName, const SEVENTDATA** out) {
  if (out) *out = nullptr;
  for (int row = 0; row < m_lstEvents.GetEventCount(); ++row) {
    const SEVENTDATA* record = m_lstEvents.GetEvent(row);
    if (!record || record->m_nMark != SEVENTDATA::kValidMark) continue;
    if (!CEventsDlgInfo::IsEvent(*record, name, type, key, ignoreName)) continue;
    if (out) *out = record;
    return row;
  }
  return -1;
}

// ---- Selection ----

void CEventsDlg::SelectEvent(LONG row) {
  const SEVENTDATA* record = m_lstEvents.GetEvent(row);
  // A row without a record or with the key -1 has no event to go to; the row chosen before then
  // stays the selected one.
  if (!record || record->m_nKey == -1 || !m_pInfo) return;
  // Set before the jump, so that a call to GetSelEventData made during it already gets the new
  // row.
  m_nSelectedRow = row;
  m_pInfo->GoToEvent(record->m_nKey, row);
}

int CEventsDlg::GetSelEventData(SEVENTDATA* out) {
  const SEVENTDATA* record = m_lstEvents.GetEvent(m_nSelectedRow);
  if (!out || !record || record->m_nKey == -1) return 0;
  // The caller's own mark survives the copy, since assigning the record overwrites it with the
  // others. When there is no usable selection the result is 0 and the caller's data stay
  // untouched.
  const int mark = out->m_nMark;
  *out = *record;
  out->m_nMark = mark;
  return 1;
}

int CEventsDlg::SetCurSel(int row) {
  // Row -1 is allowed and only clears the selection. With 5 events -1 to 4 are accepted; other
  // rows give 0 and leave the selection alone.
  if (row < -1 || row >= m_lstEvents.GetEventCount()) return 0;
  // Item -1 means all items to a list view, so a multiple selection is cleared in one call.
  m_lstEvents.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row != -1) {
    m_lstEvents.SetFocus();
    // The list reports this change like a click, so OnItemChanged may go to the event as well, not
    // just highlight its row.
    m_lstEvents.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    m_lstEvents.SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
  }
  return 1;
}

int CEventsDlg::FirstSelectedRow() const { return m_lstEvents.GetNextItem(-1, LVNI_SELECTED); }

void CEventsDlg::StepSelection(int step) {
  // With several rows selected the step starts from the topmost one. Only that row is deselected
  // below; the others keep their selection.
  const int row = FirstSelectedRow();
  if (row < 0) {
    AfxMessageBox(kChooseFirstText, MB_OK);
    return;
  }
  m_lstEvents.SetFocus();
  const int next = row + step;
  // At either end the list gets the focus but the selection stays: from row 0 a step of -1 gives
  // -1 and ends here.
  if (next < 0 || next >= m_lstEvents.GetEventCount()) return;
  m_lstEvents.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_lstEvents.SetItemState(next, LVIS_SELECTED, LVIS_SELECTED);
  m_lstEvents.Scroll(CSize(0, step * kStepScroll));
  // The focused row is where a range selection with Shift starts: the selection mark moves with it.
  m_lstEvents.SetItemState(next, LVIS_FOCUSED, LVIS_FOCUSED);
  // Called directly because OnItemChanged ignores a row equal to m_nLastChangedRow, in which case
  // the selection above would not lead to the event.
  SelectEvent(next);
}

void CEventsDlg::OnPrevious() { StepSelection(-1); }

void CEventsDlg::OnNext() { StepSelection(1); }

void CEventsDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  // Deselections and pure focus changes are dropped, and so is the row reported last, so that
  // repeated reports for one row jump once. Going to the same event again by mouse is left to
  // OnClickList.
  if (!(change->uNewState & LVIS_SELECTED) || change->iItem == m_nLastChangedRow) return;
  m_nLastChangedRow = change->iItem;
  if (change->iItem >= 0) SelectEvent(change->iItem);
}

void CEventsDlg::OnClickList(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // The click record starts with the same fields as NMLISTVIEW up to the item number, which is all
  // that is read. It is -1 when the click missed the rows.
  const auto* click = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  // Choosing the row already chosen goes back to its event.
  if (click->iItem >= 0 && click->iItem == m_nSelectedRow) SelectEvent(click->iItem);
}

// ---- Deleting ----

void CEventsDlg::OnDeleteEvents() {
  const int selected = static_cast<int>(m_lstEvents.GetSelectedCount());
  if (selected <= 0 || FirstSelectedRow() < 0) {
    AfxMessageBox(kChooseFirstText, MB_OK);
    return;
  }
  // Collects records instead of row numbers, because the numbers shift as soon as the first event
  // is deleted.
  std::vector<const SEVENTDATA*> deletable;
  int row = -1;
  for (int i = 0; i < selected; ++i) {
    // Each search starts after the row found before, the first one at -1, so the selected rows
    // come from top to bottom, one per pass.
    row = m_lstEvents.GetNextItem(row, LVNI_SELECTED);
    KVT_ASSERT(row >= 0, kEventsDlgUnit);
    if (row < 0) break;
    const SEVENTDATA* record = m_lstEvents.GetEvent(row);
    if (record && record->m_bDeletable) deletable.push_back(record);
  }
  if (deletable.empty()) {
    AfxMessageBox(kNoneDeletableText, MB_OK);
    return;
  }
  CString question;
  // With 3 rows selected and 2 of them deletable the question names 2 and 3; with all 3 deletable
  // the plain question is asked.
  if (static_cast<int>(deletable.size()) < selected) {
    question.Format(KvtLoadString(kSomeDeletableText), static_cast<int>(deletable.size()), selected);
  } else {
    question = KvtLoadString(kDeleteQuestionText);
  }
  if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;
  for (const SEVENTDATA* record : deletable) {
    // The host deletes the record with its event, and may delete records of dependent events with it: a
    // record that is no longer among the settings' records is gone, and ends the deleting as a damaged one.
    if (!record || !m_pInfo) break;
    const auto& records = m_pInfo->m_arrEventData;
    bool present = false;
    // Compares addresses only, so a record that is already gone is not read. Its mark is looked at
    // afterwards, once it is known to be present.
    for (INT_PTR i = 0; i < records.GetSize() && !present; ++i) present = records[i] == record;
    if (!present || record->m_nMark != SEVENTDATA::kValidMark) break;
    m_pInfo->DeleteEventItem(record);
  }
  if (m_lstEvents.m_hWnd) m_lstEvents.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

// Hiding the button also switches off the Delete key, since OnDeleteKey asks for the button's
// visibility.
void CEventsDlg::HideDeleteButton() { Show(GetDlgItem(kDeleteButton), false); }

void CEventsDlg::OnDeleteKey() {
  CWnd* button = GetDlgItem(kDeleteButton);
  // Tests the button's own style, which unlike IsWindowVisible does not depend on whether the bar
  // around it is shown.
  if (button && (button->GetStyle() & WS_VISIBLE)) OnDeleteEvents();
}

// While the list has the focus the key goes to the list, and the bar learns of it only through
// this notification. OnKeyDown covers the case where the bar itself has the focus.
void CEventsDlg::OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (reinterpret_cast<const NMLVKEYDOWN*>(pNMHDR)->wVKey == VK_DELETE) OnDeleteKey();
}

void CEventsDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_DELETE) {
    OnDeleteKey();
    return;
  }
  CDialogBar::OnKeyDown(nChar, nRepCnt, nFlags);
}

// ---- Columns ----

void CEventsDlg::ApplyColumnWidths() {
  if (!m_pInfo || !m_lstEvents.m_hWnd) return;
  // The order has to be that of the list's column numbers, as the loop uses the index for both.
  // StoreColumnWidths has its setters in the same order.
  const UINT widths[CEvtCtrlList::kColumns] = {m_pInfo->GetHdrAstWidth(), m_pInfo->GetHdrNameWidth(),
                                               m_pInfo->GetHdrTypeWidth(), m_pInfo->GetHdrTimeWidth(),
                                               m_pInfo->GetHdrDurationWidth()};
  for (int column = 0; column < CEvtCtrlList::kColumns; ++column) {
    if (LVCOLUMN* description = m_lstEvents.GetColumnDescription(column)) {
      description->cx = static_cast<int>(widths[column]);
      m_lstEvents.SetColumnDescription(column);
    }
  }
}

// The reverse of ApplyColumnWidths. A negative width is stored as 0; cast to UINT as it is, -1
// would become 4294967295.
void CEventsDlg::StoreColumnWidths() {
  if (!m_pInfo || !m_lstEvents.m_hWnd) return;
  void (CEventsDlgInfo::*const setters[CEvtCtrlList::kColumns])(UINT) = {
      &CEventsDlgInfo::SetHdrAstWidth, &CEventsDlgInfo::SetHdrNameWidth, &CEventsDlgInfo::SetHdrTypeWidth,
      &CEventsDlgInfo::SetHdrTimeWidth, &CEventsDlgInfo::SetHdrDurationWidth};
  for (int column = 0; column < CEvtCtrlList::kColumns; ++column) {
    if (const LVCOLUMN* description = m_lstEvents.GetColumnDescription(column))
      (m_pInfo->*setters[column])(static_cast<UINT>(std::max(description->cx, 0)));
  }
}

void CEventsDlg::OnHeaderWidthsChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  StoreColumnWidths();
}

void CEventsDlg::OnDividerDoubleClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  PostMessage(kStoreWidthsMessage);
}

LRESULT CEventsDlg::OnStoreWidths(WPARAM, LPARAM) {
  StoreColumnWidths();
  return 0;
}

void CEventsDlg::ToggleColumn(int column) {
  if (!m_pInfo) return;
  UINT (CEventsDlgInfo::*const getters[])() const = {&CEventsDlgInfo::GetHdrTypeWidth, &CEventsDlgInfo::GetHdrTimeWidth,
                                                      &CEventsDlgInfo::GetHdrDurationWidth};
  void (CEventsDlgInfo::*const setters[])(UINT) = {&CEventsDlgInfo::SetHdrTypeWidth, &CEventsDlgInfo::SetHdrTimeWidth,
                                                   &CEventsDlgInfo::SetHdrDurationWidth};
  // Only the type, time and duration columns may be passed, giving 0, 1 or 2; the tables have no
  // other entries and the index is not checked. The old width is not kept: a column of 80 goes to
  // 0 and comes back as 2.
  const int k = column - CEvtCtrlList::kTypeColumn;
  (m_pInfo->*setters[k])((m_pInfo->*getters[k])() == 0 ? kShownAgainWidth : 0);
  // With every column but the comment mark at 0 nothing of an event could be read.
  KVT_ASSERT(m_pInfo->GetHdrNameWidth() + m_pInfo->GetHdrTypeWidth() + m_pInfo->GetHdrTimeWidth() +
                     m_pInfo->GetHdrDurationWidth() !=
                 0,
             kEventsDlgUnit);
  ApplyColumnWidths();
  UpdateWindow();
  StoreColumnWidths();
}

void CEventsDlg::OnShowType() { ToggleColumn(CEvtCtrlList::kTypeColumn); }

void CEventsDlg::OnShowTime() { ToggleColumn(CEvtCtrlList::kTimeColumn); }

void CEventsDlg::OnShowDuration() { ToggleColumn(CEvtCtrlList::kDurationColumn); }

void CEventsDlg::OnContextMenu(CWnd*, CPoint pos) {
  if (!m_pInfo || !m_lstEvents.m_hWnd) return;
  CHeaderCtrl* header = m_lstEvents.GetHeaderCtrl();
  if (!header) return;
  // Only over the headers of the comment mark, the name, the type and the time: from the list's top edge
  // down to the header's bottom.
  CRect list;
  m_lstEvents.GetWindowRect(&list);
  // The horizontal test uses the header's own coordinates, because the header moves when the list
  // is scrolled sideways. The top edge is compared in screen coordinates with the list's.
  CPoint inHeader = pos;
  header->ScreenToClient(&inHeader);
  bool over = false;
  for (int column = 0; column <= CEvtCtrlList::kTimeColumn && !over; ++column) {
    CRect item;
    if (!header->GetItemRect(column, &item)) continue;
    // The right edge belongs to the next column: with items from 0 to 20 and 20 to 100, x = 20
    // hits the second. A column of width 0 can never be hit.
    over = inHeader.x >= item.left && inHeader.x < item.right && pos.y >= list.top && inHeader.y < item.bottom;
  }
  if (!over) return;

  CMenu menu;
  if (!menu.Attach(::LoadMenu(WorkbenchGetLibInstance(), MAKEINTRESOURCE(kColumnMenu)))) return;
  // The resource nests its menus twice: the outer one is popped up, while the column items to be
  // ticked sit in its first submenu. Both belong to the loaded menu and go with it.
  CMenu* outer = menu.GetSubMenu(0);
  KVT_ASSERT(outer != nullptr, kEventsDlgUnit);
  if (!outer) return;
  CMenu* columns = outer->GetSubMenu(0);
  KVT_ASSERT(columns != nullptr, kEventsDlgUnit);
  if (!columns) return;
  auto check = [](UINT width) { return MF_BYCOMMAND | (width != 0 ? MF_CHECKED : MF_UNCHECKED); };
  columns->CheckMenuItem(kShowTypeItem, check(m_pInfo->GetHdrTypeWidth()));
  columns->CheckMenuItem(kShowTimeItem, check(m_pInfo->GetHdrTimeWidth()));
  columns->CheckMenuItem(kShowDurationItem, check(m_pInfo->GetHdrDurationWidth()));
  // The choice comes back to this bar as a command, which the message map turns into ToggleColumn
  // for that column.
  outer->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, this);
}

// ---- Help and closing ----

void CEventsDlg::OnHelpButton() { HelpFunction(nullptr, kEventsDlgHelpTopic); }

BOOL CEventsDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}

// The bar is hidden, not destroyed, so it can be shown again with its contents. When floating, its
// surrounding frame has to be hidden too, or it would stay on the screen empty.
void CEventsDlg::OnCancel() {
  if (IsFloating()) {
    if (CFrameWnd* floating = GetDockingFrame()) floating->ShowWindow(SW_HIDE);
  }
  ShowWindow(SW_HIDE);
  if (m_pInfo) m_pInfo->SetFocusToView();
  // Done after hiding, so that the frame gives the bar's place to the other windows.
  if (m_pDockSite) m_pDockSite->RecalcLayout();
}

// ---- Layout ----

CDisplayMtgDlg* CEventsDlg::DockedDisplayMontageBar() const {
  // The cast gives null for no dialog and for one of another class. A result that is not null
  // means a visible, docked bar that this one has to share its width with.
  CDisplayMtgDlg* bar = m_pInfo ? DYNAMIC_DOWNCAST(CDisplayMtgDlg, m_pInfo->GetDisplayMtgDialog()) : nullptr;
  if (!bar || !bar->m_hWnd || !bar->IsVisible() || bar->IsFloating()) return nullptr;
  return bar;
}

CSize CEventsDlg::CalcDynamicLayout(int nLength, DWORD dwMode) {
  const bool docked = !IsFloating();
  CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
  CRect frameClient(0, 0, 0, 0);
  if (frame) frame->GetClientRect(&frameClient);
  if (CDisplayMtgDlg* montage = DockedDisplayMontageBar()) {
    if (docked) {
      m_nDockedWidth = montage->m_nDockedSize;
      // The two bars stand one above the other: in a frame 800 high a montage bar of 300 leaves
      // 498. A frame too low for both gives 0, not a negative height.
      m_nDockedHeight = std::max(0, frameClient.Height() - montage->m_nDockedSize - 2);
    }
  } else {
    m_nDockedHeight = frameClient.Height();
  }
  Show(GetDlgItem(kCloseButton), docked);

  if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) {
    // The stretched direction asks for 32767, which the docking code cuts down to the room there
    // is; the other direction keeps the bar's own size.
    if (dwMode & LM_STRETCH)
      return (dwMode & LM_HORZDOCK) ? CSize(32767, m_nDockedHeight) : CSize(m_nDockedWidth, 32767);
    return CSize(m_nDockedWidth, m_nDockedHeight);
  }
  if (dwMode & LM_MRUWIDTH) return CSize(m_nFloatingWidth, m_nFloatingHeight);
  if (dwMode & LM_LENGTHY) {
    // nLength is a height here. A request of 100 gives 250, and on a screen 1080 high a request of
    // 2000 gives 1030. The result is kept for the layout and for later floating.
    m_nFloatingHeight =
        nLength <= kLeastFloatingHeight ? kLeastFloatingHeight : std::min(nLength, GetSystemMetrics(SM_CYSCREEN) - 50);
    return CSize(m_nFloatingWidth, m_nFloatingHeight);
  }
  // From here nLength is a width. With a button 24 high the least is 6 * 24 + 16 = 160; on a
  // screen 1920 wide the most is 910.
  const int least = 6 * m_rectReference.Height() + 16;
  m_nFloatingWidth = nLength <= least ? least : std::min(nLength, GetSystemMetrics(SM_CXSCREEN) / 2 - 50);
  return CSize(m_nFloatingWidth, m_nFloatingHeight);
}

// Works from the bottom up: B is the lower end of the free space, from which the groups take their
// part first. The list then gets what remains between Y and the row of buttons.
void CEventsDlg::CustomRecalcLayout(const CRect& client) {
  const int w = m_rectReference.Width(), h = m_rectReference.Height();
  // Nothing to place before the dialog is initialised, or in an empty bar.
  if (w <= 0 || h <= 0 || client.Width() == 0 || client.Height() == 0) return;
  const bool docked = !IsFloating();
  const int L = client.left, T = client.top, R = client.right;
  int X, Y, B;
  if (docked) {
    CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
    CRect frameClient(0, 0, 0, 0);
    if (frame) frame->GetClientRect(&frameClient);
    // A minimised frame has practically no client area; the controls then keep their places until
    // it is restored.
    if (frameClient.Height() < 10) return;
    X = 2;
    // Leaves a strip of half a button above the list, where the close button and the notice go. A
    // floating bar needs it only while the notice is shown.
    Y = h / 2 + 2;
    B = m_nDockedHeight;
  } else {
    X = 0;
    B = m_nFloatingHeight;
    Y = m_bHideGroups && m_pInfo && m_pInfo->GetHiddenGroups() ? h / 2 + 2 : 0;
  }
  // With a button 30 wide the limit is 188: a height of 188 hides the groups, 189 keeps them. The
  // nested layout runs with the flag set, so it passes this test and the recursion ends. Growing
  // the bar again does not bring the groups back by itself.
  if (!m_bHideGroups && B <= 2 * w + 128) {
    // Too short for the groups: hidden as by their button, which lays the bar out again.
    OnHideGroups();
    return;
  }
  CWnd* apply = GetDlgItem(kApplyFilterButton);
  CWnd* markAll = GetDlgItem(kMarkAllButton);
  CWnd* unmarkAll = GetDlgItem(kUnmarkAllButton);
  if (m_bHideGroups) {
    for (CWnd* control : {apply, markAll, unmarkAll, static_cast<CWnd*>(m_pGroupList.get())}) Show(control, false);
  } else {
    // With B = 500, T = 0 and h = 24 the buttons start at 380 and the group list at 404 with a
    // height of 92, ending 4 above the bottom. B then drops to 380 for the rest.
    const int y = (B - T) - kGroupsHeight;
    Place(apply, X + 4, y, w, h);
    Place(markAll, X + w + 4, y, w, h);
    Place(unmarkAll, X + 2 * w + 4, y, w, h);
    Place(m_pGroupList.get(), X + 4, (B - T) + h - kGroupsHeight, (R - L) - 8, kGroupsHeight - 4 - h);
    for (CWnd* control : {apply, markAll, unmarkAll, static_cast<CWnd*>(m_pGroupList.get())}) Show(control, true);
    B -= kGroupsHeight;
  }
  if (CWnd* notice = GetDlgItem(kHiddenTypesNotice)) {
    // The notice is needed only while the check boxes are out of sight; with the groups shown they
    // tell the same themselves.
    const bool shown = m_bHideGroups && m_pInfo && m_pInfo->GetHiddenGroups();
    if (shown) {
      CRect own;
      notice->GetWindowRect(&own);
      Place(notice, (R - L) - 16 - own.Width(), 2, own.Width(), own.Height());
    }
    Show(notice, shown);
  }
  // Continuing with B = 380, T = 0, h = 24 and a docked Y of 14: H is 334, the list runs from 18
  // to 352, and the buttons start at 352 and end at 376, 4 above the groups.
  const int H = (B - T) - h - 8 - Y;
  Place(&m_lstEvents, X + 4, Y + 4, (R - L) - 8, H);
  Place(GetDlgItem(kCloseButton), (R - L) - 4 - w / 2, 4, w / 2, h / 2);
  const int row = Y + H + 4;
  Place(GetDlgItem(kPreviousButton), X + 4, row, w, h);
  Place(GetDlgItem(kNextButton), X + w + 4, row, w, h);
  Place(GetDlgItem(kDeleteButton), X + 2 * w + 4, row, w, h);
  Place(GetDlgItem(kHelpButton), (R - L) - 4 - w, row, w, h);
  Place(GetDlgItem(kHideGroupsButton), (R - L) - 4 - 2 * w, row, w, h);
}

LRESULT CEventsDlg::OnWindowPosChanged(WPARAM, LPARAM) {
  // The default handling comes first, so the client area is read after it. Moving the controls
  // sends this message to them and not to the bar, so the layout does not call itself.
  const LRESULT result = Default();
  CRect client;
  GetClientRect(&client);
  if (client.left >= 0 && client.top >= 0) {
    CustomRecalcLayout(client);
    Invalidate();
  }
  return result;
}

// ---- Mouse ----

LRESULT CEventsDlg::OnSetCursorMessage(WPARAM, LPARAM) {
  ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // TRUE ends the search for a cursor. The mouse move that follows lets OnMouseMove put the sizing
  // cursor over the arrow when the pointer is in the strip.
  return TRUE;
}

void CEventsDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (IsFloating() || !EventsDlgInSizingStrip(point)) {
    CDialogBar::OnLButtonDown(nFlags, point);
    return;
  }
  m_bDragging = 1;
  ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  // With the mouse captured the release reaches this bar even when the pointer has left it, which
  // dragging outwards to the left does at once.
  SetCapture();
  m_ptAnchor = point;
}

// The width does not follow the pointer during the drag; it changes once, in OnLButtonUp.
void CEventsDlg::OnMouseMove(UINT nFlags, CPoint point) {
  if (IsFloating()) {
    CDialogBar::OnMouseMove(nFlags, point);
    return;
  }
  if (EventsDlgInSizingStrip(point) || m_bDragging) ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  // A move without the button held means there is no drag, or that its release never arrived. The
  // state is cleared, and the capture is given back only if it is this bar's.
  if (!(nFlags & MK_LBUTTON)) {
    m_bDragging = 0;
    m_ptAnchor = CPoint(-1, -1);
    if (GetCapture() == this) ReleaseCapture();
  }
}

void CEventsDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  if (IsFloating()) {
    CDialogBar::OnLButtonUp(nFlags, point);
    return;
  }
  m_bDragging = 0;
  // An x of -1 stands for no drag. It cannot be a real anchor, since those lie in the strip from 1
  // to 5.
  if (m_ptAnchor.x != -1) {
    // Dragging the left edge to the left widens the bar.
    const int d = m_ptAnchor.x - point.x;
    // A shift of one pixel counts as a click and changes nothing. An anchor at 3 and a release at
    // -57 give 60, so a width of 260 becomes 320.
    if (std::abs(d) > 1) {
      const int width = m_nDockedWidth + d;
      m_nDockedWidth = width < kLeastDockedWidth ? kLeastDockedWidth
                                                 : std::min(width, GetSystemMetrics(SM_CXSCREEN) / 2 - 50);
      if (CDisplayMtgDlg* montage = DockedDisplayMontageBar()) {
        // The montage bar has to get the new width before the frame is laid out: CalcDynamicLayout
        // reads m_nDockedWidth back from it and would otherwise undo the drag.
        montage->m_nDockedSize = m_nDockedWidth;
        CRect place;
        montage->GetWindowRect(&place);
        place.right = place.left + m_nDockedWidth;
        // The montage bar is square: its one docked size is the width here and the height that
        // CalcDynamicLayout takes off this bar.
        place.bottom = place.top + m_nDockedWidth;
        if (m_pDockSite) m_pDockSite->DockControlBar(montage, 0U, &place);
      }
      if (m_pDockSite) m_pDockSite->RecalcLayout();
      CRect client;
      GetClientRect(&client);
      CustomRecalcLayout(client);
      Invalidate();
    }
  }
  // Cleared after every release while docked, so that a later release without a press in the strip
  // cannot resize the bar.
  m_ptAnchor = CPoint(-1, -1);
  if (GetCapture() == this) ReleaseCapture();
}
