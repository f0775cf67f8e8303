// The legacy DOS signal file: opening (through the companion ".STS" or by conversion), creating and writing,
// the header writer, the write-back into ".STS" and ".STA", the file-set operations and the factory's
// format 2.
#include "wavestore/formats/dos/dossigfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bmsifixture.h"
#include "dosfixture.h"
#include "montagetest.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdefs.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using namespace wstest;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// Start time of the recordings the tests create. Record times, status item times and the expected
// bytes of the status index are all counted from this 08:00:00.000.
const CSDateTime kCreated(2024, 3, 10, 8, 0, 0, 0);
// First line expected in "CVT.MTG", ahead of its first montage block.
const std::string kDatFile = "--------------.-------\r\n";

std::vector<std::string> BoxTexts() {
  std::vector<std::string> out;
  for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) out.emplace_back(box.text.GetString());
  return out;
}

// A physical montage of the electrode pairs at the rate, units microvolts unless given.
CPhysicalMontage* PairMontage(const std::vector<std::pair<std::string, std::string>>& pairs, UINT rate = 256,
                              UINT oddRate = 0) {
  // The caller gets a bare heap object: it goes into a unique_ptr, or into a file's Create(),
  // which owns it once it succeeds. A nonzero oddRate applies to channel 0 alone, so three pairs
  // at 256 with oddRate 128 give channels at 128, 256 and 256 Hz.
  auto* physical = new CPhysicalMontage;
  CRecordingMontage* recording = physical->CreateRecordingMontage();
  recording->SetBaseFrequency(rate);
  for (const auto& [e1, e2] : pairs) {
    // All electrodes are registered before the first channel names them. An electrode shared by
    // several pairs, such as "ref", is passed in once per pair, and they all get the position of
    // "Cz", since no test here depends on positions.
    physical->AddElectrode(e1.c_str(), CPhysicalMontage::GetStdElecPosition("Cz"));
    physical->AddElectrode(e2.c_str(), CPhysicalMontage::GetStdElecPosition("Cz"));
  }
  for (size_t c = 0; c < pairs.size(); ++c) {
    const UINT frequency = c == 0 && oddRate != 0 ? oddRate : rate;
    // A refused channel fails the running test, but the montage is still returned, one channel
    // short.
    EXPECT_TRUE(recording->AddChannel(pairs[c].first.c_str(), pairs[c].second.c_str(), 1, 1, frequency, 0, 0, ""));
  }
  return physical;
}

// Channels E1 .. En against "ref".
CPhysicalMontage* RefMontage(UINT channels) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (UINT c = 0; c < channels; ++c) pairs.emplace_back("E" + std::to_string(c + 1), "ref");
  return PairMontage(pairs);
}

// 12-bit AD over +-2.048 mV, world values in microvolts.
CCalibration* Calibration(UINT channels, short adMin = -2048, short adMax = 2047) {
  // The default range has 4095 steps over 4.095 mV, so one AD step is one microvolt. Other adMin
  // and adMax values change the integer range only; the voltage limits stay as they are.
  auto* calibration = new CCalibration(channels, adMin, -0.002048f, adMax, 0.002047f, 256);
  for (UINT c = 0; c < channels; ++c) calibration->SetCalibFromGain(c, 1.0, 0.0, 1);
  return calibration;
}

// A new object for each call, because a file that was created takes it over. After a refused
// Create() the caller has to delete it.
CFileHeader* Header() { return new CFileHeader("Test", "Haus", 1, kCreated); }

CPatientInfo* Patient(const char* last = "Muster", const char* first = "Erika") {
  auto* patient = new CPatientInfo;
  patient->SetLastName(last);
  patient->SetFirstName(first);
  patient->SetPatientId1("P-1");
  return patient;
}

// Each sample depends on record, channel and index, so a swapped record or channel shows up: r =
// 2, c = 1, i = 5 gives 14 + 13 + 5 - 2000 = -1968. For r >= 0 the values lie in -2000..1999 and
// so fit the 12-bit range of Calibration().
void Fill(CRawSigRec& record, LONG r, CSDateTime time) {
  for (UINT c = 0; c < record.GetNumChannels(); ++c)
    for (UINT i = 0; i < record.GetNumSamples(c); ++i)
      record.SetAt(c, i, static_cast<short>((r * 7 + c * 13 + i) % 4000 - 2000));
  record.SetTime(time);
}

// Must use the same formula as Fill(). The record's time is not compared here; the tests that need
// it check GetTime() separately.
bool Holds(const CRawSigRec& record, LONG r) {
  for (UINT c = 0; c < record.GetNumChannels(); ++c)
    for (UINT i = 0; i < record.GetNumSamples(c); ++i)
      if (record.GetAt(c, i) != static_cast<short>((r * 7 + c * 13 + i) % 4000 - 2000)) return false;
  return true;
}

// A record holds 64 samples per channel, which is a quarter second at 256 Hz: record 39 starts at
// 08:00:09.750.
CSDateTime RecordTime(LONG r) { return kCreated + CSTimeSpan(r * 0.25); }

