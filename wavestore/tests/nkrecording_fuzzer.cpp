// Fuzz target of Nihon Kohden recordings opened through the recording-file factory. The input is
// [kind][16-bit length n][n bytes][rest]: the rest is the ".EEG", and the n bytes the companion that kind
// chooses (0 ".LOG", 1 ".PNT", 2 ".STS", 3 ".21E"). What opens is read record by record (the first 64), a
// formatted read of the last record warms the filter up, and the handle is closed read-only, so nothing is
// written back. The user's folder ("nkfile.ini", "NKOpen.LOG"), the registry and the private temporary
// folder all lie in the fuzzer's own temporary folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzseed.h"
#include "nkfixture.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"

using wstest::Bytes;

namespace {

constexpr const char* kCompanions[] = {".LOG", ".PNT", ".STS", ".21E"};

const testsupport::TempFolder& Folder() {
  static testsupport::TempFolder folder{"nkfuzz"};
  static testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder / "config"};
  static testsupport::ScopedVariable runtime{"XDG_RUNTIME_DIR", folder.path()};
  return folder;
}

Bytes Seed(BYTE kind, const Bytes& first, const Bytes& rest) {
  Bytes seed{kind, static_cast<BYTE>(first.size()), static_cast<BYTE>(first.size() >> 8)};
  seed.insert(seed.end(), first.begin(), first.end());
  seed.insert(seed.end(), rest.begin(), rest.end());
  return seed;
}

void Remove(const std::string& base) {
  for (const char* ext : {".EEG", ".LOG", ".PNT", ".STS", ".21E"}) std::remove((base + ext).c_str());
}

// The ".STS" that a writable open of the recording leaves.
Bytes Archive(const Bytes& eeg) {
  const std::string base = Folder() / "SEED";
  Remove(base);
  testsupport::WriteBytes(base + ".EEG", std::string(eeg.begin(), eeg.end()));
  LONG code = 0;
  if (CSigFile* file = CSigFile::Open((base + ".EEG").c_str(), 0, &code, 0)) file->Close();
  const std::string sts = testsupport::Exists(base + ".STS") ? testsupport::ReadBytes(base + ".STS") : "";
  Remove(base);
  return Bytes(sts.begin(), sts.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Folder();
  wstest::TestUserRoot::Get();
  wstest::NkRecordingLayout twentyOne;
  twentyOne.codes = {0, 42, 22};
  twentyOne.blocks.push_back(wstest::NkBlockLayout());
  const Bytes eeg2100 = wstest::NkEeg(twentyOne);
  wstest::NkRecordingLayout eleven;
  eleven.signature = "EEG-1100";
  eleven.rateCode = 0xC1F4;
  eleven.codes = {0, 1, 76, 77};
  const Bytes eeg1100 = wstest::NkEeg(eleven);
  const std::string names = wstest::NkElectrodeNames({{0, "1A"}, {1, "$X"}}, {{76, "$A2"}, {77, "$A1"}, {78, "1R"}});
  wstest::SeedCorpus(
      *argc, *argv,
      {{"log", Seed(0, wstest::NkLog({{"Augen zu", "000003", "980305134510"}}), eeg2100)},
       {"pnt", Seed(1, wstest::NkPatient("Muster Erika", "Female", "1960.02.29"), eeg2100)},
       {"sts", Seed(2, Archive(eeg2100), eeg2100)},
       {"21e", Seed(3, Bytes(names.begin(), names.end()), eeg1100)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t first = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  const std::string base = Folder() / "REC";
  Remove(base);
  testsupport::WriteBytes(base + kCompanions[data[0] % 4], std::string(reinterpret_cast<const char*>(data + 3), first));
  testsupport::WriteBytes(base + ".EEG", std::string(reinterpret_cast<const char*>(data + 3 + first), size - 3 - first));
  LONG code = 0;
  CSigFile* file = CSigFile::Open((base + ".EEG").c_str(), 1, &code, 0);
  if (!file) return 0;
  CRawSigRec* raw = file->CreateCompatibleRawCapturon();
  const LONG records = file->GetNumRecords();
  for (LONG r = 0; r < records && r < 64; ++r) {
    file->MoveTo(r);
    file->Read(raw);
  }
  delete raw;
  CFmtSigRec* formatted = file->CreateCompatibleFmtCapturon();
  file->MoveTo(records - 1);
  file->Read(formatted);
  delete formatted;
  file->Close();
  return 0;
}
