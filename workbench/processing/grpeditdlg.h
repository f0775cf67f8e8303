// The frame that the event group editors of a recording template share: the group array they work on,
// the working copy of one group that only OK puts into the array, the recording montage the channels come
// from (the first recording montage of the template of the group list that opens the editor), the checks
// of the group name, the help and properties commands, and the list of default events with its swatches.
//
// The editors are modal dialogs. The parent passed to an editor must be the group list
// (CEventGroupsEditDlg); the editor takes its montage from it when it is constructed. An index in
// [0, size) edits that element of the array; a negative index creates a group. OK appends the new group,
// or puts the copy in the place of the edited element and frees that element; Cancel leaves the array as
// it was.
#pragma once

#include <functional>
#include <memory>

#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CStatusGroup;
class CRecordingMontage;
class CLogicalMontage;

// Controls the editors' templates share.
#define IDC_GRPEDIT_NAME 1000
#define IDC_GRPEDIT_DESCRIPTION 1001
#define IDC_GRPEDIT_VISIBLE_YES 1002
#define IDC_GRPEDIT_VISIBLE_NO 1003
#define IDC_GRPEDIT_CHANNEL 1004
#define IDC_GRPEDIT_EVENTS 1005
#define IDC_GRPEDIT_EDITEVENT 1006
#define IDC_GRPEDIT_PROPERTIES 1007
#define IDC_GRPEDIT_HELP 1008
#define IDC_GRPEDIT_ADDEVENT 1009
#define IDC_GRPEDIT_DELETEEVENT 1010
#define IDC_GRPEDIT_WITHDURATION 1011
#define IDC_GRPEDIT_NODURATION 1012
#define IDC_GRPEDIT_MONTAGES 1013
#define IDC_GRPEDIT_CHANNELS 1014
#define IDC_GRPEDIT_EVENTNAME 1015
#define IDC_GRPEDIT_COLOR 1016
#define IDC_GRPEDIT_CHANGECOLOR 1017

// Group ids of the kinds the editors know.
namespace kvtgroupid {
constexpr char kGeneral[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
constexpr char kRespiratory[] = "D8E7DF46-3544-41CB-9DE2-2515CE21DF00";
constexpr char kRespiratoryPap[] = "E3A05804-7216-48B6-8A42-A6DCFB4F316A";
constexpr char kArousal[] = "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270";
constexpr char kSnoring[] = "78BF815E-4B11-4783-89EA-600AD19E24AF";
constexpr char kDesaturation[] = "5ACE8890-EB72-40CC-A12A-DA69F21E973A";
constexpr char kPrematureBeats[] = "B84BF696-41A1-4E8A-BD4C-F392438EBCCA";
constexpr char kArrhythmia[] = "136C8D33-2D1C-4C8E-BE12-269BAAF3362D";
constexpr char kPlm[] = "964044A2-DF66-4D06-B619-CE6B6A9A40C2";
constexpr char kPap[] = "96AE9B24-8B8C-40ff-8A8B-74A704459AE8";
constexpr char kBodyPosition[] = "F6F7A589-F98B-4976-9509-B9764F8DF3B6";
}  // namespace kvtgroupid

// A list line whose second field is a colour swatch: the text, a tab, the byte 1 and the colour.
CString KvtSwatchLine(const char* text, COLORREF color);

// The montage and channel lists that the group editors of recording templates and of the review program
// share. Row 0 of the montage list is the recording montage, row k its reformatted montage k - 1 (null
// beyond them and for a negative row).
const CLogicalMontage* KvtGroupMontageAt(const CRecordingMontage* recording, int row);
// Whether a channel of the montage bears the label, without regard to case.
bool KvtMontageHasLabel(const CLogicalMontage* montage, const char* label);
// Fills the montage list, each row bold when its montage has the group's channel label, and chooses the
// first bold row; without one, row 0 is made bold and chosen when fallbackToRecording, else no row. Then
// fills the channel list as KvtFillGroupChannels does.
void KvtFillGroupMontages(CListBoxEx& montages, CListBoxEx& channels, const CRecordingMontage* recording,
                          CStatusGroup& group, bool fallbackToRecording, int channelType);
// Fills the channel list with the channels of the chosen montage (those of the trace type; -1: all) and
// chooses the one with the group's label; when none has it, the first row is chosen, the group takes its
// label (channel type 0) and the montage rows are made bold anew. Empty without a chosen montage.
void KvtFillGroupChannels(CListBoxEx& montages, CListBoxEx& channels, const CRecordingMontage* recording,
                          CStatusGroup& group, int channelType);
// Makes the montage rows bold anew for the label and repaints the list.
void KvtHighlightGroupMontages(CListBoxEx& montages, const CRecordingMontage* recording, const char* label);
// With a montage and one of its channels chosen, the group takes the channel row's label (channel type 0)
// and the montage rows are made bold anew.
void KvtTakeChosenChannel(CListBoxEx& montages, const CListBox& channels, const CRecordingMontage* recording,
                          CStatusGroup& group);
// Runs the colour dialog starting from the colour; on OK true with the chosen one.
bool KvtChooseColor(COLORREF& color, CWnd* parent);
// The message that a group holds no more default events (60133 with 36), with the error icon.
void KvtShowEventLimit();
// Appends a default event to the group with the default-event dialog (a new event), unless the group holds
// 36 already (the limit message then) or the guard, asked before the dialog, refuses. Whether one was
// appended.
bool KvtAddDefaultEvent(CStatusGroup& group, CWnd* parent, const std::function<bool()>& guard = nullptr);

// The steps that the group editors of recording templates and the review program's group-kind dialogs
// share. Appends to the array the labels of the channels of the recording montage and then of its
// reformatted montages whose trace type is one of the types, each label once (compared without regard to
// case); whether the array holds any label afterwards.
bool KvtFindGroupChannels(const CRecordingMontage* recording, const UINT* types, int numTypes, CStringArray& labels);
// Whether the label is in the array (without regard to case), with its position.
bool KvtIsLabelPresent(const CStringArray& labels, const char* label, int* position = nullptr);
// A new group made from the default group that the detector component of the kind gives
// (KvtGetDetectorGroupDefaults, then PrcCreateStatusGroupFromKvt without a montage); null, reported with the
// source, when the component cannot be created or its query fails.
std::unique_ptr<CStatusGroup> KvtCreateDetectorGroup(const char* groupId, const char* source);
// Fills a default-event list: the free-text row ("<Freier Text>") in the group colour when freeText, then
// the first maxEvents default events (-1: all), each a swatch line.
void KvtFillDefEventList(CListBoxEx& list, const CStatusGroup& group, bool freeText, int maxEvents);

class CGroupEditDlgBase : public CDialog {
 public:
  // At most this many characters in a group name (default events: CStatusGroup::kMaxDefaultEvents).
  static constexpr int kMaxNameLength = 32;

