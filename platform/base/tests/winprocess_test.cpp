/*
 * Exercises how command lines are split, how programs are started from them, and how a started
 * program is waited for, queried and given a priority, using real helper programs as the far end.
 * Helpers write what they received to files in a temporary folder or return it as their exit code,
 * and the tests compare that with the line they started. Tests that need a program held at a known
 * point block it on a named pipe, so the order of steps does not depend on timing. Timeouts are
 * checked on a test clock, which the fixture takes back after each test.
 */
#include "platform/base/winprocess.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "platform/base/identity.h"
#include "platform/base/lasterror.h"
#include "platform/base/process.h"
#include "platform/base/systime.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

// The two helpers differ in readiness: this one runs or ends without reporting that it waits for
// input, so WaitForInputIdle on it times out or fails, while kReady can report it and make the
// wait succeed.
const std::string kChildProgram = testsupport::BuildProgram("platform_base_child_helper");
const std::string kReady = testsupport::BuildProgram("platform_base_ready_helper");

// Converts to std::string, keeping the order, so that gtest can compare the lists and print them
// when they differ.
std::vector<std::string> Texts(const std::vector<CString>& items) {
  std::vector<std::string> texts;
  for (const CString& item : items) texts.emplace_back(static_cast<LPCSTR>(item));
  return texts;
}

// Backslashes count as escapes only in front of a quote. Two before a quote give one backslash and
// the quote still closes, so `"a\\" b` yields `a\` and `b`; three give one backslash and a literal
// quote, so `"a\\\"b"` yields `a\"b`. Elsewhere they stay as they are, as in `a\\b`. Inside quotes
// a doubled quote stands for one quote, an empty pair makes an empty item, and an empty line makes
// no items at all.
TEST(CommandLine, SplitsByTheSystemsQuotingRules) {
  using Items = std::vector<std::string>;
  struct Case {
    const char* line;
    Items items;
  };
  const Case cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"\"C:\\Program Files\\tool.exe\" /x", {"C:\\Program Files\\tool.exe", "/x"}},
      {"C:\\KVT\\a\\ \"x y\"", {"C:\\KVT\\a\\", "x y"}},
      {"p a\\\\b", {"p", "a\\\\b"}},
      {"p a\\\"b", {"p", "a\"b"}},
      {"p \"a\\\\\" b", {"p", "a\\", "b"}},
      {"p \"a\\\\\\\"b\"", {"p", "a\\\"b"}},
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"p \"\"", {"p", ""}},
      {"p /F:\"C:\\REC\\A B.SIG\" /W:\"\"#", {"p", "/F:C:\\REC\\A B.SIG", "/W:#"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(platform::SplitCommandLine(c.line)), c.items) << c.line;
}

class StartedPrograms : public ::testing::Test {
 protected:
  // The clocks installed by tests are locals of the test body, and some tests rely on this call
  // alone to go back to the real clock, so it must run whether the test passed or not.
  void TearDown() override { platform::SetClock(nullptr); }
  // Returns open process and thread handles that the caller owns; passing the result to ExitCode
  // closes them. A failed start is recorded as a test failure but does not stop the test, and the
  // returned structure then holds nothing usable.
  static PROCESS_INFORMATION Start(const std::string& line, STARTUPINFO* startup = nullptr) {
    // CreateProcess takes a writable command line, so it gets a copy rather than the caller's
    // string.
    std::string text = line;
    STARTUPINFO none{};
    none.cb = sizeof none;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcess(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              startup ? startup : &none, &info))
        << line << ": " << GetLastError();
    return info;
  }
  // Waits up to 30 seconds for the end, reads the code and then closes both handles, so the
  // structure must not be used afterwards. The wait has to come first, because a running process
  // answers STILL_ACTIVE instead of its exit code.
  static DWORD ExitCode(const PROCESS_INFORMATION& info) {
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
  }
  // The helper started to run until End: it reads the pipe until the test closes it.
  PROCESS_INFORMATION StartUntilEnd() {
    m_end = m_temp.path() + "/end";
    // The pipe must exist before the helper starts, since the helper opens it by name.
    EXPECT_EQ(mkfifo(m_end.c_str(), 0600), 0);
    return Start(std::string(kChildProgram) + " --until " + m_end);
  }
  // Call only after StartUntilEnd, which sets the path. Opening a pipe for writing blocks until
  // the helper has opened it for reading, and the temporary stream closes at the end of the
  // statement, so the helper sees the end of its input.
  void End() const { std::ofstream(m_end) << "end\n"; }
  testsupport::TempFolder m_temp{"winprocess"};
  std::string m_end;
};

