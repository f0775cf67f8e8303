/*
 * Shows a recording template's event groups and lets the user create, edit, delete and inspect
 * them. For a new group CNewStsGroupDlg yields a kind id, KvtNewGroupPosition turns it into a
 * negative position, and KvtEditGroupOfKind asks the manager's editor for permission before
 * opening it; editing takes the same path with the row as position. Row i of the list stands for
 * element i of the caller's array throughout, so the two must change together and the list must
 * not sort. Changing the selection from code is followed by OnSelChange, which sets the state of
 * the delete button.
 */
#include "workbench/processing/evtgrpseditdlg.h"

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowplace.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/editpropertydlg.h"
#include "workbench/processing/evtgrpstd.h"
#include "workbench/processing/grpeditdlg.h"
#include "workbench/recording/rectemplate.h"

namespace {

constexpr UINT kNameTitle = 60091;
constexpr UINT kColorTitle = 23144;
constexpr UINT kCaption = 17113;
constexpr UINT kWithDuration = 17114;
constexpr UINT kWithoutDuration = 17115;
constexpr UINT kAllChannels = 17116;
constexpr UINT kAnyChannel = 17117;
constexpr UINT kMixed = 17118;
constexpr UINT kYes = 17119;
constexpr UINT kNo = 17120;
constexpr UINT kGeneralKind = 17121;
constexpr UINT kPropertyTitle = 17124;
constexpr UINT kDescriptionTitle = 17125;
constexpr UINT kValueTitle = 17126;
constexpr UINT kChannelTitle = 17127;
constexpr UINT kExtentTitle = 17128;
constexpr UINT kVisibleTitle = 17129;
constexpr UINT kColumnFormat = 9;
// The review program's version of the group list is this much taller.
constexpr int kReviewOnlyHeight = 62;
// A bit within the access flags, not a level: access 6 contains it, access 3 does not.
constexpr int kDeletableAccess = 4;

}  // namespace

// The fields are separated by tabs and must stay in the order of the columns that
// KvtAddEventGroupColumns adds.
CString KvtEventGroupRow(const CStatusGroup& group) {
  CString channel;
  // The two negative types have no single channel name to show, so a text stands in for it.
  switch (static_cast<int>(group.GetGroupChannelType())) {
    case -1:
      channel = KvtLoadString(kAllChannels);
      break;
    case -2:
      channel = KvtLoadString(kAnyChannel);
      break;
    default:
      channel = group.GetGroupChannel();
  }
  // Only with event name type 1 do the events' own colours count; one that differs from the group
  // colour is enough. For other types the group colour is shown as it is.
  bool mixed = false;
  if (group.GetGroupEventNameType() == 1)
    for (int i = 0; i < group.GetNumDefaultEventNames(); ++i)
      mixed = mixed || group.GetDefaultEventColorAt(i) != group.GetGroupColor();
  // A single colour is written as the character 1 and the decimal COLORREF, so pure green,
  // 0x0000FF00, gives 65280 after the marker. The % also ends the hex escape; a hex digit in its
  // place would be read as part of it.
  CString color;
  if (mixed)
    color = KvtLoadString(kMixed);
  else
    color.Format("\x01%lu", static_cast<unsigned long>(group.GetGroupColor()));
  CString row;
  row.Format("%s\t%s\t%s\t%s\t%s", group.GetGroupName().GetString(),
             KvtLoadString(group.GetGroupExtent() != 0 ? kWithDuration : kWithoutDuration), channel.GetString(),
             color.GetString(), KvtLoadString(group.GetGroupVisibility() == 1 ? kYes : kNo));
  return row;
}

// The widths add up to 100, so a wider column has to take its share from another.
void KvtAddEventGroupColumns(CListBoxEx& list) {
  list.AddColumn(KvtLoadString(kNameTitle), 44, kColumnFormat);
  list.AddColumn(KvtLoadString(kExtentTitle), 20, kColumnFormat);
  list.AddColumn(KvtLoadString(kChannelTitle), 20, kColumnFormat);
  list.AddColumn(KvtLoadString(kColorTitle), 8, kColumnFormat);
  list.AddColumn(KvtLoadString(kVisibleTitle), 8, kColumnFormat);
}

// Both respiratory ids share one editor, and its Edit receives no id, only the index. The negative
// value therefore has to carry the difference to the constructor of CRespGroupEditDlg.
int KvtNewGroupPosition(const char* groupId) {
  return CString(groupId).CompareNoCase(kvtgroupid::kRespiratoryPap) == 0 ? -2 : -1;
}

