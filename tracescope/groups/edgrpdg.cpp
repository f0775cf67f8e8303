/*
 * Edits a group through a working copy, m_pGroup, which the constructor fills with new-group
 * values or from the recording's group and which OnOK moves back into the recording. The copy's
 * event-name type selects the mode: with 1 the default-event list supplies names and colours, with
 * 0 the group's single colour and, outside type 2, its name serve the events. For an existing
 * group, switching to one name and changing list rows alter the recording's events at once, so
 * those handlers call CheckGroupName first. Closing gives up m_pGroup, so nothing may use it
 * afterwards.
 */
#include "tracescope/groups/edgrpdg.h"

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/msgmap.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/grpevents.h"
#include "tracescope/groups/grpwriteback.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/eventgrpeditdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"

namespace {

// Passed to the assertions and to the functions that change the recording's events.
constexpr char kEditGroupUnit[] = "edgrpdg";
constexpr char kEditGroupTopic[] = "IDD_EDITGROUP";

// Texts: the review program's column titles, then Workbench's.
constexpr UINT kNameTitle = 5056;
constexpr UINT kColorTitle = 5060;
constexpr UINT kMontagesTitle = 60027;
constexpr UINT kChannelsTitle = 60028;
constexpr UINT kFinish = 60101;
constexpr UINT kNameClashes = 60102;
constexpr UINT kNameEmpty = 60103;
constexpr UINT kRenameAll = 60104;
constexpr UINT kClearDetectionNames = 60126;
constexpr UINT kSameNameText = 60139;
constexpr UINT kNoNameText = 60140;

// The shared template's default-event list is narrow: its colour column takes a fifth, so that its title
// shows whole.
constexpr UINT kNameWidth = 80;
constexpr UINT kColorWidth = 20;
constexpr UINT kGroupColumnFormat = 9;
// COLORREF keeps red in the lowest byte and green in the second, so this is pure green.
constexpr COLORREF kNewGroupColor = 0x00FF00;
constexpr UINT kNewGroupAccess = 7;

// The kinds whose events never take their names from a list.
const char* const kFixedNameKinds[] = {StsGroupId::kAnnotation, StsGroupId::kCalibrationLabel,
                                       StsGroupId::kTracesAsObserved, StsGroupId::kBookmark,
                                       "84ADC1B5-45A8-4264-9AB9-F4B33127019A"};

// The bookmark group's first two default events stay.
constexpr int kKeptBookmarkEvents = 2;

// Ignores case for group IDs and names alike: "Arousal" and "AROUSAL" count as the same name.
bool SameGroupText(const CString& a, const char* b) { return a.CompareNoCase(b) == 0; }

void ShowGroupError(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }

}  // namespace

