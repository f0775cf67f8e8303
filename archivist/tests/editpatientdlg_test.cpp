// The patient editor driven as the user would: a new patient with its default folder, loading an existing
// patient instead, registering a recording's patient (with and without a catalogue, and with a folder the
// catalogue refuses), heights and weights in both unit systems, birth dates, long texts, changed names,
// user fields from the catalogue and from the database-less file, locks, read-only showing and the doctor;
// several patients at once: mixed values, the replace question, its colours and the writing into every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/patient/editpatientdlg.h"
#include "archivist/staff/selectstaffdlg.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "prompter/kvmsgbox.h"

namespace {

using namespace patientdlg;

constexpr char kBirthDateEmptyText[] = "Das Feld \"Geburtsdatum\" ist leer.";
constexpr char kIdTakenText[] =
    "Die Patienten-ID existiert bereits in der Datenbank!\nEine Patienten-ID kann nur einmal vergeben werden.";
constexpr char kLoadQuestion[] = "Dieser Patient existiert bereits. M\xF6" "chten sie die vorhandenen Daten laden?";
constexpr char kBirthRangeText[] = "Geburtsdatum muss zwischen 1900 und heutigem Datum liegen.";
constexpr char kBirthInvalidText[] = "Das Geburtsdatum ist ung\xFCltig.";
constexpr char kCutText[] = "Warnung!\nEinige Texteingaben sind zu lang\nund werden abgeschnitten.";
constexpr char kNamesText[] =
    "Ihre \xC4nderung(en) der Patienteninformation wird nicht in den zugeh\xF6rigen Signaldateien oder Berichten "
    "aktualisiert.\nSie k\xF6nnen die Information in den Berichten aber manuell \xE4ndern.";
constexpr char kNamesDbLessText[] =
    "Ihre \xC4nderung(en) der Patienteninformation werden nicht im Standard Log Bericht aktualisiert.\nSie k\xF6nnen "
    "den Standard Log Bericht aber nach der Registrierung manuell \xE4ndern.";

// The controls that only a patient with ID1 may fill (with a catalogue).
constexpr int kPersonal[] = {kId2,    kLastName,  kFirstName, kMale,    kFemale, kYear,    kMonth, kDay,
                             kAddress, kCity,     kState,     kCountry, kZip,    kPhoneHome, kPhoneWork, kHeightM,
                             kWeightKg, kComment, kDoctorName};


CWnd* PatientItem(uitest::DialogDriver& d, int id) { return CWnd::FromHandle(d.Handle())->GetDlgItem(id); }

// The focus moves from ID1 to ID2, as the user's Tab would.
void LeaveId1(uitest::DialogDriver& d) {
  PatientItem(d, kId1)->SetFocus();
  PatientItem(d, kId2)->SetFocus();
}

// A computer whose locale measures in metric or imperial units.
class UnitsComputer : public cattest::NamedComputer {
 public:
  bool metric = true;
  bool LocaleIsMetric() override { return metric; }
};

class PatientEditor : public cattest::EngineTest {
 protected:
  PatientEditor() : EngineTest("qm_patienteditor") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    platform::SetSystemInfo(&m_units);
    CreateTables();
    m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName, Status) "
                 "VALUES ('S1', 'A1', 'Berg', 'Anna', 'Active')");
    // Otto Alt, stored as the catalogue keeps a patient.
    m_db.Execute("INSERT INTO PatientInfo (DbObjId, PatientId1, LastName, FirstName, BirthDate, Sex, Height, Weight, "
                 "City, UserFieldP2) VALUES ('P1', 'X1', 'Alt', 'Otto', '1970-05-04', 'Female', 1.8034, 80.25, "
                 "'Ulm', 'abc')");
    DeleteFile(DbLessTitlesPath());
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    DeleteFile(DbLessTitlesPath());
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    uitest::ClearScripts();
    EngineTest::TearDown();
  }

  static CString DbLessTitlesPath() { return CString(KvtGetUserPath()) + kDbLessUserFieldsFile; }
  static void WriteDbLessTitles(const std::string& text) {
    std::string native;
    platform::NativePath(DbLessTitlesPath(), &native);
    testsupport::WriteBytes(native, text);
  }
  // The names of the patient's folders, sorted.
  std::vector<std::string> Folders(LPCSTR patientId) {
    CAdoRecordSet set(&m_db);
    set.SetFilter("[DbPatientId] = ?", {Ado::Value(patientId)});
    set.SetSort("FolderName");
    EXPECT_EQ(set.OpenSet("SELECT * FROM FolderInfo", nullptr), 1);
    std::vector<std::string> names;
    for (; !set.IsEOF(); set.MoveNext()) names.push_back(set.GetFieldAt("FolderName").GetString());
    return names;
  }
  // Edits Otto Alt with the script; the editor's result.
  int EditOtto(const uitest::DialogScript& script, int dbLess = 0, int readOnly = 0) {
    uitest::OnDialog(IDD_EDITPATIENT, script);
    CEditPatientDialog editor(&m_db, dbLess);
    CStringArray ids;
    ids.Add("P1");
    return editor.Edit(ids, readOnly);
  }

  UnitsComputer m_units;
};

