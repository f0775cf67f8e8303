// The recording template editor through the UI test driver: its layouts and start state, the values that
// pass through hidden controls, the checks of the automatic times and of OK in their order, naming and
// saving with the electrode-set and group files, the processors it offers, the montage lists and Cancel.
#include "workbench/recording/rectemplateeditdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/patient.h"
#include "caltest.h"
#include "simcontrol.h"
#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "grouptest.h"
#include "helptest.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/sysmetrics.h"
#include "procviewtest.h"
#include "rectemplateedittest.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "texttest.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "archivist/montage/editphysmtgdlg.h"
#include "archivist/montage/editrecmtgdlg.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/grptemplate.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/recording/annotationdlg.h"
#include "workbench/recording/biocaldlg.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplatecaldlg.h"
#include "workbench/recording/stimprodg.h"
#include "workbench/recording/savetemp.h"
#include "workbench/recording/viewtemp.h"

namespace {

using rtetest::kNoRight;
using rtetest::EditorScript;
using rtetest::RunEditorOn;
using rtetest::Template;
using rtetest::TwoChannels;
using wbtest::Texts;

constexpr char kNoSet[] = "There is no electrode set defined\nin database. Could not edit a template.";
// The literals are split after some \x escapes because a hex escape swallows every hex digit that
// follows it: "\xFCberpr" would be read as one escape FCBE, while "\xFC" "berpr" ends after FC.
// The same split is needed before the f of "fen". After \xE4 in "ausgew\xE4hlte" none is needed,
// since h is not a hex digit.
constexpr char kDeviceSetup[] = "Das ausgew\xE4hlte Datenerfassungsger\xE4t ist nicht korrekt aufgesetzt.\nBitte "
                                "\xFC" "berpr\xFC" "fen Sie das Ger\xE4t im Hardware Setup.";
constexpr char kValuesUnread[] = "Die Eingabedaten konnten nicht gelesen werden.";

// Holds what one editor run needs: the patient, the electrode sets of the database and of the
// patient, and the study types. Tests put raw sets into m_db and m_pt before they open the editor,
// and TearDown deletes them, so a test must not delete a set it has added there.
class RecTemplateEdit : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    ASSERT_TRUE(m_env.Ready());
    m_patient.SetFirstName("Anna");
    m_patient.SetLastName("Berg");
    // Clears files that an earlier test may have left under these base names. Several tests assert
    // that a file does or does not exist, and a leftover .GRF would bring event groups into an
    // editor that should start without them. Removing a path that is not there is no error for
    // std::filesystem::remove. A test that saves under a further name should add it here.
    for (const char* name : {"Night1", "Night2", "DEFAULT", "EEG.v2", "EEG.v3", "Set1-Mtg_2024-03-04"})
      for (const char* ext : {".TEM", ".MTG", ".GRF"}) std::filesystem::remove(m_templates + name + ext);
  }
  void TearDown() override {
    // CObArray stores plain pointers and deletes no elements itself, so each set is freed by hand.
    // RemoveAll follows, so that the arrays are not left holding freed pointers.
    for (CObArray* sets : {&m_db, &m_pt}) {
      for (INT_PTR i = 0; i < sets->GetSize(); ++i) delete sets->GetAt(i);
      sets->RemoveAll();
    }
    wbtest::DialogTest::TearDown();
  }
  // Returns a new set with one recording montage, which belongs to the caller until it is added to
  // m_db or m_pt. The default rate of 256 Hz lies inside the 200 to 500 Hz that OK demands of an
  // ICU template, so only tests that pass another rate meet that check.
  static CPhysicalMontage* Set(const char* name, const char* recording = "Mtg", UINT rate = 256) {
    return caltest::MakeMontage(name, recording, TwoChannels(), rate);
  }
  // Runs the editor on the template in the layout of its mode.
  INT_PTR RunEditor(CRecordingTemplate& t, const EditorScript& script, int readOnly = 0, int dbLess = 0,
                    UINT layout = 0) {
    return RunEditorOn(t, m_patient, m_db, m_pt, m_names, m_types, script, readOnly, dbLess, layout);
  }
  // The texts of the message boxes since the last call.
  static Texts Boxes() { return uitest::TakeMessageBoxTexts(); }
  // The next n message boxes are answered with the button.
  static void Answer(int n, int button = IDOK) {
    // Message boxes are modal, so the answers have to be queued before the click that raises them.
    // With n at 0 nothing is queued, which the table of automatic times uses for its accepted
    // rows.
    for (int i = 0; i < n; ++i) uitest::AnswerMessageBox(button);
  }

  procview::Surroundings m_env;
  CPatient m_patient;
  CObArray m_db;
  CObArray m_pt;
  Texts m_names{"Night1"};
  // The order matters to the tests: the editor puts "<Keine>" in front, so "Schlaf" is entry 1 and
  // "Routine" entry 2 of the study type list.
  Texts m_types{"Schlaf", "Routine"};
};

// ---------------------------------------------------------------------------------------------------------
// Layouts and start

