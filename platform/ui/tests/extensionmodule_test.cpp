/*
 * Checks that resources of a second module are found by the loaders that name no module, but only
 * while that module is in the extension chain. JoinedLibrary ties the membership to a scope, and
 * LoadersFind tries one string, dialog, menu and bitmap, so a test can compare the results before,
 * during and after. The fixture collects fault reports in g_reports, which it empties before each
 * test. Its sink has to be in place before a library joins, because joining itself can produce a
 * report.
 */
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/resource.h"
#include "platform/ui/toolbar.h"
#include "resources/sample.h"
#include "uifixture.h"

HINSTANCE OtherResourceModule();

namespace {

// These ids must stay undefined in the program's own resources, or the lookups made before joining
// and under the pinned scope would succeed and fail the test.
const UINT kLibraryDialog = 2200, kLibraryMenu = 2201, kLibraryBitmap = 2202, kLibraryToolBar = 2203;
const UINT kLibraryString = 2101;

// Global because the report sink is a plain function pointer, which cannot carry a fixture object
// along.
std::vector<std::string> g_reports;
void KeepReport(const std::string& text) { g_reports.push_back(text); }

// The second test module in the chain for the scope's life, as a library's entry puts it there.
class JoinedLibrary {
 public:
  // EXPECT rather than ASSERT: a constructor cannot contain the return statement that ASSERT
  // expands to.
  JoinedLibrary() {
    EXPECT_TRUE(AfxInitExtensionModule(m_state, OtherResourceModule()));
    // No pointer is kept. The destructor ends the membership through m_state alone, so m_state has
    // to live as long as the library is joined.
    new CDynLinkLibrary(m_state);
  }
  ~JoinedLibrary() { AfxTermExtensionModule(m_state); }

 private:
  AFX_EXTENSION_MODULE m_state;
};

class ExtensionChain : public UiTest {
 protected:
  void SetUp() override {
    g_reports.clear();
    platform::SetFaultReportSinkForTesting(&KeepReport);
  }
  void TearDown() override {
    platform::SetFaultReportSinkForTesting(nullptr);
    UiTest::TearDown();
  }
  // What the framework's loaders that name no module find of the library's resources.
  struct Found {
    bool string, dialog, menu, bitmap;
  };
  static Found LoadersFind() {
    CString text;
    CMenu menu;
    CBitmap bitmap;
    // Filled in member order: string, dialog, menu, bitmap. The dialog starts as false because its
    // answer needs a window, created and destroyed again below.
    Found found{text.LoadString(kLibraryString) != FALSE, false, menu.LoadMenu(kLibraryMenu) != FALSE,
                bitmap.LoadBitmap(kLibraryBitmap) != FALSE};
    CDialog dialog;
    found.dialog = dialog.Create(kLibraryDialog) != FALSE;
    if (found.dialog) dialog.DestroyWindow();
    return found;
  }
};

TEST_F(ExtensionChain, ALibraryIsSearchedOnlyWhileItIsInTheChain) {
  Found before = LoadersFind();
  EXPECT_FALSE(before.string || before.dialog || before.menu || before.bitmap);
  {
    JoinedLibrary joined;
    Found during = LoadersFind();
    EXPECT_TRUE(during.string && during.dialog && during.menu && during.bitmap);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kLibraryDialog), RT_DIALOG), OtherResourceModule());
    // The program's own resources come first, and what nobody has falls back to the resource module.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG), QmThisModule());
    // Neither module has a dialog 999.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(999), RT_DIALOG), AfxGetResourceHandle());
    CString text;
    ASSERT_TRUE(text.LoadString(IDS_SHARED));
    EXPECT_STREQ(text, "Programm: \"zitiert\"");
    ASSERT_TRUE(text.LoadString(kLibraryString));
    EXPECT_STREQ(text, "nur in der Bibliothek");

    // Code that names its module loads from that module alone.
    {
      CResourceModuleScope scope(QmThisModule());
      Found pinned = LoadersFind();
      EXPECT_FALSE(pinned.string || pinned.dialog || pinned.menu || pinned.bitmap);
      char buffer[64];
      EXPECT_EQ(LoadString(QmThisModule(), kLibraryString, buffer, sizeof buffer), 0);
    }
    // With the pinning scope closed, the same lookup goes through the chain again.
    EXPECT_TRUE(LoadersFind().string);
  }
  Found after = LoadersFind();
  EXPECT_FALSE(after.string || after.dialog || after.menu || after.bitmap);
}

TEST_F(ExtensionChain, JoiningWithAStringIdTheProgramDefinesIsReported) {
  JoinedLibrary joined;
  // Joining alone yields the report, before any string is loaded. ASSERT guards the indexing that
  // follows.
  ASSERT_EQ(g_reports.size(), 1u);
  const std::string& report = g_reports[0];
  EXPECT_NE(report.find("string id 2100"), std::string::npos) << report;
  EXPECT_NE(report.find("platform_ui_tests and libplatform_ui_testres.so"), std::string::npos) << report;
}

TEST_F(ExtensionChain, DialogsMessageBoxesAndToolBarsOfTheLibrary) {
  JoinedLibrary joined;
  // Registered beforehand, since DoModal returns only once the dialog is closed.
  uitest::OnDialog(kLibraryDialog, [](uitest::DialogDriver& dialog) {
    EXPECT_STREQ(dialog.Caption(), "Aus der Bibliothek");
    dialog.Click(IDOK);
  });
  CDialog modal(kLibraryDialog);
  EXPECT_EQ(modal.DoModal(), IDOK);

  uitest::AnswerMessageBox(IDOK);
  AfxMessageBox(kLibraryString);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, "nur in der Bibliothek");

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  ASSERT_TRUE(bar.LoadToolBar(kLibraryToolBar));
  EXPECT_EQ(bar.GetCount(), 2);
  EXPECT_TRUE(bar.LoadBitmap(kLibraryToolBar));
  frame.DestroyWindow();
}

}  // namespace
