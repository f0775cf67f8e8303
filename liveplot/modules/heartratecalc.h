// CHeartRateCalc: the heart-rate trend of one ECG channel, computed from the beats that the beat-detection
// component (beatdetector.h) reports while it is handed the channel's records block by block.
//
// Beats. Every sample from the first one whose beat flag is not final yet (GetStartIx) has a flag, 1 where
// the component reported a beat (an item of code 1 or 5). The component is given three seconds to report a
// beat: after a block the flags become final up to the later of the last beat reported in it and the end
// of the block less three seconds (GetStopIx). A beat before the first unfinished flag or beyond the flags
// the block needs is ignored; a failing record ends the block's collection and no flag becomes final in it.
//
// Windows. Consecutive analysis windows of a seconds, starting every b seconds (a sliding time window) or
// a = b = the staging epoch (epochs), are laid over each recording section from its first sample; window k
// of a section starting at sample S0 covers S0 + floor(k b fs) to that + floor(a fs) - 1. A window's rate
// is 60 fs / (the mean of its accepted R-R intervals), 0 when none was accepted; with a time window it is
// shown after the window (over the next b seconds; a section's first a seconds show the no-value marker),
// with epochs over the epoch's own seconds (a section's seconds before its first complete epoch show 0).
// The window at the end of the final flags stays pending and is computed again with every block until its
// successor can start; its flags from its start on are carried between blocks. Seconds of a pause between
// sections hold the gap marker.
//
// Exclusion of implausible R-R intervals: during the first 20 accepted intervals an interval is accepted
// when it lies strictly between 0.4 s and 2 s of samples; then when it lies within a quarter of the mean of
// all accepted intervals or of the last 20. A rejected beat is skipped: the next interval is measured from
// the last accepted beat. The statistics change only when a window becomes definitive, so that the rates do
// not depend on how the blocks cut the recording.
//
// Calculation thread only, or the main thread while no pass runs.
#pragma once

#include <cstdint>
#include <vector>

#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/valuearray.h"
#include "platform/base/types.h"

struct IBeatDetector;
struct tagCHANREC;

// The accepted R-R intervals since the start, for the exclusion.
struct tagRRSTATS {
  static constexpr UINT kRing = 20;
  UINT ring[kRing] = {};
  unsigned long long sum = 0;
  UINT count = 0;
  UINT lower = 0;  // floor(0.4 fs)
  UINT upper = 0;  // floor(2 fs)

  void Start(double frequency);
  // Whether the interval (samples) is accepted; an accepted one is counted.
  bool Accept(UINT interval);
};

class CHeartRateCalc {
 public:
  // Puts the calculation back to the start: windows of `windowSeconds` every `stepSeconds` (epochs: both
  // the epoch length), the channel at `frequency` Hz with `perRecord` recording samples a record. False
  // when the settings give no window or the window buffer cannot be allocated.
  bool Start(double frequency, UINT perRecord, UINT windowSeconds, UINT stepSeconds, bool epochs, bool exclude);

  // Hands the records (the first of them is record `firstRecord`) to the component and collects the beats
  // it reports; `endRecord` is the end of the block. False when a record was refused (no flag became final)
  // or the flags could not be allocated.
  bool CollectBeats(IBeatDetector& detector, const tagCHANREC* records, UINT count, UINT firstRecord, UINT endRecord);
  // After the block's window pass: the first unfinished flag follows the last final one.
  void EndBlock() { m_startIx = static_cast<unsigned long long>(m_stopIx + 1); }

  // Lays the windows over the sections and writes the rates, writing only seconds below `limit`; returns
  // the end of the seconds written (time window: the end of the last section; epochs: the start of the
  // pending epoch).
  UINT Pass(const CStepSections& sections, CStepArray<double>& values, UINT limit);

  // The rate of consecutive flags (a window), changing the statistics given.
  static double Rate(const uint8_t* flags, size_t count, double frequency, bool exclude, tagRRSTATS& stats);

  // What the tests read.
  unsigned long long GetStartIx() const { return m_startIx; }
  long long GetStopIx() const { return m_stopIx; }
  size_t GetFlagCapacity() const { return m_flags.size(); }
  // Final flag of a sample at or after the first unfinished one (0 beyond the final flags).
  uint8_t GetFlag(unsigned long long sample) const;
  unsigned long long GetCarryStart() const { return m_bufStart; }
  size_t GetCarryLength() const { return m_carry.size(); }
  UINT GetCurrentOutput() const { return m_currentOutput; }
  const tagRRSTATS& GetStatistics() const { return m_stats; }
  UINT GetWindowSamples() const { return m_windowSamples; }

 private:
  long long WindowStart(unsigned long long s0, UINT k) const;
  // The final flags of `count` samples from `first`: the carried ones before the first unfinished flag,
  // the block's after it, 0 for any other.
  void Gather(unsigned long long first, size_t count, uint8_t* out) const;
  // Writes value to seconds [from, to) below the limit.
  static void Fill(CStepArray<double>& values, UINT from, UINT to, double value, UINT limit);

  double m_fs = 0;
  UINT m_perRecord = 0;
  UINT m_a = 0, m_b = 0;
  bool m_epochs = false;
  bool m_exclude = false;
  UINT m_windowSamples = 0;  // floor(a fs)
  tagRRSTATS m_stats;

  // Beat flags from m_startIx on; final up to m_stopIx.
  std::vector<uint8_t> m_flags;
  unsigned long long m_startIx = 0;
  long long m_stopIx = -1;

  // The pending window: its first sample, the carried final flags from there to m_stopIx.
  std::vector<uint8_t> m_carry;
  unsigned long long m_bufStart = 0;
  unsigned long long m_nextStart = 0;  // 0: not started
  UINT m_k = 0;
  std::vector<uint8_t> m_window;
  std::vector<BYTE> m_item;
  UINT m_currentOutput = 0;
  double m_lastOutput = 0;
};