TEST_F(RecTemplateEdit, EachModeOpensItsLayoutNarrowedToOkAndCentred) {
  m_db.Add(Set("Set1"));
  // Pairs each mode with its layout number and OK caption. The captions differ between "und" and
  // "&&", where the doubled ampersand is what the control displays as a single one, so they are
  // compared exactly.
  const struct {
    UINT mode;
    UINT layout;
    const char* ok;
  } cases[] = {{0, 29055, "&Speichern und schlie\xDF" "en"},
               {1, 29056, "&Speichern && schlie\xDF" "en"},
               {2, 29057, "&Speichern und schlie\xDF" "en"},
               {3, 29054, "&Speichern && schlie\xDF" "en"},
               {7, 16534, "&Speichern und fortfahren"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(CRecTemplateEditDialog::GetResourceID(c.mode), c.layout);
    auto t = Template("Night1", c.mode);
    // Written in capitals on purpose: the list holds "Schlaf", and the selection of entry 1 below
    // shows that the study type is found without regard to case.
    t->SetStudyType("SCHLAF");
    EXPECT_EQ(RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
                EXPECT_EQ(d.TemplateId(), c.layout);
                EXPECT_STREQ(d.Caption(), "Aufnahmevorlage: Night1");
                EXPECT_STREQ(d.Text(IDOK), c.ok);
                EXPECT_STREQ(d.Text(IDC_RTE_PATIENT), "PATIENT:Anna Berg");
                CRect window, ok;
                ::GetWindowRect(d.Handle(), &window);
                CWnd* dialog = CWnd::FromHandle(d.Handle());
                dialog->GetDlgItem(IDOK)->GetWindowRect(&ok);
                // GetWindowRect gives screen coordinates, whereas the dialog's width is reckoned
                // from its client area, so the button's rectangle is converted first.
                dialog->ScreenToClient(&ok);
                const int w = ok.right + 10;
                // The window reaches from w / 2 left of the centre to w / 2 right of it, so an odd
                // width loses one pixel to the integer division. With ok.right at 491, w is 501, w
                // / 2 is 250 and the window is 500 wide.
                EXPECT_EQ(window.Width(), w / 2 * 2);
                EXPECT_EQ(window.left, GetSystemMetrics(SM_CXFULLSCREEN) / 2 - w / 2);
                // The height is not narrowed, so the vertical centring uses the window's own
                // height instead of a computed one.
                EXPECT_EQ(window.top, GetSystemMetrics(SM_CYFULLSCREEN) / 2 - window.Height() / 2);
                EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), IDC_RTE_RESTART_COUNT), EM_GETLIMITTEXT, 0, 0), 3);
                EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), IDC_RTE_RESTART_HOURS), EM_GETLIMITTEXT, 0, 0), 2);
                EXPECT_EQ(d.Items(IDC_RTE_STUDYTYPE), (std::vector<CString>{"<Keine>", "Schlaf", "Routine"}));
                EXPECT_EQ(d.Selection(IDC_RTE_STUDYTYPE), 1);
                d.Click(IDCANCEL);
              }),
              IDCANCEL);
  }
  // Read-only: the caption says so and OK and the listed controls are disabled.
  auto t = Template("Night1", 0);
  // This study type is not in m_types, so the list falls back to entry 0, "<Keine>", as the
  // selection check below expects.
  t->SetStudyType("Unbekannt");
  RunEditor(
      *t,
      [](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
        EXPECT_STREQ(d.Caption(), "Aufnahmevorlage: Night1 (Schreibgesch\xFCtzt)");
        for (int id : {IDOK, IDC_RTE_CALIBRATION, IDC_RTE_DB_SETS, IDC_RTE_PROCESSORS, IDC_RTE_ANNOTATIONS})
          EXPECT_FALSE(d.IsEnabled(id)) << id;
        // Viewing changes nothing in the template, so this button stays usable in a read-only
        // editor.
        EXPECT_TRUE(d.IsEnabled(IDC_RTE_VIEW));
        EXPECT_EQ(d.Selection(IDC_RTE_STUDYTYPE), 0);
        d.Click(IDCANCEL);
      },
      1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecTemplateEdit, HiddenValuesPassThroughModeOneAndTheIcuFlagIsCleared) {
  m_db.Add(Set("Set1"));
  auto t = Template("Night1", 1);
  // The automatic start is off while its date and time are filled in. The texts therefore must
  // come through as plain values, without the checks that apply to a start that is switched on.
  t->SetStartTimeOn(0);
  t->SetStartDateString("2024-03-04");
  t->SetStartTimeString("22:00:00");
  t->SetStopDateString("2024-03-05");
  t->SetStopTimeString("06:00:00");
  t->SetReStartTimeOn(1);
  t->SetReStartTime("4");
  t->SetReStartCount("12");
  t->SetTimeCodeOn(1);
  t->SetDVEnabled(1);
  t->SetDVPushButton(1);
  t->SetICUTemplate(1);
  // The processor's settings in the template give way to those the processor host holds after its start.
  m_env.Scripted(0, "Eeg", 1);
  // The arguments after the ID are active flag, montage, general settings, additional parameters
  // and video flag, the same order in which GetParameter hands them back below.
  t->AddProcessor("ID-Eeg", 1, "Mtg", "a.sng", "b.prm", 1);
  ASSERT_TRUE(t->SaveToDisk());
  EXPECT_EQ(RunEditor(*t, [](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_TRUE(Boxes().empty());
  // Both flags start at 1, so the zeros expected below can only come from GetParameter having
  // written them.
  int active = 1, video = 1;
  CString montage, general, additional;
  t->GetParameter("ID-Eeg", active, montage, general, additional, video);
  EXPECT_EQ(active, 0);
  // Joining the three texts checks them in one go: the sum is empty only if each part is.
  EXPECT_EQ(montage + general + additional, CString());
  EXPECT_EQ(video, 0);
  EXPECT_STREQ(t->GetStartDateString(), "2024-03-04");
  EXPECT_STREQ(t->GetStartTimeString(), "22:00:00");
  EXPECT_STREQ(t->GetStopDateString(), "2024-03-05");
  EXPECT_STREQ(t->GetStopTimeString(), "06:00:00");
  EXPECT_EQ(t->GetReStartTimeOn(), 1);
  EXPECT_STREQ(t->GetReStartTime(), "4");
  EXPECT_STREQ(t->GetReStartCount(), "12");
  EXPECT_EQ(t->GetTimeCodeOn(), 1);
  EXPECT_EQ(t->GetDVPushButton(), 1);
  EXPECT_EQ(t->GetICUTemplate(), 0);
  // Saved so.
  CRecordingTemplate read("Night1");
  read.SetTemplateFullPath(t->GetTemplateFullPath());
  ASSERT_TRUE(read.LoadFromDisk());
  EXPECT_STREQ(read.GetReStartCount(), "12");
  EXPECT_EQ(read.GetDVPushButton(), 1);
  EXPECT_EQ(read.GetICUTemplate(), 0);
}

TEST_F(RecTemplateEdit, IcuCheckSwitchesAutomaticTimesOffAndEnableRulesFollowTheBoxes) {
  m_db.Add(Set("Set1"));
  auto t = Template("Night1", 0);
  t->SetStartTimeOn(1);
  t->SetStopTimeOn(1);
  // Digital video is switched on so that the push-button control starts enabled. Without that,
  // finding it disabled after the ICU click would prove nothing.
  t->SetDVEnabled(1);
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
    EXPECT_TRUE(d.IsEnabled(IDC_RTE_START_DATE));
    EXPECT_TRUE(d.IsEnabled(IDC_RTE_DV_PUSHBUTTON));
    d.Click(IDC_RTE_ICU);
    // The template itself is read while the dialog is still open: the ICU click writes through to
    // it at once and does not wait for OK.
    EXPECT_EQ(t->GetStartTimeOn(), 0);
    EXPECT_EQ(t->GetStopTimeOn(), 0);
    for (int id : {IDC_RTE_START_ON, IDC_RTE_START_DATE, IDC_RTE_STOP_TIME, IDC_RTE_DV_PUSHBUTTON, IDC_RTE_PB_BEFORE})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    // Taking the ICU mark away does not bring the old times back. The start box can be used again
    // but stays unchecked, and its date field therefore stays disabled.
    d.Click(IDC_RTE_ICU);
    EXPECT_EQ(t->GetStartTimeOn(), 0);
    EXPECT_EQ(d.CheckState(IDC_RTE_START_ON), 0);
    EXPECT_FALSE(d.IsEnabled(IDC_RTE_START_DATE));
    EXPECT_TRUE(d.IsEnabled(IDC_RTE_START_ON));
    // SetupChecks: each dependent control follows its box.
    const struct {
      int box;
      std::vector<int> dependents;
    } rules[] = {{IDC_RTE_START_ON, {IDC_RTE_START_DATE, IDC_RTE_START_TIME}},
                 {IDC_RTE_STOP_ON, {IDC_RTE_STOP_DATE, IDC_RTE_STOP_TIME}},
                 {IDC_RTE_RESTART_ON, {IDC_RTE_RESTART_HOURS, IDC_RTE_RESTART_COUNT}},
                 {IDC_RTE_PHOTIC, {IDC_RTE_PHOTIC_SETUP}},
                 {IDC_RTE_BIOCAL, {IDC_RTE_BIOCAL_SETUP}}};
    for (const auto& r : rules) {
      SCOPED_TRACE(r.box);
      // Two clicks take each box through both of its states whatever it started in, and the box
      // ends as it began. The comparison uses the current check state, so the table needs no
      // starting values.
      for (int round = 0; round < 2; ++round) {
        d.Click(r.box);
        for (int id : r.dependents) EXPECT_EQ(d.IsEnabled(id), d.CheckState(r.box) == 1) << id;
      }
    }
    d.Click(IDCANCEL);
  });
}

TEST_F(RecTemplateEdit, CancelKeepsTheDefaultTemplateAndReloadsANamedOne) {
  m_db.Add(Set("Set1"));
  // Both runs make the same change, time code from 0 to 1, and then cancel. The default template
  // is not reloaded and still holds 1; "Night1" is read again from its file and is back at 0.
  for (const char* name : {"DEFAULT.TEM", "Night1"}) {
    SCOPED_TRACE(name);
    auto t = Template(name, 0);
    // The reload on Cancel needs a file to read, and this one holds the values from before the
    // edit.
    ASSERT_TRUE(t->SaveToDisk());
    EXPECT_EQ(RunEditor(*t, [](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
                d.Click(IDC_RTE_TIMECODE);
                d.Click(IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(t->GetTimeCodeOn(), std::string(name) == "DEFAULT.TEM" ? 1 : 0);
  }
}

// Cancel of a named template after choosing another electrode set: the template's file keeps only the
// names, so the set it was handed in with (or none) comes back with the names reloaded, not the set chosen.
TEST_F(RecTemplateEdit, CancelAfterAnotherSetGivesTheTemplateItsSetBack) {
  m_db.Add(Set("Set1"));
  m_db.Add(Set("Set2", "Mtg2"));
  for (bool handedInWithSet : {false, true}) {
    SCOPED_TRACE(handedInWithSet ? "with its set" : "without a set");
    auto t = Template("Night1", 0);
    ASSERT_TRUE(t->SaveToDisk());
    // The set is attached after saving, since the file records names and no set object. The loop
    // thus covers both a template that points at a set and one that has names alone.
    if (handedInWithSet) t->SetMontage(static_cast<CPhysicalMontage*>(m_db[0]), 0);
    RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
      // Entry 1 is "Set2", in the order the sets were added to m_db. The choice reaches the
      // template at once, which gives Cancel something to undo.
      d.Select(IDC_RTE_DB_SETS, 1);
      EXPECT_STREQ(t->GetMontage()->GetMontageName(), "Set2");
      d.Click(IDCANCEL);
    });
    EXPECT_STREQ(t->GetPhysicalMontage(), "Set1");
    EXPECT_STREQ(t->GetRecordingMontage(), "Mtg");
    if (handedInWithSet) {
      ASSERT_TRUE(t->GetMontage());
      EXPECT_STREQ(t->GetMontage()->GetMontageName(), "Set1");
      // The set that comes back must be as it was, with its one recording montage "Mtg" and
      // nothing added by the editor.
      ASSERT_EQ(t->GetMontage()->GetNumRecordingMontages(), 1u);
      EXPECT_STREQ(t->GetMontage()->GetRecordingMontageAt(0)->GetMontageName(), "Mtg");
    } else {
      // The editor itself chose a set while it was open, so a null pointer here shows that Cancel
      // also removes a set the template did not arrive with.
      EXPECT_EQ(t->GetMontage(), nullptr);
    }
  }
}

// The calibration page's Cancel takes back the page's own choice only: what the editor changed before the
// page was opened (here another electrode set and montage) is what OK stores, beside the set's .MTG file.
TEST_F(RecTemplateEdit, CancelOfTheCalibrationPageKeepsTheEditorsOtherChanges) {
  m_db.Add(Set("Set1"));
  m_db.Add(Set("Set2", "Mtg2"));
  auto t = Template("Night1", 0);
  ASSERT_TRUE(t->SaveToDisk());
  // The page opens modally inside the click on the calibration button, so its script must be in
  // place before the editor runs. The page writes the choice to the template immediately, and its
  // own Cancel has to put "Calibrate Every Recording" back.
  uitest::OnDialog(IDD_RECTEMPLATE_CALIBRATION, [&](uitest::DialogDriver& page) {
    page.Click(IDC_RTC_DEFAULT);
    EXPECT_STREQ(t->GetCalibrationFileName(), "Default Calibration Factors");
    page.Click(IDCANCEL);
  });
  EXPECT_EQ(RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
              d.Select(IDC_RTE_DB_SETS, 1);
              d.Click(IDC_RTE_TIMECODE);
              d.Click(IDC_RTE_CALIBRATION);
              EXPECT_STREQ(t->GetPhysicalMontage(), "Set2");
              EXPECT_STREQ(t->GetCalibrationFileName(), "Calibrate Every Recording");
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_TRUE(Boxes().empty());
  // Loaded into a fresh object by path, so the names and the calibration choice checked here are
  // those OK really stored.
  CRecordingTemplate stored("Night1");
  stored.SetTemplateFullPath((m_templates + "Night1.TEM").c_str());
  ASSERT_TRUE(stored.LoadFromDisk());
  EXPECT_STREQ(stored.GetPhysicalMontage(), "Set2");
  EXPECT_STREQ(stored.GetRecordingMontage(), "Mtg2");
  EXPECT_EQ(stored.GetTimeCodeOn(), 1);
  EXPECT_STREQ(stored.GetCalibrationFileName(), "Calibrate Every Recording");
  CFile file((m_templates + "Night1.MTG").c_str(), CFile::modeRead);
  // The archive is declared after the file and is therefore destroyed before it, as CArchive
  // requires of the CFile it works on.
  CArchive ar(&file, CArchive::load);
  std::unique_ptr<CObject> read(ar.ReadObject(nullptr));
  // ReadObject returns whatever serialised class the file contains, so the runtime class is tested
  // before the cast. The unique_ptr owns the new object.
  ASSERT_TRUE(read && read->IsKindOf(RUNTIME_CLASS(CPhysicalMontage)));
  EXPECT_STREQ(static_cast<CPhysicalMontage*>(read.get())->GetMontageName(), "Set2");
}

TEST_F(RecTemplateEdit, WithoutAnyElectrodeSetTheStartEnds) {
  auto t = Template("Night1", 0);
  Answer(1);
  RunEditor(*t, [](uitest::DialogDriver& d, CRecTemplateEditDialog&) { d.Click(IDCANCEL); });
  // Comparing the whole list also proves that this was the single message, not merely one among
  // several.
  EXPECT_EQ(Boxes(), (Texts{kNoSet}));
}

// ---------------------------------------------------------------------------------------------------------
// Values and OK

TEST_F(RecTemplateEdit, GetValuesChecksTheAutomaticTimesInOrder) {
  m_db.Add(Set("Set1"));
  auto t = Template("Night1", 0);
  // The test clock stands at 2024-03-04 08:00:00.
  const struct {
    bool start;
    const char* date;
    const char* time;
    bool stopOn;
    const char* stopDate;
    const char* stopTime;
    const char* message;  // null: accepted
  } cases[] = {
      {true, "1799-12-31", "", false, "", "", "Das Autostart-Datum ist ung\xFCltig.\nDas Format ist jjjj-mm-tt und das\nJahr sollte zwischen 1800 und 3000 liegen."},
      {true, "3001-01-01", "bad", false, "", "", "Das Autostart-Datum ist ung\xFCltig.\nDas Format ist jjjj-mm-tt und das\nJahr sollte zwischen 1800 und 3000 liegen."},
      {true, "2024-03-04", "  ", false, "", "", "Bitte geben sie die Autostart-Zeit an."},
      {true, "2024-03-04", "25:00:00", false, "", "", "Ung\xFCltige Autostart Zeit. Bitte benutzen sie folgendes Format: hh:mm:ss"},
      {true, "2024-03-05", "08:00:00", false, "", "", nullptr},
      {true, "2024-03-05", "08:00:01", false, "", "", "Die Autostartzeit \xFC" "berschreitet die maximale Dateigr\xF6\xDF" "e von 24 Stunden."},
      {true, "2024-03-03", "08:00:00", false, "", "", nullptr},
      {false, "", "", true, "2024-03-04", "07:59:59", "Die Autostop-Zeit liegt vor der aktuellen Zeit."},
      {false, "", "", false, "", "", nullptr},
  };
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.date) + " " + c.time + " / " + c.stopDate + " " + c.stopTime);
      // A click toggles the box, and the state carries over from the previous row, so it is
      // clicked only where the wanted state differs.
      if (d.CheckState(IDC_RTE_START_ON) != (c.start ? 1 : 0)) d.Click(IDC_RTE_START_ON);
      if (d.CheckState(IDC_RTE_STOP_ON) != (c.stopOn ? 1 : 0)) d.Click(IDC_RTE_STOP_ON);
      d.SetText(IDC_RTE_START_DATE, c.date);
      d.SetText(IDC_RTE_START_TIME, c.time);
      d.SetText(IDC_RTE_STOP_DATE, c.stopDate);
      d.SetText(IDC_RTE_STOP_TIME, c.stopTime);
      Answer(c.message ? 1 : 0);
      // GetValues returns 1 when the values were taken over and 0 after it has shown a message.
      EXPECT_EQ(editor.GetValues(), c.message ? 0u : 1u);
      const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
      if (c.message) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(boxes[0].text, c.message);
      } else {
        EXPECT_TRUE(boxes.empty());
        // Checked for accepted rows alone. In the last row the start is off and the text empty, so
        // the template must hold an empty time too, not the one left by an earlier row.
        EXPECT_STREQ(t->GetStartTimeString(), c.time);
      }
    }
    d.Click(IDCANCEL);
  });
}

