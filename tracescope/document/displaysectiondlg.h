// CDisplaySectionDlg (template 101): the modeless section editor of a long-term-monitoring recording. The
// document creates, owns and deletes it; on "&Close" (and Cancel) it posts WM_USER + 678 to its view with
// itself as lParam, and the view hands that to the document. Main thread only.
#pragma once

#include "platform/ui/dialog.h"

class CSigDoc;
class CTraceView;

class CDisplaySectionDlg : public CDialog {
 public:
  enum { IDD = 101 };
  static constexpr int kClose = 2012;
  static constexpr UINT kClosedMessage = WM_USER + 678;

  explicit CDisplaySectionDlg(CSigDoc* pDoc, CWnd* pParent = nullptr);
  ~CDisplaySectionDlg() override = default;
  CDisplaySectionDlg(const CDisplaySectionDlg&) = delete;
  CDisplaySectionDlg& operator=(const CDisplaySectionDlg&) = delete;

  using CDialog::Create;
  // The modeless dialog from its template.
  BOOL Create(CWnd* pParentWnd);
  // The view the dialog works for.
  void SetView(CTraceView* pView) { m_pView = pView; }
  CTraceView* GetView() const { return m_pView; }
  CSigDoc* GetDocument() const { return m_pDoc; }

 protected:
  void OnCancel() override;
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  CSigDoc* m_pDoc;
  CTraceView* m_pView = nullptr;
};
