/*
 * Plays a small mail server on a loopback port, and holds ports that refuse connections. One
 * thread accepts and serves a single connection at a time, answering commands and collecting
 * mails; with the greeting off it only swallows what arrives. Commands and mails are shared with
 * the test under a mutex and handed out as copies. The waits for input watch the stop flag, which
 * the destructor sets before it joins the thread and closes the listener.
 */
#include "testsupport/smtpserver.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace {

// Waits at most 50 ms at a time, so that the server notices its end promptly.
bool Readable(int socket, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{socket, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

void Reply(int connection, const std::string& line) {
  std::string bytes = line + "\r\n";
  (void)!::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::string Bracketed(const std::string& command) {
  // For "MAIL FROM:<ana>" the brackets are at 10 and 14, so the three characters from 11 are
  // returned. Missing or reversed brackets give an empty string, as "<>" does.
  size_t open = command.find('<'), close = command.rfind('>');
  return open == std::string::npos || close == std::string::npos || close < open
             ? std::string()
             : command.substr(open + 1, close - open - 1);
}

// Binds the socket to a free port of the loopback address, which it then tells.
bool BindLoopback(int s, unsigned short* port) {
  // The zeroed address leaves port 0, which lets the system choose one; getsockname then tells
  // which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return false;
  *port = ntohs(address.sin_port);
  return true;
}

}  // namespace

FakeSmtpServer::FakeSmtpServer(bool greet, std::set<std::string> refused) : m_greet(greet), m_refused(std::move(refused)) {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listener < 0 || !BindLoopback(m_listener, &m_port) || listen(m_listener, 4) != 0)
    throw std::runtime_error("the test mail server cannot listen on the loopback address");
  m_thread = std::thread([this] { Serve(); });
}

RefusingPort::RefusingPort() {
  // Bound but never put to listen: a connection is refused, and the port stays taken while the
  // object lives.
  m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0 || !BindLoopback(m_socket, &m_port)) {
    if (m_socket >= 0) close(m_socket);
    throw std::runtime_error("the test cannot hold a port of the loopback address");
  }
}

RefusingPort::~RefusingPort() { close(m_socket); }

FakeSmtpServer::~FakeSmtpServer() {
  m_stop = true;
  m_thread.join();
  close(m_listener);
}

std::vector<FakeSmtpServer::Mail> FakeSmtpServer::Mails() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mails;
}

std::vector<std::string> FakeSmtpServer::Commands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_commands;
}

void FakeSmtpServer::Serve() {
  while (Readable(m_listener, m_stop)) {
    int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    if (m_greet) {
      Converse(connection);
    } else {
      while (Readable(connection, m_stop)) {
        char ignored[256];
        if (recv(connection, ignored, sizeof ignored, 0) <= 0) break;
      }
    }
    close(connection);
  }
}

void FakeSmtpServer::Converse(int connection) {
  Reply(connection, "220 test.local ESMTP ready");
  std::string input;
  Mail mail;
  bool inData = false;
  while (Readable(connection, m_stop)) {
    char buffer[4096];
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    input.append(buffer, static_cast<size_t>(n));
    // Input may hold several lines or part of one: after "EHLO x\r\nMAI", "EHLO x" is handled and
    // "MAI" waits for the next receive.
    for (size_t end; (end = input.find("\r\n")) != std::string::npos;) {
      std::string line = input.substr(0, end);
      input.erase(0, end + 2);
      if (inData) {
        if (line == ".") {
          inData = false;
          {
            // Stored before the reply, so a client that has read "250 queued" finds its mail in
            // Mails().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_mails.push_back(mail);
          }
          mail = Mail();
          Reply(connection, "250 queued");
        } else {
          mail.data += line + "\r\n";
        }
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(line);
      }
      // A line shorter than four characters, even an empty one, gives what it has and ends at the
      // 500 reply.
      std::string verb = line.substr(0, 4);
      if (verb == "HELO" || verb == "EHLO") {
        // The hyphen marks a reply line that another follows; Reply adds the last line end.
        Reply(connection, "250-test.local\r\n250 HELP");
      } else if (verb == "MAIL") {
        mail = Mail();
        mail.from = Bracketed(line);
        Reply(connection, "250 OK");
      } else if (verb == "RCPT") {
        std::string to = Bracketed(line);
        if (m_refused.count(to)) {
          Reply(connection, "550 no such user");
        } else {
          mail.recipients.push_back(to);
          Reply(connection, "250 OK");
        }
      } else if (verb == "DATA") {
        // Refused recipients were not added, so when all were refused no text is taken and the
        // next line is read as a command.
        if (mail.recipients.empty()) {
          Reply(connection, "554 no valid recipients");
        } else {
          inData = true;
          Reply(connection, "354 go ahead");
        }
      } else if (verb == "RSET") {
        mail = Mail();
        Reply(connection, "250 OK");
      } else if (verb == "QUIT") {
        Reply(connection, "221 bye");
        return;
      } else {
        Reply(connection, "500 unknown command");
      }
    }
  }
}

}  // namespace testsupport
