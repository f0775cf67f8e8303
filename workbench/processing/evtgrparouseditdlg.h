// CArousGroupEditDlg, "Definition Arousal Gruppe": the editor of arousal groups. Arousals have no
// detector defaults: a new group starts from fixed values. The group's channel is an EEG channel chosen in
// the recording montage or one of its reformatted montages; default events may be added and deleted.
#pragma once

#include "workbench/processing/grpeditdlg.h"

#define IDD_AROUS_GROUP_EDIT_DLG 16612

class CArousGroupEditDlg : public CGroupEditDlgBase {
 public:
  CArousGroupEditDlg(CObArray* groups, int index, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool GetGroupFromFields() override;
  void OnOK() override;
  afx_msg void OnMontagesChange();
  afx_msg void OnChannelsChange();
  afx_msg void OnEditDefEvent();
  afx_msg void OnAddDefEvent();
  afx_msg void OnDeleteDefEvent();
  DECLARE_MESSAGE_MAP()

 private:
  CListBoxEx m_lstEvents;
};
