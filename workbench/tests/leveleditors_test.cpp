// The editors of the display levels, run through the UI test driver from their holders' Edit: what they
// show, what they refuse with which message, what an accepted edit writes to the profile and the archive,
// and help.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "frameworktest.h"
#include "leveltest.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "testsupport/tempfolder.h"
#include "workbench/display/scalesettings.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using leveltest::Grid;
using leveltest::Lines;
using leveltest::LinesOf;
using leveltest::Sensitivity;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
using LevelEditorsTexts = std::vector<CString>;

constexpr int kEntryValue = 21681;  // the entry dialog's edit field

// Each test gets a fresh temporary folder, so a holder finds a profile there only if the test
// wrote one first. The scale archive is the exception: it lies in the templates of the user root,
// outside this folder.
class LevelEditors : public workbenchtest::FrameworkUiTest {
 protected:
  // Hides the base class's static function of the same name, so that one has to be called by hand.
  // Get is called for its effect alone, before the first test body runs.
  static void SetUpTestSuite() {
    FrameworkUiTest::SetUpTestSuite();
    workbenchtest::TestUserRoot::Get();
  }
  // Runs after each test and drains what it left behind. A test that provokes a message box must
  // therefore collect it through Message, or it fails here even when its own checks passed.
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "a message box the test did not look at";
    EXPECT_TRUE(m_reports.Sources().empty());
    FrameworkUiTest::TearDown();
  }
  std::string Path(const std::string& name) const { return m_folder / name; }

  testsupport::TempFolder m_folder{"leveleditors"};
  workbenchtest::ReportedAssertions m_reports;
};

// As the user: "&Hinzufügen", the text typed into the entry dialog, OK.
void Enter(uitest::DialogDriver& d, const char* text) {
  // The script is registered before the click because the click on Add returns only once the entry
  // dialog has closed. The caller can look at the list directly afterwards.
  uitest::OnDialog(CEditStrDlg::IDD, [text](uitest::DialogDriver& entry) {
    entry.SetText(kEntryValue, text);
    entry.Click(IDOK);
  });
  d.Click(IDC_LEVEL_ADD);
}

// As the user: "&Hinzufügen", then Cancel in the entry dialog, whose caption and prompt are checked.
void LookAtEntry(uitest::DialogDriver& d, const char* caption, const char* prompt) {
  // Cancelling leaves the list as it was, so a test can call this at any point without changing
  // what it expects later.
  uitest::OnDialog(CEditStrDlg::IDD, [=](uitest::DialogDriver& entry) {
    EXPECT_EQ(entry.Caption(), CString(caption));
    EXPECT_EQ(entry.Text(21680), CString(prompt));
    EXPECT_EQ(entry.Text(kEntryValue), CString(""));
    entry.Click(IDCANCEL);
  });
  d.Click(IDC_LEVEL_ADD);
}

// Runs the action expecting one message box, answered with OK; its text and type.
uitest::ShownMessageBox Message(const std::function<void()>& action) {
  // The answer has to be queued before the action, since the box opens and is answered while the
  // action runs.
  uitest::AnswerMessageBox(IDOK);
  action();
  // Taking the boxes also empties the record, so TearDown does not count this one. A box left over
  // from an earlier step would show up here as a second one.
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  EXPECT_EQ(boxes.size(), 1u);
  // Without a box the caller gets a default one, so its comparisons can run on after the failed
  // count instead of reading the front of an empty vector.
  return boxes.empty() ? uitest::ShownMessageBox{} : boxes.front();
}

// The list box's lines with the selected one marked by "*".
LevelEditorsTexts LevelEditorsShown(const uitest::DialogDriver& d) {
  LevelEditorsTexts lines = d.Items(IDC_LEVEL_LIST);
  const int selected = d.Selection(IDC_LEVEL_LIST);
  // A negative selection, as with an empty list, marks nothing. Putting the mark into the text
  // lets one comparison check both the lines and the selection.
  if (selected >= 0 && selected < static_cast<int>(lines.size())) lines[selected] += "*";
  return lines;
}

