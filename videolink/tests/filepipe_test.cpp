#include "videolink/record/flpipex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpxfixture.h"
#include "pipefixture.h"
#include "platform/base/filesystem.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"

namespace {

using vltest::FillStream;
using vltest::StreamMismatch;

constexpr UINT kRecorderOutput = 0x1041;     // create, deny none, write
constexpr UINT kArchiveDestination = 0x1011; // create, exclusive, write
constexpr UINT kArchiveSource = 0x40;        // read, deny none

// Writes count bytes of the test stream in chunks of `chunk`; the results of the releases.
std::vector<int> WriteStream(CFilePipeEx& pipe, long long count, int chunk, long long* position) {
  std::vector<int> results;
  while (count > 0) {
    const int size = static_cast<int>(std::min<long long>(chunk, count));
    BYTE* data = nullptr;
    EXPECT_EQ(pipe.GetWriteBuffer(size, &data), size);
    FillStream(data, size, *position);
    results.push_back(pipe.ReleaseWriteBuffer(size));
    *position += size;
    count -= size;
  }
  return results;
}

class FilePipeWrite : public testing::Test {
 protected:
  void TearDown() override { platform::SetDiskSpaceQuery({}); }

  // A recorder's output with a reservation step; started with a chunk of 4096.
  void Open(__int64 step, BOOL extend) {
    ASSERT_TRUE(m_pipe.Create(m_path.c_str(), kRecorderOutput, &m_event, step, extend));
    ASSERT_TRUE(m_pipe.StartWriting(4096));
  }
  long long Length() const { return static_cast<long long>(testsupport::ReadBytes(m_path).size()); }

