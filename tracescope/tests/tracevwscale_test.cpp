// The trace view's time scales: what the screen allows, the recent time scales of the "&Time Scale" menu,
// Show All Data with its label, the time-scale dialog, the sensitivity steps, the LTM section bar and the
// view's creation from the creation context.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <vector>

#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "workbench/display/timescaledlg.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

// First of four consecutive command ids: the tests add an index from 0 to 3 to reach each recent
// scale. The index follows the menu's ascending order, not the order of use.
constexpr UINT kFirstTimeScale = 32979;
constexpr UINT kShowAllData = 33172;
constexpr UINT kMoreTimeScales = 33053;

// What a command's update handlers make of a menu item, its text included.
struct ItemState {
  bool enabled = true;
  // Stays -1 when no update handler calls SetCheck, which tells an item without a check state from
  // an unchecked one (0).
  int check = -1;
  CString text;
};
// Runs the target's update handlers against a CCmdUI that records their calls instead of changing
// a real menu, so an item can be examined without opening its popup.
ItemState UpdateItem(CCmdTarget* target, UINT id) {
  struct Probe : CCmdUI {
    ItemState state;
    void Enable(BOOL on) override { state.enabled = on != FALSE; }
    void SetCheck(int check) override { state.check = check; }
    void SetText(LPCSTR text) override { state.text = text; }
  } probe;
  probe.m_nID = id;
  // FALSE keeps DoUpdate from disabling an item merely because it has no handler, so enabled turns
  // false only when a handler asks for it.
  probe.DoUpdate(target, FALSE);
  return probe.state;
}

// One channel of type 1, recorded at the base frequency itself. The frequency alone then decides
// the time-scale limits a test expects.
SignalSpec AtFrequency(UINT frequency) {
  SignalSpec signal;
  signal.baseFrequency = frequency;
  signal.channels = {{"E1", 1, frequency}};
  return signal;
}

class TraceViewScale : public traceviewtest::TraceViewTest {
 protected:
  // The expected speeds rest on 96 / 25.4 = 3.78 pixels per mm. The fatal assertion keeps the test
  // body from running with another density, where those numbers would not hold.
  void SetUp() override {
    TraceViewTest::SetUp();
    // A screen of 1,920 pixels at 96 dpi.
    platform::ui::SetSystemMetric(SM_CXVIRTUALSCREEN, 1920);
    platform::ui::SetSystemMetric(SM_CXFULLSCREEN, 1920);
    ASSERT_NEAR(KvtGetLogPixelsX(), 96.0f / 25.4f, 1e-4);
  }
  // The metrics are set through free functions and outlast the fixture, so they are reset here.
  // The base class is torn down first and still sees the test's screen.
  void TearDown() override {
    TraceViewTest::TearDown();
    platform::ui::ResetSystemMetrics();
  }
  // Makes the program and opens a recording of 8 records in it. A test that needs further
  // documents calls Open for them, so that the program is made only once. The result can be null,
  // which is why callers assert it first.
  ProbeView* OpenAt(UINT frequency, std::vector<GroupSpec> groups = {}, std::vector<ItemSpec> items = {}) {
    MakeProgram();
    ProbeView* view = Open(8, std::move(groups), std::move(items), AtFrequency(frequency));
    uitest::PumpMessages();
    return view;
  }
  // SendMessage returns after the handler has run, so a test can check the effect on the next
  // line. With a command that opens a modal dialog, it returns once the dialog is closed.
  void Choose(ProbeView* view, UINT command) { view->SendMessage(WM_COMMAND, command, 0); }
  CAppCfg& Cfg() { return app.GetAppCfg(); }
  // The recent list of the kind as the configuration keeps it (most recent first).
  std::vector<WORD> Recent(BOOL mms) {
    std::vector<WORD> values;
    for (int i = 0; i < 4; ++i) values.push_back(Cfg().GetRecentTimeScale(mms, i));
    return values;
  }
  // Needs at least four values, since the index is not checked. The sort afterwards brings the
  // menu's ascending order in line with the new values; without it a menu index could still
  // address the old ones.
  void SetRecent(BOOL mms, std::vector<WORD> values) {
    for (int i = 0; i < 4; ++i) Cfg().SetRecentTimeScale(mms, i, values[static_cast<size_t>(i)]);
    if (mms)
      Cfg().SortMMSecTimeScales();
    else
      Cfg().SortSecPgTimeScales();
  }
  // The text of the menu item at the position of the time-scale menu.
  CString TimeScaleMenuText(int position) {
    // The popup is found by a command it holds, not by its place in the menu bar. The position
    // below counts from 0, and the text stays empty if no popup has the command.
    const HMENU popup = CMainFrame::FindMenuWithCommand(main->GetMenu()->GetSafeHmenu(), kFirstTimeScale);
    CString text;
    if (popup) CMenu::FromHandle(popup)->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
    return text;
  }
};

