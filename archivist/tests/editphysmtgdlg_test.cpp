// The physical montage editor without catalogue: the picture choice, adding from the picture and through the
// electrode definition editor, inserting and deleting rows, the coordinate systems with the grid's round
// trip, leaving the dialog, help, and the entry points that work on a montage of the caller.
#include <cstdio>
#include <fstream>
#include <functional>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/montage/physmtggrid.h"
#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "editphysmtgtest.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace {

using namespace phymtgtest;

// Runs the montage dialog modally with a script that clicks, types and answers in it, then checks
// what the script recorded and what reached the caller's montage. Results are captured by
// reference, so they are declared before the run and filled once it returns. Edit hands back 1
// when the changes were taken over and 0 otherwise; Show opens the same dialog read-only. Answers
// to message boxes and to the electrode definition editor have to be queued before the click that
// brings them up.
class EditPhyMtg : public PhyMtgTest {
 protected:
  // Edit (or Show) of the montage with the script inside the dialog; the result of Edit.
  static int Run(CPhysicalMontage& montage, const uitest::DialogScript& script, bool show = false) {
    // The script has to be registered before Edit or Show, because these do not return until the
    // dialog has closed.
    uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, script);
    CEditPhysicalMontageDialog dialog;
    // Show gives no result to compare, so the 0 returned here says nothing about the dialog.
    if (show) {
      dialog.Show(&montage);
      return 0;
    }
    return dialog.Edit(&montage);
  }
  // Whether the last dialog was left open by its script (the driver closed it).
  static bool LeftOpen() { return !uitest::TakeUnexpectedDialogs().empty(); }
};

CPolar3D Position(const CPhysicalMontage& montage, UINT i) { return montage.GetElectrodePosition(i); }

// Each montage is opened read-only and the checked picture button is read. The picture holding the
// most of the names wins, and a tie goes to the lower index: Loc and Roc score 2 on every picture
// and an empty montage scores 0, so both end at 0.
TEST_F(EditPhyMtg, PictureWithMostElectrodesIsChosen) {
  struct Case {
    // Names the montage holds; their positions don't matter for the choice.
    std::vector<const char*> electrodes;
    // Indexes of the picture buttons expected to be checked; a single one in each case.
    Rows checked;
  } cases[] = {
      {{"C3", "C4", "O1", "O2", "T3", "T4"}, {0}},  // 6 on 10-20A and 10-10A: the earlier
      {{"C3", "C4", "O1", "O2", "T7", "T8"}, {1}},
      {{"F1", "F2", "C1", "C2"}, {2}},
      {{"Chin", "Ecg", "Thor"}, {4}},
      {{"Loc", "Roc"}, {0}},  // 2 everywhere
      {{}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.electrodes.empty() ? "none" : c.electrodes.back());
    CPhysicalMontage montage("Kopf", 1);
    // Radius -1 marks an electrode without a position; the lists show such a place as a dash.
    for (const char* name : c.electrodes) montage.AddElectrode(name, CPolar3D(-1, 0, 0));
    Rows checked;
    Run(montage, [&](uitest::DialogDriver& d) {
      checked = CheckedPictures(d);
      d.End(IDCANCEL);
    }, true);
    EXPECT_EQ(checked, c.checked);
  }
  // In sleep mode the body picture is shown, whatever the montage holds.
  ASSERT_EQ(CQuilmaraModes::SetSleep(), 1);
  CPhysicalMontage montage("Kopf", 1);
  // By the count these names would choose a head picture, so index 4 below can only come from the
  // mode.
  for (const char* name : {"C3", "C4", "O1"}) montage.AddElectrode(name, CPolar3D(-1, 0, 0));
  Rows checked;
  Strings rows;
  // This run uses Edit and not Show, since a click on the picture adds a row only while editing.
  Run(montage, [&](uitest::DialogDriver& d) {
    checked = CheckedPictures(d);
    d.SetText(IDC_PHYMTG_NAME, "Kopf");
    ClickElectrode(d, 4, "Chin");
    rows = RowTexts(d);
    d.End(IDCANCEL);
  });
  // The mode is set through a static call and outlives the dialog, so it is put back before the
  // size check, which can leave the test early.
  ASSERT_EQ(CQuilmaraModes::SetFull(), 1);
  EXPECT_EQ(checked, Rows{4});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], "4\tChin\t - \t - ") << "the body has no positions";
}

