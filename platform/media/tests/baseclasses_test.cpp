// The filter base classes: samples and the memory allocator, a push source of two pins delivering to a sink
// of two pins with allocators of its own in a graph, and the pull source over a stream that grows in steps.
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "mediafixture.h"
#include "platform/base/thread.h"
#include "platform/media/baseclasses.h"

namespace {

using mediatest::Received;
using mediatest::TwoPinSink;

// Checks the contracts of the streaming classes by driving them directly and inside running
// graphs. The allocator and sample tests call one object at a time and compare result codes. The
// graph tests connect a sink that holds on to its video samples, so the source side runs out of
// buffers and must wait; that gives a fixed number of samples to compare and lets Stop be tested
// against a blocked thread. Streaming threads fill the sink's records, so the tests wait on a
// condition first and then read them under the sink's mutex. The reader test needs no graph and
// raises the announced size between reads.
constexpr CLSID kSourceClass = platform::GuidFromText("{B27CB44B-55F0-40D3-98B3-E5E30A52A42C}");
// Shared by the source, which ends its audio stream after this many samples, and the test that
// expects exactly as many to arrive.
constexpr int kAudioSamples = 5;

// ---- samples and the allocator ----

CComPtr<IMemAllocator> CommittedAllocator(LONG count, LONG size, LONG align, ALLOCATOR_PROPERTIES* actual) {
  // Uses EXPECT rather than ASSERT because an ASSERT leaves with a plain return, which does not
  // compile in a function that returns a value. A failure here therefore still hands back the
  // allocator, and the caller goes on with it.
  CComPtr<IMemAllocator> allocator;
  allocator.Attach(new CMemAllocator());
  ALLOCATOR_PROPERTIES request{count, size, align, 0};
  EXPECT_EQ(S_OK, allocator->SetProperties(&request, actual));
  EXPECT_EQ(S_OK, allocator->Commit());
  return allocator;
}

// Walks the order an allocator demands: SetProperties, then Commit, then GetBuffer. The first two
// calls each skip the step before them. The last asks for an alignment of 3, which is not a power
// of two.
TEST(MemAllocatorTest, RefusesUseBeforeItsSizeAndCommit) {
  CComPtr<IMemAllocator> allocator;
  allocator.Attach(new CMemAllocator());
  IMediaSample* sample = nullptr;
  EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
  EXPECT_EQ(VFW_E_SIZENOTSET, allocator->Commit());
  ALLOCATOR_PROPERTIES bad{2, 100, 3, 0}, actual{};
  EXPECT_EQ(VFW_E_BADALIGN, allocator->SetProperties(&bad, &actual));
}

// Follows three buffers through their life: all handed out, one returned to a waiter, the
// allocator decommitted while they are still out, and finally all released.
TEST(MemAllocatorTest, HeldSamplesKeepTheirBuffersAndWaitersWakeWhenOneComesBack) {
  ALLOCATOR_PROPERTIES actual{};
  // 1000 is no multiple of 16: 62 times 16 is 992, so the size goes up to 63 times 16, or 1008.
  CComPtr<IMemAllocator> allocator = CommittedAllocator(3, 1000, 16, &actual);
  EXPECT_EQ(3, actual.cBuffers);
  EXPECT_EQ(1008, actual.cbBuffer);  // rounded up to the alignment
  IMediaSample* held[3] = {};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(S_OK, allocator->GetBuffer(&held[i], nullptr, nullptr, 0));
    BYTE* data = nullptr;
    held[i]->GetPointer(&data);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % 16);
    // Fills the whole rounded size with a value of the sample's own (0x40, 0x41, 0x42), so
    // overlapping buffers would show when the bytes are read again below.
    std::memset(data, 0x40 + i, 1008);
  }
  IMediaSample* extra = nullptr;
  // Without AM_GBF_NOWAIT this call would block for good, since all three samples are held by this
  // same thread.
  EXPECT_EQ(VFW_E_TIMEOUT, allocator->GetBuffer(&extra, nullptr, nullptr, AM_GBF_NOWAIT));
  // The same request is made three times: refused while committed, refused after the decommit
  // while samples are out, and accepted once the last is released.
  ALLOCATOR_PROPERTIES again{2, 10, 1, 0};
  EXPECT_EQ(VFW_E_ALREADY_COMMITTED, allocator->SetProperties(&again, &actual));

  // A waiting GetBuffer gets the sample given back.
  IMediaSample* waited = nullptr;
  HRESULT waitedResult = E_FAIL;
  // The release below may come before or after this thread enters GetBuffer; either way the one
  // free buffer goes to it, so the test needs no delay.
  std::thread waiter([&] { waitedResult = allocator->GetBuffer(&waited, nullptr, nullptr, 0); });
  held[0]->Release();
  // The join must come before the reads of the result and the pointer, which the other thread
  // writes without a lock.
  waiter.join();
  ASSERT_EQ(S_OK, waitedResult);
  // Puts the sample back in the array, so all three are out again for the next step and the last
  // loop releases each exactly once.
  held[0] = waited;

  // A waiter wakes with the decommit; the samples still out keep their bytes.
  HRESULT decommitted = S_OK;
  // Again independent of timing: a GetBuffer that is already waiting and one that starts after the
  // decommit both end with VFW_E_NOT_COMMITTED.
  std::thread second([&] { decommitted = allocator->GetBuffer(&extra, nullptr, nullptr, 0); });
  ASSERT_EQ(S_OK, allocator->Decommit());
  second.join();
  EXPECT_EQ(VFW_E_NOT_COMMITTED, decommitted);
  // Starts at 1 because slot 0 was given back and handed out again in between. The first and last
  // bytes of the other two must still hold their fill value.
  for (int i = 1; i < 3; ++i) {
    BYTE* data = nullptr;
    held[i]->GetPointer(&data);
    EXPECT_EQ(0x40 + i, data[0]);
    EXPECT_EQ(0x40 + i, data[1007]);
  }
  EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, allocator->SetProperties(&again, &actual));
  // Decommitting did not take the buffers away from their holders; the allocator accepts a new
  // size only after these releases.
  for (IMediaSample* sample : held) sample->Release();
  EXPECT_EQ(S_OK, allocator->SetProperties(&again, &actual));
}

