// The display record's buffer: refilling a record of the same counts allocates nothing, other counts
// replace the buffer, and a copy makes a buffer of its own. The program counts every allocation.
#include <gtest/gtest.h>

#include "testsupport/allocationprobe.h"
#include "wavestore/model/sigrec.h"
#include "workbench/calibration/dsprec.h"

namespace {

TEST(DspRecAllocation, RefillingTheSameCountsKeepsTheBuffer) {
  CFmtSigRec record(4, 64);
  record.SetAll(1.5f);
  CDspRec d;
  d.Assign(&record, 16, 256.0f);
  {
    testsupport::AllocationProbe probe;
    for (int i = 0; i < 3; ++i) d.Assign(&record, 16, 256.0f);
    const UINT map[] = {3, 2, 1, 0};
    d.Assign(&record, 16, 4, map, 256.0f);
    EXPECT_EQ(probe.Tally().totalBytes, 0u);
  }
  {
    testsupport::AllocationProbe probe;
    d.Assign(&record, 256, 256.0f);
    EXPECT_EQ(probe.Tally().totalBytes, 4u * 256u * sizeof(float));
  }
  {
    testsupport::AllocationProbe probe;
    CDspRec copy;
    copy = d;
    EXPECT_EQ(probe.Tally().largestBytes, 4u * 256u * sizeof(float));
    copy = d;  // same counts: the copy's buffer stays
    EXPECT_EQ(probe.Tally().totalBytes, 4u * 256u * sizeof(float));
  }
}

}  // namespace
