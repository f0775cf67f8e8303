// The UI test driver: lets a test run windows and dialogs without a user. It handles queued messages,
// injects mouse and keyboard input into a window as the toolkit would deliver it, and saves a picture of a
// window. Plain C++; usable from every library's tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/recordingbackend.h"
#include "platform/ui/window.h"

namespace uitest {

// Starts the toolkit for a test program (offscreen when no platform is chosen); later calls do nothing.
void StartToolkit();
// The program's arguments as an application object reads them (CWinApp::ParseCommandLine; argv[0], the
// program, first), for a test that runs an application as the program would be started with them.
void SetProgramArguments(const std::vector<std::string>& arguments);

// Handles every message and event that is queued now (painting and due timers included), then returns.
void PumpMessages();
// Removes a WM_QUIT that waits in the thread's queue. Destroying the application's main window posts one, as
// it ends a program; a test that goes on in the same process (the next case) would otherwise see every
// modal loop and modal wait end at once.
void DiscardQuit();
// Handles messages until `done` answers true or the time-out (milliseconds) passes; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// Input goes into the UI thread's queue as the toolkit's input does, and is handled at once (PumpMessages)
// unless a QueuedInput is alive: then it waits in the queue for the loop the test runs next (a window's
// drag loop, a modal loop).
class QueuedInput {
 public:
  QueuedInput();
  ~QueuedInput();
  QueuedInput(const QueuedInput&) = delete;
  QueuedInput& operator=(const QueuedInput&) = delete;
};

// Mouse input at a point in the window's client coordinates. `button` is MK_LBUTTON, MK_RBUTTON or
// MK_MBUTTON; `keys` adds MK_SHIFT and MK_CONTROL.
void MouseDown(HWND hWnd, POINT point, UINT button = MK_LBUTTON, UINT keys = 0);
void MouseUp(HWND hWnd, POINT point, UINT button = MK_LBUTTON, UINT keys = 0);
void MouseMove(HWND hWnd, POINT point, UINT buttonsHeld = 0, UINT keys = 0);
void DoubleClick(HWND hWnd, POINT point, UINT button = MK_LBUTTON);
void Click(HWND hWnd, POINT point, UINT button = MK_LBUTTON, UINT keys = 0);

// As the user: drags the header of a list view's column (by its index) with the mouse and drops it on the
// left half of another column's header, so that it lands before that column.
void DragHeader(HWND listView, int column, int beforeColumn);
// As the desktop: drops files (UTF-8 paths) on the window at the client point. A window that does not
// take dropped files refuses them, as the desktop's drop would.
void DropFiles(HWND hWnd, const std::vector<std::string>& utf8Paths, POINT point = POINT{10, 10});
// As the user: clicks an item (by its index) of a combo box's dropped list; nothing when the list is not
// dropped.
void ClickDroppedItem(HWND comboBox, int index);
// As the user: clicks the middle of a list view's column header (LVN_COLUMNCLICK).
void ClickHeader(HWND listView, int column);
// As the user: drags the divider right of a list view's column by dx pixels, or double-clicks it.
void DragColumnDivider(HWND listView, int column, int dx);
void DoubleClickColumnDivider(HWND listView, int column);

// Control bars (dockbar.h). As the user: presses the bar at `grip` (its client coordinates, outside its
// buttons), drags it and lets go at the screen point: on or beside a dock bar the bar may use it docks
// there, elsewhere it floats. As the user: drags an edge (WMSZ_LEFT, WMSZ_RIGHT, WMSZ_TOP, WMSZ_BOTTOM) of
// a floating bar's frame outwards by `delta` pixels (inwards when negative).
void DragControlBar(HWND bar, POINT grip, POINT screenDrop);
void DragFloatingFrameEdge(HWND floatingFrame, UINT edge, int delta);
// The frame's bars as the user sees them: id, window rectangle on the screen, the dock bar holding a
// docked bar (0 otherwise), the floating frame holding a floating one (null otherwise) and whether it is
// visible. In the order the frame made them.
struct BarPlace {
  UINT id;
  CRect rect;
  UINT dockBar;
  HWND floatingFrame;
  bool visible;
};
std::vector<BarPlace> BarLayout(HWND frame);

// Bars (toolbar.h, statusbar.h, rebar.h). As the user: rests the pointer on a tool-bar button (by its
// index); the tip shows once the tip's delay has passed on the clock. The text of the tip shown now (any
// tip window of this thread), empty when none shows. The frame's message-bar text. The texts the status
// bar's panes show, pane by pane (a disabled pane shows none). As the user: presses a rebar band's gripper
// and lets go at the point (the rebar's client coordinates): on another band the dragged band takes its
// place, on its own band its left edge moves.
void HoverToolBarButton(HWND bar, int index);
CString ShownToolTip();
CString MessageBarText(HWND frame);
std::vector<CString> StatusPaneTexts(HWND statusBar);
void DragReBarBand(HWND rebar, int band, POINT drop);

// As the window manager: maximises (SW_MAXIMIZE) or minimises (SW_MINIMIZE) a normal top-level window by
// itself, as its caption's buttons or a double-click on its caption would.
void WindowManagerShow(HWND hWnd, int command);

// Keyboard input to the window: a virtual key (VK_*, 'A'..'Z', '0'..'9') with its text in Windows-1252
// (null for none), and MK_SHIFT/MK_CONTROL held.
void KeyDown(HWND hWnd, UINT vk, LPCSTR text = nullptr, UINT keys = 0);
void KeyUp(HWND hWnd, UINT vk, UINT keys = 0);
void TypeKey(HWND hWnd, UINT vk, LPCSTR text = nullptr, UINT keys = 0);

// ---------------------------------------------------------------------------------------------------------
// Dialogs and message boxes. A test says beforehand what happens when a modal dialog or message box opens;
// the script runs inside the dialog's modal loop, after OnInitDialog. Each script is used once, in the order
// registered. A modal dialog or box that no script claims is ended with Cancel (a box without Cancel with
// its first button) and listed by UnexpectedDialogs(); so is one that a script leaves open.

BOOL SaveWindowImage(HWND hWnd, LPCSTR utf8Path);
// A pixel of a tool bar's row of button images (CLR_INVALID outside it).
COLORREF ToolBarImagePixel(HWND bar, int x, int y);

class DialogDriver {
 public:
  explicit DialogDriver(HWND hDlg) : m_hDlg(hDlg) {}
  HWND Handle() const { return m_hDlg; }
  // The template id the dialog was made from (0 for others).
  UINT TemplateId() const;
  CString Caption() const;
  bool IsMessageBox() const;
  CString MessageText() const;  // a message box's text
  UINT MessageType() const;     // a message box's MB_* flags

