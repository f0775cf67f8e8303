// The trace view's keyboard, mouse wheel and automatic scaling: the keys that move the page and send the
// record and epoch commands, the montage and time-scale keys, Insert (a free-text comment at the middle of
// the page), Delete (the event under the pointer) and F12 (the selected channels fitted to their bands).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "platform/ui/toolbar.h"
#include "tracescope/shell/barids.h"
#include "tracescope/shell/optionsdlg.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/reviewbars/annotedlg.h"

namespace {

using traceviewtest::CountingTool;
using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr const char* kCommentGroup = "99E65CBA-9E82-417A-90A7-B398116464A2";

// One channel at 256 Hz with two display montages of it.
SignalSpec WithTwoMontages() {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}};
  signal.montages = {{"Eins", {{"E1", "E1"}}}, {"Zwei", {{"E2", "E2"}}}};
  return signal;
}

class TraceViewKeys : public traceviewtest::TraceViewTest {
 protected:
  void TearDown() override {
    TraceViewTest::TearDown();
    platform::ui::ResetSystemMetrics();
  }
  ProbeView* OpenWith(LONG records, const SignalSpec& signal = SignalSpec(), std::vector<GroupSpec> groups = {},
                      std::vector<ItemSpec> items = {}) {
    MakeProgram();
    ProbeView* view = Open(records, std::move(groups), std::move(items), signal);
    uitest::PumpMessages();
    if (view) view->SetFocus();
    return view;
  }
  // The key as the reader presses it, with Control held or not.
  void Press(ProbeView* view, UINT key, bool ctrl = false) {
    if (ctrl) uitest::KeyDown(view->GetSafeHwnd(), VK_CONTROL, nullptr, MK_CONTROL);
    uitest::TypeKey(view->GetSafeHwnd(), key, nullptr, ctrl ? MK_CONTROL : 0);
    if (ctrl) uitest::KeyUp(view->GetSafeHwnd(), VK_CONTROL);
    uitest::PumpMessages();
  }
  CAppCfg& Cfg() { return app.GetAppCfg(); }
  int CountGroups(const char* id) const {
    int count = 0;
    CVSigFile* set = doc->GetVSigFile();
    for (UINT g = 0; g < set->GetNumGroups(); ++g) count += set->GetGroupAt(g)->GetGroupID() == id ? 1 : 0;
    return count;
  }
  std::vector<const CStatusItem*> ItemsOf(const char* id) const {
    std::vector<const CStatusItem*> items;
    CVSigFile* set = doc->GetVSigFile();
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      if (item->GetGroup() && item->GetGroup()->GetGroupID() == id) items.push_back(item);
    }
    return items;
  }
};

// ---- Keys --------------------------------------------------------------------------------------------------

// The keys reach the traces again after a click on a bar's button and after a dialog has closed: the
// keyboard goes back to the active view, so that Page Down, pressed wherever the keyboard now is, pages.
TEST_F(TraceViewKeys, TheKeysPageAgainAfterABarsButtonAndAfterADialog) {
  ProbeView* view = OpenWith(400);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(CWnd::GetFocus(), view);
  const auto pagesDown = [&] {
    const int first = view->GetFirstRecord();
    CWnd* focus = CWnd::GetFocus();
    if (!focus) return false;
    uitest::TypeKey(focus->GetSafeHwnd(), VK_NEXT);
    uitest::PumpMessages();
    return view->GetFirstRecord() > first;
  };
  // The sensitivity bar's "Increase Sensitivity", clicked.
  auto* bar = dynamic_cast<CToolBar*>(main->GetControlBar(kSensitivityBarId));
  ASSERT_NE(bar, nullptr);
  CRect button;
  bar->GetItemRect(bar->CommandToIndex(33196), &button);
  const float before = view->GetDspFile()->GetSensitivity(0);
  uitest::Click(bar->GetSafeHwnd(), button.CenterPoint());
  uitest::PumpMessages();
  EXPECT_NE(view->GetDspFile()->GetSensitivity(0), before) << "the button did nothing";
  EXPECT_TRUE(pagesDown()) << "after the bar's button";
  // The Options dialog, closed with OK.
  uitest::OnDialog(COptionsDlg::IDD, [](uitest::DialogDriver& d) { d.Click(IDOK); });
  main->SendMessage(WM_COMMAND, 32941);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_TRUE(pagesDown()) << "after the dialog";
}

