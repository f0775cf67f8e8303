// The trace view's activation and its reaction to the document's hints.
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "tracescope/document/dspcache.h"
#include "traceviewtest.h"
#include "tracescope/shell/combobar.h"
#include "tracescope/shell/sensitivitybar.h"
#include "tracescope/shell/sliderbar.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/eventsdlg.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::CountingTool;
using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;

// A visible section group of the tests (type 1, flags 1).
GroupSpec SectionsGroup(const char* id, const char* name) { return {id, name, 1, 1, 7, 1}; }

class TraceViewUpdateTest : public traceviewtest::TraceViewTest {
 public:
  // The page as drawn: no redraw pending and nothing invalid.
  static void Settle(ProbeView* view) {
    view->ValidateRect(nullptr);
    view->SetRedrawPage(FALSE);
  }
  static CRect UpdateRect(ProbeView* view) {
    CRect rect;
    view->GetUpdateRect(&rect, FALSE);
    return rect;
  }
  // The second view of the frame, in the lower pane.
  ProbeView* Split(ProbeView* view) {
    CTraceFrame* frame = FrameOf(view);
    CRect client;
    frame->GetSplitter().GetClientRect(&client);
    if (!frame->GetSplitter().SplitRow(client.Height() / 2)) return nullptr;
    uitest::PumpMessages();
    return ViewAt(frame, 1, 0);
  }
  int GroupIndex(const char* name) const {
    CVSigFile* set = doc->GetVSigFile();
    for (UINT g = 0; g < set->GetNumGroups(); ++g)
      if (set->GetGroupAt(g)->GetGroupName() == name) return static_cast<int>(g);
    return -1;
  }
  int ItemIndex(const char* name) const {
    CVSigFile* set = doc->GetVSigFile();
    for (int i = 0; i < set->GetNumStatusItems(); ++i)
      if (set->GetStatusItemAt(i)->GetName() == name) return i;
    return -1;
  }
  CStatusItem* NewAnnotation(const char* name, double seconds) const {
    CVSigFile* set = doc->GetVSigFile();
    auto* group = const_cast<CStatusGroup*>(set->GetGroupAt(static_cast<UINT>(GroupIndex("Anmerkung"))));
    const LONG sample = static_cast<LONG>(seconds * 256);
    const CSDateTime time = filesettest::TimeOf(sample);
    return new CStatusItem(group, sample, time, sample, time, "", name, "", 0, 1);
  }
  // An annotation tip of the item at (10..20, 10..20) of the page; 1 when the point hits a tip.
  static void AddTip(ProbeView* view, const CStatusItem* item) {
    view->GetAnnTipList().Add(1, CRect(10, 10, 20, 20), CRect(), item->GetName(), "", "", 1, item);
  }
  static int TipHit(ProbeView* view) {
    int newTip = 0;
    UINT part = 0;
    return view->GetAnnTipList().HitTest(CPoint(15, 15), 0, 1.0, newTip, part);
  }
};

// ---- Activation --------------------------------------------------------------------------------------------

