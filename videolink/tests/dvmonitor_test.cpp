// The live video monitor over a capture recorder of scripted devices: creation with its menu, bars and bands,
// the patient name and the tools modes, sizes, the drag by the body, "KEIN VIDEO", closing with DVMON.INI and
// the closing message to another process, the properties dialog, help, the ICU presentation, and pictures.
#include "videolink/player/dvmonitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mpxfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "playerwindowfixture.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/dshowrecorder.h"

// The monitor's window state.
struct DvMonitorProbe {
  // These accessors return references into the live monitor, not copies. Open destroys the
  // previous monitor, so a test has to take them again after each call of it.
  static CWnd& Pane(CDvMonitor& m) { return m.m_wndVideoPane; }
  static CReBar& ReBar(CDvMonitor& m) { return m.m_wndReBar; }
  static CToolBar& Playback(CDvMonitor& m) { return m.m_wndTransportBar; }
  static CToolBar& Zoom(CDvMonitor& m) { return m.m_wndZoomBar; }
  static CWnd& NameBar(CDvMonitor& m) { return m.m_wndNameBar; }
  static CWnd& TimeBar(CDvMonitor& m) { return m.m_wndClockBar; }
  static int SizeMode(CDvMonitor& m) { return m.m_nSizeMode; }
  static int ToolsMode(CDvMonitor& m) { return m.m_nToolsMode; }
  // Writes the fields only. The window keeps its size until the next size command reads them. The
  // height must not be 0, and the cast keeps the fraction: 353 by 289 gives about 1.22, where
  // integer division would give 1.
  static void SetNativeSize(CDvMonitor& m, int width, int height) {
    m.m_video.width = width;
    m.m_video.height = height;
    m.m_video.aspect = static_cast<double>(width) / height;
  }
  // Overwrites the rate that the properties dialog reports, so a test can go through several rates
  // on one running graph.
  static void SetFrameRate(CDvMonitor& m, double rate) { m.m_dFrameRate = rate; }
};

namespace {

using vltest::Band;

// Each id serves twice: sent with WM_COMMAND it sets a mode, and passed to MenuState it finds the
// item that shows the mode as checked.
constexpr UINT kAllTools = 32787, kMinimalTools = 32788, kNoTools = 32789;
constexpr UINT kHalfSize = 32791, kOriginalSize = 32792, kDoubleSize = 32793;
constexpr UINT kHelp = 32809;
const char kSection[] = "DvMonitorSettings";

// The scripted backend, the test metrics and DVMON.INI all lie outside the fixture object. SetUp
// puts them in place and TearDown takes them back, otherwise one test's devices or stored modes
// would reach the next.
class DvMonitorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // The settings file goes before a monitor exists, so a test starts from the defaults unless it
  // stores values itself. The devices are scripted and the backend is switched over before
  // MakeRecorder runs, because the recorder is initialised on them.
  void SetUp() override {
    uitest::ClearScripts();
    CoInitialize(nullptr);
    m_settings = vltest::UserSettingsFolder() + "DVMON.INI";
    std::filesystem::remove(m_settings);
    platform::media::ScriptedVideoDevice camera;
    camera.name = "USB Camera";
    camera.preview = false;
    m_script.videoDevices = {camera};
    platform::media::ScriptedAudioDevice sound;
    sound.name = "Line In";
    m_script.audioDevices = {sound};
    // The backend gets a pointer to the member, so the script has to outlive its use. TearDown
    // passes nullptr before the fixture is destroyed.
    platform::media::UseScriptedBackend(&m_script);
    vltest::UseTestMetrics();
    testsupport::WriteBytes(m_folder / "capture.ini", "");
    MakeRecorder();
  }
  // A recorder records once: each monitor gets a new one.
  void MakeRecorder() {
    // The settings file and the DV path lie in the test's own folder, so recorders made one after
    // the other in a test share both.
    m_recorder = std::make_unique<CDShowRecorder>((m_folder / "capture.ini").c_str());
    EXPECT_EQ(S_OK, m_recorder->Init((m_folder / "DV").c_str()));
  }
  // The monitor goes first because it was given a raw pointer to the recorder. The backend is
  // withdrawn once both are gone, and COM is closed last, to match the CoInitialize in SetUp.
  void TearDown() override {
    m_monitor.reset();
    m_recorder.reset();
    platform::media::UseScriptedBackend(nullptr);
    platform::ui::ResetSystemMetrics();
    std::filesystem::remove(m_settings);
    // A dialog that came up without the test expecting it is counted here and fails the test, even
    // when all its other checks passed.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    CoUninitialize();
  }

