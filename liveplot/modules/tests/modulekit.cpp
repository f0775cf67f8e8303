/*
 * Writes recordings made of sections with pauses and drives modules over them in a fixed order of
 * calls. The recording's constructor turns the sections into events, first records and start
 * seconds and keeps the signal, so that Grow appends samples from the same source. A run is Bind,
 * then Prepare, then one or more passes; Prepare sets m_next, and each pass begins its block there
 * and moves it on. Within a pass, reading and processing happen on a worker thread while the
 * caller waits or runs its own function, and alarms are checked after the worker has ended. The
 * last functions compare a module's record or texts before and after calls that must not change
 * them.
 */
#include "modulekit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "wavestore/model/stsgroup.h"

namespace modulekit {

namespace {

// The section groups the kit writes: the recording start and the push-button section, whose events the
// status reader leaves as they are.
constexpr char kRecordingStartId[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";
constexpr char kPushButtonSectionId[] = "8115D6F8-FD9B-4673-AA6D-59B7369F162F";

// The thread's entry point. The parameter points to a function object that the caller owns and
// must keep alive until the thread ends; OnWorker does so by waiting for the thread.
DWORD RunWork(LPVOID parameter) {
  (*static_cast<const std::function<void()>*>(parameter))();
  return 0;
}

}  // namespace

// Pauses hold no records: sections of 60 s, a pause of 30 s and 60 s give 120 records over 150
// seconds.
LONG RecordsOf(const std::vector<SectionSpec>& sections) {
  LONG records = 0;
  for (const SectionSpec& section : sections) records += section.seconds;
  return records;
}

// Each section includes its start and excludes its end. With 60 s of data, a pause of 30 s and
// another 60 s, second 59.9 lies within, 60 does not, 90 does and 150 does not.
bool WithinSections(const std::vector<SectionSpec>& sections, double second) {
  double start = 0;
  for (const SectionSpec& section : sections) {
    if (second >= start && second < start + section.seconds) return true;
    start += static_cast<double>(section.seconds + section.pause);
  }
  return false;
}

// The table moves into the returned function and lives as long as it does. The sign is tested
// before the cast, because a negative second would become a huge index.
SampleValue PerSecond(std::vector<float> values) {
  return [values = std::move(values)](UINT, LONG second, LONG) {
    return second >= 0 && static_cast<size_t>(second) < values.size() ? values[static_cast<size_t>(second)] : 0.0f;
  };
}

nativerecording::SignalSpec KitSignal(const SampleValue& value) {
  nativerecording::SignalSpec signal;
  signal.channels = {{"C3", 1, kRate}, {"C4", 1, kRate}, {"EKG", 8, kRate}};
  signal.samplesRecord = kSamplesRecord;
  // A converter of 0.1 units a count, so that values of a tenth are stored exactly.
  signal.adMin = -32768;
  signal.worldMin = -3276.8f;
  signal.adMax = 32767;
  signal.worldMax = 3276.7f;
  if (value)
    signal.value = [value](UINT channel, LONG sample) {
      // Splits the running sample number into second and position: sample 600 is second 2, sample
      // 88.
      return value(channel, sample / kSamplesRecord, sample % kSamplesRecord);
    };
  return signal;
}

// The R wave peaks 0.2 s into each period, so a period of 0.8 puts beats at 0.2, 1.0 and 1.8 s.
// The T wave is centred at 0.45 s; a period shorter than about 0.6 s cuts it off.
SampleValue SyntheticEcg(double period) {
  return [period](UINT channel, LONG second, LONG sample) {
    if (channel != kEkgChannel || period <= 0) return 0.0f;
    const double t = second + sample / 256.0;
    const double phase = std::fmod(t, period);
    // A bell curve with its peak at `at`; one `width` away it has fallen to about 0.61 of the
    // height.
    auto wave = [phase](double at, double width, double height) {
      const double x = (phase - at) / width;
      return height * std::exp(-0.5 * x * x);
    };
    // The noise depends on second and sample alone, so writing the same sample again gives the
    // same value. The unsigned product wraps by definition; its upper 16 bits give -1 to just
    // under 1, which is -15 to nearly 15 microvolts.
    const unsigned hash = static_cast<unsigned>(second * 7919 + sample * 104729) * 2654435761u;
    return static_cast<float>(wave(0.1, 0.02, 80) - wave(0.18, 0.008, 120) + wave(0.2, 0.012, 900) -
                              wave(0.225, 0.01, 200) + wave(0.45, 0.05, 220) + 15 * ((hash >> 16) / 32768.0 - 1.0));
  };
}

SignalShape KitChannels(std::vector<nativerecording::ChannelSpec> channels) {
  return [channels = std::move(channels)](nativerecording::SignalSpec& signal) { signal.channels = channels; };
}

// ---- KitRecording -----------------------------------------------------------------------------------------------

KitRecording::KitRecording(std::string path, std::vector<SectionSpec> sections, SampleValue value, LONG records,
                           std::vector<nativerecording::GroupSpec> groups, std::vector<nativerecording::ItemSpec> items,
                           const SignalShape& shape)
    : m_path(std::move(path)), m_sections(std::move(sections)), m_signal(KitSignal(value)) {
  // The shape runs before anything is written, and the changed signal is kept, so records appended
  // later have the same channels.
  if (shape) shape(m_signal);
  // The kit's groups come first because the events below name them by index 0 and 1; a test's own
  // groups therefore start at 2.
  std::vector<nativerecording::GroupSpec> all = {{kRecordingStartId, "Aufzeichnungsbeginn", 0, 0, 7, 0},
                                                 {kPushButtonSectionId, "Taster", 1, 0, 7, 1}};
  all.insert(all.end(), groups.begin(), groups.end());
  std::vector<nativerecording::ItemSpec> events;
  LONG record = 0;
  double seconds = 0;
  for (const SectionSpec& section : m_sections) {
    m_firstRecords.push_back(record);
    m_startSeconds.push_back(seconds);
    const LONG begin = record * kSamplesRecord;
    nativerecording::ItemSpec start{0, begin, begin, ""};
    start.beginSeconds = seconds;
    // The last sample is included, hence the -1: a first section of 60 s spans samples 0 to 15359,
    // and the next one begins at 15360.
    nativerecording::ItemSpec span{1, begin, begin + section.seconds * kSamplesRecord - 1, ""};
    span.beginSeconds = seconds;
    events.push_back(start);
    events.push_back(span);
    // Records and seconds drift apart at each pause: after 60 s of data and a pause of 30 s the
    // next section starts at record 60 but at second 90.
    record += section.seconds;
    seconds += static_cast<double>(section.seconds + section.pause);
  }
  events.insert(events.end(), items.begin(), items.end());
  m_total = record;
  // A negative number means all records, and a number beyond the sections' end is cut to it.
  m_records = records < 0 ? m_total : std::min(records, m_total);
  // Copies, because the function below is stored in the signal and must not depend on the address
  // of this object.
  const std::vector<LONG> firsts = m_firstRecords;
  const std::vector<double> starts = m_startSeconds;
  m_signal.recordSeconds = [firsts, starts](LONG r) {
    size_t k = 0;
    while (k + 1 < firsts.size() && r >= firsts[k + 1]) ++k;
    // Uses the last section that starts at or before the record. With first records 0 and 60 and
    // starts 0 and 90, record 75 lies at 90 + 15 = 105 s. Without sections a record's number is
    // its second.
    return starts.empty() ? static_cast<double>(r) : starts[k] + static_cast<double>(r - firsts[k]);
  };
  m_written = nativerecording::MakeRecording(m_path, m_records, all, events, m_signal);
}

bool KitRecording::Open(CSigFileManager& manager) const { return manager.Open(FALSE, m_path.c_str(), TRUE) == 1; }

bool KitRecording::Grow(CSigFileManager& manager, LONG records) {
  // With 120 records in the sections and 100 written, a request for 30 adds 20. When nothing is
  // left to add, the recording is only opened again.
  const LONG added = std::min(records, m_total - m_records);
  if (added > 0 && !nativerecording::AppendRecords(m_path, added, m_signal)) return false;
  m_records += std::max(added, 0);
  return Open(manager);
}

// ---- KitWorkspace -----------------------------------------------------------------------------------------------

void KitWorkspace::OnWorker(const std::function<void()>& work, const std::function<void()>& meanwhile) {
  // Without `meanwhile` the value starts at 1 and the worker does not wait; with it the worker is
  // held until the first call has returned.
  std::atomic<int> begun{meanwhile ? 0 : 1};
  const std::function<void()> afterBegun = [&] {
    // Returns at once if the value has already changed, so a notification sent before the worker
    // gets here is not lost.
    begun.wait(0);
    work();
  };
  HANDLE thread = ::CreateThread(nullptr, 0, &RunWork, const_cast<std::function<void()>*>(&afterBegun), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  if (meanwhile) {
    // One call is certain before the work begins, however short the work is; the loop then polls
    // with a timeout of 0 and calls again until the thread has ended.
    meanwhile();
    begun.store(1);
    begun.notify_one();
    while (::WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) meanwhile();
  }
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
}

void KitWorkspace::Bind() {
  for (CModule* module : m_modules) {
    // The accessor is set first, so that the module has it when AttachToRecording is called.
    module->SetSigFileManager(&m_manager);
    module->SetWorkspaceName(m_name);
    module->AttachToRecording();
  }
}

bool KitWorkspace::Prepare() {
  bool initialised = true;
  bool fromStart = false;
  // The largest UINT marks that no started module has been seen yet.
  UINT resume = std::numeric_limits<UINT>::max();
  for (CModule* module : m_modules) {
    if (module->GetCalcState() != 0) {
      resume = std::min(resume, module->GetProcessedEnd());
      continue;
    }
    fromStart = true;
    if (module->IsInitialized()) module->ClearInitialized();
    // A failure is only noted, so the remaining modules are still prepared.
    if (!module->InitCalculation()) initialised = false;
  }
  // Started modules that ended at 120 and 180 resume at 120. One module that has not started sends
  // the run back to record 0, and so does an empty workspace.
  m_next = fromStart || resume == std::numeric_limits<UINT>::max() ? 0 : resume;
  return initialised;
}

UINT KitWorkspace::Pass(UINT records, const std::function<void()>& meanwhile) {
  const UINT available = m_manager.GetNumRecordsAvailable();
  const UINT first = m_next;
  // The comparison comes first because available - first is unsigned and would wrap. With 300
  // records available and 240 next, a request for 100 gives 60.
  const UINT count = first < available ? std::min(records, available - first) : 0;
  // The channels of the modules fed by one, each read once.
  // A heart-rate module takes its channel per record with the records' times.
  std::vector<int> montages, channels, withTime;
  for (CModule* module : m_modules) {
    int type = 0, montage = -1, channel = -1;
    module->GetTypeAndSource(&type, &montage, &channel);
    // A module without a montage adds nothing to the read but still gets its ProcessBlock below.
    if (montage < 0) continue;
    // Part of the key: one channel used by a heart-rate module and another kind is listed twice,
    // once with times and once without.
    const int perRecord = type == kModuleHeartRate ? 1 : 0;
    bool known = false;
    for (size_t i = 0; i < montages.size(); ++i)
      known = known || (montages[i] == montage && channels[i] == channel && withTime[i] == perRecord);
    if (!known) {
      montages.push_back(montage);
      channels.push_back(channel);
      withTime.push_back(perRecord);
    }
  }
  // Starts as success, so a pass with nothing to read meets the check below.
  int read = 1;
  OnWorker([&] {
    // The sections are brought up to the end of the block before it is read and processed.
    m_manager.UpdateSections(first + count);
    if (count > 0 && !montages.empty())
      read = m_manager.ReadBlock(montages.data(), channels.data(), withTime.data(), static_cast<UINT>(montages.size()),
                                 static_cast<int>(first), count);
    for (CModule* module : m_modules) module->ProcessBlock(first, count);
  }, meanwhile);
  EXPECT_EQ(read, 1) << "the block from record " << first;
  m_next = first + count;
  // The worker has ended by now, so no module is checked while it processes.
  for (CModule* module : m_modules) module->CheckAlarm();
  return count;
}

void KitWorkspace::PassToEnd(UINT records) {
  // The second condition ends the loop when `records` is 0, where m_next would stay in place for
  // good.
  while (m_next < m_manager.GetNumRecordsAvailable() && Pass(records) > 0) {
  }
}

// ---- Records ----------------------------------------------------------------------------------------------------

int LoadFailure(const std::vector<BYTE>& record) {
  try {
    LoadModuleRecord(record);
  } catch (CArchiveException* e) {
    // The cause is copied out first, because Delete frees the exception.
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return 0;
}

std::vector<BYTE> Patched(std::vector<BYTE> record, size_t offset, LONG value) {
  // Changes the caller's copy only. The four bytes must lie within the record, which is not
  // checked here; memcpy allows an offset that is not aligned.
  std::memcpy(&record[offset], &value, sizeof value);
  return record;
}

std::vector<std::string> ValueTexts(CModule& module) {
  std::vector<std::string> texts;
  const int length = module.GetDataLength();
  for (int step = 0; step < length; ++step) {
    CString text;
    module.GetValueText(text, static_cast<UINT>(step), 0);
    texts.emplace_back(text.GetString());
  }
  return texts;
}

// ---- The checks every kind passes -------------------------------------------------------------------------------

void ExpectWindowlessAnswers(CModule& module) {
  const std::vector<BYTE> before = StoreModuleRecord(module);
  EXPECT_EQ(module.GetValueTextWidth(), 0);
  EXPECT_EQ(module.GetXAxisPlacement(), 0);
  EXPECT_EQ(module.IsCursorVisible(), 0);
  EXPECT_EQ(module.IsSectionMarked(), 0);
  module.DisplayCursor(5, 0);
  module.MarkSection(2, 8, 1);
  module.SetXRange(0, 100);
  module.SetTimeScale(2.0f);
  module.SetTimeMode(1);
  module.SetLargeFont(1);
  module.SetNumXTicks(1);
  module.SetYAxisPlacement(40);
  module.SetCurrentTool(2);
  module.MoveGraph(0, 0, 300, 100);
  module.SendKeyDown(VK_RIGHT);
  EXPECT_EQ(module.IsCursorVisible(), 0);
  EXPECT_EQ(module.IsSectionMarked(), 0);
  EXPECT_EQ(module.GetCursor(), 0);
  EXPECT_EQ(module.GetValueTextWidth(), 0);
  EXPECT_EQ(module.GetXAxisPlacement(), 0);
  module.HideSection();
  // The outputs of the window's ranges stay as they were.
  double from = -7, to = -7, step = -7;
  module.GetRectSection(&from, &to);
  EXPECT_EQ(from, -7);
  EXPECT_EQ(to, -7);
  module.GetXRange(&from, &to);
  EXPECT_EQ(from, -7);
  EXPECT_EQ(to, -7);
  module.GetXDataRange(&from, &to, &step);
  EXPECT_EQ(from, -7);
  EXPECT_EQ(step, -7);
  module.SetLargeFont(0);
  EXPECT_EQ(StoreModuleRecord(module), before);
}

void ExpectIdleBlockKeepsValues(KitWorkspace& workspace, CModule& module) {
  // These preconditions leave only this function when they fail; the calling test goes on.
  ASSERT_NE(module.GetCalcState(), 0);
  const UINT end = module.GetProcessedEnd();
  ASSERT_EQ(end, workspace.GetNextRecord()) << "the module has not taken in every record handed";
  const std::vector<std::string> before = ValueTexts(module);
  ASSERT_FALSE(before.empty());
  KitWorkspace::OnWorker([&] { module.ProcessBlock(end, 0); });
  EXPECT_EQ(module.GetCalcState(), 2);
  EXPECT_EQ(module.GetProcessedEnd(), end);
  module.CheckAlarm();
  EXPECT_EQ(ValueTexts(module), before);
}

}  // namespace modulekit
