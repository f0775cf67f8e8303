/*
 * Checks which name an EEG-1100 electrode code gets when the built-in table, the user names in the
 * registry and the recording's ".21E" file compete, the later source winning over the earlier.
 * Apart from the check of the built-in tables, the tests prepare some of these sources, call
 * QueryElectrodeNames1100 with the recording's path without extension, and read the names back
 * with GetElectrodeName1100. The query has to come first, as it refills a table that each thread
 * keeps for itself. In the cases here it returns 1 only when both registry and name file are
 * complete; gaps give 0 and a log message, yet the other names are still used.
 */
#include "wavestore/formats/nihonkohden/nknames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "nkfixture.h"
#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

using namespace wstest;

namespace {

constexpr char kOptionKey[] = "Software\\NFX\\EEG-1100\\SET1\\OPTSET";

// The registry hive and the private temporary folder of the test's own.
class NkNames : public ::testing::Test {
 protected:
  // The folders come first because the two variables take their paths from them. The name file
  // "R.21E" and the "config" folder both lie in folder_, while runtime_ stays separate so that a
  // leftover temporary copy shows up as a non-empty folder.
  testsupport::TempFolder folder_{"wsnknames"};
  testsupport::TempFolder runtime_{"wsnkrun"};
  testsupport::ScopedVariable config_{"XDG_CONFIG_HOME", folder_ / "config"};
  testsupport::ScopedVariable temporary_{"XDG_RUNTIME_DIR", runtime_.path()};

  // User names of the registry for codes 0 to 255, `missing` left out; code c is named names(c).
  template <class Name>
  void WriteRegistry(Name names, int missing = -1) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kOptionKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Value names carry three digits, so code 7 is "ELECTRODE_NAME_USER007". The stored size
    // counts the terminating zero, as REG_SZ data requires.
    for (int code = 0; code < 256; ++code) {
      if (code == missing) continue;
      char value[32];
      snprintf(value, sizeof value, "ELECTRODE_NAME_USER%03d", code);
      const std::string name = names(code);
      ASSERT_EQ(RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                              static_cast<DWORD>(name.size() + 1)),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }
  // The ".21E" file of the recording R with the names of every code, `missing` left out.
  template <class Name>
  void WriteNameFile(Name names, int missing = -1) {
    // A code whose name is empty still gets its line, such as "0007=". That is not the same as
    // leaving the code out: the tests expect an empty entry to replace the registry name and a
    // missing one to keep it.
    std::vector<std::pair<int, std::string>> entries;
    for (int code = 0; code < 256; ++code)
      if (code != missing) entries.push_back({code, names(code)});
    testsupport::WriteBytes(folder_ / "R.21E", NkElectrodeNames(entries));
  }
  std::string Base() const { return folder_ / "R"; }
  // The temporary copy of the name file is gone again.
  bool RuntimeFolderEmpty() const { return std::filesystem::is_empty(runtime_.path()); }
};

TEST_F(NkNames, BuiltInTables) {
  // The rows mark the ends of the numbered runs: X is code - 25 from 26 to 36, DC is code - 41
  // from 42 to 73, BP is code - 99 from 100 to 106, and X resumes as code - 88 from 107 to 253.
  // Code 73 thus gives DC32. The EEG-2100 table shows "?37?" for a gap inside its range and an
  // empty string above it.
  const struct {
    UINT code;
    const char* name1100;
    const char* name2100;
  } cases[] = {
      {0, "FP1", "FP1"},    {19, "E", "E"},       {25, "T2", "T2"},     {26, "X1", "X1"},     {36, "X11", "X11"},
      {37, "BN", "?37?"},   {40, "Aav", "?40?"},  {42, "DC01", "D01"},  {51, "DC10", "D10"},  {73, "DC32", "D32"},
      {74, "BN1", "BN1"},   {77, "$A2", "MK2"},   {79, "$A2P", ""},     {86, "Aav1", ""},     {90, "ZZZZ", ""},
      {92, "ORG2", ""},     {93, "RFU1", ""},     {99, "RFU7", ""},     {100, "BP1", ""},     {106, "BP7", ""},
      {107, "X19", ""},     {253, "X165", ""},    {254, "YYYY", ""},    {255, "Z", ""},       {256, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nkfmt::BuiltInName1100(c.code), c.name1100) << c.code;
    EXPECT_EQ(nkfmt::Name2100(c.code), c.name2100) << c.code;
  }
  // Past the last code the lookup gives null, not the empty string of BuiltInName1100, so a caller
  // must test the pointer before making a string of it.
  EXPECT_EQ(nkfmt::GetElectrodeName1100(256), nullptr);
}

TEST_F(NkNames, WithoutRegistryOrNameFileTheBuiltInNamesStand) {
  CString log;
  EXPECT_EQ(nkfmt::QueryElectrodeNames1100(Base().c_str(), &log), 0);
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(42), "DC01");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(255), "Z");
  const std::string text(log);
  EXPECT_NE(text.find("\nCannot open the NK registry key HKEY_CURRENT_USER\\Software\\NFX\\EEG-1100\\SET1\\OPTSET"),
            std::string::npos);
  // Each step reports its own failure: the close is logged although the open had failed, and the
  // file is still opened after the copy had failed.
  EXPECT_NE(text.find("\nCannot close the NK registry key HKEY_CURRENT_USER\\Software\\NFX\\EEG-1100\\SET1\\OPTSET"),
            std::string::npos);
  EXPECT_NE(text.find("\nCannot copy the 21E file !"), std::string::npos);
  EXPECT_NE(text.find("\nCannot open the file " + Base() + ".21E !"), std::string::npos);
  EXPECT_FALSE(testsupport::Exists("Temp.21E"));
  EXPECT_TRUE(RuntimeFolderEmpty());
}

