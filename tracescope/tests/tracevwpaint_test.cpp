// The trace view's page painting: the layers of a page (time lines, selections, go-to mark, events and
// read-outs), the page drawing's edge cases, the paint handler's copies and bitmaps, the layout for the
// window's size and the picture of a first page.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "tracescope/tools/tracetool.h"
#include "traceviewtest.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/verticallayout.h"

using platform::ui::DrawRecord;
using platform::ui::RecordingBackend;
using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;
using traceviewtest::TraceViewTest;

namespace {

// Four channels of sines of 1, 2, 3 and 4 Hz with an amplitude of 0.4.
float FourSines(UINT channel, LONG sample) {
  return 0.4f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * (channel + 1) * sample / 256.0));
}

SignalSpec FourPaintChannels() {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"E4", 1, 256}};
  signal.value = FourSines;
  return signal;
}

// A drawer of the tests: lists each call with the item and the four values.
struct DrawCall {
  const CStatusItem* item;
  LONG a, b, c, d;
};
class NoEditor : public CStsItmEdit {
 public:
  int Edit(CStatusItem*, int, CView*, CArrayNewWindows*) override { return 0; }
};
class ListingDrawer : public CStsItmDraw {
 public:
  explicit ListingDrawer(std::vector<DrawCall>* calls) : m_calls(calls) {}
  void Draw(const CStatusItem* item, CDC*, CView*, LONG a, LONG b, LONG c, LONG d) override {
    m_calls->push_back({item, a, b, c, d});
  }

 private:
  std::vector<DrawCall>* m_calls;
};

// A tool of the tests that marks the off-screen copy when shown: a pixel of its colour at its column,
// after reading what the copy held there and at the other tool's column.
class MarkingTool : public CTraceTool {
 public:
  MarkingTool(CTraceView* view, int x, int otherX) : m_view(view), m_x(x), m_otherX(otherX) {}
  void Show(BOOL show) override {
    if (!show) return;
    CDC* dc = m_view->GetOffscreenDC();
    before = dc->GetPixel(m_x, 5);
    other = dc->GetPixel(m_otherX, 5);
    dc->SetPixel(m_x, 5, RGB(255, 0, 0));
    ++shows;
  }
  COLORREF before = CLR_INVALID;
  COLORREF other = CLR_INVALID;
  int shows = 0;

 private:
  CTraceView* m_view;
  int m_x, m_otherX;
};

class PaintTest : public TraceViewTest {
 public:
  void TearDown() override {
    platform::ui::ResetSystemMetrics();
    TraceViewTest::TearDown();
  }
  // A program with the recording open, its view sized to the client given and laid out.
  ProbeView* OpenSized(LONG records, int width, int height, std::vector<GroupSpec> groups = {},
                       std::vector<ItemSpec> items = {}, const SignalSpec& signal = FourPaintChannels()) {
    MakeProgram();
    ProbeView* view = Open(records, std::move(groups), std::move(items), signal);
    if (!view) return nullptr;
    view->MoveWindow(0, 0, width, height);
    uitest::PumpMessages();
    return view;
  }
  // 10 s a page with P display points per record, the page at record first (offset 0).
  static void TenSeconds(ProbeView* view, int points, int first = 0) {
    view->SetShowAllData(FALSE);
    view->SetTimeScale(FALSE, 10, 10);
    view->SetRecordsPerPage(40);
    view->GetDspFile()->SetPointsPerRecord(points);
    view->Info().m_nFirstRecord = first;
    view->SetPointOffsetRaw(0);
    view->SetPointsPerPixel(1.0);
  }
  static std::shared_ptr<RecordingBackend> Listing(CDC& dc) { return traceviewtest::Listing(dc); }
  static std::shared_ptr<RecordingBackend> ListingPage(CDC& dc, ProbeView* view) {
    return traceviewtest::ListingPage(dc, view);
  }
  static std::vector<const DrawRecord*> Lines(const RecordingBackend& backend) {
    std::vector<const DrawRecord*> lines;
    for (const DrawRecord& r : backend.Records())
      if (r.kind == DrawRecord::Kind::Polyline) lines.push_back(&r);
    return lines;
  }
  // Lists the drawing of the items of the groups with the view's status-item manager.
  static void ListDrawing(ProbeView* view, std::vector<DrawCall>* calls, std::initializer_list<CString> groups) {
    auto* editor = new NoEditor;
    auto* drawer = new ListingDrawer(calls);
    for (const CString& id : groups) ASSERT_EQ(view->GetStsItmManager().AddHandler(id, editor, drawer, 0), 1);
  }
  static UINT BandTop(ProbeView* view) {
    UINT top = 0, bottom = 0;
    view->GetLayout()->GetTracesBand(top, bottom);
    return top;
  }
};

// ---- Time lines -----------------------------------------------------------------------------------------

