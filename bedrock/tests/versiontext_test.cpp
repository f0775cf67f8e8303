/*
 * Feeds hand-built version files to KvtGetVersionText and compares the text each selector returns.
 * The fixture points the library at a temporary folder, swaps in a counting assert hook and puts
 * both back afterwards. A test therefore writes its file first, then asks for the parts, and reads
 * g_assertions to see whether a selector was refused.
 */
#include "bedrock/versiontext.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "testsupport/tempfolder.h"

namespace {

int g_assertions = 0;
int CountAssertion(const char*, LONG, BOOL) {
  ++g_assertions;
  return 0;
}

// A version file as the release ships it: a word that is skipped, then five parts, all but the third
// with every character raised by 128.
std::string VersionFile(const std::string& p1, const std::string& p2, const std::string& p3, const std::string& p4,
                        const std::string& p5) {
  // Adding 128 wraps within a byte, so '8' (0x38) is stored as 0xB8.
  auto raised = [](std::string text) {
    for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) + 128);
    return text;
  };
  return "QV " + raised(p1) + " " + raised(p2) + " " + p3 + " " + raised(p4) + " " + raised(p5) + "\r\n";
}

class VersionTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    bedrock::SetModuleFolder(dir_ + "/");
    previous_ = KvtSetAssertHook(CountAssertion);
    g_assertions = 0;
  }
  void TearDown() override {
    KvtSetAssertHook(previous_);
    bedrock::SetModuleFolder("");
  }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // library reads them.
  void Write(const std::string& bytes) { std::ofstream(dir_ + "/qv.dll", std::ios::binary) << bytes; }

  testsupport::TempFolder temp_{"version"};
  std::string dir_;
  KvtAssertHook previous_ = nullptr;
};

TEST_F(VersionTextTest, SelectorsGiveThePartsAndTheFullText) {
  Write(VersionFile("8.1", "SP2", "8.1.0.17", "2026-12-14", "Build17"));
  struct Case {
    int selector;
    const char* text;
  } cases[] = {{1, "Version 8.1 Build17 SP2, 2026-12-14"}, {2, "8.1"}, {3, "SP2"},
               {4, "8.1.0.17"},                           {5, "2026-12-14"}, {6, "Build17"}};
  for (const Case& c : cases) EXPECT_STREQ(KvtGetVersionText(c.selector), c.text) << c.selector;
  EXPECT_EQ(g_assertions, 0);
  EXPECT_STREQ(KvtGetVersionText(7), "version unknown");
  EXPECT_EQ(g_assertions, 1);
}

TEST_F(VersionTextTest, TildeInThePart2DropsIt) {
  Write(VersionFile("8.1", "~beta", "x", "2026", "B9"));
  // With part 2 dropped, the blank before part 5 goes too, while the one before the comma stays.
  EXPECT_STREQ(KvtGetVersionText(1), "Version 8.1B9 , 2026");
  EXPECT_STREQ(KvtGetVersionText(3), "");
}

TEST_F(VersionTextTest, MissingFileIsUnknown) {
  for (int selector = 1; selector <= 6; ++selector) EXPECT_STREQ(KvtGetVersionText(selector), "version unknown");
}

// No fixture here, so this test sets neither folder nor hook. rfind from position 0 matches at the
// very start or not at all.
TEST(ShippedVersionFile, ReadsBackBesideTheLibrary) {
  std::string text = KvtGetVersionText(1);
  EXPECT_EQ(text.rfind("Version ", 0), 0u) << text;
  EXPECT_NE(text, "version unknown");
}

}  // namespace