// The edit button and a double click on a row share one handler. The extent and visibility radios
// and the description have no entry, so changing them does not touch the working copy while the
// dialog is open.
BEGIN_MESSAGE_MAP(CEditGroupDlg, CDialog)
  ON_BN_CLICKED(IDC_GRPEDIT_ALLCHANNELS, OnAllChannels)
  ON_BN_CLICKED(IDC_GRPEDIT_ANYCHANNEL, OnAnyChannel)
  ON_BN_CLICKED(IDC_GRPEDIT_ONECHANNEL, OnSpecChannel)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_MONTAGES, OnMontagesChange)
  ON_LBN_SELCHANGE(IDC_GRPEDIT_CHANNELS, OnChannelsChange)
  ON_EN_CHANGE(IDC_GRPEDIT_NAME, OnGroupNameChange)
  ON_BN_CLICKED(IDC_GRPEDIT_SAMENAME, OnSameName)
  ON_BN_CLICKED(IDC_GRPEDIT_NAMELIST, OnNameFromList)
  ON_BN_CLICKED(IDC_GRPEDIT_CHANGECOLOR, OnColorChange)
  ON_BN_CLICKED(IDC_GRPEDIT_ADDEVENT, OnAddDefEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_EDITEVENT, OnEditDefEvent)
  ON_LBN_DBLCLK(IDC_GRPEDIT_EVENTS, OnEditDefEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_DELETEEVENT, OnDeleteDefEvent)
  ON_BN_CLICKED(IDC_GRPEDIT_PROPERTIES, OnViewGrpProps)
  ON_BN_CLICKED(IDC_GRPEDIT_HELP, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEditGroupDlg::CEditGroupDlg(CVSigFile* recording, int position, int readOnly, CWnd* parent)
    : CDialog(IDD, parent),
      m_pVSigFile(recording),
      m_nPosition(position < 0 ? -1 : position),
      m_pGroup(std::make_unique<CStatusGroup>(kvtgroupid::kGeneral, "", "", 3, 0, 0, static_cast<UINT>(-1), "",
                                              kNewGroupColor, kNewGroupAccess, 1, 0)),
      m_bReadOnly(readOnly),
      m_bNew(position < 0) {
  // The conditions are tested again after the assertions, so the constructor itself does not
  // dereference a null recording or montage if an assertion returns.
  KVT_ASSERT(recording, kEditGroupUnit);
  const CPhysicalMontage* physical = recording ? recording->GetPhysicalMontage() : nullptr;
  KVT_ASSERT(physical && physical->GetNumRecordingMontages() > 0, kEditGroupUnit);
  if (physical && physical->GetNumRecordingMontages() > 0) m_pRecMontage = physical->GetRecordingMontageAt(0);
  // An existing group's copy; a position outside the order raises the invalid-argument exception.
  if (!m_bNew && recording) *m_pGroup = *recording->GetOrderedGroupAt(m_nPosition);
  // Starts equal to the group colour, so OnOK sees no colour change until one is chosen.
  m_lastColor = m_pGroup->GetGroupColor();
}

CEditGroupDlg::~CEditGroupDlg() = default;

// Returns the recording's own group object, not the working copy. The event filters compare
// item.GetGroup() with this pointer, and the address of m_pGroup would match none of the
// recording's events. A new group has no such object yet, hence null.
const CStatusGroup* CEditGroupDlg::RecordingGroup() const {
  return m_bNew ? nullptr : m_pVSigFile->GetOrderedGroupAt(m_nPosition);
}

void CEditGroupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPEDIT_EVENTS, m_lstDefEvents);
  DDX_Control(pDX, IDC_GRPEDIT_MONTAGES, m_lstMontages);
  DDX_Control(pDX, IDC_GRPEDIT_CHANNELS, m_lstChannels);
  DDX_Control(pDX, IDC_GRPEDIT_COLOR, m_colorBox);
  // The exchange can run more than once, and m_bColumns keeps the columns from being added again.
  // The DDX_Control calls must come first, since they attach the list window that AddColumn works
  // on.
  if (!pDX->m_bSaveAndValidate && !m_bColumns) {
    m_bColumns = true;
    m_lstDefEvents.AddColumn(KvtLoadString(kNameTitle), kNameWidth, kGroupColumnFormat);
    m_lstDefEvents.AddColumn(KvtLoadString(kColorTitle), kColorWidth, kGroupColumnFormat);
    FillDefEventList();
  }
}

