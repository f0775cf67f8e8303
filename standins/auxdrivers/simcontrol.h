// The control side of the simulated device drivers: what each driver received, failures to inject, and the
// settings of the simulated amplifier.
//
// The drivers export KvDrvProc only; they keep their log and read their settings here, in a library of its
// own that the tests link, so the log outlives a driver's unloading and a test can prepare a driver before
// it is loaded. Every function may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simdriver {

// Pseudo-commands in the log: the driver library was loaded, or unloaded.
constexpr int32_t kLoaded = -1;
constexpr int32_t kUnloaded = -2;

struct Call {
  std::string driver;  // the driver's library name: "simacq", "simdin", "simdout", "simphotic", ...
  int32_t command;
  intptr_t parameter;
  std::vector<uint8_t> bytes;  // the caller's record as the command received it (commands that take one)
};

// The standard calibration values the simulated amplifier gives one channel in its set-up record (input low,
// input high, output low, output high; all 0: the channel has none), and whether the channel's calibration
// may be changed.
struct ChannelStandard {
  float values[4] = {-3276.8f, 3276.7f, -32768.0f, 32767.0f};
  bool modifiable = true;
};

// What the simulated amplifier is and does.
struct AcquisitionSettings {
  uint32_t capabilities = 0;       // capability flags of the device information
  std::string errorText;           // the driver's last error text (command 146)
  std::vector<std::string> mapping;  // electrode pairs "first-second" of command 145; empty: no mapping
  double trueFrequency = 0;        // 0: the base frequency
  bool tickNotNormal = false;      // command 40 reports 0xFFFFFFFF while set
  uint32_t reportedTick = 0;       // non-zero: command 40 answers this while acquiring normally
  uint32_t annotationEvery = 0;    // non-zero: an annotation after every this many records
  bool signalEvent = true;         // false: data is pending without the event being signalled
  bool paused = false;             // true: the amplifier produces nothing while it runs
  uint16_t inputWord = 0;          // what the digital input reads
  // Per channel of the set-up; a channel beyond the list gets the default ChannelStandard.
  std::vector<ChannelStandard> standards;
  // A channel that stays at a constant value instead of its sine (-1: none).
  int heldChannel = -1;
  int16_t heldValue = 0;
};

// Driver side.
// The moment the amplifier last signalled the data event (steady clock, nanoseconds since its epoch).
void NoteSignal();
void Note(const char* driver, int32_t command, intptr_t parameter, const void* bytes = nullptr, size_t size = 0);
// The code to fail the command with; 0 for none.
int32_t FailureOf(const char* driver, int32_t command);
AcquisitionSettings Settings();

// Test side.
// What NoteSignal last kept; 0 before the first signal.
int64_t LastSignalNanoseconds();
// Every call since the last Take, oldest first.
std::vector<Call> TakeCalls();
// The commands (and load and unload marks) of one driver since the last Take of the calls; the calls are
// taken.
std::vector<int32_t> TakeCommands(const char* driver);
// Fails every later call of the command with the code (0: no longer); with `times` above 0 only the next
// that many calls.
void FailCommand(const char* driver, int32_t command, int32_t code, int times = 0);
void SetSettings(const AcquisitionSettings& settings);
// Forgets calls, failures and settings.
void Reset();

// The simulated amplifier's sample of a channel at a tick: a sine of (channel + 1) Hz at 256 Hz sampling,
// 1000 units high, with a little deterministic noise.
int16_t SampleValue(int channel, uint32_t tick);

}  // namespace simdriver
