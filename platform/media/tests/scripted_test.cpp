// The graph manager over the scripted backend: building, connecting and rendering as the players do, the
// state answers, seeking and rates on the test clock, and the events that reach the owner window.
#include <limits>

#include "mediafixture.h"
#include "platform/base/systime.h"

namespace {

using mediatest::kGraphNotify;
using platform::media::MediaScript;

// Checks the graph manager without real media or real time. SetUp installs a test clock and a
// scripted backend before it opens the graph, so the graph works with both from the start. Tests
// build a graph, move time on with the clock, let the script act on the new time or raise events,
// and then read the outcome through the control, seeking and event interfaces or from the messages
// the window received. Since time moves only when a test advances it, positions can be compared
// exactly.
class ScriptedGraphTest : public mediatest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    platform::SetClock(&clock);
    platform::media::UseScriptedBackend(&script);
    OpenGraph();
  }
  void TearDown() override {
    // The base teardown runs while the script and the clock are still installed; they are taken
    // away afterwards.
    MediaTest::TearDown();
    platform::media::UseScriptedBackend(nullptr);
    platform::SetClock(nullptr);
  }

  // The MPEG-2 review graph: every filter added under the player's name, then the file rendered.
  void BuildReviewGraph() {
    AddReviewFilters();
    // The path need not exist, as the scripted backend answers for the file.
    ASSERT_EQ(S_OK, graph->RenderFile(u"/recordings/DV/DV.MPG", nullptr));
  }
  CComPtr<IBaseFilter> Find(const char16_t* name) {
    CComPtr<IBaseFilter> filter;
    // The result code is dropped on purpose: a name that is not in the graph gives a null pointer,
    // which callers test for.
    graph->FindFilterByName(name, &filter);
    return filter;
  }
  LONGLONG Position() {
    // Starts at -1 so that a failed call cannot pass for position 0. The result is in whatever
    // time format is set at the moment.
    LONGLONG position = -1;
    EXPECT_EQ(S_OK, seeking->GetCurrentPosition(&position));
    return position;
  }

  // The fields run year, month, weekday, day: 1 March 2024, 8:00, with the weekday left at 0.
  platform::TestClock clock{SYSTEMTIME{2024, 3, 0, 1, 8, 0, 0, 0}};
  MediaScript script;
};

TEST_F(ScriptedGraphTest, RenderFileGoesThroughTheFiltersTheGraphHolds) {
  BuildReviewGraph();
  CComPtr<IBaseFilter> splitter = Find(u"Korvanta MPEG Splitter");
  CComPtr<IBaseFilter> videoDecoder = Find(u"Korvanta MPEG Video Decoder");
  CComPtr<IBaseFilter> audioDecoder = Find(u"Moonlight Odio Dekoda");
  CComPtr<IBaseFilter> audioNull = Find(u"Elecard Audio Null");
  CComPtr<IBaseFilter> renderer = Find(u"Default DirectSound Device");
  // Checked before the pins are fetched, since a filter that was not found is null.
  ASSERT_TRUE(splitter && videoDecoder && audioDecoder && audioNull && renderer);

  // The splitter's video goes to the graph's video decoder, its audio to the audio decoder and on to the
  // renderer; no filter was added besides the file's source, and the discarding filter stays unused.
  CComPtr<IPin> video = GetPin(splitter, PINDIR_OUTPUT, 0);
  CComPtr<IPin> audio = GetPin(splitter, PINDIR_OUTPUT, 1);
  CComPtr<IPin> peer;
  ASSERT_EQ(S_OK, video->ConnectedTo(&peer));
  // Interface pointers are compared, which shows that this very pin is the peer and not merely one
  // of the same kind.
  EXPECT_EQ(GetPin(videoDecoder, PINDIR_INPUT, 0).p_, peer.p_);
  ASSERT_EQ(S_OK, audio->ConnectedTo(&peer));
  EXPECT_EQ(GetPin(audioDecoder, PINDIR_INPUT, 0).p_, peer.p_);
  EXPECT_FALSE(Connected(GetPin(audioNull, PINDIR_INPUT, 0)));
  ASSERT_EQ(S_OK, GetPin(audioDecoder, PINDIR_OUTPUT, 0)->ConnectedTo(&peer));
  EXPECT_EQ(GetPin(renderer, PINDIR_INPUT, 0).p_, peer.p_);

  CComPtr<IEnumFilters> list;
  ASSERT_EQ(S_OK, graph->EnumFilters(&list));
  std::vector<CComPtr<IBaseFilter>> all;
  IBaseFilter* filter = nullptr;
  while (list->Next(1, &filter, nullptr) == S_OK) all.emplace_back().Attach(filter);
  ASSERT_EQ(7u, all.size());  // the six and the file's source, newest first
  FILTER_INFO info;
  ASSERT_EQ(S_OK, all[0]->QueryFilterInfo(&info));
  EXPECT_EQ(std::u16string(u"/recordings/DV/DV.MPG"), info.achName);
  EXPECT_EQ(graph.p_, static_cast<IGraphBuilder*>(static_cast<IFilterGraph*>(info.pGraph)));
  // QueryFilterInfo adds a reference to the graph it returns, and the caller has to release it or
  // the graph would never be freed.
  info.pGraph->Release();
}

