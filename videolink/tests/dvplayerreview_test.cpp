// The review player's window over a graph of the scripted backend: its bands and their stored layout, the
// tools modes, the window sizes, the letterbox and the zoom, "KEIN VIDEO", the menu, keys, help and closing,
// and the video properties dialog.
#include "videolink/player/dvplayerreview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "mpxfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "playerwindowfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvidx.h"

// What the graph's builder and playback give the window: the graph of a rendered file, the index, and the
// displayed and no-video states.
struct DvPlayerReviewProbe {
  // Stands in for the graph's builder: it fills the player's six interface pointers, prepares the
  // video window and only then shows the player. ASSERT_TRUE leaves just this function, so after a
  // failed graph Open() still goes on, with a player that has not been shown.
  static void ShowOverGraph(CDvPlayerReview& player) {
    ASSERT_TRUE(vltest::OpenScriptedGraph({&player.m_pGraph, &player.m_pMediaControl, &player.m_pVideoWindow,
                                           &player.m_pMediaSeeking, &player.m_pBasicVideo, &player.m_pMediaEvent}));
    player.PrepareVideoWindow();
    // Run followed by Pause leaves the graph paused, not stopped, by the time the player is shown.
    player.m_pMediaControl->Run();
    player.m_pMediaControl->Pause();
    player.ShowPlayer();
    player.m_bDisplayed = TRUE;
    // The scripted backend shows no pictures, so the window does not show itself with the first one.
    player.m_pVideoWindow->put_Visible(OATRUE);
  }
  static void SetIndex(CDvPlayerReview& player, CDvIdx* index) { player.m_pIdx = index; }
  static void SetNoVideo(CDvPlayerReview& player, BOOL noVideo) { player.m_bNoVideo = noVideo; }
  static void SetDisplayed(CDvPlayerReview& player, BOOL displayed) { player.m_bDisplayed = displayed; }
  static CWnd& Pane(CDvPlayerReview& player) { return player.m_wndVideoPane; }
  static CReBar& ReBar(CDvPlayerReview& player) { return player.m_wndReBar; }
  static IVideoWindow* Video(CDvPlayerReview& player) { return player.m_pVideoWindow; }
  static int SizeMode(const CDvPlayerReview& player) { return player.m_nSizeMode; }
  static BOOL Zoomed(const CDvPlayerReview& player) { return player.m_bZoomed; }
  // The band windows in the order of the band table.
  static std::vector<CWnd*> BandTable(CDvPlayerReview& p) {
    // The place in these lists is the band id the tests expect, so the two kinds number their bars
    // differently: the time slider is 1 in browse mode but 4 otherwise. A change to the player's
    // band order has to be made here too.
    if (p.m_bBrowseMode) return {&p.m_wndTransportBar, &p.m_wndTimeSlider};
    return {&p.m_wndTransportBar, &p.m_wndSpeedBar, &p.m_wndFrameBar, &p.m_wndZoomBar,
            &p.m_wndTimeSlider,   &p.m_wndNameBar,  &p.m_wndTimeBar};
  }
};

