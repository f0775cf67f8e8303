// CDvPropertiesDlg: the video's properties as two columns of lines, names on the left and values on the
// right, shown modally from a player's "&Video-Einstellungen" command. Each player builds both texts itself.
#pragma once

#include "platform/base/cstring.h"
#include "videolink/player/videolinkdialog.h"

class CDvPropertiesDlg : public CVideolinkDialog {
  DECLARE_DYNAMIC(CDvPropertiesDlg)
 public:
  enum { IDD = 6 };
  // The texts: lines ended by "\n"; the parent owns the dialog while it runs (DoModal; closed with OK).
  CDvPropertiesDlg(CString names, CString values, CWnd* parent = nullptr);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // The names into control 14 (the wide column), the values into control 15.
  BOOL OnInitDialog() override;

 private:
  CString m_strNames;
  CString m_strValues;
};
