/*
 * Turns a failed precondition into a dialog, a log entry or a plain return. KvtAssert and
 * KvtDbAssert set a process-wide flag, store the call stack for their thread and call Raise, which
 * tries the hook first, then logs if it is on a worker thread, and otherwise shows the dialog.
 * Ending the program there writes the entry and leaves at once, without exit handlers. RunSuccess
 * and KvtReportEvent write to the same log through AppendToLog.
 */
#include "bedrock/assertion.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "bedrock/assertdialog.h"
#include "bedrock/bedrockmodule.h"
#include "bedrock/versiontext.h"
#include "platform/base/crtfile.h"
#include "platform/base/filesystem.h"
#include "platform/base/module.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"

namespace {

const int kMaxFrames = 30;
const int kExitCode = 3;  // a program ended from the assertion dialog must not look like a success
const char kWorkbenchModule[] = "workbench";

// Set and never cleared: one assertion suppresses the success line even if the user continued or a
// hook handled it.
std::atomic<int> g_assertionRaised{0};
std::atomic<KvtAssertHook> g_hook{nullptr};
// Kept per thread, so that assertions raised at the same time cannot mix up their stacks.
thread_local std::string t_lastDump;
thread_local bool t_reporting = false;
std::mutex g_logFolderLock;
std::string g_logFolder;  // set by SetLogFolder

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Cuts the text at 255 characters. vsnprintf returns the length it would have needed, so a larger
// value is limited to what the buffer holds; a negative one gives an empty string.
std::string Printf(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return std::string(buffer, n < 0 ? 0 : (n < static_cast<int>(sizeof buffer) ? n : sizeof buffer - 1));
}

// Keeps the trailing separator: "a/b.exe" gives "a/". A bare file name gives an empty string, so
// ProgramName can cut off the folder by its length alone.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The executable's file name without folder and extension.
std::string ProgramName() {
  std::string path = bedrock::ModuleFile(nullptr);
  std::string name = path.substr(FolderOf(path).size());
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsUiThread() { return platform::IsMainThread() != FALSE; }


// The whole word must be a date: %n stores how many characters were read, and the word has to end
// there. 2024-02-29 passes, 2023-02-29 fails because that February has 28 days. On false, days is
// left unset.
bool ParseLogDate(const char* word, long* days) {
  int y, m, d, used = 0;
  char s1, s2;
  if (std::sscanf(word, "%d%c%d%c%d%n", &y, &s1, &m, &s2, &d, &used) != 5 || word[used] != '\0') return false;
  if ((s1 != '-' && s1 != '/') || (s2 != '-' && s2 != '/')) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 2999 || m < 1 || m > 12) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int monthDays = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d < 1 || d > monthDays) return false;
  *days = static_cast<long>(platform::DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)));
  return true;
}

std::string TodayText(const SYSTEMTIME& now) { return Printf("%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay); }
std::string NowText(const SYSTEMTIME& now) { return Printf("%02d:%02d", now.wHour, now.wMinute); }

std::string ErrorEntry(const std::string& lineText, const char* sourceFile, const std::string& description,
                       const std::string& dump) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::string entry = "\n____________  Found Error  ____________\n";
  entry += TodayText(now) + " at " + NowText(now) + " | Line " + lineText + " | " + KvtGetVersionText(1) +
           " | " + (sourceFile ? sourceFile : "") + "\n" + description + "\n";
  if (!dump.empty()) entry += "> Begin Call Stack Output\r\n" + dump + "> End Call Stack Output\r\n";
  entry += "________________  End  ________________\n\n";
  return entry;
}

// Called by the assertion functions right after they have set the flag and taken the stack dump, so the
// dump's first printed entry is the function that raised the assertion.
int Raise(const char* sourceFile, LONG line, bool database) {
  // Reporting an assertion reads the version text, which asserts when Bedrock's resources are missing: a
  // nested assertion while this thread reports one returns at once instead of recursing.
  if (t_reporting) return 0;
  // The destructor clears the mark on each return path, so the thread's next assertion is reported
  // again.
  struct Reporting {
    Reporting() { t_reporting = true; }
    ~Reporting() { t_reporting = false; }
  } reporting;
  std::string program = ProgramName();
  std::string lineText = Printf("%ld", static_cast<long>(line));
  // A copy is needed: a nested assertion takes its own dump before it is turned away here, which
  // would replace the one that belongs in this entry.
  std::string dump = t_lastDump;

  // The hook is asked before the thread is checked, so it also receives assertions from worker
  // threads.
  if (KvtAssertHook hook = g_hook.load()) return hook(sourceFile, line, database ? TRUE : FALSE);

  if (!IsUiThread()) {
    bedrock::AppendToLog(ErrorEntry(lineText, sourceFile, "(raised on a worker thread)", dump));
    return 0;
  }

  std::string description;
  switch (bedrock::ShowAssertDialog(database, program, sourceFile ? sourceFile : "", lineText, &description)) {
    case bedrock::AssertChoice::Continue:
      return 0;
    case bedrock::AssertChoice::Failed:
      return 1;
    case bedrock::AssertChoice::EndProgram:
      break;
  }
  bedrock::AppendToLog(ErrorEntry(lineText, sourceFile, database ? std::string() : description, dump));
  // _Exit runs no exit handlers and need not flush streams, so buffered output is written first.
  // RunSuccess is skipped as well.
  std::fflush(nullptr);
  std::_Exit(kExitCode);
}

}  // namespace

