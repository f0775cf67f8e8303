/*
 * Turns a recording's sleep-stage events into three per-second arrays (stage, epoch number, REM
 * period) and lends them to a hypnogram window. A block enters ProcessBlock, which rebuilds the
 * section list, takes the number of status items and lets RunPass size the arrays before StagePass
 * lays the epochs. The fill position, scan index, epoch counter and remainder are shared by these
 * steps and carry a pass from one section to the next. InitCalculation must run first, because
 * without its epoch length no second gets a stage. SetCalcState(0) drops that progress together
 * with the laid arrays' capacity.
 */
#include "liveplot/modules/dedmodulehyp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bedrock/assertion.h"
#include "liveplot/graphs/lphypwnd.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/rawbasewnd.h"

IMPLEMENT_SERIAL(CDedModuleHyp, CPlotModule, 0)

namespace {

constexpr const char kHypUnit[] = "DedModuleHyp";
// The first number of a stored record. Serialize writes it and branches on it when loading, so a
// changed field order needs a new number and a branch of its own.
constexpr LONG kHypLayout = 5;
constexpr LONG kHypVersion = 2;
// The window's style bit beside the plot window's styles.
constexpr DWORD kHypWindowStyle = kPlotWindowStyle | 0x8;
// The Y range the module reports: none.
constexpr double kHypNoRange = 3.4028234663852886e38;
// The shortest value text.
constexpr int kHypValueTextLength = 10;

// The module's texts.
constexpr UINT kHypName = 41351;             // "Hypnogramm"
constexpr UINT kHypAxisLabel = 41462;        // "Schlafstadium"
constexpr UINT kHypTypeLabel = 41463;        // "Hypnogrammtyp:"
constexpr UINT kHypMain = 61476;             // "Hautphypnogramm"
constexpr UINT kHypSecond = 41464;           // "Zweites Hypnogramm"
constexpr UINT kHypColorLabel = 41465;       // "Ist farbiges Hypnogramm:"
constexpr UINT kHypRemLabel = 41466;         // "Max REM Separierung:"
constexpr UINT kHypMinutes = 41467;          // "Minuten"
constexpr UINT kHypNameLabel = 41453;        // "Name:"
constexpr UINT kHypKindLabel = 41454;        // "Typ:"
constexpr UINT kHypYes = 41398;              // "Ja"
constexpr UINT kHypNo = 169;                 // "Nein"

// The stage texts that are names.
struct StageName {
  const char* text;
  // Two names may share a code, as "Up" and "ActiveWake" both give 1, so a code cannot be turned
  // back into its name.
  int code;
};
// StageCode compares these whole and with case, before it tries the text as a number.
constexpr StageName kStageNames[] = {{"Up", 1},     {"Down", -1},          {"Unknown", 0},
                                     {"ActiveWake", 1}, {"QuietWake", 2},  {"Desynchronized", 3},
                                     {"Phasic", 4}, {"SlowWaveSleep", 5}, {"None", 6}};

}  // namespace

CDedModuleHyp::CDedModuleHyp() = default;

// The window paints from arrays that are members of this object, so it has to go before they are
// destroyed.
CDedModuleHyp::~CDedModuleHyp() { DestroyGraphWindow(); }

// Reports and returns to the caller, which then has to cope with the failed precondition itself,
// by leaving or by going on with a fallback.
void CDedModuleHyp::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kHypUnit, line);
}

void CDedModuleHyp::CopySettings(const CDedModuleHyp& other) {
  m_nVersion = other.m_nVersion;
  m_nType = other.m_nType;
  m_strName = other.m_strName;
  m_nHypType = other.m_nHypType;
  m_nReserved = other.m_nReserved;
  m_bColorHyp = other.m_bColorHyp;
  m_nMaxRemSeparation = other.m_nMaxRemSeparation;
  m_bCompatible = other.m_bCompatible;
  // Both modules then point at the same manager; neither deletes it.
  m_pManager = other.m_pManager;
  m_strWorkspace = other.m_strWorkspace;
  m_bLive = other.m_bLive;
  m_nGraphType = other.m_nGraphType;
  m_dTop = -1;
  m_dHeight = -1;
}

