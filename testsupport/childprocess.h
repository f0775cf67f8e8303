// A function run in a second process (a fork of the test), with a bounded wait for its end.
//
// The child is a copy of the test process at the moment of the fork; it runs the function and ends with
// its result as exit status, without running the test program's exit handlers. An exception leaving the
// function ends the child with status 125. Only the forking thread exists in the child, so the function
// must not wait for anything another thread of the test holds (the sanitizers' allocator takes no lock
// across a fork: a child that allocates there may meet one held for ever). A program's start makes
// everything ready before the fork, and its child only runs the program. The child dies with the thread
// that forked it.
//
// Parent and child can pass messages (any bytes) both ways, so a test can say "hold the lock now" and the
// child "I hold it": the child calls TellParent and AwaitParent, the parent Receive and Send. Waits for a
// message are bounded on the parent's side; the child's wait ends at the latest when the parent kills it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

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
  // Starts a program (argv[0] is its path, not searched) in the child without waiting for it, with
  // `environment` applied to this process's own: "NAME=value" sets a variable, a bare "NAME" removes it. A
  // program that cannot be started ends with status 127.
  bool StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
  // The next message of the child (TellParent), waiting up to `limit`; false when none came in time or the
  // child ended without one.
  bool Receive(std::string* message, std::chrono::milliseconds limit = std::chrono::milliseconds(30000));
  // Hands the child a message (AwaitParent). false when the child is gone.
  bool Send(const std::string& message);
  // Ends the child with a signal (SIGKILL when 0) and reaps it.
  ChildEnd Kill(int signal = 0);
  // Waits up to `limit` for the child's end; a child still running then is killed (SIGKILL) and reaped,
  // and the result says timedOut. Without a running child: a default ChildEnd.
  ChildEnd Wait(std::chrono::milliseconds limit);
  // true while a started child has not been reaped.
  bool Running() const { return m_pid > 0; }
  int Pid() const { return m_pid; }

 private:
  void CloseChannels();
  int m_pid = -1;
  int m_fromChild = -1;
  int m_toChild = -1;
};

// In a child of ChildProcess: sends a message to the parent; false when it cannot.
bool TellParent(const std::string& message);
// In a child of ChildProcess: waits for the parent's next message (empty when the parent went away).
std::string AwaitParent();

// Runs `body` in a child and waits up to `limit` for its end.
ChildEnd RunInChild(const std::function<int()>& body,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

// Runs a program (argv[0] is its path, not searched) in a child with `environment` applied to this process's
// own as by StartProgram, and waits up to `limit`. With `output` and `errors`, the program's standard output and
// standard error are collected there; without, they go to the test's. A program that cannot be started
// ends with status 127.
ChildEnd RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, std::string* errors = nullptr,
                    const std::vector<std::string>& environment = {},
                    std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

}  // namespace testsupport
