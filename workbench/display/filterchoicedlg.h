// What the per-channel and the per-type filter dialogs share: "Hilfe" and F1 open the dialog's help topic,
// the private close message ends it as cancelled, a selected row enables "Löschen" and gets the in-place
// controls, and "Löschen" asks before it clears a row.
#pragma once

#include "platform/ui/app.h"
#include "platform/ui/dialog.h"

class CFilterChoiceDlg : public CDialog {
 public:
  // Ends the dialog as cancelled; answers 0.
  static constexpr UINT kCloseMessage = WM_USER + 197;

 protected:
  // The dialog of the template, its help topic, its "Löschen" button and the string of its question.
  CFilterChoiceDlg(UINT templateId, CWnd* parent, const char* helpTopic, UINT deleteId, UINT deleteQuestion)
      : CDialog(templateId, parent), m_helpTopic(helpTopic), m_deleteId(deleteId), m_deleteQuestion(deleteQuestion) {}

  void OnCancel() override { CDialog::OnCancel(); }

  // After a selection change or a double click: with the wait cursor, a selected row enables "Löschen" and
  // gets the in-place controls.
  template <class LIST>
  void SelectionChanged(LIST& list) {
    CWaitCursor wait;
    const int row = list.GetCurSel();
    if (row < 0) return;
    EnableDelete(TRUE);
    list.OnSelChange(row);
  }
  // The selected row once the reader has said Yes to the question, else -1.
  template <class LIST>
  int ConfirmDelete(LIST& list) {
    const int row = list.GetCurSel();
    return row >= 0 && AskDelete() ? row : -1;
  }
  // A row cleared: the controls go, nothing stays selected and "Löschen" is disabled. The list is
  // repainted whatever the answer.
  template <class LIST>
  void DeleteDone(LIST& list, bool deleted) {
    if (deleted) {
      list.ClearControls();
      list.SetCurSel(-1);
      EnableDelete(FALSE);
    }
    list.Invalidate();
  }

  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg LRESULT OnPrivateClose(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool AskDelete();
  void EnableDelete(BOOL enable);

  const char* m_helpTopic;
  UINT m_deleteId;
  UINT m_deleteQuestion;
};
