/*
 * Checks the program's configuration through the files it keeps: a test writes an ini text or sets
 * values, lets CAppCfg load or save, and compares what a getter, a second CAppCfg or the raw file
 * then shows. The fixture deletes the ini files before a test, so what is read comes from that
 * test or from the defaults. Accessors called with an index or type out of range are expected to
 * report under "APPCFG" and to answer a neutral value.
 */
#include "tracescope/shell/appcfg.h"

#include <fstream>
#include <sstream>
#include <string>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "shelltest.h"
#include "testsupport/tempfolder.h"
#include "tracescope/shell/sigapp.h"

namespace {

// The configuration on a user folder of the test's own.
class AppCfgTest : public testing::Test {
 protected:
  // The application object already exists here, being a member of the fixture, but the tests call
  // Load or Save only after the files are gone. A file that does not exist makes remove fail,
  // which does not matter.
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    user = KvtGetUserPath();
    for (const char* name : {"hwsetup.ini", "glancer.ini"}) std::remove(shelltest::Native(user + name).c_str());
    std::remove(shelltest::Native(CAppCfg::ProgramIniPath()).c_str());
  }
  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk before a following Load.
  void WriteProgramIni(const std::string& text) const {
    std::ofstream(shelltest::Native(CAppCfg::ProgramIniPath()), std::ios::binary) << text;
  }
  // A file that cannot be opened gives an empty string, so a search for an expected text then
  // fails.
  std::string ReadFile(const CString& path) const {
    std::ifstream in(shelltest::Native(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CSigApp app;
  CString user;
};

TEST_F(AppCfgTest, AFreshUserFolderGivesEveryDefault) {
  CAppCfg& cfg = app.GetAppCfg();
  cfg.Load();
  EXPECT_EQ(cfg.GetQuickStagingOn(), 1);
  EXPECT_EQ(cfg.GetTimeLineInterval(), 1.0);
  EXPECT_EQ(cfg.GetMaximumTimelines(), 20u);
  EXPECT_EQ(cfg.GetRulerTicksPerSecond(), 5);
  EXPECT_EQ(cfg.GetPauseLength(), 1000);
  EXPECT_EQ(cfg.GetChannelBarStyle(), 17);
  EXPECT_EQ(cfg.GetTypeForSensitivity(), 1u);
  EXPECT_EQ(cfg.GetTimeScaleTypeMMs(), 1);
  EXPECT_EQ(cfg.GetLastTimeScaleUsed(), 10);
  // A third has no exact binary form, hence the comparison with a tolerance; 7.5 has one and is
  // compared exactly below.
  EXPECT_FLOAT_EQ(cfg.GetGoToCursorPoz(), 1.0f / 3.0f);
  EXPECT_EQ(cfg.GetColorTraces(), 1);
  EXPECT_STREQ(cfg.GetFileOpenDirectory(), "D:\\ZoroVoz");
  EXPECT_EQ(cfg.GetStageWatermarkColor(), 0xEBEBEBu);
  EXPECT_EQ(cfg.GetGridColor(), 0x7300E6u);
  EXPECT_EQ(cfg.GetNotchType(), 1u);
  EXPECT_EQ(cfg.GetWatermarkOn(), 0);
  EXPECT_EQ(cfg.GetShowArrow(), 1);
  EXPECT_EQ(cfg.GetDrawAllSamples(), 1);
  EXPECT_EQ(cfg.GetSensitivity(1), 7.5f);
  EXPECT_EQ(cfg.GetSensitivity(30), 7.5f);
  // The default sensitivity has a sign that depends on the channel type: positive for types 1 and
  // 30, negative for 22.
  EXPECT_EQ(cfg.GetSensitivity(22), -7.5f);
  EXPECT_EQ(cfg.GetWidthNormal(5), 1);
  EXPECT_STREQ(cfg.GetLFPerType(32), "<NONE>");
  const WORD mms[] = {10, 15, 20, 30, 40, 50};
  // ASSERT rather than EXPECT, so that a wrong count ends the test before the loop asks for
  // entries that are not there.
  ASSERT_EQ(cfg.GetNumMMSecTimeScales(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cfg.GetMMSecTimeScaleAt(i), mms[i]);
  const WORD pages[] = {5, 10, 15, 18, 20, 30, 60, 90, 120, 150, 180};
  ASSERT_EQ(cfg.GetNumSecPgTimeScales(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(cfg.GetSecPgTimeScaleAt(i), pages[i]);
  EXPECT_EQ(cfg.GetFilterPerChannelCount(), 0);
}

TEST_F(AppCfgTest, StoredValuesReadAsTheirTypesAllow) {
  const struct {
    const char* ini;
    int stages;
    WORD scale2;
  } cases[] = {
      // A missing "DisplayStagesOn" keeps its own default beside a stored "DisplaySectionsOn".
      {"[Trace-View]\nDisplaySectionsOn=0\nTimeScaleTypeMMs=0\n", 1, 30},
      // A word above 65535 reads as 65535.
      {"[Trace-View]\nTimeScale2=90000\nTimeScaleTypeMMs=0\n", 1, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteProgramIni(c.ini);
    CAppCfg cfg;
    cfg.Load();
    EXPECT_EQ(cfg.GetDisplayStagesOn(), c.stages);
    // Index 1 is the second recent scale, stored as "TimeScale2". The first case does not store it
    // and gets the default 30; the second stores 90000 and gets 65535.
    EXPECT_EQ(cfg.GetRecentTimeScale(FALSE, 1), c.scale2);
  }
}

// A value already in the list changes places with the first: 180 turns 10, 30, 90, 180 into 180,
// 30, 90, 10. A new value pushes the others back and the last drops out: 20 gives 20, 10, 30, 90.
TEST_F(AppCfgTest, RecentTimeScalesMoveToTheFrontAndReadAscending) {
  const struct {
    WORD value;
    WORD expected[4];
  } cases[] = {{90, {90, 30, 10, 180}}, {20, {20, 10, 30, 90}}, {10, {10, 30, 90, 180}}, {180, {180, 30, 90, 10}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CAppCfg cfg;
    cfg.SetTimeScaleTypeMMs(FALSE);
    const WORD start[] = {10, 30, 90, 180};
    for (int i = 0; i < 4; ++i) cfg.SetRecentTimeScale(FALSE, i, start[i]);
    cfg.SortSecPgTimeScales();
    cfg.MoveTimeScaleToFront(c.value);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cfg.GetRecentTimeScale(FALSE, i), c.expected[i]) << i;
  }
  CAppCfg cfg;
  // Stored out of order on purpose: GetTimeScale answers by rank, so index 1 gives 10 although 20
  // was stored there.
  const WORD recent[] = {5, 20, 10, 30};
  for (int i = 0; i < 4; ++i) cfg.SetRecentTimeScale(TRUE, i, recent[i]);
  cfg.SetTimeScaleTypeMMs(TRUE);
  EXPECT_EQ(cfg.GetTimeScale(0), 5);
  EXPECT_EQ(cfg.GetTimeScale(1), 10);
  EXPECT_EQ(cfg.GetTimeScale(3), 30);
  shelltest::ReportedAssertions reports;
  // Four recent scales make 0 to 3 the valid indexes; 4 and -1 answer 0 and report once each.
  EXPECT_EQ(cfg.GetTimeScale(4), 0);
  EXPECT_EQ(cfg.GetTimeScale(-1), 0);
  EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"APPCFG", "APPCFG"}));
}

// Labels are compared with case. The second call for "Fp1" overwrites the first record in its
// place, while "fp1" gets a record of its own.
TEST_F(AppCfgTest, FiltersPerChannelKeepOneRecordPerExactLabel) {
  CAppCfg& cfg = app.GetAppCfg();
  cfg.SetFilterPerChannel("Fp1", "0.5 Hz", "35 Hz", 0);
  cfg.SetFilterPerChannel("Fp1", "1 Hz", "70 Hz", 1);
  cfg.SetFilterPerChannel("fp1", "<NONE>", "<NONE>", 0);
  ASSERT_EQ(cfg.GetFilterPerChannelCount(), 2);
  EXPECT_EQ(cfg.GetFilterPerChannelAt(0).strLabel, "Fp1");
  EXPECT_EQ(cfg.GetFilterPerChannelAt(0).strLowFilter, "1 Hz");
  EXPECT_EQ(cfg.GetFilterPerChannelAt(0).strHighFilter, "70 Hz");
  EXPECT_EQ(cfg.GetFilterPerChannelAt(0).nNotch, 1);
  EXPECT_EQ(cfg.GetFilterPerChannelAt(1).strLabel, "fp1");

  // Save rewrites the section from scratch: a record of an earlier file does not survive.
  WriteProgramIni("[FilterPerLabel]\nFilterPerChSet_Size=3\nLabelPerCh2=Oz\nLFPerChan2=1 Hz\n");
  cfg.Save();
  CAppCfg read;
  read.Load();
  ASSERT_EQ(read.GetFilterPerChannelCount(), 2);
  EXPECT_EQ(read.GetFilterPerChannelAt(0).strLabel, "Fp1");
  EXPECT_EQ(read.GetFilterPerChannelAt(1).strLabel, "fp1");
  // The raw text is searched because reading back would not show a leftover: with a stored count
  // of 2, an old "LabelPerCh2" would simply not be read.
  const std::string text = ReadFile(CAppCfg::ProgramIniPath());
  EXPECT_EQ(text.find("Oz"), std::string::npos);
  EXPECT_NE(text.find("LabelPerCh0=Fp1"), std::string::npos);
}

TEST_F(AppCfgTest, ChannelBarStyleZeroIsSeventeenOnlyInTheBrowseEdition) {
  CAppCfg& cfg = app.GetAppCfg();
  cfg.SetChannelBarStyle(0);
  EXPECT_EQ(cfg.GetChannelBarStyle(), 0);
  cfg.SetChannelBarStyle(3);
  EXPECT_EQ(cfg.GetChannelBarStyle(), 3);
  // The edition comes from the program's name; the rule is the configuration's own.
  EXPECT_EQ(CSigApp::DocResourceFor(TRUE, -1), 4u);
}

TEST_F(AppCfgTest, PerTypeAccessorsOutsideTheTypesReportAndTouchNothing) {
  CAppCfg& cfg = app.GetAppCfg();
  shelltest::ReportedAssertions reports;
  // 0 and 33 lie directly beside the valid types 1 to 32, where an index off by one would show.
  for (int type : {0, 33, -1, 1000}) {
    SCOPED_TRACE(type);
    cfg.SetSensitivity(type, 99.0f);
    cfg.SetLFPerType(type, "x");
    cfg.SetNotchPerType(type, 1);
    EXPECT_EQ(cfg.GetSensitivity(type), 0.0f);
    EXPECT_STREQ(cfg.GetHFPerType(type), "");
    EXPECT_EQ(cfg.GetGridOn(type), 0);
  }
  // Four types times six accessor calls, each reporting once.
  EXPECT_EQ(reports.Sources().size(), 24u);
  for (const std::string& source : reports.Sources()) EXPECT_EQ(source, "APPCFG");
  // The types next to the refused ones still hold their defaults, so the setters did not write
  // into a neighbour.
  EXPECT_EQ(cfg.GetSensitivity(32), -7.5f);
  EXPECT_EQ(cfg.GetSensitivity(1), 7.5f);
  EXPECT_EQ(cfg.GetNotchPerType(1), 0);
}

// A stored count is an upper limit only. In the first case 2147483647 filters shrink to the two
// present, and a count of 1000000 page scales to the single entry, though its index is 999999.
// Negative counts give empty lists. A missing count is different: the third case has no
// "NumSecPgTimeScales" and gets the 11 default scales.
TEST_F(AppCfgTest, StoredCountsAreBoundedByTheEntriesTheFileHolds) {
  const struct {
    const char* ini;
    INT_PTR filters;
    int mms;
    int pages;
  } cases[] = {
      {"[FilterPerLabel]\nFilterPerChSet_Size=2147483647\nLabelPerCh0=Fp1\nLabelPerCh1=Fp2\n"
       "[Trace-View]\nNumMMSecTimeScales=2147483647\nTimeScaleMMSec_0=10\nTimeScaleMMSec_1=30\n"
       "NumSecPgTimeScales=1000000\nTimeScaleSecPg_999999=20\n",
       2, 2, 1},
      {"[FilterPerLabel]\nFilterPerChSet_Size=-5\nLabelPerCh0=Fp1\n[Trace-View]\nNumMMSecTimeScales=-1\n"
       "NumSecPgTimeScales=0\n",
       0, 0, 0},
      // Within the count, a missing entry key reads as the default.
      {"[FilterPerLabel]\nFilterPerChSet_Size=2\nLabelPerCh0=Fp1\nHFPerChan1=35 Hz\n[Trace-View]\nNumMMSecTimeScales=1\n", 2, 0, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteProgramIni(c.ini);
    CAppCfg cfg;
    cfg.Load();
    EXPECT_EQ(cfg.GetFilterPerChannelCount(), c.filters);
    EXPECT_EQ(cfg.GetNumMMSecTimeScales(), c.mms);
    EXPECT_EQ(cfg.GetNumSecPgTimeScales(), c.pages);
  }
  // The last case's file is still in place. Its record 0 has only a label and its record 1 only a
  // high filter, so the other fields show their defaults.
  CAppCfg cfg;
  cfg.Load();
  EXPECT_STREQ(cfg.GetFilterPerChannelAt(0).strLowFilter, "<NONE>");
  EXPECT_STREQ(cfg.GetFilterPerChannelAt(1).strHighFilter, "35 Hz");
  EXPECT_STREQ(cfg.GetFilterPerChannelAt(1).strLabel, "");
}

// The values differ from the defaults where the tests above show one, so a value that was not
// written would be noticed. Fractions such as 0.25 and 12.5 are exact in binary and can be
// compared without tolerance.
TEST_F(AppCfgTest, WhatSaveWritesReadsBackExactly) {
  CAppCfg& cfg = app.GetAppCfg();
  cfg.SetTimeLineInterval(0.25);
  cfg.SetGroupFileName("C:\\Gruppen\\Schlaf.grp");
  cfg.SetTimeScaleTypeMMs(FALSE);
  cfg.SetSensitivity(7, 12.5f);
  cfg.SetHFPerType(3, "70 Hz");
  cfg.SetZoomSettings(4, 0.5f, 0.25f, 0);
  cfg.SetNumMMSecTimeScales(2);
  cfg.SetMMSecTimeScaleAt(0, 25);
  // Above 32767, so a scale passing through a signed 16-bit number would come back changed.
  cfg.SetMMSecTimeScaleAt(1, 60000);
  cfg.SetBackgroundColor(0x123456);
  cfg.SetWatermarkOn(1);
  cfg.SetWheelScrollOnePage(0);
  cfg.SetDrawAllSamples(0);
  cfg.SetFilterPerChannel("C3", "", "<NONE>", 1);
  cfg.Save();
  CAppCfg read;
  read.Load();
  EXPECT_EQ(read.GetTimeLineInterval(), 0.25);
  EXPECT_STREQ(read.GetGroupFileName(), "C:\\Gruppen\\Schlaf.grp");
  EXPECT_EQ(read.GetTimeScaleTypeMMs(), 0);
  EXPECT_EQ(read.GetSensitivity(7), 12.5f);
  EXPECT_STREQ(read.GetHFPerType(3), "70 Hz");
  // Preset to values other than the expected ones, so that an output left untouched fails the
  // test.
  UINT zoom = 0;
  float x = 0, y = 0;
  int show = 1;
  read.GetZoomSettings(zoom, x, y, show);
  EXPECT_EQ(zoom, 4u);
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 0.25f);
  EXPECT_EQ(show, 0);
  ASSERT_EQ(read.GetNumMMSecTimeScales(), 2);
  EXPECT_EQ(read.GetMMSecTimeScaleAt(1), 60000);
  EXPECT_EQ(read.GetBackgroundColor(), 0x123456u);
  EXPECT_EQ(read.GetWatermarkOn(), 1);
  EXPECT_EQ(read.GetWheelScrollOnePage(), 0);
  EXPECT_EQ(read.GetDrawAllSamples(), 0);
  ASSERT_EQ(read.GetFilterPerChannelCount(), 1);
  // An empty filter text was stored and stays empty; the default "<NONE>" stands in only for a
  // missing key.
  EXPECT_STREQ(read.GetFilterPerChannelAt(0).strLowFilter, "");
  // The full edition writes "Draw All Samples" into both files.
  EXPECT_NE(ReadFile(user + "glancer.ini").find("Draw All Samples=0"), std::string::npos);
  EXPECT_NE(ReadFile(user + "hwsetup.ini").find("Draw All Samples=0"), std::string::npos);
}

}  // namespace
