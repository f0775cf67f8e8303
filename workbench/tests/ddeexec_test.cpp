// The DDE utilities against the partner program (ddepartner_helper.cpp), each test in a runtime folder of its
// own so that no other test's services are in sight. The partner logs what it receives; every partner a test
// started must have ended when the test is over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/dde.h"
#include "platform/base/filesystem.h"
#include "platform/base/modalloop.h"
#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/winprocess.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/ddeexec.h"

namespace {

using DdeExecLines = std::vector<std::string>;
constexpr SYSTEMTIME kClockStart{2024, 3, 0, 1, 10, 0, 0, 0};

// The test's own DDE side: what its callback saw, and the command it sends from inside the callback.
struct Callback {
  bool acceptConnects = false;
  DWORD instance = 0;
  HCONV nestedConversation = nullptr;
  int nestedCommands = 0;
  BOOL nestedResult = TRUE;
};
Callback g_callback;

HDDEDATA CALLBACK TestCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  if (type != XTYP_CONNECT) return nullptr;
  if (g_callback.nestedConversation) {
    // Runs while the test's own command waits for its acknowledgement.
    ++g_callback.nestedCommands;
    g_callback.nestedResult =
        KvtDdeCommand(g_callback.instance, g_callback.nestedConversation, "[nested]", 0);
  }
  return reinterpret_cast<HDDEDATA>(g_callback.acceptConnects ? 1 : 0);
}

// Pauses for a few milliseconds of real time, whatever clock the platform follows.
void Pause() {
  static HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, 5);
}

// Waits, at most 60 s of real time, until the condition holds (a partner program of the sanitizer build
// may take many seconds to start or end on a loaded machine).
bool Await(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Pause();
  }
  return true;
}

class DdeUtilities : public ::testing::Test {
 protected:
  void SetUp() override { g_callback = Callback(); }
  void TearDown() override {
    platform::SetClock(nullptr);
    if (m_instance) KvtDdeClose(m_instance, nullptr);
    EndPartners();
  }

