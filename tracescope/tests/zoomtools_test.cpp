// The EEG zoom and the channel zoom on a trace view, driven with presses, moves and releases queued for the
// view: the red cursor and bar they draw into the off-screen image, the zoom window they open, move and
// close, the settings they keep in the configuration and the pointers they give the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/testdriver.h"
#include "tooltest.h"
#include "traceviewtest.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "workbench/reviewbars/eegzoomframe.h"

namespace {

using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;
using tooltest::RedBoxes;
using tooltest::RedLines;
using tooltest::Seen;
using tooltest::Shown;

constexpr UINT kEEGZoom = 33198;
constexpr UINT kChannelZoom = 33209;

// The zoom tools with what the tests read of them.
template <class Tool>
class Probe : public Seen<Tool> {
 public:
  using Seen<Tool>::Seen;
  CEEGZoomFrame* Frame() const { return this->m_pZoomFrame; }
  CPoint LastCursor() const { return this->m_ptLastCursor; }
  int Row() const { return this->m_nRow; }
  int AnchorRow() const { return this->m_nAnchorRow; }
  LONG Point() const { return this->m_nPoint; }
  float FactorX() const { return this->m_fCursorFactorX; }
  float FactorY() const { return this->m_fCursorFactorY; }
};
class EEGProbe : public Probe<CEEGZoomTool> {
 public:
  using Probe<CEEGZoomTool>::Probe;
  // The cursor as the last show during a drag placed it.
  void Show(BOOL bShow) override {
    Probe<CEEGZoomTool>::Show(bShow);
    if (!IsDragging()) return;
    shownCursor = m_rcCursor;
    shownClient = m_rcView;
  }
  // The labels the zoom window is given for the cursor.
  std::vector<std::string> Labels() const {
    CStringArray labels;
    CWordArray wide;
    RowsUnderCursor(labels, wide);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < labels.GetSize(); ++i) names.emplace_back(labels[i].GetString());
    return names;
  }
  CRect shownCursor;
  CRect shownClient;  // the view's client area at that show
};
class ChannelProbe : public Probe<CChannelZoomTool> {
 public:
  using Probe<CChannelZoomTool>::Probe;
  CPoint BarTop() const { return m_ptBarTop; }
  CPoint BarBottom() const { return m_ptBarBottom; }
};

// A point as gtest compares and prints it.
std::pair<int, int> P(CPoint p) { return {p.x, p.y}; }

int Scaled(int length, float factor) { return static_cast<int>(static_cast<float>(length) * factor); }

// The zoom window's rectangle in the view's client coordinates.
CRect InView(CWnd* view, CWnd* window) {
  CRect rect;
  window->GetWindowRect(&rect);
  view->ScreenToClient(&rect);
  return rect;
}

class ZoomTools : public traceviewtest::TraceViewTest {
 protected:
  // Four channels at 256 Hz, 20 records, shown at 10 s a page on the view's width.
  ProbeView* OpenFour() {
    MakeProgram();
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 256, "F3"}, {"F3", 1, 256, "C3"}, {"C3", 1, 256, "P3"}, {"P3", 1, 256, "O1"}};
    ProbeView* view = Open(20, {}, {}, signal);
    if (!view) return nullptr;
    app.GetAppCfg().SetTimeScaleTypeMMs(0);
    view->SetFocus();
    Repaint(view);
    return view;
  }
  template <class Tool>
  Tool* Give(ProbeView* view, UINT command) {
    auto* tool = new Tool(log, main);
    EXPECT_TRUE(tool->Attach(view, command));
    delete view->GetTool();
    view->SetToolRaw(tool);
    view->SetToolId(command);
    return tool;
  }
  // A press at `from`, moves over the points, the release at the last of them.
  static void Drag(ProbeView* view, CPoint from, std::vector<CPoint> moves) {
    const HWND wnd = view->GetSafeHwnd();
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(wnd, from, 0);
      uitest::MouseDown(wnd, from, MK_LBUTTON);
      for (CPoint m : moves) uitest::MouseMove(wnd, m, MK_LBUTTON);
      uitest::MouseUp(wnd, moves.empty() ? from : moves.back(), MK_LBUTTON);
    }
    uitest::PumpMessages();
  }
  static CRect Client(ProbeView* view) {
    CRect client;
    view->GetClientRect(&client);
    return client;
  }
  static int RowCentre(ProbeView* view, int row) {
    CRect band;
    view->GetChannelBand(&band, row);
    return band.CenterPoint().y;
  }
  std::vector<Shown> log;
};