TEST_F(NkNames, NameFileOverridesRegistryOverridesBuiltIn) {
  WriteRegistry([](int code) { return code == 5 || code == 6 ? "User" + std::to_string(code) : std::string("R"); });
  WriteNameFile([](int code) -> std::string {
    switch (code) {
      case 1: return "1A";
      case 2: return "$X";
      case 3: return "LONGNAME12";
      case 6: return "File6";
      default: return "N" + std::to_string(code);
    }
  });
  CString log;
  EXPECT_EQ(nkfmt::QueryElectrodeNames1100(Base().c_str(), &log), 1);
  EXPECT_EQ(log, "");
  // A name that begins with a digit gets "C~" in front, while "$" is accepted as a first
  // character. Names are cut to eight characters, so "LONGNAME12" becomes "LONGNAME".
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(1), "C~1A");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(2), "$X");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(3), "LONGNAME");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(6), "File6");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(200), "N200");

  // Without the name file the registry names stand over the built-in ones.
  testsupport::RemoveTree(folder_ / "R.21E");
  // The refill starts afresh: code 1 goes from "C~1A" to the registry's "R", with nothing kept
  // from the earlier name file. A null log is accepted.
  EXPECT_EQ(nkfmt::QueryElectrodeNames1100(Base().c_str(), nullptr), 0);
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(5), "User5");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(1), "R");
  EXPECT_FALSE(testsupport::Exists("Temp.21E"));
  EXPECT_TRUE(RuntimeFolderEmpty());
}

TEST_F(NkNames, MissingEntriesAreLoggedAndTheRestRead) {
  WriteRegistry([](int) { return std::string("Reg"); }, 7);
  WriteNameFile([](int code) { return code == 9 ? std::string("Nine") : std::string(); }, 8);
  CString log;
  EXPECT_EQ(nkfmt::QueryElectrodeNames1100(Base().c_str(), &log), 0);
  const std::string text(log);
  EXPECT_NE(text.find("\nCannot read the registry value ELECTRODE_NAME_USER007"), std::string::npos);
  EXPECT_NE(text.find("\nCannot read the electrode name 0008 from the 21E file !"), std::string::npos);
  EXPECT_EQ(text.find("Cannot copy"), std::string::npos);
  // The registry lacks code 7 and the name file has it with an empty name. The empty name counts
  // and receives the "C~" prefix, so the built-in name does not come back.
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(7), "C~");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(8), "Reg") << "a missing key keeps the registry name";
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(9), "Nine");
}

