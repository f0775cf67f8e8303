#include "platform/base/dde.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/ipcsocket.h"
#include "platform/base/modalloop.h"
#include "platform/base/msgqueue.h"
#include "platform/base/thread.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What the test's own callback saw.
struct Seen {
  DWORD inst = 0;
  std::vector<UINT> types;
  std::vector<HCONV> disconnected;
  std::vector<std::string> advised;
  int connects = 0;
  ULONG_PTR sameInstance = 0;  // dwData2 of the last XTYP_CONNECT
  HCONV reenter = nullptr;     // an execute to this one is tried from inside the execute callback
  UINT reentryError = 0;
};
Seen g_seen;

std::string Text(DWORD inst, HSZ hsz) {
  char buffer[256] = "";
  DdeQueryString(inst, hsz, buffer, sizeof buffer, CP_WINANSI);
  return buffer;
}

HDDEDATA CALLBACK Record(UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR data2) {
  g_seen.types.push_back(type);
  if (type == XTYP_CONNECT) {
    ++g_seen.connects;
    g_seen.sameInstance = data2;
    return reinterpret_cast<HDDEDATA>(1);
  }
  if (type == XTYP_DISCONNECT) g_seen.disconnected.push_back(conv);
  if (type == XTYP_EXECUTE && g_seen.reenter) {
    BYTE text[] = "<REVMOVECURSOR> 3";
    if (!DdeClientTransaction(text, sizeof text, g_seen.reenter, nullptr, CF_TEXT, XTYP_EXECUTE, 1000, nullptr))
      g_seen.reentryError = DdeGetLastError(g_seen.inst);
  }
  if (type == XTYP_ADVDATA) {
    g_seen.advised.push_back(reinterpret_cast<const char*>(DdeAccessData(data, nullptr)));
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
  }
  return nullptr;
}

// Takes the thread's messages (which runs the DDE callbacks) until pred holds or ms pass.
bool PumpUntil(const std::function<bool()>& pred, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (Clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    usleep(2000);
  }
  return true;
}

class Dde : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A runtime folder of our own, so that services of other test programs running beside this one
    // stay out of sight.
    s_temp = new testsupport::TempFolder("ddetest");
    s_root = s_temp->path();
    setenv("XDG_RUNTIME_DIR", s_root.c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete s_temp;
    s_temp = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(DdeInitialize(&m_inst, Record, APPCLASS_STANDARD, 0), (UINT)DMLERR_NO_ERROR);
    g_seen = Seen();
    g_seen.inst = m_inst;
  }
  void TearDown() override {
    DdeUninitialize(m_inst);
    if (m_release >= 0) close(m_release);
    if (m_helper > 0) {
      kill(m_helper, SIGKILL);
      waitpid(m_helper, nullptr, 0);
    }
  }

  // Starts the partner process serving `service` and waits until it is ready. A byte written to m_release
  // ends the partner's stall (see dde_helper.cpp).
  void StartHelper(const char* service) {
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    const std::string program = testsupport::BuildProgram("platform_base_dde_helper");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(service), nullptr};
    ASSERT_EQ(posix_spawn(&m_helper, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    m_release = in[1];
    pollfd p{out[0], POLLIN, 0};
    char line[16] = "";
    ASSERT_EQ(poll(&p, 1, 60000), 1) << "the partner did not start";
    ASSERT_GT(read(out[0], line, sizeof line - 1), 0);
    close(out[0]);
    ASSERT_STREQ(line, "ready\n");
  }

  // Whether the partner process ended within ms.
  bool HelperEnded(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      if (waitpid(m_helper, nullptr, WNOHANG) == m_helper) {
        m_helper = 0;
        return true;
      }
      usleep(5000);
    }
    return false;
  }

  HSZ Str(const char* text) { return DdeCreateStringHandle(m_inst, text, CP_WINANSI); }

  HCONV Connect(const char* service, const char* topic) {
    return DdeConnect(m_inst, service ? Str(service) : nullptr, Str(topic), nullptr);
  }

  // A command as the suite sends it: the text and its terminating zero, CF_TEXT, 10 s.
  HDDEDATA Execute(HCONV conv, const char* text, DWORD timeout = 10000, DWORD* result = nullptr) {
    return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text)),
                                static_cast<DWORD>(std::strlen(text) + 1), conv, nullptr, CF_TEXT, XTYP_EXECUTE,
                                timeout, result);
  }

  std::string Request(HCONV conv, const char* item) {
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, Str(item), CF_TEXT, XTYP_REQUEST, 5000, nullptr);
    if (!data) return "<none>";
    std::string text(reinterpret_cast<const char*>(DdeAccessData(data, nullptr)));
    DdeFreeDataHandle(data);
    return text;
  }

  static testsupport::TempFolder* s_temp;
  static std::string s_root;
  DWORD m_inst = 0;
  pid_t m_helper = 0;
  int m_release = -1;
};

