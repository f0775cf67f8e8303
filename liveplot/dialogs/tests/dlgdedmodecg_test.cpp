// The heart-rate graph's settings dialog as a person fills it in: the averagings a recording allows, the
// window and refresh tests whichever averaging is chosen, the tests of OK in their order, the displays with
// their rows and the flashing of the read-out, the montage's "EKG" channels, what OK gives back, the
// alarm-limit dialog over it in observer mode, and help.
#include "liveplot/dialogs/dlgdedmodecg.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dialogstates.h"
#include "refusalsteps.h"
#include "settingsdialogtest.h"
#include "liveplot/dialogs/dlgmodalarm.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/shell/liveplotapp.h"
#include "modulekit.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace ecgdialogtest {

using dialogtest::Box;
using settingsdialogtest::Offer;
using E = CDlgDedModECG;
using Script = uitest::DialogScript;

// The refusal texts are compared byte for byte with what the dialog shows. The escapes are single
// bytes of the Western code page: \344 is ä, \374 ü, \366 ö and \337 ß. An octal escape ends after
// three digits, so the letters that follow stay letters; a hexadecimal escape would swallow the
// "e" of "gr\366\337er".
constexpr char kNoAveraging[] = "Es wurde keine Analysemethode ausgew\344hlt.";
constexpr char kNoChannel[] = "Kanal ist nicht ausgew\344hlt";
constexpr char kWindowTooShort[] =
    "Die Fensterl\344nge ist leer oder kein g\374ltiger Wert. Die Fensterl\344nge sollte 5 Sekunden oder mehr "
    "betragen.";
constexpr char kNoRefresh[] =
    "Die Aktualisierungsrate ist leer oder gleich Null. Die Aktualisierungsrate sollte gr\366\337er gleich 1 sein.";
constexpr char kNoDisplay[] = "Anzeigestil ist nicht ausgew\344hlt.";
constexpr char kNoBarScale[] = "Der Y-Skala Min, Max oder Zuwachswert f\374r Balkendiagramm sind nicht eingegeben.";
constexpr char kMaxNotAbove[] = "Der Y-Skala Minimumwert muss kleiner sein als der Y-Skala Maximumwert.";
constexpr char kDecimalsOutside[] = "Anzahl der Dezimalstellen muss ein Wert zwischen 0 und 10 sein.";
// The two recordings the tests ask ManagerOn for: both have EKG channels, and only the second is
// staged, which is what makes averaging over epochs available.
constexpr Offer kEkg{.ekg = true};
constexpr Offer kStagedEkg{.staged = true, .ekg = true};

using dialogstates::Enabled;
using dialogstates::State;
// The averagings with the window fields, then the displays, the bar row, the line row, the decimals and the
// flash box.
std::string States(uitest::DialogDriver& d) {
  // Seven groups separated by spaces. "C_ EEE C-- EEE eee ee _" reads: time window chosen and
  // epochs unavailable, the window row enabled, bar chosen among the three displays, the bar row
  // enabled, the line row and decimals disabled, the flash box unavailable. The braces build a
  // string from single characters; adding the characters directly would sum their codes.
  return std::string{State(d, E::kOverWindow), State(d, E::kOverEpochs), ' '} +
         Enabled(d, {E::kWindowLabel, E::kWindow, E::kRefresh}) + ' ' +
         std::string{State(d, E::kBar), State(d, E::kLine), State(d, E::kDigital), ' '} +
         Enabled(d, {E::kBarScaleLabel, E::kBarMin, E::kBarIncrement}) + ' ' +
         Enabled(d, {E::kLineScaleLabel, E::kLineMin, E::kLineIncrement}) + ' ' +
         Enabled(d, {E::kDecimalsLabel, E::kDecimals}) + ' ' + State(d, E::kFlash);
}

