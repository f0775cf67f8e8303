// Fuzz target of the recording template editor's reading of a ".MTG" file (the electrode set of a recording
// without the catalogue): the input is the file. Whatever it holds, the reader hands back an electrode set
// or nothing, and a set it hands back names only recording montages it holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "caltest.h"
#include "grouptest.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/recording/rectemplateeditdlg.h"

namespace {

std::string Stored(const CObject* object) {
  CMemFile file(1024);
  CArchive ar(&file, CArchive::store);
  ar.WriteObject(object);
  ar.Close();
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

const std::string& Path() {
  static testsupport::TempFolder folder("electrodeset-fuzz");
  static const std::string path = folder.path() + "/fuzz.MTG";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::unique_ptr<CPhysicalMontage> set(caltest::MakeMontage("Eigen", "Erste", caltest::ThreeEeg()));
  CStatusGroup group;
  grouptest::SeedCorpus(*argc, *argv, {{"set", Stored(set.get())}, {"group", Stored(&group)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    CFile file(Path().c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write(data, static_cast<UINT>(size));
  }
  std::unique_ptr<CPhysicalMontage> set(CRecTemplateEditDialog::ReadElectrodeSet(Path().c_str()));
  if (set) {
    for (UINT i = 0; i < set->GetNumRecordingMontages(); ++i)
      if (!set->GetRecordingMontageAt(static_cast<int>(i))) __builtin_trap();
  }
  return 0;
}
