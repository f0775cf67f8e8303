// The real-time memory source: positions, the header, the ring with its wrap, the wait for data that gives
// up into starving (on a test clock, whose sleeps advance it), reset and abort; and a reader and a writer on
// two threads, as the splitter's worker and the player's thread meet (run under ThreadSanitizer too).
#include "videolink/player/dvsrcfltrealtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/base/com.h"
#include "platform/base/systime.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/media/dshow.h"
#include "videolink/record/dvctrlr.h"

namespace {

std::vector<BYTE> Bytes(size_t count, BYTE first) {
  std::vector<BYTE> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

class RealtimeStream : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&m_clock); }
  void TearDown() override { platform::SetClock(nullptr); }
  ULONGLONG NowMs() { return platform::CurrentClock().MonotonicNanoseconds() / 1'000'000; }
  // A read as the reader's worker makes it.
  std::vector<BYTE> ReadAt(LONGLONG position, DWORD bytes, DWORD* read = nullptr) {
    std::vector<BYTE> buffer(bytes, 0xEE);
    DWORD done = 0;
    m_stream.Lock();
    EXPECT_EQ(S_OK, m_stream.SetPointer(position));
    EXPECT_EQ(S_OK, m_stream.Read(buffer.data(), bytes, FALSE, &done));
    m_stream.Unlock();
    if (read) *read = done;
    return buffer;
  }
  void Append(const std::vector<BYTE>& bytes, LONGLONG position) {
    m_stream.AppendStream(bytes.data(), static_cast<DWORD>(bytes.size()), position);
  }

  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}};
  CDvRealtimeStream m_stream;
};

TEST_F(RealtimeStream, TakesPositionsUpToItsDeclaredLength) {
  EXPECT_EQ(S_OK, m_stream.SetPointer(0x7FFFFFFFFFLL));
  EXPECT_EQ(S_FALSE, m_stream.SetPointer(0x8000000000LL));
  EXPECT_EQ(S_FALSE, m_stream.SetPointer(-1));
  LONGLONG available = -1;
  EXPECT_EQ(0x7FFFFFFFFFLL, m_stream.Size(&available));
  EXPECT_EQ(0, available);
  EXPECT_EQ(1u, m_stream.Alignment());
}

TEST_F(RealtimeStream, ServesTheHeaderAtOnceWithoutRingData) {
  m_stream.SetBufSize(1000);
  Append(Bytes(30, 1), 0);
  Append(Bytes(20, 101), 0);
  const ULONGLONG before = NowMs();
  DWORD read = 0;
  const std::vector<BYTE> got = ReadAt(0, 60, &read);
  EXPECT_EQ(before, NowMs());
  EXPECT_EQ(60u, read);
  std::vector<BYTE> expected = Bytes(30, 1);
  const std::vector<BYTE> second = Bytes(20, 101);
  expected.insert(expected.end(), second.begin(), second.end());
  expected.resize(60, 0);  // zeros past the header
  EXPECT_EQ(expected, got);
  LONGLONG available = 0;
  m_stream.Size(&available);
  EXPECT_EQ(50, available);
}

TEST_F(RealtimeStream, KeepsHeaderBytesOnlyAsFarAsItsBufferHolds) {
  m_stream.SetBufSize(1000);
  const std::vector<BYTE> big(CDvRealtimeStream::kHeaderBytes - 10, 7);
  Append(big, 0);
  Append(Bytes(30, 1), 0);
  EXPECT_EQ(CDvRealtimeStream::kHeaderBytes, m_stream.HeaderLength());
  const std::vector<BYTE> got = ReadAt(0, CDvRealtimeStream::kHeaderBytes + 5);
  EXPECT_EQ(10, got[CDvRealtimeStream::kHeaderBytes - 1]);  // the tenth byte of the second packet
  EXPECT_EQ(0, got[CDvRealtimeStream::kHeaderBytes]);
}

