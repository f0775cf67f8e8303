// A run with a window: the steps hand their results to the finishing calls through a ring of slots.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/base/chainrun.h"

namespace chainrunwindow_test {

// A ring of `window` slots of one value a chain, in plain memory (so that ThreadSanitizer sees a step that
// writes a slot while a finishing call still reads it), with what the calls saw.
struct Ring {
  Ring(size_t chains, size_t steps, size_t window)
      : window(window), slots(window, std::vector<long>(chains, -1)), returned(steps) {}
  size_t window;
  std::vector<std::vector<long>> slots;
  std::vector<std::atomic<bool>> returned;  // finish(k) has returned
  std::atomic<int> early{0};                // steps run before their slot's finishing call returned
  std::atomic<int> wrong{0};                // finishing calls that found another step's value
  std::atomic<int> finished{0};

  static long Value(size_t chain, size_t k) { return static_cast<long>(k * 1000 + chain); }
  void Step(size_t c, size_t k) {
    if (k >= window && !returned[k - window].load()) early.fetch_add(1);
    slots[k % window][c] = Value(c, k);
  }
  void Finish(size_t k) {
    const std::vector<long>& slot = slots[k % window];
    for (size_t c = 0; c < slot.size(); ++c)
      if (slot[c] != Value(c, k)) wrong.fetch_add(1);
    finished.fetch_add(1);
    returned[k].store(true);
  }
};

// No step runs before the finishing call of the step a window before it has returned, so every finishing
// call reads the values its own step wrote, for windows of one slot, of fewer slots than a turn's steps, of
// more, and of more than the run's steps; three runs on one run object, each longer than the one before by
// more than the window, as a display file makes them (the marks of a run's last steps are not taken for
// those of the next).
TEST(ChainRun, AWindowHoldsEachStepBackUntilItsSlotIsFinished) {
  struct Case {
    unsigned threads;
    size_t chains, steps, window;
  };
  const Case cases[] = {{2, 8, 161, 32}, {2, 8, 161, 1}, {4, 15, 100, 3}, {4, 15, 100, 8}, {1, 3, 40, 5},
                        {9, 6, 60, 12}, {3, 5, 10, 64}, {4, 1, 50, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.chains << " chains, " << c.steps
                                    << " steps, window " << c.window);
    platform::WorkPool pool(c.threads);
    platform::ChainRun run(pool);
    for (size_t round = 0; round < 3; ++round) {
      const size_t steps = c.steps + round * (c.window + 3);
      Ring ring(c.chains, steps, c.window);
      const size_t done = run.Run(
          c.chains, steps,
          [&] {
            for (size_t k = 1; k <= steps; ++k) run.Publish(k);
          },
          [&](size_t chain, size_t k) { ring.Step(chain, k); }, [&](size_t k) { ring.Finish(k); }, c.window);
      EXPECT_EQ(done, steps) << "round " << round;
      EXPECT_EQ(ring.early.load(), 0) << "round " << round;
      EXPECT_EQ(ring.wrong.load(), 0) << "round " << round;
      EXPECT_EQ(ring.finished.load(), static_cast<int>(steps)) << "round " << round;
    }
  }
}

// A finishing call that throws in a run held back by its window ends the run (the chains waiting for its
// slot do not wait on) and reaches the caller; the next run of the same object runs whole.
TEST(ChainRun, AThrowingFinishEndsARunHeldBackByItsWindow) {
  platform::WorkPool pool(4);
  platform::ChainRun run(pool);
  constexpr size_t kChains = 6, kSteps = 80, kWindow = 4;
  const auto produce = [&] { run.Publish(kSteps); };
  Ring failing(kChains, kSteps, kWindow);
  std::atomic<int> afterThrow{0};
  EXPECT_THROW(run.Run(
                   kChains, kSteps, produce,
                   [&](size_t chain, size_t k) {
                     if (k >= 10 + kWindow) afterThrow.fetch_add(1);
                     failing.Step(chain, k);
                   },
                   [&](size_t k) {
                     if (k == 10) throw std::runtime_error("finish");
                     failing.Finish(k);
                   },
                   kWindow),
               std::runtime_error);
  EXPECT_EQ(afterThrow.load(), 0);
  Ring ring(kChains, kSteps, kWindow);
  const size_t done = run.Run(
      kChains, kSteps, produce, [&](size_t chain, size_t k) { ring.Step(chain, k); },
      [&](size_t k) { ring.Finish(k); }, kWindow);
  EXPECT_EQ(done, kSteps);
  EXPECT_EQ(ring.early.load(), 0);
  EXPECT_EQ(ring.wrong.load(), 0);
  EXPECT_EQ(ring.finished.load(), static_cast<int>(kSteps));
}

}  // namespace chainrunwindow_test
