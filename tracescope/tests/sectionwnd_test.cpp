// The section strip: the pieces a span is cut into, the bands, the labels, the rows that fit, the mouse
// past the edges, the mark, the scroll bar and the strips too small to divide by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "frameworktest.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowdefs.h"
#include "tracescope/document/sectionwnd.h"

static void PrintTo(const CRect& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

namespace {

// A strip that records what it is asked to draw and the times the mouse reports.
class ProbeStrip : public CSectionWnd {
 public:
  using CSectionWnd::CSectionWnd;
  struct Click {
    CSDateTime time;
    BOOL down;
  };
  std::vector<std::pair<CSDateTime, CSDateTime>> ranges;
  std::vector<Click> clicks;

 protected:
  void DrawRange(CDC* pDC, const CSDateTime& tFrom, const CSDateTime& tTo) override {
    ranges.emplace_back(tFrom, tTo);
  }
  void OnTimeClick(const CSDateTime& time, BOOL bButtonDown) override { clicks.push_back({time, bButtonDown}); }
};

const CSDateTime kEvening(2026, 3, 9, 22, 0, 0, 0);

CSDateTime At(UINT day, UINT hour, UINT minute, UINT second = 0) {
  return CSDateTime(2026, 3, day, hour, minute, second, 0);
}

class SectionWndTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
  }
  void TearDown() override { uitest::PumpMessages(); }

  // A strip over a day from 22:00 whose client area is the given size.
  std::unique_ptr<ProbeStrip> Make(UINT secondsPerRow, int width, int height, UINT bands = 3,
                                   CSDateTime end = At(10, 22, 0)) {
    auto strip = std::make_unique<ProbeStrip>(kEvening, end, secondsPerRow, 5, bands);
    EXPECT_TRUE(strip->Create(CRect(0, 0, width, height), &host, 100));
    CRect window, client;
    strip->GetWindowRect(&window);
    strip->GetClientRect(&client);
    strip->SetWindowPos(nullptr, 0, 0, width + window.Width() - client.Width(),
                        height + window.Height() - client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    // (A strip that cannot scroll hides its scroll bar and is wider then.)
    strip->GetClientRect(&client);
    EXPECT_EQ(client.Height(), height);
    strip->UpdateWindow();
    return strip;
  }
  // The width of a label column for a sample text of the host's font.
  int LabelWidth(const char* sample) {
    CClientDC dc(&host);
    return dc.GetTextExtent(sample, static_cast<int>(strlen(sample))).cx + 12;
  }

  CWnd host;
};

TEST_F(SectionWndTest, SpansAreCutIntoOnePiecePerRowTheyTouch) {
  // 1800 s per row, five rows of 20 pixels, a strip 240 pixels wide: 7.5 s per pixel.
  const int label = LabelWidth("00:00");
  auto strip = Make(1800, 240 + 2 * label, 100);
  ASSERT_EQ(strip->GetStripRect(), CRect(label, 0, label + 240, 100));
  ASSERT_EQ(strip->GetRows(), 5u);
  // The first paint asked for everything from the first to the last pixel of the strip.
  ASSERT_FALSE(strip->ranges.empty());
  EXPECT_EQ(strip->ranges.back().first, kEvening);
  EXPECT_EQ(strip->ranges.back().second, kEvening + CSTimeSpan(7.5 * (4 * 240 + 239)));
  const int l = label;
  struct Case {
    const char* name;
    CSDateTime from, to;
    std::vector<CRect> pieces;
  } cases[] = {
      {"inside a row", At(9, 22, 5), At(9, 22, 10), {CRect(l + 40, 0, l + 81, 6)}},
      {"over two row boundaries", At(9, 22, 15), At(9, 23, 15),
       {CRect(l + 120, 0, l + 240, 6), CRect(l, 20, l + 240, 26), CRect(l, 40, l + 121, 46)}},
      {"before the shown span", At(9, 20, 0), At(9, 21, 0), {CRect(l, 0, l + 1, 6)}},
      {"after the shown span", At(10, 6, 0), At(10, 7, 0), {CRect(l, 100, l + 1, 106)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strip->RowPieces(c.from, c.to, 0), c.pieces);
  }
  // Three bands in a row of 20 pixels.
  EXPECT_EQ(std::vector<int>({strip->BandOffset(0), strip->BandOffset(1), strip->BandOffset(2)}),
            std::vector<int>({0, 6, 13}));
  EXPECT_EQ(std::vector<int>({strip->BandHeight(0), strip->BandHeight(1), strip->BandHeight(2)}),
            std::vector<int>({6, 7, 6}));
  EXPECT_EQ(strip->RowPieces(At(9, 22, 5), At(9, 22, 10), 2), std::vector<CRect>({CRect(l + 40, 13, l + 81, 19)}));

  // Drawn on the raster back end: the bar fills exactly its pieces.
  CClientDC dc(strip.get());
  EXPECT_EQ(strip->DrawBar(&dc, At(9, 22, 15), At(9, 23, 15), 1, RGB(255, 0, 0)), 3);
  const uitest::WindowPicture picture = uitest::GrabWindow(strip->GetSafeHwnd());
  EXPECT_EQ(picture.At(l + 120, 6), RGB(255, 0, 0));
  EXPECT_EQ(picture.At(l + 239, 12), RGB(255, 0, 0));
  EXPECT_EQ(picture.At(l + 120, 13), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(picture.At(l + 119, 6), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(picture.At(l + 120, 46), RGB(255, 0, 0));
  EXPECT_EQ(picture.At(l + 121, 46), GetSysColor(COLOR_WINDOW));
}

TEST_F(SectionWndTest, LabelsShowHoursAndMinutesOrOnlyHours) {
  struct Case {
    UINT secondsPerRow;
    const char* sample;
    std::vector<std::string> left, right;
  } cases[] = {
      {1800, "00:00", {"22:00", "22:30", "23:00"}, {"22:30", "23:00", "23:30"}},
      {3600, "00", {"22", "23", "00"}, {"23", "00", "01"}},
      {14400, "00", {"22", "02", "06"}, {"02", "06", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsPerRow);
    const int label = LabelWidth(c.sample);
    auto strip = Make(c.secondsPerRow, 400, 60);
    EXPECT_EQ(strip->GetLeftLabelRect(), CRect(0, 0, label, 60));
    EXPECT_EQ(strip->GetRightLabelRect(), CRect(400 - label, 0, 400, 60));
    uitest::DrawingRecorder drawing(strip->GetSafeHwnd());
    strip->Invalidate(TRUE);
    strip->UpdateWindow();
    std::vector<std::string> left, right;
    for (const auto& r : drawing.Records()) {
      if (r.kind != platform::ui::DrawRecord::Kind::Text) continue;
      (r.rect.left < 200 ? left : right).push_back(r.text);
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST_F(SectionWndTest, AStripWhoseRowsAllFitShowsItsBeginAndCannotScroll) {
  // Four hours at 3600 s per row in four rows of 20 pixels.
  auto strip = Make(3600, 300, 80, 2, At(10, 2, 0));
  EXPECT_EQ(strip->GetRows(), 4u);
  EXPECT_EQ(strip->GetTotalRows(), 4);
  int low = -1, high = -1;
  strip->GetScrollRange(SB_VERT, &low, &high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 0));
  strip->ScrollPageDown();
  strip->ScrollToBottom();
  EXPECT_EQ(strip->GetFirstShown(), kEvening);
  EXPECT_EQ(strip->GetLastShown(), At(10, 2, 0));
}

TEST_F(SectionWndTest, ZoomingOutUntilAllRowsFitShowsTheSpanFromItsBegin) {
  // A day in five rows of 600 s, scrolled down by a page and a row; then zooms at which the day takes
  // fewer rows than are shown.
  struct Case {
    UINT secondsPerRow;
    int totalRows;
  } cases[] = {{89999, 1}, {57600, 2}, {28800, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsPerRow);
    auto strip = Make(600, 400, 100);
    strip->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    strip->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_EQ(strip->GetFirstShown(), kEvening + CSTimeSpan(600.0 * 6));
    strip->SetZoom(c.secondsPerRow, 12);
    ASSERT_EQ(strip->GetRows(), 5u);
    ASSERT_EQ(strip->GetTotalRows(), c.totalRows);
    EXPECT_EQ(strip->GetFirstShown(), kEvening);
    EXPECT_EQ(strip->GetLastShown(), kEvening + CSTimeSpan(5.0 * c.secondsPerRow));
    // The strip's first pixel is the day's begin.
    EXPECT_EQ(strip->TimeAtPoint(strip->GetStripRect().TopLeft()), kEvening);
  }
}

TEST_F(SectionWndTest, DraggingPastTheEdgesReportsTheNearestStripTime) {
  const int label = LabelWidth("00:00");
  auto strip = Make(1800, 240 + 2 * label, 100);
  const HWND hWnd = strip->GetSafeHwnd();
  // 7.5 s per pixel; the press at pixel 10 of the second row.
  uitest::MouseDown(hWnd, CPoint(label + 10, 30));
  uitest::MouseMove(hWnd, CPoint(label + 10, -40), MK_LBUTTON);
  uitest::MouseMove(hWnd, CPoint(label + 10, 400), MK_LBUTTON);
  uitest::MouseMove(hWnd, CPoint(-50, 400), MK_LBUTTON);
  uitest::MouseUp(hWnd, CPoint(2000, -10));
  uitest::MouseMove(hWnd, CPoint(label + 20, 10));
  ASSERT_EQ(strip->clicks.size(), 5u);
  const CSDateTime expected[] = {At(9, 22, 31, 15), At(9, 22, 1, 15), At(10, 0, 1, 15), At(10, 0, 0),
                                 At(9, 22, 29, 52) + CSTimeSpan(0.5)};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(strip->clicks[i].time, expected[i]) << strip->clicks[i].time.AsString(0x11);
    EXPECT_EQ(strip->clicks[i].down, i == 0);
  }
}

TEST_F(SectionWndTest, TheMarkInvertedTwiceLeavesTheStripAsItWas) {
  auto strip = Make(1800, 400, 100);
  strip->ranges.clear();
  const uitest::WindowPicture before = uitest::GrabWindow(strip->GetSafeHwnd());
  strip->SetMark(At(9, 22, 15), At(9, 23, 15));
  CSDateTime begin, end;
  strip->GetMark(begin, end);
  EXPECT_EQ(begin, At(9, 22, 15));
  EXPECT_EQ(end, At(9, 23, 15));
  const uitest::WindowPicture marked = uitest::GrabWindow(strip->GetSafeHwnd());
  EXPECT_NE(marked.pixels, before.pixels);
  // Moving the mark takes the old one away; clearing it takes the new one. A mark beginning before the
  // shown rows leaves nothing behind either.
  strip->SetMark(At(9, 22, 40), At(9, 22, 40));
  strip->SetMark(At(9, 21, 0), At(9, 21, 30));
  strip->ClearMark();
  EXPECT_EQ(uitest::GrabWindow(strip->GetSafeHwnd()).pixels, before.pixels);
  strip->GetMark(begin, end);
  EXPECT_EQ(begin, CSDateTime());
  EXPECT_EQ(end, CSDateTime());
}

TEST_F(SectionWndTest, ScrollBarCodesMoveByRowsPagesAndEnds) {
  // 48 rows of 1800 s, five shown: the top row runs from 0 to 43. The client area is 10 pixels higher
  // than the rows, so a repaint of the whole window shows apart from moved content.
  auto strip = Make(1800, 400, 110);
  struct Case {
    UINT code;
    UINT pos;
    int top;
    bool whole;  // the whole window repainted rather than moved
  } cases[] = {
      {SB_LINEDOWN, 0, 1, false}, {SB_PAGEDOWN, 0, 6, true},     {SB_LINEUP, 0, 5, false},
      {SB_THUMBTRACK, 20, 5, false}, {SB_ENDSCROLL, 0, 5, false}, {SB_THUMBPOSITION, 7, 7, false},
      {SB_BOTTOM, 0, 43, true},   {SB_PAGEDOWN, 0, 43, false},   {SB_PAGEUP, 0, 38, true},
      {SB_TOP, 0, 0, true},       {SB_LINEUP, 0, 0, false},
  };
  int previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.pos);
    strip->UpdateWindow();
    strip->SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, c.pos), 0);
    EXPECT_EQ(strip->GetFirstShown(), kEvening + CSTimeSpan(1800.0 * c.top));
    EXPECT_EQ(strip->GetLastShown(), kEvening + CSTimeSpan(1800.0 * (c.top + 5)));
    EXPECT_EQ(strip->GetScrollPos(SB_VERT), c.top);
    CRect update;
    const BOOL dirty = strip->GetUpdateRect(&update);
    if (c.top == previous) {
      EXPECT_FALSE(dirty);
    } else if (c.whole) {
      EXPECT_EQ(update.Height(), 110);
    } else {
      // The content moved; only the rows that came into view are painted.
      EXPECT_EQ(update.Height(), 20 * std::abs(c.top - previous));
    }
    previous = c.top;
  }
}

TEST_F(SectionWndTest, AThumbBeyondTheRangeIsReportedAndClamped) {
  auto strip = Make(1800, 400, 100);
  workbenchtest::ReportedAssertions reported;
  strip->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 44), 0);
  EXPECT_EQ(reported.Sources(), std::vector<std::string>({"SCTNWND"}));
  EXPECT_EQ(reported.Lines(), std::vector<LONG>({503}));
  EXPECT_EQ(strip->GetScrollPos(SB_VERT), 43);
  EXPECT_EQ(strip->GetFirstShown(), kEvening + CSTimeSpan(1800.0 * 43));
}

TEST_F(SectionWndTest, StripsTooSmallToDivideStillWork) {
  // Ten pixels high: one row.
  auto low = Make(1800, 400, 10);
  EXPECT_EQ(low->GetRows(), 1u);
  EXPECT_EQ(low->GetLastShown(), kEvening + CSTimeSpan(1800.0));
  low->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(low->GetFirstShown(), kEvening + CSTimeSpan(1800.0));
  EXPECT_FALSE(low->RowPieces(At(9, 22, 40), At(9, 22, 50), 0).empty());
  // No width: nothing to draw into, and the mouse and mark still find a time.
  auto narrow = Make(1800, 0, 100);
  narrow->ranges.clear();
  uitest::DrawingRecorder drawing(narrow->GetSafeHwnd());
  narrow->Invalidate(TRUE);
  narrow->UpdateWindow();
  EXPECT_TRUE(narrow->ranges.empty());
  narrow->SetMark(At(9, 22, 15), At(9, 23, 15));
  uitest::Click(narrow->GetSafeHwnd(), CPoint(0, 0));
  ASSERT_EQ(narrow->clicks.size(), 2u);
  EXPECT_EQ(narrow->clicks[0].time, kEvening);
}

}  // namespace
