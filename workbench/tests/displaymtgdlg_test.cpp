// The display-montage bar and its settings: which electrodes of which map it marks, the boxes and arrows it
// draws, its sizes docked and floating, the events bar it makes room for, the sizing strip, the arrow menu
// and the close button.
#include "workbench/reviewbars/displaymtgdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archivist/montage/elecmapdef.h"
#include "archivist/montage/elecmapdraw.h"
#include "bedrock/assertion.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "recordingdc.h"
#include "testsupport/buildtree.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/displaymtgdlginfo.h"

namespace {

using platform::ui::DrawRecord;

std::vector<std::string> g_displayMtgReports;
int RecordReport(const char* unit, LONG, BOOL) {
  g_displayMtgReports.emplace_back(unit);
  return 0;
}

// A bar of fixed size that stands for the events bar.
class PlainBar : public CControlBar {
 public:
  CSize size{250, 300};
  BOOL Make(CFrameWnd* frame, UINT id) {
    m_dwStyle = CBRS_ALIGN_RIGHT;
    if (!CWnd::CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), frame, id)) return FALSE;
    AttachToDockSite(frame);
    EnableDocking(CBRS_ALIGN_RIGHT);
    return TRUE;
  }
  void OnUpdateCmdUI(CCmdTarget*, BOOL) override {}
  CSize CalcFixedLayout(BOOL, BOOL) override { return size; }
};

// The review program's side: it sets the montage into the bar and gives it its events bar.
class Host : public CDisplayMtgDlgInfo {
 public:
  void ShowMontage(const CPhysicalMontage* montage, const char* montageName) override {
    GetDisplayMtgDlg()->SetMontage(montage, montageName);
    GetDisplayMtgDlg()->Invalidate();
  }
  CControlBar* GetEventsDialog() override { return events; }
  CControlBar* events = nullptr;
};

// The bar with its inner workings in reach, counting its paints.
class TestBar : public CDisplayMtgDlg {
 public:
  using CDisplayMtgDlg::CDisplayMtgDlg;
  using CDisplayMtgDlg::DrawElectrodes;
  using CDisplayMtgDlg::GetElectrodeInMapIndex;
  using CDisplayMtgDlg::IsElectrodeInMtg;
  using CDisplayMtgDlg::ParseLablel;
  using CDisplayMtgDlg::SetMapType;
  const CElectrodeMapDef* Map() const { return m_pMapDef; }
  afx_msg LRESULT CountPaint(WPARAM, LPARAM) {
    ++paints;
    OnPaint();
    return 0;
  }
  int paints = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestBar, CDisplayMtgDlg)
  ON_MESSAGE(WM_PAINT, CountPaint)
END_MESSAGE_MAP()


constexpr COLORREF kDisplayMtgYellow = RGB(255, 255, 0);
constexpr COLORREF kDisplayMtgWhite = RGB(255, 255, 255);
constexpr UINT kEventsBarId = 5002;

// A physical montage of the 10-20 electrodes, a few of the 10-10 system and Xa and Xb, which no map has, with the
// recording montage "Referenz" and display montages given by their formulas (each formula names the
// first electrodes of recording channels).
struct Montage {
  CPhysicalMontage physical;
  CRecordingMontage* recording = nullptr;

  Montage() {
    for (const char* name : {"Fp1", "Fp2", "F3", "F4", "F7", "F8", "Fz", "C3", "C4", "Cz", "T3", "T4", "T7", "P7",
                             "P3", "P4", "O1", "O2", "A1", "A2", "AF3", "FCz", "Xa", "Xb"})
      physical.AddElectrode(name, CPolar3D(1, 45, 0));
    recording = physical.CreateRecordingMontage();
    recording->SetMontageName("Referenz");
    recording->SetBaseFrequency(256);
  }
  void AddRecordingChannel(const char* first, const char* second) {
    EXPECT_EQ(recording->AddChannel(first, second, 1, 1, 256, 0, 0, ""), 1) << first << "-" << second;
  }
  // A display montage of formulas over referential channels of the electrodes they name.
  void AddDisplayMontage(const char* name, const std::vector<const char*>& formulas) {
    CReformatedMontage* display = recording->CreateReformatedMontage();
    display->SetMontageName(name);
    for (const char* formula : formulas) EXPECT_EQ(display->AddChannel(formula, formula, 0), 1) << formula;
  }
};

class DisplayMontageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    g_displayMtgReports.clear();
    uitest::TakePopupMenus();  // those of earlier tests
    previousHook = KvtSetAssertHook(RecordReport);
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Review", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700)));
    frame->EnableDocking(CBRS_ALIGN_ANY);
  }
  void TearDown() override {
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    uitest::PumpMessages();
    platform::ui::ResetSystemMetrics();
    KvtSetAssertHook(previousHook);
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
  // A bar of the test's own class, docked at the right as a square of the size.
  TestBar* DockedBar(int size) {
    auto* bar = new TestBar(&host);
    if (!bar->Create(frame, CBRS_ALIGN_RIGHT | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC)) return nullptr;
    bar->EnableDocking(CBRS_ALIGN_RIGHT);
    bar->m_nDockedSize = size;
    frame->DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
    frame->ShowControlBar(bar, TRUE, FALSE);
    uitest::PumpMessages();
    return bar;
  }
  // What DrawElectrodes draws on a recording context (with the brush selected when one is given).
  static std::vector<DrawRecord> Drawn(TestBar& bar, int* result = nullptr, CBrush* brush = nullptr) {
    wbtest::RecordingDC recording(1000, 1000);
    if (brush) recording.dc.SelectObject(brush);
    bar.SetMapType();
    const int drawn = bar.DrawElectrodes(&recording.dc);
    if (result) *result = drawn;
    return recording.Records();
  }
  static CSize ClientSize(CWnd& wnd) {
    CRect rect;
    wnd.GetClientRect(&rect);
    return rect.Size();
  }
  // The events bar, docked in the bar's column below it, and given to the bar by the host.
  bool DockEventsBarBelow(TestBar& bar) {
    if (!events.Make(frame, kEventsBarId)) return false;
    host.events = &events;
    CRect place;
    bar.GetWindowRect(&place);
    place.OffsetRect(0, place.Height());
    frame->DockControlBar(&events, AFX_IDW_DOCKBAR_RIGHT, &place);
    uitest::PumpMessages();
    return events.IsWindowVisible() != FALSE;
  }
  // Resizes the frame to a client height (its window has no frame of its own).
  void FrameHeight(int height) {
    frame->SetWindowPos(nullptr, 0, 0, 900, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    uitest::PumpMessages();
  }

  CResourceModuleScope resources{WorkbenchGetLibInstance()};
  KvtAssertHook previousHook = nullptr;
  CFrameWnd* frame = nullptr;
  Host host;
  PlainBar events;
};

TEST_F(DisplayMontageTest, FormulasSplitIntoTwoNames) {
  struct Case {
    const char* formula;
    const char* first;
    const char* second;
  } cases[] = {
      {"Fp1 - F3", "Fp1", "F3"}, {"C3-A1-A2", "C3", "A1-A2"}, {"-F3", "-F3", ""}, {"C3", "C3", ""},
      {"", "", ""},              {"  T3\t-  T5 ", "T3", "T5"},  {"Fp1-", "Fp1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    char first[CDisplayMtgDlg::kNameSize] = "x", second[CDisplayMtgDlg::kNameSize] = "x";
    TestBar::ParseLablel(c.formula, first, second);
    EXPECT_STREQ(first, c.first);
    EXPECT_STREQ(second, c.second);
  }
  // A formula longer than the buffers is cut to them.
  const std::string longFormula = std::string(100, 'x') + "-" + std::string(100, 'y');
  char first[CDisplayMtgDlg::kNameSize], second[CDisplayMtgDlg::kNameSize];
  TestBar::ParseLablel(longFormula.c_str(), first, second);
  EXPECT_EQ(std::string(first), std::string(CDisplayMtgDlg::kNameSize - 1, 'x'));
  EXPECT_EQ(std::string(second), std::string(CDisplayMtgDlg::kNameSize - 1, 'y'));
}

TEST_F(DisplayMontageTest, MembershipIgnoresCaseAndUsesBothNamesOrTheParsedFormula) {
  Montage montage;
  montage.AddRecordingChannel("Fp1", "F3");
  montage.AddRecordingChannel("c3", "A1");
  for (const char* name : {"F3", "F4", "A1", "A2", "Cz"}) montage.AddRecordingChannel(name, "Xa");
  montage.AddDisplayMontage("Quer", {"F3 - F4", "Cz-A1-A2", "-Cz"});
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  bar->SetMontage(&montage.physical, "Referenz");
  for (const char* name : {"Fp1", "FP1", "f3", "C3", "a1", "xa"}) EXPECT_EQ(bar->IsElectrodeInMtg(name), 1) << name;
  for (const char* name : {"O1", "T3", ""}) EXPECT_EQ(bar->IsElectrodeInMtg(name), 0) << name;
  bar->SetMontage(&montage.physical, "Quer");
  for (const char* name : {"f3", "F4", "cz", "A1-A2", "-CZ"}) EXPECT_EQ(bar->IsElectrodeInMtg(name), 1) << name;
  for (const char* name : {"Fp1", "A1", "C3"}) EXPECT_EQ(bar->IsElectrodeInMtg(name), 0) << name;
  EXPECT_TRUE(g_displayMtgReports.empty());
  // The recording montage's name is taken exactly.
  bar->SetMontage(&montage.physical, "referenz");
  EXPECT_EQ(g_displayMtgReports, std::vector<std::string>{"DisplayMtgdlg"});
  EXPECT_EQ(bar->IsElectrodeInMtg("Fp1"), 0);
  // An empty name is reported once and shows nothing.
  bar->SetMontage(&montage.physical, "Referenz");
  bar->SetMontage(&montage.physical, "");
  EXPECT_EQ(g_displayMtgReports.size(), 2u);
  EXPECT_EQ(bar->IsElectrodeInMtg("Fp1"), 0);
}

// The definitions are told apart by their own names (T3 or T7 at the left) and their number of electrodes.
std::string MapKind(const CElectrodeMapDef* map) {
  if (!map) return "none";
  bool t3 = false;
  for (UINT e = 0; e < map->GetNumElectrodes(); ++e) t3 = t3 || std::string(map->GetElectrodeNameAt(e)) == "T3";
  return std::string(map->GetNumElectrodes() == kNum1020Electrodes ? "10-20 " : "10-10 ") + (t3 ? "A" : "B");
}

TEST_F(DisplayMontageTest, TheMapWithMostElectrodesOfTheMontageIsChosen) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> channels;
    const char* formula;  // shown as the display montage "Anzeige" when given
    const char* map;
  } cases[] = {
      {"10-20 electrodes of both maps: A", {{"Fp1", "F3"}, {"F3", "C3"}}, nullptr, "10-20 A"},
      {"the newer temporal names: 10-20 B", {{"T7", "P7"}, {"Fp1", "F3"}}, nullptr, "10-20 B"},
      {"10-10 names: 10-10 A", {{"AF3", "FCz"}, {"Fp1", "F3"}}, nullptr, "10-10 A"},
      {"10-10 names and T7: 10-10 B", {{"AF3", "T7"}}, nullptr, "10-10 B"},
      {"no electrode of any map", {{"Xa", "A1"}}, "Xa", "none"},
  };
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Montage montage;
    for (const auto& [first, second] : c.channels) montage.AddRecordingChannel(first, second);
    if (c.formula) montage.AddDisplayMontage("Anzeige", {c.formula});
    bar->SetMontage(&montage.physical, c.formula ? "Anzeige" : "Referenz");
    EXPECT_EQ(bar->SetMapType(), c.map == std::string("none") ? 0 : 1);
    EXPECT_EQ(MapKind(bar->Map()), c.map);
    EXPECT_EQ(bar->GetElectrodeInMapIndex("fp1") >= 0, c.map != std::string("none"));
  }
  EXPECT_TRUE(g_displayMtgReports.empty());
}

