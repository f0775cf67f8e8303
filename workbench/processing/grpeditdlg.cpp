/*
 * Edits one event group on a private copy and swaps it into a shared array only on OK. The dialog
 * base finds its recording montage in the constructor; SetWorkingGroup must then run before any
 * method that dereferences the copy. The free functions do the work on lists, colours and default
 * events with the group passed in, and many class methods forward to them with the dialog's own
 * members. OK runs the name checks, the subclass's GetGroupFromFields and the store in that order.
 * The event list is refilled from the group after an edit, addition or deletion, so the group, not
 * the list box, holds the data.
 */
#include "workbench/processing/grpeditdlg.h"

#include <cstring>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/prcconvert.h"
#include "workbench/recording/rectemplate.h"

namespace {

// Texts of the Workbench string table.
constexpr UINT kGroupEditNameTitle = 60091;
constexpr UINT kGroupEditColorTitle = 23144;
constexpr UINT kFreeText = 23362;
// Used as a format string with the limit as its one integer argument, so a changed text needs a
// matching placeholder.
constexpr UINT kEventLimit = 60133;
constexpr UINT kGroupEditNameMissing = 17111;
constexpr UINT kNameTaken = 17112;
constexpr UINT kGroupEditColumnFormat = 9;

}  // namespace

// The colour is written as the decimal COLORREF, whose low byte is red: pure red gives 255 after
// the byte 1, pure blue 16711680.
CString KvtSwatchLine(const char* text, COLORREF color) {
  CString line;
  line.Format("%s\t\x01%lu", text, static_cast<unsigned long>(color));
  return line;
}

const CLogicalMontage* KvtGroupMontageAt(const CRecordingMontage* recording, int row) {
  if (!recording || row < 0) return nullptr;
  if (row == 0) return recording;
  // With two reformatted montages, rows 0 to 2 are valid and row 3 gives null, which is what ends
  // the fill loop in KvtFillGroupMontages. Negative rows are gone by now, so the cast to UINT
  // cannot wrap.
  if (static_cast<UINT>(row) > recording->GetNumReformatedMontages()) return nullptr;
  return recording->GetReformatedMontageAt(row - 1);
}

bool KvtMontageHasLabel(const CLogicalMontage* montage, const char* label) {
  // A null montage fails the loop condition at once and so counts as having no such label.
  for (UINT c = 0; montage && c < montage->GetNumChannels(); ++c)
    if (CString(montage->GetLabel(c)).CompareNoCase(label) == 0) return true;
  return false;
}

void KvtFillGroupMontages(CListBoxEx& montages, CListBoxEx& channels, const CRecordingMontage* recording,
                          CStatusGroup& group, bool fallbackToRecording, int channelType) {
  montages.ResetContent();
  for (int row = 0; KvtGroupMontageAt(recording, row); ++row)
    montages.AddString(KvtGroupMontageAt(recording, row)->GetMontageName());
  int chosen = -1;
  const CString label = group.GetGroupChannel();
  for (int row = 0; row < montages.GetCount(); ++row) {
    const bool bold = KvtMontageHasLabel(KvtGroupMontageAt(recording, row), label);
    montages.BoldItem(row, bold);
    if (bold && chosen < 0) chosen = row;
  }
  // This choice can change the group: no channel here has its label, so KvtFillGroupChannels gives
  // it the first channel listed. If the type filter leaves no channel, the group keeps its label
  // and row 0 stays bold.
  if (chosen < 0 && fallbackToRecording && montages.GetCount() > 0) {
    chosen = 0;
    montages.BoldItem(0, 1);
  }
  // Must come before the channel fill, which reads the selection back. With -1 nothing is
  // selected, the channel list stays empty and the group is not touched.
  montages.SetCurSel(chosen);
  KvtFillGroupChannels(montages, channels, recording, group, channelType);
}