TEST_F(StartedPrograms, ACommandLineStartsTheProgramWithItsItemsAsArguments) {
  const std::string out = m_temp.path() + "/args.txt";
  // The first argument is the file the helper writes, the second the exit code it returns. The
  // last item would be changed by a shell; it must arrive as the literal text `$HOME;ls`.
  PROCESS_INFORMATION info = Start(std::string(kChildProgram) + " " + out + " 9 \"two words\" a\\\"b $HOME;ls");
  EXPECT_EQ(info.dwProcessId, GetProcessId(info.hProcess));
  EXPECT_EQ(ExitCode(info), 9u);
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two words\na\"b\n$HOME;ls\n");

  // Here the folder is missing as well, which gives ERROR_PATH_NOT_FOUND; a missing file in an
  // existing folder gives ERROR_FILE_NOT_FOUND, as the next test checks.
  std::string missing = "/no/such/program x";
  PROCESS_INFORMATION none{};
  STARTUPINFO startup{};
  EXPECT_FALSE(CreateProcess(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &none));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(StartedPrograms, TheProgramWordIsResolvedAsTheSystemResolvesIt) {
  // A copy of the helper program, named as the suite's programs are named here: without ".exe".
  const std::string folder = m_temp.path() + "/dde partner";
  const std::string program = folder + "/ddepartner";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::filesystem::copy_file(kChildProgram, program);
  const std::string report = program + ".args";
  // One expectation serves each line that starts: whether or not the line wrote ".exe" or quotes,
  // the program sees its path without the extension, followed by its one argument.
  const std::string expected = program + "\nsvc\n";
  struct Case {
    std::string line;
    bool starts;
  };
  const Case cases[] = {
      // Unquoted: "<temp>/dde" names nothing, so the words are joined until "<temp>/dde partner/ddepartner.exe"
      // does, through the file without the extension.
      {folder + "/ddepartner.exe svc", true},
      {folder + "/ddepartner svc", true},
      {"\"" + program + "\" svc", true},
      {"\"" + program + ".exe\" svc", true},
      // A quoted word is taken as it is, even when joining it with the next word would name the program.
      {"\"" + m_temp.path() + "/dde\" partner/ddepartner svc", false},
      {folder + "/nothing.exe svc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A report left by the case before would otherwise satisfy this one.
    std::filesystem::remove(report);
    std::string line = c.line;
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    ASSERT_EQ(started, c.starts ? TRUE : FALSE);
    if (!started) {
      // The first word stands when no join names a program: its folder exists, the file does not.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
      continue;
    }
    EXPECT_EQ(ExitCode(info), 0u);
    EXPECT_EQ(testsupport::ReadBytes(report), expected);
  }
}

// The helper returns the show command it was given as its exit code: 3 comes back when
// STARTF_USESHOWWINDOW marks the field as set, and 99 when the starter gave none.
TEST_F(StartedPrograms, TheShowCommandReachesAProgramBuiltOnThePlatform) {
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = 3;
  EXPECT_EQ(ExitCode(Start(std::string(kReady) + " --show", &startup)), 3u);
  EXPECT_EQ(ExitCode(Start(std::string(kReady) + " --show")), 99u);
}

TEST_F(StartedPrograms, AProgramReadsItsArgumentsAsTheCommandLineWroteThem) {
  const std::string out = m_temp.path() + "/text.txt";
  // Serves both as the start of the arguments and as the start of the expected file content,
  // because the helper writes its whole argument text, option and path included.
  const std::string head = "--argument-text " + out;
  // Quotes, doubled blanks and a backslash before a quote stay as the line wrote them.
  const std::string texts[] = {
      head + " /R:\"\"Ana\" \"M\xFCller\"  \"C:\\REC\\\"/R:\"",
      head + " \"two words\" a\\\"b",
      head,
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(ExitCode(Start(kReady + " " + text)), 0u);
    EXPECT_EQ(testsupport::ReadBytes(out), text);
  }
  // After a program word joined from unquoted words, and with the program named apart.
  const std::string folder = m_temp.path() + "/ready helper";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::filesystem::create_symlink(kReady, folder + "/ready");
  // The three blanks after the program word belong to neither part: the text begins at the first
  // argument.
  EXPECT_EQ(ExitCode(Start(folder + "/ready.exe   " + head + " \"x\"")), 0u);
  EXPECT_EQ(testsupport::ReadBytes(out), head + " \"x\"");
  // With the program named apart, the first word of the line is still taken as the program word
  // and left out of the text.
  std::string line = "ready " + head + " \"y\"";
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcess((folder + "/ready").c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info));
  EXPECT_EQ(ExitCode(info), 0u);
  EXPECT_EQ(testsupport::ReadBytes(out), head + " \"y\"");

  // Started otherwise, or with a text that is not its own, it reads its arguments joined, quoted where needed.
  const std::vector<CString> arguments = {"--argument-text", out.c_str(), "x y", "a\"b", "", "c\\", "d e\\"};
  // Only items that need it are quoted: `x y` for its blank, `a"b` for its quote, and the empty
  // one so that it is not lost. `c\` stays bare, while in `d e\` the backslash is doubled so that
  // it does not escape the closing quote.
  const std::string joined = head + " \"x y\" \"a\\\"b\" \"\" c\\ \"d e\\\\\"";
  const std::vector<CString> stale = {"QUILMARA_ARGUMENT_TEXT=other"};
  for (const std::vector<CString>& variables : {std::vector<CString>{}, stale}) {
    platform::Process process;
    ASSERT_TRUE(process.Start(kReady.c_str(), arguments, nullptr, &variables));
    ASSERT_TRUE(process.Wait(30000));
    EXPECT_EQ(testsupport::ReadBytes(out), joined);
    std::vector<std::string> items;
    // Splitting the joined text must give back the original arguments. The "p " stands in for the
    // program word and is dropped again below.
    for (const CString& item : platform::SplitCommandLine(("p " + joined).c_str()))
      items.emplace_back(static_cast<LPCSTR>(item));
    items.erase(items.begin());
    EXPECT_EQ(items, Texts(arguments));
  }
}

