// The trace view's channel-bar commands, driven through the pane's channel bar as the reader uses it (its
// context menu, its dialogs and drags), the impedance read-out, the channel properties and the check of
// the filters recorded in a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "filtertest.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"
#include "tracescope/shell/sensitivitybar.h"
#include "tracescope/shell/tracepane.h"
#include "traceviewtest.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/calibration/impedancedlg.h"
#include "workbench/display/chnpropdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr int kEditValue = 21681;  // the bar's text-entry dialog's edit control
constexpr UINT kEditDialog = 16386;
constexpr char kChanBarBookmarks[] = "8D1996CC-55A2-41B7-9477-839A46DE2ABE";
constexpr char kChanBarObserved[] = "1A81FC5E-4022-44FF-9ABC-483925EF8D19";

// Two EEG channels and an ECG channel (type 2) with a varying signal, and a display montage "Quer".
SignalSpec ThreeChannels() {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"EKG", 2, 256}};
  signal.value = [](UINT channel, LONG sample) {
    return static_cast<float>(0.01 * (channel + 1) * std::sin(sample / 10.0));
  };
  signal.montages = {{"Quer", {{"E1-E2", "E1-E2"}, {"E2-EKG", "E2-EKG"}, {"EKG-E1", "EKG-E1"}}}};
  return signal;
}

class TraceViewChannelBar : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    filtertest::FilterSetScope::Set({{"Tief 20", 2}, {"Hoch 30", 1}, {"Kerbe", 3}});
    uitest::TakePopupMenus();
    uitest::TakeMessageBoxes();
  }
  ProbeView* OpenThree(std::vector<GroupSpec> groups = {}, std::vector<ItemSpec> items = {}) {
    MakeProgram();
    m_view = Open(40, std::move(groups), std::move(items), ThreeChannels());
    uitest::PumpMessages();
    if (m_view) {
      file()->SetSensitivity(0, 7.0f);
      file()->SetSensitivity(1, -7.0f);
      file()->SetSensitivity(2, 10.0f);
      m_view->FillChannelBar();
    }
    return m_view;
  }
  CDspFile* file() const { return m_view->GetDspFile(); }
  CChannelBar& Bar() const { return *m_view->GetChannelBar(); }
  CPoint In(UINT i) const {
    int top = 0, bottom = 0, middle = 0;
    EXPECT_TRUE(Bar().GetChannelVert(i, top, bottom, middle));
    return CPoint(10, middle);
  }
  // Marks the channels, right-clicks the first of them in the bar and chooses the command of its menu.
  void Choose(const std::set<UINT>& marked, UINT command) {
    Bar().ClearSelectedChan(FALSE);
    for (UINT i : marked) Bar().SetCurrentSel(i);
    const CPoint at = In(*marked.begin());
    uitest::ChooseFromPopupMenu(command);
    uitest::MouseDown(Bar().GetSafeHwnd(), at, MK_RBUTTON);
    uitest::MouseUp(Bar().GetSafeHwnd(), at, MK_RBUTTON);
    uitest::PumpMessages();
  }
  // The bar's text-entry dialog answered with the text.
  static void Answer(const char* text) {
    uitest::OnDialog(kEditDialog, [text](uitest::DialogDriver& d) {
      d.SetText(kEditValue, text);
      d.Click(IDOK);
    });
  }
  void Send(UINT command) {
    m_view->GetParent()->SendMessage(WM_COMMAND, command);
    uitest::PumpMessages();
  }
  ProbeView* m_view = nullptr;
  filtertest::FilterSetScope filters;
};

}  // namespace

namespace {

// ---- Sensitivity, polarity, baseline and the row flags ---------------------------------------------------------

TEST_F(TraceViewChannelBar, SensitivityKeepsTheSignAndPolarityFollowsTheBarsFlag) {
  ASSERT_NE(OpenThree(), nullptr);
  // 61372: the bar's value with each selected channel's own sign; the others keep theirs.
  Answer("15");
  Choose({0, 1}, IDM_CHANBAR_SENSITIVITY);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(0), 15.0f);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(1), -15.0f);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(2), 10.0f);
  // The bar was filled again from the display file.
  EXPECT_FLOAT_EQ(Bar().GetChannelAt(1)->fSensitivity, -15.0f);

  // 61373 with the flag set (a selected channel is not negative up): every selected channel negative up,
  // the one already so too.
  struct Case {
    std::set<UINT> marked;
    std::vector<float> after;
  } cases[] = {{{0, 1}, {-15.0f, -15.0f, 10.0f}},
               // The flag clear (every selected one negative up): the sign flips.
               {{0, 1}, {15.0f, 15.0f, 10.0f}},
               {{2}, {15.0f, 15.0f, -10.0f}}};
  for (const Case& c : cases) {
    Choose(c.marked, IDM_CHANBAR_NEGATIVE_UP);
    for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(file()->GetSensitivity(ch), c.after[ch]) << ch;
  }
}

