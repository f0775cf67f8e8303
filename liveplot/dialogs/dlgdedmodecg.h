// CDlgDedModECG (174, "Zugeordnetes Diagrammsetup: Herzrate"): the settings of a heart-rate graph: its name,
// the montage and its "EKG" channel, how the rate is averaged (over a time window refreshed at a rate, or over
// the sleep-stage epochs, which need staging), the display (a bar or a line graph, each with a Y scale of its
// own, or a digital read-out with its decimals and, in observer mode, its flashing on alarm), the artefact
// switches (large T wave, noisy R-R intervals left out), the colour and, in observer mode, the alarm limits
// (the alarm-limit dialog, which records itself here while it is open). The window and the refresh rate are
// checked whichever averaging is chosen. A new graph keeps the name it is given. The rules of the
// dedicated-module dialogs (dedmodulerules.h) hold.
#pragma once

#include "liveplot/dialogs/alarmlimitsowner.h"
#include "liveplot/dialogs/colorboxlp.h"
#include "liveplot/dialogs/dedmodulerules.h"
#include "liveplot/dialogs/numericedit.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CSigFileManager;

class CDlgDedModECG : public CDialog, public lpdialogs::CAlarmLimitsOwner {
 public:
  enum { IDD = 174 };
  enum {
    kName = 1016,
    kMontages = 1021,
    kChannels = 1022,
    kOverWindow = 1198,
    kWindowLabel = 1120,
    kWindowUnit = 1201,
    kWindow = 1102,
    kRefreshLabel = 1119,
    kRefreshUnit = 1160,
    kRefresh = 1104,
    kOverEpochs = 1199,
    kBar = 1076,
    kBarScaleLabel = 1125,
    kBarMinLabel = 1127,
    kBarMaxLabel = 1128,
    kBarIncrementLabel = 1129,
    kBarMin = 1080,
    kBarMax = 1081,
    kBarIncrement = 1082,
    kLine = 1077,
    kLineScaleLabel = 1130,
    kLineMinLabel = 1132,
    kLineMaxLabel = 1133,
    kLineIncrementLabel = 1134,
    kLineMin = 1084,
    kLineMax = 1085,
    kLineIncrement = 1086,
    kDigital = 1078,
    kDecimalsLabel = 1135,
    kDecimals = 1088,
    kFlash = 1301,
    kLargeTWave = 1192,
    kExcludeNoisyRR = 1193,
    kSwatch = 1124,
    kSetColor = 1087,
    kAlarm = 1278,
    kHelp = 1204
  };
  enum { kAveragingWindow = 0, kAveragingEpochs = 1 };
  enum { kDisplayBar = 0, kDisplayLine = 1, kDisplayDigital = 2 };
  // The owner kind the alarm-limit dialog is opened with (the heart-rate module's type code).
  static constexpr int kAlarmOwnerKind = 2;

  CDlgDedModECG(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int montage, int channel,
                int averaging, int windowLength, int refreshRate, int display, double barYMin, double barYMax,
                int barYIncrement, double lineYMin, double lineYMax, int lineYIncrement, int decimals, int flash,
                COLORREF color, int largeTWave, int excludeNoisyRR, double amax, double amin, int t1, int t2);

  CString GetGraphName() const { return m_strName; }
  int GetMontageIndex() const { return m_nMontage; }
  int GetChannel() const { return m_nChannel; }
  CString GetMontageName() const { return m_strMontageName; }
  CString GetChannelName() const { return m_strChannelName; }
  int GetAveragingMode() const { return m_nAveraging; }
  int GetWindowLength() const { return m_nWindowLength; }
  int GetRefreshRate() const { return m_nRefreshRate; }
  int GetDisplayType() const { return m_nDisplay; }
  double GetBarYMin() const { return m_dBarYMin; }
  double GetBarYMax() const { return m_dBarYMax; }
  int GetBarYIncrement() const { return m_nBarYIncrement; }
  double GetLineYMin() const { return m_dLineYMin; }
  double GetLineYMax() const { return m_dLineYMax; }
  int GetLineYIncrement() const { return m_nLineYIncrement; }
  int GetDecimals() const { return m_nDecimals; }
  COLORREF GetColor() const { return m_crColor; }
  int GetLargeTWave() const { return m_bLargeTWave; }
  int GetExcludeNoisyRR() const { return m_bExcludeNoisyRR; }
  int GetFlashEnabled() const { return m_bFlash; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnMontageChange();
  afx_msg void OnOverWindow();
  afx_msg void OnOverEpochs();
  afx_msg void OnBar();
  afx_msg void OnLine();
  afx_msg void OnDigital();
  afx_msg void OnSetColor();
  afx_msg void OnAlarm();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // Lists the "EKG" channels of the selected montage and selects the one numbered `channel`, else the first.
  void FillChannels(int channel);
  // The display's rows and fields enabled, the others disabled.
  void ShowDisplay(int display);
  UINT CheckInput();

  lpdialogs::CDedModuleRules m_rules;
  CSigFileManager* m_pManager;
  CString m_strName;
  int m_nMontage;
  int m_nChannel;
  CString m_strMontageName;
  CString m_strChannelName;
  int m_nAveraging;
  int m_nWindowLength;
  int m_nRefreshRate;
  int m_nDisplay;
  double m_dBarYMin, m_dBarYMax;
  int m_nBarYIncrement;
  double m_dLineYMin, m_dLineYMax;
  int m_nLineYIncrement;
  int m_nDecimals;
  int m_bFlash;
  COLORREF m_crColor;
  COLORREF m_crInitial;
  int m_bLargeTWave;
  int m_bExcludeNoisyRR;
  // The "EKG" channels of the selected montage (the manager's array, until its next search).
  int m_nChannels = 0;
  int* m_pChannels = nullptr;
  CColorBoxLP m_swatch;
  CComboBox m_montages;
  CComboBox m_channels;
  CNumericEdit m_barMin, m_barMax, m_lineMin, m_lineMax;
};
