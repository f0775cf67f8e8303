/*
 * Edits a working copy of one group and hands it to the recording when the dialog closes. The
 * constructor looks up the recording montage and the channel labels, a derived class then fills
 * the copy through TakeNewGroup or TakeRecordingGroup, and OnInitDialog shows it. Edits of default
 * events go into the copy at once, and for an existing group into the recording's events too,
 * whereas name, description, visibility and channel are read from the controls only in
 * GetGroupFromFields. OnOK moves the copy into WriteBackGroup, so m_pGroup must not be used after
 * that.
 */
#include "tracescope/groups/grpkinddlg.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/grpevents.h"
#include "tracescope/groups/grpwriteback.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

// Texts: the review program's column titles, Workbench's "&Beenden" and Archivist's "<Alle>".
constexpr UINT kKindNameTitle = 5056;
constexpr UINT kKindColorTitle = 5060;
constexpr UINT kKindFinish = 60101;
constexpr UINT kKindAllChannels = 23219;

// The templates' default-event lists are narrow: the colour column takes a fifth, so that its title shows
// whole.
constexpr UINT kKindNameWidth = 80;
constexpr UINT kKindColorWidth = 20;
constexpr UINT kKindColumnFormat = 9;

// Channel type of a group without a channel of its own; GetGroupFromFields stores it together with
// an empty label.
constexpr UINT kKindAnyChannel = static_cast<UINT>(-2);

}  // namespace

BEGIN_MESSAGE_MAP(CGroupKindDlg, CDialog)
  ON_BN_CLICKED(IDC_GRPEDIT_EDITEVENT, OnEditDefEvent)
  ON_LBN_DBLCLK(IDC_GRPEDIT_EVENTS, OnEditDefEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_HELP, OnHelpbuttoneditgroup)
  ON_BN_CLICKED(IDC_GRPEDIT_PROPERTIES, OnViewGrpProps)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CGroupKindDlg::CGroupKindDlg(UINT templateId, const GroupKind& kind, CVSigFile* recording, int groupIndex,
                             int readOnly, CWnd* parent)
    : CDialog(templateId, parent),
      m_kind(kind),
      m_pVSigFile(recording),
      m_nGroupIndex(groupIndex < 0 ? -1 : groupIndex),
      m_pGroup(std::make_unique<CStatusGroup>()),
      m_bReadOnly(readOnly),
      m_bNew(groupIndex < 0) {
  // m_nGroupIndex is -1 for every negative argument, so a derived class that tells -1 from -2 has
  // to look at its own argument.
  KVT_ASSERT(recording, kind.unit);
  const CPhysicalMontage* physical = recording ? recording->GetPhysicalMontage() : nullptr;
  KVT_ASSERT(physical && physical->GetNumRecordingMontages() > 0, kind.unit);
  if (physical && physical->GetNumRecordingMontages() > 0) m_pRecMontage = physical->GetRecordingMontageAt(0);
  if (kind.numTraceTypes > 0) {
    // This entry goes in first because GetGroupFromFields takes entry 0 as the choice of no
    // particular channel.
    if (kind.allChannelsEntry) m_channels.Add(ArchivistLoadString(kKindAllChannels));
    const bool found = FindChannels(m_channels);
    // An existing group shows its stored channel instead of this list, so for a kind that needs
    // channels only for a new group an empty search is no failure.
    if (m_bNew || !kind.channelsForNewOnly) KVT_ASSERT(found, kind.unit);
  }
}

CGroupKindDlg::~CGroupKindDlg() = default;

// ---- Construction steps ----------------------------------------------------------------------------------

bool CGroupKindDlg::FindChannels(CStringArray& labels) const {
  // Only labels added here count as found: with the all-channels entry already in the list, one
  // before and one after still answers false.
  const INT_PTR before = labels.GetSize();
  KvtFindGroupChannels(m_pRecMontage, m_kind.traceTypes, m_kind.numTraceTypes, labels);
  return labels.GetSize() > before;
}

bool CGroupKindDlg::IsEntryPresent(const char* text, const CStringArray& labels, int* index) {
  return KvtIsLabelPresent(labels, text, index);
}

std::unique_ptr<CStatusGroup> CGroupKindDlg::DetectorDefaults() const {
  return KvtCreateDetectorGroup(m_kind.groupId, m_kind.unit);
}

// Without defaults the empty group from the constructor stays in place, so m_pGroup is never null
// here, and the flag makes OnInitDialog end the dialog.
void CGroupKindDlg::TakeNewGroup(std::unique_ptr<CStatusGroup> defaults) {
  m_bNoDefaults = defaults == nullptr;
  if (defaults) m_pGroup = std::move(defaults);
}