// Gives each test its own folder and points the converter's montage file into it through
// "doscfg.ini". The helpers write a legacy recording byte by byte or create a new one through
// CDosSigFile, so tests can compare what is read with what was stored.
class DosSigFile : public ReportCounting {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    // Drops message boxes left from an earlier test, so that BoxTexts() returns only those of this
    // one.
    uitest::TakeMessageBoxes();
    // The montage file "CVT.MTG" lies in this test's folder.
    WriteBytes(TestUserRoot::Get().Templates() + "doscfg.ini",
               "[Korvanta Initialization]\r\nKvCoPath=" + folder_.path() + "\r\n");
  }
  void TearDown() override {
    uitest::ClearScripts();
    // A dialog that the test did not script fails it here, even if all its other expectations
    // held.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    // The templates folder is shared by every test of the program.
    std::filesystem::remove(TestUserRoot::Get().Templates() + "doscfg.ini");
  }
  std::string At(const std::string& name) const { return folder_ / name; }

  // A header type 1 recording of the DOS products: REC.EEG with `records` records of 2 channels at 256 Hz
  // (record r at 13:45:07 + r / 4 s) and REC.STA with a push-button section over all of it.
  void WriteLegacy(LONG records, bool withSta = true, const std::string& name = "REC") {
    DosHeaderShape shape;
    Bytes eeg = DosHeader(shape);
    // Sample values are r + c + i, which the reading tests repeat: record 3, channel 1, sample 5
    // holds 9. The time moves on by 25 hundredths per record, so record 3 is at 13:45:07.75 and
    // record 5 at 13:45:08.25. Seconds are not carried into minutes, which limits `records` to
    // 212.
    for (LONG r = 0; r < records; ++r) {
      const unsigned cs = static_cast<unsigned>(r % 4) * 25, s = 7 + static_cast<unsigned>(r / 4);
      Bytes record = DosRecord12(2, [r](unsigned c, unsigned i) { return static_cast<int>(r + c + i); },
                                 TimeNibbles(13, 45, s, cs));
      eeg.insert(eeg.end(), record.begin(), record.end());
    }
    WriteBytes(At(name + ".EEG"), std::string(eeg.begin(), eeg.end()));
    if (!withSta) return;
    // Byte position of the last record's first sample: 768 header bytes, then 2 channels of 2
    // bytes for each sample before it. Four records give 768 + 4 * 192 = 1536. The section end is
    // stamped 13:45:08 whatever the number of records is.
    const int end = 768 + 2 * 2 * (static_cast<int>(records) * 64 - 64);
    Bytes sta = StatusIndex(DosHeader(shape), {{768, 13, 45, 7, 0, 0x0080 | 0x0020}, {end, 13, 45, 8, 0, 0x0040}});
    WriteBytes(At(name + ".STA"), std::string(sta.begin(), sta.end()));
  }

  // Montage and calibration are built for the same channel count. On success the file owns all
  // four objects, so the tests only close it.
  CDosSigFile* Create(const std::string& name, UINT channels = 4, LONG* code = nullptr) {
    return CDosSigFile::Create(At(name).c_str(), Header(), Patient(), RefMontage(channels), Calibration(channels),
                               code);
  }

  TempFolder folder_{"wsdossig"};
};

// ---- Opening ------------------------------------------------------------------------------------------------

