// The plan of a split at the edges of its windows: with records of one sample at 1 Hz a section can be a
// single instant, and every sample must go into exactly one part.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "archivist/storage/splitplan.h"

namespace {

CSDateTime At(double seconds) {
  CSDateTime time;
  time.Set(2021, 3, 4, 22, 0, 0, 0);
  return time + CSTimeSpan(seconds);
}

SplitSection Section(LONG first, LONG last, double beginSeconds) {
  return {first, last, At(beginSeconds), At(beginSeconds + (last - first))};
}

struct EdgeCase {
  const char* name;
  double createdSeconds;
  std::vector<SplitSection> sections;
  std::vector<std::pair<LONG, LONG>> parts;  // first and last sample of each part
};

TEST(SplitPlan, EverySampleAtAWindowEdgeGoesIntoExactlyOnePart) {
  const EdgeCase cases[] = {
      {"a single instant before the creation time starts the first window",
       3 * 3600.0,
       {Section(0, 0, 0)},
       {{0, 0}}},
      {"an instant at a window's end belongs to that window and not to the next",
       0,
       {Section(0, 3599, 0), Section(3600, 3600, 3600), Section(3601, 7300, 3601)},
       {{0, 3600}, {3601, 7199}, {7200, 7300}}},
      {"an instant alone at a window's end",
       0,
       {Section(0, 0, 3600), Section(1, 4000, 3700)},
       {{0, 0}, {1, 3500}, {3501, 4000}}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tagFILESECTION> parts;
    ASSERT_EQ(PlanFileSections(c.sections, At(c.createdSeconds), 1, 1.0, 1, parts), SplitPlanResult::kParts);
    std::vector<std::pair<LONG, LONG>> found;
    for (const tagFILESECTION& part : parts) found.emplace_back(part.firstSample, part.lastSample);
    EXPECT_EQ(found, c.parts);
  }
}

// Two sections that share a sample, however far apart in time, would put it into two parts.
TEST(SplitPlan, SectionsSharingASampleAreDamaged) {
  std::vector<tagFILESECTION> parts;
  const std::vector<SplitSection> sharing = {Section(0, 100, 0), Section(100, 200, 20000)};
  EXPECT_EQ(PlanFileSections(sharing, At(0), 1, 1.0, 1, parts), SplitPlanResult::kDamaged);
  EXPECT_TRUE(parts.empty());
  const std::vector<SplitSection> apart = {Section(0, 100, 0), Section(101, 200, 20000)};
  EXPECT_EQ(PlanFileSections(apart, At(0), 1, 1.0, 1, parts), SplitPlanResult::kParts);
}

// A clock set back between two sections by more than a section's length: the second section (in samples)
// lies wholly before the windows the first one is reached in, so no part would hold it.
TEST(SplitPlan, ASectionWhoseClockWasSetBackBeforeAnEarlierOneIsDamagedRatherThanLeftOut) {
  const std::vector<SplitSection> setBack = {Section(0, 7199, 4 * 3600.0), Section(7200, 14399, 0)};
  for (const double createdSeconds : {4 * 3600.0, 0.0}) {
    SCOPED_TRACE(createdSeconds);
    std::vector<tagFILESECTION> parts;
    EXPECT_EQ(PlanFileSections(setBack, At(createdSeconds), 1, 1.0, 1, parts), SplitPlanResult::kDamaged);
    EXPECT_TRUE(parts.empty());
  }
}

}  // namespace