TEST_P(PatientEditor, NewPatientNeedsId1AndLastNameAndGetsADefaultFolder) {
  uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Patientendaten");
    EXPECT_EQ(d.CheckState(kMale), BST_CHECKED);
    EXPECT_EQ(d.CheckState(kFemale), BST_UNCHECKED);
    for (int id : {kYear, kMonth, kDay, kHeightM, kWeightKg}) EXPECT_STREQ(d.Text(id), "") << id;
    EXPECT_TRUE(d.IsEnabled(kDoctorButton));
    // Each step: the text typed into ID1 or the last name; whether the personal fields and OK are enabled.
    const struct {
      int id;
      const char* text;
      bool fields, ok;
    } steps[] = {{kId1, "", false, false},       {kId1, "  ", false, false},     {kId1, " N1", true, false},
                 {kLastName, "Neu", true, true}, {kId1, "", false, false},       {kId1, "N1", true, true},
                 {kLastName, "", true, false},   {kLastName, "Neu", true, true}};
    for (const auto& step : steps) {
      SCOPED_TRACE(testing::Message() << step.id << " '" << step.text << "'");
      d.SetText(step.id, step.text);
      EXPECT_TRUE(d.IsEnabled(kId1));
      for (int id : kPersonal) EXPECT_EQ(d.IsEnabled(id), step.fields) << id;
      EXPECT_EQ(d.IsEnabled(IDOK), step.ok);
    }
    d.SetText(kFirstName, "Nina");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kBirthDateEmptyText});
  });
  CEditPatientDialog editor(&m_db, 0);
  EXPECT_EQ(editor.AddNew(), 1);
  const CString id = editor.GetEditPatient()->GetDbObjId();
  ASSERT_FALSE(id.IsEmpty());
  EXPECT_STREQ(Stored("PatientInfo", "PatientId1", id), "N1");
  EXPECT_STREQ(Stored("PatientInfo", "LastName", id), "Neu");
  EXPECT_STREQ(Stored("PatientInfo", "BirthDate", id), cszNoneBirthDate);
  EXPECT_STREQ(Stored("PatientInfo", "Sex", id), "Male");
  EXPECT_EQ(Folders(id), std::vector<std::string>{"<Default>"});

  // Cancelled, nothing is stored.
  uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
    d.SetText(kId1, "N2");
    d.SetText(kLastName, "Kurz");
    d.Click(IDCANCEL);
  });
  CEditPatientDialog cancelled(&m_db, 0);
  EXPECT_EQ(cancelled.AddNew(), 0);
  EXPECT_EQ(Rows("PatientInfo"), 2);
  EXPECT_EQ(Rows("FolderInfo"), 1);
}

TEST_P(PatientEditor, ExistingId1OffersToLoadThatPatient) {
  // No: the dialog stays, and OK refuses the id.
  uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
    d.SetText(kId1, "X1");
    uitest::AnswerMessageBox(IDNO);
    LeaveId1(d);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kLoadQuestion});
    d.SetText(kLastName, "Neu");
    d.SetText(kYear, "1980");
    d.SetText(kMonth, "1");
    d.SetText(kDay, "2");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kIdTakenText});
    d.Click(IDCANCEL);
  });
  CEditPatientDialog refused(&m_db, 0);
  EXPECT_EQ(refused.AddNew(), 0);

  // Yes: the dialog closes and opens again on Otto Alt, whose edit is AddNew's result.
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
      d.SetText(kId1, " X1");
      uitest::AnswerMessageBox(IDYES);
      LeaveId1(d);
      EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kLoadQuestion});
    });
    uitest::OnDialog(IDD_EDITPATIENT, [&](uitest::DialogDriver& d) {
      EXPECT_STREQ(d.Text(kLastName), "Alt");
      EXPECT_EQ(d.CheckState(kFemale), BST_CHECKED);
      d.SetText(kCity, button == IDOK ? "Bonn" : "Kiel");
      d.Click(button);
    });
    CEditPatientDialog loading(&m_db, 0);
    EXPECT_EQ(loading.AddNew(), button == IDOK ? 1 : 0);
    EXPECT_STREQ(loading.GetEditPatient()->GetDbObjId(), "P1");
    EXPECT_STREQ(Stored("PatientInfo", "City", "P1"), "Bonn");
  }
  EXPECT_EQ(Rows("PatientInfo"), 1);
}

