// The application mode in the user's "KvDBase.Ini".
#include "archivist/catalog/database/quilmaramodes.h"

#include <gtest/gtest.h>

#include "archivist/testsupport/catalogtest.h"

namespace {

class QuilmaraModes : public cattest::CatalogueTest {};

TEST_F(QuilmaraModes, StoredModeReadsAndWrites) {
  // No file, then a file without the key: the full mode.
  EXPECT_EQ(CQuilmaraModes::GetMode(), 0u);
  EXPECT_EQ(CQuilmaraModes::IsFull(), 1);
  WriteKvDBase("Database", "DbConnectStr", "SRV$EEG");
  EXPECT_EQ(CQuilmaraModes::GetMode(), 0u);
  EXPECT_EQ(CQuilmaraModes::IsFull(), 1);

  // Full comes last because mode 0 is also what a missing key reads as: set after Sleep, it passes
  // only if it replaces the stored 3.
  struct Case {
    int (*set)();
    int (*is)();
    UINT mode;
    const char* name;
  } cases[] = {{CQuilmaraModes::SetRoutineEEG, CQuilmaraModes::IsRoutineEEG, 1, "Routine EEG"},
               {CQuilmaraModes::SetLTM, CQuilmaraModes::IsLTM, 2, "LTM"},
               {CQuilmaraModes::SetSleep, CQuilmaraModes::IsSleep, 3, "Schlaf"},
               {CQuilmaraModes::SetFull, CQuilmaraModes::IsFull, 0, "Voll"}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.set(), 1) << c.name;
    EXPECT_EQ(c.is(), 1) << c.name;
    EXPECT_EQ(CQuilmaraModes::GetMode(), c.mode);
    // 0xFFFFFFFF asks for the name of the stored mode, so it must match the name looked up by
    // number on the next line.
    EXPECT_STREQ(CQuilmaraModes::GetModeAsString(0xFFFFFFFF), c.name);
    EXPECT_STREQ(CQuilmaraModes::GetModeAsString(c.mode), c.name);
  }
  EXPECT_STREQ(ReadKvDBase("Database", "DbConnectStr"), "SRV$EEG") << "the rest of the file stays";
  // 4 is one past the highest mode, 3, and gives an empty name.
  EXPECT_STREQ(CQuilmaraModes::GetModeAsString(4), "");
  EXPECT_EQ(CQuilmaraModes::GetMaxMode(), 3u);

  // A stored 7 reads as the full mode and is rewritten so; SetMode(9) stores 0.
  WriteKvDBase("Quilmara Modes", "Current Mode", "7");
  // The read itself rewrites the file, so it has to run before the stored text is checked.
  EXPECT_EQ(CQuilmaraModes::GetMode(), 0u);
  EXPECT_STREQ(ReadKvDBase("Quilmara Modes", "Current Mode"), "0");
  // Stores 2 first; otherwise the 0 left by the previous step would satisfy the check after
  // SetMode(9).
  ASSERT_EQ(CQuilmaraModes::SetLTM(), 1);
  cattest::ReportCounter reports;
  // An out-of-range mode still returns 1.
  EXPECT_EQ(CQuilmaraModes::SetMode(9), 1);
  EXPECT_STREQ(ReadKvDBase("Quilmara Modes", "Current Mode"), "0");
  EXPECT_EQ(reports.Reports(), 0);
}

}  // namespace
