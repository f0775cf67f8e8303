#include "wavestore/files/stdsigfi.h"

#include <chrono>
#include <filesystem>
#include <cmath>
#include <functional>
#include <iterator>
#include <fstream>
#include <limits>
#include <memory>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "montagetest.h"
#include "platform/base/archive.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "commons/extdirw.h"
#include "sigfixture.h"
#include "testsupport/childprocess.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/model/stsitm.h"

using namespace wstest;

namespace {

// A rewrite hook: the new status file vanishes while its writer holds it open, as when a program outside the
// suite removes it (the platform itself refuses to delete a file open without delete sharing).
void RemoveBehindTheWriter(LPCSTR newFile) {
  std::string native;
  if (platform::NativePath(newFile, &native)) std::filesystem::remove(native);
}

class NativeFile : public ReportCounting {
 protected:
  void SetUp() override {
    ReportCounting::SetUp();
  }
  void TearDown() override {
    platform::SetDiskSpaceQuery({});
    ReportCounting::TearDown();
  }
  std::string Sig() const { return dir_ / "TEST.SIG"; }
  std::string Sts() const { return dir_ / "TEST.STS"; }
  std::string Path() const { return dir_ / "test.sig"; }

  TempFolder dir_;
};

// Reads the status archive of the file and tells how many bytes it takes and its record count.
struct ArchiveInfo {
  ULONGLONG length = 0;
  LONG records = -1;
};
ArchiveInfo ReadArchive(const std::string& stsPath) {
  std::ifstream in(stsPath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CMemFile memory(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&memory, CArchive::load);
  CFileHeader* header = nullptr;
  CPatientInfo* patient = nullptr;
  CSigCoDec* codec = nullptr;
  CCalibration* calibration = nullptr;
  CPhysicalMontage* montage = nullptr;
  CObArray groups;
  CStatusItemArray items;
  ArchiveInfo info;
  CIntStsFile::LoadStsArchive(ar, 2, RUNTIME_CLASS(CSigCoDec), header, patient, codec, calibration, montage,
                              info.records, groups, items);
  ar.Close();
  info.length = memory.GetPosition();
  for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items[i];
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) delete groups[i];
  delete header;
  delete patient;
  delete codec;
  delete calibration;
  delete montage;
  return info;
}

void SetVersion(const std::string& stsPath, WORD version) {
  std::fstream file(stsPath, std::ios::binary | std::ios::in | std::ios::out);
  char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
  file.write(bytes, 2);
}

TEST_F(NativeFile, CreatePresizesStatusAndCloseCutsItToTheArchive) {
  LONG error = -5;
  CStdSigFile* file = CreateRecording(Path(), 3, &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(SizeOf(Sig()), 0u);
  EXPECT_EQ(SizeOf(Sts()), 524288u);
  EXPECT_EQ(ReadArchive(Sts()).records, 0);
  char base[MAX_PATH];
  ASSERT_NE(ExtractDriveDirFName(Path().c_str(), base, sizeof base), nullptr);
  CString expectedName = CString(base).MakeUpper() + ".SIG";
  EXPECT_STREQ(file->GetFileName(), expectedName);

  const UINT recordSize = file->GetSigCoDec()->GetCompRecSize();
  EXPECT_EQ(recordSize, 8u + 2 * 3 * 64);
  ASSERT_TRUE(AppendRecords(file, 10));
  EXPECT_EQ(file->GetNumRecords(), 10);
  // Flushes; then the end of the archive plus the records.
  LONGLONG size = file->GetFileSize();
  EXPECT_EQ(SizeOf(Sts()), 524288u);
  EXPECT_EQ(size, static_cast<LONGLONG>(ReadArchive(Sts()).length + 10 * recordSize));
  EXPECT_EQ(file->Close(), 1);

  EXPECT_EQ(SizeOf(Sig()), 10u * recordSize);
  ArchiveInfo archive = ReadArchive(Sts());
  EXPECT_EQ(archive.records, 10);
  EXPECT_EQ(SizeOf(Sts()), archive.length);
  EXPECT_EQ(Reports(), 0);
}

// A path too long to split is refused before anything is made, folder-based or not; the folder name of a
// folder-based one once ran past the buffer it was copied into.
TEST_F(NativeFile, CreateAndOpenRefuseAFolderNameTooLongForAPath) {
  const std::string folder = std::string(300, 'F') + ".SIG";
  for (const std::string& path : {dir_ / (folder + "/REC.SIG"), dir_ / ("ZoroVoz/" + folder + "/REC.SIG"),
                                  dir_ / (std::string(300, 'N') + ".SIG")}) {
    SCOPED_TRACE(path.size());
    LONG error = 0;
    EXPECT_EQ(CreateRecording(path, 2, &error), nullptr);
    EXPECT_EQ(error, ERROR_FILENAME_EXCED_RANGE);
    error = 0;
    EXPECT_EQ(CStdSigFile::Open(path.c_str(), 1, &error), nullptr);
    EXPECT_EQ(error, ERROR_FILENAME_EXCED_RANGE);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(NativeFile, OpenTakesStatusVersionsUpToTwo) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 2));
  ASSERT_EQ(file->Close(), 1);
  for (WORD version : {0, 1, 2, 3}) {
    SCOPED_TRACE(version);
    SetVersion(Sts(), version);
    LONG error = -5;
    CStdSigFile* opened = CStdSigFile::Open(Path().c_str(), 1, &error);
    if (version <= 2) {
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(error, 0);
      EXPECT_EQ(opened->GetNumRecords(), 2);
      opened->Close();
    } else {
      EXPECT_EQ(opened, nullptr);
      EXPECT_EQ(error, 11);
      EXPECT_EQ(GetLastError(), 11u);
    }
  }
}

TEST_F(NativeFile, RecordsEventsAndGroupsComeBackAfterReopening) {
  CStdSigFile* file = CreateRecording(Path(), 2);
  ASSERT_NE(file, nullptr);
  // 40 records run through the 32-entry cache, so most reach the sample file by write-backs.
  ASSERT_TRUE(AppendRecords(file, 40));
  auto* annotations = new CStatusGroup("99E65CBA-9E82-417A-90A7-B398116464A2", "Annotation", "", 3, 0, 0,
                                       static_cast<UINT>(-1), "", 0, 7, 1, 0);
  auto* start = new CStatusGroup("6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "Start", "", 0, 0, 0,
                                 static_cast<UINT>(-1), "", 0, 7, 1, 0);
  file->AddGroup(annotations);
  file->AddGroup(start);  // type 0 goes before type 3
  file->AddStatusItem(new CStatusItem(annotations, 300, CSDateTime(), 300, CSDateTime(), "", "b", "", 0, 1));
  file->AddStatusItem(new CStatusItem(start, 0, CSDateTime(), 0, CSDateTime(), "", "a", "", 0, 1));
  ASSERT_EQ(file->Close(), 1);

  LONG error = -5;
  CStdSigFile* opened = CStdSigFile::Open(Path().c_str(), 1, &error);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->IsReadOnly());
  ASSERT_EQ(opened->GetNumRecords(), 40);
  // Reading adds the hidden sample-section group behind the others.
  ASSERT_EQ(opened->GetNumGroups(), 3u);
  EXPECT_EQ(opened->GetGroupAt(0)->GetGroupType(), 0u);
  EXPECT_EQ(opened->GetGroupAt(1)->GetGroupType(), 3u);
  ASSERT_EQ(opened->GetNumStatusItems(), 2u);
  EXPECT_STREQ(opened->GetStatusItemAt(0)->GetName(), "a");
  EXPECT_EQ(opened->GetStatusItemAt(1)->GetGroup(), opened->GetGroupAt(1));

