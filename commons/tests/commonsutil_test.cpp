/*
 * Pins the results of the Commons utility functions, from name tables and word splitting to folder
 * paths, file and volume queries and binary ini values. Bad arguments that a function reports
 * through the assertion hook are counted by AssertCounter, so a table row can require both the
 * fallback value and the report. Locale and disk space come from replaceable platform queries,
 * which the tests reset to null after use. File tests work in a TempFolder or below one shared
 * user root.
 */
#include "commons/commonsutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "bedrock/userroot.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/sysinfo.h"
#include "testroot.h"
#include "testsupport/tempfolder.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// A global, because the hook's parameters offer no way to hand in a counter.
int g_utilAsserts = 0;
int CountUtilAssert(const char*, LONG, BOOL) {
  ++g_utilAsserts;
  return 0;
}

// Counts assertion reports during its own lifetime and then puts back the hook that was installed
// before. The constructor zeroes the shared count, so a second counter opened inside the life of a
// first would wipe the first one's result; the tests therefore open one per row or per scope.
class AssertCounter {
 public:
  AssertCounter() : old_(KvtSetAssertHook(CountUtilAssert)) { g_utilAsserts = 0; }
  ~AssertCounter() { KvtSetAssertHook(old_); }
  int Count() const { return g_utilAsserts; }

 private:
  KvtAssertHook old_;
};

using commonstest::FakeSystem;
using commonstest::Root;

// Lets paths compare equal whichever separator a function returns.
std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

TEST(NameTables, CodesAndTheirNames) {
  struct Case {
    // Holds plain functions and lambdas alike; the sleep stage rows need a lambda to fix the
    // second argument.
    std::function<LPCSTR(UINT)> name;
    UINT code;
    const char* expected;
    int reports;
  };
  const Case cases[] = {
      {KvtGetTraceTypeName, 0, "Irgend", 0},
      {KvtGetTraceTypeName, 5, "SpO2", 0},
      {KvtGetTraceTypeName, 16, "X8", 0},
      {KvtGetTraceTypeName, 32, "PLTH", 0},
      {KvtGetTraceTypeName, 33, "???", 0},
      {KvtGetUnitName, 0, "???", 0},
      {KvtGetUnitName, 4, "%", 0},
      {KvtGetUnitName, 16, "Ad", 0},
      {KvtGetUnitName, 17, "???", 0},
      {KvtGetFilterClassName, 2, "FIR", 0},
      {KvtGetFilterClassName, 3, "???", 1},
      {KvtGetFilterTypeName, 0, "Nicht definiert", 0},
      {KvtGetFilterTypeName, 4, "Band Reject", 0},
      {KvtGetFilterTypeName, 5, "???", 1},
      {KvtGetFileFormatName, 1, "Korvanta file format for WINDOWS", 0},
      {KvtGetFileFormatName, 0, "???", 1},
      {KvtGetFileExtensionName, 3, "EEG", 0},
      {KvtGetFileExtensionName, 4, "???", 1},
      {KvtGetFileTypeName, 5, "EMG", 0},
      {KvtGetFileTypeName, 6, "???", 0},
      {KvtGetMapTypeName, 0, "KEINE", 0},
      {KvtGetMapTypeName, 3, "???", 0},
      {KvtGetStorageStatusName, 2, "Sicherung von Orig.", 0},
      {KvtGetStorageStatusName, 6, "Sicher. von Bearb", 0},
      {KvtGetStorageStatusName, 7, "???", 0},
      {KvtGetReadStatusName, 2, "Ungelesen", 0},
      {KvtGetReadStatusName, 3, "???", 0},
      {[](UINT s) { return KvtGetSleepStageName(s, 2); }, 5, "REM", 0},
      {[](UINT s) { return KvtGetSleepStageName(s, 1); }, 5, "StgAS", 0},
      {[](UINT s) { return KvtGetSleepStageName(s, 1); }, 6, "Stad.M", 0},
      {[](UINT s) { return KvtGetSleepStageName(s, 1); }, 9, "StgU", 0},
      {[](UINT s) { return KvtGetSleepStageName(s, 2); }, 9, "Stad.U", 0},
      {[](UINT s) { return KvtGetSleepStageName(s, 1); }, 4, "???", 1},
      {[](UINT s) { return KvtGetSleepStageName(s, 2); }, 7, "???", 1},
  };
  for (const Case& c : cases) {
    AssertCounter reports;
    EXPECT_STREQ(c.name(c.code), c.expected) << "code " << c.code;
    EXPECT_EQ(reports.Count(), c.reports) << c.expected;
  }
  // The second call overwrites the text behind the first pointer, so first then reads as the name
  // of code 2. A caller who needs a name for longer must copy it before the next call.
  LPCSTR first = KvtGetMapTypeName(1);
  KvtGetMapTypeName(2);
  EXPECT_STREQ(first, "Grid");  // one buffer for both calls

  // Covers the six lookups up to the count check, of which exactly one may report.
  AssertCounter reports;
  EXPECT_EQ(KvtGetTraceTypeDefaultUnits(5), 4u);
  EXPECT_EQ(KvtGetTraceTypeDefaultUnits(31), 6u);
  EXPECT_EQ(KvtGetTraceTypeDefaultUnits(33), 0u);
  EXPECT_EQ(KvtGetBaseFrequency(0), 1u);
  EXPECT_EQ(KvtGetBaseFrequency(16), 500u);
  EXPECT_EQ(KvtGetBaseFrequency(28), 4096u);
  EXPECT_EQ(reports.Count(), 1);
  // Lower and mixed case are both accepted. EEG gives 0 although KvtGetFileExtensionName returns
  // that text for code 3, so the two functions are not inverses of each other. Null gives 0 as
  // well.
  EXPECT_EQ(KvtGetFileType("sig"), 1u);
  EXPECT_EQ(KvtGetFileType("Rec"), 4u);
  EXPECT_EQ(KvtGetFileType("EEG"), 0u);
  EXPECT_EQ(KvtGetFileType(nullptr), 0u);
}

