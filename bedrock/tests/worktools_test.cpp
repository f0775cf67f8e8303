/*
 * Drives the work tools against a fake computer and fake accounts, so that names, groups and
 * identifiers have known answers. The WorkTools fixture installs both fakes before each of its
 * tests and removes them afterwards; calls that change groups leave a record in the fake instead
 * of touching the system. Tests of plain text functions need no fixture, and one test runs against
 * the real accounts. The last tests start a copied helper program and judge its log by exit status
 * and file content. Buffer sizes are mostly probed at the exact limit, one size that fits and one
 * that does not.
 */
#include "bedrock/worktools/worktools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

// The computer STATION7, outside any domain, with one adapter, at its own console.
class FakeComputer : public platform::SystemInfo {
 public:
  std::string ComputerName() override { return "STATION7"; }
  std::string DnsHostName() override { return "station7"; }
  // The six bytes appear as 001A2BC3D40E in the adapter test. Without an adapter the buffer is
  // left untouched and the answer is false.
  bool AdapterAddress(BYTE address[6]) override {
    if (!hasAdapter) return false;
    const BYTE mine[6] = {0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0x0E};
    std::copy(mine, mine + 6, address);
    return true;
  }
  bool IsRemoteSession() override { return remote; }
  // Both switches are public so that a test can change the computer between two calls.
  bool hasAdapter = true;
  bool remote = false;
};

// anna (1001) runs the process; bernd (1002) may log on with "pw". The local group eegstaff (2001) holds the
// domain group KLINIK\Neurologie (3001), to which anna belongs, but not anna herself. The controller DC01 of
// KLINIK lists 1,500 global groups, the last of them "Neurologie". anna is also one of the product's file
// managers (the system group quilmara-file-managers, 4001).
class FakeAccounts : public platform::IdentityProvider {
 public:
  std::map<uint32_t, std::string> users = {{1001, "anna"}, {1002, "bernd"}};
  std::map<uint32_t, std::string> groups = {
      {100, "users"}, {2001, "eegstaff"}, {3001, "Neurologie"}, {27, "sudo"}, {4001, "quilmara-file-managers"}};
  // Group 2001 is missing from both lists on purpose for the tests: anna can reach eegstaff
  // through 3001, and bernd cannot reach it at all.
  std::map<uint32_t, std::vector<uint32_t>> groupsOfUser = {{1001, {100, 3001, 4001}}, {1002, {100, 27}}};
  // One entry per change in call order, such as "group DC01:eeg-review" or "member
  // DC01:eegstaff+anna". A change on the computer itself has nothing before the colon.
  std::vector<std::string> changes;