// Sets the fields without touching the calculation: values already laid stay as they are until
// another pass or SetCalcState(0).
void CDedModuleHyp::SetHypnogram(int hypType, int color, int maxRemSeparation) {
  m_nHypType = hypType;
  m_bColorHyp = color;
  m_nMaxRemSeparation = maxRemSeparation;
}

// The table is tried first, then the number: "Phasic" gives 4, " 3b" gives 3, and "phasic" gives 0
// because the case differs and no digits lead.
int CDedModuleHyp::StageCode(const char* text) {
  if (!text) return 0;
  for (const StageName& name : kStageNames)
    if (std::strcmp(text, name.text) == 0) return name.code;
  // The leading number as a C reader takes it, without its overflow.
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  // The clamp matters where long is wider than int: there 99999999999 would otherwise lose its
  // upper bits, and here it becomes INT_MAX.
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// ---- Storage ----------------------------------------------------------------------------------------------------

void CDedModuleHyp::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    m_nVersion = kHypVersion;
    // The order of these fields is the format; the reading branch for this layout must take them
    // in the same order and widths.
    ar << kHypLayout << static_cast<LONG>(m_nVersion) << static_cast<LONG>(m_nType) << m_strName;
    ar << static_cast<LONG>(m_nHypType) << static_cast<LONG>(m_nReserved) << static_cast<LONG>(m_nGraphType);
    ar << static_cast<LONG>(m_bColorHyp) << static_cast<LONG>(m_nMaxRemSeparation) << m_dTop << m_dHeight;
    return;
  }
  // The version starts from the module's own value because the older layouts carry none. The
  // placement starts at 0 for the same reason.
  LONG layout = 0, version = m_nVersion, type = 0, hypType = 0, reserved = 0, graphType = 0, color = 0, rem = 0;
  CString name;
  double top = 0, height = 0;
  ar >> layout;
  if (layout == kHypLayout) {
    ar >> version >> type >> name >> hypType >> reserved >> graphType >> color >> rem >> top >> height;
  } else if (layout == 0 || layout == 1 || layout == 2) {
    ar >> name >> hypType >> reserved >> graphType >> color >> rem;
  } else {
    modulerecord::RefuseLayout();
  }
  // The members are assigned after the whole record has been read into locals, so a refused layout
  // does not leave a half-loaded module.
  m_nVersion = version;
  // The class decides the kind.
  m_nType = kModuleHypnogram;
  m_strName = name;
  m_nHypType = hypType;
  m_nReserved = reserved;
  m_nGraphType = graphType;
  m_bColorHyp = color;
  m_nMaxRemSeparation = rem;
  m_dTop = top;
  m_dHeight = height;
  // A loaded module calculates anew.
  SetCalcState(0);
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CDedModuleHyp::EditSettings(int graphIndex, int) {
  // The old values are kept because the fields are overwritten below, and the comparison at the
  // end decides how much of the result must be redone.
  const int hypType = m_nHypType;
  const int color = m_bColorHyp;
  const int separation = m_nMaxRemSeparation;
  tagHYPARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_strName;
  args.nHypnogramType = m_nHypType;
  args.bColorHypnogram = m_bColorHyp;
  args.nMaxRemSeparation = m_nMaxRemSeparation;
  std::unique_ptr<CModDlgHyp> dialog = OpenModuleDialog<CModDlgHyp>(args, kHypUnit, __LINE__);
  // A dialog that could not be made counts as a cancelled one: 1 is returned and no setting has
  // changed.
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  m_nType = kModuleHypnogram;
  m_strName = dialog->GetGraphName();
  m_nHypType = dialog->GetHypnogramType();
  m_nGraphType = kGraphType;
  m_bColorHyp = dialog->GetColorHypnogram();
  m_nMaxRemSeparation = dialog->GetMaxRemSeparation();
  m_bCompatible = 1;
  // IsInitialized answers 0 from here until InitCalculation has run again.
  m_bInitialized = 0;
  // The REM separation alone takes effect with the next pass.
  if (m_nHypType != hypType || m_bColorHyp != color)
    SetCalcState(0);
  else if (m_nMaxRemSeparation != separation && m_bStagesLaid)
    // The stages stay; their REM periods follow the new separation at once, as the next pass would lay
    // them: a stored recording worked through brings no further pass.
    MarkLaidRemPeriods();
  return 0;
}

