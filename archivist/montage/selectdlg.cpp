/*
 * Fills a drop-down list with queued texts and keeps the index and text of the item chosen.
 * SetChoices queues the texts in m_pChoices before the window exists, OnInitDialog moves them into
 * the list, and OnOK reads the choice back. The derived dialog adds two opposed buttons and holds
 * OK back until the list has a choice or copying is picked.
 */
#include "archivist/montage/selectdlg.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"

namespace {

constexpr char kSelectDlgUnit[] = "selectdlg";
// Stands for "keep the template's text".
constexpr char kKeep[] = " ";

}  // namespace

BEGIN_MESSAGE_MAP(CSelectDlg, CArchivistDialog)
  ON_BN_CLICKED(IDC_SELECT_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CSelectDlg::CSelectDlg(CWnd* parent) : CSelectDlg(IDD_SELECT, parent) {}

CSelectDlg::CSelectDlg(UINT templateId, CWnd* parent)
    : CArchivistDialog(templateId, parent), m_strTitle(kKeep), m_strPrompt(kKeep), m_pChoices(new CStringList(10)) {}

CSelectDlg::~CSelectDlg() { delete m_pChoices; }

// Touches members alone, so it works before the window exists. The texts are copied and the
// caller's list keeps them; a second call before the dialog opens adds to the earlier texts
// instead of replacing them.
void CSelectDlg::SetChoices(const CString* title, const CString* prompt, CStringList* choices) {
  if (title && !title->IsEmpty()) m_strTitle = *title;
  if (prompt && !prompt->IsEmpty()) m_strPrompt = *prompt;
  if (!choices) return;
  KVT_ASSERT(!choices->IsEmpty(), kSelectDlgUnit);
  for (POSITION at = choices->GetHeadPosition(); at;) m_pChoices->AddTail(choices->GetNext(at));
}

void CSelectDlg::ResetSelection() {
  m_nSelectedIndex = -1;
  m_strSelectedText.Empty();
  // Before DoModal the list has no window, and then the members alone are reset.
  if (m_choiceList.GetSafeHwnd()) m_choiceList.SetCurSel(-1);
}

void CSelectDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SELECT_HELP, m_helpButton);
  DDX_Control(pDX, IDC_SELECT_CHOICES, m_choiceList);
}

BOOL CSelectDlg::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  {
    CWaitCursor wait;
    while (!m_pChoices->IsEmpty()) m_choiceList.AddString(m_pChoices->RemoveHead());
  }
  m_choiceList.SetCurSel(-1);
  if (m_strTitle != kKeep) SetWindowText(m_strTitle);
  if (m_strPrompt != kKeep) SetDlgItemText(IDC_SELECT_PROMPT, m_strPrompt);
  return TRUE;
}

void CSelectDlg::OnOK() {
  const int chosen = m_choiceList.GetCurSel();
  // With nothing chosen the dialog still ends with OK and the members stay as they are; after
  // OnCopyMontage that means -1 and an empty text.
  if (chosen >= 0 && m_choiceList.GetCount() > 0) {
    m_nSelectedIndex = chosen;
    m_choiceList.GetLBText(chosen, m_strSelectedText);
  }
  EndDialog(IDOK);
}

void CSelectDlg::OnCancel() { EndDialog(IDCANCEL); }

LPCSTR CSelectDlg::HelpTopic() const { return "ARCHIVIST_IDD_SELECT"; }

void CSelectDlg::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), HelpTopic()); }

BOOL CSelectDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}

BEGIN_MESSAGE_MAP(CSelRefRecChDlg, CSelectDlg)
  ON_BN_CLICKED(IDC_SELECT_COPY_MONTAGE, OnCopyMontage)
  ON_BN_CLICKED(IDC_SELECT_NEW_REFERENCE, OnNewReference)
  ON_CBN_SELCHANGE(IDC_SELECT_CHOICES, OnSelChangeChoices)
END_MESSAGE_MAP()

CSelRefRecChDlg::CSelRefRecChDlg(CWnd* parent) : CSelectDlg(IDD_SELECT_REF, parent) {}

void CSelRefRecChDlg::SetChoices(const CString* title, const CString* prompt, CStringList* choices) {
  CSelectDlg::SetChoices(title, prompt, choices);
}

void CSelRefRecChDlg::DoDataExchange(CDataExchange* pDX) {
  CSelectDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SELECT_COPY_MONTAGE, m_copyMontage);
  DDX_Control(pDX, IDC_SELECT_NEW_REFERENCE, m_newReference);
}

BOOL CSelRefRecChDlg::OnInitDialog() {
  CSelectDlg::OnInitDialog();
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  m_newReference.SetCheck(BST_CHECKED);
  return 1;
}

LPCSTR CSelRefRecChDlg::HelpTopic() const { return "ARCHIVIST_IDD_SELECT_REF"; }

void CSelRefRecChDlg::OnCopyMontage() {
  GetDlgItem(IDC_SELECT_PROMPT)->EnableWindow(FALSE);
  m_choiceList.EnableWindow(FALSE);
  // SetCurSel sends no CBN_SELCHANGE, so OnSelChangeChoices does not run here and cannot turn OK
  // off again.
  ResetSelection();
  m_newReference.SetCheck(BST_UNCHECKED);
  GetDlgItem(IDOK)->EnableWindow(TRUE);
}

void CSelRefRecChDlg::OnNewReference() {
  GetDlgItem(IDC_SELECT_PROMPT)->EnableWindow(TRUE);
  m_choiceList.EnableWindow(TRUE);
  m_copyMontage.SetCheck(BST_UNCHECKED);
  // Coming from OnCopyMontage the list has no selection, so OK stays off until OnSelChangeChoices
  // sees an item.
  GetDlgItem(IDOK)->EnableWindow(FALSE);
}

void CSelRefRecChDlg::OnSelChangeChoices() { GetDlgItem(IDOK)->EnableWindow(m_choiceList.GetCurSel() >= 0); }
