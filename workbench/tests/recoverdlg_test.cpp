// The recovery dialog through the UI test driver: its texts, its three answers and its help.
#include "workbench/recording/recoverdlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogtest.h"
#include "frameworktest.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

class RecoverDialog : public wbtest::DialogTest {};

TEST_F(RecoverDialog, ShowsTheExplanationAndTheCallersProblems) {
  // The problem text is set before the dialog runs and must appear as given, line break included;
  // the empty one leaves the field blank.
  for (const char* problems : {"Videodatei fehlt\r\nEndregistrierung fehlt", ""}) {
    CRecoverDlg dlg;
    dlg.m_strProblemText = problems;
    Run(dlg, CRecoverDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), "QUILMARA - Aufnahme wiederherstellen");
      EXPECT_EQ(d.Text(CRecoverDlg::IDC_RECOVER_INFO), KvtLoadString(22222));
      // The comparison before would also hold if the resource text were wrong, so the beginning is
      // checked against a literal.
      EXPECT_EQ(std::string(d.Text(CRecoverDlg::IDC_RECOVER_INFO)).rfind("QUILMARA hat erkannt, dass", 0), 0u);
      EXPECT_EQ(d.Text(CRecoverDlg::IDC_RECOVER_PROBLEMS), problems);
      // The dialog is modal, so Run returns only after the script has closed it.
      d.Click(IDCANCEL);
    });
  }
}

TEST_F(RecoverDialog, EachButtonGivesItsAnswer) {
  struct Case {
    const char* what;
    std::function<void(uitest::DialogDriver&)> act;
    // The caller tells the answers apart by this return value; Escape counts as Cancel.
    INT_PTR result;
  } cases[] = {
      {"recover", [](uitest::DialogDriver& d) { d.Click(CRecoverDlg::IDC_RECOVER_NOW); }, 22220},
      {"postpone", [](uitest::DialogDriver& d) { d.Click(CRecoverDlg::IDC_RECOVER_POSTPONE); }, 22217},
      {"cancel", [](uitest::DialogDriver& d) { d.Click(IDCANCEL); }, IDCANCEL},
      {"escape", [](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRecoverDlg dlg;
    EXPECT_EQ(Run(dlg, CRecoverDlg::IDD, c.act), c.result);
  }
}

TEST_F(RecoverDialog, HelpButtonAndF1OpenTheTopicAndLeaveTheDialogOpen) {
  CRecoverDlg dlg;
  INT_PTR result = 0;
  // Collects the help contexts requested while the function runs: one from the button and one from
  // F1.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_RECOVER", 4731, [&] {
    result = Run(dlg, CRecoverDlg::IDD, [&](uitest::DialogDriver& d) {
      d.Click(CRecoverDlg::IDC_RECOVER_HELP);
      d.PressKey(VK_F1);
      // This click can only answer if the dialog survived both help calls; 22217 as the result
      // proves it.
      d.Click(CRecoverDlg::IDC_RECOVER_POSTPONE);
    });
  });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{4731, 4731}));
  EXPECT_EQ(result, 22217);
}

}  // namespace
