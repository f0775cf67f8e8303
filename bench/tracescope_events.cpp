// The review program's event drawer: a page of 128 rows, 10 s of a recording at 256 Hz, 1,920 x 1,080 pixels,
// carrying 1,000 or 10,000 point events on the rows (each a stem with its name written downward on a label)
// or 1,000 events with a duration (each a rectangle over its row with its name on a label across its upper
// edge), every one painted through the view's status-item registry into a memory bitmap of the page's size,
// mapped as the page is (display points across, pixels down), the page's tips collected as a paint collects
// them. Goal: within 1.5 x a plain baseline of the same run that draws the same rectangles, lines and texts
// (as the drawer hands them to the device, taken from one drawing through the recording back end) straight
// through CDC into the same bitmap, with a pen or brush of the event's colour made for each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr UINT kRows = 128;
constexpr UINT kRate = 256;
constexpr int kPageSeconds = 10;
constexpr int kRecords = 2 * kPageSeconds * static_cast<int>(kRate) / 64;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

class EventsView : public CTraceView {
  DECLARE_DYNCREATE(EventsView)
};
IMPLEMENT_DYNCREATE(EventsView, CTraceView)

// The events of one case, kept in memory (the drawer reads only the event, its group and the view).
struct EventSet {
  std::unique_ptr<CStatusGroup> group;
  std::vector<CStatusItem> items;
};

class Program : public benchprogram::Single<Program> {
 public:
  void Close() { benchprogram::CloseProgram(app); }
  bool Ok() const { return view != nullptr; }
  CSigApp app;
  EventsView* view = nullptr;

  // Markers (argument 0: 1,000, 1: 10,000) or spans (2: 1,000), spread over the page and its rows.
  const EventSet& Events(int kind) {
    EventSet& set = m_sets[kind];
    if (!set.items.empty()) return set;
    const bool spans = kind == 2;
    const int count = kind == 1 ? 10000 : 1000;
    set.group = std::make_unique<CStatusGroup>(benchreview::kAnnotations, "Anmerkung", "", 3, 0, spans ? 1 : 0, 0, "E1",
                                               RGB(200, 40, 40), 7, 1, 0);
    const CDspFile* file = view->GetDspFile();
    const LONG page = static_cast<LONG>(kPageSeconds * kRate);
    set.items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const LONG begin = static_cast<LONG>(static_cast<long long>(i) * page / count);
      const LONG end = spans ? begin + static_cast<LONG>(kRate) / 2 : begin;
      const CString channel = file->GetMontage()->GetLabel(static_cast<UINT>(i) % kRows);
      const CSDateTime time = benchreview::Start() + CSTimeSpan(static_cast<double>(begin) / kRate);
      set.items.emplace_back(set.group.get(), begin, time, end, time + CSTimeSpan(static_cast<double>(end - begin) / kRate),
                             channel, spans ? "Apnoe" : "Spk", "", RGB(200, 40, 40), 1);
    }
    return set;
  }

  // The memory bitmap of the page's size, mapped as the page is.
  void MapLikeThePage(CDC& dc) const {
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(static_cast<int>(kWidth * view->GetPointsPerPixel()), kHeight);
    dc.SetViewportExt(kWidth, kHeight);
  }

 private:
  Program() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    const std::string path = m_folder / "rows.sig";
    if (!benchreview::WriteRecording(path, kRows, kRate, kRecords, 0)) return;
    benchprogram::PageSettings(app, kPageSeconds);
    CSigDocTemplate* docs = benchprogram::MakeMainFrame(app, kWidth + 400, kHeight + 400, RUNTIME_CLASS(EventsView));
    if (!docs) return;
    view = benchprogram::OpenFirstView<EventsView>(docs, path);
    if (!view) return;
    benchprogram::PlaceView(view, 0, 0, kWidth, kHeight);
    // One paint lays the page out: its scale, fonts and bands.
    view->SetRedrawPage(TRUE);
    view->Invalidate(FALSE);
    view->UpdateWindow();
  }

  testsupport::TempFolder m_folder{"bench-events"};
  EventSet m_sets[3];
  friend class benchprogram::Single<Program>;
};

