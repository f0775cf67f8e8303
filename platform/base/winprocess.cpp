#include "platform/base/winprocess.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/clockwait.h"
#include "platform/base/encoding.h"
#include "platform/base/identity.h"
#include "platform/base/ipcframe.h"
#include "platform/base/ipcsocket.h"
#include "platform/base/kernel.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/startvars.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"

namespace platform {
namespace {

// The one frame of the readiness channel: the reporting process's id.
constexpr uint8_t kReadyFrame = 'R';
// How often WaitForInputIdle looks again, in milliseconds of the platform clock.
constexpr DWORD kReadyPollMilliseconds = 10;

enum class Readiness { kNotYet, kReady, kEnded };

// A process behind a handle. Its state is read under the kernel's lock (waits probe it there).
class ProcessObject : public HandleObject {
 public:
  virtual DWORD Id() const = 0;
  virtual bool Ended() = 0;
  // FALSE with the last error set when the code cannot be known.
  virtual BOOL ExitCode(DWORD* code) = 0;
  virtual Readiness CheckReady() = 0;

 protected:
  // Nobody wakes a waiter when a process ends: waits look again.
  Probe ProbeWait(DWORD) override { return Ended() ? kReady : kPoll; }
};

class StartedProcess : public ProcessObject {
 public:
  explicit StartedProcess(int listenSocket, std::string endpoint) : m_listen(listenSocket), m_endpoint(std::move(endpoint)) {}
  ~StartedProcess() override { CloseChannel(); }
  Process& process() { return m_process; }

  DWORD Id() const override { return m_process.GetId(); }
  bool Ended() override { return m_process.Wait(0) != FALSE; }
  BOOL ExitCode(DWORD* code) override { return m_process.GetExitCode(code); }
  Readiness CheckReady() override {
    if (!m_ready && m_listen >= 0) ReadChannel();
    if (m_ready) return Readiness::kReady;
    return Ended() ? Readiness::kEnded : Readiness::kNotYet;
  }

 private:
  void ReadChannel() {
    if (m_connection < 0) m_connection = ipc::Accept(m_listen);
    if (m_connection < 0) return;
    std::vector<std::string> frames;
    bool open = m_reader.Read(m_connection, &frames);
    for (const std::string& frame : frames) {
      ipc::FrameParser parser(frame);
      // Only the started program itself may say that it is ready: the channel's name reaches no other.
      if (parser.Type() == kReadyFrame && parser.U32() == Id() && parser.Done()) m_ready = true;
    }
    if (!open || m_ready) {
      ::close(m_connection);
      m_connection = -1;
      m_reader = ipc::FrameReader();
    }
    if (m_ready) CloseChannel();
  }
  void CloseChannel() {
    if (m_connection >= 0) ::close(m_connection);
    if (m_listen >= 0) {
      ::close(m_listen);
      ::unlink(m_endpoint.c_str());
    }
    m_connection = m_listen = -1;
  }

  Process m_process;
  int m_listen;
  std::string m_endpoint;
  int m_connection = -1;
  ipc::FrameReader m_reader;
  bool m_ready = false;
};

class OpenedProcess : public ProcessObject {
 public:
  Process& process() { return m_process; }
  DWORD Id() const override { return m_process.GetId(); }
  bool Ended() override { return m_process.Wait(0) != FALSE; }
  BOOL ExitCode(DWORD* code) override { return m_process.GetExitCode(code); }
  // No channel reaches a process this one did not start: it never reports.
  Readiness CheckReady() override { return Ended() ? Readiness::kEnded : Readiness::kNotYet; }