// The same click gives different rows depending on the coordinate system: type 1 takes the
// position from the picture, type 2 leaves the electrode unplaced. The later parts cover refused
// names, the button that adds the whole picture, and read-only mode.
TEST_F(EditPhyMtg, ClicksOnThePictureAddElectrodes) {
  // Sphere: the standard position; double clicks add nothing.
  CPhysicalMontage sphere("", 1);
  Strings rows;
  EXPECT_EQ(Run(sphere, [&](uitest::DialogDriver& d) {
              // The double click comes before the single one, so an empty list afterwards proves
              // that it added nothing by itself.
              ClickElectrode(d, 0, "Fp1", ELECTRODEMAP_DOUBLE);
              EXPECT_TRUE(RowTexts(d).empty());
              ClickElectrode(d, 0, "Fp1");
              rows = RowTexts(d);
              EXPECT_FALSE(d.IsEnabled(IDOK)) << "no name yet";
              // Setting the name is what enables OK: the electrode is already in the list, yet the
              // button was still disabled.
              d.SetText(IDC_PHYMTG_NAME, "Kopf");
              d.Click(IDOK);
            }),
            1);
  // A row is number, name, theta and phi, separated by tabs, with the angles padded to six
  // characters and two decimals.
  EXPECT_EQ(rows, Strings{"1\tFp1\t 90.00\t108.00"});
  ASSERT_EQ(sphere.GetNumElectrodes(), 1u);
  // The click also sets radius 1, which turns the electrode into a placed one.
  EXPECT_EQ(Position(sphere, 0).radius, 1);
  EXPECT_EQ(Position(sphere, 0).theta, 90);
  EXPECT_EQ(Position(sphere, 0).phi, 108);

  // Grid: unplaced.
  CPhysicalMontage grid("Gitter", 2);
  Run(grid, [&](uitest::DialogDriver& d) {
    ClickElectrode(d, 0, "Fp1");
    rows = RowTexts(d);
    d.End(IDCANCEL);
  });
  EXPECT_EQ(rows, Strings{"1\tFp1\t - \t - "});

  // An electrode the montage holds (in another case), and names a group reserves.
  CPhysicalMontage held("Kopf", 1);
  // Lower case on purpose: the click on Fp1 must still be recognised as a duplicate.
  held.AddElectrode("fp1", CPolar3D(1, 90, 108));
  // Every cell of the group is switched on, so none of its names is left free for a single
  // electrode.
  CElecGroup::Flags all;
  for (auto& row : all)
    for (int& cell : row) cell = 1;
  ASSERT_EQ(held.AddElectrode(new CElecGroup("[C]", CElecGroup::kGrid, 2, 2, &all, 4.0, 2.0, RGB(0, 0, 255), 1, 1)), 1);
  Run(held, [&](uitest::DialogDriver& d) {
    // One answer is queued for each refused click. The boxes are compared in this order: first the
    // duplicate, then the name taken by the group.
    uitest::AnswerMessageBox(IDOK);
    ClickElectrode(d, 0, "Fp1");
    uitest::AnswerMessageBox(IDOK);
    ClickElectrode(d, 0, "C3");
    rows = RowTexts(d);
    d.End(IDCANCEL);
  });
  EXPECT_EQ(Boxes(), (Strings{Text(22268), Text(60051)}));
  // The group takes one row, with its 2 by 2 size in the columns that hold the angles of a single
  // electrode.
  EXPECT_EQ(rows, (Strings{"1\tfp1\t 90.00\t108.00", "2\t[C]\t2\t2"}));

  // All of the picture: the others without a message, in the picture's order.
  CPhysicalMontage some("Kopf", 1);
  // The two held electrodes stay at indexes 0 and 1, and o2 again differs in case from the
  // picture's O2.
  some.AddElectrode("C3", CPolar3D(1, 45, 180));
  some.AddElectrode("o2", CPolar3D(1, 90, 288));
  Run(some, [&](uitest::DialogDriver& d) {
    d.Click(IDC_PHYMTG_ADDALL);
    d.Click(IDOK);
  });
  EXPECT_TRUE(Boxes().empty());
  // The total equals the picture's own count, so neither held electrode was added a second time.
  ASSERT_EQ(some.GetNumElectrodes(), kNum1020Electrodes);
  const C1020ElectrodeMapDefA picture;
  // Counting in the montage starts at 2, behind the held electrodes, and moves on only for names
  // that were really added. The two indexes therefore drift apart around C3 and O2.
  for (UINT i = 0, added = 2; i < picture.GetNumElectrodes(); ++i) {
    const CString name = picture.GetElectrodeNameAt(i);
    if (name == "C3" || name == "O2") continue;
    EXPECT_STREQ(some.GetElectrodeName(added++), name);
  }

  // Read-only: clicks add nothing, the edit buttons stay disabled.
  CPhysicalMontage shown("Kopf", 1);
  shown.AddElectrode("C3", CPolar3D(1, 45, 180));
  shown.AddElectrode("C4", CPolar3D(1, 45, 0));
  Run(shown, [&](uitest::DialogDriver& d) {
    ClickElectrode(d, 0, "Fp1");
    d.Click(IDC_PHYMTG_ADDALL);
    // A row is selected so that the edit, insert and delete buttons can't be disabled merely for
    // want of a selection.
    SelectRows(d, {0});
    for (int id : {IDC_PHYMTG_NAME, IDC_PHYMTG_MAPTYPE, IDOK, IDC_PHYMTG_ADD, IDC_PHYMTG_INSERT, IDC_PHYMTG_EDIT,
                   IDC_PHYMTG_DELETE, IDC_PHYMTG_ADDALL, IDC_PHYMTG_PRINTPREVIEW})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    rows = RowTexts(d);
    d.End(IDCANCEL);
  }, true);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(shown.GetNumElectrodes(), 2u);
}

