/*
 * Runs the life cycle shared by the graph lists and their edit dialogs. OpenList registers the
 * window with the application and builds the columns; a derived dialog then adds its rows and
 * calls SelectFirstRow. An edit dialog records its window in the list or in the application, and
 * each way of ending clears that record before the base class ends the dialog.
 */
#include "liveplot/dialogs/graphlistdialog.h"

#include <algorithm>

#include "bedrock/versiontext.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace lpdialogs {

// ---- The list -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGraphListDialog, CDialog)
  ON_WM_CLOSE()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CGraphListDialog::CGraphListDialog(UINT templateId, CWnd* pParent, CLPWorkspace* workspace, const int* graphs,
                                   UINT count, UINT most, UINT listId, UINT editId, const char* helpTopic)
    : CDialog(templateId, pParent), m_pWorkspace(workspace), m_listId(listId), m_editId(editId),
      m_helpTopic(helpTopic) {
  // The copy stops at the smaller of the two counts: 40 graphs with a limit of 32 give 32 entries.
  // A null array leaves the list empty.
  if (graphs != nullptr) m_graphs.assign(graphs, graphs + std::min(count, most));
}

void CGraphListDialog::OpenList(const std::array<Column, 4>& columns) {
  CLivePlotApp::SetOpenDialog(m_hWnd);
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(m_listId, this);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (size_t c = 0; c < columns.size(); ++c)
    m_list.InsertColumn(static_cast<int>(c), KvtLoadString(columns[c].title), LVCFMT_LEFT, columns[c].width);
}

void CGraphListDialog::SelectFirstRow() {
  if (m_list.GetItemCount() > 0) {
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(0, FALSE);
  } else {
    GetDlgItem(m_editId)->EnableWindow(FALSE);
  }
}

std::vector<int> CGraphListDialog::SelectedRows(size_t most) const {
  std::vector<int> selected;
  // The search starts before row 0 and yields -1 after the last selected row, so the rows come out
  // ascending. The limit is tested before each push; a limit of 0 gives an empty result.
  for (int r = m_list.GetNextItem(-1, LVNI_SELECTED); r >= 0 && selected.size() < most;
       r = m_list.GetNextItem(r, LVNI_SELECTED))
    selected.push_back(r);
  return selected;
}

void CGraphListDialog::EndOk() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnOK();
}

void CGraphListDialog::OnCancel() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnCancel();
}

void CGraphListDialog::OnClose() {
  // SendMessage returns only after the edit dialog has handled its close, so that dialog clears
  // its record here while the list still exists.
  if (m_hOpenDialog != nullptr) ::SendMessage(m_hOpenDialog, WM_CLOSE, 0, 0);
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnClose();
}

void CGraphListDialog::OnHelp() { HelpFunction(nullptr, m_helpTopic); }

BOOL CGraphListDialog::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

// ---- The edit dialog ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGraphListEditDialog, CDialog)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CGraphListEditDialog::CGraphListEditDialog(UINT templateId, CWnd* pParent, int fromList)
    : CDialog(templateId, pParent), m_pOwner(pParent), m_bFromList(fromList) {}

void CGraphListEditDialog::Record(HWND dialog) {
  // An owner that is null or not a graph list makes the cast yield null, and the application's
  // record is used instead, even when the flag is set.
  auto* list = m_bFromList ? dynamic_cast<CGraphListDialog*>(m_pOwner) : nullptr;
  if (list != nullptr)
    list->SetOpenDialog(dialog);
  else
    CLivePlotApp::SetOpenDialog(dialog);
}

BOOL CGraphListEditDialog::OnInitDialog() {
  Record(m_hWnd);
  return CDialog::OnInitDialog();
}

void CGraphListEditDialog::EndOk() {
  Record(nullptr);
  CDialog::OnOK();
}

void CGraphListEditDialog::OnCancel() {
  Record(nullptr);
  CDialog::OnCancel();
}

void CGraphListEditDialog::OnClose() {
  Record(nullptr);
  CDialog::OnClose();
}

}  // namespace lpdialogs