void KvtFillGroupChannels(CListBoxEx& montages, CListBoxEx& channels, const CRecordingMontage* recording,
                          CStatusGroup& group, int channelType) {
  channels.ResetContent();
  const CLogicalMontage* montage = KvtGroupMontageAt(recording, montages.GetCurSel());
  if (!montage) return;
  const CString label = group.GetGroupChannel();
  int chosen = -1;
  for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
    if (channelType >= 0 && montage->GetType(c) != static_cast<UINT>(channelType)) continue;
    // The row returned by AddString is kept rather than c, since the type filter makes them
    // differ: if only channels 2 and 3 pass, they are added as the first two rows.
    const int line = channels.AddString(montage->GetLabel(c));
    if (chosen < 0 && CString(montage->GetLabel(c)).CompareNoCase(label) == 0) chosen = line;
  }
  if (chosen >= 0) {
    channels.SetCurSel(chosen);
    return;
  }
  // Without this exit the code below would read row 0 of an empty list and overwrite the group's
  // label.
  if (channels.GetCount() == 0) return;
  channels.SetCurSel(0);
  CString first;
  channels.GetText(0, first);
  // Also reached when the montage does have the group's label but on a channel that the type
  // filter left out. Filling the list therefore modifies the group passed in, not just the
  // controls.
  group.SetGroupChannelAndType(first, 0);
  KvtHighlightGroupMontages(montages, recording, first);
}

void KvtHighlightGroupMontages(CListBoxEx& montages, const CRecordingMontage* recording, const char* label) {
  for (int row = 0; row < montages.GetCount(); ++row)
    montages.BoldItem(row, KvtMontageHasLabel(KvtGroupMontageAt(recording, row), label));
  montages.Invalidate();
}

void KvtTakeChosenChannel(CListBoxEx& montages, const CListBox& channels, const CRecordingMontage* recording,
                          CStatusGroup& group) {
  const int row = channels.GetCurSel();
  // GetCurSel gives a negative value when nothing is selected; the group then keeps its channel.
  if (row < 0 || montages.GetCurSel() < 0) return;
  CString label;
  channels.GetText(row, label);
  group.SetGroupChannelAndType(label, 0);
  KvtHighlightGroupMontages(montages, recording, label);
}

bool KvtChooseColor(COLORREF& color, CWnd* parent) {
  CColorDialog dialog(color, CC_RGBINIT, parent);
  // On cancel the caller's colour stays as it was.
  if (dialog.DoModal() != IDOK) return false;
  color = dialog.GetColor();
  return true;
}

