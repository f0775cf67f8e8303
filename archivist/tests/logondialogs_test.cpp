// The log-on dialogs. The share log-on: what it explains in each mode, the account and connection it makes
// from the typed texts, and its answer to each result of the connection. The Windows log-on: the domains it
// offers and proposes, and the texts it hands back.
#include "archivist/catalog/rights/logindlg.h"
#include "archivist/catalog/rights/winlogondlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/base/identity.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/ui/dialog.h"

namespace {

// anna (1001) runs the process. The network reports `domains`. Share connections are answered with `code`
// and what they were given is kept; with `mapShare` a successful connection makes the share readable, as a
// log-on to the server would.
class Shares : public cattest::LoneUser {
 public:
  // ConnectShare's answer: 0 accepts the connection, any other value is handed to the dialog as
  // the Windows error.
  DWORD code = 0;
  // Server and share without the leading backslashes, as in "SRV01\ClinicShare". Left empty, an
  // accepted connection still leaves the share unreadable.
  std::string mapShare;
  std::string mapFolder;
  // These grow together by one entry for each connection attempt, refused ones included, so back()
  // is the latest attempt and an empty list means none was made.
  std::vector<std::string> remotes, users, passwords;
  // LABOR stands before LABOR2 on purpose for the tests: a search by beginning has two candidates
  // and must take the first.
  std::vector<std::string> domains = {"KLINIK", "LABOR", "LABOR2"};

  DWORD ConnectShare(const std::string& remote, const std::string& user, const std::string& password) override {
    remotes.push_back(remote);
    users.push_back(user);
    passwords.push_back(password);
    if (code == 0 && !mapShare.empty()) cattest::MapShare(mapShare, mapFolder);
    return code;
  }
  std::vector<std::string> NetworkDomains() override { return domains; }
};

// What one run of the dialog showed and answered.
struct Shown {
  // 0 is neither IDOK nor IDCANCEL, so a result that was never set cannot pass for an answer.
  INT_PTR result = 0;
  std::string chosen;
  std::vector<uitest::ShownMessageBox> boxes;
  CString caption, explanation;
  std::vector<CString> paths;
  bool pathsEnabled = false;
  UINT domainLimit = 0;
  bool passwordMasked = false;
};

class LoginDialog : public cattest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    UseMessagesAndObjectIds();
    // The provider is a pointer to a member of this fixture, so TearDown takes it back before the
    // member is destroyed.
    platform::SetIdentityProvider(&m_shares);
    // The folder that stands behind the share once a test maps it.
    std::filesystem::create_directories(m_temp / "clinic");
    // What earlier tests of the process left unclaimed is theirs.
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    uitest::ClearScripts();
    platform::SetIdentityProvider(nullptr);
    const std::vector<CString> unexpected = uitest::TakeUnexpectedDialogs();
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    CatalogueTest::TearDown();
  }

  // Shows the dialog with the paths; types the texts and presses OK once, then cancels when the dialog is
  // still open.
  Shown Show(std::vector<CString> paths, int mode, const char* domain, const char* user, const char* password) {
    CStringArray list;
    for (const CString& path : paths) list.Add(path);
    // The marker text lets a test tell a buffer the dialog wrote from one it left alone.
    char chosen[MAX_PATH] = "unchanged";
    Shown run;
    // Dialogs of the library are told apart by their captions.
    uitest::OnDialogCaption(ArchivistLoadString(mode == CLoginDlg::kSqlServerLogon ? 61245 : 61246),
                            [&](uitest::DialogDriver& dialog) {
      // The state is read before anything is typed, so the run records the dialog as it opened.
      run.caption = dialog.Caption();
      run.explanation = dialog.Text(4007);
      run.paths = dialog.Items(4010);
      run.pathsEnabled = dialog.IsEnabled(4010);
      run.domainLimit = static_cast<UINT>(::SendMessage(::GetDlgItem(dialog.Handle(), 4002), EM_GETLIMITTEXT, 0, 0));
      run.passwordMasked = ::GetWindowLong(::GetDlgItem(dialog.Handle(), 4004), GWL_STYLE) & ES_PASSWORD;
      dialog.SetText(4002, domain);
      dialog.SetText(4003, user);
      dialog.SetText(4004, password);
      // Queued before the click: a message box raised by OK is modal, and Click would not return
      // without an answer waiting.
      uitest::AnswerMessageBox(IDOK);
      dialog.Click(IDOK);
      run.boxes = uitest::TakeMessageBoxes();
      // A successful OK has already ended the modal loop, and ending it again would replace IDOK
      // with IDCANCEL. After a refusal the dialog is still open and must be cancelled, or DoModal
      // would not return.
      if (CWnd::FromHandle(dialog.Handle())->ContinueModal()) dialog.End(IDCANCEL);
    });
    CLoginDlg logon(list, chosen, mode);
    // Blocks until the script registered above has closed the dialog, so the script must be in
    // place first.
    run.result = logon.DoModal();
    // The script captures locals of this call by reference and must not outlive it.
    uitest::ClearScripts();
    run.chosen = chosen;
    return run;
  }

  // Gives the whole tool log, or an empty string when the file does not exist yet; callers compare
  // the text before and after a run.
  static std::string ToolLog() {
    char program[4096] = {};
    const DWORD length = GetModuleFileName(nullptr, program, sizeof program);
    // Beside the program, its extension (if any) replaced by ".log", as the tool log is.
    std::string path(program, length);
    const size_t name = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot counts as the start of an extension only when it lies behind the last separator:
    // "/a.b/tests" keeps its name and becomes "/a.b/tests.log", while "/a.b/tests.exe" loses
    // ".exe" first.
    if (dot != std::string::npos && (name == std::string::npos || dot > name)) path.erase(dot);
    path += ".log";
    std::string native;
    // The file calls below need the host's form of the path, not the Windows form that
    // GetModuleFileName may give.
    platform::NativePath(path.c_str(), &native);
    return std::filesystem::exists(native) ? testsupport::ReadBytes(native) : std::string();
  }

  Shares m_shares;
};