TEST(NameTables, SleepStageColours) {
  struct Case {
    UINT stage;
    int staging;
    COLORREF colour;
    int reports;
  };
  // Stage 3 shows that the colour depends on the staging too. Stage 9 has the same grey that
  // stages 7 and 10 get as a fallback, so only the report count tells a known stage from an
  // unknown one.
  const Case cases[] = {
      {0, 2, RGB(0, 255, 0), 0},       {1, 2, RGB(0, 255, 255), 0},   {2, 1, RGB(255, 255, 0), 0},
      {3, 1, RGB(100, 0, 0), 0},       {3, 2, RGB(255, 0, 255), 0},   {4, 2, RGB(128, 0, 128), 0},
      {5, 2, RGB(255, 0, 0), 0},       {6, 2, RGB(192, 192, 192), 0}, {9, 2, RGB(127, 127, 127), 0},
      {7, 2, RGB(127, 127, 127), 1},   {10, 1, RGB(127, 127, 127), 1},
  };
  for (const Case& c : cases) {
    AssertCounter reports;
    EXPECT_EQ(KvtGetSleepStageColor(c.stage, c.staging), c.colour) << "stage " << c.stage;
    EXPECT_EQ(reports.Count(), c.reports) << "stage " << c.stage;
  }
  // A COLORREF keeps red in its lowest byte, so red alone is its own number.
  EXPECT_EQ(RGB(100, 0, 0), 100u);
}

