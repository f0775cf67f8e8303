// CDlgDedModCPAP (196, "Zugeteiltes Kurven Setup: PAP"): the settings of a PAP pressure graph: its name,
// where the pressure comes from (the sleep-stage epoch markers' properties, a "PRES" channel of the
// recording montage averaged over the stage epoch or over a time window, or a PAP event group), the display
// (a line graph with its Y scale, or a digital read-out with its decimals) and the colour. A source counts
// only while its button is enabled: the markers and the stage epoch need sleep staging, the channel a
// pressure channel, the group a PAP group. The time window is one of 10, 20, 30 and 60 seconds or a typed
// whole number of 1 to 86,400 seconds (the windows the module loads); another text is refused at OK. The
// rules of the dedicated-module dialogs (dedmodulerules.h) hold.
#pragma once

#include "liveplot/dialogs/colorboxlp.h"
#include "liveplot/dialogs/dedmodulerules.h"
#include "liveplot/dialogs/numericedit.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CSigFileManager;

class CDlgDedModCPAP : public CDialog {
 public:
  enum { IDD = 196 };
  enum {
    kName = 1225,
    kMarkers = 1238,
    kChannel = 1230,
    kChannels = 1231,
    kOverStageEpoch = 1234,
    kOverWindow = 1235,
    kWindow = 1236,
    kWindowUnit = 1237,
    kEvent = 1232,
    kEvents = 1233,
    kLine = 1077,
    kDigital = 1078,
    kScaleLabel = 1125,
    kMinLabel = 1127,
    kMaxLabel = 1128,
    kIncrementLabel = 1129,
    kYMin = 1084,
    kYMax = 1085,
    kYIncrement = 1086,
    kDecimalsLabel = 1135,
    kDecimals = 1088,
    kSwatch = 1124,
    kSetColor = 1087,
    kHelp = 1275
  };
  // The sources and displays as stored.
  enum { kSourceChannel = 0, kSourceEvent = 1, kSourceMarkers = 2 };
  enum { kDisplayLine = 0, kDisplayDigital = 1 };

  CDlgDedModCPAP(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int source, int channel,
                 int overStageEpoch, int windowLength, int eventGroup, int display, double yMin, double yMax,
                 int yIncrement, int decimals, COLORREF color);

  CString GetGraphName() const { return m_strName; }
  int GetSource() const { return m_nSource; }
  int GetChannel() const { return m_nChannel; }
  CString GetChannelName() const { return m_strChannelName; }
  int GetOverStageEpoch() const { return m_bOverStageEpoch; }
  int GetWindowLength() const { return m_nWindowLength; }
  // The group index of the chosen PAP group entry (-1 when none).
  int GetEvent() const;
  CString GetEventName() const { return m_strEventName; }
  int GetDisplayType() const { return m_nDisplay; }
  double GetYMin() const { return m_dYMin; }
  double GetYMax() const { return m_dYMax; }
  int GetYIncrement() const { return m_nYIncrement; }
  int GetDecimals() const { return m_nDecimals; }
  COLORREF GetColor() const { return m_crColor; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnMarkerSource();
  afx_msg void OnChannelSource();
  afx_msg void OnEventSource();
  afx_msg void OnOverStageEpoch();
  afx_msg void OnOverWindow();
  afx_msg void OnLine();
  afx_msg void OnDigital();
  afx_msg void OnSetColor();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  bool HasStaging() const;
  void FillLists();
  void ShowSource(int source);
  void ShowWindowLength();
  // The first refusal of the source part (0 when none).
  UINT CheckSource(bool markers, bool channel, bool event);
  void StoreSource(bool markers, bool channel);

  lpdialogs::CDedModuleRules m_rules;
  CSigFileManager* m_pManager;
  CString m_strName;
  int m_nSource;
  int m_nChannel;
  CString m_strChannelName;
  int m_bOverStageEpoch;
  int m_nWindowLength;
  int m_nEventGroup;
  int m_nSelectedEvent = -1;
  CString m_strEventName;
  int m_nDisplay;
  double m_dYMin;
  double m_dYMax;
  int m_nYIncrement;
  int m_nDecimals;
  COLORREF m_crColor;
  COLORREF m_crInitial;
  // The pressure channels' numbers and the PAP groups' names and indexes (the manager's arrays).
  int m_nChannels = 0;
  int* m_pChannels = nullptr;
  int m_nGroups = 0;
  CString* m_pGroupNames = nullptr;
  int* m_pGroupIndexes = nullptr;
  CColorBoxLP m_swatch;
  CComboBox m_channels;
  CComboBox m_windows;
  CComboBox m_events;
  CNumericEdit m_yMin;
  CNumericEdit m_yMax;
};