  CRawSigRec* raw = opened->CreateCompatibleRawCapturon();
  CFmtSigRec* fmt = opened->CreateCompatibleFmtCapturon();
  for (LONG r : {39, 0, 17, 38, 1}) {
    opened->MoveTo(r);
    ASSERT_EQ(opened->Read(raw), 1);
    EXPECT_TRUE(RecordIs(*raw, r)) << r;
    EXPECT_EQ(opened->GetCurrentRecord(), r);
  }
  opened->MoveTo(5);
  ASSERT_EQ(opened->Read(fmt), 1);
  EXPECT_NEAR(fmt->GetAt(1, 3), opened->GetCalibration()->AdToWorld(1, FixtureRecording::Sample(5, 1, 3)), 1e-6);
  CByteArray bytes;
  ASSERT_EQ(opened->Read(&bytes), 1);
  EXPECT_EQ(bytes.GetSize(), static_cast<INT_PTR>(opened->GetSigCoDec()->GetCompRecSize()));
  delete raw;
  delete fmt;
  EXPECT_EQ(opened->Close(), 1);
  EXPECT_EQ(Reports(), 0);
}

// Formatted reads convert the stored samples where they lie: the values, in world units and in volts,
// and the time stamp are those of the raw record converted by the calibration, bit for bit, in every
// channel; a record of another layout is refused as before.
TEST_F(NativeFile, FormattedReadsEqualTheCalibratedRawRecord) {
  CStdSigFile* file = CreateRecording(Path(), 3);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 4));
  ASSERT_EQ(file->Close(), 1);
  CStdSigFile* opened = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(opened, nullptr);
  std::unique_ptr<CRawSigRec> raw(opened->CreateCompatibleRawCapturon());
  std::unique_ptr<CFmtSigRec> fmt(opened->CreateCompatibleFmtCapturon());
  std::unique_ptr<CFmtSigRec> expected(opened->CreateCompatibleFmtCapturon());
  for (bool volts : {false, true}) {
    for (LONG r : {3, 0, 2}) {
      SCOPED_TRACE(testing::Message() << "record " << r << (volts ? " in volts" : ""));
      opened->MoveTo(r);
      ASSERT_EQ(opened->Read(raw.get()), 1);
      ASSERT_EQ(volts ? opened->ReadAsVolts(fmt.get()) : opened->Read(fmt.get()), 1);
      if (volts)
        opened->GetCalibration()->CalibrateAsVolts(*raw, *expected);
      else
        opened->GetCalibration()->Calibrate(*raw, *expected);
      EXPECT_EQ(fmt->GetTime().GetValue(), raw->GetTime().GetValue());
      for (UINT c = 0; c < 3; ++c) {
        ASSERT_EQ(fmt->GetNumSamples(c), raw->GetNumSamples(c));
        EXPECT_EQ(0, std::memcmp(fmt->GetAt(c), expected->GetAt(c), sizeof(float) * fmt->GetNumSamples(c))) << c;
      }
    }
  }
  EXPECT_EQ(Reports(), 0);
  CFmtSigRec other(2, fmt->GetNumSamples(0));
  other.SetAll(-1.0f);
  opened->MoveTo(1);
  opened->Read(&other);
  EXPECT_GT(Reports(), 0);
  EXPECT_EQ(other.GetAt(0, 0), -1.0f);
  EXPECT_EQ(opened->Close(), 1);
}

// A reader going forward gets its records read ahead. Each record comes as stored; a sample file cut short
// (inside a record or at its start) serves every record before the cut, and the first record it does not
// hold whole fails with the end of the file latched, as a record read alone does.
TEST_F(NativeFile, AForwardReaderGetsEveryRecordAsStoredUpToACut) {
  const LONG records = 40;
  CStdSigFile* file = CreateRecording(Path(), 2);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, records));
  const UINT size = file->GetSigCoDec()->GetCompRecSize();
  ASSERT_EQ(file->Close(), 1);
  struct Case {
    ULONGLONG length;
    LONG firstMissing;
  };
  const Case cases[] = {{records * size, records}, {20 * size + size / 2, 20}, {20 * size, 20}, {size - 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sample file of " << c.length << " bytes");
    std::filesystem::resize_file(Sig(), c.length);
    CStdSigFile* reader = CStdSigFile::Open(Path().c_str(), 1, nullptr);
    ASSERT_NE(reader, nullptr);
    std::unique_ptr<CRawSigRec> record(reader->CreateCompatibleRawCapturon());
    for (LONG r = 0; r < c.firstMissing; ++r) {
      reader->MoveTo(r);
      ASSERT_EQ(reader->Read(record.get()), 1) << r;
      ASSERT_TRUE(RecordIs(*record, r)) << r;
    }
    EXPECT_FALSE(reader->IsIOError());
    if (c.firstMissing < records) {
      reader->MoveTo(c.firstMissing);
      EXPECT_EQ(reader->Read(record.get()), 0);
      EXPECT_EQ(reader->GetIOError(), ERROR_HANDLE_EOF);
    }
    reader->Close();
  }
  EXPECT_EQ(Reports(), 0);
}

// A writer reading forward over records it changed or appended and has not written back yet gets its own
// records, not those of the sample file, and they reach the file afterwards.
TEST_F(NativeFile, AForwardReadingWriterGetsTheRecordsItChanged) {
  CStdSigFile* file = CreateRecording(Path(), 2);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 40));
  ASSERT_EQ(file->Close(), 1);
  file = CStdSigFile::Open(Path().c_str(), 0, nullptr);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  auto storedAs = [](LONG r) { return r == 5 || r == 12 ? r + 100 : r; };
  for (LONG r : {5, 12}) {
    FillRecord(*record, storedAs(r));
    file->MoveTo(r);
    ASSERT_EQ(file->Write(record.get()), 1);
  }
  ASSERT_TRUE(AppendRecords(file, 2));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the writer" : "a reader afterwards");
    for (LONG r = 0; r < 42; ++r) {
      file->MoveTo(r);
      ASSERT_EQ(file->Read(record.get()), 1) << r;
      ASSERT_TRUE(RecordIs(*record, storedAs(r))) << r;
    }
    ASSERT_EQ(file->Close(), 1);
    if (pass == 0) {
      file = CStdSigFile::Open(Path().c_str(), 1, nullptr);
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(file->GetNumRecords(), 42);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(NativeFile, LatchedErrorCutsCountAndEventsToTheSamplesOnDisk) {
  CStdSigFile* file = CreateRecording(Path(), 1);
  ASSERT_NE(file, nullptr);
  auto* group = new CStatusGroup("725824B1-4822-40CA-A017-F4B7E4D06D28", "HV", "", 5, 0, 1,
                                 static_cast<UINT>(-1), "", 0, 7, 1, 0);
  file->AddGroup(group);
  const CSDateTime t0 = CSDateTime() + CSTimeSpan(1000.0);
  auto timeOf = [&](LONG sample) { return t0 + CSTimeSpan(sample / 256.0); };
  file->AddStatusItem(new CStatusItem(group, 100, timeOf(100), 200, timeOf(200), "", "inside", "", 0, 1));
  file->AddStatusItem(new CStatusItem(group, 400, timeOf(400), 500, timeOf(500), "", "cut", "", 0, 1));
  file->AddStatusItem(new CStatusItem(group, 450, timeOf(450), 460, timeOf(460), "", "gone", "", 0, 1));
  ASSERT_TRUE(AppendRecords(file, 8));
  const UINT recordSize = file->GetSigCoDec()->GetCompRecSize();
  ASSERT_EQ(file->Close(), 1);
  ASSERT_EQ(SizeOf(Sig()), 8u * recordSize);

  // The sample file loses the second half of record 7.
  std::filesystem::resize_file(Sig(), 7 * recordSize + recordSize / 2);
  file = CStdSigFile::Open(Path().c_str(), 0, nullptr);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetNumRecords(), 8);
  // Reading that record stops short: the I/O error latches and nothing is served.
  file->MoveTo(7);
  CRawSigRec* record = file->CreateCompatibleRawCapturon();
  EXPECT_EQ(file->Read(record), 0);
  EXPECT_TRUE(file->IsIOError());
  EXPECT_EQ(file->GetIOError(), ERROR_HANDLE_EOF);
  file->MoveTo(6);
  EXPECT_EQ(file->Read(record), 0);
  delete record;
  record = nullptr;
  file->SetChanged();
  EXPECT_EQ(file->Flush(), 1);
  EXPECT_EQ(file->GetNumRecords(), 7);
  ASSERT_EQ(file->GetNumStatusItems(), 2u);
  const CStatusItem* inside = file->GetStatusItemAt(0);
  EXPECT_EQ(inside->GetEndSample(), 200);
  const CStatusItem* cut = file->GetStatusItemAt(1);
  EXPECT_EQ(cut->GetBeginSample(), 400);
  EXPECT_EQ(cut->GetEndSample(), 447);
  EXPECT_NEAR(double(cut->GetEndTime() - cut->GetBeginTime()), 47.0 / 256, 1e-9);

  // Clearing the error opens the sample file again for reading: records read, write-backs fail.
  file->ClearIOError();
  EXPECT_FALSE(file->IsIOError());
  record = file->CreateCompatibleRawCapturon();
  file->MoveTo(3);
  EXPECT_EQ(file->Read(record), 1);
  EXPECT_TRUE(RecordIs(*record, 3));
  EXPECT_EQ(file->Write(record), 1);
  EXPECT_EQ(file->Flush(), 1);
  EXPECT_TRUE(file->IsIOError());
  delete record;
  EXPECT_EQ(file->Close(), 1);

  CStdSigFile* opened = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetNumRecords(), 7);
  EXPECT_EQ(opened->GetNumStatusItems(), 2u);
  opened->Close();
}

