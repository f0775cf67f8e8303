#include "liveplot/modules/windowlayout.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The longest window the lay-out takes: its samples must fit a 32-bit count.
constexpr double kLongestWindow = 1u << 30;
// The most seconds of samples kept while the recording has no section.
constexpr double kKeptSeconds = 3600;

// Seconds [from, to) below the length become `pair`.
void WritePairs(CWindowLayout::Output& output, long long from, long long to, UINT length, const tagMAXMIN& pair) {
  const long long begin = std::max<long long>(from, 0);
  const long long end = std::min<long long>(to, length);
  if (begin < end) output.Write(static_cast<UINT>(begin), static_cast<UINT>(end), pair);
}

// The pair array as an output: a gap keeps the first value and marks the second.
class PairOutput final : public CWindowLayout::Output {
 public:
  explicit PairOutput(CStepArray<tagMAXMIN>& pairs) : m_pairs(pairs) {}
  void Write(UINT from, UINT to, const tagMAXMIN& pair) override {
    for (UINT s = from; s < to; ++s) m_pairs.Set(s, pair);
  }
  void WriteGap(UINT from, UINT to) override {
    for (UINT s = from; s < to; ++s) m_pairs.Set(s, {m_pairs.Get(s).dMax, kGapMarker});
  }

 private:
  CStepArray<tagMAXMIN>& m_pairs;
};

}  // namespace

bool CWindowLayout::Start(UINT seconds, double frequency, UINT ratio, UINT perRecord) {
  m_position = Position();
  m_carry.reset();
  m_window.reset();
  m_nWindow = 0;
  m_nSeconds = seconds;
  m_dFrequency = frequency;
  m_nRatio = ratio;
  m_nPerRecord = perRecord;
  if (seconds == 0 || !(frequency > 0) || ratio == 0 || perRecord == 0) return false;
  const double samples = std::floor(seconds * frequency);
  if (!(samples >= 1 && samples < kLongestWindow)) return false;
  m_window.reset(new (std::nothrow) float[static_cast<size_t>(samples) + 10]);
  if (!m_window) return false;
  m_nWindow = static_cast<UINT>(samples);
  return true;
}

bool CWindowLayout::Keep(UINT firstRecord, const float* block, UINT count) {
  if (m_nWindow == 0 || !block || count == 0) return true;
  const long long blockFirst = static_cast<long long>(firstRecord) * m_nPerRecord;
  Position& at = m_position;
  const bool joins = at.carryCount > 0 && at.carryFirst + at.carryCount == blockFirst;
  const long long first = joins ? at.carryFirst : blockFirst;
  const long long end = blockFirst + count;
  const long long most = static_cast<long long>(std::floor(kKeptSeconds * m_dFrequency));
  const long long from = std::max(first, end - std::max(most, static_cast<long long>(m_nWindow)));
  const long long kept = end - from;
  std::unique_ptr<float[]> carry(new (std::nothrow) float[static_cast<size_t>(kept)]);
  if (!carry) return false;
  for (long long s = from; s < end; ++s)
    carry[static_cast<size_t>(s - from)] =
        s >= blockFirst ? block[s - blockFirst] : m_carry[at.carryOffset + static_cast<size_t>(s - at.carryFirst)];
  m_carry = std::move(carry);
  at.carryFirst = from;
  at.carryOffset = 0;
  at.carryCount = static_cast<UINT>(kept);
  return true;
}

long long CWindowLayout::WindowStart(long long b0, long long k) const {
  return b0 + static_cast<long long>(std::floor(static_cast<double>(k) * m_nSeconds * m_dFrequency));
}

bool CWindowLayout::Gather(const Samples& samples, long long first, UINT count, float* out) {
  const long long end = first + count;
  long long at = first;
  // The part before the block comes from the carry, which must reach the block's first sample.
  if (at < samples.blockFirst) {
    if (at < samples.carryFirst || samples.carryEnd < std::min(end, samples.blockFirst)) return false;
    const long long upto = std::min(end, samples.blockFirst);
    std::copy(samples.carry + (at - samples.carryFirst), samples.carry + (upto - samples.carryFirst), out);
    out += upto - at;
    at = upto;
  }
  if (at < end) {
    if (end > samples.blockEnd) return false;
    std::copy(samples.block + (at - samples.blockFirst), samples.block + (end - samples.blockFirst), out);
  }
  return true;
}

CWindowLayout::Laid CWindowLayout::Lay(const CStepSections& sections, UINT firstRecord, const float* block,
                                       UINT count, CStepArray<tagMAXMIN>& pairs, UINT length,
                                       const WindowPair& pair) {
  PairOutput output(pairs);
  return Lay(sections, firstRecord, block, count, output, length, pair);
}

