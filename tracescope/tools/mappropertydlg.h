// CMapPropertyDialog ("Map Properties", template 156): the settings of a voltage map. The resolution of the
// flat map (elements of its mesh, within the limits the caller gives), the colour range (lowest and highest
// value) and the colour scale, edited on a copy. OK checks the entries and stays open with a message while
// one is refused; the caller applies the result. Main thread only.
#pragma once

#include "platform/ui/dialog.h"
#include "workbench/reviewbars/colrscal.h"

class CMapPropertyDialog : public CDialog {
 public:
  static constexpr UINT kTemplateId = 156;
  // Controls of the template.
  enum : int {
    kResolutionEdit = 1000,
    kSetLowButton = 1011,
    kSetHighButton = 1014,
    kLimitsLabel = 2178,
    kLowestEdit = 1012,
    kHighestEdit = 1013,
    kColorCountEdit = 1019,
    kEditColorsButton = 1021,
    kHelpButton = 2208,
  };

  explicit CMapPropertyDialog(CWnd* parent = nullptr);

  // Shows the dialog for the values given (the colour scale copied). OK writes the resolution (0 without the
  // flat map, whose field stays empty), lowest, highest and the edited colour scale back and gives TRUE;
  // otherwise nothing is written and the result is FALSE.
  BOOL Edit(UINT minResolution, UINT maxResolution, UINT& resolution, float& lowest, float& highest,
            CColorScale& scale, BOOL flatMap);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSetLow();
  afx_msg void OnSetHigh();
  afx_msg void OnEditColors();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

  // The checks of OK in their order; FALSE after the message of the first that fails.
  BOOL CheckEntries();

  UINT m_nMinResolution = 0;
  UINT m_nMaxResolution = 0;
  UINT m_nResolution = 0;
  float m_fLowest = 0;
  float m_fHighest = 0;
  CColorScale m_ColorScale;
  BOOL m_bFlatMap = TRUE;
};
