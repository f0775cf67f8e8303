/*
 * Checks the workstation's storage device list in "Storage.Ini": what first use writes, how an
 * existing file is read, how changes reach it and what damaged entries become. A fixture test
 * writes the file or leaves it absent, builds a CStorageDevices and compares its content,
 * flattened by List(), with one expected string. Saved state is looked at only after the changing
 * object has gone out of scope, which is why objects live in inner blocks or as temporaries. The
 * last test needs no file and checks only which paths count as a device.
 */
#include "archivist/storage/storagedevices.h"

#include <filesystem>
#include <string>

#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "storagetest.h"

namespace {

using storagetest::g_asserts;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// D: and E: are local folders, F: a folder declared to be on the network; every other letter is unmapped.
class StorageDevices : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    MapDrive("D", "d");
    MapDrive("E", "e");
    MapDrive("F", "f");
    const std::string network = m_temp / "f";
    // The query is called after SetUp has returned, so the folder is captured by copy. It answers
    // by prefix, so everything below "f" is remote as well.
    platform::SetDriveTypeQuery([network](const std::string& folder) -> UINT {
      return folder.rfind(network, 0) == 0 ? DRIVE_REMOTE : DRIVE_FIXED;
    });
  }
  static std::string Path() { return Native(UserFile("Storage.Ini")); }
  static void WriteIni(const std::string& text) { WriteBytes(Path(), text); }
  static std::string Text() { return ReadBytes(Path()); }
  // The two fallback texts keep apart a file that could not be opened and a key that is absent
  // from it.
  static CString Value(LPCSTR section, LPCSTR key) {
    CFileProfile profile;
    CString value = "(no file)";
    if (profile.Open(UserFile("Storage.Ini"), 1)) {
      profile.Read(section, key, value, "(missing)");
      profile.Close();
    }
    return value;
  }
  // A "*" marks a jukebox and a ";" ends each entry, so an entry kept without a path still shows
  // as a lone ";".
  static std::string List(const CStorageDevices& devices) {
    std::string list;
    for (UINT i = 0; i < devices.GetNumStorageDevices(); ++i)
      list +=
          std::string(devices.GetStorageDevicePathAt(i)) + (devices.GetStorageDeviceIsJukeboxAt(i) ? "*" : "") + ";";
    return list;
  }
};

TEST_F(StorageDevices, FirstUseListsTheLocalDrivesFromD) {
  {
    CStorageDevices devices;
    EXPECT_EQ(List(devices), "D:;E:;");
    EXPECT_EQ(devices.GetTimeoutDuration(), 2000u);
  }
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } expected[] = {
      {"Version", "Major", "1"},
      {"Version", "Minor", "1"},
      {"Quilmara Paths", "Updated", "1"},
      {"Quilmara Paths", "Total Number", "2"},
      {"Quilmara Paths", "1", "D:"},
      {"Quilmara Paths", "2", "E:"},
      {"Quilmara Paths", "Jukebox1", "0"},
      {"Quilmara Paths", "Jukebox2", "0"},
      {"Quilmara Paths", "3", "(missing)"},
      {"TimeOut", "msDuration", "2000"},
  };
  for (const auto& e : expected) EXPECT_STREQ(Value(e.section, e.key), e.value) << e.section << "/" << e.key;

  // Once set up, the list is what the file says, and an unchanged list is not written again.
  const std::string written = Text();
  // The path is not in the list, so nothing changes. The temporary is destroyed at the end of this
  // statement, before the file is compared byte for byte.
  CStorageDevices().DeleteStorageDevice("\\\\srv\\unknown");
  EXPECT_EQ(Text(), written);
}

TEST_F(StorageDevices, OlderSectionIsReadAndReplacedAtTheNextWrite) {
  WriteIni(
      "[Version]\nMajor=1\nMinor=1\n[Storage Devices]\nUpdated=1\nTotal Number=2\n1=E:\n2=\\\\srv\\vol1\n"
      "Jukebox2=1\n[TimeOut]\nmsDuration=750\n");
  {
    CStorageDevices devices;
    EXPECT_EQ(List(devices), "E:;\\\\srv\\vol1*;");
    EXPECT_EQ(devices.GetTimeoutDuration(), 750u);
    // Positions count from 0 but the keys from 1, so this sets "Jukebox1"; the 5 is stored as 1.
    // The change also causes the write that replaces the old section.
    devices.SetStorageDeviceIsJukeboxAt(0, 5);
  }
  EXPECT_EQ(Text().find("Storage Devices"), std::string::npos);
  EXPECT_STREQ(Value("Quilmara Paths", "2"), "\\\\srv\\vol1");
  EXPECT_STREQ(Value("Quilmara Paths", "Jukebox1"), "1");
  EXPECT_STREQ(Value("Quilmara Paths", "Updated"), "1");
  EXPECT_EQ(List(CStorageDevices()), "E:*;\\\\srv\\vol1*;");
}