TEST_F(ScriptedGraphTest, AudioRendererComesOutAndGoesBackAsTheFastPlaybackDoesIt) {
  BuildReviewGraph();
  ASSERT_EQ(S_OK, control->Pause());
  CComPtr<IBaseFilter> renderer = Find(u"Default DirectSound Device");
  ASSERT_TRUE(renderer);
  // A paused graph still holds on to its filters, so removal is refused until the stop below.
  ASSERT_EQ(VFW_E_NOT_STOPPED, graph->RemoveFilter(renderer));
  ASSERT_EQ(S_OK, control->StopWhenReady());
  ASSERT_EQ(S_OK, graph->RemoveFilter(renderer));
  EXPECT_FALSE(Find(u"Default DirectSound Device"));
  CComPtr<IBaseFilter> decoder = Find(u"Moonlight Odio Dekoda");
  // Taking the renderer out also has to disconnect the decoder's output, otherwise the Connect
  // further down would find the pin in use.
  EXPECT_FALSE(Connected(GetPin(decoder, PINDIR_OUTPUT, 0)));

  CComPtr<IBaseFilter> fresh = Create(CLSID_DSoundRender);
  // S_OK and not VFW_S_DUPLICATE_NAME: the removal freed the name for the new filter.
  ASSERT_EQ(S_OK, graph->AddFilter(fresh, u"Default DirectSound Device"));
  CComPtr<IPin> decoderOut = GetPin(decoder, PINDIR_OUTPUT, 0);
  ASSERT_EQ(S_OK, graph->Connect(decoderOut, GetPin(fresh, PINDIR_INPUT, 0)));
  EXPECT_EQ(S_OK, control->Run());
  OAFilterState state;
  EXPECT_EQ(S_OK, control->GetState(500, &state));
  EXPECT_EQ(State_Running, state);
}

TEST_F(ScriptedGraphTest, NamesStayUniqueAndFiltersChangeOnlyWhileStopped) {
  CComPtr<IBaseFilter> first = Create(CLSID_VideoRenderer);
  CComPtr<IBaseFilter> second = Create(CLSID_VideoRenderer);
  ASSERT_EQ(S_OK, graph->AddFilter(first, u"Video Renderer"));
  // A success code: the second filter is in the graph, but under a changed name, read back below
  // as "Video Renderer 1".
  EXPECT_EQ(VFW_S_DUPLICATE_NAME, graph->AddFilter(second, u"Video Renderer"));
  FILTER_INFO info;
  ASSERT_EQ(S_OK, second->QueryFilterInfo(&info));
  // Gives back the graph reference; the name is a copy inside the structure and stays readable.
  info.pGraph->Release();
  EXPECT_EQ(std::u16string(u"Video Renderer 1"), info.achName);
  CComPtr<IBaseFilter> found;
  EXPECT_EQ(VFW_E_NOT_FOUND, graph->FindFilterByName(u"Nothing", &found));
  EXPECT_EQ(S_OK, graph->RemoveFilter(first));
  // The filter is already out, so a second removal does not find it.
  EXPECT_EQ(VFW_E_NOT_FOUND, graph->RemoveFilter(first));
}

