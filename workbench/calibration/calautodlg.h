// CCalAutoDlg: "Kalibrieren" (16519), the automatic calibration of the channels that the calibration
// dialog selected.
//
// At its first activation the dialog starts the acquisition device (switched into its calibration mode
// unless an external calibrator supplies the signal) and shows itself maximised. Every record the device
// queues (its thread posts WM_AUXIO_RECORD) is appended to the temporary recording that the caller gave,
// converted to volts and drawn by the trace window, which tracks each channel's lowest and highest voltage.
// Start restarts the tracking; Done turns each channel's extremes into its two calibration points and gain;
// Stop & Edit stops the device and shows what was recorded, where a point can be set from the cursor with
// Set Min and Set Max. The caller reads the channel records and the calibration after IDOK; DoModal gives
// 0 when the device could not start.
//
// The recording receives one Low and one High label event per channel: when the trace window takes the
// recording (Stop & Edit, or Done), and only then.
#pragma once

#include <memory>

#include "auxio/recaqcdev.h"
#include "platform/base/collections.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"
#include "workbench/calibration/calchaninfo.h"
#include "workbench/calibration/calchanlabels.h"
#include "workbench/calibration/caltracewindow.h"

class CCalibration;
class CCalibrationDlg;
class CFmtSigRec;
class CRawSigRec;
class CSigFile;
class CStatusGroup;
struct HELPINFO;

#define IDD_CAL_AUTO 16519
#define IDC_CALAUTO_CHANNELS 20012
#define IDC_CALAUTO_INCREASE 20034
#define IDC_CALAUTO_DECREASE 20035
#define IDC_CALAUTO_START 20038
#define IDC_CALAUTO_STOPEDIT 20014
#define IDC_CALAUTO_SETMIN 20015
#define IDC_CALAUTO_SETMAX 20016
#define IDC_CALAUTO_DONE 20013
#define IDC_CALAUTO_HELP 20028
#define IDC_CALAUTO_READOUT 20024
#define IDC_CALAUTO_BUTTONS 20026
#define IDC_CALAUTO_LABELPLACE 20020
#define IDC_CALAUTO_TRACEPLACE 20019
#define IDC_CALAUTO_TRACES 20042
#define IDC_CALAUTO_LABELS 20044

class CCalAutoDlg : public CDialog {
  DECLARE_DYNCREATE(CCalAutoDlg)
 public:
  // Without a template; for dynamic creation only.
  CCalAutoDlg();
  // Opens the device named by the owner (message 23320 when it cannot be opened); the channel table holds
  // `channels` records to be filled with AddChannel.
  CCalAutoDlg(CCalibrationDlg* owner, CSigFile* recording, CCalibration* calibration, int channels,
              int externalCalibration);
  ~CCalAutoDlg() override;

  // Fills channel record `index`; an index outside the table throws the invalid-argument exception.
  void AddChannel(UINT index, UINT channel, LPCSTR name, UINT unit, UINT type, float inLow, float inHigh,
                  float outLow, float outHigh, float gain, float offset);
  CALCHANINFO GetCalibrationFactorsAt(int index) const;
  CCalibration* GetCalibration() const { return m_pCalibration; }
  CStatusGroup* GetLabelGroup() const { return m_pLabelGroup; }
  // From the trace window while it draws: the channel's tracked output voltages.
  void UpdateOutputValues(UINT index, float low, float high);
  int GetResetStatus() const { return m_bResetTracking; }
  void SetResetOff() { m_bResetTracking = 0; }
  // Highlights that row of the label bar (-1: none).
  void SetActiveChannel(int row);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;

  // Starts the acquisition and sets the trace window recording; 0 (the dialog ended with 0) when it could
  // not start.
  int PlayRecorder();
  int StartRecorder();
  int InitializeRecorder();

  afx_msg void OnSelChan();
  afx_msg void OnIncrCalSens();
  afx_msg void OnDecrCalSens();
  afx_msg void OnResetTracking();
  afx_msg void OnStopandedit();
  afx_msg void OnSetMin();
  afx_msg void OnSetMax();
  afx_msg void OnDone();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg LRESULT OnReceiveRecord(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 protected:
  // The device's record in m_pRawRec: appended to the recording, converted to volts and handed to the trace
  // window (tracked, its column invalidated).
  void TakeRecord();
  // The point commands: high (true) or low.
  void SetPoint(bool high);
  void EnableItem(int id, BOOL enable);

  int m_bExtCal = 0;
  int m_nLabelPercent = 0;
  CArray<CALCHANINFO, CALCHANINFO&> m_arrCalInfo;
  CSigFile* m_pSigFile = nullptr;
  CCalibrationDlg* m_pOwner = nullptr;
  CRecAqcDev m_AqcDev;
  std::unique_ptr<CRawSigRec> m_pRawRec;
  std::unique_ptr<CFmtSigRec> m_pVoltRec;
  CCalibration* m_pCalibration = nullptr;
  CCalTraceWindow m_TraceWindow;
  CCalChannelLabels m_ChannelLabels;
  CStatusGroup* m_pLabelGroup = nullptr;
  UINT m_nChannels = 0;
  int m_bStarted = 0;
  int m_bActivated = 0;
  int m_bLayoutReady = 0;
  int m_bResetTracking = 0;
  CRect m_rcControls[12];
  CRect m_rcInitialClient;
  CRect m_rcInitialWindow;
};