// The boxes and arrows of a drawing, as the recording context lists them.
struct Drawing {
  int pictures = 0;
  std::vector<std::pair<CRect, std::string>> boxes;  // filled yellow, with the name written in
  std::vector<std::pair<CPoint, CPoint>> lines;      // white
  std::vector<std::vector<POINT>> heads;             // filled triangles
  std::vector<COLORREF> headFills;                   // the colour of each head's brush
  std::vector<platform::ui::FontSpec> fonts;         // the names' fonts
};

Drawing Read(const std::vector<DrawRecord>& records) {
  Drawing drawing;
  for (const DrawRecord& r : records) {
    if (r.kind == DrawRecord::Kind::Blt) ++drawing.pictures;
    if (r.op == "ExtTextOut" && r.kind == DrawRecord::Kind::FillRect && r.brush.color == kDisplayMtgYellow)
      drawing.boxes.emplace_back(CRect(r.rect), "");
    if (r.kind == DrawRecord::Kind::Text && !drawing.boxes.empty()) {
      drawing.boxes.back().second = r.text;
      drawing.fonts.push_back(r.font);
    }
    if (r.op == "LineTo") {
      EXPECT_EQ(r.pen.color, kDisplayMtgWhite);
      EXPECT_EQ(r.pen.width, 1);
      drawing.lines.emplace_back(CPoint(r.points.front()), CPoint(r.points.back()));
    }
    if (r.kind == DrawRecord::Kind::FillPolygon && r.op == "Polygon") {
      drawing.heads.push_back(r.points);
      drawing.headFills.push_back(r.brush.color);
    }
  }
  return drawing;
}

