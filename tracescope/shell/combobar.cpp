/*
 * Builds drop-down lists into a tool bar and keeps them in step with the command handlers.
 * AddComboBox opens a gap among the buttons, creates the box there and records its command range.
 * OnUpdateCmdUI then walks that range with a CEventCmdUI, whose SetText and SetCheck collect the
 * entries and the selection. In the other direction OnCommand and OnLButtonDown turn a choice or a
 * press into a command through CommandOf and SendToMainWindow. List index and command must be
 * converted the same way in both directions, including the shift by one for a fixed first entry.
 */
#include "tracescope/shell/combobar.h"

#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

IMPLEMENT_DYNAMIC(CComboBar, CToolBar)

BEGIN_MESSAGE_MAP(CComboBar, CToolBar)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// The callers pass fixed numbers, which identify the place of the report and do not follow the
// actual source line.
void Report(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, "combobar", line);
}

}  // namespace

// ---- CEventCmdUI ------------------------------------------------------------------------------------------

void CEventCmdUI::SetCheck(int nCheck) {
  // Handlers also call this with 0 for entries that are not checked; that must not undo the check
  // another entry has set in the same pass.
  if (!nCheck) return;
  if (m_nCheckedIndex != 0) Report(54);
  m_nCheckedIndex = static_cast<int>(m_nIndex);
}

void CEventCmdUI::SetText(LPCSTR lpszText) {
  CBtnComboBox* combo = m_pComboBox;
  CString text = lpszText ? lpszText : "";
  const int index = static_cast<int>(m_nIndex);
  const int count = combo->GetCount();
  {
    // Measured with the list's own font in the box's window context.
    CWindowDC dc(combo);
    CFont* previousFont = dc.SelectObject(combo->GetFont());
    int width = combo->GetDroppedWidth();
    // The height divided by the item height, less two, estimates the rows that fit. A height of
    // 200 with items of 16 gives 12 - 2 = 10, so from 11 entries on the scroll bar's width is
    // taken off.
    const int itemHeight = combo->GetItemHeight(0);
    // A list that will scroll loses the scroll bar's width.
    if (itemHeight > 0 && m_nDroppedHeight / itemHeight - 2 < count) width -= GetSystemMetrics(SM_CXVSCROLL);
    if (dc.GetTextExtent(text).cx > width) {
      // Room for the dots is set aside first, then characters go from the end until the rest fits.
      // If nothing fits, the dots alone remain.
      width -= dc.GetTextExtent(CString("...")).cx + GetSystemMetrics(SM_CXEDGE);
      while (!text.IsEmpty() && dc.GetTextExtent(text).cx > width) text = text.Left(text.GetLength() - 1);
      text += "...";
    }
    if (previousFont) dc.SelectObject(previousFont);
  }
  if (index < count) {
    CString present;
    combo->GetLBText(index, present);
    // Replacing only a changed text spares the list needless work on each update pass. Deleting
    // the selected entry loses the selection, which OnUpdateCmdUI sets again at the end of its
    // pass.
    if (present != text) {
      combo->DeleteString(static_cast<UINT>(index));
      combo->InsertString(index, text);
    }
  } else {
    // The list is unsorted, so the text is appended. It lands at m_nIndex as long as every earlier
    // entry of the pass has set its text.
    combo->AddString(text);
    combo->Repaint();
  }
  // OnUpdateCmdUI deletes the entries beyond this index: with 3 here and six entries, 4 and 5 go.
  // Left at 0, it still keeps entry 0.
  m_nLastTextIndex = index;
}

// ---- CComboBar --------------------------------------------------------------------------------------------

CComboBar::~CComboBar() {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) delete m_combos[i];
}

BOOL CComboBar::AddComboBox(UINT firstId, UINT lastId, LPCSTR fixedFirstText, int buttonIndex, int width,
                            int droppedHeight, BOOL drawnAsButton) {
  // 1., 2. The buttons as they are; a bar that the list cannot join stays as it was.
  const int count = GetCount();
  if (count > kMaxButtons) {
    Report(149);
    return FALSE;
  }
  if (buttonIndex < 0 || buttonIndex > count) {
    Report(160);
    return FALSE;
  }
  struct Button {
    UINT id;
    UINT style;
    int image;  // the width of a separator
  };
  std::vector<Button> buttons(static_cast<size_t>(count));
  std::vector<UINT> ids;
  for (int i = 0; i < count; ++i) {
    Button& b = buttons[static_cast<size_t>(i)];
    // Everything is saved before SetButtons, which assigns styles and images anew.
    GetButtonInfo(i, b.id, b.style, b.image);
    ids.push_back(b.id);
  }
  // 3. A separator at the index; the others keep their images, or widths.
  ids.insert(ids.begin() + buttonIndex, ID_SEPARATOR);
  if (!SetButtons(ids.data(), static_cast<int>(ids.size()))) return FALSE;
  for (int i = 0; i < count; ++i) {
    const Button& b = buttons[static_cast<size_t>(i)];
    // Buttons from the index on move one place right: with index 2 of five buttons, old 0 and 1
    // stay and old 2 to 4 become 3 to 5.
    SetButtonInfo(i < buttonIndex ? i : i + 1, b.id, b.style, b.image);
  }
  // 4. The separator makes room for the box; the box's rectangle reaches down over its dropped list.
  UINT id = 0, style = 0;
  int separatorWidth = 0;
  GetButtonInfo(buttonIndex, id, style, separatorWidth);
  // The separator's own width is added to the box's, so a gap remains to the right of the box: 150
  // for a box and 8 for the separator make 158.
  SetButtonInfo(buttonIndex, ID_SEPARATOR, TBBS_SEPARATOR, width + separatorWidth);
  CRect rect;
  GetItemRect(buttonIndex, &rect);
  rect.right = rect.left + width;
  rect.bottom = rect.top + droppedHeight;
  // 5.
  auto* combo = new CBtnComboBox;
  // The control id encodes the position in m_combos, from 100 upward; OnCommand subtracts 100 to
  // find the box again.
  const UINT controlId = kFirstComboId + static_cast<UINT>(m_combos.GetSize());
  if (!combo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rect, this, controlId)) {
    delete combo;
    return FALSE;
  }
  if (drawnAsButton) combo->SetButtonOnTop(TRUE);
  // 6.
  m_bFixedFirst = fixedFirstText != nullptr;
  if (fixedFirstText) combo->AddString(fixedFirstText);
  // 7.
  combo->m_nFirstID = static_cast<int>(firstId);
  combo->m_nLastID = static_cast<int>(lastId);
  m_combos.Add(combo);
  // Both arrays must grow together, because OnUpdateCmdUI reads the height at the box's own index.
  m_droppedHeights.Add(rect.Height());
  m_bButtonClicked = FALSE;
  m_bCombosEnabled = TRUE;
  return TRUE;
}

