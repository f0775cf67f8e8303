// The workspace-name dialog through the test driver: the typed characters it refuses with a tone, the
// maximum length, and pasted names checked whole on OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowplace.h"
#include "tracescope/shell/workspacenamedlg.h"

namespace {

const uitest::Tone kRefusal{400, 200};

class WorkspaceNameDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::TakeTones();
    uitest::TakeMessageBoxTexts();
  }
  void TearDown() override {
    uitest::ClearScripts();
    uitest::PumpMessages();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
};

// The texts of the dialog's static controls.
std::vector<CString> Labels(HWND dialog) {
  std::vector<CString> labels;
  for (CWnd* child = CWnd::FromHandle(dialog)->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (child->GetClassName().CompareNoCase("Static") != 0) continue;
    CString text;
    child->GetWindowText(text);
    labels.push_back(text);
  }
  return labels;
}

// Replaces the edit's whole text as a paste does (no typed characters).
void Paste(HWND edit, LPCSTR text) {
  ::SendMessage(edit, EM_SETSEL, 0, -1);
  ::SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

TEST_F(WorkspaceNameDialog, TypedCharactersAreFilteredAndNamesCheckedWholeOnOk) {
  CWorkspaceNameDlg dialog("Routine", nullptr);
  uitest::OnDialog(CWorkspaceNameDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Workspace Name"));
    EXPECT_EQ(Labels(d.Handle()), std::vector<CString>{"Name:"});
    EXPECT_EQ(d.Text(1144), CString("Routine"));
    const HWND edit = ::GetDlgItem(d.Handle(), 1144);
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 7, 7);
    // A full stop and a hyphen: a tone each and nothing inserted; letters, digits and blanks pass.
    uitest::TypeKey(edit, 0xBE, ".");
    uitest::TypeKey(edit, 0xBD, "-");
    EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{kRefusal, kRefusal}));
    EXPECT_EQ(d.Text(1144), CString("Routine"));
    uitest::TypeKey(edit, VK_SPACE, " ");
    uitest::TypeKey(edit, '2', "2");
    uitest::TypeKey(edit, 'B', "b");
    EXPECT_EQ(d.Text(1144), CString("Routine 2b"));
    EXPECT_TRUE(uitest::TakeTones().empty());
    // 31 characters: the maximum-length validation says so and the dialog stays.
    d.SetText(1144, std::string(31, 'n').c_str());
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts().size(), 1u);
    EXPECT_TRUE(::IsWindow(d.Handle()));
    // Pasted names that would leave the user folder or break the trend program's commands.
    for (const char* name : {"..\\..\\x", "Nacht \"1\""}) {
      SCOPED_TRACE(name);
      Paste(edit, name);
      EXPECT_EQ(d.Text(1144), CString(name));
      d.Click(IDOK);
      EXPECT_EQ(uitest::TakeTones(), std::vector<uitest::Tone>{kRefusal});
      EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
      EXPECT_TRUE(::IsWindow(d.Handle()));
    }
    Paste(edit, "Night 1");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_strName, "Night 1");
  EXPECT_TRUE(uitest::TakeTones().empty());
}

TEST_F(WorkspaceNameDialog, CancelKeepsTheInitialName) {
  CWorkspaceNameDlg dialog("Schlaf", nullptr);
  uitest::OnDialog(CWorkspaceNameDlg::IDD, [](uitest::DialogDriver& d) {
    d.SetText(1144, "Anders");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.m_strName, "Schlaf");
}

}  // namespace
