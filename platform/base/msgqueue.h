// Message queues of threads: PostThreadMessage, GetMessage, PeekMessage and the quit message, for
// threads with or without windows.
//
// A thread gets its queue on its first GetMessage, PeekMessage or PostQuitMessage (or when hooks are set
// for it); a thread of a CWinThread class (not a worker function) has it from its creation. Before that,
// and after the thread ended, PostThreadMessage to it fails with 1444 (invalid thread id): the queue, with
// what was posted to it and its timers, goes with its thread, also when the thread never took a message.
// A queue holds at most 10,000 posted messages; a post beyond that fails with 1816 (not enough quota).
//
// Filters. hWnd null takes every message of the thread; (HWND)-1 only those posted to the thread itself
// (hwnd null); another value only those of that window. A range (min, max) other than (0, 0) takes the
// messages with min <= message <= max; messages outside the filter stay queued, in order. WM_QUIT is
// taken whatever the range. PostQuitMessage does not queue a message: it marks the queue, and WM_QUIT
// (wParam the exit code) is taken once no posted message passes the filter.
//
// Order. GetMessage and PeekMessage first run the calls posted to the thread (messages sent from other
// threads), then take, of what passes the filter: posted messages, WM_QUIT, input (mouse and keyboard, in
// arrival order), WM_PAINT of a window with something to paint, then WM_TIMER of a due timer.
//
// The window layer plugs in here (see ThreadMessageQueueHooks and WindowMessageDispatcher): a user-
// interface thread runs its toolkit's event loop while it waits for messages, and window messages taken
// from a queue reach the window's procedure.
#pragma once

#include <functional>

#include "platform/base/types.h"

#define WM_NULL 0x0000
#define WM_QUIT 0x0012
#define WM_USER 0x0400
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // milliseconds of the monotonic clock when the message was posted
  POINT pt;    // cursor position, filled in by the window layer for its own messages; else (0, 0)
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

// Queues a message (hwnd null) for the thread. FALSE with 1444 when the thread has no queue.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
#define PostThreadMessageA PostThreadMessage

// Takes the first message that passes the filter, waiting for one. Returns 0 for WM_QUIT, -1 (with 87)
// for a null msg, else non-zero. Right after a PeekMessage with PM_NOREMOVE that found a message, both
// taking every message (hWnd null, range (0, 0)), it does not wait: the toolkit's events, handled before it
// looks, can take that message away (a window that painted from the toolkit's own paint event), and a loop
// that peeked has decided that it is not idle. It takes WM_NULL (hwnd null) then, which reaches no window.
BOOL GetMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax);
#define GetMessageA GetMessage

// Looks for the first message that passes the filter without waiting; PM_REMOVE takes it off the queue,
// PM_NOREMOVE leaves it there. FALSE when there is none.
BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg);
#define PeekMessageA PeekMessage

// Marks the calling thread's queue so that WM_QUIT with this exit code comes after its other messages.
void PostQuitMessage(int exitCode);

namespace platform {

// Installed by the window layer for a thread whose waiting it must take over (a thread that runs the
// toolkit's event loop). Set the hooks on that thread and remove them (null) on it before they are
// destroyed or the thread ends.
class ThreadMessageQueueHooks {
 public:
  virtual ~ThreadMessageQueueHooks() = default;
  // A message was queued or the quit mark set. Called on the posting thread (any thread) while the
  // queue's lock is held: it must not block and must not call the functions of this header; it is
  // meant to wake the event loop of the queue's thread.
  virtual void MessagePosted() = 0;
  // Called on the queue's thread when GetMessage finds no message that passes its filter: returns after
  // it has handled events for a while, at the latest soon after the next MessagePosted (also one that
  // came after the queue was looked at and before this call), or after `timeoutMs` milliseconds, when a
  // timer of the queue becomes due then (INFINITE when none is set). GetMessage then looks again.
  virtual void WaitForMessages(DWORD timeoutMs) = 0;
  // Called on the queue's thread by GetMessage and PeekMessage before they look: handles the events that
  // wait now without waiting for more (they may queue input). Not called again while it runs.
  virtual void PollEvents() {}
  // Looked at after posted messages and input when WM_PAINT passes the filter: a window of the thread
  // that passes the window filter and has something to paint fills `msg` and answers true. WM_PAINT
  // stays pending until the window has painted, whatever the caller does with the message.
  virtual bool FindPaint(HWND filter, MSG* msg) { return false; }
  // An input message (QueueInputMessage) is being taken off the queue by GetMessage or PeekMessage with
  // PM_REMOVE, before the caller sees it (the thread's keyboard state follows the messages taken).
  virtual void InputTaken(const MSG& msg) {}
};

// For the calling thread (creating its queue); null restores plain waiting.
void SetThreadMessageQueueHooks(ThreadMessageQueueHooks* hooks);

// Queues mouse or keyboard input for a window of the thread: behind the input queued before, taken after
// the posted messages; msg.time and msg.pt stay as given. Fails as PostThreadMessage does.
BOOL QueueInputMessage(DWORD threadId, const MSG& msg);

// Timers of the calling thread's queue. A due timer gives WM_TIMER (wParam the id, lParam `proc`, hwnd
// the window or null) when nothing else passes the filter; there is at most one WM_TIMER pending per
// timer, and taking it off the queue starts the next period. Periods are measured on the platform's
// clock (systime.h); periods under 10 ms count as 10 ms. With hwnd null and id 0 the timer gets a new id
// (a thread timer); otherwise a timer of that window and id is replaced. Returns the id.
UINT_PTR SetQueueTimer(HWND hwnd, UINT_PTR id, UINT periodMs, LPARAM proc);
// FALSE when the calling thread has no such timer.
BOOL KillQueueTimer(HWND hwnd, UINT_PTR id);
// Removes every timer of the window from the calling thread's queue (the window is being destroyed).
void KillWindowTimers(HWND hwnd);

// Queues a message as posted (a window message, or one for the thread itself when msg.hwnd is null), for
// the window layer's PostMessage. msg.time is set here. Fails as PostThreadMessage does.
BOOL PostQueuedMessage(DWORD threadId, const MSG& msg);

// Receives the window messages (hwnd not null) that a thread's message loop takes from its queue.
class WindowMessageDispatcher {
 public:
  virtual ~WindowMessageDispatcher() = default;
  virtual LRESULT Dispatch(const MSG& msg) = 0;
};

// Process-wide; installed once by the window layer before windows are made. Null removes it.
void SetWindowMessageDispatcher(WindowMessageDispatcher* dispatcher);
// Hands a window message to the dispatcher; 0 when none is installed (a message for a window that the
// window layer does not know).
LRESULT DispatchWindowMessage(const MSG& msg);

// Runs `call` on the thread inside its next GetMessage or PeekMessage (or WaitThreadQueue), before any
// posted message is looked at and without returning anything to the caller: the way the system delivered
// messages sent from other threads. Services that must call back on a thread that owns them (DDE) use it;
// that thread has to keep taking its messages. Calls run in the order posted. FALSE with 1444 when the
// thread has no queue.
BOOL PostThreadCall(DWORD threadId, std::function<void()> call);

// For modal waits of the platform (a synchronous transaction waiting for its answer): runs the calls
// posted to the calling thread; when there were none and no message is queued, waits until one arrives
// (on a thread with hooks, through the hooks, so the toolkit's events keep being handled). Callers loop.
void WaitThreadQueue();

}  // namespace platform
