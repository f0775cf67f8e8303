#include "testsupport/childprocess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace testsupport {

namespace {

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

}  // namespace

ChildProcess::~ChildProcess() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

bool ChildProcess::Start(const std::function<int()>& body) {
  if (m_pid > 0) return false;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // A child outlives no test: it dies with the thread that forked it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(124);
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
  m_pid = pid;
  return true;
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

ChildEnd RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit) {
  ChildProcess child;
  if (!child.Start(body)) return ChildEnd();
  return child.Wait(limit);
}

}  // namespace testsupport
