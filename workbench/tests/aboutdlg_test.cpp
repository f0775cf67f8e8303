// The about box over a catalogue of the test's own: the title by kind, the security mode with the user's
// groups from the rights model, the update log, the mode line, and the short form's layout.
#include "workbench/framework/aboutdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/catalogtest.h"
#include "commons/commonsutil.h"
#include "platform/base/identity.h"
#include "platform/base/paths.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/testdriver.h"
#include "testroot.h"
#include "testsupport/filelock.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;

// anna is in the reviewers' and the administrators' groups of this computer.
class GroupedUser : public testsupport::LoneUser {
 public:
  // The catalogue of groups also holds 5001, which user 1001 is not in, so a box that listed every
  // group instead of the user's own would fail the comparisons.
  GroupedUser() {
    groups = {{5001, "quilmara-advanced-users"}, {5003, "quilmara-reviewers"}, {5006, "quilmara-administrators"}};
    groupsOfUser = {{1001, {5003, 5006}}};
  }
};

// Fixes the process's private user root before the catalogue fixture's members read "KvDBase.Ini" there.
struct PrivateRoot {
  PrivateRoot() { wbtest::Templates(); }
};

// The texts are copied while the box is open, because its controls no longer exist once DoModal
// has returned.
struct AboutShown {
  CString title, version, security, mode;
  std::vector<CString> groups, updates;
};

