// The graph list editor as a person uses it over the program's active workspace: the types a recording
// offers, the list and its buttons, adding graphs through their own settings dialogs, editing, deleting and
// copying them, the rights, loading saved graph lists, the live recording, and how the editor ends.
#include "liveplot/dialogs/dlgmodaddremove.h"

#include <filesystem>
#include <string>
#include <vector>

#include "graphdialogtest.h"
#include "settingsdialogtest.h"
#include "liveplot/dialogs/dlgdedmodbpos.h"
#include "liveplot/dialogs/dlgdedmodhyp.h"
#include "liveplot/dialogs/dlgdedmodwavepower.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "modulekit.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using dialogtest::kConfirmLoad;
using settingsdialogtest::kEverything;
using settingsdialogtest::kNothing;
using settingsdialogtest::kStaged;
using settingsdialogtest::Offer;

// The umlaut is the octal escape for the single byte 0xF6. An octal escape takes at most three
// digits, so the "ff" that follows stays text, whereas a hex escape would swallow both letters as
// further digits.
constexpr char kSigFileUnopened[] = "SIG Datei kann nicht ge\366ffnet werden.";
constexpr char kConfirmDelete[] = "Sind Sie sicher, dass Sie dieses Diagramm entfernen m\366chten?";

// Copies the control's strings into std::string, keeping their order, so that whole lists can be
// compared with literals in one expectation.
std::vector<std::string> Texts(const std::vector<CString>& items) {
  std::vector<std::string> texts;
  for (const CString& item : items) texts.push_back(item.GetString());
  return texts;
}

// Drives the real editor through scripts: a test queues answers and dialog scripts, RunEditor
// blocks in DoModal while they play, and the test then checks the workspace and the editor.
// Scripts must be queued before the click that opens their dialog, because that click returns only
// after the modal dialog has ended.
class GraphListEditor : public settingsdialogtest::SettingsDialogTest {
 protected:
  // Runs the editor over the workspace with the script; its result.
  INT_PTR RunEditor(CLPWorkspace& workspace, const uitest::DialogScript& script, int live = 0,
                    CSigFileManager* manager = nullptr, const CString& path = CString()) {
    // The script has to be waiting before DoModal, which does not return until the script has
    // ended the dialog.
    uitest::OnDialog(CDlgModAddRemove::IDD, script);
    // The editor is kept in the fixture and not on the stack: scripts ask it for WasGraphEdited
    // and GetOpenDialog while it runs, and tests ask it again after it has closed. A new object is
    // made for each run, so nothing carries over from the run before. A null manager or an empty
    // path stands for the document's own.
    editor = std::make_unique<CDlgModAddRemove>(nullptr, &workspace, workspace.GetNumModules(), live,
                                                path.IsEmpty() ? Document()->GetSigFilePath() : path,
                                                manager ? manager : Document()->GetSigFileManager(),
                                                Document()->GetGraphListFolder());
    return editor->DoModal();
  }
  // A hypnogram graph in the workspace with that name, as the settings dialog leaves it.
  // Bound to the recording unless asked not to.
  void AddHypnogram(CLPWorkspace& workspace, const char* name, bool bound = true) {
    // Type code 1 is the hypnogram. A failing ASSERT here leaves only this helper, not the calling
    // test, which goes on without the graph.
    CModule* module = nullptr;
    ASSERT_EQ(CreateModule(&module, 1), 0);
    module->SetDefaults();
    module->SetName(name);
    // An unbound graph gets its defaults and name only. No settings dialog opens for it, so no
    // script is queued either; one left over would answer the next hypnogram dialog of the test.
    if (bound) {
      module->SetSigFileManager(Document()->GetSigFileManager());
      module->AttachToRecording();
      // Its settings as its dialog leaves them.
      NextHypnogram(nullptr, true);
      // This is an EXPECT so that a failed edit still reaches AddModule below and the graph keeps
      // its place in the workspace.
      EXPECT_EQ(module->EditSettings(-1, 0), 0);
    }
    // The raw pointer is handed to the workspace here and is not deleted by the helper.
    workspace.AddModule(module);
  }
  // Reads the names from the workspace itself, in index order, so a test can tell a change of the
  // graphs from a change of the lines that the list box shows.
  static std::vector<std::string> Names(CLPWorkspace& workspace) {
    std::vector<std::string> names;
    for (int i = 0; i < workspace.GetNumModules(); ++i) {
      CString name;
      workspace.GetModule(i)->GetName(name);
      names.push_back(name.GetString());
    }
    return names;
  }
  // The text the editor is expected to show for the graph at this index. Tests fetch it afresh
  // after a change, since it follows the graph's current settings. The index must be below
  // GetNumModules.
  static std::string Description(CLPWorkspace& workspace, int index) {
    CString text;
    workspace.GetModule(index)->GetDescription(text);
    return text.GetString();
  }
  // The hypnogram dialog that opens next gets the name (unless null) and ends with OK or Cancel.
  static void NextHypnogram(const char* name, bool ok, std::vector<std::string>* shownNames = nullptr) {
    // The lambda copies its captures because it runs after this function has returned. It copies
    // only the pointers, though, so the name and the vector behind them must live until the dialog
    // has ended. The shown name is read before the new one is typed, so shownNames receives what
    // the program offered.
    uitest::OnDialog(CDlgDedModHyp::IDD, [=](uitest::DialogDriver& h) {
      if (shownNames) shownNames->push_back(h.Text(CDlgDedModHyp::kName).GetString());
      if (name) h.SetText(CDlgDedModHyp::kName, name);
      h.Click(ok ? IDOK : IDCANCEL);
    });
  }

