// The alarm list and the alarm-limit dialog as a person uses them: which graphs have rows and what they
// show, the common or mixed values handed to the alarm-limit dialog and how it shows them, its refusals and
// the limits of its fields, what OK writes into the modules (only the edited graphs, with every digit), the
// owners the alarm-limit dialog tells by kind, the close box over an open alarm-limit dialog, help and the
// registry entry that runs the list for the workspace.
#include "liveplot/dialogs/dlgmodalarm.h"

#include <tuple>

#include "graphdialogtest.h"
#include "liveplot/dialogs/graphdialogentries.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using graphdialogtest::Rows;
using graphdialogtest::SelectRows;
using graphdialogtest::Titles;
using Names = std::vector<std::string>;
using AlarmList = CDlgModAlarm;
using AlarmEdit = CDlgModAlarmEdit;
using Alarm = std::tuple<double, double, int, int>;

// The tuple runs Amax, Amin, T1, T2, but the list's columns run Amax, T1, Amin, T2. The same alarm
// therefore appears in two orders in the tests: {120, 40, 10, 20} is the row 120|10|40|20.
Alarm AlarmOfGraph(CModule& module) {
  double amax = 0, amin = 0;
  int t1 = 0, t2 = 0;
  module.GetAlarmSettings(&amax, &amin, &t1, &t2);
  return {amax, amin, t1, t2};
}

// The selected rows of a report list view.
std::vector<int> SelectedAlarmRows(uitest::DialogDriver& d, int id) {
  const HWND list = ::GetDlgItem(d.Handle(), id);
  std::vector<int> rows;
  // LVM_GETNEXTITEM searches after the row it is given, so -1 lets row 0 be found. It returns -1
  // when no selected row follows, which ends the loop; with nothing selected the result is empty.
  for (int r = static_cast<int>(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); r >= 0;
       r = static_cast<int>(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED)))
    rows.push_back(r);
  return rows;
}

// The four fields of the alarm-limit dialog, joined by "|".
std::string AlarmFields(uitest::DialogDriver& d) {
  std::string fields;
  for (int id : {AlarmEdit::kAmax, AlarmEdit::kAmin, AlarmEdit::kT1, AlarmEdit::kT2})
    fields += (fields.empty() ? "" : "|") + std::string(d.Text(id).GetString());
  return fields;
}

// Each test starts from the same eight graphs and runs the list through RunList, which leaves the
// outcome in edited. Modules are compared by graph index and the list by row, and these two
// numberings differ.
class AlarmDialogs : public graphdialogtest::GraphDialogTest {
 protected:
  // Read-outs Puls (alarm active), SpO2 (no alarm) and Atem; trend graphs Linie, CFM (active), Hypno (no
  // alarm), Druck and Kurve. The waveform list puts CFM before Linie.
  void SetUp() override {
    GraphDialogTest::SetUp();
    AddGraphs({{"Puls", 3}, {"SpO2", 3}, {"Atem", 3}, {"Linie", 0}, {"CFM", 7, 6}, {"Hypno", 4, 1}, {"Druck", 0},
               {"Kurve", 0}});
    // Entry i belongs to graph i of AddGraphs. Status 0 keeps a graph out of the list; 1 and 2
    // give it a row, reading "Nein" and "Ja", or "N/A" for both when notApplicable is set. Against
    // Puls, CFM differs in Amax, Druck in Amin and T2, Kurve in T1 and Linie in all four; the test
    // of mixed values relies on this.
    const struct {
      int status;
      Alarm alarm;
    } settings[] = {{2, {120, 40, 10, 20}},       {0, {100, 85, 5, 5}}, {1, {0.1234567, 12.5, 0, 999}},
                    {1, {123456.78, 0, 30, 60}}, {2, {50, 40, 10, 20}}, {0, {3, 1, 1, 1}},
                    {1, {120, 5, 10, 45}},       {1, {120, 40, 11, 20}}};
    for (int i = 0; i < 8; ++i) {
      const auto& [amax, amin, t1, t2] = settings[i].alarm;
      Module(i).SetAlarmSettings(amax, amin, t1, t2);
      Module(i).SetAlarmStatus(settings[i].status);
    }
  }
  INT_PTR RunList(const uitest::DialogScript& script, BOOL notApplicable = TRUE) {
    // The script is registered first, because DoModal returns only after the dialog has ended.
    uitest::OnDialog(AlarmList::IDD, script);
    const int digital[] = {0, 1, 2};
    // With SpO2 and Hypno left out, rows 0 to 5 stand for graphs 0, 2, 4, 3, 6 and 7. Selecting
    // row 2 therefore edits graph 4 (CFM), not graph 2.
    const int waveform[] = {4, 3, 5, 6, 7};
    AlarmList dialog(nullptr, workspace.get(), 3, digital, 5, waveform, notApplicable);
    // Scripts reach the running dialog through this pointer. The dialog is a local, so the pointer
    // is cleared after DoModal and must not be used outside a script.
    list = &dialog;
    const INT_PTR result = dialog.DoModal();
    list = nullptr;
    edited = dialog.WasAlarmEdited();
    return result;
  }
  // Covers all eight graphs, SpO2 and Hypno included, so that a write to a graph without a row is
  // noticed too.
  std::vector<Alarm> Alarms() {
    std::vector<Alarm> alarms;
    for (int i = 0; i < 8; ++i) alarms.push_back(AlarmOfGraph(Module(i)));
    return alarms;
  }
  AlarmList* list = nullptr;
  BOOL edited = FALSE;
};