TEST_F(TraceViewChannelBar, BaselineAndTheRowFlagsTakeTheNegationOfTheBarsFlag) {
  ASSERT_NE(OpenThree(), nullptr);
  Answer("12.5");
  Choose({0, 2}, IDM_CHANBAR_BASELINE);
  EXPECT_FLOAT_EQ(file()->GetBaseLine(0), 12.5f);
  EXPECT_FLOAT_EQ(file()->GetBaseLine(1), 0.0f);
  EXPECT_FLOAT_EQ(file()->GetBaseLine(2), 12.5f);

  struct Case {
    UINT command;
    int (CDspFile::*get)(int) const;
  } cases[] = {{IDM_CHANBAR_WIDTH, &CDspFile::IsWideChannel},
               {IDM_CHANBAR_GRID, &CDspFile::GetGridOn},
               {IDM_CHANBAR_DIGITAL_READOUT, &CDspFile::GetDigitalROOn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Off everywhere: on for the selected ones; then one of them on: off for both.
    Choose({0}, c.command);
    EXPECT_TRUE((file()->*c.get)(0));
    EXPECT_FALSE((file()->*c.get)(1));
    Choose({0, 1}, c.command);
    EXPECT_FALSE((file()->*c.get)(0));
    EXPECT_FALSE((file()->*c.get)(1));
    Choose({1}, c.command);
    EXPECT_TRUE((file()->*c.get)(1));
  }
}

TEST_F(TraceViewChannelBar, HiddenChannelsComeBackByTheBarsChannelOrAll) {
  ASSERT_NE(OpenThree(), nullptr);
  Choose({0, 1}, IDM_CHANBAR_HIDE);
  EXPECT_EQ(file()->IsChannelShown(0), 0);
  EXPECT_EQ(file()->IsChannelShown(1), 0);
  EXPECT_EQ(file()->IsChannelShown(2), 1);
  EXPECT_EQ(file()->GetNumShownRows(), 1);
  // The bar's show menu names a hidden channel: that one comes back.
  Bar().ClearSelectedChan(FALSE);
  uitest::ChooseFromPopupMenu(IDM_CHANBAR_SHOW_FIRST + 1);
  uitest::MouseDown(Bar().GetSafeHwnd(), In(2), MK_RBUTTON);
  uitest::PumpMessages();
  EXPECT_EQ(file()->IsChannelShown(1), 1);
  EXPECT_EQ(file()->IsChannelShown(0), 0);
  // The bar's channel -1: every channel.
  Choose({2}, IDM_CHANBAR_HIDE);
  Bar().AddAllChannel();
  uitest::PumpMessages();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(file()->IsChannelShown(c), 1) << c;
}

// ---- Style, time and the press ------------------------------------------------------------------------------

TEST_F(TraceViewChannelBar, TheStyleCommandsToggleAndStoreTheStyleWithBit0x10) {
  ASSERT_NE(OpenThree(), nullptr);
  m_view->SetStyleFlags(TRUE, FALSE, FALSE, FALSE);
  struct Case {
    UINT command;
    int bit;
    WORD stored;
  } cases[] = {{IDM_CHANBAR_SHOW_TYPE, 8, 0x19},
               {IDM_CHANBAR_SHOW_RATE, 2, 0x1B},
               {IDM_CHANBAR_SHOW_SENSITIVITY, 4, 0x1F},
               {IDM_CHANBAR_SHOW_LABEL, 1, 0x1E}};
  for (const Case& c : cases) {
    const BOOL before = m_view->StyleFlag(c.bit);
    Choose({0}, c.command);
    EXPECT_NE(m_view->StyleFlag(c.bit), before) << c.command;
    EXPECT_EQ(app.GetAppCfg().GetChannelBarStyle(), c.stored) << c.command;
  }
  EXPECT_EQ(Bar().GetStyle(), 0x1EU);
}

TEST_F(TraceViewChannelBar, TheTimeMenuSwitchesTheReadOutsAndAPressOnlyFocusesTheView) {
  ASSERT_NE(OpenThree(), nullptr);
  CRect client;
  Bar().GetClientRect(&client);
  for (UINT command : {IDM_CHANBAR_ELAPSED, IDM_CHANBAR_REALTIME}) {
    const int draws = m_view->draws;
    uitest::ChooseFromPopupMenu(command);
    uitest::MouseDown(Bar().GetSafeHwnd(), CPoint(10, client.bottom - 2), MK_RBUTTON);
    uitest::PumpMessages();
    EXPECT_EQ(app.GetAppCfg().GetElapsedTime(), command == IDM_CHANBAR_ELAPSED ? 1 : 0);
    EXPECT_EQ(Bar().IsRealTime(), command == IDM_CHANBAR_ELAPSED ? 0 : 1);
    EXPECT_GT(m_view->draws, draws);
  }
  // 61396: the view takes the focus; nothing is rebuilt or redrawn.
  main->SetFocus();
  Bar().SetCurrentSel(1);
  const int draws = m_view->draws;
  Send(CTracePane::kChannelBarId + kChanBarClicked);
  EXPECT_EQ(CWnd::GetFocus(), m_view);
  EXPECT_EQ(m_view->draws, draws);
  EXPECT_TRUE(Bar().GetChannelAt(1)->bMarked);
}

TEST_F(TraceViewChannelBar, AutomaticScalingSelectsTheChannelsAndScalesEverySelectedShownOne) {
  ASSERT_NE(OpenThree(), nullptr);
  file()->SelectChannel(2, 1);
  Choose({0}, IDM_CHANBAR_AUTOSCALE);
  EXPECT_EQ(file()->IsChannelSelected(0), 1);
  EXPECT_EQ(file()->IsChannelSelected(1), 0);
  // Both selected channels are scaled; the other keeps its sensitivity.
  EXPECT_NE(file()->GetSensitivity(0), 7.0f);
  EXPECT_GT(file()->GetSensitivity(0), 0.0f);
  EXPECT_NE(file()->GetSensitivity(2), 10.0f);
  EXPECT_FLOAT_EQ(file()->GetSensitivity(1), -7.0f);
}

// ---- Filters from the bar -------------------------------------------------------------------------------------

TEST_F(TraceViewChannelBar, ALowFilterGivesTheChannelsTheirOwnFiltersAndPerTypeTakesThemBack) {
  ASSERT_NE(OpenThree(), nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  Choose({0, 1}, IDM_CHANBAR_LF_NONE + 1);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(file()->GetFiltersOn(c), 1) << c;
    EXPECT_EQ(file()->GetLowFilter(c), CString("Tief 20")) << c;
  }
  EXPECT_EQ(file()->GetFiltersOn(2), 0);
  ASSERT_EQ(file()->GetFilterPerChannelCount(), 2);
  EXPECT_EQ(file()->GetFilterPerChannelAt(0).strLabel, CString("E1"));
  EXPECT_EQ(file()->GetFilterPerChannelAt(0).strLowFilter, CString("Tief 20"));
  ASSERT_EQ(cfg.GetFilterPerChannelCount(), 2);
  EXPECT_EQ(cfg.GetFilterPerChannelAt(1).strLabel, CString("E2"));

  // The notch with the bar's flag clear: on, the low filter kept.
  Choose({1}, IDM_CHANBAR_NOTCH);
  EXPECT_EQ(file()->GetNotchOn(1), 1);
  EXPECT_EQ(file()->GetLowFilter(1), CString("Tief 20"));
  EXPECT_EQ(file()->GetFilterPerChannelAt(1).nNotch, 1);

  // Per type for E1: its type's filters, its records gone from both lists.
  Choose({0}, IDM_CHANBAR_FILTERS_PER_TYPE);
  EXPECT_EQ(file()->GetFiltersOn(0), 0);
  EXPECT_EQ(file()->GetLowFilter(0), file()->GetLowFilterOfType(1));
  ASSERT_EQ(file()->GetFilterPerChannelCount(), 1);
  EXPECT_EQ(file()->GetFilterPerChannelAt(0).strLabel, CString("E2"));
  ASSERT_EQ(cfg.GetFilterPerChannelCount(), 1);
  EXPECT_EQ(cfg.GetFilterPerChannelAt(0).strLabel, CString("E2"));
}

}  // namespace