  // Made as the MPEG-4 recorder makes it; with `live`, the recorder's graph runs with the preview in the
  // monitor's pane and the preview shows (the scripted devices deliver no picture that would show it).
  CDvMonitor& Open(const char* patient = "", bool live = true) {
    // The old monitor must be gone before the recorder it points to is replaced. References from
    // an earlier Open are invalid from here on.
    m_monitor.reset();
    // Only a recorder whose graph has run is replaced. After Open with `live` false the flag stays
    // false, and the next monitor gets the same recorder again.
    if (m_recorderRan) {
      m_recorder.reset();
      MakeRecorder();
      m_recorderRan = false;
    }
    m_monitor = std::make_unique<CDvMonitor>(m_recorder.get(), nullptr, "Kaltwinde Video Monitor", patient);
    EXPECT_TRUE(m_monitor->m_hWnd);
    if (live) {
      // The graph needs the handle of the pane for its preview, so it can only run after the
      // monitor has been constructed.
      EXPECT_EQ(S_OK, m_recorder->RunGraph(m_monitor->GetVideoPane()->m_hWnd));
      m_recorderRan = true;
      // With AutoShow off, the graph's own running does not show the preview window. Its
      // visibility then depends on put_Visible alone, which the "KEIN VIDEO" test switches back
      // and forth.
      m_recorder->GetVideoWindow()->put_AutoShow(OAFALSE);
      m_recorder->GetVideoWindow()->put_Visible(OATRUE);
    }
    // Handles what creation and the graph posted, so that a test reads the settled state of the
    // window.
    uitest::PumpMessages();
    return *m_monitor;
  }
  // SendMessage returns after the close handler has finished, and the pump then delivers what it
  // posted. The monitor object stays usable, since closing only hides its window.
  void Close() {
    m_monitor->SendMessage(WM_CLOSE);
    uitest::PumpMessages();
  }
  std::vector<Band> Bands() { return vltest::Bands(DvMonitorProbe::ReBar(*m_monitor)); }
  // A key or file that does not exist reads as an empty string. The tests use this to show that
  // nothing was written.
  std::string Setting(const char* key) { return vltest::Setting(m_settings, kSection, key); }
  void Store(const char* key, const std::string& value) { vltest::Store(m_settings, kSection, key, value); }
  CRect PaneClient() { return vltest::ClientOf(DvMonitorProbe::Pane(*m_monitor)); }
  // Searches the popups of the menu bar from left to right and returns the first hit. All bits set
  // means that there is no menu or no such item. That value contains MF_GRAYED and MF_CHECKED too,
  // so whether an item exists has to be tested against the whole value.
  UINT MenuState(UINT id) {
    CMenu* menu = m_monitor->GetMenu();
    if (!menu) return 0xFFFFFFFFu;
    for (int i = 0; i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
      const UINT state = vltest::MenuState(*m_monitor, id, i);
      if (state != 0xFFFFFFFFu) return state;
    }
    return 0xFFFFFFFFu;
  }
  // The titles keep their mnemonic sign, as in "Ans&icht". A window without a menu gives an empty
  // list.
  std::vector<std::string> MenuTitles() {
    std::vector<std::string> titles;
    CMenu* menu = m_monitor->GetMenu();
    for (int i = 0; menu && i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
      CString text;
      menu->GetMenuString(i, text, MF_BYPOSITION);
      titles.emplace_back(text);
    }
    return titles;
  }
  // Reads the window's own style bit. IsWindowVisible would also ask for visible parents and so
  // would mix the state of a bar with that of the rebar around it.
  bool Shown(CWnd& window) { return (window.GetStyle() & WS_VISIBLE) != 0; }