void CComboBar::SetButtonsActivated(BOOL activated) {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) m_combos[i]->SetBtnActivated(activated);
}

void CComboBar::SetButtonsSelection(int index) {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) m_combos[i]->SetBtnSelection(index);
}

void CComboBar::RepaintButtons() {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) m_combos[i]->Repaint();
}

BOOL CComboBar::GetButtonActivated(int index) const { return m_combos[index]->GetBtnActivated(); }

// Reverses the index calculation in OnUpdateCmdUI. With a first command of 1000, list index 3
// means 1003, or 1002 when a fixed text occupies entry 0.
UINT CComboBar::CommandOf(const CBtnComboBox* combo, int index) const {
  return static_cast<UINT>(combo->m_nFirstID + index - (m_bFixedFirst ? 1 : 0));
}

void CComboBar::SendToMainWindow(UINT command) {
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, command);
}

BOOL CComboBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT controlId = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  const INT_PTR position = static_cast<INT_PTR>(controlId) - static_cast<INT_PTR>(kFirstComboId);
  if (position < 0 || position >= m_combos.GetSize() || (code != CBN_DROPDOWN && code != CBN_SELCHANGE)) {
    return CToolBar::OnCommand(wParam, lParam);
  }
  CBtnComboBox* combo = m_combos[position];
  const bool foreign = reinterpret_cast<HWND>(lParam) != combo->GetSafeHwnd();
  if (code == CBN_DROPDOWN) {
    if (foreign) Report(229);
    // Remembered on opening, because by the time of CBN_SELCHANGE the box already reports the new
    // selection.
    m_nDropDownSelection = combo->GetCurSel();
    return TRUE;
  }
  if (foreign) Report(231);
  const int selection = combo->GetCurSel();
  m_nLastSelection = selection;
  if (m_bFixedFirst) {
    // Opened on 3 and set to 0, the list sends entry 3's command again; opened on 0 and set to 2,
    // it sends entry 2's. From 0 to 0 nothing is sent.
    if (m_nDropDownSelection != 0 || selection != 0) {
      // The fixed entry chosen after another entry was showing repeats that entry's command.
      const int chosen = selection == 0 && m_nDropDownSelection != 0 ? m_nDropDownSelection : selection;
      SendToMainWindow(CommandOf(combo, chosen));
    }
  } else {
    SendToMainWindow(CommandOf(combo, selection));
  }
  combo->Repaint();
  return TRUE;
}

void CComboBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) {
    CBtnComboBox* combo = m_combos[i];
    // An open list is left alone.
    if (!combo->GetSafeHwnd() || combo->GetDroppedState()) continue;
    CEventCmdUI state(combo, m_droppedHeights[i]);
    state.m_pOther = this;
    BOOL handled = FALSE;
    for (int id = combo->m_nFirstID; id <= combo->m_nLastID; ++id) {
      state.m_nID = static_cast<UINT>(id);
      state.m_nIndex = static_cast<UINT>(id - combo->m_nFirstID + (m_bFixedFirst ? 1 : 0));
      // The first command without a handler ends the list, so the handled commands must run
      // without a gap from m_nFirstID.
      if (!state.DoUpdate(pTarget, FALSE)) break;
      handled = TRUE;
    }
    while (combo->GetCount() > state.m_nLastTextIndex + 1) combo->DeleteString(static_cast<UINT>(combo->GetCount() - 1));
    combo->EnableWindow(handled && m_bCombosEnabled);
    // Setting the selection from code sends no CBN_SELCHANGE, so this cannot trigger a command.
    // With no entry checked, entry 0 is selected.
    if (combo->GetCurSel() != state.m_nCheckedIndex) combo->SetCurSel(state.m_nCheckedIndex);
  }
}

void CComboBar::OnLButtonDown(UINT nFlags, CPoint point) {
  // A press on the face of a box drawn as a button comes from the box with its own coordinates: it runs the
  // command of the box's selection.
  BOOL taken = FALSE;
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) {
    CBtnComboBox* combo = m_combos[i];
    if (!combo->GetButtonOnTop()) continue;
    CRect client;
    combo->GetClientRect(&client);
    if (point.x >= client.Width()) continue;
    taken = TRUE;
    // Set before the command is sent, so that its handler can already see through IsButtonClicked
    // that the press came from a button face. It stays set until SetButtonClicked or AddComboBox
    // changes it.
    m_bButtonClicked = TRUE;
    SendToMainWindow(CommandOf(combo, combo->GetCurSel()));
    combo->Repaint();
  }
  // Elsewhere the bar handles the press itself (its buttons, or dragging the bar).
  if (!taken) CToolBar::OnLButtonDown(nFlags, point);
}