// The arguments are expectations to check and change nothing in the group. A negative type skips
// the type check, a negative extent accepts 0 and 1, and anyChannel admits kKindAnyChannel besides
// the expected channel type.
void CGroupKindDlg::TakeRecordingGroup(bool anyChannel, int type, int extent, UINT expectedChannelType) {
  if (!m_pVSigFile) return;
  // A position outside the order raises the invalid-argument exception.
  *m_pGroup = *m_pVSigFile->GetOrderedGroupAt(m_nGroupIndex);
  const CStatusGroup& group = *m_pGroup;
  const UINT channelType = group.GetGroupChannelType();
  KVT_ASSERT(group.GetGroupID().CompareNoCase(m_kind.groupId) == 0, m_kind.unit);
  KVT_ASSERT(channelType == expectedChannelType || (anyChannel && channelType == kKindAnyChannel), m_kind.unit);
  KVT_ASSERT(type < 0 || group.GetGroupType() == static_cast<UINT>(type), m_kind.unit);
  KVT_ASSERT(extent < 0 ? group.GetGroupExtent() <= 1 : group.GetGroupExtent() == static_cast<UINT>(extent),
             m_kind.unit);
}

// Makes default event i bear the value of property keys[i], going by position, so a renamed event
// keeps the colour of its place. With four keys and two events, events 0 and 1 are renamed where
// they differ and 2 and 3 are added in the group colour; with six events the last two are deleted.
void CGroupKindDlg::NameFixedEvents(const char* const* keys, int count) {
  CStatusGroup& group = *m_pGroup;
  const int before = group.GetNumDefaultEventNames();
  for (int i = 0; i < count; ++i) {
    const CString name = group.GetGroupPropertyValueAt(keys[i]);
    if (i >= before)
      group.AddDefaultEvent(name, group.GetGroupColor());
    else if (group.GetDefaultEventNameAt(i) != name)
      group.SetDefaultEventAt(i, name, group.GetDefaultEventColorAt(i));
  }
  while (group.GetNumDefaultEventNames() > count) group.DeleteDefaultEventAt(group.GetNumDefaultEventNames() - 1);
}

// Rebuilds the list from the properties; a colour survives only where the same name, in any letter
// case, stood at the same index. If the keys give A, B, C and the events were A, C, then A keeps
// its colour while B and C both get `color`, since C stood at 1 and not at 2.
void CGroupKindDlg::PlaceNamedEvents(const char* const* keys, int count, COLORREF color) {
  CStatusGroup& group = *m_pGroup;
  // The list is emptied next, so the old names and colours have to be read from this copy.
  const CStatusGroup before = group;
  while (group.GetNumDefaultEventNames() > 0) group.DeleteDefaultEventAt(group.GetNumDefaultEventNames() - 1);
  for (int i = 0; i < count; ++i) {
    const CString name = group.GetGroupPropertyValueAt(keys[i]);
    const bool stood = i < before.GetNumDefaultEventNames() && before.GetDefaultEventNameAt(i).CompareNoCase(name) == 0;
    group.AddDefaultEvent(name, stood ? before.GetDefaultEventColorAt(i) : color);
  }
}

// The properties come first because PlaceNamedEvents reads the names from them, and the group
// colour last because it is taken from the event placed at 0; count must therefore be at least 1.
void CGroupKindDlg::KeepNamedEvents(const char* const* keys, const UINT* values, int count, COLORREF color) {
  CStatusGroup& group = *m_pGroup;
  for (int i = 0; i < count; ++i)
    group.AddGroupProperty(keys[i], GetGroupPropertyDesc(m_kind.groupId, keys[i]), KvtLoadString(values[i]));
  PlaceNamedEvents(keys, count, color);
  group.SetGroupColor(group.GetDefaultEventColorAt(0));
}

// ---- Dialog ----------------------------------------------------------------------------------------------

void CGroupKindDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Every kind's template has the name, description and visibility; the others as the kind has them.
  if (GetDlgItem(IDC_GRPEDIT_EVENTS)) DDX_Control(pDX, IDC_GRPEDIT_EVENTS, m_lstEvents);
  if (m_kind.numTraceTypes > 0) DDX_Control(pDX, IDC_GRPEDIT_CHANNEL, m_cmbChannel);
}

