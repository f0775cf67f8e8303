// Fuzz target of the BMSI file readers: the first byte chooses the file (0 a ".EEG" with header, 1 a
// ".TAG", 2 a ".PTR", 3 a ".PRO", 4 "SYSTEM.DAT"), the rest is its bytes. What reads is carried on as far
// as the recording model: samples are decoded, montages built from the structures, sections and events
// turned into status groups and items of a status file in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bmsifixture.h"
#include "fuzzseed.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/formats/bmsi/bmsieeg.h"
#include "wavestore/formats/bmsi/bmsievents.h"
#include "wavestore/formats/bmsi/bmsimontage.h"
#include "wavestore/formats/bmsi/bmsitag.h"

using namespace wstest::bmsigen;
using wstest::Bytes;

namespace {

// The recording parameters that the status reading accepts.
bool Acceptable(int channels, int frequency) { return channels >= 1 && channels <= 128 && frequency >= 1; }

// Carries what was read into a status file in memory. An empty protocol is replaced by a default
// one for that many channels, and the flag made tells InitMontages so. Results are ignored because
// refused input is an ordinary outcome here; events are added even when the montages failed. A
// null events pointer skips that step, as for ".PRO" files.
void Model(const bmsi::SStructInfo& protocol, const bmsi::CStructInfoArray& montages, int channels, int frequency,
           const bmsi::CEventCollector* events) {
  CIntStsFile sts;
  CString error;
  const bool made = protocol.IsEmpty();
  const bmsi::SStructInfo structure = made ? bmsi::MakeDefaultProtocol(channels) : protocol;
  bmsi::InitMontages(sts, {channels, frequency}, structure, made, montages, error);
  if (events) bmsi::InitStatusEvents(sts, events->GetEvents(), error);
}

void Eeg(bmsi::CByteView bytes) {
  bmsi::SEegHeader header;
  bmsi::SEegTypeInfo info;
  CString error;
  // The type info needs the file type from the header, so the order is fixed, and info.pType is
  // used only after both have succeeded.
  if (!bmsi::ParseEegHeader(bytes, header) || !bmsi::ParseEegTypeInfo(bytes, header.nFileType, info, error)) return;
  if (!Acceptable(header.nChannels, header.nFrequency)) return;
  const bmsi::CDataLayout layout(info.pType->nCoding, header.nChannels, header.nFrequency);
  // Decoded values are stored as short, so at most 16 bits are let through. The layout must be
  // valid before its unit size serves as buffer size and loop step.
  if (!layout.IsValid() || info.nBits < 1 || info.nBits > 16) return;
  const bmsi::CByteView data = bytes.From(info.pType->nHeaderSize);
  // One buffer for one unit, reused for each: 40 samples of 20 channels make 800 values.
  std::vector<short> values(static_cast<size_t>(layout.GetUnitSamples()) * static_cast<size_t>(header.nChannels));
  // A unit cut short at the end is left out: with 820-byte units and 2,000 bytes, units at 0 and
  // 820 are decoded, and 1,640 + 820 is too many.
  for (size_t at = 0; at + layout.GetUnitBytes() <= data.Size(); at += layout.GetUnitBytes())
    layout.DecodeUnit(data.Part(at, layout.GetUnitBytes()), info.nBits, values.data(), values.size());
  bmsi::CEventCollector events(layout, static_cast<LONGLONG>(data.Size()), header.nFrequency);
  events.AddDefaultSection(CSDateTime(1998, 1, 7, 10, 0, 0, 0));
  Model(info.protocol, {}, header.nChannels, header.nFrequency, &events);
}

// A ".TAG" file holds no samples, so the data length is made up; marks are placed against 100
// units of the layout given by the file's own channels and frequency.
void Tag(bmsi::CByteView bytes) {
  bmsi::STagFile tag;
  bmsi::ParseTagFile(bytes, tag);
  if (!Acceptable(tag.nChannels, tag.nFrequency)) return;
  const bmsi::CDataLayout layout(2, tag.nChannels, tag.nFrequency);
  if (!layout.IsValid()) return;
  // Sample data of 100 blocks.
  bmsi::CEventCollector events(layout, 100 * static_cast<LONGLONG>(layout.GetUnitBytes()), tag.nFrequency);
  events.AddTagMarks(tag.marks, tag.nDetectionMontage);
  // Takes effect only if the marks left no entry, so that the model gets a section even then.
  events.AddDefaultSection(CSDateTime(1998, 1, 7, 10, 0, 0, 0));
  Model(tag.protocol, tag.montages, tag.nChannels, tag.nFrequency, &events);
}

// Fixed layout of 20 channels at 200 Hz with a 796-byte header. There is no default section here,
// so an empty event list also reaches InitStatusEvents.
void Ptr(bmsi::CByteView bytes) {
  bool complete = false;
  const auto lines = bmsi::ParsePtrFile(bytes, complete);
  const bmsi::CDataLayout layout(2, 20, 200);
  bmsi::CEventCollector events(layout, 200 * 820, 200);
  events.AddPtrSections(lines, complete, 796, CSDateTime(1998, 1, 7, 10, 0, 0, 0));
  CIntStsFile sts;
  CString error;
  bmsi::InitStatusEvents(sts, events.GetEvents(), error);
}

// The peek runs on any input, also on files that the full parse then refuses.
void Pro(bmsi::CByteView bytes) {
  bmsi::SProFile pro;
  CString error;
  CString code;
  bmsi::PeekProFile(bytes, code);
  if (!bmsi::ParseProFile(bytes, pro, error)) return;
  // The channel count comes from the file's bytes and is checked before montages are built from
  // it. 200 stands in as frequency.
  const int channels = bmsi::CProtocolStruct(pro.protocol).GetChannelCount();
  if (Acceptable(channels, 200)) Model(pro.protocol, pro.montages, channels, 200, nullptr);
}

// The kind byte is what LLVMFuzzerTestOneInput switches on; the two numberings must stay in step.
Bytes Seed(BYTE kind, const Bytes& bytes) {
  Bytes seed{kind};
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  return seed;
}

const std::vector<std::string> kLabels = {"F3", "P3", "T3", "CZ", "C3", "ECG"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  EegShape eeg;
  eeg.channels = 6;
  eeg.labels = kLabels;
  eeg.samples = Ramp(6, 200);
  // Same samples as the type 11 seed, but as type 3, so that both sample codings have a seed.
  EegShape words = eeg;
  words.type = 3;
  const Bytes montage = MontageStruct(7, "Bipolar", {0, 1}, {{0, 1, 2}, {4, -3}, {2, -2}, {5, -1}});
  const Bytes protocol = ProtocolStruct(7, "AB", "Tagged", kLabels);
  // Six channels at 200 Hz give blocks of 246 bytes, so the marks up to offset 2000 lie well
  // inside the 100 blocks that Tag assumes.
  const Bytes tag = Concat({TagText(256, "Muster, Erika"), TagText(262, "7-Jan-1998"), TagText(263, "10:00:00"),
                            TagRecord(264, protocol), TagRecord(265, montage), TagRecord(266, montage),
                            TagInt16(269, 6), TagInt16(270, 200), TagInt16(271, 12), SectionMark(884167200, 0, 1),
                            EventMark(2, 100), EventMark(2, 200, 36, 2), EventMark(5, 1000),
                            SectionMark(884167300, 2000, 3)});
  // The first line must point at the first sample, byte 796, or no section comes of it. The second
  // lies 100 blocks of 820 bytes later.
  const std::string ptr = PtrText({{36000, 796, 1}, {39600, 796 + 82000, 2}});
  wstest::SeedCorpus(*argc, *argv,
                     {{"eeg11", Seed(0, EegFile(eeg))},
                      {"eeg3", Seed(0, EegFile(words))},
                      {"tag", Seed(1, tag)},
                      {"ptr", Seed(2, Bytes(ptr.begin(), ptr.end()))},
                      {"pro", Seed(3, ProFile(6, ProtocolStruct(6, "AB", "Pro", kLabels),
                                              {MontageStruct(6, "Sechs", {2}, {{0, -2}, {4, -3}})}))},
                      {"system", Seed(4, SystemDat(300, "PROTOCOL"))}});
  return 0;
}

// Empty input has no selecting byte. The remainder lets every byte value choose a reader, 5 being
// the same as 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bmsi::CByteView bytes(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: Eeg(bytes); break;
    case 1: Tag(bytes); break;
    case 2: Ptr(bytes); break;
    case 3: Pro(bytes); break;
    default: {
      CString folder;
      bmsi::ParseSystemDat(bytes, "C:\\BMSI", folder);
      break;
    }
  }
  return 0;
}