// ---- EEG zoom ----

TEST_F(ZoomTools, TheFirstEEGZoomDragOpensAQuarterOfThePageAtFactorTwoAndDrawsTheCursor) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  app.GetAppCfg().SetZoomSettings(0, 0.0f, 0.0f, 0);
  auto* tool = Give<EEGProbe>(view, kEEGZoom);
  Drag(view, CPoint(40, 40), {CPoint(300, 200)});
  // The cursor: a red rectangle two pixels wide of the client size times the factors around the pointer.
  // (Once open, the window told the tool the factors of the area it shows.)
  const CRect client = tool->shownClient;
  const int w = Scaled(client.Width(), tool->FactorX()), h = Scaled(client.Height(), tool->FactorY());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(RedLines(log.back().drawn, 2).size(), 1u);
  EXPECT_EQ(RedBoxes(log.back().drawn).size(), 1u);
  EXPECT_EQ(tool->shownCursor, CRect(300 - w / 2, 200 - h / 2, 300 - w / 2 + w, 200 - h / 2 + h));
  // The window: a quarter of the page wide, centred, at factor 2.
  ASSERT_NE(tool->Frame(), nullptr);
  const CRect window = InView(view, tool->Frame());
  const float width = static_cast<float>(client.Width());
  EXPECT_EQ(window.left, static_cast<int>(width / 2 - 0.25f * width / 2));
  EXPECT_EQ(window.right, static_cast<int>(width / 2 + 0.25f * width / 2));
  EXPECT_LE(window.top, client.Height() / 2 - client.Height() / 8);
  EXPECT_EQ(tool->Frame()->GetZoomFactor(), 2u);
  EXPECT_EQ(P(tool->LastCursor()), P(CPoint(300, 200)));
  // The release gives the standard arrow.
  EXPECT_FALSE(uitest::CursorOf(view->GetSafeHwnd()).picture);
  // A later drag moves the cursor (of the size the window now shows), the window stays.
  CEEGZoomFrame* frame = tool->Frame();
  log.clear();
  Drag(view, CPoint(400, 300), {CPoint(420, 290)});
  EXPECT_EQ(tool->Frame(), frame);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(P(tool->shownCursor.CenterPoint()), P(CPoint(420, 290)));
}

