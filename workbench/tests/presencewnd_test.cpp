/*
 * Paints a presence plot, in which each row shows for each item whether something is present, and
 * checks the recorded drawing calls. A test sizes the window with Make, may put its own values and
 * row names into TestPresence, and then filters what Painted returned into fills, lines and texts
 * with their expected places. Widths with at least a pixel per item give the normal plot, and
 * narrower ones the overflow plot, where several items share a pixel column. Printing, title texts
 * and mouse go through helpers shared with other plot windows. Assertions are counted in the
 * shared g_asserts, which most tests expect to stay 0.
 */
#include "workbench/hypno/presencewnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "plotwindowtest.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

namespace {

using platform::ui::DrawRecord;
using plottest::ClearedFrom;
using plottest::Fills;
using plottest::g_asserts;
using plottest::Lines;
using plottest::Texts;
using plottest::TitleTexts;
using Fields = std::vector<std::pair<std::string, int>>;

// Make sets this as the plot's colour, so red fills are the present runs. White is the window
// colour of absent runs, and yellow marks the annotations.
constexpr COLORREF kPresenceRed = RGB(255, 0, 0);
constexpr COLORREF kPresenceWhite = RGB(255, 255, 255);
constexpr COLORREF kPresenceYellow = RGB(255, 255, 0);

// The window as the event presence view makes it: the coordinates it must supply, values and row names of
// the test's own when it gives them (else the class's sample series).
class TestPresence : public CPresenceWnd {
 public:
  // 1 stands for present, 0 for absent and -1 for no value. It is asked again at each painting, so
  // a test may replace it between two paintings without making a new window.
  std::function<int(double x, UINT row)> values;
  std::vector<CString> names;

  void RedrawXYCoordinates(CDC*) override {}
  int EvalPr(double x, UINT row) override { return values ? values(x, row) : CPresenceWnd::EvalPr(x, row); }
  const char* FormatYValue(UINT row) override {
    if (row >= names.size()) return CPresenceWnd::FormatYValue(row);
    // The text is kept in a member because the caller gets a bare pointer. It holds until the next
    // call overwrites it, so two rows' names cannot be held at once.
    m_strText = names[row];
    return m_strText;
  }

  using CPresenceWnd::CanShowCursorVal;
  using CPresenceWnd::GetCursorOverflowAmp;
  UINT TickLength() const { return m_uTickLength; }
};

class PresenceWindow : public plottest::WindowTest<TestPresence> {
 protected:
  PresenceWindow() : WindowTest("preswnd") {}
  // Another name for the base fixture's window, not a second one, so the shared helpers and these
  // tests act on the same object.
  TestPresence& presence = window;

