// The look-back player's playback over graphs of the scripted backend, on the test clock: opening the index
// of a recording in progress (retries, message 23546), the graphs of each kind with their filters and
// scripts, the timer with its index refreshes and the pending length refresh, the live end, the remote
// session, the rates and their emulation, positioning and the command states, and the no-video state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lookbackprobe.h"
#include "mpxfixture.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "playerwindowfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvplayerlookback.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dvcontrolscript.h"

namespace {

using LookBackProbe = DvPlayerLookBackProbe;
using vltest::At;

constexpr UINT kLookBackPlay = 32794, kLookBackPause = 32795, kLookBackRewind = 32796, kLookBackForward = 32797;
constexpr UINT kLookBackQuarter = 32798, kLookBackHalf = 32799, kLookBackOne = 32806, kLookBackTwo = 32800;
constexpr UINT kLookBackFour = 32801, kLookBackEight = 32802;
constexpr UINT kLookBackFramePrev = 32804, kLookBackFrameNext = 32805;
constexpr UINT_PTR kTimer = 44444;

class LookBackSession : public platform::SystemInfo {
 public:
  bool remote = false;
  bool IsRemoteSession() override { return remote; }
};

// Media time of a frame at 25 frames per second.
LONGLONG LookBackMediaTime(LONGLONG frame) { return static_cast<LONGLONG>(std::floor(frame / 25.0 * 10'000'000 + 0.5)); }

// The lines of the assertions raised while it lives.
class AssertLines {
 public:
  AssertLines() {
    s_lines.clear();
    m_previous = KvtSetAssertHook([](const char* unit, LONG line, BOOL) {
      s_lines.push_back(std::string(unit) + ":" + std::to_string(line));
      return 0;
    });
  }
  ~AssertLines() { KvtSetAssertHook(m_previous); }
  std::vector<std::string> Take() { return std::move(s_lines); }