  // Members are destroyed in reverse order: the monitor before the recorder, the recorder before
  // the script, and the folder with their files last.
  testsupport::TempFolder m_folder{"dvmon"};
  platform::media::MediaScript m_script;
  std::unique_ptr<CDShowRecorder> m_recorder;
  std::unique_ptr<CDvMonitor> m_monitor;
  std::string m_settings;
  bool m_recorderRan = false;
};

// ---- creation ----

TEST_F(DvMonitorTest, CreationMakesAVisibleTopmostFrameWithFourBandsAndTheMenuWithoutPlayback) {
  CDvMonitor& monitor = Open();
  EXPECT_TRUE(monitor.IsWindowVisible());
  EXPECT_TRUE(monitor.IsWindowDisplayed());
  EXPECT_NE(0u, monitor.GetExStyle() & WS_EX_TOPMOST);
  EXPECT_EQ(0u, monitor.GetExStyle() & WS_EX_CLIENTEDGE);
  CString caption;
  monitor.GetWindowText(caption);
  EXPECT_EQ(CString("Kaltwinde Video Monitor"), caption);

  EXPECT_EQ((std::vector<std::string>{"Ans&icht", "&Hilfe"}), MenuTitles());
  // Play and pause exist as buttons of the hidden bar, with ids 32794 and 32795, but no popup
  // holds an item for them.
  for (UINT id : {32794u, 32795u, 32808u}) EXPECT_EQ(0xFFFFFFFFu, MenuState(id)) << id;
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), MenuState(32771) & MF_GRAYED);
  for (UINT id : {kAllTools, kMinimalTools, kNoTools, kHalfSize, kOriginalSize, kDoubleSize, 32810u, kHelp})
    EXPECT_EQ(0u, MenuState(id) & MF_GRAYED) << id;
  EXPECT_EQ(static_cast<UINT>(MF_CHECKED), MenuState(kAllTools) & MF_CHECKED);
  EXPECT_EQ(static_cast<UINT>(MF_CHECKED), MenuState(kOriginalSize) & MF_CHECKED);

  // Play and pause, on the hidden playback bar, show disabled.
  CToolBar& playback = DvMonitorProbe::Playback(monitor);
  ASSERT_EQ(2, playback.GetCount());
  // Asks the bar directly for an update instead of waiting for idle time. TRUE tells it to disable
  // buttons whose command finds no handler.
  playback.OnUpdateCmdUI(&monitor, TRUE);
  for (int i = 0; i < 2; ++i) {
    UINT id = 0, style = 0;
    int image = -1;
    playback.GetButtonInfo(i, id, style, image);
    EXPECT_EQ(32794u + i, id);
    EXPECT_EQ(i, image);
    EXPECT_NE(0u, style & TBBS_GROUP);
    EXPECT_NE(0u, playback.GetButtonStyle(i) & TBBS_DISABLED) << id;
  }

  // Playback, name, zoom, time, with ids 0 to 3; all but the zoom bar hidden (no patient name).
  const std::vector<Band> bands = Bands();
  ASSERT_EQ(4u, bands.size());
  const std::vector<CWnd*> windows = {&DvMonitorProbe::Playback(monitor), &DvMonitorProbe::NameBar(monitor),
                                      &DvMonitorProbe::Zoom(monitor), &DvMonitorProbe::TimeBar(monitor)};
  // The position in the rebar, the band's id and the index in this list must all agree. Only index
  // 2, the zoom bar, may be without the hidden flag.
  for (UINT i = 0; i < 4; ++i) {
    EXPECT_EQ(windows[i]->m_hWnd, bands[i].child) << i;
    EXPECT_EQ(i, bands[i].id);
    EXPECT_EQ(i != 2, bands[i].hidden) << i;
  }
  // Hidden bands draw no title, so the zoom band's is the only one left of the four.
  EXPECT_EQ((std::vector<std::string>{"Zoom:"}), vltest::DrawnTitles(DvMonitorProbe::ReBar(monitor)));
  // The native size of the preview, with the rebar below.
  EXPECT_EQ(CSize(320, 240), PaneClient().Size());
  // The client area holds the pane and the rebar and nothing else, so their heights must add up to
  // its own.
  EXPECT_EQ(240 + dvplayer::WindowHeight(DvMonitorProbe::ReBar(monitor)), vltest::ClientOf(monitor).Height());
  // The preview is the pane's child.
  CWnd* video = DvMonitorProbe::Pane(monitor).GetWindow(GW_CHILD);
  ASSERT_NE(nullptr, video);
  EXPECT_TRUE(video->IsWindowVisible());
}

