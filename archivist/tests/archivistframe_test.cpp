/*
 * Tests that dialogs, tool bars and strings of the archivist come from its library's resources and
 * not from the program's. Small hand-made resource tables play both parts; a registrar makes its
 * tables known for as long as it lives, so its scope decides what can be found. A hook counts
 * failed preconditions, and scripts close the dialogs they recognise by caption.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/storage/archivistbars.h"
#include "archivist/storage/archivistdialog.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "platform/ui/testdriver.h"

namespace {

// Modal dialog templates (WS_POPUP | WS_CAPTION, no controls) with the captions "L" and "P".
const unsigned char kLibraryDialog[] = {0, 0, 0xC0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 80, 0,   30,   0, 0, 0, 0, 0, 'L', 0, 0, 0};
const unsigned char kProgramDialog[] = {0, 0, 0xC0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 80, 0,   30,   0, 0, 0, 0, 0, 'P', 0, 0, 0};
// Tool bars 16 x 15 with one button 30511: layout version 1, and a layout of version 2.
const unsigned char kToolBar[] = {1, 0, 16, 0, 15, 0, 1, 0, 0x2F, 0x77};
const unsigned char kToolBarVersion2[] = {2, 0, 16, 0, 15, 0, 1, 0, 0x2F, 0x77};
const std::string kLongString(3000, 'x');
// The images of tool bar 30501: a 1 x 1 24-bit bitmap.
const unsigned char kBitmap[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0,
                                 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0};

// Tool bar 30501 has its images under the same number as a bitmap. An entry of nulls ends the
// table.
const QmResourceEntry kLibraryEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(30500), kLibraryDialog, sizeof kLibraryDialog},
    {RT_TOOLBAR, MAKEINTRESOURCE(30501), kToolBar, sizeof kToolBar},
    {RT_BITMAP, MAKEINTRESOURCE(30501), kBitmap, sizeof kBitmap},
    {RT_TOOLBAR, MAKEINTRESOURCE(30502), kToolBarVersion2, sizeof kToolBarVersion2},
    {nullptr, nullptr, nullptr, 0},
};
// Takes the address of the long string's text during start-up, so kLongString has to be defined
// above it.
const QmResourceString kLibraryStrings[] = {{30503, kLongString.c_str(), static_cast<int>(kLongString.size())},
                                            {0, nullptr, 0}};
const QmResourceTables kLibraryTables = {kLibraryEntries, kLibraryStrings};

// 30500 is in both tables with different captions, which shows whose template was used; 30504 is
// the program's alone.
const QmResourceEntry kProgramEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(30500), kProgramDialog, sizeof kProgramDialog},
    {RT_DIALOG, MAKEINTRESOURCE(30504), kProgramDialog, sizeof kProgramDialog},
    {nullptr, nullptr, nullptr, 0},
};
const QmResourceString kNoStrings[] = {{0, nullptr, 0}};
const QmResourceTables kProgramTables = {kProgramEntries, kNoStrings};

int g_reports = 0;
int CountReport(const char*, LONG, BOOL) {
  ++g_reports;
  return 0;
}

TEST(ArchivistStrings, OwnTextsCutAndMissing) {
  EXPECT_STREQ(ArchivistLoadString(22435),
               "Fehler bei der Verbindung zum SQL Server mittels Quilmara eigenem Benutzer. M\xF6glicherweise ist "
               "der Server offline oder verf\xFCgt nicht \xFC"
               "ber eine Quilmara Datenbank.");
  EXPECT_STREQ(ArchivistLoadString(30599), "");
  QmResourceRegistrar library(&kLibraryTables, ArchivistGetLibInstance());
  // Texts are cut to 2047 characters, so of the 3000 the first 2047 come back.
  EXPECT_EQ(std::string(ArchivistLoadString(30503).GetString()), kLongString.substr(0, 2047));
}

class ArchivistFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::TakeUnexpectedDialogs();
    // The hook would outlive the test, so the old one is kept for TearDown to put back.
    m_previousHook = KvtSetAssertHook(&CountReport);
    g_reports = 0;
  }
  void TearDown() override { KvtSetAssertHook(m_previousHook); }

  KvtAssertHook m_previousHook = nullptr;
  // Members are built before SetUp runs, so the program's tables are known throughout each test
  // and compete with the library's.
  QmResourceRegistrar m_program{&kProgramTables, AfxGetResourceHandle()};
};

TEST_F(ArchivistFrame, DialogsComeFromTheLibraryAndKeepTheirTemplate) {
  std::vector<CString> captions;
  // The script runs later, inside DoModal, so it takes result by value; captions can be a
  // reference because it outlives both runs.
  auto closeWith = [&](int result) {
    // A dialog made from the program's template ("P") finds no script: it is cancelled and reported.
    uitest::OnDialogCaption("L", [&captions, result](uitest::DialogDriver& dialog) {
      captions.push_back(dialog.Caption());
      dialog.End(result);
    });
  };
  // Built before the library's tables are registered: the template is looked up by DoModal, not by
  // the constructor.
  CArchivistDialog dialog(30500);
  {
    QmResourceRegistrar library(&kLibraryTables, ArchivistGetLibInstance());
    closeWith(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  // The library's tables are gone now; the second run uses the template bound by the first.
  closeWith(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(captions, (std::vector<CString>{"L", "L"}));

  // A template only the program has is not the library's.
  CArchivistDialog missing(30504);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_FALSE(missing.Create(30504));
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(ArchivistFrame, ToolBarLayoutVersionIsChecked) {
  QmResourceRegistrar library(&kLibraryTables, ArchivistGetLibInstance());
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "Rahmen", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  // Kept to check that loading from the library leaves the program's resource handle in place.
  const HINSTANCE program = AfxGetResourceHandle();
  CArchivistToolBar bar;
  ASSERT_TRUE(bar.Create(&parent));
  EXPECT_TRUE(bar.LoadToolBar(30501));
  EXPECT_EQ(g_reports, 0);
  ASSERT_EQ(bar.GetCount(), 1);
  EXPECT_EQ(bar.GetItemID(0), 30511u);
  EXPECT_EQ(AfxGetResourceHandle(), program);

  CArchivistToolBar second;
  ASSERT_TRUE(second.Create(&parent));
  // A layout of another version is refused: exactly one report, and no buttons on the bar.
  EXPECT_FALSE(second.LoadToolBar(30502));
  EXPECT_EQ(g_reports, 1);
  EXPECT_EQ(second.GetCount(), 0);
  parent.DestroyWindow();
}

}  // namespace
