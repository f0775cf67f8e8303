/*
 * Reduces one channel of a recording to one value, or one maximum and minimum, per record and
 * shows the result in a plot window or a read-out that the test's hooks construct. ProcessBlock
 * drives the calculation: Calculate fetches the samples from the processed end on, Analyse lays
 * them over the steps of the sections, and CheckAlarm later tests the steps that became final.
 * These methods share the block frame, the step arrays and the alarm range, which SetCalcState(0)
 * resets together. The same settings feed the window, the settings dialog and the archive record.
 */
#include "kitmodule.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/modules/moduleblock.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/windowdefs.h"
#include "workbench/plot/rawbasewnd.h"

// The archive stores this class name and schema ahead of the fields; loading finds the class by
// that name, default-constructs the module and then lets Serialize fill it.
IMPLEMENT_SERIAL(CKitModule, CPlotModule, 0)

namespace {

// First value of a record; Serialize refuses a record that starts with anything else before it
// reads further.
constexpr LONG kKitLayout = 5;
constexpr LONG kKitVersion = 1;
constexpr const char kKitUnit[] = "KitModule";

}  // namespace

CKitModule::CKitModule() = default;

// The body runs before the members are destroyed, so a window never outlives the arrays and hooks
// it was given.
CKitModule::~CKitModule() { DestroyGraphWindow(); }

// Takes the caller's __LINE__, so that the report points to the failed check and not to this
// helper.
void CKitModule::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kKitUnit, line);
}

// Stores the choice and nothing else: values already computed stay until SetCalcState(0), and
// AttachToRecording replaces montage and index when it finds the label.
void CKitModule::SetSource(int montage, int channel, CString label) {
  m_nMontage = montage;
  m_nChannel = channel;
  m_strChannel = label;
}

// ---- Storage ----------------------------------------------------------------------------------------------------

