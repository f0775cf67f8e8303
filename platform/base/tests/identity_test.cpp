/*
 * Exercises the Windows calls for accounts, tokens, groups, network neighbourhood and domain
 * controllers on top of an exchangeable identity provider. Most tests run against a fake provider
 * whose users and groups are fixed; a test may edit its maps first and read back its logs
 * afterwards. The share tests work on scratch folders and mapped shares, and the last two tests
 * ask the running system. Expected SIDs are mostly written as text, S-1-22-1-n for user n and
 * S-1-22-2-n for group n. The installed provider and the thread's impersonation outlive a single
 * call, so a test must not hand them on to the next.
 */
#include "platform/base/identity.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>

#include "fakeidentity.h"
#include "path_scratch.h"
#include "platform/base/encoding.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"

namespace {

// Local accounts are reported with the computer's name as their domain, so the expectations take
// it from the running machine instead of a literal.
std::string ThisComputer() {
  char name[64];
  DWORD size = sizeof name;
  EXPECT_TRUE(GetComputerName(name, &size));
  return name;
}

// A failed conversion becomes a text such as "error 1337", which equals no expected SID, so the
// caller's comparison fails and shows the code. The system allocates the string; it is copied
// before LocalFree gives it back.
std::string SidText(PSID sid) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSid(sid, &text)) return "error " + std::to_string(GetLastError());
  std::string result = text;
  LocalFree(text);
  return result;
}

// Runs each test against its own fake provider. The test framework builds a new fixture object for
// every test, so groups, memberships and logs changed by one test do not reach another.
class Identity : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetIdentityProvider(&fake_); }
  void TearDown() override {
    // A test that stops at a failed ASSERT may still be impersonating. Impersonation belongs to
    // the thread, and the next test runs on the same one.
    RevertToSelf();
    // The platform layer holds a plain pointer to fake_, so it has to let go before the fixture is
    // destroyed. Null also brings back the default that the SystemIdentity tests rely on.
    platform::SetIdentityProvider(nullptr);
  }
  // Owned by the fixture and only lent to the platform layer. Tests may change its maps after
  // SetUp, and later calls see the change.
  FakeIdentity fake_;
};

TEST(Sid, TextRoundTrips) {
  // 0x123456789ABC needs more than 32 bits, and an authority that large is written in hexadecimal.
  // 4294967295 is the largest value a 32-bit sub-authority can take. The last text has 14
  // sub-authorities, one below the limit of 15.
  const char* valid[] = {"S-1-22-1-1000", "S-1-22-2-0", "S-1-5-32-544", "S-1-1-0", "S-1-0x123456789ABC-7",
                         "S-1-5-21-4294967295-1-2-3-4-5-6-7-8-9-10-11-12"};
  for (const char* text : valid) {
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSid(text, &sid)) << text;
    EXPECT_TRUE(IsValidSid(sid));
    // The text must come back character for character, which also fixes when the authority is
    // decimal and when it is hexadecimal.
    EXPECT_EQ(SidText(sid), text);
    LocalFree(sid);
  }
  // Several of these lie one step past a limit: 4294967296 does not fit 32 bits, 0x1000000000000
  // does not fit the 48 bits of the authority, and the last text has 16 sub-authorities. The
  // others lack a part, have a wrong prefix or revision, or carry stray characters such as a
  // trailing blank.
  const char* invalid[] = {"", "S-1", "S-1-22", "S-2-22-1", "X-1-22-1", "S-1-22-1-4294967296", "S-1-22--1",
                           "S-1-22-1-", "S-1-22-1 ", "S-1-0x1000000000000-1",
                           "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"};
  for (const char* text : invalid) {
    // Starts as a non-null value, so the check below proves that a failed call clears the output
    // and does not just leave it alone.
    PSID sid = reinterpret_cast<PSID>(1);
    EXPECT_FALSE(ConvertStringSidToSid(text, &sid)) << text;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID)) << text;
    EXPECT_EQ(sid, nullptr);
  }
}

