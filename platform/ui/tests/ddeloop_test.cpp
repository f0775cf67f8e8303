// DDE on the UI thread: callbacks come through the toolkit's event loop, and a synchronous transaction
// keeps the thread's timers going while it waits.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/dde.h"
#include "platform/base/modalloop.h"
#include "testsupport/buildtree.h"
#include "uifixture.h"

// Opens a DDE conversation from this thread to itself, then one with a second process that stalls,
// and checks that commands are acknowledged, time out and disconnect while the thread stays live.
// Serve notes what arrives in the file's globals, and the test reads them after each step. The
// order matters: the service is registered before the first connect, and the helper reports that
// it is up before the second.
extern char** environ;

namespace {

// Must start at zero: DdeInitialize takes a nonzero value as an existing instance to reinitialize.
DWORD g_inst = 0;
bool g_confirmed = false;
// The self conversation stays open until DdeUninitialize, so a count of 1 before that is the
// killed partner's.
int g_disconnects = 0;
std::string g_executed;

HDDEDATA CALLBACK Serve(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(1);
    case XTYP_CONNECT_CONFIRM:
      g_confirmed = true;
      return nullptr;
    case XTYP_DISCONNECT:
      ++g_disconnects;
      return nullptr;
    case XTYP_EXECUTE:
      // Reading the data as a C string relies on the sender including the terminator, as Execute
      // does.
      g_executed = reinterpret_cast<const char*>(DdeAccessData(data, nullptr));
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    default:
      return nullptr;
  }
}

class TimerWnd : public CWnd {
 public:
  int ticks = 0;
  int ticksInModalLoop = 0;
  afx_msg void OnTimer(UINT_PTR) {
    ++ticks;
    // Equal counts at the end prove that every tick came during the transaction's wait.
    ticksInModalLoop += platform::IsModalLoopActive();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TimerWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class DdeOnUiThread : public UiTest {};

// Returns null when the command is not acknowledged within the timeout, given in milliseconds; the
// reason is then in DdeGetLastError.
HDDEDATA Execute(HCONV conv, const char* text, DWORD timeout) {
  return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text)),
                              static_cast<DWORD>(std::strlen(text) + 1), conv, nullptr, CF_TEXT, XTYP_EXECUTE, timeout,
                              nullptr);
}

TEST_F(DdeOnUiThread, CallbacksComeThroughTheEventLoopAndWaitsKeepTimersGoing) {
  ASSERT_EQ(DdeInitialize(&g_inst, Serve, APPCLASS_STANDARD, 0), (UINT)DMLERR_NO_ERROR);
  HSZ service = DdeCreateStringHandle(g_inst, "Korvanta Reviewer", CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(g_inst, "LivePlotting", CP_WINANSI);
  ASSERT_NE(DdeNameService(g_inst, service, nullptr, DNS_REGISTER), nullptr);
  // Server and client are this thread: the connect's wait runs the server's callback.
  HCONV self = DdeConnect(g_inst, service, topic, nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(g_confirmed);
  EXPECT_NE(Execute(self, "<REVMOVECURSOR> 5.000000", 5000), nullptr);
  EXPECT_EQ(g_executed, "<REVMOVECURSOR> 5.000000");

  // A partner that does not answer the command (until its standard input closes); the command gives up
  // after 0.3 s.
  int out[2], in[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(in), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  // Without this the helper would hold the write end of its own input and never see it close.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  const std::string program = testsupport::BuildProgram("platform_base_dde_helper");
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("Live Plotting"), nullptr};
  pid_t helper = 0;
  ASSERT_EQ(posix_spawn(&helper, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a helper that dies early ends the poll at once instead of after
  // 60 s.
  close(out[1]);
  close(in[0]);
  pollfd p{out[0], POLLIN, 0};
  char ready[16] = "";
  ASSERT_EQ(poll(&p, 1, 60000), 1);
  ASSERT_GT(read(out[0], ready, sizeof ready - 1), 0);
  close(out[0]);
  HSZ partner = DdeCreateStringHandle(g_inst, "Live Plotting", CP_WINANSI);
  HSZ reviewer = DdeCreateStringHandle(g_inst, "Korvanta Reviewer", CP_WINANSI);
  HCONV conv = DdeConnect(g_inst, partner, reviewer, nullptr);
  EXPECT_NE(conv, nullptr);

  TimerWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "timer", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // A 20 ms timer fits about 15 ticks into the 300 ms wait; asking for 3 leaves room for a slow
  // machine.
  wnd.SetTimer(1, 20, nullptr);
  EXPECT_EQ(Execute(conv, "<STALL>", 300), nullptr);
  wnd.KillTimer(1);
  EXPECT_EQ(DdeGetLastError(g_inst), (UINT)DMLERR_EXECACKTIMEOUT);
  EXPECT_GE(wnd.ticks, 3);
  EXPECT_EQ(wnd.ticksInModalLoop, wnd.ticks);
  wnd.DestroyWindow();
  // The partner's end arrives while only the event loop runs, no GetMessage involved.
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  close(in[1]);
  EXPECT_TRUE(uitest::PumpUntil([] { return g_disconnects == 1; }));
  DdeUninitialize(g_inst);
}

}  // namespace
