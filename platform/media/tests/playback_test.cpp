// The graphs on GStreamer, over files the tests make with GStreamer's own encoders: the players' MPEG-2 and
// MPEG-4 graphs play into a test window, seek, stop at a stop position, and a wave file is measured without
// any audio output.
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "mediafixture.h"
#include "platform/media/baseclasses.h"

namespace {

using mediatest::kGraphNotify;

// Plays generated media through real graphs and checks the pictures, events and positions that
// come out. The fixture's image callback raises a counter and stores the time of the newest
// picture; tests pump window messages until those values, a posted event or the position reach
// what they expect. A typical test writes its media, builds a graph, puts the video into the test
// window with ShowIn, then runs, pauses or seeks. Media that cannot be written leads to a skipped
// test, not a failed one.
class PlaybackTest : public mediatest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    SetAudioOutput("fakeaudiosink");  // silent
    // The callback captures this fixture, so it must be cleared before the fixture goes away;
    // TearDown does that.
    platform::media::SetImageCallback([this](const platform::media::VideoFrame& frame) {
      ++frames;
      lastFrameTime = frame.time;
    });
  }
  void TearDown() override {
    // Cleared ahead of the base teardown, so a picture that arrives while the rest is taken down
    // no longer reaches this object.
    platform::media::SetImageCallback(nullptr);
    MediaTest::TearDown();
  }

  // Three seconds of 320 x 240 at 25 frames per second.
  std::string Make(platform::media::TestMedia kind, const char* name) {
    std::string path = folder / name;
    // Three seconds give 75 pictures, or 30,000,000 units of 100 ns, which the tests below rely
    // on. A failure comes back in place of the path, marked by a leading '!', which
    // FIXTURE_OR_SKIP looks for.
    std::string failure = platform::media::WriteTestMedia(kind, path, 3);
    return failure.empty() ? path : "!" + failure;
  }

  void ShowIn(IVideoWindow* videoWindow) {
    // The owner is set first; with WS_CHILD in the style, the position 0, 0 then means the corner
    // of the owner's client area.
    ASSERT_EQ(S_OK, videoWindow->put_Owner(reinterpret_cast<OAHWND>(window.m_hWnd)));
    ASSERT_EQ(S_OK, videoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(window.m_hWnd)));
    ASSERT_EQ(S_OK, videoWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS));
    ASSERT_EQ(S_OK, videoWindow->SetWindowPosition(0, 0, 320, 240));
  }
  bool FramesArrive(int more) {
    // The target is relative to the pictures already counted, so this also works after an earlier
    // run: with 12 counted and 5 asked for, it waits for 17, for at most ten seconds.
    int target = frames + more;
    return uitest::PumpUntil([&] { return frames >= target; }, 10'000);
  }
  // The MPEG-4 graph over an AVI file that a pull source reads from memory (as the players' own source
  // feeds it), in frames; with the sound renderer on the splitter's second pin when `audio`.
  void BuildPullGraph(mediatest::MemoryStream& stream, bool audio) {
    OpenGraph();
    HRESULT hr = E_FAIL;
    CComPtr<IBaseFilter> reader;
    // Attach stores the pointer without adding a reference, so the smart pointer releases the one
    // the new object started with. The constructor reports through hr, which is checked before the
    // reader is used.
    reader.Attach(new mediatest::MemoryReader(&stream, MEDIASUBTYPE_Avi, &hr));
    ASSERT_EQ(S_OK, hr);
    CComPtr<IBaseFilter> splitter = Create(CLSID_AviSplitter);
    ASSERT_EQ(S_OK, graph->AddFilter(reader, u"File Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(splitter, u"AVI Splitter"));
    if (audio) {
      ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_DSoundRender), u"Default DirectSound Device"));
    }
    ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_MPEG4VideoDecoder), u"Korvanta MPEG Video Decoder"));
    ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_VideoRenderer), u"Video Renderer"));
    // ConnectDirect joins exactly these two pins with nothing in between. The Render calls below
    // leave the choice of path to the graph, which is why the decoder and the renderers are added
    // beforehand.
    ASSERT_EQ(S_OK, graph->ConnectDirect(GetPin(reader, PINDIR_OUTPUT, 0), GetPin(splitter, PINDIR_INPUT, 0), nullptr));
    ASSERT_EQ(S_OK, graph->Render(GetPin(splitter, PINDIR_OUTPUT, 0)));
    if (audio) {
      ASSERT_EQ(S_OK, graph->Render(GetPin(splitter, PINDIR_OUTPUT, 1)));
    }
    // From here on positions and durations count pictures: 50 means 2 s at 25 frames per second.
    // Inside this method the local name hides the picture counter.
    GUID frames = TIME_FORMAT_FRAME;
    ASSERT_EQ(S_OK, seeking->SetTimeFormat(&frames));
  }
  void Settle() {
    OAFilterState state;
    // Waits without a time limit until the last state change is done. Any success code passes, so
    // a paused graph that has no data to show yet is accepted too.
    ASSERT_TRUE(SUCCEEDED(control->GetState(INFINITE, &state)));
  }

  // Atomic because the callback may run on a streaming thread while the test thread polls.
  std::atomic<int> frames{0};
  // In units of 100 ns; -1 until the first picture has come.
  std::atomic<REFERENCE_TIME> lastFrameTime{-1};
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test go on.
#define FIXTURE_OR_SKIP(path) \
  if (path[0] == '!') GTEST_SKIP() << path.substr(1)