// Type 0 is a plain list, so its rows have only number and name. The steps of the first run share
// one dialog and build on each other's rows; OK then writes the result to the montage, which the
// second run opens again.
TEST_F(EditPhyMtg, RowsInsertedAndDeleted) {
  CPhysicalMontage montage("Liste", 0);
  for (const char* name : {"E1", "E2", "E3", "E4", "E5"}) montage.AddElectrode(name, CPolar3D(-1, 0, 0));
  const Strings five = {"1\tE1", "2\tE2", "3\tE3", "4\tE4", "5\tE5"};
  Strings confirmed, cancelled, unselected, edited;
  Run(montage, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(RowTexts(d), five);
    // Cancelled: the placeholder row goes.
    SelectRows(d, {2});
    // A null name makes the electrode definition editor end without an electrode.
    NextElectrode(nullptr);
    d.Click(IDC_PHYMTG_INSERT);
    cancelled = RowTexts(d);
    // The row is selected anew, so the second insert starts from the same place. Index 2 is E3,
    // and Neu goes in front of it as number 3 while E3 to E5 move down by one.
    SelectRows(d, {2});
    NextElectrode("Neu");
    d.Click(IDC_PHYMTG_INSERT);
    confirmed = RowTexts(d);
    SelectRows(d, {});
    EXPECT_FALSE(d.IsEnabled(IDC_PHYMTG_INSERT));
    uitest::AnswerMessageBox(IDOK);
    // Sent as a command, because the button is disabled without a selection; the handler has to
    // refuse by itself and answer with a message.
    Command(d, IDC_PHYMTG_INSERT);
    unselected = RowTexts(d);
    // Editing one row renames it in place (after the editor's question).
    SelectRows(d, {0});
    EXPECT_TRUE(d.IsEnabled(IDC_PHYMTG_EDIT));
    NextElectrode("E0");
    // This answers the question the definition editor asks about the rename, not one from the
    // montage dialog.
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_PHYMTG_EDIT);
    edited = RowTexts(d);
    d.Click(IDOK);
  });
  EXPECT_EQ(cancelled, five);
  EXPECT_EQ(confirmed, (Strings{"1\tE1", "2\tE2", "3\tNeu", "4\tE3", "5\tE4", "6\tE5"}));
  EXPECT_EQ(unselected, confirmed);
  EXPECT_EQ(edited, (Strings{"1\tE0", "2\tE2", "3\tNeu", "4\tE3", "5\tE4", "6\tE5"}));
  EXPECT_EQ(Boxes(), (Strings{Text(22270), Text(22330)}));
  ASSERT_EQ(montage.GetNumElectrodes(), 6u);
  EXPECT_STREQ(montage.GetElectrodeName(0), "E0");
  EXPECT_STREQ(montage.GetElectrodeName(2), "Neu");

  // Three rows after one question.
  Strings left;
  Run(montage, [&](uitest::DialogDriver& d) {
    // Indexes refer to the list before the deletion: 1, 3 and 5 are E2, E3 and E5, which leaves
    // E0, Neu and E4, renumbered from 1.
    SelectRows(d, {1, 3, 5});
    AnswerQuestion(KVID_YES, true);
    d.Click(IDC_PHYMTG_DELETE);
    left = RowTexts(d);
    d.Click(IDOK);
  });
  // One question serves the three rows, and its text names E2, the first of them.
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_EQ(m_asked[0], Text(23578) + "\nE2\n\n" + Text(22327));
  EXPECT_EQ(left, (Strings{"1\tE0", "2\tNeu", "3\tE4"}));
  EXPECT_EQ(montage.GetNumElectrodes(), 3u);
}

