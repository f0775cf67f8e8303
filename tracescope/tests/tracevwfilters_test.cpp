// The trace view's display filters, notch and channel display dialog, and its ways through the recording:
// find next and previous, go to a location, the dialog bars, the splits and the voltage-map steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "channellisttest.h"
#include "filtertest.h"
#include "platform/ui/testdriver.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "traceviewtest.h"
#include "workbench/display/chnsensdlg.h"
#include "workbench/display/sensiupdowndlg.h"
#include "workbench/display/filterbar.h"
#include "workbench/reviewbars/displaymtgdlg.h"
#include "workbench/reviewbars/eventsdlg.h"
#include "workbench/reviewbars/gotolocationdlg.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

// Two EEG channels and an ECG channel (type 2).
SignalSpec ThreeFilterChannels() {
  // The tests address these channels by position: 0 is E1, 1 is E2, 2 is EKG. Changing the order
  // would break the index checks below. E1 and E2 share type 1, so a choice per type reaches both,
  // while one per channel can tell them apart.
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"EKG", 2, 256}};
  return signal;
}

// Sets up one filter for each list and opens recordings for the tests. Choices travel in two
// directions: UpdateFilterBar loads the bar from the view's recording, and message WM_USER + 200
// makes the view take the bar's choices back into the recording.
class TraceViewFilters : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    // A high-pass filter at 20 Hz for the low-filter list and a low-pass one for the high-filter list.
    filtertest::FilterSetScope::Set({{"Tief 20", 2}, {"Hoch 30", 1}});
    // Entry 0 of the set is "Tief 20" and entry 1 is "Hoch 30", in the order given to Set, so the
    // two calls must follow that order. The 256 matches the rate of the test channels.
    CFilterSet* set = CFilterSet::GetInstance();
    (*set)[0].Add(256, 0, "", 1, 2, 20.0f, 128.0f);
    (*set)[1].Add(256, 0, "", 1, 2, 30.0f, 0.0f);
  }
  // May return null when the recording does not open, so each caller asserts on the result first.
  // The messages are pumped here so that whatever opening has posted is handled before a test
  // starts to change state.
  ProbeView* OpenThree(LONG records = 8, std::vector<GroupSpec> groups = {}, std::vector<ItemSpec> items = {}) {
    MakeProgram();
    ProbeView* view = Open(records, std::move(groups), std::move(items), ThreeFilterChannels());
    uitest::PumpMessages();
    return view;
  }
  CFilterlDlgBar& Bar() { return main->GetFilterBar(); }
  // A member, so it outlives SetUp, the test body and TearDown and is destroyed with the fixture.
  filtertest::FilterSetScope filters;
  // One row of the bar's per-channel list. With inUse 0 the row still carries its filter names,
  // which lets a test check that they are stored but not applied.
  static FILTER_perCH_WORKBENCH Entry(const char* label, int inUse, const char* low, const char* high, int notch) {
    FILTER_perCH_WORKBENCH entry;
    entry.ChanName = label;
    entry.PerChan = inUse;
    entry.LFsel = low;
    entry.HFsel = high;
    entry.NotchSel = notch;
    return entry;
  }
};

// ---- Filter bar -------------------------------------------------------------------------------------------

