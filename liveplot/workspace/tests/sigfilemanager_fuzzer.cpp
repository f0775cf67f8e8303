// Fuzz target of the trend program's recording accessor: the input describes a small native recording (its
// rate and record length, channels of several trace types with a reformatted montage, body positions of
// the calibration, groups of any type and identifier with their properties and default events, events with
// any samples, times, names and properties), which the suite's writer makes and the accessor opens; its
// sections are then built for record counts up to the file's and beyond, blocks are read and every query is
// asked. The recording is also followed as a recorder grows it: opened live, closed, grown by further
// records, recording starts, sections and stage epochs, and opened live again, with the sections, the
// records offered, the block limit and the change test asked of the grown file. Whatever the recording
// holds, the records offered never exceed the file's, the sections lie in the samples read, the caches hold
// what they report, and a live open ends open or closed.
//
// Input: a byte of records, a byte of layout (record length, rate, montage formula), a byte of channel
// count and one of trace type per channel, a byte of body positions and per position its uid and threshold,
// a byte of groups and per group identifier, type, extent, epoch length, staging type and default events,
// a byte pair of events and per event group, begin, length, time and property bytes; the rest drives the
// operations (a growth: a byte of records and one of events, and per event its group, begin and length).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"
#include "testsupport/fuzzbytes.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsitm.h"
#include "wavestore/testsupport/nativerecording.h"