// ---- Screen limits -----------------------------------------------------------------------------------------

TEST_F(TraceViewScale, TheScreenLimitsTheSpeedAndThePageLength) {
  MakeProgram();
  // The longest page is 1920 * 97 / frequency, cut to whole seconds, plus 1: 90 + 1 = 91 at 2048
  // Hz and 727 + 1 = 728 at 256 Hz. The screen is 1920 / 3.78 = 508 mm wide, so the least speed is
  // 508 / 90 = 5.6, taken as 5, and 508 / 727 = 0.7, expected as 1 and not 0.
  const struct {
    UINT frequency;
    UINT minSpeed;
    UINT maxSeconds;
  } cases[] = {{2048, 5, 91}, {256, 1, 728}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    ProbeView* view = Open(8, {}, {}, AtFrequency(c.frequency));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetMinSpeed(), c.minSpeed);
    EXPECT_EQ(view->GetMaxSecondsPerPage(), c.maxSeconds);
    // Ends this frequency's document before the next one opens. The view goes with it, so the
    // pointer must not be used after this.
    doc->OnCloseDocument();
    uitest::PumpMessages();
  }
}

TEST_F(TraceViewScale, ActivationAndASecondViewKeepTheScaleWithinTheScreen) {
  // At 2048 Hz the limits are 5 mm/s and 91 s/page. The out-of-range values below end on them: 2
  // becomes 5, and 500 and 300 become 91.
  ProbeView* view = OpenAt(2048);
  ASSERT_NE(view, nullptr);
  // A speed below the least the screen shows is raised before the configuration takes it.
  view->SetTimeScale(TRUE, 2, 30);
  // The display file holds the kind of scale separately from the view: 1 for mm/s, 0 for seconds
  // per page, -1 in Show All Data. Both are set so that they agree when the activation runs.
  view->GetDspFile()->SetTimeScaleTypeMMs(1);
  view->OnActivateView(TRUE, view, view);
  EXPECT_EQ(view->GetSpeed(), 5u);
  EXPECT_EQ(Cfg().GetLastTimeScaleUsed(), 5);
  EXPECT_EQ(Cfg().GetRecentTimeScale(TRUE, 0), 5);
  // So is a page too long for it.
  view->SetTimeScale(FALSE, 10, 500);
  view->GetDspFile()->SetTimeScaleTypeMMs(0);
  view->OnActivateView(TRUE, view, view);
  EXPECT_EQ(view->GetSecondsPerPage(), 91u);
  EXPECT_EQ(Cfg().GetLastTimeScaleUsed(), 91);

  // A pane split off the view takes it as its source and starts within the limits.
  view->SetTimeScale(FALSE, 2, 300);
  CTraceFrame* frame = FrameOf(view);
  CRect client;
  frame->GetClientRect(&client);
  ASSERT_TRUE(frame->GetSplitter().SplitColumn(client.Width() / 2));
  uitest::PumpMessages();
  ProbeView* copy = ViewAt(frame, 0, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->SourceView(), view);
  EXPECT_EQ(copy->GetSecondsPerPage(), 91u);
  // The unit not in use is limited as well: the source's 2 mm/s arrives as 5 although the page is
  // measured in seconds.
  EXPECT_EQ(copy->GetSpeed(), 5u);
  EXPECT_FALSE(copy->IsTimeScaleMMs());
}

