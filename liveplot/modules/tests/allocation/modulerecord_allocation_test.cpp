// A test program of its own: it replaces the global allocation functions to see the largest single request,
// which would take the place of the sanitizers' allocator in every other test of the program.
#include <gtest/gtest.h>

#include <vector>

#include "liveplot/modules/modulerecord.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "testsupport/allocationprobe.h"

TEST(ModuleRecordAllocation, ACountBeyondTheBytesLeftFailsBeforeAllocating) {
  // Counts of (index, name) entries, followed by one entry's bytes: index 1, the text "A".
  for (LONG count : {0x7FFFFFFF, 0x10000000, 2}) {
    std::vector<BYTE> bytes = {1, 0, 0, 0, 1, 'A'};
    int cause = 0;
    tagINDEXEDNAMES list;
    list.indexes = {9};
    testsupport::AllocationProbe probe;
    try {
      CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
      CArchive ar(&file, CArchive::load);
      modulerecord::ReadIndexedNames(ar, count, list);
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    probe.Disarm();
    EXPECT_EQ(cause, CArchiveException::endOfFile) << count;
    EXPECT_LT(probe.Tally().largestBytes, 0x10000u) << count;
    // A list that was not read whole stays as it was.
    EXPECT_EQ(list.indexes, std::vector<int>{9}) << count;
  }
}
