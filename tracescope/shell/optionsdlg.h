// The Options dialogs on the application configuration: COptionsDlg of the full edition (dialog 143) and
// CGlancerOptionsDlg of the browse edition (dialog 5437). Each copies its settings out of the configuration
// when it is built and writes them all back when it closes with OK. CPageSizeDlg is the printing page
// size's dialog (165).
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CAppCfg;

// The display settings both editions' dialogs offer: the time display (2162 time of day, 2160 elapsed), the
// annotation direction (2322 vertical, 2323 horizontal) and the enhanced waveform display (2172).
struct OptionsDisplayChoices {
  explicit OptionsDisplayChoices(const CAppCfg& cfg);
  void Exchange(CDataExchange* pDX);
  void WriteTo(CAppCfg& cfg) const;

  int elapsedTime;
  int horizontalAnnotation;
  int drawAllSamples;
};

class COptionsDlg : public CDialog {
 public:
  static constexpr UINT IDD = 143;
  // The radio buttons and the group box of the timeline choice, offered in modes 0 and 3 only.
  static constexpr int kTimelinesCount = 2345, kTimelinesInterval = 2346, kTimelinesGroup = 5744;
  static constexpr int kObservedMontage = 2183;
  static constexpr int kSetUp = 2327, kHelp = 2209;
  // The filter set-up command of the main window.
  static constexpr UINT kFilterSetUpCommand = 32890;

  // `mode`: the application mode (CSigApp::GetCurrentMode).
  COptionsDlg(CAppCfg& cfg, int mode, CWnd* parent);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnObservedMontage();
  afx_msg void OnSetUp();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  // The four check boxes that follow "Show observed montage" are enabled while it is checked.
  void EnableObserved();

  CAppCfg& m_cfg;
  int m_nMode;
  CComboBox m_ticks;
  int m_nTicksIndex;
  int m_bDetections;
  OptionsDisplayChoices m_display;
  // montage, channels, sensitivities, baselines, grids, time scale, filters
  int m_bObserved[7];
  int m_bEventsFilter;
  int m_nWheelScrollOnePage;
  int m_nTimelinesInSeconds;
  int m_bStartWithRefMtg;
};

class CGlancerOptionsDlg : public CDialog {
 public:
  static constexpr UINT IDD = 5437;
  static constexpr int kInterval = 2124;

  CGlancerOptionsDlg(CAppCfg& cfg, CWnd* parent);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  CAppCfg& m_cfg;
  double m_dInterval;
  CComboBox m_interval;
  OptionsDisplayChoices m_display;
};

class CPageSizeDlg : public CDialog {
 public:
  static constexpr UINT IDD = 165;
  static constexpr int kPageSize = 2179;

  explicit CPageSizeDlg(CWnd* parent) : CDialog(IDD, parent) {}

  // Seconds per printed page.
  int m_nPageSize = 30;
};
