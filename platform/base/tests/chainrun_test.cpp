#include "platform/base/chainrun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace chainrun_test {

// What the calls of a run saw: each chain's last step, whether a chain ran on two threads at once, steps
// before their publication or out of order, and how often each finishing call ran.
struct Record {
  Record(size_t chains, size_t steps) : last(chains), inside(chains), finished(steps) {
    for (auto& l : last) l.store(-1);
  }
  std::vector<std::atomic<long>> last;
  std::vector<std::atomic<bool>> inside;
  std::vector<std::atomic<int>> finished;
  std::atomic<size_t> published{0};
  std::atomic<int> faults{0};

  void Step(size_t c, size_t k) {
    if (inside[c].exchange(true)) faults.fetch_add(1);
    if (k >= published.load()) faults.fetch_add(1);
    if (last[c].load() != static_cast<long>(k) - 1) faults.fetch_add(1);
    last[c].store(static_cast<long>(k));
    inside[c].store(false);
  }
  void Finish(size_t k) {
    for (const auto& l : last)
      if (l.load() < static_cast<long>(k)) faults.fetch_add(1);
    finished[k].fetch_add(1);
  }
};

// Every chain runs every step once, in order and on one thread at a time, each only once it was published
// and, for a producer that stops early, only the published ones; each finishing call runs once, after every
// chain ran its step; for pools of one thread, of fewer threads than chains and of more.
TEST(ChainRun, StepsRunInOrderOncePublishedAndFinishOnceEveryChainRanThem) {
  struct Case {
    unsigned threads;
    size_t chains, steps, produced;
  };
  const Case cases[] = {{1, 3, 20, 20}, {2, 8, 50, 50}, {4, 15, 100, 100}, {4, 1, 30, 30}, {9, 3, 40, 40},
                        {4, 15, 100, 37}, {3, 5, 10, 0}, {4, 0, 12, 12}, {4, 6, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.chains << " chains, " << c.steps
                                    << " steps, " << c.produced << " produced");
    platform::WorkPool pool(c.threads);
    platform::ChainRun run(pool);
    for (int round = 0; round < 3; ++round) {
      Record r(c.chains, c.steps);
      const size_t done = run.Run(
          c.chains, c.steps,
          [&] {
            for (size_t k = 1; k <= c.produced; ++k) {
              r.published.store(k);
              run.Publish(k);
            }
          },
          [&](size_t chain, size_t k) { r.Step(chain, k); }, [&](size_t k) { r.Finish(k); });
      EXPECT_EQ(done, c.produced);
      EXPECT_EQ(r.faults.load(), 0);
      for (size_t chain = 0; chain < c.chains; ++chain)
        EXPECT_EQ(r.last[chain].load(), static_cast<long>(c.produced) - 1) << "chain " << chain;
      for (size_t k = 0; k < c.steps; ++k) EXPECT_EQ(r.finished[k].load(), k < c.produced ? 1 : 0) << "step " << k;
    }
  }
}

// A call that throws (the producer's, a step's, a finishing call's) ends the run: no later step of that
// chain runs and the exception reaches the caller; the same run object works on afterwards.
TEST(ChainRun, AThrownCallEndsTheRunAndReachesTheCaller) {
  platform::WorkPool pool(4);
  platform::ChainRun run(pool);
  constexpr size_t kChains = 6, kSteps = 40;
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where == 0 ? "producer" : where == 1 ? "step" : "finish");
    Record r(kChains, kSteps);
    std::atomic<int> afterThrow{0};
    EXPECT_THROW(run.Run(
                     kChains, kSteps,
                     [&] {
                       for (size_t k = 1; k <= kSteps; ++k) {
                         if (where == 0 && k == 10) throw std::runtime_error("producer");
                         r.published.store(k);
                         run.Publish(k);
                       }
                     },
                     [&](size_t chain, size_t k) {
                       if (chain == 2 && k > 5 && where == 1) afterThrow.fetch_add(1);
                       r.Step(chain, k);
                       if (where == 1 && chain == 2 && k == 5) throw std::runtime_error("step");
                     },
                     [&](size_t k) {
                       r.Finish(k);
                       if (where == 2 && k == 3) throw std::runtime_error("finish");
                     }),
                 std::runtime_error);
    EXPECT_EQ(afterThrow.load(), 0);
    Record again(kChains, kSteps);
    const size_t done = run.Run(
        kChains, kSteps,
        [&] {
          again.published.store(kSteps);
          run.Publish(kSteps);
        },
        [&](size_t chain, size_t k) { again.Step(chain, k); }, [&](size_t k) { again.Finish(k); });
    EXPECT_EQ(done, kSteps);
    EXPECT_EQ(again.faults.load(), 0);
    for (size_t k = 0; k < kSteps; ++k) EXPECT_EQ(again.finished[k].load(), 1) << "step " << k;
  }
}

// Runs inside the iterations of a loop of the same pool (whose workers are then all taken), and runs back
// to back on more workers than processors, so that tasks join late or not at all: each still runs every
// step once, in order.
TEST(ChainRun, RunsInsideALoopAndWithLateTasksRunEveryStepOnce) {
  platform::WorkPool pool(4);
  std::atomic<int> faults{0};
  pool.For(4, [&](size_t) {
    platform::ChainRun run(pool);
    Record r(5, 30);
    const size_t done = run.Run(
        5, 30,
        [&] {
          r.published.store(30);
          run.Publish(30);
        },
        [&](size_t chain, size_t k) { r.Step(chain, k); }, [&](size_t k) { r.Finish(k); });
    faults.fetch_add(r.faults.load() + (done == 30 ? 0 : 1));
    for (size_t k = 0; k < 30; ++k) faults.fetch_add(r.finished[k].load() == 1 ? 0 : 1);
  });
  EXPECT_EQ(faults.load(), 0);

  platform::WorkPool crowded(2 * platform::WorkPool::ProcessorCount() + 3);
  platform::ChainRun run(crowded);
  for (int round = 0; round < 200; ++round) {
    const size_t chains = 1 + round % 17, steps = 1 + round % 23;
    Record r(chains, steps);
    const size_t done = run.Run(
        chains, steps,
        [&] {
          for (size_t k = 1; k <= steps; ++k) {
            r.published.store(k);
            run.Publish(k);
          }
        },
        [&](size_t chain, size_t k) { r.Step(chain, k); }, [&](size_t k) { r.Finish(k); });
    ASSERT_EQ(done, steps) << "round " << round;
    ASSERT_EQ(r.faults.load(), 0) << "round " << round;
    for (size_t k = 0; k < steps; ++k) ASSERT_EQ(r.finished[k].load(), 1) << "round " << round << " step " << k;
  }
}

}  // namespace chainrun_test
