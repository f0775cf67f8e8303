/*
 * Calibrates channels from a live recording by two points each, a low and a high one. The
 * constructor opens the device and the first activation starts it; each record that arrives is
 * appended to the recording and drawn in volts in the trace window. The user then places the
 * cursor and enters the input value that belongs to the voltage there, and Done turns the points
 * into the calibration's gain and offset. The rows of m_arrCalInfo tie the steps together: the
 * caller fills them before the dialog runs and reads them afterwards. A row's index and its
 * channel number nChannel are different things and must not be exchanged.
 */
#include "workbench/calibration/calautodlg.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "platform/ui/windowplace.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/calibration/calibrationfiles.h"
#include "workbench/calibration/setcaldlg.h"
#include "workbench/display/chnsensdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kSourceUnit[] = "CalAutoDlg";

// These texts are format strings in part: kModeRefused takes the device's error text, kFlat and
// the two titles take the channel's name.
constexpr UINT kDriverNotFound = 23320;
constexpr UINT kModeRefused = 23544;
constexpr UINT kFlat = 23325;
constexpr UINT kTitleHigh = 23322;
constexpr UINT kTitleLow = 23323;
constexpr UINT kInputHigh = 22134;
constexpr UINT kOutputHigh = 22135;
constexpr UINT kInputLow = 23537;
constexpr UINT kOutputLow = 23538;

// The device's calibration mode.
constexpr WORD kCalibrationMode = 2;

// The controls that keep their size and move with the dialog's bottom centre, in the order their
// rectangles are kept.
constexpr int kMovedControls[12] = {IDC_CALAUTO_CHANNELS, IDC_CALAUTO_INCREASE, IDC_CALAUTO_DECREASE,
                                    IDC_CALAUTO_START,    IDC_CALAUTO_DONE,     IDCANCEL,
                                    IDC_CALAUTO_HELP,     IDC_CALAUTO_STOPEDIT, IDC_CALAUTO_SETMIN,
                                    IDC_CALAUTO_SETMAX,   IDC_CALAUTO_READOUT,  IDC_CALAUTO_BUTTONS};

}  // namespace

IMPLEMENT_DYNCREATE(CCalAutoDlg, CDialog)

BEGIN_MESSAGE_MAP(CCalAutoDlg, CDialog)
  ON_BN_CLICKED(IDC_CALAUTO_CHANNELS, OnSelChan)
  ON_BN_CLICKED(IDC_CALAUTO_INCREASE, OnIncrCalSens)
  ON_BN_CLICKED(IDC_CALAUTO_DECREASE, OnDecrCalSens)
  ON_BN_CLICKED(IDC_CALAUTO_START, OnResetTracking)
  ON_BN_CLICKED(IDC_CALAUTO_STOPEDIT, OnStopandedit)
  ON_BN_CLICKED(IDC_CALAUTO_SETMIN, OnSetMin)
  ON_BN_CLICKED(IDC_CALAUTO_SETMAX, OnSetMax)
  ON_BN_CLICKED(IDC_CALAUTO_DONE, OnDone)
  ON_BN_CLICKED(IDC_CALAUTO_HELP, OnHelpbutton)
  ON_WM_ACTIVATE()
  ON_WM_SIZE()
  ON_MESSAGE(WM_AUXIO_RECORD, OnReceiveRecord)
END_MESSAGE_MAP()

CCalAutoDlg::CCalAutoDlg() = default;

