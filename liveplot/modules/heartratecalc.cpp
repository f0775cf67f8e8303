/*
 * Turns the beats a detector reports into one heart rate per second of recording, block by block.
 * CollectBeats marks the beats in m_flags and advances m_stopIx, the last final sample. Pass then
 * lays windows over the sections, Gather joins carried and new flags into one window, and Rate
 * reduces them to a number. EndBlock has to follow Pass, which still reads m_flags relative to the
 * old m_startIx. Windows are computed on trial: the interval statistics are taken over only once
 * the next window can start, otherwise the same window is computed again with the next block.
 */
#include "liveplot/modules/heartratecalc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "liveplot/modules/beatdetector.h"
#include "liveplot/workspace/sigfilemanager.h"

namespace {

constexpr const char kCalcUnit[] = "DedModuleECG";
// Items a record may bring: a component that never stops reporting is cut off there.
constexpr UINT kMostBeatItemsPerRecord = 65536;

void ReportHeartRate(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kCalcUnit, line);
}

// Each of the eight fields is set here, so st needs no initialiser.
SYSTEMTIME BeatRecordTime(const CSDateTime& time) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(time.GetYear());
  st.wMonth = static_cast<WORD>(time.GetMonth());
  st.wDayOfWeek = static_cast<WORD>(time.GetDayOfWeek());
  st.wDay = static_cast<WORD>(time.GetDay());
  st.wHour = static_cast<WORD>(time.GetHour());
  st.wMinute = static_cast<WORD>(time.GetMinute());
  st.wSecond = static_cast<WORD>(time.GetSecond());
  st.wMilliseconds = static_cast<WORD>(time.GetMilliSecond());
  return st;
}

}  // namespace

// The casts cut off fractions: at 256 Hz the limits are 102 and 512, so 103 to 511 samples pass at
// first.
void tagRRSTATS::Start(double frequency) {
  *this = tagRRSTATS();
  lower = static_cast<UINT>(0.4 * frequency);
  upper = static_cast<UINT>(2 * frequency);
}

bool tagRRSTATS::Accept(UINT interval) {
  bool accepted = false;
  // Until 20 intervals are accepted the ring has unused zeros and count may be 0, so neither mean
  // can be used yet.
  if (count < kRing) {
    accepted = interval > lower && interval < upper;
  } else {
    const double all = static_cast<double>(sum) / count;
    double recent = 0;
    for (UINT r : ring) recent += r;
    recent /= kRing;
    // Closeness to either mean is enough, so a lasting change can be followed through the recent
    // one. With both means at 200 samples, 240 passes (40 < 50) and 250 does not.
    accepted = std::fabs(interval - all) < all / 4 || std::fabs(interval - recent) < recent / 4;
  }
  if (!accepted) return false;
  // Once the ring is full this slot holds the oldest interval; it must be chosen before count goes
  // up.
  ring[count % kRing] = interval;
  sum += interval;
  ++count;
  return true;
}

double CHeartRateCalc::Rate(const uint8_t* flags, size_t count, double frequency, bool exclude, tagRRSTATS& stats) {
  long long reference = -1;
  unsigned long long sum = 0;
  UINT intervals = 0;
  const uint8_t* end = flags + count;
  for (const uint8_t* at = flags; at < end; ++at) {
    // The next beat.
    at = static_cast<const uint8_t*>(std::memchr(at, 1, static_cast<size_t>(end - at)));
    if (!at) break;
    const long long i = at - flags;
    // The first beat only opens an interval, so a window with a single beat has rate 0.
    if (reference < 0) {
      reference = i;
      continue;
    }
    const UINT interval = static_cast<UINT>(i - reference);
    // The reference stays on a rejected beat's predecessor. At 200 Hz with fresh statistics, beats
    // at 0, 50 and 200 reject 50 (not above 80) and then accept 200 - 0 = 200, which gives 60 per
    // minute.
    if (exclude && !stats.Accept(interval)) continue;
    sum += interval;
    ++intervals;
    reference = i;
  }
  if (intervals == 0) return 0.0;
  return 60.0 / ((static_cast<double>(sum) / intervals) / frequency);
}

