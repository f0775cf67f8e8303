// Review workspaces: the file a workspace writes, a trace view's pane settings applied and captured, the
// trace frame's and the document's parts, and the browse edition's workspace file written at closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "commons/profile.h"
#include "platform/base/replacefile.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "tracescope/shell/sliderbar.h"
#include "tracescope/shell/workspace.h"
#include "traceviewtest.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

// The sections of a profile's text in order, each with its keys in order.
std::vector<std::pair<std::string, std::vector<std::string>>> WorkspaceSections(const std::string& text) {
  // A vector of pairs rather than a map, because the tests compare the order of sections and keys.
  // A section or key written twice also shows up twice.
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at the line feed, so text with CRLF endings still carries a carriage return
    // here, which would hide an empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // For "[Version]" the bracket is found at index 8, so 7 characters from index 1 give
      // "Version".
      sections.push_back({line.substr(1, line.find(']') - 1), {}});
    } else if (line.find('=') != std::string::npos && !sections.empty()) {
      // The key ends at the first equals sign: "Major=1.0" gives "Major". Lines before the first
      // section and lines without an equals sign are dropped.
      sections.back().second.push_back(line.substr(0, line.find('=')));
    }
  }
  return sections;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections) {
  std::vector<std::string> names;
  for (const auto& section : sections) names.push_back(section.first);
  return names;
}

CString Value(CProfile& profile, const char* section, const char* key) {
  CString value;
  // The default lets a test tell an absent key from one that is stored with an empty value.
  profile.Read(section, key, value, "<missing>");
  return value;
}

// ---- The file -------------------------------------------------------------------------------------------------

TEST(Workspace, SaveWritesEverySectionInTheFilesOrder) {
  CWorkspace ws;
  ws.m_bPaneSync = 1;
  ws.m_nMode = 3;
  ws.m_arrSecPgScales.Add(10);
  ws.m_arrSecPgScales.Add(30);
  ws.m_arrMMSecScales.Add(15);
  CTraceViewSettings& pane = ws.GetTraceViewSettings(1);
  pane.m_strMontageName = "Quer";
  // The count has to agree with the formulas added below, since the channel keys are numbered 0 to
  // count - 1.
  pane.m_nNumChannels = 2;
  pane.m_arrChannelFormulas.Add("E1-E2");
  pane.m_arrChannelFormulas.Add("EKG");
  // The defaults come before the values of interest, so that the sensitivity and the filter record
  // set next are the ones written.
  pane.SetDefaults();
  pane.m_fChannelSens[1] = -15.0f;
  // One record produces the four keys ending in 0 that follow FilterPerChSet_Size in the expected
  // list.
  pane.m_arrFilterPerCh.Add({"EKG", "Tief 20", "<NONE>", 1});
  CProfile profile(1 << 20);
  // A marker text: a successful save has to leave the caller's error string alone, which the check
  // after the first save confirms.
  CString error = "unchanged";
  ASSERT_TRUE(ws.Save(profile, error));
  const auto sections = WorkspaceSections(profile.GetContents());
  EXPECT_EQ(Names(sections), (std::vector<std::string>{"Version", "Toolbars-SummarySection", "FrameLevelSetgs",
                                                       "DialogBarsSettings", "Traceview1", "DvLookBackPlayer1"}));
  EXPECT_EQ(Value(profile, "Version", "Major"), "1.0");
  EXPECT_EQ(Value(profile, "Version", "Minor"), "2.0");
  EXPECT_EQ(sections[1].second, (std::vector<std::string>{"Bars", "ScreenCX", "ScreenCY"}));
  EXPECT_EQ(Value(profile, "Toolbars-SummarySection", "Bars"), "0");
  EXPECT_EQ(Value(profile, "Toolbars-SummarySection", "ScreenCX"), CString(std::to_string(GetSystemMetrics(SM_CXSCREEN)).c_str()));
  // Each list of time scales is written as its count followed by numbered entries. The two scales
  // 10 and 30 become #0 and #1, and the single 15 becomes TimeScaleMMSec#0.
  EXPECT_EQ(sections[2].second,
            (std::vector<std::string>{"Splitted", "SplitRowCount", "Panel1RelSize", "SizeRatio", "ShowCmd", "LivePlHoriz",
                                      "PaneSync", "LivePlotting", "QuilmaraMode", "NbSecPgTimescales", "TimeScaleSecPg#0",
                                      "TimeScaleSecPg#1", "NbMMSecTimescales", "TimeScaleMMSec#0"}));
  EXPECT_EQ(Value(profile, "FrameLevelSetgs", "QuilmaraMode"), "3");
  // The test sets no size ratio, so this is the value a new workspace starts with.
  EXPECT_EQ(Value(profile, "FrameLevelSetgs", "SizeRatio"), "0.6");
  EXPECT_EQ(Value(profile, "FrameLevelSetgs", "TimeScaleSecPg#1"), "30");
  // The pane's keys in their order: the channels, the options, the filter records and the types.
  std::vector<std::string> expected = {"Number of Channels", "Montage Name"};
  // The keys are grouped by channel, not by kind: all eight of channel 0 come before the first of
  // channel 1, which makes 16 for the two channels.
  for (int n = 0; n < 2; ++n) {
    for (const char* key : {"ChannelFormula", "ChannelIncl", "ChannelWidth", "ChannelSens", "ChannelBaseline",
                            "ChannelGrid", "ChannelDigitRO", "ChannelAutoSensi"})
      expected.push_back(key + std::to_string(n));
  }
  for (const char* key : {"ChannelBarShowStyle", "ColorTrace", "TraceClip", "ElapsedTimeOn", "HorizontalAnnotation",
                          "NumTimeLinesSec", "Is TimeLine In Sec", "MaxTimeLine", "CurrentTimescale", "FilterPerChSet_Size",
                          "LabelPerCh0", "LFPerChan0", "HFPerChan0", "NotchSelPerCh0"})
    expected.push_back(key);
  // Types are numbered from 1, unlike channels, and all 32 are written whether or not a channel
  // uses them: 96 keys.
  for (int t = 1; t <= 32; ++t) {
    for (const char* key : {"LFPerType", "HFPerType", "NotchPerType"}) expected.push_back(key + std::to_string(t));
  }
  for (const char* key :
       {"TypeForFilter", "SleepFilterClicked", "TypeForSensitivity", "PauseLength", "RulerTicksPerSecond", "ViewEvents",
        "ViewEventsStatus", "ViewStages", "TimeScaleUnit", "GoToCursorPoz", "TimeScaleShowAll", "ViewTraceAsObserved",
        "TAOMontageOn", "TAOBaseLineOn", "TAOChannelOn", "TAOFilterOn", "TAOGridOn", "TAOSensitivityOn", "TAOTimeScaleOn",
        "ViewDetections", "PageErase", "DVActive", "Watermark Color", "Timeline Color", "Background Color", "Grid Color",
        "Water Mark On"})
    expected.push_back(key);
  EXPECT_EQ(sections[4].second, expected);
  EXPECT_EQ(Value(profile, "Traceview1", "ChannelSens1"), "-15");
  EXPECT_EQ(Value(profile, "Traceview1", "LFPerChan0"), "Tief 20");
  // Colours are stored as decimal numbers, so 0xEBEBEB is expected as 15461355.
  EXPECT_EQ(Value(profile, "Traceview1", "Watermark Color"), CString(std::to_string(0xEBEBEB).c_str()));
  EXPECT_EQ(sections[5].second, (std::vector<std::string>{"MainFrame", "SizeToView", "ToolsToView", "ReBarNbBands"}));
  EXPECT_EQ(error, "unchanged");
  // Split: the second pane's sections follow; a second save leaves no stale key.
  ws.m_bSplitted = 1;
  // The second save goes into the profile that still holds the first save's text. With the list
  // now empty, TimeScaleSecPg#0 would survive if the old section were merely overwritten key by
  // key.
  ws.m_arrSecPgScales.RemoveAll();
  ASSERT_TRUE(ws.Save(profile, error));
  EXPECT_EQ(Names(WorkspaceSections(profile.GetContents())),
            (std::vector<std::string>{"Version", "Toolbars-SummarySection", "FrameLevelSetgs", "DialogBarsSettings",
                                      "Traceview1", "DvLookBackPlayer1", "Traceview2", "DvLookBackPlayer2"}));
  EXPECT_EQ(Value(profile, "FrameLevelSetgs", "TimeScaleSecPg#0"), "<missing>");
}

