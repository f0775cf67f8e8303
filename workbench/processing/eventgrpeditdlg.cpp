/*
 * Edits a general event group through a working copy, m_pGroup. Clicks on the channel radios
 * change that copy at once and then redraw the controls from it, while name, description, extent
 * and visibility are read back in GetGroupFromFields. Event name type 0 means one common name and
 * colour; the other mode takes names from a list, and m_listedEvents handles the switch between
 * them. The channel and field work sits in free functions that get the dialog or group as
 * arguments.
 */
#include "workbench/processing/eventgrpeditdlg.h"

#include "platform/ui/msgmap.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kSameNameText = 17122;
constexpr UINT kNoNameText = 17123;
constexpr COLORREF kNewGroupColor = 0x00FF00;

}  // namespace

BEGIN_MESSAGE_MAP(CEventGrpEditDlg, CGroupEditDlgBase)
  ON_BN_CLICKED(IDC_GRPEDIT_ALLCHANNELS, OnAllChannels)
  ON_BN_CLICKED(IDC_GRPEDIT_ANYCHANNEL, OnAnyChannel)
  ON_BN_CLICKED(IDC_GRPEDIT_ONECHANNEL, OnOneChannel)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_MONTAGES, OnMontageChange)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_CHANNELS, OnChannelChange)
  ON_BN_CLICKED(IDC_GRPEDIT_SAMENAME, OnSameName)
  ON_BN_CLICKED(IDC_GRPEDIT_NAMELIST, OnNameList)
  ON_EN_CHANGE(IDC_GRPEDIT_NAME, OnNameChange)
  ON_BN_CLICKED(IDC_GRPEDIT_CHANGECOLOR, OnChangeColor)
  ON_BN_CLICKED(IDC_GRPEDIT_ADDEVENT, OnAddEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_EDITEVENT, OnEditEvent)
  ON_LBN_DBLCLK(IDC_GRPEDIT_EVENTS, OnEditEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_DELETEEVENT, OnDeleteEvent)
END_MESSAGE_MAP()

CEventGrpEditDlg::CEventGrpEditDlg(CObArray* groups, int index, CWnd* parent)
    : CGroupEditDlgBase(IDD_EVENT_GRP_EDIT_DLG, groups, index, parent, "EventGrpEdit", "WORKBENCH_IDD_EDITGROUP") {
  SetWorkingGroup(m_bNewGroup ? new CStatusGroup(kvtgroupid::kGeneral, "", "", 3, 0, 0, static_cast<UINT>(-1), "",
                                                 kNewGroupColor, 7, 1, 0)
                              : nullptr);
}

void CEventGrpEditDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupEditDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPEDIT_EVENTS, m_lstEvents);
  DDX_Control(pDX, IDC_GRPEDIT_MONTAGES, m_lstMontages);
  DDX_Control(pDX, IDC_GRPEDIT_CHANNELS, m_lstChannels);
  DDX_Control(pDX, IDC_GRPEDIT_COLOR, m_colorBox);
}

BOOL CEventGrpEditDlg::OnInitDialog() {
  CGroupEditDlgBase::OnInitDialog();
  AddEventColumns(m_lstEvents, 82, 18);
  m_lstMontages.AddColumn(KvtLoadString(60027), 100, 9);
  m_lstChannels.AddColumn(KvtLoadString(60028), 100, 9);
  InitNameFields(false);
  // Extent 1 shows as with duration and any other value as without; KvtReadEventGroupFields writes
  // back 1 or 0.
  CheckRadioButton(IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION,
                   m_pGroup->GetGroupExtent() == 1 ? IDC_GRPEDIT_WITHDURATION : IDC_GRPEDIT_NODURATION);
  // The field stays disabled in both modes: it mirrors the group name and is filled by code.
  GetDlgItem(IDC_GRPEDIT_EVENTNAME)->EnableWindow(FALSE);
  UpdateChannelControls();
  const bool type2 = m_pGroup->GetGroupType() == 2;
  // In list mode the group's own colour cannot be edited, so the swatch is hidden without being
  // given a colour.
  if (m_pGroup->GetGroupEventNameType() != 0) {
    m_colorBox.ShowWindow(SW_HIDE);
    CheckRadioButton(IDC_GRPEDIT_SAMENAME, IDC_GRPEDIT_NAMELIST, IDC_GRPEDIT_NAMELIST);
    GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(FALSE);
  } else {
    CheckRadioButton(IDC_GRPEDIT_SAMENAME, IDC_GRPEDIT_NAMELIST, IDC_GRPEDIT_SAMENAME);
    for (int id : {IDC_GRPEDIT_ADDEVENT, IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_DELETEEVENT})
      GetDlgItem(id)->EnableWindow(FALSE);
    // Groups of type 2 have no common event name, so the field stays empty and the radio gets
    // another caption below.
    if (!type2) SetDlgItemText(IDC_GRPEDIT_EVENTNAME, m_pGroup->GetGroupName());
    m_colorBox.SetColor(m_pGroup->GetGroupColor());
  }
  FillEvents();
  GetDlgItem(IDC_GRPEDIT_PROPERTIES)->ShowWindow(SW_HIDE);
  SetDlgItemText(IDC_GRPEDIT_SAMENAME, KvtLoadString(type2 ? kNoNameText : kSameNameText));
  return TRUE;
}

