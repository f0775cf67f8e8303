// CDlgStdModPageDisp (152, "Standard Diagrammsetup: Anzeige (Schritt 3 von 3)"): step 3 of the standard
// graph wizard: how the graph is drawn, as a bar graph, a line graph or a digital read-out, with the Y unit,
// the Y scale of the bar or line graph, the read-out's decimal places and flashing, the data colour and the
// alarm limits. The analysis that step 2 gave the sheet decides which styles are offered: event presence
// only the bar graph (its unit "Anwesend", no scale, no alarm), single durations and single values the bar
// graph, every other analysis the line graph or the read-out. A style counts only while its button is
// checked and enabled.
//
// The controls are filled anew from the stored settings each time the page becomes active; Finish checks
// them (CheckSettings) and stores them, Back stores them unchecked. The settings of the styles not chosen
// hold 0 to 10 with an increment of 20 and 2 decimals. The alarm limits change at the alarm-limit dialog's
// OK. The getters (tagSTDMODDISP) answer what was stored last. Main thread only.
#pragma once

#include "liveplot/dialogs/colorboxlp.h"
#include "liveplot/dialogs/dedmodulerules.h"
#include "liveplot/dialogs/numericedit.h"
#include "liveplot/modules/moduledialogs.h"
#include "platform/ui/propsheet.h"

class CDlgStdModPageDisp : public CPropertyPage, public tagSTDMODDISP {
 public:
  enum { IDD = 152 };
  enum {
    kBar = 1076,
    kLine = 1077,
    kDigital = 1078,
    kYUnit = 1079,
    kBarYMin = 1080,
    kBarYMax = 1081,
    kBarIncrement = 1082,
    kLineYMin = 1084,
    kLineYMax = 1085,
    kLineIncrement = 1086,
    kDecimals = 1088,
    kFlash = 1301,
    kSwatch = 1124,
    kSetColor = 1087,
    kAlarm = 1278,
    kHelp = 1219
  };
  enum { kDisplayBar = 0, kDisplayLine = 1, kDisplayDigital = 2 };

  CDlgStdModPageDisp();
  CDlgStdModPageDisp(int displayType, const CString& yUnit, double barYMin, double barYMax, int barYIncrement,
                     double lineYMin, double lineYMax, int lineYIncrement, int decimals, int digitalFlash,
                     COLORREF color, double alarmMax, double alarmMin, int alarmT1, int alarmT2);

  // The checks of Finish; FALSE after the first failing one's message.
  BOOL CheckSettings();

  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnBar();
  afx_msg void OnLine();
  afx_msg void OnDigital();
  afx_msg void OnSetColor();
  afx_msg void OnAlarm();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void Store();
  bool Refuse(UINT textId);
  void ShowNumber(int id, double value);
  void ShowWhole(int id, int value, int characters);
  bool Presence() const;

  lpdialogs::CDedModuleRules m_rules;
  int m_nAnalysisType = -1;
  int m_nDurationMode = -1;
  int m_nValueMode = -1;
  CColorBoxLP m_swatch;
  CNumericEdit m_barYMin, m_barYMax, m_lineYMin, m_lineYMax;
};
