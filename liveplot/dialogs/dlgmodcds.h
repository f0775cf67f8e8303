// CDlgModCDS (template 212, "CDSA Diagramm Farbmapping Setup"): the colour scale that every colour density
// spectral array of a workspace shares, a low and a high amplitude (whole numbers) mapped to the colours
// linearly (0 to 99999) or logarithmically (-5 to 5), with the bar of the 32 colours for orientation.
// Switching the mapping puts its own starting values into both fields ("0" and "100", "-2" and "2"); the
// arrows beside each field step its value by one within the mapping's bounds (a value outside them goes to
// the nearest bound). OK checks the fields (145 empty, 181 or 182 outside the bounds, 157 low not below
// high). It touches no module and is nobody's recorded dialog. Help: "IDD_MODULE_CDS".
#pragma once

#include "liveplot/dialogs/colormapamplitudes.h"
#include "liveplot/dialogs/colormapbox.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"

class CDlgModCDS : public CDialog {
 public:
  enum { IDD = 212 };
  enum {
    kLinear = 1298,
    kLog = 1299,
    kColorBar = 1295,
    kLow = 1296,
    kHigh = 1297,
    kLowSpin = 1289,
    kHighSpin = 1290,
    kHelp = 1308,
  };

  CDlgModCDS(CWnd* pParent, int low, int high, int linear);

  int GetColorMapLow() const { return m_nLow; }
  int GetColorMapHigh() const { return m_nHigh; }
  // 1 linear, 0 logarithmic.
  int GetLinearAmplitude() const { return m_bLinear; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnLinear();
  afx_msg void OnLog();
  afx_msg void OnLowDelta(NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnHighDelta(NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  int m_nLow, m_nHigh;
  int m_bLinear;
  CColorMapBox m_bar;
  lpdialogs::CColorMapAmplitudes m_amplitudes;
};