namespace {

// Written out as numbers and sent as plain WM_COMMAND messages, so they have to agree with the ids
// in the player's menu.
constexpr UINT kReviewAllTools = 32787, kReviewMinimalTools = 32788, kReviewNoTools = 32789;
constexpr UINT kReviewHalfSize = 32791, kReviewOriginalSize = 32792, kReviewDoubleSize = 32793;
constexpr UINT kZoomReset = 32807, kReviewHelp = 32809, kProperties = 32810;
const char kReviewSection[] = "DvPlayerReviewSettings";
using vltest::Band;
using vltest::Letters;

// Each test starts without a settings file and with a fresh script. The backend is given a pointer
// to m_script, so a test can still change the picture's size there, provided it does so before
// Open().
class DvPlayerReviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::ClearScripts();
    // The two strings are joined with nothing between them, so the folder has to come with its
    // trailing separator.
    m_settings = vltest::UserSettingsFolder() + KvtGetAppIniFileName();
    std::filesystem::remove(m_settings);
    platform::media::UseScriptedBackend(&m_script);
    vltest::UseTestMetrics();
    ASSERT_TRUE(m_owner.Make());
  }
  void TearDown() override {
    // The order matters: the player goes first, while its owner window still exists and while the
    // scripted backend behind its graph is still in place.
    m_player.reset();
    m_owner.DestroyWindow();
    platform::media::UseScriptedBackend(nullptr);
    platform::ui::ResetSystemMetrics();
    std::filesystem::remove(m_settings);
    // Asked last, so that a message box raised while the player is being destroyed also fails the
    // test.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }

  // The constructor makes the window but leaves it hidden; ShowOverGraph then shows it.
  // make_unique builds the new player before the assignment destroys the one held, so a test that
  // opens several in turn resets m_player or calls Close() in between.
  CDvPlayerReview& Open(BOOL browse = FALSE, const char* patient = "") {
    m_player = std::make_unique<CDvPlayerReview>(&m_owner, "Reviewing Aufnahme", patient, browse);
    EXPECT_TRUE(m_player->m_hWnd);
    EXPECT_FALSE(m_player->IsWindowVisible());
    DvPlayerReviewProbe::ShowOverGraph(*m_player);
    uitest::PumpMessages();
    return *m_player;
  }
  // Goes the user's way, in contrast to m_player.reset(): the window is destroyed and the settings
  // are written, while the object stays alive and can still be asked for its state.
  void Close() {
    m_player->SendMessage(WM_CLOSE);
    uitest::PumpMessages();
  }

  // Reads the rebar afresh and returns a copy, so a list taken earlier keeps the old order and can
  // be compared with a later one.
  std::vector<Band> Bands() { return vltest::Bands(DvPlayerReviewProbe::ReBar(*m_player)); }
  std::string Setting(const char* key) { return vltest::Setting(m_settings, kReviewSection, key); }
  void Store(const char* key, const std::string& value) { vltest::Store(m_settings, kReviewSection, key, value); }
  UINT MenuState(UINT id, int position) { return vltest::MenuState(*m_player, id, position); }
  // The picture's area.
  CRect PaneClient() { return vltest::ClientOf(DvPlayerReviewProbe::Pane(*m_player)); }
  CRect VideoPosition() { return vltest::VideoPosition(DvPlayerReviewProbe::Video(*m_player)); }
  void PaintWithPaneClient(int width, int height) {
    vltest::PaintWithPaneClient(*m_player, DvPlayerReviewProbe::Pane(*m_player), width, height);
  }

  platform::media::MediaScript m_script;
  vltest::PlayerOwner m_owner;
  std::unique_ptr<CDvPlayerReview> m_player;
  std::string m_settings;
  vltest::AssertCounter m_asserts;
};

// ---- bands and frame ----

