// Fuzz target of the standard module's analyses over the events and the samples of a recording: the input
// describes a recording of the module kit (sections with pauses, sleep staging with an epoch left out now
// and then, events of the module's group with any begin, length, name and property text, the channels'
// samples) and a module on that group or on channel C3 (data type, analysis, modes, windows, statistics,
// selected events, graph type), which the kit's writer and the recording accessor make and the module is
// fed in blocks of the input's sizes, the accessor reading each block as the refresh does. Whatever the
// events and samples hold, the module computes and answers its texts without fault; a channel module, and
// with events in time order whose samples follow their times an event or property module, gives the trend
// fed in blocks that it gives fed at once.
//
// Input: a byte of flags (damage, staging, property module, selection, channel module), the sections
// (count, then seconds and pause of each), the epoch length and an epoch to leave out, the events (count,
// then per event the seconds to the next, its length, name and property text, and with damage a shift of
// its first sample and of its length), the settings (analysis, count mode and unit, unit seconds, windows
// and steps, duration mode, the statistics, value mode, graph type and pair mode), for a channel module
// eight bytes the samples are made of, then the block sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "stdmodulefixture.h"
#include "testsupport/fuzzbytes.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"

namespace {

testsupport::TempFolder* g_stdFolder = nullptr;

const char* const kStdFuzzNames[] = {"A", "B", "C", ""};
const char* const kStdFuzzTexts[] = {"Up", "QuietWake", "7.5", "abc", "-3e2", "nan", "1e400", "", " 4"};
const int kStdFuzzEpochs[] = {10, 30, 20, 1};

int QuietStd(const char*, LONG, BOOL) { return 0; }

// The seeds: two sections with a pause and events in both, counted per window in blocks of 7; and a staged
// recording counted per epoch in blocks of 3.
std::string StdSeed(bool staged) {
  std::string out;
  auto put = [&](unsigned value) { out += static_cast<char>(value & 0xFF); };
  put(staged ? 0x02 : 0x08);
  if (staged) {
    for (unsigned value : {0u, 89u, 0u}) put(value);
  } else {
    for (unsigned value : {1u, 69u, 20u, 39u, 0u}) put(value);
  }
  put(1);
  put(staged ? 2 : 255);
  put(12);
  // Events 6 s apart, every third an eighth of a second after the one before.
  for (unsigned e = 0; e < 12; ++e)
    for (unsigned value : {e % 3 ? 96u : 2u, 4u + e, e}) put(value);
  // Count per window of 20 s every 5 s, or per epoch.
  for (unsigned value : {2u, staged ? 4u : 3u, 0u, 20u, 19u, 4u, 0u, 0u, 0u, 0u}) put(value);
  for (unsigned value : {7u, 3u, 11u}) put(value);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&QuietStd);
  // A stored open shows its note after a second, which a slow input may reach.
  uitest::StartToolkit();
  g_stdFolder = new testsupport::TempFolder("stdmodule-fuzz");
  bedrock::SetModuleFolder(g_stdFolder->path() + "/");
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    std::ofstream(folder + "/seed-windows", std::ios::binary) << StdSeed(false);
    std::ofstream(folder + "/seed-epochs", std::ios::binary) << StdSeed(true);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  testsupport::FuzzBytes in(data, size);
  const unsigned flags = in.Byte();
  const bool damage = flags & 1, staged = flags & 2, property = flags & 4, channel = flags & 32;
  std::vector<modulekit::SectionSpec> sections(in.Byte() % 3 + 1);
  for (modulekit::SectionSpec& section : sections) {
    section.seconds = static_cast<LONG>(in.Byte() % 90 + 1);
    section.pause = static_cast<LONG>(in.Byte() % 40);
  }
  stdmoduletest::StagingSpec staging;
  const int epoch = kStdFuzzEpochs[in.Byte() % 4];
  const unsigned leftOut = in.Byte();
  const LONG records = modulekit::RecordsOf(sections);
  if (staged) {
    staging.epoch = epoch;
    for (LONG start = 0, n = 0; start + epoch <= records; start += epoch, ++n)
      if (static_cast<unsigned>(n) != leftOut) staging.starts.push_back(start);
  }

  // The events, in time order; without damage only within the sections, their first samples at their times.
  std::vector<nativerecording::ItemSpec> items;
  const unsigned events = in.Byte() % 48;
  double second = 0;
  for (unsigned e = 0; e < events; ++e) {
    second += in.Byte() / 16.0;
    stdmoduletest::EventSpec event;
    event.second = second;
    event.seconds = (in.Byte() + 1) / 4.0;
    const unsigned text = in.Byte();
    event.name = kStdFuzzNames[text % 4];
    event.properties = {{"Stage", kStdFuzzTexts[(text / 4) % (sizeof kStdFuzzTexts / sizeof kStdFuzzTexts[0])]}};
    LONG begin = stdmoduletest::SampleAt(sections, second);
    // A moment in a pause has no sample of its own.
    if (!damage && !modulekit::WithinSections(sections, second)) continue;
    nativerecording::ItemSpec item = stdmoduletest::EventItem(event, begin);
    if (damage) {
      item.begin += static_cast<int16_t>(in.Word());
      item.end = item.begin + static_cast<int16_t>(in.Word());
      item.beginSeconds = static_cast<int16_t>(in.Word()) / 8.0;
    }
    items.push_back(item);
  }
  std::vector<nativerecording::GroupSpec> groups = {stdmoduletest::EventGroup({"A", "B", "C"})};
  if (staged) {
    CString length;
    length.Format("%d", staging.epoch);
    groups.push_back(nativerecording::StageGroup({{"EpochLength", length}}));
    for (LONG start : staging.starts) {
      nativerecording::ItemSpec epochItem{3, start * 256, (start + staging.epoch) * 256 - 1, "W"};
      epochItem.beginSeconds = stdmoduletest::SecondOfRecord(sections, start);
      items.push_back(epochItem);
    }
  }

