/*
 * Texts given at construction fill the controls when the dialog opens, and OK brings the edit's
 * text back for GetValue.
 */
#include "workbench/framework/editstrdlg.h"

#include "workbench/framework/closemessage.h"

namespace {
constexpr int kPrompt = 21680;
constexpr int kValue = 21681;
}  // namespace

BEGIN_MESSAGE_MAP(CEditStrDlg, CDialog)
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnCloseMsg)
END_MESSAGE_MAP()

CEditStrDlg::CEditStrDlg(CWnd* pParent, LPCSTR caption, LPCSTR prompt, LPCSTR value, UINT maxLength)
    : CDialog(IDD, pParent), m_strPrompt(prompt), m_strValue(value), m_strCaption(caption), m_nMaxLength(maxLength) {}

void CEditStrDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kPrompt, m_strPrompt);
  DDX_Text(pDX, kValue, m_strValue);
  // Comes right after the exchange of the same field, since it applies to the control last
  // prepared there.
  DDV_MaxChars(pDX, m_strValue, static_cast<int>(m_nMaxLength));
}

BOOL CEditStrDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strCaption.GetString());
  return TRUE;
}

LRESULT CEditStrDlg::OnCloseMsg(WPARAM, LPARAM) {
  // Ends without OnOK, so the edit's text is not fetched.
  EndDialog(IDIGNORE);
  return 0;
}
