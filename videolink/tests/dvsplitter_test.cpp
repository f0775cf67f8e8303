// The stream splitter source: the format packet with its lengths checked, the video queue starting at a sync
// point with the audio beside it, late and piling video thrown away (on a test clock), the pins' delivery
// after a stop, and the samples too large for the video pin.
#include "videolink/player/dvsplitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/com.h"
#include "platform/base/systime.h"
#include "splitterpackets.h"

namespace {

using vltest::FormatPacket;
using vltest::SamplePacket;

class Splitter : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&m_clock);
    HRESULT hr = E_FAIL;
    m_splitter = CDVSplitter::CreateInstance(nullptr, &hr);
    ASSERT_EQ(S_OK, hr);
    const std::vector<BYTE> format = FormatPacket(400'000);
    m_splitter->AppendStream(kDvFormatPacket, static_cast<DWORD>(format.size()), format.data());
    m_allocator = new CMemAllocator;
    ALLOCATOR_PROPERTIES request{4, 256, 1, 0}, actual{};
    ASSERT_EQ(S_OK, m_allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, m_allocator->Commit());
  }
  void TearDown() override {
    m_allocator->Decommit();
    m_allocator->Release();
    if (m_splitter) m_splitter->Release();
    platform::SetClock(nullptr);
  }
  void Video(bool sync, DWORD bytes = 10, BYTE fill = 1) { Send(kDvVideoPacket, SamplePacket(sync, bytes, fill)); }
  void Audio(DWORD bytes = 10, BYTE fill = 2) { Send(kDvAudioPacket, SamplePacket(false, bytes, fill)); }
  void Send(DWORD kind, const std::vector<BYTE>& packet) {
    m_splitter->AppendStream(kind, static_cast<DWORD>(packet.size()), packet.data());
  }
  size_t VideoQueued() { return m_splitter->VideoPin()->Count(); }
  size_t AudioQueued() { return m_splitter->AudioPin()->Count(); }
  // One FillBuffer of the pin into a fresh sample: its result, bytes and flags.
  struct Filled {
    HRESULT result;
    std::vector<BYTE> bytes;
    bool sync;
    bool discontinuity;
  };
  Filled Fill(CDvSplitterPin* pin) {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(S_OK, m_allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    Filled filled{pin->FillBuffer(sample), {}, false, false};
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (filled.result == S_OK) filled.bytes.assign(data, data + sample->GetActualDataLength());
    filled.sync = sample->IsSyncPoint() == S_OK;
    filled.discontinuity = sample->IsDiscontinuity() == S_OK;
    sample->Release();
    return filled;
  }

  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}};
  CDVSplitter* m_splitter = nullptr;
  CMemAllocator* m_allocator = nullptr;
};