TEST_F(PaintTest, TimeLinesFollowTheStepOfThePage) {
  ProbeView* view = OpenSized(400, 400, 300);
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  CAppCfg& cfg = app.GetAppCfg();
  const int top = static_cast<int>(BandTop(view));
  const int bottom = view->Info().m_rcPage.bottom;
  // P = 8: a second is 32 display points (4 records of 64 samples at 256 Hz).
  const struct {
    const char* name;
    BOOL inSeconds;
    double interval;
    int maxLines;
    UINT seconds;
    int first;       // first record
    int offset;      // display points into it
    BOOL fromTop;
    float step;
    int firstX;      // page x of the first line
    int lines;       // lines drawn for records first .. first + 39
    int dotted;      // of which dotted
  } cases[] = {
      {"10 s, at most 10 lines: every second, solid", FALSE, 0, 10, 10, 0, 0, FALSE, 1.0f, 0, 10, 0},
      {"10 s, at most 50 lines: a fifth, four of five dotted", FALSE, 0, 50, 10, 0, 0, FALSE, 0.2f, 0, 50, 40},
      {"30 s, at most 4 lines: 8 s", FALSE, 0, 4, 30, 0, 0, FALSE, 8.0f, 0, 2, 0},
      {"12.3 s with a 5 s step: the first line at 10 s, left of the page", TRUE, 5, 0, 10, 49, 2, FALSE, 5.0f,
       10 * 32 - 49 * 8 - 2, 3, 0},
      {"in seconds: the display file's interval", TRUE, 2, 10, 10, 8, 0, FALSE, 2.0f, 0, 5, 0},
      {"from the top: lines from 0, a fifth of a second", FALSE, 0, 10, 10, 0, 0, TRUE, 1.0f, 0, 50, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cfg.SetTimelinesInSeconds(c.inSeconds);
    file->SetTimeLineInterval(c.interval);
    file->SetMaximumTimelines(c.maxLines);
    TenSeconds(view, 8, c.first);
    view->SetTimeScale(FALSE, 10, c.seconds);
    view->SetPointOffsetRaw(c.offset);
    EXPECT_FLOAT_EQ(view->GetTimeLineStep(400), c.step);
    CDC dc;
    auto backend = Listing(dc);
    view->DrawTimeLines(&dc, c.first, c.first + 39, c.fromTop, FALSE);
    const auto lines = Lines(*backend);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    int dotted = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      const DrawRecord& line = *lines[k];
      BOOL whole = FALSE;
      const LONG point = view->GetTimeLinePoint(c.first * 64, static_cast<int>(k), &whole, c.fromTop);
      ASSERT_EQ(line.points.size(), 2u);
      EXPECT_EQ(line.points[0].x, view->PointToPagePoint(point));
      EXPECT_EQ(line.points[1].x, line.points[0].x);
      EXPECT_EQ(line.points[0].y, c.fromTop ? 0 : top);
      EXPECT_EQ(line.points[1].y, bottom);
      EXPECT_EQ(line.pen.color, app.GetAppCfg().GetTimelineColor());
      EXPECT_EQ(line.pen.style == PS_DOT, !whole);
      dotted += line.pen.style == PS_DOT;
    }
    EXPECT_EQ(lines.front()->points[0].x, c.firstX);
    EXPECT_EQ(dotted, c.dotted);
  }
  // Highlighted lines are pure green whatever the colour of the lines.
  cfg.SetTimelinesInSeconds(FALSE);
  file->SetMaximumTimelines(10);
  TenSeconds(view, 8);
  CDC dc;
  auto backend = Listing(dc);
  view->DrawTimeLines(&dc, 0, 39, FALSE, TRUE);
  ASSERT_FALSE(Lines(*backend).empty());
  EXPECT_EQ(Lines(*backend).front()->pen.color, RGB(0, 255, 0));
  // No lines at all when the switch is off.
  file->SetMaximumTimelines(0);
  backend->Clear();
  view->DrawTimeLines(&dc, 0, 39, FALSE, FALSE);
  EXPECT_TRUE(Lines(*backend).empty());
}

// ---- Selections, the go-to mark, events and read-outs --------------------------------------------------