#define NEED_PROGRAM(program)                                               \
  if (!(program).Ok()) {                                                    \
    state.SkipWithError("the review program does not open the recording"); \
    return;                                                                 \
  }

// The page's memory bitmap.
class PageBitmap {
 public:
  explicit PageBitmap(CWnd* window) {
    CClientDC screen(window);
    dc.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
    dc.SelectObject(&bitmap);
  }
  void Clear() {
    dc.SetMapMode(MM_TEXT);
    dc.PatBlt(0, 0, kWidth, kHeight, WHITENESS);
  }
  CDC dc;
  CBitmap bitmap;
};

// Every event of the case through the registry, as the view's event pass hands them over.
void DrawThroughRegistry(Program& p, const EventSet& set, CDC& dc) {
  p.view->GetAnnTipList().RemoveAll();
  CStsItmManager& registry = p.view->GetStsItmManager();
  LONG order = 0;
  for (const CStatusItem& item : set.items) registry.Draw(&item, &dc, p.view, ++order, -10, -1, -1);
}

void BM_Drawer(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  const EventSet& set = p.Events(static_cast<int>(state.range(0)));
  PageBitmap page(p.view);
  for (auto _ : state) {
    state.PauseTiming();
    page.Clear();
    p.MapLikeThePage(page.dc);
    state.ResumeTiming();
    DrawThroughRegistry(p, set, page.dc);
  }
  state.counters["events"] = static_cast<double>(set.items.size());
}

// The drawer's primitives in device units, listed once.
std::vector<platform::ui::DrawRecord> DrawnPrimitives(Program& p, const EventSet& set) {
  auto recorder = std::make_shared<platform::ui::RecordingBackend>();
  CDC dc;
  platform::ui::DeviceCaps caps;
  caps.width = kWidth;
  caps.height = kHeight;
  dc.AttachBackend(recorder, caps);
  p.MapLikeThePage(dc);
  DrawThroughRegistry(p, set, dc);
  p.view->GetAnnTipList().RemoveAll();
  return recorder->Records();
}

void BM_Plain(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  const EventSet& set = p.Events(static_cast<int>(state.range(0)));
  const std::vector<platform::ui::DrawRecord> primitives = DrawnPrimitives(p, set);
  if (primitives.empty()) return state.SkipWithError("the drawer drew nothing");
  PageBitmap page(p.view);
  CFont* font = p.view->GetPageFont();
  for (auto _ : state) {
    state.PauseTiming();
    page.Clear();
    state.ResumeTiming();
    CDC& dc = page.dc;
    CFont* oldFont = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    for (const platform::ui::DrawRecord& r : primitives) {
      switch (r.kind) {
        case platform::ui::DrawRecord::Kind::Polyline: {
          CPen pen(r.pen.style, r.pen.width, r.pen.color);
          CPen* old = dc.SelectObject(&pen);
          dc.Polyline(r.points.data(), static_cast<int>(r.points.size()));
          dc.SelectObject(old);
          break;
        }
        case platform::ui::DrawRecord::Kind::FillRect: {
          CBrush brush(r.brush.color);
          dc.FillRect(&r.rect, &brush);
          break;
        }
        case platform::ui::DrawRecord::Kind::Text:
          dc.TextOut(r.points[0].x, r.points[0].y, r.text.c_str(), static_cast<int>(r.text.size()));
          break;
        default:
          break;
      }
    }
    dc.SelectObject(oldFont);
  }
  state.counters["primitives"] = static_cast<double>(primitives.size());
}

// 0: 1,000 markers, 1: 10,000 markers, 2: 1,000 spans.
BENCHMARK(BM_Plain)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drawer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::RunWithRatios(argc, argv, {{"BM_Drawer", "BM_Plain"}});
  Program::End();
  return status;
}
