// CGroupKindDlg: the frame of the review program's dialogs for the event groups whose kind has a dialog of
// its own (desaturation, ECG arrhythmia and premature beats, leg movements and the kinds after them). Each
// kind's dialog derives from it, says what sets the kind apart (GroupKind) and brings an existing group into
// its kind's fixed form in its constructor with the steps below.
//
// The frame: the working copy of the group, the new, existing and read-only modes, the channel choice of a
// new group (the labels of the kind's trace types, from recording montage 0 and then its reformatted
// montages, each once), the list of default events under the free-text row, the editing of a row with its
// changes to the recording's events, the group-properties viewer, help, OK and Cancel.
//
// A new group starts from the default group that the kind's detector component gives. When the component
// cannot be created or its query fails (the plug-in's creation check created it just before), that is
// reported and the dialog ends at once with IDCANCEL, leaving the recording as it was.
//
// The events of the group already in the recording are changed at once, while the dialog is open: they
// belong to the group when their group bears the working copy's name (the name the group had when the
// dialog opened; the name box reaches the group only at OK). So an existing group cannot be cancelled: OK
// reads "&Beenden", Cancel is hidden, and Esc or the close box do what OK does. Read-only, nothing can be
// changed and "&Beenden" closes without writing. Failed preconditions are reported with the kind's unit.
#pragma once

#include <memory>

#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CRecordingMontage;
class CStatusGroup;
class CVSigFile;

// What sets one group kind's dialog apart in the frame.
struct GroupKind {
  const char* groupId;
  const char* unit;       // the source unit that failed preconditions name
  const char* helpTopic;  // the topic of "&Hilfe" and F1
  // The trace types of the channels a new group's events may lie on (none: the dialog has no channel choice).
  UINT traceTypes[2];
  int numTraceTypes;
  // "<Alle>" heads the channel choice: chosen, a new group's events lie on any ECG or EMG channel.
  bool allChannelsEntry;
  // The group property that takes a new group's channel label (null: none).
  const char* channelKey;
  // Default events listed after the free-text row (-1: all).
  int maxListedEvents;
  // The group properties that keep the names of default events 0, 1, ... (numRowKeys of them; none: the
  // kind keeps no names in properties).
  const char* rowKeys[4];
  int numRowKeys;
  // Only a new group needs a channel of the kind: an existing one keeps its own and finding none is no fault.
  bool channelsForNewOnly = false;
  // The kind's default events are fixed: the list has no free-text row, row k is default event k, and
  // editing a row changes only its colour (the colour dialog opens on the group colour; row 0 is the group
  // colour too), which an existing group's events whose names contain the row's name (case counts) take
  // at once.
  bool fixedRows = false;
};

class CGroupKindDlg : public CDialog {
 public:
  // At most this many characters in a group name.
  static constexpr int kMaxNameLength = 32;

  ~CGroupKindDlg() override;

  BOOL OnInitDialog() override;

  // The working copy; null once OK has handed it to the recording.
  const CStatusGroup* GetGroup() const { return m_pGroup.get(); }
  // The labels the channel choice of a new group offers.
  const CStringArray& GetChannelLabels() const { return m_channels; }

 protected:
  // groupIndex: the group's order position (CVSigFile::GetOrderedGroupAt), negative for a new group. The
  // file set is not owned and must have a recording montage. Collects the channel labels; a kind without
  // "<Alle>" reports finding none (for a new group only when the kind says so).
  CGroupKindDlg(UINT templateId, const GroupKind& kind, CVSigFile* recording, int groupIndex, int readOnly,
                CWnd* parent);

  // ---- Construction steps of the kinds ----
  // The labels of the channels of the kind's trace types, appended; whether any label was collected.
  bool FindChannels(CStringArray& labels) const;
  // Whether the text is in the list (without regard to case), with its index.
  static bool IsEntryPresent(const char* text, const CStringArray& labels, int* index = nullptr);
  // The kind's default group from its detector component; null, reported, when the component fails.
  std::unique_ptr<CStatusGroup> DetectorDefaults() const;
  // A new group's working copy: the default group given. Null ends the dialog at once with IDCANCEL.
  void TakeNewGroup(std::unique_ptr<CStatusGroup> defaults);
  // An existing group's working copy: a copy of the recording's group at the position, checked for the
  // kind's identifier, channel type (channelType, or -2 too when anyChannel), type (-1: any) and extent
  // (-1: 0 or 1); what differs is reported and the dialog goes on.
  void TakeRecordingGroup(bool anyChannel, int type, int extent, UINT channelType = 0);
  // Default events 0 to count - 1 take the names the group properties keys[0] ... keep: an event there keeps
  // its colour and takes the key's value unless its name already equals it (case counts); a missing one is
  // appended in the group colour (a missing key gives the empty name, which the group reports). Default
  // events from count on are deleted.
  void NameFixedEvents(const char* const* keys, int count);
  // The group ends with exactly `count` default events, event i named by the value of the group property
  // keys[i]: an event that stood at index i with that name (without regard to case) keeps its colour, the
  // others take the colour given.
  void PlaceNamedEvents(const char* const* keys, int count, COLORREF color);
  // The fixed form of a kind whose group properties keys[0] ... name its default events: each key the
  // group lacks (without regard to case) is added with the kind's description of it and Workbench's text
  // values[i]; then the events are placed as PlaceNamedEvents does, and the group colour is default event
  // 0's.
  void KeepNamedEvents(const char* const* keys, const UINT* values, int count, COLORREF color);

  // ---- What the kinds may change ----
  // The one entry of an existing group's channel choice: its channel label.
  virtual CString ExistingChannelEntry() const;
  // The free-text row in the group colour (none with fixed rows), then the kind's default events.
  virtual void FillDefEventList();
  // Controls into the working copy at OK: name, visibility and description, and a new group's channel
  // (with "<Alle>" chosen an empty label with channel type -2, else the label with type 0), which also
  // goes into the kind's channel property.
  virtual void GetGroupFromFields();

  // The group-name rules at OK with their messages; false keeps the dialog open.
  bool CheckNameAtOk() const;
  // What a kind checks at OK after the name rules, with its message; false keeps the dialog open.
  virtual bool CheckFieldsAtOk() { return true; }
  CString NameBoxText() const;

  void DoDataExchange(CDataExchange* pDX) override;
  // Read-only: nothing is written. Otherwise the name rules, the fields into the working copy, which goes to
  // the recording, and IDOK.
  void OnOK() override;
  // A new group is discarded (IDCANCEL); an existing one is written back as at OK.
  void OnCancel() override;

  // Row 0 changes the group colour and recolours the group's free-text events; row k >= 1 changes default
  // event k - 1 with the default-event dialog, renames the kind's property of the row and gives the group's
  // events of the old name the new name and colour. With fixed rows only the row's colour changes (see
  // GroupKind). The row stays selected.
  afx_msg virtual void OnEditDefEvent();
  afx_msg void OnViewGrpProps();
  afx_msg void OnHelpbuttoneditgroup();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 protected:
  const GroupKind& m_kind;
  CVSigFile* m_pVSigFile;
  const CRecordingMontage* m_pRecMontage = nullptr;
  int m_nGroupIndex;
  std::unique_ptr<CStatusGroup> m_pGroup;
  int m_bReadOnly;
  int m_bNew;
  // The component gave no default group for a new one: the dialog ends as it opens.
  bool m_bNoDefaults = false;
  CStringArray m_channels;
  CListBoxEx m_lstEvents;
  CComboBox m_cmbChannel;
};
