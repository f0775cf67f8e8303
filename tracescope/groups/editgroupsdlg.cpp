/*
 * Lists the event groups of a recording and leaves the work on them to others: the plug-in
 * registry creates and edits, the recording deletes, a template object merges and saves. A row
 * number is used directly as an order position, so whatever changes the recording's order must be
 * followed by the same change to the rows or by a refill. The controls are bound and filled in the
 * first loading pass of the data exchange. The group-file setting stays in its two controls until
 * the closing button stores it.
 */
#include "tracescope/groups/editgroupsdlg.h"

#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/msgmap.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/stsgrpstd.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/grptemplate.h"

namespace {

constexpr char kEditGroupsTopic[] = "IDD_EDITGROUPS";

// The review program's texts.
constexpr UINT kDeleteGroup = 5066;
constexpr UINT kTemplateFilter = 5067;
constexpr UINT kTemplateNotLoaded = 5068;
constexpr UINT kTemplateNotSaved = 5069;
constexpr UINT kTooManyGroups = 61402;

constexpr char kTemplateExtension[] = ".GRF";
// Bits of the access value, tested one at a time with &, so a group can have both: 5 is creatable
// and deletable.
constexpr UINT kCreatableAccess = 1;
constexpr UINT kDeletableAccess = 4;

}  // namespace

// IDOK goes to OnClose, which stores the group-file setting. IDCANCEL has no entry, so Esc ends
// the dialog in the base class without passing through that code.
BEGIN_MESSAGE_MAP(CEditGroupsDlg, CDialog)
  ON_BN_CLICKED(IDC_EVTGRPS_NEW, OnNew)
  ON_BN_CLICKED(IDC_EVTGRPS_EDIT, OnEdit)
  ON_LBN_DBLCLK(IDC_EVTGRPS_LIST, OnEdit)
  ON_LBN_SELCHANGE(IDC_EVTGRPS_LIST, OnSelChangeList)
  ON_BN_CLICKED(IDC_EVTGRPS_DELETE, OnDelete)
  ON_BN_CLICKED(IDOK, OnClose)
  ON_BN_CLICKED(IDC_EVTGRPS_MERGE, OnMergeWith)
  ON_BN_CLICKED(IDC_EVTGRPS_SAVEAS, OnSaveAs)
  ON_BN_CLICKED(IDC_EVTGRPS_SEARCH, OnBrowseGroupFile)
  ON_BN_CLICKED(IDC_EVTGRPS_ALWAYSLOAD, OnUseGroupFile)
  ON_BN_CLICKED(IDC_EVTGRPS_HELP, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEditGroupsDlg::CEditGroupsDlg(int mode, CVSigFile* fileSet, CWnd* parent)
    : CDialog(IDD, parent), m_nMode(mode), m_pVSigFile(fileSet) {
  // The registry has to be filled before OnNew or OnEdit looks up an editor by group id.
  RegisterGroupEditors(m_manager);
}

CEditGroupsDlg::~CEditGroupsDlg() = default;

void CEditGroupsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EVTGRPS_LIST, m_lstGroups);
  DDX_Control(pDX, IDC_EVTGRPS_FILENAME, m_editFileName);
  // The base class runs the exchange again when OK is pressed. Past this point a second pass would
  // add the columns twice and put the configured path over the one the user typed.
  if (pDX->m_bSaveAndValidate || m_bFilled) return;
  m_bFilled = true;
  // 1. and 2.
  KvtAddEventGroupColumns(m_lstGroups);
  FillList();
  // 3. The edit takes any path; Workbench's list, which hides it, keeps the template's read-only style.
  m_editFileName.SetInvalidChars("");
  m_editFileName.SetReadOnly(FALSE);
  const CAppCfg& cfg = GetRunningAppCfg();
  m_editFileName.SetWindowText(cfg.GetGroupFileName());
  // The box must have its state before OnUseGroupFile runs below, which reads it to enable the
  // path controls and blanks the name just loaded when the setting is off.
  CheckDlgButton(IDC_EVTGRPS_ALWAYSLOAD, cfg.GetUseGroupFile() ? BST_CHECKED : BST_UNCHECKED);
  // 4.
  OnUseGroupFile();
}

