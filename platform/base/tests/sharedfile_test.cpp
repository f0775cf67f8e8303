// The memory file over a global memory block: growth in steps, handing the block over, and reading a
// block that stays its owner's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/exceptions.h"
#include "platform/base/sharedfile.h"

namespace {

std::string Contents(HGLOBAL block) {
  const char* data = static_cast<const char*>(GlobalLock(block));
  std::string bytes(data, GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

TEST(SharedFile, GrowsInStepsAndHandsTheBlockOver) {
  HGLOBAL block;
  {
    CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE, 4096);
    file.Write("object", 6);
    EXPECT_EQ(file.GetLength(), 6u);
    const std::string large(5000, 'x');
    file.Write(large.data(), static_cast<UINT>(large.size()));
    EXPECT_EQ(file.GetLength(), 5006u);
    block = file.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Detach(), nullptr) << "the file has nothing left to give";
  }
  // The file is gone; the block is the caller's, unlocked, in whole steps.
  EXPECT_EQ(GlobalSize(block), 8192u);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
  const std::string bytes = Contents(block);
  EXPECT_EQ(bytes.substr(0, 6), "object");
  EXPECT_EQ(bytes.substr(6, 5000), std::string(5000, 'x'));
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(SharedFile, ReadsACallersBlockWithoutTakingItOver) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(block), "abcde", 5);
  GlobalUnlock(block);

  {
    CSharedFile file;
    file.Write("own", 3);  // a block of the file's own, freed when the caller's is set
    file.SetHandle(block);
    EXPECT_EQ(file.GetLength(), 5u);
    char read[8] = {};
    EXPECT_EQ(file.Read(read, sizeof read), 5u);
    EXPECT_STREQ(read, "abcde");
    file.Seek(0, CFile::begin);
    file.Write("AB", 2);
    try {
      file.Write("123456", 6);
      ADD_FAILURE() << "a write past the caller's block must fail";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, CFileException::diskFull);
      e->Delete();
    }
    EXPECT_EQ(file.Detach(), block);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);

    // Set again and left to the destructor: unlocked, not freed.
    file.SetHandle(block);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
  }
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(Contents(block), "ABcde");
  EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
