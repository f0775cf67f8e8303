// The look-back player's window over a graph of the scripted backend: creation with its menu, bars and
// bands, DVLB.INI, the patient name and the tools modes, sizes, the ICU presentation, the focus notice, keys,
// help and closing, the properties dialog, "KEIN VIDEO", and pictures of the window.
#include "videolink/player/dvplayerlookback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "mpxfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/docview.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "lookbackprobe.h"
#include "playerwindowfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvidx.h"

namespace {

using vltest::Band;
using vltest::Letters;

// The mode test counts on these values being consecutive: it takes the first id of a group plus 0
// to 2, and tells tools from sizes by comparing with kLookBackNoTools.
constexpr UINT kLookBackAllTools = 32787, kLookBackMinimalTools = 32788, kLookBackNoTools = 32789;
constexpr UINT kLookBackHalfSize = 32791, kLookBackOriginalSize = 32792, kLookBackDoubleSize = 32793;
constexpr UINT kLookBackHelp = 32809;
const char kLookBackSection[] = "DvPlayerLookBackSettings";

// The view a player hands its key presses to; it keeps them in the test's list. Like every view it deletes
// itself when its window is destroyed.
class KeyView : public CView {
 public:
  // The view holds a reference to the caller's list, so the list has to live until the view's
  // window is destroyed.
  explicit KeyView(std::vector<std::pair<WPARAM, LPARAM>>& keys) : keys(keys) {}
  std::vector<std::pair<WPARAM, LPARAM>>& keys;
  // A popup without document or frame is enough, since the view only has to own a window that
  // receives messages. It is not made visible.
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), "Ansicht", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0);
  }

 protected:
  void OnDraw(CDC*) override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The key is noted before the base class handles the message, with both parameters just as
    // they arrived.
    if (message == WM_KEYDOWN) keys.emplace_back(wParam, lParam);
    return CView::WindowProc(message, wParam, lParam);
  }
};

// The player needs an owner window and a document pointer here, and its graph comes from the
// scripted backend. DVLB.INI and the backend lie outside the fixture, so SetUp and TearDown reset
// both for each test.
class DvPlayerLookBackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::ClearScripts();
    m_settings = vltest::UserSettingsFolder() + "DVLB.INI";
    std::filesystem::remove(m_settings);
    platform::media::UseScriptedBackend(&m_script);
    vltest::UseTestMetrics();
    // The player is constructed with this window as its parent, so a test cannot go on without it.
    ASSERT_TRUE(m_parent.Make());
  }
  // The player goes before its parent, since destroying a window also destroys the windows it
  // owns. The backend is withdrawn only after the player and its graph are gone.
  void TearDown() override {
    m_player.reset();
    m_parent.DestroyWindow();
    platform::media::UseScriptedBackend(nullptr);
    platform::ui::ResetSystemMetrics();
    std::filesystem::remove(m_settings);
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }

  // Constructed as the recorder does, then shown over a graph as the graph's builder does.
  CDvPlayerLookBack& Make(int icu = 0) {
    // The new player is constructed before the assignment deletes the old one. A test that must
    // not have two at the same time resets m_player first.
    m_player = std::make_unique<CDvPlayerLookBack>(m_document, &m_parent, "Look-back Aufnahme", icu);
    EXPECT_TRUE(m_player->m_hWnd);
    return *m_player;
  }
  CDvPlayerLookBack& Open(const char* patient = "", bool icu = false) {
    // The ICU flag is passed to the constructor and then set again through SetICUMode. The window
    // must still be hidden after both, and only ShowOverGraph brings it up.
    CDvPlayerLookBack& player = Make(icu);
    player.SetPatientName(patient);
    if (icu) player.SetICUMode(TRUE);
    EXPECT_FALSE(player.IsWindowVisible());
    EXPECT_TRUE(DvPlayerLookBackProbe::ShowOverGraph(player));
    uitest::PumpMessages();
    return player;
  }
  void Close() {
    // The window is gone when this returns, but the player object stays in m_player until it is
    // reset.
    m_player->SendMessage(WM_CLOSE);
    uitest::PumpMessages();
  }

  std::vector<Band> Bands() { return vltest::Bands(DvPlayerLookBackProbe::ReBar(*m_player)); }
  std::string Setting(const char* key) { return vltest::Setting(m_settings, kLookBackSection, key); }
  void Store(const char* key, const std::string& value) { vltest::Store(m_settings, kLookBackSection, key, value); }
  CRect PaneClient() { return vltest::ClientOf(DvPlayerLookBackProbe::Pane(*m_player)); }
  CRect VideoPosition() { return vltest::VideoPosition(DvPlayerLookBackProbe::Video(*m_player)); }
  // The state of a menu item, from whichever popup holds it; 0xFFFFFFFF when none does.
  UINT MenuState(UINT id) {
    // In ICU mode the window has no menu, and each id then counts as not found.
    CMenu* menu = m_player->GetMenu();
    if (!menu) return 0xFFFFFFFFu;
    for (int i = 0; i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
      const UINT state = vltest::MenuState(*m_player, id, i);
      if (state != 0xFFFFFFFFu) return state;
    }
    return 0xFFFFFFFFu;
  }
  // MF_BYCOMMAND looks into the popups as well. The window must have a menu, so a caller checks
  // GetMenu first.
  CString MenuText(UINT id) {
    CString text;
    m_player->GetMenu()->GetMenuString(id, text, MF_BYCOMMAND);
    return text;
  }
  // Looks at the window's own style, whatever its parent shows. In the mode without tools the
  // rebar is hidden while the zoom bar inside it still counts as shown.
  bool Shown(CWnd& window) { return (window.GetStyle() & WS_VISIBLE) != 0; }

  // Declared before the player, so that the script and the parent are destroyed after it should
  // TearDown not have reset it.
  platform::media::MediaScript m_script;
  vltest::PlayerOwner m_parent;
  // There is no document at this address. The value serves only to be recognised in the focus
  // notice, so the code run here must not look into it.
  CDocument* const m_document = reinterpret_cast<CDocument*>(0x5eed);
  std::unique_ptr<CDvPlayerLookBack> m_player;
  std::string m_settings;
  vltest::AssertCounter m_asserts;
};