// "-37.50", "37.50", ...: the lines of values in a format, the one at `selected` marked.
LevelEditorsTexts Formatted(const std::vector<float>& values, const char* format, int selected = 0) {
  LevelEditorsTexts lines;
  for (float value : values) {
    CString line;
    line.Format(format, static_cast<double>(value));
    lines.push_back(line);
  }
  // The default of 0 expects the first line to be selected. Formatted({-37.5f, 37.5f}, "%.2f", 1)
  // gives "-37.50" and "37.50*"; an empty vector gives no lines and no mark.
  if (selected >= 0 && selected < static_cast<int>(lines.size())) lines[selected] += "*";
  return lines;
}

const char kWarning[] = "warning";
// "warning" for a box with the warning icon, "plain" for one without an icon.
std::string Kind(const uitest::ShownMessageBox& box) {
  // The type also holds the button flags, so the mask must remove them before the icon can be
  // compared.
  const UINT icon = box.type & MB_ICONMASK;
  return icon == MB_ICONWARNING ? kWarning : icon == 0 ? "plain" : "other";
}

// With the shown type's list empty, choosing the type at `other` and pressing OK are both refused with the
// warning: the combo goes back and the editor stays open.
void ExpectEmptyListRefused(uitest::DialogDriver& d, const char* refusal, int other) {
  // Remembered before the attempt, because the combo has to return to exactly this index after the
  // refusal.
  const int shown = d.Selection(IDC_LEVEL_TYPE);
  // A failed ASSERT leaves only this helper; the calling script goes on with its next step.
  ASSERT_TRUE(d.Items(IDC_LEVEL_LIST).empty());
  const uitest::ShownMessageBox onType = Message([&] { d.Select(IDC_LEVEL_TYPE, other); });
  EXPECT_EQ(onType.text, CString(refusal));
  EXPECT_EQ(Kind(onType), kWarning);
  EXPECT_EQ(d.Selection(IDC_LEVEL_TYPE), shown);
  const uitest::ShownMessageBox onOk = Message([&] { d.Click(IDOK); });
  EXPECT_EQ(onOk.text, CString(refusal));
  EXPECT_EQ(Kind(onOk), kWarning);
  // ContinueModal turns false once EndDialog has been called, so a true result shows that the
  // refused OK did not end the dialog.
  EXPECT_TRUE(static_cast<CDialog*>(CWnd::FromHandle(d.Handle()))->ContinueModal());
}

// ---- Sensitivity editor -------------------------------------------------------------------------------

TEST_F(LevelEditors, SensitivityAndScaleEditorsOpenOnTheirTypeInTheirFormat) {
  // The combo index is the type minus one: 5 is shown at 4 and 32 at 31. Type 0 opens on index 0,
  // the place of type 1.
  const struct {
    UINT type;
    int threeDecimals;
    int shownType;  // combo index
    LevelEditorsTexts head;     // the first lines, the first selected
  } cases[] = {
      {0, 0, 0, {"0.01*", "0.02", "0.05"}},
      {5, 1, 4, {"0.010*", "0.020", "0.050"}},
      {32, 0, 31, {"0.01*", "0.02", "0.05"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Sensitivity holder(m_folder.path());
    holder.SetChanType(c.type);
    uitest::OnDialog(CSensitivitySettingDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), CString("Empfindlichkeitsbereiche"));
      const LevelEditorsTexts names = d.Items(IDC_LEVEL_TYPE);
      // An ASSERT, because the lines below index into the names and must not run on a shorter
      // list.
      ASSERT_EQ(names.size(), 32u);
      EXPECT_EQ(names[0], CString("EEG"));
      EXPECT_EQ(names[4], CString("SpO2"));
      EXPECT_EQ(d.Selection(IDC_LEVEL_TYPE), c.shownType);
      const LevelEditorsTexts lines = LevelEditorsShown(d);
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(LevelEditorsTexts(lines.begin(), lines.begin() + 3), c.head);
      d.Click(IDCANCEL);
    });
    // Edit runs the script registered above and returns when the dialog has ended: 0 after Cancel,
    // 1 after OK. The tests below rely on the same two results.
    EXPECT_EQ(holder.Edit(nullptr, c.threeDecimals), 0);
  }

  // The flag switches the scale editor between one and three decimals, while the sensitivity
  // editor above goes from two to three. The expected values come from the holder itself, so only
  // the format is under test.
  for (int threeDecimals : {0, 1}) {
    CScaleSettings scale(Path("Spektrum.ini").c_str(), 0);
    uitest::OnDialog(CScaleSettingDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(LevelEditorsShown(d), Formatted(leveltest::LevelsOf(scale, 3), threeDecimals ? "%.3f" : "%.1f"));
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(scale.Edit(nullptr, 3, 0, threeDecimals), 0);
  }
}