TEST_F(PlaybackTest, ReviewGraphOfAProgramStreamPlaysSeeksAndStops) {
  std::string file = Make(platform::media::TestMedia::ProgramStream, "DV.MPG");
  FIXTURE_OR_SKIP(file);
  OpenGraph();
  AddReviewFilters();
  // Copies one byte into one UTF-16 unit, which holds for ASCII paths.
  std::u16string wide(file.begin(), file.end());
  ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
  ShowIn(video);
  ASSERT_EQ(S_OK, events->SetNotifyWindow(reinterpret_cast<OAHWND>(window.m_hWnd), kGraphNotify, 0));

  ASSERT_EQ(S_OK, control->Run());
  Settle();
  ASSERT_TRUE(FramesArrive(5));

  // Out with the audio renderer and back in through the decoder's second pin: it plays again.
  CComPtr<IBaseFilter> renderer;
  ASSERT_EQ(S_OK, graph->FindFilterByName(u"Default DirectSound Device", &renderer));
  // The graph must be stopped before a filter can be taken out; while it is paused RemoveFilter
  // answers VFW_E_NOT_STOPPED.
  ASSERT_EQ(S_OK, control->StopWhenReady());
  ASSERT_EQ(S_OK, graph->RemoveFilter(renderer));
  CComPtr<IBaseFilter> fresh = Create(CLSID_DSoundRender);
  ASSERT_EQ(S_OK, graph->AddFilter(fresh, u"Default DirectSound Device"));
  CComPtr<IBaseFilter> decoder;
  ASSERT_EQ(S_OK, graph->FindFilterByName(u"Moonlight Odio Dekoda", &decoder));
  // GetPin counts pins per direction, so index 0 is the decoder's first output although its input
  // comes before it.
  ASSERT_EQ(S_OK, graph->Connect(GetPin(decoder, PINDIR_OUTPUT, 0), GetPin(fresh, PINDIR_INPUT, 0)));

  // From the key frame before 2 s to the stop at 3 s; the completion reaches the window.
  LONGLONG current = 20'000'000, stop = 30'000'000;
  ASSERT_EQ(S_OK, seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, &stop,
                                        AM_SEEKING_AbsolutePositioning));
  // Counted before the second run, so the check below proves that pictures came after the seek and
  // not just from the first run.
  int before = frames;
  ASSERT_EQ(S_OK, control->Run());
  ASSERT_TRUE(uitest::PumpUntil([&] { return window.Count(kGraphNotify) > 0; }, 10'000));
  EXPECT_GT(frames, before);
  LONG code = 0;
  LONG_PTR p1, p2;
  do {  // StopWhenReady's pause was announced first
    // Each call waits up to ten seconds for an event. The loop ends at the first one that is not a
    // pause, or the assertion fails when nothing comes.
    ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 10'000));
  } while (code == EC_PAUSED);
  EXPECT_EQ(EC_COMPLETE, code);
  LONGLONG position = 0;
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&position));
  // The tolerance of 400,000 units is 40 ms, the length of one picture, so 29,600,000 to
  // 30,400,000 passes.
  EXPECT_NEAR(30'000'000, position, 400'000);
  ASSERT_EQ(S_OK, control->Stop());
}

