/*
 * Drives the modal reboot dialog with scripts that are registered before DoModal and act while the
 * dialog is open. Each test then compares DoModal's result with what the script recorded. Scripts
 * and recorded boxes outlive a single test, so the fixture clears them first, and it fails a test
 * that leaves an unexpected dialog behind.
 */
#include "auxio/recoverrebootdlg.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "auxio/auxiomodule.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace {

// RecordHelp keeps the last context and the number of requests here. Both survive a test, so the
// count is set to 0 before use.
ULONG_PTR g_helpContext = 0;
int g_helpRequests = 0;
BOOL RecordHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_helpContext = context;
  ++g_helpRequests;
  return TRUE;
}

class RecoverReboot : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override { EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty()); }
};

TEST_F(RecoverReboot, TheRebootIsConfirmedBeforeTheDialogCloses) {
  bool openAfterNo = false;
  CString text;
  bool discardHidden = false;
  uitest::OnDialog(IDD_RECOVER_REBOOT, [&](uitest::DialogDriver& dialog) {
    text = dialog.Text(IDC_RECOVER_REBOOT_TEXT);
    discardHidden = !dialog.IsEnabled(IDC_REBOOT_DISCARD) && !IsWindowVisible(GetDlgItem(dialog.Handle(), 1001));
    // The answer is set before the click because the click itself brings up the confirmation. No
    // must leave the dialog open; the second round with Yes closes it with IDOK.
    uitest::AnswerMessageBox(IDNO);
    dialog.Click(IDOK);
    openAfterNo = IsWindow(dialog.Handle()) && IsWindowVisible(dialog.Handle());
    uitest::AnswerMessageBox(IDYES);
    dialog.Click(IDOK);
  });
  CRecoverRebootDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(openAfterNo);
  EXPECT_TRUE(discardHidden);
  EXPECT_STREQ(text, AuxioLoadString(23));
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_STREQ(boxes[0].text, AuxioLoadString(24));
  // The literal is split after \xE9 because a hex escape swallows all hex digits that follow, and
  // the c of the next syllable is one.
  EXPECT_STREQ(boxes[0].caption, "R\xE9" "cup\xE9ration de l'enregistrement QUILMARA");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
}

TEST_F(RecoverReboot, LaterAndNeverAgain) {
  struct Case {
    uitest::DialogScript script;
    INT_PTR result;
  } cases[] = {
      {[](uitest::DialogDriver& d) { d.Click(IDCANCEL); }, IDCANCEL},
      {[](uitest::DialogDriver& d) { uitest::TypeKey(d.Handle(), VK_ESCAPE, nullptr, MK_CONTROL); }, 1001},
      {[](uitest::DialogDriver& d) { uitest::TypeKey(d.Handle(), VK_ESCAPE); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    uitest::OnDialog(IDD_RECOVER_REBOOT, c.script);
    CRecoverRebootDlg dialog;
    EXPECT_EQ(dialog.DoModal(), c.result);
  }
}

TEST_F(RecoverReboot, HelpOpensAuxiosTopic) {
  // The help map lies beside the program, where other test programs may use it too, so the lock is
  // held until the test is over.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the dialog looks for it.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 7\nx HS_AUXIO_IDD_RECOVER_REBOOT 321\n";
  platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordHelp);
  g_helpRequests = 0;
  uitest::OnDialog(IDD_RECOVER_REBOOT, [](uitest::DialogDriver& d) {
    d.Click(IDC_HELPBUTTON_RECOVER_REBOOT);
    uitest::TypeKey(d.Handle(), VK_F1);
    d.End(IDCANCEL);
  });
  CRecoverRebootDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(g_helpRequests, 2);
  // One request came from the button and one from F1; 321 rather than 7 shows that the dialog's
  // own topic was chosen over the default page.
  EXPECT_EQ(g_helpContext, 321u);
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
}

}  // namespace