void CEventGrpEditDlg::FillEvents() {
  // OnInitDialog treats any non-zero name type as list mode, but only 1 passes true here, as the
  // detector and arousal editors do.
  FillDefEventList(m_lstEvents, m_pGroup->GetGroupEventNameType() == 1, -1);
}

void CEventGrpEditDlg::UpdateChannelControls() {
  KvtShowEventGroupChannel(*this, m_lstMontages, m_lstChannels, m_pMontage, *m_pGroup);
}

void CEventGrpEditDlg::OnAllChannels() {
  // The group is changed first because UpdateChannelControls reads the channel type from it.
  m_pGroup->SetGroupChannelAndType("", static_cast<UINT>(-1));
  UpdateChannelControls();
}

void CEventGrpEditDlg::OnAnyChannel() {
  m_pGroup->SetGroupChannelAndType("", static_cast<UINT>(-2));
  UpdateChannelControls();
}

void CEventGrpEditDlg::OnOneChannel() {
  // The other two radios blank the label. A group on "C3" switched to all channels and back
  // therefore gets the recording montage's first label, not "C3".
  m_pGroup->SetGroupChannelAndType(KvtOneChannelLabel(*m_pGroup, m_pMontage), 0);
  UpdateChannelControls();
}

void CEventGrpEditDlg::OnMontageChange() { FillChannelList(); }

void CEventGrpEditDlg::OnChannelChange() { KvtTakeChosenChannel(m_lstMontages, m_lstChannels, m_pMontage, *m_pGroup); }

void CEventGrpEditDlg::OnSameName() {
  // The two radios are not neighbours in the template: each click checks its own and clears the other.
  CheckRadioButton(IDC_GRPEDIT_SAMENAME, IDC_GRPEDIT_NAMELIST, IDC_GRPEDIT_SAMENAME);
  for (int id : {IDC_GRPEDIT_ADDEVENT, IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_DELETEEVENT})
    GetDlgItem(id)->EnableWindow(FALSE);
  GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(TRUE);
  // The group is switched first; the swatch then takes the colour the group has after the call.
  m_listedEvents.ChooseOneName(*m_pGroup);
  m_lstEvents.ResetContent();
  m_colorBox.SetColor(m_pGroup->GetGroupColor());
  m_colorBox.ShowWindow(SW_SHOW);
  if (m_pGroup->GetGroupType() != 2) {
    CString name;
    GetDlgItemText(IDC_GRPEDIT_NAME, name);
    SetDlgItemText(IDC_GRPEDIT_EVENTNAME, name);
  }
}

void CEventGrpEditDlg::OnNameList() {
  CheckRadioButton(IDC_GRPEDIT_SAMENAME, IDC_GRPEDIT_NAMELIST, IDC_GRPEDIT_NAMELIST);
  for (int id : {IDC_GRPEDIT_ADDEVENT, IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_DELETEEVENT})
    GetDlgItem(id)->EnableWindow(TRUE);
  GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(FALSE);
  m_colorBox.ShowWindow(SW_HIDE);
  // The name is read before the field is blanked. Type 2 keeps that field empty, so its name comes
  // from the group name instead.
  CString name;
  if (m_pGroup->GetGroupType() == 2)
    GetDlgItemText(IDC_GRPEDIT_NAME, name);
  else
    GetDlgItemText(IDC_GRPEDIT_EVENTNAME, name);
  SetDlgItemText(IDC_GRPEDIT_EVENTNAME, "");
  // FillEvents reads the name type from the group, so the group has to be switched to the list
  // beforehand.
  m_listedEvents.ChooseList(*m_pGroup, name, m_colorBox.GetColor());
  FillEvents();
}