TEST_F(TraceViewKeys, PageKeysMoveThePageAndRecordAndEpochKeysSendTheirCommands) {
  // 100 s of records of a quarter second; a page of 10 s holds 40 of them. A sleep stage at 0 s gives the
  // recording a hypnogram, without which the epoch commands are disabled.
  ProbeView* view = OpenWith(400, SignalSpec(), {filesettest::StageGroup()}, {filesettest::Stage(0, 0, {{"Stage", "1"}})});
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 10, 640);
  view->SetFirstRecord(200, 0.0f);
  Press(view, VK_NEXT);
  EXPECT_EQ(view->GetFirstRecord(), 240);
  Press(view, VK_PRIOR);
  EXPECT_EQ(view->GetFirstRecord(), 200);
  Press(view, VK_HOME);
  EXPECT_EQ(view->GetFirstRecord(), 0);
  view->SendMessage(WM_COMMAND, 61253, 0);
  const int last = view->GetFirstRecord();
  ASSERT_GT(last, 300);
  view->SetFirstRecord(0, 0.0f);
  Press(view, VK_END);
  EXPECT_EQ(view->GetFirstRecord(), last);

  const struct {
    UINT key;
    UINT command;
    bool epoch;
  } cases[] = {{VK_LEFT, 32816, false}, {VK_RIGHT, 32817, false}, {VK_UP, 32968, true}, {VK_DOWN, 32969, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    view->commands.clear();
    view->SetEpochStep(FALSE);
    Press(view, c.key);
    EXPECT_EQ(view->commands, std::vector<UINT>{c.command});
    EXPECT_EQ(view->EpochStep(), c.epoch);
  }
  // Keys of the accelerator table become its commands and never reach the view's key handler.
  view->SetFirstRecord(last, 0.0f);
  view->commands.clear();
  Press(view, VK_LEFT, true);
  EXPECT_EQ(view->commands, std::vector<UINT>{32893});
  // Fast backward ends again, and the page goes back to the end.
  view->SendMessage(WM_CANCELMODE);
  view->SetFirstRecord(last, 0.0f);
  // Nothing at all while the go-to mark is dragged.
  view->SetDragGoToMark(TRUE);
  view->commands.clear();
  Press(view, VK_HOME);
  Press(view, VK_LEFT);
  EXPECT_EQ(view->GetFirstRecord(), last);
  EXPECT_TRUE(view->commands.empty());
  view->SetDragGoToMark(FALSE);
}

TEST_F(TraceViewKeys, ControlWithDigitsAndMSwitchesMontages) {
  ProbeView* view = OpenWith(8, WithTwoMontages());
  ASSERT_NE(view, nullptr);
  const struct {
    UINT key;
    bool ctrl;
    UINT montage;
  } cases[] = {{'2', true, 32777}, {'1', true, 32776}, {'3', false, 32776}, {'9', true, 32784},
               {'0', true, 32785}, {'2', false, 32785}, {'M', false, 32785}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Press(view, c.key, c.ctrl);
    EXPECT_EQ(view->GetMontageCmd(), c.montage);
  }
  // Ctrl+M steps through the display montages and comes back to the recording montage.
  Press(view, '1', true);
  Press(view, 'M', true);
  EXPECT_EQ(view->GetMontageCmd(), 32777u);
  Press(view, 'M', true);
  EXPECT_EQ(view->GetMontageCmd(), 32778u);
  EXPECT_EQ(CString(view->GetDspFile()->GetMontage()->GetMontageName()), "Zwei");
  Press(view, 'M', true);
  EXPECT_EQ(view->GetMontageCmd(), 32776u);
  doc->OnCloseDocument();
  uitest::PumpMessages();

  // Without display montages it stays on the recording montage.
  view = Open(8);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  Press(view, 'M', true);
  EXPECT_EQ(view->GetMontageCmd(), 32776u);
}

