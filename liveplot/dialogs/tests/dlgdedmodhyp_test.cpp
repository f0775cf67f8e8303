// The hypnogram graph's settings dialog as a person fills it in: what it opens with, the type buttons that
// only a staged recording enables, the tests of OK and their messages, what it gives back, and help.
#include "liveplot/dialogs/dlgdedmodhyp.h"

#include <string>
#include <vector>

#include "settingsdialogtest.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using settingsdialogtest::kNothing;
using settingsdialogtest::kStaged;

// Compared byte for byte with the message shown; \344 is the single byte for ä.
constexpr char kNoType[] = "Es wurde kein Hypnogrammtyp ausgew\344hlt.";
constexpr char kNoRem[] = "REM Periodendefinition ist nicht eingegeben.";

// Keeps the dialog beyond DoModal so that the tests can read what OK stored in it; the next Run
// replaces it.
class HypnogramDialog : public settingsdialogtest::SettingsDialogTest {
 protected:
  // Runs the dialog for a graph with the script; its result.
  INT_PTR Run(CSigFileManager* manager, int type, const uitest::DialogScript& script, int color = 1, int rem = 15) {
    // Has to precede DoModal, which blocks until the script has ended the dialog.
    uitest::OnDialog(CDlgDedModHyp::IDD, script);
    dialog = std::make_unique<CDlgDedModHyp>(nullptr, 0, manager, "Schlaf", type, color, rem);
    return dialog->DoModal();
  }
  std::unique_ptr<CDlgDedModHyp> dialog;
};

TEST_F(HypnogramDialog, OpensWithTheStoredSettingsAndGivesBackWhatWasChosen) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  struct Case {
    const char* what;
    int type;
    int mainChecked, secondChecked;
    int click;  // the type button then clicked (0: none)
    int color;
    const char* rem;
    int givenType, givenColor, givenRem;
  };
  // Type 0 is the main hypnogram and 1 the second. A new graph, type -1, opens with main checked
  // and gives back 0. In "second" the dialog opens with type 1, the script clicks main, and 0
  // comes back. The separations 0 and 99 are the ends of what two digits can hold.
  const Case cases[] = {
      {"new graph", -1, BST_CHECKED, BST_UNCHECKED, 0, 1, "20", 0, 1, 20},
      {"main", 0, BST_CHECKED, BST_UNCHECKED, CDlgDedModHyp::kSecond, 0, "0", 1, 0, 0},
      {"second", 1, BST_UNCHECKED, BST_CHECKED, CDlgDedModHyp::kMain, 1, "99", 0, 1, 99},
      {"second kept", 1, BST_UNCHECKED, BST_CHECKED, 0, 0, "7", 1, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> states;
    std::vector<LRESULT> limits;
    CString rem;
    EXPECT_EQ(Run(Document()->GetSigFileManager(), c.type, [&](uitest::DialogDriver& d) {
      states = {d.CheckState(CDlgDedModHyp::kMain), d.CheckState(CDlgDedModHyp::kSecond),
                d.CheckState(CDlgDedModHyp::kColor), d.IsEnabled(CDlgDedModHyp::kMain),
                d.IsEnabled(CDlgDedModHyp::kSecond)};
      // The limits are 24 characters for the name and 2 for the REM separation, so a number above
      // 99 cannot be typed.
      for (int id : {CDlgDedModHyp::kName, CDlgDedModHyp::kRemSeparation})
        limits.push_back(::SendMessage(::GetDlgItem(d.Handle(), id), EM_GETLIMITTEXT, 0, 0));
      rem = d.Text(CDlgDedModHyp::kRemSeparation);
      if (c.click) d.Click(c.click);
      // Clicks only if the box differs from the wanted state, as a click toggles it. "second kept"
      // opens checked and wants 0, so it clicks; "main" opens unchecked and wants 0, so it does
      // not.
      if ((d.CheckState(CDlgDedModHyp::kColor) == BST_CHECKED) != (c.color == 1)) d.Click(CDlgDedModHyp::kColor);
      d.SetText(CDlgDedModHyp::kRemSeparation, c.rem);
      d.SetText(CDlgDedModHyp::kName, "Nacht");
      d.Click(IDOK);
    }, c.type == 0 ? 0 : 1), IDOK);
    // The last two entries are the enabled states of the type buttons, held as 1 beside the check
    // states.
    EXPECT_EQ(states, (std::vector<int>{c.mainChecked, c.secondChecked, c.type == 0 ? BST_UNCHECKED : BST_CHECKED, 1, 1}));
    EXPECT_EQ(limits, (std::vector<LRESULT>{24, 2}));
    EXPECT_EQ(rem, CString("15"));
    EXPECT_EQ(dialog->GetGraphName(), CString("Nacht"));
    EXPECT_EQ(dialog->GetHypnogramType(), c.givenType);
    EXPECT_EQ(dialog->GetColorHypnogram(), c.givenColor);
    EXPECT_EQ(dialog->GetMaxRemSeparation(), c.givenRem);
    EXPECT_TRUE(TakeShown().empty());
  }
}

