// The UI test driver for a program running in a process of its own: a test starts the program with
// ProgramDriver::Environment() added to its environment, and drives it as a person would, through the
// program's own windows, while it runs on its own (an X server of the test's or the offscreen platform).
//
// The environment preloads the driver's agent (the library platform_ui_driveragent, built with the tests):
// once the program's toolkit starts, the agent answers on a local endpoint of the user ("uidriver.p<pid>",
// platform/base/ipcsocket.h) on the program's UI thread, in its modal loops too. The shipped programs carry
// none of it.
//
// What the person does (a click, a key, a menu command) is handed to the program and done there after the
// answer, so that a modal dialog it opens does not hold the test: the test then waits for what the person
// would see (a window, a text, a picture), as PumpUntil does in this process. The actions are done in the
// order asked, each once the one before has been handled (a click that opens a dialog counts as handled once
// the dialog is up). Windows are named by the program's own handles (the numbers of its HWNDs).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/testdriver.h"

namespace uitest {

class ProgramDriver {
 public:
  // "LD_PRELOAD=<the agent>" (and what a sanitizer build needs beside it), for ChildProcess::StartProgram.
  static std::vector<std::string> Environment();

  explicit ProgramDriver(pid_t pid) : m_pid(pid) {}

  // A window of the program as the person sees it: every window is listed, top-level windows first, each
  // followed by its children (depth first, in creation order).
  struct Window {
    uint64_t handle = 0;
    uint64_t parent = 0;     // 0 for a top-level window
    UINT id = 0;             // the control id (GetDlgCtrlID)
    std::string className;
    std::string text;        // the window text (a top-level window's title)
    UINT templateId = 0;     // a dialog's template id
    std::string message;     // a message box's text
    bool visible = false;    // shown, with its parents
    bool enabled = false;
    int checked = 0;         // a check box's or radio button's state (BST_*)
    CRect rect;              // on the screen
  };
  // Empty when the program does not answer (not started yet, or ended).
  std::vector<Window> Windows();
  // Waits (up to timeoutMs) for a window of the program that `match` accepts; false when none came.
  bool Await(const std::function<bool(const Window&)>& match, Window* found, int timeoutMs = 20000);
  // Waits until `done` answers true for the program's windows; false after the time-out.
  bool AwaitWindows(const std::function<bool(const std::vector<Window>&)>& done, int timeoutMs = 20000);

  // As the person; false when the program did not take the request.
  bool Click(uint64_t window, POINT point, UINT button = MK_LBUTTON);  // client coordinates
  bool ClickCenter(const Window& window);
  // The pointer moved onto the window's point (client coordinates) without a button, as a person rests it
  // there; what shows then (a tip) is waited for as for a click's result.
  bool MouseMove(uint64_t window, POINT point);
  // A drag with the button held, from one client point to another: the press, one move and the release,
  // queued together as a person's hand gives them, so that a window following the drag in a loop of its own
  // (the trace view's tools) reads the move and the release there.
  bool Drag(uint64_t window, POINT from, POINT to, UINT button = MK_LBUTTON);
  // A click on a button, check box or radio button, as DialogDriver::Click does (nothing when disabled).
  bool Press(uint64_t button);
  bool TypeKey(uint64_t window, UINT vk, LPCSTR text = nullptr, UINT keys = 0);
  // A command chosen from the window's menu (WM_COMMAND posted, as the menu does).
  bool Command(uint64_t window, UINT id);
  // The rectangle of a list view's or list box's item, in the list's client coordinates (empty when there
  // is none).
  CRect ItemRect(uint64_t list, int index);
  // The texts of a list box's or combo box's items, as the person reads them (empty for another window).
  std::vector<std::string> Items(uint64_t list);
  // A tool bar's button of the command, as the person sees it: its rectangle in the bar's client
  // coordinates (empty when the bar has no such button) and whether it is enabled and checked.
  struct ToolButton {
    CRect rect;
    bool enabled = false;
    bool checked = false;
  };
  ToolButton Button(uint64_t toolBar, UINT id);
  // An item of a menu as the person sees it: its command id (0xFFFFFFFF for a pop-up), its MF_* state (a
  // pop-up's with MF_POPUP and its item count above the flags) and its text.
  struct MenuItem {
    UINT id = 0;
    UINT state = 0;
    std::string text;
  };
  // The items of the pop-up of the window's menu bar reached through the texts of `path` (a pop-up of the
  // bar, then its pop-ups), as the person sees them on opening it: the window updates each pop-up on the way
  // first (WM_INITMENUPOPUP). Empty when there is no such pop-up.
  std::vector<MenuItem> MenuItems(uint64_t window, const std::vector<std::string>& path);

  // What the person sees.
  WindowPicture Grab(uint64_t window);
  std::vector<BarPlace> BarLayout(uint64_t frame);
  std::vector<std::string> StatusPaneTexts(uint64_t statusBar);

 private:
  bool Ask(const std::string& request, std::string* answer);
  pid_t m_pid;
};

}  // namespace uitest
