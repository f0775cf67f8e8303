// The selection marker and eraser of the trace view on a recording with sections, driven with presses,
// moves, releases and double clicks queued for the view: the ranges they add to and take out of the
// recording's selections, the red boundary they draw into the off-screen image, and the status text and
// read-out of each step of their drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tooltest.h"
#include "traceviewtest.h"
#include "tracescope/shell/displaybarwnd.h"
#include "tracescope/tools/selectionerasertool.h"
#include "tracescope/tools/selectionmarkertool.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr UINT kMarker = 32900;
constexpr UINT kMarkerForDv = 33100;
constexpr UINT kEraser = 32901;

using tooltest::RedVerticals;
using tooltest::Seen;
using tooltest::Shown;

struct Range {
  LONG first;
  LONG last;
  int video;
  bool operator==(const Range&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Range& r) {
  return out << "[" << r.first << ", " << r.last << "] flag " << r.video;
}

class SelectionTools : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    KvtSetAssertHook([](const char*, LONG, BOOL) {
      ++Asserts();
      return 0;
    });
    Asserts() = 0;
  }
  void TearDown() override {
    KvtSetAssertHook(nullptr);
    TraceViewTest::TearDown();
  }
  static int& Asserts() {
    static int count = 0;
    return count;
  }
  // One channel at 256 Hz, one record a second, 30 records, shown at 10 s a page on 320 pixels (8 samples
  // a pixel); three section groups: "Schlaf" over samples 1000-2999, "Wach" over 2000-3999 and "REM" over
  // 2100-2400. The recording has a video (the files only), so that its video commands are enabled.
  ProbeView* OpenSections() {
    MakeProgram();
    testsupport::WriteBytes(Path("rec.MPX"), "x");
    testsupport::WriteBytes(Path("rec.MPG"), "x");
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 256, "F3"}};
    signal.baseFrequency = 256;
    signal.samplesRecord = 256;
    std::vector<GroupSpec> groups = {{"11111111-0000-0000-0000-000000000001", "Schlaf", 1, 0, 7, 1},
                                     {"11111111-0000-0000-0000-000000000002", "Wach", 1, 0, 7, 1},
                                     {"11111111-0000-0000-0000-000000000003", "REM", 1, 0, 7, 1}};
    std::vector<ItemSpec> items = {{0, 1000, 2999, "S"}, {1, 2000, 3999, "W"}, {2, 2100, 2400, "R"}};
    ProbeView* view = Open(30, groups, items, signal);
    if (!view) return nullptr;
    app.GetAppCfg().SetTimeScaleTypeMMs(0);
    view->SetFocus();
    SecondsPerPage(view, 10, 320);
    Repaint(view);
    return view;
  }
  CVSigFile* FileSet(ProbeView* view) { return view->GetDspFile()->GetVSigFile(); }
  template <class Tool>
  Seen<Tool>* Give(ProbeView* view, UINT command) {
    auto* tool = new Seen<Tool>(log, main);
    tool->Attach(view, command);
    delete view->GetTool();
    view->SetToolRaw(tool);
    view->SetToolId(command);
    view->SetMarkingForDvSave(command == kMarkerForDv);
    return tool;
  }
  static int BandY(ProbeView* view) {
    UINT top = 0, bottom = 0;
    view->GetLayout()->GetTracesBand(top, bottom);
    return static_cast<int>((top + bottom) / 2);
  }
  // A press at x, moves over the xs, the release at the last of them (at x without moves).
  void Press(ProbeView* view, int x, std::vector<int> moves = {}) {
    const HWND wnd = view->GetSafeHwnd();
    const int y = BandY(view);
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(wnd, POINT{x, y}, 0);
      uitest::MouseDown(wnd, POINT{x, y}, MK_LBUTTON);
      for (int m : moves) uitest::MouseMove(wnd, POINT{m, y}, MK_LBUTTON);
      uitest::MouseUp(wnd, POINT{moves.empty() ? x : moves.back(), y}, MK_LBUTTON);
    }
    uitest::PumpMessages();
  }
  // Its first press reaches the tool as a press of its own.
  void DoubleClick(ProbeView* view, int x) {
    uitest::DoubleClick(view->GetSafeHwnd(), POINT{x, BandY(view)});
    uitest::PumpMessages();
  }
  static LONG SampleAt(ProbeView* view, int x) { return view->GetDspFile()->DisplayPointToSample(view->XToPoint(x)); }
  // A pixel that shows the sample.
  static int XOfSample(ProbeView* view, LONG sample) {
    CRect page;
    view->GetPageRect(&page);
    for (int x = page.left; x < page.right; ++x)
      if (SampleAt(view, x) >= sample) return x;
    return page.right - 1;
  }
  std::vector<Range> Selections(ProbeView* view) {
    std::vector<Range> out;
    for (int i = 0; i < FileSet(view)->GetNumSelections(); ++i) {
      const SELECTION s = FileSet(view)->GetSelectionAt(i);
      out.push_back({s.nFirst, s.nLast, s.bVideo});
    }
    return out;
  }
  // The red lines of the page as the view paints it now.
  static std::vector<int> PaintedLines(ProbeView* view) {
    uitest::DrawingRecorder recorder(view->GetOffscreenDC());
    view->Invalidate(FALSE);
    view->UpdateWindow();
    return RedVerticals(recorder.Records());
  }
  static CSDateTime TimeAt(ProbeView* view, int x) { return view->GetDspFile()->GetTimeAtPoint(view->XToPoint(x)); }
  static CString Time(ProbeView* view, int x) { return TimeAt(view, x).AsString(1); }
  static CString Span(CSTimeSpan span) { return span.AsString(5); }
  static CString Span(ProbeView* view, int from, int to) { return Span(TimeAt(view, to) - TimeAt(view, from)); }
  std::vector<Shown> log;
};

