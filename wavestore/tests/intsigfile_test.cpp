#include "wavestore/files/intsigfile.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "memorysigfile.h"
#include "montagetest.h"
#include "sigfixture.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/stdcodec.h"

using namespace wstest;

namespace {

class OverStatusFile : public ReportCounting {
 protected:
  void SetUp() override {
    ReportCounting::SetUp();
    file_ = new MemorySigFile(dir_ / "MEM.STS", 2);
    ASSERT_TRUE(AppendRecords(file_, 10));
    ASSERT_EQ(file_->Flush(), 1);
    Reports() = 0;
  }
  void TearDown() override {
    if (file_) file_->Close();
    ReportCounting::TearDown();
  }
  TempFolder dir_;
  MemorySigFile* file_ = nullptr;
};

TEST_F(OverStatusFile, WritesAppendAtTheEndAndReachTheFormatOnFlush) {
  EXPECT_EQ(file_->GetNumRecords(), 10);
  EXPECT_EQ(file_->records.size(), 10u);
  EXPECT_FALSE(file_->IsChanged());

  // Appending at EOF grows the status file's count; the current record stays.
  file_->MoveTo(10);
  EXPECT_TRUE(file_->IsEOF());
  CRawSigRec* record = file_->CreateCompatibleRawCapturon();
  FillRecord(*record, 10);
  EXPECT_EQ(file_->Write(record), 1);
  EXPECT_EQ(file_->GetNumRecords(), 11);
  EXPECT_EQ(file_->GetStsFile()->GetNumRecords(), 11);
  EXPECT_EQ(file_->GetCurrentRecord(), 10);
  EXPECT_TRUE(file_->IsChanged());

  // Overwriting record 3 keeps the count; the format sees it on Flush.
  file_->MoveTo(3);
  FillRecord(*record, 7);
  EXPECT_EQ(file_->Write(record), 1);
  EXPECT_EQ(file_->GetNumRecords(), 11);
  int saves = file_->saves;
  EXPECT_EQ(file_->Flush(), 1);
  EXPECT_EQ(file_->saves, saves + 2);
  EXPECT_FALSE(file_->IsChanged());

  file_->MoveTo(3);
  EXPECT_EQ(file_->Read(record), 1);
  EXPECT_TRUE(RecordIs(*record, 7));
  delete record;
}

TEST_F(OverStatusFile, ReadsGoThroughTheCacheAndCalibration) {
  CFmtSigRec* fmt = file_->CreateCompatibleFmtCapturon();
  file_->MoveTo(4);
  int loads = file_->loads;
  EXPECT_EQ(file_->Read(fmt), 1);
  const short count = FixtureRecording::Sample(4, 1, 2);
  EXPECT_NEAR(fmt->GetAt(1, 2), file_->GetCalibration()->AdToWorld(1, count), 1e-6);
  EXPECT_EQ(file_->ReadAsVolts(fmt), 1);
  EXPECT_NEAR(fmt->GetAt(1, 2), file_->GetCalibration()->AdToVolt(count), 1e-6);
  // Record 4 is still in the cache from the writes: nothing was loaded.
  EXPECT_EQ(file_->loads, loads);
  delete fmt;
}

TEST_F(OverStatusFile, LatchedErrorRefusesTransfersUntilCleared) {
  // Push record 0 out of the cache, then fail the load that brings it back.
  file_->MoveTo(10);
  ASSERT_TRUE(AppendRecords(file_, 32));
  file_->failLoad = true;
  CRawSigRec* record = file_->CreateCompatibleRawCapturon();
  file_->MoveTo(0);
  EXPECT_EQ(file_->Read(record), 0);
  EXPECT_TRUE(file_->IsIOError());
  EXPECT_EQ(file_->GetIOError(), 0);
  int loads = file_->loads;
  EXPECT_EQ(file_->Read(record), 0);
  EXPECT_EQ(file_->Write(record), 0);
  EXPECT_EQ(file_->loads, loads);  // refused without asking the format
  file_->failLoad = false;
  file_->ClearIOError();
  EXPECT_EQ(file_->Read(record), 1);
  EXPECT_TRUE(RecordIs(*record, 0));
  delete record;
}

// A write-back that fails keeps its record changed: the flush reports it, a later flush writes it, and a
// close that cannot write it says so.
TEST_F(OverStatusFile, AFailedWriteBackIsReportedAndKeptForTheNextFlush) {
  CRawSigRec* record = file_->CreateCompatibleRawCapturon();
  file_->MoveTo(3);
  FillRecord(*record, 7);
  ASSERT_EQ(file_->Write(record), 1);
  file_->failSave = true;
  EXPECT_EQ(file_->Flush(), 0);
  EXPECT_TRUE(file_->IsIOError());
  EXPECT_TRUE(file_->IsChanged());

  file_->failSave = false;
  file_->ClearIOError();
  EXPECT_EQ(file_->Flush(), 1);
  EXPECT_FALSE(file_->IsChanged());
  CByteArray stored;
  stored.SetSize(static_cast<INT_PTR>(file_->records[3].size()));
  std::copy(file_->records[3].begin(), file_->records[3].end(), stored.GetData());
  file_->GetSigCoDec()->DeCompress(&stored, record);
  EXPECT_TRUE(RecordIs(*record, 7));

  FillRecord(*record, 8);
  ASSERT_EQ(file_->Write(record), 1);
  delete record;
  file_->failSave = true;
  EXPECT_EQ(file_->Flush(), 0);
  MemorySigFile* file = file_;
  file_ = nullptr;
  EXPECT_EQ(file->Close(), 0);
}

TEST_F(OverStatusFile, NavigationChecksTheRange) {
  file_->MoveTo(10);
  EXPECT_EQ(Reports(), 0);
  file_->MoveTo(11);
  EXPECT_EQ(Reports(), 1);
  file_->MoveFirst();
  file_->MovePrev();
  EXPECT_EQ(Reports(), 2);
}

TEST_F(OverStatusFile, ReadOnlyRefusesWrites) {
  file_->SetReadOnly();
  EXPECT_TRUE(file_->GetStsFile()->IsReadOnly());
  CRawSigRec* record = file_->CreateCompatibleRawCapturon();
  file_->MoveTo(0);
  EXPECT_EQ(file_->Write(record), 0);
  EXPECT_EQ(Reports(), 1);
  delete record;
  file_->ClearReadOnly();
}

TEST_F(OverStatusFile, CloseFailsWhenTheStatusFileCannotBeWritten) {
  // A status file in a folder that does not exist cannot be written, though the records can.
  auto* file = new MemorySigFile(dir_ / "missing/X.STS", 1);
  ASSERT_TRUE(AppendRecords(file, 2));
  EXPECT_EQ(file->Close(), 0);
}

}  // namespace
