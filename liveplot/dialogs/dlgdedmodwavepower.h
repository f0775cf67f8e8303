// CDlgDedModSpectral (199, "Zugeteiltes Kurven Setup: Spektral Feature"): the settings of a spectral function
// graph: one spectral calculation group of the recording (event groups of the identifier
// "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f"), the functions (the group's event property keys but "Duration") of
// waveform 1 and, with two waveforms, of waveform 2, the power measure, how two waveforms are combined (sum,
// difference or ratio, each with its picture 200, 201, 202), the Y unit, the display (a bar or a line graph
// with a Y scale each, or a digital read-out with its decimals and, in observer mode, its flashing), the
// colour and, in observer mode, the alarm limits (the alarm-limit dialog, which records itself here while it
// is open).
//
// Each waveform holds at most 24 functions: ">" moves the selected available ones in list order while there
// is room and leaves the rest available. Moving functions of waveform 1 names the graph after its first
// function, or back to the name it was given once waveform 1 is empty again; another group empties both
// waveforms. A module never accepted here (configured 0) starts with the first group, one waveform and
// nothing chosen. The combination given is checked once, when the dialog opens; afterwards the user's
// choice holds. The name check and the record with the graph list editor are those of the dedicated-module
// dialogs (dedmodulerules.h); the colour dialog starts from the colour now shown.
#pragma once

#include <array>
#include <vector>

#include "liveplot/dialogs/alarmlimitsowner.h"
#include "liveplot/dialogs/colorboxlp.h"
#include "liveplot/dialogs/dedmodulerules.h"
#include "liveplot/dialogs/numericedit.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"

class CSigFileManager;

class CDlgDedModSpectral : public CDialog, public lpdialogs::CAlarmLimitsOwner {
 public:
  enum { IDD = 199 };
  enum {
    kGroups = 1073,
    kOneWave = 1245,
    kTwoWaves = 1246,
    kAvailable1 = 1272,
    kChosen1 = 1273,
    kAdd1 = 1248,
    kRemove1 = 1250,
    kWave2Label = 1266,
    kAvailable2 = 1274,
    kChosen2 = 1275,
    kAdd2 = 1253,
    kRemove2 = 1254,
    kName = 1016,
    kPower = 1255,
    kRootPower = 1256,
    kLogPower = 1257,
    kSum = 1260,
    kDifference = 1261,
    kRatio = 1263,
    kPicture = 1264,
    kYUnit = 1079,
    kBar = 1076,
    kLine = 1077,
    kDigital = 1078,
    kBarMin = 1087,
    kBarMax = 1081,
    kBarIncrement = 1082,
    kBarScaleLabel = 1136,
    kBarMinLabel = 1138,
    kBarMaxLabel = 1139,
    kBarIncrementLabel = 1137,
    kLineMin = 1084,
    kLineMax = 1085,
    kLineIncrement = 1086,
    kLineScaleLabel = 1130,
    kLineMinLabel = 1132,
    kLineMaxLabel = 1133,
    kLineIncrementLabel = 1134,
    kDecimalsLabel = 1135,
    kDecimals = 1088,
    kFlash = 1301,
    kSwatch = 1269,
    kSetColor = 1270,
    kAlarm = 1278,
    kHelp = 1276
  };
  // The pictures of the sum, the difference and the ratio.
  enum { kSumPicture = 200, kDifferencePicture = 201, kRatioPicture = 202 };
  static constexpr int kMostFunctions = 24;
  // The owner kind the alarm-limit dialog is opened with (the spectral module's type code).
  static constexpr int kAlarmOwnerKind = 5;

  // The function arrays hold the counts' property indexes (each count at most 24 is taken).
  CDlgDedModSpectral(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int eventGroup,
                     int singleWaveform, int wave1Count, int wave2Count, const int* wave1, const int* wave2,
                     COLORREF color, int powerMeasure, int combination, const CString& yUnit, int display,
                     double barYMin, double barYMax, int barYIncrement, double lineYMin, double lineYMax,
                     int lineYIncrement, int decimals, int flash, double amax, double amin, int t1, int t2,
                     int configured);