// ---- two clicks ----

TEST_F(SelectionTools, TwoClicksAddOrTakeOutTheRangeBetweenThemInEitherDirection) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  const int a = 60, b = 260;
  const Range ab{SampleAt(view, a), SampleAt(view, b), 0};
  ASSERT_LT(ab.first, ab.last);
  const struct {
    const char* what;
    UINT command;
    bool eraser;
    int first, second;
    std::vector<Range> before, after;
  } cases[] = {
      {"left to right", kMarker, false, a, b, {}, {ab}},
      {"right to left", kMarker, false, b, a, {}, {ab}},
      {"for the video", kMarkerForDv, false, a, b, {}, {{ab.first, ab.last, 1}}},
      {"one point marked", kMarker, false, a, a, {}, {}},
      {"erased right to left", kEraser, true, b, a, {{ab.first - 100, ab.last + 100, 0}},
       {{ab.first - 100, ab.first - 1, 0}, {ab.last + 1, ab.last + 100, 0}}},
      {"one point erased", kEraser, true, a, a, {{ab.first - 100, ab.last, 0}},
       {{ab.first - 100, ab.first - 1, 0}, {ab.first + 1, ab.last, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSet(view)->RemoveSelectionRange(0, 1 << 30);
    for (const Range& r : c.before) FileSet(view)->AddSelection(r.first, r.last, r.video);
    if (c.eraser)
      Give<CSelectionEraserTool>(view, c.command);
    else
      Give<CSelectionMarkerTool>(view, c.command);
    Press(view, c.first);
    EXPECT_EQ(Selections(view), c.before);
    Press(view, c.second);
    EXPECT_EQ(Selections(view), c.after);
  }
  EXPECT_EQ(Asserts(), 0);
}

TEST_F(SelectionTools, TheViewsCommandsGiveTheMarkerItsFlagAndTheEraserTakesOutEither) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  view->SendMessage(WM_COMMAND, kMarker);
  ASSERT_TRUE(view->GetTool() && view->GetTool()->IsKindOf(RUNTIME_CLASS(CSelectionMarkerTool)));
  Press(view, 20);
  Press(view, 100);
  view->SendMessage(WM_COMMAND, kMarkerForDv);
  ASSERT_TRUE(view->GetTool() && view->GetTool()->IsKindOf(RUNTIME_CLASS(CSelectionMarkerTool)));
  Press(view, 200);
  Press(view, 300);
  const std::vector<Range> marked = {{SampleAt(view, 20), SampleAt(view, 100), 0}, {SampleAt(view, 200), SampleAt(view, 300), 1}};
  EXPECT_EQ(Selections(view), marked);
  view->SendMessage(WM_COMMAND, kEraser);
  ASSERT_TRUE(view->GetTool() && view->GetTool()->IsKindOf(RUNTIME_CLASS(CSelectionEraserTool)));
  Press(view, 10);
  Press(view, 310);
  EXPECT_TRUE(Selections(view).empty());
}

// ---- the boundary and the texts ----

TEST_F(SelectionTools, TheFirstBoundaryStaysDrawnAndTheSecondFollowsThePointer) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  Give<CSelectionMarkerTool>(view, kMarker);
  EXPECT_TRUE(PaintedLines(view).empty());
  Press(view, 80);
  // At every repaint until the next press.
  EXPECT_EQ(PaintedLines(view), std::vector<int>{80});
  EXPECT_EQ(PaintedLines(view), std::vector<int>{80});
  log.clear();
  Press(view, 150, {170, 190});
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(RedVerticals(log[0].drawn), std::vector<int>{150});
  EXPECT_EQ(RedVerticals(log[1].drawn), std::vector<int>{170});
  EXPECT_EQ(RedVerticals(log[2].drawn), std::vector<int>{190});
  // At the release no line; nor afterwards.
  EXPECT_TRUE(RedVerticals(log.back().drawn).empty());
  EXPECT_TRUE(PaintedLines(view).empty());
  // The next press sets a first boundary again, drawn while it is dragged and where it was released.
  log.clear();
  Press(view, 260, {280});
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(RedVerticals(log[1].drawn), std::vector<int>{280});
  EXPECT_EQ(PaintedLines(view), std::vector<int>{280});
}