 private:
  Process m_process;
};

ULONGLONG NowMonotonicMilliseconds() { return ClockNanoseconds() / 1'000'000; }

class ScriptedProcess : public ProcessObject {
 public:
  ScriptedProcess(DWORD readyAfter, DWORD endsAfter, DWORD exitCode)
      : m_start(NowMonotonicMilliseconds()), m_readyAfter(readyAfter), m_endsAfter(endsAfter), m_exitCode(exitCode) {}
  DWORD Id() const override { return 0x7FFFFFF0u; }
  bool Ended() override { return m_endsAfter != INFINITE && NowMonotonicMilliseconds() - m_start >= m_endsAfter; }
  BOOL ExitCode(DWORD* code) override {
    *code = Ended() ? m_exitCode : STILL_ACTIVE;
    return TRUE;
  }
  Readiness CheckReady() override {
    const ULONGLONG elapsed = NowMonotonicMilliseconds() - m_start;
    if (m_readyAfter != INFINITE && elapsed >= m_readyAfter && !(Ended() && m_endsAfter <= m_readyAfter))
      return Readiness::kReady;
    return Ended() ? Readiness::kEnded : Readiness::kNotYet;
  }

 private:
  ULONGLONG m_start;
  DWORD m_readyAfter, m_endsAfter, m_exitCode;
};

std::shared_ptr<ProcessObject> ProcessFromHandle(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<ProcessObject>(ObjectFromHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// The process id a handle stands for: GetCurrentProcess() or a process handle. 0 with the last error set.
pid_t TargetOf(HANDLE handle) {
  if (handle == GetCurrentProcess()) return ::getpid();
  auto p = ProcessFromHandle(handle);
  return p ? static_cast<pid_t>(p->Id()) : 0;
}

std::atomic<unsigned> g_endpointNumber{0};

struct PriorityStep {
  DWORD priorityClass;
  int nice;
};
// In the order of the nice values; a value between two steps reads as the class of the milder one.
constexpr PriorityStep kPriorities[] = {{REALTIME_PRIORITY_CLASS, -15}, {HIGH_PRIORITY_CLASS, -10},
                                        {ABOVE_NORMAL_PRIORITY_CLASS, -5}, {NORMAL_PRIORITY_CLASS, 0},
                                        {BELOW_NORMAL_PRIORITY_CLASS, 10}, {IDLE_PRIORITY_CLASS, 19}};

// Whether a program word names a file to start: a path (with a separator) that leads to a regular file, or
// a bare name found as an executable file in a folder of PATH, where the start will look for it.
bool NamesProgram(const std::string& word) {
  if (word.empty()) return false;
  struct stat st;
  if (word.find_first_of("/\\") != std::string::npos) {
    const DWORD saved = GetLastError();
    std::string path;
    const bool found = NativePath(word.c_str(), &path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    SetLastError(saved);
    return found;
  }
  const char* search = std::getenv("PATH");
  const std::string folders = search ? search : "";
  const std::string name = Cp1252ToUtf8(word);
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string path = folder + "/" + name;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The program a word names: the word itself, or, for a word ending in ".exe" that names nothing, the file of the
// same name without the extension (programs here carry none). False when neither exists.
bool ResolveProgram(const std::string& word, std::string* program) {
  if (NamesProgram(word)) {
    *program = word;
    return true;
  }
  constexpr size_t kExtension = 4;
  if (word.size() > kExtension && CompareNoCase1252(word.substr(word.size() - kExtension), ".exe") == 0 &&
      NamesProgram(word.substr(0, word.size() - kExtension))) {
    *program = word.substr(0, word.size() - kExtension);
    return true;
  }
  return false;
}

bool IsCommandLineBlank(char c) { return c == ' ' || c == '\t'; }

// Where the first item of a command line (the program word) ends: at the first blank outside quotes.
size_t EndOfProgramWord(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsCommandLineBlank(text[i])) ++i;
  for (bool quoted = false; i < text.size() && (quoted || !IsCommandLineBlank(text[i])); ++i)
    if (text[i] == '"') quoted = !quoted;
  return i;
}

// The text of a command line from `end` on, without the blanks that separate it from the program word.
std::string ArgumentTextFrom(const std::string& text, size_t end) {
  while (end < text.size() && IsCommandLineBlank(text[end])) ++end;
  return text.substr(std::min(end, text.size()));
}

// The program and the arguments of a command line without a separate program name, the program word resolved
// as the system resolves it, and the arguments' text as the line writes it. A quoted program word is taken
// whole. An unquoted one that names no program is joined with the following words, blank by blank, until the
// joined text names one, so that a program in a folder whose name holds blanks starts from an unquoted line.
// When no join names a program, the first word stands, and starting it reports why it cannot be started.
void ProgramOfCommandLine(LPCSTR commandLine, CString* program, std::vector<CString>* arguments,
                          std::string* argumentText) {
  std::vector<CString> items = SplitCommandLine(commandLine);
  if (items.empty()) return;
  arguments->assign(items.begin() + 1, items.end());
  std::string resolved;
  const std::string text(commandLine);
  *argumentText = ArgumentTextFrom(text, EndOfProgramWord(text));
  const size_t start = text.find_first_not_of(" \t");
  const auto blank = [&](size_t k) { return k < text.size() && IsCommandLineBlank(text[k]); };
  if (text[start] != '"') {
    for (size_t end = start; end < text.size();) {
      while (end < text.size() && !blank(end)) ++end;
      const std::string word = text.substr(start, end - start);
      // A quote ends the search: quoted parts belong to the system's splitting.
      if (word.find('"') != std::string::npos) break;
      if (ResolveProgram(word, &resolved)) {
        *program = resolved.c_str();
        std::vector<CString> rest = SplitCommandLine(("x" + text.substr(end)).c_str());
        arguments->assign(rest.begin() + 1, rest.end());
        *argumentText = ArgumentTextFrom(text, end);
        return;
      }
      while (blank(end)) ++end;
    }
  } else if (ResolveProgram(static_cast<LPCSTR>(items.front()), &resolved)) {
    *program = resolved.c_str();
    return;
  }
  *program = items.front();
}

// One argument written so that SplitCommandLine gives it back: as it is when it holds no blank, tab or
// quote, else quoted, with the backslashes before a quote (and before the closing one) doubled.
std::string QuotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// The entries of an environment block ("NAME=value", each ended by a zero byte, the block by another). An
// entry without a name before its "=" makes the block invalid; entries naming the platform's own start-up
// variables are left out, as the started program's readiness channel, show command and argument text are the
// platform's.
bool EnvironmentBlockEntries(const char* block, std::vector<CString>* entries) {
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
    const char* equals = std::strchr(entry, '=');
    if (!equals || equals == entry) return false;
    const std::string name(entry, equals);
    if (name == kReadyEndpointVariable || name == kShowCommandVariable || name == kArgumentTextVariable) continue;
    entries->emplace_back(entry);
  }
  return true;
}

// This program's arguments as it received them (without the program), in Windows-1252.
std::vector<std::string> ReceivedArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string item; std::getline(in, item, '\0');) arguments.push_back(Utf8ToCp1252(item));
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace

std::vector<CString> SplitCommandLine(LPCSTR commandLine) {
  std::vector<CString> items;
  if (!commandLine) return items;
  const std::string text(commandLine);
  size_t i = 0;
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  while (blank(i)) ++i;
  if (i >= text.size()) return items;
  // The program: up to the next blank outside quotes, backslashes as they are.
  const size_t end = EndOfProgramWord(text);
  std::string program = text.substr(i, end - i);
  program.erase(std::remove(program.begin(), program.end(), '"'), program.end());
  items.emplace_back(program.c_str());
  i = end;
  bool quoted = false;
  for (;;) {
    while (blank(i)) ++i;
    if (i >= text.size()) break;
    std::string item;
    quoted = false;
    while (i < text.size() && (quoted || !blank(i))) {
      if (text[i] == '\\') {
        size_t run = 0;
        while (i < text.size() && text[i] == '\\') ++run, ++i;
        if (i < text.size() && text[i] == '"') {
          item.append(run / 2, '\\');
          if (run % 2) {
            item += '"';
            ++i;
          }
        } else {
          item.append(run, '\\');
        }
      } else if (text[i] == '"') {
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          item += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        item += text[i++];
      }
    }
    items.emplace_back(item.c_str());
  }
  return items;
}

int StartupShowCommand(int otherwise) {
  const char* value = std::getenv(kShowCommandVariable);
  if (!value || !*value) return otherwise;
  char* end = nullptr;
  long command = std::strtol(value, &end, 10);
  return *end == '\0' && command >= 0 && command <= 11 ? static_cast<int>(command) : otherwise;
}

namespace {

// The starter's text when it gives exactly the arguments received: a variable that outlived its start
// (handed on by a program not built on the platform) is not this program's.
bool StarterText(const std::vector<std::string>& received, std::string* text) {
  const char* given = std::getenv(kArgumentTextVariable);
  if (!given) return false;
  *text = Utf8ToCp1252(given);
  const std::vector<CString> items = SplitCommandLine(("x " + *text).c_str());
  bool same = items.size() == received.size() + 1;
  for (size_t i = 0; same && i < received.size(); ++i) same = received[i] == static_cast<LPCSTR>(items[i + 1]);
  return same;
}

}  // namespace

CString ArgumentText() {
  const std::vector<std::string> received = ReceivedArguments();
  std::string text;
  if (StarterText(received, &text)) return text.c_str();
  std::string joined;
  for (const std::string& argument : received) joined += (joined.empty() ? "" : " ") + QuotedArgument(argument);
  return joined.c_str();
}

CString ArgumentTextAsGiven() {
  const std::vector<std::string> received = ReceivedArguments();
  std::string text;
  if (StarterText(received, &text)) return text.c_str();
  std::string joined;
  for (const std::string& argument : received) joined += (joined.empty() ? "" : " ") + argument;
  return joined.c_str();
}

void ReportReadyForInput() {
  static std::atomic<bool> reported{false};
  if (reported.load(std::memory_order_relaxed) || !IsMainThread() || reported.exchange(true)) return;
  const char* endpoint = std::getenv(kReadyEndpointVariable);
  if (!endpoint || !*endpoint) return;
  const DWORD saved = GetLastError();
  int socket = ipc::Connect(endpoint);
  if (socket >= 0) {
    ipc::SendFrame(socket, ipc::FrameWriter(kReadyFrame).U32(static_cast<uint32_t>(::getpid())).Bytes());
    ::close(socket);
  }
  SetLastError(saved);
}

HANDLE CreateScriptedProcessForTesting(DWORD readyAfter, DWORD endsAfter, DWORD exitCode) {
  return NewHandle(std::make_shared<ScriptedProcess>(readyAfter, endsAfter, exitCode));
}

}  // namespace platform

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation) {
  using namespace platform;
  if (!processInformation || (!applicationName && !commandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<CString> variables;
  if (environment && !EnvironmentBlockEntries(static_cast<const char*>(environment), &variables)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CString program;
  std::vector<CString> arguments;
  std::string argumentText;
  if (applicationName) {
    program = applicationName;
    std::vector<CString> items = SplitCommandLine(commandLine);
    if (items.size() > 1) arguments.assign(items.begin() + 1, items.end());
    if (commandLine) argumentText = ArgumentTextFrom(commandLine, EndOfProgramWord(commandLine));
  } else {
    ProgramOfCommandLine(commandLine, &program, &arguments, &argumentText);
  }
  if (program.IsEmpty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }

  std::string endpoint;
  const std::string name = "ready.p" + std::to_string(::getpid()) + "." + std::to_string(++g_endpointNumber);
  int listen = ipc::Listen(name, &endpoint);
  // Without a channel the program still starts; it is then never seen ready.
  if (listen >= 0) variables.emplace_back((std::string(kReadyEndpointVariable) + "=" + endpoint).c_str());
  if (startupInfo && (startupInfo->dwFlags & STARTF_USESHOWWINDOW))
    variables.emplace_back((std::string(kShowCommandVariable) + "=" + std::to_string(startupInfo->wShowWindow)).c_str());
  variables.emplace_back((std::string(kArgumentTextVariable) + "=" + argumentText).c_str());

  auto object = std::make_shared<StartedProcess>(listen, endpoint);
  if (!object->process().Start(program, arguments, currentDirectory, &variables)) return FALSE;
  const DWORD priorityClass = creationFlags & (IDLE_PRIORITY_CLASS | BELOW_NORMAL_PRIORITY_CLASS | NORMAL_PRIORITY_CLASS |
                                               ABOVE_NORMAL_PRIORITY_CLASS | HIGH_PRIORITY_CLASS | REALTIME_PRIORITY_CLASS);
  processInformation->dwProcessId = object->Id();
  // The main thread's id is the process's on this system.
  processInformation->dwThreadId = object->Id();
  processInformation->hProcess = NewHandle(object);
  processInformation->hThread = NewHandle(object);
  if (priorityClass) SetPriorityClass(processInformation->hProcess, priorityClass);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds) {
  auto p = platform::ProcessFromHandle(process);
  if (!p) return WAIT_FAILED;
  const ULONGLONG start = platform::NowMonotonicMilliseconds();
  for (;;) {
    platform::Readiness state;
    {
      std::lock_guard<std::mutex> lock(platform::Kernel::Lock());
      state = p->CheckReady();
    }
    if (state == platform::Readiness::kReady) return 0;
    if (state == platform::Readiness::kEnded) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    const ULONGLONG elapsed = platform::NowMonotonicMilliseconds() - start;
    if (milliseconds != INFINITE && elapsed >= milliseconds) return WAIT_TIMEOUT;
    const ULONGLONG left = milliseconds == INFINITE ? platform::kReadyPollMilliseconds : milliseconds - elapsed;
    platform::CurrentClock().SleepMilliseconds(
        static_cast<DWORD>(std::min<ULONGLONG>(platform::kReadyPollMilliseconds, left)));
  }
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  auto object = std::make_shared<platform::OpenedProcess>();
  if (!object->process().Open(processId)) return nullptr;
  return platform::NewHandle(object);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto p = platform::ProcessFromHandle(process);
  if (!p) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::Kernel::Lock());
  return p->ExitCode(exitCode);
}

DWORD GetProcessId(HANDLE process) {
  if (process == GetCurrentProcess()) return static_cast<DWORD>(::getpid());
  auto p = platform::ProcessFromHandle(process);
  return p ? p->Id() : 0;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  const platform::PriorityStep* step = nullptr;
  for (const auto& s : platform::kPriorities)
    if (s.priorityClass == priorityClass) step = &s;
  if (!step) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const pid_t pid = platform::TargetOf(process);
  if (pid <= 0) return FALSE;
  // The nice value belongs to each thread here: every thread of the process takes it.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::vector<pid_t> threads;
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') threads.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
    ::closedir(dir);
  }
  if (threads.empty()) threads.push_back(pid);
  for (pid_t thread : threads) {
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (current == -1 && errno != 0) continue;  // the thread ended meanwhile
    int wanted = step->nice;
    // A raise beyond the user's limit (RLIMIT_NICE) is granted as far as the limit goes, a raise back to
    // normal included; lowering is always allowed for one's own processes.
    while (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), wanted) != 0) {
      const bool refused = errno == EACCES || errno == EPERM;
      if (refused && wanted < current) {
        ++wanted;
        continue;
      }
      if (errno == ESRCH || (refused && wanted == current)) break;
      platform::SetLastErrorFromErrno(errno);
      return FALSE;
    }
  }
  return TRUE;
}

DWORD GetPriorityClass(HANDLE process) {
  const pid_t pid = platform::TargetOf(process);
  if (pid <= 0) return 0;
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
  if (nice == -1 && errno != 0) {
    platform::SetLastErrorFromErrno(errno);
    return 0;
  }
  DWORD result = NORMAL_PRIORITY_CLASS;
  for (const auto& s : platform::kPriorities) {
    if (s.nice <= 0 && nice <= s.nice) {
      result = s.priorityClass;
      break;
    }
    if (s.nice > 0 && nice >= s.nice) result = s.priorityClass;
  }
  return result;
}
