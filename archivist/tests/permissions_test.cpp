// The rights model: the decision rule, the product's groups through a made-up computer's accounts, the
// catalogue and the two caches on the embedded catalogue and on the PostgreSQL test cluster, the status
// records of failures, and the log-on of another user as the thread's identity.
#include "archivist/catalog/rights/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/actionpermit.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/catalogtest.h"
#include "bedrock/sysstatus.h"
#include "platform/base/identity.h"
#include "platform/base/testsupport/identity.h"
#include "platform/ui/testdriver.h"

namespace {

namespace fs = std::filesystem;

// The computer PC7: anna (1001) runs the program and manages files; bernd (1002, password "pw") is an
// administrator and reviewer; carla (1003) is in none of the product's groups. anna also belongs to a system group that bears a product name with its blanks.
// The controller DC01 serves the domain named like the computer while `controllerUp` holds.
class PermissionAccounts : public testsupport::MappedIdentity {
 public:
  bool controllerUp = true;
  // Whether the name service answers for groups (it does not for a directory out of reach).
  bool groupNamesUp = true;
  PermissionAccounts() {
    users = {{1001, "anna"}, {1002, "bernd"}, {1003, "carla"}};
    groups = {
        {100, "users"},
        {5001, "quilmara-advanced-users"},
        {5002, "quilmara-recorders"},
        {5003, "quilmara-reviewers"},
        {5004, "quilmara-file-managers"},
        {5005, "quilmara-report-writers"},
        {5006, "quilmara-administrators"},
        {5100, "Quilmara Recorders"},
    };
    groupsOfUser = {{1001, {100, 5004, 5100}}, {1002, {100, 5003, 5006}}, {1003, {100}}};
  }

  bool GroupByName(const std::string& name, uint32_t* gid) override { return groupNamesUp && Find(groups, name, gid); }
  bool GroupName(uint32_t gid, std::string* name) override { return groupNamesUp && Name(groups, gid, name); }
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    return (user == "bernd" && password == "pw") || (user == "anna" && password == "apw") ? 0 : ERROR_LOGON_FAILURE;
  }
  bool DomainController(const std::string& domain, std::string* controller) override {
    if (!controllerUp || (domain != "PC7" && domain != "pc7")) return false;
    *controller = "DC01";
    return true;
  }
  bool DomainGroups(const std::string& controller, std::vector<std::string>* list) override {
    if (!controllerUp || controller != "DC01") return false;
    *list = {"quilmara-advanced-users", "quilmara-administrators"};
    return true;
  }
};

