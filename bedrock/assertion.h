// Failure reporting: the assertion dialogs, the stack dump and the assert log.
//
// Every library reports a failed precondition as
//     KvtDumpStack();
//     KvtAssert(NULL, __FILE__, __LINE__);
// The dialog names the program, the file and the line and asks the user what led to the error. Ending the
// program from it appends an entry with the description and the call stack to the program's assert log
// ("<log folder><program>Asrt.log") and ends the process with exit code 3; holding Shift and Ctrl while
// pressing the button returns to the caller instead, and nothing is logged. An assertion raised on a thread
// other than the user-interface thread shows no dialog (that thread may be waiting for this one): it logs
// the entry with "(raised on a worker thread)" as the description and returns.
//
// The log folder is "LOG" beside the Workbench library when that library is loaded in the process, beside
// the executable otherwise. When the process ends without an assertion, one success line is appended.
#pragma once

#include <string>

#include "platform/base/types.h"

struct HWND__;
typedef HWND__* HWND;

// Takes the calling thread's chain of return addresses (at most 30) as text, kept for the next assertion
// of this thread. Always 1.
int KvtDumpStack();
// 0 when the user continued (or on a worker thread); non-zero when the dialog could not be shown.
int KvtAssert(HWND window, const char* sourceFile, LONG line);
// The same, with the database-failure dialog, whose description is always empty.
int KvtDbAssert(HWND window, const char* sourceFile, LONG line);
// Appends the success line unless an assertion was raised in this process. Runs at process end.
void RunSuccess();
// Appends an event report with the text.
void KvtReportEvent(const char* text);

// A failed precondition reported the suite's way: the stack dump, then the assertion dialog naming the
// source unit as the libraries' failure reports name it (the file name without extension). The caller goes
// on afterwards, so the code after the check must cope with the failed condition.
#define KVT_ASSERT(condition, unit)       \
  do {                                    \
    if (!(condition)) {                   \
      KvtDumpStack();                     \
      KvtAssert(nullptr, unit, __LINE__); \
    }                                     \
  } while (0)

// For tests of the libraries above Bedrock: a handler called instead of the dialog (file, line, database
// dialog?). Its result is KvtAssert's; nothing is logged and the process goes on. Null restores the dialog.
typedef int (*KvtAssertHook)(const char* sourceFile, LONG line, BOOL database);
KvtAssertHook KvtSetAssertHook(KvtAssertHook hook);

namespace bedrock {

// The dump text for a list of collected return addresses: ">", entries 1 to count-2 as 16 hex digits and
// ": ", a line break and ">" after entries 8, 16 and 24, then "\r\n".
std::string FormatStackDump(const void* const* addresses, int count);

// The folder of the assert log, with a trailing separator; created when missing.
std::string LogFolder();
// Puts the assert log into another folder (with a trailing separator); empty restores the rule above.
// Tests use it so that parallel test programs do not share one log.
void SetLogFolder(const std::string& folder);

// Appends a record to the program's assert log with the rotation check; false when the log could not be
// opened or the record could not be written whole (a full disk leaves at most a part of it).
bool AppendToLog(const std::string& record);

}  // namespace bedrock