testsupport::TempFolder* Dde::s_temp = nullptr;
std::string Dde::s_root;

TEST_F(Dde, StringHandlesIgnoreCaseAndKeepTheFirstText) {
  HSZ first = Str("LivePlotting");
  HSZ upper = Str("LIVEPLOTTING");
  HSZ other = Str("Korvanta Reviewer");
  EXPECT_EQ(first, upper);
  EXPECT_EQ(DdeCmpStringHandles(first, upper), 0);
  EXPECT_EQ(DdeCmpStringHandles(other, first), -1);
  EXPECT_EQ(DdeCmpStringHandles(first, other), 1);
  EXPECT_EQ(Text(m_inst, upper), "LivePlotting");
  char small[5];
  EXPECT_EQ(DdeQueryString(m_inst, first, nullptr, 0, CP_WINANSI), 12u);
  EXPECT_EQ(DdeQueryString(m_inst, first, small, sizeof small, CP_WINANSI), 4u);
  EXPECT_STREQ(small, "Live");
  EXPECT_EQ(Str(""), nullptr);
  EXPECT_EQ(Str(std::string(256, 'x').c_str()), nullptr);
  EXPECT_EQ(DdeGetLastError(m_inst), (UINT)DMLERR_INVALIDPARAMETER);
  // Both references must go before the text does.
  EXPECT_TRUE(DdeFreeStringHandle(m_inst, first));
  EXPECT_EQ(Text(m_inst, upper), "LivePlotting");
  EXPECT_TRUE(DdeFreeStringHandle(m_inst, upper));
  EXPECT_EQ(DdeQueryString(m_inst, first, nullptr, 0, CP_WINANSI), 0u);
}

TEST_F(Dde, DataHandlesCopyFromOffsetsAndFreeOnce) {
  BYTE source[] = {'x', 'y', 'a', 'b', 'c', 'd'};
  HDDEDATA data = DdeCreateDataHandle(m_inst, source, 4, 2, nullptr, CF_TEXT, 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 4u);
  BYTE out[8] = {};
  EXPECT_EQ(DdeGetData(data, out, 3, 1), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "bcd");
  EXPECT_EQ(DdeGetData(data, out, 8, 4), 0u);
  DWORD size = 0;
  EXPECT_STREQ(reinterpret_cast<const char*>(DdeAccessData(data, &size)), "abcd");
  EXPECT_EQ(size, 4u);
  EXPECT_TRUE(DdeFreeDataHandle(data));
  EXPECT_FALSE(DdeFreeDataHandle(data));
  EXPECT_EQ(DdeAccessData(data, &size), nullptr);
}

TEST_F(Dde, ClientOnlyInstanceCannotOfferAService) {
  DWORD client = 0;
  ASSERT_EQ(DdeInitialize(&client, Record, APPCMD_CLIENTONLY, 0), (UINT)DMLERR_NO_ERROR);
  HSZ service = DdeCreateStringHandle(client, "Korvanta Reviewer", CP_WINANSI);
  EXPECT_EQ(DdeNameService(client, service, nullptr, DNS_REGISTER), nullptr);
  EXPECT_EQ(DdeGetLastError(client), (UINT)DMLERR_DLL_USAGE);
  DdeUninitialize(client);
}