void CEventGrpEditDlg::OnNameChange() {
  // The event name follows the typed group name only in common-name mode, and not for type 2.
  if (m_pGroup->GetGroupEventNameType() != 0 || m_pGroup->GetGroupType() == 2) return;
  CString name;
  GetDlgItemText(IDC_GRPEDIT_NAME, name);
  SetDlgItemText(IDC_GRPEDIT_EVENTNAME, name);
}

void CEventGrpEditDlg::OnChangeColor() {
  COLORREF color = m_colorBox.GetColor();
  if (!RunColorDlg(color)) return;
  m_colorBox.SetColor(color);
  // Swatch and group change together, since KvtReadEventGroupFields later copies the swatch into
  // the group in common-name mode. Leaving the colour dialog without a choice changes neither.
  m_pGroup->SetGroupColor(color);
}

void CEventGrpEditDlg::OnAddEvent() { AddEventLine(m_lstEvents, m_pGroup->GetGroupEventNameType() == 1); }

void CEventGrpEditDlg::OnEditEvent() { EditEventLine(m_lstEvents, m_pGroup->GetGroupEventNameType() == 1, -1); }

void CEventGrpEditDlg::OnDeleteEvent() { DeleteEventLine(m_lstEvents, m_pGroup->GetGroupEventNameType() == 1, true); }

void KvtReadEventGroupFields(const CDialog& dialog, const CListBox& channels, COLORREF swatch, CStatusGroup& group) {
  CString text;
  dialog.GetDlgItemText(IDC_GRPEDIT_NAME, text);
  group.SetGroupName(text);
  dialog.GetDlgItemText(IDC_GRPEDIT_DESCRIPTION, text);
  group.SetGroupDescription(text);
  // The setter takes type and extent together, so the present type is handed back unchanged.
  group.SetGroupTypeAndExtent(group.GetGroupType(), dialog.IsDlgButtonChecked(IDC_GRPEDIT_WITHDURATION) ? 1 : 0);
  if (dialog.IsDlgButtonChecked(IDC_GRPEDIT_ANYCHANNEL)) {
    group.SetGroupChannelAndType("", static_cast<UINT>(-2));
  } else if (dialog.IsDlgButtonChecked(IDC_GRPEDIT_ONECHANNEL)) {
    // Without a chosen channel the group keeps the label it has.
    const int line = channels.GetCurSel();
    CString label = group.GetGroupChannel();
    if (line >= 0) channels.GetText(line, label);
    group.SetGroupChannelAndType(label, 0);
  } else {
    // Also reached when no channel radio is checked, so all channels is the fallback.
    group.SetGroupChannelAndType("", static_cast<UINT>(-1));
  }
  // With a name list the hidden swatch may hold a colour unrelated to the group, so the group's
  // colour is left alone.
  if (group.GetGroupEventNameType() == 0) group.SetGroupColor(swatch);
  group.SetGroupVisibility(dialog.IsDlgButtonChecked(IDC_GRPEDIT_VISIBLE_YES) ? 1 : 0);
}

void KvtShowEventGroupChannel(CDialog& dialog, CListBoxEx& montages, CListBoxEx& channels,
                              const CRecordingMontage* recording, CStatusGroup& group) {
  const int type = static_cast<int>(group.GetGroupChannelType());
  // Every type other than -1 and -2 counts as one channel. The type is unsigned in the group,
  // hence the cast to int before comparing.
  const bool one = type != -1 && type != -2;
  dialog.CheckRadioButton(IDC_GRPEDIT_ALLCHANNELS, IDC_GRPEDIT_ONECHANNEL,
                          one ? IDC_GRPEDIT_ONECHANNEL : type == -1 ? IDC_GRPEDIT_ALLCHANNELS : IDC_GRPEDIT_ANYCHANNEL);
  montages.EnableWindow(one ? TRUE : FALSE);
  channels.EnableWindow(one ? TRUE : FALSE);
  if (one) {
    KvtFillGroupMontages(montages, channels, recording, group, false, -1);
  } else {
    // Emptied lists leave no row from an earlier one-channel choice on show.
    montages.ResetContent();
    channels.ResetContent();
  }
}

CString KvtOneChannelLabel(const CStatusGroup& group, const CRecordingMontage* recording) {
  CString label = group.GetGroupChannel();
  // The label stays empty when there is no recording montage or it has no channels; the count is
  // tested before label 0 is fetched.
  if (label.IsEmpty() && recording && recording->GetNumChannels() > 0) label = recording->GetLabel(0);
  return label;
}

bool CEventGrpEditDlg::GetGroupFromFields() {
  // No field is refused here, so the result is true whatever was entered.
  KvtReadEventGroupFields(*this, m_lstChannels, m_colorBox.GetColor(), *m_pGroup);
  return true;
}
