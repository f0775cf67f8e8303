// The review player's playback over graphs of the scripted backend: seeking by recording time with the
// parking between sections, stepping, playing to the end, the rates and their emulation, the remote session,
// the graph's events, the time slider and the time bar, and the building of the MPEG-1/2 and MPEG-4 graphs
// with their decoder scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mpxfixture.h"
#include "playerwindowfixture.h"
#include "platform/base/registry.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvplayerreview.h"
#include "videolink/record/dvcontrolscript.h"
#include "videolink/player/videolinkmodule.h"

struct DvPlayerPlaybackProbe {
  static LONGLONG Frame(CDvPlayerReview& p) { return p.m_llCurrentFrame; }
  static LONGLONG FrameCount(CDvPlayerReview& p) { return p.m_llFrameCount; }
  static int File(CDvPlayerReview& p) { return p.m_nCurrentFile; }
  static BOOL Emulated(CDvPlayerReview& p) { return p.m_bArtificialRate; }
  static double Step(CDvPlayerReview& p) { return p.m_dArtificialStep; }
  static double Rate(CDvPlayerReview& p) { return p.m_dRate; }
  static BOOL NoVideo(CDvPlayerReview& p) { return p.m_bNoVideo; }
  static IGraphBuilder* Graph(CDvPlayerReview& p) { return p.m_pGraph; }
  static IMediaSeeking* Seeking(CDvPlayerReview& p) { return p.m_pMediaSeeking; }
  static BOOL RemoveAudio(CDvPlayerReview& p) { return p.RemoveAudioRenderFlt(); }
  static BOOL InsertAudio(CDvPlayerReview& p) { return p.InsertAudioRenderFlt(); }
  static CSliderCtrl& Slider(CDvPlayerReview& p) { return p.m_wndTimeSlider; }
  static CString TimeText(CDvPlayerReview& p) {
    CString text;
    if (p.m_wndTimeBar.m_hWnd) p.m_wndTimeBar.GetDlgItemText(13, text);
    return text;
  }
  // The state of a command's button, as the refresh timer leaves it.
  static UINT ButtonStyle(CDvPlayerReview& p, UINT id) {
    for (CToolBar* bar : {static_cast<CToolBar*>(&p.m_wndTransportBar), static_cast<CToolBar*>(&p.m_wndFrameBar)}) {
      if (!bar->m_hWnd) continue;
      for (int i = 0; i < 6; ++i) {
        UINT found = 0, style = 0;
        int image = 0;
        bar->GetButtonInfo(i, found, style, image);
        if (found == id) return bar->GetButtonStyle(i);
      }
    }
    ADD_FAILURE() << "no button " << id;
    return 0;
  }
};

