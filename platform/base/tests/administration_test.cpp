#include "platform/base/administration.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "fakeidentity.h"
#include "path_scratch.h"
#include "platform/base/sysinfo.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

const char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// The files of a temporary root, with the right to change them as the test says.
class TestAdministration : public platform::FileAdministration {
 public:
  using FileAdministration::FileAdministration;
  bool MayAdminister() override { return allowed; }
  bool allowed = true;
};

class SystemSettings : public PathScratch {
 protected:
  void SetUp() override {
    PathScratch::SetUp();
    m_system = root_ + "/system";
    MakeFolder("system/etc/xdg/autostart");
    m_admin = std::make_unique<TestAdministration>(m_system);
    platform::SetAdministrationService(m_admin.get());
  }
  void TearDown() override {
    platform::SetAdministrationService(nullptr);
    PathScratch::TearDown();
  }
  static LONG SetText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
  }
  static std::string Text(HKEY key, const char* name) {
    char data[512] = {};
    DWORD type = 0, size = sizeof data;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    return rc == ERROR_SUCCESS ? std::string(data) : "error " + std::to_string(rc);
  }
  static HKEY Open(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  std::string m_system;
  std::unique_ptr<TestAdministration> m_admin;
};

TEST_F(SystemSettings, ARunValueIsAnAutostartEntryWithItsCommandLine) {
  MakeFolder("c/capturon");
  MapDrive("C", "c");
  HKEY run = Open(kRun);
  const std::string command = "C:\\CAPTURON\\CAPTURON.EXE /R:C:\\REC\\A_3.SIG \"M\xFCller $HOME\"";
  ASSERT_EQ(SetText(run, "CAPTURON", command), ERROR_SUCCESS);

  const std::string file = m_admin->EntryFile("CAPTURON");
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string entry = Read(file);
  EXPECT_NE(entry.find("Exec=\"" + root_ + "/c/capturon/CAPTURON.EXE\" \"/R:C:\\\\\\\\REC\\\\\\\\A_3.SIG\" "
                       "\"M\xC3\xBCller \\\\$HOME\"\n"),
            std::string::npos)
      << entry;
  // The value reads back as written, under any case of its name, and is listed.
  EXPECT_EQ(Text(run, "capturon"), command);
  char name[32];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumValue(run, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "CAPTURON");

  ASSERT_EQ(RegDeleteValue(run, "CAPTURON"), ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Text(run, "CAPTURON"), "error 2");
  EXPECT_EQ(RegDeleteValue(run, "CAPTURON"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(run), ERROR_SUCCESS);
}

TEST_F(SystemSettings, AutomaticLogOnOfGdmAndLightDm) {
  struct Case {
    const char* file;
    const char* before;
    const char* on;
    const char* off;
  };
  const Case cases[] = {
      {"system/etc/gdm3/daemon.conf", "# GDM configuration\n[daemon]\nWaylandEnable=false\n\n[security]\n",
       "# GDM configuration\n[daemon]\nWaylandEnable=false\nAutomaticLoginEnable=true\nAutomaticLogin=ana\n\n[security]\n",
       "# GDM configuration\n[daemon]\nWaylandEnable=false\nAutomaticLoginEnable=false\nAutomaticLogin=ana\n\n[security]\n"},
      {"system/etc/lightdm/lightdm.conf", "[LightDM]\n[Seat:*]\n#autologin-user=\ngreeter-hide-users=false\n",
       "[LightDM]\n[Seat:*]\n#autologin-user=\ngreeter-hide-users=false\nautologin-user=ana\n",
       "[LightDM]\n[Seat:*]\n#autologin-user=\ngreeter-hide-users=false\n"},
  };
  char computer[256] = {};
  DWORD computerSize = sizeof computer;
  ASSERT_TRUE(GetComputerName(computer, &computerSize));
  for (const Case& c : cases) {
    std::filesystem::remove_all(m_system + "/etc/gdm3");
    std::filesystem::remove_all(m_system + "/etc/lightdm");
    const std::string file = MakeFile(c.file, c.before);
    HKEY winlogon = Open(kWinlogon);
    EXPECT_EQ(Text(winlogon, "AutoAdminLogon"), "0") << c.file;
    // As the recorder sets its recovery state: user, password, switch.
    ASSERT_EQ(SetText(winlogon, "DefaultUserName", "ana"), ERROR_SUCCESS) << c.file;
    ASSERT_EQ(SetText(winlogon, "DefaultPassword", "secret"), ERROR_SUCCESS) << c.file;
    ASSERT_EQ(SetText(winlogon, "AutoAdminLogon", "1"), ERROR_SUCCESS) << c.file;
    EXPECT_EQ(Read(file), c.on) << c.file;
    EXPECT_EQ(Read(file).find("secret"), std::string::npos);
    EXPECT_EQ(Text(winlogon, "DefaultPassword"), "error 2") << c.file;
    EXPECT_EQ(Text(winlogon, "DefaultUserName"), "ana") << c.file;
    EXPECT_EQ(Text(winlogon, "AutoAdminLogon"), "1") << c.file;
    EXPECT_EQ(Text(winlogon, "DefaultDomainName"), computer) << c.file;
    // And as it returns to the previous state.
    EXPECT_EQ(RegDeleteValue(winlogon, "DefaultPassword"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetText(winlogon, "AutoAdminLogon", "0"), ERROR_SUCCESS) << c.file;
    EXPECT_EQ(Read(file), c.off) << c.file;
    EXPECT_EQ(RegCloseKey(winlogon), ERROR_SUCCESS);
  }

  // Without a display manager that the platform knows, the log-on cannot be set.
  std::filesystem::remove_all(m_system + "/etc/lightdm");
  HKEY winlogon = Open(kWinlogon);
  EXPECT_EQ(SetText(winlogon, "DefaultUserName", "ana"), ERROR_NOT_SUPPORTED);
  RegCloseKey(winlogon);
}

TEST_F(SystemSettings, WritingNeedsTheRightToChangeTheSystem) {
  m_admin->allowed = false;
  HKEY key = nullptr;
  for (const char* path : {kRun, kWinlogon}) {
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED) << path;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED)
        << path;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS) << path;
    EXPECT_EQ(SetText(key, "CAPTURON", "x"), ERROR_ACCESS_DENIED) << path;
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, kRun), ERROR_ACCESS_DENIED);
  // Keys beside them stay the hive's.
  HKEY other = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &other, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetText(other, "X", "y"), ERROR_SUCCESS);
  RegCloseKey(other);
}