// What OK gave back of the analysis and the display.
struct Given {
  // Averaging is 0 over a time window and 1 over epochs; display is 0 for bar, 1 for line and 2
  // for the digital read-out. Window and refresh come back as 60 and 60 when epochs are averaged,
  // whatever was typed.
  int averaging, window, refresh, display;
  // Holds both scales, whichever display was chosen, so a comparison also shows what became of the
  // scale that is not in use.
  tagDLGYSCALES scales;
  // Decimals come back as 2 unless the read-out is chosen, and flash as 0 unless the dialog runs
  // in observer mode.
  int decimals, flash;
  // Compares member by member and so needs an equality on tagDLGYSCALES too; the scale values must
  // match exactly, without a tolerance.
  bool operator==(const Given&) const = default;
};
// Lets a failed EXPECT_EQ print readable settings instead of raw bytes. It has to stay in the
// namespace of Given, or the test library will not find it.
std::ostream& operator<<(std::ostream& out, const Given& g) {
  const tagDLGYSCALES& s = g.scales;
  return out << "averaging " << g.averaging << " window " << g.window << "/" << g.refresh << " display " << g.display
             << " bar " << s.dBarYMin << ".." << s.dBarYMax << "/" << s.nBarYIncrement << " line " << s.dLineYMin
             << ".." << s.dLineYMax << "/" << s.nLineYIncrement << " decimals " << g.decimals << " flash " << g.flash;
}
// Bar minimum, maximum and increment, then the same for the line. A display that is not chosen
// gives back its half of these values: the stored {40, 140, 10, 50, 160, 15} becomes {30, 150, 20,
// 50, 160, 15} for a line graph, and both halves rest for the read-out.
constexpr tagDLGYSCALES kResting{30, 150, 20, 30, 150, 20};

// Each test opens the dialog through Run, acts on it in a script while it is modal, and reads the
// getters afterwards. The dialog object is therefore a member that outlives DoModal and is
// replaced by the next Run.
class HeartRateDialog : public settingsdialogtest::SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    // A fatal failure here keeps the test body from running, so no test goes on without a
    // workspace.
    ASSERT_NE(StartOn(settingsdialogtest::kStaged), nullptr);
  }
  void TearDown() override {
    // The start modes are static state of the application class and would carry over into the next
    // test, so they are reset even for tests that never set them.
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    SettingsDialogTest::TearDown();
  }
  // The settings of a new graph, with the changes.
  static tagECGARGS Stored(const std::function<void(tagECGARGS&)>& change = nullptr) {
    // The scales differ from kResting in each value, and the 4 decimals from the 2 that come back
    // when unused. A test can thus tell a value that was kept from one that was reset.
    tagECGARGS a;
    a.strName = "Puls";
    a.scales = {40, 140, 10, 50, 160, 15};
    a.nDecimals = 4;
    // An empty std::function throws when it is called, and cases without changes pass nullptr.
    if (change) change(a);
    return a;
  }
  // Runs the dialog over the manager with the stored settings and the script; its result.
  INT_PTR Run(CSigFileManager& manager, const tagECGARGS& a, const Script& script) {
    // The script has to be registered before DoModal, which returns only once the dialog has
    // ended.
    uitest::OnDialog(E::IDD, script);
    const tagDLGYSCALES& y = a.scales;
    // Assigned before DoModal, so a script may already use `dialog`. The constructor takes a long
    // row of plain numbers by position; two swapped ones would still compile.
    dialog =
        std::make_unique<E>(nullptr, a.nGraphIndex, &manager, a.strName, a.nMontageIndex, a.nChannelIndex, a.nAveraging,
                            a.nWindowLength, a.nStep, a.nDisplayType, y.dBarYMin, y.dBarYMax, y.nBarYIncrement,
                            y.dLineYMin, y.dLineYMax, y.nLineYIncrement, a.nDecimals, a.bFlash, a.crColor,
                            a.bLargeTWave, a.bExcludeRR, a.alarm.dAmax, a.alarm.dAmin, a.alarm.nT1, a.alarm.nT2);
    return dialog->DoModal();
  }
  // Meant for after a Run that ended with IDOK; the member order of Given and of its scales has to
  // match the order of the getters here.
  Given GivenNow() const {
    return {dialog->GetAveragingMode(),
            dialog->GetWindowLength(),
            dialog->GetRefreshRate(),
            dialog->GetDisplayType(),
            {dialog->GetBarYMin(), dialog->GetBarYMax(), dialog->GetBarYIncrement(), dialog->GetLineYMin(),
             dialog->GetLineYMax(), dialog->GetLineYIncrement()},
            dialog->GetDecimals(),
            dialog->GetFlashEnabled()};
  }
  std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    // Each case compares only its own messages, so the loop relies on TakeShown handing over just
    // the boxes since the last call.
    for (const Box& box : TakeShown()) {
      EXPECT_EQ(box.icon, 'S') << box.text;
      texts.push_back(box.text);
    }
    return texts;
  }
  // A recording whose "EKG" channels differ by montage: the recording montage "Rec" has EKG and V1, "Herz"
  // has V1 and EKG after an EEG channel, "Ohne" has none.
  CSigFileManager& ManagerWithMontages() {
    // V1 shares the 8 with the channel named EKG, while C3 has a 1. That makes V1 one of the "EKG"
    // channels although its name does not say so.
    const modulekit::SignalShape shape = [](nativerecording::SignalSpec& signal) {
      signal.channels = {{"C3", 1, modulekit::kRate}, {"EKG", 8, modulekit::kRate}, {"V1", 8, modulekit::kRate}};
      // In "Herz" V1 comes before EKG and C3 before both, so a place in the dialog's channel list
      // is not a place in the montage. A mix-up of the two shows up in the test.
      signal.montages = {{"Herz", {{"C3", "C3"}, {"V1", "V1"}, {"EKG", "EKG"}}}, {"Ohne", {{"C3", "C3"}}}};
    };
    modulekit::KitRecording written(folder / "MONTAGES.SIG", {{60, 0}}, modulekit::PerSecond({}), -1, {}, {}, shape);
    // EXPECT and not ASSERT, because ASSERT leaves the function with a plain return, which does
    // not compile where a reference must be returned.
    EXPECT_TRUE(written.IsWritten());
    // The fixture keeps the manager, so the returned reference stays valid until `other` is
    // replaced or the test ends.
    other = std::make_unique<CSigFileManager>();
    EXPECT_EQ(other->Open(FALSE, written.GetPath().c_str(), TRUE), 1);
    return *other;
  }

  // Null until the first Run.
  std::unique_ptr<E> dialog;
};

