// The processors dialog and the processing templates over a processor manager of the processing stand-in's
// processors: the template file and the profile section as written and read, the save and load dialog, the
// template commands, what the dialog lists by application mode, the selection, OK's checks, the category
// handlers and, on a catalogue of the test's own, the set-up of a processor's general settings.
#include "workbench/processing/processorsdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "commons/commonsmodule.h"
#include "commons/profile.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "platform/base/replacefile.h"
#include "platform/ui/testdriver.h"
#include "proccatalogue.h"
#include "procviewtest.h"
#include "prompter/kvmsgbox.h"
#include "testsupport/tempfolder.h"
#include "workbench/processing/proctemplate.h"
#include "workbench/processing/viewproctemplate.h"

namespace {

// The dialog is given this section name for the profile, so its selection lands under
// [Processors]. A template file keeps the same kind of entries under [Processor], without the s,
// and the expected texts below depend on that difference.
constexpr char kProcessorsDlgSection[] = "Processors";
// Processors the sleep mode's GUID table names; the first is named for long-term monitoring too, the last
// for long-term monitoring only.
constexpr char kSleepAndMonitoring[] = "{76089EA3-4B79-11d5-8D18-00C04F4162F6}";
constexpr char kSleepOnly1[] = "{CDE58047-1AF3-11d1-B5FE-00C04FBA89FE}";
constexpr char kSleepOnly2[] = "{363F12D5-3F28-11d1-9086-00001B4BF60B}";
constexpr char kMonitoringOnly[] = "{B69512E6-990B-11d4-AEDB-00C04FAC03F7}";
// The name a selection gets when its text has no TemplateName, an empty one, or no matching
// section at all.
constexpr char kUnnamed[] = "Unnamed Template";

struct Box {
  std::string caption;
  std::string text;
};
// Hands over the boxes shown since the last call and forgets them, so each check sees just the
// boxes of the step before it. A test that skips a call finds the earlier boxes in its next one.
std::vector<Box> Boxes() {
  std::vector<Box> boxes;
  for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes())
    boxes.push_back({box.caption.GetString(), box.text.GetString()});
  return boxes;
}
bool operator==(const Box& a, const Box& b) { return a.caption == b.caption && a.text == b.text; }
// gtest finds this by argument-dependent lookup and uses it to print both sides of a failed
// comparison.
void PrintTo(const Box& box, std::ostream* out) { *out << "[" << box.caption << "] " << box.text; }

// What the manager holds for a processor.
struct Choice {
  std::string montage, general, additional;
  int active = 0;
  int video = 0;
  bool operator==(const Choice&) const = default;
};
void PrintTo(const Choice& c, std::ostream* out) {
  *out << "{" << c.montage << ", " << c.general << ", " << c.additional << ", active " << c.active << ", video "
       << c.video << "}";
}
// The order of the arguments differs between the two manager calls: SetParamAt takes the video
// value right after the additional file, while GetParamAt delivers it last, behind an output that
// is not wanted here. The active flag is not among the parameters and needs its own call.
Choice ChoiceOf(CProcessorManager& manager, UINT index) {
  CString montage, general, additional;
  int video = 0;
  manager.GetParamAt(index, &montage, &general, &additional, nullptr, &video);
  return {montage.GetString(), general.GetString(), additional.GetString(), manager.GetActiveAt(index), video};
}

// The test's template folder without templates.
void RemoveTemplates() {
  // Other files in the folder are left alone, so the Morgen.txt that one test writes there
  // survives this.
  for (const auto& entry : std::filesystem::directory_iterator(wbtest::Templates()))
    if (entry.path().extension() == ".proctem") std::filesystem::remove(entry.path());
}

// The name is appended directly, so wbtest::Templates() has to end in a path separator.
std::string TemplateFile(const std::string& name) { return wbtest::Templates() + name + ".proctem"; }

// The second column (the identification) of each row of the list.
std::vector<std::string> ListedIds(CProcessorsDialog& dialog) {
  std::vector<std::string> ids;
  CProcListBox& list = dialog.GetList();
  for (int row = 0; row < list.GetCount(); ++row) {
    const std::string text = list.GetTextAt(row).GetString();
    // For "Bereit\tAlpha\t\t\t" the first tab is at 6 and the next at 12, so the text taken is
    // substr(7, 12 - 6 - 1), the five letters of "Alpha". Without a second tab the count becomes
    // huge and substr stops at the end of the text.
    const size_t tab = text.find('\t');
    ids.push_back(text.substr(tab + 1, text.find('\t', tab + 1) - tab - 1));
  }
  return ids;
}

// Fixture for the dialog tests. A test scripts its processors, calls Load, sets choices in the
// manager by index and then runs the dialog with a script that has to close it. The manager
// outlives the dialog, so the effects can be checked afterwards, and the profile and template
// files are compared byte by byte.
class ProcDialog : public wbtest::DialogTest {
 protected:
  explicit ProcDialog(const std::vector<proctest::Reformatted>& reformatted = {{"Bipolar", {{"Fp1-F3", "C3*2"}}}})
      : m_env(reformatted) {}
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    // A fatal failure here makes gtest skip the test body, so no test runs on surroundings that
    // are not ready.
    ASSERT_TRUE(m_env.Ready());
    // Cleaned before the test as well as after it, since a template left by an aborted run would
    // show up in the lists and shift their rows.
    RemoveTemplates();
    // Just the path: no file is created, and tests that need an existing profile write it
    // themselves. One test relies on this to show that no profile appears.
    m_profile = m_env.folder / "tracescope.ini";
  }
  void TearDown() override {
    RemoveTemplates();
    wbtest::DialogTest::TearDown();
  }
  // Scripted class i, whose first identification string is its name.
  ProcessorScript& Processor(int i, const char* name, UINT categories = 1, const char* guid = nullptr) {
    // The script is returned by reference, so a test can go on changing the processor's answers,
    // even after Load, as the OK test does with setParametersStatus.
    ProcessorScript& script = m_env.Scripted(i, name, categories);
    script.ids[0] = name;
    if (guid) script.guid = guid;
    return script;
  }
  void Load() { m_env.Load(m_manager); }
  // Runs the processors dialog over the recording's montages (or none); the script ends it.
  INT_PTR RunDialog(UINT mode, const std::function<void(uitest::DialogDriver&, CProcessorsDialog&)>& script,
                    bool montage = true) {
    // A null physical montage stands for a dialog without a recording's montages; the list is then
    // empty although the manager still holds its processors.
    CProcessorsDialog dialog(m_profile.c_str(), kProcessorsDlgSection, mode, nullptr, &m_manager,
                             montage ? m_env.file->GetPhysicalMontage() : nullptr);
    return Run(dialog, IDD_PROCESSORS_DIALOG, [&](uitest::DialogDriver& d) {
      // Messages still queued from the opening are handled first, so the script sees the dialog as
      // it settles and not halfway through.
      uitest::PumpMessages();
      script(d, dialog);
    });
  }
  std::string General(const char* name) const { return m_env.SettingsFolder() + name; }

  // Declared before the manager and therefore destroyed after it: the surroundings that the
  // manager was loaded from are still there while it is torn down.
  procview::Surroundings m_env;
  CProcessorManager m_manager;
  std::string m_profile;
};

