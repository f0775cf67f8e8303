// A test program of its own: it replaces the global allocation functions to see the largest single request,
// which would take the place of the sanitizers' allocator in every other test of the program. The
// standard module's record is read through the tests' module (teststdmodule.h).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "liveplot/modules/modulerecord.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "teststdmodule.h"
#include "testsupport/allocationprobe.h"

namespace {

// Runs the load under the probe: the archive error's cause it ended with (0 for none), and the largest
// single allocation it made in *largest.
template <class Load>
int ProbedCause(Load load, size_t* largest) {
  int cause = 0;
  testsupport::AllocationProbe probe;
  try {
    load();
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  probe.Disarm();
  *largest = probe.Tally().largestBytes;
  return cause;
}

}  // namespace

TEST(ModuleRecordAllocation, ACountBeyondTheBytesLeftFailsBeforeAllocating) {
  // Counts of (index, name) entries, followed by one entry's bytes: index 1, the text "A".
  for (LONG count : {0x7FFFFFFF, 0x10000000, 2}) {
    std::vector<BYTE> bytes = {1, 0, 0, 0, 1, 'A'};
    tagINDEXEDNAMES list;
    list.indexes = {9};
    size_t largest = 0;
    const int cause = ProbedCause(
        [&] {
          CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
          CArchive ar(&file, CArchive::load);
          modulerecord::ReadIndexedNames(ar, count, list);
        },
        &largest);
    EXPECT_EQ(cause, CArchiveException::endOfFile) << count;
    EXPECT_LT(largest, 0x10000u) << count;
    // A list that was not read whole stays as it was.
    EXPECT_EQ(list.indexes, std::vector<int>{9}) << count;
  }
}

TEST(ModuleRecordAllocation, AStandardModulesEventCountBeyondTheBytesLeftFailsBeforeAllocating) {
  // A new module's record: its texts empty, so that its event count lies after the marker, version and type
  // code (12 bytes), the name and description (1 each), data type and montage (8), montage name (1), channel
  // (4), label (1), group id (40), group index (4) and group name (1).
  CTestStdModule stored;
  std::vector<BYTE> record = stored.StoreSettings();
  constexpr size_t kEventCount = 12 + 2 + 8 + 1 + 4 + 1 + 40 + 4 + 1;
  ASSERT_EQ(std::vector<BYTE>(record.begin() + kEventCount, record.begin() + kEventCount + 4),
            std::vector<BYTE>({0, 0, 0, 0}));
  for (LONG count : {0x7FFFFFFF, 0x10000000}) {
    std::memcpy(record.data() + kEventCount, &count, 4);
    CTestStdModule module;
    size_t largest = 0;
    EXPECT_EQ(ProbedCause([&] { module.LoadSettings(record); }, &largest), CArchiveException::endOfFile) << count;
    EXPECT_LT(largest, 0x10000u) << count;
  }
}
