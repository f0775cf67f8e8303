// The body-position graph's settings dialog as a person fills it in, and through it the rules every
// dedicated-module dialog shares: the sources a recording makes available and the one a new graph gets,
// the over-stage-epoch box, the tests of OK and their messages, what it gives back, the name check against
// the active workspace, the colour, the record with the graph list editor, and help.
#include "liveplot/dialogs/dlgdedmodbpos.h"

#include <string>
#include <tuple>
#include <vector>

#include "settingsdialogtest.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/modules/modulefactory.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using settingsdialogtest::kEverything;
using settingsdialogtest::kNothing;
using settingsdialogtest::kStaged;
using settingsdialogtest::Offer;
using B = CDlgDedModBpos;

constexpr char kNoSource[] = "Es wurde keine Analysemethode ausgew\344hlt.";
constexpr char kNoChannel[] = "Kanal ist nicht ausgew\344hlt";
constexpr char kNoGroup[] = "Keine K\366rperpositions-Ereignisgruppe ausgew\344hlt.";
constexpr char kNoName[] = "Es wurde kein Diagrammname eingegeben.";
constexpr char kNameTaken[] = "Der Diagrammname ist identisch mit dem eines bereits bestehenden Diagramms";
// The third flag offers a channel and the fourth the event groups. With the first two off, the
// marker button is disabled in the cases below.
constexpr Offer kChannelOnly{false, false, true};
constexpr Offer kGroupOnly{false, false, false, true};
constexpr Offer kChannelAndGroup{false, false, true, true};

// A source button's state: 'C' checked, '-' unchecked, lower case when disabled.
char State(uitest::DialogDriver& d, int id) {
  const char c = d.CheckState(id) == BST_CHECKED ? 'C' : '-';
  return d.IsEnabled(id) ? c : static_cast<char>(c == 'C' ? 'c' : '_');
}
// The markers', channel's and event's buttons, then the channel list, the over-stage box and the event list.
std::string States(uitest::DialogDriver& d) {
  std::string states = {State(d, B::kMarkers), State(d, B::kChannel), State(d, B::kEvent), ' '};
  // "c-_ EEe" reads: markers checked but disabled, channel free to choose, event disabled; then
  // channel list and over-stage box enabled, event list disabled.
  for (int id : {B::kChannels, B::kOverStageEpoch, B::kEvents}) states += d.IsEnabled(id) ? 'E' : 'e';
  return states;
}

// Each Run builds a new dialog and keeps it in the fixture, so a test can call its getters after
// DoModal has returned and the window is gone.
class BodyPositionDialog : public settingsdialogtest::SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    workspace = StartOn(kStaged);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use workspace
    // without checking it.
    ASSERT_NE(workspace, nullptr);
  }
  // Runs the dialog with the script over the manager; its result.
  INT_PTR Run(CSigFileManager& manager, int source, const uitest::DialogScript& script, int graph = -1,
              const char* name = "Lage", int overStage = 1, COLORREF color = RGB(10, 20, 30), CWnd* parent = nullptr) {
    // The script has to be registered first, because DoModal does not return until the script has
    // ended the dialog.
    uitest::OnDialog(B::IDD, script);
    dialog = std::make_unique<B>(parent, graph, &manager, name, source, -1, overStage, -1, color);
    return dialog->DoModal();
  }
  void AddGraph(const char* name) {
    CModule* module = nullptr;
    ASSERT_EQ(CreateModule(&module, 3), 0);
    module->SetDefaults();
    module->SetName(name);
    // The order of the calls gives the graph indexes: in the name test "Lage" is added first and
    // is graph 0.
    workspace->AddModule(module);
  }

  CLPWorkspace* workspace = nullptr;
  std::unique_ptr<B> dialog;
};