namespace {

// ---- Impedance and channel properties ---------------------------------------------------------------------------

GroupSpec CommentGroup() {
  GroupSpec group = filesettest::AnnotationGroup();
  group.properties = {{"ETEST_END", "E-Test End"}};
  return group;
}

// Electrode tests ending at samples 200 and 400 (the later one named in other case), one past the page and
// another comment.
std::vector<ItemSpec> Tests() {
  return {{0, 100, 200, "E-Test End"}, {0, 300, 400, "e-test END"}, {0, 9000, 9100, "E-Test End"},
          {0, 500, 600, "Notiz"}};
}

class TraceViewImpedance : public TraceViewChannelBar {
 protected:
  // The comment of the status item that begins at the sample.
  void Comment(LONG begin, const char* text) {
    CVSigFile* fileSet = doc->GetVSigFile();
    for (int i = 0; i < fileSet->GetNumStatusItems(); ++i)
      if (fileSet->GetStatusItemAt(i)->GetBeginSample() == begin) fileSet->GetStatusItemAt(i)->SetComments(text);
  }
  ProbeView* OpenTests() {
    ProbeView* view = OpenThree({CommentGroup()}, Tests());
    if (!view) return nullptr;
    SecondsPerPage(view, 10, 400);
    view->SetPointsPerPixel(file()->GetPointsPerRecord() / 16.0);
    Comment(100, "E1-REF: 5.00 E2-REF: 7.50");
    Comment(300, "E1-REF: 9.00 E2-REF: 0.0");
    Comment(9000, "E1-REF: 1.00");
    return view;
  }
};

TEST_F(TraceViewImpedance, TheLastTestBeforeThePagesEndIsFoundWithoutRegardToCase) {
  ASSERT_NE(OpenTests(), nullptr);
  const int found = m_view->FindLastImpedanceTest();
  ASSERT_GE(found, 0);
  EXPECT_EQ(doc->GetVSigFile()->GetStatusItemAt(found)->GetBeginSample(), 300);
}

TEST_F(TraceViewImpedance, TheReadOutShowsTheLastTestOrSaysWhyNot) {
  ASSERT_NE(OpenTests(), nullptr);
  CString caption;
  uitest::OnDialog(CImpedanceDlg::IDD, [&caption](uitest::DialogDriver& d) {
    caption = d.Caption();
    d.End(IDCANCEL);
  });
  Choose({0}, IDM_CHANBAR_IMPEDANCE);
  EXPECT_NE(caption.Find("at 10:00:01"), -1) << caption.GetString();
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // A comment that does not parse: 61312, no display.
  Comment(300, "E1-REF: x");
  BOOL shown = FALSE;
  uitest::OnDialog(CImpedanceDlg::IDD, [&shown](uitest::DialogDriver& d) {
    shown = TRUE;
    d.End(IDCANCEL);
  });
  Choose({0}, IDM_CHANBAR_IMPEDANCE);
  uitest::ClearScripts();
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>({KvtLoadString(61312)}));
  EXPECT_FALSE(shown);
}