TEST_F(TraceViewFilters, TheBarIsLoadedWithTheViewsChannelsRecordsAndTypes) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  FILTER_perCH_SETTINGS record;
  record.strLabel = "E2";
  record.strLowFilter = "Tief";
  // The record and the type's filter are put into the recording before UpdateFilterBar. The bar
  // can then show "E2" and "EKG-Tief" only by having read them from there.
  file->SetFilterPerChannel(record);
  file->SetLowFilterOfType(2, "EKG-Tief");
  view->UpdateFilterBar();
  EXPECT_EQ(Bar().GetNumChannels(), 3);
  EXPECT_EQ(Bar().GetChanLabelAt(2), "EKG");
  EXPECT_EQ(Bar().GetChanTypeAt(2), 2u);
  ASSERT_EQ(Bar().m_FilterPerChArray.GetSize(), 1);
  EXPECT_EQ(Bar().m_FilterPerChArray[0].ChanName, "E2");
  EXPECT_EQ(Bar().GetLFselPerTypeAt(2), "EKG-Tief");
  EXPECT_TRUE(view->FilterDlgMode());
  // The filter commands follow the bar's channel types.
  for (UINT id : {33210u, 33211u, 33213u}) EXPECT_TRUE(Update(view, id).enabled) << id;

  // A recording of a type the bar does not offer (type 5): the bar is off and so are the commands.
  SignalSpec offered;
  offered.channels = {{"X1", 5, 256}};
  ProbeView* other = Open(4, {}, {}, offered, "other.sig");
  ASSERT_NE(other, nullptr);
  other->UpdateFilterBar();
  EXPECT_FALSE(other->FilterDlgMode());
  for (UINT id : {33210u, 33211u, 33213u}) EXPECT_FALSE(Update(other, id).enabled) << id;
}

// The view learns of a change in the bar through one message, and the two parameters say what is
// to follow. In these rows lParam 0 takes the choices over without a redraw and lParam 1 redraws.
// wParam 1 in sleep mode switches the sleep filter off and leaves the types' filters alone.
TEST_F(TraceViewFilters, TheBarsNotificationsAsATableOfItsSenders) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  struct Case {
    const char* sender;
    int mode;
    WPARAM wParam;
    LPARAM lParam;
    bool typesCopied;
    bool redrawn;
  };
  const Case cases[] = {
      {"per-channel OK", 0, 0, 1, true, true},   {"per-type OK", 0, 0, 1, true, true},
      {"notch box", 0, 0, 1, true, true},        {"sleep on", 3, 0, 1, true, true},
      {"sleep off", 3, 1, 1, false, true},       {"type list", 0, 0, 0, true, false},
      {"low or high list", 0, 0, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    app.Choose(FALSE, c.mode);
    // The bar must agree with the application's mode, here 3 for sleep, before it is loaded and
    // the message is sent.
    Bar().SetSleepMode(c.mode == 3);
    // Loading comes before the choices below are set, since it fills the bar from the recording
    // and would otherwise replace them.
    view->UpdateFilterBar();
    // The bar's choices: type 2 low filter, an entry in use for E2 and one not in use for E1.
    CString low[kFilterTraceTypes], high[kFilterTraceTypes];
    int notch[kFilterTraceTypes] = {};
    // With no filter for any type, the low filter of type 2 set next is the one choice per type
    // that can show up in the recording.
    for (int t = 0; t < kFilterTraceTypes; ++t) low[t] = high[t] = kFilterNone;
    low[2] = "Bar-LF";
    Bar().SetSelectionsPerType(low, high, notch, 0);
    Bar().m_FilterPerChArray.RemoveAll();
    Bar().m_FilterPerChArray.Add(Entry("E2", 1, "E2-LF", "E2-HF", 1));
    Bar().m_FilterPerChArray.Add(Entry("E1", 0, "E1-LF", "E1-HF", 0));
    // A start value that differs from the bar's "Bar-LF", so a copy can be told from no copy. The
    // sleep filter likewise starts at 1, so the row with wParam 1 has to bring it to 0.
    file->SetLowFilterOfType(2, "before");
    file->SetSleepFilterOn(1);
    view->SetRedrawPage(FALSE);
    view->SendMessage(WM_USER + 200, c.wParam, c.lParam);
    // Compared as two truth values, so a row expecting no copy fails if one takes place.
    EXPECT_EQ(file->GetLowFilterOfType(2) == "Bar-LF", c.typesCopied);
    EXPECT_EQ(view->IsRedrawPage() != FALSE, c.redrawn);
    if (c.typesCopied) {
      // Channel 1 is E2, whose entry is in use: its own low filter and notch apply instead of its
      // type's.
      EXPECT_EQ(file->GetFiltersOn(1), 1);
      EXPECT_EQ(file->GetLowFilter(1), "E2-LF");
      EXPECT_EQ(file->GetNotchOn(1), 1);
      // The entry not in use leaves E1 on its type's filters, but stays in the stored lists.
      EXPECT_EQ(file->GetFiltersOn(0), 0);
      EXPECT_EQ(file->GetLowFilter(0), "<NONE>");
      ASSERT_EQ(file->GetFilterPerChannelCount(), 2);
      EXPECT_EQ(file->GetFilterPerChannelAt(1).strLabel, "E1");
      // Both entries also reach the application's settings, the unused one included.
      EXPECT_EQ(GetRunningAppCfg().GetFilterPerChannelCount(), 2);
    }
    if (c.mode == 3) {
      EXPECT_EQ(file->GetSleepFilterOn(), c.wParam ? 0 : 1);
    }
  }
  app.Choose(FALSE, 0);
}