TEST_F(LevelEditors, SensitivityEntriesArePositiveNumbersWithAPoint) {
  Sensitivity holder(m_folder.path());
  holder.SetChanType(5);
  const std::vector<float> spo2 = leveltest::LevelsOf(holder, 5);
  std::vector<float> withSeven = spo2;
  // The SpO2 levels run ..., 4, 5, 10, ... with 5 at index 10 and 10 at index 11, so 7.5 belongs
  // at 11.
  withSeven.insert(withSeven.begin() + 11, 7.5f);
  uitest::OnDialog(CSensitivitySettingDlg::IDD, [&](uitest::DialogDriver& d) {
    LookAtEntry(d, "Empfindlichkeit hinzuf\374gen", "Empfindlichkeit (Flie\337komma):");
    // Each of these leaves the list and its selection untouched: a decimal comma, a sign, zero in
    // two spellings, no digits at all, and an exponent.
    for (const char* refused : {"7,5", "-5", "0", "", "0.000", ".", "1e3"}) {
      SCOPED_TRACE(refused);
      const uitest::ShownMessageBox box = Message([&] { Enter(d, refused); });
      EXPECT_EQ(box.text, CString("Die Eingabe sollte positiv sein."));
      EXPECT_EQ(Kind(box), kWarning);
      EXPECT_EQ(LevelEditorsShown(d), Formatted(spo2, "%.2f"));
    }
    // Reading stops at the second point, so "7.5.1" is accepted as 7.5. The new level is put in
    // its sorted place and becomes the selected line.
    Enter(d, "7.5.1");
    EXPECT_EQ(LevelEditorsShown(d), Formatted(withSeven, "%.2f", 11));
    // A level already in the list is ignored without a word.
    Enter(d, "5");
    EXPECT_EQ(LevelEditorsShown(d), Formatted(withSeven, "%.2f", 11));
    d.Click(IDOK);
  });
  EXPECT_EQ(holder.Edit(nullptr, 0), 1);
  EXPECT_EQ(leveltest::LevelsOf(holder, 5), withSeven);
}

