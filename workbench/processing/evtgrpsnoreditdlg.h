// CSnorGroupEditDlg: the editor of snoring groups. Its events have one name, the group name, shown beside
// the swatch of the colour that OK makes the group colour; the channel goes to the property "DetChan".
#pragma once

#include "commons/colorbox.h"
#include "workbench/processing/detgrpeditdlg.h"

#define IDD_SNOR_GROUP_EDIT_DLG 16613

class CSnorGroupEditDlg : public CDetectorGroupEditDlg {
 public:
  CSnorGroupEditDlg(CObArray* groups, int index, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool GetGroupFromFields() override;
  afx_msg void OnColorChange();
  afx_msg void OnGroupNameChange();
  DECLARE_MESSAGE_MAP()

 private:
  CColorBox m_colorBox;
};