// The bytes of a text in the archive's form (lengths below 255).
std::string LengthPrefixed(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
std::string Little(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}
// A rights cache of the connect text with the given count, domain, mode and masks (the rest 0).
std::string RightsCacheBytes(const std::string& connect, uint32_t count, const std::string& domain, uint16_t mode,
                             std::map<int, uint32_t> masks) {
  std::string bytes = LengthPrefixed(connect) + Little(count, 4) + LengthPrefixed(domain) + Little(mode, 2);
  for (int i = 0; i < 54; ++i) bytes += Little(masks[i], 4);
  return bytes;
}
std::string GroupCacheBytes(const std::string& domain, uint16_t count, const std::vector<std::string>& sids) {
  std::string bytes = LengthPrefixed(domain) + Little(count, 2);
  for (const std::string& sid : sids) bytes += LengthPrefixed(sid);
  return bytes;
}
const std::vector<std::string> kMappedSids = {"S-1-22-2-5001", "S-1-22-2-5002", "S-1-22-2-5003",
                                              "S-1-22-2-5004", "S-1-22-2-5005", "S-1-22-2-5006"};

DWORD LastStatus(std::string* text = nullptr) {
  DWORD code = 0;
  std::string last;
  SysStatus::GetLast(&code, &last);
  if (text) *text = last;
  return code;
}

constexpr DWORD kNoStatus = 0x12345678;

class Permissions : public cattest::CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
    CPermissions::ResetProcessState();
    DeleteFile(CPermissions::RightsCachePath());
    DeleteFile(CPermissions::GroupCachePath());
    platform::SetIdentityProvider(&m_accounts);
    fs::create_directories(m_temp / "global");
    fs::permissions(m_temp / "global", fs::perms(02770));
    if (std::string(GetParam()) == "PostgreSQL") {
      if (!UseCluster()) GTEST_SKIP() << "no PostgreSQL test cluster";
      const std::string database = Own("qm_rights");
      m_connect = "EEGSRV$" + database;
      m_server = "EEGSRV";
      MakeCatalogueLogin(database);
      MakeDatabase(database, "Korvanta _ " + database);
      m_upProfile = "[EEGSRV]\nProvider=PostgreSQL\nHost=" + m_cluster + "\n";
      m_downProfile = "[EEGSRV]\nProvider=PostgreSQL\nHost=" + (m_temp / "nohost") + "\n";
      ASSERT_EQ(m_db.Open(database.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "", ""), 1);
    } else {
      fs::create_directories(m_temp / "cat");
      m_connect = "(local)$Catalog";
      m_server = "PC7";
      m_upProfile = "[(local)]\nFolders=" + (m_temp / "cat") + "\n";
      m_downProfile = "[(local)]\nFolders=" + (m_temp / "missing/cat") + "\n";
      WriteProfile(m_upProfile);
      ASSERT_EQ(m_db.Open("Catalog", "(local)", "PC7", "sqloledb", "", ""), 1);
    }
    WriteKvDBase("Database", "DbConnectStr", m_connect.c_str());
    WriteKvDBase("Database", "DbTrueServerName", m_server.c_str());
    catalogue::CreateCatalogueTables(m_db.GetDbConnection());
    SysStatus::Put(kNoStatus, "");
  }
  void TearDown() override {
    RevertToSelf();
    CPermissions::ResetProcessState();
    m_db.Close();
    DeleteFile(CPermissions::RightsCachePath());
    DeleteFile(CPermissions::GroupCachePath());
    platform::SetIdentityProvider(nullptr);
    CatalogueTest::TearDown();
  }

  void SetSecurity(int mode, const char* domain) {
    m_db.Execute("DELETE FROM DatabaseInfo");
    m_db.Execute(("INSERT INTO DatabaseInfo (DbObjId, SecurityMode, DomainName) VALUES ('DB1', '" +
                  std::to_string(mode) + "', '" + domain + "')")
                     .c_str());
  }
  void Permit(const char* action, const char* permission) {
    static int row = 0;
    m_db.Execute(("INSERT INTO ActionPermit (DbObjId, DbAction, Permission) VALUES ('P" + std::to_string(++row) +
                  "', '" + action + "', " + (*permission ? "'" + std::string(permission) + "'" : "NULL") + ")")
                     .c_str());
  }
  void TakeDown() { WriteProfile(m_downProfile); }
  void BringUp() { WriteProfile(m_upProfile); }
  std::string RightsCache() const { return Native(CPermissions::RightsCachePath()); }
  std::string GroupCache() const { return Native(CPermissions::GroupCachePath()); }
  static std::string Native(const CString& path) {
    std::string native;
    platform::NativePath(path, &native);
    return native;
  }
  static void WriteOwnFile(const std::string& path, const std::string& bytes) {
    testsupport::WriteBytes(path, bytes);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
  static fs::perms Mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

  PermissionAccounts m_accounts;
  CKorvantaDatabase m_db;
  std::string m_connect, m_server, m_upProfile, m_downProfile;
  cattest::ReportCounter m_reports;
};

