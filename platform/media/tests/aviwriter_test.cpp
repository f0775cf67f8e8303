// Writing AVI files on GStreamer: a file graph of two push sources fed from memory, the AVI multiplexer and
// the file writer, run twice with a new file name between the runs; each file read back through the AVI
// splitter and played through the playback graph.
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "mediafixture.h"
#include "platform/media/capture.h"

namespace {

constexpr GUID kCollectorClass = platform::GuidFromText("{6A1F3C1E-8E0B-4F61-9C1B-2B0D6C2E7A10}");
constexpr GUID kFeederClass = platform::GuidFromText("{6A1F3C1E-8E0B-4F61-9C1B-2B0D6C2E7A11}");

struct Sample {
  std::vector<BYTE> bytes;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  bool hasStop = false;
  bool sync = false;
};

// Keeps a copy of every sample its two inputs (video, audio) receive, and the inputs' types.
class Collector : public CBaseFilter {
 public:
  class Input : public CBaseInputPin {
   public:
    Input(Collector* owner, LPCWSTR name, const GUID& major)
        : CBaseInputPin("collector input", owner, &owner->m_lock, nullptr, name), m_owner(owner), m_major(major) {}
    HRESULT CheckMediaType(const CMediaType* type) override { return type->majortype == m_major ? S_OK : S_FALSE; }
    STDMETHOD(Receive)(IMediaSample* sample) override {
      HRESULT hr = CBaseInputPin::Receive(sample);
      if (hr != S_OK) return hr;
      Sample copy;
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      copy.bytes.assign(data, data + sample->GetActualDataLength());
      HRESULT times = sample->GetTime(&copy.start, &copy.stop);
      copy.hasStop = times == S_OK;
      copy.sync = sample->IsSyncPoint() == S_OK;
      std::lock_guard<std::mutex> lock(m_owner->m_mutex);
      samples.push_back(std::move(copy));
      return S_OK;
    }
    STDMETHOD(EndOfStream)() override {
      std::lock_guard<std::mutex> lock(m_owner->m_mutex);
      ended = true;
      m_owner->m_changed.notify_all();
      return S_OK;
    }
    std::vector<Sample> samples;
    bool ended = false;

   private:
    Collector* m_owner;
    GUID m_major;
  };

  Collector() : CBaseFilter("collector", nullptr, &m_lock, kCollectorClass), video(this, u"Video", MEDIATYPE_Video), audio(this, u"Audio", MEDIATYPE_Audio) {}
  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override { return n == 0 ? &video : n == 1 ? static_cast<CBasePin*>(&audio) : nullptr; }
  bool WaitForEnds() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return video.ended && audio.ended; });
  }

  CCritSec m_lock;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Input video;
  Input audio;
};

// Two push sources in one filter, each playing its samples from memory with their times and key frames,
// then ending its stream; every run starts from the first sample again.
class Feeder : public CSource {
 public:
  class Stream : public CSourceStream {
   public:
    Stream(HRESULT* hr, Feeder* filter, int index, LPCWSTR name, const CMediaType& type,
           const std::vector<Sample>& samples)
        : CSourceStream("feeder stream", hr, filter, name), m_index(index), m_type(type), m_samples(samples) {}
    HRESULT GetMediaType(CMediaType* type) override {
      *type = m_type;
      return S_OK;
    }
    using CSourceStream::GetMediaType;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      size_t largest = 1;
      for (const Sample& s : m_samples) largest = std::max(largest, s.bytes.size());
      request->cbBuffer = static_cast<LONG>(largest);
      if (request->cBuffers <= 0) request->cBuffers = 4;
      ALLOCATOR_PROPERTIES actual{};
      HRESULT hr = allocator->SetProperties(request, &actual);
      return FAILED(hr) ? hr : actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
    }
    HRESULT OnThreadCreate() override {
      m_next = 0;
      return S_OK;
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
      if (m_next == m_samples.size()) return S_FALSE;
      const Sample& s = m_samples[m_next++];
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      std::memcpy(data, s.bytes.data(), s.bytes.size());
      REFERENCE_TIME start = s.start, stop = s.stop;
      sample->SetTime(&start, s.hasStop ? &stop : nullptr);
      sample->SetSyncPoint(s.sync);
      sample->SetActualDataLength(static_cast<LONG>(s.bytes.size()));
      static_cast<Feeder*>(m_pFilter)->Filled(m_index);
      return S_OK;
    }

   private:
    int m_index;  // 0 video, 1 audio
    CMediaType m_type;
    const std::vector<Sample>& m_samples;
    size_t m_next = 0;  // the streaming thread's
  };

  Feeder(const CMediaType& videoType, const std::vector<Sample>& video, const CMediaType& audioType,
         const std::vector<Sample>& audio)
      : CSource("feeder", nullptr, kFeederClass) {
    HRESULT hr = S_OK;
    new Stream(&hr, this, 0, u"Video", videoType, video);
    new Stream(&hr, this, 1, u"Audio", audioType, audio);
  }
  // Waits until each stream has delivered a sample since the latest `Restart`: a run paused at once may
  // otherwise have handed a stream nothing, and an AVI stream without data cannot be read back. A stream
  // fills its next sample only once the one before has been delivered, so two fills mean one delivery.
  bool WaitForBothStreams() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_filled[0] > 1 && m_filled[1] > 1; });
  }
  void Restart() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filled[0] = m_filled[1] = 0;
  }
  void Filled(int stream) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_filled[stream];
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_filled[2] = {0, 0};
};