// Each case reads the buttons as the dialog opens, then presses OK. A new graph (source -1) gets
// the markers if they are offered, else the channel, else the event group: with a channel and
// groups the state is "_C- Eee" and the source 0. A stored source stays checked even when the
// recording no longer offers it, as in "c-_ EEe", but a disabled button does not count, so OK
// reports that no source is chosen.
TEST_F(BodyPositionDialog, TheRecordingDecidesWhichSourcesCountAndWhichANewGraphGets) {
  struct Case {
    const char* what;
    Offer offer;
    int source;
    std::string states;
    std::vector<std::string> boxes;  // after OK
    // The value also steers the script: a negative one means a message box has to be answered and
    // the dialog then cancelled.
    int given;                       // the source given back (-1: OK refused)
  };
  const Case cases[] = {
      {"nothing", kNothing, -1, "___ eee", {kNoSource}, -1},
      {"stored markers without staging", kChannelOnly, 2, "c-_ EEe", {kNoSource}, -1},
      {"new with staging", kEverything, -1, "C-- eee", {}, 2},
      {"new with a channel", kChannelOnly, -1, "_C_ Eee", {}, 0},
      {"new with a channel and groups", kChannelAndGroup, -1, "_C- Eee", {}, 0},
      {"new with groups", kGroupOnly, -1, "__C eeE", {}, 1},
      {"stored channel with staging", kEverything, 0, "-C- EEe", {}, 0},
      {"stored group", kEverything, 1, "--C eeE", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string states;
    const INT_PTR result = Run(ManagerOn(c.offer), c.source, [&](uitest::DialogDriver& d) {
      states = States(d);
      // The answer is queued before the click because the message box opens and closes within it.
      if (c.given < 0) Answer(KVID_OK);
      d.Click(IDOK);
      // A refused OK leaves the dialog open, so it needs a second click to end.
      if (c.given < 0) d.Click(IDCANCEL);
    });
    EXPECT_EQ(states, c.states);
    std::vector<std::string> boxes;
    for (const Box& box : TakeShown()) boxes.push_back(box.text);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(result, c.given >= 0 ? IDOK : IDCANCEL);
    if (c.given >= 0) {
      EXPECT_EQ(dialog->GetSource(), c.given);
    }
  }
  // A stored marker source without staging counts once another source is picked.
  Run(ManagerOn(kChannelOnly), 2, [&](uitest::DialogDriver& d) {
    // The click moves the check from the disabled marker button to the channel, which gives source
    // 0.
    d.Click(B::kChannel);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog->GetSource(), 0);
}

// The dialog opens each time with source 1 and channel 7, and the script switches to the source
// under test. A channel source gives the channel's position and type name; an event source gives
// the group's name, channel -1 and over-stage 0 even with the box checked; markers hand back the
// stored channel 7 untouched.
TEST_F(BodyPositionDialog, WhatOkGivesBackFollowsTheSource) {
  CSigFileManager& manager = ManagerOn(kEverything);
  struct Case {
    const char* what;
    int click;
    bool overStage;
    // Channel -2 stands for the position the manager finds for "POS", which is looked up after the
    // dialog has closed; other values are compared as they are.
    int source, channel;
    std::string channelName;
    int overStageGiven;
    std::string eventName;
    bool eventGiven;
  };
  const Case cases[] = {
      {"channel over the epoch", B::kChannel, true, 0, -2, "POS", 1, "", false},
      {"channel", B::kChannel, false, 0, -2, "POS", 0, "", false},
      {"event group", B::kEvent, true, 1, -1, "", 0, "Lage", true},
      {"markers", B::kMarkers, true, 2, 7, "", 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::OnDialog(B::IDD, [&](uitest::DialogDriver& d) {
      d.Click(c.click);
      // A click toggles the box, so it is clicked only when its state differs from the wanted one.
      // This comes after the source click, so that it sees the state that click left.
      if ((d.CheckState(B::kOverStageEpoch) == BST_CHECKED) != c.overStage) d.Click(B::kOverStageEpoch);
      d.Click(IDOK);
    });
    dialog = std::make_unique<B>(nullptr, -1, &manager, "Lage", 1, 7, 1, -1, RGB(1, 2, 3));
    ASSERT_EQ(dialog->DoModal(), IDOK);
    EXPECT_EQ(dialog->GetSource(), c.source);
    int* positions = nullptr;
    int count = 0;
    manager.FindChannelsOfType(0, "POS", &count, &positions);
    // Exactly one match is required before positions[0] is read, and it makes the expected channel
    // unambiguous.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(dialog->GetChannel(), c.channel == -2 ? positions[0] : c.channel);
    EXPECT_EQ(std::string(dialog->GetChannelName()), c.channelName);
    EXPECT_EQ(dialog->GetOverStageEpoch(), c.overStageGiven);
    EXPECT_EQ(std::string(dialog->GetEventName()), c.eventName);
    CString* names = nullptr;
    int* indexes = nullptr;
    manager.GetBodyPositionGroups(&names, &indexes);
    if (c.eventGiven) {
      EXPECT_EQ(dialog->GetEvent(), indexes[0]);
    }
    EXPECT_EQ(dialog->GetGraphName(), CString("Lage"));
  }
  // The box checked but disabled (no staging) gives 0.
  CSigFileManager& unstaged = ManagerOn(kChannelOnly);
  // Run passes over-stage 1 by default, so the box opens checked although it cannot be used, and
  // the getter has to look at more than the check mark.
  Run(unstaged, 0, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.CheckState(B::kOverStageEpoch), BST_CHECKED);
    EXPECT_FALSE(d.IsEnabled(B::kOverStageEpoch));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog->GetOverStageEpoch(), 0);
}

TEST_F(BodyPositionDialog, AChosenSourceWithoutAnEntryIsRefused) {
  CSigFileManager& manager = ManagerOn(kEverything);
  for (const auto& [button, list, text] : {std::tuple{B::kChannel, B::kChannels, kNoChannel},
                                           std::tuple{B::kEvent, B::kEvents, kNoGroup}}) {
    SCOPED_TRACE(text);
    // Structured bindings could not be captured by name before C++20, so the lambda takes named
    // copies of them.
    EXPECT_EQ(Run(manager, -1, [&, button = button, list = list](uitest::DialogDriver& d) {
      // After this click the list's selection is cleared with CB_SETCURSEL and -1. The source
      // stays checked with no entry behind it, which is the state OK has to refuse.
      d.Click(button);
      ::SendMessage(::GetDlgItem(d.Handle(), list), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      Answer(KVID_OK);
      d.Click(IDOK);
      d.Click(IDCANCEL);
    }), IDCANCEL);
    EXPECT_EQ(TakeShown(), (std::vector<Box>{{text, false, 'S'}}));
  }
}

// Graph 0 is "Lage" and graph 1 "Puls". The check skips the graph being edited, so graph 0 may
// keep "Lage" while a new graph (-1) may not take it, and it compares letter case, so "puls" is
// accepted beside "Puls".
TEST_F(BodyPositionDialog, TheNameMustBeGivenAndDifferFromTheOtherGraphsOfTheActiveWorkspace) {
  AddGraph("Lage");
  AddGraph("Puls");
  CSigFileManager& manager = ManagerOn(kEverything);
  struct Case {
    const char* what;
    int graph;
    const char* name;
    const char* refusal;  // null: accepted
  };
  const Case cases[] = {
      {"empty", 0, "", kNoName},
      {"another graph's", 0, "Puls", kNameTaken},
      {"new graph, an existing name", -1, "Lage", kNameTaken},
      {"other letter case", -1, "puls", nullptr},
      {"its own", 0, "Lage", nullptr},
      {"new", -1, "Neu", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool focused = false;
    CString kept;
    const INT_PTR result = Run(manager, 2, [&](uitest::DialogDriver& d) {
      d.SetText(B::kName, c.name);
      // Switching to the event source as well shows later that a refusal keeps the other choices
      // and not just the name.
      d.Click(B::kEvent);
      if (c.refusal) Answer(KVID_OK);
      d.Click(IDOK);
      // An accepted OK has ended the dialog, so there is nothing left to read from its controls.
      if (!c.refusal) return;
      focused = ::GetFocus() == ::GetDlgItem(d.Handle(), B::kName);
      // Text and source are folded into one string while the window still exists; for the refused
      // "Puls" it is "Puls+event".
      kept = d.Text(B::kName) + (d.CheckState(B::kEvent) == BST_CHECKED ? "+event" : "");
      d.Click(IDCANCEL);
    }, c.graph);
    if (c.refusal) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(TakeShown(), (std::vector<Box>{{c.refusal, false, 'S'}}));
      EXPECT_TRUE(focused);
      EXPECT_EQ(kept, CString(c.name) + "+event");
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(dialog->GetGraphName(), CString(c.name));
    }
  }
  // The field takes 24 characters.
  Run(manager, 2, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), B::kName), EM_GETLIMITTEXT, 0, 0), 24);
    d.Click(IDCANCEL);
  });
}