TEST_F(StartedPrograms, AProgramReadingItsOwnRulesGetsItsArgumentsAsGiven) {
  const std::string out = m_temp.path() + "/given.txt";
  const std::string head = "--argument-text-as-given " + out;
  // From a shell: one argument with quotes and blanks comes back unchanged, the arguments joined by one blank.
  const std::vector<CString> arguments = {"--argument-text-as-given", out.c_str(), "/D:\"/a b/c.SIG\"", "x  y"};
  platform::Process process;
  ASSERT_TRUE(process.Start(kReady.c_str(), arguments, nullptr, nullptr));
  ASSERT_TRUE(process.Wait(30000));
  EXPECT_EQ(testsupport::ReadBytes(out), head + " /D:\"/a b/c.SIG\" x  y");
  // Started through CreateProcess: the starter's text, quotes and doubled blanks as written.
  const std::string text = head + "  /V /F:\"/r/a b.SIG\" /W:\"/l/x\"#";
  EXPECT_EQ(ExitCode(Start(kReady + " " + text)), 0u);
  EXPECT_EQ(testsupport::ReadBytes(out), text);
}

TEST_F(StartedPrograms, AnEnvironmentBlockReachesTheStartedProgramOnly) {
  const std::string out = m_temp.path() + "/environment.txt";
  ASSERT_EQ(setenv("QUILMARA_TEST_OWN", "eigen", 1), 0);
  ASSERT_EQ(setenv("QUILMARA_TEST_REPLACED", "alt", 1), 0);
  const std::string line = kReady + " --environment " + out +
                           " QUILMARA_TEST_BLOCK QUILMARA_TEST_OWN QUILMARA_TEST_REPLACED QUILMARA_TEST_EMPTY"
                           " QUILMARA_ARGUMENT_TEXT";
  // Windows-1252 in the block, UTF-8 in the program's environment; the argument text stays the platform's.
  const char block[] =
      "QUILMARA_TEST_BLOCK=Gr\xFC\xDF" "e a=b\0QUILMARA_TEST_REPLACED=neu\0QUILMARA_TEST_EMPTY=\0"
      "QUILMARA_ARGUMENT_TEXT=fremd\0";
  std::string text = line;
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcess(nullptr, text.data(), nullptr, nullptr, FALSE, 0, const_cast<char*>(block), nullptr,
                            &startup, &info));
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 20000), 0u) << "the readiness channel is the platform's";
  EXPECT_EQ(ExitCode(info), 0u);
  // One line per name asked for, in order. "eigen" shows that a variable absent from the block is
  // still inherited, "neu" that the block wins over the starter's value, and the blank line that
  // an empty value is allowed. The last line is the real argument text, not the block's "fremd".
  EXPECT_EQ(testsupport::ReadBytes(out), "Gr\xC3\xBC\xC3\x9F" "e a=b\neigen\nneu\n\n" +
                                             line.substr(kReady.size() + 1) + "\n");
  // The caller's own environment is not touched.
  EXPECT_EQ(std::getenv("QUILMARA_TEST_BLOCK"), nullptr);
  EXPECT_STREQ(std::getenv("QUILMARA_TEST_REPLACED"), "alt");

  // An entry without a name refuses the start.
  for (const char* invalid : {"=C:=C:\\\0", "NONAME\0"}) {
    std::string again = kReady + " --show";
    PROCESS_INFORMATION none{};
    EXPECT_FALSE(CreateProcess(nullptr, again.data(), nullptr, nullptr, FALSE, 0, const_cast<char*>(invalid), nullptr,
                               &startup, &none))
        << invalid;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The environment belongs to the whole test process, so later tests would inherit these.
  unsetenv("QUILMARA_TEST_OWN");
  unsetenv("QUILMARA_TEST_REPLACED");
}

