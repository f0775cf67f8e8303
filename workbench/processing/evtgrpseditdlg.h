// The dialogs around the event groups of a recording template:
//
// CEventGroupsEditDlg, the group list "Ereignisgruppen für manuelle Markierung": the groups of the
// caller's array, one row each, with "&Neu", "&Bearbeiten" and "&Löschen". It owns a CStsGrpManager
// holding the standard group editors (evtgrpstd.h); each editor asks it for the recording template.
// "&Löschen" deletes without asking, and only groups whose access flags hold 4.
//
// CNewStsGroupDlg, "Neue Ereignisgruppe": the kinds of group that the application mode offers, by id.
//
// CViewGrpPropsDlg, "Eigenschaften": the group and event property definitions of one group, read only;
// a double click shows one of them in the property viewer.
#pragma once

#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"
#include "workbench/processing/stsmanager.h"

class CRecordingTemplate;
class CStatusGroup;

#define IDD_EVENT_GROUPS_DLG 123
#define IDC_EVTGRPS_LIST 1040
#define IDC_EVTGRPS_NEW 1041
#define IDC_EVTGRPS_EDIT 1042
#define IDC_EVTGRPS_DELETE 1043
#define IDC_EVTGRPS_HELP 1044
#define IDC_EVTGRPS_FILENAME 1045
#define IDC_EVTGRPS_MERGE 1046
#define IDC_EVTGRPS_SEARCH 1047
#define IDC_EVTGRPS_ALWAYSLOAD 1048
#define IDC_EVTGRPS_SAVEAS 1049

#define IDD_NEW_STS_GROUP_DLG 16610
#define IDC_NEWGRP_LIST 1050
#define IDC_NEWGRP_HELP 1051

#define IDD_VIEW_GRP_PROPS_DLG 16603
#define IDC_GRPPROPS_EVENTS 1052
#define IDC_GRPPROPS_GROUP 1053

// The row of the group in the group list: name, extent, channel, colour (or "Mixed") and visibility.
CString KvtEventGroupRow(const CStatusGroup& group);
// The columns of a group list whose rows KvtEventGroupRow gives: "Name:", "Erweitern", "Kanal", "Farbe" and
// "Sichtbar", 44, 20, 20, 8 and 8 percent of the list's width.
void KvtAddEventGroupColumns(CListBoxEx& list);
// The position that an editor of the kind gets for a new group: -2 for the respiratory kind with PAP
// (compared without regard to case), else -1.
int KvtNewGroupPosition(const char* groupId);
// Opens the manager's editor of the kind on the target after its creation check on the context: a refusal
// shows the check's reason (error icon) and opens nothing. The editor's result, 0 on refusal.
int KvtEditGroupOfKind(CStsGrpManager& manager, const char* groupId, CObject* context, CObject* target, int position,
                       CWnd* parent);

class CEventGroupsEditDlg : public CDialog {
 public:
  // The groups stay the caller's; the manager and its editors are the dialog's.
  CEventGroupsEditDlg(CObArray* groups, CRecordingTemplate* recTemplate, CWnd* parent);
  ~CEventGroupsEditDlg() override;

  CRecordingTemplate* GetTemplate() const { return m_pTemplate; }

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnNew();
  afx_msg void OnEdit();
  afx_msg void OnDelete();
  afx_msg void OnSelChange();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The montage the editors' creation tests look at: the template's first recording montage.
  CObject* CreationMontage() const;
  void FillList();

  CObArray* m_pGroups;
  CRecordingTemplate* m_pTemplate;
  CListBoxEx m_lstGroups;
  CStsGrpManager m_manager;
  bool m_bColumns = false;
};

class CNewStsGroupDlg : public CDialog {
 public:
  // mode: the application mode (0 full, 1 routine EEG, 2 long-term monitoring, 3 sleep); leaveOut non-zero
  // leaves the PAP and body position kinds out.
  CNewStsGroupDlg(UINT mode, int leaveOut, CWnd* parent);

  // The chosen kind's id; valid after OK.
  const char* GetSelectedGrpId() const { return m_strSelected; }

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnSelChange();
  afx_msg void OnDblClk();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  CListBox m_list;
  CStringArray m_ids;
  CString m_strSelected;
  UINT m_nMode;
  int m_bLeaveOut;
};

class CViewGrpPropsDlg : public CDialog {
 public:
  // The group stays the caller's; null is a failed precondition (source "ViewGrpProps").
  CViewGrpPropsDlg(const CStatusGroup* group, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnEventDblClk();
  afx_msg void OnGroupDblClk();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowProperty(CListBoxEx& list);

  const CStatusGroup* m_pGroup;
  CListBoxEx m_lstEvents;
  CListBoxEx m_lstGroup;
};