namespace {

using Probe = DvPlayerPlaybackProbe;
using vltest::At;

constexpr UINT kPlay = 32794, kPause = 32795, kRewind = 32796, kForward = 32797;
constexpr UINT kQuarter = 32798, kHalf = 32799, kOne = 32806, kTwo = 32800, kFour = 32801, kEight = 32802;
constexpr UINT kFramePrev = 32804, kFrameNext = 32805;

class Session : public platform::SystemInfo {
 public:
  bool remote = false;
  bool IsRemoteSession() override { return remote; }
};

// Media time of a frame at 25 frames per second.
LONGLONG MediaTime(LONGLONG frame) { return static_cast<LONGLONG>(std::floor(frame / 25.0 * 10'000'000 + 0.5)); }

class PlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::ClearScripts();
    vltest::UserSettingsFolder();
    platform::SetClock(&m_clock);
    platform::SetSystemInfo(&m_session);
    platform::media::UseScriptedBackend(&m_script);
    m_script.duration = 100'000'000;
    videolink::SetDecoderScriptFolderForTesting((m_scripts.path() + "/").c_str());
    WriteScript("MPEG2LoadRevDec.bat");
    WriteScript("MPEG4LoadDec.bat");
    std::filesystem::create_directories(m_folder / "DV");
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "Besitzer", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100),
                                 nullptr, 0));
  }
  void TearDown() override {
    if (m_player && m_player->IsWindowDisplayed()) m_player->SendMessage(WM_CLOSE);
    m_player.reset();
    m_owner.DestroyWindow();
    vltest::RestoreSurroundings();
    std::filesystem::remove(vltest::UserSettingsFolder() + KvtGetAppIniFileName());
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

  // Two sections of 100 frames at 25 frames per second: [0 s, 3.96 s] (file frames 0 to 99) and
  // [10 s, 13.96 s] (file frames 100 to 199), so 200 video frames with a gap between 3.96 s and 10 s.
  std::string Mpeg12Recording(bool mpeg1 = false) {
    testsupport::WriteBytes(m_folder / "DV/dv.mpg", (mpeg1 ? vltest::Mpeg1Start() : vltest::Mpeg2Start(0)) +
                                                         std::string(4096, '\0'));
    const std::string index = m_folder / "DV/DV.MPX";
    testsupport::WriteBytes(index, vltest::Mpx2(0.04, {{0, 0.0, 0}, {99, 3.96, 2}, {100, 10.0, 0}, {199, 13.96, 2}}));
    m_script.container = mpeg1 ? MEDIASUBTYPE_MPEG1System : MEDIASUBTYPE_MPEG2_PROGRAM;
    return index;
  }
  // Two sections ([1 s, 5 s] and [10 s, 12 s]) over three AVI files on a clock of 25 frames per second.
  std::string Mpeg4Recording() {
    for (const char* name : {"DV0.AVI", "DV1.AVI", "DV2.AVI"}) testsupport::WriteBytes(m_folder / (std::string("DV/") + name), "RIFF");
    const std::string index = m_folder / "DV/DV.MPX";
    testsupport::WriteBytes(index, vltest::Mpx3(0.04, 0.0, 0, {{1.0, 5.0}, {10.0, 12.0}},
                                                {{0, 0, 100, "DV0.AVI"}, {100, 0, 150, "DV1.AVI"},
                                                 {250, 0, 100, "DV2.AVI"}}));
    m_script.container = MEDIASUBTYPE_Avi;
    return index;
  }

  CDvPlayerReview& Make(BOOL browse = FALSE) {
    m_player = std::make_unique<CDvPlayerReview>(&m_owner, "Reviewing Aufnahme", "", browse);
    return *m_player;
  }
  CDvPlayerReview& Open(const std::string& index, BOOL browse = FALSE) {
    CDvPlayerReview& player = Make(browse);
    EXPECT_TRUE(player.Initialize(index.c_str()));
    uitest::PumpMessages();
    return player;
  }
  void Command(UINT id) { m_player->SendMessage(WM_COMMAND, id); }
  void Tick() { m_player->SendMessage(WM_TIMER, 1); }
  void Advance(ULONGLONG ms) {
    m_clock.Advance(ms);
    m_script.Update();
  }
  bool Visible() { return m_player->IsRenderWinVisible() != FALSE; }
  LONGLONG Stop() { return vltest::StopPosition(Probe::Seeking(*m_player)); }
  bool InGraph(const char16_t* name) { return vltest::InGraph(Probe::Graph(*m_player), name); }
  double GraphRate() { return vltest::GraphRate(Probe::Seeking(*m_player)); }

  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}};
  Session m_session;
  platform::media::MediaScript m_script;
  testsupport::TempFolder m_folder{"dvplayback"};
  testsupport::TempFolder m_scripts{"dvcontrol"};
  CWnd m_owner;
  std::unique_ptr<CDvPlayerReview> m_player;
  vltest::AssertCounter m_asserts;
};

// ---- seeking and parking ----

