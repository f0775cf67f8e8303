// The zoom frame of the trace view: a move of the EEG zoom cursor at factor 4 over a trace area of
// 1,200 x 700 pixels (the cursor and labels handed over, the zoom window repainted from the bitmap that the
// view drew once), against a plain BitBlt of the zoom window's size between two memory contexts (goal
// within 1.5 x and under 2 ms).
#include <benchmark/benchmark.h>

#include "baseline_ratio.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "workbench/reviewbars/eegzoomframe.h"

namespace {

constexpr int kAreaWidth = 1200;
constexpr int kAreaHeight = 700;
constexpr UINT kZoom = 4;

// The trace view's stand-in: fills the magnified page with stripes when asked.
class PageView : public CWnd {
 protected:
  afx_msg LRESULT OnDrawPage(WPARAM wParam, LPARAM) {
    auto* dc = reinterpret_cast<CDC*>(wParam);
    for (int y = 0; y < kAreaHeight * static_cast<int>(kZoom); y += 16)
      dc->FillSolidRect(0, y, kAreaWidth * static_cast<int>(kZoom), 8, RGB(y % 256, 90, 160));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PageView, CWnd)
  ON_MESSAGE(WM_ZOOM_DRAWPAGE, OnDrawPage)
END_MESSAGE_MAP()

struct Zoom {
  Zoom() {
    uitest::StartToolkit();
    view.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, CRect(0, 0, kAreaWidth + 20, kAreaHeight + 20), nullptr, 0);
    for (const char* label : {"Fp1-F3", "F3-C3", "C3-P3", "P3-O1", "Fp2-F4", "F4-C4", "C4-P4", "P4-O2"}) labels.Add(label);
    flags.SetSize(labels.GetSize());
    CRect rcFrame(100, 100, 500, 400), cursor(100, 100, 200, 175), area(0, 0, kAreaWidth, kAreaHeight);
    frame = new CEEGZoomFrame(&view, rcFrame, cursor, area, labels, flags, kZoom, 1);
    frame->UpdateBitmap(area);
    frame->OnUpdateWindow();
    uitest::PumpMessages();
  }
  ~Zoom() {
    frame->DestroyWindow();
    view.DestroyWindow();
    uitest::PumpMessages();
  }
  // The size the zoom window copies at each paint.
  CSize Copied() const {
    CRect client;
    frame->GetClientRect(&client);
    return CSize(client.Width(), client.Height() - static_cast<int>(frame->GetBarHeight()));
  }
  PageView view;
  CStringArray labels;
  CWordArray flags;
  CEEGZoomFrame* frame = nullptr;
};

void BM_EEGZoomCursorMove(benchmark::State& state) {
  Zoom zoom;
  int step = 0;
  for (auto _ : state) {
    step = (step + 7) % 400;
    CRect cursor(100 + step, 100 + step / 2, 200 + step, 175 + step / 2);
    zoom.frame->UpdateCursor(cursor, zoom.labels, zoom.flags);
    benchmark::DoNotOptimize(zoom.frame->OnUpdateWindow());
  }
}

void BM_EEGZoomCursorMoveBaseline(benchmark::State& state) {
  CSize size;
  {
    Zoom zoom;
    size = zoom.Copied();
  }
  CDC screen, source, target;
  screen.CreateCompatibleDC(nullptr);
  CBitmap sourceBitmap, targetBitmap, screenBitmap;
  screenBitmap.CreateBitmap(1, 1, 1, 32, nullptr);
  CBitmap* previousScreen = screen.SelectObject(&screenBitmap);
  source.CreateCompatibleDC(&screen);
  target.CreateCompatibleDC(&screen);
  sourceBitmap.CreateCompatibleBitmap(&screen, kAreaWidth * static_cast<int>(kZoom), kAreaHeight * static_cast<int>(kZoom));
  targetBitmap.CreateCompatibleBitmap(&screen, size.cx, size.cy);
  CBitmap* previousSource = source.SelectObject(&sourceBitmap);
  CBitmap* previousTarget = target.SelectObject(&targetBitmap);
  int step = 0;
  for (auto _ : state) {
    step = (step + 7) % 400;
    target.BitBlt(0, 0, size.cx, size.cy, &source, (100 + step) * 4, (100 + step / 2) * 4, SRCCOPY);
  }
  source.SelectObject(previousSource);
  target.SelectObject(previousTarget);
  screen.SelectObject(previousScreen);
}

BENCHMARK(BM_EEGZoomCursorMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EEGZoomCursorMoveBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_EEGZoomCursorMove", "BM_EEGZoomCursorMoveBaseline"}});
}
