/*
 * Places a panel dialog inside a wizard page and lets the page read its controls whether or not
 * the window exists. CreateOnPage must come first; before it, and again after Destroy, the size is
 * zero, texts are empty and buttons count as unchecked, because those methods test m_hWnd. The
 * free functions serve the panels and pages alike.
 */
#include "liveplot/dialogs/stdmodpanel.h"

#include <climits>

#include "platform/ui/window.h"

namespace lpdialogs {

int WholeNumber(const CString& text) {
  long long value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Testing after each digit keeps value at or below INT_MAX before the next multiplication, so
    // a long run of digits cannot overflow the long long.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

void EnableControls(CWnd& dialog, std::initializer_list<int> ids, BOOL enable) {
  for (int id : ids) {
    if (CWnd* control = dialog.GetDlgItem(id)) control->EnableWindow(enable);
  }
}

BOOL CStdModPanel::CreateOnPage(CWnd& page, SIZE size) {
  if (!Create(m_nPanelTemplate, &page)) return FALSE;
  POINT corner{0, 0};
  if (CWnd* place = page.GetDlgItem(kPanelPlace)) {
    RECT rect;
    place->GetWindowRect(&rect);
    corner = POINT{rect.left, rect.top};
    // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
    // client coordinates.
    page.ScreenToClient(&corner);
  }
  const SIZE own = GetSize();
  // Both sides must be positive: {300, 0} falls back to the template's size.
  const SIZE shown = size.cx > 0 && size.cy > 0 ? size : own;
  SetWindowPos(nullptr, corner.x, corner.y, shown.cx, shown.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CStdModPanel::Show(bool shown) {
  if (m_hWnd != nullptr) ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

SIZE CStdModPanel::GetSize() const {
  if (m_hWnd == nullptr) return SIZE{0, 0};
  RECT rect;
  GetWindowRect(&rect);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void CStdModPanel::Destroy() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void CStdModPanel::DisableAllControls() {
  if (m_hWnd == nullptr) return;
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
    child->EnableWindow(FALSE);
}

void CStdModPanel::OnCancel() {
  // Escape cancels the wizard: the panel's page passes it on to the sheet.
  if (CWnd* page = GetParent()) page->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

bool CStdModPanel::IsChosen(int id) const {
  CWnd* button = m_hWnd != nullptr ? GetDlgItem(id) : nullptr;
  // A checked button that is disabled does not count as chosen.
  return button != nullptr && button->IsWindowEnabled() && IsChecked(id);
}

int CStdModPanel::FirstChecked(std::initializer_list<int> ids, bool enabled) const {
  int place = 0;
  for (int id : ids) {
    if (enabled ? IsChosen(id) : IsChecked(id)) return place;
    ++place;
  }
  return -1;
}

CString CStdModPanel::Text(int id) const {
  CString text;
  if (m_hWnd != nullptr) GetDlgItemText(id, text);
  return text;
}

}  // namespace lpdialogs
