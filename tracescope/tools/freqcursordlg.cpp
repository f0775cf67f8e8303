/*
 * Measures one channel over a range of display points, for amplitude extremes and zero crossings,
 * and shows the result in a modal dialog. ComputeSignalStatistics does the whole measurement and
 * depends on no window. The dialog calls it once, in OnInitDialog, and keeps the minimum, maximum
 * and difference in three scales. From then on a press or release of Ctrl or Shift just formats
 * the stored numbers again, without reading the recording a second time.
 */
#include "tracescope/tools/freqcursordlg.h"

#include <algorithm>
#include <cfloat>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/app.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"

namespace {

enum : int {
  kChannelId = 2038,
  kMeanFrequencyId = 2108,
  kMeanPeriodId = 2111,
  kFirstWaveId = 2112,  // 2112 to 2116 one to five waves, 2117 to 2121 six to ten
  kBeginId = 2017,
  kEndId = 2020,
  kLengthId = 2088,
  kMinimumId = 2106,
  kMaximumId = 2107,
  kDifferenceId = 2109,
  kHelpId = 2206,
};

constexpr const char* kNoValue = "---";

// The sampling rate that crossing times count in: the base frequency of the recording's first recording
// montage (0 when there is none).
UINT CrossingRate(const CDspFile* file) {
  // Each link of the chain may be null, and the result is then 0. The caller must not divide by
  // it: with 0 it leaves out the offset within the record, so each crossing gets the start time of
  // its record.
  const CVSigFile* fileSet = file->GetVSigFile();
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  const CRecordingMontage* recording =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  return recording ? recording->GetBaseFrequency() : 0;
}

}  // namespace

SignalStatistics ComputeSignalStatistics(CDspFile* file, int channel, LONG first, LONG last, BOOL raw) {
  SignalStatistics s;
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet || channel < 0) return s;
  // 1. The range inside the recording.
  const LONG points = std::max(file->GetPointsPerRecord(), 1);
  const LONG records = fileSet->GetNumRecords();
  const LONG samplesRecord = static_cast<LONG>(fileSet->GetSamplesRecord());
  if (records <= 0 || samplesRecord <= 0) return s;
  // Display points count from 0, so 10 records of 500 points end at 4999. A range that lies wholly
  // behind the end shrinks to that one last point.
  const LONG end = records * points - 1;
  first = std::min(first, end);
  last = std::min(last, end);
  s.first = first;
  s.last = last;
  const LONG s1 = file->DisplayPointToSample(first);
  const LONG s2 = file->DisplayPointToSample(last);
  const UINT rate = CrossingRate(file);
  const CCalibration* calibration = raw ? file->GetCalibration() : nullptr;
  // Without a calibration for the channel the second and third entries stay 0, and so do their
  // differences.
  const bool scaled = calibration && static_cast<UINT>(channel) < calibration->GetNumChannels();
  float min[3] = {FLT_MAX, 0, 0};
  float max[3] = {-FLT_MAX, 0, 0};
  bool havePrevious = false;
  float previous = 0;
  double firstCrossing = 0;
  double lastCrossing = 0;
  // 2. Each data record of the range once, the channel's samples at its own spacing.
  for (LONG record = first / points; record <= last / points; ++record) {
    // A record that cannot be had, or that has too few channels, is passed over and the rest still
    // count.
    const CFmtSigRec* formatted = file->GetFmtRecord(static_cast<int>(record));
    if (!formatted || static_cast<UINT>(channel) >= formatted->GetNumChannels()) continue;
    const LONG count = static_cast<LONG>(formatted->GetNumSamples(static_cast<UINT>(channel)));
    if (count <= 0) continue;
    // Positions k run in steps of samplesRecord, and a slower channel takes larger strides: with
    // 200 per record and 50 samples of this channel the step is 4, so k = 8 reads its sample 2.
    const LONG step = std::max<LONG>(samplesRecord / count, 1);
    const LONG from = record == first / points ? s1 % samplesRecord : 0;
    const LONG to = record == s2 / samplesRecord ? s2 % samplesRecord : samplesRecord - 1;
    const double recordTime = formatted->GetTime().GetValue();
    for (LONG k = from; k <= to; k += step) {
      const LONG index = k / step;
      // The step is rounded down, so k can run past the channel's data: 200 / 60 gives step 3, and
      // k = 180 would ask for sample 60 of 0 to 59.
      if (index >= count) break;
      const float v = formatted->GetAt(static_cast<UINT>(channel), static_cast<UINT>(index));
      // 3. The extremes, with their converter steps and volts.
      auto scale = [&](float* target) {
        if (!scaled) return;
        const int ad = calibration->WorldToAd(static_cast<UINT>(channel), v);
        target[1] = static_cast<float>(ad);
        target[2] = static_cast<float>(calibration->AdToVolt(ad));
      };
      if (v < min[0]) {
        min[0] = v;
        scale(min);
      }
      if (v > max[0]) {
        max[0] = v;
        scale(max);
      }
      s.valid = true;
      // 4. Zero crossings; a previous value of exactly 0 starts none.
      if (havePrevious && ((previous < 0 && v >= 0) || (previous > 0 && v <= 0))) {
        const double time = recordTime + (rate ? static_cast<double>(k) / rate : 0.0);
        if (s.crossings == 0) firstCrossing = time;
        lastCrossing = time;
        ++s.crossings;
      }
      previous = v;
      havePrevious = true;
    }
  }
  // Without a sample the extremes still hold their FLT_MAX start values, which must not reach the
  // result.
  if (!s.valid) return s;
  // 5.
  for (int i = 0; i < 3; ++i) {
    s.min[i] = min[i];
    s.max[i] = max[i];
    s.diff[i] = max[i] - min[i];
  }
  s.length = static_cast<double>(file->GetClockTimeAtPoint(last) - file->GetClockTimeAtPoint(first));
  // 6.
  if (s.crossings >= 2 && lastCrossing > firstCrossing) {
    // Neighbouring crossings lie half a wave apart. Five crossings spread over 0.4 s enclose four
    // half waves, so the period is 2 * 0.4 / 4 = 0.2 s and the frequency 5 Hz. Crossings that
    // share one time were kept out by the test above, as their period would be 0.
    s.period = 2 * (lastCrossing - firstCrossing) / (s.crossings - 1);
    s.frequency = 1 / s.period;
  }
  return s;
}

