/*
 * Edits an arousal group: its name, extent, default events and the EEG channel it belongs to. The
 * constructor builds a new group from fixed values or checks an existing one, and OnInitDialog
 * fills the lists from it. On OK the name, the channel list and the chosen row are tested in turn,
 * and StoreGroup is reached only when all three pass.
 */
#include "workbench/processing/evtgrparouseditdlg.h"

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kArousalSource[] = "EvtGrpArousEditDlg";
// COLORREF holds blue, green and red from high to low byte: 0x02, 0x86, 0xFD is red 253, green
// 134, blue 2, an orange.
constexpr COLORREF kArousalColor = 0x000286FD;
constexpr UINT kEegType = 1;
constexpr UINT kNoEegChannel = 17110;

}  // namespace

BEGIN_MESSAGE_MAP(CArousGroupEditDlg, CGroupEditDlgBase)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_MONTAGES, OnMontagesChange)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_CHANNELS, OnChannelsChange)
  ON_BN_CLICKED(IDC_GRPEDIT_EDITEVENT, OnEditDefEvent)
  ON_LBN_DBLCLK(IDC_GRPEDIT_EVENTS, OnEditDefEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_ADDEVENT, OnAddDefEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_DELETEEVENT, OnDeleteDefEvent)
END_MESSAGE_MAP()

CArousGroupEditDlg::CArousGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CGroupEditDlgBase(IDD_AROUS_GROUP_EDIT_DLG, groups, index, parent, kArousalSource,
                        "WORKBENCH_IDD_EDIT_AROUS_GROUP") {
  // Has to be set before OnInitDialog fills the montage and channel lists.
  m_nChannelListType = static_cast<int>(kEegType);
  CStatusGroup* created = nullptr;
  if (m_bNewGroup) {
    const CString name = GetDefaultGroupName(kvtgroupid::kArousal);
    // "<Error>" stands in until a channel is chosen; GetGroupFromFields replaces it with the label
    // of the selected row, or fails when there is none.
    created = new CStatusGroup(kvtgroupid::kArousal, name, "", 3, 0, 0, 0, "<Error>", kArousalColor, 7, 1, 1);
    created->AddDefaultEvent(name, kArousalColor);
  }
  SetWorkingGroup(created);
  if (m_bNewGroup) return;
  // These checks match what the dialog assumes later: GetGroupFromFields writes type 3 and channel
  // type 0, and the event list calls pass true, which goes with name type 1.
  KVT_ASSERT(m_pGroup->GetGroupID().CompareNoCase(kvtgroupid::kArousal) == 0, kArousalSource);
  KVT_ASSERT(m_pGroup->GetGroupChannelType() == 0, kArousalSource);
  KVT_ASSERT(m_pGroup->GetGroupType() == 3, kArousalSource);
  KVT_ASSERT(m_pGroup->GetGroupExtent() <= 1, kArousalSource);
  KVT_ASSERT(m_pGroup->GetGroupEventNameType() == 1, kArousalSource);
}

void CArousGroupEditDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupEditDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPEDIT_EVENTS, m_lstEvents);
  DDX_Control(pDX, IDC_GRPEDIT_MONTAGES, m_lstMontages);
  DDX_Control(pDX, IDC_GRPEDIT_CHANNELS, m_lstChannels);
}

BOOL CArousGroupEditDlg::OnInitDialog() {
  CGroupEditDlgBase::OnInitDialog();
  InitNameFields(false);
  CheckRadioButton(IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION,
                   m_pGroup->GetGroupExtent() == 1 ? IDC_GRPEDIT_WITHDURATION : IDC_GRPEDIT_NODURATION);
  m_lstMontages.AddColumn(KvtLoadString(60027), 100, 9);
  m_lstChannels.AddColumn(KvtLoadString(60028), 100, 9);
  FillMontageList(true);
  AddEventColumns(m_lstEvents, 86, 14);
  FillDefEventList(m_lstEvents, true, -1);
  return TRUE;
}

void CArousGroupEditDlg::OnMontagesChange() { FillChannelList(); }

void CArousGroupEditDlg::OnChannelsChange() { KvtTakeChosenChannel(m_lstMontages, m_lstChannels, m_pMontage, *m_pGroup); }

void CArousGroupEditDlg::OnEditDefEvent() { EditEventLine(m_lstEvents, true, -1); }

void CArousGroupEditDlg::OnAddDefEvent() { AddEventLine(m_lstEvents, true); }

void CArousGroupEditDlg::OnDeleteDefEvent() { DeleteEventLine(m_lstEvents, true, false); }

void CArousGroupEditDlg::OnOK() {
  if (!CheckGroupName()) return;
  // A montage without EEG channels leaves nothing to mark the events on.
  if (m_lstChannels.GetCount() == 0) {
    ShowError(KvtLoadString(kNoEegChannel));
    return;
  }
  // A filled channel list may still have no selected row; that case returns here with nothing
  // stored.
  if (!GetGroupFromFields()) return;
  StoreGroup();
}

bool CArousGroupEditDlg::GetGroupFromFields() {
  ReadNameFields();
  // The type is always written as 3; only the extent depends on the radios.
  m_pGroup->SetGroupTypeAndExtent(3, IsDlgButtonChecked(IDC_GRPEDIT_WITHDURATION) ? 1 : 0);
  const int line = m_lstChannels.GetCurSel();
  KVT_ASSERT(line >= 0, kArousalSource);
  if (line < 0) return false;
  CString label;
  m_lstChannels.GetText(line, label);
  m_pGroup->SetGroupChannelAndType(label, 0);
  return true;
}