  uint32_t ProcessUserId() override { return 1001; }
  bool UserByName(const std::string& name, uint32_t* uid) override { return IdOf(users, name, uid); }
  // The comma expression assigns the name and then yields true, so an unknown id returns false and
  // leaves the target as it was.
  bool UserName(uint32_t uid, std::string* name) override { return users.count(uid) && (*name = users[uid], true); }
  bool GroupByName(const std::string& name, uint32_t* gid) override { return IdOf(groups, name, gid); }
  bool GroupName(uint32_t gid, std::string* name) override { return groups.count(gid) && (*name = groups[gid], true); }
  // The name is UTF-8 here, with two bytes for the a-umlaut; the narrow function under test has to
  // return it as the single byte E4.
  std::string FullName(uint32_t uid) override { return uid == 1001 ? "Anna Br\xC3\xA4uer" : ""; }
  // An id that is not in the table gets an empty list, because operator[] inserts one.
  std::vector<uint32_t> GroupsOfUser(uint32_t uid) override { return groupsOfUser[uid]; }
  // Derived by searching groupsOfUser backwards. The domain group 3001 reports no members, so
  // going from eegstaff down to 3001 and its members finds nobody; anna's membership has to come
  // from her own list of groups.
  std::vector<uint32_t> MembersOfGroup(uint32_t gid) override {
    std::vector<uint32_t> members;
    for (const auto& [uid, list] : groupsOfUser)
      if (gid != 3001 && std::find(list.begin(), list.end(), gid) != list.end()) members.push_back(uid);
    return members;
  }
  // The domain group 3001 is left out, which is why IsLocalGroup must answer 0 for "Neurologie"
  // although GroupByName knows that name.
  std::vector<uint32_t> AllGroups() override { return {100, 2001, 27}; }
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    return user == "bernd" && password == "pw" ? 0 : ERROR_LOGON_FAILURE;
  }
  DWORD ConnectShare(const std::string&, const std::string&, const std::string&) override { return ERROR_BAD_NET_NAME; }
  std::vector<std::string> NetworkDomains() override { return {"KLINIK", "WORKGROUP"}; }
  // The comparison is exact, and the controller is given without leading backslashes; DomainGroups
  // expects it back in that same form.
  bool DomainController(const std::string& domain, std::string* controller) override {
    if (domain != "KLINIK") return false;
    *controller = "DC01";
    return true;
  }
  bool DomainGroups(const std::string& controller, std::vector<std::string>* list) override {
    if (controller != "DC01") return false;
    list->clear();
    // 1,499 fillers put "Neurologie" at index 1499, so a search that stops after the first 1,000
    // entries misses it.
    for (int i = 0; i < 1499; ++i) list->push_back("Gruppe " + std::to_string(i));
    list->push_back("Neurologie");
    return true;
  }
  std::string GroupDomain(uint32_t gid) override { return gid == 3001 ? "KLINIK" : ""; }
  std::vector<uint32_t> GroupsInGroup(uint32_t gid) override { return gid == 2001 ? std::vector<uint32_t>{3001} : std::vector<uint32_t>{}; }
  // The group is recorded but not added to the tables, so creating the same name twice succeeds
  // both times and later lookups are unaffected.
  DWORD AddGroup(const std::string& controller, const std::string& group) override {
    changes.push_back("group " + controller + ":" + group);
    return 0;
  }
  DWORD AddGroupMember(const std::string& controller, const std::string& group, const std::string& member) override {
    changes.push_back("member " + controller + ":" + group + "+" + member);
    return 0;
  }

 private:
  // Searches by value and compares case exactly, so a caller that accepts "EegStaff" must fold the
  // case itself. The id is written on a hit and left alone otherwise.
  static bool IdOf(const std::map<uint32_t, std::string>& table, const std::string& name, uint32_t* id) {
    auto it = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.second == name; });
    return it != table.end() && (*id = it->first, true);
  }
};

class WorkTools : public ::testing::Test {
 protected:
  // The fakes are members of the fixture, and googletest builds a new fixture for each test, so
  // recorded changes and switches start fresh every time.
  void SetUp() override {
    platform::SetSystemInfo(&computer_);
    platform::SetIdentityProvider(&accounts_);
  }
  void TearDown() override {
    // Ends an impersonation that a test began, even when a failed ASSERT left the test early;
    // otherwise the thread would still act as bernd in later tests. The providers are reset here,
    // while the fakes they point to still exist.
    RevertToSelf();
    platform::SetIdentityProvider(nullptr);
    platform::SetSystemInfo(nullptr);
  }
  FakeComputer computer_;
  FakeAccounts accounts_;
};