TEST_F(PaintTest, SelectionsAreShadedWhereTheyMeetThePage) {
  ProbeView* view = OpenSized(400, 400, 300);
  ASSERT_NE(view, nullptr);
  TenSeconds(view, 8, 40);
  CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
  const int top = static_cast<int>(BandTop(view));
  const LONG pageLast = 80 * 64 - 8;  // the sample of the last display point of records 40 .. 79
  const struct {
    const char* name;
    LONG first, last;  // samples
    int video;
    bool drawn;
    COLORREF colour;
    int left, right;  // page points
  } cases[] = {
      {"ends one point before the page", 0, 40 * 64 - 1, 1, false, 0, 0, 0},
      {"begins on the page's last point, flagged", pageLast, pageLast + 100, 1, true, RGB(134, 125, 208), 319, 331},
      {"inside the page, without the flag", 41 * 64, 42 * 64, 0, true, GetSysColor(COLOR_BTNFACE), 8, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fileSet->RemoveSelectionRange(0, 400 * 64);
    fileSet->AddSelection(c.first, c.last, c.video);
    CDC dc;
    auto backend = Listing(dc);
    view->DrawSelections(&dc, 40, 79);
    std::vector<const DrawRecord*> fills;
    for (const DrawRecord& r : backend->Records())
      if (r.kind == DrawRecord::Kind::FillRect) fills.push_back(&r);
    ASSERT_EQ(fills.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(fills[0]->brush.color, c.colour);
    EXPECT_EQ(fills[0]->rect.left, c.left);
    EXPECT_EQ(fills[0]->rect.right, c.right);
    EXPECT_EQ(fills[0]->rect.top, top);
    EXPECT_EQ(fills[0]->rect.bottom, view->Info().m_rcPage.bottom);
  }
}

TEST_F(PaintTest, TheGoToMarkDrawnTwiceLeavesThePageAsItWas) {
  ProbeView* view = OpenSized(40, 120, 80);
  ASSERT_NE(view, nullptr);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(120, 80, 1, 32, nullptr));
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, 120, 80, RGB(250, 240, 230));
  const auto picture = [&dc]() {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) pixels.push_back(dc.GetPixel(x, y));
    return pixels;
  };
  const std::vector<COLORREF> page = picture();
  view->SetGoToCursorX(60);
  const CRect clip(0, 0, 120, 80);
  view->DrawGoToMark(&dc, &clip);
  const int top = static_cast<int>(BandTop(view));
  EXPECT_EQ(view->GetGoToMarkTop(), top + 3);
  EXPECT_NE(dc.GetPixel(60, top + 1), RGB(250, 240, 230)) << "the mark shows";
  EXPECT_NE(dc.GetPixel(60, top + 10), RGB(250, 240, 230));
  view->DrawGoToMark(&dc, &clip);
  EXPECT_EQ(picture(), page);
  dc.SelectObject(old);
}

TEST_F(PaintTest, EventsGoToTheirGroupsDrawersAndTypeZeroItemsComeLast) {
  GroupSpec marks = filesettest::AnnotationGroup();
  GroupSpec borders{"0B7A3D2C-1111-4222-8333-944455566677", "Grenzen", 0, 0, 7, 0};
  // Sorted by begin sample: border 100, mark 200, border 300, mark 400; a mark far off the page.
  ProbeView* view = OpenSized(400, 400, 300, {marks, borders},
                              {{1, 100, 100, "B1"}, {0, 200, 260, "M1"}, {1, 300, 300, "B2"}, {0, 400, 500, "M2"},
                               {0, 20000, 20100, "M3"}});
  ASSERT_NE(view, nullptr);
  std::vector<DrawCall> calls;
  ListDrawing(view, &calls, {marks.id, borders.id});
  view->SetDisplayEvents(TRUE);
  TenSeconds(view, 8);
  CDC dc;
  auto backend = Listing(dc);
  view->DrawEvents(&dc, 0, 39);
  std::vector<CString> names;
  for (const DrawCall& call : calls) {
    names.push_back(call.item->GetName());
    // The position in the sorted array, from 1.
    const CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
    ASSERT_GE(call.a, 1);
    EXPECT_EQ(fileSet->GetStatusItemAt(call.a - 1), call.item);
    EXPECT_EQ(call.b, -10);
    EXPECT_EQ(call.c, -1);
    EXPECT_EQ(call.d, -1);
  }
  EXPECT_EQ(names, (std::vector<CString>{"M1", "M2", "B1", "B2"}));

  // The sections strip is filled over the page when the sections are shown.
  view->SetDisplaySections(TRUE);
  view->GetLayout()->SetSectionsOn(TRUE);
  UINT top = 0, bottom = 0;
  ASSERT_TRUE(view->GetLayout()->GetSectionsBand(top, bottom));
  calls.clear();
  backend->Clear();
  view->DrawEvents(&dc, 0, 39);
  const auto strip = std::find_if(backend->Records().begin(), backend->Records().end(), [](const DrawRecord& r) {
    return r.kind == DrawRecord::Kind::Blt && r.rop == PATCOPY;
  });
  ASSERT_NE(strip, backend->Records().end());
  EXPECT_EQ(strip->brush.color, RGB(130, 150, 150));
  EXPECT_EQ(strip->rect.top, static_cast<LONG>(top));
  EXPECT_EQ(strip->rect.bottom, static_cast<LONG>(bottom));
  EXPECT_EQ(strip->rect.left, 0);
  EXPECT_EQ(strip->rect.right, view->Info().m_rcPage.Width() + 1);
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(PaintTest, ReadOutsAreWrittenAtWholeSecondsWithoutOverlapping) {
  // Channel types 1, 9, 22 (with body positions) and 26; constant values 12.34 (the body position 3 "Links").
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 9, 256}, {"E3", 22, 256}, {"E4", 26, 256}};
  signal.worldMin = -20.48f;  // a hundredth a step
  signal.worldMax = 20.47f;
  signal.value = [](UINT channel, LONG) { return channel == 2 ? 3.0f : 12.34f; };
  signal.bodyPositions = {{0, "Ruecken"}, {2, "Bauch"}, {4, "Rechts"}, {6, "Links"}, {8, "Sitzen"}};
  ProbeView* view = OpenSized(400, 400, 300, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  app.GetAppCfg().SetTimelinesInSeconds(FALSE);
  file->SetMaximumTimelines(50);
  TenSeconds(view, 64);
  for (int c = 0; c < 4; ++c) {
    file->SetDigitalROOn(c, 1);
    file->SetSensitivity(c, 1000.0f);  // every trace near its row's centre line
    file->SetBaseLine(c, 0.0f);
  }
  const CLogicalMontage* montage = file->GetMontage();
  const auto unit = [&](int c) { return CString(KvtGetUnitName(montage->GetUnit(static_cast<UINT>(c)))); };
  const std::vector<CString> expected = {"12" + unit(0), "12.3" + unit(1), view->GetBodyPositionName(3.0f),
                                         "12.3" + unit(3)};
  EXPECT_EQ(expected[2], "Rechts");
  CDC dc;
  auto backend = Listing(dc);
  view->GetDROList().RemoveAll();
  view->DrawDigitalReadouts(&dc, 0, 39);
  // One text a row at each whole second of the fifth-second lines (0 .. 9 s); a second is 256 points.
  std::vector<std::set<std::string>> perRow(4);
  int texts = 0;
  for (const DrawRecord& r : backend->Records()) {
    if (r.kind != DrawRecord::Kind::Text) continue;
    ++texts;
    int row = 0;
    for (int k = 1; k < 4; ++k)
      if (std::abs(r.points[0].y - view->GetRowPosition(k)) < std::abs(r.points[0].y - view->GetRowPosition(row))) row = k;
    perRow[static_cast<size_t>(row)].insert(r.text);
  }
  EXPECT_EQ(texts, 4 * 10);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(perRow[static_cast<size_t>(k)], std::set<std::string>{expected[k].GetString()});

  // Rows whose texts would overlap: the first row keeps its texts.
  for (int c = 0; c < 4; ++c) file->SetSensitivity(c, 0.001f);  // every value far above its row: the band top
  view->GetDROList().RemoveAll();
  backend->Clear();
  view->DrawDigitalReadouts(&dc, 0, 39);
  std::set<std::string> written;
  texts = 0;
  for (const DrawRecord& r : backend->Records())
    if (r.kind == DrawRecord::Kind::Text) {
      ++texts;
      written.insert(r.text);
    }
  EXPECT_EQ(texts, 10);
  EXPECT_EQ(written, std::set<std::string>{expected[0].GetString()});
}

