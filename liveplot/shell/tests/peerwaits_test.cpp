// The trend program beside its peer, started in this process: the peer's commands that arrive while the
// program waits for the peer to take its own cursor time (a review program of the test's on a thread of its
// own), the reviewer start's automatic refresh, the end of the link, what the observer start leaves of the
// log-on password and which password the recorder's log-on takes, and the observer's failed open; and the
// browse edition's start on a program folder that cannot be written.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "liveplot/shell/remotecommand.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/dde.h"
#include "platform/base/msgqueue.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/thread.h"
#include "platform/base/userfolders.h"
#include "platform/base/winprocess.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "recorderlogon.h"
#include "shelltest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/ddeexec.h"

namespace {

using shelltest::ShellTest;

// A window of the test's thread that tells another thread when a message posted to it came: every message
// the thread had queued before it has been handled by then.
class Sentinel : public CWnd {
 public:
  Sentinel() { EXPECT_TRUE(CreateEx(0, nullptr, "Wache", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)); }
  ~Sentinel() override { DestroyWindow(); }
  // From another thread: posts the message and waits until the test's thread has handled it.
  void AwaitQueueHandled() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_handled = false;
    ::PostMessage(m_hWnd, kMessage, 0, 0);
    m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_handled; });
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kMessage) return CWnd::WindowProc(message, wParam, lParam);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handled = true;
    m_changed.notify_all();
    return 0;
  }

 private:
  static constexpr UINT kMessage = WM_USER + 77;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_handled = false;
};

