// The trace view's sleep staging: the stage commands and keypad keys on adult and neonatal recordings,
// quick staging, the wait for the hypnogram's paint, the epoch steps and the timed epoch paging, the go to
// the hypnogram cursor, the View menu's toggles and the stage part of the trace frame's menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "bedrock/assertion.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/eegzoomframe.h"
#include "workbench/reviewbars/verticallayout.h"

namespace traceviewtest {

// The review document with its second hypnogram chosen by the test.
class SecondHypnogramDoc : public CSigDoc {
  DECLARE_DYNCREATE(SecondHypnogramDoc)
 public:
  static BOOL& Second() {
    static BOOL second = FALSE;
    return second;
  }
  BOOL OnOpenDocument(LPCSTR path) override {
    m_bSecondHypnogram = Second();
    return CSigDoc::OnOpenDocument(path);
  }
};
IMPLEMENT_DYNCREATE(SecondHypnogramDoc, CSigDoc)

}  // namespace traceviewtest

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;

constexpr int kRecordsPerEpoch = 120;  // 30 s of records of a quarter second

// An epoch of 30 s from k * 30 s with its stage code.
ItemSpec Epoch(int k, int code) {
  ItemSpec item{0, k * 30 * 256, (k + 1) * 30 * 256 - 1, "W"};
  item.beginSeconds = k * 30.0;
  item.properties = {{"Stage", std::to_string(code).c_str()}, {"Stage1", "9"}};
  return item;
}

GroupSpec Stages(bool neonatal) {
  return neonatal ? filesettest::StageGroup({{"EpochLength", "30"}, {"Type", "Neonate"}}) : filesettest::StageGroup();
}

class TraceViewStaging : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    platform::SetClock(&clock);
    traceviewtest::SecondHypnogramDoc::Second() = FALSE;
    uitest::TakeTones();
  }
  // 200 s of records of a quarter second with six epochs of 30 s (0 s to 180 s), a page of 10 s.
  ProbeView* OpenStaged(bool neonatal, BOOL quickStaging, BOOL oneLine = TRUE, int epochs = 6) {
    app.GetAppCfg().SetQuickStagingOn(quickStaging);
    MakeProgram();
    std::vector<ItemSpec> items;
    for (int k = 0; k < epochs; ++k) items.push_back(Epoch(k, 9));
    ProbeView* view = Open(800, {Stages(neonatal)}, items);
    if (!view) return nullptr;
    SecondsPerPage(view, 10, 1000);
    main->GetHypBar().SetOneLineMode(oneLine, neonatal ? 1 : 2, TRUE);
    view->SetFocus();
    uitest::PumpMessages();
    return view;
  }
  void Send(ProbeView* view, UINT command) {
    view->SendMessage(WM_COMMAND, command, 0);
    uitest::PumpMessages();
  }
  // The epoch that begins at k * 30 s, as the recording holds it now.
  const CStatusItem* EpochAt(int k) const {
    CVSigFile* set = doc->GetVSigFile();
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      if (item->GetGroup() && item->GetGroup()->GetGroupID() == StsGroupId::kSleepStages &&
          item->GetBeginSample() == k * 30 * 256)
        return item;
    }
    return nullptr;
  }
  CString StageOf(int k, const char* key = "Stage") const {
    const CStatusItem* item = EpochAt(k);
    return item ? CString(item->GetPropertyValueAt(key)) : CString("-");
  }
};

// ---- Stage commands and keys -----------------------------------------------------------------------------------