TEST_F(TraceViewScale, CreationTakesTheContextsLastViewAndReportsOneOfAnotherKind) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  // The document's first view had no view before it.
  EXPECT_EQ(view->SourceView(), nullptr);
  // CView::OnDraw is pure virtual, so even a view that is never shown must override it. Being a
  // CView of another class, it is a last view that cannot serve as a source.
  class OtherView : public CView {
   public:
    void OnDraw(CDC*) override {}
  } other;
  CCreateContext context;
  context.m_pLastView = &other;
  // The collector must exist before Create, because the view examines the context while it is
  // being created.
  shelltest::ReportedAssertions reports;
  // Allocated with new and not deleted here: a CView deletes itself once its window is destroyed.
  auto* made = new ProbeView;
  ASSERT_TRUE(made->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 100, 100), FrameOf(view), 0x7000, &context));
  EXPECT_EQ(made->SourceView(), nullptr);
  EXPECT_EQ(reports.Sources(), std::vector<std::string>{"tracevw"});
  // The parent is the trace frame, so this takes down the first view together with the new one.
  // Neither pointer may be used afterwards.
  made->GetParent()->DestroyWindow();
}

// ---- Recent time scales ------------------------------------------------------------------------------------

TEST_F(TraceViewScale, TheRecentScalesAreNumberedCheckedAndLimitedByTheScreen) {
  ProbeView* view = OpenAt(2048);
  ASSERT_NE(view, nullptr);
  // Both lists are given in ascending order, so an index means the same in the list and in the
  // menu. At 2048 Hz, 3 mm/s lies below the limit of 5 and 180 s above the limit of 91, while 90 s
  // just fits.
  SetRecent(TRUE, {3, 10, 15, 20});
  SetRecent(FALSE, {10, 30, 90, 180});
  const struct {
    const char* what;
    BOOL mms;
    BOOL showAll;
    UINT current;  // speed or seconds per page in use
    UINT index;
    const char* text;
    bool enabled;
    int check;
  } cases[] = {
      {"mm/s in use", TRUE, FALSE, 10, 1, "&2   10 mm/s", true, 1},
      {"mm/s not in use", TRUE, FALSE, 10, 2, "&3   15 mm/s", true, 0},
      {"mm/s too slow for the screen", TRUE, FALSE, 3, 0, "&1   3 mm/s", false, 0},
      {"mm/s in Show All Data", TRUE, TRUE, 10, 1, "&2   10 mm/s", true, 0},
      {"s/page in use", FALSE, FALSE, 30, 1, "&2   30 s/page", true, 1},
      {"s/page first", FALSE, FALSE, 30, 0, "&1   10 s/page", true, 0},
      {"s/page too long for the screen", FALSE, FALSE, 180, 3, "&4   180 s/page", false, 0},
      {"s/page in Show All Data", FALSE, TRUE, 30, 1, "&2   30 s/page", true, 0},
  };
  // The check needs three things at once: the item's value is in use, the screen allows it and
  // Show All Data is off. So 3 mm/s and 180 s/page stay unchecked even while they are the current
  // values.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetTimeScale takes the speed and then the seconds. The current value goes into the slot of
    // the unit shown, and the other slot gets a filler of 10 mm/s or 30 s.
    view->SetTimeScale(c.mms, c.mms ? c.current : 10, c.mms ? 30 : c.current);
    view->SetShowAllData(c.showAll);
    Cfg().SetTimeScaleTypeMMs(c.mms);
    const ItemState state = UpdateItem(view, kFirstTimeScale + c.index);
    EXPECT_EQ(state.text, c.text);
    EXPECT_EQ(state.enabled, c.enabled);
    EXPECT_EQ(state.check, c.check);
  }
}