TEST(WorkToolsShares, FoldersOnTheDatabaseServer) {
  using ShareFunction = int (*)(const char*, const char*, char*, int);
  struct Case {
    ShareFunction function;
    const char* server;
    const char* name;
    int size;
    const char* path;  // null: fails
  } cases[] = {
      {GetShareFolder, "DBSRV", "Clinic", 64, "\\\\DBSRV\\ClinicShare\\"},
      {GetShareFolder, "\\\\DBSRV", "Clinic", 64, "\\\\DBSRV\\ClinicShare\\"},
      {GetShareFolder, "DBSRV", "Clinic", 21, "\\\\DBSRV\\ClinicShare\\"},
      {GetShareFolder, "DBSRV", "Clinic", 20, nullptr},
      {GetShareFolder, "DBSRV", "", 64, nullptr},
      {GetShareFolder, nullptr, "Clinic", 64, nullptr},
      {GetShareFolder, "DBSRV", "Clinic", 0, nullptr},
      {GetShareReportTemplatesFolder, "DBSRV", "Clinic", 64, "\\\\DBSRV\\ClinicShare\\ReportTemplates\\"},
      {GetShareFileNameGenFolder, "\\\\DBSRV", "Clinic", 64, "\\\\DBSRV\\ClinicShare\\FileNameGen\\"},
      {GetShareLogFolder, "DBSRV", "Clinic", 64, "\\\\DBSRV\\ClinicShare\\Log\\"},
      {GetShareQuilmaraPathFolder, "DBSRV", "Clinic", 64, "\\\\DBSRV\\ClinicShare\\QuilmaraPath\\"},
  };
  for (const Case& c : cases) {
    // The preset text shows that a refused call leaves the target alone, instead of emptying it or
    // writing part of a path.
    char target[64] = "unchanged";
    EXPECT_EQ(c.function(c.server, c.name, target, c.size), c.path ? 1 : 0) << c.size << " " << (c.path ? c.path : "");
    EXPECT_STREQ(target, c.path ? c.path : "unchanged");
  }
  char16_t wide[64] = u"";
  ASSERT_EQ(GetShareLogFolderW(u"DBSRV", u"Klinik\u00E4", wide, 64), 1);
  EXPECT_EQ(std::u16string(wide), u"\\\\DBSRV\\Klinik\u00E4Share\\Log\\");
  // The wide form fails at the same 20, so its size counts characters and not bytes.
  EXPECT_EQ(GetShareFolderW(u"DBSRV", u"Clinic", wide, 20), 0);
}

TEST(WorkToolsScramble, HexadecimalChainOfTheText) {
  // With 64 characters there is no filler: each pair of digits is a character XOR the one before it, the
  // first XOR the last.
  std::string text = "Quilmara-Katalog/STATION7/2026-12-14T10:00:00+Passwortsalz12345";
  // The text has 63 characters, so one '!' completes it. The first pair is then 'Q' (51) XOR '!'
  // (21) = 70, the second 'u' (75) XOR 'Q' (51) = 24, and the result begins with 7024.
  text.resize(64, '!');
  char target[129 + 8];
  // Characters after the 64th must not influence the result: the expected digits are worked out
  // without "cut off".
  ASSERT_EQ(ScrambleText((text + "cut off").c_str(), target, 129), 1);
  std::string expected;
  for (size_t i = 0; i < 64; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(text[i] ^ text[i == 0 ? 63 : i - 1]));
    expected += pair;
  }
  EXPECT_EQ(std::string(target), expected);

  // A short text is padded: the result still has 128 lower-case digits, differs from the text's neighbours
  // and is the same every time.
  char a[129], b[129], c[129];
  ASSERT_EQ(ScrambleText("STATION7", a, 129), 1);
  ASSERT_EQ(ScrambleText("STATION8", b, 129), 1);
  ASSERT_EQ(ScrambleText("STATION7", c, 129), 1);
  EXPECT_EQ(std::string(a).size(), 128u);
  EXPECT_EQ(std::string(a).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_STRNE(a, b);
  EXPECT_STREQ(a, c);
  char16_t wide[129];
  ASSERT_EQ(ScrambleTextW(u"STATION7", wide, 129), 1);
  EXPECT_EQ(std::u16string(wide), std::u16string(a, a + 128));

  char small[129] = "unchanged";
  // 128 digits need 129 places. Unlike the share functions, this one empties the target when it
  // fails.
  EXPECT_EQ(ScrambleText("STATION7", small, 128), 0);
  EXPECT_STREQ(small, "");
}

