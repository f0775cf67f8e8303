// CEditArousGroupDlg, "Definition Arousal Gruppe" (template 16612, which Workbench's arousal editor
// shares): the arousal group of the open recording. Arousals are marked on one EEG channel; their names
// come from the group's list of default events, under the free-text row, and the reader adds, edits and
// deletes those.
//
// No detector is asked: a new group is "Arousal", without duration, visible, orange, with one default event
// "Arousal" in the group colour. Its channel is chosen in two lists: the recording montage and its
// reformatted montages (bold where a montage holds the group's channel), and the EEG channels of the
// montage chosen; the channel shown in the chosen row becomes the group's. A montage without EEG channels
// leaves the list empty, and OK then refuses with "Die gewählte Montage enthält keinen EEG-Kanal.". An
// existing group keeps its extent and channel: the extent buttons and both lists are disabled.
//
// Editing and deleting a default event of an existing group change the group's events at once (deleting
// asks first and takes the events of that name with their dependents). The frame, modes and closing are
// CGroupKindDlg's; failed preconditions name "EdArousGrpDg".
#pragma once

#include "commons/lstboxex.h"
#include "tracescope/groups/grpkinddlg.h"

class CEditArousGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 16612;

  // groupIndex: the group's order position, -1 for a new group.
  CEditArousGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // The channel list must offer a channel.
  bool CheckFieldsAtOk() override;
  // The frame's fields, the extent (type 3) and the channel of the chosen row.
  void GetGroupFromFields() override;

  afx_msg void OnAddDefEvent();
  afx_msg void OnDeleteDefEvent();
  afx_msg void OnMontagesChange();
  afx_msg void OnChannelsChange();
  DECLARE_MESSAGE_MAP()

 private:
  CListBoxEx m_lstMontages;
  CListBoxEx m_lstChannels;
};