BEGIN_MESSAGE_MAP(CFreqCursorDlg, CDialog)
  ON_BN_CLICKED(kHelpId, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CFreqCursorDlg::CFreqCursorDlg(CDspFile* pDspFile, int nChannel, int nFirst, int nLast, CWnd* pParent)
    : CDialog(kTemplateId, pParent),
      m_pDspFile(pDspFile),
      m_nFirst(nFirst),
      m_nLast(nLast),
      m_nChannel(nChannel),
      m_bRaw(IsRecordingMontageShown(pDspFile)) {
  if (!m_pDspFile) {
    KvtDumpStack();
    KvtAssert(nullptr, "frqcsrdg", 50);
  }
  if (m_nFirst >= m_nLast) {
    KvtDumpStack();
    KvtAssert(nullptr, "frqcsrdg", 51);
  }
}

void CFreqCursorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kChannelId, m_stChannel);
  DDX_Control(pDX, kMeanFrequencyId, m_stMeanFrequency);
  DDX_Control(pDX, kMeanPeriodId, m_stMeanPeriod);
  for (int i = 0; i < 10; ++i) DDX_Control(pDX, kFirstWaveId + i, m_stWaves[i]);
  DDX_Control(pDX, kBeginId, m_stBegin);
  DDX_Control(pDX, kEndId, m_stEnd);
  DDX_Control(pDX, kLengthId, m_stLength);
  DDX_Control(pDX, kMinimumId, m_stMinimum);
  DDX_Control(pDX, kMaximumId, m_stMaximum);
  DDX_Control(pDX, kDifferenceId, m_stDifference);
}