TEST_F(RecTemplateEdit, OkRefusesInOrderAndSavesANamedTemplateWithItsElectrodeSet) {
  // 501 Hz is one above the upper limit for ICU templates, so the rate check must refuse this set
  // once the patient set no longer stops OK earlier.
  m_db.Add(Set("Set1", "Mtg", 501));
  m_pt.Add(Set("Pat"));
  auto t = Template("Night1", 0);
  t->SetICUTemplate(1);
  t->SetGlobalPhysicalMontage(0);
  t->SetPhysicalMontage("Pat");
  t->SetCalibrationFileName(CRecordingTemplate::kDefaultCalibrationFactors);
  // One editor stays open through a chain of refused OKs. Each step removes the cause of the last
  // refusal, so the next check in the order comes to light: patient set, sampling rate, automatic
  // times, then the check of the whole template.
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
    // A patient electrode set for an ICU template.
    Answer(1);
    d.Click(IDOK);
    EXPECT_EQ(Boxes(), (Texts{"Patientenelektrodenset kann nicht f\xFCr ICU Aufnahme verwendet werden. Bitte w\xE4hlen "
                              "Sie ein Datenbankelektrodenset aus."}));
    // The database set at 501 Hz.
    d.Select(IDC_RTE_DB_SETS, 0);
    // The two set lists exclude each other: choosing a database set clears the patient list's
    // selection and marks the template's set as global.
    EXPECT_EQ(d.Selection(IDC_RTE_PT_SETS), -1);
    EXPECT_EQ(t->IsGlobalPhysicalMontage(), 1);
    Answer(1);
    d.Click(IDOK);
    EXPECT_EQ(Boxes(), (Texts{"F\xFCr eine ICU Aufnahmevorlage muss die Abtastrate der Aufnahmemontage zwischen 200 und "
                              "500 Hz sein."}));
    // A bad automatic start: its message, then 23349.
    d.Click(IDC_RTE_ICU);
    d.Click(IDC_RTE_START_ON);
    d.SetText(IDC_RTE_START_DATE, "1799-01-01");
    // Two boxes come from one click: GetValues names the bad date, then OK adds its own general
    // message. The first text is covered by the table of automatic times, so only the second is
    // compared here.
    Answer(2);
    d.Click(IDOK);
    const Texts boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], kValuesUnread);
    d.Click(IDC_RTE_START_ON);
    // A failed check of the whole template shows its text.
    t->SetCalibrationFileName("");
    Answer(1);
    d.Click(IDOK);
    ASSERT_EQ(Boxes().size(), 1u);
    t->SetCalibrationFileName(CRecordingTemplate::kCalibrateEveryRecording);
    d.Click(IDOK);
  });
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(std::filesystem::exists(m_templates + "Night1.TEM"));
  // The electrode set lies beside it as one object and reads back equal; no group file without groups.
  CFile file((m_templates + "Night1.MTG").c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  std::unique_ptr<CObject> read(ar.ReadObject(nullptr));
  ASSERT_TRUE(read && read->IsKindOf(RUNTIME_CLASS(CPhysicalMontage)));
  // The sets are compared by content, not by address, so the montages and the 501 Hz rate have to
  // survive the round trip through the archive.
  EXPECT_TRUE(*static_cast<CPhysicalMontage*>(read.get()) == *static_cast<CPhysicalMontage*>(m_db[0]));
  EXPECT_FALSE(std::filesystem::exists(m_templates + "Night1.GRF"));
}

