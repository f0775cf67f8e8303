// Fuzz target of the reader of the session repository "RecRepository.bin", seeded with the repository of one
// recorded file. Whatever the file holds, a session that reads has parallel lists with at least one file,
// and writing it back takes no more bytes than it was read from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "grouptest.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "recsessiontest.h"
#include "workbench/recording/recrepository.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  grouptest::SeedCorpus(*argc, *argv, {{"one file", recsessiontest::FixtureBytes()}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  RecSessionState state;
  if (!recrepository::Read(file, state)) return 0;
  const INT_PTR files = state.GetFileCount();
  if (files < 1 || state.fileIds.GetSize() != files || state.fileStates.GetSize() != files) __builtin_trap();
  const ULONGLONG consumed = file.GetPosition();
  CMemFile written;
  {
    CArchive ar(&written, CArchive::store);
    state.Serialize(ar);
    ar.Close();
  }
  // Long texts and counts may have been written in a longer form than needed; the short forms come back.
  if (written.GetLength() > consumed) __builtin_trap();
  return 0;
}
