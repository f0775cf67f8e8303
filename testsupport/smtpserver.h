// A mail server for tests on the loopback address: it speaks the basic SMTP conversation, records what it
// receives, and can be told to stay silent or to refuse recipients. It serves one connection at a time on a
// thread of its own and stops when the object goes.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeSmtpServer {
 public:
  struct Mail {
    std::string from;                     // as given in MAIL FROM, without the angle brackets
    std::vector<std::string> recipients;  // as given in RCPT TO and accepted
    std::string data;                     // the DATA section without its closing line, as sent
  };

  // greet: false makes the server accept connections and never answer. refused: recipients answered 550.
  explicit FakeSmtpServer(bool greet = true, std::set<std::string> refused = {});
  ~FakeSmtpServer();
  FakeSmtpServer(const FakeSmtpServer&) = delete;
  FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

  unsigned short Port() const { return m_port; }
  std::vector<Mail> Mails() const;
  // Every command line received, without its line end (DATA contents excluded).
  std::vector<std::string> Commands() const;

 private:
  void Serve();
  void Converse(int connection);

  bool m_greet;
  std::set<std::string> m_refused;
  int m_listener = -1;
  unsigned short m_port = 0;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::vector<Mail> m_mails;
  std::vector<std::string> m_commands;
  std::thread m_thread;
};

// A port of the loopback address on which nothing listens, for as long as the object lives: it is bound and
// never listened on, so a connection to it is refused and no other process (a mail server of a test beside
// this one) can listen on it meanwhile, as could on the port of a server that has gone.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  unsigned short Port() const { return m_port; }

 private:
  int m_socket = -1;
  unsigned short m_port = 0;
};

}  // namespace testsupport
