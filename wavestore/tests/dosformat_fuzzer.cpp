// Fuzz target of the legacy DOS readers: the first input byte chooses the file (".EEG" header and records,
// ".STA" index, ".LBL", ".EVT", ".STG", ".STI" or the montage file ".MTG" of a header type 1 recording, which
// the header writer's search then looks through for the montage read),
// the rest is that file's content, written into a temporary
// folder and read whole through the format's functions. Refusals are fine; the address sanitizer and the
// leak checker watch for the rest. The seeds are the tests' fixture files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dosfixture.h"
#include "fuzzseed.h"
#include "platform/base/file.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "wavestore/formats/dos/doscodec.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/formats/dos/dosmtgfile.h"
#include "wavestore/formats/dos/dosside.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"

namespace {

// The order is shared with kExtensions and with the first input byte, which is taken modulo
// kKinds. A new kind goes before kKinds with its extension at the same place; it also changes the
// modulus, so stored inputs with a first byte of 7 or more may select another file.
enum Kind : BYTE { kEeg, kSta, kLbl, kEvt, kStg, kSti, kMtg, kKinds };
const char* const kExtensions[kKinds] = {".EEG", ".STA", ".LBL", ".EVT", ".STG", ".STI", ".MTG"};

testsupport::TempFolder& Folder() {
  // The static pointer keeps the folder reachable, so the leak checker does not count it, and no
  // destructor removes it while the process is ending.
  static testsupport::TempFolder* folder = new testsupport::TempFolder("wsdosfuzz");  // lives as long as the process
  return *folder;
}

// The recording whose montage file is fuzzed: header type 1, montage "AA" of 4 channels in "CVT.MTG" of the
// folder that "doscfg.ini" names, with two trace entries.
std::string MontageRecording() {
  // The lambda runs on the first call only: the configuration and "M.EEG" stay fixed, while each
  // input of kind kMtg replaces just "CVT.MTG".
  static const std::string path = [] {
    const std::string templates = wstest::TestUserRoot::Get().Templates();
    // The path must be the folder where the fuzz entry point writes "CVT.MTG"; otherwise the input
    // would not be the montage file that the reader finds.
    testsupport::WriteBytes(templates + "doscfg.ini", "[Korvanta Initialization]\r\nKvCoPath=" + Folder().path() +
                                                          "\r\n[Trace Properties]\r\nNUMTRACES=2\r\n"
                                                          "TRACE1=C3-A1,5\r\nTRACE2=y1-A1,7,1\r\n");
    wstest::DosHeaderShape shape;
    shape.channels = 4;
    const wstest::Bytes header = wstest::DosHeader(shape);
    const std::string eeg = Folder() / "M.EEG";
    testsupport::WriteBytes(eeg, std::string(header.begin(), header.end()));
    return eeg;
  }();
  return path;
}

// Pads both electrode names to three columns, so "O1" and "A1" give "O1 -A1 " before the rest.
// Names may have at most three characters, since the padding length is an unsigned difference.
std::string MontageLine(const char* e1, const char* e2, const char* rest) {
  std::string line = std::string(e1) + std::string(3 - strlen(e1), ' ') + "-" + e2 + std::string(3 - strlen(e2), ' ');
  return line + rest + "\r\n";
}

// Both callbacks read a field of the record they are given, so that the address sanitizer checks
// the pointer. A result of 0 stops the enumeration, which happens here only at the value 12345.
short Visit(LBL* label, LONG) { return label->pos != 12345; }
short VisitTag(EVTREC* tag, LONG) { return tag->end != 12345; }

// The codec of the header read, as the legacy signal file builds it, and every record (at most 32) decoded
// from the bytes that its cache would hold.
void DecodeRecords(CDosFileConverter& converter) {
  // The codec takes its settings from a byte stream, so the order of the writes below is its
  // layout. The third word is the record size: 2 channels with a storage of 2 give 2 * 64 * 2 =
  // 256 bytes.
  const HDR& hdr = converter.GetHeader();
  const unsigned channels = dosfmt::GetChannels(hdr);
  const unsigned storage = converter.GetStorage();
  wstest::Bytes stored;
  wstest::Put16(stored, 1);
  wstest::Put16(stored, channels);
  wstest::Put16(stored, storage * 64 * channels);
  wstest::Put16(stored, 64);
  for (unsigned c = 0; c < channels; ++c) wstest::Put16(stored, 64);
  const CSDateTime created = converter.GetCreationDateTime();
  for (int i = 0; i < 3; ++i) wstest::PutDouble(stored, created.GetValue());
  wstest::Put16(stored, static_cast<unsigned>(converter.GetTypeEegFile()));
  wstest::Put16(stored, storage);
  CDosCoDec codec;
  wstest::LoadData(codec, stored);
  // Owned by a smart pointer because decoding may throw to ReadEeg, and the record must be freed
  // on that way too.
  std::unique_ptr<CRawSigRec> record(codec.CreateCompatibleRawCapturon());
  CFile* file = converter.GetEegFile();
  const UINT size = codec.GetCompRecSize();
  const short type = converter.GetTypeEegFile();
  // The limit of 32 bounds the work for one input, whatever record count the converter reports.
  for (LONG r = 0; r < converter.GetNumRecords() && r < 32; ++r) {
    CByteArray bytes;
    // Type 1 records carry their time in the sample words, so the buffer is just the stored
    // record. The other types need 8 more bytes for a time, before the samples in type 0 and
    // behind them in types 2 and 3.
    bytes.SetSize(type == 1 ? size : size + 8);
    BYTE* data = bytes.GetData();
    // Widened before the multiplication, so that the offset is computed in 64 bits. With a
    // 768-byte header and 256-byte records, record 2 starts at 768 + 2 * 256 = 1280.
    file->Seek(static_cast<LONGLONG>(dosfmt::HeaderSize(type)) + static_cast<LONGLONG>(r) * size, CFile::begin);
    // A record cut off by the end of the file ends the loop and is not decoded.
    if (file->Read(type == 0 ? data + 8 : data, size) != size) return;
    // The time the signal file computes for the records of types 0, 2 and 3.
    if (type != 1) memcpy(type == 0 ? data : data + size, &created, 8);
    codec.DeCompress(&bytes, record.get());
  }
}

void ReadEeg(const std::string& path) {
  CDosFileConverter converter;
  if (!converter.Create(path.c_str(), nullptr)) return;
  // Starts as null, so the delete below is valid even when the read hands nothing back.
  CFileHeader* header = nullptr;
  converter.ReadFileHeader(&header);
  delete header;
  CPatientInfo* patient = nullptr;
  if (!converter.ReadPtntInfo(&patient)) return;
  delete patient;
  // MFC exceptions are thrown as pointers and have to be released with Delete, or the leak checker
  // would report them. Exceptions of other types are not caught and end the run.
  try {
    DecodeRecords(converter);
  } catch (CException* e) {
    e->Delete();
  }
}

void ReadMontages() {
  CDosFileConverter converter;
  if (!converter.Create(MontageRecording().c_str(), nullptr)) return;
  CPhysicalMontage* montage = nullptr;
  CCalibration* calibration = nullptr;
  converter.ReadMontagesCalibration(&montage, &calibration);
  // The header writer's search of the same file for the montage read.
  if (montage != nullptr && montage->GetNumRecordingMontages() > 0) {
    // Belongs to the montage, which is therefore deleted only after the search.
    const CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
    std::vector<CString> pairs;
    // Builds the seven-character form that MontageLine writes, such as "C3 -A1 "; longer names are
    // cut to three characters.
    for (UINT c = 0; c < recording->GetNumChannels(); ++c)
      pairs.push_back((CString(recording->GetElectrodeName1(c)) + "   ").Left(3) + "-" +
                      (CString(recording->GetElectrodeName2(c)) + "   ").Left(3) + " ");
    dosfmt::SearchMontageFile(CString(Folder().path().c_str()) + "/CVT.MTG", "AA", pairs);
  }
  delete montage;
  delete calibration;
}

// The events of a fixed header type 1 recording (2 channels, 100 records) whose ".STA" is the input, with
// its sleep stages.
void ReadStatusEvents(const std::string& sta) {
  const std::string eeg = Folder() / "S.EEG";
  // Written once: a 768-byte header and 100 zeroed records of 2 channels * 64 samples * 2 bytes =
  // 256 bytes.
  static const bool written = [&] {
    wstest::Bytes b = wstest::DosHeader(wstest::DosHeaderShape());
    b.resize(b.size() + 100 * 256, 0);
    testsupport::WriteBytes(eeg, std::string(b.begin(), b.end()));
    return true;
  }();
  (void)written;
  // Copied under the recording's base name, before Create, so that the converter finds the input
  // as the index of "S.EEG".
  testsupport::WriteBytes(Folder() / "S.STA", testsupport::ReadBytes(sta));
  CDosFileConverter converter;
  if (!converter.Create(eeg.c_str(), nullptr)) return;
  CPatientInfo* patient = nullptr;
  if (!converter.ReadPtntInfo(&patient)) return;
  delete patient;
  CStatusItemArray items;
  CObArray groups;
  if (converter.ReadStsItems(items, nullptr, groups)) converter.ReadStages(items, groups, 1);
  // The arrays hold plain pointers and do not free their elements. Both loops also run after a
  // refused read, for whatever it had already added.
  for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items[i];
  for (INT_PTR g = 0; g < groups.GetSize(); ++g) delete groups[g];
}

// Takes the input through two paths: the index reader alone, then the conversion to events of a
// whole recording. A refusal by the first does not skip the second.
void ReadSta(const std::string& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead)) return;
  HDR copy;
  std::vector<DOSSTAREC> records;
  dosfmt::ReadStatusIndex(file, &copy, &records);
  file.Close();
  ReadStatusEvents(path);
}

