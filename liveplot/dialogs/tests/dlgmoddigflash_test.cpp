// The digital flash list and its edit dialog as a person uses them: the rows (none for a PAP graph), the
// common or mixed values handed to the edit dialog, what OK writes back, the open-dialog records, the close
// box over an open edit dialog and the help topic.
#include "liveplot/dialogs/dlgmoddigflash.h"

#include "graphdialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"

namespace {

using graphdialogtest::Rows;
using graphdialogtest::SelectRows;
using graphdialogtest::Titles;
using Names = std::vector<std::string>;
using FlashList = CDlgModDigFlash;
using FlashEdit = CDlgDigFlashEdit;

// Runs the digital flash list and its edit dialog from scripts and compares their rows, values and
// results with the flash settings in the modules. A script has to be registered with
// uitest::OnDialog before the DoModal or the click that opens its dialog, because the script runs
// while that call is still in progress. The list works on copies in its rows: the edit dialog
// changes rows, and OK of the list carries them into the modules. The fixture's four modules are
// the shared state, so tests that loop put back what an earlier round wrote.
int FlashOf(CModule& module) {
  // Neither 0 nor 1, so a getter that leaves its argument alone shows up as a mismatch.
  int flash = -1;
  module.GetDigitalFlash(&flash);
  return flash;
}

class DigFlash : public graphdialogtest::GraphDialogTest {
 protected:
  // Read-outs: Puls (flashing, 120/40), PAP (type 4, flashing), SpO2 (not flashing, 120/85), Atem (flashing,
  // 30/85).
  void SetUp() override {
    GraphDialogTest::SetUp();
    // The place in this list is the index for Module(). PAP gets no row, so rows 0, 1 and 2 stand
    // for modules 0, 2 and 3.
    AddGraphs({{"Puls", 3}, {"PAP", 3, 4}, {"SpO2", 3}, {"Atem", 3}});
    // In the order of the graphs above. Puls and SpO2 share the maximum 120 but not the minimum,
    // and Atem shares no limit with either, which gives the edit test both common and mixed
    // values.
    const struct {
      int flash;
      double amax, amin;
    } settings[] = {{1, 120, 40}, {1, 20, 4}, {0, 120, 85}, {1, 30, 85.5}};
    for (int i = 0; i < 4; ++i) {
      Module(i).SetDigitalFlash(settings[i].flash);
      Module(i).SetAlarmSettings(settings[i].amax, settings[i].amin, 10, 20);
    }
  }
  INT_PTR RunList(const uitest::DialogScript& script) {
    uitest::OnDialog(FlashList::IDD, script);
    // PAP is handed over too, so leaving it out is up to the dialog.
    const int graphs[] = {0, 1, 2, 3};
    FlashList dialog(nullptr, workspace.get(), 4, graphs);
    const INT_PTR result = dialog.DoModal();
    // Copied out because the dialog object ends with this function.
    edited = dialog.WasFlashEdited();
    return result;
  }
  // By module index and not by row, so PAP is the second entry.
  std::vector<int> Flashes() {
    std::vector<int> flashes;
    for (int i = 0; i < 4; ++i) flashes.push_back(FlashOf(Module(i)));
    return flashes;
  }
  BOOL edited = FALSE;
};

TEST_F(DigFlash, ListsTheReadOutsButPapAndWritesTheirSettingsBackOnOk) {
  // A setting changed behind the list's back is written back from its row.
  EXPECT_EQ(RunList([&](uitest::DialogDriver& d) {
              EXPECT_EQ(d.Caption(), CString("Digitaler Blitz"));
              EXPECT_EQ(Titles(d, FlashList::kList, 4), (Names{"Diagrammname", "Digital Flash Aktiviert:",
                                                       "Digital Flash Max Wert:", "Digital Flash Min Wert:"}));
              EXPECT_EQ(Rows(d, FlashList::kList, 4), (Names{"Puls|Ja|120|40", "SpO2|Nein|120|85", "Atem|Ja|30|85.5"}));
              EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
              Module(1).SetDigitalFlash(0);
              // Atem's row still says Ja, so OK sets this module to 1 again, while PAP above has
              // no row and keeps its 0. That gives 1, 0, 0, 1.
              Module(3).SetDigitalFlash(0);
              d.Click(IDOK);
            }),
            IDOK);
  // OK wrote the rows back, yet without a run of the edit dialog this does not count as an edit.
  EXPECT_FALSE(edited);
  EXPECT_EQ(Flashes(), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

TEST_F(DigFlash, TheEditGetsTheCommonOrMixedValuesAndItsStateGoesIntoEverySelectedRow) {
  const struct {
    const char* what;
    // Rows of the list, whereas written below goes by module index and holds PAP's untouched 1 in
    // second place.
    std::vector<int> rows;
    // A mixed selection starts unchecked: Puls flashes and SpO2 does not, so the first case
    // expects BST_UNCHECKED.
    int checked;
    const char* amax;
    const char* amin;
    bool check;
    Names after;
    std::vector<int> written;
  } cases[] = {
      {"flashing and not, same Amax", {0, 1}, BST_UNCHECKED, "120.0", "Gemischt", true,
       {"Puls|Ja|120|40", "SpO2|Ja|120|85", "Atem|Ja|30|85.5"}, {1, 1, 1, 1}},
      {"both limits differ", {0, 2}, BST_CHECKED, "Gemischt", "Gemischt", false,
       {"Puls|Nein|120|40", "SpO2|Nein|120|85", "Atem|Nein|30|85.5"}, {0, 1, 0, 0}},
      {"one row", {2}, BST_CHECKED, "30.0", "85.5000", false,
       {"Puls|Ja|120|40", "SpO2|Nein|120|85", "Atem|Nein|30|85.5"}, {1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The list's OK in the case before has changed the modules, so the starting state is set
    // again: SpO2 off, the others on.
    for (int i = 0; i < 4; ++i) Module(i).SetDigitalFlash(i == 2 ? 0 : 1);
    EXPECT_EQ(RunList([&](uitest::DialogDriver& list) {
                SelectRows(list, FlashList::kList, c.rows);
                uitest::OnDialog(FlashEdit::IDD, [&](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), CString("Digitaler Blitz Setup"));
                  EXPECT_EQ(d.CheckState(FlashEdit::kEnable), c.checked);
                  EXPECT_EQ(d.Text(FlashEdit::kAmax), CString(c.amax));
                  EXPECT_EQ(d.Text(FlashEdit::kAmin), CString(c.amin));
                  // The limits are shown for information; the check box is what can be changed
                  // here.
                  EXPECT_FALSE(d.IsEnabled(FlashEdit::kAmax));
                  EXPECT_FALSE(d.IsEnabled(FlashEdit::kAmin));
                  // Opened from the list, the edit leaves the list's handle on record, even for a
                  // single row.
                  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), list.Handle());
                  // A click toggles the box, so it is clicked only if it does not yet show the
                  // wanted state.
                  if ((d.CheckState(FlashEdit::kEnable) == BST_CHECKED) != c.check) d.Click(FlashEdit::kEnable);
                  d.Click(IDOK);
                });
                list.Click(FlashList::kEdit);
                // The edit is modal inside the click, so the rows are already changed when Click
                // returns.
                EXPECT_EQ(Rows(list, FlashList::kList, 4), c.after);
                list.Click(IDOK);
              }),
              IDOK);
    EXPECT_TRUE(edited);
    EXPECT_EQ(Flashes(), c.written);
  }
}

TEST_F(DigFlash, TheEditChecksOnlyAStateOfOneAndLeavesTheCallersStateOnCancel) {
  const struct {
    int state;
    int checked;
  } cases[] = {{1, BST_CHECKED}, {0, BST_UNCHECKED}, {2, BST_UNCHECKED}, {-1, BST_UNCHECKED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    for (const dialogtest::Ending& ending : dialogtest::kEndings) {
      SCOPED_TRACE(ending.how);
      // Filled by the script and checked after DoModal, so a script that did not run fails the
      // test instead of passing unnoticed.
      HWND recorded = nullptr;
      uitest::OnDialog(FlashEdit::IDD, [&](uitest::DialogDriver& d) {
        EXPECT_EQ(d.CheckState(FlashEdit::kEnable), c.checked);
        recorded = CLivePlotApp::GetOpenDialog();
        EXPECT_EQ(recorded, d.Handle());
        d.Click(FlashEdit::kEnable);
        ending.end(d);
      });
      FlashEdit dialog(nullptr, c.state, 100, 0.25, 0);
      EXPECT_EQ(dialog.DoModal(), ending.result);
      EXPECT_NE(recorded, nullptr);
      EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
      // The script toggled the box once, so OK yields the opposite of what was shown: state 1
      // gives 0, and state 2, shown unchecked, gives 1. Any other ending hands back the state
      // passed in, even 2 or -1.
      EXPECT_EQ(dialog.GetFlashEnabled(), ending.result == IDOK ? (c.checked ? 0 : 1) : c.state);
    }
  }
}

TEST_F(DigFlash, CancelAndTheCloseBoxOverAnOpenEditWriteNothing) {
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box over the edit" : "Cancel");
    Module(1).SetDigitalFlash(0);
    EXPECT_EQ(RunList([&](uitest::DialogDriver& list) {
                SelectRows(list, FlashList::kList, {0, 1, 2});
                // In the Cancel round the edit ends with OK on a mixed selection, so its unchecked
                // box goes into all three rows. Puls and Atem still being 1 afterwards shows that
                // the rows were dropped.
                uitest::OnDialog(FlashEdit::IDD, [&](uitest::DialogDriver& d) {
                  // SendMessage returns after the list has handled the close, with the edit still
                  // on the stack. The comma with void() lets the lambda return from here without a
                  // value.
                  if (closeBox) return ::SendMessage(list.Handle(), WM_CLOSE, 0, 0), void();
                  d.Click(IDOK);
                });
                list.Click(FlashList::kEdit);
                // After the close box the list is already ending, so there is nothing left to
                // cancel.
                if (!closeBox) list.Click(IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(Flashes(), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
}

TEST_F(DigFlash, WithoutRowsEditIsDisabledAndHelpOpensItsTopic) {
  const dialogtest::HelpRecorder help({{"IDD_MODULE_DIGFLASH", 217}});
  uitest::OnDialog(FlashList::IDD, [](uitest::DialogDriver& d) {
    EXPECT_TRUE(Rows(d, FlashList::kList, 1).empty());
    EXPECT_FALSE(d.IsEnabled(FlashList::kEdit));
    d.Click(FlashList::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDOK);
  });
  // PAP alone, which leaves the list without rows.
  const int graphs[] = {1};
  FlashList dialog(nullptr, workspace.get(), 1, graphs);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(FlashOf(Module(1)), 1);
  // One request from the button and one from F1.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{217, 217}));
}

}  // namespace