TEST_F(LoginDialog, EachModeExplainsItselfAndOnlyTheFileModeOffersAChoice) {
  struct Case {
    int mode;
    UINT text;
    UINT caption;
    bool enabled;
  } cases[] = {{0, 61244, 61245, false}, {1, 61242, 61246, false}, {2, 61243, 61246, true}};
  for (const Case& c : cases) {
    // With user and password empty, OK is refused and the dialog stays open, so the script cancels
    // it; hence IDCANCEL in each mode.
    const Shown run = Show({"\\\\SRV01\\A\\", "\\\\SRV01\\B\\"}, c.mode, "", "", "");
    EXPECT_EQ(run.result, IDCANCEL) << c.mode;
    EXPECT_EQ(run.explanation, ArchivistLoadString(c.text)) << c.mode;
    EXPECT_EQ(run.caption, ArchivistLoadString(c.caption)) << c.mode;
    EXPECT_EQ(run.pathsEnabled, c.enabled) << c.mode;
    EXPECT_EQ(run.paths, (std::vector<CString>{"\\\\SRV01\\A\\", "\\\\SRV01\\B\\"})) << c.mode;
    EXPECT_EQ(run.domainLimit, 16u);
    EXPECT_TRUE(run.passwordMasked);
    EXPECT_EQ(run.chosen, "unchanged") << "a cancelled dialog leaves the buffer";
  }
  // If the texts could not be loaded, the comparisons above would hold between empty strings; this
  // rules that out for one of them.
  EXPECT_FALSE(ArchivistLoadString(61244).IsEmpty());
}