TEST_F(DvPlayerReviewTest, WithoutSettingsAllToolsAtTheNativeSizeAndTheBandsOfTheTable) {
  const struct {
    BOOL browse;
    std::vector<std::string> titles;
  } cases[] = {
      {FALSE, {"Playback:", "Geschwindigkeit:", "Frame:", "Zoom:", "Zeitleiste:"}},
      {TRUE, {"Playback:", "Zeitleiste:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.browse ? "browse mode" : "normal");
    CDvPlayerReview& player = Open(c.browse);
    EXPECT_TRUE(player.IsWindowVisible());
    // The browse window has no sizing border. The expected value is the whole style bit or 0,
    // since the masked style is compared as a number.
    EXPECT_EQ(c.browse ? 0u : static_cast<DWORD>(WS_THICKFRAME), player.GetStyle() & WS_THICKFRAME);
    EXPECT_EQ(0u, player.GetExStyle() & WS_EX_CLIENTEDGE);

    // The bands in the order of the table, with ids 0 onwards; the titles drawn in that order (the name and
    // time bars have none).
    const std::vector<CWnd*> table = DvPlayerReviewProbe::BandTable(player);
    const std::vector<Band> bands = Bands();
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(table.size(), bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(table[i]->m_hWnd, bands[i].child) << i;
      EXPECT_EQ(i, bands[i].id);
    }
    CReBar& rebar = DvPlayerReviewProbe::ReBar(player);
    EXPECT_EQ(c.titles, vltest::DrawnTitles(rebar));

    // The rebar along the frame's bottom, the pane above it at the native size.
    CRect client, placed;
    player.GetClientRect(&client);
    rebar.GetWindowRect(&placed);
    player.ScreenToClient(&placed);
    EXPECT_EQ(client.bottom, placed.bottom);
    EXPECT_EQ(CSize(352, 288), PaneClient().Size());
    // Together with the rebar's bottom edge this shows that pane and rebar share out the client
    // height, with no rows left over.
    EXPECT_EQ(client.Height(), PaneClient().Height() + placed.Height());
    EXPECT_EQ(CDvPlayerReview::SIZE_ORIGINAL, DvPlayerReviewProbe::SizeMode(player));
    m_player.reset();
  }
}

// Changes the modes and the band order, notes what the window reports, closes it and compares the
// file with those notes; a second player then has to come up in the same state from the file
// alone.
TEST_F(DvPlayerReviewTest, SettingsKeepTheDraggedBandsThePlacementAndTheModes) {
  CDvPlayerReview& player = Open();
  // The detour through minimal tools hides some bands and shows them again before the layout is
  // noted, so the records are also checked after such a round trip.
  player.SendMessage(WM_COMMAND, kReviewMinimalTools);
  player.SendMessage(WM_COMMAND, kReviewAllTools);
  player.SendMessage(WM_COMMAND, kReviewDoubleSize);
  CReBar& rebar = DvPlayerReviewProbe::ReBar(player);
  CRect third;
  ASSERT_TRUE(rebar.GetReBarCtrl().GetRect(2, &third));
  // Band 0 is dropped on the middle of the third band. The bands it passes move up one place, so
  // band 2 ends at index 1 and band 0 at index 2.
  uitest::DragReBarBand(rebar.m_hWnd, 0, third.CenterPoint());
  const std::vector<Band> dragged = Bands();
  ASSERT_EQ(7u, dragged.size());
  EXPECT_EQ(2u, dragged[1].id);
  EXPECT_EQ(0u, dragged[2].id);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // Has to be read before Close(), as the window is gone afterwards.
  ASSERT_TRUE(::GetWindowPlacement(player.m_hWnd, &placement));
  std::vector<std::string> records;
  for (UINT i = 0; i < 7; ++i) {
    // The stored record is the whole structure, including its size and mask fields. The query
    // therefore needs the same two values as the player uses, and zeroed memory so that fields the
    // rebar leaves alone compare equal.
    REBARBANDINFO info{};
    info.cbSize = 80;
    info.fMask = 0xB41;
    ASSERT_TRUE(rebar.GetReBarCtrl().GetBandInfo(i, &info));
    records.push_back(Letters(&info, 80));
  }
  Close();

  // Pins down the encoding: each byte becomes two letters, one per half, from A for 0 to P for 15.
  // So 0x00 gives AA and 0xFF gives PP, and a record takes twice as many letters as it has bytes.
  EXPECT_EQ("AAPP", Letters("\x00\xFF", 2));
  // The modes are stored as numbers: 0 stands for all tools and 3 for the double size. The
  // original size is stored as 2, as the closing test further down shows.
  EXPECT_EQ("0", Setting("ToolsToView"));
  EXPECT_EQ("3", Setting("SizeToView"));
  EXPECT_EQ("7", Setting("ReBarNbBands"));
  // 44 bytes of WINDOWPLACEMENT at two letters each.
  EXPECT_EQ(88u, Setting("MainFrame").size());
  EXPECT_EQ(Letters(&placement, 44), Setting("MainFrame"));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(records[i], Setting(("ReBarBand" + std::to_string(i)).c_str())) << i;

  // Reopened: the same order and widths, the same place and size.
  Open();
  std::vector<Band> again = Bands();
  ASSERT_EQ(7u, again.size());
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(dragged[i].id, again[i].id) << i;
    EXPECT_EQ(dragged[i].width, again[i].width) << i;
  }
  CRect frame;
  m_player->GetWindowRect(&frame);
  // rcNormalPosition is in workspace coordinates and GetWindowRect gives screen coordinates. The
  // two agree as long as no docked bar takes the top or left edge of the primary monitor.
  EXPECT_EQ(CRect(placement.rcNormalPosition), frame);
}

TEST_F(DvPlayerReviewTest, StoredBandCountsAndRecordsThatGiveTheDefaultsOrAreSkipped) {
  // Band records of ids 6 down to 0, as a layout would keep them.
  auto record = [](UINT id, UINT size = 80) {
    REBARBANDINFO info{};
    info.cbSize = 80;
    info.fMask = 0xB41;
    info.fStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP;
    info.wID = id;
    info.cx = 150;
    // Encodes just the first `size` bytes. With 76 the record has 152 letters in place of 160,
    // although the cbSize inside it still says 80.
    return Letters(&info, size);
  };
  // With a count of 3, 0 or 8 the normal player ignores the records and uses the table's order,
  // while it does take a count of 2; the browse player takes 2 but neither 3 nor 7. Usable records
  // come first and the remaining bands follow by id: in "id twice" the first record places band 4,
  // the second is skipped, and 0, 1, 2, 3, 5, 6 come after it.
  const struct {
    const char* what;
    BOOL browse;
    const char* count;
    std::vector<std::string> records;
    std::vector<UINT> ids;  // the bands' ids in rebar order
  } cases[] = {
      {"count 3", FALSE, "3", {record(6), record(5), record(4)}, {0, 1, 2, 3, 4, 5, 6}},
      {"count 0", FALSE, "0", {record(6)}, {0, 1, 2, 3, 4, 5, 6}},
      {"count 8", FALSE, "8", {record(6)}, {0, 1, 2, 3, 4, 5, 6}},
      {"browse count 3", TRUE, "3", {record(1), record(0), record(1)}, {0, 1}},
      {"browse count 7", TRUE, "7", {record(1)}, {0, 1}},
      {"browse count 2", TRUE, "2", {record(1), record(0)}, {1, 0}},
      // Unusable records are skipped; the bands they lose follow the others.
      {"short record", FALSE, "2", {record(6), record(5, 76)}, {6, 0, 1, 2, 3, 4, 5}},
      {"id out of range", TRUE, "2", {record(2), record(1)}, {1, 0}},
      {"id twice", FALSE, "2", {record(4), record(4)}, {4, 0, 1, 2, 3, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases store different numbers of records, so without this a band record of the case
    // before could remain in the file.
    std::filesystem::remove(m_settings);
    Store("ReBarNbBands", c.count);
    for (size_t i = 0; i < c.records.size(); ++i) Store(("ReBarBand" + std::to_string(i)).c_str(), c.records[i]);
    Open(c.browse);
    std::vector<UINT> ids;
    for (const Band& band : Bands()) ids.push_back(band.id);
    EXPECT_EQ(c.ids, ids);
    m_player.reset();
  }
}

TEST_F(DvPlayerReviewTest, StoredPlacementOffEveryMonitorReopensAtTenTen) {
  // The shared check works through three callbacks: one stores a MainFrame value, one opens a
  // player over it and one drops that player before the next value.
  vltest::CheckStoredPlacements(
      SW_SHOWNORMAL, [this](const std::string& value) { Store("MainFrame", value); },
      [this]() -> CWnd& { return Open(); }, [this] { m_player.reset(); });
  // A value of another length is no placement: the window takes the size mode's size.
  Store("MainFrame", Letters("\x2C\x00\x00\x00", 4));
  // The value just stored holds only the first four bytes of a placement, its length field with
  // the correct 44 (0x2C). That makes 8 letters where 88 are needed, so it is refused for its
  // length, not for its content.
  Open();
  EXPECT_EQ(CSize(352, 288), PaneClient().Size());
}

// ---- tools modes and sizes ----

TEST_F(DvPlayerReviewTest, ToolsModesShowTheirBarsAndResize) {
  // The name bar depends on the patient's name as well as on the mode: with an empty name it stays
  // hidden even under all tools. Under no tools the single bars keep the states they have with all
  // tools.
  const struct {
    UINT command;
    const char* patient;
    bool rebar, speed, frame, zoom, name, time;
  } cases[] = {
      {kReviewAllTools, "Muster Max (42)", true, true, true, true, true, true},
      {kReviewAllTools, "", true, true, true, true, false, true},
      {kReviewMinimalTools, "Muster Max (42)", true, false, false, true, false, false},
      {kReviewNoTools, "Muster Max (42)", false, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.patient);
    std::filesystem::remove(m_settings);
    CDvPlayerReview& player = Open(FALSE, c.patient);
    player.SendMessage(WM_COMMAND, c.command);
    const std::vector<CWnd*> table = DvPlayerReviewProbe::BandTable(player);
    CReBar& rebar = DvPlayerReviewProbe::ReBar(player);
    EXPECT_EQ(c.rebar, rebar.IsWindowVisible() != FALSE);
    // A bar's visibility and its band's go together (in "no tools" the rebar as a whole is hidden).
    const bool expected[7] = {true, c.speed, c.frame, c.zoom, true, c.name, c.time};
    const std::vector<Band> bands = Bands();
    for (int i = 0; i < 7; ++i) {
      // Looks at the bar's own style bit. IsWindowVisible also asks the parents and would report
      // every bar as hidden once the rebar is.
      EXPECT_EQ(expected[i], (table[i]->GetStyle() & WS_VISIBLE) != 0) << i;
      EXPECT_EQ(!expected[i], bands[i].hidden) << i;
    }
    // Resized to the size mode: the pane keeps the native size, the frame holds the rebar only when shown.
    CRect client, bar;
    player.GetClientRect(&client);
    rebar.GetWindowRect(&bar);
    EXPECT_EQ(CSize(352, 288), PaneClient().Size());
    // A hidden rebar still reports its height, so whether to count it has to come from the case
    // and not from the rectangle.
    EXPECT_EQ(client.Height(), 288 + (c.rebar ? bar.Height() : 0));
    for (UINT item : {kReviewAllTools, kReviewMinimalTools, kReviewNoTools}) {
      // Only the item of the current mode may carry the check mark, so all three are asked after
      // each command.
      EXPECT_EQ(item == c.command ? static_cast<UINT>(MF_CHECKED) : 0u, MenuState(item, 0) & MF_CHECKED) << item;
    }
    m_player.reset();
  }
}

TEST_F(DvPlayerReviewTest, SizesFollowTheNativeSizeAndTheFrameMetrics) {
  // Odd sizes show the rounding: half of 353 x 289 is 176.5 x 144.5, and the half size has to come
  // out as 176 x 144. The script and the metrics are set before Open(), since the window is sized
  // while it is being shown.
  m_script.width = 353;
  m_script.height = 289;
  platform::ui::SetSystemMetric(SM_CXFRAME, 3);
  platform::ui::SetSystemMetric(SM_CYFRAME, 3);
  CDvPlayerReview& player = Open();
  const struct {
    UINT command;
    CSize pane;
    int mode;
  } cases[] = {
      {kReviewHalfSize, CSize(176, 144), CDvPlayerReview::SIZE_HALF},
      {kReviewOriginalSize, CSize(353, 289), CDvPlayerReview::SIZE_ORIGINAL},
      {kReviewDoubleSize, CSize(706, 578), CDvPlayerReview::SIZE_DOUBLE},
  };
  CReBar& rebar = DvPlayerReviewProbe::ReBar(player);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    player.SendMessage(WM_COMMAND, c.command);
    // The pane is first made the target less 2 x SM_CXFRAME each way; the frame around it takes the frame
    // (AdjustWindowRect with the menu) and another 2 x SM_CXFRAME and 2 x SM_CYFRAME, and the rebar; its
    // layout then gives the pane's client area the whole client area above the rebar.
    CRect frame, bar, client;
    player.GetWindowRect(&frame);
    rebar.GetWindowRect(&bar);
    player.GetClientRect(&client);
    // Comes to 12 across and 49 down. For the original size the frame is 353 - 6 + 12 = 359 wide
    // and 289 - 6 + 49 = 332 high plus the rebar. Taking off the 6 columns and 6 + 18 + 19 = 43
    // rows of the frame itself leaves 353 x 289 above the rebar.
    const int aroundX = 2 * 3 + 2 * 3, aroundY = 2 * 3 + 18 + 19 + 2 * 3;
    EXPECT_EQ(CSize(c.pane.cx - 6 + aroundX, c.pane.cy - 6 + aroundY + bar.Height()), frame.Size());
    EXPECT_EQ(c.pane, PaneClient().Size());
    EXPECT_EQ(client.Height(), PaneClient().Height() + bar.Height());
    EXPECT_EQ(c.mode, DvPlayerReviewProbe::SizeMode(player));
    for (UINT item : {kReviewHalfSize, kReviewOriginalSize, kReviewDoubleSize}) {
      EXPECT_EQ(item == c.command ? static_cast<UINT>(MF_CHECKED) : 0u, MenuState(item, 0) & MF_CHECKED) << item;
    }
  }

  // At paint the size mode follows the pane's client size: a hand-sized window checks no size item.
  const struct {
    CSize client;
    int mode;
  } painted[] = {
      {CSize(353, 289), CDvPlayerReview::SIZE_ORIGINAL},
      {CSize(176, 144), CDvPlayerReview::SIZE_HALF},
      {CSize(706, 578), CDvPlayerReview::SIZE_DOUBLE},
      {CSize(400, 300), CDvPlayerReview::SIZE_FREE},
  };
  // Each entry asks for another mode than the one before it, starting from the double size left by
  // the loop above, so a mode that is not worked out again at paint shows up at once.
  for (const auto& p : painted) {
    PaintWithPaneClient(p.client.cx, p.client.cy);
    EXPECT_EQ(p.mode, DvPlayerReviewProbe::SizeMode(player)) << p.client.cx;
  }
  // Relies on 400 x 300 being the last entry painted, which leaves the player in SIZE_FREE.
  for (UINT item : {kReviewHalfSize, kReviewOriginalSize, kReviewDoubleSize})
    EXPECT_EQ(0u, MenuState(item, 0) & MF_CHECKED) << item;
}

// ---- letterbox, zoom ----

TEST_F(DvPlayerReviewTest, LetterboxKeepsTheAspectRatioCentred) {
  CDvPlayerReview& player = Open();
  ASSERT_TRUE(player.IsRenderWinVisible());
  // At 400 x 400 the width is the limit: 400 x 288 / 352 gives 327 rows, and the 73 left over put
  // the top at 36, both rounded down. At 800 x 288 the height is the limit, so the picture stays
  // 352 wide and starts at (800 - 352) / 2 = 224.
  const struct {
    CSize client;
    CRect video;
  } cases[] = {
      {CSize(400, 400), CRect(CPoint(0, 36), CSize(400, 327))},
      {CSize(800, 288), CRect(CPoint(224, 0), CSize(352, 288))},
      {CSize(352, 288), CRect(CPoint(0, 0), CSize(352, 288))},
  };
  for (const auto& c : cases) {
    PaintWithPaneClient(c.client.cx, c.client.cy);
    EXPECT_EQ(c.video, VideoPosition()) << c.client.cx << " x " << c.client.cy;
  }
}

TEST_F(DvPlayerReviewTest, RightClickZoomsUntilResetOrResize) {
  CDvPlayerReview& player = Open();
  PaintWithPaneClient(352, 288);
  ASSERT_EQ(CRect(0, 0, 352, 288), VideoPosition());
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), MenuState(kZoomReset, 0) & MF_GRAYED);

  uitest::MouseDown(player.m_hWnd, CPoint(30, 40), MK_RBUTTON);
  EXPECT_TRUE(DvPlayerReviewProbe::Zoomed(player));
  // The picture doubles to 704 x 576 and moves left and up by the click's coordinates. The point
  // clicked stays under the pointer: picture column 30 now lies at 60, and 60 - 30 is 30 again.
  EXPECT_EQ(CRect(CPoint(-30, -40), CSize(352 + 352, 288 + 288)), VideoPosition());
  EXPECT_EQ(0u, MenuState(kZoomReset, 0) & MF_GRAYED);
  // Painting leaves the zoom alone.
  PaintWithPaneClient(352, 288);
  EXPECT_EQ(CPoint(-30, -40), VideoPosition().TopLeft());

  player.SendMessage(WM_COMMAND, kZoomReset);
  uitest::PumpMessages();
  EXPECT_FALSE(DvPlayerReviewProbe::Zoomed(player));
  EXPECT_EQ(CRect(0, 0, 352, 288), VideoPosition());
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), MenuState(kZoomReset, 0) & MF_GRAYED);

  uitest::MouseDown(player.m_hWnd, CPoint(10, 10), MK_RBUTTON);
  ASSERT_TRUE(DvPlayerReviewProbe::Zoomed(player));
  CRect frame;
  player.GetWindowRect(&frame);
  // A change of the width alone is enough to end the zoom; the window keeps its position and its
  // place in the z-order.
  player.SetWindowPos(nullptr, 0, 0, frame.Width() + 40, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(DvPlayerReviewProbe::Zoomed(player));

  // Over the video the pointer is the four-headed arrow.
  uitest::MouseMove(player.m_hWnd, CPoint(50, 50));
  // The resize has just ended the zoom, so this pointer is shown without one as well.
  EXPECT_EQ(LoadCursor(nullptr, IDC_SIZEALL), GetCursor());
  m_player.reset();

  // In browse mode the right click does nothing; its menu has no item to reset a zoom either.
  CDvPlayerReview& browse = Open(TRUE);
  const CRect before = VideoPosition();
  uitest::MouseDown(browse.m_hWnd, CPoint(30, 40), MK_RBUTTON);
  EXPECT_FALSE(DvPlayerReviewProbe::Zoomed(browse));
  EXPECT_EQ(before, VideoPosition());
}