TEST_F(TraceViewStaging, StageCommandsAndKeysGiveThePagesEpochItsStage) {
  const struct {
    const char* name;
    bool neonatal;
    BOOL quick;
    UINT command;
    int code;          // the stage the epoch at 30 s gets; -1 none
    int record;        // the page's first record afterwards
  } cases[] = {
      {"adult Undefined", false, FALSE, 32960, 9, 120}, {"adult Movement", false, FALSE, 32961, 6, 120},
      {"adult Wake", false, FALSE, 32962, 0, 120},      {"adult REM", false, FALSE, 32963, 5, 120},
      {"adult 1", false, FALSE, 32964, 1, 120},         {"adult 2", false, FALSE, 32965, 2, 120},
      {"adult 3", false, FALSE, 32966, 3, 120},         {"adult 4", false, FALSE, 32967, 4, 120},
      {"neonatal Undefined", true, FALSE, 61293, 9, 120}, {"neonatal Movement", true, FALSE, 61294, 6, 120},
      {"neonatal Active Wake", true, FALSE, 61295, 0, 120}, {"neonatal Quiet Wake", true, FALSE, 61296, 1, 120},
      {"neonatal Quiet Sleep", true, FALSE, 61297, 2, 120}, {"neonatal Indeterminate", true, FALSE, 61298, 3, 120},
      {"neonatal Active Sleep", true, FALSE, 61299, 5, 120},
      {"adult command on a neonatal recording", true, FALSE, 32965, -1, 120},
      {"neonatal command on an adult recording", false, FALSE, 61297, -1, 120},
      {"keypad 2 with quick staging", false, TRUE, 33121, 2, 240},
      {"keypad 2 without quick staging", false, FALSE, 33121, 2, 120},
      {"keypad 3 on a neonatal recording", true, TRUE, 33122, -1, 120},
      {"keypad 8 on an adult recording", false, TRUE, 33127, -1, 120},
      {"keypad 8 on a neonatal recording", true, TRUE, 33127, -1, 120},
      {"keypad 7 on a neonatal recording", true, FALSE, 33126, 3, 120},
  };
  // One program for each kind of recording; the epoch at 30 s is undefined again before each case.
  for (const bool neonatal : {false, true}) {
    SCOPED_TRACE(neonatal ? "neonatal" : "adult");
    ProbeView* view = OpenStaged(neonatal, FALSE);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(doc->GetHypInfo(), nullptr);
    for (const auto& c : cases) {
      if (c.neonatal != neonatal) continue;
      SCOPED_TRACE(c.name);
      if (view->IsQuickStaging() != c.quick) Send(view, 32972);
      view->SetFirstRecord(kRecordsPerEpoch, 0.0f);
      ASSERT_TRUE(view->AssignStage(9));
      const CStatusItem* before = EpochAt(1);
      Send(view, c.command);
      if (c.code < 0) {
        EXPECT_EQ(EpochAt(1), before);
        EXPECT_EQ(StageOf(1), "9");
      } else {
        // A changed copy replaced the epoch; the hypnogram heard of it.
        EXPECT_NE(EpochAt(1), before);
        EXPECT_EQ(StageOf(1), CString(std::to_string(c.code).c_str()));
        EXPECT_EQ(CString(EpochAt(1)->GetName()), CString(KvtGetSleepStageName(c.code, neonatal ? 1 : 2)));
        EXPECT_EQ(doc->GetHypInfo()->GetHypStgAt(1u), c.code);
      }
      EXPECT_EQ(view->GetFirstRecord(), c.record);
      EXPECT_TRUE(uitest::TakeTones().empty());
    }
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
    main = nullptr;
  }
}

TEST_F(TraceViewStaging, ANeonatalRecordingRefusesStage4AndAPageWithoutAnEpochBeeps) {
  ProbeView* view = OpenStaged(true, FALSE);
  ASSERT_NE(view, nullptr);
  view->SetFirstRecord(kRecordsPerEpoch, 0.0f);
  EXPECT_FALSE(view->AssignStage(4));
  EXPECT_FALSE(view->AssignStage(-1));
  EXPECT_EQ(StageOf(1), "9");
  EXPECT_TRUE(view->AssignStage(2));
  EXPECT_EQ(StageOf(1), "2");
  // The bar's "Unstage" has no code of its own: reported, it leaves the epoch undefined.
  static std::vector<LONG> reported;
  reported.clear();
  const KvtAssertHook old = KvtSetAssertHook([](const char* unit, LONG line, BOOL) {
    if (std::string(unit) == "tracevw") reported.push_back(line);
    return 0;
  });
  Send(view, 61300);
  KvtSetAssertHook(old);
  EXPECT_EQ(reported, std::vector<LONG>{13717});
  EXPECT_EQ(StageOf(1), "9");
  // 190 s: after the last epoch.
  view->SetFirstRecord(760, 0.0f);
  Send(view, 61297);
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{400, 100}}));
  EXPECT_FALSE(view->AssignStage(2));
}