 private:
  static inline std::vector<std::string> s_lines;
  KvtAssertHook m_previous;
};

// A command's enabled and checked state, as its update handler leaves it.
struct CommandState : public CCmdUI {
  int enabled = -1;
  int checked = -1;
  void Enable(BOOL on = TRUE) override {
    m_bEnableChanged = TRUE;
    enabled = on ? 1 : 0;
  }
  void SetCheck(int check = 1) override { checked = check; }
};

class LookBackPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::ClearScripts();
    std::filesystem::remove(vltest::UserSettingsFolder() + "DVLB.INI");
    platform::SetClock(&m_clock);
    platform::SetSystemInfo(&m_session);
    platform::media::UseScriptedBackend(&m_script);
    m_script.duration = 100'000'000;
    videolink::SetDecoderScriptFolderForTesting((m_scripts.path() + "/").c_str());
    for (const char* name : {"MPEG2LoadRevDec.bat", "MPEG2UnloadDec.bat", "MPEG4LoadDec.bat"}) WriteScript(name);
    std::filesystem::create_directories(m_folder / "DV");
    ASSERT_TRUE(m_parent.Make());
  }
  void TearDown() override {
    if (m_player && m_player->IsWindowDisplayed()) m_player->SendMessage(WM_CLOSE);
    m_player.reset();
    m_parent.DestroyWindow();
    vltest::RestoreSurroundings();
    std::filesystem::remove(vltest::UserSettingsFolder() + "DVLB.INI");
  }

  // A script that notes the folder it runs in.
  void WriteScript(const std::string& name) {
    const std::string path = m_scripts / name;
    testsupport::WriteBytes(path, "#!/bin/sh\npwd >> \"$(dirname \"$0\")/" + name + ".log\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::string ScriptRuns(const std::string& name) {
    const std::string log = m_scripts / (name + ".log");
    return std::filesystem::exists(log) ? testsupport::ReadBytes(log) : std::string();
  }

  std::string IndexPath() { return m_folder / "DV/DV.MPX"; }
  // An MPEG-1/2 recording in progress at 25 frames per second: a closed section [0 s, 3.96 s] (file frames 0
  // to 99), and the open section from 10 s holding `open` frames so far: 100 + open video frames.
  std::string Mpeg12Recording(bool mpeg1, int open) {
    testsupport::WriteBytes(m_folder / "DV/dv.mpg",
                            (mpeg1 ? vltest::Mpeg1Start() : vltest::Mpeg2Start(0)) + std::string(4096, '\0'));
    m_script.container = mpeg1 ? MEDIASUBTYPE_MPEG1System : MEDIASUBTYPE_MPEG2_PROGRAM;
    Grow(open);
    return IndexPath();
  }
  // The recorder wrote more: the open section now holds `open` frames.
  void Grow(int open) {
    testsupport::WriteBytes(IndexPath(), vltest::Mpx2(0.04, {{0, 0.0, 0},
                                                             {99, 3.96, 2},
                                                             {100, 10.0, 0},
                                                             {100 + open - 1, 10.0 + (open - 1) * 0.04, 1}}));
  }
  // Two sections ([1 s, 5 s] and [10 s, 12 s]) over three AVI files (100, 150 and 100 frames) at 25 frames
  // per second.
  std::string Mpeg4Recording() {
    for (const char* name : {"DV0.AVI", "DV1.AVI", "DV2.AVI"}) {
      testsupport::WriteBytes(m_folder / (std::string("DV/") + name), "RIFF");
    }
    testsupport::WriteBytes(IndexPath(), vltest::Mpx3(0.04, 0.0, 0, {{1.0, 5.0}, {10.0, 12.0}},
                                                      {{0, 0, 100, "DV0.AVI"}, {100, 0, 150, "DV1.AVI"},
                                                       {250, 0, 100, "DV2.AVI"}}));
    m_script.container = MEDIASUBTYPE_Avi;
    return IndexPath();
  }

  CDvPlayerLookBack& Make(int icu = 0) {
    m_player = std::make_unique<CDvPlayerLookBack>(m_document, &m_parent, "Look-back Aufnahme", icu);
    if (icu) m_player->SetICUMode(TRUE);
    return *m_player;
  }
  CDvPlayerLookBack& Open(const std::string& index, int icu = 0) {
    CDvPlayerLookBack& player = Make(icu);
    EXPECT_TRUE(player.Initialize(index.c_str()));
    uitest::PumpMessages();
    return player;
  }
  void Command(UINT id) { m_player->SendMessage(WM_COMMAND, id); }
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) m_player->SendMessage(WM_TIMER, kTimer);
  }
  // Ticks until the tick counter reaches `counter` (the tick of that counter not yet run).
  void TickTo(int counter) { Tick(counter - LookBackProbe::Ticks(*m_player)); }
  void Advance(ULONGLONG ms) {
    m_clock.Advance(ms);
    m_script.Update();
  }
  CommandState State(UINT id) {
    CommandState state;
    state.m_nID = id;
    state.DoUpdate(m_player.get(), TRUE);
    return state;
  }
  bool Visible() { return IsVideoVisible(LookBackProbe::Video(*m_player)) != FALSE; }
  static BOOL IsVideoVisible(IVideoWindow* video) { return dvplayer::IsVideoVisible(video); }
  LONGLONG StopPosition() { return vltest::StopPosition(LookBackProbe::Seeking(*m_player)); }
  LONGLONG Position() { return vltest::CurrentPosition(LookBackProbe::Seeking(*m_player)); }
  bool InGraph(const char16_t* name) { return vltest::InGraph(LookBackProbe::Graph(*m_player), name); }
  double GraphRate() { return vltest::GraphRate(LookBackProbe::Seeking(*m_player)); }

  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}};
  LookBackSession m_session;
  platform::media::MediaScript m_script;
  testsupport::TempFolder m_folder{"lookback"};
  testsupport::TempFolder m_scripts{"dvcontrol"};
  vltest::PlayerOwner m_parent;
  CDocument* const m_document = reinterpret_cast<CDocument*>(0x5eed);
  std::unique_ptr<CDvPlayerLookBack> m_player;
  AssertLines m_asserts;
};

// ---- opening ----