TEST_F(AlarmDialogs, TheListShowsTheAlarmedGraphsDigitalFirstAndOkLeavesThemAsTheyWere) {
  // The cells show six significant digits: 0.1234567 becomes 0.123457 and 123456.78 becomes
  // 123457. Were OK to write the cell texts back, the limits would lose digits and the comparison
  // after it would fail.
  const struct {
    BOOL notApplicable;
    Names rows;
  } cases[] = {
      {TRUE,
       {"Puls|N/A|120|10|40|20", "Atem|N/A|0.123457|0|12.5|999", "CFM|N/A|50|10|40|20", "Linie|N/A|123457|30|0|60",
        "Druck|N/A|120|10|5|45", "Kurve|N/A|120|11|40|20"}},
      {FALSE,
       {"Puls|Ja|120|10|40|20", "Atem|Nein|0.123457|0|12.5|999", "CFM|Ja|50|10|40|20", "Linie|Nein|123457|30|0|60",
        "Druck|Nein|120|10|5|45", "Kurve|Nein|120|11|40|20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notApplicable ? "outside ICU mode" : "in ICU mode");
    const std::vector<Alarm> before = Alarms();
    EXPECT_EQ(RunList(
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.Caption(), CString("Alarm"));
                    EXPECT_EQ(Titles(d, AlarmList::kList, 6), (Names{"Diagrammname", "Aktieviert", "Amax", "T1", "Amin", "T2"}));
                    EXPECT_EQ(Rows(d, AlarmList::kList, 6), c.rows);
                    EXPECT_EQ(SelectedAlarmRows(d, AlarmList::kList), std::vector<int>{0});
                    EXPECT_TRUE(d.IsEnabled(AlarmList::kEdit));
                    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
                    d.Click(IDOK);
                  },
                  c.notApplicable),
              IDOK);
    EXPECT_FALSE(edited);
    // Limits nobody touched keep every digit (0.1234567, 123456.78), and the unlisted graphs theirs.
    EXPECT_EQ(Alarms(), before);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
}

TEST_F(AlarmDialogs, EditingRowsHandsTheCommonOrMixedValuesToTheAlarmLimitDialog) {
  // A value the rows do not share arrives as 999999.0 for a limit and 999 for a time. If Amax
  // differs, Amin comes as mixed too, and T2 likewise follows T1: rows 0 and 2 both have Amin 40
  // but show 999999.0, and rows 0 and 5 both have T2 20 but show 999. In the last case 999 is
  // Atem's own T2.
  const struct {
    const char* what;
    std::vector<int> rows;
    std::string fields;
  } cases[] = {
      {"Amax differs", {0, 2}, "999999.0|999999.0|10|20"},
      {"everything differs", {0, 3}, "999999.0|999999.0|999|999"},
      {"Amin and T2 differ", {0, 4}, "120.0|999999.0|10|999"},
      {"T1 differs", {0, 5}, "120.0|40.0|999|999"},
      {"one row", {1}, "0.1235|12.5000|0|999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunList([&](uitest::DialogDriver& l) {
                SelectRows(l, AlarmList::kList, c.rows);
                // This script has to be in place before Edit is clicked, because the click returns
                // only once the alarm-limit dialog has closed. For the same reason the list's
                // record can be expected empty right after it.
                uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), CString("Alarmeinstellungen bearbeiten"));
                  // Whole limits are shown with one decimal place, the others with four: 120 reads
                  // 120.0, 12.5 reads 12.5000 and 0.1234567 reads 0.1235.
                  EXPECT_EQ(AlarmFields(d), c.fields);
                  // Recorded with the list; the list stays the application's open dialog.
                  EXPECT_EQ(list->GetOpenDialog(), d.Handle());
                  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), l.Handle());
                  d.Click(IDCANCEL);
                });
                l.Click(AlarmList::kEdit);
                EXPECT_EQ(list->GetOpenDialog(), nullptr);
                l.Click(IDOK);
              }),
              IDOK);
    // A cancelled alarm-limit dialog does not count as an edit, even though the list itself ends
    // with OK.
    EXPECT_FALSE(edited);
  }
}

