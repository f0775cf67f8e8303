// CComboBar: a tool bar in which one button is replaced by a drop-down list bound to a range of commands
// (the main frame's event and bookmark bars). The list's entries, the chosen entry and whether the list is
// enabled come from the ordinary update handlers of those commands, collected by CEventCmdUI; choosing an
// entry sends its command to the main window as a menu item would.
#pragma once

#include "platform/base/collections.h"
#include "platform/ui/toolbar.h"
#include "workbench/framework/btncombobox.h"

class CComboBar;

// The update object of one combo box's pass: each update handler of the range sets the text of its own
// entry and may check it; Enable and SetRadio do nothing here, the bar enables the box as a whole.
class CEventCmdUI : public CCmdUI {
 public:
  // `droppedHeight`: the height of the box with its dropped list, as the bar made it.
  CEventCmdUI(CBtnComboBox* comboBox, int droppedHeight) : m_pComboBox(comboBox), m_nDroppedHeight(droppedHeight) {}

  void Enable(BOOL) override {}
  // A second entry checked in one pass is reported ("combobar"); the later one wins.
  void SetCheck(int nCheck = 1) override;
  void SetRadio(BOOL) override {}
  // The text, cut with "..." to the dropped list's width, becomes entry m_nIndex; an entry that already
  // holds it stays as it is.
  void SetText(LPCSTR lpszText) override;

  int m_nCheckedIndex = 0;
  int m_nLastTextIndex = 0;
  CBtnComboBox* m_pComboBox;

 private:
  int m_nDroppedHeight;
};

class CComboBar : public CToolBar {
  DECLARE_DYNAMIC(CComboBar)
 public:
  static constexpr int kMaxButtons = 64;
  static constexpr UINT kFirstComboId = 100;

  CComboBar() = default;
  // Deletes the combo boxes it holds.
  ~CComboBar() override;

  // Replaces the button at `buttonIndex` of the loaded buttons by a combo box `width` pixels wide whose
  // dropped list reaches `droppedHeight` down, bound to the commands firstId..lastId. With a fixed text the
  // list's entry 0 is that text and stands for no command. More than 64 buttons or an index beyond the
  // count are reported ("combobar") and leave the bar as it was: FALSE.
  BOOL AddComboBox(UINT firstId, UINT lastId, LPCSTR fixedFirstText, int buttonIndex, int width, int droppedHeight,
                   BOOL drawnAsButton);

  // Each over every combo box of the bar.
  void SetButtonsActivated(BOOL activated);
  void SetButtonsSelection(int index);
  void RepaintButtons();
  // The activated state of combo box `index`; an index outside the array raises the invalid-argument
  // exception.
  BOOL GetButtonActivated(int index) const;
  void SetButtonClicked(BOOL clicked) { m_bButtonClicked = clicked; }
  BOOL IsButtonClicked() const { return m_bButtonClicked; }
  int GetSelection() const { return m_nLastSelection; }
  void EnableCombos(BOOL enable) { m_bCombosEnabled = enable; }
  BOOL AreCombosEnabled() const { return m_bCombosEnabled; }
  INT_PTR GetComboCount() const { return m_combos.GetSize(); }
  // Combo box `index`; an index outside the array raises the invalid-argument exception.
  CBtnComboBox* GetComboBox(int index) const { return m_combos[index]; }

  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  // The command of list index `index` of combo box `combo`.
  UINT CommandOf(const CBtnComboBox* combo, int index) const;
  // A WM_COMMAND to the main window, handled before it returns.
  static void SendToMainWindow(UINT command);

  int m_nDropDownSelection = 0;
  int m_nLastSelection = 0;
  // The combo boxes in order of creation, owned, with the height each was made with (its dropped list).
  CArray<CBtnComboBox*, CBtnComboBox*> m_combos;
  CArray<int, int> m_droppedHeights;
  BOOL m_bFixedFirst = FALSE;
  BOOL m_bButtonClicked = FALSE;
  BOOL m_bCombosEnabled = TRUE;
};