// The recording and the calibration are kept as the pointers given, so both must stay alive as
// long as the dialog uses them. A negative channel count becomes 0; cast directly, -1 would ask
// for over four billion rows.
CCalAutoDlg::CCalAutoDlg(CCalibrationDlg* owner, CSigFile* recording, CCalibration* calibration, int channels,
                         int externalCalibration)
    : CDialog(IDD_CAL_AUTO, owner),
      m_bExtCal(externalCalibration),
      m_pSigFile(recording),
      m_pOwner(owner),
      m_pCalibration(calibration),
      m_nChannels(static_cast<UINT>(std::max(channels, 0))) {
  // All rows exist from here on, because AddChannel writes to a row by its index and does not
  // append.
  m_arrCalInfo.SetSize(static_cast<INT_PTR>(m_nChannels));
  if (recording) {
    // The recording itself makes the two buffers, so that they match its records. Without a
    // recording they stay null, which StartRecorder and OnReceiveRecord check before using them.
    m_pRawRec.reset(recording->CreateCompatibleRawCapturon());
    m_pVoltRec.reset(recording->CreateCompatibleFmtCapturon());
    m_pLabelGroup = calfiles::FindGroup(recording, StsGroupId::kCalibrationLabel);
  }
  // A device that cannot be opened, or a missing owner to name it, only brings a message here; the
  // object is still built.
  if (!InitializeRecorder()) AfxMessageBox(KvtLoadString(kDriverNotFound), MB_OK);
}

// The device is still active here when the dialog went away without Done, Cancel or Stop. The
// order is fixed: stop, release, then close.
CCalAutoDlg::~CCalAutoDlg() {
  if (!m_AqcDev.IsOpened()) return;
  if (m_AqcDev.IsActive()) {
    m_AqcDev.Stop();
    m_AqcDev.Release();
  }
  if (!m_AqcDev.Close()) {
    KvtDumpStack();
    KvtAssert(nullptr, kSourceUnit, __LINE__);
  }
}

// Fills one existing row: index is the place in the list, channel the number in the montage. Has
// to be called before the dialog is shown, since OnInitDialog copies the rows into the label
// window and sizes it by the longest name. A null name becomes an empty one.
void CCalAutoDlg::AddChannel(UINT index, UINT channel, LPCSTR name, UINT unit, UINT type, float inLow, float inHigh,
                             float outLow, float outHigh, float gain, float offset) {
  CALCHANINFO& info = m_arrCalInfo.GetAt(static_cast<INT_PTR>(index));
  info.nChannel = channel;
  info.strName = name ? name : "";
  info.nUnit = unit;
  info.nType = type;
  info.SetValues(inLow, inHigh, outLow, outHigh, gain, offset);
}

// Gives a copy of the row. While the dialog runs, gain and offset are refreshed only by OnDone,
// whereas the low and high values already change when SetPoint accepts a point.
CALCHANINFO CCalAutoDlg::GetCalibrationFactorsAt(int index) const {
  return m_arrCalInfo.GetAt(static_cast<INT_PTR>(index));
}

// Works before the label window exists too: the row then holds the values until OnInitDialog
// passes them on. Gain and offset are not recomputed here.
void CCalAutoDlg::UpdateOutputValues(UINT index, float low, float high) {
  CALCHANINFO& info = m_arrCalInfo.GetAt(static_cast<INT_PTR>(index));
  info.fOutLow = low;
  info.fOutHigh = high;
  if (m_ChannelLabels.GetSafeHwnd()) m_ChannelLabels.UpdateValues(index, info.fInLow, info.fInHigh, low, high);
}

void CCalAutoDlg::SetActiveChannel(int row) {
  m_ChannelLabels.SetActiveChannel(row);
  if (m_ChannelLabels.GetSafeHwnd()) m_ChannelLabels.Invalidate(TRUE);
}

void CCalAutoDlg::EnableItem(int id, BOOL enable) {
  if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable);
}

// ---- Initialisation and layout --------------------------------------------------------------------------