TEST_F(RecTemplateEdit, AnUnnamedTemplateIsOfferedANameAndSavedUnderTheChosenOne) {
  m_db.Add(Set("Set1"));
  m_pt.Add(Set("Pat"));
  // The offered name is set, hyphen, recording montage, underscore and the test clock's date. For
  // a patient set the last name goes in before the date, which gives "Pat-Mtg_Berg_2024-03-04".
  const struct {
    int global;
    const char* offered;
  } cases[] = {{1, "Set1-Mtg_2024-03-04"}, {0, "Pat-Mtg_Berg_2024-03-04"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    auto t = Template("DEFAULT.TEM", 0, c.global ? "Set1" : "Pat");
    t->SetGlobalPhysicalMontage(c.global);
    // Cancelled: the name returns, the editor stays open, and the electrode-set file is written.
    uitest::OnDialog(IDD_TEMPLATE_SAVELOAD, [&](uitest::DialogDriver& save) {
      EXPECT_STREQ(save.Text(IDC_TEMPLATE_NAME), c.offered);
      save.Click(IDCANCEL);
    });
    RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
      d.Click(IDOK);
      EXPECT_STREQ(t->GetTemplateFileName(), "DEFAULT.TEM");
      // The electrode-set file is written before the name is asked for. It therefore exists under
      // the base name of the default template even though saving was cancelled.
      EXPECT_TRUE(std::filesystem::exists(m_templates + "DEFAULT.MTG"));
      // The first script belonged to the dialog that was cancelled, so the second OK gets a script
      // of its own, one that types a name and saves.
      uitest::OnDialog(IDD_TEMPLATE_SAVELOAD, [&](uitest::DialogDriver& save) {
        save.SetText(IDC_TEMPLATE_NAME, "Night2");
        save.Click(IDC_TEMPLATE_SAVELOAD);
      });
      d.Click(IDOK);
    });
    EXPECT_STREQ(t->GetTemplateFileName(), "Night2");
    EXPECT_TRUE(std::filesystem::exists(m_templates + "Night2.TEM"));
    EXPECT_TRUE(std::filesystem::exists(m_templates + "Night2.MTG"));
    // Without this the second round could find the first round's template file and pass its
    // existence check without having saved anything.
    std::filesystem::remove(m_templates + "Night2.TEM");
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(RecTemplateEdit, AnIcuTemplateOnDefaultFactorsNeedsTheDevicesDefaultsForEveryChannel) {
  // 500 Hz is the highest rate an ICU template may have, so the rate check passes and OK goes on
  // to the device's default factors.
  m_db.Add(Set("Set1", "Mtg", 500));
  auto t = Template("Night1", 0);
  t->SetICUTemplate(1);
  t->SetCalibrationFileName(CRecordingTemplate::kDefaultCalibrationFactors);
  simdriver::Reset();
  simdriver::ChannelStandard none, some;
  // "none" has its four values at 0, which counts as a channel without defaults; "some" has four
  // values that are not 0. The case {some, none} thus fails on the second channel alone.
  for (float& value : none.values) value = 0.0f;
  some.values[0] = -100.0f;
  some.values[1] = 100.0f;
  some.values[2] = -0.5f;
  some.values[3] = 0.5f;
  // The rows follow the steps OK takes: open the ini file, read the driver entry, load the driver,
  // initialise the device, look at each channel's defaults. Each row gets one step further than
  // the row before and the last gets through, so a message also shows that the steps ahead of it
  // succeeded.
  const struct {
    std::string hwsetup;  // empty: no "hwsetup.ini"
    bool failInit;
    std::vector<simdriver::ChannelStandard> standards;
    const char* message;  // null: saved
  } cases[] = {
      {"", false, {}, "L'ouverture du fichier HwSetup.ini a \xE9" "chou\xE9"},
      {"[Device Information]\nEXTCAL=1\n", false, {}, "La lecture du fichier HwSetup.ini a \xE9" "chou\xE9."},
      {"[Device Information]\nADC DLL=/fehlt/libnone.so\n", false, {}, "Fehler:\n\nDer AD-Treiber konnte nicht gefunden werden."},
      {"sim", true, {some, some}, kDeviceSetup},
      {"sim", false, {some, none}, nullptr},
      {"sim", false, {some, some}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hwsetup);
    std::filesystem::remove(m_templates + "hwsetup.ini");
    // "sim" is a marker of this table, not file content: it makes the helper write a set-up that
    // names the simulated driver. Other non-empty texts are written as they stand, and the stream
    // is closed at the end of its statement, before the editor reads the file.
    if (c.hwsetup == "sim")
      caltest::WriteHwSetup();
    else if (!c.hwsetup.empty())
      std::ofstream(m_templates + "hwsetup.ini") << c.hwsetup;
    // Reset comes before the settings, so that a failure planted in one round does not reach the
    // next.
    simdriver::Reset();
    simdriver::AcquisitionSettings settings;
    settings.standards = c.standards;
    simdriver::SetSettings(settings);
    if (c.failInit) simdriver::FailCommand("simacq", KVDRV_ACQ_INIT, KVDRV_ERR_DRIVER_TEXT);
    // Found by address, which works because the loop variable is a reference into the table; with
    // a copy it would not match.
    const bool last = &c == &cases[std::size(cases) - 1];
    const INT_PTR result = RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
      Answer(1);
      d.Click(IDOK);
      // A refused OK leaves the editor open, so the script has to close it. In the last row OK has
      // closed it already.
      if (!last) d.Click(IDCANCEL);
    });
    const Texts boxes = Boxes();
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.message);
    } else if (!last) {
      // A channel whose four defaults are all 0.
      ASSERT_EQ(boxes.size(), 1u);
      // rfind with position 0 tests whether the text begins this way. The rest of the message is
      // left unchecked.
      EXPECT_EQ(boxes[0].rfind("Sie haben gew\xE4hlt, diese Vorlage f\xFCr ICU Aufnahmen", 0), 0u);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(result, IDOK);
    }
  }
  // The simulated driver's state outlives the test, so it is put back for whatever runs next.
  simdriver::Reset();
}