// ---- Page drawing ------------------------------------------------------------------------------------------

TEST_F(PaintTest, PageDrawingEdgeCases) {
  GroupSpec marks = filesettest::AnnotationGroup();
  ProbeView* view = OpenSized(400, 400, 300, {marks}, {{0, 200, 260, "M1"}});
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  CAppCfg& cfg = app.GetAppCfg();
  std::vector<DrawCall> calls;
  ListDrawing(view, &calls, {marks.id});
  view->SetDisplayEvents(TRUE);
  view->SetDisplaySections(FALSE);
  view->Paint();  // the page's scale for the client
  const auto draw = [&]() {
    CDC dc;
    auto backend = ListingPage(dc, view);
    view->OnDraw(&dc);
    return backend;
  };
  const auto traces = [](const RecordingBackend& backend) {
    std::vector<const DrawRecord*> rows;
    for (const DrawRecord& r : backend.Records())
      if (r.kind == DrawRecord::Kind::Polyline && r.op == "Polyline") rows.push_back(&r);
    return rows;
  };

  {
    SCOPED_TRACE("an excluded section: a grey back-diagonal hatch and no traces");
    view->SetSectionIncluded(FALSE);
    auto backend = draw();
    view->SetSectionIncluded(TRUE);
    ASSERT_EQ(backend->Records().size(), 1u);
    const DrawRecord& fill = backend->Records()[0];
    EXPECT_EQ(fill.brush.style, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(fill.brush.hatch, HS_BDIAGONAL);
    EXPECT_EQ(fill.brush.color, RGB(127, 127, 127));
    EXPECT_EQ(fill.rect.right, 400);
    EXPECT_EQ(fill.rect.bottom, 300);
  }
  {
    SCOPED_TRACE("the sections bar off: a one-pixel line at the top over the drawn records");
    calls.clear();
    auto backend = draw();
    const DrawRecord& line = backend->Records()[0];
    EXPECT_EQ(line.kind, DrawRecord::Kind::Blt);
    EXPECT_EQ(line.brush.color, GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(line.rect.top, 0);
    EXPECT_EQ(line.rect.bottom, 1);
    EXPECT_EQ(line.rect.left, 0);
    EXPECT_GE(line.rect.right, 400);
    // Each row one line across the page, in row order, with the context's black pen.
    const auto rows = traces(*backend);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r]->pen.color, 0u);
      EXPECT_EQ(rows[r]->points.front().x, 0);
      EXPECT_GE(rows[r]->points.back().x, 399);
      EXPECT_NEAR(rows[r]->points.front().y, view->GetRowPosition(static_cast<int>(r)), 2);
    }
    EXPECT_EQ(calls.size(), 1u) << "the event is drawn";
  }
  {
    SCOPED_TRACE("ColorTraces: each row in its channel's colour");
    cfg.SetColorTraces(TRUE);
    auto backend = draw();
    cfg.SetColorTraces(FALSE);
    const auto rows = traces(*backend);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t r = 0; r < rows.size(); ++r)
      EXPECT_EQ(rows[r]->pen.color, static_cast<COLORREF>(file->GetTraceColor(file->GetRowChannel(static_cast<int>(r)))));
  }
  {
    SCOPED_TRACE("clipped traces keep inside their bands; grid lines on the band's edges are not drawn");
    file->SetClipTraces(TRUE);
    const float ppmm = view->Info().m_fPixelsPerMmY;
    UINT top = 0, bottom = 0;
    view->GetLayout()->GetTracesBand(top, bottom);
    const int half = static_cast<int>(bottom - top) / 8;
    const int centre = view->GetRowPosition(0);
    file->SetSensitivity(0, ppmm * 0.001f);  // a thousand pixels a unit: 0.4 reaches far beyond the band
    auto backend = draw();
    auto rows = traces(*backend);
    ASSERT_EQ(rows.size(), 4u);
    int low = 1 << 30, high = -(1 << 30);
    for (const POINT& p : rows[0]->points) {
      low = std::min(low, static_cast<int>(p.y));
      high = std::max(high, static_cast<int>(p.y));
    }
    EXPECT_EQ(low, centre - half);
    EXPECT_EQ(high, centre + half - 1);
    // A pixel a unit; grid values on the top edge, inside, inside and on the bottom edge.
    file->SetSensitivity(0, ppmm);
    file->SetGridOn(0, 1);
    const int type = static_cast<int>(file->GetMontage()->GetType(0));
    file->RemoveGridLines(type);
    for (float pixels : {-half - 0.5f, -half + 0.5f, half - 1.0f, static_cast<float>(half)})
      file->AddGridLine(type, pixels);
    backend = draw();
    std::vector<int> grid;
    for (const DrawRecord& r : backend->Records())
      if (r.kind == DrawRecord::Kind::Polyline && r.pen.style == PS_DOT && r.pen.color == cfg.GetGridColor())
        grid.push_back(r.points[0].y);
    EXPECT_EQ(grid, (std::vector<int>{centre - half + 1, centre + half - 1}));
    file->SetClipTraces(FALSE);
    file->SetGridOn(0, 0);
  }
  {
    SCOPED_TRACE("a row marked to be skipped is left out");
    CDC dc;
    auto backend = ListingPage(dc, view);
    int y[4], tops[4] = {0, CTraceView::kSkipRow, 0, 0}, bottoms[4] = {300, CTraceView::kSkipRow, 300, 300};
    for (int r = 0; r < 4; ++r) y[r] = view->GetRowPosition(r);
    view->DrawTraces(&dc, 0, 39, y, nullptr, 1, tops, bottoms, -1, -1);
    EXPECT_EQ(traces(*backend).size(), 3u);
  }
  {
    SCOPED_TRACE("a display record missing from the page cache: no traces, but grid lines and events");
    file->SetGridOn(1, 1);
    std::error_code error;
    std::filesystem::resize_file(Path("REC.SIG"), 4096, error);
    ASSERT_FALSE(error) << error.message();
    file->EmptyPageCache();
    calls.clear();
    auto backend = draw();
    file->ClearIOError();
    EXPECT_TRUE(traces(*backend).empty());
    int grid = 0;
    for (const DrawRecord& r : backend->Records()) grid += r.kind == DrawRecord::Kind::Polyline && r.pen.style == PS_DOT;
    EXPECT_GT(grid, 0);
    EXPECT_EQ(calls.size(), 1u);
  }
}