TEST_F(LookBackPlayback, AnIndexThatCannotBeOpenedIsTriedFourTimesThenMessage23546) {
  const CString text = VideolinkLoadString(23546);
  for (const int icu : {0, 1}) {
    SCOPED_TRACE(icu);
    // Fewer than three anchors: the recorder has not written enough yet.
    testsupport::WriteBytes(m_folder / "DV/dv.mpg", vltest::Mpeg2Start(0) + std::string(4096, '\0'));
    testsupport::WriteBytes(IndexPath(), vltest::Mpx2(0.04, {{0, 0.0, 0}, {10, 0.4, 1}}));
    CDvPlayerLookBack& player = Make(icu);
    if (!icu) uitest::AnswerMessageBox(IDOK);
    const ULONGLONG before = ::GetTickCount64();
    EXPECT_FALSE(player.Initialize(IndexPath().c_str()));
    // Four attempts, 50 ms apart on the clock.
    EXPECT_EQ(::GetTickCount64() - before, 150u);
    EXPECT_FALSE(player.IsWindowDisplayed());
    EXPECT_FALSE(player.IsWindowVisible());
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    const std::vector<CString> dialogs = uitest::TakeUnexpectedDialogs();
    if (icu) {
      // The suite's own message box, dismissed by the driver.
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(dialogs.size(), 1u);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, text);
      EXPECT_EQ(boxes[0].type & MB_TOPMOST, static_cast<UINT>(MB_TOPMOST));
      EXPECT_TRUE(dialogs.empty());
    }
    EXPECT_TRUE(ScriptRuns("MPEG2LoadRevDec.bat").empty());
  }
  EXPECT_FALSE(Make().Initialize(""));
}