// The review program on a thread of its own: it serves "Korvanta Reviewer" on the topic "LivePlotting" and
// holds the peer conversation with the trend program's service. When the trend program's cursor time
// reaches it, it first sends the texts it was given over the peer conversation, each acknowledged, waits
// until the trend program's thread has handled what those queued, and only then takes the cursor time: the
// trend program waits for it all that while.
class ReviewProgram {
 public:
  ReviewProgram() {
    m_thread = std::thread([this] { Run(); });
    EXPECT_TRUE(uitest::PumpUntil([this] { return m_threadId.load() != 0; }, 20000));
  }
  ~ReviewProgram() {
    if (m_threadId) platform::PostThreadCall(m_threadId, [] { PostQuitMessage(0); });
    // The trend program serves the end of the peer conversation.
    uitest::PumpUntil([this] { return m_ended.load(); }, 20000);
    m_thread.join();
  }
  bool Serving() const { return m_instance != 0; }
  // Opens the peer conversation (the trend program serves it meanwhile).
  bool Connect() {
    std::atomic<bool> done{false};
    platform::PostThreadCall(m_threadId, [this, &done] {
      m_peer = DdeConnect(m_client, DdeCreateStringHandle(m_client, "Live Plotting", CP_WINANSI),
                          DdeCreateStringHandle(m_client, "Korvanta Reviewer", CP_WINANSI), nullptr);
      done = true;
    });
    EXPECT_TRUE(uitest::PumpUntil([&] { return done.load(); }, 20000));
    return m_peer != nullptr;
  }
  // A text sent on a conversation opened for it alone beside the peer conversation, and whether the trend
  // program took it.
  bool SendOnAnotherConversation(const std::string& text) {
    std::atomic<bool> done{false};
    bool taken = false;
    platform::PostThreadCall(m_threadId, [&] {
      HCONV other = DdeConnect(m_client, DdeCreateStringHandle(m_client, "Live Plotting", CP_WINANSI),
                               DdeCreateStringHandle(m_client, "Korvanta Reviewer", CP_WINANSI), nullptr);
      DWORD result = 0;
      taken = other && DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                            static_cast<DWORD>(text.size() + 1), other, nullptr, CF_TEXT, XTYP_EXECUTE,
                                            10000, &result) != nullptr;
      if (other) DdeDisconnect(other);
      done = true;
    });
    EXPECT_TRUE(uitest::PumpUntil([&] { return done.load(); }, 20000));
    return taken;
  }
  // Ends the peer conversation, as the review program does when it goes.
  void EndPeerConversation() {
    std::atomic<bool> done{false};
    platform::PostThreadCall(m_threadId, [this, &done] {
      if (m_peer) DdeDisconnect(m_peer);
      m_peer = nullptr;
      done = true;
    });
    EXPECT_TRUE(uitest::PumpUntil([&] { return done.load(); }, 20000));
  }
  // The texts sent while the next cursor time waits; what reached this program.
  void SendWhileWaiting(std::vector<std::string> texts, Sentinel* sentinel) {
    m_during = std::move(texts);
    m_sentinel = sentinel;
  }
  std::vector<std::string> Received() const { return m_received; }
  std::vector<bool> Answers() const { return m_answers; }
  // The trend program ended its conversation with this program.
  bool Disconnected() const { return m_disconnected.load(); }

 private:
  static ReviewProgram* s_self;

  HSZ Handle(const char* text) { return DdeCreateStringHandle(m_instance, text, CP_WINANSI); }

  static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ topic, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    ReviewProgram* self = s_self;
    if (!self) return nullptr;
    if (type == XTYP_CONNECT) {
      char name[64] = {};
      DdeQueryString(self->m_instance, topic, name, sizeof name, CP_WINANSI);
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(std::string(name) == "LivePlotting"));
    }
    if (type == XTYP_DISCONNECT) self->m_disconnected = true;
    if (type != XTYP_EXECUTE) return nullptr;
    DWORD size = 0;
    const LPBYTE bytes = DdeAccessData(data, &size);
    const std::string text(reinterpret_cast<const char*>(bytes), size ? size - 1 : 0);
    DdeUnaccessData(data);
    self->m_received.push_back(text);
    for (const std::string& sent : self->m_during) {
      DWORD result = 0;
      self->m_answers.push_back(DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(sent.c_str())),
                                                     static_cast<DWORD>(sent.size() + 1), self->m_peer, nullptr,
                                                     CF_TEXT, XTYP_EXECUTE, 10000, &result) != nullptr);
    }
    if (!self->m_during.empty() && self->m_sentinel) self->m_sentinel->AwaitQueueHandled();
    self->m_during.clear();
    return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
  }

  void Run() {
    s_self = this;
    DWORD instance = 0;
    if (DdeInitialize(&instance, Callback, APPCLASS_STANDARD, 0) == DMLERR_NO_ERROR) {
      m_instance = instance;
      DdeNameService(instance, Handle("Korvanta Reviewer"), nullptr, DNS_REGISTER);
    }
    // The peer conversation is a client's of its own: an instance sends nothing from inside its callback.
    DWORD client = 0;
    DdeInitialize(&client, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA { return nullptr; },
                  APPCMD_CLIENTONLY, 0);
    m_client = client;
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    m_threadId = GetCurrentThreadId();
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    if (m_peer) DdeDisconnect(m_peer);
    if (m_client) DdeUninitialize(m_client);
    if (m_instance) DdeUninitialize(m_instance);
    s_self = nullptr;
    m_ended = true;
  }

  std::thread m_thread;
  std::atomic<DWORD> m_threadId{0};
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_disconnected{false};
  DWORD m_instance = 0;
  DWORD m_client = 0;
  HCONV m_peer = nullptr;
  // Touched by the program's thread only while the test's thread waits for it.
  std::vector<std::string> m_during;
  Sentinel* m_sentinel = nullptr;
  std::vector<std::string> m_received;
  std::vector<bool> m_answers;
};

ReviewProgram* ReviewProgram::s_self = nullptr;