BOOL CCalAutoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  int longest = 0;
  for (INT_PTR i = 0; i < m_arrCalInfo.GetSize(); ++i) longest = std::max(longest, m_arrCalInfo[i].strName.GetLength());
  // The extra width of the label column in percent: names of up to 6 characters add nothing, 12
  // characters give 6 * 100 / 24 = 25, and 30 or more give the full 100. OnSize applies it.
  m_nLabelPercent = std::clamp((longest - 6) * 100 / 24, 0, 100);

  CRect labelPlace, tracePlace;
  // The template's two frames only mark places: their rectangles are taken over for the child
  // windows, and the frames are hidden.
  CWnd* labelFrame = GetDlgItem(IDC_CALAUTO_LABELPLACE);
  CWnd* traceFrame = GetDlgItem(IDC_CALAUTO_TRACEPLACE);
  if (labelFrame) {
    labelFrame->GetWindowRect(&labelPlace);
    ScreenToClient(&labelPlace);
    labelFrame->ShowWindow(SW_HIDE);
  }
  if (traceFrame) {
    traceFrame->GetWindowRect(&tracePlace);
    ScreenToClient(&tracePlace);
    traceFrame->ShowWindow(SW_HIDE);
  }
  CRect traceRect = tracePlace;
  traceRect.top = 5;
  traceRect.bottom += 15;
  traceRect.OffsetRect(labelPlace.Width(), 0);
  const CRecordingMontage* montage =
      m_pSigFile && m_pSigFile->GetPhysicalMontage() ? m_pSigFile->GetPhysicalMontage()->GetRecordingMontageAt(0)
                                                     : nullptr;
  // On this early return m_bLayoutReady is not set, so OnSize leaves the controls where the
  // template put them.
  if (!montage || !m_TraceWindow.Create(traceRect, montage, this, IDC_CALAUTO_TRACES)) return TRUE;
  m_TraceWindow.SetSamplesRec(m_pRawRec ? m_pRawRec->GetNumSamples() : 0);
  if (!m_ChannelLabels.Create(labelPlace, m_nChannels, m_nLabelPercent, this, IDC_CALAUTO_LABELS)) return TRUE;
  m_ChannelLabels.SetNumChannelsVisible(m_nChannels);
  m_ChannelLabels.ShowWindow(SW_SHOW);
  for (UINT i = 0; i < m_nChannels; ++i) {
    const CALCHANINFO& info = m_arrCalInfo[static_cast<INT_PTR>(i)];
    m_ChannelLabels.AddChannel(i, info.strName, info.nType, info.fInLow, info.fInHigh, info.fOutLow, info.fOutHigh);
    m_ChannelLabels.SetIsVisibleAt(i, 1);
  }
  // The places are kept in client coordinates as they are before any resizing; OnSize derives each
  // new place from them.
  for (int k = 0; k < 12; ++k) {
    if (CWnd* control = GetDlgItem(kMovedControls[k])) {
      control->GetWindowRect(&m_rcControls[k]);
      ScreenToClient(&m_rcControls[k]);
    }
  }
  GetClientRect(&m_rcInitialClient);
  GetWindowRect(&m_rcInitialWindow);
  // Set last, because OnSize must not run its layout before the rectangles above are measured.
  m_bLayoutReady = 1;
  return TRUE;
}