// ---- "KEIN VIDEO" ----

TEST_F(DvPlayerReviewTest, NoVideoPaintsBlackWithTheTextInTheMiddle) {
  using platform::ui::DrawRecord;
  const struct {
    UINT tools;
    bool rebarBelow;
  } cases[] = {{kReviewAllTools, true}, {kReviewNoTools, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tools);
    CDvPlayerReview& player = Open();
    player.SendMessage(WM_COMMAND, c.tools);
    DvPlayerReviewProbe::SetNoVideo(player, TRUE);
    std::vector<DrawRecord> records;
    {
      // The frame paints the picture's area through the pane's context.
      uitest::DrawingRecorder recorder(DvPlayerReviewProbe::Pane(player).m_hWnd);
      // RDW_UPDATENOW makes the window paint inside this call, so the records are complete before
      // the recorder goes out of scope.
      player.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      records = recorder.Records();
    }
    CRect pane, client, bar;
    DvPlayerReviewProbe::Pane(player).GetClientRect(&pane);
    player.GetClientRect(&client);
    DvPlayerReviewProbe::ReBar(player).GetWindowRect(&bar);
    // Exactly two steps, in this order: filling after the text would cover it.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(DrawRecord::Kind::FillRect, records[0].kind);
    EXPECT_EQ(pane, CRect(records[0].rect));
    EXPECT_EQ(RGB(0, 0, 0), records[0].brush.color);
    const DrawRecord& text = records[1];
    EXPECT_EQ(DrawRecord::Kind::Text, text.kind);
    EXPECT_EQ("KEIN VIDEO", text.text);
    EXPECT_EQ(RGB(255, 255, 255), text.state.textColor);
    EXPECT_EQ(TRANSPARENT, text.state.bkMode);
    // Centred on the middle of the client area less 2 pixels at the sides and the top, and less the rebar
    // and 2 pixels at the bottom: half the text's advance to the left of it, its ascent above.
    const CRect inner(2, 2, client.right - 2, client.bottom - (c.rebarBelow ? bar.Height() : 0) - 2);
    int advance = 0;
    for (int a : text.advances) advance += a;
    ASSERT_EQ(1u, text.points.size());
    // One pixel of tolerance allows for the rounding when an odd width is halved.
    EXPECT_NEAR(inner.CenterPoint().x, text.points[0].x + advance / 2, 1);
    EXPECT_LT(text.points[0].y, inner.CenterPoint().y);
    EXPECT_GE(text.points[0].y, inner.CenterPoint().y - text.font.emPixels);
    m_player.reset();
  }

  // Before the window is displayed nothing is erased.
  m_player = std::make_unique<CDvPlayerReview>(&m_owner, "Reviewing Aufnahme", "", FALSE);
  // Made without Open(), which would set the displayed flag. The no-video state is set beforehand,
  // so that this flag is the only difference between the two counts below.
  DvPlayerReviewProbe::SetNoVideo(*m_player, TRUE);
  m_player->ShowWindow(SW_SHOW);
  auto erased = [this] {
    uitest::DrawingRecorder recorder(DvPlayerReviewProbe::Pane(*m_player).m_hWnd);
    m_player->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return recorder.Records().size();
  };
  EXPECT_EQ(0u, erased());
  DvPlayerReviewProbe::SetDisplayed(*m_player, TRUE);
  EXPECT_EQ(2u, erased());
}

