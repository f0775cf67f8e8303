// The trace view's vertical layout measured on a plain view of a test frame: the bands from top to bottom,
// the rows of the sections, and saving and restoring a layout by assignment as printing does.
#include "workbench/reviewbars/verticallayout.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>

#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"

namespace {

class PlainView : public CView {
  DECLARE_DYNCREATE(PlainView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(PlainView, CView)

// Every band's top and bottom: sections, sleep stages, traces, annotation line, time display.
struct Bands {
  std::array<UINT, 10> edges{};
  std::array<int, 5> flags{};  // the same order, without the traces band
  bool operator==(const Bands&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Bands& bands) {
  const char* names[] = {"sections", "stages", "traces", "annotations", "time"};
  for (int i = 0; i < 5; ++i) out << names[i] << " " << bands.edges[2 * i] << ".." << bands.edges[2 * i + 1] << " ";
  out << "flags";
  for (int flag : bands.flags) out << " " << flag;
  return out;
}

Bands VerticalLayoutRead(const CVerticalLayout& layout) {
  Bands b;
  b.flags[0] = layout.GetSectionsBand(b.edges[0], b.edges[1]);
  b.flags[1] = layout.GetSleepStagesBand(b.edges[2], b.edges[3]);
  layout.GetTracesBand(b.edges[4], b.edges[5]);
  b.flags[3] = layout.GetHorizAnnotBand(b.edges[6], b.edges[7]);
  b.flags[4] = layout.GetTimeDisplayBand(b.edges[8], b.edges[9]);
  return b;
}

Bands Edges(std::array<UINT, 10> edges) {
  Bands b;
  b.edges = edges;
  return b;
}

class VerticalLayout : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    platform::ui::SetSystemMetric(SM_CXHSCROLL, 17);
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(PlainView);
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Kurven", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 800), nullptr, nullptr, 0,
                              &context));
    view = static_cast<CView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    SizeView(600);
  }
  void TearDown() override {
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    platform::ui::ResetSystemMetrics();
  }
  // Sizes the view so that its client area is `height` pixels high, whatever its border takes.
  void SizeView(int height) {
    view->MoveWindow(0, 0, 300, height);
    CRect client;
    view->GetClientRect(&client);
    view->MoveWindow(0, 0, 300, 2 * height - client.Height());
    view->GetClientRect(&client);
    ASSERT_EQ(client.Height(), height);
  }
  // Only the edges; flags as they are.
  static std::array<UINT, 10> EdgesOf(const CVerticalLayout& layout) { return VerticalLayoutRead(layout).edges; }

  CFrameWnd* frame = nullptr;
  CView* view = nullptr;
};

TEST_F(VerticalLayout, WorkedExample) {
  CVerticalLayout layout(view);
  layout.SetEventBarHeight(16);
  layout.SetSectionsOn(1);
  layout.SetSleepStagesOn(1);
  layout.SetHorizAnnotOn(1, 13);
  layout.SetTimeDisplayOn(1);
  // The traces end where the time display begins.
  Bands expected = Edges({0, 16, 17, 25, 26, 583, 26, 41, 583, 600});
  expected.flags = {1, 1, 0, 1, 1};
  EXPECT_EQ(VerticalLayoutRead(layout), expected);
  EXPECT_EQ(layout.GetClientTop(), 0u);
  EXPECT_EQ(layout.GetClientHeight(), 600u);
}

TEST_F(VerticalLayout, ConstructionMeasuresTheViewWithoutCalculatingAndOnSizeMeasuresAgain) {
  CVerticalLayout layout(view);
  EXPECT_EQ(VerticalLayoutRead(layout), Edges({0, 0, 0, 0, 0, 600, 0, 0, 600, 600}));
  layout.SetTimeDisplayOn(1);
  SizeView(400);
  EXPECT_EQ(EdgesOf(layout)[5], 583u) << "the layout follows the view only when told";
  layout.OnSize();
  EXPECT_EQ(layout.GetClientHeight(), 400u);
  EXPECT_EQ(VerticalLayoutRead(layout).edges, (std::array<UINT, 10>{0, 0, 0, 0, 0, 383, 0, 0, 383, 400}));
}