TEST_F(ScriptedGraphTest, StateAnswersIntermediateAsOftenAsScripted) {
  BuildReviewGraph();
  // The script gives this many intermediate answers before it reports the state as reached, so the
  // third GetState call is the first to say S_OK.
  script.intermediateAnswers = 2;
  ASSERT_EQ(S_OK, control->Run());
  OAFilterState state = -1;
  EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, control->GetState(500, &state));
  EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, control->GetState(500, &state));
  EXPECT_EQ(S_OK, control->GetState(500, &state));
  EXPECT_EQ(State_Running, state);
}

// EC_PAUSED comes when a pause is done: at once, or with the first answer that says so.
TEST_F(ScriptedGraphTest, PauseIsAnnouncedWhenItIsDone) {
  BuildReviewGraph();
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_EQ(S_OK, control->Pause());
  // With a timeout of 0 GetEvent looks only at what is already queued. The event must therefore be
  // there as soon as Pause returns, without a GetState call.
  ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(EC_PAUSED, code);
  // The first parameter carries the result of the pause.
  EXPECT_EQ(S_OK, static_cast<HRESULT>(p1));
  ASSERT_EQ(S_OK, control->Run());
  EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0));  // running is not announced

  // Set after the run, so both intermediate answers are left for this pause.
  script.intermediateAnswers = 2;
  ASSERT_EQ(S_OK, control->Pause());
  OAFilterState state = -1;
  // Each round first finds the queue empty and then uses up one intermediate answer.
  for (int answer = 0; answer < 2; ++answer) {
    EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0)) << answer;
    EXPECT_EQ(VFW_S_STATE_INTERMEDIATE, control->GetState(0, &state));
  }
  EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0));
  // The third answer is the one that completes the pause, and the event is queued along with it.
  EXPECT_EQ(S_OK, control->GetState(0, &state));
  ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(EC_PAUSED, code);
  // The pause is announced once, not again for later queries.
  EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0));
}

TEST_F(ScriptedGraphTest, PlayingToTheStopPositionPostsTheCompletionToTheWindow) {
  BuildReviewGraph();
  ASSERT_EQ(S_OK, events->SetNotifyWindow(reinterpret_cast<OAHWND>(window.m_hWnd), kGraphNotify, 0));
  LONGLONG current = 20'000'000, stop = 30'000'000;
  ASSERT_EQ(S_OK, seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, &stop,
                                        AM_SEEKING_AbsolutePositioning));
  ASSERT_EQ(S_OK, control->Run());
  // 600 ms at normal speed add 6,000,000 units to 20,000,000, still short of the stop, so no
  // message may have arrived.
  clock.Advance(600);
  script.Update();
  EXPECT_EQ(26'000'000, Position());
  uitest::PumpMessages();
  EXPECT_EQ(0, window.Count(kGraphNotify));

  // Another 600 ms would lead to 32,000,000. The graph has to complete and hold at the stop,
  // 30,000,000.
  clock.Advance(600);
  script.Update();
  ASSERT_TRUE(uitest::PumpUntil([&] { return window.Count(kGraphNotify) == 1; }));
  LONG code;
  LONG_PTR p1, p2;
  ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(EC_COMPLETE, code);
  // Event parameters may own resources, so they are handed back after use.
  EXPECT_EQ(S_OK, events->FreeEventParams(code, p1, p2));
  EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(stop, Position());
  LONGLONG reported;
  ASSERT_EQ(S_OK, seeking->GetStopPosition(&reported));
  EXPECT_EQ(stop, reported);
}

