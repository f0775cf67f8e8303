// The trace view's automatic scrolling on the test clock: fast forward and backward with the pause of the
// main frame's slider, SPACE's pause, the cancel mode, the record steps and their states, and the auto-save
// and hypnogram timers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "tracescope/document/displaysectiondlg.h"
#include "wavestore/model/calib.h"
#include "tracescope/shell/sliderbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/ddeexec.h"

namespace {

using traceviewtest::ProbeView;

// Drives the trace view with commands, typed keys, slider moves and a simulated clock, then checks
// the page, the scroll state and the messages that result. Tick advances the clock and pumps the
// messages, so a timer's work is finished before the next check reads it. The view logs the ids of
// the timers it receives, which lets a test tell a stopped timer from one that runs without
// visible effect. Cases in one test share a view and a program, so the loops restore the starting
// state themselves. The last tests use the same fixture for commands that reach the view or its
// document without a timer.
class TraceViewAutoScroll : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    // The clock is installed before a test opens its view, so the timers set later fall due
    // through Tick and a wait of 5000 ms costs no real time.
    platform::SetClock(&clock);
  }
  // 100 s of records of a quarter second and a page of 10 s (40 records).
  ProbeView* OpenWith(std::vector<traceviewtest::GroupSpec> groups = {}, std::vector<traceviewtest::ItemSpec> items = {}) {
    MakeProgram();
    ProbeView* view = Open(400, std::move(groups), std::move(items));
    // The caller has to check for null: the tests stop with ASSERT_NE before they touch the view.
    if (!view) return nullptr;
    // A page of 10 s at a quarter second per record holds 40 records, which is the step of the
    // page positions in the scrolling cases.
    SecondsPerPage(view, 10, 640);
    view->SetFocus();
    uitest::PumpMessages();
    return view;
  }
  void Tick(UINT ms) {
    // Advancing the clock only makes timers due. Their messages are handled in the pump, so both
    // steps are needed before a result can be read.
    clock.Advance(ms);
    uitest::PumpMessages();
  }
  CSliderCtrl& Slider() { return main->GetSliderBar().GetSlider(); }
  // The reader drags the slider to the position; the slider tells its bar.
  void MoveSlider(int position) {
    // Setting a trackbar's position from code sends its parent no scroll message, so the
    // notification that a real drag would cause is sent by hand below.
    Slider().SetPos(position);
    main->GetSliderBar().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
                                     reinterpret_cast<LPARAM>(Slider().GetSafeHwnd()));
    uitest::PumpMessages();
  }
  void Press(ProbeView* view, UINT key) {
    // Escape and Space also carry the character they produce; other keys are typed without one.
    uitest::TypeKey(view->GetSafeHwnd(), key, key == VK_ESCAPE ? "\x1b" : key == VK_SPACE ? " " : nullptr);
    uitest::PumpMessages();
  }
};

// ---- Fast scrolling --------------------------------------------------------------------------------------------

