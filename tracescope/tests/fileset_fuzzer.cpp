// Fuzz target of the file set: the input describes a native recording (1 to 64 records, up to 8 groups with
// type, flags and access, up to 256 events with group, samples and times), which the suite's writer makes
// and the file set opens; the record sequence, the time and sample look-ups, selection changes and the
// application of a section layout then run on it. Whatever the recording holds, the record table ascends
// and every event copy lies inside the sequence.
//
// Input: records byte, group count byte, then per group type, flags, access and identifier bytes; an event
// count byte pair; per event group byte, begin (two bytes), length (two bytes, signed) and time offset (two
// bytes); the rest drives the operations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "filesettest.h"
#include "testsupport/fuzzbytes.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/files/sigfile.h"

namespace {

testsupport::TempFolder* g_folder = nullptr;

// Group identifiers the file set and the status reader treat in their own ways, and two of no table.
const char* const kIds[] = {"6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "3B105C44-0417-4B59-9B0A-5E6AC9291806",
                            "99E65CBA-9E82-417A-90A7-B398116464A2", "566C42BA-7D61-4E14-B164-A6C0E292EA63",
                            "8115D6F8-FD9B-4673-AA6D-59B7369F162F", "5417524E-7EDD-4E6F-911A-224C22D744EE",
                            "12345678-0000-0000-0000-000000000001", "AAAAAAAA-1796-405F-8D4A-BAFC8E385163"};

// The input that describes a recording of `records` records with these groups and events.
std::string Encode(unsigned records, const std::vector<filesettest::GroupSpec>& groups,
                   const std::vector<filesettest::ItemSpec>& items, unsigned idOf(size_t)) {
  std::string out;
  out += static_cast<char>(records - 1);
  out += static_cast<char>(groups.size() - 1);
  for (size_t g = 0; g < groups.size(); ++g) {
    out += static_cast<char>(groups[g].type);
    out += static_cast<char>(groups[g].flags);
    out += static_cast<char>(groups[g].access);
    out += static_cast<char>(idOf(g));
  }
  out += static_cast<char>(items.size() & 0xFF);
  out += static_cast<char>(items.size() >> 8);
  for (const auto& item : items) {
    const auto length = static_cast<uint16_t>(static_cast<int16_t>(item.end - item.begin));
    for (unsigned value : {static_cast<unsigned>(item.group), static_cast<unsigned>(item.begin & 0xFF),
                           static_cast<unsigned>(item.begin >> 8), static_cast<unsigned>(length & 0xFF),
                           static_cast<unsigned>(length >> 8), 0u, 0u})
      out += static_cast<char>(value);
  }
  out += std::string("\x10\x40\x01\x20\x02\x30\x03\x05", 8);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  g_folder = new testsupport::TempFolder("fileset-fuzz");
  bedrock::SetModuleFolder(g_folder->path() + "/");
  // Seeds: the tests' nine-record sequence and a recording with three section groups.
  const std::vector<filesettest::GroupSpec> groups = {filesettest::StartGroup(), filesettest::SectionGroup(),
                                                      filesettest::AnnotationGroup()};
  const std::string nine = Encode(10, groups,
                                  {{1, 0, 255, ""}, {1, 320, 639, ""}, {2, 500, 500, ""}, {2, 192, 383, ""}},
                                  [](size_t g) -> unsigned { return g; });
  const std::string three =
      Encode(10, {filesettest::StartGroup(), filesettest::SectionGroup(), filesettest::SectionGroup()},
             {{1, 0, 255, ""}, {2, 256, 319, ""}, {1, 320, 639, ""}}, [](size_t g) -> unsigned { return g + g / 2; });
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    std::ofstream(folder + "/seed-nine", std::ios::binary) << nine;
    std::ofstream(folder + "/seed-three", std::ios::binary) << three;
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  testsupport::FuzzBytes in(data, size);
  const LONG records = static_cast<LONG>(in.Byte() % 64 + 1);
  const LONG samples = records * 64;
  std::vector<filesettest::GroupSpec> groups(in.Byte() % 8 + 1);
  for (auto& group : groups) {
    group.type = in.Byte() % 6;
    group.flags = in.Byte() % 3;
    group.access = in.Byte() % 8;
    group.id = kIds[in.Byte() % 8];
    group.name.Format("G%u", group.type);
  }
  std::vector<filesettest::ItemSpec> items(std::min<unsigned>(in.Word(), 256));
  for (auto& item : items) {
    item.group = static_cast<int>(in.Byte() % groups.size());
    item.begin = static_cast<LONG>(in.Word() % (samples + 128));
    item.end = item.begin + static_cast<int16_t>(in.Word());
    item.beginSeconds = in.Word() / 64.0;
  }
  const std::string path = *g_folder / "fuzz.sig";
  CSigFile::Delete(path.c_str());
  if (!filesettest::MakeRecording(path, records, groups, items)) return 0;
  LONG error = 0;
  CVSigFile* set = CVSigFile::Open(nullptr, path.c_str(), 0, &error);
  if (set == nullptr) return 0;

  auto check = [&]() {
    const int n = set->GetNumRecords();
    if (n > records) std::abort();
    for (int r = 1; r < n; ++r)
      if (set->GetFileRecord(r - 1) >= set->GetFileRecord(r)) std::abort();
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      if (item->GetBeginSample() < 0 || item->GetEndSample() >= n * 64) std::abort();
    }
  };
  check();
  CFmtSigRec* record = set->CreateCompatibleFmtCapturon();
  for (int r = 0; r < set->GetNumRecords(); ++r) {
    set->MoveTo(r);
    set->ReadFmtRecord(record);
  }
  delete record;
  while (in.Left()) {
    const unsigned op = in.Byte();
    const LONG a = static_cast<LONG>(in.Word()) - 64;
    const LONG b = a + static_cast<LONG>(in.Word() % 1024);
    int found = 0;
    switch (op % 9) {
      case 0:
        set->GetSampleAtTime(set->GetTimeAtSample(a), &found);
        set->GetElapsedTimeAtSample(b);
        break;
      case 1:
        set->AddSelection(a, b, static_cast<int>(op >> 4) & 1);
        break;
      case 2:
        set->RemoveSelectionRange(a, b);
        break;
      case 3:
        set->InvertSelections();
        break;
      case 4:
        if (set->GetNumSectionGroups() > 0)
          set->ShowSectionGroup(static_cast<int>(op >> 4) % set->GetNumSectionGroups(), (op >> 3) & 1);
        break;
      case 5:
        if (set->GetNumShownSections() > 0) {
          const int shown = static_cast<int>(op >> 4) % set->GetNumShownSections();
          set->SetShownSectionRange(shown, filesettest::TimeOf(a), filesettest::TimeOf(b));
        }
        break;
      case 6:
        set->ReplaceMarkedSelections(a, b, FALSE, 1, (op >> 4) & 1);
        set->ClearMarkedSelections((op >> 5) & 1, a, b);
        break;
      case 7:
        if (set->GetNumShownSections() > 0)
          set->SetShownSectionDisplayed(static_cast<int>(op >> 4) % set->GetNumShownSections(), (op >> 3) & 1);
        break;
      default:
        set->ApplySectionLayout(nullptr);
        check();
        break;
    }
    if (a >= 0 && set->GetNumRecords() > 0) set->GetFileSample(static_cast<UINT>(a) % (set->GetNumRecords() * 64));
  }
  set->ApplySectionLayout(nullptr);
  check();
  set->Close();
  return 0;
}