TEST_F(TraceViewScale, ChoosingARecentScale) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  Cfg().SetTimeScaleTypeMMs(TRUE);
  SetRecent(TRUE, {10, 15, 20, 30});
  view->SetTimeScale(TRUE, 15, 30);
  view->SetShowAllData(FALSE);
  Cfg().SetLastTimeScaleUsed(15);
  // Set although the view is not in Show All Data, so that the 0 expected below proves the command
  // clears the stored flag even when the scale itself does not change.
  Cfg().SetShowAllTimeScale(1);

  // The scale in use: only the order of the recent list changes.
  view->SetRedrawPage(FALSE);
  Choose(view, kFirstTimeScale + 1);
  EXPECT_FALSE(view->IsRedrawPage());
  EXPECT_EQ(view->GetSpeed(), 15u);
  EXPECT_EQ(Recent(TRUE), (std::vector<WORD>{15, 10, 20, 30}));
  // The command still has index 1 although 15 now leads the recent list, because the menu stays in
  // ascending order.
  EXPECT_EQ(view->TimeScaleCmd(), kFirstTimeScale + 1);
  EXPECT_EQ(Cfg().GetShowAllTimeScale(), 0);

  // Another scale is taken, stored and drawn.
  Choose(view, kFirstTimeScale + 3);
  EXPECT_TRUE(view->IsRedrawPage());
  // Index 3 is the largest of 10, 15, 20 and 30. Read in order of use, the list would also end in
  // 30 here, but after the next check it no longer does.
  EXPECT_EQ(view->GetSpeed(), 30u);
  EXPECT_EQ(Cfg().GetLastTimeScaleUsed(), 30);
  // The chosen value changes places with the one in front: 30 and 15 swap while 10 and 20 stay
  // where they were.
  EXPECT_EQ(Recent(TRUE), (std::vector<WORD>{30, 10, 20, 15}));

  // Any scale chosen in Show All Data leaves it, the one in use too.
  view->SendMessage(WM_COMMAND, kShowAllData, 0);
  ASSERT_TRUE(view->IsShowAllData());
  // Show All Data sets the speed to 0. Putting 30 back without leaving the mode makes the next
  // choice equal to the scale in use, so only the mode can cause the redraw.
  view->SetTimeScale(TRUE, 30, 30);
  view->SetRedrawPage(FALSE);
  Choose(view, kFirstTimeScale + 3);
  EXPECT_FALSE(view->IsShowAllData());
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_EQ(Cfg().GetShowAllTimeScale(), 0);
}

// The recent scales hold what the reader chose, each in the unit it was chosen in: 60 s a page chosen in
// the dialog while the view shows mm/s leads the pages' list and never shows as 60 mm/s, and Show All Data
// puts nothing of its own into either list.
TEST_F(TraceViewScale, TheRecentScalesHoldWhatWasChosenInTheUnitChosen) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  SetRecent(TRUE, {10, 15, 20, 30});
  SetRecent(FALSE, {10, 20, 30, 90});
  // The scales the dialog offers are kept apart from the recent ones. 60 s is offered here but is
  // not among the recent pages, so choosing it has to add an entry.
  Cfg().SetNumSecPgTimeScales(3);
  for (int i = 0; i < 3; ++i) Cfg().SetSecPgTimeScaleAt(i, static_cast<WORD>(std::array<int, 3>{10, 30, 60}[i]));
  Cfg().SetNumMMSecTimeScales(3);
  for (int i = 0; i < 3; ++i) Cfg().SetMMSecTimeScaleAt(i, static_cast<WORD>(std::array<int, 3>{10, 15, 30}[i]));
  Cfg().SetTimeScaleTypeMMs(TRUE);
  view->SetTimeScale(TRUE, 10, 30);
  view->SetShowAllData(FALSE);
  uitest::TakeUnexpectedDialogs();
  // The driver is registered before the command, since the modal dialog runs inside Choose. The
  // kind is clicked before the items are read because it decides which list is shown. Entries
  // match by prefix, and the trailing space in "60 " keeps it from matching 600. Without a match
  // the preselected entry is taken, which the checks after each call would show.
  const auto chooseInDialog = [&](UINT kind, const char* entry) {
    uitest::OnDialog(CTimeScaleDlg::IDD, [kind, entry](uitest::DialogDriver& dlg) {
      dlg.Click(kind);
      const std::vector<CString> items = dlg.Items(IDC_TIMESCALE_LIST);
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Left(static_cast<int>(std::strlen(entry))) == entry) dlg.Select(IDC_TIMESCALE_LIST, static_cast<int>(i));
      dlg.Click(IDOK);
    });
    Choose(view, kMoreTimeScales);
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  };
  const auto menu = [&] {
    std::vector<std::string> texts;
    for (UINT i = 0; i < 4; ++i) texts.emplace_back(UpdateItem(view, kFirstTimeScale + i).text);
    return texts;
  };

  chooseInDialog(IDC_TIMESCALE_SECPAGE, "60 ");
  ASSERT_EQ(view->GetSecondsPerPage(), 60u);
  // The menu lists the four in ascending order.
  EXPECT_EQ(menu(), (std::vector<std::string>{"&1   10 s/page", "&2   20 s/page", "&3   30 s/page", "&4   60 s/page"}));
  EXPECT_EQ(Recent(TRUE), (std::vector<WORD>{10, 15, 20, 30}));

  // Show All Data, and back: the lists are as they were.
  Choose(view, kShowAllData);
  ASSERT_TRUE(view->IsShowAllData());
  EXPECT_EQ(Recent(TRUE), (std::vector<WORD>{10, 15, 20, 30}));
  // The new 60 went to the front, 10, 20 and 30 each moved back one place, and 90 fell out because
  // the list holds four.
  EXPECT_EQ(Recent(FALSE), (std::vector<WORD>{60, 10, 20, 30}));
  chooseInDialog(IDC_TIMESCALE_MMSEC, "15 ");
  ASSERT_TRUE(view->IsTimeScaleMMs());
  ASSERT_EQ(view->GetSpeed(), 15u);
  EXPECT_EQ(menu(), (std::vector<std::string>{"&1   10 mm/s", "&2   15 mm/s", "&3   20 mm/s", "&4   30 mm/s"}));
  EXPECT_EQ(Recent(FALSE), (std::vector<WORD>{60, 10, 20, 30}));
}