TEST_F(TraceViewFilters, TheListsSelectionsGoToTheSelectedTypeWithNoneAndOutOfRangeRules) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  view->UpdateFilterBar();
  ASSERT_GT(Bar().m_cbChanType.GetCount(), 0);
  ASSERT_GT(Bar().m_cbLF.GetCount(), 1);
  // The first entries of the filter lists are "---".
  CString first;
  Bar().m_cbLF.GetLBText(0, first);
  ASSERT_EQ(first, "---");
  CString eeg;
  Bar().m_cbChanType.GetLBText(0, eeg);
  int type = 0;
  // The list box gives only the type's name, so the number is found by comparing the names of
  // types 1 to 32. Type stays 0 when none matches, which the assertion below catches.
  for (int t = 1; t <= 32; ++t)
    if (eeg == KvtGetTraceTypeName(static_cast<UINT>(t))) type = t;
  ASSERT_GT(type, 0);
  CString second;
  Bar().m_cbHF.GetLBText(1, second);
  struct Case {
    const char* name;
    int typeEntry;
    int lowEntry;
    int highEntry;
    const char* low;
    CString high;
    int storedType;
  };
  // Entry 0 of a filter list is shown as "---" but stored as "<NONE>". In the second row CB_ERR
  // clears the type selection. The filters must still arrive at the first type in the list, and
  // the stored type must be 0 rather than -1.
  const Case cases[] = {
      {"none as <NONE>", 0, 0, 1, "<NONE>", second, 0},
      {"no type selection counts as 0", CB_ERR, 0, 0, "<NONE>", "<NONE>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "x" and 5 are start values that no row expects, so a message that stored nothing would fail
    // the checks.
    file->SetLowFilterOfType(type, "x");
    file->SetTypeForFilter(5);
    Bar().m_cbChanType.SetCurSel(c.typeEntry);
    Bar().m_cbLF.SetCurSel(c.lowEntry);
    Bar().m_cbHF.SetCurSel(c.highEntry);
    view->SendMessage(WM_USER + 200, 0, 0);
    EXPECT_EQ(file->GetLowFilterOfType(type), c.low);
    EXPECT_EQ(file->GetHighFilterOfType(type), c.high);
    EXPECT_EQ(file->GetTypeForFilter(), c.storedType);
    EXPECT_EQ(GetRunningAppCfg().GetTypeForFilter(), static_cast<UINT>(c.storedType));
  }
}