// ---------------------------------------------------------------------------------------------------------
// The template file and the profile section

TEST_F(ProcDialog, SavingATemplateWritesTheFileAndTheProfileSection) {
  // Both processors pass sleep mode's two conditions: their category 4 is part of its key 29 (16 +
  // 8 + 4 + 1), and their GUIDs are named for that mode.
  Processor(0, "Beta", 4, kSleepOnly1);
  Processor(1, "Zeta", 4, kSleepOnly2);
  Load();
  const std::string general = General("beta.sng"), additional = "E:\\ZoroVoz\\beta.sxt";
  m_manager.SetParamAt(0, "Bipolar", general.c_str(), additional.c_str(), 1, nullptr);
  m_manager.SetActiveAt(0, 1);
  // The section to be replaced stands between two others. This shows that foreign sections keep
  // their text and order, while the rewritten section moves to the end and loses its old entries.
  testsupport::WriteBytes(m_profile, "[Andere]\r\nWert=1\r\n[Processors]\r\nTemplateName=Alt\r\n[Danach]\r\nX=2\r\n");

  RunDialog(3, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    EXPECT_EQ(std::string(dialog.GetTemplateName()), "Alt");
    // The script has to be registered before the click that opens the dialog, because the click
    // returns only after that modal dialog has closed.
    uitest::OnDialog(IDD_PROCTEMPLATE_SAVELOAD, [](uitest::DialogDriver& s) {
      s.SetText(IDC_PROCTEMPLATE_NAME, "Nacht");
      s.Click(IDC_PROCTEMPLATE_SAVELOAD);
    });
    d.Click(IDC_PROCESSORS_SAVETEMPLATE);
    EXPECT_EQ(std::string(dialog.GetTemplateName()), "Nacht");
    EXPECT_EQ(dialog.GetTemplateState(), CProcessorsDialog::kSaved);
    // The dialog is left by Cancel, so the profile checked below was written by saving the
    // template and not by OK.
    d.Click(IDCANCEL);
  });
  // An entry holds name, active flag, montage, general file and additional file. Empty fields keep
  // their commas, so Zeta's entry ends in three of them. The video value 1 set above appears in
  // neither text.
  const std::string entries = "Proc1=Beta,1,Bipolar," + general + "," + additional + "\r\nProc2=Zeta,0,,,\r\n";
  EXPECT_EQ(testsupport::ReadBytes(TemplateFile("Nacht")),
            "[Processor]\r\nTemplateName=Nacht\r\nNumProcessors=2\r\n" + entries +
                "[FilterKey]\r\nFilterKey=29\r\n\r\n\r\n");
  // In the profile the key stands inside the section, ahead of the entries. In the template file
  // it follows them in a section of its own.
  EXPECT_EQ(testsupport::ReadBytes(m_profile), "[Andere]\r\nWert=1\r\n[Danach]\r\nX=2\r\n[Processors]\r\n"
                                               "TemplateName=Nacht\r\nNumProcessors=2\r\nFilterKey=29\r\n" +
                                                   entries);
  // No template called Nacht was there before, so saving had nothing to ask.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProcDialog, ReadsTheSelectionByTheRulesOfTheProfiles) {
  Processor(0, "Beta", 1);
  Processor(1, "Hidden", 2);  // not in the key below
  Load();
  // The key 25 (16 + 8 + 1) shares a bit with Beta's category 1 but none with Hidden's category 2,
  // so the adapter leaves Hidden out.
  CKeyBooleanFilter<IKvtProcessor> key(24 | 1, 0);
  CProcessorManagerKeyFilteringAdapter adapter(&key, &m_manager);
  adapter.ApplyKeyFilter(true);
  // Its video value is 1 while that of the applied choices is 0. An entry that is taken over
  // therefore also resets the video value, and one that is ignored leaves it at 1.
  const Choice before{"Bipolar", "alt.sng", "alt.sxt", 0, 1};
  const Choice hidden{"Rec", "h.sng", "", 0, 0};
  const Choice applied{"Rec", "n.sng", "n.sxt", 1, 0};
  // Names of sections and keys match without regard to case, and blanks around a key are dropped.
  // Without NumProcessors no entry is read, though the name is. Entries find their processor by
  // name, whatever their number: unknown names, filtered processors and missing numbers are passed
  // over and reading goes on. An entry with too many fields, such as a montage name containing a
  // comma, or with too few is ignored as a whole.
  const struct {
    const char* text;
    const char* name;
    Choice beta;
  } cases[] = {
      {"[processor]\ntemplatename =Nacht\n NumProcessors  =1\nPROC1 =Beta,1,Rec,n.sng,n.sxt\n", "Nacht", applied},
      {"[Processor]\nTemplateName=Nacht\nProc1=Beta,1,Rec,n.sng,n.sxt\n", "Nacht", before},
      {"[Processor]\nNumProcessors=1\nProc1=Beta,0,,,\n", kUnnamed, Choice{"", "", "", 0, 0}},
      {"[Processor]\nTemplateName=\nNumProcessors=3\nProc1=Gamma,1,Rec,g.sng,\nProc2=Hidden,1,Rec,x.sng,x.sxt\n"
       "Proc3=Beta,1,Rec,n.sng,n.sxt\n",
       kUnnamed, applied},
      {"[Processor]\nNumProcessors=2\nProc2=Beta,1,Rec,n.sng,n.sxt\n", kUnnamed, applied},
      {"[Processor]\nNumProcessors=1\nProc1=Beta,1,Bi,polar,a.sng,b.sxt\n", kUnnamed, before},
      {"[Processor]\nNumProcessors=1\nProc1=Beta,1\n", kUnnamed, before},
      // A count beyond what the text can hold reads the entries it holds, at once.
      {"[Processor]\nNumProcessors=4294967295\nProc1=Beta,1,Rec,n.sng,n.sxt\n", kUnnamed, applied},
      {"[Other]\nTemplateName=Nacht\nNumProcessors=1\nProc1=Beta,1,Rec,n.sng,n.sxt\n", kUnnamed, before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The cases share one manager, so both processors are put back first; otherwise a result left
    // by the previous case could pass for this one's.
    m_manager.SetParamAt(0, before.montage.c_str(), before.general.c_str(), before.additional.c_str(), 1, nullptr);
    m_manager.SetActiveAt(0, 0);
    m_manager.SetParamAt(1, "Rec", "h.sng", "", 0, nullptr);
    m_manager.SetActiveAt(1, 0);
    CProfile profile(4096);
    profile.SetContents(c.text);
    // A value that no case expects, which proves that the name is written every time, even when it
    // is just the unnamed one.
    CString name = "vorher";
    PrcReadSelection(profile, kPrcTemplateSection, adapter, &name);
    EXPECT_EQ(std::string(name), c.name);
    EXPECT_EQ(ChoiceOf(m_manager, 0), c.beta);
    // This matters most in the case whose text has an entry for Hidden: the filter keeps that
    // entry from reaching the processor.
    EXPECT_EQ(ChoiceOf(m_manager, 1), hidden);
  }
  // A file that is not there changes nothing.
  CString name = "vorher";
  // Unlike a text without the section, which yields the unnamed template, a missing file leaves
  // even the name as it was. Trying to load it must not create it either.
  EXPECT_FALSE(PrcLoadSelection(TemplateFile("fehlt").c_str(), kPrcTemplateSection, adapter, &name));
  EXPECT_EQ(std::string(name), "vorher");
  EXPECT_EQ(ChoiceOf(m_manager, 1), hidden);
  EXPECT_FALSE(std::filesystem::exists(TemplateFile("fehlt")));
}

