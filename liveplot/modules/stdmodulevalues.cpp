// The standard module's value analyses (analysis 3): the statistics of one channel's samples over time
// windows or over consecutive epochs of each section (data type 0), and an event property event by event,
// per time window or per staged epoch (data type 2), which take the walks of the event analyses with the
// events' property values in place of their durations.
//
// Channel windows. With r the channel's rate, h the channel sample of a section's first sample, W the
// window and S the step in seconds, window j of the section holds floor(r W) samples from h + floor(S j r)
// on, so the seconds [s + jS, s + jS + W) of the section that starts at step s; its statistic is shown on
// the S steps that follow its end, [s + W + jS, s + W + (j + 1)S), and the first W steps of the section
// show the no-value marker. Channel epochs (E seconds, the recording's staging epoch) are the consecutive
// spans of E seconds from the section's start; each complete epoch's statistic is shown on its own steps,
// and the steps after the last complete epoch show that epoch's result (0 before the first).
//
// A window or an epoch is computed once all its samples are in hand and lie within its section. The
// samples from the start of the window (or epoch) whose steps are not all written yet are carried to the
// next block, so that a window that spans blocks sees its samples in order and a recording fed in blocks of
// any size gives the trend it gives fed at once. The steps before the first one that a later block may
// still change are final for the alarm test.
#include <algorithm>
#include <cmath>
#include <limits>

#include "liveplot/modules/stdmodule.h"

namespace {

// Whether a window of samples is in hand: all of it, not yet, or no more (a block left out took its first
// samples).
enum class StdHand { kInHand, kNotYet, kLost };

// The most samples kept while the recording has no section yet: an hour of the channel. Windows that would
// begin before them show the window before them.
constexpr double kStdKeptSeconds = 3600;

}  // namespace

void CStdModule::AnalyseValues() {
  const tagSTDANALYSIS& a = m_settings.analysis;
  if (a.nAnalysisType != kStdValue) {
    Report(__LINE__);
    return;
  }
  const bool window = a.nValueWindowLength >= 1 && a.nValueStepLength >= 1;
  const bool staged = m_bStaging && m_nEpochLength > 0;
  if (m_settings.nDataType == kStdDataChannel) {
    switch (a.nValueMode) {
      case kStdValueWindow:
        if (!window || !IsStdStatistic(a.nWindowValueStatistic)) break;
        AnalyseChannel(static_cast<UINT>(a.nValueWindowLength), static_cast<UINT>(a.nValueStepLength),
                       a.nWindowValueStatistic, false);
        return;
      case kStdValueEpoch:
        // The epochs are the staging's length, which a recording without staging does not have.
        if (!staged || !IsStdStatistic(a.nEpochValueStatistic)) break;
        AnalyseChannel(m_nEpochLength, m_nEpochLength, a.nEpochValueStatistic, true);
        return;
      default:
        break;
    }
    Report(__LINE__);
    return;
  }
  switch (a.nValueMode) {
    case kStdValueIndividual:
      AnalysePerStep(StepRule::kSingle, 0, -1);
      break;
    case kStdValueWindow:
      if (!window || !IsStdStatistic(a.nWindowValueStatistic)) {
        Report(__LINE__);
        return;
      }
      AnalysePerWindow(static_cast<UINT>(a.nValueWindowLength), static_cast<UINT>(a.nValueStepLength),
                       a.nWindowValueStatistic);
      break;
    case kStdValueEpoch:
      if (!staged || !IsStdStatistic(a.nEpochValueStatistic)) {
        Report(__LINE__);
        return;
      }
      AnalysePerEpoch(a.nEpochValueStatistic);
      break;
    default:
      Report(__LINE__);
      return;
  }
  RaiseEventFinal();
}

// ---- The channel's samples --------------------------------------------------------------------------------------

ULONGLONG CStdModule::ChannelSampleOf(DWORD sample) const {
  // Samples of the recording's records laid onto the channel's: a record's first sample is the channel's
  // first of that record.
  return static_cast<ULONGLONG>(sample) * m_ulNumChanSamp / m_nSamplesRecord;
}

void CStdModule::TakeInChannelBlock() {
  // The block joins the carried samples where they end; a block that begins beyond them (one was left out)
  // starts the samples in hand anew.
  const ULONGLONG carried = m_ulChanDataBufStartIx + m_carryOver.size();
  if (m_ulChanDataStartIx > carried) {
    m_carryOver.clear();
    m_ulChanDataBufStartIx = m_ulChanDataStartIx;
  }
}

bool CStdModule::ChannelStatistic(ULONGLONG first, ULONGLONG count, int statistic, tagSTDRESULT* result) const {
  // In hand: the carried samples [buffer start, carried), then the block's from where they end.
  const ULONGLONG carried = m_ulChanDataBufStartIx + m_carryOver.size();
  const ULONGLONG blockEnd = m_ulChanDataStartIx + m_ulChanDataLength;
  const ULONGLONG end = std::max(carried, m_pChanData ? blockEnd : 0);
  if (first < m_ulChanDataBufStartIx || first + count > end) return false;
  const ULONGLONG inCarried = first < carried ? std::min(first + count, carried) - first : 0;
  std::span<const float> older, newer;
  if (inCarried > 0) older = std::span<const float>(m_carryOver.data() + (first - m_ulChanDataBufStartIx), inCarried);
  if (count > inCarried)
    newer = std::span<const float>(m_pChanData + (first + inCarried - m_ulChanDataStartIx), count - inCarried);
  return ComputeStdStatistic(statistic, older, newer, result);
}

