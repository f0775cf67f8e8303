/*
 * Checks the recording configuration against a profile in a temporary folder. A test places text
 * in the opened configuration with SetContents, runs one operation, and judges it by the return
 * value and by the whole text from GetContents. The case that ends the process runs in a helper
 * program instead, whose exit status and output are compared.
 */
#include "auxio/recconfig.h"

#include <gtest/gtest.h>
#include <string>

#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

// The profile of the recording program, opened in a folder of its own.
class RecordingProfile : public ::testing::Test {
 protected:
  void Open(CRecordConfiguration& configuration, const char* contents) {
    ASSERT_EQ(configuration.Open((m_folder.path() + "/capturon.ini").c_str(), FALSE), 1);
    configuration.SetContents(contents);
  }
  testsupport::TempFolder m_folder{"auxiocfg"};
};

// A version other than 1.0 gives 0. A profile without a [Version] section counts as compatible,
// and the check itself adds the section with Major=1 and Minor=0.
TEST_F(RecordingProfile, OnlyVersionOnePointZeroIsCompatible) {
  struct Case {
    const char* contents;
    int compatible;
    const char* written;  // a text the profile holds afterwards
  } cases[] = {
      {"[Version]\nMajor=1\nMinor=1\n", 0, "Minor=1"},
      {"[Version]\nMajor=2\nMinor=0\n", 0, "Major=2"},
      {"[Version]\nMajor=1\nMinor=0\n", 1, "Minor=0"},
      {"[Other]\nx=1\n", 1, "[Version]\nMajor=1\nMinor=0\n"},
  };
  for (const Case& c : cases) {
    CRecordConfiguration configuration;
    Open(configuration, c.contents);
    EXPECT_EQ(configuration.CompatibleIniVersion(), c.compatible) << c.contents;
    EXPECT_NE(std::string(configuration.GetContents()).find(c.written), std::string::npos) << c.contents;
  }
}

TEST_F(RecordingProfile, DefaultsReplaceEverything) {
  CRecordConfiguration configuration;
  // Both the foreign section and the 99 must be gone afterwards, so defaults merely merged into
  // the old text would fail.
  Open(configuration, "[Other]\nx=1\n[System Information]\nLow Loading=99\n");
  ASSERT_EQ(configuration.BuildDefaultConfigFile(), 1);
  const std::string text = configuration.GetContents();
  EXPECT_EQ(text.find("[Other]"), std::string::npos);
  EXPECT_EQ(text.find("06="), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so [Comments] must come
  // first.
  EXPECT_EQ(text.rfind("[Comments]\n00=**************Description of the capturon ini file", 0), 0u);
  EXPECT_NE(text.find("05=     and then disconnecting it\n07=Cutoff Mb Cycle"), std::string::npos);
  EXPECT_NE(text.find("[Version]\nMajor=1\nMinor=0\n"), std::string::npos);
  EXPECT_NE(text.find("Low Loading=10\n"), std::string::npos);
  EXPECT_NE(text.find("LOG Directory=c:\\quilmara\\log\\\n"), std::string::npos);
  EXPECT_NE(text.find("Max Detection Number=16000\nFlush Time Cycle=00:01:00.000"), std::string::npos);
  EXPECT_EQ(configuration.CompatibleIniVersion(), 1);
  EXPECT_FLOAT_EQ(configuration.GetFloat("System Information", "Cutoff Mb Cycle"), 500000.0f);
}

TEST_F(RecordingProfile, AMissingFloatEndsTheProgram) {
  std::string output;
  const testsupport::ChildEnd end = testsupport::RunProgram(
      {testsupport::BuildProgram("auxio_recconfig_helper"), m_folder.path() + "/capturon.ini"}, &output);
  ASSERT_TRUE(end.exited);
  // Status 3 differs from the helper's own returns 0, 64 and 65, so it proves that the missing
  // setting ended the process.
  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(output, "value=10.0\ntext=Profil wird gelesen \nUm RECCFG 76\n");
}

}  // namespace
