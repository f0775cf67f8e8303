// Fuzz target of legacy DOS recordings opened through the recording-file factory. The input is
// [kind][16-bit length n][n bytes][rest]: the rest is the ".EEG"; the n bytes are, by kind % 3, its ".STA"
// status index, its companion ".STS" archive (which the opening then reads instead of converting) or its
// ".LBL" labels. Kinds with bit 2 set open for writing, so that the companion archive is written and read
// back by a second opening; the others open read-only. What opens is read record by record (the first 64)
// and checked with ValidateStatusItems. The seeds come from the tests' fixture files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dosfixture.h"
#include "fuzzseed.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"

using wstest::Bytes;

namespace {

const testsupport::TempFolder& Folder() {
  static testsupport::TempFolder* folder = new testsupport::TempFolder("wsdosrecfuzz");  // lives with the process
  return *folder;
}

const char* const kSides[] = {".STA", ".STS", ".LBL"};

Bytes Seed(BYTE kind, const Bytes& first, const Bytes& rest) {
  Bytes seed{kind, static_cast<BYTE>(first.size()), static_cast<BYTE>(first.size() >> 8)};
  seed.insert(seed.end(), first.begin(), first.end());
  seed.insert(seed.end(), rest.begin(), rest.end());
  return seed;
}

// A header type 1 recording of 2 channels and 4 records, and its status index with one section.
Bytes Eeg() {
  Bytes b = wstest::DosHeader(wstest::DosHeaderShape());
  for (unsigned r = 0; r < 4; ++r) {
    const Bytes rec = wstest::DosRecord12(2, [r](unsigned c, unsigned s) { return static_cast<int>(r + c + s); },
                                          wstest::TimeNibbles(13, 45, 7, 25 * r));
    b.insert(b.end(), rec.begin(), rec.end());
  }
  return b;
}

Bytes Sta() {
  return wstest::StatusIndex(wstest::DosHeader(wstest::DosHeaderShape()),
                             {{768, 13, 45, 7, 0, 0x00A0}, {768 + 2 * 2 * 192, 13, 45, 7, 75, 0x0040}});
}

void Remove(const std::string& base) {
  for (const char* ext : {".EEG", ".STA", ".STS", ".LBL"}) std::remove((base + ext).c_str());
}

void ReadAll(const std::string& path, int readOnly) {
  LONG code = 0;
  CSigFile* file = CSigFile::Open(path.c_str(), readOnly, &code, 0);
  if (!file) return;
  CRawSigRec* record = file->CreateCompatibleRawCapturon();
  for (LONG r = 0; r < file->GetNumRecords() && r < 64; ++r) {
    file->MoveTo(r);
    file->Read(record);
  }
  delete record;
  ValidateStatusItems(file);
  file->Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  wstest::TestUserRoot::Get();  // "doscfg.ini" and the montage file stay in a folder of their own
  // The companion archive of the fixture recording, as a writer's opening makes it.
  const std::string base = Folder() / "SEED";
  const Bytes eeg = Eeg(), sta = Sta();
  testsupport::WriteBytes(base + ".EEG", std::string(eeg.begin(), eeg.end()));
  testsupport::WriteBytes(base + ".STA", std::string(sta.begin(), sta.end()));
  ReadAll(base + ".EEG", 0);
  const std::string stsText = testsupport::ReadBytes(base + ".STS");
  const Bytes sts(stsText.begin(), stsText.end());
  Remove(base);
  wstest::LabelSpec label;
  label.text = "=100uV";
  label.value = 400;
  wstest::SeedCorpus(*argc, *argv,
                     {{"sta", Seed(0, sta, eeg)},
                      {"sts", Seed(1, sts, eeg)},
                      {"lbl", Seed(2, wstest::LabelFile({label}), eeg)},
                      {"sta-write", Seed(4, sta, eeg)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t first = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  const std::string base = Folder() / "REC";
  Remove(base);
  const int kind = data[0] % 3;
  testsupport::WriteBytes(base + kSides[kind], std::string(reinterpret_cast<const char*>(data + 3), first));
  if (kind != 0) {
    const Bytes sta = Sta();
    testsupport::WriteBytes(base + ".STA", std::string(sta.begin(), sta.end()));
  }
  testsupport::WriteBytes(base + ".EEG", std::string(reinterpret_cast<const char*>(data + 3 + first), size - 3 - first));
  const bool write = (data[0] & 4) != 0;
  ReadAll(base + ".EEG", write ? 0 : 1);
  if (write) ReadAll(base + ".EEG", 1);
  return 0;
}
