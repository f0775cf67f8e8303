// LivePlot following a recording that a test recorder grows between two of its opens, with the program's
// own threads on the test clock: the close and the background re-open after every caught-up pass, the
// graphs checked against the re-read recording, and the commands and the close that meet a background open.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cdspectrarecord.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "modulekit.h"
#include "notingmodule.h"
#include "platform/ui/docview.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "wavestore/testsupport/nativerecording.h"
#include "workspacetest.h"

namespace livefollow {

using nativerecording::ItemSpec;

constexpr char kRecordingStartId[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";
constexpr char kPushButtonSectionId[] = "8115D6F8-FD9B-4673-AA6D-59B7369F162F";

// The acquisition program as the tests play it: it writes a recording of the module kit's channels (1-s
// records) with a recording start and a push-button section over what it wrote, and between two opens of
// the program that follows it appends records at the record count with a section over them (after a
// recording start when it begins a new section), flushes and closes the files.
class TestRecorder {
 public:
  explicit TestRecorder(std::string path)
      : m_path(std::move(path)), m_signal(modulekit::KitSignal([](UINT channel, LONG second, LONG sample) {
          return static_cast<float>(40.0 * ((second * 7 + sample * (channel + 3)) % 23) / 23.0 - 20.0 + channel);
        })) {}
  bool Start(LONG seconds, std::vector<nativerecording::GroupSpec> more = {}, std::vector<ItemSpec> items = {}) {
    std::vector<nativerecording::GroupSpec> groups = {{kRecordingStartId, "Aufzeichnungsbeginn", 0, 0, 7, 0},
                                                      {kPushButtonSectionId, "Taster", 1, 0, 7, 1}};
    groups.insert(groups.end(), more.begin(), more.end());
    items.insert(items.begin(), {ItemSpec{0, 0, 0, ""}, ItemSpec{1, 0, seconds * modulekit::kSamplesRecord - 1, ""}});
    m_records = seconds;
    return nativerecording::MakeRecording(m_path, seconds, groups, items, m_signal);
  }
  bool Grow(LONG seconds, bool newStart) {
    const LONG begin = m_records * modulekit::kSamplesRecord;
    std::vector<ItemSpec> items;
    if (newStart) items.push_back(ItemSpec{0, begin, begin, ""});
    items.push_back(ItemSpec{1, begin, begin + seconds * modulekit::kSamplesRecord - 1, ""});
    m_records += seconds;
    return nativerecording::GrowRecording(m_path, seconds, items, m_signal);
  }
  const std::string& Path() const { return m_path; }
  LONG Records() const { return m_records; }

 private:
  std::string m_path;
  nativerecording::SignalSpec m_signal;
  LONG m_records = 0;
};

// A gate for the background open: while closed, an open of the accessor that begins on another thread than
// the test's waits at its beginning. It counts the opens that reach the file layer and the most that ran at
// once.
class OpenGate {
 public:
  explicit OpenGate(CSigFileManager& manager) : m_manager(&manager), m_test(std::this_thread::get_id()) {
    manager.SetOpenHookForTesting([this](BOOL begin) {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!begin) {
        --m_running;
        return;
      }
      ++opens;
      most = std::max(most, ++m_running);
      if (std::this_thread::get_id() == m_test) return;
      m_waiting = true;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return m_open; });
      m_waiting = false;
    });
  }
  ~OpenGate() {
    if (m_manager) m_manager->SetOpenHookForTesting(nullptr);
  }
  // The accessor went with its document.
  void Forget() { m_manager = nullptr; }
  void Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  // Waits until a background open waits at the gate.
  void AwaitWaiting() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting; });
  }
  int opens = 0;
  int most = 0;

 private:
  CSigFileManager* m_manager;
  const std::thread::id m_test;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = true;
  bool m_waiting = false;
  int m_running = 0;
};

// Every value text of a module: each step's columns in order.
std::vector<std::string> AllTexts(CModule& module) {
  std::vector<std::string> texts;
  const int columns = std::max(module.GetNumValuesPerStep(), 1);
  for (int step = 0; step < module.GetDataLength(); ++step)
    for (int column = 0; column < columns; ++column) {
      CString text;
      module.GetValueText(text, static_cast<UINT>(step), column);
      texts.emplace_back(text.GetString());
    }
  return texts;
}

