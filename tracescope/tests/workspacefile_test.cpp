// The review workspace's file: the text CWorkspace::Save writes (compared byte for byte with references
// built from the file's key lists), the bar records, reading back with its defaults and bounds, the older
// layout with the default bar layout file, Reset and Copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "nativepath.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/workspace.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// An ini text built line by line as the profile writes it.
class Golden {
 public:
  // Headers follow one another with no blank line between sections, as the byte-for-byte
  // comparison needs. The reference returned by each call lets a section and its keys be written
  // as one chain.
  Golden& Section(const std::string& name) {
    m_text += "[" + name + "]\n";
    return *this;
  }
  Golden& Key(const std::string& key, const std::string& value) {
    m_text += key + "=" + value + "\n";
    return *this;
  }
  // Takes int, bool and enum-like constants through integral conversion. A literal 0 also lands
  // here rather than in the string overload, because an integral conversion ranks above building a
  // std::string from a null pointer; true is written as 1.
  Golden& Key(const std::string& key, long long value) { return Key(key, std::to_string(value)); }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// Builds a numbered key or section name by appending the decimal number, so N("ChannelSens", 1)
// gives "ChannelSens1".
std::string N(const char* key, int n) { return key + std::to_string(n); }

// A record of a bar layout.
CControlBarInfo* Bar(UINT id, std::function<void(CControlBarInfo&)> change = {}) {
  // The record is allocated with new and handed out as a raw pointer. Callers add it to an
  // m_arrBarInfo and never delete it themselves, so do not put one record into two dock states.
  auto* info = new CControlBarInfo;
  info->m_nBarID = id;
  // The dock bar flag follows from the id range: 59419 (top) and 59420 (left) lie inside it, while
  // 59392 and 59393 lie below and count as ordinary bars. It is set before change runs, so a
  // callback could still override it.
  info->m_bDockBar = id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_FLOAT;
  if (change) change(*info);
  return info;
}

// The screen the workspace is taken on, put back after the test.
class Screen : public ::testing::Test {
 protected:
  // The size has to agree with ScreenCX=1024 and ScreenCY=768 in Reference. It also makes a file
  // saved and loaded within one test scale by a factor of one, so its positions come back
  // unchanged.
  void SetUp() override { platform::ui::SetScreen(1024, 768, 96); }
  // Also undoes a screen size that a test body sets for itself, as MissingKeysReadTheirDefaults
  // does with 2048 x 1536, so the next test does not inherit it.
  void TearDown() override { platform::ui::ResetSystemMetrics(); }
};

using WorkspaceFile = Screen;

// A workspace with two bars, two groups, a two-channel pane with a filter record, look-back player texts and
// both time-scale lists.
void Fill(CWorkspace& ws) {
  // Docking is switched on because the remembered dock and float positions are written only for a
  // bar that may dock. The values differ from one another, so two swapped keys show up in the
  // text.
  ws.m_dockState.m_arrBarInfo.Add(Bar(59393, [](CControlBarInfo& b) {
    b.m_pointPos = CPoint(0, 0);
    b.m_bDocking = TRUE;
    b.m_uMRUDockID = AFX_IDW_DOCKBAR_TOP;
    b.m_rectMRUDockPos = CRect(2, 3, 400, 30);
    b.m_dwMRUFloatStyle = 0x2000;
    b.m_ptMRUFloatPos = CPoint(50, 60);
  }));
  // Three entries, with zeros as the empty places around the bar. The number matters: a visible
  // dock bar at its default place that lists a single bar is left out of the file, and Reference
  // expects this one as Toolbars-Bar1.
  ws.m_dockState.m_arrBarInfo.Add(Bar(AFX_IDW_DOCKBAR_TOP, [](CControlBarInfo& b) {
    for (DWORD id : {0u, 59393u, 0u}) b.m_arrBarID.Add(id);
  }));
  ws.m_nMode = 2;
  ws.m_bLivePlotting = 1;
  ws.m_fPanel1RelSize = 0.5f;
  // The group count is kept beside the name and flag arrays and has to match their length; entry n
  // of one array belongs to entry n of the other.
  ws.m_dlgBarsSettings.m_nGroupsNum = 2;
  ws.m_dlgBarsSettings.m_groupNames.Add("Arousal");
  ws.m_dlgBarsSettings.m_groupNames.Add("Apnoe");
  ws.m_dlgBarsSettings.m_groupFlags.Add(0);
  ws.m_dlgBarsSettings.m_groupFlags.Add(1);
  CTraceViewSettings& pane = ws.GetTraceViewSettings(1);
  pane.m_strMontageName = "Quer";
  pane.m_nNumChannels = 2;
  pane.m_arrChannelFormulas.Add("Fp1-F3");
  pane.m_arrChannelFormulas.Add("EKG");
  // The channel count, montage name and formulas are set before this call and must survive it. The
  // single-channel changes below come after it, so that the defaults (sensitivity 7.5, grid off)
  // cannot replace them.
  pane.SetDefaults();
  pane.m_fChannelSens[1] = 70.0f;
  pane.m_bChannelGrid[0] = 1;
  pane.m_fGoToCursorPoz = 0.25f;
  // The fields are label, low filter, high filter and notch, in the order the keys LabelPerCh0,
  // LFPerChan0, HFPerChan0 and NotchSelPerCh0 are written. m_nFilterPerChSetSize is not set here,
  // yet the reference expects FilterPerChSet_Size=1.
  pane.m_arrFilterPerCh.Add({"EKG", "Tief 20", "<NONE>", 1});
  pane.m_strSizeToView = "1";
  pane.m_arrReBarBands.Add("12,0,300");
  // Unlike the filter records, the band count is set by hand together with the array.
  pane.m_nReBarNbBands = 1;
  for (WORD s : {10, 30}) ws.m_arrSecPgScales.Add(s);
  ws.m_arrMMSecScales.Add(15);
}

// The pane sections of Fill's pane.
void PaneReference(Golden& g, int pane) {
  // The keys stand in the order Save writes them, since the whole text is compared. Moving a key
  // here or in the writer fails the test even when the values are right. Only the two section
  // names depend on the pane number.
  g.Section(N("Traceview", pane)).Key("Number of Channels", 2).Key("Montage Name", "Quer");
  const char* formulas[] = {"Fp1-F3", "EKG"};
  for (int n = 0; n < 2; ++n) {
    g.Key(N("ChannelFormula", n), formulas[n]).Key(N("ChannelIncl", n), 1).Key(N("ChannelWidth", n), 0);
    // Channel 1 carries the changed sensitivity and channel 0 the changed grid, so a value written
    // under the wrong channel number is noticed. Floats appear in their short form, "70" rather
    // than "70.000000".
    g.Key(N("ChannelSens", n), n == 1 ? "70" : "7.5").Key(N("ChannelBaseline", n), 0).Key(N("ChannelGrid", n), n == 0);
    g.Key(N("ChannelDigitRO", n), 0).Key(N("ChannelAutoSensi", n), 0);
  }
  g.Key("ChannelBarShowStyle", 17).Key("ColorTrace", 0).Key("TraceClip", 0).Key("ElapsedTimeOn", 0);
  g.Key("HorizontalAnnotation", 0).Key("NumTimeLinesSec", 1).Key("Is TimeLine In Sec", 1).Key("MaxTimeLine", 20);
  g.Key("CurrentTimescale", 10).Key("FilterPerChSet_Size", 1);
  g.Key("LabelPerCh0", "EKG").Key("LFPerChan0", "Tief 20").Key("HFPerChan0", "<NONE>").Key("NotchSelPerCh0", 1);
  // Filter types count from 1 to 32, unlike channels and filter records, which count from 0. The
  // three keys of one type stand together before the next type starts, which gives 96 lines.
  for (int t = 1; t <= 32; ++t) g.Key(N("LFPerType", t), "<NONE>").Key(N("HFPerType", t), "<NONE>").Key(N("NotchPerType", t), 0);
  g.Key("TypeForFilter", 0).Key("SleepFilterClicked", 0).Key("TypeForSensitivity", 1).Key("PauseLength", 1000);
  g.Key("RulerTicksPerSecond", 5).Key("ViewEvents", 1).Key("ViewEventsStatus", 0).Key("ViewStages", 1);
  g.Key("TimeScaleUnit", 1).Key("GoToCursorPoz", "0.25").Key("TimeScaleShowAll", 0).Key("ViewTraceAsObserved", 0);
  for (const char* key : {"TAOMontageOn", "TAOBaseLineOn", "TAOChannelOn", "TAOFilterOn", "TAOGridOn", "TAOSensitivityOn",
                          "TAOTimeScaleOn", "ViewDetections"})
    g.Key(key, 1);
  // Colours are written as decimal numbers, so 0xEBEBEB becomes 15461355. They are COLORREF values
  // with red in the lowest byte.
  g.Key("PageErase", 0).Key("DVActive", 0).Key("Watermark Color", 0xEBEBEB).Key("Timeline Color", 0x00FF00);
  // The background default is the system's window colour, so it is asked for at run time instead
  // of being fixed in the reference.
  g.Key("Background Color", static_cast<long long>(GetSysColor(COLOR_WINDOW))).Key("Grid Color", 0x7300E6);
  g.Key("Water Mark On", 1);
  // Empty texts are still written, as "MainFrame=" with nothing after the sign; leaving the key
  // out would not match.
  g.Section(N("DvLookBackPlayer", pane)).Key("MainFrame", "").Key("SizeToView", "1").Key("ToolsToView", "");
  g.Key("ReBarNbBands", 1).Key("ReBarBand#0", "12,0,300");
}

std::string Reference(bool split) {
  Golden g;
  g.Section("Version").Key("Major", "1.0").Key("Minor", "2.0");
  // Visible, Horz and Floating are missing because this bar has their usual values;
  // BarRecordsWriteTheirKeys shows when they appear. The position 0,0 is written as it stands,
  // while an unset one reads -1,-1 as in the next section.
  g.Section("Toolbars-Bar0").Key("BarID", 59393).Key("XPos", 0).Key("YPos", 0).Key("Docking", 1);
  g.Key("MRUDockID", AFX_IDW_DOCKBAR_TOP).Key("MRUDockLeftPos", 2).Key("MRUDockTopPos", 3).Key("MRUDockRightPos", 400);
  g.Key("MRUDockBottomPos", 30).Key("MRUFloatStyle", 0x2000).Key("MRUFloatXPos", 50).Key("MRUFloatYPos", 60);
  g.Section("Toolbars-Bar1").Key("BarID", AFX_IDW_DOCKBAR_TOP).Key("XPos", -1).Key("YPos", -1).Key("Docking", 0);
  g.Key("Bars", 3).Key("Bar#0", 0).Key("Bar#1", 59393).Key("Bar#2", 0);
  g.Section("Toolbars-SummarySection").Key("Bars", 2).Key("ScreenCX", 1024).Key("ScreenCY", 768);
  g.Section("FrameLevelSetgs").Key("Splitted", split).Key("SplitRowCount", 1).Key("Panel1RelSize", "0.5");
  g.Key("SizeRatio", "0.6").Key("ShowCmd", 1).Key("LivePlHoriz", 1).Key("PaneSync", 0).Key("LivePlotting", 1);
  g.Key("QuilmaraMode", 2);
  g.Key("NbSecPgTimescales", 2).Key("TimeScaleSecPg#0", 10).Key("TimeScaleSecPg#1", 30);
  g.Key("NbMMSecTimescales", 1).Key("TimeScaleMMSec#0", 15);
  g.Section("DialogBarsSettings").Key("HdrItemAstWidth", 15).Key("HdrItemNameWidth", 40).Key("HdrItemTypeWidth", 40);
  g.Key("HdrItemTimeWidth", 40).Key("HdrItemDurationWidth", 60).Key("HideEvDialog", 1).Key("HideEvGroups", 1);
  // Names and flags alternate, group by group, instead of forming two separate runs.
  g.Key("GroupsNum", 2).Key("GroupName#0", "Arousal").Key("GroupFlag#0", 0).Key("GroupName#1", "Apnoe");
  g.Key("GroupFlag#1", 1).Key("DockedWidth", 200).Key("MtgDlgOnTop", 1).Key("ShowArrow", 1).Key("HideMtgDialog", 1);
  g.Key("MtgDlgFloating", 1).Key("EvDlgFloating", 1).Key("EvFloatX", 500).Key("EvFloatY", 200);
  g.Key("EvFloatWidth", 200).Key("EvFloatHeight", 500).Key("MtgFloatX", 200).Key("MtgFloatY", 200);
  g.Key("MtgFloatWidth", 250).Key("MtgFloatHeight", 250);
  PaneReference(g, 1);
  // The second pane has sections only in a split workspace. Because both panes use the same
  // reference, the caller has to give pane 2 the contents of pane 1 first.
  if (split) PaneReference(g, 2);
  return g.Text();
}

TEST_F(WorkspaceFile, SavedTextIsTheReferenceUnsplitAndSplit) {
  CWorkspace ws;
  Fill(ws);
  CProfile profile(1 << 20);
  CString error;
  ASSERT_TRUE(ws.Save(profile, error));
  EXPECT_EQ(std::string(profile.GetContents()), Reference(false));
  // Split: the second pane's sections follow (Fill's pane copied into pane 2).
  ws.m_bSplitted = 1;
  ws.GetTraceViewSettings(2).Copy(ws.GetTraceViewSettings(1));
  // The split text goes into a profile of its own, because the unsplit one is loaded again further
  // down.
  CProfile split(1 << 20);
  ASSERT_TRUE(ws.Save(split, error));
  EXPECT_EQ(std::string(split.GetContents()), Reference(true));
  // Loading the unsplit file leaves pane 2 as it was.
  CWorkspace read;
  // Neither value is a default (the standard pause length is 1000), so a load that reset pane 2 or
  // read it from absent keys would change them.
  read.GetTraceViewSettings(2).m_strMontageName = "keep";
  read.GetTraceViewSettings(2).m_nPauseLength = 4321;
  ASSERT_TRUE(read.Load(profile, error));
  EXPECT_EQ(read.GetTraceViewSettings(2).m_strMontageName, "keep");
  EXPECT_EQ(read.GetTraceViewSettings(2).m_nPauseLength, 4321u);
  EXPECT_EQ(read.GetTraceViewSettings(1).m_strMontageName, "Quer");
  EXPECT_EQ(read.m_nMode, 2u);
  EXPECT_EQ(read.m_bNoToolbarSummary, 0);
}

// What each kind of record writes: the keys of its section in order, or no section at all.
TEST_F(WorkspaceFile, BarRecordsWriteTheirKeys) {
  struct Case {
    const char* what;
    std::function<void(CControlBarInfo&)> change;
    UINT id;
    std::vector<std::string> keys;  // empty: no section
  };
  // The first case is the base line: BarID, XPos, YPos and Docking are written even at their
  // defaults. The others show what adds keys: Horz and Visible appear only when 0, Floating only
  // when 1, and MRUWidth once a width is set.
  const Case cases[] = {
      {"a docked visible bar", {}, 59392, {"BarID=59392", "XPos=-1", "YPos=-1", "Docking=0"}},
      {"a floating bar",
       [](CControlBarInfo& b) {
         b.m_bFloating = TRUE;
         b.m_bHorz = FALSE;
         b.m_pointPos = CPoint(300, 200);
       },
       59392,
       {"BarID=59392", "Horz=0", "Floating=1", "XPos=300", "YPos=200", "Docking=0"}},
      {"a hidden bar with its width", [](CControlBarInfo& b) { b.m_bVisible = FALSE; b.m_nMRUWidth = 120; }, 59392,
       {"BarID=59392", "Visible=0", "XPos=-1", "YPos=-1", "MRUWidth=120", "Docking=0"}},
      {"a bar that may dock",
       [](CControlBarInfo& b) {
         // This flag brings in eight further keys, from MRUDockID to MRUFloatYPos, written even
         // when a value is 0, as MRUFloatStyle is here. MRUDockID=59420 is the left dock bar's id.
         b.m_bDocking = TRUE;
         b.m_uMRUDockID = AFX_IDW_DOCKBAR_LEFT;
         b.m_rectMRUDockPos = CRect(1, 2, 3, 4);
         b.m_ptMRUFloatPos = CPoint(5, 6);
       },
       59392,
       {"BarID=59392", "XPos=-1", "YPos=-1", "Docking=1", "MRUDockID=59420", "MRUDockLeftPos=1", "MRUDockTopPos=2",
        "MRUDockRightPos=3", "MRUDockBottomPos=4", "MRUFloatStyle=0", "MRUFloatXPos=5", "MRUFloatYPos=6"}},
      {"a dock bar listing two bars and an empty place",
       [](CControlBarInfo& b) {
         // The empty place in the middle is counted and written as Bar#1=0, so the bars after it
         // keep their position in the dock bar.
         for (DWORD id : {59392u, 0u, 59393u}) b.m_arrBarID.Add(id);
       },
       AFX_IDW_DOCKBAR_TOP,
       {"BarID=59419", "XPos=-1", "YPos=-1", "Docking=0", "Bars=3", "Bar#0=59392", "Bar#1=0", "Bar#2=59393"}},
      {"a dock bar at its place listing one bar", [](CControlBarInfo& b) { b.m_arrBarID.Add(59392); },
       AFX_IDW_DOCKBAR_TOP, {}},
      {"a hidden dock bar listing one bar", [](CControlBarInfo& b) { b.m_bVisible = FALSE; }, AFX_IDW_DOCKBAR_LEFT,
       {"BarID=59420", "Visible=0", "XPos=-1", "YPos=-1", "Docking=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWorkspace ws;
    ws.m_dockState.m_arrBarInfo.Add(Bar(c.id, c.change));
    CProfile profile(1 << 16);
    CString error;
    ASSERT_TRUE(ws.Save(profile, error));
    const std::string text = profile.GetContents();
    // The header is required in every case. A dock bar that is left out still leaves its header
    // behind, so an empty key list means that nothing stands between this header and the next one.
    const size_t at = text.find("[Toolbars-Bar0]\n");
    ASSERT_NE(at, std::string::npos);
    // The section ends at the next bracket, which is there because the summary section follows the
    // bars. With no keys, the loop's start already equals this end and the loop does not run.
    const size_t end = text.find('[', at + 1);
    std::vector<std::string> keys;
    size_t line = at + std::string("[Toolbars-Bar0]\n").size();
    while (line < end) {
      const size_t next = text.find('\n', line);
      keys.push_back(text.substr(line, next - line));
      line = next + 1;
    }
    EXPECT_EQ(keys, c.keys);
    // Starting value and default are both -1, which neither expectation accepts, so a missing Bars
    // key fails instead of passing as 0.
    int bars = -1;
    profile.Read("Toolbars-SummarySection", "Bars", bars, -1);
    EXPECT_EQ(bars, c.keys.empty() ? 0 : 1);
  }
}

TEST_F(WorkspaceFile, ALeftOutDockBarGivesItsNumberToTheNextAndLeavesAnEmptySectionWhenLast) {
  // Four records give two sections. 59392 becomes Bar0; the top dock bar lists nothing and is
  // passed over, so 59393 takes number 1. The bottom dock bar lists only one bar and is passed
  // over too, but no later record reuses number 2, so its empty header stays.
  CWorkspace ws;
  ws.m_dockState.m_arrBarInfo.Add(Bar(59392));
  ws.m_dockState.m_arrBarInfo.Add(Bar(AFX_IDW_DOCKBAR_TOP));
  ws.m_dockState.m_arrBarInfo.Add(Bar(59393, [](CControlBarInfo& b) { b.m_bVisible = FALSE; }));
  ws.m_dockState.m_arrBarInfo.Add(Bar(AFX_IDW_DOCKBAR_BOTTOM, [](CControlBarInfo& b) { b.m_arrBarID.Add(59393); }));
  CProfile profile(1 << 16);
  CString error;
  ASSERT_TRUE(ws.Save(profile, error));
  const std::string text = profile.GetContents();
  EXPECT_NE(text.find("[Toolbars-Bar1]\nBarID=59393\nVisible=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Toolbars-Bar2]\n[Toolbars-SummarySection]\nBars=2\n"), std::string::npos) << text;
  // The reader goes by the count and passes the empty section by.
  CWorkspace read;
  ASSERT_TRUE(read.Load(profile, error));
  ASSERT_EQ(read.m_dockState.m_arrBarInfo.GetSize(), 2);
  EXPECT_EQ(static_cast<CControlBarInfo*>(read.m_dockState.m_arrBarInfo[1])->m_nBarID, 59393u);
  EXPECT_FALSE(static_cast<CControlBarInfo*>(read.m_dockState.m_arrBarInfo[1])->m_bVisible);
}

TEST_F(WorkspaceFile, SaveAndLoadKeepEveryValue) {
  CWorkspace ws;
  Fill(ws);
  ws.m_dlgBarsSettings.m_nHdrItemAstWidth = 23;
  CTraceViewSettings& pane = ws.GetTraceViewSettings(1);
  // 128 is the largest channel count the reader accepts, so this also covers the last index. The
  // formula array has to be resized along with the count before the loop assigns into it.
  pane.m_nNumChannels = 128;
  pane.m_arrChannelFormulas.SetSize(128);
  for (int c = 0; c < 128; ++c) {
    // The fields follow different patterns, so a value read into the wrong field or channel shows.
    // Channel 3, for example, has inclusion 0, width 3, sensitivity 4.5, baseline -0.75 and grid
    // 1. Only channel 127 has automatic sensitivity, which checks the upper end.
    pane.m_arrChannelFormulas[c].Format("E%d-Ref", c);
    pane.m_bChannelIncl[c] = c % 3 != 0;
    pane.m_nChannelWidth[c] = c;
    pane.m_fChannelSens[c] = 1.5f * static_cast<float>(c);
    pane.m_fChannelBaseline[c] = -0.25f * static_cast<float>(c);
    pane.m_bChannelGrid[c] = c % 2;
    pane.m_bChannelDigitRO[c] = c % 5 == 0;
    pane.m_bChannelAutoSensi[c] = c == 127;
  }
  pane.m_strMainFrame = "0,0,640,480";
  pane.m_strToolsToView = "1";
  pane.m_arrReBarBands.Add("13,1,200");
  pane.m_nReBarNbBands = 2;
  CProfile profile(1 << 20);
  CString error;
  ASSERT_TRUE(ws.Save(profile, error));
  CWorkspace read;
  ASSERT_TRUE(read.Load(profile, error));
  // The MFC array stores untyped pointers, so a record has to be cast back to CControlBarInfo
  // before use.
  const auto* bar = static_cast<const CControlBarInfo*>(read.m_dockState.m_arrBarInfo[0]);
  EXPECT_EQ(bar->m_rectMRUDockPos, CRect(2, 3, 400, 30));
  EXPECT_EQ(bar->m_ptMRUFloatPos, CPoint(50, 60));
  EXPECT_EQ(static_cast<const CControlBarInfo*>(read.m_dockState.m_arrBarInfo[1])->m_arrBarID.GetSize(), 3);
  EXPECT_EQ(read.m_dlgBarsSettings.m_nHdrItemAstWidth, 23u);
  ASSERT_EQ(read.m_dlgBarsSettings.m_nGroupsNum, 2);
  // Looks the flag up by group name. The group with flag 0 is the telling one, because a flag
  // missing from the file reads as 1.
  EXPECT_EQ(read.m_dlgBarsSettings.GetGroupFlag("Arousal"), 0);
  EXPECT_EQ(read.m_dlgBarsSettings.m_groupNames[1], "Apnoe");
  const CTraceViewSettings& back = read.GetTraceViewSettings(1);
  ASSERT_EQ(back.m_nNumChannels, 128u);
  for (int c = 0; c < 128; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(back.m_arrChannelFormulas[c], pane.m_arrChannelFormulas[c]);
    EXPECT_EQ(back.m_bChannelIncl[c], pane.m_bChannelIncl[c]);
    EXPECT_EQ(back.m_nChannelWidth[c], c);
    EXPECT_FLOAT_EQ(back.m_fChannelSens[c], pane.m_fChannelSens[c]);
    EXPECT_FLOAT_EQ(back.m_fChannelBaseline[c], pane.m_fChannelBaseline[c]);
    EXPECT_EQ(back.m_bChannelGrid[c], pane.m_bChannelGrid[c]);
    EXPECT_EQ(back.m_bChannelDigitRO[c], pane.m_bChannelDigitRO[c]);
    EXPECT_EQ(back.m_bChannelAutoSensi[c], pane.m_bChannelAutoSensi[c]);
  }
  ASSERT_EQ(back.m_arrFilterPerCh.GetSize(), 1);
  EXPECT_EQ(back.m_arrFilterPerCh[0].strLowFilter, "Tief 20");
  EXPECT_EQ(back.m_arrFilterPerCh[0].nNotch, 1);
  EXPECT_EQ(back.m_strMainFrame, "0,0,640,480");
  EXPECT_EQ(back.m_strSizeToView, "1");
  EXPECT_EQ(back.m_strToolsToView, "1");
  ASSERT_EQ(back.m_arrReBarBands.GetSize(), 2);
  EXPECT_EQ(back.m_nReBarNbBands, 2);
  EXPECT_EQ(back.m_arrReBarBands[1], "13,1,200");
  ASSERT_EQ(read.m_arrSecPgScales.GetSize(), 2);
  EXPECT_EQ(read.m_arrSecPgScales[1], 30);
  ASSERT_EQ(read.m_arrMMSecScales.GetSize(), 1);
  EXPECT_EQ(read.m_arrMMSecScales[0], 15);
  EXPECT_FLOAT_EQ(read.m_fPanel1RelSize, 0.5f);
  // A key left in a section by someone else is gone after the next save.
  profile.Write("Traceview1", "Stale", "1");
  profile.Write("Toolbars-Bar0", "Stale", "1");
  profile.Write("FrameLevelSetgs", "Stale", "1");
  // Saves into the profile that already holds these sections. Save has to replace a section as a
  // whole; overwriting key by key would leave the foreign keys standing.
  ASSERT_TRUE(ws.Save(profile, error));
  EXPECT_EQ(std::string(profile.GetContents()).find("Stale"), std::string::npos);
}

TEST_F(WorkspaceFile, PositionsTakenOnALargerScreenAreScaledToThisOne) {
  CProfile profile(1 << 16);
  profile.SetContents(
      "[Version]\nMajor=1.0\nMinor=2.0\n"
      "[Toolbars-Bar0]\nBarID=59392\nFloating=1\nXPos=500\nYPos=250\nDocking=1\nMRUDockLeftPos=100\n"
      "MRUDockTopPos=50\nMRUDockRightPos=300\nMRUDockBottomPos=80\nMRUFloatXPos=1000\nMRUFloatYPos=1000\n"
      "[Toolbars-SummarySection]\nBars=1\nScreenCX=1600\nScreenCY=1200\n");
  CWorkspace ws;
  CString error;
  ASSERT_TRUE(ws.Load(profile, error));
  ASSERT_EQ(ws.m_dockState.m_arrBarInfo.GetSize(), 1);
  const auto* bar = static_cast<const CControlBarInfo*>(ws.m_dockState.m_arrBarInfo[0]);
  // Both axes scale by 0.64, from 1024/1600 and 768/1200, so 500,250 becomes 320,160. The docked
  // corner 100,50 becomes 64,32 and, with the width of 200 and height of 30 kept, the rectangle
  // ends at 264,62. The floating place 1000,1000 becomes 640,640.
  EXPECT_EQ(bar->m_pointPos, CPoint(320, 160));
  // The rectangle moves with its corner and keeps its size.
  EXPECT_EQ(bar->m_rectMRUDockPos, CRect(64, 32, 264, 62));
  EXPECT_EQ(bar->m_ptMRUFloatPos, CPoint(640, 640));
  // Saved again, the layout belongs to this screen.
  ASSERT_TRUE(ws.Save(profile, error));
  // Loading has already scaled the positions, so the saved size must be the new one. With 1600
  // still in the file, the next load would scale them a second time.
  int cx = 0;
  profile.Read("Toolbars-SummarySection", "ScreenCX", cx, 0);
  EXPECT_EQ(cx, 1024);
}

// ---- Reading defaults and bounds ---------------------------------------------------------------------------

TEST_F(WorkspaceFile, MissingKeysReadTheirDefaults) {
  CProfile profile(1 << 16);
  profile.SetContents("[Version]\nMajor=1.0\nMinor=2.0\n[Traceview1]\nMontage Name=Rec\n[DvLookBackPlayer1]\nSizeToView=1\n");
  CWorkspace ws;
  // Some members get other values before loading, so the checks show that Load itself puts the
  // defaults in rather than leaving what was there.
  ws.m_fSizeRatio = 0.9f;
  ws.m_nShowCmd = 3;
  CTraceViewSettings& pane = ws.GetTraceViewSettings(1);
  pane.m_bTimeScaleShowAll = 1;
  pane.m_strToolsToView = "old";
  CString error;
  ASSERT_TRUE(ws.Load(profile, error));
  // Tells a file without a toolbar summary from one whose summary lists no bars; the bar array
  // alone is empty either way.
  EXPECT_EQ(ws.m_bNoToolbarSummary, 1);
  EXPECT_EQ(ws.m_dockState.m_arrBarInfo.GetSize(), 0);
  EXPECT_EQ(ws.m_bSplitted, 0);
  EXPECT_EQ(ws.m_nSplitRowCount, 1u);
  EXPECT_FLOAT_EQ(ws.m_fPanel1RelSize, 1.0f);
  EXPECT_FLOAT_EQ(ws.m_fSizeRatio, 0.6f);
  EXPECT_EQ(ws.m_nShowCmd, 1u);
  EXPECT_EQ(ws.m_bLivePlHoriz, 1);
  EXPECT_EQ(ws.m_bPaneSync, 0);
  EXPECT_EQ(ws.m_bLivePlotting, 0);
  EXPECT_EQ(ws.m_nMode, 0u);
  // A missing count reads as the full 128 channels, and the formula array is sized to match, so
  // index 127 is valid in the checks below.
  EXPECT_EQ(pane.m_nNumChannels, 128u);
  EXPECT_EQ(pane.m_arrChannelFormulas.GetSize(), 128);
  EXPECT_EQ(pane.m_bChannelIncl[127], 1);
  EXPECT_FLOAT_EQ(pane.m_fChannelSens[64], 7.5f);
  EXPECT_EQ(pane.m_bViewEventsStatus, 1);
  EXPECT_EQ(pane.m_bWaterMarkOn, 0);
  EXPECT_EQ(pane.m_bTimeScaleShowAll, 1);
  EXPECT_EQ(pane.m_nChannelBarShowStyle, 17u);
  // Types are numbered from 1, so 32 is the last valid index and element 0 has no key in the file.
  EXPECT_EQ(pane.m_strLFPerType[32], "<NONE>");
  EXPECT_FLOAT_EQ(pane.m_fGoToCursorPoz, 1.0f / 3.0f);
  EXPECT_EQ(pane.m_strSizeToView, "1");
  EXPECT_EQ(pane.m_strToolsToView, "");
  EXPECT_EQ(pane.m_clrGrid, 0x7300E6u);
  // Without the lists the workspace carries none, and applying it keeps the configuration's.
  EXPECT_EQ(ws.m_arrMMSecScales.GetSize(), 0);
  EXPECT_EQ(ws.m_arrSecPgScales.GetSize(), 0);
  // Defaults set by SetDefaults and by construction differ from the reading ones.
  CTraceViewSettings fresh;
  // The watermark is on after construction but off when its key is missing; the event status is 0
  // after SetDefaults but 1 when missing. Merging these sets of defaults would change how files
  // with missing keys are read.
  EXPECT_EQ(fresh.m_bWaterMarkOn, 1);
  fresh.SetDefaults();
  EXPECT_EQ(fresh.m_bViewEventsStatus, 0);
  // A summary without a screen size belongs to a 1024 x 768 screen: its positions scale from there.
  platform::ui::SetScreen(2048, 1536, 96);
  profile.SetContents(
      "[Version]\nMajor=1.0\nMinor=2.0\n[Toolbars-Bar0]\nBarID=1\nXPos=10\nYPos=20\n[Toolbars-SummarySection]\nBars=1\n");
  CWorkspace noScreen;
  ASSERT_TRUE(noScreen.Load(profile, error));
  EXPECT_EQ(noScreen.m_bNoToolbarSummary, 0);
  ASSERT_EQ(noScreen.m_dockState.m_arrBarInfo.GetSize(), 1);
  EXPECT_EQ(static_cast<const CControlBarInfo*>(noScreen.m_dockState.m_arrBarInfo[0])->m_pointPos, CPoint(20, 40));
}

TEST_F(WorkspaceFile, StoredCountsAreBoundedByWhatTheFileHolds) {
  CProfile profile(1 << 16);
  // Nearly every count here is larger than the entries behind it, negative or out of range. The
  // screen size of 0 by -3 cannot serve as a divisor for scaling, and the load still has to
  // succeed.
  profile.SetContents(
      "[Version]\nMajor=1.0\nMinor=2.0\n"
      "[Toolbars-Bar0]\nBarID=1\nBars=900\nBar#0=5\nBar#1=6\n[Toolbars-Bar1]\nBarID=2\nXPos=99999999\n[Toolbars-Bar2]\nBarID=3\n"
      "[Toolbars-SummarySection]\nBars=5000\nScreenCX=0\nScreenCY=-3\n"
      "[FrameLevelSetgs]\nNbMMSecTimescales=70000\nTimeScaleMMSec#0=15\nNbSecPgTimescales=-4\n"
      "[DialogBarsSettings]\nGroupsNum=5000\nGroupName#0=Arousal\nGroupFlag#0=0\nGroupName#1=Apnoe\n"
      "[Traceview1]\nNumber of Channels=200\nFilterPerChSet_Size=100000\nLabelPerCh0=EKG\n"
      "[DvLookBackPlayer1]\nReBarNbBands=2147483647\nReBarBand#3=x\n");
  CWorkspace ws;
  CString error;
  ASSERT_TRUE(ws.Load(profile, error));
  // The summary claims 5000 bars, but only three sections exist. In the same way the first bar
  // claims 900 entries and keeps the two that are stored.
  ASSERT_EQ(ws.m_dockState.m_arrBarInfo.GetSize(), 3);
  const auto* first = static_cast<const CControlBarInfo*>(ws.m_dockState.m_arrBarInfo[0]);
  EXPECT_EQ(first->m_arrBarID.GetSize(), 2);
  EXPECT_EQ(first->m_arrBarID[1], 6u);
  // A place beyond any screen reads as where the frame puts the bar.
  EXPECT_EQ(static_cast<const CControlBarInfo*>(ws.m_dockState.m_arrBarInfo[1])->m_pointPos, CPoint(-1, -1));
  ASSERT_EQ(ws.m_arrMMSecScales.GetSize(), 1);
  EXPECT_EQ(ws.m_arrMMSecScales[0], 15);
  EXPECT_EQ(ws.m_arrSecPgScales.GetSize(), 0);
  ASSERT_EQ(ws.m_dlgBarsSettings.m_nGroupsNum, 2);
  EXPECT_EQ(ws.m_dlgBarsSettings.m_groupNames[0], "Arousal");
  EXPECT_EQ(ws.m_dlgBarsSettings.m_groupNames[1], "Apnoe");
  EXPECT_EQ(ws.m_dlgBarsSettings.m_groupFlags[0], 0);
  // The second group has a name but no flag key, so its flag reads as 1.
  EXPECT_EQ(ws.m_dlgBarsSettings.m_groupFlags[1], 1);
  const CTraceViewSettings& pane = ws.GetTraceViewSettings(1);
  EXPECT_EQ(pane.m_nNumChannels, 128u);
  EXPECT_EQ(pane.m_arrChannelFormulas.GetSize(), 128);
  ASSERT_EQ(pane.m_arrFilterPerCh.GetSize(), 1);
  // The stored 100000 is cut to the one record present, and the separate count must follow the
  // array so that a loop over either stays in range.
  EXPECT_EQ(pane.m_nFilterPerChSetSize, 1u);
  EXPECT_EQ(pane.m_arrFilterPerCh[0].strLabel, "EKG");
  // The only band present carries number 3, yet one band is expected: what counts is how many
  // bands are stored, not the highest number among them.
  EXPECT_EQ(pane.m_nReBarNbBands, 1);
  EXPECT_EQ(pane.m_arrReBarBands.GetSize(), 1);
  // A negative channel count reads as none.
  profile.SetContents("[Version]\nMajor=1.0\nMinor=2.0\n[Traceview1]\nNumber of Channels=-5\n");
  // Loads into the workspace that has just held 128 channels, so the 0 must come from the file and
  // not from a fresh object.
  ASSERT_TRUE(ws.Load(profile, error));
  EXPECT_EQ(ws.GetTraceViewSettings(1).m_nNumChannels, 0u);
}

// ---- The older layout ------------------------------------------------------------------------------------------

class WorkspaceOlderLayout : public Screen {
 protected:
  // Has to name the same file that Load opens for an older layout. It lies in the user path, so
  // these tests write to and delete from that folder.
  CString DockStatePath() const { return CString(KvtGetUserPath()) + "RevDockState.cfg"; }
  void TearDown() override {
    // The failure test relies on the file being absent when it starts, so it must not outlive a
    // test. Removing a file that does not exist is no error here. The base class call is still
    // needed to restore the screen.
    std::filesystem::remove(shelltest::Native(DockStatePath()));
    Screen::TearDown();
  }
  // The default bar layout file with two bars, taken on a 2048 x 1536 screen; cut to `keep` bytes when given.
  void WriteDockState(long keep = -1) {
    CDockState state;
    state.SetScreenSize(CSize(2048, 1536));
    state.m_arrBarInfo.Add(Bar(59392, [](CControlBarInfo& b) { b.m_pointPos = CPoint(200, 100); }));
    state.m_arrBarInfo.Add(Bar(59393));
    {
      // The inner block ends the archive before the file, in reverse order of construction, so
      // buffered data is written and the file closed before it is resized below or measured by a
      // caller.
      CFile file;
      ASSERT_TRUE(file.Open(DockStatePath(), CFile::modeCreate | CFile::modeWrite));
      CArchive archive(&file, CArchive::store);
      state.Serialize(archive);
    }
    // The default of -1 leaves the file whole; 0 would be a real request and cut it to nothing.
    if (keep >= 0) std::filesystem::resize_file(shelltest::Native(DockStatePath()), static_cast<uintmax_t>(keep));
  }
};

TEST_F(WorkspaceOlderLayout, TakesItsBarsFromTheDefaultLayoutFile) {
  WriteDockState();
  // Minor version 1.0 and a file with no version section at all must both be taken as the older
  // layout.
  for (const char* version : {"[Version]\nMajor=1.0\nMinor=1.0\n", ""}) {
    SCOPED_TRACE(version);
    CProfile profile(1 << 16);
    profile.SetContents((std::string(version) +
                         "[Toolbars-Bar0]\nBarID=7\n[Toolbars-SummarySection]\nBars=1\n"
                         "[FrameLevelSetgs]\nPaneSync=1\n[Traceview1]\nNumber of Channels=3\n")
                            .c_str());
    CWorkspace ws;
    CString error;
    ASSERT_TRUE(ws.Load(profile, error));
    // The profile's own bar section (one bar, id 7) is ignored in favour of the two bars in the
    // layout file. The frame and pane sections are still read from the profile, as the last two
    // checks show.
    ASSERT_EQ(ws.m_dockState.m_arrBarInfo.GetSize(), 2);
    const auto* bar = static_cast<const CControlBarInfo*>(ws.m_dockState.m_arrBarInfo[0]);
    EXPECT_EQ(bar->m_nBarID, 59392u);
    // The layout file was taken on a screen twice as large, so 200,100 is halved.
    EXPECT_EQ(bar->m_pointPos, CPoint(100, 50));
    EXPECT_EQ(ws.m_bPaneSync, 1);
    EXPECT_EQ(ws.GetTraceViewSettings(1).m_nNumChannels, 3u);
  }
}

TEST_F(WorkspaceOlderLayout, FailsWithoutAWholeDefaultLayoutFile) {
  CProfile profile(1 << 16);
  profile.SetContents("[Version]\nMajor=1.0\nMinor=1.0\n");
  CWorkspace ws;
  CString error;
  EXPECT_FALSE(ws.Load(profile, error));
  EXPECT_EQ(error, KvtLoadString(61349));
  WriteDockState();
  // The file is first written whole to learn its length, then written again three bytes short, so
  // the reader meets its end partway through the last data.
  const long whole = static_cast<long>(std::filesystem::file_size(shelltest::Native(DockStatePath())));
  WriteDockState(whole - 3);
  // Cleared so that the check below sees only the message of the second load, not the one left
  // from the first.
  error.Empty();
  EXPECT_FALSE(ws.Load(profile, error));
  EXPECT_FALSE(error.IsEmpty());
  // A read that breaks off must not leave the records it had already taken in.
  EXPECT_EQ(ws.m_dockState.m_arrBarInfo.GetSize(), 0);
}

// ---- Reset and Copy --------------------------------------------------------------------------------------------

TEST_F(WorkspaceFile, ResetGivesTheStandardWorkspace) {
  CWorkspace ws;
  Fill(ws);
  ws.m_bSplitted = 1;
  ws.m_fSizeRatio = 0.3f;
  ws.m_dlgBarsSettings.m_nDockedWidth = 99;
  ws.GetTraceViewSettings(2).m_nPauseLength = 3000;
  ws.Reset();
  // The mode comes from the current global setting and not from a constant, so it is compared with
  // that source; Fill had set 2.
  EXPECT_EQ(ws.m_nMode, CQuilmaraModes::GetMode());
  EXPECT_EQ(ws.m_dockState.m_arrBarInfo.GetSize(), 0);
  EXPECT_EQ(ws.m_bSplitted, 0);
  EXPECT_EQ(ws.m_bLivePlotting, 0);
  EXPECT_FLOAT_EQ(ws.m_fSizeRatio, 0.6f);
  EXPECT_FLOAT_EQ(ws.m_fPanel1RelSize, 1.0f);
  std::vector<int> secPg, mmSec;
  // The word arrays are copied into vectors so that a list can be compared, and printed on
  // failure, as a whole.
  for (INT_PTR i = 0; i < ws.m_arrSecPgScales.GetSize(); ++i) secPg.push_back(ws.m_arrSecPgScales[i]);
  for (INT_PTR i = 0; i < ws.m_arrMMSecScales.GetSize(); ++i) mmSec.push_back(ws.m_arrMMSecScales[i]);
  EXPECT_EQ(secPg, (std::vector<int>{5, 10, 15, 18, 20, 30, 60, 90, 120, 150, 180}));
  EXPECT_EQ(mmSec, (std::vector<int>{10, 15, 20, 30, 40, 50, 100}));
  EXPECT_EQ(ws.m_dlgBarsSettings.m_nDockedWidth, 200);
  EXPECT_EQ(ws.m_dlgBarsSettings.m_nGroupsNum, 0);
  // Pane 2 is reset along with pane 1, even though the workspace is no longer split afterwards.
  EXPECT_EQ(ws.GetTraceViewSettings(2).m_nPauseLength, 1000u);
  EXPECT_FLOAT_EQ(ws.GetTraceViewSettings(1).m_fChannelSens[1], 7.5f);
  EXPECT_EQ(ws.GetTraceViewSettings(1).m_arrFilterPerCh.GetSize(), 0);
}

TEST_F(WorkspaceFile, CopyTakesEveryStoredValueAndScalesTheBars) {
  CWorkspace other;
  Fill(other);
  // Declares the source's positions as taken on a screen twice this size, so Copy has to halve
  // them. Fill's numbers themselves are not changed.
  other.m_dockState.SetScreenSize(CSize(2048, 1536));
  other.GetTraceViewSettings(1).m_arrFilterPerCh.Add({"Fp1", "0.5 Hz", "70 Hz", 0});
  other.GetTraceViewSettings(2).m_nPauseLength = 2500;
  other.m_dlgBarsSettings.m_bHideEvDialog = 0;
  CWorkspace ws;
  // A bar already in the target must be replaced: the count after Copy is 2, not 3.
  ws.m_dockState.m_arrBarInfo.Add(Bar(5));
  ws.Copy(other);
  ASSERT_EQ(ws.m_dockState.m_arrBarInfo.GetSize(), 2);
  const auto* bar = static_cast<const CControlBarInfo*>(ws.m_dockState.m_arrBarInfo[0]);
  // The corner 2,3 halves to 1,1, as 1.5 is cut to 1. The size of 398 by 27 is kept, which puts
  // the right and bottom edges at 399 and 28.
  EXPECT_EQ(bar->m_rectMRUDockPos, CRect(1, 1, 399, 28));
  EXPECT_EQ(bar->m_ptMRUFloatPos, CPoint(25, 30));
  EXPECT_EQ(static_cast<const CControlBarInfo*>(ws.m_dockState.m_arrBarInfo[1])->m_arrBarID.GetSize(), 3);
  EXPECT_EQ(ws.m_dockState.GetScreenSize(), CSize(1024, 768));
  // The source keeps its own records.
  EXPECT_EQ(static_cast<const CControlBarInfo*>(other.m_dockState.m_arrBarInfo[0])->m_ptMRUFloatPos, CPoint(50, 60));
  const CTraceViewSettings& pane = ws.GetTraceViewSettings(1);
  ASSERT_EQ(pane.m_arrFilterPerCh.GetSize(), 2);
  EXPECT_EQ(pane.m_arrFilterPerCh[1].strHighFilter, "70 Hz");
  EXPECT_EQ(pane.m_arrChannelFormulas[1], "EKG");
  EXPECT_FLOAT_EQ(pane.m_fChannelSens[1], 70.0f);
  EXPECT_EQ(pane.m_arrReBarBands[0], "12,0,300");
  // The second pane is copied although the source is not split; Save and Load, by contrast, leave
  // it out in that case.
  EXPECT_EQ(ws.GetTraceViewSettings(2).m_nPauseLength, 2500u);
  EXPECT_EQ(ws.m_dlgBarsSettings.m_bHideEvDialog, 0);
  EXPECT_EQ(ws.m_dlgBarsSettings.m_groupNames[1], "Apnoe");
  EXPECT_EQ(ws.m_nMode, 2u);
  EXPECT_EQ(ws.m_arrSecPgScales.GetSize(), 2);
  // The copy writes what the source writes.
  CProfile a(1 << 20), b(1 << 20);
  CString error;
  // Puts the source on the current screen size before the second copy. Otherwise the copy's
  // positions would be halved and the two texts could not be equal.
  other.m_dockState.SetScreenSize(CSize(1024, 768));
  CWorkspace plain;
  plain.Copy(other);
  ASSERT_TRUE(other.Save(a, error));
  ASSERT_TRUE(plain.Save(b, error));
  EXPECT_EQ(std::string(a.GetContents()), std::string(b.GetContents()));
}

}  // namespace