TEST_F(TraceViewFilters, ALowFilterChosenInTheBarFiltersTheTraces) {
  // A constant level, which the high-pass filter of the low-filter list takes away.
  SignalSpec signal = ThreeFilterChannels();
  signal.value = [](UINT, LONG) { return 0.25f; };
  MakeProgram();
  ProbeView* view = Open(40, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  view->UpdateFilterBar();
  // Two entries, "---" and the one filter of the set, so selecting entry 1 below means "Tief 20".
  ASSERT_EQ(Bar().m_cbLF.GetCount(), 2);
  CDspFile* file = view->GetDspFile();
  // Record 30 of 40 lies well behind the start of the recording, where a high-pass filter still
  // passes part of a constant level until it has settled.
  const LONG point = 30 * file->GetPointsPerRecord();
  int found = 0;
  const float before = file->GetDisplayValue(point, 0, &found);
  ASSERT_TRUE(found);
  Bar().m_cbChanType.SetCurSel(0);
  Bar().m_cbLF.SetCurSel(1);
  view->SetRedrawPage(FALSE);
  view->SendMessage(WM_USER + 200, 0, 1);
  EXPECT_TRUE(view->IsRedrawPage());
  EXPECT_EQ(file->GetLowFilterOfType(1), "Tief 20");
  // The choice belongs to the type: the channel's own filter stays at "<NONE>" although its trace
  // is filtered.
  EXPECT_EQ(file->GetLowFilter(0), "<NONE>");
  // The same point was already read without the filter, so the cache is emptied to have the value
  // worked out anew.
  file->EmptyPageCache();
  const float after = file->GetDisplayValue(point, 0, &found);
  ASSERT_TRUE(found);
  // A tenth is the limit, since a real filter leaves a small remainder of the constant level
  // rather than exact zero.
  EXPECT_LT(std::abs(after), std::abs(before) / 10);
}

TEST_F(TraceViewFilters, TheNotchCommandsStoreTheChoiceAndRebuildAtOnce) {
  app.Choose(TRUE, 0);
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  struct Case {
    UINT command;
    BOOL sixty;
  };
  // The choice goes to one frequency, to 60 Hz and back, so both directions are seen and the test
  // ends without 60 Hz chosen. The two commands' check marks must exclude each other after each
  // step.
  for (const Case& c : {Case{33220, FALSE}, Case{33218, TRUE}, Case{33220, FALSE}}) {
    view->SetRedrawPage(FALSE);
    view->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(main->IsNotch60Hz(), c.sixty);
    EXPECT_EQ(GetRunningAppCfg().GetNotchType(), c.sixty ? 1u : 0u);
    EXPECT_TRUE(view->IsRedrawPage());
    EXPECT_EQ(Update(view, 33218).check, c.sixty ? 1 : 0);
    EXPECT_EQ(Update(view, 33220).check, c.sixty ? 0 : 1);
  }
  app.Choose(FALSE, 0);
}

// Every mode's menu has the Filters menu; only the sleep mode's applies the sleep filter, and only the
// browse edition's chooses the notch's mains frequency (the full edition's is a setting, "Notch Type").
TEST_F(TraceViewFilters, TheFiltersMenuOfEachEdition) {
  struct Case {
    UINT menu;
    std::vector<UINT> commands;  // 0 a separator
  };
  // Menu 182 is the sleep mode's, with 33213 for the sleep filter. Menu 4 is the browse edition's,
  // with the two notch commands behind a separator.
  const Case cases[] = {{178, {33210, 33211}},
                        {184, {33210, 33211}},
                        {183, {33210, 33211}},
                        {182, {33210, 33211, 33213}},
                        {4, {33210, 33211, 0, 33218, 33220}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(c.menu));
    const HMENU filters = CMainFrame::FindMenuWithCommand(menu.GetSafeHmenu(), 33210);
    ASSERT_NE(filters, nullptr);
    std::vector<UINT> commands;
    // GetMenuItemID returns 0 for a separator, which is why the table writes one as 0.
    for (int i = 0; i < ::GetMenuItemCount(filters); ++i) commands.push_back(::GetMenuItemID(filters, i));
    EXPECT_EQ(commands, c.commands);
  }
}

TEST_F(TraceViewFilters, EditChannelsAppliesTheDialogOnOkAndNothingOnCancel) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  // Cancel goes first, while the recording is still untouched. After OK the channel would already
  // be hidden and an ignored Cancel could not be told apart.
  for (int result : {IDCANCEL, IDOK}) {
    // The driver is registered before the command is sent, because SendMessage returns only once
    // the modal dialog has closed.
    uitest::OnDialog(CChannelSensitivityDlg::IDD, [result](uitest::DialogDriver& d) {
      channellisttest::SelectOnly(d, IDC_CHNSENS_LIST, {1});
      d.Click(IDC_CHNSENS_EXCLUDE);
      d.Click(IDC_CHNSENS_GRIDON);
      d.Click(result);
    });
    view->SendMessage(WM_COMMAND, 32815, 0);
    EXPECT_EQ(file->IsChannelShown(1), result == IDOK ? 0 : 1);
    EXPECT_EQ(file->GetGridOn(1), result == IDOK ? 1 : 0);
    EXPECT_EQ(file->IsChannelShown(0), 1);
  }
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

// ---- Find and go to ---------------------------------------------------------------------------------------

TEST_F(TraceViewFilters, FindNextAndPreviousMoveThePageOrBeep) {
  // 400 records of a quarter second; annotations in records 300 and 8; pages of 40 records.
  ProbeView* view = OpenThree(400, {filesettest::AnnotationGroup()},
                              {{0, 300 * 64, 300 * 64 + 10, "Spaet"}, {0, 8 * 64, 8 * 64 + 10, "Frueh"}});
  ASSERT_NE(view, nullptr);
  CRect client;
  view->GetClientRect(&client);
  SecondsPerPage(view, 10, client.Width());
  // Fits the page exactly to the window: 40 records times the points of a record, spread over the
  // client's width.
  view->SetPointsPerPixel(static_cast<double>(view->GetRecordsPerPage()) * view->GetDspFile()->GetPointsPerRecord() /
                          client.Width());
  ASSERT_EQ(view->GetRecordsPerPage(), 40u);
  // Record 100 lies between the two annotations, at 8 and 300, so there is one to find in each
  // direction.
  view->SetFirstRecord(100, 0.0f);
  uitest::TakeTones();
  // The found event's record sits at the go-to cursor, a third into the page.
  view->SendMessage(WM_COMMAND, 32936, 0);
  const int afterNext = view->GetFirstRecord();
  // 40 / 3 is 13 in whole numbers, so the page should begin at record 287, give or take one.
  EXPECT_NEAR(afterNext, 300 - 40 / 3, 1);
  EXPECT_TRUE(uitest::TakeTones().empty());
  view->SendMessage(WM_COMMAND, 32936, 0);
  // No event follows record 300: a single tone sounds and the page stays where it is.
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{400, 100}}));
  EXPECT_EQ(view->GetFirstRecord(), afterNext);
  view->SendMessage(WM_COMMAND, 32937, 0);
  // The event in record 8 would put the page's start at 8 - 13 = -5, which is held at 0.
  EXPECT_EQ(view->GetFirstRecord(), 0);
  EXPECT_TRUE(uitest::TakeTones().empty());
}