TEST_F(TraceViewKeys, ControlTTakesTheNextScaleThatFitsTheScreen) {
  platform::ui::SetSystemMetric(SM_CXVIRTUALSCREEN, 1920);
  platform::ui::SetSystemMetric(SM_CXFULLSCREEN, 1920);
  SignalSpec signal;
  signal.baseFrequency = 2048;
  signal.channels = {{"E1", 1, 2048}};
  ProbeView* view = OpenWith(8, signal);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetMinSpeed(), 5u);
  ASSERT_EQ(view->GetMaxSecondsPerPage(), 91u);
  for (int i = 0; i < 4; ++i) Cfg().SetRecentTimeScale(TRUE, i, std::vector<WORD>{3, 10, 15, 20}[static_cast<size_t>(i)]);
  Cfg().SortMMSecTimeScales();
  for (int i = 0; i < 4; ++i) Cfg().SetRecentTimeScale(FALSE, i, std::vector<WORD>{10, 30, 90, 180}[static_cast<size_t>(i)]);
  Cfg().SortSecPgTimeScales();

  const struct {
    const char* what;
    BOOL mms;
    BOOL showAll;
    UINT from;
    UINT to;
    UINT value;
  } cases[] = {
      {"after the last comes the first, too slow: the second", TRUE, FALSE, 32982, 32980, 10},
      {"the next", TRUE, FALSE, 32980, 32981, 15},
      {"the last is too long for the screen", FALSE, FALSE, 32981, 32979, 10},
      {"Show All Data takes the first", TRUE, TRUE, 32981, 32979, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Cfg().SetTimeScaleTypeMMs(c.mms);
    view->SetTimeScale(c.mms, 20, 90);
    view->SetShowAllData(c.showAll);
    // The scale of the command to start from.
    view->SendMessage(WM_COMMAND, c.from, 0);
    view->SetShowAllData(c.showAll);
    Press(view, 'T', true);
    EXPECT_EQ(view->TimeScaleCmd(), c.to);
    EXPECT_EQ(c.mms ? view->GetSpeed() : view->GetSecondsPerPage(), c.value);
    EXPECT_FALSE(view->IsShowAllData());
  }
  // T alone does nothing; neither does the command when no scale fits.
  const UINT before = view->TimeScaleCmd();
  Press(view, 'T');
  EXPECT_EQ(view->TimeScaleCmd(), before);
  Cfg().SetTimeScaleTypeMMs(TRUE);
  view->SetTimeScale(TRUE, 20, 90);
  platform::ui::SetSystemMetric(SM_CXFULLSCREEN, 100000);
  ASSERT_GT(view->GetMinSpeed(), 20u);
  view->SendMessage(WM_COMMAND, 5430, 0);
  EXPECT_EQ(view->GetSpeed(), 20u);
}

TEST_F(TraceViewKeys, SpacePausesOnlyAScrollAndAToolGetsAFreshPage) {
  ProbeView* view = OpenWith(8);
  ASSERT_NE(view, nullptr);
  Press(view, VK_SPACE);
  EXPECT_FALSE(view->AutoScrollPaused());
  view->SetFastScroll(2);
  Press(view, VK_SPACE);
  EXPECT_TRUE(view->AutoScrollPaused());
  Press(view, VK_SPACE);
  EXPECT_FALSE(view->AutoScrollPaused());
  view->SetFastScroll(0);

  // After a handled key the page is drawn again under a tool's marks, except the voltage map's.
  const struct {
    const char* what;
    CTraceTool* tool;
    UINT key;
    bool redraw;
  } cases[] = {
      {"tool", new CountingTool, VK_ESCAPE, true},
      {"voltage map", new CVoltageMapCursorTool, VK_ESCAPE, false},
      {"no tool", nullptr, VK_ESCAPE, false},
      {"tool, unknown key", new CountingTool, 'Q', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view->SetToolRaw(c.tool);
    view->SetRedrawPage(FALSE);
    view->SendMessage(WM_KEYDOWN, c.key, 1);
    EXPECT_EQ(view->IsRedrawPage(), c.redraw);
    view->SetToolRaw(nullptr);
    delete c.tool;
  }
}

// ---- Wheel -------------------------------------------------------------------------------------------------

TEST_F(TraceViewKeys, TheWheelTurnsLinesOrPages) {
  ProbeView* view = OpenWith(400);
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 10, 640);
  view->SetScrollPercent(10);
  // Samples of a page and of a line (a tenth of it).
  const double page = 10 * 256;
  const struct {
    BOOL onePage;
    short delta;
    double moved;
  } cases[] = {{TRUE, -120, page}, {FALSE, -120, page / 10}, {TRUE, 120, -page}, {FALSE, 120, -page / 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onePage * 1000 + c.delta);
    Cfg().SetWheelScrollOnePage(c.onePage);
    view->SetFirstRecord(200, 0.0f);
    const double before = SamplePosition(view);
    const LRESULT taken = view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), MAKELPARAM(5, 5));
    EXPECT_EQ(taken, TRUE);
    EXPECT_NEAR(SamplePosition(view) - before, c.moved, 1.0);
  }
}