// The coordinate system can be changed only while no electrode has a position, since stored angles
// mean different things on a sphere and on a grid. The test goes back and forth between the two
// states within one dialog.
TEST_F(EditPhyMtg, SphereCombo) {
  CPhysicalMontage montage("Kopf", 1);
  montage.AddElectrode("Loc", CPolar3D(-1, 0, 0));
  Run(montage, [&](uitest::DialogDriver& d) {
    EXPECT_TRUE(d.IsEnabled(IDC_PHYMTG_MAPTYPE)) << "nothing placed yet";
    EXPECT_EQ(d.Items(IDC_PHYMTG_MAPTYPE),
              (std::vector<CString>{KvtGetMapTypeName(0), KvtGetMapTypeName(1), KvtGetMapTypeName(2)}));
    EXPECT_EQ(d.Selection(IDC_PHYMTG_MAPTYPE), 1);
    // On a sphere this click places C3, and one placed electrode is enough to lock the choice,
    // although Loc is still unplaced.
    ClickElectrode(d, 0, "C3");
    EXPECT_FALSE(d.IsEnabled(IDC_PHYMTG_MAPTYPE));
    // Both rows go, so the choice is unlocked again by the removal of the placed one.
    SelectRows(d, {0, 1});
    AnswerQuestion(KVID_YES, true);
    d.Click(IDC_PHYMTG_DELETE);
    EXPECT_TRUE(RowTexts(d).empty());
    EXPECT_TRUE(d.IsEnabled(IDC_PHYMTG_MAPTYPE));
    // Switching keeps the positions and shows the grid's columns.
    ClickElectrode(d, 0, "Fp1");
    SelectRows(d, {0});
    AnswerQuestion(KVID_YES);
    d.Click(IDC_PHYMTG_DELETE);
    // The body picture gives no positions, so Chin can be added without locking the choice that
    // the next step needs.
    d.Click(IDC_PHYMTG_MAPBODY);
    ClickElectrode(d, 4, "Chin");
    EXPECT_TRUE(d.IsEnabled(IDC_PHYMTG_MAPTYPE)) << "the body has no positions";
    d.Select(IDC_PHYMTG_MAPTYPE, 2);
    EXPECT_EQ(RowTexts(d), Strings{"1\tChin\t - \t - "});
    d.End(IDCANCEL);
  });
  EXPECT_EQ(montage.GetNumElectrodes(), 1u) << "the caller's montage is untouched after Cancel";
  EXPECT_STREQ(montage.GetElectrodeName(0), "Loc");
}

