/*
 * Turns one EEG channel into a trend of amplitude pairs, an upper and a lower value for each
 * second, tests the pairs against alarm limits and shows them in a graph window. InitCalculation
 * has to succeed before ProcessBlock, since it sets up the window layout and the margin
 * computation for the channel's rate. ProcessBlock then fetches samples, skips those already taken
 * in and lets the layout fill the shared pair array through the margin computation. CheckAlarm
 * later collects the seconds that became final and tests their pairs, while the graph window and
 * the value text read the same array. A change of source or window length goes back to calculation
 * state 0.
 */
#include "liveplot/modules/dedmodulecfm.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/ui/windowdefs.h"
#include "workbench/plot/rawbasewnd.h"
#include "workbench/framework/workbenchmodule.h"

// Lets an archive create the module from its stored class name through the default constructor, so
// renaming the class would break stored modules.
IMPLEMENT_SERIAL(CDedModuleCFM, CPlotModule, 0)

namespace {

constexpr const char kCfmUnit[] = "DedModuleCFM";
constexpr LONG kCfmVersion = 2;
// The trace type of an EEG channel.
constexpr int kEegTrace = 1;

// The module's texts.
constexpr UINT kAlarmMaxLabel = 135;  // "Alarm Grenzwert, maximale Amplitude:"
constexpr UINT kAlarmMinLabel = 136;  // "Alarm Grenzwert, minimale Amplitude:"
constexpr UINT kAlarmT1Label = 137;   // "Alarm Grenzwert, T1:"
constexpr UINT kAlarmT2Label = 138;   // "Alarm Grenzwert, T2:"
constexpr UINT kCfmName = 143;        // "CFM"
constexpr UINT kEegChannelLabel = 144;
constexpr UINT kMontageLabel = 41447;
constexpr UINT kNameLabel = 41453;
constexpr UINT kTypeLabel = 41454;
constexpr UINT kWindowLengthLabel = 41486;
constexpr UINT kGapText = 41385;  // "UNTERBRECHUNG"

}  // namespace

CDedModuleCFM::CDedModuleCFM() = default;

CDedModuleCFM::~CDedModuleCFM() { DestroyGraphWindow(); }

void CDedModuleCFM::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kCfmUnit, line);
}

// Takes over settings, manager and workspace, but no results, no calculation state and no graph
// window. The copy has to be initialised and calculated by itself, and its position of -1 replaces
// the other module's place.
void CDedModuleCFM::CopySettings(const CDedModuleCFM& other) {
  m_nVersion = other.m_nVersion;
  m_nType = other.m_nType;
  m_strName = other.m_strName;
  m_nMontage = other.m_nMontage;
  m_strMontage = other.m_strMontage;
  m_nChannel = other.m_nChannel;
  m_strChannel = other.m_strChannel;
  m_nWindowLength = other.m_nWindowLength;
  m_dYLower = other.m_dYLower;
  m_dYUpper = other.m_dYUpper;
  m_nZoomStep = other.m_nZoomStep;
  m_crColor = other.m_crColor;
  m_limits = other.m_limits;
  m_nAlarmStatus = other.m_nAlarmStatus;
  m_bCompatible = other.m_bCompatible;
  m_pManager = other.m_pManager;
  m_strWorkspace = other.m_strWorkspace;
  m_bLive = other.m_bLive;
  m_dTop = -1;
  m_dHeight = -1;
}

// ---- Storage ----------------------------------------------------------------------------------------------------