  // The module's settings.
  tagSTDANALYSIS a;
  a.nAnalysisType = static_cast<int>(in.Byte() % 5) - (property ? 0 : 1);
  a.nCountMode = static_cast<int>(in.Byte() % 5) - 1;
  a.nCountUnit = static_cast<int>(in.Byte() % 5) - 1;
  a.nCountUnitSeconds = static_cast<int>(in.Byte());
  a.nCountWindowLength = a.nDurationWindowLength = a.nValueWindowLength = static_cast<int>(in.Byte() % 100) + 1;
  a.nCountRefreshRate = a.nDurationRefreshRate = a.nValueStepLength = static_cast<int>(in.Byte() % 40) + 1;
  a.nDurationMode = static_cast<int>(in.Byte() % 4) - 1;
  a.nDurationStatistic = a.nWindowDurationStatistic = a.nWindowValueStatistic = a.nEpochValueStatistic =
      static_cast<int>(in.Byte() % 4) - 1;
  a.nValueMode = static_cast<int>(in.Byte() % 4) - 1;
  const unsigned display = in.Byte();
  const unsigned selected = (flags >> 3) & 3;
  // A channel's samples: each second's samples step through eight values, a second of its own.
  modulekit::SampleValue samples = nullptr;
  if (channel) {
    a.nAnalysisType = kStdValue;
    std::vector<float> table(8);
    for (float& value : table) value = (static_cast<float>(in.Byte()) - 128.0f) / 2.0f;
    samples = [table](UINT c, LONG second, LONG sample) {
      return table[static_cast<size_t>(second * 3 + sample / 32 + static_cast<LONG>(c)) % table.size()];
    };
  }

  const std::string path = *g_stdFolder / "STDFUZZ.SIG";
  CSigFile::Delete(path.c_str());
  modulekit::KitRecording recording(path, sections, samples, -1, groups, items);
  if (!recording.IsWritten()) return 0;
  CSigFileManager manager;
  if (!recording.Open(manager)) return 0;

  auto setUp = [&](CTestStdModule& module) {
    module.SetDefaults();
    tagSTDSETTINGS& s = module.Settings();
    s.nDataType = channel ? kStdDataChannel : property ? kStdDataProperty : kStdDataEvent;
    s.strChannelLabel = "C3";
    s.SetGroupId(stdmoduletest::kGroupId);
    s.strEventGroupName = s.strPropertyGroupName = stdmoduletest::kGroupName;
    s.strPropertyName = "Stage";
    for (unsigned n = 0; n < selected; ++n) (property ? s.propertyEvents : s.events).names.push_back(kStdFuzzNames[n]);
    (property ? s.propertyEvents : s.events).indexes.assign(selected, -1);
    s.analysis = a;
    s.nGraphType = static_cast<int>(display % 5);
    s.bPairMode = (display >> 3) & 1;
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    return module.InitCalculation() == 1;
  };
  // Fed at once, then in the input's blocks.
  auto feed = [&](CTestStdModule& module, bool whole) {
    const UINT available = manager.GetNumRecordsAvailable();
    const int montage = 0, c3 = 0, withTime = 0;
    for (UINT next = 0; next < available;) {
      const UINT block = whole ? available : in.Byte() % 24 + 1;
      const UINT count = std::min(block, available - next);
      manager.UpdateSections(next + count);
      if (channel && !manager.ReadBlock(&montage, &c3, &withTime, 1, static_cast<int>(next), count)) std::abort();
      module.ProcessBlock(next, count);
      module.CheckAlarm();
      if (module.GetDataLength() > manager.GetDuration()) std::abort();
      next += count;
    }
    return stdmoduletest::TrendOf(module);
  };
  CTestStdModule whole, blocks;
  if (!setUp(whole) || !setUp(blocks)) return 0;
  const stdmoduletest::Trend expected = feed(whole, true);
  const stdmoduletest::Trend fed = feed(blocks, false);
  if ((channel || !damage) && !(fed == expected)) std::abort();
  CString text;
  whole.GetDescription(text);
  for (UINT step = 0; step < static_cast<UINT>(whole.GetDataLength()); ++step) whole.GetValueText(text, step, 0);
  return 0;
}
