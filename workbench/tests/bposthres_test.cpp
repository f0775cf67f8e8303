/*
 * Checks how the body-position thresholds are stored, loaded and edited. The static functions of
 * the dialog class build or open "bposthres.ini", find the model named in "hwsetup.ini" and append
 * five threshold texts to an array; the dialog shows such values, or those of a calibration, in
 * five edits. The tests write the two files into the fixture's folder, call the loaders or drive
 * the dialog by a script, and compare texts. Models are counted from 0 in the calls but from 1 in
 * the section names of the file, so model 2 is "Device3".
 */
#include "workbench/calibration/bposthresdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"
#include "dialogtest.h"
#include "testsupport/tempfolder.h"

namespace {

// Every list of five values in these tests has this order: supine, right, left, prone, upright.
const int kEdits[] = {IDC_BPOS_SUPINE, IDC_BPOS_RIGHT, IDC_BPOS_LEFT, IDC_BPOS_PRONE, IDC_BPOS_UPRIGHT};
const int kLabels[] = {IDC_BPOS_SUPINE_LABEL, IDC_BPOS_RIGHT_LABEL, IDC_BPOS_LEFT_LABEL, IDC_BPOS_PRONE_LABEL,
                       IDC_BPOS_UPRIGHT_LABEL};

using Values = std::vector<std::string>;

Values BposThresOf(const CStringArray& array) {
  Values values;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) values.emplace_back(array[i].GetString());
  return values;
}

// A calibration whose body-position entries have these identifiers and thresholds, in this order.
CCalibration WithPositions(const std::vector<std::pair<WORD, WORD>>& entries) {
  CCalibration calibration;
  // The array gets its size first, since the setters below write to existing places by index.
  calibration.SetBposArrSize(static_cast<UINT>(entries.size()));
  for (UINT i = 0; i < entries.size(); ++i) {
    calibration.SetBposUidAt(i, entries[i].first);
    calibration.SetBposThresAt(i, entries[i].second);
  }
  return calibration;
}

class BposThres : public wbtest::DialogTest {
 protected:
  std::string Local(const char* name) const { return m_templates + name; }
  // Goes by the user path the program itself uses, while Local goes by the fixture's folder. Tests
  // write through one and read through the other, so both have to name the same folder.
  static CString SuitePath(const char* name) { return CString(KvtGetUserPath()) + name; }
  void WriteFile(const char* name, const std::string& bytes) const { testsupport::WriteBytes(Local(name), bytes); }
  // Replaces the whole hardware profile, so the model is afterwards its only entry.
  void ChooseSensor(const std::string& model) const {
    WriteFile("hwsetup.ini", "[Device Information]\r\nBpos Device=" + model + "\r\n");
  }
  // A key of the thresholds file as it stands on disk.
  static std::string ReadThres(const char* section, const char* key) {
    // A file that does not open and a key that is absent give different marks, so a failed
    // comparison tells which of the two happened.
    CFileProfile profile;
    if (!profile.Open(SuitePath("bposthres.ini"), 1)) return "<no file>";
    CString value;
    if (!profile.Read(section, key, value)) value = "<missing>";
    profile.Close();
    return value.GetString();
  }
  static INT_PTR Run(CBposThresDlg& dialog, const std::function<void(uitest::DialogDriver&)>& script) {
    // The qualified name is needed: the two-argument Run of this class hides the one of the base.
    return DialogTest::Run(dialog, IDD_BPOS_THRES, script);
  }
  static Values Shown(uitest::DialogDriver& driver) {
    Values values;
    for (int id : kEdits) values.emplace_back(driver.Text(id).GetString());
    return values;
  }
  static void Type(uitest::DialogDriver& driver, const Values& values) {
    // Fills as many edits as there are values, from the first on. More than five would run past
    // kEdits.
    for (size_t i = 0; i < values.size(); ++i) driver.SetText(kEdits[i], values[i].c_str());
  }
  // Presses OK expecting a refusal; the text of the message shown.
  static std::string RefusedOk(uitest::DialogDriver& driver) {
    // Queued before the click, as the message box is modal and has to find its answer waiting.
    uitest::AnswerMessageBox(IDOK);
    driver.Click(IDOK);
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    // Any number of messages other than one gives a text that equals none of the expected ones, so
    // a silent refusal fails as much as a double message.
    return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " messages>";
  }
};