TEST(Sid, EqualityAndCopies) {
  PSID a, b, c;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-22-1-1000", &a));
  // The prefix may be in lower case; the parsed SID is the same.
  ASSERT_TRUE(ConvertStringSidToSid("s-1-22-1-1000", &b));
  ASSERT_TRUE(ConvertStringSidToSid("S-1-22-2-1000", &c));
  EXPECT_TRUE(EqualSid(a, b));
  EXPECT_FALSE(EqualSid(a, c));
  // A SID has 8 bytes for revision, count and authority, and 4 for each sub-authority: 8 + 2 * 4 =
  // 16.
  EXPECT_EQ(GetLengthSid(a), 16u);
  BYTE copy[16];
  // One byte short of the 16 needed.
  EXPECT_FALSE(CopySid(15, copy, a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CopySid(sizeof copy, copy, a));
  EXPECT_TRUE(EqualSid(copy, a));
  // Revision 2 with two sub-authorities. The count would be acceptable, but a valid SID has
  // revision 1.
  BYTE bad[16] = {2, 2};
  EXPECT_FALSE(IsValidSid(bad));
  EXPECT_FALSE(IsValidSid(nullptr));
  LocalFree(a);
  LocalFree(b);
  LocalFree(c);
}

// Each found account goes from name to SID and back to a name. Letter case does not matter, and
// both the computer's own name and a dot stand for the local domain; a prefix naming another
// domain finds nothing, even for a user who exists here.
TEST_F(Identity, AccountLookupsBothWays) {
  std::string host = ThisComputer();
  struct Case {
    std::string account;
    const char* sid;  // null: not found
    SID_NAME_USE use;
  } cases[] = {
      {"alice", "S-1-22-1-1001", SidTypeUser},
      {"ALICE", "S-1-22-1-1001", SidTypeUser},
      {host + "\\carol", "S-1-22-1-1003", SidTypeUser},
      {".\\bob", "S-1-22-1-1002", SidTypeUser},
      {"Quilmara Administrators", "S-1-22-2-2001", SidTypeAlias},
      {"OTHERDOMAIN\\alice", nullptr, SidTypeUser},
      {"nobody", nullptr, SidTypeUser},
      {"", nullptr, SidTypeUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    BYTE sid[64];
    char domain[64];
    DWORD sidSize = sizeof sid, domainSize = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    BOOL found = LookupAccountName(nullptr, c.account.c_str(), sid, &sidSize, domain, &domainSize, &use);
    if (!c.sid) {
      EXPECT_FALSE(found);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(SidText(sid), c.sid);
    EXPECT_EQ(std::string(domain), host);
    // On success the size is the length without the terminator. A buffer that is too small gets
    // the length with it, as the next test shows.
    EXPECT_EQ(domainSize, host.size());
    EXPECT_EQ(use, c.use);

    char name[64];
    DWORD nameSize = sizeof name;
    // The first look-up left the bare length here, which is one too small for the terminator, so
    // the capacity has to be set again.
    domainSize = sizeof domain;
    ASSERT_TRUE(LookupAccountSid(nullptr, sid, name, &nameSize, domain, &domainSize, &use));
    // Drops a domain prefix from the account. For a plain name find returns npos, and npos + 1
    // wraps to 0, so the whole name is kept. Case is ignored because "ALICE" comes back as
    // "alice".
    EXPECT_EQ(platform::CompareNoCase1252(name, c.account.substr(c.account.find('\\') + 1)), 0);
    EXPECT_EQ(std::string(domain), host);
  }
}

TEST_F(Identity, LookupBuffersAndOtherComputers) {
  // Zero sizes with null buffers make a sizing call: it fails, but leaves the required sizes in
  // both variables.
  DWORD sidSize = 0, domainSize = 0;
  EXPECT_FALSE(LookupAccountName(nullptr, "alice", nullptr, &sidSize, nullptr, &domainSize, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(sidSize, 16u);
  EXPECT_EQ(domainSize, ThisComputer().size() + 1);

  BYTE sid[16];
  char domain[64];
  sidSize = sizeof sid;
  domainSize = sizeof domain;
  // Naming this computer with leading backslashes is the same as passing null. Another computer is
  // reported as unavailable, even though the account name exists here.
  EXPECT_TRUE(LookupAccountName(("\\\\" + ThisComputer()).c_str(), "alice", sid, &sidSize, domain, &domainSize, nullptr));
  EXPECT_FALSE(LookupAccountName("\\\\ELSEWHERE", "alice", sid, &sidSize, domain, &domainSize, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));

  // Too small on purpose. The sid used below is still the one from the successful look-up, so it
  // stands for alice.
  char name[3];
  DWORD nameSize = sizeof name;
  domainSize = sizeof domain;
  EXPECT_FALSE(LookupAccountSid(nullptr, sid, name, &nameSize, domain, &domainSize, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Five letters of "alice" and the terminator.
  EXPECT_EQ(nameSize, 6u);

  PSID unknown;
  ConvertStringSidToSid("S-1-22-1-4242", &unknown);
  nameSize = sizeof name;
  // The name buffer is still only three bytes, yet the error is about the missing account: there
  // is no name whose size could be reported.
  EXPECT_FALSE(LookupAccountSid(nullptr, unknown, name, &nameSize, domain, &domainSize, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
  LocalFree(unknown);
}

// The user and group SIDs of a token as texts.
std::vector<std::string> TokenSids(HANDLE token) {
  std::vector<std::string> sids;
  // Both information classes are read in two steps, first without a buffer to learn the size, then
  // with one of that size. The user goes in front and the groups follow in the token's order, so
  // callers can take element 0 as the user.
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
  // The SID pointer leads into the same buffer, so the text has to be made before the buffer is
  // reused for the groups.
  sids.push_back(SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid));
  GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
  buffer.assign(needed, 0);
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    EXPECT_TRUE(groups->Groups[i].Attributes & SE_GROUP_ENABLED);
    sids.push_back(SidText(groups->Groups[i].Sid));
  }
  return sids;
}

// Takes one thread from the process's identity into impersonation and back, asking about the same
// groups on the way. Alice is in 2001 but not in 2002, while carol is in both, so the answer for
// staff (2002) tells whose identity counts at that moment.
TEST_F(Identity, ImpersonationIsTheThreadsOwnIdentity) {
  HANDLE process;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &process));
  EXPECT_EQ(TokenSids(process), (std::vector<std::string>{"S-1-22-1-1001", "S-1-22-2-100", "S-1-22-2-2001"}));
  HANDLE none = reinterpret_cast<HANDLE>(1);
  // A thread that impersonates nobody has no token of its own. The membership checks below pass a
  // null token and then get the answer for the process's user.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &none));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));

  PSID admins, staff;
  ConvertStringSidToSid("S-1-22-2-2001", &admins);
  ConvertStringSidToSid("S-1-22-2-2002", &staff);
  BOOL member = FALSE;
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_TRUE(member);
  ASSERT_TRUE(CheckTokenMembership(nullptr, staff, &member));
  EXPECT_FALSE(member);

  HANDLE carol;
  ASSERT_TRUE(LogonUser("carol", ".", "pw", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_WINNT50, &carol));
  EXPECT_EQ(TokenSids(carol), (std::vector<std::string>{"S-1-22-1-1003", "S-1-22-2-2002", "S-1-22-2-2001"}));
  ASSERT_TRUE(ImpersonateLoggedOnUser(carol));
  // Impersonation does not depend on the handle it was started with. The checks that follow still
  // see carol's groups after this.
  CloseHandle(carol);
  ASSERT_TRUE(CheckTokenMembership(nullptr, staff, &member));
  EXPECT_TRUE(member);
  HANDLE thread;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &thread));
  // Set to the other value first, so a call that wrote nothing would fail the comparison.
  TOKEN_TYPE type = TokenPrimary;
  DWORD size;
  ASSERT_TRUE(GetTokenInformation(thread, TokenType, &type, sizeof type, &size));
  EXPECT_EQ(type, TokenImpersonation);
  EXPECT_EQ(TokenSids(thread)[0], "S-1-22-1-1003");
  // The process token and other threads keep the process's user.
  EXPECT_EQ(TokenSids(process)[0], "S-1-22-1-1001");
  // Starts as TRUE, so only an answer that was really written can pass. The new thread does not
  // inherit the impersonation and is judged as alice; join makes sure the result is there before
  // it is read.
  BOOL otherThreadIsStaff = TRUE;
  std::thread([&] { CheckTokenMembership(nullptr, staff, &otherThreadIsStaff); }).join();
  EXPECT_FALSE(otherThreadIsStaff);

  ASSERT_TRUE(RevertToSelf());
  // With the impersonation gone the thread has no token again, and the null token below means
  // alice once more.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &none));
  ASSERT_TRUE(CheckTokenMembership(nullptr, staff, &member));
  EXPECT_FALSE(member);
  // A token keeps answering after impersonation ended; a closed one is gone.
  ASSERT_TRUE(CheckTokenMembership(thread, staff, &member));
  EXPECT_TRUE(member);
  CloseHandle(thread);
  // The same handle value gave an answer just before, so the refusal comes from closing it.
  EXPECT_FALSE(CheckTokenMembership(thread, staff, &member));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(process);
  LocalFree(admins);
  LocalFree(staff);
}

// Runs logons through the checks in front of the provider and through the provider's own answer.
// The error separates an unknown domain, an expired account and a bad logon type, but an unknown
// user, a group name and a wrong password all give the same logon failure.
TEST_F(Identity, LogonChecksDomainNameAndPassword) {
  std::string host = ThisComputer();
  // A lower-case copy of the computer's name shows that the domain is compared without regard to
  // case.
  std::string lowerHost = host;
  for (char& ch : lowerHost) ch = platform::ToLower1252(ch);
  struct Case {
    std::string user, domain;
    // Tells a null domain pointer from a domain string; the string member alone cannot express
    // null.
    bool nullDomain;
    // The bytes are Windows-1252, where \xE9 is an accented e. The plain "sesame" in a later row
    // is therefore a wrong password.
    const char* password;
    DWORD type;
    DWORD error;  // 0: success
  } cases[] = {
      {"alice", "", true, "s\xE9same", LOGON32_LOGON_INTERACTIVE, 0},
      {"ALICE", ".", false, "s\xE9same", LOGON32_LOGON_NETWORK, 0},
      {"alice", lowerHost, false, "s\xE9same", LOGON32_LOGON_INTERACTIVE, 0},
      {host + "\\alice", "", true, "s\xE9same", LOGON32_LOGON_INTERACTIVE, 0},
      {"alice", "KLINIK", false, "s\xE9same", LOGON32_LOGON_INTERACTIVE, ERROR_NO_SUCH_DOMAIN},
      {"alice", "", true, "sesame", LOGON32_LOGON_INTERACTIVE, ERROR_LOGON_FAILURE},
      {"alice", "", true, "", LOGON32_LOGON_INTERACTIVE, ERROR_LOGON_FAILURE},
      {"mallory", "", true, "x", LOGON32_LOGON_INTERACTIVE, ERROR_LOGON_FAILURE},
      {"Quilmara Administrators", "", true, "x", LOGON32_LOGON_INTERACTIVE, ERROR_LOGON_FAILURE},
      {"bob", "", true, "any", LOGON32_LOGON_INTERACTIVE, ERROR_ACCOUNT_EXPIRED},
      {"alice", "", true, "s\xE9same", 5, ERROR_INVALID_PARAMETER},
  };
  // The order of the rows decides the log checked after the loop. Four successes and two wrong
  // passwords make six entries for alice, followed by bob. The unknown domain, the unknown user,
  // the group and logon type 5 are turned away before the provider is asked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + " @ " + c.domain);
    HANDLE token = reinterpret_cast<HANDLE>(1);
    BOOL ok = LogonUser(c.user.c_str(), c.nullDomain ? nullptr : c.domain.c_str(), c.password, c.type,
                        LOGON32_PROVIDER_DEFAULT, &token);
    if (c.error == 0) {
      ASSERT_TRUE(ok);
      // Each successful row is a spelling of alice, so the token must be hers whatever case or
      // prefix was used.
      EXPECT_EQ(TokenSids(token)[0], "S-1-22-1-1001");
      CloseHandle(token);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // The provider sees the account's own name and the password in UTF-8; a group is never asked.
  EXPECT_EQ(fake_.authenticated, (std::vector<std::string>{"alice", "alice", "alice", "alice", "alice", "alice", "bob"}));
}

// Lists a group's members at level 2, which gives SID, kind and name for each. A failure returns
// no names and leaves sids untouched. On success sids is appended to and not cleared, so a caller
// who compares it has to start with an empty one.
std::vector<std::u16string> MemberNames(LPCWSTR group, NET_API_STATUS* status, std::vector<std::string>* sids) {
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  *status = NetLocalGroupGetMembers(nullptr, group, 2, &buffer, MAX_PREFERRED_LENGTH, &read, &total, nullptr);
  std::vector<std::u16string> names;
  if (*status != NERR_Success) return names;
  // MAX_PREFERRED_LENGTH asks for everything in one call, so there must be no remainder.
  EXPECT_EQ(read, total);
  auto* members = reinterpret_cast<LOCALGROUP_MEMBERS_INFO_2*>(buffer);
  for (DWORD i = 0; i < read; ++i) {
    sids->push_back(SidText(members[i].lgrmi2_sid));
    // rfind with position 0 is a prefix test: S-1-22-2- marks a group, and the other members are
    // users.
    EXPECT_EQ(members[i].lgrmi2_sidusage, sids->back().rfind("S-1-22-2-", 0) == 0 ? SidTypeGroup : SidTypeUser);
    names.push_back(members[i].lgrmi2_domainandname);
  }
  // The names were copied into strings above, because the entries point into memory that this call
  // releases.
  NetApiBufferFree(buffer);
  return names;
}

TEST_F(Identity, LocalGroupsListMembersAndMemberships) {
  std::u16string host = platform::Cp1252ToUtf16(ThisComputer());
  NET_API_STATUS status;
  std::vector<std::string> sids;
  EXPECT_EQ(MemberNames(u"Quilmara Administrators", &status, &sids),
            (std::vector<std::u16string>{host + u"\\alice", host + u"\\carol"}));
  EXPECT_EQ(status, NERR_Success);
  EXPECT_EQ(sids, (std::vector<std::string>{"S-1-22-1-1001", "S-1-22-1-1003"}));
  // A missing group has its own error, separate from the one for a computer that cannot be
  // reached.
  MemberNames(u"No such group", &status, &sids);
  EXPECT_EQ(status, static_cast<DWORD>(ERROR_NO_SUCH_ALIAS));

  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  // The computer is checked here with a valid level, and the next call checks the level with a
  // valid computer, so each error has a single cause.
  EXPECT_EQ(NetLocalGroupGetMembers(u"\\\\ELSEWHERE", u"users", 2, &buffer, MAX_PREFERRED_LENGTH, &read, &total, nullptr),
            static_cast<DWORD>(ERROR_BAD_NETPATH));
  EXPECT_EQ(NetLocalGroupGetMembers(nullptr, u"users", 1, &buffer, MAX_PREFERRED_LENGTH, &read, &total, nullptr),
            static_cast<DWORD>(ERROR_INVALID_LEVEL));

  ASSERT_EQ(NetUserGetLocalGroups(nullptr, u"carol", 0, 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total), NERR_Success);
  // Stops the test if the count differs, since both entries are read by index below.
  ASSERT_EQ(read, 2u);
  auto* mine = reinterpret_cast<LOCALGROUP_USERS_INFO_0*>(buffer);
  // The same order as in carol's token, where 2002 comes before 2001.
  EXPECT_EQ(std::u16string(mine[0].lgrui0_name), u"staff");
  EXPECT_EQ(std::u16string(mine[1].lgrui0_name), u"Quilmara Administrators");
  NetApiBufferFree(buffer);
  // Asking for the groups of an unknown user is an error and not an empty list.
  EXPECT_EQ(NetUserGetGroups(nullptr, u"mallory", 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total),
            static_cast<DWORD>(NERR_UserNotFound));

  struct InfoCase {
    const char16_t* user;
    NET_API_STATUS status;
    const char16_t* name;
    const char16_t* fullName;
  } infos[] = {{u"ALICE", NERR_Success, u"alice", u"Alice Müller"},
               {u"bob", NERR_Success, u"bob", u""},
               {u"staff", NERR_UserNotFound, nullptr, nullptr},
               {u"mallory", NERR_UserNotFound, nullptr, nullptr}};
  // "ALICE" comes back in the account's own spelling. "staff" exists, but only as a group, so it
  // is not found as a user.
  for (const InfoCase& c : infos) {
    ASSERT_EQ(NetUserGetInfo(nullptr, c.user, 10, &buffer), c.status);
    if (c.status != NERR_Success) continue;
    auto* info = reinterpret_cast<USER_INFO_10*>(buffer);
    EXPECT_EQ(std::u16string(info->usri10_name), c.name);
    EXPECT_EQ(std::u16string(info->usri10_full_name), c.fullName);
    // A missing comment, like bob's missing full name, is an empty string and not null; a
    // u16string must not be built from null.
    EXPECT_EQ(std::u16string(info->usri10_comment), u"");
    NetApiBufferFree(buffer);
  }

  ASSERT_EQ(NetLocalGroupEnum(nullptr, 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total, nullptr), NERR_Success);
  EXPECT_EQ(read, 3u);
  // Reading index 1 checks the order of the enumeration together with the name.
  EXPECT_EQ(std::u16string(reinterpret_cast<LOCALGROUP_INFO_0*>(buffer)[1].lgrpi0_name), u"Quilmara Administrators");
  NetApiBufferFree(buffer);
}

TEST_F(Identity, DomainGroupsNestedInLocalGroups) {
  // Naming group 3001 is enough for it to show up as a member of staff, next to carol. It is
  // listed under its domain KLINIK and not under this computer.
  fake_.groups[3001] = "Schwestern";
  std::u16string host = platform::Cp1252ToUtf16(ThisComputer());
  NET_API_STATUS status;
  std::vector<std::string> sids;
  EXPECT_EQ(MemberNames(u"staff", &status, &sids), (std::vector<std::u16string>{host + u"\\carol", u"KLINIK\\Schwestern"}));
  EXPECT_EQ(sids, (std::vector<std::string>{"S-1-22-1-1003", "S-1-22-2-3001"}));

  // The domain group in carol's token names its domain.
  PSID sid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-22-2-3001", &sid));
  char name[64], domain[64];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use = SidTypeUnknown;
  ASSERT_TRUE(LookupAccountSid(nullptr, sid, name, &nameSize, domain, &domainSize, &use));
  EXPECT_STREQ(name, "Schwestern");
  EXPECT_STREQ(domain, "KLINIK");
  // A domain group is reported as a group, while the local group in the account look-ups is an
  // alias.
  EXPECT_EQ(use, SidTypeGroup);
  LocalFree(sid);
}

// The fake logs each change it is asked for as kind, controller and names, with nothing before the
// colon for this computer. Refused requests that reached it count as well: adding "staff" on DC01
// ends in NERR_GroupExists and still appears in the log checked below.
TEST_F(Identity, GroupChangesGoToTheProviderByName) {
  LOCALGROUP_INFO_0 local{const_cast<LPWSTR>(u"eeg-review")};
  EXPECT_EQ(NetLocalGroupAdd(nullptr, 0, reinterpret_cast<LPBYTE>(&local), nullptr), NERR_Success);
  GROUP_INFO_0 global{const_cast<LPWSTR>(u"staff")};
  EXPECT_EQ(NetGroupAdd(u"\\\\DC01", 0, reinterpret_cast<LPBYTE>(&global), nullptr), static_cast<DWORD>(NERR_GroupExists));
  // Names the system cannot hold as group names never reach the provider.
  for (const char16_t* bad : {u"Quilmara Gruppe", u"-rf", u"1234", u"a\nb", u""}) {
    // The names try a blank, a leading dash, digits only, a line break and no text at all.
    LOCALGROUP_INFO_0 refused{const_cast<LPWSTR>(bad)};
    EXPECT_EQ(NetLocalGroupAdd(nullptr, 0, reinterpret_cast<LPBYTE>(&refused), nullptr),
              static_cast<DWORD>(ERROR_INVALID_NAME));
  }
  EXPECT_EQ(NetLocalGroupAdd(u"\\\\ELSEWHERE", 0, reinterpret_cast<LPBYTE>(&local), nullptr),
            static_cast<DWORD>(ERROR_BAD_NETPATH));
  EXPECT_EQ(NetLocalGroupAdd(nullptr, 1, reinterpret_cast<LPBYTE>(&local), nullptr), static_cast<DWORD>(ERROR_INVALID_LEVEL));

  // Members by SID (level 0) and by domain and name (level 3).
  PSID bob = nullptr;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-22-1-1002", &bob));
  LOCALGROUP_MEMBERS_INFO_0 bySid{bob};
  EXPECT_EQ(NetLocalGroupAddMembers(nullptr, u"staff", 0, reinterpret_cast<LPBYTE>(&bySid), 1), NERR_Success);
  // The entry only borrows the SID, so it may be freed once the call has returned.
  LocalFree(bob);
  // The domain part does not reach the provider, which logs plain "alice". The controller is
  // written without backslashes this time and arrives as DC01 all the same.
  LOCALGROUP_MEMBERS_INFO_3 byName{const_cast<LPWSTR>(u"KLINIK\\alice")};
  EXPECT_EQ(NetLocalGroupAddMembers(u"DC01", u"staff", 3, reinterpret_cast<LPBYTE>(&byName), 1), NERR_Success);
  EXPECT_EQ(fake_.changes, (std::vector<std::string>{"group :eeg-review", "group DC01:staff", "member :staff+bob",
                                                     "member DC01:staff+alice"}));

  // The system's provider refuses every change unless the process may make it; a controller it does not
  // know is refused without asking the system.
  EXPECT_EQ(platform::SystemIdentityProvider().AddGroup("DC01", "eeg-review"), static_cast<DWORD>(ERROR_BAD_NETPATH));
}

// The product's group names contain blanks, which the system does not accept in group names. The
// calls therefore translate in both directions: callers use the product's name, while the provider
// stores and receives the lower-case name with dashes.
TEST_F(Identity, ProductGroupsAreSystemGroupsOfFixedNames) {
  // The six groups both ways; other names pass unchanged.
  const char* pairs[][2] = {{"Quilmara Advanced Users", "quilmara-advanced-users"},
                            {"Quilmara Recorders", "quilmara-recorders"},
                            {"Quilmara Reviewers", "quilmara-reviewers"},
                            {"Quilmara File Managers", "quilmara-file-managers"},
                            {"Quilmara Report Writers", "quilmara-report-writers"},
                            {"Quilmara Administrators", "quilmara-administrators"}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(platform::SystemGroupName(pair[0]), pair[1]);
    EXPECT_EQ(platform::ProductGroupName(pair[1]), pair[0]);
  }
  // Letter case is ignored on the way to the system's name.
  EXPECT_EQ(platform::SystemGroupName("QUILMARA REVIEWERS"), "quilmara-reviewers");
  EXPECT_EQ(platform::SystemGroupName("staff"), "staff");
  // The way back needs the exact system name; a spelling with capitals belongs to some other group
  // and is left as it is.
  EXPECT_EQ(platform::ProductGroupName("Quilmara-Reviewers"), "Quilmara-Reviewers");

  // Look-ups both ways, a member list and a change by the product's name.
  fake_.groups[2003] = "quilmara-reviewers";
  // User 1002 is bob, who becomes the only member of the reviewers group.
  fake_.groupsOfUser[1002].push_back(2003);
  BYTE sid[64];
  char name[64], domain[64];
  DWORD sidSize = sizeof sid, nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use = SidTypeUnknown;
  ASSERT_TRUE(LookupAccountName(nullptr, "Quilmara Reviewers", sid, &sidSize, domain, &domainSize, &use));
  EXPECT_EQ(SidText(sid), "S-1-22-2-2003");
  // The first look-up replaced the capacity with the length of the domain name.
  domainSize = sizeof domain;
  ASSERT_TRUE(LookupAccountSid(nullptr, sid, name, &nameSize, domain, &domainSize, &use));
  EXPECT_STREQ(name, "Quilmara Reviewers");
  NET_API_STATUS status;
  std::vector<std::string> sids;
  EXPECT_EQ(MemberNames(u"Quilmara Reviewers", &status, &sids).size(), 1u);
  EXPECT_EQ(sids, (std::vector<std::string>{"S-1-22-1-1002"}));
  LOCALGROUP_INFO_0 local{const_cast<LPWSTR>(u"Quilmara Recorders")};
  EXPECT_EQ(NetLocalGroupAdd(nullptr, 0, reinterpret_cast<LPBYTE>(&local), nullptr), NERR_Success);
  // Level 3 also takes a name without a domain.
  LOCALGROUP_MEMBERS_INFO_3 byName{const_cast<LPWSTR>(u"bob")};
  EXPECT_EQ(NetLocalGroupAddMembers(nullptr, u"Quilmara Recorders", 3, reinterpret_cast<LPBYTE>(&byName), 1),
            NERR_Success);
  // The provider sees only the translated names. With its blank, "Quilmara Recorders" itself would
  // have been refused as in the test before.
  EXPECT_EQ(fake_.changes,
            (std::vector<std::string>{"group :quilmara-recorders", "member :quilmara-recorders+bob"}));

  // A system group that bears the product's name with its blanks is not the product's group.
  fake_.groups[2004] = "Quilmara File Managers";
  fake_.groupsOfUser[1002].push_back(2004);
  sidSize = sizeof sid;
  domainSize = sizeof domain;
  // The look-up searches for "quilmara-file-managers", which does not exist yet, and must not
  // settle for group 2004 with the untranslated name.
  EXPECT_FALSE(LookupAccountName(nullptr, "Quilmara File Managers", sid, &sidSize, domain, &domainSize, &use));
  PSID blanks = nullptr;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-22-2-2004", &blanks));
  nameSize = sizeof name;
  domainSize = sizeof domain;
  // The way back has to fail as well. Otherwise group 2004 would be reported under the product's
  // name and pass for the product's group.
  EXPECT_FALSE(LookupAccountSid(nullptr, blanks, name, &nameSize, domain, &domainSize, &use));
  LocalFree(blanks);
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  ASSERT_EQ(NetUserGetLocalGroups(nullptr, u"bob", 0, 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total), NERR_Success);
  std::vector<std::u16string> names;
  // Bob is now in both 2003 and 2004, but the list leaves out 2004, so only "users" and the
  // reviewers remain.
  for (DWORD i = 0; i < read; ++i) names.push_back(reinterpret_cast<LOCALGROUP_USERS_INFO_0*>(buffer)[i].lgrui0_name);
  NetApiBufferFree(buffer);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"users", u"Quilmara Reviewers"}));

  // A controller the provider knows answers for its domain's groups.
  fake_.groups[3002] = "quilmara-file-managers";
  sidSize = sizeof sid;
  domainSize = sizeof domain;
  // The server argument picks the domain: DC01 finds group 3002 and answers with KLINIK as its
  // domain, while the unknown DC99 further down is reported as unavailable.
  ASSERT_TRUE(LookupAccountName("\\\\DC01", "Quilmara File Managers", sid, &sidSize, domain, &domainSize, &use));
  EXPECT_EQ(SidText(sid), "S-1-22-2-3002");
  EXPECT_STREQ(domain, "KLINIK");
  sidSize = sizeof sid;
  domainSize = sizeof domain;
  EXPECT_FALSE(LookupAccountName("\\\\DC99", "Quilmara File Managers", sid, &sidSize, domain, &domainSize, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}

TEST_F(Identity, WellKnownAdministratorsAreTheSudoGroup) {
  // The built-in administrators are found through the group's name, so the resulting SID carries
  // whatever id "sudo" has, here 27.
  fake_.groups[27] = "sudo";
  BYTE sid[SECURITY_MAX_SID_SIZE];
  // Enough for the fixed part of a SID but not for its two sub-authorities; the call reports the
  // full 16 bytes.
  DWORD size = 8;
  EXPECT_FALSE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 16u);
  size = sizeof sid;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size));
  EXPECT_EQ(SidText(sid), "S-1-22-2-27");
  // This 27 is a value of the SID type enumeration and has nothing to do with the group id above.
  EXPECT_FALSE(CreateWellKnownSid(static_cast<WELL_KNOWN_SID_TYPE>(27), nullptr, sid, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Without a group of that name there is nothing to map to, which is a different error from an
  // unsupported type.
  fake_.groups.erase(27);
  EXPECT_FALSE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

// The remote names of one enumeration level, read with a buffer of `size` bytes.
std::vector<std::string> Enumerate(LPNETRESOURCE container, DWORD size, DWORD* firstError = nullptr) {
  std::vector<std::string> names;
  HANDLE walk;
  EXPECT_EQ(WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, container, &walk), static_cast<DWORD>(NO_ERROR));
  std::vector<BYTE> buffer(size);
  for (;;) {
    // Both values are read and written by the call, so they are set again for each round. A count
    // of -1 asks for as many entries as fit into the buffer.
    DWORD count = DWORD(-1);
    DWORD bufferSize = size;
    DWORD rc = WNetEnumResource(walk, &count, buffer.data(), &bufferSize);
    // Follows the result only until the first name has arrived. A walk that yields nothing thus
    // reports the error that ended it.
    if (firstError && names.empty()) *firstError = rc;
    // Leaves on the regular end of the list and on a buffer that is too small alike, so a tiny
    // buffer cannot keep the loop running.
    if (rc != NO_ERROR) break;
    auto* entries = reinterpret_cast<NETRESOURCE*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.push_back(entries[i].lpRemoteName);
  }
  EXPECT_EQ(WNetCloseEnum(walk), static_cast<DWORD>(NO_ERROR));
  return names;
}

TEST_F(Identity, NeighbourhoodListsTheProvidersDomains) {
  // Without a container the walk shows the top level, a single network. Opening a container of
  // that kind leads to the domains.
  std::vector<std::string> top = Enumerate(nullptr, 16384);
  ASSERT_EQ(top.size(), 1u);
  NETRESOURCE network{};
  network.dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
  network.dwUsage = RESOURCEUSAGE_CONTAINER;
  EXPECT_EQ(Enumerate(&network, 16384), fake_.domains);
  // A buffer that holds one entry at a time still yields them all.
  EXPECT_EQ(Enumerate(&network, sizeof(NETRESOURCE) + 10), fake_.domains);
  DWORD error = 0;
  // Eight bytes cannot hold even one NETRESOURCE, so the first call already fails and no name is
  // returned.
  EXPECT_TRUE(Enumerate(&network, 8, &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_MORE_DATA));
  HANDLE walk;
  EXPECT_EQ(WNetOpenEnum(RESOURCE_CONNECTED, RESOURCETYPE_ANY, 0, nullptr, &walk), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(Identity, ConnectionsGoThroughTheProvider) {
  NETRESOURCE resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpRemoteName = const_cast<LPSTR>("\\\\EEGSRV");
  EXPECT_EQ(WNetAddConnection2(&resource, "pw", "KLINIK\\alice", 0), static_cast<DWORD>(NO_ERROR));
  // The spelling differs in case from the one used to connect and still finds the connection. The
  // second attempt shows that the first one removed it.
  EXPECT_EQ(WNetCancelConnection2("\\\\eegsrv", 0, TRUE), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(WNetCancelConnection2("\\\\eegsrv", 0, TRUE), static_cast<DWORD>(ERROR_NOT_CONNECTED));
  resource.lpRemoteName = const_cast<LPSTR>("\\\\OTHER");
  EXPECT_EQ(WNetAddConnection2(&resource, "pw", "alice", 0), static_cast<DWORD>(ERROR_BAD_NET_NAME));
  resource.lpLocalName = const_cast<LPSTR>("Z:");
  // The resource still names the refused server, but the error is now about the device, so the
  // local name is checked first.
  EXPECT_EQ(WNetAddConnection2(&resource, "pw", "alice", 0), static_cast<DWORD>(ERROR_BAD_DEVICE));
}

// Finds a domain's controller and then uses the returned name, backslashes included, as the server
// for a paged group listing.
TEST_F(Identity, DomainControllersAndTheirGroups) {
  PDOMAIN_CONTROLLER_INFO dc = nullptr;
  EXPECT_EQ(DsGetDcName(nullptr, "WORKGROUP", nullptr, nullptr, DS_DIRECTORY_SERVICE_PREFERRED, &dc),
            static_cast<DWORD>(ERROR_NO_SUCH_DOMAIN));
  EXPECT_EQ(dc, nullptr);
  ASSERT_EQ(DsGetDcName(nullptr, "KLINIK", nullptr, nullptr, DS_DIRECTORY_SERVICE_PREFERRED, &dc),
            static_cast<DWORD>(NO_ERROR));
  EXPECT_STREQ(dc->DomainControllerName, "\\\\DC01");
  EXPECT_STREQ(dc->DomainName, "KLINIK");
  // The name is converted into a string of its own because dc is freed right after.
  std::u16string server = platform::Cp1252ToUtf16(dc->DomainControllerName);
  NetApiBufferFree(dc);

  // Paged as a caller does: each page continues after the last entry's next index.
  std::vector<std::u16string> names;
  std::vector<DWORD> pageSizes;
  DWORD index = 0;
  NET_API_STATUS status;
  do {
    PVOID buffer = nullptr;
    DWORD count = 0;
    // Level 3 asks for groups and each call for at most two. ERROR_MORE_DATA counts as a good page
    // here and tells the loop to go on.
    status = NetQueryDisplayInformation(server.c_str(), 3, index, 2, MAX_PREFERRED_LENGTH, &count, &buffer);
    ASSERT_TRUE(status == NERR_Success || status == ERROR_MORE_DATA) << status;
    auto* groups = static_cast<NET_DISPLAY_GROUP*>(buffer);
    for (DWORD i = 0; i < count; ++i) names.push_back(groups[i].grpi3_name);
    // Has to be read before the buffer is freed. An empty page has no last entry, so the index
    // then stays where it was.
    if (count) index = groups[count - 1].grpi3_next_index;
    pageSizes.push_back(count);
    NetApiBufferFree(buffer);
  } while (status == ERROR_MORE_DATA);
  // Five groups in pages of two: the third call delivers the last one and ends with NERR_Success.
  EXPECT_EQ(pageSizes, (std::vector<DWORD>{2, 2, 1}));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Domain Users", u"Quilmara Advanced Users", u"Quilmara Administrators",
                                                u"Ärzte", u"Schwestern"}));
  PVOID buffer = nullptr;
  DWORD count = 0;
  EXPECT_EQ(NetQueryDisplayInformation(u"\\\\OTHER", 3, 0, 100, MAX_PREFERRED_LENGTH, &count, &buffer),
            static_cast<DWORD>(ERROR_BAD_NETPATH));
}

// Prompts get the password or the user name depending on whether typing is hidden. Error and
// information texts are accepted but need no answer, and an unknown style makes the whole call
// fail.
TEST(PamConversation, AnswersEachKindOfPrompt) {
  struct Case {
    int style;
    bool ok, answered;
    const char* answer;
  } cases[] = {
      {platform::kPamPromptHidden, true, true, "geheim"},
      {platform::kPamPromptVisible, true, true, "alice"},
      {platform::kPamErrorText, true, false, ""},
      {platform::kPamInfoText, true, false, ""},
      {99, false, false, ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with wrong values, so the rows without an answer prove that the function
    // resets them, even when it fails.
    std::string answer = "stale";
    bool answered = true;
    EXPECT_EQ(platform::AnswerPamPrompt(c.style, "alice", "geheim", &answer, &answered), c.ok) << c.style;
    EXPECT_EQ(answered, c.answered) << c.style;
    EXPECT_EQ(answer, c.answer) << c.style;
  }
}

using SystemShares = PathScratch;

TEST_F(SystemShares, ConnectionNeedsAMappedExistingFolder) {
  MakeFolder("eeg");
  MapShare("EEGSRV\\Daten", "eeg");
  // EEGSRV has one share with a folder and one without, while ARCHIV has only the missing one. A
  // bare server name needs at least one existing folder, so \\EEGSRV connects and \\ARCHIV does
  // not.
  MapShare("EEGSRV\\Gone", "missing");
  MapShare("ARCHIV\\Gone", "missing");
  struct Case {
    const char* remote;
    DWORD error;
  } cases[] = {
      {"\\\\EEGSRV", NO_ERROR},         {"\\\\eegsrv\\daten", NO_ERROR},   {"\\\\EEGSRV\\Daten\\", NO_ERROR},
      {"\\\\EEGSRV\\Gone", ERROR_BAD_NET_NAME}, {"\\\\ARCHIV", ERROR_BAD_NET_NAME}, {"\\\\NOWHERE", ERROR_BAD_NET_NAME},
      {"EEGSRV", ERROR_BAD_NET_NAME},
  };
  // Case and a trailing backslash make no difference, but a name without the leading backslashes
  // is refused.
  for (const Case& c : cases) {
    NETRESOURCE resource{};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpRemoteName = const_cast<LPSTR>(c.remote);
    EXPECT_EQ(WNetAddConnection2(&resource, "any", "anyone", 0), c.error) << c.remote;
    if (c.error == NO_ERROR) {
      // Ends the connection under the spelling that opened it, which leaves none behind for the
      // next row.
      EXPECT_EQ(WNetCancelConnection2(c.remote, 0, TRUE), static_cast<DWORD>(NO_ERROR));
    }
  }
}

// A computer answers for its domain while a share folder of it is mapped; the provider names the domain.
TEST_F(SystemShares, JoinInformationComesFromServersWithMappedShares) {
  MakeFolder("eeg");
  MakeFolder("lab");
  MapShare("EEGSRV\\Daten", "eeg");
  MapShare("LABOR\\Daten", "lab");
  MapShare("ARCHIV\\Gone", "missing");
  FakeIdentity provider;
  // Only LABOR has an entry, so it answers with its domain. EEGSRV is reachable but unjoined and
  // comes back under its own name, spelled as the caller wrote it without the backslashes.
  provider.joins["LABOR"] = {"KLINIK", NetSetupDomainName};
  platform::SetIdentityProvider(&provider);
  struct Case {
    const char16_t* server;
    NET_API_STATUS result;
    const char* name;
    NETSETUP_JOIN_STATUS status;
  } cases[] = {
      {u"EEGSRV", NERR_Success, "EEGSRV", NetSetupUnjoined},  {u"\\\\eegsrv", NERR_Success, "eegsrv", NetSetupUnjoined},
      {u"LABOR", NERR_Success, "KLINIK", NetSetupDomainName}, {u"ARCHIV", ERROR_BAD_NETPATH, "", NetSetupUnknownStatus},
      {u"NOWHERE", ERROR_BAD_NETPATH, "", NetSetupUnknownStatus},
  };
  for (const Case& c : cases) {
    LPWSTR name = nullptr;
    NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
    EXPECT_EQ(NetGetJoinInformation(c.server, &name, &status), c.result);
    // A failed call leaves the name null, which is compared as an empty text.
    EXPECT_EQ(name ? platform::Utf16ToCp1252(name) : std::string(), c.name);
    EXPECT_EQ(status, c.status);
    NetApiBufferFree(name);
  }
  LPWSTR name = nullptr;
  NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
  // Null means this computer, which answers without any mapped share.
  ASSERT_EQ(NetGetJoinInformation(nullptr, &name, &status), static_cast<NET_API_STATUS>(NERR_Success));
  EXPECT_EQ(platform::Utf16ToCp1252(name), platform::CurrentSystemInfo().ComputerName());
  EXPECT_EQ(status, NetSetupUnjoined);
  NetApiBufferFree(name);
  platform::SetIdentityProvider(nullptr);
}

// Uses no fixture, so the default provider answers, and the token is compared with what the
// system's own user database says about the effective user.
TEST(SystemIdentity, ProcessTokenHoldsTheUsersOwnGroups) {
  uid_t uid = geteuid();
  passwd* pw = getpwuid(uid);
  ASSERT_NE(pw, nullptr);
  std::vector<gid_t> groups(256);
  int count = static_cast<int>(groups.size());
  // Returns a negative value if the user has more than 256 groups, in which case the expected set
  // would be incomplete.
  ASSERT_GE(getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count), 0);
  std::set<std::string> expected;
  for (int i = 0; i < count; ++i) expected.insert("S-1-22-2-" + std::to_string(groups[i]));

  HANDLE token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<std::string> sids = TokenSids(token);
  CloseHandle(token);
  ASSERT_FALSE(sids.empty());
  EXPECT_EQ(sids[0], "S-1-22-1-" + std::to_string(uid));
  EXPECT_EQ(sids[1], "S-1-22-2-" + std::to_string(pw->pw_gid));  // the primary group first
  // Only the position of the primary group is fixed; the rest is compared as sets, because the two
  // sources may list the groups in a different order.
  EXPECT_EQ(std::set<std::string>(sids.begin() + 1, sids.end()), expected);

  char name[256], domain[64];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  PSID self;
  ASSERT_TRUE(ConvertStringSidToSid(sids[0].c_str(), &self));
  ASSERT_TRUE(LookupAccountSid(nullptr, self, name, &nameSize, domain, &domainSize, nullptr));
  EXPECT_STREQ(name, pw->pw_name);
  LocalFree(self);
}

TEST(SystemIdentity, LogonRefusesAWrongPassword) {
  HANDLE token = nullptr;
  // An unknown user gets the same error as a wrong password for a real one below.
  EXPECT_FALSE(LogonUser("qm-no-such-user", nullptr, "x", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOGON_FAILURE));
  // The authentication modules themselves refuse a made-up password for a real account.
  passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  // The control character at the end makes it practically impossible that this is the account's
  // real password.
  EXPECT_FALSE(LogonUser(pw->pw_name, ".", "not-the-password-\x01", LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOGON_FAILURE));
  // The handle was null at the start and must still be null after both refusals.
  EXPECT_EQ(token, nullptr);
}

}  // namespace
