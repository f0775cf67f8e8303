// The program's window classes: registration, the framework's generated classes, and creating windows
// of a class.
#include "platform/ui/windowclass.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/ui/app.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

// Guards both the class table and g_nextAtom. It is not recursive, so code that already holds it
// must search Classes() directly, as UnregisterClass does; calling FindRegisteredClass there would
// lock it a second time.
std::mutex g_classesMutex;
std::map<CString, std::unique_ptr<RegisteredClass>>& Classes() {
  static std::map<CString, std::unique_ptr<RegisteredClass>> classes;
  return classes;
}
// Advances only on a successful registration, and unregistering gives nothing back: the first
// class gets 0xC000, the next 0xC001.
ATOM g_nextAtom = 0xC000;

// Upper-cases the name so that "MyClass" and "MYCLASS" meet in one entry. Every search or
// insertion in Classes() has to go through it.
CString Key(LPCSTR name) {
  CString key(name);
  key.MakeUpper();
  return key;
}

// The duplicate check and the insertion share one lock, so two threads cannot both take the same
// name. System names are refused here and therefore never enter the table.
ATOM Register(const RegisteredClass& wanted) {
  if (wanted.name.IsEmpty() || !wanted.proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const CString key = Key(wanted.name);
  std::lock_guard<std::mutex> lock(g_classesMutex);
  if (IsSystemClass(key) || Classes().count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto entry = std::make_unique<RegisteredClass>(wanted);
  entry->atom = g_nextAtom++;
  const ATOM atom = entry->atom;
  Classes()[key] = std::move(entry);
  return atom;
}

}  // namespace

// The pointer leads to the table's own entry and outlives the lock; it stays valid until
// UnregisterClass erases that class.
RegisteredClass* FindRegisteredClass(LPCSTR name) {
  if (!name || !*name) return nullptr;
  std::lock_guard<std::mutex> lock(g_classesMutex);
  auto it = Classes().find(Key(name));
  return it == Classes().end() ? nullptr : it->second.get();
}

}  // namespace platform::ui

using platform::ui::RegisteredClass;

ATOM RegisterClass(const WNDCLASS* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The initialiser is positional: cursor, brush, icon, whereas WNDCLASS declares the icon first.
  return platform::ui::Register(RegisteredClass{lpWndClass->lpszClassName, lpWndClass->style, lpWndClass->lpfnWndProc,
                                                lpWndClass->hCursor, lpWndClass->hbrBackground, lpWndClass->hIcon});
}

ATOM RegisterClassEx(const WNDCLASSEX* lpWndClass) {
  // The caller must fill in cbSize beforehand; any other size is refused before the remaining
  // fields are used.
  if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEX) || !lpWndClass->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return platform::ui::Register(RegisteredClass{lpWndClass->lpszClassName, lpWndClass->style, lpWndClass->lpfnWndProc,
                                                lpWndClass->hCursor, lpWndClass->hbrBackground, lpWndClass->hIcon});
}

BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE) {
  if (!lpClassName) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::ui::g_classesMutex);
  auto it = platform::ui::Classes().find(platform::ui::Key(lpClassName));
  if (it == platform::ui::Classes().end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Erasing destroys the entry, so a class that still counts windows stays.
  if (it->second->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  platform::ui::Classes().erase(it);
  return TRUE;
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex namesMutex;
  static std::set<std::string> names;  // never shrinks: callers keep the pointers
  char name[128];
  std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  std::lock_guard<std::mutex> lock(namesMutex);
  // Set elements do not move on later insertions, so the returned text keeps its address.
  auto [it, added] = names.insert(name);
  // namesMutex is still held here, so a second thread with the same arguments gets the name only
  // after this registration attempt. The lock order is namesMutex, then g_classesMutex.
  if (added) {
    platform::ui::Register(RegisteredClass{it->c_str(), nClassStyle, &::DefWindowProc, hCursor, hbrBackground, hIcon});
  }
  return it->c_str();
}

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE, LPVOID lpParam) {
  if (!lpClassName || (!platform::ui::IsSystemClass(platform::ui::Key(lpClassName)) &&
                       !platform::ui::FindRegisteredClass(lpClassName))) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  // Turns position and size into edges: x = 10 with nWidth = 200 gives right = 210. CW_USEDEFAULT
  // is copied to both edges of its axis, since adding the size would destroy the marker.
  const RECT rect{x, y, x == CW_USEDEFAULT ? CW_USEDEFAULT : x + nWidth, y == CW_USEDEFAULT ? CW_USEDEFAULT : y + nHeight};
  return platform::ui::CreateWindowRecord(nullptr, dwExStyle, lpClassName, lpWindowName, dwStyle, rect, hWndParent,
                                          static_cast<UINT>(reinterpret_cast<UINT_PTR>(hMenu)), lpParam);
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Without a procedure the answer is 0; the message does not fall through to DefWindowProc.
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return platform::ui::DefProc(hWnd, Msg, wParam, lParam);
}
