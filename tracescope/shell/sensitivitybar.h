// CSensitivityBar: the main frame's tool bar 32945. A list of the channel types of the active view's shown
// channels (first entry "All") and beside it the sensitivity those channels share; the type chosen in
// the list is the type the Increase and Decrease Sensitivity commands change. The trace view fills it: Clear
// and one AddChannel per shown channel in row order, SetChannelSensitivity after a change of sensitivities.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/toolbar.h"

class CSensitivityBar : public CToolBar {
  DECLARE_DYNAMIC(CSensitivityBar)
 public:
  static constexpr UINT kMaxEntries = 128;
  static constexpr UINT kTypeListId = 100;

  CSensitivityBar() = default;
  ~CSensitivityBar() override = default;

  // The tool bar with resource 158 (199 in the browse edition), two separators put in front of its buttons,
  // the type list over the first and the sensitivity text over the second. FALSE when the tool bar cannot
  // be made.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  // Empties the entries, the text and the list, and disables the list.
  void Clear();
  // One shown channel. The 129th is reported ("sensibar") and not stored.
  void AddChannel(UINT type, UINT unit, float sensitivity);
  // An index at or beyond the entry count is reported ("sensibar") and changes nothing.
  void SetChannelSensitivity(UINT index, float sensitivity);
  UINT GetTypeForSensitivity() const { return m_nTypeForSensitivity; }
  // Also the configuration's "TypeForSensitivity".
  void SetTypeForSensitivity(UINT type);
  // After a change: selects the type for sensitivity in the list (falling back to "All" when it no longer
  // occurs) and shows the sensitivity the considered entries share, or "Mixed".
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

  UINT GetEntryCount() const { return m_nEntries; }
  // The sensitivity of an entry; 0 beyond the entries.
  float GetEntrySensitivity(UINT index) const { return index < m_nEntries ? m_entries[index].sensitivity : 0.0f; }
  CComboBox& GetTypeList() { return m_typeList; }
  CStatic& GetSensitivityText() { return m_sensitivityText; }

 protected:
  afx_msg void OnSelChangeTypeList();
  DECLARE_MESSAGE_MAP()

 private:
  struct Entry {
    UINT type;
    UINT unit;
    float sensitivity;
  };
  CComboBox m_typeList;
  CStatic m_sensitivityText;
  UINT m_nEntries = 0;
  Entry m_entries[kMaxEntries] = {};
  BOOL m_bUpdateNeeded = TRUE;
  UINT m_nTypeForSensitivity = 0;
};