TEST_F(LoginDialog, ConnectsTheServerAndHandsBackThePathWithoutItsBackslash) {
  // An empty domain gives "\user"; a domain of 16 characters is used with its first 15.
  struct Case {
    const char* domain;
    const char* account;
  } cases[] = {{"", "\\anna"}, {"KLINIKVERBUND-NO", "KLINIKVERBUND-N\\anna"}};
  // With the share mapped on success, the dialog finds it readable after connecting and can close
  // with OK.
  m_shares.mapShare = "SRV01\\ClinicShare";
  m_shares.mapFolder = m_temp / "clinic";
  for (const Case& c : cases) {
    // Cleared for each case, so that comparing the whole list below also proves there was exactly
    // one attempt.
    m_shares.users.clear();
    const Shown run = Show({"\\\\SRV01\\ClinicShare\\"}, 0, c.domain, "anna", "geheim");
    EXPECT_EQ(run.result, IDOK) << c.domain;
    EXPECT_EQ(run.chosen, "\\\\SRV01\\ClinicShare") << c.domain;
    EXPECT_TRUE(run.boxes.empty()) << c.domain;
    EXPECT_EQ(m_shares.remotes.back(), "\\\\SRV01") << "the server part only";
    EXPECT_EQ(m_shares.users, std::vector<std::string>{c.account});
    EXPECT_EQ(m_shares.passwords.back(), "geheim");
    // Cancelling succeeds only if the dialog left the connection open. It also drops it, so the
    // next case starts unconnected.
    EXPECT_EQ(WNetCancelConnection2("\\\\SRV01", 0, TRUE), static_cast<DWORD>(NO_ERROR)) << "the connection stays";
  }
}

TEST_F(LoginDialog, EachConnectionResultHasItsMessageAndTheDialogStays) {
  struct Case {
    DWORD code;
    UINT message;
    bool logged;
  } cases[] = {{ERROR_INVALID_PASSWORD, 61236, false}, {ERROR_LOGON_FAILURE, 61236, false},
               {ERROR_BAD_NET_NAME, 61247, false},     {ERROR_NO_NET_OR_BAD_PATH, 61247, false},
               {ERROR_ACCESS_DENIED, 61237, true}};
  for (const Case& c : cases) {
    m_shares.code = c.code;
    // The log is kept across runs, so its earlier length marks where the text added by this run
    // begins.
    const std::string logBefore = ToolLog();
    const Shown run = Show({"\\\\SRV01\\ClinicShare\\"}, 2, "KLINIK", "anna", "geheim");
    EXPECT_EQ(run.result, IDCANCEL) << c.code;
    EXPECT_EQ(run.chosen, "unchanged") << c.code;
    ASSERT_EQ(run.boxes.size(), 1u) << c.code;
    EXPECT_EQ(run.boxes[0].text, ArchivistLoadString(c.message)) << c.code;
    EXPECT_TRUE(run.boxes[0].type & MB_ICONERROR) << c.code;
    const std::string added = ToolLog().substr(logBefore.size());
    if (c.logged) {
      // The 5 is ERROR_ACCESS_DENIED, the one code here that is logged as well as shown. The entry
      // names server and account.
      EXPECT_NE(added.find("] WNetAddConnection2 failed. Error: 5; Remote=\\\\SRV01, User=KLINIK\\anna"),
                std::string::npos)
          << added;
      EXPECT_EQ(added.find("geheim"), std::string::npos) << "no password in the log";
    } else {
      EXPECT_EQ(added, "") << c.code;
    }
  }
}

TEST_F(LoginDialog, AnAcceptedAccountWithoutReadAccessIsDisconnected) {
  // The connection is accepted but no share is mapped, so the read check that follows fails.
  m_shares.code = 0;
  const Shown run = Show({"\\\\SRV01\\ClinicShare\\"}, 0, "KLINIK", "anna", "geheim");
  EXPECT_EQ(run.result, IDCANCEL);
  ASSERT_EQ(run.boxes.size(), 1u);
  CString expected;
  // The message takes the server part first, then the path as it was given, with its final
  // backslash.
  expected.Format(ArchivistLoadString(61272), "\\\\SRV01", "\\\\SRV01\\ClinicShare\\");
  EXPECT_EQ(run.boxes[0].text, expected);
  // "Not connected" shows that the dialog had already cancelled the connection itself; compare the
  // successful log-on, where this call returns NO_ERROR.
  EXPECT_EQ(WNetCancelConnection2("\\\\SRV01", 0, TRUE), static_cast<DWORD>(ERROR_NOT_CONNECTED));
}