BOOL CGroupKindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A derived OnInitDialog goes on after this call returns, so it has to test m_bNoDefaults itself
  // before it fills its controls.
  if (m_bNoDefaults) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // 1.
  SendDlgItemMessage(IDC_GRPEDIT_NAME, EM_LIMITTEXT, kMaxNameLength);
  SetDlgItemText(IDC_GRPEDIT_NAME, m_pGroup->GetGroupName());
  SetDlgItemText(IDC_GRPEDIT_DESCRIPTION, m_pGroup->GetGroupDescription());
  // A visibility other than 1 shows as No, and GetGroupFromFields then stores it as 0.
  CheckRadioButton(IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO,
                   m_pGroup->GetGroupVisibility() == 1 ? IDC_GRPEDIT_VISIBLE_YES : IDC_GRPEDIT_VISIBLE_NO);
  // 2.
  if (m_kind.numTraceTypes > 0) {
    if (m_bNew) {
      // The box has to keep the order of m_channels, as entry 0 has a meaning of its own at OK.
      for (INT_PTR i = 0; i < m_channels.GetSize(); ++i) m_cmbChannel.AddString(m_channels[i]);
    } else {
      m_cmbChannel.AddString(ExistingChannelEntry());
      m_cmbChannel.EnableWindow(FALSE);
    }
    m_cmbChannel.SetCurSel(0);
  }
  if (!m_bNew) {
    SetDlgItemText(IDOK, KvtLoadString(kKindFinish));
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
  }
  // 3.
  if (m_lstEvents.GetSafeHwnd()) {
    // DoDataExchange attaches the list only where the template has one; without it there is no
    // window to fill.
    m_lstEvents.AddColumn(KvtLoadString(kKindNameTitle), kKindNameWidth, kKindColumnFormat);
    m_lstEvents.AddColumn(KvtLoadString(kKindColorTitle), kKindColorWidth, kKindColumnFormat);
    FillDefEventList();
  }
  // 4.
  if (m_bReadOnly) {
    SendDlgItemMessage(IDC_GRPEDIT_NAME, EM_SETREADONLY, TRUE);
    SendDlgItemMessage(IDC_GRPEDIT_DESCRIPTION, EM_SETREADONLY, TRUE);
    // The identifiers cover several templates, so some controls may be absent. Disabling the list
    // also keeps a double click from reaching OnEditDefEvent.
    for (int id : {IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_ADDEVENT, IDC_GRPEDIT_DELETEEVENT, IDC_GRPEDIT_VISIBLE_YES,
                   IDC_GRPEDIT_VISIBLE_NO, IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION, IDC_GRPEDIT_CHANNEL,
                   IDC_GRPEDIT_EVENTS, IDC_GRPEDIT_MONTAGES, IDC_GRPEDIT_CHANNELS})
      if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
  }
  return TRUE;
}

CString CGroupKindDlg::ExistingChannelEntry() const { return m_pGroup->GetGroupChannel(); }

void CGroupKindDlg::FillDefEventList() {
  KvtFillDefEventList(m_lstEvents, *m_pGroup, !m_kind.fixedRows, m_kind.maxListedEvents);
}

// ---- Default events --------------------------------------------------------------------------------------

void CGroupKindDlg::OnEditDefEvent() {
  // With fixed rows, row n is default event n. Otherwise row 0 stands for free text in the group
  // colour and row n is default event n - 1, so row 3 edits event 2.
  const int row = m_lstEvents.GetCurSel();
  if (row < 0) return;
  if (m_kind.fixedRows) {
    COLORREF color = m_pGroup->GetGroupColor();
    if (KvtChooseColor(color, this)) {
      if (row == 0) m_pGroup->SetGroupColor(color);
      const CString name = m_pGroup->GetDefaultEventNameAt(row);
      m_pGroup->SetDefaultEventAt(row, name, color);
      FillDefEventList();
      // The working copy still bears the name from the opening, because the name box is read only
      // at OK; that name finds the events here and in the two branches below.
      if (!m_bNew) RecolourGroupEventsContaining(m_pVSigFile, m_pGroup->GetGroupName(), name, color, m_kind.unit);
    }
  } else if (row == 0) {
    COLORREF color = m_pGroup->GetGroupColor();
    if (KvtChooseColor(color, this)) {
      m_pGroup->SetGroupColor(color);
      FillDefEventList();
      // Free text is judged by the working copy's current event names, so events renamed earlier
      // in this dialog are not taken for free text.
      if (!m_bNew) RecolourFreeTextEvents(m_pVSigFile, *m_pGroup, color, m_kind.unit);
    }
  } else {
    const int index = row - 1;
    CDefEventDlg dialog(m_pGroup.get(), index, this);
    if (dialog.DoModal() == IDOK) {
      // Read before SetDefaultEventAt overwrites it, since RenameGroupEvents finds the events by
      // the old name.
      const CString oldName = m_pGroup->GetDefaultEventNameAt(index);
      const CString newName = dialog.GetName();
      const COLORREF color = dialog.GetColor();
      m_pGroup->SetDefaultEventAt(index, newName, color);
      FillDefEventList();
      // The kinds that keep their event names in group properties keep the row's in step.
      if (m_kind.numRowKeys > 0) {
        KVT_ASSERT(index < m_kind.numRowKeys, m_kind.unit);
        // NameFixedEvents and PlaceNamedEvents take names from such properties; a row renamed
        // without its property would get the old name back when they next run on the group.
        if (index < m_kind.numRowKeys) m_pGroup->SetGroupPropertyAt(m_kind.rowKeys[index], newName);
      }
      if (!m_bNew) RenameGroupEvents(m_pVSigFile, m_pGroup->GetGroupName(), oldName, newName, color, m_kind.unit);
    }
  }
  m_lstEvents.SetCurSel(row);
}

