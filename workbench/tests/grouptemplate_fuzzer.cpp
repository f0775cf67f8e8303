// Fuzz target of the group template reader: the input is a template file, read (and, when it is of an
// older layout, rewritten) by CGroupTemplate::LoadGroups; every group read is visited and deleted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "grouptest.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grptemplate.h"

namespace {

// Set once in LLVMFuzzerInitialize and dereferenced without a check for each input, so
// initialisation has to run first. It is not deleted and lasts until the process ends.
testsupport::TempFolder* g_folder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_folder = new testsupport::TempFolder("grouptemplate-fuzz");
  using grouptest::OldGroup;
  // The three groups differ because OldRecord writes a field only in certain layouts: nameList
  // below version 5, code only up to version 2. That is why coded appears only in the version 1
  // and 2 seeds.
  OldGroup listed;
  listed.nameList = "A,B";
  OldGroup full;
  full.events = {{"kurz", 3}};
  full.groupProperties = {{"Ort", "Station", "B2"}};
  full.eventProperties = {{"Dauer", "in s"}};
  // Written only from version 7 on, so the version 6 seed made from the same group lacks it.
  full.nameType = 1;
  OldGroup coded;
  coded.code = 5;
  coded.label = "C3";
  const std::string current =
      grouptest::Bytes().Word(8).Long(1).Append(grouptest::CoughBody()).str();
  // Needed even when no corpus folder is given, since this call also installs the assertion hook.
  grouptest::SeedCorpus(*argc, *argv,
                        {{"version8", current},
                         {"version1", grouptest::OldFile(1, {listed, coded})},
                         {"version2", grouptest::OldFile(2, {listed, coded})},
                         {"version4", grouptest::OldFile(4, {listed})},
                         {"version6", grouptest::OldFile(6, {full})},
                         {"version7", grouptest::OldFile(7, {full, listed})}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same path is reused for each input; writing the file afresh replaces whatever a rewrite by
  // LoadGroups left there.
  const std::string path = *g_folder / "FUZZ.GRF";
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  CObArray groups;
  CGroupTemplate groupTemplate(path.c_str());
  groupTemplate.LoadGroups(&groups);
  // Being volatile, the sum has to be stored, so the getter calls feeding it cannot be dropped as
  // unused work.
  volatile size_t seen = 0;
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    const auto* group = static_cast<const CStatusGroup*>(groups.GetAt(i));
    seen = seen + static_cast<size_t>(group->GetGroupName().GetLength() + group->GetNumDefaultEventNames() +
                                      group->GetGroupNumProperties());
  }
  grouptest::DeleteGroups(groups);
  return 0;
}
