/*
 * Keeps refused characters out of a workspace name twice: while typing, in the edit's OnChar, and
 * over the whole text when the dialog takes it back on OK.
 */
#include "tracescope/shell/workspacenamedlg.h"

#include <cstring>

namespace {
constexpr int kNameEdit = 1144;
}  // namespace

IMPLEMENT_DYNAMIC(CWorkspaceNameEdit, CEdit)

BEGIN_MESSAGE_MAP(CWorkspaceNameEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

const char CWorkspaceNameEdit::kRefused[] = "~!@#$%^&*()-_+=`{}[]|\\:;\"'<>?,./";

bool CWorkspaceNameEdit::HoldsRefused(const CString& text) { return text.FindOneOf(kRefused) >= 0; }

void CWorkspaceNameEdit::RefusalTone() { Beep(400, 200); }

void CWorkspaceNameEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // strchr would match zero with the list's terminator, and a code such as 0x17E would shrink to
  // 0x7E, the '~', when converted to char.
  if (nChar != 0 && nChar < 0x80 && std::strchr(kRefused, static_cast<int>(nChar))) {
    RefusalTone();
    return;
  }
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}

CWorkspaceNameDlg::CWorkspaceNameDlg(LPCSTR name, CWnd* pParent) : CDialog(IDD, pParent), m_strName(name) {}

BOOL CWorkspaceNameDlg::OnInitDialog() {
  m_edtName.SubclassDlgItem(kNameEdit, this);
  return CDialog::OnInitDialog();
}

void CWorkspaceNameDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kNameEdit, m_strName);
  DDV_MaxChars(pDX, m_strName, kMaxName);
  if (pDX->m_bSaveAndValidate) {
    // Typing is filtered, pasting is not: the name becomes a file name, so the whole text is checked.
    CString trimmed = m_strName;
    trimmed.Trim();
    if (CWorkspaceNameEdit::HoldsRefused(trimmed)) {
      CWorkspaceNameEdit::RefusalTone();
      // Fail throws, so the exchange ends here and the dialog stays open for a correction.
      pDX->Fail();
    }
  }
}