// Places the controls from their first rectangles, not their present ones, so rounding does not
// add up over many resizes. With a first client area of 800 by 600, a control at (100, 550) goes
// to x = 600 - 400 + 100 = 300 and y = 900 - 600 + 550 = 850 when the area becomes 1200 by 900.
void CCalAutoDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  if (!m_bLayoutReady) return;
  for (int k = 0; k < 12; ++k) {
    CWnd* control = GetDlgItem(kMovedControls[k]);
    if (!control) {
      KvtDumpStack();
      KvtAssert(nullptr, kSourceUnit, __LINE__);
      continue;
    }
    const int x = cx / 2 - m_rcInitialClient.Width() / 2 + m_rcControls[k].left;
    const int y = cy - m_rcInitialClient.bottom + m_rcControls[k].top;
    control->MoveWindow(x, y, m_rcControls[k].Width(), m_rcControls[k].Height(), TRUE);
    control->Invalidate(FALSE);
  }
  CRect setMin, readOut, client;
  // Read only after the loop has moved these two controls, since the windows above them are sized
  // by their new places.
  GetDlgItem(IDC_CALAUTO_SETMIN)->GetWindowRect(&setMin);
  ScreenToClient(&setMin);
  GetDlgItem(IDC_CALAUTO_READOUT)->GetWindowRect(&readOut);
  ScreenToClient(&readOut);
  GetClientRect(&client);
  // The left edge of the traces: with the Set Min button at 200 and 25 percent extra it is 125 *
  // 200 / 100 = 250. The labels end 10 pixels before it.
  const int w = (m_nLabelPercent + 100) * setMin.left / 100;
  const int height = readOut.top - 10;
  if (m_ChannelLabels.GetSafeHwnd()) {
    m_ChannelLabels.MoveWindow(client.left + 10, 5, w - 20, height, FALSE);
    m_ChannelLabels.Invalidate(FALSE);
  }
  if (m_TraceWindow.GetSafeHwnd()) {
    m_TraceWindow.MoveWindow(w, 5, client.right - w - 20, height, FALSE);
    m_TraceWindow.Invalidate(FALSE);
  }
}

// ---- Acquisition ----------------------------------------------------------------------------------------

int CCalAutoDlg::InitializeRecorder() { return m_pOwner ? m_AqcDev.Open(m_pOwner->GetADDeviceName()) : 0; }

// Initialises and starts the device for the recording's first montage. The dialog's window must
// exist already, as its handle goes to the device. On 0 the device is not left running.
int CCalAutoDlg::StartRecorder() {
  const CRecordingMontage* montage =
      m_pSigFile && m_pSigFile->GetPhysicalMontage() ? m_pSigFile->GetPhysicalMontage()->GetRecordingMontageAt(0)
                                                     : nullptr;
  // The device takes at most 128 channels: a larger montage is refused before anything is sent.
  if (!montage || !m_pRawRec || montage->GetNumChannels() > KVDRV_MAX_CHANNELS) return 0;
  std::vector<_KVTADD_Channel_Properties> properties = calfiles::ChannelProperties(*montage);
  CString answer;
  if (!m_AqcDev.Init(m_hWnd, calfiles::DeviceWord(m_pRawRec->GetNumSamples()),
                     calfiles::DeviceWord(montage->GetBaseFrequency()),
                     calfiles::DeviceChannels(montage->GetNumChannels()), properties.data(), &answer, 0, 0))
    return 0;
  // Init has succeeded by now, so a failed start has to be matched by a release.
  if (!m_AqcDev.Start(nullptr)) {
    m_AqcDev.Release();
    return 0;
  }
  return 1;
}

// A failed start ends the dialog with 0, which is neither IDOK nor IDCANCEL, so the caller can
// tell it from both. m_bActivated then stays set and keeps OnActivate from trying again; after a
// successful start m_bStarted does that.
int CCalAutoDlg::PlayRecorder() {
  if (!StartRecorder()) {
    m_bActivated = 1;
    EndDialog(0);
    return 0;
  }
  m_bActivated = 0;
  // Started before the warning below: closing its box activates this dialog again, which must not start a
  // second time.
  m_bStarted = 1;
  m_TraceWindow.SetRecording(1);
  CWordArray valid;
  // The trace window is addressed by channel number here: rows 0 and 1 holding channels 3 and 7
  // give the valid indexes 3 and 7.
  for (UINT i = 0; i < m_nChannels; ++i) {
    const UINT channel = m_arrCalInfo[static_cast<INT_PTR>(i)].nChannel;
    m_TraceWindow.SetChannelInclAt(channel, 1);
    valid.Add(static_cast<WORD>(channel));
  }
  m_TraceWindow.SetValidIndexes(valid);
  m_TraceWindow.SetNumChannelsVisible(m_nChannels);
  // With an external calibration the device's mode is left alone. A refused mode only warns; the
  // recording goes on and the start counts as successful.
  if (!m_bExtCal && !m_AqcDev.SetMode(kCalibrationMode)) {
    CString reason, text;
    m_AqcDev.GetShowLastError(0, &reason);
    text.Format(KvtLoadString(kModeRefused), reason.GetString());
    ::MessageBox(nullptr, text, "", MB_SYSTEMMODAL | MB_ICONWARNING);
  }
  return 1;
}

void CCalAutoDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  if (state != WA_ACTIVE || m_bActivated || m_bStarted) return;
  // Set before the start, so that an activation arriving while PlayRecorder is still at work does
  // not start the device again.
  m_bActivated = 1;
  if (PlayRecorder()) ShowWindow(SW_SHOWMAXIMIZED);
}

// Empties the whole queue at each message, so several waiting records are taken at once and a
// later message may find none. Messages that arrive after the device was stopped are ignored.
LRESULT CCalAutoDlg::OnReceiveRecord(WPARAM, LPARAM) {
  if (!m_AqcDev.IsActive() || !m_pSigFile || !m_pRawRec || !m_pVoltRec) return 0;
  while (m_AqcDev.GetNumRecordsInQueue() > 0) {
    // A failed read leaves the loop, which could otherwise go on for as long as the queue reports
    // a record.
    if (!m_AqcDev.ReadRecord(m_pRawRec.get())) break;
    TakeRecord();
  }
  return 0;
}

void CCalAutoDlg::TakeRecord() {
  // Moves behind the last record, so that the write appends: with 10 records, 0 to 9, the new one
  // becomes number 10. The file gets the raw record; the one in volts is only for display.
  m_pSigFile->MoveTo(m_pSigFile->GetNumRecords());
  m_pSigFile->Write(m_pRawRec.get());
  m_pCalibration->CalibrateAsVolts(*m_pRawRec, *m_pVoltRec);
  m_TraceWindow.AddFmtRecord(m_pVoltRec.get());
}

// ---- Commands -------------------------------------------------------------------------------------------

void CCalAutoDlg::OnResetTracking() {
  EnableItem(IDC_CALAUTO_DONE, TRUE);
  EnableItem(IDC_CALAUTO_STOPEDIT, TRUE);
  m_bResetTracking = 1;
}

void CCalAutoDlg::OnStopandedit() {
  EnableItem(IDC_CALAUTO_DONE, TRUE);
  EnableItem(IDC_CALAUTO_START, FALSE);
  EnableItem(IDC_CALAUTO_STOPEDIT, FALSE);
  EnableItem(IDC_CALAUTO_SETMIN, TRUE);
  EnableItem(IDC_CALAUTO_SETMAX, TRUE);
  // The Stop button has just been disabled, and a disabled control should not keep the keyboard
  // focus.
  if (CWnd* done = GetDlgItem(IDC_CALAUTO_DONE)) done->SetFocus();
  // With no device running, only the buttons change. Otherwise the device is stopped before the
  // trace window turns from live records to the recording, shown from its start.
  if (!m_AqcDev.IsActive()) return;
  m_AqcDev.Stop();
  m_AqcDev.Release();
  m_TraceWindow.SetRecording(0);
  m_TraceWindow.SetPosInFile(0);
  m_TraceWindow.SetSigFile(m_pSigFile);
}

void CCalAutoDlg::OnSetMin() { SetPoint(false); }

void CCalAutoDlg::OnSetMax() { SetPoint(true); }

