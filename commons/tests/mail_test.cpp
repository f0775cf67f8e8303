/*
 * Checks the SMTP probe, the sending of mail and the two helpers that judge and split typed
 * addresses. The mail tests start a fake server, point the SMTP port setting at it, make the call
 * and compare the returned text with what the server recorded. The port has to be set before the
 * call, because the functions take a host but no port. The address tests need no server and run
 * from tables.
 */
#include <gtest/gtest.h>

#include "commons/commonsutil.h"
#include "platform/base/smtp.h"
#include "testsupport/smtpserver.h"

namespace {

// Port and timeout cap are settings outside the test object, so they would carry over into the
// next test. TearDown also runs after a failed ASSERT, which is why they are reset there and not
// at the end of each test.
class Mail : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetSmtpPort(25);
    platform::SetSmtpTimeoutCap(0);
  }
};

TEST_F(Mail, CheckNeedsGreetingAndHelo) {
  {
    testsupport::FakeSmtpServer server;
    platform::SetSmtpPort(server.Port());
    EXPECT_EQ(KvtCheckSMTP("127.0.0.1"), 1);
  }
  // The port is switched before the next call, and the cap keeps the wait for an answer that does
  // not come short.
  testsupport::FakeSmtpServer silent(false);
  platform::SetSmtpPort(silent.Port());
  platform::SetSmtpTimeoutCap(200);  // in place of the ten seconds a real server is given
  EXPECT_EQ(KvtCheckSMTP("127.0.0.1"), 0);
}

// The server refuses the second of three recipients. The third must still get the message, and the
// returned text holds one line for the refused one, ending in a line feed and a blank.
TEST_F(Mail, EachRecipientGetsHisOwnMessage) {
  testsupport::FakeSmtpServer server(true, {"zwei@klinik.de"});
  platform::SetSmtpPort(server.Port());
  CStringArray recipients;
  recipients.Add("eins@klinik.de");
  recipients.Add("zwei@klinik.de");
  recipients.Add("drei@klinik.de");
  CString failures = KvtSendMail("127.0.0.1", "labor@klinik.de", recipients, "Befund", "Die Ableitung ist fertig.");
  EXPECT_STREQ(failures, "Versenden der E-Mailnachricht f\xFCr zwei@klinik.de fehlgeschlagen\n ");
  std::vector<testsupport::FakeSmtpServer::Mail> mails = server.Mails();
  ASSERT_EQ(mails.size(), 2u);
  const char* const received[] = {"eins@klinik.de", "drei@klinik.de"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(mails[i].recipients, std::vector<std::string>{received[i]});
    EXPECT_EQ(mails[i].from, "labor@klinik.de");
    // The line end in front of the header name makes sure that it starts a line of its own and is
    // not found inside another one.
    EXPECT_NE(mails[i].data.find(std::string("\r\nTo: ") + received[i] + "\r\n"), std::string::npos) << mails[i].data;
    EXPECT_NE(mails[i].data.find("\r\nSubject: Befund\r\n"), std::string::npos);
    EXPECT_NE(mails[i].data.find("\r\n\r\nDie Ableitung ist fertig.\r\n"), std::string::npos);
    // No message may name another recipient: the first is searched for the second and third, the
    // other for the second and first.
    for (const char* other : {"zwei@", i == 0 ? "drei@" : "eins@"})
      EXPECT_EQ(mails[i].data.find(other), std::string::npos) << mails[i].data;
  }
}

// SMTP commands end at a line end, so one inside an address would start a further command. Such a
// recipient is reported as failed and the others are still served.
TEST_F(Mail, TextsWithLineEndsAreNeverSent) {
  testsupport::FakeSmtpServer server;
  platform::SetSmtpPort(server.Port());
  CStringArray recipients;
  recipients.Add("eins@klinik.de>\r\nRCPT TO:<fremd@example.org");
  recipients.Add("zwei@klinik.de");
  EXPECT_STREQ(KvtSendMail("127.0.0.1", "labor@klinik.de", recipients, "Befund", "Text"),
               "Versenden der E-Mailnachricht f\xFCr eins@klinik.de>\r\nRCPT TO:<fremd@example.org fehlgeschlagen\n ");
  // A subject with a line end would add a header: every recipient fails.
  EXPECT_STREQ(KvtSendMail("127.0.0.1", "labor@klinik.de", recipients, "Befund\nBcc: fremd@example.org", "Text"),
               "Versenden der E-Mailnachricht f\xFCr eins@klinik.de>\r\nRCPT TO:<fremd@example.org fehlgeschlagen\n "
               "Versenden der E-Mailnachricht f\xFCr zwei@klinik.de fehlgeschlagen\n ");
  // The single mail comes from the first call, to the second recipient; the call with the two-line
  // subject adds none.
  ASSERT_EQ(server.Mails().size(), 1u);
  for (const std::string& command : server.Commands()) EXPECT_EQ(command.find("fremd"), std::string::npos) << command;
}

// Without a connection the result names the server once, however many recipients there are.
TEST_F(Mail, UnreachableServerIsOneLine) {
  const testsupport::RefusingPort closed;
  platform::SetSmtpPort(closed.Port());
  CStringArray recipients;
  recipients.Add("eins@klinik.de");
  EXPECT_STREQ(KvtSendMail("127.0.0.1", "labor@klinik.de", recipients, "Befund", "Text"),
               "SMTP Verbindung f\xFCr Server 127.0.0.1 fehlgeschlagen\n");
}

TEST(MailAddresses, PlausibilityRules) {
  struct Case {
    const char* address;
    int valid;
  } cases[] = {
      {"anna@klinik.de", 1}, {"anna@station", 1},  // a host without a dot
      {"a@bcd", 1},          {"@klinik.de", 0},    // the at sign first
      {"anna@kl", 0},        {"anna@k.d", 1},      // fewer than three characters after the at sign; three
      {"an@na@klinik.de", 0}, {".anna@klinik.de", 0}, {"anna@.klinik.de", 0},
      {"anna klinik.de", 0}, {"", 0},              {"a b@c d", 1},  // nothing else is examined
  };
  for (const Case& c : cases) EXPECT_EQ(KvtIsValidEmail(c.address), c.valid) << c.address;
}

TEST(MailAddresses, TypedListsSplitAtSeparators) {
  struct Case {
    const char* list;
    std::vector<std::string> accepted;
    const char* rejected;
  } cases[] = {
      {"a@bcd.de, x@yz.com", {"a@bcd.de", "x@yz.com"}, ""},
      {"  a@bcd.de;;, ,x@yz.com  ", {"a@bcd.de", "x@yz.com"}, ""},
      {"a@bcd.de, @falsch.de", {"a@bcd.de"}, "@falsch.de\r\n"},
      {"kaputt;auch@x", {}, "kaputt\r\nauch@x\r\n"},
      {"    ", {}, ""},
  };
  for (const Case& c : cases) {
    CStringArray addresses;
    // An entry from before the call must be gone afterwards, also when no address is accepted.
    addresses.Add("left over");
    EXPECT_STREQ(KvtParseEmailAddrs(c.list, addresses), c.rejected) << c.list;
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i) got.emplace_back(addresses[i].GetString());
    EXPECT_EQ(got, c.accepted) << c.list;
  }
}

}  // namespace
