#include "workbench/framework/objtracker.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "platform/base/systime.h"

namespace {

class ObjTracker : public testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock); }
  void TearDown() override { platform::SetClock(nullptr); }
  // The answer of GetObjectState: -1 when not tracked, else the closed value written.
  int State(void* object) {
    unsigned int closed = 77;
    if (!tracker.GetObjectState(object, &closed)) {
      EXPECT_EQ(closed, 77u) << "written although not tracked";
      return -1;
    }
    return static_cast<int>(closed);
  }

  platform::TestClock clock{SYSTEMTIME{2025, 3, 5, 14, 8, 0, 0, 0}};
  CObjTracker tracker;
  std::array<int, 4> objects{};
};

TEST_F(ObjTracker, AddCloseAndReviveAnAddress) {
  EXPECT_EQ(State(&objects[0]), -1);
  tracker.Add(&objects[0]);
  EXPECT_EQ(State(&objects[0]), 0);
  tracker.CloseObject(&objects[0]);
  EXPECT_EQ(State(&objects[0]), 1);
  // A new object at the same address: alive again, and still one entry (a single close removes it).
  tracker.Add(&objects[0]);
  EXPECT_EQ(State(&objects[0]), 0);
  tracker.CloseObject(&objects[0]);
  clock.Advance(20001);
  tracker.RemoveOldObjects();
  EXPECT_EQ(State(&objects[0]), -1);
  // Closing an address that is not tracked adds nothing.
  tracker.CloseObject(&objects[1]);
  EXPECT_EQ(State(&objects[1]), -1);
}

TEST_F(ObjTracker, ClosedEntriesGoAfterTwentySecondsAlsoAcrossTheTickCountsWrap) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    if (wrap) {
      // Close 10 s before the 32-bit tick count wraps.
      const DWORD now = GetTickCount();
      clock.Advance(0x100000000ULL - now - 10000);
      ASSERT_GT(GetTickCount(), 0xFFFF0000u);
    }
    tracker.Add(&objects[0]);  // closed first
    tracker.Add(&objects[1]);  // closed 1 ms later
    tracker.Add(&objects[2]);  // stays alive
    tracker.CloseObject(&objects[0]);
    clock.Advance(1);
    tracker.CloseObject(&objects[1]);
    clock.Advance(20000);
    tracker.RemoveOldObjects();
    EXPECT_EQ(State(&objects[0]), -1);  // closed 20,001 ms ago
    EXPECT_EQ(State(&objects[1]), 1);   // 20,000 ms ago
    clock.Advance(1);
    tracker.RemoveOldObjects();
    EXPECT_EQ(State(&objects[1]), -1);
    EXPECT_EQ(State(&objects[2]), 0);
    if (wrap) {
      EXPECT_LT(GetTickCount(), 20000u);
    }
    tracker.CloseObject(&objects[2]);
    clock.Advance(20001);
    tracker.RemoveOldObjects();
  }
}

TEST_F(ObjTracker, AdjacentOldEntriesGoInOneCallAndAliveOnesNever) {
  int more[3] = {};
  tracker.Add(&objects[0]);
  tracker.Add(&objects[1]);
  tracker.Add(&objects[2]);
  tracker.Add(&more[0]);
  tracker.Add(&more[1]);
  tracker.CloseObject(&objects[1]);
  tracker.CloseObject(&objects[2]);
  tracker.CloseObject(&more[1]);
  clock.Advance(1000000);
  tracker.RemoveOldObjects();
  EXPECT_EQ(State(&objects[0]), 0);
  EXPECT_EQ(State(&objects[1]), -1);
  EXPECT_EQ(State(&objects[2]), -1);
  EXPECT_EQ(State(&more[0]), 0);
  EXPECT_EQ(State(&more[1]), -1);
}

// Four threads add, close and ask for their own objects and for one they share, as the trend program's
// threads do with its documents; the table stays consistent.
TEST_F(ObjTracker, ConcurrentCallersLeaveAConsistentTable) {
  constexpr int kPerThread = 500;
  std::vector<std::array<char, kPerThread>> own(4);
  int shared = 0;
  std::vector<int> inconsistent(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        void* object = &own[static_cast<size_t>(t)][static_cast<size_t>(i)];
        tracker.Add(object);
        tracker.Add(&shared);
        unsigned int closed = 9;
        if (!tracker.GetObjectState(object, &closed) || closed != 0) ++inconsistent[static_cast<size_t>(t)];
        if (i % 2) tracker.CloseObject(object);
        tracker.CloseObject(&shared);
        if (!tracker.GetObjectState(&shared, &closed) || closed > 1) ++inconsistent[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(inconsistent, std::vector<int>(4, 0));
  for (auto& objectsOfThread : own) {
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(State(&objectsOfThread[static_cast<size_t>(i)]), i % 2);
  }
  EXPECT_EQ(State(&shared), 1);
  // Every closed entry, the shared one among them, was entered once: one call removes them all.
  clock.Advance(20001);
  tracker.RemoveOldObjects();
  EXPECT_EQ(State(&shared), -1);
  for (auto& objectsOfThread : own) {
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(State(&objectsOfThread[static_cast<size_t>(i)]), i % 2 ? -1 : 0);
  }
}

}  // namespace
