#include "testsupport/allocationprobe.h"

#include <cstdlib>
#include <new>

// Every form of the replaceable allocation functions pairs malloc with free, so that no form left to the
// libraries (or to a sanitizer's allocator) meets one of these. The compiler cannot see that once it
// inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
bool g_armed = false;
size_t g_refuseAbove = static_cast<size_t>(-1);
testsupport::AllocationTally g_tally;

void* Allocate(size_t size) {
  if (g_armed && size > g_refuseAbove) {
    g_refuseAbove = static_cast<size_t>(-1);
    return nullptr;
  }
  if (g_armed) {
    g_tally.totalBytes += size;
    if (size > g_tally.largestBytes) g_tally.largestBytes = size;
  }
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

namespace testsupport {

AllocationProbe::AllocationProbe() {
  g_tally = AllocationTally{};
  g_refuseAbove = static_cast<size_t>(-1);
  g_armed = true;
}
AllocationProbe::~AllocationProbe() { Disarm(); }
AllocationTally AllocationProbe::Tally() const { return g_tally; }
void AllocationProbe::Disarm() {
  g_armed = false;
  g_refuseAbove = static_cast<size_t>(-1);
}
void AllocationProbe::RefuseAbove(size_t bytes) { g_refuseAbove = bytes; }

}  // namespace testsupport