namespace bedrock {

// The first and last entries are left out, so a count of 4 prints entries 1 and 2, and a count of
// 2 or less gives just ">" and the line break. With a full chain of 30 entries, 28 are printed.
std::string FormatStackDump(const void* const* addresses, int count) {
  std::string text = ">";
  for (int i = 1; i < count - 1; ++i) {
    text += Printf("%16.16llX: ", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(addresses[i])));
    if (i == 8 || i == 16 || i == 24) text += "\r\n>";
  }
  text += "\r\n";
  return text;
}

// A folder set by SetLogFolder is returned as it is and is not created. Otherwise "/x/bin/prog"
// leads to "/x/bin/LOG/". The result of CreateDirectory is ignored because the folder usually
// exists; a real failure shows when the log cannot be opened.
std::string LogFolder() {
  {
    std::lock_guard<std::mutex> guard(g_logFolderLock);
    if (!g_logFolder.empty()) return g_logFolder;
  }
  HMODULE workbench = GetModuleHandle(kWorkbenchModule);
  std::string base = workbench ? bedrock::ModuleFile(workbench) : std::string();
  if (base.empty()) base = bedrock::ModuleFile(nullptr);
  std::string folder = FolderOf(base) + "LOG/";
  CreateDirectory(folder.c_str(), nullptr);
  return folder;
}

bool AppendToLog(const std::string& record) {
  std::string folder = LogFolder();
  std::string program = ProgramName();
  std::string logPath = folder + program + "Asrt.log";
  std::string backupPath = folder + program + "Asrt.bak";

  // Opened for reading too, because the first word decides about rotation. After reading, C
  // requires a seek before the stream may be written.
  FILE* log = platform::OpenCrtFile(logPath.c_str(), "at+");
  if (!log) return false;

  SYSTEMTIME now;
  GetLocalTime(&now);
  char word[11] = {};
  // An empty or new log yields no word and is not rotated.
  if (std::fscanf(log, "%10s", word) == 1) {
    long first;
    long today = static_cast<long>(platform::DaysFromCivil(now.wYear, now.wMonth, now.wDay));
    long age = ParseLogDate(word, &first) ? today - first : 1L << 30;  // no date: long past
    // A log that starts with 2024-01-01 is kept on 2024-03-31, at 90 days, and moved aside one day
    // later. A date in the future also counts as out of date.
    if (age > 90 || age < 0) {
      std::fclose(log);
      // The old backup goes first to free its name for the move, so one earlier log is kept. If
      // the move fails, the record is appended to the old log.
      DeleteFile(backupPath.c_str());
      MoveFile(logPath.c_str(), backupPath.c_str());
      log = platform::OpenCrtFile(logPath.c_str(), "at+");
      if (!log) return false;
    }
  }
  // A record cut short by a full disk is still a failure, and so is one the close could not flush.
  bool written = std::fseek(log, 0, SEEK_END) == 0 &&
                 std::fwrite(record.data(), 1, record.size(), log) == record.size() && std::fflush(log) == 0;
  // fclose stands first so that the file is closed even when writing has failed.
  return std::fclose(log) == 0 && written;
}

void SetLogFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_logFolderLock);
  g_logFolder = folder;
}

}  // namespace bedrock

// Must keep a frame of its own, since the entries to skip are counted from it.
__attribute__((noinline)) int KvtDumpStack() {
  void* frames[kMaxFrames + 1];
  int n = platform::CaptureCallStack(frames, kMaxFrames + 1);
  // frames[0] lies in this function; the chain starts with the return into our caller.
  t_lastDump = bedrock::FormatStackDump(frames + 1, n > 1 ? n - 1 : 0);
  return 1;
}

int KvtAssert(HWND, const char* sourceFile, LONG line) {
  g_assertionRaised = 1;
  // Taken here even if the caller has just taken one: entry 0 is then the return into this
  // function, which FormatStackDump skips.
  KvtDumpStack();
  return Raise(sourceFile, line, false);
}

int KvtDbAssert(HWND, const char* sourceFile, LONG line) {
  g_assertionRaised = 1;
  KvtDumpStack();
  return Raise(sourceFile, line, true);
}

void RunSuccess() {
  if (g_assertionRaised) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The line starts with the date, which AppendToLog reads back as the log's age when this line is
  // the first.
  bedrock::AppendToLog(TodayText(now) + " at " + NowText(now) + " | Successful Run\r\n");
}

// Leaves the assertion flag alone, so a run with events can still end with the success line. Null
// text gives an empty Info line.
void KvtReportEvent(const char* text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::string record = "-------------------Event Report Begin-----------------\r\n";
  record += TodayText(now) + " at " + NowText(now) + " \r\n";
  record += std::string("Info: ") + (text ? text : "") + "\r\n";
  record += "-------------------Event Report End-------------------\r\n\r\n";
  bedrock::AppendToLog(record);
}

// Returns the hook that was active, so that the caller can put it back.
KvtAssertHook KvtSetAssertHook(KvtAssertHook hook) { return g_hook.exchange(hook); }
