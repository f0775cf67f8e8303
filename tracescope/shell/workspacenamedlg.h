// The workspace-name dialog (template 5270): asks for the name under which a review workspace is saved
// or to which it is renamed. The name becomes a file name in the user folder, so its edit refuses the
// characters a file name of a workspace may not hold.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

// The name's edit: a typed character that a workspace name may not hold is refused with a tone of
// 400 Hz for 200 ms; every other character is handled as usual. Pasted text is not filtered here.
class CWorkspaceNameEdit : public CEdit {
  DECLARE_DYNAMIC(CWorkspaceNameEdit)
 public:
  // The 32 characters a workspace name may not hold.
  static const char kRefused[];
  // Whether the text holds one of them.
  static bool HoldsRefused(const CString& text);
  // The refusal's tone.
  static void RefusalTone();

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

class CWorkspaceNameDlg : public CDialog {
 public:
  enum { IDD = 5270 };
  static constexpr int kMaxName = 30;

  CWorkspaceNameDlg(LPCSTR name, CWnd* pParent);

  // The name as OK took it from the edit (at most 30 characters, none of the refused ones); before OK the
  // initial name.
  CString m_strName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  CWorkspaceNameEdit m_edtName;
};