TEST_F(EditPhyMtg, GridPlacesSurviveOkAndReload) {
  // 32 electrodes at columns 1 to 8 and rows 1 to 4, stored as the grid stores them.
  CPhysicalMontage montage("Gitter", 2);
  // Parallel arrays with one entry per electrode, in montage order; the conversion matches them by
  // index.
  CArray<UINT, UINT> x, y;
  CArray<int, int> placed;
  Strings expected;
  for (UINT row = 1; row <= 4; ++row) {
    for (UINT column = 1; column <= 8; ++column) {
      CString name;
      name.Format("G%u_%u", column, row);
      montage.AddElectrode(name, CPolar3D(-1, 0, 0));
      x.Add(column);
      y.Add(row);
      placed.Add(1);
      CString text;
      // The electrode has just been added, so the count is also its row number: the first row is
      // 1, G1_1, 1, 1 and the last is 32, G8_4, 8, 4.
      text.Format("%u\t%s\t%u\t%u", montage.GetNumElectrodes(), name.GetString(), column, row);
      expected.push_back(text.GetString());
    }
  }
  // Turns columns and rows into the angles the montage stores; the dialog has to turn them back to
  // show the same places.
  ASSERT_TRUE(physgrid::XYToThetaPhi(montage, x, y, placed));
  Strings shown, reloaded;
  EXPECT_EQ(Run(montage, [&](uitest::DialogDriver& d) {
              shown = RowTexts(d);
              EXPECT_FALSE(d.IsEnabled(IDC_PHYMTG_MAPTYPE));
              // Sent as a command, because OK is disabled while nothing has changed. Edit still
              // returns 1, and the places go through the conversion in both directions.
              Command(d, IDOK);
            }),
            1);
  Run(montage, [&](uitest::DialogDriver& d) {
    reloaded = RowTexts(d);
    d.End(IDCANCEL);
  }, true);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(reloaded, expected);
  EXPECT_EQ(Position(montage, 0).radius, 1);
  // Places are stored relative to the middle of the block, here 4.5, 2.5. G1_1 lies 3.5 columns
  // and 1.5 rows below it, a distance of about 3.808, and theta comes out close to a tenth of
  // that.
  EXPECT_NEAR(Position(montage, 0).theta, 0.3807914, 1e-6);
  // The direction of the same offset: the arc tangent of 1.5 / 3.5 is 23.1986 degrees, and 180 is
  // added as both parts are negative.
  EXPECT_NEAR(Position(montage, 0).phi, 203.1985905, 1e-6);

  // Placed through the electrode definition editor.
  struct Case {
    // Column and row as typed into the definition editor, one pair for each electrode to add.
    std::vector<std::pair<const char*, const char*>> places;
    Strings boxes;
    // A single electrode is its own middle, so its offset and both angles are 0. With a second one
    // at 1000, 1000 the places are too far apart to be stored.
    std::vector<CPolar3D> stored;  // empty: nothing stored
  } cases[] = {
      {{{"1", "1"}}, {}, {CPolar3D(1, 0, 0)}},
      {{{"1", "1"}, {"1000", "1000"}}, {Text(23363)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.places.size());
    CPhysicalMontage grid("Gitter", 2);
    Strings rows;
    const int result = Run(grid, [&](uitest::DialogDriver& d) {
      int n = 0;
      for (const auto& [column, row] : c.places) {
        const std::string name = "P" + std::to_string(++n);
        NextElectrode(name.c_str(), column, row);
        d.Click(IDC_PHYMTG_ADD);
      }
      rows = RowTexts(d);
      EXPECT_FALSE(d.IsEnabled(IDC_PHYMTG_MAPTYPE)) << "placed";
      // Queued for both cases, though only the refused one shows a box.
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
    });
    // A refused OK keeps the dialog open until the driver closes it, hence the result 0 and a
    // montage that stays empty.
    EXPECT_EQ(LeftOpen(), c.stored.empty());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "1\tP1\t1\t1");
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(result, c.stored.empty() ? 0 : 1);
    ASSERT_EQ(grid.GetNumElectrodes(), c.stored.size());
    for (UINT i = 0; i < c.stored.size(); ++i) {
      EXPECT_EQ(Position(grid, i).radius, c.stored[i].radius);
      EXPECT_EQ(Position(grid, i).theta, c.stored[i].theta);
      EXPECT_EQ(Position(grid, i).phi, c.stored[i].phi);
    }
    // After a refusal there is nothing stored that could be loaded again.
    if (c.stored.empty()) continue;
    Run(grid, [&](uitest::DialogDriver& d) {
      rows = RowTexts(d);
      d.End(IDCANCEL);
    }, true);
    EXPECT_EQ(rows, Strings{"1\tP1\t1\t1"});
  }
}