TEST_F(TraceViewUpdateTest, ActivationHandsTheSharedBarsAndTheConfigurationTheViewsState) {
  MakeProgram();
  // The event bar's list, with two entries beside "<Events>".
  ASSERT_EQ(main->GetComboBar().GetComboCount(), 1);
  CBtnComboBox* box = main->GetComboBar().GetComboBox(0);
  for (const char* entry : {"A", "B"}) box->AddString(entry);
  ProbeView* upper = Open(400);
  ASSERT_NE(upper, nullptr);
  // Opening activated the view: the document's bars work for it.
  EXPECT_EQ(doc->GetActiveView(), upper);
  EXPECT_EQ(doc->GetEventsDlgInfo()->GetView(), upper);
  ProbeView* lower = Split(upper);
  ASSERT_NE(lower, nullptr);
  CTraceFrame* frame = FrameOf(upper);
  CAppCfg& cfg = app.GetAppCfg();
  const struct {
    BOOL mms;
    UINT speed, seconds;
    WORD stored;  // LastTimeScaleUsed and the first recent scale of the kind
  } cases[] = {{TRUE, 15, 30, 15}, {FALSE, 10, 20, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mms ? "mm/s" : "seconds per page");
    frame->SetActiveView(upper);
    main->SetActiveSigDoc(nullptr);
    lower->SetTimeScale(c.mms, c.speed, c.seconds);
    lower->GetDspFile()->SetTimeScaleTypeMMs(c.mms);
    lower->SetShowAllData(FALSE);
    lower->SetGoToCursorPos(0.25f);
    lower->GetDspFile()->SetClipTraces(1);
    lower->SetDisplaySections(TRUE);
    lower->SetDisplayEvents(FALSE);
    lower->SetTracesAsObserved(TRUE);
    lower->SetPauseLength(2500);
    lower->SetComboState(TRUE, 2);
    cfg.SetTimeScaleTypeMMs(!c.mms);
    cfg.SetShowAllTimeScale(1);
    cfg.SetClipTraces(0);
    cfg.SetDisplaySectionsOn(0);
    cfg.SetDisplayEventsOn(1);

    frame->SetActiveView(lower);
    EXPECT_EQ(cfg.GetTimeScaleTypeMMs(), c.mms);
    EXPECT_EQ(cfg.GetShowAllTimeScale(), 0);
    EXPECT_EQ(cfg.GetLastTimeScaleUsed(), c.stored);
    EXPECT_EQ(cfg.GetRecentTimeScale(c.mms, 0), c.stored);
    EXPECT_FLOAT_EQ(cfg.GetGoToCursorPoz(), 0.25f);
    EXPECT_EQ(cfg.GetClipTraces(), 1);
    EXPECT_EQ(cfg.GetDisplaySectionsOn(), 1);
    EXPECT_EQ(cfg.GetDisplayEventsOn(), 0);
    EXPECT_EQ(lower->GetDspFile()->GetTracesAsObserved(), 1);
    // The combo bar shows the view's event-marker state.
    EXPECT_TRUE(main->GetComboBar().GetButtonActivated(0));
    EXPECT_EQ(box->GetCurSel(), 2);
    // The slider stands at 2500 ms (the sixth of eight pause lengths) counted from its right end.
    CSliderBar& slider = main->GetSliderBar();
    EXPECT_EQ(slider.GetAttachedView(), lower);
    EXPECT_EQ(slider.GetSlider().GetPos(), 7 - PauseLengthToSliderPos(2500));
    EXPECT_EQ(slider.GetSlider().GetRangeMax(), GetNumPauseLengths() - 1);
    EXPECT_EQ(main->GetActiveSigDoc(), doc);
    // Another view was the document's active one: the events bar now works for this one.
    EXPECT_EQ(doc->GetEventsDlgInfo()->GetView(), lower);
    EXPECT_EQ(doc->GetActiveView(), lower);
  }
  // The other view takes the bars back with its own state.
  upper->SetComboState(FALSE, 0);
  frame->SetActiveView(upper);
  EXPECT_FALSE(main->GetComboBar().GetButtonActivated(0));
  EXPECT_EQ(box->GetCurSel(), 0);
  EXPECT_EQ(main->GetSliderBar().GetSlider().GetPos(), 7 - PauseLengthToSliderPos(1000));
  EXPECT_EQ(doc->GetEventsDlgInfo()->GetView(), upper);
}