BOOL CFreqCursorDlg::OnInitDialog() {
  // The base class runs the data exchange that binds the controls, so it has to come before the
  // first text is set.
  if (!CDialog::OnInitDialog()) return FALSE;
  if (!m_pDspFile || m_nFirst >= m_nLast) return TRUE;
  CWaitCursor wait;
  const SignalStatistics s = ComputeSignalStatistics(m_pDspFile, m_nChannel, m_nFirst, m_nLast, m_bRaw);
  m_fMin = s.min[0], m_fMax = s.max[0], m_fDiff = s.diff[0];
  m_fMinAd = s.min[1], m_fMaxAd = s.max[1], m_fDiffAd = s.diff[1];
  m_fMinVolt = s.min[2], m_fMaxVolt = s.max[2], m_fDiffVolt = s.diff[2];
  // Must be set before ShowAmplitudes, which returns at once without it; after the early return
  // above the keys therefore change nothing.
  m_bComputed = TRUE;
  // 7. The texts; the frequency fields are formatted with their template's text.
  const CLogicalMontage* montage = m_pDspFile->GetMontage();
  if (montage && static_cast<UINT>(m_nChannel) < montage->GetNumChannels())
    m_stChannel.SetWindowText(montage->GetLabel(static_cast<UINT>(m_nChannel)));
  m_stBegin.SetWindowText(m_pDspFile->GetTimeAtPoint(s.first).AsString(1));
  m_stEnd.SetWindowText(m_pDspFile->GetTimeAtPoint(s.last).AsString(1));
  m_stLength.SetWindowText(CSTimeSpan(s.length).AsString(5));
  ShowAmplitudes(AmplitudeScale::Channel);
  // The template text of a field is itself the format for one floating-point value. It is replaced
  // by the result, so a field can be filled just once.
  auto fill = [](CStatic& control, double value, bool shown) {
    CString format;
    control.GetWindowText(format);
    CString text = kNoValue;
    if (shown) text.Format(format, value);
    control.SetWindowText(text);
  };
  fill(m_stMeanFrequency, s.frequency, s.period != 0);
  fill(m_stMeanPeriod, s.period, s.period != 0);
  // How fast one to ten whole waves would be if they filled the range: over 0.5 s one wave makes 2
  // Hz and ten make 20 Hz.
  for (int i = 0; i < 10; ++i) fill(m_stWaves[i], s.length > 0 ? (i + 1) / s.length : 0, s.length > 0);
  return TRUE;
}

void CFreqCursorDlg::ShowAmplitudes(AmplitudeScale scale) {
  if (!m_bComputed) return;
  const float* values[3][3] = {{&m_fMin, &m_fMax, &m_fDiff},
                               {&m_fMinAd, &m_fMaxAd, &m_fDiffAd},
                               {&m_fMinVolt, &m_fMaxVolt, &m_fDiffVolt}};
  const int row = scale == AmplitudeScale::Channel ? 0 : scale == AmplitudeScale::ConverterSteps ? 1 : 2;
  const CString format = CString(AmplitudeNumberFormat(scale)) + " %s";
  const CString unit = AmplitudeUnitName(m_pDspFile, m_nChannel, scale);
  CStatic* fields[3] = {&m_stMinimum, &m_stMaximum, &m_stDifference};
  for (int i = 0; i < 3; ++i) {
    CString text;
    text.Format(format, static_cast<double>(*values[row][i]), unit.GetString());
    fields[i]->SetWindowText(text);
  }
}

BOOL CFreqCursorDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    if (pMsg->wParam == VK_CONTROL && m_bRaw)
      ShowAmplitudes(AmplitudeScale::Volts);
    else if (pMsg->wParam == VK_SHIFT && m_bRaw)
      ShowAmplitudes(AmplitudeScale::ConverterSteps);
    else
      ShowAmplitudes(AmplitudeScale::Channel);
  } else if (pMsg->message == WM_KEYUP && (pMsg->wParam == VK_CONTROL || pMsg->wParam == VK_SHIFT)) {
    // Releasing either key goes back to the channel's unit, even while the other is still held.
    ShowAmplitudes(AmplitudeScale::Channel);
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CFreqCursorDlg::OnHelp() { HelpFunction(nullptr, "IDD_FREQCURSOR"); }

BOOL CFreqCursorDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