TEST_F(TraceViewAutoScroll, FastScrollingFollowsThePauseAndStopsAtTheEnds) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  enum Action { kCommand, kKey, kSlider, kWait };
  struct Step {
    Action action;
    UINT value;    // command, key, slider position or milliseconds to wait
    int first;     // the page's first record afterwards
    int scroll;    // the running scroll afterwards
  };
  // The waits sit on both sides of the period. With a pause of 1000 ms nothing moves after 1000 ms
  // and the page moves at 1001. From 360 a further page would be 400, so it is held at 399 with
  // the scroll still running; the tick after that finds no way on and sets the scroll to 0.
  // Backward ends the same way, one tick after reaching record 0.
  const struct {
    const char* name;
    int start;
    std::vector<Step> steps;
  } cases[] = {
      {"forward pages at once, then after the pause + 1 ms, and stops at the last record",
       320,
       {{kCommand, 32892, 360, 2}, {kWait, 1000, 360, 2}, {kWait, 1, 399, 2}, {kWait, 1001, 399, 0},
        {kWait, 5000, 399, 0}}},
      {"backward stops at record 0",
       80,
       {{kCommand, 32893, 40, 1}, {kWait, 1001, 0, 1}, {kWait, 1001, 0, 0}}},
      {"backward while forward runs switches at once; the same command again stops",
       200,
       {{kCommand, 32892, 240, 2}, {kCommand, 32893, 200, 1}, {kWait, 1001, 160, 1}, {kCommand, 32893, 160, 0},
        {kWait, 5000, 160, 0}}},
      // The window system's timers tick at 10 ms at the fastest.
      {"a pause of 0 ms pages at the timers' fastest",
       200,
       {{kSlider, 7, 200, 0}, {kCommand, 32892, 240, 2}, {kWait, 9, 240, 2}, {kWait, 1, 280, 2}}},
      {"a slider change to 0 ms while scrolling restarts the timer at once",
       200,
       {{kCommand, 32892, 240, 2}, {kWait, 500, 240, 2}, {kSlider, 7, 240, 2}, {kWait, 10, 280, 2},
        {kWait, 10, 320, 2}}},
      {"SPACE pauses: the timer ticks on without paging, SPACE again resumes from the same page",
       200,
       {{kCommand, 32892, 240, 2}, {kKey, VK_SPACE, 240, 2}, {kWait, 1001, 240, 2}, {kWait, 1001, 240, 2},
        {kKey, VK_SPACE, 240, 2}, {kWait, 1001, 280, 2}}},
      {"Escape stops the scrolling",
       200,
       {{kCommand, 32893, 160, 1}, {kKey, VK_ESCAPE, 160, 0}, {kWait, 5000, 160, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The slider runs against the pause length, hence the subtraction from 7. Going through the
    // slider also undoes the 0 ms that two of the cases leave behind.
    MoveSlider(7 - PauseLengthToSliderPos(1000));
    ASSERT_EQ(view->GetPauseLength(), 1000u);
    // The start is set after the pause and before the first step, so the first command's jump
    // counts from it: 320 + 40 = 360.
    view->SetFirstRecord(c.start, 0.0f);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE(i);
      switch (s.action) {
        case kCommand: view->SendMessage(WM_COMMAND, s.value, 0); uitest::PumpMessages(); break;
        case kKey: Press(view, s.value); break;
        case kSlider: MoveSlider(static_cast<int>(s.value)); break;
        case kWait: Tick(s.value); break;
      }
      // Both values are checked after every step, since a paused scroll keeps its direction while
      // the page stands still.
      EXPECT_EQ(view->GetFirstRecord(), s.first);
      EXPECT_EQ(view->GetFastScroll(), s.scroll);
    }
    // The cases share one view, so a scroll still running here would page on into the next case.
    view->SendMessage(WM_CANCELMODE);
    view->SetFastScroll(0);
    // Cancelling leaves the pause flag as it is. A case that ended paused would keep the next one
    // from paging, so SPACE switches the flag off.
    if (view->AutoScrollPaused()) Press(view, VK_SPACE);
  }
}

TEST_F(TraceViewAutoScroll, TheSliderShowsThePauseAndStoresTheReadersChoice) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  // The slider is shown reversed: the right end is the shortest pause.
  view->SetPauseLength(1500);
  // Starting the scroll brings the slider into play; 1500 ms then stands four steps from the right
  // end.
  view->SendMessage(WM_COMMAND, 32892, 0);
  EXPECT_EQ(Slider().GetPos(), Slider().GetRangeMax() - 4);
  // The same command again stops the scroll, so the slider moves that follow are tested without a
  // running timer.
  view->SendMessage(WM_COMMAND, 32892, 0);
  EXPECT_EQ(view->GetFastScroll(), 0);
  // The left end is the longest pause, 3000 ms, and position 6 is 100 ms. Each choice has to
  // arrive in the view and in the configuration.
  MoveSlider(0);
  EXPECT_EQ(view->GetPauseLength(), 3000u);
  EXPECT_EQ(app.GetAppCfg().GetPauseLength(), 3000);
  MoveSlider(6);
  EXPECT_EQ(view->GetPauseLength(), 100u);
  EXPECT_EQ(app.GetAppCfg().GetPauseLength(), 100);
  // The view has the keyboard again.
  EXPECT_EQ(CWnd::GetFocus(), view);
}

TEST_F(TraceViewAutoScroll, CancelModeKeepsThePauseFlagAndClearsTheChannelSelection) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  view->SetFirstRecord(200, 0.0f);
  view->SendMessage(WM_COMMAND, 32892, 0);
  // Pausing comes after the start, so the cancel below meets a scroll that is both running and
  // paused.
  Press(view, VK_SPACE);
  ASSERT_TRUE(view->AutoScrollPaused());
  CChannelBar* bar = view->GetChannelBar();
  ASSERT_GT(bar->GetNumChannels(), 0u);
  // Selecting channel 0 marks it, which gives the cancel something to clear.
  bar->SetCurrentSel(0);
  ASSERT_TRUE(bar->GetChannelAt(0)->bMarked);
  view->SendMessage(WM_CANCELMODE);
  EXPECT_EQ(view->GetFastScroll(), 0);
  EXPECT_TRUE(view->AutoScrollPaused());
  EXPECT_FALSE(bar->GetChannelAt(0)->bMarked);
  // The pause flag is still set, so an unmoved page would not prove that the timer is gone. The
  // log is emptied and 5 s pass; with a period of at most 3001 ms a living timer would have left
  // an entry.
  view->timers.clear();
  Tick(5000);
  EXPECT_TRUE(view->timers.empty());
}

