// What the standard graph wizard's pages share with their sub-panels: a sub-panel is a child dialog of its
// page, placed at the top-left corner of the page's hidden label 1242 in its own size (or a size given);
// Enter inside a panel does nothing, Escape cancels the wizard as it does on the page. The texts of the
// lengths and counts are read as whole numbers from their leading digits. Main thread only.
#pragma once

#include <initializer_list>

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/dialog.h"

namespace lpdialogs {

// The hidden label of each page whose corner places the panels.
constexpr int kPanelPlace = 1242;

// The value of a text's leading digits ("" and "abc" are 0, "000" is 0, "12x" 12); large values stop at the
// largest int.
int WholeNumber(const CString& text);
// The dialog's controls of these ids enabled or disabled.
void EnableControls(CWnd& dialog, std::initializer_list<int> ids, BOOL enable);

class CStdModPanel : public CDialog {
 public:
  explicit CStdModPanel(UINT templateId) : m_nPanelTemplate(templateId) {}
  // Makes the panel from its template as a child of the page, at the place label's corner; a size of
  // {0, 0} keeps the template's. FALSE when the window cannot be made.
  BOOL CreateOnPage(CWnd& page, SIZE size = SIZE{0, 0});
  // Shows or hides the panel.
  void Show(bool shown);
  // The panel's size in pixels (zero before it is made).
  SIZE GetSize() const;
  // Destroys the window (nothing when none).
  void Destroy();
  // Every control of the panel disabled.
  void DisableAllControls();
  // The button is checked and enabled; checked.
  bool IsChosen(int id) const;
  bool IsChecked(int id) const { return m_hWnd != nullptr && IsDlgButtonChecked(id) == BST_CHECKED; }
  // The first of the buttons that is checked (and enabled, when asked): its place in the list, -1 for none.
  int FirstChecked(std::initializer_list<int> ids, bool enabled = false) const;
  // A control's text (empty without the window).
  CString Text(int id) const;

 protected:
  void OnOK() override {}
  void OnCancel() override;
  void Check(int id, bool checked = true) { CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED); }
  void Enable(std::initializer_list<int> ids, bool enable) { EnableControls(*this, ids, enable ? TRUE : FALSE); }

 private:
  UINT m_nPanelTemplate;
};

}  // namespace lpdialogs