TEST_F(DosSigFile, OpenConvertsAndKeepsTheConversionInTheStsFile) {
  WriteLegacy(4);
  // A value that Open() does not return here, so the later check for 0 proves that the code was
  // written.
  LONG code = -5;
  // Read-only: converted, nothing written.
  CDosSigFile* file = CDosSigFile::Open(At("rec.eeg").c_str(), TRUE, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file->GetNumRecords(), 4);
  EXPECT_EQ(file->GetNumChannels(), 2u);
  // Upper-cased; the platform finds the file whatever case its name has.
  EXPECT_EQ(CString(file->GetFileName()), CString(At("REC.EEG").c_str()).MakeUpper());
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  file->MoveTo(3);
  ASSERT_EQ(file->Read(record.get()), 1);
  EXPECT_EQ(record->GetAt(1, 5), 3 + 1 + 5);
  EXPECT_EQ(record->GetTime(), CSDateTime(1998, 3, 5, 13, 45, 7, 750));
  // Counts from the conversion, kept as the reference for the opening through the ".STS" further
  // down.
  const UINT groups = file->GetNumGroups(), items = file->GetNumStatusItems();
  EXPECT_GT(items, 0u);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_FALSE(Exists(At("REC.STS")));

  // For writing: the ".STS" is there at once, and later openings read it without the legacy side files.
  file = CDosSigFile::Open(At("REC.EEG").c_str(), FALSE, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(Exists(At("REC.STS")));
  EXPECT_EQ(file->Close(), 1);
  // Without a ".STA" this type 1 recording could not be converted again, so an opening that still
  // succeeds must have used the ".STS". The ".LBL" full of 0xFF bytes must not have any influence
  // either.
  CFile::Remove(At("REC.STA").c_str());
  WriteBytes(At("REC.LBL"), std::string(100, '\xFF'));
  file = CDosSigFile::Open(At("REC.EEG").c_str(), TRUE, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumGroups(), groups);
  EXPECT_EQ(file->GetNumStatusItems(), items);
  file->MoveTo(3);
  ASSERT_EQ(file->Read(record.get()), 1);
  EXPECT_EQ(record->GetTime(), CSDateTime(1998, 3, 5, 13, 45, 7, 750));
  EXPECT_EQ(file->Close(), 1);
}

// A montage file whose block of the header's montage ends before its channel lines do: the recording keeps
// the header's channels, its samples read as stored, and its ".STS" serves the next opening.
TEST_F(DosSigFile, ShortMontageBlockKeepsTheHeadersChannels) {
  WriteLegacy(4);
  // The block announces two channels in "AA2 bip" but has a single channel line.
  WriteBytes(At("CVT.MTG"), "--------------.-------\r\nAA2 bip\r\nC3 -A1 \r\n");
  // The order matters: the opening for writing converts and leaves the ".STS", and the read-only
  // opening after it goes through that file. Both must give the same channels and samples.
  for (const BOOL readOnly : {FALSE, TRUE}) {
    LONG code = -5;
    CDosSigFile* file = CDosSigFile::Open(At("REC.EEG").c_str(), readOnly, &code);
    ASSERT_NE(file, nullptr) << readOnly << " " << code;
    EXPECT_EQ(file->GetNumChannels(), 2u);
    EXPECT_EQ(file->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetNumChannels(), 2u);
    std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
    file->MoveTo(3);
    ASSERT_EQ(file->Read(record.get()), 1);
    EXPECT_EQ(record->GetAt(1, 5), 3 + 1 + 5);
    EXPECT_EQ(file->Close(), 1);
  }
}

// Each failing opening returns null, reports a nonzero code and leaves the same value as the
// thread's last error. In the table, -1 does not stand for itself: it means that any nonzero code
// will do.
TEST_F(DosSigFile, OpenFailuresCarryTheirCodes) {
  WriteLegacy(2, false, "NOSTA");
  WriteLegacy(2, true, "BADSTS");
  WriteBytes(At("BADSTS.STS"), "\x01\x00garbage");
  WriteBytes(At("NOTEEG.DAT"), "x");
  struct Case {
    const char* what;
    std::string path;
    LONG code;
  } cases[] = {
      {"empty path", "", ERROR_INVALID_PARAMETER},
      {"no .EEG in the path", At("NOTEEG.DAT"), -1},
      {"missing recording", At("MISSING.EEG"), ERROR_FILE_NOT_FOUND},
      {"type 1 without .STA or .STS", At("NOSTA.EEG"), -1},
      {"damaged .STS", At("BADSTS.EEG"), ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    // Cleared before each case, so that a last error left by the case before cannot satisfy the
    // comparison below.
    SetLastError(0);
    LONG code = -5;
    EXPECT_EQ(CDosSigFile::Open(c.path.c_str(), FALSE, &code), nullptr) << c.what;
    if (c.code != -1) {
      EXPECT_EQ(code, c.code) << c.what;
    } else {
      EXPECT_NE(code, 0) << c.what;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(code)) << c.what;
  }
  // The opening was for writing, which stores a ".STS" after a successful conversion; a refused
  // one must not leave such a file behind.
  EXPECT_FALSE(Exists(At("NOSTA.STS")));
}

// ---- Creating and writing -----------------------------------------------------------------------------------

TEST_F(DosSigFile, CreatedRecordingKeepsItsRecordsAndTimes) {
  LONG code = -5;
  CDosSigFile* file = Create("NEW.EEG", 4, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file->GetNumRecords(), 0);
  // In an empty recording there is no last record to stand on, so the position becomes -1 and
  // counts as the beginning of the file.
  file->MoveLast();
  EXPECT_EQ(file->GetCurrentRecord(), -1);
  EXPECT_TRUE(file->IsBOF());

  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  for (LONG r = 0; r < 3; ++r) {
    // Moving to the index one past the last record and writing there appends, so records have to
    // be written in ascending order without gaps.
    file->MoveTo(r);
    Fill(*record, r, RecordTime(r));
    ASSERT_EQ(file->Write(record.get()), 1);
  }
  EXPECT_EQ(file->GetNumRecords(), 3);
  // The size counts sample data only: 3 records of 4 channels with 64 two-byte samples are 1536
  // bytes. The file on disk has the 768 header bytes in addition, as the check after Close()
  // shows.
  EXPECT_EQ(file->GetFileSize(), 3 * 128 * 4);
  // Enough records to push the first ones out of the 32-entry cache, then back to them.
  for (LONG r = 3; r < 40; ++r) {
    file->MoveTo(r);
    Fill(*record, r, RecordTime(r));
    ASSERT_EQ(file->Write(record.get()), 1);
  }
  // With 40 records written and 32 cached, records 0 to 2 have left the cache and must come back
  // from the disk, while 39 was written last and is still held.
  for (LONG r : {0, 1, 2, 39}) {
    file->MoveTo(r);
    ASSERT_EQ(file->Read(record.get()), 1) << r;
    EXPECT_TRUE(Holds(*record, r)) << r;
    EXPECT_EQ(record->GetTime(), RecordTime(r)) << r;
  }
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(ReadBytes(At("NEW.EEG")).size(), 768u + 40u * 128u * 4u);

  // Opened again, the recording is read from its header and status index as the DOS products read it.
  file = CDosSigFile::Open(At("NEW.EEG").c_str(), TRUE, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumRecords(), 40);
  EXPECT_EQ(file->GetNumChannels(), 4u);
  EXPECT_EQ(file->GetTbqFmt(), 1);
  for (LONG r : {2, 39}) {
    file->MoveTo(r);
    ASSERT_EQ(file->Read(record.get()), 1) << r;
    EXPECT_TRUE(Holds(*record, r)) << r;
    EXPECT_EQ(record->GetTime(), RecordTime(r)) << r;
  }
  EXPECT_EQ(file->Close(), 1);
}

// A recording created where a legacy recording was opened for writing before: the ".STS" of that one
// describes other records and would serve the next opening in place of the new header and status index.
TEST_F(DosSigFile, CreatedRecordingIsNotReadThroughAnEarlierStsFile) {
  WriteLegacy(4);
  CDosSigFile* file = CDosSigFile::Open(At("REC.EEG").c_str(), FALSE, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Close(), 1);
  // Without this file the rest of the test would pass for the wrong reason.
  ASSERT_TRUE(Exists(At("REC.STS")));

  file = Create("REC.EEG", 4);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  for (LONG r = 0; r < 3; ++r) {
    file->MoveTo(r);
    Fill(*record, r, RecordTime(r));
    ASSERT_EQ(file->Write(record.get()), 1);
  }
  EXPECT_EQ(file->Close(), 1);

  file = CDosSigFile::Open(At("REC.EEG").c_str(), TRUE, nullptr);
  ASSERT_NE(file, nullptr);
  // Each of these values differs from the legacy recording's 2 channels, 4 records and patient
  // "Smith", so a leftover ".STS" would show at once.
  EXPECT_EQ(file->GetNumChannels(), 4u);
  EXPECT_EQ(file->GetNumRecords(), 3);
  EXPECT_STREQ(file->GetPatientInfo()->GetLastName(), "Muster");
  file->MoveTo(2);
  ASSERT_EQ(file->Read(record.get()), 1);
  EXPECT_TRUE(Holds(*record, 2));
  EXPECT_EQ(file->Close(), 1);
}

// Writing is buffered, so a full disk shows up only when a record has to leave the cache. The test
// pins down which call fails, what still counts as recorded, and that Close() saves the records
// held once there is room.
TEST_F(DosSigFile, ARecordThatCannotBeSavedStopsTheWriting) {
  CDosSigFile* file = Create("FULL.EEG", 4);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  LONG r = 0;
  {
    // Room for the header and two records: the third record leaving the cache cannot be saved.
    testsupport::FileSizeLimit limit(768 + 2 * 512);
    for (; r < 40; ++r) {
      file->MoveTo(r);
      Fill(*record, r, RecordTime(r));
      if (!file->Write(record.get())) break;
    }
    EXPECT_EQ(r, 34);  // 32 records cached, the first two saved, the third refused
    EXPECT_TRUE(file->IsIOError());
    // The refused record is not counted: records 0 to 33 exist, two of them on the disk and 32 in
    // the cache.
    EXPECT_EQ(file->GetNumRecords(), 34);
    // The held records do not fit under the limit either, so flushing reports the failure and must
    // not drop them.
    EXPECT_EQ(file->Flush(), 0);
  }
  // The error stays latched; the records held are saved once there is room again.
  EXPECT_EQ(file->Write(record.get()), 0);
  // Close() tries again in spite of the latched error. All 34 accepted records reach the file: 768
  // + 34 * 512 = 18176 bytes.
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(ReadBytes(At("FULL.EEG")).size(), 768u + 34u * 512u);
}

// A group goes behind the last one of its own type and ahead of higher types, so "new" of type 1
// lands at index 2 and pushes "t3" to index 3. All four share one id, so the id plays no part in
// the order.
TEST_F(DosSigFile, GroupsKeepTheirTypeOrder) {
  CDosSigFile* file = Create("NEW.EEG");
  ASSERT_NE(file, nullptr);
  auto group = [](const char* name, UINT type) {
    return new CStatusGroup("AAAAAAAA-0000-0000-0000-000000000000", name, "", type, 0, 1, static_cast<UINT>(-1),
                            "", 0, 7, 1, 0);
  };
  file->AddGroup(group("t0", 0));
  file->AddGroup(group("t1", 1));
  file->AddGroup(group("t3", 3));
  file->AddGroup(group("new", 1));
  ASSERT_EQ(file->GetNumGroups(), 4u);
  EXPECT_STREQ(file->GetGroupAt(2)->GetGroupName(), "new");
  EXPECT_STREQ(file->GetGroupAt(3)->GetGroupName(), "t3");
  EXPECT_EQ(file->Close(), 1);
}

// ---- Header writer ------------------------------------------------------------------------------------------

TEST_F(DosSigFile, HeaderWriterFillsNameAndShortElectrodeNames) {
  // The name field at the start of the header has 18 bytes. The last name alone is longer, so 17
  // characters are kept, "~" marks the cut, and nothing of the first name appears.
  HDR hdr{};
  std::unique_ptr<CPatientInfo> patient(Patient("Montgomery-Smithfield", "Alexander"));
  ASSERT_EQ(CDosFileConverter::WtoDPtntInfo(patient.get(), &hdr), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hdr.bytes), 18), "Montgomery-Smithf~");

  std::unique_ptr<CPhysicalMontage> montage(
      PairMontage({{"EMG1", "ref"}, {"EMG2", "ref"}, {"EMG3", "ref"}, {"Fp1", "ref"}, {"Fp2", "ref"}}));
  // The channel count goes into the header before the montage is converted, as in the other tests
  // that call WtoDMontages(). Here it matches the five pairs and returns as "05" in the block's
  // heading "a.05ref".
  dosfmt::PutU16(hdr.bytes + dosfmt::kChannels, 5);
  ASSERT_EQ(CDosFileConverter::WtoDMontages(montage.get(), &hdr), 1);
  // Electrode names have three characters in this file. "EMG1" to "EMG3" become "EM1" to "EM3",
  // keeping the digit that tells them apart, whereas "Fp1" and "Fp2" already fit. Only the first
  // channel line has "T0" where the others have "-0".
  EXPECT_EQ(ReadBytes(At("CVT.MTG")),
            kDatFile + "a.05ref\r\n" + "EM1-ref" + "IIEE T0 -1 00 -01,-01 -01,-01 -01,-01 000,000\r\n" +
                "EM2-ref" + "IIEE -0 -1 00 -01,-01 -01,-01 -01,-01 000,000\r\n" + "EM3-ref" +
                "IIEE -0 -1 00 -01,-01 -01,-01 -01,-01 000,000\r\n" + "Fp1-ref" +
                "IIEE -0 -1 00 -01,-01 -01,-01 -01,-01 000,000\r\n" + "Fp2-ref" +
                "IIEE -0 -1 00 -01,-01 -01,-01 -01,-01 000,000\r\n");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hdr.bytes + dosfmt::kMontageName), 2), "a.");
  // The montage file's name is stored without its extension. The explicit length 4 brings the
  // terminating zero into the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hdr.bytes + dosfmt::kMontageFile), 4), std::string("CVT\0", 4));
}