TEST_F(LookBackPlayback, EachKindBuildsItsGraphWithItsScriptAndStandsPausedOnTheFirstFrame) {
  const std::string here = std::filesystem::current_path().string();
  const struct {
    int kind;
    const char* script;
    std::vector<const char16_t*> filters;
  } cases[] = {
      {0, "MPEG2UnloadDec.bat",
       {u"MPEG Splitter", u"MPEG Video Decoder", u"Moonlight Odio Dekoda", u"Default DirectSound Device",
        u"Video Renderer"}},
      {1, "MPEG2LoadRevDec.bat",
       {u"MPEG Splitter", u"MPEG Video Decoder", u"Elecard Audio Null", u"Moonlight Odio Dekoda",
        u"Default DirectSound Device", u"Video Renderer"}},
      {2, "MPEG4LoadDec.bat",
       {u"AVI Splitter", u"Korvanta MPEG Video Decoder", u"Default DirectSound Device", u"Video Renderer"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string index = c.kind == 2 ? Mpeg4Recording() : Mpeg12Recording(c.kind == 0, 100);
    CDvPlayerLookBack& player = Open(index);
    EXPECT_TRUE(player.IsWindowDisplayed());
    EXPECT_TRUE(player.IsWindowVisible());
    EXPECT_EQ(player.GetPlayBackState(), State_Paused);
    EXPECT_EQ(LookBackProbe::Frame(player), 0);
    EXPECT_EQ(LookBackProbe::Timer(player), kTimer);
    EXPECT_EQ(LookBackProbe::Ticks(player), 0);
    for (const char16_t* name : c.filters) EXPECT_TRUE(InGraph(name));
    EXPECT_EQ(InGraph(u"Elecard Audio Null"), c.kind == 1);
    // The script ran once in the scripts' folder; the process's folder did not move.
    EXPECT_EQ(ScriptRuns(c.script), m_scripts.path() + "\n");
    EXPECT_EQ(std::filesystem::current_path().string(), here);
    std::filesystem::remove(m_scripts / (std::string(c.script) + ".log"));
    player.SendMessage(WM_CLOSE);
    m_player.reset();
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

// A graph that cannot be built leaves the player showing nothing, whichever kind it was for.
TEST_F(LookBackPlayback, WithoutASoundDeviceTheGraphFailsWith23790) {
  m_script.FailClass(CLSID_DSoundRender);
  for (const int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    uitest::AnswerMessageBox(IDOK);
    CDvPlayerLookBack& player = Make();
    EXPECT_FALSE(player.Initialize(kind == 2 ? Mpeg4Recording().c_str() : Mpeg12Recording(false, 50).c_str()));
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{VideolinkLoadString(23790).GetString()});
    EXPECT_FALSE(player.IsWindowDisplayed());
    EXPECT_FALSE(player.IsWindowVisible());
    m_player.reset();
  }
  // In a remote session an MPEG-4 graph still renders the audio pin, and fails when it cannot.
  m_session.remote = true;
  uitest::AnswerMessageBox(IDOK);
  CDvPlayerLookBack& player = Make();
  EXPECT_FALSE(player.Initialize(Mpeg4Recording().c_str()));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{VideolinkLoadString(23790).GetString()});
  EXPECT_FALSE(player.IsWindowVisible());
}

// ---- the timer and the refreshes ----

TEST_F(LookBackPlayback, TheIndexIsReadAgainEveryFortiethTickOrEveryTwoHundredFortiethForMpeg2) {
  for (const bool mpeg1 : {true, false}) {
    SCOPED_TRACE(mpeg1);
    CDvPlayerLookBack& player = Open(Mpeg12Recording(mpeg1, 50));
    const int period = mpeg1 ? 40 : 240;
    EXPECT_EQ(LookBackProbe::FrameCount(player), 150);
    CSliderCtrl& line = LookBackProbe::TimeLine(player);
    EXPECT_EQ(line.GetRangeMax(), 149);
    LookBackProbe::Goto(player, 30);
    Tick();
    EXPECT_EQ(line.GetPos(), 30);
    Grow(100);
    TickTo(period);
    EXPECT_EQ(LookBackProbe::FrameCount(player), 150);
    EXPECT_FALSE(LookBackProbe::RefreshPending(player));
    Tick();
    EXPECT_EQ(LookBackProbe::Ticks(player), period + 1);
    EXPECT_EQ(LookBackProbe::FrameCount(player), 200);
    // The time line grew and kept its thumb; paused, the length refresh waits.
    EXPECT_EQ(line.GetRangeMax(), 199);
    EXPECT_EQ(line.GetPos(), 30);
    EXPECT_TRUE(LookBackProbe::RefreshPending(player));
    EXPECT_EQ(LookBackProbe::Threshold(player), 150);
    // Play runs it: MPEG-1 takes the source out and renders it again, MPEG-2 rebuilds; both go on at 30.
    Command(kLookBackPlay);
    EXPECT_FALSE(LookBackProbe::RefreshPending(player));
    EXPECT_EQ(player.GetPlayBackState(), State_Running);
    EXPECT_EQ(LookBackProbe::FramePos(player), 30);
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    player.SendMessage(WM_CLOSE);
    m_player.reset();
  }
}

TEST_F(LookBackPlayback, ThePendingLengthRefreshRunsAtOnceWhileRunningOrAtPlayOrASeekBeyondTheThreshold) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(false, 100));
  LookBackProbe::Goto(player, 120);
  Grow(150);
  // Each graph compared is held, so that a new one cannot take its address.
  CComPtr<IGraphBuilder> graph = LookBackProbe::Graph(player);
  TickTo(240);
  Tick();
  ASSERT_TRUE(LookBackProbe::RefreshPending(player));
  EXPECT_EQ(LookBackProbe::Graph(player), graph);
  // A seek below the threshold leaves it; one at the threshold rebuilds the MPEG-2 graph.
  LookBackProbe::Goto(player, 150);
  EXPECT_TRUE(LookBackProbe::RefreshPending(player));
  LookBackProbe::Goto(player, 200);
  EXPECT_FALSE(LookBackProbe::RefreshPending(player));
  EXPECT_NE(LookBackProbe::Graph(player), graph);
  EXPECT_EQ(LookBackProbe::Frame(player), 200);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);

  // Pending again: the play command runs it.
  Grow(200);
  graph = LookBackProbe::Graph(player);
  TickTo(480);
  Tick();
  ASSERT_TRUE(LookBackProbe::RefreshPending(player));
  Command(kLookBackPlay);
  EXPECT_FALSE(LookBackProbe::RefreshPending(player));
  EXPECT_NE(LookBackProbe::Graph(player), graph);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);

  // Running: the refresh runs at once and the graph plays on.
  Grow(250);
  graph = LookBackProbe::Graph(player);
  TickTo(720);
  Tick();
  EXPECT_FALSE(LookBackProbe::RefreshPending(player));
  EXPECT_NE(LookBackProbe::Graph(player), graph);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(LookBackPlayback, AnIndexThatCannotBeReadAgainIsReportedAndThePreviousOneKept) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(true, 50));
  CDvIdx* index = LookBackProbe::Index(player);
  testsupport::WriteBytes(IndexPath(), "kaputt");
  const ULONGLONG before = ::GetTickCount64();
  TickTo(40);
  Tick();
  EXPECT_EQ(m_asserts.Take(), std::vector<std::string>{"DvPlayerLookBack:1910"});
  EXPECT_EQ(::GetTickCount64() - before, 100u);
  EXPECT_EQ(LookBackProbe::Index(player), index);
  EXPECT_EQ(LookBackProbe::FrameCount(player), 150);
  // A later refresh opens the grown index.
  Grow(80);
  TickTo(80);
  Tick();
  EXPECT_TRUE(m_asserts.Take().empty());
  EXPECT_EQ(LookBackProbe::FrameCount(player), 180);
}

