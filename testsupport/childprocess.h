// A function run in a second process (a fork of the test), with a bounded wait for its end.
//
// The child is a copy of the test process at the moment of the fork; it runs the function and ends with
// its result as exit status, without running the test program's exit handlers. An exception leaving the
// function ends the child with status 125. Only the forking thread exists in the child, so the function
// must not wait for anything another thread of the test holds.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

struct ChildEnd {
  bool exited = false;    // ended by itself: `status` is its exit status
  int status = -1;
  int signal = 0;         // ended by this signal (0: not by a signal)
  bool timedOut = false;  // did not end within the wait; it was killed
  // Ended by itself with status 0.
  bool Succeeded() const { return exited && status == 0; }
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Forks and runs `body` in the child. false when the fork failed. One child per object at a time.
  bool Start(const std::function<int()>& body);
  // Waits up to `limit` for the child's end; a child still running then is killed (SIGKILL) and reaped,
  // and the result says timedOut. Without a running child: a default ChildEnd.
  ChildEnd Wait(std::chrono::milliseconds limit);
  // true while a started child has not been reaped.
  bool Running() const { return m_pid > 0; }
  int Pid() const { return m_pid; }

 private:
  int m_pid = -1;
};

// Runs `body` in a child and waits up to `limit` for its end.
ChildEnd RunInChild(const std::function<int()>& body,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

}  // namespace testsupport