// ---- creation ----

TEST_F(DvPlayerLookBackTest, CreationMakesAHiddenTopmostFrameWithTheMenuBarsAndBands) {
  // Make without a graph is enough here, and it shows that construction alone leaves the window
  // hidden.
  CDvPlayerLookBack& player = Make();
  EXPECT_FALSE(player.IsWindowVisible());
  EXPECT_FALSE(player.IsWindowDisplayed());
  EXPECT_NE(0u, player.GetExStyle() & WS_EX_TOPMOST);
  EXPECT_EQ(0u, player.GetExStyle() & WS_EX_CLIENTEDGE);
  EXPECT_EQ(static_cast<DWORD>(WS_OVERLAPPEDWINDOW), player.GetStyle() & WS_OVERLAPPEDWINDOW);

  // The menu without the rates above 1x and the speaker; "about" has no handler and shows disabled.
  for (UINT id : {32800u, 32801u, 32802u, 32808u}) EXPECT_EQ(0xFFFFFFFFu, MenuState(id)) << id;
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), MenuState(32771) & MF_GRAYED);
  for (UINT id : {32787u, 32788u, 32789u, 32791u, 32792u, 32793u, 32810u}) {
    EXPECT_EQ(0u, MenuState(id) & MF_GRAYED) << id;
  }

  // The tool bars' buttons: command, style, image.
  struct Button {
    UINT id, style;
    int image;
    // Lets whole vectors of buttons be compared in one check, so a missing or additional button
    // fails as well as a wrong one.
    bool operator==(const Button&) const = default;
  };
  // The first two bars carry these same four buttons, therefore the list is used twice below.
  const std::vector<Button> transport = {{32794, TBBS_GROUP, 0}, {32795, TBBS_GROUP, 1}, {32796, 0, 2}, {32797, 0, 3}};
  const std::vector<std::vector<Button>> expected = {
      transport,
      transport,
      {{32798, TBBS_CHECKBOX, 0}, {32799, TBBS_CHECKBOX, 1}, {32806, TBBS_CHECKBOX, 2}},
      {{32804, 0, 0}, {32805, 0, 1}},
      {{32807, 0, 0}},
  };
  // The bars come in the order of the expected lists, and the index b joins the two.
  const std::vector<CToolBar*> bars = DvPlayerLookBackProbe::ToolBars(player);
  for (size_t b = 0; b < bars.size(); ++b) {
    std::vector<Button> buttons;
    for (int i = 0; i < bars[b]->GetCount(); ++i) {
      Button button{};
      bars[b]->GetButtonInfo(i, button.id, button.style, button.image);
      // The style also carries states such as disabled or checked, which change while the program
      // runs. Only the two bits that tell the kind of button are kept.
      button.style &= TBBS_GROUP | TBBS_CHECKBOX;
      buttons.push_back(button);
    }
    EXPECT_EQ(expected[b], buttons) << b;
  }
  EXPECT_FALSE(Shown(DvPlayerLookBackProbe::LargeTransport(player)));

  // Seven bands of the table with ids 0 to 6 and the gripper style; the name bar's is hidden without a name.
  const std::vector<CWnd*> table = DvPlayerLookBackProbe::BandTable(player);
  const std::vector<Band> bands = Bands();
  ASSERT_EQ(7u, bands.size());
  CReBarCtrl& rebar = DvPlayerLookBackProbe::ReBar(player).GetReBarCtrl();
  for (UINT i = 0; i < 7; ++i) {
    EXPECT_EQ(table[i]->m_hWnd, bands[i].child) << i;
    EXPECT_EQ(i, bands[i].id);
    REBARBANDINFO info{};
    // The control reads the size and the mask from the structure, so both are set before the call.
    info.cbSize = sizeof info;
    info.fMask = RBBIM_STYLE;
    ASSERT_TRUE(rebar.GetBandInfo(i, &info));
    // The hidden flag is taken out here because it differs between the bands. The next check looks
    // at it alone and expects it on index 5 only.
    EXPECT_EQ(0xA0u, info.fStyle & ~static_cast<UINT>(RBBS_HIDDEN)) << i;
    EXPECT_EQ(i == 5, bands[i].hidden) << i;
  }
  // The titles are read from what the rebar draws, so the window has to be visible first. The
  // hidden name band draws none.
  player.ShowWindow(SW_SHOW);
  EXPECT_EQ((std::vector<std::string>{"Playback:", "Geschwindigkeit:", "Frame:", "Zoom:", "Zeitleiste:"}),
            vltest::DrawnTitles(DvPlayerLookBackProbe::ReBar(player)));
}