  // The window in red with the rows, over the data 0 to dataMax showing viewMin to viewMax.
  void Make(UINT rows, int width, int height, DWORD style, double dataMax, double viewMin, double viewMax) {
    presence.SetNumYDataItem(rows);
    presence.SetColor(kPresenceRed);
    MakeWindow(width, height, style, dataMax, viewMin, viewMax);
  }
};

// ---------------------------------------------------------------------------------------------------------
// Rows

TEST_F(PresenceWindow, RowsAreEqualBandsFromTheTop) {
  // Ten pixels per item; row k present in item k only.
  Make(3, 30, 90, 0, 2, 0, 2);
  // Present only on the diagonal: row 1 has item 1, which gives x 10 to 20 and y 30 to 60. A
  // mix-up of rows and items, or a run carried over into the next row, would change the
  // rectangles.
  presence.values = [](double x, UINT row) { return static_cast<UINT>(x) == row ? 1 : 0; };
  std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Fills(records, kPresenceRed),
            (std::vector<CRect>{CRect(0, 0, 10, 30), CRect(10, 30, 20, 60), CRect(20, 60, 30, 90)}));
  // The absent runs in the window colour: row 0 from item 1 on, row 1 items 0 and 2, row 2 items 0 and 1.
  EXPECT_EQ(Fills(records, kPresenceWhite), (std::vector<CRect>{CRect(10, 0, 30, 30), CRect(0, 30, 10, 60),
                                                        CRect(20, 30, 30, 60), CRect(0, 60, 20, 90)}));
  // Values 1, 0, 1 are three runs of one item.
  presence.SetNumYDataItem(1);
  // The values alternate, so no run may be joined with its neighbour. The single row now takes the
  // full height of 90.
  presence.values = [](double x, UINT) { return static_cast<int>(x) % 2 == 0 ? 1 : 0; };
  records = Painted();
  EXPECT_EQ(Fills(records, kPresenceRed), (std::vector<CRect>{CRect(0, 0, 10, 90), CRect(20, 0, 30, 90)}));
  EXPECT_EQ(Fills(records, kPresenceWhite), std::vector<CRect>{CRect(10, 0, 20, 90)});
  // More rows than pixels: bands one pixel high.
  presence.SetNumYDataItem(200);
  presence.values = [](double, UINT row) { return row < 2 ? 1 : 0; };
  records = Painted();
  EXPECT_EQ(Fills(records, kPresenceRed), (std::vector<CRect>{CRect(0, 0, 30, 1), CRect(0, 1, 30, 2)}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PresenceWindow, SampleSeriesGapsAndAnnotationMarks) {
  // Items 0 to 159, two pixels each, two rows of 50 pixels.
  Make(2, 320, 100, 0, 999, 0, 159);
  presence.SetShowAnnotationsOn(TRUE);
  const std::vector<DrawRecord> records = Painted();
  const uitest::WindowPicture picture = uitest::GrabWindow(presence.m_hWnd);
  // 12 is present in both rows; 6 only in row 0.
  EXPECT_EQ(picture.At(25, 25), kPresenceRed);
  EXPECT_EQ(picture.At(25, 75), kPresenceRed);
  EXPECT_EQ(picture.At(13, 25), kPresenceRed);
  EXPECT_EQ(picture.At(13, 75), kPresenceWhite);
  // 101 to 149 are a gap over every row.
  EXPECT_EQ(Fills(records, 0, true), std::vector<CRect>{CRect(202, 0, 300, 100)});
  // The left edges divided by two give the annotated items 0, 20, 40, 60, 80 and 100. Each mark is
  // one item wide, which is two pixels here.
  std::vector<int> marks;
  for (const CRect& r : Fills(records, kPresenceYellow)) {
    EXPECT_EQ(r.Width(), 2);
    marks.push_back(r.left);
  }
  EXPECT_EQ(marks, (std::vector<int>{0, 40, 80, 120, 160, 200}));
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PresenceWindow, ARowWithoutValueWhereRowZeroHasOneIsCleared) {
  Make(2, 40, 100, 0, 3, 0, 3);
  // Row 1 has no value for items 2 and 3 while row 0 has one. That is not a gap of the whole plot,
  // so the stretch from x 20 to 40 in the lower row is only cleared to the window colour.
  presence.values = [](double x, UINT row) { return row == 1 && x >= 2 ? -1 : 1; };
  const std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Fills(records, kPresenceWhite), std::vector<CRect>{CRect(20, 50, 40, 100)});
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PresenceWindow, AnOverflowColumnWithOnePresentItemIsPresent) {
  // Two items per pixel column: column 11 holds items 21 and 22.
  Make(1, 100, 100, 0, 199, 0, 199);
  ASSERT_FALSE(presence.CanShowCursorVal());
  // Item 21 is present and its column neighbour 22 is not, and one present item is enough to fill
  // the column. Column c holds the items 2c - 1 and 2c, so the gap that starts at item 151 begins
  // in column 76.
  presence.values = [](double x, UINT) { return x == 21 ? 1 : (x > 150 ? -1 : 0); };
  const std::vector<DrawRecord> records = Painted();
  EXPECT_EQ(Fills(records, kPresenceRed), std::vector<CRect>{CRect(11, 0, 12, 100)});
  // The overflow plot clears the whole band once and draws the present columns over it. The normal
  // plot fills each absent run on its own.
  EXPECT_EQ(Fills(records, kPresenceWhite), std::vector<CRect>{CRect(0, 0, 100, 100)});
  // Items 151 to 199 are a gap run to the end of the view.
  const std::vector<CRect> gaps = Fills(records, 0, true);
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].left, 76);
  EXPECT_EQ(gaps[0].Height(), 100);
  // Without bitmap 16413 the gap takes the colour.
  CResourceModuleScope withoutWorkbench(AfxGetInstanceHandle());
  EXPECT_EQ(Fills(Painted(), kPresenceRed).size(), 2u);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Frame

