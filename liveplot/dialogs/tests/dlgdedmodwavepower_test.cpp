// The spectral function graph's settings dialog as a person fills it in: the spectral calculation groups of
// a recording and their functions, one or two waveforms, moving functions with the graph's name following
// waveform 1, the 24 places of a waveform, another group, the combination and its picture, the tests of OK
// in their order and what OK gives back, the name check, the alarm-limit dialog in observer mode, and help.
#include "liveplot/dialogs/dlgdedmodwavepower.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphdialogtest.h"
#include "refusalsteps.h"
#include "settingsdialogtest.h"
#include "liveplot/dialogs/dlgmodalarm.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/shell/liveplotapp.h"
#include "modulekit.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace spectraldialogtest {

using dialogtest::Box;
using graphdialogtest::Rows;
using graphdialogtest::SelectRows;
using graphdialogtest::Titles;
using S = CDlgDedModSpectral;
using Script = uitest::DialogScript;
using Lines = std::vector<std::string>;

// Compared byte for byte with the messages shown, down to the full stop: kNoWave1 has none and
// kNoWave2 has one.
constexpr char kNoName[] = "Es wurde kein Diagrammname eingegeben.";
constexpr char kNameTaken[] = "Der Diagrammname ist identisch mit dem eines bereits bestehenden Diagramms";
constexpr char kNoGroup[] = "Spektralfunktionsgruppe ist nicht ausgew\344hlt.";
constexpr char kNoWave1[] = "Eigenschaft von Wellenform 1 nicht ausgew\344hlt";
constexpr char kNoWave2[] = "Eigenschaft von Wellenform 2 nicht ausgew\344hlt.";
constexpr char kMaxNotAbove[] = "Der Y-Skala Minimumwert muss kleiner sein als der Y-Skala Maximumwert.";
constexpr char kDecimalsOutside[] = "Anzahl der Dezimalstellen muss ein Wert zwischen 0 und 10 sein.";
constexpr char kNoDisplay[] = "Anzeigestil ist nicht ausgew\344hlt.";
// The id shared by the three groups the dialog offers; the annotation group in ManagerWithGroups
// carries a different one and must not be listed.
constexpr char kSpectral[] = "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f";
// The groups' entries in the group list.
constexpr int kSpektrum = 0, kOnlyDuration = 1, kMany = 2;

// The dialog and its controls painted again at once.
void Repaint(uitest::DialogDriver& d) {
  // Invalidate only marks a window for painting, and UpdateWindow then paints it at once without
  // waiting for the message loop. Marking the dialog does not mark its child windows, so the three
  // combination buttons and the picture are handled one by one.
  CWnd* window = CWnd::FromHandle(d.Handle());
  window->Invalidate();
  window->UpdateWindow();
  for (int id : {S::kSum, S::kDifference, S::kRatio, S::kPicture}) {
    CWnd* control = window->GetDlgItem(id);
    control->Invalidate();
    control->UpdateWindow();
  }
}

// The settings a dialog is constructed with.
struct Stored {
  // The defaults describe a new graph that has not been set up; Configured fills in one that has.
  CString name = "Spektralfunktion 1";
  // The number the recording gives the group, not its place in the dialog's list; the tests take
  // it from `numbers`.
  int group = 0;  // offered-group number
  // 1 for one waveform, 0 for two.
  int single = 1;
  // Function numbers in the order chosen. They count from 1, because 0 is the property "Duration",
  // which the dialog does not offer: in "Spektrum" 1 is Delta and 4 is Beta.
  std::vector<int> wave1, wave2;
  // With display -1 no display is chosen, so a test that starts from the defaults has to pick one
  // before OK can succeed. Combination 0 is the sum and 1 the difference.
  int power = 0, combination = 0, display = -1;
  tagDLGYSCALES scales{0, 10, 20, 0, 10, 20};
  // Not the 2 that comes back when the read-out is not chosen, so a reset shows.
  int decimals = 4, flash = 0;
  tagALARMLIMITS alarm;
  int configured = 0;
  // The graph's place in the workspace, which exempts its own name from the name check; -1 stands
  // for a new graph, which has no name of its own yet.
  int graph = -1;
};