TEST_F(TraceViewImpedance, WithoutATestTheReadOutSays61290) {
  ASSERT_NE(OpenThree({CommentGroup()}), nullptr);
  EXPECT_EQ(m_view->FindLastImpedanceTest(), -1);
  Choose({1}, IDM_CHANBAR_IMPEDANCE);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>({KvtLoadString(61290)}));
}

TEST_F(TraceViewImpedance, ThePropertiesShowCalibrationImpedanceAndTheChannelsOwnFilters) {
  // Filters that apply at 256 Hz; E1 gets the low filter of its own from the bar.
  CFilterSet* set = CFilterSet::GetInstance();
  (*set)[0].Add(256, 0, "", 1, 2, 20.0f, 128.0f);
  (*set)[1].Add(256, 0, "", 1, 2, 30.0f, 0.0f);
  ASSERT_NE(OpenTests(), nullptr);
  Choose({0}, IDM_CHANBAR_LF_NONE + 1);
  // Channel 0 calibrated by two points (state 2), channel 1 not (state 0).
  CVSigFile* fileSet = doc->GetVSigFile();
  auto* calibration = new CCalibration(*fileSet->GetCalibration());
  calibration->SetCalibFromPoints(0, -2048, -0.5f, -0.5f, 2047, 0.5f, 0.5f);
  fileSet->SetCalibration(calibration);
  struct Seen {
    CString method, impedance, time, low, high;
  };
  auto open = [this](UINT channel) {
    Seen seen;
    uitest::OnDialog(CChannelPropertyDialog::IDD, [&seen](uitest::DialogDriver& d) {
      seen = {d.Text(IDC_CHNPROP_METHOD), d.Text(IDC_CHNPROP_IMPEDANCE), d.Text(IDC_CHNPROP_IMPTIME),
              d.Text(IDC_CHNPROP_LOWNAME), d.Text(IDC_CHNPROP_HIGHNAME)};
      d.End(IDCANCEL);
    });
    Choose({channel}, IDM_CHANBAR_VIEW_PROPERTIES);
    return seen;
  };
  const CString notAvailable = KvtLoadString(60250);
  // The recording montage: calibrated (state 2); E1 was tested at 9.00 kOhm by the last test.
  Seen e1 = open(0);
  EXPECT_EQ(e1.method, CString(KvtLoadString(60253 + 2)));
  EXPECT_NE(e1.impedance.Find("9"), -1) << e1.impedance.GetString();
  EXPECT_FALSE(e1.time.IsEmpty());
  EXPECT_NE(e1.low.Find("Tief 20"), -1) << e1.low.GetString();
  EXPECT_EQ(open(1).method, CString(KvtLoadString(60253)));
  // The electrode EKG is not in the test.
  Seen ekg = open(2);
  EXPECT_EQ(ekg.impedance, notAvailable);
  // A display montage has no calibration of its own (state -1).
  m_view->OnMontage(32777);
  Seen quer = open(0);
  EXPECT_EQ(quer.method, notAvailable);
}