TEST_F(AlarmDialogs, OkOfTheAlarmLimitDialogChangesTheSelectedRowsAndOkOfTheListOnlyTheirGraphs) {
  std::vector<Alarm> expected = Alarms();
  // Rows 0 and 2 are graphs 0 and 4. All four fields are overwritten below, so no mixed value is
  // left over and both graphs end with the same alarm.
  expected[0] = expected[4] = {250.5, -7.25, 0, 300};
  // Changed behind the list's back: kept, since the list writes only the graphs it edited.
  expected[3] = {1, 0.5, 2, 3};
  EXPECT_EQ(RunList([&](uitest::DialogDriver& l) {
              SelectRows(l, AlarmList::kList, {0, 2});
              uitest::OnDialog(AlarmEdit::IDD, [](uitest::DialogDriver& d) {
                d.SetText(AlarmEdit::kAmax, "250.5");
                d.SetText(AlarmEdit::kAmin, "-7.25");
                d.SetText(AlarmEdit::kT1, "0");
                d.SetText(AlarmEdit::kT2, "300");
                d.Click(IDOK);
              });
              l.Click(AlarmList::kEdit);
              EXPECT_EQ(Rows(l, AlarmList::kList, 6),
                        (Names{"Puls|N/A|250.5|0|-7.25|300", "Atem|N/A|0.123457|0|12.5|999", "CFM|N/A|250.5|0|-7.25|300",
                               "Linie|N/A|123457|30|0|60", "Druck|N/A|120|10|5|45", "Kurve|N/A|120|11|40|20"}));
              // Nothing reaches a module before OK.
              EXPECT_EQ(AlarmOfGraph(Module(0)), (Alarm{120, 40, 10, 20}));
              // The row of Linie still holds the old 123456.78 at this point. Were OK to write
              // every row, that value would replace the 1 set here and the last comparison would
              // fail.
              Module(3).SetAlarmSettings(1, 0.5, 2, 3);
              l.Click(IDOK);
            }),
            IDOK);
  EXPECT_TRUE(edited);
  EXPECT_EQ(Alarms(), expected);
}

