#include "videolink/record/brdgpipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

#include "mpxfixture.h"
#include "pipefixture.h"

namespace {

using vltest::AwaitCondition;
using vltest::FillStream;
using vltest::StreamMismatch;
using vltest::Worker;

// A pipe created and started on both sides, destroyed at the end of the test.
struct Started {
  CBridgePipe pipe;
  Started(__int64 reserve, __int64 capacity, int maxWrite, int maxRead) {
    EXPECT_TRUE(pipe.Create(reserve, capacity));
    EXPECT_TRUE(pipe.StartWriting(maxWrite));
    EXPECT_TRUE(pipe.StartReading(maxRead));
  }
  ~Started() {
    pipe.StopWriting();
    pipe.StopReading();
    pipe.Destroy();
  }
  // Writes count bytes of the test stream from position on, in one chunk.
  void Write(int count, long long position) {
    BYTE* data = nullptr;
    ASSERT_EQ(pipe.GetWriteBuffer(count, &data), count);
    FillStream(data, count, position);
    ASSERT_TRUE(pipe.ReleaseWriteBuffer(count));
  }
  // Reads up to count bytes and checks them against the stream; the bytes granted.
  int Read(int count, long long position) {
    const BYTE* data = nullptr;
    const int granted = pipe.GetReadBuffer(count, &data);
    if (granted > 0) {
      EXPECT_EQ(StreamMismatch(data, granted, position), -1);
      pipe.ReleaseReadBuffer(granted);
    } else {
      EXPECT_EQ(data, nullptr);
    }
    return granted;
  }
};

// A side waiting for 1,000 bytes wakes exactly when the other side's release covers them: one byte short
// leaves it waiting (its request stays published), the last byte wakes it.
struct WakeCase {
  const char* name;
  bool writerWaits;
};

void PrintTo(const WakeCase& c, std::ostream* out) { *out << c.name; }

class BridgePipeWake : public testing::TestWithParam<WakeCase> {};

TEST_P(BridgePipeWake, WakesWhenExactlyTheRequestIsCovered) {
  vltest::AssertCounter asserts;
  Started s(0, 4000, 4000, 4000);
  std::atomic<int> granted{-1};
  if (GetParam().writerWaits) {
    s.Write(4000, 0);  // the ring is full
    Worker writer([&] {
      BYTE* data = nullptr;
      granted = s.pipe.GetWriteBuffer(1000, &data);
      FillStream(data, 1000, 4000);
      s.pipe.ReleaseWriteBuffer(1000);
    });
    ASSERT_TRUE(writer.Start());
    AwaitCondition([&] { return s.pipe.IsWriterWaiting() != FALSE; });
    ASSERT_EQ(s.Read(999, 0), 999);
    EXPECT_TRUE(s.pipe.IsWriterWaiting());
    EXPECT_EQ(granted, -1);
    ASSERT_EQ(s.Read(1, 999), 1);
    writer.Join();
    EXPECT_EQ(granted, 1000);
    EXPECT_EQ(s.Read(4000, 1000), 4000);
  } else {
    Worker reader([&] { granted = s.Read(1000, 0); });
    ASSERT_TRUE(reader.Start());
    AwaitCondition([&] { return s.pipe.IsReaderWaiting() != FALSE; });
    s.Write(999, 0);
    EXPECT_TRUE(s.pipe.IsReaderWaiting());
    EXPECT_EQ(granted, -1);
    s.Write(1, 999);
    reader.Join();
    EXPECT_EQ(granted, 1000);
  }
  EXPECT_EQ(asserts.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, BridgePipeWake,
                         testing::Values(WakeCase{"WriterWaitingForSpace", true}, WakeCase{"ReaderWaitingForData", false}),
                         [](const testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

// With a reserve R the reader waits for R + n bytes while the writer writes; StopWriting lets it drain the
// rest, the last chunk shorter, then 0 with a null pointer.
TEST(BridgePipe, TheReserveIsHeldBackUntilTheWriterStops) {
  vltest::AssertCounter asserts;
  constexpr int kReserve = 3000;
  Started s(kReserve, 8000, 1000, 1000);
  std::vector<int> grants;
  std::atomic<bool> firstDone{false};
  Worker reader([&] {
    long long position = 0;
    for (;;) {
      const int granted = s.Read(1000, position);
      grants.push_back(granted);
      firstDone = true;
      if (granted == 0) break;
      position += granted;
    }
  });
  ASSERT_TRUE(reader.Start());
  AwaitCondition([&] { return s.pipe.IsReaderWaiting() != FALSE; });
  s.Write(1000, 0);
  s.Write(1000, 1000);
  s.Write(1000, 2000);
  s.Write(999, 3000);  // R + n - 1
  EXPECT_TRUE(s.pipe.IsReaderWaiting());
  EXPECT_FALSE(firstDone);
  s.Write(1, 3999);  // R + n: the first chunk goes
  AwaitCondition([&] { return firstDone.load(); });
  s.Write(500, 4000);
  s.pipe.StopWriting();
  reader.Join();
  EXPECT_EQ(grants, (std::vector<int>{1000, 1000, 1000, 1000, 500, 0}));
  EXPECT_EQ(asserts.count(), 0);
}

// A chunk that ends exactly at the ring's end needs no copy, and the next one starts at the ring's start;
// chunks that cross the end reach the reader as one continuous stream, its own chunks crossing too.
TEST(BridgePipe, ChunksWrapAtTheRingsEnd) {
  vltest::AssertCounter asserts;
  {
    Started s(0, 4000, 1000, 1000);
    BYTE* first = nullptr;
    BYTE* data = nullptr;
    std::vector<const BYTE*> reads;
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(s.pipe.GetWriteBuffer(1000, i == 0 ? &first : &data), 1000);
      FillStream(i == 0 ? first : data, 1000, i * 1000);
      ASSERT_TRUE(s.pipe.ReleaseWriteBuffer(1000));
      const BYTE* read = nullptr;
      ASSERT_EQ(s.pipe.GetReadBuffer(1000, &read), 1000);
      EXPECT_EQ(StreamMismatch(read, 1000, i * 1000), -1);
      reads.push_back(read);
      s.pipe.ReleaseReadBuffer(1000);
    }
    EXPECT_EQ(data, first);  // the fifth write chunk starts the ring again
    EXPECT_EQ(reads[3], first + 3000);
    EXPECT_EQ(reads[4], first);
  }
  {
    Started s(0, 1000, 300, 700);
    long long written = 0;
    long long read = 0;
    while (read < 20000) {
      while (s.pipe.GetFill() <= 1000 - 300) {
        s.Write(300, written);
        written += 300;
      }
      const int granted = s.Read(700, read);
      ASSERT_EQ(granted, 700);
      read += granted;
    }
  }
  EXPECT_EQ(asserts.count(), 0);
}

// The reader's stop wakes a writer blocked for space; its chunk and every later one are dropped (FALSE).
TEST(BridgePipe, StopReadingReleasesABlockedWriter) {
  vltest::AssertCounter asserts;
  Started s(0, 2000, 2000, 2000);
  s.Write(2000, 0);
  std::vector<int> releases;
  Worker writer([&] {
    for (int i = 0; i < 3; ++i) {
      BYTE* data = nullptr;
      if (s.pipe.GetWriteBuffer(1500, &data) != 1500 || !data) break;
      FillStream(data, 1500, 0);
      releases.push_back(s.pipe.ReleaseWriteBuffer(1500));
    }
  });
  ASSERT_TRUE(writer.Start());
  AwaitCondition([&] { return s.pipe.IsWriterWaiting() != FALSE; });
  s.pipe.StopReading();
  writer.Join();
  EXPECT_EQ(releases, (std::vector<int>{FALSE, FALSE, FALSE}));
  EXPECT_EQ(asserts.count(), 0);
}

// Either side may start first; the ring is made by the second start, sized for both sides' chunks.
TEST(BridgePipe, TheRingExistsOnlyAfterBothSidesStarted) {
  vltest::AssertCounter asserts;
  for (bool readerFirst : {true, false}) {
    CBridgePipe pipe;
    ASSERT_TRUE(pipe.Create(0, 100));
    EXPECT_TRUE(readerFirst ? pipe.StartReading(300) : pipe.StartWriting(300));
    EXPECT_FALSE(pipe.HasRing());
    EXPECT_TRUE(readerFirst ? pipe.StartWriting(50) : pipe.StartReading(50));
    EXPECT_TRUE(pipe.HasRing());
    pipe.StopWriting();
    pipe.StopReading();
    pipe.Destroy();
    EXPECT_FALSE(pipe.HasRing());
  }
  EXPECT_EQ(asserts.count(), 0);
}

// A look-back span at a high rate passes 2^31 bytes: reserve and capacity are 64-bit, so the reserve still
// holds the data back (a 32-bit reserve would wrap below zero and let it through).
TEST(BridgePipe, ReserveAndCapacityAbove2To31AreKeptWhole) {
  vltest::AssertCounter asserts;
  constexpr __int64 kCapacity = (1LL << 31) + (1 << 20);
  constexpr __int64 kReserve = (1LL << 31) + 16;
  Started s(kReserve, kCapacity, 4096, 4096);
  ASSERT_TRUE(s.pipe.HasRing());
  EXPECT_EQ(s.pipe.GetCapacity(), kCapacity);
  s.Write(4096, 0);
  std::atomic<int> granted{-1};
  Worker reader([&] { granted = s.Read(4096, 0); });
  ASSERT_TRUE(reader.Start());
  AwaitCondition([&] { return s.pipe.IsReaderWaiting() != FALSE; });
  EXPECT_EQ(granted, -1);
  s.pipe.StopWriting();
  reader.Join();
  EXPECT_EQ(granted, 4096);
  EXPECT_EQ(asserts.count(), 0);
}

// Misuse is reported and refused where going on would reach outside the ring.
TEST(BridgePipe, MisuseIsReportedAndRefused) {
  vltest::AssertCounter asserts;
  CBridgePipe pipe;
  EXPECT_FALSE(pipe.Create(0, 0));
  EXPECT_FALSE(pipe.Create(100, 100));
  EXPECT_EQ(asserts.count(), 2);
  ASSERT_TRUE(pipe.Create(0, 100));
  ASSERT_TRUE(pipe.StartWriting(10));
  // The reader never started: no ring, so the writer is granted nothing and ends its output.
  BYTE* data = reinterpret_cast<BYTE*>(&pipe);
  EXPECT_EQ(pipe.GetWriteBuffer(10, &data), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(asserts.count(), 3);
  ASSERT_TRUE(pipe.StartReading(10));
  EXPECT_EQ(pipe.GetWriteBuffer(11, &data), 0);  // beyond the writer's largest chunk
  EXPECT_EQ(asserts.count(), 4);
  ASSERT_EQ(pipe.GetWriteBuffer(10, &data), 10);
  EXPECT_TRUE(pipe.ReleaseWriteBuffer(20));  // more than granted: only the granted bytes count
  EXPECT_EQ(pipe.GetFill(), 10);
  EXPECT_EQ(asserts.count(), 5);
  pipe.StopWriting();
  pipe.StopReading();
  pipe.Destroy();
}

// Random chunk sizes on both sides through a small ring with a reserve: every byte arrives once, in order.
// Also run under ThreadSanitizer.
TEST(BridgePipeThreads, RandomChunksArriveInOrder) {
  vltest::AssertCounter asserts;
  constexpr long long kTotal = 3 << 20;
  CBridgePipe pipe;
  ASSERT_TRUE(pipe.Create(1500, 6007));
  ASSERT_TRUE(pipe.StartWriting(977));
  ASSERT_TRUE(pipe.StartReading(1201));
  long long mismatch = -1;
  long long received = 0;
  Worker writer([&] {
    std::minstd_rand random(7);
    long long position = 0;
    while (position < kTotal) {
      const int size = static_cast<int>(std::min<long long>(1 + random() % 977, kTotal - position));
      BYTE* data = nullptr;
      if (pipe.GetWriteBuffer(size, &data) != size) break;
      FillStream(data, size, position);
      if (!pipe.ReleaseWriteBuffer(size)) break;
      position += size;
    }
    pipe.StopWriting();
  });
  Worker reader([&] {
    std::minstd_rand random(11);
    for (;;) {
      const BYTE* data = nullptr;
      const int granted = pipe.GetReadBuffer(static_cast<int>(1 + random() % 1201), &data);
      if (granted == 0) break;
      // Sometimes less than granted is released; the rest comes first in the next chunk.
      const int used = random() % 4 == 0 ? (granted + 1) / 2 : granted;
      if (mismatch < 0) mismatch = StreamMismatch(data, used, received);
      pipe.ReleaseReadBuffer(used);
      received += used;
    }
    pipe.StopReading();
  });
  ASSERT_TRUE(writer.Start());
  ASSERT_TRUE(reader.Start());
  writer.Join();
  reader.Join();
  pipe.Destroy();
  EXPECT_EQ(received, kTotal);
  EXPECT_EQ(mismatch, -1);
  EXPECT_EQ(asserts.count(), 0);
}

// The handle is closed whether the thread ended within the wait or not.
TEST(BridgePipeThreads, WaitForThreadEndClosesTheHandleEitherWay) {
  CEvent go(FALSE, TRUE);
  for (bool endsFirst : {true, false}) {
    Worker worker([&] { go.Lock(INFINITE); });
    if (endsFirst) go.SetEvent();
    ASSERT_TRUE(worker.Start());
    // A second handle to the same thread, to see its end after the worker's handle is gone.
    HANDLE watch = platform::NewHandle(platform::ObjectFromHandle(worker.m_hThread));
    HANDLE own = worker.m_hThread;
    if (!endsFirst) worker.SetEndWait(1);  // it does not end: the wait times out
    worker.Join();
    EXPECT_EQ(worker.m_hThread, nullptr);
    EXPECT_FALSE(CloseHandle(own));  // already closed
    go.SetEvent();
    EXPECT_EQ(WaitForSingleObject(watch, INFINITE), WAIT_OBJECT_0);
    CloseHandle(watch);
    go.ResetEvent();
  }
}

}  // namespace