TEST(NameTables, SamplesOfAChannel) {
  struct Case {
    UINT samples, base, channel, expected;
  };
  // The results equal samples * channel / base: 100 * 400 / 200 = 200, so a channel may be faster
  // than the base. A base of 0 gives 0 instead of a division by zero.
  const Case cases[] = {
      {512, 512, 128, 128}, {200, 200, 50, 50}, {500, 500, 200, 200}, {256, 256, 256, 256},
      {100, 200, 400, 200}, {100, 0, 50, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KvtGetSamplesChannel(c.samples, c.base, c.channel), c.expected) << c.samples << " " << c.base << " "
                                                                              << c.channel;
}

TEST(WordHelpers, CountAndPickWords) {
  EXPECT_EQ(GetNumWords("", ','), 0u);
  EXPECT_EQ(GetNumWords("abc", ','), 1u);
  // A trailing separator opens one more, empty word, whereas an empty string has no word at all.
  EXPECT_EQ(GetNumWords("a,b,", ','), 3u);
  EXPECT_EQ(GetWordAt("a,b,c", 1, ','), "b");
  // Adjacent separators enclose an empty word that keeps its index, so d is word 2 and not word 1.
  // Blanks around a word are kept.
  EXPECT_EQ(GetWordAt("a,,d", 1, ','), "");
  EXPECT_EQ(GetWordAt("a,,d", 2, ','), "d");
  EXPECT_EQ(GetWordAt(" x ;y", 0, ';'), " x ");
  // An index equal to the word count is already out of range: it yields an empty string and one
  // report.
  AssertCounter reports;
  EXPECT_EQ(GetWordAt("a,b", 2, ','), "");
  EXPECT_EQ(reports.Count(), 1);
}

TEST(MachineHelpers, LocaleAndDelay) {
  FakeSystem system;
  platform::SetSystemInfo(&system);
  // The fields change while the object is installed, so the second pair of checks would fail if a
  // function remembered its first answer.
  system.comma = true;
  system.metric = false;
  EXPECT_EQ(KvtIsLocaleComma(), 1);
  EXPECT_EQ(KvtIsLocaleMetric(), 0);
  system.comma = false;
  system.metric = true;
  EXPECT_EQ(KvtIsLocaleComma(), 0);
  EXPECT_EQ(KvtIsLocaleMetric(), 1);
  // Must come before system goes out of scope, or the platform would be left with a dangling
  // pointer.
  platform::SetSystemInfo(nullptr);
  KvtDelay(0);
  LARGE_INTEGER frequency, before, after;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  KvtDelay(2);
  QueryPerformanceCounter(&after);
  // The frequency is in ticks per second, so 2 ms are 2 * frequency / 1000 ticks. Only the lower
  // bound is tested, since a busy machine may stretch any delay.
  EXPECT_GE(after.QuadPart - before.QuadPart, 2 * frequency.QuadPart / 1000);
}

TEST(MachineHelpers, ScreenAndDistributorFromTheTemplateFolder) {
  std::string templates = Root() + "/TEMPLATE";
  std::filesystem::create_directory(templates);
  EXPECT_EQ(Slashed(KvtGetUserPath()), templates + "/");
  WriteBytes(templates + "/Screen.ini",
                 "[Version]\r\nMajor=1\r\nMinor=3\r\n[Screen info]\r\nLogical Pixel in X=3.5\r\n");
  WriteBytes(templates + "/KvDBase.Ini", "[Distributor Info]\r\nCompany Name=Acme Medical\r\n");
  // The X entry in Screen.ini wins over the screen's 127 pixels per inch, which would give 127 /
  // 25.4 = 5 per millimetre. Y has no entry and falls back to the screen: 254 / 25.4 = 10.
  commons::SetScreenPixelsPerInch(127, 254);
  EXPECT_FLOAT_EQ(KvtGetLogPixelsX(), 3.5f);
  EXPECT_FLOAT_EQ(KvtGetLogPixelsY(), 10.0f);
  EXPECT_STREQ(KvtGetDistributorCompanyName(), "Acme Medical");
  // Without the file the name falls back to a default, which also shows that the ini is consulted
  // again on a later call.
  std::filesystem::remove(templates + "/KvDBase.Ini");
  EXPECT_STREQ(KvtGetDistributorCompanyName(), "Korvanta");
  // A name of 300 characters comes back cut to its first 255.
  WriteBytes(templates + "/KvDBase.Ini", "[Distributor Info]\r\nCompany Name=" + std::string(300, 'n') + "\r\n");
  EXPECT_EQ(std::string(KvtGetDistributorCompanyName()), std::string(255, 'n'));
}

TEST(UserFolders, SettingsFoldersAreCreatedOnceTemplatesNever) {
  const std::string& root = Root();
  // The root's own set-up makes TEMPLATE; these functions must not make it again.
  char buffer[261];
  // Forces that set-up to happen now, before TEMPLATE is removed, so a folder that reappears can
  // only come from the functions under test.
  ASSERT_EQ(GetUserRootPath(buffer, sizeof buffer), 1);
  ASSERT_TRUE(testsupport::RemoveTree(root + "/TEMPLATE"));
  EXPECT_EQ(Slashed(KvtGetUserPath()), root + "/TEMPLATE/");
  EXPECT_EQ(Slashed(KvtGetProcSettingsPath()), root + "/Extend/Settings/");
  EXPECT_EQ(Slashed(KvtGetMfcIniFolderPath()), root + "/MfcIni/");
  EXPECT_EQ(Slashed(KvtGetRptTemplatePath()), root + "/ReportTemplates/");
  EXPECT_TRUE(std::filesystem::is_directory(root + "/Extend/Settings"));
  EXPECT_TRUE(std::filesystem::is_directory(root + "/MfcIni"));
  // These two paths are returned although nothing exists there; a caller must expect a missing
  // folder.
  EXPECT_FALSE(Exists(root + "/ReportTemplates"));
  EXPECT_FALSE(Exists(root + "/TEMPLATE"));
  // The second call answers from memory.
  std::filesystem::remove(root + "/Extend/Settings");
  std::filesystem::remove(root + "/MfcIni");
  // The path is still returned after its folder was removed, and neither function makes its folder
  // again. Code that deletes one of these folders at run time cannot rely on a later call to
  // restore it.
  LPCSTR again = KvtGetProcSettingsPath();
  EXPECT_EQ(Slashed(again), root + "/Extend/Settings/");
  KvtGetMfcIniFolderPath();
  EXPECT_FALSE(Exists(root + "/Extend/Settings"));
  EXPECT_FALSE(Exists(root + "/MfcIni"));

  // The module folder ends in a separator, so the subfolder names are appended directly.
  std::string module = Slashed(KvtGetModuleDir());
  EXPECT_EQ(module.back(), '/');
  EXPECT_EQ(Slashed(KvtGetAddDrvFolderPath()), module + "AddDrv/");
  EXPECT_EQ(Slashed(KvtGetDvControlFolderPath()), module + "DvControl/");
  EXPECT_STREQ(KvtGetAppIniFileName(), "commons_tests.ini");
}

TEST(FileQueries, ExistenceSizesAndAttributes) {
  TempFolder folder;
  WriteBytes(folder / "a.sig", "12345");
  std::filesystem::create_directory(folder / "sub");
  EXPECT_EQ(KvtCheckFileExist((folder / "a.sig").c_str()), 1);
  // The name may be a wildcard pattern, matched without regard to case. A folder does not count as
  // an existing file.
  EXPECT_EQ(KvtCheckFileExist((folder / "*.SIG").c_str()), 1);
  EXPECT_EQ(KvtCheckFileExist((folder / "sub").c_str()), 0);
  EXPECT_EQ(KvtCheckFileExist((folder / "none").c_str()), 0);
  EXPECT_EQ(KvtGetFileSize((folder / "a.sig").c_str()), 5u);
  // A missing file has size 0, just like an empty one, so the size alone does not prove that a
  // file exists.
  EXPECT_EQ(KvtGetFileSize((folder / "none").c_str()), 0u);
  WriteBytes(folder / "big", "");
  // The low 32 bits of this size, 2 to the power 32, are all zero: a result squeezed through a
  // DWORD would come out as 0.
  std::filesystem::resize_file(folder / "big", 4294967296ULL);  // sparse: takes no room
  EXPECT_EQ(KvtGetFileSize((folder / "big").c_str()), 4294967296ULL);
  // A marker value: on failure the caller's variable must keep what it held.
  DWORD attributes = 0x1234;
  EXPECT_EQ(KvtGetFileAttributes((folder / "none").c_str(), &attributes), 0);
  EXPECT_EQ(attributes, 0x1234u);
  EXPECT_EQ(KvtGetFileAttributes((folder / "sub").c_str(), &attributes), 1);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileQueries, FolderSizeLeavesOutVideo) {
  TempFolder folder;
  WriteBytes(folder / "top", std::string(1, 'x'));
  std::filesystem::create_directory(folder / "dv");
  WriteBytes(folder / "dv/clip", std::string(10, 'x'));
  std::filesystem::create_directory(folder / "rec");
  WriteBytes(folder / "rec/data", std::string(100, 'x'));
  std::filesystem::create_directory(folder / "rec/DV");
  WriteBytes(folder / "rec/DV/clip", std::string(1000, 'x'));
  // The sizes are powers of ten, so each digit shows which file was counted. With 0 both video
  // folders are left out, whatever their case: 1 + 100 = 101. With 1 the dv directly below the
  // given folder counts, 1 + 10 + 100 = 111, but the 1000 bytes of the deeper rec/DV still do not.
  EXPECT_EQ(KvtGetFolderSize(folder.path().c_str(), 0), 101u);
  EXPECT_EQ(KvtGetFolderSize((folder.path() + "/").c_str(), 1), 111u);
}

// A link inside the folder (to the folder itself, or to one beside it) is no content of the folder: counting
// through it would count the same files again, once per level the platform lets the link be followed.
TEST(FileQueries, FolderSizeCountsNoFolderThroughALink) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "rec");
  WriteBytes(folder / "rec/data", std::string(100, 'x'));
  std::filesystem::create_directory_symlink(folder.path() + "/rec", folder / "rec/again");
  std::filesystem::create_directory(folder / "other");
  WriteBytes(folder / "other/big", std::string(1000, 'x'));
  std::filesystem::create_directory_symlink(folder.path() + "/other", folder / "rec/elsewhere");
  // Only data counts here: the link again leads back to rec itself, and elsewhere leads out of it.
  // Measured from the top, other is met once as a real folder, which gives 100 + 1000 = 1100.
  EXPECT_EQ(KvtGetFolderSize((folder.path() + "/rec").c_str(), 1), 100u);
  EXPECT_EQ(KvtGetFolderSize(folder.path().c_str(), 0), 1100u);
}

