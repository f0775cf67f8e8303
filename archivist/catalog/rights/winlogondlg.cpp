/*
 * Connects a logon dialog's controls to one shared set of logon fields: that object carries the
 * texts in and out and controls the OK button, and each edit or domain choice reaches it through a
 * single handler.
 */
#include "archivist/catalog/rights/winlogondlg.h"

#include "platform/ui/dialog.h"

namespace {

constexpr UINT kWinLogonDialog = 145;
constexpr int kUserNameEdit = 1057;
constexpr int kPasswordEdit = 1058;
constexpr int kDomainCombo = 1435;

}  // namespace

BEGIN_MESSAGE_MAP(CWinLogonDlg, CArchivistDialog)
  ON_EN_CHANGE(kUserNameEdit, OnEnableOK)
  ON_EN_CHANGE(kPasswordEdit, OnEnableOK)
  // The platform's combo box reports a choice from its list, not the list's closing; a choice closes it.
  ON_CBN_SELCHANGE(kDomainCombo, OnEnableOK)
END_MESSAGE_MAP()

CWinLogonDlg::CWinLogonDlg(LPCSTR caption, LPCSTR userName, LPCSTR domain, CWnd* parent)
    : CArchivistDialog(kWinLogonDialog, parent), m_fields(kUserNameEdit, kPasswordEdit, kDomainCombo, userName, domain) {
  if (caption) {
    m_strCaption = caption;
    m_strCaption.Trim();
  }
}

CWinLogonDlg::~CWinLogonDlg() = default;

void CWinLogonDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  // Needs both a non-zero Exchange and a caption with text left after trimming, so a caption of
  // blanks leaves the dialog's own title.
  if (m_fields.Exchange(*this, pDX) && !m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
}

void CWinLogonDlg::OnEnableOK() { m_fields.EnableOK(*this); }
