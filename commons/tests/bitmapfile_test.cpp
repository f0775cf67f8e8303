/*
 * Builds small bitmap files in memory, spoils single fields of them and checks what CBitmapFile
 * loads, refuses and reports. BitmapFile lays out a well-formed file with Put16 and Put32; the
 * fixture writes it to a temporary folder, from which LoadBitmapA reads it. The fixture also sends
 * asserts to a counter and empties the toolkit's record of message boxes before each test. Where
 * an error box is expected, its answer is queued before the call that shows it.
 */
#include "commons/bitmapfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"

namespace {

// The same text is expected for a refused file, a missing one and missing bits.
constexpr char kNoBitmap[] = "Kein Bitmap gefunden.";

// Stores the low byte first, as bitmap files do. The bytes must already exist: neither this nor
// Put32 lengthens the string.
void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A bitmap file byte by byte: file header, 40-byte header, `entries` colour-table entries (entry i is
// grey i; fewer than the depth's full table are stated as the colours used), then the rows, each byte of row r and column c being r * 16 + c.
std::string BitmapFile(int width, int height, int bits, int entries) {
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 *
  // 4 gives 16 bytes.
  const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
  // The file header takes 14 bytes and the info header 40, which makes 54; each table entry adds
  // 4.
  const size_t offset = 54 + static_cast<size_t>(entries) * 4;
  std::string bytes(offset + rowBytes * static_cast<size_t>(height), '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  // Offset 2 states the file's length, 10 the start of the rows and 14 the size of the info
  // header; the tests below alter these same offsets.
  Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  Put32(bytes, 10, static_cast<uint32_t>(offset));
  Put32(bytes, 14, 40);
  Put32(bytes, 18, static_cast<uint32_t>(width));
  Put32(bytes, 22, static_cast<uint32_t>(height));
  Put16(bytes, 26, 1);
  Put16(bytes, 28, static_cast<uint32_t>(bits));
  if (bits <= 8 && entries < (1 << bits)) Put32(bytes, 46, static_cast<uint32_t>(entries));  // colours used
  for (int i = 0; i < entries; ++i) {
    // An entry's fourth byte is reserved and stays 0.
    for (int c = 0; c < 3; ++c) bytes[54 + static_cast<size_t>(i) * 4 + static_cast<size_t>(c)] = static_cast<char>(i);
  }
  for (size_t r = 0; r < static_cast<size_t>(height); ++r) {
    for (size_t c = 0; c < rowBytes; ++c) bytes[offset + r * rowBytes + c] = static_cast<char>(r * 16 + c);
  }
  return bytes;
}

// Two bytes of the pixel offset are enough here, as the largest is 54 + 1024 = 1078, stored as 36
// 04. The casts through uint8_t keep a byte above 127 from turning negative.
std::string Rows(const std::string& file) { return file.substr(static_cast<size_t>(static_cast<uint8_t>(file[10])) | (static_cast<size_t>(static_cast<uint8_t>(file[11])) << 8)); }

class Depths : public CBitmapFile {
 public:
  using CBitmapFile::GetColorNumber;
};

int g_bitmapFileAsserts = 0;
int CountBitmapFileAssert(const char*, LONG, BOOL) {
  ++g_bitmapFileAsserts;
  return 0;
}

class BitmapFileTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // Taking the records also empties them, so nothing left by an earlier test is counted in this
    // one.
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
    g_bitmapFileAsserts = 0;
    previousHook = KvtSetAssertHook(&CountBitmapFileAssert);
  }
  void TearDown() override {
    // The hook is global and would otherwise keep counting after the fixture is gone.
    KvtSetAssertHook(previousHook);
    uitest::ClearScripts();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    testsupport::WriteBytes(folder / name, bytes);
    return folder / name;
  }
  // The error boxes shown since the last call, as "text|icon".
  static std::vector<std::string> ErrorBoxes() {
    std::vector<std::string> seen;
    for (const auto& box : uitest::TakeMessageBoxes()) {
      seen.push_back(std::string(box.text.GetString()) + ((box.type & MB_ICONERROR) == MB_ICONERROR ? "|error" : "|plain"));
    }
    return seen;
  }
  testsupport::TempFolder folder{"bitmapfile"};
  KvtAssertHook previousHook = nullptr;
};

TEST_F(BitmapFileTest, ValidFilesLoadWithTheirRows) {
  // The last case has 4 of 256 possible colours, so its rows begin at 54 + 16 = 70 instead of
  // 1078, and the reader has to go by the stated number.
  struct Case {
    int bits;
    int entries;
  } cases[] = {{24, 0}, {8, 256}, {8, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.entries << " entries");
    const std::string file = BitmapFile(5, 3, c.bits, c.entries);
    CBitmapFile bitmap;
    ASSERT_EQ(bitmap.LoadBitmapA(Write("valid.bmp", file).c_str()), 1);
    BITMAP description{};
    ASSERT_NE(bitmap.GetBitmap(&description), 0);
    EXPECT_EQ(description.bmWidth, 5);
    EXPECT_EQ(description.bmHeight, 3);
    EXPECT_EQ(description.bmBitsPixel, c.bits);
    const std::string rows = Rows(file);
    std::string back(rows.size(), '\0');
    // The padding comes back as well: three rows take 48 bytes at 24 bits and 24 bytes at 8 bits.
    EXPECT_EQ(bitmap.GetBitmapBits(static_cast<DWORD>(back.size()), back.data()), rows.size());
    EXPECT_EQ(back, rows);
    // Without a buffer nothing is copied, and the count says so.
    EXPECT_EQ(bitmap.GetBitmapBits(4, nullptr), 0u);
  }
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(BitmapFileTest, RefusedFilesAreReportedAndKeepThePreviousBitmap) {
  const std::string good = BitmapFile(4, 2, 24, 0);
  // Copies the good file and overwrites one field, so that a refusal can be traced to that field.
  auto with = [&good](size_t at, uint32_t value, bool dword = true) {
    std::string bytes = good;
    if (dword) {
      Put32(bytes, at, value);
    } else {
      Put16(bytes, at, value);
    }
    return bytes;
  };
  std::string core = good;
  // 12 is the size of the older core header, which the reader does not take.
  Put32(core, 14, 12);
  std::string shortRows = good.substr(0, good.size() - 1);
  // The stated length shrinks with the file; otherwise that mismatch alone would be a reason to
  // refuse it, and the short row would go untested.
  Put32(shortRows, 2, static_cast<uint32_t>(shortRows.size()));
  std::string tableTooLong = BitmapFile(4, 2, 8, 256);
  Put32(tableTooLong, 10, 54 + 16);  // the pixel offset cuts the table's 1024 bytes
  std::string used = BitmapFile(4, 2, 8, 2);
  Put32(used, 46, 300);  // more colours used than an 8-bit table has
  // Each case breaks a different rule. At 24 bits a width of 0x7FFFFFFF needs more than 32 bits
  // for the row's length, so a wrapped product must not pass as a small one.
  const struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"stated size other than length", with(2, static_cast<uint32_t>(good.size() + 1))},
      {"core header", core},
      {"other kind", with(0, 0x4B50, false)},
      {"pixel offset before the headers' end", with(10, 50)},
      {"pixel offset beyond the file", with(10, static_cast<uint32_t>(good.size() + 4))},
      {"rows short", shortRows},
      {"zero width", with(18, 0)},
      {"zero height", with(22, 0)},
      {"negative width", with(18, static_cast<uint32_t>(-4))},
      {"overflowing size", with(18, 0x7FFFFFFF)},
      {"run-length rows", with(30, 1)},
      {"colour table beyond the offset", tableTooLong},
      {"too many colours", used},
      {"shorter than a file header", good.substr(0, 10)},
      {"empty", std::string()},
  };

