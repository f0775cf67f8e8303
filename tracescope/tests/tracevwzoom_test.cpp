// The trace view's side of the zoom windows: the page drawn magnified into the zoom window's bitmap (the
// EEG zoom by a factor, the channel zoom a run of rows over the whole height), sent as Workbench's zoom
// window sends it, and the zoom frame's notifications passed on to the zoom tool (tools of the tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/recordingbackend.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "workbench/reviewbars/eegzoomframe.h"
#include "workbench/reviewbars/eegzoomwnd.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;
using platform::ui::DrawRecord;

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Zoom tools of the tests: they attach and note what the view tells them.
class EEGZoom : public CEEGZoomTool {
  DECLARE_DYNCREATE(EEGZoom)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override { return CTraceTool::Attach(pView, nCommandId); }
  void Refresh() override { Calls().push_back("eeg refresh"); }
  void CloseZoomFrame(BOOL gone) override { Calls().push_back(gone ? "eeg close gone" : "eeg close"); }
  void ResetCursor() override { Calls().push_back("eeg reset"); }
  void OnZoomSizeChanged(const CSize* size, UINT zoom) override {
    Calls().push_back("eeg resized " + std::to_string(size->cx) + "x" + std::to_string(size->cy) + " " + std::to_string(zoom));
  }
};
IMPLEMENT_DYNCREATE(EEGZoom, CEEGZoomTool)

class ChannelZoom : public CChannelZoomTool {
  DECLARE_DYNCREATE(ChannelZoom)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override { return CTraceTool::Attach(pView, nCommandId); }
  void Refresh() override { Calls().push_back("channel refresh"); }
  void CloseZoomFrame(BOOL gone) override { Calls().push_back(gone ? "channel close gone" : "channel close"); }
  void ResetCursor() override { Calls().push_back("channel reset"); }
  void OnZoomSizeChanged(const CSize* size, UINT zoom) override {
    Calls().push_back("channel resized " + std::to_string(size->cx) + "x" + std::to_string(size->cy) + " " +
                      std::to_string(zoom));
  }
};
IMPLEMENT_DYNCREATE(ChannelZoom, CChannelZoomTool)

// A memory context with a bitmap, as the zoom window prepares it.
struct ZoomBitmap {
  ZoomBitmap(CWnd* view, int width, int height) {
    CClientDC screen(view);
    dc.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, width, height);
    old = dc.SelectObject(&bitmap);
  }
  ~ZoomBitmap() { dc.SelectObject(old); }
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
};

class TraceViewZoom : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    Calls().clear();
  }
  ProbeView* OpenWith(const SignalSpec& signal = SignalSpec()) {
    app.GetAppCfg().SetShowAllTimeScale(0);
    MakeProgram();
    ProbeView* view = Open(160, {}, {}, signal);
    if (view) {
      view->SetRedrawPage(TRUE);
      view->Invalidate(FALSE);
      view->UpdateWindow();
      uitest::PumpMessages();
    }
    return view;
  }
  // The x of every time line drawn (vertical strokes in the time-line colour), in order.
  std::vector<int> TimeLines(const std::vector<DrawRecord>& records) {
    std::set<int> xs;
    const COLORREF colour = app.GetAppCfg().GetTimelineColor();
    for (const DrawRecord& r : records) {
      if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == colour && r.points.size() == 2 &&
          r.points[0].x == r.points[1].x)
        xs.insert(r.points[0].x);
    }
    return {xs.begin(), xs.end()};
  }
  static int Spacing(const std::vector<int>& xs) { return xs.size() >= 2 ? xs[1] - xs[0] : -1; }
};