TEST_F(PaintTest, ARecordingWithoutDataIsAWhitePage) {
  ProbeView* view = OpenSized(0, 300, 200);
  ASSERT_NE(view, nullptr);
  CDC dc;
  auto backend = ListingPage(dc, view);
  view->OnDraw(&dc);
  ASSERT_EQ(backend->Records().size(), 1u);
  EXPECT_EQ(backend->Records()[0].brush.color, RGB(255, 255, 255));
  EXPECT_EQ(backend->Records()[0].rect.right, 300);
  EXPECT_EQ(backend->Records()[0].rect.bottom, 200);
}

// ---- The paint handler ---------------------------------------------------------------------------------------

TEST_F(PaintTest, APaintCopiesTheStoredPageAndLetsTheToolsDrawOverACopy) {
  ProbeView* view = OpenSized(400, 400, 300);
  ASSERT_NE(view, nullptr);
  uitest::DrawingRecorder recorder(view->m_hWnd);
  const auto copies = [&recorder]() {
    int n = 0;
    for (const DrawRecord& r : recorder.Records()) n += r.kind == DrawRecord::Kind::Blt && r.rop == SRCCOPY;
    return n;
  };
  // Drawings counted from here (the window's own paints came before).
  const int drawn = view->draws;
  view->SetRedrawPage(TRUE);
  view->Paint();
  EXPECT_EQ(view->draws, drawn + 1);
  EXPECT_EQ(view->lastDrawDC, &view->PageDC());
  EXPECT_EQ(copies(), 1);
  {
    SCOPED_TRACE("a second paint without the redraw flag: one block copy and no drawing");
    recorder.Clear();
    view->Paint();
    EXPECT_EQ(view->draws, drawn + 1);
    EXPECT_EQ(copies(), 1);
  }
  {
    SCOPED_TRACE("two tools: the page copied into the off-screen context once, the copy to the window once a tool");
    auto* first = new MarkingTool(view, 10, 20);
    auto* second = new MarkingTool(view, 20, 10);
    view->SetToolRaw(first);
    view->SetTool2(second);
    recorder.Clear();
    view->Paint();
    EXPECT_EQ(first->shows, 1);
    EXPECT_EQ(second->shows, 1);
    EXPECT_EQ(first->before, view->PageDC().GetPixel(10, 5)) << "the first tool draws over the page";
    EXPECT_EQ(second->other, RGB(255, 0, 0)) << "the page was not copied again between the tools";
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(view->draws, drawn + 1);
    EXPECT_FALSE(view->IsInPaint());
    view->SetToolRaw(nullptr);
    view->SetTool2(nullptr);
    delete first;
    delete second;
  }
  {
    SCOPED_TRACE("a page redrawn without a tool: the off-screen context is the cleared page, its marks gone");
    ASSERT_EQ(view->GetOffscreenDC()->GetPixel(10, 5), RGB(255, 0, 0));
    view->SetRedrawPage(TRUE);
    view->Paint();
    EXPECT_EQ(view->draws, drawn + 2);
    for (const CPoint at : {CPoint(10, 5), CPoint(20, 5), CPoint(200, 150)})
      EXPECT_EQ(view->GetOffscreenDC()->GetPixel(at.x, at.y), view->Background()) << at.x << "," << at.y;
    auto* tool = new MarkingTool(view, 30, 10);
    view->SetToolRaw(tool);
    view->Paint();
    EXPECT_EQ(tool->before, view->PageDC().GetPixel(30, 5)) << "a tool draws over the page again";
    EXPECT_EQ(view->draws, drawn + 2);
    view->SetToolRaw(nullptr);
    delete tool;
  }
  {
    SCOPED_TRACE("a paint during a paint: the base view's paint draws on the window");
    view->SetInPaint(TRUE);
    view->Paint();
    view->SetInPaint(FALSE);
    EXPECT_EQ(view->draws, drawn + 3);
    EXPECT_NE(view->lastDrawDC, &view->PageDC());
  }
  {
    SCOPED_TRACE("a zero-sized client: the main window enabled and the base paint");
    main->EnableWindow(FALSE);
    view->MoveWindow(0, 0, 0, 0);
    view->Paint();
    EXPECT_TRUE(main->IsWindowEnabled());
    EXPECT_EQ(view->draws, drawn + 4);
    EXPECT_NE(view->lastDrawDC, &view->PageDC());
  }
}