TEST(Workspace, AFailedWriteReportsTheSaveError) {
  CWorkspace ws;
  // Room for the version only.
  CProfile small(60);
  CString error;
  EXPECT_FALSE(ws.Save(small, error));
  // The version fits into 60 characters and a later section does not, so the failure comes after
  // the start of the file and sets the error text.
  EXPECT_EQ(error, KvtLoadString(61333));
  // A failed version leaves the text as it was.
  CProfile tiny(8);
  CString untouched = "before";
  // Eight characters cannot even hold "[Version]", which has nine. This early failure returns
  // FALSE without touching the error string, unlike the one above.
  EXPECT_FALSE(ws.Save(tiny, untouched));
  EXPECT_EQ(untouched, "before");
}

TEST(Workspace, PanesOtherThanOneOrTwoAreReportedAndAnswerPaneOne) {
  CWorkspace ws;
  // The counter collects reports from here on, so the valid request for pane 2 can be shown to add
  // none before pane 3 adds its single one.
  wbtest::AssertCounter reports;
  // Addresses are compared because callers write through the returned reference; a copy with equal
  // contents would not do.
  EXPECT_EQ(&ws.GetTraceViewSettings(2), &ws.m_traceViewSettings2);
  EXPECT_TRUE(reports.Units().empty());
  EXPECT_EQ(&ws.GetTraceViewSettings(3), &ws.m_traceViewSettings1);
  EXPECT_EQ(reports.Units(), std::vector<std::string>{"workspace"});
  EXPECT_FALSE(ws.IsSplitted());
  EXPECT_EQ(ws.GetSplitRowCount(), 1u);
  // Constructed settings do not reset the per-channel filters; their defaults do.
  EXPECT_EQ(ws.m_traceViewSettings1.m_bResetChannelFilters, 0);
  ws.m_traceViewSettings1.SetDefaults();
  EXPECT_EQ(ws.m_traceViewSettings1.m_bResetChannelFilters, 1);
}