  // Holds the editor of the latest RunEditor call. It is null until the first call, and the next
  // call replaces it.
  std::unique_ptr<CDlgModAddRemove> editor;
};

// The document is opened with nothing on offer and each case hands the editor a manager of its
// own, so the types listed must come from that manager and not from the document's recording.
// Positions in the list shift with the offer: "CDSA" is entry 7 with everything on offer but entry
// 2 with nothing. Tests that select a type by position therefore depend on the offer they started
// with.
TEST_F(GraphListEditor, TheTypeListOffersWhatTheRecordingHoldsInCodeOrder) {
  CLPWorkspace* workspace = StartOn(kNothing);
  ASSERT_NE(workspace, nullptr);
  struct Case {
    const char* what;
    Offer offer;
    std::vector<std::string> types;
  };
  // After the three combined offers, each case sets one flag alone to show which type it brings.
  // Body position and Pap each have two flags, and either one is enough. "Standarddiagramm", "CFM"
  // and "CDSA" are expected in every case, as they need none of the flags.
  const Case cases[] = {
      {"nothing", kNothing, {"Standarddiagramm", "CFM", "CDSA"}},
      {"everything", kEverything,
       {"Standarddiagramm", "Hypnogramm", "Herzrate", "K\366rperposition", "Pap", "Spektralfunktion", "CFM", "CDSA"}},
      {"staging", kStaged, {"Standarddiagramm", "Hypnogramm", "CFM", "CDSA"}},
      {"ECG", Offer{false, true}, {"Standarddiagramm", "Herzrate", "CFM", "CDSA"}},
      {"position trace", Offer{false, false, true}, {"Standarddiagramm", "K\366rperposition", "CFM", "CDSA"}},
      {"position group", Offer{false, false, false, true}, {"Standarddiagramm", "K\366rperposition", "CFM", "CDSA"}},
      {"pressure", Offer{false, false, false, false, true}, {"Standarddiagramm", "Pap", "CFM", "CDSA"}},
      {"PAP group", Offer{false, false, false, false, false, true}, {"Standarddiagramm", "Pap", "CFM", "CDSA"}},
      {"feature group", Offer{false, false, false, false, false, false, true},
       {"Standarddiagramm", "Spektralfunktion", "CFM", "CDSA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSigFileManager& manager = ManagerOn(c.offer);
    std::vector<std::string> types;
    // Starts at -2 because -1 is the usual list control answer for no selection; a script that
    // never ran can thus be told from an empty selection.
    int selected = -2;
    RunEditor(*workspace, [&](uitest::DialogDriver& d) {
      // Controls can be read only while the dialog is open, so the script copies their state out
      // and the checks follow after RunEditor.
      types = Texts(d.Items(CDlgModAddRemove::kTypes));
      selected = d.Selection(CDlgModAddRemove::kTypes);
      d.Click(IDOK);
    }, 0, &manager);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(selected, 0);
  }
}

// Runs the editor twice on the same workspace, first without graphs and then with two, so that the
// disabled and the enabled state of the buttons are both seen.
TEST_F(GraphListEditor, OpensRegisteredWithTheListOfTheGraphsOrWithTheGraphButtonsDisabled) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  bool registered = false;
  std::vector<bool> enabled;
  // The placeholder makes the later check for an empty text meaningful: it holds only if the
  // script really read an empty field.
  CString settings = "?";
  EXPECT_EQ(RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    // The application's record of the open dialog is compared inside the script, while the window
    // exists; after the run it must be null again.
    registered = CLivePlotApp::GetOpenDialog() == d.Handle();
    for (int id : {CDlgModAddRemove::kEdit, CDlgModAddRemove::kCopy, CDlgModAddRemove::kDelete})
      enabled.push_back(d.IsEnabled(id));
    settings = d.Text(CDlgModAddRemove::kSettings);
    d.Click(IDOK);
  }), IDOK);
  EXPECT_TRUE(registered);
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(settings, CString());
  EXPECT_EQ(editor->WasGraphEdited(), 0);
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);

  AddHypnogram(*workspace, "Schlaf");
  // A graph never bound to the recording is not compatible with it.
  AddHypnogram(*workspace, "Zweiter", false);
  std::vector<std::string> lines;
  int selected = -1;
  // The vector is used again for the second run; without this the three false values of the first
  // would still stand in front.
  enabled.clear();
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    lines = Texts(d.Items(CDlgModAddRemove::kList));
    selected = d.Selection(CDlgModAddRemove::kList);
    settings = d.Text(CDlgModAddRemove::kSettings);
    for (int id : {CDlgModAddRemove::kEdit, CDlgModAddRemove::kCopy, CDlgModAddRemove::kDelete})
      enabled.push_back(d.IsEnabled(id));
    // Moving the selection must bring up the other graph's settings text at once, without any
    // button being pressed.
    d.Select(CDlgModAddRemove::kList, 1);
    EXPECT_EQ(d.Text(CDlgModAddRemove::kSettings), CString(Description(*workspace, 1).c_str()));
    d.Click(IDOK);
  });
  // The expected lines are built from the graphs: a number counted from 1, the name, the type and
  // the compatibility, separated by tabs. Index 0 gives "1", "Schlaf", "Hypnogramm" and then "Ja"
  // or "Nein" from IsCompatible.
  std::vector<std::string> expected;
  for (int i = 0; i < 2; ++i) {
    CString name;
    workspace->GetModule(i)->GetName(name);
    expected.push_back(std::to_string(i + 1) + "\t" + name.GetString() + "\tHypnogramm\t" +
                       (workspace->GetModule(i)->IsCompatible() ? "Ja" : "Nein"));
  }
  EXPECT_EQ(lines, expected);
  // The expected lines come from the same IsCompatible that the editor may use, so equality alone
  // would also hold if both graphs gave the same answer. Comparing the parts from the last tab on
  // proves that one line says "Ja" and the other "Nein".
  EXPECT_NE(expected[0].substr(expected[0].rfind('\t')), expected[1].substr(expected[1].rfind('\t')));
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(settings, CString(Description(*workspace, 0).c_str()));
  // Rules out that the comparison above held only because both texts were empty.
  EXPECT_FALSE(settings.IsEmpty());
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true}));
}