TEST_F(RecTemplateEdit, TheFallbackLayoutListsCalibrationFilesAndTheCommandsOpenTheirDialogs) {
  m_db.Add(Set("Set1"));
  caltest::EmptyCalibrationFolder();
  // Three files are laid out but one may be listed. The default factors have their own button and
  // stay off the list, and the temporary file is deleted when the editor opens, as RecordingExists
  // confirms.
  for (const char* name : {"Tempautofile", "Default Calibration Factors", "Alpha"})
    caltest::MakeCalibrationFile(caltest::CalibrationFolder() + name + ".SIG", caltest::ThreeEeg(), 1, false);
  auto t = Template("Night1", 7);
  t->SetCalibrationFileName("Alpha.SIG");
  // These scripts wait until their buttons are clicked near the end. This layout's annotation
  // button opens the key dialog, whereas mode 0 opens IDD_ANNOTATION_SETUP from the same button.
  for (UINT id : {IDD_ANNOTATION_KEYS, IDD_STIMULI_PROTOCOL, IDD_BIOCALIBRATION})
    uitest::OnDialog(id, [](uitest::DialogDriver& d) { d.End(IDOK); });
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
    EXPECT_TRUE(d.IsVisible(IDC_RTE_CAL_LIST));
    EXPECT_EQ(d.Items(IDC_RTE_CAL_LIST), (std::vector<CString>{"ALPHA"}));
    EXPECT_EQ(d.Selection(IDC_RTE_CAL_LIST), 0);
    EXPECT_FALSE(caltest::RecordingExists("Tempautofile"));
    d.Click(IDC_RTE_CAL_DEFAULT);
    EXPECT_STREQ(t->GetCalibrationFileName(), "Default Calibration Factors");
    d.Select(IDC_RTE_CAL_LIST, 0);
    // The list shows names without their extension, and the template stores them with ".SIG", so
    // choosing "ALPHA" gives "ALPHA.SIG".
    EXPECT_STREQ(t->GetCalibrationFileName(), "ALPHA.SIG");
    EXPECT_TRUE(d.IsEnabled(IDC_RTE_CAL_DELETE));
    // "Neu" on a device that refuses the set shows 60141; otherwise the calibration dialog records a new file,
    // which is selected and stored.
    caltest::WriteHwSetup();
    simdriver::FailCommand("simacq", KVDRV_ACQ_INIT, KVDRV_ERR_DRIVER_TEXT);
    Answer(1);
    d.Click(IDC_RTE_CAL_NEW);
    EXPECT_EQ(Boxes(), (Texts{kDeviceSetup}));
    // Takes the planted failure away, so that the same button gets past the device check on the
    // second try.
    simdriver::Reset();
    uitest::OnDialog(IDD_CALIBRATION_ONLINE, [](uitest::DialogDriver& c) {
      c.SetText(IDC_CAL_FILENAME, "Neu1");
      c.Click(IDC_CAL_SAVE);
    });
    d.Click(IDC_RTE_CAL_NEW);
    EXPECT_EQ(d.Items(IDC_RTE_CAL_LIST), (std::vector<CString>{"ALPHA", "Neu1"}));
    EXPECT_EQ(d.Selection(IDC_RTE_CAL_LIST), 1);
    EXPECT_STREQ(t->GetCalibrationFileName(), "Neu1.SIG");
    // Each sub-dialog's OK marks the template modified.
    d.Click(IDC_RTE_PHOTIC);
    d.Click(IDC_RTE_BIOCAL);
    for (int id : {IDC_RTE_ANNOTATIONS, IDC_RTE_PHOTIC_SETUP, IDC_RTE_BIOCAL_SETUP})
      d.Click(id);
    EXPECT_EQ(editor.IsModified(), 1);
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecTemplateEdit, EachSubDialogMarksTheTemplateModifiedOnlyOnOk) {
  m_db.Add(Set("Set1"));
  const struct {
    int button;
    UINT dialog;
  } commands[] = {{IDC_RTE_ANNOTATIONS, IDD_ANNOTATION_SETUP},
                  {IDC_RTE_PHOTIC_SETUP, IDD_STIMULI_PROTOCOL},
                  {IDC_RTE_BIOCAL_SETUP, IDD_BIOCALIBRATION},
                  {IDC_RTE_EVENTS, IDD_EVENT_GROUPS_DLG}};
  for (const auto& c : commands) {
    for (INT_PTR answer : {IDCANCEL, IDOK}) {
      SCOPED_TRACE(std::to_string(c.button) + (answer == IDOK ? " OK" : " Cancel"));
      auto t = Template("Night1", 0);
      // The photic and biocalibration set-up buttons follow these flags. With the flags off,
      // clicking them would open nothing.
      t->SetPhoticOn(1);
      t->SetBioCalibrationOn(1);
      bool opened = false;
      uitest::OnDialog(c.dialog, [&](uitest::DialogDriver& sub) {
        opened = true;
        sub.End(answer);
      });
      RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
        EXPECT_EQ(editor.IsModified(), 0);
        d.Click(c.button);
        EXPECT_EQ(editor.IsModified(), answer == IDOK ? 1 : 0);
        d.Click(IDCANCEL);
      });
      // Guards the Cancel rounds: an unmodified template is also what one would see if the button
      // had opened no dialog.
      EXPECT_TRUE(opened);
      // Drops a script that was not used, so it cannot answer a dialog in a later round.
      uitest::ClearScripts();
    }
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecTemplateEdit, OkAsksAboutReadyInactiveProcessorsAndReportsFilesItCannotWrite) {
  m_env.Scripted(0, "Eeg", 1);
  m_db.Add(Set("Set1"));
  auto t = Template("Night1", 0);
  // Folders stand where the template and its group file would be written.
  std::filesystem::create_directory(m_templates + "Night1.TEM");
  std::filesystem::create_directory(m_templates + "Night1.GRF");
  const char* const readyInactive = "Achtung!\n\nEinige Analysen sind bereit aber nicht aktiv\n und werden daher nicht "
                                    "benutzt werden.\nM\xF6" "chten sie trotzdem fortfahren?";
  const INT_PTR result = RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
    CStatusGroup* group = grouptest::NewCoughGroup();
    group->SetGroupChannelAndType("C3-A2", 0);
    // The editor writes a group file only when it has groups, so one is added to reach the failing
    // write.
    editor.GetEventGroups().Add(group);
    // No keeps the editor open and writes nothing.
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDOK);
    const std::vector<uitest::ShownMessageBox> asked = uitest::TakeMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_STREQ(asked[0].caption, "Analysen");
    EXPECT_STREQ(asked[0].text, readyInactive);
    // The mask leaves the button kind and drops the icon bits, so the check does not depend on the
    // icon.
    EXPECT_EQ(asked[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_FALSE(std::filesystem::exists(m_templates + "Night1.MTG"));
    // Yes goes on: the group file cannot be written, nor the template, which cancels the editor.
    uitest::AnswerMessageBox(IDYES);
    // After the Yes, two plain messages are due, one for the group file and one for the template.
    Answer(2);
    d.Click(IDOK);
  });
  // OK was clicked, yet the editor reports IDCANCEL, so a caller can tell that nothing was saved
  // as the template.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Boxes(), (Texts{readyInactive, "GRF Datei kann nicht gespeichert werden.",
                            "Die Vorlage konnte nicht gespeichert werden."}));
  // The electrode-set file has no folder in its way and is written although the other two writes
  // fail.
  EXPECT_TRUE(std::filesystem::exists(m_templates + "Night1.MTG"));
  // The folders are empty, so remove can delete them; left in place they would make saving
  // "Night1" fail in later tests.
  std::filesystem::remove(m_templates + "Night1.TEM");
  std::filesystem::remove(m_templates + "Night1.GRF");
}

// ---------------------------------------------------------------------------------------------------------
// Event groups and files