// ---- The trace view's pane settings ----------------------------------------------------------------------------

SignalSpec FourWorkspaceChannels() {
  SignalSpec signal;
  // The number after each label is the channel's type: the tests below reach the E channels as
  // type 1 and the EKG as type 2.
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"EKG", 2, 256}};
  // The position in this list is the channel number the tests use, so in "Quer" the EKG is channel
  // 3 and "E2-E3" is channel 1.
  signal.montages = {{"Quer", {{"E1-E2", "E1-E2"}, {"E2-E3", "E2-E3"}, {"E3-E1", "E3-E1"}, {"EKG", "EKG"}}}};
  return signal;
}

// Opens a program with one view on the four-channel recording. The tests capture the view's state
// into settings, change the view or the settings, apply them and check what the view, its file and
// the configuration hold afterwards.
class WorkspaceView : public traceviewtest::TraceViewTest {
 protected:
  // Gives null when no view could be opened, so each test asserts the result before using m_view
  // or file().
  ProbeView* OpenFour() {
    MakeProgram();
    m_view = Open(400, {}, {}, FourWorkspaceChannels());
    // Messages posted while opening are handled first, so that they cannot disturb the time scale
    // set next.
    uitest::PumpMessages();
    if (m_view) SecondsPerPage(m_view, 10, 800);
    return m_view;
  }
  CDspFile* file() const { return m_view->GetDspFile(); }
  // Stored formulas are compared with this recording montage, which also leads to the display
  // montages that FindMontage searches.
  const CRecordingMontage* Recording() const { return doc->GetVSigFile()->GetPhysicalMontage()->GetRecordingMontageAt(0); }
  // The view's state captured into the settings.
  void Capture(CTraceViewSettings& s) { m_view->CaptureWorkspaceSettings(&s); }

  ProbeView* m_view = nullptr;
};

TEST_F(WorkspaceView, FindMontageWantsNameCountAndEveryFormula) {
  ASSERT_NE(OpenFour(), nullptr);
  struct Case {
    const char* what;
    const char* montage;
    int changed;  // the channel whose formula differs, or -1
    BOOL found;
    int index;
  };
  // Index -1 stands for the recording montage itself and 0 for the first display montage. In the
  // rows that are not found the index is a filler and is not compared.
  const Case cases[] = {{"the recording montage", "Rec", -1, TRUE, -1},
                        {"the recording montage with one formula changed", "Rec", 2, FALSE, 0},
                        {"a display montage", "Quer", -1, TRUE, 0},
                        {"a display montage with one formula changed", "Quer", 0, FALSE, 0},
                        {"no name", "", -1, FALSE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Command 32776 shows the recording montage and 32777 the display montage "Quer". The row
    // without a name captures the recording montage and clears the name afterwards.
    m_view->OnMontage(CString(c.montage) == "Quer" ? 32777 : 32776);
    CTraceViewSettings s;
    Capture(s);
    if (CString(c.montage).IsEmpty()) s.m_strMontageName.Empty();
    // Name and channel count still match after this change, so the comparison of the formulas
    // alone has to reject the montage.
    if (c.changed >= 0) s.m_arrChannelFormulas[c.changed] += "-E9";
    // A start value that no row expects, so an index left unset by a successful search fails the
    // comparison.
    int index = -7;
    EXPECT_EQ(s.FindMontage(Recording(), &index), c.found);
    if (c.found) {
      EXPECT_EQ(index, c.index);
    }
  }
}

TEST_F(WorkspaceView, ApplyingTakesTheStoredMontageOrTheDefaults) {
  ASSERT_NE(OpenFour(), nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  m_view->OnMontage(32777);
  CTraceViewSettings quer;
  Capture(quer);
  // Channel 3 is the EKG, so this value is later looked for among the sensitivity levels of type
  // 2.
  quer.m_fChannelSens[3] = 3.21f;
  quer.m_bChannelIncl[1] = 0;
  // With the reset off, applying takes the stored per-channel filters instead of removing those of
  // the montage.
  quer.m_bResetChannelFilters = 0;
  // The recording montage is captured second and stays on view, so applying the "Quer" settings
  // below really has to switch montages.
  m_view->OnMontage(32776);
  CTraceViewSettings rec;
  Capture(rec);
  rec.m_fChannelSens[0] = 42.0f;
  // Found: the montage command with its channels' values; the sensitivity joins its type's levels.
  m_view->ApplyWorkspaceSettings(&quer);
  EXPECT_EQ(m_view->GetMontageCmd(), 32777u);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(3), 3.21f);
  EXPECT_FALSE(file()->IsChannelShown(1));
  const CSensitivitySettings* levels = CSensitivitySettings::GetInstance();
  bool listed = false;
  for (UINT i = 0; i < levels->GetNumSensitivityLevels(2); ++i) listed = listed || levels->GetSensitivityLevelAt(2, i) == 3.21f;
  EXPECT_TRUE(listed);
  // The recording montage with equal formulas.
  m_view->ApplyWorkspaceSettings(&rec);
  EXPECT_EQ(m_view->GetMontageCmd(), 32776u);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(0), 42.0f);
  // One formula changed: the recording montage with the configuration's defaults.
  m_view->OnMontage(32777);
  // Name and channel count stay right and one formula differs, which is enough for the stored
  // values to be given up.
  rec.m_arrChannelFormulas[1] = "E2-E3";
  // The default for type 1 differs from the stored 42, so channel 0 shows which of the two was
  // used: 11 means the configuration's.
  cfg.SetSensitivity(1, 11.0f);
  m_view->ApplyWorkspaceSettings(&rec);
  EXPECT_EQ(m_view->GetMontageCmd(), 32776u);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(0), 11.0f);
}