bool CHeartRateCalc::Start(double frequency, UINT perRecord, UINT windowSeconds, UINT stepSeconds, bool epochs,
                           bool exclude) {
  m_fs = frequency;
  m_perRecord = perRecord;
  m_a = windowSeconds;
  m_b = stepSeconds;
  m_epochs = epochs;
  m_exclude = exclude;
  m_stats.Start(frequency);
  m_flags.clear();
  m_flags.shrink_to_fit();
  m_carry.clear();
  m_startIx = 0;
  m_stopIx = -1;
  m_bufStart = 0;
  m_nextStart = 0;
  m_k = 0;
  m_currentOutput = 0;
  m_lastOutput = 0;
  // Stays 0 when the settings are refused below, and Pass then returns without writing.
  m_windowSamples = 0;
  // Written as a negation so that a NaN frequency is refused too.
  if (!(frequency > 0) || perRecord == 0 || m_a == 0 || m_b == 0) return false;
  const double samples = std::floor(m_a * frequency);
  // A window of more samples than an index holds is no window.
  if (samples < 1 || samples > 1e9) return false;
  m_windowSamples = static_cast<UINT>(samples);
  try {
    m_window.assign(static_cast<size_t>(m_windowSamples) + 10, 0);
    m_item.assign(beatblock::kItemBytes, 0);
  } catch (const std::bad_alloc&) {
    ReportHeartRate(__LINE__);
    return false;
  }
  return true;
}

bool CHeartRateCalc::CollectBeats(IBeatDetector& detector, const tagCHANREC* records, UINT count, UINT firstRecord,
                                  UINT endRecord) {
  if (!records || count == 0) return true;
  // Not started.
  if (m_item.size() < beatblock::kItemBytes) return false;
  const unsigned long long end = static_cast<unsigned long long>(endRecord) * m_perRecord;
  // Flags are needed from the first unfinished sample to the block's end: with m_startIx 1000, 200
  // samples a record and endRecord 10, that is 2000 - 1000 = 1000.
  const unsigned long long needed = end > m_startIx ? end - m_startIx : 0;
  if (m_flags.size() < needed) {
    try {
      m_flags.assign(static_cast<size_t>(needed), 0);
    } catch (const std::bad_alloc&) {
      ReportHeartRate(__LINE__);
      return false;
    }
  } else {
    // The buffer never shrinks between blocks, and index 0 now stands for a new m_startIx, so old
    // flags have to go.
    std::fill(m_flags.begin(), m_flags.end(), 0);
  }
  const unsigned long long capacity = m_flags.size();
  // The item buffer: its head zeroed once before the block's first read, its text emptied.
  BYTE* item = m_item.data();
  std::fill(item, item + beatblock::kItemClearedBytes, 0);
  item[beatblock::kItemTextAt] = 0;
  bool found = false;
  unsigned long long last = 0;
  for (UINT r = 0; r < count; ++r) {
    const SYSTEMTIME time = BeatRecordTime(records[r].time);
    if (detector.AppendRecord(&time, records[r].pSamples, 0, 0) != 0) return false;
    UINT items = 0;
    while (detector.RetrieveItem(item) == 0) {
      if (++items > kMostBeatItemsPerRecord) {
        ReportHeartRate(__LINE__);
        break;
      }
      if (!beatblock::IsBeatCode(beatblock::ItemCode(item))) continue;
      const uint32_t sample = beatblock::ItemSample(item);
      // A beat before the first unfinished flag falls out with the unsigned difference.
      const uint32_t d = sample - static_cast<uint32_t>(m_startIx);
      if (sample < m_startIx || d >= capacity) continue;
      m_flags[d] = 1;
      found = true;
      last = sample;
    }
  }
  // The final limit: the later of the last beat and the block's end less three seconds.
  const unsigned long long x = found ? last : static_cast<unsigned long long>(firstRecord) * m_perRecord;
  // At 200 Hz with 200 samples a record, records 10 to 19 end at 4000 and the grace is 600, giving
  // 3400. A last beat at 3650 moves the limit to 3650; without a beat it is 3400.
  const unsigned long long blockEnd = (static_cast<unsigned long long>(firstRecord) + count) * m_perRecord;
  const unsigned long long grace = static_cast<unsigned long long>(std::ceil(3 * m_fs));
  const unsigned long long y = blockEnd > grace ? blockEnd - grace : 0;
  // Never beyond the flags held.
  const unsigned long long stop = std::min(std::max(x, y), m_startIx + capacity - 1);
  // The limit only moves forward. The capacity test comes first because with no flags the
  // subtraction above can wrap around.
  if (capacity > 0 && static_cast<long long>(stop) > m_stopIx) m_stopIx = static_cast<long long>(stop);
  return true;
}

