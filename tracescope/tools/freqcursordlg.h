// CFreqCursorDlg: the modal "Signal Statistics" dialog of the statistics cursor. For one montage channel
// over a range of display points it shows the channel's label, the range's begin, end and length, the
// minimum and maximum amplitude and their difference, the mean zero-crossing frequency and period, and the
// frequencies of one to ten whole waves in the range. While the display montage is the recording montage,
// holding Ctrl shows the amplitudes in volts and Shift in converter steps. Main thread only.
//
// ComputeSignalStatistics is the dialog's computation on its own: each data record of the range is read
// once through the display file and the channel's samples are visited at its own rate, without a copy.
#pragma once

#include "commons/datetime.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "tracescope/tools/amplitudescale.h"

class CDspFile;

struct SignalStatistics {
  LONG first = 0;  // the range after clamping to the recording's last display point
  LONG last = 0;
  // Minimum, maximum and difference in the channel's unit, in converter steps and in volts (the last two
  // only when the recording montage is shown).
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
  float diff[3] = {0, 0, 0};
  int crossings = 0;
  double period = 0;     // seconds; 0 with fewer than two crossings
  double frequency = 0;  // Hz; 0 likewise
  double length = 0;     // clock time from the first to the last point, seconds
  bool valid = false;    // at least one sample was read
};

// The statistics of the channel from display point first to last (first < last), as the dialog shows them.
SignalStatistics ComputeSignalStatistics(CDspFile* file, int channel, LONG first, LONG last, BOOL raw);

class CFreqCursorDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 142;

  // Reported when there is no display file ("frqcsrdg" 50) or first is not below last (51); such a dialog
  // shows its template's texts.
  CFreqCursorDlg(CDspFile* pDspFile, int nChannel, int nFirst, int nLast, CWnd* pParent);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  // Fills the three amplitude fields in the scale.
  void ShowAmplitudes(AmplitudeScale scale);

  CDspFile* m_pDspFile;
  int m_nFirst;
  int m_nLast;
  int m_nChannel;
  BOOL m_bRaw;
  float m_fMin = 0, m_fMax = 0, m_fDiff = 0;
  float m_fMinAd = 0, m_fMaxAd = 0, m_fDiffAd = 0;
  float m_fMinVolt = 0, m_fMaxVolt = 0, m_fDiffVolt = 0;
  BOOL m_bComputed = FALSE;

  CStatic m_stChannel;
  CStatic m_stMeanFrequency;
  CStatic m_stMeanPeriod;
  CStatic m_stWaves[10];
  CStatic m_stBegin;
  CStatic m_stEnd;
  CStatic m_stLength;
  CStatic m_stMinimum;
  CStatic m_stMaximum;
  CStatic m_stDifference;
};
