// The PAP pressure graph's settings dialog as a person fills it in: the sources and averagings a recording
// makes available and the ones a new or a stored graph shows, the time window, the display with its fields,
// the tests of OK in their order and what OK gives back for each source and display, and help.
#include "liveplot/dialogs/dlgdedmodcpap.h"

#include <functional>
#include <string>
#include <vector>

#include "dialogstates.h"
#include "refusalsteps.h"
#include "settingsdialogtest.h"
#include "liveplot/modules/moduledialogs.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace cpapdialogtest {

using dialogtest::Box;
using settingsdialogtest::kEverything;
using settingsdialogtest::Offer;
using P = CDlgDedModCPAP;

// The texts are compared whole with those of the message boxes, so a change of wording in the
// dialog has to be made here as well. The octal escapes are Windows-1252 umlauts.
constexpr char kNoSource[] = "Es wurde keine Analysemethode ausgew\344hlt.";
constexpr char kNoAveraging[] = "PAP Kanalberechnungsfenster ist nicht ausgew\344hlt";
constexpr char kNoGroup[] = "PAP Gruppenname";
constexpr char kNoDisplay[] = "Anzeigestil ist nicht ausgew\344hlt.";
constexpr char kNoLineScale[] = "Der Y-Skala Min, Max oder Zuwachswert f\374r Liniendiagramm sind nicht eingegeben.";
constexpr char kMaxNotAbove[] = "Der Y-Skala Minimumwert muss kleiner sein als der Y-Skala Maximumwert.";
constexpr char kNoDecimals[] = "Anzahl der Dezimalstellen wurde nicht eingegeben.";
constexpr char kDecimalsOutside[] = "Anzahl der Dezimalstellen muss ein Wert zwischen 0 und 10 sein.";
constexpr char kWindowOutside[] = "Das Zeitfenster muss eine ganze Zahl zwischen 1 und 86400 Sekunden sein.";
// An Offer says what the recording makes available; a field not named here keeps the default of
// Offer.
constexpr Offer kPressure{.pressure = true};
constexpr Offer kStagedPressure{.staged = true, .pressure = true};
constexpr Offer kGroupOnly{.papGroup = true};

using dialogstates::Enabled;
using dialogstates::State;
// The sources, the averagings, the lists (channels, windows, groups), the displays, the Y fields and the
// decimals.
std::string States(uitest::DialogDriver& d) {
  // In the expected strings C is checked and - unchecked on an enabled button, c and _ the same on
  // a disabled one, while E and e are enabled and disabled fields. "_C_ _C EEe -- eeee ee"
  // therefore reads: channel chosen, markers and group not available, averaged over the window,
  // channel and window lists open, no display chosen yet, and the fields of both displays closed.
  return std::string{State(d, P::kMarkers),
                     State(d, P::kChannel),
                     State(d, P::kEvent),
                     ' ',
                     State(d, P::kOverStageEpoch),
                     State(d, P::kOverWindow),
                     ' '} +
         Enabled(d, {P::kChannels, P::kWindow, P::kEvents}) + ' ' + State(d, P::kLine) + State(d, P::kDigital) + ' ' +
         Enabled(d, {P::kYMin, P::kYMax, P::kYIncrement, P::kScaleLabel}) + ' ' +
         Enabled(d, {P::kDecimals, P::kDecimalsLabel});
}

// What OK gave back.
struct Given {
  // The cases fill this by position, so the order of the members must not change without the
  // tables below.
  int source;
  bool pressureChannel;  // the recording's pressure channel, else -1 and no label
  int overStage, window, display;
  double yMin, yMax;
  int increment, decimals;
  std::string eventName;
  // Compares member by member, the doubles exactly; the values used, such as 12.5, are exact in
  // binary.
  bool operator==(const Given&) const = default;
};
// Lets GoogleTest print both sides of a failed comparison in words. It is found because it stands
// in the namespace of Given.
std::ostream& operator<<(std::ostream& out, const Given& g) {
  return out << "source " << g.source << (g.pressureChannel ? " PRES" : " -") << " epoch " << g.overStage << " window "
             << g.window << " display " << g.display << " Y " << g.yMin << ".." << g.yMax << "/" << g.increment
             << " decimals " << g.decimals << " group '" << g.eventName << "'";
}

