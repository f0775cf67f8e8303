/*
 * Checks that Auxio's strings, dialogs, bars, menus and bitmaps come from Auxio's own resource
 * module, even though the program registers resources too. Two small hand-made sets make this
 * visible: the fixture registers kProgramTables for the program during each test, and some tests
 * put kAuxioFixture in place of Auxio's tables for the life of a QmResourceRegistrar. Ids from
 * 30201 up belong to the program and those from 30101 to 30105 to Auxio, so success or failure
 * tells which module was asked. Failed preconditions are counted in g_reports through the
 * assertion hook.
 */
#include "auxio/auxiomodule.h"

#include <gtest/gtest.h>

#include "auxio/auxiobars.h"
#include "auxio/auxiodialog.h"
#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace {

// A child dialog template without controls or caption, a one-item menu (30212), a 1 x 1 24-bit bitmap and
// tool bars of layout versions 1 and 2 (16 x 15, one button 30211).
const unsigned char kDialog[] = {
    0, 0, 0, 0x40,  // WS_CHILD
    0, 0, 0, 0,     // no extended style
    0, 0,           // no controls
    0, 0, 0, 0, 60, 0, 20, 0,
    0, 0, 0, 0, 0, 0,  // no menu, the standard class, no caption
};
const unsigned char kMenu[] = {0, 0, 0, 0, 0x80, 0, 0x04, 0x76, 'A', 0, 0, 0};
const unsigned char kBitmap[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0,    0,
                                 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0x11, 0x22, 0x33, 0};
const unsigned char kToolBar1[] = {1, 0, 16, 0, 15, 0, 1, 0, 0x03, 0x76};
const unsigned char kToolBar2[] = {2, 0, 16, 0, 15, 0, 1, 0, 0x03, 0x76};
// Auxio has a text 21 as well, so a lookup in the wrong module would show up as this one. The last
// field is the length without the terminator, and the entry of zeros ends the table.
const QmResourceString kProgramStrings[] = {{21, "vom Programm", 12}, {0, nullptr, 0}};
const QmResourceString kNoStrings[] = {{0, nullptr, 0}};

// The program's own resources under ids Auxio uses.
const QmResourceEntry kProgramEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(1), kDialog, sizeof kDialog},
    {RT_DIALOG, MAKEINTRESOURCE(30202), kDialog, sizeof kDialog},
    {RT_MENU, MAKEINTRESOURCE(30201), kMenu, sizeof kMenu},
    {RT_BITMAP, MAKEINTRESOURCE(30203), kBitmap, sizeof kBitmap},
    {nullptr, nullptr, nullptr, 0},
};
const QmResourceTables kProgramTables = {kProgramEntries, kProgramStrings};

// Stands in for Auxio's own tables while a test runs.
const QmResourceEntry kAuxioFixtureEntries[] = {
    {RT_DIALOG, MAKEINTRESOURCE(30102), kDialog, sizeof kDialog},
    {RT_MENU, MAKEINTRESOURCE(30101), kMenu, sizeof kMenu},
    {RT_BITMAP, MAKEINTRESOURCE(30103), kBitmap, sizeof kBitmap},
    {RT_TOOLBAR, MAKEINTRESOURCE(30104), kToolBar1, sizeof kToolBar1},
    {RT_TOOLBAR, MAKEINTRESOURCE(30105), kToolBar2, sizeof kToolBar2},
    {nullptr, nullptr, nullptr, 0},
};
// Has no dialog 1, so registering it also hides Auxio's real one; the test of the reused template
// depends on that.
const QmResourceTables kAuxioFixture = {kAuxioFixtureEntries, kNoStrings};

// Global because the hook is a plain function and gets no pointer to the fixture.
int g_reports = 0;
// Only counts. The checked code then carries on and returns its own failure value, which the tests
// look at as well.
int CountReport(const char*, LONG, BOOL) {
  ++g_reports;
  return 0;
}

class AuxioModule : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    // Drops dialog scripts and answers left by an earlier test, which could otherwise serve a
    // dialog of this one.
    uitest::ClearScripts();
    m_previousHook = KvtSetAssertHook(&CountReport);
    g_reports = 0;
  }
  void TearDown() override {
    KvtSetAssertHook(m_previousHook);
    // A dialog that no test has scripted fails the test here, even if its return value looked
    // right.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
  KvtAssertHook m_previousHook = nullptr;
  // As a member it is registered before SetUp and withdrawn after TearDown, so a registrar inside
  // a test body always lives within its lifetime.
  QmResourceRegistrar m_program{&kProgramTables, AfxGetResourceHandle()};
};