// ---- Show All Data -----------------------------------------------------------------------------------------

TEST_F(TraceViewScale, ShowAllDataPutsTheRecordingOnOnePageOnce) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  Cfg().SetTimeScaleTypeMMs(TRUE);
  view->SetTimeScale(TRUE, 10, 30);
  view->SetShowAllData(FALSE);
  Cfg().SetShowAllTimeScale(0);
  view->SetRedrawPage(FALSE);
  Choose(view, kShowAllData);
  EXPECT_TRUE(view->IsShowAllData());
  // Neither unit has a value of its own while the whole recording is shown, so both read 0.
  EXPECT_EQ(view->GetSpeed(), 0u);
  EXPECT_EQ(view->GetSecondsPerPage(), 0u);
  EXPECT_EQ(view->GetDspFile()->GetTimeScaleTypeMMs(), -1);
  EXPECT_EQ(view->GetDspFile()->GetPointsPerRecord(), 64);
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_EQ(Cfg().GetShowAllTimeScale(), 1);

  // Once more: nothing is drawn or written.
  view->SetRedrawPage(FALSE);
  // Cleared although the view is still in Show All Data, so a second write of the flag would show
  // up as 1.
  Cfg().SetShowAllTimeScale(0);
  const std::vector<WORD> recent = Recent(TRUE);
  Choose(view, kShowAllData);
  EXPECT_FALSE(view->IsRedrawPage());
  EXPECT_EQ(Cfg().GetShowAllTimeScale(), 0);
  EXPECT_EQ(Recent(TRUE), recent);

  // The dialog's OK counts as a change even for the scale shown before.
  Cfg().SetShowAllTimeScale(1);
  uitest::OnDialog(CTimeScaleDlg::IDD, [](uitest::DialogDriver& dlg) {
    // The view's speed is 0 by now, yet the dialog preselects 10 mm/s, the scale in use before
    // Show All Data.
    EXPECT_EQ(dlg.Items(IDC_TIMESCALE_LIST).at(static_cast<size_t>(dlg.Selection(IDC_TIMESCALE_LIST))).Left(3), "10 ");
    dlg.Click(IDOK);
  });
  view->SetRedrawPage(FALSE);
  Choose(view, kMoreTimeScales);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_FALSE(view->IsShowAllData());
  EXPECT_EQ(view->GetSpeed(), 10u);
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_EQ(Cfg().GetShowAllTimeScale(), 0);
}