// ---- DVLB.INI ----

TEST_F(DvPlayerLookBackTest, SettingsOfAnotherMajorVersionAreStartedAgain) {
  // The test writes this file itself instead of going through Store, so it makes sure of the
  // folder first.
  std::filesystem::create_directories(std::filesystem::path(m_settings).parent_path());
  testsupport::WriteBytes(m_settings, "[Version]\nMajor=2\nMinor=0\n[DvPlayerLookBackSettings]\nToolsToView=2\n");
  Make();
  // Constructing the player is enough to replace the file: the major version is now 1, and the
  // value stored under version 2 is gone.
  EXPECT_EQ("1", vltest::Setting(m_settings, "Version", "Major"));
  EXPECT_EQ("", Setting("ToolsToView"));
  // The first player is gone before new values are stored and before Open constructs the next one.
  m_player.reset();

  // Of the same major version, the values stay and are read.
  Store("ToolsToView", "1");
  Store("SizeToView", "1");
  CDvPlayerLookBack& player = Open("Muster Max (42)");
  EXPECT_EQ(1, DvPlayerLookBackProbe::ToolsMode(player));
  EXPECT_FALSE(Shown(*DvPlayerLookBackProbe::BandTable(player)[1]));
  // The stored size "1" is half the native size: 352 by 288 becomes 176 by 144.
  EXPECT_EQ(CSize(176, 144), PaneClient().Size());
}

TEST_F(DvPlayerLookBackTest, ClosingWritesTheBandsCountPlacementAndModesInThatOrder) {
  CDvPlayerLookBack& player = Open();
  player.SendMessage(WM_COMMAND, kLookBackMinimalTools);
  player.SendMessage(WM_COMMAND, kLookBackDoubleSize);
  std::vector<std::string> records;
  CReBarCtrl& rebar = DvPlayerLookBackProbe::ReBar(player).GetReBarCtrl();
  // Reads the bands as they are before the close, with the same size and mask as the records it
  // writes. The zeroed structure matters because all 80 bytes are compared.
  for (UINT i = 0; i < 7; ++i) {
    REBARBANDINFO info{};
    info.cbSize = 80;
    info.fMask = 0xB41;
    ASSERT_TRUE(rebar.GetBandInfo(i, &info));
    records.push_back(Letters(&info, 80));
  }
  // The two mode commands have already saved their values. Without the file, what is found
  // afterwards comes from the close alone.
  std::filesystem::remove(m_settings);
  Close();
  std::string order;
  const std::string text = testsupport::ReadBytes(m_settings);
  // Collects the keys in the order of the file. The first line, the section's name, is skipped by
  // starting at its line end. From "[X]\nA=1\nB=2\n" the result is "A B ". No "=" follows the last
  // line end, so it adds nothing.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    const size_t end = text.find('=', at);
    if (end != std::string::npos) order += text.substr(at + 1, end - at - 1) + " ";
  }
  EXPECT_EQ(
      "ReBarBand0 ReBarBand1 ReBarBand2 ReBarBand3 ReBarBand4 ReBarBand5 ReBarBand6 ReBarNbBands MainFrame "
      "SizeToView ToolsToView ",
      order);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(records[i], Setting(("ReBarBand" + std::to_string(i)).c_str())) << i;
  EXPECT_EQ("7", Setting("ReBarNbBands"));
  // The 44 bytes of the placement, at two letters a byte.
  EXPECT_EQ(88u, Setting("MainFrame").size());
  EXPECT_EQ("3", Setting("SizeToView"));
  EXPECT_EQ("1", Setting("ToolsToView"));

  // Reopened: the placement and the modes come back; the bands start from their defaults.
  Store("ReBarBand0", records[3]);
  // The record of band 3 was stored as the first one. If it were used, the ids would no longer run
  // from 0 to 6.
  CDvPlayerLookBack& again = Open();
  EXPECT_EQ(1, DvPlayerLookBackProbe::ToolsMode(again));
  std::vector<UINT> ids;
  for (const Band& band : Bands()) ids.push_back(band.id);
  EXPECT_EQ((std::vector<UINT>{0, 1, 2, 3, 4, 5, 6}), ids);
}