// Codes that "ELECTRODE" leaves unnamed take the names of "REFERENCE", unless another code of the finished
// table has the same name.
TEST_F(NkNames, ReferenceSectionNamesWhatElectrodeLeftUnnamed) {
  // In the first row codes 76 and 77 exchange their built-in names, which works because clashes
  // are judged on the finished table. "$Cz" is asked for by both 80 and 81, so both keep their
  // built-in names, and 90 cannot have "Z" because 255 holds it. Case is ignored in this
  // comparison: "e26" clashes with "E26".
  const struct {
    const char* what;
    std::vector<std::pair<int, std::string>> electrode;  // besides the codes 0 to 75, named "E<code>"
    std::vector<std::pair<int, std::string>> reference;
    std::vector<std::pair<UINT, const char*>> expected;
  } cases[] = {
      {"swapped references", {}, {{76, "$A2"}, {77, "$A1"}, {80, "$Cz"}, {81, "$Cz"}, {90, "Z"}, {91, "$Org"}},
       {{76, "$A2"}, {77, "$A1"}, {80, "$CZ1"}, {81, "$CZ2"}, {90, "ZZZZ"}, {91, "$Org"}, {255, "Z"}}},
      {"electrode name kept", {{76, "XA"}}, {{76, "$A2"}, {77, "$A1"}}, {{76, "XA"}, {77, "$A1"}}},
      {"one name twice", {}, {{78, "$A+"}, {79, "$A+"}}, {{78, "$A1P"}, {79, "$A2P"}}},
      {"identifier rule", {}, {{82, "1R"}}, {{82, "C~1R"}}},
      {"no reference section", {}, {}, {{76, "$A1"}, {77, "$A2"}, {78, "$A1P"}}},
      {"same name in another case", {}, {{83, "$av1"}, {84, "e26"}}, {{83, "$AV2"}, {84, "$BN1"}, {26, "E26"}}},
      {"a name freed by another reference", {}, {{85, "$SD1"}, {88, "$A+"}}, {{85, "$SD1"}, {88, "$A+"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, std::string>> electrode;
    for (int code = 0; code < 76; ++code) electrode.push_back({code, "E" + std::to_string(code)});
    electrode.insert(electrode.end(), c.electrode.begin(), c.electrode.end());
    testsupport::WriteBytes(folder_ / "R.21E", NkElectrodeNames(electrode, c.reference));
    CString log;
    // The result is 0 in every row, because there is no registry key and "ELECTRODE" is
    // incomplete.
    EXPECT_EQ(nkfmt::QueryElectrodeNames1100(Base().c_str(), &log), 0) << c.what;
    const std::string text(log);
    EXPECT_EQ(text.find("REFERENCE"), std::string::npos) << c.what;
    // No row names code 77 under "ELECTRODE", so its absence is logged even where "REFERENCE"
    // supplies a name. Entries missing from "REFERENCE" are not reported, as the check above
    // shows.
    EXPECT_NE(text.find("Cannot read the electrode name 0077 from the 21E file !"), std::string::npos) << c.what;
    for (const auto& [code, name] : c.expected) EXPECT_STREQ(nkfmt::GetElectrodeName1100(code), name) << c.what;
  }
}

// A registry name is never replaced by a reference name.
TEST_F(NkNames, ReferenceSectionLeavesRegistryNames) {
  WriteRegistry([](int code) { return "R" + std::to_string(code); });
  // Code 1 is unnamed under "ELECTRODE" but has "R1" from the registry, so the reference "$A9"
  // finds nothing to fill.
  testsupport::WriteBytes(folder_ / "R.21E", NkElectrodeNames({{0, "F"}}, {{1, "$A9"}}));
  EXPECT_EQ(nkfmt::QueryElectrodeNames1100(Base().c_str(), nullptr), 0);
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(0), "F");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(1), "R1");
}

// Each thread has its own table: a fill on another thread leaves this thread's names alone.
TEST_F(NkNames, TheTableBelongsToTheThread) {
  WriteNameFile([](int) { return std::string("Other"); });
  testsupport::RemoveTree(folder_ / "R.21E");
  // Filled while no name file exists, so this thread holds the built-in "FP1" before the other
  // thread reads the new file.
  EXPECT_EQ(nkfmt::QueryElectrodeNames1100(Base().c_str(), nullptr), 0);
  WriteNameFile([](int) { return std::string("Other"); });
  std::string seen;
  std::thread other([&] {
    nkfmt::QueryElectrodeNames1100(Base().c_str(), nullptr);
    // The name is copied into a string while the thread still runs, because its table ends with
    // it. The join below makes `seen` ready to read here.
    seen = nkfmt::GetElectrodeName1100(0);
  });
  other.join();
  EXPECT_EQ(seen, "Other");
  EXPECT_STREQ(nkfmt::GetElectrodeName1100(0), "FP1");
}

}  // namespace