TEST_F(TraceViewUpdateTest, DeactivationClearsTheReadOutsOnlyInFavourOfAnotherView) {
  MakeProgram();
  ProbeView* view = Open(400);
  ASSERT_NE(view, nullptr);
  ProbeView* lower = Split(view);
  ASSERT_NE(lower, nullptr);
  FrameOf(view)->SetActiveView(view);
  const struct {
    const char* name;
    ProbeView* activated;
    bool keeps;
  } cases[] = {{"the same view", view, true}, {"another view", lower, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->OnActivateView(TRUE, view, nullptr);
    const CString text = StatusText();
    ASSERT_FALSE(text.IsEmpty());
    ASSERT_GT(main->GetSensitivityBar().GetEntryCount(), 0u);
    view->OnActivateView(FALSE, c.activated, view);
    EXPECT_EQ(StatusText(), c.keeps ? text : CString());
    EXPECT_EQ(main->GetSensitivityBar().GetEntryCount() > 0, c.keeps);
    // The slider bar forgets the view either way.
    EXPECT_EQ(main->GetSliderBar().GetAttachedView(), nullptr);
  }
}

// ---- Document updates --------------------------------------------------------------------------------------

TEST_F(TraceViewUpdateTest, ANewLayoutGoesBackToTheFirstRecordAndRebuildsTheHypnogram) {
  MakeProgram();
  ProbeView* view = Open(800, {filesettest::StageGroup()},
                         {filesettest::Stage(0, 0, {{"Stage", "1"}}), filesettest::Stage(0, 30, {{"Stage", "2"}})});
  ASSERT_NE(view, nullptr);
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  view->SetFirstRecord(120, 0.0f);
  CDspFile* file = view->GetDspFile();
  ASSERT_NE(file->LookUpDisplayRecord(120), nullptr);
  const UINT loads = file->GetPageCache()->GetLoadCount();
  doc->GetHypInfo()->SetHypNum(2);
  Settle(view);

  doc->UpdateAllViews(nullptr, 11, nullptr);
  EXPECT_EQ(view->GetFirstRecord(), 0);
  EXPECT_EQ(view->GetScrollBarCtrl(SB_HORZ)->GetScrollPos(), 0);
  // The hypnogram was built anew (the number set above is gone) and the bar shows the new one.
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  EXPECT_EQ(doc->GetHypInfo()->GetHypNum(), 1);
  EXPECT_EQ(main->GetHypBar().GetActiveInfo(), doc->GetHypInfo());
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_FALSE(UpdateRect(view).IsRectEmpty());
  // The page cache was emptied: the record is formatted again.
  ASSERT_NE(file->LookUpDisplayRecord(120), nullptr);
  EXPECT_EQ(file->GetPageCache()->GetLoadCount(), loads + 1);
}

// The new layout's first page starts at its first record's start, and the channel bar's time and the status
// bar read it, not the page that was shown before.
TEST_F(TraceViewUpdateTest, ANewLayoutShowsItsFirstPageInTheReadOuts) {
  MakeProgram();
  ProbeView* view = Open(800);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetChannelBar(), nullptr);
  CChannelBar& bar = *view->GetChannelBar();
  view->SetFirstRecord(120, 32.0f);
  ASSERT_GT(view->GetPointOffset(), 0);
  const CString shownTime = bar.GetTimeText();
  const CString shownStatus = StatusText();
  Settle(view);

  doc->UpdateAllViews(nullptr, 11, nullptr);
  ASSERT_EQ(view->GetFirstRecord(), 0);
  EXPECT_EQ(view->GetPointOffset(), 0);
  const CString time = bar.GetTimeText();
  const CString status = StatusText();
  view->RefreshChannelBarTime();
  view->UpdateStatusText();
  EXPECT_NE(bar.GetTimeText(), shownTime);
  EXPECT_EQ(time, bar.GetTimeText()) << "the channel bar shows the first record's time";
  EXPECT_NE(StatusText(), shownStatus);
  EXPECT_EQ(status, StatusText()) << "the status bar shows the first record's time";
}

TEST_F(TraceViewUpdateTest, RemovingTheLastShownSectionGroupSwitchesTheSectionsOff) {
  const struct {
    const char* name;
    std::vector<GroupSpec> groups;
    bool stays;
  } cases[] = {{"one of two", {SectionsGroup("5D0C7E12-64A8-4C1B-9E0F-3A1B2C3D4E5F", "Abschnitte"),
                               SectionsGroup("5D0C7E12-64A8-4C1B-9E0F-3A1B2C3D4E60", "Weitere")}, true},
               {"the last", {SectionsGroup("5D0C7E12-64A8-4C1B-9E0F-3A1B2C3D4E5F", "Abschnitte")}, false}};
  MakeProgram();
  app.Choose(FALSE, 0);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.GetAppCfg().SetDisplaySectionsOn(1);
    const std::string name = "sections" + std::to_string(n++) + ".sig";
    ProbeView* view = Open(400, c.groups, {{0, 0, 255, "S1"}}, filesettest::SignalSpec(), name.c_str());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsDisplaySectionsOn());
    ASSERT_EQ(view->GetNumSections(), c.groups.size());
    int deleted = 0;
    view->SetTool2(new CountingTool(&deleted));
    Settle(view);
    doc->GetVSigFile()->DeleteGroup(static_cast<UINT>(GroupIndex("Abschnitte")));
    EXPECT_EQ(view->GetNumSections(), c.groups.size() - 1);
    EXPECT_EQ(view->IsDisplaySectionsOn(), c.stays);
    UINT top = 0, bottom = 0;
    EXPECT_EQ(view->GetLayout()->GetSectionsBand(top, bottom) != 0, c.stays);
    EXPECT_EQ(deleted, c.stays ? 0 : 1);
    EXPECT_EQ(view->GetTool2() != nullptr, c.stays);
    EXPECT_TRUE(view->IsRedrawPage());
    doc->OnCloseDocument();
    uitest::PumpMessages();
  }
}