TEST_F(AlarmDialogs, CancelOfTheListOrTheAlarmLimitDialogAndTheCloseBoxWriteNothing) {
  const std::vector<Alarm> before = Alarms();
  // In the last case editOk chooses no button, since the script returns before the click. It only
  // skips the row check after Edit, which would otherwise ask a list that is already closed.
  const struct {
    const char* what;
    bool editOk;          // the alarm-limit dialog ends with OK (else Cancel)
    bool closeOverEdit;   // the list's close box while the alarm-limit dialog is open
  } cases[] = {{"Cancel of the alarm-limit dialog", false, false},
               {"Cancel of the list after an edit", true, false},
               {"close box over the alarm-limit dialog", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND closedEdit = nullptr;
    EXPECT_EQ(RunList([&](uitest::DialogDriver& l) {
                uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& d) {
                  d.SetText(AlarmEdit::kAmax, "500");
                  if (c.closeOverEdit) {
                    // Sent from within the alarm-limit dialog's own script, so both dialogs are
                    // open when the close arrives. Afterwards neither may be clicked any more,
                    // hence the early return here and the condition before the list's Cancel.
                    closedEdit = d.Handle();
                    ::SendMessage(l.Handle(), WM_CLOSE, 0, 0);
                    // The alarm-limit dialog was closed first and has told the list.
                    EXPECT_EQ(list->GetOpenDialog(), nullptr);
                    return;
                  }
                  d.Click(c.editOk ? IDOK : IDCANCEL);
                });
                l.Click(AlarmList::kEdit);
                if (!c.editOk) {
                  EXPECT_EQ(Rows(l, AlarmList::kList, 6)[0], "Puls|N/A|120|10|40|20");
                }
                if (!c.closeOverEdit) l.Click(IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(Alarms(), before);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
    // Shows that the close-box branch ran in its own case and in no other; the result alone cannot
    // tell, as all three cases end with IDCANCEL.
    EXPECT_EQ(closedEdit != nullptr, c.closeOverEdit);
  }
}

TEST_F(AlarmDialogs, TheAlarmLimitDialogRefusesWhatIsNotAnAlarm) {
  // The checks run in a fixed order: missing Amax, missing Amin, Amax not above Amin, then T1,
  // then T2. Four empty fields therefore name only Amax, and 4.5 against 5 is refused before the
  // empty times are looked at. Equal limits are refused, a time of 0 is accepted, and 1000 gets
  // the same message as an empty time.
  const struct {
    const char* amax;
    const char* amin;
    const char* t1;
    const char* t2;
    // Letters outside ASCII are written as octal escapes, which end after three digits. A
    // hexadecimal escape before "er" would take the e as a further digit.
    const char* refusal;  // null: accepted
  } cases[] = {
      {"", "2", "10", "20", "Kein Amax Wert vorhanden."},
      {"5", "", "10", "20", "Kein Amin Wert vorhanden."},
      {"", "", "", "", "Kein Amax Wert vorhanden."},
      {"5", "5", "10", "20", "AMax Wert sollte gr\366\337er sein als AMin Wert"},
      {"4.5", "5", "", "", "AMax Wert sollte gr\366\337er sein als AMin Wert"},
      {"5", "2", "", "20", "Kein T1 Wert definiert."},
      {"5", "2", "1000", "20", "Kein T1 Wert definiert."},
      {"5", "2", "10", "", "Kein T2 Wert definiert."},
      {"5", "2", "10", "1000", "Kein T2 Wert definiert."},
      {"5", "2", "0", "0", nullptr},
      {"-3.25", "-999999.99", "999", "1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amax << " " << c.amin << " " << c.t1 << " " << c.t2);
    uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(AlarmFields(d), "12.5000|2.0|10|20");
      // Set as whole texts, not typed: typing stops at three characters, so a time of 1000 would
      // never reach the check in OK.
      d.SetText(AlarmEdit::kAmax, c.amax);
      d.SetText(AlarmEdit::kAmin, c.amin);
      d.SetText(AlarmEdit::kT1, c.t1);
      d.SetText(AlarmEdit::kT2, c.t2);
      // The click on OK runs into the message box, so the answer has to be arranged beforehand.
      if (c.refusal) Answer(KVID_OK);
      d.Click(IDOK);
      if (c.refusal) {
        // The dialog stays open with what was entered.
        EXPECT_EQ(d.Text(AlarmEdit::kT2), CString(c.t2));
        d.Click(IDCANCEL);
      }
    });
    AlarmEdit dialog(nullptr, 12.5, 2, 10, 20, 0, AlarmEdit::kOwnerCfm);
    EXPECT_EQ(dialog.DoModal(), c.refusal ? IDCANCEL : IDOK);
    if (c.refusal) {
      EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{c.refusal, false, 'S'}}));
      // After a refusal and Cancel the getters still give what the constructor was passed,
      // whatever the fields held.
      EXPECT_EQ(dialog.GetAmax(), 12.5);
      EXPECT_EQ(dialog.GetT1(), 10);
    } else {
      EXPECT_TRUE(TakeBoxes().empty());
      // Compared exactly, because the dialog must read the text to the same double as atof, even
      // for -999999.99, which has no exact binary form.
      EXPECT_EQ(dialog.GetAmax(), std::atof(c.amax));
      EXPECT_EQ(dialog.GetAmin(), std::atof(c.amin));
      EXPECT_EQ(dialog.GetT1(), std::atoi(c.t1));
      EXPECT_EQ(dialog.GetT2(), std::atoi(c.t2));
    }
  }
}

