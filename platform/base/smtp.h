// Plain-text e-mail over SMTP: a connection to a mail server and one message per recipient.
//
// The conversation is the basic one every server speaks: the greeting (220), HELO with this computer's host
// name (250), then for each message MAIL FROM, RCPT TO, DATA and the message, and QUIT at the end. A message
// is MIME with one text part in Windows-1252, quoted-printable; a subject that is not plain ASCII goes as
// encoded words.
//
// Outside text never becomes a command or a header: a sender, recipient or subject that holds a carriage
// return, a line feed or another control character is refused before anything of that message is sent, and
// body lines that begin with "." are doubled as the protocol requires.
//
// One connection belongs to one thread at a time; its calls block until the server answers or the time runs
// out.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace platform {

struct MailMessage {
  std::string from;     // the sender's address
  std::string subject;  // Windows-1252
  std::string body;     // Windows-1252; lines end in "\r\n", "\n" or "\r"
};

// Whether the text may stand in an address or a header line: no byte below 0x20 and no 0x7F.
bool IsSafeMailText(std::string_view text);

class SmtpConnection {
 public:
  SmtpConnection() = default;
  ~SmtpConnection();
  SmtpConnection(const SmtpConnection&) = delete;
  SmtpConnection& operator=(const SmtpConnection&) = delete;

  // Connects to the server's SMTP port, waits for its greeting and says HELO, all within `timeoutMs`
  // milliseconds (see SetSmtpTimeoutCap). False on any failure, with the socket closed.
  bool Connect(const std::string& server, DWORD timeoutMs);
  // Sends the message to this one recipient, naming only him in its "To" header. False when the server
  // refuses a step, the connection fails or a text is refused (see above); after a refusal by the server the
  // transaction is reset so that the next message can follow on the same connection.
  bool Send(const MailMessage& message, const std::string& recipient);
  // Says QUIT (when connected) and closes the socket.
  void Disconnect();
  bool IsConnected() const { return m_socket >= 0; }

 private:
  bool Command(const std::string& line, int* code);
  bool WriteAll(std::string_view bytes);
  bool ReadReply(int* code, DWORD timeoutMs);

  int m_socket = -1;
  std::string m_pending;  // bytes read after the last reply
};

// The port connections go to (25). Tests point it at a server of their own. Not synchronised.
void SetSmtpPort(WORD port);
// Caps every wait of a connection at this many milliseconds (0: no cap), so a test need not wait out the
// real time-outs. Not synchronised.
void SetSmtpTimeoutCap(DWORD milliseconds);

// The first reply in the bytes a server sent: lines of three digits followed by "-" (more lines follow),
// by a blank or by nothing (the last line), each ending with "\r\n" (or "\n"). kIncomplete when more bytes
// are needed; kMalformed for a line without its code or longer than 4,096 bytes, or a reply of more than
// 100 lines. On kComplete, *code is the last line's code and *used the bytes the reply took.
enum class SmtpReply { kIncomplete, kComplete, kMalformed };
SmtpReply ParseSmtpReply(std::string_view bytes, int* code, size_t* used);

// The DATA section of a message to one recipient: headers, a blank line, the quoted-printable body with
// "\r\n" line ends and dot-stuffed lines, and the closing ".\r\n". `date` is the "Date" header's value.
std::string BuildMailData(const MailMessage& message, const std::string& recipient, const std::string& date);

}  // namespace platform