// Rewrites the status file with another record count, everything else as it was.
void SetStatusCount(const std::string& stsPath, LONG count) {
  std::ifstream in(stsPath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  CMemFile source(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive load(&source, CArchive::load);
  CFileHeader* header = nullptr;
  CPatientInfo* patient = nullptr;
  CSigCoDec* codec = nullptr;
  CCalibration* calibration = nullptr;
  CPhysicalMontage* montage = nullptr;
  CObArray groups;
  CStatusItemArray items;
  LONG stored = 0;
  const WORD version = CIntStsFile::LoadStsArchive(load, 2, RUNTIME_CLASS(CSigCoDec), header, patient, codec,
                                                   calibration, montage, stored, groups, items);
  load.Close();
  CMemFile target;
  CArchive store(&target, CArchive::store);
  CIntStsFile::StoreStsArchive(store, version, header, patient, codec, calibration, montage, count, groups, items);
  store.Close();
  const ULONGLONG length = target.GetLength();
  BYTE* data = target.Detach();
  std::ofstream(stsPath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(length));
  free(data);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items[i];
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) delete groups[i];
  delete header;
  delete patient;
  delete codec;
  delete calibration;
  delete montage;
}

TEST_F(NativeFile, AStatusCountBelowZeroServesTheRecordsThatExist) {
  const LONG counts[] = {-1, std::numeric_limits<LONG>::min(), 6};
  for (LONG stored : counts) {
    SCOPED_TRACE(stored);
    CStdSigFile* file = CreateRecording(Path(), 1);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(AppendRecords(file, 6));
    ASSERT_EQ(file->Close(), 1);
    SetStatusCount(Sts(), stored);

    // A reader sees the six records and reads the last one.
    CStdSigFile* reader = CStdSigFile::Open(Path().c_str(), 1, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetNumRecords(), 6);
    EXPECT_FALSE(reader->IsIOError());
    reader->MoveLast();
    CRawSigRec* record = reader->CreateCompatibleRawCapturon();
    EXPECT_EQ(reader->Read(record), 1);
    EXPECT_TRUE(RecordIs(*record, 5));
    delete record;
    reader->Close();

    // A writer latches the end of the file unless the count was right, and its close writes the right one.
    CStdSigFile* writer = CStdSigFile::Open(Path().c_str(), 0, nullptr);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->GetNumRecords(), 6);
    EXPECT_EQ(writer->IsIOError() != 0, stored != 6);
    writer->SetChanged();
    ASSERT_EQ(writer->Close(), 1);
    EXPECT_EQ(ReadArchive(Sts()).records, 6);
  }
}

