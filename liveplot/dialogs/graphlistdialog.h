// What the lists of a workspace's graphs with an edit dialog over their selected rows share (the Y scale list
// and the digital flash list), and what their edit dialogs share.
//
// CGraphListDialog holds the workspace and the graphs of one of its lists, shows them in a report list of four
// columns, is the application's open dialog from its initialisation until it ends, records the edit dialog
// open over it and closes that first when it is closed itself; help opens its topic. CGraphListEditDialog is
// recorded with the list that opened it (opened from the list) or with the application, from its
// initialisation until it ends.
#pragma once

#include <array>
#include <vector>

#include "liveplot/dialogs/opendialogrecord.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"

class CLPWorkspace;

namespace lpdialogs {

class CGraphListDialog : public CDialog, public IOpenDialogRecord {
 public:
  // Records the edit dialog open over the list (null when it closes).
  void SetOpenDialog(HWND dialog) override { m_hOpenDialog = dialog; }
  HWND GetOpenDialog() const { return m_hOpenDialog; }

 protected:
  struct Column {
    UINT title;  // string id
    int width;
  };
  // At most `most` of the graphs are listed.
  CGraphListDialog(UINT templateId, CWnd* pParent, CLPWorkspace* workspace, const int* graphs, UINT count, UINT most,
                   UINT listId, UINT editId, const char* helpTopic);

  // Registers the dialog and makes the list with its columns; the rows follow.
  void OpenList(const std::array<Column, 4>& columns);
  // Selects the first row, or disables editing when there is none.
  void SelectFirstRow();
  // The selected rows in order, at most `most`.
  std::vector<int> SelectedRows(size_t most) const;
  // Ends the dialog with OK, its registration cleared.
  void EndOk();
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 protected:
  CLPWorkspace* m_pWorkspace;
  std::vector<int> m_graphs;
  CListCtrl m_list;
  BOOL m_bEdited = FALSE;

 private:
  UINT m_listId, m_editId;
  const char* m_helpTopic;
  HWND m_hOpenDialog = nullptr;
};

class CGraphListEditDialog : public CDialog {
 protected:
  CGraphListEditDialog(UINT templateId, CWnd* pParent, int fromList);

  // Records the dialog; its fields follow.
  BOOL OnInitDialog() override;
  // Ends the dialog with OK, its record cleared.
  void EndOk();
  void OnCancel() override;
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void Record(HWND dialog);

  CWnd* m_pOwner;
  int m_bFromList;
};

}  // namespace lpdialogs