// ---- menu, keys, help, closing ----

TEST_F(DvPlayerReviewTest, MenuLacksTheItemsThePlayerDoesNotOffer) {
  const UINT browseLacks[] = {32798, 32799, 32806, 32800, 32801, 32802, 32807, 32804, 32805, 32809};
  for (BOOL browse : {FALSE, TRUE}) {
    SCOPED_TRACE(browse);
    CDvPlayerReview& player = Open(browse);
    HMENU menu = player.GetMenu()->m_hMenu;
    // GetMenuState answers 0xFFFFFFFF when there is no such item, so this tests that the item is
    // absent, not that it is greyed.
    EXPECT_EQ(0xFFFFFFFFu, ::GetMenuState(menu, 32808, MF_BYCOMMAND));
    // Missing in browse mode and present otherwise. `browse` is exactly 0 or 1 here and so can be
    // compared with the result of the test.
    for (UINT id : browseLacks) EXPECT_EQ(browse, ::GetMenuState(menu, id, MF_BYCOMMAND) == 0xFFFFFFFFu) << id;
    for (UINT id : {32787u, 32788u, 32789u, 32791u, 32792u, 32793u, 32810u, 32794u, 32795u, 32796u, 32797u}) {
      EXPECT_NE(0xFFFFFFFFu, ::GetMenuState(menu, id, MF_BYCOMMAND)) << id;
    }
    EXPECT_EQ(0u, MenuState(kProperties, 0) & MF_GRAYED);
    m_player.reset();
  }
}