// The check also precedes the editing of an existing group, so a group can be listed and still be
// refused when its detector or channel is not there. Callers need not tell a refusal from a
// cancelled dialog: both give 0 and leave the list as it was.
int KvtEditGroupOfKind(CStsGrpManager& manager, const char* groupId, CObject* context, CObject* target, int position,
                       CWnd* parent) {
  CString reason;
  if (!manager.CanCreate(groupId, context, reason)) {
    AfxMessageBox(reason, MB_OK | MB_ICONERROR);
    return 0;
  }
  return manager.Edit(groupId, target, position, 0, parent);
}

// ---- CEventGroupsEditDlg ----

BEGIN_MESSAGE_MAP(CEventGroupsEditDlg, CDialog)
  ON_BN_CLICKED(IDC_EVTGRPS_NEW, OnNew)
  ON_BN_CLICKED(IDC_EVTGRPS_EDIT, OnEdit)
  ON_LBN_DBLCLK(IDC_EVTGRPS_LIST, OnEdit)
  ON_BN_CLICKED(IDC_EVTGRPS_DELETE, OnDelete)
  ON_LBN_SELCHANGE(IDC_EVTGRPS_LIST, OnSelChange)
  ON_BN_CLICKED(IDC_EVTGRPS_HELP, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEventGroupsEditDlg::CEventGroupsEditDlg(CObArray* groups, CRecordingTemplate* recTemplate, CWnd* parent)
    : CDialog(IDD_EVENT_GROUPS_DLG, parent), m_pGroups(groups), m_pTemplate(recTemplate) {
  KVT_ASSERT(groups && recTemplate, "EvtGrpsEdit");
  // One object is registered under two ids, so it must be freed once, not once per id. Its rule
  // kResp accepts both.
  auto* respiratory = new CEvtGrpEditResp;
  m_manager.AddHandler(kvtgroupid::kGeneral, new CEvtGrpEditStd, 1);
  m_manager.AddHandler(kvtgroupid::kRespiratory, respiratory, 0);
  m_manager.AddHandler(kvtgroupid::kRespiratoryPap, respiratory, 0);
  m_manager.AddHandler(kvtgroupid::kArousal, new CEvtGrpEditArous, 0);
  m_manager.AddHandler(kvtgroupid::kSnoring, new CEvtGrpEditSnor, 0);
  m_manager.AddHandler(kvtgroupid::kDesaturation, new CEvtGrpEditDesat, 0);
  m_manager.AddHandler(kvtgroupid::kPrematureBeats, new CEvtGrpEditEcgPrem, 0);
  m_manager.AddHandler(kvtgroupid::kArrhythmia, new CEvtGrpEditEcgArr, 0);
  m_manager.AddHandler(kvtgroupid::kPlm, new CEvtGrpEditLmPlm, 0);
}

CEventGroupsEditDlg::~CEventGroupsEditDlg() = default;

void CEventGroupsEditDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EVTGRPS_LIST, m_lstGroups);
  // UpdateData runs this method again, for instance when OK is pressed. Without the flag each run
  // would add the five columns once more and refill the list, losing the selection.
  if (m_bColumns) return;
  m_bColumns = true;
  KvtAddEventGroupColumns(m_lstGroups);
  FillList();
}

BOOL CEventGroupsEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // The normal position is changed rather than the current rectangle; only the bottom edge moves,
  // up by the 62 units that the hidden controls would take.
  if (GetWindowPlacement(&placement)) {
    placement.rcNormalPosition.bottom -= kReviewOnlyHeight;
    SetWindowPlacement(&placement);
  }
  for (int id : {IDC_EVTGRPS_FILENAME, IDC_EVTGRPS_MERGE, IDC_EVTGRPS_SEARCH, IDC_EVTGRPS_ALWAYSLOAD,
                 IDC_EVTGRPS_SAVEAS})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  SetWindowText(KvtLoadString(kCaption));
  return TRUE;
}

// A null array gives an empty list. Resetting the content drops the selection, so the closing call
// disables the delete button until a row is selected.
void CEventGroupsEditDlg::FillList() {
  m_lstGroups.ResetContent();
  for (INT_PTR i = 0; m_pGroups && i < m_pGroups->GetSize(); ++i)
    m_lstGroups.AddString(KvtEventGroupRow(*static_cast<const CStatusGroup*>(m_pGroups->GetAt(i))));
  OnSelChange();
}