TEST_F(Dde, ConversationWithAnotherProcess) {
  ASSERT_NO_FATAL_FAILURE(StartHelper("Live Plotting"));
  // Service names ignore case; the partner accepts its topics only, compared exactly.
  HCONV conv = Connect("live plotting", "Korvanta Reviewer");
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(Connect("Live Plotting", "LivePlotting"), nullptr);
  EXPECT_EQ(DdeGetLastError(m_inst), (UINT)DMLERR_NO_CONV_ESTABLISHED);
  EXPECT_EQ(Connect("Spectra", "system"), nullptr);
  // Without a service name any server that takes the topic answers.
  HCONV any = Connect(nullptr, "Korvanta Observer");
  ASSERT_NE(any, nullptr);
  EXPECT_TRUE(DdeDisconnect(any));

  struct Case {
    const char* command;
    bool accepted;
    UINT error;
    DWORD flags;
  } cases[] = {
      {"<REVMOVECURSOR> 12.500000", true, DMLERR_NO_ERROR, DDE_FACK},
      {"[ReadOnly][open(\"C:\\Daten\\R\xFC"
       "cken.sig\")]",
       true, DMLERR_NO_ERROR, DDE_FACK},
      {"<BUSY>", false, DMLERR_BUSY, DDE_FBUSY},
      {"<REJECT>", false, DMLERR_NOTPROCESSED, 0},
  };
  std::string last;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    DWORD flags = 0xFFFF;
    EXPECT_EQ(Execute(conv, c.command, 10000, &flags) != nullptr, c.accepted);
    EXPECT_EQ(DdeGetLastError(m_inst), c.error);
    EXPECT_EQ(flags, c.flags);
    if (c.accepted) last = c.command;
    // The text arrived byte for byte, Windows-1252 letters included.
    EXPECT_EQ(Request(conv, "LAST"), last);
  }
  EXPECT_EQ(Request(conv, "$LP$EXECUTE$RESULT"), "<none>");
  EXPECT_EQ(DdeGetLastError(m_inst), (UINT)DMLERR_NOTPROCESSED);

  // An advise loop: each poke of the value comes back as advise data while the link stands.
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, Str("OTHER"), CF_TEXT, XTYP_ADVSTART, 5000, nullptr), nullptr);
  ASSERT_NE(DdeClientTransaction(nullptr, 0, conv, Str("VALUE"), CF_TEXT, XTYP_ADVSTART, 5000, nullptr), nullptr);
  BYTE value[] = "42";
  ASSERT_NE(DdeClientTransaction(value, 3, conv, Str("VALUE"), CF_TEXT, XTYP_POKE, 5000, nullptr), nullptr);
  // The partner posted the advise before it answered the poke, so the data is here already.
  EXPECT_EQ(g_seen.advised, std::vector<std::string>{"42"});
  ASSERT_NE(DdeClientTransaction(nullptr, 0, conv, Str("VALUE"), CF_TEXT, XTYP_ADVSTOP, 5000, nullptr), nullptr);
  BYTE next[] = "43";
  ASSERT_NE(DdeClientTransaction(next, 3, conv, Str("VALUE"), CF_TEXT, XTYP_POKE, 5000, nullptr), nullptr);
  EXPECT_EQ(Request(conv, "VALUE"), "43");
  EXPECT_EQ(g_seen.advised.size(), 1u);

  // The partner ends when it sees the disconnect.
  EXPECT_TRUE(DdeDisconnect(conv));
  EXPECT_TRUE(HelperEnded(60000));
  EXPECT_EQ(Execute(conv, "<LATE>"), nullptr);
  EXPECT_EQ(DdeGetLastError(m_inst), (UINT)DMLERR_NO_CONV_ESTABLISHED);
}

TEST_F(Dde, KilledPartnerBringsDisconnectAndItsEndpointIsCleanedUp) {
  ASSERT_NO_FATAL_FAILURE(StartHelper("Korvanta Reviewer"));
  HCONV conv = Connect("Korvanta Reviewer", "system");
  ASSERT_NE(conv, nullptr);
  ASSERT_EQ(kill(m_helper, SIGKILL), 0);
  ASSERT_EQ(waitpid(m_helper, nullptr, 0), m_helper);
  m_helper = 0;
  EXPECT_TRUE(PumpUntil([&] { return !g_seen.disconnected.empty(); }, 5000));
  EXPECT_EQ(g_seen.disconnected, std::vector<HCONV>{conv});
  EXPECT_EQ(Execute(conv, "<REVMOVECURSOR> 1"), nullptr);
  // The dead process's endpoint file is still there until someone finds it refusing.
  std::string folder;
  ASSERT_TRUE(platform::ipc::EndpointFolder(&folder));
  auto endpoints = [&] {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  };
  EXPECT_EQ(endpoints(), 1);
  EXPECT_EQ(Connect("Korvanta Reviewer", "system"), nullptr);
  EXPECT_EQ(endpoints(), 0);
}