TEST_F(TraceViewStaging, OutsideOneLineModeAStageWaitsForTheHypnogramsPaint) {
  ProbeView* view = OpenStaged(false, FALSE, FALSE);
  ASSERT_NE(view, nullptr);
  CHypInfo* info = doc->GetHypInfo();
  ASSERT_NE(info, nullptr);
  view->SetFirstRecord(kRecordsPerEpoch, 0.0f);
  uitest::PumpMessages();
  info->SetWaitForPaint(0);
  view->timers.clear();
  // The commands come faster than the hypnogram paints.
  view->SendMessage(WM_COMMAND, 32965, 0);
  EXPECT_EQ(StageOf(1), "2");
  EXPECT_EQ(info->GetWaitForPaint(), 1);
  // While the hypnogram waits, a stage is ignored.
  view->SendMessage(WM_COMMAND, 32966, 0);
  EXPECT_EQ(StageOf(1), "2");
  // The bar's paint (or the tick of timer 6, which the adult command started with 100 ms) ends the wait.
  clock.Advance(100);
  uitest::PumpMessages();
  EXPECT_EQ(info->GetWaitForPaint(), 0);
  EXPECT_EQ(view->timers, std::vector<UINT_PTR>{6});
  info->SetWaitForPaint(1);
  clock.Advance(100);
  uitest::PumpMessages();
  EXPECT_EQ(info->GetWaitForPaint(), 0);
  view->SendMessage(WM_COMMAND, 32966, 0);
  EXPECT_EQ(StageOf(1), "3");
  view->StopTimersAndTools();
}

