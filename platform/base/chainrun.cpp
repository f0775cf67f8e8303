#include "platform/base/chainrun.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/base/spinwait.h"

namespace platform {

namespace {

// Steps a task runs of a chain before it looks again which chain is furthest behind: enough that looking
// costs little beside them, few enough that the chains keep abreast and a task that ran out of work finds
// a chain to take over soon.
constexpr size_t kStepsPerTurn = 8;

}  // namespace

// Each chain and each task's word on a cache line of its own: a chain's line is written by the task that
// runs it, a few times a turn; the counters shared by all are written once a turn.
struct ChainRun::State {
  explicit State(WorkPool& p) : pool(p) {}
  WorkPool& pool;

  struct alignas(64) Chain {
    std::atomic<size_t> next{0};      // the next step to run; written by the task holding the chain
    std::atomic<unsigned> owner{0};   // the task whose chain it is
    std::atomic<bool> busy{false};    // held by a task running its steps
  };
  struct alignas(64) Task {
    std::atomic<bool> joined{false};
  };
  std::unique_ptr<Chain[]> chain;
  size_t chainRoom = 0;
  std::unique_ptr<Task[]> task;
  unsigned taskRoom = 0;

  size_t chains = 0;
  size_t steps = 0;
  unsigned tasks = 1;
  size_t window = 0;  // 0: the steps run as far ahead of the finishing calls as they are published
  Callbacks calls{};
  // With a window, slot k % window holds k + 1 once finish(k) has returned; finishedBelow follows them:
  // every finishing call below it has returned, and the chains' steps run below finishedBelow + window.
  std::unique_ptr<std::atomic<size_t>[]> retired;
  size_t retiredRoom = 0;

  alignas(64) std::atomic<size_t> published{0};
  std::atomic<bool> produced{false};  // the producer has returned
  std::atomic<bool> failed{false};
  // Counted up whenever something a waiting task may take becomes free: steps published, a chain's turn
  // ended, the producer returned, a call failed. A task that found nothing to do waits for it to change.
  alignas(64) std::atomic<unsigned> progress{0};
  std::atomic<unsigned> sleepers{0};
  alignas(64) std::atomic<size_t> nextFinish{0};
  std::atomic<size_t> finishable{0};  // every chain has run the steps below it (as far as last looked)
  alignas(64) std::atomic<size_t> finishedBelow{0};
  std::mutex mutex;                   // the first exception
  std::exception_ptr error;

  void Bump() {
    progress.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) != 0) progress.notify_all();
  }

  void Wait(unsigned seen) {
    SpinWhile([&] { return progress.load(std::memory_order_acquire) == seen; });
    if (progress.load(std::memory_order_acquire) != seen) return;
    // Counted among the sleepers before looking once more: either the task that counts progress up sees
    // this one asleep and wakes it, or this one sees the new count.
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (progress.load(std::memory_order_seq_cst) == seen) progress.wait(seen, std::memory_order_seq_cst);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
  }

  void Fail() {
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (!error) error = std::current_exception();
    }
    failed.store(true, std::memory_order_release);
    Bump();
  }

  // The steps available now: published, at most all.
  size_t Limit() const { return std::min(published.load(std::memory_order_acquire), steps); }

  // The steps a chain may run now: those available, and with a window only those whose slot is free.
  size_t StepLimit(size_t limit) const {
    if (window == 0) return limit;
    return std::min(limit, finishedBelow.load(std::memory_order_acquire) + window);
  }

  // Marks finish(k) returned and moves finishedBelow over every call returned in order. Sequentially
  // consistent: of two calls that return at once, k and k + 1, either the one of k sees k + 1 marked or
  // the one of k + 1 sees finishedBelow past k, so the mark is never left behind.
  void Retire(size_t k) {
    retired[k % window].store(k + 1, std::memory_order_seq_cst);
    size_t below = finishedBelow.load(std::memory_order_seq_cst);
    bool moved = false;
    while (below < steps && retired[below % window].load(std::memory_order_seq_cst) == below + 1) {
      if (finishedBelow.compare_exchange_weak(below, below + 1, std::memory_order_seq_cst)) {
        ++below;
        moved = true;
      }
    }
    // The chains held back by the window may go on.
    if (moved) Bump();
  }

  // The fewest steps any chain has run.
  size_t Slowest() const {
    size_t slowest = std::numeric_limits<size_t>::max();
    for (size_t c = 0; c < chains; ++c) slowest = std::min(slowest, chain[c].next.load(std::memory_order_acquire));
    return slowest;
  }

  // The chains of task t not yet at their end.
  size_t Unfinished(unsigned t, size_t end) const {
    size_t n = 0;
    for (size_t c = 0; c < chains; ++c)
      n += chain[c].owner.load(std::memory_order_relaxed) == t && chain[c].next.load(std::memory_order_relaxed) < end;
    return n;
  }

  // The chain furthest behind that task t may run now: one of its own, or (take) one of a task that has
  // not joined or holds at least two unfinished chains; chains when there is none.
  size_t Pick(unsigned t, size_t limit, size_t end, bool take) const {
    size_t best = chains, bestNext = limit;
    for (size_t c = 0; c < chains; ++c) {
      const Chain& h = chain[c];
      const size_t next = h.next.load(std::memory_order_relaxed);
      if (next >= bestNext || h.busy.load(std::memory_order_relaxed)) continue;
      const unsigned owner = h.owner.load(std::memory_order_relaxed);
      if ((owner == t) == take) continue;
      if (take && task[owner].joined.load(std::memory_order_relaxed) && Unfinished(owner, end) < 2) continue;
      best = c;
      bestNext = next;
    }
    return best;
  }

  // Runs a turn of chain c for task t: false when the chain was taken meanwhile or has no step available.
  bool Turn(size_t c, unsigned t, size_t limit) {
    Chain& h = chain[c];
    bool idle = false;
    if (!h.busy.compare_exchange_strong(idle, true, std::memory_order_acquire, std::memory_order_relaxed)) return false;
    size_t k = h.next.load(std::memory_order_relaxed);
    const size_t end = std::min(k + kStepsPerTurn, limit);
    if (k >= end) {
      h.busy.store(false, std::memory_order_release);
      return false;
    }
    if (h.owner.load(std::memory_order_relaxed) != t) h.owner.store(t, std::memory_order_relaxed);
    try {
      for (; k < end && !failed.load(std::memory_order_relaxed); ++k) {
        calls.step(calls.context, c, k);
        h.next.store(k + 1, std::memory_order_release);
      }
    } catch (...) {
      Fail();
      return true;
    }
    h.busy.store(false, std::memory_order_release);
    Bump();
    return true;
  }

  // Runs the next finishing call when it is due: false when none is.
  bool Finish(size_t limit) {
    size_t k = nextFinish.load(std::memory_order_relaxed);
    if (k >= limit) return false;
    if (k >= finishable.load(std::memory_order_acquire)) {
      const size_t slowest = Slowest();
      if (k >= slowest) return false;
      size_t known = finishable.load(std::memory_order_relaxed);
      while (known < slowest && !finishable.compare_exchange_weak(known, slowest, std::memory_order_release,
                                                                  std::memory_order_relaxed)) {
      }
    }
    if (!nextFinish.compare_exchange_strong(k, k + 1, std::memory_order_relaxed)) return true;
    try {
      calls.finish(calls.context, k);
    } catch (...) {
      Fail();
      return true;
    }
    if (window != 0) Retire(k);
    return true;
  }

  void Work(unsigned t) {
    task[t].joined.store(true, std::memory_order_relaxed);
    if (t == 0) {
      try {
        calls.produce(calls.context);
      } catch (...) {
        Fail();
      }
      produced.store(true, std::memory_order_release);
      Bump();
    }
    while (!failed.load(std::memory_order_acquire)) {
      const unsigned seen = progress.load(std::memory_order_acquire);
      const bool all = produced.load(std::memory_order_acquire);
      const size_t limit = Limit();
      // A chain is finished at the last step there will be.
      const size_t end = all ? limit : steps;
      const size_t stepLimit = StepLimit(limit);
      size_t c = Pick(t, stepLimit, end, false);
      if (c < chains && Turn(c, t, stepLimit)) continue;
      if (Finish(limit)) continue;
      c = Pick(t, stepLimit, end, true);
      if (c < chains && Turn(c, t, stepLimit)) continue;
      if (all && Slowest() >= limit && nextFinish.load(std::memory_order_relaxed) >= limit) return;
      Wait(seen);
    }
  }
};

