// Setting a processor up in the recording template editor, on a catalogue of the test's own that decides the
// right to it and keeps the audit log: the checks in their order, the processor's own set-up with the
// montage index, the file it returns stored, shown and audited, and the body-position thresholds written
// for the staging processor on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "caltest.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "proccatalogue.h"
#include "rectemplateedittest.h"
#include "testroot.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/calibration/bposthresdlg.h"

namespace {

using rtetest::kNoRight;
using rtetest::RunEditorOn;
using rtetest::Template;
using rtetest::TwoChannels;

class RecTemplateEditSetUp : public proctest::ProcessorCatalogue {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    proctest::ProcessorCatalogue::SetUp();
    if (!Ready()) return;
    m_script.ids[0] = "Proz-ID";
    m_script.categories = 1;
    m_script.specs.SetUsesMontage(1);
    m_script.specs.SetUsesGeneralSettingsFile(1);
    m_script.specs.SetUsesAdditionalParameterFile(0);
    RemoveFiles();
  }
  void TearDown() override {
    RemoveFiles();
    for (INT_PTR i = 0; i < m_db.GetSize(); ++i) delete m_db.GetAt(i);
    m_db.RemoveAll();
    proctest::ProcessorCatalogue::TearDown();
  }
  static std::string ThresholdFile() { return wbtest::UserRoot() + "Extend/Settings/Stage Epoch Marking/bposthres.txt"; }
  static void RemoveFiles() {
    for (const std::string& file : {wbtest::Templates() + "hwsetup.ini", wbtest::Templates() + "bposthres.ini",
                                    wbtest::Templates() + "Night1.TEM", ThresholdFile()})
      std::filesystem::remove(file);
  }
  // "Set1" of the channels with its recording montage "Mtg" and the reformatted montages "Kurz" (a label of
  // 17 characters) and "Lang" (18), the catalogue's only set.
  void UseSet(const std::vector<caltest::Channel>& channels) {
    CPhysicalMontage* set = caltest::MakeMontage("Set1", "Mtg", channels);
    CRecordingMontage* recording = set->GetRecordingMontageAt(0);
    for (const auto& [name, label] : {std::pair{"Kurz", std::string(17, 'k')}, std::pair{"Lang", std::string(18, 'l')}}) {
      CReformatedMontage* reformatted = recording->CreateReformatedMontage();
      reformatted->SetMontageName(name);
      ASSERT_EQ(reformatted->AddChannel(label.c_str(), "C3*2", 0), 1) << name;
    }
    m_db.Add(set);
  }
  // The editor of the template (full layout) with the processor's row selected and "Einstellen..." clicked
  // under the rights of the security mode; the message boxes shown (all answered with OK) with their icons.
  using Box = std::pair<std::string, UINT>;
  std::vector<Box> SetUpProcessor(CRecordingTemplate& t, int securityMode) {
    WithRights(securityMode);
    m_library.Log().clear();
    CPatient patient;
    CObArray none;
    RunEditorOn(t, patient, m_db, none, {"Night1"}, {}, [&](uitest::DialogDriver& d, CRecTemplateEditDialog& editor) {
      ASSERT_EQ(d.Items(IDC_RTE_PROCESSORS).size(), 1u);
      d.Select(IDC_RTE_PROCESSORS, 0);
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_RTE_PROC_SETUP);
      uitest::ClearScripts();
      editor.GetProcessorAdapter()->GetParamAt(0, nullptr, &m_general, nullptr, nullptr, nullptr);
      m_row = editor.GetProcessorList().GetTextAt(0).GetString();
      d.Click(IDCANCEL);
    });
    std::vector<Box> boxes;
    for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) boxes.emplace_back(box.text, box.type & MB_ICONMASK);
    return boxes;
  }
  CObArray m_db;
  CString m_general;
  std::string m_row;
};

