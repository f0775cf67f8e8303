// CComboBar: a tool bar in which one button is replaced by a drop-down list bound to a range of commands
// (the main frame's event and bookmark bars). This holds the bar's state and the members the trace view
// calls; the combo boxes themselves join the bar with AddComboBox.
#pragma once

#include "platform/base/collections.h"
#include "platform/ui/toolbar.h"

class CComboBar : public CToolBar {
  DECLARE_DYNAMIC(CComboBar)
 public:
  CComboBar() = default;
  // Deletes the combo boxes it holds.
  ~CComboBar() override;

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

 protected:
  int m_nDropDownSelection = 0;
  int m_nLastSelection = 0;
  // The combo boxes in order of creation, owned, with the pressed look of each one's button face.
  CArray<CWnd*, CWnd*> m_combos;
  CArray<BOOL, BOOL> m_activated;
  BOOL m_bFixedFirst = FALSE;
  BOOL m_bButtonClicked = FALSE;
  BOOL m_bCombosEnabled = TRUE;
};