TEST(MediaSampleTest, TimesFlagsAndPropertiesAsSetAndFreshOnEveryHandOut) {
  ALLOCATOR_PROPERTIES actual{};
  // A single buffer, so the second GetBuffer at the end can only return the sample that was
  // changed here.
  CComPtr<IMemAllocator> allocator = CommittedAllocator(1, 64, 1, &actual);
  REFERENCE_TIME ten = 10, twenty = 20;
  // Start and stop are set before each GetTime call to -1, which shows that a sample without times
  // leaves them untouched. With a start alone, the stop comes back as start plus one, 10 and 11.
  // The full pair comes last on purpose: its 10 and 20 are read again through the properties
  // below.
  const struct {
    REFERENCE_TIME* start;
    REFERENCE_TIME* stop;
    HRESULT result;
    REFERENCE_TIME gotStart, gotStop;
  } cases[] = {
      {nullptr, nullptr, VFW_E_SAMPLE_TIME_NOT_SET, -1, -1},
      {&ten, nullptr, VFW_S_NO_STOP_TIME, 10, 11},
      {&ten, &twenty, S_OK, 10, 20},
  };
  IMediaSample* sample = nullptr;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
  for (const auto& c : cases) {
    REFERENCE_TIME start = -1, stop = -1;
    ASSERT_EQ(S_OK, sample->SetTime(c.start, c.stop));
    EXPECT_EQ(c.result, sample->GetTime(&start, &stop));
    EXPECT_EQ(c.gotStart, start);
    EXPECT_EQ(c.gotStop, stop);
  }
  // A fresh sample reports its full buffer size as its length; 65 is one byte more than the buffer
  // holds.
  EXPECT_EQ(64, sample->GetActualDataLength());
  EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(65));
  ASSERT_EQ(S_OK, sample->SetActualDataLength(30));
  sample->SetSyncPoint(TRUE);
  sample->SetDiscontinuity(TRUE);
  EXPECT_EQ(S_FALSE, sample->IsPreroll());
  LONGLONG mediaStart, mediaStop;
  EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&mediaStart, &mediaStop));
  LONGLONG frame = 7, next = 8;
  ASSERT_EQ(S_OK, sample->SetMediaTime(&frame, &next));
  ASSERT_EQ(S_OK, sample->GetMediaTime(&mediaStart, &mediaStop));
  EXPECT_EQ(7, mediaStart);
  CMediaType video(&MEDIATYPE_Video);
  ASSERT_EQ(S_OK, sample->SetMediaType(&video));

  CComPtr<IMediaSample2> sample2;
  ASSERT_EQ(S_OK, sample->QueryInterface(__uuidof(IMediaSample2), reinterpret_cast<void**>(&sample2)));
  AM_SAMPLE2_PROPERTIES props{};
  ASSERT_EQ(S_OK, sample2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)));
  // The first two flags come from the explicit setters, the two time flags from the last SetTime
  // with both values, and the last one from SetMediaType. Equality also shows that no other flag
  // is set, preroll among them.
  EXPECT_EQ(DWORD(AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_DATADISCONTINUITY | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID |
                  AM_SAMPLE_TYPECHANGED),
            props.dwSampleFlags);
  EXPECT_EQ(30, props.lActual);
  EXPECT_EQ((std::vector<REFERENCE_TIME>{10, 20}), (std::vector<REFERENCE_TIME>{props.tStart, props.tStop}));
  ASSERT_TRUE(props.pMediaType);
  EXPECT_EQ(MEDIATYPE_Video, props.pMediaType->majortype);
  // This pointer holds a reference of its own. If it were kept, the release below would not return
  // the sample, and the next GetBuffer would wait forever for the single buffer.
  sample2.Release();

  // Handed out again, the sample starts without times, flags or type.
  sample->Release();
  ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
  REFERENCE_TIME start, stop;
  EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
  EXPECT_EQ(S_FALSE, sample->IsSyncPoint());
  // Starts from a value that is not null, so the null check proves that GetMediaType wrote the
  // pointer even though it returned S_FALSE.
  AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  EXPECT_EQ(S_FALSE, sample->GetMediaType(&type));
  EXPECT_EQ(nullptr, type);
  // The length is back to the whole buffer, not the 30 set before the release.
  EXPECT_EQ(64, sample->GetActualDataLength());
  sample->Release();
}

