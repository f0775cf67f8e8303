// CDlgStdModPageIden (150, "Standard Diagrammsetup: Identifizierung (Schritt 1 von 3)"): step 1 of the
// standard graph wizard: the graph's name and description, its data type and where its data come from,
// chosen on one of three sub-panels made anew each time the page becomes active: a channel of a montage
// (CDlgStdModPageIdenChan, 142), events of an event group (CDlgStdModPageIdenEvnt, 143), or a property of
// events of a group (CDlgStdModPageIdenProp, 144).
//
// Next stores what was entered, marks the wizard completed and gives the data type to the sheet, then tests
// the name (the rules of the graph list editor's dialogs: not empty, not another graph's of the active
// workspace) and the chosen source; a failed test shows its message and keeps the page with what was
// stored. Cancel clears the completed mark. The getters answer what the last Next stored (before it, what
// the page was made with); the parts the data type does not use hold -1 (the event count 0, the property
// event count -1). Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "liveplot/dialogs/dedmodulerules.h"
#include "liveplot/dialogs/stdmodpanel.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/propsheet.h"

class CSigFileManager;

// The channel panel: the montages (the recording montage, then the reformatted ones) and the channels of
// the chosen one with their label, trace type and frequency.
class CDlgStdModPageIdenChan : public lpdialogs::CStdModPanel {
 public:
  enum { IDD = 142 };
  enum { kMontages = 1021, kChannels = 1071 };
  CDlgStdModPageIdenChan(CSigFileManager* manager, int montageIndex, int channelIndex);
  int GetSelectedMontage() const;
  // The first selected row, -1 when none.
  int GetSelectedChannel() const;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnMontageChange();
  DECLARE_MESSAGE_MAP()

 private:
  void FillChannels(int montage);
  CSigFileManager* m_pManager;
  int m_nMontageIndex;
  int m_nChannelIndex;
  CComboBox m_montages;
  CListCtrl m_channels;
};

// The event panel, and with the property keys of the group the property panel: the offered event groups and
// the chosen group's event names, several selectable.
class CDlgStdModPageIdenEvnt : public lpdialogs::CStdModPanel {
 public:
  enum { IDD = 143 };
  enum { kGroups = 1029, kEvents = 1031, kSelectAll = 1026 };
  CDlgStdModPageIdenEvnt(CSigFileManager* manager, int groupIndex, int eventCount, const std::vector<int>& events);
  // The group list's selection (-1 without groups).
  int GetSelectedGroup() const;
  int GetNumEvents() const;
  // The selected events' positions in ascending order.
  std::vector<int> GetSelectedEvents() const;

 protected:
  CDlgStdModPageIdenEvnt(UINT templateId, int groups, int events, CSigFileManager* manager, int groupIndex,
                         int eventCount, const std::vector<int>& stored);
  BOOL OnInitDialog() override;
  afx_msg void OnGroupChange();
  afx_msg void OnSelectAll();
  DECLARE_MESSAGE_MAP()

 protected:
  // The group's other lists refilled (the property keys); nothing here.
  virtual void OnGroupFilled(int group) {}

  CSigFileManager* m_pManager;
  int m_nGroupIndex;

 private:
  void FillEvents(int group, bool stored);
  int m_nGroupsId, m_nEventsId;
  int m_nEventCount;
  std::vector<int> m_stored;
  CComboBox m_groups;
  CListBox m_events;
};

class CDlgStdModPageIdenProp : public CDlgStdModPageIdenEvnt {
 public:
  enum { IDD = 144 };
  enum { kGroups = 1073, kEvents = 1074, kProperties = 1030, kSelectAll = 1075 };
  CDlgStdModPageIdenProp(CSigFileManager* manager, int groupIndex, int eventCount, const std::vector<int>& events,
                         int propertyIndex);
  // The property list's selection (-1 when it is empty).
  int GetSelectedProperty() const;
  int GetNumProperties() const;

 protected:
  void OnGroupFilled(int group) override;

 private:
  int m_nPropertyIndex;
  bool m_bFilled = false;
  CComboBox m_properties;
};

class CDlgStdModPageIden : public CPropertyPage {
 public:
  enum { IDD = 150 };
  enum { kName = 1016, kDataType = 1017, kDescription = 1184, kHelp = 1217 };
  enum { kChannel = 0, kEvent = 1, kProperty = 2 };

  CDlgStdModPageIden();
  // The event lists hold as many entries as their counts say when those are above 0.
  CDlgStdModPageIden(CSigFileManager* manager, int graphIndex, const CString& name, const CString& description,
                     int dataType, int montageIndex, int channelIndex, int eventGroupIndex, int eventCount,
                     const int* events, int propertyGroupIndex, int propertyEventCount, const int* propertyEvents,
                     int propertyIndex);
  ~CDlgStdModPageIden() override;

  BOOL IsCompleted() const { return m_bCompleted; }
  CString GetGraphName() const { return m_strName; }
  CString GetDescription() const { return m_strDescription; }
  int GetDataType() const { return m_nDataType; }
  int GetMontageIndex() const { return m_nMontageIndex; }
  int GetChannelIndex() const { return m_nChannelIndex; }
  int GetEventGroupIndex() const { return m_nEventGroupIndex; }
  int GetEventCount() const { return m_nEventCount; }
  // The entry at that position of the event list (-1 beyond it).
  int GetEvent(int position) const { return At(m_events, position); }
  int GetPropertyGroupIndex() const { return m_nPropertyGroupIndex; }
  int GetPropertyEventCount() const { return m_nPropertyEventCount; }
  int GetPropertyEvent(int position) const { return At(m_propertyEvents, position); }
  int GetPropertyIndex() const { return m_nPropertyIndex; }

  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;

 protected:
  void OnCancel() override;
  afx_msg void OnDataTypeChange();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  static int At(const std::vector<int>& list, int position) {
    return position >= 0 && position < static_cast<int>(list.size()) ? list[static_cast<size_t>(position)] : -1;
  }
  void ShowPanel(int dataType);
  void DestroyPanels();
  void Store();
  bool CheckSource();

  lpdialogs::CDedModuleRules m_rules;
  CSigFileManager* m_pManager;
  BOOL m_bCompleted = FALSE;
  CString m_strName;
  CString m_strDescription;
  int m_nDataType;
  int m_nMontageIndex;
  int m_nChannelIndex;
  int m_nEventGroupIndex;
  int m_nEventCount;
  std::vector<int> m_events;
  int m_nPropertyGroupIndex;
  int m_nPropertyEventCount;
  std::vector<int> m_propertyEvents;
  int m_nPropertyIndex;
  std::unique_ptr<CDlgStdModPageIdenChan> m_pChannel;
  std::unique_ptr<CDlgStdModPageIdenEvnt> m_pEvent;
  std::unique_ptr<CDlgStdModPageIdenProp> m_pProperty;
  CComboBox m_types;
};