namespace {

// The bytes an archive holds after `write`.
std::vector<BYTE> ArchivedBytes(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  {
    // The archive buffers its output, so it is closed and gone before the file's length is taken;
    // otherwise the last bytes could be missing.
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Writing left the position at the end; without the seek the read would return nothing.
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

}  // namespace

std::vector<BYTE> StoreModuleRecord(CModule& module) {
  // As a CObject pointer the module goes through the archive's object operator, which writes the
  // class and then calls Serialize.
  return ArchivedBytes([&](CArchive& ar) { ar << static_cast<const CObject*>(&module); });
}

std::vector<BYTE> WriteModuleRecord(const CRuntimeClass* kind, const std::function<void(CArchive&)>& fields) {
  return ArchivedBytes([&](CArchive& ar) {
    // Writes the class entry just as storing an object would, so the record loads as that class
    // while `fields` takes the place of its Serialize. This allows records that Serialize itself
    // would not write, such as one with another layout marker.
    ar.WriteClass(kind);
    fields(ar);
  });
}

std::unique_ptr<CModule> LoadModuleRecord(const std::vector<BYTE>& record) {
  // CMemFile wants a writable buffer and works on it without owning it, hence a copy that is
  // declared first and so outlives the file and the archive.
  std::vector<BYTE> bytes = record;
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  CModule* module = nullptr;
  // Loading allocates the object; the returned pointer takes ownership of it.
  ar >> module;
  return std::unique_ptr<CModule>(module);
}

// Both branches must name the fields in the same order and width, since the archive holds no field
// names. The casts to LONG and DWORD fix the width whatever type the member has.
void CKitModule::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kKitLayout << kKitVersion << static_cast<LONG>(m_nType) << m_strName;
    ar << static_cast<LONG>(m_nMontage) << static_cast<LONG>(m_nChannel) << m_strChannel;
    // The count stands before the pairs because ReadIndexedNames has to be told how many to read.
    ar << static_cast<LONG>(m_events.GetCount());
    modulerecord::WriteIndexedNames(ar, m_events);
    ar << static_cast<LONG>(m_nDecimation) << static_cast<LONG>(m_nGraphType) << static_cast<LONG>(m_bPairs ? 1 : 0);
    ar << static_cast<DWORD>(m_crColor) << m_dYMin << m_dYMax << static_cast<LONG>(m_nYIncrement);
    ar << m_limits.dAmax << m_limits.dAmin << static_cast<LONG>(m_limits.nT1) << static_cast<LONG>(m_limits.nT2);
    ar << static_cast<LONG>(m_nAlarmStatus) << static_cast<LONG>(m_bFlash) << m_dTop << m_dHeight;
    return;
  }
  // Locals of the stored width receive the integers, the flags and the colour; the members take
  // them over once the whole record has been read.
  LONG layout = 0, version = 0, type = 0, montage = 0, channel = 0, count = 0;
  ar >> layout;
  if (layout != kKitLayout) modulerecord::RefuseLayout();
  ar >> version >> type >> m_strName >> montage >> channel >> m_strChannel >> count;
  modulerecord::ReadIndexedNames(ar, count, m_events);
  LONG decimation = 0, graphType = 0, pairs = 0, increment = 0, t1 = 0, t2 = 0, status = 0, flash = 0;
  DWORD color = 0;
  ar >> decimation;
  // The calculation steps through a second's samples by the decimation.
  modulerecord::Require(decimation >= 1);
  ar >> graphType >> pairs >> color >> m_dYMin >> m_dYMax >> increment;
  ar >> m_limits.dAmax >> m_limits.dAmin >> t1 >> t2 >> status >> flash >> m_dTop >> m_dHeight;
  m_nType = type;
  m_nMontage = montage;
  m_nChannel = channel;
  m_nDecimation = decimation;
  m_nGraphType = graphType;
  m_bPairs = pairs != 0;
  m_crColor = color;
  m_nYIncrement = increment;
  m_limits.nT1 = t1;
  m_limits.nT2 = t2;
  m_nAlarmStatus = status;
  m_bFlash = flash;
  // A loaded module calculates anew.
  SetCalcState(0);
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CKitModule::EditSettings(int graphIndex, int) {
  tagCFMARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_strName;
  args.nMontageIndex = m_nMontage;
  args.nChannelIndex = m_nChannel;
  args.nWindowLength = m_nDecimation;
  args.crColor = m_crColor;
  args.alarm = m_limits;
  std::unique_ptr<CModDlgCFM> dialog = OpenModuleDialog<CModDlgCFM>(args, kKitUnit, __LINE__);
  // A dialog that could not be opened and a cancelled one both return 1 with the settings
  // unchanged.
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  // Compared before the members are overwritten. A new name, colour or limit leaves the computed
  // values valid; another channel or decimation does not.
  const bool restart = dialog->GetMontageIndex() != m_nMontage || dialog->GetChannel() != m_nChannel ||
                       dialog->GetWindowSize() != m_nDecimation;
  m_strName = dialog->GetGraphName();
  m_nMontage = dialog->GetMontageIndex();
  m_nChannel = dialog->GetChannel();
  m_strChannel = dialog->GetChannelName();
  // At least 1, because Analyse advances through the samples by this number and would not get on
  // with 0.
  m_nDecimation = std::max(dialog->GetWindowSize(), 1);
  m_crColor = dialog->GetColor();
  m_limits = {dialog->GetAlarmMax(), dialog->GetAlarmMin(), dialog->GetAlarmT1(), dialog->GetAlarmT2()};
  m_bCompatible = 1;
  // The module must pass InitCalculation again, even if the values are kept.
  m_bInitialized = 0;
  if (restart) SetCalcState(0);
  return 0;
}

int CKitModule::GetName(CString& name) {
  name = m_strName;
  return 0;
}

int CKitModule::GetTypeAndSource(int* type, int* montage, int* channel) {
  *type = m_nType;
  *montage = m_nMontage;
  // Without a montage the caller's channel variable keeps its value.
  if (m_nMontage >= 0) *channel = m_nChannel;
  return 0;
}

void CKitModule::GetYRange(double* min, double* max, int* increment) {
  *min = m_dYMin;
  *max = m_dYMax;
  *increment = m_nYIncrement;
}

void CKitModule::GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) {
  *amax = m_limits.dAmax;
  *amin = m_limits.dAmin;
  *t1 = m_limits.nT1;
  *t2 = m_limits.nT2;
}

// The colour is stored as well as forwarded, so a read-out built later receives it from
// CreateGraphWindow.
void CKitModule::SetColor(COLORREF color) {
  m_crColor = color;
  if (m_pReadout) m_pReadout->SetColor(color);
}