TEST_P(Permissions, DecisionRule) {
  SetSecurity(1, "");
  Permit("Configure hardware", "F");   // differs from the title in case: not found
  Permit("Create Global Montage", "rw");
  Permit("Edit Global Montage", "A,F");
  Permit("Delete Global Montage", "");
  Permit("Create Global Montage", "F");  // the first row of a title counts
  std::unique_ptr<CPermissions> anna(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(anna);
  EXPECT_EQ(anna->GetSecurityMode(), 1u);
  EXPECT_EQ(anna->GetCurrentUserCredentials(), CPermissions::kFileManagers) << "the blank-named group counts for nothing";
  EXPECT_EQ(anna->CanPermitDbAction(0), 0);
  EXPECT_EQ(anna->CanPermitDbAction(2), 0);
  EXPECT_EQ(anna->CanPermitDbAction(3), 1);
  EXPECT_EQ(anna->CanPermitDbAction(4), 0);
  EXPECT_EQ(anna->CanPermitDbAction(54), 0);
  EXPECT_EQ(anna->IsCurUserInQuilUserGroup(0), 1);
  EXPECT_EQ(anna->IsCurUserInQuilUserGroup(CPermissions::kAdministrators), 0);
  EXPECT_EQ(anna->IsCurUserInQuilUserGroup(CPermissions::kFileManagers | CPermissions::kReviewers), 0);

  // The masks as the rights cache keeps them: "rw" 6, "A,F" 9, the case-differing title 0.
  const std::string cache = testsupport::ReadBytes(RightsCache());
  EXPECT_EQ(cache, RightsCacheBytes(m_connect, 54, "", 1, {{2, 6}, {3, 9}}));

  // An administrator may take every action, also one with an empty or missing permit.
  m_accounts.processUser = 1002;
  std::unique_ptr<CPermissions> bernd(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(bernd);
  EXPECT_EQ(bernd->GetCurrentUserCredentials(), CPermissions::kAdministrators | CPermissions::kReviewers);
  for (UINT action : {0u, 2u, 4u, 53u}) EXPECT_EQ(bernd->CanPermitDbAction(action), 1) << action;
  EXPECT_EQ(bernd->CanPermitDbAction(54), 0);

  // Free access: everything, and everybody counts as an administrator when asked for exactly that bit.
  SetSecurity(0, "");
  m_accounts.processUser = 1001;
  std::unique_ptr<CPermissions> free(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(free);
  for (UINT action = 0; action < CPermissions::kActionCount; ++action) EXPECT_EQ(free->CanPermitDbAction(action), 1);
  EXPECT_EQ(free->IsCurUserInQuilUserGroup(CPermissions::kAdministrators), 1);
  EXPECT_EQ(free->IsCurUserInQuilUserGroup(CPermissions::kAdministrators | CPermissions::kFileManagers), 0);
  EXPECT_EQ(LastStatus(), kNoStatus);

  EXPECT_STREQ(CPermissions::GetDbActionNameAsMessage(50), "perform unknown operation");
  EXPECT_STREQ(CPermissions::GetDbActionNameAsMessage(13), "create media");
  EXPECT_STREQ(CPermissions::GetDbActionNameAsMessage(99), "perform unknown operation");
  EXPECT_STREQ(CPermissions::GetDbActionTitle(50), "Edit Patient Folder");
}

TEST_P(Permissions, DomainModeTakesTheMappedGroupsAndKeepsTheirSids) {
  SetSecurity(2, "pc7");
  m_accounts.processUser = 1002;
  std::unique_ptr<CPermissions> rights(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(rights);
  EXPECT_STREQ(rights->GetDomainName(), "pc7");
  EXPECT_STREQ(rights->GetCurrentUserName(), "bernd");
  EXPECT_STREQ(rights->GetCurrentUserDomain(), "PC7");
  EXPECT_EQ(rights->GetCurrentUserCredentials(), CPermissions::kAdministrators | CPermissions::kReviewers);
  EXPECT_EQ(testsupport::ReadBytes(GroupCache()), GroupCacheBytes("pc7", 6, kMappedSids));
  EXPECT_EQ(Mode(GroupCache()), fs::perms::owner_read | fs::perms::owner_write);

  // Without the controller the system answers for the groups it knows, whatever the group cache says: a
  // forged cache naming a group of carla's for every product group gives her nothing.
  m_accounts.controllerUp = false;
  rights.reset(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(rights);
  EXPECT_EQ(rights->GetCurrentUserCredentials(), CPermissions::kAdministrators | CPermissions::kReviewers);
  EXPECT_EQ(LastStatus(), kNoStatus);
  const std::vector<std::string> forged(6, "S-1-22-2-100");
  WriteOwnFile(GroupCache(), GroupCacheBytes("PC7", 6, forged));
  m_accounts.processUser = 1003;
  rights.reset(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(rights);
  EXPECT_EQ(rights->GetCurrentUserCredentials(), 0u);
  EXPECT_EQ(rights->CanPermitDbAction(18), 0);
  EXPECT_EQ(LastStatus(), kNoStatus);
  // A group the system cannot name by its name counts from the cache only with an identifier that the
  // system names as that group: not with one it gives another group, nor with one it cannot name at all
  // (carla's own group id that has no name, planted for the administrators).
  m_accounts.groups.erase(5006);
  rights.reset(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(rights);
  EXPECT_EQ(rights->GetCurrentUserCredentials(), 0u);
  EXPECT_EQ(rights->GetSecurityMode(), 2u);
  m_accounts.groupsOfUser[1003].push_back(7777);
  WriteOwnFile(GroupCache(), GroupCacheBytes("PC7", 6, std::vector<std::string>(6, "S-1-22-2-7777")));
  rights.reset(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(rights);
  EXPECT_EQ(rights->GetCurrentUserCredentials(), 0u);
  EXPECT_EQ(rights->CanPermitDbAction(18), 0);

  // With the name service out of reach the system names none of the cached SIDs, so even bernd's true
  // cache gives no group; one of another domain, of another count or cut short is not used at all (status
  // 0x80070107). The mode stays.
  m_accounts.groupNamesUp = false;
  m_accounts.processUser = 1002;
  WriteOwnFile(GroupCache(), GroupCacheBytes("PC7", 6, kMappedSids));
  rights.reset(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(rights);
  EXPECT_EQ(rights->GetCurrentUserCredentials(), 0u);
  EXPECT_EQ(LastStatus(), kNoStatus);
  const std::string whole = GroupCacheBytes("PC7", 6, kMappedSids);
  for (const std::string& bad : {GroupCacheBytes("KLINIK", 6, kMappedSids),
                                 GroupCacheBytes("PC7", 5, {kMappedSids.begin(), kMappedSids.end() - 1}),
                                 whole.substr(0, whole.size() - 3), std::string()}) {
    WriteOwnFile(GroupCache(), bad);
    SysStatus::Put(kNoStatus, "");
    rights.reset(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
    ASSERT_TRUE(rights);
    EXPECT_EQ(rights->GetCurrentUserCredentials(), 0u);
    EXPECT_EQ(rights->GetSecurityMode(), 2u);
    std::string text;
    EXPECT_EQ(LastStatus(&text), CPermissions::kStatusNoGroupCache);
    EXPECT_EQ(text, "Zulassungs\xFC" "berpr\xFC" "fung fehlgeschlagen, Domain pc7 nicht zug\xE4nglich.");
  }
  m_accounts.groupNamesUp = true;

  // A user of another domain.
  SetSecurity(2, "KLINIK");
  EXPECT_FALSE(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  std::string text;
  EXPECT_EQ(LastStatus(&text), CPermissions::kStatusWrongDomain);
  EXPECT_NE(text.find("in die KLINIK Domain einloggen!\n\n"), std::string::npos) << text;
}

TEST_P(Permissions, SourcesSlotsAndTheRightsCache) {
  SetSecurity(1, "LAB");
  Permit("Edit Global Montage", "A,F");
  const CPermissions* fromDatabase = CPermissions::GetPermissionObject(nullptr, nullptr, 0);
  ASSERT_TRUE(fromDatabase);
  EXPECT_EQ(CPermissions::GetPermissionObject(nullptr, nullptr, 0), fromDatabase);
  EXPECT_EQ(CPermissions::GetPermissionObject(nullptr, nullptr, 1), fromDatabase);
  EXPECT_EQ(testsupport::ReadBytes(RightsCache()), RightsCacheBytes(m_connect, 54, "LAB", 1, {{3, 9}}));
  EXPECT_EQ(Mode(RightsCache()), fs::perms::owner_read | fs::perms::owner_write);

  // The cache is written once per process.
  testsupport::WriteBytes(RightsCache(), RightsCacheBytes(m_connect, 54, "OLD", 1, {}));
  fs::permissions(RightsCache(), fs::perms::owner_read | fs::perms::owner_write);
  std::unique_ptr<CPermissions> again(CPermissions::CreatePermissionObject(m_connect.c_str(), m_server.c_str(), 0, nullptr));
  ASSERT_TRUE(again);
  EXPECT_STREQ(again->GetDomainName(), "LAB");
  EXPECT_EQ(testsupport::ReadBytes(RightsCache()), RightsCacheBytes(m_connect, 54, "OLD", 1, {}));
  ASSERT_TRUE(again->SaveToFile());

  // Source 2 that finds the catalogue down makes the object from the cache and fills both slots.
  CPermissions::ResetProcessState();
  TakeDown();
  const CPermissions* fallback = CPermissions::GetPermissionObject(nullptr, nullptr, 2);
  ASSERT_TRUE(fallback);
  EXPECT_STREQ(fallback->GetDomainName(), "LAB");
  EXPECT_EQ(fallback->CanPermitDbAction(3), 1);
  EXPECT_EQ(fallback->CanPermitDbAction(2), 0);
  EXPECT_EQ(CPermissions::GetPermissionObject(nullptr, nullptr, 0), fallback) << "the database slot";
  // Rights from the cache, which its user writes himself, change nothing in the catalogue: not even an
  // administrator's, nor under free access.
  SetSecurity(0, "LAB");
  BringUp();
  CPermissions::ResetProcessState();
  std::unique_ptr<CPermissions> online(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(online);
  TakeDown();
  std::unique_ptr<CPermissions> offline(CPermissions::CreatePermissionObject(nullptr, nullptr, 1, nullptr));
  ASSERT_TRUE(offline);
  for (UINT action : {0u, 1u, 3u, 12u, 46u}) EXPECT_EQ(offline->CanPermitDbAction(action), 1) << action;
  for (UINT action : {13u, 17u, 18u, 30u, 39u, 41u, 42u, 45u, 51u}) {
    EXPECT_EQ(online->CanPermitDbAction(action), 1) << action;
    EXPECT_EQ(offline->CanPermitDbAction(action), 0) << action;
  }
  SetSecurity(1, "LAB");
  BringUp();
  CPermissions::ResetProcessState();
  ASSERT_TRUE(CPermissions::GetPermissionObject(nullptr, nullptr, 0));
  TakeDown();

  // After an earlier failure of the process, source 2 fills the cache slot only; source 0 tries again.
  CPermissions::ResetProcessState();
  EXPECT_FALSE(CPermissions::GetPermissionObject(nullptr, nullptr, 0));
  EXPECT_EQ(LastStatus(), CPermissions::kStatusNoDatabase);
  const CPermissions* cached = CPermissions::GetPermissionObject(nullptr, nullptr, 2);
  ASSERT_TRUE(cached);
  EXPECT_EQ(CPermissions::GetPermissionObject(nullptr, nullptr, 1), cached);
  BringUp();
  SetSecurity(1, "NEW");
  const CPermissions* reread = CPermissions::GetPermissionObject(nullptr, nullptr, 0);
  ASSERT_TRUE(reread);
  EXPECT_NE(reread, cached);
  EXPECT_STREQ(reread->GetDomainName(), "NEW");
  EXPECT_STREQ(cached->GetDomainName(), "LAB") << "the replaced object stays";
  EXPECT_EQ(CPermissions::GetPermissionObject(nullptr, nullptr, 2), reread);

  // A cache of another catalogue or with another count is not used; without the catalogue no object.
  TakeDown();
  for (const std::string& bad : {RightsCacheBytes("OTHER$Catalog", 54, "LAB", 1, {}),
                                 RightsCacheBytes(m_connect, 53, "LAB", 1, {})}) {
    WriteOwnFile(RightsCache(), bad);
    for (int source : {1, 2}) {
      CPermissions::ResetProcessState();
      SysStatus::Put(kNoStatus, "");
      EXPECT_FALSE(CPermissions::GetPermissionObject(nullptr, nullptr, source)) << source;
      std::string text;
      EXPECT_EQ(LastStatus(&text), CPermissions::kStatusNoDatabase);
      EXPECT_EQ(text, "Die ausgew\xE4hlte Kaltwinde Datenbank ist nicht verf\xFCgbar!\n\n\xDC" "berpr\xFC" "fen Sie, dass "
                      "die Datenbank online ist und versuchen Sie es erneut.");
    }
  }
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(Permissions, DamagedRightsCacheGivesNoObject) {
  SetSecurity(1, "LAB");
  const std::string whole = RightsCacheBytes(m_connect, 54, "LAB", 1, {{3, 9}});
  TakeDown();
  struct Case {
    const char* what;
    std::string bytes;
    fs::perms mode;
    bool otherOwner;
  } cases[] = {
      {"whole", whole, fs::perms::owner_read | fs::perms::owner_write, false},
      {"cut after its count", whole.substr(0, LengthPrefixed(m_connect).size() + 4), fs::perms::owner_read | fs::perms::owner_write,
       false},
      {"cut in the masks", whole.substr(0, whole.size() - 1), fs::perms::owner_read | fs::perms::owner_write, false},
      {"others may write", whole, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write, false},
      {"others may read", whole, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, false},
      {"another user's", whole, fs::perms::owner_read | fs::perms::owner_write, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(RightsCache());
    testsupport::WriteBytes(RightsCache(), c.bytes);
    fs::permissions(RightsCache(), c.mode);
    if (c.otherOwner && !testsupport::GiveToOtherUser(RightsCache())) GTEST_SKIP() << "files cannot be given away";
    const bool usable = std::string(c.what) == "whole" || std::string(c.what) == "others may read";
    for (int source : {1, 2}) {
      CPermissions::ResetProcessState();
      const CPermissions* rights = CPermissions::GetPermissionObject(nullptr, nullptr, source);
      EXPECT_EQ(rights != nullptr, usable) << source;
      if (rights) {
        EXPECT_EQ(rights->CanPermitDbAction(3), 1);
      }
    }
  }
}

TEST_P(Permissions, LogonGivesTheThreadAnotherIdentity) {
  SetSecurity(1, "");
  std::unique_ptr<CPermissions> rights(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  ASSERT_TRUE(rights);

  // A wrong password.
  EXPECT_EQ(rights->LogonAndImpersonate("bernd", "falsch", "."), 0);
  std::string text;
  EXPECT_EQ(LastStatus(&text), CPermissions::kStatusLogon);
  EXPECT_EQ(text.rfind("Benutzerauthentifizierung fehlgeschlagen. ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::strlen("Benutzerauthentifizierung fehlgeschlagen. "));
  EXPECT_EQ(CPermissions::IsImpersonated(), 0);
  EXPECT_STREQ(rights->GetCurrentUserName(), "anna");

  // The user already running the program.
  EXPECT_EQ(rights->LogonAndImpersonate("ANNA", "apw", "PC7"), 1);
  EXPECT_EQ(CPermissions::IsImpersonated(), 0);
  EXPECT_STREQ(rights->GetCurrentUserPassword(), "");

  // Another user: the thread's identity, name, domain and groups; other threads keep theirs.
  ASSERT_EQ(rights->LogonAndImpersonate("bernd", "pw", "."), 1);
  EXPECT_EQ(CPermissions::IsImpersonated(), 1);
  EXPECT_STREQ(rights->GetCurrentUserName(), "bernd");
  EXPECT_STREQ(rights->GetCurrentUserDomain(), "PC7");
  EXPECT_EQ(rights->GetCurrentUserCredentials(), CPermissions::kAdministrators | CPermissions::kReviewers);
  EXPECT_STREQ(rights->GetCurrentUserPassword(), "pw");
  int otherImpersonated = -1;
  std::thread([&] { otherImpersonated = CPermissions::IsImpersonated(); }).join();
  EXPECT_EQ(otherImpersonated, 0);

  rights->RevertToOriginal();
  EXPECT_EQ(CPermissions::IsImpersonated(), 0);
  EXPECT_STREQ(rights->GetCurrentUserName(), "anna");
  EXPECT_EQ(rights->GetCurrentUserCredentials(), CPermissions::kFileManagers);
  EXPECT_STREQ(rights->GetCurrentUserPassword(), "");

  // A failed log-on after a successful one leaves the thread as the process's user.
  ASSERT_EQ(rights->LogonAndImpersonate("bernd", "pw", nullptr), 1);
  EXPECT_EQ(rights->LogonAndImpersonate("bernd", "nein", nullptr), 0);
  EXPECT_EQ(CPermissions::IsImpersonated(), 0);
  EXPECT_STREQ(rights->GetCurrentUserName(), "anna");

  // Destroying the object ends the impersonation of its thread.
  ASSERT_EQ(rights->LogonAndImpersonate("bernd", "pw", "."), 1);
  rights.reset();
  EXPECT_EQ(CPermissions::IsImpersonated(), 0);
}

class NamelessComputer : public platform::SystemInfo {
 public:
  std::string ComputerName() override { return ""; }
};

TEST_P(Permissions, FailuresAreStatusRecordsAndShowNothing) {
  // A group of the product that the computer lacks, in domain mode with the controller up.
  SetSecurity(2, "PC7");
  m_accounts.groups.erase(5005);
  EXPECT_FALSE(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  std::string text;
  EXPECT_EQ(LastStatus(&text), CPermissions::kStatusNoGroupSid);
  EXPECT_EQ(text, "Fehler bei Quilmara Benutzer Gruppen in Dom\xE4ne PC7 oder kein Kontakt zum Controller der Dom\xE4ne.\n"
                  "Bitte lassen Sie den System Administrator pr\xFC" "fen ob alle Quilmara Benutzer Gruppen existieren.");

  // A process user the accounts cannot name.
  SetSecurity(1, "");
  m_accounts.processUser = 1999;
  EXPECT_FALSE(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(LastStatus(&text), CPermissions::kStatusNoUser);
  EXPECT_EQ(text.rfind("Benutzerinformation des aktuellen Benutzers konnte nicht gefunden werden!\n\n", 0), 0u);

  // No computer name.
  m_accounts.processUser = 1001;
  NamelessComputer nameless;
  platform::SetSystemInfo(&nameless);
  const CPermissions* rights = CPermissions::GetPermissionObject(nullptr, nullptr, 0);
  platform::SetSystemInfo(&m_computer);
  EXPECT_FALSE(rights);
  EXPECT_EQ(LastStatus(&text), CPermissions::kStatusNoComputerName);
  EXPECT_EQ(text.rfind("Computername konnte nicht gefunden werden!\n\n", 0), 0u);
  EXPECT_TRUE(CPermissions::GetPermissionObject(nullptr, nullptr, 0)) << "a failed creation leaves the slots empty";

  // No catalogue named at all.
  WriteKvDBase("Database", "DbConnectStr", nullptr);
  CPermissions::ResetProcessState();
  EXPECT_FALSE(CPermissions::GetPermissionObject(nullptr, nullptr, 2));
  EXPECT_EQ(LastStatus(), CPermissions::kStatusNoDatabase);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_P(Permissions, CatalogueWithoutItsTablesHasTheWrongFormat) {
  // Without its ActionPermit table, or with a DatabaseInfo table that holds no row (whose empty security
  // mode would read as free access), the catalogue gives no rights at all.
  struct Case {
    const char* damage;
  };
  for (const Case& c : {Case{"DELETE FROM DatabaseInfo"}, Case{"DROP TABLE ActionPermit"}}) {
    SCOPED_TRACE(c.damage);
    SetSecurity(1, "");
    Permit("Edit Global Montage", "F");
    m_db.Execute(c.damage);
    SysStatus::Put(kNoStatus, "");
    EXPECT_FALSE(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
    std::string text;
    EXPECT_EQ(LastStatus(&text), CPermissions::kStatusBadFormat);
    EXPECT_EQ(text.rfind("Die ausgew\xE4hlte Kaltwinde Datenbank hat ein falsche Format!\n\nBitte", 0), 0u) << text;
    EXPECT_FALSE(fs::exists(RightsCache()));
  }
}

TEST_P(Permissions, ActionPermitRowsThroughTheirSet) {
  EXPECT_STREQ(CActionPermitSet::GetTableNameActionPermit(), "ActionPermit");
  EXPECT_STREQ(CActionPermitSet::GetFieldNameAction(), "DbAction");
  EXPECT_STREQ(CActionPermitSet::GetFieldNamePermission(), "Permission");
  CActionPermitSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CActionPermit permit;
  permit.SetAction("Lock Report");
  permit.SetPermission("CW");
  ASSERT_EQ(set.AddNew(), 1);
  ASSERT_EQ(set.Update(&permit), 1);
  const CString id = permit.GetDbObjId();
  EXPECT_FALSE(id.IsEmpty());
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  CActionPermit back;
  EXPECT_EQ(set.Retrieve(&back), 1);
  EXPECT_STREQ(back.GetDbObjId(), id);
  EXPECT_STREQ(back.GetAction(), "Lock Report");
  EXPECT_STREQ(back.GetPermission(), "CW");
  CActionPermit copy(back);
  EXPECT_STREQ(copy.GetDbObjId(), id);
  copy.ResetDbObjId();
  EXPECT_FALSE(copy.HasDbObjId());

  back.SetPermission("");
  ASSERT_EQ(set.Edit(), 1);
  ASSERT_EQ(set.Update(&back), 1);
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  set.Retrieve(&back);
  EXPECT_STREQ(back.GetPermission(), "");
  EXPECT_EQ(set.Delete(), 1);
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_EQ(set.DbGetCount(0), 0u);
  EXPECT_EQ(m_reports.Reports(), 0);

  set.Close();
  set.Retrieve(&back);
  EXPECT_EQ(m_reports.Reports(), 2) << "no current row, and a closed set";
}

INSTANTIATE_TEST_SUITE_P(Engines, Permissions, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