// The converter looks for an equal montage in "CVT.MTG" before adding a block, so repeated
// conversions do not make the file grow. The heading combines a letter, the channel count and
// "bip" or "ref"; the letter moves on only when the same heading is taken by a different montage.
TEST_F(DosSigFile, MontagesGoIntoTheMontageFileOnce) {
  auto head = [](const std::string& text) {
    std::vector<std::string> heads;
    size_t at = 0;
    while (at < text.size()) {
      // Every line, the last one included, must end in "\r\n" for this loop to advance.
      const size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      // Block headings such as "a.16bip" have 7 characters, while the file's first line and the
      // channel lines are longer than 8. Length alone therefore picks out the headings.
      if (line.size() < 9) heads.push_back(line);
      at = end + 2;
    }
    return heads;
  };
  std::vector<std::pair<std::string, std::string>> bipolar;
  for (int c = 0; c < 16; ++c) bipolar.emplace_back("A" + std::to_string(c), "B" + std::to_string(c));
  // The second round builds new montage objects with the same content, so finding them in the file
  // has to work by content and not by address.
  for (int round = 0; round < 2; ++round) {
    HDR hdr{};
    std::unique_ptr<CPhysicalMontage> bip(PairMontage(bipolar));
    dosfmt::PutU16(hdr.bytes + dosfmt::kChannels, 16);
    ASSERT_EQ(CDosFileConverter::WtoDMontages(bip.get(), &hdr), 1);
    std::unique_ptr<CPhysicalMontage> ref(RefMontage(8));
    dosfmt::PutU16(hdr.bytes + dosfmt::kChannels, 8);
    ASSERT_EQ(CDosFileConverter::WtoDMontages(ref.get(), &hdr), 1);
  }
  // Four conversions leave two blocks. Both may use the letter "a", because their channel count
  // and kind differ.
  EXPECT_EQ(head(ReadBytes(At("CVT.MTG"))), (std::vector<std::string>{"a.16bip", "a.08ref"}));
  // Another montage of the same name and size takes the next name.
  HDR hdr{};
  std::unique_ptr<CPhysicalMontage> other(PairMontage({{"X1", "ref"}, {"X2", "ref"}, {"X3", "ref"}, {"X4", "ref"},
                                                       {"X5", "ref"}, {"X6", "ref"}, {"X7", "ref"}, {"X8", "ref"}}));
  dosfmt::PutU16(hdr.bytes + dosfmt::kChannels, 8);
  ASSERT_EQ(CDosFileConverter::WtoDMontages(other.get(), &hdr), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hdr.bytes + dosfmt::kMontageName), 2), "b.");
  EXPECT_EQ(head(ReadBytes(At("CVT.MTG"))), (std::vector<std::string>{"a.16bip", "a.08ref", "b.08ref"}));
}