void CKitModule::SetYRange(double min, double max, int increment) {
  m_dYMin = min;
  m_dYMax = max;
  m_nYIncrement = increment;
}

// The read-out takes only the two limits; T1 and T2 matter to the detectors, which get the whole
// set in CheckAlarm.
void CKitModule::SetAlarmSettings(double amax, double amin, int t1, int t2) {
  m_limits = {amax, amin, t1, t2};
  if (m_pReadout) m_pReadout->SetAlarmLimits(amax, amin);
}

void CKitModule::SetDigitalFlash(int flash) {
  m_bFlash = flash;
  if (m_pReadout) m_pReadout->SetFlashAlarm(flash);
}

// At most one of the two windows exists at a time, so one of these calls applies at most.
// CheckAlarm passes the same status on with each check.
void CKitModule::SetAlarmStatus(int status) {
  m_nAlarmStatus = status;
  if (m_pWnd) m_pWnd->SetAlarmStatus(status);
  if (m_pReadout) m_pReadout->SetAlarmStatus(status);
}

// Leaves the type code, graph type, pair flag, source and alarm status as they are, and does not
// restart the calculation.
void CKitModule::SetDefaults() {
  m_strName = "Testdiagramm";
  m_events.Clear();
  m_nDecimation = 1;
  m_crColor = 0xFF0000;
  m_dYMin = 0;
  m_dYMax = 10;
  m_nYIncrement = 20;
  m_limits = tagALARMLIMITS();
  m_bFlash = 0;
}

// ---- Recording and calculation ----------------------------------------------------------------------------------

void CKitModule::AttachToRecording() {
  // Incompatible until a label matches; if none does, the old montage and index stay.
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  const UINT channels = m_pManager->GetNumChannels(0);
  for (UINT c = 0; c < channels; ++c) {
    // The label decides, not the stored index, as the channel may stand elsewhere in this
    // recording. With duplicate labels the first one wins.
    if (m_pManager->GetChannelLabel(0, static_cast<int>(c)) != m_strChannel) continue;
    m_nMontage = 0;
    m_nChannel = static_cast<int>(c);
    m_bCompatible = 1;
    return;
  }
}

int CKitModule::InitCalculation() {
  // A channel with no samples per record cannot be calculated; 0 is returned and nothing is
  // changed.
  if (!m_pManager || m_nMontage < 0 || m_pManager->GetChannelSamplesRecord(m_nMontage, m_nChannel) == 0) return 0;
  m_frame.nProcessedEnd = 0;
  m_alarms.Reset();
  // Goes back together with the processed end: the records run through the sections from the start
  // again and must meet the pauses again.
  m_nGapsWritten = 0;
  m_bInitialized = 1;
  return 1;
}

// A state other than 0 is just noted. State 0 discards the progress, the data length, the alarms
// and the arrays' capacity, so the next block starts at record 0.
void CKitModule::SetCalcState(int state) {
  m_frame.nCalcState = state;
  if (state != 0) return;
  m_frame.nProcessedEnd = 0;
  m_frame.nDataLength = 0;
  m_nGapsWritten = 0;
  m_alarms.Reset();
  m_values.ResetCapacity();
  m_pairs.ResetCapacity();
}

void CKitModule::Calculate(UINT firstRecord, UINT records) {
  // Cleared first, so that a block with nothing new leaves no samples of the block before;
  // ProcessBlock stops on the zero count.
  m_pSamples = nullptr;
  m_nSamples = 0;
  // Counts from the processed end, not from firstRecord. With 10 records processed, a block of 5
  // from record 8 ends at 13 and yields 3 new ones; a block that ends at 10 or earlier yields
  // none.
  m_nBlockRecords = firstRecord + records > m_frame.nProcessedEnd ? firstRecord + records - m_frame.nProcessedEnd : 0;
  if (m_nBlockRecords == 0) return;
  m_pManager->GetChannelSamples(m_nMontage, m_nChannel, m_frame.nProcessedEnd, m_nBlockRecords, &m_pSamples, &m_nSamples);
}