// Follows the number in the offered name through four additions. The first is cancelled, so its
// number 1 is offered again. With "Hypnogramm 1" kept, the next offer is 2. Once both graphs are
// called "Nacht" and "Tag", no number is in use and the offer returns to 1.
TEST_F(GraphListEditor, AddedGraphsAreNumberedByTypeAndACancelledOneIsDropped) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  std::vector<std::string> offered;
  std::vector<std::vector<std::string>> lines;
  std::vector<int> selections;
  std::vector<int> edited;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    d.Select(CDlgModAddRemove::kTypes, 1);  // "Hypnogramm"
    // A cancelled dialog leaves no graph and no line.
    NextHypnogram(nullptr, false, &offered);
    d.Click(CDlgModAddRemove::kAdd);
    lines.push_back(Texts(d.Items(CDlgModAddRemove::kList)));
    // Read right after the cancelled addition: a graph that was dropped again must not count as a
    // change.
    edited.push_back(editor->WasGraphEdited());
    EXPECT_FALSE(d.IsEnabled(CDlgModAddRemove::kEdit));
    NextHypnogram(nullptr, true, &offered);
    d.Click(CDlgModAddRemove::kAdd);
    edited.push_back(editor->WasGraphEdited());
    EXPECT_TRUE(d.IsEnabled(CDlgModAddRemove::kEdit));
    NextHypnogram(nullptr, true, &offered);
    d.Click(CDlgModAddRemove::kAdd);
    lines.push_back(Texts(d.Items(CDlgModAddRemove::kList)));
    selections.push_back(d.Selection(CDlgModAddRemove::kList));
    // The graph just added is at index 1, and its text must be showing without a selection by the
    // script.
    EXPECT_EQ(d.Text(CDlgModAddRemove::kSettings), CString(Description(*workspace, 1).c_str()));
    // Renamed without digits, the next is number 1 again.
    for (int line : {0, 1}) {
      d.Select(CDlgModAddRemove::kList, line);
      // Each pass queues one script for the one dialog that the Edit click below opens.
      NextHypnogram(line == 0 ? "Nacht" : "Tag", true);
      d.Click(CDlgModAddRemove::kEdit);
    }
    NextHypnogram(nullptr, true, &offered);
    d.Click(CDlgModAddRemove::kAdd);
    selections.push_back(d.Selection(CDlgModAddRemove::kList));
    d.Click(IDOK);
  });
  EXPECT_EQ(offered, (std::vector<std::string>{"Hypnogramm 1", "Hypnogramm 1", "Hypnogramm 2", "Hypnogramm 1"}));
  EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{
                       {}, {"1\tHypnogramm 1\tHypnogramm\tJa", "2\tHypnogramm 2\tHypnogramm\tJa"}}));
  // After an addition the selection moves to the new last line: index 1 with two graphs, index 2
  // with three.
  EXPECT_EQ(selections, (std::vector<int>{1, 2}));
  EXPECT_EQ(edited, (std::vector<int>{0, 1}));
  EXPECT_EQ(Names(*workspace), (std::vector<std::string>{"Nacht", "Tag", "Hypnogramm 1"}));
}