TEST(WorkToolsText, ConversionsStopWhereASingleByteCannotHoldTheCharacter) {
  char narrow[16];
  // A length of 0 converts the whole text. The euro sign still has a single byte, 80 in
  // Windows-1252, but U+4E00 has none, so the output ends there and "rest" is lost as well.
  ASSERT_EQ(WideToAnsi(narrow, u"M\u00FCller\u20AC\u4E00rest", 0), 1);
  EXPECT_STREQ(narrow, "M\xFCller\x80");
  // A length above 0 caps the number of characters, and the result is still terminated.
  ASSERT_EQ(WideToAnsi(narrow, u"Station", 4), 1);
  EXPECT_STREQ(narrow, "Stat");
  EXPECT_EQ(WideToAnsi(narrow, nullptr, 0), 0);
  char16_t wide[16];
  ASSERT_EQ(AnsiToWide(wide, "Gr\xF6\xDF\x80"), 1);
  EXPECT_EQ(std::u16string(wide), u"Gr\u00F6\u00DF\u20AC");
  EXPECT_EQ(AnsiToWide(wide, nullptr), 0);
}

TEST_F(WorkTools, GroupMembershipDirectAndThroughDomainGroups) {
  struct Case {
    const char* group;
    const char* domain;
    int member;
  } cases[] = {
      {"eegstaff", "STATION7", 1},     // the local group holds KLINIK\Neurologie, which anna's token has
      {"eegstaff", "station7", 1},
      {"users", "STATION7", 1},        // a direct member
      {"sudo", "STATION7", 0},
      {"neurologie", "klinik", 1},     // a domain group of her token
      {"Neurologie", "ANDERE", 0},
      {"Quilmara Advanced Users", "STATION7", 0},
      {"Quilmara File Managers", "STATION7", 1},  // the system group quilmara-file-managers
      {"no-such-group", "STATION7", 0},
  };
  // Names and domains match without regard to case, but the domain must be the right one:
  // "Neurologie" counts in KLINIK and not in ANDERE.
  for (const Case& c : cases) EXPECT_EQ(IsUserInGroup(c.group, c.domain), c.member) << c.group << " " << c.domain;
  EXPECT_EQ(IsUserInGroupW(u"eegstaff", u"STATION7"), 1);

  EXPECT_EQ(IsDomainGroup("NEUROLOGIE", "KLINIK"), 1);  // on the second page of 1,000
  EXPECT_EQ(IsDomainGroup("Gruppe 3", "KLINIK"), 1);
  EXPECT_EQ(IsDomainGroup("Kardiologie", "KLINIK"), 0);
  EXPECT_EQ(IsDomainGroup("Neurologie", "ANDERE"), 0);
  EXPECT_EQ(IsDomainGroupW(u"Neurologie", u"KLINIK"), 1);
  EXPECT_EQ(IsLocalGroup("EegStaff", nullptr), 1);
  EXPECT_EQ(IsLocalGroup("Neurologie", nullptr), 0);
  // The same group is found when no server is given, so the foreign server name alone makes this
  // fail.
  EXPECT_EQ(IsLocalGroup("eegstaff", "\\\\ANDERER"), 0);
  EXPECT_EQ(IsLocalGroupW(u"sudo", nullptr), 1);

  // bernd, logged on and impersonated, is the thread's user now.
  HANDLE token;
  ASSERT_TRUE(LogonUser("bernd", nullptr, "pw", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, &token));
  ASSERT_TRUE(ImpersonateLoggedOnUser(token));
  // The thread keeps its impersonation after the handle is closed, as the next three checks rely
  // on.
  CloseHandle(token);
  // Both answers are the reverse of anna's above, which proves that the functions ask for the
  // thread's user and not the process's.
  EXPECT_EQ(IsUserInGroup("sudo", "STATION7"), 1);
  EXPECT_EQ(IsUserInGroup("eegstaff", "STATION7"), 0);
  EXPECT_EQ(IsCurrentUserInSid("S-1-22-2-27"), 1);
}

