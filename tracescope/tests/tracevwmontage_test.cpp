// The trace view's montages: the Montage menu, switching between montages with the arrangement kept for
// each, editing, creating and deleting display montages, the referential montage, channel order and
// colours, and the review program's montage editors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filtertest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/raises.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tsmtgeditdlgs.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "traceviewtest.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/tsmtg.h"
#include "workbench/reviewbars/chnnlbar.h"


namespace {

using traceviewtest::CountingTool;
using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

// Chooses the recording montage. The ids after it belong to the display montages in file order:
// montage i has kFirstDisplayCmd + i, so "Bipolar" is 32777 and "Quer" 32778.
constexpr UINT kRecordingCmd = 32776;
constexpr UINT kFirstDisplayCmd = 32777;

// Four EEG channels over the electrodes E1, E2, E3 and A1 with the display montages "Bipolar" and "Quer".
SignalSpec FourMontageChannels() {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"A1", 1, 256}};
  // The order fixes the commands and the expected name lists. The two montages share no label, so
  // an event on "E3-A1" depends on "Bipolar" alone and one on "E1-A1" on "Quer" alone.
  signal.montages = {{"Bipolar", {{"E1-E2", "E1-E2"}, {"E2-E3", "E2-E3"}, {"E3-A1", "E3-A1"}}},
                     {"Quer", {{"E1-A1", "E1-A1"}, {"E2-A1", "E2-A1"}}}};
  return signal;
}

// The four channels with n display montages "M0", "M1", ... of one channel each.
SignalSpec WithMontages(int n) {
  SignalSpec signal = FourMontageChannels();
  // The two standard montages go first, so that "M<i>" really sits at index i and its command can
  // be worked out from its number.
  signal.montages.clear();
  for (int i = 0; i < n; ++i) {
    CString name;
    name.Format("M%d", i);
    signal.montages.push_back({name, {{"E1", "E1"}}});
  }
  return signal;
}

// A tool of the given class that counts its deletion.
template <class Base>
class Counted : public Base {
 public:
  // The counter stays the caller's and must outlive the tool, because the destructor writes to it.
  explicit Counted(int* deleted) : m_deleted(deleted) {}
  ~Counted() override { ++*m_deleted; }

 private:
  int* m_deleted;
};

// Looked up afresh on each call. An edit hands over a new physical montage, so a pointer fetched
// before an edit must not be used to check its result.
const CRecordingMontage* Recording(CSigDoc* doc) {
  return doc->GetVSigFile()->GetPhysicalMontage()->GetRecordingMontageAt(0);
}

// Names in file order, which is also the order of the menu commands; comparing the whole list
// therefore checks both content and position.
std::vector<CString> DisplayNames(CSigDoc* doc) {
  std::vector<CString> names;
  const CRecordingMontage* recording = Recording(doc);
  for (UINT i = 0; i < recording->GetNumReformatedMontages(); ++i)
    names.emplace_back(recording->GetReformatedMontageAt(static_cast<int>(i))->GetMontageName());
  return names;
}

// Asks the display file what is shown. GetMontageCmd is no substitute, as it also records a
// command whose montage does not exist.
CString ShownName(ProbeView* view) { return view->GetDspFile()->GetMontage()->GetMontageName(); }

// Fixture for the montage tests. OpenFour creates the program as well as the view, so a test that
// needs a second recording calls Open directly with another file name.
class TraceViewMontage : public traceviewtest::TraceViewTest {
 protected:
  ProbeView* OpenFour(std::vector<GroupSpec> groups = {}, std::vector<ItemSpec> items = {},
                      SignalSpec signal = FourMontageChannels()) {
    // The program has to exist before a recording can be opened in it.
    MakeProgram();
    ProbeView* view = Open(8, std::move(groups), std::move(items), signal);
    // Handles the messages still queued from opening, so that a test starts from a settled view.
    uitest::PumpMessages();
    return view;
  }
  // SendMessage returns after the view has handled the command, including a modal dialog or
  // message box it runs. Answers must therefore be set up before the call, and results can be
  // checked right after it.
  void Choose(ProbeView* view, UINT command) { view->SendMessage(WM_COMMAND, command, 0); }
};

// ---- Montage menu -----------------------------------------------------------------------------------------