TEST_F(TraceViewFilters, GoToLocationAsATableOfPlacesAndKinds) {
  // 2400 records of a quarter second (10 minutes from 10:00:00); one 30 s epoch of stage 2 at 60 s.
  GroupSpec stages = filesettest::StageGroup();
  ItemSpec stage = filesettest::Stage(0, 60, {{"Stage", "2"}});
  ProbeView* view = OpenThree(2400, {stages}, {stage});
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 10, 600);
  struct Case {
    const char* name;
    int kind;  // 0 time of day, 1 elapsed, 2 epoch
    const char* h;
    const char* m;
    const char* s;
    const char* epoch;
    bool found;
    int record;  // the page's first record
  };
  // Four records make a second. 10:02:00 is 120 s after the start, record 480. Elapsed times land
  // one second later, so 0:03:00 gives 181 s, record 724. Epoch 50 falls back to the last scored
  // one, at 60 s, record 240. 9:00:00 counts as 23 hours after the start, outside the ten minutes.
  // The last row must stay last, because the checks after the loop expect its kind and its hour.
  const Case cases[] = {
      {"time of day", 0, "10", "2", "0", nullptr, true, 480},
      {"earlier time of day is the next day", 0, "9", "0", "0", nullptr, false, 0},
      {"elapsed time", 1, "0", "3", "0", nullptr, true, 724},
      {"elapsed 00:00:00 is one second after the start", 1, "0", "0", "0", nullptr, true, 4},
      {"epoch beyond the hypnogram", 2, nullptr, nullptr, nullptr, "50", true, 240},
      {"elapsed time outside", 1, "2", "0", "0", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects record 300, so a page still there afterwards has not moved.
    view->SetFirstRecord(300, 0.0f);
    uitest::TakeMessageBoxes();
    // An answer is queued only for the rows that fail, so none is left over to answer a later box.
    if (!c.found) uitest::AnswerMessageBox(IDOK);
    const int kindId = c.kind == 0 ? IDC_GOTO_TIMEOFDAY : c.kind == 1 ? IDC_GOTO_ELAPSED : IDC_GOTO_EPOCHNUM;
    uitest::OnDialog(IDD_GOTO_LOCATION, [&](uitest::DialogDriver& d) {
      d.Click(kindId);
      if (c.h) {
        d.SetText(IDC_GOTO_HOUR, c.h);
        d.SetText(IDC_GOTO_MINUTE, c.m);
        d.SetText(IDC_GOTO_SECOND, c.s);
      }
      if (c.epoch) d.SetText(IDC_GOTO_EPOCH, c.epoch);
      d.Click(IDOK);
    });
    view->SendMessage(WM_COMMAND, 33223, 0);
    const auto boxes = uitest::TakeMessageBoxTexts();
    if (c.found) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(view->GetFirstRecord(), c.record);
    } else {
      EXPECT_EQ(boxes, (std::vector<std::string>{"Ort nicht gefunden!"}));
      EXPECT_EQ(view->GetFirstRecord(), 300);
    }
    // The kind is remembered even when the place was not found.
    EXPECT_EQ(view->GetLocate()[0], c.kind);
  }
  // The dialog opens with the kind and values of the last location, also after a failed one.
  bool elapsedChecked = false;
  CString hour;
  uitest::OnDialog(IDD_GOTO_LOCATION, [&](uitest::DialogDriver& d) {
    elapsedChecked = d.CheckState(IDC_GOTO_ELAPSED) == BST_CHECKED;
    hour = d.Text(IDC_GOTO_HOUR);
    d.Click(IDCANCEL);
  });
  view->SendMessage(WM_COMMAND, 33223, 0);
  EXPECT_TRUE(elapsedChecked);
  // Compared as a number, so a leading zero in the field would not matter.
  EXPECT_EQ(atoi(hour), 2);
  for (const CString& unexpected : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << unexpected.GetString();
  for (const auto& box : uitest::TakeMessageBoxTexts()) ADD_FAILURE() << box;
}