// ---- positioning and the live end ----

TEST_F(LookBackPlayback, ASeekStopsAtTheSectionEndAndSkipsTheLastFrameOfASection) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(true, 50));
  LookBackProbe::Goto(player, 40);
  EXPECT_EQ(StopPosition(), LookBackMediaTime(99));
  EXPECT_EQ(Position(), LookBackMediaTime(40));
  // Forwards onto the section's last frame: on into the next section.
  LookBackProbe::Goto(player, 99);
  EXPECT_EQ(LookBackProbe::Frame(player), 100);
  EXPECT_EQ(StopPosition(), LookBackMediaTime(149));
  // Out of range: nothing.
  LookBackProbe::Goto(player, 150);
  LookBackProbe::Goto(player, -1);
  EXPECT_EQ(LookBackProbe::Frame(player), 100);
}

// A seek by time onto the last frame of a closed section shows the frame before it, in the section of the
// time asked for, not the next section's first frame after the recording's pause; the live end is shown.
TEST_F(LookBackPlayback, ASeekOntoTheLastFrameOfASectionStaysInThatSection) {
  const struct {
    const char* kind;
    double from, to;  // the time shown before and the time asked for, seconds after At(0)
    double shown;     // the time shown then
  } cases[] = {
      {"mpeg1", 0.0, 3.96, 3.92},
      {"mpeg1", 11.0, 3.96, 3.92},
      {"mpeg1", 0.0, 11.96, 11.96},  // the live end
      {"mpeg4", 1.0, 4.99, 4.96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " from " << c.from << " to " << c.to);
    const std::string kind = c.kind;
    CDvPlayerLookBack& player = Open(kind == "mpeg4" ? Mpeg4Recording() : Mpeg12Recording(true, 50));
    ASSERT_TRUE(player.Seek(At(c.from)));
    ASSERT_TRUE(player.Seek(At(c.to)));
    EXPECT_FALSE(LookBackProbe::NoVideo(player));
    EXPECT_EQ(player.GetTickCount(), At(c.shown)) << player.GetTickCount().AsString(17);
    player.SendMessage(WM_CLOSE);
    m_player.reset();
  }
}

TEST_F(LookBackPlayback, AFrameLandingOnSectionEndsThreeTimesLeavesThePlayerPausedWhereItWas) {
  // Sections of one frame at 0 s, 1 s, 2 s and 3 s, then one from 4 s: video frames 0, 1, 2, 3, then 4 on.
  Mpeg12Recording(true, 50);
  testsupport::WriteBytes(IndexPath(), vltest::Mpx2(0.04, {{0, 0.0, 0},
                                                           {0, 0.0, 2},
                                                           {1, 1.0, 0},
                                                           {1, 1.0, 2},
                                                           {2, 2.0, 0},
                                                           {2, 2.0, 2},
                                                           {3, 3.0, 0},
                                                           {3, 3.0, 2},
                                                           {4, 4.0, 0},
                                                           {60, 6.24, 2}}));
  CDvPlayerLookBack& player = Open(IndexPath());
  ASSERT_EQ(LookBackProbe::FrameCount(player), 61);
  Command(kLookBackPlay);
  const LONGLONG position = Position();
  LookBackProbe::Goto(player, 1);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(Position(), position);
  // Two ends in a row are passed: on to frame 4.
  LookBackProbe::Goto(player, 2);
  EXPECT_EQ(LookBackProbe::Frame(player), 4);
  EXPECT_EQ(Position(), LookBackMediaTime(4));
}

