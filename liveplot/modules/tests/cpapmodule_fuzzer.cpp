// Fuzz target of the PAP pressure module's calculation over the pressure channel, the names of a PAP
// group's events and the "PAP" property of staging markers: the input describes a recording of the module
// kit with a pressure channel (sections with pauses, sleep staging with an epoch left out now and then,
// events of the PAP group and markers with any name and property text, the channel's samples) and a module
// on one of the sources (window length, epoch flag), which the kit's writer and the recording accessor make
// and the module is fed in blocks of the input's sizes, the accessor reading each block as the refresh
// does. Whatever the names, texts and samples hold, the module computes and answers its texts without
// fault, never knows more seconds than the recording has, and gives the trend fed in blocks that it gives
// fed at once (events: when they lie in time order within the sections; a staged channel: in blocks of two
// epochs and more, as the refresh hands them).
//
// Input: a byte of flags (damage, staging, epoch flag, source in the next two bits), the sections (count,
// then seconds and pause of each), the epoch length and an epoch to leave out, the events (count, then per
// event the seconds to the next and its text, and with damage a shift of its first sample and of its
// time), the window length, eight bytes the samples are made of, then the block sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "modulekit.h"
#include "platform/ui/testdriver.h"
#include "stdmodulefixture.h"
#include "testsupport/fuzzbytes.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"

namespace {

testsupport::TempFolder* g_cpapFolder = nullptr;

// The texts an event is named with and a marker's property holds.
const char* const kCpapFuzzTexts[] = {"CPAP:8",    "Bilevel:14,6", "CPAP:12.5", "Titration", "X:",    "P:-3e2",
                                      "P:nan",     "P:1e400",      "P: 4,",     "P:,7",      "7.5,5", "",
                                      "CPAP:0x1F", "P:9,8,7",      ":",         "P:+3.25"};
constexpr size_t kCpapFuzzTextCount = sizeof kCpapFuzzTexts / sizeof kCpapFuzzTexts[0];
const int kCpapFuzzEpochs[] = {30, 10, 20, 60};

int QuietCpap(const char*, LONG, BOOL) { return 0; }

// The seeds: the events of two sections with a pause; the staged markers; the channel over 10-s windows.
std::string CpapSeed(unsigned source) {
  std::string out;
  auto put = [&](unsigned value) { out += static_cast<char>(value & 0xFF); };
  put((source << 3) | (source == CDedModuleCPAP::kSourceMarkers ? 0x02 : 0));
  for (unsigned value : {1u, 69u, 20u, 39u, 0u}) put(value);
  put(0);
  put(255);
  put(10);
  for (unsigned e = 0; e < 10; ++e)
    for (unsigned value : {e % 3 ? 96u : 7u, e}) put(value);
  put(10);
  for (unsigned value : {10u, 200u, 30u, 90u, 150u, 60u, 5u, 255u}) put(value);
  for (unsigned value : {7u, 3u, 11u}) put(value);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&QuietCpap);
  // A stored open shows its note after a second, which a slow input may reach.
  uitest::StartToolkit();
  g_cpapFolder = new testsupport::TempFolder("cpapmodule-fuzz");
  bedrock::SetModuleFolder(g_cpapFolder->path() + "/");
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    for (unsigned source : {0u, 1u, 2u})
      std::ofstream(folder + "/seed-source-" + std::to_string(source), std::ios::binary) << CpapSeed(source);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  testsupport::FuzzBytes in(data, size);
  const unsigned flags = in.Byte();
  const bool damage = flags & 1, staged = flags & 2, overEpoch = flags & 4;
  const int source = static_cast<int>((flags >> 3) % 3);
  std::vector<modulekit::SectionSpec> sections(in.Byte() % 3 + 1);
  for (modulekit::SectionSpec& section : sections) {
    section.seconds = static_cast<LONG>(in.Byte() % 90 + 1);
    section.pause = static_cast<LONG>(in.Byte() % 40);
  }
  const int epoch = kCpapFuzzEpochs[in.Byte() % 4];
  const unsigned leftOut = in.Byte();
  const LONG records = modulekit::RecordsOf(sections);