// ---- patient name, tools modes, sizes, moving ----

TEST_F(DvMonitorTest, AnEmptyPatientNameHidesTheBarAndOneSetInMinimalToolsWaitsForAllTools) {
  // A name set while the tools mode hides the bar has to be kept and appear once all tools are
  // back. An empty name keeps the bar hidden in each of the three modes, also after the return to
  // all tools.
  CDvMonitor& monitor = Open("Muster Max (42)");
  CWnd& nameBar = DvMonitorProbe::NameBar(monitor);
  EXPECT_TRUE(Shown(nameBar));
  for (UINT mode : {kMinimalTools, kNoTools}) {
    SCOPED_TRACE(mode);
    monitor.SendMessage(WM_COMMAND, mode);
    monitor.SetPatientName("Muster Erika (7)");
    EXPECT_FALSE(Shown(nameBar));
    monitor.SendMessage(WM_COMMAND, kAllTools);
    EXPECT_TRUE(Shown(nameBar));
    CString text;
    nameBar.GetDlgItemText(12, text);
    EXPECT_EQ(CString("Muster Erika (7)"), text);
    // Without this the second round would start with the name already set, and could not show that
    // a name given in that mode is kept.
    monitor.SetPatientName("");
  }
  for (UINT mode : {kAllTools, kMinimalTools, kNoTools}) {
    monitor.SendMessage(WM_COMMAND, mode);
    monitor.SetPatientName("");
    EXPECT_FALSE(Shown(nameBar)) << mode;
    monitor.SendMessage(WM_COMMAND, kAllTools);
    EXPECT_FALSE(Shown(nameBar)) << mode;
  }
  // The time bar never shows.
  EXPECT_FALSE(Shown(DvMonitorProbe::TimeBar(monitor)));
}

TEST_F(DvMonitorTest, SizesFollowTheNativeSizeAndAHandSizedFrameChecksTheSizeAtTheNextPaint) {
  CDvMonitor& monitor = Open();
  // Odd numbers show the rounding: half of 353 by 289 is 176 by 144, with the halves dropped, and
  // double is 706 by 578.
  DvMonitorProbe::SetNativeSize(monitor, 353, 289);
  const struct {
    UINT command;
    CSize pane;
    bool rebar;
  } steps[] = {
      {kHalfSize, CSize(176, 144), true},   {kNoTools, CSize(176, 144), false}, {kDoubleSize, CSize(706, 578), false},
      {kMinimalTools, CSize(706, 578), true}, {kOriginalSize, CSize(353, 289), true},
  };
  CReBar& rebar = DvMonitorProbe::ReBar(monitor);
  // The steps build on each other. A tools command leaves the pane's size alone, so kNoTools after
  // kHalfSize still expects 176 by 144, and the frame's height changes by the rebar instead.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    monitor.SendMessage(WM_COMMAND, step.command);
    EXPECT_EQ(step.pane, PaneClient().Size());
    EXPECT_EQ(step.rebar, Shown(rebar));
    EXPECT_EQ(vltest::ClientOf(monitor).Height(), step.pane.cy + (step.rebar ? dvplayer::WindowHeight(rebar) : 0));
  }
  // Closing writes nothing of the commands before it: only the close saves.
  EXPECT_EQ("", Setting("SizeToView"));

  // Dragged bigger, then back until the pane has the native size: checked at the next paint.
  CRect frame;
  // The frame is measured again in each round, so the -40 takes back exactly the +40 and the pane
  // returns to its native width.
  for (int dx : {40, -40}) {
    monitor.GetWindowRect(&frame);
    monitor.SetWindowPos(nullptr, 0, 0, frame.Width() + dx, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
    // UpdateWindow paints only if some part of the window is invalid, and the size mode is worked
    // out during that paint.
    monitor.Invalidate(FALSE);
    monitor.UpdateWindow();
    const bool native = dx < 0;
    EXPECT_EQ(native ? dvplayer::SIZE_ORIGINAL : dvplayer::SIZE_FREE, DvMonitorProbe::SizeMode(monitor)) << dx;
    EXPECT_EQ(native, (MenuState(kOriginalSize) & MF_CHECKED) != 0) << dx;
  }
}