// The base call has to come first: it runs DoDataExchange, which attaches the lists and the colour
// box used below. Later steps deliberately override earlier ones, so their order matters, above
// all for the OK button.
BOOL CEditGroupDlg::OnInitDialog() {
  // 1.
  CDialog::OnInitDialog();
  // 2.
  m_lstMontages.AddColumn(KvtLoadString(kMontagesTitle), 100, kGroupColumnFormat);
  m_lstChannels.AddColumn(KvtLoadString(kChannelsTitle), 100, kGroupColumnFormat);
  // The limit applies to what the user types; a longer name set from the group on the next line is
  // not cut.
  SendDlgItemMessage(IDC_GRPEDIT_NAME, EM_LIMITTEXT, kMaxNameLength);
  SetDlgItemText(IDC_GRPEDIT_NAME, m_pGroup->GetGroupName());
  SetDlgItemText(IDC_GRPEDIT_DESCRIPTION, m_pGroup->GetGroupDescription());
  // 3.
  CheckRadioButton(IDC_GRPEDIT_WITHDURATION, IDC_GRPEDIT_NODURATION,
                   m_pGroup->GetGroupExtent() == 1 ? IDC_GRPEDIT_WITHDURATION : IDC_GRPEDIT_NODURATION);
  GetDlgItem(IDC_GRPEDIT_EVENTNAME)->EnableWindow(FALSE);
  // 4.
  UpdateChannelTypeSelection();
  // 5.
  const UINT type = m_pGroup->GetGroupType();
  if (m_pGroup->GetGroupEventNameType() == 1) {
    // In list mode the colour is changed through row 0 of the list, so the separate colour box and
    // its button are out of use.
    m_colorBox.ShowWindow(SW_HIDE);
    CheckDlgButton(IDC_GRPEDIT_NAMELIST, BST_CHECKED);
    GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(FALSE);
    FillDefEventList();
  } else {
    CheckDlgButton(IDC_GRPEDIT_SAMENAME, BST_CHECKED);
    EnableDefEventButtons(false);
    // Type 2 groups give their events an empty name in this mode, so the box stays blank for them.
    if (type != 2) SetDlgItemText(IDC_GRPEDIT_EVENTNAME, m_pGroup->GetGroupName());
    m_colorBox.SetColor(m_pGroup->GetGroupColor());
  }
  // 6.
  CheckRadioButton(IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO,
                   m_pGroup->GetGroupVisibility() == 1 ? IDC_GRPEDIT_VISIBLE_YES : IDC_GRPEDIT_VISIBLE_NO);
  // 7.
  const int channelControls[] = {IDC_GRPEDIT_ALLCHANNELS, IDC_GRPEDIT_ANYCHANNEL, IDC_GRPEDIT_ONECHANNEL,
                                 IDC_GRPEDIT_MONTAGES, IDC_GRPEDIT_CHANNELS, IDC_GRPEDIT_WITHDURATION,
                                 IDC_GRPEDIT_NODURATION};
  if (m_bReadOnly) {
    GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(FALSE);
    SendDlgItemMessage(IDC_GRPEDIT_NAME, EM_SETREADONLY, TRUE);
    SendDlgItemMessage(IDC_GRPEDIT_DESCRIPTION, EM_SETREADONLY, TRUE);
    EnableDefEventButtons(false);
    // Read-only disables the channel and extent controls even for a new group, while the other
    // branch leaves them usable there.
    for (int id : channelControls) GetDlgItem(id)->EnableWindow(FALSE);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    for (int id : {IDC_GRPEDIT_SAMENAME, IDC_GRPEDIT_NAMELIST, IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO})
      GetDlgItem(id)->EnableWindow(FALSE);
  } else {
    // An existing group keeps its extent and channel.
    for (int id : channelControls) GetDlgItem(id)->EnableWindow(m_bNew ? TRUE : FALSE);
  }
  // 8.
  if (!m_bNew) {
    // Must follow the read-only step, which disables OK. With Cancel hidden, an existing group
    // opened read-only would otherwise have no button to close it; OnOK then leaves without
    // writing. A new group opened read-only keeps Cancel instead.
    SetDlgItemText(IDOK, KvtLoadString(kFinish));
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
  }
  // 9.
  if (type == 0 || type == 1 || type == 4 || type == 5) {
    // Types 2 and 3, which OnSameName and OnOK treat separately, are not in this test and so keep
    // the naming and visibility choices unless another step disables them.
    for (int id : {IDC_GRPEDIT_SAMENAME, IDC_GRPEDIT_NAMELIST, IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO})
      GetDlgItem(id)->EnableWindow(FALSE);
  }
  // 10.
  for (const char* kind : kFixedNameKinds) {
    // These kinds lose the naming choice alone; the visibility radios are left as the steps above
    // set them.
    if (!SameGroupText(m_pGroup->GetGroupID(), kind)) continue;
    GetDlgItem(IDC_GRPEDIT_SAMENAME)->EnableWindow(FALSE);
    GetDlgItem(IDC_GRPEDIT_NAMELIST)->EnableWindow(FALSE);
  }
  // 11.
  SetDlgItemText(IDC_GRPEDIT_SAMENAME, KvtLoadString(type == 2 ? kNoNameText : kSameNameText));
  return TRUE;
}