namespace {

testsupport::TempFolder* g_folder = nullptr;
// A live open waits 100 ms between its attempts: on this clock the waits cost nothing.
platform::TestClock* g_clock = nullptr;

// Identifiers the accessor gives a meaning of its own, two of them in another case, and two of no table.
const char* const kFuzzIds[] = {"6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "3B105C44-0417-4B59-9B0A-5E6AC9291806",
                                "8115D6F8-FD9B-4673-AA6D-59B7369F162F", "F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C",
                                "F6F7A589-F98B-4976-9509-B9764F8DF3B6", "96AE9B24-8B8C-40ff-8A8B-74A704459AE8",
                                "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f", "96AE9B24-8B8C-40FF-8A8B-74A704459AE8",
                                "6FA6EDDB-5D7F-4662-B54A-EBAD88BD4F0F", "AAAAAAAA-1796-405F-8D4A-BAFC8E385163",
                                "12345678-0000-0000-0000-000000000001", ""};
constexpr size_t kIdCount = sizeof kFuzzIds / sizeof kFuzzIds[0];
const char* const kLengths[] = {"10", "30", "1", "86400", "0", "-30", "abc", "nan", "1e9", "0.5"};
const char* const kDurations[] = {"512", "-3", "abc", "99999999999", ""};
const char* const kFormulas[] = {"E1", "E1-E2", "FIR(E1,1,31,0,30)", "SUM(E1,1,1)", "FIR(E1,3,63,1,40)"};
const UINT kTypes[] = {1, 8, 18, 22, 0, 99};

int Quiet(const char*, LONG, BOOL) { return 0; }

// The seeds: a recording at 256 Hz with two recording starts, a section and staging in four 10-s epochs over
// 40 s, a sleep-feature event, body positions and a reformatted montage: in 40 records of 1 s with a
// low-pass montage, or in 47 of the writer's records of 64 samples (shorter than its events) with a bipolar
// one and an epoch length that is no number; each is followed live at its end, grown by 12 records.
std::string Seed(unsigned layout, unsigned epochLength) {
  std::string out;
  auto put = [&](unsigned value) { out += static_cast<char>(value & 0xFF); };
  auto word = [&](unsigned value) {
    put(value);
    put(value >> 8);
  };
  const unsigned quarter = (layout & 1 ? 256 : 64) / 4;  // samples of a quarter record
  put(layout & 1 ? 40 : 47);
  put(layout);
  // Three channels: EEG, body position, ECG; three body positions.
  for (unsigned value : {2u, 0u, 3u, 1u, 3u, 1u, 10u, 5u, 50u, 3u, 30u}) put(value);
  // Groups: recording start, sample section, sleep stages, body position, PAP, sleep feature.
  put(6);
  for (unsigned id : {0u, 1u, 3u, 4u, 5u, 6u}) {
    put(id);
    put(id == 0 ? 0 : id == 1 ? 1 : id == 3 ? 4 : 3);
    put(id == 1 ? 1 : 0);
    put(epochLength);
    put(id == 3 ? 1 : 0);
    put(id >= 4 ? 3 : 0);
  }
  struct Event {
    unsigned group, begin, end;  // samples
    unsigned property;
  };
  const unsigned second = 256;
  const Event events[] = {{0, 0, 0, 0},
                          {1, 0, 40 * second - 1, 0},
                          {0, 20 * second, 20 * second, 0},
                          {2, 0, 10 * second - 1, 0},
                          {2, 10 * second, 20 * second - 1, 0},
                          {2, 20 * second, 30 * second - 1, 0},
                          {2, 30 * second, 40 * second - 1, 0},
                          {5, 2 * second, 3 * second, 0},
                          {3, 3 * second, 5 * second, 1}};
  word(sizeof events / sizeof events[0]);
  for (const Event& e : events) {
    put(e.group);
    word(e.begin / quarter + 4);
    word(e.end - e.begin);
    word(e.begin / second * 16);
    put(e.property);
  }
  // Sections for all records and beyond, blocks, the queries, another scan.
  for (unsigned value : {0u, 40u, 1u, 4u, 1u, 10u, 1u, 2u, 5u, 7u, 2u, 1u, 3u, 6u, 4u, 0u, 5u, 0u, 6u, 16u, 7u, 0u, 0u, 200u})
    put(value);
  // Followed live: grown by 12 records with a recording start and a section over them, then its sections.
  for (unsigned value : {8u, 12u, 2u, 0u, 1u, 0u, 0u, 1u, 1u, 0u, 12u, 0u, 60u}) put(value);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&Quiet);
  // A stored open shows its note after a second, which a slow input may reach.
  uitest::StartToolkit();
  g_folder = new testsupport::TempFolder("sigfilemanager-fuzz");
  g_clock = new platform::TestClock(SYSTEMTIME{2026, 12, 0, 20, 3, 0, 0, 0});
  platform::SetClock(g_clock);
  bedrock::SetModuleFolder(g_folder->path() + "/");
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    std::ofstream(folder + "/seed-staged", std::ios::binary) << Seed(0x01 | 2 << 3, 0);
    std::ofstream(folder + "/seed-sections", std::ios::binary) << Seed(0x00 | 1 << 3, 6);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  testsupport::FuzzBytes in(data, size);
  const LONG records = static_cast<LONG>(in.Byte() % 48);
  const unsigned layout = in.Byte();
  nativerecording::SignalSpec signal;
  // 1-s records of 256 samples, or the writer's 64; a base rate of 256, 250 or 64 Hz.
  signal.samplesRecord = layout & 1 ? 256 : 64;
  const UINT rates[] = {256, 250, 64, 256};
  signal.baseFrequency = rates[(layout >> 1) & 3];
  signal.channels.clear();
  const unsigned channels = in.Byte() % 5 + 1;
  for (unsigned c = 0; c < channels; ++c) {
    CString name;
    name.Format("E%u", c + 1);
    signal.channels.push_back({name, kTypes[in.Byte() % (sizeof kTypes / sizeof kTypes[0])], signal.baseFrequency});
  }
  signal.montages = {{"Formel", {{"A", kFormulas[(layout >> 3) % 5]}, {"B", "E1"}}}};
  const unsigned positions = in.Byte() % 7;
  for (unsigned p = 0; p < positions; ++p) {
    const WORD uid = static_cast<WORD>(in.Byte() % 8);
    signal.bodyPositions.emplace_back(static_cast<WORD>(in.Byte() * 10), "Lage");
    signal.bodyPositionKeys.emplace_back("K", uid);
  }

