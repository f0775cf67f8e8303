// The context help of Archivist's dialogs: the help button and F1 open the topic of each dialog, Archivist's
// for the montage editors' small dialogs and the running program's own for the patient editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "archivist/montage/editglobaldlg.h"
#include "archivist/montage/selectdlg.h"
#include "archivist/patient/editpatientdlg.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "wavestore/model/reformmtg.h"

namespace {

// Opens each dialog, asks for help once by its button and once by F1, and checks which topic
// number arrives. A recording handler takes the place of the real help viewer and leaves its
// findings in the two globals, which are reset before each dialog. The topic numbers come from a
// map file that the test writes beside the program and removes at the end.
ULONG_PTR g_montageHelpContext = 0;
int g_montageHelpRequests = 0;
BOOL RecordMontageHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_montageHelpContext = context;
  ++g_montageHelpRequests;
  return TRUE;
}

TEST(MontageDialogHelp, HelpButtonAndF1OpenTheDialogsTopic) {
  uitest::StartToolkit();
  uitest::ClearScripts();
  uitest::TakeUnexpectedDialogs();
  // The map lies at a fixed path, so the lock is held until the test ends.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  // Keeps the path up to and including the last slash: /a/b/prog gives /a/b/QUILMARA.HH.
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  // The patient editor has two entries, and 42 is the expected one; 41 or the default 7 would show
  // a wrong look-up.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 7\n"
                        "x HS_ARCHIVIST_IDD_EDITGLOBALS 31\n"
                        "x HS_ARCHIVIST_IDD_SELECT 32\n"
                        "x HS_ARCHIVIST_IDD_SELECT_REF 33\n"
                        "x HS_archivist_IDD_EDITPATIENT 41\n"
                        "x HS_archivist_tests_IDD_EDITPATIENT 42\n";
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordMontageHelp);
  CReformatedMontage unbound;
  CPatient recorded;
  struct Case {
    UINT templateId;
    int helpButton;
    std::function<void()> run;
    ULONG_PTR context;
  } cases[] = {
      {IDD_EDITGLOBALS, 22035, [&] { CEditGlobalDialog().Edit(&unbound, -1, 0, 0); }, 31},
      {IDD_SELECT, 22035, [] { CSelectDlg().DoModal(); }, 32},
      {IDD_SELECT_REF, 22035, [] { CSelRefRecChDlg().DoModal(); }, 33},
      {IDD_EDITPATIENT, patientdlg::kHelp, [&] { CEditPatientDialog(nullptr, 0).AddNew(&recorded, nullptr, 0); }, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateId);
    g_montageHelpRequests = 0;
    g_montageHelpContext = 0;
    uitest::OnDialog(c.templateId, [&](uitest::DialogDriver& d) {
      d.Click(c.helpButton);
      uitest::TypeKey(d.Handle(), VK_F1);
      d.End(IDCANCEL);
    });
    c.run();
    // One request from the button and one from F1.
    EXPECT_EQ(g_montageHelpRequests, 2);
    EXPECT_EQ(g_montageHelpContext, c.context);
  }
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

}  // namespace