TEST_F(ProcDialog, AWriteThatFailsKeepsThePreviousTemplateAndNamesOutsideTheFolderAreNotWritten) {
  Processor(0, "Beta", 1);
  Load();
  CProcessorManagerKeyFilteringAdapter adapter(nullptr, &m_manager);
  testsupport::WriteBytes(TemplateFile("Nacht"), "alt");
  // Only the next replacement fails, so the last save in this test goes through.
  platform::FailNextReplaceForTesting(platform::ReplaceStep::kWrite);
  EXPECT_FALSE(PrcSaveTemplateFile("Nacht", 31, adapter));
  EXPECT_EQ(testsupport::ReadBytes(TemplateFile("Nacht")), "alt");
  // Two names that climb out of the folder, one with the comma that separates the fields of an
  // entry, and the empty name: each is refused before a file appears.
  for (const char* name : {"..\\x", "../x", "a,b", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PrcSaveTemplateFile(name, 31, adapter));
  }
  // The folder's path ends in a separator, so the first parent_path only drops that and the second
  // goes up one level, to where "..\x" would have landed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(wbtest::Templates()).parent_path().parent_path() /
                                       "x.proctem"));
  EXPECT_TRUE(PrcSaveTemplateFile("Nacht", 31, adapter));
  EXPECT_EQ(testsupport::ReadBytes(TemplateFile("Nacht")),
            "[Processor]\r\nTemplateName=Nacht\r\nNumProcessors=1\r\nProc1=Beta,0,,,\r\n[FilterKey]\r\nFilterKey=31\r\n"
            "\r\n\r\n");
}

// ---------------------------------------------------------------------------------------------------------
// The save and load dialog

class SaveLoad : public ProcDialog {
 protected:
  // Runs the dialog in the mode; its result.
  INT_PTR RunSaveLoad(int saveMode, const std::function<void(uitest::DialogDriver&)>& script,
                      CProcTemplateSaveLoadDlg** dialogOut = nullptr) {
    // Each run gets a fresh dialog, and the member keeps it after it has closed so that the test
    // can still ask for the chosen name and the last action. The next run replaces it.
    m_dialog = std::make_unique<CProcTemplateSaveLoadDlg>(nullptr, saveMode);
    if (dialogOut) *dialogOut = m_dialog.get();
    return Run(*m_dialog, IDD_PROCTEMPLATE_SAVELOAD, script);
  }
  std::unique_ptr<CProcTemplateSaveLoadDlg> m_dialog;
};

TEST_F(SaveLoad, SaveModeAsksForAValidNameAndBeforeOverwriting) {
  // With an empty folder there is nothing to delete, but save mode still lets a new name be typed.
  EXPECT_EQ(RunSaveLoad(1,
                        [](uitest::DialogDriver& d) {
                          EXPECT_EQ(std::string(d.Caption()), "Vorlage speichern");
                          EXPECT_EQ(std::string(d.Text(IDC_PROCTEMPLATE_SAVELOAD)), "Speichern");
                          EXPECT_TRUE(d.Items(IDC_PROCTEMPLATE_LIST).empty());
                          EXPECT_FALSE(d.IsEnabled(IDC_PROCTEMPLATE_DELETE));
                          EXPECT_TRUE(d.IsEnabled(IDC_PROCTEMPLATE_NAME));
                          d.Click(IDCANCEL);
                        }),
            IDCANCEL);

  testsupport::WriteBytes(TemplateFile("nachtschicht"), "");
  testsupport::WriteBytes(TemplateFile("Abend"), "");
  // A file with another extension, which must not appear in the list; the templates appear without
  // theirs.
  testsupport::WriteBytes(wbtest::Templates() + "Morgen.txt", "");
  const std::string invalid = "Ung\xFCltiger Dateiname.\nVermeiden sie die Zeichen \" =  ,  [  ] / \" \nin ihrem Dateinamen.";
  EXPECT_EQ(RunSaveLoad(1,
                        [&](uitest::DialogDriver& d) {
                          EXPECT_EQ(d.Items(IDC_PROCTEMPLATE_LIST), (std::vector<CString>{"Abend", "nachtschicht"}));
                          EXPECT_TRUE(d.IsEnabled(IDC_PROCTEMPLATE_DELETE));
                          uitest::AnswerMessageBox(IDOK);
                          d.Click(IDC_PROCTEMPLATE_SAVELOAD);
                          EXPECT_EQ(Boxes(), (std::vector<Box>{{"Fehler", "Bitte geben sie den Dateinamen an."}}));
                          // Each name has one character that is refused. The backslash gets the
                          // same message as the characters listed in it. The dialog stays open
                          // after each refusal, which is why the loop can go on with the same
                          // driver.
                          for (const char* name : {"a=b", "a,b", "a/b", "..\\x", "[a", "a]"}) {
                            SCOPED_TRACE(name);
                            d.SetText(IDC_PROCTEMPLATE_NAME, name);
                            uitest::AnswerMessageBox(IDOK);
                            d.Click(IDC_PROCTEMPLATE_SAVELOAD);
                            EXPECT_EQ(Boxes(), (std::vector<Box>{{"Fehler", invalid}}));
                          }
                          // The literal is split after \xFC because the b that follows is a
                          // hexadecimal digit and would otherwise become part of the escape.
                          const Box exists{"Warnung", "Diese Vorlage existiert bereits.\nDatei \xFC" "berschreiben?"};
                          // The folder holds just "nachtschicht" and "Abend". The question is
                          // therefore raised by a listed name that begins with the typed one,
                          // compared without regard to case.
                          d.SetText(IDC_PROCTEMPLATE_NAME, "Nacht");
                          // No returns to the open dialog with the name still in the field, so the
                          // second click asks the same question again; only Yes ends the dialog
                          // with IDOK.
                          uitest::AnswerMessageBox(IDNO);
                          d.Click(IDC_PROCTEMPLATE_SAVELOAD);
                          EXPECT_EQ(Boxes(), (std::vector<Box>{exists}));
                          EXPECT_TRUE(::IsWindowVisible(d.Handle()));
                          uitest::AnswerMessageBox(IDYES);
                          d.Click(IDC_PROCTEMPLATE_SAVELOAD);
                          EXPECT_EQ(Boxes(), (std::vector<Box>{exists}));
                        }),
            IDOK);
  EXPECT_EQ(std::string(m_dialog->GetProcTempName()), "Nacht");
  EXPECT_EQ(m_dialog->GetLastAction(), CProcTemplateSaveLoadDlg::kChosenToSave);
}