// ---- Insert and Delete -------------------------------------------------------------------------------------

TEST_F(TraceViewKeys, InsertAddsACommentAtTheMiddleOfThePage) {
  ProbeView* view = OpenWith(400);
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 10, 640);
  view->SetFirstRecord(100, 0.0f);

  // Cancel changes nothing.
  CString offered;
  uitest::OnDialog(IDD_FREETEXT, [&offered](uitest::DialogDriver& dlg) {
    offered = dlg.Text(IDC_FREETEXT_ANNOTATION);
    dlg.End(IDCANCEL);
  });
  Press(view, VK_INSERT);
  EXPECT_EQ(offered, "Free Text...");
  EXPECT_EQ(CountGroups(kCommentGroup), 0);

  // The first comment makes the group and lies at the middle of the page.
  const auto answer = [](const char* annotation, const char* comment, CString* offeredText) {
    uitest::OnDialog(IDD_FREETEXT, [=](uitest::DialogDriver& dlg) {
      *offeredText = dlg.Text(IDC_FREETEXT_ANNOTATION);
      dlg.SetText(IDC_FREETEXT_ANNOTATION, annotation);
      dlg.SetText(IDC_FREETEXT_COMMENT, comment);
      dlg.Click(IDOK);
    });
  };
  answer("Spitze", "links", &offered);
  Press(view, VK_INSERT);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(offered, "Free Text...");
  ASSERT_EQ(CountGroups(kCommentGroup), 1);
  CVSigFile* set = doc->GetVSigFile();
  const CStatusGroup* group = nullptr;
  for (UINT g = 0; g < set->GetNumGroups(); ++g)
    if (set->GetGroupAt(g)->GetGroupID() == kCommentGroup) group = set->GetGroupAt(g);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetGroupName(), GetDefaultGroupName(kCommentGroup));
  EXPECT_EQ(group->GetGroupType(), 3u);
  EXPECT_EQ(group->GetGroupColor(), 0x0000FFFFu);
  EXPECT_EQ(group->GetGroupAccess(), 7u);
  std::vector<const CStatusItem*> comments = ItemsOf(kCommentGroup);
  ASSERT_EQ(comments.size(), 1u);
  CRect page;
  view->GetPageRect(&page);
  const LONG middle = (view->XToPoint(page.left) + view->XToPoint(page.right - 1)) / 2;
  EXPECT_EQ(comments[0]->GetBeginSample(), view->GetDspFile()->DisplayPointToSample(middle));
  EXPECT_EQ(comments[0]->GetEndSample(), comments[0]->GetBeginSample());
  EXPECT_EQ(comments[0]->GetName(), "Spitze");
  EXPECT_EQ(comments[0]->GetComments(), "links");
  EXPECT_EQ(doc->GetLastAnnotation(), "Spitze");

  // The next offers the last text and goes into the same group; a page without width puts it at point 0.
  view->SetPageWidth(0);
  answer("Welle", "", &offered);
  Press(view, VK_INSERT);
  EXPECT_EQ(offered, "Spitze");
  EXPECT_EQ(CountGroups(kCommentGroup), 1);
  comments = ItemsOf(kCommentGroup);
  ASSERT_EQ(comments.size(), 2u);
  const CStatusItem* second = comments[0]->GetName() == "Welle" ? comments[0] : comments[1];
  EXPECT_EQ(second->GetBeginSample(), view->GetDspFile()->DisplayPointToSample(0));
}