TEST_F(TraceViewUpdateTest, DeletingTheStageGroupHidesTheStagesAndClosesAnEventMarkerTool) {
  MakeProgram();
  app.GetAppCfg().SetDisplayStagesOn(1);
  ProbeView* view = Open(800, {filesettest::AnnotationGroup(), filesettest::StageGroup()},
                         {{0, 256, 256, "A"}, filesettest::Stage(1, 0, {{"Stage", "1"}})});
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->IsDisplayStagesOn());
  ASSERT_NE(main->GetHypBar().GetActiveInfo(), nullptr);
  // An event marker of the menu is in use; a tool of another command stays through the deletion.
  int deleted = 0;
  view->SetMarkerTool(new CountingTool(&deleted), 32710);
  view->SetComboState(TRUE, 5);
  Settle(view);

  doc->GetVSigFile()->DeleteGroup(static_cast<UINT>(GroupIndex("Stad.")));
  EXPECT_FALSE(view->IsDisplayStagesOn());
  UINT top = 0, bottom = 0;
  EXPECT_EQ(view->GetLayout()->GetSleepStagesBand(top, bottom), 0);
  EXPECT_EQ(app.GetAppCfg().GetDisplayStagesOn(), 0);
  EXPECT_EQ(main->GetHypBar().GetActiveInfo(), nullptr);
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(view->GetTool(), nullptr);
  EXPECT_FALSE(view->ComboActivated());
  EXPECT_EQ(view->EventEntry(), 0u);
  EXPECT_EQ(view->EventMarkerCmd(), 0u);

  view->SetMarkerTool(new CountingTool(&deleted), 32800);
  doc->GetVSigFile()->DeleteGroup(static_cast<UINT>(GroupIndex("Anmerkung")));
  EXPECT_EQ(deleted, 1);
  EXPECT_NE(view->GetTool(), nullptr);
  // The tool goes while its counter is there.
  delete view->GetTool();
  view->SetToolRaw(nullptr);
}

TEST_F(TraceViewUpdateTest, SelectionHintsInvalidateExactlyTheColumnsOfTheirRange) {
  MakeProgram();
  ProbeView* view = Open(400);
  ASSERT_NE(view, nullptr);
  // One display point per sample, two points per pixel, the page from record 2 (sample 128).
  view->GetDspFile()->SetPointsPerRecord(64);
  view->SetPointsPerPixel(2.0);
  view->SetFirstRecord(2, 0.0f);
  CRect client;
  view->GetClientRect(&client);
  view->Info().m_rcPage = CRect(0, 10, client.right, client.bottom);
  const struct {
    int hint;
    LONG first, last;
    int left, right;
  } cases[] = {{25, 200, 299, 36, 86}, {27, 128, 128, 0, 1}, {27, 131, 133, 1, 3}, {25, 100, 131, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hint << ": " << c.first << ".." << c.last);
    Settle(view);
    CSelectionHint range(c.first, c.last, 0);
    doc->UpdateAllViews(nullptr, c.hint, &range);
    EXPECT_EQ(UpdateRect(view), CRect(c.left, 10, c.right, client.bottom));
    EXPECT_TRUE(view->IsRedrawPage());
  }
}