TEST_F(ZoomTools, TheEEGZoomWindowNamesTheChannelsUnderItsBoxAtEveryFactor) {
  MakeProgram();
  SignalSpec signal;
  signal.channels.clear();
  for (int c = 1; c <= 21; ++c) signal.channels.push_back({CString("K") + std::to_string(c).c_str(), 1, 256});
  ProbeView* view = Open(20, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  app.GetAppCfg().SetTimeScaleTypeMMs(0);
  view->SetFocus();
  Repaint(view);
  const int lane = RowCentre(view, 1) - RowCentre(view, 0);
  for (UINT zoom : {2u, 4u, 8u}) {
    app.GetAppCfg().SetZoomSettings(zoom, 0.125f, 0.125f, 0);
    auto* tool = Give<EEGProbe>(view, kEEGZoom);
    // Boxes at the top, in the middle and at the bottom of the page: the offset of a wrong row grows
    // down the page.
    for (int row : {1, 10, 19}) {
      SCOPED_TRACE("factor " + std::to_string(zoom) + ", the box on row " + std::to_string(row));
      const CPoint at(200, RowCentre(view, row));
      Drag(view, at, {at + CPoint(10, 0)});
      const CRect box = tool->shownCursor;
      const std::vector<std::string> labels = tool->Labels();
      EXPECT_NE(std::find(labels.begin(), labels.end(), "K" + std::to_string(row + 1)), labels.end())
          << "the row under the pointer is not named";
      int inside = 0;
      for (int r = 0; r < 21; ++r) inside += RowCentre(view, r) > box.top && RowCentre(view, r) < box.bottom;
      EXPECT_GE(static_cast<int>(labels.size()), inside);
      for (const std::string& label : labels) {
        const int r = std::stoi(label.substr(1)) - 1;
        const int y = RowCentre(view, r);
        EXPECT_TRUE(y > box.top - lane && y < box.bottom + lane) << label << " at " << y << " lies outside the box "
                                                                << box.top << ".." << box.bottom;
      }
    }
  }
}

TEST_F(ZoomTools, TheEEGZoomCursorStaysInsideTheClientArea) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  app.GetAppCfg().SetZoomSettings(2, 0.125f, 0.125f, 0);
  auto* tool = Give<EEGProbe>(view, kEEGZoom);
  Drag(view, CPoint(200, 150), {CPoint(210, 150)});
  const CRect client = tool->shownClient;
  const int w = Scaled(client.Width(), tool->FactorX()), h = Scaled(client.Height(), tool->FactorY());
  const struct {
    const char* what;
    CPoint to;
    CPoint topLeft;
  } cases[] = {
      {"past the left edge", CPoint(-50, 150), CPoint(1, 150 - h / 2)},
      {"past the top edge", CPoint(w, 2), CPoint(w - w / 2, 0)},
      {"past the bottom right", CPoint(client.right + 40, client.bottom - 1), CPoint(client.right - w, client.bottom - h)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    Drag(view, CPoint(200, 150), {c.to});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(RedBoxes(log.back().drawn).size(), 1u);
    const CRect box = tool->shownCursor;
    EXPECT_EQ(P(box.TopLeft()), P(c.topLeft));
    EXPECT_EQ(box.Width(), w);
    EXPECT_EQ(box.Height(), h);
  }
}

TEST_F(ZoomTools, ClosingTheEEGZoomStoresItsSettingsAndTheNextDragOpensWithThem) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  app.GetAppCfg().SetZoomSettings(0, 0.0f, 0.0f, 0);
  auto* tool = Give<EEGProbe>(view, kEEGZoom);
  Drag(view, CPoint(100, 100), {CPoint(150, 120)});
  const CRect client = Client(view);
  ASSERT_NE(tool->Frame(), nullptr);
  tool->Frame()->ZoomIn();
  // The window made twice as wide at factor 4: the cursor's width factor follows (width / client / zoom).
  CSize area(client.Width() / 2, client.Height() / 4);
  view->SendMessage(WM_ZOOM_RESIZED, reinterpret_cast<WPARAM>(&area), 4);
  EXPECT_NEAR(tool->FactorX(), 0.125f, 0.001f);
  EXPECT_NEAR(tool->FactorY(), 0.0625f, 0.001f);
  // Twice as wide at the same factor: the cursor twice as wide.
  const float narrow = tool->FactorX();
  CSize wider(area.cx * 2, area.cy);
  view->SendMessage(WM_ZOOM_RESIZED, reinterpret_cast<WPARAM>(&wider), 4);
  EXPECT_FLOAT_EQ(tool->FactorX(), 2 * narrow);
  view->SendMessage(WM_ZOOM_RESIZED, reinterpret_cast<WPARAM>(&area), 4);
  // Esc in the view: the window goes, the settings are stored, the tool stays.
  uitest::KeyDown(view->GetSafeHwnd(), VK_ESCAPE);
  uitest::PumpMessages();
  EXPECT_EQ(tool->Frame(), nullptr);
  EXPECT_EQ(view->GetTool(), tool);
  EXPECT_EQ(P(tool->LastCursor()), P(CPoint(-1, -1)));
  UINT zoom = 0;
  float x = 0, y = 0;
  int bar = -1;
  app.GetAppCfg().GetZoomSettings(zoom, x, y, bar);
  EXPECT_EQ(zoom, 4u);
  EXPECT_EQ(x, tool->FactorX());
  EXPECT_EQ(y, tool->FactorY());
  // The next drag opens the window again with them: factor 4, cursor factors times the factor.
  Drag(view, CPoint(100, 100), {CPoint(150, 120)});
  ASSERT_NE(tool->Frame(), nullptr);
  EXPECT_EQ(tool->Frame()->GetZoomFactor(), 4u);
  const float width = static_cast<float>(client.Width());
  EXPECT_EQ(InView(view, tool->Frame()).Width(),
            static_cast<int>(width / 2 + 0.5f * width / 2) - static_cast<int>(width / 2 - 0.5f * width / 2));
  // The window's own close (WM_USER + 401, then + 403) stores and forgets it as well.
  tool->Frame()->ZoomOut();
  tool->Frame()->DestroyWindow();
  uitest::PumpMessages();
  EXPECT_EQ(tool->Frame(), nullptr);
  app.GetAppCfg().GetZoomSettings(zoom, x, y, bar);
  EXPECT_EQ(zoom, 2u);
  // A minimised view leaves the factors as they were.
  Drag(view, CPoint(100, 100), {CPoint(150, 120)});
  const float kept[] = {tool->FactorX(), tool->FactorY()};
  view->MoveWindow(0, 0, 0, 0);
  area = CSize(500, 500);
  view->SendMessage(WM_ZOOM_RESIZED, reinterpret_cast<WPARAM>(&area), 2);
  EXPECT_EQ(tool->FactorX(), kept[0]);
  EXPECT_EQ(tool->FactorY(), kept[1]);
}

