// The global formula editor: building formulas from the operand list, the checks of the name, what OK does
// to the montage, the read-only view and the print preview's question.
#include "archivist/montage/editglobaldlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "platform/ui/testdriver.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

using Rows = std::vector<int>;

// Recording channels F3, Error, C3, P3 and Fp1 against A1 (operand rows 0 to 4), and a display montage
// with the global M = (C3+F3)/2 used by the channels C3-M and P3-M.
class EditGlobal : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    uitest::TakeBeeps();
    for (const char* name : {"F3", "Error", "C3", "P3", "Fp1", "A1"}) m_physical.AddElectrode(name, CPolar3D(1, 45, 0));
    CRecordingMontage* recording = m_physical.CreateRecordingMontage();
    recording->SetBaseFrequency(256);
    for (const char* name : {"F3", "Error", "C3", "P3", "Fp1"})
      ASSERT_EQ(recording->AddChannel(name, "A1", 1, 1, 256, 0, 0, ""), 1) << name;
    m_montage = recording->CreateReformatedMontage();
    ASSERT_EQ(m_montage->AddGlobal("M", "(C3+F3)/2"), 1);
    ASSERT_EQ(m_montage->AddChannel("C3-M", "C3-M", 0), 1);
    ASSERT_EQ(m_montage->AddChannel("P3-M", "P3-M", 0), 1);
  }
  void TearDown() override { EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty()); }

  static HWND Item(uitest::DialogDriver& d, int id) { return GetDlgItem(d.Handle(), id); }
  // As the user: a click on the first row, Control-clicks on the others.
  static void SelectRows(uitest::DialogDriver& d, const Rows& rows) {
    const HWND list = Item(d, IDC_GLOBAL_OPERANDS);
    for (size_t i = 0; i < rows.size(); ++i) {
      RECT item{};
      ::SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(rows[i]), reinterpret_cast<LPARAM>(&item));
      uitest::Click(list, CRect(item).CenterPoint(), MK_LBUTTON, i ? MK_CONTROL : 0);
    }
  }
  static int SelectedRows(uitest::DialogDriver& d) {
    return static_cast<int>(::SendMessage(Item(d, IDC_GLOBAL_OPERANDS), LB_GETSELCOUNT, 0, 0));
  }
  static void SetFormula(uitest::DialogDriver& d, LPCSTR text, int selStart, int selEnd) {
    d.SetText(IDC_GLOBAL_FORMULA, text);
    ::SendMessage(Item(d, IDC_GLOBAL_FORMULA), EM_SETSEL, static_cast<WPARAM>(selStart), selEnd);
  }
  static std::vector<std::string> Texts(const std::vector<uitest::ShownMessageBox>& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text.GetString());
    return texts;
  }
  static std::string Text(UINT id) { return ArchivistLoadString(id).GetString(); }

  CPhysicalMontage m_physical;
  CReformatedMontage* m_montage = nullptr;
};