// Both checks have to come before the file is created: a refused recording leaves one message box,
// an error code and no ".EEG".
TEST_F(DosSigFile, IncompatibleRecordingsAreRefusedBeforeTheEegIsWritten) {
  struct Case {
    const char* what;
    short adMin, adMax;
    UINT oddRate;
    std::string message;
  } cases[] = {
      {"16-bit AD range", -32768, 32767, 0,
       "Konvertierung in Tamberlo/Sentrel EEG Format nur f\xFCr \n12-bit  8-bit ADC Dynamic Bereiche unterst\xFCtzt."},
      {"one channel at 128 Hz", -2048, 2047, 128,
       "Die Aufnahmemontage ist inkompatibel zum Tamberlo/Sentrel EEG-Format.\nDie Montage enth\xE4lt Kan\xE4le mit "
       "von der Grundfrequenz verschiedenen Frequenzen."},
  };
  for (const Case& c : cases) {
    uitest::AnswerMessageBox(IDOK);
    // Named pointers rather than the Create() helper, because a refused creation leaves the four
    // objects with the test, which deletes them below.
    CFileHeader* header = Header();
    CPatientInfo* patient = Patient();
    CPhysicalMontage* montage = PairMontage({{"E1", "ref"}, {"E2", "ref"}, {"E3", "ref"}}, 256, c.oddRate);
    CCalibration* calibration = Calibration(3, c.adMin, c.adMax);
    LONG code = 0;
    EXPECT_EQ(CDosSigFile::Create(At("BAD.EEG").c_str(), header, patient, montage, calibration, &code), nullptr)
        << c.what;
    EXPECT_NE(code, 0) << c.what;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_FALSE(Exists(At("BAD.EEG"))) << c.what;
    // The objects stayed the caller's.
    delete header;
    delete patient;
    delete montage;
    delete calibration;
  }
}

// ---- Write-back ---------------------------------------------------------------------------------------------

class DosWriteBack : public DosSigFile {
 protected:
  // The file owns the group. The returned pointer is for the status items, which refer to their
  // group and are added after it.
  CStatusGroup* AddGroup(CSigFile* file, const char* id, UINT type) {
    auto* group = new CStatusGroup(id, id, "", type, 0, type == 1 ? 1 : 0, static_cast<UINT>(-1), "", 0, 7, 1, 0);
    file->AddGroup(group);
    return group;
  }
  // Positions are samples at 256 Hz and both times are derived from them, so position and time
  // agree: sample 100 lies 0.390625 s after the start.
  void Add(CSigFile* file, CStatusGroup* group, LONG begin, LONG end, const char* name = "") {
    file->AddStatusItem(new CStatusItem(group, begin, kCreated + CSTimeSpan(begin / 256.0), end,
                                        kCreated + CSTimeSpan(end / 256.0), "", name, "", 0, 1));
  }
  // The ".STA" of a created 4-channel recording with those annotation names at samples 100, 101, ...
  std::string StatusIndexOf(const std::vector<std::string>& names) {
    CDosSigFile* file = Create("NEW.EEG");
    EXPECT_NE(file, nullptr);
    // ASSERT macros cannot be used in a function that returns a value, so the null case is left by
    // hand after the failed expectation.
    if (file == nullptr) return "";
    Add(file, AddGroup(file, StsGroupId::kRecordingStart, 0), 0, 0);
    // Samples 0 to 2559 are the length of 40 records. No record is written; the status index is
    // built from the status items alone.
    Add(file, AddGroup(file, StsGroupId::kSampleSection, 1), 0, 2559);
    CStatusGroup* notes = AddGroup(file, StsGroupId::kAnnotation, 3);
    for (size_t n = 0; n < names.size(); ++n) Add(file, notes, 100 + static_cast<LONG>(n), 100 + static_cast<LONG>(n), names[n].c_str());
    // The ".STA" is read only after Close(), which has written it by then.
    EXPECT_EQ(file->Close(), 1);
    return ReadBytes(At("NEW.STA"));
  }
};

