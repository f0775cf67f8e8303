// CDlgRenameMontage: asks for a new name of a montage whose name cannot be used, below a warning text. OK is
// offered only for a name that is not empty and differs from the current one (letter case counts).
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/editfilename.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"

#define IDD_RENAME_MONTAGE 213
#define IDC_RENAME_NEWNAME 1095
#define IDC_RENAME_MESSAGE 1431

class CDlgRenameMontage : public CArchivistDialog {
 public:
  // Names hold at most this many characters.
  static constexpr int kMaxNameLength = 16;

  explicit CDlgRenameMontage(CWnd* parent = nullptr);
  ~CDlgRenameMontage() override;

  // Replaces the warning (by default "the name exists already"); an empty text keeps it.
  void SetWarningMsg(CString& text);
  // Offers `name` for renaming: 1 with the new name in `name` after OK, 0 with `name` unchanged otherwise.
  int Rename(CString& name);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnChangeNewname();
  DECLARE_MESSAGE_MAP()

 private:
  CButton m_ok;
  CEditFileName m_newName;
  CEdit m_message;
  CString m_strNewName;
  CString m_strWarning;
  CString m_strCurrentName;
};