class PapDialog : public settingsdialogtest::SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    ASSERT_NE(StartOn(settingsdialogtest::kStaged), nullptr);
  }
  // Runs the dialog over the manager with the stored settings and the script; its result.
  INT_PTR Run(CSigFileManager& manager, const tagCPAPARGS& a, const uitest::DialogScript& script) {
    // The script must be registered before DoModal, which returns only once the script has closed
    // the dialog.
    uitest::OnDialog(P::IDD, script);
    dialog = std::make_unique<P>(nullptr, a.nGraphIndex, &manager, a.strName, a.nSource, a.nChannelIndex,
                                 a.bOverStageEpoch, a.nWindowLength, a.nEventGroupIndex, a.nDisplayType, a.dYMin,
                                 a.dYMax, a.nYIncrement, a.nDecimals, a.crColor);
    return dialog->DoModal();
  }
  // The settings of a new graph, with the changes.
  static tagCPAPARGS Stored(const std::function<void(tagCPAPARGS&)>& change = nullptr) {
    // The defaults of tagCPAPARGS describe the new graph, averaging over the stage epoch included.
    // No case changes nGraphIndex, so what the tables call a stored graph differs in its source,
    // averaging, window or display settings alone.
    tagCPAPARGS a;
    a.strName = "Pap 1";
    if (change) change(a);
    return a;
  }
  Given GivenNow(CSigFileManager& manager) {
    int* pressure = nullptr;
    int count = 0;
    manager.FindChannelsOfType(0, "PRES", &count, &pressure);
    // The count is tested first, so the array is not read unless exactly one pressure channel was
    // found. Number and name must both match.
    const bool channel = count == 1 && dialog->GetChannel() == pressure[0] && dialog->GetChannelName() == "PRES";
    // If it is not the pressure channel, it has to be -1 with an empty name. A half-set answer,
    // such as a number without its name, fails here instead of passing as "no channel".
    EXPECT_TRUE(channel || (dialog->GetChannel() == -1 && dialog->GetChannelName().IsEmpty()));
    return {dialog->GetSource(),         channel,
            dialog->GetOverStageEpoch(), dialog->GetWindowLength(),
            dialog->GetDisplayType(),    dialog->GetYMin(),
            dialog->GetYMax(),           dialog->GetYIncrement(),
            dialog->GetDecimals(),       dialog->GetEventName().GetString()};
  }
  std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (const Box& box : TakeShown()) {
      // The icon is checked here for each box, so the callers need to compare texts only.
      EXPECT_EQ(box.icon, 'S') << box.text;
      texts.push_back(box.text);
    }
    return texts;
  }

  std::unique_ptr<P> dialog;
};

