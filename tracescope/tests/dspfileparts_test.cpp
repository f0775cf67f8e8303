#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracescope/document/dspfile.h"

namespace {

// Where a montage is cut into parts for the work pool: cut at multiples of sixteen channels (the filters'
// widest lanes) where that still gives two parts a thread, else as many parts of at least eight channels as
// there are, up to four a thread; never for one thread or too few channels.
TEST(DspFilePartBoundsTest, CutsAtTheWidestLanesWhereThereAreTwoPartsAThread) {
  struct Case {
    int channels;
    int threads;
    std::vector<int> bounds;
  };
  const Case cases[] = {
      {64, 2, {0, 16, 32, 48, 64}},                       // the minute on 2 threads: four groups of 16
      {127, 2, {0, 16, 32, 48, 64, 80, 96, 112, 127}},    // the rest (15) a group of its own
      {69, 2, {0, 16, 32, 48, 69}},                       // the rest (5) joins the last group
      {256, 2, {0, 32, 64, 96, 128, 160, 192, 224, 256}}, // at most four parts a thread, each whole groups
      {64, 8, {0, 8, 16, 24, 32, 40, 48, 56, 64}},        // too few groups for the threads: parts of 8
      {127, 8, {0, 8, 16, 25, 33, 42, 50, 59, 67, 76, 84, 93, 101, 110, 118, 127}},
      {63, 2, {0, 9, 18, 27, 36, 45, 54, 63}},              // one channel short of two groups a thread
      {16, 2, {0, 8, 16}},
      {15, 2, {}},
      {64, 1, {}},
      {0, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.threads) + " threads");
    EXPECT_EQ(CDspFile::PartBounds(c.channels, c.threads), c.bounds);
  }
}

}  // namespace