TEST_F(TraceViewMontage, TheMenuListsAtMost37DisplayMontagesWithTheirShortcutsAndChecksTheOneShown) {
  // Three montages more than the menu takes, so that the cut at 37 shows.
  ProbeView* view = OpenFour({}, {}, WithMontages(40));
  ASSERT_NE(view, nullptr);
  FrameOf(view)->RebuildMontageMenu(TRUE);
  // The popup is found by a command it contains, so the test does not depend on its place in the
  // menu bar.
  HMENU popup = CMainFrame::FindMenuWithCommand(main->GetMenu()->GetSafeHmenu(), kRecordingCmd);
  ASSERT_NE(popup, nullptr);
  const auto text = [popup](UINT id) {
    char buffer[128] = {};
    return ::GetMenuString(popup, id, buffer, sizeof buffer, MF_BYCOMMAND) > 0 ? CString(buffer) : CString("<none>");
  };
  EXPECT_EQ(text(kRecordingCmd), "Rec\tCtrl + 1");
  EXPECT_EQ(text(kFirstDisplayCmd), "M0\tCtrl + 2");
  // The digit is the montage index plus 2: M0 has 2 and M7 has 9. M8 takes the remaining 0, and
  // from M9 on there is no shortcut.
  EXPECT_EQ(text(kFirstDisplayCmd + 7), "M7\tCtrl + 9");
  EXPECT_EQ(text(kFirstDisplayCmd + 8), "M8\tCtrl + 0");
  EXPECT_EQ(text(kFirstDisplayCmd + 9), "M9");
  EXPECT_EQ(text(kFirstDisplayCmd + 36), "M36");
  // Index 36 is the 37th and last montage listed; index 37 exists in the file but gets no item.
  EXPECT_EQ(text(kFirstDisplayCmd + 37), "<none>");
  // Recording, separator, 37 montages, separator, Edit, Create, Delete; a second rebuild adds nothing.
  EXPECT_EQ(::GetMenuItemCount(popup), 1 + 1 + 37 + 1 + 3);
  FrameOf(view)->RebuildMontageMenu(FALSE);
  EXPECT_EQ(::GetMenuItemCount(popup), 1 + 1 + 37 + 1 + 3);
  // Counted by position: 0 is the recording, 1 a separator, 2 to 38 the 37 montages, 39 a
  // separator, and 40 is Edit with the command the editing tests send.
  EXPECT_EQ(::GetMenuItemID(popup, 40), 32891u);

  // The check mark follows the montage shown.
  EXPECT_EQ(Update(view, kRecordingCmd).check, 1);
  EXPECT_EQ(Update(view, kFirstDisplayCmd + 2).check, 0);
  Choose(view, kFirstDisplayCmd + 2);
  EXPECT_EQ(ShownName(view), "M2");
  EXPECT_EQ(Update(view, kRecordingCmd).check, 0);
  EXPECT_EQ(Update(view, kFirstDisplayCmd + 2).check, 1);
}

// ---- Switching ----------------------------------------------------------------------------------------

TEST_F(TraceViewMontage, SwitchingClosesTheZoomAndMapToolsAndKeepsOthers) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* name;
    // Builds the tool from the address of the counter. Each case needs a tool of its own, because
    // the switch may delete it.
    CTraceTool* (*make)(int*);
    bool closed;
  };
  const Case cases[] = {
      {"EEG zoom", [](int* d) -> CTraceTool* { return new Counted<CEEGZoomTool>(d); }, true},
      {"channel zoom", [](int* d) -> CTraceTool* { return new Counted<CChannelZoomTool>(d); }, true},
      {"voltage map", [](int* d) -> CTraceTool* { return new Counted<CVoltageMapCursorTool>(d); }, true},
      {"other", [](int* d) -> CTraceTool* { return new CountingTool(d); }, false},
  };
  // The recording montage is shown first, so the first switch must go to a display montage.
  UINT target = kFirstDisplayCmd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int deleted = 0;
    CTraceTool* tool = c.make(&deleted);
    view->SetToolRaw(tool);
    // Every case starts with the same non-zero id, so that 0 afterwards can come only from the
    // switch having closed the tool.
    view->SetToolId(33198);
    Choose(view, target);
    // Alternates between "Bipolar" and the recording, so each case is a real change of montage;
    // choosing the one already shown would leave the tools untested.
    target = target == kFirstDisplayCmd ? kRecordingCmd : kFirstDisplayCmd;
    EXPECT_EQ(deleted, c.closed ? 1 : 0);
    EXPECT_EQ(view->GetTool() == nullptr, c.closed);
    EXPECT_EQ(view->GetToolId(), c.closed ? 0u : 33198u);
    // The surviving tool still holds the address of this pass's counter, so it is taken off the
    // view before the counter goes out of scope.
    if (!c.closed) view->SetTool(nullptr);
  }
}