TEST_F(EditGlobal, OperandsAndOperatorsBuildTheFormula) {
  struct Case {
    Rows rows;
    int button;
    const char* formula;
  } cases[] = {
      {{0, 2, 3}, IDC_GLOBAL_PLUS, "F3+C3+P3"},
      {{0, 2, 3}, IDC_GLOBAL_AVERAGE, "(F3+C3+P3)/3"},
      {{2}, IDC_GLOBAL_PLUS, "+"},
      {{0, 3}, IDC_GLOBAL_MULTIPLY, "F3*P3"},
      {{4, 2}, IDC_GLOBAL_MINUS, "C3-Fp1"},  // in the order of the list
      {{0, 3}, IDC_GLOBAL_DIVIDE, "F3/P3"},
      {{0, 1, 2}, IDC_GLOBAL_PLUS, "F3+C3"},  // the operand ERROR goes with its operator
  };
  uitest::OnDialog(IDD_EDITGLOBALS, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Makro f\xFCr komplexe Formeln");
    const std::vector<CString> labels = d.Items(IDC_GLOBAL_OPERANDS);
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_STREQ(labels[1], "Error-A1");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.formula);
      d.Click(IDC_GLOBAL_CLEAR);
      SelectRows(d, c.rows);
      EXPECT_EQ(d.IsEnabled(IDC_GLOBAL_AVERAGE), c.rows.size() >= 2);
      EXPECT_TRUE(d.IsEnabled(IDC_GLOBAL_REMOVE_ALL));
      d.Click(c.button);
      EXPECT_STREQ(d.Text(IDC_GLOBAL_FORMULA), c.formula);
      EXPECT_EQ(SelectedRows(d), c.rows.size() >= 2 ? 0 : 1);
    }
    // The average of nothing beeps (the button is disabled then; its command still comes through).
    d.Click(IDC_GLOBAL_REMOVE_ALL);
    d.Click(IDC_GLOBAL_CLEAR);
    EXPECT_FALSE(d.IsEnabled(IDC_GLOBAL_AVERAGE));
    EXPECT_FALSE(d.IsEnabled(IDC_GLOBAL_REMOVE_ALL));
    EXPECT_FALSE(d.IsEnabled(IDC_GLOBAL_CLEAR));
    uitest::TakeBeeps();
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_GLOBAL_AVERAGE, BN_CLICKED),
                  reinterpret_cast<LPARAM>(Item(d, IDC_GLOBAL_AVERAGE)));
    EXPECT_EQ(uitest::TakeBeeps().size(), 1u);
    EXPECT_STREQ(d.Text(IDC_GLOBAL_FORMULA), "");

    // A double click puts the operand of the row it hit at the caret and leaves it unselected.
    SetFormula(d, "()", 1, 1);
    SelectRows(d, {0, 2});
    const HWND list = Item(d, IDC_GLOBAL_OPERANDS);
    RECT row{};
    ::SendMessage(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
    uitest::DoubleClick(list, CRect(row).CenterPoint());
    EXPECT_STREQ(d.Text(IDC_GLOBAL_FORMULA), "(P3)");
    EXPECT_EQ(SelectedRows(d), 0);

    // Parentheses replace the formula's selection.
    SetFormula(d, "F3+C3", 0, 2);
    d.Click(IDC_GLOBAL_LPARA);
    ::SendMessage(Item(d, IDC_GLOBAL_FORMULA), EM_SETSEL, 4, 4);
    d.Click(IDC_GLOBAL_RPARA);
    EXPECT_STREQ(d.Text(IDC_GLOBAL_FORMULA), "(+C3)");

    d.Click(IDC_GLOBAL_SELECT_ALL);
    EXPECT_EQ(SelectedRows(d), 5);
    d.Click(IDC_GLOBAL_REMOVE_ALL);
    EXPECT_EQ(SelectedRows(d), 0);
    d.Click(IDCANCEL);
  });
  CEditGlobalDialog dialog;
  EXPECT_EQ(dialog.Edit(m_montage, -1, 0, 1), 0);
  EXPECT_EQ(m_montage->GetNumGlobals(), 1u);
}