// ---- Filters recorded in the recording ---------------------------------------------------------------------------

TEST_F(TraceViewChannelBar, RecordedFiltersTheWorkstationLacksAreListedOnceInOneMessage) {
  const GroupSpec bookmarks{kChanBarBookmarks, "Lesezeichen", 3, 0, 7, 0};
  const GroupSpec observed{kChanBarObserved, "Beobachtet", 3, 0, 7, 0};
  const GroupSpec notes = filesettest::AnnotationGroup();
  std::vector<ItemSpec> items = {
      {0, 10, 20, "B1", -1, {}, {{"LFperType", "Tief 20,Fehlt,<NONE>,---,,fehlt"}, {"HFperChan", "Anders"}}},
      {0, 30, 40, "B2", -1, {}, {{"HFperType", "FEHLT,Hoch 30"}, {"LFperChan", "tief 20"}}},
      {1, 50, 60, "O1", -1, {}, {{"LFperChan", "Beobachtet"}}},
      {2, 70, 80, "N1", -1, {}, {{"LFperType", "Notiz"}}}};
  ASSERT_NE(OpenThree({bookmarks, observed, notes}, items), nullptr);
  uitest::TakeMessageBoxTexts();
  CTraceView::CheckRecordedFilters(doc->GetVSigFile(), kChanBarBookmarks);
  const std::string bookmarkText = std::string(KvtLoadString(61225)) + "\tFehlt\n\tAnders\n\n" + KvtLoadString(61226);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>({bookmarkText}));
  CTraceView::CheckRecordedFilters(doc->GetVSigFile(), kChanBarObserved);
  const std::string observedText = std::string(KvtLoadString(61223)) + "\tBeobachtet\n\n" + KvtLoadString(61224);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>({observedText}));
  // Other groups are not checked.
  CTraceView::CheckRecordedFilters(doc->GetVSigFile(), "99E65CBA-9E82-417A-90A7-B398116464A2");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

}  // namespace