class PeerWaits : public ShellTest {
 protected:
  void TearDown() override {
    for (const char* name : {"REVDOCCHANGE", "REVMOVECURSOR"}) CLivePlotApp::SetRemoteHandler(name, nullptr);
    ShellTest::TearDown();
    if (CLivePlotApp::GetDdeInstance()) KvtDdeClose(CLivePlotApp::GetDdeInstance(), CLivePlotApp::GetDdeConversation());
    CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  }
  // The review program's start of the trend program on the recording, the offer of the graph list taken
  // off the queue.
  void StartOn(const std::string& sig) {
    ASSERT_TRUE(Start(("/V /F:\"" + sig + "\" /W:\"C:\\R\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#").c_str()));
    ASSERT_NE(Document(), nullptr);
    MSG offer = {};
    ASSERT_TRUE(PeekMessage(&offer, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  }
};

TEST_F(PeerWaits, CommandsThatArriveWhileTheCursorTimeIsSentWaitOrRunAsTheyChange) {
  struct Case {
    std::vector<std::string> during;
    std::vector<std::string> inTheSend;
    std::vector<std::string> afterIt;
  };
  const Case cases[] = {
      // A document change waits for the send to return, and the cursor queued behind it waits behind it.
      {{"<REVDOCCHANGE> \"EMPTY\" \"/r/b.SIG\"", "<REVMOVECURSOR> 2.5"},
       {},
       {"REVDOCCHANGE| \"EMPTY\" \"/r/b.SIG\"", "REVMOVECURSOR| 2.5"}},
      // A cursor alone moves at once, inside the wait.
      {{"<REVMOVECURSOR> 3.5"}, {"REVMOVECURSOR| 3.5"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.during.front());
    TearDown();
    SetUp();
    ReviewProgram review;
    ASSERT_TRUE(review.Serving());
    StartOn(MakeRecording(30));
    ASSERT_NE(CLivePlotApp::GetDdeConversation(), nullptr) << "the start connects to the review program";
    ASSERT_TRUE(review.Connect());
    // The handlers' doubles record what ran, and whether the send was still waiting then.
    bool sending = false;
    std::vector<std::string> inTheSend, afterIt;
    for (const char* name : {"REVDOCCHANGE", "REVMOVECURSOR"}) {
      const std::string word = name;
      CLivePlotApp::SetRemoteHandler(name, [&, word](CLivePlotApp&, const CString& arguments) {
        (sending ? inTheSend : afterIt).push_back(word + "|" + arguments.GetString());
      });
    }
    Sentinel sentinel;
    review.SendWhileWaiting(c.during, &sentinel);
    sending = true;
    Document()->SendMoveCursor(CSTimeSpan(12.0));
    sending = false;
    EXPECT_EQ(review.Received(), std::vector<std::string>{"<LPMOVECURSOR> 12.000000#"});
    EXPECT_EQ(review.Answers(), std::vector<bool>(c.during.size(), true));
    EXPECT_EQ(inTheSend, c.inTheSend);
    EXPECT_TRUE(afterIt.empty());
    // What waited runs at the next try of timer 3, in its order.
    clock.Advance(50);
    uitest::PumpMessages();
    EXPECT_EQ(afterIt, c.afterIt);
    EXPECT_TRUE(app->GetCommandQueue().empty());
  }
}

TEST_F(PeerWaits, OnlyThePeerConversationIsServedAndNothingIsSentOnceThePeerEndedItsConversation) {
  ReviewProgram review;
  ASSERT_TRUE(review.Serving());
  StartOn(MakeRecording(30));
  ASSERT_TRUE(review.Connect());
  std::vector<std::string> ran;
  CLivePlotApp::SetRemoteHandler("REVMOVECURSOR", [&](CLivePlotApp&, const CString& arguments) {
    ran.push_back(arguments.GetString());
  });
  // A second conversation is confirmed, and its executes get 0.
  EXPECT_FALSE(review.SendOnAnotherConversation("<REVMOVECURSOR> 4"));
  uitest::PumpMessages();
  EXPECT_TRUE(ran.empty());
  Document()->SendMoveCursor(CSTimeSpan(1.0));
  EXPECT_EQ(review.Received(), std::vector<std::string>{"<LPMOVECURSOR> 1.000000#"});
  // The peer's disconnect ends the program's own conversation: no notice goes out from then on.
  review.EndPeerConversation();
  ASSERT_TRUE(uitest::PumpUntil([] { return CLivePlotApp::GetDdeConversation() == nullptr; }, 20000));
  Document()->SendMoveCursor(CSTimeSpan(2.0));
  Frame()->SendCloseCommand();
  EXPECT_EQ(review.Received(), std::vector<std::string>{"<LPMOVECURSOR> 1.000000#"});
}

TEST_F(PeerWaits, TheReviewersStartRefreshesTheDocumentWithThePeriodOfItsProfile) {
  const std::string sig = MakeRecording(30);
  const CString profile = CLivePlotApp::GetProfilePath();
  ASSERT_TRUE(WritePrivateProfileString("Auto Refresh", "Is Checked", "1", profile));
  ASSERT_TRUE(WritePrivateProfileString("Auto Refresh", "Interval", "2", profile));
  StartOn(sig);
  // The refresh reads the recording again once its status file changed.
  const std::string status = sig.substr(0, sig.size() - 4) + ".STS";
  ASSERT_TRUE(std::filesystem::exists(status));
  std::filesystem::last_write_time(status, std::filesystem::last_write_time(status) + std::chrono::hours(1));
  const UINT opens = Document()->GetSigFileManager()->GetOpenCount();
  clock.Advance(119999);
  uitest::PumpMessages();
  EXPECT_EQ(Document()->GetSigFileManager()->GetOpenCount(), opens);
  clock.Advance(1);
  uitest::PumpMessages();
  EXPECT_GT(Document()->GetSigFileManager()->GetOpenCount(), opens);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PeerWaits, TheEndOfAPeerStartClosesTheOwnConversationAndTheInstance) {
  ReviewProgram review;
  ASSERT_TRUE(review.Serving());
  ASSERT_TRUE(Start("/V /F:\"\" /W:\"C:\\R\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#"));
  ASSERT_NE(CLivePlotApp::GetDdeInstance(), 0u);
  ASSERT_NE(CLivePlotApp::GetDdeConversation(), nullptr);
  app->ExitInstance();
  EXPECT_EQ(CLivePlotApp::GetDdeInstance(), 0u);
  EXPECT_EQ(CLivePlotApp::GetDdeConversation(), nullptr);
  EXPECT_TRUE(uitest::PumpUntil([&] { return review.Disconnected(); }, 20000));
  // The service is gone with the instance: the peer finds none.
  EXPECT_FALSE(review.Connect());
}

TEST_F(PeerWaits, TheObserversPasswordIsGoneBeforeAProgramIsStartedAndAFailedOpenShowsItsMessageAlone) {
  const std::string sig = MakeRecording(30);
  const CString line = ("/O:\"REG\" /F:\"" + sig + "\" /W:\"C:\\Obs\\EMPTY\" /S:1 /L:0 /T:0 /R:8 /B:6 /U:ana /P: /D:LAB#").c_str();
  {
    testsupport::ScopedVariable secret("QUILMARA_LIVEPLOT_PASSWORD", "Geheim-7x");
    ASSERT_TRUE(Start(line));
    EXPECT_EQ(app->GetLogonPassword(), "Geheim-7x");
    // A program the trend program starts from now on inherits its environment without the password.
    const std::string out = folder / "environ.txt";
    std::string command = "/bin/sh -c \"cat /proc/self/environ > '" + out + "'\"";
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcess(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    const std::string environment = testsupport::ReadBytes(out);
    EXPECT_NE(environment.find("HOME="), std::string::npos);
    EXPECT_EQ(environment.find("Geheim-7x"), std::string::npos);
    EXPECT_EQ(environment.find("QUILMARA_LIVEPLOT_PASSWORD"), std::string::npos);
  }
  TearDown();
  SetUp();
  // The recorder's recording cannot be opened: the message stands alone, the frame not shown yet.
  CString shown;
  BOOL frameVisible = TRUE;
  uitest::OnDialogCaption(shelltest::kCaption, [&](uitest::DialogDriver& d) {
    shown = d.Text(101);
    frameVisible = Frame() && Frame()->IsWindowVisible();
    d.Click(KVID_OK);
  });
  EXPECT_FALSE(Start("/O:\"REG\" /F:\"/nicht/da.SIG\" /W:\"C:\\Obs\\EMPTY\" /S:1 /L:0 /T:0 /R:8 /B:6#"));
  EXPECT_EQ(shown, "SIG Datei kann nicht ge\xF6" "ffnet werden!");
  EXPECT_FALSE(frameVisible);
  EXPECT_EQ(app->ExitInstance(), 1);
}

TEST_F(PeerWaits, TheRecordersLogOnTakesThePasswordOfTheStartsEnvironmentAndNotThatOfTheCommandLine) {
  shelltest::RecorderAccounts accounts;
  platform::SetIdentityProvider(&accounts);
  const std::string sig = MakeRecording(30);
  struct Case {
    const char* onTheLine;
    const char* inTheEnvironment;
    bool loggedOn;
  };
  static std::vector<int> ends;
  for (const Case& c : {Case{"", "pw", true}, Case{"pw", nullptr, false}}) {
    SCOPED_TRACE(c.loggedOn);
    TearDown();
    SetUp();
    shelltest::PutRightsCache();
    std::unique_ptr<testsupport::ScopedVariable> secret;
    if (c.inTheEnvironment) secret = std::make_unique<testsupport::ScopedVariable>("QUILMARA_LIVEPLOT_PASSWORD", c.inTheEnvironment);
    ASSERT_TRUE(Start(("/O:\"REG\" /F:\"" + sig + "\" /W:\"C:\\Obs\\EMPTY\" /S:1 /L:0 /T:0 /R:8 /B:6 /U:bernd /P:" +
                       c.onTheLine + " /D:.#").c_str()));
    ends.clear();
    CMainFrame::SetProcessEndForTesting([](int status) { ends.push_back(status); });
    if (!c.loggedOn) AnswerBox(KVID_OK);
    // The recorder's parent message logs its user on; a failed log-on is the program's end with status 1.
    Frame()->SendMessage(CMainFrame::kParentProcess, GetCurrentProcessId(), 0);
    EXPECT_EQ(CPermissions::IsImpersonated(), c.loggedOn ? 1 : 0);
    EXPECT_EQ(ends, c.loggedOn ? std::vector<int>{} : std::vector<int>{1});
    EXPECT_EQ(boxes.size(), c.loggedOn ? 0u : 1u);
    if (c.loggedOn) RevertToSelf();
    // The standard workspace's offer of the graph list is not looked at here.
    MSG offer = {};
    while (PeekMessage(&offer, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
  }
  CPermissions::ResetProcessState();
  platform::SetIdentityProvider(nullptr);
}

// The browse edition with a recording, in a process of its own whose program folder cannot be written:
// it runs on the temporary root.
TEST(BrowseEditionStart, OnAProgramFolderThatCannotBeWrittenUsesTheTemporaryRoot) {
  testsupport::TempFolder folder{"browse-start"};
  const modulekit::KitRecording recording(folder / "BROWSE.SIG", {{30, 0}},
                                          [](UINT channel, LONG second, LONG) { return static_cast<float>(channel + second % 5); });
  ASSERT_TRUE(recording.IsWritten());
  std::string temporary;
  ASSERT_TRUE(platform::UserTemporaryFolder(&temporary));
  std::string out, errors;
  const testsupport::ChildEnd end = testsupport::RunProgram(
      {testsupport::BuildProgram("liveplot_browsestart_helper"), "0", "/D:\"" + recording.GetPath() + "\""}, &out,
      &errors, {"DISPLAY="});
  EXPECT_TRUE(end.Succeeded()) << errors;
  EXPECT_EQ(out, "run\n" + platform::SuitePath(temporary) + "Quilmara/\n");
}

}  // namespace