TEST_F(PlaybackTest, ASeekIntoTheGapParksOnTheNearestBoundaryAndKeepsTheTimeAsked) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  EXPECT_TRUE(player.IsWindowDisplayed());
  EXPECT_TRUE(player.IsWindowVisible());
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(Probe::FrameCount(player), 200);
  EXPECT_EQ(player.GetTickCount(), At(0.0));

  ASSERT_TRUE(player.Seek(At(2.0)));
  EXPECT_EQ(Probe::Frame(player), 50);
  EXPECT_EQ(player.GetTickCount(), At(2.0));

  // From an earlier time: the end of the earlier section, whose last frame is never shown.
  ASSERT_TRUE(player.Seek(At(6.0)));
  EXPECT_TRUE(Probe::NoVideo(player));
  EXPECT_EQ(Probe::Frame(player), 98);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(player.GetTickCount(), At(6.0));
  // Once parked, another time of the gap changes nothing.
  ASSERT_TRUE(player.Seek(At(8.0)));
  EXPECT_EQ(Probe::Frame(player), 98);
  EXPECT_EQ(player.GetTickCount(), At(6.0));

  // Into the later section: the picture comes back, paused as before.
  ASSERT_TRUE(player.Seek(At(12.0)));
  EXPECT_FALSE(Probe::NoVideo(player));
  EXPECT_TRUE(Visible());
  EXPECT_EQ(Probe::Frame(player), 150);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(player.GetTickCount(), At(12.0));

  // From a later time: the begin of the later section.
  ASSERT_TRUE(player.Seek(At(7.0)));
  EXPECT_EQ(Probe::Frame(player), 100);
  EXPECT_EQ(player.GetTickCount(), At(7.0));
  EXPECT_FALSE(Visible());

  // Running when parked: running again when the picture returns.
  player.Play();
  ASSERT_EQ(player.GetPlayBackState(), State_Running);
  ASSERT_TRUE(player.Seek(At(1.0)));
  EXPECT_TRUE(Visible());
  EXPECT_EQ(Probe::Frame(player), 25);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(PlaybackTest, ASeekBeforeInitializeOrAfterClosingChangesNothing) {
  CDvPlayerReview& player = Make();
  EXPECT_FALSE(player.Seek(At(1.0)));
  EXPECT_FALSE(player.Initialize(""));
  EXPECT_FALSE(player.Initialize((m_folder / "DV/missing.mpx").c_str()));
  ASSERT_TRUE(player.Initialize(Mpeg12Recording().c_str()));
  player.SendMessage(WM_CLOSE);
  EXPECT_FALSE(player.IsWindowDisplayed());
  EXPECT_FALSE(player.Seek(At(1.0)));
}

// ---- stepping, the stop position and the end ----

TEST_F(PlaybackTest, SteppingPassesTheLastFrameOfASectionAndStopsAtItsEnd) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  player.Seek(At(97 * 0.04 + 0.01));
  ASSERT_EQ(Probe::Frame(player), 97);
  EXPECT_EQ(Stop(), MediaTime(99));
  Command(kFrameNext);
  EXPECT_EQ(Probe::Frame(player), 98);
  Command(kFrameNext);
  EXPECT_EQ(Probe::Frame(player), 100);
  EXPECT_EQ(Stop(), MediaTime(199));
  LONGLONG position = 0;
  Probe::Seeking(player)->GetCurrentPosition(&position);
  EXPECT_EQ(position, MediaTime(100));
  Command(kFramePrev);
  EXPECT_EQ(Probe::Frame(player), 98);
  EXPECT_EQ(Stop(), MediaTime(99));
}

// A seek by time lands on the frame of that time. On the last frame of a section, which is never shown, it
// stays in the section of the time asked for (its frame before), whichever way it came: the next section's
// first frame lies after the recording's pause, seconds later.
TEST_F(PlaybackTest, ASeekOntoTheLastFrameOfASectionStaysInThatSection) {
  const struct {
    const char* kind;
    double from, to;  // the time shown before and the time asked for, seconds after At(0)
    double shown;     // the time shown then
  } cases[] = {
      {"mpeg2", 0.0, 3.96, 3.92},
      {"mpeg2", 12.0, 3.96, 3.92},
      // The recording's last frame is shown.
      {"mpeg2", 0.0, 13.96, 13.96},
      {"mpeg4", 1.0, 4.99, 4.96},
      {"mpeg4", 11.0, 4.99, 4.96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " from " << c.from << " to " << c.to);
    const std::string kind = c.kind;
    CDvPlayerReview& player = Open(kind == "mpeg4" ? Mpeg4Recording() : Mpeg12Recording());
    ASSERT_TRUE(player.Seek(At(c.from)));
    ASSERT_TRUE(player.Seek(At(c.to)));
    EXPECT_FALSE(Probe::NoVideo(player));
    EXPECT_EQ(player.GetTickCount(), At(c.shown)) << player.GetTickCount().AsString(17);
    player.SendMessage(WM_CLOSE);
    m_player.reset();
  }
}