  std::vector<nativerecording::GroupSpec> groups(in.Byte() % 12);
  for (size_t g = 0; g < groups.size(); ++g) {
    nativerecording::GroupSpec& group = groups[g];
    group.id = kFuzzIds[in.Byte() % kIdCount];
    group.type = in.Byte() % 6;
    group.extent = in.Byte() & 1;
    group.properties = {{"EpochLength", kLengths[in.Byte() % (sizeof kLengths / sizeof kLengths[0])]},
                        {"Type", in.Byte() & 1 ? "Neonate" : "Adult"}};
    const unsigned defaults = in.Byte() % 4;
    if (group.type == 2 || group.type == 3)
      for (unsigned d = 0; d < defaults; ++d) group.defaultEvents.push_back(d == 0 ? "Links" : d == 1 ? "Rechts" : "X");
    group.name.Format("G%u", static_cast<unsigned>(g % 3));
  }
  const LONG perRecord = static_cast<LONG>(signal.samplesRecord);
  std::vector<nativerecording::ItemSpec> items(groups.empty() ? 0 : std::min<unsigned>(in.Word(), 48));
  for (auto& item : items) {
    item.group = static_cast<int>(in.Byte() % groups.size());
    // Begin in quarter records, so that events reach past the file now and then.
    item.begin = static_cast<LONG>(in.Word()) * perRecord / 4 - perRecord;
    item.end = item.begin + static_cast<int16_t>(in.Word());
    item.beginSeconds = static_cast<int16_t>(in.Word()) / 16.0;
    const unsigned property = in.Byte();
    item.name = property & 1 ? "W" : "";
    item.properties = {{"Duration", kDurations[property % (sizeof kDurations / sizeof kDurations[0])]}};
  }

  // In the writer's upper case, so that opening it needs no search of the folder.
  const std::string path = *g_folder / "FUZZ.SIG";
  CSigFile::Delete(path.c_str());
  if (!nativerecording::MakeRecording(path, records, groups, items, signal)) return 0;
  CSigFileManager manager;
  if (!manager.Open(FALSE, path.c_str(), FALSE)) return 0;
  LONG fileRecords = manager.GetSigFile()->GetNumRecords();
  if (manager.GetNumRecordsAvailable() > static_cast<UINT>(fileRecords)) std::abort();
  if (manager.GetBlockLimit() < 10) std::abort();