TEST_F(Dde, ExecuteToAStalledPartnerTimesOutWhileTheQueueIsServed) {
  ASSERT_NO_FATAL_FAILURE(StartHelper("Live Plotting"));
  HCONV conv = Connect("Live Plotting", "Korvanta Reviewer");
  ASSERT_NE(conv, nullptr);

  struct Counter : platform::WindowMessageDispatcher {
    int windowMessages = 0;
    LRESULT Dispatch(const MSG&) override { return ++windowMessages; }
  } dispatcher;
  platform::SetWindowMessageDispatcher(&dispatcher);
  const DWORD self = GetCurrentThreadId();
  int calls = 0, callsInModalLoop = 0;
  // Another thread's calls and messages wait in the queue when the transaction starts.
  std::thread poster([&] {
    PostThreadMessage(self, WM_APP + 7, 1, 2);
    for (int i = 0; i < 3; ++i) {
      platform::PostThreadCall(self, [&] {
        ++calls;
        callsInModalLoop += platform::IsModalLoopActive();
      });
      platform::PostQueuedMessage(self, MSG{reinterpret_cast<HWND>(0x1234), WM_APP, 0, 0, 0, {0, 0}});
    }
  });
  poster.join();
  // The partner stalls until released, so only the time-out can end this wait.
  const auto start = Clock::now();
  DWORD flags = 0xFFFF;
  EXPECT_EQ(Execute(conv, "<STALL>", 300, &flags), nullptr);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  platform::SetWindowMessageDispatcher(nullptr);
  EXPECT_EQ(DdeGetLastError(m_inst), (UINT)DMLERR_EXECACKTIMEOUT);
  EXPECT_EQ(flags, 0u);
  EXPECT_GE(waited, 300);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(callsInModalLoop, calls);
  EXPECT_GT(dispatcher.windowMessages, 0);
  EXPECT_FALSE(platform::IsModalLoopActive());
  // The message posted to the thread itself waited for the thread's own loop.
  MSG msg;
  bool kept = false;
  while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
    kept |= msg.message == WM_APP + 7 && msg.wParam == 1 && msg.lParam == 2;
  EXPECT_TRUE(kept);
  // The late answer to the stalled command does not stand in for the next one's.
  ASSERT_EQ(write(m_release, "x", 1), 1);
  EXPECT_NE(Execute(conv, "<REVMOVECURSOR> 2"), nullptr);
  EXPECT_EQ(Request(conv, "LAST"), "<REVMOVECURSOR> 2");
}

TEST_F(Dde, SelfConversationAndReentrancy) {
  // Server and client are this thread: the server's callbacks run inside the client's waits.
  HSZ service = Str("Korvanta Observer");
  ASSERT_NE(DdeNameService(m_inst, service, nullptr, DNS_REGISTER), nullptr);
  HCONV conv = Connect("Korvanta Observer", "LivePlotting");
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(g_seen.connects, 1);
  EXPECT_EQ(g_seen.sameInstance, (ULONG_PTR)TRUE);
  EXPECT_TRUE(PumpUntil([&] { return g_seen.types.size() >= 2; }, 1000));
  EXPECT_EQ(g_seen.types[1], (UINT)XTYP_CONNECT_CONFIRM);
  // Record answers 0 to executes: not processed.
  EXPECT_EQ(Execute(conv, "<LPPLACEMENT> 1,2,3#"), nullptr);
  EXPECT_EQ(DdeGetLastError(m_inst), (UINT)DMLERR_NOTPROCESSED);
  EXPECT_EQ(g_seen.types.back(), (UINT)XTYP_EXECUTE);
  // A synchronous transaction from inside a callback is refused, not nested.
  g_seen.reenter = conv;
  EXPECT_EQ(Execute(conv, "<REVMOVECURSOR> 2"), nullptr);
  g_seen.reenter = nullptr;
  EXPECT_EQ(g_seen.reentryError, (UINT)DMLERR_REENTRANCY);
  // An instance may refuse its own connect requests without asking its callback.
  DWORD same = m_inst;
  ASSERT_EQ(DdeInitialize(&same, Record, APPCLASS_STANDARD | CBF_FAIL_SELFCONNECTIONS, 0), (UINT)DMLERR_NO_ERROR);
  EXPECT_EQ(Connect("Korvanta Observer", "LivePlotting"), nullptr);
  EXPECT_EQ(g_seen.connects, 1);
  EXPECT_TRUE(DdeNameService(m_inst, nullptr, nullptr, DNS_UNREGISTER));
  EXPECT_EQ(Connect("Korvanta Observer", "LivePlotting"), nullptr);
  // The server side of the self conversation sees the client leave.
  g_seen.disconnected.clear();
  EXPECT_TRUE(DdeDisconnect(conv));
  EXPECT_TRUE(PumpUntil([&] { return g_seen.disconnected.size() == 1; }, 2000));
  EXPECT_NE(g_seen.disconnected[0], conv);
}