const std::string kNoSensorChosen =
    "Ihre Montage enth\xE4lt einen Kanal des Typs BPOS. Der K\xF6rperpositionskanal muss Grenzwerte gem\xE4\xDF des "
    "K\xF6rperpositionssensors Ihres Systems kalibrieren.\nBitte w\xE4hlen Sie zuerst den K\xF6rperpositionssensor "
    "in der Ger\xE4tekonfiguration der Hardwareeinstellungen aus.";
const std::string kAllRequired = "Alle Grenzwerte m\xFCssen definiert werden.";
const std::string kOutOfRange = "Grenzwert muss zwischen 0 und 5000 liegen.";
const std::string kAllDifferent = "Alle K\xF6rperpositionen m\xFCssen einen unterschiedlichen Wert haben";

TEST_F(BposThres, TheFirstUseBuildsTheFileWithTheEightModels) {
  CStringArray values;
  CString error;
  // There is no thresholds file yet; loading the defaults has to build it first. 1 means success.
  ASSERT_EQ(CBposThresDlg::LoadDefaultNominalValues(0, values, error), 1) << error.GetString();
  EXPECT_EQ(BposThresOf(values), (Values{"200", "600", "400", "800", "1000"}));

  struct Model {
    const char* name;
    Values values;
  } models[] = {
      {"Generic", {"200", "600", "400", "800", "1000"}},
      {"Braebon 530", {"250", "500", "1000", "750", "0"}},
      {"ProTech 1664", {"410", "780", "190", "620", "0"}},
      {"EPM Systems", {"250", "500", "750", "1000", "2000"}},
      {"Braebon 530 (DUO)", {"250", "500", "1000", "750", "0"}},
      {"ProTech 1664 (DUO)", {"600", "820", "480", "720", "380"}},
      {"ProTech 1677 (DUO)", {"236", "272", "254", "290", "980"}},
      {"SleepSense Model 1569 (DUO)", {"236", "269", "253", "291", "974"}},
  };
  EXPECT_EQ(ReadThres("Version", "Major"), "3");
  EXPECT_EQ(ReadThres("Version", "Minor"), "0");
  EXPECT_EQ(ReadThres("Device Information", "NumDevices"), "8");
  // Same order as the values in the table above, so the texts read can be compared as a list.
  const char* keys[] = {"SUPINEDEF", "RIGHTDEF", "LEFTDEF", "PRONEDEF", "UPRIGHTDEF"};
  for (size_t n = 0; n < std::size(models); ++n) {
    const std::string section = "Device" + std::to_string(n + 1);
    EXPECT_EQ(ReadThres("Device Information", section.c_str()), models[n].name);
    Values stored;
    for (const char* key : keys) stored.push_back(ReadThres(section.c_str(), key));
    EXPECT_EQ(stored, models[n].values) << models[n].name;
    // A new file holds only the default keys. The key without DEF appears once a value of its own
    // is stored.
    EXPECT_EQ(ReadThres(section.c_str(), "SUPINE"), "<missing>");
  }
  // A profile of the suite: lines end with CR LF on disk.
  EXPECT_EQ(testsupport::ReadBytes(Local("bposthres.ini")).rfind("[Version]\r\nMajor=3\r\nMinor=0\r\n", 0), 0u);
}