TEST_F(TraceViewAutoScroll, RecordCommandsStepAndTheirStatesFollowThePage) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  using State = traceviewtest::TraceViewTest::State;
  // The two backward commands share one state and the two forward commands the other. Record 0 has
  // nothing before it and record 399, the last of 400, nothing after it.
  const struct {
    int first;
    bool previous;
    bool next;
  } cases[] = {{0, false, true}, {200, true, true}, {399, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    view->SetFirstRecord(c.first, 0.0f);
    EXPECT_EQ(Update(view, 32816).enabled, c.previous);
    EXPECT_EQ(Update(view, 32893).enabled, c.previous);
    EXPECT_EQ(Update(view, 32817).enabled, c.next);
    EXPECT_EQ(Update(view, 32892).enabled, c.next);
  }
  // A record step is the line scroll: 5 % of a page of 40 records is 2 records.
  view->SetFirstRecord(200, 0.0f);
  // One step forward from 200 gives 202; two steps back then give 198, on the other side of the
  // start.
  view->SendMessage(WM_COMMAND, 32817, 0);
  EXPECT_EQ(view->GetFirstRecord(), 202);
  view->SendMessage(WM_COMMAND, 32816, 0);
  view->SendMessage(WM_COMMAND, 32816, 0);
  EXPECT_EQ(view->GetFirstRecord(), 198);
  // Fast Forward is checked while it runs, Fast Backward while it runs.
  view->SendMessage(WM_COMMAND, 32892, 0);
  State forward = Update(view, 32892);
  EXPECT_EQ(forward.check, 1);
  EXPECT_EQ(Update(view, 32893).check, 0);
  // The opposite command switches the direction without a stop between, so the check mark moves
  // from one command to the other.
  view->SendMessage(WM_COMMAND, 32893, 0);
  EXPECT_EQ(Update(view, 32892).check, 0);
  EXPECT_EQ(Update(view, 32893).check, 1);
}

// ---- Timers 5 and 6 and unknown timers -------------------------------------------------------------------------

TEST_F(TraceViewAutoScroll, AutoSaveFlushesAndRefreshesTheShownTrendProgram) {
  ProbeView* view = OpenWith({filesettest::AnnotationGroup()});
  ASSERT_NE(view, nullptr);
  CVSigFile* fileSet = doc->GetVSigFile();
  // The file is flushed in all four cases. The refresh message goes out when the trend program is
  // linked and shown, and a failed send leaves one entry in the queue instead.
  const struct {
    const char* name;
    bool linked;
    bool hidden;
    bool sendFails;
    std::vector<std::string> received;
    int queued;
  } cases[] = {
      {"linked and shown", true, false, false, {"<REVREFRESH>"}, 0},
      {"linked and hidden", true, true, false, {}, 0},
      {"not linked", false, false, false, {}, 0},
      {"the send fails", true, false, true, {}, 1},
  };
  shelltest::LinkTrendPartner(app, instance);
  const HCONV conversation = app.GetTrendConversation();
  // The program's activation at its start is not told here.
  main->SetAppActive(FALSE);
  // The timer is set by hand at 60 s, so one Tick of 60000 ms in each case fires it once.
  view->SetTimer(5, 60000, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.SetTrendConversation(c.linked ? conversation : nullptr);
    main->SetTrendProgramHidden(c.hidden);
    if (c.sendFails) {
      // Closing the DDE instance makes the send fail, and nothing in the loop opens it again. The
      // failing case therefore has to stay last.
      KvtDdeClose(instance, nullptr);
      instance = 0;
    }
    shelltest::TrendReceived().clear();
    // The queue is not emptied between cases, so its growth is compared and not its length.
    const INT_PTR queued = app.GetTrendQueue().GetCount();
    // An unsaved change that the flush writes.
    auto* group = const_cast<CStatusGroup*>(fileSet->GetGroupAt(0));
    const CSDateTime time = view->GetDspFile()->GetClockTimeAtPoint(0);
    view->GetDspFile()->AddStatusItem(
        new CStatusItem(group, 100, time, 100, time, group->GetGroupChannel(), "A", "", group->GetGroupColor(), 1));
    // Without this the check after the tick could pass on a file that had nothing to save.
    ASSERT_TRUE(fileSet->IsModified());
    Tick(60000);
    EXPECT_FALSE(fileSet->IsModified());
    EXPECT_EQ(shelltest::TrendReceived(), c.received);
    EXPECT_EQ(app.GetTrendQueue().GetCount() - queued, c.queued);
  }
  // The timer keeps running.
  view->timers.clear();
  // A single entry for a single interval shows that the handler leaves timer 5 running and that it
  // fires once per period.
  Tick(60000);
  EXPECT_EQ(view->timers, std::vector<UINT_PTR>{5});
  view->KillTimer(5);
  app.SetTrendConversation(nullptr);
}