TEST_F(RealtimeStream, ARingReadWaitsTwentyTwoStepsThenStarves) {
  m_stream.SetBufSize(1000);
  Append(Bytes(40, 0), 0);
  Append(Bytes(100, 1), 5000);
  EXPECT_EQ(5000, m_stream.GetGapOffset());
  LONGLONG available = 0;
  m_stream.Size(&available);
  EXPECT_EQ(100, available);  // ring bytes only, from the first packet after the header

  // Within the data: at once.
  ULONGLONG before = NowMs();
  EXPECT_EQ(Bytes(50, 11), ReadAt(10, 50));
  EXPECT_EQ(before, NowMs());

  // Beyond it: 22 waits of 50 ms, then starving.
  before = NowMs();
  DWORD read = 0;
  ReadAt(90, 20, &read);
  EXPECT_EQ(20u, read);
  EXPECT_EQ(before + 22 * 50, NowMs());
  EXPECT_TRUE(m_stream.IsStarving());

  // Starving: the next read beyond the data returns at once.
  before = NowMs();
  ReadAt(95, 20);
  EXPECT_EQ(before, NowMs());
  EXPECT_TRUE(m_stream.IsStarving());

  // The range has come: the flag clears and the bytes are the stream's.
  Append(Bytes(30, 101), 5100);
  EXPECT_EQ(Bytes(20, 91), ReadAt(90, 20));
  EXPECT_FALSE(m_stream.IsStarving());
  // And a later read beyond the data waits again.
  before = NowMs();
  ReadAt(120, 20);
  EXPECT_EQ(before + 22 * 50, NowMs());
}

TEST_F(RealtimeStream, SplitsAPacketAtTheRingsEndAndReadsAcrossItInOrder) {
  m_stream.SetBufSize(100);
  Append(Bytes(10, 200), 0);
  Append(Bytes(80, 0), 10);
  Append(Bytes(50, 80), 90);  // 20 to the ring's end, 30 at its start
  EXPECT_EQ(130, m_stream.Available());
  // Position 70 to 130: ring offsets 70..99 and 0..29.
  EXPECT_EQ(Bytes(60, 70), ReadAt(70, 60));
  // Before the wrap the oldest bytes were overwritten: position 100 is ring offset 0.
  EXPECT_EQ(Bytes(30, 100), ReadAt(100, 30));
}

TEST_F(RealtimeStream, KeepsTheLastRingOfAPacketLongerThanTheRingAndCutsLongReads) {
  m_stream.SetBufSize(100);
  Append(Bytes(10, 0), 1);
  std::vector<BYTE> packet(250);
  std::iota(packet.begin(), packet.end(), 10);
  m_stream.AppendStream(packet.data(), 250, 11);
  EXPECT_EQ(260, m_stream.Available());
  DWORD read = 0;
  const std::vector<BYTE> got = ReadAt(160, 100, &read);
  EXPECT_EQ(100u, read);
  EXPECT_EQ(Bytes(100, static_cast<BYTE>(160)), got);
  // A read longer than the ring is cut to the ring.
  ReadAt(150, 110, &read);
  EXPECT_EQ(100u, read);
}

TEST_F(RealtimeStream, ResetKeepsTheHeaderAndTakesANewGapOffset) {
  m_stream.SetBufSize(1000);
  Append(Bytes(40, 0), 0);
  Append(Bytes(100, 1), 7000);
  m_stream.SetStarving();
  m_stream.Reset();
  EXPECT_EQ(40, m_stream.Available());
  EXPECT_EQ(0, m_stream.GetGapOffset());
  EXPECT_FALSE(m_stream.IsStarving());
  EXPECT_EQ(Bytes(40, 0), ReadAt(0, 40));
  Append(Bytes(60, 50), 9000);
  EXPECT_EQ(9000, m_stream.GetGapOffset());
  EXPECT_EQ(60, m_stream.Available());
  // The ring starts again at its offset 0.
  EXPECT_EQ(Bytes(59, 51), ReadAt(1, 59));
}

TEST_F(RealtimeStream, AfterAbortAppendsChangeNothingAndReadsNeverWait) {
  m_stream.SetBufSize(1000);
  Append(Bytes(40, 0), 0);
  m_stream.Abort();
  Append(Bytes(40, 0), 0);
  Append(Bytes(100, 1), 7000);
  EXPECT_EQ(40, m_stream.Available());
  EXPECT_EQ(0, m_stream.GetGapOffset());
  const ULONGLONG before = NowMs();
  ReadAt(10, 500);
  EXPECT_EQ(before, NowMs());
  EXPECT_FALSE(m_stream.IsStarving());
}