TEST_F(BposThres, AFileOfAnotherMajorVersionIsRebuiltAndOneOfVersion3Kept) {
  struct Case {
    const char* major;
    const char* device1;
  } cases[] = {{"2", "Generic"}, {"3", "Custom"}};
  for (const Case& c : cases) {
    // The file calls its first model "Custom", a name the built file does not have. Reading
    // "Generic" afterwards thus shows a rebuild, reading "Custom" shows that the file was kept.
    WriteFile("bposthres.ini", std::string("[Version]\r\nMajor=") + c.major +
                                   "\r\nMinor=0\r\n[Device Information]\r\nNumDevices=1\r\nDevice1=Custom\r\n"
                                   "[Device1]\r\nSUPINEDEF=1\r\n");
    CFileProfile profile;
    CString error;
    ASSERT_EQ(CBposThresDlg::OpenBposThresIni(profile, error), 1) << error.GetString();
    CString name;
    profile.Read("Device Information", "Device1", name);
    profile.Close();
    EXPECT_EQ(name, c.device1) << "major " << c.major;
  }
}

TEST_F(BposThres, RebuildingReplacesAFileHoldingOtherKeys) {
  // The major version is the current one, so opening alone would keep this file;
  // CreateBposThresIni replaces it all the same.
  WriteFile("bposthres.ini", "[Version]\r\nMajor=3\r\n[Other]\r\nKey=1\r\n[Device Information]\r\nNumDevices=1\r\n");
  EXPECT_EQ(CBposThresDlg::CreateBposThresIni(), 1);
  EXPECT_EQ(ReadThres("Other", "Key"), "<missing>");
  EXPECT_EQ(ReadThres("Device Information", "NumDevices"), "8");
  // The last value of the last model: the file was written to its end.
  EXPECT_EQ(ReadThres("Device8", "UPRIGHTDEF"), "974");
}

TEST_F(BposThres, TheHardwareProfileNamesTheModelInUse) {
  // The device is the model's place counted from 0: "ProTech 1664" is third and gives 2, the last
  // of the eight gives 7. Names are compared with regard to case. An empty entry and a missing one
  // both give -1, but with different messages.
  struct Case {
    const char* what;
    const char* hwsetup;  // null: a folder stands in its place
    int device;
    std::string error;
  } cases[] = {
      {"known model", "[Device Information]\r\nBpos Device=ProTech 1664\r\n", 2, ""},
      {"last model", "[Device Information]\r\nBpos Device=SleepSense Model 1569 (DUO)\r\n", 7, ""},
      {"other case", "[Device Information]\r\nBpos Device=protech 1664\r\n", -1, kNoSensorChosen},
      {"empty", "[Device Information]\r\nBpos Device=\r\n", -1, kNoSensorChosen},
      {"missing", "[Device Information]\r\nADC DLL=x\r\n", -1,
       "Es gibt keine Standardgrenzwerte. Bitte konfigurieren Sie in der Ger\xE4tekonfiguration des Hardware Setups "
       "den K\xF6rperpositionssensor f\xFCr Ihr System."},
      {"unopenable", nullptr, -1, "L'ouverture du fichier HwSetup.ini a \xE9" "chou\xE9"},
  };
  for (const Case& c : cases) {
    // Each case starts without the file; remove_all also takes away a folder standing under that
    // name.
    std::filesystem::remove_all(Local("hwsetup.ini"));
    if (c.hwsetup)
      WriteFile("hwsetup.ini", c.hwsetup);
    else
      std::filesystem::create_directory(Local("hwsetup.ini"));
    CString error;
    EXPECT_EQ(CBposThresDlg::GetCurrentBposDev(error), c.device) << c.what;
    EXPECT_EQ(std::string(error.GetString()), c.error) << c.what;
    // The loaders fail alike for the model in use, and append nothing.
    CStringArray values;
    CString loadError;
    // -1 as the device asks for the model in use, so this call depends on the hardware profile
    // just as the one above does.
    EXPECT_EQ(CBposThresDlg::LoadCurrentNominalValues(-1, values, loadError), c.device >= 0 ? 1 : 0) << c.what;
    EXPECT_EQ(loadError, error) << c.what;
    // Five values or none: a failure must not leave part of a set in the array.
    EXPECT_EQ(values.GetSize(), c.device >= 0 ? 5 : 0) << c.what;
  }
}