// ---- Lists -----------------------------------------------------------------------------------------------

void CEditGroupDlg::FillDefEventList() {
  // Row 0 stands for the group's own colour and row n for default event n - 1, an offset that
  // OnEditDefEvent and OnDeleteDefEvent rely on. In one-name mode the list is emptied.
  if (m_pGroup->GetGroupEventNameType() == 1)
    KvtFillDefEventList(m_lstDefEvents, *m_pGroup, true, -1);
  else
    m_lstDefEvents.ResetContent();
}

void CEditGroupDlg::UpdateChannelTypeSelection() {
  // One channel: the montages bold where they hold the label, the first of them chosen (none when no
  // montage holds it), then its channels as OnMontagesChange fills them.
  KvtShowEventGroupChannel(*this, m_lstMontages, m_lstChannels, m_pRecMontage, *m_pGroup);
}

// ---- Channel choice --------------------------------------------------------------------------------------

void CEditGroupDlg::OnAllChannels() {
  // Channel type -1 means all channels, -2 any channel and 0 one named channel. The first two
  // carry no label. Each handler changes the working copy first, because the refresh that follows
  // shows what the copy holds.
  m_pGroup->SetGroupChannelAndType("", static_cast<UINT>(-1));
  UpdateChannelTypeSelection();
}

void CEditGroupDlg::OnAnyChannel() {
  m_pGroup->SetGroupChannelAndType("", static_cast<UINT>(-2));
  UpdateChannelTypeSelection();
}

void CEditGroupDlg::OnSpecChannel() {
  // The label is worked out while the group still has its previous channel type, since the
  // argument is evaluated before the call that sets type 0.
  m_pGroup->SetGroupChannelAndType(KvtOneChannelLabel(*m_pGroup, m_pRecMontage), 0);
  UpdateChannelTypeSelection();
}

void CEditGroupDlg::OnMontagesChange() {
  KvtFillGroupChannels(m_lstMontages, m_lstChannels, m_pRecMontage, *m_pGroup, -1);
}

void CEditGroupDlg::OnChannelsChange() {
  KvtTakeChosenChannel(m_lstMontages, m_lstChannels, m_pRecMontage, *m_pGroup);
}

// ---- Group name ------------------------------------------------------------------------------------------

CString CEditGroupDlg::NameBoxText() const {
  // Reads what is typed now. The working copy's name can still be the old one, and OnOK compares
  // the two to detect a rename.
  CString name;
  GetDlgItemText(IDC_GRPEDIT_NAME, name);
  return name;
}

bool CEditGroupDlg::IsNameTaken(const CString& name) const { return IsGroupNameTaken(*m_pVSigFile, name, m_nPosition); }

void CEditGroupDlg::OnGroupNameChange() {
  const CString name = NameBoxText();
  // The clash is followed in list mode as well: the event operations of list mode ask for it.
  m_bNameClash = IsNameTaken(name);
  // In list mode the event-name box stays empty, as OnNameFromList left it.
  if (m_pGroup->GetGroupEventNameType() == 1) return;
  if (m_pGroup->GetGroupType() != 2) SetDlgItemText(IDC_GRPEDIT_EVENTNAME, name);
}