TEST_P(PatientEditor, RegisteringARecordingsPatient) {
  m_db.Execute("INSERT INTO UserFields VALUES ('UserFieldP1', 'Station')");
  CPatient recorded;
  recorded.SetPatientId1("X1");
  recorded.SetLastName("Alt");
  recorded.SetBirthDate(CSDateTime(1970, 5, 4, 0, 0, 0, 0));
  recorded.SetUserFieldP1("vom Rekorder");

  // An ID1 in the catalogue is refused even when it was not changed.
  uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Text(kId1), "X1");
    EXPECT_STREQ(d.Text(kYear), "") << "the user types the birth date";
    EXPECT_STREQ(d.Text(kUserFieldValue), "") << "the recording's user fields are not taken";
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kIdTakenText});
    d.Click(IDCANCEL);
  });
  CEditPatientDialog taken(&m_db, 0);
  EXPECT_EQ(taken.AddNew(&recorded, "EEG", 0), 0);

  // A new ID1 with the folder EEG; the typed user field is stored too.
  recorded.SetPatientId1("R1");
  uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
    d.SetText(kYear, "1970");
    d.SetText(kMonth, "05");
    d.SetText(kDay, "04");
    d.SetText(kUserFieldValue, "Nord");
    d.Click(IDOK);
  });
  CEditPatientDialog registering(&m_db, 0);
  EXPECT_EQ(registering.AddNew(&recorded, "EEG", 0), 1);
  const CString id = registering.GetEditPatient()->GetDbObjId();
  EXPECT_STREQ(Stored("PatientInfo", "PatientId1", id), "R1");
  EXPECT_STREQ(Stored("PatientInfo", "BirthDate", id), "1970-05-04");
  EXPECT_STREQ(Stored("PatientInfo", "UserFieldP1", id), "Nord");
  EXPECT_EQ(Folders(id), (std::vector<std::string>{"<Default>", "EEG"}));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // The catalogue refuses the folder: neither patient nor folder is stored.
  if (OnPostgreSQL()) {
    ASSERT_TRUE(cattest::RunAsAdmin(m_cluster, m_engineDatabase,
                                    "CREATE FUNCTION refusefolders() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE "
                                    "EXCEPTION 'refused'; END$$; CREATE TRIGGER refusefolders BEFORE INSERT ON "
                                    "folderinfo FOR EACH ROW EXECUTE FUNCTION refusefolders()"));
  } else {
    m_db.Execute("CREATE TRIGGER RefuseFolders BEFORE INSERT ON FolderInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  recorded.SetPatientId1("R2");
  uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
    d.SetText(kYear, "1970");
    d.SetText(kMonth, "5");
    d.SetText(kDay, "4");
    // The catalogue's error and the record set's message.
    uitest::AnswerMessageBox(IDOK);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
  });
  CEditPatientDialog refused(&m_db, 0);
  EXPECT_EQ(refused.AddNew(&recorded, nullptr, 0), 0);
  const std::vector<std::string> errors = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].rfind("Kann nicht", 0), 0u) << errors[1];
  EXPECT_EQ(Rows("PatientInfo"), 2);
  EXPECT_EQ(Rows("FolderInfo"), 2);
}

