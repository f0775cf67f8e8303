// Inside platform/ui only: dialog templates read into plain structures, and the dialog window's state.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/internal/windowinternal.h"

class QFont;

namespace platform::ui {

struct DialogItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  UINT id = 0;
  CString className;  // ordinals become the class names
  CString text;
  WORD textOrdinal = 0;  // a title given as an ordinal (an SS_ICON static's icon)
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  CString menu, className, caption, face;
  int pointSize = 0;
  std::vector<DialogItem> items;
};

// What the dialog class keeps per dialog window (the window record's class data).
struct DialogState {
  UINT defId = 0;
  SIZE base{8, 16};  // base units of the dialog's font
  HFONT font = nullptr;  // the template's font (DS_SETFONT), owned by the dialog; WM_GETFONT of it and its controls
};

// Reads a template in the system's layout (DLGTEMPLATE or DLGTEMPLATEEX). `size` limits the bytes read (a
// template from outside the program: false when it runs past them); `used` receives the template's length.
bool ParseDialogTemplate(const void* data, DialogTemplate* out, size_t size = SIZE_MAX, size_t* used = nullptr);
// Lays a template out in the system's layout (DLGTEMPLATE; `face` and `pointSize` used with DS_SETFONT),
// as the platform's own dialogs build theirs at run time.
std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& t);
// The platform's own modal dialogs (the common dialogs): a centred pop-up with a caption in the 8-point
// dialog font, and its controls, each a visible child.
DialogTemplate PlatformDialogTemplate(const CString& caption, short cx, short cy);
void AddDialogItem(DialogTemplate& t, LPCSTR className, LPCSTR text, UINT id, DWORD style, short x, short y,
                   short cx, short cy);
// A dialog template found by the resource search (AfxFindResourceHandle); null when no module has it.
const DLGTEMPLATE* FindDialogTemplate(LPCSTR name);
// Dialog units of the template's font to pixels (its base units).
SIZE TemplateBaseUnits(const DialogTemplate& t);
// Creates the dialog window and its controls, sends WM_INITDIALOG; null when the template cannot be used
// or creation fails.
HWND CreateDialogFromTemplate(CWnd* dialog, const void* lpTemplate, HWND hWndParent, LPARAM initParam,
                              DWORD addStyle = 0, DWORD removeStyle = 0);
QFont DialogFont(const CString& face, int pointSize);
SIZE BaseUnitsOf(const QFont& font);
DialogState* StateOf(HWND hDlg);
// The dialog's tab stop (visible, enabled, WS_TABSTOP) after the control `from`, or before it, in the order
// of the controls, wrapping round; without `from` the first (the last) one. Null when there is none.
HWND NextTabStop(HWND hDlg, HWND from, bool previous);
// The dialog whose keyboard (IsDialogMessage) hands on the key message being handled now; null outside. A
// multi-line edit, which keeps every key from the dialog keyboard, does the dialog's Tab, Enter and Escape
// itself then, as the system's edit does.
HWND KeyboardDialog();
// What the dialog keyboard does with Tab, an arrow, Enter or Escape of the control `focus`.
void DialogNavigationKey(HWND hDlg, HWND focus, UINT vk);

// A dialog's control as an object of its control class T, for the platform's own dialogs, whose template
// controls no object of theirs subclasses: the control's own object when it is a T, else a T attached for
// this scope (the window's plain object comes back when the scope ends). Null when there is no such control
// or another object holds it.
template <class T>
class DialogControl {
 public:
  DialogControl(const CWnd* dialog, int id) {
    const HWND control = ::GetDlgItem(dialog->m_hWnd, id);
    if (!control) return;
    if ((m_control = dynamic_cast<T*>(CWnd::FromHandle(control)))) return;
    WindowRecord* rec = Record(control);
    if (rec && rec->ownsWnd && m_attached.Attach(control)) m_control = &m_attached;
  }
  ~DialogControl() {
    if (m_attached.m_hWnd) m_attached.Detach();
  }
  DialogControl(const DialogControl&) = delete;
  DialogControl& operator=(const DialogControl&) = delete;
  T* operator->() const { return m_control; }
  explicit operator bool() const { return m_control != nullptr; }

 private:
  T m_attached;
  T* m_control = nullptr;
};

// Message boxes made by MessageBox, for the test driver.
struct MessageBoxInfo {
  CString text;
  CString caption;
  UINT type = 0;
};
// The message box shown by this dialog window, or null when it is not one.
const MessageBoxInfo* MessageBoxOf(HWND hDlg);

}  // namespace platform::ui

namespace platform::ui {
// Every MessageBeep so far, in order (also sounded when a sound output is installed).
std::vector<UINT> TakeBeeps();
std::vector<std::pair<DWORD, DWORD>> TakeTones();
}  // namespace platform::ui
