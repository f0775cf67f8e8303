// The standard module's event analyses (data type 1): presence, counts and durations per step, per time
// window and per staged epoch, laid over the recording's sections; the property analyses (data type 2)
// take the same walks with the events' property values in place of their durations. And the statistics
// the event and value analyses share.
//
// Every run walks the sections in order from the first one it has not left behind. A section followed by
// another is complete: its pause gets the gap marker, the running count and durations start again, and the
// run goes on at the next section's first step, also when the section had ended with the data of an
// earlier run. The last section is the one still growing: what the run leaves of it (the running count, a
// window or an epoch not complete yet) is taken up again by the next run, so that a recording fed in blocks
// of any size gives the same trend as fed at once. The records are visited in
// order through the next-record index, which persists across sections and runs; at each section the
// records whose first sample lies before the section's are passed over.
#include <algorithm>
#include <cmath>
#include <limits>

#include "liveplot/modules/stdmodule.h"
#include "liveplot/workspace/sigfilemanager.h"

namespace {

// Event trends are tested for alarms this many steps behind the newest one.
constexpr UINT kStdAlarmLag = 120;

// The steps [from, to) of a section that exist (to cut at the section's data end).
UINT StdStepEnd(ULONGLONG to, UINT end) { return static_cast<UINT>(std::min<ULONGLONG>(to, end)); }

}  // namespace

bool IsStdStatistic(int statistic) { return statistic >= kStdMean && statistic <= kStdDeviation; }

bool ComputeStdStatistic(int statistic, const float* x, size_t n, tagSTDRESULT* result) {
  return ComputeStdStatistic(statistic, std::span<const float>(x, n), {}, result);
}

bool ComputeStdStatistic(int statistic, std::span<const float> a, std::span<const float> b, tagSTDRESULT* result) {
  if (statistic != kStdMean && statistic != kStdMaxMin && statistic != kStdDeviation) return false;
  *result = tagSTDRESULT();
  const size_t n = a.size() + b.size();
  if (n == 0) return true;
  const std::span<const float> parts[] = {a, b};
  if (statistic == kStdMaxMin) {
    float high = a.empty() ? b[0] : a[0], low = high;
    for (std::span<const float> part : parts) {
      if (part.empty()) continue;
      const auto [least, most] = std::minmax_element(part.begin(), part.end());
      high = std::max(high, *most);
      low = std::min(low, *least);
    }
    result->pair = {high, low};
    return true;
  }
  double sum = 0;
  for (std::span<const float> part : parts)
    for (float x : part) sum += x;
  const double mean = sum / static_cast<double>(n);
  if (statistic == kStdMean) {
    result->dValue = mean;
    return true;
  }
  double squares = 0;
  for (std::span<const float> part : parts) {
    for (float x : part) {
      const double difference = static_cast<float>(x - mean);
      squares += difference * difference;
    }
  }
  result->dValue = std::sqrt(squares / static_cast<double>(n));
  return true;
}

// ---- The frame of a run -----------------------------------------------------------------------------------------

void CStdModule::PassRecordsBefore(const tagSTEPSECTION& section) {
  while (m_nNextRecord < m_records.size() &&
         static_cast<LONGLONG>(m_records[m_nNextRecord].nFirstSample) < static_cast<LONGLONG>(section.nBeginSample))
    ++m_nNextRecord;
}

void CStdModule::WriteValue(UINT step, double value, bool pairs) {
  if (pairs)
    m_pairs.Set(step, {value, value});
  else
    m_values.Set(step, value);
}

void CStdModule::WriteGap(UINT from, UINT to, bool presence, bool pairs) {
  for (UINT step = from; step < to; ++step) {
    if (pairs)
      m_pairs.Set(step, {m_pairs.Get(step).dMax, kGapMarker});
    else
      m_values.Set(step, presence ? -1.0 : kGapMarker);
  }
}

void CStdModule::WriteWithoutRecords(bool presence, bool pairs) {
  for (int i = 0; i < m_sections.GetCount(); ++i) {
    const tagSTEPSECTION& section = m_sections.GetAt(i);
    for (UINT step = section.nStart; step < section.nDataEnd; ++step) WriteValue(step, 0, pairs);
    WriteGap(section.nDataEnd, section.nNextStart, presence, pairs);
  }
}

void CStdModule::RestartSection() {
  m_nRunningCount = 0;
  m_durations = RunningDurations();
  m_dLastWinOutput = 0;
  m_maxminLastWinOutput = {0, 0};
  m_nWindowIndex = 0;
  m_ulChanNextStartIx = 0;
}

double CStdModule::MeasureOf(const tagSTDRECORD& record) const {
  if (m_settings.nDataType == kStdDataProperty) return record.dValue;
  return static_cast<double>(record.nSamples) / m_dRate;
}