int CDedModuleHyp::GetName(CString& name) {
  name = m_strName;
  return 0;
}

// A wrong type code is reported, yet the answer is still the hypnogram's type. The channel
// argument is left unwritten, so a caller must not read it.
int CDedModuleHyp::GetTypeAndSource(int* type, int* montage, int*) {
  if (m_nType != kModuleHypnogram) Report(__LINE__);
  *type = kModuleHypnogram;
  *montage = -1;
  return 0;
}

// Both bounds get the same huge value with an increment of 0, so the result must not be used as a
// real axis range.
void CDedModuleHyp::GetYRange(double* min, double* max, int* increment) {
  *min = kHypNoRange;
  *max = kHypNoRange;
  *increment = 0;
}

// Leaves the version, the reserved value, the graph type and the placement as they are, and does
// not reset the calculation.
void CDedModuleHyp::SetDefaults() {
  m_strName = KvtLoadString(kHypName);
  m_nType = kModuleHypnogram;
  m_nHypType = -1;
  m_bColorHyp = 0;
  m_nMaxRemSeparation = 15;
}

// ---- Binding and set-up -----------------------------------------------------------------------------------------

void CDedModuleHyp::AttachToRecording() {
  if (!m_pManager) {
    Report(__LINE__);
    m_bCompatible = 0;
    return;
  }
  m_bCompatible = m_pManager->HasSleepStaging() ? 1 : 0;
}

// Puts the pass back to second 0 and reads the staging facts the pass needs. Without a manager
// this is reported and still counts as initialised; the epoch length of 0 then makes StagePass
// write "no stage" throughout.
int CDedModuleHyp::InitCalculation() {
  m_frame.nProcessedEnd = 0;
  m_nFilled = 0;
  m_nEpochCounter = 0;
  m_nRemainder = 0;
  m_nScanIndex = 0;
  m_bStaging = 0;
  m_nEpochLength = 0;
  m_nStageType = 0;
  if (!m_pManager) {
    Report(__LINE__);
  } else {
    m_bStaging = m_pManager->HasSleepStaging() ? 1 : 0;
    if (m_bStaging) {
      // Whole seconds, cut toward zero; a length beyond the seconds a recording can have counts as that.
      const double length = std::trunc(m_pManager->GetEpochLength());
      // A length of 30.9 gives 30 and one of 0.5 gives 0. The upper limit is applied before the
      // cast, since converting a double too large for UINT is undefined. A NaN fails the
      // comparison and gives 0.
      m_nEpochLength = length >= 1 ? static_cast<UINT>(std::min(length, static_cast<double>(INT_MAX))) : 0;
    }
    m_nStageType = m_pManager->GetStagingType();
  }
  m_bInitialized = 1;
  return 1;
}

// A state other than 0 is merely stored. State 0 discards the progress, so the next block counts
// as new whatever its end is.
void CDedModuleHyp::SetCalcState(int state) {
  m_frame.nCalcState = state;
  if (state != 0) return;
  m_nFilled = 0;
  m_nEpochCounter = 0;
  m_nRemainder = 0;
  m_nScanIndex = 0;
  m_dCurrentStage = kUnscored;
  m_frame.nProcessedEnd = 0;
  // With 0 here, the next ProcessBlock finds its data length at or above the previous duration and
  // rewinds after its pass.
  m_nDurationAtOpen = 0;
  // Must fall with the capacities: EditSettings would otherwise mark REM periods over stages that
  // are no longer there.
  m_bStagesLaid = false;
  m_stages.ResetCapacity();
  m_epochs.ResetCapacity();
  m_remPeriods.ResetCapacity();
}