TEST_F(DvMonitorTest, ADragOnTheBodyMovesTheWindowAndReleasesThePointer) {
  CDvMonitor& monitor = Open();
  monitor.SendMessage(WM_COMMAND, kMinimalTools);
  CRect before, after;
  monitor.GetWindowRect(&before);
  // On the frame's client area below the pane: the rebar's edge is the frame's own.
  CRect client = vltest::ClientOf(monitor);
  // One pixel below the pane: with the pane 240 high, the point lies at y = 241.
  const CPoint grip(client.Width() / 2, PaneClient().Height() + 1);
  {
    // Press, move and release wait in the queue until PumpMessages, so a move that begins with the
    // press finds the rest of the drag behind it.
    uitest::QueuedInput queued;
    uitest::MouseDown(monitor.m_hWnd, grip);
    uitest::MouseMove(monitor.m_hWnd, grip + CSize(30, 20), MK_LBUTTON);
    uitest::MouseUp(monitor.m_hWnd, grip + CSize(30, 20));
  }
  uitest::PumpMessages();
  monitor.GetWindowRect(&after);
  EXPECT_EQ(before.TopLeft() + CSize(30, 20), after.TopLeft());
  // The pointer is free again once the move ended.
  CRect clip;
  ASSERT_TRUE(GetClipCursor(&clip));
  EXPECT_EQ(CRect(0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)), clip);
  // The body answers as a caption.
  CPoint centre(client.Width() / 2, 10);
  // WM_NCHITTEST takes screen coordinates, so the client point is converted first.
  monitor.ClientToScreen(&centre);
  EXPECT_EQ(HTCAPTION, monitor.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)));
}

// ---- "KEIN VIDEO" ----

TEST_F(DvMonitorTest, AHiddenPreviewIsOutlinedInWhiteWithTheTextAtItsCentre) {
  for (UINT tools : {kAllTools, kNoTools}) {
    SCOPED_TRACE(tools);
    CDvMonitor& monitor = Open();
    monitor.SendMessage(WM_COMMAND, tools);
    m_recorder->GetVideoWindow()->put_Visible(OAFALSE);
    CWnd& pane = DvMonitorProbe::Pane(monitor);
    std::vector<platform::ui::DrawRecord> records;
    {
      // Records the drawing on the pane while the scope lasts. RDW_UPDATENOW has the painting done
      // before RedrawWindow returns, so the list is complete when it is copied out.
      uitest::DrawingRecorder recorder(pane.m_hWnd);
      monitor.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      records = recorder.Records();
    }
    // Black over the pane, the four white edges of the outline, the text.
    ASSERT_EQ(6u, records.size());
    EXPECT_EQ(vltest::ClientOf(pane), CRect(records[0].rect));
    const int rebar = tools == kNoTools ? 0 : dvplayer::WindowHeight(DvMonitorProbe::ReBar(monitor));
    CRect outline = vltest::ClientOf(monitor);
    // With a pane 240 high and a rebar of height R below it, the bottom edge comes to 240 + R - 2
    // - R = 238, the same as without a rebar.
    outline.DeflateRect(2, 2, 2, 2 + rebar);
    // The outline is worked out in the frame's client coordinates, but the records are in the
    // pane's, so it goes through screen coordinates.
    monitor.ClientToScreen(&outline);
    pane.ScreenToClient(&outline);
    CRect drawn;
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(RGB(255, 255, 255), records[i].brush.color) << i;
      // The union of the four edges is the whole outline, in whatever order they were drawn. The
      // empty rectangle at the start adds nothing to it.
      drawn.UnionRect(drawn, CRect(records[i].rect));
    }
    EXPECT_EQ(outline, drawn);
    const auto& text = records[5];
    EXPECT_EQ("KEIN VIDEO", text.text);
    EXPECT_EQ(RGB(255, 255, 255), text.state.textColor);
    EXPECT_EQ(TRANSPARENT, text.state.bkMode);
    int advance = 0;
    // The sum of the advances is the width of the text. Half of it added to the starting point
    // gives the middle, within 1 for the rounding.
    for (int a : text.advances) advance += a;
    CPoint at(outline.Width() / 2, outline.Height() / 2);
    // Half the outline's size is counted from the frame's client corner, not from the outline's.
    // An outline 316 wide puts the middle of the text at 158 and not at 2 + 158 = 160.
    at.Offset(outline.left - 2, outline.top - 2);
    EXPECT_NEAR(at.x, text.points[0].x + advance / 2, 1);

    // With the preview shown, only black.
    m_recorder->GetVideoWindow()->put_Visible(OATRUE);
    // A new recorder starts with an empty list, so the six records from before do not count here.
    uitest::DrawingRecorder again(pane.m_hWnd);
    monitor.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(1u, again.Records().size());
  }
}