TEST_F(StartedPrograms, AStartedProgramIsIdleOnceItsQueueIsFirstEmpty) {
  // The helper waits for the test's word before it looks at its queue, and for a second one before it ends.
  const std::string words = m_temp.path() + "/words";
  ASSERT_EQ(mkfifo(words.c_str(), 0600), 0);
  PROCESS_INFORMATION info = Start(std::string(kReady) + " --ready-on " + words + " 7");
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  // A timeout of 0 only polls. The helper is still held by the pipe, so the answer cannot depend
  // on how fast it starts.
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::ofstream pipe(words);
  // Without the flush the word could stay in the stream's buffer while the test waits for a helper
  // that never got it.
  pipe << "go\n" << std::flush;
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 20000), 0u);
  // Once ready, always ready.
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 0), 0u);
  pipe << "end\n";
  pipe.close();
  EXPECT_EQ(ExitCode(info), 7u);

  // A program that ends without reporting fails the wait as soon as it has ended.
  PROCESS_INFORMATION quits = Start(std::string(kChildProgram) + " --sleep 0");
  // The wait reports failure although the program ended normally with code 0; ending is not the
  // same as becoming idle.
  EXPECT_EQ(WaitForInputIdle(quits.hProcess, 20000), WAIT_FAILED);
  EXPECT_EQ(ExitCode(quits), 0u);
}

TEST_F(StartedPrograms, MakingADdeInstanceIsNotWaitingForInput) {
  // The helper tells through one pipe that it made its instance and waits on the other for the go.
  const std::string made = m_temp.path() + "/made", go = m_temp.path() + "/go";
  ASSERT_EQ(mkfifo(made.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  PROCESS_INFORMATION info = Start(kReady + " --dde " + made + " " + go);
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::string word;
  // Opening the pipe blocks until the helper opens its end, and the read until it has written, so
  // the poll below surely happens after the instance was made.
  ASSERT_TRUE(std::ifstream(made) >> word) << "the helper made no DDE instance";
  EXPECT_EQ(word, "made");
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::ofstream(go) << "go";
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 20000), 0u);
  EXPECT_EQ(ExitCode(info), 0u);
}

