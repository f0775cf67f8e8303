// Holds the opening of a file by name until the test has acted on it: for a program that opens one file
// several times, a test changes what a later opening finds (another writer's change between two openings),
// at that opening and at no other time. The kernel holds the opening thread (fanotify permission events),
// so nothing waits for time.
//
// It needs the right to watch the file system (root, or CAP_SYS_ADMIN); Available() tells whether it has it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

class OpenGate {
 public:
  // Before the `nth` opening (from 1) of the file at the local path is let through, `act` runs with a
  // read-write descriptor of the file whose use is not itself watched (write, truncate, ...). The file must
  // exist. Other openings pass at once.
  OpenGate(const std::string& path, int nth, std::function<void(int fd)> act);
  ~OpenGate();
  OpenGate(const OpenGate&) = delete;
  OpenGate& operator=(const OpenGate&) = delete;

  // Makes the file behind the descriptor hold exactly these bytes; false when that fails.
  static bool Rewrite(int fd, const std::string& bytes);

  bool Available() const { return m_fd >= 0; }
  // Openings seen so far.
  int Openings() const { return m_openings; }
  // Whether `act` has run.
  bool Acted() const { return m_acted; }

 private:
  void Run();

  int m_fd = -1;
  int m_stop = -1;  // an event descriptor that ends the watching thread
  int m_nth;
  std::function<void(int)> m_act;
  std::atomic<int> m_openings{0};
  std::atomic<bool> m_acted{false};
  std::thread m_thread;
};

}  // namespace testsupport