// A test first makes a recording, which also fills `numbers`, then runs the dialog with Stored
// settings and reads the getters of the kept dialog object.
class SpectralDialog : public settingsdialogtest::SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    // Kept because the name check needs other graphs, which its test adds to this workspace.
    workspace = StartOn(settingsdialogtest::kStaged);
    ASSERT_NE(workspace, nullptr);
  }
  void TearDown() override {
    // The modes are static and would otherwise reach the next test.
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    SettingsDialogTest::TearDown();
  }
  // A recording with an annotation group and three spectral calculation groups: "Spektrum" (Duration,
  // Delta, Theta, Alpha, Beta), "Nur Dauer" (Duration) and "Viele" (Duration, then F01 to F25). The offered
  // numbers of the spectral groups go into `numbers`.
  CSigFileManager& ManagerWithGroups() {
    std::vector<nativerecording::GroupSpec> groups = {{"99E65CBA-9E82-417A-90A7-B398116464A2", "Anmerkung", 3, 0, 7, 0},
                                                      {kSpectral, "Spektrum", 3, 0, 7, 1},
                                                      {kSpectral, "Nur Dauer", 3, 0, 7, 1},
                                                      {kSpectral, "Viele", 3, 0, 7, 1}};
    // Puts "Duration" in front of the given properties, which is why the functions themselves
    // count from 1. An item given no properties makes a group without any function to choose.
    const auto item = [](int group, std::vector<std::pair<CString, CString>> properties) {
      // The event starts at sample 0 and its end is inclusive, hence the minus 1 after 30 records.
      nativerecording::ItemSpec event{group, 0, 30 * modulekit::kSamplesRecord - 1, "E"};
      event.properties = {{"Duration", "7680"}};
      event.properties.insert(event.properties.end(), properties.begin(), properties.end());
      return event;
    };
    std::vector<std::pair<CString, CString>> many;
    // Two digits throughout, so each name is three characters long; a later test relies on that
    // when it cuts the last name off the joined list.
    for (int f = 1; f <= 25; ++f) many.push_back({CString(f < 10 ? "F0" : "F") + std::to_string(f).c_str(), "1"});
    // The items name their group by its place in `groups` plus two: 3 is "Spektrum" at place 1, 4
    // is "Nur Dauer" and 5 is "Viele". A group inserted before them shifts these numbers.
    const std::vector<nativerecording::ItemSpec> items = {
        item(3, {{"Delta", "1"}, {"Theta", "2"}, {"Alpha", "3"}, {"Beta", "4"}}), item(4, {}), item(5, many)};
    modulekit::KitRecording written(folder / "SPECTRAL.SIG", {{60, 0}}, modulekit::PerSecond({}), -1, groups, items);
    EXPECT_TRUE(written.IsWritten());
    other = std::make_unique<CSigFileManager>();
    EXPECT_EQ(other->Open(FALSE, written.GetPath().c_str(), TRUE), 1);
    int count = 0;
    UINT* offered = nullptr;
    other->FindSleepFeatureGroups("", &count, &offered);
    // Copied in the order found, so that kSpektrum, kOnlyDuration and kMany serve as indexes into
    // `numbers` as well as into the dialog's list.
    numbers.assign(offered, offered + count);
    return *other;
  }
  INT_PTR Run(CSigFileManager& manager, const Stored& s, const Script& script) {
    uitest::OnDialog(S::IDD, script);
    const tagDLGYSCALES& y = s.scales;
    // The functions go in as a count and a pointer for each waveform. The pointers lead into the
    // vectors of `s`, which live until Run returns and so through the whole of DoModal, even when
    // the caller passes a temporary.
    dialog = std::make_unique<S>(nullptr, s.graph, &manager, s.name, s.group, s.single,
                                 static_cast<int>(s.wave1.size()), static_cast<int>(s.wave2.size()), s.wave1.data(),
                                 s.wave2.data(), RGB(1, 2, 3), s.power, s.combination, "uV", s.display, y.dBarYMin,
                                 y.dBarYMax, y.nBarYIncrement, y.dLineYMin, y.dLineYMax, y.nLineYIncrement, s.decimals,
                                 s.flash, s.alarm.dAmax, s.alarm.dAmin, s.alarm.nT1, s.alarm.nT2, s.configured);
    return dialog->DoModal();
  }
  // A configured graph of group "Spektrum" with the functions.
  Stored Configured(std::vector<int> wave1, std::vector<int> wave2 = {}, int single = 1) const {
    Stored s;
    // Needs ManagerWithGroups to have run; with `numbers` still empty, at() throws.
    s.group = static_cast<int>(numbers.at(kSpektrum));
    s.wave1 = std::move(wave1);
    s.wave2 = std::move(wave2);
    s.single = single;
    // The line graph, so that the test for a display passes and a case can concentrate on
    // something else.
    s.display = 1;
    s.configured = 1;
    return s;
  }
  std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    // Relies on TakeShown handing over only the boxes since the last call, as the cases in a loop
    // are compared one by one.
    for (const Box& box : TakeShown()) {
      EXPECT_EQ(box.icon, 'S') << box.text;
      texts.push_back(box.text);
    }
    return texts;
  }
  static std::vector<int> Selected(uitest::DialogDriver& d, int id) {
    std::vector<int> rows;
    const HWND list = ::GetDlgItem(d.Handle(), id);
    // Asks the list control itself, row by row, for the selected state; the result is in ascending
    // order and empty when nothing is selected.
    for (int r = 0; r < static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); ++r)
      if (::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED) & LVIS_SELECTED)
        rows.push_back(r);
    return rows;
  }
  // The four lists' lines, each list's lines joined by ",", the lists by " | ".
  static std::string Lists(uitest::DialogDriver& d) {
    // An empty list leaves nothing between its separators, so four empty lists give " |  |  | ".
    std::string text;
    for (int id : {S::kAvailable1, S::kChosen1, S::kAvailable2, S::kChosen2}) {
      if (id != S::kAvailable1) text += " | ";
      std::string lines;
      for (const std::string& row : Rows(d, id, 1)) lines += (lines.empty() ? "" : ",") + row;
      text += lines;
    }
    return text;
  }

  CLPWorkspace* workspace = nullptr;
  std::vector<UINT> numbers;
  std::unique_ptr<S> dialog;
};

