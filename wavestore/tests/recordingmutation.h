// Damaged native recordings for the robustness tests and the fuzz target of the native reader: a small
// recording made by the suite's own writer, edits that damage its files (cut, flipped, enlarged counts and
// lengths), and a read of everything that a viewer of the recording shows.
//
//   wstest::SampleRecording sample(folder);        // its ".STS" and ".SIG" bytes
//   wstest::Mutate(sts, sig, edits, count);       // 4 bytes per edit
//   std::string failure = wstest::ReadEverything(folder / "X.SIG");   // "" after a full read
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "sigfixture.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/stdsigfi.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace wstest {

inline std::vector<BYTE> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes over the file's bytes and then cuts it to the new length: emptying it first would give back its
// block and take a new one at each of the thousands of writes, which costs a file system that discards
// freed blocks a millisecond every time.
inline void WriteFileBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out.is_open()) out.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::resize_file(path, bytes.size());
}

// A recording of 3 channels at 256 Hz (64 samples per record), 3 records, with a reformatted montage, a
// section group with one section and a note group with two notes, written in the folder as "SAMPLE.SIG"
// and kept as bytes.
class SampleRecording {
 public:
  explicit SampleRecording(const std::string& folder) {
    CPhysicalMontage* montage = MakeMontage(3, 256);
    CReformatedMontage* bipolar = montage->GetRecordingMontageAt(0)->CreateReformatedMontage();
    bipolar->SetMontageName("Bip");
    bipolar->AddChannel("E1-E2", "E1-E2", 0x0000FF);
    const std::string path = folder + "/SAMPLE.SIG";
    CStdSigFile* file = CStdSigFile::Create(path.c_str(), new CFileHeader("Probe", "Haus", 1, CSDateTime()),
                                            new CPatientInfo, montage, MakeCalibration(3, 256), nullptr);
    if (file == nullptr) return;
    auto* sections = new CStatusGroup("725824B1-4822-40CA-A017-F4B7E4D06D28", "Abschnitt", "", 1, 0, 1,
                                      static_cast<UINT>(-1), "", 0x00FF00, 0, 1, 0);
    auto* notes = new CStatusGroup("99E65CBA-9E82-417A-90A7-B398116464A2", "Notiz", "", 3, 0, 0,
                                   static_cast<UINT>(-1), "", 0xFF0000, 0, 1, 0);
    file->AddGroup(sections);
    file->AddGroup(notes);
    CRawSigRec* record = file->CreateCompatibleRawCapturon();
    for (LONG r = 0; r < 3; ++r) {
      for (UINT c = 0; c < record->GetNumChannels(); ++c)
        for (UINT i = 0; i < record->GetNumSamples(c); ++i) record->SetAt(c, i, static_cast<short>(r * 100 + c + i));
      record->SetTime(CSDateTime() + CSTimeSpan(r * 0.25));
      file->MoveTo(r);
      file->Write(record);
    }
    delete record;
    auto at = [](LONG sample) { return CSDateTime() + CSTimeSpan(sample / 256.0); };
    file->AddStatusItem(new CStatusItem(sections, 0, at(0), 191, at(191), "", "Ruhe", "", 0, 1));
    file->AddStatusItem(new CStatusItem(notes, 10, at(10), 10, at(10), "E1", "Augen auf", "", 0, 1));
    file->AddStatusItem(new CStatusItem(notes, 90, at(90), 90, at(90), "", "Augen zu", "", 0, 1));
    file->Close();
    sts = ReadFileBytes(folder + "/SAMPLE.STS");
    sig = ReadFileBytes(folder + "/SAMPLE.SIG");
  }

  std::vector<BYTE> sts;
  std::vector<BYTE> sig;
};

// Applies the edits, 4 bytes each (what, where low, where high, value), to the status or sample bytes:
// cutting, flipping a bit, writing a large or small count or length, growing a byte, inserting bytes (a
// longer text or list than its count says) and removing them. Positions wrap around the file's length.
inline void Mutate(std::vector<BYTE>& sts, std::vector<BYTE>& sig, const BYTE* edits, size_t size) {
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const BYTE what = edits[at] % 10;
    const size_t where = edits[at + 1] | static_cast<size_t>(edits[at + 2]) << 8;
    const BYTE value = edits[at + 3];
    std::vector<BYTE>& bytes = what == 9 ? sig : sts;
    if (bytes.empty()) continue;
    const size_t p = where % bytes.size();
    auto put = [&](uint32_t number, size_t width) {
      for (size_t b = 0; b < width && p + b < bytes.size(); ++b) bytes[p + b] = static_cast<BYTE>(number >> (8 * b));
    };
    switch (what) {
      case 0: bytes.resize(p); break;                                        // cut
      case 1: bytes[p] ^= static_cast<BYTE>(1u << (value % 8)); break;       // flip a bit
      case 2: put(0xFFFF, 2); break;                                         // largest WORD (also a long count's tag)
      case 3: put(value % 2 ? 0x7FFFFFFFu : 0xFFFFFFFFu, 4); break;          // largest and negative LONG
      case 4: put(80000u + value, 4); break;                                 // a count a little too large
      case 5: bytes[p] = static_cast<BYTE>(bytes[p] + 1 + value % 4); break;  // a count grown by a few
      case 6: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(p), value % 16 + 1, value); break;
      case 7: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(p),
                          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), p + value % 16 + 1)));
              break;
      case 8: put(0, 2); break;                                              // a count of 0
      case 9: bytes.resize(p); break;                                        // a sample file cut short
    }
  }
}