TEST_F(TraceViewAutoScroll, TheHypnogramTimerEndsTheWaitForAPaintAndUnknownTimersAreReported) {
  // The stage group with its two stages gives the document hypnogram information; a recording
  // opened without them has none.
  ProbeView* view =
      OpenWith({filesettest::StageGroup()}, {filesettest::Stage(0, 0, {{"Stage", "1"}}), filesettest::Stage(0, 30, {{"Stage", "2"}})});
  ASSERT_NE(view, nullptr);
  CHypInfo* info = doc->GetHypInfo();
  ASSERT_NE(info, nullptr);
  info->SetWaitForPaint(1);
  view->SetTimer(6, 100, nullptr);
  Tick(100);
  EXPECT_EQ(info->GetWaitForPaint(), 0);
  // It keeps running.
  info->SetWaitForPaint(1);
  Tick(100);
  EXPECT_EQ(info->GetWaitForPaint(), 0);
  view->KillTimer(6);

  // The hook is a plain function pointer, so its lambda cannot capture and the list has to be
  // static. It is cleared first because it outlives a single run of the test.
  static std::vector<LONG> reported;
  reported.clear();
  const KvtAssertHook old = KvtSetAssertHook([](const char* unit, LONG line, BOOL) {
    if (std::string(unit) == "tracevw") reported.push_back(line);
    return 0;
  });
  const int first = view->GetFirstRecord();
  // The view has no use for id 9. One period must give one report from its unit and leave page and
  // scroll alone.
  view->SetTimer(9, 10, nullptr);
  Tick(10);
  view->KillTimer(9);
  KvtSetAssertHook(old);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(view->GetFirstRecord(), first);
  EXPECT_EQ(view->GetFastScroll(), 0);
}

TEST_F(TraceViewAutoScroll, TheHypnogramTimerWithoutHypnogramInformationDoesNothing) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->GetHypInfo(), nullptr);
  view->SetTimer(6, 100, nullptr);
  Tick(100);
  // The log shows that the timer message did reach the view, so the missing hypnogram information
  // was really met.
  EXPECT_EQ(view->timers, std::vector<UINT_PTR>{6});
  view->KillTimer(6);
}

}  // namespace

// ---- Automatic saving -------------------------------------------------------------------------------------

TEST_F(TraceViewAutoScroll, AutoSaveStartsTimerFiveEveryIntervalAndStops) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  struct Case {
    UINT minutes;
    bool runs;
  } cases[] = {{5, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    // The interval is in minutes and is set before command 1625 starts the timer; with 0 the
    // command starts none.
    main->SetAutoSaveInterval(c.minutes);
    view->SendMessage(WM_COMMAND, 1625);
    view->timers.clear();
    // Five minutes are 300000 ms. The wait stops 10 ms short at 299990 and the next tick completes
    // it, which pins the period from both sides.
    Tick(5 * 60000 - 10);
    EXPECT_TRUE(view->timers.empty());
    Tick(10);
    EXPECT_EQ(view->timers, c.runs ? std::vector<UINT_PTR>{5} : std::vector<UINT_PTR>{});
    // 1626 stops it.
    view->SendMessage(WM_COMMAND, 1626);
    view->timers.clear();
    // Another full interval passes, long enough for a timer that survived the stop to show itself.
    Tick(5 * 60000);
    EXPECT_TRUE(view->timers.empty());
  }
}