TEST_F(DisplayMontageTest, BoxesAndArrowsStandOnTheMapsElectrodes) {
  Montage montage;
  montage.AddRecordingChannel("Fp1", "F3");
  montage.AddRecordingChannel("F3", "F4");
  montage.AddRecordingChannel("C3", "Xa");
  TestBar* bar = DockedBar(302);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(ClientSize(*bar), CSize(302, 302));
  bar->SetMontage(&montage.physical, "Referenz");
  int result = 0;
  CBrush current(RGB(10, 20, 30));
  const Drawing drawing = Read(Drawn(*bar, &result, &current));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(drawing.pictures, 1);
  // The names in Arial of a cell 14 pixels high, normal weight.
  {
    wbtest::RecordingDC measure(100, 100);
    CFont arial;
    arial.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
    measure.dc.SelectObject(&arial);
    TEXTMETRIC metrics{};
    measure.dc.GetTextMetrics(&metrics);
    ASSERT_EQ(metrics.tmHeight, 14);
    ASSERT_EQ(drawing.fonts.size(), 4u);
    for (const platform::ui::FontSpec& font : drawing.fonts) {
      EXPECT_EQ(font.faceName, "Arial");
      EXPECT_EQ(font.emPixels, metrics.tmHeight - metrics.tmInternalLeading);
      EXPECT_EQ(font.weight, FW_NORMAL);
    }
  }

  // Scaled from the map's picture, the boxes keep their height.
  const C1020ElectrodeMapDefA map;
  const float horizontal = 300.0f / 450.0f, vertical = 302.0f / 449.0f;
  auto expected = [&](const char* name) {
    const CRect box = map.GetElectrodeRectAt(static_cast<UINT>(elecmap::FindElectrode(map, name)));
    const int top = static_cast<int>((14 + box.top) * vertical);
    return CRect(static_cast<int>((2 + box.left) * horizontal), top, static_cast<int>((2 + box.right) * horizontal),
                 top + box.Height());
  };
  std::vector<std::pair<CRect, std::string>> boxes;
  for (const char* name : {"Fp1", "F3", "C3", "F4"}) boxes.emplace_back(expected(name), name);
  // In the map's order: Fp1, F3, F4, C3.
  std::swap(boxes[2], boxes[3]);
  EXPECT_EQ(drawing.boxes, boxes);

  // Fp1-F3 goes down from the middle of Fp1's bottom edge to the middle of F3's top edge; F3-F4 across from
  // F3's right edge to F4's left edge; C3-Xa has no arrow.
  auto middle = [](const CRect& box, char side) {
    const CPoint centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    switch (side) {
      case 'b': return CPoint(centre.x, centre.y + box.Height() / 2);
      case 't': return CPoint(centre.x, centre.y - box.Height() / 2);
      case 'r': return CPoint(centre.x + box.Width() / 2, centre.y);
      default: return CPoint(centre.x - box.Width() / 2, centre.y);
    }
  };
  ASSERT_EQ(drawing.lines.size(), 2u);
  EXPECT_EQ(drawing.lines[0], std::make_pair(middle(expected("Fp1"), 'b'), middle(expected("F3"), 't')));
  EXPECT_EQ(drawing.lines[1], std::make_pair(middle(expected("F3"), 'r'), middle(expected("F4"), 'l')));
  ASSERT_EQ(drawing.heads.size(), 2u);
  // The heads are filled with the context's current brush.
  EXPECT_EQ(drawing.headFills, (std::vector<COLORREF>{RGB(10, 20, 30), RGB(10, 20, 30)}));
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& [start, end] = drawing.lines[i];
    const std::vector<POINT>& head = drawing.heads[i];
    ASSERT_EQ(head.size(), 3u);
    // The tip on the box edge; the base about 9.7 pixels back and 1.5 to each side (whole pixels).
    EXPECT_EQ(CPoint(head[0]), end);
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    const double ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
    for (const POINT& corner : {head[1], head[2]}) {
      const double back = (end.x - corner.x) * ux + (end.y - corner.y) * uy;
      const double aside = std::fabs((corner.x - end.x) * uy - (corner.y - end.y) * ux);
      EXPECT_NEAR(back, 9.7, 1.0);
      EXPECT_NEAR(aside, 1.5, 1.0);
    }
  }

  // Arrows off: the boxes alone.
  host.SetShowArrow(0);
  const Drawing plain = Read(Drawn(*bar));
  EXPECT_EQ(plain.boxes, boxes);
  EXPECT_TRUE(plain.lines.empty());
  EXPECT_TRUE(plain.heads.empty());
}