  CString Text(int id) const;
  // As the user: the control's text changes (an edit notifies EN_CHANGE).
  void SetText(int id, LPCSTR text);
  int CheckState(int id) const;
  bool IsEnabled(int id) const;
  // The control's own visibility (WS_VISIBLE), whether or not the dialog is shown yet.
  bool IsVisible(int id) const;
  // As the user: a click on the button (automatic check boxes and radio buttons change, BN_CLICKED).
  void Click(int id);
  // As the user: an item chosen in a combo or list box (CBN_SELCHANGE and CBN_SELENDOK, or LBN_SELCHANGE for
  // notifying lists).
  void Select(int id, int index);
  int Selection(int id) const;
  // Keys to the control with the focus, or to the dialog (Enter, Escape, Tab).
  void PressKey(UINT vk);
  // Ends the dialog with this result, as EndDialog would.
  void End(int result);
  BOOL SaveImage(LPCSTR utf8Path) const { return SaveWindowImage(m_hDlg, utf8Path); }
  // The items of a list box or combo box.
  std::vector<CString> Items(int id) const;

  // The common dialogs (commdlg.h, printdlg.h). What the dialog was asked for; kind 0 for other dialogs.
  struct Request {
    UINT kind = 0;  // FILEOPENORD, COLORDLGORD, FOLDERDLGORD, PRINTDLGORD, PRNSETUPDLGORD or PRNPROPDLGORD
    bool open = false;     // a file dialog for opening (not saving)
    CString title;         // the caption
    CString filter;        // a file dialog's filter, its texts joined by "|"
    CString folder;        // the folder a file or folder dialog starts in
    CString fileName;      // a file dialog's initial name; a print dialog's printer
    CString defaultExtension;
    DWORD flags = 0;       // OFN_*, CC_*, BIF_*, PD_* (a printer properties dialog: DM_* fields)
    COLORREF color = 0;    // a colour dialog's initial colour
  };
  Request Asked() const;
  // As the user: the path typed into a file or folder dialog, then OK.
  void AnswerPath(LPCSTR path);
  // As the user: the colour's components typed into a colour dialog, then OK.
  void AnswerColor(COLORREF color);