TEST_F(HypnogramDialog, OkAsksForWhatIsMissingAndKeepsTheInput) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  // A type read from a file that is none of the two checks neither button, and OK asks for one.
  CString name;
  EXPECT_EQ(Run(Document()->GetSigFileManager(), 7, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.CheckState(CDlgDedModHyp::kMain), BST_UNCHECKED);
    EXPECT_EQ(d.CheckState(CDlgDedModHyp::kSecond), BST_UNCHECKED);
    // Now both the type and the separation are missing, and the first OK complains of the
    // separation alone, which shows that it is tested first.
    d.SetText(CDlgDedModHyp::kRemSeparation, "");
    d.SetText(CDlgDedModHyp::kName, "Tag");
    Answer(KVID_OK);
    d.Click(IDOK);
    // 0 counts as entered; only an empty field is refused. The next OK therefore gets as far as
    // the missing type.
    d.SetText(CDlgDedModHyp::kRemSeparation, "0");
    Answer(KVID_OK);
    d.Click(IDOK);
    name = d.Text(CDlgDedModHyp::kName);
    d.Click(CDlgDedModHyp::kSecond);
    d.Click(IDOK);
  }), IDOK);
  EXPECT_EQ(TakeShown(), (std::vector<Box>{{kNoRem, false, 'S'}, {kNoType, false, 'S'}}));
  EXPECT_EQ(name, CString("Tag"));
  EXPECT_EQ(dialog->GetHypnogramType(), 1);
  EXPECT_EQ(dialog->GetMaxRemSeparation(), 0);

  // Without staging both type buttons are disabled and only cancel ends the dialog.
  CSigFileManager& unstaged = ManagerOn(kNothing);
  // Both of these endings must give IDCANCEL.
  for (const dialogtest::Ending& ending : {dialogtest::kEndings[1], dialogtest::kEndings[2]}) {
    SCOPED_TRACE(ending.how);
    EXPECT_EQ(Run(&unstaged, -1, [&](uitest::DialogDriver& d) {
      EXPECT_FALSE(d.IsEnabled(CDlgDedModHyp::kMain));
      EXPECT_FALSE(d.IsEnabled(CDlgDedModHyp::kSecond));
      // Main is checked although it is disabled, and still OK refuses with kNoType: the check mark
      // does not stand for a chosen type here.
      EXPECT_EQ(d.CheckState(CDlgDedModHyp::kMain), BST_CHECKED);
      // The second round shows that a refused OK leaves the dialog open and refuses again in the
      // same way.
      for (int i = 0; i < 2; ++i) {
        Answer(KVID_OK);
        d.Click(IDOK);
      }
      ending.end(d);
    }), IDCANCEL);
    EXPECT_EQ(TakeShown(), (std::vector<Box>{{kNoType, false, 'S'}, {kNoType, false, 'S'}}));
  }
}

TEST_F(HypnogramDialog, HelpOpensTheDialogsTopic) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  const dialogtest::HelpRecorder help({{"IDD_DEDMODULE_HYPNOGRAM", 147}});
  Run(Document()->GetSigFileManager(), 0, [&](uitest::DialogDriver& d) {
    d.Click(CDlgDedModHyp::kHelp);
    ::SendMessage(d.Handle(), WM_HELP, 0, 0);
    d.Click(IDCANCEL);
  });
  // One entry from the button and one from WM_HELP.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{147, 147}));
}

}  // namespace
