#include "tracescope/groups/edarousgrpdg.h"

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "tracescope/groups/grpevents.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

const GroupKind kArousal{kvtgroupid::kArousal, "EdArousGrpDg", "IDD_EDIT_AROUS_GROUP", {}, 0, false, nullptr, -1, {}, 0};

constexpr COLORREF kArousalOrange = 0x000286FD;
constexpr int kArousalEeg = 1;
constexpr UINT kColumnFormat = 9;
// Workbench's texts: the two lists' titles and the refusal of a montage without EEG channels.
constexpr UINT kMontagesTitle = 60027;
constexpr UINT kChannelsTitle = 60028;
constexpr UINT kNoEegChannel = 17110;

}  // namespace

BEGIN_MESSAGE_MAP(CEditArousGroupDlg, CGroupKindDlg)
  ON_BN_CLICKED(IDC_GRPEDIT_ADDEVENT, OnAddDefEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_DELETEEVENT, OnDeleteDefEvent)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_MONTAGES, OnMontagesChange)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_CHANNELS, OnChannelsChange)
END_MESSAGE_MAP()

CEditArousGroupDlg::CEditArousGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kArousal, recording, groupIndex, readOnly, parent) {
  const char* id = kArousal.groupId;
  const CString name = GetDefaultGroupName(id);
  *m_pGroup = CStatusGroup(id, name, "", 3, 0, 0, 0, "<Error>", kArousalOrange, 7, 1, 1);
  m_pGroup->AddDefaultEvent(name, kArousalOrange);
  if (m_bNew) return;
  TakeRecordingGroup(false, 3, -1);
  KVT_ASSERT(m_pGroup->GetGroupEventNameType() == 1, kArousal.unit);
}

void CEditArousGroupDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupKindDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPEDIT_MONTAGES, m_lstMontages);
  DDX_Control(pDX, IDC_GRPEDIT_CHANNELS, m_lstChannels);
}

BOOL CEditArousGroupDlg::OnInitDialog() {
  CGroupKindDlg::OnInitDialog();
  m_lstMontages.AddColumn(KvtLoadString(kMontagesTitle), 100, kColumnFormat);
  m_lstChannels.AddColumn(KvtLoadString(kChannelsTitle), 100, kColumnFormat);
  CheckRadioButton(IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION,
                   m_pGroup->GetGroupExtent() == 1 ? IDC_GRPEDIT_WITHDURATION : IDC_GRPEDIT_NODURATION);
  if (m_bNew) {
    KvtFillGroupMontages(m_lstMontages, m_lstChannels, m_pRecMontage, *m_pGroup, true, kArousalEeg);
    OnMontagesChange();
    return TRUE;
  }
  // An existing group keeps its extent and channel: the lists only show them. The fill would give a group
  // whose channel its montage's list does not offer the first one shown; this one keeps its own, and no row
  // is chosen.
  CStatusGroup shown = *m_pGroup;
  KvtFillGroupMontages(m_lstMontages, m_lstChannels, m_pRecMontage, shown, true, kArousalEeg);
  if (shown.GetGroupChannel() != m_pGroup->GetGroupChannel()) {
    m_lstChannels.SetCurSel(-1);
    KvtHighlightGroupMontages(m_lstMontages, m_pRecMontage, m_pGroup->GetGroupChannel());
  }
  for (int id : {IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION, IDC_GRPEDIT_MONTAGES, IDC_GRPEDIT_CHANNELS})
    GetDlgItem(id)->EnableWindow(FALSE);
  return TRUE;
}

// ---- Channel choice --------------------------------------------------------------------------------------

void CEditArousGroupDlg::OnMontagesChange() {
  KvtFillGroupChannels(m_lstMontages, m_lstChannels, m_pRecMontage, *m_pGroup, kArousalEeg);
  // A montage without EEG channels gives the group its first channel, so that the bold rows say where it is.
  const CLogicalMontage* montage = KvtGroupMontageAt(m_pRecMontage, m_lstMontages.GetCurSel());
  if (!montage || m_lstChannels.GetCount() > 0 || montage->GetNumChannels() == 0) return;
  m_pGroup->SetGroupChannelAndType(montage->GetLabel(0), 0);
  KvtHighlightGroupMontages(m_lstMontages, m_pRecMontage, m_pGroup->GetGroupChannel());
}

void CEditArousGroupDlg::OnChannelsChange() {
  KvtTakeChosenChannel(m_lstMontages, m_lstChannels, m_pRecMontage, *m_pGroup);
}

// ---- Default events --------------------------------------------------------------------------------------

void CEditArousGroupDlg::OnAddDefEvent() {
  if (!KvtAddDefaultEvent(*m_pGroup, this)) return;
  FillDefEventList();
  m_lstEvents.SetCurSel(m_lstEvents.GetCount() - 1);
}

void CEditArousGroupDlg::OnDeleteDefEvent() {
  // Row 0 is the free-text row.
  const int row = m_lstEvents.GetCurSel();
  if (row <= 0) return;
  if (DeleteDefaultEventAndItsEvents(m_pVSigFile, *m_pGroup, row - 1, !m_bNew)) FillDefEventList();
}

// ---- OK --------------------------------------------------------------------------------------------------

bool CEditArousGroupDlg::CheckFieldsAtOk() {
  // An existing group keeps its channel, so only a new one needs a channel to choose; refusing an existing
  // one would also leave its dialog without a way to close, since Cancel does what OK does.
  if (!m_bNew || m_lstChannels.GetCount() > 0) return true;
  AfxMessageBox(KvtLoadString(kNoEegChannel), MB_OK | MB_ICONERROR);
  return false;
}

void CEditArousGroupDlg::GetGroupFromFields() {
  CGroupKindDlg::GetGroupFromFields();
  m_pGroup->SetGroupTypeAndExtent(3, IsDlgButtonChecked(IDC_GRPEDIT_WITHDURATION) ? 1 : 0);
  const int row = m_lstChannels.GetCurSel();
  if (!m_bNew || row < 0) return;
  CString label;
  m_lstChannels.GetText(row, label);
  m_pGroup->SetGroupChannelAndType(label, 0);
}