TEST_F(ZoomTools, ResizingTheViewKeepsTheEEGZoomWindowAndCursorAtTheirFractions) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  app.GetAppCfg().SetZoomSettings(2, 0.125f, 0.125f, 0);
  auto* tool = Give<EEGProbe>(view, kEEGZoom);
  Drag(view, CPoint(100, 100), {CPoint(160, 120)});
  ASSERT_NE(tool->Frame(), nullptr);
  CRect before = Client(view);
  const CRect window = InView(view, tool->Frame());
  CRect cursor, screen;
  tool->GetZoomPlacement(screen, cursor);
  CRect frameRect;
  view->GetWindowRect(&frameRect);
  view->OnSizingZoom(WMSZ_RIGHT, &frameRect);
  CRect placed;
  view->GetWindowRect(&placed);
  view->GetParent()->ScreenToClient(&placed);
  // What the view's resizing placed, before anything paints.
  view->MoveWindow(placed.left, placed.top, placed.Width() * 2, placed.Height() * 2);
  const CRect after = Client(view);
  ASSERT_GT(after.Width(), before.Width());
  const CRect moved = InView(view, tool->Frame());
  EXPECT_NEAR(moved.left, window.left * after.Width() / static_cast<double>(before.Width()), 1.0);
  EXPECT_NEAR(moved.top, window.top * after.Height() / static_cast<double>(before.Height()), 1.0);
  EXPECT_EQ(moved.Size(), window.Size());
  CRect cursorAfter;
  tool->GetZoomPlacement(screen, cursorAfter);
  EXPECT_NEAR(cursorAfter.left, cursor.left * after.Width() / static_cast<double>(before.Width()), 1.0);
  EXPECT_NEAR(cursorAfter.top, cursor.top * after.Height() / static_cast<double>(before.Height()), 1.0);
}

