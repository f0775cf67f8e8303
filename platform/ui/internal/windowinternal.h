// Inside platform/ui only: the window record behind a HWND and the hooks between the window core and the
// window classes (controls, dialogs) and the drawing services. Plain C++; toolkit classes are only named.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/drawbackend.h"
#include "platform/ui/rasterbackend.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/window.h"

class QWidget;
class QEvent;
class QImage;
class QPainter;
class QRect;
class QTimer;
class QString;

namespace platform::ui {

class WindowBridge;

// The behaviour of a kind of window: its toolkit widget and its default message handling (what the
// system's window procedure of that class did). proc sets *handled when it took the message; otherwise
// the generic default runs.
struct WindowClass {
  const char* name;  // upper case: "BUTTON", "EDIT", ...
  QWidget* (*create)(HWND hWnd, QWidget* parent);
  LRESULT (*proc)(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
  bool paintsItself = true;  // false: the window gets WM_ERASEBKGND and WM_PAINT like a plain window
};
// Classes register themselves when the library loads.
struct WindowClassRegistrar {
  explicit WindowClassRegistrar(const WindowClass* windowClass);
};

// A class registered by the program (windowclass.h); lives while windows of it live.
struct RegisteredClass {
  CString name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH brush = nullptr;
  HICON icon = nullptr;
  ATOM atom = 0;
  int windows = 0;  // live windows of the class (UI threads only)
};
// Null for a name no program class has.
RegisteredClass* FindRegisteredClass(LPCSTR name);
// Whether the upper-case name is one of the system's own classes ("BUTTON", "#32770", ...).
bool IsSystemClass(const CString& upperName);

// Everything the system kept for a window. Owned by the window table; lives from creation until the end of
// DestroyWindow. Touched on the UI thread only, except through the table's lock.
struct WindowRecord {
  CWnd* wnd = nullptr;
  bool ownsWnd = false;  // a CWnd made for a control created from a template; deleted with the window
  QWidget* widget = nullptr;
  WindowBridge* bridge = nullptr;
  const WindowClass* windowClass = nullptr;  // null for plain windows
  RegisteredClass* registered = nullptr;     // the program's class of a plain window, if any
  CString className;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT id = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // creation order
  std::vector<HWND> owned;
  DWORD thread = 0;  // the thread that made the window: its queue gets the window's messages
  CString text;
  int lastWidth = -1;
  int lastHeight = -1;
  bool destroying = false;
  void* classData = nullptr;  // per-class state, owned by the class
  void* font = nullptr;       // the HFONT of WM_SETFONT, owned by the sender
  bool borrowedWidget = false;  // the widget belongs to the parent's widget (a list's header) and goes with it
  // The client area's pixels, made at the first paint or device context and sized with the widget;
  // device contexts of the window share it. Windows that paint themselves keep it for owner drawing.
  std::shared_ptr<Surface> image;
  // What the window's client contexts (GetDC) drew on the image since ReleaseDC last showed it.
  std::shared_ptr<DrawnArea> drawn = std::make_shared<DrawnArea>();
  // While a test's drawing recorder listens: where the window's contexts list what they draw.
  std::shared_ptr<std::vector<DrawRecord>> drawingLog;
  Region updateRegion;       // client coordinates; what WM_PAINT still has to paint
  bool eraseNeeded = false;  // an invalidation asked for WM_ERASEBKGND

  // Placement (windowplace.cpp). The widget's geometry is the client area; `frame` is the non-client
  // frame's thickness on each side, so the window rectangle is the widget's geometry grown by it.
  RECT frame{0, 0, 0, 0};
  int showState = 1;          // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
  RECT normalRect{0, 0, 0, 0};  // the restored window rectangle while maximised or minimised
  POINT minPosition{-1, -1};
  POINT maxPosition{-1, -1};
  bool restoreToMaximized = false;
  bool stateChanged = false;  // the next WM_SIZE goes out even when the size stayed
  int positioning = 0;        // the platform is moving the widget: its toolkit events are no news
  int toolkitState = 0;       // the toolkit's window state (Qt::WindowStates) the platform last asked for
  bool toolkitMoved = false;  // NoteToolkitGeometry: the toolkit moved the window in this turn of events
  RECT toolkitBefore{0, 0, 0, 0};  // the window rectangle before it did
  int lastX = -32768;         // the client area's place last reported with WM_MOVE
  int lastY = -32768;
  BYTE alpha = 255;
  COLORREF colorKey = 0;
  DWORD layeredFlags = 0;
  HMENU menu = nullptr;
  bool frameInvalid = false;  // RDW_FRAME: WM_NCPAINT comes with the next paint
  bool redrawOff = false;     // WM_SETREDRAW FALSE
  // A child window with a frame: a widget of the window's size holds the client widget and shows
  // frameImage, the frame's pixels; a top-level window with a menu: a widget that holds the menu bar and
  // the client widget is the toolkit's window (windowplace.cpp).
  QWidget* frameWidget = nullptr;
  std::shared_ptr<Surface> frameImage;
  // The part of the frame outside the frame widget as last placed: a top-level window's border and
  // caption, which the window manager draws around its menu bar; nothing for a child window.
  RECT outsideFrame{0, 0, 0, 0};
  bool closePressed = false;   // the close box was pressed and waits for the release
  HMENU systemMenu = nullptr;  // GetSystemMenu's copy, owned by the window

