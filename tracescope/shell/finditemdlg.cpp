/*
 * Lets the user choose what to search for and in which direction, then hands the search to the
 * parent window as a command. Data exchange drives it: the pass that loads the controls runs Fill,
 * the saving pass runs Read. Both share a target held as an integer, which is a group's address, 0
 * for any item or -1 for the section mark; the combo box carries the same values as item data.
 */
#include "tracescope/shell/finditemdlg.h"

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "workbench/framework/workbenchmodule.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "wavestore/model/stsgroup.h"

namespace {

constexpr UINT kAnyItemText = 5044;
constexpr UINT kSectionMarkText = 5080;
constexpr INT_PTR kSectionMark = -1;
constexpr char kFindItemSection[] = "FindItem";
constexpr char kKey[] = "GroupItemName";

}  // namespace

BEGIN_MESSAGE_MAP(CFindItemDlg, CDialog)
  ON_BN_CLICKED(CFindItemDlg::kFindNext, OnFindNext)
  ON_BN_CLICKED(CFindItemDlg::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CFindItemDlg::CFindItemDlg(CVSigFile* fileSet, CSigDoc* doc, CWnd* parent)
    : CDialog(IDD, parent), m_pVSigFile(fileSet), m_pDoc(doc) {}

BOOL CFindItemDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

void CFindItemDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kTargetList, m_list);
  CWaitCursor wait;
  if (pDX->m_bSaveAndValidate)
    Read();
  else
    Fill();
}

void CFindItemDlg::Fill() {
  if (m_pVSigFile == nullptr) {
    KvtDumpStack();
    KvtAssert(nullptr, "FndItmDg", 71);
    return;
  }
  const int groups = m_pVSigFile->GetNumOrderedGroups();
  // A target kept from before may name a group no longer in the file set, so addresses are
  // compared without being dereferenced, and an unknown one falls back to 0.
  if (m_nTarget != 0 && m_nTarget != kSectionMark) {
    BOOL known = FALSE;
    for (int i = 0; i < groups && !known; ++i)
      known = reinterpret_cast<INT_PTR>(m_pVSigFile->GetOrderedGroupAt(i)) == m_nTarget;
    if (!known) m_nTarget = 0;
  }
  CFileProfile ini;
  CString stored;
  if (ini.Open(CAppCfg::ProgramIniPath(), 1)) {
    ini.Read(kFindItemSection, kKey, stored, "");
    ini.Close();
  }
  // A group whose name equals the stored one replaces the target; among equal names the last group
  // wins.
  for (int i = 0; i < groups; ++i) {
    const CStatusGroup* group = m_pVSigFile->GetOrderedGroupAt(i);
    if (group->GetGroupName() == stored) m_nTarget = reinterpret_cast<INT_PTR>(group);
  }

  CComboBox* list = &m_list;
  list->ResetContent();
  // The selection below and Read rely on these two entries being at positions 0 and 1, with groups
  // from 2 on.
  list->SetItemData(list->AddString(KvtLoadString(kAnyItemText)), 0);
  list->SetItemData(list->AddString(KvtLoadString(kSectionMarkText)), static_cast<DWORD_PTR>(kSectionMark));
  for (int i = 0; i < groups; ++i) {
    const CStatusGroup* group = m_pVSigFile->GetOrderedGroupAt(i);
    if (group->GetGroupVisibility() != 1) continue;
    list->SetItemData(list->AddString(group->GetGroupName()), reinterpret_cast<DWORD_PTR>(group));
  }
  list->SetCurSel(m_nTarget == kSectionMark ? 1 : 0);
  for (int i = 2; i < list->GetCount(); ++i)
    if (static_cast<INT_PTR>(list->GetItemData(i)) == m_nTarget) list->SetCurSel(i);
  CheckDlgButton(kLeft, m_nDirection ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kRight, m_nDirection ? BST_UNCHECKED : BST_CHECKED);
}

void CFindItemDlg::Read() {
  CComboBox* list = &m_list;
  const int selected = list->GetCurSel();
  if (selected >= 0) {
    m_nTarget = static_cast<INT_PTR>(list->GetItemData(selected));
    // The marks 0 and -1 are passed on as pointers too, so the document can receive a value that
    // is no group.
    if (m_pDoc) m_pDoc->SetFindGroup(reinterpret_cast<CStatusGroup*>(m_nTarget));
    // Only entries from 2 on hold groups whose name can be read; choosing one of the first two
    // leaves the stored name as it was.
    if (selected >= 2) {
      CFileProfile ini;
      if (ini.Open(CAppCfg::ProgramIniPath(), 0)) {
        ini.Write(kFindItemSection, kKey, reinterpret_cast<const CStatusGroup*>(m_nTarget)->GetGroupName());
        ini.Close();
      }
    }
  }
  m_nDirection = IsDlgButtonChecked(kLeft) == BST_CHECKED ? 1 : 0;
}

void CFindItemDlg::OnFindNext() {
  // Runs Read through the data exchange, so the direction tested below is the one now checked.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
  if (CWnd* parent = GetParent())
    parent->PostMessage(WM_COMMAND, m_nDirection ? kFindPreviousCommand : kFindNextCommand, 0);
}

void CFindItemDlg::OnHelp() { HelpFunction(AfxGetInstanceHandle(), "IDD_FINDITEM"); }

BOOL CFindItemDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