TEST_F(DvPlayerReviewTest, InsertReachesTheOwnerHelpOpensAndClosingSavesAndKeepsTheObject) {
  CDvPlayerReview& player = Open();
  // Pressed in the video window, whose keys the graph passes on to the frame.
  CWnd* video = DvPlayerReviewProbe::Pane(player).GetWindow(GW_CHILD);
  ASSERT_TRUE(video);
  // A and Delete go ahead of Insert: if the player passed them on, they would be in the owner's
  // list as well and the count of one below would fail.
  uitest::KeyDown(video->m_hWnd, 'A', "a");
  uitest::KeyDown(video->m_hWnd, VK_DELETE);
  uitest::KeyDown(video->m_hWnd, VK_INSERT);
  ASSERT_TRUE(uitest::PumpUntil([this] { return !m_owner.keys.empty(); }));
  // Lets any further key messages arrive before they are counted, since the wait above ends with
  // the first.
  uitest::PumpMessages();
  ASSERT_EQ(1u, m_owner.keys.size());
  EXPECT_EQ(static_cast<UINT>(VK_INSERT), m_owner.keys[0].first);
  // The low word of a key message's lParam is the repeat count, so a single press has to arrive as
  // 1.
  EXPECT_EQ(1, LOWORD(m_owner.keys[0].second));

  const std::vector<ULONG_PTR> contexts = vltest::HelpContextsDuring("VIDEOLINK_IDD_DVRW", [&] {
    player.SendMessage(WM_COMMAND, kReviewHelp);
    player.SetFocus();
    uitest::TypeKey(player.m_hWnd, VK_F1);
  });
  // One entry for the menu command and one for F1: both ways have to lead to the same help topic.
  EXPECT_EQ((std::vector<ULONG_PTR>{4242, 4242}), contexts);

  Close();
  // `player` still refers to a living object: closing destroyed the window only, and m_player owns
  // the object until TearDown.
  EXPECT_FALSE(::IsWindow(player.m_hWnd));
  EXPECT_FALSE(player.IsWindowDisplayed());
  EXPECT_EQ(m_owner.m_hWnd, ::GetFocus());
  EXPECT_EQ("7", Setting("ReBarNbBands"));
  EXPECT_EQ("2", Setting("SizeToView"));
}