// Labels are slots of 9 bytes from offset 512, so the ten slots take up bytes 512 to 601 of the
// header block.
std::string Label(const std::string& sta, int n) { return sta.substr(512 + 9 * n, 9); }

// A ".STA" is the 768-byte header block, then 256 positions of 4 bytes, then 256 entries of 6
// bytes with hour, minute, second, hundredths and 16 flag bits. Its first 512 bytes repeat the
// recording's header; the labels follow.
TEST_F(DosWriteBack, CreatedRecordingWritesItsStatusIndex) {
  const std::string sta = StatusIndexOf({"Blink"});
  ASSERT_EQ(sta.size(), 768u + 1024u + 1536u);
  const std::string header = ReadBytes(At("NEW.EEG")).substr(0, 768);
  EXPECT_EQ(sta.substr(0, 512), header.substr(0, 512));
  EXPECT_EQ(Label(sta, 0), std::string("Blink\0\0\0\0", 9));
  // A slot without an annotation gets a default name with its index, counted from 0.
  EXPECT_EQ(Label(sta, 1), std::string("ANNOTE1\0\0", 9));
  // Unused positions are filled with 0xFF, which reads as -1 and ends the list; unused entries are
  // zero.
  Bytes index(1024, 0xFF), data(1536, 0);
  // Byte positions in the ".EEG": 768 plus 8 bytes for each sample before it, so sample 100 gives
  // 1568. The section end at sample 2559 is moved back to the start of its record, 39 * 64 = 2496,
  // although the entry keeps the time of sample 2559. The annotation's position is not moved.
  const int positions[] = {768, 768 + 800, 768 + 8 * 2496};
  // Recording start and section begin share sample 0 and one entry, 0x8080. The annotation carries
  // its label number in the high byte, counted from 1, and 0x0040 ends the section.
  const unsigned flags[] = {0x8080, 0x0100, 0x0040};
  const CSDateTime times[] = {kCreated, kCreated + CSTimeSpan(100 / 256.0), kCreated + CSTimeSpan(2559 / 256.0)};
  for (int k = 0; k < 3; ++k) {
    Set32(index, 4 * k, static_cast<unsigned>(positions[k]));
    data[6 * k] = static_cast<BYTE>(times[k].GetHour());
    data[6 * k + 1] = static_cast<BYTE>(times[k].GetMinute());
    data[6 * k + 2] = static_cast<BYTE>(times[k].GetSecond());
    data[6 * k + 3] = static_cast<BYTE>(times[k].GetMilliSecond() / 10);
    Set16(data, 6 * k + 4, flags[k]);
  }
  EXPECT_EQ(sta.substr(768), std::string(index.begin(), index.end()) + std::string(data.begin(), data.end()));
}

// An annotation refers to its label by number and there are ten label slots. An eleventh
// annotation gets neither a label nor an entry in the index.
TEST_F(DosWriteBack, TenAnnotationLabelsAtMost) {
  std::vector<std::string> names;
  for (int n = 0; n < 11; ++n) names.push_back("Note" + std::to_string(n));
  names[3] = "Hyperventilation";  // longer than its slot
  const std::string sta = StatusIndexOf(names);
  // A name that is too long is cut to 9 characters, with neither a terminating zero nor a mark for
  // the cut.
  EXPECT_EQ(Label(sta, 3), "Hypervent");
  EXPECT_EQ(Label(sta, 9), std::string("Note9\0\0\0\0", 9));
  // Records: section begin, ten annotations, section end; the eleventh name has no label.
  std::vector<unsigned> flags;
  // Walks the positions up to the first -1 and collects the flags, which are the last two bytes of
  // each 6-byte entry behind the 1024 bytes of positions.
  for (size_t k = 0; k < 255; ++k) {
    const BYTE* p = reinterpret_cast<const BYTE*>(sta.data()) + 768;
    if (dosfmt::GetS32(p + 4 * k) == -1) break;
    flags.push_back(dosfmt::GetU16(p + 1024 + 6 * k + 4));
  }
  // Twelve entries: the section begin, labels 1 to 10 as 0x0100 to 0x0A00, and the section end.
  std::vector<unsigned> expected{0x8080};
  for (unsigned n = 1; n <= 10; ++n) expected.push_back(n << 8);
  expected.push_back(0x0040);
  EXPECT_EQ(flags, expected);
}