TEST_F(PlaybackTest, PlayingToTheEndPausesOnTheLastFrameAndDisablesPlay) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  player.Seek(At(13.0));
  player.Play();
  Advance(2000);
  Tick();
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(Probe::Frame(player), 199);
  EXPECT_EQ(Probe::Slider(player).GetPos(), 199);
  EXPECT_TRUE(Probe::ButtonStyle(player, kPlay) & TBBS_DISABLED);
  player.Play();
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
}

TEST_F(PlaybackTest, TheCommandsAreEnabledByTheCurrentFrame) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  const struct {
    double seconds;  // after At(0), or -1 for the end
    bool running;
    bool play, playChecked, pause, pauseChecked, rewind, forward;
  } cases[] = {
      {0.0, false, true, false, true, true, false, true},
      {2.0, false, true, false, true, true, true, true},
      {2.0, true, true, true, true, false, true, true},
      {-1, false, false, false, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << (c.running ? " running" : " paused"));
    if (c.seconds < 0) {
      Command(kForward);
    } else {
      player.Seek(At(c.seconds));
    }
    if (c.running) player.Play(); else player.Pause();
    Tick();
    auto enabled = [&](UINT id) { return !(Probe::ButtonStyle(player, id) & TBBS_DISABLED); };
    auto checked = [&](UINT id) { return (Probe::ButtonStyle(player, id) & TBBS_CHECKED) != 0; };
    EXPECT_EQ(enabled(kPlay), c.play);
    EXPECT_EQ(checked(kPlay), c.playChecked);
    EXPECT_EQ(enabled(kPause), c.pause);
    EXPECT_EQ(checked(kPause), c.pauseChecked);
    EXPECT_EQ(enabled(kRewind), c.rewind);
    EXPECT_EQ(enabled(kFramePrev), c.rewind);
    EXPECT_EQ(enabled(kForward), c.forward);
    EXPECT_EQ(enabled(kFrameNext), c.forward);
    player.Pause();
  }
  Command(kRewind);
  EXPECT_EQ(Probe::Frame(player), 0);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
}

// ---- rates ----

TEST_F(PlaybackTest, RatesArePlayedByTheGraphOrEmulatedByKindAndSession) {
  const struct {
    const char* kind;
    bool remote;
    std::vector<double> emulated, played;
  } cases[] = {
      {"mpeg4", false, {4, 8}, {0.25, 0.5, 1, 2}},
      {"mpeg2", false, {0.25, 0.5, 2, 4, 8}, {1}},
      {"mpeg2", true, {0.25, 0.5, 2, 4, 8}, {1}},
      {"mpeg1", false, {}, {0.25, 0.5, 1, 2, 4, 8}},
      {"mpeg1", true, {0.25, 0.5, 2, 4, 8}, {1}},
  };
  const UINT commands[] = {kQuarter, kHalf, kOne, kTwo, kFour, kEight};
  const double rates[] = {0.25, 0.5, 1, 2, 4, 8};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.remote ? " remote" : ""));
    m_session.remote = c.remote;
    const std::string kind = c.kind;
    Open(kind == "mpeg4" ? Mpeg4Recording() : Mpeg12Recording(kind == "mpeg1"));
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(rates[i]);
      Command(commands[i]);
      EXPECT_EQ(Probe::Rate(*m_player), rates[i]);
      const bool emulated = std::find(c.emulated.begin(), c.emulated.end(), rates[i]) != c.emulated.end();
      EXPECT_EQ(Probe::Emulated(*m_player) != FALSE, emulated);
      if (!emulated) {
        EXPECT_EQ(GraphRate(), rates[i]);
      }
      // MPEG-1 above twice the speed plays without sound; the renderer comes back at 2 or below.
      if (kind == "mpeg1" && !c.remote) {
        EXPECT_EQ(InGraph(u"Default DirectSound Device"), rates[i] <= 2);
      }
      Command(kOne);
    }
    m_player->SendMessage(WM_CLOSE);
    m_player.reset();
  }
}