void CStdModule::RaiseEventFinal() {
  if (m_nOutputIx > kStdAlarmLag) m_alarms.Range().RaiseFinal(m_nOutputIx - kStdAlarmLag);
}

void CStdModule::WriteResult(ULONGLONG from, ULONGLONG to, const tagSTDRESULT& result, bool pairs) {
  const UINT end = static_cast<UINT>(std::min<ULONGLONG>(to, std::numeric_limits<UINT>::max()));
  for (UINT k = static_cast<UINT>(std::min<ULONGLONG>(from, end)); k < end; ++k) {
    if (pairs)
      m_pairs.Set(k, result.pair);
    else
      m_values.Set(k, result.dValue);
  }
}

void CStdModule::EndSection(int i, bool presence, bool pairs) {
  const tagSTEPSECTION& section = m_sections.GetAt(i);
  WriteGap(section.nDataEnd, section.nNextStart, presence, pairs);
  RestartSection();
  m_nOutputIx = section.nNextStart;
  m_nSectionsDone = i + 1;
}

void CStdModule::RunEventAnalysis() {
  const tagSTDANALYSIS& a = m_settings.analysis;
  switch (a.nAnalysisType) {
    case kStdPresence:
      // The presence trend keeps no final step: it never raises an alarm.
      AnalysePerStep(StepRule::kPresence, 0, -1);
      return;
    case kStdCount:
      switch (a.nCountMode) {
        case kStdCountTotal:
          AnalysePerStep(StepRule::kTotal, 0, -1);
          break;
        case kStdCountAverage: {
          double unit = 0;
          switch (a.nCountUnit) {
            case kStdPerHour:
              unit = 3600;
              break;
            case kStdPerMinute:
              unit = 60;
              break;
            case kStdPerEpoch:
              unit = m_nEpochLength;
              break;
            case kStdPerSeconds:
              unit = a.nCountUnitSeconds;
              break;
            default:
              Report(__LINE__);
              return;
          }
          AnalysePerStep(StepRule::kAverage, unit, -1);
          break;
        }
        case kStdCountWindow:
          if (a.nCountWindowLength < 1 || a.nCountRefreshRate < 1) {
            Report(__LINE__);
            return;
          }
          AnalysePerWindow(static_cast<UINT>(a.nCountWindowLength), static_cast<UINT>(a.nCountRefreshRate), -1);
          break;
        case kStdCountEpoch:
          if (!m_bStaging || m_nEpochLength == 0) {
            Report(__LINE__);
            return;
          }
          AnalysePerEpoch(-1);
          break;
        default:
          Report(__LINE__);
          return;
      }
      break;
    case kStdDuration:
      switch (a.nDurationMode) {
        case kStdDurationSingle:
          AnalysePerStep(StepRule::kSingle, 0, -1);
          break;
        case kStdDurationAll:
          if (!IsStdStatistic(a.nDurationStatistic)) {
            Report(__LINE__);
            return;
          }
          AnalysePerStep(StepRule::kAll, 0, a.nDurationStatistic);
          break;
        case kStdDurationWindow:
          if (a.nDurationWindowLength < 1 || a.nDurationRefreshRate < 1 || !IsStdStatistic(a.nWindowDurationStatistic)) {
            Report(__LINE__);
            return;
          }
          AnalysePerWindow(static_cast<UINT>(a.nDurationWindowLength), static_cast<UINT>(a.nDurationRefreshRate),
                           a.nWindowDurationStatistic);
          break;
        default:
          Report(__LINE__);
          return;
      }
      break;
    default:
      Report(__LINE__);
      return;
  }
  RaiseEventFinal();
}

// ---- Per step ---------------------------------------------------------------------------------------------------

void CStdModule::AddDuration(const tagSTDRECORD& record) {
  RunningDurations& d = m_durations;
  const float x = static_cast<float>(MeasureOf(record));
  if (d.n++ == 0) {
    d.first = d.high = d.low = x;
  } else {
    d.high = std::max(d.high, x);
    d.low = std::min(d.low, x);
  }
  d.sum += x;
  const double shifted = static_cast<double>(x) - d.first;
  d.shifted += shifted;
  d.shiftedSquares += shifted * shifted;
}

void CStdModule::UpdateDurationResult(int statistic) {
  RunningDurations& d = m_durations;
  const double n = d.n;
  switch (statistic) {
    case kStdMean:
      d.value = d.sum / n;
      break;
    case kStdMaxMin:
      d.pair = {d.high, d.low};
      break;
    default: {
      // The mean of the squared differences from the mean, from the sums of the differences from the
      // first duration: the same value as the two passes over the list, without them.
      const double variance = (d.shiftedSquares - d.shifted * d.shifted / n) / n;
      d.value = std::sqrt(std::max(variance, 0.0));
      break;
    }
  }
}