TEST_F(DosWriteBack, StsFileIsWrittenOnlyWhenNeeded) {
  // Static, so that the hook's lambda can count without a capture; reset here in case the test
  // runs more than once in one process.
  static int rewrites;
  rewrites = 0;
  CIntStsFile::SetRewriteHook([](LPCSTR) { ++rewrites; });
  WriteLegacy(4);
  CDosSigFile* file = CDosSigFile::Open(At("REC.EEG").c_str(), FALSE, nullptr);
  ASSERT_NE(file, nullptr);
  // Opening for writing stores the conversion once. The Close() after it finds nothing changed and
  // writes nothing.
  EXPECT_EQ(rewrites, 1);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(rewrites, 1);
  const std::string sts = ReadBytes(At("REC.STS"));

  // Read-only: no file is touched, whatever changed.
  file = CDosSigFile::Open(At("REC.EEG").c_str(), TRUE, nullptr);
  ASSERT_NE(file, nullptr);
  file->SetChanged();
  // Flush() reports success although the change is not stored, since a read-only file has nothing
  // to write.
  EXPECT_EQ(file->Flush(), 1);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(rewrites, 1);

  // A rewrite that fails before its rename leaves the previous ".STS" whole and readable.
  file = CDosSigFile::Open(At("REC.EEG").c_str(), FALSE, nullptr);
  ASSERT_NE(file, nullptr);
  // A real change, so that the next Flush() has to rewrite the ".STS".
  file->DeleteStatusItemAt(0);
  // The hook runs before the new file takes the old one's place. Its exception must not leave
  // Flush(), which returns 0 instead.
  CIntStsFile::SetRewriteHook([](LPCSTR) { AfxThrowFileException(CFileException::diskFull, 112, ""); });
  EXPECT_EQ(file->Flush(), 0);
  EXPECT_EQ(ReadBytes(At("REC.STS")), sts);
  // The hook is shared by all files and is removed here. The change is still pending after the
  // failed Flush(), so Close() writes it now, and the bytes differ from those kept in `sts`.
  CIntStsFile::SetRewriteHook(nullptr);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_NE(ReadBytes(At("REC.STS")), sts);
  file = CDosSigFile::Open(At("REC.EEG").c_str(), TRUE, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Close(), 1);
}

// ---- File sets ----------------------------------------------------------------------------------------------

TEST_F(DosSigFile, RecognisesLegacyRecordings) {
  WriteLegacy(1, false, "LOW");
  const std::string legacy = ReadBytes(At("LOW.EEG"));
  // Written again under a lower-case name, which must be recognised as well as the upper-case one.
  CFile::Remove(At("LOW.EEG").c_str());
  WriteBytes(At("low.eeg"), legacy);
  // The same bytes without the ".EEG" extension are refused, so the content alone does not decide.
  WriteBytes(At("SIG.SIG"), legacy);
  DosHeaderShape unknown;
  unknown.tag = "XYZ";
  const Bytes bad = DosHeader(unknown);
  WriteBytes(At("TAG.EEG"), std::string(bad.begin(), bad.end()));
  // 300 bytes end inside the 768-byte header.
  WriteBytes(At("SHORT.EEG"), ReadBytes(At("low.eeg")).substr(0, 300));
  EXPECT_EQ(CDosSigFile::IsValidFormat(At("low.eeg").c_str()), 1);
  // The empty name is passed as it is, because At("") would give the test's folder.
  for (const char* name : {"SIG.SIG", "TAG.EEG", "SHORT.EEG", "MISSING.EEG", ""})
    EXPECT_EQ(CDosSigFile::IsValidFormat(*name ? At(name).c_str() : ""), 0) << name;
}

TEST_F(DosSigFile, DeleteCopyAndRenameTheSet) {
  WriteLegacy(2, false, "A");
  WriteBytes(At("A.LBL"), "labels");
  // Deleting succeeds although this recording has neither a ".STA" nor a ".STS". The ".LBL" is not
  // part of the set and stays.
  EXPECT_EQ(CSigFile::Delete(At("A.EEG").c_str()), 1);
  EXPECT_FALSE(Exists(At("A.EEG")));
  EXPECT_TRUE(Exists(At("A.LBL")));

  WriteLegacy(2, true, "B");
  CSigFile* file = CSigFile::Open(At("B.EEG").c_str(), FALSE, nullptr, 0);  // writes B.STS
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Close(), 1);
  // The ".EEG" cannot be copied (a folder stands at its destination): the copied companions go again.
  ASSERT_TRUE(CreateDirectory(At("C.EEG").c_str(), nullptr));
  EXPECT_EQ(CSigFile::Copy(At("B.EEG").c_str(), At("C.EEG").c_str(), nullptr), 0);
  EXPECT_FALSE(Exists(At("C.STS")) || Exists(At("C.STA")));
  EXPECT_EQ(CSigFile::Copy(At("B.EEG").c_str(), At("D.EEG").c_str(), nullptr), 1);
  EXPECT_EQ(ReadBytes(At("D.STS")), ReadBytes(At("B.STS")));
  EXPECT_EQ(ReadBytes(At("D.STA")), ReadBytes(At("B.STA")));
  EXPECT_EQ(ReadBytes(At("D.EEG")), ReadBytes(At("B.EEG")));
  // A failed rename puts the old names back.
  EXPECT_EQ(CSigFile::Rename(At("D.EEG").c_str(), At("C.EEG").c_str()), 0);
  EXPECT_TRUE(Exists(At("D.EEG")) && Exists(At("D.STS")) && Exists(At("D.STA")));
  EXPECT_FALSE(Exists(At("C.STS")) || Exists(At("C.STA")));
  EXPECT_EQ(CSigFile::Rename(At("D.EEG").c_str(), At("E.EEG").c_str()), 1);
  EXPECT_TRUE(Exists(At("E.EEG")) && Exists(At("E.STS")) && Exists(At("E.STA")));
  EXPECT_FALSE(Exists(At("D.EEG")) || Exists(At("D.STS")) || Exists(At("D.STA")));
  EXPECT_EQ(CSigFile::Delete(At("E.EEG").c_str()), 1);
  EXPECT_FALSE(Exists(At("E.EEG")) || Exists(At("E.STS")) || Exists(At("E.STA")));
}