TEST_F(TraceViewKeys, InsertRefusesAGroupOfTheCommentGroupsName) {
  GroupSpec clash{"5A4B3C2D-1E0F-4A1B-8C2D-3E4F5A6B7C8D", GetDefaultGroupName(kCommentGroup), 3, 0, 7, 0};
  ProbeView* view = OpenWith(8, SignalSpec(), {clash});
  ASSERT_NE(view, nullptr);
  uitest::OnDialog(IDD_FREETEXT, [](uitest::DialogDriver& dlg) { dlg.Click(IDOK); });
  uitest::AnswerMessageBox(IDOK);
  const int items = doc->GetVSigFile()->GetNumStatusItems();
  Press(view, VK_INSERT);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.Find(GetDefaultGroupName(kCommentGroup)), -1);
  EXPECT_NE(boxes[0].text.Find("cannot be created"), -1);
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(CountGroups(kCommentGroup), 0);
  EXPECT_EQ(doc->GetVSigFile()->GetNumStatusItems(), items);
}

TEST_F(TraceViewKeys, InsertAndDeleteDoNothingOnAReadOnlyRecording) {
  app.RequestReadOnly(TRUE);
  ProbeView* view = OpenWith(8, SignalSpec(), {filesettest::AnnotationGroup()}, {{0, 64, 64, "Marke"}});
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(doc->GetVSigFile()->IsReadOnly());
  const CStatusItem* mark = ItemsOf(kCommentGroup).at(0);
  view->GetAnnTipList().Add(1, CRect(10, 10, 20, 20), CRect(), "Marke", "", "", 1, mark);
  int newTip = 0;
  UINT part = 0;
  ASSERT_EQ(view->GetAnnTipList().HitTest(CPoint(15, 15), 0, 1.0, newTip, part), 1);
  Press(view, VK_INSERT);
  Press(view, VK_DELETE);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(ItemsOf(kCommentGroup).size(), 1u);
}

TEST_F(TraceViewKeys, DeleteRemovesTheEventUnderThePointerWhenItsGroupAllowsIt) {
  GroupSpec locked = filesettest::AnnotationGroup();
  locked.id = "1F2E3D4C-5B6A-4798-8A9B-0C1D2E3F4A5B";
  locked.name = "Fest";
  locked.access = 3;
  ProbeView* view = OpenWith(8, SignalSpec(), {filesettest::AnnotationGroup(), locked},
                             {{0, 64, 64, "Marke"}, {1, 128, 128, "Fest"}});
  ASSERT_NE(view, nullptr);
  const auto point = [this, view](const char* id) {
    const CStatusItem* item = ItemsOf(id).at(0);
    view->GetAnnTipList().RemoveAll();
    view->GetAnnTipList().Add(1, CRect(10, 10, 20, 20), CRect(), item->GetName(), "", "", 1, item);
    int newTip = 0;
    UINT part = 0;
    EXPECT_EQ(view->GetAnnTipList().HitTest(CPoint(15, 15), 0, 1.0, newTip, part), 1);
    return item;
  };
  // Without a current event, on a group without the deletion right, or while an event is dragged: nothing.
  view->SetRedrawPage(FALSE);
  Press(view, VK_DELETE);
  point(locked.id);
  Press(view, VK_DELETE);
  EXPECT_EQ(ItemsOf(locked.id).size(), 1u);
  CStatusItem* mark = const_cast<CStatusItem*>(point(kCommentGroup));
  view->SetDragMove(mark, 64, 10, CRect(10, 10, 20, 20));
  Press(view, VK_DELETE);
  view->EndDrag();
  view->SetDragEdges(TRUE, FALSE);
  Press(view, VK_DELETE);
  view->SetDragEdges(FALSE, TRUE);
  Press(view, VK_DELETE);
  view->SetDragEdges(FALSE, FALSE);
  EXPECT_EQ(ItemsOf(kCommentGroup).size(), 1u);
  EXPECT_FALSE(view->IsRedrawPage());

  // The event under the pointer goes; pressed again the key finds no event (the deleted one is forgotten).
  Press(view, VK_DELETE);
  EXPECT_TRUE(ItemsOf(kCommentGroup).empty());
  EXPECT_EQ(view->GetAnnTipList().GetCurrentEvent(), nullptr);
  Press(view, VK_DELETE);
  EXPECT_EQ(ItemsOf(locked.id).size(), 1u);
}