namespace {

// ---- Colour, order and the tools ----------------------------------------------------------------------------

// A tool that logs the display notifications (the view owns it).
class DisplayTool : public CTraceTool {
 public:
  explicit DisplayTool(std::vector<std::string>* log) : m_log(log) {}
  void OnDisplayChanging() override { m_log->push_back("changing"); }
  void OnDisplayChanged() override { m_log->push_back("changed"); }
  std::vector<std::string>* m_log;
};

const CReformatedMontage* Quer(CSigDoc* doc) {
  return doc->GetVSigFile()->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetReformatedMontage("Quer");
}

TEST_F(TraceViewChannelBar, ColourAndOrderChangeTheDisplayMontageAndTheToolHearsBeforeAndAfter) {
  ASSERT_NE(OpenThree(), nullptr);
  m_view->OnMontage(32777);
  uitest::PumpMessages();
  std::vector<std::string> log;
  m_view->SetToolRaw(new DisplayTool(&log));
  doc->SetChannelOrderOn(1);
  uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& d) { d.AnswerColor(RGB(200, 100, 50)); });
  Choose({1}, IDM_CHANBAR_COLOR);
  EXPECT_EQ(doc->IsChannelOrderOn(), 0);
  EXPECT_EQ(Quer(doc)->GetColor(1), static_cast<DWORD>(RGB(200, 100, 50)));
  EXPECT_NE(Quer(doc)->GetColor(0), static_cast<DWORD>(RGB(200, 100, 50)));
  // Told before and after (the montage handed over may close it in between).
  ASSERT_GE(log.size(), 1U);
  EXPECT_EQ(log.front(), "changing");
  m_view->SetTool(nullptr);
  m_view->SetToolRaw(new DisplayTool(&log));
  log.clear();
  Choose({0}, IDM_CHANBAR_GRID);
  EXPECT_EQ(log, std::vector<std::string>({"changing", "changed"}));

  // The first channel dragged below the last: the document keeps the bar's order for the montage.
  Bar().ClearSelectedChan(FALSE);
  int top = 0, bottom = 0, middle = 0;
  ASSERT_TRUE(Bar().GetChannelVert(2, top, bottom, middle));
  uitest::MouseDown(Bar().GetSafeHwnd(), In(0));
  uitest::MouseMove(Bar().GetSafeHwnd(), In(1), MK_LBUTTON);
  uitest::MouseMove(Bar().GetSafeHwnd(), CPoint(10, bottom - 2), MK_LBUTTON);
  uitest::MouseUp(Bar().GetSafeHwnd(), CPoint(10, bottom - 2));
  uitest::PumpMessages();
  EXPECT_EQ(doc->GetChannelOrderMontage(), CString("Quer"));
  ASSERT_EQ(doc->GetChannelOrderSize(), 3);
  EXPECT_EQ(doc->GetChannelOrderAt(0), 1);
  EXPECT_EQ(doc->GetChannelOrderAt(2), 0);
  EXPECT_STREQ(Quer(doc)->GetLabel(0), "E2-EKG");
  EXPECT_STREQ(Quer(doc)->GetLabel(2), "E1-E2");
}

}  // namespace

namespace {

// ---- The sensitivity bar over the view's channels ---------------------------------------------------------

// ---- The labels beside their traces ------------------------------------------------------------------------

// Channels of a flat signal: each row's trace is a level line on the centre of its lane.
SignalSpec FlatChannels(int count) {
  SignalSpec signal;
  signal.channels.clear();
  for (int c = 0; c < count; ++c) signal.channels.push_back({CString("K") + std::to_string(c + 1).c_str(), 1, 256});
  signal.value = [](UINT, LONG) { return 0.0f; };
  return signal;
}

// The main window made so high that the trace view gets the client height.
void SizeForView(CWnd* main, CWnd* view, int height) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    CRect window, client;
    main->GetWindowRect(&window);
    view->GetClientRect(&client);
    if (client.Height() == height) return;
    main->MoveWindow(0, 0, 1000, window.Height() + height - client.Height());
    uitest::PumpMessages();
  }
}

