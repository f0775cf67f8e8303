// Fuzz target of the body-position module's calculation over a recording: the input describes a recording
// of the module kit (sections with pauses, a "POS" channel with the calibration's five positions, sleep
// staging with epoch markers of any length and "Bpos" text, events of a body-position group with any
// name, time and sample) and the module's source, which the kit's writer and the recording accessor make
// and the module is fed at once and in blocks of the input's sizes, the accessor reading each block as the
// refresh does. Whatever the recording holds, the sections lie in the records read, every code is a
// position of the module's table or -1, no more seconds are known than the recording's duration, and the
// texts answer; the marker source with markers of any length, and the event source with its events in
// time order and their samples at their times, give fed in blocks what they give fed at once, and so does
// the channel source but for the seconds after the last complete epoch of the last section, which hold
// that epoch's code or, until another epoch is complete, 0.
//
// Input: a byte of flags (damage, staging, the epoch option, source bits), the sections (count, then
// seconds and pause of each), the epoch length, the markers (count, then per marker its length in seconds
// and its "Bpos" text), the events (count, then per event the seconds to the next and its name, with
// damage a shift of its first sample), eight bytes the channel's values per second are made of, then the
// block sizes.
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
#include "liveplot/modules/dedmodulebpos.h"
#include "modulekit.h"
#include "platform/ui/testdriver.h"
#include "stdmodulefixture.h"
#include "testsupport/fuzzbytes.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"

namespace {

testsupport::TempFolder* g_bposFolder = nullptr;

const char* const kBposFuzzNames[] = {"Aufrecht", "Bauch", "Links", "Rechts", "R\xFC" "cken", "Kaffee", ""};
const char* const kBposFuzzTexts[] = {"6", "5", "4", "3", "2", "", "x", "-4", " 5", "99999999999"};
const int kBposFuzzEpochs[] = {30, 10, 20, 1};

int QuietBpos(const char*, LONG, BOOL) { return 0; }

// The seeds: the channel per epoch over two sections in blocks of 7; markers with every code over two
// sections in blocks of 11; events over two sections in blocks of 3.
std::string BposSeed(unsigned source) {
  std::string out;
  auto put = [&](unsigned value) { out += static_cast<char>(value & 0xFF); };
  put((source << 3) | (source == 1 ? 0x00 : 0x06));
  for (unsigned value : {1u, 59u, 9u, 89u, 0u}) put(value);
  put(0);
  put(6);
  for (unsigned m = 0; m < 6; ++m) {
    put(m == 1 ? 14 : 29);
    put(m);
  }
  put(source == 1 ? 8 : 0);
  for (unsigned e = 0; e < 8; ++e) {
    put(e % 3 ? 40 : 2);
    put(e);
  }
  for (unsigned value : {10u, 60u, 130u, 200u, 250u, 30u, 90u, 170u}) put(value);
  for (unsigned value : {7u, 11u, 3u}) put(value);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&QuietBpos);
  uitest::StartToolkit();
  g_bposFolder = new testsupport::TempFolder("bpos-fuzz");
  bedrock::SetModuleFolder(g_bposFolder->path() + "/");
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    for (unsigned source = 0; source < 3; ++source)
      std::ofstream(folder + "/seed-bpos-source-" + std::to_string(source), std::ios::binary) << BposSeed(source);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  testsupport::FuzzBytes in(data, size);
  const unsigned flags = in.Byte();
  const bool damage = flags & 1, staged = flags & 2, overEpoch = flags & 4;
  const int source = static_cast<int>((flags >> 3) & 3) % 3;
  std::vector<modulekit::SectionSpec> sections(in.Byte() % 3 + 1);
  LONG records = 0;
  for (modulekit::SectionSpec& section : sections) {
    section.seconds = static_cast<LONG>(in.Byte() % 120 + 1);
    section.pause = static_cast<LONG>(in.Byte() % 40);
    records += section.seconds;
  }
  const int epoch = kBposFuzzEpochs[in.Byte() % 4];

