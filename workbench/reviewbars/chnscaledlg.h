// Small windows of the channel bar: the colour chooser that closes on the suite's private close message,
// and the ICU pop-up with its three large buttons.
#pragma once

#include "commons/bitmapdialog.h"
#include "commons/dialogbutton.h"
#include "platform/ui/commdlg.h"

class CChannelBar;

// The system colour chooser; the private close message (WM_USER + 197) ends it as cancelled.
class CColorDlg : public CColorDialog {
 public:
  CColorDlg(COLORREF initial, DWORD flags, CWnd* parent) : CColorDialog(initial, flags, parent) {}

 protected:
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// Create takes the channel bar and hides the dialog's own on purpose; clang's warning about that is
// silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

// What a left click in ICU mode shows beside the channel: hide the channel, show every channel, cancel.
class CICULeftPopupMenu : public CBitmapDialog {
 public:
  enum { IDD = 16643 };
  CICULeftPopupMenu();
  ~CICULeftPopupMenu() override;

  // The modeless pop-up, hidden, with the channel bar as parent; registers itself with the bar. 0 when the
  // window cannot be made.
  int Create(CChannelBar* pChannelBar);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Escape and "Abbrechen": the bar's selection is cleared; the pop-up hides.
  void OnCancel() override;
  afx_msg void OnRemoveChannel();
  afx_msg void OnShowAll();
  afx_msg void OnAbort();
  DECLARE_MESSAGE_MAP()

 protected:
  CChannelBar* m_pChannelBar = nullptr;
  CDialogButton m_btnRemove;
  CDialogButton m_btnShowAll;
  CDialogButton m_btnCancel;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