TEST_F(TraceViewChannelBar, EveryLabelStandsOnTheCentreOfItsTracesLane) {
  // A screen high enough for a view of 1000 pixels below the bars.
  platform::ui::SetScreen(1920, 1600, 96);
  MakeProgram();
  for (int channels : {8, 21, 64, 128}) {
    for (int height : {600, 813, 1000}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(height) + " pixels");
      const std::string name = "flat" + std::to_string(channels) + "_" + std::to_string(height) + ".sig";
      ProbeView* view = Open(4, {}, {}, FlatChannels(channels), name.c_str());
      ASSERT_NE(view, nullptr);
      m_view = view;
      SizeForView(main, view, height);
      CRect client;
      view->GetClientRect(&client);
      ASSERT_EQ(client.Height(), height);
      // The lanes as the page draws them: a level trace at each row's centre.
      CDC dc;
      auto backend = traceviewtest::ListingPage(dc, view);
      view->OnDraw(&dc);
      std::vector<int> lanes;
      for (const platform::ui::DrawRecord& r : backend->Records()) {
        if (r.kind != platform::ui::DrawRecord::Kind::Polyline || r.op != "Polyline" || r.points.empty()) continue;
        lanes.push_back(r.points.front().y);
        EXPECT_EQ(r.points.back().y, r.points.front().y) << "row " << lanes.size() << " is not level";
      }
      ASSERT_EQ(lanes.size(), static_cast<size_t>(channels));
      // Each label's row centre in the bar (where its label stands), seen in the view's coordinates.
      CChannelBar& bar = Bar();
      int off = 0;
      std::string first;
      for (int i = 0; i < channels; ++i) {
        int top = 0, bottom = 0, middle = 0;
        ASSERT_TRUE(bar.GetChannelVert(static_cast<UINT>(i), top, bottom, middle));
        CPoint centre(0, middle);
        bar.ClientToScreen(&centre);
        view->ScreenToClient(&centre);
        const int lane = lanes[static_cast<size_t>(i)];
        if (std::abs(centre.y - lane) <= 1 && top <= middle && middle <= bottom) continue;
        if (off++ == 0)
          first = "row " + std::to_string(i) + ": label at " + std::to_string(centre.y) + ", trace at " + std::to_string(lane);
      }
      EXPECT_EQ(off, 0) << "labels away from their traces, the first " << first;
      // The time field lies below the last label, level with the view's time display.
      int top = 0, bottom = 0, middle = 0;
      ASSERT_TRUE(bar.GetChannelVert(static_cast<UINT>(channels - 1), top, bottom, middle));
      CRect barClient;
      bar.GetClientRect(&barClient);
      EXPECT_LE(bottom, barClient.bottom - GetSystemMetrics(SM_CXHSCROLL));
      app.CloseAllDocuments(TRUE);
      uitest::PumpMessages();
      m_view = nullptr;
    }
  }
}

TEST_F(TraceViewChannelBar, TheSensitivityBarShowsWhatTheShownChannelsOfItsTypeShare) {
  ASSERT_NE(OpenThree(), nullptr);
  CSensitivityBar& bar = main->GetSensitivityBar();
  auto shown = [&] {
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    CString text;
    bar.GetSensitivityText().GetWindowText(text);
    return std::string(text.GetString());
  };
  // Both EEG channels at -15 (negative up), the ECG channel at 10.
  Answer("15");
  Choose({0, 1}, IDM_CHANBAR_SENSITIVITY);
  Choose({0, 1}, IDM_CHANBAR_NEGATIVE_UP);
  ASSERT_FLOAT_EQ(file()->GetSensitivity(0), -15.0f);
  ASSERT_FLOAT_EQ(file()->GetSensitivity(1), -15.0f);
  EXPECT_EQ(bar.GetEntryCount(), 3u);
  bar.SetTypeForSensitivity(0);
  EXPECT_EQ(shown(), "Mixed") << "all types";
  bar.SetTypeForSensitivity(1);
  const std::string eeg = shown();
  EXPECT_EQ(eeg.substr(0, 6), "15.00 ");
  EXPECT_EQ(eeg.substr(eeg.size() - 3), "/mm");
  // One EEG channel changed: the EEG channels share no value any more.
  Answer("20");
  Choose({0}, IDM_CHANBAR_SENSITIVITY);
  EXPECT_EQ(shown(), "Mixed");
  bar.SetTypeForSensitivity(2);
  EXPECT_EQ(shown().substr(0, 6), "10.00 ");
}

}  // namespace