TEST_F(AlarmDialogs, TheLimitsTakeEightDigitsWithinTheirRangeAndTheTimesThreeCharacters) {
  // Empties the field, sends the keys one by one and returns what the field kept, so a refused key
  // shows up as a missing character. The keys after a refused one are still sent.
  const auto type = [](uitest::DialogDriver& d, int id, const char* keys) {
    const HWND field = ::GetDlgItem(d.Handle(), id);
    ::SetFocus(field);
    ::SendMessage(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    for (const char* k = keys; *k; ++k) {
      const char text[2] = {*k, 0};
      uitest::TypeKey(field, *k == '.' ? 0xBE : *k == '-' ? 0xBD : static_cast<UINT>(*k), text);
    }
    return std::string(d.Text(id).GetString());
  };
  uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& d) {
    // A seventh digit before the point leaves the range; a ninth digit is one too many.
    EXPECT_EQ(type(d, AlarmEdit::kAmax, "1234567"), "123456");
    // Sign and point do not count as digits: -999999.99 has eight, and the final 5 would be the
    // ninth.
    EXPECT_EQ(type(d, AlarmEdit::kAmin, "-999999.995"), "-999999.99");
    EXPECT_EQ(type(d, AlarmEdit::kAmax, "12345.678"), "12345.678");
    EXPECT_EQ(type(d, AlarmEdit::kT1, "1234"), "123");
    EXPECT_EQ(type(d, AlarmEdit::kT2, "9999"), "999");
    d.Click(IDCANCEL);
  });
  AlarmEdit dialog(nullptr, 1, 0, 1, 1, 0, -1);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// What the limit fields take comes back whole: a limit of eight digits, shown again and accepted unchanged
// (only a time edited), is the limit it was.
TEST_F(AlarmDialogs, ALimitOfEightDigitsIsShownAndGivenBackWhole) {
  // -9999.9999 uses all four decimal places shown, so nothing is rounded away. The shown text may
  // be longer than typing allows: 999999.9900 has ten digits, and OK must still accept it.
  const struct {
    double amax, amin;
    const char* fields;
  } cases[] = {
      {12345.678, -9999.9999, "12345.6780|-9999.9999"},
      {999999.99, -999999.99, "999999.9900|-999999.9900"},
      {120, 40, "120.0|40.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    std::string shown;
    uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& d) {
      shown = std::string(d.Text(AlarmEdit::kAmax).GetString()) + "|" + d.Text(AlarmEdit::kAmin).GetString();
      d.SetText(AlarmEdit::kT1, "30");
      d.Click(IDOK);
    });
    AlarmEdit dialog(nullptr, c.amax, c.amin, 10, 20, 0, AlarmEdit::kOwnerCfm);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, c.fields);
    EXPECT_EQ(dialog.GetAmax(), c.amax);
    EXPECT_EQ(dialog.GetAmin(), c.amin);
    EXPECT_EQ(dialog.GetT1(), 30);
  }
}

// A dialog that keeps a record of the dialog open over it, as the owners do.
class AlarmOwnerRecord : public CDialog, public IOpenDialogRecord {
 public:
  // Borrows the list's dialog template to have a real window, but derives from CDialog, so none of
  // the list's behaviour runs.
  AlarmOwnerRecord() : CDialog(AlarmList::IDD, nullptr) {}
  // Keeps every call, null included, so that the number and order of the calls can be checked and
  // not just the last state.
  void SetOpenDialog(HWND dialog) override { told.push_back(dialog); }
  std::vector<HWND> told;
};

TEST_F(AlarmDialogs, TheAlarmLimitDialogTellsItsOwnerByKindHoweverItEnds) {
  // With fromList 1 the owner is told for kinds 0 and 3 alike. With fromList 0 only the four
  // kOwner kinds are told, while 1, 7 and -1 leave the owner without a call.
  const struct {
    int fromList;
    int kind;
    bool told;
  } cases[] = {{1, 0, true},  {1, 3, true},  {0, AlarmEdit::kOwnerStandard, true}, {0, AlarmEdit::kOwnerHeartRate, true},
               {0, AlarmEdit::kOwnerSpectral, true}, {0, AlarmEdit::kOwnerCfm, true}, {0, 1, false}, {0, 7, false},
               {0, -1, false}};
  for (const auto& c : cases) {
    for (const dialogtest::Ending& ending : dialogtest::kEndings) {
      SCOPED_TRACE(testing::Message() << "from the list " << c.fromList << ", kind " << c.kind << ", " << ending.how);
      AlarmOwnerRecord owner;
      HWND edit = nullptr;
      // The alarm-limit dialog is opened from the owner's script, so the owner has a window of its
      // own while it is being told.
      uitest::OnDialog(AlarmList::IDD, [&](uitest::DialogDriver& o) {
        uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& d) {
          edit = d.Handle();
          // By now an owner that is told has had one call, with the handle of the open dialog. The
          // second call, with null, has to follow however the dialog ends, or the owner would keep
          // the handle of a destroyed window.
          EXPECT_EQ(owner.told, c.told ? std::vector<HWND>{edit} : std::vector<HWND>{});
          ending.end(d);
        });
        AlarmEdit dialog(&owner, 10, 5, 1, 2, c.fromList, c.kind);
        EXPECT_EQ(dialog.DoModal(), ending.result);
        // The application's open dialog is none of its business.
        EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
        o.Click(IDCANCEL);
      });
      owner.DoModal();
      // Without this, the cases that expect no call would also pass if the alarm-limit dialog had
      // never opened.
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(owner.told, c.told ? (std::vector<HWND>{edit, nullptr}) : std::vector<HWND>{});
    }
  }
}