std::vector<BYTE> Joined(const std::vector<Sample>& samples) {
  std::vector<BYTE> bytes;
  for (const Sample& s : samples) bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
  return bytes;
}

class AviWriterTest : public mediatest::MediaTest {
 protected:
  // The streams of an AVI file, read through the AVI splitter; the collector keeps them.
  void ReadBack(const std::string& file, Collector* collector, CMediaType* videoType, CMediaType* audioType) {
    CComPtr<IGraphBuilder> reader;
    ASSERT_EQ(S_OK, reader.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<IBaseFilter> sink;
    sink.Attach(collector);
    collector->AddRef();
    ASSERT_EQ(S_OK, reader->AddFilter(sink, u"Collector"));
    std::u16string name(file.begin(), file.end());
    ASSERT_EQ(S_OK, reader->RenderFile(name.c_str(), nullptr));
    ASSERT_TRUE(Connected(GetPin(sink, PINDIR_INPUT, 0)));
    ASSERT_TRUE(Connected(GetPin(sink, PINDIR_INPUT, 1)));
    if (videoType) {
      ASSERT_EQ(S_OK, GetPin(sink, PINDIR_INPUT, 0)->ConnectionMediaType(videoType));
    }
    if (audioType) {
      ASSERT_EQ(S_OK, GetPin(sink, PINDIR_INPUT, 1)->ConnectionMediaType(audioType));
    }
    CComPtr<IMediaControl> run;
    ASSERT_EQ(S_OK, reader.QueryInterface(&run));
    ASSERT_EQ(S_OK, run->Run());
    ASSERT_TRUE(collector->WaitForEnds()) << file;
    run->Stop();
  }

  // Runs the file graph until its completion event, then stops it.
  void RunToCompletion(IMediaControl* fileControl, IMediaEvent* fileEvents) {
    ASSERT_EQ(S_OK, fileControl->Run());
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    bool complete = false;
    while (!complete && fileEvents->GetEvent(&code, &p1, &p2, 20'000) == S_OK) {
      complete = code == EC_COMPLETE;
      ASSERT_NE(EC_ERRORABORT, code);
      fileEvents->FreeEventParams(code, p1, p2);
    }
    ASSERT_TRUE(complete);
    ASSERT_EQ(S_OK, fileControl->Stop());
  }
};

TEST_F(AviWriterTest, FileGraphWritesOneFilePerRunThatHoldsTheSamplesGiven) {
  SetAudioOutput("fakeaudiosink");
  const std::string source = folder / "source.avi";
  std::string failure = platform::media::WriteTestMedia(platform::media::TestMedia::Avi, source, 1);
  if (!failure.empty()) GTEST_SKIP() << failure;
  // The samples to write: a compressor's output as the splitter hands it out.
  auto* given = new Collector;
  CMediaType videoType, audioType;
  ReadBack(source, given, &videoType, &audioType);
  CComPtr<IBaseFilter> givenHeld;
  givenHeld.Attach(given);
  ASSERT_GT(given->video.samples.size(), 12u);
  ASSERT_TRUE(given->video.samples[0].sync);

  // The file graph.
  CComPtr<IGraphBuilder> fileGraph;
  CComPtr<ICaptureGraphBuilder2> builder;
  ASSERT_EQ(S_OK, fileGraph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
  ASSERT_EQ(S_OK, builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER));
  ASSERT_EQ(S_OK, builder->SetFiltergraph(fileGraph));
  const std::string x0 = folder / "x0.avi", x1 = folder / "x1.avi", x2 = folder / "x2.avi";
  const std::string older = "an older file of the same name, longer than nothing";
  std::ofstream(x0) << older;
  CComPtr<IBaseFilter> mux;
  CComPtr<IFileSinkFilter> sink;
  ASSERT_EQ(S_OK, builder->SetOutputFileName(&MEDIASUBTYPE_Avi, std::u16string(x0.begin(), x0.end()).c_str(), &mux, &sink));
  ASSERT_TRUE(mux && sink);
  CComPtr<IFileSinkFilter2> sink2;
  ASSERT_EQ(S_OK, sink.QueryInterface(&sink2));
  CComPtr<IConfigAviMux> aviConfig;
  CComPtr<IConfigInterleaving> interleaving;
  ASSERT_EQ(S_OK, mux.QueryInterface(&aviConfig));
  ASSERT_EQ(S_OK, mux.QueryInterface(&interleaving));
  ASSERT_EQ(S_OK, aviConfig->SetMasterStream(1));
  ASSERT_EQ(S_OK, aviConfig->SetOutputCompatibilityIndex(TRUE));
  InterleavingMode mode = INTERLEAVE_NONE;
  ASSERT_EQ(S_OK, interleaving->get_Mode(&mode));
  ASSERT_EQ(S_OK, interleaving->put_Mode(INTERLEAVE_NONE_BUFFERED));
  ASSERT_EQ(S_OK, interleaving->get_Mode(&mode));
  EXPECT_EQ(INTERLEAVE_NONE_BUFFERED, mode);
  EXPECT_EQ(E_INVALIDARG, interleaving->put_Mode(static_cast<InterleavingMode>(4)));

  CComPtr<IBaseFilter> feeder;
  auto* feederObject = new Feeder(videoType, given->video.samples, audioType, given->audio.samples);
  feeder.Attach(feederObject);
  ASSERT_EQ(S_OK, fileGraph->AddFilter(feeder, u"Media Sources"));
  // Each source onto the multiplexer's first free input, video first, as the stream controller connects.
  for (int stream = 0; stream < 2; ++stream) {
    CComPtr<IPin> input;
    ASSERT_EQ(S_OK, builder->FindPin(mux, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &input));
    ASSERT_EQ(S_OK, fileGraph->Connect(GetPin(feeder, PINDIR_OUTPUT, stream), input)) << stream;
  }
  CComPtr<IMediaControl> fileControl;
  CComPtr<IMediaEvent> fileEvents;
  ASSERT_EQ(S_OK, fileGraph.QueryInterface(&fileControl));
  ASSERT_EQ(S_OK, fileGraph.QueryInterface(&fileEvents));

  // Without the overwrite mode an older file of the name stops the graph from starting, and stays.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), fileControl->Run());
  std::ifstream kept(x0);
  EXPECT_EQ(older, std::string(std::istreambuf_iterator<char>(kept), {}));
  ASSERT_EQ(S_OK, sink2->SetMode(AM_FILE_OVERWRITE));

  RunToCompletion(fileControl, fileEvents);
  ASSERT_EQ(S_OK, sink->SetFileName(std::u16string(x1.begin(), x1.end()).c_str(), nullptr));
  RunToCompletion(fileControl, fileEvents);

  // A run paused (EC_PAUSED) and stopped before the end closes its file whole, with what came so far.
  ASSERT_EQ(S_OK, sink->SetFileName(std::u16string(x2.begin(), x2.end()).c_str(), nullptr));
  feederObject->Restart();
  ASSERT_EQ(S_OK, fileControl->Run());
  ASSERT_TRUE(feederObject->WaitForBothStreams());
  ASSERT_EQ(S_OK, fileControl->Pause());
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  bool paused = false;
  while (!paused && fileEvents->GetEvent(&code, &p1, &p2, 20'000) == S_OK) {
    paused = code == EC_PAUSED;
    if (paused) {
      EXPECT_EQ(S_OK, static_cast<HRESULT>(p1));
    }
    fileEvents->FreeEventParams(code, p1, p2);
  }
  ASSERT_TRUE(paused);
  ASSERT_EQ(S_OK, fileControl->Stop());
  {
    auto* part = new Collector;
    CComPtr<IBaseFilter> partHeld;
    partHeld.Attach(part);
    ReadBack(x2, part, nullptr, nullptr);
    ASSERT_FALSE(part->video.samples.empty());
    ASSERT_LE(part->video.samples.size(), given->video.samples.size());
    EXPECT_TRUE(part->video.samples[0].sync);
    for (size_t i = 0; i < part->video.samples.size(); ++i)
      EXPECT_EQ(given->video.samples[i].bytes, part->video.samples[i].bytes) << "picture " << i;
  }

  for (const std::string& file : {x0, x1}) {
    SCOPED_TRACE(file);
    auto* written = new Collector;
    CComPtr<IBaseFilter> writtenHeld;
    writtenHeld.Attach(written);
    ReadBack(file, written, nullptr, nullptr);
    ASSERT_EQ(given->video.samples.size(), written->video.samples.size());
    ASSERT_TRUE(written->video.samples[0].sync) << "the file does not begin with a key frame";
    for (size_t i = 0; i < given->video.samples.size(); ++i) {
      EXPECT_EQ(given->video.samples[i].bytes, written->video.samples[i].bytes)
          << "picture " << i << ": " << given->video.samples[i].bytes.size() << " bytes given, "
          << written->video.samples[i].bytes.size() << " written";
      EXPECT_EQ(given->video.samples[i].sync, written->video.samples[i].sync) << "picture " << i;
    }
    EXPECT_EQ(Joined(given->audio.samples), Joined(written->audio.samples));

    // And the playback graph plays it to its end.
    CComPtr<IGraphBuilder> player;
    ASSERT_EQ(S_OK, player.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, player->RenderFile(std::u16string(file.begin(), file.end()).c_str(), nullptr));
    CComPtr<IMediaControl> play;
    CComPtr<IMediaEvent> played;
    ASSERT_EQ(S_OK, player.QueryInterface(&play));
    ASSERT_EQ(S_OK, player.QueryInterface(&played));
    RunToCompletion(play, played);
  }
}

}  // namespace