// ---- closing ----

TEST_F(DvMonitorTest, ClosingSavesHidesAndTellsAnotherProcessOnce) {
  // A window of another process that reports the closing message.
  const std::string helper = testsupport::BuildProgram("platform_ui_remotewnd_helper");
  testsupport::ChildProcess peer;
  ASSERT_TRUE(peer.Start([&] {
    std::string output;
    // Runs the helper to its end and collects what it prints, which the next statement turns into
    // the exit code.
    const bool ended =
        testsupport::RunProgram({helper, "Monitor Peer", "DVMONITOR_CLOSING"}, &output).Succeeded();
    // The second search starts one character after the first hit, so it finds only a further ping.
    // The child succeeds when the closing message arrived with both values 0 and was not repeated.
    return ended && output.find("ping 0 0\n") != std::string::npos &&
                   output.find("ping", output.find("ping 0 0\n") + 1) == std::string::npos
               ? 0
               : 1;
  }));
  // A message sent before the peer's window exists would be lost, so the test waits for the
  // window, at most 30 seconds.
  ASSERT_TRUE(uitest::PumpUntil([] { return FindWindow(nullptr, "Monitor Peer") != nullptr; }, 30000));

  Store("ICUMode", "0");
  CDvMonitor& monitor = Open("Muster Max (42)");
  monitor.SendMessage(WM_COMMAND, kMinimalTools);
  monitor.SendMessage(WM_COMMAND, kDoubleSize);
  std::vector<std::string> records;
  CReBarCtrl& rebar = DvMonitorProbe::ReBar(monitor).GetReBarCtrl();
  // Takes the bands as they are just before the close, to compare them with what the close writes.
  // The structure starts out zeroed because all 80 bytes are compared, including those the control
  // does not fill in.
  for (UINT i = 0; i < 4; ++i) {
    REBARBANDINFO info{};
    info.cbSize = 80;
    info.fMask = 0xB41;
    ASSERT_TRUE(rebar.GetBandInfo(i, &info));
    records.push_back(vltest::Letters(&info, 80));
  }
  Close();
  EXPECT_TRUE(::IsWindow(monitor.m_hWnd));
  EXPECT_FALSE(monitor.IsWindowVisible());
  EXPECT_FALSE(monitor.IsWindowDisplayed());
  ::SendMessage(FindWindow(nullptr, "Monitor Peer"), WM_USER + 5, 0, 0);
  EXPECT_TRUE(peer.Wait(std::chrono::seconds(30)).Succeeded()) << "the peer did not hear of the closing once";

  for (int i = 0; i < 4; ++i) EXPECT_EQ(records[i], Setting(("ReBarBand" + std::to_string(i)).c_str())) << i;
  EXPECT_EQ("4", Setting("ReBarNbBands"));
  // A placement is 44 bytes, written as two letters for each byte.
  EXPECT_EQ(88u, Setting("MainFrame").size());
  EXPECT_EQ("3", Setting("SizeToView"));
  EXPECT_EQ("1", Setting("ToolsToView"));
  EXPECT_EQ("0", Setting("ICUMode"));
  // With the file gone, the next close shows which keys it writes itself: the bands are there
  // again, while the ICUMode read above was the value the test had stored.
  std::filesystem::remove(m_settings);
  Close();
  EXPECT_EQ("", Setting("ICUMode"));
  EXPECT_EQ("4", Setting("ReBarNbBands"));

  // Shown again by the recorder; at the next start the modes and the placement come back, the bands do not.
  monitor.ShowVideoMon(TRUE);
  EXPECT_TRUE(monitor.IsWindowDisplayed());
  // Bands 0 and 2 are stored exchanged. If the records were read back, the ids would no longer run
  // 0, 1, 2, 3.
  Store("ReBarBand0", records[2]);
  Store("ReBarBand2", records[0]);
  CDvMonitor& again = Open();
  EXPECT_EQ(dvplayer::TOOLS_MINIMAL, DvMonitorProbe::ToolsMode(again));
  std::vector<UINT> ids;
  for (const Band& band : Bands()) ids.push_back(band.id);
  EXPECT_EQ((std::vector<UINT>{0, 1, 2, 3}), ids);
  EXPECT_EQ(DvMonitorProbe::Zoom(again).m_hWnd, Bands()[2].child);
}

