// CDefEventDlg, "Standard Ereignisdefinition": defines one default event name of a group with its colour.
// The dialog never changes the group; after IDOK the caller takes GetName and GetColor and stores them.
#pragma once

#include "commons/colorbox.h"
#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"

class CStatusGroup;

#define IDD_DEFEVENT_DLG 16607
#define IDC_DEFEVENT_NAME 1000
#define IDC_DEFEVENT_COLOR 1001
#define IDC_DEFEVENT_CHANGE 1002

class CDefEventDlg : public CDialog {
 public:
  // At most this many characters in a name.
  static constexpr int kMaxNameLength = 32;

  // index: the default event being edited, or -1 for a new one. The group must not be null and the index
  // must be -1 or one of the group's default events (reported, source "DefEventDlg").
  CDefEventDlg(const CStatusGroup* group, int index, CWnd* parent);

  const char* GetName() const { return m_strName; }
  COLORREF GetColor() const { return m_color; }

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnChangeColor();
  DECLARE_MESSAGE_MAP()

 private:
  // Whether another default event of the group (not the edited one) has the name, without regard to case.
  bool IsNameTaken(const CString& name) const;

  const CStatusGroup* m_pGroup;
  int m_nIndex;
  CString m_strName;
  COLORREF m_color = 0;
  CColorBox m_colorBox;
};