void CDedModuleCFM::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    m_nVersion = kCfmVersion;
    // The loading branch reads the fields in exactly this order and with these widths. The casts
    // to LONG and DWORD fix the stored size whatever the member's type is.
    ar << kCfmVersion << static_cast<LONG>(m_nType) << m_strName << static_cast<LONG>(m_nMontage) << m_strMontage;
    ar << static_cast<LONG>(m_nChannel) << m_strChannel << static_cast<LONG>(m_nWindowLength);
    ar << m_dYLower << m_dYUpper << static_cast<LONG>(m_nZoomStep) << static_cast<DWORD>(m_crColor);
    ar << m_dTop << m_dHeight << m_limits.dAmax << m_limits.dAmin;
    ar << static_cast<LONG>(m_limits.nT1) << static_cast<LONG>(m_limits.nT2) << static_cast<LONG>(m_nAlarmStatus);
    return;
  }
  // Everything is read into locals first, so an archive that fails part way leaves the module's
  // settings as they were.
  LONG version = 0, type = 0, montage = 0, channel = 0, window = 0, zoom = 0, t1 = 0, t2 = 0, status = 0;
  CString name, montageName, channelName;
  DWORD color = 0;
  double lower = 0, upper = 0, top = 0, height = 0, amax = 0, amin = 0;
  ar >> version >> type >> name >> montage >> montageName >> channel >> channelName >> window;
  // The window loop and the work buffer rest on the window length.
  modulerecord::Require(IsWindowLength(window));
  ar >> lower >> upper >> zoom >> color >> top >> height >> amax >> amin >> t1 >> t2 >> status;
  m_nVersion = version;
  // The class decides the kind.
  m_nType = kModuleCfm;
  m_strName = name;
  m_nMontage = montage;
  m_strMontage = montageName;
  m_nChannel = channel;
  m_strChannel = channelName;
  m_nWindowLength = window;
  m_dYLower = lower;
  m_dYUpper = upper;
  m_nZoomStep = zoom;
  m_crColor = color;
  m_dTop = top;
  m_dHeight = height;
  m_limits = {amax, amin, t1, t2};
  m_nAlarmStatus = status;
  // A loaded module calculates anew.
  SetCalcState(0);
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CDedModuleCFM::EditSettings(int graphIndex, int) {
  tagCFMARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_strName;
  args.nMontageIndex = m_nMontage;
  args.nChannelIndex = m_nChannel;
  args.nWindowLength = m_nWindowLength;
  args.crColor = m_crColor;
  args.alarm = m_limits;
  std::unique_ptr<CModDlgCFM> dialog = OpenModuleDialog<CModDlgCFM>(args, kCfmUnit, __LINE__);
  // The result is 1 when the dialog could not be opened or was cancelled, with nothing changed,
  // and 0 when the settings were taken over.
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  // Compared before the members are overwritten below. Only another source or window length makes
  // the computed pairs invalid; a new name, colour or alarm limit keeps the trend.
  const bool restart = dialog->GetMontageIndex() != m_nMontage || dialog->GetChannel() != m_nChannel ||
                       dialog->GetWindowSize() != m_nWindowLength;
  m_nType = kModuleCfm;
  m_strName = dialog->GetGraphName();
  m_nMontage = dialog->GetMontageIndex();
  m_nChannel = dialog->GetChannel();
  m_strMontage = dialog->GetMontageName();
  m_strChannel = dialog->GetChannelName();
  m_nWindowLength = dialog->GetWindowSize();
  m_crColor = dialog->GetColor();
  m_limits = {dialog->GetAlarmMax(), dialog->GetAlarmMin(), dialog->GetAlarmT1(), dialog->GetAlarmT2()};
  m_bCompatible = 1;
  m_bInitialized = 0;
  if (restart) SetCalcState(0);
  return 0;
}

int CDedModuleCFM::GetName(CString& name) {
  name = m_strName;
  return 0;
}

int CDedModuleCFM::GetTypeAndSource(int* type, int* montage, int* channel) {
  // A differing kind is reported, but the caller still gets the fixed kind of this class.
  if (m_nType != kModuleCfm) Report(__LINE__);
  *type = kModuleCfm;
  *montage = m_nMontage;
  *channel = m_nChannel;
  return 0;
}

// The lower bound is handed out as stored, while the upper one is converted from decibels to a
// linear value: the default of 24 gives 10^2.4, about 251.
void CDedModuleCFM::GetYRange(double* min, double* max, int* increment) {
  *min = m_dYLower;
  *max = std::pow(10.0, m_dYUpper / 10);
  *increment = m_nZoomStep;
}

void CDedModuleCFM::GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) {
  *amax = m_limits.dAmax;
  *amin = m_limits.dAmin;
  *t1 = m_limits.nT1;
  *t2 = m_limits.nT2;
}

void CDedModuleCFM::SetColor(COLORREF color) {
  m_crColor = color;
  if (m_pWnd) m_pWnd->SetColor(color);
}