TEST_F(TraceViewUpdateTest, EventHintsFollowTheEventsBarAndTheTipsAndWaitForTheProcessors) {
  MakeProgram();
  app.GetAppCfg().SetApplyEventsFilter(0);
  ProbeView* view = Open(400, {filesettest::AnnotationGroup()}, {{0, 256, 256, "A"}});
  ASSERT_NE(view, nullptr);
  ProbeView* lower = Split(view);
  ASSERT_NE(lower, nullptr);
  FrameOf(view)->SetActiveView(lower);
  FrameOf(view)->SetActiveView(view);
  CTraceViewEvDlgInfo* events = doc->GetEventsDlgInfo();
  ASSERT_EQ(events->GetView(), view);
  ASSERT_NE(events->GetEventsDlg(), nullptr);
  CVSigFile* set = doc->GetVSigFile();
  const struct {
    const char* name;
    int running;
    bool redraws;
    int listed;  // rows the events bar gains
  } adds[] = {{"an added event", 0, true, 1}, {"an event added while the processors run", 1, false, 0}};
  int n = 0;
  for (const auto& c : adds) {
    SCOPED_TRACE(c.name);
    doc->SetProcessorsRunning(c.running);
    const int rows = events->GetEventsDlg()->GetEventCount();
    Settle(view);
    ++n;
    set->AddStatusItem(NewAnnotation(("B" + std::to_string(n)).c_str(), 10 + n));
    EXPECT_EQ(events->GetEventsDlg()->GetEventCount(), rows + c.listed);
    EXPECT_EQ(view->IsRedrawPage() != 0, c.redraws);
    EXPECT_EQ(UpdateRect(view).IsRectEmpty(), !c.redraws);
    // A selection change of the event redraws only while no processor runs.
    Settle(view);
    doc->UpdateAllViews(nullptr, 15, set->GetStatusItemAt(ItemIndex(("B" + std::to_string(n)).c_str())));
    EXPECT_EQ(view->IsRedrawPage() != 0, c.redraws);
    doc->SetProcessorsRunning(0);
  }

  // A changed event's tip goes until it is drawn again, without a redraw; another object is ignored.
  CStatusItem* item = set->GetStatusItemAt(ItemIndex("A"));
  AddTip(view, item);
  Settle(view);
  doc->UpdateAllViews(nullptr, 33, const_cast<CStatusGroup*>(set->GetGroupAt(0)));
  EXPECT_EQ(TipHit(view), 1);
  set->NotifyStatusItemChanged(item);
  EXPECT_EQ(TipHit(view), 0);
  EXPECT_FALSE(view->IsRedrawPage());
  EXPECT_TRUE(UpdateRect(view).IsRectEmpty());

  // A removed event leaves the bar, and its tips go in every view before it is deleted, also while the
  // processors run (the other view's list is not the bar's).
  const struct {
    const char* name;
    int running;
  } removals[] = {{"B1", 0}, {"A", 1}};
  for (const auto& [name, running] : removals) {
    SCOPED_TRACE(name);
    doc->SetProcessorsRunning(running);
    const int at = ItemIndex(name);
    ASSERT_GE(at, 0);
    CStatusItem* removed = set->GetStatusItemAt(at);
    AddTip(view, removed);
    AddTip(lower, removed);
    const int rows = events->GetEventsDlg()->GetEventCount();
    Settle(view);
    set->RemoveStatusItemAt(at);
    EXPECT_EQ(TipHit(view), 0);
    EXPECT_EQ(TipHit(lower), 0);
    EXPECT_EQ(events->GetEventsDlg()->GetEventCount(), running ? rows : rows - 1);
    EXPECT_EQ(view->IsRedrawPage() != 0, running == 0);
    doc->SetProcessorsRunning(0);
  }
}

TEST_F(TraceViewUpdateTest, AddedAndRenamedGroupsReachTheEventsBar) {
  MakeProgram();
  ProbeView* view = Open(400, {filesettest::AnnotationGroup()}, {{0, 256, 256, "A"}});
  ASSERT_NE(view, nullptr);
  CTraceViewEvDlgInfo* events = doc->GetEventsDlgInfo();
  ASSERT_NE(events->GetEventsDlg(), nullptr);
  events->UpdateGroups();
  const auto groups = [events] {
    std::vector<CString> names;
    for (UINT g = 0; g < events->GetGroupsNum(); ++g) names.push_back(events->GetGroupNameAt(static_cast<int>(g)));
    return names;
  };
  CVSigFile* set = doc->GetVSigFile();
  auto* group = new CStatusGroup("11111111-2222-3333-4444-555555555555", "Eigene", "", 3, 0, 0, static_cast<UINT>(-1),
                                 "", 0, 7, 1, 0);
  Settle(view);
  set->AddGroup(group);
  EXPECT_EQ(groups(), (std::vector<CString>{"Anmerkung", "Eigene"}));
  EXPECT_TRUE(view->IsRedrawPage());
  auto* renamed = new CStatusGroup(*group);
  renamed->SetGroupName("Umbenannt");
  set->UpdateGroup(static_cast<UINT>(GroupIndex("Eigene")), renamed);
  EXPECT_EQ(groups(), (std::vector<CString>{"Anmerkung", "Umbenannt"}));
  set->DeleteGroup(static_cast<UINT>(GroupIndex("Umbenannt")));
  EXPECT_EQ(groups(), (std::vector<CString>{"Anmerkung"}));
}

