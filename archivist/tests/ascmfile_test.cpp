/*
 * Tests a memory file that stores each byte as two hexadecimal characters. Its own position, seeks
 * and SetLength count bytes, while the memory file beneath counts characters, and the tests go
 * back and forth between the two.
 */
#include "archivist/catalog/ado/ascmfile.h"

#include <gtest/gtest.h>

#include "platform/base/archive.h"

namespace {

TEST(AsciiMemFile, BytesAreKeptAsHexadecimalPairs) {
  CAsciiMemFile file(6);  // three bytes fill the buffer exactly
  const BYTE written[] = {0x00, 0xAB, 0x7F};
  file.Write(written, sizeof written);
  EXPECT_EQ(file.GetPosition(), 3u);
  EXPECT_EQ(file.GetLength(), 6u) << "the memory file counts characters";
  EXPECT_STREQ(file.AsString(), "00AB7F");
  EXPECT_EQ(file.GetPosition(), 3u) << "AsString leaves the position";

  EXPECT_EQ(file.Seek(1, CFile::begin), 1);
  BYTE byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 0xAB);
  EXPECT_EQ(file.Seek(-1, CFile::end), 2);
  EXPECT_EQ(file.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 0x7F);

  file.SetLength(1);
  EXPECT_STREQ(file.AsString(), "00");
}

TEST(AsciiMemFile, ReadingStopsBeforeAnOddCharacter) {
  CAsciiMemFile file;
  const BYTE written[] = {0x00, 0xAB, 0x7F};
  file.Write(written, sizeof written);
  // The memory file's own length and position count characters: "00AB7".
  CMemFile& characters = file;
  characters.SetLength(5);
  characters.Seek(0, CFile::begin);
  BYTE bytes[4] = {1, 1, 1, 1};
  // Five characters hold two whole pairs; the single 7 is left unread, so the next read gives 0.
  EXPECT_EQ(file.Read(bytes, 4), 2u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0xAB);
  EXPECT_EQ(bytes[2], 1) << "nothing written past what was read";
  EXPECT_EQ(file.Read(bytes, 4), 0u);
}

TEST(AsciiMemFile, HexadecimalText) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"1f", 31}, {"7F\nFF", 127}, {"", 0}, {"FFFFFFFF", -1}, {"100000001", 1}, {"G", 16},
  };
  // Reading stops at the line break, nine digits lose the top one (100000001 gives 1), and G
  // counts on from F as 16.
  for (const Case& c : cases) EXPECT_EQ(ahtoi(c.text), c.value) << c.text;
}

TEST(AsciiMemFile, ObjectStreamThroughTheFile) {
  CAsciiMemFile file;
  {
    // The archive buffers, so its scope has to end before the text is taken from the file.
    CArchive store(&file, CArchive::store);
    // The literal is split because the c after \xFC would be read as another hexadecimal digit.
    store << CString("R\xFC" "cken") << static_cast<LONG>(-2) << static_cast<WORD>(0xBEEF);
  }
  const CString text = file.AsString();
  EXPECT_EQ(text.GetLength() % 2, 0);
  EXPECT_LT(text.FindOneOf("ghijklmnopqrstuvwxyzabcdef"), 0) << text.GetString();
  file.Seek(0, CFile::begin);
  CArchive load(&file, CArchive::load);
  CString name;
  LONG number = 0;
  WORD word = 0;
  load >> name >> number >> word;
  EXPECT_STREQ(name, "R\xFC" "cken");
  EXPECT_EQ(number, -2);
  EXPECT_EQ(word, 0xBEEF);
}

}  // namespace