TEST_F(NativeFile, FreeSpaceBelowTwoMegabytesLatchesDiskFull) {
  struct Case {
    ULONGLONG free;
    LONG error;
  } cases[] = {{1 << 20, 112}, {3 << 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    ULONGLONG free = c.free;
    platform::SetDiskSpaceQuery([free](const std::string&, platform::DiskSpace* space) -> DWORD {
      *space = {free, 1ULL << 40, free};
      return ERROR_SUCCESS;
    });
    SetLastError(ERROR_FILE_NOT_FOUND);  // a stale code must not pass for the cause
    CStdSigFile* file = CreateRecording(Path());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(AppendRecords(file, 1));
    EXPECT_EQ(file->Flush(), 1);
    EXPECT_EQ(file->GetIOError(), c.error);
    EXPECT_EQ(file->IsIOError(), c.error != 0);
    // The record whose write-back tripped the check is on disk and counted.
    EXPECT_EQ(SizeOf(Sig()), file->GetSigCoDec()->GetCompRecSize());
    EXPECT_EQ(file->GetNumRecords(), 1);
    CRawSigRec* record = file->CreateCompatibleRawCapturon();
    file->MoveTo(0);
    EXPECT_EQ(file->Read(record), c.error ? 0 : 1);
    file->MoveTo(1);
    EXPECT_EQ(file->Write(record), c.error ? 0 : 1);
    delete record;
    file->Close();
    platform::SetDiskSpaceQuery({});
  }
}

// Asking for the free space costs more than writing a record back: it is asked again within every
// mebibyte written, and a disk that fills in between is seen within that mebibyte.
TEST_F(NativeFile, FreeSpaceIsAskedAgainWithinEveryMebibyte) {
  int asked = 0;
  ULONGLONG free = 1ULL << 30;
  platform::SetDiskSpaceQuery([&](const std::string&, platform::DiskSpace* space) -> DWORD {
    ++asked;
    *space = {free, 1ULL << 40, free};
    return ERROR_SUCCESS;
  });
  CStdSigFile* file = CreateRecording(Path(), 2);
  ASSERT_NE(file, nullptr);
  const LONG perMebibyte = static_cast<LONG>(CStdSigFile::kSpaceAskInterval / file->GetSigCoDec()->GetCompRecSize());
  asked = 0;
  // Asked at the first record written back, then after each mebibyte more.
  ASSERT_TRUE(AppendRecords(file, 3 * perMebibyte));
  EXPECT_EQ(file->Flush(), 1);
  EXPECT_EQ(asked, 3);
  // The disk fills: the next question comes within a mebibyte and latches the error.
  free = 1 << 20;
  AppendRecords(file, perMebibyte + 1);
  file->Flush();
  EXPECT_EQ(file->GetIOError(), 112);
  EXPECT_LE(SizeOf(Sig()), static_cast<ULONGLONG>(4 * perMebibyte + 1) * file->GetSigCoDec()->GetCompRecSize());
  file->Close();
  platform::SetDiskSpaceQuery({});
}

// Stored records of another native file come over byte for byte at the current record: the source's records
// still in its cache and this file's cached ones are in place first. A run the source cannot give in full or
// the free space cannot take fails with the side's error latched.
TEST_F(NativeFile, RecordsCopiedFromAnotherFileComeOverAsStored) {
  const std::string sourcePath = dir_ / "SOURCE.SIG";
  CStdSigFile* source = CreateRecording(sourcePath);
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(AppendRecords(source, 100));  // the last 32 only in its cache
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 5));
  ASSERT_EQ(file->StoresRecordsAs(*source), 1);
  file->MoveTo(2);
  ASSERT_EQ(file->CopyRecordsFrom(*source, 60, 40), 1);
  EXPECT_EQ(file->GetCurrentRecord(), 42);
  EXPECT_EQ(file->GetNumRecords(), 42);
  file->MoveTo(42);
  ASSERT_TRUE(AppendRecords(file, 1));  // the next write goes on after the run
  ASSERT_EQ(file->Close(), 1);
  EXPECT_EQ(Reports(), 0);

  LONG error = 0;
  CSigFile* copy = CSigFile::Open(Path().c_str(), 1, &error, 0);
  ASSERT_NE(copy, nullptr) << error;
  ASSERT_EQ(copy->GetNumRecords(), 43);
  std::unique_ptr<CRawSigRec> record(copy->CreateCompatibleRawCapturon());
  for (LONG r = 0; r < 43; ++r) {
    copy->MoveTo(r);
    ASSERT_EQ(copy->Read(record.get()), 1);
    const LONG expected = r < 2 ? r : r < 42 ? r + 58 : 42;
    EXPECT_TRUE(RecordIs(*record, expected)) << "record " << r;
  }
  copy->Close();

  // Refused: another record layout, a run past the source's records.
  CStdSigFile* other = CreateRecording(dir_ / "OTHER.SIG", 3);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->StoresRecordsAs(*source), 0);
  EXPECT_EQ(other->CopyRecordsFrom(*source, 0, 1), 0);
  EXPECT_EQ(Reports(), 1);
  other->Close();
  CStdSigFile* target = CreateRecording(dir_ / "TARGET.SIG");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->CopyRecordsFrom(*source, 90, 11), 0);
  EXPECT_EQ(Reports(), 2);
  EXPECT_FALSE(target->IsIOError());

  // Too little free space for the run: nothing is copied, and the target's error says why.
  platform::SetDiskSpaceQuery([](const std::string&, platform::DiskSpace* space) -> DWORD {
    const ULONGLONG free = CStdSigFile::kMinFreeSpace + 1000;
    *space = {free, 1ULL << 40, free};
    return ERROR_SUCCESS;
  });
  EXPECT_EQ(target->CopyRecordsFrom(*source, 0, 10), 0);
  EXPECT_EQ(target->GetIOError(), 112);
  EXPECT_EQ(target->GetNumRecords(), 0);
  EXPECT_FALSE(source->IsIOError());
  platform::SetDiskSpaceQuery({});
  target->Close();
  ASSERT_EQ(source->Close(), 1);

  // A source whose sample file ends before its count: the whole records that were there are counted.
  CStdSigFile* reader = CStdSigFile::Open(sourcePath.c_str(), 1, &error);
  ASSERT_NE(reader, nullptr) << error;
  const ULONGLONG size = reader->GetSigCoDec()->GetCompRecSize();
  std::filesystem::resize_file(std::filesystem::path(dir_ / "SOURCE.SIG"), 95 * size + size / 2);
  target = CreateRecording(dir_ / "TARGET2.SIG");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->CopyRecordsFrom(*reader, 90, 10), 0);
  EXPECT_EQ(reader->GetIOError(), 38);
  EXPECT_FALSE(target->IsIOError());
  EXPECT_EQ(target->GetNumRecords(), 5);
  target->Close();
  reader->Close();
}

// Clearing the error drops the records that only the cache held: from then on the status counts only the
// records that the sample file holds, as the flush after a latched error does.
TEST_F(NativeFile, ClearingTheErrorCountsOnlyTheRecordsInTheSampleFile) {
  platform::SetDiskSpaceQuery([](const std::string&, platform::DiskSpace* space) -> DWORD {
    *space = {1 << 20, 1ULL << 40, 1 << 20};
    return ERROR_SUCCESS;
  });
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  // 32 records fill the cache; the 33rd writes record 0 back, and the disk-space check latches.
  EXPECT_FALSE(AppendRecords(file, 40));
  ASSERT_TRUE(file->IsIOError());
  EXPECT_EQ(file->GetNumRecords(), 32);
  platform::SetDiskSpaceQuery({});

  file->ClearIOError();
  EXPECT_FALSE(file->IsIOError());
  const ULONGLONG recordSize = file->GetSigCoDec()->GetCompRecSize();
  const LONG onDisk = static_cast<LONG>(SizeOf(Sig()) / recordSize);
  EXPECT_EQ(onDisk, 1);
  EXPECT_EQ(file->GetNumRecords(), onDisk);
  EXPECT_EQ(file->Close(), 1);

  CStdSigFile* opened = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetNumRecords(), onDisk);
  CRawSigRec* record = opened->CreateCompatibleRawCapturon();
  for (LONG r = 0; r < opened->GetNumRecords(); ++r) {
    opened->MoveTo(r);
    EXPECT_EQ(opened->Read(record), 1) << r;
  }
  delete record;
  opened->Close();
}

// A recording whose sample file was cut short before it was opened, opened for writing and only read: the
// read past the cut latches the end of the file; clearing it keeps the count the status gives, so that the
// records before the cut read again and the one past it fails again, and nothing of the recording changes.
TEST_F(NativeFile, ClearingAReadersErrorKeepsTheRecordingAsItWas) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 40));
  const UINT size = file->GetSigCoDec()->GetCompRecSize();
  ASSERT_EQ(file->Close(), 1);
  std::filesystem::resize_file(Sig(), 20 * size);
  const std::string status = [&] {
    std::ifstream in(Sts(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  CStdSigFile* reader = CStdSigFile::Open(Path().c_str(), 0, nullptr);
  ASSERT_NE(reader, nullptr);
  std::unique_ptr<CRawSigRec> record(reader->CreateCompatibleRawCapturon());
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit == 0 ? "first visit" : "after the error was cleared");
    reader->MoveTo(25);
    EXPECT_EQ(reader->Read(record.get()), 0);
    EXPECT_TRUE(reader->IsIOError());
    EXPECT_EQ(reader->GetIOError(), ERROR_HANDLE_EOF);
    reader->ClearIOError();
    EXPECT_FALSE(reader->IsIOError());
    EXPECT_EQ(reader->GetNumRecords(), 40);
    reader->MoveTo(3);
    ASSERT_EQ(reader->Read(record.get()), 1);
    EXPECT_TRUE(RecordIs(*record, 3));
  }
  EXPECT_EQ(reader->Close(), 1);
  std::ifstream in(Sts(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), status) << "the status file changed";
  EXPECT_EQ(SizeOf(Sig()), 20u * size);
}