  ~CGroupEditDlgBase() override;

  // The working copy (for the tests and the subclasses).
  const CStatusGroup* GetGroup() const { return m_pGroup.get(); }

 protected:
  // source: the unit named by failed preconditions; helpTopic: the topic of "&Hilfe" and F1.
  CGroupEditDlgBase(UINT templateId, CObArray* groups, int index, CWnd* parent, const char* source,
                    const char* helpTopic);

  // Takes the element at the index as the working copy, or the group given for a new one (owned from now).
  void SetWorkingGroup(CStatusGroup* created);
  // A new group from the defaults component of the kind (null, reported, when the component is missing or
  // its query fails).
  CStatusGroup* CreateDetectorDefaults(const char* groupId) const;
  // Appends to m_channels the labels of the channels of the recording montage and then of its reformatted
  // montages whose trace type is one of the types, each label once (compared without regard to case);
  // whether the array holds any label.
  bool FindChannels(const UINT* types, int numTypes);
  // Whether the label is in the array (without regard to case), with its position.
  static bool IsEntryPresent(const CStringArray& labels, const char* label, int* position = nullptr);

  // The steps of OnOK: the name checks (message boxes; false keeps the dialog open), then the copy into
  // the array and IDOK.
  bool CheckGroupName();
  void StoreGroup();
  void OnOK() override;
  void OnCancel() override;
  // Controls into the working copy; false keeps the dialog open.
  virtual bool GetGroupFromFields() = 0;

  // Name, description and visibility radios from the copy; the name limited to 32 characters.
  void InitNameFields(bool visibilityEditable);
  // Name, description and visibility from the controls into the copy.
  void ReadNameFields();
  // Fills the default event list: the free-text row in the group colour when freeText, then the first
  // maxEvents default events (-1: all).
  void FillDefEventList(CListBoxEx& list, bool freeText, int maxEvents);
  // The commands of a default-event list filled by FillDefEventList. Edit: the free-text row opens the
  // colour dialog for the group colour, another row the default-event dialog for its event, which
  // OnEventRenamed then hears of; the row is selected again. Add: the default-event dialog for a new event
  // (at 36 events the limit message), the last row selected. Delete: the event of the row (not the
  // free-text row), the last row selected when selectLast.
  void EditEventLine(CListBoxEx& list, bool freeText, int maxEvents);
  void AddEventLine(CListBoxEx& list, bool freeText);
  void DeleteEventLine(CListBoxEx& list, bool freeText, bool selectLast);
  virtual void OnEventRenamed(int line, const CString& name);
  // The columns "Name:" and "Farbe" of a default-event list.
  static void AddEventColumns(CListBoxEx& list, UINT nameWidth, UINT colorWidth);
  // Runs the default-event dialog for the event (-1: a new one); on OK true with its name and colour.
  bool RunDefEventDlg(int index, CString& name, COLORREF& color);
  // Runs the colour dialog on the colour; on OK true with the chosen one.
  bool RunColorDlg(COLORREF& color);
  // The limit message of default events.
  static void ShowEventLimit();
  static void ShowError(const char* text);

  // The montage and channel lists of the general and arousal editors: the recording montage and its
  // reformatted montages, bold where a channel has the group's label, and the channels of the chosen
  // montage (all, or those of the trace type). fallbackToRecording: when no montage has the label, the
  // recording montage is made bold and chosen.
  void FillMontageList(bool fallbackToRecording);
  void FillChannelList();
  // The channel type that the channel list offers (-1: every channel).
  int m_nChannelListType = -1;

  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnViewGrpProps();
  DECLARE_MESSAGE_MAP()

 protected:
  const char* m_pszSource;
  const char* m_pszHelpTopic;
  const CRecordingMontage* m_pMontage = nullptr;
  CObArray* m_pGroups;
  int m_nIndex;
  std::unique_ptr<CStatusGroup> m_pGroup;
  int m_bNewGroup;
  CStringArray m_channels;
  CListBoxEx m_lstMontages;
  CListBoxEx m_lstChannels;
};