TEST_F(LevelEditors, DeletingMovesTheSelectionAndBeepsOnAnEmptyList) {
  Sensitivity holder(m_folder.path());
  const std::vector<float> eeg = leveltest::LevelsOf(holder, 1);
  // Discards beeps from earlier tests, so that the counts below belong to this dialog alone.
  uitest::TakeBeeps();
  uitest::OnDialog(CSensitivitySettingDlg::IDD, [&](uitest::DialogDriver& d) {
    std::vector<float> expected = eeg;
    d.Select(IDC_LEVEL_LIST, 3);
    d.Click(IDC_LEVEL_DELETE);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(LevelEditorsShown(d), Formatted(expected, "%.2f", 3));
    // After the first deletion 22 lines are left, so 21 is the last one. Deleting in the middle
    // keeps the index, which then marks the following line; deleting the last line sends the
    // selection back to the first.
    d.Select(IDC_LEVEL_LIST, 21);
    d.Click(IDC_LEVEL_DELETE);
    expected.pop_back();
    EXPECT_EQ(LevelEditorsShown(d), Formatted(expected, "%.2f", 0));
    EXPECT_TRUE(uitest::TakeBeeps().empty());

    // This click still finds lines and stays silent. Only the two clicks after it meet an empty
    // list, which is why three clicks give two beeps.
    d.Click(IDC_LEVEL_DELETEALL);
    EXPECT_TRUE(d.Items(IDC_LEVEL_LIST).empty());
    d.Click(IDC_LEVEL_DELETE);
    d.Click(IDC_LEVEL_DELETEALL);
    EXPECT_EQ(uitest::TakeBeeps(), (std::vector<UINT>{MB_ICONQUESTION, MB_ICONQUESTION}));

    // Default fills the empty list again, so OK is accepted, and Edit returns 1 although the
    // levels end up equal to those at the start.
    d.Click(IDC_LEVEL_DEFAULT);
    EXPECT_EQ(LevelEditorsShown(d), Formatted(eeg, "%.2f"));
    d.Click(IDOK);
  });
  EXPECT_EQ(holder.Edit(nullptr, 0), 1);
  EXPECT_EQ(leveltest::LevelsOf(holder, 1), eeg);
}

TEST_F(LevelEditors, AnEmptyTypeIsRefusedOnOkAndOnAnotherType) {
  Sensitivity holder(m_folder.path());
  uitest::OnDialog(CSensitivitySettingDlg::IDD, [&](uitest::DialogDriver& d) {
    d.Click(IDC_LEVEL_DELETEALL);
    ExpectEmptyListRefused(d, "F\374r jede Kurve sollte mindestens eine Empfindlichkeitsstufe existieren.", 4);
    // A single level is enough to lift the refusal, and the combo may then move on. The list of
    // type 1 must survive that change, as the check after Edit shows.
    Enter(d, "2");
    d.Select(IDC_LEVEL_TYPE, 4);
    EXPECT_EQ(d.Items(IDC_LEVEL_LIST).size(), 16u);
    d.Click(IDOK);
  });
  EXPECT_EQ(holder.Edit(nullptr, 0), 1);
  EXPECT_EQ(leveltest::LevelsOf(holder, 1), std::vector<float>{2});
}

