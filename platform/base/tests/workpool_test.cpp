#include "platform/base/workpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

// Every iteration runs exactly once, for counts below, at and far above the number of threads, and with
// a limit on the threads; a limit of 1 keeps every call on the caller's thread.
TEST(WorkPool, RunsEveryIterationOnce) {
  platform::WorkPool pool(4);
  EXPECT_EQ(pool.GetThreads(), 4u);
  for (unsigned limit : {0u, 1u, 2u, 4u, 9u}) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << " count " << count);
      std::vector<std::atomic<int>> calls(count);
      std::mutex mutex;
      std::set<std::thread::id> threads;
      pool.For(
          count,
          [&](size_t i) {
            calls[i].fetch_add(1);
            std::lock_guard<std::mutex> guard(mutex);
            threads.insert(std::this_thread::get_id());
          },
          limit);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "iteration " << i;
      EXPECT_LE(threads.size(), limit == 0 ? 4u : std::min(limit, 4u));
      if (limit == 1 && count > 0) {
        EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
      }
    }
  }
  EXPECT_GE(platform::WorkPool::ProcessorCount(), 1u);
}

// A loop inside an iteration, and loops from several threads at once, run to the end on their callers'
// threads instead of waiting for the pool; the first exception reaches the caller after the loop.
TEST(WorkPool, NestedAndConcurrentLoopsAndExceptions) {
  platform::WorkPool pool(4);
  std::atomic<int> inner{0};
  pool.For(8, [&](size_t) { pool.For(10, [&](size_t) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 80);

  std::atomic<int> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) pool.For(20, [&](size_t) { total.fetch_add(1); });
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(total.load(), 4 * 50 * 20);

  std::atomic<int> ran{0};
  EXPECT_THROW(pool.For(1000,
                        [&](size_t i) {
                          ran.fetch_add(1);
                          if (i == 3) throw std::runtime_error("iteration 3");
                        }),
               std::runtime_error);
  EXPECT_LT(ran.load(), 1000);
  // The pool works on after a failed loop.
  std::atomic<int> after{0};
  pool.For(100, [&](size_t) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 100);
}

// Loops back to back on more workers than processors, so that workers are put off and join loops late or
// not at all: every iteration of every loop still runs exactly once, and no call of an earlier loop runs
// during a later one.
TEST(WorkPool, LateWorkersRunNothingTwice) {
  const unsigned threads = 2 * platform::WorkPool::ProcessorCount() + 3;
  platform::WorkPool pool(threads);
  const size_t counts[] = {1, 2, 7, 64, 300};
  std::vector<std::atomic<int>> calls(300);
  std::atomic<int> loop{0};
  for (int round = 0; round < 400; ++round) {
    const size_t count = counts[round % std::size(counts)];
    const unsigned limit = round % 3 == 0 ? 3u : 0u;
    for (size_t i = 0; i < count; ++i) calls[i].store(0);
    loop.store(round);
    pool.For(
        count,
        [&](size_t i) {
          calls[i].fetch_add(1);
          if (loop.load() != round) calls[i].fetch_add(1000);
        },
        limit);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "round " << round << " iteration " << i;
  }
}
