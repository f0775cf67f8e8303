/*
 * Delivers plain-text mail over a non-blocking socket, one command and one reply at a time.
 * Connect finds the server, reads its greeting and says HELO; Send then goes through MAIL, RCPT,
 * DATA and the message, each step running only if the one before was accepted. Waits on the socket
 * are polls against a steady-clock deadline. Received bytes gather in m_pending until
 * ParseSmtpReply finds a whole reply there. The port and the time-out cap are shared by all
 * connections of the process.
 */
#include "platform/base/smtp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"

namespace {

std::atomic<WORD> g_port{25};
std::atomic<DWORD> g_timeoutCap{0};

// How long the server may take over any answer after the greeting; the connection's own time-out is the
// caller's.
constexpr DWORD kReplyTimeoutMs = 60000;
// Exceeding either limit makes a reply malformed, so a server that never finishes its answer
// cannot make m_pending grow without end.
constexpr size_t kMaxReplyLine = 4096;
constexpr int kMaxReplyLines = 100;

// A cap of 0 means no cap, and a cap can only shorten: with 500 set, 60000 becomes 500 while 200
// stays 200.
DWORD Capped(DWORD milliseconds) {
  DWORD cap = g_timeoutCap.load();
  return cap != 0 && cap < milliseconds ? cap : milliseconds;
}

using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineAfter(DWORD milliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// Milliseconds left until the deadline, 0 once it has passed.
int Remaining(Deadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// True also when poll reports an error or a hang-up; the caller's next call on the socket finds
// that out. The time left is computed anew after a signal, so interruptions do not lengthen the
// wait.
bool WaitFor(int socket, short events, Deadline deadline) {
  for (;;) {
    pollfd p{socket, events, 0};
    int rc = poll(&p, 1, Remaining(deadline));
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

// Tries the addresses in the resolver's order until one connects. They share the one deadline, so
// an address that never answers can use up the time of those after it.
int ConnectWithin(const std::string& server, Deadline deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string port = std::to_string(g_port.load());
  if (server.empty() || getaddrinfo(server.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int result = -1;
  for (addrinfo* a = found; a && result < 0 && Remaining(deadline) > 0; a = a->ai_next) {
    int s = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) continue;
    bool connected = connect(s, a->ai_addr, a->ai_addrlen) == 0;
    // A non-blocking connect normally finishes later. Becoming writable tells only that the
    // attempt has ended; SO_ERROR tells whether it succeeded.
    if (!connected && errno == EINPROGRESS && WaitFor(s, POLLOUT, deadline)) {
      int error = 0;
      socklen_t size = sizeof error;
      connected = getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (connected)
      result = s;
    else
      close(s);
  }
  freeaddrinfo(found);
  return result;
}

// The mask keeps the low four bits, so Hex(c >> 4) and Hex(c) give both digits of a byte: '='
// (0x3D) becomes "=3D".
char Hex(int value) { return "0123456789ABCDEF"[value & 15]; }

// Quoted-printable lines of one body line, each at most 76 characters, soft breaks ending in "=".
void AppendQuotedPrintable(std::string_view line, std::string* out) {
  std::string current;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    bool last = i + 1 == line.size();
    std::string token;
    // A space or tab at the end of a line is escaped, since mail transport may strip it there.
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
      token.assign(1, static_cast<char>(c));
    else
      token = {'=', Hex(c >> 4), Hex(c)};
    // 75 leaves room for the "=" of the soft break. Tokens are kept whole: after 74 characters,
    // "=3D" would make 77, so it starts the next line.
    if (current.size() + token.size() > 75) {
      out->append(current).append("=\r\n");
      current.clear();
    }
    current += token;
  }
  out->append(current).append("\r\n");
}

bool IsPlainAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// A subject that is not plain ASCII as encoded words of at most 75 characters, folded onto continuation lines.
std::string EncodedWords(std::string_view text) {
  // These 17 characters and the closing "?=" leave 56 of the 75 for text. Decoders drop the white
  // space between adjacent encoded words, so folding adds no space to the subject.
  const std::string open = "=?windows-1252?Q?";
  std::string result, word;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    std::string token;
    if (c == ' ')
      token = "_";
    else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '!' || c == '*' ||
             c == '+' || c == '-' || c == '/')
      token.assign(1, ch);
    else
      token = {'=', Hex(c >> 4), Hex(c)};
    // Testing before the token is added keeps an "=XX" from being split between two words.
    if (open.size() + word.size() + token.size() + 2 > 75) {
      result += (result.empty() ? "" : "\r\n ") + open + word + "?=";
      word.clear();
    }
    word += token;
  }
  return result + (result.empty() ? "" : "\r\n ") + open + word + "?=";
}

std::string RfcDate() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME t;
  GetSystemTime(&t);
  char text[64];
  // GetSystemTime gives UTC, hence the fixed +0000. Months count from 1: January gives (1 + 11) %
  // 12 = 0 and December 11. The remainders keep both indexes inside their tables.
  std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u +0000", kDays[t.wDayOfWeek % 7], t.wDay,
                kMonths[(t.wMonth + 11) % 12], t.wYear, t.wHour, t.wMinute, t.wSecond);
  return text;
}

}  // namespace

namespace platform {

// Refusing control characters, CR and LF among them, keeps an address or subject from starting a
// new command or header line. Bytes from 0x80 up pass.
bool IsSafeMailText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

void SetSmtpPort(WORD port) { g_port = port; }
void SetSmtpTimeoutCap(DWORD milliseconds) { g_timeoutCap = milliseconds; }

// Reads from the start of the bytes at each call and sets *code and *used only for a complete
// reply. "250-a\r\n250 b\r\n" gives code 250 and used 14: the '-' announces another line, the
// space marks the last. The code is taken from that last line; earlier ones are only checked for
// three digits.
SmtpReply ParseSmtpReply(std::string_view bytes, int* code, size_t* used) {
  size_t start = 0;
  for (int lines = 0; lines < kMaxReplyLines; ++lines) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos)
      return bytes.size() - start > kMaxReplyLine ? SmtpReply::kMalformed : SmtpReply::kIncomplete;
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxReplyLine || line.size() < 3) return SmtpReply::kMalformed;
    for (int i = 0; i < 3; ++i)
      if (line[i] < '0' || line[i] > '9') return SmtpReply::kMalformed;
    start = end + 1;
    if (line.size() > 3 && line[3] == '-') continue;
    if (line.size() > 3 && line[3] != ' ') return SmtpReply::kMalformed;
    *code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    *used = start;
    return SmtpReply::kComplete;
  }
  return SmtpReply::kMalformed;
}