void KvtShowEventLimit() {
  CString text;
  text.Format(KvtLoadString(kEventLimit), CStatusGroup::kMaxDefaultEvents);
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

bool KvtAddDefaultEvent(CStatusGroup& group, CWnd* parent, const std::function<bool()>& guard) {
  // The limit is tested first, so a full group neither asks the guard nor opens the dialog. The
  // group itself changes only after OK.
  if (group.GetNumDefaultEventNames() >= CStatusGroup::kMaxDefaultEvents) {
    KvtShowEventLimit();
    return false;
  }
  if (guard && !guard()) return false;
  CDefEventDlg dialog(&group, -1, parent);
  if (dialog.DoModal() != IDOK) return false;
  group.AddDefaultEvent(dialog.GetName(), dialog.GetColor());
  return true;
}

// The labels already in the array are kept and count both for the duplicate test and for the
// result. If the recording montage has "ECG" and a reformatted one "ecg", only "ECG" is added.
bool KvtFindGroupChannels(const CRecordingMontage* recording, const UINT* types, int numTypes, CStringArray& labels) {
  const auto collect = [&](const CLogicalMontage* montage) {
    for (UINT c = 0; montage && c < montage->GetNumChannels(); ++c) {
      bool wanted = false;
      for (int t = 0; t < numTypes; ++t) wanted = wanted || montage->GetType(c) == types[t];
      if (!wanted) continue;
      CString label = montage->GetLabel(c);
      if (!KvtIsLabelPresent(labels, label)) labels.Add(label);
    }
  };
  if (recording) {
    collect(recording);
    for (UINT r = 0; r < recording->GetNumReformatedMontages(); ++r)
      collect(recording->GetReformatedMontageAt(static_cast<int>(r)));
  }
  return labels.GetSize() > 0;
}

bool KvtIsLabelPresent(const CStringArray& labels, const char* label, int* position) {
  for (INT_PTR i = 0; i < labels.GetSize(); ++i) {
    if (labels[i].CompareNoCase(label) == 0) {
      // Written only on a match, so a caller must not read the position after a false result.
      if (position) *position = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

std::unique_ptr<CStatusGroup> KvtCreateDetectorGroup(const char* groupId, const char* source) {
  auto record = std::make_unique<tagKVTGROUP>();
  std::memset(record.get(), 0, sizeof(tagKVTGROUP));
  const HRESULT result = KvtGetDetectorGroupDefaults(groupId, record.get());
  KVT_ASSERT(result == S_OK, source);
  if (result != S_OK) return nullptr;
  // Stays null if the conversion delivers no group, so the result can be null even after a
  // successful query.
  CStatusGroup* group = nullptr;
  PrcCreateStatusGroupFromKvt(0, record.get(), nullptr, &group);
  return std::unique_ptr<CStatusGroup>(group);
}

void KvtFillDefEventList(CListBoxEx& list, const CStatusGroup& group, bool freeText, int maxEvents) {
  // Clearing the list also drops its selection, which is why the edit, add and delete commands
  // select a row again after a refill.
  list.ResetContent();
  if (freeText) {
    CString free;
    free.Format("<%s>", KvtLoadString(kFreeText));
    list.AddString(KvtSwatchLine(free, group.GetGroupColor()));
  }
  const int count = group.GetNumDefaultEventNames();
  // maxEvents limits the events only, not the free-text row: with five events, a limit of 2 and
  // freeText, the list has three rows.
  for (int i = 0; i < count && (maxEvents < 0 || i < maxEvents); ++i)
    list.AddString(KvtSwatchLine(group.GetDefaultEventNameAt(i), group.GetDefaultEventColorAt(i)));
}

BEGIN_MESSAGE_MAP(CGroupEditDlgBase, CDialog)
  ON_BN_CLICKED(IDC_GRPEDIT_HELP, OnHelpButton)
  ON_BN_CLICKED(IDC_GRPEDIT_PROPERTIES, OnViewGrpProps)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CGroupEditDlgBase::CGroupEditDlgBase(UINT templateId, CObArray* groups, int index, CWnd* parent, const char* source,
                                     const char* helpTopic)
    : CDialog(templateId, parent),
      m_pszSource(source),
      m_pszHelpTopic(helpTopic),
      m_pGroups(groups),
      m_nIndex(index < 0 ? -1 : index),
      m_bNewGroup(index < 0) {
  // The checks report through KVT_ASSERT, and the code after them still copes with a missing
  // parent, template or montage: m_pMontage then stays null and the montage and channel lists come
  // out empty.
  KVT_ASSERT(groups, source);
  auto* list = dynamic_cast<CEventGroupsEditDlg*>(parent);
  KVT_ASSERT(list, source);
  const CRecordingTemplate* recTemplate = list ? list->GetTemplate() : nullptr;
  const CPhysicalMontage* montage = recTemplate ? recTemplate->GetMontage() : nullptr;
  KVT_ASSERT(montage && montage->GetNumRecordingMontages() > 0, source);
  if (montage && montage->GetNumRecordingMontages() > 0) m_pMontage = montage->GetRecordingMontageAt(0);
  // An index equal to the size is refused too: with three groups, 0 to 2 can be edited and 3
  // throws.
  if (groups && index >= groups->GetSize()) AfxThrowInvalidArgException();
}

CGroupEditDlgBase::~CGroupEditDlgBase() = default;

void CGroupEditDlgBase::SetWorkingGroup(CStatusGroup* created) {
  if (m_bNewGroup) {
    m_pGroup.reset(created);
  } else {
    // When editing, the group passed in is not needed, but it is owned here and must be freed. A
    // caller can thus pass a defaults group in both cases.
    delete created;
    m_pGroup = std::make_unique<CStatusGroup>(*static_cast<const CStatusGroup*>(m_pGroups->GetAt(m_nIndex)));
  }
  // A kind whose defaults cannot be had still gets a group to show, so that the dialog can be closed.
  if (!m_pGroup) m_pGroup = std::make_unique<CStatusGroup>();
}

// The caller owns the raw pointer; handing it to SetWorkingGroup passes that ownership on.
CStatusGroup* CGroupEditDlgBase::CreateDetectorDefaults(const char* groupId) const {
  return KvtCreateDetectorGroup(groupId, m_pszSource).release();
}

bool CGroupEditDlgBase::FindChannels(const UINT* types, int numTypes) {
  return KvtFindGroupChannels(m_pMontage, types, numTypes, m_channels);
}

bool CGroupEditDlgBase::IsEntryPresent(const CStringArray& labels, const char* label, int* position) {
  return KvtIsLabelPresent(labels, label, position);
}

bool CGroupEditDlgBase::CheckGroupName() {
  CString name;
  GetDlgItemText(IDC_GRPEDIT_NAME, name);
  if (name.IsEmpty()) {
    ShowError(KvtLoadString(kGroupEditNameMissing));
    return false;
  }
  for (INT_PTR i = 0; i < m_pGroups->GetSize(); ++i) {
    // Skips the edited group itself, so that it can keep its name. For a new group m_nIndex is -1,
    // which matches no element, and every name is compared.
    if (i == m_nIndex) continue;
    const auto* other = static_cast<const CStatusGroup*>(m_pGroups->GetAt(i));
    if (other && other->GetGroupName().CompareNoCase(name) == 0) {
      ShowError(KvtLoadString(kNameTaken));
      return false;
    }
  }
  return true;
}

void CGroupEditDlgBase::StoreGroup() {
  if (m_bNewGroup) {
    m_pGroups->Add(m_pGroup.release());
  } else {
    // The old pointer is fetched before SetAt overwrites it, as the array does not free its
    // elements. Pointers to the old group held elsewhere are invalid after this.
    CObject* replaced = m_pGroups->GetAt(m_nIndex);
    m_pGroups->SetAt(m_nIndex, m_pGroup.release());
    delete replaced;
  }
  EndDialog(IDOK);
}

// A false from GetGroupFromFields may leave the working copy partly changed, but the array is
// untouched until StoreGroup.
void CGroupEditDlgBase::OnOK() {
  if (!CheckGroupName()) return;
  if (!GetGroupFromFields()) return;
  StoreGroup();
}

// As after StoreGroup, GetGroup returns null from here on.
void CGroupEditDlgBase::OnCancel() {
  m_pGroup.reset();
  EndDialog(IDCANCEL);
}

void CGroupEditDlgBase::InitNameFields(bool visibilityEditable) {
  // Limits what the user types, not the text set by code, so a longer stored name is still shown
  // in full.
  SendDlgItemMessage(IDC_GRPEDIT_NAME, EM_LIMITTEXT, kMaxNameLength);
  SetDlgItemText(IDC_GRPEDIT_NAME, m_pGroup->GetGroupName());
  SetDlgItemText(IDC_GRPEDIT_DESCRIPTION, m_pGroup->GetGroupDescription());
  CheckRadioButton(IDC_GRPEDIT_VISIBLE_YES, IDC_GRPEDIT_VISIBLE_NO,
                   m_pGroup->GetGroupVisibility() == 1 ? IDC_GRPEDIT_VISIBLE_YES : IDC_GRPEDIT_VISIBLE_NO);
  // Disabled radio buttons keep their check state, so ReadNameFields still reads the right
  // visibility from them.
  if (!visibilityEditable) {
    GetDlgItem(IDC_GRPEDIT_VISIBLE_YES)->EnableWindow(FALSE);
    GetDlgItem(IDC_GRPEDIT_VISIBLE_NO)->EnableWindow(FALSE);
  }
}

void CGroupEditDlgBase::ReadNameFields() {
  CString text;
  GetDlgItemText(IDC_GRPEDIT_NAME, text);
  m_pGroup->SetGroupName(text);
  GetDlgItemText(IDC_GRPEDIT_DESCRIPTION, text);
  m_pGroup->SetGroupDescription(text);
  m_pGroup->SetGroupVisibility(IsDlgButtonChecked(IDC_GRPEDIT_VISIBLE_YES) ? 1 : 0);
}

void CGroupEditDlgBase::FillDefEventList(CListBoxEx& list, bool freeText, int maxEvents) {
  KvtFillDefEventList(list, *m_pGroup, freeText, maxEvents);
}

void CGroupEditDlgBase::EditEventLine(CListBoxEx& list, bool freeText, int maxEvents) {
  const int line = list.GetCurSel();
  if (line < 0) return;
  // Rows and event indexes differ by one when the free-text row is there: row 3 is then event 2.
  const int first = freeText ? 1 : 0;
  if (line < first) {
    COLORREF color = m_pGroup->GetGroupColor();
    if (RunColorDlg(color)) {
      m_pGroup->SetGroupColor(color);
      FillDefEventList(list, freeText, maxEvents);
    }
  } else {
    CString name;
    COLORREF color = 0;
    if (RunDefEventDlg(line - first, name, color)) {
      m_pGroup->SetDefaultEventAt(line - first, name, color);
      FillDefEventList(list, freeText, maxEvents);
      // Receives the list row, free-text row included, not the event index. It is called on every
      // OK, even if only the colour changed, and after the refill.
      OnEventRenamed(line, name);
    }
  }
  list.SetCurSel(line);
}

void CGroupEditDlgBase::OnEventRenamed(int, const CString&) {}

void CGroupEditDlgBase::AddEventLine(CListBoxEx& list, bool freeText) {
  if (!KvtAddDefaultEvent(*m_pGroup, this)) return;
  // Refills without a limit, so that the event just appended is the last row and can be selected.
  FillDefEventList(list, freeText, -1);
  list.SetCurSel(list.GetCount() - 1);
}

void CGroupEditDlgBase::DeleteEventLine(CListBoxEx& list, bool freeText, bool selectLast) {
  const int first = freeText ? 1 : 0;
  const int line = list.GetCurSel();
  // One test covers both no selection (-1) and the free-text row, which is not an event.
  if (line < first) return;
  m_pGroup->DeleteDefaultEventAt(line - first);
  FillDefEventList(list, freeText, -1);
  // If the last event is gone, this selects the free-text row, or nothing in an empty list, where
  // the index is -1.
  if (selectLast) list.SetCurSel(list.GetCount() - 1);
}

void CGroupEditDlgBase::AddEventColumns(CListBoxEx& list, UINT nameWidth, UINT colorWidth) {
  list.AddColumn(KvtLoadString(kGroupEditNameTitle), nameWidth, kGroupEditColumnFormat);
  list.AddColumn(KvtLoadString(kGroupEditColorTitle), colorWidth, kGroupEditColumnFormat);
}

bool CGroupEditDlgBase::RunDefEventDlg(int index, CString& name, COLORREF& color) {
  CDefEventDlg dialog(m_pGroup.get(), index, this);
  if (dialog.DoModal() != IDOK) return false;
  name = dialog.GetName();
  color = dialog.GetColor();
  return true;
}

bool CGroupEditDlgBase::RunColorDlg(COLORREF& color) { return KvtChooseColor(color, this); }

void CGroupEditDlgBase::ShowEventLimit() { KvtShowEventLimit(); }

void CGroupEditDlgBase::ShowError(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }

void CGroupEditDlgBase::FillMontageList(bool fallbackToRecording) {
  KvtFillGroupMontages(m_lstMontages, m_lstChannels, m_pMontage, *m_pGroup, fallbackToRecording, m_nChannelListType);
}

void CGroupEditDlgBase::FillChannelList() {
  KvtFillGroupChannels(m_lstMontages, m_lstChannels, m_pMontage, *m_pGroup, m_nChannelListType);
}

void CGroupEditDlgBase::OnHelpButton() { HelpFunction(nullptr, m_pszHelpTopic); }

BOOL CGroupEditDlgBase::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}

void CGroupEditDlgBase::OnViewGrpProps() {
  // Shows the working copy, so text typed into the controls is missing until it has been read into
  // the copy.
  CViewGrpPropsDlg dialog(m_pGroup.get(), nullptr);
  dialog.DoModal();
}
