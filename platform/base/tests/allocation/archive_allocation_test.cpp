// A test program of its own: it replaces the global allocation functions to see the largest single request,
// which would take the place of the sanitizers' allocator in every other test of the library.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "testsupport/allocationprobe.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes operator+(Bytes a, std::string_view text) {
  a.insert(a.end(), text.begin(), text.end());
  return a;
}

// The cause of the archive failure that reading the bytes raises, 0 when it raises none.
int FailureCause(Bytes bytes, const std::function<void(CArchive&)>& read) {
  try {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
  } catch (CArchiveException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return 0;
}

TEST(ArchiveAllocation, HugeLengthsInShortStreamsFailBeforeAllocating) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(CArchive&)> read;
  } cases[] = {
      {"text", Bytes{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10} + "abc", [](CArchive& ar) {
         CString text;
         ar >> text;
       }},
      {"16-bit text", Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x08} + "abc", [](CArchive& ar) {
         CString text;
         ar >> text;
       }},
      {"count", Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10} + "abc", [](CArchive& ar) { ar.ReadCount(); }},
      {"announced bytes", Bytes{} + "abc", [](CArchive& ar) { ar.EnsureAvailable(4); }},
  };
  for (const Case& c : cases) {
    testsupport::AllocationProbe probe;
    const int cause = FailureCause(c.bytes, c.read);
    probe.Disarm();
    EXPECT_EQ(cause, CArchiveException::endOfFile) << c.what;
    EXPECT_LT(probe.Tally().largestBytes, 0x100000u) << c.what;
  }
}

}  // namespace