void CStdModule::KeepChannelBlock() {
  TakeInChannelBlock();
  const ULONGLONG end = std::max<ULONGLONG>(m_ulChanDataBufStartIx + m_carryOver.size(),
                                            m_pChanData ? m_ulChanDataStartIx + m_ulChanDataLength : 0);
  const auto most = static_cast<ULONGLONG>(std::floor(kStdKeptSeconds * m_dChanRate));
  CarryChannelSamples(end > most ? end - most : 0);
}

void CStdModule::CarryChannelSamples(ULONGLONG first) {
  const ULONGLONG carried = m_ulChanDataBufStartIx + m_carryOver.size();
  first = std::max(first, m_ulChanDataBufStartIx);
  // The carried samples from `first` on, then the block's beyond them.
  m_carryOver.erase(m_carryOver.begin(),
                    m_carryOver.begin() + static_cast<std::ptrdiff_t>(std::min(first, carried) - m_ulChanDataBufStartIx));
  const ULONGLONG blockEnd = m_ulChanDataStartIx + m_ulChanDataLength;
  const ULONGLONG from = std::max(first, carried);
  if (m_pChanData && from < blockEnd)
    m_carryOver.insert(m_carryOver.end(), m_pChanData + (from - m_ulChanDataStartIx), m_pChanData + m_ulChanDataLength);
  m_ulChanDataBufStartIx = first;
  // The manager's block is not the module's beyond this run.
  m_pChanData = nullptr;
  m_ulChanDataLength = 0;
}

// ---- Windows and epochs of a channel ----------------------------------------------------------------------------

void CStdModule::AnalyseChannel(UINT window, UINT step, int statistic, bool epochs) {
  const bool pairs = statistic == kStdMaxMin;
  TakeInChannelBlock();
  const double rate = m_dChanRate;
  const auto samples = static_cast<ULONGLONG>(std::floor(rate * window));
  const int sections = m_sections.GetCount();
  for (int i = m_nSectionsDone; i < sections; ++i) {
    const tagSTEPSECTION& section = m_sections.GetAt(i);
    const ULONGLONG s = section.nStart, d = section.nDataEnd;
    const ULONGLONG h = ChannelSampleOf(section.nBeginSample), last = ChannelSampleOf(section.nEndSample);
    ULONGLONG o = std::max<ULONGLONG>(m_nOutputIx, s);
    tagSTDRESULT previous;
    previous.dValue = m_dLastWinOutput;
    previous.pair = m_maxminLastWinOutput;
    // The first steps of a section: the no-value marker until the first window is complete.
    if (!epochs) {
      const ULONGLONG none = std::min<ULONGLONG>(s + window, d);
      for (ULONGLONG k = o; k < none; ++k) WriteValue(static_cast<UINT>(k), kNoValueMarker, pairs);
      o = std::max(o, none);
    }
    for (;;) {
      const ULONGLONG j = m_nWindowIndex;
      // The steps that show window j: its own (epochs), or the S after its end.
      const ULONGLONG from = epochs ? s + j * window : s + window + j * step;
      const ULONGLONG to = from + step;
      if (from >= d) break;
      const auto first = h + static_cast<ULONGLONG>(std::floor(static_cast<double>(step) * static_cast<double>(j) * rate));
      tagSTDRESULT result;
      StdHand hand = StdHand::kInHand;
      if (samples > 0 && first + samples - 1 > last)
        hand = StdHand::kNotYet;
      else if (first < m_ulChanDataBufStartIx)
        hand = StdHand::kLost;
      else if (!ChannelStatistic(first, samples, statistic, &result))
        hand = StdHand::kNotYet;
      // Until its samples are in hand a window's steps show the window before it.
      if (hand == StdHand::kNotYet) {
        if (!epochs) WriteResult(std::max(from, o), d, previous, pairs);
        break;
      }
      if (hand == StdHand::kLost) result = previous;
      WriteResult(std::max(from, o), std::min(to, d), result, pairs);
      if (!epochs && to > d) {
        // Its last steps come with a later block.
        o = d;
        break;
      }
      previous = result;
      ++m_nWindowIndex;
      o = std::min(to, d);
    }
    // The epoch still running shows the last complete epoch's result.
    if (epochs) WriteResult(o, d, previous, pairs);
    m_dLastWinOutput = previous.dValue;
    m_maxminLastWinOutput = previous.pair;
    m_ulChanNextStartIx =
        h + static_cast<ULONGLONG>(std::floor(static_cast<double>(step) * static_cast<double>(m_nWindowIndex) * rate));
    m_nOutputIx = static_cast<UINT>(std::min<ULONGLONG>(o, std::numeric_limits<UINT>::max()));
    if (i + 1 < sections) EndSection(i, false, pairs);
  }
  m_alarms.Range().RaiseFinal(m_nOutputIx);
  CarryChannelSamples(m_ulChanNextStartIx);
}