TEST_P(RecTemplateEditSetUp, NeedsTheRightAMontageOfTheRecordingAndLabelsThatFitAndAuditsANewFile) {
  UseSet(TwoChannels());
  const std::string settings = KvtGetProcSettingsPath();
  const struct {
    int securityMode;
    const char* montage;
    std::string edited;  // what the processor's own set-up hands back ("": the file unchanged)
    std::vector<Box> boxes;
    std::vector<std::string> calls;
    std::string general;
    std::vector<std::string> audit;
  } cases[] = {
      {1, "Mtg", "", {{kNoRight, MB_ICONERROR}}, {}, "a.sng", {}},
      {0, "Anders", "", {{"Sie m\xFCssen eine Montage w\xE4hlen", MB_ICONEXCLAMATION}}, {}, "a.sng", {}},
      {0, "Lang", "", {{std::string(CommonsLoadString(43)), MB_ICONERROR}}, {}, "a.sng", {}},
      {0, "Kurz", "", {}, {"1 a.sng"}, "a.sng", {}},
      {0, "Mtg", settings + "neu.sng", {}, {"0 a.sng"}, settings + "neu.sng", {"Detektor einrichten: Proz-ID."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.montage);
    m_script.editedFile = c.edited;
    auto t = Template("Night1", 0);
    t->AddProcessor("Proz-ID", 1, c.montage, "a.sng", "", 0);
    EXPECT_EQ(SetUpProcessor(*t, c.securityMode), c.boxes);
    EXPECT_EQ(EditorCalls(), c.calls);
    // The processor host holds the file the set-up returned, and the row shows it.
    EXPECT_EQ(std::string(m_general), c.general);
    EXPECT_EQ(m_row, "Bereit\tProz-ID\tN/A\t" + std::string(c.montage) + "\t" +
                         (c.edited.empty() ? "a" : "neu") + "\t");
    EXPECT_EQ(AuditTexts(), c.audit);
  }
}

// Written when the recording montage has a body-position channel and the template uses the default
// calibration factors, before the processor's own set-up and whatever its result.
TEST_P(RecTemplateEditSetUp, TheBodyPositionThresholdsAreWrittenForTheStagingProcessor) {
  const std::vector<caltest::Channel> withPosition = {{"C3", "A2", 1, 1}, {"Lage", "", 22, 2}};
  const std::string noSensor = "Es gibt keine Standardgrenzwerte. Bitte konfigurieren Sie in der Ger\xE4tekonfiguration "
                              "des Hardware Setups den K\xF6rperpositionssensor f\xFCr Ihr System.";
  // The sensor's current values supine 5, right 4, left 4, prone 1, upright 9: the exchange sort puts right
  // after left.
  const std::string sorted = "Bauchl. P 1 4\r\nLinks L 4 3\r\nRechts R 4 2\r\nR\xFC" "cken. s 5 1\r\nAufr. U 9 5\r\n";
  const struct {
    const char* what;
    std::vector<caltest::Channel> channels;
    const char* calibration;
    bool sensorChosen;
    int securityMode;
    std::vector<Box> boxes;
    const char* file;  // null: none written
  } cases[] = {
      {"written", withPosition, CRecordingTemplate::kDefaultCalibrationFactors, true, 0, {}, sorted.c_str()},
      {"no sensor", withPosition, CRecordingTemplate::kDefaultCalibrationFactors, false, 0, {{noSensor, MB_ICONERROR}}, nullptr},
      {"other case", withPosition, "default calibration factors", true, 0, {}, nullptr},
      {"calibrated", withPosition, CRecordingTemplate::kCalibrateEveryRecording, true, 0, {}, nullptr},
      {"no position channel", TwoChannels(), CRecordingTemplate::kDefaultCalibrationFactors, true, 0, {}, nullptr},
      {"no right", withPosition, CRecordingTemplate::kDefaultCalibrationFactors, true, 1, {{kNoRight, MB_ICONERROR}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFiles();
    for (INT_PTR i = 0; i < m_db.GetSize(); ++i) delete m_db.GetAt(i);
    m_db.RemoveAll();
    UseSet(c.channels);
    caltest::WriteHwSetup(c.sensorChosen ? "Bpos Device=Generic\r\n" : "");
    ASSERT_EQ(CBposThresDlg::CreateBposThresIni(), 1);
    {
      CFileProfile profile;
      ASSERT_TRUE(profile.Open(CString(KvtGetUserPath()) + "bposthres.ini", 0));
      for (const auto& [key, value] : {std::pair{"SUPINE", "5"}, {"RIGHT", "4"}, {"LEFT", "4"}, {"PRONE", "1"},
                                       {"UPRIGHT", "9"}})
        profile.Write("Device1", key, value);
      ASSERT_EQ(profile.Close(), 1);
    }
    auto t = Template("Night1", 0);
    t->SetCalibrationFileName(c.calibration);
    t->AddProcessor("Proz-ID", 1, "Mtg", "a.sng", "", 0);
    EXPECT_EQ(SetUpProcessor(*t, c.securityMode), c.boxes);
    EXPECT_EQ(EditorCalls(), c.securityMode ? std::vector<std::string>{} : std::vector<std::string>{"0 a.sng"});
    if (c.file)
      EXPECT_EQ(testsupport::ReadBytes(ThresholdFile()), c.file);
    else
      EXPECT_FALSE(std::filesystem::exists(ThresholdFile()));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecTemplateEditSetUp, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