TEST_F(TraceViewScale, TheShowAllDataItemNamesTheScaleOfTheWholePageAtPositionSix) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  CTraceFrame* frame = FrameOf(view);
  // Puts the trace frame's menu into the main window, where TimeScaleMenuText looks for it.
  frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
  // With Show All Data's 64 points per record, 7680 pixels hold 120 records of a quarter second,
  // or 30.0 s. The same width is 7680 / 3.78 = 2032 mm, and 2032 mm in 30 s gives 67.7 mm/s. The
  // label depends on this width and not on the 10 mm/s set below.
  view->SetPageWidth(7680);
  view->SetTimeScale(FALSE, 10, 30);
  view->UpdateShowAllDataText();
  EXPECT_EQ(TimeScaleMenuText(5), "Show All Data (30.0 s/page)");
  view->SetTimeScale(TRUE, 10, 30);
  view->UpdateShowAllDataText();
  EXPECT_EQ(TimeScaleMenuText(5), "Show All Data (67.7 mm/sec)");
  // The recent scales' update relabels it too.
  view->SetTimeScale(FALSE, 10, 30);
  // Called only for its side effect on the Show All Data item; the returned state is not needed.
  UpdateItem(view, kFirstTimeScale);
  EXPECT_EQ(TimeScaleMenuText(5), "Show All Data (30.0 s/page)");
  const HMENU popup = CMainFrame::FindMenuWithCommand(main->GetMenu()->GetSafeHmenu(), kFirstTimeScale);
  // Relabelling must keep the command id and change the entry in place. A count still at 7 after
  // three updates shows that none was appended.
  EXPECT_EQ(GetMenuItemID(popup, 5), kShowAllData);
  EXPECT_EQ(GetMenuItemCount(popup), 7);
}

TEST_F(TraceViewScale, ShowAllDataIsOffWhereTheScreenCannotShowTheWholeRecording) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  view->SetPageWidth(7680);
  const struct {
    const char* what;
    BOOL mms;
    int virtualWidth;
    int fullWidth;
    bool enabled;
  } cases[] = {
      // 256 / 3.78 = 67.7 mm/s for the whole page; the least speed is (fullWidth / 3.78) / (virtual * 97 / 256).
      {"mm/s shown", TRUE, 1920, 1920, true},
      {"mm/s slower than the least speed", TRUE, 100, 20000, false},
      // 30 s for the page; the longest page is virtual * 97 / 256 + 1.
      {"s/page shown", FALSE, 1920, 1920, true},
      {"s/page longer than the longest page", FALSE, 50, 1920, false},
  };
  // For a screen of 100 by 20000 the least speed is (20000 / 3.78) / 37 = 143 mm/s, above the 67.7
  // needed. For a virtual width of 50 the longest page is 18 + 1 = 19 s, short of the 30 needed.
  // The two rows at 1920 allow 1 mm/s and 728 s.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen changes after the view was opened, so the item's update has to work from the
    // current metrics and not from limits taken at creation.
    platform::ui::SetSystemMetric(SM_CXVIRTUALSCREEN, c.virtualWidth);
    platform::ui::SetSystemMetric(SM_CXFULLSCREEN, c.fullWidth);
    view->SetTimeScale(c.mms, 10, 30);
    for (BOOL showAll : {FALSE, TRUE}) {
      view->SetShowAllData(showAll);
      const ItemState state = UpdateItem(view, kShowAllData);
      EXPECT_EQ(state.enabled, c.enabled);
      // A disabled item is unchecked even while Show All Data is on.
      EXPECT_EQ(state.check, c.enabled && showAll ? 1 : 0);
    }
  }
}

// ---- The time-scale dialog ---------------------------------------------------------------------------------