  std::vector<nativerecording::GroupSpec> groups;
  std::vector<nativerecording::ItemSpec> items;
  nativerecording::GroupSpec positions{StsGroupId::kBodyPosition, "Lage", 3, 0, 7, 0};
  positions.defaultEvents = {"R\xFC" "cken", "Rechts", "Links", "Bauch", "Aufrecht"};
  groups.push_back(positions);
  // The markers, one after the other in the records, each of its own length.
  const unsigned markers = in.Byte() % 24;
  if (staged) {
    CString length;
    length.Format("%d", epoch);
    groups.push_back(nativerecording::StageGroup({{"EpochLength", length}}));
  }
  LONG at = 0;
  for (unsigned m = 0; m < markers; ++m) {
    const LONG seconds = static_cast<LONG>(in.Byte() % 60 + 1);
    const unsigned text = in.Byte();
    if (!staged || at >= records) continue;
    const LONG end = std::min(at + seconds, records);
    nativerecording::ItemSpec marker{3, at * modulekit::kSamplesRecord, end * modulekit::kSamplesRecord - 1, "W"};
    marker.beginSeconds = stdmoduletest::SecondOfRecord(sections, at);
    const char* bpos = kBposFuzzTexts[text % (sizeof kBposFuzzTexts / sizeof kBposFuzzTexts[0])];
    if (*bpos) marker.properties = {{"Bpos", bpos}};
    items.push_back(marker);
    at = end;
  }
  // The events, in time order; without damage their first samples at their times.
  const unsigned events = in.Byte() % 32;
  double second = 0;
  for (unsigned e = 0; e < events; ++e) {
    second += in.Byte() / 8.0;
    const unsigned name = in.Byte();
    LONG begin = stdmoduletest::SampleAt(sections, second);
    if (damage) begin += static_cast<int16_t>(in.Word());
    nativerecording::ItemSpec event{2, begin, begin, kBposFuzzNames[name % 7]};
    event.beginSeconds = second;
    items.push_back(event);
  }
  // The channel: each second near one of the calibration's values, or between them.
  std::vector<float> table(8);
  for (float& value : table) value = static_cast<float>(in.Byte()) * 2.5f;
  auto samples = [table](UINT c, LONG second, LONG sample) {
    return c == 3 ? table[static_cast<size_t>(second + sample / 64) % table.size()] : 0.0f;
  };

  const std::string path = *g_bposFolder / "BPOSFUZZ.SIG";
  CSigFile::Delete(path.c_str());
  modulekit::KitRecording recording(path, sections, samples, -1, groups, items, [](nativerecording::SignalSpec& s) {
    s.channels.push_back({"POS", 22, modulekit::kRate});
    const char* keys[] = {"Supine", "Right", "Left", "Prone", "Upright"};
    for (WORD uid = 1; uid <= 5; ++uid) {
      s.bodyPositions.emplace_back(static_cast<WORD>(100 * uid), keys[uid - 1]);
      s.bodyPositionKeys.emplace_back(keys[uid - 1], uid);
    }
  });
  if (!recording.IsWritten()) return 0;
  CSigFileManager manager;
  if (!recording.Open(manager)) return 0;

  auto setUp = [&](CDedModuleBpos& module) {
    module.SetDefaults();
    module.SetSource(source, 3, "POS", overEpoch ? 1 : 0, -1, "Lage");
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    return module.IsCompatible() && module.InitCalculation() == 1;
  };
  auto feed = [&](CDedModuleBpos& module, bool whole) {
    const UINT available = manager.GetNumRecordsAvailable();
    const int montage = 0, pos = 3, withTime = 0;
    for (UINT next = 0; next < available;) {
      const UINT block = whole ? available : in.Byte() % 24 + 1;
      const UINT count = std::min(block, available - next);
      manager.UpdateSections(next + count);
      tagSECTION* sections = nullptr;
      int made = 0;
      manager.GetSections(&sections, &made);
      for (int k = 0; k < made; ++k)
        if (sections[k].nEndSample > static_cast<DWORD>(next + count) * modulekit::kSamplesRecord) std::abort();
      if (source == 0 && !manager.ReadBlock(&montage, &pos, &withTime, 1, static_cast<int>(next), count)) std::abort();
      module.ProcessBlock(next, count);
      module.CheckAlarm();
      if (module.GetDataLength() > manager.GetDuration()) std::abort();
      next += count;
    }
    std::vector<int> codes;
    const int positions = static_cast<int>(module.GetPositionCount());
    for (UINT s = 0; s < static_cast<UINT>(module.GetDataLength()); ++s) {
      const int code = module.Codes().Get(s);
      if (code < -1 || code >= std::max(positions, 1)) std::abort();
      codes.push_back(code);
    }
    return codes;
  };
  CDedModuleBpos whole, blocks;
  if (!setUp(whole) || !setUp(blocks)) return 0;
  const std::vector<int> expected = feed(whole, true);
  const std::vector<int> fed = feed(blocks, false);
  if (((source == 1 && !damage) || source == 2) && fed != expected) std::abort();
  if (source == 0) {
    // The seconds of the last section after its last complete epoch are 0 until a block completes
    // another: fed in blocks they hold that epoch's code or 0.
    const UINT final = whole.GetFillPosition();
    if (blocks.GetFillPosition() != final || fed.size() != expected.size() || final > fed.size()) std::abort();
    bool zeros = true;
    for (size_t s = 0; s < fed.size(); ++s) {
      if (s < final && fed[s] != expected[s]) std::abort();
      if (s >= final) zeros = zeros && fed[s] == 0;
    }
    if (!zeros && !std::equal(fed.begin() + final, fed.end(), expected.begin() + final)) std::abort();
  }
  CString text;
  whole.GetDescription(text);
  for (UINT step = 0; step < static_cast<UINT>(whole.GetDataLength()); ++step) whole.GetValueText(text, step, 0);
  return 0;
}