TEST_F(AlarmDialogs, WithoutRowsEditIsDisabledAndHelpOpensEachDialogsTopic) {
  // The requests of both dialogs are collected in one sequence. The help button and F1 each ask
  // once, which gives 203 twice for the list and then 202 twice for the alarm-limit dialog.
  const dialogtest::HelpRecorder help({{"IDD_MODULE_ALARM", 203}, {"IDD_MODULE_ALARM_EDIT", 202}});
  uitest::OnDialog(AlarmList::IDD, [](uitest::DialogDriver& d) {
    EXPECT_TRUE(Rows(d, AlarmList::kList, 1).empty());
    EXPECT_FALSE(d.IsEnabled(AlarmList::kEdit));
    d.Click(AlarmList::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDOK);
  });
  // Graphs 1 and 5 (SpO2 and Hypno) have status 0, so two places are handed in and no row comes
  // out.
  const int digital[] = {1};
  const int waveform[] = {5};
  AlarmList dialog(nullptr, workspace.get(), 1, digital, 1, waveform, FALSE);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  uitest::OnDialog(AlarmEdit::IDD, [](uitest::DialogDriver& d) {
    d.Click(AlarmEdit::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  AlarmEdit edit(nullptr, 1, 0, 1, 1, 0, AlarmEdit::kOwnerCfm);
  EXPECT_EQ(edit.DoModal(), IDCANCEL);
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{203, 203, 202, 202}));
}

TEST_F(AlarmDialogs, TheRegistryRunsTheListOverTheWorkspacesPlacesAndTellsWhetherItEdited) {
  const lpdialogs::GraphDialogEntries entries;
  // Places are graph indexes, with -1 in the entries beyond the counts. Linie (3) stands before
  // CFM (4) here, so the rows are Atem, Linie, CFM and row 2 is graph 4.
  tagMODALARMARGS args;
  args.pWorkspace = workspace.get();
  args.nDigital = 1;
  args.digitalPlaces = {2, -1, -1, -1, -1, -1};
  args.nTrend = 2;
  args.trendPlaces.assign(24, -1);
  args.trendPlaces[0] = 3;
  args.trendPlaces[1] = 4;
  // The order of the passes matters, as both work on the same modules. The first never clicks Edit
  // and finds T1 of CFM still 10; the second sets it to 7, which would break the first one's
  // expectation if it ran earlier.
  for (const int notIcu : {1, 0}) {
    SCOPED_TRACE(notIcu);
    args.bNotIcu = notIcu;
    uitest::OnDialog(AlarmList::IDD, [&](uitest::DialogDriver& l) {
      EXPECT_EQ(Rows(l, AlarmList::kList, 2),
                notIcu ? (Names{"Atem|N/A", "Linie|N/A", "CFM|N/A"}) : (Names{"Atem|Nein", "Linie|Nein", "CFM|Ja"}));
      SelectRows(l, AlarmList::kList, {2});
      uitest::OnDialog(AlarmEdit::IDD, [](uitest::DialogDriver& d) {
        d.SetText(AlarmEdit::kT1, "7");
        d.Click(IDOK);
      });
      if (!notIcu) l.Click(AlarmList::kEdit);
      l.Click(IDOK);
    });
    std::unique_ptr<CWsDlgModAlarm> dialog = CModuleDialogs::Create<CWsDlgModAlarm>(args);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->DoModal(), IDOK);
    EXPECT_EQ(dialog->WasAlarmEdited(), notIcu ? 0 : 1);
    // With a single row selected the dialog opens on that graph's own values, so overwriting T1
    // alone leaves 50, 40 and 20 as they were.
    EXPECT_EQ(AlarmOfGraph(Module(4)), (Alarm{50, 40, notIcu ? 10 : 7, 20}));
  }
}

}  // namespace