  std::string LogOf(const std::string& service) const { return m_folder / (service + ".log"); }
  DdeExecLines Log(const std::string& service) const {
    DdeExecLines lines;
    std::istringstream in(testsupport::ReadBytes(LogOf(service)));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The log's lines that begin with `kind`.
  DdeExecLines Logged(const std::string& service, const std::string& kind) const {
    DdeExecLines lines;
    for (const std::string& line : Log(service))
      if (line.compare(0, kind.size(), kind) == 0) lines.push_back(line);
    return lines;
  }

  // The partner's command line: the service, its log, and further options.
  std::string PartnerLine(const std::string& service, const std::string& options = "") {
    m_services.push_back(service);
    return "\"" + testsupport::BuildProgram("workbench_ddepartner_helper") + "\" \"" + service + "\" --log \"" +
           LogOf(service) + "\"" + (options.empty() ? "" : " ") + options;
  }
  // Starts a partner and waits until it is ready.
  void StartPartner(const std::string& service, const std::string& options = "") {
    std::string line = PartnerLine(service, options);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    EXPECT_EQ(WaitForInputIdle(process.hProcess, 20000), 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

  // The test's own instance, with its service registered.
  void Initialise(const char* service = "Testprogramm") {
    ASSERT_TRUE(KvtDdeInitialize(m_instance, TestCallback, service));
    g_callback.instance = m_instance;
  }

  // Tells every partner the test used to end, and counts those still running afterwards.
  void EndPartners() {
    DWORD client = 0;
    ASSERT_EQ(DdeInitialize(&client, TestCallback, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ topic = DdeCreateStringHandle(client, "system", CP_WINANSI);
    for (const std::string& service : m_services) {
      HSZ name = DdeCreateStringHandle(client, service.c_str(), CP_WINANSI);
      // Every partner of the service that answers (a few at most, should a test have started more).
      for (int tries = 0; tries < 5; ++tries) {
        HCONV conversation = DdeConnect(client, name, topic, nullptr);
        if (!conversation) break;
        BYTE end[] = "[end]";
        DdeClientTransaction(end, sizeof end, conversation, nullptr, CF_TEXT, XTYP_EXECUTE, 10000, nullptr);
        DdeDisconnect(conversation);
      }
    }
    DdeUninitialize(client);
    int running = 0;
    for (const std::string& service : m_services) {
      for (const std::string& start : Logged(service, "start ")) {
        const DWORD id = static_cast<DWORD>(std::stoul(start.substr(6)));
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        if (!process) continue;
        if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) ++running;
        CloseHandle(process);
      }
    }
    EXPECT_EQ(running, 0) << "DDE partners left running";
  }

  // Puts the platform on a test clock that stands still unless something sleeps on it; its tick count.
  DWORD FreezeClock() {
    platform::SetClock(&m_clock);
    return GetTickCount();
  }

  static void ExpectNothingLeft(const platform::DdeObjectCounts& before) {
    const platform::DdeObjectCounts after = platform::DdeObjectCountsForTesting();
    EXPECT_EQ(after.instances, before.instances);
    EXPECT_EQ(after.conversations, before.conversations);
    EXPECT_EQ(after.strings, before.strings);
  }

  testsupport::TempFolder m_folder{"ddeexec"};
  testsupport::ScopedVariable m_runtime{"XDG_RUNTIME_DIR", m_folder.path()};
  std::vector<std::string> m_services;
  DWORD m_instance = 0;
  platform::TestClock m_clock{kClockStart};
};

// A test clock whose sleeps advance it only once the partner has registered its service, so that a wait on
// this clock cannot run out before the partner could answer at all.
class PartnerClock : public platform::TestClock {
 public:
  explicit PartnerClock(std::function<bool()> registered)
      : TestClock(kClockStart), m_registered(std::move(registered)) {}
  void SleepMilliseconds(DWORD milliseconds) override {
    if (!m_seen) m_seen = Await(m_registered);
    Advance(milliseconds);
  }

 private:
  std::function<bool()> m_registered;
  bool m_seen = false;
};

TEST_F(DdeUtilities, DdeExecSendsToARunningPartnerAndLeavesNothingBehind) {
  const std::string command = "[open(\"C:\\REC\\A B.SIG\")]";
  const std::string received = "execute " + std::to_string(command.size() + 1) + " " + command;
  struct Case {
    const char* service;
    const char* options;
    BOOL result;
  } const cases[] = {{"spectra", "", TRUE}, {"Brindle", "--refuse", FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    StartPartner(c.service, c.options);
    const platform::DdeObjectCounts before = platform::DdeObjectCountsForTesting();
    EXPECT_EQ(DdeExec(PartnerLine(c.service, c.options).c_str(), c.service, command.c_str(), 1), c.result);
    ExpectNothingLeft(before);
    // The command arrived with its terminating zero; a refusing partner was not started a second time.
    EXPECT_EQ(Logged(c.service, "execute"), DdeExecLines{received});
    EXPECT_EQ(Logged(c.service, "start").size(), 1u);
  }
}

TEST_F(DdeUtilities, DdeExecStartsTheProgramWhenNoServerAnswers) {
  const platform::DdeObjectCounts before = platform::DdeObjectCountsForTesting();
  // The partner reports itself ready only 300 ms after it registered.
  EXPECT_TRUE(DdeExec(PartnerLine("coherenc", "--ready-after 300").c_str(), "coherenc", "[open(\"lki1.tmp\")]", 1));
  ExpectNothingLeft(before);
  // It was connected to once it was ready, and got the command then (its end of the conversation may be
  // logged yet or not).
  DdeExecLines log = Log("coherenc");
  log.resize(5);
  EXPECT_EQ(log, (DdeExecLines{Logged("coherenc", "start")[0], "registered", "ready", "connect",
                        "execute 19 [open(\"lki1.tmp\")]"}));

  EXPECT_FALSE(DdeExec((m_folder / "kein Programm.exe").c_str(), "keiner", "[open(\"x\")]", 1));
  ExpectNothingLeft(before);
}

TEST_F(DdeUtilities, DdeExecExeOnlyStartsTheProgramWhenNoServerAnswers) {
  Initialise();
  // Waiting for the partner, which never reports itself ready, would take 20 s of this clock.
  const DWORD before = FreezeClock();
  const std::string line = PartnerLine("spectra", "--never-ready");
  EXPECT_TRUE(DdeExecExe(line.c_str(), "spectra", "[first]", 1, m_instance));
  EXPECT_EQ(GetTickCount(), before);
  platform::SetClock(nullptr);

  ASSERT_TRUE(Await([&] { return !Logged("spectra", "registered").empty(); }));
  // Now a server answers: the command goes to it, and nothing more is started.
  EXPECT_TRUE(DdeExecExe(line.c_str(), "spectra", "[second]", 1, m_instance));
  EXPECT_EQ(Logged("spectra", "execute"), DdeExecLines{"execute 9 [second]"});
  EXPECT_EQ(Logged("spectra", "start").size(), 1u);
}

TEST_F(DdeUtilities, KvtDdeConnectStartsAPartnerOnlyWhenAsked) {
  Initialise();
  const DWORD before = FreezeClock();
  const std::string line = PartnerLine("Live Plotting", "--never-ready");
  EXPECT_EQ(KvtDdeConnect(0, line.c_str(), "Live Plotting", "system", TRUE, 1), nullptr);
  EXPECT_EQ(KvtDdeConnect(m_instance, line.c_str(), "Live Plotting", "system", FALSE, 1), nullptr);
  EXPECT_EQ(KvtDdeConnect(m_instance, nullptr, "Live Plotting", "system", FALSE, 0), nullptr);
  // Nothing was started, nor waited for.
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_FALSE(testsupport::Exists(LogOf("Live Plotting")));
}

TEST_F(DdeUtilities, KvtDdeConnectWaitsForAStartedPartnerAtMost20Seconds) {
  Initialise();
  const std::string line = PartnerLine("Live Plotting", "--never-ready");
  PartnerClock clock([&] { return !Logged("Live Plotting", "registered").empty(); });
  platform::SetClock(&clock);
  const DWORD before = GetTickCount();
  HCONV conversation = KvtDdeConnect(m_instance, line.c_str(), "Live Plotting", "system", TRUE, 1);
  EXPECT_EQ(GetTickCount() - before, 20000u);
  platform::SetClock(nullptr);
  ASSERT_NE(conversation, nullptr);
  EXPECT_TRUE(KvtDdeCommand(m_instance, conversation, "<REVREFRESH>", 0));
  EXPECT_EQ(Logged("Live Plotting", "execute"), DdeExecLines{"execute 13 <REVREFRESH>"});
}

TEST_F(DdeUtilities, KvtDdeConnectWithoutAServiceReachesAnyServerOfferingTheTopic) {
  Initialise();
  StartPartner("Korvanta Orvelle");
  // The test's own service refuses conversations, so the partner is the only server of the topic.
  HCONV conversation = KvtDdeConnect(m_instance, nullptr, nullptr, "system", FALSE, 0);
  ASSERT_NE(conversation, nullptr);
  EXPECT_TRUE(KvtDdeCommand(m_instance, conversation, "[hallo]", 0));
  EXPECT_EQ(Logged("Korvanta Orvelle", "execute"), DdeExecLines{"execute 8 [hallo]"});
  // A topic nobody offers.
  EXPECT_EQ(KvtDdeConnect(m_instance, nullptr, nullptr, "Korvanta Reviewer", FALSE, 0), nullptr);
  // A service named that the DDE layer cannot hold addresses nobody rather than any server.
  const std::string overlong(256, 's');
  for (const char* service : {"", overlong.c_str()}) {
    EXPECT_EQ(KvtDdeConnect(m_instance, nullptr, service, "system", FALSE, 0), nullptr);
    EXPECT_FALSE(DdeExec(PartnerLine("Korvanta Orvelle").c_str(), service, "[verirrt]", 1));
    EXPECT_FALSE(DdeExecExe(PartnerLine("Korvanta Orvelle").c_str(), service, "[verirrt]", 1, m_instance));
  }
  EXPECT_EQ(Logged("Korvanta Orvelle", "execute"), DdeExecLines{"execute 8 [hallo]"});
  EXPECT_EQ(Logged("Korvanta Orvelle", "start").size(), 1u);
}

TEST_F(DdeUtilities, KvtDdeCommandGivesTheAcknowledgement) {
  Initialise();
  StartPartner("annimmt");
  StartPartner("ablehnt", "--refuse");
  struct Case {
    const char* service;
    BOOL fourth;
    BOOL result;
  } const cases[] = {{"annimmt", 0, TRUE}, {"ablehnt", 0, FALSE}, {"annimmt", 1, TRUE}, {"ablehnt", 1, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.service << " " << c.fourth);
    HCONV conversation = KvtDdeConnect(m_instance, nullptr, c.service, "system", FALSE, 0);
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(KvtDdeCommand(m_instance, conversation, "<LPMOVECURSOR> 12.5#", c.fourth), c.result);
    DdeDisconnect(conversation);
  }
  EXPECT_EQ(Logged("annimmt", "execute").size(), 2u);
  EXPECT_EQ(Logged("ablehnt", "execute").size(), 2u);
}

TEST_F(DdeUtilities, ACommandFromTheCallbackDuringAnotherFailsAtOnce) {
  Initialise("Testprogramm");
  StartPartner("Live Plotting");
  HCONV conversation = KvtDdeConnect(m_instance, nullptr, "Live Plotting", "system", FALSE, 0);
  ASSERT_NE(conversation, nullptr);
  // The partner opens a conversation with the test while the test waits for its answer: the test's callback
  // runs then and sends a command of its own.
  g_callback.acceptConnects = true;
  g_callback.nestedConversation = conversation;
  EXPECT_TRUE(KvtDdeCommand(m_instance, conversation, "[visit Testprogramm]", 0));
  EXPECT_EQ(g_callback.nestedCommands, 1);
  EXPECT_FALSE(g_callback.nestedResult);
  g_callback.nestedConversation = nullptr;
  EXPECT_TRUE(KvtDdeCommand(m_instance, conversation, "[next]", 0));
  EXPECT_EQ(Logged("Live Plotting", "execute"), (DdeExecLines{"execute 21 [visit Testprogramm]", "execute 7 [next]"}));
}

TEST_F(DdeUtilities, KvtDdeCommandGivesUpAfterTenSeconds) {
  Initialise();
  StartPartner("stumm");
  HCONV conversation = KvtDdeConnect(m_instance, nullptr, "stumm", "system", FALSE, 0);
  ASSERT_NE(conversation, nullptr);
  // The partner answers only once the test lets it take this mutex, long after the command gave up.
  HANDLE hold = CreateMutex(nullptr, TRUE, "stumm-haelt");
  ASSERT_NE(hold, nullptr);
  const DWORD sent = FreezeClock();
  // Once the partner has the command, the clock goes to a millisecond before the time-out, and once the wait
  // has taken that step (on the waiting thread itself, which looks at the clock after each), to the time-out.
  // A wait that never gives up is ended a minute of the clock later, so that the test fails instead of hanging.
  const DWORD self = GetCurrentThreadId();
  std::atomic<int> steps{0};
  std::atomic<bool> returned{false};
  bool waitingBeforeTheTimeOut = false;
  std::thread advancer([&] {
    Await([&] { return !Logged("stumm", "execute").empty(); });
    platform::PostThreadCall(self, [&] {
      m_clock.Advance(9999);
      ++steps;
    });
    Await([&] { return steps == 1; });
    platform::PostThreadCall(self, [&] {
      waitingBeforeTheTimeOut = platform::IsModalLoopActive();
      m_clock.Advance(1);
      ++steps;
    });
    if (!Await([&] { return returned.load(); })) platform::PostThreadCall(self, [&] { m_clock.Advance(60000); });
  });
  EXPECT_FALSE(KvtDdeCommand(m_instance, conversation, "[hang stumm-haelt]", 0));
  const DWORD waited = GetTickCount() - sent;
  returned = true;
  advancer.join();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  // Given up at the time-out, not before: the partner's late answer would have been an acknowledgement.
  EXPECT_TRUE(waitingBeforeTheTimeOut);
  EXPECT_EQ(waited, 10000u);
  EXPECT_EQ(Logged("stumm", "execute"), DdeExecLines{"execute 19 [hang stumm-haelt]"});
  platform::SetClock(nullptr);
  ReleaseMutex(hold);
  CloseHandle(hold);
}

TEST_F(DdeUtilities, KvtDdeInitializeLeavesNoInstanceWhenItFails) {
  const platform::DdeObjectCounts before = platform::DdeObjectCountsForTesting();
  // The failures come from the runtime folder, where the platform keeps the services' endpoints. A runtime
  // folder whose platform folder is a file: no instance can be made.
  const std::string broken = m_folder / "kaputt";
  ASSERT_TRUE(CreateDirectory(broken.c_str(), nullptr));
  testsupport::WriteBytes(broken + "/quilmara-run", "");
  // A runtime folder so deep that no endpoint fits the system's limit of a socket name: the instance is made,
  // the service cannot be registered.
  const size_t depth = m_folder.path().size() + 1 + std::string("/quilmara-run/ipc").size();
  const std::string deep = m_folder / std::string(depth < 100 ? 100 - depth : 1, 'd');
  ASSERT_TRUE(CreateDirectory(deep.c_str(), nullptr));
  for (const std::string& runtime : {broken, deep}) {
    SCOPED_TRACE(runtime);
    testsupport::ScopedVariable folder("XDG_RUNTIME_DIR", runtime);
    DWORD instance = 77;
    EXPECT_FALSE(KvtDdeInitialize(instance, TestCallback, "Korvanta Reviewer"));
    EXPECT_EQ(instance, 0u);
    ExpectNothingLeft(before);
  }

  DWORD instance = 0;
  ASSERT_TRUE(KvtDdeInitialize(instance, TestCallback, "Korvanta Reviewer"));
  EXPECT_NE(instance, 0u);
  EXPECT_EQ(platform::DdeObjectCountsForTesting().instances, before.instances + 1);
  KvtDdeClose(instance, nullptr);
  EXPECT_EQ(DdeGetLastError(instance), static_cast<UINT>(DMLERR_DLL_NOT_INITIALIZED));
  ExpectNothingLeft(before);
}

TEST_F(DdeUtilities, KvtDdeCloseEndsTheConversationAndTheInstance) {
  Initialise();
  StartPartner("Live Plotting");
  HCONV conversation = KvtDdeConnect(m_instance, nullptr, "Live Plotting", "system", FALSE, 0);
  ASSERT_NE(conversation, nullptr);
  KvtDdeClose(m_instance, conversation);
  EXPECT_EQ(DdeGetLastError(m_instance), static_cast<UINT>(DMLERR_DLL_NOT_INITIALIZED));
  m_instance = 0;
  EXPECT_TRUE(Await([&] { return !Logged("Live Plotting", "disconnect").empty(); }));
}

}  // namespace
