// The cerebral function monitor when memory runs out in a pass: the value array or the carried samples
// cannot be allocated. The block is then not taken in (reported, the processed end as it was) and the
// next pass takes it in again, to the same margins as a pass that never failed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/modules/moduledialogs.h"
#include "modulekit.h"
#include "platform/ui/testdriver.h"
#include "testsupport/allocationprobe.h"
#include "testsupport/tempfolder.h"

namespace {

// C3 a 10 Hz sine whose amplitude grows with each second.
float GrowingSine(UINT channel, LONG second, LONG sample) {
  return channel == 0 ? static_cast<float>((1 + second) * std::sin(2 * 3.14159265358979 * 10 * sample / 256.0)) : 0;
}

}  // namespace

TEST(CfmAllocation, ABlockThatFindsNoMemoryIsTakenInWithTheNext) {
  uitest::StartToolkit();
  testsupport::TempFolder folder{"liveplot-cfm-allocation"};
  modulekit::KitRecording recording(folder / "memory.sig", {{40, 0}}, &GrowingSine);
  ASSERT_TRUE(recording.IsWritten());
  CSigFileManager manager;
  ASSERT_TRUE(recording.Open(manager));
  auto configured = [&](CDedModuleCFM& module) {
    modulekit::DialogScript<CModDlgCFM> dialog;
    dialog.answers.strGraphName = "CFM";
    dialog.answers.strChannelName = "C3";
    dialog.answers.nWindowSize = 5;
    module.SetDefaults();
    ASSERT_EQ(module.EditSettings(-1, 0), 0);
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    ASSERT_EQ(module.InitCalculation(), 1);
  };
  // The passes run on this thread, so that the transform's buffers of the thread exist before memory is
  // refused: blocks of 3 records.
  auto read = [&](UINT first) {
    int montage = 0, channel = 0, withTime = 0;
    manager.UpdateSections(first + 3);
    ASSERT_EQ(manager.ReadBlock(&montage, &channel, &withTime, 1, static_cast<int>(first), 3), 1);
  };
  auto pass = [&](CDedModuleCFM& module, UINT first) {
    read(first);
    module.ProcessBlock(first, 3);
  };
  CDedModuleCFM plain;
  configured(plain);
  for (UINT first = 0; first < 39; first += 3) pass(plain, first);

  struct Case {
    const char* name;
    UINT first;     // the pass that finds no memory
    size_t refuse;  // requests above this many bytes fail
  } cases[] = {
      // The value array of four hours of pairs (230 kB) at the first block.
      {"the value array", 0, 100000},
      // The samples from the pending window on (1,024 of them, 4 kB) once the array is there.
      {"the carried samples", 21, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleCFM module;
    configured(module);
    wbtest::AssertCounter asserts;
    for (UINT first = 0; first < 39; first += 3) {
      if (first != c.first) {
        pass(module, first);
        continue;
      }
      const UINT before = module.GetProcessedEnd();
      read(first);
      {
        testsupport::AllocationProbe probe;
        probe.RefuseAbove(c.refuse);
        module.ProcessBlock(first, 3);
      }
      EXPECT_EQ(module.GetProcessedEnd(), before);
      EXPECT_EQ(asserts.Units(), std::vector<std::string>{"DedModuleCFM"});
      pass(module, first);
      EXPECT_EQ(module.GetProcessedEnd(), first + 3);
    }
    ASSERT_EQ(module.GetDataLength(), plain.GetDataLength());
    for (int s = 0; s < plain.GetDataLength(); ++s)
      EXPECT_EQ(module.Pairs().Get(static_cast<UINT>(s)), plain.Pairs().Get(static_cast<UINT>(s))) << s;
  }
}