TEST_F(LoginDialog, RefusesMissingOrOverlongCredentialsWithoutConnecting) {
  // Must outlive the cases, which keep only pointers into it.
  const std::string long129(129, 'u');
  struct Case {
    const char* user;
    const char* password;
    UINT message;
  } cases[] = {{"anna", "", 61239}, {"", "geheim", 61239}, {long129.c_str(), "geheim", 61238},
               {"anna", long129.c_str(), 61238}};
  for (const Case& c : cases) {
    const Shown run = Show({"\\\\SRV01\\ClinicShare\\"}, 0, "KLINIK", c.user, c.password);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, ArchivistLoadString(c.message));
  }
  // The lists are not cleared between the cases, so this covers all four: the texts are checked
  // before any connection is tried.
  EXPECT_TRUE(m_shares.remotes.empty());
}

TEST_F(LoginDialog, PreconditionsAreReported) {
  cattest::ReportCounter reports;
  // Three preconditions in turn: a list that is not empty, a network path rather than a drive
  // path, and a buffer for the answer. The dialogs are only constructed, not shown, and each adds
  // one report to the running count.
  CStringArray none;
  char chosen[MAX_PATH] = {};
  { CLoginDlg dialog(none, chosen, 0); }
  EXPECT_EQ(reports.Reports(), 1);
  CStringArray local;
  local.Add("C:\\Daten");
  { CLoginDlg dialog(local, chosen, 0); }
  EXPECT_EQ(reports.Reports(), 2);
  CStringArray remote;
  remote.Add("\\\\SRV01\\ClinicShare");
  { CLoginDlg dialog(remote, nullptr, 0); }
  EXPECT_EQ(reports.Reports(), 3);
}

// What the Windows log-on dialog showed when it opened.
struct Opened {
  CString caption, user;
  std::vector<CString> domains;
  CString selected;
  bool ok = false;
  bool passwordMasked = false;
};

// Inherits the identity provider and the check for unexpected dialogs; only the dialog shown and
// its control numbers differ.
class WinLogonDialog : public LoginDialog {
 protected:
  // Shows the dialog; `act` then plays the user's part.
  Opened Show(CWinLogonDlg& dialog, LPCSTR caption, INT_PTR expected,
              const std::function<void(uitest::DialogDriver&)>& act) {
    Opened opened;
    uitest::OnDialogCaption(caption, [&](uitest::DialogDriver& driver) {
      opened.caption = driver.Caption();
      opened.user = driver.Text(1057);
      opened.domains = driver.Items(1435);
      const int selected = driver.Selection(1435);
      // A negative selection means that none is made, and selected then stays empty.
      if (selected >= 0) opened.selected = opened.domains[static_cast<size_t>(selected)];
      opened.ok = driver.IsEnabled(IDOK);
      opened.passwordMasked = ::GetWindowLong(::GetDlgItem(driver.Handle(), 1058), GWL_STYLE) & ES_PASSWORD;
      // Runs after the opening state is recorded, and has to close the dialog so that DoModal can
      // return.
      act(driver);
    });
    EXPECT_EQ(dialog.DoModal(), expected);
    uitest::ClearScripts();
    return opened;
  }
};