// ---- a push source and a sink in a graph ----

// Two pins: video samples of 100 bytes with start and stop, a sync point every third; audio samples of 50
// bytes with a start only, ending after kAudioSamples. Each sample's bytes hold its number.
class TwoPinSource : public CSource {
 public:
  // The streams are not stored here because the base class adds each one to the filter as it is
  // constructed. The order of creation decides the pin numbers: video is 0 and audio is 1, which
  // matches the sink's inputs.
  TwoPinSource() : CSource("two pin source", nullptr, kSourceClass) {
    HRESULT hr = S_OK;
    new Stream(&hr, this, u"VideoOut", true);
    new Stream(&hr, this, u"AudioOut", false);
  }

  // One class serves both pins; the flag given to the constructor selects the type, the times, the
  // sync points, the length and whether the stream ends.
  class Stream : public CSourceStream {
   public:
    Stream(HRESULT* hr, TwoPinSource* filter, LPCWSTR name, bool video)
        : CSourceStream("stream", hr, filter, name), m_video(video) {}
    // Offers a single type per pin, which is enough for the sink to tell its inputs apart.
    HRESULT GetMediaType(CMediaType* type) override {
      *type = CMediaType(m_video ? &MEDIATYPE_Video : &MEDIATYPE_Audio);
      type->SetSubtype(m_video ? &MEDIASUBTYPE_MP4V : &MEDIASUBTYPE_MPEG1AudioPayload);
      return S_OK;
    }
    using CSourceStream::GetMediaType;
    // Keeps a buffer count already asked for and falls back to 2 if there is none. Both pins need
    // 100 bytes, the audio pin too, because FillBuffer writes 100 bytes even where it then reports
    // 50.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      request->cbBuffer = 100;
      if (request->cBuffers <= 0) request->cBuffers = 2;
      ALLOCATOR_PROPERTIES actual{};
      HRESULT hr = allocator->SetProperties(request, &actual);
      if (FAILED(hr)) return hr;
      // An allocator may grant less than it was asked for while reporting success, so the granted
      // size is checked as well.
      return actual.cbBuffer < 100 ? E_FAIL : S_OK;
    }
    // Called on the pin's streaming thread once for each sample. S_FALSE ends the stream, which
    // happens on the audio pin when the count reaches kAudioSamples; the video pin has no end and
    // goes on until it is stopped. Video sample 3, for example, is filled with the byte 3, runs
    // from 1,200,000 to 1,600,000 (40 ms in units of 100 ns) and is a sync point.
    HRESULT FillBuffer(IMediaSample* sample) override {
      if (!m_video && m_count == kAudioSamples) return S_FALSE;
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      std::memset(data, m_count, 100);
      REFERENCE_TIME start = m_count * 400'000, stop = start + 400'000;
      sample->SetTime(&start, m_video ? &stop : nullptr);
      sample->SetSyncPoint(m_video && m_count % 3 == 0);
      sample->SetActualDataLength(m_video ? 100 : 50);
      ++m_count;
      return S_OK;
    }

