// Fuzz target of the processor manager's reading of what a processor reports: the input's first byte
// chooses the mode (bit 0) and the number of groups (bits 1 and 2); then come that many group records and
// any number of item records (each zero-filled where the input is shorter), which the scriptable processor
// of the processing stand-in hands to InitProcessing and to PRetrieve during a run of two records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "grouptest.h"
#include "proctest.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/procmgr.h"

namespace {

struct Surroundings : proctest::Hive {
  Surroundings() : Hive("procitems-fuzz") {}
  CSigFile* file = nullptr;
};
Surroundings* g_surroundings = nullptr;

std::string Bytes(const void* record, size_t size) { return std::string(static_cast<const char*>(record), size); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_surroundings = new Surroundings;
  if (!g_surroundings->library.Ready()) return 1;
  if (!proctest::List("Skript", CLSID_ScriptedProcessors[0])) return 1;
  g_surroundings->file = proctest::MakeRecording(g_surroundings->folder / "fuzz.eeg");
  if (!g_surroundings->file) return 1;
  CProcessorManager::SetExporterFolderForTesting(g_surroundings->folder.path().c_str());

  auto marks = std::make_unique<tagKVTGROUP>(proctest::Group("11111111-2222-3333-4444-555555555555", "Spitzen", 0, 0,
                                                             {"Amplitude"}));
  auto sections = std::make_unique<tagKVTGROUP>(proctest::Group("11111111-2222-3333-4444-666666666666", "Abschnitt", 1, 1));
  const tagKVTITEM whole = proctest::Item(0, 0, 70, "Spitze", 1, {"3"});
  const tagKVTITEM begin = proctest::Item(1, 1, 20), end = proctest::Item(1, 2, 100);
  grouptest::SeedCorpus(*argc, *argv,
                        {{"whole", std::string(1, '\x02') + Bytes(marks.get(), sizeof *marks) + Bytes(&whole, sizeof whole)},
                         {"sections-recording",
                          std::string(1, '\x04') + Bytes(marks.get(), sizeof *marks) + Bytes(sections.get(), sizeof *sections) +
                              Bytes(&begin, sizeof begin) + Bytes(&end, sizeof end)},
                         {"sections-stored",
                          std::string(1, '\x05') + Bytes(marks.get(), sizeof *marks) + Bytes(sections.get(), sizeof *sections) +
                              Bytes(&begin, sizeof begin) + Bytes(&whole, sizeof whole) + Bytes(&end, sizeof end)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ProcessorScript& script = g_surroundings->library.Script(0);
  script = ProcessorScript{};
  script.quiet = true;
  script.specs.SetUsesMontage(1);
  const int mode = data[0] & 1;
  const size_t groups = (data[0] >> 1) & 3;
  size_t at = 1;
  for (size_t g = 0; g < groups; ++g) {
    auto group = std::make_unique<tagKVTGROUP>();
    std::memset(group.get(), 0, sizeof *group);
    if (at < size) std::memcpy(group.get(), data + at, std::min(size - at, sizeof *group));
    at += sizeof *group;
    script.groups.push_back(*group);
  }
  while (at < size) {
    tagKVTITEM item;
    std::memset(&item, 0, sizeof item);
    std::memcpy(&item, data + at, std::min(size - at, sizeof item));
    at += sizeof item;
    script.items.push_back(item);
  }

  // The events go before the groups they name.
  std::vector<std::unique_ptr<CStatusGroup>> owned;
  std::vector<std::unique_ptr<CStatusItem>> events;
  {
    CProcessorManager manager;
    CString error;
    manager.LoadDLLs(mode, error);
    if (manager.GetNumProcessors() != 1 ||
        !manager.InitSettings(proctest::MontageOf(g_surroundings->file), "P", nullptr, error))
      return 0;
    manager.SetActiveAt(0, 1);
    manager.SetParamAt(0, "Rec", "", "", 0, nullptr);
    CSigFile* file = g_surroundings->file;
    if (!manager.InitProcessing(file, error)) return 0;
    for (UINT j = 0; j < manager.PGetNumGroupsAt(0); ++j) owned.emplace_back(manager.PGetGroupAt(0, j));
    auto drain = [&] {
      CStatusItem* item = nullptr;
      while (manager.PRetrieve(&item)) {
        // A section handed out at its begin is forgotten by the manager before it is freed here.
        manager.PDiscardStatusItem(item);
        events.emplace_back(item);
      }
    };
    manager.PStart(0);
    for (int r = 0; r < 2; ++r) {
      manager.PAppend(proctest::Record(file, r).get(), 1, 1);
      drain();
    }
    manager.PStop();
    drain();
    manager.PEndProcessing(nullptr);
    drain();
  }
  return 0;
}
