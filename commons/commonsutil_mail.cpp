// The mail functions of CommonsUtil, over the platform's SMTP client.

#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "platform/base/smtp.h"
#include "platform/ui/app.h"

namespace {

constexpr char kUtilMailUnit[] = "CommonsUtil";
constexpr DWORD kConnectTimeoutMs = 10000;
constexpr UINT kSendFailedText = 42;
constexpr UINT kConnectFailedText = 45;

// The application's wait cursor for the time of one call, restored on every way out.
class WaitCursor {
 public:
  WaitCursor() {
    // In MFC the argument adjusts a nesting count, so the destructor's -1 has to match this +1.
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
  }
  ~WaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
  }
};

}  // namespace

int KvtCheckSMTP(CString server) {
  WaitCursor wait;
  platform::SmtpConnection connection;
  if (!connection.Connect(server.GetString(), kConnectTimeoutMs)) return 0;
  connection.Disconnect();
  return 1;
}

// An empty result means that no Send failed. Otherwise the text is either the single connection
// error or one formatted entry for each failed recipient, in list order.
CString KvtSendMail(CString server, CString sender, CStringArray& recipients, CString subject, CString body) {
  KVT_ASSERT(recipients.GetSize() > 0, kUtilMailUnit);
  platform::MailMessage message{sender.GetString(), subject.GetString(), body.GetString()};
  CString result;
  WaitCursor wait;
  platform::SmtpConnection connection;
  if (!connection.Connect(server.GetString(), kConnectTimeoutMs)) {
    result.Format(CommonsLoadString(kConnectFailedText).GetString(), server.GetString());
    return result;
  }
  for (INT_PTR i = 0; i < recipients.GetSize(); ++i) {
    // A failed recipient is noted and the loop goes on, so the remaining ones still get their
    // message.
    if (connection.Send(message, recipients[i].GetString())) continue;
    CString line;
    line.Format(CommonsLoadString(kSendFailedText).GetString(), recipients[i].GetString());
    result += line;
  }
  connection.Disconnect();
  return result;
}

int KvtIsValidEmail(CString address) {
  const int at = address.Find('@');
  if (at <= 0 || at >= address.GetLength() - 3) return 0;
  if (address.Find('@', at + 1) >= 0) return 0;
  if (address[0] == '.' || address[at + 1] == '.') return 0;
  return 1;
}

CString KvtParseEmailAddrs(CString list, CStringArray& addresses) {
  addresses.RemoveAll();
  list.Trim();
  CString rejected;
  int position = 0;
  for (CString token = list.Tokenize(";, ", position); position >= 0; token = list.Tokenize(";, ", position)) {
    if (KvtIsValidEmail(token))
      addresses.Add(token);
    else
      rejected += token + "\r\n";
  }
  return rejected;
}