cdspectrarecord::Fields CdsaFields() {
  cdspectrarecord::Fields fields;
  fields.name = "CDSA C3";
  fields.label = "C3";
  fields.montageName = "Rec";
  fields.segment = 4;
  fields.high = 30;
  fields.top = 0;
  fields.height = 0.4;
  return fields;
}

class LivePlotFollow : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    recorder = std::make_unique<TestRecorder>(folder / "LIVE.SIG");
  }
  void TearDown() override {
    gate.reset();
    ShellTest::TearDown();
  }
  // The plain start, then a document that follows the recorder's recording with the named workspace, as
  // the acquisition program's start makes it; the gate on its accessor.
  CLivePlotDoc* StartFollowing(const CString& workspace) {
    EXPECT_TRUE(Start(""));
    // Nothing here is looked at: the hidden frames paint nothing (the toolkit hands the pictures of large
    // windows to threads of its own, which the thread checker cannot follow).
    Frame()->ShowWindow(SW_HIDE);
    app->GetDocTemplate()->OpenDocumentFile(nullptr);
    CMDIChildWnd* child = Frame()->MDIGetActive();
    live = child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
    EXPECT_NE(live, nullptr);
    if (!live) return nullptr;
    live->SetSigFilePath(recorder->Path().c_str());
    live->SetLiveMode(TRUE);
    EXPECT_TRUE(live->OpenSigFile());
    gate = std::make_unique<OpenGate>(*live->GetSigFileManager());
    EXPECT_TRUE(live->OpenWorkspace(workspace));
    return live;
  }
  int State() const { return live->GetSigFileManager()->GetState(); }
  // The clock moves on by `ms` and the due ticks run.
  void Tick(int ms) {
    clock.Advance(static_cast<ULONGLONG>(ms));
    uitest::PumpMessages();
  }
  // A tick that starts a pass, and its follow-up: the period asked for next.
  int Pass(int ms) {
    Tick(ms);
    EXPECT_TRUE(uitest::PumpUntil([&] { return live->IsRefreshTimerRunning() && !live->IsCalculating(); }, 20000));
    return live->GetNextPeriod();
  }
  // Passes until a follow-up closed the recording (every workspace caught up), the first after `first` ms
  // and each further one after the period asked for (at least the system's least timer period of 10 ms);
  // the periods asked for.
  std::vector<int> PassesUntilClosed(int first) {
    std::vector<int> periods;
    int wait = first;
    while (State() != 0 && periods.size() < 50) {
      periods.push_back(Pass(wait));
      wait = std::max(periods.back(), 10);
    }
    return periods;
  }
  // The tick that starts the background open, held at the gate until the returned call lets it go.
  void StartHeldReopen(int ms) {
    gate->Close();
    Tick(ms);
    gate->AwaitWaiting();
  }

  std::unique_ptr<TestRecorder> recorder;
  std::unique_ptr<OpenGate> gate;
  CLivePlotDoc* live = nullptr;
};

// The names of the workspace's trend graphs, in their places.
std::vector<std::string> TrendNames(CLPWorkspace& workspace) {
  std::vector<std::string> names;
  for (int p = 0; p < workspace.GetNumTrendGraphs(); ++p) {
    CString name;
    workspace.GetModule(workspace.GetTrendPlace(p))->GetName(name);
    names.emplace_back(name.GetString());
  }
  return names;
}

}  // namespace livefollow

using namespace livefollow;