TEST_F(WorkspaceView, ApplyingTheTimeScaleKeepsToTheScreen) {
  ASSERT_NE(OpenFour(), nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  CTraceViewSettings s;
  Capture(s);
  struct Case {
    BOOL mms;
    UINT stored;
    UINT used;
  };
  // The limits are asked of the opened view instead of being written as numbers, because they
  // depend on its size and screen.
  const UINT minSpeed = m_view->GetMinSpeed();
  const UINT maxSeconds = m_view->GetMaxSecondsPerPage();
  // TRUE means millimetres per second, with a lower limit: 0 is raised to minSpeed. FALSE means
  // seconds per page, with an upper limit: maxSeconds + 1 is lowered to maxSeconds. The second and
  // fourth rows lie within the limits and pass unchanged.
  const Case cases[] = {{TRUE, 0, minSpeed}, {TRUE, minSpeed + 5, minSpeed + 5},
                        {FALSE, maxSeconds + 1, maxSeconds}, {FALSE, 5, 5}};
  for (const Case& c : cases) {
    s.m_bTimeScaleUnit = c.mms;
    s.m_nCurrentTimescale = c.stored;
    m_view->ApplyWorkspaceSettings(&s);
    EXPECT_EQ(c.mms ? m_view->GetSpeed() : m_view->GetSecondsPerPage(), c.used);
    // The configuration gets the limited value, not the stored one, as the newest entry of the
    // unit's recent scales and as the last scale used.
    EXPECT_EQ(cfg.GetRecentTimeScale(c.mms, 0), c.used);
    EXPECT_EQ(cfg.GetLastTimeScaleUsed(), static_cast<int>(c.used));
  }
  // A captured time scale of 0 (Show All Data) is stored as 64.
  m_view->SetTimeScale(FALSE, 0, 0);
  CTraceViewSettings showAll;
  Capture(showAll);
  EXPECT_EQ(showAll.m_nCurrentTimescale, 64u);
}

TEST_F(WorkspaceView, TheSectionsBandFollowsTheModeAndTheSectionGroups) {
  struct Case {
    int mode;
    UINT sections;
    BOOL shown;
  };
  // The band appears just for mode 0 with a section group. Modes 1 and 3 suppress it although
  // there is a group, and mode 0 suppresses it when there is none.
  for (const Case& c : {Case{0, 1, TRUE}, Case{1, 1, FALSE}, Case{3, 1, FALSE}, Case{0, 0, FALSE}}) {
    // Mode and group count make one number for the failure message: 1, 11, 31 and 0 for the four
    // rows.
    SCOPED_TRACE(c.mode * 10 + static_cast<int>(c.sections));
    // The mode is chosen before the program and its view are created, so that they start in it.
    app.Choose(FALSE, c.mode);
    ASSERT_NE(OpenFour(), nullptr);
    CTraceViewSettings s;
    Capture(s);
    // The stored flag asks for the band in all four rows, so a hidden band is due to the mode or
    // the missing group.
    s.m_bViewEventsStatus = 1;
    m_view->SetNumSections(c.sections);
    m_view->ApplyWorkspaceSettings(&s);
    EXPECT_EQ(m_view->IsDisplaySectionsOn(), c.shown);
    EXPECT_EQ(app.GetAppCfg().GetDisplaySectionsOn(), c.shown);
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    // The next round's OpenFour makes a new main window, and the pointer must not go on referring
    // to the destroyed one until then.
    main = nullptr;
    uitest::PumpMessages();
  }
}

TEST_F(WorkspaceView, ApplyingForgetsArrangementsStopsToolsAndMaximises) {
  ASSERT_NE(OpenFour(), nullptr);
  m_view->OnMontage(32777);
  m_view->OnMontage(32776);
  // Going to another montage and back must have left a remembered arrangement, or the check for
  // zero below would prove nothing.
  ASSERT_GT(m_view->GetNumMontageTraceSettings(), 0);
  int deleted = 0;
  // Each tool raises the counter when it is destroyed. The view owns both, so a count of 2 shows
  // that applying deleted them and did not just clear the pointers.
  m_view->SetToolRaw(new traceviewtest::CountingTool(&deleted));
  m_view->SetToolId(32898);
  m_view->SetTool2(new traceviewtest::CountingTool(&deleted));
  CTraceViewSettings s;
  // The settings describe the view as it already is, so what disappears below is removed by
  // applying itself and not by a change of montage.
  Capture(s);
  m_view->ApplyWorkspaceSettings(&s);
  EXPECT_EQ(m_view->GetNumMontageTraceSettings(), 0);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(m_view->GetTool(), nullptr);
  EXPECT_EQ(m_view->GetTool2(), nullptr);
  EXPECT_EQ(m_view->GetToolId(), 0u);
  EXPECT_TRUE(m_view->GetParentFrame()->IsZoomed());
}

TEST_F(WorkspaceView, PerChannelFilterListsAreResetOrTaken) {
  ASSERT_NE(OpenFour(), nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  // Puts both lists, the file's and the configuration's, into the same known state before each
  // half of the test. "E1" belongs to the montage and "Fremd" to none of its channels.
  const auto fill = [&] {
    file()->ClearFiltersPerChannel();
    cfg.RemoveAllFiltersPerChannel();
    for (const char* label : {"E1", "Fremd"}) {
      file()->SetFilterPerChannel({label, "Tief 20", "<NONE>", 0});
      cfg.SetFilterPerChannel(label, "Tief 20", "<NONE>", 0);
    }
  };
  CTraceViewSettings s;
  Capture(s);
  s.m_arrFilterPerCh.RemoveAll();
  // "E2" is absent from the filled lists, so finding it later shows that a list was taken from the
  // workspace.
  s.m_arrFilterPerCh.Add({"E2", "<NONE>", "Hoch 30", 1});
  // Reset: the montage's labels leave both lists.
  fill();
  s.m_bResetChannelFilters = 1;
  m_view->ApplyWorkspaceSettings(&s);
  // Of the two filled records "E1" goes and "Fremd" stays. The workspace's "E2" record is not
  // taken in this mode, or the count would be 2.
  ASSERT_EQ(file()->GetFilterPerChannelCount(), 1);
  EXPECT_EQ(file()->GetFilterPerChannelAt(0).strLabel, "Fremd");
  ASSERT_EQ(cfg.GetFilterPerChannelCount(), 1);
  EXPECT_EQ(cfg.GetFilterPerChannelAt(0).strLabel, "Fremd");
  // Otherwise both lists become the workspace's, and its records apply to their channels.
  fill();
  s.m_bResetChannelFilters = 0;
  m_view->ApplyWorkspaceSettings(&s);
  ASSERT_EQ(file()->GetFilterPerChannelCount(), 1);
  EXPECT_EQ(file()->GetFilterPerChannelAt(0).strLabel, "E2");
  ASSERT_EQ(cfg.GetFilterPerChannelCount(), 1);
  EXPECT_EQ(cfg.GetFilterPerChannelAt(0).strLabel, "E2");
  // The record for "E2" must also reach the channel with that label, which is channel 1, and not
  // just stand in the list.
  EXPECT_TRUE(file()->GetFiltersOn(1));
  EXPECT_EQ(file()->GetHighFilter(1), "Hoch 30");
}

TEST_F(WorkspaceView, CaptureAndApplyRoundTrip) {
  ASSERT_NE(OpenFour(), nullptr);
  m_view->OnMontage(32777);
  file()->SetSensitivity(2, 70.0f);
  file()->SetGridOn(1, 1);
  // This is the filter of type 2 as a whole, stored apart from the per-channel records.
  file()->SetLowFilterOfType(2, "Tief 20");
  m_view->SetPauseLength(1500);
  CTraceViewSettings s;
  Capture(s);
  EXPECT_EQ(s.m_strMontageName, "Quer");
  EXPECT_EQ(s.m_nNumChannels, 4u);
  EXPECT_EQ(s.m_nPauseLength, 1500u);
  m_view->OnMontage(32776);
  // The filter is taken back, so "Tief 20" can return only through the applied settings.
  file()->SetLowFilterOfType(2, "<NONE>");
  s.m_bResetChannelFilters = 0;
  m_view->ApplyWorkspaceSettings(&s);
  EXPECT_STREQ(file()->GetMontage()->GetMontageName(), "Quer");
  EXPECT_FLOAT_EQ(file()->GetSensitivity(2), 70.0f);
  EXPECT_TRUE(file()->GetGridOn(1));
  EXPECT_EQ(file()->GetLowFilterOfType(2), "Tief 20");
  EXPECT_EQ(app.GetAppCfg().GetPauseLength(), 1500);
}

TEST_F(WorkspaceView, TheWorkspacesPauseLengthPacesTheViewAndIsSavedAgain) {
  ASSERT_NE(OpenFour(), nullptr);
  // Starts from a pace different from the 2500 applied below, so an unchanged view would be
  // noticed.
  m_view->SetPauseLength(1000);
  CTraceViewSettings s;
  Capture(s);
  s.m_nPauseLength = 2500;
  m_view->ApplyWorkspaceSettings(&s);
  EXPECT_EQ(app.GetAppCfg().GetPauseLength(), 2500);
  // The view scrolls at the workspace's pace, and a workspace saved now keeps it.
  EXPECT_EQ(m_view->GetPauseLength(), 2500u);
  CTraceViewSettings saved;
  Capture(saved);
  EXPECT_EQ(saved.m_nPauseLength, 2500u);
  m_view->SendMessage(WM_COMMAND, 32892, 0);
  EXPECT_EQ(m_view->FastScroll(), 2);
  CSliderCtrl& slider = main->GetSliderBar().GetSlider();
  // The slider runs in reverse: the position computed from the pause is taken off the end of the
  // range.
  EXPECT_EQ(slider.GetPos(), slider.GetRangeMax() - PauseLengthToSliderPos(2500));
  m_view->SendMessage(WM_COMMAND, 32892, 0);
}

TEST_F(WorkspaceView, TheWorkspacesChannelBarStyleIsTheOneTheBarsCommandsToggle) {
  ASSERT_NE(OpenFour(), nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  // The view and the configuration start out without sensitivities. 0x11 has bit 1 for the labels
  // but not bit 4, which the workspace adds to make 0x15.
  m_view->SetStyleFlags(TRUE, FALSE, FALSE, FALSE);
  cfg.SetChannelBarStyle(0x11);
  CTraceViewSettings s;
  Capture(s);
  // Labels and sensitivities.
  s.m_nChannelBarShowStyle = 0x15;
  m_view->ApplyWorkspaceSettings(&s);
  EXPECT_EQ(m_view->GetChannelBar()->GetStyle(), 0x15u);
  // Showing the types as well keeps what the workspace shows.
  m_view->SendMessage(WM_COMMAND, 61387, 0);
  // 0x15 with bit 8 for the types added is 0x1D. Had the command started from the earlier 0x11,
  // the result would be 0x19 and the sensitivities would be lost.
  EXPECT_EQ(cfg.GetChannelBarStyle(), 0x1D);
  EXPECT_TRUE(m_view->StyleFlag(1));
  EXPECT_TRUE(m_view->StyleFlag(4));
  EXPECT_TRUE(m_view->StyleFlag(8));
  EXPECT_FALSE(m_view->StyleFlag(2));
}

// ---- The frame's and the document's parts -----------------------------------------------------------------------

TEST_F(WorkspaceView, TheDocumentCapturesAndAppliesTheFramesPart) {
  ASSERT_NE(OpenFour(), nullptr);
  CTraceFrame* frame = FrameOf(m_view);
  // Turned on for the capture and off again before applying, so the flag found at the end comes
  // from the workspace.
  frame->TogglePaneSync();
  m_view->OnMontage(32777);
  doc->GetDisplayMtgDlgInfo()->SetShowArrow(0);
  CWorkspace ws;
  doc->SaveWorkspace(ws);
  // The bars' state outside the browse edition.
  EXPECT_EQ(ws.m_dlgBarsSettings.m_bShowArrow, 0);
  EXPECT_EQ(ws.m_bPaneSync, 1);
  EXPECT_EQ(ws.m_nMode, static_cast<UINT>(app.GetCurrentMode()));
  EXPECT_EQ(ws.GetTraceViewSettings(1).m_strMontageName, "Quer");
  // Applying: the frame's flag, the first pane and the lists that are not empty.
  frame->TogglePaneSync();
  m_view->OnMontage(32776);
  // The two entries added here replace the document's list as a whole: afterwards it holds exactly
  // two, and the configuration has them too.
  ws.m_arrMMSecScales.Add(12);
  ws.m_arrMMSecScales.Add(24);
  // The number of seconds-per-page scales is noted before applying, to show that this list is left
  // alone.
  const int secPg = doc->GetNumSecPgScales();
  doc->ApplyWorkspace(ws);
  EXPECT_TRUE(frame->IsPaneSync());
  EXPECT_STREQ(file()->GetMontage()->GetMontageName(), "Quer");
  ASSERT_EQ(doc->GetNumMMSecScales(), 2);
  EXPECT_EQ(doc->GetMMSecScaleAt(1), 24);
  EXPECT_EQ(app.GetAppCfg().GetMMSecTimeScaleAt(1), 24);
  EXPECT_EQ(doc->GetNumSecPgScales(), secPg);
}

TEST_F(WorkspaceView, AWorkspaceWrittenAndReadBackGivesTheViewItsLook) {
  ASSERT_NE(OpenFour(), nullptr);
  m_view->OnMontage(32777);
  file()->SetSensitivity(2, 70.0f);
  // A second channel of another type is changed too, so a value that landed on the wrong channel
  // or type would show.
  file()->SetSensitivity(3, 150.0f);
  m_view->SetTimeScale(FALSE, 10, 5);
  CWorkspace ws;
  doc->SaveWorkspace(ws);
  CProfile profile(1 << 20);
  CString error;
  ASSERT_TRUE(ws.Save(profile, error));
  // Another look, then the workspace read from its text into a new object.
  m_view->OnMontage(32776);
  file()->SetSensitivity(2, 7.0f);
  // The page goes to 10 seconds, so the 5 expected at the end must come from the text that was
  // read.
  m_view->SetTimeScale(FALSE, 10, 10);
  // A new object holds none of the saved workspace's values; whatever the view gets has passed
  // through the text.
  CWorkspace read;
  ASSERT_TRUE(read.Load(profile, error));
  doc->ApplyWorkspace(read);
  EXPECT_STREQ(file()->GetMontage()->GetMontageName(), "Quer");
  EXPECT_FLOAT_EQ(file()->GetSensitivity(2), 70.0f);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(3), 150.0f);
  EXPECT_FALSE(m_view->IsTimeScaleMMs());
  EXPECT_EQ(m_view->GetSecondsPerPage(), 5u);
  // The stored montage with one formula changed is not the recording's any more.
  CString& formula = read.GetTraceViewSettings(1).m_arrChannelFormulas[1];
  formula += "x";
  int index = 7;
  EXPECT_FALSE(read.GetTraceViewSettings(1).FindMontage(Recording(), &index));
}

TEST_F(WorkspaceView, TheBrowseEditionReadsBarStyleZeroAsSeventeen) {
  CProfile profile(4096);
  // The section names a single key, so everything else in the settings is read from a text that
  // lacks it.
  profile.SetContents("[Traceview1]\nChannelBarShowStyle=0\n");
  for (BOOL browse : {FALSE, TRUE}) {
    app.Choose(browse, 0);
    CTraceViewSettings s;
    s.Read(profile, 1);
    // 17 is 0x11, the style with the labels shown. Outside the browse edition a stored 0 stays 0.
    EXPECT_EQ(s.m_nChannelBarShowStyle, browse ? 17u : 0u);
  }
}

TEST_F(WorkspaceView, TheBrowseEditionWritesItsWorkspaceAtClosing) {
  app.Choose(TRUE, 0);
  // The file system functions of the standard library need the native form of the path, while
  // CFileProfile below takes the program's own form.
  const std::string path = shelltest::Native(CString(KvtGetUserPath()) + "glancer.rwk");
  // An earlier file is removed, so the one opened at the end must have been written by this
  // closing.
  std::filesystem::remove(path);
  ASSERT_NE(OpenFour(), nullptr);
  // Set against the expected "1" below: were the document's bar state saved here, "0" would be in
  // the file.
  doc->GetDisplayMtgDlgInfo()->SetShowArrow(0);
  app.CloseAllDocuments(TRUE);
  uitest::PumpMessages();
  CFileProfile written;
  ASSERT_TRUE(written.Open(CString(KvtGetUserPath()) + "glancer.rwk", 1));
  const auto sections = WorkspaceSections(written.GetContents());
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections[0].first, "Version");
  EXPECT_EQ(Value(written, "Version", "Major"), "1.0");
  EXPECT_EQ(Value(written, "Version", "Minor"), "2.0");
  // rfind with position 0 tests for a prefix: it gives 0 when the name starts with "Toolbars-Bar"
  // and npos otherwise. "Toolbars-SummarySection" is therefore allowed.
  for (const auto& section : sections) EXPECT_NE(section.first.rfind("Toolbars-Bar", 0), 0u) << section.first;
  EXPECT_EQ(Value(written, "Toolbars-SummarySection", "Bars"), "0");
  EXPECT_EQ(Value(written, "FrameLevelSetgs", "LivePlotting"), "0");
  EXPECT_EQ(Value(written, "FrameLevelSetgs", "SizeRatio"), "0.6");
  EXPECT_EQ(Value(written, "FrameLevelSetgs", "ShowCmd"), "1");
  EXPECT_EQ(Value(written, "FrameLevelSetgs", "LivePlHoriz"), "1");
  EXPECT_EQ(Value(written, "Traceview1", "Montage Name"), "Rec");
  // The browse edition keeps no bar state of the document.
  EXPECT_EQ(Value(written, "DialogBarsSettings", "ShowArrow"), "1");
  written.Close();
}

TEST_F(WorkspaceView, AFailedWorkspaceWriteKeepsThePreviousFile) {
  app.Choose(TRUE, 0);
  const std::string path = shelltest::Native(CString(KvtGetUserPath()) + "glancer.rwk");
  {
    // The inner block closes the stream, so the old text is on disk before the program starts.
    std::ofstream old(path, std::ios::binary | std::ios::trunc);
    old << "[Version]\r\nMajor=1.0\r\n";
  }
  ASSERT_NE(OpenFour(), nullptr);
  // Boxes shown while opening are dropped, so the count of 1 below belongs to the failed write.
  uitest::TakeMessageBoxes();
  // Armed after opening and directly before closing, so that the failure meets the write of the
  // workspace and not an earlier replacement.
  platform::FailNextReplaceForTesting(platform::ReplaceStep::kWrite);
  app.CloseAllDocuments(TRUE);
  uitest::PumpMessages();
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, KvtLoadString(61333));
  // Read in binary mode so that the CRLF line ends are compared as they are on disk.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses round the first argument keep the line from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[Version]\r\nMajor=1.0\r\n");
}