TEST_F(StorageDevices, NoTimeOutMeansTwoSeconds) {
  // The key is present with the value 0 here, and the result is the same 2000 ms that a new file
  // gets.
  WriteIni("[Version]\nMajor=1\nMinor=1\n[Quilmara Paths]\nUpdated=1\nTotal Number=0\n[TimeOut]\nmsDuration=0\n");
  EXPECT_EQ(CStorageDevices().GetTimeoutDuration(), 2000u);
}

TEST_F(StorageDevices, ChangesOfTheList) {
  WriteIni(
      "[Version]\nMajor=1\nMinor=1\n[Quilmara Paths]\nUpdated=1\nTotal Number=3\n1=D:\n2=E:\n3=\\\\srv\\v\n"
      "Jukebox1=1\nJukebox2=1\nJukebox3=1\n");
  {
    CStorageDevices devices;
    // Paths are matched without regard to case: "d:" removes D: and "\\SRV\V" removes \\srv\v.
    devices.DeleteStorageDevice("d:");
    devices.DeleteStorageDevice("\\\\SRV\\V");
    EXPECT_EQ(List(devices), "E:*;");
  }
  EXPECT_EQ(List(CStorageDevices()), "E:*;");
  {
    CStorageDevices devices;
    // E: was a jukebox until here; added again it starts without the flag. G: is accepted although
    // no folder is mapped to it.
    devices.DeleteAll();
    devices.AddStorageDevice("E:");
    devices.AddStorageDevice("G:");
    EXPECT_EQ(List(devices), "E:;G:;");
  }
  EXPECT_EQ(List(CStorageDevices()), "E:;G:;");

  // Positions past the end are failed preconditions.
  CStorageDevices devices;
  // The list has two entries, so 2 is the first position past the end. Each of the three calls
  // reports once and the list stays as it was.
  EXPECT_STREQ(devices.GetStorageDevicePathAt(2), "");
  EXPECT_EQ(devices.GetStorageDeviceIsJukeboxAt(2), 0);
  devices.SetStorageDeviceIsJukeboxAt(2, 1);
  EXPECT_EQ(g_asserts, 3);
  EXPECT_EQ(List(devices), "E:;G:;");
}

TEST_F(StorageDevices, DamagedListsAreNotFollowed) {
  // Entries that name no device root are kept empty, so that the jukebox flags stay in their places.
  WriteIni(
      "[Version]\nMajor=1\nMinor=1\n[Quilmara Paths]\nUpdated=1\nTotal Number=5\n1=E:\\..\\..\\etc\n2=/etc\n"
      "3=\\\\srv\\..\n4=\\\\srv\\vol1\nJukebox4=1\n");
  // Entries 1 to 3 are refused, 4 is valid and 5 has no key, which gives five entries of which
  // four are empty. Were the refused ones dropped, "Jukebox4" would no longer belong to
  // \\srv\vol1.
  EXPECT_EQ(List(CStorageDevices()), ";;;\\\\srv\\vol1*;;");

  // A count beyond any workstation is refused whole, and said in the event report.
  const std::string usual = bedrock::LogFolder();
  bedrock::SetLogFolder(Folder("log") + "/");
  WriteIni("[Version]\nMajor=1\nMinor=1\n[Quilmara Paths]\nUpdated=1\nTotal Number=4294967295\n1=E:\n");
  // The valid entry "1=E:" is not kept either, so the result is 0 devices and not 1.
  EXPECT_EQ(CStorageDevices().GetNumStorageDevices(), 0u);
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(m_temp / "log")) log += ReadBytes(entry.path());
  bedrock::SetLogFolder(usual);
  EXPECT_NE(log.find("\"Total Number\" is 4294967295"), std::string::npos) << log;
}

TEST(StorageDevicePaths, DrivesAndSharesOnly) {
  // A device is one letter with a colon, or a share of exactly two names. The names "." and ".."
  // are refused as a whole, while "..x" is an ordinary name.
  const struct {
    const char* path;
    int device;
  } cases[] = {
      {"E:", 1},          {"e:", 1},         {"\\\\srv\\vol1", 1},
      {"E:\\", 0},        {"E", 0},          {"EE:", 0},
      {"\\\\srv", 0},     {"\\\\srv\\", 0},  {"\\\\srv\\vol\\x", 0},
      {"\\\\..\\vol", 0}, {"\\\\srv\\.", 0}, {"\\\\srv\\a:b", 0},
      {"/etc", 0},        {"", 0},           {"\\\\srv\\..x", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CStorageDevices::IsStorageDevicePath(c.path), c.device) << c.path;
  EXPECT_EQ(CStorageDevices::IsStorageDevicePath(nullptr), 0);
}

}  // namespace