 private:
  HWND m_hDlg;
};

using DialogScript = std::function<void(DialogDriver&)>;
// Runs the script when a modal dialog made from this template id opens.
void OnDialog(UINT templateId, DialogScript script);
// Runs the script when a modal dialog or message box with this caption opens.
void OnDialogCaption(LPCSTR caption, DialogScript script);
// Answers the next message box (whatever its caption) with the button of this id (IDOK, IDYES, ...).
void AnswerMessageBox(int buttonId);

struct ShownMessageBox {
  CString caption;
  CString text;
  UINT type;
};
// Every message box shown since the last call, oldest first.
std::vector<ShownMessageBox> TakeMessageBoxes();
// The texts alone of the message boxes since the last call.
std::vector<std::string> TakeMessageBoxTexts();
// Captions of the modal dialogs no script handled, since the last call.
std::vector<CString> TakeUnexpectedDialogs();
// MessageBeep types since the last call.
std::vector<UINT> TakeBeeps();
// Beep tones since the last call: frequency in Hz and duration in ms.
struct Tone {
  DWORD frequency;
  DWORD duration;
  bool operator==(const Tone&) const = default;
};
std::vector<Tone> TakeTones();
// Chooses this command in the next pop-up menu (0: the user dismisses it). A pop-up menu that no choice
// is queued for is dismissed and listed by TakeUnexpectedDialogs() as "popup menu".
void ChooseFromPopupMenu(UINT commandId);
// The items (text and MF_* state; pop-ups as MF_POPUP) of each pop-up menu shown since the last call. A
// pop-up item lists the items of its sub-menu, nested alike (empty for any other item).
struct ShownMenuItem {
  UINT id;
  CString text;
  UINT state;
  std::vector<ShownMenuItem> submenu = {};
};
std::vector<std::vector<ShownMenuItem>> TakePopupMenus();

// Forgets the scripts that have not been used.
void ClearScripts();

// Saves what the window shows (with its children) as a PNG file; FALSE when the window does not exist or
// the file cannot be written.
BOOL SaveWindowImage(HWND hWnd, LPCSTR utf8Path);

// What the window shows (with its children), row by row from the top-left corner; empty when the window
// does not exist.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// With wholeWindow a top-level window's menu bar shows above its client area (the window manager's border
// and caption are not the platform's and do not show).
WindowPicture GrabWindow(HWND hWnd, bool wholeWindow = false);

// What the toolkit holds of the window's client area for the screen, as the window last showed it (its
// pending showing done first, nothing painted anew); empty when the window does not exist or is not shown.
// FillToolkitPicture paints that part over in one colour, for a test to see which parts the window then
// shows again.
WindowPicture ToolkitPicture(HWND hWnd);
void FillToolkitPicture(HWND hWnd, COLORREF colour);

// Compares a picture with a reference PNG file. Equal: same size and every pixel the same. Otherwise the
// actual picture is written beside the test's output, as "<reference name>.actual.png" in the current
// folder, and the answer says where the first pixel differs (row by row from the top-left corner), or
// that the sizes differ or the reference cannot be read. With the environment variable QM_UPDATE_PICTURES
// set, the picture is written as the reference instead (to be looked at before it is committed) and counts
// as equal.
struct PictureComparison {
  bool equal = false;
  POINT firstDifference{-1, -1};  // (-1, -1) when no pixel could be compared
  COLORREF expected = CLR_INVALID;
  COLORREF actual = CLR_INVALID;
  std::string message;  // what differs, for the test's failure message
};
PictureComparison ComparePicture(const WindowPicture& picture, const std::string& referencePath);

// Lists what is drawn on one window's contexts (its paint, client and window contexts) made while the
// recorder lives, in device coordinates with pen, brush, font and raster operation (recordingbackend.h);
// the window's image is drawn as before. Contexts made before the recorder or after its end list nothing.
// Made on a memory context (CreateCompatibleDC) instead, it lists what is drawn on that context while the
// recorder lives, and the selected bitmap is drawn as before (a view's page kept in a memory bitmap).
// One recorder per window or context at a time; UI thread only.
class DrawingRecorder {
 public:
  explicit DrawingRecorder(HWND hWnd);
  explicit DrawingRecorder(CDC* memoryContext);
  ~DrawingRecorder();
  DrawingRecorder(const DrawingRecorder&) = delete;
  DrawingRecorder& operator=(const DrawingRecorder&) = delete;

  const std::vector<platform::ui::DrawRecord>& Records() const { return *m_log; }
  void Clear() { m_log->clear(); }

 private:
  HWND m_hWnd = nullptr;
  HDC m_hDC = nullptr;                                      // a memory context's recorder
  std::shared_ptr<platform::ui::DrawingBackend> m_drawer;   // its own back end, put back at the end
  std::shared_ptr<platform::ui::DrawingBackend> m_tee;
  std::shared_ptr<std::vector<platform::ui::DrawRecord>> m_log;
};

// The pointer a window shows: for a cursor made from a picture (a resource cursor) its size and hot spot;
// `picture` is false for the system's shapes and for windows that do not exist.
struct WindowCursor {
  bool picture = false;
  POINT hotSpot{0, 0};
  SIZE size{0, 0};
};
WindowCursor CursorOf(HWND hWnd);

}  // namespace uitest
