// The alarm states exchanged with the acquisition program: the profile section "Graph Alarms" written in
// observer and ICU mode and the registered message "LIVEALARM_TOREC" that a top-level window of the test
// receives as the acquisition program's would, and the states the acquisition program writes back.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "scriptedgraph.h"
#include "workspacetest.h"

namespace {

UINT g_toRecorder = 0;
// Broadcast after an operation: when it has arrived, anything the operation posted has arrived before it.
UINT g_sentinel = 0;

// The acquisition program's top-level window.
class RecorderWnd : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> received;
  bool sentinel = false;
  afx_msg LRESULT OnAlarms(WPARAM w, LPARAM l) {
    received.emplace_back(w, l);
    return 0;
  }
  afx_msg LRESULT OnSentinel(WPARAM, LPARAM) {
    sentinel = true;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RecorderWnd, CWnd)
ON_REGISTERED_MESSAGE(g_toRecorder, OnAlarms)
ON_REGISTERED_MESSAGE(g_sentinel, OnSentinel)
END_MESSAGE_MAP()

constexpr char kSection[] = "Graph Alarms";

class WorkspaceAlarms : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    g_toRecorder = RegisterWindowMessage("LIVEALARM_TOREC");
    g_sentinel = RegisterWindowMessage("QM_ALARM_TEST_SENTINEL");
    ASSERT_TRUE(recorder.CreateEx(0, nullptr, "Aufnahme", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 80), nullptr, 0));
    std::string profile;
    ASSERT_TRUE(platform::NativePath(CLivePlotApp::GetProfilePath(), &profile));
    std::remove(profile.c_str());
    CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
    document->SetIcuMode(TRUE);
  }
  void TearDown() override {
    if (::IsWindow(recorder.m_hWnd)) recorder.DestroyWindow();
    WorkspaceTest::TearDown();
  }
  // The messages that arrived since the last call.
  std::vector<std::pair<WPARAM, LPARAM>> Arrived() {
    recorder.sentinel = false;
    DWORD recipients = BSM_APPLICATIONS;
    BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, g_sentinel, 0, 0);
    EXPECT_TRUE(uitest::PumpUntil([this] { return recorder.sentinel; }));
    std::vector<std::pair<WPARAM, LPARAM>> arrived;
    arrived.swap(recorder.received);
    return arrived;
  }
  // A key of the section ("(none)" when it is missing).
  static std::string Key(const char* key) {
    char text[256] = {};
    GetPrivateProfileString(kSection, key, "(none)", text, sizeof text, CLivePlotApp::GetProfilePath());
    return text;
  }
  static void Write(const char* states, const char* names) {
    ASSERT_TRUE(WritePrivateProfileString(kSection, "States", states, CLivePlotApp::GetProfilePath()));
    ASSERT_TRUE(WritePrivateProfileString(kSection, "Names", names, CLivePlotApp::GetProfilePath()));
  }
  // HR (heart rate, alarm active), SpO2 (standard, alarm not active) and a colour density spectral array
  // (no alarm) as trend graphs.
  CLPWorkspace* Monitored(const char* heartRate = "HR") {
    CLPWorkspace* workspace = Scripted({}, {{heartRate, 0}, {"SpO2", 0}});
    if (!workspace) return nullptr;
    Graph(*workspace, 0).SetTypeCode(2);
    Graph(*workspace, 0).SetAlarmStatus(2);
    Graph(*workspace, 1).SetAlarmStatus(1);
    auto* array = new CDedModuleCDSpectra;
    array->SetDefaults();
    array->SetName("CDSA");
    workspace->AddModule(array);
    const int trend[] = {0, 1, 2};
    workspace->SetGraphLists(0, nullptr, 3, trend);
    return workspace;
  }

  RecorderWnd recorder;
};