TEST_F(SaveLoad, LoadModeTakesASelectedTemplateAndDeletesOnlyInTheFolder) {
  testsupport::WriteBytes(TemplateFile("Abend"), "");
  testsupport::WriteBytes(TemplateFile("Nacht"), "");
  EXPECT_EQ(RunSaveLoad(0,
                        [](uitest::DialogDriver& d) {
                          EXPECT_EQ(std::string(d.Caption()), "Vorlage laden");
                          EXPECT_EQ(std::string(d.Text(IDC_PROCTEMPLATE_SAVELOAD)), "Laden");
                          EXPECT_FALSE(d.IsEnabled(IDC_PROCTEMPLATE_NAME));
                          // The click neither shows a message nor closes the dialog, since the
                          // steps below still work on it.
                          d.Click(IDC_PROCTEMPLATE_SAVELOAD);  // nothing selected: nothing
                          // Row 1 is Nacht, after Abend. In load mode the name field stays
                          // disabled until a template is selected, and the selection fills it.
                          d.Select(IDC_PROCTEMPLATE_LIST, 1);
                          EXPECT_TRUE(d.IsEnabled(IDC_PROCTEMPLATE_NAME));
                          EXPECT_EQ(std::string(d.Text(IDC_PROCTEMPLATE_NAME)), "Nacht");
                          d.Click(IDC_PROCTEMPLATE_SAVELOAD);
                        }),
            IDOK);
  EXPECT_EQ(std::string(m_dialog->GetProcTempName()), "Nacht");
  EXPECT_EQ(m_dialog->GetLastAction(), CProcTemplateSaveLoadDlg::kChosenToLoad);

  // A name that would reach outside the folder deletes nothing and asks nothing.
  const std::filesystem::path outside =
      std::filesystem::path(wbtest::Templates()).parent_path().parent_path() / "x.proctem";
  // The file has to exist, or a deletion that did reach outside the folder would go unnoticed.
  testsupport::WriteBytes(outside.string(), "");
  // Save mode is used here because its name field accepts text without a selection.
  EXPECT_EQ(RunSaveLoad(1,
                        [&](uitest::DialogDriver& d) {
                          for (const char* name : {"..\\x", "../x", ""}) {
                            d.SetText(IDC_PROCTEMPLATE_NAME, name);
                            d.Click(IDC_PROCTEMPLATE_DELETE);
                          }
                          EXPECT_TRUE(Boxes().empty());
                          EXPECT_TRUE(std::filesystem::exists(outside));
                          d.Select(IDC_PROCTEMPLATE_LIST, 0);
                          uitest::AnswerMessageBox(IDNO);
                          d.Click(IDC_PROCTEMPLATE_DELETE);
                          EXPECT_TRUE(std::filesystem::exists(TemplateFile("Abend")));
                          uitest::AnswerMessageBox(IDYES);
                          d.Click(IDC_PROCTEMPLATE_DELETE);
                          const Box sure{"Warnung", "Sind Sie sicher, dass Sie diese Datei l\xF6schen m\xF6" "chten?"};
                          // One question for No and one for Yes. The outside names added none, as
                          // the empty list above already showed.
                          EXPECT_EQ(Boxes(), (std::vector<Box>{sure, sure}));
                          EXPECT_FALSE(std::filesystem::exists(TemplateFile("Abend")));
                          EXPECT_EQ(d.Items(IDC_PROCTEMPLATE_LIST), std::vector<CString>{"Nacht"});
                          EXPECT_EQ(std::string(d.Text(IDC_PROCTEMPLATE_NAME)), "");
                          d.Click(IDCANCEL);
                        }),
            IDCANCEL);
  // The clean-up of the fixture covers just the template folder, so this file has to be removed
  // here.
  std::filesystem::remove(outside);
  // The deletion is still reported after Cancel. The processors dialog needs this: its selection
  // becomes temporary when a template was deleted, even though none was loaded.
  EXPECT_EQ(m_dialog->GetLastAction(), CProcTemplateSaveLoadDlg::kDeleted);
}

// ---------------------------------------------------------------------------------------------------------
// The template commands of the processors dialog

TEST_F(ProcDialog, TemplateCommandsNeedAProcessorWithMontageAndSettings) {
  Processor(0, "Beta", 1);
  Load();
  // A montage and an additional file are set, yet the processor does not count as selected until
  // it has a general settings file too.
  m_manager.SetParamAt(0, "Bipolar", "", "x.sxt", 0, nullptr);  // no general settings file
  RunDialog(0, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    EXPECT_EQ(dialog.IsProcessorSelected(), 0);
    for (int command : {IDC_PROCESSORS_SAVETEMPLATE, IDC_PROCESSORS_VIEWTEMPLATE}) {
      uitest::AnswerMessageBox(IDOK);
      d.Click(command);
      const std::vector<Box> boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "Bitte w\xE4hlen sie mindestens eine Analyse.");
    }
    EXPECT_EQ(dialog.GetTemplateState(), CProcessorsDialog::kUntouched);
    // The processor is still inactive: montage and general settings are enough for the template
    // commands, whatever the active flag says.
    m_manager.SetParamAt(0, "Bipolar", "b.sng", "", 0, nullptr);
    EXPECT_EQ(dialog.IsProcessorSelected(), 1);
    uitest::OnDialog(IDD_VIEW_PROCTEMPLATE, [](uitest::DialogDriver& v) {
      EXPECT_EQ(std::string(v.Caption()), "Vorlage einsehen: [Unnamed Template]");
      v.Click(IDOK);
    });
    d.Click(IDC_PROCESSORS_VIEWTEMPLATE);
    d.Click(IDCANCEL);
  });
  // Opening, viewing and cancelling leave no trace on disk; a profile is first written by a save,
  // a load or OK.
  EXPECT_FALSE(std::filesystem::exists(m_profile));
}