TEST_F(WorkTools, NamesOfTheComputerAndTheUser) {
  char text[64] = "unchanged";
  int done = 0;
  // Outside a domain, the computer's own name stands in for the domain name.
  ASSERT_EQ(GetLogonDomainName(&done, text, sizeof text), 1);
  EXPECT_STREQ(text, "STATION7");
  EXPECT_EQ(done, 1);
  EXPECT_EQ(GetLocalComputerName(text, 8), 0);  // no room for the terminator
  ASSERT_EQ(GetLocalComputerName(text, 9), 1);
  EXPECT_STREQ(text, "STATION7");
  ASSERT_EQ(GetDnsHostName(text, sizeof text), 1);
  EXPECT_STREQ(text, "station7");
  int joined = 0, error = 0;
  ASSERT_EQ(GetComputerDomain(&joined, text, sizeof text, "STATION7", &error), 1);
  EXPECT_STREQ(text, "STATION7");
  EXPECT_EQ(joined, 1);
  // Each failure has its own error code: no server name, a server that cannot be reached, and a
  // buffer of 8 for the 8 characters of STATION7.
  EXPECT_EQ(GetComputerDomain(&joined, text, sizeof text, nullptr, &error), 0);
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetComputerDomain(&joined, text, sizeof text, "SRV9", &error), 0);  // no share of it is mapped
  EXPECT_EQ(error, ERROR_BAD_NETPATH);
  EXPECT_EQ(GetComputerDomain(&joined, text, 8, "STATION7", &error), 0);
  EXPECT_EQ(error, ERROR_INSUFFICIENT_BUFFER);

  char user[8] = "", domain[16] = "";
  // These are the smallest sizes that pass, and the two rules differ: "anna" needs 4 + 1 = 5,
  // while "STATION7" needs 8 + 2 = 10.
  ASSERT_EQ(GetCurrentUserAndDomain(user, 5, domain, 10), 1);
  EXPECT_STREQ(user, "anna");
  EXPECT_STREQ(domain, "STATION7");
  EXPECT_EQ(GetCurrentUserAndDomain(user, 4, domain, 10), 0);  // the name is not shorter than its size
  EXPECT_EQ(GetCurrentUserAndDomain(user, 5, domain, 9), 0);   // nor the domain plus one
  char16_t wideUser[8], wideDomain[16];
  ASSERT_EQ(GetCurrentUserAndDomainW(wideUser, 8, wideDomain, 16), 1);
  EXPECT_EQ(std::u16string(wideUser), u"anna");

  ASSERT_EQ(GetCurrentUserFullName(text, sizeof text), 1);
  EXPECT_STREQ(text, "Anna Br\xE4uer");
  // The converted name has 11 characters and needs 12 places. On failure the earlier text is
  // cleared, so no stale name remains.
  EXPECT_EQ(GetCurrentUserFullName(text, 11), 0);
  EXPECT_STREQ(text, "");
  char16_t wide[32];
  ASSERT_EQ(GetCurrentUserFullNameW(wide, 32), 1);
  EXPECT_EQ(std::u16string(wide), u"Anna Br\u00E4uer");

  ASSERT_EQ(GetDomainControllerName("KLINIK", text, sizeof text), 1);
  // Two backslashes are put before the bare name that the provider returns. An unknown domain
  // clears the text.
  EXPECT_STREQ(text, "\\\\DC01");
  EXPECT_EQ(GetDomainControllerName("ANDERE", text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(WorkTools, IdentifiersAndTheirText) {
  PSID sid = nullptr;
  // The caller owns the identifier it receives and releases it with LocalFree, once for each
  // successful call.
  ASSERT_EQ(StringToSid("S-1-22-2-3001", &sid), 1);
  char text[64];
  ASSERT_EQ(SidToString(sid, text, sizeof text), 1);
  EXPECT_STREQ(text, "S-1-22-2-3001");
  // The text is 13 characters long, so 13 leaves no room for the terminator.
  EXPECT_EQ(SidToString(sid, text, 13), 0);
  char16_t wide[64];
  ASSERT_EQ(SidToStringW(sid, wide, 64), 1);
  EXPECT_EQ(std::u16string(wide), u"S-1-22-2-3001");
  LocalFree(sid);
  EXPECT_EQ(StringToSid("S-1-x", &sid), 0);
  ASSERT_EQ(StringToSidW(u"S-1-22-1-1001", &sid), 1);
  LocalFree(sid);

  ASSERT_EQ(GetAccountSidString("anna", "STATION7", text, sizeof text), 1);
  // Users appear as S-1-22-1 followed by the user id, groups as S-1-22-2 followed by the group id;
  // here 1001 for anna and 2001 for eegstaff.
  EXPECT_STREQ(text, "S-1-22-1-1001");
  ASSERT_EQ(GetAccountSidStringW(u"eegstaff", u"STATION7", wide, 64), 1);
  EXPECT_EQ(std::u16string(wide), u"S-1-22-2-2001");
  EXPECT_EQ(GetAccountSidString("nobody", "STATION7", text, sizeof text), 0);
  EXPECT_EQ(IsCurrentUserInSid("S-1-22-2-3001"), 1);
  // This check looks at the user's own groups alone. IsUserInGroup says yes for eegstaff because
  // it also follows the domain group inside it; this function does not.
  EXPECT_EQ(IsCurrentUserInSid("S-1-22-2-2001"), 0);
  EXPECT_EQ(IsCurrentUserInSidW(u"S-1-22-2-100"), 1);

  // The size works in both directions. Too small a value comes back as the places needed with
  // terminator, 4 + 1 = 5; after success it holds the length without it, 4.
  DWORD size = 4;
  EXPECT_EQ(GetWellKnownAccountName(WinBuiltinAdministratorsSid, text, &size), 0);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(GetWellKnownAccountName(WinBuiltinAdministratorsSid, text, &size), 1);
  EXPECT_STREQ(text, "sudo");
  EXPECT_EQ(size, 4u);
  // The call before left 4 in size, which would be too small again.
  size = 64;
  ASSERT_EQ(GetWellKnownAccountNameW(WinBuiltinAdministratorsSid, wide, &size), 1);
  EXPECT_EQ(std::u16string(wide), u"sudo");
  ASSERT_EQ(CreateWellKnownSidBuffer(WinBuiltinAdministratorsSid, &sid), 1);
  ASSERT_EQ(SidToString(sid, text, sizeof text), 1);
  EXPECT_STREQ(text, "S-1-22-2-27");
  LocalFree(sid);
  EXPECT_EQ(CreateWellKnownSidBuffer(99, &sid), 0);
}

TEST_F(WorkTools, GroupChangesByName) {
  EXPECT_EQ(CreateLocalGroup("eeg-review"), 1);
  EXPECT_EQ(CreateDomainGroup("eeg-review", "KLINIK"), 1);
  EXPECT_EQ(CreateDomainGroup("eeg-local", ""), 1);
  // Naming the computer itself as the domain makes a local group, so the record shows no
  // controller, whatever the case of the name.
  EXPECT_EQ(CreateDomainGroupW(u"eeg-local", u"station7"), 1);
  EXPECT_EQ(CreateDomainGroup("eeg-review", "ANDERE"), 0);  // no controller
  EXPECT_EQ(AddUserToLocalGroup("bernd", "eegstaff"), 1);
  EXPECT_EQ(AddUserToLocalGroup("nobody", "eegstaff"), 0);
  EXPECT_EQ(AddMemberToDirectoryGroup("anna", "eegstaff", "KLINIK"), 1);
  EXPECT_EQ(AddMemberToDirectoryGroupW(u"anna", u"eegstaff", u""), 1);
  // Names the system cannot hold as group names never reach the accounts.
  EXPECT_EQ(CreateLocalGroup("Quilmara Gruppe"), 0);
  EXPECT_EQ(CreateDomainGroup("Quilmara Gruppe", "KLINIK"), 0);
  EXPECT_EQ(AddUserToLocalGroup("bernd", "Quilmara Gruppe"), 0);
  // Comparing the whole list checks order and silence together: seven calls succeeded and left
  // seven entries, and the refused ones left none.
  EXPECT_EQ(accounts_.changes,
            (std::vector<std::string>{"group :eeg-review", "group DC01:eeg-review", "group :eeg-local",
                                      "group :eeg-local", "member :eegstaff+bernd", "member DC01:eegstaff+anna",
                                      "member :eegstaff+anna"}));
}

TEST_F(WorkTools, AdapterAndSession) {
  const char* address = GetAdapterAddress();
  ASSERT_NE(address, nullptr);
  EXPECT_STREQ(address, "001A2BC3D40E");
  // With the adapter gone the function returns null, so callers must test the pointer before they
  // read the text.
  computer_.hasAdapter = false;
  EXPECT_EQ(GetAdapterAddress(), nullptr);
  EXPECT_EQ(GetProcessSessionId(), 0);
  EXPECT_EQ(IsRemoteSession(), 0);
  computer_.remote = true;
  EXPECT_EQ(GetProcessSessionId(), 1);
  EXPECT_EQ(IsRemoteSession(), 1);
}

TEST(WorkToolsSystem, TheUserBelongsToHisOwnPrimaryGroup) {
  // The real accounts: the process's primary group is one of its local groups.
  HANDLE token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // The group list varies in length. If it did not fit, the call would fail and the test would
  // stop at the ASSERT.
  BYTE info[4096];
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenGroups, info, sizeof info, &size));
  CloseHandle(token);
  // The Sid pointers lead into info, so the buffer has to outlive every use of them; the token
  // itself may already be closed.
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(info);
  ASSERT_GT(groups->GroupCount, 0u);
  char name[257], domain[257];
  // Both sizes are read as capacities and overwritten with lengths, so they must be set before the
  // lookup.
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountSid(nullptr, groups->Groups[0].Sid, name, &nameSize, domain, &domainSize, &use));
  EXPECT_EQ(IsUserInGroup(name, domain), 1) << name;
  EXPECT_EQ(IsLocalGroup(name, nullptr), 1) << name;
  char sidText[64];
  ASSERT_EQ(SidToString(groups->Groups[0].Sid, sidText, sizeof sidText), 1);
  EXPECT_EQ(IsCurrentUserInSid(sidText), 1);
}