  vltest::AssertCounter m_asserts;
  testsupport::TempFolder m_folder{"vl-filepipe"};
  std::string m_path = m_folder / "DV.MPG";
  vltest::RecordingEvent m_event;
  CFilePipeEx m_pipe;
  long long m_position = 0;
};

TEST_F(FilePipeWrite, StepZeroReservesNothingAndStopSetsTheEnd) {
  Open(0, TRUE);
  EXPECT_EQ(Length(), 0);
  WriteStream(m_pipe, 10000, 4096, &m_position);
  EXPECT_EQ(Length(), 10000);
  EXPECT_TRUE(m_pipe.StopWriting());
  m_pipe.Destroy();
  const std::string bytes = testsupport::ReadBytes(m_path);
  ASSERT_EQ(bytes.size(), 10000u);
  EXPECT_EQ(StreamMismatch(reinterpret_cast<const BYTE*>(bytes.data()), 10000, 0), -1);
  EXPECT_TRUE(m_event.Codes().empty());
  EXPECT_EQ(m_asserts.count(), 0);
}

// Extend off: the file is reserved to one step, then grows with the data; the stop cuts the rest.
TEST_F(FilePipeWrite, ExtendOffReservesOneStepOnce) {
  constexpr long long kStep = 64 * 1024;
  Open(kStep, FALSE);
  EXPECT_EQ(Length(), kStep);
  EXPECT_GE(testsupport::AllocatedBytes(m_path), static_cast<unsigned long long>(kStep));
  WriteStream(m_pipe, 3 * kStep, 4096, &m_position);
  EXPECT_EQ(m_pipe.GetReservedEnd(), kStep);
  EXPECT_EQ(Length(), 3 * kStep);
  WriteStream(m_pipe, 100, 4096, &m_position);
  m_pipe.StopWriting();
  m_pipe.Destroy();
  EXPECT_EQ(Length(), 3 * kStep + 100);
  EXPECT_TRUE(m_event.Codes().empty());
}

// Extend on: reserved to 2S at the start; the release after which fewer than S reserved bytes remain unwritten
// extends to 3S, with real disk blocks behind it.
TEST_F(FilePipeWrite, ExtendOnReservesTheNextStepWhenLessThanAStepRemains) {
  constexpr long long kStep = 16 * 4096;
  Open(kStep, TRUE);
  EXPECT_EQ(m_pipe.GetReservedEnd(), 2 * kStep);
  EXPECT_EQ(Length(), 2 * kStep);
  WriteStream(m_pipe, kStep, 4096, &m_position);  // exactly S remain
  EXPECT_EQ(m_pipe.GetReservedEnd(), 2 * kStep);
  WriteStream(m_pipe, 1, 4096, &m_position);  // S - 1 remain
  EXPECT_EQ(m_pipe.GetReservedEnd(), 3 * kStep);
  EXPECT_EQ(Length(), 3 * kStep);
  EXPECT_GE(testsupport::AllocatedBytes(m_path), static_cast<unsigned long long>(3 * kStep));
  m_pipe.StopWriting();
  m_pipe.Destroy();
  EXPECT_EQ(Length(), kStep + 1);
  EXPECT_TRUE(m_event.Codes().empty());
}

// Less free space than a step: code 3 once, no further attempt, and the data goes on.
TEST_F(FilePipeWrite, TooLittleFreeSpaceRaisesCode3OnceAndWritingGoesOn) {
  constexpr long long kStep = 8 * 4096;
  Open(kStep, TRUE);
  platform::SetDiskSpaceQuery([](const std::string&, platform::DiskSpace* space) {
    *space = {kStep - 1, 1ULL << 40, kStep - 1};
    return static_cast<DWORD>(0);
  });
  const std::vector<int> results = WriteStream(m_pipe, 4 * kStep, 4096, &m_position);
  EXPECT_EQ(results, std::vector<int>(results.size(), TRUE));
  EXPECT_EQ(m_event.Codes(), std::vector<int>{CDvEvent::kCannotExtend});
  EXPECT_EQ(m_pipe.GetReservedEnd(), 2 * kStep);
  m_pipe.StopWriting();
  m_pipe.Destroy();
  EXPECT_EQ(Length(), 4 * kStep);
}

// The reserved end reaching the write size limit: code 5 once, the data goes on.
TEST_F(FilePipeWrite, TheWriteSizeLimitRaisesCode5Once) {
  constexpr long long kStep = 4 * 4096;
  Open(kStep, TRUE);
  m_pipe.SetWriteSizeLimit(3 * kStep);
  WriteStream(m_pipe, 6 * kStep, 4096, &m_position);
  EXPECT_EQ(m_event.Codes(), std::vector<int>{CDvEvent::kWriteSizeLimit});
  EXPECT_EQ(m_pipe.GetReservedEnd(), 3 * kStep);
  m_pipe.StopWriting();
  m_pipe.Destroy();
  EXPECT_EQ(Length(), 6 * kStep);
}

// A write beyond the process's file-size limit fails: code 6 once, FALSE for each failed release, and the
// file does not survive Destroy.
TEST_F(FilePipeWrite, AFailedWriteRaisesCode6OnceAndTheFileIsDeleted) {
  Open(0, FALSE);
  std::vector<int> results;
  {
    testsupport::FileSizeLimit limit(10000);
    ASSERT_TRUE(limit.Active());
    results = WriteStream(m_pipe, 20000, 4096, &m_position);
  }
  EXPECT_EQ(results, (std::vector<int>{TRUE, TRUE, FALSE, FALSE, FALSE}));
  EXPECT_EQ(m_event.Codes(), std::vector<int>{CDvEvent::kWriteError});
  EXPECT_TRUE(m_pipe.IsCriticalWriteErrorOccured());
  m_pipe.StopWriting();
  m_pipe.Destroy();
  EXPECT_FALSE(testsupport::Exists(m_path));
}

// A reservation at the start that cannot be had cuts the file to 0 and fails the start.
TEST_F(FilePipeWrite, AReservationThatCannotBeHadFailsTheStart) {
  ASSERT_TRUE(m_pipe.Create(m_path.c_str(), kRecorderOutput, &m_event, 64 * 1024, TRUE));
  {
    testsupport::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Active());
    EXPECT_FALSE(m_pipe.StartWriting(4096));
  }
  EXPECT_EQ(Length(), 0);
  m_pipe.Destroy();
}

TEST_F(FilePipeWrite, APipeDestroyedBeforeItsFirstWriteDeletesItsFile) {
  Open(64 * 1024, TRUE);
  EXPECT_TRUE(testsupport::Exists(m_path));
  EXPECT_FALSE(m_pipe.IsWritingDataToDiskStarted());
  m_pipe.StopWriting();
  m_pipe.Destroy();
  EXPECT_FALSE(testsupport::Exists(m_path));
}

// The file is flushed after its first write and then each time more than the interval was written.
TEST_F(FilePipeWrite, TheBackupIntervalFlushes) {
  Open(0, FALSE);
  m_pipe.SetBackupInterval(2500);
  WriteStream(m_pipe, 1000, 1000, &m_position);
  EXPECT_EQ(m_pipe.GetFlushCount(), 1);
  WriteStream(m_pipe, 2000, 1000, &m_position);  // 3000 written: more than 0 + 2500
  EXPECT_EQ(m_pipe.GetFlushCount(), 2);
  WriteStream(m_pipe, 2500, 500, &m_position);  // 5500: not more than 3000 + 2500
  EXPECT_EQ(m_pipe.GetFlushCount(), 2);
  WriteStream(m_pipe, 1, 1, &m_position);
  EXPECT_EQ(m_pipe.GetFlushCount(), 3);
  EXPECT_EQ(m_pipe.GetNrBytesWritten(), 5501);
  m_pipe.StopWriting();
  m_pipe.Destroy();
}