TEST_F(TraceViewUpdateTest, AReplacedMontageIsShownAndClosesTheTool) {
  MakeProgram();
  ProbeView* view = Open(400);
  ASSERT_NE(view, nullptr);
  CVSigFile* set = doc->GetVSigFile();
  {
    shelltest::ReportedAssertions reported;
    doc->UpdateAllViews(nullptr, 23, nullptr);
    EXPECT_EQ(reported.Sources(), std::vector<std::string>{"tracevw"});
  }
  // The view shows the new montage (re-bound before it is installed), the tool is closed with the combo
  // bar's buttons, the document keeps an order of as many channels as the montage has, and the page is drawn
  // again.
  int deleted = 0;
  view->SetMarkerTool(new CountingTool(&deleted), 32800);
  view->SetComboState(TRUE, 3);
  Settle(view);
  auto* replacement = new CPhysicalMontage;
  *replacement = *set->GetPhysicalMontage();
  replacement->GetRecordingMontageAt(0)->SetColor(0, RGB(1, 2, 3));
  set->SetPhysicalMontage(replacement);
  EXPECT_EQ(view->GetDspFile()->GetMontage(), set->GetPhysicalMontage()->GetRecordingMontageAt(0));
  EXPECT_EQ(view->GetDspFile()->GetMontage()->GetColor(0), RGB(1, 2, 3));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(view->GetTool(), nullptr);
  EXPECT_FALSE(view->ComboActivated());
  EXPECT_EQ(doc->GetChannelOrderSize(), static_cast<int>(view->GetDspFile()->GetMontage()->GetNumChannels()));
  EXPECT_TRUE(view->IsRedrawPage());
}

TEST_F(TraceViewUpdateTest, TheHypnogramCursorStandsAtTheStageOnThePageElseAtItsFirstPoint) {
  MakeProgram();
  ProbeView* view = Open(800, {filesettest::StageGroup()},
                         {filesettest::Stage(0, 0, {{"Stage", "1"}}), filesettest::Stage(0, 30, {{"Stage", "2"}}),
                          filesettest::Stage(0, 60, {{"Stage", "3"}}), filesettest::Stage(0, 90, {{"Stage", "2"}})});
  ASSERT_NE(view, nullptr);
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  SecondsPerPage(view, 10, 1000);
  CHypBar& bar = main->GetHypBar();
  const struct {
    int record;        // 4 records a second
    UINT epoch;        // of 30 s
    int elapsed;       // the configuration's ElapsedTime
  } cases[] = {
      {140, 1, 0},  // 35 s to 45 s: no stage begins on the page, the cursor at 35 s
      {220, 2, 1},  // 55 s to 65 s: the stage that begins at 60 s
      {0, 0, 0},    // the stage at 0 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    app.GetAppCfg().SetElapsedTime(c.elapsed);
    view->SetFirstRecord(c.record, 0.0f);
    EXPECT_EQ(bar.GetActiveInfo(), doc->GetHypInfo());
    EXPECT_EQ(bar.GetCursorEpoch(), c.epoch);
    EXPECT_EQ(bar.GetRealTimeOn(), c.elapsed ? FALSE : TRUE);
  }
  // A view that is not its frame's active one leaves the bar alone.
  ProbeView* lower = Split(view);
  ASSERT_NE(lower, nullptr);
  FrameOf(view)->SetActiveView(view);
  SecondsPerPage(lower, 10, 1000);
  lower->SetFirstRecord(220, 0.0f);
  EXPECT_EQ(bar.GetCursorEpoch(), 0u);
}

}  // namespace