// The order of the bases matters: C++ constructs them as listed, so PrivateRoot has to stay ahead
// of EngineTest.
class AboutBox : private PrivateRoot, public cattest::EngineTest {
 protected:
  AboutBox() : EngineTest("qm_about") {}
  void SetUp() override {
    EngineTest::SetUp();
    // Returning here does not skip the test, since GoogleTest still runs the body after a SetUp
    // without a failure. That is why each test repeats the Ready() check.
    if (!Ready()) return;
    CreateTables();
    // Security() only updates, so the row it changes must exist first.
    ASSERT_EQ(catalogue::AddDatabaseInfoRow(m_db), 1);
    UseWorkstationCatalogue("(local)$Catalog", "PC7");
    // The provider is a member of the fixture, so TearDown has to unset it before the fixture is
    // destroyed.
    platform::SetIdentityProvider(&m_grouped);
    uitest::StartToolkit();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "left open: " << caption.GetString();
    Fresh();
    platform::SetIdentityProvider(nullptr);
    EngineTest::TearDown();
  }
  // The UPDATE has no WHERE clause and binds its two values by position, mode first. Fresh()
  // follows it, so callers go straight on to construct their dialog.
  void Security(int mode, const char* domain) {
    m_db.Execute("UPDATE DatabaseInfo SET SecurityMode = ?, DomainName = ?", 0,
                 {Ado::Value(CString(std::to_string(mode).c_str())), Ado::Value(domain)});
    Fresh();
  }
  static AboutShown Show(CAboutDlg& dialog) {
    AboutShown shown;
    // The script is registered before DoModal, which blocks until the box closes; the click on OK
    // is what ends it. Capturing by reference is sound because DoModal returns before `shown` goes
    // out of scope.
    uitest::OnDialog(CAboutDlg::IDD, [&](uitest::DialogDriver& d) {
      // The values fill AboutShown by position, so a reordered member there needs the same change
      // here.
      shown = {d.Text(23786), d.Text(22222), d.Text(23504), d.Text(21946), d.Items(3000), d.Items(1013)};
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    return shown;
  }

  GroupedUser m_grouped;
};

// The groups are compared as vectors, so their order counts: administrators come first although
// 5006 follows 5003 in the user's list. The domain is expected as stored, "pc7", although the
// catalogue was set up with "PC7".
TEST_P(AboutBox, SecurityModesAndTheUsersGroups) {
  if (!Ready()) return;
  struct Case {
    int mode;
    const char* domain;
    const char* security;
    std::vector<CString> groups;
  } const cases[] = {
      {1, "", "Arbeitsgruppen-basiert", {"Quilmara Administrators", "Quilmara Reviewers"}},
      {0, "", "Freier Zugriff", {}},
      {2, "pc7", "Domain-basierend ( pc7 )", {"Quilmara Administrators", "Quilmara Reviewers"}},
      // Any other mode counts as workgroup-based security, without a name.
      {7, "", "", {"Quilmara Administrators", "Quilmara Reviewers"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.security);
    Security(c.mode, c.domain);
    CAboutDlg dialog;
    const AboutShown shown = Show(dialog);
    EXPECT_EQ(shown.title, CString("QUILMARA"));
    EXPECT_EQ(shown.version, CString(KvtGetQuilmaraVersion(1)));
    EXPECT_EQ(shown.security, CString(c.security));
    EXPECT_EQ(shown.groups, c.groups);
  }
  // Without a catalogue there is no rights object: nothing is shown of it.
  UseWorkstationCatalogue("", "");
  WriteKvDBase("Database", "DbConnectStr", nullptr);
  Fresh();
  CAboutDlg dialog;
  const AboutShown shown = Show(dialog);
  EXPECT_EQ(shown.security, CString());
  EXPECT_TRUE(shown.groups.empty());
}

TEST_P(AboutBox, TitlesAndModeLines) {
  if (!Ready()) return;
  ASSERT_TRUE(CQuilmaraModes::SetMode(2));
  const struct {
    UINT mode;
    UINT kind;
    const char* title;
    const char* line;
  } cases[] = {
      // The short forms show no mode.
      {0xFFFFFFFF, 1, "QUILMARA", "LTM    Aktueller Modus: LTM"},
      {3, 1, "QUILMARA", "LTM    Aktueller Modus: Schlaf"},
      {3, 2, "Quilmara", ""},
      {0xFFFFFFFE, 0, "Quilmara Signal File Browser", nullptr},
      {4, 1, "QUILMARA", "LTM    Aktueller Modus: "},
      {0xFFFFFFFE, 1, "QUILMARA", "N/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    CAboutDlg dialog(c.mode, nullptr, c.kind);
    const AboutShown shown = Show(dialog);
    EXPECT_EQ(shown.title, CString(c.title));
    // A null line leaves the mode unchecked, as for the file browser's title, whereas "" demands
    // an empty text.
    if (c.line) {
      EXPECT_EQ(shown.mode, CString(c.line));
    }
  }
}

// The 600 characters of the second line come back as two items, 510 and then 90. Line ends appear
// in no item, and the final one adds no empty item.
TEST_P(AboutBox, TheUpdateLogInChunksOf510Characters) {
  if (!Ready()) return;
  // The program folder is shared by the test programs: the log is written and removed under a lock.
  std::string programFolder;
  ASSERT_TRUE(platform::NativePath(KvtGetModuleDir(), &programFolder));
  const fs::path folder = fs::path(programFolder) / "Updates";
  // The lock lasts to the end of the test and so covers the removal too. Its file lies beside
  // "Updates", not inside, so remove_all leaves it alone.
  const testsupport::ExclusiveFileLock lock((fs::path(programFolder) / "Updates.lock").string());
  fs::create_directories(folder);
  testsupport::WriteBytes((folder / "Updates.log").string(),
                          "Update 1\r\n" + std::string(600, 'u') + "\r\nUpdate 3\r\n");
  CAboutDlg dialog;
  const AboutShown shown = Show(dialog);
  fs::remove_all(folder);
  EXPECT_EQ(shown.updates, (std::vector<CString>{"Update 1", CString(std::string(510, 'u').c_str()),
                                                 CString(std::string(90, 'u').c_str()), "Update 3"}));
}

TEST_P(AboutBox, TheShortFormKeepsTitleVersionAndClosingLine) {
  if (!Ready()) return;
  struct Layout {
    CRect window, separator, closing;
    bool groupsVisible;
  };
  // Each call opens a box of its own and measures it while it is shown. The rectangles are in
  // screen coordinates, so positions are compared only relative to their window.
  auto layout = [](UINT kind) {
    Layout seen{};
    CAboutDlg dialog(0xFFFFFFFF, nullptr, kind);
    uitest::OnDialog(CAboutDlg::IDD, [&](uitest::DialogDriver& d) {
      ::GetWindowRect(d.Handle(), &seen.window);
      ::GetWindowRect(::GetDlgItem(d.Handle(), 23596), &seen.separator);
      ::GetWindowRect(::GetDlgItem(d.Handle(), 23597), &seen.closing);
      d.Click(IDOK);
    });
    dialog.DoModal();
    return seen;
  };
  const Layout full = layout(1);
  const Layout brief = layout(0);
  EXPECT_EQ(brief.window.Height(), full.window.Height() - 270);
  EXPECT_EQ(brief.window.Width(), full.window.Width());
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  // The window's rectangle includes the title bar, hence the caption height on top of 43. The
  // closing line follows 5 pixels below the separator's top, at 48.
  EXPECT_EQ(brief.separator.top - brief.window.top, 43 + caption);
  EXPECT_EQ(brief.closing.top - brief.window.top, 48 + caption);
  EXPECT_EQ(brief.separator.Size(), full.separator.Size());
  EXPECT_EQ(brief.closing.left - brief.window.left, full.closing.left - full.window.left);
}

// The suite is parameterised, so its tests run only through this instantiation, once for each
// engine listed.
INSTANTIATE_TEST_SUITE_P(Engines, AboutBox, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
