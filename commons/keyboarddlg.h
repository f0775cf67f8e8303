// CKeyboardDlg: the on-screen keyboard of touch-screen workstations. A modeless window of large keys that
// types into the control that had the keyboard focus before a key was touched (a window of this process).
//
// The key captions come from the keyboard file of the language chosen in the template folder's
// hwsetup.ini: five layouts per key (normal, shift, caps lock, caps lock with shift, Ctrl+Alt) and, for the
// French, German and Spanish files, dead keys that combine with the next key into an accented character.
// Shift and Ctrl+Alt last for one character, caps lock until it is touched again.
//
// User-interface thread only. Characters reach a single-line control as posted WM_CHAR messages, so they
// arrive after the key's handler returns; a multi-line edit has its selection replaced at once.
#pragma once

#include "commons/commonsmodule.h"
#include "commons/dialogbutton.h"
#include "commons/profile.h"
#include "platform/base/cstring.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/msgmap.h"

namespace commons {

constexpr int kKeyboardKeys = 47;       // character keys with a caption from the file (ids 100 to 146)
constexpr int kKeyboardColumns = 5;     // "layout1" to "layout5"
constexpr int kKeyboardDeadKeys = 5;    // "char0" to "char4"

// Reads a keyboard file's texts: key number k's "layout<c+1>" into keyTexts[k * 5 + c] (empty when
// missing); for a language other than English (0) the dead keys "char0" to "char4"; and their number,
// "NUMCOMBINDCHAR", kept within 0 to 5 whatever the file says.
void ReadKeyboardTexts(CProfile& file, int language, CString* keyTexts, CString* deadKeys, int* deadKeyCount);
// The one-character caption a key's text gives: the decimal Windows-1252 code it holds; empty for 0, for
// a text that is no number and for a value outside 1 to 255.
CString KeyboardCharacter(const CString& text);

}  // namespace commons

class CKeyboardDlg : public CCommonsDialog {
  DECLARE_DYNCREATE(CKeyboardDlg)
 public:
  // Reads the language and keyboard files; the window is made by Create.
  explicit CKeyboardDlg(CWnd* target = nullptr);
  ~CKeyboardDlg() override;

  using CCommonsDialog::Create;
  // Reads the files again and makes the modeless window over the target.
  virtual BOOL Create(CWnd* target);
  // Resets the state and reads the language and keyboard files.
  void InitDialog(CWnd* target);
  // Hides the window, as Cancel would.
  void CloseDlg();

  // Shows the layout's captions (0 normal, 1 shift, 2 caps lock, 3 caps lock and shift, 4 Ctrl+Alt).
  void SetKeyboardLayout(int layout);
  // Shows the layout and makes it current; Shift and Caps Lock are enabled again, Ctrl and Alt released.
  void SetToPrevLayout(int layout);
  void GetKeyboardLayoutFromFile();
  void GetLanguageFromFile();
  // 1 when the keyboard file combines the pending dead key with the key's text (into the combined code).
  int IsCombinedVowels(const CString& keyText);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnKeyBtn(UINT nID);
  afx_msg void OnControlKeyBtn(UINT nID);
  afx_msg void OnUpdateKeyBtn(CCmdUI* pCmdUI);
  afx_msg void OnUpdateControlKeyBtn(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 protected:
  // Ids 100 to 147 (the last is the space bar).
  CDialogButton m_btnKey[commons::kKeyboardKeys + 1];
  // Caps Lock, right Shift, left Shift, Bksp, Enter, Alt, Ctrl, "=>", "<=", Tab.
  CDialogButton m_btnControl[10];
  int m_bShift = 0;
  int m_bCtrl = 0;
  int m_bAlt = 0;
  int m_bCapsLock = 0;
  CWnd* m_pTarget = nullptr;
  int m_nLanguage = 0;
  CString m_strKeyText[commons::kKeyboardKeys * commons::kKeyboardColumns];
  CString m_strCombinedChar[commons::kKeyboardDeadKeys];
  int m_nNumCombinedChar = 0;
  int m_nLayout = 0;
  int m_nPrevLayout = 0;
  CString m_strPendingDeadKey;
  CString m_strFilePath;
  CString m_strCombinedCode;
  CFont m_font;
  // The window typed into; kept as a handle, so that a window destroyed meanwhile is seen as gone.
  HWND m_hFocusWnd = nullptr;
  int m_bMultiLineEdit = 0;

 private:
  CDialogButton& ControlKey(UINT id);
  bool IsDeadKey(const CString& text) const;
  void TypeText(const CString& text);
};