TEST_F(TraceViewAutoScroll, TheTrendProgramsCursorCommandMovesTheFirstView) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  CVSigFile* fileSet = doc->GetVSigFile();
  CDspFile* file = view->GetDspFile();
  // With the go-to cursor at the left edge the target record becomes the page's first, so the
  // result can be compared with 200 directly.
  view->SetGoToCursorPos(0.0f);
  // The time of record 200, as seconds after the date-time origin.
  const CSDateTime target = fileSet->GetTimeAtSample(200 * static_cast<LONG>(fileSet->GetSamplesRecord()));
  const double seconds = static_cast<double>(target - CSDateTime());
  char text[64];
  std::snprintf(text, sizeof text, "<LPMOVECURSOR> %f#", seconds);
  // A command counts when a number follows the tag and a # closes it. The refused ones lack the
  // number, have letters or a decimal comma in it, or are the good command cut before its #.
  const struct {
    std::string command;
    bool moves;
  } cases[] = {
      {text, true},
      {"<LPMOVECURSOR>", false},
      {"<LPMOVECURSOR> ", false},
      {"<LPMOVECURSOR> abc#", false},
      {std::string(text, std::strlen(text) - 1), false},
      {"<LPMOVECURSOR> #", false},
      {"<LPMOVECURSOR> 12,5#", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Every command starts from record 0, so a refused one is recognised by a page that stays
    // there.
    view->SetFirstRecord(0, 0.0f);
    doc->MoveCursorToTime(c.command.c_str());
    EXPECT_EQ(view->GetFirstRecord(), c.moves ? 200 : 0);
  }
  // The go-to cursor in the middle of the page: the record stands under it.
  view->SetGoToCursorPos(0.5f);
  view->SetFirstRecord(0, 0.0f);
  doc->MoveCursorToTime(text);
  CRect client;
  view->GetClientRect(&client);
  // Half the client width is turned into points and then into whole records, cut towards zero. If
  // the client area just held the page of 40 records, that would be 20 and the page would start at
  // 180.
  const int offset = static_cast<int>(view->GetPointsPerPixel() * 0.5 * client.Width() / file->GetPointsPerRecord());
  EXPECT_EQ(view->GetFirstRecord(), 200 - offset);
}

TEST_F(TraceViewAutoScroll, TheSectionEditorsCloseMessageReachesTheDocumentThroughTheView) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  doc->OnCmdMsg(33048, CN_COMMAND, nullptr, nullptr);
  CDisplaySectionDlg* dialog = doc->GetSectionDlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetView(), view);
  // The document is asked afterwards and not the dialog, whose object may be gone once the close
  // has been handled.
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kClose);
  uitest::PumpMessages();
  EXPECT_EQ(doc->GetSectionDlg(), nullptr);
}

TEST_F(TraceViewAutoScroll, CalibrationRecomputesTheBodyPositionLevelsOnlyWithBodyPositions) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  auto* calibration = const_cast<CCalibration*>(doc->GetVSigFile()->GetCalibration());
  ASSERT_NE(calibration, nullptr);
  calibration->SetBposArrSize(5);
  // The thresholds become 100, 200, 301, 400 and 500. The odd 301 gives two midpoints that end in
  // a half and so shows the rounding.
  for (UINT i = 0; i < 5; ++i) calibration->SetBposThresAt(i, static_cast<WORD>(100 * (i + 1) + (i == 2 ? 1 : 0)));
  // With 0 positions the levels stay as set. With 5 each level from the second on is the midpoint
  // to the threshold before it, halves rounded up: (200 + 301) / 2 = 250.5 becomes 251. The first
  // level equals the second, 150.
  const struct {
    UINT positions;
    std::vector<WORD> levels;
  } cases[] = {{0, {9, 8, 7, 6, 5}}, {5, {150, 150, 251, 351, 450}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.positions);
    calibration->SetNumBpos(c.positions);
    view->SetLevels({9, 8, 7, 6, 5});
    int shown = 0;
    // A script is registered for each of three dialogs, and the count checks that the command
    // shows exactly one. It is cancelled, yet the levels are recomputed all the same.
    for (UINT id : {16605u, 29058u, 29059u})
      uitest::OnDialog(id, [&](uitest::DialogDriver& d) {
        ++shown;
        d.End(IDCANCEL);
      });
    view->SendMessage(WM_COMMAND, 33081);
    // The scripts hold a reference to the local counter, so the unused ones must be gone before
    // this round of the loop ends.
    uitest::ClearScripts();
    EXPECT_EQ(shown, 1);
    const WORD* levels = view->GetBposLevels();
    EXPECT_EQ(std::vector<WORD>(levels, levels + 5), c.levels);
  }
}