TEST_F(TraceViewStaging, TheSecondHypnogramWritesStage1) {
  traceviewtest::SecondHypnogramDoc::Second() = TRUE;
  app.GetAppCfg().SetQuickStagingOn(FALSE);
  main = new CMainFrame;
  ASSERT_TRUE(main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
  app.m_pMainWnd = main;
  main->ShowWindow(SW_SHOWNORMAL);
  docTemplate = new CSigDocTemplate(178, RUNTIME_CLASS(traceviewtest::SecondHypnogramDoc), RUNTIME_CLASS(CTraceFrame),
                                    RUNTIME_CLASS(ProbeView));
  app.AddDocTemplate(docTemplate);
  ProbeView* view = Open(800, {Stages(false)}, {Epoch(0, 9), Epoch(1, 9)});
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(doc->IsSecondHypnogram());
  main->GetHypBar().SetOneLineMode(TRUE, 2, TRUE);
  SecondsPerPage(view, 10, 1000);
  view->SetFirstRecord(kRecordsPerEpoch, 0.0f);
  Send(view, 32963);
  EXPECT_EQ(StageOf(1, "Stage1"), "5");
  EXPECT_EQ(StageOf(1, "Stage"), "9");
}

TEST_F(TraceViewStaging, StageCommandsAreDisabledOnAReadOnlyRecordingAndWithoutAHypnogram) {
  const struct {
    const char* name;
    BOOL readOnly;
    bool stages;
    bool enabled;
  } cases[] = {{"writable", FALSE, true, true}, {"read-only", TRUE, true, false}, {"no hypnogram", FALSE, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.RequestReadOnly(c.readOnly);
    ProbeView* view = OpenStaged(false, FALSE, TRUE, c.stages ? 6 : 0);
    ASSERT_NE(view, nullptr);
    for (UINT id : {32960u, 32967u, 61293u, 61299u, 32972u}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(Update(view, id).enabled, c.enabled);
    }
    EXPECT_EQ(Update(view, 32968).enabled, c.stages);
    EXPECT_EQ(Update(view, 32971).enabled, c.stages);
    if (c.stages) {
      view->SetFirstRecord(kRecordsPerEpoch, 0.0f);
      Send(view, 32965);
      EXPECT_EQ(StageOf(1), c.enabled ? "2" : "9");
    }
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
    main = nullptr;
  }
  app.RequestReadOnly(FALSE);
}

// ---- Epochs ------------------------------------------------------------------------------------------------------

TEST_F(TraceViewStaging, EpochStepsMoveByEpochsAndStartThePageAsTheTimeScaleAsks) {
  ProbeView* view = OpenStaged(false, FALSE);
  ASSERT_NE(view, nullptr);
  // Down: the first epoch beginning after the page's epoch; Up: the last one beginning before the page.
  view->SetFirstRecord(kRecordsPerEpoch, 0.0f);
  Send(view, 32969);
  EXPECT_EQ(view->GetFirstRecord(), 2 * kRecordsPerEpoch);
  Send(view, 32968);
  Send(view, 32968);
  EXPECT_EQ(view->GetFirstRecord(), 0);
  Send(view, 32968);
  EXPECT_EQ(view->GetFirstRecord(), 0);
  view->SetFirstRecord(5 * kRecordsPerEpoch, 0.0f);
  Send(view, 32969);
  EXPECT_EQ(view->GetFirstRecord(), 5 * kRecordsPerEpoch);
  // 45 s: no epoch begins on the page (45 s to 55 s), the next one begins at 60 s.
  view->SetFirstRecord(180, 0.0f);
  Send(view, 32969);
  EXPECT_EQ(view->GetFirstRecord(), 2 * kRecordsPerEpoch);
}

TEST_F(TraceViewStaging, AnEpochInsideARecordStartsThePageAtItsPointOnlyAtSecondsPerPage) {
  // Epochs that begin 10 samples into a record.
  app.GetAppCfg().SetQuickStagingOn(FALSE);
  MakeProgram();
  std::vector<ItemSpec> items;
  for (int k = 0; k < 3; ++k) {
    ItemSpec item{0, k * 30 * 256 + 10, (k + 1) * 30 * 256 + 9, "W"};
    item.beginSeconds = (k * 30 * 256 + 10) / 256.0;
    item.properties = {{"Stage", "9"}};
    items.push_back(item);
  }
  ProbeView* view = Open(800, {Stages(false)}, items);
  ASSERT_NE(view, nullptr);
  const int ppr = [&] {
    SecondsPerPage(view, 10, 1000);
    return view->GetDspFile()->GetPointsPerRecord();
  }();
  const struct {
    const char* name;
    BOOL showAll;
    BOOL mms;
    int offset;
  } cases[] = {{"seconds per page", FALSE, FALSE, std::min(static_cast<int>(10.0 / 64 * ppr + 0.5), ppr - 1)},
               {"mm/s", FALSE, TRUE, 0},
               {"show all data", TRUE, FALSE, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetTimeScale(c.mms, 30, 10);
    view->SetShowAllData(c.showAll);
    view->SetFirstRecord(0, 0.0f);
    Send(view, 32969);
    EXPECT_EQ(view->GetFirstRecord(), kRecordsPerEpoch);
    EXPECT_EQ(view->GetPointOffset(), c.offset);
  }
}

TEST_F(TraceViewStaging, QuickStagingAssignsAPendingStageBeforeTheStep) {
  ProbeView* view = OpenStaged(false, TRUE);
  ASSERT_NE(view, nullptr);
  view->SetFirstRecord(kRecordsPerEpoch, 0.0f);
  Send(view, 32963);
  EXPECT_EQ(StageOf(1), "5");
  EXPECT_EQ(view->GetFirstRecord(), 2 * kRecordsPerEpoch);
  // The toggle drops quick staging: the page stays.
  Send(view, 32972);
  EXPECT_FALSE(view->IsQuickStaging());
  EXPECT_EQ(app.GetAppCfg().GetQuickStagingOn(), 0);
  Send(view, 32964);
  EXPECT_EQ(StageOf(2), "1");
  EXPECT_EQ(view->GetFirstRecord(), 2 * kRecordsPerEpoch);
}

TEST_F(TraceViewStaging, AStageAfterTheEEGZoomDrewGoesToTheEpochThePageShows) {
  ProbeView* view = OpenStaged(false, FALSE);
  ASSERT_NE(view, nullptr);
  // A page of 30 s from 15 s: the second half of the first epoch and the first half of the second; the
  // page's epoch is the second, which begins on it.
  view->SetTimeScale(FALSE, 10, 30);
  view->SetFirstRecord(kRecordsPerEpoch / 2, 0.0f);
  view->SetRedrawPage(TRUE);
  view->Invalidate(FALSE);
  view->UpdateWindow();
  uitest::PumpMessages();
  const int offset = view->GetDspFile()->GetPointsPerRecord() / 2;
  view->SetPointOffsetRaw(offset);
  ASSERT_EQ(view->GetPageStageItem(), EpochAt(1));
  // The zoom window draws its bitmap after the view has painted, at twice the page.
  CRect client;
  view->GetClientRect(&client);
  {
    CClientDC screen(view);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, client.Width() * 2, client.Height() * 2);
    CBitmap* old = dc.SelectObject(&bitmap);
    view->SendMessage(WM_ZOOM_DRAWPAGE, reinterpret_cast<WPARAM>(&dc), 2);
    dc.SelectObject(old);
  }
  // The page is still the one on the screen: its offset and its epoch.
  EXPECT_EQ(view->GetPointOffset(), offset);
  EXPECT_EQ(view->GetPageStageItem(), EpochAt(1));
  Send(view, 32965);
  EXPECT_EQ(StageOf(1), "2");
  EXPECT_EQ(StageOf(0), "9");
}

TEST_F(TraceViewStaging, EpochFastPagingStepsOnTheTimerAndEndsAtTheLastEpoch) {
  ProbeView* view = OpenStaged(false, FALSE);
  ASSERT_NE(view, nullptr);
  view->SetFirstRecord(3 * kRecordsPerEpoch, 0.0f);
  Send(view, 32971);
  EXPECT_EQ(view->GetFirstRecord(), 4 * kRecordsPerEpoch);
  EXPECT_EQ(view->GetFastScroll(), 4);
  EXPECT_EQ(Update(view, 32971).check, 1);
  // Epoch fast backward, and page fast forward, while it runs do nothing.
  for (UINT command : {32970u, 32892u}) {
    Send(view, command);
    EXPECT_EQ(view->GetFastScroll(), 4);
    EXPECT_EQ(view->GetFirstRecord(), 4 * kRecordsPerEpoch);
  }
  clock.Advance(1001);
  uitest::PumpMessages();
  EXPECT_EQ(view->GetFirstRecord(), 5 * kRecordsPerEpoch);
  // At the last epoch the page stays: the scrolling ends.
  clock.Advance(1001);
  uitest::PumpMessages();
  EXPECT_EQ(view->GetFastScroll(), 0);
  // Given again while it runs, it stops.
  Send(view, 32970);
  EXPECT_EQ(view->GetFastScroll(), 3);
  EXPECT_EQ(view->GetFirstRecord(), 4 * kRecordsPerEpoch);
  Send(view, 32970);
  EXPECT_EQ(view->GetFastScroll(), 0);
  clock.Advance(5000);
  uitest::PumpMessages();
  EXPECT_EQ(view->GetFirstRecord(), 4 * kRecordsPerEpoch);
  // Paused, the next tick ends the scrolling and clears the pause.
  Send(view, 32971);
  ASSERT_EQ(view->GetFastScroll(), 4);
  uitest::TypeKey(view->GetSafeHwnd(), VK_SPACE, " ");
  uitest::PumpMessages();
  ASSERT_TRUE(view->AutoScrollPaused());
  clock.Advance(1001);
  uitest::PumpMessages();
  EXPECT_EQ(view->GetFastScroll(), 0);
  EXPECT_FALSE(view->AutoScrollPaused());
  EXPECT_EQ(view->GetFirstRecord(), 5 * kRecordsPerEpoch);
}

TEST_F(TraceViewStaging, TheHypnogramCursorCommandGoesToTheEpochUnderTheCursor) {
  ProbeView* view = OpenStaged(false, FALSE, FALSE);
  ASSERT_NE(view, nullptr);
  for (const UINT epoch : {3u, 1u, 5u}) {
    SCOPED_TRACE(epoch);
    main->GetHypBar().SetCursorRPos(epoch);
    ASSERT_EQ(main->GetHypBar().GetCursorRPos(), epoch);
    Send(view, 32976);
    EXPECT_EQ(view->GetFirstRecord(), static_cast<int>(epoch) * kRecordsPerEpoch);
  }
}

// ---- View toggles ------------------------------------------------------------------------------------------------

TEST_F(TraceViewStaging, TheViewTogglesSwitchStoreAndRedraw) {
  ProbeView* view = OpenStaged(false, FALSE);
  ASSERT_NE(view, nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  CDspFile* file = view->GetDspFile();
  // Clip Traces.
  const int clip = file->GetClipTraces();
  view->SetRedrawPage(FALSE);
  view->SendMessage(WM_COMMAND, 32959, 0);
  EXPECT_EQ(file->GetClipTraces(), !clip);
  EXPECT_EQ(cfg.GetClipTraces(), !clip);
  EXPECT_EQ(Update(view, 32959).check, !clip ? 1 : 0);
  EXPECT_TRUE(view->IsRedrawPage());
  // Sleep Stages (only with a hypnogram).
  const BOOL stages = view->IsDisplayStagesOn();
  Send(view, 33047);
  EXPECT_EQ(view->IsDisplayStagesOn(), !stages);
  EXPECT_EQ(cfg.GetDisplayStagesOn(), !stages ? 1 : 0);
  EXPECT_TRUE(Update(view, 33047).enabled);
  // Events: hiding them deletes the active tool, whatever it is, and deactivates the combo bar's buttons.
  int deleted = 0;
  view->SetToolRaw(new traceviewtest::CountingTool(&deleted));
  view->SetToolId(32898);
  view->SetComboState(TRUE, 0);
  ASSERT_TRUE(view->IsDisplayEventsOn());
  Send(view, 32775);
  EXPECT_FALSE(view->IsDisplayEventsOn());
  EXPECT_EQ(cfg.GetDisplayEventsOn(), 0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(view->GetTool(), nullptr);
  EXPECT_EQ(view->GetToolId(), 0u);
  EXPECT_FALSE(view->ComboActivated());
  Send(view, 32775);
  EXPECT_TRUE(view->IsDisplayEventsOn());
  // Traces as Observed: switched on, the observed settings apply at once; a recording without them
  // switches the mode off again and the page stays as it was.
  view->SetRedrawPage(FALSE);
  Send(view, 33045);
  EXPECT_FALSE(view->IsTracesAsObserved());
  EXPECT_FALSE(view->IsRedrawPage());
  EXPECT_EQ(Update(view, 33045).check, 0);
  // Print Preview is always disabled.
  EXPECT_FALSE(Update(view, 57609).enabled);
  // The sections dialog's entry.
  view->SetRedrawPage(FALSE);
  view->SetSectionIncluded(FALSE);
  EXPECT_FALSE(view->SectionIncluded());
  EXPECT_TRUE(view->IsRedrawPage());
}

TEST_F(TraceViewStaging, SleepStagesAreDisabledWithoutAHypnogram) {
  ProbeView* view = OpenStaged(false, FALSE, TRUE, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->GetHypInfo(), nullptr);
  EXPECT_FALSE(Update(view, 33047).enabled);
  EXPECT_TRUE(Update(view, 32959).enabled);
  EXPECT_TRUE(Update(view, 32775).enabled);
}

// ---- The stage part of the trace frame's menu ----------------------------------------------------------------------

TEST_F(TraceViewStaging, TheStageMenuListsTheSchemesStages) {
  const struct {
    const char* name;
    bool neonatal;
    bool stages;
    std::vector<UINT> commands;
    CString first;
  } cases[] = {
      {"adult", false, true, {32960, 32961, 32962, 32963, 32964, 32965, 32966, 32967}, "Stage Undefined\tNum. Keypad-9"},
      {"neonatal", true, true, {61293, 61294, 61295, 61296, 61297, 61298, 61299}, "Stage Undefined\tNum. Keypad-9"},
      {"no hypnogram", false, false, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeView* view = OpenStaged(c.neonatal, FALSE, TRUE, c.stages ? 6 : 0);
    ASSERT_NE(view, nullptr);
    CTraceFrame* frame = FrameOf(view);
    const auto entries = [&] {
      const HMENU popup = CMainFrame::FindMenuWithCommand(main->GetMenu()->GetSafeHmenu(), 32968);
      std::vector<UINT> ids;
      for (int i = 0; popup && i < ::GetMenuItemCount(popup) && ::GetMenuItemID(popup, i) != 32968; ++i)
        ids.push_back(::GetMenuItemID(popup, i));
      return std::make_pair(popup, ids);
    };
    // The frame's activation built them; rebuilt, also twice, the menu holds them once, before the epoch
    // entries.
    EXPECT_EQ(entries().second, c.commands);
    frame->RebuildStageMenu(TRUE);
    frame->RebuildStageMenu(TRUE);
    auto [popup, ids] = entries();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ids, c.commands);
    EXPECT_EQ(::GetMenuItemCount(popup), static_cast<int>(c.commands.size()) + 13);
    if (!c.commands.empty()) {
      char text[80] = {};
      ::GetMenuString(popup, 0, text, sizeof(text), MF_BYPOSITION);
      EXPECT_EQ(CString(text), c.first);
    }
    // The hypnogram's build (hint 29) rebuilds it too.
    doc->UpdateAllViews(nullptr, 29, nullptr);
    EXPECT_EQ(entries().second, c.commands);
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
    main = nullptr;
  }
}

}  // namespace