  // The PAP group's events in time order; without damage only within the sections, their first samples at
  // their times. Each event's text also names the staging marker of the epoch it falls in.
  std::vector<nativerecording::ItemSpec> items;
  std::vector<const char*> texts;
  const unsigned events = in.Byte() % 48;
  double second = 0;
  for (unsigned e = 0; e < events; ++e) {
    second += in.Byte() / 16.0;
    const char* text = kCpapFuzzTexts[in.Byte() % kCpapFuzzTextCount];
    texts.push_back(text);
    if (!damage && !modulekit::WithinSections(sections, second)) continue;
    nativerecording::ItemSpec item{2, stdmoduletest::SampleAt(sections, second), 0, text};
    item.end = item.begin;
    item.beginSeconds = second;
    if (damage) {
      item.begin += static_cast<int16_t>(in.Word());
      item.end = item.begin;
      item.beginSeconds = static_cast<int16_t>(in.Word()) / 8.0;
    }
    items.push_back(item);
  }
  std::vector<nativerecording::GroupSpec> groups = {{StsGroupId::kPap, "Titration", 3, 0, 7, 0}};
  if (staged) {
    CString length;
    length.Format("%d", epoch);
    groups.push_back(nativerecording::StageGroup({{"EpochLength", length}}));
    LONG n = 0;
    for (LONG start = 0; start + epoch <= records; start += epoch, ++n) {
      if (static_cast<unsigned>(n) == leftOut) continue;
      nativerecording::ItemSpec marker{3, start * 256, (start + epoch) * 256 - 1, "W"};
      marker.beginSeconds = stdmoduletest::SecondOfRecord(sections, start);
      marker.properties = {{"PAP", texts.empty() ? "" : texts[static_cast<size_t>(n) % texts.size()]}};
      items.push_back(marker);
    }
  }
  const int window = static_cast<int>(in.Byte() % 70);
  std::vector<float> table(8);
  for (float& value : table) value = static_cast<float>(in.Byte()) / 8.0f;
  const modulekit::SampleValue samples = [table](UINT c, LONG at, LONG sample) {
    return table[static_cast<size_t>(at * 3 + sample / 32 + static_cast<LONG>(c)) % table.size()];
  };

  const std::string path = *g_cpapFolder / "CPAPFUZZ.SIG";
  CSigFile::Delete(path.c_str());
  modulekit::KitRecording recording(path, sections, samples, -1, groups, items, modulekit::KitChannels({{"C3", 1, 256}, {"PRES", 18, 256}}));
  if (!recording.IsWritten()) return 0;
  CSigFileManager manager;
  if (!recording.Open(manager)) return 0;

  modulekit::DialogScript<CModDlgCPAP> dialog;
  dialog.answers.strGraphName = "PAP";
  dialog.answers.nSource = source;
  dialog.answers.nChannel = 1;
  dialog.answers.strChannelName = "PRES";
  dialog.answers.bOverStageEpoch = overEpoch ? 1 : 0;
  dialog.answers.nWindowLength = window;
  dialog.answers.strEventName = "Titration";
  dialog.answers.nDisplayType = flags >> 7;
  auto setUp = [&](CDedModuleCPAP& module) {
    module.SetSigFileManager(&manager);
    module.SetDefaults();
    module.EditSettings(-1, 0);
    module.AttachToRecording();
    return module.IsCompatible() && module.InitCalculation() == 1;
  };
  // Fed at once, then in the input's blocks.
  const bool channel = source == CDedModuleCPAP::kSourceChannel;
  const UINT least = staged && channel ? static_cast<UINT>(2 * epoch) : 1;
  auto feed = [&](CDedModuleCPAP& module, bool whole) {
    const UINT available = manager.GetNumRecordsAvailable();
    const int montage = 0, pres = 1, withTime = 0;
    for (UINT next = 0; next < available;) {
      const UINT block = whole ? available : in.Byte() % 24 + least;
      const UINT count = std::min(block, available - next);
      manager.UpdateSections(next + count);
      if (channel && !manager.ReadBlock(&montage, &pres, &withTime, 1, static_cast<int>(next), count)) std::abort();
      module.ProcessBlock(next, count);
      module.CheckAlarm();
      if (module.GetDataLength() > manager.GetDuration()) std::abort();
      next += count;
    }
    std::vector<tagMAXMIN> pairs;
    for (int s = 0; s < module.GetDataLength(); ++s) pairs.push_back(module.Pairs().Get(static_cast<UINT>(s)));
    return pairs;
  };
  CDedModuleCPAP whole, blocks;
  if (!setUp(whole) || !setUp(blocks)) return 0;
  const std::vector<tagMAXMIN> expected = feed(whole, true);
  const std::vector<tagMAXMIN> fed = feed(blocks, false);
  if ((channel || !damage) && fed != expected) std::abort();
  CString text;
  whole.GetDescription(text);
  for (UINT step = 0; step < static_cast<UINT>(whole.GetDataLength()); ++step) whole.GetValueText(text, step, 0);
  return 0;
}