// The header fields go in as given, apart from a subject that needs encoding, so the caller must
// have checked them for line breaks, as Send does.
std::string BuildMailData(const MailMessage& message, const std::string& recipient, const std::string& date) {
  std::string data = "From: " + message.from + "\r\nTo: " + recipient + "\r\nSubject: " +
                     (IsPlainAscii(message.subject) ? message.subject : EncodedWords(message.subject)) +
                     "\r\nDate: " + date +
                     "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=windows-1252\r\n"
                     "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
  std::string body;
  std::string_view rest = message.body;
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\r\n");
    AppendQuotedPrintable(rest.substr(0, end), &body);
    if (end == std::string_view::npos) break;
    // CR LF counts as one line end, a lone CR or LF as one too. A line end that closes the body
    // adds no empty line after it.
    end += rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest.remove_prefix(end);
  }
  // A line of the message that begins with "." gets another, which the server takes away again.
  for (size_t line = 0; line < body.size();) {
    // Done after the encoding, which leaves dots as they are and whose soft breaks can put one at
    // the start of a line.
    if (body[line] == '.') body.insert(line, 1, '.');
    size_t next = body.find("\r\n", line);
    if (next == std::string::npos) break;
    line = next + 2;
  }
  // The text so far ends in CR LF even when the body is empty, so the final dot stands alone on
  // its line, which ends the message for the server.
  return data + body + ".\r\n";
}

SmtpConnection::~SmtpConnection() { Disconnect(); }

bool SmtpConnection::Connect(const std::string& server, DWORD timeoutMs) {
  Disconnect();
  // One deadline covers connecting and the waits for the greeting and the HELO answer; what one
  // stage uses is gone for the next.
  Deadline deadline = DeadlineAfter(Capped(timeoutMs));
  m_socket = ConnectWithin(server, deadline);
  if (m_socket < 0) return false;
  std::string host = CurrentSystemInfo().DnsHostName();
  if (host.empty() || !IsSafeMailText(host)) host = "localhost";
  int code = 0;
  bool ok = ReadReply(&code, static_cast<DWORD>(Remaining(deadline))) && code == 220;
  ok = ok && WriteAll("HELO " + host + "\r\n") && ReadReply(&code, static_cast<DWORD>(Remaining(deadline))) &&
       code == 250;
  if (!ok) {
    close(m_socket);
    m_socket = -1;
  }
  return ok;
}

bool SmtpConnection::Send(const MailMessage& message, const std::string& recipient) {
  if (!IsConnected() || !IsSafeMailText(message.from) || !IsSafeMailText(recipient) ||
      !IsSafeMailText(message.subject))
    return false;
  int code = 0;
  // 251 also accepts the recipient: the server will forward the message. 354 is the go-ahead for
  // the text, whose own answer must be 250 before the message counts as sent.
  bool ok = Command("MAIL FROM:<" + message.from + ">\r\n", &code) && code == 250 &&
            Command("RCPT TO:<" + recipient + ">\r\n", &code) && (code == 250 || code == 251) &&
            Command("DATA\r\n", &code) && code == 354 &&
            Command(BuildMailData(message, recipient, RfcDate()), &code) && code == 250;
  // After a refusal, RSET drops the half-made transaction so that the connection can take another
  // message. If the connection itself failed, Command has already closed it.
  if (!ok && IsConnected()) Command("RSET\r\n", &code);
  return ok;
}

void SmtpConnection::Disconnect() {
  if (!IsConnected()) return;
  int code;
  Command("QUIT\r\n", &code);
  // Command closes the socket itself when QUIT gets no proper answer, hence the second test.
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  m_pending.clear();
}

// True means that a well-formed reply came, even a refusal; the caller judges the code.
bool SmtpConnection::Command(const std::string& line, int* code) {
  if (WriteAll(line) && ReadReply(code, Capped(kReplyTimeoutMs))) return true;
  // A connection that failed under way is no use for further messages.
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  return false;
}

bool SmtpConnection::WriteAll(std::string_view bytes) {
  Deadline deadline = DeadlineAfter(Capped(kReplyTimeoutMs));
  while (!bytes.empty()) {
    // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL makes
    // a connection closed by the server an error here instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(m_socket, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool SmtpConnection::ReadReply(int* code, DWORD timeoutMs) {
  Deadline deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    size_t used = 0;
    // Parsing comes before receiving because an earlier recv may have brought this reply already.
    // Only the bytes used are erased; what follows stays for the next call.
    switch (ParseSmtpReply(m_pending, code, &used)) {
      case SmtpReply::kComplete: m_pending.erase(0, used); return true;
      case SmtpReply::kMalformed: return false;
      case SmtpReply::kIncomplete: break;
    }
    if (!WaitFor(m_socket, POLLIN, deadline)) return false;
    char buffer[4096];
    ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0 means that the server closed the connection before its reply was whole.
    if (n <= 0) return false;
    m_pending.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace platform