// With null, the detection kinds are refused, as no fitting channel can be found, while the
// general kind still opens. The const_cast only serves the CObject* parameter; CanCreate reads the
// montage as const.
CObject* CEventGroupsEditDlg::CreationMontage() const {
  const CPhysicalMontage* montage = m_pTemplate ? m_pTemplate->GetMontage() : nullptr;
  if (!montage || montage->GetNumRecordingMontages() == 0) return nullptr;
  return const_cast<CRecordingMontage*>(montage->GetRecordingMontageAt(0));
}

void CEventGroupsEditDlg::OnNew() {
  // The argument 1 leaves out the PAP and body position kinds, for which the constructor registers
  // no editor.
  CNewStsGroupDlg chooser(m_pTemplate->GetQuilmaraMode(), 1, nullptr);
  if (chooser.DoModal() != IDOK) return;
  const CString id = chooser.GetSelectedGrpId();
  if (!KvtEditGroupOfKind(m_manager, id, CreationMontage(), m_pGroups, KvtNewGroupPosition(id), this)) return;
  FillList();
  // The new group is expected at the end of the array, hence the last row. SetCurSel sends no
  // LBN_SELCHANGE, so OnSelChange has to be called by hand.
  m_lstGroups.SetCurSel(m_lstGroups.GetCount() - 1);
  OnSelChange();
}

void CEventGroupsEditDlg::OnEdit() {
  const int row = m_lstGroups.GetCurSel();
  // A double click can arrive with no row selected, which gives -1.
  if (row < 0 || row >= m_pGroups->GetSize()) return;
  const CString id = static_cast<const CStatusGroup*>(m_pGroups->GetAt(row))->GetGroupID();
  if (!KvtEditGroupOfKind(m_manager, id, CreationMontage(), m_pGroups, row, this)) return;
  // Only this row is rebuilt, from the element now in the array. InsertString puts it back at the
  // same index, keeping rows and elements aligned.
  m_lstGroups.DeleteString(row);
  m_lstGroups.InsertString(row, KvtEventGroupRow(*static_cast<const CStatusGroup*>(m_pGroups->GetAt(row))));
  m_lstGroups.SetCurSel(row);
  OnSelChange();
}

// The access flag is not tested here; OnSelChange does that by enabling the button.
void CEventGroupsEditDlg::OnDelete() {
  const int row = m_lstGroups.GetCurSel();
  if (row < 0 || row >= m_pGroups->GetSize()) return;
  CObject* group = m_pGroups->GetAt(row);
  // The array owns its groups, so the element is taken out first and then deleted, leaving no
  // dangling pointer behind.
  m_pGroups->RemoveAt(row);
  delete group;
  m_lstGroups.DeleteString(row);
  // Selects the last row: of three groups, deleting row 0 leaves two and selects row 1. When the
  // list becomes empty the argument is -1, which clears the selection.
  m_lstGroups.SetCurSel(m_lstGroups.GetCount() - 1);
  OnSelChange();
}

void CEventGroupsEditDlg::OnSelChange() {
  const int row = m_lstGroups.GetCurSel();
  bool deletable = false;
  if (row >= 0 && row < m_pGroups->GetSize())
    deletable = (static_cast<const CStatusGroup*>(m_pGroups->GetAt(row))->GetGroupAccess() & kDeletableAccess) != 0;
  if (CWnd* button = GetDlgItem(IDC_EVTGRPS_DELETE)) button->EnableWindow(deletable);
}

void CEventGroupsEditDlg::OnHelpButton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_EDITGROUPS"); }

BOOL CEventGroupsEditDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}

// ---- CNewStsGroupDlg ----

BEGIN_MESSAGE_MAP(CNewStsGroupDlg, CDialog)
  ON_LBN_SELCHANGE(IDC_NEWGRP_LIST, OnSelChange)
  ON_LBN_DBLCLK(IDC_NEWGRP_LIST, OnDblClk)
  ON_BN_CLICKED(IDC_NEWGRP_HELP, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CNewStsGroupDlg::CNewStsGroupDlg(UINT mode, int leaveOut, CWnd* parent)
    : CDialog(IDD_NEW_STS_GROUP_DLG, parent), m_strSelected(kvtgroupid::kGeneral), m_nMode(mode), m_bLeaveOut(leaveOut) {}

// Builds m_ids and the list in the same order, since OnSelChange uses the row as index into m_ids.
// Modes 0 and 3 offer nine kinds with the leave-out flag and eleven without, mode 2 offers four,
// and mode 1 only the general kind.
BOOL CNewStsGroupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(IDC_NEWGRP_LIST, this);
  m_ids.RemoveAll();
  m_ids.Add(kvtgroupid::kGeneral);
  if (m_nMode == 0 || m_nMode == 3) {
    for (const char* id : {kvtgroupid::kRespiratory, kvtgroupid::kRespiratoryPap, kvtgroupid::kArousal, kvtgroupid::kPlm,
                           kvtgroupid::kSnoring})
      m_ids.Add(id);
    if (!m_bLeaveOut) {
      m_ids.Add(kvtgroupid::kPap);
      m_ids.Add(kvtgroupid::kBodyPosition);
    }
  }
  if (m_nMode == 0 || m_nMode == 3 || m_nMode == 2)
    for (const char* id : {kvtgroupid::kDesaturation, kvtgroupid::kPrematureBeats, kvtgroupid::kArrhythmia})
      m_ids.Add(id);
  m_list.AddString(KvtLoadString(kGeneralKind));
  // Starts at 1 because the general kind, element 0, has just been added with its own text.
  for (INT_PTR i = 1; i < m_ids.GetSize(); ++i) m_list.AddString(GetDefaultGroupName(m_ids[i]));
  m_list.SetCurSel(0);
  m_strSelected = m_ids[0];
  return TRUE;
}