TEST_F(RecTemplateEdit, GroupFilesTakeTheWholeBaseNameAndAGroupWithoutItsChannelIsAskedAbout) {
  const std::string folder = KvtGetUserPath();
  // Only a ".TEM" ending is taken off, in either case, and the rest keeps its spelling. "EEG.v2"
  // has a dot but no such ending, so it becomes "EEG.v2.GRF". Cutting at the last dot would send
  // "EEG.v2" and "EEG.v3" to the same "EEG.GRF".
  EXPECT_EQ(std::string(CRecTemplateEditDialog::GrfPath("DEFAULT.TEM")), folder + "DEFAULT.GRF");
  EXPECT_EQ(std::string(CRecTemplateEditDialog::MtgPath("default.tem")), folder + "default.MTG");
  EXPECT_EQ(std::string(CRecTemplateEditDialog::GrfPath("EEG.v2")), folder + "EEG.v2.GRF");
  m_db.Add(Set("Set1"));
  // Copies the set's first recording montage under the name "Ohne", which becomes entry 1.
  // Deleting its first channel then leaves it without "C3-A2", the channel the event group is tied
  // to.
  static_cast<CPhysicalMontage*>(m_db[0])->ImportRecordingMontage(
      static_cast<CPhysicalMontage*>(m_db[0])->GetRecordingMontageAt(0), "Ohne", 0);
  CRecordingMontage* other = static_cast<CPhysicalMontage*>(m_db[0])->GetRecordingMontageAt(1);
  other->DeleteChannel(0);
  for (const char* name : {"EEG.v2", "EEG.v3"}) {
    SCOPED_TRACE(name);
    auto t = Template(name, 0);
    ASSERT_TRUE(t->SaveToDisk());
    RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
      CStatusGroup* group = grouptest::NewCoughGroup();
      group->SetGroupName((std::string("Gruppe ") + name).c_str());
      group->SetGroupChannelAndType("C3-A2", 0);
      editor.GetEventGroups().Add(group);
      // "Ohne" lacks the group's channel: No puts "Mtg" back, Yes drops the group.
      uitest::AnswerMessageBox(IDNO);
      d.Select(IDC_RTE_REC_MONTAGES, 1);
      EXPECT_EQ(d.Selection(IDC_RTE_REC_MONTAGES), 0);
      EXPECT_STREQ(t->GetRecordingMontage(), "Mtg");
      ASSERT_EQ(uitest::TakeMessageBoxes().size(), 1u);
      // The group is still there after the No, so OK writes it to the template's own group file.
      d.Click(IDOK);
    });
    EXPECT_TRUE(std::filesystem::exists(m_templates + name + ".GRF"));
  }
  // Two group files apart; each reads back its own group.
  for (const char* name : {"EEG.v2", "EEG.v3"}) {
    CObArray groups;
    CGroupTemplate file((m_templates + name + ".GRF").c_str());
    ASSERT_EQ(file.LoadGroups(&groups), 1);
    ASSERT_EQ(groups.GetSize(), 1);
    EXPECT_EQ(std::string(static_cast<CStatusGroup*>(groups[0])->GetGroupName()), std::string("Gruppe ") + name);
    // LoadGroups creates the objects and leaves them to the caller, and the array does not free
    // them.
    delete groups[0];
  }
  auto t = Template("EEG.v2", 0);
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
    // The script added no group this time: the editor read it from the template's group file when
    // it opened.
    EXPECT_EQ(editor.GetEventGroups().GetSize(), 1);
    uitest::AnswerMessageBox(IDYES);
    d.Select(IDC_RTE_REC_MONTAGES, 1);
    EXPECT_STREQ(t->GetRecordingMontage(), "Ohne");
    EXPECT_EQ(editor.GetEventGroups().GetSize(), 0);
    d.Click(IDOK);
  });
  // Saving without groups also removes the file of an earlier save. Otherwise the dropped group
  // would come back the next time the template is opened.
  EXPECT_FALSE(std::filesystem::exists(m_templates + "EEG.v2.GRF"));
  EXPECT_EQ(Boxes().size(), 1u);
  // A channel that only a reformatted montage of "Ohne" has is enough: nothing is asked, the group stays.
  CReformatedMontage* extra = other->CreateReformatedMontage();
  extra->SetMontageName("Extra");
  ASSERT_EQ(extra->AddChannel("C3-A2", "O1*2", 0), 1);
  // "EEG.v3" still has its group file from the first loop, which supplies the group for this last
  // check.
  auto v3 = Template("EEG.v3", 0);
  RunEditor(*v3, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
    ASSERT_EQ(editor.GetEventGroups().GetSize(), 1);
    d.Select(IDC_RTE_REC_MONTAGES, 1);
    EXPECT_STREQ(v3->GetRecordingMontage(), "Ohne");
    EXPECT_EQ(editor.GetEventGroups().GetSize(), 1);
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(Boxes().empty());
}

// ---------------------------------------------------------------------------------------------------------
// Montages

TEST_F(RecTemplateEdit, MontageListsChooseTheLaterCompatibleSetOrTheFirstDatabaseSet) {
  // Two sets of the same name are both compatible with the template's "Set1" and "Mtg". The editor
  // picks the later one, which is why entry 1 is expected.
  m_db.Add(Set("Set1"));
  m_db.Add(Set("Set1"));
  m_db.Add(Set("Set2", "Andere"));
  m_pt.Add(Set("Pat"));
  auto t = Template("Night1", 0);
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
    EXPECT_EQ(d.Selection(IDC_RTE_DB_SETS), 1);
    EXPECT_EQ(d.Selection(IDC_RTE_PT_SETS), -1);
    EXPECT_EQ(d.Items(IDC_RTE_REC_MONTAGES), (std::vector<CString>{"Mtg"}));
    d.Select(IDC_RTE_PT_SETS, 0);
    EXPECT_EQ(d.Selection(IDC_RTE_DB_SETS), -1);
    EXPECT_EQ(t->IsGlobalPhysicalMontage(), 0);
    EXPECT_STREQ(t->GetPhysicalMontage(), "Pat");
    d.Select(IDC_RTE_DB_SETS, 2);
    EXPECT_EQ(d.Selection(IDC_RTE_PT_SETS), -1);
    EXPECT_EQ(d.Items(IDC_RTE_REC_MONTAGES), (std::vector<CString>{"Andere"}));
    EXPECT_STREQ(t->GetRecordingMontage(), "Andere");
    EXPECT_EQ(t->IsGlobalPhysicalMontage(), 1);
    d.Click(IDCANCEL);
  });
  // No set is called "Fremd", so the editor falls back to the first database set, entry 0, and
  // writes that set's name into the template. Here the first of the two equal names wins, unlike
  // in the search for a match.
  auto none = Template("Night1", 0, "Fremd");
  RunEditor(*none, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
    EXPECT_EQ(d.Selection(IDC_RTE_DB_SETS), 0);
    EXPECT_STREQ(none->GetPhysicalMontage(), "Set1");
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecTemplateEdit, WithoutTheCatalogueTheSetComesFromTheMtgFile) {
  // A missing file and one holding another class's object: one message, empty lists.
  {
    // Writes a valid archive whose object is a status group, so the file opens and reads without
    // trouble and it is the class check that must reject it.
    CFile other((m_templates + "Night1.MTG").c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&other, CArchive::store);
    CStatusGroup group;
    ar.WriteObject(&group);
    ar.Close();
  }
  // The order matters: the first round needs the file with the wrong object, and the second
  // deletes it. Both must end in the same messages.
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    if (!present) std::filesystem::remove(m_templates + "Night1.MTG");
    auto t = Template("Night1", 0);
    // One answer for each of the three messages listed below, which come up over the opening, the
    // direct GetValues call and the OK.
    Answer(3);
    RunEditor(
        *t,
        [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
          EXPECT_TRUE(d.Items(IDC_RTE_REC_MONTAGES).empty());
          EXPECT_FALSE(d.IsEnabled(IDC_RTE_REC_EDIT));
          EXPECT_TRUE(d.IsVisible(IDC_RTE_SET_EDIT));
          EXPECT_FALSE(d.IsVisible(IDC_RTE_PT_SETS));
          EXPECT_EQ(editor.GetValues(), 0u);
          d.Click(IDOK);
          d.Click(IDCANCEL);
        },
        0, 1);
    EXPECT_EQ(Boxes(), (Texts{"Die .MTG Datei f\xFCr Keine-Datenbank Aufzeichnungen \nkann nicht gefunden werden",
                              "Keine Analyseeinstellungen vorhanden.",
                              "Es wurde keine Elektrodenanordnung oder keine Montage gew\xE4hlt."}));
  }
  // With a set: shown by name, its montage named like the template's chosen; OK writes it back.
  std::unique_ptr<CPhysicalMontage> set(Set("Eigen", "Erste"));
  set->ImportRecordingMontage(set->GetRecordingMontageAt(0), "Zweite", 0);
  {
    CFile file((m_templates + "Night1.MTG").c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(set.get());
    ar.Close();
  }
  auto t = Template("Night1", 0, "Eigen", "Zweite");
  RunEditor(
      *t,
      [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
        EXPECT_STREQ(d.Text(IDC_RTE_SET_NAME), "Eigen");
        EXPECT_EQ(d.Selection(IDC_RTE_REC_MONTAGES), 1);
        EXPECT_TRUE(d.IsEnabled(IDC_RTE_REC_EDIT));
        // A recording montage created and its editor cancelled: the set stays, the template counts as changed.
        EXPECT_EQ(editor.IsModified(), 0);
        bool created = false;
        uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [&](uitest::DialogDriver& montage) {
          created = true;
          montage.End(IDCANCEL);
        });
        // The new montage lives only as long as its editor is not cancelled: the list is back to
        // two entries. Even so the editor counts as modified.
        d.Click(IDC_RTE_REC_CREATE);
        EXPECT_TRUE(created);
        EXPECT_EQ(d.Items(IDC_RTE_REC_MONTAGES), (std::vector<CString>{"Erste", "Zweite"}));
        EXPECT_EQ(editor.IsModified(), 1);
        d.Click(IDOK);
      },
      0, 1);
  CFile file((m_templates + "Night1.MTG").c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  std::unique_ptr<CObject> read(ar.ReadObject(nullptr));
  ASSERT_TRUE(read && read->IsKindOf(RUNTIME_CLASS(CPhysicalMontage)));
  // Equality with the untouched original shows that the cancelled montage left no trace in the
  // stored set.
  EXPECT_TRUE(*static_cast<CPhysicalMontage*>(read.get()) == *set);
  EXPECT_TRUE(Boxes().empty());
}