TEST_F(TraceViewMontage, ChoosingTheMontageShownRebuildsNothingAndABadIdDoesNothing) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  // A marker value that a rebuilt display would not carry; finding it again shows that the display
  // state was left alone.
  file->SetSensitivity(0, 123.0f);
  Choose(view, kRecordingCmd);
  // Leaving a montage stores an entry for it, so a count of 0 means that no switch took place.
  EXPECT_EQ(view->GetNumMontageTraceSettings(), 0);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), 123.0f);
  EXPECT_EQ(view->GetChannelBar()->GetReformatMtg(), nullptr);
  // A display montage that does not exist: the command is noted, the montage stays.
  Choose(view, kFirstDisplayCmd + 5);
  EXPECT_EQ(ShownName(view), "Rec");
  // The stored command can thus differ from the montage shown: here it names index 5 although only
  // 0 and 1 exist.
  EXPECT_EQ(view->GetMontageCmd(), kFirstDisplayCmd + 5);
}

TEST_F(TraceViewMontage, AMontageChosenAgainGetsBackItsArrangementAndPerChannelFiltersFollowTheirLabels) {
  // The filter names the filter bar offers.
  filtertest::FilterSetScope filters;
  filtertest::FilterSetScope::Set({{"Tief", 2}, {"Eigen", 2}, {"Hoch", 1}});
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  Choose(view, kFirstDisplayCmd);  // Bipolar
  ASSERT_EQ(ShownName(view), "Bipolar");
  // The events bar works for the view that switched.
  EXPECT_EQ(doc->GetEventsDlgInfo()->GetView(), view);
  // Each setting departs from its plain state on a chosen channel, so the checks after the return
  // can tell a restored arrangement from a fresh one.
  file->ShowChannel(1, 0);
  file->SetSensitivity(0, 70.0f);
  file->SetBaseLine(2, 0.25f);
  file->SetGridOn(0, 1);
  file->SetDigitalROOn(2, 1);
  file->SelectChannel(1, 1);
  file->SetLowFilterOfType(32, "Typ32");
  file->SetLowFilterOfType(1, "Tief");
  // The label "E1-A1" has a record of its own.
  FILTER_perCH_SETTINGS record;
  record.strLabel = "E1-A1";
  record.strLowFilter = "Eigen";
  record.strHighFilter = "Hoch";
  record.nNotch = 1;
  // The record is stored under its label and not under a channel index. It has no effect on
  // "Bipolar" and is picked up once "Quer" shows "E1-A1" as channel 0; channel 1, "E2-A1", stays
  // without filters.
  file->SetFilterPerChannel(record);

  Choose(view, kFirstDisplayCmd + 1);  // Quer
  ASSERT_EQ(ShownName(view), "Quer");
  EXPECT_EQ(file->GetFiltersOn(0), 1);
  EXPECT_EQ(file->GetLowFilter(0), "Eigen");
  EXPECT_EQ(file->GetHighFilter(0), "Hoch");
  EXPECT_EQ(file->GetNotchOn(0), 1);
  EXPECT_EQ(file->GetFiltersOn(1), 0);
  EXPECT_EQ(file->GetLowFilter(1), "<NONE>");
  // Both filters are changed while "Quer" is shown. Back in "Bipolar", type 1 returns to "Tief"
  // from the kept entry, while type 32 still has the value set here.
  file->SetLowFilterOfType(32, "Typ32 neu");
  file->SetLowFilterOfType(1, "<NONE>");

  Choose(view, kFirstDisplayCmd);  // Bipolar again
  EXPECT_EQ(file->IsChannelShown(1), 0);
  EXPECT_EQ(file->IsChannelShown(0), 1);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), 70.0f);
  EXPECT_FLOAT_EQ(file->GetBaseLine(2), 0.25f);
  EXPECT_EQ(file->GetGridOn(0), 1);
  EXPECT_EQ(file->GetDigitalROOn(2), 1);
  EXPECT_EQ(file->IsChannelSelected(1), 1);
  EXPECT_EQ(file->GetLowFilterOfType(1), "Tief");
  // Bipolar's channels have no record of their own: their own filters stay off.
  EXPECT_EQ(file->GetFiltersOn(0), 0);
  // Type 32 is not kept.
  EXPECT_EQ(file->GetLowFilterOfType(32), "Typ32 neu");
  // One entry per montage left: Rec, Bipolar and Quer.
  EXPECT_EQ(view->GetNumMontageTraceSettings(), 3);
}

