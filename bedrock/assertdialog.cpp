#include "bedrock/assertdialog.h"

#include "bedrock/bedrockmodule.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"

namespace {

const UINT kProgramErrorDialog = 16565;
const UINT kDatabaseErrorDialog = 16566;
const int kDescription = 50049;
const int kProgram = 50050;
const int kSourceFile = 50051;
const int kLine = 50052;
const int kEndButton = 1000;
// Apart from IDOK and IDCANCEL, so that no other way of closing the dialog counts as either choice.
const int kContinued = 100;
const int kEnded = 101;

// The system monitor's dialog: one button, no way to cancel or close it.
class CSystemMonitorDlg : public CDialog {
 public:
  CSystemMonitorDlg(const std::string& program, const std::string& sourceFile, const std::string& lineText)
      : m_program(program), m_sourceFile(sourceFile), m_lineText(lineText) {}

  CString m_description;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(kSourceFile, m_sourceFile.c_str());
    SetDlgItemText(kLine, m_lineText.c_str());
    SetDlgItemText(kProgram, m_program.c_str());
    if (CWnd* description = GetDlgItem(kDescription)) description->SetFocus();
    return FALSE;  // the focus is set
  }
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnEndApplication() {
    if (GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0) {
      EndDialog(kContinued);
      return;
    }
    GetDlgItemText(kDescription, m_description);
    m_description = m_description.Left(1023);
    EndDialog(kEnded);
  }

  DECLARE_MESSAGE_MAP()

 private:
  std::string m_program, m_sourceFile, m_lineText;
};

BEGIN_MESSAGE_MAP(CSystemMonitorDlg, CDialog)
  ON_BN_CLICKED(kEndButton, OnEndApplication)
END_MESSAGE_MAP()

}  // namespace

namespace bedrock {

AssertChoice ShowAssertDialog(bool database, const std::string& program, const std::string& sourceFile,
                              const std::string& lineText, std::string* description) {
  // The template comes from Bedrock's own resources, whatever module the application loads by default.
  HINSTANCE bedrock = BedrockGetInstance();
  HRSRC found = FindResource(bedrock, MAKEINTRESOURCE(database ? kDatabaseErrorDialog : kProgramErrorDialog), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(bedrock, found) : nullptr;
  if (!loaded) return AssertChoice::Failed;

  CSystemMonitorDlg dialog(program, sourceFile, lineText);
  dialog.m_nIDHelp = database ? kDatabaseErrorDialog : kProgramErrorDialog;  // its help id, as for any dialog
  if (!dialog.InitModalIndirect(loaded, AfxGetMainWnd())) return AssertChoice::Failed;
  INT_PTR result = dialog.DoModal();
  if (result == kContinued) return AssertChoice::Continue;
  if (result != kEnded) return AssertChoice::Failed;
  if (description) *description = dialog.m_description.GetString();
  return AssertChoice::EndProgram;
}

}  // namespace bedrock
