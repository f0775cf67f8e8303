// Shows a read-only text in a large box, with a vertical scroll bar only when the text does not fit; the
// processors' settings show the text of a processor's additional file with it.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class COpenADDFileDlg : public CDialog {
 public:
  enum { IDD = 16505 };
  // The text is copied.
  COpenADDFileDlg(LPCSTR text, CWnd* pParent = nullptr);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Shows the box's vertical scroll bar when the text's last character lies below the box's client area,
  // hides it otherwise; an empty text leaves the bar as the template has it. Returns FALSE.
  BOOL OnInitDialog() override;

  CEdit m_textBox;
  CString m_strText;
};