TEST_F(Splitter, ReadsTheFormatPacketIntoBothPinsTypes) {
  EXPECT_TRUE(m_splitter->HasFormat());
  EXPECT_EQ(400'000, m_splitter->FrameDuration());
  EXPECT_EQ(6, m_splitter->QuarterSecondFrames());
  CMediaType video, audio;
  ASSERT_EQ(S_OK, m_splitter->VideoPin()->GetMediaType(&video));
  ASSERT_EQ(S_OK, m_splitter->AudioPin()->GetMediaType(&audio));
  EXPECT_EQ(MEDIATYPE_Video, video.majortype);
  EXPECT_EQ(MEDIASUBTYPE_MP4V, video.subtype);
  EXPECT_EQ(88u, video.cbFormat);  // the VIDEOINFOHEADER alone, the packet's extra bytes skipped
  EXPECT_EQ(MEDIATYPE_Audio, audio.majortype);
  EXPECT_EQ(static_cast<ULONG>(sizeof(WAVEFORMATEX)), audio.cbFormat);
  EXPECT_EQ(S_OK, m_splitter->VideoPin()->CheckMediaType(&video));
  EXPECT_EQ(E_FAIL, m_splitter->VideoPin()->CheckMediaType(&audio));
  EXPECT_EQ(E_INVALIDARG, m_splitter->AudioPin()->CheckMediaType(nullptr));
  EXPECT_EQ(E_INVALIDARG, m_splitter->AudioPin()->GetMediaType(nullptr));
}

TEST_F(Splitter, IgnoresAFormatPacketWhoseLengthsRunPastItsEnd) {
  const std::vector<BYTE> format = FormatPacket(333'333);
  // Cut anywhere inside a record or block, and with a format length raised past the end.
  for (size_t cut : {size_t{10}, size_t{72}, size_t{100}, size_t{72 + 88 + 40}, format.size() - 1}) {
    m_splitter->AppendStream(kDvFormatPacket, static_cast<DWORD>(cut), format.data());
    EXPECT_EQ(400'000, m_splitter->FrameDuration()) << cut;
  }
  std::vector<BYTE> longer = format;
  longer[64] = 0xFF;
  Send(kDvFormatPacket, longer);
  EXPECT_EQ(400'000, m_splitter->FrameDuration());
  Send(kDvFormatPacket, format);
  EXPECT_EQ(333'333, m_splitter->FrameDuration());
  EXPECT_EQ(7, m_splitter->QuarterSecondFrames());
}

TEST_F(Splitter, StartsAtTheFirstSyncPointAndQueuesAudioOnlyFromThere) {
  Audio();
  Video(false);
  Video(false);
  EXPECT_EQ(0u, VideoQueued());
  EXPECT_EQ(0u, AudioQueued());
  EXPECT_FALSE(m_splitter->IsStarted());
  Video(true);
  Audio();
  Video(false);
  EXPECT_EQ(2u, VideoQueued());
  EXPECT_EQ(1u, AudioQueued());
  EXPECT_TRUE(m_splitter->IsStarted());
  // Kind 12 (and others) change nothing.
  Send(12, SamplePacket(true, 10, 0));
  EXPECT_EQ(2u, VideoQueued());
  EXPECT_EQ(1u, AudioQueued());
}

TEST_F(Splitter, AGapOfMoreThanAQuarterSecondFlushesBothQueues) {
  Video(true);
  Audio();
  m_clock.Advance(250);
  Video(false);  // exactly 250 ms: kept
  EXPECT_EQ(2u, VideoQueued());
  EXPECT_EQ(1u, AudioQueued());
  m_clock.Advance(251);
  Video(false);  // late: both queues go, and this one has no sync point
  EXPECT_EQ(0u, VideoQueued());
  EXPECT_EQ(0u, AudioQueued());
  EXPECT_FALSE(m_splitter->IsStarted());
  Audio();
  EXPECT_EQ(0u, AudioQueued());
  m_clock.Advance(251);
  Video(true);  // late too, but a sync point: it starts the queue again
  EXPECT_EQ(1u, VideoQueued());
}

TEST_F(Splitter, MoreThanAQuarterSecondOfQueuedFramesFlushesBothQueues) {
  Video(true);
  for (int i = 0; i < 6; ++i) Video(false);  // 7 queued: the seventh arrived with 6 there
  Audio();
  EXPECT_EQ(7u, VideoQueued());
  Video(true);  // 7 > 6 present: flushed, then this sync point starts again
  EXPECT_EQ(1u, VideoQueued());
  EXPECT_EQ(0u, AudioQueued());
}

TEST_F(Splitter, AStoppedFilterDeliversWhatIsQueuedThenEndsEachStream) {
  Video(true, 12, 5);
  Audio(8, 6);
  Video(false, 3, 7);
  ASSERT_EQ(S_OK, m_splitter->Pause());
  EXPECT_EQ(S_OK, m_splitter->Stop());
  ASSERT_EQ(S_OK, m_splitter->Pause());  // restarted
  Filled first = Fill(m_splitter->VideoPin());
  EXPECT_EQ(S_OK, first.result);
  EXPECT_EQ(std::vector<BYTE>(12, 5), first.bytes);
  EXPECT_TRUE(first.sync);
  Filled second = Fill(m_splitter->VideoPin());
  EXPECT_EQ(std::vector<BYTE>(3, 7), second.bytes);
  EXPECT_FALSE(second.sync);
  EXPECT_TRUE(second.discontinuity);  // the helper marks non-sync samples as discontinuities
  EXPECT_EQ(S_FALSE, Fill(m_splitter->VideoPin()).result);
  Filled audio = Fill(m_splitter->AudioPin());
  EXPECT_EQ(std::vector<BYTE>(8, 6), audio.bytes);
  EXPECT_EQ(S_FALSE, Fill(m_splitter->AudioPin()).result);
  EXPECT_EQ(S_OK, m_splitter->Stop());
}

TEST_F(Splitter, FreesVideoOf65535BytesAndKeepsCopiesWithinTheSample) {
  Video(true, 65535, 9);
  Video(false, 200, 4);
  Audio(300, 3);  // larger than the sample's 256 bytes
  std::vector<BYTE> lying = SamplePacket(false, 100, 8);
  lying.resize(48 + 20);  // says 100 bytes, carries 20
  Send(kDvVideoPacket, lying);
  m_splitter->Stop();
  Filled video = Fill(m_splitter->VideoPin());
  EXPECT_EQ(std::vector<BYTE>(200, 4), video.bytes);  // the large one went without filling a sample
  EXPECT_EQ(std::vector<BYTE>(20, 8), Fill(m_splitter->VideoPin()).bytes);
  EXPECT_EQ(S_FALSE, Fill(m_splitter->VideoPin()).result);
  EXPECT_EQ(std::vector<BYTE>(256, 3), Fill(m_splitter->AudioPin()).bytes);
  EXPECT_EQ(E_POINTER, m_splitter->AudioPin()->FillBuffer(nullptr));
}

}  // namespace