void CStdModule::AnalysePerStep(StepRule rule, double unitSeconds, int statistic) {
  switch (rule) {
    case StepRule::kPresence:
      AnalyseStepsAs<StepRule::kPresence>(unitSeconds, statistic);
      break;
    case StepRule::kTotal:
      AnalyseStepsAs<StepRule::kTotal>(unitSeconds, statistic);
      break;
    case StepRule::kAverage:
      AnalyseStepsAs<StepRule::kAverage>(unitSeconds, statistic);
      break;
    case StepRule::kSingle:
      AnalyseStepsAs<StepRule::kSingle>(unitSeconds, statistic);
      break;
    case StepRule::kAll:
      AnalyseStepsAs<StepRule::kAll>(unitSeconds, statistic);
      break;
  }
}

// One loop a rule, its position kept in locals while it runs over a day of steps.
template <CStdModule::StepRule kRule>
void CStdModule::AnalyseStepsAs(double unitSeconds, int statistic) {
  constexpr bool presence = kRule == StepRule::kPresence;
  constexpr bool counting = kRule == StepRule::kTotal || kRule == StepRule::kAverage;
  const bool pairs = statistic == kStdMaxMin;
  if (m_records.empty()) {
    WriteWithoutRecords(presence, pairs);
    return;
  }
  const tagSTDRECORD* records = m_records.data();
  const size_t n = m_records.size();
  const bool anyEvent = m_settings.events.GetCount() == 0;
  const int sections = m_sections.GetCount();
  for (int i = m_nSectionsDone; i < sections; ++i) {
    const tagSTEPSECTION& section = m_sections.GetAt(i);
    PassRecordsBefore(section);
    size_t next = m_nNextRecord;
    LONGLONG count = m_nRunningCount;
    for (UINT k = std::max(m_nOutputIx, section.nStart); k < section.nDataEnd; ++k) {
      // The records of earlier steps: several events of one second are taken one at their step and the
      // others here, one step later.
      for (; next < n && records[next].nStep < k; ++next) {
        if constexpr (counting) ++count;
        if constexpr (kRule == StepRule::kAll) AddDuration(records[next]);
      }
      const tagSTDRECORD* at = next < n && records[next].nStep == k ? &records[next] : nullptr;
      if constexpr (presence) {
        double value = 0;
        if (at && anyEvent) {
          value = 1;
          ++next;
        } else if (at) {
          // Bit l (modulo 32) for each selected event l that began at this step.
          DWORD bits = 0;
          for (; next < n && records[next].nStep == k; ++next) bits |= records[next].nSelected;
          value = bits;
        }
        m_values.Set(k, value);
      } else if constexpr (counting) {
        if (at) {
          ++count;
          ++next;
        }
        if constexpr (kRule == StepRule::kTotal)
          m_values.Set(k, static_cast<double>(count));
        else
          m_values.Set(k, k == section.nStart ? 0.0 : static_cast<double>(count) / (k - section.nStart) * unitSeconds);
      } else if constexpr (kRule == StepRule::kSingle) {
        m_values.Set(k, at ? MeasureOf(*at) : 0.0);
        if (at) ++next;
      } else {
        if (at) {
          AddDuration(*at);
          ++next;
          UpdateDurationResult(statistic);
        }
        if (pairs)
          m_pairs.Set(k, m_durations.pair);
        else
          m_values.Set(k, m_durations.value);
      }
    }
    m_nNextRecord = next;
    m_nRunningCount = count;
    m_nOutputIx = std::max(m_nOutputIx, section.nDataEnd);
    if (i + 1 < sections) EndSection(i, presence, pairs);
  }
}

// ---- Per time window --------------------------------------------------------------------------------------------