// ---- Dialog bars, splits and voltage-map steps -----------------------------------------------------------

TEST_F(TraceViewFilters, TheBarCommandsHideAVisibleBarAndShowAHiddenOne) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  CControlBar* events = doc->GetEventsDlgInfo()->GetEventsDlg();
  CControlBar* montages = doc->GetDisplayMtgDlgInfo()->GetDisplayMtgDlg();
  ASSERT_NE(events, nullptr);
  ASSERT_NE(montages, nullptr);
  struct Case {
    UINT command;
    CControlBar* bar;
  };
  for (const Case& c : {Case{32938, events}, Case{33233, montages}}) {
    // The starting state is read, not assumed, so the test holds whether a bar opens shown or
    // hidden. The second command must bring that state back.
    const bool visible = c.bar->IsVisible() != FALSE;
    view->SendMessage(WM_COMMAND, c.command, 0);
    uitest::PumpMessages();
    EXPECT_EQ(c.bar->IsVisible() != FALSE, !visible) << c.command;
    EXPECT_EQ(Update(view, c.command).check, visible ? 0 : 1);
    view->SendMessage(WM_COMMAND, c.command, 0);
    uitest::PumpMessages();
    EXPECT_EQ(c.bar->IsVisible() != FALSE, visible) << c.command;
  }
}