TEST_F(PaintTest, AClientBeyondTheFirstBitmapsIsPaintedWhole) {
  platform::ui::SetSystemMetric(SM_CXVIRTUALSCREEN, 300);
  // The first paint sees a small window.
  MakeProgram();
  main->MoveWindow(0, 0, 280, 260);
  ProbeView* view = Open(400, {}, {}, FourPaintChannels());
  ASSERT_NE(view, nullptr);
  view->MoveWindow(0, 0, 250, 200);
  view->SetRedrawPage(TRUE);
  view->Paint();
  EXPECT_EQ(view->PageBitmapSize().cx, 300);
  view->MoveWindow(0, 0, 420, 200);
  view->Paint();
  EXPECT_EQ(view->PageBitmapSize().cx, 420);
  // The right part shows the page's background, and the traces cross it.
  const uitest::WindowPicture picture = uitest::GrabWindow(view->m_hWnd);
  ASSERT_EQ(picture.width, 420);
  int background = 0, inked = 0;
  for (int y = 20; y < picture.height; ++y) {
    background += picture.At(410, y) == GetSysColor(COLOR_WINDOW);
    inked += picture.At(410, y) == RGB(0, 0, 0);
  }
  EXPECT_GT(background, picture.height / 2);
  EXPECT_GT(inked, 0);
}

