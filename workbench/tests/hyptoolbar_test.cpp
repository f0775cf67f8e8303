/*
 * Drives the hypnogram tool bar inside a real frame window and checks its buttons, layout, saved
 * options, cursor commands and drawing. A test creates the bar with Make, which first writes the
 * profile text it is to read, then calls the bar and reads the result back from the tool bar's
 * entries and the window rectangles. Options are read at creation, some reach the hypnogram window
 * only when a store is activated, and they are written when the bar is destroyed. Resource
 * failures are produced by counting loads, and message boxes and reported preconditions are
 * collected for checking.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/ui/frame.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypbarwnd.h"
#include "workbench/hypno/hypinfo.h"

namespace {

// The review program's arguments: the standard and neonate first commands and the cursor command.
constexpr UINT kStandard = 32960;
constexpr UINT kNeonate = 61293;
// Lies outside the standard button set, whose highest command is 32960 + 14 = 32974, so a count in
// the frame cannot come from one of those buttons.
constexpr UINT kCursorCommand = 32976;
constexpr UINT kSep = 0;

// The main frame: counts the bar's cursor commands and its own layouts.
class MainFrame : public CFrameWnd {
 public:
  int cursorCommands = 0;
  int layouts = 0;
  // Counts before the base class works, so creation adds to the number as well. Tests compare it
  // with a value taken just before the change they check.
  void RecalcLayout(BOOL bNotify = TRUE) override {
    ++layouts;
    CFrameWnd::RecalcLayout(bNotify);
  }
  // Reached through the message map, so the count rises only once the command has really arrived
  // at the frame.
  afx_msg void OnCursorCommand() { ++cursorCommands; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
  ON_COMMAND(kCursorCommand, OnCursorCommand)
END_MESSAGE_MAP()

// The bar whose tool bar resources go missing after a number of loads (the test program has none).
class TestHypToolBar : public CHypBar {
 public:
  // Set before Make, as creation already uses loads. The default is far more than a test needs, so
  // nothing fails unless a test lowers it.
  int goodLoads = 1000;

 protected:
  // The old count is compared: with goodLoads at 1 the first call gets the real module and the
  // second gets the test program, where the load fails. The counter is mutable because this
  // override is const.
  HINSTANCE ToolBarModule() const override {
    return loads_++ < goodLoads ? CHypBar::ToolBarModule() : AfxGetInstanceHandle();
  }

 private:
  mutable int loads_ = 0;
};

// Eighteen entries. Entry 5 holds the place of the hypnogram window and entries 6 and 12 end the
// rows. Commands f + 13 and f + 14 are the fifth buttons of the first two rows, so positions do
// not follow command numbers.
std::vector<UINT> ThreeLine(UINT f) {
  return {f, f + 1, f + 2, f + 3, f + 13, kSep, kSep, f + 4, f + 5, f + 6, f + 7, f + 14, kSep, f + 8, f + 9, f + 10,
          f + 11, f + 12};
}
// Fourteen entries in plain command order. There is no place for the window, and f + 13 and f + 14
// are left out. Command f + 7 is entry 7 here but entry 10 in three lines.
std::vector<UINT> OneLine(UINT f) {
  return {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6, f + 7, kSep, f + 8, f + 9, f + 10, f + 11, f + 12};
}

class HypToolBar : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // The screen is fixed before a window exists, so the measured widths do not depend on the
    // machine running the test.
    platform::ui::SetScreen(1920, 1080, 96);
    // Not deleted in this fixture: a CFrameWnd frees itself when its window is destroyed, which
    // TearDown brings about. The pointer must not be used after that.
    frame = new MainFrame;
    ASSERT_TRUE(frame->Create(nullptr, "TraceScope", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1200, 500)));
    frame->ShowWindow(SW_SHOW);
    bar = std::make_unique<TestHypToolBar>();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    // The bar is a child of the frame and has to go while its parent still exists. It also saves
    // its profile now, while the temporary folder is still there.
    bar.reset();
    frame->DestroyWindow();
    uitest::PumpMessages();
    uitest::TakeMessageBoxes();
    platform::ui::ResetSystemMetrics();
  }
  // The bar as the main frame makes it, on a profile of this text ("" leaves the file out).
  BOOL Make(const std::string& profileText = "") {
    // Any earlier text is replaced, including what a previous bar saved to the same file when it
    // was destroyed.
    if (!profileText.empty()) testsupport::WriteBytes(profile, profileText);
    const BOOL made = bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32977, kStandard, kNeonate, kCursorCommand,
                                  profile.c_str(), "HypnogramBar");
    uitest::PumpMessages();
    return made;
  }
  std::vector<UINT> Ids() const {
    std::vector<UINT> ids;
    for (int i = 0; i < bar->GetCount(); ++i) ids.push_back(bar->GetItemID(i));
    return ids;
  }
  // A separator's width (-1 for a button) and whether it ends its row.
  int Width(int index) const {
    UINT id = 0, style = 0;
    int image = 0;
    bar->GetButtonInfo(index, id, style, image);
    // For a separator the tool bar keeps the width in the field that holds the image index of a
    // button.
    return (style & TBBS_SEPARATOR) ? image : -1;
  }
  bool EndsRow(int index) const { return (bar->GetButtonStyle(index) & TBBS_WRAPPED) != 0; }
  CRect Item(int index) const {
    CRect r;
    bar->GetItemRect(index, &r);
    return r;
  }
  int ButtonWidth() const { return Item(0).Width(); }
  // The hypnogram window's rectangle in the bar's client area.
  CRect WindowRect() const {
    CRect r;
    // The window rectangle comes in screen coordinates and is converted, so it can be compared
    // with the entries' rectangles.
    bar->GetHypBarWnd()->GetWindowRect(&r);
    bar->ScreenToClient(&r);
    return r;
  }
  // The window's own style (the plot window's style is another thing).
  DWORD WindowStyle() const { return static_cast<CWnd*>(bar->GetHypBarWnd())->GetStyle(); }
  // Tests the window's own style bit. IsWindowVisible would also depend on the parents being
  // shown.
  bool WindowShown() const { return (WindowStyle() & WS_VISIBLE) != 0; }
  int FrameWidth() const {
    CRect r;
    frame->GetWindowRect(&r);
    return r.Width();
  }
  std::unique_ptr<CHypInfo> Store(UINT staged) {
    const CSDateTime start(2026, 3, 4, 22, 0, 0, 0);
    auto info = std::make_unique<CHypInfo>(start, start, 30.0F, 256.0F, 2);
    // Counts upward because the store drops a first staging that lies before an epoch already
    // staged.
    for (UINT epoch = 0; epoch < staged; ++epoch) info->SetHypStgAt(epoch, epoch < 20 ? 0 : 2);
    return info;
  }
  // The profile's text as the next bar would read it.
  std::string Saved() {
    // The options are written when the bar is destroyed, so reading earlier would miss them. The
    // fixture has no bar afterwards, and a test that goes on must make a new one.
    bar.reset();
    return testsupport::ReadBytes(profile);
  }

  testsupport::TempFolder folder;
  const std::string profile = folder / "tracescope.ini";
  wbtest::AssertCounter asserts;
  MainFrame* frame = nullptr;
  // Declared last and so destroyed first, before the folder and the profile path it was created
  // with.
  std::unique_ptr<TestHypToolBar> bar;
};

// ---------------------------------------------------------------------------------------------------------
// Creation

TEST_F(HypToolBar, CreationLaysOutThreeRowsOfFiveWithTheWindowBesideThem) {
  ASSERT_TRUE(Make());
  EXPECT_TRUE(bar->GetBarStyle() & CBRS_SIZE_FIXED);
  EXPECT_EQ(Ids(), ThreeLine(kStandard));
  const int button = ButtonWidth();
  ASSERT_GT(button, 0);
  // The place is 19 buttons wide and does not end its row, so it stands to the right of the first
  // five buttons.
  EXPECT_EQ(Width(5), 19 * button);
  EXPECT_FALSE(EndsRow(5));
  // The options' three-line set-up leaves the row ends 5 pixels wide.
  for (int entry : {6, 12}) {
    EXPECT_EQ(Width(entry), 5) << entry;
    EXPECT_TRUE(EndsRow(entry)) << entry;
  }
  // Three rows of five, one button below the other.
  const int rows[3][5] = {{0, 1, 2, 3, 4}, {7, 8, 9, 10, 11}, {13, 14, 15, 16, 17}};
  const int height = Item(0).Height();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(Item(rows[r][c]).top, Item(0).top + r * height) << rows[r][c];
      EXPECT_EQ(Item(rows[r][c]).left, Item(c).left) << rows[r][c];
    }
  }
  // The window lies over entry 5, three rows high.
  const CRect place = Item(5);
  const CRect window = WindowRect();
  // The window starts 5 pixels inside its place and is 5 narrower, so both right edges agree. Its
  // height covers the three rows plus 7 pixels.
  EXPECT_EQ(window.left, place.left + 5);
  EXPECT_EQ(window.top, place.top);
  EXPECT_EQ(window.bottom, place.top + 3 * place.Height() + 7);
  EXPECT_EQ(window.Width(), place.Width() - 5);
  CHypBarWnd* wnd = bar->GetHypBarWnd();
  EXPECT_EQ(WindowStyle() & (WS_CHILD | WS_VISIBLE | WS_BORDER), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_BORDER));
  EXPECT_EQ(wnd->GetDlgCtrlID(), 0);
  EXPECT_EQ(wnd->GetParent(), bar.get());
  EXPECT_EQ(bar->GetParentWnd(), frame);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(HypToolBar, CreationEndsTheRowsSevenPixelsWideBeforeTheOptionsSetUp) {
  // Only creation's own load works: the set-up fails and leaves creation's layout.
  bar->goodLoads = 1;
  // Creation still succeeds, because a failed set-up is only announced. The width of 7 below tells
  // creation's own layout from the 5 that the set-up would have left.
  ASSERT_TRUE(Make());
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Die dreizeilige Hypnogramm-Leiste konnte nicht erzeugt werden.");
  // The low four bits of a message box type hold its button set; the mask drops the icon and other
  // flags.
  EXPECT_EQ(shown[0].type & 0xF, static_cast<UINT>(MB_OK));
  for (int entry : {6, 12}) {
    EXPECT_EQ(Width(entry), 7) << entry;
    EXPECT_TRUE(EndsRow(entry)) << entry;
  }
  EXPECT_EQ(Width(5), 19 * ButtonWidth());
}

TEST_F(HypToolBar, AMissingResourceFailsCreationWithItsMessage) {
  bar->goodLoads = 0;
  EXPECT_FALSE(Make());
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Die Hypnogramm-Leiste konnte nicht erzeugt werden."});
  // No hypnogram window was made, so the pointer has to be tested before use after a failed
  // creation.
  EXPECT_EQ(bar->GetHypBarWnd(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Options

TEST_F(HypToolBar, WithoutTheSectionTheOptionsTakeTheirDefaultsAndTheWindowsValuesAreSaved) {
  ASSERT_TRUE(Make("[Other]\r\nWNDLEN=6\r\n"));
  EXPECT_FALSE(bar->GetOneLineMode());
  EXPECT_FALSE(bar->GetWideMode());
  EXPECT_TRUE(bar->GetHypOn());
  EXPECT_EQ(bar->GetHypBarWnd()->GetColorMode(), 1);
  std::unique_ptr<CHypInfo> info = Store(100);
  bar->ActivateHypInfo(info.get());
  // The window starts with real time on, and activation brings in the option's default, off. The
  // length in the other section is not picked up either: the index is 3, not 6.
  EXPECT_FALSE(bar->GetRealTimeOn());
  EXPECT_EQ(bar->GetHypBarWnd()->GetWndLenIx(), 3);
  bar->ActivateHypInfo(nullptr);
  info.reset();
  // The window's real-time mode changed while the store was active.
  const std::string text = Saved();
  EXPECT_NE(text.find("[HypnogramBar]\r\nREALTIME=0\r\nWNDLEN=3\r\nONELINE=0\r\nFULLWIN=0\r\nSHOWHYP=1\r\nCOLORHYP=1\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[Other]\r\nWNDLEN=6\r\n"), std::string::npos) << text;
}

TEST_F(HypToolBar, ABarThatNeverHadAStoreSavesTheWindowsStartingValues) {
  ASSERT_TRUE(Make());
  // Without an activation the option's default never reached the window, so its starting value 1
  // is saved for real time, where the test above saves 0.
  EXPECT_EQ(Saved(), "[HypnogramBar]\r\nREALTIME=1\r\nWNDLEN=3\r\nONELINE=0\r\nFULLWIN=0\r\nSHOWHYP=1\r\nCOLORHYP=1\r\n");
}

TEST_F(HypToolBar, OptionsAreReadAsDecimalsAndReachTheWindowAtTheNextActivation) {
  const struct {
    const char* keys;
    int wndLen;
    BOOL realTime;
    BOOL oneLine;
    BOOL wide;
    BOOL shown;
    int color;
  } cases[] = {
      {"WNDLEN=\r\n", 3, FALSE, FALSE, FALSE, TRUE, 1},
      {"WNDLEN=5\r\nREALTIME=1\r\n", 5, TRUE, FALSE, FALSE, TRUE, 1},
      {"WNDLEN=zwei\r\nCOLORHYP=x\r\n", 0, FALSE, FALSE, FALSE, TRUE, 0},
      {"ONELINE=2\r\n", 3, FALSE, FALSE, FALSE, TRUE, 1},
      {"ONELINE=1\r\n", 3, FALSE, TRUE, FALSE, TRUE, 1},
      {"FULLWIN=1\r\nSHOWHYP=0\r\nCOLORHYP=2\r\n", 3, FALSE, FALSE, TRUE, FALSE, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Assigning a new bar destroys the old one, which saves to the profile. Make then overwrites
    // that text, so no case sees the options of the one before.
    bar = std::make_unique<TestHypToolBar>();
    // An empty value gives the default, but text that is no number reads as 0: "zwei" leads to
    // length index 0, not 3. A switch is on only for exactly 1, so ONELINE=2 stays off.
    ASSERT_TRUE(Make(std::string("[HypnogramBar]\r\n") + c.keys));
    EXPECT_EQ(bar->GetOneLineMode(), c.oneLine);
    EXPECT_EQ(Ids(), c.oneLine ? OneLine(kStandard) : ThreeLine(kStandard));
    EXPECT_EQ(bar->GetWideMode(), c.wide);
    EXPECT_EQ(bar->GetHypOn(), c.shown);
    // One-line mode hides the window without changing the option, so GetHypOn can be true while
    // nothing is shown.
    EXPECT_EQ(WindowShown(), c.shown && !c.oneLine);
    EXPECT_EQ(bar->GetHypBarWnd()->GetColorMode(), c.color);
    // Not before the next activation.
    EXPECT_EQ(bar->GetHypBarWnd()->GetWndLenIx(), 3);
    EXPECT_TRUE(bar->GetRealTimeOn());
    std::unique_ptr<CHypInfo> info = Store(100);
    bar->ActivateHypInfo(info.get());
    EXPECT_EQ(bar->GetHypBarWnd()->GetWndLenIx(), c.wndLen);
    EXPECT_EQ(bar->GetRealTimeOn(), c.realTime);
    // The store is freed at the end of this round, so the bar has to let go of it first.
    bar->ActivateHypInfo(nullptr);
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(HypToolBar, AWindowLengthOutsideTheTableInTheProfileTakesTheDefault) {
  // One value too high, one negative, and one beyond the 2147483647 of a signed 32-bit number,
  // which would turn negative if it were cut to that size.
  for (const char* keys : {"WNDLEN=7\r\n", "WNDLEN=-1\r\n", "WNDLEN=4000000000\r\n"}) {
    SCOPED_TRACE(keys);
    bar = std::make_unique<TestHypToolBar>();
    ASSERT_TRUE(Make(std::string("[HypnogramBar]\r\n") + keys));
    std::unique_ptr<CHypInfo> info = Store(100);
    bar->ActivateHypInfo(info.get());
    EXPECT_EQ(bar->GetHypBarWnd()->GetWndLenIx(), 3);
    // The window is asked for nothing it cannot show.
    EXPECT_TRUE(asserts.Units().empty());
    bar->ActivateHypInfo(nullptr);
    // The corrected index is what gets saved, so the bad value is gone from the profile. Saved
    // also destroys the bar, and the next round makes its own.
    EXPECT_NE(Saved().find("WNDLEN=3\r\n"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Layouts

TEST_F(HypToolBar, LineModesSwitchOnlyWhenAskedOrForcedAndSwapTheButtonSets) {
  ASSERT_TRUE(Make());
  bar->SetOneLineMode(TRUE, 0, FALSE);
  EXPECT_TRUE(bar->GetOneLineMode());
  EXPECT_EQ(Ids(), OneLine(kStandard));
  EXPECT_FALSE(WindowShown());
  // A mark on the layout shows whether a set-up ran.
  bar->SetButtonInfo(8, kSep, TBBS_SEPARATOR, 33);
  const int layouts = frame->layouts;
  // The mode is already one line and the last argument does not force a set-up, so nothing
  // happens, although the second argument changed from 0 to 2.
  bar->SetOneLineMode(TRUE, 2, FALSE);
  EXPECT_EQ(Width(8), 33);
  EXPECT_EQ(frame->layouts, layouts);

  bar->SetOneLineMode(TRUE, 1, TRUE);
  std::vector<UINT> neonate = OneLine(kNeonate);
  // For a second argument of 1 the neonate commands are used and command f + 7 has no button. A
  // separator one button wide fills the gap, so the entries after it keep their index and
  // position.
  neonate[7] = kSep;
  EXPECT_EQ(Ids(), neonate);
  EXPECT_EQ(Width(7), ButtonWidth());
  EXPECT_NE(Width(8), 33);
  EXPECT_EQ(bar->CommandToIndex(kNeonate + 7), -1);

  // A real change of mode runs the set-up without being forced.
  bar->SetOneLineMode(FALSE, 1, FALSE);
  EXPECT_FALSE(bar->GetOneLineMode());
  neonate = ThreeLine(kNeonate);
  neonate[10] = kSep;
  EXPECT_EQ(Ids(), neonate);
  EXPECT_EQ(Width(10), ButtonWidth());
  EXPECT_EQ(bar->CommandToIndex(kNeonate + 7), -1);
  EXPECT_TRUE(WindowShown());
  // Entry 15 stays the fast-backward button also in wide mode.
  bar->SetWideMode(TRUE);
  // Forced because three-line mode is already on; otherwise the neonate buttons would stay. Values
  // 0 and 2 both give the standard set.
  bar->SetOneLineMode(FALSE, 2, TRUE);
  EXPECT_EQ(Ids(), ThreeLine(kStandard));
  EXPECT_EQ(Width(15), -1);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(HypToolBar, AFailedSetUpSaysSoAndLeavesTheLayout) {
  // Creation takes the first load and the options' three-line set-up the second, so the first
  // switch made by the test is the one that fails.
  bar->goodLoads = 2;
  ASSERT_TRUE(Make());
  bar->SetOneLineMode(TRUE, 0, FALSE);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            std::vector<std::string>{"Die einzeilige Hypnogramm-Leiste konnte nicht erzeugt werden."});
  EXPECT_EQ(Ids(), ThreeLine(kStandard));
  EXPECT_TRUE(WindowShown());
  bar->SetOneLineMode(FALSE, 1, TRUE);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            std::vector<std::string>{"Die dreizeilige Hypnogramm-Leiste konnte nicht erzeugt werden."});
  // The forced call asked for the neonate set. The standard commands are still there, so the old
  // entries were not removed before the load failed.
  EXPECT_EQ(Ids(), ThreeLine(kStandard));
}

TEST_F(HypToolBar, EveryLayoutChangeHasTheFrameLayOutAgain) {
  ASSERT_TRUE(Make());
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"hide", [&] { bar->SetHypOn(FALSE); }},
      {"show", [&] { bar->SetHypOn(TRUE); }},
      {"wide", [&] { bar->SetWideMode(TRUE); }},
      {"wide again", [&] { bar->SetWideMode(TRUE); }},
      {"update", [&] { bar->UpdateWideMode(); }},
      {"one line", [&] { bar->SetOneLineMode(TRUE, 2, FALSE); }},
      {"three lines", [&] { bar->SetOneLineMode(FALSE, 2, FALSE); }},
  };
  // The changes run in this order on one bar and build on each other: "three lines" needs no force
  // because "one line" came before it. Setting wide mode a second time still lays out again.
  for (const auto& c : changes) {
    const int layouts = frame->layouts;
    // Clears what is waiting to be painted, so an update area found afterwards comes from this
    // change. Messages are not pumped in between, since painting would empty the area again.
    bar->ValidateRect(nullptr);
    c.change();
    EXPECT_GT(frame->layouts, layouts) << c.what;
    CRect update;
    EXPECT_TRUE(bar->GetUpdateRect(&update)) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The hypnogram shown and its width

TEST_F(HypToolBar, HidingShrinksTheWindowsPlaceAndShowingTakesTheParentsPresentWidth) {
  ASSERT_TRUE(Make());
  const int button = ButtonWidth();
  bar->SetHypOn(FALSE);
  EXPECT_FALSE(bar->GetHypOn());
  // Hidden, the place shrinks to one pixel but stays in the row, so the indexes of the later
  // entries do not move.
  EXPECT_EQ(Width(5), 1);
  EXPECT_FALSE(WindowShown());
  bar->SetWideMode(TRUE);
  // The mode is stored while hidden, but the width is not applied until the hypnogram is shown
  // again.
  EXPECT_EQ(Width(5), 1);
  frame->MoveWindow(0, 0, 1400, 500);
  bar->SetHypOn(TRUE);
  EXPECT_TRUE(WindowShown());
  // In wide mode the place takes the frame's width less six buttons. It is worked out at this
  // call, so it fits the new 1400-pixel frame and not the one in which wide mode was set.
  EXPECT_EQ(Width(5), FrameWidth() - 6 * button);
  EXPECT_EQ(WindowRect().Width(), Item(5).Width() - 5);

  frame->MoveWindow(0, 0, 1500, 500);
  // Paints what the move left over, so the update area checked further down stems from
  // UpdateWideMode alone.
  uitest::PumpMessages();
  bar->UpdateWideMode();
  EXPECT_EQ(Width(5), 1500 - 6 * button);
  EXPECT_EQ(WindowRect().Width(), Item(5).Width() - 5);
  // The whole hypnogram is drawn again at its new scale, not only the part the widening uncovered.
  CRect update, client;
  bar->GetHypBarWnd()->GetUpdateRect(&update);
  bar->GetHypBarWnd()->GetClientRect(&client);
  EXPECT_EQ(update, client);
  bar->SetWideMode(FALSE);
  EXPECT_EQ(Width(5), 19 * button);
  EXPECT_EQ(WindowRect().Width(), 19 * button - 5);
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(HypToolBar, OneLineModeRefusesTheThreeLineOperations) {
  ASSERT_TRUE(Make());
  bar->SetOneLineMode(TRUE, 0, FALSE);
  const std::vector<UINT> ids = Ids();
  bar->SetHypOn(FALSE);
  bar->SetWideMode(TRUE);
  bar->CursorMoved();
  // One report for each of the three calls. The checks after it show that neither option nor
  // layout changed.
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"hypnobar", "hypnobar", "hypnobar"}));
  EXPECT_TRUE(bar->GetHypOn());
  EXPECT_FALSE(bar->GetWideMode());
  EXPECT_EQ(Ids(), ids);
  // Lets a command still in the queue arrive before the count is checked; without this a zero
  // would prove little.
  uitest::PumpMessages();
  EXPECT_EQ(frame->cursorCommands, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Activation and the cursor

TEST_F(HypToolBar, AnotherStoreStartsAtEpochZeroTheSameKeepsItsCursor) {
  ASSERT_TRUE(Make());
  std::unique_ptr<CHypInfo> first = Store(600), second = Store(600);
  bar->ActivateHypInfo(first.get());
  EXPECT_EQ(bar->GetActiveInfo(), first.get());
  bar->SetCursorPos(300u);
  EXPECT_EQ(bar->GetCursorEpoch(), 300u);
  // Activating the store already shown is no restart: the cursor stays at 300, while the second
  // store begins at 0.
  bar->ActivateHypInfo(first.get());
  EXPECT_EQ(bar->GetCursorEpoch(), 300u);
  bar->ActivateHypInfo(second.get());
  EXPECT_EQ(bar->GetActiveInfo(), second.get());
  EXPECT_EQ(bar->GetCursorEpoch(), 0u);
  double from = -1, to = -1;
  bar->GetDisplayRange(from, to);
  EXPECT_EQ(from, 0);
  bar->ActivateHypInfo(nullptr);
  EXPECT_EQ(bar->GetActiveInfo(), nullptr);
}

TEST_F(HypToolBar, WindowLengthStepsAreKeptForTheNextActivation) {
  ASSERT_TRUE(Make());
  std::unique_ptr<CHypInfo> info = Store(600);
  bar->ActivateHypInfo(info.get());
  bar->MoveNextWndLen();
  bar->MoveNextWndLen();
  bar->SetRealTimeOn(TRUE);
  bar->ActivateHypInfo(nullptr);
  bar->ActivateHypInfo(info.get());
  // Two steps up from the default index 3 give 5. Both settings survive the time without a store,
  // and the profile would otherwise have brought back 3 and real time off.
  EXPECT_EQ(bar->GetHypBarWnd()->GetWndLenIx(), 5);
  EXPECT_TRUE(bar->GetRealTimeOn());
  bar->MovePrevWndLen();
  bar->ActivateHypInfo(nullptr);
  EXPECT_NE(Saved().find("REALTIME=1\r\nWNDLEN=4\r\n"), std::string::npos);
}

// A drag in the window ends with the cursor command at the main frame, also where the release finds no
// staged epoch in view.
TEST_F(HypToolBar, ADragInTheWindowSendsTheCursorCommandToTheFrame) {
  ASSERT_TRUE(Make());
  std::unique_ptr<CHypInfo> info = Store(40);
  bar->ActivateHypInfo(info.get());
  CHypBarWnd* wnd = bar->GetHypBarWnd();
  for (const bool staged : {true, false}) {
    SCOPED_TRACE(staged ? "staged" : "unstaged");
    if (!staged) {
      // The store has stages up to epoch 39 only. Showing epochs 1920 to 2880 puts the whole view
      // beyond them, so the release finds none.
      wnd->SetXDataRange(0, 2880, 1);
      wnd->SetXRange(1920, 2880);
    }
    const int before = frame->cursorCommands;
    CRect client;
    wnd->GetClientRect(&client);
    const int y = client.Height() / 2;
    uitest::MouseDown(wnd->m_hWnd, CPoint(client.Width() / 3, y));
    // The button flag marks the move as a drag; the release then follows at the same point.
    uitest::MouseMove(wnd->m_hWnd, CPoint(client.Width() / 2, y), MK_LBUTTON);
    uitest::MouseUp(wnd->m_hWnd, CPoint(client.Width() / 2, y));
    uitest::PumpMessages();
    // Exactly one command for a whole drag: neither the press nor the move sends one of its own.
    EXPECT_EQ(frame->cursorCommands, before + 1);
  }
  // With the hypnogram hidden the bar reports the call and sends nothing.
  bar->SetHypOn(FALSE);
  bar->CursorMoved();
  uitest::PumpMessages();
  // Still the two commands from the two drags above.
  EXPECT_EQ(frame->cursorCommands, 2);
  EXPECT_EQ(asserts.Units(), std::vector<std::string>{"hypnobar"});
}

// ---------------------------------------------------------------------------------------------------------
// As a person sees it

// The bar's buttons as drawn: each button's glyph (what is not the face colour, over the image's place
// in the middle of the button), enabled and disabled. A letter's glyph is at least half as high as the
// image (9 of 18 pixels), whole in both states: a disabled button draws every pixel of the glyph in the
// shadow colour (with the highlight below and right of it), none dropped.
TEST_F(HypToolBar, ItsGlyphsAreDrawnWholeAndLargeEnoughToRead) {
  ASSERT_TRUE(Make());
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // The glyph pixels of a button, in the image's coordinates: those `counts` accepts.
  const auto glyph = [&](int index, const std::function<bool(COLORREF)>& counts) {
    const uitest::WindowPicture picture = uitest::GrabWindow(bar->m_hWnd);
    const CRect item = Item(index);
    // The image is 19 by 18 pixels and sits in the middle of the button, so half of the spare
    // width and height lies before it.
    const int left = item.left + (item.Width() - 19) / 2, top = item.top + (item.Height() - 18) / 2;
    std::vector<POINT> pixels;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 19; ++x)
        if (counts(picture.At(left + x, top + y))) pixels.push_back(POINT{x, y});
    return pixels;
  };
  const auto height = [](const std::vector<POINT>& pixels) {
    // With no pixels the start values remain and the result is -1 - 18 + 1 = -18, so an empty
    // glyph fails the height check instead of passing by accident.
    int low = 18, high = -1;
    for (const POINT& p : pixels) {
      low = std::min<int>(low, p.y);
      high = std::max<int>(high, p.y);
    }
    return high - low + 1;
  };
  // "?", "MT", "W", "R", the stages "1" to "4" and "0".
  for (int index : {0, 1, 2, 3, 7, 8, 9, 10, 17}) {
    SCOPED_TRACE(index);
    // Clears both bits so that the first picture shows the plain enabled state; the disabled bit
    // is set afterwards for the second one.
    bar->SetButtonStyle(index, bar->GetButtonStyle(index) & ~(TBBS_DISABLED | TBBS_CHECKED));
    uitest::PumpMessages();
    const std::vector<POINT> enabled = glyph(index, [&](COLORREF c) { return c != face && c != light; });
    EXPECT_GE(height(enabled), 9);
    bar->SetButtonStyle(index, bar->GetButtonStyle(index) | TBBS_DISABLED);
    uitest::PumpMessages();
    const std::vector<POINT> etched = glyph(index, [&](COLORREF c) { return c == shadow; });
    // Must stop the test on a difference, because the loop below uses the same index in both
    // lists. Both were collected row by row from the top left, so equal glyphs match pixel by
    // pixel.
    ASSERT_EQ(etched.size(), enabled.size());
    for (size_t i = 0; i < etched.size(); ++i) {
      EXPECT_EQ(etched[i].x, enabled[i].x);
      EXPECT_EQ(etched[i].y, enabled[i].y);
    }
  }
}

}  // namespace