// Returns 0 in every case; progress shows in the processed end.
int CKitModule::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const UINT end = firstRecord + records;
  if (!StartBlock(*m_pManager, firstRecord, records, m_frame, m_alarms.Range(), m_sections)) return 0;
  Calculate(firstRecord, records);
  // No samples: the processed end stays, so a later call asks for the same records again.
  if (m_nSamples == 0) return 0;
  // Must come before Analyse raises the final step, so that the alarm range takes this block's
  // steps as a run of their own.
  m_alarms.Range().BeginRun();
  // Moves on only after success; if the arrays could not grow, the next call begins at the same
  // record.
  if (Analyse()) m_frame.nProcessedEnd = end;
  return 0;
}

// Fills the steps from `from` up to but not including `to`: 100 and 103 mark steps 100, 101 and
// 102 and make 103 the final end. In pairs the maximum is kept and the minimum gets the marker. An
// empty pause changes nothing.
void CKitModule::WriteGap(UINT from, UINT to) {
  for (UINT step = from; step < to; ++step) {
    if (m_bPairs)
      m_pairs.Set(step, {m_pairs.Get(step).dMax, kGapMarker});
    else
      m_values.Set(step, kGapMarker);
  }
  if (to > from) m_alarms.Range().RaiseFinal(to);
}

// Works in two passes: the first finds each record's step and the capacity needed, the second
// writes. The arrays thus grow once per block, before any value of it is stored.
bool CKitModule::Analyse() {
  const UINT samplesRecord = m_pManager->GetSamplesRecord();
  // The channel's own samples per record, which may differ from the recording's samplesRecord:
  // 1000 samples over 5 records give 200.
  const UINT perRecord = m_nBlockRecords ? m_nSamples / m_nBlockRecords : 0;
  // Nothing can be computed, yet the block counts as done.
  if (samplesRecord == 0 || perRecord == 0) return true;
  // Each record's section and step: within the section's seconds, or beyond them in the last section,
  // which is still open while the recording grows.
  struct Placed {
    int section;
    UINT step;
  };
  std::vector<Placed> placed(m_nBlockRecords, Placed{-1, 0});
  // A negative duration counts as 0. The sections' end is included because WriteGap writes into
  // the pauses too.
  UINT needed = std::max({static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0)), m_frame.nDataLength,
                          m_sections.GetEnd()});
  for (UINT r = 0; r < m_nBlockRecords; ++r) {
    // In 64 bits, since record times samples can exceed 32: 5,000,000 records of 1000 samples make
    // 5,000,000,000.
    const unsigned long long sample = static_cast<unsigned long long>(m_frame.nProcessedEnd + r) * samplesRecord;
    for (int k = 0; k < m_sections.GetCount(); ++k) {
      const tagSTEPSECTION& section = m_sections.GetAt(k);
      if (sample < section.nBeginSample || sample > section.nEndSample) continue;
      // With nStart 100, nBeginSample 5000 and 200 samples per record, sample 5400 lands on step
      // 102.
      const unsigned long long step = section.nStart + (sample - section.nBeginSample) / samplesRecord;
      // Such a record stays unplaced and is skipped in the second pass, so it cannot write into
      // the pause that follows.
      if (step >= section.nDataEnd && k + 1 < m_sections.GetCount()) break;
      // The step plus one must still fit a UINT as the needed length.
      if (step >= 0xFFFFFFFFull) break;
      placed[r] = {k, static_cast<UINT>(step)};
      needed = std::max(needed, static_cast<UINT>(step) + 1);
      break;
    }
  }
  // The arrays cover the recording as it was when it was last read whole, and every step placed.
  const bool grown = m_bPairs ? m_pairs.Grow(needed, m_alarms.Range().GetLastFinal(), tagMAXMIN{0, 0})
                              : m_values.Grow(needed, m_alarms.Range().GetLastFinal(), 0.0);
  if (!grown) {
    Report(__LINE__);
    return false;
  }
  for (UINT r = 0; r < m_nBlockRecords; ++r) {
    if (placed[r].section < 0) continue;
    // The pauses before this section hold their markers once a record reaches it.
    for (; m_nGapsWritten < placed[r].section; ++m_nGapsWritten) {
      // The counter outlives the block, so each pause is written once. If the first record placed
      // lies in section 2, the pauses after sections 0 and 1 are filled here.
      const tagSTEPSECTION& before = m_sections.GetAt(m_nGapsWritten);
      WriteGap(before.nDataEnd, before.nNextStart);
    }
    const float* values = m_pSamples + static_cast<size_t>(r) * perRecord;
    // perRecord is at least 1, so values[0] exists and the loop takes it first; `taken` is
    // therefore never 0 in the division.
    double sum = 0, high = values[0], low = values[0];
    UINT taken = 0;
    // With 10 samples and a decimation of 3 it takes samples 0, 3, 6 and 9, and the mean divides
    // by 4.
    for (UINT s = 0; s < perRecord; s += static_cast<UINT>(m_nDecimation), ++taken) {
      sum += values[s];
      high = std::max<double>(high, values[s]);
      low = std::min<double>(low, values[s]);
    }
    if (m_bPairs)
      m_pairs.Set(placed[r].step, {high, low});
    else
      m_values.Set(placed[r].step, sum / taken);
    // Raised after the value is stored, so a final step holds its result. The end is exclusive,
    // hence the plus one.
    m_alarms.Range().RaiseFinal(placed[r].step + 1);
  }
  return true;
}

