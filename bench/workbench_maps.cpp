// The zoom frame of the trace view: a move of the EEG zoom cursor at factor 4 over a trace area of
// 1,200 x 700 pixels (the cursor and labels handed over, the zoom window repainted from the bitmap that the
// view drew once), against a plain BitBlt of the zoom window's size between two memory contexts (goal
// within 1.5 x and under 2 ms).
//
// The topographic map: new electrode values (SetElectrodeValues) at 1,600, 6,400 and 25,600 cells with 21,
// 32 and 78 electrodes, against a plain loop of the same inverse-distance sums over distances computed once
// (goal under 10 ms at 25,600 cells and 78 electrodes); and a whole paint of 25,600 cells into a 600 x 600
// map window on the raster back end, against FillSolidRect of the same rectangles on the same memory
// context (goal under 30 ms).
//
// The voltage map's head: one cursor step (new colours for a scalp of 10,201 vertices and 78 contacts, then
// Render at 800 x 600 with the colour bar over the picture), against the software device drawing the same
// scene on its own (headscene.h, as bench/headmodel.cpp draws it, with the view's transforms so that the head
// covers as many pixels), both on one rendering thread (goal within 1.3 x and under 60 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "baseline_ratio.h"
#include "headscene.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "workbench/reviewbars/3dvoltmap.h"
#include "workbench/reviewbars/eegzoomframe.h"
#include "workbench/reviewbars/kvtmap.h"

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

// ---- The topographic map ----

// The map window with its bitmap in reach.
class BenchMap : public CKvtMap {
 public:
  CDC* Bitmap() { return m_pMemDC; }
};

// Electrodes spread over the upper half of the head on a spiral, in degrees.
std::vector<CPolar3D> Electrodes(int count) {
  std::vector<CPolar3D> positions;
  for (int i = 0; i < count; ++i)
    positions.emplace_back(1, 100.0 * std::sqrt((i + 0.5) / count), std::fmod(137.508 * i, 360.0));
  return positions;
}

std::vector<float> Values(int count, int step) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<float>(((i * 7 + step) % 101) - 50));
  return values;
}

struct MapWindow {
  MapWindow(UINT resolution, int electrodes, int size) {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, size + 20, size + 20), nullptr, 0);
    positions = Electrodes(electrodes);
    std::vector<float> values = Values(electrodes, 0);
    CRect rect(0, 0, size, size);
    map.Create(&host, rect, static_cast<UINT>(electrodes), positions.data(), values.data(), -50, 50, 0, nullptr, 1, 2, 2,
               resolution, WS_CHILD | WS_VISIBLE, 1, "Karte", 1);
    map.UpdateWindow();
    uitest::PumpMessages();
  }
  ~MapWindow() {
    map.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  CWnd host;
  BenchMap map;
  std::vector<CPolar3D> positions;
};

void BM_MapUpdate(benchmark::State& state) {
  const int electrodes = static_cast<int>(state.range(1));
  MapWindow window(static_cast<UINT>(state.range(0)), electrodes, 300);
  int step = 0;
  for (auto _ : state) {
    std::vector<float> values = Values(electrodes, ++step);
    benchmark::DoNotOptimize(window.map.SetElectrodeValues(values.data(), static_cast<UINT>(electrodes)));
  }
  state.counters["cells"] = window.map.GetCurrentResolution();
}

