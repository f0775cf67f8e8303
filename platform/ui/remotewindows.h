// Top-level windows across the user's processes: enumeration, search, window texts, posted and sent
// messages, WM_COPYDATA and broadcasts of registered messages.
//
// A process makes its top-level windows reachable when it creates the first one: a local endpoint in
// the user's runtime folder that disappears with the process (one left by a process that was killed is
// removed by the next process that finds it refusing). Only processes of the same user reach it.
//
// A window of another process has a handle of this process that no window of its own can have; the
// window functions (SendMessage, PostMessage, IsWindow, GetWindowText, GetWindowTextLength) accept it. Registered
// messages travel by their name, so each process receives its own id for it; other messages keep their
// number, and their parameters travel as plain numbers (pointers mean nothing in another process), except
// WM_COPYDATA, whose bytes are copied. A message sent to another process waits at most 5 s for the
// answer (0 afterwards) and keeps this thread's events going meanwhile.
//
// Call these on the thread that runs the toolkit's event loop (the UI thread).
#pragma once

#include "platform/ui/windowdefs.h"

#define HWND_BROADCAST ((HWND)0xffff)

#ifndef WM_COPYDATA
#define WM_COPYDATA 0x004A
#endif

struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  LPVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

typedef BOOL (*WNDENUMPROC)(HWND hWnd, LPARAM lParam);

// The top-level windows of this process, then those of the user's other processes, until the callback
// returns FALSE.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
// The first top-level window of any of the user's processes with the class name and window text
// (either null: any), both compared without regard to case.
HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName);
#define FindWindowA FindWindow

#define BSF_QUERY 0x00000001
#define BSF_IGNORECURRENTTASK 0x00000002
#define BSF_FLUSHDISK 0x00000004
#define BSF_NOHANG 0x00000008
#define BSF_POSTMESSAGE 0x00000010
#define BSF_FORCEIFHUNG 0x00000020
#define BSF_NOTIMEOUTIFNOTHUNG 0x00000040

#define BSM_ALLCOMPONENTS 0x00000000
#define BSM_APPLICATIONS 0x00000008
#define BSM_ALLDESKTOPS 0x00000010

// Posts the message to every top-level window of the user's processes (this one too, unless
// BSF_IGNORECURRENTTASK). The message is always posted, also without BSF_POSTMESSAGE: no process waits
// on another's answer. Returns 1; -1 with the last error set when lpdwRecipients names no applications.
LONG BroadcastSystemMessage(DWORD dwFlags, LPDWORD lpdwRecipients, UINT uiMessage, WPARAM wParam, LPARAM lParam);
#define BroadcastSystemMessageA BroadcastSystemMessage