TEST_F(TraceViewMontage, KeptSettingsFollowTheLatestStateAndAreIgnoredWhenTheLabelsChanged) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  Choose(view, kFirstDisplayCmd);
  // Two different values, 10 and then 20, tell whether the second departure replaced the entry or
  // left the first one standing.
  file->SetSensitivity(0, 10.0f);
  Choose(view, kRecordingCmd);
  Choose(view, kFirstDisplayCmd);
  file->SetSensitivity(0, 20.0f);
  Choose(view, kRecordingCmd);
  // Leaving Bipolar twice keeps one entry for it, with the latest state.
  int bipolar = 0;
  // Entries are searched by montage name, since the list also holds one for the recording and its
  // order is not relied on.
  for (INT_PTR i = 0; i < view->GetNumMontageTraceSettings(); ++i) {
    const auto& entry = view->GetMontageTraceSettingsAt(i);
    if (entry.m_strMontage != "Bipolar") continue;
    ++bipolar;
    // Stops the test here, because the next check reads through the pointer.
    ASSERT_NE(entry.m_pSettings, nullptr);
    EXPECT_FLOAT_EQ(entry.m_pSettings->m_fSensitivity[0], 20.0f);
    EXPECT_EQ(entry.m_nChannels, 3);
  }
  EXPECT_EQ(bipolar, 1);

  // The montage's labels are edited while it is not shown: it comes back without its arrangement.
  CPhysicalMontage copy;
  copy = *doc->GetVSigFile()->GetPhysicalMontage();
  CReformatedMontage* edited = copy.GetRecordingMontageAt(0)->GetReformatedMontage("Bipolar");
  // Changes the label of channel 0 from "E1-E2" to "Neu" and keeps the number of channels at
  // three. A comparison of the channel count alone would still accept the kept settings, so this
  // tests the labels.
  ASSERT_TRUE(edited->ReplaceChannel(0, "Neu", "E1-E2", 0));
  auto* handed = new CPhysicalMontage;
  *handed = copy;
  // The file set receives a separate heap object, which the test does not delete; the local copy
  // used for editing stays independent of it.
  doc->GetVSigFile()->SetPhysicalMontage(handed);
  uitest::PumpMessages();
  Choose(view, kFirstDisplayCmd);
  ASSERT_EQ(ShownName(view), "Bipolar");
  // Only the kept value 20 is ruled out; which sensitivity a montage starts with is not fixed
  // here.
  EXPECT_NE(file->GetSensitivity(0), 20.0f);
}

TEST_F(TraceViewMontage, ReorderingMovesTheDisplayStateByTheMapAndRefusesAShortMap) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  // Sensitivity and baseline differ on every channel, and each flag stands out on one channel, so
  // a state that moves to the wrong place or not at all is noticed.
  for (int c = 0; c < 4; ++c) {
    file->SetSensitivity(c, 10.0f * (c + 1));
    file->SetBaseLine(c, 0.1f * c);
    file->SetWideChannel(c, c == 3);
    file->SetGridOn(c, c == 2);
    file->SetDigitalROOn(c, c == 1);
    file->SelectChannel(c, c == 0);
    file->ShowChannel(c, c != 3);
  }
  CWordArray map;
  // Reversal takes channel c to 3 - c: sensitivity 40 moves from channel 3 to 0, the grid from 2
  // to 1 and the selection from 0 to 3. It is its own inverse, so the checks hold whichever way
  // the map is read.
  for (WORD w : {3, 2, 1, 0}) map.Add(w);
  view->ReorderChannelDisplayState(map);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), 40.0f);
  EXPECT_FLOAT_EQ(file->GetSensitivity(3), 10.0f);
  EXPECT_FLOAT_EQ(file->GetBaseLine(0), 0.3f);
  EXPECT_EQ(file->IsWideChannel(0), 1);
  EXPECT_EQ(file->GetGridOn(1), 1);
  EXPECT_EQ(file->GetDigitalROOn(2), 1);
  EXPECT_EQ(file->IsChannelSelected(3), 1);
  EXPECT_EQ(file->IsChannelShown(0), 0);
  EXPECT_EQ(file->IsChannelShown(3), 1);

  CWordArray shortMap;
  // One entry for four channels: the map must cover the channels shown, otherwise
  // CInvalidArgException is raised.
  shortMap.Add(0);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { view->ReorderChannelDisplayState(shortMap); }));
}

// ---- Edit, create, delete -----------------------------------------------------------------------------