// ---- properties ----

TEST_F(DvPlayerReviewTest, PropertiesNameTheFileKindSizeStandardAndRate) {
  testsupport::TempFolder folder("dvprops");
  // Two stretches of 250 frames at 0.04 s each: frame 249 lies at 249 x 0.04 = 9.96, and frame
  // 1249 as far after the 20.0 of frame 1000. The same 0.04 s gives the 25.00 Fps expected below.
  const std::vector<vltest::Anchor> anchors = {{0, 0.0, 0}, {249, 9.96, 2}, {1000, 20.0, 0}, {1249, 29.96, 2}};
  // The first two cases share the same index and differ only in how DV.MPG begins, so the choice
  // between MPEG-1 and MPEG-2 has to come from that file.
  const struct {
    std::string mpx, mpg;
    const char* values;
  } cases[] = {
      {vltest::Mpx2(0.04, anchors), vltest::Mpeg2Start(0), "dv.mpg\nMPEG-2\n352 x 288\nPAL\n25.00 Fps\n"},
      {vltest::Mpx2(0.04, anchors), vltest::Mpeg1Start(), "dv.mpg\nMPEG-1\n352 x 288\nPAL\n25.00 Fps\n"},
      {vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {{0, 0, 250, "DV0.AVI"}}), "",
       "DV0.AVI\nMPEG-4\n352 x 288\nPAL\n25.00 Fps\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    testsupport::WriteBytes(folder / "DV.MPX", c.mpx);
    // The last case writes no DV.MPG, but the one of the case before is still in the folder. The
    // name DV0.AVI and the kind MPEG-4 must therefore come from the index.
    if (!c.mpg.empty()) testsupport::WriteBytes(folder / "DV.MPG", c.mpg);
    CDvIdx* index = CDvIdx::Create((folder / "DV.MPX").c_str());
    ASSERT_NE(nullptr, index);
    CDvPlayerReview& player = Open();
    DvPlayerReviewProbe::SetIndex(player, index);
    const auto [names, values] = vltest::PropertiesShown(player);
    // The literal is split after \xDF because the letter e is a hex digit and would otherwise be
    // read as part of the escape.
    EXPECT_EQ(CString("Dateiname\nTyp\nOriginalgr\xF6\xDF" "e\nStandard\nRahmenrate\n"), names);
    EXPECT_EQ(CString(c.values), values);
    m_player.reset();
  }
}