TEST_F(DvPlayerLookBackTest, StoredPlacementsOffEveryMonitorOrOfAnotherLength) {
  // Shown normal whatever the record said.
  vltest::CheckStoredPlacements(
      SW_HIDE, [this](const std::string& value) { Store("MainFrame", value); },
      [this]() -> CWnd& { return Open(); }, [this] { m_player.reset(); });
  // A value of another length, or a rectangle no window can have, is no placement: the window takes the
  // size mode's size.
  WINDOWPLACEMENT huge{};
  // The length is correct, so only the rectangle can be the reason for refusing this record.
  huge.length = sizeof huge;
  huge.rcNormalPosition = CRect(0, 0, 100000, 90000);
  // The first value has the right beginning, the length 44 (hexadecimal 2C), but ends after 4
  // bytes. The second is complete, but its rectangle is 100000 by 90000.
  for (const std::string& value : {Letters("\x2C\x00\x00\x00", 4), Letters(&huge, sizeof huge)}) {
    Store("MainFrame", value);
    Open();
    EXPECT_EQ(CSize(352, 288), PaneClient().Size());
    // Removes the player before the next value is stored, so each value meets a newly made window.
    m_player.reset();
  }
}

// ---- patient name, tools modes, sizes ----

TEST_F(DvPlayerLookBackTest, PatientNameIsKeptWhereItIsNotShownAndAnEmptyOneHidesTheBar) {
  CDvPlayerLookBack& player = Open();
  CWnd& nameBar = *DvPlayerLookBackProbe::BandTable(player)[5];
  // In both reduced modes the name is accepted but not shown, and the change to all tools then
  // brings it up.
  for (UINT mode : {kLookBackMinimalTools, kLookBackNoTools}) {
    SCOPED_TRACE(mode);
    player.SendMessage(WM_COMMAND, mode);
    player.SetPatientName("Muster Max (42)");
    EXPECT_FALSE(Shown(nameBar));
    player.SendMessage(WM_COMMAND, kLookBackAllTools);
    EXPECT_TRUE(Shown(nameBar));
    CString text;
    nameBar.GetDlgItemText(12, text);
    EXPECT_EQ(CString("Muster Max (42)"), text);
    // The next mode has to start without a name, otherwise it would find the one from this round.
    player.SetPatientName("");
  }
  for (UINT mode : {kLookBackAllTools, kLookBackMinimalTools, kLookBackNoTools}) {
    player.SendMessage(WM_COMMAND, mode);
    player.SetPatientName("");
    player.SendMessage(WM_COMMAND, kLookBackAllTools);
    EXPECT_FALSE(Shown(nameBar)) << mode;
  }
}