   private:
    bool m_video;
    // Nothing resets this, so a second run would carry on with the numbers where the first left
    // off.
    int m_count = 0;  // the streaming thread's
  };
};

class BaseClassesGraphTest : public mediatest::MediaTest {
 protected:
  // The scripted backend goes in before the graph is opened, so the graph is created with the
  // script already in place.
  void SetUp() override {
    MediaTest::SetUp();
    platform::media::UseScriptedBackend(&script);
    OpenGraph();
  }
  // The backend was given the address of a member of this fixture, so it is cleared here before
  // the fixture is destroyed.
  void TearDown() override {
    MediaTest::TearDown();
    platform::media::UseScriptedBackend(nullptr);
  }
  // Tests fill this in after SetUp and before they render a file.
  platform::media::MediaScript script;
};

TEST_F(BaseClassesGraphTest, PushSourceDeliversToTheSinkOnOneStreamingThreadPerPin) {
  CComPtr<IBaseFilter> source, sinkFilter;
  source.Attach(new TwoPinSource());
  // The smart pointer owns the filter; the plain pointer is kept beside it to reach the sink's
  // records, which the filter interface does not offer.
  auto* sink = new TwoPinSink();
  sinkFilter.Attach(sink);
  ASSERT_EQ(S_OK, graph->AddFilter(source, u"Korvanta DVSplitter"));
  ASSERT_EQ(S_OK, graph->AddFilter(sinkFilter, u"Stream Controller"));
  for (int pin = 0; pin < 2; ++pin)
    ASSERT_EQ(S_OK, graph->ConnectDirect(GetPin(source, PINDIR_OUTPUT, pin), GetPin(sinkFilter, PINDIR_INPUT, pin), nullptr));
  // The sink's own allocators, sized by the source for the sink's buffer count.
  EXPECT_EQ(sink->video.m_own.p_, sink->video.Notified());
  ALLOCATOR_PROPERTIES properties{};
  ASSERT_EQ(S_OK, sink->video.m_own->GetProperties(&properties));
  // Four is the sink's count, kept by DecideBufferSize instead of its own default of 2; 100 is the
  // size the source asked for.
  EXPECT_EQ(4, properties.cBuffers);
  EXPECT_EQ(100, properties.cbBuffer);
  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, GetPin(sinkFilter, PINDIR_INPUT, 1)->ConnectionMediaType(&type));
  EXPECT_EQ(MEDIASUBTYPE_MPEG1AudioPayload, type.subtype);
  // ConnectionMediaType fills a structure of the caller's, whose format block the caller has to
  // free.
  FreeMediaType(type);

  ASSERT_EQ(S_OK, control->Run());
  // The video input holds all four buffers: the source's video thread then waits for one.
  ASSERT_TRUE(sink->WaitFor([&] { return sink->video.held.size() == 4 && sink->audio.ended; }));
  IMediaSample* more = nullptr;
  // Confirms that the stream has stalled for lack of buffers rather than merely being slow.
  EXPECT_EQ(VFW_E_TIMEOUT, sink->video.m_own->GetBuffer(&more, nullptr, nullptr, AM_GBF_NOWAIT));
  FILTER_STATE state;
  ASSERT_EQ(S_OK, sinkFilter->GetState(0, &state));
  EXPECT_EQ(State_Running, state);

  std::lock_guard<std::mutex> lock(sink->m_mutex);
  // Exactly four can be expected although the video stream has no end: a fifth needs a buffer, and
  // the sink still holds them all.
  ASSERT_EQ(4u, sink->video.received.size());
  ASSERT_EQ(size_t(kAudioSamples), sink->audio.received.size());
  DWORD videoThread = sink->video.received[0].thread, audioThread = sink->audio.received[0].thread;
  EXPECT_NE(GetCurrentThreadId(), videoThread);
  EXPECT_NE(GetCurrentThreadId(), audioThread);
  EXPECT_NE(videoThread, audioThread);
  // Checks both inputs against the formulas in FillBuffer. Sample 2 starts at 800,000 on either
  // pin; the video one stops at 1,200,000, while the audio one has no stop time and reports
  // 800,001.
  for (const auto* input : {&sink->video, &sink->audio}) {
    for (size_t i = 0; i < input->received.size(); ++i) {
      const Received& r = input->received[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(input->received[0].thread, r.thread);
      EXPECT_EQ(REFERENCE_TIME(i) * 400'000, r.start);
      bool video = input == &sink->video;
      EXPECT_EQ(video ? S_OK : VFW_S_NO_STOP_TIME, r.timeResult);
      EXPECT_EQ(video ? r.start + 400'000 : r.start + 1, r.stop);
      EXPECT_EQ(video && i % 3 == 0, r.sync);
      EXPECT_EQ(video ? 100 : 50, r.length);
    }
  }
  // Stop waits for the streaming threads to finish, so it is called without the mutex that the
  // sink's records are guarded by.
  sink->m_mutex.unlock();
  // Stopping wakes the waiting source; the held samples keep their bytes until they are released.
  ASSERT_EQ(S_OK, control->Stop());
  // Taken again for the held samples, and because the guard above unlocks the mutex when the test
  // ends.
  sink->m_mutex.lock();
  for (size_t i = 0; i < sink->video.held.size(); ++i) {
    BYTE* data = nullptr;
    sink->video.held[i]->GetPointer(&data);
    // The samples are held in order of arrival, so each one's index is also its fill byte. Byte 99
    // is the last of the buffer.
    EXPECT_EQ(BYTE(i), data[99]);
  }
  sink->video.ReleaseHeld();
}

// The sink of the base classes behind a standard splitter on GStreamer: the pipeline's buffers cross as
// samples of the sink's allocator on the streaming threads.
TEST_F(BaseClassesGraphTest, ScriptedFileReachesTheSinkThroughTheSplitter) {
  // Must be set before RenderFile, which is when the scripted file is opened.
  script.container = MEDIASUBTYPE_Avi;
  CComPtr<IBaseFilter> sinkFilter;
  auto* sink = new TwoPinSink();
  sinkFilter.Attach(sink);
  ASSERT_EQ(S_OK, graph->AddFilter(sinkFilter, u"Stream Controller"));
  // The file's streams find the sink's inputs as the graph's own filters.
  ASSERT_EQ(S_OK, graph->RenderFile(u"/recordings/DV/DV0.AVI", nullptr));
  EXPECT_TRUE(Connected(GetPin(sinkFilter, PINDIR_INPUT, 0)));
  EXPECT_TRUE(Connected(GetPin(sinkFilter, PINDIR_INPUT, 1)));

  ASSERT_EQ(S_OK, control->Run());
  // The audio has to reach its end for the count of 250 below to be final, while the video stands
  // still at four held buffers.
  ASSERT_TRUE(sink->WaitFor([&] { return sink->video.held.size() == 4 && sink->audio.ended; }));
  IMediaSample* more = nullptr;
  EXPECT_EQ(VFW_E_TIMEOUT, sink->video.m_own->GetBuffer(&more, nullptr, nullptr, AM_GBF_NOWAIT));
  {
    // The lock has a scope of its own, so it is gone before the graph is stopped.
    std::lock_guard<std::mutex> lock(sink->m_mutex);
    ASSERT_EQ(4u, sink->video.received.size());
    ASSERT_EQ(250u, sink->audio.received.size());  // ten seconds of 40 ms
    EXPECT_NE(GetCurrentThreadId(), sink->video.received[0].thread);
    EXPECT_NE(sink->audio.received[0].thread, sink->video.received[0].thread);
    for (size_t i = 0; i < 4; ++i) {
      const Received& picture = sink->video.received[i];
      const Received& sound = sink->audio.received[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(REFERENCE_TIME(i) * 400'000, picture.start);
      EXPECT_EQ(S_OK, picture.timeResult);
      // The first picture alone is a sync point among these four, unlike the push source above,
      // where every third one is.
      EXPECT_EQ(i == 0, picture.sync);
      EXPECT_EQ(REFERENCE_TIME(i) * 400'000, sound.start);
      EXPECT_EQ(VFW_S_NO_STOP_TIME, sound.timeResult);
    }
  }
  ASSERT_EQ(S_OK, control->Stop());
  std::lock_guard<std::mutex> lock(sink->m_mutex);
  sink->video.ReleaseHeld();
}

// Does not install the scripted backend, so the graph here works on real media. The test opens the
// graph itself.
class BaseClassesOnGStreamerTest : public mediatest::MediaTest {};

TEST_F(BaseClassesOnGStreamerTest, SplitterDeliversToTheSinkUntilItsBuffersAreHeld) {
  std::string file = folder / "DV0.AVI";
  std::string failure = platform::media::WriteTestMedia(platform::media::TestMedia::Avi, file, 2);
  // A machine that cannot write the test file skips the test with the reason instead of failing
  // it.
  if (!failure.empty()) GTEST_SKIP() << failure;
  std::ifstream in(file, std::ios::binary);
  mediatest::MemoryStream stream(std::vector<BYTE>(std::istreambuf_iterator<char>(in), {}));
  // Announces the whole file at once; the reader test below covers a size that grows.
  stream.announced = stream.Length();
  OpenGraph();
  HRESULT hr = E_FAIL;
  CComPtr<IBaseFilter> reader, sinkFilter;
  reader.Attach(new mediatest::MemoryReader(&stream, MEDIASUBTYPE_Avi, &hr));
  auto* sink = new TwoPinSink();
  sinkFilter.Attach(sink);
  // The splitter is created and connected by hand rather than by RenderFile, so the test decides
  // exactly which filters take part.
  CComPtr<IBaseFilter> splitter = Create(CLSID_AviSplitter);
  ASSERT_EQ(S_OK, graph->AddFilter(reader, u"File Source"));
  ASSERT_EQ(S_OK, graph->AddFilter(splitter, u"AVI Splitter"));
  ASSERT_EQ(S_OK, graph->AddFilter(sinkFilter, u"Stream Controller"));
  // This connection has to come first: a splitter finds its streams, and with them its output
  // pins, by reading its input.
  ASSERT_EQ(S_OK, graph->ConnectDirect(GetPin(reader, PINDIR_OUTPUT, 0), GetPin(splitter, PINDIR_INPUT, 0), nullptr));
  for (int pin = 0; pin < 2; ++pin)
    ASSERT_EQ(S_OK, graph->ConnectDirect(GetPin(splitter, PINDIR_OUTPUT, pin), GetPin(sinkFilter, PINDIR_INPUT, pin), nullptr));
  EXPECT_EQ(sink->video.m_own.p_, sink->video.Notified());

  ASSERT_EQ(S_OK, control->Run());
  // Waits for one audio sample, not for the end of the audio, so the test does not depend on sound
  // going on while the video is blocked.
  ASSERT_TRUE(sink->WaitFor([&] { return sink->video.held.size() == 4 && !sink->audio.received.empty(); }));
  IMediaSample* more = nullptr;
  EXPECT_EQ(VFW_E_TIMEOUT, sink->video.m_own->GetBuffer(&more, nullptr, nullptr, AM_GBF_NOWAIT));
  {
    std::lock_guard<std::mutex> lock(sink->m_mutex);
    ASSERT_EQ(4u, sink->video.received.size());
    const std::vector<Received>& pictures = sink->video.received;
    EXPECT_NE(GetCurrentThreadId(), pictures[0].thread);
    EXPECT_NE(sink->audio.received[0].thread, pictures[0].thread);
    // 25 pictures a second from the first, a key frame every twelfth.
    for (size_t i = 0; i < pictures.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pictures[0].thread, pictures[i].thread);
      // Measured from the first picture, so a file whose times do not begin at zero passes too.
      // Picture 3 must start 1,200,000 after picture 0.
      EXPECT_EQ(REFERENCE_TIME(i) * 400'000, pictures[i].start - pictures[0].start);
      // All four pictures lie within the first group of twelve, so the first is the one key frame
      // to expect.
      EXPECT_EQ(i == 0, pictures[i].sync);
      EXPECT_GT(pictures[i].length, 0);
    }
  }
  // Stopping wakes the delivery that waits for a buffer.
  ASSERT_EQ(S_OK, control->Stop());
  std::lock_guard<std::mutex> lock(sink->m_mutex);
  sink->video.ReleaseHeld();
}

// ---- the pull source ----

TEST(AsyncReaderTest, ReadsOnlyUpToTheAnnouncedSizeAsItGrows) {
  // Steps of 7 modulo 256 make neighbouring bytes differ, so a read that is off by a few bytes is
  // noticed.
  std::vector<BYTE> bytes(10'000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7);
  mediatest::MemoryStream stream(bytes);
  HRESULT hr = E_FAIL;
  CComPtr<IBaseFilter> filter;
  filter.Attach(new mediatest::MemoryReader(&stream, MEDIASUBTYPE_Avi, &hr));
  ASSERT_EQ(S_OK, hr);
  CComPtr<IAMovieSetup> setup;
  ASSERT_EQ(S_OK, filter.QueryInterface(&setup));
  EXPECT_EQ(S_OK, setup->Register());
  CComPtr<IPin> pin;
  ASSERT_EQ(S_OK, filter->FindPin(u"Output", &pin));
  CComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, pin->EnumMediaTypes(&types));
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(S_OK, types->Next(1, &type, nullptr));
  EXPECT_EQ(MEDIASUBTYPE_Avi, type->subtype);
  // The enumerator allocates the structure for the caller, who frees it together with its format
  // block.
  DeleteMediaType(type);
  CComPtr<IAsyncReader> reader;
  ASSERT_EQ(S_OK, pin.QueryInterface(&reader));

  // Announced in steps; every read stops at what is announced.
  std::vector<BYTE> buffer(2000);
  // In the first step 3000 plus 2000 would end at 5000, but 4000 is announced, so 1000 bytes are
  // read and the result is S_FALSE. The third step ends exactly at 8000 and is still a full read.
  // In the last, 500 of the 2000 bytes are there.
  const struct {
    LONGLONG announced;
    LONGLONG position;
    LONG length;
    HRESULT result;
  } steps[] = {{4000, 3000, 2000, S_FALSE}, {4000, 0, 1000, S_OK}, {8000, 6000, 2000, S_OK}, {9000, 8500, 2000, S_FALSE}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.position);
    // The stream holds 10,000 bytes but at most 9000 are ever announced, so the limit under test
    // is the announced size and not the end of the data.
    stream.announced = step.announced;
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(S_OK, reader->Length(&total, &available));
    EXPECT_EQ(step.announced, available);
    EXPECT_EQ(step.result, reader->SyncRead(step.position, step.length, buffer.data()));
    EXPECT_LE(stream.furthest, step.announced);
    EXPECT_EQ(stream.At(step.position), buffer[0]);
  }

  // Queued requests are read on the reader's worker and come back in order, clipped the same way.
  CComPtr<IMemAllocator> allocator;
  // One buffer per request, since all three are queued before the first is collected.
  ALLOCATOR_PROPERTIES wanted{3, 1000, 1, 0};
  ASSERT_EQ(S_OK, reader->RequestAllocator(nullptr, &wanted, &allocator));
  ASSERT_EQ(S_OK, allocator->Commit());
  // The announced size is still 9000 from the last step, so the range from 8500 to 9500 yields 500
  // bytes.
  const struct {
    LONGLONG from, to;
    HRESULT result;
    LONG length;
  } requests[] = {{0, 1000, S_OK, 1000}, {5000, 6000, S_OK, 1000}, {8500, 9500, S_FALSE, 500}};
  for (size_t i = 0; i < 3; ++i) {
    IMediaSample* sample = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    // An asynchronous reader takes byte positions through the sample's times, multiplied by UNITS;
    // byte 5000 becomes 50,000,000,000.
    REFERENCE_TIME start = requests[i].from * UNITS, stop = requests[i].to * UNITS;
    sample->SetTime(&start, &stop);
    // The tags run from 1 to 3, so a tag that was not returned, left at 0, cannot pass for a right
    // one.
    ASSERT_EQ(S_OK, reader->Request(sample, i + 1));
    sample->Release();  // the queue holds it
  }
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    IMediaSample* sample = nullptr;
    DWORD_PTR user = 0;
    // A clipped read still hands back its sample along with S_FALSE, so the sample is checked and
    // released in every case.
    EXPECT_EQ(requests[i].result, reader->WaitForNext(10'000, &sample, &user));
    ASSERT_TRUE(sample);
    EXPECT_EQ(i + 1, user);
    EXPECT_EQ(requests[i].length, sample->GetActualDataLength());
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // Compares the last byte delivered. For the clipped request that is byte 8999, the last one
    // announced.
    EXPECT_EQ(stream.At(requests[i].from + requests[i].length - 1), data[requests[i].length - 1]);
    sample->Release();
  }
  EXPECT_LE(stream.furthest, 9000);
  EXPECT_NE(GetCurrentThreadId(), stream.reader);
  IMediaSample* none = nullptr;
  DWORD_PTR user = 0;
  // With the queue empty and no time to wait, the answer is a timeout; the flush below must change
  // it to VFW_E_WRONG_STATE.
  EXPECT_EQ(VFW_E_TIMEOUT, reader->WaitForNext(0, &none, &user));

  // While flushing nothing is queued and waiting ends at once.
  ASSERT_EQ(S_OK, reader->BeginFlush());
  EXPECT_EQ(VFW_E_WRONG_STATE, reader->WaitForNext(10'000, &none, &user));
  IMediaSample* sample = nullptr;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
  // A valid range of 100 bytes, so that the refusal can come from the flush alone.
  REFERENCE_TIME start = 0, stop = 100 * UNITS;
  sample->SetTime(&start, &stop);
  EXPECT_EQ(VFW_E_WRONG_STATE, reader->Request(sample, 9));
  // The refused request leaves the sample with the caller, who releases it before the allocator is
  // decommitted.
  sample->Release();
  ASSERT_EQ(S_OK, reader->EndFlush());
  ASSERT_EQ(S_OK, allocator->Decommit());
}

}  // namespace