TEST_F(TraceViewMontage, DeletingAsks5048WhenEventsWouldGoAndYesHandsOverACopyWithoutTheMontage) {
  // An annotation on "E3-A1", which only Bipolar has, and one on "E1-A1", which Quer has.
  GroupSpec notes = filesettest::AnnotationGroup();
  ItemSpec onBipolar{0, 64, 127, "Nur bipolar"};
  // Written in lower case although the montage has "E3-A1", so the search for affected events has
  // to ignore case; the montage name is asked in capitals below for the same reason.
  onBipolar.channel = "e3-a1";
  ProbeView* view = OpenFour({notes}, {onBipolar});
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsMontageDeletionDeletingEvents("BIPOLAR"));
  EXPECT_FALSE(view->IsMontageDeletionDeletingEvents("Quer"));

  struct Case {
    UINT command;
    int answer;
    const char* question;
    std::vector<CString> left;
  };
  // The order matters. Answering No first leaves both montages in place, so that "Quer" is still
  // at index 1 for the second case, which removes it.
  const Case cases[] = {
      {kFirstDisplayCmd, IDNO, "Deleting this display montage will cause some events or event groups to be deleted.",
       {"Bipolar", "Quer"}},
      {kFirstDisplayCmd + 1, IDYES, "Are you certain you want to delete this display montage?", {"Bipolar"}},
  };
  for (const Case& c : cases) {
    Choose(view, c.command);
    // Discards earlier message boxes, so that exactly one can be expected from the delete command.
    uitest::TakeMessageBoxes();
    uitest::AnswerMessageBox(c.answer);
    Choose(view, 33118);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Find must return 0: the text has to begin with the question, and whatever follows it is left
    // open.
    EXPECT_EQ(boxes[0].text.Find(c.question), 0) << boxes[0].text.GetString();
    EXPECT_EQ(boxes[0].type & MB_YESNO, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(DisplayNames(doc), c.left);
  }
  // The recording montage shown: delete is disabled and does nothing.
  Choose(view, kRecordingCmd);
  EXPECT_FALSE(Update(view, 33118).enabled);
  // Sent directly, the command bypasses the disabled menu item, so the handler itself has to
  // refuse it without asking.
  Choose(view, 33118);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(TraceViewMontage, CreatingWith37MontagesShows5434AndCancelCreatesNothing) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  // Cancel: the montage set stays, and no working montage is left in the physical montage.
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [](uitest::DialogDriver& d) { d.End(IDCANCEL); });
  Choose(view, 33117);
  EXPECT_EQ(DisplayNames(doc), (std::vector<CString>{"Bipolar", "Quer"}));
  // While it runs, the editor may keep a working montage beside the recording montage; a count of
  // 1 shows that cancelling took it out again.
  EXPECT_EQ(doc->GetVSigFile()->GetPhysicalMontage()->GetNumRecordingMontages(), 1u);
  for (const CString& unexpected : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << unexpected.GetString();
  for (const auto& box : uitest::TakeMessageBoxTexts()) ADD_FAILURE() << box;

  // Opened with 37 montages, exactly the limit, so one more must be refused. From here on doc is
  // this recording.
  ProbeView* full = Open(4, {}, {}, WithMontages(37), "full.sig");
  ASSERT_NE(full, nullptr);
  uitest::TakeMessageBoxes();
  uitest::AnswerMessageBox(IDOK);
  Choose(full, 33117);
  const auto boxes = uitest::TakeMessageBoxTexts();
  // An editor opening in spite of the limit would turn up as an unexpected dialog.
  for (const CString& unexpected : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << unexpected.GetString();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with start 0 tests only the beginning of the text.
  EXPECT_EQ(boxes[0].rfind("The maximum number of display montages allowable in the file has been reached (max. = 37).", 0), 0u);
  EXPECT_EQ(Recording(doc)->GetNumReformatedMontages(), 37u);
}

TEST_F(TraceViewMontage, EditingConfirmedHandsOverTheCopyAndCancelLeavesTheSet) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  Choose(view, kFirstDisplayCmd);
  // The editor renames the montage and confirms.
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [](uitest::DialogDriver& d) {
    d.SetText(IDC_REFMTG_NAME, "Bipolar2");
    d.Click(IDOK);
  });
  // The same Edit command opens the editor that fits the montage shown: the display montage editor
  // here, and the recording montage editor further down.
  Choose(view, 32891);
  EXPECT_EQ(DisplayNames(doc), (std::vector<CString>{"Bipolar2", "Quer"}));
  EXPECT_EQ(doc->GetVSigFile()->GetPhysicalMontage()->GetNumRecordingMontages(), 1u);
  // The recording montage's editor cancelled.
  Choose(view, kRecordingCmd);
  uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [](uitest::DialogDriver& d) { d.End(IDCANCEL); });
  const CPhysicalMontage* before = doc->GetVSigFile()->GetPhysicalMontage();
  Choose(view, 32891);
  // An unchanged address proves that no copy was handed over, and it also keeps the pointer valid
  // for the next check.
  EXPECT_EQ(doc->GetVSigFile()->GetPhysicalMontage(), before);
  EXPECT_EQ(before->GetNumRecordingMontages(), 1u);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(TraceViewMontage, OnAReadOnlyRecordingCreateAndDeleteAreOffAndEditOnlyShows) {
  // Must be requested before the recording is opened, since the file set is opened read-only
  // because of it.
  app.RequestReadOnly(TRUE);
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(doc->GetVSigFile()->IsReadOnly());
  Choose(view, kFirstDisplayCmd);
  EXPECT_FALSE(Update(view, 33117).enabled);
  EXPECT_FALSE(Update(view, 33118).enabled);
  bool shownReadOnly = false;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    // The editor has no result that tells its mode, so a disabled control stands for it.
    shownReadOnly = !d.IsEnabled(IDC_REFMTG_DEFAULT);
    // Ends with OK on purpose: even a confirmed dialog must not hand over a copy when the
    // recording is read-only.
    d.End(IDOK);
  });
  const CPhysicalMontage* before = doc->GetVSigFile()->GetPhysicalMontage();
  Choose(view, 32891);
  EXPECT_TRUE(shownReadOnly);
  EXPECT_EQ(doc->GetVSigFile()->GetPhysicalMontage(), before);
  EXPECT_EQ(DisplayNames(doc), (std::vector<CString>{"Bipolar", "Quer"}));
  // Colours and channel moves are refused with their messages; a referential montage does nothing.
  uitest::TakeMessageBoxes();
  CWordArray flags;
  // One flag for each of the three channels of "Bipolar", so the refusal comes from the read-only
  // state and not from a short array.
  flags.SetSize(3);
  flags[0] = 1;
  view->SetChannelColours(0x123456, flags);
  view->ApplyChannelOrderToMontage();
  view->CreateReferentialMontage("A1");
  // Two texts for three calls: the referential montage is turned down without a message.
  const auto texts = uitest::TakeMessageBoxTexts();
  EXPECT_EQ(texts, (std::vector<std::string>{"Since the sigfile is read-only, you cannot change the color of the channel(s).",
                                             "Since the sigfile is read-only, you cannot move the channel."}));
  EXPECT_EQ(DisplayNames(doc), (std::vector<CString>{"Bipolar", "Quer"}));
  // Takes the request back so that it does not stay set on the application after this test.
  app.RequestReadOnly(FALSE);
}