// Reads every row anew, so row i is order position i again; the selection is lost. Without a
// recording the list stays empty.
void CEditGroupsDlg::FillList() {
  m_lstGroups.ResetContent();
  if (!m_pVSigFile) return;
  // The order list holds a position for every group of the recording.
  for (int position = 0; position < m_pVSigFile->GetNumOrderedGroups(); ++position)
    m_lstGroups.AddString(KvtEventGroupRow(*m_pVSigFile->GetOrderedGroupAt(position)));
}

CString CEditGroupsDlg::TemplateFolder() { return KvtGetUserPath(); }

// ---- Groups ----------------------------------------------------------------------------------------------

void CEditGroupsDlg::OnNew() {
  // 1.
  int creatable = 0;
  for (UINT g = 0; g < m_pVSigFile->GetNumGroups(); ++g)
    if (m_pVSigFile->GetGroupAt(g)->GetGroupAccess() & kCreatableAccess) ++creatable;
  // Only groups with the creatable bit count: with 47 of them one more may be made, with 48 the
  // user is refused, however many other groups the recording holds.
  if (creatable >= kMaxCreatableGroups) {
    AfxMessageBox(KvtLoadString(kTooManyGroups), MB_OK | MB_ICONERROR);
    return;
  }
  // 2.
  CNewStsGroupDlg chooser(static_cast<UINT>(m_nMode), 0, nullptr);
  if (chooser.DoModal() != IDOK) return;
  // 3. to 5.
  const CString id = chooser.GetSelectedGrpId();
  // The position handed over is derived from the group id. The list is refilled rather than given
  // one more row, as this method does not know where the new group stands in the order.
  if (KvtEditGroupOfKind(m_manager, id, m_pVSigFile, m_pVSigFile, KvtNewGroupPosition(id), this)) FillList();
}

void CEditGroupsDlg::OnEdit() {
  // 1.
  const int row = m_lstGroups.GetCurSel();
  // GetCurSel gives -1 when nothing is chosen; the upper bound keeps a row without a group from
  // being looked up.
  if (row < 0 || row >= m_pVSigFile->GetNumOrderedGroups()) return;
  // 2. and 3.
  const CString id = m_pVSigFile->GetOrderedGroupAt(row)->GetGroupID();
  if (!KvtEditGroupOfKind(m_manager, id, m_pVSigFile, m_pVSigFile, row, this)) return;
  // 4. The row shows the group now at its position, and stays the chosen one.
  m_lstGroups.DeleteString(row);
  // The group is fetched again by its position, because the editor may have put another object
  // there; a pointer taken before the edit could be stale.
  m_lstGroups.InsertString(row, KvtEventGroupRow(*m_pVSigFile->GetOrderedGroupAt(row)));
  // Deleting the row took the selection with it, and without one the next press of the edit button
  // would do nothing.
  m_lstGroups.SetCurSel(row);
}

void CEditGroupsDlg::OnSelChangeList() {
  const int row = m_lstGroups.GetCurSel();
  if (row < 0 || row >= m_pVSigFile->GetNumOrderedGroups()) return;
  const bool deletable = (m_pVSigFile->GetOrderedGroupAt(row)->GetGroupAccess() & kDeletableAccess) != 0;
  GetDlgItem(IDC_EVTGRPS_DELETE)->EnableWindow(deletable ? TRUE : FALSE);
}

void CEditGroupsDlg::OnDelete() {
  // 1.
  const int row = m_lstGroups.GetCurSel();
  if (row < 0 || row >= m_pVSigFile->GetNumOrderedGroups()) return;
  // 2.
  if (AfxMessageBox(KvtLoadString(kDeleteGroup), MB_YESNO) != IDYES) return;
  // 3.
  CWaitCursor wait;
  // One index serves the recording and the list. Dropping just this row relies on the order
  // closing its gap in the same way: once row 2 is gone, the former row 3 is row 2 in both.
  m_pVSigFile->DeleteOrderedGroupAt(row);
  m_pVSigFile->RebuildShownGroupLists();
  m_lstGroups.DeleteString(row);
}