TEST_F(TraceViewScale, TheDialogOffersWhatTheScreenAllowsAndStoresWhatIsChosen) {
  // At 256 Hz: the longest page 64 * 97 / 256 + 1 = 25 s, the least speed (960 / 3.78) / 24 = 10 mm/s.
  platform::ui::SetSystemMetric(SM_CXVIRTUALSCREEN, 64);
  platform::ui::SetSystemMetric(SM_CXFULLSCREEN, 960);
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetMaxSecondsPerPage(), 25u);
  ASSERT_EQ(view->GetMinSpeed(), 10u);
  const auto setList = [this](BOOL mms, std::vector<WORD> values) {
    if (mms) {
      Cfg().SetNumMMSecTimeScales(static_cast<int>(values.size()));
      for (size_t i = 0; i < values.size(); ++i) Cfg().SetMMSecTimeScaleAt(static_cast<int>(i), values[i]);
    } else {
      Cfg().SetNumSecPgTimeScales(static_cast<int>(values.size()));
      for (size_t i = 0; i < values.size(); ++i) Cfg().SetSecPgTimeScaleAt(static_cast<int>(i), values[i]);
    }
  };
  const auto list = [](const CWordArray& values) {
    return std::vector<WORD>(values.GetData(), values.GetData() + values.GetSize());
  };
  // Against the limit of 25 s only 10 is expected to remain: 30 and 60 are too long, and 20,
  // though short enough, stands after them and is not kept either. The mm/s list below loses 5,
  // under the limit of 10, but keeps the 30 and 10 that follow it.
  setList(FALSE, {10, 30, 60, 20});
  setList(TRUE, {5, 30, 10});
  Cfg().SetTimeScaleTypeMMs(TRUE);
  view->SetTimeScale(TRUE, 30, 20);
  view->SetShowAllData(FALSE);

  // Cancel: the scale stays, the lists are rebuilt.
  std::vector<CString> offered;
  uitest::OnDialog(CTimeScaleDlg::IDD, [&offered](uitest::DialogDriver& dlg) {
    offered = dlg.Items(IDC_TIMESCALE_LIST);
    dlg.End(IDCANCEL);
  });
  Choose(view, kMoreTimeScales);
  // Two entries, because the view shows mm/s and only 30 and 10 are left of that list.
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(list(view->MMSecScales()), (std::vector<WORD>{30, 10}));
  EXPECT_EQ(list(view->SecPgScales()), (std::vector<WORD>{10}));
  EXPECT_EQ(view->GetSpeed(), 30u);
  EXPECT_TRUE(view->IsTimeScaleMMs());

  // OK after switching to seconds per page: both lists, the kind, the value and the points per record.
  Cfg().SetShowAllTimeScale(1);
  uitest::OnDialog(CTimeScaleDlg::IDD, [](uitest::DialogDriver& dlg) {
    dlg.Click(IDC_TIMESCALE_SECPAGE);
    // Index 0 refers to the list as refilled by the click on seconds per page, whose single entry
    // is 10.
    dlg.Select(IDC_TIMESCALE_LIST, 0);
    dlg.Click(IDOK);
  });
  view->SetRedrawPage(FALSE);
  Choose(view, kMoreTimeScales);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_FALSE(view->IsTimeScaleMMs());
  EXPECT_EQ(view->GetSecondsPerPage(), 10u);
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_EQ(Cfg().GetTimeScaleTypeMMs(), 0);
  EXPECT_EQ(Cfg().GetLastTimeScaleUsed(), 10);
  EXPECT_EQ(Cfg().GetRecentTimeScale(FALSE, 0), 10);
  EXPECT_EQ(Cfg().GetShowAllTimeScale(), 0);
  EXPECT_FALSE(view->IsShowAllData());
  EXPECT_EQ(view->GetDspFile()->GetPointsPerRecord(), static_cast<int>(view->ComputePointsPerRecord(10)));
  EXPECT_EQ(doc->GetNumMMSecScales(), 2);
  // The document holds the speeds in ascending order, while the view's list above kept the stored
  // order of 30 before 10.
  EXPECT_EQ(doc->GetMMSecScaleAt(0), 10);
  EXPECT_EQ(doc->GetMMSecScaleAt(1), 30);
  EXPECT_EQ(Cfg().GetNumMMSecTimeScales(), 2);
  EXPECT_EQ(doc->GetNumSecPgScales(), 1);
  EXPECT_EQ(Cfg().GetNumSecPgTimeScales(), 1);
  EXPECT_EQ(Cfg().GetSecPgTimeScaleAt(0), 10);
}

// ---- Sensitivity, the LTM section bar and the colour scales ------------------------------------------------