TEST_F(TraceViewFilters, TheSplitCommandsSplitAndRemoveTheSplit) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  CTraceFrame* frame = FrameOf(view);
  CSplitterWndEx& splitter = frame->GetSplitter();
  // The keyboard split tracks the pointer until Enter.
  view->SendMessage(WM_COMMAND, 33130, 0);
  CRect client;
  splitter.GetClientRect(&client);
  // The split follows the pointer, so it is moved to the middle to leave room for a pane on either
  // side before Enter fixes it.
  uitest::MouseMove(splitter.GetSafeHwnd(), client.CenterPoint());
  uitest::KeyDown(splitter.GetSafeHwnd(), VK_RETURN);
  uitest::PumpMessages();
  EXPECT_EQ(splitter.GetColumnCount(), 2);
  EXPECT_EQ(splitter.GetRowCount(), 1);
  view->SendMessage(WM_COMMAND, 33131, 0);
  uitest::PumpMessages();
  EXPECT_EQ(splitter.GetColumnCount(), 1);
  EXPECT_TRUE(Update(view, 33130).enabled);
}

// A voltage-map cursor tool of the test: records its steps.
class StepTool : public CVoltageMapCursorTool {
 public:
  // An absolute move is recorded with 1000 added, so a relative step of 1 is stored as 1 and an
  // absolute move to 1 as 1001.
  void MoveCursor(BOOL absolute, int value) override { steps.push_back(absolute ? 1000 + value : value); }
  void Show(BOOL show) override { shows.push_back(show); }
  std::vector<int> steps;
  std::vector<BOOL> shows;
};

TEST_F(TraceViewFilters, TheVoltageMapStepsMoveOnlyAMapCursorTool) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  // Without a tool the step must pass without effect and must not create one.
  view->StepMapCursorForward();
  EXPECT_EQ(view->GetMapCursorTool(), nullptr);
  auto* tool = new StepTool;
  view->SetToolRaw(tool);
  EXPECT_EQ(view->GetMapCursorTool(), tool);
  view->StepMapCursorForward();
  view->StepMapCursorBack();
  // Forward is a relative step of 1 and back one of -1, and each step also shows the tool.
  EXPECT_EQ(tool->steps, (std::vector<int>{1, -1}));
  EXPECT_EQ(tool->shows, (std::vector<BOOL>{TRUE, TRUE}));
  view->SetTool(nullptr);
  // Another tool: nothing moves.
  auto* other = new traceviewtest::CountingTool;
  view->SetToolRaw(other);
  // A tool of another kind is not handed out as a map cursor tool, though it is the view's current
  // tool.
  EXPECT_EQ(view->GetMapCursorTool(), nullptr);
  view->SetTool(nullptr);
}

TEST_F(TraceViewFilters, DestroyingTheViewDestroysTheSensitivityStepsDialog) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->SensiUpDownDlg(), nullptr);
  // The window handle is kept because the view, and with it the way to the dialog, may no longer
  // be used after DestroyWindow. IsWindow needs nothing but the handle.
  const HWND steps = view->SensiUpDownDlg()->GetSafeHwnd();
  ASSERT_TRUE(::IsWindow(steps));
  view->DestroyWindow();
  EXPECT_FALSE(::IsWindow(steps));
}

}  // namespace
