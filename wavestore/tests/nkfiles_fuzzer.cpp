// Fuzz target of the Nihon Kohden readers: the first input byte chooses the file (".EEG", ".PNT" or ".LOG"),
// the rest is that file's content, written into a temporary folder and converted: header, patient, events,
// and (for ".EEG") the first records decoded with the filter on, as the signal file reads them. The ".PNT"
// and ".LOG" inputs go beside a fixed sound recording. Refusals are fine; the address sanitizer and the leak
// checker watch for the rest. The seeds come from the tests' fixture generator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzzseed.h"
#include "nkfixture.h"
#include "platform/base/file.h"
#include "testsupport/tempfolder.h"
#include "wavestore/formats/nihonkohden/nkcodec.h"
#include "wavestore/formats/nihonkohden/nkconv.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

enum Kind : BYTE { kEeg, kPnt, kLog, kKinds };
const char* const kExtensions[kKinds] = {".EEG", ".PNT", ".LOG"};

testsupport::TempFolder& Folder() {
  static testsupport::TempFolder* folder = new testsupport::TempFolder("wsnkfuzz");  // lives as long as the process
  return *folder;
}

// A codec for the converted layout, loaded from its stored form as the signal file's archive holds it.
std::unique_ptr<CNkCoDec> MakeCodec(const CNkFileConverter& converter) {
  const unsigned n = static_cast<unsigned>(converter.GetNumStoredChannels());
  const unsigned frequency = converter.GetLayout().frequency;
  wstest::Bytes stored;
  wstest::Put16(stored, 2);
  wstest::Put16(stored, n);
  wstest::Put16(stored, n);
  wstest::Put16(stored, 2 * 64 * (n + 1));
  wstest::Put16(stored, 64);
  for (unsigned c = 0; c < n; ++c) wstest::Put16(stored, 64);
  for (int i = 0; i < 3; ++i) wstest::PutDouble(stored, converter.GetBeginDateTime().GetValue());
  wstest::Put16(stored, 2);
  wstest::PutDouble(stored, frequency);
  const unsigned cof = frequency == 200 ? 2 : frequency == 500 ? 4 : frequency == 1000 ? 6 : 0;
  for (unsigned v : {1u, 1u, cof, 35u}) wstest::Put32(stored, v);
  auto codec = std::make_unique<CNkCoDec>();
  wstest::LoadData(*codec, stored);
  for (unsigned c = 0; c < n; ++c) codec->SetElectNum(static_cast<int>(c), converter.GetElectrodeCode(static_cast<int>(c)));
  return codec;
}

// Decodes at most 32 records of every data block, priming the filter before each block.
void DecodeRecords(CNkFileConverter& converter) {
  const auto codec = MakeCodec(converter);
  std::unique_ptr<CRawSigRec> record(codec->CreateCompatibleRawCapturon());
  const UINT size = codec->GetCompRecSize();
  CFile* file = converter.GetEegFile();
  CByteArray bytes;
  bytes.SetSize(size + 8);
  for (int b = 0; b < converter.GetNumDataBlocks(); ++b) {
    const ULONGLONG first = nkfmt::FirstRecordOffset(converter.GetBlockAddress(b), converter.GetNumStoredChannels());
    for (LONG r = 0; r < converter.GetBlockRecords(b) && r < 32; ++r) {
      codec->SetCurrentRecord(converter.GetBlockFirstRecord(b) + r);
      codec->SetInitFlag(r == 0);
      if (file->ReadAt(first + static_cast<ULONGLONG>(r) * size, bytes.GetData(), size) != size) return;
      const CSDateTime time = converter.GetBeginDateTime();
      memcpy(bytes.GetData() + size, &time, 8);
      codec->DeCompress(&bytes, record.get());
    }
  }
}

void Convert(const std::string& eeg, bool decode) {
  CNkFileConverter converter;
  if (!converter.Create(eeg.c_str())) return;
  CFileHeader* header = nullptr;
  if (converter.ReadFileHeader(&header)) delete header;
  CPatientInfo* patient = nullptr;
  if (converter.ReadPtntInfo(&patient)) delete patient;
  CStatusItemArray items;
  CObArray groups;
  const int read = converter.ReadStsItems(items, nullptr, groups);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items[i];
  for (INT_PTR g = 0; g < groups.GetSize(); ++g) delete groups[g];
  if (!read || !decode) return;
  try {
    DecodeRecords(converter);
  } catch (CException* e) {
    e->Delete();
  }
}

wstest::Bytes Seed(Kind kind, const wstest::Bytes& content) {
  wstest::Bytes b{static_cast<BYTE>(kind)};
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

wstest::Bytes SmallRecording(unsigned rateCode, std::vector<int> codes, size_t blocks) {
  wstest::NkRecordingLayout recording;
  recording.rateCode = rateCode;
  recording.codes = std::move(codes);
  recording.blocks.assign(blocks, wstest::NkBlockLayout());
  for (auto& block : recording.blocks) block.duration = 4;
  return wstest::NkEeg(recording);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using namespace wstest;
  const std::string fixed = Folder() / "F.EEG";
  const Bytes recording = SmallRecording(0xC0C8, {0, 42}, 1);
  testsupport::WriteBytes(fixed, std::string(recording.begin(), recording.end()));
  SeedCorpus(*argc, *argv,
             {{"eeg200", Seed(kEeg, recording)},
              {"eeg500", Seed(kEeg, SmallRecording(0xC1F4, {1, 50, 255}, 2))},
              {"eeg1000", Seed(kEeg, SmallRecording(0xC3E8, {3}, 1))},
              {"pnt", Seed(kPnt, NkPatient("Smith John", "Female", "1975.06.15"))},
              {"log", Seed(kLog, NkLog({{"Eyes open", "000001", "980305134508"},
                                        {"Eyes closed", "000002", "980305134508"}}))}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Kind kind = static_cast<Kind>(data[0] % kKinds);
  const std::string path = Folder() / (std::string(kind == kEeg ? "R" : "F") + kExtensions[kind]);
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  Convert(kind == kEeg ? path : Folder() / "F.EEG", kind == kEeg);
  if (kind != kEeg) testsupport::RemoveTree(path);
  return 0;
}
