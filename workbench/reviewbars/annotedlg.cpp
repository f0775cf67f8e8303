#include "workbench/reviewbars/annotedlg.h"

#include "bedrock/versiontext.h"
#include "workbench/framework/closemessage.h"

namespace {

constexpr UINT kEnterAnnotation = 29021;  // "Bitte geben Sie die Anmerkung ein."
// The running program's help: its help map names the dialog's page.
constexpr char kHelpTopic[] = "WORKBENCH_IDD_FREETEXT";

}  // namespace

BEGIN_MESSAGE_MAP(CAnnoteDlg, CDialog)
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnCloseMsg)
END_MESSAGE_MAP()

CAnnoteDlg::CAnnoteDlg(CWnd* parent) : CDialog(IDD_FREETEXT, parent) {}

CAnnoteDlg::~CAnnoteDlg() = default;

BOOL CAnnoteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_FREETEXT_ANNOTATION, m_strProposed);
  SetDlgItemText(IDC_FREETEXT_COMMENT, "");
  return TRUE;
}

void CAnnoteDlg::OnOK() {
  // A field that cannot be read gives an empty text.
  GetDlgItemText(IDC_FREETEXT_ANNOTATION, m_strAnnotation);
  GetDlgItemText(IDC_FREETEXT_COMMENT, m_strComment);
  if (m_strAnnotation.IsEmpty()) {
    AfxMessageBox(kEnterAnnotation, MB_OK);
    return;
  }
  EndDialog(IDOK);
}

BOOL CAnnoteDlg::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, kHelpTopic);
  return TRUE;
}

LRESULT CAnnoteDlg::OnCloseMsg(WPARAM, LPARAM) {
  OnCancel();
  return 0;
}