void CStdModule::AnalysePerWindow(UINT window, UINT step, int statistic) {
  const bool counts = statistic < 0;
  const bool pairs = statistic == kStdMaxMin;
  if (m_records.empty()) {
    WriteWithoutRecords(false, pairs);
    return;
  }
  const size_t n = m_records.size();
  const int sections = m_sections.GetCount();
  // The last window's result over the steps [from, to).
  auto writeLast = [&](UINT from, UINT to) {
    if (pairs) {
      for (UINT k = from; k < to; ++k) m_pairs.Set(k, m_maxminLastWinOutput);
    } else {
      for (UINT k = from; k < to; ++k) m_values.Set(k, m_dLastWinOutput);
    }
  };
  for (int i = m_nSectionsDone; i < sections; ++i) {
    const tagSTEPSECTION& section = m_sections.GetAt(i);
    PassRecordsBefore(section);
    const UINT s = section.nStart, d = section.nDataEnd;
    // e: the end (exclusive) of the next window; 64 bits, so that a window beyond the last step stays one.
    ULONGLONG e = 0;
    if (m_nOutputIx <= s) {
      // The first window of the section is not complete before its end.
      for (UINT k = s; k < StdStepEnd(static_cast<ULONGLONG>(s) + window, d); ++k) WriteValue(k, kNoValueMarker, pairs);
      e = static_cast<ULONGLONG>(s) + window;
    } else {
      writeLast(m_nOutputIx, d);
      e = m_nOutputIx;
    }
    bool computed = false;
    while (e < d) {
      // The window covers the steps [e - window, e - 1]; the records from its start on that belong to the
      // next window too are walked again for it.
      const ULONGLONG from = e - window;
      const ULONGLONG nextFrom = from + step;
      m_nLastWindowRecord = m_nNextRecord;
      size_t at = m_nNextRecord, next = n;
      LONGLONG count = 0;
      m_windowMeasures.clear();
      for (; at < n && m_records[at].nStep < e; ++at) {
        const tagSTDRECORD& record = m_records[at];
        if (record.nStep < from) continue;
        if (counts)
          ++count;
        else
          m_windowMeasures.push_back(static_cast<float>(MeasureOf(record)));
        if (next == n && record.nStep >= nextFrom) next = at;
      }
      if (counts) {
        m_dLastWinOutput = static_cast<double>(count);
      } else {
        tagSTDRESULT result;
        ComputeStdStatistic(statistic, m_windowMeasures.data(), m_windowMeasures.size(), &result);
        m_dLastWinOutput = result.dValue;
        m_maxminLastWinOutput = result.pair;
      }
      writeLast(static_cast<UINT>(e), StdStepEnd(e + step, d));
      m_nNextRecord = next < n ? next : at;
      e += step;
      computed = true;
    }
    // The last window is computed again at the next run, with what its steps then hold.
    if (computed) {
      e -= step;
      m_nNextRecord = m_nLastWindowRecord;
    }
    // A section shorter than a window starts over.
    if (d - s < window) e = s;
    m_nOutputIx = static_cast<UINT>(e);
    if (i + 1 < sections) EndSection(i, false, pairs);
  }
}

// ---- Per staged epoch -------------------------------------------------------------------------------------------

void CStdModule::AnalysePerEpoch(int statistic) {
  const bool pairs = statistic == kStdMaxMin;
  if (m_records.empty()) {
    WriteWithoutRecords(false, pairs);
    return;
  }
  tagEPOCH* epochs = nullptr;
  int epochCount = 0;
  m_pManager->GetStageEpochs(&epochs, &epochCount);
  if (!epochs) epochCount = 0;
  const size_t n = m_records.size();
  const int sections = m_sections.GetCount();
  for (int i = m_nSectionsDone; i < sections; ++i) {
    const tagSTEPSECTION& section = m_sections.GetAt(i);
    PassRecordsBefore(section);
    const UINT d = section.nDataEnd;
    ULONGLONG e = std::max(m_nOutputIx, section.nStart);
    // Each complete staged epoch, in order, shows its count, or its records' statistic, on its steps.
    while (e < d && m_nEpochIndex < epochCount) {
      const tagEPOCH& epoch = epochs[m_nEpochIndex];
      if (static_cast<LONGLONG>(epoch.nEndSample) > static_cast<LONGLONG>(section.nEndSample)) break;
      LONGLONG count = 0;
      m_windowMeasures.clear();
      for (; m_nNextRecord < n && m_records[m_nNextRecord].nFirstSample <= epoch.nEndSample; ++m_nNextRecord) {
        if (m_records[m_nNextRecord].nFirstSample < epoch.nBeginSample) continue;
        ++count;
        if (statistic >= 0) m_windowMeasures.push_back(static_cast<float>(MeasureOf(m_records[m_nNextRecord])));
      }
      tagSTDRESULT result;
      result.dValue = static_cast<double>(count);
      if (statistic >= 0) ComputeStdStatistic(statistic, m_windowMeasures.data(), m_windowMeasures.size(), &result);
      WriteResult(e, std::min<ULONGLONG>(e + m_nEpochLength, d), result, pairs);
      e += m_nEpochLength;
      ++m_nEpochIndex;
    }
    // The epoch still running, and the time after the last staged epoch, show 0.
    for (UINT k = static_cast<UINT>(std::min<ULONGLONG>(e, d)); k < d; ++k) WriteValue(k, 0, pairs);
    m_nOutputIx = static_cast<UINT>(std::min<ULONGLONG>(e, std::numeric_limits<UINT>::max()));
    if (i + 1 < sections) EndSection(i, false, pairs);
  }
}