TEST_F(BposThres, ADamagedModelCountIsSearchedOnlyAsFarAsTheFileHoldsModels) {
  // The count is the largest 32-bit integer, while only two models are listed. The second is still
  // found, and the search for one that is not listed has to end with -1.
  WriteFile("bposthres.ini",
            "[Version]\r\nMajor=3\r\n[Device Information]\r\nNumDevices=2147483647\r\nDevice1=Generic\r\n"
            "Device2=ProTech 1664\r\n");
  struct Case {
    const char* model;
    int device;
  } cases[] = {{"ProTech 1664", 1}, {"Braebon 530", -1}};
  for (const Case& c : cases) {
    ChooseSensor(c.model);
    CString error;
    EXPECT_EQ(CBposThresDlg::GetCurrentBposDev(error), c.device) << c.model;
    EXPECT_EQ(std::string(error.GetString()), c.device < 0 ? kNoSensorChosen : "") << c.model;
  }
}

TEST_F(BposThres, TheModelInUseGivesItsNominalValues) {
  ChooseSensor("ProTech 1664");
  CStringArray values;
  CString error;
  ASSERT_EQ(CBposThresDlg::LoadCurrentNominalValues(-1, values, error), 1);
  EXPECT_EQ(BposThresOf(values), (Values{"410", "780", "190", "620", "0"}));
}

TEST_F(BposThres, AValueOfThePositionTakesThePlaceOfItsDefaultForTheCurrentValuesOnly) {
  ASSERT_EQ(CBposThresDlg::CreateBposThresIni(), 1);
  {
    // The block closes the profile before the loaders open the same file.
    CFileProfile profile;
    ASSERT_TRUE(profile.Open(SuitePath("bposthres.ini"), 0));
    // Adds the position's own value beside SUPINEDEF. The current values take 300 from it and fall
    // back to the defaults for the other four; the default values ignore it.
    profile.Write("Device1", "SUPINE", "300");
    ASSERT_EQ(profile.Close(), 1);
  }
  CStringArray current;
  CStringArray defaults;
  CString error;
  ASSERT_EQ(CBposThresDlg::LoadCurrentNominalValues(0, current, error), 1);
  ASSERT_EQ(CBposThresDlg::LoadDefaultNominalValues(0, defaults, error), 1);
  EXPECT_EQ(BposThresOf(current), (Values{"300", "600", "400", "800", "1000"}));
  EXPECT_EQ(BposThresOf(defaults), (Values{"200", "600", "400", "800", "1000"}));
}

TEST_F(BposThres, TheLoadersAppendToTheArray) {
  CStringArray values;
  CString error;
  // Neither call empties the array, so ten values stand in it at the end. A caller who wants five
  // has to pass an empty one.
  ASSERT_EQ(CBposThresDlg::LoadDefaultNominalValues(3, values, error), 1);
  ASSERT_EQ(CBposThresDlg::LoadDefaultNominalValues(3, values, error), 1);
  EXPECT_EQ(BposThresOf(values), (Values{"250", "500", "750", "1000", "2000", "250", "500", "750", "1000", "2000"}));
}

TEST_F(BposThres, AModelOtherThanGenericIsOnlyShown) {
  // Model 1 without a calibration: the edits are locked, and OK is the only way offered to close.
  CBposThresDlg dialog(nullptr, 1, 0, nullptr);
  EXPECT_EQ(Run(dialog,
                [](uitest::DialogDriver& d) {
                  // The leading blank separates the name from a word that only the editable dialog
                  // has, as in "Konfigurieren Generic".
                  EXPECT_EQ(d.Caption(), " Braebon 530");
                  EXPECT_EQ(Shown(d), (Values{"250", "500", "1000", "750", "0"}));
                  for (int id : kEdits) EXPECT_FALSE(d.IsEnabled(id)) << id;
                  EXPECT_TRUE(d.IsVisible(IDOK));
                  EXPECT_FALSE(d.IsVisible(IDCANCEL));
                  EXPECT_FALSE(d.IsVisible(IDC_BPOS_DEFAULT));
                  d.Click(IDOK);
                }),
            IDOK);
  // The values can still be read from the dialog object after it has closed; the third is the one
  // for the left side.
  EXPECT_EQ(dialog.GetThres3(), "1000");
}