// The commands in turn on one window: each shows its mode's bars, sizes the pane, is checked alone in its
// group and is kept in DVLB.INI.
TEST_F(DvPlayerLookBackTest, ModeCommandsShowSizeCheckAndSave) {
  // The native size must be scripted before Open, because the graph is built there. Being odd, it
  // also shows that half sizes are rounded down: 353 by 289 becomes 176 by 144.
  m_script.width = 353;
  m_script.height = 289;
  CDvPlayerLookBack& player = Open("Muster Max (42)");
  // The two strings are the values expected in DVLB.INI: "0", "1", "2" for all, minimal and no
  // tools, and "1", "2", "3" for half, original and double size. Each step changes one of them and
  // keeps the other from the step before.
  const struct {
    UINT command;
    const char* tools;
    const char* size;
    CSize pane;
    bool rebar, speed, zoom, name;
  } steps[] = {
      {kLookBackMinimalTools, "1", "2", CSize(353, 289), true, false, true, false},
      {kLookBackHalfSize, "1", "1", CSize(176, 144), true, false, true, false},
      {kLookBackNoTools, "2", "1", CSize(176, 144), false, false, true, false},
      {kLookBackDoubleSize, "2", "3", CSize(706, 578), false, false, true, false},
      {kLookBackAllTools, "0", "3", CSize(706, 578), true, true, true, true},
      {kLookBackOriginalSize, "0", "2", CSize(353, 289), true, true, true, true},
  };
  const std::vector<CWnd*> table = DvPlayerLookBackProbe::BandTable(player);
  CReBar& rebar = DvPlayerLookBackProbe::ReBar(player);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    player.SendMessage(WM_COMMAND, step.command);
    // Read directly after the command, without closing the window: outside ICU mode a mode is
    // saved when it is chosen.
    EXPECT_EQ(step.tools, Setting("ToolsToView"));
    EXPECT_EQ(step.size, Setting("SizeToView"));
    EXPECT_EQ(step.pane, PaneClient().Size());
    // The rebar adds to the frame's height only while it is shown. The pane keeps the size of its
    // mode in either case.
    EXPECT_EQ(vltest::ClientOf(player).Height(), step.pane.cy + (step.rebar ? dvplayer::WindowHeight(rebar) : 0));
    EXPECT_EQ(step.rebar, Shown(rebar));
    EXPECT_EQ((std::vector<bool>{step.speed, step.zoom, step.name}),
              (std::vector<bool>{Shown(*table[1]), Shown(*table[3]), Shown(*table[5])}));
    // Command 32788 gives the group 32787 to 32789, and 32792 gives 32791 to 32793. Within the
    // group only the command just sent may be checked.
    const UINT group = step.command <= kLookBackNoTools ? kLookBackAllTools : kLookBackHalfSize;
    for (UINT item = group; item < group + 3; ++item) {
      EXPECT_EQ(item == step.command, (MenuState(item) & MF_CHECKED) != 0) << item;
    }
  }

  // A hand-sized frame: the next paint finds the size mode from the pane, and no size item is checked unless
  // the pane is back at a size of its own.
  const struct {
    int dx;
    int mode;
  } resized[] = {{40, dvplayer::SIZE_FREE}, {-40, dvplayer::SIZE_ORIGINAL}};
  // 40 wider matches none of the sizes. 40 narrower again brings the pane back to 353 by 289,
  // which is recognised as the original size.
  for (const auto& r : resized) {
    CRect frame;
    player.GetWindowRect(&frame);
    player.SetWindowPos(nullptr, 0, 0, frame.Width() + r.dx, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
    player.Invalidate(FALSE);
    // The size mode is found while painting, so the paint is forced before the mode is read.
    player.UpdateWindow();
    EXPECT_EQ(r.mode, DvPlayerLookBackProbe::SizeMode(player)) << r.dx;
  }
  // 400 by 300 is neither half, original nor double of 353 by 289.
  vltest::PaintWithPaneClient(player, DvPlayerLookBackProbe::Pane(player), 400, 300);
  EXPECT_EQ(dvplayer::SIZE_FREE, DvPlayerLookBackProbe::SizeMode(player));
  for (UINT item : {kLookBackHalfSize, kLookBackOriginalSize, kLookBackDoubleSize})
    EXPECT_EQ(0u, MenuState(item) & MF_CHECKED) << item;
}

// ---- mouse and ICU mode ----

TEST_F(DvPlayerLookBackTest, ClicksToggleRunningAndPausedZoomAndNothingWhenStopped) {
  CDvPlayerLookBack& player = Open();
  EXPECT_EQ(State_Paused, player.GetPlayBackState());
  // Outside a QueuedInput scope the click has taken effect when the call returns, so the state can
  // be read at once.
  uitest::MouseDown(player.m_hWnd, CPoint(30, 40));
  EXPECT_EQ(State_Running, player.GetPlayBackState());
  uitest::MouseDown(player.m_hWnd, CPoint(30, 40));
  EXPECT_EQ(State_Paused, player.GetPlayBackState());
  // Once playback is stopped, the click starts nothing: it changes only between running and
  // paused.
  player.Stop();
  uitest::MouseDown(player.m_hWnd, CPoint(30, 40));
  EXPECT_EQ(State_Stopped, player.GetPlayBackState());

  // The right button zooms at the point, until the zoom is reset or the frame is resized.
  vltest::PaintWithPaneClient(player, DvPlayerLookBackProbe::Pane(player), 352, 288);
  ASSERT_EQ(CRect(0, 0, 352, 288), VideoPosition());
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), MenuState(32807) & MF_GRAYED);
  // The picture is doubled to 704 by 576 and moved so that the clicked point stays in place: 30,
  // 40 becomes 60, 80 and, moved by -30, -40, is at 30, 40 again.
  uitest::MouseDown(player.m_hWnd, CPoint(30, 40), MK_RBUTTON);
  EXPECT_EQ(CRect(CPoint(-30, -40), CSize(704, 576)), VideoPosition());
  EXPECT_EQ(0u, MenuState(32807) & MF_GRAYED);
  player.SendMessage(WM_COMMAND, 32807);
  uitest::PumpMessages();
  EXPECT_FALSE(DvPlayerLookBackProbe::Zoomed(player));
  EXPECT_EQ(CRect(0, 0, 352, 288), VideoPosition());
  // Zooms again so that the change of size below has something to reset. It does so without
  // waiting for a paint.
  uitest::MouseDown(player.m_hWnd, CPoint(10, 10), MK_RBUTTON);
  ASSERT_TRUE(DvPlayerLookBackProbe::Zoomed(player));
  CRect frame;
  player.GetWindowRect(&frame);
  player.SetWindowPos(nullptr, 0, 0, frame.Width() + 40, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(DvPlayerLookBackProbe::Zoomed(player));
  uitest::MouseMove(player.m_hWnd, CPoint(50, 50));
  // LoadCursor returns the same shared handle for a system cursor each time, so the handles can be
  // compared.
  EXPECT_EQ(LoadCursor(nullptr, IDC_SIZEALL), GetCursor());
}