// A client that speaks the protocol by hand, with plain system calls (it runs after fork): sends a
// connect request for the topic and reports whether an answer came back before the end of the stream.
bool RawConnectAnswered(const std::string& path, const std::string& service, const std::string& topic) {
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  std::string payload(1, '\x01');
  for (const std::string* field : {&service, &topic}) {
    const uint32_t n = static_cast<uint32_t>(field->size());
    payload.append(reinterpret_cast<const char*>(&n), 4).append(*field);
  }
  payload.append(8, '\0');  // process id and instance: none of this process
  const uint32_t length = static_cast<uint32_t>(payload.size());
  std::string frame = std::string(reinterpret_cast<const char*>(&length), 4) + payload;
  if (send(s, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return false;
  pollfd p{s, POLLIN, 0};
  char answer[64];
  return poll(&p, 1, 3000) == 1 && recv(s, answer, sizeof answer, 0) > 4;
}

bool RefuseEveryone(int) { return false; }

TEST_F(Dde, ConnectionsFromOtherUsersAreRefused) {
  HSZ service = Str("Korvanta Reviewer");
  ASSERT_NE(DdeNameService(m_inst, service, nullptr, DNS_REGISTER), nullptr);

  // Without the rights to be someone else, a failing peer check stands in for the foreign user.
  platform::ipc::SetPeerCheckForTesting(RefuseEveryone);
  EXPECT_EQ(Connect("Korvanta Reviewer", "LivePlotting"), nullptr);
  platform::ipc::SetPeerCheckForTesting(nullptr);
  EXPECT_EQ(g_seen.connects, 0);
  HCONV own = Connect("Korvanta Reviewer", "LivePlotting");
  EXPECT_NE(own, nullptr);
  EXPECT_EQ(g_seen.connects, 1);
  DdeDisconnect(own);

  if (geteuid() != 0) return;
  // As root: a child that became `nobody` connects for real. The folders are opened for passing
  // through and the socket for connecting, so that only the credential check stands in its way.
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::string folder;
  ASSERT_TRUE(platform::ipc::EndpointFolder(&folder));
  const std::string runtime = folder.substr(0, folder.rfind('/'));
  const auto endpoints = platform::ipc::Endpoints("dde.");
  ASSERT_EQ(endpoints.size(), 1u);
  for (const std::string& path : {s_root, runtime, folder}) chmod(path.c_str(), 0711);
  chmod(endpoints[0].c_str(), 0777);
  struct Case {
    bool becomeNobody;
    bool answered;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.becomeNobody ? "nobody" : "root");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.becomeNobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
        _exit(2);
      _exit(RawConnectAnswered(endpoints[0], "Korvanta Reviewer", "LivePlotting") ? 1 : 0);
    }
    int status = 0;
    // Pump while the child waits, so that a connect that got through is answered.
    EXPECT_TRUE(PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.answered ? 1 : 0);
  }
  for (const std::string& path : {s_root, runtime, folder}) chmod(path.c_str(), 0700);
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(g_seen.connects, 2);  // the one from root only
}

}  // namespace