// ---- The frame's split ---------------------------------------------------------------------------------------

class WorkspaceSplit : public WorkspaceView {
 protected:
  void SetUp() override {
    WorkspaceView::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the frame
    // and the view without checking them again.
    ASSERT_NE(OpenFour(), nullptr);
    frame = FrameOf(m_view);
    // Measured before there is a split; the tests compare the first pane's share with this area.
    frame->GetClientRect(&client);
    // The first pane shows the recording montage, the second "Quer".
    Capture(ws.GetTraceViewSettings(1));
    m_view->OnMontage(32777);
    Capture(ws.GetTraceViewSettings(2));
    // The view goes back to the recording montage, so "Quer" in a second pane can come only from
    // the second settings.
    m_view->OnMontage(32776);
  }
  // Gives null when the pane holds no ProbeView.
  ProbeView* Pane(int row, int col) { return dynamic_cast<ProbeView*>(frame->GetPaneView(row, col, 0)); }
  static CString MontageOf(ProbeView* view) { return view->GetDspFile()->GetMontage()->GetMontageName(); }
  CRect FirstPane() {
    CRect rect;
    frame->GetSplitter().GetPane(0, 0)->GetWindowRect(&rect);
    return rect;
  }
  // One row means two panes side by side and two rows mean one above the other; size is the first
  // pane's share of the width or height. The member ws is passed, so a test can also see what the
  // frame changed in it.
  void Split(UINT rows, float size) {
    ws.m_bSplitted = 1;
    ws.m_nSplitRowCount = rows;
    ws.m_fPanel1RelSize = size;
    frame->ApplyWorkspace(ws);
    // Lets posted sizing and layout messages finish before a test measures the panes.
    uitest::PumpMessages();
  }

