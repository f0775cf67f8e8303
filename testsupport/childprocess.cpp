#include "testsupport/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>

namespace testsupport {

namespace {

// The child's ends of the two channels (set in the child only).
int g_toParent = -1;
int g_fromParent = -1;

bool WriteAll(int handle, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(handle, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// Reads exactly `size` bytes, waiting at most until `deadline` (none: as long as it takes).
bool ReadAll(int handle, char* bytes, size_t size, const std::chrono::steady_clock::time_point* deadline) {
  while (size > 0) {
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      pollfd readable = {handle, POLLIN, 0};
      const int ready = ::poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
    }
    const ssize_t got = ::read(handle, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// A message on a channel: its length (4 bytes, host order), then its bytes.
bool SendMessage(int handle, const std::string& message) {
  const uint32_t size = static_cast<uint32_t>(message.size());
  return WriteAll(handle, reinterpret_cast<const char*>(&size), sizeof size) &&
         WriteAll(handle, message.data(), message.size());
}

bool ReceiveMessage(int handle, std::string* message, const std::chrono::steady_clock::time_point* deadline) {
  uint32_t size = 0;
  if (!ReadAll(handle, reinterpret_cast<char*>(&size), sizeof size, deadline)) return false;
  std::string bytes(size, '\0');
  if (!ReadAll(handle, bytes.data(), size, deadline)) return false;
  *message = std::move(bytes);
  return true;
}

ChildEnd Describe(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

// Waits for the end of `pid` up to `limit` without reaping it: true when it ended.
bool AwaitEnd(pid_t pid, std::chrono::milliseconds limit) {
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle >= 0) {
    pollfd ended = {handle, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&ended, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    ::close(handle);
    return ready > 0;
  }
  // Kernels without process handles: look every millisecond.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  siginfo_t info;
  do {
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    ::usleep(1000);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// A program's start, made ready before the fork: the child of a process with other threads may call
// nothing that takes a lock until it runs the program, as a lock another thread held at the fork is never
// released in the child (the sanitizers' allocator is one: a child that allocated there hung now and then).
// So the arguments and the whole environment are laid out here, and the child only redirects its output
// and runs the program.
class ProgramStart {
 public:
  // environment: "NAME=value" sets a variable, a bare "NAME" removes it.
  ProgramStart(const std::vector<std::string>& argv, const std::vector<std::string>& environment) : m_args(argv) {
    // The table as the process shows it now (other threads may set a variable meanwhile).
    for (char** entry = __atomic_load_n(&environ, __ATOMIC_ACQUIRE); *entry; ++entry) m_environment.emplace_back(*entry);
    for (const std::string& change : environment) {
      const std::string name = change.substr(0, change.find('='));
      m_environment.erase(std::remove_if(m_environment.begin(), m_environment.end(),
                                         [&](const std::string& entry) {
                                           return entry.compare(0, name.size(), name) == 0 &&
                                                  entry.size() > name.size() && entry[name.size()] == '=';
                                         }),
                          m_environment.end());
      if (change.size() > name.size()) m_environment.push_back(change);
    }
    for (std::string& arg : m_args) m_argv.push_back(arg.data());
    m_argv.push_back(nullptr);
    for (std::string& entry : m_environment) m_envp.push_back(entry.data());
    m_envp.push_back(nullptr);
  }
  // In the child: standard output and error to the given handles (-1: as they are), then the program;
  // status 127 when it cannot be run.
  int Exec(int output, int errors) const {
    if (output >= 0) ::dup2(output, STDOUT_FILENO);
    if (errors >= 0) ::dup2(errors, STDERR_FILENO);
    ::execve(m_argv[0], m_argv.data(), m_envp.data());
    ::_exit(127);
  }

 private:
  std::vector<std::string> m_args;
  std::vector<std::string> m_environment;
  std::vector<char*> m_argv;
  std::vector<char*> m_envp;
};

}  // namespace

ChildProcess::~ChildProcess() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  CloseChannels();
}

void ChildProcess::CloseChannels() {
  if (m_fromChild >= 0) ::close(m_fromChild);
  if (m_toChild >= 0) ::close(m_toChild);
  m_fromChild = m_toChild = -1;
}

bool ChildProcess::Start(const std::function<int()>& body) {
  if (m_pid > 0) return false;
  CloseChannels();
  int up[2], down[2];
  if (::pipe2(up, O_CLOEXEC) != 0) return false;
  if (::pipe2(down, O_CLOEXEC) != 0) {
    ::close(up[0]);
    ::close(up[1]);
    return false;
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    for (int handle : {up[0], up[1], down[0], down[1]}) ::close(handle);
    return false;
  }
  if (pid == 0) {
    // A child outlives no test: it dies with the thread that forked it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(124);
    ::close(up[0]);
    ::close(down[1]);
    g_toParent = up[1];
    g_fromParent = down[0];
    int status = 125;
    try {
      status = body();
    } catch (...) {
      status = 125;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
  }
  ::close(up[1]);
  ::close(down[0]);
  m_fromChild = up[0];
  m_toChild = down[1];
  m_pid = pid;
  return true;
}

bool ChildProcess::Receive(std::string* message, std::chrono::milliseconds limit) {
  if (m_fromChild < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  return ReceiveMessage(m_fromChild, message, &deadline);
}

bool ChildProcess::Send(const std::string& message) {
  if (m_toChild < 0) return false;
  // A child that is gone must not end the test with SIGPIPE.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const bool sent = SendMessage(m_toChild, message);
  ::sigaction(SIGPIPE, &previous, nullptr);
  return sent;
}

ChildEnd ChildProcess::Kill(int signal) {
  if (m_pid <= 0) return ChildEnd();
  ::kill(m_pid, signal ? signal : SIGKILL);
  return Wait(std::chrono::milliseconds(30000));
}

bool TellParent(const std::string& message) { return g_toParent >= 0 && SendMessage(g_toParent, message); }

std::string AwaitParent() {
  std::string message;
  if (g_fromParent < 0 || !ReceiveMessage(g_fromParent, &message, nullptr)) return std::string();
  return message;
}

ChildEnd ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (m_pid <= 0) return ChildEnd();
  const bool ended = AwaitEnd(m_pid, limit);
  if (!ended) ::kill(m_pid, SIGKILL);
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(m_pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  m_pid = -1;
  ChildEnd end = reaped > 0 ? Describe(status) : ChildEnd();
  end.timedOut = !ended;
  return end;
}

bool ChildProcess::StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  if (argv.empty()) return false;
  const ProgramStart program(argv, environment);
  return Start([&] { return program.Exec(-1, -1); });
}

ChildEnd RunProgram(const std::vector<std::string>& argv, std::string* output, std::string* errors,
                    const std::vector<std::string>& environment, std::chrono::milliseconds limit) {
  if (argv.empty()) return ChildEnd();
  // One pipe per collected stream: [0] read here, [1] the program's end.
  int pipes[2][2] = {{-1, -1}, {-1, -1}};
  std::string* targets[2] = {output, errors};
  for (int i = 0; i < 2; ++i)
    if (targets[i] && ::pipe2(pipes[i], O_CLOEXEC) != 0) return ChildEnd();
  const ProgramStart program(argv, environment);
  ChildProcess child;
  const bool started = child.Start([&] { return program.Exec(pipes[0][1], pipes[1][1]); });
  for (auto& pipe : pipes)
    if (pipe[1] >= 0) ::close(pipe[1]);
  // Reads until the program closes its ends (it ended) or the time is up.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  while (started) {
    pollfd streams[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i)
      if (pipes[i][0] >= 0) which[count] = i, streams[count++] = {pipes[i][0], POLLIN, 0};
    if (count == 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int ready = ::poll(streams, static_cast<nfds_t>(count), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (int k = 0; k < count; ++k) {
      if (!streams[k].revents) continue;
      const int i = which[k];
      const ssize_t got = ::read(pipes[i][0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(pipes[i][0]);
        pipes[i][0] = -1;
      } else {
        targets[i]->append(buffer, static_cast<size_t>(got));
      }
    }
  }
  for (auto& pipe : pipes)
    if (pipe[0] >= 0) ::close(pipe[0]);
  if (!started) return ChildEnd();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return child.Wait(std::max(left, std::chrono::milliseconds(0)));
}

ChildEnd RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit) {
  ChildProcess child;
  if (!child.Start(body)) return ChildEnd();
  return child.Wait(limit);
}

}  // namespace testsupport
