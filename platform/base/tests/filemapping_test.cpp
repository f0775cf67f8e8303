/*
 * Checks memory sections that are not backed by a file: their views share the same bytes, and
 * unsuitable requests are refused with the matching last error. Creating a section comes first,
 * views are taken from its handle, and each view is unmapped by itself, even after the handle is
 * closed.
 */
#include "platform/base/filemapping.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/lasterror.h"

namespace {

TEST(FileMapping, SectionIsZeroedSharedByItsViewsAndOutlivesItsHandle) {
  HANDLE section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 70000, nullptr);
  ASSERT_NE(section, nullptr);
  // A length of 0 maps everything from the offset to the end of the section.
  auto* first = static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  auto* second = static_cast<const char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 70000));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[69999], 0);
  std::memcpy(first + 69990, "last bytes", 10);
  EXPECT_EQ(std::memcmp(second + 69990, "last bytes", 10), 0);
  // View offsets must be multiples of 65536. This view covers the last 4464 bytes, and section
  // offset 69990 lies at 4454 within it.
  auto* tail = static_cast<const char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(std::memcmp(tail + 69990 - 65536, "last bytes", 10), 0);
  EXPECT_TRUE(CloseHandle(section));
  first[0] = 'x';
  EXPECT_EQ(second[0], 'x') << "views stay valid after the handle is closed";
  EXPECT_TRUE(UnmapViewOfFile(first));
  EXPECT_TRUE(UnmapViewOfFile(second));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  // The address stopped being a view with the first unmapping, so a second one is refused.
  EXPECT_FALSE(UnmapViewOfFile(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(FileMapping, RefusesWhatItCannotMap) {
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect;
    DWORD size;
    LPCSTR name;
    DWORD error;
  } cases[] = {
      {"size 0", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"other protection", INVALID_HANDLE_VALUE, 0x40, 16, nullptr, ERROR_INVALID_PARAMETER},
      {"a file", nullptr, PAGE_READWRITE, 16, nullptr, ERROR_NOT_SUPPORTED},
      {"a name", INVALID_HANDLE_VALUE, PAGE_READWRITE, 16, "shared", ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateFileMapping(c.file, nullptr, c.protect, 0, c.size, c.name), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }

  HANDLE readOnly = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 100, nullptr);
  ASSERT_NE(readOnly, nullptr);
  // Offset 4096 is also beyond the 100 bytes, yet the alignment error is expected, so alignment is
  // judged before range. 65536 is aligned and fails on range alone.
  struct View {
    const char* what;
    DWORD access, offset;
    SIZE_T bytes;
    DWORD error;
  } views[] = {
      {"writing a read-only section", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"beyond the section", FILE_MAP_READ, 0, 101, ERROR_ACCESS_DENIED},
      {"an offset off the granularity", FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
      {"an offset past the end", FILE_MAP_READ, 65536, 0, ERROR_ACCESS_DENIED},
  };
  for (const View& v : views) {
    EXPECT_EQ(MapViewOfFile(readOnly, v.access, 0, v.offset, v.bytes), nullptr) << v.what;
    EXPECT_EQ(GetLastError(), v.error) << v.what;
  }
  EXPECT_TRUE(CloseHandle(readOnly));
  EXPECT_EQ(MapViewOfFile(readOnly, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