bool CEditGroupDlg::CheckGroupName() {
  // A new group has no events in the recording that a bad name could affect, so it may be worked
  // on unnamed; OnOK checks its name through CheckGroupNameAtOk.
  if (m_bNew) return true;
  const CString name = NameBoxText();
  if (name.IsEmpty()) {
    ShowGroupError(KvtLoadString(kNameEmpty));
    return false;
  }
  // Uses the result of the last OnGroupNameChange instead of searching the recording again.
  if (m_bNameClash) {
    CString text;
    // The loaded text is itself the format string, so it may contain one string placeholder for
    // the name and no other.
    text.Format(KvtLoadString(kNameClashes), name.GetString());
    ShowGroupError(text);
    return false;
  }
  return true;
}

// ---- Event naming ----------------------------------------------------------------------------------------

void CEditGroupDlg::SetNamingRadios(bool sameName) {
  // CheckDlgButton does not clear the other radio of a pair, so both are set and exactly one ends
  // up checked.
  CheckDlgButton(IDC_GRPEDIT_SAMENAME, sameName ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_GRPEDIT_NAMELIST, sameName ? BST_UNCHECKED : BST_CHECKED);
}

// A refused switch puts the radios back to the mode the working copy is in: a radio clicked again while
// its mode is the chosen one stays checked.
void CEditGroupDlg::RestoreNamingRadios() { SetNamingRadios(m_pGroup->GetGroupEventNameType() == 0); }

void CEditGroupDlg::EnableDefEventButtons(bool enable) {
  for (int id : {IDC_GRPEDIT_ADDEVENT, IDC_GRPEDIT_EDITEVENT, IDC_GRPEDIT_DELETEEVENT})
    GetDlgItem(id)->EnableWindow(enable ? TRUE : FALSE);
}

void CEditGroupDlg::OnSameName() {
  // 1.
  if (!CheckGroupName()) {
    RestoreNamingRadios();
    return;
  }
  // 2.
  const CString name = NameBoxText();
  const bool detection = m_pGroup->GetGroupType() == 2;
  if (!m_bNew) {
    // The question is skipped when the events already look as wanted. With one default event
    // "Arousal", "arousal" in the name box, an unchanged colour and a type other than 2, nothing
    // is asked or replaced. A second default event or a changed colour leads to the question, and
    // type 2 always does.
    const bool alreadyNamed = m_pGroup->GetNumDefaultEventNames() == 1 &&
                              SameGroupText(m_pGroup->GetDefaultEventNameAt(0), name) && !detection &&
                              m_pGroup->GetGroupColor() == m_lastColor;
    if (!alreadyNamed) {
      // Declining leaves both the events and the working copy as they were, so putting the radios
      // back is enough.
      if (!AskBeforeGroupEvents(KvtLoadString(detection ? kClearDetectionNames : kRenameAll), name)) {
        RestoreNamingRadios();
        return;
      }
      const CStatusGroup* group = RecordingGroup();
      const COLORREF color = m_pGroup->GetGroupColor();
      const CString eventName = detection ? CString() : name;
      // Changes the recording's events immediately, not at OK. The filter goes by group identity,
      // so events are included whatever names they bear.
      ReplaceGroupEvents(
          m_pVSigFile, [group](const CStatusItem& item) { return item.GetGroup() == group; },
          [&](CStatusItem& copy) {
            copy.SetColor(color);
            copy.SetName(eventName);
          },
          kEditGroupUnit);
      // The events now have this colour, so OnOK need not recolour them again unless another
      // colour is chosen.
      m_lastColor = color;
    }
  }
  // 3.
  SetNamingRadios(true);
  EnableDefEventButtons(false);
  GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(TRUE);
  // The working copy changes mode only here, after the check and the question have passed, so a
  // refusal above finds it in its old mode.
  m_listedEvents.ChooseOneName(*m_pGroup);
  m_lstDefEvents.ResetContent();
  m_colorBox.SetColor(m_pGroup->GetGroupColor());
  m_colorBox.ShowWindow(SW_SHOW);
  // Has to come after the mode change: while the copy is in list mode this call returns before
  // filling the event-name box.
  OnGroupNameChange();
}