TEST_F(PresenceWindow, RowTicksAndShortenedLabels) {
  const DWORD style = CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;
  Make(3, 300, 90, style, 299, 0, 299);
  // One name with blanks to be trimmed, and two that are too long, one of narrow and one of wide
  // letters. Cutting by a fixed number of characters instead of by measured width would fail for
  // one of them.
  presence.names = {"  a  ", "abcdefghijklmnopqrstuvwxyz", "WWWWWWWWWWWWWWWWWWWWWWWW"};
  std::vector<DrawRecord> records = Painted();
  const int ya = static_cast<int>(presence.GetYAxisPlacement()), tick = static_cast<int>(presence.TickLength());
  // The width left for a label: the axis band less the tick and two pixels of space.
  const int room = ya - tick - 2;
  // The first characters that fit before "...".
  auto shortened = [&](std::string name) {
    while (!name.empty() && Width((name + "...").c_str()) > room) name.pop_back();
    return name + "...";
  };
  std::vector<std::string> labels;
  std::vector<int> ticks;
  for (const DrawRecord* t : Texts(records)) labels.push_back(t->text);
  for (const auto& l : Lines(records)) {
    // Only lines that run from the axis to the tick's length are row ticks; other lines of the
    // frame are passed over. The ticks stand at the middle of each 30 pixel row, at 15, 45 and 75.
    if (l.first.x == ya - 1 && l.second.x == ya - tick) ticks.push_back(l.first.y);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"a", shortened("abcdefghijklmnopqrstuvwxyz"),
                                              shortened("WWWWWWWWWWWWWWWWWWWWWWWW")}));
  EXPECT_EQ(ticks, (std::vector<int>{15, 45, 75}));
  // A name that never fits becomes "...".
  presence.SetYAxisPlacement(static_cast<UINT>(tick + 3));
  records = Painted();
  for (const DrawRecord* t : Texts(records)) EXPECT_EQ(t->text, "...");
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Title block

class PresenceTitle : public PresenceWindow {
 protected:
  // The row fields' places, in the window's font.
  void Make(UINT rows, int width, int height, DWORD style, double dataMax, double viewMin, double viewMax) {
    // The window must exist before the widths are measured, because they depend on its font. This
    // Make hides the base's, so each title test gets x0, where the row fields begin, and wr, the
    // step from one field to the next.
    PresenceWindow::Make(rows, width, height, style, dataMax, viewMin, viewMax);
    x0 = Width("Epoche 5978 v. 5978");
    wr = Width("  #0=Ja");
  }
  // Keeps the last `count` fields, so a test can look at the rows without the epoch head. A
  // shorter list comes back whole.
  Fields Last(Fields texts, size_t count) {
    if (texts.size() > count) texts.erase(texts.begin(), texts.end() - static_cast<long>(count));
    return texts;
  }
  // The number of epochs is fixed at 1000, so this fits only windows made over the data 0 to 999.
  Fields Head(const char* epoch, const char* epochTemplate) {
    return {{std::string(Padded(epoch, epochTemplate)), 0},
            {std::string(Padded(" v. 1000", " v. 5978 ")), Width("Epoche 5978")}};
  }
  // The place depends on the row's index alone, not on the texts before it. A change from one
  // answer to the other therefore moves no later field.
  std::pair<std::string, int> Row(int i, const char* text) {
    return {std::string(Padded(text, "  #0=Ja")), x0 + i * wr};
  }
  int x0 = 0, wr = 0;
};