// ---- Referential montage, next montage, order and colours -----------------------------------------------

TEST_F(TraceViewMontage, AReferentialMontageIsNamedAfterItsReferenceAndChosenAgainWhenItExists) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  view->CreateReferentialMontage("A1");
  ASSERT_EQ(ShownName(view), "Referenz-A1");
  const CReformatedMontage* made = Recording(doc)->GetReformatedMontage("Referenz-A1");
  ASSERT_NE(made, nullptr);
  // One channel for each recording channel, including the reference electrode itself.
  ASSERT_EQ(made->GetNumChannels(), 4u);
  EXPECT_STREQ(made->GetLabel(0), "E1-A1");
  EXPECT_STREQ(made->GetFormula(2), "E3-A1");
  // The reference electrode itself keeps its recording label and electrode formula.
  EXPECT_STREQ(made->GetLabel(3), "A1");
  EXPECT_STREQ(made->GetFormula(3), "A1");
  // The new montage is appended after "Bipolar" and "Quer", so it has index 2.
  EXPECT_EQ(view->GetMontageCmd(), kFirstDisplayCmd + 2);

  // The same reference again chooses the montage made the first time.
  Choose(view, kRecordingCmd);
  // Lower case finds the existing montage too; the count stays at three instead of growing to
  // four.
  view->CreateReferentialMontage("a1");
  EXPECT_EQ(ShownName(view), "Referenz-A1");
  EXPECT_EQ(Recording(doc)->GetNumReformatedMontages(), 3u);

  struct Case {
    const char* reference;
    const char* name;
  };
  // Names are held to 15 characters by shortening the prefix, never the reference. "Referenz-"
  // with 8 more letters would be 17, so 7 letters of the prefix remain; a reference of 15 letters
  // leaves no room for it. "Referenz-A1" has 11 and fits whole.
  const Case cases[] = {{"ABCDEFGH", "ReferenABCDEFGH"}, {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"}};
  for (const Case& c : cases) {
    view->CreateReferentialMontage(c.reference);
    EXPECT_EQ(ShownName(view), c.name);
    // No such electrode: every channel keeps its recording label and electrode.
    const CReformatedMontage* other = Recording(doc)->GetReformatedMontage(c.name);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetLabel(1), "E2");
  }
}