TEST_P(PatientEditor, RegisteringWithoutCatalogueCopiesTheValuesBack) {
  WriteDbLessTitles("Station\r\n");
  CPatient recorded;
  recorded.SetPatientId1("X7");
  recorded.SetBirthDate(CSDateTime(1970, 5, 4, 0, 0, 0, 0));
  recorded.SetHeight(1.5, 1);
  recorded.SetUserFieldP1("Nord");
  uitest::OnDialog(IDD_EDITPATIENT, [](uitest::DialogDriver& d) {
    for (int id : {kId1, kId2, kLastName, kFirstName, kDoctorButton}) EXPECT_FALSE(d.IsEnabled(id)) << id;
    for (int id : {kCity, kYear, kHeightM, kComment, kUserFieldValue}) EXPECT_TRUE(d.IsEnabled(id)) << id;
    EXPECT_STREQ(d.Text(kYear), "1970");
    EXPECT_STREQ(d.Text(kUserFieldTitle), "Station");
    EXPECT_STREQ(d.Text(kUserFieldValue), "Nord");
    d.SetText(kCity, "Ulm");
    d.SetText(kHeightM, "1.62");
    d.SetText(kUserFieldValue, "S\xFC" "d");
    EXPECT_TRUE(d.IsEnabled(IDOK)) << "always, without a catalogue, even without a last name";
    d.Click(IDOK);
  });
  CEditPatientDialog editor(nullptr, 0);
  EXPECT_EQ(editor.AddNew(&recorded, "EEG", 0), 1);
  EXPECT_STREQ(recorded.GetCity(), "Ulm");
  EXPECT_NEAR(recorded.GetHeight(1), 1.62, 1e-9);
  EXPECT_STREQ(recorded.GetUserFieldP1(), "S\xFC" "d");
  EXPECT_STREQ(recorded.GetPatientId1(), "X7");
  EXPECT_STREQ(recorded.GetBirthDate().AsString(0x10), "1970-05-04");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(PatientEditor, HeightAndWeightAreShownInTheLocalesUnits) {
  const struct {
    bool metric;
    double height, weight;  // metres, kilograms
    std::vector<std::pair<int, const char*>> shown;
  } cases[] = {
      {true, 1.8, 80.3, {{kHeightM, "1.80"}, {kWeightKg, "80.30"}}},
      {true, 0, 0, {{kHeightM, ""}, {kWeightKg, ""}}},
      // 5.99 ft and 150.99 lb.
      {false, 5.99 * 0.3048, 150.99 * 0.45359237, {{kHeightFt, "5"}, {kHeightIn, "12"}, {kWeightLb, "150"}, {kWeightOz, "16"}}},
      {false, 0, 0, {{kHeightFt, ""}, {kHeightIn, ""}, {kWeightLb, ""}, {kWeightOz, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.metric << " " << c.height);
    m_units.metric = c.metric;
    CPatient recorded;
    recorded.SetHeight(c.height, 1);
    recorded.SetWeight(c.weight, 1);
    uitest::OnDialog(IDD_EDITPATIENT, [&](uitest::DialogDriver& d) {
      for (const auto& [id, text] : c.shown) EXPECT_STREQ(d.Text(id), text) << id;
      for (int id : {kHeightM, kHeightMUnit, kWeightKg, kWeightKgUnit}) EXPECT_EQ(d.IsVisible(id), c.metric) << id;
      for (int id : {kHeightFt, kHeightFtUnit, kHeightIn, kHeightInUnit, kWeightLb, kWeightLbUnit, kWeightOz,
                     kWeightOzUnit})
        EXPECT_EQ(d.IsVisible(id), !c.metric) << id;
      d.Click(IDCANCEL);
    });
    CEditPatientDialog editor(nullptr, 0);
    EXPECT_EQ(editor.AddNew(&recorded, nullptr, 0), 0);
  }
}

TEST_P(PatientEditor, HeightAndWeightLimits) {
  const struct {
    bool metric;
    std::vector<std::pair<int, const char*>> typed;
    const char* refusal;  // null: accepted
    double metres = 0, kilograms = 0;
  } cases[] = {
      {false, {{kHeightFt, "30"}, {kHeightIn, "1"}}, "Ung\xFCltige Gr\xF6\xDF" "e!\nG\xFCltige Werte sind 0 .. 30 ft."},
      {false, {{kHeightFt, "30"}, {kHeightIn, "0"}, {kWeightLb, "2000"}, {kWeightOz, "0"}}, nullptr, 9.144, 907.18474},
      {false, {{kWeightLb, "2000"}, {kWeightOz, "1"}},
       "Ung\xFCltiges Gewicht!\nG\xFCltige Werte sind 0 .. 2000 lb."},
      {true, {{kHeightM, "10.5"}, {kWeightKg, "1000.5"}},
       "Ung\xFCltige Gr\xF6\xDF" "e und Gewicht!\nErlaubte Gr\xF6\xDF" "en sind 0 .. 10 M.\nErlaubte Gewichte sind "
       "0 .. 1000 kg."},
      // A comma is no decimal point, whatever the locale writes.
      {true, {{kHeightM, "1,8"}, {kWeightKg, "75.5"}}, nullptr, 1, 75.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.front().second);
    m_units.metric = c.metric;
    EXPECT_EQ(EditOtto([&](uitest::DialogDriver& d) {
                for (const auto& [id, text] : c.typed) d.SetText(id, text);
                if (c.refusal) uitest::AnswerMessageBox(IDOK);
                d.Click(IDOK);
                if (!c.refusal) return;
                const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_STREQ(boxes[0].text, c.refusal);
                EXPECT_EQ(boxes[0].type & 0xF0u, UINT(MB_ICONERROR));
                d.Click(IDCANCEL);
              }),
              c.refusal ? 0 : 1);
    if (c.refusal) continue;
    EXPECT_NEAR(std::stod(Stored("PatientInfo", "Height", "P1").GetString()), c.metres, 1e-6);
    EXPECT_NEAR(std::stod(Stored("PatientInfo", "Weight", "P1").GetString()), c.kilograms, 1e-6);
    m_db.Execute("UPDATE PatientInfo SET Height = 1.8034, Weight = 80.25");
  }

  // Untouched, height and weight keep their stored values, which the edits show rounded.
  m_units.metric = true;
  EXPECT_EQ(EditOtto([](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Text(kHeightM), "1.80");
              d.SetText(kCity, "Bonn");
              d.Click(IDOK);
            }),
            1);
  EXPECT_STREQ(Stored("PatientInfo", "Height", "P1"), "1.8034");
  EXPECT_STREQ(Stored("PatientInfo", "Weight", "P1"), "80.25");
}

TEST_P(PatientEditor, BirthDateChecks) {
  const CSDateTime tomorrow = CSDateTime::GetTickCount() + CSTimeSpan(86400.0);
  const CString nextYear = CString(std::to_string(tomorrow.GetYear()).c_str());
  EXPECT_EQ(EditOtto([&](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Text(kYear), "1970");
              EXPECT_STREQ(d.Text(kMonth), "05");
              EXPECT_STREQ(d.Text(kDay), "04");
              const struct {
                CString year, month, day;
                const char* message;
              } refused[] = {{"1899", "12", "31", kBirthRangeText},
                             {nextYear, std::to_string(tomorrow.GetMonth()).c_str(),
                              std::to_string(tomorrow.GetDay()).c_str(), kBirthRangeText},
                             {"2005", "02", "30", kBirthInvalidText},
                             {"2005", "", "", kBirthInvalidText}};
              for (const auto& r : refused) {
                SCOPED_TRACE(r.year + "-" + r.month + "-" + r.day);
                d.SetText(kYear, r.year);
                d.SetText(kMonth, r.month);
                d.SetText(kDay, r.day);
                uitest::AnswerMessageBox(IDOK);
                d.Click(IDOK);
                EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{r.message});
                EXPECT_TRUE(IsWindow(d.Handle()));
              }
              d.SetText(kYear, "1900");
              d.SetText(kMonth, "1");
              d.SetText(kDay, "1");
              d.Click(IDOK);
            }),
            1);
  EXPECT_STREQ(Stored("PatientInfo", "BirthDate", "P1"), "1900-01-01");

  // No birth date: empty edits; left empty, a warning and the date of none.
  m_db.Execute("UPDATE PatientInfo SET BirthDate = '0001-01-01'");
  EXPECT_EQ(EditOtto([](uitest::DialogDriver& d) {
              for (int id : {kYear, kMonth, kDay}) EXPECT_STREQ(d.Text(id), "") << id;
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDOK);
              EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kBirthDateEmptyText});
            }),
            1);
  EXPECT_STREQ(Stored("PatientInfo", "BirthDate", "P1"), cszNoneBirthDate);
}