TEST_F(TraceViewZoom, TheEEGZoomDrawsThePageMagnifiedWithTimeLinesEveryFifthOfASecond) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  CRect client;
  view->GetClientRect(&client);
  CDspFile* file = view->GetDspFile();
  // One line a second on the screen; the zoom keeps to a fifth of a second and puts the setting back.
  file->SetTimeLineInterval(1.0);
  app.GetAppCfg().SetTimelinesInSeconds(0);
  const UINT layoutHeight = view->GetLayout()->GetClientHeight();
  for (BOOL mms : {TRUE, FALSE}) {
    SCOPED_TRACE(mms ? "mm/s" : "s/page");
    view->SetTimeScale(mms, 15, 10);
    std::vector<int> spacing;
    std::vector<double> perPixel;
    std::vector<int> pageRight;
    const double screenPerPixel = view->GetPointsPerPixel();
    const int screenPageRight = view->PageRight();
    for (int z : {1, 2}) {
      ZoomBitmap zoom(view, client.Width() * z, client.Height() * z);
      uitest::DrawingRecorder drawing(&zoom.dc);
      view->SendMessage(WM_ZOOM_DRAWPAGE, reinterpret_cast<WPARAM>(&zoom.dc), z);
      spacing.push_back(Spacing(TimeLines(drawing.Records())));
      // The zoom's page in points across its bitmap, as the drawing mapped it.
      const CSize window = zoom.dc.GetWindowExt();
      const CSize viewport = zoom.dc.GetViewportExt();
      ASSERT_GT(viewport.cx, 0);
      perPixel.push_back(static_cast<double>(window.cx) / viewport.cx);
      pageRight.push_back(window.cx);
      // The view keeps the geometry of the page on the screen.
      EXPECT_EQ(view->GetPointsPerPixel(), screenPerPixel);
      EXPECT_EQ(view->PageRight(), screenPageRight);
      // The background of the zoom window comes first, the traces follow.
      ASSERT_FALSE(drawing.Records().empty());
      EXPECT_EQ(drawing.Records()[0].brush.color, CEEGZoomWnd::kBackground);
    }
    ASSERT_GT(spacing[0], 0);
    // Lines a fifth of a second apart: 1 s on the page is 5 spacings.
    const double secondPixels = mms ? 15 * KvtGetLogPixelsX() : client.Width() / 10.0;
    EXPECT_NEAR(spacing[0] * 5, secondPixels, 5.0);
    EXPECT_NEAR(spacing[1], 2 * spacing[0], 2.0);
    if (mms) {
      // Twice the speed over twice the width: the same span of the recording.
      EXPECT_NEAR(perPixel[1], perPixel[0] / 2, perPixel[0] * 0.02);
      EXPECT_EQ(pageRight[1], pageRight[0]);
    }
    // What the drawing borrowed is back.
    EXPECT_EQ(view->GetSpeed(), 15u);
    EXPECT_EQ(file->GetTimeLineInterval(), 1.0);
    EXPECT_EQ(app.GetAppCfg().GetTimelinesInSeconds(), 0);
    EXPECT_EQ(view->GetLayout()->GetClientHeight(), layoutHeight);
    CRect page;
    view->GetPageRect(&page);
    EXPECT_EQ(page, client);
  }
}

TEST_F(TraceViewZoom, AnEmptyViewLeavesTheBitmapAndAnExcludedSectionIsHatched) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  CRect client;
  view->GetClientRect(&client);
  {
    // The excluded section: the grey hatch over the zoomed page.
    view->SetSectionIncluded(FALSE);
    ZoomBitmap zoom(view, client.Width() * 2, client.Height() * 2);
    uitest::DrawingRecorder drawing(&zoom.dc);
    view->SendMessage(WM_ZOOM_DRAWPAGE, reinterpret_cast<WPARAM>(&zoom.dc), 2);
    const auto hatch = std::find_if(drawing.Records().begin(), drawing.Records().end(), [](const DrawRecord& r) {
      return r.kind == DrawRecord::Kind::FillRect && r.brush.style == BS_HATCHED && r.brush.hatch == HS_BDIAGONAL;
    });
    ASSERT_NE(hatch, drawing.Records().end());
    EXPECT_EQ(hatch->brush.color, RGB(127, 127, 127));
    EXPECT_EQ(hatch->rect.right, client.right * 2);
    EXPECT_EQ(hatch->rect.bottom, client.bottom * 2);
    // The channel zoom too.
    EEGZOOMCHANNELS rows{1, 0, 0, 200, 0};
    drawing.Clear();
    view->SendMessage(WM_ZOOM_DRAWCHANNELS, reinterpret_cast<WPARAM>(&zoom.dc), reinterpret_cast<LPARAM>(&rows));
    EXPECT_TRUE(std::any_of(drawing.Records().begin(), drawing.Records().end(),
                            [](const DrawRecord& r) { return r.brush.style == BS_HATCHED; }));
    view->SetSectionIncluded(TRUE);
  }
  // A view without a client area draws nothing.
  view->MoveWindow(0, 0, 0, 0);
  ZoomBitmap zoom(view, 100, 100);
  uitest::DrawingRecorder drawing(&zoom.dc);
  view->SendMessage(WM_ZOOM_DRAWPAGE, reinterpret_cast<WPARAM>(&zoom.dc), 2);
  EEGZOOMCHANNELS rows{1, 0, 0, 100, 0};
  view->SendMessage(WM_ZOOM_DRAWCHANNELS, reinterpret_cast<WPARAM>(&zoom.dc), reinterpret_cast<LPARAM>(&rows));
  EXPECT_TRUE(drawing.Records().empty());
}

