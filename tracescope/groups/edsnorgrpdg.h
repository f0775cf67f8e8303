// CEditSnorGroupDlg, "Definition Schnarchgruppe" (template 16613, which Workbench's snoring editor
// shares): the snoring group of the open recording. Snoring events bear their group's name and colour, so
// the dialog has no list of default events: it shows the event name, which follows the name typed, and the
// group colour, which "Ändern..." changes. At OK an existing group's events take the new name and colour
// when either changed (the name compared with case counting); their group is the one that bore the
// group's name when the dialog opened.
//
// A new group takes the snoring detector's default group and, at OK, the MIC or EMG channel chosen (the
// labels of both trace types in montage order), which also goes into its property "DetChan". An existing
// group keeps its channel and is not brought into another form. The frame, modes and closing are
// CGroupKindDlg's; failed preconditions name "EdSnorGrpDg".
#pragma once

#include "commons/colorbox.h"
#include "tracescope/groups/grpkinddlg.h"

class CEditSnorGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 16613;

  // groupIndex: the group's order position, negative for a new group.
  CEditSnorGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // An existing group's events take the entered name and the colour first, when either changed; then the
  // frame's fields and the colour go into the working copy.
  void GetGroupFromFields() override;
  afx_msg void OnColorChange();
  afx_msg void OnGroupNameChange();
  DECLARE_MESSAGE_MAP()

 private:
  CColorBox m_colorBox;
};