TEST_F(ScriptedGraphTest, PositionMovesAtTheSetRate) {
  BuildReviewGraph();
  const struct {
    double rate;
    LONGLONG afterOneSecond;
  } cases[] = {{1.0, 10'000'000}, {2.0, 20'000'000}, {0.25, 2'500'000}, {4.0, 40'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    LONGLONG zero = 0;
    // Every case starts paused and back at 0, so neither the distance nor the rate of the case
    // before carries over.
    ASSERT_EQ(S_OK, control->Pause());
    ASSERT_EQ(S_OK, seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    ASSERT_EQ(S_OK, seeking->SetRate(c.rate));
    ASSERT_EQ(S_OK, control->Run());
    clock.Advance(1000);
    // For a rate of 0.25, one second of clock time gives 2,500,000 units.
    EXPECT_EQ(c.afterOneSecond, Position());
    double rate = 0;
    ASSERT_EQ(S_OK, seeking->GetRate(&rate));
    EXPECT_EQ(c.rate, rate);
  }
  // A rate of zero is no way to pause; it is refused.
  EXPECT_EQ(E_INVALIDARG, seeking->SetRate(0.0));
}

TEST_F(ScriptedGraphTest, FramesConvertThroughTheFrameRate) {
  BuildReviewGraph();
  GUID format = TIME_FORMAT_FRAME;
  EXPECT_EQ(S_OK, seeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME));
  ASSERT_EQ(S_OK, seeking->SetTimeFormat(&format));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(250, duration);  // ten seconds at 25 frames per second
  LONGLONG frame = 50;
  ASSERT_EQ(S_OK, seeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  // Read in frames, then again below in media time: 50 x 400,000 = 20,000,000. Changing the format
  // changes the unit and leaves the place alone.
  EXPECT_EQ(50, Position());
  format = TIME_FORMAT_MEDIA_TIME;
  ASSERT_EQ(S_OK, seeking->SetTimeFormat(&format));
  EXPECT_EQ(20'000'000, Position());
  GUID got;
  ASSERT_EQ(S_OK, seeking->GetTimeFormat(&got));
  EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, got);
  LONGLONG earliest = -1, latest = -1;
  ASSERT_EQ(S_OK, seeking->GetAvailable(&earliest, &latest));
  EXPECT_EQ(0, earliest);
  // Ten seconds, the same length that read 250 as frames.
  EXPECT_EQ(100'000'000, latest);
}

// Positions come from indexes read from files: one that media time cannot hold is refused and leaves the
// position and the stop where they were, rather than wrapping into some other time.
TEST_F(ScriptedGraphTest, PositionsBeyondMediaTimeAreRefused) {
  BuildReviewGraph();
  GUID format = TIME_FORMAT_FRAME;
  ASSERT_EQ(S_OK, seeking->SetTimeFormat(&format));
  LONGLONG frame = 50, stop = 200;
  // A valid position and stop to begin with; every refused call below must leave these two values
  // in place.
  ASSERT_EQ(S_OK, seeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning));
  // One picture lasts 400,000 units. The first two cases give about -4.5 x 10^20, while 64 bits
  // end near 9.2 x 10^18. In the third, 2^62 x 400,000 is a multiple of 2^64, so a wrapped product
  // would be 0 and look like a valid start.
  const struct {
    LONGLONG current;
    DWORD currentFlags;
    LONGLONG stop;
    DWORD stopFlags;
  } cases[] = {
      {-1125899906842525, AM_SEEKING_AbsolutePositioning, 0, AM_SEEKING_NoPositioning},
      {0, AM_SEEKING_NoPositioning, -1125899906842525, AM_SEEKING_AbsolutePositioning},
      {LONGLONG(1) << 62, AM_SEEKING_AbsolutePositioning, 0, AM_SEEKING_NoPositioning},
      // the frame itself fits, the frame after the current one does not
      {std::numeric_limits<LONGLONG>::max() / 400'000, AM_SEEKING_RelativePositioning, 0, AM_SEEKING_NoPositioning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.stop);
    // SetPositions takes pointers it may write through, so it gets copies and the table stays
    // constant.
    LONGLONG current = c.current, newStop = c.stop;
    EXPECT_EQ(E_INVALIDARG, seeking->SetPositions(&current, c.currentFlags, &newStop, c.stopFlags));
    EXPECT_EQ(50, Position());
    LONGLONG got = -1;
    ASSERT_EQ(S_OK, seeking->GetStopPosition(&got));
    EXPECT_EQ(200, got);
  }
}

TEST_F(ScriptedGraphTest, BytePositionsMapOntoTheFilesTime) {
  GUID bytes = TIME_FORMAT_BYTE;
  // Without a file there is no byte length to convert with, so the format is reported as
  // unsupported and setting it fails.
  EXPECT_EQ(S_FALSE, seeking->IsFormatSupported(&bytes));  // no file yet
  EXPECT_EQ(E_INVALIDARG, seeking->SetTimeFormat(&bytes));
  const struct {
    LONGLONG fileBytes;
    REFERENCE_TIME duration;
    LONGLONG seekTo;  // bytes
    REFERENCE_TIME atTime;
  } cases[] = {
      {10'000'000, 100'000'000, 2'500'000, 25'000'000},
      {LONGLONG(1) << 40, 360'000'000'000, LONGLONG(1) << 39, 180'000'000'000},  // ten hours, a terabyte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileBytes);
    // Length and duration are scripted before the file is rendered, and every case gets a graph of
    // its own for its file.
    script.bytes = c.fileBytes;
    script.duration = c.duration;
    CComPtr<IGraphBuilder> fileGraph;
    ASSERT_EQ(S_OK, fileGraph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, fileGraph->RenderFile(u"/recordings/DV/DV.MPG", nullptr));
    CComPtr<IMediaSeeking> fileSeeking;
    ASSERT_EQ(S_OK, fileGraph.QueryInterface(&fileSeeking));
    ASSERT_EQ(S_OK, fileSeeking->SetTimeFormat(&bytes));
    LONGLONG duration = 0, earliest = -1, latest = -1;
    ASSERT_EQ(S_OK, fileSeeking->GetDuration(&duration));
    EXPECT_EQ(c.fileBytes, duration);
    ASSERT_EQ(S_OK, fileSeeking->GetAvailable(&earliest, &latest));
    EXPECT_EQ(0, earliest);
    EXPECT_EQ(c.fileBytes, latest);
    // The place is found by proportion: 2,500,000 of 10,000,000 bytes is a quarter, so 25,000,000
    // of 100,000,000 units. In the second case bytes times duration is about 2 x 10^23, which does
    // not fit in 64 bits, so the conversion must not rely on a plain 64-bit product.
    LONGLONG at = c.seekTo;
    ASSERT_EQ(S_OK, fileSeeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                              AM_SEEKING_NoPositioning));
    LONGLONG position = -1;
    ASSERT_EQ(S_OK, fileSeeking->GetCurrentPosition(&position));
    EXPECT_EQ(c.seekTo, position);
    ASSERT_EQ(S_OK, fileSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    ASSERT_EQ(S_OK, fileSeeking->GetCurrentPosition(&position));
    // The same place read as time, without another seek.
    EXPECT_EQ(c.atTime, position);
  }
}

TEST_F(ScriptedGraphTest, StreamSplitterClassServesItsPrivateSettingsInterface) {
  // The real-time player makes the configuration object from the class and calls the interface's fourth
  // own method with 1.
  CComPtr<IMpeg2SplitterSettings> settings;
  ASSERT_EQ(S_OK, settings.CoCreateInstance(CLSID_MPEG2StreamSplitter, nullptr, CLSCTX_INPROC_SERVER));
  EXPECT_EQ(S_OK, settings->SetStreamMode(1));
  EXPECT_EQ(E_INVALIDARG, settings->SetStreamMode(2));
  // The method has its place in the interface but does nothing beyond saying so.
  EXPECT_EQ(E_NOTIMPL, settings->Reserved1());
  // One object: the interface and the splitter's filter interface share their identity.
  CComPtr<IBaseFilter> filter;
  ASSERT_EQ(S_OK, settings.QueryInterface(&filter));
  // COM asks that every interface of one object give the same IUnknown pointer, so comparing these
  // two shows whether there is one object or two.
  CComPtr<IUnknown> fromSettings, fromFilter;
  ASSERT_EQ(S_OK, settings.QueryInterface(&fromSettings));
  ASSERT_EQ(S_OK, filter.QueryInterface(&fromFilter));
  EXPECT_EQ(fromSettings.p_, fromFilter.p_);
  CLSID clsid;
  ASSERT_EQ(S_OK, filter->GetClassID(&clsid));
  EXPECT_EQ(CLSID_MPEG2StreamSplitter, clsid);
  // The other splitters do not have it.
  CComPtr<IMpeg2SplitterSettings> none;
  // An ordinary splitter class must refuse the interface, so callers can tell the two apart.
  EXPECT_EQ(E_NOINTERFACE, Create(CLSID_MPEG2Splitter).QueryInterface(&none));
}

TEST_F(ScriptedGraphTest, ScriptedErrorAbortReachesTheWindowAndStopsTheGraph) {
  BuildReviewGraph();
  // The 7 is the caller's own value and has to come back as the lParam of each notification.
  ASSERT_EQ(S_OK, events->SetNotifyWindow(reinterpret_cast<OAHWND>(window.m_hWnd), kGraphNotify, 7));
  ASSERT_EQ(S_OK, control->Run());
  script.RaiseEvent(EC_ERRORABORT, E_FAIL);
  script.RaiseEvent(EC_STREAM_ERROR_STILLPLAYING, E_FAIL);
  // Two raised events mean two messages. The queue below returns them in the order they were
  // raised.
  ASSERT_TRUE(uitest::PumpUntil([&] { return window.Count(kGraphNotify) == 2; }));
  EXPECT_EQ(7, window.received.back().lParam);
  LONG code;
  LONG_PTR p1, p2;
  ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(EC_ERRORABORT, code);
  // The parameter is as wide as a pointer; the cast brings it back to a 32-bit HRESULT before the
  // comparison.
  EXPECT_EQ(E_FAIL, static_cast<HRESULT>(p1));
  ASSERT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(EC_STREAM_ERROR_STILLPLAYING, code);
  OAFilterState state;
  ASSERT_EQ(S_OK, control->GetState(500, &state));
  // The test never calls Stop: the abort itself must have stopped the graph. The removal that
  // follows succeeds only in a stopped graph.
  EXPECT_EQ(State_Stopped, state);
  EXPECT_EQ(S_OK, graph->RemoveFilter(Find(u"Elecard Audio Null")));
}

TEST_F(ScriptedGraphTest, CompletionPerRendererWhenTheDefaultHandlingIsCancelled) {
  BuildReviewGraph();
  // By default the graph gathers the renderers' completions into one event. With that cancelled,
  // each renderer's own event reaches the application.
  ASSERT_EQ(S_OK, events->CancelDefaultHandling(EC_COMPLETE));
  ASSERT_EQ(S_OK, control->Run());
  // One second past the end of the ten-second file. The script is not updated here, so GetEvent
  // itself has to notice that the end has passed.
  clock.Advance(11'000);
  LONG code;
  LONG_PTR p1, p2;
  EXPECT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(S_OK, events->GetEvent(&code, &p1, &p2, 0));  // audio and video renderer
  EXPECT_EQ(E_ABORT, events->GetEvent(&code, &p1, &p2, 0));
}

TEST_F(ScriptedGraphTest, MissingAudioRendererClassFailsItsCreationAndLeavesTheAudioUnrendered) {
  // From here on the class cannot be created, neither by the test nor by the graph when it looks
  // for a renderer.
  script.FailClass(CLSID_DSoundRender);
  CComPtr<IBaseFilter> renderer;
  EXPECT_EQ(VFW_E_NO_AUDIO_HARDWARE, renderer.CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER));
  EXPECT_FALSE(renderer);
  // A graph of standard filters alone: the audio finds no renderer, the video plays.
  script.hasAudio = true;
  // A success code although the sound is left out, so callers that test only for failure go on
  // with the picture.
  EXPECT_EQ(VFW_S_AUDIO_NOT_RENDERED, graph->RenderFile(u"/recordings/DV/DV.MPG", nullptr));
  // Lifting the block must work at once; the earlier failure may not be remembered.
  script.AllowClass(CLSID_DSoundRender);
  EXPECT_EQ(S_OK, renderer.CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER));
}

