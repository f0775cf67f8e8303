// The time-frequency window in use: the frequency range bar dragged and hovered over, the cursor tool with
// the frequency under the pointer, the scroll bar's line step, the keys and the context menu, all through
// the workspace of a test view; its printed title and the beep of its guarded release.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphlinkstest.h"
#include "graphtest.h"
#include "liveplot/graphs/lptimefreqwnd.h"
#include "platform/base/exceptions.h"
#include "platform/base/systime.h"
#include "plotwindowtest.h"
#include "testsupport/tempfolder.h"

namespace timefreqbar {

using graphtest::Call;

// The window with its printed title in reach, whose default processing of a release can be made to throw.
class Probe : public CLPTimeFreqWnd {
 public:
  using CLPTimeFreqWnd::CLPTimeFreqWnd;
  using CLPTimeFreqWnd::PrDisplayWindowTitle;
  using CLPTimeFreqWnd::PrGetYAxisPlacement;
  // Only the release of the left button throws, and only while failDefault is set; other messages
  // take the normal path. The exception therefore arises inside the window's own handling of the
  // release, where its guard has to catch it.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (failDefault && message == WM_LBUTTONUP) AfxThrowUserException();
    return CLPTimeFreqWnd::DefWindowProc(message, wParam, lParam);
  }
  bool failDefault = false;
};

// Each test calls Make, sends input to the window and compares what links->Take() returns with the
// calls expected at the workspace. Take also empties the record, so a bare call to it discards
// what earlier steps left. The window is a child of the view in links, which must outlive it.
class TimeFrequencyInUse : public graphtest::GraphTest {
 protected:
  // The window in the view over the workspace: 600 seconds, the grid 0 to 100 Hz showing 20 to 60 Hz,
  // the frequency range bar 200 pixels high.
  void Make(bool large = false) {
    // Replacing links drops the old view, so a test that calls Make again destroys its first
    // window beforehand.
    links = std::make_unique<graphtest::GraphLinks>(host);
    window = std::make_unique<Probe>("CDSA", "Hz");
    window->SetStyle(31);
    window->SetXDataRange(0, 599, 1);
    window->SetAutoModeOn(FALSE);
    window->SetYGrid(0, 100, 1);
    // On a bar of 200 pixels the grid's 100 Hz make 2 pixels per Hz. The thumb for 20 to 60 Hz is
    // then about 80 pixels high, and the drag tests count on this.
    window->SetYRange(20, 60);
    window->SetNumColors(2);
    // The window gets a pointer to the fixture's array, and the count set just before must match
    // its two entries.
    window->SetColorTable(colours.data());
    window->SetValueRange(0, 100);
    ASSERT_TRUE(window->Create("Graph", WS_CHILD | WS_VISIBLE | WS_HSCROLL, CRect(0, 0, 700, 260), links->view, 10));
    window->SetHScrollOn(TRUE);
    window->SetLargeFont(large);
    window->SetXRange(0, 599);
    // The bar runs from the title band to 2 pixels above the X axis; the title band follows the height.
    for (int i = 0; i < 4; ++i) {
      CRect client;
      window->GetClientRect(&client);
      const int title = static_cast<int>(window->GetTitlePlacement());
      const int outer = client.Height() - title - window->GetXAxisHeight() - 2;
      CRect frame;
      window->GetWindowRect(&frame);
      // The missing height is added to the outer frame, since MoveWindow takes the outer size
      // while the bar is measured inside the client area.
      window->MoveWindow(0, 0, frame.Width(), frame.Height() + 200 - outer, FALSE);
    }
    links->workspace.graphs = {window.get()};
    Paint(*window);
    // Drops the calls made during set-up, so that a test sees only those of its own input.
    links->Take();
  }
  void TearDown() override {
    // A test may have destroyed the window already or never have made one, hence both checks. The
    // window goes before links because its parent view belongs to links.
    if (window && ::IsWindow(window->m_hWnd)) window->DestroyWindow();
    window.reset();
    links.reset();
    GraphTest::TearDown();
  }
  HWND Hwnd() { return window->m_hWnd; }
  std::pair<double, double> Shown() {
    double lo = 0, hi = 0;
    window->GetYRange(lo, hi);
    return {lo, hi};
  }