TEST_F(SelectionTools, TheTextsShowTheTimesAndTheTotalsOfTheMarkedSelectionsBeforeTheStep) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  Give<CSelectionMarkerTool>(view, kMarkerForDv);
  const int x1 = 40, x2 = 120, x3 = 200;
  const CString zero = Span(CSTimeSpan(0.0));
  log.clear();
  Press(view, x1);
  ASSERT_FALSE(log.empty());
  // Nothing marked yet: a duration of 0 and the size of nothing.
  __int64 signal = 0, video = 0;
  FileSet(view)->EstimateSelectionSize(&signal, &video, 1);
  const CString none = KvtFormatFileSize(static_cast<ULONGLONG>(signal + video));
  EXPECT_EQ(log[0].status, "Begin " + Time(view, x1) + "  End " + Time(view, x1) + " Total Duration " + zero +
                               " Total Space " + none);
  EXPECT_EQ(log[0].readOut,
            (std::vector<CString>{" Time: " + Time(view, x1), " Total Duration: " + zero, " Total Space: " + none}));

  log.clear();
  Press(view, x2, {x3});
  ASSERT_GE(log.size(), 3u);
  // At the press the marked selections are still the empty list.
  EXPECT_EQ(log[0].readOut, (std::vector<CString>{" Time: " + Time(view, x2), " Duration: " + Span(view, x1, x2),
                                                  " Total Duration: " + zero, " Total Space: " + none}));
  // At the move the totals are those of the range up to the press, which that Show marked.
  const CString toPress = Span(view, x1, x2);
  EXPECT_EQ(log[1].status.Left(log[1].status.Find(" Total Space")),
            "Begin " + Time(view, x1) + "  End " + Time(view, x3) + " Total Duration " + toPress);
  ASSERT_EQ(log[1].readOut.size(), 4u);
  EXPECT_EQ(log[1].readOut[1], " Duration: " + Span(view, x1, x3));
  EXPECT_EQ(log[1].readOut[2], " Total Duration: " + toPress);
  // At the release the range is added, and the marked selections that the last step's totals show are
  // those of the whole range: their estimate, with the video share asked for.
  EXPECT_EQ(Selections(view), (std::vector<Range>{{SampleAt(view, x1), SampleAt(view, x3), 1}}));
  FileSet(view)->EstimateSelectionSize(&signal, &video, 1);
  const CString whole = KvtFormatFileSize(static_cast<ULONGLONG>(signal + video));
  EXPECT_EQ(log.back().readOut.back(), " Total Space: " + whole);
  EXPECT_EQ(log.back().readOut[2], " Total Duration: " + Span(view, x1, x3));
  EXPECT_EQ(Asserts(), 0);
}