TEST_F(LookBackPlayback, PlayingPausesAtTheLiveEndAndPlayWaitsForTheNextRefresh) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(true, 50));
  LookBackProbe::Goto(player, 140);
  Command(kLookBackPlay);
  ASSERT_EQ(player.GetPlayBackState(), State_Running);
  Advance(2000);
  Tick();
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(LookBackProbe::Frame(player), 149);
  // Play stays enabled there and does nothing.
  EXPECT_EQ(State(kLookBackPlay).enabled, 1);
  EXPECT_EQ(State(kLookBackForward).enabled, 0);
  Command(kLookBackPlay);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  // The next refresh raises the count: play goes on.
  Grow(100);
  TickTo(40);
  Tick();
  Command(kLookBackPlay);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
}

// A video file that ends before what its index names: the completion there plays on once, which completes
// at once where the file ends, and the player pauses there instead of playing on again and again.
TEST_F(LookBackPlayback, AVideoFileShorterThanItsIndexPausesWhereTheFileEnds) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(false, 50));
  m_script.duration = LookBackMediaTime(60);  // the file holds frames 0 to 60 of the closed section's 100
  LookBackProbe::Goto(player, 30);
  Command(kLookBackPlay);
  ASSERT_EQ(player.GetPlayBackState(), State_Running);
  Advance(2000);
  // Each pump hands the completions queued now; a player that plays on for ever is running still.
  for (int pump = 0; pump < 4; ++pump) uitest::PumpMessages();
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(LookBackProbe::Frame(player), 60);
  // A file that holds the section: played from there, the play goes on into the open section.
  m_script.duration = 100'000'000;
  LookBackProbe::Goto(player, 90);
  Command(kLookBackPlay);
  Advance(1000);
  uitest::PumpMessages();
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  EXPECT_GE(LookBackProbe::Frame(player), 100);
}

TEST_F(LookBackPlayback, InARemoteSessionTheLiveEndIsFifteenFramesEarlierAndMpeg12HasNoSound) {
  m_session.remote = true;
  CDvPlayerLookBack& player = Open(Mpeg12Recording(true, 50));
  EXPECT_EQ(LookBackProbe::FrameCount(player), 135);
  EXPECT_EQ(LookBackProbe::TimeLine(player).GetRangeMax(), 134);
  EXPECT_FALSE(InGraph(u"Default DirectSound Device"));
  Command(kLookBackForward);
  EXPECT_EQ(LookBackProbe::Frame(player), 134);
  // Rates of MPEG-1 are emulated in a remote session.
  EXPECT_FALSE(LookBackProbe::SetRate(player, 2.0));
  EXPECT_TRUE(LookBackProbe::Emulated(player));
}

TEST_F(LookBackPlayback, ToStartAndToEndClearResyncAndTheCommandStatesFollowTheFrame) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(true, 50));
  player.SetCanResync(TRUE);
  Command(kLookBackForward);
  EXPECT_EQ(LookBackProbe::Frame(player), 149);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_FALSE(player.GetCanResync());
  EXPECT_EQ(LookBackProbe::TimeLine(player).GetPos(), 149);
  player.SetCanResync(TRUE);
  Command(kLookBackRewind);
  EXPECT_EQ(LookBackProbe::Frame(player), 15);
  EXPECT_FALSE(player.GetCanResync());

  const struct {
    LONGLONG frame;
    int rewind, prev, next, pause;
  } cases[] = {{0, 0, 0, 1, 1}, {15, 0, 1, 1, 1}, {16, 1, 1, 1, 1}, {148, 1, 1, 1, 1}, {149, 1, 1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    LookBackProbe::Goto(player, c.frame);
    EXPECT_EQ(LookBackProbe::FramePos(player), c.frame);
    EXPECT_EQ(State(kLookBackRewind).enabled, c.rewind);
    EXPECT_EQ(State(kLookBackFramePrev).enabled, c.prev);
    EXPECT_EQ(State(kLookBackFrameNext).enabled, c.next);
    EXPECT_EQ(State(kLookBackForward).enabled, c.next);
    EXPECT_EQ(State(kLookBackPause).enabled, c.pause);
    EXPECT_EQ(State(kLookBackPause).checked, c.pause);
    EXPECT_EQ(State(kLookBackPlay).enabled, 1);
    EXPECT_EQ(State(kLookBackPlay).checked, 0);
  }
  LookBackProbe::Goto(player, 20);
  player.SetTrackingState(TRUE);
  Command(kLookBackPlay);
  EXPECT_EQ(State(kLookBackPlay).checked, 1);
  EXPECT_EQ(State(kLookBackPause).checked, 0);
  EXPECT_FALSE(player.GetTrackingState());
  Command(kLookBackPause);
  Command(kLookBackFrameNext);
  EXPECT_EQ(LookBackProbe::Frame(player), 21);
  Command(kLookBackFramePrev);
  EXPECT_EQ(LookBackProbe::Frame(player), 20);
}

