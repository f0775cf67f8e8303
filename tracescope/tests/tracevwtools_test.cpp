// The trace view's tools: the tool commands that start, switch and stop the tools, the event-marker entries of the menus and the combo bar,
// their states, and the end of the view's timers and tools when its document closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "tracescope/tools/amplitudecursortool.h"
#include "tracescope/tools/durationcursortool.h"
#include "tracescope/tools/eventmarkertool.h"
#include "tracescope/tools/freqcursortool.h"
#include "tracescope/tools/sectionmarkertool.h"
#include "tracescope/tools/tracecursortool.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::CountingTool;
using traceviewtest::GroupSpec;
using traceviewtest::ProbeView;

class TraceViewTools : public traceviewtest::TraceViewTest {
 protected:
  ProbeView* OpenWith(std::vector<GroupSpec> groups = {}) {
    app.GetAppCfg().SetDisplayEventsOn(1);
    MakeProgram();
    ProbeView* view = Open(8, std::move(groups));
    uitest::PumpMessages();
    return view;
  }
  static BOOL Send(ProbeView* view, UINT id) {
    const BOOL taken = view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    uitest::PumpMessages();
    return taken;
  }
  // The height of the sections band as the layout lays it out now.
  static int SectionsHeight(ProbeView* view) {
    UINT top = 0, bottom = 0;
    view->GetLayout()->OnSize();
    view->GetLayout()->GetSectionsBand(top, bottom);
    return static_cast<int>(bottom - top);
  }
  // The commands of the menu that holds the command, from it on.
  std::vector<UINT> MenuFrom(UINT command) const {
    CMenu* bar = main->GetMenu();
    const HMENU popup = CMainFrame::FindMenuWithCommand(bar ? bar->GetSafeHmenu() : nullptr, command);
    std::vector<UINT> ids;
    bool from = false;
    for (int i = 0; popup && i < ::GetMenuItemCount(popup); ++i) {
      const UINT id = ::GetMenuItemID(popup, i);
      from = from || id == command;
      if (from) ids.push_back(id);
    }
    return ids;
  }
};

TEST_F(TraceViewTools, AToolCommandStartsItsToolAndStopsItWhenChosenAgain) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  // Each measuring cursor's command starts it, and the same command again leaves no tool.
  const struct {
    UINT command;
    CRuntimeClass* toolClass;
  } cursors[] = {{32898, RUNTIME_CLASS(CAmplitudeCursorTool)},
                 {32940, RUNTIME_CLASS(CDurationCursorTool)},
                 {32899, RUNTIME_CLASS(CTraceCursorTool)},
                 {32939, RUNTIME_CLASS(CFreqCursorTool)}};
  for (const auto& c : cursors) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(Send(view, c.command));
    ASSERT_NE(view->GetTool(), nullptr);
    EXPECT_TRUE(view->GetTool()->IsKindOf(c.toolClass));
    EXPECT_EQ(view->GetToolId(), c.command);
    EXPECT_EQ(Update(view, c.command).check, 1);
    EXPECT_TRUE(Send(view, c.command));
    EXPECT_EQ(view->GetTool(), nullptr);
    EXPECT_EQ(view->GetToolId(), 0u);
    EXPECT_EQ(Update(view, c.command).check, 0);
  }
  // Another command replaces the tool.
  Send(view, 32940);
  Send(view, 32898);
  ASSERT_NE(view->GetTool(), nullptr);
  EXPECT_TRUE(view->GetTool()->IsKindOf(RUNTIME_CLASS(CAmplitudeCursorTool)));
  EXPECT_EQ(Update(view, 32940).check, 0);
  EXPECT_EQ(Update(view, 32898).check, 1);
}