TEST_F(PresenceTitle, NormalPlotRowsAndTheEmptyTitle) {
  Make(2, 900, 120, CRawBaseWnd::TitleBand, 999, 0, 299);
  Fields expected = Head("Epoche 0006", "Epoche 5978 ");
  expected.push_back(Row(0, "  #0=Ja"));
  expected.push_back(Row(1, "  #1=No"));
  std::vector<DrawRecord> records;
  {
    uitest::DrawingRecorder recorder(presence.m_hWnd);
    // In the sample series item 6 is present in row 0 only, which gives one "Ja" and one "No" in
    // the same title.
    presence.DisplayCursor(6, 0);
    records = recorder.Records();
  }
  EXPECT_EQ(TitleTexts(records), expected);
  const int band = static_cast<int>(presence.GetTitlePlacement());
  // Behind the last field the band must be cleared up to the window's edge at 900, or the rest of
  // a longer earlier title would stay visible.
  EXPECT_TRUE(ClearedFrom(records, x0 + wr + Width(Padded("  #1=No", "  #0=Ja")), 900, band));
  EXPECT_EQ(Last(plottest::ShowCursor(presence, 12), 2), (Fields{Row(0, "  #0=Ja"), Row(1, "  #1=Ja")}));
  // Item 120 lies in the sample gap from 101 to 149, so the fields stay but carry no answer.
  EXPECT_EQ(Last(plottest::ShowCursor(presence, 120), 2), (Fields{Row(0, "  #0="), Row(1, "  #1=")}));
  // Without a cursor.
  {
    uitest::DrawingRecorder recorder(presence.m_hWnd);
    presence.HideCursor();
    records = recorder.Records();
  }
  expected = Head("Epoche ", "Epoche 5978");
  expected.push_back(Row(0, "  #0="));
  expected.push_back(Row(1, "  #1="));
  EXPECT_EQ(TitleTexts(records), expected);
  // Fields of two-digit rows stand a row width apart all the same, over the end of the one before.
  presence.SetNumYDataItem(12);
  Painted();
  const Fields many = Last(plottest::ShowCursor(presence, 6), 12);
  ASSERT_EQ(many.size(), 12u);
  EXPECT_EQ(many[11], Row(11, "  #11=No"));
  // Makes sure that the field of row 10 really reaches past the start of row 11. Without this the
  // check of the place would not show that the step stays fixed when texts overlap.
  EXPECT_GT(x0 + 10 * wr + Width(many[10].first.c_str()), many[11].second);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(PresenceTitle, OverflowRowsTakeTheirColumnAndShowItsRange) {
  // Half a pixel per item: column 11 holds items 21 and 22, column 10 items 19 and 20.
  Make(2, 400, 120, CRawBaseWnd::TitleBand, 999, 0, 799);
  ASSERT_FALSE(presence.CanShowCursorVal());
  presence.SetShowAnnotationsOn(TRUE);
  Painted();
  Fields texts = Last(plottest::ShowCursor(presence, 21), 3);
  // The item range follows the real end of the last row's field, not the next multiple of the row
  // width.
  const int range = x0 + wr + Width(Padded("  #1=No", "  #0=Ja"));
  EXPECT_EQ(texts, (Fields{Row(0, "  #0=Ja"), Row(1, "  #1=No"), {"  (0021-0022)", range}}));
  // The column of item 20 also holds 19, and the annotation on 20 adds a fourth field behind the
  // range. Column 11, checked before, has no annotation and ends with its range.
  texts = Last(plottest::ShowCursor(presence, 20), 4);
  const int after = x0 + wr + Width(Padded("  #1=Ja", "  #0=Ja"));
  EXPECT_EQ(texts, (Fields{Row(0, "  #0=Ja"), Row(1, "  #1=Ja"), {"  (0019-0020)", after},
                           {"  cough", after + Width("  (0019-0020)")}}));
  double from = 0, to = 0;
  // Reads the cursor left on item 20 by the call above. The result 1 is the answer for row 1, and
  // the two references receive the first and last item of the column.
  EXPECT_EQ(presence.GetCursorOverflowAmp(from, to, 1), 1);
  EXPECT_EQ(from, 19);
  EXPECT_EQ(to, 20);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

TEST_F(PresenceWindow, TheMouseStopsAtTheDataMaxAndARepaintDropsACursorOutsideTheView) {
  // The view reaches to 299 but the data ends at 250, so the right part of the window has no items
  // for the mouse to stop on.
  Make(2, 300, 100, 0, 250, 0, 299);
  plottest::ExpectMouseTools(presence);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

class PresencePrinting : public PresenceWindow {
 protected:
  std::vector<DrawRecord> PrintPage(UINT page, RECT area) { return plottest::PrintPdfPage(presence, folder, page, area); }
  testsupport::TempFolder folder{"presenceprint"};
};

TEST_F(PresencePrinting, OnlyPresentRunsAreFilled) {
  const DWORD style = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::YAxisBand;
  Make(2, 400, 150, style, 999, 0, 299);
  presence.SetShowAnnotationsOn(TRUE);
  // Items 300 to 599 on 4,800 printer pixels: a normal page.
  std::vector<DrawRecord> records = PrintPage(2, RECT{100, 200, 4900, 2200});
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_TRUE(Fills(records, kPresenceWhite).empty());
  EXPECT_FALSE(Fills(records, kPresenceRed).empty());
  std::vector<const DrawRecord*> texts = Texts(records);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back()->text, "Anwesend");
  // Marks one item wide with their texts written downward: 300, then 500 to 580.
  const std::vector<CRect> marks = Fills(records, kPresenceYellow);
  ASSERT_EQ(marks.size(), 6u);
  const int item = marks[1].Width();
  EXPECT_GT(item, 2);
  int system = 0;
  for (const DrawRecord* t : texts) system += t->font.faceName == "System" ? 1 : 0;
  // Six marks with five records each in the "System" font: the text is written letter by letter,
  // and "cough" has five.
  EXPECT_EQ(system, 6 * 5);

  // All on one page of 1,000 items on 500 printer pixels: an overflow page with marks two pixels wide.
  presence.SetStyle(CRawBaseWnd::TitleBand);
  plottest::PdfPrinter printer(folder);
  CPrintInfo info;
  presence.OnBeginPrinting(&printer.dc, &info, RECT{0, 0, 500, 1000}, 2);
  // The page number has to be set between the start of printing and OnPrint, which takes the page
  // to draw from the info structure.
  info.m_nCurPage = 1;
  presence.OnPrint(&printer.dc, &info);
  records = printer.recorder->Records();
  EXPECT_TRUE(Fills(records, 0, true).empty());
  EXPECT_TRUE(Fills(records, kPresenceWhite).empty());
  for (const CRect& r : Fills(records, kPresenceYellow)) EXPECT_EQ(r.Width(), 2);
  // Without this the loop above would also pass if no mark had been drawn at all. An item is only
  // half a pixel wide here, yet its mark keeps two pixels.
  EXPECT_FALSE(Fills(records, kPresenceYellow).empty());
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Preconditions: reported, and the operation goes on.

TEST_F(PresenceWindow, FailedPreconditionsAreReported) {
  Make(2, 300, 100, CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels, 999, 0, 199);
  ASSERT_TRUE(presence.CanShowCursorVal());
  CClientDC screen(&presence);
  double from = 0, to = 0;
  // Each entry is a call the window's present state does not allow. Item 21 has no annotation,
  // since the sample marks lie on multiples of 20. The last two entries depend on their order, as
  // the first sets the rows to zero and the second paints that state.
  plottest::ExpectReported({
      {"annotation where there is none", [&] { presence.GetAnnotationTextAt(21); }},
      {"overflow read-out of a normal view", [&] { presence.GetCursorOverflowAmp(from, to, 0); }},
      {"overflow plot of a normal view", [&] { presence.DoDrawOverflowPlot(&screen); }},
      {"gap test of a normal view", [&] { presence.IsGroupDiscontinues(10); }},
      {"overflow page of a normal page", [&] {
         // 5,000 pixels for 300 items are more than 16 each, so this is a normal page and the
         // overflow drawing must be reported.
         plottest::BarePrinter printer(presence, RECT{0, 0, 5000, 100});
         presence.PrDoDrawOverflowPlot(&printer.dc, 0, 300, 300);
       }},
      {"gap test of a normal page", [&] {
         plottest::BarePrinter printer(presence, RECT{0, 0, 5000, 100});
         presence.PrIsGroupDiscontinues(&printer.dc, 10, 0, 300);
       }},
      {"no rows", [&] { presence.SetNumYDataItem(0); }},
      {"a frame of no rows", [&] { Painted(); }},
  });
  // No rows: no ticks or labels.
  EXPECT_TRUE(Texts(Painted()).empty());
  presence.SetNumYDataItem(1);
  // A thousand items on 300 pixels make it an overflow view with one row again. The missing cursor
  // is then the only reason left for a report, and the counter is reset so that earlier reports do
  // not count.
  presence.SetXRange(0, 999);
  g_asserts = 0;
  presence.GetCursorOverflowAmp(from, to, 0);  // no cursor
  EXPECT_GE(g_asserts, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Picture

TEST_F(PresenceWindow, Picture) {
  Make(3, 320, 120, CRawBaseWnd::XAxisBand, 299, 0, 299);
  // Replaces the red set by Make. It takes effect with the painting that follows, which must come
  // before the window is grabbed for the comparison.
  presence.SetColor(RGB(0, 0, 0));
  Painted();
  const std::string reference = testsupport::SourcePath("workbench/tests/pictures/presence_normal.png");
  const uitest::PictureComparison compared =
      uitest::ComparePicture(uitest::GrabWindow(presence.m_hWnd), reference);
  EXPECT_TRUE(compared.equal) << compared.message;
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace
