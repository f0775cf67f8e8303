// The standard graph wizard's identification page as a person fills it in: the data types and their
// panels, the montages and channels, the event groups with their events and property keys, what a stored
// source selects, the tests of Next and their messages, what the getters give, the name check against the
// active workspace, and help.
#include "liveplot/dialogs/dlgstdmodpageiden.h"

#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "graphdialogtest.h"
#include "liveplot/modules/modulefactory.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "stdwizardtest.h"

namespace {

using stdwizardtest::Source;
using Iden = CDlgStdModPageIden;
using Chan = CDlgStdModPageIdenChan;
using Evnt = CDlgStdModPageIdenEvnt;
using Prop = CDlgStdModPageIdenProp;
using Ints = std::vector<int>;

// Expected message texts, compared in full with what Shown() recorded, so a change of a single
// letter or full stop in the page's wording fails a case. The table in the second test and the
// name test refer to them as the refusal.
constexpr char kIdenNoName[] = "Es wurde kein Diagrammname eingegeben.";
constexpr char kIdenNameTaken[] = "Der Diagrammname ist identisch mit dem eines bereits bestehenden Diagramms";
// \344 is the one-byte code for the a-umlaut in Windows-1252. An octal escape ends after three
// digits, so the letters behind it stay text.
constexpr char kIdenNoChannel[] = "Kanal ist nicht ausgew\344hlt";
constexpr char kIdenNoEvent[] = "Es wurde kein Ereignis ausgew\344hlt.";
constexpr char kIdenNoProperty[] = "Eigenschaft ist nicht gew\344hlt.";

// Gives {0, 2} as "[0, 2]" and an empty vector as "[]". The expected strings of the case table
// contain this exact spacing.
std::string IdenListOf(const std::vector<int>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
  return text + "]";
}

int IdenColumnWidth(HWND list, int column) {
  return static_cast<int>(::SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

std::vector<int> IdenSelectedRows(HWND list) {
  std::vector<int> rows;
  // LVM_GETNEXTITEM searches after the given row, so -1 starts before the first row and passing
  // the last hit moves on. It returns -1 when no selected row is left, which ends the loop; a list
  // without a selection gives an empty vector.
  for (int r = -1; (r = static_cast<int>(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED))) >= 0;)
    rows.push_back(r);
  return rows;
}

// What the getters give, in one line.
std::string IdenGetters(const Iden& page) {
  // "0 m2 c1 g-1 n0 [] pg-1 pn-1 [] p-1" reads: data type 0, montage 2, channel 1, event group -1
  // with 0 events, property group -1 with event count -1, property -1. Comparing one string checks
  // the fields of the unused data types as well as those of the chosen one.
  std::string text = std::to_string(page.GetDataType()) + " m" + std::to_string(page.GetMontageIndex()) + " c" +
                     std::to_string(page.GetChannelIndex()) + " g" + std::to_string(page.GetEventGroupIndex()) + " n" +
                     std::to_string(page.GetEventCount()) + " [";
  for (int p = 0; p < page.GetEventCount(); ++p) text += std::to_string(page.GetEvent(p)) + (p + 1 < page.GetEventCount() ? "," : "");
  text += "] pg" + std::to_string(page.GetPropertyGroupIndex()) + " pn" + std::to_string(page.GetPropertyEventCount()) + " [";
  // A count of -1 fails the loop test at once and prints "pn-1 []", which keeps it apart from a
  // count of zero, "pn0 []".
  for (int p = 0; p < page.GetPropertyEventCount(); ++p)
    text += std::to_string(page.GetPropertyEvent(p)) + (p + 1 < page.GetPropertyEventCount() ? "," : "");
  return text + "] p" + std::to_string(page.GetPropertyIndex());
}

// Gives each test a workspace to put graphs into. The wizard itself is started by the tests,
// through Run.
class IdentificationPage : public stdwizardtest::StdWizardTest {
 protected:
  void SetUp() override {
    StdWizardTest::SetUp();
    workspace = StartOn(settingsdialogtest::kNothing);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so AddGraph never meets a null
    // workspace.
    ASSERT_NE(workspace, nullptr);
  }
  // Appends a graph of module type 0. The order of the calls fixes the indices: in the name test
  // "Atmung" becomes graph 0 and "Puls" graph 1. The name is set after SetDefaults, so a name
  // given by the defaults cannot replace it. After AddModule the pointer is neither kept nor
  // deleted here.
  void AddGraph(const char* name) {
    CModule* module = nullptr;
    ASSERT_EQ(CreateModule(&module, 0), 0);
    module->SetDefaults();
    module->SetName(name);
    workspace->AddModule(module);
  }
  CLPWorkspace* workspace = nullptr;
};

TEST_F(IdentificationPage, TheDataTypesShowTheirPanelsAndTheChannelPanelListsTheMontagesAndTheirChannels) {
  CSigFileManager& m = Manager();
  tagSTDMODSHEETARGS args = NewGraph(m);
  args.nDataType = 0;
  args.nMontageIndex = 0;
  // Channel 2 is the third row, EKG, of the recording montage; the selection test further down
  // expects exactly this row.
  args.nChannelIndex = 2;
  Run(args, [&](Wizard& w) {
    uitest::DialogDriver page = w.Page();
    // The three flags stand for Back, Next and Finish: the first step has nothing to go back to
    // and cannot finish yet.
    EXPECT_EQ(w.ButtonsShown(), (stdwizardtest::Buttons{false, true, false}));
    EXPECT_EQ(graphdialogtest::Texts(page, Iden::kDataType), (std::vector<std::string>{"Kanal", "Ereignis", "Eigenschaften"}));
    EXPECT_EQ(page.Selection(Iden::kDataType), 0);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), Iden::kName));
    EXPECT_EQ(::SendMessage(::GetDlgItem(page.Handle(), Iden::kName), EM_GETLIMITTEXT, 0, 0), 24);
    // Each data type shows its panel, placed at the hidden label's corner, and hides the others.
    RECT label, panel;
    ::GetWindowRect(::GetDlgItem(page.Handle(), 1242), &label);
    // Tests all nine pairs of type and panel, so a panel left visible after a switch is found as
    // well as one that fails to appear.
    for (int type = 0; type < 3; ++type) {
      SCOPED_TRACE(type);
      page.Select(Iden::kDataType, type);
      const UINT templates[] = {Chan::IDD, Evnt::IDD, Prop::IDD};
      for (int t = 0; t < 3; ++t) {
        const HWND shown = stdwizardtest::PanelOf(page.Handle(), templates[t]);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(::IsWindowVisible(shown) != FALSE, t == type) << t;
        ::GetWindowRect(shown, &panel);
        // Both rectangles come from GetWindowRect in screen coordinates, so they compare directly
        // although one window is a panel and the other a control of the page.
        EXPECT_EQ(panel.left, label.left);
        EXPECT_EQ(panel.top, label.top);
      }
    }
    // The loop ended on type 2; going back to 0 shows the channel panel again before its lists are
    // used.
    page.Select(Iden::kDataType, 0);
    uitest::DialogDriver channels = w.Panel(Chan::IDD);
    // The recording montage comes first, under the name the manager gives it, so its index is 0,
    // "Bipolar" is 1 and "Quer" is 2.
    EXPECT_EQ(graphdialogtest::Texts(channels, Chan::kMontages),
              (std::vector<std::string>{m.GetRecordingMontageName().GetString(), "Bipolar", "Quer"}));
    EXPECT_EQ(channels.Selection(Chan::kMontages), 0);
    const HWND list = ::GetDlgItem(channels.Handle(), Chan::kChannels);
    EXPECT_EQ(graphdialogtest::Titles(channels, Chan::kChannels, 3), (std::vector<std::string>{"Bezeichnung", "Typ", "Frequenz"}));
    EXPECT_EQ((Ints{IdenColumnWidth(list, 0), IdenColumnWidth(list, 1), IdenColumnWidth(list, 2)}), (Ints{85, 45, 65}));
    // The expected type column is built with the same name lookup by trace type number, so the
    // test doesn't fix the wording of the type names.
    const std::string eeg = KvtGetTraceTypeName(1), ecg = KvtGetTraceTypeName(8);
    EXPECT_EQ(graphdialogtest::Rows(channels, Chan::kChannels, 3),
              (std::vector<std::string>{"C3|" + eeg + "|256", "C4|" + eeg + "|256", "EKG|" + ecg + "|256"}));
    EXPECT_EQ(IdenSelectedRows(list), Ints{2});
    // Another montage refills the rows with none selected.
    channels.Select(Chan::kMontages, 2);
    // Montage 2 has just two rows, so the earlier channel index 2 would not fit it. The user has
    // to choose again, here row 1, "EKG-C3".
    EXPECT_EQ(graphdialogtest::Rows(channels, Chan::kChannels, 1), (std::vector<std::string>{"C4-C3", "EKG-C3"}));
    EXPECT_TRUE(IdenSelectedRows(list).empty());
    graphdialogtest::SelectRows(channels, Chan::kChannels, {1});
    w.d.Click(ID_WIZNEXT);
    EXPECT_EQ(w.Step(), 2);
    w.d.Click(IDCANCEL);
  });
  // Next stored montage 2 and channel 1, and Cancel leaves these values readable. What Cancel
  // takes back is the completed mark, tested on the next line.
  EXPECT_EQ(IdenGetters(sheet->GetPageIden()), "0 m2 c1 g-1 n0 [] pg-1 pn-1 [] p-1");
  EXPECT_FALSE(sheet->GetPageIden().IsCompleted());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(IdentificationPage, AStoredSourceSelectsWhatIsThereAndNextTestsTheChoice) {
  struct Case {
    const char* what;
    Source source;
    // The type decides which of these fields the loop uses: 0 takes montage and channel, 1 takes
    // group and events, 2 takes group, events and property. The rows set the fields they don't use
    // to -1 or an empty list.
    int type, montage, channel, group;
    Ints events;
    int property;
    std::function<void(Wizard&)> act;  // what the person does before Next (may be null)
    std::string selected;              // what the panel shows selected first
    const char* refusal;               // null: Next leads to step 2
    std::string getters;               // after Next
  };
  const auto rows = [](Wizard& w) {
    return "rows " + IdenListOf(IdenSelectedRows(::GetDlgItem(w.Panel(Chan::IDD).Handle(), Chan::kChannels))) +
           " montage " + std::to_string(w.Panel(Chan::IDD).Selection(Chan::kMontages));
  };
  // Returns a function that describes an event panel by its group and selected events. It captures
  // by value because it is called after the arguments of this call are gone.
  const auto events = [](UINT panel, int groups, int list) {
    return [=](Wizard& w) {
      uitest::DialogDriver p = w.Panel(panel);
      return "group " + std::to_string(p.Selection(groups)) + " " +
             IdenListOf(graphdialogtest::SelectedPlaces(p, list));
    };
  };
  const auto chanShown = rows;
  const auto evntShown = events(Evnt::IDD, Evnt::kGroups, Evnt::kEvents);
  // Adds the selected key and the number of keys: "key 1 of 2" is the second of two, and "key -1
  // of 0" is a group without keys.
  const auto propShown = [](Wizard& w) {
    uitest::DialogDriver p = w.Panel(Prop::IDD);
    return "group " + std::to_string(p.Selection(Prop::kGroups)) + " " +
           IdenListOf(graphdialogtest::SelectedPlaces(p, Prop::kEvents)) + " key " +
           std::to_string(p.Selection(Prop::kProperties)) + " of " + std::to_string(p.Items(Prop::kProperties).size());
  };
  // With the source called none, the group list is empty: its two rows in the table show group -1,
  // and Next is refused for want of an event.
  const Source plain{}, none{false, false};
  // Stored indices that don't fit are treated in different ways. Montage 5 of three falls back to
  // 0 and group 9 to 0, but channel 4 selects nothing and Next is refused. Stored events {2, 0, 7}
  // of a group with three become [0, 2]: 7 is dropped and the rest come in list order. An empty
  // event list selects the first event, if the group has one.
  const Case cases[] = {
      {"montage beyond the list", plain, 0, 5, 1, -1, {}, -1, nullptr, "rows [1] montage 0", nullptr,
       "0 m0 c1 g-1 n0 [] pg-1 pn-1 [] p-1"},
      {"channel outside the list", plain, 0, 1, 4, -1, {}, -1, nullptr, "rows [] montage 1", kIdenNoChannel,
       "0 m1 c-1 g-1 n0 [] pg-1 pn-1 [] p-1"},
      {"no event groups", none, 1, -1, -1, 0, {0}, -1, nullptr, "group -1 []", kIdenNoEvent,
       "1 m-1 c-1 g-1 n0 [] pg-1 pn-1 [] p-1"},
      {"stored events", plain, 1, -1, -1, 0, {2, 0, 7}, -1, nullptr, "group 0 [0, 2]", nullptr,
       "1 m-1 c-1 g0 n2 [0,2] pg-1 pn-1 [] p-1"},
      {"no stored events", plain, 1, -1, -1, 2, {}, -1, nullptr, "group 2 [0]", nullptr,
       "1 m-1 c-1 g2 n1 [0] pg-1 pn-1 [] p-1"},
      {"a group beyond the list", plain, 1, -1, -1, 9, {1}, -1, nullptr, "group 0 [1]", nullptr,
       "1 m-1 c-1 g0 n1 [1] pg-1 pn-1 [] p-1"},
      {"a group without events", plain, 1, -1, -1, 1, {}, -1, nullptr, "group 1 []", nullptr,
       "1 m-1 c-1 g1 n0 [] pg-1 pn-1 [] p-1"},
      {"none selected", plain, 1, -1, -1, 0, {1}, -1,
       [](Wizard& w) {
         // Clearing the selection in a group that has events is refused. Group 1, which has none,
         // passes Next with a count of 0.
         uitest::DialogDriver p = w.Panel(Evnt::IDD);
         graphdialogtest::SelectPlaces(p, Evnt::kEvents, {});
       },
       "group 0 [1]", kIdenNoEvent, "1 m-1 c-1 g0 n0 [] pg-1 pn-1 [] p-1"},
      {"select all", plain, 1, -1, -1, 0, {1}, -1, [](Wizard& w) { w.Panel(Evnt::IDD).Click(Evnt::kSelectAll); },
       "group 0 [1]", nullptr, "1 m-1 c-1 g0 n3 [0,1,2] pg-1 pn-1 [] p-1"},
      {"another group", plain, 1, -1, -1, 0, {1, 2}, -1, [](Wizard& w) { w.Panel(Evnt::IDD).Select(Evnt::kGroups, 2); },
       "group 0 [1, 2]", nullptr, "1 m-1 c-1 g2 n1 [0] pg-1 pn-1 [] p-1"},
      {"a property", plain, 2, -1, -1, 0, {0, 1}, 1, nullptr, "group 0 [0, 1] key 1 of 2", nullptr,
       "2 m-1 c-1 g-1 n0 [] pg0 pn2 [0,1] p1"},
      {"a property beyond the keys", plain, 2, -1, -1, 0, {}, 5, nullptr, "group 0 [0] key 0 of 2", nullptr,
       "2 m-1 c-1 g-1 n0 [] pg0 pn1 [0] p0"},
      {"a group without property keys", plain, 2, -1, -1, 2, {1}, 0, nullptr, "group 2 [1] key -1 of 0", kIdenNoProperty,
       "2 m-1 c-1 g-1 n0 [] pg2 pn1 [1] p-1"},
      {"property events of no group", none, 2, -1, -1, 0, {0}, 0, nullptr, "group -1 [] key -1 of 0", kIdenNoEvent,
       "2 m-1 c-1 g-1 n0 [] pg-1 pn0 [] p-1"},
      {"property panel, another group", plain, 2, -1, -1, 0, {2}, 1,
       [](Wizard& w) { w.Panel(Prop::IDD).Select(Prop::kGroups, 1); }, "group 0 [2] key 1 of 2", nullptr,
       "2 m-1 c-1 g-1 n0 [] pg1 pn0 [] p0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tagSTDMODSHEETARGS args = NewGraph(Manager(c.source));
    args.nDataType = c.type;
    if (c.type == 0) {
      args.nMontageIndex = c.montage;
      args.nChannelIndex = c.channel;
    } else if (c.type == 1) {
      args.nEventGroupIndex = c.group;
      args.events = c.events;
    } else {
      // A property index of 5 with two keys falls back to key 0. Group 2 has no keys, so its index
      // is -1 and Next is refused. Changing to group 1 in the panel sets the key from 1 back to 0
      // and the event count to 0.
      args.nPropertyGroupIndex = c.group;
      args.propertyEvents = c.events;
      args.nPropertyIndex = c.property;
    }
    std::string selected;
    // Neither start value is a result the checks accept, so a script that never ran shows up as a
    // failure.
    int step = 0, dataType = -2;
    BOOL completed = FALSE;
    Run(args, [&](Wizard& w) {
      // Read before act runs, so it describes what the stored source selected and not what the
      // person changed.
      selected = c.type == 0 ? chanShown(w) : c.type == 1 ? evntShown(w) : propShown(w);
      if (c.act) c.act(w);
      // The answer must be ready before the click, because the message box opens and is closed
      // while Next is still being handled.
      if (c.refusal) Answer(KVID_OK);
      w.d.Click(ID_WIZNEXT);
      step = w.Step();
      // Has to be read before Cancel, which clears the mark.
      completed = w.sheet.GetPageIden().IsCompleted();
      dataType = w.sheet.GetDataType();
      w.d.Click(IDCANCEL);
    });
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(step, c.refusal ? 1 : 2);
    EXPECT_EQ(Shown(), c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    // A failed test leaves the page completed and its data type with the sheet; Cancel clears the mark.
    EXPECT_TRUE(completed);
    EXPECT_EQ(dataType, c.type);
    EXPECT_FALSE(sheet->GetPageIden().IsCompleted());
    EXPECT_EQ(IdenGetters(sheet->GetPageIden()), c.getters);
  }
}

TEST_F(IdentificationPage, AStoredEventCountOfMinusOneSelectsTheFirstEvent) {
  CSigFileManager& m = Manager();
  std::string selected;
  // Built by hand because args holds the events in a vector, whose size cannot be -1. Here the
  // event count is -1 and the event pointer null, for data type 1 and group 0. The outcome is that
  // of an empty list: the first event is selected.
  Run(std::make_unique<CDlgStdModPropSheet>(nullptr, -1, &m, "Neu", "", 1, -1, -1, 0, -1, nullptr, -1, -1, nullptr, -1,
                                            -1, -1, -1, 20, 60, 60, -1, 60, 60, -1, -1, -1, 60, 60, -1, -1, -1, "", 0,
                                            10, 20, 0, 10, 20, 2, 0, 0, 999999, -999999, 999, 999),
      [&](Wizard& w) {
        uitest::DialogDriver p = w.Panel(Evnt::IDD);
        selected = IdenListOf(graphdialogtest::SelectedPlaces(p, Evnt::kEvents));
        w.d.Click(IDCANCEL);
      });
  EXPECT_EQ(selected, "[0]");
}

TEST_F(IdentificationPage, TheNameMustBeGivenAndDifferFromTheOtherGraphsOfTheActiveWorkspace) {
  AddGraph("Atmung");
  AddGraph("Puls");
  CSigFileManager& m = Manager();
  struct Case {
    const char* what;
    int graph;
    const char* name;
    const char* refusal;
  };
  // A graph is not compared with itself, so graph 0 may keep "Atmung" but not take "Puls". A new
  // graph, index -1, is compared with both. The comparison heeds letter case: "puls" passes beside
  // "Puls".
  const Case cases[] = {
      {"empty", 0, "", kIdenNoName},
      {"another graph's", 0, "Puls", kIdenNameTaken},
      {"new graph, an existing name", -1, "Atmung", kIdenNameTaken},
      {"other letter case", -1, "puls", nullptr},
      {"its own", 0, "Atmung", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tagSTDMODSHEETARGS args = NewGraph(m, "Alt");
    args.nGraphIndex = c.graph;
    // A valid event source, so nothing but the name can hold Next back.
    args.nDataType = 1;
    args.nEventGroupIndex = 0;
    args.events = {1};
    bool focused = false;
    int step = 0;
    Run(args, [&](Wizard& w) {
      uitest::DialogDriver page = w.Page();
      page.SetText(Iden::kName, c.name);
      page.SetText(Iden::kDescription, "Zeile 1\r\nZeile 2");
      if (c.refusal) Answer(KVID_OK);
      w.d.Click(ID_WIZNEXT);
      step = w.Step();
      // Taken after the message box has closed and before Cancel: a refused name must put the
      // focus back on the name field.
      focused = ::GetFocus() == ::GetDlgItem(page.Handle(), Iden::kName);
      w.d.Click(IDCANCEL);
    });
    EXPECT_EQ(step, c.refusal ? 1 : 2);
    EXPECT_EQ(Shown(), c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    if (c.refusal) {
      EXPECT_TRUE(focused);
    }
    // The typed name and the two-line description are stored even when the name is refused, and
    // they remain after Cancel.
    EXPECT_EQ(sheet->GetPageIden().GetGraphName(), CString(c.name));
    EXPECT_EQ(sheet->GetPageIden().GetDescription(), CString("Zeile 1\r\nZeile 2"));
  }
}

TEST_F(IdentificationPage, EnterInsideAPanelDoesNothing) {
  CSigFileManager& m = Manager();
  // With an empty name, an Enter that worked as Next would be refused with a message, which the
  // check of Shown() would notice.
  tagSTDMODSHEETARGS args = NewGraph(m, "");
  args.nDataType = 1;
  int step = 0;
  bool open = false;
  Run(args, [&](Wizard& w) {
    uitest::DialogDriver events = w.Panel(Evnt::IDD);
    ::SetFocus(::GetDlgItem(events.Handle(), Evnt::kEvents));
    events.PressKey(VK_RETURN);
    step = w.Step();
    // ContinueModal turns false as soon as the dialog is told to end, so it reveals a close even
    // while this script is still running inside the dialog.
    open = w.sheet.ContinueModal() != FALSE;
    w.d.Click(IDCANCEL);
  });
  EXPECT_EQ(step, 1);
  EXPECT_TRUE(open);
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(sheet->GetPageIden().IsCompleted());
}

TEST_F(IdentificationPage, HelpOpensTheTopicOfThePage) {
  CSigFileManager& m = Manager();
  const dialogtest::HelpRecorder help({{"IDD_STDMODULE_IDEN", 150}});
  Run(NewGraph(m), [&](Wizard& w) {
    // Help is asked for in two ways, by the button and by the WM_HELP message that F1 sends. The
    // two recorded entries of 150 prove that both reach the page's topic.
    w.Page().Click(Iden::kHelp);
    ::SendMessage(w.Page().Handle(), WM_HELP, 0, 0);
    w.d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{150, 150}));
}

}  // namespace