TEST_F(BposThres, GenericIsConfiguredWithLabelledEdits) {
  CBposThresDlg dialog(nullptr, 0, 0, nullptr);
  Run(dialog, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Konfigurieren Generic");
    EXPECT_TRUE(d.IsVisible(IDC_BPOS_DEFAULT));
    EXPECT_TRUE(d.IsVisible(IDCANCEL));
    for (int id : kEdits) EXPECT_TRUE(d.IsEnabled(id)) << id;
    std::vector<std::string> labels;
    for (int id : kLabels) labels.emplace_back(d.Text(id).GetString());
    // The literal is split after \xFC because the "c" that follows would be read as another hex
    // digit.
    EXPECT_EQ(labels, (std::vector<std::string>{"(s): R\xFC" "cken.", "(R): Rechts", "(L): Links", "(P): Bauchl.",
                                                "(U): Aufr."}));
    EXPECT_EQ(Shown(d), (Values{"200", "600", "400", "800", "1000"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(BposThres, OkRefusesValuesThatAreMissingOutOfRangeOrAlike) {
  // Each set has one fault. 800 appears twice; 6000 lies above 5000; 70000 would become 4464, a
  // valid value, if it were cut to 16 bits; the twenty digits exceed even a 64-bit integer; and an
  // empty edit is reported as missing, not as out of range.
  struct Case {
    Values typed;
    std::string message;
  } cases[] = {
      {{"200", "600", "400", "800", "800"}, kAllDifferent},
      {{"200", "600", "6000", "800", "1000"}, kOutOfRange},
      {{"200", "600", "400", "70000", "1000"}, kOutOfRange},
      {{"200", "600", "99999999999999999999", "800", "1000"}, kOutOfRange},
      {{"200", "", "400", "800", "1000"}, kAllRequired},
  };
  CBposThresDlg dialog(nullptr, 0, 0, nullptr);
  EXPECT_EQ(Run(dialog,
                [&](uitest::DialogDriver& d) {
                  for (const Case& c : cases) {
                    Type(d, c.typed);
                    EXPECT_EQ(RefusedOk(d), c.message) << c.typed[2];
                    // A refusal keeps the dialog open, so the next set can be typed into the same
                    // edits.
                    EXPECT_TRUE(::IsWindow(d.Handle()));
                  }
                  // Five different values within the range: OK now closes the dialog, and the
                  // getters return what was typed.
                  Type(d, {"250", "500", "750", "1000", "2000"});
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_EQ((Values{dialog.GetThres1().GetString(), dialog.GetThres2().GetString(), dialog.GetThres3().GetString(),
                    dialog.GetThres4().GetString(), dialog.GetThres5().GetString()}),
            (Values{"250", "500", "750", "1000", "2000"}));
}

TEST_F(BposThres, StandardPutsTheModelsDefaultsIntoTheEdits) {
  // With a calibration, any model may be edited; its own values come first.
  CCalibration calibration = WithPositions({{1, 11}, {2, 22}, {3, 33}, {4, 44}, {5, 55}});
  CBposThresDlg dialog(nullptr, 1, 1, &calibration);
  Run(dialog, [](uitest::DialogDriver& d) {
    EXPECT_EQ(Shown(d), (Values{"11", "22", "33", "44", "55"}));
    EXPECT_TRUE(d.IsVisible(IDC_BPOS_DEFAULT));
    d.Click(IDC_BPOS_DEFAULT);
    // The button brings the defaults of model 1 from the file, not the values of the calibration
    // that were shown at the start.
    EXPECT_EQ(Shown(d), (Values{"250", "500", "1000", "750", "0"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(BposThres, TheCalibrationsEntriesAreShownByTheirIdentifiers) {
  // Identifiers 1 to 5 stand for the edits from supine to upright, wherever the entry lies in the
  // array: {5, 950} comes first but is shown last. An entry with another identifier is passed
  // over. If a position is lacking, none of the calibration's values is used, so 10, 20 and 30 do
  // not mix with the model's.
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, WORD>> entries;
    Values shown;
  } cases[] = {
      {"five in another order", {{5, 950}, {3, 450}, {1, 150}, {4, 850}, {2, 550}}, {"150", "550", "450", "850", "950"}},
      {"an identifier 7 besides", {{1, 10}, {7, 99}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}, {"10", "20", "30", "40", "50"}},
      // Not every position given: the model's values, as without a calibration.
      {"three entries", {{1, 10}, {2, 20}, {3, 30}}, {"200", "600", "400", "800", "1000"}},
  };
  for (const Case& c : cases) {
    CCalibration calibration = WithPositions(c.entries);
    CBposThresDlg dialog(nullptr, 0, 1, &calibration);
    Run(dialog, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(Shown(d), c.shown) << c.what;
      d.Click(IDCANCEL);
    });
  }
  // Without the flag the calibration is not looked at.
  CCalibration calibration = WithPositions({{1, 11}, {2, 22}, {3, 33}, {4, 44}, {5, 55}});
  // Same kind of calibration, but with 0 as the third argument; the values of the model are shown.
  CBposThresDlg dialog(nullptr, 0, 0, &calibration);
  Run(dialog, [](uitest::DialogDriver& d) {
    EXPECT_EQ(Shown(d), (Values{"200", "600", "400", "800", "1000"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(BposThres, AStartWhoseValuesFailedLeavesTheEditsEmptyAndOkRefused) {
  // A folder where the thresholds file should be: it can be neither opened nor built.
  std::filesystem::create_directory(Local("bposthres.ini"));
  // The message comes while the dialog is starting, before the script runs, so its answer has to
  // be queued here.
  uitest::AnswerMessageBox(IDOK);
  CBposThresDlg dialog(nullptr, 0, 1, nullptr);
  Run(dialog, [](uitest::DialogDriver& d) {
    const std::vector<uitest::ShownMessageBox> start = uitest::TakeMessageBoxes();
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].text, "Datei " + SuitePath("bposthres.ini") + " kann nicht erstellt werden.");
    EXPECT_EQ(start[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // Five empty texts: the dialog opens in spite of the failure, with nothing in the edits.
    EXPECT_EQ(Shown(d), Values(5));
    d.Click(IDC_BPOS_DEFAULT);
    EXPECT_EQ(Shown(d), Values(5));
    // Standard has failed without a message of its own, as RefusedOk accepts only a single one.
    // The empty edits are then refused like any missing value.
    EXPECT_EQ(RefusedOk(d), kAllRequired);
    d.Click(IDCANCEL);
  });
}

TEST_F(BposThres, TheDefaultDialogIsTheOneOfTheModelInUseWithoutACalibration) {
  ChooseSensor("ProTech 1664");
  // Creation by runtime class uses the default constructor, which therefore has to find the model
  // in use by itself.
  CObject* made = RUNTIME_CLASS(CBposThresDlg)->CreateObject();
  ASSERT_NE(made, nullptr);
  // The schema number belongs to the serialized form of the class; a class that is only
  // dynamically creatable does not have 1 here.
  EXPECT_EQ(RUNTIME_CLASS(CBposThresDlg)->m_wSchema, 1u);
  auto* dialog = DYNAMIC_DOWNCAST(CBposThresDlg, made);
  ASSERT_NE(dialog, nullptr);
  Run(*dialog, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), " ProTech 1664");
    EXPECT_EQ(Shown(d), (Values{"410", "780", "190", "620", "0"}));
    EXPECT_FALSE(d.IsEnabled(IDC_BPOS_SUPINE));
    EXPECT_FALSE(d.IsVisible(IDCANCEL));
    d.Click(IDOK);
  });
  // CreateObject made the dialog on the heap, and the test owns it; closing the window does not
  // free it.
  delete made;
}

}  // namespace
