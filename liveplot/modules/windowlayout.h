// CWindowLayout: consecutive windows of a fixed number of seconds laid over one channel of the recording's
// sections while the blocks of records come in, each window's pair of values written to every second it
// covers: the channel trends that reduce a window of samples to a pair per second (the cerebral function
// monitor's margins, the PAP channel's largest and smallest pressure) or to one code (the body position
// classified per epoch, written through an Output of its own).
//
// Channel samples are counted from the file's first record: record r holds the channel's samples c r to
// c (r + 1) - 1, and a section's samples of the recording's rate become channel samples by the ratio r of
// the recording's samples per record to the channel's (integer division). Within a section whose channel
// samples run from b0 to b1, window k starts at q = b0 + floor(k L fs) and holds n = floor(L fs) samples;
// the section's seconds run from t0 to t1, the pause after it to t2 (CStepSections). For each section:
//   - a section before the window pending from the last block is passed over;
//   - its seconds from the pending window's second p on are set first: to 0 when p is the section's first
//     second (or always, when the lay-out resumes with zeros), else to the last window's pair, so that
//     seconds not yet covered by a complete window show the latest pair;
//   - each window whose samples are all there (it ends at or before b1 and within the samples taken in)
//     gives its pair to the seconds from p to t1, and p moves on by L while the next window starts before
//     b1 (and, by the lay-out's rule, while at least L seconds of the section remain from p); the window at
//     which this stops stays pending: it is computed again with the next block, until its successor can
//     start;
//   - the seconds of the pause after it get the gap marker in their second value (the first stays);
//   - after the last section, the samples from the pending window's start to the end of the block are
//     carried to the next block; after any other, the next window starts at the next section's first
//     sample and its first second.
// Every write into the pair array stays below the array length given.
//
// The lay-out keeps its position (pending window, its second, the last pair, the carried samples) between
// blocks; Start puts it back to the recording's first second. Calculation thread only, or the main thread
// while no pass runs.
#pragma once

#include <functional>
#include <memory>

#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/valuearray.h"
#include "platform/base/types.h"

class CWindowLayout {
 public:
  // When the window loop goes on after a complete window: while the next window starts before the
  // section's last channel sample and at least L seconds of the section remain from the window's second,
  // or on the first condition alone.
  enum class Continue { kWithinSecondsAndSamples, kWithinSamples };
  // What the seconds from the pending window's second on hold at the start of a block, before its windows
  // are laid: the latest pair (0 at a section's first second), or 0 (a section that has ended since gets
  // the latest pair back when no further window of it is complete).
  enum class Resume { kLatestPair, kZero };
  // The pair of a window's n samples (valid for the call only).
  using WindowPair = std::function<tagMAXMIN(const float* samples)>;
  // Where the windows' values go: a pair for the seconds [from, to), and the gap of a pause's seconds
  // [from, to); the lay-out keeps both below the length it is given.
  class Output {
   public:
    virtual void Write(UINT from, UINT to, const tagMAXMIN& pair) = 0;
    virtual void WriteGap(UINT from, UINT to) = 0;

   protected:
    ~Output() = default;
  };

  explicit CWindowLayout(Continue rule, Resume resume = Resume::kLatestPair) : m_rule(rule), m_resume(resume) {}

  // Puts the lay-out back to the start: windows of `seconds` s over a channel of `frequency` Hz, `ratio`
  // recording samples to a channel sample and `perRecord` channel samples a record; n = floor(L fs); the
  // carry is released and the window buffer allocated for n + 10 samples. False when the settings give no
  // window (a length, frequency, ratio or count of 0) or the buffer cannot be allocated.
  bool Start(UINT seconds, double frequency, UINT ratio, UINT perRecord);

  // What laying a block gave: the windows were laid; or the carry could not be allocated, and the position
  // is as it was before the block (pairs already written are those the block gives again).
  enum class Laid { kLaid, kNoCarry };
  // Lays the windows of a block of channel samples that begins with record `firstRecord` over the
  // sections, writing pairs below `length` (a pause's seconds get the gap marker in their second value,
  // the first stays).
  Laid Lay(const CStepSections& sections, UINT firstRecord, const float* block, UINT count,
           CStepArray<tagMAXMIN>& pairs, UINT length, const WindowPair& pair);
  // The same, writing through the output.
  Laid Lay(const CStepSections& sections, UINT firstRecord, const float* block, UINT count, Output& output,
           UINT length, const WindowPair& pair);

  // Before the recording has a section: keeps the block's channel samples (joined to those kept before
  // when they follow them, at most an hour of the channel, the latest) as the carry, so that the first
  // windows find the samples of the blocks that came before their section. False when they cannot be
  // allocated (the carry is as it was).
  bool Keep(UINT firstRecord, const float* block, UINT count);

  // The second the pending window's pair goes to (the seconds before it are final).
  UINT GetNextSecond() const { return m_position.nextSecond; }
  // The pair of the window computed last.
  tagMAXMIN GetLastPair() const { return m_position.lastPair; }
  UINT GetWindowSamples() const { return m_nWindow; }
  // The carried channel samples: the first one's index and their count.
  long long GetCarryFirst() const { return m_position.carryFirst; }
  UINT GetCarryCount() const { return m_position.carryCount; }

 private:
  // Where the lay-out stands between blocks.
  struct Position {
    long long window = 0;     // k, the window counter of the current section
    long long nextStart = 0;  // the pending window's first channel sample (0: not yet placed)
    UINT nextSecond = 0;      // p
    tagMAXMIN lastPair{0, 0};
    // The carried samples: channel samples carryFirst .. carryFirst + carryCount - 1, at carryOffset of
    // the carry buffer.
    long long carryFirst = 0;
    size_t carryOffset = 0;
    UINT carryCount = 0;
  };
  // The samples the block makes available: the carry and the block, each where it lies.
  struct Samples {
    const float* carry;
    long long carryFirst;
    long long carryEnd;
    const float* block;
    long long blockFirst;
    long long blockEnd;
  };
  // Copies channel samples [first, first + count) into out; false when any of them is not there.
  static bool Gather(const Samples& samples, long long first, UINT count, float* out);
  // The window start b0 + floor(k L fs).
  long long WindowStart(long long b0, long long k) const;

  Continue m_rule;
  Resume m_resume;
  UINT m_nSeconds = 0;
  double m_dFrequency = 0;
  UINT m_nRatio = 0;
  UINT m_nPerRecord = 0;
  UINT m_nWindow = 0;
  std::unique_ptr<float[]> m_window;
  std::unique_ptr<float[]> m_carry;
  Position m_position;
};
