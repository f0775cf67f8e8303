// The standard graph wizard's analysis page as a person fills it in: the analyses the data type of step 1
// offers, the epoch-based choices that need sleep staging, the panels' rules, the tests of Next and their
// messages, what Next and Back store and give the sheet, and help.
#include "liveplot/dialogs/dlgstdmodpageanal.h"

#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "stdwizardtest.h"

namespace {

using stdwizardtest::Source;
using stdwizardtest::States;
using Anal = CDlgStdModPageAnal;
using Pres = CDlgStdModPageAnalPres;
using Coun = CDlgStdModPageAnalCoun;
using Dura = CDlgStdModPageAnalDura;
using Valu = CDlgStdModPageAnalValu;
using Act = std::function<void(stdwizardtest::Wizard&)>;

// The expected texts are compared byte for byte with what the message box was given. The umlauts
// are octal escapes for single bytes (\344 is ä, \374 is ü), so the source stays plain ASCII. An
// octal escape ends after three digits, so the letter that follows cannot be drawn into it.
constexpr char kAnalNone[] = "Es wurde keine Analysemethode ausgew\344hlt.";
constexpr char kAnalNoCount[] = "Es wurde keine Z\344hlmethode ausgew\344hlt.";
constexpr char kAnalNoDuration[] = "Es wurde keine Dauermethode ausgew\344hlt.";
constexpr char kAnalNoValue[] = "Es wurde keine Wertmethode ausgew\344hlt.";
constexpr char kAnalNoUnit[] = "Einheit f\374r Durchschnittsz\344hlung wurde nicht ausgew\344hlt.";
constexpr char kAnalZeroUnit[] = "Einheit ist Null oder nicht definiert.";
constexpr char kAnalNoWindow[] = "Fensterl\344nge und/oder Aktualisierungsintervall gleich Null oder nicht definiert.";
constexpr char kAnalNoStatistic[] = "Es wurde keine Berechnungsmethode ausgew\344hlt.";

// The sixteen settings in their order.
std::vector<int> AnalSettings(const tagSTDANALYSIS& a) {
  // The expectations below depend on these positions: 0 is the analysis type, 1 to 5 belong to the
  // count, 6 to 10 to the duration and 11 to 15 to the value. A getter added in the middle would
  // shift the expected lists and the indices 6 and 11 used for the sheet's copy.
  return {a.GetAnalysisType(),   a.GetCountMode(),          a.GetCountUnit(),          a.GetCountUnitSeconds(),
          a.GetCountWindowLength(), a.GetCountRefreshRate(), a.GetDurationMode(),      a.GetDurationWindowLength(),
          a.GetDurationRefreshRate(), a.GetDurationStatistic(), a.GetWindowDurationStatistic(), a.GetValueMode(),
          a.GetValueWindowLength(), a.GetValueStepLength(), a.GetWindowValueStatistic(), a.GetEpochValueStatistic()};
}

// Clicks on the analysis page and its panels; texts typed into a panel.
Act AnalClick(int id) {
  // Nothing is clicked yet. The act runs inside the wizard's modal loop, long after this function
  // has returned, so the id is captured by value.
  return [id](stdwizardtest::Wizard& w) { w.Page().Click(id); };
}
Act AnalClickIn(UINT panel, int id) {
  // The panel is looked up when the act runs, because the wizard does not exist while the case
  // tables are being built.
  return [panel, id](stdwizardtest::Wizard& w) { w.Panel(panel).Click(id); };
}
Act AnalType(UINT panel, int id, const char* text) {
  // The pointer is captured, not the characters, so the text must outlive the run. The string
  // literals used here do.
  return [panel, id, text](stdwizardtest::Wizard& w) { w.Panel(panel).SetText(id, text); };
}

// Stored makes the settings a wizard is opened with and RunActs drives one complete run on step 2.
// The tests read the outcome afterwards through the fixture's sheet, which can still be asked once
// its window has closed and which belongs to the latest run.
class AnalysisPage : public stdwizardtest::StdWizardTest {
 protected:
  // The data type is set directly in the settings, so step 1 need not be played through: 0 is a
  // channel, 1 an event and 2 a property. The first flag of the source says whether there is sleep
  // staging.
  tagSTDMODSHEETARGS Stored(int dataType, const Source& source, const tagSTDANALYSIS& analysis = {}) {
    tagSTDMODSHEETARGS args = NewGraph(Manager(source));
    args.nDataType = dataType;
    args.analysis = analysis;
    return args;
  }
  // Runs step 2 with the acts, then presses `press` (Next or Back); the step the wizard is on afterwards.
  int RunActs(const tagSTDMODSHEETARGS& args, const std::vector<Act>& acts, int press = ID_WIZNEXT,
              const std::function<void(Wizard&)>& after = nullptr) {
    // Stays 0 if the script never reaches the press, and 0 matches none of the steps the tests
    // expect.
    int step = 0;
    Run(args, [&](Wizard& w) {
      // The acts run in the order listed. An analysis has to be clicked before the choices in its
      // panel, since the click is what brings that panel up.
      for (const Act& act : acts) act(w);
      // A refused Next leaves the wizard on 2 and an accepted one moves it to 3, while Back leads
      // to 1. The returned step is therefore enough to tell acceptance from refusal.
      w.d.Click(press);
      step = w.Step();
      // Called before the cancel, while the wizard is still open, so it can look at what the press
      // has just given the sheet.
      if (after) after(w);
      w.d.Click(IDCANCEL);
    }, nullptr, 2);
    return step;
  }
};

// Builds stored choices from their codes, where -1 means not chosen. The analysis is 0 presence, 1
// count, 2 duration, 3 value. Count modes are 0 total, 1 average, 2 windowed, 3 per epoch.
// Duration modes are 0 single, 1 all, 2 windowed. Value modes are 0 single, 1 time window, 2
// epoch-based. Lengths and statistics keep the defaults of the structure.
tagSTDANALYSIS AnalOf(int type, int countMode = -1, int countUnit = -1, int durationMode = -1, int valueMode = -1) {
  tagSTDANALYSIS a;
  a.nAnalysisType = type;
  a.nCountMode = countMode;
  a.nCountUnit = countUnit;
  a.nDurationMode = durationMode;
  a.nValueMode = valueMode;
  return a;
}

// The page first shows the stored choices, then disables what the data type or the lack of staging
// rules out, without clearing the check mark. Where a single choice is left it is checked by the
// page itself. A channel without staging thus comes up with value and time window checked, while
// with staging two modes are open and neither is checked.
TEST_F(AnalysisPage, TheDataTypeAndTheStagingDecideWhatCanBeChosen) {
  struct Case {
    const char* what;
    int dataType;
    bool staged;
    tagSTDANALYSIS stored;
    // One letter per button: C is checked and enabled, c checked but disabled, - enabled and
    // unchecked, _ disabled and unchecked. So "_c_C" is a property over a stored count: the count
    // still carries its mark but is disabled, and the value is the analysis in force.
    std::string analyses;  // the four analysis buttons
    UINT panel;            // the panel shown
    // Read from the mode buttons of the panel named above, in the order of the States calls below.
    // It is empty for presence, whose panel has no modes to choose from.
    std::string panelStates;
  };
  const Case cases[] = {
      {"channel", 0, false, {}, "___C", Valu::IDD, "_C_"},
      {"channel with staging", 0, true, {}, "___C", Valu::IDD, "_--"},
      {"property", 2, false, {}, "___C", Valu::IDD, "--_"},
      {"property over a stored count", 2, false, AnalOf(1, 0), "_c_C", Valu::IDD, "--_"},
      {"event over a stored value", 1, false, AnalOf(3, -1, -1, -1, 1), "---c", Valu::IDD, "_c_"},
      {"event, stored epoch count, no staging", 1, false, AnalOf(1, 3), "-C-_", Coun::IDD, "---c"},
      {"event, stored epoch count, staging", 1, true, AnalOf(1, 3), "-C-_", Coun::IDD, "---C"},
      {"event, stored duration", 1, false, AnalOf(2, -1, -1, 1), "--C_", Dura::IDD, "-C-"},
      {"event, presence", 1, false, AnalOf(0), "C--_", Pres::IDD, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string analyses, panelStates;
    std::vector<UINT> shown;
    Run(Stored(c.dataType, {c.staged, true}, c.stored), [&](Wizard& w) {
      // The flags stand for Back, Next and Finish. Step 2 lies in the middle of the wizard, so
      // Finish is not offered.
      EXPECT_EQ(w.ButtonsShown(), (stdwizardtest::Buttons{true, true, false}));
      uitest::DialogDriver page = w.Page();
      analyses = States(page, {Anal::kPresence, Anal::kCount, Anal::kDuration, Anal::kValue});
      // All four panels are asked, not just the expected one. Comparing the whole list then also
      // catches a second panel left visible beneath the right one.
      for (UINT id : {UINT(Pres::IDD), UINT(Coun::IDD), UINT(Dura::IDD), UINT(Valu::IDD)})
        if (::IsWindowVisible(stdwizardtest::PanelOf(page.Handle(), id))) shown.push_back(id);
      uitest::DialogDriver panel = w.Panel(c.panel);
      if (c.panel == Valu::IDD) panelStates = States(panel, {Valu::kSingle, Valu::kTimeWindow, Valu::kEpochBased});
      if (c.panel == Coun::IDD) panelStates = States(panel, {Coun::kTotal, Coun::kAverage, Coun::kWindowed, Coun::kEpoch});
      if (c.panel == Dura::IDD) panelStates = States(panel, {Dura::kSingle, Dura::kAll, Dura::kWindowed});
      w.d.Click(IDCANCEL);
    }, nullptr, 2);
    EXPECT_EQ(analyses, c.analyses);
    EXPECT_EQ(shown, std::vector<UINT>{c.panel});
    EXPECT_EQ(panelStates, c.panelStates);
  }
}

// The string built after each click records which controls are open, E for enabled and e for
// disabled, and the whole sequence is compared at the end. An event without staging is used, so
// the per-epoch unit has to stay disabled throughout.
TEST_F(AnalysisPage, ThePanelsEnableTheirDetailsByTheChoiceAndAreAllPlacedInThePresencePanelsSize) {
  std::vector<std::string> seen;
  Run(Stored(1, {false, true}), [&](Wizard& w) {
    uitest::DialogDriver page = w.Page();
    RECT label, presence;
    ::GetWindowRect(::GetDlgItem(page.Handle(), 1242), &label);
    ::GetWindowRect(stdwizardtest::PanelOf(page.Handle(), Pres::IDD), &presence);
    // Control 1242 marks the upper left corner for the panels and the presence panel gives the
    // size. The hidden panels are measured too, since they must already lie in place when a click
    // shows them.
    for (UINT id : {UINT(Pres::IDD), UINT(Coun::IDD), UINT(Dura::IDD), UINT(Valu::IDD)}) {
      RECT panel;
      ::GetWindowRect(stdwizardtest::PanelOf(page.Handle(), id), &panel);
      EXPECT_EQ(panel.left, label.left);
      EXPECT_EQ(panel.top, label.top);
      EXPECT_EQ(panel.right - panel.left, presence.right - presence.left);
      EXPECT_EQ(panel.bottom - panel.top, presence.bottom - presence.top);
    }
    EXPECT_EQ(std::string(w.Panel(Pres::IDD).Text(1149)), "Es gibt keinen Unterposten f\374r Ereignispr\344senz ");
    page.Click(Anal::kCount);
    uitest::DialogDriver count = w.Panel(Coun::IDD);
    EXPECT_TRUE(::IsWindowVisible(count.Handle()));
    // Six characters allow at most 999999 seconds. That is more than the day a window may last, so
    // the upper limit has to be tested at Next and cannot be left to the field.
    EXPECT_EQ(::SendMessage(::GetDlgItem(count.Handle(), stdanal::kWindow), EM_GETLIMITTEXT, 0, 0), 6);
    // Units, per epoch, other seconds with its label, window and refresh with their labels.
    const auto countParts = [&] {
      return stdwizardtest::Enabled(count, {Coun::kPerHour, Coun::kPerMinute, Coun::kOther}) + " " +
             stdwizardtest::Enabled(count, {Coun::kPerEpoch}) + " " +
             stdwizardtest::Enabled(count, {Coun::kOtherSeconds, Coun::kOtherLabel}) + " " +
             stdwizardtest::Enabled(count, {stdanal::kWindowLabel, stdanal::kWindow, Coun::kWindowSeconds,
                                            stdanal::kRefreshLabel, stdanal::kRefresh, Coun::kRefreshSeconds});
    };
    seen.push_back(countParts());
    // The order matters, as it also checks that details close again. Average opens the three
    // units, the other unit opens its seconds, per hour closes them, windowed swaps the units for
    // the window fields, and total closes everything.
    for (int id : {Coun::kAverage, Coun::kOther, Coun::kPerHour, Coun::kWindowed, Coun::kTotal}) {
      count.Click(id);
      seen.push_back(countParts());
    }
    page.Click(Anal::kDuration);
    uitest::DialogDriver duration = w.Panel(Dura::IDD);
    const auto durationParts = [&] {
      // The two sets of statistics belong to different modes: the first opens for all durations,
      // the second for windowed ones. The three buttons of a set have consecutive ids.
      return stdwizardtest::Enabled(duration, {stdanal::kStatistic, stdanal::kStatistic + 1, stdanal::kStatistic + 2}) + " " +
             stdwizardtest::Enabled(duration, {stdanal::kWindowLabel, stdanal::kWindow, Dura::kWindowSeconds,
                                               stdanal::kRefreshLabel, stdanal::kRefresh, Dura::kRefreshSeconds}) + " " +
             stdwizardtest::Enabled(duration, {stdanal::kWindowStatistic, stdanal::kWindowStatistic + 1,
                                               stdanal::kWindowStatistic + 2});
    };
    seen.push_back(durationParts());
    for (int id : {Dura::kAll, Dura::kWindowed, Dura::kSingle}) {
      duration.Click(id);
      seen.push_back(durationParts());
    }
    w.d.Click(IDCANCEL);
  }, nullptr, 2);
  // The first six strings are the count panel before any click and after its five clicks. The last
  // four are the duration panel before and after its three clicks.
  EXPECT_EQ(seen, (std::vector<std::string>{"eee e ee eeeeee", "EEE e ee eeeeee", "EEE e EE eeeeee", "EEE e ee eeeeee",
                                            "eee e ee EEEEEE", "eee e ee eeeeee", "eee eeeeee eee", "EEE eeeeee eee",
                                            "eee EEEEEE EEE", "eee eeeeee eee"}));
}

// Next stops at the first test that fails and shows one message. The order is analysis, mode, unit
// or window, then statistic. Windowed durations with an empty refresh also lack a statistic, yet
// it is the window message that is expected.
TEST_F(AnalysisPage, NextTestsTheChoicesInTurn) {
  const Source unstaged{false, true}, staged{true, true};
  struct Case {
    const char* what;
    int dataType;
    Source source;
    // The channel cases need no click on an analysis, since value is the one a channel offers and
    // it comes up checked. With staging the mode is still open, which is how a value without a
    // mode can arise at all.
    std::vector<Act> acts;
    // A null pointer marks a case that Next accepts. It decides three things below: whether an
    // answer is prepared, which step is expected and whether a message is.
    const char* refusal;
  };
  const Case cases[] = {
      {"nothing chosen", 1, unstaged, {}, kAnalNone},
      {"a count without a mode", 1, unstaged, {AnalClick(Anal::kCount)}, kAnalNoCount},
      {"an average without a unit", 1, unstaged, {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kAverage)}, kAnalNoUnit},
      {"another unit of no seconds", 1, unstaged,
       {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kAverage), AnalClickIn(Coun::IDD, Coun::kOther),
        AnalType(Coun::IDD, Coun::kOtherSeconds, "")},
       kAnalZeroUnit},
      {"another unit of 000 seconds", 1, unstaged,
       {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kAverage), AnalClickIn(Coun::IDD, Coun::kOther),
        AnalType(Coun::IDD, Coun::kOtherSeconds, "000")},
       kAnalZeroUnit},
      {"a windowed count of window 0", 1, unstaged,
       {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kWindowed), AnalType(Coun::IDD, stdanal::kWindow, "0")}, kAnalNoWindow},
      {"a duration without a mode", 1, unstaged, {AnalClick(Anal::kDuration)}, kAnalNoDuration},
      {"all durations without a statistic", 1, unstaged, {AnalClick(Anal::kDuration), AnalClickIn(Dura::IDD, Dura::kAll)},
       kAnalNoStatistic},
      {"windowed durations without a refresh", 1, unstaged,
       {AnalClick(Anal::kDuration), AnalClickIn(Dura::IDD, Dura::kWindowed), AnalType(Dura::IDD, stdanal::kRefresh, "")},
       kAnalNoWindow},
      {"windowed durations without a statistic", 1, unstaged, {AnalClick(Anal::kDuration), AnalClickIn(Dura::IDD, Dura::kWindowed)},
       kAnalNoStatistic},
      {"a value without a mode", 0, staged, {}, kAnalNoValue},
      {"time-window values of step 0", 0, unstaged, {AnalType(Valu::IDD, stdanal::kRefresh, "0")}, kAnalNoWindow},
      // Beyond a day the module would refuse its workspace when it is read again.
      {"a windowed count of a window over a day", 1, unstaged,
       {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kWindowed), AnalType(Coun::IDD, stdanal::kWindow, "86401")},
       kAnalNoWindow},
      {"windowed durations of a refresh over a day", 1, unstaged,
       {AnalClick(Anal::kDuration), AnalClickIn(Dura::IDD, Dura::kWindowed), AnalType(Dura::IDD, stdanal::kRefresh, "999999")},
       kAnalNoWindow},
      {"time-window values of a window over a day", 0, unstaged, {AnalType(Valu::IDD, stdanal::kWindow, "90000")}, kAnalNoWindow},
      {"time-window values without a statistic", 0, unstaged, {}, kAnalNoStatistic},
      {"epoch values without a statistic", 0, staged, {AnalClickIn(Valu::IDD, Valu::kEpochBased)}, kAnalNoStatistic},
      {"a total count", 1, unstaged, {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kTotal)}, nullptr},
      {"presence", 1, unstaged, {AnalClick(Anal::kPresence)}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer has to be ready before the press, because the message box opens inside that click
    // and holds it up until it is answered.
    if (c.refusal) Answer(KVID_OK);
    EXPECT_EQ(RunActs(Stored(c.dataType, c.source), c.acts), c.refusal ? 2 : 3);
    EXPECT_EQ(Shown(), c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
  }
  // Stored choices that are shown checked but disabled do not count: a value analysis of events, an epoch
  // count, a per-epoch average and epoch-based property values without staging.
  const struct {
    int dataType;
    // In the first entry the data type is an event and the stored analysis a value, which events
    // do not offer. The button is checked but disabled, so Next reports that no analysis was
    // chosen, not that one is unsuitable.
    tagSTDANALYSIS stored;
    const char* refusal;
  } disabled[] = {{1, AnalOf(3, -1, -1, -1, 1), kAnalNone},
                  {1, AnalOf(1, 3), kAnalNoCount},
                  {1, AnalOf(1, 1, 2), kAnalNoUnit},
                  {2, AnalOf(3, -1, -1, -1, 2), kAnalNoValue}};
  for (const auto& d : disabled) {
    SCOPED_TRACE(d.refusal);
    Answer(KVID_OK);
    EXPECT_EQ(RunActs(Stored(d.dataType, unstaged, d.stored), {}), 2);
    EXPECT_EQ(Shown(), std::vector<std::string>{d.refusal});
  }
  // A disabled leftover must not get in the way either: once presence is clicked, the stored value
  // analysis is ignored and Next moves on.
  EXPECT_EQ(RunActs(Stored(1, unstaged, AnalOf(3, -1, -1, -1, 1)), {AnalClick(Anal::kPresence)}), 3);
}

