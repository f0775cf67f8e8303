// The recorder stand-in's template editor command run in the test's own process on a catalogue of the test's
// own (Archivist's catalogue fixture on the embedded engine), the UI test driver working the editor.
#include "templateedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/montage.h"
#include "archivist/catalog/records/studytype.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/catalogtest.h"
#include "bedrock/testsupport/privateroot.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "wavestore/model/recmtg.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplateeditdlg.h"

namespace {

// Fixes the process's private user root before the catalogue fixture's members read "KvDBase.Ini" there.
struct PrivateRoot {
  PrivateRoot() { testsupport::PrivateTemplates(); }
};

class TemplateEdit : private PrivateRoot, public cattest::EngineTest {
 protected:
  TemplateEdit() : EngineTest("qm_tpledit") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
    ASSERT_EQ(catalogue::AddDatabaseInfoRow(m_db), 1);
    UseWorkstationCatalogue("(local)$Catalog", "PC7");
    for (const char* ext : {".TEM", ".MTG", ".GRF"}) std::filesystem::remove(testsupport::PrivateTemplates() + "Night1" + ext);
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "left open: " << caption.GetString();
    for (const auto& box : uitest::TakeMessageBoxes()) ADD_FAILURE() << "message: " << box.text.GetString();
    Fresh();
    EngineTest::TearDown();
  }
  // An electrode set of the whole catalogue with a recording montage of its name over two EEG channels.
  void AddElectrodeSet(const char* name) {
    CDatabaseInfoSet info(&m_db);
    ASSERT_EQ(info.OpenSet(), 1);
    CDatabaseInfo row;
    info.Retrieve(&row);
    info.Close();
    CMontage montage;
    montage.SetDbOwnerId(row.GetDbObjId());
    montage.SetMontageName(name);
    for (const char* electrode : {"C3", "A2"}) montage.AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
    CRecordingMontage* recording = montage.CreateRecordingMontage();
    recording->SetMontageName(name);
    recording->SetBaseFrequency(256);
    recording->AddChannel("C3", "A2", 1, 1, 256, 0, 0, "");
    CMontageSet set(&m_db);
    ASSERT_EQ(set.OpenSet(), 1);
    set.AddNew();
    ASSERT_EQ(set.Update(&montage), 1);
    set.Close();
  }
  void AddStudyType(const char* text) {
    CStudyTypeInfo type;
    type.SetStudyType(text);
    CStudyTypeInfoSet set(&m_db);
    ASSERT_EQ(set.OpenSet(), 1);
    set.AddNew();
    ASSERT_EQ(set.Update(&type), 1);
    set.Close();
  }
  // A sleep template "Night1" on the electrode set, saved in the template folder.
  static void MakeTemplate(const char* set) {
    CRecordingTemplate t("Night1");
    t.SetStimuliProtocols(CStimuliProtocolArray());
    t.SetQuilmaraMode(3);
    t.SetToDefault();
    t.SetPhysicalMontage(set);
    t.SetRecordingMontage(set);
    t.SetTemplateFullPath(recorderstandin::TemplatePath("Night1"));
    ASSERT_TRUE(t.SaveToDisk());
  }
  // Runs the command in this process; its exit code, and its output in `output`.
  static int Edit(const std::vector<std::string>& args, std::string* output) {
    testing::internal::CaptureStdout();
    const int code = recorderstandin::EditTemplate(args);
    *output = testing::internal::GetCapturedStdout();
    return code;
  }
  // The recorder stand-in's `template show` on the test's program folder.
  static std::string Show(const char* name) {
    std::string output, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(
        {testsupport::BuildProgram("recorder"), "--root", testsupport::PrivateProgramFolder(), "template", "show", name},
        &output, &errors, {"DISPLAY="});
    EXPECT_TRUE(end.exited && end.status == 0) << errors;
    return output;
  }
};

TEST_P(TemplateEdit, OpensTheTemplateOnTheCataloguesSetsAndSavesItOnOk) {
  if (!Ready()) return;
  uitest::StartToolkit();
  AddElectrodeSet("Schlaf");
  AddStudyType("PSG");
  MakeTemplate("Schlaf");
  bool opened = false;
  uitest::OnDialog(IDD_RECTEMPLATE_SLEEP, [&](uitest::DialogDriver& d) {
    opened = true;
    EXPECT_STREQ(d.Caption(), "Aufnahmevorlage: Night1");
    EXPECT_EQ(d.Items(IDC_RTE_DB_SETS), std::vector<CString>{"Schlaf"});
    EXPECT_EQ(d.Items(IDC_RTE_STUDYTYPE), (std::vector<CString>{"<Keine>", "PSG"}));
    d.Select(IDC_RTE_STUDYTYPE, 1);
    EXPECT_STREQ(d.Text(IDOK), "&Speichern && schlie\xDF" "en");
    d.Click(IDOK);
  });
  std::string output;
  EXPECT_EQ(Edit({"Night1", "--mode", "3"}, &output), 0);
  EXPECT_TRUE(opened);
  const std::string shown = Show("Night1");
  const std::string file = shown.substr(0, shown.find('\n'));
  ASSERT_EQ(file.rfind("file: ", 0), 0u) << shown;
  EXPECT_EQ(output, "saved: " + file.substr(6) + "\n");
  EXPECT_NE(shown.find("study type: PSG\n"), std::string::npos) << shown;
  EXPECT_TRUE(std::filesystem::exists(testsupport::PrivateTemplates() + "Night1.MTG"));

  // Cancelled: nothing saved, said so.
  uitest::OnDialog(IDD_RECTEMPLATE_SLEEP, [&](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_EQ(Edit({"Night1", "--mode", "3"}, &output), 0);
  EXPECT_EQ(output, "cancelled: " + file.substr(6) + "\n");

  // Without the catalogue the editor works on the set of the template's ".MTG".
  bool without = false;
  uitest::OnDialog(IDD_RECTEMPLATE_SLEEP, [&](uitest::DialogDriver& d) {
    without = true;
    EXPECT_STREQ(d.Text(IDC_RTE_SET_NAME), "Schlaf");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(Edit({"Night1", "--no-database", "--mode", "3"}, &output), 0);
  EXPECT_TRUE(without);
}

TEST_P(TemplateEdit, RefusesAMissingTemplateAndArgumentsItDoesNotKnow) {
  if (!Ready()) return;
  std::string output;
  EXPECT_EQ(Edit({"Fehlt"}, &output), 1);
  EXPECT_EQ(Edit({"Night1", "--mode"}, &output), 2);
  EXPECT_EQ(Edit({"Night1", "--mode", "x"}, &output), 2);
  EXPECT_EQ(Edit({"Night1", "--colour"}, &output), 2);
  EXPECT_EQ(Edit({}, &output), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, TemplateEdit, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