TEST_F(HeartRateDialog, TheAveragingsTheRecordingAllowsAndTheDisplaysFields) {
  struct Case {
    const char* what;
    Offer offer;
    std::function<void(tagECGARGS&)> stored;
    std::string states;
  };
  // A new graph on a staged recording opens with neither averaging chosen; without staging the
  // time window is preselected. The third case stores epochs for an unstaged recording and falls
  // back to the time window, giving "C_" where the staged one gives "-C". The last stores a
  // flashing read-out, yet the flash box stays "_" because the application is not in observer
  // mode.
  const Case cases[] = {
      {"new with staging", kStagedEkg, nullptr, "-- eEE --- eee eee ee _"},
      {"new without staging", kEkg, nullptr, "C_ EEE --- eee eee ee _"},
      {"stored over epochs without staging", kEkg, [](tagECGARGS& a) { a.nAveraging = 1, a.nDisplayType = 0; },
       "C_ EEE C-- EEE eee ee _"},
      {"stored over epochs", kStagedEkg, [](tagECGARGS& a) { a.nAveraging = 1, a.nDisplayType = 1; },
       "-C eee -C- eee EEE ee _"},
      {"stored read-out that flashes, not observing", kStagedEkg,
       [](tagECGARGS& a) { a.nAveraging = 0, a.nDisplayType = 2, a.bFlash = 1; }, "C- EEE --C eee eee EE _"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The controls exist only while the dialog is open, so the script takes the states down and
    // the comparison follows after it has closed.
    std::string states;
    Run(ManagerOn(c.offer), Stored(c.stored), [&](uitest::DialogDriver& d) {
      states = States(d);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(states, c.states);
  }
}

TEST_F(HeartRateDialog, OkTestsInOrderAndGivesBackWhatTheAveragingAndDisplayUse) {
  // Captures by value, since the returned script runs long after `id` and `value` have gone. The
  // pointer itself stays good because the callers pass string literals.
  const auto text = [](int id, const char* value) -> Script {
    return [=](uitest::DialogDriver& d) { d.SetText(id, value); };
  };
  struct Case {
    const char* what;
    Offer offer;
    std::function<void(tagECGARGS&)> stored;
    Script before;                   // before the first OK
    refusalsteps::Refusals refused;  // each refusal, and what mends it before the next OK
    Given given;
  };
  // Several wrong values are entered together, so the sequence of refusals proves the order of the
  // tests: window 4 is refused before refresh 0. Both values may go up to 86400, the seconds of a
  // day, so 86401 is refused. With epochs chosen the emptied fields are still tested, yet 60 and
  // 60 come back instead of the typed 5 and 1. In the bar case the first mend sets the maximum to
  // 40, equal to the minimum, which provokes the second refusal; 41 passes.
  const Case cases[] = {
      {"window and refresh over a time window",
       kEkg,
       [](tagECGARGS& a) { a.nDisplayType = 1; },
       [](uitest::DialogDriver& d) { d.SetText(E::kWindow, "4"), d.SetText(E::kRefresh, "0"); },
       {{kWindowTooShort, text(E::kWindow, "5")}, {kNoRefresh, text(E::kRefresh, "1")}},
       {0, 5, 1, 1, {30, 150, 20, 50, 160, 15}, 2, 0}},
      {"window and refresh beyond a day, which the module would not read back",
       kEkg,
       [](tagECGARGS& a) { a.nDisplayType = 1; },
       [](uitest::DialogDriver& d) { d.SetText(E::kWindow, "86401"), d.SetText(E::kRefresh, "90000"); },
       {{kWindowTooShort, text(E::kWindow, "86400")}, {kNoRefresh, text(E::kRefresh, "86400")}},
       {0, 86400, 86400, 1, {30, 150, 20, 50, 160, 15}, 2, 0}},
      {"window and refresh emptied before averaging over epochs",
       kStagedEkg,
       [](tagECGARGS& a) { a.nDisplayType = 0; },
       [](uitest::DialogDriver& d) { d.SetText(E::kWindow, ""), d.SetText(E::kRefresh, ""), d.Click(E::kOverEpochs); },
       {{kWindowTooShort, text(E::kWindow, "5")}, {kNoRefresh, text(E::kRefresh, "1")}},
       {1, 60, 60, 0, {40, 140, 10, 30, 150, 20}, 2, 0}},
      {"a new graph with staging",
       kStagedEkg,
       nullptr,
       nullptr,
       {{kNoAveraging, [](uitest::DialogDriver& d) { d.Click(E::kOverWindow); }},
        {kNoDisplay, [](uitest::DialogDriver& d) { d.Click(E::kBar); }}},
       {0, 60, 60, 0, {40, 140, 10, 30, 150, 20}, 2, 0}},
      {"from the bar to the line graph",
       kEkg,
       [](tagECGARGS& a) { a.nDisplayType = 0; },
       [](uitest::DialogDriver& d) { d.Click(E::kLine), d.SetText(E::kLineMax, "180.5"); },
       {},
       {0, 60, 60, 1, {30, 150, 20, 50, 180.5, 15}, 2, 0}},
      {"bar scale",
       kEkg,
       [](tagECGARGS& a) { a.nDisplayType = 0; },
       [](uitest::DialogDriver& d) { d.SetText(E::kBarIncrement, ""); },
       {{kNoBarScale, [](uitest::DialogDriver& d) { d.SetText(E::kBarIncrement, "5"), d.SetText(E::kBarMax, "40"); }},
        {kMaxNotAbove, text(E::kBarMax, "41")}},
       {0, 60, 60, 0, {40, 41, 5, 30, 150, 20}, 2, 0}},
      {"read-out, not observing",
       kEkg,
       [](tagECGARGS& a) { a.nDisplayType = 1, a.bFlash = 1; },
       [](uitest::DialogDriver& d) { d.Click(E::kDigital), d.SetText(E::kDecimals, "11"); },
       {{kDecimalsOutside, text(E::kDecimals, "10")}},
       {0, 60, 60, 2, kResting, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const INT_PTR result = Run(ManagerOn(c.offer), Stored(c.stored), [&](uitest::DialogDriver& d) {
      refusalsteps::GiveInput(d, c.before, c.refused, shown);
    });
    // Checked before the result, so a wrong sequence of messages is reported even if the dialog
    // did not end with OK.
    EXPECT_EQ(ShownTexts(), refusalsteps::TextsOf(c.refused));
    // Without OK the getters hold nothing worth comparing, so the test stops here.
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(GivenNow(), c.given);
  }
}

TEST_F(HeartRateDialog, InObserverModeTheReadOutFlashesAsStoredUntilChangedAndTheAlarmLimitsCanBeEdited) {
  // Set before the dialog opens; the flash box and the alarm button depend on it.
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  CSigFileManager& manager = ManagerOn(kEkg);
  std::vector<std::string> states;
  HWND recorded = nullptr;
  const INT_PTR result =
      Run(manager, Stored([](tagECGARGS& a) { a.nDisplayType = 0, a.bFlash = 1; }), [&](uitest::DialogDriver& d) {
        // The stored display is the bar graph, so the flash box comes into use only with this
        // click and then shows the stored 1.
        d.Click(E::kDigital);
        states.push_back(States(d));
        // This change is dropped by the detour over the line graph: back on the read-out the box
        // is checked again, as the second recorded state shows. Only the later click, made just
        // before OK, turns the flashing off.
        d.Click(E::kFlash);
        d.Click(E::kLine);
        d.Click(E::kDigital);
        states.push_back(States(d));
        d.Click(E::kFlash);
        // Registered before the alarm button is clicked, because that click returns only after the
        // alarm dialog has closed.
        uitest::OnDialog(CDlgModAlarmEdit::IDD, [&](uitest::DialogDriver& a) {
          // While the alarm dialog is open, the settings dialog must name it as its open dialog. A
          // mismatch leaves null here and fails the check after the run.
          recorded = dialog->GetOpenDialog() == a.Handle() ? a.Handle() : nullptr;
          a.SetText(CDlgModAlarmEdit::kAmax, "120.0");
          a.SetText(CDlgModAlarmEdit::kAmin, "40.0");
          a.SetText(CDlgModAlarmEdit::kT1, "7");
          a.SetText(CDlgModAlarmEdit::kT2, "0");
          a.Click(IDOK);
        });
        d.Click(E::kAlarm);
        states.push_back(dialog->GetOpenDialog() == nullptr ? "closed" : "open");
        d.Click(IDOK);
      });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(states, (std::vector<std::string>{"C_ EEE --C eee eee EE C", "C_ EEE --C eee eee EE C", "closed"}));
  EXPECT_NE(recorded, nullptr);
  EXPECT_EQ(dialog->GetFlashEnabled(), 0);
  EXPECT_EQ(dialog->GetAlarmMax(), 120);
  EXPECT_EQ(dialog->GetAlarmMin(), 40);
  EXPECT_EQ(dialog->GetAlarmT1(), 7);
  EXPECT_EQ(dialog->GetAlarmT2(), 0);

  // Closing the dialog closes the alarm-limit dialog over it first, and its limits are not taken.
  const INT_PTR closed = Run(manager, Stored(), [&](uitest::DialogDriver& d) {
    // Copied into the inner script, which sends this window WM_CLOSE from within the alarm dialog.
    // Neither script ends the alarm dialog itself, so Run returns only if closing the settings
    // dialog takes it down too.
    const HWND settings = d.Handle();
    uitest::OnDialog(CDlgModAlarmEdit::IDD, [settings](uitest::DialogDriver& a) {
      a.SetText(CDlgModAlarmEdit::kAmax, "1.0");
      ::SendMessage(settings, WM_CLOSE, 0, 0);
    });
    d.Click(E::kAlarm);
  });
  EXPECT_EQ(closed, IDCANCEL);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());

  // Outside observer mode the limits stay as given.
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  // Starts as true so that the check fails if the script never runs.
  bool alarmEnabled = true;
  Run(manager, Stored([](tagECGARGS& a) {
        a.nDisplayType = 0, a.alarm = {90, 50, 3, 4};
      }),
      [&](uitest::DialogDriver& d) {
        alarmEnabled = d.IsEnabled(E::kAlarm);
        d.Click(E::kAlarm);
        d.Click(IDOK);
      });
  EXPECT_FALSE(alarmEnabled);
  EXPECT_EQ(dialog->GetAlarmMax(), 90);
  EXPECT_EQ(dialog->GetAlarmT2(), 4);
}

TEST_F(HeartRateDialog, AnotherMontageListsItsEkgChannelsAndOkGivesBackTheChosenOnes) {
  CSigFileManager& manager = ManagerWithMontages();
  int* herz = nullptr;
  int count = 0;
  manager.FindChannelsOfType(1, "EKG", &count, &herz);
  // Has to be fatal, as the next line reads the first element.
  ASSERT_EQ(count, 2);
  // Montage 1 is "Herz", whose first "EKG" channel is V1 because C3 does not count. This number is
  // what GetChannel must return, rather than the list position 0.
  const int v1 = herz[0];
  std::vector<std::vector<CString>> lists;
  std::vector<int> selections;
  std::vector<std::string> names;
  const auto look = [&](uitest::DialogDriver& d) {
    lists.push_back(d.Items(E::kChannels));
    selections.push_back(d.Selection(E::kChannels));
    names.emplace_back(d.Text(E::kName).GetString());
  };
  Run(manager, Stored([](tagECGARGS& a) { a.nDisplayType = 0, a.bLargeTWave = 1; }), [&](uitest::DialogDriver& d) {
    look(d);
    EXPECT_EQ(d.Items(E::kMontages), (std::vector<CString>{"Rec", "Herz", "Ohne"}));
    d.SetText(E::kName, "Herz und Puls");
    // "Ohne" has no such channel: the list becomes empty, the selection -1, and OK is refused with
    // kNoChannel while the dialog stays open.
    d.Select(E::kMontages, 2);
    look(d);
    // The answer to the message box has to be waiting before OK is clicked, since the box appears
    // during the click.
    Answer(KVID_OK);
    d.Click(IDOK);
    d.Select(E::kMontages, 1);
    look(d);
    // Large T wave was stored as 1, so this click turns it off; the next one turns the RR
    // exclusion on from 0.
    d.Click(E::kLargeTWave);
    d.Click(E::kExcludeNoisyRR);
    d.Click(IDOK);
  });
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{kNoChannel});
  EXPECT_EQ(lists, (std::vector<std::vector<CString>>{{"EKG", "V1"}, {}, {"V1", "EKG"}}));
  EXPECT_EQ(selections, (std::vector<int>{0, -1, 0}));
  // The typed name survives the montage changes and the refused OK.
  EXPECT_EQ(names, (std::vector<std::string>{"Puls", "Herz und Puls", "Herz und Puls"}));
  EXPECT_EQ(dialog->GetMontageIndex(), 1);
  EXPECT_EQ(dialog->GetChannel(), v1);
  EXPECT_EQ(dialog->GetMontageName(), CString("Herz"));
  EXPECT_EQ(dialog->GetChannelName(), CString("V1"));
  EXPECT_EQ(dialog->GetLargeTWave(), 0);
  EXPECT_EQ(dialog->GetExcludeNoisyRR(), 1);

  // A stored montage and channel are chosen again; a montage number the recording lacks gives the first.
  for (const auto& [montage, channel, shown] : {std::tuple{1, v1, "V1"}, std::tuple{7, 0, "EKG"}}) {
    CString chosen;
    Run(manager, Stored([&, montage = montage, channel = channel](tagECGARGS& a) {
          a.nMontageIndex = montage, a.nChannelIndex = channel;
        }),
        [&](uitest::DialogDriver& d) {
          // With no selection the -1 becomes a huge index, and at() throws instead of reading
          // outside the list.
          chosen = d.Items(E::kChannels).at(static_cast<size_t>(d.Selection(E::kChannels)));
          d.Click(IDCANCEL);
        });
    EXPECT_EQ(chosen, CString(shown));
  }
}

TEST_F(HeartRateDialog, ANewGraphShowsTheModulesNameAndHelpOpensItsTopic) {
  CModule* made = nullptr;
  ASSERT_EQ(CreateModule(&made, 2), 0);
  std::unique_ptr<CModule> module(made);
  module->SetDefaults();
  // Here the module builds the dialog itself, so the fixture's `dialog` stays null and the name
  // must be read within the script.
  module->SetSigFileManager(&ManagerOn(kEkg));
  CString shown;
  const dialogtest::HelpRecorder help({{"IDD_DEDMODULE_ECG", 174}});
  uitest::OnDialog(E::IDD, [&](uitest::DialogDriver& d) {
    shown = d.Text(E::kName);
    d.Click(E::kHelp);
    ::SendMessage(d.Handle(), WM_HELP, 0, 0);
    d.Click(IDCANCEL);
  });
  // The result is 1 even though the script cancels the dialog.
  EXPECT_EQ(module->EditSettings(-1, 0), 1);
  EXPECT_EQ(shown, CString("Herzrate"));
  // Two entries, one from the help button and one from WM_HELP, which must both lead to the same
  // topic.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{174, 174}));
}

}  // namespace ecgdialogtest
