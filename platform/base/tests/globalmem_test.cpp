// Global memory blocks: locking, sizes, reallocation and checked handles.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/globalmem.h"
#include "platform/base/lasterror.h"

namespace {

TEST(GlobalMemory, MoveableBlocksCountLocks) {
  HGLOBAL block = GlobalAlloc(GHND, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 10u);
  auto* p = static_cast<char*>(GlobalLock(block));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0) << "GMEM_ZEROINIT";
  EXPECT_EQ(GlobalLock(block), p);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "not locked";
  EXPECT_EQ(GlobalHandle(p), block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, ReallocKeepsContentsAndFixedBlocksAreTheirAddress) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);
  std::memcpy(fixed, "abcd", 4);
  HGLOBAL grown = GlobalReAlloc(fixed, 8, 0);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(GlobalSize(grown), 8u);
  EXPECT_EQ(0, std::memcmp(grown, "abcd\0\0\0\0", 8));
  EXPECT_EQ(GlobalFree(grown), nullptr);

  HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 4);
  GlobalLock(moveable);
  EXPECT_EQ(GlobalReAlloc(moveable, 8, 0), nullptr) << "locked moveable blocks stay as they are";
  GlobalUnlock(moveable);
  EXPECT_EQ(GlobalReAlloc(moveable, 8, 0), moveable);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
}

// A block's writer may use less than it holds (a memory file grows in steps) and the clipboard hands the
// whole block to other programs: what the process's memory held before never goes with it. The freed block's
// memory is the allocator's first choice for the next one of its size.
TEST(GlobalMemory, NewBlocksAreZeroWithoutBeingAskedTo) {
  constexpr SIZE_T kSize = 4096;
  for (UINT flags : {GMEM_FIXED, GMEM_MOVEABLE}) {
    HGLOBAL used = GlobalAlloc(flags, kSize);
    ASSERT_NE(used, nullptr);
    std::memset(GlobalLock(used), 0xA5, kSize);
    GlobalUnlock(used);
    ASSERT_EQ(GlobalFree(used), nullptr);
    HGLOBAL block = GlobalAlloc(flags, kSize);
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    SIZE_T nonZero = 0;
    for (SIZE_T i = 0; i < kSize; ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u) << "flags " << flags;
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
  }
}

TEST(GlobalMemory, FreedAndForeignHandlesAreRefused) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
  ASSERT_EQ(GlobalFree(block), nullptr);
  int local = 0;
  for (HGLOBAL bad : {block, static_cast<HGLOBAL>(&local)}) {
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFree(bad), bad);
    EXPECT_EQ(GlobalFlags(bad), static_cast<UINT>(GMEM_INVALID_HANDLE));
  }
}

}  // namespace