// A reader of a recording that its writer holds: the sample file comes short of a record the reader counts,
// so reading it fails; once the writer has written the record again, clearing the error lets the reader
// read it (the sample file is opened again beside the writer's, sharing it).
TEST_F(NativeFile, AReaderClearsItsErrorAndReadsOnWhileTheWriterHoldsTheRecording) {
  CStdSigFile* writer = CreateRecording(Path());
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(AppendRecords(writer, 8));
  ASSERT_EQ(writer->Flush(), 1);
  const UINT size = writer->GetSigCoDec()->GetCompRecSize();
  CStdSigFile* reader = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->GetNumRecords(), 8);
  std::filesystem::resize_file(Sig(), 7 * size + size / 2);
  std::unique_ptr<CRawSigRec> record(reader->CreateCompatibleRawCapturon());
  reader->MoveTo(7);
  EXPECT_EQ(reader->Read(record.get()), 0);
  EXPECT_EQ(reader->GetIOError(), ERROR_HANDLE_EOF);

  std::unique_ptr<CRawSigRec> written(writer->CreateCompatibleRawCapturon());
  FillRecord(*written, 7);
  writer->MoveTo(7);
  ASSERT_EQ(writer->Write(written.get()), 1);
  ASSERT_EQ(writer->Flush(), 1);
  ASSERT_EQ(SizeOf(Sig()), 8u * size);

  reader->ClearIOError();
  EXPECT_FALSE(reader->IsIOError()) << "error " << reader->GetIOError();
  reader->MoveTo(7);
  EXPECT_EQ(reader->Read(record.get()), 1);
  EXPECT_TRUE(RecordIs(*record, 7));
  EXPECT_EQ(reader->Close(), 1);
  EXPECT_EQ(writer->Close(), 1);
}

// A reader that cleared its error on a finished recording still shares the sample file: another reader and
// a writer open the recording beside it, and it reads on.
TEST_F(NativeFile, AReaderThatClearedItsErrorLocksNoOtherHandleOut) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 4));
  ASSERT_EQ(file->Close(), 1);
  CStdSigFile* reader = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(reader, nullptr);
  reader->SetIOError();
  reader->ClearIOError();
  ASSERT_FALSE(reader->IsIOError()) << "error " << reader->GetIOError();

  for (int readOnly : {1, 0}) {
    SCOPED_TRACE(readOnly ? "another reader" : "a writer");
    LONG error = -1;
    CStdSigFile* other = CStdSigFile::Open(Path().c_str(), readOnly, &error);
    EXPECT_NE(other, nullptr) << "error " << error;
    if (other != nullptr) {
      EXPECT_EQ(other->Close(), 1);
    }
  }
  std::unique_ptr<CRawSigRec> record(reader->CreateCompatibleRawCapturon());
  reader->MoveTo(2);
  EXPECT_EQ(reader->Read(record.get()), 1);
  EXPECT_TRUE(RecordIs(*record, 2));
  EXPECT_EQ(reader->Close(), 1);
}

// The sample file cannot be opened again while another handle reads it: the error stays latched, and the
// status (count and events) is still written at Close.
TEST_F(NativeFile, AFailedReopenStillLetsTheStatusBeWritten) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 2));
  ASSERT_EQ(file->Flush(), 1);
  CFile reader;
  ASSERT_TRUE(reader.Open(Sig().c_str(), CFile::modeRead | CFile::shareDenyNone));
  file->SetIOError();
  file->ClearIOError();
  EXPECT_TRUE(file->IsIOError());
  EXPECT_EQ(file->GetIOError(), ERROR_SHARING_VIOLATION);
  auto* group = new CStatusGroup("99E65CBA-9E82-417A-90A7-B398116464A2", "A", "", 3, 0, 0, static_cast<UINT>(-1),
                                 "", 0, 7, 1, 0);
  file->AddGroup(group);
  file->AddStatusItem(new CStatusItem(group, 10, CSDateTime(), 10, CSDateTime(), "", "x", "", 0, 1));
  EXPECT_EQ(file->Close(), 1);
  reader.Close();

  CStdSigFile* opened = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetNumRecords(), 2);
  ASSERT_EQ(opened->GetNumStatusItems(), 1u);
  EXPECT_STREQ(opened->GetStatusItemAt(0)->GetName(), "x");
  opened->Close();
}

// A handle opened for reading while another handle writes the recording, then made writable: its flush
// fails and the writer's status file stays as the writer wrote it.
TEST_F(NativeFile, AReaderMadeWritableDoesNotReplaceTheWritersStatus) {
  CStdSigFile* writer = CreateRecording(Path());
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(AppendRecords(writer, 3));
  ASSERT_EQ(writer->Flush(), 1);
  CStdSigFile* reader = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(AppendRecords(writer, 2));
  ASSERT_EQ(writer->Flush(), 1);

  reader->ClearReadOnly();
  reader->SetChanged();
  EXPECT_EQ(reader->Close(), 0);
  EXPECT_EQ(ReadArchive(Sts()).records, 5);
  EXPECT_EQ(writer->Close(), 1);
}

// A second process follows the recording while this one's child writes it: after each of the writer's
// flushes, an open sees a whole status archive and exactly the records flushed, with the right content.
// The two go in step (the writer waits for the reader after each flush), so every run sees the same counts.
TEST_F(NativeFile, ReaderInAnotherProcessSeesWholeRecordsAndStatus) {
  const LONG total = 120, step = 3;
  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    CStdSigFile* file = CreateRecording(Path(), 4);
    if (!testsupport::TellParent(file ? "created" : "failed") || !file) return 2;
    for (LONG written = 0; written < total; written += step) {
      if (testsupport::AwaitParent() != "go") return 3;
      if (!AppendRecords(file, step) || file->Flush() != 1) return 4;
      testsupport::TellParent(std::to_string(written + step));
    }
    return file->Close() == 1 ? 0 : 5;
  }));
  std::string message;
  ASSERT_TRUE(child.Receive(&message));
  ASSERT_EQ(message, "created");

  // While the writer holds the files, a second writer is refused; a reader is let in.
  LONG error = 0;
  EXPECT_EQ(CStdSigFile::Open(Path().c_str(), 0, &error), nullptr);
  EXPECT_EQ(error, ERROR_SHARING_VIOLATION);

  CRawSigRec* record = nullptr;
  for (LONG flushed = step; flushed <= total; flushed += step) {
    ASSERT_TRUE(child.Send("go"));
    ASSERT_TRUE(child.Receive(&message)) << "the writer stopped before " << flushed << " records";
    ASSERT_EQ(message, std::to_string(flushed));
    CStdSigFile* reader = CStdSigFile::Open(Path().c_str(), 1, &error);
    ASSERT_NE(reader, nullptr) << "open after " << flushed << " records failed with " << error;
    ASSERT_EQ(reader->GetNumRecords(), flushed);
    if (!record) record = reader->CreateCompatibleRawCapturon();
    for (LONG r = 0; r < flushed; ++r) {
      reader->MoveTo(r);
      ASSERT_EQ(reader->Read(record), 1) << "record " << r << " of " << flushed;
      ASSERT_TRUE(RecordIs(*record, r)) << "record " << r << " of " << flushed;
    }
    CSigQuickInfo* info = CStdSigFile::GetFileQuickInfo(Path().c_str(), &error);
    EXPECT_NE(info, nullptr);
    delete info;
    reader->Close();
  }
  delete record;
  EXPECT_TRUE(child.Wait(std::chrono::seconds(30)).Succeeded());
  CStdSigFile* last = CStdSigFile::Open(Path().c_str(), 1, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetNumRecords(), total);
  last->Close();
}