void ReadLabels(const std::string& recording) {
  LBLFILE* file = lbl_open(recording.c_str());
  if (file == nullptr) return;
  lbl_enumall(file, &Visit, 0);
  if (file->count > 0) {
    // A copy, because lbl_add and lbl_delete move the entries of the array, and a reference could
    // then name another label.
    const LBL first = file->labels[0];
    lbl_setmtg(file, first.mtgname, first.mtgchans, first.mtgnum);
    // With width 64 a search at p matches positions p to p + 63.
    lbl_setscale(file, 64);
    lbl_find(file, first.pos, first.chan);
    // The record number is the position divided by 64: position 70 lies in record 1, which covers
    // 64 to 127.
    lbl_enumrec(file, &Visit, first.pos / 64, 0);
    lbl_add(file, first.pos, first.chan, "=1uV", "x", DOSTIME{1, 2, 3, 4}, 5);
    lbl_delete(file, first.pos, first.chan);
  }
  LBLCALtag cal;
  lbl_readcal(file, &cal);
  // A close that fails to write keeps the handle, which would then count as a leak.
  file->modified = 0;  // nothing to write back
  lbl_close(file);
}

void ReadEvents(const std::string& recording) {
  EVTFILE* file = evt_open(recording.c_str());
  if (file == nullptr) return;
  // Tags are reached through their definition, so one whose definition number is outside the
  // declared range is not visited.
  for (short d = 0; d < evt_nbdefs(file); ++d) {
    evt_def(file, d);
    evt_enum(file, d, &VisitTag, 0);
  }
  evt_close(file);
}

