// Frame and time lookups of the frame indexes, the queue and the file alike, and what the queue keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "mpxfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"

namespace {

using vltest::Anchor;
using vltest::At;

// Anchors at 25 frames per second: a section from frame 100 (at 10 s), an anchor that lies 0.5 s late
// (frame 350 at 20.5 s), and the section's end.
const std::vector<Anchor> kAnchors = {{100, 10.0, 0}, {350, 20.5, 1}, {600, 30.5, 2}};

std::unique_ptr<CDvFrameIndex> MakeQueue() {
  auto queue = std::make_unique<CDvFrameIndexQueue>();
  queue->Create(25.0, -1.0, FALSE);
  for (const Anchor& a : kAnchors) queue->AppendFrame(a.frame, At(a.seconds), a.sectPos);
  return queue;
}

class Lookups : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "queue") {
      m_index = MakeQueue();
    } else {
      testsupport::WriteBytes(m_folder / "DV.MPX", vltest::Mpx2(0.04, kAnchors));
      auto file = std::make_unique<CDvFrameIndexFile>();
      ASSERT_TRUE(file->Open((m_folder / "DV.MPX").c_str(), false));
      m_index = std::move(file);
    }
  }
  testsupport::TempFolder m_folder{"lookup"};
  vltest::AssertCounter m_asserts;
  std::unique_ptr<CDvFrameIndex> m_index;
};

TEST_P(Lookups, TimeToFrameCountsWholePeriodsFromTheAnchorBefore) {
  const struct {
    double seconds;
    int frame;
  } cases[] = {
      {10.0 - 2.5 * 0.04, 97},   // 2.5 periods before the first anchor: first.frame - 3
      {10.0 - 0.04, 98},         // one whole period before it
      {5.0, 0},                  // before frame 0's time
      {10.0, 100},
      {10.039, 100},             // the distance in whole milliseconds: 39 ms is still frame 100
      {10.0396, 101},            // 39.6 ms counts as 40 ms
      {20.49, 362},              // from the first anchor, whatever the late anchor says
      {20.5, 350},               // from the late anchor
      {25.0, 462},
      {40.0, 837},               // beyond the last anchor, from it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(m_index->TimeToFrame(At(c.seconds)), c.frame);
  }
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_P(Lookups, FrameToTimeFromTheAnchorAtOrBefore) {
  const struct {
    int frame;
    double seconds;
  } cases[] = {
      {0, 6.0},      // below the first anchor: backwards from it
      {97, 9.88},
      {100, 10.0},
      {349, 19.96},
      {350, 20.5},
      {600, 30.5},
      {700, 34.5},   // past the section's end, from its last anchor
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    // A time of this century carries about 8 microseconds of precision.
    EXPECT_NEAR(m_index->FrameToTime(c.frame).GetValue(), At(c.seconds).GetValue(), 1e-4);
  }
  m_index->FrameToTime(-1);
  EXPECT_EQ(m_asserts.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(QueueAndFile, Lookups, ::testing::Values("queue", "file"));

TEST(FrameIndexQueue, BoundedToTenSecondsItKeepsTheNewestTwelveAnchors) {
  CDvFrameIndexQueue queue;
  queue.Create(25.0, 10.0, FALSE);
  for (int s = 0; s < 30; ++s) queue.AppendFrame(25 * s, At(s), s == 0 ? 0 : 1);
  EXPECT_EQ(queue.GetCount(), 12);
  // The oldest kept anchor is the newest one at or before 10 s before the newest: frame 18 s.
  EXPECT_EQ(queue.TimeToFrame(At(18.0)), 25 * 18);
  EXPECT_NEAR(queue.FrameToTime(25 * 18 - 25).GetValue(), At(17.0).GetValue(), 1e-4);
}

TEST(FrameIndexQueue, NeverKeepsFewerThanTwoAnchors) {
  CDvFrameIndexQueue queue;
  queue.Create(25.0, 0.0, FALSE);
  for (int s = 0; s < 5; ++s) queue.AppendFrame(2500 * s, At(100.0 * s), 1);
  EXPECT_EQ(queue.GetCount(), 2);
  EXPECT_EQ(queue.TimeToFrame(At(300.0)), 7500);
}

TEST(FrameIndexQueue, DropsAnchorsWhoseTimeOrFrameDoesNotRise) {
  CDvFrameIndexQueue queue;
  queue.Create(25.0, -1.0, FALSE);
  queue.AppendFrame(100, At(10.0), 0);
  const struct {
    int frame;
    double seconds;
  } dropped[] = {{100, 11.0}, {99, 11.0}, {200, 10.0}, {200, 9.0}};
  for (const auto& d : dropped) queue.AppendFrame(d.frame, At(d.seconds), 1);
  EXPECT_EQ(queue.GetCount(), 1);
  queue.AppendFrame(101, At(10.04), 1);
  EXPECT_EQ(queue.GetCount(), 2);
  queue.Destroy();
  EXPECT_EQ(queue.GetCount(), 0);
}

TEST(FrameIndexQueue, DiscontinuitiesOnlyWithDetection) {
  CDvFrameIndexQueue plain;
  plain.Create(25.0, -1.0, FALSE);
  plain.AppendFrame(0, At(0.0), 0);
  EXPECT_FALSE(plain.IsDiscontinuityAt(0));

  vltest::AssertCounter asserts;
  CDvFrameIndexQueue detecting;
  detecting.Create(25.0, -1.0, TRUE);
  for (const Anchor& a : std::vector<Anchor>{{0, 0.0, 0}, {250, 10.0, 2}, {251, 20.0, 0}, {500, 30.0, 1}})
    detecting.AppendFrame(a.frame, At(a.seconds), a.sectPos);
  EXPECT_TRUE(detecting.IsDiscontinuityAt(0));
  EXPECT_TRUE(detecting.IsDiscontinuityAt(251));
  EXPECT_FALSE(detecting.IsDiscontinuityAt(250));
  EXPECT_FALSE(detecting.IsDiscontinuityAt(300));
  EXPECT_EQ(asserts.count(), 0);
}

// The device controller appends (and the bound trims) while the capture filter converts on another thread.
TEST(FrameIndexQueueThreads, AppendsAndLookupsOnTwoThreads) {
  CDvFrameIndexQueue queue;
  queue.Create(25.0, 2.0, FALSE);
  queue.AppendFrame(0, At(0.0), 0);
  std::atomic<bool> done{false};
  std::thread appender([&] {
    for (int s = 1; s <= 3000; ++s) queue.AppendFrame(25 * s, At(s * 1.0), 1);
    done = true;
  });
  int lookups = 0;
  while (!done || lookups == 0) {
    const int frame = queue.TimeToFrame(At(1500.0));
    EXPECT_GE(frame, 0);
    EXPECT_GE(queue.FrameToTime(frame).GetValue(), At(0.0).GetValue());
    ++lookups;
  }
  appender.join();
  EXPECT_EQ(queue.GetCount(), 4);
  EXPECT_EQ(queue.TimeToFrame(At(3000.0)), 75000);
}

}  // namespace
