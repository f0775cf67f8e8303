// CRespGroupEditDlg, "Definition Gruppe für Respiratorische Erkennung": the editor of the respiratory
// detector's groups, with and without PAP. The group's first four default events are the detector's fixed
// names, whose colours may change; the events after them are additional names, chosen from those the
// detector offers or typed by the user. At most five user-defined names may be chosen; the group
// properties "RespCustom0" to "RespCustom4" hold them, packed from the first. The group never holds more
// than 36 default events: the commands that add one show the limit message instead.
#pragma once

#include "platform/ui/control.h"
#include "workbench/processing/grpeditdlg.h"
#include "workbench/processing/respgrpnames.h"

#define IDD_RESP_GROUP_EDIT_DLG 16611
#define IDC_RESPGRP_FIXED 1030
#define IDC_RESPGRP_FIXEDCOLOR 1031
#define IDC_RESPGRP_AVAILABLE 1032
#define IDC_RESPGRP_ADDNAME 1033
#define IDC_RESPGRP_CHOSEN 1034
#define IDC_RESPGRP_CHOSENCOLOR 1035
#define IDC_RESPGRP_ADDONE 1036
#define IDC_RESPGRP_ADDALL 1037
#define IDC_RESPGRP_REMOVEONE 1038
#define IDC_RESPGRP_REMOVEALL 1039

class CRespGroupEditDlg : public CGroupEditDlgBase {
 public:
  // The fixed names and the most user-defined names.
  static constexpr int kFixedNames = CRespGroupNames::kFixedNames;
  static constexpr int kMaxCustomNames = CRespGroupNames::kMaxCustomNames;

  // index -1: a new respiratory group; another negative index: a new respiratory PAP group.
  CRespGroupEditDlg(CObArray* groups, int index, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool GetGroupFromFields() override;
  afx_msg void OnFixedNameColor();
  afx_msg void OnSelectedNameColor();
  afx_msg void OnAddOne();
  afx_msg void OnAddAll();
  afx_msg void OnRemoveOne();
  afx_msg void OnRemoveAll();
  afx_msg void OnAddName();
  DECLARE_MESSAGE_MAP()

 private:
  CListBoxEx m_lstFixed;
  CListBox m_lstAvailable;
  CListBoxEx m_lstChosen;
  CComboBox m_cmbChannel;
  CRespGroupNames m_names{"EvtGrpRespEditDlg", m_lstFixed, m_lstAvailable, m_lstChosen};
};