TEST_F(DisplayMontageTest, DerivationsWithoutTwoPlacesOnTheMapGetNoArrow) {
  Montage montage;
  for (const char* name : {"Fp1", "C3", "A1", "Xb"}) montage.AddRecordingChannel(name, "Xa");
  // Equal centres; a second name that is no electrode; no second name; a first name that is none.
  montage.AddDisplayMontage("Anzeige", {"Fp1-Fp1", "C3-Xb", "A1", "Xb-C3"});
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  bar->SetMontage(&montage.physical, "Anzeige");
  const Drawing drawing = Read(Drawn(*bar));
  std::vector<std::string> names;
  for (const auto& box : drawing.boxes) names.push_back(box.second);
  EXPECT_EQ(names, (std::vector<std::string>{"Fp1", "A1", "C3"}));
  EXPECT_TRUE(drawing.lines.empty());
  EXPECT_TRUE(drawing.heads.empty());

  // No electrode of any map: the picture alone.
  Montage none;
  none.AddRecordingChannel("Xa", "A1");
  none.AddDisplayMontage("Nichts", {"Xa"});
  bar->SetMontage(&none.physical, "Nichts");
  int result = 1;
  const Drawing bare = Read(Drawn(*bar, &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bare.pictures, 1);
  EXPECT_TRUE(bare.boxes.empty());
  EXPECT_TRUE(bare.lines.empty());
}

TEST_F(DisplayMontageTest, DockedAndFloatingSizes) {
  platform::ui::SetScreen(1920, 1080, 96);
  TestBar* bar = DockedBar(280);
  ASSERT_NE(bar, nullptr);
  // The picture's size is the floating size once the bar is made.
  EXPECT_EQ(bar->m_nFloatingWidth, 450);
  EXPECT_EQ(bar->m_nFloatingHeight, 449);
  struct Case {
    int length;
    DWORD mode;
    CSize size;
  } cases[] = {
      {-1, LM_VERTDOCK | LM_STRETCH, {280, 32767}},
      {-1, LM_HORZDOCK | LM_HORZ | LM_STRETCH, {32767, 280}},
      {-1, LM_VERTDOCK, {280, 280}},
      {-1, LM_HORZDOCK | LM_HORZ, {280, 280}},
      {0, LM_MRUWIDTH, {450, 449}},
      // Dragged heights: half the screen at most, 250 at least, the width in the picture's proportion.
      {600, LM_LENGTHY | LM_COMMIT, {541, 540}},
      {200, LM_LENGTHY | LM_COMMIT, {250, 250}},
      {0, LM_MRUWIDTH, {250, 250}},
      // Dragged widths likewise.
      {700, LM_HORZ | LM_COMMIT, {700, 698}},
      {1500, LM_HORZ | LM_COMMIT, {960, 957}},
      {251, LM_COMMIT, {251, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.mode);
    EXPECT_EQ(bar->CalcDynamicLayout(c.length, c.mode), c.size);
  }

  // Docked the bar is its square and shows its close button; floating it hides the button.
  bar->m_nFloatingWidth = 450;
  bar->m_nFloatingHeight = 449;
  frame->RecalcLayout();
  EXPECT_EQ(ClientSize(*bar), CSize(280, 280));
  CWnd* close = bar->GetDlgItem(CDisplayMtgDlg::kCloseButtonId);
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->IsWindowVisible());
  CRect button;
  close->GetWindowRect(&button);
  bar->ScreenToClient(&button);
  // At the top right corner, half as large as the template made it.
  EXPECT_EQ(button.top, 4);
  EXPECT_EQ(button.right, 280 - 4);
  EXPECT_GT(button.Width(), 4);
  frame->FloatControlBar(bar, CPoint(200, 200));
  uitest::PumpMessages();
  ASSERT_TRUE(bar->IsFloating());
  EXPECT_FALSE(close->IsWindowVisible());
  EXPECT_EQ(ClientSize(*bar), CSize(450, 449));
  frame->DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
  uitest::PumpMessages();
  EXPECT_TRUE(close->IsWindowVisible());
}

TEST_F(DisplayMontageTest, AFrameTooShortForBothBarsHidesTheEventsBarUntilThereIsRoom) {
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(DockEventsBarBelow(*bar));
  CRect place, below;
  events.GetWindowRect(&below);
  bar->GetWindowRect(&place);
  EXPECT_EQ(below.top, place.bottom);
  EXPECT_EQ(below.left, place.left);

  struct Step {
    const char* what;
    int frameHeight;
    bool eventsShown;
  } steps[] = {
      {"room for both", 700, true},
      {"one pixel short of the bar and 10", 259, false},
      {"still short", 255, false},
      {"just enough", 260, true},
      {"short again", 200, false},
      {"tall again", 600, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    FrameHeight(step.frameHeight);
    EXPECT_EQ(events.IsWindowVisible() != FALSE, step.eventsShown);
    EXPECT_EQ(bar->IsEventsDlgHidden(), step.eventsShown ? 0 : 1);
  }
  // Floating the bar gives the events bar its place back at once.
  FrameHeight(220);
  ASSERT_EQ(bar->IsEventsDlgHidden(), 1);
  frame->FloatControlBar(bar, CPoint(300, 300));
  uitest::PumpMessages();
  EXPECT_TRUE(events.IsWindowVisible());
  EXPECT_EQ(bar->IsEventsDlgHidden(), 0);
  // An events bar the user hid himself is left hidden.
  frame->DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
  FrameHeight(700);
  frame->ShowControlBar(&events, FALSE, FALSE);
  FrameHeight(220);
  FrameHeight(700);
  EXPECT_FALSE(events.IsWindowVisible());
  EXPECT_EQ(bar->IsEventsDlgHidden(), 0);
}

TEST_F(DisplayMontageTest, TheCloseButtonHidesTheBarAndGivesBackTheEventsBar) {
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(DockEventsBarBelow(*bar));
  FrameHeight(240);
  ASSERT_FALSE(events.IsWindowVisible());
  CWnd* close = bar->GetDlgItem(CDisplayMtgDlg::kCloseButtonId);
  ASSERT_NE(close, nullptr);
  uitest::Click(close->m_hWnd, CPoint(2, 2));
  uitest::PumpMessages();
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_TRUE(events.IsWindowVisible());
  EXPECT_EQ(bar->IsEventsDlgHidden(), 0);

  // Floating, its floating frame goes as well.
  FrameHeight(700);
  frame->ShowControlBar(bar, TRUE, FALSE);
  frame->FloatControlBar(bar, CPoint(300, 300));
  uitest::PumpMessages();
  CFrameWnd* floating = bar->GetDockingFrame();
  ASSERT_NE(floating, frame);
  ASSERT_TRUE(floating->IsWindowVisible());
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CDisplayMtgDlg::kCloseButtonId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(close->m_hWnd));
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_FALSE(floating->IsWindowVisible());
}

TEST_F(DisplayMontageTest, DraggingTheLeftEdgeSizesTheDockedSquare) {
  platform::ui::SetScreen(1024, 768, 96);
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  struct Drag {
    const char* what;
    int from, to;
    int size;
  } drags[] = {
      {"one pixel does nothing", 3, 2, 250},
      {"300 to the left: at most half the screen less 50", 3, -297, 462},
      {"to the right", 3, 103, 362},
      {"narrower than 200", 5, 300, 200},
  };
  for (const Drag& drag : drags) {
    SCOPED_TRACE(drag.what);
    CRect before;
    bar->GetWindowRect(&before);
    uitest::MouseDown(bar->m_hWnd, CPoint(drag.from, 100));
    EXPECT_EQ(CWnd::GetCapture(), bar);
    uitest::MouseUp(bar->m_hWnd, CPoint(drag.to, 100));
    uitest::PumpMessages();
    EXPECT_EQ(bar->m_nDockedSize, drag.size);
    EXPECT_EQ(ClientSize(*bar), CSize(drag.size, drag.size));
    // Docked again where it was, at the right edge.
    CRect after;
    bar->GetWindowRect(&after);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, ClientSize(*frame).cx);
    EXPECT_NE(CWnd::GetCapture(), bar);
    EXPECT_FALSE(bar->IsFloating());
  }
}