// Adds two colour density arrays and then edits the first. Only the first may set the colour
// scale; from then on the scale belongs to the workspace and the dialogs open with it locked.
TEST_F(GraphListEditor, TheFirstColourDensityArrayGivesTheWorkspaceItsScaleAndTheOthersTakeIt) {
  CLPWorkspace* workspace = StartOn(kNothing);
  ASSERT_NE(workspace, nullptr);
  // These values differ from the dialog's answers in all three parts, so the final check cannot
  // pass on the scale the workspace began with.
  workspace->SetColorScale(5, 60, 1);
  modulekit::DialogScript<CModDlgCDSpectra> script;
  script.answers.strGraphName = "CDSA A";
  script.answers.nColorMapLow = 20;
  script.answers.nColorMapHigh = 80;
  script.answers.bLinearAmplitude = 0;
  std::vector<std::string> descriptions;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    d.Select(CDlgModAddRemove::kTypes, 2);  // "CDSA"
    d.Click(CDlgModAddRemove::kAdd);
    script.answers.strGraphName = "CDSA B";
    // Offers 30 from a dialog whose scale is locked. The workspace must still end with 20 as its
    // lower end, which shows that the second graph cannot change the shared scale.
    script.answers.nColorMapLow = 30;
    d.Click(CDlgModAddRemove::kAdd);
    // Editing one of two passes 0; then no description changes, and the line and flag stay.
    d.Select(CDlgModAddRemove::kList, 0);
    script.answers.strGraphName = "CDSA A";
    // Puts the first graph's own values back into the answers, so the edit that follows confirms
    // what the graph already has.
    script.answers.nColorMapLow = 20;
    d.Click(CDlgModAddRemove::kEdit);
    d.Click(IDOK);
  });
  // Two additions and one edit make three dialogs. This is an ASSERT because the lines below index
  // into the vector.
  ASSERT_EQ(script.received.size(), 3u);
  EXPECT_EQ(script.received[0].bColorScaleEditable, 1);
  EXPECT_EQ(script.received[1].bColorScaleEditable, 0);
  // The second started on the workspace's scale, which the first gave it.
  EXPECT_EQ(script.received[1].nColorMapLow, 20);
  EXPECT_EQ(script.received[1].nColorMapHigh, 80);
  EXPECT_EQ(script.received[1].bLinear, 0);
  EXPECT_EQ(script.received[2].bColorScaleEditable, 0);
  // The start values differ from the expected 20, 80 and 0, so a call that left the variables
  // untouched would be noticed.
  int lower = 0, upper = 0, linear = 1;
  workspace->GetColorScale(&lower, &upper, &linear);
  EXPECT_EQ(std::vector<int>({lower, upper, linear}), std::vector<int>({20, 80, 0}));
  EXPECT_EQ(Names(*workspace), (std::vector<std::string>{"CDSA A", "CDSA B"}));
}

TEST_F(GraphListEditor, AnEditMarksTheListOnlyWhenTheSettingsTextChanged) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  AddHypnogram(*workspace, "Schlaf");
  AddHypnogram(*workspace, "Nacht");
  struct Case {
    const char* what;
    const char* name;  // null: the dialog is cancelled
    // Decides between OK and Cancel. The cancelled case types a name as well, so the test sees
    // that the typed text is discarded.
    bool ok;
    int edited;
    std::vector<std::string> lines;
  };
  // The cases share one workspace and build on each other: the first two must leave "Nacht" in
  // place, and only the last renames it. A case added after it would find "Morgen".
  const Case cases[] = {
      {"cancelled", "Anders", false, 0, {"1\tSchlaf\tHypnogramm\tJa", "2\tNacht\tHypnogramm\tJa"}},
      {"unchanged", nullptr, true, 0, {"1\tSchlaf\tHypnogramm\tJa", "2\tNacht\tHypnogramm\tJa"}},
      {"renamed", "Morgen", true, 1, {"1\tSchlaf\tHypnogramm\tJa", "2\tMorgen\tHypnogramm\tJa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    int selected = -1;
    CString settings;
    RunEditor(*workspace, [&](uitest::DialogDriver& d) {
      d.Select(CDlgModAddRemove::kList, 1);
      NextHypnogram(c.name, c.ok);
      // A double click on the line edits as the button does.
      CRect item;
      ::SendMessage(::GetDlgItem(d.Handle(), CDlgModAddRemove::kList), LB_GETITEMRECT, 1,
                    reinterpret_cast<LPARAM>(&item));
      // LB_GETITEMRECT gives the line's rectangle in the list box's client coordinates, so its
      // centre can be used directly as the point of a click sent to that list box.
      uitest::DoubleClick(::GetDlgItem(d.Handle(), CDlgModAddRemove::kList), item.CenterPoint());
      lines = Texts(d.Items(CDlgModAddRemove::kList));
      selected = d.Selection(CDlgModAddRemove::kList);
      settings = d.Text(CDlgModAddRemove::kSettings);
      d.Click(IDOK);
    });
    // The flag belongs to the editor made for this case, so the result does not depend on the
    // cases before it.
    EXPECT_EQ(editor->WasGraphEdited(), c.edited);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(settings, CString(Description(*workspace, 1).c_str()));
  }
}

// The settings text does not name every setting the workspace keeps (a graph's colour, the spectral
// function graph's Y unit): a graph changed only there is still a changed graph, so that the workspace is
// saved with it.
TEST_F(GraphListEditor, AnEditThatChangesOnlyWhatTheSettingsTextLeavesOutMarksTheList) {
  struct Case {
    const char* what;
    int type;
    UINT dialog;
    uitest::DialogScript first;   // valid settings for the new graph, ending with OK
    uitest::DialogScript change;  // the one change, ending with OK
  };
  // Builds the script for a colour change. The colour chooser is a second modal dialog opened from
  // within the first, so its answer is queued before the button is clicked. The button id is
  // captured by value because the script outlives this call.
  const auto recolour = [](int setColor) {
    return [setColor](uitest::DialogDriver& d) {
      uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& c) { c.AnswerColor(RGB(0, 200, 0)); });
      d.Click(setColor);
      d.Click(IDOK);
    };
  };
  const Case cases[] = {
      {"body position, colour", 3, CDlgDedModBpos::IDD, [](uitest::DialogDriver& d) { d.Click(IDOK); },
       recolour(CDlgDedModBpos::kSetColor)},
      {"spectral function, colour", 5, CDlgDedModSpectral::IDD,
       [](uitest::DialogDriver& d) {
         graphdialogtest::SelectRows(d, CDlgDedModSpectral::kAvailable1, {0});
         d.Click(CDlgDedModSpectral::kAdd1);
         d.Click(CDlgDedModSpectral::kLine);
         d.Click(IDOK);
       },
       recolour(CDlgDedModSpectral::kSetColor)},
      {"spectral function, Y unit", 5, CDlgDedModSpectral::IDD,
       [](uitest::DialogDriver& d) {
         graphdialogtest::SelectRows(d, CDlgDedModSpectral::kAvailable1, {0});
         d.Click(CDlgDedModSpectral::kAdd1);
         d.Click(CDlgDedModSpectral::kLine);
         d.Click(IDOK);
       },
       [](uitest::DialogDriver& d) {
         d.SetText(CDlgDedModSpectral::kYUnit, "uV2");
         d.Click(IDOK);
       }},
  };
  // All types are on offer here, so that both the body position graph and the spectral function
  // graph can be attached to the recording and given valid settings.
  CLPWorkspace* workspace = StartOn(kEverything);
  ASSERT_NE(workspace, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (workspace->GetNumModules() > 0) workspace->RemoveModule(0);
    CModule* module = nullptr;
    // The graph is built directly and not through the editor's Add button, so the editor's flag
    // can come only from the edit under test.
    ASSERT_EQ(CreateModule(&module, c.type), 0);
    module->SetDefaults();
    module->SetSigFileManager(Document()->GetSigFileManager());
    module->AttachToRecording();
    uitest::OnDialog(c.dialog, c.first);
    ASSERT_EQ(module->EditSettings(-1, 0), 0);
    workspace->AddModule(module);
    // Taken before the edit and compared again afterwards. If the text had changed, the flag would
    // prove nothing about settings that the text leaves out.
    const std::string description = Description(*workspace, 0);
    RunEditor(*workspace, [&](uitest::DialogDriver& d) {
      d.Select(CDlgModAddRemove::kList, 0);
      uitest::OnDialog(c.dialog, c.change);
      d.Click(CDlgModAddRemove::kEdit);
      d.Click(IDOK);
    });
    // A dialog for which nothing was queued, such as a complaint about invalid input, would mean
    // the change did not go through as scripted.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_EQ(Description(*workspace, 0), description);
    EXPECT_EQ(editor->WasGraphEdited(), 1);
  }
}