TEST_F(StartedPrograms, AProgramThatNeverReportsRunsTheWaitToItsTimeOut) {
  PROCESS_INFORMATION info = StartUntilEnd();
  platform::TestClock clock(SYSTEMTIME{2024, 3, 0, 1, 10, 0, 0, 0});
  platform::SetClock(&clock);
  const DWORD before = GetTickCount();
  EXPECT_EQ(WaitForInputIdle(info.hProcess, 20000), static_cast<DWORD>(WAIT_TIMEOUT));
  // The wait and GetTickCount both run on the test clock, so the difference is exactly the timeout
  // rather than roughly it.
  EXPECT_EQ(GetTickCount() - before, 20000u);
  // The real clock must be back before ExitCode, whose wait is for a real program to end.
  platform::SetClock(nullptr);
  End();
  EXPECT_EQ(ExitCode(info), 0u);
}

TEST_F(StartedPrograms, ScriptedProcessesFollowThePlatformClock) {
  platform::TestClock clock(SYSTEMTIME{2024, 3, 0, 1, 10, 0, 0, 0});
  platform::SetClock(&clock);
  struct Case {
    // Times are in milliseconds, and whichever comes first decides: ready gives 0, ending gives
    // WAIT_FAILED, and the 20000 limit gives WAIT_TIMEOUT. Ready at 30000 therefore still times
    // out after 20000, and an end at 5000 fails the wait after 5000.
    DWORD readyAfter, endsAfter, waited, result;
  };
  const Case cases[] = {
      {300, INFINITE, 300, 0},
      {INFINITE, INFINITE, 20000, WAIT_TIMEOUT},
      {INFINITE, 5000, 5000, WAIT_FAILED},
      {0, INFINITE, 0, 0},
      {30000, INFINITE, 20000, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    HANDLE process = platform::CreateScriptedProcessForTesting(c.readyAfter, c.endsAfter, 4);
    const DWORD before = GetTickCount();
    EXPECT_EQ(WaitForInputIdle(process, 20000), c.result) << c.readyAfter << " " << c.endsAfter;
    EXPECT_EQ(GetTickCount() - before, c.waited) << c.readyAfter << " " << c.endsAfter;
    CloseHandle(process);
  }
  EXPECT_EQ(WaitForInputIdle(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(StartedPrograms, AnOpenedProcessIsWaitedForAndGivesItsExitCode) {
  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start([] {
    // Holds the child until Send below, so the checks for a running process cannot race with its
    // end.
    testsupport::AwaitParent();
    return 5;
  }));
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child.Pid()));
  ASSERT_NE(process, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(child.Send("end"));
  // The event is never signalled and stands first, so the result must name index 1, the process.
  const HANDLE both[] = {never, process};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 30000), WAIT_OBJECT_0 + 1);
  ASSERT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(CloseHandle(process));
  EXPECT_TRUE(CloseHandle(never));
  // The child's own starter can still collect its status after the opened handle saw the end and
  // was closed.
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)).status, 5);

  // No process has this id, and that is reported as an invalid parameter, not as an invalid
  // handle.
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7FFFFFFE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(StartedPrograms, PriorityClassesLowerTheNiceValueAndRaiseAsFarAsAllowed) {
  PROCESS_INFORMATION info = StartUntilEnd();
  // A started program runs at its starter's nice value (the normal class unless the tests run under nice).
  EXPECT_EQ(GetPriorityClass(info.hProcess), GetPriorityClass(GetCurrentProcess()));
  // The classes are tried downwards because a process may always lower its priority, while raising
  // it can be refused. For that reason the class is not read back after the step up to
  // HIGH_PRIORITY_CLASS.
  EXPECT_TRUE(SetPriorityClass(info.hProcess, BELOW_NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(info.hProcess), BELOW_NORMAL_PRIORITY_CLASS);
  EXPECT_TRUE(SetPriorityClass(info.hProcess, IDLE_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(info.hProcess), IDLE_PRIORITY_CLASS);
  // Back up is granted only as far as the user's limit goes, and answers success either way.
  EXPECT_TRUE(SetPriorityClass(info.hProcess, HIGH_PRIORITY_CLASS));
  // A value that is no priority class is refused, unlike a raise that the limit cuts short.
  EXPECT_FALSE(SetPriorityClass(info.hProcess, 0x1234));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  End();
  EXPECT_EQ(ExitCode(info), 0u);
}

}  // namespace
