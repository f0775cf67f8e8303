// The media source of the file graph: buffer sizes from the stream type, the samples it takes from its link
// and what ends its stream, and its refusal of quality messages.
#include "videolink/record/dsmediasource.h"

#include <cstring>

#include "dsfixture.h"

namespace {

// An input pin that takes any type and keeps nothing.
class Sink : public CBaseFilter {
 public:
  class In : public CBaseInputPin {
   public:
    explicit In(Sink* owner) : CBaseInputPin("sink", owner, &owner->m_lock, nullptr, u"In") {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  };
  Sink() : CBaseFilter("sink", nullptr, &m_lock, GUID{}), in(this) {}
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &in : nullptr; }
  CCritSec m_lock;
  In in;
};

class MediaSource : public dstest::StreamCtlrTest {
 protected:
  void SetUp() override {
    StreamCtlrTest::SetUp();
    HRESULT hr = E_FAIL;
    source = new CDSMediaSource(nullptr, nullptr, &hr);
    held.Attach(source);
    ASSERT_EQ(S_OK, hr);
    sink = new Sink;
    sinkHeld.Attach(sink);
  }
  void TearDown() override {
    source->Pin()->Disconnect();
    sink->in.Disconnect();
    StreamCtlrTest::TearDown();
  }
  // The allocator the source's pin settled on when connected with the type.
  ALLOCATOR_PROPERTIES Connected(const CMediaType& type) {
    source->SetStreamType(&type);
    EXPECT_EQ(S_OK, source->Pin()->Connect(&sink->in, nullptr));
    CComPtr<IMemAllocator> allocator;
    EXPECT_EQ(S_OK, sink->in.GetAllocator(&allocator));
    ALLOCATOR_PROPERTIES properties{};
    allocator->GetProperties(&properties);
    return properties;
  }
  // A sample of the bytes, in a buffer of its own allocator.
  CComPtr<IMediaSample> Sample(CMemAllocator* allocator, const std::vector<BYTE>& bytes) {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::memcpy(data, bytes.data(), bytes.size());
    sample->SetActualDataLength(static_cast<LONG>(bytes.size()));
    REFERENCE_TIME start = 5, stop = 9;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    CComPtr<IMediaSample> held;
    held.Attach(sample);
    return held;
  }
  // Queues a buffer carrying the sample (which the buffer then holds).
  static void Put(CKvIOLink& link, IMediaSample* sample, int code = 0) {
    LinkBuffer* buffer = link.GetFreeBuffer(0);
    ASSERT_NE(nullptr, buffer);
    buffer->code = code;
    if (sample) {
      sample->AddRef();
      std::memcpy(buffer->data(), &sample, sizeof sample);
      buffer->length = static_cast<int>(sizeof sample);
    }
    ASSERT_TRUE(link.PutUsedBuffer(buffer));
  }

