/*
 * Runs a modal prompt in which one montage name is swapped for another. Rename keeps the current
 * name in a member, OnInitDialog copies it and the warning into the controls, and OnChangeNewname
 * reads back what is typed and decides about OK. After OK the typed text leaves through Rename's
 * argument.
 */
#include "archivist/montage/renamemontagedlg.h"
#include "archivist/montage/montagenames.h"

#include "archivist/storage/archivistmodule.h"
#include "platform/ui/msgmap.h"

namespace {

constexpr UINT kRenameMontageDlgNameExists = 22356;
// Characters a montage name cannot take (those of file names, and the full stop, semicolon, asterisk and
// ampersand).

}  // namespace

BEGIN_MESSAGE_MAP(CDlgRenameMontage, CArchivistDialog)
  ON_EN_CHANGE(IDC_RENAME_NEWNAME, OnChangeNewname)
END_MESSAGE_MAP()

CDlgRenameMontage::CDlgRenameMontage(CWnd* parent)
    : CArchivistDialog(IDD_RENAME_MONTAGE, parent), m_strWarning(ArchivistLoadString(kRenameMontageDlgNameExists)) {
  m_newName.SetInvalidChars(montagenames::kRefusedChars, 1);
}

CDlgRenameMontage::~CDlgRenameMontage() = default;

void CDlgRenameMontage::SetWarningMsg(CString& text) {
  if (!text.IsEmpty()) m_strWarning = text;
}

int CDlgRenameMontage::Rename(CString& name) {
  m_strCurrentName = name;
  if (DoModal() != IDOK) return 0;
  name = m_strNewName;
  return 1;
}

void CDlgRenameMontage::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_ok);
  DDX_Control(pDX, IDC_RENAME_NEWNAME, m_newName);
  DDX_Control(pDX, IDC_RENAME_MESSAGE, m_message);
  DDX_Text(pDX, IDC_RENAME_NEWNAME, m_strNewName);
}

BOOL CDlgRenameMontage::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  m_newName.SetWindowText(m_strCurrentName);
  // The limit holds for typing alone: a current name longer than this still stands in full in the
  // edit.
  m_newName.LimitText(kMaxNameLength);
  m_message.SetWindowText(m_strWarning);
  return TRUE;
}

void CDlgRenameMontage::OnChangeNewname() {
  m_newName.GetWindowText(m_strNewName);
  // With "Cz" as the current name, "Cz" turns OK off and "cz" turns it on.
  m_ok.EnableWindow(!m_strNewName.IsEmpty() && m_strNewName != m_strCurrentName);
}