TEST_F(TraceViewMontage, NextMontageRunsThroughTheDisplayMontagesBackToTheRecording) {
  SignalSpec none = FourMontageChannels();
  none.montages.clear();
  ProbeView* bare = OpenFour({}, {}, none);
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(Update(bare, 33166).enabled);
  // The first recording is closed before the second is opened in the same program, which is why
  // Open is used below and not OpenFour.
  app.CloseAllDocuments(TRUE);

  ProbeView* view = Open(8, {}, {}, FourMontageChannels(), "two.sig");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Update(view, 33166).enabled);
  std::vector<CString> shown;
  // Three steps from the recording montage: two display montages and the step back to the start.
  for (int i = 0; i < 3; ++i) {
    Choose(view, 33166);
    shown.push_back(ShownName(view));
  }
  EXPECT_EQ(shown, (std::vector<CString>{"Bipolar", "Quer", "Rec"}));
  // The stored command follows to the montage reached, so it is not the id of the next-montage
  // command.
  EXPECT_EQ(view->GetMontageCmd(), kRecordingCmd);
}

TEST_F(TraceViewMontage, ChannelOrderAndColoursChangeTheMontageShownThroughACopy) {
  ProbeView* view = OpenFour();
  ASSERT_NE(view, nullptr);
  Choose(view, kFirstDisplayCmd);
  CWordArray flags;
  flags.SetSize(3);
  flags[1] = 1;
  view->SetChannelColours(0x00ABCDEF, flags);
  // Fetched after the call, because the colours arrive in a new physical montage.
  const CReformatedMontage* bipolar = Recording(doc)->GetReformatedMontage("Bipolar");
  EXPECT_EQ(bipolar->GetColor(1), 0x00ABCDEFu);
  EXPECT_NE(bipolar->GetColor(0), 0x00ABCDEFu);
  // A flag array shorter than the montage is refused before anything is handed over.
  CWordArray shortFlags;
  shortFlags.Add(1);
  const CPhysicalMontage* before = doc->GetVSigFile()->GetPhysicalMontage();
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { view->SetChannelColours(0x1, shortFlags); }));
  EXPECT_EQ(doc->GetVSigFile()->GetPhysicalMontage(), before);

  // Entry i names the old channel that moves to position i. With 2, 0, 1 the labels become
  // "E3-A1", "E1-E2", "E2-E3"; read the other way round, "E2-E3" would come first.
  doc->SetChannelOrderSize(3);
  doc->SetChannelOrderAt(0, 2);
  doc->SetChannelOrderAt(1, 0);
  doc->SetChannelOrderAt(2, 1);
  doc->SetChannelOrderOn(1);
  view->ApplyChannelOrderToMontage();
  bipolar = Recording(doc)->GetReformatedMontage("Bipolar");
  EXPECT_STREQ(bipolar->GetLabel(0), "E3-A1");
  EXPECT_STREQ(bipolar->GetLabel(1), "E1-E2");
  // The order is now part of the montage itself, so the separate order is switched off and does
  // not apply on top of it.
  EXPECT_EQ(doc->IsChannelOrderOn(), 0);
}

// ---- The review program's editors -------------------------------------------------------------------------

// The editors' answers, asked while they run.
class ProbeRecEditor : public CTraceScopeEditRecMtgDlg {
 public:
  // The base class runs first, because the questions need the working montage it provides. The
  // dialog then ends itself with Cancel, so Edit returns without input and hands nothing over.
  BOOL OnInitDialog() override {
    CTraceScopeEditRecMtgDlg::OnInitDialog();
    // A label carried by a group but written in another case, an electrode that no event or group
    // names, and a label that does not exist.
    for (const char* label : {"e1-e2", "E1", "Keins"}) answers.push_back(IsRecChLabelInUse(label));
    workingIsReview = GetWorkingMontage()->IsKindOf(RUNTIME_CLASS(CTraceScopeRecMtg));
    EndDialog(IDCANCEL);
    return TRUE;
  }
  std::vector<int> answers;
  bool workingIsReview = false;
};