TEST_F(ScriptedGraphTest, AviSplitterGivesVideoOnPinZeroAndAudioOnPinOne) {
  // Set before the file is rendered, so the backend presents it as an AVI file and the AVI
  // splitter accepts it.
  script.container = MEDIASUBTYPE_Avi;
  CComPtr<IBaseFilter> splitter = Create(CLSID_AviSplitter);
  ASSERT_EQ(S_OK, graph->AddFilter(splitter, u"AVI Splitter"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_MPEG4VideoDecoder), u"Korvanta MPEG Video Decoder"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_VideoRenderer), u"Video Renderer"));
  // No audio renderer was added, yet plain S_OK is expected, so the graph has to supply what the
  // sound on pin 1 needs.
  ASSERT_EQ(S_OK, graph->RenderFile(u"/recordings/DV/DV0.AVI", nullptr));
  const struct {
    int pin;
    GUID major;
  } expected[] = {{0, MEDIATYPE_Video}, {1, MEDIATYPE_Audio}};
  for (const auto& e : expected) {
    CComPtr<IPin> pin = GetPin(splitter, PINDIR_OUTPUT, e.pin);
    ASSERT_TRUE(pin);
    AM_MEDIA_TYPE type;
    ASSERT_EQ(S_OK, pin->ConnectionMediaType(&type));
    EXPECT_EQ(e.major, type.majortype);
    // The format block belongs to the caller and is freed in every round.
    FreeMediaType(type);
  }
  CComPtr<IBasicVideo> basic;
  ASSERT_EQ(S_OK, graph.QueryInterface(&basic));
  LONG width = 0, height = 0;
  ASSERT_EQ(S_OK, basic->GetVideoSize(&width, &height));
  EXPECT_EQ(352, width);
  EXPECT_EQ(288, height);
  REFTIME perFrame = 0;
  ASSERT_EQ(S_OK, basic->get_AvgTimePerFrame(&perFrame));
  EXPECT_DOUBLE_EQ(0.04, perFrame);
}