TEST_P(PatientEditor, LongTextsAndChangedNames) {
  m_db.Execute("UPDATE PatientInfo SET Comment = ?", 0, {Ado::Value(CString(std::string(64010, 'k').c_str()))});
  EXPECT_EQ(EditOtto([](uitest::DialogDriver& d) {
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDOK);
              EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kCutText});
            }),
            1);
  EXPECT_EQ(Stored("PatientInfo", "Comment", "P1").GetLength(), 64000);

  // Each case: the names typed, the database-less flag and the message.
  const struct {
    const char* lastName;
    const char* firstName;
    int dbLess;
    const char* message;
  } cases[] = {{"Alt", "Otto", 0, nullptr},
               {"alt", "Otto", 0, kNamesText},
               {"Alt", "Ottokar", 1, kNamesDbLessText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lastName << " " << c.firstName);
    m_db.Execute("UPDATE PatientInfo SET LastName = 'Alt', FirstName = 'Otto'");
    EXPECT_EQ(EditOtto(
                  [&](uitest::DialogDriver& d) {
                    d.SetText(kLastName, c.lastName);
                    d.SetText(kFirstName, c.firstName);
                    if (c.message) uitest::AnswerMessageBox(IDOK);
                    d.Click(IDOK);
                  },
                  c.dbLess),
              1);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_STREQ(Stored("PatientInfo", "FirstName", "P1"), c.firstName);
  }
}