void CKitModule::CheckAlarm() {
  m_values.FreeRetired();
  m_pairs.FreeRetired();
  // The start time turns a step into the clock time of an alarm text; without a manager a default
  // time stands in.
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  m_alarms.Check(m_values, m_pairs, m_bPairs, m_limits, m_nAlarmStatus, m_strWorkspace, m_strName, start);
}

// ---- Texts ------------------------------------------------------------------------------------------------------

void CKitModule::GetDescription(CString& description) {
  description.Format("Name: %s\r\nKanal: %s", m_strName.GetString(), m_strChannel.GetString());
}

void CKitModule::GetValueText(CString& text, UINT step, int column) {
  // The hook comes before the checks below, so it is asked even when there is no data.
  if (m_shape.valueText) {
    text = m_shape.valueText(*this, step, column);
    return;
  }
  if (m_frame.nDataLength == 0) {
    text = "0";
    return;
  }
  if (step >= m_frame.nDataLength) Report(__LINE__);
  if (m_bPairs) {
    const tagMAXMIN pair = m_pairs.Get(step);
    text.Format("%f/%f", pair.dMax, pair.dMin);
  } else {
    text.Format("%f", m_values.Get(step));
  }
}

// ---- The graph window -------------------------------------------------------------------------------------------

void CKitModule::FeedReadout() {
  // The last step's index. An empty module gives 0, where an unsigned 0 minus 1 would wrap.
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  m_pReadout->SetXDataRange(0, last);
  // Exactly one of the two arrays is passed, the other pointer is null. Callers make sure that a
  // read-out exists.
  m_pReadout->SetValueBuffers(m_bPairs ? nullptr : &m_values, m_bPairs ? &m_pairs : nullptr);
  m_pReadout->SetFlashAlarm(m_bFlash);
  m_pReadout->SetAlarmLimits(m_limits.dAmax, m_limits.dAmin);
}

int CKitModule::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) {
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  // Reconfiguring refreshes an existing window in place; with none there, the call falls through
  // and builds one.
  if (reconfigure && m_pReadout) {
    FeedReadout();
    return 0;
  }
  if (reconfigure && m_pWnd) {
    m_pWnd->SetXDataRange(0, last, 1);
    // Bit 0 is what 0x1F has over 0x1E, the styles given below with and without horizontal
    // scrolling; a window built without it gains it here.
    if (hScroll && !(m_pWnd->GetStyle() & 1) && m_pWnd->IsHScrollOn()) m_pWnd->SetStyle(0x1F);
    return 0;
  }
  // The old window goes first, which keeps a plot window and a read-out from existing side by
  // side.
  DestroyGraphWindow();
  if (m_nGraphType == 3) {
    m_pReadout = m_shape.makeReadout ? m_shape.makeReadout(*this) : nullptr;
    if (!m_pReadout) return 0;
    ++m_nWindowsMade;
    m_pReadout->SetXDataRange(0, last);
    m_pReadout->SetPairMode(m_bPairs);
    m_pReadout->SetValueBuffers(m_bPairs ? nullptr : &m_values, m_bPairs ? &m_pairs : nullptr);
    m_pReadout->SetColor(m_crColor);
    m_pReadout->SetNumDecimals(m_shape.decimals);
    m_pReadout->Create(m_strName, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, 1);
    m_pReadout->SetLargeFont(m_bLargeFont);
    FeedReadout();
    // Hiding the alarm affects the display alone; m_nAlarmStatus keeps its value for the checks.
    m_pReadout->SetAlarmStatus(hideAlarm ? 0 : m_nAlarmStatus);
    return 0;
  }
  if (!m_shape.makeWindow) return 0;
  m_pWnd = m_shape.makeWindow(*this);
  if (!m_pWnd) return 0;
  ++m_nWindowsMade;
  m_pWnd->SetStyle(hScroll ? 0x1F : 0x1E);
  m_pWnd->SetXDataRange(0, last, 1);
  m_pWnd->SetAutoModeOn(FALSE);
  m_pWnd->Create(m_strName, 0x54100000, rect, parent, 10);
  m_pWnd->SetHScrollOn(hScroll);
  m_pWnd->SetAlarmStatus(hideAlarm ? 0 : m_nAlarmStatus);
  if (m_shape.largeFont) m_shape.largeFont(*m_pWnd, m_bLargeFont);
  return 0;
}