TEST(AdministrationNames, OnlyPlainNamesAndCommandLinesPass) {
  EXPECT_TRUE(platform::IsValidStartupName("CAPTURON"));
  EXPECT_FALSE(platform::IsValidStartupName("../x"));
  EXPECT_FALSE(platform::IsValidStartupName(""));
  EXPECT_FALSE(platform::IsValidStartupName("a\nb"));
  EXPECT_TRUE(platform::IsValidUserName("ana"));
  EXPECT_FALSE(platform::IsValidUserName("-ana"));
  EXPECT_FALSE(platform::IsValidUserName("ana\nAutomaticLogin=root"));
  EXPECT_FALSE(platform::IsValidCommandLine("a\nExec=evil"));
}

// An autostart entry starts only a program the installation offers for a log-on, at its place in the
// program folder, with the arguments it takes, reached through folders and links of root's alone; the entry
// starts the resolved file. What another user would plant (a link of his to the program, his own copy, a link
// in a folder anyone may write) and the system's programs are refused. (The tests run as root; the ownership
// half is root's own files against those given to another user.)
TEST_F(SystemSettings, AutostartEntriesStartOnlyTheInstallationsLogOnPrograms) {
  if (::geteuid() != 0) GTEST_SKIP() << "the files must be root's";
  const std::string bin = MakeFolder("prefix/lib/quilmara/bin");
  for (const char* name : {"TraceScope", "Glancer", "Other"}) {
    testsupport::WriteBytes(bin + "/" + name, "#!\n");
    std::filesystem::permissions(bin + "/" + name, std::filesystem::perms(0755));
  }
  const std::string links = MakeFolder("prefix/bin");
  std::filesystem::create_symlink("../lib/quilmara/bin/TraceScope", links + "/TraceScope");
  const std::string user = MakeFolder("home");
  std::filesystem::create_symlink(bin + "/TraceScope", user + "/link");
  testsupport::WriteBytes(user + "/TraceScope", "#!\n");
  for (const char* name : {"", "/link", "/TraceScope"}) ASSERT_EQ(::lchown((user + name).c_str(), 65534, 65534), 0);
  const std::string open = MakeFolder("open");
  std::filesystem::permissions(open, std::filesystem::perms(0777));
  std::filesystem::create_symlink(bin + "/TraceScope", open + "/link");
  const std::string program = bin + "/TraceScope";
  struct Case {
    std::string commandLine;
    std::string starts;  // empty: refused
  } cases[] = {
      {"\"" + links + "/TraceScope\"", program},
      {links + "/TraceScope \"a b.eeg\"", program},
      {bin + "/Glancer /srv/eeg/A_1.SIG", bin + "/Glancer"},
      {bin + "/../bin/./TraceScope", program},
      {links + "/TraceScope /p", ""},            // a switch
      {links + "/TraceScope -Register", ""},
      {links + "/TraceScope a.sig b.sig", ""},   // more than it takes
      {bin + "/Other", ""},                      // not offered for a log-on
      {"/bin/sh -c id", ""},
      {"sh -c id", ""},
      {user + "/link", ""},                      // a user's link to the program
      {user + "/TraceScope", ""},                // a user's program
      {open + "/link", ""},                      // a link anyone could replace
      {bin + "/Missing", ""},
      {bin, ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string starts;
    EXPECT_EQ(platform::ResolveLogOnProgram(c.commandLine, bin, &starts), !c.starts.empty()) << c.commandLine;
    EXPECT_EQ(starts, c.starts) << c.commandLine;
  }
  // A program or program folder that others may write is no longer the installation's alone.
  std::string starts;
  std::filesystem::permissions(program, std::filesystem::perms(0775));
  EXPECT_FALSE(platform::ResolveLogOnProgram(links + "/TraceScope", bin, &starts));
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  std::filesystem::permissions(bin, std::filesystem::perms(0775));
  EXPECT_FALSE(platform::ResolveLogOnProgram(links + "/TraceScope", bin, &starts));
  std::filesystem::permissions(bin, std::filesystem::perms(0755));

  // The entry starts the resolved file; the value reads back as it was given.
  const std::string given = "\"" + links + "/TraceScope\" a.sig";
  ASSERT_EQ(m_admin->SetStartupEntry("CAPTURON", given, program), ERROR_SUCCESS);
  const std::string entry = Read(m_admin->EntryFile("CAPTURON"));
  EXPECT_NE(entry.find("\nExec=\"" + program + "\" \"a.sig\"\n"), std::string::npos) << entry;
  const auto entries = m_admin->StartupEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, given);
}

