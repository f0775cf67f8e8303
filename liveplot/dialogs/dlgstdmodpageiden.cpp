/*
 * The first wizard page lets the user name the graph and choose its source through one of three
 * panels: channel, event or property. All three are built from the stored choices on each
 * activation, and the data type combo box decides which one is visible. Store reads the live
 * controls of the chosen panel, so it has to run before DestroyPanels, and CheckSource needs both
 * the stored result and the panels. OnWizardNext therefore stores, checks and only then destroys.
 * The property panel reuses the event panel's group and event handling and fills its own list
 * through OnGroupFilled.
 */
#include "liveplot/dialogs/dlgstdmodpageiden.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "liveplot/dialogs/dlgstdmodpropsheet.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kIdenHelpTopic[] = "IDD_STDMODULE_IDEN";
constexpr char kIdenUnit[] = "DlgStdModPageIden";
// Consecutive string ids, loaded as base plus index. The combo box index is itself the stored data
// type, so the order of these texts must match the data type values.
constexpr UINT kIdenDataTypes = 41469;  // "Kanal", "Ereignis", "Eigenschaften"
constexpr UINT kIdenColumnTitles = 41355;  // "Bezeichnung", "Typ", "Frequenz"
constexpr int kIdenColumnWidths[] = {85, 45, 65};
constexpr UINT kIdenNoChannel = 41401;
constexpr UINT kIdenNoEvent = 41372;
constexpr UINT kIdenNoProperty = 41373;

// The dialog's combo box or list box of that id, attached to the control object the first time.
template <class Control>
Control* Attached(Control& control, CWnd& dialog, int id) {
  // An MFC object can be attached to only one window and only once, so later calls reuse the
  // existing attachment.
  if (control.m_hWnd == nullptr) control.SubclassDlgItem(static_cast<UINT>(id), &dialog);
  return &control;
}

// This asks the window directly, so it works from const methods and before a control object is
// attached. The result is -1 both for a missing control and for a combo box without a selection.
int Selection(const CWnd& dialog, int id) {
  const HWND combo = ::GetDlgItem(dialog.m_hWnd, id);
  return combo != nullptr ? static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0)) : -1;
}

// The message selects the kind of control, CB_GETCOUNT for a combo box or LB_GETCOUNT for a list
// box. A missing control counts as empty.
int Count(const CWnd& dialog, int id, UINT message) {
  const HWND control = ::GetDlgItem(dialog.m_hWnd, id);
  return control != nullptr ? static_cast<int>(::SendMessage(control, message, 0, 0)) : 0;
}

}  // namespace

// ---- Channel panel -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgStdModPageIdenChan, lpdialogs::CStdModPanel)
  ON_CBN_SELCHANGE(CDlgStdModPageIdenChan::kMontages, OnMontageChange)
END_MESSAGE_MAP()

CDlgStdModPageIdenChan::CDlgStdModPageIdenChan(CSigFileManager* manager, int montageIndex, int channelIndex)
    : CStdModPanel(IDD), m_pManager(manager), m_nMontageIndex(montageIndex), m_nChannelIndex(channelIndex) {}