ChainRun::ChainRun(WorkPool& pool) : m_state(std::make_unique<State>(pool)) {}

ChainRun::~ChainRun() = default;

void ChainRun::Publish(size_t count) {
  State& s = *m_state;
  if (count <= s.published.load(std::memory_order_relaxed)) return;
  s.published.store(count, std::memory_order_release);
  s.Bump();
}

size_t ChainRun::Run(size_t chains, size_t steps, const Callbacks& calls, size_t window) {
  State& s = *m_state;
  const unsigned tasks = static_cast<unsigned>(std::clamp<size_t>(s.pool.GetThreads(), 1, chains + 1));
  if (chains > s.chainRoom) {
    s.chain = std::make_unique<State::Chain[]>(chains);
    s.chainRoom = chains;
  }
  if (tasks > s.taskRoom) {
    s.task = std::make_unique<State::Task[]>(tasks);
    s.taskRoom = tasks;
  }
  if (window > s.retiredRoom) {
    s.retired = std::make_unique<std::atomic<size_t>[]>(window);
    s.retiredRoom = window;
  }
  // A mark left from a run before could pass for one of this run's.
  for (size_t i = 0; i < window; ++i) s.retired[i].store(0, std::memory_order_relaxed);
  s.chains = chains;
  s.steps = steps;
  s.tasks = tasks;
  s.window = window;
  s.calls = calls;
  for (size_t c = 0; c < chains; ++c) {
    // The producer's task starts with none.
    const unsigned owner = tasks < 2 ? 0 : 1 + static_cast<unsigned>(c * (tasks - 1) / chains);
    s.chain[c].next.store(0, std::memory_order_relaxed);
    s.chain[c].owner.store(owner, std::memory_order_relaxed);
    s.chain[c].busy.store(false, std::memory_order_relaxed);
  }
  for (unsigned t = 0; t < tasks; ++t) s.task[t].joined.store(false, std::memory_order_relaxed);
  s.published.store(0, std::memory_order_relaxed);
  s.produced.store(false, std::memory_order_relaxed);
  s.failed.store(false, std::memory_order_relaxed);
  s.nextFinish.store(0, std::memory_order_relaxed);
  s.finishable.store(0, std::memory_order_relaxed);
  s.finishedBelow.store(0, std::memory_order_relaxed);
  s.error = nullptr;
  s.pool.For(tasks, [&s](size_t t) { s.Work(static_cast<unsigned>(t)); });
  if (s.error) {
    std::exception_ptr error = s.error;
    s.error = nullptr;
    std::rethrow_exception(error);
  }
  return s.Limit();
}

}  // namespace platform