TEST_F(VerticalLayout, BandsByFlagsAndHeights) {
  struct Case {
    const char* name;
    std::function<void(CVerticalLayout&)> set;
    std::array<UINT, 10> edges;
  } cases[] = {
      {"all off: empty bands at the client top, traces over the whole height, empty time band at the bottom",
       [](CVerticalLayout& l) { l.OnSize(); },
       {0, 0, 0, 0, 0, 600, 0, 0, 600, 600}},
      {"sections of bar height 0: empty, the next band one row lower",
       [](CVerticalLayout& l) {
         l.SetEventBarHeight(0);
         l.SetSectionsOn(1);
       },
       {0, 0, 1, 1, 1, 600, 1, 1, 600, 600}},
      {"enlarged sections: twice the bar height",
       [](CVerticalLayout& l) {
         l.SetSectionsOn(1);
         l.SetEnlargedSectionsOn(1);
       },
       {0, 32, 33, 33, 33, 600, 33, 33, 600, 600}},
      {"sections off: gone whatever the enlarged flag",
       [](CVerticalLayout& l) {
         l.SetSectionsOn(1);
         l.SetEnlargedSectionsOn(1);
         l.SetSectionsOn(0);
       },
       {0, 0, 0, 0, 0, 600, 0, 0, 600, 600}},
      {"enlarged flag alone: no sections",
       [](CVerticalLayout& l) { l.SetEnlargedSectionsOn(1); },
       {0, 0, 0, 0, 0, 600, 0, 0, 600, 600}},
      {"bar height 17: sleep stages of 8 rows",
       [](CVerticalLayout& l) {
         l.SetEventBarHeight(17);
         l.SetSleepStagesOn(1);
       },
       {0, 0, 0, 8, 9, 600, 9, 9, 600, 600}},
      {"client top 50: every band moves down, the client bottom too",
       [](CVerticalLayout& l) {
         l.SetSectionsOn(1);
         l.SetTimeDisplayOn(1);
         l.SetClientTop(50);
       },
       {50, 66, 67, 67, 67, 633, 67, 67, 633, 650}},
      {"the time display reaching above the sections' bottom: an empty traces band below the sections",
       [](CVerticalLayout& l) {
         l.SetClientHeight(30, 0);
         l.SetSectionsOn(1);
         l.SetTimeDisplayOn(1);
       },
       {0, 16, 17, 17, 17, 17, 17, 17, 13, 30}},
      {"annotation line with text height 0: two rows",
       [](CVerticalLayout& l) { l.SetHorizAnnotOn(1, 0); },
       {0, 0, 0, 0, 0, 600, 0, 2, 600, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVerticalLayout layout(view);
    c.set(layout);
    EXPECT_EQ(VerticalLayoutRead(layout).edges, c.edges) << VerticalLayoutRead(layout);
  }
}

TEST_F(VerticalLayout, StoredValuesWaitForTheNextRecalculation) {
  CVerticalLayout layout(view);
  layout.SetSectionsOn(1);
  layout.SetSleepStagesOn(1);
  layout.SetHorizAnnotOn(1, 13);
  const Bands before = VerticalLayoutRead(layout);
  layout.SetTextHeight(20);
  layout.SetEventBarHeight(30);
  layout.SetNumSections(5);
  EXPECT_EQ(VerticalLayoutRead(layout), before);
  layout.RecalculateBands();
  EXPECT_EQ(VerticalLayoutRead(layout).edges, (std::array<UINT, 10>{0, 30, 31, 46, 47, 600, 47, 69, 600, 600}));

  // The client height: stored alone with flag 0, recalculated with 1.
  const Bands stored = VerticalLayoutRead(layout);
  layout.SetClientHeight(1000, 0);
  EXPECT_EQ(VerticalLayoutRead(layout), stored);
  EXPECT_EQ(layout.GetClientHeight(), 1000u);
  layout.SetClientHeight(1000, 1);
  EXPECT_EQ(EdgesOf(layout)[5], 1000u);

  // Bands overwritten directly last until the next recalculation.
  layout.SetTracesBand(100, 200);
  layout.SetSectionsBand(3, 4);
  EXPECT_EQ(EdgesOf(layout)[0], 3u);
  EXPECT_EQ(EdgesOf(layout)[4], 100u);
  layout.RecalculateBands();
  EXPECT_EQ(EdgesOf(layout)[0], 0u);
  EXPECT_EQ(EdgesOf(layout)[4], 47u);
}

TEST_F(VerticalLayout, AssignmentSavesAndRestoresEveryBandAndFlag) {
  CVerticalLayout screen(view);
  screen.SetSectionsOn(1);
  screen.SetEnlargedSectionsOn(1);
  screen.SetSleepStagesOn(1);
  screen.SetHorizAnnotOn(1, 13);
  screen.SetTimeDisplayOn(1);
  const Bands shown = VerticalLayoutRead(screen);

  // As printing does: save, make the page's layout, restore.
  CVerticalLayout saved(screen);
  saved = screen;
  screen.SetTextHeight(80);
  screen.SetEventBarHeight(80);
  screen.SetClientTop(200);
  screen.SetClientHeight(3000, 1);
  screen.SetTracesBand(300, 2900);
  screen.SetSectionsOn(0);
  screen.SetEnlargedSectionsOn(0);
  screen.SetSleepStagesOn(0);
  screen.SetHorizAnnotOn(0, 0);
  screen.SetTimeDisplayOn(0);
  ASSERT_NE(VerticalLayoutRead(screen), shown);
  screen = saved;
  EXPECT_EQ(VerticalLayoutRead(screen), shown);
  EXPECT_EQ(screen.GetClientTop(), 0u);
  EXPECT_EQ(screen.GetClientHeight(), 600u);
  // The enlarged flag came back too: the next recalculation keeps the doubled sections band.
  screen.RecalculateBands();
  EXPECT_EQ(VerticalLayoutRead(screen), shown);
  // And the view: the next measurement is the view's.
  screen.OnSize();
  EXPECT_EQ(screen.GetClientHeight(), 600u);
}

TEST_F(VerticalLayout, SectionRowsInTheSectionsBand) {
  CVerticalLayout layout(view);
  layout.SetSectionsOn(1);  // 0 to 16
  struct Case {
    UINT sections;
    UINT index;
    int result;
    UINT top;
    UINT bottom;
  } cases[] = {
      {3, 0, 1, 0, 5},
      {3, 1, 1, 5, 10},
      {3, 2, 1, 10, 16},
      // More sections than pixel rows: rows of zero height.
      {40, 0, 0, 0, 0},
      {40, 2, 1, 0, 1},
      {40, 39, 1, 15, 16},
      // The row height in single precision: the last of 41 rows comes out empty, the last of 25 reaches the
      // band's bottom (in double precision it would end a row higher).
      {41, 40, 0, 15, 15},
      {25, 24, 1, 15, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.sections);
    layout.SetNumSections(c.sections);
    UINT top = 777, bottom = 777;
    EXPECT_EQ(layout.GetSectionBandAt(c.index, top, bottom), c.result);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(bottom, c.bottom);
  }

  // An index equal to the number of sections, and the band off: 0 with top and bottom untouched.
  layout.SetNumSections(3);
  UINT top = 777, bottom = 777;
  EXPECT_EQ(layout.GetSectionBandAt(3, top, bottom), 0);
  layout.SetSectionsOn(0);
  EXPECT_EQ(layout.GetSectionBandAt(0, top, bottom), 0);
  EXPECT_EQ(top, 777u);
  EXPECT_EQ(bottom, 777u);
}

TEST_F(VerticalLayout, SectionUnderAYInTheTracesBand) {
  CVerticalLayout layout(view);
  layout.SetClientTop(10);  // traces 10 to 610
  layout.SetNumSections(4);  // rows of 150
  struct Case {
    int y;
    int section;
  } cases[] = {{9, -1}, {10, 0}, {159, 0}, {160, 1}, {609, 3}, {610, -1}, {-5, -1}};
  for (const Case& c : cases) EXPECT_EQ(layout.YToSectionIx(c.y), c.section) << c.y;

  // Sleep stages push the traces down; a y above the traces top gives a negative index by the same rule.
  layout.SetSleepStagesOn(1);  // stages 10 to 18, traces 19 to 610
  layout.SetNumSections(100);  // rows of 5.91
  EXPECT_EQ(layout.YToSectionIx(10), -2);
  EXPECT_EQ(layout.YToSectionIx(19), 0);
  // The comparisons are signed: a client height below zero leaves every y at or below the traces bottom.
  layout.SetNumSections(1);
  layout.SetClientHeight(-1000, 1);
  EXPECT_EQ(layout.YToSectionIx(10), -1);
  EXPECT_EQ(layout.YToSectionIx(500), -1);

  // An empty traces band has no rows at all.
  layout.SetClientHeight(9, 1);  // traces 19 to 19
  EXPECT_EQ(layout.YToSectionIx(12), -1);

  // Shown as a band of its own, or without sections: never a row of the traces band.
  layout.SetClientHeight(600, 1);
  layout.SetSleepStagesOn(0);
  layout.SetNumSections(0);
  EXPECT_EQ(layout.YToSectionIx(100), -1);
  layout.SetNumSections(4);
  layout.SetSectionsOn(1);
  for (int y : {10, 100, 400}) EXPECT_EQ(layout.YToSectionIx(y), -1) << y;
}

}  // namespace