TEST_F(DvMonitorTest, StoredPlacementsOffEveryMonitorOrOfAnotherLength) {
  // The shared check gets three functions: one stores a placement, one opens the window over it
  // and one removes the monitor again.
  vltest::CheckStoredPlacements(
      SW_HIDE, [this](const std::string& value) { Store("MainFrame", value); },
      [this]() -> CWnd& { return Open(); }, [this] { m_monitor.reset(); });
  // A value that is not 44 bytes is no placement: the window takes the size mode's size.
  Store("MainFrame", vltest::Letters("\x2C\x00\x00\x00", 4));
  Open();
  EXPECT_EQ(CSize(320, 240), PaneClient().Size());
}

// ---- properties, help, ICU mode ----

TEST_F(DvMonitorTest, PropertiesNameTheStandardByTheFrameRateAndHelpIsTheRealTimePlayers) {
  CDvMonitor& monitor = Open();
  // 25 and its half, 12.5, are named PAL. The other rates, 29.97, 15 and 10, are named NTSC.
  const struct {
    double rate;
    const char* values;
  } cases[] = {{25, "Dekomprmiert\n320 x 240\nPAL\n25.00 Fps\n"}, {29.97, "Dekomprmiert\n320 x 240\nNTSC\n29.97 Fps\n"},
               {15, "Dekomprmiert\n320 x 240\nNTSC\n15.00 Fps\n"}, {12.5, "Dekomprmiert\n320 x 240\nPAL\n12.50 Fps\n"},
               {10, "Dekomprmiert\n320 x 240\nNTSC\n10.00 Fps\n"}};
  // The preview's own rate, from the recorder's graph: 29.97.
  auto [names, values] = vltest::PropertiesShown(monitor);
  // The literal is split after \xDF because the "e" behind it is a hexadecimal digit too and would
  // be read as part of the escape.
  EXPECT_EQ(CString("Typ\nOriginalgr\xF6\xDF" "e\nStandard\nRahmenrate\n"), names);
  EXPECT_EQ(CString(cases[1].values), values);
  for (const auto& c : cases) {
    DvMonitorProbe::SetFrameRate(monitor, c.rate);
    EXPECT_EQ(CString(c.values), vltest::PropertiesShown(monitor).second) << c.rate;
  }

  // The help command and F1 must each ask for the same topic, so two equal contexts are expected.
  // The focus is set first so that the key reaches this window.
  const std::vector<ULONG_PTR> contexts = vltest::HelpContextsDuring("VIDEOLINK_IDD_DVRT", [&] {
    monitor.SendMessage(WM_COMMAND, kHelp);
    monitor.SetFocus();
    uitest::TypeKey(monitor.m_hWnd, VK_F1);
  });
  EXPECT_EQ((std::vector<ULONG_PTR>{4242, 4242}), contexts);
}

