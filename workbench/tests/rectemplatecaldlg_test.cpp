// The calibration page of a recording template through the UI test driver: the file list with the working
// files deleted, the three choices written into the template, a new file recorded with the calibration
// dialog on the simulated amplifier, editing and deleting the selected file, and Cancel. Recordings lie in
// the folder under upper-case names, and the list shows them so.
#include "workbench/recording/rectemplatecaldlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/patient.h"
#include "caltest.h"
#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "simcontrol.h"
#include "testsupport/childprocess.h"
#include "texttest.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/physmtg.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplateeditdlg.h"

namespace {

using wbtest::Texts;

class RecTemplateCalibration : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Empty();
    simdriver::Reset();
    m_template.SetTemplateFullPath((std::string(KvtGetUserPath()) + "Night1.TEM").c_str());
  }
  void TearDown() override {
    for (const auto& box : uitest::TakeMessageBoxes()) ADD_FAILURE() << "not looked at: " << box.text.GetString();
    DialogTest::TearDown();
    Empty();
    simdriver::Reset();
  }
  static void Empty() { caltest::EmptyCalibrationFolder(); }
  static std::string InFolder(const std::string& name) { return caltest::CalibrationFolder() + name + ".SIG"; }
  static void Make(const std::string& name) { caltest::MakeCalibrationFile(InFolder(name), caltest::ThreeEeg(), 1, false); }
  INT_PTR RunPage(const std::function<void(uitest::DialogDriver&)>& script) {
    CRecTemplateCalibrationDialog page(nullptr, nullptr, &m_template, &m_patient);
    return Run(page, IDD_RECTEMPLATE_CALIBRATION, script);
  }
  static Texts Boxes() { return uitest::TakeMessageBoxTexts(); }
  // A second process that opens the recording for writing and holds it until told; true once it holds it.
  static bool Hold(testsupport::ChildProcess& child, const std::string& path) {
    if (!child.Start([&] {
          CSigFile* file = CSigFile::Open(path.c_str(), 0, nullptr, 0);
          if (!file || file->IsReadOnly()) return 1;
          testsupport::TellParent("holding");
          testsupport::AwaitParent();
          file->Close();
          return 0;
        }))
      return false;
    std::string message;
    return child.Receive(&message);
  }

  CPatient m_patient;
  CRecordingTemplate m_template{"Night1"};
};

TEST_F(RecTemplateCalibration, TheListLeavesOutWorkingFilesAndTheDefaultFactors) {
  for (const char* name : {"Tempautofile", "Tempcalibrationfile", "Default Calibration Factors", "Beta", "Alpha"})
    Make(name);
  // A working file that another process holds stays, unlisted.
  Make("Tempautofile");
  testsupport::ChildProcess holder;
  ASSERT_TRUE(Hold(holder, InFolder("Tempautofile")));
  m_template.SetCalibrationFileName("beta.SIG");
  EXPECT_EQ(RunPage([&](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Caption(), "Kalibrierung");
              EXPECT_EQ(d.Items(IDC_RTC_LIST), (std::vector<CString>{"ALPHA", "BETA"}));
              EXPECT_EQ(d.Selection(IDC_RTC_LIST), 1);
              EXPECT_EQ(d.CheckState(IDC_RTC_FILE), 1);
              EXPECT_TRUE(d.IsEnabled(IDC_RTC_EDIT));
              EXPECT_STREQ(m_template.GetCalibrationFileName(), "BETA.SIG");
              d.Click(IDOK);
            }),
            IDOK);
  holder.Send("done");
  EXPECT_TRUE(holder.Wait(std::chrono::milliseconds(10000)).Succeeded());
  EXPECT_FALSE(caltest::RecordingExists("Tempcalibrationfile"));
  EXPECT_TRUE(caltest::RecordingExists("Tempautofile"));
  EXPECT_TRUE(caltest::RecordingExists("Default Calibration Factors"));
  EXPECT_TRUE(Boxes().empty());
}

