// Fuzz target of the compressed spectral array's header reader: the input is the ".SPH" file of a pair
// whose ".SPC" file holds 64 KiB of zeros; the pair is opened read-only and read whole (channels, every
// record the header counts, discontinuities, annotations). The seed is the header of a pair written by the
// suite with two records, a discontinuity and an annotation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzzseed.h"
#include "montagefixture.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/csafile.h"

namespace {

testsupport::TempFolder& Folder() {
  static auto* folder = new testsupport::TempFolder("csa-fuzz");  // lives as long as the process
  return *folder;
}

// The header of a small pair written by CCsaFile itself.
std::string SeedHeader() {
  CPhysicalMontage physical;
  wstest::FillPhysicalMontage(physical);
  wstest::AddRecordingMontages(physical);
  const UINT channels[] = {0, 1};
  const std::string path = Folder() / "SEED.SPC";
  CCsaFile* file = CCsaFile::Create(path.c_str(), "/d/R.SIG", "id", CPatientInfo(), 1.0f, 1, 2, 0, 2.0f, 1.0f,
                                    physical.GetRecordingMontageAt(0), 2, channels);
  if (file == nullptr) return {};
  std::unique_ptr<CSpecRec> rec(file->CreateCompatibleSpecRec());
  for (double t : {0.0, 10.0}) {
    CSDateTime when;
    when.SetValue(t);
    rec->SetTime(when);
    file->Write(*rec);
    file->MoveNext();
  }
  file->AddAnnotationAt(1, "a");
  file->Close();
  return testsupport::ReadBytes(Folder() / "SEED.SPH");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::string seed = SeedHeader();
  wstest::SeedCorpus(*argc, *argv, {{"header", wstest::Bytes(seed.begin(), seed.end())}});
  testsupport::WriteBytes(Folder() / "X.SPC", std::string(65536, '\0'));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testsupport::WriteBytes(Folder() / "X.SPH", std::string(reinterpret_cast<const char*>(data), size));
  const std::string path = Folder() / "X.SPC";
  CCsaFile* file = CCsaFile::Open(path.c_str(), TRUE);
  if (file == nullptr) return 0;
  float sum = file->GetMaxFreq();
  for (UINT c = 0; c < file->GetNumChannels(); ++c) sum += file->GetChannelNumFreq(c) + file->GetChannelMaxFreq(c);
  CSpecRec rec;
  for (DWORD r = 0; r < file->GetNumRecords(); ++r) {
    file->MoveTo(r);
    if (file->Read(rec)) sum += rec.GetAt(0, 0);
    sum += file->IsDiscontinuityAt(r) ? 1.0f : 0.0f;
  }
  for (UINT i = 0; i < file->GetNumPairsAnnotRecIx(); ++i) {
    DWORD record;
    CString text;
    file->GetPairAnnotRecIxAt(i, record, text);
    sum += static_cast<float>(text.GetLength());
  }
  volatile float sink = sum;
  (void)sink;
  file->Close();
  return 0;
}