  CString GetGraphName() const { return m_strName; }
  // The chosen group's number among the offered event groups, and its name.
  int GetEventGroup() const { return m_nEventGroup; }
  CString GetEventGroupName() const { return m_strEventGroupName; }
  int GetSingleWaveform() const { return m_bSingleWaveform; }
  int GetWave1Count() const { return m_waves[0].count; }
  int GetWave2Count() const { return m_waves[1].count; }
  // The property index and key of function j of a waveform (-1 and empty beyond its count).
  int GetWave1Channel(int j) const { return IndexAt(0, j); }
  int GetWave2Channel(int j) const { return IndexAt(1, j); }
  CString GetWave1ChannelName(int j) const { return KeyAt(0, j); }
  CString GetWave2ChannelName(int j) const { return KeyAt(1, j); }
  COLORREF GetColor() const { return m_crColor; }
  int GetPowerMeasure() const { return m_nPowerMeasure; }
  int GetCombination() const { return m_nCombination; }
  CString GetYUnit() const { return m_strYUnit; }
  int GetDisplayType() const { return m_nDisplay; }
  double GetBarYMin() const { return m_dBarYMin; }
  double GetBarYMax() const { return m_dBarYMax; }
  int GetBarYIncrement() const { return m_nBarYIncrement; }
  double GetLineYMin() const { return m_dLineYMin; }
  double GetLineYMax() const { return m_dLineYMax; }
  int GetLineYIncrement() const { return m_nLineYIncrement; }
  int GetDecimals() const { return m_nDecimals; }
  int GetFlashEnabled() const { return m_bFlash; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnGroupChange();
  afx_msg void OnOneWave();
  afx_msg void OnTwoWaves();
  afx_msg void OnAdd1();
  afx_msg void OnRemove1();
  afx_msg void OnAdd2();
  afx_msg void OnRemove2();
  afx_msg void OnCombination();
  afx_msg void OnBar();
  afx_msg void OnLine();
  afx_msg void OnDigital();
  afx_msg void OnSetColor();
  afx_msg void OnAlarm();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // A waveform's functions (property indexes, in their chosen order) and its two lists; `available` holds
  // the property index of each line of its available list.
  struct Wave {
    std::array<int, kMostFunctions> functions{};
    int count = 0;
    std::vector<int> available;
    CListCtrl* availableList = nullptr;
    CListCtrl* chosenList = nullptr;
  };

  int IndexAt(int wave, int j) const;
  CString KeyAt(int wave, int j) const;
  // The offered-group number of the chosen entry (-1 when none).
  int ChosenGroup() const;
  // Whether property k of the chosen group can be a function.
  bool IsFunction(int k) const;
  // Both lists of the waveform rebuilt from its functions, line 0 of each non-empty one selected.
  void FillWave(Wave& wave);
  void Move(int wave, bool add);
  void ShowCombination(int combination);
  void ShowDisplay(int display);
  UINT CheckInput();

  lpdialogs::CDedModuleRules m_rules;
  CSigFileManager* m_pManager;
  CString m_strName;
  CString m_strGivenName;
  int m_nEventGroup;
  CString m_strEventGroupName;
  int m_bSingleWaveform;
  std::array<Wave, 2> m_waves;
  COLORREF m_crColor;
  int m_nPowerMeasure;
  int m_nCombination;
  CString m_strYUnit;
  int m_nDisplay;
  double m_dBarYMin, m_dBarYMax;
  int m_nBarYIncrement;
  double m_dLineYMin, m_dLineYMax;
  int m_nLineYIncrement;
  int m_nDecimals;
  int m_bFlash;
  int m_bConfigured;
  // The offered-group numbers of the spectral calculation groups, in the group list's order.
  std::vector<UINT> m_groups;
  // The chosen functions' keys at OK.
  std::array<std::vector<CString>, 2> m_keys;
  CColorBoxLP m_swatch;
  CComboBox m_groupList;
  CListCtrl m_available1, m_chosen1, m_available2, m_chosen2;
  CStatic m_picture;
  CBitmap m_pictures[3];
  CNumericEdit m_barMin, m_barMax, m_lineMin, m_lineMax;
};