BOOL CDlgStdModPageIdenChan::OnInitDialog() {
  CStdModPanel::OnInitDialog();
  // The list has to be attached before its style and columns can be set. The columns are created
  // even without a manager, which leaves an empty table.
  m_channels.SubclassDlgItem(kChannels, this);
  m_channels.SetExtendedStyle(m_channels.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int c = 0; c < 3; ++c)
    m_channels.InsertColumn(c, KvtLoadString(kIdenColumnTitles + static_cast<UINT>(c)), LVCFMT_LEFT,
                            kIdenColumnWidths[c]);
  if (m_pManager == nullptr) return TRUE;
  CComboBox* montages = Attached(m_montages, *this, kMontages);
  montages->AddString(m_pManager->GetRecordingMontageName());
  const int reformatted = static_cast<int>(m_pManager->GetNumReformatedMontages());
  for (int k = 0; k < reformatted; ++k) montages->AddString(m_pManager->GetReformatedMontageName(static_cast<UINT>(k)));
  // Index 0 is the recording montage and reformatted montage k has index k + 1. With two
  // reformatted montages 0 to 2 are valid, hence the <=, and a stored 3 falls back to 0.
  const int montage = m_nMontageIndex >= 0 && m_nMontageIndex <= reformatted ? m_nMontageIndex : 0;
  montages->SetCurSel(montage);
  FillChannels(montage);
  m_channels.SetFocus();
  // A stored index of -1 or one past the last row selects nothing, and Next is then refused until
  // the user picks a channel.
  if (m_nChannelIndex >= 0 && m_nChannelIndex < m_channels.GetItemCount()) {
    m_channels.SetItemState(m_nChannelIndex, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_channels.EnsureVisible(m_nChannelIndex, FALSE);
  }
  // FALSE tells the dialog manager that the focus was already set here.
  return FALSE;
}

// Rows are inserted in channel order, so a row number is the channel index that GetSelectedChannel
// returns. Sorting this list would break that link.
void CDlgStdModPageIdenChan::FillChannels(int montage) {
  m_channels.DeleteAllItems();
  if (m_pManager == nullptr || montage < 0) return;
  const int channels = static_cast<int>(m_pManager->GetNumChannels(montage));
  for (int c = 0; c < channels; ++c) {
    // The row must exist before the texts of its other columns can be set.
    m_channels.InsertItem(c, m_pManager->GetChannelLabel(montage, c));
    m_channels.SetItemText(c, 1, KvtGetTraceTypeName(static_cast<UINT>(m_pManager->GetChannelType(montage, c))));
    CString frequency;
    frequency.Format("%d", m_pManager->GetChannelFrequency(montage, c));
    m_channels.SetItemText(c, 2, frequency);
  }
}

// Refilling discards the selected row, since a channel index is only meaningful within its
// montage.
void CDlgStdModPageIdenChan::OnMontageChange() { FillChannels(GetSelectedMontage()); }

int CDlgStdModPageIdenChan::GetSelectedMontage() const { return Selection(*this, kMontages); }

int CDlgStdModPageIdenChan::GetSelectedChannel() const {
  // The search starts before the first row and returns the first selected one, or -1 if there is
  // none.
  return m_channels.m_hWnd != nullptr ? m_channels.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// ---- Event panel -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgStdModPageIdenEvnt, lpdialogs::CStdModPanel)
  ON_CBN_SELCHANGE(CDlgStdModPageIdenEvnt::kGroups, OnGroupChange)
  ON_CBN_SELCHANGE(CDlgStdModPageIdenProp::kGroups, OnGroupChange)
  ON_BN_CLICKED(CDlgStdModPageIdenEvnt::kSelectAll, OnSelectAll)
  ON_BN_CLICKED(CDlgStdModPageIdenProp::kSelectAll, OnSelectAll)
END_MESSAGE_MAP()

CDlgStdModPageIdenEvnt::CDlgStdModPageIdenEvnt(CSigFileManager* manager, int groupIndex, int eventCount,
                                               const std::vector<int>& events)
    : CDlgStdModPageIdenEvnt(IDD, kGroups, kEvents, manager, groupIndex, eventCount, events) {}

// The property panel passes its own template and control ids through this constructor. The message
// map lists the ids of both panels, so a handler added for one of these controls needs an entry
// for each.
CDlgStdModPageIdenEvnt::CDlgStdModPageIdenEvnt(UINT templateId, int groups, int events, CSigFileManager* manager,
                                               int groupIndex, int eventCount, const std::vector<int>& stored)
    : CStdModPanel(templateId),
      m_pManager(manager),
      m_nGroupIndex(groupIndex),
      m_nGroupsId(groups),
      m_nEventsId(events),
      m_nEventCount(eventCount),
      m_stored(stored) {}

BOOL CDlgStdModPageIdenEvnt::OnInitDialog() {
  CStdModPanel::OnInitDialog();
  const int groups = m_pManager != nullptr ? static_cast<int>(m_pManager->GetNumEventGroups()) : 0;
  // Without event groups the lists stay empty and unattached. GetSelectedEvents then returns an
  // empty vector, and CheckSource refuses the source.
  if (groups == 0) {
    m_nGroupIndex = -1;
    return TRUE;
  }
  CComboBox* list = Attached(m_groups, *this, m_nGroupsId);
  for (int g = 0; g < groups; ++g) list->AddString(m_pManager->GetEventGroupName(g));
  m_nGroupIndex = m_nGroupIndex >= 0 && m_nGroupIndex < groups ? m_nGroupIndex : 0;
  list->SetCurSel(m_nGroupIndex);
  // The first filling happens here and not in the constructor, because OnGroupFilled must reach
  // the derived panel's override.
  FillEvents(m_nGroupIndex, true);
  GetDlgItem(m_nEventsId)->SetFocus();
  return FALSE;
}

void CDlgStdModPageIdenEvnt::FillEvents(int group, bool stored) {
  CListBox* list = Attached(m_events, *this, m_nEventsId);
  list->ResetContent();
  const int events = static_cast<int>(m_pManager->GetNumDefaultEventNames(group));
  for (int e = 0; e < events; ++e) list->AddString(m_pManager->GetDefaultEventName(group, e));
  // Stored selections are used only for the first filling. The neutral count of the property
  // source, -1, is raised to 0 and so treated like the event source's 0: the first event is
  // preselected.
  int count = stored ? m_nEventCount : 0;
  if (count < 0) ++count;
  if (count == 0) {
    if (events > 0) list->SetSel(0, TRUE);
  } else {
    // The count and the vector can differ, for instance a count of 3 given with a null array
    // leaves the vector empty. The smaller of the two limits the loop, and a count that is still
    // negative runs it zero times.
    const int held = std::min(count, static_cast<int>(m_stored.size()));
    for (int i = 0; i < held; ++i) {
      // The group may now hold fewer events than when the selection was stored, so indexes outside
      // the list are skipped.
      if (m_stored[static_cast<size_t>(i)] >= 0 && m_stored[static_cast<size_t>(i)] < events)
        list->SetSel(m_stored[static_cast<size_t>(i)], TRUE);
    }
  }
  OnGroupFilled(group);
}

void CDlgStdModPageIdenEvnt::OnGroupChange() {
  const int group = GetSelectedGroup();
  // The stored event indexes belong to the group shown first, so another group starts with its
  // first event selected.
  if (group >= 0) FillEvents(group, false);
}

void CDlgStdModPageIdenEvnt::OnSelectAll() {
  // With no group to choose from, the event list was never attached and there is nothing to
  // select.
  if (Count(*this, m_nGroupsId, CB_GETCOUNT) <= 0) return;
  const int events = GetNumEvents();
  // The range includes both ends, so five events are selected as 0 to 4.
  if (events > 0) Attached(m_events, *this, m_nEventsId)->SelItemRange(TRUE, 0, events - 1);
}

int CDlgStdModPageIdenEvnt::GetSelectedGroup() const { return Selection(*this, m_nGroupsId); }

int CDlgStdModPageIdenEvnt::GetNumEvents() const { return Count(*this, m_nEventsId, LB_GETCOUNT); }

std::vector<int> CDlgStdModPageIdenEvnt::GetSelectedEvents() const {
  const CListBox* list = m_events.m_hWnd != nullptr ? &m_events : nullptr;
  // GetSelCount answers a negative value for a single-selection list, which the branch below
  // treats as a programming error and reports as no selection.
  const int count = list != nullptr ? list->GetSelCount() : 0;
  if (count < 0) {
    // A list of several selectable entries always answers a count.
    KvtDumpStack();
    KvtAssert(nullptr, kIdenUnit, __LINE__);
    return {};
  }
  std::vector<int> selected(static_cast<size_t>(count));
  // The vector is cut to the number of indexes actually copied, and a failed call, which answers
  // -1, leaves it empty.
  if (count > 0) selected.resize(static_cast<size_t>(std::max(0, list->GetSelItems(count, selected.data()))));
  std::sort(selected.begin(), selected.end());
  return selected;
}

// ---- Property panel ----------------------------------------------------------------------------------------

CDlgStdModPageIdenProp::CDlgStdModPageIdenProp(CSigFileManager* manager, int groupIndex, int eventCount,
                                               const std::vector<int>& events, int propertyIndex)
    : CDlgStdModPageIdenEvnt(IDD, kGroups, kEvents, manager, groupIndex, eventCount, events),
      m_nPropertyIndex(propertyIndex) {}

void CDlgStdModPageIdenProp::OnGroupFilled(int group) {
  CComboBox* list = Attached(m_properties, *this, kProperties);
  list->ResetContent();
  const int keys = static_cast<int>(m_pManager->GetNumGroupProperties(group));
  for (int k = 0; k < keys; ++k) list->AddString(m_pManager->GetGroupPropertyKey(group, k));
  // The stored property applies to the first filling only. With three keys a stored 2 is selected
  // then, but after a group change, or if only two keys remain, the first key is taken.
  const int stored = !m_bFilled && m_nPropertyIndex >= 0 && m_nPropertyIndex < keys ? m_nPropertyIndex : 0;
  if (keys > 0) list->SetCurSel(stored);
  m_bFilled = true;
}

int CDlgStdModPageIdenProp::GetSelectedProperty() const { return Selection(*this, kProperties); }

int CDlgStdModPageIdenProp::GetNumProperties() const { return Count(*this, kProperties, CB_GETCOUNT); }

// ---- The page ----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgStdModPageIden, CPropertyPage)
  ON_CBN_SELCHANGE(CDlgStdModPageIden::kDataType, OnDataTypeChange)
  ON_BN_CLICKED(CDlgStdModPageIden::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgStdModPageIden::CDlgStdModPageIden()
    : CDlgStdModPageIden(nullptr, -1, CString(), CString(), 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0) {}

CDlgStdModPageIden::CDlgStdModPageIden(CSigFileManager* manager, int graphIndex, const CString& name,
                                       const CString& description, int dataType, int montageIndex, int channelIndex,
                                       int eventGroupIndex, int eventCount, const int* events, int propertyGroupIndex,
                                       int propertyEventCount, const int* propertyEvents, int propertyIndex)
    : CPropertyPage(IDD),
      m_rules(*this, kName, graphIndex, kIdenHelpTopic),
      m_pManager(manager),
      m_strName(name),
      m_strDescription(description),
      m_nDataType(dataType),
      m_nMontageIndex(montageIndex),
      m_nChannelIndex(channelIndex),
      m_nEventGroupIndex(eventGroupIndex),
      m_nEventCount(eventCount),
      m_nPropertyGroupIndex(propertyGroupIndex),
      m_nPropertyEventCount(propertyEventCount),
      m_nPropertyIndex(propertyIndex) {
  // The indexes are copied into the page's own vectors, so the caller's arrays need not outlive
  // the call. A null array leaves the vector empty even if the count is positive.
  if (eventCount > 0 && events != nullptr) m_events.assign(events, events + eventCount);
  if (propertyEventCount > 0 && propertyEvents != nullptr)
    m_propertyEvents.assign(propertyEvents, propertyEvents + propertyEventCount);
}

CDlgStdModPageIden::~CDlgStdModPageIden() { DestroyPanels(); }

BOOL CDlgStdModPageIden::OnSetActive() {
  CPropertyPage::OnSetActive();
  auto* sheet = dynamic_cast<CDlgStdModPropSheet*>(GetParent());
  if (sheet != nullptr) sheet->SetWizardButtons(PSWIZB_NEXT);
  m_rules.ShowName(m_strName);
  SetDlgItemText(kDescription, m_strDescription);
  CComboBox* types = Attached(m_types, *this, kDataType);
  types->ResetContent();
  for (UINT t = 0; t < 3; ++t) types->AddString(KvtLoadString(kIdenDataTypes + t));
  // An unknown data type leaves the combo box without a selection, and ShowPanel then hides all
  // three panels.
  types->SetCurSel(m_nDataType >= 0 && m_nDataType <= 2 ? m_nDataType : -1);

  // Panels can remain from an earlier activation, so they are removed before new ones are built
  // from the stored choices. A source that was not chosen holds neutral values, and its panel
  // starts with defaults.
  DestroyPanels();
  m_pChannel = std::make_unique<CDlgStdModPageIdenChan>(m_pManager, m_nMontageIndex, m_nChannelIndex);
  m_pEvent = std::make_unique<CDlgStdModPageIdenEvnt>(m_pManager, m_nEventGroupIndex, m_nEventCount, m_events);
  m_pProperty = std::make_unique<CDlgStdModPageIdenProp>(m_pManager, m_nPropertyGroupIndex, m_nPropertyEventCount,
                                                         m_propertyEvents, m_nPropertyIndex);
  m_pChannel->CreateOnPage(*this);
  m_pEvent->CreateOnPage(*this);
  m_pProperty->CreateOnPage(*this);
  ShowPanel(m_nDataType);
  // The panels move the focus to their lists while they are created, so the name field takes it
  // only after that.
  if (CWnd* name = GetDlgItem(kName)) name->SetFocus();
  return TRUE;
}

void CDlgStdModPageIden::ShowPanel(int dataType) {
  if (m_pChannel) m_pChannel->Show(dataType == kChannel);
  if (m_pEvent) m_pEvent->Show(dataType == kEvent);
  if (m_pProperty) m_pProperty->Show(dataType == kProperty);
}

// Switching the type only shows and hides panels; selections made in a hidden panel remain until
// the panels are destroyed.
void CDlgStdModPageIden::OnDataTypeChange() { ShowPanel(Selection(*this, kDataType)); }

// Each window is destroyed before its object is released. Null checks allow repeated calls, as
// happens when Next has removed the panels and the destructor runs later.
void CDlgStdModPageIden::DestroyPanels() {
  for (lpdialogs::CStdModPanel* panel : {static_cast<lpdialogs::CStdModPanel*>(m_pChannel.get()),
                                         static_cast<lpdialogs::CStdModPanel*>(m_pEvent.get()),
                                         static_cast<lpdialogs::CStdModPanel*>(m_pProperty.get())}) {
    if (panel != nullptr) panel->Destroy();
  }
  m_pChannel.reset();
  m_pEvent.reset();
  m_pProperty.reset();
}

void CDlgStdModPageIden::Store() {
  m_bCompleted = TRUE;
  m_strName = m_rules.GetName();
  GetDlgItemText(kDescription, m_strDescription);
  m_nDataType = Selection(*this, kDataType);
  // All sources are reset first and only the chosen one is read back. After a change from channel
  // to event, for example, montage and channel are -1.
  m_nMontageIndex = -1;
  m_nChannelIndex = -1;
  m_nEventGroupIndex = -1;
  m_nEventCount = 0;
  m_events.clear();
  m_nPropertyGroupIndex = -1;
  m_nPropertyEventCount = -1;
  m_propertyEvents.clear();
  m_nPropertyIndex = -1;
  if (m_nDataType == kChannel && m_pChannel) {
    m_nMontageIndex = m_pChannel->GetSelectedMontage();
    m_nChannelIndex = m_pChannel->GetSelectedChannel();
  } else if (m_nDataType == kEvent && m_pEvent) {
    m_nEventGroupIndex = m_pEvent->GetSelectedGroup();
    m_events = m_pEvent->GetSelectedEvents();
    m_nEventCount = static_cast<int>(m_events.size());
  } else if (m_nDataType == kProperty && m_pProperty) {
    m_nPropertyGroupIndex = m_pProperty->GetSelectedGroup();
    m_propertyEvents = m_pProperty->GetSelectedEvents();
    m_nPropertyEventCount = static_cast<int>(m_propertyEvents.size());
    m_nPropertyIndex = m_pProperty->GetSelectedProperty();
  }
  // The next page takes the analyses it offers from the sheet's data type, so this must be set
  // before the wizard moves on.
  if (auto* sheet = dynamic_cast<CDlgStdModPropSheet*>(GetParent())) sheet->SetDataType(m_nDataType);
}

// The chosen source; false after its message.
bool CDlgStdModPageIden::CheckSource() {
  if (m_nDataType == kChannel && m_nChannelIndex < 0) {
    m_rules.Refuse(kIdenNoChannel);
    return false;
  }
  // A group without events passes although nothing can be selected in it. With four events and
  // none selected, or with no group at all, the source is refused.
  const auto eventsMissing = [](const CDlgStdModPageIdenEvnt* panel, int groupsId, int selected) {
    if (panel == nullptr) return true;
    const bool groups = Count(*panel, groupsId, CB_GETCOUNT) > 0;
    return !groups || (panel->GetNumEvents() > 0 && selected == 0);
  };
  if (m_nDataType == kEvent && eventsMissing(m_pEvent.get(), CDlgStdModPageIdenEvnt::kGroups, m_nEventCount)) {
    m_rules.Refuse(kIdenNoEvent);
    return false;
  }
  if (m_nDataType == kProperty) {
    if (eventsMissing(m_pProperty.get(), CDlgStdModPageIdenProp::kGroups, m_nPropertyEventCount)) {
      m_rules.Refuse(kIdenNoEvent);
      return false;
    }
    // The panel exists at this point, because eventsMissing has already refused a null one.
    if (m_pProperty->GetNumProperties() == 0) {
      m_rules.Refuse(kIdenNoProperty);
      return false;
    }
  }
  return true;
}

// Returning -1 keeps the page and its panels with the user's selections, while 0 moves on. The
// name is checked before the source, so its message comes first.
LRESULT CDlgStdModPageIden::OnWizardNext() {
  Store();
  if (!m_rules.CheckName() || !CheckSource()) return -1;
  DestroyPanels();
  return 0;
}

void CDlgStdModPageIden::OnCancel() {
  // Cancelling stores nothing, so the members keep what the last Next recorded.
  m_bCompleted = FALSE;
  DestroyPanels();
}

void CDlgStdModPageIden::OnHelp() { m_rules.Help(); }

BOOL CDlgStdModPageIden::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