// What a second process would find at a moment of a rewrite: the code with which a second writer's open
// of the recording is refused, the code of a plain open of the status file for writing, and the record
// count a reader sees.
struct Moment {
  LONG writerError = 0;
  LONG fileError = 0;
  LONG readerRecords = -1;
};
std::string g_rewritten;  // the recording being rewritten
Moment g_beforeRename, g_afterRename;

void LookAt(Moment& moment) {
  CStdSigFile* second = CStdSigFile::Open(g_rewritten.c_str(), 0, &moment.writerError);
  if (second) second->Close();
  CFile plain;
  CFileException error;
  const std::string sts = g_rewritten.substr(0, g_rewritten.size() - 4) + ".STS";
  if (plain.Open(sts.c_str(), CFile::modeReadWrite | CFile::shareDenyNone, &error))
    plain.Close();
  else
    moment.fileError = error.m_lOsError;
  if (CStdSigFile* reader = CStdSigFile::Open(g_rewritten.c_str(), 1, nullptr)) {
    moment.readerRecords = reader->GetNumRecords();
    reader->Close();
  }
}

// The status file is held with the writer's share mode at every moment of a rewrite: just before the
// new file is renamed into place the old one is held, just after it the new one, by the same writer.
TEST_F(NativeFile, ASecondWriterIsRefusedAtEveryMomentOfARewrite) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 2));
  ASSERT_EQ(file->Flush(), 1);
  ASSERT_TRUE(AppendRecords(file, 3));
  g_rewritten = Path();
  g_beforeRename = g_afterRename = Moment();
  CIntStsFile::SetRewriteHook([](LPCSTR) { LookAt(g_beforeRename); });
  CIntStsFile::SetRenamedHook([](LPCSTR) { LookAt(g_afterRename); });
  EXPECT_EQ(file->Flush(), 1);
  CIntStsFile::SetRewriteHook(nullptr);
  CIntStsFile::SetRenamedHook(nullptr);

  EXPECT_EQ(g_beforeRename.writerError, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(g_beforeRename.fileError, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(g_afterRename.writerError, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(g_afterRename.fileError, ERROR_SHARING_VIOLATION);
  // Readers see the old archive before the rename and the new one after it.
  EXPECT_EQ(g_beforeRename.readerRecords, 2);
  EXPECT_EQ(g_afterRename.readerRecords, 5);
  // The writer goes on with the new file: it still keeps others out, and its close cuts the new file.
  LONG error = 0;
  EXPECT_EQ(CStdSigFile::Open(Path().c_str(), 0, &error), nullptr);
  EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(file->Close(), 1);
  ArchiveInfo archive = ReadArchive(Sts());
  EXPECT_EQ(archive.records, 5);
  EXPECT_EQ(archive.length, SizeOf(Sts()));
}

TEST_F(NativeFile, CloseReportsAFailedStatusRewriteAndStillEnds) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 3));
  // The new status file vanishes before it replaces the old one: the rewrite fails.
  CIntStsFile::SetRewriteHook(RemoveBehindTheWriter);
  EXPECT_EQ(file->Close(), 0);
  CIntStsFile::SetRewriteHook(nullptr);
  // The old archive (record count 0) is whole; the records reached the sample file.
  EXPECT_EQ(ReadArchive(Sts()).records, 0);
  EXPECT_EQ(SizeOf(Sig()), 3u * (8 + 2 * 2 * 64));
}

// A recording object that counts its destruction: every object given to Create must end exactly once.
template <class T>
struct Counted : T {
  using T::T;
  ~Counted() override { ++Deaths(); }
  static int& Deaths() {
    static int deaths = 0;
    return deaths;
  }
};

// The names in a folder, recursively, relative to it.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.insert(std::filesystem::relative(entry.path(), folder).string());
  return names;
}

// Every way Create can fail: the four objects are freed once each (a null one is not there to free), and
// the folder holds what it held before. LeakSanitizer and AddressSanitizer watch the same cases.
TEST_F(NativeFile, EveryFailedCreateFreesTheObjectsOnceAndLeavesNothingItMade) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void()> prepare;  // what lies in the folder before
    bool withPatient = true;
    bool unrecordable = false;       // a montage whose records the codec cannot describe
    bool failRewrite = false;        // the first status archive cannot replace the file
    LONG code = 0;                   // 0: the system's code of a failed file operation
  };
  const std::string folderBased = dir_ / "REC.SIG/rec.sig";
  std::vector<Case> cases = {
      {"empty path", "", {}, true, false, false, ERROR_INVALID_PARAMETER},
      {"missing patient", Path(), {}, false, false, false, ERROR_INVALID_PARAMETER},
      {"invalid name", dir_ / "a|b.sig", {}, true, false, false, ERROR_INVALID_NAME},
      {"records the codec cannot describe", Path(), {}, true, true, false, ERROR_INVALID_PARAMETER},
      {"recording folder cannot be made", dir_ / "NONE/REC.SIG/rec.sig", {}, true, false, false,
       ERROR_INVALID_NAME},
      {"status file cannot be made", Path(), [&] { std::filesystem::create_directory(Sts()); }},
      {"sample file cannot be made after an old status file was emptied", Path(),
       [&] {
         WriteBytes(Sts(), "an old archive");
         std::filesystem::create_directory(Sig());
       }},
      {"first status archive fails", Path(), {}, true, false, true},
      {"first status archive fails in a folder Create made", folderBased, {}, true, false, true},
      // The recording folder exists (and is kept); the sample file's name is taken by a folder.
      {"sample file cannot be made in an existing recording folder", folderBased,
       [&] { std::filesystem::create_directories(dir_ / "REC.SIG/REC.SIG"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "REC.SIG");
    std::filesystem::remove_all(Sts());
    std::filesystem::remove_all(Sig());
    if (c.prepare) c.prepare();
    const std::set<std::string> before = Listing(dir_.path());
    Counted<CFileHeader>::Deaths() = 0;
    Counted<CPatientInfo>::Deaths() = 0;
    Counted<CPhysicalMontage>::Deaths() = 0;
    Counted<CCalibration>::Deaths() = 0;
    auto* montage = MakeMontage<Counted<CPhysicalMontage>>(3, 256);
    if (c.unrecordable) {
      CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
      for (UINT channel = 0; channel < 3; ++channel) {
        CString electrode;
        electrode.Format("E%u", channel + 1);
        ASSERT_EQ(recording->ReplaceChannelConfirmed(channel, electrode, "", 1, 1, 65535, 0, 0, ""), 1);
      }
    }
    if (c.failRewrite) CIntStsFile::SetRewriteHook(RemoveBehindTheWriter);
    LONG error = -5;
    CStdSigFile* file = CStdSigFile::Create(
        c.path.c_str(), new Counted<CFileHeader>("d", "i", 1, CSDateTime()),
        c.withPatient ? new Counted<CPatientInfo> : nullptr, montage,
        MakeCalibration<Counted<CCalibration>>(3, 256), &error);
    CIntStsFile::SetRewriteHook(nullptr);
    EXPECT_EQ(file, nullptr);
    if (file) file->Close();
    if (c.code != 0)
      EXPECT_EQ(error, c.code);
    else
      EXPECT_GT(error, 0);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), error);
    EXPECT_EQ(Counted<CFileHeader>::Deaths(), 1);
    EXPECT_EQ(Counted<CPatientInfo>::Deaths(), c.withPatient ? 1 : 0);
    EXPECT_EQ(Counted<CPhysicalMontage>::Deaths(), 1);
    EXPECT_EQ(Counted<CCalibration>::Deaths(), 1);
    // An old status file that Create emptied is gone with it; nothing else changed.
    std::set<std::string> expected = before;
    if (!std::filesystem::is_directory(Sts())) expected.erase("TEST.STS");
    EXPECT_EQ(Listing(dir_.path()), expected);
  }
  ResetReports();
}

