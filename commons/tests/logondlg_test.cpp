/*
 * Runs the logon dialog against a fixed computer name, user and domain list, and checks what it
 * proposes, when OK is enabled and what its getters return. Each test registers a script that
 * DoModal plays while the dialog is open; the script copies what it sees into locals, which are
 * compared after the dialog has closed.
 */
#include "commons/logondlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/sysinfo.h"
#include "platform/base/testsupport/identity.h"
#include "platform/ui/testdriver.h"

namespace {

// The user name box inside the dialog has the ID 54 too. The other controls used here are 52 for
// the domain list, 55 for the password and 3004 for the prompt.
constexpr UINT kLogonDialog = 54;

class Station7 : public platform::SystemInfo {
 public:
  std::string ComputerName() override { return "STATION7"; }
};

// anna runs the process on STATION7; the network reports the domain KLINIK and the workgroup LABOR.
class Accounts : public testsupport::LoneUser {
 public:
  // Public so that a test can empty it and play a computer without a network.
  std::vector<std::string> domains = {"KLINIK", "LABOR"};
  std::vector<std::string> NetworkDomains() override { return domains; }
};

// Reads the entries through window messages in the order in which the list shows them.
std::vector<std::string> ComboEntries(uitest::DialogDriver& dialog, int id) {
  HWND combo = ::GetDlgItem(dialog.Handle(), id);
  std::vector<std::string> entries;
  const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[64] = "";
    ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.emplace_back(text);
  }
  return entries;
}

class LogonDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    platform::SetSystemInfo(&computer_);
    platform::SetIdentityProvider(&accounts_);
  }
  // The providers are members of the fixture, so they are unregistered before it goes away. A
  // dialog that no script expected fails the test here.
  void TearDown() override {
    uitest::ClearScripts();
    platform::SetIdentityProvider(nullptr);
    platform::SetSystemInfo(nullptr);
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
  Station7 computer_;
  Accounts accounts_;
};

TEST_F(LogonDialog, ProposesTheCurrentAccountAndNeedsBothNames) {
  std::vector<std::string> entries;
  CString user;
  int selected = -1;
  // Each start value is the opposite of the expected one, so a script that never ran cannot pass.
  bool okAtFirst = false, okWithBlanks = true, okAgain = false;
  uitest::OnDialog(kLogonDialog, [&](uitest::DialogDriver& dialog) {
    entries = ComboEntries(dialog, 52);
    user = dialog.Text(54);
    selected = dialog.Selection(52);
    okAtFirst = dialog.IsEnabled(IDOK);
    dialog.SetText(54, "   ");
    okWithBlanks = dialog.IsEnabled(IDOK);
    // Blanks count as no name when OK is enabled, yet the name is handed out as typed, with its
    // blanks.
    dialog.SetText(54, " bernd ");
    okAgain = dialog.IsEnabled(IDOK);
    dialog.SetText(55, "geheim");
    dialog.Select(52, 0);
    dialog.Click(IDOK);
  });
  CLogonDlg logon;
  ASSERT_EQ(logon.DoModal(), IDOK);
  // The computer's own name follows the domains of the network.
  EXPECT_EQ(entries, (std::vector<std::string>{"KLINIK", "LABOR", "STATION7"}));
  EXPECT_STREQ(user, "anna");
  EXPECT_EQ(selected, 2);  // the account's domain, this computer
  EXPECT_TRUE(okAtFirst);
  EXPECT_FALSE(okWithBlanks);
  EXPECT_TRUE(okAgain);
  EXPECT_STREQ(logon.GetUserName(), " bernd ");
  EXPECT_STREQ(logon.GetPassword(), "geheim");
  EXPECT_STREQ(logon.GetDomain(), "KLINIK");
  EXPECT_EQ(logon.IsDomainLocalComputer(), 0);
}

TEST_F(LogonDialog, GivenTextsTitleAndPrompt) {
  CString caption, prompt, user;
  int selected = -1;
  bool ok = true;
  uitest::OnDialog(kLogonDialog, [&](uitest::DialogDriver& dialog) {
    caption = dialog.Caption();
    prompt = dialog.Text(3004);
    user = dialog.Text(54);
    selected = dialog.Selection(52);
    ok = dialog.IsEnabled(IDOK);
    dialog.Click(IDCANCEL);
  });
  // The title is shown without its outer blanks, while the user name keeps its own.
  CLogonDlg logon("  Anmeldung am Archiv ", "Bitte melden Sie sich an.", "   ", "NIRGENDWO");
  EXPECT_EQ(logon.DoModal(), IDCANCEL);
  EXPECT_STREQ(caption, "Anmeldung am Archiv");
  EXPECT_STREQ(prompt, "Bitte melden Sie sich an.");
  EXPECT_STREQ(user, "   ");
  EXPECT_EQ(selected, 0);  // no entry begins with the domain: the first stays selected
  EXPECT_FALSE(ok);        // a user name of blanks
  // Cancelling leaves the domain given to the constructor, although the list had its first entry
  // selected.
  EXPECT_STREQ(logon.GetDomain(), "NIRGENDWO");
}

TEST_F(LogonDialog, WithoutANetworkOnlyThisComputer) {
  accounts_.domains.clear();
  std::vector<std::string> entries;
  uitest::OnDialog(kLogonDialog, [&](uitest::DialogDriver& dialog) {
    entries = ComboEntries(dialog, 52);
    dialog.Click(IDOK);
  });
  // After OK the domain is the full entry, "STATION7", no longer the "stat" that selected it
  // regardless of case.
  CLogonDlg logon(nullptr, nullptr, "anna", "stat");
  ASSERT_EQ(logon.DoModal(), IDOK);
  EXPECT_EQ(entries, std::vector<std::string>{"STATION7"});
  EXPECT_STREQ(logon.GetDomain(), "STATION7");  // found by its beginning
  EXPECT_EQ(logon.IsDomainLocalComputer(), 1);
  // Works without showing the dialog, and ignores case.
  EXPECT_EQ(CLogonDlg(nullptr, nullptr, nullptr, "station7").IsDomainLocalComputer(), 1);
  EXPECT_EQ(CLogonDlg(nullptr, nullptr, nullptr, "KLINIK").IsDomainLocalComputer(), 0);
}

}  // namespace