// ---- Properties and help ---------------------------------------------------------------------------------

void CGroupKindDlg::OnViewGrpProps() {
  // Shows the working copy: a renamed row's property is already there, a name just typed in the
  // box is not.
  CViewGrpPropsDlg dialog(m_pGroup.get(), nullptr);
  dialog.DoModal();
}

void CGroupKindDlg::OnHelpbuttoneditgroup() { HelpFunction(nullptr, m_kind.helpTopic); }

BOOL CGroupKindDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbuttoneditgroup();
  return TRUE;
}

// ---- OK and Cancel ---------------------------------------------------------------------------------------

CString CGroupKindDlg::NameBoxText() const {
  CString name;
  GetDlgItemText(IDC_GRPEDIT_NAME, name);
  return name;
}

bool CGroupKindDlg::CheckNameAtOk() const { return CheckGroupNameAtOk(*m_pVSigFile, NameBoxText(), m_nGroupIndex); }

void CGroupKindDlg::GetGroupFromFields() {
  // The old group name is gone after this, so an override that finds events by it must do so
  // before calling this method.
  m_pGroup->SetGroupName(NameBoxText());
  m_pGroup->SetGroupVisibility(IsDlgButtonChecked(IDC_GRPEDIT_VISIBLE_YES) ? 1 : 0);
  CString description;
  GetDlgItemText(IDC_GRPEDIT_DESCRIPTION, description);
  m_pGroup->SetGroupDescription(description);
  // An existing group keeps its channel; its box is disabled and holds only the entry that
  // ExistingChannelEntry gave.
  if (!m_bNew || m_kind.numTraceTypes == 0) return;
  const int entry = m_cmbChannel.GetCurSel();
  CString label;
  // The label stays empty when nothing is selected or when entry 0 is the all-channels entry; the
  // group then gets kKindAnyChannel below, and any other entry gives its label with type 0.
  if (entry >= 0 && !(m_kind.allChannelsEntry && entry == 0)) m_cmbChannel.GetLBText(entry, label);
  // Without "<Alle>" a channel must be chosen; a group left without one gets none rather than a nameless one.
  if (!m_kind.allChannelsEntry) KVT_ASSERT(!label.IsEmpty(), m_kind.unit);
  if (m_kind.channelKey) m_pGroup->SetGroupPropertyAt(m_kind.channelKey, label);
  m_pGroup->SetGroupChannelAndType(label, label.IsEmpty() ? kKindAnyChannel : 0);
}

void CGroupKindDlg::OnOK() {
  // 1.
  if (m_bReadOnly) {
    // Nothing is written back, yet the dialog ends with IDOK, so the caller cannot conclude from
    // the result that the group changed.
    m_pGroup.reset();
    EndDialog(IDOK);
    return;
  }
  // 2. and 3.
  if (!CheckNameAtOk() || !CheckFieldsAtOk()) return;
  // 4.
  GetGroupFromFields();
  // 5.
  WriteBackGroup(m_pVSigFile, m_nGroupIndex, std::move(m_pGroup));
  // 6.
  EndDialog(IDOK);
}

void CGroupKindDlg::OnCancel() {
  // The changes made to an existing group's events cannot be taken back: the group is written as at OK.
  if (!m_bNew) {
    // A failed check keeps the dialog open on this way too, and a read-only dialog leaves through
    // OnOK without writing.
    OnOK();
    return;
  }
  // A new group has touched nothing in the recording so far, so dropping the working copy undoes
  // everything.
  m_pGroup.reset();
  EndDialog(IDCANCEL);
}
