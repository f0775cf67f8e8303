// A test program of its own (the allocation probe replaces the global allocation functions): the trend
// document that cannot make its recording accessor ends the program, in a child process of the test.
#include <gtest/gtest.h>

#include <chrono>

#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "testsupport/allocationprobe.h"
#include "testsupport/childprocess.h"

TEST(LivePlotDocAllocation, AnAccessorThatCannotBeMadeEndsTheProgramWithStatusOne) {
  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start([] {
    CLivePlotDoc document;
    document.SetSigFilePath("/daten/LIVE.SIG");
    testsupport::AllocationProbe probe;
    // The accessor is the first request of its size.
    probe.RefuseAbove(sizeof(CSigFileManager) - 1);
    document.OpenSigFile();
    // Not reached when the program ends.
    return 0;
  }));
  const testsupport::ChildEnd end = child.Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
}