TEST_F(EditGlobal, NamesAreChecked) {
  auto invalid = [](const char* name) {
    CString text;
    text.Format(ArchivistLoadString(23539), name);
    return std::string(text.GetString());
  };
  struct Case {
    int index;
    const char* name;
    std::string message;
  } cases[] = {
      {-1, "M", Text(23125)},         // another global's name
      {-1, "m2", ""},                 // a new name
      {0, "M", Text(22332)},          // the global keeps its own name: asked, then changed
      {-1, "fp1", Text(22353)},       // a recorded channel's first electrode, whatever the case
      {-1, "1abc", invalid("1abc")},  //
      {-1, "a_b", invalid("a_b")},    //
      {-1, "a-b", invalid("a-b")},    //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::OnDialog(IDD_EDITGLOBALS, [&](uitest::DialogDriver& d) {
      d.SetText(IDC_GLOBAL_NAME, c.name);
      d.SetText(IDC_GLOBAL_FORMULA, "(C3+F3)/2");
      if (!c.message.empty()) uitest::AnswerMessageBox(c.index < 0 ? IDOK : IDYES);
      d.Click(IDOK);
    });
    CEditGlobalDialog dialog;
    const int result = dialog.Edit(m_montage, c.index, 0, 0);
    // A dialog the script leaves open is cancelled by the driver and reported.
    const bool open = !uitest::TakeUnexpectedDialogs().empty();
    const auto boxes = Texts(uitest::TakeMessageBoxes());
    EXPECT_EQ(boxes, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(open, c.index < 0 && !c.message.empty());
    EXPECT_EQ(result, open ? 0 : 1);
  }
  EXPECT_EQ(m_montage->GetNumGlobals(), 2u);
  EXPECT_STREQ(m_montage->GetGlobalName(1), "m2");

  // Names are cut at eight characters as they are typed.
  uitest::OnDialog(IDD_EDITGLOBALS, [&](uitest::DialogDriver& d) {
    const HWND name = Item(d, IDC_GLOBAL_NAME);
    for (char key = 'a'; key <= 'j'; ++key) uitest::TypeKey(name, 'A' + (key - 'a'), std::string(1, key).c_str());
    EXPECT_STREQ(d.Text(IDC_GLOBAL_NAME), "abcdefgh");
    d.Click(IDCANCEL);
  });
  CEditGlobalDialog typed;
  EXPECT_EQ(typed.Edit(m_montage, -1, 0, 0), 0);
  EXPECT_EQ(CEditGlobalDialog::ValidateGlobalName("Avg2"), 1);
  EXPECT_EQ(CEditGlobalDialog::ValidateGlobalName("A~"), 0);
  EXPECT_EQ(CEditGlobalDialog::ValidateGlobalName("A$"), 0);
  EXPECT_EQ(CEditGlobalDialog::ValidateGlobalName(""), 0);
}

TEST_F(EditGlobal, OkHandsTheGlobalToTheMontage) {
  // A formula the montage refuses keeps the dialog open; a sound one is added.
  bool okAtOpening = true;
  uitest::OnDialog(IDD_EDITGLOBALS, [&](uitest::DialogDriver& d) {
    okAtOpening = d.IsEnabled(IDOK);
    d.SetText(IDC_GLOBAL_NAME, "Front");
    EXPECT_FALSE(d.IsEnabled(IDOK));
    d.SetText(IDC_GLOBAL_FORMULA, "C3+");
    EXPECT_TRUE(d.IsEnabled(IDOK));
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    d.SetText(IDC_GLOBAL_FORMULA, "Fp1-F3");
    d.Click(IDOK);
  });
  CEditGlobalDialog adding;
  EXPECT_EQ(adding.Edit(m_montage, -1, 0, 0), 1);
  EXPECT_FALSE(okAtOpening);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), std::vector<std::string>{Text(22243)});
  ASSERT_EQ(m_montage->GetNumGlobals(), 2u);
  EXPECT_STREQ(m_montage->GetGlobalFormula("Front"), "Fp1-F3");

  // Renaming M: asked first (No keeps the dialog open), then both channels that use it are rewritten.
  CString name, formula;
  uitest::OnDialog(IDD_EDITGLOBALS, [&](uitest::DialogDriver& d) {
    name = d.Text(IDC_GLOBAL_NAME);
    formula = d.Text(IDC_GLOBAL_FORMULA);
    EXPECT_FALSE(d.IsEnabled(IDOK));
    d.SetText(IDC_GLOBAL_NAME, "Mid");
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDOK);
    uitest::AnswerMessageBox(IDYES);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
  });
  CEditGlobalDialog changing;
  EXPECT_EQ(changing.Edit(m_montage, 0, 0, 0), 1);
  EXPECT_STREQ(name, "M");
  EXPECT_STREQ(formula, "(C3+F3)/2");
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()),
            (std::vector<std::string>{Text(22332), Text(22332), "Anzahl zugeh\xF6riger Anzeigekan\xE4le ge\xE4ndert: 2."}));
  EXPECT_STREQ(m_montage->GetGlobalName(0), "Mid");
  EXPECT_STREQ(m_montage->GetFormula(0), "C3-Mid");
  EXPECT_STREQ(m_montage->GetFormula(1), "P3-Mid");
  EXPECT_FALSE(changing.IsPrintRequired());
}

