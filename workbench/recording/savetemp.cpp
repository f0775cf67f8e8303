/*
 * Lets the user name a recording template for saving or pick a stored one for loading, and writes
 * the choice into the template object. OnInitDialog dresses the one dialog for either mode by
 * m_bSave, a selection in the list fills the name field, and the button or a double click leads to
 * OnSaveLoad. There the save branch passes the typed name through a chain of refusals and the load
 * branch takes the selected entry; both finish in Take, which closes the dialog. No template file
 * is read or written here.
 */
#include "workbench/recording/savetemp.h"

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/msgmap.h"
#include "wavestore/files/wavestoremodule.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/rectemplate.h"

namespace {

constexpr char kSaveTempSource[] = "SAVETEMP";
constexpr UINT kSaveTempLoad = 23067;
constexpr UINT kSaveTempSave = 23068;
constexpr UINT kSaveTempWrongResource = 23069;
constexpr UINT kSaveTempSaveCaption = 23070;
constexpr UINT kSaveTempLoadCaption = 23071;
constexpr UINT kSaveTempErrorCaption = 22065;
constexpr UINT kReservedName = 23789;
constexpr UINT kSaveTempNoName = 23554;
constexpr UINT kBadCharacter = 23401;
constexpr UINT kSaveTempNameExists = 23402;
// The characters a template's name may not hold; the message lists all but the comma.
constexpr char kForbidden[] = "/\\:*?\"<>|,";
// Without the dot, which the format in Take supplies.
constexpr char kSaveTempExtension[] = "TEM";

}  // namespace

BEGIN_MESSAGE_MAP(CTemplateSaveLoadDialog, CDialog)
  ON_BN_CLICKED(IDC_TEMPLATE_SAVELOAD, OnSaveLoad)
  ON_LBN_DBLCLK(IDC_TEMPLATE_LIST, OnSaveLoad)
  ON_LBN_SELCHANGE(IDC_TEMPLATE_LIST, OnLbnSelChange)
END_MESSAGE_MAP()

CTemplateSaveLoadDialog::CTemplateSaveLoadDialog(CWnd* pParent, CPatient* patient, CRecordingTemplate* recTemplate,
                                                 const CStringArray& names, int save)
    : CDialog(IDD_TEMPLATE_SAVELOAD, pParent), m_pPatient(patient), m_pTemplate(recTemplate), m_bSave(save) {
  KVT_ASSERT(patient != nullptr, kSaveTempSource);
  KVT_ASSERT(recTemplate != nullptr, kSaveTempSource);
  m_names.Copy(names);
}

void CTemplateSaveLoadDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TEMPLATE_LIST, m_list);
  DDX_Control(pDX, IDC_TEMPLATE_NAME, m_nameEdit);
  if (!m_nameEdit.GetSafeHwnd()) return;
  DDX_Text(pDX, IDC_TEMPLATE_NAME, m_strName);
  DDV_MaxChars(pDX, m_strName, kMaxName);
}

BOOL CTemplateSaveLoadDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The base call has already run DoDataExchange, so a missing handle here means that the name
  // field was not bound; nothing below can be set up without it.
  if (!m_nameEdit.GetSafeHwnd()) {
    AfxMessageBox(KvtLoadString(kSaveTempWrongResource), MB_OK | MB_ICONERROR);
    return TRUE;
  }
  if (!m_list.GetSafeHwnd()) SetErrorCondition(kSaveTempSource, __LINE__, nullptr);
  const CString fileName = m_pTemplate ? m_pTemplate->GetTemplateFileName() : CString();
  m_nameEdit.SetWindowText(fileName);
  SetDlgItemText(IDC_TEMPLATE_SAVELOAD, KvtLoadString(m_bSave ? kSaveTempSave : kSaveTempLoad));
  SetWindowText(KvtLoadString(m_bSave ? kSaveTempSaveCaption : kSaveTempLoadCaption));
  if (m_bSave) {
    m_strName = fileName;
    GotoDlgCtrl(&m_nameEdit);
  } else {
    m_nameEdit.EnableWindow(FALSE);
  }
  for (INT_PTR i = 0; i < m_names.GetSize(); ++i) {
    const CString& name = m_names[i];
    // Skipped names make list positions differ from m_names positions: with "A", "DEFAULT.TEM",
    // "B" the list entry 1 is "B". The handlers therefore read the selected text from the list and
    // do not index m_names with the selection.
    if (name.IsEmpty() || name.CompareNoCase(kDefaultName) == 0) continue;
    if (m_list.AddString(name) < 0) SetErrorCondition(kSaveTempSource, __LINE__, nullptr);
  }
  if (!fileName.IsEmpty()) m_list.SetCurSel(m_list.FindString(-1, fileName));
  // FALSE keeps the focus that GotoDlgCtrl set in save mode; TRUE would let the dialog move it to
  // its first control.
  return FALSE;
}

void CTemplateSaveLoadDialog::OnLbnSelChange() {
  if (!m_list.GetSafeHwnd() || !m_nameEdit.GetSafeHwnd()) SetErrorCondition(kSaveTempSource, __LINE__, nullptr);
  const int selected = m_list.GetCurSel();
  if (selected < 0) return;
  CString text;
  m_list.GetText(selected, text);
  m_nameEdit.SetWindowText(text);
}

void CTemplateSaveLoadDialog::Refuse(const CString& text, UINT type, bool focus) {
  MessageBox(text, KvtLoadString(kSaveTempErrorCaption), type);
  if (focus) GotoDlgCtrl(&m_nameEdit);
}

void CTemplateSaveLoadDialog::Take(const CString& name) {
  m_pTemplate->SetTemplateFileName(name);
  CString path;
  // No separator is added, so the user path has to end with one: "D:\User\" and "Sleep" give
  // "D:\User\Sleep.TEM".
  path.Format("%s%s.%s", KvtGetUserPath(), name.GetString(), kSaveTempExtension);
  m_pTemplate->SetTemplateFullPath(path);
  CDialog::OnOK();
}

void CTemplateSaveLoadDialog::OnSaveLoad() {
  if (!m_list.GetSafeHwnd() || !m_nameEdit.GetSafeHwnd()) SetErrorCondition(kSaveTempSource, __LINE__, nullptr);
  if (!m_pTemplate) return;
  if (!m_bSave) {
    const int selected = m_list.GetCurSel();
    if (m_list.GetCount() <= 0 || selected < 0) return;
    CString text;
    m_list.GetText(selected, text);
    if (!text.IsEmpty()) Take(text);
    return;
  }
  CString name;
  m_nameEdit.GetWindowText(name);
  // Trimming comes before the checks, so a name of blanks only counts as empty. Leading blanks of
  // other names stay.
  name.TrimRight();
  if (name.CompareNoCase(kDefaultName) == 0) {
    CString message;
    message.Format(KvtLoadString(kReservedName), kDefaultName);
    Refuse(message, MB_OK, false);
    return;
  }
  if (name.IsEmpty()) {
    Refuse(KvtLoadString(kSaveTempNoName), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // FindOneOf gives the position of the first hit or -1, so position 0 is a hit too.
  if (name.FindOneOf(kForbidden) >= 0) {
    Refuse(KvtLoadString(kBadCharacter), MB_OK | MB_ICONERROR);
    return;
  }
  for (INT_PTR i = 0; i < m_names.GetSize(); ++i) {
    // Case is ignored: "Sleep" is refused when "SLEEP" is stored.
    if (name.CompareNoCase(m_names[i]) == 0) {
      Refuse(KvtLoadString(kSaveTempNameExists), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  Take(name);
}
