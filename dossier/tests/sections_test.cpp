/*
 * Covers the settings text in two layers: CSections on a text given in memory, with typed look-ups
 * and sections added and removed, and CFileSections, which fills the same kind of text from a
 * file. Read reports through its result whether the key was found and passes the value, or the
 * default, through its reference argument. Most expectations concern limits: values too large for
 * their type, short buffers, the text's capacity and the length of the kept file name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "dossier/sections.h"
#include "testsupport/tempfolder.h"

namespace {

TEST(Sections, TypedLookUps) {
  CSections s;
  s.SetContents("[General]\r\nName=x\r\n[Net]\r\n  Port = 80\r\nDevice=COM1\r\nBig=70000\r\nMinus=-1\r\n"
                "Gain = 2.5e-1\r\nEmpty=\r\n[Other]\r\nPort=9\r\n");
  struct {
    const char* section;
    const char* key;
    UINT defaultValue;
    int found;
    UINT value;
  } uints[] = {
      {"Net", "port", 0, 1, 80},  {"net", "Por", 7, 0, 7},  {"NET", "PORT", 0, 1, 80},
      {"Other", "Port", 0, 1, 9}, {"Missing", "Port", 3, 0, 3},
  };
  for (const auto& c : uints) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    // A value that is neither a default nor in the text, so a look-up that leaves the variable
    // alone is noticed.
    UINT value = 12345;
    EXPECT_EQ(s.Read(c.section, c.key, value, c.defaultValue), c.found);
    EXPECT_EQ(value, c.value);
  }

  WORD word = 0;
  EXPECT_EQ(s.Read("Net", "Big", word, WORD{1}), 1);
  // 70000 is held at 65535; cutting it to 16 bits would have given 4464.
  EXPECT_EQ(word, 0xFFFF);
  EXPECT_EQ(s.Read("Net", "Minus", word, WORD{1}), 1);
  EXPECT_EQ(word, 0xFFFF);
  int minus = 0;
  EXPECT_EQ(s.Read("Net", "Minus", minus, 0), 1);
  EXPECT_EQ(minus, -1);
  double gain = 0;
  EXPECT_EQ(s.Read("Net", "Gain", gain, 0.0), 1);
  EXPECT_DOUBLE_EQ(gain, 0.25);

  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(s.Read("Net", "Device", buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer, 5), "COM1#");  // four characters, no terminator
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(s.Read("Net", "Empty", buffer, sizeof buffer), 1);
  // The key counts as found, yet an empty value writes nothing at all, not even a terminator.
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(s.Read("Net", "Nothing", buffer, sizeof buffer), 0);
  // A value longer than the caller's buffer is cut to it.
  char small[2] = {'#', '#'};
  char guard = '#';
  EXPECT_EQ(s.Read("Net", "Device", small, 2), 1);
  EXPECT_EQ(std::string(small, 2), "CO");
  EXPECT_EQ(guard, '#');
}

TEST(Sections, CreateAndDeleteSectionsInMemory) {
  CSections s;
  s.SetContents("x");
  // The missing line end is added, so that a section created next starts on a line of its own.
  EXPECT_STREQ(s.GetContents(), "x\n");
  EXPECT_FALSE(s.IsModified());
  EXPECT_EQ(s.CreateSection("A"), 1);
  EXPECT_STREQ(s.GetContents(), "x\n[A]\n");
  EXPECT_TRUE(s.IsModified());
  EXPECT_EQ(s.DeleteSection("a"), 1);
  EXPECT_STREQ(s.GetContents(), "x\n");
  EXPECT_EQ(s.DeleteSection("A"), 0);

  // A section that would overflow the capacity is refused.
  std::string full(CSections::kCapacity - 4, 'y');
  s.SetContents(full.c_str());
  // Four characters below the capacity remain, but "[AB]" and its line end need five.
  EXPECT_EQ(s.CreateSection("AB"), 0);
  // A text beyond the capacity keeps its first characters.
  std::string huge(CSections::kCapacity + 100, 'z');
  s.SetContents(huge.c_str());
  EXPECT_EQ(std::strlen(s.GetContents()), static_cast<size_t>(CSections::kCapacity));
}

TEST(FileSections, OpenLoadsTheWholeFileAndKeepsAShortName) {
  testsupport::TempFolder folder("qm-sections");
  const std::string longName = std::string(80, 'n') + ".ini";
  const std::string path = folder / longName;
  std::string text = "[Net]\r\nPort=80\r\n";
  // Pads the text to exactly 3000 bytes, with 2 taken off for the closing line end.
  text += std::string(3000 - text.size() - 2, 'c') + "\r\n";
  ASSERT_EQ(text.size(), 3000u);
  std::ofstream(path, std::ios::binary) << text;

  CFileSections file;
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(file.Open(path.c_str()), 1);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(std::strlen(file.GetContents()), 3000u);
  // Only the first 64 characters of the path are kept, although the file was opened by its full
  // name.
  EXPECT_EQ(std::string(file.GetFileName()), path.substr(0, 64));
  UINT port = 0;
  EXPECT_EQ(file.Read("Net", "Port", port, 0), 1);
  EXPECT_EQ(port, 80u);

  // An empty file is an empty text; a missing one fails; one beyond the capacity fails.
  const std::string empty = folder / "empty.ini";
  std::ofstream(empty).close();
  EXPECT_EQ(file.Open(empty.c_str()), 1);
  EXPECT_STREQ(file.GetContents(), "");
  EXPECT_EQ(file.Open((folder / "missing.ini").c_str()), 0);
  // The failed Open also ends the earlier open state.
  EXPECT_FALSE(file.IsOpen());
  const std::string big = folder / "big.ini";
  // One byte more than the capacity: a file is refused where SetContents would cut the text.
  std::ofstream(big, std::ios::binary) << std::string(CSections::kCapacity + 1, 'b');
  EXPECT_EQ(file.Open(big.c_str()), 0);
}

}  // namespace