void ReadStages(const std::string& recording) {
  STGFILE* file = stg_open(recording.c_str());
  if (file == nullptr) return;
  LONG sum = 0;
  // Reads every entry up to the count; the test of the sum below gives these reads an effect, so
  // they cannot be dropped as unused.
  for (short i = 0; i < file->header.count; ++i) sum += file->entries[i].bits + time2cc(file->entries[i].time);
  if (sum == 12345) file->modified = 1;
  stg_close(file);
}

void ReadStimuli(const std::string& recording) {
  tagSTIFILE* file = sti_open(recording.c_str());
  if (file == nullptr) return;
  sti_digfrl(file);
  for (short i = 0; i < sti_numsti(file); ++i) sti_label(sti_getsti(file, i));
  sti_close(file);
}

// The counterpart of the fuzz entry point's split: kinds are below kKinds, so the modulo gives the
// same kind back.
wstest::Bytes Seed(Kind kind, const wstest::Bytes& content) {
  wstest::Bytes b{static_cast<BYTE>(kind)};
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

// A recording of the header type the shape gives, with two records of 12 bits (or 8).
wstest::Bytes Recording(const char* tag, const char* version, size_t blocks, unsigned bits) {
  wstest::DosHeaderShape shape;
  shape.tag = tag;
  shape.version = version;
  shape.blocks = blocks;
  shape.storageBits = bits;
  wstest::Bytes b = wstest::DosHeader(shape);
  // The values run from -200 to 242, which fits 12 bits; in 8-bit records they wrap, -200 + 128 =
  // -72 being stored as 184.
  auto sample = [](unsigned c, unsigned s) { return static_cast<int>(s * 7 + c) - 200; };
  for (int r = 0; r < 2; ++r) {
    const wstest::Bytes rec = bits == 8 ? wstest::DosRecord8(2, sample)
                                        : wstest::DosRecord12(2, sample, wstest::TimeNibbles(13, 45, 7 + r, 30));
    b.insert(b.end(), rec.begin(), rec.end());
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using namespace wstest;
  // Two calibration points on channel 0, 100 uV at 400 and -100 uV at -400, give lbl_readcal a
  // valid line with gain 200 / 800 = 0.25.
  LabelSpec cal;
  cal.text = "=100uV";
  cal.value = 400;
  LabelSpec cal2 = cal;
  cal2.text = "=-100uV";
  cal2.value = -400;
  cal2.pos = 70;
  SeedCorpus(*argc, *argv,
             {{"eeg0-8", Seed(kEeg, Recording("TBQ", "VER 7.0", 1, 8))},
              {"eeg0-12", Seed(kEeg, Recording("OXFORD", "", 1, 12))},
              {"eeg1", Seed(kEeg, Recording("SVQ/DET", "Ver 8.0--", 3, 12))},
              {"eeg2", Seed(kEeg, Recording("IMP", "", 1, 12))},
              {"eeg3", Seed(kEeg, Recording("IMP/EP", "", 3, 12))},
              {"sta", Seed(kSta, StatusIndex(DosHeader(DosHeaderShape()), {{768, 13, 45, 7, 0, 0x0080},
                                                                          {1024, 13, 45, 8, 0, 0x0340}}))},
              {"lbl", Seed(kLbl, LabelFile({cal, cal2}))},
              {"evt10", Seed(kEvt, EventFile(10, 3, {{"", 1, 2, 0, 1}, {"AA", 3, 4, 1, 2}}))},
              {"evt20", Seed(kEvt, EventFile(20, 2, {{"", 1, 2, 0, 1}}))},
              {"stg", Seed(kStg, StageFile({{0x0005, 22, 30, 0, 0}, {0x00E8, 22, 30, 30, 0}}))},
              {"sti", Seed(kSti, StimulusFile({{3, 100}, {-2, 300}}))},
              {"mtg", [] {
                 // Montage "AA", which the recording names, stands behind "BB", so a reader has to
                 // pass another montage first. The literal is split after \x05 because the
                 // hexadecimal escape would otherwise take in the following "A2".
                 const std::string text = "--------------.-------\r\nBB1 ref\r\n" + MontageLine("O1", "A1", "") +
                                          "AA4 bip\r\n" + MontageLine("1", "A1", "           04") +
                                          MontageLine("z1", "A1", "           15") +
                                          MontageLine("C3", "A1", "  i        01") +
                                          MontageLine("C3", "A1", "") + "       .\x05" "A2\r\n" +
                                          MontageLine("C3", "z1", "  i        01") + MontageLine("1", "C3", "") +
                                          "       .XY1\r\n" + MontageLine("C3", "z1", "           03  00");
                 return Seed(kMtg, Bytes(text.begin(), text.end()));
               }()}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // With seven kinds a first byte of 9 selects 9 % 7 = 2, the label file. An input of one byte is
  // valid and gives an empty file.
  const Kind kind = static_cast<Kind>(data[0] % kKinds);
  const std::string recording = Folder() / "X.EEG";
  // The side files share the base name of "X.EEG", from which their open functions derive the
  // path; the montage file needs the name "CVT" that the recording's header holds.
  const std::string path = Folder() / (std::string(kind == kMtg ? "CVT" : "X") + kExtensions[kind]);
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  switch (kind) {
    case kEeg: ReadEeg(path); break;
    case kSta: ReadSta(path); break;
    case kLbl: ReadLabels(recording); break;
    case kEvt: ReadEvents(recording); break;
    case kStg: ReadStages(recording); break;
    case kSti: ReadStimuli(recording); break;
    case kMtg: ReadMontages(); break;
    default: break;
  }
  return 0;
}