TEST_F(ScriptedGraphTest, VideoWindowIsAChildOfTheOwnerAndPassesInputToTheDrain) {
  EXPECT_EQ(E_NOINTERFACE, video->put_Owner(reinterpret_cast<OAHWND>(window.m_hWnd)));  // no video renderer yet
  BuildReviewGraph();
  ASSERT_EQ(S_OK, video->put_Owner(reinterpret_cast<OAHWND>(window.m_hWnd)));
  ASSERT_EQ(S_OK, video->put_MessageDrain(reinterpret_cast<OAHWND>(window.m_hWnd)));
  ASSERT_EQ(S_OK, video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS));
  // Turned off so that the window's visibility depends on put_Visible alone.
  ASSERT_EQ(S_OK, video->put_AutoShow(OAFALSE));
  ASSERT_EQ(S_OK, video->SetWindowPosition(10, 20, 176, 144));
  LONG left, top, width, height;
  ASSERT_EQ(S_OK, video->GetWindowPosition(&left, &top, &width, &height));
  EXPECT_EQ((std::vector<LONG>{10, 20, 176, 144}), (std::vector<LONG>{left, top, width, height}));

  // A child counts as visible only while its parent is, so the owner is shown before the pane is
  // checked.
  window.ShowWindow(SW_SHOW);
  ASSERT_EQ(S_OK, video->put_Visible(OATRUE));  // auto-show would wait for the first picture
  CWnd* pane = window.GetWindow(GW_CHILD);
  ASSERT_TRUE(pane);
  CRect rect;
  pane->GetClientRect(&rect);
  EXPECT_EQ(176, rect.Width());
  EXPECT_TRUE(pane->IsWindowVisible());
  uitest::Click(pane->m_hWnd, CPoint(5, 6));
  uitest::KeyDown(pane->m_hWnd, VK_SPACE);
  // Waits for the last message of the click and for the key; the button press must have come by
  // then.
  ASSERT_TRUE(uitest::PumpUntil([&] { return window.Count(WM_LBUTTONUP) == 1 && window.Count(WM_KEYDOWN) == 1; }));
  EXPECT_EQ(1, window.Count(WM_LBUTTONDOWN));
  for (const auto& posted : window.received) {
    if (posted.message == WM_LBUTTONDOWN) {
      // The point arrives in the pane's own coordinates. Translated to the owner it would be 15,
      // 26, as the pane sits at 10, 20.
      EXPECT_EQ(MAKELPARAM(5, 6), posted.lParam);
    }
  }

  ASSERT_EQ(S_OK, video->put_Visible(OAFALSE));
  LONG visible = OATRUE;
  ASSERT_EQ(S_OK, video->get_Visible(&visible));
  EXPECT_EQ(OAFALSE, visible);
  EXPECT_FALSE(pane->IsWindowVisible());
  // Without an owner the pane is no longer a child of the test window.
  ASSERT_EQ(S_OK, video->put_Owner(0));
  EXPECT_FALSE(window.GetWindow(GW_CHILD));
}