TEST_F(WinLogonDialog, ProposesTheCurrentAccountWithoutADomain) {
  CWinLogonDlg dialog;
  const Opened opened = Show(dialog, "Passwort eingeben", IDOK, [](uitest::DialogDriver& driver) {
    driver.SetText(1058, "geheim");
    driver.Click(IDOK);
  });
  EXPECT_EQ(opened.caption, "Passwort eingeben");
  // The computer itself, PC7, follows the network's three domains. With no domain given it is the
  // one selected.
  EXPECT_EQ(opened.domains, (std::vector<CString>{"KLINIK", "LABOR", "LABOR2", "PC7"}));
  EXPECT_EQ(opened.selected, "PC7");
  EXPECT_EQ(opened.user, "anna");
  EXPECT_TRUE(opened.ok);
  EXPECT_TRUE(opened.passwordMasked);
  EXPECT_EQ(dialog.GetUserName(), "anna");
  EXPECT_EQ(dialog.GetPassword(), "geheim");
  EXPECT_EQ(dialog.GetDomain(), "PC7");
  EXPECT_NE(dialog.IsDomainLocalComputer(), 0);
}

TEST_F(WinLogonDialog, SelectsTheFirstDomainBeginningWithTheGivenOne) {
  // "lab" begins both LABOR and LABOR2, in any case, and the first wins. "LABOR2" passes over
  // LABOR, which is shorter than the text sought. "ELSEWHERE" matches nothing and falls back to
  // the first entry.
  struct Case {
    const char* domain;
    const char* selected;
  } cases[] = {{"lab", "LABOR"}, {"LABOR2", "LABOR2"}, {"ELSEWHERE", "KLINIK"}};
  for (const Case& c : cases) {
    // The blanks around the title are there to be trimmed; Show finds the dialog only by the
    // caption without them.
    CWinLogonDlg dialog("  Bericht entsperren ", "bernd", c.domain);
    const Opened opened =
        Show(dialog, "Bericht entsperren", IDCANCEL, [](uitest::DialogDriver& driver) { driver.Click(IDCANCEL); });
    EXPECT_EQ(opened.selected, c.selected) << c.domain;
    EXPECT_EQ(opened.caption, "Bericht entsperren") << c.domain;
    EXPECT_EQ(opened.user, "bernd") << c.domain;
  }
}

TEST_F(WinLogonDialog, OkNeedsAUserAndADomainAndTheComputerIsRecognisedInAnyCase) {
  // The network itself reports the computer, in lower case: choosing that entry must still count
  // as the local computer.
  m_shares.domains = {"KLINIK", "pc7"};
  struct Case {
    int entry;
    int local;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    CWinLogonDlg dialog(nullptr, "anna", "KLINIK");
    bool blankUser = true;
    const Opened opened = Show(dialog, "Passwort eingeben", IDOK, [&](uitest::DialogDriver& driver) {
      // A user name of blanks counts as none, so OK goes off; typing a name again turns it back on
      // before the click.
      driver.SetText(1057, "  ");
      blankUser = driver.IsEnabled(IDOK);
      driver.SetText(1057, "anna");
      driver.Select(1435, c.entry);
      driver.Click(IDOK);
    });
    EXPECT_TRUE(opened.ok);
    EXPECT_FALSE(blankUser);
    // Entries are chosen by number, so the list must keep the network's order for this to hold.
    // The domain comes back in the spelling of the list, "pc7" and not "PC7".
    EXPECT_EQ(dialog.GetDomain(), m_shares.domains[static_cast<size_t>(c.entry)].c_str());
    EXPECT_EQ(dialog.IsDomainLocalComputer() != 0, c.local != 0) << c.entry;
  }
}

TEST_F(WinLogonDialog, ASecondRunOfOneObjectOpensAsTheFirst) {
  // One object serves both runs, so anything the first leaves behind would show in the second,
  // such as domains listed twice or a lost selection.
  CWinLogonDlg dialog(nullptr, "bernd", "LABOR2");
  Opened runs[2];
  for (Opened& run : runs)
    run = Show(dialog, "Passwort eingeben", IDCANCEL, [](uitest::DialogDriver& driver) { driver.Click(IDCANCEL); });
  for (const Opened& run : runs) {
    EXPECT_EQ(run.domains, (std::vector<CString>{"KLINIK", "LABOR", "LABOR2", "PC7"}));
    EXPECT_EQ(run.selected, "LABOR2");
    EXPECT_EQ(run.user, "bernd");
    EXPECT_TRUE(run.ok);
  }
}

}  // namespace