  // A window of a thread other than the main one has no widget (threadwindow.cpp): it keeps its place,
  // visibility and state here. A dialog of such a thread keeps its template, so that the note program can
  // show it (noteShown once it does).
  RECT placed{0, 0, 0, 0};
  bool disabled = false;
  std::string noteTemplate;
  bool noteShown = false;
};

// The widget that stands for the whole window among its siblings.
inline QWidget* OuterWidget(const WindowRecord* rec) { return rec->frameWidget ? rec->frameWidget : rec->widget; }

// The program's arguments as AfxWinInit received them (argv[0] first; empty before it ran).
const std::vector<char*>& ProgramArguments();
// Replaces them (argv[0] first), for a test that runs an application object as the program is started.
void SetProgramArguments(const std::vector<std::string>& arguments);
// The full path of a document's file (GetFullPathName; the path itself when that fails), as documents and
// the recent-file list keep it.
CString FullPath(LPCSTR path);
// The DDE instance of the application's shell service (EnableShellOpen), 0 when there is none.
DWORD ShellDdeInstance();
// While a frame hands a command to its active view, the view does not pass it on to its parents: the
// frame goes on itself. Set by the frame, read by CWnd::OnCmdMsg.
bool& CommandRoutingActive();
// The first part of a string resource ("title\ndocument name\n..."): a frame's title.
CString ResourceTitle(UINT id);

WindowRecord* Record(HWND hWnd);  // null for a handle that names no live window
QWidget* WidgetOf(HWND hWnd);
// The viewport whose mouse input is the window's own: a list box's or a list view's rows (not a list
// view's header, which is a window of its own); its client area, as the rows' rectangles are. Null for
// other windows.
QWidget* InputViewport(const WindowRecord* rec);
// The size of a window's client area, for a bordered window (WS_BORDER, WS_EX_CLIENTEDGE) with an input
// viewport: the viewport inside the frame and the shown scroll bars. False for other windows.
bool ViewportClientSize(const WindowRecord* rec, SIZE* size);
HWND WindowOfWidget(const QWidget* widget);  // the nearest window at or above the widget

// Shows or hides the window's widgets (the frame's too).
void SetWindowVisible(WindowRecord* rec, bool visible);
// Asks the window for its frame (WM_NCCALCSIZE) for a window rectangle and puts the widgets there (a
// frame widget is made or removed for a child window as its frame needs one).
void PlaceNewWindow(HWND hWnd, const RECT& window);
// The message a mouse button message of a plain window's client widget becomes after the hit test
// (WM_NCHITTEST) at the screen point: itself for HTCLIENT, else the WM_NC* form with the hit in *wParam.
UINT HitTestInput(HWND hWnd, UINT message, POINT screen, WPARAM* wParam, LPARAM* lParam);
// Another widget that stands for the window (a frame widget); null hWnd forgets it (window.cpp).
void MapWidget(const QWidget* widget, HWND hWnd);
// A device context on the frame's pixels of a child window with a frame or a top-level window with a menu
// bar, in window coordinates; null for other windows.
HDC FrameDc(HWND hWnd);
// Gives a top-level window's widget the toolkit's window flags its styles ask for (kind, caption, tool
// window, topmost); a visible window is shown again after the change. Child windows are left alone.
void ApplyToolkitFlags(WindowRecord* rec);
// WM_SIZE's wParam for the window's show state.
inline WPARAM SizeType(const WindowRecord* rec) {
  return rec->showState == 3 ? SIZE_MAXIMIZED : rec->showState == 2 ? SIZE_MINIMIZED : SIZE_RESTORED;
}
// A drop-down combo box's shown height for a window height (window.cpp).
int ShownHeight(WindowRecord* rec, int height);
// The non-client frame a window's styles ask for (top-level windows; child windows have none), as the
// thickness on each side; and its recalculation through WM_NCCALCSIZE (windowplace.cpp).
RECT FrameOfStyles(HWND hWnd);
// The default handling of the placement messages (WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
// WM_NCCALCSIZE, WM_SYSCOMMAND, WM_GETMINMAXINFO); false for other messages.
bool DefaultPlacement(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Forgets a window that is being destroyed: its place in the stacking order and its activation (the
// next window of the process is activated).
void ForgetPlacement(HWND hWnd);
// The toolkit moved, sized, activated or changed the state of a top-level window by itself (the window
// manager); the window learns it as the system would tell it.
void ToolkitStateChanged(HWND hWnd);
// The toolkit is about to report a new place or size of the window's client widget that the platform did
// not ask for: the window rectangle from before is kept while the toolkit's events of this turn arrive,
// so that a window-manager change the window refuses can be undone.
void NoteToolkitGeometry(HWND hWnd);
void ToolkitActivated(HWND hWnd, bool active);
// The toolkit changed the activation or the focus by itself, outside any message of the queue: a message
// is posted to the thread so that its loop passes through its idle work again (bars and controls brought
// up to date for the window now active), as after every input message.
void NoteToolkitChange();
// The pointer's screen position as input arrives, confined while ClipCursor holds; true when it moved it.
bool ConfinePointer(POINT* screen);
void NotePointerPosition(POINT screen);
// The pointer's screen position with the last input message the thread took (where a drag starts).
void NoteMessagePosition(POINT screen);
// Ends a confinement of the pointer (the capture ended).
void EndPointerConfinement();

// Sends a message to the window's CWnd (or to the default handling when it has none) on this thread.
LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of a message for a window (class procedure, then the generic default).
LRESULT DefProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs PreTranslateMessage from the window up through its parents, then the calling thread's
// (AfxGetThread: the application's on the main thread). TRUE when someone took the message.
BOOL PreTranslate(MSG* msg);
// Hands a mouse message over a child control of a window with CWnd::EnableToolTips to that window's tip
// window (controlextra.cpp).
void RelayToChildTips(const MSG& msg);
// The parts of a window with CWnd::EnableToolTips that have tips of their own (id and client rectangle,
// a tool bar's buttons): its tip window asks the window for their texts with the part's id. A second part
// with the same id is left out. Nothing happens for a window without tips.
void SetChildTipParts(HWND hWnd, std::vector<std::pair<UINT_PTR, RECT>> parts);
// Takes down the window's tip, if one shows.
void PopChildTip(HWND hWnd);
// Sends WM_COMMAND with a notification code to the control's parent, as controls do.
void NotifyParent(HWND control, UINT code);
// Shows or hides the vertical scroll bar of a multi-line edit (ShowScrollBar with SB_VERT); false for
// other windows and bars.
bool ShowEditScrollBar(HWND hWnd, int bar, bool show);
// Creates a window from a class name with an existing CWnd or with an owned plain one (wnd null).
HWND CreateWindowRecord(CWnd* wnd, DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, const RECT& rect,
                        HWND parent, UINT id, LPVOID param);

// Sends a message taken from the queue to the window as Dispatch does; *passOn tells whether the message
// reached the window's default handling, so that the toolkit event it came from goes on to the widget.
// With passNow the default handling calls it to hand the event on at once (a character is in the control
// when the default handling returns, as the system's controls have it).
LRESULT DispatchInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* passOn,
                      std::function<void()> passNow = nullptr);
// True while the window handles this message as it came from a toolkit event (which the widget reacts to
// itself once the message reaches the default handling); false for sent and posted messages.
bool IsToolkitInput(HWND hWnd, UINT message);

// The toolkit's input, queued as messages (messageloop.cpp). `message` goes to hWnd with the screen
// position `screen`; `event` (copied; may be null) is what the widget gets when the message reaches the
// window's default handling, and `chars` the key's text in Windows-1252 (what TranslateMessage makes of
// a key; empty for keys without text). The keyboard state is the one noted when the input arrived.
void QueueInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, POINT screen, QWidget* widget,
                const QEvent* event, const std::string& chars);
// True for an event that the message loop hands back to its widget: the window layer lets it through.
bool IsPassedOn(const QEvent* event);
// The keyboard and mouse-button state as input arrives (GetAsyncKeyState).
void NoteKeyState(UINT vk, bool down);
// The pointer was seen at a point of a window's client area (mouse tracking's leave and hover).
void NotePointer(HWND hWnd, POINT client);
// The window that has the capture gets WM_CANCELMODE and loses the capture (a menu or modal dialog
// opens, the application is deactivated).
void CancelMode();
// The toolkit's key of a virtual key (Qt::Key_unknown for keys the suite does not type), and back (0 for
// keys the suite never sees); the number pad's keys are the toolkit's keys with its keypad modifier
// (keypad: the toolkit's event carries it).
int ToolkitKeyOfVirtualKey(UINT vk);
UINT VirtualKeyOfToolkitKey(int key, bool keypad);
// Whether a virtual key is one of the number pad's digits or operators.
bool IsKeypadKey(UINT vk);
// The character a key types without help from the toolkit (keybd_event's keys), in Windows-1252; empty
// for keys that type none.
std::string CharsOfVirtualKey(UINT vk, bool shift, bool control);
// Whether a message taken by a loop starts its idle processing again: not painting, the system's timers
// or a mouse move to where the pointer already was.
bool IsIdleMessage(const MSG& msg);
// Dispatches WM_PAINT to the window and its descendants that have something to paint (UpdateWindow over
// a tree; the test driver's pictures).
void UpdateWindowTree(HWND hWnd);
// Whether a plain window has something to paint; makes its image when it has none yet (windowpaint.cpp).
bool NeedsPaint(HWND hWnd);

// The toolkit string of Windows-1252 text.
QString ToToolkitText(const CString& text);

// Called inside every modal loop once its queue is first empty (the test driver's hook); null normally.
extern void (*g_modalLoopStarted)(HWND hWnd);

// Chooses the command of a pop-up menu in place of the user (the test driver's hook); null normally.
extern UINT (*g_popupMenuHook)(HMENU hMenu, HWND hWnd);

// The device context for painting a widget inside its paint event, made by the drawing services (which
// install these when they load); without them owner-drawn controls get a null DC.
extern HDC (*g_beginWidgetPaint)(QWidget* widget);
extern void (*g_endWidgetPaint)(QWidget* widget, HDC hDC);

// A device context for the owner's drawing of one row (or cell) of a toolkit item view: it draws on a
// temporary image of `rect`, given in the view's client coordinates, and the context's viewport is moved
// so that the owner draws in those same coordinates. The image starts filled with `background`. Show()
// puts the image on the view through the delegate's painter; the context is deleted with this object.
// An empty rectangle gives a null context (windowpaint.cpp).
// The character height (tmHeight) of a font (an HFONT; none: the system font), as a screen context measures
// it: what the system's list and combo boxes preset an owner-drawn item's height to, before their owner
// answers WM_MEASUREITEM.
int FontTextHeight(void* font);

class ItemPaint {
 public:
  // The context holds the control's font (its WM_SETFONT font; none: the system font), as the system's
  // controls hand their owners a context with their font selected.
  ItemPaint(const QRect& rect, COLORREF background, void* font = nullptr);
  ~ItemPaint();
  ItemPaint(const ItemPaint&) = delete;
  ItemPaint& operator=(const ItemPaint&) = delete;
  HDC Dc() const { return m_dc; }
  void Show(QPainter* painter) const;
  // Lets the toolkit draw on the image, with a painter in the view's coordinates, so that the owner's
  // drawing before and after it are kept around it.
  void PaintWith(const std::function<void(QPainter*)>& paint);