TEST_F(ZoomTools, TheZoomToolsPointersComeFromTheProgramsCursors) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  const struct {
    UINT command;
    POINT hotSpot;
  } cases[] = {{kEEGZoom, {11, 11}}, {kChannelZoom, {8, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CTraceTool* tool = c.command == kEEGZoom ? static_cast<CTraceTool*>(Give<EEGProbe>(view, c.command))
                                             : static_cast<CTraceTool*>(Give<ChannelProbe>(view, c.command));
    Drag(view, CPoint(100, RowCentre(view, 0)), {CPoint(110, RowCentre(view, 1))});
    EXPECT_FALSE(uitest::CursorOf(view->GetSafeHwnd()).picture);
    uitest::MouseMove(view->GetSafeHwnd(), POINT{120, 60});
    tool->Show(FALSE);
    const uitest::WindowCursor shown = uitest::CursorOf(view->GetSafeHwnd());
    EXPECT_TRUE(shown.picture);
    EXPECT_EQ(shown.hotSpot.x, c.hotSpot.x);
    EXPECT_EQ(shown.hotSpot.y, c.hotSpot.y);
  }
}

// ---- channel zoom ----

TEST_F(ZoomTools, AChannelZoomDragDownwardsDrawsTheBarAndOpensAWindowAsWideAsTheView) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  app.GetAppCfg().SetChannelZoomSettings(0, 0.0f, 0.0f, 0);
  auto* tool = Give<ChannelProbe>(view, kChannelZoom);
  const CRect client = Client(view);
  // Upwards: no bar, no window.
  Drag(view, CPoint(90, RowCentre(view, 2)), {CPoint(90, RowCentre(view, 0))});
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(RedLines(log.back().drawn).empty());
  EXPECT_EQ(tool->Frame(), nullptr);
  // Downwards from row 1 to row 2: the bar with its caps from the top of row 1's band to the bottom of 2's.
  log.clear();
  Drag(view, CPoint(90, RowCentre(view, 1)), {CPoint(100, RowCentre(view, 2))});
  ASSERT_FALSE(log.empty());
  CRect first, last;
  view->GetChannelBand(&first, 1);
  view->GetChannelBand(&last, 2);
  const std::vector<platform::ui::DrawRecord> lines = RedLines(log.back().drawn, 2);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(P(lines[0].points[0]), P(CPoint(100, first.top)));
  EXPECT_EQ(P(lines[0].points[1]), P(CPoint(100, last.bottom)));
  EXPECT_EQ(P(lines[1].points[0]), P(CPoint(96, first.top)));
  EXPECT_EQ(P(lines[1].points[1]), P(CPoint(104, first.top)));
  EXPECT_EQ(P(lines[2].points[0]), P(CPoint(96, last.bottom)));
  EXPECT_EQ(P(lines[2].points[1]), P(CPoint(104, last.bottom)));
  ASSERT_NE(tool->Frame(), nullptr);
  const CRect window = InView(view, tool->Frame());
  EXPECT_EQ(window.left, -6);
  EXPECT_EQ(window.right, client.Width() + 6);
  EXPECT_EQ(tool->Frame()->GetIsChannelZoom(), 1);
  EXPECT_EQ(tool->Frame()->GetZoomFactor(), 2u);
  EXPECT_EQ(P(tool->BarTop()), P(CPoint(100, first.top)));
  EXPECT_EQ(P(tool->BarBottom()), P(CPoint(100, last.bottom)));
  // A page further on: the same rows, the bar's point from its x on the new page.
  const LONG point = tool->Point();
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
  uitest::PumpMessages();
  tool->Refresh();
  EXPECT_EQ(tool->AnchorRow(), 1);
  EXPECT_EQ(tool->Row(), 2);
  EXPECT_EQ(tool->Point(), view->XToPoint(100));
  EXPECT_NE(tool->Point(), point);
  // Closing stores the channel zoom's settings and keeps the last pointer position.
  tool->Frame()->ZoomIn();
  CEEGZoomFrame* frame = tool->Frame();
  // The window's factors: those of its zoom area over the client area, as the window told them.
  const float factorX = tool->FactorX(), factorY = tool->FactorY();
  EXPECT_GT(factorX, 0.9f);
  EXPECT_GT(factorY, 0.0f);
  tool->CloseZoomFrame(TRUE);
  EXPECT_EQ(tool->Frame(), nullptr);
  EXPECT_EQ(P(tool->LastCursor()), P(CPoint(100, RowCentre(view, 2))));
  frame->DestroyWindow();
  UINT zoom = 0;
  float x = 0, y = 0;
  int bar = 0;
  app.GetAppCfg().GetChannelZoomSettings(zoom, x, y, bar);
  EXPECT_EQ(zoom, 4u);
  EXPECT_EQ(x, factorX);
  EXPECT_EQ(y, factorY);
}

}  // namespace
