// Fuzz target of BMSI recordings opened through the recording-file factory. The input is
// [kind][16-bit length n][n bytes][rest]: kind 0 writes the n bytes as the ".PTR" and the rest as a ".EEG"
// with header, kind 1 the n bytes as the ".TAG" and the rest as the sample-only ".EEG". What opens is read
// record by record (the first 64) and closed read-only, so nothing is written back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bmsifixture.h"
#include "fuzzseed.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"

using namespace wstest::bmsigen;
using wstest::Bytes;

namespace {

Bytes Seed(BYTE kind, const Bytes& first, const Bytes& rest) {
  Bytes seed{kind, static_cast<BYTE>(first.size()), static_cast<BYTE>(first.size() >> 8)};
  seed.insert(seed.end(), first.begin(), first.end());
  seed.insert(seed.end(), rest.begin(), rest.end());
  return seed;
}

const testsupport::TempFolder& Folder() {
  static testsupport::TempFolder folder{"bmsifuzz"};
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  EegShape eeg;
  eeg.channels = 4;
  eeg.labels = {"F3", "P3", "C3", "CZ"};
  eeg.samples = Ramp(4, 256);
  const std::string ptr = PtrText({{36000, 796, 1}, {36001, 796 + 2 * 164, 2}});
  const Bytes tag = Concat({TagInt16(269, 4), TagInt16(270, 200), TagRecord(264, ProtocolStruct(7, "AB", "T", eeg.labels)),
                            TagRecord(266, MontageStruct(7, "S", {0, 1}, {{0, 1}, {2, -3}, {3, -2}})),
                            SectionMark(884167200, 0, 1), EventMark(2, 100, 36, 2), SectionMark(884167300, 400, 3)});
  wstest::SeedCorpus(*argc, *argv,
                     {{"eeg", Seed(0, Bytes(ptr.begin(), ptr.end()), EegFile(eeg))},
                      {"tag", Seed(1, tag, CodeSamples(2, 10, 4, 200, eeg.samples))}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t first = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  const std::string base = Folder() / "REC";
  for (const char* ext : {".EEG", ".PTR", ".TAG", ".STS"}) std::remove((base + ext).c_str());
  const std::string side(reinterpret_cast<const char*>(data + 3), first);
  const std::string eeg(reinterpret_cast<const char*>(data + 3 + first), size - 3 - first);
  testsupport::WriteBytes(base + (data[0] % 2 ? ".TAG" : ".PTR"), side);
  testsupport::WriteBytes(base + ".EEG", eeg);
  LONG code = 0;
  CSigFile* file = CSigFile::Open((base + ".EEG").c_str(), 1, &code, 0);
  if (!file) return 0;
  CRawSigRec* record = file->CreateCompatibleRawCapturon();
  for (LONG r = 0; r < file->GetNumRecords() && r < 64; ++r) {
    file->MoveTo(r);
    file->Read(record);
  }
  delete record;
  file->Close();
  return 0;
}