TEST_F(PlaybackTest, TheActiveRateChosenAgainGivesNormalSpeed) {
  CDvPlayerReview& player = Open(Mpeg12Recording(true));
  Command(kTwo);
  EXPECT_EQ(Probe::Rate(player), 2.0);
  EXPECT_EQ(GraphRate(), 2.0);
  Command(kTwo);
  EXPECT_EQ(Probe::Rate(player), 1.0);
  EXPECT_EQ(GraphRate(), 1.0);
}

TEST_F(PlaybackTest, TheEmulatedStepAdvancesWholeFramesPerTick) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  player.Seek(At(1.0));
  player.Play();
  Command(kQuarter);
  EXPECT_NEAR(Probe::Step(player), 0.7571969696969697, 1e-12);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  const LONGLONG before = Probe::Frame(player);
  Tick();
  EXPECT_EQ(Probe::Frame(player), before + 1);
  Command(kEight);
  EXPECT_NEAR(Probe::Step(player), 24.230303030303030, 1e-12);
  Tick();
  EXPECT_EQ(Probe::Frame(player), before + 25);
  // Paused, the timer moves nothing.
  player.Pause();
  Tick();
  EXPECT_EQ(Probe::Frame(player), before + 25);
}

TEST_F(PlaybackTest, ARateSetWithoutVideoAppliesWhenThePictureReturns) {
  CDvPlayerReview& player = Open(Mpeg12Recording(true));
  player.Seek(At(6.0));
  ASSERT_TRUE(Probe::NoVideo(player));
  Command(kTwo);
  EXPECT_EQ(GraphRate(), 1.0);
  player.Seek(At(11.0));
  EXPECT_EQ(GraphRate(), 2.0);
  EXPECT_EQ(Probe::Rate(player), 2.0);
}

// ---- remote session ----

TEST_F(PlaybackTest, ARemoteSessionLosesTheLastFramesAndAddsNoSoundDevice) {
  m_session.remote = true;
  CDvPlayerReview& player = Open(Mpeg12Recording());
  EXPECT_EQ(Probe::FrameCount(player), 185);
  EXPECT_FALSE(InGraph(u"Default DirectSound Device"));
  EXPECT_TRUE(InGraph(u"Korvanta Video Renderer"));
  player.SendMessage(WM_CLOSE);
  m_player.reset();
  Open(Mpeg4Recording());
  EXPECT_FALSE(InGraph(u"Default DirectSound Device"));
  m_player->SendMessage(WM_CLOSE);
  m_player.reset();

  // The renderer is still made, and its absence still stops the building.
  m_script.FailClass(CLSID_DSoundRender);
  EXPECT_FALSE(Make().Initialize(Mpeg12Recording().c_str()));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(Make().Initialize(Mpeg4Recording().c_str()));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{VideolinkLoadString(23790).GetString()});
}

// ---- events, slider, mouse and time bar ----

TEST_F(PlaybackTest, ACompletionCrossesToTheNextSectionAndAtTheLastFramePauses) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  player.Seek(At(3.0));
  player.Play();
  Advance(3000);  // to the stop position at the section's end
  uitest::PumpMessages();
  EXPECT_EQ(Probe::Frame(player), 100);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  EXPECT_EQ(Stop(), MediaTime(199));
  Advance(5000);
  uitest::PumpMessages();
  EXPECT_EQ(Probe::Frame(player), 199);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
}