TEST_F(TraceViewTools, LeavingTheSectionMarkerSwitchesTheEnlargedSectionsOff) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  view->GetLayout()->SetSectionsOn(1);
  view->GetLayout()->SetEnlargedSectionsOn(0);
  const int normal = SectionsHeight(view);
  view->GetLayout()->SetEnlargedSectionsOn(1);
  ASSERT_GT(SectionsHeight(view), normal);
  view->SelectTool(RUNTIME_CLASS(CSectionMarkerTool), 33203);
  ASSERT_NE(view->GetTool(), nullptr);
  view->SetRedrawPage(FALSE);
  view->SelectTool(RUNTIME_CLASS(CAmplitudeCursorTool), 32898);
  EXPECT_EQ(SectionsHeight(view), normal);
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_EQ(view->GetToolId(), 32898u);
}

TEST_F(TraceViewTools, WithEventsHiddenTheEventCommandsSayWhyAndKeepTheTool) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  view->SetDisplayEvents(FALSE);
  auto* tool = new CountingTool;
  view->SetToolRaw(tool);
  view->SetToolId(32898);
  for (UINT id : {32704u, 32703u, 32706u}) {
    SCOPED_TRACE(id);
    uitest::AnswerMessageBox(IDOK);
    EXPECT_TRUE(Send(view, id));
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("You cannot mark events, erase them or edit their properties when they are invisible.", 0), 0u);
    EXPECT_EQ(view->GetTool(), tool);
    EXPECT_EQ(view->GetToolId(), 32898u);
  }
  view->SetTool(nullptr);
}

TEST_F(TraceViewTools, TheElectrodeViewerNeedsTheFullEditionAWakeModeAndTheViewer) {
  struct Case {
    BOOL browse;
    int mode;
    BOOL found;
    int enabled;
  } cases[] = {{FALSE, 0, TRUE, 1}, {FALSE, 3, TRUE, 0}, {TRUE, 0, TRUE, 0}, {FALSE, 0, FALSE, 0}};
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.browse << " " << c.mode << " " << c.found);
    app.Choose(c.browse, c.mode);
    app.SetElectrodeViewer(c.found);
    EXPECT_EQ(Update(view, 33170).enabled, c.enabled);
  }
  app.Choose(FALSE, 0);
  // The video commands need a recording with video.
  EXPECT_EQ(Update(view, 33100).enabled, 0);
  EXPECT_EQ(Update(view, 33082).enabled, 0);
}