void CNewStsGroupDlg::OnSelChange() {
  const int row = m_list.GetCurSel();
  // The id is copied into a member because the caller asks for it after DoModal, when the list
  // window is gone. Without a selection the previous id stays.
  if (row >= 0 && row < m_ids.GetSize()) m_strSelected = m_ids[row];
}

void CNewStsGroupDlg::OnDblClk() {
  OnSelChange();
  OnOK();
}

void CNewStsGroupDlg::OnHelpButton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_NEWSTSGROUP"); }

BOOL CNewStsGroupDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}

// ---- CViewGrpPropsDlg ----

BEGIN_MESSAGE_MAP(CViewGrpPropsDlg, CDialog)
  ON_LBN_DBLCLK(IDC_GRPPROPS_EVENTS, OnEventDblClk)
  ON_LBN_DBLCLK(IDC_GRPPROPS_GROUP, OnGroupDblClk)
END_MESSAGE_MAP()

CViewGrpPropsDlg::CViewGrpPropsDlg(const CStatusGroup* group, CWnd* parent)
    : CDialog(IDD_VIEW_GRP_PROPS_DLG, parent), m_pGroup(group) {
  KVT_ASSERT(group, "ViewGrpProps");
}

void CViewGrpPropsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPPROPS_EVENTS, m_lstEvents);
  DDX_Control(pDX, IDC_GRPPROPS_GROUP, m_lstGroup);
}

BOOL CViewGrpPropsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_lstEvents.AddColumn(KvtLoadString(kPropertyTitle), 25, kColumnFormat);
  m_lstEvents.AddColumn(KvtLoadString(kDescriptionTitle), 100, kColumnFormat);
  m_lstGroup.AddColumn(KvtLoadString(kPropertyTitle), 25, kColumnFormat);
  m_lstGroup.AddColumn(KvtLoadString(kValueTitle), 25, kColumnFormat);
  m_lstGroup.AddColumn(KvtLoadString(kDescriptionTitle), 100, kColumnFormat);
  // Without a group the lists keep their columns and stay empty.
  if (!m_pGroup) return TRUE;
  for (int i = 0; i < m_pGroup->GetNumProperties(); ++i)
    m_lstEvents.AddString(m_pGroup->GetPropertyKeyAt(i) + "\t" + m_pGroup->GetPropertyDescriptionAt(i));
  for (int i = 0; i < m_pGroup->GetGroupNumProperties(); ++i)
    m_lstGroup.AddString(m_pGroup->GetGroupPropertyKeyAt(i) + "\t" + m_pGroup->GetGroupPropertyValueAt(i) + "\t" +
                         m_pGroup->GetGroupPropertyDescriptionAt(i));
  return TRUE;
}

// Takes the property back from the row's text, split at the first tab. Later tabs stay in the
// second part: a group row of key, value and description yields the key, and the value and
// description together.
void CViewGrpPropsDlg::ShowProperty(CListBoxEx& list) {
  const int row = list.GetCurSel();
  if (row < 0) return;
  CString text;
  list.GetText(row, text);
  const int tab = text.Find('\t');
  const CString key = tab < 0 ? text : text.Left(tab);
  const CString value = tab < 0 ? CString() : text.Mid(tab + 1);
  CEditPropertyDlg viewer(key, value, 1, nullptr);
  viewer.DoModal();
}

void CViewGrpPropsDlg::OnEventDblClk() { ShowProperty(m_lstEvents); }

void CViewGrpPropsDlg::OnGroupDblClk() { ShowProperty(m_lstGroup); }