TEST_F(LevelEditors, CancelChangesNoListAndNoFile) {
  const std::string profile = Lines({"[Version]", "Major=1", "Minor=0", "[Sensitivity Settings]", "TT_1=1,2,3"});
  WriteBytes(Path("SensiSet.Ini"), profile);
  Sensitivity holder(m_folder.path());
  uitest::OnDialog(CSensitivitySettingDlg::IDD, [&](uitest::DialogDriver& d) {
    d.Click(IDC_LEVEL_DELETE);
    Enter(d, "4");
    // Leaving type 1 is allowed because it still holds 2, 3 and 4. Type 2 is then emptied, which
    // Cancel does not object to, unlike OK.
    d.Select(IDC_LEVEL_TYPE, 1);
    d.Click(IDC_LEVEL_DELETEALL);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(holder.Edit(nullptr, 0), 0);
  EXPECT_EQ(leveltest::LevelsOf(holder, 1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(leveltest::LevelsOf(holder, 2).size(), 23u);
  // Compared byte for byte: even a rewrite with the same levels would add the keys of the other
  // types.
  EXPECT_EQ(ReadBytes(Path("SensiSet.Ini")), profile);
  EXPECT_FALSE(testsupport::Exists(Path("default.sns")));
}

TEST_F(LevelEditors, AcceptingRewritesOnlyTheSensitivitySectionAndTheArchive) {
  // TT_40 lies beyond the 32 types, and [Letzte] follows the sensitivity section. Both matter for
  // the expected file below.
  const std::vector<std::string> others = {"[Version]", "Major=1", "Minor=0", "[Anzeige]", "Farbe=7",
                                           "[Sensitivity Settings]", "TT_1=1,2", "TT_40=5", "[Letzte]", "A = B"};
  WriteBytes(Path("SensiSet.Ini"), Lines(others));
  Sensitivity holder(m_folder.path());
  uitest::OnDialog(CSensitivitySettingDlg::IDD, [&](uitest::DialogDriver& d) {
    Enter(d, "1.5");
    d.Click(IDOK);
  });
  EXPECT_EQ(holder.Edit(nullptr, 0), 1);
  // The section is removed and written anew at the end, so it now stands behind [Letzte] and TT_40
  // is gone. The other sections keep their order and spelling, even the spaces in "A = B".
  std::vector<std::string> expected = {"[Version]", "Major=1", "Minor=0", "[Anzeige]", "Farbe=7",
                                       "[Letzte]",  "A = B",   "[Sensitivity Settings]", "TT_1=1,1.5,2"};
  // All 32 types are written, not just the edited one. Those missing from the profile get their
  // defaults, and only type 5 has a list of its own.
  for (int type = 2; type <= 32; ++type)
    expected.push_back("TT_" + std::to_string(type) +
                       (type == 5 ? "=0.01,0.02,0.05,0.1,0.2,0.5,1,2,3,4,5,10,15,20,30,50"
                                  : "=0.01,0.02,0.05,0.1,0.2,0.5,1,1.5,2,3,5,7.5,10,15,20,30,50,75,100,200,300,500,1000"));
  EXPECT_EQ(ReadBytes(Path("SensiSet.Ini")), Lines(expected));
  // The archive holds one list per type in order: type 1, three equal lists for 2 to 4, type 5,
  // and 27 equal lists for 6 to 32, which makes 32.
  EXPECT_EQ(ReadBytes(Path("default.sns")),
            leveltest::ArchiveBytes(1).List({1, 1.5f, 2}).Lists(3, leveltest::LevelsOf(holder, 2))
                .List(leveltest::LevelsOf(holder, 5)).Lists(27, leveltest::LevelsOf(holder, 2)).str());
}

// ---- Scale editor ----------------------------------------------------------------------------------------

TEST_F(LevelEditors, ScaleEditorSpeaksOfItsFlagAndShowsTheKindsUnit) {
  // The flag decides the caption and the label, the kind decides the unit. The texts of the entry
  // dialog are the same for both flags.
  const struct {
    int sensitivity;
    UINT kind;
    const char* caption;
    const char* label;
    const char* unit;
  } cases[] = {
      {1, 1, "Empfindlichkeitsbereiche", "Empfindlichkeitsbereich", "Leistung"},
      {0, 2, "Skalenbereiche", "Skalenbereich", "FFT-Amplitude"},
      {0, 3, "Skalenbereiche", "Skalenbereich", "Log / Leistung"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    CScaleSettings scale(Path("Spektrum.ini").c_str(), c.sensitivity);
    uitest::OnDialog(CScaleSettingDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), CString(c.caption));
      EXPECT_EQ(d.Text(IDC_LEVEL_LABEL), CString(c.label));
      EXPECT_EQ(d.Text(IDC_LEVEL_UNIT), CString(c.unit));
      LookAtEntry(d, "Bereich hinzuf\374gen", "Bereich (Flie\337komma):");
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(scale.Edit(nullptr, c.kind, c.sensitivity, 0), 0);
  }
}

TEST_F(LevelEditors, AcceptingTheScaleEditorRewritesAllThreeKeysOfItsSection) {
  const std::string path = Path("Spektrum.ini");
  // SPC_2 stands only in [Sensitivity], the section of the other flag. A holder made with flag 0
  // must not pick it up, so kind 2 starts from its defaults.
  WriteBytes(path, Lines({"[Version]", "Major=1", "Minor=0", "[Scale]", "SPC_1=1,2", "SPC_3=4,8", "[Sensitivity]",
                          "SPC_2=3"}));
  CScaleSettings scale(path.c_str(), 0);
  // The defaults begin 1, 2, 3, 4, 5, 7, so 6 goes to index 5, before the 7.
  std::vector<float> root = leveltest::LevelsOf(scale, 2);
  root.insert(root.begin() + 5, 6.0f);
  uitest::OnDialog(CScaleSettingDlg::IDD, [&](uitest::DialogDriver& d) {
    const uitest::ShownMessageBox box = Message([&] { Enter(d, "6,0"); });
    EXPECT_EQ(box.text, CString("Die Eingabe sollte positiv sein."));
    Enter(d, "6");
    Enter(d, "7");  // a level already there
    EXPECT_EQ(LevelEditorsShown(d), Formatted(root, "%.1f", 5));
    d.Click(IDC_LEVEL_DELETEALL);
    const uitest::ShownMessageBox refusal = Message([&] { d.Click(IDOK); });
    EXPECT_EQ(refusal.text, CString("F\374r jede Kurve sollte mindestens eine Empfindlichkeitsstufe existieren."));
    // Default brings back the list without the 6 entered before, so it has to be entered again to
    // reach the expected result.
    d.Click(IDC_LEVEL_DEFAULT);
    Enter(d, "6");
    d.Click(IDOK);
  });
  EXPECT_EQ(scale.Edit(nullptr, 2, 0, 0), 1);
  // [Scale] moves to the end with all three keys, the unedited kinds 1 and 3 keeping their levels.
  // [Sensitivity] stays as it was.
  EXPECT_EQ(ReadBytes(path), Lines({"[Version]", "Major=1", "Minor=0", "[Sensitivity]", "SPC_2=3", "[Scale]",
                                    "SPC_1=1,2",
                                    "SPC_2=1,2,3,4,5,6,7,10,15,20,25,30,35,40,45,50,55,60,65,70,75,80,85,90,95,100",
                                    "SPC_3=4,8"}));
  EXPECT_EQ(ReadBytes(workbenchtest::TestUserRoot::Get().Templates() + "default.scl"),
            leveltest::ArchiveBytes(1).List({1, 2}).List(root).List({4, 8}).str());
}

// ---- Grid editor -----------------------------------------------------------------------------------------

TEST_F(LevelEditors, GridEditorOnTheEegDefaults) {
  Grid grid(m_folder.path());
  uitest::OnDialog(CGridSettingDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Amplitudenlinie"));
    EXPECT_EQ(d.Selection(IDC_LEVEL_TYPE), 0);
    EXPECT_EQ(d.Text(IDC_LEVEL_UNIT), CString("uV:"));
    // The default lines are not sorted: -50 stands between 37.5 and 50. The places of insertion
    // checked below follow from this order.
    EXPECT_EQ(LevelEditorsShown(d), Formatted({-37.5f, 37.5f, -50, 50}, "%.2f"));

    LookAtEntry(d, "Amplitudenlinie hinzuf\374gen", "Neue Gitterebene eingeben:");
    const uitest::ShownMessageBox defined = Message([&] { Enter(d, "37.5"); });
    EXPECT_EQ(defined.text, CString("Dieseer Amplitudenlinienpegel ist bereits definiert."));
    EXPECT_EQ(Kind(defined), "plain");
    // A sign is allowed here, unlike in the level editors, but it needs a number after it: "-60"
    // is accepted further down, "-" and "--5" are not.
    for (const char* refused : {"-", "", "4a", ".", "--5"}) {
      SCOPED_TRACE(refused);
      const uitest::ShownMessageBox box = Message([&] { Enter(d, refused); });
      EXPECT_EQ(box.text, CString("Bitte geben Sie einen positiven Zahlenwert ein."));
      EXPECT_EQ(Kind(box), kWarning);
    }
    EXPECT_EQ(LevelEditorsShown(d), Formatted({-37.5f, 37.5f, -50, 50}, "%.2f"));
    // A new line goes before the first greater one. For 40 that is 50, so it lands at index 3; for
    // -60 it is -37.5, so it lands at index 0.
    Enter(d, "40");
    EXPECT_EQ(LevelEditorsShown(d), Formatted({-37.5f, 37.5f, -50, 40, 50}, "%.2f", 3));
    // An equal line after the place of insertion is found too: -50 stands behind -37.5, the first greater.
    const uitest::ShownMessageBox behind = Message([&] { Enter(d, "-50"); });
    EXPECT_EQ(behind.text, CString("Dieseer Amplitudenlinienpegel ist bereits definiert."));
    Enter(d, "-60");
    EXPECT_EQ(LevelEditorsShown(d), Formatted({-60, -37.5f, 37.5f, -50, 40, 50}, "%.2f", 0));
    d.Click(IDOK);
  });
  EXPECT_EQ(grid.Edit(nullptr), 1);
  EXPECT_EQ(LinesOf(grid, 1), (std::vector<float>{-60, -37.5f, 37.5f, -50, 40, 50}));
}

TEST_F(LevelEditors, GridEditorLimitsAndEmptyTypes) {
  Grid grid(m_folder.path());
  grid.SetChanType(25);
  uitest::OnDialog(CGridSettingDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Selection(IDC_LEVEL_TYPE), 24);
    EXPECT_EQ(d.Text(IDC_LEVEL_UNIT), CString("BPM:"));
    // Ten lines: refused before the entry dialog opens (no script would answer it).
    const uitest::ShownMessageBox many = Message([&] { d.Click(IDC_LEVEL_ADD); });
    EXPECT_EQ(many.text, CString("Bitte tragen sie nicht mehr als 10 Gitternetzlinien in die Liste ein."));
    EXPECT_EQ(Kind(many), kWarning);

    const char kEmpty[] = "Die Liste muss mindestens eine Amplitudenlinie enthalten.";
    // Index 28 is type 29, whose result is checked after Edit. Two deletions empty it.
    d.Select(IDC_LEVEL_TYPE, 28);  // MIC: two lines
    d.Click(IDC_LEVEL_DELETE);
    d.Click(IDC_LEVEL_DELETE);
    ExpectEmptyListRefused(d, kEmpty, 0);
    Enter(d, "-2.5");
    // PLTH has neither lines nor a unit, and cannot be left without a line either.
    d.Select(IDC_LEVEL_TYPE, 31);
    EXPECT_EQ(d.Text(IDC_LEVEL_UNIT), CString(":"));
    // The default of this type is itself an empty list, so Default is no way out of the refusal;
    // only entering a line is.
    d.Click(IDC_LEVEL_DEFAULT);
    ExpectEmptyListRefused(d, kEmpty, 0);
    Enter(d, "3");
    d.Select(IDC_LEVEL_TYPE, 0);
    EXPECT_EQ(d.Text(IDC_LEVEL_UNIT), CString("uV:"));
    d.Click(IDC_LEVEL_DELETE);
    d.Click(IDC_LEVEL_DEFAULT);
    EXPECT_EQ(d.Items(IDC_LEVEL_LIST).size(), 4u);
    d.Click(IDOK);
  });
  EXPECT_EQ(grid.Edit(nullptr), 1);
  EXPECT_EQ(LinesOf(grid, 29), std::vector<float>{-2.5f});
  EXPECT_EQ(LinesOf(grid, 32), std::vector<float>{3});
  EXPECT_EQ(LinesOf(grid, 1).size(), 4u);
}

TEST_F(LevelEditors, ANewUsersGridProfileHoldsTheVersionUntilTheEditorIsAccepted) {
  Grid grid(m_folder.path());
  const std::string version = Lines({"[Version]", "Major=1", "Minor=0"});
  EXPECT_EQ(ReadBytes(Path("Gridset.Ini")), version);
  // OK without a change is enough to write the whole section. Type 32 has no lines and is not the
  // type shown, so it does not hold up OK and is written as an empty key.
  uitest::OnDialog(CGridSettingDlg::IDD, [](uitest::DialogDriver& d) { d.Click(IDOK); });
  EXPECT_EQ(grid.Edit(nullptr), 1);
  const std::string profile = ReadBytes(Path("Gridset.Ini"));
  // rfind with position 0 can match only at the start, so this checks that the profile begins with
  // the untouched version section followed by the grid section.
  ASSERT_EQ(profile.rfind(version + "[Grid Settings]\r\nTT_1=-37.5,37.5,-50,50\r\n", 0), 0u) << profile;
  EXPECT_NE(profile.find("\r\nTT_25=50,60,70,80,90,100,110,120,130,140\r\n"), std::string::npos);
  EXPECT_TRUE(profile.ends_with("\r\nTT_31=30,35,45,50\r\nTT_32=\r\n")) << profile;
  EXPECT_EQ(ReadBytes(Path("default.gri")).size(), 574u);
}

// ---- Help ------------------------------------------------------------------------------------------------

ULONG_PTR g_context = 0;
int g_requests = 0;
BOOL LevelEditorsRecordHelp(HWND, LPCSTR, UINT command, ULONG_PTR context) {
  ++g_requests;
  // A command other than HELP_CONTEXT is recorded as 0, which matches none of the topics expected
  // below.
  g_context = command == HELP_CONTEXT ? context : 0;
  return TRUE;
}

TEST_F(LevelEditors, HelpOpensEachEditorsTopic) {
  // Workbench's dialogs open the help map beside the Workbench library, which test programs share.
  const std::string library = bedrock::ModuleFile(WorkbenchGetLibInstance());
  // Keeps the library's folder with its final slash: "/a/b/lib" gives "/a/b/QUILMARA.HH".
  const std::string map = library.substr(0, library.find_last_of('/') + 1) + "QUILMARA.HH";
  // The lock is held until the test returns, covering the writing, the use and the removal of the
  // map. It sits on a file of its own because the map itself is created and deleted.
  const testsupport::ExclusiveFileLock lock(map + ".lock");
  // The stream is a temporary, so the map is closed and complete at the end of this statement,
  // before an editor looks up its topic.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 1\n"
                        "x HS_WORKBENCH_IDD_SENSISETTINGDLG 4711\n"
                        "x HS_WORKBENCH_IDD_SCALESETTINGDLG 4712\n"
                        "x HS_WORKBENCH_IDD_GRIDSETTINGDLG 4713\n";
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(LevelEditorsRecordHelp);
  Sensitivity sensitivity(m_folder.path());
  CScaleSettings scale(Path("Spektrum.ini").c_str(), 0);
  Grid grid(m_folder.path());
  const struct {
    UINT idd;
    std::function<int()> edit;
    ULONG_PTR context;
  } cases[] = {
      {CSensitivitySettingDlg::IDD, [&] { return sensitivity.Edit(nullptr, 0); }, 4711},
      {CScaleSettingDlg::IDD, [&] { return scale.Edit(nullptr, 1, 0, 0); }, 4712},
      {CGridSettingDlg::IDD, [&] { return grid.Edit(nullptr); }, 4713},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    g_requests = 0;
    std::vector<ULONG_PTR> contexts;
    uitest::OnDialog(c.idd, [&](uitest::DialogDriver& d) {
      // Both the button and F1 must ask for the topic. The count of two requests proves that F1
      // made its own; otherwise the second context could be the one left by the button.
      d.Click(IDC_LEVEL_HELP);
      contexts.push_back(g_context);
      d.PressKey(VK_F1);
      contexts.push_back(g_context);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(c.edit(), 0);
    EXPECT_EQ(g_requests, 2);
    EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{c.context, c.context}));
  }
  // The handler is put back before the next test, which would otherwise have its help requests
  // recorded here.
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
}

}  // namespace