// Asks the display montage editor both by channel index and by label, then cancels itself in the
// same way as the editor above.
class ProbeRefEditor : public CTraceScopeEditRefMtgDlg {
 public:
  BOOL OnInitDialog() override {
    CTraceScopeEditRefMtgDlg::OnInitDialog();
    for (UINT c = 0; c < 3; ++c) channels.push_back(IsRefChInUse(c));
    labels.push_back(IsRefChLabelInUse("E3-A1"));
    labels.push_back(IsRefChLabelInUse("E2-E3"));
    printPreview = IsToEnablePrintPreview();
    EndDialog(IDCANCEL);
    return TRUE;
  }
  std::vector<int> channels;
  std::vector<int> labels;
  // Neither TRUE nor FALSE, so the check fails if the dialog never got as far as its
  // initialisation.
  int printPreview = -1;
};

TEST_F(TraceViewMontage, TheEditorsKnowTheLabelsThatEventsAndGroupsCarry) {
  GroupSpec notes = filesettest::AnnotationGroup();
  GroupSpec onChannel = filesettest::AnnotationGroup();
  // Both groups come from the same template, so the second needs an id and a name of its own to be
  // told apart.
  onChannel.id = "11111111-2222-3333-4444-555555555555";
  onChannel.name = "Kanalgruppe";
  ItemSpec item{0, 64, 127, "Ereignis"};
  item.channel = "e3-a1";
  ProbeView* view = OpenFour({notes, onChannel}, {item});
  ASSERT_NE(view, nullptr);
  // The group's channel is set through the file set's copy of the group.
  CSigFile* sigFile = doc->GetVSigFile()->GetSigFile();
  CStatusGroup group;
  for (UINT g = 0; g < sigFile->GetNumGroups(); ++g) {
    if (sigFile->GetGroupAt(g)->GetGroupName() != "Kanalgruppe") continue;
    // The group is changed in a copy and written back by index, so the file set takes the new
    // channel through its own update.
    group = *sigFile->GetGroupAt(g);
    group.SetGroupChannelAndType("E1-E2", 0);
    sigFile->UpdateGroupAt(g, &group);
  }

  CPhysicalMontage copy;
  copy = *sigFile->GetPhysicalMontage();
  // The review program's class replaces the plain recording montage. Its content is copied before
  // the original is deleted, and deleting before inserting leaves exactly one montage, at index 0.
  auto* review = new CTraceScopeRecMtg(&copy);
  *review = *copy.GetRecordingMontageAt(0);
  copy.DeleteRecordingMontageAt(0);
  copy.InsertRecordingMontageAt(0, review);

  ProbeRecEditor recEditor;
  EXPECT_FALSE(recEditor.Edit(review, sigFile, TRUE));
  // Only "e1-e2" is in use, through the group on "E1-E2"; the event sits on "E3-A1".
  EXPECT_EQ(recEditor.answers, (std::vector<int>{TRUE, FALSE, FALSE}));
  EXPECT_TRUE(recEditor.workingIsReview);
  EXPECT_EQ(copy.GetNumRecordingMontages(), 1u);

  ProbeRecEditor withoutFile;
  // Without a file there are no groups or events to search, so even the label found above is
  // reported as free.
  withoutFile.Edit(review, nullptr, TRUE);
  EXPECT_EQ(withoutFile.answers, (std::vector<int>{FALSE, FALSE, FALSE}));

  // The display montages inside the review montage must be of the review class as well; the cast
  // yields null if copying had produced plain ones.
  auto* bipolar = dynamic_cast<CTraceScopeRefMtg*>(review->GetReformatedMontage("Bipolar"));
  ASSERT_NE(bipolar, nullptr);
  ProbeRefEditor refEditor;
  EXPECT_FALSE(refEditor.Edit(bipolar, sigFile));
  // "E1-E2" (the group) is channel 0 and "e3-a1" (the event) channel 2 of the stored "Bipolar".
  EXPECT_EQ(refEditor.channels, (std::vector<int>{TRUE, FALSE, TRUE}));
  // "E3-A1" is taken by the event, while nothing stands on "E2-E3", which matches the FALSE for
  // channel 1.
  EXPECT_EQ(refEditor.labels, (std::vector<int>{TRUE, FALSE}));
  EXPECT_EQ(refEditor.printPreview, FALSE);
  EXPECT_EQ(review->GetNumReformatedMontages(), 2u);
}

}  // namespace