// Without the catalogue the .MTG file is the only copy of the template's electrode set: an OK that cannot
// write (a full disk) keeps the file it had.
TEST_F(RecTemplateEdit, WithoutTheCatalogueAFailedWriteKeepsTheMtgFile) {
  std::unique_ptr<CPhysicalMontage> set(Set("Eigen", "Erste"));
  {
    CFile file((m_templates + "Night1.MTG").c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(set.get());
    ar.Close();
  }
  const std::string before = testsupport::ReadBytes(m_templates + "Night1.MTG");
  // The limit used below is 64 bytes. The set's file must be longer than that, or the write would
  // fit and the failure would never happen.
  ASSERT_GT(before.size(), 64u);
  auto t = Template("Night1", 0, "Eigen", "Erste");
  Answer(1);
  EXPECT_EQ(RunEditor(
                *t,
                [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
                  // The limit applies while this object lives, which covers the OK and ends with
                  // the script, before the file is read again for the comparison.
                  testsupport::FileSizeLimit full(64);
                  ASSERT_TRUE(full.Active());
                  d.Click(IDOK);
                },
                0, 1),
            IDCANCEL);
  EXPECT_EQ(Boxes(), (Texts{"Die Vorlage konnte nicht gespeichert werden."}));
  EXPECT_EQ(testsupport::ReadBytes(m_templates + "Night1.MTG"), before);
}

// Without the catalogue, editing the set gives the template the set's last recording montage; "Editieren"
// then edits that one, the one the list shows, and a cancelled edit leaves the template on it.
TEST_F(RecTemplateEdit, WithoutTheCatalogueTheMontageEditedIsTheOneTheSetEditLeftChosen) {
  std::unique_ptr<CPhysicalMontage> set(Set("Eigen", "Erste"));
  set->ImportRecordingMontage(set->GetRecordingMontageAt(0), "Zweite", 0);
  {
    CFile file((m_templates + "Night1.MTG").c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(set.get());
    ar.Close();
  }
  auto t = Template("Night1", 0, "Eigen", "Erste");
  RunEditor(
      *t,
      [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
        ASSERT_EQ(d.Selection(IDC_RTE_REC_MONTAGES), 0);
        // The set's editor is closed with OK and nothing changed. That alone moves the template
        // from "Erste" to "Zweite", the last recording montage, and the list's selection has to
        // move with it.
        uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [](uitest::DialogDriver& electrodes) { electrodes.End(IDOK); });
        d.Click(IDC_RTE_SET_EDIT);
        EXPECT_STREQ(t->GetRecordingMontage(), "Zweite");
        EXPECT_EQ(d.Selection(IDC_RTE_REC_MONTAGES), 1);
        CString edited;
        uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [&](uitest::DialogDriver& montage) {
          // Notes which montage the edit dialog really opened. The list's selection alone would
          // not show that the button and the list agree.
          edited = montage.Text(IDC_RECMTG_NAME);
          montage.End(IDCANCEL);
        });
        d.Click(IDC_RTE_REC_EDIT);
        EXPECT_STREQ(edited, "Zweite");
        EXPECT_STREQ(t->GetRecordingMontage(), "Zweite");
        EXPECT_EQ(d.Selection(IDC_RTE_REC_MONTAGES), 1);
        d.Click(IDCANCEL);
      },
      0, 1);
  EXPECT_TRUE(Boxes().empty());
}

// ---------------------------------------------------------------------------------------------------------
// Processors

TEST_F(RecTemplateEdit, TheKeyFilterOffersTheProcessorsOfTheMode) {
  m_env.Scripted(0, "Eeg", 1);
  m_env.Scripted(1, "Epilepsie", 2);
  m_env.Scripted(2, "Schlaf", 4);
  m_db.Add(Set("Set1"));
  // A processor is offered when its key shares a bit with the mode's mask. The keys are 1, 2 and
  // 4. 31 contains all three; 27 is 31 without 4 and drops "ID-Schlaf"; 29 is 31 without 2 and
  // drops "ID-Epilepsie".
  const struct {
    UINT mode;
    DWORD mask;
    std::vector<std::string> offered;
  } cases[] = {{0, 31, {"ID-Eeg", "ID-Epilepsie", "ID-Schlaf"}},
               {1, 27, {"ID-Eeg", "ID-Epilepsie"}},
               {2, 27, {"ID-Eeg", "ID-Epilepsie"}},
               {3, 29, {"ID-Eeg", "ID-Schlaf"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto t = Template("Night1", c.mode);
    RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
      EXPECT_EQ(t->GetFilterKey(), c.mask);
      CProcessorManagerKeyFilteringAdapter* adapter = editor.GetProcessorAdapter();
      ASSERT_NE(adapter, nullptr);
      std::vector<std::string> offered;
      // The adapter counts and numbers the processors that pass the filter, so its indices are not
      // those of the host. In mode 3, entry 1 is "ID-Schlaf", which was scripted at 2.
      for (UINT i = 0; i < adapter->GetNumProcessors(); ++i) {
        CString name;
        adapter->GetIDAt(i, &name, nullptr, nullptr, nullptr);
        offered.emplace_back(name.GetString());
      }
      EXPECT_EQ(offered, c.offered);
      // Mode 1 does not fill its (hidden) list; the others show a row per processor.
      EXPECT_EQ(d.Items(IDC_RTE_PROCESSORS).size(), c.mode == 1 ? 0u : c.offered.size());
      if (c.mode != 1) {
        CRecProcListBox& list = editor.GetProcessorList();
        ASSERT_EQ(list.GetNumColumnPositions(), c.mode == 3 ? 5 : 6);
        // The cast turns the value for "no such column" into -1, which is what the layout without
        // a DV column must report.
        EXPECT_EQ(static_cast<int>(list.GetDVIndex()), c.mode == 3 ? -1 : 2);
        // Widths in average characters: state 11, name 40, DV 4 (not in the sleep layout), montage 15,
        // general settings 26 (the last, additional parameters, ends nowhere); the list keeps two characters
        // between columns.
        const std::vector<int> widths = c.mode == 3 ? std::vector<int>{11, 40, 15, 26} : std::vector<int>{11, 40, 4, 15, 26};
        // The first column is 11 + 2 characters wide, so its width divided by 13 gives the width
        // of one character. If that is 7 pixels, the first column spans 91 and the name column (40
        // + 2) * 7 = 294. Measuring it this way keeps the test independent of the font.
        const int character = (list.GetColumnPosition(1) - list.GetColumnPosition(0)) / (11 + 2);
        EXPECT_GT(character, 0);
        for (size_t k = 0; k < widths.size(); ++k)
          EXPECT_EQ(list.GetColumnPosition(static_cast<int>(k) + 1) - list.GetColumnPosition(static_cast<int>(k)),
                    (widths[k] + 2) * character)
              << k;
      }
      uitest::AnswerMessageBox(IDYES);
      d.Click(IDOK);
    });
    // The processors as the host holds them are stored: all inactive.
    EXPECT_EQ(t->GetNumProcessors(), c.offered.size());
    // Empties the record of boxes, so the question about inactive processors does not spill into
    // the next mode.
    uitest::TakeMessageBoxes();
  }
}