uint8_t CHeartRateCalc::GetFlag(unsigned long long sample) const {
  if (sample < m_startIx || static_cast<long long>(sample) > m_stopIx) return 0;
  const unsigned long long d = sample - m_startIx;
  return d < m_flags.size() ? m_flags[d] : 0;
}

void CHeartRateCalc::Gather(unsigned long long first, size_t count, uint8_t* out) const {
  // Samples that neither source covers keep this 0.
  std::fill(out, out + count, 0);
  const unsigned long long end = first + count;
  // The carried flags before the first unfinished one.
  const unsigned long long carryEnd = std::min<unsigned long long>(m_bufStart + m_carry.size(), m_startIx);
  // For 400 samples from 1000, with a carry from 900 and m_startIx 1200, this part fills out[0] to
  // out[199] and the block's flags fill the rest.
  if (first < carryEnd && end > m_bufStart) {
    const unsigned long long from = std::max(first, m_bufStart), to = std::min(end, carryEnd);
    std::copy(m_carry.begin() + static_cast<long long>(from - m_bufStart),
              m_carry.begin() + static_cast<long long>(to - m_bufStart), out + (from - first));
  }
  // The block's final flags.
  if (m_stopIx < 0) return;
  const unsigned long long flagsEnd =
      std::min<unsigned long long>(static_cast<unsigned long long>(m_stopIx) + 1, m_startIx + m_flags.size());
  if (first < flagsEnd && end > m_startIx) {
    const unsigned long long from = std::max(first, m_startIx), to = std::min(end, flagsEnd);
    std::copy(m_flags.begin() + static_cast<long long>(from - m_startIx),
              m_flags.begin() + static_cast<long long>(to - m_startIx), out + (from - first));
  }
}

long long CHeartRateCalc::WindowStart(unsigned long long s0, UINT k) const {
  // The floor is taken of the whole product, so rounding does not add up: with b = 5 and 100.5 Hz,
  // window 3 starts at 1507, while three steps of 502 would give 1506.
  return static_cast<long long>(s0) + static_cast<long long>(std::floor(static_cast<double>(k) * m_b * m_fs));
}

void CHeartRateCalc::Fill(CStepArray<double>& values, UINT from, UINT to, double value, UINT limit) {
  // A range that is empty after this writes nothing, so callers need not compare their bounds
  // first.
  to = std::min(to, limit);
  for (UINT s = from; s < to; ++s) values.Set(s, value);
}