// Settings that the chosen analysis does not use go back to neutral values: -1 for a choice, 20
// for the seconds of the other unit and 60 for window and refresh lengths. Old entries therefore
// cannot linger in a graph whose analysis was changed.
TEST_F(AnalysisPage, NextStoresTheChosenAnalysisWithNeutralValuesForTheRestAndTellsTheSheet) {
  const Source unstaged{false, true}, staged{true, true};
  tagSTDANALYSIS windowedCount = AnalOf(1, 2);
  windowedCount.nCountWindowLength = 120;
  windowedCount.nCountRefreshRate = 30;
  // The seconds are set although a windowed count has no unit. Position 3 must then come out as 20
  // and not 45, while the window of 120 and the refresh of 30 are kept.
  windowedCount.nCountUnitSeconds = 45;
  struct Case {
    const char* what;
    int dataType;
    Source source;
    tagSTDANALYSIS stored;
    std::vector<Act> acts;
    // In the order of AnalSettings. For the time-window deviation of a channel, 1 at position 11
    // is the mode, 30 and 10 are the typed window and step, and 2 at position 14 is the statistic.
    // The other unit of 900000 seconds shows that the limit of a day does not apply to the unit.
    std::vector<int> settings;
  };
  const Case cases[] = {
      {"total count", 1, unstaged, {}, {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kTotal)},
       {1, 0, -1, 20, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
      {"average per minute", 1, unstaged, {},
       {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kAverage), AnalClickIn(Coun::IDD, Coun::kPerMinute),
        AnalType(Coun::IDD, Coun::kOtherSeconds, "45")},
       {1, 1, 1, 20, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
      {"average per other unit", 1, unstaged, {},
       {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kAverage), AnalClickIn(Coun::IDD, Coun::kOther),
        AnalType(Coun::IDD, Coun::kOtherSeconds, "900000")},
       {1, 1, 3, 900000, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
      {"average per epoch", 1, staged, {},
       {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kAverage), AnalClickIn(Coun::IDD, Coun::kPerEpoch)},
       {1, 1, 2, 20, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
      {"stored windowed count", 1, unstaged, windowedCount, {}, {1, 2, -1, 20, 120, 30, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
      {"epoch count", 1, staged, {}, {AnalClick(Anal::kCount), AnalClickIn(Coun::IDD, Coun::kEpoch)},
       {1, 3, -1, 20, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
      {"single durations", 1, unstaged, {}, {AnalClick(Anal::kDuration), AnalClickIn(Dura::IDD, Dura::kSingle)},
       {2, -1, -1, 20, 60, 60, 0, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
      {"all durations, minimum and maximum", 1, unstaged, {},
       {AnalClick(Anal::kDuration), AnalClickIn(Dura::IDD, Dura::kAll), AnalClickIn(Dura::IDD, stdanal::kStatistic + 1)},
       {2, -1, -1, 20, 60, 60, 1, 60, 60, 1, -1, -1, 60, 60, -1, -1}},
      {"windowed durations", 1, unstaged, {},
       {AnalClick(Anal::kDuration), AnalClickIn(Dura::IDD, Dura::kWindowed), AnalType(Dura::IDD, stdanal::kWindow, "90"),
        AnalType(Dura::IDD, stdanal::kRefresh, "15"), AnalClickIn(Dura::IDD, stdanal::kWindowStatistic + 2)},
       {2, -1, -1, 20, 60, 60, 2, 90, 15, -1, 2, -1, 60, 60, -1, -1}},
      {"a count switched to single property values", 2, unstaged, windowedCount, {AnalClickIn(Valu::IDD, Valu::kSingle)},
       {3, -1, -1, 20, 60, 60, -1, 60, 60, -1, -1, 0, 60, 60, -1, -1}},
      {"time-window deviation of a channel", 0, unstaged, {},
       {AnalType(Valu::IDD, stdanal::kWindow, "30"), AnalType(Valu::IDD, stdanal::kRefresh, "10"),
        AnalClickIn(Valu::IDD, stdanal::kStatistic + 2)},
       {3, -1, -1, 20, 60, 60, -1, 60, 60, -1, -1, 1, 30, 10, 2, -1}},
      {"epoch mean of a channel", 0, staged, {},
       {AnalClickIn(Valu::IDD, Valu::kEpochBased), AnalClickIn(Valu::IDD, stdanal::kWindowStatistic)},
       {3, -1, -1, 20, 60, 60, -1, 60, 60, -1, -1, 2, 60, 60, -1, 0}},
      {"presence", 1, unstaged, windowedCount, {AnalClick(Anal::kPresence)},
       {0, -1, -1, 20, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> shared;
    EXPECT_EQ(RunActs(Stored(c.dataType, c.source, c.stored), c.acts, ID_WIZNEXT,
                      [&](Wizard& w) {
                        // The sheet has its own copy of the three choices that the display page
                        // depends on. It is read right after Next, before the cancel.
                        shared = {w.sheet.GetAnalysisType(), w.sheet.GetDurationMode(), w.sheet.GetValueMode()};
                      }),
              3);
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    EXPECT_EQ(AnalSettings(sheet->GetPageAnal()), c.settings);
    // Positions 0, 6 and 11 are the analysis type, the duration mode and the value mode, so the
    // sheet's copy has to agree with what the page stored.
    EXPECT_EQ(shared, (std::vector<int>{c.settings[0], c.settings[6], c.settings[11]}));
  }
}

// Back keeps unfinished input so that it is there on return, and it tests nothing. The sheet's
// copy of the choices is changed by Next, not by Back.
TEST_F(AnalysisPage, BackStoresWithoutTestingAndLeavesTheSheetsChoices) {
  tagSTDMODSHEETARGS args = Stored(1, {false, true}, AnalOf(1, 3));
  std::vector<int> shared;
  EXPECT_EQ(RunActs(args, {}, ID_WIZBACK,
                    [&](Wizard& w) {
                      shared = {w.sheet.GetAnalysisType(), w.sheet.GetDurationMode(), w.sheet.GetValueMode()};
                    }),
            1);
  // The epoch count, disabled without staging, counts at Back.
  EXPECT_EQ(AnalSettings(sheet->GetPageAnal()), (std::vector<int>{1, 3, -1, 20, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}));
  EXPECT_EQ(shared, (std::vector<int>{1, -1, -1}));
  // A windowed count of window 0 goes back without a message; the sheet keeps what it was made with.
  EXPECT_EQ(RunActs(args, {AnalClickIn(Coun::IDD, Coun::kWindowed), AnalType(Coun::IDD, stdanal::kWindow, "0")}, ID_WIZBACK,
                    [&](Wizard& w) {
                      shared = {w.sheet.GetAnalysisType(), w.sheet.GetDurationMode(), w.sheet.GetValueMode()};
                    }),
            1);
  // The mode went from 3 to 2 and the window is stored as 0 at position 4, a value that Next would
  // have refused.
  EXPECT_EQ(AnalSettings(sheet->GetPageAnal()), (std::vector<int>{1, 2, -1, 20, 0, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1}));
  EXPECT_EQ(shared, (std::vector<int>{1, -1, -1}));
  // With no analysis that counts the analysis type stays.
  EXPECT_EQ(RunActs(Stored(1, {false, true}, AnalOf(3, -1, -1, -1, 1)), {}, ID_WIZBACK), 1);
  // The stored value analysis is disabled for an event and nothing else is checked, so Back has no
  // new type to store and leaves the 3 alone.
  EXPECT_EQ(sheet->GetPageAnal().GetAnalysisType(), 3);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

TEST_F(AnalysisPage, HelpOpensTheTopicOfThePage) {
  // The recorder has to live through the run, as it supplies the topic number and notes the
  // requests. The button and WM_HELP must both lead to topic 148, hence two equal entries. The
  // message is sent with a zero lParam, so the page must manage without the help details it
  // normally points to.
  const dialogtest::HelpRecorder help({{"IDD_STDMODULE_ANAL", 148}});
  Run(Stored(1, {}), [&](Wizard& w) {
    w.Page().Click(Anal::kHelp);
    ::SendMessage(w.Page().Handle(), WM_HELP, 0, 0);
    w.d.Click(IDCANCEL);
  }, nullptr, 2);
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{148, 148}));
}

}  // namespace
