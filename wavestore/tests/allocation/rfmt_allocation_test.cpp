// A test program of its own: it replaces the global allocation functions to count the bytes a refused plan
// allocates, which would take the place of the sanitizers' allocator in every other test of the library.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/assertion.h"
#include "testsupport/allocationprobe.h"
#include "wavestore/model/rfmt.h"

namespace {

int g_reports = 0;
int CountReport(const char*, LONG, BOOL) {
  ++g_reports;
  return 0;
}

// A plan whose buffers would exceed the budget is refused before any buffer is made; a large montage of
// filtered channels stays far below it.
TEST(FormulaBudget, CompileRefusesAPlanAboveTheBudget) {
  const KvtAssertHook previous = KvtSetAssertHook(&CountReport);
  std::string nested = "C3";
  for (int i = 0; i < 240; ++i) nested = "IIR(" + nested + ",1,10,0,30)";
  CCReformater rf;
  rf.AddInput("C3", "A2", 256, 256, 1, 1);
  rf.AddInput("C4", "A2", 256, 256, 1, 1);
  rf.AddOutput("DEEP", nested.c_str());
  testsupport::AllocationProbe probe;
  const BOOL compiled = rf.Compile();
  probe.Disarm();
  EXPECT_FALSE(compiled);
  EXPECT_EQ(rf.GetCompileErrorId(), 23453u);
  EXPECT_EQ(rf.GetNumChannels(), 0);
  // The plan needs about 37 million samples (148 MB); the parse and the filter designs take far less.
  EXPECT_LT(probe.Tally().totalBytes, 4u << 20);

  CCReformater montage;
  for (int c = 0; c < 128; ++c) montage.AddInput(("E" + std::to_string(c)).c_str(), "REF", 256, 1024, 1, 1);
  for (int c = 0; c < 128; ++c) {
    const std::string e = "E" + std::to_string(c) + "-E" + std::to_string((c + 1) % 128);
    const std::string formula = "IIR(IIR(FIR(" + e + ",4,31,45,55),1,2,0,70),2,1,0.5,0)";
    montage.AddOutput(("K" + std::to_string(c)).c_str(), formula.c_str());
  }
  EXPECT_TRUE(montage.Compile()) << montage.GetCompileError();
  EXPECT_EQ(g_reports, 0);
  KvtSetAssertHook(previous);
}

}  // namespace