// ---- double clicks ----

TEST_F(SelectionTools, ADoubleClickTakesTheSectionUnderThePointerOrAsksForItsGroup) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  const int sampleGroup = FileSet(view)->GetNumSectionGroups() - 1;
  ASSERT_EQ(FileSet(view)->GetSectionGroupAt(sampleGroup)->GetGroupID(), "3B105C44-0417-4B59-9B0A-5E6AC9291806");
  const Range schlaf{1000, 2999, 0}, wach{2000, 3999, 0};
  const struct {
    const char* what;
    bool eraser;
    bool samplesShown;
    LONG sample;
    UINT choice;  // of the menu; 0 dismisses it
    std::vector<CString> menu;
    std::vector<Range> after;
  } cases[] = {
      {"inside one", false, false, 1500, 0, {}, {schlaf}},
      {"outside every", false, false, 4500, 0, {}, {}},
      {"one and the sample section", false, true, 1500, 0, {}, {schlaf}},
      {"two, the second chosen", false, false, 2050, 2, {"Schlaf", "Wach"}, {wach}},
      {"two and the sample section", false, true, 2050, 1, {"Schlaf", "Wach"}, {schlaf}},
      {"three, dismissed", false, false, 2200, 0, {"Schlaf", "Wach", "REM"}, {}},
      {"three and the sample section", false, true, 2200, 3, {"Schlaf", "Wach", "REM"}, {{2100, 2400, 0}}},
      {"erased inside one", true, false, 3500, 0, {}, {{0, 1999, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSet(view)->RemoveSelectionRange(0, 1 << 30);
    if (c.eraser) FileSet(view)->AddSelection(0, 3999, 0);
    const std::vector<Range> before = Selections(view);
    FileSet(view)->ShowSectionGroup(sampleGroup, c.samplesShown);
    if (c.eraser)
      Give<CSelectionEraserTool>(view, kEraser);
    else
      Give<CSelectionMarkerTool>(view, kMarker);
    // The page that holds the sample.
    view->MoveCursor(c.sample / 256 / 10 * 10, 0, 0, 0);
    Repaint(view);
    uitest::TakePopupMenus();
    if (!c.menu.empty()) uitest::ChooseFromPopupMenu(c.choice);
    DoubleClick(view, XOfSample(view, c.sample));
    const auto menus = uitest::TakePopupMenus();
    if (c.menu.empty()) {
      EXPECT_TRUE(menus.empty());
    } else {
      ASSERT_EQ(menus.size(), 1u);
      std::vector<CString> names;
      for (const auto& item : menus[0]) names.push_back(item.text);
      EXPECT_EQ(names, c.menu);
    }
    EXPECT_EQ(Selections(view), c.choice == 0 && !c.menu.empty() ? before : c.after);
    // The next press sets a first boundary again.
    log.clear();
    Press(view, 30);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].readOut.size(), 3u);
  }
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(Asserts(), 0);
}

}  // namespace