TEST_F(DvMonitorTest, IcuModeDropsTheMenuAndFrameStylesAndComesBackWithTheStoredTools) {
  const DWORD frameStyles = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU | WS_THICKFRAME;
  // Both values are stored before Open, because the monitor reads its modes while it is made.
  Store("ToolsToView", "1");
  Store("ICUMode", "1");
  CDvMonitor& monitor = Open();
  EXPECT_EQ(0u, monitor.GetStyle() & frameStyles);
  EXPECT_EQ(nullptr, monitor.GetMenu());
  EXPECT_FALSE(Shown(DvMonitorProbe::ReBar(monitor)));
  EXPECT_EQ(dvplayer::TOOLS_NONE, DvMonitorProbe::ToolsMode(monitor));
  EXPECT_EQ(CSize(320, 240), PaneClient().Size());
  EXPECT_EQ(240, vltest::ClientOf(monitor).Height());

  // The right button does not zoom; the left one drags.
  CRect before, after;
  monitor.GetWindowRect(&before);
  {
    uitest::QueuedInput queued;
    // A posted press does not place the pointer itself, so the check below asks only that the
    // window has moved, not how far.
    monitor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    uitest::MouseMove(monitor.m_hWnd, CPoint(110, 105), MK_LBUTTON);
    uitest::MouseUp(monitor.m_hWnd, CPoint(110, 105));
  }
  uitest::PumpMessages();
  monitor.GetWindowRect(&after);
  EXPECT_NE(before.TopLeft(), after.TopLeft());

  monitor.SetICUMode(FALSE);
  EXPECT_EQ(frameStyles, monitor.GetStyle() & frameStyles);
  EXPECT_EQ((std::vector<std::string>{"Ans&icht", "&Hilfe"}), MenuTitles());
  // The tools mode that comes back is the stored one, not the TOOLS_NONE that the ICU presentation
  // had set.
  EXPECT_EQ(dvplayer::TOOLS_MINIMAL, DvMonitorProbe::ToolsMode(monitor));
  EXPECT_TRUE(Shown(DvMonitorProbe::ReBar(monitor)));
  EXPECT_EQ(CSize(320, 240), PaneClient().Size());
  monitor.SetICUMode(TRUE);
  EXPECT_EQ(nullptr, monitor.GetMenu());
  Close();
  EXPECT_EQ("1", Setting("ICUMode"));
}

// ---- pictures ----

TEST_F(DvMonitorTest, PicturesInTheThreeToolsModesAndInIcuMode) {
  const struct {
    UINT tools;
    bool icu;
    const char* file;
  } cases[] = {{kAllTools, false, "dvmonitor-alltools.png"},
               {kMinimalTools, false, "dvmonitor-minimaltools.png"},
               {kNoTools, false, "dvmonitor-notools.png"},
               {kAllTools, true, "dvmonitor-icu.png"}};
  for (const auto& c : cases) {
    // No graph runs here, so all four monitors are made in turn on the same recorder.
    CDvMonitor& monitor = Open("Muster Max (42)", false);
    monitor.SendMessage(WM_COMMAND, c.tools);
    if (c.icu) monitor.SetICUMode(TRUE);
    // RDW_ALLCHILDREN includes the pane and the bars, and RDW_UPDATENOW has them painted before
    // the picture is taken.
    monitor.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Checks only that the picture could be saved. It goes to the test's own folder and is not
    // compared with another.
    EXPECT_TRUE(uitest::SaveWindowImage(monitor.m_hWnd, (m_folder / c.file).c_str())) << c.file;
  }
}

}  // namespace