TEST_F(GraphListEditor, DeleteAsksAndSelectsTheLineBeforeTheDeletedOne) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  for (const char* name : {"A", "B", "C", "D"}) AddHypnogram(*workspace, name);
  std::vector<int> selections;
  std::vector<std::vector<std::string>> names;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    // The refusal comes first, while all four graphs exist: the names and the flag must stay as
    // they were.
    Answer(KVID_NO);
    d.Click(CDlgModAddRemove::kDelete);
    names.push_back(Names(*workspace));
    EXPECT_EQ(editor->WasGraphEdited(), 0);
    Answer(KVID_YES);
    d.Click(CDlgModAddRemove::kDelete);  // line 0 of four
    selections.push_back(d.Selection(CDlgModAddRemove::kList));
    d.Select(CDlgModAddRemove::kList, 2);
    Answer(KVID_YES);
    d.Click(CDlgModAddRemove::kDelete);  // line 2 of three
    selections.push_back(d.Selection(CDlgModAddRemove::kList));
    EXPECT_EQ(d.Text(CDlgModAddRemove::kSettings), CString(Description(*workspace, 1).c_str()));
    names.push_back(Names(*workspace));
    EXPECT_EQ(Texts(d.Items(CDlgModAddRemove::kList)),
              (std::vector<std::string>{"1\tB\tHypnogramm\tJa", "2\tC\tHypnogramm\tJa"}));
    // Two graphs are left and the script selects nothing here. The loop relies on the editor
    // selecting a remaining line after each deletion, and the second pass empties the list.
    for (int i = 0; i < 2; ++i) {
      Answer(KVID_YES);
      d.Click(CDlgModAddRemove::kDelete);
    }
    for (int id : {CDlgModAddRemove::kEdit, CDlgModAddRemove::kCopy, CDlgModAddRemove::kDelete})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    EXPECT_EQ(d.Text(CDlgModAddRemove::kSettings), CString());
    d.Click(IDOK);
  });
  EXPECT_EQ(selections, (std::vector<int>{0, 1}));
  EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"A", "B", "C", "D"}, {"B", "C"}}));
  EXPECT_EQ(workspace->GetNumModules(), 0);
  EXPECT_EQ(editor->WasGraphEdited(), 1);
  const std::vector<Box> boxes = TakeShown();
  // One question answered with No and four with Yes make five boxes; each deletion asks anew.
  ASSERT_EQ(boxes.size(), 5u);
  for (const Box& box : boxes) EXPECT_EQ(box, (Box{kConfirmDelete, true, '!'}));
}

