// CButtonSelDialog: the user picks one text of a list by pressing one of up to twelve large shaded
// buttons, page by page for longer lists. DoModal gives the 1-based index of the choice, 0 for none.
#pragma once

#include "commons/bitmapfile.h"
#include "commons/commonsmodule.h"
#include "commons/dialogbutton.h"
#include "commons/hmxcontrols.h"
#include "platform/base/coll_ob.h"

class CButtonSelDialog : public CCommonsDialog {
  DECLARE_DYNAMIC(CButtonSelDialog)
 public:
  // The choices are copied. A selection (index in the whole list, negative for none) opens its page with
  // its button marked; a non-zero header draws the header band.
  CButtonSelDialog(CStringArray* choices, CString title, int selection, CWnd* parent = nullptr, int header = 0);
  ~CButtonSelDialog() override;
  // The marked button, as an index on the page.
  void SetCurSelection(int marked) { m_marked = marked; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg void OnButton(UINT id);
  afx_msg void OnNext();
  afx_msg void OnPrevious();
  afx_msg void OnCloseButton() { OnCancel(); }
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void FillPage();
  void UpdatePaging();
  void Narrow();

  CDialogButton m_choiceButtons[12];
  CDialogButton m_close;
  CDialogButton m_more;
  CDialogButton m_back;
  CHMXStatic m_titleLabel;
  CHMXStatic m_pageLabel;
  CStringArray m_choices;
  int m_count;
  int m_page;
  CString m_title;
  CBitmapFile m_bitmapFile;
  int m_header;
  int m_marked;
  int m_focusPlaced = 0;
  int m_selection;
};