TEST_F(DvPlayerLookBackTest, IcuModeDropsTheFrameAndMenuDragsByTheClientAreaAndComesBackWhole) {
  // Stored before the window exists, so that leaving ICU mode has a tools mode to return to that
  // differs from the default.
  Store("ToolsToView", "1");
  CDvPlayerLookBack& player = Open("Muster Max (42)", true);
  const DWORD frameStyles = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU | WS_THICKFRAME;
  EXPECT_EQ(0u, player.GetStyle() & frameStyles);
  EXPECT_EQ(nullptr, player.GetMenu());
  CToolBar& large = DvPlayerLookBackProbe::LargeTransport(player);
  EXPECT_TRUE(Shown(large));
  EXPECT_FALSE(Shown(DvPlayerLookBackProbe::ReBar(player)));
  EXPECT_EQ(dvplayer::TOOLS_NONE, DvPlayerLookBackProbe::ToolsMode(player));
  // At the native size, with the large bar and no menu in the frame.
  EXPECT_EQ(CSize(352, 288), PaneClient().Size());
  // The large bar takes the place of the rebar below the pane, so it alone is added to the 288.
  EXPECT_EQ(288 + dvplayer::WindowHeight(large), vltest::ClientOf(player).Height());
  CRect frame;
  player.GetWindowRect(&frame);

  // The left button drags the window and leaves playback alone; the right button does not zoom.
  const CRect before = frame;
  {
    // The three events are queued, so a move that begins with the press finds its end in the
    // queue. The frame must then have moved by the same 30, 20 as the pointer.
    uitest::QueuedInput queued;
    uitest::MouseDown(player.m_hWnd, CPoint(100, 100));
    uitest::MouseMove(player.m_hWnd, CPoint(130, 120), MK_LBUTTON);
    uitest::MouseUp(player.m_hWnd, CPoint(130, 120));
  }
  uitest::PumpMessages();
  player.GetWindowRect(&frame);
  EXPECT_EQ(before.TopLeft() + CSize(30, 20), frame.TopLeft());
  EXPECT_EQ(State_Paused, player.GetPlayBackState());
  // Kept to show that the right button neither sets the zoom nor moves the picture.
  const CRect video = VideoPosition();
  uitest::MouseDown(player.m_hWnd, CPoint(30, 40), MK_RBUTTON);
  EXPECT_FALSE(DvPlayerLookBackProbe::Zoomed(player));
  EXPECT_EQ(video, VideoPosition());

  // Tools and size commands write nothing, nor does closing.
  player.SendMessage(WM_COMMAND, kLookBackDoubleSize);
  player.SendMessage(WM_COMMAND, kLookBackAllTools);
  // SizeToView was not stored before and stays empty, and ToolsToView keeps the test's "1"
  // although the command for all tools was sent.
  EXPECT_EQ("", Setting("SizeToView"));
  EXPECT_EQ("1", Setting("ToolsToView"));

  // Off: the frame styles, the whole menu and the stored tools mode again.
  player.SetICUMode(FALSE);
  EXPECT_EQ(frameStyles, player.GetStyle() & frameStyles);
  EXPECT_FALSE(Shown(large));
  // MenuText uses the menu without checking it, so the test must stop here if there is none.
  ASSERT_NE(nullptr, player.GetMenu());
  // This is the menu as a whole: the higher rates and the speaker, which a newly created window
  // leaves out, are there after ICU mode has been switched off.
  EXPECT_EQ(CString("Geschwindigkeit 2x"), MenuText(32800));
  EXPECT_EQ(CString("Geschwindigkeit 4x"), MenuText(32801));
  EXPECT_EQ(CString("Geschwindigkeit 8x"), MenuText(32802));
  EXPECT_EQ(CString("Lautsprecher Ein/Aus"), MenuText(32808));
  // The item must be both enabled and unchecked. A missing item would fail too, since its state
  // has all bits set.
  EXPECT_EQ(0u, MenuState(32808) & (MF_GRAYED | MF_CHECKED));
  EXPECT_EQ(dvplayer::TOOLS_MINIMAL, DvPlayerLookBackProbe::ToolsMode(player));
  EXPECT_TRUE(Shown(DvPlayerLookBackProbe::ReBar(player)));

  player.SetICUMode(TRUE);
  Close();
  EXPECT_EQ("", Setting("SizeToView"));
}

// ---- "KEIN VIDEO" ----