// ---- Group templates -------------------------------------------------------------------------------------

void CEditGroupsDlg::OnMergeWith() {
  // 1.
  const CString folder = TemplateFolder();
  CFileDialog dialog(TRUE, kTemplateExtension, nullptr, OFN_HIDEREADONLY, KvtLoadString(kTemplateFilter), this);
  // The structure keeps only a pointer to the text, so the folder string must be a named variable
  // that lives until DoModal returns.
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() == IDOK) {
    // 2.
    CGroupTemplate groupTemplate(dialog.GetPathName());
    int merged = 0;
    {
      // The inner block ends the wait cursor before a message box can appear.
      CWaitCursor wait;
      // The merge works on the signal file beneath the document, so the document's event names and
      // shown group lists are brought up to date afterwards, even when the result is 0.
      merged = groupTemplate.MergeWith(m_pVSigFile->GetSigFile());
      m_pVSigFile->RefreshMruEventNames();
      m_pVSigFile->RebuildShownGroupLists();
    }
    // 3.
    if (!merged) AfxMessageBox(KvtLoadString(kTemplateNotLoaded), MB_OK);
  }
  // 4.
  FillList();
}

void CEditGroupsDlg::OnSaveAs() {
  // 1.
  const CString folder = TemplateFolder();
  CFileDialog dialog(FALSE, kTemplateExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     KvtLoadString(kTemplateFilter), this);
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  // 2.
  CGroupTemplate groupTemplate(dialog.GetPathName());
  int saved = 0;
  {
    CWaitCursor wait;
    saved = groupTemplate.CreateFrom(m_pVSigFile->GetSigFile());
  }
  if (!saved) AfxMessageBox(KvtLoadString(kTemplateNotSaved), MB_OK);
}

// ---- Group file setting ----------------------------------------------------------------------------------

void CEditGroupsDlg::OnBrowseGroupFile() {
  CString name;
  m_editFileName.GetWindowText(name);
  const CString folder = TemplateFolder();
  CFileDialog dialog(TRUE, nullptr, name, OFN_HIDEREADONLY, KvtLoadString(kTemplateFilter), this);
  // A name already in the box is given to the file dialog as its starting file; the user folder is
  // the start only when the box is empty.
  if (name.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() == IDOK) m_editFileName.SetWindowText(dialog.GetPathName());
}

void CEditGroupsDlg::OnUseGroupFile() {
  const BOOL on = IsDlgButtonChecked(IDC_EVTGRPS_ALWAYSLOAD) ? TRUE : FALSE;
  m_editFileName.EnableWindow(on);
  GetDlgItem(IDC_EVTGRPS_SEARCH)->EnableWindow(on);
  // Switching the setting off drops the path, and switching it on again does not bring it back.
  if (!on) m_editFileName.SetWindowText("");
}

void CEditGroupsDlg::OnClose() {
  CString name;
  // Both controls are read before the base class ends the dialog, so the values stored below do
  // not depend on them afterwards.
  m_editFileName.GetWindowText(name);
  const bool on = IsDlgButtonChecked(IDC_EVTGRPS_ALWAYSLOAD) != 0;
  // 1.
  CDialog::OnOK();
  // 2. A named file that is not there switches the setting off.
  CAppCfg& cfg = GetRunningAppCfg();
  // Checked with an empty name stays on and stores an empty name with 1; checked with the name of
  // a missing file stores an empty name with 0.
  const bool use = on && (name.IsEmpty() || KvtCheckFileExist(name));
  cfg.SetGroupFileName(use ? name.GetString() : "");
  cfg.SetUseGroupFile(use ? 1 : 0);
}

// ---- Help ------------------------------------------------------------------------------------------------

void CEditGroupsDlg::OnHelpButton() { HelpFunction(nullptr, kEditGroupsTopic); }

BOOL CEditGroupsDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}