void CEditGroupDlg::OnNameFromList() {
  // 1.
  if (!CheckGroupName()) {
    RestoreNamingRadios();
    return;
  }
  // 2.
  SetNamingRadios(false);
  EnableDefEventButtons(true);
  GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(FALSE);
  // 3.
  CString name;
  // The event-name box is blank for type 2, so the group name is used there. For other types the
  // box must be read before it is cleared below.
  if (m_pGroup->GetGroupType() == 2)
    name = NameBoxText();
  else
    GetDlgItemText(IDC_GRPEDIT_EVENTNAME, name);
  SetDlgItemText(IDC_GRPEDIT_EVENTNAME, "");
  // Comes before the refill, which empties the list unless the working copy is in list mode. No
  // event of the recording is changed here, unlike in OnSameName.
  m_listedEvents.ChooseList(*m_pGroup, name, m_colorBox.GetColor());
  // 4.
  FillDefEventList();
  m_colorBox.ShowWindow(SW_HIDE);
}

// ---- Group colour and default events ---------------------------------------------------------------------

void CEditGroupDlg::OnColorChange() {
  if (!CheckGroupName()) return;
  COLORREF color = m_colorBox.GetColor();
  if (!KvtChooseColor(color, this)) return;
  m_colorBox.SetColor(color);
  m_lastColor = m_pGroup->GetGroupColor();
  // Changes just the working copy, whereas a new colour for row 0 of the list reaches an existing
  // group's events at once.
  m_pGroup->SetGroupColor(color);
}

void CEditGroupDlg::OnAddDefEvent() {
  // The name check is handed over as a callback, to be run by KvtAddDefaultEvent; when that
  // returns false, list and selection stay as they are.
  if (!KvtAddDefaultEvent(*m_pGroup, this, [this] { return CheckGroupName(); })) return;
  FillDefEventList();
  m_lstDefEvents.SetCurSel(m_lstDefEvents.GetCount() - 1);
}

void CEditGroupDlg::OnEditDefEvent() {
  const int row = m_lstDefEvents.GetCurSel();
  // GetCurSel gives -1 when no row is chosen. The test comes first, so no name error appears when
  // there is nothing to edit.
  if (row < 0 || !CheckGroupName()) return;
  if (row == 0) {
    COLORREF color = m_pGroup->GetGroupColor();
    if (KvtChooseColor(color, this)) {
      m_lastColor = m_pGroup->GetGroupColor();
      m_pGroup->SetGroupColor(color);
      FillDefEventList();
      // A new group has no events in the recording yet, so the change stays in the working copy.
      if (!m_bNew) RecolourFreeTextEvents(m_pVSigFile, *m_pGroup, color, kEditGroupUnit);
    }
  } else {
    const int index = row - 1;
    CDefEventDlg dialog(m_pGroup.get(), index, this);
    if (dialog.DoModal() == IDOK) {
      // The old name must be copied before SetDefaultEventAt overwrites it, because
      // RenameGroupEvents needs it to find the events. For row 3 the index is 2, the third default
      // event.
      const CString oldName = m_pGroup->GetDefaultEventNameAt(index);
      m_pGroup->SetDefaultEventAt(index, dialog.GetName(), dialog.GetColor());
      FillDefEventList();
      // The group name passed on is the working copy's, not the text of the name box, where a new
      // name may still be waiting for OK.
      if (!m_bNew)
        RenameGroupEvents(m_pVSigFile, m_pGroup->GetGroupName(), oldName, dialog.GetName(), dialog.GetColor(),
                          kEditGroupUnit);
    }
  }
  // Refilling loses the selection, so the row is chosen again; after a cancelled dialog this
  // changes nothing.
  m_lstDefEvents.SetCurSel(row);
}