// A copy onto a recording of the destination's name: a companion that the source does not have must not stay
// from the recording that was there, or the copy would open through that one's ".STS".
TEST_F(DosSigFile, CopyLeavesNoCompanionOfTheReplacedRecording) {
  // A has 2 records and no ".STS"; B has 5 records and gets one by being opened for writing. After
  // the copy, a count of 5 would mean that B's old ".STS" was read.
  WriteLegacy(2, true, "A");
  WriteLegacy(5, true, "B");
  CDosSigFile* file = CDosSigFile::Open(At("B.EEG").c_str(), FALSE, nullptr);  // writes B.STS
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Close(), 1);

  ASSERT_EQ(CSigFile::Copy(At("A.EEG").c_str(), At("B.EEG").c_str(), nullptr), 1);
  EXPECT_FALSE(Exists(At("B.STS")));
  EXPECT_EQ(ReadBytes(At("B.STA")), ReadBytes(At("A.STA")));
  EXPECT_EQ(ReadBytes(At("B.EEG")), ReadBytes(At("A.EEG")));
  file = CDosSigFile::Open(At("B.EEG").c_str(), TRUE, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumRecords(), 2);
  EXPECT_EQ(file->Close(), 1);
}

// The quick info does not convert anything: before the first opening for writing there is no
// ".STS", and the call reports a missing file although the ".EEG" is there.
TEST_F(DosSigFile, QuickInfoComesFromTheStsFile) {
  WriteLegacy(2, true, "Q");
  LONG code = -5;
  EXPECT_EQ(CSigFile::GetFileQuickInfo(At("Q.EEG").c_str(), &code), nullptr);
  EXPECT_EQ(code, ERROR_FILE_NOT_FOUND);
  CSigFile* file = CSigFile::Open(At("Q.EEG").c_str(), FALSE, nullptr, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Close(), 1);
  std::unique_ptr<CSigQuickInfo> info(CSigFile::GetFileQuickInfo(At("Q.EEG").c_str(), &code));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(info->m_strLastName, "Smith");
  EXPECT_EQ(info->m_strFirstName, "John");
  EXPECT_EQ(info->m_dtCreation, CSDateTime(1998, 3, 5, 13, 45, 7, 0));
  // The total covers the ".STS" and the ".EEG"; the ".STA" that WriteLegacy() made is not counted.
  EXPECT_EQ(info->m_ullTotalSize, ReadBytes(At("Q.STS")).size() + ReadBytes(At("Q.EEG")).size());
}

// ---- The factory's format 2 ---------------------------------------------------------------------------------

TEST_F(DosSigFile, FactoryServesLegacyRecordings) {
  WriteLegacy(4, true, "F");
  Bytes other(1024, 0);
  // Exactly the 16 characters are copied, without the terminating zero; the rest of the buffer is
  // zero already.
  memcpy(other.data(), "EEG-1100C V01.00", 16);  // a Nihon Kohden recording, of the same ".EEG" family
  WriteBytes(At("NK.EEG"), std::string(other.begin(), other.end()));
  EXPECT_EQ(GetSigFileFormat(At("F.EEG").c_str()), 2u);
  EXPECT_EQ(GetSigFileFormat(At("NK.EEG").c_str()), 3u);
  // A third recording that shares the ".EEG" extension. The legacy check has to refuse it, or the
  // factory could not report it as format 4.
  const Bytes bmsi = bmsigen::EegFile(bmsigen::EegShape());
  WriteBytes(At("BMSI.EEG"), std::string(bmsi.begin(), bmsi.end()));
  EXPECT_EQ(CDosSigFile::IsValidFormat(At("BMSI.EEG").c_str()), 0);
  EXPECT_EQ(GetSigFileFormat(At("BMSI.EEG").c_str()), 4u);

  LONG code = -5;
  CSigFile* file = CSigFile::Open(At("F.EEG").c_str(), TRUE, &code, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsKindOf(CDosSigFile::GetThisClass()));
  // The events' times do not match the record times here (the section end is timed at 13:45:08, its
  // record at 13:45:07.75); the legacy format is not held to them.
  EXPECT_EQ(ValidateStatusItems(file), 1);
  EXPECT_EQ(file->Close(), 1);

  // The same records and an event whose duration does not match its samples: the legacy recording passes,
  // the native one does not.
  for (UINT format : {2u, 1u}) {
    // The extension follows the format, so that GetSigFileFormat() finds the same format again at
    // the end of the loop.
    const std::string path = At(format == 2 ? "G.EEG" : "G.SIG");
    file = CSigFile::Create(path.c_str(), Header(), Patient(), RefMontage(2), Calibration(2), format, &code);
    ASSERT_NE(file, nullptr) << format;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(file->IsKindOf(CDosSigFile::GetThisClass()) != 0, format == 2);
    std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
    for (LONG r = 0; r < 2; ++r) {
      file->MoveTo(r);
      Fill(*record, r, RecordTime(r));
      ASSERT_EQ(file->Write(record.get()), 1);
    }
    auto* notes = new CStatusGroup(StsGroupId::kAnnotation, "Notiz", "", 3, 0, 1, static_cast<UINT>(-1), "", 0, 7, 1, 0);
    file->AddGroup(notes);
    // Samples 0 to 10 last about 0.04 s, but the item's end time is 10 s after its begin.
    file->AddStatusItem(new CStatusItem(notes, 0, kCreated, 10, kCreated + CSTimeSpan(10), "", "a", "", 0, 1));
    EXPECT_EQ(ValidateStatusItems(file), format == 2 ? 1 : 0) << format;
    EXPECT_EQ(file->Close(), 1);
    EXPECT_EQ(GetSigFileFormat(path.c_str()), format);
  }
}

}  // namespace