// ---- Automatic scaling -------------------------------------------------------------------------------------

// The channel of the automatic scaling: a sine of amplitude 0.04 with a period of 200 samples, and two
// spikes of 0.4 at samples 500 and 1500.
float SineWithSpikes(UINT, LONG sample) {
  if (sample == 500) return 0.4f;
  if (sample == 1500) return -0.4f;
  return 0.04f * static_cast<float>(std::sin(2 * 3.14159265358979 * static_cast<double>(sample) / 200.0));
}
float Flat(UINT, LONG) { return 0.1f; }

class TraceViewAutoScale : public TraceViewKeys {
 protected:
  void TearDown() override {
    RestoreLevels();
    TraceViewKeys::TearDown();
  }
  // A page of 2,000 display points (one a pixel) from the first record.
  ProbeView* OpenPage(float (*value)(UINT, LONG)) {
    SignalSpec signal;
    signal.value = value;
    ProbeView* view = OpenWith(40, signal);
    if (!view) return nullptr;
    view->SetShowAllData(FALSE);
    view->SetTimeScale(FALSE, 10, 8);
    view->SetPageWidth(2001);
    view->GetDspFile()->SetPointsPerRecord(64);
    view->SetPointsPerPixel(1.0);
    view->SetFirstRecord(0, 0.0f);
    view->SetPointOffsetRaw(0);
    view->Info().m_fPixelsPerMmY = 4.0f;
    view->GetDspFile()->SelectChannel(0, 1);
    return view;
  }
  // The sensitivity levels of type 1: base times the factors (ascending), kept ascending while set.
  void SetLevels(float base, const std::vector<float>& factors) {
    CSensitivitySettings* settings = CSensitivitySettings::GetInstance();
    const UINT n = settings->GetNumSensitivityLevels(1);
    if (saved.empty())
      for (UINT k = 0; k < n; ++k) saved.push_back(settings->GetSensitivityLevelAt(1, k));
    std::vector<float> wanted(n);
    for (UINT k = 0; k < n; ++k) wanted[k] = base * (k < factors.size() ? factors[k] : factors.back() * static_cast<float>(k + 2 - factors.size()));
    Apply(wanted);
  }
  void RestoreLevels() {
    if (!saved.empty()) Apply(saved);
    saved.clear();
  }
  // Raised from the top down, lowered from the bottom up: the list stays ascending at every step.
  static void Apply(const std::vector<float>& wanted) {
    CSensitivitySettings* settings = CSensitivitySettings::GetInstance();
    const UINT n = static_cast<UINT>(wanted.size());
    for (UINT k = n; k-- > 0;)
      if (wanted[k] > settings->GetSensitivityLevelAt(1, k)) settings->SetSensitivityLevelAt(1, k, wanted[k]);
    for (UINT k = 0; k < n; ++k)
      if (wanted[k] < settings->GetSensitivityLevelAt(1, k)) settings->SetSensitivityLevelAt(1, k, wanted[k]);
  }
  // The range of the channel's values on the page, without the samples given.
  static float Range(ProbeView* view, std::vector<LONG> without, float* low = nullptr) {
    float lo = 1e30f, hi = -1e30f;
    for (LONG p = 0; p < 2000; ++p) {
      if (std::find(without.begin(), without.end(), p) != without.end()) continue;
      const float v = view->GetDspFile()->GetDisplayValue(static_cast<int>(p), 0, nullptr);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (low) *low = lo;
    return hi - lo;
  }
  // F12 without a paint in between, which would lay the page out for the window again.
  static void ScaleSelected(ProbeView* view) { view->SendMessage(WM_KEYDOWN, VK_F12, 1); }
  std::vector<float> saved;
};

TEST_F(TraceViewAutoScale, TheTailsAreCutAndTheSineKeepsItsRange) {
  ProbeView* view = OpenPage(SineWithSpikes);
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  float low = 0;
  const float sine = Range(view, {500, 1500}, &low);
  const float whole = Range(view, {});
  ASSERT_GT(sine, 0.0f);
  ASSERT_GT(whole, 5 * sine);
  CRect band;
  view->GetChannelBand(&band, 0);
  ASSERT_GT(band.Height(), 0);
  // Level k is (the sine's range on the band) x 2^(k - 4): the sine fits level 4, the spikes need level 8.
  const float base = sine * 4.0f / static_cast<float>(band.Height());
  SetLevels(base, {1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1, 2, 4, 8, 16, 32, 64});
  const auto level = [](UINT k) { return CSensitivitySettings::GetInstance()->GetSensitivityLevelAt(1, k); };

  const struct {
    const char* what;
    int percent;
    float sensitivity;
    float sign;
  } cases[] = {
      // A fifth of the values in the tails: the spikes go, the sine's peaks are trimmed a little.
      {"cut", 20, level(4), 1},
      {"an inverted channel stays inverted", 20, level(4), -1},
      // Nothing cut: the spikes' range (ten times the sine's) is fitted.
      {"no cut", 0, level(8), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view->SetArtifactPercent(c.percent);
    file->SetSensitivity(0, c.sign * 7.0f);
    ScaleSelected(view);
    EXPECT_FLOAT_EQ(file->GetSensitivity(0), c.sign * c.sensitivity);
    EXPECT_FLOAT_EQ(Cfg().GetSensitivity(1), c.sign * c.sensitivity);
    // The baseline lies in the middle of what is kept: near the sine's middle (the cut takes the smaller
    // tail first, so one side loses more), or the middle of the spikes.
    EXPECT_NEAR(file->GetBaseLine(0), low + sine / 2, c.percent ? sine / 10 : whole / 500);
  }
  // Everything: the cut stops with two bins left, one bin of the values' range.
  view->SetArtifactPercent(100);
  ScaleSelected(view);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), level(0));
  EXPECT_GE(file->GetBaseLine(0), low);
  EXPECT_LE(file->GetBaseLine(0), low + sine);
  // A channel not selected keeps its sensitivity.
  file->SelectChannel(0, 0);
  file->SetSensitivity(0, 7.0f);
  ScaleSelected(view);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), 7.0f);
}