// Copies the original twice and then its first copy. The number runs on through all copies, from 1
// to 3, and copying a copy does not nest the names: the third is named after "Standarddiagramm 1"
// again, though with two blanks after "von".
TEST_F(GraphListEditor, ACopyIsNamedAfterItsSourceAndKeepsItsSettings) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  CModule* module = nullptr;
  ASSERT_EQ(CreateModule(&module, 0), 0);
  module->SetDefaults();
  module->SetName("Standarddiagramm 1");
  workspace->AddModule(module);
  std::vector<CString> settings;
  std::vector<int> selections;
  // Copying asks nothing of the rights.
  CLivePlotApp::SetBrowseModeForTesting(FALSE);
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    settings.push_back(d.Text(CDlgModAddRemove::kSettings));
    d.Click(CDlgModAddRemove::kCopy);
    selections.push_back(d.Selection(CDlgModAddRemove::kList));
    settings.push_back(d.Text(CDlgModAddRemove::kSettings));
    // Copying leaves the selection on the source, so this second click copies the original again
    // and not the copy just made.
    d.Click(CDlgModAddRemove::kCopy);
    d.Select(CDlgModAddRemove::kList, 1);
    d.Click(CDlgModAddRemove::kCopy);
    selections.push_back(d.Selection(CDlgModAddRemove::kList));
    d.Click(IDOK);
  });
  EXPECT_EQ(Names(*workspace), (std::vector<std::string>{"Standarddiagramm 1", "Kopie (1)  von Standarddiagramm 1",
                                                         "Kopie (2)  von Standarddiagramm 1",
                                                         "Kopie (3)  von  Standarddiagramm 1"}));
  EXPECT_EQ(selections, (std::vector<int>{0, 1}));
  EXPECT_EQ(settings[0], settings[1]);
  EXPECT_EQ(editor->WasGraphEdited(), 1);
  // The copy has the source's settings under its own name.
  std::string source = Description(*workspace, 0), copy = Description(*workspace, 1);
  const std::string sourceName = "Standarddiagramm 1", copyName = "Kopie (1)  von Standarddiagramm 1";
  // Swaps the copy's name in its text for the source's, so that the rest can be compared as a
  // whole. If the name were not in the text, find would return npos and replace would throw, which
  // also fails the test.
  copy.replace(copy.find(copyName), copyName.size(), sourceName);
  EXPECT_EQ(copy, source);
  EXPECT_TRUE(TakeShown().empty());
}

// Three refused buttons give three messages, and the copy gives none. The deletion then adds its
// usual question, which makes four boxes.
TEST_F(GraphListEditor, RefusedRightsStopLoadAddAndEditButNotDeleteAndCopy) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  AddHypnogram(*workspace, "Schlaf");
  CLivePlotApp::SetBrowseModeForTesting(FALSE);
  std::vector<std::string> names;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    // Chooses a type that the staged recording offers, so that only the missing rights can stop
    // the addition. No settings dialog is queued, since none may open.
    d.Select(CDlgModAddRemove::kTypes, 1);
    for (int id : {CDlgModAddRemove::kLoad, CDlgModAddRemove::kAdd, CDlgModAddRemove::kEdit}) {
      Answer(KVID_OK);
      d.Click(id);
    }
    EXPECT_EQ(editor->WasGraphEdited(), 0);
    d.Click(CDlgModAddRemove::kCopy);
    Answer(KVID_YES);
    // The source is still selected after the copy, so "Schlaf" is deleted and its copy is the one
    // graph left.
    d.Click(CDlgModAddRemove::kDelete);
    names = Names(*workspace);
    d.Click(IDOK);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Kopie (1)  von Schlaf"}));
  const std::vector<Box> boxes = TakeShown();
  ASSERT_EQ(boxes.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes[i].icon, 'S') << i;
    // Compares with the first message instead of a literal: the three buttons must refuse in the
    // same words, whatever these are.
    EXPECT_EQ(boxes[i].text, boxes[0].text) << i;
  }
  EXPECT_EQ(boxes[3].text, kConfirmDelete);
}

