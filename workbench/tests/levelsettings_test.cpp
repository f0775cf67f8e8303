// The display levels without their editors: stepping and insertion, the built-in lists, what the profiles
// give, the archives' bytes and their refusals, the two scale holders and the failed preconditions.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "frameworktest.h"
#include "leveltest.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "workbench/display/scalesettings.h"

namespace {

using leveltest::ArchiveBytes;
using leveltest::Grid;
using leveltest::Lines;
using leveltest::LinesOf;
using leveltest::Sensitivity;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Twenty-three ascending levels, so valid indexes run from 0 to 22. The tests depend on positions
// in it, such as 5 at index 10 and 7.5 at index 11, and on its length for the archive sizes.
const std::vector<float> kLevelSettingsEeg = {0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1,   1.5f, 2,   3,   5,   7.5f,
                                 10,    15,    20,    30,   50,   75,   100, 200,  300, 500, 1000};
const std::vector<float> kSpO2 = {0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1, 2, 3, 4, 5, 10, 15, 20, 30, 50};

// Steps from `first` by `step` up to `last`.
std::vector<float> LevelSettingsRange(float first, float step, float last) {
  std::vector<float> values;
  // Repeated float addition decides whether `last` is reached. The callers use whole numbers,
  // which float holds exactly here; a step such as 0.1 gathers rounding error and could drop the
  // final value.
  for (float v = first; v <= last; v += step) values.push_back(v);
  return values;
}
std::vector<float> LevelSettingsJoined(std::vector<float> head, const std::vector<float>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Every level list of a holder, by type.
template <class Holder>
std::vector<std::vector<float>> AllLevels(const Holder& holder, UINT types) {
  std::vector<std::vector<float>> all;
  for (UINT type = 1; type <= types; ++type) all.push_back(leveltest::LevelsOf(holder, type));
  return all;
}

// The source names of the failed preconditions reported while a test runs; a test that expects some takes
// them, and any left over fails it.
std::vector<std::string> g_levelSettingsReports;
// Records the report and returns, so a test sees both the report and what the call does
// afterwards. A null source becomes "", since a std::string must not be built from a null pointer.
int Collect(const char* source, LONG, BOOL) {
  g_levelSettingsReports.push_back(source ? source : "");
  return 0;
}

// Each test works in a folder of its own, with Collect as the assert hook from SetUp to TearDown.
// A test that provokes reports must fetch them with TakeReports before it ends.
class LevelSettings : public testing::Test {
 protected:
  // gtest calls this once, before the first test of the suite, so the user root is set up before a
  // scale holder needs the template folder.
  static void SetUpTestSuite() { workbenchtest::TestUserRoot::Get(); }
  void SetUp() override {
    g_levelSettingsReports.clear();
    m_previousHook = KvtSetAssertHook(&Collect);
  }
  void TearDown() override {
    KvtSetAssertHook(m_previousHook);
    // front() is evaluated only when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(g_levelSettingsReports.empty()) << "first unexpected report: " << g_levelSettingsReports.front();
  }
  static std::vector<std::string> TakeReports() {
    std::vector<std::string> reports;
    // Swapping with an empty vector hands over the reports and clears the global list, so the next
    // call returns just what came in since.
    reports.swap(g_levelSettingsReports);
    return reports;
  }
  std::string Path(const std::string& name) const { return m_folder / name; }
  // "default.scl" lies in the user's template folder whatever profile a scale holder reads.
  static std::string ScaleArchive() { return workbenchtest::TestUserRoot::Get().Templates() + "default.scl"; }

  testsupport::TempFolder m_folder{"levels"};
  KvtAssertHook m_previousHook = nullptr;
};

// ---- Stepping and insertion -----------------------------------------------------------------------------

TEST_F(LevelSettings, StepsWalkTheEegDefaultsAndKeepTheSign) {
  Sensitivity holder(m_folder.path());
  // Increase goes to the next smaller magnitude, Decrease to the next larger: 7.5 becomes 5 or 10.
  // A value between levels takes the neighbour on that side (7 to 5, 8 to 10), one past an end
  // comes back to the end level (5000 to 1000), and a negative value is stepped by magnitude.
  const struct {
    bool increase;
    float value;
    float expected;
  } cases[] = {
      {true, 7.5f, 5},        {true, 7, 5},           {true, 0.02f, 0.01f},  {true, 0.01f, 0.01f},
      {true, 0.005f, 0.01f},  {true, 5000, 1000},     {true, -7.5f, -5},     {false, 7.5f, 10},
      {false, 8, 10},         {false, 1000, 1000},    {false, 2000, 1000},   {false, 0.001f, 0.01f},
      {false, -7.5f, -10},    {true, -0.01f, -0.01f}, {false, -1000, -1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.increase ? "Increase " : "Decrease ") << c.value);
    EXPECT_EQ(c.increase ? holder.Increase(1, c.value) : holder.Decrease(1, c.value), c.expected);
  }
  EXPECT_EQ(holder.GetLimitMin(1), 0.01f);
  EXPECT_EQ(holder.GetLimitMax(1), 1000.0f);
}

TEST_F(LevelSettings, AddKeepsTheListAscendingAndIgnoresAnExistingLevel) {
  Sensitivity holder(m_folder.path());
  holder.Add(1, 7.5f);
  EXPECT_EQ(leveltest::LevelsOf(holder, 1), kLevelSettingsEeg);
  holder.Add(1, 0.005f);
  holder.Add(1, 6);
  holder.Add(1, 2000);
  std::vector<float> expected = kLevelSettingsEeg;
  // The 6 goes in first, while index 11 still names 7.5; putting 0.005 in front beforehand would
  // shift the position by one.
  expected.insert(expected.begin() + 11, 6.0f);
  expected.insert(expected.begin(), 0.005f);
  expected.push_back(2000);
  EXPECT_EQ(leveltest::LevelsOf(holder, 1), expected);
  EXPECT_EQ(holder.GetLimitMin(1), 0.005f);

  // The scale levels step and grow alike; the sign survives at both ends of the list.
  CScaleSettings scale(Path("Spektrum.ini").c_str(), 0);
  EXPECT_EQ(scale.Increase(1, -1), -1.0f);
  EXPECT_EQ(scale.Decrease(1, -1000), -1000.0f);
  scale.Add(2, 6);
  const std::vector<float> root = leveltest::LevelsOf(scale, 2);
  // Kind 2 starts with 25 levels: 1, 2, 3, 4, 5, 7, 10 and so on. The 6 lands at index 5. A wrong
  // size must stop the test, because the iterators below would run past a short list.
  ASSERT_EQ(root.size(), 26u);
  EXPECT_EQ(std::vector<float>(root.begin() + 4, root.begin() + 7), (std::vector<float>{5, 6, 7}));
}

TEST_F(LevelSettings, ATypeWithoutLevelsAnswersWithTheValuePassedIn) {
  Sensitivity holder(m_folder.path());
  // Type 1 gets a list with count 0, types 2 to 32 get 1 and 2. Type 32, checked at the end, shows
  // that the lists after the empty one are still read from the right bytes.
  WriteBytes(Path("default.sns"), ArchiveBytes(1).List({}).Lists(31, {1, 2}).str());
  ASSERT_EQ(holder.Refresh(), 1);
  EXPECT_EQ(holder.GetNumSensitivityLevels(1), 0u);
  EXPECT_EQ(holder.Increase(1, 7.5f), 7.5f);
  EXPECT_EQ(holder.Decrease(1, -7.5f), -7.5f);
  EXPECT_EQ(holder.GetLimitMin(1), 0.0f);
  EXPECT_EQ(holder.GetLimitMax(1), 0.0f);
  holder.Add(1, 3);
  EXPECT_EQ(leveltest::LevelsOf(holder, 1), std::vector<float>{3});
  EXPECT_EQ(leveltest::LevelsOf(holder, 32), (std::vector<float>{1, 2}));
}

// ---- Built-in lists and profiles ------------------------------------------------------------------------

TEST_F(LevelSettings, BuiltInLists) {
  Sensitivity sensitivity(m_folder.path());
  for (UINT type = 1; type <= 32; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(leveltest::LevelsOf(sensitivity, type), type == 5 ? kSpO2 : kLevelSettingsEeg);
    EXPECT_EQ(leveltest::ToVector(*sensitivity.GetDefaults(type)), type == 5 ? kSpO2 : kLevelSettingsEeg);
  }

  CScaleSettings scale(Path("Spektrum.ini").c_str(), 0);
  // Six single values and the 19 from 100 to 1000 by 50 make 25. Kind 2 adds up the same way, and
  // kind 3 is 5 to 125 by 5.
  EXPECT_EQ(leveltest::LevelsOf(scale, 1),
            LevelSettingsJoined({1, 10, 20, 30, 40, 50}, LevelSettingsRange(100, 50, 1000)));
  EXPECT_EQ(leveltest::LevelsOf(scale, 2), LevelSettingsJoined({1, 2, 3, 4, 5, 7}, LevelSettingsRange(10, 5, 100)));
  EXPECT_EQ(leveltest::LevelsOf(scale, 3), LevelSettingsRange(5, 5, 125));
  for (UINT kind = 1; kind <= 3; ++kind) EXPECT_EQ(scale.GetNumSensitivityLevels(kind), 25u) << kind;

  Grid grid(m_folder.path());
  // Lines are compared in stored order, which need not ascend: type 1 has its inner pair before
  // the outer. Type 32 has no lines, and its unit is an empty string, not null.
  const struct {
    UINT type;
    std::vector<float> lines;
    const char* unit;
  } rows[] = {
      {1, {-37.5f, 37.5f, -50, 50}, "uV"},
      {5, {80, 90, 100}, "%"},
      {8, {-500, 500, -1000, 1000}, "uV"},
      {16, {-50, 50, -100, 100}, "uV"},
      {18, {5, 7.5f, 10, 12.5f}, "cmH2O"},
      {20, {6, 8, 5, 9}, "pH"},
      {21, {36.5f, 37.5f, 36, 38}, "C"},
      {23, {-30000, 30000, -60000, 60000}, "mL"},
      {25, LevelSettingsRange(50, 10, 140), "BPM"},
      {28, {1, 2, 4, 8}, "AD"},
      {29, {-50, 50}, "uV"},
      {31, {30, 35, 45, 50}, "mmHg"},
      {32, {}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(LinesOf(grid, row.type), row.lines);
    EXPECT_STREQ(grid.GetGridLevelUnit(row.type), row.unit);
  }
}

TEST_F(LevelSettings, ProfileKeysAreTakenAsWrittenAndMissingOrEmptyOnesGiveTheDefaults) {
  // "5,1,3" must come back unsorted; the empty TT_5 and the absent TT_1 fall back to the built-in
  // lists. Blanks around the equals sign are accepted, and "7.5.1" is read as 7.5, up to its
  // second point.
  WriteBytes(Path("SensiSet.Ini"), Lines({"[Version]", "Major=1", "Minor=0", "[Sensitivity Settings]",
                                          "TT_2=5,1,3", "TT_5=", "TT_32 = 0.5,7.5.1"}));
  WriteBytes(Path("Gridset.Ini"), Lines({"[Version]", "Major=1", "Minor=0", "[Grid Settings]", "TT_32=-7,7"}));
  // A holder with flag 0 reads [Scale]. SPC_1 stands under [Sensitivity] alone, so kind 1 keeps
  // its 25 built-in levels.
  WriteBytes(Path("Spektrum.ini"),
             Lines({"[Version]", "Major=1", "Minor=0", "[Scale]", "SPC_2=", "SPC_3=9", "[Sensitivity]", "SPC_1=4"}));
  Sensitivity sensitivity(m_folder.path());
  EXPECT_EQ(leveltest::LevelsOf(sensitivity, 1), kLevelSettingsEeg);
  EXPECT_EQ(leveltest::LevelsOf(sensitivity, 2), (std::vector<float>{5, 1, 3}));
  EXPECT_EQ(leveltest::LevelsOf(sensitivity, 5), kSpO2);
  EXPECT_EQ(leveltest::LevelsOf(sensitivity, 32), (std::vector<float>{0.5f, 7.5f}));
  Grid grid(m_folder.path());
  EXPECT_EQ(LinesOf(grid, 32), (std::vector<float>{-7, 7}));
  EXPECT_EQ(LinesOf(grid, 1).size(), 4u);
  CScaleSettings scale(Path("Spektrum.ini").c_str(), 0);
  EXPECT_EQ(scale.GetNumSensitivityLevels(1), 25u);
  EXPECT_EQ(scale.GetNumSensitivityLevels(2), 25u);
  EXPECT_EQ(leveltest::LevelsOf(scale, 3), std::vector<float>{9});

  // Reading leaves the profile as it was.
  EXPECT_EQ(ReadBytes(Path("Gridset.Ini")), Lines({"[Version]", "Major=1", "Minor=0", "[Grid Settings]", "TT_32=-7,7"}));
}

TEST_F(LevelSettings, AProfileOfAnotherMajorVersionIsReplacedByTheVersionAlone) {
  WriteBytes(Path("SensiSet.Ini"), Lines({"[Version]", "Major=2", "Minor=0", "[Sensitivity Settings]", "TT_1=1,2"}));
  Sensitivity holder(m_folder.path());
  // TT_1 is well formed, yet Major=2 makes the holder discard it along with the rest of the
  // profile.
  EXPECT_EQ(leveltest::LevelsOf(holder, 1), kLevelSettingsEeg);
  EXPECT_EQ(ReadBytes(Path("SensiSet.Ini")), Lines({"[Version]", "Major=1", "Minor=0"}));
}

TEST_F(LevelSettings, ScaleSetDefaultReadsTheProfileAgain) {
  const std::string profile = Path("Spektrum.ini");
  // Flag 1 selects [Sensitivity]. The test writes the profile only after the holder is built, so
  // SPC_2 can take effect no earlier than SetDefault.
  CScaleSettings scale(profile.c_str(), 1);
  scale.Add(1, 5);
  WriteBytes(profile, Lines({"[Version]", "Major=1", "Minor=0", "[Sensitivity]", "SPC_2=2,4"}));
  scale.SetDefault();
  EXPECT_EQ(scale.GetNumSensitivityLevels(1), 25u);
  EXPECT_EQ(leveltest::LevelsOf(scale, 2), (std::vector<float>{2, 4}));
}

// ---- Archives --------------------------------------------------------------------------------------------

TEST_F(LevelSettings, ArchivesOfTheDefaultsAndReadingThemBack) {
  Sensitivity sensitivity(m_folder.path());
  ASSERT_EQ(sensitivity.Update(), 1);
  const std::string sns = ReadBytes(Path("default.sns"));
  // Two schema bytes, 31 lists of 2 + 23 * 4 = 94 bytes and the type 5 list of 2 + 16 * 4 = 66
  // bytes: 2 + 2914 + 66 = 2982.
  EXPECT_EQ(sns.size(), 2982u);
  // Schema 1, count 0x17 = 23 and 0.01f as 0x3C23D70A, each low byte first. The length 8 is needed
  // because the literal contains zero bytes, where a plain conversion would stop.
  EXPECT_EQ(sns.substr(0, 8), std::string("\x01\x00\x17\x00\x0A\xD7\x23\x3C", 8));
  EXPECT_EQ(sns, ArchiveBytes(1).Lists(4, kLevelSettingsEeg).List(kSpO2).Lists(27, kLevelSettingsEeg).str());
  const auto defaults = AllLevels(sensitivity, 32);
  sensitivity.Add(1, 6);
  sensitivity.Add(5, 0.001f);
  ASSERT_EQ(sensitivity.Refresh(), 1);
  EXPECT_EQ(AllLevels(sensitivity, 32), defaults);

  Grid grid(m_folder.path());
  ASSERT_EQ(grid.Update(), 1);
  EXPECT_EQ(ReadBytes(Path("default.gri")).size(), 574u);
  grid.SetGridAmplitudeAt(1, 0, 3);
  ASSERT_EQ(grid.Refresh(), 1);
  EXPECT_EQ(LinesOf(grid, 1), (std::vector<float>{-37.5f, 37.5f, -50, 50}));

  CScaleSettings scale(Path("Spektrum.ini").c_str(), 0);
  ASSERT_EQ(scale.Update(), 1);
  // Three kinds of 25 levels: 2 + 3 * (2 + 25 * 4) = 308.
  EXPECT_EQ(ReadBytes(ScaleArchive()).size(), 308u);
}

TEST_F(LevelSettings, RefreshRefusesABadArchiveWholeAndKeepsTheLists) {
  const std::string full = ArchiveBytes(1).Lists(32, {1, 2}).str();
  // The second case cuts the last float short; the third gives the 32nd list the count 0xFFFF,
  // 65535 floats, with none following. A reader that stored lists as it went would already have
  // changed the leading types, so all 32 are compared.
  const struct {
    const char* what;
    std::string bytes;  // empty: no file
  } cases[] = {
      {"schema 2", ArchiveBytes(2).Lists(32, {1, 2}).str()},
      {"short by one byte", full.substr(0, full.size() - 1)},
      {"a count beyond the file", ArchiveBytes(1).Lists(31, {1}).str() + std::string("\xFF\xFF", 2)},
      {"missing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sensitivity holder(m_folder.path());
    // The extra level sets the lists apart from the built-in ones; otherwise a Refresh that fell
    // back to the defaults would go unnoticed.
    holder.Add(1, 6);
    const auto before = AllLevels(holder, 32);
    std::remove(Path("default.sns").c_str());
    if (!c.bytes.empty()) WriteBytes(Path("default.sns"), c.bytes);
    EXPECT_EQ(holder.Refresh(), 0);
    EXPECT_EQ(AllLevels(holder, 32), before);
  }
}

TEST_F(LevelSettings, AnUpdateThatFailsPartWayLeavesThePreviousArchive) {
  Sensitivity holder(m_folder.path());
  ASSERT_EQ(holder.Update(), 1);
  const std::string previous = ReadBytes(Path("default.sns"));
  holder.Add(1, 6);
  // The limit is set in a child process so that the parent can still write afterwards. With the
  // added level the archive needs 2986 bytes, so 1000 stops it part way. The child returns 0 when
  // Update failed as expected, 1 when it succeeded and 2 when no limit was in force.
  const testsupport::ChildEnd end = testsupport::RunInChild([&] {
    testsupport::FileSizeLimit limit(1000);
    if (!limit.Active()) return 2;
    return holder.Update() == 0 ? 0 : 1;
  });
  EXPECT_TRUE(end.Succeeded()) << "status " << end.status;
  EXPECT_EQ(ReadBytes(Path("default.sns")), previous);
  EXPECT_EQ(holder.Update(), 1);
  // The parent's holder still has the added 6, which costs one more float of 4 bytes.
  EXPECT_EQ(ReadBytes(Path("default.sns")).size(), previous.size() + 4);
}

// ---- The scale holders ------------------------------------------------------------------------------------

TEST_F(LevelSettings, ScaleHoldersAreOnePerFlagBoundToTheFirstPath) {
  const std::string first = Path("Erstes.ini");
  const std::string second = Path("Zweites.ini");
  WriteBytes(first, Lines({"[Version]", "Major=1", "Minor=0", "[Scale]", "SPC_1=1,2,3", "[Sensitivity]", "SPC_1=4,5"}));
  WriteBytes(second, Lines({"[Version]", "Major=1", "Minor=0", "[Scale]", "SPC_1=9", "[Sensitivity]", "SPC_1=8"}));
  // The first call for a flag fixes the profile path, and later ones get the same holder whatever
  // path they pass; flag 2 shares the holder of flag 1. An earlier GetInstance call in this
  // process with another profile would therefore break the level checks below.
  CScaleSettings* scale = CScaleSettings::GetInstance(first.c_str(), 0);
  CScaleSettings* sensitivity = CScaleSettings::GetInstance(first.c_str(), 1);
  EXPECT_EQ(CScaleSettings::GetInstance(second.c_str(), 0), scale);
  EXPECT_EQ(CScaleSettings::GetInstance(second.c_str(), 2), sensitivity);
  EXPECT_NE(scale, sensitivity);
  EXPECT_EQ(leveltest::LevelsOf(*scale, 1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(leveltest::LevelsOf(*sensitivity, 1), (std::vector<float>{4, 5}));
}

// ---- Failed preconditions --------------------------------------------------------------------------------

TEST_F(LevelSettings, FailedPreconditionsAreReportedAndTheCallGoesOn) {
  Sensitivity sensitivity(m_folder.path());
  CScaleSettings scale(Path("Spektrum.ini").c_str(), 0);
  Grid grid(m_folder.path());
  const struct {
    const char* what;
    std::function<void()> call;
    const char* source;
  } cases[] = {
      {"levels of type 0", [&] { EXPECT_EQ(sensitivity.GetNumSensitivityLevels(0), 0u); }, "SensiSet"},
      {"Increase of type 33", [&] { EXPECT_EQ(sensitivity.Increase(33, -7.5f), -7.5f); }, "SensiSet"},
      {"Decrease of type 0", [&] { EXPECT_EQ(sensitivity.Decrease(0, 7.5f), 7.5f); }, "SensiSet"},
      {"lowest level of type 33", [&] { EXPECT_EQ(sensitivity.GetLimitMin(33), 0.0f); }, "SensiSet"},
      {"Add to type 33", [&] { sensitivity.Add(33, 2); }, "SensiSet"},
      {"defaults of type 0", [&] { EXPECT_EQ(sensitivity.GetDefaults(0)->GetSize(), 0); }, "SensiSet"},
      {"defaults restored for type 33", [&] { sensitivity.SetDefaults(33); }, "SensiSet"},
      {"editor on type 33", [&] { sensitivity.SetChanType(33); }, "SensiSet"},
      {"level beyond the list", [&] { EXPECT_EQ(sensitivity.GetSensitivityLevelAt(1, 23), 0.0f); }, "SensiSet"},
      {"level set beyond the list", [&] { sensitivity.SetSensitivityLevelAt(1, 23, 5000); }, "SensiSet"},
      {"scale kind 4", [&] { EXPECT_EQ(scale.GetLimitMax(4), 0.0f); }, "ScaleSet"},
      {"scale kind 0 stepped", [&] { EXPECT_EQ(scale.Increase(0, 3), 3.0f); }, "ScaleSet"},
      {"scale kind 4 edited", [&] { EXPECT_EQ(scale.Edit(nullptr, 4, 0, 0), 0); }, "ScaleSet"},
      {"grid unit of type 33", [&] { EXPECT_STREQ(grid.GetGridLevelUnit(33), ""); }, "GridSet"},
      {"grid line beyond the list", [&] { EXPECT_EQ(grid.GetGridAmplitudeAt(32, 0), 0.0f); }, "GridSet"},
      {"grid line set for type 0", [&] { grid.SetGridAmplitudeAt(0, 0, 1); }, "GridSet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    EXPECT_EQ(TakeReports(), std::vector<std::string>{c.source});
  }
  // A new holder over the same folder still has the built-in lists, so equality shows that the
  // rejected Add, SetDefaults and SetSensitivityLevelAt calls changed no level.
  EXPECT_EQ(AllLevels(sensitivity, 32), AllLevels(Sensitivity(m_folder.path()), 32));
  EXPECT_EQ(LinesOf(grid, 32), std::vector<float>{});

  // A level out of order is reported and stored all the same, as the caller asked.
  sensitivity.SetSensitivityLevelAt(1, 0, 0.03f);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"SensiSet"});
  // 0.02 still stands at index 1, yet the answer is 0.03: GetLimitMin gives the first entry and
  // relies on ascending order.
  EXPECT_EQ(sensitivity.GetLimitMin(1), 0.03f);
  // The grid lines are not ordered: nothing to report.
  grid.SetGridAmplitudeAt(1, 0, 99);
  EXPECT_EQ(LinesOf(grid, 1).front(), 99.0f);
}

}  // namespace