TEST_F(LivePlotFollow, EachCaughtUpPassClosesTheRecordingAndTheNextTickReadsItAgainInTheBackground) {
  ASSERT_TRUE(recorder->Start(200));
  std::unique_ptr<CModule> cdsa = LoadModuleRecord(cdspectrarecord::Record(CdsaFields()));
  std::unique_ptr<CDedModuleCFM> cfm = workspacetest::CfmModule("CFM C4", "C4", 1, 10);
  cfm->SetPlacement(0.4, 0.4);
  std::unique_ptr<CKitModule> kit = workspacetest::KitModule("Trend EKG", "EKG", 0, 0, 0.8, 0.2);
  PutWorkspace("Live", {cdsa.get(), cfm.get(), kit.get()});
  ASSERT_NE(StartFollowing("Live"), nullptr);
  CLPWorkspace* workspace = live->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  ASSERT_EQ(workspace->GetNumTrendGraphs(), 3);

  // 200 s in live blocks of 80 records: data wait after the first two passes; the third catches up and its
  // follow-up closes the recording, keeping the timer at the workspace's interval.
  EXPECT_EQ(PassesUntilClosed(10), (std::vector<int>{100, 100, 60000}));
  EXPECT_EQ(live->GetSigFileManager()->GetSigFile(), nullptr);
  EXPECT_TRUE(live->IsRefreshTimerRunning());

  // The recorder goes on; between its looks the trend graph's channel went from the recording.
  const struct {
    LONG seconds;
    bool newStart;
    std::vector<int> periods;
  } growths[] = {{100, false, {100, 60000}}, {30, true, {60000}}};
  for (const auto& growth : growths) {
    SCOPED_TRACE(growth.seconds);
    ASSERT_TRUE(recorder->Grow(growth.seconds, growth.newStart));
    if (growth.newStart) dynamic_cast<CKitModule*>(workspace->GetModule(2))->SetSource(0, 2, "X9");
    StartHeldReopen(60000);
    EXPECT_EQ(State(), 2);
    EXPECT_TRUE(live->IsReopened());
    EXPECT_TRUE(live->IsRefreshTimerRunning());
    // Ticks while the state is 2 do nothing.
    for (int i = 0; i < 3; ++i) Tick(10);
    EXPECT_TRUE(live->IsRefreshTimerRunning());
    EXPECT_FALSE(live->IsCalculating());
    gate->Open();
    ASSERT_TRUE(uitest::PumpUntil([&] { return State() == 1; }, 20000));
    // The timer was re-armed with 10 ms: the tick at 10 ms checks the graphs and starts the pass.
    Tick(9);
    EXPECT_TRUE(live->IsReopened());
    EXPECT_EQ(PassesUntilClosed(1), growth.periods);
    EXPECT_FALSE(live->IsReopened());
    std::vector<std::string> shown = {"CDSA C3", "CFM C4", "Trend EKG"};
    if (growth.newStart) shown.pop_back();
    EXPECT_EQ(TrendNames(*workspace), shown);
    EXPECT_EQ(workspace->GetProcessedEnd(), static_cast<UINT>(recorder->Records()));
  }

  // Both trends hold every second the recorder wrote, as the module kit computes them over the finished
  // recording.
  CSigFileManager manager;
  ASSERT_EQ(manager.Open(FALSE, recorder->Path().c_str(), FALSE), 1);
  std::unique_ptr<CModule> cdsaAlone = LoadModuleRecord(cdspectrarecord::Record(CdsaFields()));
  std::unique_ptr<CDedModuleCFM> cfmAlone = workspacetest::CfmModule("CFM C4", "C4", 1, 10);
  modulekit::KitWorkspace kitWorkspace(manager, "Live");
  kitWorkspace.Add(*cdsaAlone);
  kitWorkspace.Add(*cfmAlone);
  kitWorkspace.Bind();
  ASSERT_TRUE(kitWorkspace.Prepare());
  kitWorkspace.PassToEnd(80);
  const std::vector<std::string> cdsaTexts = AllTexts(*cdsaAlone);
  const std::vector<std::string> cfmTexts = AllTexts(*cfmAlone);
  EXPECT_EQ(cfmAlone->GetDataLength(), 330);
  EXPECT_EQ(AllTexts(*workspace->GetModule(0)), cdsaTexts);
  EXPECT_EQ(AllTexts(*workspace->GetModule(1)), cfmTexts);
  EXPECT_EQ(gate->most, 1);
  // The graph that left makes the workspace modified; the end of the case saves nothing.
  workspace->SetModified(FALSE);
}