// The same weighted means over chord distances from each cell centre to each electrode, computed once.
void BM_MapUpdateBaseline(benchmark::State& state) {
  const int electrodes = static_cast<int>(state.range(1));
  CMapMesh mesh;
  mesh.SetSize(2, 2);
  mesh.SetResolution(static_cast<UINT>(state.range(0)));
  mesh.Build();
  const UINT cells = mesh.GetNumCells();
  const std::vector<CPolar3D> positions = Electrodes(electrodes);
  std::vector<float> distances;
  distances.reserve(static_cast<size_t>(cells) * electrodes);
  for (UINT c = 0; c < cells; ++c) {
    POINT2D lt{}, rb{};
    float value = 0;
    mesh.GetCell(c, lt, rb, value);
    POINT3DSPH p{};
    mesh.PlaneToSphere(POINT2D{(lt.x + rb.x) / 2, (lt.y + rb.y) / 2}, p);
    for (const CPolar3D& e : positions) {
      const double t = e.theta * 3.14159265359 / 180, f = e.phi * 3.14159265359 / 180;
      const double dx = std::sin(t) * std::cos(f) - std::sin(p.polar) * std::cos(p.azimuth);
      const double dy = std::sin(t) * std::sin(f) - std::sin(p.polar) * std::sin(p.azimuth);
      const double dz = std::cos(t) - std::cos(p.polar);
      distances.push_back(static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)));
    }
  }
  std::vector<float> out(cells);
  int step = 0;
  for (auto _ : state) {
    const std::vector<float> values = Values(electrodes, ++step);
    const float* d = distances.data();
    for (UINT c = 0; c < cells; ++c) {
      double sum = 0, weighted = 0;
      for (int e = 0; e < electrodes; ++e, ++d) {
        const double w = 1.0 / (static_cast<double>(*d) * *d);
        sum += w;
        weighted += w * values[static_cast<size_t>(e)];
      }
      out[c] = static_cast<float>(weighted / sum);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cells"] = cells;
}

void BM_MapPaint(benchmark::State& state) {
  MapWindow window(25600, 78, 600);
  for (auto _ : state) {
    window.map.Invalidate(FALSE);
    window.map.UpdateWindow();
  }
}

// FillSolidRect of the rectangles a paint of the map fills, on the map's own bitmap.
void BM_MapPaintBaseline(benchmark::State& state) {
  MapWindow window(25600, 78, 600);
  std::vector<std::pair<RECT, COLORREF>> fills;
  {
    uitest::DrawingRecorder recorder(window.map.Bitmap());
    window.map.Invalidate(FALSE);
    window.map.UpdateWindow();
    for (const platform::ui::DrawRecord& r : recorder.Records())
      if (r.kind == platform::ui::DrawRecord::Kind::FillRect) fills.emplace_back(r.rect, r.brush.color);
  }
  CDC* dc = window.map.Bitmap();
  for (auto _ : state) {
    for (const auto& [rect, color] : fills) dc->FillSolidRect(&rect, color);
  }
  state.counters["fills"] = static_cast<double>(fills.size());
}

BENCHMARK(BM_MapUpdate)->ArgsProduct({{1600, 6400, 25600}, {21, 32, 78}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapUpdateBaseline)->ArgsProduct({{1600, 6400, 25600}, {21, 32, 78}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPaintBaseline)->Unit(benchmark::kMillisecond);

// ---- The voltage map's head ----

// The head view over the scene's scalp and contacts, with two colourings of the scalp and the contacts that
// the cursor steps alternate between (as the review program's values change from one step to the next).
struct VoltageHead {
  VoltageHead() {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, headscene::kWidth, headscene::kHeight),
                  nullptr, 0);
    view.CreateEx(0, nullptr, "D3D", WS_CHILD | WS_VISIBLE, CRect(0, 0, headscene::kWidth, headscene::kHeight), &host, 1);
    std::vector<headscene::Vertex> scalp;
    headscene::Scalp(scalp, indices);
    for (int set = 0; set < 2; ++set) {
      for (size_t i = 0; i < scalp.size(); ++i) {
        const headscene::Vertex& v = scalp[i];
        tagKVTSCALPV r{};
        r.x = v.x, r.y = v.y, r.z = v.z, r.nx = v.nx, r.ny = v.ny, r.nz = v.nz;
        const COLORREF c = scale.GetColor(static_cast<float>((i * 7 + set * 31) % 101) - 50, -50, 50);
        r.color = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        records[set].push_back(r);
      }
      for (int e = 0; e < headscene::kContacts; ++e) {
        tagKVTELECT contact{};
        headscene::ContactCentre(e, contact.x, contact.y, contact.z);
        contact.channel = e;
        contact.color = set ? 0x00FF8000 : 0x000080FF;
        contacts[set].push_back(contact);
      }
    }
    ok = view.InitializeDrawEnvironment(0) == 0 &&
         view.SetContactsPoints(headscene::kContacts, contacts[0].data()) == 1 &&
         view.SetScalpPoints(static_cast<unsigned long>(scalp.size()), indices.size() / 3, records[0].data(),
                             indices.data()) == 1;
    view.SetColorScale(&scale);
    view.SetMinMaxValues(-50, 50);
  }
  ~VoltageHead() {
    view.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  CWnd host;
  C3DVoltMap view;
  CColorScale scale;
  std::vector<WORD> indices;
  std::vector<tagKVTSCALPV> records[2];
  std::vector<tagKVTELECT> contacts[2];
  bool ok = false;
};

void BM_HeadCursorStep(benchmark::State& state) {
  VoltageHead head;
  if (!head.ok) {
    state.SkipWithError("no head view");
    return;
  }
  platform::ui::SetSoftwareDeviceThreads(1);
  int step = 0;
  for (auto _ : state) {
    step ^= 1;
    head.view.UpdateScalpPoints(0, head.records[step].data());
    head.view.UpdateContactPoints(headscene::kContacts, head.contacts[step].data());
    benchmark::DoNotOptimize(head.view.Render());
  }
  platform::ui::SetSoftwareDeviceThreads(0);
}

void BM_HeadCursorStepBaseline(benchmark::State& state) {
  // The view's transforms and light after a render, so that both draw the head as large.
  D3DXMATRIX world, view, projection;
  float light[4];
  {
    VoltageHead head;
    if (!head.ok || !head.view.Render()) {
      state.SkipWithError("no head view");
      return;
    }
    head.view.GetRenderMatrice(world, view, light);
  }
  D3DXMatrixPerspectiveFovLH(&projection, 0.39269909f, static_cast<float>(headscene::kWidth) / headscene::kHeight, 1, 50);
  headscene::Scene scene(testsupport::SourcePath("standins/headmodel/brain.vsh"));
  if (!scene.ok) {
    state.SkipWithError("no device or program");
    return;
  }
  scene.Transform(world, view, projection, light);
  platform::ui::SetSoftwareDeviceThreads(1);
  for (auto _ : state) scene.Frame();
  platform::ui::SetSoftwareDeviceThreads(0);
}

// The rasteriser may hand work to other threads: real time.
BENCHMARK(BM_HeadCursorStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeadCursorStepBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_EEGZoomCursorMove", "BM_EEGZoomCursorMoveBaseline"},
                               {"BM_MapUpdate", "BM_MapUpdateBaseline"},
                               {"BM_MapPaint", "BM_MapPaintBaseline"},
                               {"BM_HeadCursorStep", "BM_HeadCursorStepBaseline"}});
}
