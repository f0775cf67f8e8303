// The stream controller: its pins and allocators, the order in which it takes samples out of its queue, the
// network stream messages, the frame counts of each closed file (with a scripted device that drops frames),
// and the AVI files it writes from the test sources through the MPEG-4 and MPEG audio encoders.
#include "videolink/record/dsstreamctlr.h"

#include <fstream>
#include <iterator>

#include "dsfixture.h"
#include "platform/base/registry.h"
#include "platform/media/devices.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/dshowrecorder.h"

namespace dstest {

Reports& TheReports() {
  static Reports reports;
  return reports;
}

void FileCallback(LONGLONG first, LONGLONG dropped, LONGLONG total, const WCHAR* name) {
  std::lock_guard<std::mutex> lock(TheReports().mutex);
  TheReports().files.push_back({first, dropped, total, name});
  TheReports().changed.notify_all();
}

int SampleCallback(BYTE type, WORD length, const void* data) {
  std::lock_guard<std::mutex> lock(TheReports().mutex);
  const BYTE* bytes = static_cast<const BYTE*>(data);
  TheReports().messages.push_back({type, std::vector<BYTE>(bytes, bytes + length)});
  TheReports().changed.notify_all();
  return 0;
}

}  // namespace dstest

namespace {

using dstest::TheReports;

uint32_t U32(const std::vector<BYTE>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int64_t I64(const std::vector<BYTE>& b, size_t at) {
  return static_cast<int64_t>(U32(b, at)) | static_cast<int64_t>(U32(b, at + 4)) << 32;
}

// An allocator that grants smaller buffers than asked.
class StingyAllocator : public CMemAllocator {
 public:
  STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
    ALLOCATOR_PROPERTIES less = *request;
    less.cbBuffer /= 2;
    return CMemAllocator::SetProperties(&less, actual);
  }
};

// The recorder side the controller asks for the capture pin's counters.
class CountingRecorder : public CDShowRecorder {
 public:
  explicit CountingRecorder(IAMDroppedFrames* counters) : CDShowRecorder(nullptr) {
    m_pDroppedFrames = counters;
    if (counters) counters->AddRef();
  }
};

class StreamCtlr : public dstest::StreamCtlrTest {
 protected:
  // A controller whose file graph is the scripted backend's: it writes nothing and completes at once.
  CComPtr<IBaseFilter> Scripted(LONGLONG seconds, int queueSize, CDSStreamCtlr** ctlr) {
    script.duration = 1;
    platform::media::UseScriptedBackend(&script);
    HRESULT hr = E_FAIL;
    *ctlr = new CDSStreamCtlr(Base().c_str(), seconds, queueSize, &hr, nullptr, nullptr);
    CComPtr<IBaseFilter> held;
    held.Attach(*ctlr);
    EXPECT_EQ(S_OK, hr);
    (*ctlr)->m_pfnFileCallback = dstest::FileCallback;
    (*ctlr)->m_pfnSampleCallback = dstest::SampleCallback;
    return held;
  }
  // The upstream filter connected to both inputs, and the controller running.
  void Feed(CDSStreamCtlr* ctlr, dstest::Upstream* upstream) {
    ASSERT_EQ(S_OK, upstream->m_video.Connect(ctlr->GetPin(0), &upstream->m_video.m_type));
    ASSERT_EQ(S_OK, upstream->m_audio.Connect(ctlr->GetPin(1), &upstream->m_audio.m_type));
    ASSERT_EQ(S_OK, ctlr->Pause());
    ASSERT_EQ(S_OK, upstream->Pause());
    ASSERT_EQ(S_OK, ctlr->Run(0));
    ASSERT_EQ(S_OK, upstream->Run(0));
  }
  // Stops both and breaks the connections (each side holds the other's filter).
  void Unplug(CDSStreamCtlr* ctlr, dstest::Upstream* upstream) {
    ctlr->Stop();
    upstream->Stop();
    for (int i = 0; i < 2; ++i) {
      upstream->GetPin(i)->Disconnect();
      ctlr->GetPin(i)->Disconnect();
    }
  }
};

TEST_F(StreamCtlr, PinsAllocatorsAndSetupData) {
  CDSStreamCtlr* ctlr = nullptr;
  CComPtr<IBaseFilter> held = Scripted(120, 12, &ctlr);
  EXPECT_EQ(2, ctlr->GetPinCount());
  ASSERT_TRUE(ctlr->GetPin(0) && ctlr->GetPin(1));
  EXPECT_EQ(u"Video In", ctlr->GetPin(0)->Name());
  EXPECT_EQ(u"Audio In", ctlr->GetPin(1)->Name());
  EXPECT_EQ(nullptr, ctlr->GetPin(2));
  EXPECT_EQ(nullptr, ctlr->GetPin(-1));
  CLSID clsid{};
  ASSERT_EQ(S_OK, ctlr->GetClassID(&clsid));
  EXPECT_EQ(CLSID_DSStreamCtlr, clsid);
  const AMOVIESETUP_FILTER* setup = ctlr->GetSetupData();
  EXPECT_EQ(CLSID_DSStreamCtlr, *setup->clsID);
  EXPECT_EQ(std::u16string(u"Stream Controller"), setup->strName);
  EXPECT_EQ(0x200000u, setup->dwMerit);
  EXPECT_EQ(0u, setup->nPins);

  auto* video = static_cast<CDSStreamCtlrInpPin*>(ctlr->GetPin(0));
  ALLOCATOR_PROPERTIES wanted{};
  ASSERT_EQ(S_OK, video->GetAllocatorRequirements(&wanted));
  EXPECT_EQ(48, wanted.cBuffers);
  const CMediaType picture = dstest::Mpeg4Type(), sound = dstest::MpegAudioType();
  EXPECT_EQ(S_OK, video->CheckMediaType(&picture));
  EXPECT_EQ(S_FALSE, video->CheckMediaType(&sound));
  EXPECT_EQ(S_OK, static_cast<CDSStreamCtlrInpPin*>(ctlr->GetPin(1))->CheckMediaType(&sound));
  CMediaType proposed = picture;
  EXPECT_EQ(E_INVALIDARG, video->GetMediaType(-1, &proposed));
  EXPECT_EQ(VFW_S_NO_MORE_ITEMS, video->GetMediaType(1, &proposed));
  ASSERT_EQ(S_OK, video->GetMediaType(0, &proposed));
  EXPECT_EQ(GUID{}, proposed.majortype);
  EXPECT_EQ(0u, proposed.cbFormat);

  // An input whose pool was never sized has none to queue into: the connection fails.
  CComPtr<IMemAllocator> other;
  other.Attach(new CMemAllocator);
  EXPECT_EQ(VFW_E_SIZENOTSET, static_cast<CDSStreamCtlrInpPin*>(ctlr->GetPin(1))->NotifyAllocator(other, FALSE));

  // The own allocator raises a request to the minimum and refuses a negative size and a pool above a
  // gibibyte (48 pictures of 720 x 576 in 32 bits take 80 MB).
  CComPtr<IMemAllocator> own;
  ASSERT_EQ(S_OK, video->GetAllocator(&own));
  ALLOCATOR_PROPERTIES request{2, 1'000, 1, 0}, actual{};
  ASSERT_EQ(S_OK, own->SetProperties(&request, &actual));
  EXPECT_EQ(48, actual.cBuffers);
  request.cbBuffer = -1;
  EXPECT_EQ(E_FAIL, own->SetProperties(&request, &actual));
  request.cbBuffer = 1'658'880;
  EXPECT_EQ(S_OK, own->SetProperties(&request, &actual));
  request.cbBuffer = 22'369'622;  // 48 of them pass 2^30 bytes
  EXPECT_EQ(E_OUTOFMEMORY, own->SetProperties(&request, &actual));
  EXPECT_EQ(S_OK, own->GetProperties(&actual));
  EXPECT_EQ(1'658'880, actual.cbBuffer);

  // The dummy pin asks one buffer of 8,096 bytes and refuses less.
  CDummyOutputPin* dummy = ctlr->DummyPin();
  CComPtr<IMemAllocator> plain;
  plain.Attach(new CMemAllocator);
  ALLOCATOR_PROPERTIES asked{};
  ASSERT_EQ(S_OK, dummy->DecideBufferSize(plain, &asked));
  ASSERT_EQ(S_OK, plain->GetProperties(&actual));
  EXPECT_EQ(1, actual.cBuffers);
  EXPECT_EQ(8'096, actual.cbBuffer);
  CComPtr<IMemAllocator> stingy;
  stingy.Attach(new StingyAllocator);
  EXPECT_EQ(E_FAIL, dummy->DecideBufferSize(stingy, &asked));
  IMemAllocator* none = plain;
  EXPECT_EQ(S_OK, dummy->DecideAllocator(reinterpret_cast<IMemInputPin*>(ctlr->GetPin(0)), &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(E_POINTER, dummy->DecideAllocator(nullptr, &none));
}

// Untimed samples sort first; a key frame at time 0 never changes the file, even with a file duration of 0;
// the first video sample carries no media times and the next one does; the stop passes over the audio
// before the last video record, which closes the file.
TEST_F(StreamCtlr, TheQueueTakesSamplesInTimeOrderAndTheFirstVideoSampleHasNoMediaTimes) {
  CDSStreamCtlr* ctlr = nullptr;
  CComPtr<IBaseFilter> held = Scripted(0, 2, &ctlr);
  auto* upstream = new dstest::Upstream(dstest::Mpeg4Type(), dstest::MpegAudioType());
  CComPtr<IBaseFilter> upstreamHeld;
  upstreamHeld.Attach(upstream);
  Feed(ctlr, upstream);
  CComPtr<IMediaSample> first, untimed;
  ASSERT_EQ(S_OK, upstream->m_video.Send(100, 0xA1, 30'000'000, true, &first));
  ASSERT_EQ(S_OK, upstream->m_audio.Send(50, 0xB1, 10'000'000, true));
  ASSERT_EQ(S_OK, upstream->m_video.Send(100, 0xC1, -1, true, &untimed));
  ASSERT_TRUE(TheReports().WaitFor([] { return TheReports().messages.size() >= 2; }));
  LONGLONG start = -1, stop = -1;
  EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, first->GetMediaTime(&start, &stop));
  ASSERT_EQ(S_OK, untimed->GetMediaTime(&start, &stop));
  EXPECT_EQ(0, start);  // dropped
  EXPECT_EQ(2, stop);   // frames
  first.Release();
  untimed.Release();

  ASSERT_EQ(S_OK, ctlr->Stop());
  ASSERT_TRUE(TheReports().WaitFor([] { return !TheReports().files.empty(); }));
  Unplug(ctlr, upstream);
  std::lock_guard<std::mutex> lock(TheReports().mutex);
  const auto& messages = TheReports().messages;
  ASSERT_EQ(3u, messages.size());
  EXPECT_EQ(0, messages[0].type);
  EXPECT_EQ(10, messages[1].type);
  EXPECT_EQ(0xC1, messages[1].bytes[48]) << "the untimed sample comes first";
  EXPECT_EQ(10, messages[2].type);
  EXPECT_EQ(0xA1, messages[2].bytes[48]) << "the stop passes over the audio at 1 s";
  ASSERT_EQ(1u, TheReports().files.size()) << "a key frame at time 0 changed the file";
  const dstest::FileReport& file = TheReports().files[0];
  EXPECT_EQ(u"DV0.avi", file.name);
  EXPECT_EQ(0, file.first);
  EXPECT_EQ(0, file.dropped);
  EXPECT_EQ(2, file.total);  // the pin's counters: the closing record is the first sample, without times
  EXPECT_EQ(0u, ctlr->QueueLength());
}

TEST_F(StreamCtlr, AStopWithOnlyAudioQueuedClosesTheFileWithoutAFurtherRecord) {
  CDSStreamCtlr* ctlr = nullptr;
  CComPtr<IBaseFilter> held = Scripted(120, 2, &ctlr);
  auto* upstream = new dstest::Upstream(dstest::Mpeg4Type(), dstest::MpegAudioType());
  CComPtr<IBaseFilter> upstreamHeld;
  upstreamHeld.Attach(upstream);
  Feed(ctlr, upstream);
  ASSERT_EQ(S_OK, upstream->m_video.Send(100, 1, 1'000'000, true));
  ASSERT_EQ(S_OK, upstream->m_video.Send(100, 2, 2'000'000, false));
  for (BYTE i = 0; i < 3; ++i) ASSERT_EQ(S_OK, upstream->m_audio.Send(40, static_cast<BYTE>(10 + i), 3'000'000 + i * 1'000'000, true));
  // Three records leave the queue (both pictures and the first sound); two sounds stay.
  ASSERT_TRUE(TheReports().WaitFor([] { return TheReports().messages.size() >= 4; }));
  ASSERT_EQ(S_OK, ctlr->Stop());
  ASSERT_TRUE(TheReports().WaitFor([] { return !TheReports().files.empty(); }));
  Unplug(ctlr, upstream);
  std::lock_guard<std::mutex> lock(TheReports().mutex);
  EXPECT_EQ(4u, TheReports().messages.size()) << "the sounds passed over reached the sample callback";
  ASSERT_EQ(1u, TheReports().files.size());
  EXPECT_EQ(0, TheReports().files[0].first);
  EXPECT_EQ(0, TheReports().files[0].dropped);
  EXPECT_EQ(2, TheReports().files[0].total);
  EXPECT_EQ(0u, ctlr->QueueLength());
}

// A settings file's queue size of 0 makes the worker deliver each record at once; its links still hold a
// buffer each, so every sample reaches the file graph and the stop closes the file.
TEST_F(StreamCtlr, AQueueSizeOf0StillPassesEverySampleOnAndStops) {
  CDSStreamCtlr* ctlr = nullptr;
  CComPtr<IBaseFilter> held = Scripted(120, 0, &ctlr);
  auto* upstream = new dstest::Upstream(dstest::Mpeg4Type(), dstest::MpegAudioType());
  CComPtr<IBaseFilter> upstreamHeld;
  upstreamHeld.Attach(upstream);
  Feed(ctlr, upstream);
  for (BYTE i = 0; i < 3; ++i)
    ASSERT_EQ(S_OK, upstream->m_video.Send(100, i, 1'000'000 + i * 1'000'000, i == 0));
  ASSERT_EQ(S_OK, upstream->m_audio.Send(40, 10, 1'500'000, true));
  // The format header and all four samples, each passed on before it goes to its link.
  ASSERT_TRUE(TheReports().WaitFor([] { return TheReports().messages.size() >= 5; }))
      << TheReports().messages.size() << " messages: the worker waits for a link buffer that does not exist";
  ASSERT_EQ(S_OK, ctlr->Stop());
  ASSERT_TRUE(TheReports().WaitFor([] { return !TheReports().files.empty(); }));
  Unplug(ctlr, upstream);
  std::lock_guard<std::mutex> lock(TheReports().mutex);
  EXPECT_EQ(5u, TheReports().messages.size());
  ASSERT_EQ(1u, TheReports().files.size());
  EXPECT_EQ(3, TheReports().files[0].total);
}

// The file graph's multiplexer refuses the first sample and completes nothing: its sources stop taking,
// and the stop still closes the file with what the graph took and ends the worker, instead of waiting for
// room in a link or for a completion that never comes.
TEST_F(StreamCtlr, AStopEndsTheWorkerWhenTheFileGraphTakesNoMore) {
  CDSStreamCtlr* ctlr = nullptr;
  CComPtr<IBaseFilter> held = Scripted(120, 2, &ctlr);
  script.receiveResult = E_FAIL;
  script.completeAtStop = false;
  auto* upstream = new dstest::Upstream(dstest::Mpeg4Type(), dstest::MpegAudioType());
  CComPtr<IBaseFilter> upstreamHeld;
  upstreamHeld.Attach(upstream);
  Feed(ctlr, upstream);
  for (BYTE i = 0; i < 4; ++i)
    ASSERT_EQ(S_OK, upstream->m_video.Send(100, i, 1'000'000 + i * 1'000'000, i == 0));
  ASSERT_EQ(S_OK, upstream->m_audio.Send(40, 10, 9'000'000, true));
  // Three pictures leave the queue (with the format header, four messages).
  ASSERT_TRUE(TheReports().WaitFor([] { return TheReports().messages.size() >= 4; }));
  ASSERT_EQ(S_OK, ctlr->Stop());
  ASSERT_TRUE(TheReports().WaitFor([] { return !TheReports().files.empty(); }));
  Unplug(ctlr, upstream);
  std::lock_guard<std::mutex> lock(TheReports().mutex);
  ASSERT_EQ(1u, TheReports().files.size());
  EXPECT_EQ(u"DV0.avi", TheReports().files[0].name);
  EXPECT_EQ(4, TheReports().files[0].total);
}

// A file graph that does not run makes the controller's run fail; the stop ends the worker all the same.
TEST_F(StreamCtlr, AFileGraphThatDoesNotRunFailsTheRun) {
  CDSStreamCtlr* ctlr = nullptr;
  CComPtr<IBaseFilter> held = Scripted(120, 2, &ctlr);
  script.refuseRun = true;
  auto* upstream = new dstest::Upstream(dstest::Mpeg4Type(), dstest::MpegAudioType());
  CComPtr<IBaseFilter> upstreamHeld;
  upstreamHeld.Attach(upstream);
  ASSERT_EQ(S_OK, upstream->m_video.Connect(ctlr->GetPin(0), &upstream->m_video.m_type));
  ASSERT_EQ(S_OK, upstream->m_audio.Connect(ctlr->GetPin(1), &upstream->m_audio.m_type));
  ASSERT_EQ(S_OK, ctlr->Pause());
  EXPECT_EQ(E_FAIL, ctlr->Run(0));
  EXPECT_EQ(S_OK, ctlr->Stop());
  Unplug(ctlr, upstream);
}

TEST_F(StreamCtlr, MessagesCarryTheTypesAndSamplesInTheir32BitLayouts) {
  CDSStreamCtlr* ctlr = nullptr;
  CComPtr<IBaseFilter> held = Scripted(120, 1, &ctlr);
  auto* upstream = new dstest::Upstream(dstest::Mpeg4Type(), dstest::MpegAudioType());
  CComPtr<IBaseFilter> upstreamHeld;
  upstreamHeld.Attach(upstream);
  Feed(ctlr, upstream);
  ASSERT_EQ(S_OK, upstream->m_video.Send(100, 7, 1'000'000, true));
  ASSERT_EQ(S_OK, upstream->m_video.Send(70'000, 8, 2'000'000, false));  // too large for a message
  ASSERT_EQ(S_OK, upstream->m_audio.Send(30, 9, 3'000'000, true));
  ASSERT_EQ(S_OK, upstream->m_audio.Send(30, 9, 4'000'000, true));  // stays queued
  // The header, the first picture and the sound; the large picture left the queue without a message.
  ASSERT_TRUE(TheReports().WaitFor([&] { return TheReports().messages.size() >= 3 && ctlr->QueueLength() == 1; }));
  ASSERT_EQ(S_OK, ctlr->Stop());
  ASSERT_TRUE(TheReports().WaitFor([] { return !TheReports().files.empty(); }));
  Unplug(ctlr, upstream);
  std::lock_guard<std::mutex> lock(TheReports().mutex);
  const auto& m = TheReports().messages;
  ASSERT_EQ(3u, m.size());
  ASSERT_EQ(0, m[0].type);
  const size_t videoFormat = sizeof(VIDEOINFOHEADER), audioFormat = sizeof(WAVEFORMATEX);
  ASSERT_EQ(144 + videoFormat + audioFormat, m[0].bytes.size());
  EXPECT_EQ(0x73646976u, U32(m[0].bytes, 0));                // the video major type
  EXPECT_EQ(1u, U32(m[0].bytes, 36));                         // temporal compression
  EXPECT_EQ(0u, U32(m[0].bytes, 60));                         // object pointer
  EXPECT_EQ(videoFormat, U32(m[0].bytes, 64));                // format length
  EXPECT_EQ(0u, U32(m[0].bytes, 68));                         // format pointer
  EXPECT_EQ(400'000, I64(m[0].bytes, 72 + 40));               // average time per frame
  const size_t audio = 72 + videoFormat;
  EXPECT_EQ(0x73647561u, U32(m[0].bytes, audio));             // the audio major type
  EXPECT_EQ(audioFormat, U32(m[0].bytes, audio + 64));
  EXPECT_EQ(16'000u, U32(m[0].bytes, audio + 72 + 8));        // average bytes per second

  EXPECT_EQ(10, m[1].type);
  ASSERT_EQ(48u + 100, m[1].bytes.size());
  EXPECT_EQ(48u, U32(m[1].bytes, 0));
  const uint32_t flags = U32(m[1].bytes, 8);
  EXPECT_TRUE(flags & AM_SAMPLE_SPLICEPOINT);
  EXPECT_TRUE(flags & AM_SAMPLE_TIMEVALID);
  EXPECT_EQ(100u, U32(m[1].bytes, 12));
  EXPECT_EQ(1'000'000, I64(m[1].bytes, 16));
  EXPECT_EQ(7, m[1].bytes[48]);
  EXPECT_EQ(7, m[1].bytes.back());
  EXPECT_EQ(11, m[2].type) << "the sample too large for a message was passed on";
  ASSERT_EQ(48u + 30, m[2].bytes.size());
  EXPECT_EQ(30u, U32(m[2].bytes, 12));
  EXPECT_EQ(9, m[2].bytes[48]);
}

// The data of the chunks of the video stream ("..dc" or "..db") in the "movi" list of an AVI file, in order.
std::vector<std::vector<BYTE>> AviVideoChunks(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<BYTE>> chunks;
  const auto id = [&](size_t at, const char* four) { return at + 4 <= file.size() && std::memcmp(&file[at], four, 4) == 0; };
  if (!id(0, "RIFF") || !id(8, "AVI ")) return chunks;
  // Lists are entered, chunks stepped over (padded to even sizes); only the movi list's chunks are kept.
  size_t at = 12, moviEnd = 0;
  while (at + 8 <= file.size()) {
    const size_t size = U32(file, at + 4);
    if (id(at, "LIST")) {
      if (id(at + 8, "movi")) moviEnd = at + 8 + size;
      at += 12;
      continue;
    }
    if (at + 8 + size > file.size()) break;
    if (at < moviEnd && file[at + 2] == 'd' && (file[at + 3] == 'c' || file[at + 3] == 'b'))
      chunks.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 8), file.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// A compressed picture larger than the declared image size (230,400 bytes), the 250,000-byte scratch buffer
// and a message's 16-bit length, written through the platform's AVI multiplexer and file writer: it is in
// the file byte for byte between its neighbours, and the sample callback never saw it.
TEST_F(StreamCtlr, APictureTooLargeForAMessageReachesItsFileButNotTheCallback) {
  HRESULT hr = E_FAIL;
  auto* ctlr = new CDSStreamCtlr(Base().c_str(), 120, 1, &hr, nullptr, nullptr);
  CComPtr<IBaseFilter> held;
  held.Attach(ctlr);
  ASSERT_EQ(S_OK, hr);
  ctlr->m_pfnFileCallback = dstest::FileCallback;
  ctlr->m_pfnSampleCallback = dstest::SampleCallback;
  auto* upstream = new dstest::Upstream(dstest::Mpeg4Type(), dstest::MpegAudioType(), 300'000);
  CComPtr<IBaseFilter> upstreamHeld;
  upstreamHeld.Attach(upstream);
  Feed(ctlr, upstream);
  std::vector<BYTE> big(260'000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7 + i / 251);
  const std::vector<BYTE> small(100, 7), after(120, 8);
  // The multiplexer's audio branch parses the sound: ten silent MPEG-1 Layer II frames of 128 kbit/s at
  // 48 kHz (384 bytes each, the 16,000 bytes a second of the declared format).
  std::vector<BYTE> sound;
  for (int frame = 0; frame < 10; ++frame) {
    const BYTE header[4] = {0xFF, 0xFD, 0x84, 0x04};
    sound.insert(sound.end(), header, header + 4);
    sound.resize(sound.size() + 380, 0);
  }
  ASSERT_EQ(S_OK, upstream->m_video.Send(small, 0, true));
  ASSERT_EQ(S_OK, upstream->m_audio.Send(sound, 100'000, true));
  ASSERT_EQ(S_OK, upstream->m_video.Send(big, 400'000, false));
  ASSERT_EQ(S_OK, upstream->m_audio.Send(sound, 500'000, true));
  ASSERT_EQ(S_OK, upstream->m_video.Send(after, 800'000, false));
  ASSERT_EQ(S_OK, upstream->m_audio.Send(sound, 900'000, true));
  ASSERT_EQ(S_OK, upstream->m_video.Send(after, 1'200'000, false));  // taken by the stop, not written
  // The message of the picture after the large one: that went into the file graph before it.
  const auto pictures = [] {
    size_t n = 0;
    for (const dstest::Message& m : TheReports().messages) n += m.type == 10;
    return n;
  };
  ASSERT_TRUE(TheReports().WaitFor([&] { return pictures() == 2 && ctlr->QueueLength() == 1; }));
  ASSERT_EQ(S_OK, ctlr->Stop());
  ASSERT_TRUE(TheReports().WaitFor([] { return !TheReports().files.empty(); }));
  Unplug(ctlr, upstream);
  {
    std::lock_guard<std::mutex> lock(TheReports().mutex);
    std::vector<size_t> lengths;  // of the picture messages
    for (const dstest::Message& m : TheReports().messages)
      if (m.type == 10) lengths.push_back(m.bytes.size());
    EXPECT_EQ((std::vector<size_t>{48 + small.size(), 48 + after.size(), 48 + after.size()}), lengths)
        << "a message for the large picture";
    EXPECT_EQ(u"DV0.avi", TheReports().files[0].name);
  }
  const std::vector<std::vector<BYTE>> written = AviVideoChunks(folder / "DV0.avi");
  ASSERT_EQ(3u, written.size());
  EXPECT_EQ(small, written[0]);
  EXPECT_TRUE(big == written[1]) << "the large picture was not written whole: " << written[1].size() << " bytes";
  EXPECT_EQ(after, written[2]);
}

// The scripted device's run: frames 0 to 19 less the dropped 5 and 6 reach the encoder; each controller
// counts the device's drops from its own start.
TEST_F(StreamCtlr, DroppedFramesCountInTheClosedFileAndEachControllerCountsItsOwn) {
  platform::media::ScriptedVideoDevice card;
  card.name = "Osprey-210 Video Device";
  card.frames = 20;
  card.dropped = {5, 6};
  script.videoDevices = {card};
  script.frameTime = 400'000;
  script.duration = 18 * 400'000;  // the 18 pictures the device delivers
  script.completeAtStop = false;
  platform::media::UseScriptedBackend(&script);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    {
      std::lock_guard<std::mutex> lock(TheReports().mutex);
      TheReports().files.clear();
      TheReports().messages.clear();
    }
    CComPtr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(S_OK, builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, builder->SetFiltergraph(graph));
    CComPtr<ICreateDevEnum> devices;
    ASSERT_EQ(S_OK, devices.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<IEnumMoniker> monikers;
    ASSERT_EQ(S_OK, devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0));
    CComPtr<IMoniker> moniker;
    ASSERT_EQ(S_OK, monikers->Next(1, &moniker, nullptr));
    CComPtr<IBaseFilter> camera, encoder;
    ASSERT_EQ(S_OK, moniker->BindToObject(nullptr, nullptr, __uuidof(IBaseFilter), reinterpret_cast<void**>(&camera)));
    ASSERT_EQ(S_OK, encoder.CoCreateInstance(CLSID_Mpeg4VideoEncoder, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, graph->AddFilter(camera, u"Camera"));
    ASSERT_EQ(S_OK, graph->AddFilter(encoder, u"MPEG-4 Video Encoder"));
    CComPtr<IAMDroppedFrames> counters;
    ASSERT_EQ(S_OK, builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, __uuidof(IAMDroppedFrames),
                                           reinterpret_cast<void**>(&counters)));
    CountingRecorder recorder(counters);
    HRESULT hr = E_FAIL;
    auto* ctlr = new CDSStreamCtlr(Base().c_str(), 120, 1, &hr, nullptr, &recorder);
    CComPtr<IBaseFilter> held;
    held.Attach(ctlr);
    ASSERT_EQ(S_OK, hr);
    ctlr->m_pfnFileCallback = dstest::FileCallback;
    ctlr->m_pfnSampleCallback = dstest::SampleCallback;
    ASSERT_EQ(S_OK, graph->AddFilter(held, u"Stream Controller"));
    ASSERT_EQ(S_OK, builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, encoder, held));
    CComPtr<IMediaControl> control;
    ASSERT_EQ(S_OK, graph.QueryInterface(&control));
    ASSERT_EQ(S_OK, control->Run());
    // All 18 pictures but the one the queue keeps have left it (after the format header).
    ASSERT_TRUE(TheReports().WaitFor([] { return TheReports().messages.size() >= 18; }))
        << TheReports().messages.size() << " messages, " << ctlr->QueueLength() << " queued";
    ASSERT_EQ(S_OK, control->Stop());
    script.RaiseEvent(EC_COMPLETE);  // the scripted file graph's completion of the last file
    ASSERT_TRUE(TheReports().WaitFor([] { return !TheReports().files.empty(); }));
    std::lock_guard<std::mutex> lock(TheReports().mutex);
    ASSERT_EQ(1u, TheReports().files.size());
    EXPECT_EQ(0, TheReports().files[0].first);
    EXPECT_EQ(2, TheReports().files[0].dropped);
    EXPECT_EQ(20, TheReports().files[0].total);
  }
}

}  // namespace

namespace {

// Keeps the bytes and key-frame flags of the pictures and the bytes of the sound its two inputs receive.
class Collector : public CBaseFilter {
 public:
  class In : public CBaseInputPin {
   public:
    In(Collector* owner, LPCWSTR name, const GUID& major)
        : CBaseInputPin("collector", owner, &owner->m_lock, nullptr, name), m_owner(owner), m_major(major) {}
    HRESULT CheckMediaType(const CMediaType* type) override { return type->majortype == m_major ? S_OK : S_FALSE; }
    STDMETHOD(Receive)(IMediaSample* sample) override {
      HRESULT hr = CBaseInputPin::Receive(sample);
      if (hr != S_OK) return hr;
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      std::lock_guard<std::mutex> lock(m_owner->m_mutex);
      samples.emplace_back(data, data + sample->GetActualDataLength());
      sync.push_back(sample->IsSyncPoint() == S_OK);
      return S_OK;
    }
    STDMETHOD(EndOfStream)() override {
      std::lock_guard<std::mutex> lock(m_owner->m_mutex);
      ended = true;
      m_owner->m_changed.notify_all();
      return S_OK;
    }
    std::vector<std::vector<BYTE>> samples;
    std::vector<bool> sync;
    bool ended = false;

   private:
    Collector* m_owner;
    GUID m_major;
  };
  Collector() : CBaseFilter("collector", nullptr, &m_lock, GUID{}), video(this, u"Video", MEDIATYPE_Video), audio(this, u"Audio", MEDIATYPE_Audio) {}
  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override { return n == 0 ? &video : n == 1 ? static_cast<CBasePin*>(&audio) : nullptr; }
  bool WaitForEnds() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return video.ended && audio.ended; });
  }
  CCritSec m_lock;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  In video;
  In audio;
};

CComPtr<IBaseFilter> Device(REFCLSID category) {
  CComPtr<ICreateDevEnum> devices;
  devices.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER);
  CComPtr<IEnumMoniker> monikers;
  CComPtr<IBaseFilter> filter;
  if (devices->CreateClassEnumerator(category, &monikers, 0) != S_OK) return filter;
  CComPtr<IMoniker> moniker;
  if (monikers->Next(1, &moniker, nullptr) == S_OK)
    moniker->BindToObject(nullptr, nullptr, __uuidof(IBaseFilter), reinterpret_cast<void**>(&filter));
  return filter;
}

CComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  CComPtr<IEnumPins> pins;
  filter->EnumPins(&pins);
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    CComPtr<IPin> held;
    held.Attach(pin);
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d == direction) return held;
  }
  return nullptr;
}

// The test sources through the platform's encoders into the controller, with files of 2 s: the first file
// closes at the first key frame at or after 2 s, the stop closes the second; both play in the AVI graph
// from a key frame and hold the pictures the sample callback was given, in order. Runs in real time for
// about 3 s (the sources are live).
TEST_F(StreamCtlr, TestSourcesAreWrittenIntoFilesCutAtKeyFrames) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const DWORD on = 1;
  RegSetValueEx(key, platform::media::kTestSourcesValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
  const char silent[] = "fakeaudiosink";
  RegSetValueEx(key, platform::media::kAudioOutputValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(silent), sizeof silent);
  RegCloseKey(key);
  CComPtr<IBaseFilter> camera = Device(CLSID_VideoInputDeviceCategory);
  CComPtr<IBaseFilter> microphone = Device(CLSID_AudioInputDeviceCategory);
  CComPtr<IBaseFilter> videoCodec, audioCodec;
  if (FAILED(videoCodec.CoCreateInstance(CLSID_Mpeg4VideoEncoder, nullptr, CLSCTX_INPROC_SERVER)) ||
      FAILED(audioCodec.CoCreateInstance(CLSID_MpegLayer2Encoder, nullptr, CLSCTX_INPROC_SERVER)))
    GTEST_SKIP() << "GStreamer's encoders are not installed";
  ASSERT_TRUE(camera && microphone);
  CComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
  HRESULT hr = E_FAIL;
  auto* ctlr = new CDSStreamCtlr(Base().c_str(), 2, 12, &hr, nullptr, nullptr);
  CComPtr<IBaseFilter> held;
  held.Attach(ctlr);
  ASSERT_EQ(S_OK, hr);
  ctlr->m_pfnFileCallback = dstest::FileCallback;
  ctlr->m_pfnSampleCallback = dstest::SampleCallback;
  for (IBaseFilter* filter : {camera.p_, videoCodec.p_, microphone.p_, audioCodec.p_, held.p_})
    ASSERT_EQ(S_OK, graph->AddFilter(filter, nullptr));
  ASSERT_EQ(S_OK, graph->Connect(FirstPin(camera, PINDIR_OUTPUT), FirstPin(videoCodec, PINDIR_INPUT)));
  ASSERT_EQ(S_OK, graph->Connect(FirstPin(videoCodec, PINDIR_OUTPUT), ctlr->GetPin(0)));
  ASSERT_EQ(S_OK, graph->Connect(FirstPin(microphone, PINDIR_OUTPUT), FirstPin(audioCodec, PINDIR_INPUT)));
  ASSERT_EQ(S_OK, graph->Connect(FirstPin(audioCodec, PINDIR_OUTPUT), ctlr->GetPin(1)));
  CComPtr<IMediaControl> control;
  ASSERT_EQ(S_OK, graph.QueryInterface(&control));
  ASSERT_EQ(S_OK, control->Run());
  const auto pictures = [] {
    size_t n = 0;
    for (const dstest::Message& m : TheReports().messages) n += m.type == 10;
    return n;
  };
  size_t atChange = 0;
  const bool changed = TheReports().WaitFor([&] { return !TheReports().files.empty() && (atChange = pictures()) > 0; });
  // Half a second more into the second file, so that it holds pictures and sound.
  const bool second = changed && TheReports().WaitFor([&] { return pictures() >= atChange + 12 + 12; });
  ASSERT_EQ(S_OK, control->Stop());
  ASSERT_TRUE(changed && second);
  ASSERT_TRUE(TheReports().WaitFor([] { return TheReports().files.size() == 2; }));

  std::vector<std::vector<BYTE>> given;  // the pictures in the order the callback saw them
  {
    std::lock_guard<std::mutex> lock(TheReports().mutex);
    const auto& files = TheReports().files;
    EXPECT_EQ(u"DV0.avi", files[0].name);
    EXPECT_EQ(u"DV1.avi", files[1].name);
    EXPECT_EQ(0, files[0].first);
    EXPECT_EQ(files[0].total, files[1].first);
    EXPECT_EQ(0, files[0].dropped + files[1].dropped);
    EXPECT_GE(files[0].total, 50) << "the first file closed before 2 s";
    for (const dstest::Message& m : TheReports().messages)
      if (m.type == 10) given.emplace_back(m.bytes.begin() + 48, m.bytes.end());
  }
  size_t next = 0;
  for (const char* name : {"DV0.avi", "DV1.avi"}) {
    SCOPED_TRACE(name);
    auto* written = new Collector;
    CComPtr<IBaseFilter> writtenHeld;
    writtenHeld.Attach(written);
    CComPtr<IGraphBuilder> reader;
    ASSERT_EQ(S_OK, reader.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, reader->AddFilter(writtenHeld, u"Collector"));
    const std::string path = folder / name;
    ASSERT_EQ(S_OK, reader->RenderFile(std::u16string(path.begin(), path.end()).c_str(), nullptr));
    CComPtr<IMediaControl> play;
    ASSERT_EQ(S_OK, reader.QueryInterface(&play));
    ASSERT_EQ(S_OK, play->Run());
    ASSERT_TRUE(written->WaitForEnds());
    play->Stop();
    ASSERT_FALSE(written->video.samples.empty());
    EXPECT_TRUE(written->video.sync[0]) << "the file does not start with a key frame";
    EXPECT_FALSE(written->audio.samples.empty());
    for (size_t i = 0; i < written->video.samples.size(); ++i, ++next) {
      ASSERT_LT(next, given.size());
      EXPECT_EQ(given[next], written->video.samples[i]) << "picture " << i;
    }
    reader->RemoveFilter(writtenHeld);
  }
  graph->RemoveFilter(held);
}

}  // namespace
