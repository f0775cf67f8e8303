/*
 * Checks how CDosFileConverter recognises a recording and derives its type, layout, time stamp and
 * patient from the header bytes. The fixture builds a header from a DosHeaderShape, appends filler
 * samples, writes the file to a temporary folder and runs Create and ReadPtntInfo on it; the tests
 * then compare the getters and the returned patient with tables of expected values. Convert
 * replaces converter_ and patient_, so what a test inspects belongs to its latest call. The last
 * test goes below the converter and feeds bytes straight to dosfmt::ReadStatusIndex.
 */
#include "wavestore/formats/dos/dosconv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dosfixture.h"
#include "montagetest.h"
#include "platform/base/file.h"
#include "testsupport/tempfolder.h"
#include "wavestore/formats/dos/doscodec.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"

using namespace wstest;
using testsupport::TempFolder;

namespace {

class DosConverter : public ReportCounting {
 protected:
  // Writes REC.EEG: the header of the shape and `dataBytes` bytes of samples.
  std::string WriteRecording(const DosHeaderShape& shape, size_t dataBytes, const char* name = "REC.EEG") {
    Bytes b = DosHeader(shape);
    b.resize(b.size() + dataBytes, 0x11);
    const std::string path = folder_ / name;
    testsupport::WriteBytes(path, std::string(b.begin(), b.end()));
    return path;
  }
  // Opens the recording with a new converter and reads the patient; the header type (-1 when refused).
  int Convert(const std::string& path) {
    converter_ = std::make_unique<CDosFileConverter>();
    // A failed Create gives -2 and a refused header -1, so a file that cannot be opened does not
    // pass for one whose header was rejected.
    if (!converter_->Create(path.c_str(), nullptr)) return -2;
    CPatientInfo* patient = nullptr;
    const int ok = converter_->ReadPtntInfo(&patient);
    // Takes ownership at once; after a refusal the null pointer also clears the patient of the
    // previous call.
    patient_.reset(patient);
    EXPECT_EQ(ok != 0, patient != nullptr);
    return ok ? converter_->GetTypeEegFile() : -1;
  }
  CSDateTime ModificationTime(const std::string& path) {
    CFileStatus status;
    EXPECT_TRUE(CFile::GetStatus(path.c_str(), status));
    const CTime& m = status.m_mtime;
    return CSDateTime(m.GetYear(), m.GetMonth(), m.GetDay(), m.GetHour(), m.GetMinute(), m.GetSecond(), 0);
  }
  TempFolder folder_{"wsdos"};
  std::unique_ptr<CDosFileConverter> converter_;
  std::unique_ptr<CPatientInfo> patient_;
};

// Blocks are units of 256 bytes, so 3 blocks make a header of 768 bytes. Fields not set here keep
// the defaults of DosHeaderShape.
DosHeaderShape Shape(const char* tag, const char* version, size_t blocks) {
  DosHeaderShape shape;
  shape.tag = tag;
  shape.version = version;
  shape.blocks = blocks;
  return shape;
}

// Tags match by their beginning and without regard to case. "IMP/EPX" is type 3 while "IMPX" and
// "IMP /EP" are type 2, so the longer tag has to win over its prefix "IMP". The version decides
// between types 0 and 1 for TBQ: 7.9 gives 0 and 8.0 gives 1, yet "VER 10" gives 0, which a
// numeric comparison of the whole version would get wrong.
TEST_F(DosConverter, HeaderTypesFromTagAndVersion) {
  struct Case {
    const char* tag;
    const char* version;
    int type;
  };
  const Case cases[] = {
      {"tbq", "ver 8.0", 1}, {"TBQ", "VER 7.9", 0}, {"TBQ", "Ver 8.1", 1}, {"TBQ", "VER 10", 0},
      {"OXFORD", "", 0},     {"SVQ/DET", "", 1},    {"ecl", "", 1},        {"IMP/EPX", "", 3},
      {"IMP /EP", "", 2},    {"IMPX", "", 2},       {"XYZ", "", -1},       {"OXF", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.version);
    EXPECT_EQ(Convert(WriteRecording(Shape(c.tag, c.version, 3), 0)), c.type);
    EXPECT_EQ(converter_->GetHeader().type, c.type);
  }
  // A header of type 1 or 3 needs its three blocks.
  for (const char* tag : {"SVQ", "IMP/EP"}) {
    SCOPED_TRACE(tag);
    const std::string path = folder_ / "REC.EEG";
    Bytes b = DosHeader(Shape(tag, "", 3));
    // One byte less than 3 * 256 = 768, the shortest header these two types accept.
    b.resize(767);
    testsupport::WriteBytes(path, std::string(b.begin(), b.end()));
    EXPECT_EQ(Convert(path), -1);
    EXPECT_EQ(converter_->GetHeader().type, -1);
    // ReadFileHeader hands out an object even when it returns 0, and the caller has to delete it
    // in that case too.
    CFileHeader* header = nullptr;
    EXPECT_EQ(converter_->ReadFileHeader(&header), 0);
    ASSERT_NE(header, nullptr);
    delete header;
  }
  // Counts the record arithmetic divides by.
  for (auto [channels, frequency] : {std::pair{0u, 256u}, {65u, 256u}, {2u, 0u}}) {
    // 65 is just above the 64 channels that the next test converts. The 4096 data bytes rule out a
    // short file as the reason for the refusal.
    DosHeaderShape shape;
    shape.channels = channels;
    shape.frequency = frequency;
    EXPECT_EQ(Convert(WriteRecording(shape, 4096)), -1) << channels << " " << frequency;
  }
}

// A record holds 64 samples of each channel, and a partial record does not count. Two channels in
// 2-byte words make 64 * 2 * 2 = 256 bytes, so 1000 bytes give 3 records; one channel needs 128
// bytes, so 127 give 0.
TEST_F(DosConverter, RecordCountsAndStorage) {
  struct Case {
    const char* tag;
    unsigned channels, bits;
    size_t data;
    LONG records;
    short storage;
  };
  const Case cases[] = {
      {"TBQ", 2, 12, 1000, 3, 2},   {"TBQ", 16, 8, 10240, 10, 1}, {"TBQ", 16, 12, 10240, 5, 2},
      {"IMP", 2, 12, 1000, 3, 2},   {"SVQ", 64, 12, 8192 * 2 + 1, 2, 2}, {"SVQ", 1, 16, 127, 0, 2},
  };
  for (const Case& c : cases) {
    // "VER 7.0" keeps TBQ at type 0, which the 8-bit row depends on because types 1 to 3 refuse
    // that width.
    DosHeaderShape shape = Shape(c.tag, "VER 7.0", c.tag[0] == 'S' ? 3 : 1);
    shape.channels = c.channels;
    shape.storageBits = c.bits;
    EXPECT_GE(Convert(WriteRecording(shape, c.data)), 0);
    EXPECT_EQ(converter_->GetNumRecords(), c.records) << c.tag << " " << c.channels << " " << c.bits;
    EXPECT_EQ(converter_->GetStorage(), c.storage);
  }
  // Header types 1 to 3 store 12-bit words: one that says 8 bits is refused.
  for (const char* tag : {"SVQ", "IMP", "IMP/EP"}) {
    DosHeaderShape shape = Shape(tag, "", 3);
    shape.storageBits = 8;
    EXPECT_EQ(Convert(WriteRecording(shape, 4096)), -1) << tag;
    EXPECT_EQ(patient_, nullptr);
  }
}

// Date and time stand or fall together: a valid date with a bad time still yields the modification
// time, not the date at midnight. Two-digit years split by century, 07 becoming 2007 and 98
// becoming 1998.
TEST_F(DosConverter, CreationTimeFromTheHeaderTexts) {
  struct Case {
    const char* date;
    const char* time;
    const char* expected;  // null: the file's modification time
  };
  const Case cases[] = {
      {"Feb 30, 2001", " 13:45:07.3", nullptr},
      {"Mar 05, 07", " 13:45:07.3", "2007-03-05 13:45:07"},
      {"Mar 05, 1998", " 13:45:07.3", "1998-03-05 13:45:07"},
      {"MAR 05, 98", " 13:45:07.3", "1998-03-05 13:45:07"},
      {"feb 29, 2000", "00:00:00", "2000-02-29 00:00:00"},
      {"Feb 29, 1999", " 13:45:07.3", nullptr},
      {"Xyz 05, 1998", " 13:45:07.3", nullptr},
      {"Mar 5, 1998", " 13:45:07.3", "1998-03-05 13:45:07"},
      {"Mar , 1998", " 13:45:07.3", nullptr},  // the comma stands less than two characters after the blank
      {"Mar 05,1", " 13:45:07.3", nullptr},    // less than two characters follow the comma
      {"Mar 05, 1998", " 13:45", nullptr},
      {"Mar 05, 1998", ":13:45:07", nullptr},
      {"Mar 05, 1998", " 24:00:00.0", nullptr},
      {"Mar 05, 1998", " 12:60:00.0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + "|" + c.time);
    DosHeaderShape shape;
    shape.date = c.date;
    shape.time = c.time;
    const std::string path = WriteRecording(shape, 0);
    // An unusable date is no reason to refuse the file, so the type is expected in the fallback
    // rows as well.
    ASSERT_EQ(Convert(path), 1);
    if (c.expected) {
      EXPECT_STREQ(converter_->GetCreationDateTime().AsString(0x12), c.expected);
    } else {
      EXPECT_TRUE(converter_->GetCreationDateTime() == ModificationTime(path));
    }
    CFileHeader* header = nullptr;
    ASSERT_EQ(converter_->ReadFileHeader(&header), 1);
    std::unique_ptr<CFileHeader> owned(header);
    EXPECT_EQ(header->GetFileType(), 1u);
    EXPECT_EQ(header->GetFileDesc(), "");
    EXPECT_TRUE(header->GetCreationDateTime() == converter_->GetCreationDateTime());
  }
}

// With a comma the last name comes first; without one the final word is the last name, and a
// single word leaves the first name empty. Blanks around both parts are dropped.
TEST_F(DosConverter, PatientFromTheHeader) {
  struct Case {
    const char* name;
    const char* last;
    const char* first;
  };
  const Case cases[] = {
      {"Smith, John", "Smith", "John"},
      {"John Smith", "Smith", "John"},
      {"Smith", "Smith", ""},
      {"  Doe,  Jane  ", "Doe", "Jane"},
      {"Mueller-Luedenschd", "Mueller-Luedenschd", ""},  // 18 characters, no terminator
      {"Ab,Cdefghijklmnopq", "Ab", "Cdefghijklmnopq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosHeaderShape shape;
    shape.name = c.name;
    shape.id = "123456789012";
    shape.comment = "Routine EEG after seizure";
    ASSERT_EQ(Convert(WriteRecording(shape, 0)), 1);
    EXPECT_EQ(patient_->GetLastName(), c.last);
    EXPECT_EQ(patient_->GetFirstName(), c.first);
    EXPECT_EQ(patient_->GetPatientId1(), "123456789012");
    EXPECT_EQ(patient_->GetPatientId2(), "");
    EXPECT_EQ(patient_->GetComment(), "Routine EEG after seizure");
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(DosConverter, OpensLowerCaseNamesAndNotesTheStatusIndex) {
  const std::string path = WriteRecording(DosHeaderShape(), 512, "rec.eeg");
  CDosFileConverter converter;
  ASSERT_EQ(converter.Create(path.c_str(), nullptr), 1);
  // The base path is upper case throughout, folder included, so it need not match the spelling on
  // disk. Companion files such as rec.sta must be found whatever their case.
  EXPECT_EQ(converter.GetBasePath(), CString(folder_.c_str()).MakeUpper() + "/REC");
  EXPECT_EQ(converter.GetStaFile(), nullptr);
  CPatientInfo* patient = nullptr;
  ASSERT_EQ(converter.ReadPtntInfo(&patient), 1);
  delete patient;
  EXPECT_EQ(converter.GetNumRecords(), 2);

  // An empty file is enough, because Create only has to find and open the index. The converter
  // above was created before the file existed, hence the new one below.
  testsupport::WriteBytes(folder_ / "rec.sta", "");
  CDosFileConverter withIndex;
  ASSERT_EQ(withIndex.Create(path.c_str(), nullptr), 1);
  EXPECT_NE(withIndex.GetStaFile(), nullptr);

  CDosFileConverter missing;
  CFileException error;
  EXPECT_EQ(missing.Create((folder_ / "NONE.EEG").c_str(), &error), 0);
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(missing.GetEegFile(), nullptr);

  CDosCoDec* codec = nullptr;
  EXPECT_EQ(converter.ReadCodec(&codec), 1);
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(codec->GetCompRecSize(), 0u);
  delete codec;
}

TEST_F(DosConverter, StatusIndexRecords) {
  const Bytes header = DosHeader(DosHeaderShape());
  const std::string path = folder_ / "REC.STA";
  // The vector is handed over without being cleared, so ReadStatusIndex itself has to drop the
  // records of the call before.
  auto read = [&](const Bytes& bytes, std::vector<DOSSTAREC>* records) {
    testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    CFile file(path.c_str(), CFile::modeRead);
    HDR copy;
    return dosfmt::ReadStatusIndex(file, &copy, records);
  };
  std::vector<DOSSTAREC> records;
  ASSERT_EQ(read(StatusIndex(header, {}), &records), 1);
  EXPECT_TRUE(records.empty());

  std::vector<StaEntry> entries;
  // The last entry has position 768 + 256 * 254 = 65792 and flags 0x0080 + 254 = 382, which
  // catches a position cut to 16 bits or flags cut to 8.
  for (int k = 0; k < 255; ++k) entries.push_back({768 + 256 * k, 23, 59, 59, 99, 0x0080u + k});
  ASSERT_EQ(read(StatusIndex(header, entries), &records), 1);
  ASSERT_EQ(records.size(), 255u);
  EXPECT_EQ(records[254].position, 768 + 256 * 254);
  EXPECT_EQ(records[254].flags, 0x0080 + 254);
  EXPECT_EQ(records[0].hour, 23);
  EXPECT_EQ(records[0].hundredth, 99);

  // A data block cut short holds no entries: its positions are no records.
  Bytes cut = StatusIndex(header, {entries[0], entries[1]});
  // One missing byte drops both entries, not just the second, and the call still returns 1.
  cut.resize(cut.size() - 1);
  ASSERT_EQ(read(cut, &records), 1);
  EXPECT_TRUE(records.empty());
  // Shorter than the header copy: nothing.
  EXPECT_EQ(read(Bytes(700, 0), &records), 0);
  EXPECT_TRUE(records.empty());
}

}  // namespace