TEST_F(DvPlayerLookBackTest, NoVideoPaintsBlackWithTheTextAtHalfTheReducedClientArea) {
  using platform::ui::DrawRecord;
  const struct {
    bool icu;
    UINT tools;
  } cases[] = {{false, kLookBackAllTools}, {false, kLookBackNoTools}, {true, kLookBackNoTools}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.icu) + " " + std::to_string(c.tools));
    CDvPlayerLookBack& player = Open("", c.icu);
    player.SendMessage(WM_COMMAND, c.tools);
    // Switches the state directly, so the text appears although the scripted graph does have a
    // picture.
    DvPlayerLookBackProbe::SetNoVideo(player, TRUE);
    CWnd& pane = DvPlayerLookBackProbe::Pane(player);
    std::vector<DrawRecord> records;
    {
      uitest::DrawingRecorder recorder(pane.m_hWnd);
      player.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      records = recorder.Records();
    }
    // Exactly one fill and one text. The checks below use both by index, so the test stops if one
    // is missing.
    ASSERT_EQ(2u, records.size());
    CRect fill = vltest::ClientOf(pane);
    // In ICU mode the black area reaches below the pane by the height of the large bar.
    if (c.icu) fill.bottom += dvplayer::WindowHeight(DvPlayerLookBackProbe::LargeTransport(player));
    EXPECT_EQ(DrawRecord::Kind::FillRect, records[0].kind);
    EXPECT_EQ(fill, CRect(records[0].rect));
    const DrawRecord& text = records[1];
    EXPECT_EQ("KEIN VIDEO", text.text);
    EXPECT_EQ(RGB(255, 255, 255), text.state.textColor);
    EXPECT_EQ(TRANSPARENT, text.state.bkMode);
    // Outside ICU mode the client area less 2 at the left, top and right and less the rebar (if shown) and 2
    // at the bottom; half its width and height, in the frame's client coordinates.
    CRect client;
    player.GetClientRect(&client);
    const int rebar = c.tools == kLookBackNoTools ? 0 : dvplayer::WindowHeight(DvPlayerLookBackProbe::ReBar(player));
    // With 352 by 288 and no rebar, the point is (352 - 4) / 2 = 174 and (288 - 4) / 2 = 142. A
    // shown rebar adds its height to the client area and is subtracted again. In ICU mode the
    // whole area counts, so x is 352 / 2 = 176.
    CPoint at = c.icu ? CPoint(client.Width() / 2, client.Height() / 2)
                      : CPoint((client.Width() - 4) / 2, (client.Height() - rebar - 4) / 2);
    player.ClientToScreen(&at);
    pane.ScreenToClient(&at);
    int advance = 0;
    // The advances add up to the width of the text, and its start plus half of that has to meet
    // the point, within 1 for rounding.
    for (int a : text.advances) advance += a;
    ASSERT_EQ(1u, text.points.size());
    EXPECT_NEAR(at.x, text.points[0].x + advance / 2, 1);
    EXPECT_LT(text.points[0].y, at.y);
    // The text has to start above the point, but by no more than the height of its font.
    EXPECT_GE(text.points[0].y, at.y - text.font.emPixels);
    m_player.reset();
  }
}

// ---- focus, keys, help ----

TEST_F(DvPlayerLookBackTest, TheParentHearsOfEveryOtherFocusEventAndKeysReachTheView) {
  CDvPlayerLookBack& player = Open();
  // The toggle is the process's: the first notice may come with the first or the second event.
  m_parent.notices.clear();
  player.SendMessage(WM_SETFOCUS);
  // A second event is sent only if the first brought no notice. After that the toggle is in a
  // known position, whatever earlier tests left behind.
  if (m_parent.notices.empty()) player.SendMessage(WM_SETFOCUS);
  ASSERT_EQ(1u, m_parent.notices.size());
  EXPECT_EQ(0u, m_parent.notices[0].first);
  EXPECT_EQ(reinterpret_cast<LPARAM>(m_document), m_parent.notices[0].second);
  // Every second event brings a notice, so four more add two to the first one.
  for (int i = 0; i < 4; ++i) player.SendMessage(WM_SETFOCUS);
  EXPECT_EQ(3u, m_parent.notices.size());

  std::vector<std::pair<WPARAM, LPARAM>> keys;
  // Created with new and not deleted here, since the view deletes itself when its window is
  // destroyed.
  auto* view = new KeyView(keys);
  ASSERT_TRUE(view->Make());
  player.SetAssociateView(view);
  // The low word is the repeat count 3 and the high word holds 0x1E. Only the 3 is expected at the
  // view.
  player.SendMessage(WM_KEYDOWN, 'A', MAKELPARAM(3, 0x1E));
  player.SendMessage(WM_KEYDOWN, VK_INSERT, 1);
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{'A', 3}, {VK_INSERT, 1}}), keys);
  // This also deletes the view. The key sent afterwards must reach nobody, so the list stays at
  // two entries.
  view->DestroyWindow();
  player.SendMessage(WM_KEYDOWN, 'B', 1);
  EXPECT_EQ(2u, keys.size());

  // The help command and F1 must lead to the same topic, which gives two equal contexts. The
  // player needs the focus for the key.
  const std::vector<ULONG_PTR> contexts = vltest::HelpContextsDuring("VIDEOLINK_IDD_DVLB", [&] {
    player.SendMessage(WM_COMMAND, kLookBackHelp);
    player.SetFocus();
    uitest::TypeKey(player.m_hWnd, VK_F1);
  });
  EXPECT_EQ((std::vector<ULONG_PTR>{4242, 4242}), contexts);
}