// Takes the voltage and sample under the cursor as one end of the channel's calibration line; the
// user supplies the input value that caused it. If the cursor reads 0.5 and 100 is entered for the
// high point, fOutHigh becomes 0.5 and fInHigh 100. Without cursor values, or when the entry is
// cancelled, nothing changes.
void CCalAutoDlg::SetPoint(bool high) {
  float value = 0.0f;
  LONG sample = 0;
  int position = 0;
  CSDateTime time;
  if (!m_TraceWindow.GetCursorParameters(value, sample, position, time)) return;
  // The position the cursor reports is a row, not a channel number. Below, the status label goes
  // by channel number, while samples and output values go by row.
  CALCHANINFO& info = m_arrCalInfo.GetAt(position);
  CString title;
  title.Format(KvtLoadString(high ? kTitleHigh : kTitleLow), info.strName.GetString());
  const CString inputLabel = KvtLoadString(high ? kInputHigh : kInputLow);
  const CString outputLabel = KvtLoadString(high ? kOutputHigh : kOutputLow);
  CSetCalDialog dialog(this, value, high ? info.fInHigh : info.fInLow, KvtGetUnitName(info.nUnit), inputLabel,
                       outputLabel, title);
  dialog.SetMode(high ? CSetCalDialog::kHighPoint : CSetCalDialog::kLowPoint);
  if (dialog.DoModal() != IDOK) return;
  m_TraceWindow.HideCursor();
  const float entered = dialog.GetInputValue();
  if (high) {
    info.fInHigh = entered;
    info.fOutHigh = value;
    m_TraceWindow.UpdateStatusLabelAt(info.nChannel, "High", sample, entered, time);
    m_TraceWindow.SetMaxSampleAt(static_cast<UINT>(position), sample);
    m_TraceWindow.SetMaxOuputValAt(static_cast<UINT>(position), value);
  } else {
    info.fInLow = entered;
    info.fOutLow = value;
    m_TraceWindow.UpdateStatusLabelAt(info.nChannel, "Low", sample, entered, time);
    m_TraceWindow.SetMinSampleAt(static_cast<UINT>(position), sample);
    m_TraceWindow.SetMinOuputValAt(static_cast<UINT>(position), value);
  }
  m_TraceWindow.Invalidate(TRUE);
  SetActiveChannel(-1);
}

void CCalAutoDlg::OnDone() {
  // Every channel is checked before any is calibrated: a refused Done changes nothing, so that Cancel after
  // it leaves the calibration as the caller's list shows it.
  for (UINT p = 0; p < m_nChannels; ++p) {
    // Two points with the same output value determine no gain, so such a channel is named and the
    // dialog stays open.
    if (m_TraceWindow.GetMinOuputValAt(p) != m_TraceWindow.GetMaxOuputValAt(p)) continue;
    CString text;
    text.Format(KvtLoadString(kFlat), m_arrCalInfo.GetAt(static_cast<INT_PTR>(p)).strName.GetString());
    AfxMessageBox(text, MB_OK);
    return;
  }
  // The label events go into the recording once: when the trace window takes it.
  if (!m_TraceWindow.HasSigFile()) m_TraceWindow.UpdateFileAndStatusItems(m_pSigFile);
  for (UINT p = 0; p < m_nChannels; ++p) {
    CALCHANINFO& info = m_arrCalInfo.GetAt(static_cast<INT_PTR>(p));
    // The trace window's output values are the ones that count and replace those in the row; the
    // input values come from the row.
    const float low = m_TraceWindow.GetMinOuputValAt(p);
    const float high = m_TraceWindow.GetMaxOuputValAt(p);
    info.fOutLow = low;
    info.fOutHigh = high;
    m_pCalibration->SetCalibFromPoints(info.nChannel, m_TraceWindow.GetMinSampleAt(p), low, info.fInLow,
                                       m_TraceWindow.GetMaxSampleAt(p), high, info.fInHigh);
    // Reads the result back into the row, where the caller finds it through
    // GetCalibrationFactorsAt.
    m_pCalibration->GetCalibGain(info.nChannel, info.fGain, info.fOffset, info.nUnit);
  }
  // Done can be pressed while the device is still recording.
  if (m_AqcDev.IsActive()) {
    m_AqcDev.Stop();
    m_AqcDev.Release();
  }
  EndDialog(IDOK);
}