// ---- rates ----

TEST_F(LookBackPlayback, FastMpeg1PlaysWithoutTheSoundRendererAndOneXPutsItBack) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(true, 50));
  Command(kLookBackPlay);
  Command(kLookBackFour);
  EXPECT_DOUBLE_EQ(LookBackProbe::Rate(player), 5.0);
  EXPECT_DOUBLE_EQ(GraphRate(), 5.0);
  EXPECT_FALSE(LookBackProbe::Emulated(player));
  EXPECT_FALSE(InGraph(u"Default DirectSound Device"));
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  EXPECT_FALSE(LookBackProbe::RemoveAudio(player));
  Command(kLookBackFour);
  EXPECT_DOUBLE_EQ(LookBackProbe::Rate(player), 1.0);
  EXPECT_TRUE(InGraph(u"Default DirectSound Device"));
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  // Already there: nothing.
  EXPECT_FALSE(LookBackProbe::InsertAudio(player));
  Command(kLookBackEight);
  EXPECT_DOUBLE_EQ(GraphRate(), 10.0);
  Command(kLookBackTwo);
  EXPECT_DOUBLE_EQ(GraphRate(), 2.0);
  EXPECT_TRUE(InGraph(u"Default DirectSound Device"));
  EXPECT_EQ(State(kLookBackTwo).checked, 1);
  EXPECT_EQ(State(kLookBackTwo).enabled, 1);
}

TEST_F(LookBackPlayback, HalfSpeedMpeg2IsEmulatedWithTheGraphPausedFourFramesPerTick) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(false, 100));
  EXPECT_EQ(State(kLookBackFour).enabled, 0);
  EXPECT_EQ(State(kLookBackHalf).enabled, 1);
  LookBackProbe::Goto(player, 110);
  Command(kLookBackPlay);
  Command(kLookBackHalf);
  EXPECT_TRUE(LookBackProbe::Emulated(player));
  EXPECT_NEAR(LookBackProbe::Step(player), 3.675, 1e-9);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  OAFilterState graphState = State_Stopped;
  LookBackProbe::Control(player)->GetState(0, &graphState);
  EXPECT_EQ(graphState, State_Paused);
  EXPECT_EQ(State(kLookBackHalf).checked, 1);
  Tick();
  EXPECT_EQ(LookBackProbe::Frame(player), 114);
  Tick();
  EXPECT_EQ(LookBackProbe::Frame(player), 118);
  // A quarter is emulated too; 1x plays through the graph again.
  Command(kLookBackQuarter);
  EXPECT_NEAR(LookBackProbe::Step(player), 1.8375, 1e-9);
  Command(kLookBackOne);
  EXPECT_FALSE(LookBackProbe::Emulated(player));
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
}

TEST_F(LookBackPlayback, AnMpeg2RebuildResumesAtTheSameFrameRateAndState) {
  const struct {
    bool run;
    double rate;
  } cases[] = {{false, 1.0}, {true, 1.0}, {true, 0.5}, {false, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    CDvPlayerLookBack& player = Open(Mpeg12Recording(false, 100));
    LookBackProbe::Goto(player, 130);
    if (c.run) Command(kLookBackPlay);
    LookBackProbe::SetRate(player, c.rate);
    CComPtr<IGraphBuilder> graph = LookBackProbe::Graph(player);
    LookBackProbe::Actualize(player);
    EXPECT_NE(LookBackProbe::Graph(player), graph);
    EXPECT_EQ(LookBackProbe::FramePos(player), 130);
    EXPECT_DOUBLE_EQ(LookBackProbe::Rate(player), c.rate);
    EXPECT_EQ(LookBackProbe::Emulated(player), c.rate != 1.0);
    EXPECT_EQ(player.GetPlayBackState(), c.run ? State_Running : State_Paused);
    EXPECT_TRUE(Visible());
    player.SendMessage(WM_CLOSE);
    m_player.reset();
  }
}

TEST_F(LookBackPlayback, AFailedMpeg2RebuildShowsNoVideoAndTheNextSeekTriesAgain) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(false, 100));
  LookBackProbe::Goto(player, 130);
  m_script.FailClass(CLSID_MPEG2VideoDecoder);
  LookBackProbe::Actualize(player);
  EXPECT_TRUE(LookBackProbe::NoVideo(player));
  EXPECT_EQ(player.GetTickCount(), At(11.2));
  EXPECT_TRUE(LookBackProbe::RefreshPending(player));
  m_script.AllowClass(CLSID_MPEG2VideoDecoder);
  LookBackProbe::Goto(player, 120);
  EXPECT_FALSE(LookBackProbe::NoVideo(player));
  EXPECT_FALSE(LookBackProbe::RefreshPending(player));
  EXPECT_TRUE(Visible());
  EXPECT_EQ(LookBackProbe::FramePos(player), 120);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

