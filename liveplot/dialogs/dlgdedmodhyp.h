// CDlgDedModHyp (147, "Zugeordnetes Diagrammsetup: Hypnogramm"): the settings of a hypnogram graph: its
// name, main ("Haupt") or second ("Zweit") hypnogram, the colour hypnogram and the longest gap (minutes)
// that still joins two REM periods. The type buttons are enabled only on a recording with sleep staging;
// a stored type other than -1, 0 and 1 checks neither, and OK then asks for a type. The rules of the
// dedicated-module dialogs (dedmodulerules.h) hold.
#pragma once

#include "liveplot/dialogs/dedmodulerules.h"
#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"

class CSigFileManager;

class CDlgDedModHyp : public CDialog {
 public:
  enum { IDD = 147 };
  enum { kName = 1016, kMain = 1170, kSecond = 1171, kColor = 1179, kRemSeparation = 1180, kHelp = 1205 };

  CDlgDedModHyp(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int hypnogramType,
                int colorHypnogram, int maxRemSeparation);

  CString GetGraphName() const { return m_strName; }
  int GetHypnogramType() const { return m_nHypnogramType; }
  int GetColorHypnogram() const { return m_bColorHypnogram; }
  int GetMaxRemSeparation() const { return m_nMaxRemSeparation; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  lpdialogs::CDedModuleRules m_rules;
  CSigFileManager* m_pManager;
  CString m_strName;
  int m_nHypnogramType;
  int m_bColorHypnogram;
  int m_nMaxRemSeparation;
};