TEST_F(TraceViewTools, TheEventMarkerEntriesAreTheMarkableGroupsAndAuto) {
  GroupSpec hidden{"0A0B0C0D-0000-4000-8000-000000000001", "Versteckt", 3, 0, 7, 0};
  hidden.visibility = 0;
  GroupSpec locked{"0A0B0C0D-0000-4000-8000-000000000002", "Gesperrt", 3, 0, 6, 0};
  GroupSpec sections{"0A0B0C0D-0000-4000-8000-000000000003", "Abschnitte", 1, 0, 7, 0};
  GroupSpec first{"0A0B0C0D-0000-4000-8000-000000000004", "Erste", 2, 0, 1, 0};
  GroupSpec second{"0A0B0C0D-0000-4000-8000-000000000005", "Zweite", 3, 0, 7, 0};
  struct Case {
    std::vector<GroupSpec> groups;
    std::vector<const char*> entries;
  } cases[] = {
      {{hidden, locked, sections}, {"<Auto>"}},
      {{hidden, first, locked, second, sections}, {"Erste", "Zweite", "<Auto>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries.size());
    ProbeView* view = OpenWith(c.groups);
    ASSERT_NE(view, nullptr);
    UINT id = CTraceView::kFirstEventMarkerCmd;
    for (const char* entry : c.entries) {
      const State state = Update(view, id++);
      EXPECT_EQ(state.text, CString(entry));
      EXPECT_EQ(state.enabled, 1);
      EXPECT_EQ(state.check, 0);
    }
    EXPECT_EQ(Update(view, id).enabled, 0);
    // The Events menu of the frame: after "Place Bookmark 2" a separator and the entries (none before a
    // lone "<Auto>").
    std::vector<UINT> expected = {33097};
    if (c.entries.size() > 1) expected.push_back(0);
    for (UINT k = 0; k < c.entries.size(); ++k) expected.push_back(CTraceView::kFirstEventMarkerCmd + k);
    EXPECT_EQ(MenuFrom(33097), expected);
    app.CloseAllDocuments(TRUE);
    uitest::PumpMessages();
  }
}

TEST_F(TraceViewTools, TheEventsMenuFollowsTheGroupsAddedAndDeleted) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  view->GetParentFrame()->ActivateFrame();
  uitest::PumpMessages();
  ASSERT_EQ(MenuFrom(33097), (std::vector<UINT>{33097, 32706}));
  CVSigFile* set = doc->GetVSigFile();
  set->AddGroup(new CStatusGroup("11111111-2222-3333-4444-555555555555", "Eigene", "", 3, 0, 0, static_cast<UINT>(-1),
                                 "", 0, 7, 1, 0));
  uitest::PumpMessages();
  EXPECT_EQ(MenuFrom(33097), (std::vector<UINT>{33097, 0, 32706, 32707}));
  EXPECT_EQ(Update(view, 32706).text, CString("Eigene"));
  EXPECT_EQ(Update(view, 32707).text, CString("<Auto>"));
  for (UINT g = 0; g < set->GetNumGroups(); ++g) {
    if (set->GetGroupAt(g)->GetGroupName() == "Eigene") {
      set->DeleteGroup(g);
      break;
    }
  }
  uitest::PumpMessages();
  EXPECT_EQ(MenuFrom(33097), (std::vector<UINT>{33097, 32706}));
}

TEST_F(TraceViewTools, TheCurrentEntryChosenAgainSwitchesMarkingOff) {
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  int deleted = 0;
  view->SetMarkerTool(new CountingTool(&deleted), 32706);
  view->SetComboState(TRUE, 1);
  CComboBar& combo = main->GetComboBar();
  combo.SetButtonClicked(FALSE);
  // Ctrl+A sends the event-marker command again.
  uitest::TypeKey(view->GetSafeHwnd(), 'A', "\x01", MK_CONTROL);
  uitest::PumpMessages();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(view->GetTool(), nullptr);
  EXPECT_EQ(view->GetToolId(), 32705u);
  EXPECT_EQ(view->EventMarkerCmd(), 0u);
  EXPECT_FALSE(view->ComboActivated());
  EXPECT_EQ(view->EventEntry(), 0u);
  EXPECT_EQ(Update(view, 32706).check, 0);
  // "<Auto>" chosen: the program's marker attaches without a group and marking starts.
  EXPECT_TRUE(Send(view, 32706));
  EXPECT_NE(dynamic_cast<CEventMarkerTool*>(view->GetTool()), nullptr);
  EXPECT_EQ(view->EventMarkerCmd(), 32706u);
  EXPECT_EQ(Update(view, 32706).check, 1);
}

TEST_F(TraceViewTools, StoppingEndsTheTimersAndDeletesEveryTool) {
  platform::SetClock(&clock);
  ProbeView* view = OpenWith();
  ASSERT_NE(view, nullptr);
  // Epoch fast forward, the hypnogram's wait and the auto save run.
  view->SetTimer(4, 10, nullptr);
  view->SetTimer(6, 10, nullptr);
  view->SetTimer(9, 10, nullptr);
  // A timer of nobody's stays.
  view->SetTimer(7, 10, nullptr);
  view->SetFastScroll(4);
  view->SetTimersOn(TRUE, 9);
  int deleted = 0;
  view->SetToolRaw(new CountingTool(&deleted));
  view->SetTool2(new CountingTool(&deleted));
  view->SetDvSyncTool(new CDvSyncTool);
  view->StopTimersAndTools();
  // The view reports the timer it does not know.
  const KvtAssertHook old = KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  clock.Advance(100);
  uitest::PumpMessages();
  KvtSetAssertHook(old);
  ASSERT_FALSE(view->timers.empty());
  for (UINT_PTR timer : view->timers) EXPECT_EQ(timer, 7u);
  view->KillTimer(7);
  EXPECT_EQ(view->FastScroll(), 0);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(view->GetTool(), nullptr);
  EXPECT_EQ(view->GetTool2(), nullptr);
  EXPECT_FALSE(view->HasDvSyncTool());
  // Closing the document stops them too, before the views go.
  view->SetToolRaw(new CountingTool(&deleted));
  view->SetTimer(4, 10, nullptr);
  view->SetFastScroll(4);
  doc->OnCloseDocument();
  uitest::PumpMessages();
  EXPECT_EQ(deleted, 3);
}

}  // namespace

