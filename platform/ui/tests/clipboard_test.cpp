// Clipboard text and registered formats through the toolkit's clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/ui/clipboard.h"

namespace {

// Copies the bytes into a movable global block, the kind the clipboard takes. The caller owns the
// block until SetClipboardData accepts it.
HGLOBAL Block(const void* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  return block;
}

// Takes the length from the block's size and not from a terminator, so zeros inside the data and
// the closing zero of a text are kept.
std::string Read(HANDLE block) {
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string s(p, GlobalSize(block));
  GlobalUnlock(block);
  return s;
}

TEST(Clipboard, TextAndRegisteredFormatsRoundTrip) {
  const UINT format = RegisterClipboardFormat("Quilmara Montage");
  EXPECT_GE(format, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("quilmara montage"), format) << "names compare without case";
  EXPECT_NE(RegisterClipboardFormat("Another"), format);
  char name[64];
  EXPECT_EQ(GetClipboardFormatName(format, name, sizeof(name)), 16);
  EXPECT_STREQ(name, "Quilmara Montage");

  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  const char text[] = "Schlafstadium W\xE4hrend";  // Windows-1252 a-umlaut
  HGLOBAL textBlock = Block(text, sizeof(text));
  EXPECT_EQ(SetClipboardData(CF_TEXT, textBlock), textBlock);
  // The zeros in the middle show that a registered format is carried as raw bytes: cut at the
  // first zero, only one of the five would come back.
  const char payload[] = {1, 0, 2, 0, 3};
  ASSERT_NE(SetClipboardData(format, Block(payload, sizeof(payload))), nullptr);
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(format));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat("Another")));
  // Only the two formats given data count; registering a name, as with "Another", does not make
  // its format available.
  EXPECT_EQ(CountClipboardFormats(), 2);

  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "reading needs the clipboard open";
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_TEXT);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Read(got), std::string(text, sizeof(text)));
  HANDLE bytes = GetClipboardData(format);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(Read(bytes), std::string(payload, sizeof(payload)));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(format), nullptr);
  EXPECT_EQ(GlobalFlags(textBlock), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "emptying freed the given block";
  EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, SettingNeedsTheClipboardOpen) {
  HGLOBAL block = Block("x", 2);
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  // The refused SetClipboardData left the block with the test, which has to free it; GlobalFree
  // answers null on success.
  EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