TEST_F(PaintTest, ShowAllDataDrawsSixtyFourPointsARecordAtOnePointAPixel) {
  ProbeView* view = OpenSized(400, 320, 200);
  ASSERT_NE(view, nullptr);
  view->SetShowAllData(TRUE);
  view->SetRedrawPage(TRUE);
  view->Paint();
  EXPECT_EQ(view->GetDspFile()->GetPointsPerRecord(), 64);
  EXPECT_DOUBLE_EQ(view->GetPointsPerPixel(), 1.0);
  EXPECT_EQ(view->PageRight(), 320);
  int count = 0;
  const CPoint* points = view->GetRowPoints(0, &count);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(count % 64, 0);
  EXPECT_GE(count, 320);
  for (int i = 0; i < count; ++i) ASSERT_EQ(points[i].x, i);
}

// At 10 mm/s the page's display points run across the whole client; "&Next Page" moves by a whole page, so a
// page that reaches past the recording's end shows its traces up to the last sample and leaves the rest of
// the page empty (the demonstration's second page).
TEST_F(PaintTest, AtTenMillimetresASecondTheTracesFillThePageUpToTheRecordingsEnd) {
  platform::ui::SetScreen(1920, 1080, 96);
  constexpr LONG kRecords = 240;  // 60 s
  ProbeView* view = OpenSized(kRecords, 1180, 400);
  ASSERT_NE(view, nullptr);
  view->SetShowAllData(FALSE);
  view->SetTimeScale(TRUE, 10, 10);
  view->RecalcLayout();
  view->SetRedrawPage(TRUE);
  view->Paint();
  // 1180 pixels at 96 dpi are 312.2 mm, 31.2 s: the page's points reach the client's right edge.
  const int ppr = view->GetDspFile()->GetPointsPerRecord();
  EXPECT_NEAR(view->PageRight(), 31.22 * 256 * ppr / 64, ppr);
  int count = 0;
  const CPoint* points = view->GetRowPoints(0, &count);
  ASSERT_NE(points, nullptr);
  EXPECT_GE(points[count - 1].x, view->PageRight() - 1);
  view->SendMessage(WM_COMMAND, 61254);
  uitest::PumpMessages();
  ASSERT_GT(view->GetFirstRecord(), 0);
  view->SetRedrawPage(TRUE);
  view->Paint();
  points = view->GetRowPoints(0, &count);
  ASSERT_NE(points, nullptr);
  const int shown = kRecords * ppr - (view->GetFirstRecord() * ppr + view->GetPointOffset());
  EXPECT_EQ(count, shown) << "the traces end at the recording's last sample";
  EXPECT_EQ(points[count - 1].x, shown - 1);
  EXPECT_LT(shown, view->PageRight());
}

// ---- Layout -------------------------------------------------------------------------------------------------

TEST_F(PaintTest, TheLayoutFollowsTheWindowsSize) {
  platform::ui::SetSystemMetric(SM_CYMENUSIZE, 18);
  ProbeView* view = OpenSized(400, 400, 480);
  ASSERT_NE(view, nullptr);
  const struct {
    int height;
    BOOL sections, stages;
    int font, bigFont, pageTop;
  } cases[] = {{480, FALSE, FALSE, 13, 78, 0}, {240, TRUE, FALSE, 10, 60, 16}, {240, TRUE, TRUE, 10, 60, 26},
               {240, FALSE, TRUE, 10, 60, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " pixels, sections " << c.sections << ", stages " << c.stages);
    view->SetDisplaySections(c.sections);
    view->SetDisplayStages(c.stages);
    view->MoveWindow(0, 0, 400, c.height);
    view->RecalcLayout();
    TRACEDRAWINFO& info = view->Info();
    int heights[3];
    CFont* fonts[3] = {&info.m_font1, &info.m_font2, &info.m_font3};
    for (int i = 0; i < 3; ++i) {
      LOGFONT lf{};
      ASSERT_NE(fonts[i]->GetLogFont(&lf), 0);
      heights[i] = -lf.lfHeight;
      EXPECT_EQ(lf.lfWeight, 300);
      EXPECT_STREQ(lf.lfFaceName, "Arial");
    }
    EXPECT_EQ(heights[0], c.font);
    EXPECT_EQ(heights[1], c.font);
    EXPECT_EQ(heights[2], c.bigFont);
    EXPECT_EQ(info.m_rcSectionStrip.Height(), c.sections ? 16 : 0);
    EXPECT_EQ(info.m_rcPage.top, c.pageTop);
    EXPECT_EQ(info.m_rcPage.bottom, c.height);
    EXPECT_EQ(info.m_tmFont1.tmHeight > 0, true);
    int low = -1, high = -1;
    ASSERT_NE(view->GetScrollBarCtrl(SB_HORZ), nullptr);
    view->GetScrollBarCtrl(SB_HORZ)->GetScrollRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1000);
    EXPECT_TRUE(view->IsRedrawPage());
  }
}