// The limits are kept in the units the user enters. CheckAlarm converts them anew on each run, so
// a change applies from the next check without a recalculation.
void CDedModuleCFM::SetAlarmSettings(double amax, double amin, int t1, int t2) { m_limits = {amax, amin, t1, t2}; }

void CDedModuleCFM::SetAlarmStatus(int status) {
  m_nAlarmStatus = status;
  if (m_pWnd) m_pWnd->SetAlarmStatus(status);
}

// Sets no montage or channel name and leaves the alarm status alone. The colour is a COLORREF,
// whose high byte is blue, so the default trace is blue.
void CDedModuleCFM::SetDefaults() {
  m_nVersion = kCfmVersion;
  m_nType = kModuleCfm;
  m_strName = KvtLoadString(kCfmName);
  m_nMontage = 0;
  m_nChannel = 0;
  m_nWindowLength = 5;
  m_dYLower = 0;
  m_dYUpper = 24;
  m_nZoomStep = 20;
  m_crColor = 0xFF0000;
  m_limits = tagALARMLIMITS();
}

// ---- Recording and calculation ----------------------------------------------------------------------------------

void CDedModuleCFM::AttachToRecording() {
  // Cleared first, so that a missing manager or a channel that is not found leaves the module
  // marked as incompatible.
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  // The search goes by the stored channel name and the EEG trace type; the indices and the montage
  // name are outputs, because their old values belong to the settings and not to this recording.
  if (FindModuleChannel(*m_pManager, m_strChannel, kEegTrace, &m_nMontage, &m_nChannel, &m_strMontage))
    m_bCompatible = 1;
}

int CDedModuleCFM::InitCalculation() {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const double frequency = m_pManager->GetChannelTrueFrequency(m_nMontage, m_nChannel);
  const UINT perRecord = m_pManager->GetChannelSamplesRecord(m_nMontage, m_nChannel);
  // Recording samples per channel sample: 400 per record against 200 in the channel give 2. A
  // channel without samples gives 0 instead of a division by zero.
  const UINT ratio = perRecord ? m_pManager->GetSamplesRecord() / perRecord : 0;
  m_nPerRecord = perRecord;
  m_frame.nProcessedEnd = 0;
  m_alarm.Reset();
  m_upper.Reset();
  m_lower.Reset();
  const UINT seconds = static_cast<UINT>(m_nWindowLength);
  // The margins are prepared only once the layout has accepted the window length and rate. If
  // either fails, the result is 0 and the initialised mark is not set.
  if (!m_layout.Start(seconds, frequency, ratio, perRecord) ||
      !m_margins.Prepare(CfmGeometry(seconds, frequency)))
    return 0;
  m_bInitialized = 1;
  return 1;
}

// State 0 also drops the array's length and capacity, so the next block sizes the pairs again. The
// processed end, the layout and the alarm tests are restarted in InitCalculation, not here.
void CDedModuleCFM::SetCalcState(int state) {
  m_frame.nCalcState = state;
  if (state != 0) return;
  m_nArrayLength = 0;
  m_pairs.ResetCapacity();
}

void CDedModuleCFM::Calculate(UINT firstRecord, UINT records) {
  float* samples = nullptr;
  UINT count = 0;
  m_pManager->GetChannelSamples(m_nMontage, m_nChannel, firstRecord, records, &samples, &count);
  m_pBlock = samples;
  // A null buffer counts as an empty block, whatever count came with it, and ProcessBlock then
  // stops before moving the processed end.
  m_nBlock = samples ? count : 0;
}

bool CDedModuleCFM::GrowPairs() {
  const PairGrowth growth = GrowPairsToDuration(*m_pManager, m_pairs, m_layout.GetNextSecond(), &m_nArrayLength);
  if (growth != PairGrowth::kGrown) Report(__LINE__);
  // Other results than full growth are reported, but only a lack of memory stops the block.
  return growth != PairGrowth::kNoMemory;
}