TEST(FileQueries, FormatsByteCounts) {
  struct Case {
    ULONGLONG bytes;
    const char* text;
  };
  // The unit is chosen before rounding: 1048575 is below 1048576 and so stays in KB, where
  // 1023.999 is rounded to 1024.00. GB is the largest unit, so 5 * 1024 GB are not shortened
  // further.
  const Case cases[] = {
      {0, "0 Byte"},          {512, "512 Byte"},        {1023, "1023 Byte"},           {1024, "1.00 KB"},
      {1536, "1.50 KB"},      {1048575, "1024.00 KB"},  {1048576, "1.00 MB"},          {1073741824, "1.00 GB"},
      {5368709120ULL * 1024, "5120.00 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(KvtFormatFileSize(c.bytes), c.text) << c.bytes;
}

TEST(FileQueries, VolumeSpaceFromThePlatform) {
  std::string asked;
  // The two free figures differ on purpose: the free space reported below is the volume's 1000,
  // not the 100 open to the caller.
  platform::SetDiskSpaceQuery([&](const std::string& folder, platform::DiskSpace* space) -> DWORD {
    asked = folder;
    space->freeToCaller = 100;
    space->total = 4096;
    space->free = 1000;
    return ERROR_SUCCESS;
  });
  TempFolder folder;
  ULONGLONG capacity = 0;
  EXPECT_EQ(KvtGetStorageDeviceSpace(folder.path().c_str(), &capacity), 1);
  EXPECT_EQ(capacity, 4096u);
  // Both arguments may be null; the query still succeeds.
  EXPECT_EQ(KvtGetStorageDeviceSpace(nullptr, nullptr), 1);
  ULARGE_INTEGER freeBytes;
  EXPECT_EQ(KvtGetStorageDeviceFreeSpace(folder.path().c_str(), freeBytes), 1);
  EXPECT_EQ(freeBytes.QuadPart, 1000u);
  platform::SetDiskSpaceQuery(nullptr);
  // The 7 shows that a failed query sets the result to 0, unlike KvtGetFileAttributes, which
  // leaves its output alone.
  freeBytes.QuadPart = 7;
  EXPECT_EQ(KvtGetStorageDeviceFreeSpace("Q:\\", freeBytes), 0);
  EXPECT_EQ(freeBytes.QuadPart, 0u);
}

TEST(IniValues, BinaryAsLettersAndIntegers) {
  TempFolder folder;
  std::string ini = folder / "bin.ini";
  const BYTE bytes[] = {0x00, 0xFF};
  EXPECT_TRUE(WritePrivateProfileBinary("S", "b", bytes, 2, ini.c_str()));
  // Each byte becomes two letters, A to P for 0 to 15, low half first: 0x3C gives 12 = M, then 3 =
  // D. The two bytes above have equal halves and could not show this order.
  const BYTE mixed[] = {0x3C};
  WritePrivateProfileBinary("S", "m", mixed, 1, ini.c_str());
  EXPECT_TRUE(WritePrivateProfileInt("S", "i", -5, ini.c_str()));
  EXPECT_EQ(ReadBytes(ini), "[S]\r\nb=AAPP\r\nm=MD\r\ni=-5\r\n");
  // The reader allocates the array and the caller owns it, so each successful read needs its own
  // delete[] before the pointer is used again.
  BYTE* read = nullptr;
  UINT count = 9;
  ASSERT_EQ(GetPrivateProfileBinary("S", "b", &read, &count, ini.c_str()), 1);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(read[0], 0x00);
  EXPECT_EQ(read[1], 0xFF);
  delete[] read;
  ASSERT_EQ(GetPrivateProfileBinary("S", "m", &read, &count, ini.c_str()), 1);
  EXPECT_EQ(read[0], 0x3C);
  delete[] read;
  // At this point read still holds the address just deleted. The function must reset both outputs
  // when the key is missing, so that a caller does not free or use the old array.
  EXPECT_EQ(GetPrivateProfileBinary("S", "missing", &read, &count, ini.c_str()), 0);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(count, 0u);
  // A null default counts as an empty string.
  EXPECT_EQ(GetProfileString("S", "missing", nullptr, ini.c_str()), "");
  EXPECT_EQ(GetProfileString("S", "missing", "d", ini.c_str()), "d");
}

}  // namespace
