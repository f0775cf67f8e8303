#include "platform/ui/remotewindows.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/ipcsocket.h"
#include "platform/ui/app.h"
#include "uifixture.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

extern char** environ;

namespace {

// A runtime folder of this test program's own, set before any window publishes itself, so that other
// programs' windows stay out of the enumeration. Kept until the process ends, which removes it.
const testsupport::TempFolder* const g_runtime = [] {
  auto* runtime = new testsupport::TempFolder("remotewnd");
  setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
  return runtime;
}();

UINT g_ping = 0;

class ReceiverWnd : public CWnd {
 public:
  std::vector<WPARAM> pings;
  afx_msg LRESULT OnPing(WPARAM w, LPARAM) {
    pings.push_back(w);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReceiverWnd, CWnd)
ON_REGISTERED_MESSAGE(g_ping, OnPing)
END_MESSAGE_MAP()

struct Found {
  std::string title;
  std::vector<std::pair<HWND, std::string>> all;
};

BOOL Collect(HWND hWnd, LPARAM param) {
  char text[128];
  GetWindowText(hWnd, text, sizeof text);
  reinterpret_cast<Found*>(param)->all.emplace_back(hWnd, text);
  return TRUE;
}

class RemoteWindows : public UiTest {
 protected:
  void SetUp() override {
    g_ping = RegisterWindowMessage("QM_REMOTE_PING");
    ASSERT_TRUE(
        m_local.CreateEx(0, nullptr, "Remote Test Local", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 80), nullptr, 0));
  }
  void TearDown() override {
    m_local.DestroyWindow();
    if (m_helper > 0) {
      kill(m_helper, SIGKILL);
      waitpid(m_helper, nullptr, 0);
    }
    UiTest::TearDown();
  }

  // Starts the other process with a window of that title; returns its id of the ping message.
  UINT StartHelper(const char* title) {
    int out[2];
    if (pipe(out) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = testsupport::BuildProgram("platform_ui_remotewnd_helper");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(title), nullptr};
    const int spawned = posix_spawn(&m_helper, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    m_out = out[0];
    fcntl(m_out, F_SETFL, O_NONBLOCK);
    std::string line;
    if (spawned != 0 || !ReadLine(&line) || line.compare(0, 6, "ready ") != 0) return 0;
    return static_cast<UINT>(std::stoul(line.substr(6)));
  }

  // The helper's next line, while this process keeps handling its messages (the helper may ask it). The
  // bound only ends a wait for a helper that died: a helper program built with the sanitizers can take
  // several seconds to start on a loaded machine.
  bool ReadLine(std::string* line) {
    bool got = uitest::PumpUntil(
        [&] {
          char c;
          while (read(m_out, &c, 1) == 1) {
            if (c == '\n') return true;
            m_pending += c;
          }
          return false;
        },
        60000);
    *line = m_pending;
    m_pending.clear();
    return got;
  }

  bool HelperEnded() {
    const bool ended = uitest::PumpUntil([&] { return waitpid(m_helper, nullptr, WNOHANG) == m_helper; }, 60000);
    if (ended) m_helper = 0;
    return ended;
  }

  ReceiverWnd m_local;
  pid_t m_helper = 0;
  int m_out = -1;
  std::string m_pending;
};

TEST_F(RemoteWindows, AnotherProcessWindowIsFoundByTitleAndReceivesCopyData) {
  const char* title = "Peer Window \xDC";  // Windows-1252 letter in the title
  ASSERT_NE(StartHelper(title), 0u);
  Found found;
  EXPECT_TRUE(EnumWindows(Collect, reinterpret_cast<LPARAM>(&found)));
  HWND remote = nullptr;
  bool sawLocal = false;
  for (auto& [h, text] : found.all) {
    if (text == title) remote = h;
    if (h == m_local.m_hWnd) sawLocal = text == "Remote Test Local";
  }
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(sawLocal);
  EXPECT_TRUE(IsWindow(remote));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(remote) + 1)));
  EXPECT_EQ(GetWindowTextLength(remote), 13);
  EXPECT_EQ(FindWindow(nullptr, "PEER WINDOW \xFC"), remote);
  EXPECT_EQ(FindWindow(nullptr, "Peer Window"), nullptr);

  BYTE bytes[] = {'A', 0, 0xFC, 0xFF};
  COPYDATASTRUCT data{81, sizeof bytes, bytes};
  EXPECT_EQ(SendMessage(remote, WM_COPYDATA, reinterpret_cast<WPARAM>(m_local.m_hWnd), reinterpret_cast<LPARAM>(&data)),
            1004);
  std::string line;
  ASSERT_TRUE(ReadLine(&line));
  // The sender's handle reached the other process as one of its remote handles, good for asking back.
  EXPECT_EQ(line, "copydata 81 4100fcff Remote Test Local");

  EXPECT_TRUE(PostMessage(remote, WM_USER + 5, 0, 0));
  ASSERT_TRUE(ReadLine(&line));
  EXPECT_EQ(line, "quit");
  EXPECT_TRUE(HelperEnded());
  // A process that ended normally took its endpoint with it.
  EXPECT_EQ(FindWindow(nullptr, title), nullptr);
  EXPECT_FALSE(IsWindow(remote));
  EXPECT_FALSE(PostMessage(remote, WM_USER + 5, 0, 0));
}

TEST_F(RemoteWindows, RegisteredMessageBroadcastReachesOtherProcessByName) {
  const UINT theirs = StartHelper("Peer Broadcast");
  ASSERT_NE(theirs, 0u);
  ASSERT_NE(theirs, g_ping) << "the ids must differ for the name to matter";
  DWORD recipients = BSM_APPLICATIONS;
  EXPECT_EQ(BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, g_ping, 7, 9), 1);
  std::string line;
  ASSERT_TRUE(ReadLine(&line));
  EXPECT_EQ(line, "ping 7 9");
  EXPECT_TRUE(uitest::PumpUntil([&] { return m_local.pings.size() == 1; }));
  EXPECT_TRUE(PostMessage(HWND_BROADCAST, g_ping, 8, 10));
  ASSERT_TRUE(ReadLine(&line));
  EXPECT_EQ(line, "ping 8 10");
  EXPECT_TRUE(uitest::PumpUntil([&] { return m_local.pings.size() == 2; }));

  // A killed process leaves its endpoint file; the next look finds it refusing and removes it.
  kill(m_helper, SIGKILL);
  waitpid(m_helper, nullptr, 0);
  m_helper = 0;
  EXPECT_EQ(FindWindow(nullptr, "Peer Broadcast"), nullptr);
  std::string folder;
  ASSERT_TRUE(platform::ipc::EndpointFolder(&folder));
  size_t others = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    others += entry.path().filename().string() != "win.p" + std::to_string(getpid());
  EXPECT_EQ(others, 0u);
}

}  // namespace
