// A test program of its own: it replaces the global allocation functions to see the largest single request,
// which would take the place of the sanitizers' allocator in every other test of the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string_view>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/file.h"

// Every form of the replaceable allocation functions pairs malloc with free, so that no form left to the
// library (or to a sanitizer's allocator) meets one of these. The compiler cannot see that once it inlines
// them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
bool g_probeArmed = false;
size_t g_largestAllocation = 0;

void* Allocate(size_t size) {
  if (g_probeArmed && size > g_largestAllocation) g_largestAllocation = size;
  return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
    g_largestAllocation = 0;
    g_probeArmed = true;
    const int cause = FailureCause(c.bytes, c.read);
    g_probeArmed = false;
    EXPECT_EQ(cause, CArchiveException::endOfFile) << c.what;
    EXPECT_LT(g_largestAllocation, 0x100000u) << c.what;
  }
}

}  // namespace