TEST_P(PatientEditor, UserFieldsShowTheTitledFieldsPacked) {
  m_db.Execute("INSERT INTO UserFields VALUES ('UserFieldP2', 'Station'), ('UserFieldP5', 'Labor')");
  m_db.Execute("UPDATE PatientInfo SET UserFieldP5 = 'L1'");
  // Each case: what is typed into the two rows and what fields 2 and 5 then hold.
  const struct {
    const char* typed2;
    const char* typed5;
    const char* stored2;
    const char* stored5;
  } cases[] = {{"ABC", "l1", "abc", "L1"}, {"abd", "", "abd", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed2);
    EXPECT_EQ(EditOtto([&](uitest::DialogDriver& d) {
                EXPECT_STREQ(d.Text(kUserFieldTitle), "Station");
                EXPECT_STREQ(d.Text(kUserFieldTitle + 1), "Labor");
                for (int row = 2; row < kUserFields; ++row) {
                  EXPECT_STREQ(d.Text(kUserFieldTitle + row), "") << row;
                  EXPECT_STREQ(d.Text(kUserFieldValue + row), "") << row;
                  EXPECT_FALSE(d.IsEnabled(kUserFieldValue + row)) << row;
                }
                EXPECT_TRUE(d.IsEnabled(kUserFieldValue));
                EXPECT_TRUE(d.IsEnabled(kUserFieldValue + 1));
                d.SetText(kUserFieldValue, c.typed2);
                d.SetText(kUserFieldValue + 1, c.typed5);
                d.Click(IDOK);
              }),
              1);
    EXPECT_STREQ(Stored("PatientInfo", "UserFieldP2", "P1"), c.stored2);
    EXPECT_STREQ(Stored("PatientInfo", "UserFieldP5", "P1"), c.stored5);
  }

  // The database-less file gives titles 1 to 3 from its three lines; fields 4 and 5 have none.
  WriteDbLessTitles("Station\r\nLabor\nZimmer\n");
  EXPECT_EQ(EditOtto(
                [](uitest::DialogDriver& d) {
                  const char* const titles[] = {"Station", "Labor", "Zimmer", "", ""};
                  for (int row = 0; row < kUserFields; ++row) {
                    EXPECT_STREQ(d.Text(kUserFieldTitle + row), titles[row]) << row;
                    EXPECT_EQ(d.IsEnabled(kUserFieldValue + row), row < 3) << row;
                  }
                  EXPECT_STREQ(d.Text(kUserFieldValue + 1), "abd");
                  d.Click(IDCANCEL);
                },
                1),
            0);
}