  CTraceFrame* frame = nullptr;
  CRect client;
  CWorkspace ws;
};

TEST_F(WorkspaceSplit, SideBySideGivesTwoColumnsAndTheSecondSettingsToTheRightPane) {
  Split(1, 0.5f);
  CSplitterWndEx& splitter = frame->GetSplitter();
  ASSERT_EQ(splitter.GetColumnCount(), 2);
  EXPECT_EQ(splitter.GetRowCount(), 1);
  // One pixel of tolerance covers the rounding when the width is halved.
  EXPECT_NEAR(FirstPane().Width(), client.Width() / 2, 1);
  EXPECT_EQ(MontageOf(Pane(0, 1)), "Quer");
  EXPECT_NE(MontageOf(Pane(0, 0)), "Quer");

  // Captured: the first pane's share of the width and the right pane's settings.
  CWorkspace captured;
  frame->FillWorkspace(captured);
  EXPECT_EQ(captured.m_bSplitted, 1);
  EXPECT_EQ(captured.m_nSplitRowCount, 1u);
  // The expected share is computed from the pane's actual pixels and not from the 0.5 asked for,
  // because rounding and the splitter bar shift it slightly.
  EXPECT_FLOAT_EQ(captured.m_fPanel1RelSize, static_cast<float>(FirstPane().Width()) / static_cast<float>(client.Width()));
  EXPECT_EQ(captured.GetTraceViewSettings(2).m_strMontageName, "Quer");

  // Applying a workspace without a split takes the split away.
  ws.m_bSplitted = 0;
  frame->ApplyWorkspace(ws);
  // The same splitter object is asked again: applying an unsplit workspace reduces the existing
  // window to one pane.
  EXPECT_EQ(splitter.GetColumnCount(), 1);
  EXPECT_EQ(splitter.GetRowCount(), 1);
}