// The automatic log-on takes the asking user's own account or a recording workstation's, never a system
// account or an administrator's.
TEST(AdministrationChecks, AutomaticLogOnTakesOnlyTheCallerOrARecorder) {
  FakeIdentity identity;
  identity.users = {{1001, "ana"}, {1002, "rec"}, {1003, "boss"}, {1004, "other"}, {999, "daemon"}, {0, "root"},
                    {1005, "wheeler"}, {1006, "logs"}, {65534, "nobody"}, {1007, "near"}};
  identity.groups = {{100, "users"}, {27, "sudo"}, {10, "wheel"}, {4, "adm"}, {3000, "quilmara-recorders"},
                     {3001, "quilmara-recorder"}};
  identity.groupsOfUser = {{1001, {100}}, {1002, {100, 3000}}, {1003, {100, 27, 3000}}, {1004, {100}},
                           {999, {3000}}, {0, {}}, {1005, {10}}, {1006, {4}}, {65534, {3000}}, {1007, {3001}}};
  platform::SetIdentityProvider(&identity);
  struct Case {
    const char* user;
    uint32_t caller;
    bool accepted;
  } cases[] = {
      {"ana", 1001, true},       // the caller himself
      {"rec", 1001, true},       // a recorder account
      {"other", 1001, false},    // another ordinary user
      {"boss", 1003, false},     // a sudo member, even his own
      {"daemon", 1001, false},   // a system account
      {"root", 0, false},
      {"wheeler", 1005, false},
      {"logs", 1006, false},
      {"nobody", 65534, false},  // beyond the ordinary accounts, even as a recorder and the caller
      {"near", 1001, false},     // a group of a name like the recorders' is not theirs
      {"nobody-here", 1001, false},
      {"ana\nx", 1001, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MayLogOnAutomatically(c.user, c.caller), c.accepted) << c.user;
  platform::SetIdentityProvider(nullptr);
}

}  // namespace

namespace {

// The privileged program refuses, before it touches anything, what it was not made for.
TEST(AdministrationProgram, RefusesEverythingButItsThreeRequests) {
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"run-set", "CAPTURON"},
      {"run-set", "../../etc/passwd", "x"},
      {"run-set", "CAPTURON", "a\nExec=/bin/evil"},
      {"run-delete", "a/b"},
      {"autologon", "1"},
      {"autologon", "1", "root"},
      {"autologon", "1", "no-such-user-here"},
      {"autologon", "0", "root"},
      {"run-set", "CAPTURON", "/bin/sh -c id"},
      {"autologon", "yes", "ana"},
      {"reboot"},
  };
  for (const auto& arguments : refused) {
    std::vector<std::string> argv = {testsupport::BuildProgram("quilmara-admin")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testsupport::ChildEnd end = testsupport::RunProgram(argv);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, ERROR_INVALID_PARAMETER) << (arguments.empty() ? "" : arguments[0]);
  }
}

}  // namespace