TEST_F(DisplayMontageTest, TheArrowMenuTurnsArrowsOnAndOffAndRepaintsOnlyOnAChange) {
  Montage montage;
  montage.AddRecordingChannel("Fp1", "F3");
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  bar->SetMontage(&montage.physical, "Referenz");
  uitest::PumpMessages();
  auto repaints = [&](UINT choice) {
    uitest::ChooseFromPopupMenu(choice);
    const int before = bar->paints;
    uitest::MouseDown(bar->m_hWnd, CPoint(100, 100), MK_RBUTTON);
    uitest::MouseUp(bar->m_hWnd, CPoint(100, 100), MK_RBUTTON);
    uitest::PumpMessages();
    return bar->paints > before;
  };
  EXPECT_EQ(host.GetShowArrow(), 1);
  EXPECT_FALSE(repaints(1));  // already on
  const auto menus = uitest::TakePopupMenus();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].size(), 2u);
  EXPECT_EQ(menus[0][0].id, 1u);
  EXPECT_EQ(menus[0][0].text, "Pfeil einblenden");
  EXPECT_EQ(menus[0][1].id, 2u);
  EXPECT_EQ(menus[0][1].text, "Pfeil ausblenden");
  EXPECT_TRUE(repaints(2));
  EXPECT_EQ(host.GetShowArrow(), 0);
  EXPECT_FALSE(repaints(2));
  EXPECT_FALSE(repaints(0));  // dismissed
  EXPECT_EQ(host.GetShowArrow(), 0);
  EXPECT_TRUE(repaints(1));
  EXPECT_EQ(host.GetShowArrow(), 1);
}

