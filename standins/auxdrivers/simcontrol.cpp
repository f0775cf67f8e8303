/*
 * Keeps one state behind one lock: the log of driver calls, the failures to inject and the
 * amplifier's settings. Drivers write the log through Note and ask FailureOf and Settings how to
 * behave; tests prepare failures and settings beforehand and take the log afterwards. The time of
 * the last signal is kept apart in an atomic, which Reset leaves alone. SampleValue uses no state,
 * so a test can compute the expected samples itself.
 */
#include "simcontrol.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace simdriver {
namespace {

struct State {
  std::mutex lock;
  std::vector<Call> calls;
  std::map<std::pair<std::string, int32_t>, int32_t> failures;
  // Failures that end after this many calls (absent: they last).
  std::map<std::pair<std::string, int32_t>, int> failuresLeft;
  AcquisitionSettings settings;
};

State& Shared() {
  static State* state = new State;  // never destroyed: drivers unload after the program's statics go
  return *state;
}

// A log that nobody takes must not grow without end while an acquisition runs.
constexpr size_t kMostCalls = 100000;

}  // namespace

void Note(const char* driver, int32_t command, intptr_t parameter, const void* bytes, size_t size) {
  State& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  // A full log keeps its oldest entries and drops new ones until it is taken or reset.
  if (s.calls.size() >= kMostCalls) return;
  Call call{driver, command, parameter, {}};
  if (bytes && size) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    call.bytes.assign(first, first + size);
  }
  s.calls.push_back(std::move(call));
}

int32_t FailureOf(const char* driver, int32_t command) {
  State& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.failures.find({driver, command});
  if (it == s.failures.end()) return 0;
  const int32_t code = it->second;
  auto left = s.failuresLeft.find({driver, command});
  // With a count of 2, the first call lowers it to 1; the second lowers it to 0, still fails, and
  // removes both entries, so the third gets 0. The code is copied beforehand because the erase
  // invalidates the iterator.
  if (left != s.failuresLeft.end() && --left->second <= 0) {
    s.failuresLeft.erase(left);
    s.failures.erase(it);
  }
  return code;
}

AcquisitionSettings Settings() {
  State& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.settings;
}

std::vector<Call> TakeCalls() {
  State& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  return std::exchange(s.calls, {});
}

std::vector<int32_t> TakeCommands(const char* driver) {
  std::vector<int32_t> commands;
  for (const Call& call : TakeCalls())
    if (call.driver == driver) commands.push_back(call.command);
  return commands;
}

void FailCommand(const char* driver, int32_t command, int32_t code, int times) {
  State& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  // A former count goes first; otherwise a new lasting failure would end after the earlier number
  // of calls.
  s.failuresLeft.erase({driver, command});
  if (code)
    s.failures[{driver, command}] = code;
  else
    s.failures.erase({driver, command});
  if (code && times > 0) s.failuresLeft[{driver, command}] = times;
}

namespace {
std::atomic<int64_t> g_lastSignal{0};
}  // namespace

void NoteSignal() {
  g_lastSignal = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
}

int64_t LastSignalNanoseconds() { return g_lastSignal.load(); }

void SetSettings(const AcquisitionSettings& settings) {
  State& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  s.settings = settings;
}

void Reset() {
  State& s = Shared();
  std::lock_guard<std::mutex> guard(s.lock);
  s.calls.clear();
  s.failures.clear();
  s.failuresLeft.clear();
  s.settings = AcquisitionSettings();
}

// Channel 0 at tick 64 has a sine of 1000 and a noise of 4, giving 1004. The sine repeats every
// 256 ticks on every channel, because channel + 1 whole periods fit in them; the noise is computed
// from the full tick.
int16_t SampleValue(int channel, uint32_t tick) {
  const double pi = 3.14159265358979323846;
  const double sine = 1000.0 * std::sin(2.0 * pi * (channel + 1) * (tick % 256) / 256.0);
  // Noise of -8 to 7 from a small hash of channel and tick: the same every run.
  uint32_t h = tick * 2654435761u ^ static_cast<uint32_t>(channel) * 40503u;
  h ^= h >> 15;
  const int noise = static_cast<int>(h & 15) - 8;
  return static_cast<int16_t>(std::lround(sine) + noise);
}

}  // namespace simdriver