// ESC and the cancel button ask opposite questions. After ESC, Yes saves and No discards; after
// the cancel button, Yes discards and No stays. Printing asks only when there are changes, and
// Cancel there drops the print request as well.
TEST_F(EditPhyMtg, LeavingAsksWhatToDoWithChanges) {
  struct Case {
    const char* what;
    int button;      // clicked (IDCANCEL: ESC)
    bool change;     // the name is changed first
    int answer;      // to the question, 0: none asked
    // Text number of the question; 0 where the dialog closes without asking.
    UINT question;
    bool open;       // the dialog stays open
    int result;
    // Expected print request, which is independent of the result: an unchanged montage prints with
    // result 0.
    int print;
  } cases[] = {
      {"ESC unchanged", IDCANCEL, false, 0, 0, false, 0, 0},
      {"ESC, save? No", IDCANCEL, true, IDNO, 23136, false, 0, 0},
      {"ESC, save? Cancel", IDCANCEL, true, IDCANCEL, 23136, true, 0, 0},
      {"ESC, save? Yes", IDCANCEL, true, IDYES, 23136, false, 1, 0},
      {"Abbrechen unchanged", IDC_PHYMTG_CANCEL, false, 0, 0, false, 0, 0},
      {"Abbrechen, sure? No", IDC_PHYMTG_CANCEL, true, IDNO, 23237, true, 0, 0},
      {"Abbrechen, sure? Yes", IDC_PHYMTG_CANCEL, true, IDYES, 23237, false, 0, 0},
      {"print unchanged", IDC_PHYMTG_PRINTPREVIEW, false, 0, 0, false, 0, 1},
      {"print, save? Yes", IDC_PHYMTG_PRINTPREVIEW, true, IDYES, 22265, false, 1, 1},
      {"print, save? Cancel", IDC_PHYMTG_PRINTPREVIEW, true, IDCANCEL, 22265, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPhysicalMontage montage("Kopf", 1);
    montage.AddElectrode("C3", CPolar3D(1, 45, 180));
    // Registered here and not through Run, because the dialog object is still needed afterwards
    // for its print request.
    uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [&](uitest::DialogDriver& d) {
      EXPECT_FALSE(d.IsEnabled(IDOK));
      EXPECT_TRUE(d.IsEnabled(IDC_PHYMTG_PRINTPREVIEW));
      if (c.change) d.SetText(IDC_PHYMTG_NAME, "Kopf2");
      if (c.answer) uitest::AnswerMessageBox(c.answer);
      Command(d, c.button);
    });
    CEditPhysicalMontageDialog dialog;
    EXPECT_EQ(dialog.Edit(&montage), c.result);
    EXPECT_EQ(LeftOpen(), c.open);
    EXPECT_EQ(Boxes(), c.question ? Strings{Text(c.question)} : Strings{});
    EXPECT_EQ(dialog.IsPrintRequired(), c.print);
    // The name shows whether the change reached the caller: it is Kopf2 only where Edit returned
    // 1.
    EXPECT_STREQ(montage.GetMontageName(), c.result ? "Kopf2" : "Kopf");
  }
}

