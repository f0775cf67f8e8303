/*
 * Lets the user recolour a respiratory group's fixed names, choose further names and pick its flow
 * channel. The constructor prepares m_pGroup and m_channels before any window exists, and
 * OnInitDialog then shows them in the lists and the combo box. The button handlers change no event
 * themselves: they turn list rows into calls on m_names, which gets the group each time.
 * GetGroupFromFields adds what so far only the controls hold, the name fields and the channel.
 */
#include "workbench/processing/evtgrprespeditdlg.h"

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kRespSource[] = "EvtGrpRespEditDlg";
constexpr COLORREF kGroupColor = 0x0000FF00;
constexpr UINT kFlowType = 23;

}  // namespace

BEGIN_MESSAGE_MAP(CRespGroupEditDlg, CGroupEditDlgBase)
  ON_BN_CLICKED(IDC_RESPGRP_FIXEDCOLOR, OnFixedNameColor)
  ON_LBN_DBLCLK(IDC_RESPGRP_FIXED, OnFixedNameColor)
  ON_BN_CLICKED(IDC_RESPGRP_CHOSENCOLOR, OnSelectedNameColor)
  ON_LBN_DBLCLK(IDC_RESPGRP_CHOSEN, OnSelectedNameColor)
  ON_BN_CLICKED(IDC_RESPGRP_ADDONE, OnAddOne)
  ON_LBN_DBLCLK(IDC_RESPGRP_AVAILABLE, OnAddOne)
  ON_BN_CLICKED(IDC_RESPGRP_ADDALL, OnAddAll)
  ON_BN_CLICKED(IDC_RESPGRP_REMOVEONE, OnRemoveOne)
  ON_BN_CLICKED(IDC_RESPGRP_REMOVEALL, OnRemoveAll)
  ON_BN_CLICKED(IDC_RESPGRP_ADDNAME, OnAddName)
END_MESSAGE_MAP()

CRespGroupEditDlg::CRespGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CGroupEditDlgBase(IDD_RESP_GROUP_EDIT_DLG, groups, index, parent, kRespSource, "WORKBENCH_IDD_EDIT_RESP_GROUP") {
  // Only a new group needs defaults, so an existing one passes null. The index comes from
  // KvtNewGroupPosition: -1 leads to kRespiratory here, -2 to kRespiratoryPap.
  SetWorkingGroup(m_bNewGroup ? CreateDetectorDefaults(index == -1 ? kvtgroupid::kRespiratory
                                                                   : kvtgroupid::kRespiratoryPap)
                              : nullptr);
  const HRESULT names = m_names.LoadDetectorNames();
  KVT_ASSERT(names == S_OK, kRespSource);
  const bool found = FindChannels(&kFlowType, 1);
  KVT_ASSERT(found, kRespSource);
  CStatusGroup& group = *m_pGroup;
  if (m_bNewGroup) {
    // Channel type 0 ties the group to the one named channel; KvtEventGroupRow shows -1 and -2 as
    // all channels and any channel.
    if (found) group.SetGroupChannelAndType(m_channels[0], 0);
  } else {
    const CString& id = group.GetGroupID();
    KVT_ASSERT(id.CompareNoCase(kvtgroupid::kRespiratory) == 0 || id.CompareNoCase(kvtgroupid::kRespiratoryPap) == 0,
               kRespSource);
    KVT_ASSERT(group.GetGroupChannelType() == 0, kRespSource);
    KVT_ASSERT(group.GetGroupExtent() == 1, kRespSource);
    KVT_ASSERT(group.GetGroupType() == 3 || group.GetGroupType() == 2, kRespSource);
    KVT_ASSERT(group.GetGroupEventNameType() == 1, kRespSource);
  }
  KVT_ASSERT(group.GetNumDefaultEventNames() >= kFixedNames, kRespSource);
  // The events after the fixed names are the chosen names, of a new group as of an existing one.
  m_names.TakeChosen(group);
  // This applies to an existing group too: whatever group colour it had, it is pure green from
  // here on.
  group.SetGroupColor(kGroupColor);
}

void CRespGroupEditDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupEditDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RESPGRP_FIXED, m_lstFixed);
  DDX_Control(pDX, IDC_RESPGRP_AVAILABLE, m_lstAvailable);
  DDX_Control(pDX, IDC_RESPGRP_CHOSEN, m_lstChosen);
  DDX_Control(pDX, IDC_GRPEDIT_CHANNEL, m_cmbChannel);
}

BOOL CRespGroupEditDlg::OnInitDialog() {
  CGroupEditDlgBase::OnInitDialog();
  InitNameFields(false);
  for (INT_PTR i = 0; i < m_channels.GetSize(); ++i) m_cmbChannel.AddString(m_channels[i]);
  AddEventColumns(m_lstFixed, 55, 45);
  AddEventColumns(m_lstChosen, 60, 40);
  m_names.Fill(*m_pGroup);
  // A new group keeps position 0, the channel the constructor gave it. The position is an index
  // into m_channels but is used as a combo box row, so the box must keep the order of insertion.
  int position = 0;
  if (!m_bNewGroup) {
    const bool found = IsEntryPresent(m_channels, m_pGroup->GetGroupChannel(), &position);
    KVT_ASSERT(found, kRespSource);
  }
  m_cmbChannel.SetCurSel(position);
  return TRUE;
}

void CRespGroupEditDlg::OnFixedNameColor() {
  COLORREF color = 0;
  m_names.ChangeColor(*m_pGroup, m_lstFixed.GetCurSel(), this, &color);
}

void CRespGroupEditDlg::OnSelectedNameColor() {
  const int line = m_lstChosen.GetCurSel();
  COLORREF color = 0;
  // The chosen list starts after the fixed names, so with four of them row 2 is default event 6.
  // Without the test, no selection (-1) would become event 3 and recolour a fixed name.
  if (line >= 0) m_names.ChangeColor(*m_pGroup, line + kFixedNames, this, &color);
}

void CRespGroupEditDlg::OnAddOne() { m_names.ChooseSelected(*m_pGroup); }

void CRespGroupEditDlg::OnAddAll() { m_names.ChooseAll(*m_pGroup); }

void CRespGroupEditDlg::OnRemoveOne() { m_names.Unchoose(*m_pGroup, m_lstChosen.GetCurSel()); }

void CRespGroupEditDlg::OnRemoveAll() {
  if (m_pGroup->GetNumDefaultEventNames() < kFixedNames) return;
  m_names.UnchooseAll(*m_pGroup);
}

void CRespGroupEditDlg::OnAddName() {
  // Asked before the dialog opens, so that the user does not type a name that cannot be taken.
  if (!m_names.MayEnterName(*m_pGroup)) return;
  CString name;
  COLORREF color = 0;
  if (!RunDefEventDlg(-1, name, color)) return;
  m_names.Enter(*m_pGroup, name, color);
}

// The event names and colours are already in the group by now, put there by the handlers, so only
// the remaining fields are read. It never refuses the input.
bool CRespGroupEditDlg::GetGroupFromFields() {
  ReadNameFields();
  CString label;
  const int position = m_cmbChannel.GetCurSel();
  if (position >= 0) m_cmbChannel.GetLBText(position, label);
  KVT_ASSERT(!label.IsEmpty(), kRespSource);
  m_pGroup->SetGroupChannelAndType(label, 0);
  return true;
}