  const std::array<COLORREF, 2> colours{RGB(0, 0, 255), RGB(255, 0, 0)};
  std::unique_ptr<graphtest::GraphLinks> links;
  std::unique_ptr<Probe> window;
};

TEST_F(TimeFrequencyInUse, TheThumbDraggedUpShiftsTheShownFrequenciesUntilTheGridsTop) {
  Make();
  ASSERT_EQ(window->GetBarRect().Height(), 200);
  const CPoint middle = window->GetBarThumb().CenterPoint();
  // The drag mode is set by hovering, before any button is down, so the tests move to the grip
  // first and press afterwards.
  uitest::MouseMove(Hwnd(), middle);
  EXPECT_EQ(window->GetBarDragMode(), 1);
  EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
  uitest::MouseDown(Hwnd(), middle);
  EXPECT_EQ(::GetCapture(), nullptr) << "a press on the bar only anchors the drag";
  EXPECT_TRUE(links->Take().empty());
  uitest::MouseMove(Hwnd(), CPoint(middle.x, middle.y - 50), MK_LBUTTON);
  // 50 pixels up at 2 pixels per Hz add 25 Hz to both ends: 20 to 60 becomes 45 to 85.
  EXPECT_EQ(Shown(), std::make_pair(45.0, 85.0));
  EXPECT_EQ(links->Take(), std::vector<std::string>{Call("SetModified", {1})});
  Paint(*window);
  uitest::MouseMove(Hwnd(), CPoint(middle.x, middle.y - 100), MK_LBUTTON);
  // 100 pixels from the press would give 70 to 110. The top is held at 100 and the lower end
  // follows to 60, so the range stays 40 Hz wide.
  EXPECT_EQ(Shown(), std::make_pair(60.0, 100.0)) << "stopped at the grid's top, the width kept";
  EXPECT_EQ(links->Take(), std::vector<std::string>{Call("SetModified", {1})});
  uitest::MouseUp(Hwnd(), CPoint(middle.x, middle.y - 100));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(TimeFrequencyInUse, AnEdgeDraggedPastTheOtherStopsTwoPixelsShortOfIt) {
  const HCURSOR sizeNorthSouth = ::LoadCursor(nullptr, IDC_SIZENS);
  for (bool top : {true, false}) {
    SCOPED_TRACE(top ? "the top edge down" : "the bottom edge up");
    Make();
    const CRect thumb = window->GetBarThumb();
    // Both points lie just outside the thumb, where the edges can be gripped; a point inside it
    // would move the whole range.
    const CPoint edge(thumb.CenterPoint().x, top ? thumb.top - 1 : thumb.bottom + 1);
    uitest::MouseMove(Hwnd(), edge);
    EXPECT_EQ(window->GetBarDragMode(), top ? 2 : 3);
    EXPECT_EQ(::GetCursor(), sizeNorthSouth);
    uitest::MouseDown(Hwnd(), edge);
    // 30 steps of 5 pixels make 150, well beyond the thumb's height of about 80, so the edge would
    // cross the other one if nothing stopped it.
    for (int step = 1; step <= 30; ++step) {
      uitest::MouseMove(Hwnd(), CPoint(edge.x, edge.y + (top ? 5 * step : -5 * step)), MK_LBUTTON);
      Paint(*window);
    }
    uitest::MouseUp(Hwnd(), edge);
    const CRect after = window->GetBarThumb();
    const auto [lo, hi] = Shown();
    EXPECT_LT(lo, hi);
    // The top edge is the upper frequency, so dragging it must leave the lower end at 20, and
    // dragging the bottom edge must leave the upper end at 60.
    EXPECT_EQ(top ? lo : hi, top ? 20 : 60) << "the other end stays";
    EXPECT_GE(after.Height(), 2);
    // The drag moves in steps of 5, so the last accepted one can stop up to 5 pixels before the
    // limit of 2; the 1 allows for rounding.
    EXPECT_LE(after.Height(), 2 + 5 + 1);
    window->DestroyWindow();
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(TimeFrequencyInUse, HoveringShowsTheBarsPointersAndInLargeSizeTheToolsOnes) {
  const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW), sizeNorthSouth = ::LoadCursor(nullptr, IDC_SIZENS),
                sizeAll = ::LoadCursor(nullptr, IDC_SIZEALL);
  Make();
  window->SetCurrentTool(3);
  const CRect thumb = window->GetBarThumb();
  const int x = thumb.CenterPoint().x;
  // The points bracket the grip zone: 2 pixels above the thumb still takes the edge, 3 pixels
  // above no longer does and shows the arrow. Away from the bar the mode is 0 and the tool chooses
  // the pointer.
  const struct {
    CPoint at;
    int mode;
    HCURSOR pointer;
  } hovers[] = {
      {CPoint(x, thumb.top + 3), 1, arrow},          {CPoint(x, thumb.top - 2), 2, sizeNorthSouth},
      {CPoint(x, thumb.top - 3), 0, arrow},          {CPoint(x, thumb.bottom + 2), 3, sizeNorthSouth},
      {CPoint(300, 60), 0, sizeAll},                 {CPoint(300, 4), 0, sizeNorthSouth},
  };
  for (const auto& hover : hovers) {
    SCOPED_TRACE(hover.at.y);
    uitest::MouseMove(Hwnd(), hover.at);
    EXPECT_EQ(window->GetBarDragMode(), hover.mode);
    EXPECT_EQ(::GetCursor(), hover.pointer);
  }
  window->DestroyWindow();
  // In large size there is no bar: the move/resize tool's pointer over the bar's place too.
  Make(true);
  window->SetCurrentTool(3);
  // x still comes from the thumb of the first window, since the large one has none to measure.
  uitest::MouseMove(Hwnd(), CPoint(x, 60));
  EXPECT_EQ(window->GetBarDragMode(), 0);
  EXPECT_EQ(::GetCursor(), sizeAll);
}

TEST_F(TimeFrequencyInUse, TheToolsKeysScrollBarAndMenuActThroughTheWorkspace) {
  Make();
  // The cursor tool hands the frequency under the pointer with the time.
  window->SetCurrentTool(1);
  const CPoint at(400, 100);
  // The expected time and frequency are taken before the press, while the window still has the
  // ranges in which the click will be converted.
  const double x = window->ClientToXValue(at.x), f = window->ClientToYValue(at.y);
  uitest::MouseDown(Hwnd(), at);
  EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("DisplayCursor", {x, f}), Call("StoreCursor", {x}),
                                                     Call("StoreXRange", {0, 599})}));
  uitest::MouseUp(Hwnd(), at);
  links->Take();
  // The line step: a tenth of the shown range, at least 1.
  const struct {
    // A tenth of 24 is 2.4 and moves by 2; a tenth of 4 is 0.4 and is raised to 1, as the view
    // would otherwise stand still. Both ends move alike, so the width is kept.
    double from, to, moved;
  } lines[] = {{0, 24, 2}, {0, 4, 1}};
  for (const auto& line : lines) {
    window->SetXRange(line.from, line.to);
    window->DisplayCursor(line.from + 3, -1);
    links->Take();
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    const std::vector<std::string> calls = links->Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], Call("SetXRange", {line.from + line.moved, line.to + line.moved}));
  }
  // Up at the left edge of the shown range pages left first.
  window->SetXRange(100, 199);
  window->DisplayCursor(100, -1);
  links->Take();
  uitest::TypeKey(Hwnd(), VK_UP);
  const std::vector<std::string> calls = links->Take();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], Call("SetXRange", {0, 99}));
  // Counted from the end, which the size check above makes valid.
  EXPECT_EQ(calls[calls.size() - 2], Call("DisplayCursor", {99, -1}));
  // The context menu of kind 6.
  uitest::Click(Hwnd(), CPoint(210, 44), MK_RBUTTON);
  EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("ShowContextMenu", {210, 44, 6}, "CDSA")}));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(TimeFrequencyInUse, ThePrintedTitleNeedsTheTitleAndTheYAxis) {
  testsupport::TempFolder folder("liveplot-timefreqtitle");
  Make();
  // The full style prints both texts; taking away either of the two bits must suppress the whole
  // title, not just one part of it.
  for (DWORD style : {31u, 31u & ~0x10u, 31u & ~0x04u}) {
    SCOPED_TRACE(style);
    window->SetStyle(style);
    plottest::PdfPrinter printer(folder);
    window->PrDisplayWindowTitle(&printer.dc);
    const std::vector<graphtest::DrawnText> texts = graphtest::TextsOf(printer.recorder->Records());
    if (style != 31) {
      EXPECT_TRUE(texts.empty());
      continue;
    }
    const int x = static_cast<int>(window->PrGetYAxisPlacement(&printer.dc));
    CDC measure;
    // Measuring runs on a device context with its own backend, so it adds nothing to the printer's
    // records that are being checked.
    printer.Attach(measure, std::make_shared<platform::ui::RecordingBackend>());
    measure.SelectObject(window->GetPrBaseFont(&printer.dc));
    const int gap = measure.GetTextExtent("BBBBBGGGGGHHHHHFFFFFRRRRR").cx;
    // With a gap of 0 both texts would be expected at the same place, and the position check would
    // prove nothing.
    ASSERT_GT(gap, 0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Hz");
    EXPECT_EQ(texts[0].at.x, x);
    EXPECT_EQ(texts[0].at.y, 0);
    EXPECT_EQ(texts[1].text, "CDSA");
    EXPECT_EQ(texts[1].at.x, x + gap);
    EXPECT_EQ(texts[1].at.y, 0);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(TimeFrequencyInUse, AnExceptionOfTheReleasesDefaultProcessingBeepsAndTheWindowGoesOn) {
  // The beep's 100 ms pass on the test clock.
  platform::TestClock clock(SYSTEMTIME{2024, 3, 1, 5, 22, 30, 0, 0});
  platform::SetClock(&clock);
  // Resets the global clock however the test ends, including by a failed assertion. It is declared
  // after the clock and so runs before the clock is destroyed.
  struct Unset {
    ~Unset() { platform::SetClock(nullptr); }
  } unset;
  // Clears tones left from before, so that the single tone below can be traced to this release.
  uitest::TakeTones();
  Make();
  window->SetCurrentTool(3);
  uitest::MouseDown(window->m_hWnd, CPoint(300, 120));
  links->Take();
  window->failDefault = true;
  window->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 140));
  window->failDefault = false;
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{100, 100}}));
  // The drag from y 120 to 140 is still handed to the workspace and the capture is given up,
  // although the default processing threw.
  EXPECT_EQ(links->Take(), (std::vector<std::string>{Call("MoveTrendGraphByDrag", {120, 140}, "CDSA")}));
  EXPECT_EQ(::GetCapture(), nullptr);
  // A release without an exception beeps nothing.
  uitest::MouseDown(window->m_hWnd, CPoint(300, 120));
  uitest::MouseUp(window->m_hWnd, CPoint(300, 130));
  // The first tone was already taken above, so an empty list here speaks for the second release
  // alone.
  EXPECT_TRUE(uitest::TakeTones().empty());
  EXPECT_EQ(Reports(), 0);
}

}  // namespace timefreqbar