 private:
  std::shared_ptr<Surface> m_image;
  HDC m_dc = nullptr;
  RECT m_rect{0, 0, 0, 0};
};

// The system icon of an ordinal from IDI_HAND (32513) to IDI_ASTERISK (32516), 32 x 32 pixels with a
// transparent surround; a null image for other ordinals (sysicons.cpp).
QImage SystemIconImage(int ordinal);
// The ordinal of a system icon handle from LoadIcon; 0 for other handles.
int SystemIconOrdinal(HICON icon);
// Makes an SS_ICON or SS_BITMAP static of a dialog show the picture its template names: the resource of
// the dialog's module, or for icons the system's icon of that ordinal (controls.cpp).
void ShowTemplatePicture(HWND hWnd, LPCSTR name);

// Asks the control's parent for its colours (WM_CTLCOLOR*) whenever the widget is shown or painted and
// applies them to the widget (controlcolors.cpp).
void WatchControlColors(HWND hWnd, QWidget* widget);

// The own scroll bars of a plain window made with WS_HSCROLL/WS_VSCROLL (windowscroll.cpp), and the room
// the shown ones take from the client area (width of the vertical bar, height of the horizontal one).
void CreateOwnScrollBars(HWND hWnd);
SIZE OwnScrollBarSpace(HWND hWnd);
// WM_SIZE's lParam for a window of this outer size: the client area, without the shown own scroll bars.
inline LPARAM ClientSizeParam(HWND hWnd, int width, int height) {
  const SIZE bars = OwnScrollBarSpace(hWnd);
  return MAKELPARAM(std::max(0, width - static_cast<int>(bars.cx)), std::max(0, height - static_cast<int>(bars.cy)));
}

// Toolkit text from the suite's Windows-1252 and back.
CString FromToolkitText(const char16_t* utf16, int length);

// Inside a paint event on `painter`: shows the part `area` of a window's image (client or frame pixels),
// made opaque as the toolkit wants it (windowpaint.cpp).
void ShowSurfacePart(QPainter* painter, const Surface& image, const RECT& area);
// Set while WM_PAINT of a plain window is dispatched: the widget that is being painted. The drawing
// services paint on it through CPaintDC.
QWidget* PaintingWidget();
// Inside the widget's paint event: shows the parts `areas` (client coordinates, the rectangles of the
// event's region) of the window's image; the window paints the image through WM_PAINT from its thread's
// queue (windowpaint.cpp).
void PaintFromToolkit(HWND hWnd, const std::vector<RECT>& areas);
// Inside the paint event of a system control whose window has a WM_PAINT handler of its own: the handler
// runs at once with `area` (client coordinates) to paint, as the system sends WM_PAINT to a subclassed
// control. True when it painted (BeginPaint, erasing first where an invalidation asked for it): the image
// is shown in place of the toolkit's drawing, and the default handling the handler runs afterwards finds
// nothing left to paint. False when it passed the message on without painting: the toolkit draws the
// control as ever (windowpaint.cpp).
bool PaintControlFromToolkit(HWND hWnd, const RECT& area);
// The default handling of WM_PAINT (validates) and of WM_ERASEBKGND (fills the client area with the
// window's background through the context in wParam; returns 1, or 0 without a context).
void DefaultPaint(HWND hWnd);
LRESULT DefaultErase(HWND hWnd, HDC hDC);

// The top-level windows (not WS_CHILD) of this process, in no particular order; not those of other threads
// than the main one (they have no widget, are never shown, and only their own thread may touch them).
std::vector<HWND> TopLevelWindows();
// The name (in upper case) a registered message id was made from; false for other ids.
bool RegisteredMessageName(UINT id, CString* name);

// Windows of the user's other processes (remotewindows.cpp). A remote window's handle is a value that no
// window of this process can have; HWND_BROADCAST also counts as remote here.
bool IsRemoteWindow(HWND hWnd);
BOOL RemotePostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT RemoteSendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RemoteIsWindow(HWND hWnd);  // FALSE for HWND_BROADCAST
// With lpString null: the text's length.
int RemoteGetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);
// Installs the hooks that join the calling (UI) thread's message queue to the toolkit's event loop
// (queuehooks.cpp).
void JoinThreadQueueToToolkit();
// A pixel of a tool bar's image row (CLR_INVALID outside it), for the test driver.
COLORREF ToolBarImagePixel(HWND bar, int x, int y);

// Makes this process's top-level windows reachable by the others (once; later calls do nothing).
void PublishWindows();

// ---- windows of threads other than the main one (threadwindow.cpp) ----
// The toolkit shows windows from the main thread only. Elsewhere a window has no widget: it is hidden, and
// its messages go through its thread's queue like any other window's.
inline bool IsHeadless(const WindowRecord* rec) { return rec && !rec->widget; }
// Whether the calling thread makes windows without widgets (any thread but the main one).
bool MakesHeadlessWindows();
// Whether a window of this style (with this parent) may be made on the calling thread: a hidden window or a
// child of a window without widget. Otherwise the attempt is reported (platform::ReportFault) and false.
bool MayMakeHeadlessWindow(DWORD style, const WindowRecord* parent);
// ShowWindow of a window without widget: a dialog is shown by the note program; any other window cannot be
// shown (reported). Returns whether it was visible before.
BOOL ShowHeadlessWindow(HWND hWnd, int nCmdShow);
// The text of a window without widget (or of one of its controls) changed: a shown note follows it.
void HeadlessTextChanged(HWND hWnd);
// A window without widget is being destroyed: its note is removed.
void ForgetHeadlessWindow(HWND hWnd);
// Takes away, without messages, the windows a thread left when it ended (the system does the same).
void ForgetThreadWindows(DWORD thread);
// The note program of a user-interface thread: started when the thread starts (before it makes any window),
// ended when it ends. Both are called on that thread.
void StartThreadNotes();
void EndThreadNotes();

}  // namespace platform::ui
