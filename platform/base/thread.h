// Threads with the system's interface: a thread is a waitable object, signalled when it ends, with an
// exit code and a process-local id.
//
// Priorities are accepted and remembered (GetThreadPriority returns what was set) but do not change how
// the system schedules the thread: raising priorities needs privileges that the suite's users lack, and
// the suite relies on priorities for responsiveness only, never for correctness.
//
// There is no TerminateThread: killing a thread from outside leaves the locks and heap it was using in
// an undefined state. A thread ends by returning from its start routine.
#pragma once

#include "platform/base/sync.h"
#include "platform/base/types.h"

#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN (MAXLONG)

#ifndef WINAPI
#define WINAPI
#endif

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

// Starts `start(parameter)` on a new thread; with CREATE_SUSPENDED it waits for ResumeThread first.
// stackSize 0 takes the system's default; a smaller request than 1 MiB is raised to 1 MiB (the system
// reserved at least that much for every thread). Returns the thread's handle and its id in *threadId
// (may be null), or null with the last error set (8, not enough memory).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// STILL_ACTIVE (259) while the thread runs or waits to be resumed, then the value its start routine
// returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Lowers the suspend count of a thread created suspended and lets it run when the count reaches 0.
// Returns the count before the call (0 for a running thread), or (DWORD)-1 with the last error set.
DWORD ResumeThread(HANDLE thread);

// One of the THREAD_PRIORITY_ values above (87 otherwise).
BOOL SetThreadPriority(HANDLE thread, int priority);
// THREAD_PRIORITY_ERROR_RETURN for a handle that is not a thread's.
int GetThreadPriority(HANDLE thread);

namespace platform {

// TRUE on the thread the process started on (the one that runs main), where the suite's windows live.
BOOL IsMainThread();

// Collects the calling thread's return addresses, innermost first: frames[0] is the return into the caller
// of this function. At most `max` entries; returns their number (0 when none could be collected).
int CaptureCallStack(void** frames, int max);

}  // namespace platform