TEST_F(TraceViewAutoScale, AFlatChannelKeepsTheFirstLevelWithItsBaselineAtItsValue) {
  ProbeView* view = OpenPage(Flat);
  ASSERT_NE(view, nullptr);
  SetLevels(0.01f, {1, 2, 5, 10});
  CDspFile* file = view->GetDspFile();
  const float value = file->GetDisplayValue(100, 0, nullptr);
  file->SetSensitivity(0, 3.0f);
  file->SetBaseLine(0, -1.0f);
  ScaleSelected(view);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), CSensitivitySettings::GetInstance()->GetSensitivityLevelAt(1, 0));
  EXPECT_FLOAT_EQ(file->GetBaseLine(0), value);
}

TEST_F(TraceViewAutoScale, AnEmptyClientChangesNothing) {
  ProbeView* view = OpenPage(SineWithSpikes);
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  file->SetSensitivity(0, 3.0f);
  file->SetBaseLine(0, -1.0f);
  FrameOf(view)->GetSplitter().GetPane(0, 0)->MoveWindow(0, 0, 0, 0);
  view->MoveWindow(0, 0, 0, 0);
  CRect client;
  view->GetClientRect(&client);
  ASSERT_TRUE(client.IsRectEmpty());
  view->SendMessage(WM_KEYDOWN, VK_F12, 1);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), 3.0f);
  EXPECT_FLOAT_EQ(file->GetBaseLine(0), -1.0f);
}

}  // namespace