TEST_F(GraphListEditor, ClosingEndsWithOkAndClosesTheOpenSettingsDialogFirst) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  // The editor has no cancel button: OK ("Schließen") and the close box.
  for (const dialogtest::Ending& ending : {dialogtest::kEndings[0], dialogtest::kEndings[2]}) {
    SCOPED_TRACE(ending.how);
    EXPECT_EQ(RunEditor(*workspace, [&](uitest::DialogDriver& d) { ending.end(d); }), IDOK);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
  // Escape ends as "Schließen" does.
  EXPECT_EQ(RunEditor(*workspace, [&](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); }), IDOK);
  // A close request while a graph's dialog is open closes that first: the new graph is dropped.
  HWND recorded = nullptr;
  EXPECT_EQ(RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    d.Select(CDlgModAddRemove::kTypes, 1);
    // Fetched before the inner dialog opens, because the inner script needs the editor's window
    // and its own driver stands for the settings dialog.
    HWND editorWindow = d.Handle();
    uitest::OnDialog(CDlgDedModHyp::IDD, [&, editorWindow](uitest::DialogDriver& h) {
      // Keeps the handle only if the editor names exactly this dialog as its open one. By the time
      // of the check the window is gone, so the value is compared with null and not used as a
      // window.
      recorded = editor->GetOpenDialog() == h.Handle() ? h.Handle() : nullptr;
      ::SendMessage(editorWindow, WM_CLOSE, 0, 0);
    });
    // No click on OK follows. The close request sent from the inner dialog must alone end both
    // dialogs, and the editor must still return IDOK.
    d.Click(CDlgModAddRemove::kAdd);
  }), IDOK);
  EXPECT_NE(recorded, nullptr);
  EXPECT_EQ(editor->GetOpenDialog(), nullptr);
  EXPECT_EQ(workspace->GetNumModules(), 0);
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  // Help opens the editor's topic, by the button and by F1.
  const dialogtest::HelpRecorder help({{"IDD_MODULE_ADDREMOVE", 145}});
  // The help button and the WM_HELP message that F1 causes must each ask for the topic once, hence
  // two equal entries.
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    d.Click(CDlgModAddRemove::kHelp);
    ::SendMessage(d.Handle(), WM_HELP, 0, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{145, 145}));
}

// ---- Loading a graph list -------------------------------------------------------------------------------------

class GraphListLoad : public GraphListEditor {
 protected:
  // The graph list of that file name in the document's graph-list folder, holding hypnogram graphs of these
  // names; its bytes.
  std::string SaveList(CLPWorkspace& workspace, const char* file, const std::vector<const char*>& names) {
    // The list is built in a workspace of its own, so the graphs of the workspace under test are
    // not touched. The program itself writes the file, which keeps the test independent of the
    // format.
    CLPWorkspace* list = nullptr;
    EXPECT_EQ(CLPWorkspace::Create(Document(), &list), 0);
    // Frees the temporary workspace when the helper returns. The bytes have been read back from
    // the file by then and do not depend on it.
    std::unique_ptr<CLPWorkspace> held(list);
    for (const char* name : names) AddHypnogram(*list, name);
    list->SaveGraphList("Gespeichert");
    std::string native, bytes;
    EXPECT_TRUE(platform::NativePath(Document()->GetGraphListPath("Gespeichert"), &native));
    bytes = testsupport::ReadBytes(native);
    // The file saved under the fixed name is removed once its bytes are in memory. Left behind, it
    // would stand in the folder beside the lists that the test puts there.
    std::remove(native.c_str());
    PutList(file, bytes);
    (void)workspace;
    return bytes;
  }
  // Writes any bytes under any file name, so that tests can also place damaged lists and files of
  // other kinds. A failed ASSERT leaves only this helper; a caller that must stop as well wraps
  // the call in ASSERT_NO_FATAL_FAILURE.
  void PutList(const char* file, const std::string& bytes) {
    std::string native;
    ASSERT_TRUE(platform::NativePath(Document()->GetGraphListFolder() + file, &native, true));
    // Creates the folder on first use and does nothing if it is already there.
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    testsupport::WriteBytes(native, bytes);
  }
  // The chooser that opens next picks its item (unless -1) and ends with OK.
  static void NextChooser(int item, std::vector<std::string>* listed = nullptr) {
    uitest::OnDialog(CDlgWorkspaceNew::IDD, [=](uitest::DialogDriver& c) {
      auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(c.Handle(), CDlgWorkspaceNew::kList)));
      if (listed)
        for (int i = 0; i < list->GetItemCount(); ++i) listed->push_back(list->GetItemText(i, 0).GetString());
      // With -1 the dialog is confirmed with nothing picked, which is the case of an empty folder.
      if (item >= 0) {
        uitest::PumpMessages();  // the icon view lays its items out in the loop
        CRect rect;
        ASSERT_TRUE(list->GetItemRect(item, &rect, LVIR_BOUNDS));
        // The click goes to the list window itself, so the item's rectangle can be used as it is,
        // in that window's client coordinates.
        uitest::Click(list->m_hWnd, rect.CenterPoint());
      }
      c.Click(IDOK);
    });
  }
};

