// The program of the driver tests for other processes: "driven_helper" makes a window titled "driven" with a
// button "Press" (id 100), an edit (id 101) and a list box (id 102) of the rows "eins", "zwei" and "drei", as
// a program would, without the test driver's dialog scripts. Choosing a row titles the window "chose <row>".
// The button shows a message box "Pressed" and then titles the window "answered <button>"; the command 200
// titles it "command 200"; 202 titles it "preload <LD_PRELOAD, or none>"; the command 201 ends the program with status 0 (30 s at most).
// Its menu bar holds the pop-up "Datei" with "Titel" (200) and the pop-up "Mehr" with "Ende" (201); on
// opening, a pop-up checks "Titel" and enables "Ende" once the window is titled "command 200" (else "Titel"
// is unchecked and "Ende" grayed).
// A press of the left button in the window follows the drag in a loop of its own, as the trace view's tools
// do, and titles the window "dragged <x>,<y> to <x>,<y> after <moves> moves" at the release.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/testdriver.h"

namespace {

bool g_quit = false;

class DrivenWnd : public CWnd {
 public:
  afx_msg void OnPress() {
    const int answer = ::MessageBox(m_hWnd, "Pressed", "driven", MB_OKCANCEL);
    SetWindowText(("answered " + std::to_string(answer)).c_str());
  }
  afx_msg void OnTitle() { SetWindowText("command 200"); }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    SetCapture();
    int moves = 0;
    MSG msg{};
    while (CWnd::GetCapture() == this && ::GetMessage(&msg, nullptr, 0, 0)) {
      if (msg.message == WM_MOUSEMOVE) {
        ++moves;
      } else if (msg.message == WM_LBUTTONUP) {
        ReleaseCapture();
        SetWindowText(("dragged " + std::to_string(point.x) + "," + std::to_string(point.y) + " to " +
                       std::to_string(static_cast<short>(LOWORD(msg.lParam))) + "," +
                       std::to_string(static_cast<short>(HIWORD(msg.lParam))) + " after " + std::to_string(moves) +
                       " moves")
                          .c_str());
      } else {
        ::DispatchMessage(&msg);
      }
    }
  }
  afx_msg void OnChoose() {
    const int row = static_cast<int>(::SendDlgItemMessage(m_hWnd, 102, LB_GETCURSEL, 0, 0));
    SetWindowText(("chose " + std::to_string(row)).c_str());
  }
  afx_msg void OnQuit() { g_quit = true; }
  afx_msg LRESULT OnInitMenuPopup(WPARAM popup, LPARAM) {
    CString title;
    GetWindowText(title);
    const bool titled = title == "command 200";
    const HMENU menu = reinterpret_cast<HMENU>(popup);
    ::CheckMenuItem(menu, 200, MF_BYCOMMAND | (titled ? MF_CHECKED : MF_UNCHECKED));
    ::EnableMenuItem(menu, 201, MF_BYCOMMAND | (titled ? MF_ENABLED : MF_GRAYED));
    return 0;
  }
  afx_msg void OnPreload() {
    const char* preload = std::getenv("LD_PRELOAD");
    SetWindowText((std::string("preload ") + (preload ? preload : "none")).c_str());
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DrivenWnd, CWnd)
ON_BN_CLICKED(100, OnPress)
ON_COMMAND(200, OnTitle)
ON_COMMAND(201, OnQuit)
ON_COMMAND(202, OnPreload)
ON_LBN_SELCHANGE(102, OnChoose)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
  alarm(30);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxWinInit(argc, argv);
  DrivenWnd wnd;
  if (!wnd.CreateEx(0, nullptr, "driven", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0)) return 3;
  CButton press;
  CEdit edit;
  if (!press.Create("Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &wnd, 100)) return 3;
  if (!edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 60, 200, 90), &wnd, 101)) return 3;
  CListBox list;
  if (!list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, CRect(210, 10, 290, 90), &wnd, 102)) return 3;
  for (const char* row : {"eins", "zwei", "drei"}) list.AddString(row);
  CMenu bar, file, more;
  if (!bar.CreateMenu() || !file.CreatePopupMenu() || !more.CreatePopupMenu()) return 3;
  file.AppendMenu(MF_STRING, 200, "Titel");
  more.AppendMenu(MF_STRING, 201, "Ende");
  file.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more.Detach()), "Mehr");
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.Detach()), "Datei");
  if (!wnd.SetMenu(&bar)) return 3;
  bar.Detach();
  uitest::PumpUntil([] { return g_quit; }, 30000);
  wnd.DestroyWindow();
  return g_quit ? 0 : 4;
}