// Variables named t count seconds and those named s count samples.
UINT CHeartRateCalc::Pass(const CStepSections& sections, CStepArray<double>& values, UINT limit) {
  if (m_windowSamples == 0) return 0;
  UINT p = 0;
  const int n = sections.GetCount();
  for (int i = 0; i < n; ++i) {
    const tagSTEPSECTION& section = sections.GetAt(i);
    const bool lastSection = i + 1 == n;
    const UINT t0 = section.nStart;
    const UINT t1 = section.nDataEnd;
    const UINT t2 = lastSection ? t1 : section.nNextStart;
    const unsigned long long s0 = section.nBeginSample;
    const unsigned long long s1 = section.nEndSample;
    const unsigned long long next = lastSection ? s1 : sections.GetAt(i + 1).nBeginSample;
    p = t2;
    if (m_stopIx < static_cast<long long>(s0)) {
      // No final flags in this section yet. The last section's seconds have no rate yet: the pass ends
      // where it starts.
      if (!lastSection && m_currentOutput < t1) Fill(values, t1, t2, kGapMarker, limit);
      if (lastSection) p = t0;
      continue;
    }
    const long long s1f = std::min(static_cast<long long>(s1), m_stopIx);
    if (m_nextStart == 0) m_nextStart = m_bufStart = s0;
    // m_k counts windows from the section's first sample, so it restarts with the section.
    if (m_nextStart == s0) m_k = 0;
    // Sections already finished lie before the pending window and are passed over, as is one
    // without final flags beyond that window's start.
    if (m_nextStart < s0 || static_cast<long long>(m_nextStart) >= s1f) continue;

    // The seconds from the output start to the section's end, until windows give them their rates.
    const UINT c = m_currentOutput;
    UINT r = 0;
    UINT pos = c;
    if (!m_epochs) {
      // At a section's start the first rate appears after a seconds. On resuming, m_currentOutput
      // stands one step before the pending window's place, so that step is refilled with the last
      // rate and skipped.
      if (c == t0) {
        Fill(values, c, t1, kNoValueMarker, limit);
        r = std::min(m_a, t1 > c ? t1 - c : 0);
      } else {
        Fill(values, c, t1, m_lastOutput, limit);
        r = std::min(m_b, t1 > c ? t1 - c : 0);
      }
      pos = c + r;
    } else {
      Fill(values, c, t1, c == t0 ? 0.0 : m_lastOutput, limit);
    }

    bool definitive = false;
    UINT kept = 0;
    long long q = WindowStart(s0, m_k);
    while (WindowStart(s0, m_k) < s1f) {
      q = WindowStart(s0, m_k);
      const long long e = q + m_windowSamples - 1;
      // The window still reaches past the final flags, so it waits for a later block.
      if (e > s1f) break;
      ++m_k;
      Gather(static_cast<unsigned long long>(q), m_windowSamples, m_window.data());
      const double previous = m_lastOutput;
      // A copy takes the trial's changes; m_stats receives it only when the window is definitive.
      tagRRSTATS stats = m_stats;
      m_lastOutput = Rate(m_window.data(), m_windowSamples, m_fs, m_exclude, stats);
      UINT v = 0;
      if (!m_epochs) {
        if (pos < t1) {
          v = std::min(m_b, t1 - pos);
          Fill(values, pos, pos + v, m_lastOutput, limit);
          pos += v;
        } else {
          // No seconds are left to show this rate: with a = 30, b = 10 and a section of 100
          // seconds, window 7 covers seconds 70 to 99 and would appear at 100. It is undone.
          if (pos != t1) ReportHeartRate(__LINE__);
          m_lastOutput = previous;
          --m_k;
          break;
        }
      } else {
        v = t1 > pos ? t1 - pos : 0;
        // The rate runs on to the section's end; a later epoch overwrites its own part.
        Fill(values, pos, t1, m_lastOutput, limit);
      }
      const long long following = WindowStart(s0, m_k);
      // Definitive means that the successor's start is already among the final flags and a full
      // step was shown.
      if (following < s1f && v >= m_b) {
        definitive = true;
        m_stats = stats;
        if (!m_epochs) {
          kept = v;
        } else {
          kept = 0;
          pos += m_b;
        }
        // Moves the carry's start to the successor, which may not be computed in this pass.
        q = following;
      } else {
        if (!m_epochs) {
          // The seconds written stay visible, but position and rate go back so that the next block
          // repeats this window.
          pos -= v;
          m_lastOutput = previous;
          kept = m_b;
        } else {
          kept = 0;
        }
        --m_k;
        break;
      }
    }

    Fill(values, t1, t2, kGapMarker, limit);
    if (t2 > t1) m_currentOutput = t2;
    if (lastSection) {
      const unsigned long long start = static_cast<unsigned long long>(q);
      // The carry becomes the final flags from the pending window's start on: the carried ones before
      // the first unfinished flag, the block's after it.
      if (start < m_bufStart) ReportHeartRate(__LINE__);
      std::vector<uint8_t> carry;
      if (static_cast<long long>(start) <= m_stopIx) {
        try {
          carry.resize(static_cast<size_t>(m_stopIx - static_cast<long long>(start) + 1));
        } catch (const std::bad_alloc&) {
          ReportHeartRate(__LINE__);
        }
        // Gather reads m_carry and m_bufStart, so both are replaced only afterwards. After a
        // failed allocation the size is 0 and nothing is copied.
        Gather(start, carry.size(), carry.data());
      }
      m_carry.swap(carry);
      m_bufStart = start;
      if (definitive) {
        m_nextStart = start;
        // Steps back over the last definitive step, where the next block resumes: a = 30, b = 10
        // and only window 0 definitive give 40 - 10 = 30.
        m_currentOutput = pos - kept;
      } else {
        // Nothing became definitive, so both forms lead back to c.
        m_currentOutput = m_epochs ? pos : pos - r;
      }
    } else {
      // Windows do not span a pause: the next one starts at the following section's first sample,
      // and carried flags before it are dropped.
      m_nextStart = next;
      m_currentOutput = t2;
      if (m_bufStart + m_carry.size() <= next) {
        m_carry.clear();
      } else if (m_bufStart < next) {
        m_carry.erase(m_carry.begin(), m_carry.begin() + static_cast<long long>(next - m_bufStart));
      }
      m_bufStart = next;
    }
  }
  return m_epochs ? m_currentOutput : p;
}