// ---- closing and the recorder's interface ----

TEST_F(DvPlayerLookBackTest, ClosingStopsSavesAndDestroysTheWindowButKeepsTheObject) {
  CDvPlayerLookBack& player = Open();
  // Started so that the close has a timer to stop. Its id must be 0 afterwards.
  DvPlayerLookBackProbe::StartTimer(player);
  player.RefreshTime(vltest::At(3.25));
  CString shown;
  DvPlayerLookBackProbe::TimeBar(player).GetDlgItemText(13, shown);
  EXPECT_EQ(CString("2024-03-01 08:00:03.250"), shown);
  player.ShowVideoMon(FALSE);
  EXPECT_FALSE(player.IsWindowVisible());
  player.ShowVideoMon(TRUE);
  EXPECT_TRUE(player.IsWindowVisible());
  // The test takes its own reference, so the graph's control can still be asked for its state
  // after the player has closed. It is released below.
  IMediaControl* control = DvPlayerLookBackProbe::Control(player);
  control->AddRef();

  Close();
  EXPECT_FALSE(::IsWindow(player.m_hWnd));
  EXPECT_FALSE(player.IsWindowDisplayed());
  EXPECT_EQ(0u, DvPlayerLookBackProbe::Timer(player));
  // Starts with a value other than the expected one, so a GetState that sets nothing fails the
  // check.
  OAFilterState state = State_Running;
  control->GetState(0, &state);
  control->Release();
  EXPECT_EQ(State_Stopped, state);
  EXPECT_EQ(m_parent.m_hWnd, ::GetFocus());
  EXPECT_EQ("7", Setting("ReBarNbBands"));
  EXPECT_EQ("2", Setting("SizeToView"));

  // The object lives on for the recorder, which calls it until it deletes it.
  player.RefreshTime(vltest::At(9));
  // The window is already destroyed at this point. These calls must work on the object alone.
  player.SetCanResync(FALSE);
  EXPECT_FALSE(player.GetCanResync());
  player.SetCanResync(TRUE);
  EXPECT_TRUE(player.GetCanResync());
  // Of the three kinds, only 1 counts as taxing.
  for (int kind : {0, 1, 2}) {
    DvPlayerLookBackProbe::SetKind(player, kind);
    EXPECT_EQ(kind == 1, player.IsPlayerTaxing() != FALSE) << kind;
  }
  // Deletes the object after its window, which has to work although the window no longer exists.
  m_player.reset();
}

TEST_F(DvPlayerLookBackTest, PropertiesNameTheCurrentFile) {
  testsupport::TempFolder folder("dvlbprops");
  // The numbers fit together: two files of 250 at 0.04 each make 20.0, and 1 / 0.04 gives the
  // 25.00 Fps shown in the dialog.
  testsupport::WriteBytes(folder / "DV.MPX", vltest::Mpx3(0.04, 0.0, 0, {{0.0, 20.0}},
                                                          {{0, 0, 250, "DV0.AVI"}, {250, 0, 250, "DV1.AVI"}}));
  CDvIdx* index = CDvIdx::Create((folder / "DV.MPX").c_str());
  ASSERT_NE(nullptr, index);
  CDvPlayerLookBack& player = Open();
  // The files are counted from 0, so 1 selects the second, DV1.AVI, and the dialog has to name
  // that one.
  DvPlayerLookBackProbe::SetIndex(player, index, 1);
  const auto [names, values] = vltest::PropertiesShown(player);
  EXPECT_EQ(CString("Dateiname\nTyp\nOriginalgr\xF6\xDF" "e\nStandard\nRahmenrate\n"), names);
  EXPECT_EQ(CString("DV1.AVI\nMPEG-4\n352 x 288\nPAL\n25.00 Fps\n"), values);
}

// ---- pictures ----

TEST_F(DvPlayerLookBackTest, PicturesWithAllToolsAndInIcuMode) {
  const struct {
    bool icu;
    const char* file;
  } cases[] = {{false, "dvplayerlookback-alltools.png"}, {true, "dvplayerlookback-icu.png"}};
  testsupport::TempFolder folder("pictures");
  for (const auto& c : cases) {
    CDvPlayerLookBack& player = Open("Muster Max (42)", c.icu);
    // A fixed time, so the time bar shows the same text in every run.
    player.RefreshTime(vltest::At(3.25));
    player.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(uitest::SaveWindowImage(player.m_hWnd, (folder / c.file).c_str())) << c.file;
    // Removes this player before the next is constructed, so that the two windows do not exist
    // together.
    m_player.reset();
  }
}

}  // namespace
