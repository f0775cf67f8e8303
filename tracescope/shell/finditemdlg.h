// CFindItemDlg: what the trace view's Find Next and Find Previous look for (any event, a section mark or
// the events of one group) and in which direction. The document makes it when a recording opens and keeps
// it until the recording closes; the document's Find command runs it (dialog 138 "Find").
#pragma once

#include "platform/ui/dialog.h"

class CSigDoc;
class CVSigFile;

class CFindItemDlg : public CDialog {
 public:
  static constexpr UINT IDD = 138;

  CFindItemDlg(CVSigFile* fileSet, CSigDoc* doc, CWnd* parent);
  ~CFindItemDlg() override = default;
  CFindItemDlg(const CFindItemDlg&) = delete;
  CFindItemDlg& operator=(const CFindItemDlg&) = delete;

  CVSigFile* GetFileSet() const { return m_pVSigFile; }
  CSigDoc* GetDocument() const { return m_pDoc; }

 protected:
  CVSigFile* m_pVSigFile;  // not owned
  CSigDoc* m_pDoc;         // not owned
  // 0 any event, -1 a section mark, else the chosen group.
  INT_PTR m_nTarget = 0;
  // 1 backward, 0 forward.
  int m_nDirection = 0;
};
