/*
 * Covers the mail client from the parts to the whole: parsing server replies, building the message
 * data, then sending over a connection to a fake server in the same process. The first two tests
 * work on strings alone and need no fixture. The connection tests point the client at a local port
 * through process-wide settings, which the fixture puts back after each test. What reached the
 * server is judged from the mails and commands it recorded.
 */
#include "platform/base/smtp.h"

#include <gtest/gtest.h>

#include "testsupport/smtpserver.h"

namespace {

class Smtp : public ::testing::Test {
 protected:
  // Port and timeout cap are set globally and not per connection, so a leftover value would steer
  // the next test to a dead port.
  void TearDown() override {
    platform::SetSmtpPort(25);
    platform::SetSmtpTimeoutCap(0);
  }
};

TEST(SmtpReplies, ParsedLineByLine) {
  struct Case {
    const char* bytes;
    platform::SmtpReply result;
    int code;
    size_t used;
  } cases[] = {
      {"220 ready\r\n", platform::SmtpReply::kComplete, 220, 11},
      {"250-first\r\n250-second\r\n250 last\r\nnext", platform::SmtpReply::kComplete, 250, 33},
      {"250\n", platform::SmtpReply::kComplete, 250, 4},
      {"250-first\r\n250 la", platform::SmtpReply::kIncomplete, 0, 0},
      {"", platform::SmtpReply::kIncomplete, 0, 0},
      {"2x0 bad\r\n", platform::SmtpReply::kMalformed, 0, 0},
      {"25\r\n", platform::SmtpReply::kMalformed, 0, 0},
      {"250+what\r\n", platform::SmtpReply::kMalformed, 0, 0},
  };
  // In the second case the three lines take 11 + 12 + 10 = 33 bytes, and "next" stays for the
  // following reply. Incomplete and malformed replies leave code and used at 0.
  for (const Case& c : cases) {
    int code = 0;
    size_t used = 0;
    EXPECT_EQ(platform::ParseSmtpReply(c.bytes, &code, &used), c.result) << c.bytes;
    EXPECT_EQ(code, c.code) << c.bytes;
    EXPECT_EQ(used, c.used) << c.bytes;
  }
  int code;
  size_t used;
  // Without a limit this would count as incomplete and the reader would wait for more for ever.
  // The same holds for the 101 continuation lines below.
  std::string endless(5000, '2');
  EXPECT_EQ(platform::ParseSmtpReply(endless, &code, &used), platform::SmtpReply::kMalformed);
  std::string many;
  for (int i = 0; i < 101; ++i) many += "250-more\r\n";
  EXPECT_EQ(platform::ParseSmtpReply(many, &code, &used), platform::SmtpReply::kMalformed);
}

TEST(SmtpMessages, HeadersNameOneRecipientAndBodyLinesAreStuffed) {
  // The body mixes a bare LF, CR LF and a bare CR, and each must come out as CR LF. It also has
  // lines that begin with a dot, an equals sign, and a space before a line end, which must be
  // encoded as =20.
  platform::MailMessage message{"lab@klinik.de", "Befund f\xFCr Herrn M", ".first\nsecond\r\n.\r\nx=1 \rlast"};
  std::string data = platform::BuildMailData(message, "arzt@klinik.de", "Mon, 14 Dec 2026 10:00:00 +0000");
  EXPECT_EQ(data,
            "From: lab@klinik.de\r\nTo: arzt@klinik.de\r\nSubject: =?windows-1252?Q?Befund_f=FCr_Herrn_M?=\r\n"
            "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
            "..first\r\nsecond\r\n..\r\nx=3D1=20\r\nlast\r\n.\r\n");
  // Long lines are broken softly at 76 characters; a broken-off piece that begins with "." is stuffed too.
  message.body = std::string(75, 'a') + ".tail";
  data = platform::BuildMailData(message, "x@y.de", "d");
  EXPECT_NE(data.find("\r\n\r\n" + std::string(75, 'a') + "=\r\n..tail\r\n.\r\n"), std::string::npos) << data;
  EXPECT_TRUE(platform::IsSafeMailText("a@b.de"));
  for (const char* unsafe : {"a@b.de\r\nRCPT TO:<x@y.de>", "a\nb", "tab\there", "del\x7F"})
    EXPECT_FALSE(platform::IsSafeMailText(unsafe)) << unsafe;
}

TEST_F(Smtp, OneMessagePerRecipientOverOneConnection) {
  testsupport::FakeSmtpServer server(true, {"refused@b.de"});
  platform::SetSmtpPort(server.Port());
  platform::SmtpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", 10000));
  platform::MailMessage message{"me@a.de", "Hallo", "Text"};
  EXPECT_TRUE(connection.Send(message, "one@b.de"));
  EXPECT_FALSE(connection.Send(message, "refused@b.de"));
  // A line end in an address or the subject would start a command or header of its own: nothing is sent.
  EXPECT_FALSE(connection.Send(message, "one@b.de>\r\nRCPT TO:<evil@c.de"));
  platform::MailMessage injected{"me@a.de", "Hallo\r\nBcc: evil@c.de", "Text"};
  EXPECT_FALSE(connection.Send(injected, "two@b.de"));
  // Succeeds after three failed sends, so neither a refused recipient nor a rejected text may
  // spoil the connection.
  EXPECT_TRUE(connection.Send(message, "two@b.de"));
  connection.Disconnect();
  EXPECT_FALSE(connection.IsConnected());

  std::vector<testsupport::FakeSmtpServer::Mail> mails = server.Mails();
  // Five sends, two mails. Stopping here on a wrong count also guards the indexing below.
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"one@b.de"});
  EXPECT_EQ(mails[1].recipients, std::vector<std::string>{"two@b.de"});
  EXPECT_EQ(mails[0].from, "me@a.de");
  EXPECT_NE(mails[1].data.find("To: two@b.de\r\n"), std::string::npos);
  std::vector<std::string> commands = server.Commands();
  ASSERT_FALSE(commands.empty());
  // rfind with position 0 matches at the start alone, so this is a prefix test.
  EXPECT_EQ(commands.front().rfind("HELO ", 0), 0u);
  EXPECT_EQ(commands.back(), "QUIT");
  for (const std::string& command : commands) EXPECT_EQ(command.find("evil"), std::string::npos) << command;
}

TEST_F(Smtp, ConnectionFailures) {
  {
    testsupport::FakeSmtpServer silent(false);
    platform::SetSmtpPort(silent.Port());
    // The cap of 200 must win over the 10000 passed to Connect, or the test would sit out the long
    // timeout.
    platform::SetSmtpTimeoutCap(200);
    platform::SmtpConnection connection;
    EXPECT_FALSE(connection.Connect("127.0.0.1", 10000));
    EXPECT_FALSE(connection.IsConnected());
  }
  // A port on which nothing listens.
  const testsupport::RefusingPort closed;
  platform::SetSmtpPort(closed.Port());
  platform::SmtpConnection connection;
  EXPECT_FALSE(connection.Connect("127.0.0.1", 10000));
  EXPECT_FALSE(connection.Connect("", 10000));
  // The connection attempts above failed, so Send has to report failure without a connection.
  EXPECT_FALSE(connection.Send(platform::MailMessage{"a@b.de", "s", "t"}, "c@d.de"));
}

}  // namespace
