// Fuzz target of the clipboard's object streams, which any program of the user may have put there: the
// first byte chooses the class asked for (a recording montage or a reformatted montage, as the montage
// editors paste them, or any object), the rest is the block offered under that class's format. What reads
// is deleted from the top of what owns it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "archivist/storage/kvtclipboard.h"
#include "bedrock/assertion.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/clipboard.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

const CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CRecordingMontage), RUNTIME_CLASS(CReformatedMontage),
                                         RUNTIME_CLASS(CObject)};

std::string Seed(char kind, const CObject* object) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar.WriteObject(object);
  ar.Close();
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return kind + bytes;
}

// The physical montage at the top of what a montage read alone brought along.
CObject* Top(CObject* object) {
  if (object->IsKindOf(RUNTIME_CLASS(CReformatedMontage))) {
    auto* reformatted = static_cast<CReformatedMontage*>(object);
    CRecordingMontage* recording = reformatted->GetRecordingMontage();
    bool owned = false;
    for (UINT r = 0; recording && r < recording->GetNumReformatedMontages(); ++r)
      owned |= recording->GetReformatedMontageAt(static_cast<int>(r)) == reformatted;
    if (owned) object = recording;
  }
  if (object->IsKindOf(RUNTIME_CLASS(CRecordingMontage))) {
    auto* recording = static_cast<CRecordingMontage*>(object);
    CPhysicalMontage* physical = recording->GetPhysicalMontage();
    bool owned = false;
    for (UINT m = 0; physical && m < physical->GetNumRecordingMontages(); ++m)
      owned |= physical->GetRecordingMontageAt(static_cast<int>(m)) == recording;
    if (owned) object = physical;
  }
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  CPhysicalMontage physical;
  for (const char* name : {"C3", "C4", "A2"}) physical.AddElectrode(name, CPolar3D(1, 45, 0));
  CRecordingMontage* eeg = physical.CreateRecordingMontage();
  eeg->SetMontageName("EEG");
  eeg->AddChannel("C3", "A2", 1, 1, 256, 0xFF, 0, "");
  CReformatedMontage* diff = eeg->CreateReformatedMontage();
  diff->SetMontageName("Diff");
  diff->AddGlobal("M", "(C3+A2)/2");
  diff->AddChannel("C3-M", "C3-M", 1);
  const std::pair<const char*, std::string> seeds[] = {{"recording", Seed(0, eeg)}, {"reformatted", Seed(1, diff)}};
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    for (const auto& [name, bytes] : seeds) {
      const std::string path = std::string((*argv)[i]) + "/seed-" + name;
      if (!std::ifstream(path).good()) std::ofstream(path, std::ios::binary) << bytes;
    }
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const CRuntimeClass* asked = kClasses[data[0] % 3];
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size - 1);
  if (size > 1) std::memcpy(GlobalLock(block), data + 1, size - 1);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) __builtin_trap();
  EmptyClipboard();
  if (!SetClipboardData(KvtGetClipboardFormat(asked), block)) GlobalFree(block);
  if (CObject* object = KvtGetClipboardData(asked)) {
    if (!object->IsKindOf(asked)) __builtin_trap();
    delete Top(object);
  }
  EmptyClipboard();
  CloseClipboard();
  return 0;
}