// A base-class filter that notes the state calls it gets.
class StateNotingFilter : public CBaseFilter {
 public:
  StateNotingFilter()
      : CBaseFilter("state noting", nullptr, &m_lock, platform::GuidFromText("{3C8E1D52-7B46-4A0F-9E21-5D6A0B7C4F19}")) {}
  // Without pins there is nothing to connect or stream, which leaves the state calls as the
  // filter's whole part in the graph.
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }
  STDMETHOD(Pause)() override {
    // Noted before the base class is called, so the text shows the order in which the calls
    // arrived.
    calls += "pause ";
    return CBaseFilter::Pause();
  }
  STDMETHOD(Run)(REFERENCE_TIME start) override {
    calls += "run ";
    return CBaseFilter::Run(start);
  }
  STDMETHOD(Stop)() override {
    calls += "stop ";
    return CBaseFilter::Stop();
  }
  // One word and a space for each call, for example "pause run ". Tests clear it between steps.
  std::string calls;

 private:
  CCritSec m_lock;
};

// As every graph does, a run from the stopped state pauses each filter before it runs it, whatever the
// filter's own Run does; a run from the paused state only runs it.
TEST_F(ScriptedGraphTest, ARunFromTheStoppedStatePausesEachFilterFirst) {
  // The raw pointer is for reading the notes; the smart pointer takes over the first reference and
  // keeps the filter alive after its removal.
  auto* filter = new StateNotingFilter;
  CComPtr<IBaseFilter> held;
  held.Attach(filter);
  ASSERT_EQ(S_OK, graph->AddFilter(filter, u"Noting"));
  ASSERT_EQ(S_OK, control->Run());
  // The test asked for a run and nothing else, so the pause came from the graph.
  EXPECT_EQ("pause run ", filter->calls);
  filter->calls.clear();
  ASSERT_EQ(S_OK, control->Pause());
  ASSERT_EQ(S_OK, control->Run());
  ASSERT_EQ(S_OK, control->Stop());
  // The one pause here is the explicit call; the run from the paused state must not add a second.
  EXPECT_EQ("pause run stop ", filter->calls);
  ASSERT_EQ(S_OK, graph->RemoveFilter(filter));
}

TEST_F(ScriptedGraphTest, NoRunningObjectTable) {
  // Starts as a value that is not null, so the check below proves that the failing call cleared
  // the pointer.
  IRunningObjectTable* table = reinterpret_cast<IRunningObjectTable*>(1);
  EXPECT_TRUE(FAILED(GetRunningObjectTable(0, &table)));
  EXPECT_EQ(nullptr, table);
}

}  // namespace