CWindowLayout::Laid CWindowLayout::Lay(const CStepSections& sections, UINT firstRecord, const float* block,
                                       UINT count, Output& pairs, UINT length, const WindowPair& pair) {
  if (m_nWindow == 0 || !block || count == 0) return Laid::kLaid;
  // The position is worked on in a copy and kept only when the block was taken in whole.
  Position at = m_position;
  const long long blockFirst = static_cast<long long>(firstRecord) * m_nPerRecord;
  Samples samples{nullptr, 0, 0, block, blockFirst, blockFirst + count};
  auto viewCarry = [&] {
    samples.carry = m_carry ? m_carry.get() + at.carryOffset : nullptr;
    samples.carryFirst = at.carryFirst;
    samples.carryEnd = at.carryCount ? at.carryFirst + at.carryCount : at.carryFirst;
  };
  viewCarry();
  std::unique_ptr<float[]> carry;
  bool rebuilt = false;
  const long long n = m_nWindow;
  const long long seconds = m_nSeconds;
  long long p = at.nextSecond;
  const int last = sections.GetCount() - 1;
  for (int i = 0; i <= last; ++i) {
    const tagSTEPSECTION& section = sections.GetAt(i);
    const long long b0 = section.nBeginSample / m_nRatio;
    const long long b1 = section.nEndSample / m_nRatio;
    const long long t0 = section.nStart, t1 = section.nDataEnd, t2 = section.nNextStart;
    const long long nextFirst = i < last ? sections.GetAt(i + 1).nBeginSample / m_nRatio : b1;
    if (at.nextStart == 0) {
      at.nextStart = b0;
      if (at.carryCount == 0) at.carryFirst = b0;
      viewCarry();
    }
    if (at.nextStart == b0) at.window = 0;
    // A section before the pending window is done with. One whose end lies before the pending window
    // (a section that was the last and open, and ended shorter) is still laid, so that its pause gets
    // its markers and the next window moves on to the next section.
    const bool pending = at.nextStart >= b0 && (at.nextStart < b1 || (i < last && at.nextStart < nextFirst));
    if (!pending) {
      p = std::max(p, t2);
      continue;
    }
    // Seconds not yet covered by a complete window: none at the section's start, else the latest pair.
    WritePairs(pairs, p, t1, length, t0 == p || m_resume == Resume::kZero ? tagMAXMIN{0, 0} : at.lastPair);
    // The windows. Each complete one covers the seconds from p to t1 until the next one takes over from
    // p + L on; written once each, the seconds end up as that rule leaves them.
    bool computed = false;
    for (;;) {
      const long long q = WindowStart(b0, at.window);
      // A window within the block is read where it lies; one that begins in the carry is gathered.
      const float* window = nullptr;
      if (q >= samples.blockFirst && q + n <= samples.blockEnd)
        window = samples.block + (q - samples.blockFirst);
      else if (Gather(samples, q, m_nWindow, m_window.get()))
        window = m_window.get();
      if (q + n - 1 > b1 || !window) {
        if (computed) WritePairs(pairs, p, t1, length, at.lastPair);
        break;
      }
      ++at.window;
      at.lastPair = pair(window);
      computed = true;
      const long long next = WindowStart(b0, at.window);
      if (next < b1 && (m_rule == Continue::kWithinSamples || t1 - p >= seconds)) {
        WritePairs(pairs, p, std::min(p + seconds, t1), length, at.lastPair);
        p += seconds;
        continue;
      }
      // The window stays pending: it is computed again with the next block.
      --at.window;
      WritePairs(pairs, p, t1, length, at.lastPair);
      break;
    }
    // A section that has ended keeps the latest window's pair over the seconds after it, as it would have
    // had the block begun before that window: the zeros of a resumed block are only for the section that
    // is still being recorded.
    if (!computed && m_resume == Resume::kZero && i < last && p != t0) WritePairs(pairs, p, t1, length, at.lastPair);
    // The pause after the section.
    if (t1 < std::min<long long>(t2, length))
      pairs.WriteGap(static_cast<UINT>(t1), static_cast<UINT>(std::min<long long>(t2, length)));
    if (i == last) {
      // The samples from the pending window on are carried to the next block, as far as they join up
      // with the block's end.
      const long long q = WindowStart(b0, at.window);
      const long long joined = samples.carryEnd >= samples.blockFirst && samples.carryFirst < samples.blockFirst
                                   ? samples.carryFirst
                                   : samples.blockFirst;
      const long long from = std::max(q, joined);
      const long long kept = std::max<long long>(samples.blockEnd - from, 0);
      if (kept > 0) {
        carry.reset(new (std::nothrow) float[static_cast<size_t>(kept)]);
        if (!carry) return Laid::kNoCarry;
        Gather(samples, from, static_cast<UINT>(kept), carry.get());
      }
      rebuilt = true;
      at.carryFirst = kept > 0 ? from : q;
      at.carryOffset = 0;
      at.carryCount = static_cast<UINT>(kept);
      at.nextStart = q;
      at.nextSecond = static_cast<UINT>(std::max<long long>(p, 0));
    } else {
      // The next window starts at the next section's first sample and second; the carry is cut to begin
      // there.
      if (nextFirst >= samples.carryEnd) {
        at.carryFirst = nextFirst;
        at.carryOffset = 0;
        at.carryCount = 0;
      } else if (nextFirst > at.carryFirst) {
        at.carryOffset += static_cast<size_t>(nextFirst - at.carryFirst);
        at.carryCount -= static_cast<UINT>(nextFirst - at.carryFirst);
        at.carryFirst = nextFirst;
      }
      viewCarry();
      at.nextStart = nextFirst;
      at.nextSecond = static_cast<UINT>(t2);
    }
    p = t2;
  }
  m_position = at;
  if (rebuilt) m_carry = std::move(carry);
  return Laid::kLaid;
}
