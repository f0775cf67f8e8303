#include "workbench/framework/kvtappwndstate.h"

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/windowplace.h"

namespace {

constexpr char kAppWndStateSection[] = "Application Window";
constexpr int kMaximised = SW_SHOWMAXIMIZED;
constexpr int kNormal = SW_SHOWNORMAL;

CString PlacementFile() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

}  // namespace

BOOL CKvtAppWndState::RestoreState(HWND hWnd) {
  if (!::IsWindow(hWnd)) return FALSE;
  int state = kMaximised;
  int top = -1, left = -1, bottom = -1, right = -1;
  CFileProfile profile;
  // A file that cannot be opened, or does not exist, leaves the defaults.
  if (profile.Open(PlacementFile().GetString(), TRUE)) {
    profile.Read(kAppWndStateSection, "Top", top, -1);
    profile.Read(kAppWndStateSection, "Left", left, -1);
    profile.Read(kAppWndStateSection, "Bottom", bottom, -1);
    profile.Read(kAppWndStateSection, "Right", right, -1);
    profile.Read(kAppWndStateSection, "State", state, kMaximised);
    profile.Close();
  }

  CRect desktop;
  ::GetClientRect(::GetDesktopWindow(), &desktop);
  if (top == -1 || left == -1 || bottom == -1 || right == -1) {
    top = desktop.top;
    left = desktop.left;
    bottom = desktop.bottom;
    right = desktop.right;
  }
  int height = bottom - top;
  if (height < 0) height = desktop.Height();
  int width = right - left;
  if (width < 0) width = desktop.Width();
  // A window saved on a larger screen than this one comes back to the top-left corner.
  if (top > 0.9 * desktop.bottom || left > 0.9 * desktop.right) {
    top = 0;
    left = 0;
  }
  ::MoveWindow(hWnd, left, top, width, height, TRUE);
  ::ShowWindow(hWnd, state);
  return TRUE;
}

BOOL CKvtAppWndState::SaveState(HWND hWnd) {
  if (!::IsWindow(hWnd)) return FALSE;
  if (::IsIconic(hWnd)) return TRUE;
  CFileProfile profile;
  if (!profile.Open(PlacementFile().GetString(), FALSE)) return FALSE;
  const BOOL maximised = ::IsZoomed(hWnd);
  if (!maximised) {
    CRect rect;
    ::GetWindowRect(hWnd, &rect);
    profile.Write(kAppWndStateSection, "Top", static_cast<int>(rect.top));
    profile.Write(kAppWndStateSection, "Left", static_cast<int>(rect.left));
    profile.Write(kAppWndStateSection, "Bottom", static_cast<int>(rect.bottom));
    profile.Write(kAppWndStateSection, "Right", static_cast<int>(rect.right));
  }
  profile.Write(kAppWndStateSection, "State", maximised ? kMaximised : kNormal);
  // Closing writes the file back; a file that cannot take it keeps its old text, and the caller learns
  // that nothing was saved.
  return profile.Close() ? TRUE : FALSE;
}