TEST_F(SpectralDialog, WhatItShowsOfTheRecordingsGroupsAndTheStoredFunctions) {
  CSigFileManager& manager = ManagerWithGroups();
  // Three of the four groups: the annotation group is left out. It is fatal because Configured
  // reads from `numbers`.
  ASSERT_EQ(numbers.size(), 3u);
  struct Case {
    const char* what;
    Stored stored;
    std::string lists;
    // The first selected row of each list, or -1 for none.
    std::vector<int> selected;  // line selections of the four lists
    std::string waves;          // the two waveform radios
    bool wave2Enabled;
    std::string chosenTitle;
  };
  // Group 77 does not exist, so the dialog falls back to the first group. Function 3 is kept and
  // shown as Alpha, while 9 is dropped because "Spektrum" ends at 4.
  Stored lost = Configured({3, 9}, {}, 1);
  lost.group = 77;
  // Chosen functions keep their stored order, so {2, 1} shows "Theta,Delta", while the available
  // ones stay in the recording's order. With two functions the title of the chosen list becomes
  // "Durchschnittliche Qual."; with one or none it is "Funktion". In one-waveform mode the stored
  // functions of waveform 2 still appear, but its controls are disabled and its lists have no
  // selection.
  const Case cases[] = {
      {"new",
       Stored{},
       "Delta,Theta,Alpha,Beta |  | Delta,Theta,Alpha,Beta | ",
       {0, -1, -1, -1},
       "C-",
       false,
       "Funktion"},
      {"one waveform with functions in both",
       Configured({2, 1}, {4}, 1),
       "Alpha,Beta | Theta,Delta | Delta,Theta,Alpha | Beta",
       {0, 0, -1, -1},
       "C-",
       false,
       "Durchschnittliche Qual."},
      {"two waveforms",
       Configured({3}, {4, 1}, 0),
       "Delta,Theta,Beta | Alpha | Theta,Alpha | Beta,Delta",
       {0, 0, 0, 0},
       "-C",
       true,
       "Funktion"},
      {"a group the recording lacks: the first, its functions kept",
       lost,
       "Delta,Theta,Beta | Alpha | Delta,Theta,Alpha,Beta | ",
       {0, 0, -1, -1},
       "C-",
       false,
       "Funktion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lists, waves, title;
    std::vector<int> selected;
    std::vector<CString> groups;
    bool wave2 = false;
    int group = -1;
    CString name;
    Run(manager, c.stored, [&](uitest::DialogDriver& d) {
      lists = Lists(d);
      for (int id : {S::kAvailable1, S::kChosen1, S::kAvailable2, S::kChosen2}) {
        const std::vector<int> rows = Selected(d, id);
        selected.push_back(rows.empty() ? -1 : rows.front());
      }
      waves = {d.CheckState(S::kOneWave) == BST_CHECKED ? 'C' : '-',
               d.CheckState(S::kTwoWaves) == BST_CHECKED ? 'C' : '-'};
      // True only if all three controls are enabled. The case with two waveforms therefore checks
      // each of them, but a false result does not tell which one is disabled.
      wave2 = d.IsEnabled(S::kAvailable2) && d.IsEnabled(S::kAdd2) && d.IsEnabled(S::kDifference);
      title = Titles(d, S::kChosen1, 1).front();
      groups = d.Items(S::kGroups);
      group = d.Selection(S::kGroups);
      name = d.Text(S::kName);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(lists, c.lists);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(waves, c.waves);
    EXPECT_EQ(wave2, c.wave2Enabled);
    EXPECT_EQ(title, c.chosenTitle);
    EXPECT_EQ(groups, (std::vector<CString>{"Spektrum", "Nur Dauer", "Viele"}));
    EXPECT_EQ(group, kSpektrum);
    EXPECT_EQ(name, c.stored.name);
  }
}

TEST_F(SpectralDialog, WithoutASpectralGroupThereIsNothingToChooseAndOkAsksForAGroup) {
  CSigFileManager& manager = ManagerOn(settingsdialogtest::kStaged);
  std::string lists;
  std::vector<CString> groups;
  int checked = 0;
  bool focused = false;
  const INT_PTR result = Run(manager, Stored{}, [&](uitest::DialogDriver& d) {
    lists = Lists(d);
    groups = d.Items(S::kGroups);
    // An unchecked button counts 0, so the sum is 0 only if neither waveform button is checked.
    checked = d.CheckState(S::kOneWave) + d.CheckState(S::kTwoWaves);
    focused = ::GetFocus() == ::GetDlgItem(d.Handle(), S::kName);
    // The name is emptied while the group is missing as well; the first message is about the name,
    // so that test comes first.
    d.SetText(S::kName, "");
    Answer(KVID_OK);
    d.Click(IDOK);
    d.SetText(S::kName, "Theta");
    Answer(KVID_OK);
    d.Click(IDOK);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(lists, " |  |  | ");
  EXPECT_TRUE(groups.empty());
  EXPECT_EQ(checked, BST_UNCHECKED);
  EXPECT_TRUE(focused);
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{kNoName, kNoGroup}));
}

TEST_F(SpectralDialog, MovingFunctionsNamesTheGraphAfterWaveformOneAndAnotherGroupEmptiesBoth) {
  CSigFileManager& manager = ManagerWithGroups();
  std::vector<std::string> seen;
  // One line per step: the four lists, the title of waveform 1's chosen list and the graph's name,
  // separated by " # ".
  const auto look = [&](uitest::DialogDriver& d) {
    seen.push_back(Lists(d) + " # " + Titles(d, S::kChosen1, 1).front() + " # " + d.Text(S::kName).GetString());
  };
  Run(manager, Stored{}, [&](uitest::DialogDriver& d) {
    // Rows 1 and 3 are Theta and Beta. Once they are added the name becomes Theta, the first
    // function of waveform 1.
    SelectRows(d, S::kAvailable1, {1, 3});
    d.Click(S::kAdd1);
    look(d);
    // Nothing selected: nothing moves and the name stays.
    SelectRows(d, S::kChosen1, {});
    // A typed name lasts only until the functions of waveform 1 really change: the remove without
    // a selection keeps it, and the next one, which takes Theta away, replaces it with "Beta".
    d.SetText(S::kName, "Eigen");
    d.Click(S::kRemove1);
    look(d);
    SelectRows(d, S::kChosen1, {0});
    d.Click(S::kRemove1);
    look(d);
    // This takes the last function away, and the name returns to the one the dialog was opened
    // with.
    SelectRows(d, S::kChosen1, {0});
    d.Click(S::kRemove1);
    look(d);
    // Waveform 2 does not name the graph.
    d.Click(S::kTwoWaves);
    // Fills waveform 2 first, so that its Delta and Theta are there to be emptied by the change of
    // group.
    SelectRows(d, S::kAvailable2, {0, 1});
    d.Click(S::kAdd2);
    SelectRows(d, S::kAvailable1, {2});
    d.Click(S::kAdd1);
    // Typed after Alpha has named the graph, to show that a change of group empties both waveforms
    // but leaves the name alone.
    d.SetText(S::kName, "Eigen");
    look(d);
    d.Select(S::kGroups, kMany);
    look(d);
    d.Click(IDCANCEL);
  });
  const std::string many =
      "F01,F02,F03,F04,F05,F06,F07,F08,F09,F10,F11,F12,F13,F14,F15,F16,F17,F18,F19,F20,F21,F22,F23,F24,F25";
  // Removed functions go back to their place in the recording's order: Theta returns between Delta
  // and Alpha, not at the end.
  EXPECT_EQ(seen, (Lines{"Delta,Alpha | Theta,Beta | Delta,Theta,Alpha,Beta |  # Durchschnittliche Qual. # Theta",
                         "Delta,Alpha | Theta,Beta | Delta,Theta,Alpha,Beta |  # Durchschnittliche Qual. # Eigen",
                         "Delta,Theta,Alpha | Beta | Delta,Theta,Alpha,Beta |  # Funktion # Beta",
                         "Delta,Theta,Alpha,Beta |  | Delta,Theta,Alpha,Beta |  # Funktion # Spektralfunktion 1",
                         "Delta,Theta,Beta | Alpha | Alpha,Beta | Delta,Theta # Funktion # Eigen",
                         many + " |  | " + many + " |  # Funktion # Eigen"}));

  // A waveform takes 24 functions; the 25th stays available.
  Run(manager, Stored{}, [&](uitest::DialogDriver& d) {
    d.Select(S::kGroups, kMany);
    std::vector<int> all;
    for (int r = 0; r < 25; ++r) all.push_back(r);
    // All 25 rows are selected, one more than fit; the first 24 move over.
    SelectRows(d, S::kAvailable1, all);
    d.Click(S::kAdd1);
    seen = {Lists(d)};
    // A new graph has no display yet, and OK would ask for one.
    d.Click(S::kLine);
    d.Click(IDOK);
  });
  // Cutting four characters takes away ",F25", which leaves F01 to F24 as the chosen functions.
  EXPECT_EQ(seen, Lines{"F25 | " + many.substr(0, many.size() - 4) + " | " + many + " | "});
  EXPECT_EQ(dialog->GetWave1Count(), 24);
  // Index 23 is the 24th and last function taken.
  EXPECT_EQ(std::string(dialog->GetWave1ChannelName(23)), "F24");
  EXPECT_EQ(dialog->GetGraphName(), CString("F01"));
  // The group's number in the recording comes back, not its place 2 in the list.
  EXPECT_EQ(dialog->GetEventGroup(), static_cast<int>(numbers.at(kMany)));
  EXPECT_EQ(dialog->GetEventGroupName(), CString("Viele"));
}

TEST_F(SpectralDialog, OkTestsInOrderAndGivesBackTheWaveformsAndTheDisplay) {
  CSigFileManager& manager = ManagerWithGroups();
  const auto text = [](int id, const char* value) -> Script {
    return [=](uitest::DialogDriver& d) { d.SetText(id, value); };
  };
  struct Given {
    int single;
    std::vector<int> wave1, wave2;
    // The names that belong to the numbers in wave1 and wave2; checking both shows that numbers
    // and names stay in step.
    std::vector<std::string> keys1, keys2;
    int display, decimals;
    tagDLGYSCALES scales;
    int combination;
    bool operator==(const Given&) const = default;
  };
  struct Case {
    const char* what;
    Stored stored;
    Script before;
    refusalsteps::Refusals refused;
    Given given;
  };
  Stored onlyDuration;
  // Only the bar display is set in advance; the stored group is still 0, and the script is what
  // selects "Nur Dauer".
  onlyDuration.display = 0;
  // One waveform gives back an empty waveform 2 even if {3} was stored. A minimum equal to the
  // maximum, 10 and 10, is refused, and 30 passes. Decimals may be 10 but not 11. With the
  // read-out the line maximum comes back as 100 although 10 was stored, while the bar and line
  // cases keep the stored scale of the other display.
  const Case cases[] = {
      {"a group without functions",
       onlyDuration,
       [](uitest::DialogDriver& d) { d.Select(S::kGroups, kOnlyDuration); },
       {{kNoWave1,
         [](uitest::DialogDriver& d) {
           // "Nur Dauer" has nothing to add, so the mend has to change the group first; row 3 of
           // "Spektrum" is Beta, function 4.
           d.Select(S::kGroups, kSpektrum);
           SelectRows(d, S::kAvailable1, {3});
           d.Click(S::kAdd1);
         }}},
       {1, {4}, {}, {"Beta"}, {}, 0, 2, {0, 10, 20, 0, 10, 20}, 0}},
      {"two waveforms, the second empty, and a difference",
       Configured({1}, {}, 1),
       [](uitest::DialogDriver& d) { d.Click(S::kTwoWaves); },
       {{kNoWave2,
         [](uitest::DialogDriver& d) {
           // No row is selected by the script, yet Delta moves: switching to two waveforms has
           // left the first row selected. The same function may stand in both waveforms.
           d.Click(S::kAdd2);
           d.Click(S::kDifference);
           Repaint(d);
         }}},
       {0, {1}, {1}, {"Delta"}, {"Delta"}, 1, 2, {0, 10, 20, 0, 10, 20}, 1}},
      {"one waveform leaves waveform 2 out",
       Configured({2}, {3}, 1),
       nullptr,
       {},
       {1, {2}, {}, {"Theta"}, {}, 1, 2, {0, 10, 20, 0, 10, 20}, 0}},
      {"bar graph from 10 to 10",
       Configured({1}),
       [](uitest::DialogDriver& d) { d.Click(S::kBar), d.SetText(S::kBarMin, "10"), d.SetText(S::kBarMax, "10"); },
       {{kMaxNotAbove, text(S::kBarMax, "30")}},
       {1, {1}, {}, {"Delta"}, {}, 0, 2, {10, 30, 20, 0, 10, 20}, 0}},
      {"read-out decimals",
       Configured({1}),
       [](uitest::DialogDriver& d) { d.Click(S::kDigital), d.SetText(S::kDecimals, "11"); },
       {{kDecimalsOutside, text(S::kDecimals, "10")}},
       {1, {1}, {}, {"Delta"}, {}, 2, 10, {0, 10, 20, 0, 100, 20}, 0}},
      {"line graph",
       Configured({1}),
       [](uitest::DialogDriver& d) { d.SetText(S::kLineMax, "7.5"); },
       {},
       {1, {1}, {}, {"Delta"}, {}, 1, 2, {0, 10, 20, 0, 7.5, 20}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const INT_PTR result = Run(
        manager, c.stored, [&](uitest::DialogDriver& d) { refusalsteps::GiveInput(d, c.before, c.refused, shown); });
    EXPECT_EQ(ShownTexts(), refusalsteps::TextsOf(c.refused));
    ASSERT_EQ(result, IDOK);
    // The four empty braces are the two number lists and the two name lists, which the loops below
    // fill.
    Given given{dialog->GetSingleWaveform(),
                {},
                {},
                {},
                {},
                dialog->GetDisplayType(),
                dialog->GetDecimals(),
                {dialog->GetBarYMin(), dialog->GetBarYMax(), dialog->GetBarYIncrement(), dialog->GetLineYMin(),
                 dialog->GetLineYMax(), dialog->GetLineYIncrement()},
                dialog->GetCombination()};
    for (int j = 0; j < dialog->GetWave1Count(); ++j) {
      given.wave1.push_back(dialog->GetWave1Channel(j));
      given.keys1.emplace_back(dialog->GetWave1ChannelName(j).GetString());
    }
    for (int j = 0; j < dialog->GetWave2Count(); ++j) {
      given.wave2.push_back(dialog->GetWave2Channel(j));
      given.keys2.emplace_back(dialog->GetWave2ChannelName(j).GetString());
    }
    // A mismatch prints no values, only that the comparison was false; the trace above names the
    // case.
    EXPECT_TRUE(given == c.given);
    // One place past the last function must give -1 rather than a leftover number.
    EXPECT_EQ(dialog->GetWave1Channel(dialog->GetWave1Count()), -1);
  }
}

TEST_F(SpectralDialog, TheChosenCombinationShowsItsPictureAndSurvivesRepaints) {
  CSigFileManager& manager = ManagerWithGroups();
  // A picture's bits, to tell the three apart.
  const auto bits = [](HBITMAP handle) {
    CBitmap* bitmap = CBitmap::FromHandle(handle);
    BITMAP info{};
    std::vector<BYTE> data;
    // A null handle or a failed query gives empty data, which matches none of the three pictures.
    if (bitmap == nullptr || bitmap->GetBitmap(&info) == 0) return data;
    // Bytes per row times rows is the size of the whole bitmap.
    data.resize(static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(info.bmHeight));
    bitmap->GetBitmapBits(static_cast<DWORD>(data.size()), data.data());
    return data;
  };
  std::vector<std::vector<BYTE>> expected;
  for (UINT id : {S::kSumPicture, S::kDifferencePicture, S::kRatioPicture}) {
    // Freed at the end of each pass, so its bits are copied out and the handle is not kept.
    CBitmap picture;
    ASSERT_TRUE(picture.LoadBitmap(id));
    expected.push_back(bits(picture));
    ASSERT_FALSE(expected.back().empty());
  }
  // If the sum and difference pictures were alike, the search below would take one for the other.
  ASSERT_NE(expected[0], expected[1]);
  std::vector<int> shown;
  std::vector<int> checked;
  Run(manager, Configured({1}, {2}, 0), [&](uitest::DialogDriver& d) {
    const auto look = [&] {
      const auto now =
          bits(reinterpret_cast<HBITMAP>(::SendDlgItemMessage(d.Handle(), S::kPicture, STM_GETIMAGE, IMAGE_BITMAP, 0)));
      // The index is 0 for the sum, 1 for the difference and 2 for the ratio; a picture that is
      // none of them gives 3.
      shown.push_back(static_cast<int>(std::find(expected.begin(), expected.end(), now) - expected.begin()));
      // One bit per button, so 1, 2 or 4 means that exactly one is checked, and any other number
      // shows none or several.
      checked.push_back(d.CheckState(S::kSum) * 1 + d.CheckState(S::kDifference) * 2 + d.CheckState(S::kRatio) * 4);
    };
    look();
    d.Click(S::kRatio);
    look();
    d.Click(S::kDifference);
    // Repainting the buttons and the picture must change neither the choice nor the picture, so
    // the look comes after it.
    Repaint(d);
    look();
    d.Click(S::kLine);
    d.Click(IDOK);
  });
  // Sum at the start, then ratio and difference in the order clicked.
  EXPECT_EQ(shown, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(checked, (std::vector<int>{1, 4, 2}));
  EXPECT_EQ(dialog->GetCombination(), 1);
}

TEST_F(SpectralDialog, TheNameIsCheckedAgainstTheOtherGraphsAndTheAlarmLimitsNeedObserverMode) {
  CSigFileManager& manager = ManagerWithGroups();
  // Theta becomes graph 0 and Delta graph 1, the places the cases below refer to.
  for (const char* name : {"Theta", "Delta"}) {
    CModule* module = nullptr;
    ASSERT_EQ(CreateModule(&module, 5), 0);
    module->SetDefaults();
    module->SetName(name);
    workspace->AddModule(module);
  }
  struct Case {
    const char* what;
    int graph;
    const char* name;
    std::vector<std::string> refusals;
  };
  // Graph 1 may keep "Delta", since that is its own name, but not take "Theta" from graph 0. A new
  // graph has no place of its own, so "Delta" is refused too.
  const Case cases[] = {
      {"its own name", 1, "Delta", {}},
      {"another graph's", 1, "Theta", {kNameTaken}},
      {"a new graph with a taken name", -1, "Delta", {kNameTaken}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stored s = Configured({1});
    s.graph = c.graph;
    s.name = c.name;
    const INT_PTR result = Run(manager, s, [&](uitest::DialogDriver& d) {
      if (!c.refusals.empty()) Answer(KVID_OK);
      d.Click(IDOK);
      // A refused OK leaves the dialog open, and without the cancel the run would not end.
      if (!c.refusals.empty()) d.Click(IDCANCEL);
    });
    EXPECT_EQ(ShownTexts(), c.refusals);
    EXPECT_EQ(result, c.refusals.empty() ? IDOK : IDCANCEL);
  }

  // The alarm-limit dialog records itself here, and its limits are given back.
  std::vector<bool> enabled;
  HWND recorded = nullptr;
  // Lives across both passes of the loop, so the two expected entries are one help click from each
  // mode.
  const dialogtest::HelpRecorder help({{"IDD_DEDMODULE_SPECTRAL", 199}});
  for (BOOL observer : {FALSE, TRUE}) {
    CLivePlotApp::SetStartModesForTesting(observer, !observer);
    Run(manager, Configured({1}), [&](uitest::DialogDriver& d) {
      enabled.push_back(d.IsEnabled(S::kAlarm));
      // Outside observer mode the alarm button is disabled and no alarm dialog is expected, so no
      // script is registered for one.
      if (observer) {
        uitest::OnDialog(CDlgModAlarmEdit::IDD, [&](uitest::DialogDriver& a) {
          // Compared while the alarm dialog is open: the settings dialog has to name exactly this
          // window as its open one.
          recorded = dialog->GetOpenDialog() == a.Handle() ? a.Handle() : nullptr;
          a.SetText(CDlgModAlarmEdit::kAmax, "9.5");
          a.SetText(CDlgModAlarmEdit::kT1, "12");
          a.Click(IDOK);
        });
      }
      d.Click(S::kAlarm);
      d.Click(S::kHelp);
      d.Click(IDOK);
    });
    // Without observer mode the limits come back as they were passed in, here the defaults 999999
    // and 999; with it, the 9.5 and 12 typed in the alarm dialog come back.
    EXPECT_EQ(dialog->GetAlarmMax(), observer ? 9.5 : 999999.0);
    EXPECT_EQ(dialog->GetAlarmT1(), observer ? 12 : 999);
  }
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  EXPECT_NE(recorded, nullptr);
  // Once the alarm dialog has closed, no handle to it may be left behind.
  EXPECT_EQ(dialog->GetOpenDialog(), nullptr);
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{199, 199}));
}

}  // namespace spectraldialogtest