TEST_F(TraceViewZoom, TheChannelZoomSpreadsItsRowsOverTheHeightAndLeavesTheOthersOut) {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}};
  ProbeView* view = OpenWith(signal);
  ASSERT_NE(view, nullptr);
  CRect client;
  view->GetClientRect(&client);
  const COLORREF timeLines = app.GetAppCfg().GetTimelineColor();
  // The rows' traces: polylines of more than two points, by the y they keep (the recording is flat).
  const auto traceRows = [&](const std::vector<DrawRecord>& records) {
    std::set<int> ys;
    for (const DrawRecord& r : records) {
      if (r.kind == DrawRecord::Kind::Polyline && r.pen.color != timeLines && r.points.size() > 2) ys.insert(r.points[0].y);
    }
    return std::vector<int>(ys.begin(), ys.end());
  };
  struct Case {
    UINT first, last;
    std::vector<int> ys;
  } cases[] = {{1, 1, {100}}, {0, 1, {50, 150}}, {0, 2, {33, 100, 166}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    ZoomBitmap zoom(view, client.Width(), 200);
    uitest::DrawingRecorder drawing(&zoom.dc);
    EEGZOOMCHANNELS rows{1, c.first, c.last, 200, 0};
    view->SendMessage(WM_ZOOM_DRAWCHANNELS, reinterpret_cast<WPARAM>(&zoom.dc), reinterpret_cast<LPARAM>(&rows));
    EXPECT_EQ(traceRows(drawing.Records()), c.ys);
    EXPECT_GT(Spacing(TimeLines(drawing.Records())), 0);
  }
}

TEST_F(TraceViewZoom, TheZoomFramesNotificationsReachTheZoomTool) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  CSize size(300, 200);
  const auto notify = [&] {
    view->SendMessage(WM_ZOOM_CLOSING, 1, 0);
    view->SendMessage(WM_ZOOM_RESIZED, reinterpret_cast<WPARAM>(&size), 3);
    view->SendMessage(WM_ZOOM_CLOSED, 0, 0);
    view->SendMessage(WM_ZOOM_REFRESH, 0, 0);
  };
  // Without a tool nothing happens.
  notify();
  EXPECT_TRUE(Calls().empty());
  view->SelectTool(RUNTIME_CLASS(EEGZoom), 33198);
  EXPECT_EQ(Update(view, 33198).check, 1);
  EXPECT_EQ(Update(view, 33209).check, 0);
  notify();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"eeg close gone", "eeg resized 300x200 3", "eeg reset", "eeg refresh"}));
  Calls().clear();
  view->SelectTool(RUNTIME_CLASS(ChannelZoom), 33209);
  EXPECT_EQ(Update(view, 33198).check, 0);
  EXPECT_EQ(Update(view, 33209).check, 1);
  notify();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"channel close gone", "channel resized 300x200 3", "channel reset",
                                               "channel refresh"}));
  view->SelectTool(RUNTIME_CLASS(ChannelZoom), 33209);
  EXPECT_EQ(view->GetTool(), nullptr);
}

}  // namespace
