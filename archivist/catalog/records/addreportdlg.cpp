/*
 * Lets the user pick a report template and an author and keeps both choices for the caller to read
 * after OK. DoModal opens the dialog's own catalogue first, because OnInitDialog fills the author
 * list from it, and closes it when the dialog has ended. OnInitDialog fills both lists, then
 * selects the texts remembered in the profile; OnOK writes the current texts back there. Each
 * template entry carries its index in the manager's collection as item data, since the filter can
 * make list position and index differ.
 */
#include "archivist/catalog/records/addreportdlg.h"

#include "archivist/catalog/database/reportmanager.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"

namespace {

constexpr char kAddReportDlgSource[] = "AddRptDg";
constexpr char kAddReportDlgHelpTopic[] = "ARCHIVIST_IDD_ADDREPORT";
constexpr char kAddReportDlgSection[] = "AddReportDialog";
constexpr char kLastTemplate[] = "LastTemplate";
constexpr char kLastAuthor[] = "LastAuthor";
constexpr UINT kDatabaseNotAvailable = 23375;

// A missing section or key gives an empty text, which SelectExactly takes as nothing to select.
CString ProfileText(LPCSTR key, const CString& profile) {
  char text[512] = "";
  GetPrivateProfileString(kAddReportDlgSection, key, "", text, sizeof text, profile);
  return text;
}

// Selects the entry whose text is exactly the given one; nothing when none is.
void SelectExactly(CComboBox& box, const CString& text) {
  if (text.IsEmpty()) return;
  for (int i = 0; i < box.GetCount(); ++i) {
    CString item;
    box.GetLBText(i, item);
    if (item == text) {
      box.SetCurSel(i);
      return;
    }
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddReportDlg, CArchivistDialog)
  ON_BN_CLICKED(IDC_REPORT_HELP, OnHelpButton)
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_ADDREPORT_CLOSE, OnCloseMsg)
END_MESSAGE_MAP()

CAddReportDlg::CAddReportDlg(IReportManager* manager, DWORD filterFlags, int noOwnConnection, CWnd* parent)
    : CArchivistDialog(IDD_ADDREPORT, parent),
      m_strProfile(CString(KvtGetUserPath()) + KvtGetAppIniFileName()),
      m_pManager(manager),
      m_dwFilter(filterFlags),
      m_bNoOwnConnection(noOwnConnection) {}

CAddReportDlg::~CAddReportDlg() = default;

int CAddReportDlg::IsTemplateAdmitted(DWORD filter, DWORD templateFlags) {
  // A filter that names no owner admits every template up to this point. With filter 0x600 only
  // 0x200 is looked at, so a template with 0x400 alone is refused.
  int admitted = 1;
  // The first kind of owner the filter names decides.
  for (DWORD bit : {0x200u, 0x400u, 0x800u, 0x1000u, 0x2000u, 0x8u}) {
    if (filter & bit) {
      admitted = (templateFlags & bit) ? 1 : 0;
      break;
    }
  }
  // The order of these tests matters, as each may overrule the one before. Filter 0x300 against
  // template 0x100 fails in the loop at 0x200 and is admitted here; template 0x101 is refused
  // again by the next line.
  if ((filter & 0x100) && (templateFlags & 0x100)) admitted = 1;
  if (templateFlags & 0x1) admitted = 0;
  if ((filter & 0x2) && !(templateFlags & 0x2)) admitted = 0;
  return admitted;
}

INT_PTR CAddReportDlg::DoModal() {
  if (!m_bNoOwnConnection && !m_db.OpenDb(nullptr, 0, 0, 0)) {
    AfxMessageBox(ArchivistLoadString(kDatabaseNotAvailable), MB_ICONERROR | MB_OK);
    return -1;
  }
  const INT_PTR result = CArchivistDialog::DoModal();
  if (m_db.IsOpen()) m_db.CAdoDatabase::Close();
  return result;
}

void CAddReportDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ADDREPORT_TEMPLATE, m_cbTemplate);
  DDX_Control(pDX, IDC_ADDREPORT_AUTHOR, m_cbAuthor);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CAddReportDlg::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  CenterWindow();
  FillTemplateComboBox();
  FillAuthorComboBox();
  // The lists must be filled before this. When the remembered text is no longer offered, the first
  // template stays selected.
  SelectExactly(m_cbTemplate, ProfileText(kLastTemplate, m_strProfile));
  SelectExactly(m_cbAuthor, ProfileText(kLastAuthor, m_strProfile));
  const BOOL any = m_cbTemplate.GetCount() > 0;
  m_btnOK.EnableWindow(any);
  // The focus is set here, so the method returns FALSE to keep the dialog manager from moving it.
  GotoDlgCtrl(any ? &m_btnOK : &m_btnCancel);
  return FALSE;
}