// The chooser lists "a" before "B", so case does not count in the order; it drops the extension
// and leaves out the file whose name begins with a dot. Item 1 is therefore "B", with the graphs
// "Tag" and "Abend".
TEST_F(GraphListLoad, TheChosenListReplacesEveryGraphAfterTheQuestion) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  SaveList(*workspace, "a.glf", {"Nacht"});
  SaveList(*workspace, "B.glf", {"Tag", "Abend"});
  SaveList(*workspace, ".versteckt.glf", {"Versteckt"});
  AddHypnogram(*workspace, "Alt");
  // A graph is selected and the modified mark cleared beforehand, so that the -1 and the mark
  // found after loading can come only from the load.
  workspace->SetSelectedGraph(0);
  workspace->SetModified(FALSE);
  std::vector<std::string> listed, lines;
  int selected = -1;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    NextChooser(1, &listed);
    // Answers the question whether the present graphs may be replaced. It appears because the
    // workspace holds one; the second run below starts empty and queues no answer.
    Answer(KVID_YES);
    d.Click(CDlgModAddRemove::kLoad);
    lines = Texts(d.Items(CDlgModAddRemove::kList));
    selected = d.Selection(CDlgModAddRemove::kList);
    EXPECT_TRUE(d.IsEnabled(CDlgModAddRemove::kEdit));
    EXPECT_EQ(d.Text(CDlgModAddRemove::kSettings), CString(Description(*workspace, 0).c_str()));
    d.Click(IDOK);
  });
  EXPECT_EQ(listed, (std::vector<std::string>{"a", "B"}));
  EXPECT_EQ(TakeShown(), (std::vector<Box>{{kConfirmLoad, true, '!'}}));
  EXPECT_EQ(Names(*workspace), (std::vector<std::string>{"Tag", "Abend"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"1\tTag\tHypnogramm\tJa", "2\tAbend\tHypnogramm\tJa"}));
  EXPECT_EQ(selected, 0);
  // The old index would now point at a graph of another list, so the selection is expected to be
  // gone.
  EXPECT_EQ(workspace->GetSelectedGraph(), -1);
  EXPECT_TRUE(workspace->IsModified());
  EXPECT_EQ(editor->WasGraphEdited(), 1);

  // On an empty list the chooser asks nothing.
  for (int i = workspace->GetNumModules(); i > 0; --i) workspace->RemoveModule(0);
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    NextChooser(0);
    d.Click(CDlgModAddRemove::kLoad);
    d.Click(IDOK);
  });
  EXPECT_TRUE(TakeShown().empty());
  EXPECT_EQ(Names(*workspace), (std::vector<std::string>{"Nacht"}));
  // The program's end asks nothing of the changed workspace.
  workspace->SetModified(FALSE);
}

// Tries two loads that must fail, one with no list to choose and one with a damaged list. In both
// the old graph must remain and the editor must not count a change.
TEST_F(GraphListLoad, AListThatCannotBeReadOrNoListChangesNothing) {
  CLPWorkspace* workspace = StartOn(kStaged);
  ASSERT_NE(workspace, nullptr);
  AddHypnogram(*workspace, "Alt");
  workspace->SetModified(FALSE);
  // An empty folder: the chooser lists nothing.
  ASSERT_NO_FATAL_FAILURE(PutList("leer.txt", ""));
  std::vector<std::string> listed;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    NextChooser(-1, &listed);
    Answer(KVID_YES);
    d.Click(CDlgModAddRemove::kLoad);
    d.Click(IDOK);
  });
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(Names(*workspace), (std::vector<std::string>{"Alt"}));
  EXPECT_EQ(editor->WasGraphEdited(), 0);
  // Discards the boxes of the first run, so that the comparison further down sees only those of
  // the second.
  TakeShown();
  // A list cut short.
  const std::string bytes = SaveList(*workspace, "Kurz.glf", {"Tag", "Abend"});
  // The sizes are unsigned: with fewer than 30 bytes the subtraction below would wrap round to a
  // huge count, and substr would return the list uncut.
  ASSERT_GT(bytes.size(), 40u);
  PutList("Kurz.glf", bytes.substr(0, bytes.size() - 30));
  std::vector<std::string> lines;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    // Item 0 is the shortened list, as the text file in the same folder is not listed.
    NextChooser(0);
    // Two boxes come in this order: the question about replacing is answered with Yes, then the
    // message about the unreadable list is dismissed.
    Answer(KVID_YES);
    Answer(KVID_OK);
    d.Click(CDlgModAddRemove::kLoad);
    lines = Texts(d.Items(CDlgModAddRemove::kList));
    d.Click(IDOK);
  });
  EXPECT_EQ(TakeShown(), (std::vector<Box>{{kConfirmLoad, true, '!'},
                                            {"Die Kurvenliste kann nicht gelesen werden: Kurz", false, 'S'}}));
  // Both loadable graphs and the damaged rest are left out: a failed load must not leave the
  // workspace empty or half filled.
  EXPECT_EQ(Names(*workspace), (std::vector<std::string>{"Alt"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"1\tAlt\tHypnogramm\tJa"}));
  EXPECT_EQ(editor->WasGraphEdited(), 0);
  EXPECT_FALSE(workspace->IsModified());
}

// Runs the editor as live, on a manager with no recording opened and a path where no file exists.
// The failure to open must be reported, and the settings dialog must come up nevertheless.
TEST_F(GraphListEditor, ALiveRecordingThatCannotBeOpenedIsReportedAndTheAddGoesOn) {
  CLPWorkspace* workspace = StartOn(kNothing);
  ASSERT_NE(workspace, nullptr);
  CSigFileManager manager;
  modulekit::DialogScript<CModDlgCFM> script;
  // The settings dialog is cancelled, so the workspace ends empty. That the addition went on after
  // the message is seen from the dialog having run once.
  script.result = IDCANCEL;
  RunEditor(*workspace, [&](uitest::DialogDriver& d) {
    d.Select(CDlgModAddRemove::kTypes, 1);  // "CFM"
    Answer(KVID_OK);
    d.Click(CDlgModAddRemove::kAdd);
    d.Click(IDOK);
  }, 1, &manager, CString((folder / "FEHLT.SIG").c_str()));
  EXPECT_EQ(TakeShown(), (std::vector<Box>{{kSigFileUnopened, false, 'S'}}));
  EXPECT_EQ(script.runs, 1);
  EXPECT_EQ(workspace->GetNumModules(), 0);
}

}  // namespace