TEST(RealtimeSourceFilter, OffersItsTypeAndTakesPacketsAtTheirStreamPosition) {
  CMediaType type(&MEDIATYPE_Stream);
  type.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
  HRESULT hr = E_FAIL;
  auto* filter = new CDvSrcFltRealtime(&type, &hr, nullptr);
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(MEDIASUBTYPE_MPEG2_PROGRAM, filter->LoadType()->subtype);
  EXPECT_EQ(S_OK, filter->Register());
  filter->SetBufSize(4000);
  CDvData packet;
  packet.m_position = 0x100000002ULL;  // low word 2, high word 1
  packet.m_length = 4;
  packet.m_data = new BYTE[4]{1, 2, 3, 4};
  filter->AppendStream(packet);
  EXPECT_EQ(0x100000002LL, filter->GetGapOffset());
  LONGLONG available = 0;
  EXPECT_EQ(0x7FFFFFFFFFLL, filter->Size(&available));
  EXPECT_EQ(4, available);
  // The pin serves it through IAsyncReader with the estimated answer of a stream that grows.
  IPin* pin = filter->GetPin(0);
  IAsyncReader* reader = nullptr;
  ASSERT_EQ(S_OK, pin->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&reader)));
  LONGLONG total = 0;
  available = 0;
  EXPECT_EQ(VFW_S_ESTIMATED, reader->Length(&total, &available));
  EXPECT_EQ(0x7FFFFFFFFFLL, total);
  EXPECT_EQ(4, available);
  reader->Release();
  filter->Release();
}

// The splitter's worker reads on while the player appends on its own thread: every byte read within the
// data is the stream's byte at its position.
struct Meeting {
  static constexpr int kRing = 64 * 1024, kPacket = 4000, kPackets = 300, kRead = 1000;
  static BYTE ByteAt(LONGLONG position) { return static_cast<BYTE>(position * 7 + (position >> 8)); }
  CDvRealtimeStream stream;
  std::atomic<LONGLONG> readerAt{1};
  // The player's thread: packets of the stream, never more than half a ring ahead of the reader (further
  // ahead it would overwrite what the reader is about to read, which the stream allows but the test cannot
  // check).
  static DWORD Writer(LPVOID self) {
    auto* m = static_cast<Meeting*>(self);
    std::vector<BYTE> packet(kPacket);
    for (int n = 0; n < kPackets; ++n) {
      const LONGLONG start = static_cast<LONGLONG>(n) * kPacket;
      while (start + kPacket - m->readerAt.load() > kRing / 2) Sleep(0);
      for (int i = 0; i < kPacket; ++i) packet[i] = ByteAt(start + i);
      m->stream.AppendStream(packet.data(), kPacket, start + 1000);
    }
    return 0;
  }
};

TEST(RealtimeStreamThreads, AReaderAndAWriterMeetCleanly) {
  Meeting m;
  m.stream.SetBufSize(Meeting::kRing);
  const std::vector<BYTE> header(100, 0x42);
  m.stream.AppendStream(header.data(), 100, 0);
  HANDLE writer = CreateThread(nullptr, 0, &Meeting::Writer, &m, 0, nullptr);
  ASSERT_NE(nullptr, writer);
  std::vector<BYTE> buffer(Meeting::kRead);
  int bad = 0;
  for (LONGLONG position = 1; position + Meeting::kRead <= static_cast<LONGLONG>(Meeting::kPacket) * Meeting::kPackets;
       position += Meeting::kRead) {
    DWORD read = 0;
    m.stream.Lock();
    m.stream.SetPointer(position);
    // Waits (real 50 ms steps) while the writer has not got there yet.
    m.stream.Read(buffer.data(), Meeting::kRead, FALSE, &read);
    const bool starving = m.stream.IsStarving();
    m.stream.Unlock();
    if (starving) {
      // Gave up before the range came: read it again.
      position -= Meeting::kRead;
      continue;
    }
    for (int i = 0; i < Meeting::kRead; ++i) bad += buffer[i] != Meeting::ByteAt(position + i);
    m.readerAt = position + Meeting::kRead;
  }
  WaitForSingleObject(writer, INFINITE);
  CloseHandle(writer);
  EXPECT_EQ(0, bad);
  std::vector<BYTE> head(100);
  DWORD read = 0;
  m.stream.Lock();
  m.stream.SetPointer(0);
  m.stream.Read(head.data(), 100, FALSE, &read);
  m.stream.Unlock();
  EXPECT_EQ(header, head);
}

}  // namespace