TEST_F(WorkspaceAlarms, TheAlarmStatesGoToTheProfileAndTheRecorderHearsOfThem) {
  using Posted = std::vector<std::pair<WPARAM, LPARAM>>;
  const Posted once = {{0, 0}};
  struct Row {
    const char* what;
    BOOL observer, icu, clear;
    const char* heartRate;  // the name of the heart-rate graph
    std::string states, names;
    bool posted;
  };
  const std::vector<Row> rows = {
      {"alarms of an ICU station", TRUE, TRUE, FALSE, "HR", "1,0", "HR,SpO2", true},
      {"a comma in a graph's name", TRUE, TRUE, FALSE, "HR, links", "1,0", "HR  links,SpO2", true},
      {"cleared", TRUE, TRUE, TRUE, "HR", "(none)", "(none)", true},
      {"outside observer mode", FALSE, TRUE, FALSE, "HR", "alt", "alt", false},
      {"outside ICU mode", TRUE, FALSE, FALSE, "HR", "alt", "alt", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CLPWorkspace* workspace = Monitored(row.heartRate);
    ASSERT_NE(workspace, nullptr);
    Write("alt", "alt");
    Arrived();
    CLivePlotApp::SetStartModesForTesting(row.observer, FALSE);
    document->SetIcuMode(row.icu);
    workspace->BroadcastAlarms(row.clear);
    EXPECT_EQ(Key("States"), row.states);
    EXPECT_EQ(Key("Names"), row.names);
    EXPECT_EQ(Arrived(), row.posted ? once : Posted());
    Again();
  }

  // Without a graph that raises alarms the section goes; with alarmable graphs of no status it is empty.
  CLPWorkspace* workspace = Scripted({{"R", 3}}, {{"H", 4}});
  ASSERT_NE(workspace, nullptr);
  Graph(*workspace, 0).SetTypeCode(3);
  Graph(*workspace, 1).SetTypeCode(1);
  Write("1", "R");
  Arrived();
  workspace->BroadcastAlarms(FALSE);
  EXPECT_EQ(Key("States"), "(none)");
  EXPECT_EQ(Arrived(), once);
  Graph(*workspace, 1).SetTypeCode(6);
  Graph(*workspace, 0).SetAlarmStatus(0);
  Graph(*workspace, 1).SetAlarmStatus(0);
  workspace->BroadcastAlarms(FALSE);
  EXPECT_EQ(Key("States"), "");
  EXPECT_EQ(Key("Names"), "");
  EXPECT_EQ(Arrived(), once);
}

TEST_F(WorkspaceAlarms, LoadingAWorkspaceSendsItsAlarmStates) {
  CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
  ASSERT_NE(workspace, nullptr);
  // The default workspace has no graphs: the section is removed, and the recorder told.
  EXPECT_EQ(Arrived(), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));
}

TEST_F(WorkspaceAlarms, TheRecordersStatesReachTheModulesOfTheirNames) {
  struct Row {
    const char* what;
    const char* states;
    const char* names;
    std::vector<int> statuses;  // of A, B, C and "HR, links" afterwards
    bool applied;
  };
  // Before: A 0, B 0, C 2, "HR, links" 0.
  const std::vector<Row> rows = {
      {"A active, B not", "1,0", "A,B", {2, 1, 2, 0}, true},
      {"an empty list of states", "", "A,B", {0, 0, 2, 0}, false},
      {"more names than states", "1", "A,B", {2, 0, 2, 0}, true},
      {"more states than names", "1,1", "A", {2, 0, 2, 0}, true},
      {"a name with a comma, as it is written", "0,1", "HR  links,A", {2, 0, 2, 1}, true},
      {"a state that is no number", "x,1", "A,B", {1, 2, 2, 0}, true},
      {"the first entry of a name counts", "1,0", "A,A", {2, 0, 2, 0}, true},
      {"names that are none of the modules'", "1,1", "a, B", {0, 0, 2, 0}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ShowView(600, 400);
    CLPWorkspace* workspace = Scripted({{"A", 3, 0, 0.2}}, {{"B", 0, 0.2, 0.8}}, {{"C", 0}, {"HR, links", 0}});
    ASSERT_NE(workspace, nullptr);
    const int before[] = {0, 0, 2, 0};
    for (int m = 0; m < 4; ++m) Graph(*workspace, m).SetAlarmStatus(before[m]);
    Write(row.states, row.names);
    workspace->ApplyAlarmStates();
    std::vector<int> statuses;
    for (int m = 0; m < 4; ++m) statuses.push_back(Graph(*workspace, m).GetAlarmStatus());
    EXPECT_EQ(statuses, row.statuses);
    EXPECT_EQ(workspace->IsModified(), row.applied ? TRUE : FALSE);
    // The windows made anew show the states.
    EXPECT_EQ(log, row.applied ? MadeWindows({"A"}, {"B"}) : std::vector<std::string>());
    Again();
  }
  // Only the first 30 entries count.
  CLPWorkspace* workspace = Scripted({}, {{"X", 0}});
  ASSERT_NE(workspace, nullptr);
  Graph(*workspace, 0).SetAlarmStatus(0);
  std::string states, names;
  for (int n = 0; n < 30; ++n) {
    states += "1,";
    names += "N" + std::to_string(n) + ",";
  }
  Write((states + "1").c_str(), (names + "X").c_str());
  workspace->ApplyAlarmStates();
  EXPECT_EQ(Graph(*workspace, 0).GetAlarmStatus(), 0);
  EXPECT_TRUE(workspace->IsModified());
}

}  // namespace
