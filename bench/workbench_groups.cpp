// The event painters' dispatch: CStsItmManager::Draw over 100,000 events of the twelve standard event
// groups, each group's id registered with a painter that does nothing, against calling that painter
// directly for the same events. The trace view dispatches every event it paints, so the difference per
// event is what a page of events costs beyond its painting (goal: under 100 ns an event).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "baseline_ratio.h"
#include "platform/ui/docview.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/stsmanager.h"

namespace {

constexpr int kEvents = 100000;

// The standard group ids, the general one first (it is the default).
const char* const kGroupIds[] = {
    "AAAAAAAA-1796-405F-8D4A-BAFC8E385163", "8D1996CC-55A2-41B7-9477-839A46DE2ABE",
    "D8E7DF46-3544-41CB-9DE2-2515CE21DF00", "E3A05804-7216-48B6-8A42-A6DCFB4F316A",
    "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270", "78BF815E-4B11-4783-89EA-600AD19E24AF",
    "5ACE8890-EB72-40CC-A12A-DA69F21E973A", "B84BF696-41A1-4E8A-BD4C-F392438EBCCA",
    "136C8D33-2D1C-4C8E-BE12-269BAAF3362D", "964044A2-DF66-4D06-B619-CE6B6A9A40C2",
    "96AE9B24-8B8C-40ff-8A8B-74A704459AE8", "F6F7A589-F98B-4976-9509-B9764F8DF3B6",
};
constexpr int kGroups = static_cast<int>(std::size(kGroupIds));

class Painter : public CStsItmDraw {
 public:
  void Draw(const CStatusItem* item, CDC*, CView*, LONG a, LONG, LONG, LONG) override {
    benchmark::DoNotOptimize(item);
    benchmark::DoNotOptimize(a);
  }
};

class Editor : public CStsItmEdit {
 public:
  int Edit(CStatusItem*, int, CView*, CArrayNewWindows*) override { return 0; }
};

class View : public CView {
 public:
  void OnDraw(CDC*) override {}
};

// The events, spread over the groups in turn, and one painter per group registered with the manager.
struct Events {
  Events() {
    for (int g = 0; g < kGroups; ++g) {
      groups.push_back(std::make_unique<CStatusGroup>(kGroupIds[g], "Gruppe", "", 3, 0, 1, static_cast<UINT>(-1), "",
                                                      0, 7, 1, 0));
      auto* painter = new Painter;
      painters.push_back(painter);
      manager.AddHandler(kGroupIds[g], new Editor, painter, g == 0);
    }
    for (int i = 0; i < kEvents; ++i)
      items.push_back(std::make_unique<CStatusItem>(groups[static_cast<size_t>(i % kGroups)].get(), i, CSDateTime(),
                                                    i + 10, CSDateTime(), "", "Ereignis", "", 0, 1));
  }
  std::vector<std::unique_ptr<CStatusGroup>> groups;
  std::vector<std::unique_ptr<CStatusItem>> items;
  std::vector<Painter*> painters;  // owned by the manager
  CStsItmManager manager;
  View view;
};

Events& TheEvents() {
  static Events* events = new Events;
  return *events;
}

void Count(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEvents);
  state.counters["per_event"] =
      benchmark::Counter(kEvents, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ManagerDraw(benchmark::State& state) {
  Events& events = TheEvents();
  for (auto _ : state)
    for (const auto& item : events.items) events.manager.Draw(item.get(), nullptr, &events.view, 1, 2, 3, 4);
  Count(state);
}
BENCHMARK(BM_ManagerDraw);

void BM_PainterDirect(benchmark::State& state) {
  Events& events = TheEvents();
  for (auto _ : state) {
    int i = 0;
    for (const auto& item : events.items) {
      CStsItmDraw* painter = events.painters[static_cast<size_t>(i++ % kGroups)];
      benchmark::DoNotOptimize(painter);
      painter->Draw(item.get(), nullptr, &events.view, 1, 2, 3, 4);
    }
  }
  Count(state);
}
BENCHMARK(BM_PainterDirect);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, {{"BM_ManagerDraw", "BM_PainterDirect"}}); }