void CDedModuleHyp::CheckAlarm() {
  m_stages.FreeRetired();
  m_epochs.FreeRetired();
  m_remPeriods.FreeRetired();
}

// ---- The calculation --------------------------------------------------------------------------------------------

void CDedModuleHyp::Calculate(UINT, UINT) { m_nStatusItems = m_pManager->GetNumStatusItems(); }

// Runs a pass when the state is 0 or the block ends beyond what was processed. After a block that
// ended at 600, a call for records 0 to 600 gives state 2 and changes no array, while one ending
// at 601 lays the epochs.
int CDedModuleHyp::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const UINT end = firstRecord + records;
  m_frame.nDataLength = static_cast<UINT>(std::max(m_pManager->GetDuration(), 0));
  if (m_frame.nDataLength == 0) {
    m_frame.nProcessedEnd = end;
    return 0;
  }
  m_frame.nCalcState = m_frame.nCalcState == 0 || end > m_frame.nProcessedEnd ? 1 : 2;
  if (m_frame.nCalcState == 2) return 0;
  // Read before RunPass, which replaces the member with the current duration at open.
  const UINT previousAtOpen = m_nDurationAtOpen;
  tagSECTION* sections = nullptr;
  int count = 0;
  m_pManager->GetSections(&sections, &count);
  // The sections and the item count are refreshed before the pass, since StagePass walks the
  // former and NextStage uses the latter as its end of search.
  m_sections.Build(sections, count);
  Calculate(firstRecord, records);
  RunPass();
  // Otherwise the counters stay, and the next pass goes on at m_nFilled instead of second 0.
  if (m_frame.nDataLength >= previousAtOpen) {
    // Caught up with the file: the next pass lays the epochs again from the first second.
    m_nScanIndex = 0;
    m_nFilled = 0;
    m_nEpochCounter = 0;
    m_nRemainder = 0;
  }
  m_frame.nProcessedEnd = end;
  return 0;
}

void CDedModuleHyp::RunPass() {
  if (m_nGraphType != kGraphType) Report(__LINE__);
  m_nDurationAtOpen = static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0));
  // The size test also catches arrays that do not exist yet when the duration is 0; they are then
  // made one element long.
  if (m_nDurationAtOpen > m_stages.GetCapacity() || m_stages.GetSize() == 0) {
    if (m_nFilled > m_nDurationAtOpen) Report(__LINE__);
    const UINT needed = std::max(m_nDurationAtOpen, 1u);
    // The three grow to the same length because Write bounds the epochs by the capacity of the
    // stages. If one fails, the pass ends before anything is written.
    if (!m_stages.Grow(needed, m_nFilled, 0) || !m_epochs.Grow(needed, m_nFilled, 0) ||
        !m_remPeriods.Grow(needed, m_nFilled, 0)) {
      // Taken in again with the next pass.
      Report(__LINE__);
      return;
    }
  }
  StagePass();
}

// The end is cut to the capacity because sections may reach beyond the duration the arrays were
// sized for.
void CDedModuleHyp::Write(UINT from, UINT to, int stage, int epoch) {
  const UINT end = std::min(to, m_stages.GetCapacity());
  m_stages.Fill(from, end, stage);
  m_epochs.Fill(from, end, epoch);
}

void CDedModuleHyp::WriteRem(UINT from, UINT to, int flag) {
  m_remPeriods.Fill(from, std::min(to, m_remPeriods.GetCapacity()), flag);
}

