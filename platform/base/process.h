// Other programs: starting one with arguments, waiting for its end and reading its exit code, and waiting for
// the end of a process known by its id (a parent program).
//
// Programs are started directly (posix_spawn), never through a shell: each argument reaches the program as
// one argument, exactly as given, whatever characters it holds. A script with a "#!" line starts like any
// program. The program inherits the standard streams and no other descriptor. Arguments and paths are
// Windows-1252 text and reach the program as UTF-8. Window hints of the system's process start (hidden
// window, start-up feedback) have no meaning here and have no counterpart.
//
// Exit handlers are the C library's (atexit); `_exit` ends the process without running them.
#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259
#endif

namespace platform {

// One started or opened process. Not copyable; one thread at a time. Destroying the object does not end the
// process: a started program keeps running (and, if it ends later, is reaped only when this process ends).
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts the program (a Windows-shaped or local path; see paths.h) with the arguments, which do not include
  // the program's own name. With a working folder the program starts there; else in the caller's. FALSE with
  // the last error set (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ...) when it cannot be
  // started; the object must not hold a process yet.
  // `environment` entries ("NAME=value", Windows-1252) are set for the program over this process's own.
  // The platform's start-up variables meant for this process (readiness channel, show command) are never
  // passed on.
  BOOL Start(LPCSTR program, const std::vector<CString>& arguments, LPCSTR workingFolder = nullptr,
             const std::vector<CString>* environment = nullptr);

  // Follows a running process that this one did not start, so that its end can be waited for. Its exit code
  // cannot be known. FALSE (ERROR_INVALID_PARAMETER) when no such process runs.
  BOOL Open(DWORD processId);

  // TRUE when the process has ended within the time in milliseconds (INFINITE: no limit; 0: just ask).
  BOOL Wait(DWORD milliseconds);

  // STILL_ACTIVE while the process runs; afterwards its exit code: the value passed to exit, or 128 plus the
  // signal number for a program ended by a signal. An opened process that is a child of this one (started
  // by other means) gives its code too, and stays for its owner to reap; for any other opened process that
  // has ended the code is unknown: FALSE.
  BOOL GetExitCode(DWORD* exitCode);

  DWORD GetId() const { return static_cast<DWORD>(m_pid); }
  bool IsValid() const { return m_pid > 0; }

 private:
  bool Reap(bool block);

  pid_t m_pid = -1;
  int m_pidfd = -1;   // readable once the process has ended; -1 where the kernel lacks it (then polled)
  bool m_child = false;
  bool m_ended = false;
  bool m_codeKnown = false;  // an opened process's code, read without reaping it
  DWORD m_exitCode = STILL_ACTIVE;
};

// Starts the program, waits for its end and stores its exit code. FALSE when it cannot be started (last
// error set) or has not ended within the time (WAIT_TIMEOUT; it keeps running).
BOOL RunProgram(LPCSTR program, const std::vector<CString>& arguments, DWORD* exitCode,
                DWORD milliseconds = INFINITE, LPCSTR workingFolder = nullptr);

// Takes a secret that the starter passed in this process's environment: the value (Windows-1252) of the
// variable, whose bytes are then overwritten where the start-up environment holds them (what other views of
// the process's environment show) and which is removed, so that no program this one starts inherits it.
// False (value emptied) when the variable is not set.
bool TakeEnvironmentSecret(LPCSTR name, CString* value);

}  // namespace platform