// Checking a recording that is being written does not stop it: an event ending past the last record is a
// violation, and no record past the end is read (such a read would latch the I/O error on a writer).
TEST_F(NativeFile, ValidatingAWriterReadsNoRecordPastTheEnd) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 4));
  auto* group = new CStatusGroup("99E65CBA-9E82-417A-90A7-B398116464A2", "A", "", 3, 0, 1, static_cast<UINT>(-1),
                                 "", 0, 7, 1, 0);
  file->AddGroup(group);
  // Times as FillRecord stamps the records: sample s lies s / 256 s after the epoch.
  auto at = [](LONG sample) { return CSDateTime() + CSTimeSpan(sample / 256.0); };
  file->AddStatusItem(new CStatusItem(group, 10, at(10), 100, at(100), "", "inside", "", 0, 1));
  EXPECT_EQ(ValidateStatusItems(file), 1);
  file->AddStatusItem(new CStatusItem(group, 20, at(20), 300, at(300), "", "past the end", "", 0, 1));
  EXPECT_EQ(ValidateStatusItems(file), 0);
  EXPECT_FALSE(file->IsIOError());
  EXPECT_EQ(file->GetIOError(), 0);
  ASSERT_TRUE(AppendRecords(file, 1));
  EXPECT_EQ(file->GetNumRecords(), 5);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(SizeOf(Sig()), 5u * (8 + 2 * 2 * 64));
}

TEST_F(NativeFile, CreateMakesTheFolderOfAFolderBasedRecording) {
  std::string path = dir_ / "REC.SIG/rec.sig";
  CStdSigFile* file = CreateRecording(path);
  ASSERT_NE(file, nullptr);
  file->Close();
  EXPECT_TRUE(Exists(dir_ / "REC.SIG/REC.SIG"));
  EXPECT_TRUE(Exists(dir_ / "REC.SIG/REC.STS"));
}

class NativeFileOperations : public NativeFile {
 protected:
  void MakeSource(const std::string& name) {
    CStdSigFile* file = CreateRecording(dir_ / (name + ".sig"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(AppendRecords(file, 2));
    ASSERT_EQ(file->Close(), 1);
    WriteBytes(dir_ / (name + ".000"), "zero");
    WriteBytes(dir_ / (name + ".001"), "one");
  }
  bool AllOf(const std::string& name) {
    return Exists(dir_ / (name + ".SIG")) && Exists(dir_ / (name + ".STS")) && Exists(dir_ / (name + ".000")) &&
           Exists(dir_ / (name + ".001"));
  }
  bool NoneOf(const std::string& name) {
    return !Exists(dir_ / (name + ".SIG")) && !Exists(dir_ / (name + ".STS")) && !Exists(dir_ / (name + ".000")) &&
           !Exists(dir_ / (name + ".001"));
  }
  CString Suite(const std::string& name) { return CString((dir_ / name).c_str()); }
};

TEST_F(NativeFileOperations, CopyTakesStatusCompanionsAndSamples) {
  MakeSource("SRC");
  EXPECT_EQ(CStdSigFile::Copy(Suite("SRC.SIG"), Suite("DST.SIG"), nullptr), 1);
  EXPECT_TRUE(AllOf("DST"));
  EXPECT_EQ(SizeOf(dir_ / "DST.SIG"), SizeOf(dir_ / "SRC.SIG"));
  EXPECT_EQ(CStdSigFile::Copy(Suite("SRC.SIG"), Suite("DST.TXT"), nullptr), 0);
}

TEST_F(NativeFileOperations, CopyRemovesTheDestinationStatusWhenTheSamplesFail) {
  MakeSource("SRC");
  // A folder where the destination sample file should go.
  std::filesystem::create_directory(dir_ / "DST.SIG");
  EXPECT_EQ(CStdSigFile::Copy(Suite("SRC.SIG"), Suite("DST.SIG"), nullptr), 0);
  EXPECT_FALSE(Exists(dir_ / "DST.STS"));
  EXPECT_FALSE(Exists(dir_ / "DST.000"));
  EXPECT_FALSE(Exists(dir_ / "DST.001"));
  EXPECT_TRUE(AllOf("SRC"));
}

TEST_F(NativeFileOperations, RenameMovesEverythingOrPutsTheStatusBack) {
  MakeSource("OLD");
  EXPECT_EQ(CStdSigFile::Rename(Suite("OLD.SIG"), Suite("NEW.SIG")), 1);
  EXPECT_TRUE(AllOf("NEW"));
  EXPECT_TRUE(NoneOf("OLD"));

  // The sample file cannot take its new name: the status and its companions get their old names again.
  WriteBytes(dir_ / "BUSY.SIG", "taken");
  SetLastError(0);
  EXPECT_EQ(CStdSigFile::Rename(Suite("NEW.SIG"), Suite("BUSY.SIG")), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(AllOf("NEW"));
  EXPECT_FALSE(Exists(dir_ / "BUSY.STS"));
  EXPECT_FALSE(Exists(dir_ / "BUSY.000"));

  // A companion's new name is taken: the status file and the companions moved before it go back, the file
  // that held the name stays as it was.
  WriteBytes(dir_ / "LATER.001", "someone else's");
  SetLastError(0);
  EXPECT_EQ(CStdSigFile::Rename(Suite("NEW.SIG"), Suite("LATER.SIG")), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(AllOf("NEW"));
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "NEW.000"), "zero");
  EXPECT_FALSE(Exists(dir_ / "LATER.STS"));
  EXPECT_FALSE(Exists(dir_ / "LATER.000"));
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "LATER.001"), "someone else's");
  // Without a status file of the old name nothing of the new name moves.
  std::filesystem::rename(dir_ / "NEW.STS", dir_ / "NEW.BAK");
  WriteBytes(dir_ / "LATER.STS", "another status");
  EXPECT_EQ(CStdSigFile::Rename(Suite("NEW.SIG"), Suite("LATER.SIG")), 0);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "LATER.STS"), "another status");
  EXPECT_FALSE(Exists(dir_ / "NEW.STS"));
  EXPECT_TRUE(Exists(dir_ / "NEW.SIG"));
}

TEST_F(NativeFileOperations, DeleteStopsAtTheFirstFailureAndKeepsWhatWasDone) {
  MakeSource("REC");
  WriteBytes(dir_ / "REC.002", "two");
  // No sample file: nothing else is touched.
  std::filesystem::rename(dir_ / "REC.SIG", dir_ / "REC.BAK");
  EXPECT_EQ(CStdSigFile::Delete(Suite("REC.SIG")), 0);
  EXPECT_TRUE(Exists(dir_ / "REC.STS"));
  std::filesystem::rename(dir_ / "REC.BAK", dir_ / "REC.SIG");

  // A read-only companion stops the deletion there.
  ASSERT_TRUE(SetFileAttributes(Suite("REC.001"), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CStdSigFile::Delete(Suite("REC.SIG")), 0);
  EXPECT_FALSE(Exists(dir_ / "REC.SIG"));
  EXPECT_FALSE(Exists(dir_ / "REC.STS"));
  EXPECT_FALSE(Exists(dir_ / "REC.000"));
  EXPECT_TRUE(Exists(dir_ / "REC.001"));
  EXPECT_TRUE(Exists(dir_ / "REC.002"));

  ASSERT_TRUE(SetFileAttributes(Suite("REC.001"), FILE_ATTRIBUTE_NORMAL));
  MakeSource("ALL");
  EXPECT_EQ(CStdSigFile::Delete(Suite("ALL.SIG")), 1);
  EXPECT_TRUE(NoneOf("ALL"));
}

// The files a writer killed during a status rewrite left beside "<name>.STS": its name followed by "~",
// or by a point, anything and "~".
std::vector<std::string> RewriteLeftovers(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string file = entry.path().filename().string();
    if (file.rfind(name + ".STS", 0) == 0 && file.size() > name.size() + 4 && file.back() == '~')
      found.push_back(file);
  }
  return found;
}