TEST_F(DisplayMontageTest, WithoutAMontageThePictureStaysEmptyAndIsPaintedOnce) {
  TestBar* bar = DockedBar(250);
  ASSERT_NE(bar, nullptr);
  uitest::DrawingRecorder recorder(bar->m_hWnd);
  bar->Invalidate();
  uitest::PumpMessages();
  const int paints = bar->paints;
  EXPECT_GE(paints, 1);
  uitest::PumpMessages();
  uitest::PumpMessages();
  EXPECT_EQ(bar->paints, paints);
  // Neither the head nor a name is drawn.
  for (const DrawRecord& r : recorder.Records()) {
    EXPECT_NE(r.kind, DrawRecord::Kind::Blt) << r.op;
    EXPECT_NE(r.kind, DrawRecord::Kind::Text) << r.op;
  }
  const uitest::WindowPicture picture = uitest::GrabWindow(bar->m_hWnd);
  ASSERT_EQ(picture.width, 250);
  EXPECT_EQ(picture.At(125, 125), GetSysColor(COLOR_BTNFACE));
}

TEST_F(DisplayMontageTest, ADockedBipolarMontageWithArrowsLooksAsItsReference) {
  Montage montage;
  const std::pair<const char*, const char*> chains[] = {
      {"Fp1", "F3"}, {"F3", "C3"}, {"C3", "P3"}, {"P3", "O1"}, {"Fp2", "F4"}, {"F4", "C4"}, {"C4", "P4"},
      {"P4", "O2"}, {"Fp1", "F7"}, {"F7", "T3"}, {"Fp2", "F8"}, {"F8", "T4"}, {"Fz", "Cz"}, {"F3", "F4"}};
  for (const auto& [first, second] : chains) montage.AddRecordingChannel(first, second);
  TestBar* bar = DockedBar(452);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(ClientSize(*bar), CSize(452, 452));
  bar->SetMontage(&montage.physical, "Referenz");
  bar->Invalidate();
  uitest::PumpMessages();
  const uitest::PictureComparison compared = uitest::ComparePicture(
      uitest::GrabWindow(bar->m_hWnd), testsupport::SourcePath("workbench/tests/pictures/displaymontage_bipolar.png"));
  EXPECT_TRUE(compared.equal) << compared.message;
}