  CDSMediaSource* source = nullptr;
  CComPtr<IBaseFilter> held;
  Sink* sink = nullptr;
  CComPtr<IBaseFilter> sinkHeld;
};

TEST_F(MediaSource, DeliveryBuffersHoldOneSecondOfSoundOrOnePicture) {
  ALLOCATOR_PROPERTIES sound = Connected(dstest::MpegAudioType(44'000));
  EXPECT_EQ(44'000, sound.cbBuffer);
  EXPECT_EQ(100, sound.cBuffers) << "a request of 0 buffers";
  source->Pin()->Disconnect();
  sink->in.Disconnect();
  ALLOCATOR_PROPERTIES picture = Connected(dstest::Mpeg4Type(176, 144, 12'345));
  EXPECT_EQ(12'345, picture.cbBuffer);

  // The pin offers exactly its stream type and takes types of its major type only.
  CMediaType offered;
  ASSERT_EQ(S_OK, source->Pin()->GetMediaType(0, &offered));
  EXPECT_TRUE(offered == dstest::Mpeg4Type(176, 144, 12'345));
  const CMediaType sound2 = dstest::MpegAudioType();
  EXPECT_EQ(E_FAIL, source->Pin()->CheckMediaType(&sound2));
  EXPECT_EQ(E_INVALIDARG, source->Pin()->CheckMediaType(nullptr));
  CMediaType back;
  ASSERT_EQ(S_OK, source->GetStreamType(&back));
  EXPECT_TRUE(back == offered);
}

// The largest sample announced raises the delivery buffers above the declared size, never below it; one
// announced after the connection takes effect when the source next pauses.
TEST_F(MediaSource, DeliveryBuffersHoldTheLargestSampleAnnounced) {
  ALLOCATOR_PROPERTIES picture = Connected(dstest::Mpeg4Type(176, 144, 12'345));
  EXPECT_EQ(12'345, picture.cbBuffer);
  CKvIOLink link(2, static_cast<int>(sizeof(void*)));
  source->SetLink(&link);
  source->SetLargestSample(20'000);
  Put(link, nullptr);  // the stream ends at once
  ASSERT_EQ(S_OK, source->Pause());
  CComPtr<IMemAllocator> allocator;
  ASSERT_EQ(S_OK, sink->in.GetAllocator(&allocator));
  ALLOCATOR_PROPERTIES paused{};
  allocator->GetProperties(&paused);
  EXPECT_EQ(20'000, paused.cbBuffer);
  EXPECT_EQ(picture.cBuffers, paused.cBuffers);
  ASSERT_EQ(S_OK, source->Stop());

  struct Case {
    LONG largest;
    LONG expected;
  };
  for (const Case& c : {Case{0, 12'345}, Case{1'000, 12'345}, Case{12'346, 12'346}, Case{-5, 12'345}}) {
    SCOPED_TRACE(c.largest);
    source->SetLargestSample(c.largest);
    CComPtr<IMemAllocator> fresh;
    fresh.Attach(new CMemAllocator);
    ALLOCATOR_PROPERTIES request{};
    ASSERT_EQ(S_OK, source->Pin()->DecideBufferSize(fresh, &request));
    ALLOCATOR_PROPERTIES actual{};
    fresh->GetProperties(&actual);
    EXPECT_EQ(c.expected, actual.cbBuffer);
  }
}

TEST_F(MediaSource, QualityMessagesAreRefused) {
  CComPtr<IQualityControl> quality;
  ASSERT_EQ(S_OK, source->Pin()->QueryInterface(__uuidof(IQualityControl), reinterpret_cast<void**>(&quality)));
  EXPECT_EQ(E_FAIL, quality->Notify(source, Quality{Famine, 800, 1'000'000, 0}));
  EXPECT_EQ(E_FAIL, quality->Notify(source, Quality{Flood, 1200, -1'000, 0}));
}

// A buffer of length 0 and a buffer with a message code end the stream; a sample larger than the delivery
// buffer is released and the next one taken; a copy keeps data, times and flags.
TEST_F(MediaSource, FillBufferCopiesTheLinksSamplesAndEndsOnAnEmptyBuffer) {
  CKvIOLink link(8, static_cast<int>(sizeof(void*)));
  source->SetLink(&link);
  CComPtr<IMemAllocator> given;
  auto* from = new CMemAllocator;
  given.Attach(from);
  ALLOCATOR_PROPERTIES request{4, 64, 1, 0}, actual{};
  ASSERT_EQ(S_OK, from->SetProperties(&request, &actual));
  ASSERT_EQ(S_OK, from->Commit());
  CComPtr<IMemAllocator> delivery;
  auto* to = new CMemAllocator;
  delivery.Attach(to);
  request = {2, 16, 1, 0};
  ASSERT_EQ(S_OK, to->SetProperties(&request, &actual));
  ASSERT_EQ(S_OK, to->Commit());
  IMediaSample* target = nullptr;
  ASSERT_EQ(S_OK, to->GetBuffer(&target, nullptr, nullptr, 0));
  CComPtr<IMediaSample> targetHeld;
  targetHeld.Attach(target);

  CComPtr<IMediaSample> large = Sample(from, std::vector<BYTE>(40, 1));
  CComPtr<IMediaSample> fits = Sample(from, {2, 3, 4});
  Put(link, large);
  Put(link, fits);
  ASSERT_EQ(S_OK, source->Pin()->FillBuffer(target));
  EXPECT_EQ(3, target->GetActualDataLength());
  BYTE* data = nullptr;
  target->GetPointer(&data);
  EXPECT_EQ(2, data[0]);
  EXPECT_EQ(4, data[2]);
  REFERENCE_TIME start = 0, stop = 0;
  EXPECT_EQ(S_OK, target->GetTime(&start, &stop));
  EXPECT_EQ(5, start);
  EXPECT_EQ(9, stop);
  EXPECT_EQ(S_OK, target->IsSyncPoint());
  // The link's references were given back: the test's are the last.
  EXPECT_EQ(1u, large.p_->AddRef() - 1);
  large.p_->Release();

  Put(link, nullptr);  // length 0
  EXPECT_EQ(S_FALSE, source->Pin()->FillBuffer(target));
  LinkBuffer* message = link.GetFreeBuffer(0);
  ASSERT_NE(nullptr, message);
  message->code = 7;
  message->length = 4;
  ASSERT_TRUE(link.PutUsedBuffer(message));
  EXPECT_EQ(S_FALSE, source->Pin()->FillBuffer(target));
  EXPECT_EQ(E_POINTER, source->Pin()->FillBuffer(nullptr));
  EXPECT_EQ(8, [&] {
    int free = 0;
    std::vector<LinkBuffer*> taken;
    while (LinkBuffer* b = link.GetFreeBuffer(0)) taken.push_back(b);
    free = static_cast<int>(taken.size());
    for (LinkBuffer* b : taken) link.ReleaseBuffer(b);
    return free;
  }()) << "every buffer went back to the link";
  EXPECT_EQ(E_FAIL, MediaSampleCopy(large, target));
  EXPECT_EQ(E_POINTER, MediaSampleCopy(nullptr, target));
}

}  // namespace
