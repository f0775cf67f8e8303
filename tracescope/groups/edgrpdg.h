// CEditGroupDlg, "Ereignisgruppendefinition" (dialog 118, the template Workbench's general group editor
// uses): one event group of the open recording, new or existing. It edits the group's name, description,
// extent, visibility and channel, how its events are named (one name for all, or names from the group's
// list of default events, each with its colour), the group colour and the default events, and shows the
// group's properties.
//
// The dialog works on a copy of the group (the working copy), which OK writes back: a new group is added
// to the recording, an existing one replaces the recording's group at its order position. What concerns
// the events already in the recording (renaming, recolouring, deleting the events of a default name) is
// done to the recording at once, while the dialog is open (tracescope/groups/grpevents.h), so an existing
// group cannot be cancelled: OK reads "&Beenden", Cancel is hidden and Esc does what OK does. A new group
// has no events, and Cancel leaves the recording as it was. Read-only, nothing can be changed and
// "&Beenden" closes without writing.
//
// Group names are unique in a recording without regard to case; an existing group's event operations
// refuse an empty or clashing name box. Failed preconditions are reported with the source "edgrpdg".
#pragma once

#include <memory>

#include "commons/colorbox.h"
#include "commons/lstboxex.h"
#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"
#include "workbench/processing/listednames.h"

class CRecordingMontage;
class CStatusGroup;
class CVSigFile;

class CEditGroupDlg : public CDialog {
 public:
  static constexpr UINT IDD = 118;
  // At most this many characters in a group name (default events: CStatusGroup::kMaxDefaultEvents).
  static constexpr int kMaxNameLength = 32;

  // position: the order position of the group (CVSigFile::GetOrderedGroupAt), or -1 for a new group.
  // The recording is not owned; it must have a recording montage.
  CEditGroupDlg(CVSigFile* recording, int position, int readOnly, CWnd* parent);
  ~CEditGroupDlg() override;

  BOOL OnInitDialog() override;

  // The working copy; null once OK has written it to the recording.
  const CStatusGroup* GetGroup() const { return m_pGroup.get(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnAllChannels();
  afx_msg void OnAnyChannel();
  afx_msg void OnSpecChannel();
  afx_msg void OnMontagesChange();
  afx_msg void OnChannelsChange();
  afx_msg void OnGroupNameChange();
  afx_msg void OnSameName();
  afx_msg void OnNameFromList();
  afx_msg void OnColorChange();
  afx_msg void OnAddDefEvent();
  afx_msg void OnEditDefEvent();
  afx_msg void OnDeleteDefEvent();
  afx_msg void OnViewGrpProps();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void FillDefEventList();
  void UpdateChannelTypeSelection();
  // The guard of the operations that may change the recording's events (message boxes on refusal).
  bool CheckGroupName();
  // Whether a group at another order position bears the name, without regard to case.
  bool IsNameTaken(const CString& name) const;
  CString NameBoxText() const;
  void SetNamingRadios(bool sameName);
  void RestoreNamingRadios();
  void EnableDefEventButtons(bool enable);
  // The recording's group at the edited position, whose events the one-name operations change.
  const CStatusGroup* RecordingGroup() const;

  CVSigFile* m_pVSigFile;
  int m_nPosition;
  std::unique_ptr<CStatusGroup> m_pGroup;
  const CRecordingMontage* m_pRecMontage = nullptr;
  int m_bReadOnly;
  COLORREF m_lastColor;
  bool m_bNew;
  bool m_bNameClash = false;
  bool m_bColumns = false;
  CListBoxEx m_lstDefEvents;
  CListBoxEx m_lstMontages;
  CListBoxEx m_lstChannels;
  CColorBox m_colorBox;
  CListedEventNames m_listedEvents;
};
