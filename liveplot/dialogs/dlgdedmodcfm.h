// CDlgDedModCFM (205, "Zugehöriges Diagrammsetup: CFM"): the settings of a cerebral function monitor graph:
// its name, montage and EEG channel (the montage's channels of trace type "EEG"), the analysis window (5, 10
// or 30 seconds; a stored other size checks no button and stays unless one is chosen), the colour and, in
// observer mode only, the alarm limits through the alarm-limit dialog (CDlgModAlarmEdit, owner kind 6),
// which is this dialog's open dialog while it runs; the close box closes it first. A new graph, and every
// change of montage or channel, is named "CFM" and the channel's label. Alarm limits changed here live only
// in the dialog until its OK. The rules of the dedicated-module dialogs (dedmodulerules.h) hold; help
// "IDD_DEDMODULE_CFM". Main thread only.
#pragma once

#include <vector>

#include "liveplot/dialogs/colorboxlp.h"
#include "liveplot/dialogs/dedmodulerules.h"
#include "liveplot/dialogs/opendialogrecord.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CSigFileManager;

class CDlgDedModCFM : public CDialog, public IOpenDialogRecord {
 public:
  enum { IDD = 205 };
  enum {
    kName = 1016,
    kMontages = 1021,
    kChannels = 1281,
    kWindow5 = 1285,
    kWindow10 = 1283,
    kWindow30 = 1284,
    kSwatch = 1124,
    kSetColor = 1087,
    kAlarm = 1278,
    kHelp = 1307
  };

  // channel: the channel number in the montage.
  CDlgDedModCFM(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int montage,
                int channel, int windowSize, COLORREF color, double amax, double amin, int t1, int t2);

  // Records the alarm-limit dialog open over this one (null when it closes).
  void SetOpenDialog(HWND dialog) override { m_hOpenDialog = dialog; }
  HWND GetOpenDialog() const { return m_hOpenDialog; }

  CString GetGraphName() const { return m_strName; }
  int GetMontageIndex() const { return m_nMontage; }
  // The number in the montage of the chosen EEG channel.
  int GetChannel() const { return m_nChannel; }
  CString GetMontageName() const { return m_strMontageName; }
  CString GetChannelName() const { return m_strChannelName; }
  int GetWindowSize() const { return m_nWindowSize; }
  COLORREF GetColor() const { return m_crColor; }
  double GetAlarmMax() const { return m_dAmax; }
  double GetAlarmMin() const { return m_dAmin; }
  int GetAlarmT1() const { return m_nT1; }
  int GetAlarmT2() const { return m_nT2; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnMontageChange();
  afx_msg void OnChannelChange();
  afx_msg void OnAlarm();
  afx_msg void OnSetColor();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // Lists the EEG channels of the chosen montage.
  void FindEegChannels();
  void NameAfterChannel();

  lpdialogs::CDedModuleRules m_rules;
  int m_nGraphIndex;
  CSigFileManager* m_pManager;
  CString m_strName;
  int m_nMontage;
  int m_nChannel;
  CString m_strMontageName;
  CString m_strChannelName;
  // The channel numbers of the listed EEG channels (copied from the manager's answer, which the next
  // search replaces).
  std::vector<int> m_eegChannels;
  int m_nWindowSize;
  COLORREF m_crColor;
  COLORREF m_crInitial;
  double m_dAmax, m_dAmin;
  int m_nT1, m_nT2;
  HWND m_hOpenDialog = nullptr;
  CComboBox m_montages;
  CComboBox m_channels;
  CColorBoxLP m_swatch;
};