// Opens the recording read-only through the factory and reads everything that is shown of it: header,
// patient, calibration, montages with their channels, groups, events and every record (raw and
// calibrated). "" after a full read; otherwise the failure with its error code, as the recording tool
// prints it. Never lets an exception out.
inline std::string ReadEverything(const std::string& path) {
  LONG error = 0;
  CSigFile* file = CSigFile::Open(path.c_str(), 1, &error, 0);
  if (file == nullptr) return "open: error " + std::to_string(error);
  std::string failure;
  CRawSigRec* raw = nullptr;
  CFmtSigRec* fmt = nullptr;
  try {
    size_t seen = 0;  // keeps the reads from being optimised away
    if (const CFileHeader* header = file->GetFileHeader())
      seen += header->GetFileDesc().GetLength() + header->GetInstitution().GetLength();
    if (const CPatientInfo* patient = file->GetPatientInfo()) seen += patient->GetLastName().GetLength();
    const UINT channels = file->GetNumChannels();
    seen += file->GetSamplesRecord() + static_cast<size_t>(file->GetTrueFrequency() != 0);
    for (UINT c = 0; c < channels; ++c) seen += file->GetSamplesChannel(c);
    if (const CCalibration* calibration = file->GetCalibration())
      for (UINT c = 0; c < calibration->GetNumChannels(); ++c) seen += calibration->GetGain(c) != 0;
    if (const CPhysicalMontage* physical = file->GetPhysicalMontage()) {
      seen += physical->GetNumElectrodes();
      for (UINT m = 0; m < physical->GetNumRecordingMontages(); ++m) {
        const CRecordingMontage* recording = physical->GetRecordingMontageAt(static_cast<int>(m));
        for (UINT c = 0; c < recording->GetNumChannels(); ++c)
          seen += std::string(recording->GetLabel(c)).size() + recording->GetFrequency(c) + recording->GetType(c) +
                  recording->GetUnit(c);
        for (UINT f = 0; f < recording->GetNumReformatedMontages(); ++f) {
          const CReformatedMontage* reformatted = recording->GetReformatedMontageAt(static_cast<int>(f));
          for (UINT c = 0; c < reformatted->GetNumChannels(); ++c)
            seen += std::string(reformatted->GetLabel(c)).size() + std::string(reformatted->GetFormula(c)).size();
        }
      }
    }
    for (UINT g = 0; g < file->GetNumGroups(); ++g) seen += file->GetGroupAt(g)->GetGroupName().GetLength();
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
      const CStatusItem* item = file->GetStatusItemAt(i);
      seen += item->GetName().GetLength() + (item->GetGroup() ? item->GetGroup()->GetGroupName().GetLength() : 0);
    }
    raw = file->CreateCompatibleRawCapturon();
    fmt = file->CreateCompatibleFmtCapturon();
    // Where the file offers them, the channels read each to a place of its own, last channel first: the
    // record's values bit for bit.
    std::vector<UINT> order, counts;
    for (UINT c = fmt->GetNumChannels(); c-- > 0;) {
      order.push_back(c);
      counts.push_back(fmt->GetNumSamples(c));
    }
    std::vector<std::vector<float>> places(order.size());
    std::vector<float*> to;
    for (size_t k = 0; k < order.size(); ++k) {
      places[k].resize(counts[k]);
      to.push_back(places[k].data());
    }
    const bool byChannel = file->CanReadChannels(order.data(), counts.data(), order.size()) != 0;
    for (LONG r = 0; r < file->GetNumRecords() && failure.empty(); ++r) {
      file->MoveTo(r);
      if (!file->Read(raw) || !file->Read(fmt)) {
        failure = "record " + std::to_string(r) + ": error " + std::to_string(file->GetIOError());
        break;
      }
      seen += raw->GetNumChannels() + fmt->GetNumChannels();
      if (!byChannel) continue;
      CSDateTime time;
      if (!file->ReadChannels(order.data(), counts.data(), to.data(), order.size(), time)) {
        failure = "record " + std::to_string(r) + " by channel: error " + std::to_string(file->GetIOError());
        break;
      }
      const auto same = [&] {
        const double when = time.GetValue(), expected = fmt->GetTime().GetValue();
        bool equal = std::memcmp(&when, &expected, sizeof when) == 0;
        for (size_t k = 0; k < order.size() && equal; ++k)
          equal = counts[k] == 0 || std::memcmp(places[k].data(), fmt->GetAt(order[k]), sizeof(float) * counts[k]) == 0;
        return equal;
      };
      if (!same()) {
        failure = "record " + std::to_string(r) + ": read by channel differs";
        break;
      }
      // The same channels converted from the record's stored bytes, where they hold the samples as they lie.
      CByteArray bytes;
      if (!file->Read(&bytes)) {
        failure = "record " + std::to_string(r) + " as bytes: error " + std::to_string(file->GetIOError());
        break;
      }
      for (auto& place : places) std::fill(place.begin(), place.end(), -7.0f);
      time = CSDateTime();
      if (file->ReadChannelsOfBytes(bytes, order.data(), counts.data(), to.data(), order.size(), time) && !same())
        failure = "record " + std::to_string(r) + ": read from its bytes differs";
    }
    if (seen == 0 && failure.empty()) failure = "nothing to show";
  } catch (CException* e) {
    failure = "exception: " + std::string(e->GetRuntimeClass()->m_lpszClassName);
    e->Delete();
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  }
  delete raw;
  delete fmt;
  file->Close();
  return failure;
}

}  // namespace wstest