int CDedModuleCFM::ProcessBlock(UINT firstRecord, UINT records) {
  // The initialised mark is not asked for: the dialog clears it when it keeps the trend, which then goes
  // on from where it stands.
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const UINT end = firstRecord + records;
  if (!StartBlock(*m_pManager, firstRecord, records, m_frame, m_alarm, m_sections)) return 0;
  Calculate(firstRecord, records);
  if (m_nBlock == 0) return 0;
  // The cache begins with the block's first record; the records before the processed end were taken in
  // already (another graph of the workspace made it resume earlier).
  const UINT from = std::max(firstRecord, m_frame.nProcessedEnd);
  // With a block from record 10, a processed end of 12 and 200 samples per record, the first 400
  // samples are skipped. The product is widened because it could exceed 32 bits.
  const unsigned long long skipped = static_cast<unsigned long long>(from - firstRecord) * m_nPerRecord;
  if (skipped >= m_nBlock) return 0;
  // The run is opened before the layout writes pairs and closed by RaiseFinal after it, which
  // hands CheckAlarm the seconds up to the layout's next one.
  m_alarm.BeginRun();
  if (!GrowPairs()) return 0;
  // The layout decides where each window lies and calls back with its samples; the margin
  // computation returns the pair to be stored.
  const CWindowLayout::Laid laid =
      m_layout.Lay(m_sections, from, m_pBlock + skipped, m_nBlock - static_cast<UINT>(skipped), m_pairs,
                   m_nArrayLength, [this](const float* samples) { return m_margins.Compute(samples); });
  if (laid == CWindowLayout::Laid::kNoCarry) {
    // Taken in again with the next block.
    Report(__LINE__);
    return 0;
  }
  m_alarm.RaiseFinal(m_layout.GetNextSecond());
  // Reached only after the whole block was laid. On the earlier returns the end stays put, so
  // these records still count as new when they are handed in again.
  m_frame.nProcessedEnd = end;
  return 0;
}

// The pairs are held in display scale, so the amplitude limits are brought to that scale before
// comparing; the two times are not scaled.
tagALARMLIMITS CDedModuleCFM::DisplayLimits() const {
  return WithUnsignedTimes({CfmToDisplay(m_limits.dAmax), CfmToDisplay(m_limits.dAmin), m_limits.nT1, m_limits.nT2});
}

void CDedModuleCFM::CheckAlarm() {
  // Done ahead of the early return, so retired arrays are released even when no alarm range is
  // waiting.
  m_pairs.FreeRetired();
  UINT from = 0, to = 0;
  if (!m_pManager || !m_alarm.Take(&from, &to)) return;
  const tagALARMLIMITS limits = DisplayLimits();
  const CSDateTime start = m_pManager->GetStartTime();
  // The range is half open: from 10 to 13 tests seconds 10, 11 and 12.
  for (UINT second = from; second < to; ++second) {
    const tagMAXMIN pair = m_pairs.Get(second);
    double first = 0;
    // The upper value and the lower value have separate tests that keep their own state across
    // calls, so one second can report both. The reported value is converted back from display
    // scale, to match the unconverted limits passed with it.
    if (m_upper.Test(pair.dMax, limits, &first))
      ReportModuleAlarm(m_nAlarmStatus, m_strWorkspace, m_strName, CfmFromDisplay(first), start, second, m_limits);
    if (m_lower.Test(pair.dMin, limits, &first))
      ReportModuleAlarm(m_nAlarmStatus, m_strWorkspace, m_strName, CfmFromDisplay(first), start, second, m_limits);
  }
}

// ---- Texts ------------------------------------------------------------------------------------------------------

void CDedModuleCFM::GetDescription(CString& description) {
  auto line = [](UINT label, const CString& value) {
    CString text = KvtLoadString(label);
    return text + " " + value + "\r\n";
  };
  CString number;
  description = line(kNameLabel, m_strName);
  description += line(kTypeLabel, KvtLoadString(kCfmName));
  description += line(kMontageLabel, m_strMontage);
  description += line(kEegChannelLabel, m_strChannel);
  description += "\r\n";
  number.Format("%d", m_nWindowLength);
  description += line(kWindowLengthLabel, number);
  description += "\r\n";
  number.Format("%g", m_limits.dAmax);
  description += line(kAlarmMaxLabel, number);
  number.Format("%g", m_limits.dAmin);
  description += line(kAlarmMinLabel, number);
  number.Format("%d", m_limits.nT1);
  description += line(kAlarmT1Label, number);
  number.Format("%d", m_limits.nT2);
  // The last line is built without the helper, so the text does not end in a line break.
  description += CString(KvtLoadString(kAlarmT2Label)) + " " + number;
}

