// The flashing of a workspace's digital read-outs.
//
// CDlgModDigFlash (template 217, "Digitaler Blitz") lists the digital read-outs (without the PAP graphs) with
// whether they flash and the alarm limits Amax and Amin that make them flash, switches the flashing of the
// selected rows at once through CDlgDigFlashEdit, and on OK writes every listed graph's flashing back to its
// module. While open it is the application's open dialog; closing it closes an edit dialog open over it
// first and writes nothing. Help: "IDD_MODULE_DIGFLASH".
//
// CDlgDigFlashEdit (template 216, "Digitaler Blitz Setup") switches the flashing on or off and shows the two
// limits in disabled fields ("Gemischt" for the mixed marker, a limit that differs among the graphs edited).
// It is recorded with the list that opened it (tracking flag 1) or with the application, from its
// initialisation until it ends.
#pragma once

#include <vector>

#include "liveplot/dialogs/graphlistdialog.h"
#include "liveplot/dialogs/numericedit.h"

class CLPWorkspace;

class CDlgModDigFlash : public lpdialogs::CGraphListDialog {
 public:
  enum { IDD = 217 };
  enum { kList = 1162, kEdit = 1279, kHelp = 1280 };

  CDlgModDigFlash(CWnd* pParent, CLPWorkspace* workspace, UINT digitalCount, const int* digitalGraphs);

  BOOL WasFlashEdited() const { return m_bEdited; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnEditRows();
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<int> m_rowGraphs;  // the module index of each row
};

class CDlgDigFlashEdit : public lpdialogs::CGraphListEditDialog {
 public:
  enum { IDD = 216 };
  enum { kEnable = 1301, kAmax = 1299, kAmin = 1300 };
  // What a caller passes for a limit whose values differ (the largest single-precision value).
  static constexpr double kMixed = 3.4028234663852886e38;

  CDlgDigFlashEdit(CWnd* pParent, int flashEnabled, double amax, double amin, int tracking);

  int GetFlashEnabled() const { return m_bFlash; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  int m_bFlash;
  double m_dAmax, m_dAmin;
  CNumericEdit m_amax, m_amin;
};
