// The recorder recovery on the platform's workstation services with test doubles: the start-up entry and
// automatic log-on on a temporary system root, restart requests, made-up accounts and login accounting.
#include "workbench/recording/recorderrecovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "assertcounter.h"
#include "commons/profile.h"
#include "platform/base/registry.h"
#include "platform/ui/testdriver.h"
#include "recoverytest.h"
#include "testroot.h"
#include "testsupport/childprocess.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// SetRunValue writes below this key through the registry calls, while the tests read the result
// through the station's start-up entries, so both must reach the same store.
constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Each test drives one CRecorderRecovery over a fresh station and then looks at two places:
// hwsetup.ini, where the recovery keeps its counters and the saved log-on user, and the station,
// which holds the start-up entries and the automatic log-on.
class Recovery : public testing::Test {
 protected:
  // A profile left in the folder would bring its failure count and saved user along, and a first
  // count of 1 could no longer be expected.
  void SetUp() override { std::filesystem::remove(wbtest::Templates() + "hwsetup.ini"); }

  // A value of the hardware profile, or "-" when it is absent.
  static std::string Value(const char* section, const char* key) {
    // The file is opened anew for each question, so the answer is what the recovery has written so
    // far. A missing file and a missing key both give "-", while a key stored without text gives
    // "", and the tests rely on that difference.
    CFileProfile profile;
    CString value;
    if (!profile.Open((wbtest::Templates() + "hwsetup.ini").c_str(), 1)) return "-";
    return profile.Read(section, key, value, nullptr) ? std::string(value.GetString()) : "-";
  }
  // A fatal assertion in here leaves this helper only; the calling test goes on.
  static void SetRunValue(const std::string& commandLine) {
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &run), ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating null, hence the one more.
    ASSERT_EQ(RegSetValueEx(run, "CAPTURON", 0, REG_SZ, reinterpret_cast<const BYTE*>(commandLine.c_str()),
                            static_cast<DWORD>(commandLine.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(run);
  }

  // The template folder is fixed before the recovery takes its profile's path.
  const std::string m_templates = wbtest::Templates();
  // Members are built in this order and destroyed in reverse: the services are installed before
  // the recovery exists and are removed after it has gone.
  wbtest::Workstation m_station;
  CRecorderRecovery m_recovery;
};

TEST_F(Recovery, FailuresAreCountedFromAProfileWithoutTheSection) {
  EXPECT_EQ(m_recovery.IncrementNumFailures(), 1);
  EXPECT_EQ(Value("Auto Recovery", "NumFailures"), "1");
  // The return value reports success and is not the count: it is 1 again while the stored count
  // goes to 2.
  EXPECT_EQ(m_recovery.IncrementNumFailures(), 1);
  EXPECT_EQ(Value("Auto Recovery", "NumFailures"), "2");
  m_recovery.SaveWriteToDisk(1);
  EXPECT_EQ(m_recovery.GetWriteToDisk(), 1);
  // Neither counting failures nor saving the write flag switches the recovery on.
  EXPECT_EQ(m_recovery.GetRecoveryOn(), 0);
}

TEST_F(Recovery, SettingAndResettingTheRecoveryState) {
  const CString command = "C:\\CAPTURON\\CAPTURON.EXE /R:D:\\DATA\\PAT_3.SIG D:\\DATA\\PAT_3.STS";
  struct Case {
    const char* formerUser;  // "" for none
    // Without a former user there is no name to put back, so the reset turns the log-on off and
    // leaves ana's name standing.
    const char* userAfterReset;
  } cases[] = {{"", "off ana"}, {"ben", "off ben"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formerUser);
    ASSERT_EQ(m_station.admin->WriteAutoLogon(false, c.formerUser), ERROR_SUCCESS);
    // Counted up first, so that the "0" read after SetAutoRecState shows a count that was reset
    // and not one that was never written.
    m_recovery.IncrementNumFailures();
    EXPECT_EQ(m_recovery.PrevSettingsExist(), 0);
    ASSERT_EQ(m_recovery.SetAutoRecState(command, "ana", "pw", 1), 1);
    EXPECT_EQ(Value("Auto Recovery", "NumFailures"), "0");
    // An empty former user is stored as an empty value and not left out. That is why
    // PrevSettingsExist answers 1 in the first case too.
    EXPECT_EQ(Value("Prev Auto Recovery", "DefaultUserName"), c.formerUser);
    EXPECT_EQ(m_station.Entries(), (std::map<std::string, std::string>{{"CAPTURON", command.GetString()}}));
    EXPECT_EQ(m_station.AutoLogon(), "on ana");
    EXPECT_EQ(m_recovery.PrevSettingsExist(), 1);

    // The next three calls fill the volatile user, the write flag and the count, so that the reset
    // has something to clear in each of them.
    m_recovery.SaveVolatileAutoDefCreds("ana", "");
    m_recovery.SaveWriteToDisk(1);
    m_recovery.IncrementNumFailures();
    ASSERT_EQ(m_recovery.ResetToPrevState(1), 1);
    EXPECT_TRUE(m_station.Entries().empty());
    EXPECT_EQ(m_station.AutoLogon(), c.userAfterReset);
    // The saved user is removed once it is restored; were it to stay, PrevSettingsExist would
    // still answer 1 and the next loop pass would fail at its start.
    EXPECT_EQ(Value("Prev Auto Recovery", "DefaultUserName"), "-");
    EXPECT_EQ(Value("Volatile Auto Recovery", "AutoDefUserName"), "-");
    EXPECT_EQ(Value("Auto Recovery", "NumFailures"), "0");
    EXPECT_EQ(Value("Auto Recovery", "WriteToDisk"), "0");
    EXPECT_EQ(m_recovery.PrevSettingsExist(), 0);
  }
  // Without the log-on, only the start-up entry is written.
  ASSERT_EQ(m_recovery.SetAutoRecState(command, "ben", "", 0), 1);
  // The log-on is still as the second case's reset left it.
  EXPECT_EQ(m_station.AutoLogon(), "off ben");
  EXPECT_EQ(m_station.Entries().size(), 1u);
}

TEST_F(Recovery, ARefusedUserChangesNothingAndCannotRestart) {
  // A foreign start-up entry and a log-on that is switched on are there beforehand, so that
  // "nothing changed" can be told from "everything was emptied".
  ASSERT_EQ(m_station.admin->SetStartupEntry("OTHER", "C:\\X.EXE"), ERROR_SUCCESS);
  ASSERT_EQ(m_station.admin->WriteAutoLogon(true, "ben"), ERROR_SUCCESS);
  // The rights to the settings and to the restart are two separate switches of the station; the
  // second half of the test sets them apart.
  m_station.admin->allowed = false;
  m_station.power.allowed = false;
  EXPECT_EQ(GetPowerRights(), 0);
  EXPECT_EQ(m_recovery.SetAutoRecState("C:\\R.EXE /R:D:\\A_1.SIG D:\\A_1.STS", "ana", "pw", 1), 0);
  EXPECT_EQ(m_station.Entries(), (std::map<std::string, std::string>{{"OTHER", "C:\\X.EXE"}}));
  EXPECT_EQ(m_station.AutoLogon(), "on ben");
  EXPECT_EQ(m_recovery.HasRegistryAccess(), 0);
  EXPECT_EQ(m_recovery.ResetToPrevState(1), 0);
  EXPECT_EQ(m_recovery.ShutdownComputer(), 0);
  EXPECT_EQ(m_station.power.restarts, 0);
  // The refused calls left no such key. It reads "1" at the end, after the restart has been
  // granted.
  EXPECT_EQ(Value("Auto Recovery", "Dummy"), "-");

  m_station.admin->allowed = true;
  m_station.power.allowed = true;
  EXPECT_EQ(GetPowerRights(), 1);
  EXPECT_EQ(m_recovery.HasRegistryAccess(), 1);
  // The rights to the settings do not include the restart: the power service decides that.
  m_station.power.allowed = false;
  EXPECT_EQ(m_recovery.ShutdownComputer(), 0);
  EXPECT_EQ(m_station.power.restarts, 0);
  m_station.power.allowed = true;
  EXPECT_EQ(m_recovery.ShutdownComputer(), 1);
  EXPECT_EQ(m_station.power.restarts, 1);
  EXPECT_EQ(Value("Auto Recovery", "Dummy"), "1");
}

// A call that cannot change the log-on leaves the workstation in the recovery state: the former log-on
// user that the reset restores stays saved, so that the next reset restores it.
TEST_F(Recovery, ARefusedCallKeepsTheFormerLogOnUser) {
  const CString command = "C:\\R.EXE /R:D:\\A_1.SIG D:\\A_1.STS";
  struct Case {
    const char* name;
    // The refused call is a parameter, so both calls run between the same preparation and the same
    // checks.
    std::function<int(CRecorderRecovery&)> refused;
  } cases[] = {
      {"reset", [](CRecorderRecovery& recovery) { return recovery.ResetToPrevState(1); }},
      {"set again", [&command](CRecorderRecovery& recovery) { return recovery.SetAutoRecState(command, "ana", "pw", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log-on starts again as ben and off, whatever the case before left behind.
    ASSERT_EQ(m_station.admin->WriteAutoLogon(false, "ben"), ERROR_SUCCESS);
    ASSERT_EQ(m_recovery.SetAutoRecState(command, "ana", "pw", 1), 1);
    ASSERT_EQ(m_station.AutoLogon(), "on ana");

    m_station.admin->allowed = false;
    EXPECT_EQ(c.refused(m_recovery), 0);
    EXPECT_EQ(m_station.AutoLogon(), "on ana");
    // In the "set again" case the current log-on user is already ana. Saving that name before the
    // change is known to succeed would replace ben, and the later reset would bring back the wrong
    // user.
    EXPECT_EQ(m_recovery.PrevSettingsExist(), 1);
    EXPECT_EQ(Value("Prev Auto Recovery", "DefaultUserName"), "ben");

    m_station.admin->allowed = true;
    // With the rights back, one reset finishes what was refused: it takes ben from the profile,
    // removes the start-up entry and drops the saved user.
    EXPECT_EQ(m_recovery.ResetToPrevState(1), 1);
    EXPECT_EQ(m_station.AutoLogon(), "off ben");
    EXPECT_TRUE(m_station.Entries().empty());
    EXPECT_EQ(m_recovery.PrevSettingsExist(), 0);
  }
}

// Both names get the same number even when they differ: PAT_3 and PAT_5 both become PAT_6. The
// number may grow by a digit (9 to 10), and underscores in a folder name or in the program's name
// before "/R:" are left alone.
TEST(RestartCommandLine, BothNumberedNamesTakeTheLastNumberPlusOne) {
  struct Case {
    const char* line;
    const char* next;  // null: left as it is, reported at `line`
    // 0 on success. Otherwise the number tells the failures apart, such as 548 for a line without
    // "/R:" and 556 when the second name is missing. A number of nineteen digits is refused with
    // 550 and not advanced.
    int failedLine;
  } cases[] = {
      {"C:\\R.EXE /R:D:\\DATA\\PAT_3.SIG D:\\DATA\\PAT_3.STS", "C:\\R.EXE /R:D:\\DATA\\PAT_4.SIG D:\\DATA\\PAT_4.STS", 0},
      {"C:\\R.EXE /R:D:\\DATA\\PAT_9.SIG D:\\DATA\\PAT_9.STS", "C:\\R.EXE /R:D:\\DATA\\PAT_10.SIG D:\\DATA\\PAT_10.STS", 0},
      {"C:\\R.EXE /R:D:\\DATA\\PAT_3.SIG D:\\DATA\\PAT_5.STS", "C:\\R.EXE /R:D:\\DATA\\PAT_6.SIG D:\\DATA\\PAT_6.STS", 0},
      {"C:\\R.EXE /R:D:\\EEG_DATA\\PAT_3.SIG D:\\EEG_DATA\\PAT_3.STS",
       "C:\\R.EXE /R:D:\\EEG_DATA\\PAT_4.SIG D:\\EEG_DATA\\PAT_4.STS", 0},
      {"C:\\REC_1.EXE /R:D:\\P_12.SIG /S D:\\P_12.STS -x", "C:\\REC_1.EXE /R:D:\\P_13.SIG /S D:\\P_13.STS -x", 0},
      {"C:\\R.EXE D:\\PAT_3.SIG D:\\PAT_3.STS", nullptr, 548},
      {"C:\\R.EXE /R:D:\\PAT.SIG D:\\PAT.STS", nullptr, 550},
      {"C:\\R_1.EXE /R:D:\\PAT_.SIG", nullptr, 554},
      {"C:\\R.EXE /R:D:\\PAT_3.SIG", nullptr, 556},
      {"C:\\R.EXE /R:D:\\PAT_3", nullptr, 550},
      {"/R:_1234567890123456789.SIG _1234567890123456789.STS", nullptr, 550},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string next;
    // Starts at -1, so that the 0 of a success must have been written by the call.
    int failedLine = -1;
    EXPECT_EQ(recovery::NextRestartCommandLine(c.line, &next, &failedLine), c.next != nullptr);
    // After a failure the output holds the unchanged input, so it can be compared in either case.
    EXPECT_EQ(next, c.next ? c.next : c.line);
    EXPECT_EQ(failedLine, c.failedLine);
  }
}

TEST_F(Recovery, TheRunValueAdvancesItsRestartNumber) {
  {
    // Counts the reports of all three calls in this block. The missing value and the good line add
    // none, so the single unit expected at the end belongs to the line without "/R:".
    wbtest::AssertCounter reports;
    m_recovery.UpdateRegCmdLine();  // no value: nothing happens
    EXPECT_TRUE(m_station.Entries().empty());
    SetRunValue("C:\\R.EXE /R:D:\\EEG_DATA\\PAT_3.SIG D:\\EEG_DATA\\PAT_3.STS");
    m_recovery.UpdateRegCmdLine();
    EXPECT_EQ(m_station.Entries()["CAPTURON"], "C:\\R.EXE /R:D:\\EEG_DATA\\PAT_4.SIG D:\\EEG_DATA\\PAT_4.STS");
    SetRunValue("C:\\R.EXE D:\\PAT_3.SIG");
    m_recovery.UpdateRegCmdLine();
    EXPECT_EQ(m_station.Entries()["CAPTURON"], "C:\\R.EXE D:\\PAT_3.SIG");
    EXPECT_EQ(reports.Units(), (std::vector<std::string>{"RecorderRecovery"}));
  }
  // A Run key this user cannot change: the message, and the process ends with a failure.
  m_station.admin->allowed = false;
  uitest::StartToolkit();
  // The refused update ends the process, which would take the whole test run with it, so it
  // happens in a child.
  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start([this] {
    // The answer is laid ready before the call, as the message box waits for one.
    uitest::AnswerMessageBox(IDOK);
    // The boxes shown reach the test as the process ends.
    std::atexit([] {
      for (const std::string& text : uitest::TakeMessageBoxTexts()) testsupport::TellParent(text);
    });
    m_recovery.UpdateRegCmdLine();
    // Reached only if the update returns. The exit status 1 expected below therefore shows that
    // the process ended inside the call.
    return 0;
  }));
  std::string shown;
  EXPECT_TRUE(child.Receive(&shown));
  EXPECT_EQ(shown, KvtLoadString(23584));
  const testsupport::ChildEnd end = child.Wait(std::chrono::seconds(30));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
}

TEST_F(Recovery, ThePreviousShutdownFromTheSystemLog) {
  using wbtest::kBoot;
  using wbtest::kCleanShutdown;
  using wbtest::kLogin;
  struct Case {
    std::vector<testsupport::LoginRecord> oldestFirst;
    // The last boot is the running one. The answer is 0 when a clean shutdown lies between it and
    // the boot before; one older than both boots does not count, and a lone boot counts as
    // abnormal.
    int abnormal;
  } cases[] = {
      {{kBoot, kCleanShutdown, kBoot}, 0},
      {{kBoot, kCleanShutdown, kBoot, kLogin}, 0},
      {{kBoot, kLogin, kBoot}, 1},
      {{kBoot, kBoot}, 1},
      {{kCleanShutdown, kBoot, kBoot}, 1},
      {{kBoot}, 1},
  };
  for (const Case& c : cases) {
    m_station.WriteLoginAccounting(testsupport::LoginAccountingRecords(c.oldestFirst));
    EXPECT_EQ(m_recovery.AbnormalPrevShutdown(), c.abnormal) << c.oldestFirst.size();
  }
  // A log that cannot be opened (a damaged accounting file) answers 0.
  m_station.WriteLoginAccounting(testsupport::LoginAccountingRecords({kBoot}) + "x");
  // The same record without the stray byte gives 1 in the table above, so this 0 comes from the
  // failure to open the log.
  EXPECT_EQ(m_recovery.AbnormalPrevShutdown(), 0);
}

TEST_F(Recovery, CredentialsAreCheckedAndNoPasswordIsKept) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_recovery.ValidateUserCredentials("ana", "pw"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_recovery.ValidateUserCredentials("ana", "falsch"), 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.rfind("LogonUser failed with ", 0), 0u) << errors;
  // A refused log-on writes exactly one line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);

  // The password starts as "x" before the reads, so that an empty one afterwards was set by the
  // call.
  CString user, password = "x";
  EXPECT_EQ(m_recovery.GetVolatileAutoDefCreds(user, password), 0);
  {
    CFileProfile profile;
    // The user name is written past the recovery's own methods, to get a section that has no
    // password entry.
    ASSERT_TRUE(profile.Open(m_recovery.GetProfilePath(), 0));
    profile.Write("Volatile Auto Recovery", "AutoDefUserName", "ana");
    profile.Close();
  }
  EXPECT_EQ(m_recovery.GetVolatileAutoDefCreds(user, password), 0);  // only the user name
  m_recovery.SaveVolatileAutoDefCreds("ana", "geheim");
  password = "x";
  // Now both entries exist, so the read succeeds, but the password comes back empty although
  // "geheim" was handed over.
  EXPECT_EQ(m_recovery.GetVolatileAutoDefCreds(user, password), 1);
  EXPECT_EQ(user, "ana");
  EXPECT_EQ(password, "");
  m_recovery.SaveAutoDefCredentials("ben", "geheim");
  password = "x";
  m_recovery.GetAutoDefCredentials(user, password);
  EXPECT_EQ(user, "ben");
  EXPECT_EQ(password, "");
  m_recovery.DeleteVolatileAutoDefCreds();
  EXPECT_EQ(m_recovery.GetVolatileAutoDefCreds(user, password), 0);
  const std::string file = testsupport::ReadBytes(wbtest::Templates() + "hwsetup.ini");
  EXPECT_EQ(file.find("geheim"), std::string::npos);
  // The entry itself is there without its text, which shows that the search above looked at a file
  // that had been written.
  EXPECT_NE(file.find("AutoDefPassword="), std::string::npos);

  // The current log-on user.
  CString name = "unchanged";
  {
    wbtest::AssertCounter reports;
    m_recovery.GetCurrentUserName(name);
    EXPECT_EQ(reports.Units(), (std::vector<std::string>{"RecorderRecovery"}));  // none set
  }
  EXPECT_EQ(name, "unchanged");
  ASSERT_EQ(m_recovery.SetAutoRecState("C:\\R.EXE /R:D:\\A_1.SIG D:\\A_1.STS", "ana", "pw", 1), 1);
  m_recovery.GetCurrentUserName(name);
  EXPECT_EQ(name, "ana");
}

TEST(Encription, DecriptGivesTheTextBack) {
  std::string longText;
  // Gives the bytes 1 to 255, each once. Zero is left out because it would end the CString.
  for (int i = 0; i < 255; ++i) longText.push_back(static_cast<char>(i % 255 + 1));
  // The literal is split after \xDF because the following "e" would otherwise be read as a further
  // hex digit.
  for (const std::string& text : {std::string(), std::string("Passwort 123"), std::string("Gr\xFC\xDF" "e \x80\xFF"),
                                  longText}) {
    CString shifted = text.c_str();
    CRecorderRecovery::Encript(shifted);
    // No character may turn into a null on the way, as that would shorten the text and lose the
    // rest.
    EXPECT_EQ(shifted.GetLength(), static_cast<int>(text.size()));
    if (!text.empty()) {
      EXPECT_NE(std::string(shifted.GetString()), text);
    }
    CRecorderRecovery::Decript(shifted);
    EXPECT_EQ(std::string(shifted.GetString()), text);
  }
}

}  // namespace