TEST(DvVideoStandard, FrameRatesGivePalOrNtsc) {
  // Halved rates count like the full ones: 12.5 is half of 25 and gives PAL, 14.985 is half of
  // 29.97 and gives NTSC. The values at the edges show that PAL reaches down to 24 and 11, while
  // 23.9 and 10 already give NTSC.
  const struct {
    double rate;
    const char* standard;
  } cases[] = {{25, "PAL"},   {24, "PAL"},      {12.5, "PAL"}, {11, "PAL"},  {29, "NTSC"},
               {29.97, "NTSC"}, {14.985, "NTSC"}, {14, "NTSC"},  {10, "NTSC"}, {23.9, "NTSC"}};
  for (const auto& c : cases) EXPECT_STREQ(c.standard, DvVideoStandard(c.rate)) << c.rate;
}

// ---- pictures ----

TEST_F(DvPlayerReviewTest, PicturesOfTheToolsModesAndTheNoVideoState) {
  // One player goes through all cases, so the order counts: the last one hides the video window
  // and nothing shows it again. The pictures are not compared with anything; the test asks only
  // that each can be saved.
  const struct {
    UINT command;
    bool noVideo;
    const char* file;
  } cases[] = {
      {kReviewAllTools, false, "dvplayerreview-alltools.png"},
      {kReviewMinimalTools, false, "dvplayerreview-minimaltools.png"},
      {kReviewNoTools, false, "dvplayerreview-notools.png"},
      {kReviewAllTools, true, "dvplayerreview-novideo.png"},
  };
  testsupport::TempFolder folder("pictures");
  CDvPlayerReview& player = Open(FALSE, "Muster Max (42)");
  for (const auto& c : cases) {
    player.SendMessage(WM_COMMAND, c.command);
    DvPlayerReviewProbe::SetNoVideo(player, c.noVideo);
    // The video window is a child lying over the pane and would cover the text painted there.
    if (c.noVideo) DvPlayerReviewProbe::Video(player)->put_Visible(OAFALSE);
    player.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(uitest::SaveWindowImage(player.m_hWnd, (folder / c.file).c_str())) << c.file;
  }
}

}  // namespace