TEST_F(EditGlobal, PrintPreviewAsksToSaveAChange) {
  struct Case {
    const char* what;
    bool change;
    int answer;  // to 23133; 0: not asked
    bool open;
    int printRequired;
  } cases[] = {
      {"unchanged: cancelled and printed", false, 0, false, 1},
      {"changed, Cancel: stays, no print", true, IDCANCEL, true, 0},
      {"changed, No: cancelled and printed", true, IDNO, false, 1},
      {"changed, Yes: saved and printed", true, IDYES, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool offered = false;
    uitest::OnDialog(IDD_EDITGLOBALS, [&](uitest::DialogDriver& d) {
      offered = d.IsEnabled(IDC_GLOBAL_PRINTPREVIEW);
      if (c.change) d.SetText(IDC_GLOBAL_FORMULA, "(C3+F3+P3)/3");
      if (c.answer) uitest::AnswerMessageBox(c.answer);
      if (c.answer == IDYES) uitest::AnswerMessageBox(IDYES);  // the change of the global
      d.Click(IDC_GLOBAL_PRINTPREVIEW);
    });
    CEditGlobalDialog dialog;
    EXPECT_EQ(dialog.Edit(m_montage, 0, 0, 1), c.answer == IDYES ? 1 : 0);
    // A dialog the script leaves open is cancelled by the driver and reported.
    const bool open = !uitest::TakeUnexpectedDialogs().empty();
    EXPECT_TRUE(offered);
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(dialog.IsPrintRequired(), c.printRequired);
    const auto boxes = Texts(uitest::TakeMessageBoxes());
    ASSERT_EQ(boxes.empty(), c.answer == 0);
    if (c.answer) {
      EXPECT_EQ(boxes[0], Text(23133));
    }
  }
  EXPECT_STREQ(m_montage->GetGlobalFormula(0u), "(C3+F3+P3)/3");
}

TEST_F(EditGlobal, ShowIsReadOnly) {
  const int editing[] = {IDC_GLOBAL_PRINTPREVIEW, IDC_GLOBAL_NAME,  IDOK,
                         IDC_GLOBAL_FORMULA,      IDC_GLOBAL_CLEAR, IDC_GLOBAL_OPERANDS,
                         IDC_GLOBAL_MINUS,        IDC_GLOBAL_PLUS,  IDC_GLOBAL_MULTIPLY,
                         IDC_GLOBAL_DIVIDE,       IDC_GLOBAL_LPARA, IDC_GLOBAL_RPARA,
                         IDC_GLOBAL_SELECT_ALL,   IDC_GLOBAL_REMOVE_ALL, IDC_GLOBAL_AVERAGE};
  for (int disableHelp : {0, 1}) {
    SCOPED_TRACE(disableHelp);
    bool shown = false;
    uitest::OnDialog(IDD_EDITGLOBALS, [&](uitest::DialogDriver& d) {
      shown = true;
      EXPECT_STREQ(d.Text(IDC_GLOBAL_NAME), "M");
      EXPECT_STREQ(d.Text(IDC_GLOBAL_FORMULA), "(C3+F3)/2");
      for (int id : editing) EXPECT_FALSE(d.IsEnabled(id)) << id;
      EXPECT_EQ(d.IsEnabled(IDC_GLOBAL_HELP), !disableHelp);
      EXPECT_TRUE(d.IsEnabled(IDCANCEL));
      d.Click(IDCANCEL);
    });
    CEditGlobalDialog dialog;
    dialog.Show(m_montage, 0, disableHelp);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(dialog.IsPrintRequired());
  }
  // No global: nothing is shown (an unexpected dialog would be reported at the end).
  CEditGlobalDialog none;
  none.Show(m_montage, -1, 0);
}

}  // namespace