// A calibration file that is gone is not replaced by another whose name begins like its own.
TEST_F(RecTemplateCalibration, AGoneFileChoosesNoOtherOfALongerName) {
  Make("Night2");
  Make("Night");
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone);
    if (gone) {
      ASSERT_TRUE(CSigFile::Delete(InFolder("Night").c_str()));
    }
    m_template.SetCalibrationFileName("Night.SIG");
    RunPage([&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Selection(IDC_RTC_LIST), gone ? -1 : 0);
      EXPECT_STREQ(m_template.GetCalibrationFileName(), gone ? "" : "NIGHT.SIG");
      d.Click(IDOK);
    });
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecTemplateCalibration, TheChoicesAreWrittenIntoTheTemplateAtOnce) {
  Make("Alpha");
  // A calibration file that is gone: file mode, nothing selected, the name emptied.
  m_template.SetCalibrationFileName("Gone.SIG");
  RunPage([&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.CheckState(IDC_RTC_FILE), 1);
    EXPECT_EQ(d.Selection(IDC_RTC_LIST), -1);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "");
    EXPECT_FALSE(d.IsEnabled(IDC_RTC_EDIT));
    EXPECT_FALSE(d.IsEnabled(IDC_RTC_DELETE));
    EXPECT_TRUE(d.IsEnabled(IDC_RTC_NEW));
    d.Click(IDC_RTC_ONLINE);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "Calibrate Every Recording");
    EXPECT_EQ(d.CheckState(IDC_RTC_FILE), 0);
    for (int id : {IDC_RTC_LIST, IDC_RTC_NEW, IDC_RTC_EDIT, IDC_RTC_DELETE}) EXPECT_FALSE(d.IsEnabled(id)) << id;
    // Back to a file: no selection leaves the name empty.
    d.Click(IDC_RTC_FILE);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "");
    d.Select(IDC_RTC_LIST, 0);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "ALPHA.SIG");
    EXPECT_TRUE(d.IsEnabled(IDC_RTC_DELETE));
    d.Click(IDC_RTC_DEFAULT);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "Default Calibration Factors");
    EXPECT_EQ(d.CheckState(IDC_RTC_DEFAULT), 1);
    d.Click(IDC_RTC_ONLINE);
    d.Click(IDC_RTC_FILE);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "ALPHA.SIG");
    d.Click(IDOK);
  });
  // Cancel takes back the choice of a named template; "DEFAULT.TEM" keeps its changes.
  m_template.SetCalibrationFileName(CRecordingTemplate::kDefaultCalibrationFactors);
  ASSERT_TRUE(m_template.SaveToDisk());
  for (const char* name : {"Night1", "DEFAULT.TEM"}) {
    SCOPED_TRACE(name);
    m_template.SetTemplateFileName(name);
    EXPECT_EQ(RunPage([&](uitest::DialogDriver& d) {
                d.Click(IDC_RTC_ONLINE);
                d.Click(IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), std::string(name) == "Night1" ? "Default Calibration Factors"
                                                                                   : "Calibrate Every Recording");
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecTemplateCalibration, NewRecordsACalibrationFileOnTheDeviceAndSelectsIt) {
  m_template.SetCalibrationFileName("");
  // Without an electrode set.
  RunPage([&](uitest::DialogDriver& d) {
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_RTC_NEW);
    EXPECT_EQ(Boxes(), (Texts{"Bitte w\xE4hlen sie zuerst eine Elektrodenanordnung und eine Montage."}));
    d.Click(IDOK);
  });
  std::unique_ptr<CPhysicalMontage> set(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  m_template.SetMontage(set.get(), 0);
  // A device that refuses the montage: its error text, no calibration dialog.
  caltest::WriteHwSetup();
  simdriver::FailCommand("simacq", KVDRV_ACQ_INIT, KVDRV_ERR_DRIVER_TEXT);
  RunPage([&](uitest::DialogDriver& d) {
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_RTC_NEW);
    EXPECT_EQ(Boxes().size(), 1u);
    d.Click(IDOK);
  });
  simdriver::Reset();
  // The calibration dialog in its online mode saves the new file, which the page then selects.
  bool calibrated = false;
  uitest::OnDialog(IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& c) {
    calibrated = true;
    c.SetText(IDC_CAL_FILENAME, "Neu1");
    c.Click(IDC_CAL_SAVE);
  });
  RunPage([&](uitest::DialogDriver& d) {
    d.Click(IDC_RTC_NEW);
    EXPECT_EQ(d.Items(IDC_RTC_LIST), (std::vector<CString>{"Neu1"}));
    EXPECT_EQ(d.Selection(IDC_RTC_LIST), 0);
    EXPECT_TRUE(d.IsEnabled(IDC_RTC_EDIT));
    d.Click(IDOK);
  });
  EXPECT_TRUE(calibrated);
  EXPECT_STREQ(m_template.GetCalibrationFileName(), "Neu1.SIG");
  EXPECT_TRUE(caltest::RecordingExists("Neu1"));
  m_template.SetMontage(nullptr, -1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecTemplateCalibration, EditAndDeleteWorkOnTheSelectedFile) {
  Make("Alpha");
  Make("Beta");
  std::ofstream(InFolder("Kaputt")) << "kein Aufzeichnungsformat";
  m_template.SetCalibrationFileName("Kaputt.SIG");
  RunPage([&](uitest::DialogDriver& d) {
    // A file that does not open: the factory's message, then 23343.
    uitest::AnswerMessageBox(IDOK);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_RTC_EDIT);
    const Texts boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Die Kalibrationsdatei konnte nicht ge\xF6" "ffnet werden.");
    // Deleting: No keeps the file; Yes deletes it and clears the choice.
    d.Select(IDC_RTC_LIST, 0);
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDC_RTC_DELETE);
    const std::vector<uitest::ShownMessageBox> asked = uitest::TakeMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::string(asked[0].text), "M\xF6" "chten sie " + std::string(CCalibrationDlg::CalibrationFolder()) + "ALPHA.SIG" +
                                              " wirklich l\xF6schen?");
    EXPECT_TRUE(caltest::RecordingExists("Alpha"));
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_RTC_DELETE);
    Boxes();
    EXPECT_FALSE(caltest::RecordingExists("Alpha"));
    EXPECT_EQ(d.Items(IDC_RTC_LIST), (std::vector<CString>{"BETA", "Kaputt"}));
    EXPECT_EQ(d.Selection(IDC_RTC_LIST), -1);
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "");
    EXPECT_FALSE(d.IsEnabled(IDC_RTC_DELETE));
    // A file another process holds is not deleted.
    testsupport::ChildProcess holder;
    ASSERT_TRUE(Hold(holder, InFolder("Beta")));
    d.Select(IDC_RTC_LIST, 0);
    uitest::AnswerMessageBox(IDYES);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_RTC_DELETE);
    const Texts failed = Boxes();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1], "FEHLER!\n\nDie Datei BETA\nwird von einem anderen Prozess benutzt.");
    EXPECT_STREQ(m_template.GetCalibrationFileName(), "BETA.SIG");
    holder.Send("done");
    EXPECT_TRUE(holder.Wait(std::chrono::milliseconds(10000)).Succeeded());
    d.Click(IDOK);
  });
  EXPECT_TRUE(caltest::RecordingExists("Beta"));
}

}  // namespace