  auto checkSections = [&](UINT read) {
    tagSECTION* sections = nullptr;
    int count = 0;
    manager.GetSections(&sections, &count);
    if (count < 0 || (count > 0 && sections == nullptr)) std::abort();
    const long long samples = static_cast<long long>(read) * manager.GetSamplesRecord();
    for (int s = 0; s < count; ++s)
      if (sections[s].nEndSample > samples) std::abort();
  };
  // The recording grown as a recorder grows it between two looks, and opened live again.
  auto followLive = [&](unsigned more) {
    if (manager.Open(TRUE, path.c_str(), TRUE) != 1 && manager.GetState() != 0) std::abort();
    manager.Close();
    std::vector<nativerecording::ItemSpec> added(in.Byte() % 6);
    for (auto& item : added) {
      item.group = groups.empty() ? 0 : static_cast<int>(in.Byte() % groups.size());
      item.begin = (fileRecords + static_cast<LONG>(in.Byte() % (more + 2)) - 1) * perRecord;
      item.end = item.begin + static_cast<int16_t>(in.Word());
      item.name = "W";
    }
    if (!nativerecording::GrowRecording(path, static_cast<LONG>(more), added, signal)) return false;
    const int opened = manager.Open(TRUE, path.c_str(), FALSE);
    const int state = manager.GetState();
    if (state != opened || (opened == 1) != (manager.GetSigFile() != nullptr)) std::abort();
    if (opened != 1) return false;
    fileRecords = manager.GetSigFile()->GetNumRecords();
    const UINT available = manager.GetNumRecordsAvailable();
    if (available > static_cast<UINT>(fileRecords)) std::abort();
    if (manager.GetBlockLimit() < 10) std::abort();
    const int changed = manager.CheckFilesChanged();
    if (changed < 0 || changed > 3) std::abort();
    manager.UpdateSections(available);
    checkSections(available);
    return true;
  };
  while (in.Left()) {
    const unsigned op = in.Byte();
    const unsigned a = in.Byte();
    switch (op % 9) {
      case 0: {
        // Up to the file's records and beyond.
        const UINT read = a % (static_cast<UINT>(fileRecords) + 8);
        manager.UpdateSections(read);
        checkSections(read);
        manager.GetStartTime();
        manager.GetDuration();
        break;
      }
      case 1: {
        const int montages[] = {static_cast<int>(a % 3), 1, 0};
        const int channels[] = {static_cast<int>(a / 3 % 3), 0, 0};
        const int withTime[] = {static_cast<int>(a & 1), 0, 1};
        const int first = static_cast<int>(in.Byte() % (fileRecords + 2)) - 1;
        const UINT count = in.Byte() % 12;
        manager.ReadBlock(montages, channels, withTime, 3, first, count);
        float* samples = nullptr;
        UINT held = 0;
        manager.GetChannelSamples(montages[0], channels[0], 0, count, &samples, &held);
        for (UINT i = 0; i < held; ++i) (void)*(volatile float*)&samples[i];
        tagCHANREC* entries = nullptr;
        manager.GetChannelRecords(0, 0, 0, count, &entries, &held);
        for (UINT i = 0; i < held; ++i) (void)*(volatile float*)&entries[i].pSamples[0];
        break;
      }
      case 2: {
        for (UINT i = 0; i < manager.GetNumEventGroups(); ++i) {
          const int g = static_cast<int>(i);
          manager.GetEventGroupName(g);
          for (UINT k = 0; k < manager.GetNumDefaultEventNames(g); ++k) manager.GetDefaultEventName(g, static_cast<int>(k));
          for (UINT k = 0; k < manager.GetNumGroupProperties(g); ++k) manager.GetGroupPropertyKey(g, static_cast<int>(k));
          CStatusItem* copies = nullptr;
          int count = 0;
          manager.GetEventItems(manager.GetEventGroupID(g), a & 1 ? manager.GetEventGroupName(g) : CString(), &copies,
                                &count);
          for (int c = 0; c < count; ++c) copies[c].GetName();
        }
        break;
      }
      case 3: {
        CStatusItem* copies = nullptr;
        int count = 0;
        manager.GetEventItems(kFuzzIds[a % kIdCount], a & 0x80 ? "G1" : "", &copies, &count);
        for (int c = 0; c < count; ++c) copies[c].GetBeginSample();
        manager.GetSleepFeatureDuration(a & 0x40 ? "G0" : "G2");
        UINT* features = nullptr;
        manager.FindSleepFeatureGroups("GRPID_SLEEP_FEAT_CALC", &count, &features);
        for (int c = 0; c < count; ++c) manager.GetEventGroupName(static_cast<int>(features[c]));
        break;
      }
      case 4: {
        UINT count = 0;
        int* thresholds = nullptr;
        int* uids = nullptr;
        CString* names = nullptr;
        CString* keys = nullptr;
        manager.GetBodyPositions(&count, &thresholds, &names, &keys, &uids);
        for (int s = 0; s < CSigFileManager::kBodyPositionSlots; ++s) names[s].GetLength();
        manager.GetBodyPositionEventNames(&count, &names);
        for (UINT n = 0; n < count; ++n) names[n].GetLength();
        manager.GetDefaultBodyPositionNames(&count, &names);
        int* indexes = nullptr;
        manager.GetBodyPositionGroups(&names, &indexes);
        for (int n = 0; n < manager.GetNumBodyPositionGroups(); ++n) manager.GetGroupIDAt(indexes[n]);
        manager.GetPapGroups(&names, &indexes);
        for (int n = 0; n < manager.GetNumPapGroups(); ++n) manager.GetGroupIDAt(indexes[n]);
        int papNames = 0;
        manager.GetPapEventNames(&papNames, &names);
        for (int n = 0; n < papNames; ++n) names[n].GetLength();
        break;
      }
      case 5: {
        tagEPOCH* epochs = nullptr;
        int count = 0;
        manager.GetStageEpochs(&epochs, &count);
        for (int e = 0; e < count; ++e) (void)epochs[e].nEndSample;
        manager.GetStagingType();
        manager.GetEpochLength();
        break;
      }
      case 6: {
        const int montage = static_cast<int>(a % 4);
        int count = 0;
        int* indexes = nullptr;
        manager.FindChannelsOfType(montage, a & 0x10 ? "POS" : "EEG", &count, &indexes);
        for (int c = 0; c < count; ++c) manager.GetChannelLabel(montage, indexes[c]);
        for (UINT c = 0; c < manager.GetNumChannels(montage) + 1; ++c) {
          manager.GetChannelTrueFrequency(montage, static_cast<int>(c));
          manager.GetChannelType(montage, static_cast<int>(c));
          manager.GetChannelUnit(montage, static_cast<int>(c));
        }
        break;
      }
      case 7:
        // Opened again: a new scan over the same recording.
        manager.Open(FALSE, path.c_str(), TRUE);
        break;
      default:
        if (!followLive(a % 24)) {
          manager.Close();
          return 0;
        }
        break;
    }
  }
  manager.Close();
  return 0;
}