// The tool log of a copy of the helper program in a folder whose name holds a dot.
class ToolLog : public ::testing::Test {
 protected:
  // Builds suite.v2/bin/tool in the temporary folder. The program name has no extension while a
  // folder above it has a dot, so cutting the path at its last dot would put the log at suite.log
  // instead of beside the tool.
  void SetUp() override {
    std::filesystem::path helper = testsupport::BuildProgram("bedrock_assert_helper");
    std::filesystem::path suite = std::filesystem::path(folder_.path()) / "suite.v2";
    std::filesystem::create_directories(suite / "bin");
    // The copy finds the libraries as the original does, one folder up.
    std::filesystem::create_directory_symlink(std::filesystem::canonical(helper.parent_path() / ".." / "lib"),
                                              suite / "lib");
    program_ = (suite / "bin" / "tool").string();
    std::filesystem::copy_file(helper, program_);
  }
  // Every call is a new process, so the log's notion of a first line starts over. The exit status
  // carries the result: 30 when the log was written, 31 when the failure was shown.
  int Run() { return testsupport::RunProgram({program_, folder_.path() + "/", "toollog"}).status; }
  // Binary mode keeps the \r\n line ends for comparison. A missing file reads as an empty string.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testsupport::TempFolder folder_;
  std::string program_;
};

TEST_F(ToolLog, LinesBesideTheProgramInADottedFolder) {
  ASSERT_EQ(Run(), 30);
  ASSERT_EQ(Run(), 30);  // the first line of each run starts the log afresh
  // The literal is split after \xFC because the f of "ft" would otherwise be taken as another
  // hexadecimal digit. Two lines after two runs show that the second run replaced the first log.
  EXPECT_EQ(Read(program_ + ".log"), "[03/05/26 07:08:09] Anmeldung gepr\xFC" "ft\r\n[03/05/26 07:08:09] zweite Zeile\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "suite.log"));
}

TEST_F(ToolLog, ALogThatCannotBeWrittenIsShown) {
  // A folder with the log's name makes it impossible to open the file for writing, whatever rights
  // the user has.
  std::filesystem::create_directory(program_ + ".log");
  EXPECT_EQ(Run(), 31);
}

}  // namespace