TEST_F(BodyPositionDialog, TheColourDialogStartsFromTheGivenColourEachTime) {
  CSigFileManager& manager = ManagerOn(kEverything);
  std::vector<COLORREF> asked;
  Run(manager, 2, [&](uitest::DialogDriver& d) {
    for (COLORREF chosen : {RGB(200, 0, 0), RGB(0, 200, 0)}) {
      // A script answers one dialog, so each click gets its own, and chosen is captured by value
      // because it changes with each pass.
      uitest::OnDialog(COLORDLGORD, [&asked, chosen](uitest::DialogDriver& c) {
        asked.push_back(c.Asked().color);
        // Without CC_RGBINIT the common colour dialog ignores the colour it is given.
        EXPECT_TRUE(c.Asked().flags & CC_RGBINIT);
        c.AnswerColor(chosen);
      });
      d.Click(B::kSetColor);
    }
    // A cancelled colour dialog keeps the swatch.
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& c) { c.Click(IDCANCEL); });
    d.Click(B::kSetColor);
    d.Click(IDOK);
  }, -1, "Lage", 1, RGB(10, 20, 30));
  // The second dialog is again offered RGB(10, 20, 30), not the RGB(200, 0, 0) just picked, while
  // the getter returns the last colour accepted.
  EXPECT_EQ(asked, (std::vector<COLORREF>{RGB(10, 20, 30), RGB(10, 20, 30)}));
  EXPECT_EQ(dialog->GetColor(), RGB(0, 200, 0));
}

TEST_F(BodyPositionDialog, TheGraphListEditorKnowsTheDialogWhileItIsOpenAndHelpOpensItsTopic) {
  CSigFileManager& manager = ManagerOn(kEverything);
  CDlgModAddRemove editor(nullptr, workspace, 0, 0, "", &manager, "");
  for (const dialogtest::Ending& ending : dialogtest::kEndings) {
    SCOPED_TRACE(ending.how);
    HWND whileOpen = nullptr;
    // The settings dialog runs inside the editor's script with the editor's window as its parent,
    // so the editor is open, as in the program, when the record is made.
    uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver& e) {
      Run(manager, 2, [&](uitest::DialogDriver& d) {
        // A record that does not match this dialog leaves null here, which fails the check after
        // the editor has closed.
        whileOpen = editor.GetOpenDialog() == d.Handle() ? d.Handle() : nullptr;
        ending.end(d);
      }, -1, "Neu", 1, 0, CWnd::FromHandle(e.Handle()));
      e.Click(IDOK);
    });
    editor.DoModal();
    EXPECT_NE(whileOpen, nullptr);
    // The record must be cleared however the dialog ended, or the editor would keep the handle of
    // a destroyed window.
    EXPECT_EQ(editor.GetOpenDialog(), nullptr);
  }
  const dialogtest::HelpRecorder help({{"IDD_DEDMODULE_BPOS", 195}});
  Run(manager, 2, [&](uitest::DialogDriver& d) {
    d.Click(B::kHelp);
    ::SendMessage(d.Handle(), WM_HELP, 0, 0);
    d.Click(IDCANCEL);
  });
  // The button and the WM_HELP message that F1 produces each ask once, both with the number
  // written to the map.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{195, 195}));
}

}  // namespace