  CBitmapFile bitmap;
  ASSERT_EQ(bitmap.LoadBitmapA(Write("good.bmp", good).c_str()), 1);
  // A refused load must leave the object with this very handle, not merely with a similar bitmap.
  const HGDIOBJ previous = bitmap.m_hObject;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The box is modal, so its answer must be waiting before the load starts.
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(bitmap.LoadBitmapA(Write("bad.bmp", c.bytes).c_str()), 0);
    EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{std::string(kNoBitmap) + "|error"});
    EXPECT_EQ(bitmap.m_hObject, previous);
  }
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(bitmap.LoadBitmapA((folder / "missing.bmp").c_str()), 0);
  EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{std::string(kNoBitmap) + "|error"});
  EXPECT_EQ(bitmap.m_hObject, previous);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  // A bad file is the user's concern and gets a box; it must not count as a programming error.
  EXPECT_EQ(g_bitmapFileAsserts, 0);
}

TEST_F(BitmapFileTest, CreateBitmapFillsTheSectionOrReportsMissingBits) {
  // Rows of 8 bits, 3 wide: padded to 4 bytes.
  const unsigned char rows[] = {1, 2, 3, 0, 4, 5, 6, 0};
  CBitmapFile bitmap;
  ASSERT_EQ(bitmap.CreateBitmap(3, 2, 8, rows), 1);
  unsigned char back[8] = {};
  EXPECT_EQ(bitmap.GetBitmapBits(sizeof back, back), sizeof back);
  EXPECT_EQ(std::memcmp(back, rows, sizeof rows), 0);
  // A count beyond the pixel memory copies only what it holds.
  unsigned char wide[16];
  std::memset(wide, 0xEE, sizeof wide);
  EXPECT_EQ(bitmap.SetBitmapBits(sizeof wide, wide), 8u);
  EXPECT_EQ(bitmap.GetBitmapBits(sizeof wide, wide), 8u);
  // Two rows of 4 bytes make 8, so of the 16 bytes offered the rest keeps its filler.
  EXPECT_EQ(wide[8], 0xEE);
  EXPECT_EQ(bitmap.SetBitmapBits(4, nullptr), 0u);
  EXPECT_EQ(static_cast<HBITMAP>(bitmap), bitmap.m_hObject);
  EXPECT_EQ(CBitmapFile::FromHandle(bitmap)->m_hObject, bitmap.m_hObject);

  // Without bits the section is made and stays, unfilled, and the user is told.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(bitmap.CreateBitmap(4, 4, 24, nullptr), 0);
  EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{std::string(kNoBitmap) + "|error"});
  BITMAP description{};
  ASSERT_NE(bitmap.GetBitmap(&description), 0);
  // The earlier bitmap was 3 wide at 8 bits, so these values belong to the new section although
  // the call returned 0.
  EXPECT_EQ(description.bmWidth, 4);
  EXPECT_EQ(description.bmBitsPixel, 24);

  // A depth outside the list asserts and makes nothing.
  EXPECT_EQ(bitmap.CreateBitmap(4, 4, 12, rows), 0);
  EXPECT_EQ(g_bitmapFileAsserts, 1);
}

TEST_F(BitmapFileTest, ColourTableEntriesByDepth) {
  Depths depths;
  // Up to 8 bits the table has two to the power of the depth entries; deeper pixels carry their
  // colour themselves and need none.
  const std::pair<WORD, int> cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
  for (const auto& [bits, entries] : cases) EXPECT_EQ(depths.GetColorNumber(bits), entries) << bits;
  EXPECT_EQ(g_bitmapFileAsserts, 0);
  // An unlisted depth gives 0 just as 24 does, so only the assert tells the two apart.
  EXPECT_EQ(depths.GetColorNumber(2), 0);
  EXPECT_EQ(g_bitmapFileAsserts, 1);
}

}  // namespace