// Leaves the scan index on the event it found, not behind it; StagePass steps on once the epoch is
// laid. The counter does not grow when nothing is found, so seconds after the last event keep the
// last epoch number with stage -1.
int CDedModuleHyp::NextStage() {
  const int found = FindStageMarker(*m_pManager, m_nScanIndex, m_nStatusItems);
  // None from here on: later searches of the pass start at the end.
  m_nScanIndex = std::max(m_nScanIndex, found);
  if (found >= m_nStatusItems) return kNoStage;
  ++m_nEpochCounter;
  // A type other than 0, the unchosen -1 included, reads the second hypnogram's property.
  return StageCode(m_pManager->GetStatusItemAt(found)->GetPropertyValueAt(m_nHypType == 0 ? "Stage" : "Stage1"));
}

// Walks the sections and fills each up to its data end, then its pause. With 30-second epochs,
// data to 100 and a pause to 130, the fourth epoch covers 90 to 99 and leaves a remainder of 20.
// The pause is numbered 5, seconds 130 to 149 become unscored with number 5, and the next event
// starts epoch 6 at 150.
void CDedModuleHyp::StagePass() {
  const UINT epoch = m_nEpochLength;
  if (m_nScanIndex == 0) {
    // Without a stage event (or without epochs to lay them in) no second has a stage.
    const long long counter = m_nEpochCounter;
    if (epoch == 0 || NextStage() == kNoStage) {
      m_nScanIndex = 0;
      // The start that follows the last section is used, so that a pause at the end is covered
      // too.
      const UINT end = m_sections.GetEnd() > 0 ? m_sections.GetAt(m_sections.GetCount() - 1).nNextStart : 0;
      Write(0, end, kNoStage, -1);
      WriteRem(0, end, -1);
      m_bStagesLaid = false;
      return;
    }
    // The event is read again as the first epoch's.
    m_nEpochCounter = counter;
  }
  m_bStagesLaid = true;
  UINT t0 = 0;
  for (int k = 0; k < m_sections.GetCount(); ++k) {
    const tagSTEPSECTION& section = m_sections.GetAt(k);
    const UINT t1 = section.nDataEnd;
    const UINT t2 = section.nNextStart;
    // A pass that goes on from an earlier one skips the sections already filled.
    if (m_nFilled > t1) {
      t0 = t2;
      continue;
    }
    while (m_nFilled < t1) {
      // The rest of an epoch cut at the end of the section before; what does not fit into this section
      // goes on after its pause, and an epoch that would begin at the section's end is the next section's.
      const UINT rest = std::min(m_nRemainder, t1 - m_nFilled);
      // Without a pause between two sections the current stage is still the cut epoch's own, so
      // the rest keeps its stage; after a pause it is unscored.
      Write(m_nFilled, m_nFilled + rest, static_cast<int>(std::trunc(m_dCurrentStage)), static_cast<int>(m_nEpochCounter));
      m_nFilled += rest;
      m_nRemainder -= rest;
      if (m_nRemainder > 0 || m_nFilled >= t1) break;
      m_dCurrentStage = NextStage();
      const int stage = static_cast<int>(m_dCurrentStage);
      const UINT last = AdvanceSteps(m_nFilled, epoch);
      if (last > t1) {
        Write(m_nFilled, t1, stage, static_cast<int>(m_nEpochCounter));
        m_nRemainder = last - t1;
      } else {
        Write(m_nFilled, last, stage, static_cast<int>(m_nEpochCounter));
        m_nRemainder = 0;
      }
      // May lie beyond the section's end, which ends the loop; the position is set to the next
      // section's start below.
      m_nFilled = last;
      // Moves past the event just used, or the next search would find it again. At the end of the
      // list there is nothing to pass.
      if (m_nScanIndex < m_nStatusItems) ++m_nScanIndex;
    }
    // Runs after the section is filled, since it reads the stages back. It starts at the section's
    // start even in a continued pass, so a period begun earlier is seen whole.
    MarkRemPeriods(t0, t1);
    // The pause: no stage, its epochs numbered on.
    if (t2 > t1) {
      const UINT end = std::min(t2, m_stages.GetCapacity());
      for (UINT s = t1; s < end; ++s) {
        m_stages.Set(s, kNoStage);
        // The division is defined: InitCalculation alone sets the epoch length and also zeroes the
        // scan index, so a length of 0 has already left through the early return.
        m_epochs.Set(s, static_cast<int>(m_nEpochCounter + (s - t1) / epoch + 1));
      }
      WriteRem(t1, t2, -1);
      m_dCurrentStage = kUnscored;
      // Rounds up to whole epochs: with a length of 30, a pause of 30 seconds adds 1 and one of 31
      // adds 2.
      m_nEpochCounter += (t2 - 1 - t1) / epoch + 1;
    }
    t0 = t2;
    m_nFilled = t2;
  }
}

