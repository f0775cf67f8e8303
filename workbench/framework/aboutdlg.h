// The about box of both programs (template 16405). The full form shows the product title, the installed
// version, the application mode, the catalogue's security mode with the suite's groups the user belongs to,
// and the installed updates; the short form (the review program's browse edition) only the title, the
// version and the closing line.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CAboutDlg : public CDialog {
 public:
  enum { IDD = 16405 };
  // mode: the application mode to report as current; 0xFFFFFFFF the mode saved in the user's profile,
  // 0xFFFFFFFE none. kind 1: the full form; any other value the short form.
  explicit CAboutDlg(UINT mode = 0xFFFFFFFF, CWnd* pParent = nullptr, UINT kind = 1);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  CListBox m_groups;
  CString m_strTitle;
  UINT m_nKind;
  UINT m_nMode;
};