// A video file that ends before what its index names (a cut or damaged recording): the completion at the
// file's end plays on once, which completes at once where the file ends, and the player pauses there
// instead of playing on again and again. A seek back then plays on across the section's end as before.
TEST_F(PlaybackTest, AVideoFileShorterThanItsIndexPausesWhereTheFileEnds) {
  for (const bool mpeg1 : {true, false}) {
    SCOPED_TRACE(mpeg1 ? "MPEG-1" : "MPEG-2");
    CDvPlayerReview& player = Open(Mpeg12Recording(mpeg1));
    m_script.duration = MediaTime(60);  // the file holds frames 0 to 60 of the first section's 100
    player.Seek(At(1.0));
    player.Play();
    Advance(2000);
    // Each pump hands the completions queued now; a player that plays on for ever is running still.
    for (int pump = 0; pump < 4; ++pump) uitest::PumpMessages();
    EXPECT_EQ(player.GetPlayBackState(), State_Paused);
    EXPECT_EQ(Probe::Frame(player), 60);
    m_script.duration = 100'000'000;
    player.Seek(At(3.0));
    player.Play();
    Advance(1000);
    uitest::PumpMessages();
    EXPECT_EQ(Probe::Frame(player), 100);
    EXPECT_EQ(player.GetPlayBackState(), State_Running);
    player.SendMessage(WM_CLOSE);
  }
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(PlaybackTest, TheSliderPausesWhileDraggedAndTheMouseToggles) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  player.Play();
  CSliderCtrl& slider = Probe::Slider(player);
  auto scroll = [&](UINT code, int position) {
    slider.SetPos(position);
    player.SendMessage(WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(slider.m_hWnd));
  };
  scroll(SB_THUMBTRACK, 40);
  EXPECT_TRUE(player.GetTrackingState());
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(Probe::Frame(player), 40);
  scroll(SB_THUMBPOSITION, 60);
  EXPECT_EQ(Probe::Frame(player), 40);
  scroll(SB_ENDSCROLL, 70);
  EXPECT_FALSE(player.GetTrackingState());
  EXPECT_EQ(Probe::Frame(player), 70);

  player.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  player.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
}

TEST_F(PlaybackTest, TheTimeBarShowsTheTimeGivenOutsideBrowseMode) {
  CDvPlayerReview& player = Open(Mpeg12Recording());
  player.RefreshTime(CSDateTime(2000, 12, 25, 10, 33, 25, 234));
  EXPECT_EQ(Probe::TimeText(player), "2000-12-25 10:33:25.234");
  player.SendMessage(WM_CLOSE);
  m_player.reset();
  CDvPlayerReview& browse = Open(Mpeg12Recording(), TRUE);
  browse.RefreshTime(CSDateTime(2000, 12, 25, 10, 33, 25, 234));
  EXPECT_EQ(Probe::TimeText(browse), "");
}

// ---- building ----

TEST_F(PlaybackTest, TheMpeg12GraphsHoldTheirFiltersAndRunTheScriptInItsFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  Open(Mpeg12Recording());
  EXPECT_TRUE(InGraph(u"Elecard Audio Null"));
  for (const char16_t* name : {u"Korvanta MPEG Splitter", u"Korvanta MPEG Video Decoder", u"Moonlight Odio Dekoda",
                               u"Default DirectSound Device", u"Korvanta Video Renderer"}) {
    EXPECT_TRUE(InGraph(name));
  }
  EXPECT_EQ(ScriptRuns("MPEG2LoadRevDec.bat"), m_scripts.path() + "\n");
  EXPECT_EQ(std::filesystem::current_path(), before);
  // Removing the sound device twice, and putting it in while it is there.
  EXPECT_FALSE(Probe::InsertAudio(*m_player));
  EXPECT_TRUE(Probe::RemoveAudio(*m_player));
  EXPECT_FALSE(Probe::RemoveAudio(*m_player));
  EXPECT_TRUE(Probe::InsertAudio(*m_player));
  EXPECT_TRUE(InGraph(u"Default DirectSound Device"));
  m_player->SendMessage(WM_CLOSE);
  m_player.reset();

  Open(Mpeg12Recording(true));
  EXPECT_FALSE(InGraph(u"Elecard Audio Null"));
  EXPECT_TRUE(InGraph(u"Korvanta MPEG Splitter"));
}