TEST_F(PlaybackTest, Mpeg4GraphOverAnAviCountsFramesAndShowsTheSoughtPicture) {
  std::string file = Make(platform::media::TestMedia::Avi, "DV0.AVI");
  FIXTURE_OR_SKIP(file);
  OpenGraph();
  CComPtr<IBaseFilter> splitter = Create(CLSID_AviSplitter);
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_DSoundRender), u"Default DirectSound Device"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_VideoRenderer), u"Video Renderer"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_MPEG4VideoDecoder), u"Korvanta MPEG Video Decoder"));
  ASSERT_EQ(S_OK, graph->AddFilter(splitter, u"AVI Splitter"));
  std::u16string wide(file.begin(), file.end());
  ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
  ShowIn(video);

  GUID frameFormat = TIME_FORMAT_FRAME;
  ASSERT_EQ(S_OK, seeking->SetTimeFormat(&frameFormat));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  // 3 s times 25 frames per second.
  EXPECT_EQ(75, duration);

  CComPtr<IBasicVideo> basic;
  ASSERT_EQ(S_OK, graph.QueryInterface(&basic));
  LONG width = 0, height = 0;
  ASSERT_EQ(S_OK, basic->GetVideoSize(&width, &height));
  EXPECT_EQ(320, width);
  EXPECT_EQ(240, height);
  REFTIME perFrame = 0;
  ASSERT_EQ(S_OK, basic->get_AvgTimePerFrame(&perFrame));
  EXPECT_DOUBLE_EQ(0.04, perFrame);
  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, GetPin(splitter, PINDIR_OUTPUT, 0)->ConnectionMediaType(&type));
  // The format block must be large enough before it is read as a VIDEOINFOHEADER.
  ASSERT_GE(type.cbFormat, sizeof(VIDEOINFOHEADER));
  EXPECT_EQ(400'000, reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame);
  // ConnectionMediaType hands out a format block of its own, which the caller has to free.
  FreeMediaType(type);

  // Picture 50 starts at 50 x 400,000 = 20,000,000 units, the time awaited below. The null stop
  // goes with AM_SEEKING_NoPositioning, which leaves the stop position alone.
  LONGLONG frame = 50;
  ASSERT_EQ(S_OK, seeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  ASSERT_EQ(S_OK, control->Pause());
  Settle();
  // Waits for the exact time, so a picture from another position does not satisfy it. The graph is
  // paused here, which means the sought picture has to appear without a run.
  ASSERT_TRUE(uitest::PumpUntil([&] { return lastFrameTime == 20'000'000; }, 10'000)) << lastFrameTime;

  ASSERT_EQ(S_OK, video->put_Visible(OAFALSE));
  LONG visible = OATRUE;
  ASSERT_EQ(S_OK, video->get_Visible(&visible));
  EXPECT_EQ(OAFALSE, visible);
  // With the window hidden the graph still has to advance, from picture 50 to at least 60, while
  // the image callback reports nothing new.
  int shown = frames;
  ASSERT_EQ(S_OK, control->Run());
  ASSERT_TRUE(uitest::PumpUntil(
      [&] {
        LONGLONG at = 0;
        seeking->GetCurrentPosition(&at);
        return at >= 60;
      },
      10'000));
  EXPECT_EQ(shown, frames.load());
  ASSERT_EQ(S_OK, control->Stop());
}

TEST_F(PlaybackTest, RateTwoAdvancesThePositionTwiceAsFastAsTheClock) {
  std::string file = Make(platform::media::TestMedia::Avi, "DV0.AVI");
  FIXTURE_OR_SKIP(file);
  OpenGraph();
  std::u16string wide(file.begin(), file.end());
  ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
  ShowIn(video);
  ASSERT_EQ(S_OK, seeking->SetRate(2.0));
  ASSERT_EQ(S_OK, control->Run());
  Settle();
  ASSERT_TRUE(FramesArrive(2));
  // Position and clock are read together at both ends, so a slow loop widens the span, not the ratio.
  auto sample = [&](LONGLONG* position) {
    EXPECT_EQ(S_OK, seeking->GetCurrentPosition(position));
    return std::chrono::steady_clock::now();
  };
  LONGLONG from = 0, to = 0;
  auto start = sample(&from);
  ASSERT_TRUE(uitest::PumpUntil([&] {
    LONGLONG at = 0;
    seeking->GetCurrentPosition(&at);
    // Ends after one second of media, or at 2.5 s, half a second short of the file's end, so that
    // the position is still moving when the second sample is taken.
    return at >= from + 10'000'000 || at >= 25'000'000;
  }, 10'000));
  auto end = sample(&to);
  // Seconds become units of 100 ns, the unit of the positions.
  double elapsed = std::chrono::duration<double>(end - start).count() * 1e7;
  // At least half a second of media must lie between the samples, or small timing errors would
  // weigh too much in the ratio.
  ASSERT_GT(to - from, 5'000'000);
  // One second of media in half a second of clock time gives 10,000,000 / 5,000,000 = 2.0;
  // anything from 1.6 to 2.4 passes.
  EXPECT_NEAR(2.0, static_cast<double>(to - from) / elapsed, 0.4);
  double rate = 0;
  ASSERT_EQ(S_OK, seeking->GetRate(&rate));
  EXPECT_EQ(2.0, rate);
  ASSERT_EQ(S_OK, control->Stop());
}

// A push source of two pins that feeds an MPEG-4 video and an MPEG audio elementary stream from memory in
// pieces of 4096 bytes without times, as the stream splitter source passes on live data.
class MemoryPushSource : public CSource {
 public:
  MemoryPushSource(std::vector<BYTE> video, std::vector<BYTE> audio)
      : CSource("memory push source", nullptr, platform::GuidFromText("{B27CB44B-55F0-40D3-98B3-E5E30A52A42C}")) {
    HRESULT hr = S_OK;
    // The pin base class registers the new stream with the filter, which then owns it. The order
    // of creation therefore sets the pin order: video is output 0, audio output 1. The parameters
    // hide the members of the same names, hence this->.
    this->video = new Stream(&hr, this, u"VideoOut", std::move(video), true);
    this->audio = new Stream(&hr, this, u"AudioOut", std::move(audio), false);
  }

  class Stream : public CSourceStream {
   public:
    Stream(HRESULT* hr, MemoryPushSource* filter, LPCWSTR name, std::vector<BYTE> bytes, bool video)
        : CSourceStream("memory stream", hr, filter, name), m_bytes(std::move(bytes)), m_video(video) {}
    HRESULT GetMediaType(CMediaType* type) override {
      if (m_video) {
        *type = CMediaType(&MEDIATYPE_Video);
        type->SetSubtype(&MEDIASUBTYPE_MP4V);
        type->SetFormatType(&FORMAT_VideoInfo);
        VIDEOINFOHEADER info{};
        // 400,000 units of 100 ns are 40 ms, or 25 frames per second.
        info.AvgTimePerFrame = 400'000;
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 320;
        info.bmiHeader.biHeight = 240;
        // One and a half bytes per pixel, 115,200 bytes for 320 x 240.
        info.bmiHeader.biSizeImage = 320 * 240 * 3 / 2;
        type->SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
      } else {
        *type = CMediaType(&MEDIATYPE_Audio);
        type->SetSubtype(&MEDIASUBTYPE_MPEG1AudioPayload);
        type->SetFormatType(&FORMAT_WaveFormatEx);
        // Two channels at 48,000 Hz and 24,000 bytes per second, which is 192 kbit/s.
        WAVEFORMATEX format{WAVE_FORMAT_MPEG, 2, 48000, 24000, 1, 0, 0};
        type->SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
      }
      return S_OK;
    }
    using CSourceStream::GetMediaType;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      // FillBuffer copies up to 4096 bytes at a time, so the two sizes have to change together. A
      // buffer count already requested is kept; otherwise 8 are asked for.
      request->cbBuffer = 4096;
      if (request->cBuffers <= 0) request->cBuffers = 8;
      ALLOCATOR_PROPERTIES actual{};
      return allocator->SetProperties(request, &actual);
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
      // S_FALSE tells the base class that the stream is over, and it then sends the end of stream
      // downstream.
      if (m_position >= m_bytes.size()) return S_FALSE;
      // The last piece may be shorter: 10,000 bytes go out as 4096, 4096 and 1808.
      size_t length = std::min<size_t>(4096, m_bytes.size() - m_position);
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      std::memcpy(data, m_bytes.data() + m_position, length);
      sample->SetActualDataLength(static_cast<LONG>(length));
      sample->SetSyncPoint(m_position == 0);
      m_position += length;
      // Raised when the last piece has been copied, before it is delivered. The test thread reads
      // the flag, so it is atomic.
      if (m_position >= m_bytes.size()) done = true;
      return S_OK;
    }
    std::atomic<bool> done{false};

   private:
    std::vector<BYTE> m_bytes;
    bool m_video;
    size_t m_position = 0;  // the streaming thread's
  };
  Stream* video;
  Stream* audio;
};

TEST_F(PlaybackTest, PushSourceOfTwoPinsPlaysThroughTheMpeg4DecoderAndTheAudioRenderer) {
  std::string videoFile = folder / "video.m4v", audioFile = folder / "audio.mp2";
  std::string failure = platform::media::WriteTestMedia(platform::media::TestMedia::Mpeg4Video, videoFile, 2);
  // The audio is written only if the video succeeded, so the skip message gives the first failure.
  if (failure.empty()) failure = platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioFile, 2);
  if (!failure.empty()) GTEST_SKIP() << failure;
  auto load = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  };
  OpenGraph();
  // The raw pointer stays for reading the pins' done flags at the end; the smart pointer below
  // holds the reference and keeps the filter alive that long.
  auto* push = new MemoryPushSource(load(videoFile), load(audioFile));
  CComPtr<IBaseFilter> source;
  source.Attach(push);
  ASSERT_EQ(S_OK, graph->AddFilter(source, u"Korvanta DVSplitter"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_DSoundRender), u"Default DirectSound Device"));
  CComPtr<IBaseFilter> decoder = Create(CLSID_MPEG4VideoDecoder);
  ASSERT_EQ(S_OK, graph->AddFilter(decoder, u"Korvanta MPEG Video Decoder"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_VideoRenderer), u"Video Renderer"));
  ASSERT_EQ(S_OK, graph->Render(GetPin(source, PINDIR_OUTPUT, 0)));
  ASSERT_EQ(S_OK, graph->Render(GetPin(source, PINDIR_OUTPUT, 1)));
  CComPtr<IPin> peer;
  ASSERT_EQ(S_OK, GetPin(source, PINDIR_OUTPUT, 0)->ConnectedTo(&peer));
  // Render must have used the decoder already in the graph and not have brought in another.
  EXPECT_EQ(GetPin(decoder, PINDIR_INPUT, 0).p_, peer.p_);
  ShowIn(video);
  ASSERT_EQ(S_OK, events->SetNotifyWindow(reinterpret_cast<OAHWND>(window.m_hWnd), kGraphNotify, 0));
  // A position set while stopped does not hold the start back: the samples play as they come.
  LONGLONG zero = 0;
  ASSERT_EQ(S_OK, seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));

  ASSERT_EQ(S_OK, control->Run());
  OAFilterState state;
  // Plain S_OK is expected within five seconds, so an answer that the state is still changing
  // counts as a failure.
  EXPECT_EQ(S_OK, control->GetState(5000, &state));
  ASSERT_TRUE(FramesArrive(5));
  // Both streams end where the memory ends, and the graph completes.
  ASSERT_TRUE(uitest::PumpUntil([&] { return window.Count(kGraphNotify) > 0; }, 15'000));
  LONG code = 0;
  LONG_PTR p1, p2;
  ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 10'000));
  EXPECT_EQ(EC_COMPLETE, code);
  // The completion must not come before both memory streams have been handed out to the last byte.
  EXPECT_TRUE(push->video->done && push->audio->done);
  ASSERT_EQ(S_OK, control->Stop());
}

TEST_F(PlaybackTest, PullSourceFeedsTheAviSplitterAndCountsFramesWithinTheAnnouncedLength) {
  std::string file = Make(platform::media::TestMedia::Avi, "DV0.AVI");
  FIXTURE_OR_SKIP(file);
  std::ifstream in(file, std::ios::binary);
  mediatest::MemoryStream stream(std::vector<BYTE>(std::istreambuf_iterator<char>(in), {}));
  // The whole file is announced. The stream also notes the furthest point read, and the last check
  // compares the two.
  stream.announced = stream.Length();
  // An ASSERT inside the helper returns from the helper alone; this wrapper makes its failure end
  // the test as well.
  ASSERT_NO_FATAL_FAILURE(BuildPullGraph(stream, true));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(75, duration);
  ShowIn(video);
  ASSERT_EQ(S_OK, control->Run());
  ASSERT_TRUE(FramesArrive(5));
  ASSERT_EQ(S_OK, control->Stop());
  EXPECT_LE(stream.furthest, stream.announced);
}

// Run and at once paused, as the players start: once the pause is done the renderer shows no picture more
// (a picture it was about to show when the pause came is not shown), so the picture on screen is the
// one of the position read back. Several starts, as the sink's streaming thread may be late at any.
TEST_F(PlaybackTest, ARunGraphPausedShowsNoPictureOnceThePauseIsDone) {
  std::string file = Make(platform::media::TestMedia::Avi, "DV0.AVI");
  FIXTURE_OR_SKIP(file);
  std::ifstream in(file, std::ios::binary);
  mediatest::MemoryStream stream(std::vector<BYTE>(std::istreambuf_iterator<char>(in), {}));
  stream.announced = stream.Length();
  ASSERT_NO_FATAL_FAILURE(BuildPullGraph(stream, false));
  ShowIn(video);
  for (int start = 0; start < 8; ++start) {
    SCOPED_TRACE(start);
    ASSERT_EQ(S_OK, control->Run());
    Settle();
    ASSERT_EQ(S_OK, control->Pause());
    Settle();
    // Taken after the pause has settled: from here neither the count nor the last time may change,
    // even while Stop ends the streaming threads.
    const int shown = frames;
    const REFERENCE_TIME last = lastFrameTime;
    LONGLONG position = -1;
    ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&position));
    // Stopping ends the streaming threads: whatever they were to show has come by then.
    ASSERT_EQ(S_OK, control->Stop());
    EXPECT_EQ(shown, frames.load());
    EXPECT_EQ(last, lastFrameTime.load());
    // The position is in pictures: 3 must go with a last picture time of 1,200,000.
    EXPECT_EQ(last, position * 400'000);
    // Back to the first picture while stopped, so every round starts from the same place.
    LONGLONG first = 0;
    ASSERT_EQ(S_OK, seeking->SetPositions(&first, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  }
}

TEST_F(PlaybackTest, WaveFileMeasuresWithoutAnAudioOutput) {
  std::string path = folder / "Alarm.wav";
  std::string failure = platform::media::WriteTestMedia(platform::media::TestMedia::Wave, path, 2);
  if (!failure.empty()) GTEST_SKIP() << failure;
  // Replaces the silent sink that SetUp chose, before the graph is opened.
  SetAudioOutput("no-such-output");
  CComPtr<IBaseFilter> renderer;
  EXPECT_EQ(VFW_E_NO_AUDIO_HARDWARE, renderer.CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER));
  OpenGraph();
  std::u16string wide(path.begin(), path.end());
  // A success code: the sound has no renderer, yet the file is loaded and its length can be read,
  // here 2 s.
  EXPECT_EQ(VFW_S_AUDIO_NOT_RENDERED, graph->RenderFile(wide.c_str(), nullptr));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(20'000'000, duration);
  EXPECT_EQ(VFW_E_NOT_FOUND, graph->RenderFile(u"/no/such/file.wav", nullptr));
}

}  // namespace