class FilePipeRead : public testing::Test {
 protected:
  void SetUp() override {
    std::string bytes(kLength, '\0');
    FillStream(reinterpret_cast<BYTE*>(bytes.data()), kLength, 0);
    testsupport::WriteBytes(m_path, bytes);
    ASSERT_TRUE(m_pipe.Create(m_path.c_str(), kArchiveSource, nullptr, 0, FALSE));
    ASSERT_TRUE(m_pipe.StartReading(1000));
  }
  void TearDown() override { m_pipe.Destroy(); }

  // Reads a chunk and releases it whole; the bytes granted, checked against the stream from `position`.
  int Read(int size, long long position) {
    const BYTE* data = nullptr;
    const int granted = m_pipe.GetReadBuffer(size, &data);
    EXPECT_EQ(StreamMismatch(data, granted, position), -1);
    m_pipe.ReleaseReadBuffer(granted);
    return granted;
  }

  static constexpr int kLength = 2500;
  vltest::AssertCounter m_asserts;
  testsupport::TempFolder m_folder{"vl-filepipe"};
  std::string m_path = m_folder / "DV.MPG";
  CFilePipeEx m_pipe;
};

TEST_F(FilePipeRead, TheStreamEndsWithAShorterChunkThenZero) {
  EXPECT_EQ(m_pipe.GetFileLength(), kLength);
  EXPECT_EQ(Read(1000, 0), 1000);
  // Half released: the rest comes first in the next chunk.
  const BYTE* data = nullptr;
  ASSERT_EQ(m_pipe.GetReadBuffer(1000, &data), 1000);
  m_pipe.ReleaseReadBuffer(400);
  EXPECT_EQ(Read(1000, 1400), 1000);
  EXPECT_EQ(Read(1000, 2400), 100);
  EXPECT_EQ(Read(1000, 2500), 0);
  EXPECT_EQ(m_pipe.GetNumBytesRead(), kLength);
  EXPECT_FALSE(m_pipe.IsReadErrorOccured());
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(FilePipeRead, SeekRestartsTheStreamWithinTheFileOnly) {
  EXPECT_FALSE(m_pipe.Seek(kLength));
  EXPECT_EQ(Read(1000, 0), 1000);
  const BYTE* data = nullptr;
  ASSERT_EQ(m_pipe.GetReadBuffer(1000, &data), 1000);  // held and dropped by the seek
  EXPECT_TRUE(m_pipe.Seek(0));
  EXPECT_EQ(Read(1000, 0), 1000);
  EXPECT_EQ(m_pipe.GetNumBytesRead(), 2000);
  EXPECT_TRUE(m_pipe.Seek(kLength - 1));
  EXPECT_EQ(Read(1000, kLength - 1), 1);
}

TEST_F(FilePipeRead, AKilledReaderGetsZeroAtOnce) {
  const BYTE* data = nullptr;
  ASSERT_EQ(m_pipe.GetReadBuffer(1000, &data), 1000);
  m_pipe.ReleaseReadBuffer(10);  // 990 bytes held
  m_pipe.KillReadingProcess();
  EXPECT_EQ(m_pipe.GetReadBuffer(500, &data), 0);
  EXPECT_TRUE(m_pipe.StopReading());
  EXPECT_TRUE(m_pipe.IsReadingStopped());
}

// A file of several read-ahead blocks, read in chunks of changing sizes that are released in part: every
// chunk holds the stream from where the last release left it, across the blocks' edges and after a seek,
// and the bytes of the last chunk past the end of the file read as zeros.
TEST(FilePipeReadAhead, ChunksFollowTheStreamAcrossTheBlocks) {
  vltest::AssertCounter asserts;
  testsupport::TempFolder folder{"vl-filepipe-ahead"};
  const std::string path = folder / "DV.MPG";
  constexpr int kLength = 2'600'000, kChunk = 70'000;
  std::string bytes(kLength, '\0');
  FillStream(reinterpret_cast<BYTE*>(bytes.data()), kLength, 0);
  testsupport::WriteBytes(path, bytes);
  CFilePipeEx pipe;
  ASSERT_TRUE(pipe.Create(path.c_str(), kArchiveSource, nullptr, 0, FALSE));
  ASSERT_TRUE(pipe.StartReading(kChunk));
  const int sizes[] = {1, kChunk - 1, 4'096, kChunk, 2'324};
  long long position = 0;
  const BYTE* data = nullptr;
  for (int round = 0; position < kLength; ++round) {
    const int size = sizes[round % 5];
    const int granted = pipe.GetReadBuffer(size, &data);
    ASSERT_EQ(std::min<long long>(size, kLength - position), granted) << "at " << position;
    ASSERT_EQ(-1, StreamMismatch(data, granted, position));
    if (granted < size) {
      EXPECT_EQ(std::vector<BYTE>(static_cast<size_t>(kChunk - granted), 0),
                std::vector<BYTE>(data + granted, data + kChunk));
    }
    const int released = round % 3 == 0 ? granted : granted / 2;
    pipe.ReleaseReadBuffer(released);
    position += released;
  }
  EXPECT_EQ(0, pipe.GetReadBuffer(kChunk, &data));
  EXPECT_EQ(kLength, pipe.GetNumBytesRead());

  // Back to just before the first block's end.
  const long long again = (1 << 20) - 10;
  ASSERT_TRUE(pipe.Seek(again));
  ASSERT_EQ(kChunk, pipe.GetReadBuffer(kChunk, &data));
  EXPECT_EQ(-1, StreamMismatch(data, kChunk, again));
  pipe.Destroy();
  EXPECT_EQ(0, asserts.count());
}

// A file whose reads fail (the process's own memory at address 0 cannot be read): the stream ends and the
// pipe says why, instead of the error reaching the reader's thread.
TEST(FilePipeReadError, AReadErrorEndsTheStream) {
  vltest::AssertCounter asserts;
  CFilePipeEx pipe;
  ASSERT_TRUE(pipe.Create("/proc/self/mem", kArchiveSource, nullptr, 0, FALSE));
  ASSERT_TRUE(pipe.StartReading(100));
  const BYTE* data = nullptr;
  EXPECT_EQ(pipe.GetReadBuffer(100, &data), 0);
  EXPECT_TRUE(pipe.IsReadErrorOccured());
  EXPECT_EQ(pipe.GetReadBuffer(100, &data), 0);
  pipe.Destroy();
  EXPECT_EQ(asserts.count(), 0);
}

// The recorder's and the archiver's open flags, held by another process: what a second opener may do.
struct ShareCase {
  const char* name;
  UINT heldFlags;    // the pipe in the other process
  UINT secondFlags;  // a pipe of this process on the same file
  bool secondOpens;
};

void PrintTo(const ShareCase& c, std::ostream* out) { *out << c.name; }

class FilePipeSharing : public testing::TestWithParam<ShareCase> {};

TEST_P(FilePipeSharing, TheOpenFlagsShareAcrossProcesses) {
  const ShareCase& c = GetParam();
  testsupport::TempFolder folder("vl-share");
  const std::string path = folder / "DV.MPG";
  testsupport::WriteBytes(path, std::string(100, 'x'));
  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    vltest::RecordingEvent event;
    CFilePipeEx held;
    if (!held.Create(path.c_str(), c.heldFlags, &event, 0, FALSE)) return 1;
    testsupport::TellParent("open");
    testsupport::AwaitParent();
    held.Destroy();
    return 0;
  }));
  std::string message;
  ASSERT_TRUE(child.Receive(&message));
  ASSERT_EQ(message, "open");
  vltest::RecordingEvent event;
  CFilePipeEx second;
  EXPECT_EQ(second.Create(path.c_str(), c.secondFlags, &event, 0, FALSE) != FALSE, c.secondOpens);
  second.Destroy();
  child.Send("done");
  EXPECT_TRUE(child.Wait(std::chrono::milliseconds(30000)).Succeeded());
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FilePipeSharing,
    testing::Values(ShareCase{"RecordingIsReadable", kRecorderOutput, kArchiveSource, true},
                    ShareCase{"ArchiveDestinationIsExclusive", kArchiveDestination, kArchiveSource, false},
                    ShareCase{"ArchiveSourceIsReadableByOthers", kArchiveSource, kArchiveSource, true},
                    ShareCase{"ArchiveSourceKeepsAnExclusiveWriterOut", kArchiveSource, kArchiveDestination, false}),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

}  // namespace