TEST_F(AuxioModule, FrenchTextsById) {
  // An id without a text, such as 26 or 48 at the end, gives an empty string.
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {1, "L'ouverture du fichier HwSetup.ini a \xE9" "chou\xE9"},
      {2, "La lecture du fichier HwSetup.ini a \xE9" "chou\xE9."},
      {21, "\xC9" "chec g\xE9n\xE9ral du dispositif."},  // the program's own text 21 is not taken
      {20, "Aucun amplificateur connect\xE9."},
      {25, "R\xE9" "cup\xE9ration de l'enregistrement QUILMARA"},
      {46, "Le montage d'enregistrement contient quelques canaux de type EEG avec unit\xE9 invalide!Assurez-vous "
           "que tous les canaux EEG ont l'unit\xE9 '\xB5V'."},
      {47, "Le montage d'enregistrement contient quelques canaux de type DINP avec unit\xE9 invalide!\nAssurez-"
           "vous que tous les canaux DINP ont l'unit\xE9 'AD'."},
      {26, ""},
      {48, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(AuxioLoadString(c.id), c.text) << c.id;
  EXPECT_NE(AuxioLoadString(38).Find("maximales du dispositif.  Veuillez"), -1);  // the double space stays
  // The 38 characters are the heading line, 15 and its line break, and the rule below it, 21
  // dashes and theirs.
  EXPECT_EQ(AuxioLoadString(23).Left(38), "Avertissement: \n---------------------\n");
}

TEST_F(AuxioModule, DialogsComeFromAuxioWhateverTheProgramsResourceModule) {
  CString caption, text;
  // The script must be set before DoModal, which returns only when the dialog has ended. It copies
  // the texts out because the window is gone by the time they are checked.
  uitest::OnDialog(1, [&](uitest::DialogDriver& dialog) {
    caption = dialog.Caption();
    text = dialog.Text(IDOK);
    dialog.End(IDCANCEL);
  });
  CAuxioDialog dialog(1);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The program also has a dialog 1, but without a caption, so this text can only come from
  // Auxio's template.
  EXPECT_STREQ(caption, "R\xE9" "cup\xE9ration - Red\xE9marrage de l'enregistrement QUILMARA");
  EXPECT_STREQ(text, "&Red\xE9marrer l'ordinateur");

  // Modeless, from Auxio's template; a template only the program has is not found.
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "Rahmen", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  CAuxioDialog modeless(1, &parent);
  ASSERT_TRUE(modeless.Create(1, &parent));
  EXPECT_NE(modeless.GetDlgItem(1002), nullptr);
  modeless.DestroyWindow();
  // Template 30202 exists in the program only. Create then returns false and DoModal -1, which a
  // caller must keep apart from IDCANCEL.
  CAuxioDialog programs(30202, &parent);
  EXPECT_FALSE(programs.Create(30202, &parent));
  EXPECT_EQ(programs.DoModal(), -1);
  parent.DestroyWindow();
}

TEST_F(AuxioModule, ASecondDoModalReusesThePreparedTemplate) {
  // This object has to outlive the first DoModal, as the template it prepared there is what the
  // second one runs on.
  CAuxioDialog dialog(1);
  uitest::OnDialog(1, [](uitest::DialogDriver& d) { d.End(IDOK); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  {
    // Auxio's template is gone now; the object prepared it already, a new one cannot.
    QmResourceRegistrar withoutTemplate(&kAuxioFixture, AuxioGetLibInstance());
    // Ends with 1001 rather than IDOK, so a result left over from the first run could not pass.
    uitest::OnDialog(1, [](uitest::DialogDriver& d) { d.End(1001); });
    EXPECT_EQ(dialog.DoModal(), 1001);
    CAuxioDialog fresh(1);
    EXPECT_EQ(fresh.DoModal(), -1);
  }
}

TEST_F(AuxioModule, BarsMenusAndBitmapsComeFromAuxioOnly) {
  QmResourceRegistrar fixture(&kAuxioFixture, AuxioGetLibInstance());
  const HINSTANCE program = AfxGetResourceHandle();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "Rahmen", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));

  CAuxioDialogBar bar;
  ASSERT_TRUE(bar.Create(&parent, 30102, CBRS_TOP, 501));
  // A width above 0 shows that the bar took its size from the template.
  EXPECT_GT(bar.m_sizeDefault.cx, 0);
  CAuxioDialogBar programsBar;
  EXPECT_FALSE(programsBar.Create(&parent, 30202, CBRS_TOP, 502));
  EXPECT_EQ(g_reports, 1);  // a template missing from Auxio is a failed precondition

  CAuxioMenu menu, programsMenu;
  EXPECT_TRUE(menu.LoadMenu(30101));
  // A missing menu or bitmap simply returns false. Only the dialog bar counts its missing template
  // as a failed precondition, so g_reports is still 1 when the tool bars begin.
  EXPECT_FALSE(programsMenu.LoadMenu(30201));
  CAuxioBitmap bitmap, programsBitmap, mapped;
  EXPECT_TRUE(bitmap.LoadBitmap(30103));
  EXPECT_TRUE(mapped.LoadMappedBitmap(30103));
  EXPECT_FALSE(programsBitmap.LoadBitmap(30203));

  CAuxioToolBar tools;
  ASSERT_TRUE(tools.Create(&parent));
  EXPECT_FALSE(tools.LoadToolBar(30105));  // layout version 2
  EXPECT_EQ(g_reports, 2);
  EXPECT_FALSE(tools.LoadToolBar(30199));  // missing: no report
  // A null name is a failed precondition and is reported, whereas the unknown id just before is an
  // ordinary failure.
  EXPECT_FALSE(tools.LoadToolBar(static_cast<LPCSTR>(nullptr)));
  EXPECT_EQ(g_reports, 3);
  // Loading from Auxio must not leave the program's resource handle switched to another module.
  EXPECT_EQ(AfxGetResourceHandle(), program);
  parent.DestroyWindow();
}

}  // namespace