TEST_F(LivePlotFollow, CommandsAndTheCloseWaitForTheBackgroundOpenAndOpenNothingBesideIt) {
  ASSERT_TRUE(recorder->Start(60));
  std::unique_ptr<CKitModule> first = workspacetest::KitModule("Trend C3", "C3", 0, 0, 0, 1);
  PutWorkspace("Live", {first.get()});
  std::unique_ptr<CKitModule> placed = workspacetest::KitModule("Trend C4", "C4", 0, 0, 0, 1);
  std::unique_ptr<CKitModule> unplaced = workspacetest::KitModule("Frei", "EKG");
  PutWorkspace("Zweiter", {placed.get(), unplaced.get()}, 1);
  ASSERT_NE(StartFollowing("Live"), nullptr);

  // A command's wait sleeps in steps of 50 ms of the test clock; the open goes on once it has waited twice
  // (or the command ended without waiting).
  std::atomic<bool> ended{false};
  const auto letGoAfterTwoWaits = [&] {
    const ULONGLONG from = ::GetTickCount64();
    ended = false;
    return std::thread([this, from, &ended] {
      while (::GetTickCount64() - from < 100 && !ended) std::this_thread::yield();
      gate->Open();
    });
  };
  const struct {
    const char* what;
    std::function<void()> command;
  } commands[] = {
      {"OpenWorkspace", [&] { EXPECT_TRUE(live->OpenWorkspace("Zweiter")); }},
      {"InsertGraph", [&] { live->FindWorkspace("Zweiter")->InsertGraph(FALSE, 10, 10, "Frei"); }},
      {"OnCloseDocument", [&] {
         live->OnCloseDocument();
         gate->Forget();
       }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.what);
    PassesUntilClosed(10);
    for (int w = 0; w < live->GetNumWorkspaces(); ++w) live->GetWorkspace(w)->SetModified(FALSE);
    const int opens = gate->opens;
    StartHeldReopen(60000);
    const ULONGLONG before = ::GetTickCount64();
    std::thread letGo = letGoAfterTwoWaits();
    command.command();
    ended = true;
    letGo.join();
    const ULONGLONG waited = ::GetTickCount64() - before;
    EXPECT_GE(waited, 100u);
    EXPECT_EQ(waited % 50, 0u);
    // The background open read the recording; the command found it open.
    EXPECT_EQ(gate->opens, opens + 1);
    EXPECT_EQ(gate->most, 1);
    if (std::string(command.what) == "OnCloseDocument") break;
    EXPECT_EQ(State(), 1);
    live->StartRefreshTimer(5);
  }
  EXPECT_EQ(Frame()->GetDocumentCount(), 0);
  EXPECT_FALSE(CLivePlotApp::IsDocumentAlive(live, TRUE));
}

TEST_F(LivePlotFollow, ARecordingReadAgainWithFewerEpochsThanProcessedHandsNothingMore) {
  // Staged in 10-s epochs: twenty of them make 200 records available.
  const auto epochs = [](int count) {
    std::vector<ItemSpec> items;
    for (int e = 0; e < count; ++e) items.push_back(nativerecording::Stage(2, e * 10.0, {}));
    for (int e = 0; e < count; ++e) items[static_cast<size_t>(e)].end = (e + 1) * 10 * 256 - 1;
    return items;
  };
  const std::vector<nativerecording::GroupSpec> stage = {nativerecording::StageGroup({{"EpochLength", "10"}})};
  ASSERT_TRUE(recorder->Start(200, stage, epochs(20)));
  std::unique_ptr<CNotingKitModule> noting = workspacetest::KitModule<CNotingKitModule>("Trend C3", "C3", 0, 0, 0, 1);
  PutWorkspace("Live", {noting.get()});
  ASSERT_NE(StartFollowing("Live"), nullptr);
  CNotingKitModule::TakeBlocks();
  PassesUntilClosed(10);
  CLPWorkspace* workspace = live->GetActiveWorkspace();
  EXPECT_EQ(workspace->GetProcessedEnd(), 200u);
  std::vector<CNotingKitModule::Block> blocks = CNotingKitModule::TakeBlocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back().first + blocks.back().count, 200u);

  // The last five epochs were taken back while the program did not look: 150 records are offered.
  CSigFile::Delete(recorder->Path().c_str());
  ASSERT_TRUE(recorder->Start(200, stage, epochs(15)));
  StartHeldReopen(60000);
  gate->Open();
  ASSERT_TRUE(uitest::PumpUntil([&] { return State() == 1; }, 20000));
  EXPECT_EQ(live->GetSigFileManager()->GetNumRecordsAvailable(), 150u);
  EXPECT_EQ(Pass(10), 60000);
  EXPECT_EQ(CNotingKitModule::TakeBlocks(), (std::vector<CNotingKitModule::Block>{{"Trend C3", 200, 0}}));
  EXPECT_EQ(workspace->GetProcessedEnd(), 200u);
  EXPECT_TRUE(workspace->IsCaughtUp());
  EXPECT_EQ(State(), 0);
}