TEST_F(DisplayMontageTest, TheSettingsMakeOneBarAndForgetItWhenItsWindowGoes) {
  EXPECT_EQ(host.GetDisplayMtgDlg(), nullptr);
  EXPECT_EQ(host.GetShowArrow(), 1);
  EXPECT_EQ(host.GetFloatingX(), 200);
  EXPECT_EQ(host.GetFloatingY(), 200);
  ASSERT_EQ(host.CreateDisplayMtgDialog(frame), 1);
  CDisplayMtgDlg* bar = host.GetDisplayMtgDlg();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_EQ(static_cast<UINT>(bar->GetDlgCtrlID()), CDisplayMtgDlg::kTemplateId);
  EXPECT_TRUE(bar->IsKindOf(CDisplayMtgDlg::GetThisClass()));
  EXPECT_EQ(bar->GetStyle() & WS_THICKFRAME, 0u);
  EXPECT_TRUE(g_displayMtgReports.empty());
  // A second bar for the same settings is refused.
  EXPECT_EQ(host.CreateDisplayMtgDialog(frame), 0);
  EXPECT_EQ(host.GetDisplayMtgDlg(), bar);
  EXPECT_EQ(g_displayMtgReports, std::vector<std::string>{"DisplayMtgDlgInfo"});

  // A copy takes all four fields.
  host.SetShowArrow(0);
  host.SetFloatingX(17);
  host.SetFloatingY(-40);
  Host copy;
  copy = host;
  EXPECT_EQ(copy.GetDisplayMtgDlg(), bar);
  EXPECT_EQ(copy.GetShowArrow(), 0);
  EXPECT_EQ(copy.GetFloatingX(), 17);
  EXPECT_EQ(copy.GetFloatingY(), -40);

  // The host shows a montage through the bar, which it docks at the right.
  Montage montage;
  montage.AddRecordingChannel("Fp1", "F3");
  host.ShowMontage(&montage.physical, "Referenz");
  frame->DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
  frame->ShowControlBar(bar, TRUE, FALSE);
  uitest::PumpMessages();
  EXPECT_TRUE(bar->IsWindowVisible());

  bar->DestroyWindow();
  EXPECT_EQ(host.GetDisplayMtgDlg(), nullptr);
}

}  // namespace