// One dialog object serves three calls of AddNew in a row. The cancelled one yields null, and each
// of the others must start from a fresh montage with an identifier of its own.
TEST_F(EditPhyMtg, NewMontagesOfTheCaller) {
  UseMessagesAndObjectIds();
  CEditPhysicalMontageDialog dialog;
  uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Elektrodenanordnung definieren");
    EXPECT_STREQ(d.Text(IDC_PHYMTG_NAME), "");
    EXPECT_EQ(d.Selection(IDC_PHYMTG_MAPTYPE), 1);
    EXPECT_TRUE(RowTexts(d).empty());
    d.End(IDCANCEL);
  });
  EXPECT_EQ(dialog.AddNew(), nullptr);
  std::vector<std::string> owners;
  for (const char* name : {"N1", "N.2"}) {
    uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [name](uitest::DialogDriver& d) {
      const HWND field = Item(d, IDC_PHYMTG_NAME);
      ::SetFocus(field);
      // The name is typed key by key, so that a check on single characters would be met. Capital
      // letters and digits equal their virtual key codes; the full stop needs 0xBE.
      for (const char* c = name; *c; ++c) uitest::TypeKey(field, *c == '.' ? 0xBE : *c, std::string(1, *c).c_str());
      ClickElectrode(d, 0, "Cz");
      d.Click(IDOK);
    });
    // The caller owns the montage that AddNew returns, so the pointer is taken over at once.
    std::unique_ptr<CPhysicalMontage> added(dialog.AddNew());
    ASSERT_TRUE(added);
    EXPECT_STREQ(added->GetMontageName(), name) << "without catalogue every character is accepted";
    EXPECT_EQ(added->GetNumElectrodes(), 1u);
    // Copied into a string, since the next AddNew works on another montage.
    owners.push_back(dialog.GetEditPhyMontage()->GetDbOwnerId());
  }
  EXPECT_FALSE(owners[0].empty());
  EXPECT_NE(owners[0], owners[1]);
  // Only the length is compared with a newly drawn identifier, because the values differ from call
  // to call.
  EXPECT_EQ(owners[0].size(), std::string(CKorvantaDatabase::GetNewDbObjId()).size());
}

// Kept at namespace level because the help handler is a plain function, which can't capture
// anything.
ULONG_PTR g_physMtgHelpContext = 0;
int g_physMtgHelpRequests = 0;
// Stands in for the help viewer: it notes the topic and reports success, so no window opens.
BOOL RecordPhysMtgHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_physMtgHelpContext = context;
  ++g_physMtgHelpRequests;
  return TRUE;
}

TEST_F(EditPhyMtg, HelpButtonAndF1OpenTheTopic) {
  // The map lies beside the test program, where other test processes could use it too; the lock is
  // held to the end of the test.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  // Assigns number 51 to the dialog's topic. The unnamed stream closes at the end of this
  // statement, so the file is complete before the dialog opens.
  std::ofstream(map) << "x HS_ARCHIVIST_IDD_EDITPHYSICALMONTAGE 51\n";
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordPhysMtgHelp);
  CPhysicalMontage montage("Kopf", 1);
  Run(montage, [](uitest::DialogDriver& d) {
    d.Click(IDC_PHYMTG_HELP);
    uitest::TypeKey(d.Handle(), VK_F1);
    d.End(IDCANCEL);
  }, true);
  // The previous handler returns and the map is removed before the checks, so later tests find
  // neither.
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
  // One request from the button and one from F1; the topic checked next is that of the last
  // request.
  EXPECT_EQ(g_physMtgHelpRequests, 2);
  EXPECT_EQ(g_physMtgHelpContext, 51u);
}

}  // namespace