TEST_F(ProcDialog, LoadingATemplateAppliesItAndWritesItBackAtOnce) {
  Processor(0, "Beta", 1);
  Processor(1, "Zeta", 1);
  Load();
  // The file names just one of the two processors, has no filter key and uses bare line feeds.
  // Each of these is different in the file written back, so the comparison below shows that it was
  // really rewritten.
  testsupport::WriteBytes(TemplateFile("Nacht"),
                          "[Processor]\nTemplateName=Nacht\nNumProcessors=1\nProc1=Beta,1,Bipolar,b.sng,b.sxt\n");
  RunDialog(0, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    uitest::OnDialog(IDD_PROCTEMPLATE_SAVELOAD, [](uitest::DialogDriver& s) {
      s.Select(IDC_PROCTEMPLATE_LIST, 0);
      s.Click(IDC_PROCTEMPLATE_SAVELOAD);
    });
    d.Click(IDC_PROCESSORS_LOADTEMPLATE);
    EXPECT_EQ(std::string(dialog.GetTemplateName()), "Nacht");
    EXPECT_EQ(dialog.GetTemplateState(), CProcessorsDialog::kSaved);
    EXPECT_EQ(dialog.GetList().GetCheck(0), 1);
    EXPECT_EQ(ListedIds(dialog), (std::vector<std::string>{"Beta", "Zeta"}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(ChoiceOf(m_manager, 0), (Choice{"Bipolar", "b.sng", "b.sxt", 1, 0}));
  const std::string entries = "Proc1=Beta,1,Bipolar,b.sng,b.sxt\r\nProc2=Zeta,0,,,\r\n";
  EXPECT_EQ(testsupport::ReadBytes(TemplateFile("Nacht")),
            "[Processor]\r\nTemplateName=Nacht\r\nNumProcessors=2\r\n" + entries + "[FilterKey]\r\nFilterKey=31\r\n\r\n\r\n");
  EXPECT_EQ(testsupport::ReadBytes(m_profile),
            "[Processors]\r\nTemplateName=Nacht\r\nNumProcessors=2\r\nFilterKey=31\r\n" + entries);
}

TEST_F(ProcDialog, DeletingInTheLoadDialogMakesTheSelectionTemporaryAndAVanishedTemplateIsWrittenAnew) {
  Processor(0, "Beta", 1);
  Load();
  m_manager.SetParamAt(0, "Bipolar", "b.sng", "", 0, nullptr);
  m_manager.SetActiveAt(0, 1);
  testsupport::WriteBytes(TemplateFile("Abend"), "");
  // Its entry would clear Beta's choice and deactivate it. The choice checked at the end is the
  // one set above, which proves that this content was never read.
  testsupport::WriteBytes(TemplateFile("Nacht"), "[Processor]\nTemplateName=Nacht\nNumProcessors=1\nProc1=Beta,0,,,\n");
  RunDialog(0, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    uitest::OnDialog(IDD_PROCTEMPLATE_SAVELOAD, [](uitest::DialogDriver& s) {
      s.Select(IDC_PROCTEMPLATE_LIST, 0);
      uitest::AnswerMessageBox(IDYES);
      s.Click(IDC_PROCTEMPLATE_DELETE);
      // The load dialog is cancelled, so the temporary name and the changed state come from the
      // deletion alone.
      s.Click(IDCANCEL);
    });
    d.Click(IDC_PROCESSORS_LOADTEMPLATE);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(std::string(dialog.GetTemplateName()), "Temporary Template");
    EXPECT_EQ(dialog.GetTemplateState(), CProcessorsDialog::kChanged);
    EXPECT_FALSE(std::filesystem::exists(TemplateFile("Abend")));

    // "Nacht" vanishes between its choice and the load: the selection stays and is written under its name.
    uitest::OnDialog(IDD_PROCTEMPLATE_SAVELOAD, [](uitest::DialogDriver& s) {
      // Abend is gone by now, so row 0 is Nacht.
      s.Select(IDC_PROCTEMPLATE_LIST, 0);
      std::filesystem::remove(TemplateFile("Nacht"));
      s.Click(IDC_PROCTEMPLATE_SAVELOAD);
    });
    d.Click(IDC_PROCESSORS_LOADTEMPLATE);
    EXPECT_EQ(std::string(dialog.GetTemplateName()), "Nacht");
    EXPECT_EQ(dialog.GetTemplateState(), CProcessorsDialog::kSaved);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(ChoiceOf(m_manager, 0), (Choice{"Bipolar", "b.sng", "", 1, 0}));
  EXPECT_EQ(testsupport::ReadBytes(TemplateFile("Nacht")),
            "[Processor]\r\nTemplateName=Nacht\r\nNumProcessors=1\r\nProc1=Beta,1,Bipolar,b.sng,\r\n[FilterKey]\r\n"
            "FilterKey=31\r\n\r\n\r\n");
}

// ---------------------------------------------------------------------------------------------------------
// What the dialog lists

TEST_F(ProcDialog, TheModeChoosesTheKeyAndTheProcessorsListed) {
  // A processor is listed when one of its categories is in the mode's key and its GUID is named
  // for the mode. Beta shows that both count: in mode 3 its categories 2 | 4 meet the key 29 in 4,
  // but its GUID is for monitoring only. In mode 2 they meet the key 27 in 2 and it is listed.
  Processor(0, "Alpha", 1, kSleepAndMonitoring);
  Processor(1, "Beta", 2 | 4, kMonitoringOnly);
  Processor(2, "Gamma", 16, kSleepOnly1);
  Processor(3, "Delta", 4, kSleepOnly2);
  Load();
  const struct {
    UINT mode;
    UINT key;
    // The expected rows are in alphabetical order and not in load order: Delta is scripted after
    // Gamma but comes before it.
    std::vector<std::string> listed;
  } cases[] = {
      {0, 31, {"Alpha", "Beta", "Delta", "Gamma"}},
      {1, 27, {}},
      {2, 27, {"Alpha", "Beta"}},
      {3, 29, {"Alpha", "Delta", "Gamma"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    RunDialog(c.mode, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
      EXPECT_EQ(dialog.GetFilterKey(), c.key);
      EXPECT_EQ(ListedIds(dialog), c.listed);
      EXPECT_FALSE(d.IsEnabled(IDC_PROCESSORS_SETUP));
      EXPECT_FALSE(d.IsEnabled(IDC_PROCESSORS_CLEAR));
      // The category boxes are hidden in these modes, which is why the tests of the category
      // handlers set a box and call its handler directly instead of clicking.
      for (int box : {IDC_PROCESSORS_CHECK_EEG, IDC_PROCESSORS_CHECK_EPILEPSY, IDC_PROCESSORS_CHECK_SLEEP})
        EXPECT_FALSE(d.IsVisible(box));
      d.Click(IDCANCEL);
    });
  }
  // Without a physical montage nothing is listed.
  RunDialog(
      0,
      [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
        EXPECT_EQ(dialog.GetList().GetCount(), 0);
        d.Click(IDCANCEL);
      },
      false);
}

TEST_F(ProcDialog, OpeningAppliesTheKeptSelectionToHiddenProcessorsToo) {
  Processor(0, "Alpha", 1, kSleepOnly1);
  Processor(1, "Hidden", 2, kSleepOnly2);  // not offered in sleep mode
  Load();
  // The entries are in the opposite order to the processors, so they must be matched by name.
  // Hidden's category 2 is not in the key 29, yet its entry is applied on opening; the key decides
  // here just what is listed.
  testsupport::WriteBytes(m_profile, "[Processors]\r\nTemplateName=Alt\r\nNumProcessors=2\r\n"
                                     "Proc1=Hidden,1,Rec,h.sng,\r\nProc2=Alpha,1,Bipolar,a.sng,\r\n");
  // Kept to show that opening and cancelling do not rewrite the profile, although the selection
  // was read from it and applied.
  const std::string kept = testsupport::ReadBytes(m_profile);
  RunDialog(3, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    EXPECT_EQ(std::string(dialog.GetTemplateName()), "Alt");
    EXPECT_EQ(ListedIds(dialog), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(dialog.GetList().GetCheck(0), 1);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(ChoiceOf(m_manager, 0), (Choice{"Bipolar", "a.sng", "", 1, 0}));
  EXPECT_EQ(ChoiceOf(m_manager, 1), (Choice{"Rec", "h.sng", "", 1, 0}));
  EXPECT_EQ(testsupport::ReadBytes(m_profile), kept);
}

// ---------------------------------------------------------------------------------------------------------
// The selection, clearing and OK

TEST_F(ProcDialog, TheActiveFlagFollowsTheCheckMarkAndClearingEmptiesTheRow) {
  Processor(0, "Alpha", 1);
  Processor(1, "Beta", 1).setParametersStatus = 2;  // never ready
  Load();
  m_manager.SetParamAt(0, "Bipolar", "a.sng", "a.sxt", 1, nullptr);
  RunDialog(0, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    CProcListBox& list = dialog.GetList();
    // Setting the mark does not reach the manager by itself; the selection that follows takes it
    // over into the active flag. The two steps therefore belong together, here and below.
    list.SetCheck(0, 1);
    d.Select(IDC_PROCESSORS_LIST, 0);
    EXPECT_EQ(m_manager.GetActiveAt(0), 1);
    EXPECT_TRUE(d.IsEnabled(IDC_PROCESSORS_SETUP));
    EXPECT_TRUE(d.IsEnabled(IDC_PROCESSORS_CLEAR));
    // Nothing chosen, not ready, not active: nothing to clear.
    d.Select(IDC_PROCESSORS_LIST, 1);
    EXPECT_FALSE(d.IsEnabled(IDC_PROCESSORS_CLEAR));
    list.SetCheck(0, 0);
    d.Select(IDC_PROCESSORS_LIST, 0);
    EXPECT_EQ(m_manager.GetActiveAt(0), 0);
    list.SetCheck(0, 1);
    d.Select(IDC_PROCESSORS_LIST, 0);

    uitest::AnswerMessageBox(IDNO);
    d.Click(IDC_PROCESSORS_CLEAR);
    // After No everything is still there, including the video value 1; after Yes the files, the
    // montage, the active flag and the video value are all gone.
    EXPECT_EQ(ChoiceOf(m_manager, 0), (Choice{"Bipolar", "a.sng", "a.sxt", 1, 1}));
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_PROCESSORS_CLEAR);
    const Box sure{"Analysen", "M\xF6" "chten sie die Einstellungen f\xFCr diese Analyse wirklich l\xF6schen?"};
    EXPECT_EQ(Boxes(), (std::vector<Box>{sure, sure}));
    EXPECT_EQ(ChoiceOf(m_manager, 0), (Choice{"", "", "", 0, 0}));
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_FALSE(d.IsEnabled(IDC_PROCESSORS_CLEAR));
    // The columns are state, identification, montage, general and additional settings. The row
    // itself stays in the list, and the processor is still shown as ready after its settings have
    // been cleared.
    EXPECT_EQ(std::string(list.GetTextAt(0)), "Bereit\tAlpha\t\t\t");
    d.Click(IDCANCEL);
  });
}

TEST_F(ProcDialog, OkChecksReadinessThenActivityThenAsksOnceAboutReadyInactiveProcessors) {
  ProcessorScript& alpha = Processor(0, "Alpha", 1);
  Processor(1, "Beta", 1);
  Processor(2, "Gamma", 1);
  Load();
  testsupport::WriteBytes(m_profile, "[Andere]\r\nX=1\r\n");
  const std::string notReady = "Einige der aktiven Analysen sind nicht bereit.";
  const std::string noneActive = "Keine aktiven Analysen vorhanden.";
  const std::string question = "Achtung!\n\nEinige Analysen sind bereit aber nicht aktiv\n und werden daher nicht "
                               "benutzt werden.\nM\xF6" "chten sie trotzdem fortfahren?";
  // Cancel after changes leaves the profile as it was.
  EXPECT_EQ(RunDialog(0,
                      [&](uitest::DialogDriver& d, CProcessorsDialog&) {
                        // Changed after Load through the kept reference: the processor is active
                        // but reports that it is not ready. Readiness of the active processors is
                        // checked first, so this message comes before the one about having none
                        // active.
                        alpha.setParametersStatus = 2;
                        m_manager.SetParamAt(0, "Bipolar", "a.sng", "", 0, nullptr);
                        m_manager.SetActiveAt(0, 1);
                        uitest::AnswerMessageBox(IDOK);
                        d.Click(IDOK);
                        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Analysen", notReady}}));
                        // With no active processor left, the missing readiness no longer matters
                        // and the second check speaks up.
                        m_manager.SetActiveAt(0, 0);
                        uitest::AnswerMessageBox(IDOK);
                        d.Click(IDOK);
                        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Analysen", noneActive}}));
                        d.Click(IDCANCEL);
                      }),
            IDCANCEL);
  EXPECT_EQ(testsupport::ReadBytes(m_profile), "[Andere]\r\nX=1\r\n");

  alpha.setParametersStatus = 0;
  EXPECT_EQ(RunDialog(0,
                      [&](uitest::DialogDriver& d, CProcessorsDialog&) {
                        m_manager.SetParamAt(0, "Bipolar", "a.sng", "", 0, nullptr);
                        m_manager.SetActiveAt(0, 1);
                        // Beta and Gamma are both ready and inactive, but each click on OK asks
                        // one question for the two together. No keeps the dialog open, and the
                        // next OK asks again.
                        uitest::AnswerMessageBox(IDNO);
                        d.Click(IDOK);
                        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Analysen", question}}));
                        EXPECT_TRUE(::IsWindowVisible(d.Handle()));
                        uitest::AnswerMessageBox(IDYES);
                        d.Click(IDOK);
                        EXPECT_EQ(Boxes(), (std::vector<Box>{{"Analysen", question}}));
                      }),
            IDOK);
  // OK writes all three processors, not just the active one, under the unnamed template's name,
  // and keeps the foreign section.
  EXPECT_EQ(testsupport::ReadBytes(m_profile),
            "[Andere]\r\nX=1\r\n[Processors]\r\nTemplateName=Unnamed Template\r\nNumProcessors=3\r\nFilterKey=31\r\n"
            "Proc1=Alpha,1,Bipolar,a.sng,\r\nProc2=Beta,0,,,\r\nProc3=Gamma,0,,,\r\n");
}

// ---------------------------------------------------------------------------------------------------------
// The category handlers

TEST_F(ProcDialog, ClearingACategoryAsksBeforeDeactivatingWhatItHides) {
  Processor(0, "Alpha", 4);  // sleep only
  Processor(1, "Beta", 1);
  Load();
  m_manager.SetActiveAt(0, 1);
  m_manager.SetActiveAt(1, 1);
  RunDialog(0, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    // Alpha has just category 4, so unticking sleep would hide it while it is active. Neither
    // active processor depends on the epilepsy category.
    EXPECT_TRUE(dialog.WouldLoseSomeActiveProcOnCheck(IDC_PROCESSORS_CHECK_SLEEP));
    EXPECT_FALSE(dialog.WouldLoseSomeActiveProcOnCheck(IDC_PROCESSORS_CHECK_EPILEPSY));
    for (int answer : {KVID_CANCEL, KVID_OK}) {
      SCOPED_TRACE(answer);
      // Without this flag, a question that never appeared would leave the checks inside its script
      // unrun and the test would still pass.
      bool asked = false;
      uitest::OnDialogCaption("Discard some active processors.", [&](uitest::DialogDriver& box) {
        asked = true;
        EXPECT_EQ(std::string(box.Text(100)), "Some processors will be deactivated.");
        EXPECT_TRUE(box.IsVisible(KVID_CANCEL));
        box.Click(answer);
      });
      // The handler works from the state of the box, so the box has to be set before the handler
      // is called. The second round has to untick it again because Cancel ticked it.
      dialog.CheckDlgButton(IDC_PROCESSORS_CHECK_SLEEP, BST_UNCHECKED);
      dialog.OnCheckSleep();
      EXPECT_TRUE(asked);
    }
    // After Cancel the box was ticked again and nothing changed; after OK the key lost sleep.
    EXPECT_EQ(dialog.GetFilterKey(), 27u);
    // The key went from 31 to 27, that is without the 4. Alpha is therefore no longer listed and
    // was deactivated, while Beta stays active.
    EXPECT_EQ(d.CheckState(IDC_PROCESSORS_CHECK_SLEEP), static_cast<int>(BST_UNCHECKED));
    EXPECT_EQ(ListedIds(dialog), std::vector<std::string>{"Beta"});
    EXPECT_EQ(m_manager.GetActiveAt(0), 0);
    EXPECT_EQ(m_manager.GetActiveAt(1), 1);

    dialog.CheckDlgButton(IDC_PROCESSORS_CHECK_SLEEP, BST_CHECKED);
    dialog.OnCheckSleep();
    EXPECT_EQ(dialog.GetFilterKey(), 31u);
    EXPECT_EQ(ListedIds(dialog), (std::vector<std::string>{"Alpha", "Beta"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(ProcDialog, CancellingTheDeactivationTicksTheBoxAgain) {
  Processor(0, "Alpha", 4);
  Load();
  m_manager.SetActiveAt(0, 1);
  RunDialog(0, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    uitest::OnDialogCaption("Discard some active processors.",
                            [](uitest::DialogDriver& box) { box.Click(KVID_CANCEL); });
    dialog.CheckDlgButton(IDC_PROCESSORS_CHECK_SLEEP, BST_UNCHECKED);
    dialog.OnCheckSleep();
    EXPECT_EQ(d.CheckState(IDC_PROCESSORS_CHECK_SLEEP), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(dialog.GetFilterKey(), 31u);
    EXPECT_EQ(m_manager.GetActiveAt(0), 1);
    d.Click(IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Help, the set-up without rights, and a row beyond the view

TEST_F(ProcDialog, HelpRightsAndARowBeyondTheView) {
  Processor(0, "Alpha", 1);
  Load();
  m_manager.SetParamAt(0, "Bipolar", "a.sng", "", 0, nullptr);
  // Clears the calls made while loading, so the check below looks only at what happened while the
  // dialog was open.
  m_env.library.Log().clear();
  RunDialog(0, [&](uitest::DialogDriver& d, CProcessorsDialog& dialog) {
    EXPECT_EQ(workbenchtest::HelpContextsOf("WORKBENCH_IDD_PROCESSORS_DIALOG", 4815,
                                            [&] { d.Click(IDC_PROCESSORS_HELP); }),
              std::vector<ULONG_PTR>{4815});
    // Without a catalogue there is no rights object: the set-up is refused.
    d.Select(IDC_PROCESSORS_LIST, 0);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_PROCESSORS_SETUP);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Sie sind nicht berechtigt, Prozessoreinstellungen zu \xE4ndern. Um die "
                             "Prozessoreinstellungen anzuzeigen, zeigen Sie die Aufnahmevorlage-Ansicht oder Standard "
                             "Log f\xFCr Details an.");
    // The refusal has to come before the processor is called: its settings editor must not have
    // been opened at all.
    for (const std::string& line : m_env.library.Log()) EXPECT_EQ(line.find("EditGeneralSettings"), std::string::npos);

    // Adds a row to the list that has no processor behind it. Selecting it has to end in a report
    // from the dialog and leave the dialog usable.
    const int extra = dialog.GetList().AddString("");
    d.Select(IDC_PROCESSORS_LIST, extra);
    EXPECT_EQ(m_env.reports.Units(), std::vector<std::string>{"ProcDlg"});
    d.Click(IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------------------
// The set-up of a processor, on a catalogue that decides the right to it and keeps the audit log

class ProcDialogSetUp : public proctest::ProcessorCatalogue {
 protected:
  void SetUp() override {
    // This fixture is built on the catalogue and not on the dialog test base, so it starts the
    // toolkit itself.
    uitest::StartToolkit();
    proctest::ProcessorCatalogue::SetUp();
    if (!Ready()) return;
    RemoveTemplates();
    m_script.ids[0] = "Proz-ID";
    m_script.categories = 1;
    m_script.specs.SetUsesMontage(1);
    m_script.specs.SetUsesGeneralSettingsFile(1);
    m_script.specs.SetUsesAdditionalParameterFile(0);
    m_profile = m_temp / "tracescope.ini";
  }
  void TearDown() override {
    // The recording is closed while the catalogue is still up; the base class takes that down
    // last.
    m_file.reset();
    RemoveTemplates();
    proctest::ProcessorCatalogue::TearDown();
  }
  // The manager over a recording with these reformatted montages.
  void LoadOver(const std::vector<proctest::Reformatted>& reformatted) {
    // The assertions in here end just this helper and not the test that called it, so a failure is
    // recorded and the test continues.
    m_file.reset(proctest::MakeRecording(m_temp / "setup.eeg", reformatted));
    ASSERT_TRUE(m_file);
    CString error;
    ASSERT_EQ(m_manager.LoadDLLs(1, error), 1);
    ASSERT_EQ(m_manager.InitSettings(proctest::MontageOf(m_file.get()), "P-1", nullptr, error), 1) << error;
  }
  // Selects the processor and clicks "Einstellungen..." with the rights of the security mode; the message
  // boxes shown, the template state and the row's text.
  struct Outcome {
    std::vector<std::string> boxes;
    // Stays at -1 if the dialog's script never ran.
    int state = -1;
    std::string row;
  };
  Outcome SetUpWith(int securityMode, bool montage = true) {
    // The rights are set before the dialog is built. In the cases below, mode 1 refuses the set-up
    // and mode 0 allows it.
    WithRights(securityMode);
    Outcome outcome;
    CProcessorsDialog dialog(m_profile.c_str(), kProcessorsDlgSection, 0, nullptr, &m_manager,
                             montage ? m_file->GetPhysicalMontage() : nullptr);
    uitest::OnDialog(IDD_PROCESSORS_DIALOG, [&](uitest::DialogDriver& d) {
      uitest::PumpMessages();
      if (dialog.GetList().GetCount() > 0) d.Select(IDC_PROCESSORS_LIST, 0);
      // The answer is prepared for a box that may not come. ClearScripts then drops an unused one,
      // so it cannot answer a box of a later run.
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_PROCESSORS_SETUP);
      uitest::ClearScripts();
      outcome.state = dialog.GetTemplateState();
      if (dialog.GetList().GetCount() > 0) outcome.row = dialog.GetList().GetTextAt(0).GetString();
      d.Click(IDCANCEL);
    });
    dialog.DoModal();
    outcome.boxes = uitest::TakeMessageBoxTexts();
    return outcome;
  }

  std::string m_profile;
  CProcessorManager m_manager;
  std::unique_ptr<CSigFile, proctest::CatalogueFileCloser> m_file;
};

TEST_P(ProcDialogSetUp, NeedsTheRightAndAMontageWhoseLabelsFit) {
  // The two montages mark the limit for a label: 17 characters are accepted and 18 are refused.
  LoadOver({{"Kurz", {{std::string(17, 'k'), "C3*2"}}}, {"Lang", {{std::string(18, 'l'), "C3*2"}}}});
  const std::string noRight = "Sie sind nicht berechtigt, Prozessoreinstellungen zu \xE4ndern. Um die "
                              "Prozessoreinstellungen anzuzeigen, zeigen Sie die Aufnahmevorlage-Ansicht oder "
                              "Standard Log f\xFCr Details an.";
  // Each refusal has to stop before the processor's editor is called. In an editor call the number
  // is the position of the chosen montage, counted from one, followed by the general settings
  // file: "1 a.sng" for Kurz, the first montage.
  const struct {
    int securityMode;
    bool physicalMontage;
    const char* montage;
    std::vector<std::string> boxes;
    std::vector<std::string> calls;
  } cases[] = {
      {1, true, "Kurz", {noRight}, {}},
      {0, false, "Kurz", {}, {}},  // nothing listed, nothing to set up
      {0, true, "", {"Sie m\xFCssen eine Montage w\xE4hlen"}, {}},
      {0, true, "Lang", {std::string(CommonsLoadString(43))}, {}},
      {0, true, "Kurz", {}, {"1 a.sng"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.montage);
    m_manager.SetParamAt(0, c.montage, "a.sng", "", 0, nullptr);
    m_library.Log().clear();
    const Outcome outcome = SetUpWith(c.securityMode, c.physicalMontage);
    // Boxes the test answered beyond those shown are not counted.
    EXPECT_EQ(outcome.boxes, c.boxes);
    EXPECT_EQ(EditorCalls(), c.calls);
    // Even the case that opens the editor leaves the template untouched, because the path came
    // back the same.
    EXPECT_EQ(outcome.state, CProcessorsDialog::kUntouched);
  }
  EXPECT_TRUE(AuditTexts().empty());
}

TEST_P(ProcDialogSetUp, AnEditedPathMarksTheTemplateChangedAndIsAudited) {
  LoadOver({{"Erste", {{"Eins", "C3*2"}}}, {"Zweite", {{"Zwei", "C3*3"}}}});
  const std::string settings = KvtGetProcSettingsPath();
  m_manager.SetParamAt(0, "Zweite", (settings + "alt.sng").c_str(), "", 0, nullptr);
  m_library.Log().clear();
  // In this run the editor returns without a new path. The call itself neither changes the
  // template's state nor makes an audit entry; a changed path does both in the second run.
  Outcome outcome = SetUpWith(0);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_EQ(EditorCalls(), std::vector<std::string>{"2 " + settings + "alt.sng"});
  EXPECT_EQ(outcome.state, CProcessorsDialog::kUntouched);
  EXPECT_TRUE(AuditTexts().empty());

  m_script.editedFile = settings + "neu.sng";
  outcome = SetUpWith(0);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_EQ(outcome.state, CProcessorsDialog::kChanged);
  // Exactly one entry after two set-ups, and it names the processor by its first identification
  // string.
  EXPECT_EQ(AuditTexts(), std::vector<std::string>{"Detektor einrichten: Proz-ID."});
  CString general;
  m_manager.GetParamAt(0, nullptr, &general, nullptr, nullptr, nullptr);
  EXPECT_EQ(std::string(general), settings + "neu.sng");
  // The list shows the general settings file without folder and extension: the path ending in
  // neu.sng appears as "neu".
  EXPECT_EQ(outcome.row, "Bereit\tProz-ID\tZweite\tneu\t");
}

INSTANTIATE_TEST_SUITE_P(Engines, ProcDialogSetUp, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