// Relies on the section list of the latest block, which matches the stages in the arrays. The
// pauses keep their -1.
void CDedModuleHyp::MarkLaidRemPeriods() {
  for (int k = 0; k < m_sections.GetCount(); ++k) {
    const tagSTEPSECTION& section = m_sections.GetAt(k);
    MarkRemPeriods(section.nStart, section.nDataEnd);
  }
}

// Scans for REM seconds and counts the non-REM run inside a period. With a separation of 1 minute,
// REM in 0 to 99 and non-REM from 100 on, the run reaches 60 at second 159; the period end is 159
// - 60 + 1 = 100, so 0 to 99 are flagged. A REM second before that sets the run back to 0 and
// joins both parts. A negative separation is not reached by the run, so the period lasts to the
// section's end.
void CDedModuleHyp::MarkRemPeriods(UINT from, UINT to) {
  // G non-REM seconds end a period (in 64 bits: the separation is a stored value of any size).
  const long long separation = static_cast<long long>(m_nMaxRemSeparation) * 60;
  const UINT end = std::min(to, m_stages.GetCapacity());
  const CStepBlock<int>* stages = m_stages.GetBlock();
  if (!stages) return;
  bool inRem = false;
  long long run = 0;
  // The flags are written a run of equal flags at a time, from `written` on.
  UINT written = from;
  for (UINT s = from; s < end; ++s) {
    const bool rem = stages->Get(s) == kRemStage;
    if (!inRem) {
      if (!rem) continue;
      WriteRem(written, s, 0);
      written = s;
      inRem = true;
      continue;
    }
    run = rem ? 0 : run + 1;
    if (run != separation) continue;
    // The period ends before the run of non-REM seconds that ends it, this second included (with a
    // separation of 0 the REM second that ends it).
    run = 0;
    inRem = false;
    const UINT periodEnd = static_cast<UINT>(static_cast<long long>(s) - std::max(separation, 1LL) + 1);
    WriteRem(written, periodEnd, 1);
    written = periodEnd;
  }
  WriteRem(written, end, inRem ? 1 : 0);
}

// ---- Texts ------------------------------------------------------------------------------------------------------

void CDedModuleHyp::GetDescription(CString& description) {
  description = CString(KvtLoadString(kHypNameLabel)) + " " + m_strName;
  description += "\r\n" + CString(KvtLoadString(kHypKindLabel)) + " " + KvtLoadString(kHypName);
  description += "\r\n" + CString(KvtLoadString(kHypTypeLabel)) + " ";
  // With no type chosen (-1) neither line applies and the label stands alone.
  if (m_nHypType == 0) description += KvtLoadString(kHypMain);
  if (m_nHypType == 1) description += KvtLoadString(kHypSecond);
  description += "\r\n" + CString(KvtLoadString(kHypColorLabel)) + " " + KvtLoadString(m_bColorHyp ? kHypYes : kHypNo);
  CString minutes;
  minutes.Format("%d", m_nMaxRemSeparation);
  description += "\r\n" + CString(KvtLoadString(kHypRemLabel)) + " " + minutes + " " + KvtLoadString(kHypMinutes);
}