void CDedModuleCFM::GetValueText(CString& text, UINT step, int) {
  // Before any data there is no pair to read, so the text is a plain zero.
  if (m_frame.nDataLength == 0) {
    text = "0";
    return;
  }
  if (step >= m_frame.nDataLength) Report(__LINE__);
  const tagMAXMIN pair = m_pairs.Get(step);
  // A pause is recognised by the marker in the lower value and shown as text, since the marker is
  // not an amplitude.
  if (IsGapMarker(pair.dMin)) {
    text = KvtLoadString(kGapText);
    return;
  }
  text.Format("%f/%f", CutToMicro(CfmFromDisplay(pair.dMax)), CutToMicro(CfmFromDisplay(pair.dMin)));
}

// ---- The graph window -------------------------------------------------------------------------------------------

int CDedModuleCFM::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) {
  // The axis counts seconds from 0, so 3600 seconds end at 3599; without data it ends at 0 rather
  // than -1.
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  // An existing window is kept and only gets the new range, buffer and start time. The rectangle
  // and parent are not used here, and a zero hScroll leaves scrolling as it is.
  if (reconfigure && m_pWnd) {
    m_pWnd->SetXDataRange(0, last, 1);
    m_pWnd->SetValueBuffer(&m_pairs);
    if (hScroll) {
      // Styles 30 and 31 differ in the lowest bit, which goes with horizontal scrolling.
      if (!(m_pWnd->GetStyle() & 1)) m_pWnd->SetStyle(31);
      m_pWnd->SetHScrollOn(TRUE);
    }
    m_pWnd->SetStartTime(start);
    return 0;
  }
  DestroyGraphWindow();
  m_pWnd = new CLPCFMWnd(m_strName, " ");
  m_pWnd->SetStyle(hScroll ? 31 : 30);
  m_pWnd->SetXDataRange(0, last, 1);
  m_pWnd->SetStartTime(start);
  m_pWnd->SetAutoModeOn(FALSE);
  m_pWnd->SetValueBuffer(&m_pairs);
  m_pWnd->SetYRange(m_dYLower, m_dYUpper);
  m_pWnd->SetColor(m_crColor);
  // The pointer is cleared on failure because the other methods take a non-null pointer as a
  // usable window. The caller gets 0 in this case too.
  if (!m_pWnd->Create(m_strName, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL, rect, parent, 10)) {
    delete m_pWnd;
    m_pWnd = nullptr;
    return 0;
  }
  m_pWnd->SetHScrollOn(hScroll);
  m_pWnd->SetLargeFont(m_bLargeFont);
  // Hiding affects only the window; the module's own status stays and is still used when
  // CheckAlarm reports.
  m_pWnd->SetAlarmStatus(hideAlarm ? 0 : m_nAlarmStatus);
  return 0;
}

void CDedModuleCFM::DestroyGraphWindow() {
  if (!m_pWnd) return;
  // The system window may already be gone, for instance destroyed with its parent, while the
  // object still has to be deleted. Clearing the pointer makes a second call, such as the
  // destructor's, do nothing.
  if (::IsWindow(m_pWnd->m_hWnd)) m_pWnd->DestroyWindow();
  delete m_pWnd;
  m_pWnd = nullptr;
}

CRawBaseWnd* CDedModuleCFM::GetPlotWindow() { return m_pWnd; }

// The scale is not stored, so without a window the call has no effect and a window created later
// does not receive it.
void CDedModuleCFM::SetTimeScale(float hours) {
  if (m_pWnd) m_pWnd->SetTimeScale(hours);
}

void CDedModuleCFM::SetTimeMode(int mode) {
  if (m_pWnd) m_pWnd->SetTimeMode(mode);
}

int CDedModuleCFM::GetValueTextWidth() { return m_pWnd ? m_pWnd->GetValueTextWidth() : 0; }

void CDedModuleCFM::SetLargeFont(int large) {
  // Remembered even without a window, because CreateGraphWindow applies it to the next one.
  m_bLargeFont = large;
  if (m_pWnd) m_pWnd->SetLargeFont(large);
}