// A writer process dies (SIGKILL) after its new status file is on the disk and before it is renamed.
void KillWriterDuringRewrite(const std::string& path) {
  testsupport::ChildEnd end = testsupport::RunInChild([&] {
    CStdSigFile* file = CStdSigFile::Open(path.c_str(), 0, nullptr);
    if (!file) return 2;
    CIntStsFile::SetRewriteHook([](LPCSTR) { kill(getpid(), SIGKILL); });
    AppendRecords(file, 1);
    file->Flush();
    return 3;
  });
  ASSERT_EQ(end.signal, SIGKILL) << "exit " << end.status;
}

TEST_F(NativeFileOperations, NoOperationCarriesTheNewStatusFileOfAKilledWriter) {
  MakeSource("REC");
  KillWriterDuringRewrite(dir_ / "REC.SIG");
  ASSERT_EQ(RewriteLeftovers(dir_.path(), "REC").size(), 1u);

  // A copy holds the recording and its companions, never the unfinished status file.
  EXPECT_EQ(CStdSigFile::Copy(Suite("REC.SIG"), Suite("CPY.SIG"), nullptr), 1);
  EXPECT_TRUE(AllOf("CPY"));
  EXPECT_TRUE(RewriteLeftovers(dir_.path(), "CPY").empty());
  // The old archive is whole: the killed writer's record never reached it.
  EXPECT_EQ(ReadArchive(dir_ / "CPY.STS").records, 2);

  EXPECT_EQ(CStdSigFile::Rename(Suite("REC.SIG"), Suite("NEW.SIG")), 1);
  EXPECT_TRUE(AllOf("NEW"));
  EXPECT_TRUE(RewriteLeftovers(dir_.path(), "REC").empty());
  EXPECT_TRUE(RewriteLeftovers(dir_.path(), "NEW").empty());

  KillWriterDuringRewrite(dir_ / "NEW.SIG");
  ASSERT_EQ(RewriteLeftovers(dir_.path(), "NEW").size(), 1u);
  EXPECT_EQ(CStdSigFile::Delete(Suite("NEW.SIG")), 1);
  EXPECT_TRUE(NoneOf("NEW"));
  EXPECT_TRUE(RewriteLeftovers(dir_.path(), "NEW").empty());
  EXPECT_TRUE(AllOf("CPY"));
}

TEST_F(NativeFileOperations, QuickInfoReadsHeaderAndPatientOnly) {
  FixtureRecording objects(2, 0);
  CPatientInfo* patient = objects.patient.release();
  patient->SetLastName("M\xFCller");
  patient->SetFirstName("J\xF6rg");
  patient->SetPatientId1("ID-1");
  CSDateTime created;
  created.Set(2024, 3, 5, 10, 20, 30, 0);
  CStdSigFile* file = CStdSigFile::Create(Path().c_str(), new CFileHeader("d", "i", 1, created), patient,
                                          objects.montage.release(), objects.calibration.release(), nullptr);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 4));
  ASSERT_EQ(file->Close(), 1);
  WriteBytes(dir_ / "TEST.MPX", "index");
  WriteBytes(dir_ / "TEST.MPG", "0123456789");

  LONG error = -5;
  CSigQuickInfo* info = CStdSigFile::GetFileQuickInfo(Path().c_str(), &error);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(info->m_strLastName, "M\xFCller");
  EXPECT_STREQ(info->m_strFirstName, "J\xF6rg");
  EXPECT_STREQ(info->m_strPatientId1, "ID-1");
  EXPECT_STREQ(info->m_strPath, Path().c_str());
  EXPECT_TRUE(info->m_dtCreation == created);
  EXPECT_EQ(info->m_ullVideoSize, 10u);
  EXPECT_EQ(info->m_ullTotalSize, SizeOf(Sts()) + SizeOf(Sig()));
  delete info;

  EXPECT_EQ(CStdSigFile::GetFileQuickInfo((dir_ / "none.sig").c_str(), &error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST_F(NativeFileOperations, VideoCompanionsOfPlainAndFolderBasedRecordings) {
  CString plain = Suite("X.SIG");
  WriteBytes(dir_ / "X.MPG", "12345");
  EXPECT_EQ(CStdSigFile::GetDVSize(plain), 0u);  // no frame index
  EXPECT_EQ(CStdSigFile::HasDV(plain), 0);
  WriteBytes(dir_ / "X.MPX", "ab");
  EXPECT_EQ(CStdSigFile::GetDVSize(plain), 5u);
  EXPECT_EQ(CStdSigFile::GetDVIdxSize(plain), 2u);
  EXPECT_EQ(CStdSigFile::HasDV(plain), 1);

  std::filesystem::create_directories(dir_ / "R.SIG/DV");
  CString folderBased = Suite("R.SIG/R.SIG");
  WriteBytes(dir_ / "R.SIG/DV/DV.MPX", "abc");
  EXPECT_EQ(CStdSigFile::HasDV(folderBased), 0);
  WriteBytes(dir_ / "R.SIG/DV/a.avi", "1234");
  WriteBytes(dir_ / "R.SIG/DV/B.AVI", "123");
  EXPECT_EQ(CStdSigFile::GetDVSize(folderBased), 7u);
  EXPECT_EQ(CStdSigFile::HasDV(folderBased), 1);
  WriteBytes(dir_ / "R.SIG/DV/DV.MPG", "12");
  EXPECT_EQ(CStdSigFile::GetDVSize(folderBased), 2u);
  EXPECT_EQ(CStdSigFile::GetDVIdxSize(folderBased), 3u);
  EXPECT_EQ(CStdSigFile::GetDVSize(nullptr), 0u);
}

TEST_F(NativeFile, NavigationAndEditingRules) {
  CStdSigFile* file = CreateRecording(Path());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(AppendRecords(file, 2));
  file->MoveTo(2);
  EXPECT_TRUE(file->IsEOF());
  file->MoveNext();  // past the end
  EXPECT_EQ(Reports(), 1);
  file->MoveTo(0);
  file->MovePrev();
  EXPECT_TRUE(file->IsBOF());
  EXPECT_EQ(Reports(), 1);

  auto* group = new CStatusGroup("99E65CBA-9E82-417A-90A7-B398116464A2", "A", "", 3, 0, 0, static_cast<UINT>(-1),
                                 "", 0, 7, 1, 0);
  file->AddGroup(group);
  file->AddStatusItem(new CStatusItem(group, 10, CSDateTime(), 10, CSDateTime(), "", "x", "", 0, 1));
  CStatusItem moved(group, 11, CSDateTime(), 10, CSDateTime(), "", "y", "", 0, 1);
  file->UpdateStatusItemAt(0, &moved);  // another begin sample: reported, still assigned
  EXPECT_EQ(Reports(), 2);
  EXPECT_STREQ(file->GetStatusItemAt(0)->GetName(), "y");
  file->DeleteGroupAt(0);
  EXPECT_EQ(file->GetNumGroups(), 0u);
  EXPECT_EQ(file->GetNumStatusItems(), 0u);
  file->Close();
}

}  // namespace