// ---- A recording cut short --------------------------------------------------------------------------------

// The paging commands of the Go to menu.
constexpr UINT kFirstPage = 61252;
constexpr UINT kLastPage = 61253;
constexpr UINT kNextPage = 61254;
constexpr UINT kPreviousPage = 61255;

// The pixels of the traces on the view's picture: the four sines are drawn black.
size_t TracePixels(ProbeView* view) {
  const uitest::WindowPicture picture = uitest::GrabWindow(view->m_hWnd);
  size_t dark = 0;
  for (COLORREF c : picture.pixels) dark += GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64;
  return dark;
}

// A native recording whose sample file lost its last three quarters before it was opened: the pages up to
// the cut draw on every visit, the first page past it tells the reader once that the recording's file
// ended (its own read error), and the program goes on.
TEST_F(PaintTest, ACutRecordingDrawsItsFirstPageOnEveryVisitAndSaysOnceThatItEnds) {
  ASSERT_NE(OpenSized(400, 400, 300), nullptr);
  app.CloseAllDocuments(TRUE);
  uitest::PumpMessages();
  std::string sig;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (CString(entry.path().extension().c_str()).CompareNoCase(".sig") == 0) sig = entry.path();
  ASSERT_FALSE(sig.empty());
  std::filesystem::resize_file(sig, std::filesystem::file_size(sig) / 4);
  doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(Path("rec.sig").c_str()));
  ASSERT_NE(doc, nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<ProbeView*>(doc->GetNextView(pos));
  ASSERT_NE(view, nullptr);
  view->MoveWindow(0, 0, 400, 300);
  TenSeconds(view, 64);
  uitest::TakeMessageBoxes();
  uitest::TakeUnexpectedDialogs();
  const auto show = [&](UINT command) {
    if (command) view->SendMessage(WM_COMMAND, command);
    Repaint(view);
  };
  show(0);
  const size_t first = TracePixels(view);
  EXPECT_GT(first, 400u) << "the first page shows no traces";
  // The second page lies before the cut too; its records take the page cache over.
  show(kNextPage);
  EXPECT_GT(TracePixels(view), 400u) << "the second page shows no traces";
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  // The last page lies past the cut: no traces, and the recording's error, once, which the reader
  // acknowledges.
  uitest::AnswerMessageBox(IDOK);
  show(kLastPage);
  EXPECT_LT(TracePixels(view), first / 10);
  const std::vector<uitest::ShownMessageBox> told = uitest::TakeMessageBoxes();
  EXPECT_EQ(told.size(), 1u);
  if (!told.empty()) {
    EXPECT_NE(std::string(told[0].text).find(std::string(doc->GetVSigFile()->GetFileName())), std::string::npos)
        << told[0].text;
  }
  show(kPreviousPage);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "told twice";

  // Back at the start, the first page draws again as it did.
  show(kFirstPage);
  EXPECT_EQ(TracePixels(view), first);
  EXPECT_FALSE(doc->GetVSigFile()->IsIOError());
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  // The recording stays as it came: no record it does not hold is asked for, no failure is reported.
  EXPECT_EQ(doc->GetVSigFile()->GetSigFile()->GetNumRecords(), 400);
  const std::vector<CString> dialogs = uitest::TakeUnexpectedDialogs();
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
}

// ---- The picture of a page -------------------------------------------------------------------------------

TEST_F(PaintTest, TheFirstPageOfFourChannelsLooksAsItShould) {
  platform::ui::SetScreen(1920, 1080, 96);
  app.GetAppCfg().SetTimelinesInSeconds(FALSE);
  ProbeView* view = OpenSized(120, 320, 200);
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  view->SetDisplaySections(FALSE);
  view->SetDisplayStages(FALSE);
  view->SetShowAllData(FALSE);
  view->SetTimeScale(FALSE, 10, 10);
  file->SetMaximumTimelines(10);
  for (int c = 0; c < 4; ++c) {
    file->SetSensitivity(c, 0.08f);
    file->SetBaseLine(c, 0.0f);
  }
  const int type = static_cast<int>(file->GetMontage()->GetType(1));
  file->RemoveGridLines(type);
  file->AddGridLine(type, -0.2f);
  file->AddGridLine(type, 0.2f);
  file->SetGridOn(1, 1);
  file->GetVSigFile()->AddSelection(2 * 256, 3 * 256, 0);
  view->SetGoToCursorX(100);
  view->RecalcLayout();
  view->SetRedrawPage(TRUE);
  view->Paint();
  const uitest::PictureComparison compared = uitest::ComparePicture(
      uitest::GrabWindow(view->m_hWnd), testsupport::SourcePath("tracescope/tests/pictures/trace_page.png"));
  EXPECT_TRUE(compared.equal) << compared.message;
}

}  // namespace