namespace {

// ---- The event bar over the view ---------------------------------------------------------------------------

class EventBarInProgram : public TraceViewTools {
 protected:
  std::vector<std::string> Items() {
    CBtnComboBox& box = *main->GetComboBar().GetComboBox(0);
    std::vector<std::string> items;
    for (int i = 0; i < box.GetCount(); ++i) {
      CString text;
      box.GetLBText(i, text);
      items.emplace_back(text.GetString());
    }
    return items;
  }
  // The idle update of the main frame's bars.
  void Update() {
    main->GetComboBar().SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    uitest::PumpMessages();
  }
  std::vector<GroupSpec> ThreeGroups() const {
    return {{"0A0B0C0D-0000-4000-8000-000000000011", "Apnoe", 3, 0, 7, 0},
            {"0A0B0C0D-0000-4000-8000-000000000012", "Arousal", 3, 0, 7, 0},
            {"0A0B0C0D-0000-4000-8000-000000000013", "Spike", 3, 0, 7, 0}};
  }
};

TEST_F(EventBarInProgram, TheListShowsTheGroupsToMarkAndChoosingOneStartsMarking) {
  ProbeView* view = OpenWith(ThreeGroups());
  ASSERT_NE(view, nullptr);
  view->GetParentFrame()->ActivateFrame();
  uitest::PumpMessages();
  Update();
  CBtnComboBox& box = *main->GetComboBar().GetComboBox(0);
  EXPECT_EQ(Items(), (std::vector<std::string>{"<Events>", "Apnoe", "Arousal", "Spike", "<Auto>"}));
  EXPECT_TRUE(box.IsWindowEnabled());
  EXPECT_TRUE(box.GetButtonOnTop());
  EXPECT_EQ(box.GetCurSel(), 0);
  CRect rect;
  box.GetWindowRect(&rect);
  EXPECT_EQ(rect.Width(), GetSystemMetrics(SM_CXSCREEN) / 6);

  // The second group chosen: the view's event-marker command 32707 runs: the active tool goes and the
  // program's marker takes its place, the entry kept.
  int deleted = 0;
  view->SetMarkerTool(new CountingTool(&deleted), 32706);
  view->SetComboState(FALSE, 0);
  box.ShowDropDown(TRUE);
  uitest::PumpMessages();
  uitest::ClickDroppedItem(box.GetSafeHwnd(), 2);
  uitest::PumpMessages();
  EXPECT_EQ(main->GetComboBar().GetSelection(), 2);
  EXPECT_EQ(deleted, 1);
  EXPECT_NE(dynamic_cast<CEventMarkerTool*>(view->GetTool()), nullptr);
  EXPECT_EQ(view->GetToolId(), 32707u);
  EXPECT_EQ(view->EventEntry(), 2u);
  EXPECT_EQ(CWnd::GetFocus(), view);
  // The entry the view checks is selected at the next pass.
  delete view->GetTool();
  // A tool without a count: the view deletes it after this case's counter is gone.
  view->SetMarkerTool(new CountingTool, 32708);
  Update();
  EXPECT_EQ(box.GetCurSel(), 3);
}

TEST_F(EventBarInProgram, AReadOnlyRecordingKeepsTheListDisabled) {
  app.RequestReadOnly(TRUE);
  ProbeView* view = OpenWith(ThreeGroups());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(doc->GetVSigFile()->IsReadOnly());
  view->GetParentFrame()->ActivateFrame();
  uitest::PumpMessages();
  Update();
  EXPECT_EQ(Items(), (std::vector<std::string>{"<Events>", "Apnoe", "Arousal", "Spike", "<Auto>"}));
  EXPECT_FALSE(main->GetComboBar().GetComboBox(0)->IsWindowEnabled());
}

}  // namespace