TEST_P(PatientEditor, EditLocksShowsReadOnlyAndChoosesTheDoctor) {
  RefusedLocksAtOnce();
  CStringArray none;
  CEditPatientDialog nothing(&m_db, 0);
  EXPECT_EQ(nothing.Edit(none, 0), 0);

  // Another connection holds the patient's lock: no dialog.
  {
    CKorvantaDatabase other;
    ASSERT_EQ(OpenEngineCatalogue(other), 1);
    CPatientSet held(&other);
    held.SetFilter("[DbObjId] = ?", {Ado::Value("P1")});
    ASSERT_EQ(held.OpenSet(), 1);
    ASSERT_EQ(held.LockEdit(0), 1);
    uitest::AnswerMessageBox(IDOK);
    CEditPatientDialog locked(&m_db, 0);
    CStringArray ids;
    ids.Add("P1");
    EXPECT_EQ(locked.Edit(ids, 0), 0);
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Fehler bei der Bearbeitunssperre", 0), 0u) << texts[0];
    held.UnlockEdit();
    held.Close();
  }

  EXPECT_EQ(EditOtto(
                [](uitest::DialogDriver& d) {
                  EXPECT_STREQ(d.Caption(), "Patientendaten (Schreibgesch\xFCtzt)");
                  EXPECT_STREQ(d.Text(kLastName), "Alt");
                  EXPECT_FALSE(d.IsEnabled(IDOK));
                  for (int id : {kId1, kLastName, kCity, kComment}) EXPECT_FALSE(d.IsEnabled(id)) << id;
                  d.Click(IDCANCEL);
                },
                0, 1),
            0);

  uitest::OnDialog(IDD_SELECTSTAFF, [](uitest::DialogDriver& d) {
    d.Select(IDC_SELECTSTAFF_LIST, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(EditOtto([](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Text(kDoctorName), "");
              d.Click(kDoctorButton);
              EXPECT_STREQ(d.Text(kDoctorName), "Anna Berg");
              d.Click(IDOK);
            }),
            1);
  EXPECT_STREQ(Stored("PatientInfo", "DbDoctor1Id", "P1"), "S1");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

CATTEST_ENGINES(PatientEditor);

// Several patients: P1 and P2 share the comment (in another case) and user field 5 "Labor"; user field 2
// "Station", the field 1 "Zimmer" and the doctor differ. P3 is a third patient with P2's values.
class SeveralPatients : public PatientEditor {
 protected:
  static constexpr char kMixed[] = "<Gemischte Daten>";
  static constexpr char kQuestion[] =
      "Die Werte f\xFCr die ausgew\xE4hlten Eintr\xE4ge sind unterschiedlich. Wollen Sie sie durch einen einzigen "
      "neuen Wert ersetzen?";
  void SetUp() override {
    PatientEditor::SetUp();
    if (!Ready()) return;
    m_db.Execute("INSERT INTO UserFields VALUES ('UserFieldP1', 'Zimmer'), ('UserFieldP2', 'Station'), "
                 "('UserFieldP5', 'Labor')");
    m_db.Execute("UPDATE PatientInfo SET Comment = 'abc', UserFieldP1 = 'Z1', UserFieldP5 = 'L1', DbDoctor1Id = 'S1'");
    m_db.Execute("INSERT INTO PatientInfo (DbObjId, PatientId1, LastName, City, Comment, UserFieldP1, UserFieldP2, "
                 "UserFieldP5) VALUES ('P2', 'X2', 'Berg', 'Kiel', 'ABC', 'Z2', 'xyz', 'l1'), "
                 "('P3', 'X3', 'Cron', 'Hof', 'ABC', 'Z2', 'xyz', 'l1')");
  }
  // Edits P1 to P3 with the script; the editor's result.
  int EditAll(const uitest::DialogScript& script, int readOnly = 0) {
    uitest::OnDialog(IDD_EDITPATIENT, script);
    CEditPatientDialog editor(&m_db, 0);
    CStringArray ids;
    for (const char* id : {"P1", "P2", "P3"}) ids.Add(id);
    return editor.Edit(ids, readOnly);
  }
  // The next replace question is answered with the button, after ticking its box when asked to; the texts
  // of the questions asked go to m_asked.
  void AnswerQuestion(int button, bool tick = false) {
    const CWinApp* app = AfxGetApp();
    uitest::OnDialogCaption(app && app->m_pszAppName ? app->m_pszAppName : "", [this, button, tick](uitest::DialogDriver& b) {
      m_asked.push_back(std::string(b.Text(101)));
      // The box may keep the state of its check box from an earlier box: it is set as the answer wants it.
      if ((b.CheckState(KVID_ASKAGAIN) == BST_CHECKED) != tick) b.Click(KVID_ASKAGAIN);
      b.Click(button);
    });
  }
  // The text colour and brush the dialog gives the control.
  static std::pair<COLORREF, HBRUSH> Colours(uitest::DialogDriver& d, int id) {
    CDC dc;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SetTextColor(RGB(1, 2, 3));
    const LRESULT brush = ::SendMessage(d.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.m_hDC),
                                        reinterpret_cast<LPARAM>(PatientItem(d, id)->m_hWnd));
    return {dc.GetTextColor(), reinterpret_cast<HBRUSH>(brush)};
  }
  static bool ShowsMixed(uitest::DialogDriver& d, int id) {
    const auto colours = Colours(d, id);
    return d.Text(id) == CString(kMixed) && colours.first == RGB(0, 0, 192) &&
           colours.second == static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  }
  // A key typed into the edit, as the user would.
  static void Type(uitest::DialogDriver& d, int id, UINT vk, LPCSTR text) {
    PatientItem(d, id)->SetFocus();
    uitest::TypeKey(PatientItem(d, id)->m_hWnd, vk, text);
  }
  std::vector<std::string> Column(LPCSTR column) {
    std::vector<std::string> values;
    for (const char* id : {"P1", "P2", "P3"}) values.push_back(Stored("PatientInfo", column, id).GetString());
    return values;
  }
  std::vector<std::string> m_asked;
};

TEST_P(SeveralPatients, ShowsCommonValuesAndMarksMixedOnesWithoutAsking) {
  EXPECT_EQ(EditAll([this](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Text(kComment), "abc");
              EXPECT_NE(Colours(d, kComment).first, RGB(0, 0, 192));
              EXPECT_NE(Colours(d, kComment).second, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
              EXPECT_TRUE(ShowsMixed(d, kUserFieldValue));      // Zimmer
              EXPECT_TRUE(ShowsMixed(d, kUserFieldValue + 1));  // Station
              EXPECT_STREQ(d.Text(kUserFieldValue + 2), "L1");  // Labor
              EXPECT_TRUE(ShowsMixed(d, kDoctorName));
              for (int id : {kId1, kId2, kLastName, kFirstName, kMale, kYear, kCity, kHeightM, kWeightKg})
                EXPECT_FALSE(d.IsEnabled(id)) << id;
              EXPECT_TRUE(d.IsEnabled(kComment));
              EXPECT_FALSE(d.IsEnabled(IDOK));
              // A change and its reverse leave the comment as it was: nothing to write.
              d.SetText(kComment, "abcd");
              d.SetText(kComment, "ABC");
              EXPECT_TRUE(d.IsEnabled(IDOK));
              d.Click(IDOK);
              EXPECT_TRUE(m_asked.empty());
            }),
            1);
  EXPECT_EQ(Column("Comment"), (std::vector<std::string>{"abc", "ABC", "ABC"}));
  EXPECT_EQ(Column("UserFieldP2"), (std::vector<std::string>{"abc", "xyz", "xyz"}));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(SeveralPatients, TypingIntoAMixedFieldAsksWhetherToReplace) {
  const std::vector<std::string> one{kQuestion};
  // No brings the placeholder back; Yes empties the edit, the typed character with it; left empty, the
  // field is written empty into every patient, and only that field.
  EXPECT_EQ(EditAll([&](uitest::DialogDriver& d) {
              AnswerQuestion(KVID_NO);
              Type(d, kUserFieldValue + 1, 'Q', "Q");
              EXPECT_EQ(m_asked, one);
              EXPECT_TRUE(ShowsMixed(d, kUserFieldValue + 1));
              AnswerQuestion(KVID_YES);
              Type(d, kUserFieldValue + 1, 'Q', "Q");
              EXPECT_EQ(m_asked.size(), 2u);
              EXPECT_STREQ(d.Text(kUserFieldValue + 1), "");
              // Accepted: typing goes on unasked.
              Type(d, kUserFieldValue + 1, 'W', "W");
              EXPECT_STREQ(d.Text(kUserFieldValue + 1), "W");
              d.SetText(kUserFieldValue + 1, "");
              EXPECT_EQ(m_asked.size(), 2u);
              d.Click(IDOK);
            }),
            1);
  EXPECT_EQ(Column("UserFieldP2"), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Column("UserFieldP1"), (std::vector<std::string>{"Z1", "Z2", "Z2"}));
  EXPECT_EQ(Column("Comment"), (std::vector<std::string>{"abc", "ABC", "ABC"}));
  EXPECT_EQ(Column("City"), (std::vector<std::string>{"Ulm", "Kiel", "Hof"}));
  EXPECT_EQ(Column("DbDoctor1Id"), (std::vector<std::string>{"S1", "", ""}));

  // No with the box ticked: the next mixed field takes the change unasked (its placeholder goes).
  m_db.Execute("UPDATE PatientInfo SET UserFieldP2 = 'xyz'");
  m_db.Execute("UPDATE PatientInfo SET UserFieldP2 = 'abc' WHERE DbObjId = 'P1'");
  m_asked.clear();
  EXPECT_EQ(EditAll([&](uitest::DialogDriver& d) {
              AnswerQuestion(KVID_NO, true);
              Type(d, kUserFieldValue, 'Q', "Q");
              EXPECT_TRUE(ShowsMixed(d, kUserFieldValue));
              Type(d, kUserFieldValue + 1, 'Q', "Q");
              EXPECT_STREQ(d.Text(kUserFieldValue + 1), "");
              d.SetText(kUserFieldValue + 1, "S9");
              d.Click(IDOK);
            }),
            1);
  EXPECT_EQ(m_asked, one);
  EXPECT_EQ(Column("UserFieldP2"), (std::vector<std::string>{"S9", "S9", "S9"}));
  EXPECT_EQ(Column("UserFieldP1"), (std::vector<std::string>{"Z1", "Z2", "Z2"}));
}

TEST_P(SeveralPatients, MixedDoctorIsAskedForAndALockedPatientKeepsItsValues) {
  RefusedLocksAtOnce();
  uitest::OnDialog(IDD_SELECTSTAFF, [&](uitest::DialogDriver& d) {
    m_asked.push_back("staff");
    EXPECT_EQ(d.Selection(IDC_SELECTSTAFF_LIST), -1);
    d.Select(IDC_SELECTSTAFF_LIST, 0);
    d.Click(IDOK);
  });
  CKorvantaDatabase other;
  ASSERT_EQ(OpenEngineCatalogue(other), 1);
  CPatientSet held(&other);
  held.SetFilter("[DbObjId] = ?", {Ado::Value("P3")});
  ASSERT_EQ(held.OpenSet(), 1);
  ASSERT_EQ(held.LockEdit(0), 1);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(EditAll([&](uitest::DialogDriver& d) {
              AnswerQuestion(KVID_YES);
              d.Click(kDoctorButton);
              EXPECT_EQ(m_asked, (std::vector<std::string>{kQuestion, "staff"}));
              EXPECT_STREQ(d.Text(kDoctorName), "Anna Berg");
              d.SetText(kComment, "neu");
              d.Click(IDOK);
            }),
            1);
  const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Fehler bei der Bearbeitunssperre", 0), 0u) << texts[0];
  held.UnlockEdit();
  held.Close();
  EXPECT_EQ(Column("DbDoctor1Id"), (std::vector<std::string>{"S1", "S1", ""}));
  EXPECT_EQ(Column("Comment"), (std::vector<std::string>{"neu", "neu", "ABC"}));
}

CATTEST_ENGINES(SeveralPatients);

}  // namespace