TEST_F(WorkspaceSplit, RowsGiveTheSecondSettingsToTheLowerPane) {
  Split(2, 0.5f);
  CSplitterWndEx& splitter = frame->GetSplitter();
  ASSERT_EQ(splitter.GetRowCount(), 2);
  EXPECT_EQ(splitter.GetColumnCount(), 1);
  EXPECT_EQ(MontageOf(Pane(1, 0)), "Quer");
  CWorkspace captured;
  frame->FillWorkspace(captured);
  EXPECT_EQ(captured.m_nSplitRowCount, 2u);
  // With rows the share is one of height; computing it from the width would give about 1, since
  // the upper pane spans the frame.
  EXPECT_FLOAT_EQ(captured.m_fPanel1RelSize,
                  static_cast<float>(FirstPane().Height()) / static_cast<float>(client.Height()));
  EXPECT_EQ(captured.GetTraceViewSettings(2).m_strMontageName, "Quer");
}

TEST_F(WorkspaceSplit, ARelativeSizeOfZeroClearsTheWorkspacesSplit) {
  for (const UINT rows : {1u, 2u}) {
    SCOPED_TRACE(rows);
    // A share of zero leaves the first pane no room, so the frame stays unsplit and writes that
    // back into the workspace it was given. Even a request for two rows ends with a row count of
    // 1.
    Split(rows, 0.0f);
    EXPECT_EQ(ws.m_bSplitted, 0);
    EXPECT_EQ(ws.m_nSplitRowCount, 1u);
    EXPECT_EQ(frame->GetSplitter().GetRowCount(), 1);
    EXPECT_EQ(frame->GetSplitter().GetColumnCount(), 1);
  }
}

TEST_F(WorkspaceSplit, DraggingTheFramesBorderTellsTheFirstPanesView) {
  CRect rect(10, 20, 600, 400);
  // WM_SIZING carries the dragged edge in wParam and a pointer to the proposed rectangle in
  // lParam.
  frame->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
  // One side is changed between the messages. The first record must still show 400 as its bottom,
  // so the view has to keep a copy and not the pointer.
  rect.bottom = 450;
  frame->SendMessage(WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&rect));
  const std::vector<std::pair<UINT, CRect>> expected = {{WMSZ_RIGHT, CRect(10, 20, 600, 400)},
                                                        {WMSZ_BOTTOM, CRect(10, 20, 600, 450)}};
  // Comparing whole lists also checks the order and that each message was passed on exactly once.
  EXPECT_EQ(m_view->sizings, expected);
}

}  // namespace