// Leaves the calibration untouched, but records already appended stay in the recording, and points
// already entered stay in the rows.
void CCalAutoDlg::OnCancel() {
  if (m_AqcDev.IsActive()) {
    m_AqcDev.Stop();
    m_AqcDev.Release();
  }
  EndDialog(IDCANCEL);
}

void CCalAutoDlg::OnIncrCalSens() {
  // The cursor goes before the view changes; the scrolling keys and the channel selection keep the
  // same order.
  m_TraceWindow.HideCursor();
  m_TraceWindow.IncreaseSensitivity();
}

void CCalAutoDlg::OnDecrCalSens() {
  m_TraceWindow.HideCursor();
  m_TraceWindow.DecreaseSensitivity();
}

void CCalAutoDlg::OnSelChan() {
  m_TraceWindow.HideCursor();
  CChannelSensitivityDlg dialog(this, 1, -1);
  // Channels are added in row order, so the index p used to read the answers below is again the
  // row.
  for (UINT p = 0; p < m_nChannels; ++p) {
    const CALCHANINFO& info = m_arrCalInfo[static_cast<INT_PTR>(p)];
    dialog.AddChannel(info.strName, m_TraceWindow.GetChannelSensAt(info.nChannel), info.nType, 3,
                      m_TraceWindow.GetChannelInclAt(info.nChannel), m_TraceWindow.GetChannelBaseline(info.nChannel), 0,
                      0, 1, 1, 1, 0);
  }
  if (dialog.DoModal() != IDOK) return;
  UINT included = 0;
  // The trace window takes the channel number, the label window the row. Both get the same count
  // of included channels, 3 when 2 of 5 rows are switched off, so that labels and traces share one
  // division.
  for (UINT p = 0; p < m_nChannels; ++p) {
    const UINT channel = m_arrCalInfo[static_cast<INT_PTR>(p)].nChannel;
    const int include = dialog.IsChannelIncluded(p) ? 1 : 0;
    m_TraceWindow.SetChannelInclAt(channel, include);
    included += static_cast<UINT>(include);
    m_ChannelLabels.SetIsVisibleAt(p, include);
    m_TraceWindow.SetChannelSensAt(channel, dialog.GetChannelSensitivity(p));
    m_TraceWindow.SetChannelBaseline(channel, dialog.GetChannelBaseline(p));
  }
  m_ChannelLabels.EraseAll();
  m_ChannelLabels.SetNumChannelsVisible(included);
  m_TraceWindow.SetNumChannelsVisible(included);
  m_TraceWindow.Invalidate(TRUE);
}

// Takes the keys before the dialog's own handling, in which the arrows would move the focus
// between controls. TRUE marks a key as used up. VK_ADD and VK_SUBTRACT are the keys of the
// numeric keypad.
BOOL CCalAutoDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_PRIOR: m_TraceWindow.HideCursor(); m_TraceWindow.PageLeft(); return TRUE;
      case VK_NEXT: m_TraceWindow.HideCursor(); m_TraceWindow.PageRight(); return TRUE;
      case VK_END: m_TraceWindow.HideCursor(); m_TraceWindow.End(); return TRUE;
      case VK_HOME: m_TraceWindow.HideCursor(); m_TraceWindow.Home(); return TRUE;
      case VK_LEFT: m_TraceWindow.HideCursor(); m_TraceWindow.LineLeft(); return TRUE;
      case VK_RIGHT: m_TraceWindow.HideCursor(); m_TraceWindow.LineRight(); return TRUE;
      case VK_ADD: OnIncrCalSens(); return TRUE;
      case VK_SUBTRACT: OnDecrCalSens(); return TRUE;
      default: break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

void CCalAutoDlg::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_AUTO_CALIBRATION"); }

BOOL CCalAutoDlg::OnHelpInfo(HELPINFO*) {
  // F1 opens the same topic as the Help button.
  OnHelpbutton();
  return TRUE;
}
