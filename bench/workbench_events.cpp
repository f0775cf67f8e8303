// The events bar's list of 100,000 events: its sort by name, by time after the direction was turned and by
// duration, each from a random order, from two sorted runs one after the other and from a sorted order
// with every tenth pair swapped, against std::sort of the same record pointers with the same comparison;
// and a refill of the list (all rows removed, added without update, the count published, sorted again)
// against the sort alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "baseline_ratio.h"
#include "platform/ui/testdriver.h"
#include "workbench/reviewbars/evtctrllist.h"

namespace {

constexpr int kEvents = 100000;

// The sorts measured: the column, and the direction asked for from a list sorted by time ascending.
struct SortCase {
  int column;
  int direction;
};
constexpr SortCase kSorts[] = {{CEvtCtrlList::kNameColumn, 1}, {CEvtCtrlList::kTimeColumn, 0},
                               {CEvtCtrlList::kDurationColumn, 1}};
enum Order { kRandom = 0, kTwoRuns = 1, kSwappedPairs = 2 };

// The list, with its sort state set directly between runs.
class BenchList : public CEvtCtrlList {
 public:
  void SortState(int column, int direction) {
    m_nSortColumn = column;
    m_nSortDirection = direction;
  }
};

bool Before(const SEVENTDATA* a, const SEVENTDATA* b, const SortCase& sort) {
  const int order = CEvtCtrlList::CompareEvents(*a, *b, sort.column);
  return sort.direction ? order < 0 : order > 0;
}

struct Fixture {
  Fixture() {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "events", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 400), nullptr, 0);
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED, CRect(0, 0, 400, 380), &host,
                5331);
    list.Prepare();
    // A night's events: a few dozen names in mixed case, times over a day, durations of up to a minute
    // (some not available).
    static const char* const kNames[] = {"Arousal",  "arousal", "Apnoe",     "Hypopnoe", "Spindel",  "K-Komplex",
                                         "Bewegung", "Schnarchen", "Entsaettigung", "Weckreaktion", "Artefakt",
                                         "Kommentar", "Schlafstadium W", "Schlafstadium N1", "Schlafstadium N2"};
    std::mt19937 random(20110303);
    for (int i = 0; i < kEvents; ++i) {
      auto event = std::make_unique<SEVENTDATA>();
      event->m_strName = kNames[random() % std::size(kNames)];
      event->m_strType = "Gruppe";
      const int second = static_cast<int>(random() % 86400);
      event->m_time = CSDateTime(2011, 3, 3, static_cast<UINT>(second / 3600), static_cast<UINT>(second / 60 % 60),
                                 static_cast<UINT>(second % 60), static_cast<UINT>(random() % 1000));
      const int duration = static_cast<int>(random() % 62) - 1;
      event->m_duration = CSTimeSpan(duration < 0 ? -1.0 : duration);
      events.push_back(std::move(event));
    }
  }
  ~Fixture() {
    list.DeleteAllEvents();
    list.DestroyWindow();
    host.DestroyWindow();
  }

  // The records in the order a case starts from, for a sort that asks for `sort`.
  std::vector<const SEVENTDATA*> Input(Order order, const SortCase& sort) const {
    std::vector<const SEVENTDATA*> input;
    for (const auto& event : events) input.push_back(event.get());
    if (order == kRandom) return input;
    // Sorted as the list stands before the request (by time ascending for a turned direction, else as
    // asked), then disturbed.
    const SortCase before = sort.column == CEvtCtrlList::kTimeColumn ? SortCase{sort.column, 1} : sort;
    auto less = [&](const SEVENTDATA* a, const SEVENTDATA* b) { return Before(a, b, before); };
    if (order == kTwoRuns) {
      std::sort(input.begin(), input.begin() + kEvents / 2, less);
      std::sort(input.begin() + kEvents / 2, input.end(), less);
    } else {
      std::sort(input.begin(), input.end(), less);
      for (size_t i = 0; i + 1 < input.size(); i += 20) std::swap(input[i], input[i + 1]);
    }
    return input;
  }

  // Fills the list with the records (without update) and publishes the count, which the list view takes
  // in (as it does before its next paint).
  void Fill(const std::vector<const SEVENTDATA*>& input) {
    list.DeleteAllEvents();
    for (const SEVENTDATA* event : input) list.AddEvent(0xFFFFFFFF, event, 0);
    list.UpdateEventCount();
    benchmark::DoNotOptimize(list.GetItemCount());
  }

  CWnd host;
  BenchList list;
  std::vector<std::unique_ptr<SEVENTDATA>> events;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// What a run of the list measures: the sort asked for (from a list sorted by time ascending); a refill as
// the review program does it after every filter change (all rows removed, added without update, the count
// published, sorted again by the stored column and direction); and that re-sort alone, the refill's
// baseline. The list stands sorted as asked before a refill or re-sort, so that they sort as BM_ListSort.
enum class ListRun { kSort, kRefill, kResort };

void RunList(benchmark::State& state, ListRun run) {
  Fixture& f = Shared();
  const SortCase sort = kSorts[state.range(0)];
  const std::vector<const SEVENTDATA*> input = f.Input(static_cast<Order>(state.range(1)), sort);
  const SortCase stored = run == ListRun::kSort ? SortCase{CEvtCtrlList::kTimeColumn, 1} : sort;
  const SortCase request = run == ListRun::kSort ? sort : SortCase{-1, -1};
  f.Fill(input);
  for (auto _ : state) {
    state.PauseTiming();
    if (run != ListRun::kRefill) f.Fill(input);
    f.list.SortState(stored.column, stored.direction);
    state.ResumeTiming();
    if (run == ListRun::kRefill) f.Fill(input);
    f.list.SendMessage(CEvtCtrlList::kSortMessage, static_cast<WPARAM>(request.column), request.direction);
  }
  benchmark::DoNotOptimize(f.list.GetEvent(0));
  state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_ListSort(benchmark::State& state) { RunList(state, ListRun::kSort); }
void BM_ListRefill(benchmark::State& state) { RunList(state, ListRun::kRefill); }
void BM_ListResort(benchmark::State& state) { RunList(state, ListRun::kResort); }

void BM_StdSort(benchmark::State& state) {
  Fixture& f = Shared();
  const SortCase sort = kSorts[state.range(0)];
  const std::vector<const SEVENTDATA*> input = f.Input(static_cast<Order>(state.range(1)), sort);
  std::vector<const SEVENTDATA*> rows;
  for (auto _ : state) {
    state.PauseTiming();
    rows = input;
    state.ResumeTiming();
    std::sort(rows.begin(), rows.end(), [&](const SEVENTDATA* a, const SEVENTDATA* b) { return Before(a, b, sort); });
  }
  benchmark::DoNotOptimize(rows.front());
  state.SetItemsProcessed(state.iterations() * kEvents);
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int sort = 0; sort < 3; ++sort)
    for (int order = kRandom; order <= kSwappedPairs; ++order) b->Args({sort, order});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ListSort)->Apply(Cases);
BENCHMARK(BM_StdSort)->Apply(Cases);
BENCHMARK(BM_ListResort)->Apply(Cases);
BENCHMARK(BM_ListRefill)->Apply(Cases);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_ListSort", "BM_StdSort"}, {"BM_ListRefill", "BM_ListResort"}});
}
