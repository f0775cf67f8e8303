/*
 * Checks the buffered text file class by comparing what it reads and writes with the raw bytes on
 * disk. The fixture's helpers use plain C streams in binary mode for those bytes, so the class
 * under test is never its own witness. Text mode turns a line feed into CR LF on writing and back
 * on reading; binary mode leaves bytes alone. Since writes are buffered, a test closes the file,
 * often by ending a scope, before it looks at the disk.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/file.h"
#include "testsupport/tempfolder.h"

namespace {

using Lines = std::vector<std::string>;

class StdioFileTest : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_temp.path();
    m_path = m_dir + "/text.txt";
  }

  // The marker text keeps a missing file apart from an empty one in a failed comparison.
  std::string Bytes() const {
    std::string out;
    FILE* f = std::fopen(m_path.c_str(), "rb");
    if (!f) return "<missing>";
    int c;
    while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
    std::fclose(f);
    return out;
  }
  void SetBytes(const std::string& bytes) const {
    FILE* f = std::fopen(m_path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // ReadString reports whether a line was read, not whether it has text, so empty lines are
  // collected too.
  std::vector<std::string> ReadLines(UINT flags = CFile::modeRead) const {
    CStdioFile file(m_path.c_str(), flags);
    std::vector<std::string> lines;
    CString line;
    while (file.ReadString(line)) lines.push_back(line.GetString());
    return lines;
  }

  testsupport::TempFolder m_temp{"stdiofile"};
  std::string m_dir, m_path;
};

TEST_F(StdioFileTest, TextModeWritesCrLfAndReadsItBack) {
  {
    CStdioFile file(m_path.c_str(), CFile::modeCreate | CFile::modeWrite);
    // The literal is split after \xFC because the following "c" is a hex digit and would be taken
    // into the escape.
    file.WriteString("Montage 1\nR\xFC" "cken\n\n");
    file.WriteString("end");
  }
  EXPECT_EQ(Bytes(), "Montage 1\r\nR\xFC" "cken\r\n\r\nend");
  EXPECT_EQ(ReadLines(), (Lines{"Montage 1", "R\xFC" "cken", "", "end"}));
}

TEST_F(StdioFileTest, ReadingTranslatesOnlyCrLf) {
  struct Case {
    std::string onDisk;
    Lines text;
    Lines binary;
  } cases[] = {
      {"a\r\nb\rc\nd", {"a", "b\rc", "d"}, {"a\r", "b\rc", "d"}},
      {"tail\r", {"tail\r"}, {"tail\r"}},                      // a CR at the very end stays
      {"ab\x1A" "cd\r\n", {"ab"}, {"ab\x1A" "cd\r"}},          // CTRL+Z ends text
      {std::string(4095, 'x') + "\r\ny", {std::string(4095, 'x'), "y"}, {std::string(4095, 'x') + "\r", "y"}},
      {"\r\n\r\n", {"", ""}, {"\r", "\r"}},
  };
  // In the long case the CR is at offset 4095 and the LF at 4096, so the pair straddles a
  // 4096-byte boundary and must still be joined.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk.size() > 20 ? c.onDisk.substr(c.onDisk.size() - 10) : c.onDisk);
    SetBytes(c.onDisk);
    EXPECT_EQ(ReadLines(), c.text);
    EXPECT_EQ(ReadLines(CFile::modeRead | CFile::typeBinary), c.binary);
  }
}

TEST_F(StdioFileTest, BufferReadKeepsTheLineBreakAndStopsAtMax) {
  SetBytes("abcdef\r\ngh");
  CStdioFile file(m_path.c_str(), CFile::modeRead);
  // Five bytes hold four characters and the terminator: "abcd" fills it, "ef" ends with its line
  // break, and "gh" ends with the file.
  char buffer[5];
  std::vector<std::string> pieces;
  while (file.ReadString(buffer, sizeof buffer)) pieces.push_back(buffer);
  EXPECT_EQ(pieces, (Lines{"abcd", "ef\n", "gh"}));
}

TEST_F(StdioFileTest, BinaryModePassesBytesUnchanged) {
  {
    CStdioFile file(m_path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    file.WriteString("a\nb\r\n");
  }
  EXPECT_EQ(Bytes(), "a\nb\r\n");
}

TEST_F(StdioFileTest, PositionsAreFileOffsetsThroughTheBuffers) {
  CStdioFile file(m_path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
  file.WriteString("ab\ncd");
  EXPECT_EQ(file.GetPosition(), 6u);  // CR LF counts two
  EXPECT_EQ(file.GetLength(), 6u);    // still in the buffer, yet part of the file
  file.SeekToBegin();
  char buffer[3];
  // Three characters are delivered but four bytes consumed, which is why the position below is 4.
  ASSERT_EQ(file.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "ab\n");
  EXPECT_EQ(file.GetPosition(), 4u);
  // Replaces the "c" at offset 4 and moves to 5. One step back is 4 again, and from there just "X"
  // and "d" remain.
  file.Write("X", 1);  // overwrites at the caller's position, not at the end of the read-ahead
  EXPECT_EQ(file.Seek(-1, CFile::current), 4u);
  ASSERT_EQ(file.Read(buffer, 3), 2u);
  EXPECT_EQ(std::string(buffer, 2), "Xd");
  file.Close();
  EXPECT_EQ(Bytes(), "ab\r\nXd");
}

TEST(StdioFileClose, PendingTextThatCannotBeWrittenFailsTheClose) {
  // This Linux device can be opened for writing but fails every write as if the disk were full.
  CStdioFile file("/dev/full", CFile::modeWrite | CFile::shareDenyNone);
  file.WriteString("buffered\n");  // nothing reaches the device yet
  // Stays -1 if Close throws nothing, so a silently lost write fails the test.
  int cause = -1;
  try {
    file.Close();
  } catch (CFileException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CFileException::diskFull);
  EXPECT_FALSE(file.IsOpen());  // closed all the same
}

}  // namespace
