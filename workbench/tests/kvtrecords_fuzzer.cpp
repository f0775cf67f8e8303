// Fuzz target of the readers of records that components made apart from the suite fill: the input's first
// bytes are a group record (zero-filled where the input is shorter), turned into a status group against a
// two-channel montage; the bytes after it are a respiratory name-list record, read into names and colours.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "grouptest.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/prcconvert.h"

namespace {

// Built once by LLVMFuzzerInitialize and then shared by the runs, which read its recording
// montage; it stays allocated until the process ends.
CPhysicalMontage* g_montage = nullptr;

// Takes the size explicitly, so zero bytes inside the record are kept instead of ending the
// string.
std::string RecordBytes(const void* record, size_t size) {
  return std::string(static_cast<const char*>(record), size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_montage = new CPhysicalMontage("Fuzz", 0);
  // C3 and A2 become the two inputs of the first channel below, Pleth the single input of the
  // second.
  for (const char* electrode : {"C3", "A2", "Pleth"})
    g_montage->AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = g_montage->CreateRecordingMontage();
  recording->SetBaseFrequency(256);
  recording->AddChannel("C3", "A2", 1, 1, 256, 0, 1, "");
  recording->AddChannel("Pleth", "", 23, 1, 256, 0, 1, "");

  // The seed is a filled-in record, so mutation starts from one with names, colours and
  // properties. Zeroing it first gives the fields not set here a fixed value.
  auto group = std::make_unique<tagKVTGROUP>();
  std::memset(group.get(), 0, sizeof(tagKVTGROUP));
  kvtrecord::SetText(group->szGroupId, "5ACE8890-EB72-40CC-A12A-DA69F21E973A");
  kvtrecord::SetText(group->szGroupName, "Desat");
  group->SetGroupType(2);
  group->SetExtent(1);
  group->SetChannel(1);
  group->SetAccess(5);
  group->SetVisibility(1);
  for (UINT i = 0; i < 3; ++i) {
    kvtrecord::SetText(group->szDefaultName[i], ("Name" + std::to_string(i)).c_str());
    group->SetDefaultColor(i, 0x10 * i);
  }
  group->SetNumDefaultNames(3);
  kvtrecord::SetText(group->szGroupPropertyKey[0], "Channel");
  kvtrecord::SetText(group->szGroupPropertyValue[0], "Pleth");
  group->SetNumGroupProperties(1);
  kvtrecord::SetText(group->szEventPropertyKey[0], "Minimum");
  group->SetNumEventProperties(1);
  tagKVTRESPNAMELIST names;
  std::memset(&names, 0, sizeof names);
  kvtrecord::SetText(names.szName[0], "RERA");
  names.SetColor(0, 0xFF);
  names.SetNumNames(1);
  // The first seed ends exactly at the group record and leaves the name list zero; the second goes
  // on into the name list, so both readers get a filled record.
  grouptest::SeedCorpus(*argc, *argv,
                        {{"group", RecordBytes(group.get(), sizeof(tagKVTGROUP))},
                         {"group-and-names", RecordBytes(group.get(), sizeof(tagKVTGROUP)) +
                                                 RecordBytes(&names, sizeof names)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto group = std::make_unique<tagKVTGROUP>();
  std::memset(group.get(), 0, sizeof(tagKVTGROUP));
  // Splits the input: one of 10 bytes fills the first 10 bytes of the group and leaves no names, a
  // longer one passes on what follows sizeof(tagKVTGROUP).
  const size_t groupBytes = size < sizeof(tagKVTGROUP) ? size : sizeof(tagKVTGROUP);
  std::memcpy(group.get(), data, groupBytes);
  CStatusGroup* made = nullptr;
  PrcCreateStatusGroupFromKvt(0, group.get(), g_montage->GetRecordingMontageAt(0), &made);
  // Asks for the text length and the counts of the finished group; volatile keeps the compiler
  // from dropping the result.
  volatile size_t seen = static_cast<size_t>(made->GetGroupName().GetLength() + made->GetNumDefaultEventNames() +
                                             made->GetGroupNumProperties() + made->GetNumProperties());
  delete made;

  tagKVTRESPNAMELIST names;
  std::memset(&names, 0, sizeof names);
  // groupBytes is at most size, so the subtraction cannot wrap. Bytes beyond both records are
  // ignored.
  if (size > groupBytes) std::memcpy(&names, data + groupBytes, std::min(size - groupBytes, sizeof names));
  CStringArray texts;
  CDWordArray colors;
  KvtReadRespNameList(&names, &texts, &colors);
  seen = seen + static_cast<size_t>(texts.GetSize() + colors.GetSize());
  (void)seen;
  return 0;
}