TEST_F(PlaybackTest, AMissingScriptOrScriptFolderIsShown) {
  std::filesystem::remove(m_scripts / "MPEG2LoadRevDec.bat");
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(Make().Initialize(Mpeg12Recording().c_str()));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Failed to CreateProcess MPEG2LoadRevDec.bat!"});
  videolink::SetDecoderScriptFolderForTesting((m_folder / "DvControl/").c_str());
  uitest::AnswerMessageBox(IDOK);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(Make().Initialize(Mpeg12Recording().c_str()));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            (std::vector<std::string>{"Failed to do _chdir!", "Failed to CreateProcess MPEG2LoadRevDec.bat!"}));
}

TEST_F(PlaybackTest, TheMpeg4ScriptRunsInBrowseModeUnlessTheVersionIsSixOne) {
  const struct {
    BOOL browse;
    const char* version;  // null: no version stored
    bool runs;
  } cases[] = {{FALSE, nullptr, false}, {TRUE, nullptr, true}, {TRUE, "5.2.0", true}, {TRUE, "6.1.3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.browse << " " << (c.version ? c.version : "none"));
    RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvanta Systems\\Version");
    if (c.version) {
      HKEY key;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Korvanta Systems\\Version", 0, nullptr, 0,
                                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
      RegSetValueEx(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.version), strlen(c.version) + 1);
      RegCloseKey(key);
    }
    std::filesystem::remove(m_scripts / "MPEG4LoadDec.bat.log");
    Open(Mpeg4Recording(), c.browse);
    EXPECT_EQ(!ScriptRuns("MPEG4LoadDec.bat").empty(), c.runs);
    m_player->SendMessage(WM_CLOSE);
    m_player.reset();
  }
  RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvanta Systems\\Version");
  // Missing in browse mode: the building stops without a message.
  std::filesystem::remove(m_scripts / "MPEG4LoadDec.bat");
  EXPECT_FALSE(Make(TRUE).Initialize(Mpeg4Recording().c_str()));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(PlaybackTest, AMissingSoundDeviceStopsTheMpeg4GraphBeforeTheDecoder) {
  m_script.FailClass(CLSID_DSoundRender);
  m_script.FailClass(CLSID_MPEG4VideoDecoder);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(Make().Initialize(Mpeg4Recording().c_str()));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{VideolinkLoadString(23790).GetString()});
  m_script.AllowClass(CLSID_DSoundRender);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(Make().Initialize(Mpeg4Recording().c_str()));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{VideolinkLoadString(22105).GetString()});
}

TEST_F(PlaybackTest, SwitchingAviFilesKeepsThePlayStateAndTheRate) {
  CDvPlayerReview& player = Open(Mpeg4Recording());
  // Video frame 0 is clock frame 25 of the first file, whose section goes on in the next file.
  ASSERT_TRUE(player.Seek(At(1.0)));
  EXPECT_EQ(Probe::File(player), 0);
  LONGLONG position = 0;
  Probe::Seeking(player)->GetCurrentPosition(&position);
  EXPECT_EQ(position, 25);
  EXPECT_EQ(Stop(), 99);
  player.Play();
  Command(kTwo);
  ASSERT_EQ(GraphRate(), 2.0);
  ASSERT_TRUE(player.Seek(At(4.48)));  // clock frame 112: frame 12 of the second file
  EXPECT_EQ(Probe::File(player), 1);
  Probe::Seeking(player)->GetCurrentPosition(&position);
  EXPECT_EQ(position, 12);
  EXPECT_EQ(Stop(), 25);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  EXPECT_EQ(GraphRate(), 2.0);
  EXPECT_EQ(player.GetTickCount(), At(4.48));
  // Back into the first file, paused.
  player.Pause();
  ASSERT_TRUE(player.Seek(At(2.0)));
  EXPECT_EQ(Probe::File(player), 0);
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_EQ(Probe::Frame(player), 25);
}

}  // namespace
