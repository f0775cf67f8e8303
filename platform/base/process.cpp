/*
 * Starts a program or follows a running one by its id, then waits for its end and reads its exit
 * code. An object takes its process through Start or Open before Wait and GetExitCode can be used,
 * and keeps it for good, so a second Start or Open is refused. Wait sleeps on a process descriptor
 * where there is one and otherwise looks every few milliseconds. A child's end goes through Reap,
 * which records the exit code; an opened process is just marked as ended. Two free functions run a
 * program to its end and take a secret out of the environment.
 */
#include "platform/base/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/startvars.h"

extern char** environ;

namespace {

// Gives a descriptor that poll reports as readable once the process has ended, or -1 with errno
// set. ENOSYS tells Open that descriptors are not available, as opposed to there being no such
// process.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Whether a process that is not our child has ended: it is gone, or it is a zombie its parent has not reaped.
bool HasEnded(pid_t pid) {
  // Signal 0 delivers nothing and just tests for the process. EPERM means it exists under another
  // user, so ESRCH alone counts as ended.
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold ')', so the state letter is found
  // from the last one: in "42 (a) b) Z 1" it is the Z two characters on. An unreadable file leaves
  // the text empty and counts as still running.
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace

namespace platform {

Process::~Process() {
  // A program that has ended is reaped now, so it does not linger as a zombie; one that runs is left alone.
  if (m_child && !m_ended) Reap(false);
  if (m_pidfd >= 0) close(m_pidfd);
}

BOOL Process::Start(LPCSTR program, const std::vector<CString>& arguments, LPCSTR workingFolder,
                    const std::vector<CString>* environment) {
  if (IsValid() || !program || !*program) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path;
  // A name without a slash is looked up along PATH by posix_spawnp; one with a slash is a path and
  // goes through NativePath.
  bool withFolder = std::strpbrk(program, "/\\") != nullptr;
  if (withFolder) {
    if (!NativePath(program, &path)) return FALSE;
  } else {
    path = Cp1252ToUtf8(program);
  }
  std::string folder;
  if (workingFolder && !NativePath(workingFolder, &folder)) return FALSE;

  std::vector<std::string> texts;
  texts.push_back(path);
  for (const CString& argument : arguments) texts.push_back(Cp1252ToUtf8(static_cast<LPCSTR>(argument)));
  std::vector<char*> argv;
  // The pointers are taken after the last push_back, since a growing vector moves its strings and
  // would leave earlier pointers dangling. The same holds for the environment below.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables;
  auto named = [](const std::string& entry, const std::string& name) {
    // The '=' must follow the name directly, so that PATH does not match an entry for PATHEXT.
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
  };
  std::vector<std::string> given;
  if (environment)
    for (const CString& entry : *environment) given.push_back(Cp1252ToUtf8(static_cast<LPCSTR>(entry)));
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (name == kReadyEndpointVariable || name == kShowCommandVariable || name == kArgumentTextVariable) continue;
    bool replaced = false;
    for (const std::string& g : given) replaced = replaced || named(entry, g.substr(0, g.find('=')));
    if (!replaced) variables.push_back(std::move(entry));
  }
  for (std::string& g : given) variables.push_back(std::move(g));
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Nothing but the standard streams is inherited: a lock held through an inherited descriptor would
  // otherwise outlive this process in the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  int err = withFolder ? posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data())
                       : posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    SetLastError(err == ENOEXEC ? ERROR_BAD_EXE_FORMAT : Win32ErrorFromErrno(err, withFolder ? path.c_str() : nullptr));
    return FALSE;
  }
  m_pid = pid;
  m_child = true;
  m_ended = false;
  m_exitCode = STILL_ACTIVE;
  m_pidfd = OpenPidFd(pid);
  return TRUE;
}

BOOL Process::Open(DWORD processId) {
  pid_t pid = static_cast<pid_t>(processId);
  if (IsValid() || pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fd = OpenPidFd(pid);
  // The order matters: errno is compared with ENOSYS before kill can overwrite it, and the EPERM
  // test then reads the errno of kill.
  if (fd < 0 && !(errno == ENOSYS && (kill(pid, 0) == 0 || errno == EPERM))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_pid = pid;
  m_pidfd = fd;
  m_child = false;
  m_ended = false;
  return TRUE;
}

// Collects a child's end without waiting, or waiting when `block` is set. False means it still
// runs; true means m_ended is set. A child killed by signal 9 gets the code 128 + 9 = 137.
bool Process::Reap(bool block) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(m_pid, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  m_ended = true;
  if (got < 0) {
    // Someone else reaped it (SIGCHLD ignored, or a wait for any child): ended, code unknown.
    m_child = false;
    return true;
  }
  if (WIFEXITED(status))
    m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    m_exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
  return true;
}

BOOL Process::Wait(DWORD milliseconds) {
  if (!IsValid()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  using SteadyClock = std::chrono::steady_clock;
  const bool forever = milliseconds == INFINITE;
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  while (!m_ended) {
    int left = -1;  // poll's "no limit"
    if (!forever) {
      long long rest =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
      // A DWORD of milliseconds can exceed what poll's int holds, so a long wait is cut into
      // pieces and the loop goes round again. A deadline already passed gives 0, which still makes
      // one last look.
      left = static_cast<int>(std::clamp<long long>(rest, 0, INT_MAX));
    }
    bool gone;
    if (m_pidfd >= 0) {
      pollfd p{m_pidfd, POLLIN, 0};
      int ready = poll(&p, 1, left);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        // The descriptor cannot be waited on: go on by looking.
        close(m_pidfd);
        m_pidfd = -1;
        continue;
      }
      gone = ready > 0;
    } else {
      // Without process descriptors: look every few milliseconds.
      gone = m_child ? Reap(false) : HasEnded(m_pid);
      if (!gone && left != 0) std::this_thread::sleep_for(std::chrono::milliseconds(left < 0 ? 5 : std::min(left, 5)));
    }
    if (gone) {
      // The descriptor tells of the end but not of the code, so a child is still reaped here; the
      // blocking call returns at once because the child has ended. In the polling branch Reap has
      // already set m_ended.
      if (!m_ended && m_child)
        Reap(true);
      m_ended = true;
      break;
    }
    if (left == 0) break;
  }
  if (!m_ended) SetLastError(WAIT_TIMEOUT);
  return m_ended ? TRUE : FALSE;
}

BOOL Process::GetExitCode(DWORD* exitCode) {
  if (!IsValid() || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!m_ended) Wait(0);
  if (!m_ended) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  if (!m_child && !m_codeKnown) {
    // A child of this process started by other means: its code is read and the process left to be reaped.
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when there is nothing to report, and si_pid then stays
    // 0, hence the second test. For a process that is not a child it fails, and the code stays
    // unknown.
    if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid) {
      m_exitCode = info.si_code == CLD_EXITED ? static_cast<DWORD>(info.si_status) : 128u + static_cast<DWORD>(info.si_status);
      m_codeKnown = true;
    }
  }
  if (!m_child && !m_codeKnown) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = m_exitCode;
  return TRUE;
}

BOOL RunProgram(LPCSTR program, const std::vector<CString>& arguments, DWORD* exitCode, DWORD milliseconds,
                LPCSTR workingFolder) {
  Process process;
  if (!process.Start(program, arguments, workingFolder)) return FALSE;
  if (!process.Wait(milliseconds)) return FALSE;
  return process.GetExitCode(exitCode);
}

bool TakeEnvironmentSecret(LPCSTR name, CString* value) {
  value->Empty();
  const size_t length = std::strlen(name);
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, name, length) != 0 || (*entry)[length] != '=') continue;
    char* text = *entry + length + 1;
    *value = Utf8ToCp1252(text).c_str();
    // Writing through a volatile pointer keeps the compiler from dropping stores that nothing
    // reads afterwards. It must come before unsetenv, while the entry can still be reached through
    // environ.
    volatile char* bytes = text;
    const size_t size = std::strlen(text);
    for (size_t i = 0; i < size; ++i) bytes[i] = 0;
    unsetenv(name);
    return true;
  }
  return false;
}

}  // namespace platform
