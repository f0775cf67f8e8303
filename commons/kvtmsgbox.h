// Commons' message boxes in the suite's colours: CKvtMessageBox (modal, OK or Yes and No) and
// CKvtMessageProgBox (modeless, with a message that a long operation replaces and a Cancel button it polls).
#pragma once

#include "commons/commonsmodule.h"
#include "commons/dialogbutton.h"
#include "commons/hmxcontrols.h"

// The layout both boxes share: shaded buttons, the message's height, centring on the screen, the buttons
// at the bottom, message and caption shown.
class CKvtBoxLayout {
 protected:
  static void LayOut(CDialog& box, CHMXStatic& message, CDialogButton* const* buttons, int buttonCount,
                     const CString& caption, const CString& text);
  // The box's background, off-screen and copied in one step.
  static void PaintBackground(CDialog& box);
};

class CKvtMessageBox : public CCommonsDialog, protected CKvtBoxLayout {
  DECLARE_DYNAMIC(CKvtMessageBox)
 public:
  // type 0: OK only; 4 (MB_YESNO): Yes and No, No the default; other types keep all three buttons.
  CKvtMessageBox(const CString& caption, const CString& message, UINT type, CWnd* parent = nullptr);
  ~CKvtMessageBox() override;
  // DoModal gives 0 for OK, 6 for Yes, 7 for No and 2 for Escape.

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg void OnYes() { EndDialog(IDYES); }
  afx_msg void OnNo() { EndDialog(IDNO); }
  afx_msg void OnOk() { EndDialog(0); }
  DECLARE_MESSAGE_MAP()

 private:
  CDialogButton m_no;
  CDialogButton m_yes;
  CDialogButton m_ok;
  CHMXStatic m_message;
  CString m_caption;
  CString m_text;
  UINT m_type;
};

class CKvtMessageProgBox : public CCommonsDialog, protected CKvtBoxLayout {
  DECLARE_DYNAMIC(CKvtMessageProgBox)
 public:
  // Creates and shows the box at once. While it lives its parent is disabled.
  CKvtMessageProgBox(const CString& caption, const CString& message, CWnd* parent = nullptr);
  ~CKvtMessageProgBox() override;
  using CCommonsDialog::Create;
  BOOL Create();
  void UpdateMessage(const CString& text);
  // Lets the box handle what is waiting for it.
  void Progress();
  // 1 once for each press of Cancel (or Escape) since the last call, else 0; handles waiting messages first.
  int IsCanceled() const;

 protected:
  void PumpMessages() const;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg void OnCancelButton() { OnCancel(); }
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CDialogButton m_cancel;
  CHMXStatic m_message;
  CString m_caption;
  CString m_text;
  mutable int m_canceled = 0;
  CWnd* m_parent;
};
