/*
 * Exercises the start-up steps of CSigApp that need no window: the choice of resource numbers, the
 * preparation of the settings files and the reading of the rights cache. A case writes or removes
 * files in the test user's folder, runs one step on a fresh StartingApp and reads the files or the
 * application's state back. The files outlive a table row, so the loops delete or replace what the
 * row before left.
 */
#include "tracescope/shell/sigapp.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "archivist/catalog/rights/permissions.h"
#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "shelltest.h"

namespace {

// The start-up steps of the application that need no window.
class StartingApp : public CSigApp {
 public:
  using CSigApp::PrepareProfiles;
  using CSigApp::ReadUserRights;
};

class SigAppTest : public testing::Test {
 protected:
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    user = KvtGetUserPath();
  }
  static std::string Read(const CString& path) {
    // Binary mode keeps the line ends as stored; a file that cannot be opened gives an empty
    // string.
    std::ifstream in(shelltest::Native(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const CString& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // step under test reads it.
    std::ofstream(shelltest::Native(path), std::ios::binary) << text;
  }
  CString user;
};

TEST_F(SigAppTest, ResourcesFollowTheEditionAndTheMode) {
  // The frame number follows the edition alone. In the full edition modes 1, 2 and 3 give 184, 183
  // and 182, while 0 and 7 share 178.
  const struct {
    BOOL browse;
    int mode;
    UINT doc, frame;
  } cases[] = {{TRUE, -1, 4, 177}, {FALSE, 1, 184, 2}, {FALSE, 2, 183, 2}, {FALSE, 3, 182, 2},
               {FALSE, 0, 178, 2}, {FALSE, 7, 178, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(CSigApp::DocResourceFor(c.browse, c.mode), c.doc);
    EXPECT_EQ(CSigApp::FrameResourceFor(c.browse), c.frame);
  }
}

TEST_F(SigAppTest, TheFirstRunOfTheFullEditionDrawsEverySample) {
  // Two conditions decide together. Without a program ini and without a value of its own, the key
  // becomes 1 and glancer.ini is written; a stored 0 stays (row three), and an existing program
  // ini leaves the key absent (row four).
  const struct {
    const char* hwsetup;       // null: no file
    bool programIniExists;     // not the first run
    const char* hwsetupAfter;  // the value afterwards, null: no key
    bool glancerWritten;
  } cases[] = {{"[Device Information]\nWheel scroll one page=0\n", false, "1", true},
               {nullptr, false, "1", true},
               {"[Device Information]\nDraw All Samples=0\n", false, "0", false},
               {"[Device Information]\n", true, nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hwsetup ? c.hwsetup : "(no hwsetup.ini)");
    const CString framework = CString(KvtGetMfcIniFolderPath()) + KvtGetAppIniFileName();
    for (const CString& path : {user + "hwsetup.ini", user + "glancer.ini", framework}) std::remove(shelltest::Native(path).c_str());
    if (c.hwsetup) Write(user + "hwsetup.ini", c.hwsetup);
    if (c.programIniExists) Write(framework, "[Version]\nMajor=1\nMinor=0\n");
    StartingApp app;
    app.PrepareProfiles();
    char value[16] = "";
    // The empty default makes a missing key read as "", which is what a null hwsetupAfter is
    // compared with.
    GetPrivateProfileString("Device Information", "Draw All Samples", "", value, sizeof value, user + "hwsetup.ini");
    EXPECT_STREQ(value, c.hwsetupAfter ? c.hwsetupAfter : "");
    EXPECT_EQ(std::filesystem::exists(shelltest::Native(user + "glancer.ini")), c.glancerWritten);
    if (c.glancerWritten) {
      EXPECT_NE(Read(user + "glancer.ini").find("Draw All Samples=1"), std::string::npos);
    }
    EXPECT_STREQ(app.m_pszProfileName, framework);
  }
}

TEST_F(SigAppTest, AProgramIniOfAnotherMajorVersionStartsAgain) {
  const CString ini = CString(KvtGetUserPath()) + KvtGetAppIniFileName();
  Write(ini, "[Version]\nMajor=2\nMinor=5\n[Trace-View]\nPauseLength ms=3000\n");
  StartingApp app;
  app.PrepareProfiles();
  EXPECT_EQ(GetPrivateProfileInt("Version", "Major", 0, ini), 1u);
  // The default 9 differs from the expected 0, so a missing key cannot pass for a written one.
  EXPECT_EQ(GetPrivateProfileInt("Version", "Minor", 9, ini), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Trace-View", "PauseLength ms", 0, ini), 0u);
}

// A rights cache "PD.Dat" in the archive's form: connect text, action count, domain, security mode and the
// group masks of the 54 actions.
std::string RightsCache(uint16_t securityMode, std::map<int, uint32_t> masks) {
  auto text = [](const std::string& t) { return std::string(1, static_cast<char>(t.size())) + t; };
  // Lowest byte first: 54 in four bytes becomes 36 00 00 00 in hexadecimal.
  auto little = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  std::string bytes = text("") + little(54, 4) + text("") + little(securityMode, 2);
  // Reading masks[i] inserts 0 for an action the caller did not name, so unnamed actions are
  // refused.
  for (int i = 0; i < 54; ++i) bytes += little(masks[i], 4);
  return bytes;
}

TEST_F(SigAppTest, TheRightsCacheDecidesWhetherTheUserMayChangeRecordings) {
  const struct {
    const char* what;
    bool cache;
    std::string bytes;
    BOOL readOnly;
  } cases[] = {{"no cache", false, "", FALSE},
               {"action 17 refused", true, RightsCache(1, {{16, 0xF}, {18, 0xF}}), TRUE},
               {"no permission object", true, "damaged", TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPermissions::ResetProcessState();
    const std::string path = shelltest::Native(CPermissions::RightsCachePath());
    std::remove(path.c_str());
    if (c.cache) {
      std::ofstream(path, std::ios::binary) << c.bytes;
      std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    uitest::StartToolkit();
    StartingApp app;
    app.ReadUserRights();
    EXPECT_EQ(app.IsReadOnlyUser(), c.readOnly);
  }
}

}  // namespace