// A step beyond the data is reported and then still looked up. The tab counts towards the padded
// length: a two-character name with epoch 12 makes 5 characters and gets 5 blanks.
void CDedModuleHyp::GetValueText(CString& text, UINT step, int) {
  if (step >= m_frame.nDataLength) Report(__LINE__);
  const int epoch = m_epochs.Get(step);
  CString number;
  if (epoch == -1) {
    number = "N/A";
  } else {
    number.Format("%d", epoch);
  }
  // The cast turns a stage of -1 into the largest UINT, which is what GetStageName receives for a
  // second without a stage.
  text = CLPHypWnd::GetStageName(static_cast<UINT>(m_stages.Get(step)), m_nStageType) + "\t" + number;
  if (text.GetLength() < kHypValueTextLength) text += CString(' ', kHypValueTextLength - text.GetLength());
}

// ---- The graph window -------------------------------------------------------------------------------------------

int CDedModuleHyp::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int) {
  if (m_nGraphType != kGraphType) return 0;
  // The last second's index: 3600 seconds give 0 to 3599. No data gives 0, not -1.
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  // An existing window is kept and gets the new range, arrays and start time. Scrolling can be
  // switched on here but not off.
  if (reconfigure && m_pWnd) {
    m_pWnd->SetXDataRange(0, last, 1);
    m_pWnd->SetValueBuffers(&m_stages, &m_epochs, &m_remPeriods);
    if (hScroll) {
      if (!(m_pWnd->GetStyle() & 1)) m_pWnd->SetStyle(kPlotScrollStyle);
      m_pWnd->SetHScrollOn(TRUE);
    }
    m_pWnd->SetStartTime(start);
    return 0;
  }
  DestroyGraphWindow();
  m_pWnd = new CLPHypWnd(m_strName, KvtLoadString(kHypAxisLabel), m_bColorHyp, m_nStageType);
  m_pWnd->SetStyle(hScroll ? kPlotScrollStyle : kPlotPlainStyle);
  m_pWnd->SetXDataRange(0, last, 1);
  m_pWnd->SetStartTime(start);
  m_pWnd->SetAutoModeOn(FALSE);
  // The window gets the addresses of the member arrays, not copies, so later passes reach it
  // without another call.
  m_pWnd->SetValueBuffers(&m_stages, &m_epochs, &m_remPeriods);
  if (!m_pWnd->Create(m_strName, kHypWindowStyle, rect, parent, kPlotWindowId)) {
    // Without this the pointer would stay set, and the setters that test it would call into a
    // window that was not created.
    delete m_pWnd;
    m_pWnd = nullptr;
    return 0;
  }
  m_pWnd->SetHScrollOn(hScroll);
  m_pWnd->SetLargeFont(m_bLargeFont);
  m_pWnd->SetAlarmStatus(0);
  return 0;
}

void CDedModuleHyp::DestroyGraphWindow() {
  if (!m_pWnd) return;
  // Windows destroys child windows with their parent, so the handle may already be gone while the
  // object still has to be deleted.
  if (::IsWindow(m_pWnd->m_hWnd)) m_pWnd->DestroyWindow();
  delete m_pWnd;
  m_pWnd = nullptr;
}

// Also answers null for a loaded graph type other than the hypnogram's, which lets the operations
// below do with one test.
CRawBaseWnd* CDedModuleHyp::GetPlotWindow() { return m_nGraphType == kGraphType ? m_pWnd : nullptr; }

UINT CDedModuleHyp::PrGetXAxisPlacement(CDC*) {
  CRawBaseWnd* window = GetPlotWindow();
  return window ? window->GetXAxisPlacement() : 0;
}

void CDedModuleHyp::SetTimeScale(float hours) {
  if (GetPlotWindow()) m_pWnd->SetTimeScale(hours);
}

void CDedModuleHyp::SetTimeMode(int mode) {
  if (GetPlotWindow()) m_pWnd->SetTimeMode(mode);
}

int CDedModuleHyp::GetValueTextWidth() { return GetPlotWindow() ? m_pWnd->GetValueTextWidth() : 0; }

void CDedModuleHyp::SetLargeFont(int large) {
  // Kept even without a window, because CreateGraphWindow hands it to the next one.
  m_bLargeFont = large;
  if (GetPlotWindow()) m_pWnd->SetLargeFont(large);
}
