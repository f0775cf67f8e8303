#pragma once

#include <cstddef>

namespace testsupport {

// What the program allocated while a probe was armed: the bytes of every request and the largest one.
// Only programs that compile testsupport/allocation/allocationprobe.cpp have it: that source replaces the
// global allocation functions, which would take the place of the sanitizers' allocator in any other test.
struct AllocationTally {
  size_t totalBytes = 0;
  size_t largestBytes = 0;
};

// Counts from construction to destruction; probes do not nest.
class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // What was allocated so far while this probe was armed.
  AllocationTally Tally() const;
  // Stops counting early; Tally keeps what was counted.
  void Disarm();
  // While armed, the next request of more than `bytes` fails as one for memory that has run out does (the
  // throwing forms throw std::bad_alloc, the others return null) and is not counted; later ones are served.
  void RefuseAbove(size_t bytes);
};

}  // namespace testsupport