void CEditGroupDlg::OnDeleteDefEvent() {
  const int row = m_lstDefEvents.GetCurSel();
  // Covers both no selection (-1) and the free-text row (0), which is no default event and cannot
  // be deleted.
  if (row <= 0) {
    Beep(300, 100);
    return;
  }
  if (!CheckGroupName()) return;
  // Rows start at 1 for default events, so rows 1 and 2 of the bookmark group are refused, while
  // row 3, index 2, can go.
  if (SameGroupText(m_pGroup->GetGroupID(), StsGroupId::kBookmark) && row <= kKeptBookmarkEvents) {
    Beep(300, 100);
    return;
  }
  // The last argument is false for a new group, which has no events in the recording to delete.
  // The list is refilled only when the deletion went through.
  if (DeleteDefaultEventAndItsEvents(m_pVSigFile, *m_pGroup, row - 1, !m_bNew)) FillDefEventList();
}

// ---- Properties and help ---------------------------------------------------------------------------------

void CEditGroupDlg::OnViewGrpProps() {
  // Receives the working copy, so changes already made in it show before OK.
  CViewGrpPropsDlg dialog(m_pGroup.get(), nullptr);
  dialog.DoModal();
}

void CEditGroupDlg::OnHelpButton() { HelpFunction(nullptr, kEditGroupTopic); }

BOOL CEditGroupDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  // TRUE reports the F1 request as handled.
  return TRUE;
}

// ---- OK and Cancel ---------------------------------------------------------------------------------------

void CEditGroupDlg::OnOK() {
  // 1.
  if (m_bReadOnly) {
    // Nothing is written back in read-only mode: the copy is dropped, though the caller still gets
    // IDOK.
    m_pGroup.reset();
    EndDialog(IDOK);
    return;
  }
  // 2. and 3.
  const CString name = NameBoxText();
  // Checks new groups too, which CheckGroupName lets through. A refusal returns before anything is
  // written and leaves the dialog open.
  if (!CheckGroupNameAtOk(*m_pVSigFile, name, m_nPosition)) return;
  // 4. Only what changes for the events: the colour, and the name of an ordinary group's events.
  if (!m_bNew && m_pGroup->GetGroupEventNameType() == 0) {
    // This must run before the fields are read into the working copy: the copy's name is still the
    // old one here, and afterwards the comparison with the typed name would find no difference.
    // List mode is left out because its row edits have already reached the events.
    const UINT type = m_pGroup->GetGroupType();
    const COLORREF color = m_pGroup->GetGroupColor();
    const bool recolour = color != m_lastColor;
    // With type 3 and an unchanged colour, going from "Apnea" to "Apnea 2" gives recolour false
    // and rename true, so the events are replaced. Going to "APNEA" gives false for both, and they
    // stay.
    const bool rename = type == 3 && !SameGroupText(m_pGroup->GetGroupName(), name);
    if (recolour || rename) {
      const CStatusGroup* group = RecordingGroup();
      ReplaceGroupEvents(
          m_pVSigFile, [group](const CStatusItem& item) { return item.GetGroup() == group; },
          [&](CStatusItem& copy) {
            copy.SetColor(color);
            // Type 3 events get the group name even when just the colour changed; events of other
            // types keep theirs.
            if (type == 3) copy.SetName(name);
          },
          kEditGroupUnit);
    }
  }
  // 5.
  KvtReadEventGroupFields(*this, m_lstChannels, m_colorBox.GetColor(), *m_pGroup);
  // 6. The recording takes the working copy over.
  WriteBackGroup(m_pVSigFile, m_nPosition, std::move(m_pGroup));
  // 7.
  EndDialog(IDOK);
}

void CEditGroupDlg::OnCancel() {
  // The changes made to an existing group's events cannot be taken back: the group is written as at OK.
  if (!m_bNew) {
    // OnOK's rules apply in full: a refused name keeps the dialog open, read-only closes without
    // writing, and the caller gets IDOK rather than IDCANCEL.
    OnOK();
    return;
  }
  // A new group exists only as this copy, so dropping it leaves the recording unchanged.
  m_pGroup.reset();
  EndDialog(IDCANCEL);
}