int CAddReportDlg::FillTemplateComboBox() {
  KVT_ASSERT(m_pManager, kAddReportDlgSource);
  if (!m_pManager) return 0;
  m_cbTemplate.ResetContent();
  CComPtr<IReportTemplates> templates;
  if (m_pManager->get_Templates(&templates) < 0) return 0;
  KVT_ASSERT(templates, kAddReportDlgSource);
  LONG count = 0;
  if (!templates || templates->get_Count(&count) < 0) return 0;
  int result = 1;
  for (LONG index = 0; index < count; ++index) {
    CComPtr<IReportTemplate> item;
    if (templates->get_Item(index, &item) < 0) {
      result = 0;
      break;
    }
    KVT_ASSERT(item, kAddReportDlgSource);
    LONG flags = 0;
    BSTR name = nullptr;
    if (!item || item->get_Flags(&flags) < 0 || item->get_Name(&name) < 0) {
      result = 0;
      break;
    }
    const CString text(name ? name : u"");
    // The CString holds its own copy by now, and under COM rules the returned string is the
    // caller's to free.
    SysFreeString(name);
    if (!IsTemplateAdmitted(m_dwFilter, static_cast<DWORD>(flags))) continue;
    // The position returned need not equal the index. If the template at index 0 is filtered out,
    // the one at index 1 may land at entry 0, and OnOK still reads 1 from the item data.
    const int entry = m_cbTemplate.AddString(text);
    if (entry >= 0) m_cbTemplate.SetItemData(entry, static_cast<DWORD_PTR>(index));
  }
  // Reached after a failed call as well, so the templates added before the failure can still be
  // chosen.
  if (m_cbTemplate.GetCount() > 0) m_cbTemplate.SetCurSel(0);
  return result;
}

int CAddReportDlg::FillAuthorComboBox() {
  m_cbAuthor.Load(m_bNoOwnConnection ? nullptr : &m_db, 0, 0, 0, 0, -1);
  return 1;
}

void CAddReportDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const int selected = m_cbTemplate.GetCurSel();
  // Both choices go into members because the caller asks for them after DoModal, when the combo
  // boxes' windows are gone.
  m_nTemplateIndex = selected >= 0 ? static_cast<LONG>(m_cbTemplate.GetItemData(selected)) : -1;
  m_strAuthorId = m_cbAuthor.GetCurSelStaffDbObjId();
  CString templateText;
  CString authorText;
  if (selected >= 0) m_cbTemplate.GetLBText(selected, templateText);
  if (m_cbAuthor.GetCurSel() >= 0) m_cbAuthor.GetLBText(m_cbAuthor.GetCurSel(), authorText);
  // With nothing selected an empty text is written, and the next dialog then keeps its default
  // selection.
  WritePrivateProfileString(kAddReportDlgSection, kLastTemplate, templateText, m_strProfile);
  WritePrivateProfileString(kAddReportDlgSection, kLastAuthor, authorText, m_strProfile);
  EndDialog(IDOK);
}

void CAddReportDlg::OnHelpButton() { HelpFunction(ArchivistGetLibInstance(), kAddReportDlgHelpTopic); }

BOOL CAddReportDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return FALSE;
}

LRESULT CAddReportDlg::OnCloseMsg(WPARAM, LPARAM) {
  OnCancel();
  return 0;
}
