// Saved record sets: a file that was not written by Save, or was cut short, is refused with the offset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbtest.h"
#include "platform/data/rowstore.h"
#include "testsupport/tempfolder.h"

using namespace Ado;

namespace {

// Least significant byte first, so U32(10) gives the bytes 0A 00 00 00. The braced list makes a
// four-character string that keeps its zero bytes.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// One text column "N" and one row holding "ab".
std::string ValidFile() {
  // The last seven bytes are the one value: its kind, four bytes of length and two of text. The
  // damaged cases below cut and replace at that boundary.
  return "QMRSET01" + U32(1) + U32(1) + "N" + U32(adVarWChar) + U32(10) + std::string(1, '\1') + U32(1) +
         std::string(1, char(Value::Text)) + U32(2) + "ab";
}

}  // namespace

TEST(SavedSet, RefusesDamagedFiles) {
  testsupport::TempFolder dir("qmdata");
  std::string path = dir / "set";
  struct Case {
    std::string bytes;
    const char* complaint;  // null: accepted
  } cases[] = {
      {ValidFile(), nullptr},
      {"QMRSET02" + ValidFile().substr(8), "signature"},
      {ValidFile().substr(0, ValidFile().size() - 1), "ends early"},
      {ValidFile() + "x", "after the last row"},
      {"QMRSET01" + U32(0xFFFFFFF0), "column count"},
      {ValidFile().substr(0, ValidFile().size() - 7) + std::string(1, '\x09') + U32(2) + "ab", "kind"},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // ReadRowFile opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    try {
      auto data = detail::ReadRowFile(CString(path.c_str()));
      EXPECT_EQ(c.complaint, nullptr);
      ASSERT_EQ(data.rows.size(), 1u);
      EXPECT_EQ(data.columns[0].name, "N");
      EXPECT_EQ(data.rows[0][0].AsText(), "ab");
    } catch (const ComError& e) {
      // Fatal, because the Find below needs a text to look for.
      ASSERT_NE(c.complaint, nullptr) << e.Description().GetString();
      EXPECT_NE(e.Description().Find(c.complaint), -1) << e.Description().GetString();
      EXPECT_NE(e.Description().Find("offset"), -1);
    }
  }
}