// May be called repeatedly, as the pointers are cleared; the destructor relies on this.
void CKitModule::DestroyGraphWindow() {
  if (m_pReadout) {
    // The handle may be gone already, for a parent destroys its child windows, or may never have
    // been created. The C++ object is deleted either way.
    if (::IsWindow(m_pReadout->m_hWnd)) m_pReadout->DestroyWindow();
    delete m_pReadout;
    m_pReadout = nullptr;
  }
  if (!m_pWnd) return;
  if (::IsWindow(m_pWnd->m_hWnd)) m_pWnd->DestroyWindow();
  delete m_pWnd;
  m_pWnd = nullptr;
}

void CKitModule::DisplayCursor(double x, double y) {
  CPlotModule::DisplayCursor(x, y);
  // The base class works on the plot window, which a read-out is not, so the read-out is told
  // separately.
  if (m_pReadout) m_pReadout->DisplayCursor(x);
}

void CKitModule::MarkSection(double from, double to, int flag) {
  CPlotModule::MarkSection(from, to, flag);
  if (m_pReadout) m_pReadout->MarkSection(from, to, flag);
}

double CKitModule::GetCursor() { return m_pReadout ? m_pReadout->GetCursor() : CPlotModule::GetCursor(); }

void CKitModule::GetXDataRange(double* first, double* last, double* step) {
  CPlotModule::GetXDataRange(first, last, step);
  if (m_pReadout) {
    // Replaces the base class's answer; a read-out counts in single steps.
    m_pReadout->GetXDataRange(*first, *last);
    *step = 1;
  }
}

void CKitModule::MoveGraph(int left, int top, int right, int bottom) {
  CPlotModule::MoveGraph(left, top, right, bottom);
  // MoveWindow wants width and height, not the far corner: left 10 and right 110 give a width of
  // 100.
  if (m_pReadout) m_pReadout->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

void CKitModule::SetCurrentTool(int tool) {
  CPlotModule::SetCurrentTool(tool);
  if (m_pReadout) m_pReadout->SetCurrentTool(tool);
}

void CKitModule::SetTimeScale(float hours) {
  if (!m_pWnd) return;
  m_pWnd->SetAutoModeOn(FALSE);
  // The end is the last second shown: one hour runs from 0 to 3599.
  m_pWnd->SetXRange(0, hours * 3600.0 - 1);
}

void CKitModule::SetTimeMode(int mode) {
  if (m_pWnd && m_shape.timeMode) m_shape.timeMode(*m_pWnd, mode);
}

int CKitModule::GetValueTextWidth() {
  return m_pWnd && m_shape.valueTextWidth ? m_shape.valueTextWidth(*m_pWnd) : 0;
}

void CKitModule::SetLargeFont(int large) {
  // Remembered even without a window, so that CreateGraphWindow can apply it to the next one.
  m_bLargeFont = large;
  if (m_pWnd && m_shape.largeFont) m_shape.largeFont(*m_pWnd, large);
  if (m_pReadout) m_pReadout->SetLargeFont(large);
}
