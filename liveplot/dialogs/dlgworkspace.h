// The name dialogs of workspaces and graph lists. None touches a file: the caller reads the name (or the
// chosen graph list) and loads, saves or renames; the dialogs test the name against the reserved names and
// the files that exist (workspacenames.h) and stay open after a refusal.
//
//   CDlgWorkspaceNew (130, "Kurvenliste laden"): picks a graph list of a folder to load. Opened by the graph
//     list editor, it records itself with the opener's record while open.
//   CDlgWorkspaceSaveAs (197, "Speichern unter"): the name a workspace is saved under; records itself as the
//     application's open dialog while open.
//   CDlgWorkspaceRename (198, "Umbenennen"): a workspace's new name; the field starts empty.
//   CDlgWorkspaceSaveGraphList (191, "Kurvenliste speichern"): the name a graph list is saved under in the
//     folder that the save writes to; a click on a listed graph list takes its name. Records itself as the
//     application's open dialog while open.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"

class CLivePlotDoc;
class IOpenDialogRecord;

// What both graph-list dialogs share: the list view of a folder's graph lists in icon view, each item showing
// the graph-list picture (bitmap 137).
class CGraphListDialog : public CDialog {
 protected:
  CGraphListDialog(UINT templateId, CWnd* pParent, const CString& folder, int listId);
  // Fills the list view from the folder.
  void FillList();
  CString GetFolder() const { return m_strFolder; }

  CListCtrl m_list;
  CImageList m_images;
  std::vector<CString> m_names;

 private:
  CString m_strFolder;
  int m_nListId;
};

class CDlgWorkspaceNew : public CGraphListDialog {
 public:
  enum { IDD = 130 };
  enum { kList = 1001, kHelp = 1212 };

  // The folder ends with a backslash; with `confirm` set, OK asks before the current graphs are replaced.
  // `owner` (none by default) is the opener's record.
  CDlgWorkspaceNew(const CString& folder, int confirm, CWnd* pParent, IOpenDialogRecord* owner = nullptr);

  // After OK: the index of the chosen graph list in the folder's order (0 also for an empty folder), and its
  // name (empty for an empty folder).
  int GetSelectedItem() const { return m_nSelected; }
  CString GetSelectedName() const { return m_strSelectedName; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClickList(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg void OnItemChanged(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg LRESULT OnKeepSelection(WPARAM, LPARAM);
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void Record(HWND dialog);

  int m_bConfirm;
  int m_nSelected = 0;
  bool m_bFilling = false;
  CString m_strSelectedName;
  IOpenDialogRecord* m_pOwner;
};

// The workspace name dialogs' edit field and OK: the name is tested, and a refused one is selected whole for
// the next try.
class CWorkspaceNameDialog : public CDialog {
 public:
  enum { kNameEdit = 1238 };
  // The entered name after OK.
  CString GetName() const { return m_strName; }

 protected:
  CWorkspaceNameDialog(UINT templateId, CWnd* pParent, const CString& name, const CLivePlotDoc* document,
                       bool record);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // The test of the name against the file the caller will write.
  virtual bool Accept(const CString& name, const CString& file) = 0;

 private:
  CString m_strName;
  const CLivePlotDoc* m_pDocument;
  bool m_bRecord;
};

class CDlgWorkspaceSaveAs : public CWorkspaceNameDialog {
 public:
  enum { IDD = 197 };
  // The document whose workspace is saved (none: independent use, the Independent folder).
  CDlgWorkspaceSaveAs(CWnd* pParent, const CString& initialName, const CLivePlotDoc* document = nullptr);

 protected:
  bool Accept(const CString& name, const CString& file) override;
};

class CDlgWorkspaceRename : public CWorkspaceNameDialog {
 public:
  enum { IDD = 198 };
  // The document whose workspace is renamed (none: independent use).
  explicit CDlgWorkspaceRename(CWnd* pParent, const CLivePlotDoc* document = nullptr);

 protected:
  bool Accept(const CString& name, const CString& file) override;
};

class CDlgWorkspaceSaveGraphList : public CGraphListDialog {
 public:
  enum { IDD = 191 };
  enum { kList = 1224, kNameEdit = 1222 };

  // The folder (ending with a backslash) is the one the graph list will be written to.
  CDlgWorkspaceSaveGraphList(CWnd* pParent, const CString& folder, const CString& initialName);

  CString GetName() const { return m_strName; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClickList(NMHDR* pNotifyStruct, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strName;
};