// ---- the no-video state ----

TEST_F(LookBackPlayback, ASeekIntoTheGapParksShowsNoVideoAndARefreshFindsTheTimeLater) {
  CDvPlayerLookBack& player = Open(Mpeg12Recording(true, 50));
  LookBackProbe::Goto(player, 120);
  // From a later frame into the gap: the begin of the next section.
  ASSERT_TRUE(player.Seek(At(6.0)));
  EXPECT_TRUE(LookBackProbe::NoVideo(player));
  EXPECT_EQ(LookBackProbe::Frame(player), 100);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(player.GetTickCount(), At(6.0));
  // Into the same gap again: nothing moves, the time first asked for stays.
  ASSERT_TRUE(player.Seek(At(7.0)));
  EXPECT_EQ(player.GetTickCount(), At(6.0));
  // Into video: the picture again.
  ASSERT_TRUE(player.Seek(At(2.0)));
  EXPECT_FALSE(LookBackProbe::NoVideo(player));
  EXPECT_TRUE(Visible());
  EXPECT_EQ(LookBackProbe::Frame(player), 50);

  // Beyond the newest frame: parked at the live section; the refresh that finds the time recorded shows it.
  ASSERT_TRUE(player.Seek(At(12.5)));
  EXPECT_TRUE(LookBackProbe::NoVideo(player));
  Grow(100);
  TickTo(40);
  Tick();
  EXPECT_FALSE(LookBackProbe::NoVideo(player));
  EXPECT_TRUE(Visible());
  EXPECT_EQ(LookBackProbe::Frame(player), 162);

  // The play command and a frame step leave the state too.
  for (const UINT command : {kLookBackPlay, kLookBackFrameNext}) {
    ASSERT_TRUE(player.Seek(At(6.0)));
    ASSERT_TRUE(LookBackProbe::NoVideo(player));
    Command(command);
    EXPECT_FALSE(LookBackProbe::NoVideo(player));
    EXPECT_TRUE(Visible());
    Command(kLookBackPause);
  }
  player.SendMessage(WM_CLOSE);
  EXPECT_FALSE(player.Seek(At(2.0)));
}

TEST_F(LookBackPlayback, Mpeg4MovesFromFileToFileAndStopsAtEachFilesEnd) {
  CDvPlayerLookBack& player = Open(Mpeg4Recording());
  // The first section (1 s to 5 s) lies in files 0 and 1, the second (10 s to 12 s) in file 2.
  LookBackProbe::Goto(player, 30);
  EXPECT_EQ(LookBackProbe::File(player), 0);
  // The section goes on in file 1: the play stops at file 0's last frame.
  EXPECT_EQ(StopPosition(), 99);
  LookBackProbe::Goto(player, 80);
  EXPECT_EQ(LookBackProbe::File(player), 1);
  // The section ends in file 1 at 5 s: its file frame 25 is the stop position.
  EXPECT_EQ(StopPosition(), 25);
  LookBackProbe::Goto(player, 120);
  EXPECT_EQ(LookBackProbe::File(player), 2);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_TRUE(InGraph(u"AVI Splitter"));
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  // Rates above 2 are emulated for MPEG-4; 2 plays through the graph.
  EXPECT_TRUE(LookBackProbe::SetRate(player, 2.0));
  EXPECT_FALSE(LookBackProbe::Emulated(player));
  EXPECT_FALSE(LookBackProbe::SetRate(player, 5.0));
  EXPECT_TRUE(LookBackProbe::Emulated(player));
}

}  // namespace