TEST_F(PapDialog, TheRecordingAndTheStoredSettingsDecideWhatItShows) {
  struct Case {
    const char* what;
    Offer offer;
    std::function<void(tagCPAPARGS&)> stored;
    std::string states;
    // The text of the window field, read whether the field is enabled or not: a new graph with
    // staging has it disabled and still shows "30".
    std::string window;
  };
  // A choice the recording cannot serve stays visible if it was stored: markers without staging
  // are checked but disabled (c). A new graph is given an available source instead, here the
  // channel with the window averaging. A stored window of 45 is shown although the list holds only
  // 10, 20, 30 and 60.
  const Case cases[] = {
      {"new on a pressure channel without staging", kPressure, nullptr, "_C_ _C EEe -- eeee ee", "30"},
      {"new with staging", kEverything, nullptr, "C-- __ eee -- eeee ee", "30"},
      {"new with a group only", kGroupOnly, nullptr, "__C __ eeE -- eeee ee", ""},
      {"stored markers without staging", kPressure, [](tagCPAPARGS& a) { a.nSource = 2, a.nDisplayType = 0; },
       "c-_ __ eee C- EEEE ee", "30"},
      {"stored channel over the epoch", kEverything, [](tagCPAPARGS& a) { a.nSource = 0, a.nDisplayType = 1; },
       "-C- C- Eee -C eeee EE", "30"},
      {"stored typed window", kEverything,
       [](tagCPAPARGS& a) { a.nSource = 0, a.bOverStageEpoch = 0, a.nWindowLength = 45; }, "-C- -C EEe -- eeee ee",
       "45"},
      {"stored chosen window", kEverything,
       [](tagCPAPARGS& a) { a.nSource = 0, a.bOverStageEpoch = 0, a.nWindowLength = 10; }, "-C- -C EEe -- eeee ee",
       "10"},
      {"stored group", kEverything, [](tagCPAPARGS& a) { a.nSource = 1; }, "--C __ eeE -- eeee ee", "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string states, window;
    std::vector<CString> channels, windows;
    // The script copies everything out, because the controls no longer exist once Run returns.
    Run(ManagerOn(c.offer), Stored(c.stored), [&](uitest::DialogDriver& d) {
      states = States(d);
      window = d.Text(P::kWindow).GetString();
      channels = d.Items(P::kChannels);
      windows = d.Items(P::kWindow);
      // Cancel avoids the tests of OK, which would refuse the rows without a display and leave the
      // dialog open.
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(window, c.window);
    // The lists are compared only where a pressure channel is on offer; the row with a group only
    // has an empty window field.
    if (c.offer.pressure) {
      EXPECT_EQ(channels, std::vector<CString>{"PRES"});
      EXPECT_EQ(windows, (std::vector<CString>{"10", "20", "30", "60"}));
    }
  }
}

TEST_F(PapDialog, OkTestsInOrderAndGivesBackWhatTheSourceAndDisplayUse) {
  using Script = uitest::DialogScript;
  // The lambda keeps the pointer, not a copy of the text, so it must be given string literals,
  // which live as long as the program.
  const auto type = [](const char* text) -> Script {
    return [=](uitest::DialogDriver& d) { d.SetText(P::kWindow, text); };
  };
  const Script line = [](uitest::DialogDriver& d) { d.Click(P::kLine); };
  struct Case {
    const char* what;
    Offer offer;
    std::function<void(tagCPAPARGS&)> stored;
    // May be empty. The group row uses it to send CB_SETCURSEL with -1, which clears the selection
    // of the list so that no group is chosen.
    Script before;                   // before the first OK
    // Each entry pairs the text expected from an OK with the step taken before the next OK. In the
    // window row 0 is refused, then 86401, 1.5, 4a and an empty field, and 86400, the upper limit,
    // is accepted: five refusals from five entries.
    refusalsteps::Refusals refused;  // each refusal, and what mends it before the next OK
    Given given;
  };
  // Channel source, no epoch, window 30, line display, Y from 0 to 10 in steps of 20, 2 decimals,
  // no group.
  const Given window30{0, true, 0, 30, 0, 0, 10, 20, 2, ""};
  // What the chosen source and display do not use comes back as a default, not as stored: markers
  // with a line turn 4 stored decimals into 2, and a read-out turns a stored maximum of 50 into
  // 10. Markers and groups give window 0, while the epoch averaging gives 30. The line scale row
  // refuses a missing maximum, then 5 against 5 because equal is not above, then takes 5 to 12.5
  // although the increment of 35 exceeds that span.
  const Case cases[] = {
      {"new graph: a display is asked for", kPressure, nullptr, nullptr, {{kNoDisplay, line}}, window30},
      {"typed window",
       kPressure,
       nullptr,
       [](uitest::DialogDriver& d) { d.Click(P::kLine), d.SetText(P::kWindow, "45"); },
       {},
       {0, true, 0, 45, 0, 0, 10, 20, 2, ""}},
      {"windows the module would not load",
       kPressure,
       nullptr,
       [](uitest::DialogDriver& d) { d.Click(P::kLine), d.SetText(P::kWindow, "0"); },
       {{kWindowOutside, type("86401")},
        {kWindowOutside, type("1.5")},
        {kWindowOutside, type("4a")},
        {kWindowOutside, type("")},
        {kWindowOutside, type("86400")}},
       {0, true, 0, 86400, 0, 0, 10, 20, 2, ""}},
      {"over the stage epoch, a read-out of 10 decimals without Y fields",
       kStagedPressure,
       nullptr,
       [](uitest::DialogDriver& d) {
         // The channel comes first: with staging a new graph starts on the markers, where both
         // averagings are disabled.
         d.Click(P::kChannel);
         d.Click(P::kOverStageEpoch);
         d.Click(P::kDigital);
         // The highest number accepted; the read-out row has 11 refused.
         d.SetText(P::kDecimals, "10");
         // Both Y fields are emptied to show that a read-out does not test them. OK still gives
         // back 0 and 10.
         d.SetText(P::kYMin, "");
         d.SetText(P::kYMax, "");
       },
       {},
       {0, true, 1, 30, 1, 0, 10, 20, 10, ""}},
      {"channel without an averaging",
       kStagedPressure,
       nullptr,
       [](uitest::DialogDriver& d) { d.Click(P::kChannel), d.Click(P::kLine); },
       {{kNoAveraging, [](uitest::DialogDriver& d) { d.Click(P::kOverWindow); }}},
       window30},
      {"stored over the epoch without staging",
       kPressure,
       [](tagCPAPARGS& a) { a.nSource = 0, a.nDisplayType = 0; },
       nullptr,
       {{kNoAveraging, [](uitest::DialogDriver& d) { d.Click(P::kOverWindow); }}},
       window30},
      {"stored markers without staging",
       kPressure,
       [](tagCPAPARGS& a) { a.nSource = 2, a.nDisplayType = 0; },
       nullptr,
       {{kNoSource, [](uitest::DialogDriver& d) { d.Click(P::kChannel), d.Click(P::kOverWindow); }}},
       window30},
      {"group without an entry",
       kEverything,
       [](tagCPAPARGS& a) { a.nSource = 1, a.nDisplayType = 0; },
       [](uitest::DialogDriver& d) {
         ::SendMessage(::GetDlgItem(d.Handle(), P::kEvents), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
       },
       {{kNoGroup, [](uitest::DialogDriver& d) { d.Select(P::kEvents, 0); }}},
       {1, false, 0, 0, 0, 0, 10, 20, 2, "CPAP"}},
      {"markers",
       kEverything,
       [](tagCPAPARGS& a) { a.nSource = 2, a.nDisplayType = 0, a.nDecimals = 4; },
       nullptr,
       {},
       {2, false, 0, 0, 0, 0, 10, 20, 2, ""}},
      {"line scale",
       kEverything,
       [](tagCPAPARGS& a) { a.nSource = 2, a.nDisplayType = 0; },
       [](uitest::DialogDriver& d) { d.SetText(P::kYMax, ""); },
       {{kNoLineScale, [](uitest::DialogDriver& d) { d.SetText(P::kYMin, "5"), d.SetText(P::kYMax, "5"); }},
        {kMaxNotAbove, [](uitest::DialogDriver& d) { d.SetText(P::kYMax, "12.5"), d.SetText(P::kYIncrement, "35"); }}},
       {2, false, 0, 0, 0, 5, 12.5, 35, 2, ""}},
      {"read-out decimals",
       kEverything,
       [](tagCPAPARGS& a) { a.nSource = 2, a.nDisplayType = 1, a.dYMax = 50; },
       [](uitest::DialogDriver& d) { d.SetText(P::kDecimals, ""); },
       {{kNoDecimals, [](uitest::DialogDriver& d) { d.SetText(P::kDecimals, "11"); }},
        {kDecimalsOutside, [](uitest::DialogDriver& d) { d.SetText(P::kDecimals, "3"); }}},
       {2, false, 0, 0, 1, 0, 10, 20, 3, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSigFileManager& manager = ManagerOn(c.offer);
    const INT_PTR result = Run(manager, Stored(c.stored), [&](uitest::DialogDriver& d) {
      // Gives the first input, then works through the refusals with their mending steps; the boxes
      // shown so far are passed along.
      refusalsteps::GiveInput(d, c.before, c.refused, shown);
    });
    // The whole list is compared, so a refusal that is missing, extra or out of order fails the
    // row.
    EXPECT_EQ(ShownTexts(), refusalsteps::TextsOf(c.refused));
    // The getters are worth comparing only after an accepted OK. A failure here leaves the test
    // function, so the rows after it do not run.
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(GivenNow(manager), c.given);
    EXPECT_EQ(dialog->GetGraphName(), CString("Pap 1"));
  }
}

TEST_F(PapDialog, ANewGraphsDisplayFieldsWaitForItsDisplayAndHelpOpensItsTopic) {
  CSigFileManager& manager = ManagerOn(kPressure);
  std::vector<std::string> states;
  const dialogtest::HelpRecorder help({{"IDD_DEDMODULE_CPAP", 196}});
  Run(manager, Stored(), [&](uitest::DialogDriver& d) {
    Answer(KVID_OK);
    // Refused because no display is chosen. The dialog stays open, and the state recorded next
    // still has both displays unchecked and their fields closed.
    d.Click(IDOK);
    states.push_back(States(d));
    // Opens the decimals and leaves the Y fields closed; the line clicked afterwards does the
    // reverse, so the two sets are not open together.
    d.Click(P::kDigital);
    states.push_back(States(d));
    d.Click(P::kLine);
    states.push_back(States(d));
    // The button and the WM_HELP message sent after it must each ask for the topic, which makes
    // the two entries of 196 at the end.
    d.Click(P::kHelp);
    ::SendMessage(d.Handle(), WM_HELP, 0, 0);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{kNoDisplay});
  EXPECT_EQ(states,
            (std::vector<std::string>{"_C_ _C EEe -- eeee ee", "_C_ _C EEe -C eeee EE", "_C_ _C EEe C- EEEE ee"}));
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{196, 196}));
}

}  // namespace cpapdialogtest