TEST_F(RecTemplateEdit, ClearingAndVideoOffResetTheProcessorParameters) {
  m_env.ScriptedWithFiles(0, "Alpha", true, true, false, true);
  m_env.ScriptedWithFiles(1, "Beta", false, false, false, false);
  m_db.Add(Set("Set1"));
  auto t = Template("Night1", 0);
  t->SetDVEnabled(1);
  t->AddProcessor("ID-Alpha", 1, "Mtg", "", "", 1);
  t->AddProcessor("ID-Beta", 1, "", "", "", 1);
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
    CProcessorManagerKeyFilteringAdapter* adapter = editor.GetProcessorAdapter();
    CRecProcListBox& list = editor.GetProcessorList();
    // The columns are separated by tabs: state, name, DV, montage, general settings and additional
    // parameters. The last two are empty here, hence the trailing tabs.
    EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tAn\tMtg\t\t"));
    // "DV aktivieren" off: every DV parameter 0, "Aus" for the video processor; on again restores none.
    d.Click(IDC_RTE_DV_ENABLE);
    EXPECT_EQ(t->GetDVEnabled(), 0);
    EXPECT_FALSE(d.IsEnabled(IDC_RTE_DV_CONTINUOUS));
    int video = 1;
    adapter->GetParamAt(0, nullptr, nullptr, nullptr, nullptr, &video);
    EXPECT_EQ(video, 0);
    EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tAus\tMtg\t\t"));
    // "N/A" stands for a processor that has no video at all. Its text does not change with the DV
    // box, although the template gave it a video flag of 1.
    EXPECT_EQ(list.GetTextAt(1), CString("Bereit\tID-Beta\tN/A\t\t\t"));
    d.Click(IDC_RTE_DV_ENABLE);
    adapter->GetParamAt(0, nullptr, nullptr, nullptr, nullptr, &video);
    EXPECT_EQ(video, 0);
    // Clearing asks, and Yes empties the parameters and makes the processor inactive.
    d.Select(IDC_RTE_PROCESSORS, 0);
    EXPECT_TRUE(d.IsEnabled(IDC_RTE_PROC_CLEAR));
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_RTE_PROC_CLEAR);
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].caption, "Warnung");
    EXPECT_STREQ(boxes[0].text, "M\xF6" "chten sie die Einstellungen f\xFCr diese Analyse wirklich l\xF6schen?");
    CString montage;
    adapter->GetParamAt(0, &montage, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(montage.IsEmpty());
    EXPECT_EQ(adapter->GetActiveAt(0), 0);
    EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tAus\t\t\t"));
    // Clearing also removes the row's selection, and with no row selected the button has nothing
    // to act on.
    EXPECT_FALSE(d.IsEnabled(IDC_RTE_PROC_CLEAR));
    EXPECT_EQ(d.Selection(IDC_RTE_PROCESSORS), -1);
    // A processor without video shows "N/A" once cleared.
    d.Select(IDC_RTE_PROCESSORS, 1);
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_RTE_PROC_CLEAR);
    EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u);
    EXPECT_EQ(list.GetTextAt(1), CString("Bereit\tID-Beta\tN/A\t\t\t"));
    EXPECT_EQ(adapter->GetActiveAt(1), 0);
    // Without the catalogue's rights object the set-up is refused.
    d.Select(IDC_RTE_PROCESSORS, 1);
    EXPECT_TRUE(d.IsEnabled(IDC_RTE_PROC_SETUP));
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_RTE_PROC_SETUP);
    const std::vector<uitest::ShownMessageBox> refused = uitest::TakeMessageBoxes();
    ASSERT_EQ(refused.size(), 1u);
    // The whole type is compared, so the refusal must be a plain error box with OK and no further
    // flags.
    EXPECT_EQ(refused[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_STREQ(refused[0].text, kNoRight);
    d.Click(IDCANCEL);
  });
}

// The check mark of a processor's row is its active flag, also when Space changes it on the selected row,
// which selects nothing anew; OK stores what the marks show.
TEST_F(RecTemplateEdit, TheCheckMarksSpaceChangesAreWhatOkStores) {
  m_env.Scripted(0, "Eeg", 1);
  m_env.Scripted(1, "Epilepsie", 2);
  m_db.Add(Set("Set1"));
  auto t = Template("Night1", 0);
  // One processor starts active and the other inactive, so the same key press is tested in both
  // directions: row 0 goes from 1 to 0 and row 1 from 0 to 1.
  t->AddProcessor("ID-Eeg", 1, "", "", "", 0);
  t->AddProcessor("ID-Epilepsie", 0, "", "", "", 0);
  EXPECT_EQ(RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
              CRecProcListBox& list = editor.GetProcessorList();
              ASSERT_EQ(list.GetCheck(0), 1);
              for (int row : {0, 1}) {
                d.Select(IDC_RTE_PROCESSORS, row);
                // The key is sent to the list itself, which needs the focus to treat Space as a
                // change of the mark.
                list.SetFocus();
                uitest::TypeKey(list.GetSafeHwnd(), VK_SPACE, " ");
              }
              EXPECT_EQ(list.GetCheck(0), 0);
              EXPECT_EQ(list.GetCheck(1), 1);
              // Yes is queued for the questions OK may raise, such as the one about a ready
              // processor that is not active. Which boxes appear is not the subject here, so they
              // are discarded afterwards.
              for (int i = 0; i < 3; ++i) uitest::AnswerMessageBox(IDYES);
              d.Click(IDOK);
            }),
            IDOK);
  uitest::TakeMessageBoxes();
  for (const auto& [name, active] : {std::pair{"ID-Eeg", 0}, std::pair{"ID-Epilepsie", 1}}) {
    // -1 is neither of the two flag values, so a processor that was not stored cannot pass for an
    // inactive one.
    int stored = -1, video = 0;
    CString montage, general, additional;
    t->GetParameter(name, stored, montage, general, additional, video);
    EXPECT_EQ(stored, active) << name;
  }
}

// Without the catalogue, a processor that needs it loses the mark the user gave it, and with the mark its
// active flag: OK neither refuses it as active nor stores it so.
TEST_F(RecTemplateEdit, AProcessorRefusedWithoutTheCatalogueStaysInactive) {
  m_env.ScriptedWithFiles(0, "Alpha", false, false, true);
  std::unique_ptr<CPhysicalMontage> set(Set("Set1"));
  {
    // Without the catalogue the editor takes its set from this file, so one must exist for OK to
    // get as far as the processors.
    CFile file((m_templates + "Night1.MTG").c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(set.get());
    ar.Close();
  }
  auto t = Template("Night1", 0);
  t->AddProcessor("ID-Alpha", 0, "", "", "", 0);
  EXPECT_EQ(RunEditor(
                *t,
                [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
                  CRecProcListBox& list = editor.GetProcessorList();
                  CRect row;
                  list.GetItemRect(0, &row);
                  uitest::AnswerMessageBox(IDOK);
                  // Three pixels in from the row's left edge lies the check mark, so this click
                  // tries to set the mark and does not merely select the row.
                  uitest::Click(list.GetSafeHwnd(), CPoint(row.left + 3, row.CenterPoint().y));
                  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
                            std::vector<std::string>{
                                "Dieser Prozessor kann nicht in einer Aufzeichnung ohne Datenbank verwendet werden."});
                  EXPECT_EQ(list.GetCheck(0), 0);
                  // The mark and the adapter's flag are checked separately, because OK works from
                  // the flag: a mark taken back alone would still store the processor as active.
                  EXPECT_EQ(editor.GetProcessorAdapter()->GetActiveAt(0), 0);
                  uitest::AnswerMessageBox(IDYES);
                  d.Click(IDOK);
                },
                0, 1),
            IDOK);
  // Only the question about a ready processor that is not active.
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].caption, "Analysen");
  int active = -1, video = 0;
  CString montage, general, additional;
  t->GetParameter("ID-Alpha", active, montage, general, additional, video);
  EXPECT_EQ(active, 0);
}

TEST_F(RecTemplateEdit, HelpAndTheViewerOpenFromTheEditor) {
  m_db.Add(Set("Set1"));
  auto t = Template("Night1", 0);
  // The help map gets two entries for the same dialog, one general (77) and one carrying the
  // program's name (78). The context of 78 expected below shows that the program's own entry goes
  // first.
  wbtest::HelpRecorder help("x HS_IDD_RECORDING_SESSION_DIALOG 77\nx HS_" + wbtest::HelpRecorder::ProgramName() +
                            "_IDD_RECORDING_SESSION_DIALOG 78\n");
  bool viewed = false;
  uitest::OnDialog(IDD_VIEW_TEMPLATE, [&](uitest::DialogDriver& v) {
    viewed = true;
    v.End(IDCANCEL);
  });
  RunEditor(*t, [&](uitest::DialogDriver& d, CRecTemplateEditDialog&) {
    d.Click(IDC_RTE_HELP);
    d.Click(IDC_RTE_VIEW);
    // The viewer and the help leave the editor open, so the script still has to close it.
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(help.Count(), 1);
  EXPECT_EQ(help.Context(), 78u);
  EXPECT_TRUE(viewed);
}

}  // namespace