TEST_F(TraceViewScale, TheSensitivityStepsChangeTheChosenTypeAndTheBarsFollow) {
  MakeProgram();
  SignalSpec signal;
  // Two channels of type 1 and one of type 2, so a step limited to one type can be told from a
  // step of all.
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"M1", 2, 256}};
  ProbeView* view = Open(8, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  uitest::PumpMessages();
  CDspFile* file = view->GetDspFile();
  CSensitivityBar& bar = main->GetSensitivityBar();
  const auto sensitivities = [file] {
    return std::vector<float>{file->GetSensitivity(0), file->GetSensitivity(1), file->GetSensitivity(2)};
  };

  // Type 2 only: one step of its channel.
  bar.SetTypeForSensitivity(2);
  std::vector<float> before = sensitivities();
  view->SetRedrawPage(FALSE);
  Choose(view, 33196);
  std::vector<float> after = sensitivities();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_NE(after[2], before[2]);
  EXPECT_TRUE(view->IsRedrawPage());
  // The channel bar and the sensitivity bar show the value as well, so both must take the new one
  // in the same command. Channels are addressed by index, the sensitivity bar's entries by type;
  // both happen to be 2 here.
  EXPECT_EQ(view->GetChannelBar()->GetChannelAt(2)->fSensitivity, after[2]);
  EXPECT_EQ(bar.GetEntrySensitivity(2), after[2]);

  // All types: every channel steps back down.
  bar.SetTypeForSensitivity(0);
  before = after;
  Choose(view, 33197);
  after = sensitivities();
  for (size_t c = 0; c < 3; ++c) EXPECT_NE(after[c], before[c]) << c;
  EXPECT_EQ(view->GetChannelBar()->GetChannelAt(0)->fSensitivity, after[0]);

  // No shown channel of the type: nothing changes, nothing is drawn.
  file->ShowChannel(2, 0);
  bar.SetTypeForSensitivity(2);
  view->SetRedrawPage(FALSE);
  before = sensitivities();
  Choose(view, 33196);
  EXPECT_FALSE(view->IsRedrawPage());
  EXPECT_EQ(sensitivities()[0], before[0]);
}

TEST_F(TraceViewScale, TheSectionBarNeedsVisibleSectionsAndShowsTheFirstRecordsTime) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  // Only the hidden sample section.
  EXPECT_FALSE(UpdateItem(view, 32896).enabled);
  doc->OnCloseDocument();
  uitest::PumpMessages();

  GroupSpec sections = filesettest::SectionGroup();
  sections.id = "0C4E4C43-2E62-4C3A-9E6C-1F6A0A6A5D11";
  sections.name = "LTM";
  sections.flags = 1;
  // The section covers samples 0 to 511, which is the whole recording of 8 records with 64 samples
  // each.
  view = Open(8, {sections}, {{0, 0, 8 * 64 - 1, "Teil"}});
  ASSERT_NE(view, nullptr);
  uitest::PumpMessages();
  ASSERT_GT(view->GetNumSections(), 0u);
  EXPECT_TRUE(UpdateItem(view, 32896).enabled);
  // Starts the page away from the beginning, so a bar that showed the recording's start time would
  // not pass the time check below.
  view->SetFirstRecord(3, 0.0f);
  // The starting state is read and not assumed. The first checks are relative to it, and the extra
  // command further down brings the bar on if the first one switched it off.
  const BOOL on = view->IsDisplaySectionsOn();
  Cfg().SetElapsedTime(0);
  Choose(view, 32896);
  EXPECT_EQ(view->IsDisplaySectionsOn(), !on);
  EXPECT_EQ(Cfg().GetDisplaySectionsOn(), !on);
  EXPECT_EQ(UpdateItem(view, 32896).check, on ? 0 : 1);
  if (on) Choose(view, 32896);
  ASSERT_TRUE(view->IsDisplaySectionsOn());
  UINT top = 0, bottom = 0;
  view->GetLayout()->GetSectionsBand(top, bottom);
  EXPECT_GT(bottom, top);
  EXPECT_EQ(view->GetChannelBar()->GetTimeText(), view->GetDspFile()->GetTimeAtPoint(view->GetFirstPoint(TRUE)).AsString(2));
  Choose(view, 32896);
  EXPECT_FALSE(view->IsDisplaySectionsOn());
  EXPECT_EQ(Cfg().GetDisplaySectionsOn(), 0);
}

TEST_F(TraceViewScale, TheColourScalesAreTakenAndDoNothing) {
  ProbeView* view = OpenAt(256);
  ASSERT_NE(view, nullptr);
  for (UINT id : {33178u, 33185u, 33193u}) {
    SCOPED_TRACE(id);
    view->SetRedrawPage(FALSE);
    // TRUE means a handler took the command. With no redraw following, the command counts as
    // handled but leaves the page alone.
    EXPECT_TRUE(view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(view->IsRedrawPage());
  }
  // The id just below the first one tested is not taken, which shows that the TRUE above is not
  // the answer to every command.
  EXPECT_FALSE(view->OnCmdMsg(33177, CN_COMMAND, nullptr, nullptr));
}

}  // namespace
