// Other programs behind HANDLEs, with the system's interface: CreateProcess with a whole command line,
// WaitForInputIdle, OpenProcess, GetExitCodeProcess, priority classes. A process handle is signalled when
// the process ends, so WaitForSingleObject and WaitForMultipleObjects (sync.h) wait for it; CloseHandle
// drops it. Programs start as platform::Process starts them (process.h): directly, never through a shell.
//
// Readiness for input. Each program started here gets a readiness channel, one of the platform's local
// endpoints (ipcsocket.h), named to it in its environment. A program built on the platform reports on it
// once, when its user-interface thread first finds its message queue empty (ReportReadyForInput below);
// WaitForInputIdle waits for that report. A program that never reports (one not built on the platform)
// lets the wait run to its time-out, or end at once when it exits.
//
// Priority classes act on the nice value of every thread of the process: below normal and idle lower it
// (idle to 19), normal restores 0; above normal, high and real time raise it only as far as the user's
// limits allow, and succeed either way. Thread priorities stay remembered only (thread.h).
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/base/types.h"

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_SET_INFORMATION 0x0200u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u

#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define REALTIME_PRIORITY_CLASS 0x00000100u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u

#define STARTF_USESHOWWINDOW 0x00000001u

struct STARTUPINFO {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFO* LPSTARTUPINFO;
typedef STARTUPINFO STARTUPINFOA;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // the program's main thread: signalled when the process ends
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// Starts a program. With applicationName the command line's items after the first are the arguments. Without
// it the program word of the command line is resolved as the system resolves it: a quoted first word is the
// program; an unquoted one that names no program (a path to a file, or a name found on PATH) is joined with the
// following words, blank by blank, until the joined text names one ("/opt/kvt/Korvanta Orvelle.exe /R:x"), the
// rest of the line giving the arguments; when no join names a program the first word stands. A program word
// ending in ".exe" that names nothing is started from the file of the same name without the extension, as the
// suite's programs carry none here. The arguments are split by the system's quoting rules
// (platform::SplitCommandLine); the program also learns the arguments' text as the line writes it
// (platform::ArgumentText). The show command of the start information (with
// STARTF_USESHOWWINDOW) reaches a program built on the platform as its first window's show command. Handles
// are never inherited; creation flags are accepted and have no effect (a priority class among them is
// applied after the start). An environment block ("NAME=value" entries in Windows-1252, each ended by a zero
// byte, the block by another) sets its entries for the program over this process's own environment, which
// the program otherwise inherits; an entry without a name before its "=" refuses the start
// (ERROR_INVALID_PARAMETER), and the platform's own start-up entries (readiness channel, show command,
// argument text) cannot be set through it. FALSE with the last error set (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
#define CreateProcessA CreateProcess

// 0 once the process has reported that it is ready for input (at once after the first report),
// WAIT_TIMEOUT when it has not within the time (milliseconds of the platform clock, systime.h; INFINITE
// for none), WAIT_FAILED when it has ended or the handle is not a process started here (last error set).
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);

// Follows a running process by its id (any access asked is granted as far as the system lets this user
// see the process). Null with ERROR_INVALID_PARAMETER when no such process runs.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE (259) while the process runs, then its exit code (128 plus the signal number for a program
// ended by a signal). For an opened process that is not a child of this one the code cannot be known once
// it has ended: FALSE with ERROR_INVALID_HANDLE.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);

// GetCurrentProcess() (identity.h) or a process handle. FALSE with ERROR_INVALID_PARAMETER for another
// class, ERROR_ACCESS_DENIED when the system refuses to lower the priority of another user's process.
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
// The class that the process's nice value stands for; 0 with the last error set on failure.
DWORD GetPriorityClass(HANDLE process);

namespace platform {

// The items of a command line by the system's rules: items are separated by blanks and tabs; a double
// quote starts or ends a quoted part in which blanks belong to the item; "" inside a quoted part is one
// quote; 2n backslashes before a quote give n backslashes (the quote then quotes), 2n+1 give n and a
// literal quote; other backslashes are themselves. The first item (the program) ends at the next blank
// outside quotes and takes backslashes as they are.
std::vector<CString> SplitCommandLine(LPCSTR commandLine);

// This program's arguments as one text, as the command line it was started with wrote them after the program
// word (the text that CreateProcess received, quotes and all), for a program that reads its arguments by
// rules of its own. Started otherwise (from a shell, or by a program not built on the platform), the arguments
// it received, joined by blanks, each quoted where needed so that SplitCommandLine gives them back.
CString ArgumentText();
// The same text for a program that reads its switches and quoted values by rules of its own, whoever started
// it: the starter's text as ArgumentText gives it, and otherwise the received arguments joined by single
// blanks as they are (an argument with blanks or quotes is not quoted again).
CString ArgumentTextAsGiven();

// The show command that the starting program gave in its start information, or `otherwise` when it gave
// none.
int StartupShowCommand(int otherwise);

// Tells the program that started this one (through CreateProcess) that this one is ready for input. Only
// the first call on the main thread does anything; the message loops of the platform call it when they
// first find the queue empty.
void ReportReadyForInput();

// Tests only: a process that is not started, whose course the test sets in milliseconds of the platform
// clock from the call: it becomes ready for input after `readyAfter` (INFINITE: never) and ends with
// `exitCode` after `endsAfter` (INFINITE: never). Returns its handle, which WaitForInputIdle,
// GetExitCodeProcess and the waits accept.
HANDLE CreateScriptedProcessForTesting(DWORD readyAfter, DWORD endsAfter, DWORD exitCode = 0);

}  // namespace platform
