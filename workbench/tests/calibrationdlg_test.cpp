// The calibration dialog end to end: new calibration files made from the simulated amplifier, calibration
// files edited and saved, a recording recalibrated offline, the view-only mode, the buttons, the selection
// by type and unit, the values dialog opened for the selected channels, the gain warning, the body-position
// thresholds, the failures of the preparation and the help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "caltest.h"
#include "platform/base/systime.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/printing.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/winhelp.h"
#include "simcontrol.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/filelock.h"
#include "testsupport/raises.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/calibration/bposcalib.h"
#include "workbench/calibration/calautodlg.h"
#include "workbench/calibration/calchanlabels.h"
#include "workbench/calibration/caltracewindow.h"
#include "workbench/calibration/setcaldlg.h"
#include "workbench/calibration/calvaluesdlg.h"
#include "workbench/display/chnsensdlg.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using caltest::Channel;
using caltest::TestCalibrationDlg;
using Texts = std::vector<std::string>;

// The name stands without its extension: InWorkingFolder adds ".SIG" to it, and WorkingCopyExists
// gets it bare. The automatic calibration has a working copy of its own under another name,
// "Tempautofile", so the two are asked for separately.
constexpr char kWorking[] = "Tempcalibrationfile";

// The questions are compared with the shown text character by character, so a changed word in the
// dialog's texts has to be changed here as well.
const std::string kReplace = "Die Datei besteht bereits. Soll sie ersetzt werden?";
// The umlauts are single bytes written as hexadecimal escapes. The literal is cut after \xFC
// because the "b" of the next word is itself a hexadecimal digit and would be read as part of the
// escape. The same cut is found below before every "c" that follows an escape.
const std::string kGainWarning =
    "Einige Kan\xE4le haben einen Verst\xE4rkungsfaktor, der mehr als 30% von dem Standard-Verst\xE4rkungsfaktor f\xFCr "
    "den Kanal abweicht. Wollen Sie diese Kalibrierung trotzdem \xFC"
    "bernehmen?";

// Failed preconditions reported while a test runs, as "unit:line".
std::vector<std::string> g_assertions;
// Called in place of the usual assertion handling while a case runs. It only notes the place, for
// example "calibrationdlg:120", and returns 0; TearDown turns a list that is not empty into a
// failure, so a case need not ask for itself.
int RecordAssertion(const char* unit, LONG line, BOOL) {
  g_assertions.push_back(std::string(unit) + ":" + std::to_string(line));
  return 0;
}

// The flags of the simulated amplifier's channels: standard values, and whether they may be changed.
simdriver::ChannelStandard Standard(float inLow, float inHigh, float outLow, float outHigh, bool modifiable = true) {
  simdriver::ChannelStandard standard;
  // The order is input low, input high, output low, output high. Standard(0, 50, 0, 2) therefore
  // means 0 units at 0 V and 50 units at 2 V, which GetCalibPoints later gives back as world2 = 50
  // and volts2 = 2.
  standard.values[0] = inLow;
  standard.values[1] = inHigh;
  standard.values[2] = outLow;
  standard.values[3] = outHigh;
  standard.modifiable = modifiable;
  return standard;
}

// Makes a std::string of the text so that it can be compared with literals byte by byte and
// printed by a failed expectation.
std::string Local(const CString& text) { return text.GetString(); }

// An amplifier whose first channels have no standard values: none of their gains is ever out of range.
void WithoutStandards(size_t channels) {
  simdriver::AcquisitionSettings settings;
  // Four zeros are what marks a channel as having no standard values. The gain test shows the
  // effect: for such a channel even a gain of 1e6 counts as in range, so a save asks no question
  // about it.
  settings.standards.assign(channels, Standard(0, 0, 0, 0));
  simdriver::SetSettings(settings);
}

// The common ground of the cases: an empty calibration folder, a hardware profile, a simulated
// amplifier in its initial state and a record of failed assertions. The cases drive the dialog
// through Run, whose function is called with the open dialog, and look at files and message boxes
// afterwards or in between.
class CalibrationDlg : public wbtest::DialogTest {
 protected:
  // The base class is set up first because the folders cleaned here lie under the user root it
  // works with. The hook goes in last and the list is cleared after that, so that entries left
  // from an earlier case are not charged to this one.
  void SetUp() override {
    DialogTest::SetUp();
    // A small screen: the automatic dialog opens maximised, and its traces are drawn across it at every
    // record. Every size a case checks is taken from the dialog as it stands.
    platform::ui::SetScreen(800, 600, 96);
    // The threshold files of the body-position cases lie in these folders. One case puts a
    // directory where the file belongs; left there, it would keep the next case from writing its
    // file.
    for (const char* folder : {"Stage Epoch Marking", "Staging Epoch Refresher"})
      std::filesystem::remove_all(wbtest::UserRoot() + "Extend/Settings/" + folder);
    EmptyCalibrationFolder();
    caltest::WriteHwSetup();
    simdriver::Reset();
    m_previousHook = KvtSetAssertHook(&RecordAssertion);
    g_assertions.clear();
  }
  // Boxes nobody took and assertions nobody expected fail the case here, before the environment is
  // taken down. A case that expects a message therefore has to take it with Boxes or
  // TakeMessageBoxes.
  void TearDown() override {
    for (const auto& box : uitest::TakeMessageBoxes()) ADD_FAILURE() << "not looked at: " << box.text.GetString();
    // Reading front() here does no harm when the list is empty: the text after the expectation is
    // only evaluated when the expectation fails, and then there is at least one entry.
    EXPECT_TRUE(g_assertions.empty()) << g_assertions.front();
    KvtSetAssertHook(m_previousHook);
    platform::ui::ResetSystemMetrics();
    DialogTest::TearDown();
    // Emptied once more after the case, so that saved files are not met by whatever runs next.
    EmptyCalibrationFolder();
    simdriver::Reset();
  }

  static void EmptyCalibrationFolder() { caltest::EmptyCalibrationFolder(); }
  // Takes the name without extension, as RecordingExists does. The calibration folder holds the
  // saved files; InWorkingFolder names the place of the working copies, which is a different
  // folder.
  static std::string InFolder(const std::string& name) { return caltest::CalibrationFolder() + name + ".SIG"; }
  static std::string InWorkingFolder(const std::string& name) { return caltest::WorkingFolder() + name + ".SIG"; }

  // A new-file dialog over the montage.
  std::unique_ptr<TestCalibrationDlg> NewFile(CPhysicalMontage* montage, int goMode = 1, int editAllowed = 1,
                                              int preselected = -1) {
    // The fixture owns the montage and the dialog only gets the bare pointer. A second call frees
    // the montage of the first, so the dialog made by the earlier call must have finished running
    // by then.
    m_montage.reset(montage);
    // The positions matter, since most arguments are plain numbers and null pointers: second the
    // file to edit, third the montage, fourth the header of a new file, fifth 1 for offline, sixth
    // 1 for view-only, seventh the calibration to view, then editing allowed, go mode and the
    // preselected row (-1 for none).
    return std::make_unique<TestCalibrationDlg>(nullptr, nullptr, montage, &m_header, 0, 0, nullptr, editAllowed,
                                                goMode, preselected);
  }
  // Taking the texts also removes them, so each call gives only the boxes shown since the last
  // one, and TearDown finds nothing left.
  static std::vector<std::string> Boxes() { return uitest::TakeMessageBoxTexts(); }
  // Leaves exactly the given rows selected: row index -1 with FALSE clears the whole multiple
  // selection first, then each row is switched on. An empty list of rows thus gives an empty
  // selection.
  static void SelectRows(uitest::DialogDriver& d, const std::vector<int>& rows) {
    ::SendDlgItemMessage(d.Handle(), IDC_CAL_CHANNELS, LB_SETSEL, FALSE, -1);
    for (int row : rows) ::SendDlgItemMessage(d.Handle(), IDC_CAL_CHANNELS, LB_SETSEL, TRUE, row);
  }
  static std::vector<int> SelectedRows(uitest::DialogDriver& d) {
    std::vector<int> rows;
    const int count = static_cast<int>(::SendDlgItemMessage(d.Handle(), IDC_CAL_CHANNELS, LB_GETCOUNT, 0, 0));
    // LB_GETSEL answers a positive number for a selected row, 0 for one that is not and -1 for an
    // error, which is why the test is for greater than 0 and not merely for non-zero.
    for (int row = 0; row < count; ++row) {
      if (::SendDlgItemMessage(d.Handle(), IDC_CAL_CHANNELS, LB_GETSEL, row, 0) > 0) rows.push_back(row);
    }
    return rows;
  }
  // Gives the selected channels these values in the values dialog.
  static void EditValues(uitest::DialogDriver& d, const char* inLow, const char* inHigh, const char* outLow,
                         const char* outHigh) {
    bool opened = false;
    // The handler has to be registered before the click, because the click runs the values dialog
    // modally and returns only when that dialog has closed. By then the handler has filled in the
    // four fields and pressed OK.
    uitest::OnDialog(IDD_CAL_VALUES, [&](uitest::DialogDriver& values) {
      opened = true;
      values.SetText(IDC_CALV_IN_LOW, inLow);
      values.SetText(IDC_CALV_IN_HIGH, inHigh);
      values.SetText(IDC_CALV_OUT_LOW, outLow);
      values.SetText(IDC_CALV_OUT_HIGH, outHigh);
      values.Click(IDOK);
    });
    d.Click(IDC_CAL_EDIT_VALUES);
    // Without this check a refused edit would pass unnoticed: the handler would simply never run
    // and the case would go on with the old values.
    EXPECT_TRUE(opened) << "the values dialog did not open";
  }

  // A second process that makes or opens a recording with `open` and holds it until told; true once it
  // holds it.
  static bool HoldInChild(testsupport::ChildProcess& child, const std::function<CSigFile*()>& open) {
    // The function given to Start runs in the second process. It opens the file, flushes it so
    // that its contents are on the disk, reports, and then waits in AwaitParent with the file
    // still open. The file is held until the caller sends its message, so each user sends "done"
    // and waits for the child afterwards.
    if (!child.Start([&] {
          CSigFile* file = open();
          // A file that came open only for reading is not held in the sense of these cases, so it
          // counts as a failure: the child ends with 1 and sends no report.
          if (!file || file->IsReadOnly() || !file->Flush()) return 1;
          testsupport::TellParent("holding");
          testsupport::AwaitParent();
          file->Close();
          return 0;
        }))
      return false;
    std::string message;
    return child.Receive(&message);
  }

  KvtAssertHook m_previousHook = nullptr;
  // The date is looked for in the printout of a new file, as "Erstellungsdatum: 2024-03-04". Only
  // new-file dialogs get this header; edited and viewed calibrations pass a null pointer.
  CFileHeader m_header{"Kalibrierung", "Labor", 1, CSDateTime(2024, 3, 4, 8, 0, 0, 0)};
  // Keeps the montage of the last NewFile call alive while its dialog runs, since the dialog does
  // not own it.
  std::unique_ptr<CPhysicalMontage> m_montage;
};

// ---------------------------------------------------------------------------------------------------------
// A new calibration file

// The calibration folder is shared by the computer's recording users; one of them has put links under the
// working copies' names there, to files of the reader's. The dialog works elsewhere, in the reader's own
// working folder: the links are never written through, and the new file is saved into the folder.
TEST_F(CalibrationDlg, LinksPlantedUnderTheWorkingCopiesNamesInTheCalibrationFolderAreNotWrittenThrough) {
  const std::string folder = caltest::CalibrationFolder();
  // Writable for everybody with the sticky bit set, as a shared folder is. The mode is set back to
  // 0700 at the end of the case, because the folder is used again by the cases that follow.
  std::filesystem::permissions(folder, std::filesystem::perms(01777));
  testsupport::TempFolder own{"calibration-own"};
  // Both working copies are covered, that of the dialog and that of the automatic calibration,
  // each with its two files.
  const std::vector<std::string> planted = {"Tempcalibrationfile.SIG", "Tempcalibrationfile.STS", "Tempautofile.SIG",
                                            "Tempautofile.STS"};
  for (const std::string& name : planted) {
    // Each target holds a text that names itself. Writing through a link would change that text,
    // and replacing the link by a real file would make is_symlink fail; the loop at the end looks
    // for both.
    testsupport::WriteBytes(own / name, "the reader's " + name);
    std::filesystem::create_symlink(own / name, folder + name);
  }
  auto dialog = NewFile(caltest::MakeMontage("A.1", "B", {{"Fp1", "F3", 1, 1}}));
  const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    EXPECT_TRUE(caltest::WorkingCopyExists(kWorking));
    d.Click(IDC_CAL_SAVE);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(caltest::RecordingExists("A-1-B"));
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
  for (const std::string& name : planted) {
    EXPECT_EQ(testsupport::ReadBytes(own / name), "the reader's " + name) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(folder + name)) << name;
  }
  std::filesystem::permissions(folder, std::filesystem::perms(0700));
}

TEST_F(CalibrationDlg, ANewFileIsMadeFromTheDeviceAndSavedUnderTheMontagesNames) {
  simdriver::AcquisitionSettings settings;
  // A frequency that is not the round 256.0 used for the calibrations built by hand, so that
  // finding it in the working copy and in the saved file shows that it was asked from the device.
  settings.trueFrequency = 256.5;
  settings.standards = {Standard(-100.0f, 100.0f, -0.5f, 0.5f), Standard(0.0f, 50.0f, 0.0f, 2.0f)};
  simdriver::SetSettings(settings);
  // The name proposed for the file is made of both montage names joined by a hyphen, with the full
  // stop turned into a hyphen as well: "A.1" and "B" give "A-1-B".
  auto dialog = NewFile(caltest::MakeMontage("A.1", "B", {{"Fp1", "F3", 1, 1}, {"Thor", "", 4, 2}}));
  const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(Local(d.Caption()), "Kalibrationswerte - Neue Datei");
    EXPECT_EQ(Local(d.Text(IDC_CAL_FILENAME)), "A-1-B");
    EXPECT_TRUE(caltest::WorkingCopyExists(kWorking));
    const CSigFile* working = dialog->WorkingCopy();
    // An ASSERT in here leaves only this function, not the whole case. The expectations after Run
    // are still evaluated.
    ASSERT_NE(working, nullptr);
    const CPatientInfo* patient = working->GetPatientInfo();
    EXPECT_EQ(Local(patient->GetPatientId1()), "PatientId");
    EXPECT_EQ(Local(patient->GetPatientId2()), "UserId");
    EXPECT_EQ(patient->GetBirthDate(), CSDateTime(1995, 1, 1, 23, 59, 30, 0));
    EXPECT_EQ(patient->GetSex(), 1u);
    const CCalibration* calibration = working->GetCalibration();
    // The calibration the dialog hands out is the very object of the working copy, not a copy of
    // it. Edits made through the dialog are therefore already in the file that a save renames.
    EXPECT_EQ(calibration, dialog->GetCalibration());
    EXPECT_EQ(calibration->GetNumChannels(), 2u);
    // The converter's range is that of a signed 16-bit number, and the voltages below are a tenth
    // of it: -32768 counts are -3276.8 V and 32767 counts are 3276.7 V, so one count is 0.1 V.
    EXPECT_EQ(calibration->GetAdMin(), -32768);
    EXPECT_EQ(calibration->GetAdMax(), 32767);
    EXPECT_FLOAT_EQ(calibration->GetVoltMin(), -3276.8f);
    EXPECT_FLOAT_EQ(calibration->GetVoltMax(), 3276.7f);
    EXPECT_DOUBLE_EQ(calibration->GetTrueFrequency(), 256.5);
    // The expected properties of the three status groups. The channel types -1 and -2 are compared
    // as unsigned numbers, hence the casts. Colours carry red in the lowest byte: 255 is pure red,
    // 65535 is red and green together, that is yellow.
    struct Group {
      const char* id;
      UINT type, flags, extent, channelType;
      COLORREF color;
      UINT access;
      const char* name;
    } groups[] = {
        {caltest::kSectionGroup, 1, 1, 1, static_cast<UINT>(-1), 255, 0, "Kalibrationsabschnitt"},
        {caltest::kStartGroup, 0, 0, 0, static_cast<UINT>(-1), 0, 0, "Aufzeichnungsbeginn"},
        {caltest::kLabelGroup, 3, 0, 0, static_cast<UINT>(-2), 65535, 7, "Kalibrationsbez."},
    };
    ASSERT_EQ(working->GetNumGroups(), 3u);
    for (const Group& expected : groups) {
      const CStatusGroup* group = nullptr;
      // The groups are searched by their identifier, so the case does not depend on the order in
      // which the dialog adds them.
      for (UINT g = 0; g < working->GetNumGroups(); ++g) {
        if (working->GetGroupAt(g)->GetGroupID() == expected.id) group = working->GetGroupAt(g);
      }
      ASSERT_NE(group, nullptr) << expected.id;
      EXPECT_EQ(group->GetGroupType(), expected.type) << expected.id;
      EXPECT_EQ(group->GetGroupFlags(), expected.flags) << expected.id;
      EXPECT_EQ(group->GetGroupExtent(), expected.extent) << expected.id;
      EXPECT_EQ(group->GetGroupChannelType(), expected.channelType) << expected.id;
      EXPECT_EQ(group->GetGroupColor(), expected.color) << expected.id;
      EXPECT_EQ(group->GetGroupAccess(), expected.access) << expected.id;
      EXPECT_EQ(group->GetGroupVisibility(), 1u) << expected.id;
      EXPECT_EQ(Local(group->GetGroupName()), expected.name) << expected.id;
    }
    // The rows show the driver's standard values, and the calibration follows them.
    const CALCHANINFO first = dialog->Channels().GetChannelCalInfoAt(0);
    // A channel with two electrodes is named by both with a hyphen between them; the second
    // channel, whose reference is empty, has only its own name.
    EXPECT_EQ(Local(first.strName), "Fp1-F3");
    EXPECT_FLOAT_EQ(first.fInLow, -100.0f);
    EXPECT_FLOAT_EQ(first.fInHigh, 100.0f);
    EXPECT_FLOAT_EQ(first.fOutLow, -0.5f);
    EXPECT_FLOAT_EQ(first.fOutHigh, 0.5f);
    EXPECT_EQ(d.Items(IDC_CAL_CHANNELS).size(), 2u);
    // A list row is one text with tabs between the columns. The input values are printed with two
    // decimals and followed by the unit, so the standard 0 to 50 of this channel reads as "0.00",
    // "50.00", "mV".
    EXPECT_NE(Local(d.Items(IDC_CAL_CHANNELS)[1]).find("0.00\t50.00\tmV"), std::string::npos);
    LONG ad1, ad2;
    float volts1, world1, volts2, world2;
    // Gives the two points of a channel, each as converter count, volts and value in the channel's
    // own unit; the first is the lower point, the second the upper. The standard of 0 to 50 mV at
    // 0 to 2 V makes the upper point 2 V and 50 mV.
    calibration->GetCalibPoints(1, ad1, volts1, world1, ad2, volts2, world2);
    EXPECT_FLOAT_EQ(volts2, 2.0f);
    EXPECT_FLOAT_EQ(world2, 50.0f);
    EXPECT_EQ(calibration->GetNumBpos(), 0u);
    d.Click(IDC_CAL_SAVE);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Local(dialog->GetCalFileName()), "A-1-B.SIG");
  EXPECT_TRUE(caltest::RecordingExists("A-1-B"));
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
  EXPECT_TRUE(Boxes().empty());
  // The second argument of Open is 1 for reading only, as the button cases show, which pass 1 for
  // their read-only file and 0 otherwise. Here the saved file is only looked at.
  CSigFile* saved = CSigFile::Open(InFolder("A-1-B").c_str(), 1, nullptr, 0);
  ASSERT_NE(saved, nullptr);
  EXPECT_DOUBLE_EQ(saved->GetCalibration()->GetTrueFrequency(), 256.5);
  EXPECT_EQ(Local(saved->GetPatientInfo()->GetPatientId1()), "PatientId");
  std::set<std::string> groups;
  for (UINT g = 0; g < saved->GetNumGroups(); ++g) groups.insert(Local(saved->GetGroupAt(g)->GetGroupID()));
  for (const char* id : {caltest::kStartGroup, caltest::kSectionGroup, caltest::kLabelGroup})
    EXPECT_EQ(groups.count(id), 1u) << id;
  // A new file carries its calibration and groups but no signal as long as no automatic
  // calibration has run.
  EXPECT_EQ(saved->GetNumRecords(), 0);
  saved->Close();
  // What the dialog gives back outlives the files it held.
  EXPECT_DOUBLE_EQ(dialog->GetCalibration()->GetTrueFrequency(), 256.5);
}

// Yes to the replacement is not enough when another process has the target open. The dialog must
// report it by name, keep its working copy and leave the old file where it is.
TEST_F(CalibrationDlg, ReplacingAFileThatAnotherProcessHoldsShowsItsNameAndKeepsTheDialogOpen) {
  caltest::MakeCalibrationFile(InFolder("Besetzt"), caltest::ThreeEeg(), 1, false);
  testsupport::ChildProcess holder;
  const std::string path = InFolder("Besetzt");
  // The holder has to be a real second process, since the message speaks of another process. The
  // dialog itself runs in this one.
  ASSERT_TRUE(HoldInChild(holder, [&] { return CSigFile::Open(path.c_str(), 0, nullptr, 0); }));
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_CAL_FILENAME, "Besetzt");
    // Answers are queued and used in the order in which the boxes come: first Yes to the
    // replacement, then OK to the error message. Boxes() afterwards confirms that it was this
    // order.
    uitest::AnswerMessageBox(IDYES);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_CAL_SAVE);
    EXPECT_EQ(Boxes(), (Texts{kReplace, "FEHLER:\n\nDie Datei Besetzt\nwird von einem anderen Prozess benutzt"}));
    EXPECT_TRUE(::IsWindowVisible(d.Handle()));
    EXPECT_NE(dialog->WorkingCopy(), nullptr);
    EXPECT_TRUE(caltest::WorkingCopyExists(kWorking));
    d.Click(IDCANCEL);
  });
  // Released only after the dialog has ended, so the target is held through the whole attempt. The
  // child then closes its file and must end with success within ten seconds.
  holder.Send("done");
  EXPECT_TRUE(holder.Wait(std::chrono::milliseconds(10000)).Succeeded());
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(caltest::RecordingExists("Besetzt"));
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
}

// In go mode 0 the name field starts empty, and Go does not ask for a name but uses the fixed one,
// "Current Calibration Factors". The first pass saves under it; the second meets an existing file
// and answers No, which must leave the dialog open with its working copy.
TEST_F(CalibrationDlg, GoSavesANewFileAsTheCurrentFactorsAndNoToTheReplacementKeepsTheWorkingCopy) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "the current factors exist" : "first save");
    // The last argument is false where only the file on the disk is wanted; cases that go on
    // working with the returned open file pass true.
    if (exists) caltest::MakeCalibrationFile(InFolder("Current Calibration Factors"), caltest::ThreeEeg(), 1, false);
    auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()), 0);
    const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(Local(d.Text(IDC_CAL_FILENAME)), "");
      if (exists) uitest::AnswerMessageBox(IDNO);
      d.Click(IDC_CAL_GO);
      // In the first pass the click has already saved and ended the dialog, so there is nothing
      // left to look at or to cancel.
      if (!exists) return;
      EXPECT_EQ(Boxes(), Texts{kReplace});
      EXPECT_EQ(Local(d.Text(IDC_CAL_FILENAME)), "Current Calibration Factors");
      EXPECT_NE(dialog->WorkingCopy(), nullptr);
      EXPECT_TRUE(caltest::WorkingCopyExists(kWorking));
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, exists ? IDCANCEL : IDOK);
    EXPECT_TRUE(caltest::RecordingExists("Current Calibration Factors"));
    if (!exists) {
      EXPECT_EQ(Local(dialog->GetCalFileName()), "Current Calibration Factors.SIG");
    }
    EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
  }
}

TEST_F(CalibrationDlg, ANameWithAFullStopKeepsItAndAFolderTypedWithItIsDropped) {
  // Three typed names and what remains of them. "  Nacht.2" loses its leading blanks but keeps
  // ".2", which is not taken for an extension, so the file is "Nacht.2.SIG". "..\..\Fremd" and
  // "sub/Tag" lose everything up to the last separator, whichever of the two kinds it is.
  struct Case {
    const char* typed;
    const char* saved;
  } cases[] = {{"  Nacht.2", "Nacht.2"}, {"..\\..\\Fremd", "Fremd"}, {"sub/Tag", "Tag"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
    const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
      d.SetText(IDC_CAL_FILENAME, c.typed);
      d.Click(IDC_CAL_SAVE);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Local(dialog->GetCalFileName()), std::string(c.saved) + ".SIG");
    EXPECT_TRUE(caltest::RecordingExists(c.saved));
  }
}

TEST_F(CalibrationDlg, AfterAFailedRenameTheWorkingCopyIsTakenUpAgainAndASecondSaveStoresIt) {
  // A folder of the target's name: the name is free of files, but the working copy cannot take it.
  std::filesystem::create_directory(InFolder("Ordner"));
  simdriver::AcquisitionSettings settings;
  // Channel 0 gets no standard values, so the gain entered below is compared with nothing and the
  // save is not interrupted by the gain warning.
  settings.standards = {Standard(0, 0, 0, 0)};
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0});
    EditValues(d, "-40", "40", "-2", "2");
    d.SetText(IDC_CAL_FILENAME, "Ordner");
    // The rename fails after the working copy had to be closed for it. No box is expected; what
    // counts is that the dialog opens the copy again, since the second save works with it.
    d.Click(IDC_CAL_SAVE);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(dialog->WorkingCopy(), nullptr);
    EXPECT_TRUE(caltest::WorkingCopyExists(kWorking));
    // The second save goes to a free name. The edited values were entered before the first
    // attempt, so finding 40 at 2 V in "Gut" shows that the failed rename lost nothing.
    d.SetText(IDC_CAL_FILENAME, "Gut");
    d.Click(IDC_CAL_SAVE);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Local(dialog->GetCalFileName()), "Gut.SIG");
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
  CSigFile* saved = CSigFile::Open(InFolder("Gut").c_str(), 1, nullptr, 0);
  ASSERT_NE(saved, nullptr);
  LONG ad1, ad2;
  float volts1, world1, volts2, world2;
  saved->GetCalibration()->GetCalibPoints(0, ad1, volts1, world1, ad2, volts2, world2);
  EXPECT_FLOAT_EQ(world2, 40.0f);
  EXPECT_FLOAT_EQ(volts2, 2.0f);
  saved->Close();
}

TEST_F(CalibrationDlg, AnEmptyNameIsRefused) {
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // Blanks alone count as no name, because leading blanks are dropped before the name is looked
    // at.
    d.SetText(IDC_CAL_FILENAME, "   ");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_CAL_SAVE);
    EXPECT_EQ(Boxes(), Texts{"Bitte geben sie den Namen der Kalibrationsdatei an."});
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
}

// ---------------------------------------------------------------------------------------------------------
// An edited calibration file

TEST_F(CalibrationDlg, AnEditedFileIsWorkedOnInACopyAndSavedWithOneSectionOverItsRecords) {
  // The calibration in the made file has nothing to do with the amplifier's standards. Without
  // this line its gains could be judged against them and the save could stop at the warning.
  WithoutStandards(3);
  testsupport::TempFolder folder("calibration-edit");
  CSigFile* edited = caltest::MakeCalibrationFile(folder / "Alt.SIG", caltest::ThreeEeg(), 3, true);
  ASSERT_NE(edited, nullptr);
  // Read before the dialog gets the file: online, an edited file is handed over for good, and this
  // case neither uses nor closes it afterwards. Offline it is the other way round, there the case
  // closes the recording itself.
  const LONG samples = static_cast<LONG>(edited->GetSamplesRecord());
  TestCalibrationDlg dialog(nullptr, edited, nullptr, nullptr, 0, 0, nullptr, 1, 1, -1);
  const INT_PTR result = Run(dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(Local(d.Caption()), "Kalibrationswerte - Bearbeiten");
    // The name field shows the file's name in capitals and without its extension, although the
    // file was made as "Alt.SIG".
    EXPECT_EQ(Local(d.Text(IDC_CAL_FILENAME)), "ALT");
    CSigFile* working = dialog.WorkingCopy();
    ASSERT_NE(working, nullptr);
    ASSERT_EQ(working->GetNumRecords(), 3);
    // The buffer is made to match the working copy's channels and samples and belongs to the
    // caller, hence the unique_ptr. One buffer serves for all three records.
    std::unique_ptr<CRawSigRec> record(working->CreateCompatibleRawCapturon());
    for (LONG r = 0; r < 3; ++r) {
      working->MoveTo(r);
      ASSERT_TRUE(working->Read(record.get()));
      EXPECT_EQ(record->GetAt(1, 7), caltest::Sample(r, 1, 7)) << r;
    }
    // Start, section and three labels a record: the annotation stays behind.
    EXPECT_EQ(working->GetNumStatusItems(), 11u);
    // One start, one section and three times three labels make the 11 items counted above. The
    // twelfth item of the edited file belongs to the other group and must not be among them,
    // neither here nor in the saved file.
    for (UINT i = 0; i < working->GetNumStatusItems(); ++i)
      EXPECT_NE(Local(working->GetStatusItemAt(i)->GetGroup()->GetGroupID()), caltest::kOtherGroup);
    EXPECT_EQ(dialog.FirstRecord(), 2);
    d.SetText(IDC_CAL_FILENAME, "Neu");
    d.Click(IDC_CAL_SAVE);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Local(dialog.GetCalFileName()), "Neu.SIG");
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
  CSigFile* saved = CSigFile::Open(InFolder("Neu").c_str(), 1, nullptr, 0);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetNumRecords(), 3);
  int starts = 0, sections = 0;
  for (UINT i = 0; i < saved->GetNumStatusItems(); ++i) {
    const CStatusItem* item = saved->GetStatusItemAt(i);
    const CString& id = item->GetGroup()->GetGroupID();
    if (id == caltest::kStartGroup) ++starts;
    if (id != caltest::kSectionGroup) continue;
    ++sections;
    EXPECT_EQ(item->GetBeginSample(), 0);
    // The end sample is inclusive, so three records end at 3 * samples - 1. There must be one such
    // section over everything, whatever sections the edited file brought along.
    EXPECT_EQ(item->GetEndSample(), 3 * samples - 1);
    EXPECT_EQ(item->GetBeginTime(), caltest::StartTime());
    // The last record begins 0.5 s after the first, and its last sample comes (samples - 1) / 256
    // s later. With 64 samples a record that is 0.5 + 63 / 256, about 0.746 s.
    EXPECT_NEAR(double(item->GetEndTime() - caltest::StartTime()), 0.5 + (samples - 1) / 256.0, 1e-6);
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(sections, 1);
  saved->Close();
  // The edited file itself is as it was.
  CSigFile* original = CSigFile::Open((folder / "Alt.SIG").c_str(), 1, nullptr, 0);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->GetNumStatusItems(), 12u);
  original->Close();
}

// Saving under the file's own name replaces the contents of the edited file by those of the
// working copy. The case changes a calibration value, adds a record and then looks for both in the
// file, as well as for the annotation, which must be gone.
TEST_F(CalibrationDlg, SavedUnderItsOwnNameTheEditedFileTakesTheWorkingCopysCalibrationEventsAndRecords) {
  WithoutStandards(3);
  CSigFile* edited = caltest::MakeCalibrationFile(InFolder("Eigen"), caltest::ThreeEeg(), 3, true);
  ASSERT_NE(edited, nullptr);
  TestCalibrationDlg dialog(nullptr, edited, nullptr, nullptr, 0, 0, nullptr, 1, 1, -1);
  const INT_PTR result = Run(dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // An automatic calibration would have added a record to the working copy.
    CSigFile* working = dialog.WorkingCopy();
    std::unique_ptr<CRawSigRec> record(working->CreateCompatibleRawCapturon());
    working->MoveTo(2);
    working->Read(record.get());
    // An easily recognised value in the first sample of channel 0. The changed record is then
    // written at position 3, just behind the records 0 to 2, and so becomes the fourth.
    record->SetAt(0, 0, 4242);
    working->MoveTo(3);
    working->Write(record.get());
    SelectRows(d, {1});
    EditValues(d, "0", "50", "0", "0.5");
    // The proposed name is that of the edited file, so the question about the existing file comes
    // even though nothing was typed.
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_CAL_SAVE);
    EXPECT_EQ(Boxes(), Texts{kReplace});
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Local(dialog.GetCalFileName()), "EIGEN.SIG");
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
  CSigFile* saved = CSigFile::Open(InFolder("Eigen").c_str(), 1, nullptr, 0);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->GetNumRecords(), 4);
  std::unique_ptr<CRawSigRec> record(saved->CreateCompatibleRawCapturon());
  saved->MoveTo(3);
  ASSERT_TRUE(saved->Read(record.get()));
  EXPECT_EQ(record->GetAt(0, 0), 4242);
  LONG ad1, ad2;
  float volts1, world1, volts2, world2;
  saved->GetCalibration()->GetCalibPoints(1, ad1, volts1, world1, ad2, volts2, world2);
  EXPECT_FLOAT_EQ(world2, 50.0f);
  EXPECT_FLOAT_EQ(volts2, 0.5f);
  int others = 0, sections = 0, starts = 0;
  for (UINT i = 0; i < saved->GetNumStatusItems(); ++i) {
    const CStatusItem* item = saved->GetStatusItemAt(i);
    const CString& id = item->GetGroup()->GetGroupID();
    // The comparison counts as 1 or 0, so the sums are the numbers of items in the group.
    others += id == caltest::kOtherGroup;
    starts += id == caltest::kStartGroup;
    if (id == caltest::kSectionGroup) {
      ++sections;
      // The section must reach over the added record too: four records end at 4 * samples - 1, not
      // at the three records the file had before.
      EXPECT_EQ(item->GetEndSample(), 4 * static_cast<LONG>(saved->GetSamplesRecord()) - 1);
    }
  }
  EXPECT_EQ(others, 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(sections, 1);
  saved->Close();
}

// ---------------------------------------------------------------------------------------------------------
// Offline and view-only

TEST_F(CalibrationDlg, OfflineTheRecordingsCalibrationIsStoredByOkAndGivenBackByCancelAndTheCloseMessage) {
  testsupport::TempFolder folder("calibration-offline");
  CSigFile* recording = caltest::MakeCalibrationFile(folder / "Aufnahme.SIG", caltest::ThreeEeg(), 2, true);
  ASSERT_NE(recording, nullptr);
  // A copy and not a reference, because the dialog changes the recording's calibration while it is
  // open.
  const CCalibration original = *recording->GetCalibration();
  // Asks the recording for its calibration on every call instead of keeping the pointer, so the
  // value read is that of the object the recording holds at that moment.
  auto inputHigh = [&](UINT channel) {
    LONG ad1, ad2;
    float volts1, world1, volts2, world2;
    recording->GetCalibration()->GetCalibPoints(channel, ad1, volts1, world1, ad2, volts2, world2);
    return world2;
  };
  const float before = inputHigh(0);
  enum End { kOk, kCancel, kCloseMessage };
  // OK comes last on purpose. It leaves its values in the recording, and the two other endings are
  // compared with the value read before the loop, which would no longer be the right one
  // afterwards.
  for (const End end : {kCancel, kCloseMessage, kOk}) {
    SCOPED_TRACE(end);
    TestCalibrationDlg dialog(nullptr, recording, nullptr, nullptr, 1, 0, nullptr, 1, 0, -1);
    const INT_PTR result = Run(dialog, IDD_CALIBRATION_OFFLINE, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(Local(d.Caption()), "Kalibrationswerte - Bearbeiten");
      EXPECT_EQ(Local(d.Text(IDC_CAL_FILENAME)), "AUFNAHME");
      EXPECT_TRUE(::GetWindowLong(::GetDlgItem(d.Handle(), IDC_CAL_FILENAME), GWL_STYLE) & ES_READONLY);
      EXPECT_TRUE(d.IsEnabled(IDC_CAL_SAVE));
      SelectRows(d, {0});
      EditValues(d, "-20", "20", "-1", "1");
      // Offline there is no working copy: the edit is in the recording's own calibration at once,
      // before any OK. Cancel and the close message therefore have to put the old values back.
      EXPECT_FLOAT_EQ(inputHigh(0), 20.0f);
      if (end == kOk) d.Click(IDC_CAL_SAVE);
      if (end == kCancel) d.Click(IDCANCEL);
      if (end == kCloseMessage) ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0);
    });
    EXPECT_EQ(result, end == kOk ? IDOK : IDCANCEL);
    EXPECT_FLOAT_EQ(inputHigh(0), end == kOk ? 20.0f : before);
    if (end == kOk) {
      // After OK the dialog gives back the calibration object the recording itself holds.
      EXPECT_EQ(dialog.GetCalibration(), recording->GetCalibration());
    }
  }
  EXPECT_EQ(recording->GetCalibration()->GetNumChannels(), original.GetNumChannels());
  // Offline the recording stays with the caller through all three dialogs and is closed here.
  recording->Close();
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
}

TEST_F(CalibrationDlg, ViewOnlyShowsTheCalibrationAndItsOkCleansTheWorkingCopyAway) {
  // A working copy is put there by hand, because view-only makes none of its own. The dialog must
  // remove it when it closes.
  caltest::MakeCalibrationFile(InWorkingFolder(kWorking), caltest::ThreeEeg(), 1, false);
  CCalibration calibration(3, -32768, -3.2768f, 32767, 3.2767f, 256.0);
  // Channel 2 gets 70 units at 1 V as its upper point, a value unlike those of the other channels,
  // so that row 2 of the list can be recognised as coming from the calibration handed in.
  calibration.SetCalibFromPoints(2, -1, 0.0f, 0.0f, -1, 1.0f, 70.0f);
  std::unique_ptr<CPhysicalMontage> montage(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  TestCalibrationDlg dialog(nullptr, nullptr, montage.get(), nullptr, 0, 1, &calibration, 1, 0, -1);
  const INT_PTR result = Run(dialog, IDD_CALIBRATION_VIEW, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(Local(d.Caption()), "Kalibrationswerte");
    EXPECT_FALSE(d.IsVisible(IDC_CAL_PRINT));
    EXPECT_FALSE(d.IsVisible(IDC_CAL_HELP));
    EXPECT_EQ(Local(d.Text(IDC_CAL_FILENAME)), "Current Calibration Factors");
    EXPECT_FALSE(d.IsEnabled(IDC_CAL_FILENAME));
    EXPECT_FLOAT_EQ(dialog.Channels().GetChannelCalInfoAt(2).fInHigh, 70.0f);
    // In this mode the button with the identifier of Cancel is labelled OK. The click below is the
    // user's OK, and yet the dialog ends with IDCANCEL.
    EXPECT_EQ(Local(d.Text(IDCANCEL)), "&OK");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
  // The dialog gives back the caller's own object, which the case keeps on its stack.
  EXPECT_EQ(dialog.GetCalibration(), &calibration);
}

// ---------------------------------------------------------------------------------------------------------
// Buttons

struct Buttons {
  // The state of all buttons in one value, so that a whole case of the table is compared at once.
  // A failed comparison prints every member by name through the operator below.
  bool save, go, edit, print, help;
  std::string name;
  bool nameEnabled;
  bool operator==(const Buttons&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Buttons& b) {
  return out << "save " << b.save << ", go " << b.go << ", edit " << b.edit << ", print " << b.print << ", help "
             << b.help << ", name \"" << b.name << "\" " << (b.nameEnabled ? "enabled" : "disabled");
}

Buttons ButtonsOf(uitest::DialogDriver& d) {
  // A control the template does not have reads as disabled, which lets one structure serve for the
  // three templates. A hidden control still counts as enabled: view-only expects print and help to
  // be true here, although both are invisible there.
  auto enabled = [&](int id) { return ::GetDlgItem(d.Handle(), id) != nullptr && d.IsEnabled(id); };
  return Buttons{enabled(IDC_CAL_SAVE),  enabled(IDC_CAL_GO),   enabled(IDC_CAL_EDIT_VALUES),
                 enabled(IDC_CAL_PRINT), enabled(IDC_CAL_HELP), Local(d.Text(IDC_CAL_FILENAME)),
                 enabled(IDC_CAL_FILENAME)};
}

// Each row of the table opens one dialog and compares its buttons right after the initialisation.
// For a new file a go mode below 0 leaves Go with the fixed name, above 0 Save with the montage's
// name, and 0 both with an empty name.
TEST_F(CalibrationDlg, TheButtonsAtTheEndOfTheInitialisationFollowTheModeAndTheList) {
  testsupport::TempFolder folder("calibration-buttons");
  caltest::MakeCalibrationFile(folder / "Nur.SIG", caltest::ThreeEeg(), 1, false);
  enum Kind { kNew, kEdited, kReadOnly, kOffline, kViewOnly };
  struct Case {
    const char* what;
    Kind kind;
    int goMode;
    int editAllowed;
    bool incomplete;  // a channel without standard values
    Buttons expected;
  } cases[] = {
      {"view-only", kViewOnly, 0, 1, false, {false, false, false, true, true, "Current Calibration Factors", false}},
      {"online, go mode below 0", kNew, -1, 1, false, {false, true, true, true, true, "Current Calibration Factors", false}},
      {"online, go mode above 0", kNew, 1, 1, false, {true, false, true, true, true, "Kal-Ref", true}},
      {"online, go mode 0", kNew, 0, 1, false, {true, true, true, true, true, "", true}},
      {"offline, go mode 0", kOffline, 0, 1, false, {true, false, true, true, true, "NUR", true}},
      {"offline, go mode 1", kOffline, 1, 1, false, {true, false, true, true, true, "", true}},
      {"incomplete list", kNew, 0, 1, true, {false, false, true, true, true, "", true}},
      {"read-only file", kReadOnly, 1, 1, false, {false, false, false, true, true, "NUR", true}},
      {"edit not allowed", kNew, 1, 0, false, {false, false, false, false, false, "Kal-Ref", true}},
      {"view-only, edit not allowed", kViewOnly, 0, 0, false,
       {false, false, false, false, false, "Current Calibration Factors", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simdriver::AcquisitionSettings settings;
    // The first channel has no values at all, which is enough to switch off Save and Go, while
    // editing stays possible so that the values can be supplied. The second entry only shows that
    // a complete neighbour does not help.
    if (c.incomplete) settings.standards = {Standard(0, 0, 0, 0), Standard(1, 2, 3, 4)};
    simdriver::SetSettings(settings);
    // A fresh montage for every row of the table. It is declared before the dialog and so outlives
    // it, since the dialog only holds the pointer.
    std::unique_ptr<CPhysicalMontage> montage(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
    CCalibration shown(3, -32768, -3.2768f, 32767, 3.2767f, 256.0);
    std::unique_ptr<TestCalibrationDlg> dialog;
    UINT templateId = IDD_CALIBRATION_ONLINE;
    CSigFile* file = nullptr;
    switch (c.kind) {
      case kNew:
        dialog = std::make_unique<TestCalibrationDlg>(nullptr, nullptr, montage.get(), &m_header, 0, 0, nullptr,
                                                      c.editAllowed, c.goMode, -1);
        break;
      case kEdited:
      case kReadOnly:
        // The same file is opened for reading only or for writing according to the case; a
        // read-only file takes away Save, Go and editing but leaves print and help.
        file = CSigFile::Open((folder / "Nur.SIG").c_str(), c.kind == kReadOnly, nullptr, 0);
        dialog = std::make_unique<TestCalibrationDlg>(nullptr, file, nullptr, nullptr, 0, 0, nullptr, c.editAllowed,
                                                      c.goMode, -1);
        break;
      case kOffline:
        file = CSigFile::Open((folder / "Nur.SIG").c_str(), 0, nullptr, 0);
        dialog = std::make_unique<TestCalibrationDlg>(nullptr, file, nullptr, nullptr, 1, 0, nullptr, c.editAllowed,
                                                      c.goMode, -1);
        templateId = IDD_CALIBRATION_OFFLINE;
        break;
      case kViewOnly:
        dialog = std::make_unique<TestCalibrationDlg>(nullptr, nullptr, montage.get(), nullptr, 0, 1, &shown,
                                                      c.editAllowed, c.goMode, -1);
        templateId = IDD_CALIBRATION_VIEW;
        break;
    }
    Run(*dialog, templateId, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(ButtonsOf(d), c.expected);
      if (!c.editAllowed || c.kind == kReadOnly) {
        // Where the values cannot be edited, a double click on a row opens no values dialog either.
        bool opened = false;
        uitest::OnDialog(IDD_CAL_VALUES, [&](uitest::DialogDriver& values) {
          opened = true;
          values.Click(IDCANCEL);
        });
        SelectRows(d, {0});
        // The point lies in the first row of the list, which was selected just before.
        uitest::DoubleClick(::GetDlgItem(d.Handle(), IDC_CAL_CHANNELS), POINT{20, 4});
        EXPECT_FALSE(opened);
      }
      d.Click(IDCANCEL);
    });
    // Only the offline recording is closed here. A file opened for online editing has been handed
    // over to the dialog, and closing it once more would touch a file that is no longer the
    // caller's.
    if (c.kind == kOffline) file->Close();
  }
}

// With one row incomplete, both Save and Go are off in every go mode. Once the row has its values,
// the mode alone decides: -1 gives Go, 1 gives Save and 0 gives both.
TEST_F(CalibrationDlg, AfterAnEditTheGoModeChoosesTheButtons) {
  struct Case {
    int goMode;
    bool save, go;
  } cases[] = {{-1, false, true}, {1, true, false}, {0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.goMode);
    simdriver::AcquisitionSettings settings;
    // Only channel 0 is without values. The two others need no entry here, as the buttons come on
    // after editing row 0 alone.
    settings.standards = {Standard(0, 0, 0, 0)};
    simdriver::SetSettings(settings);
    auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()), c.goMode);
    Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
      EXPECT_FALSE(d.IsEnabled(IDC_CAL_SAVE));
      EXPECT_FALSE(d.IsEnabled(IDC_CAL_GO));
      SelectRows(d, {0});
      EditValues(d, "-50", "50", "-1", "1");
      EXPECT_EQ(d.IsEnabled(IDC_CAL_SAVE), c.save);
      EXPECT_EQ(d.IsEnabled(IDC_CAL_GO), c.go);
      d.Click(IDCANCEL);
    });
  }
}

// ---------------------------------------------------------------------------------------------------------
// Selection

TEST_F(CalibrationDlg, TheListsOfTypesAndUnitsSelectTheChannelsByTheirExactName) {
  // The numbers of a channel are its type and its unit. As the lists below show, type 1 is EEG, 21
  // TEMP and 31 CO2, while unit 1 is uV, 10 is C and 6 is mmHg. E2 repeats the first channel's
  // pair, so one choice has two rows to select.
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref",
                                             {{"E1", "", 1, 1}, {"Temp", "", 21, 10}, {"Kapno", "", 31, 6},
                                              {"E2", "", 1, 1}}),
                        1, 1, 2);
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // The selection by "Alle" ran before the rows were there: only the preselected row is selected.
    EXPECT_EQ(SelectedRows(d), std::vector<int>{2});
    EXPECT_EQ(d.CheckState(IDC_CAL_BY_UNIT), BST_CHECKED);
    EXPECT_EQ(d.CheckState(IDC_CAL_BY_TYPE), BST_UNCHECKED);
    // The list holds "Alle" and then each unit once, in the order in which the rows first use it:
    // the second uV channel adds no entry.
    const std::vector<CString> units = d.Items(IDC_CAL_SELECTION);
    EXPECT_EQ((Texts{units.begin(), units.end()}), (Texts{"Alle", "uV", "C", "mmHg"}));
    EXPECT_EQ(d.Selection(IDC_CAL_SELECTION), 0);
    d.Select(IDC_CAL_SELECTION, 1);
    EXPECT_EQ(SelectedRows(d), (std::vector<int>{0, 3}));
    d.Select(IDC_CAL_SELECTION, 2);
    EXPECT_EQ(SelectedRows(d), std::vector<int>{1});
    // The type list shows the first type that begins with "C" but selects the type named "C": none.
    d.Click(IDC_CAL_BY_TYPE);
    // On changing lists the dialog carries the chosen text over and looks for an entry beginning
    // with it. "C" finds "CO2" at position 3, but rows are selected by the full name, which no
    // type has.
    const std::vector<CString> types = d.Items(IDC_CAL_SELECTION);
    EXPECT_EQ((Texts{types.begin(), types.end()}), (Texts{"Alle", "EEG", "TEMP", "CO2"}));
    EXPECT_EQ(d.Selection(IDC_CAL_SELECTION), 3);
    EXPECT_TRUE(SelectedRows(d).empty());
    d.Select(IDC_CAL_SELECTION, 1);
    EXPECT_EQ(SelectedRows(d), (std::vector<int>{0, 3}));
    // Back to the units: "EEG" begins no unit name, so "Alle" is chosen and selects every row.
    d.Click(IDC_CAL_BY_UNIT);
    EXPECT_EQ(d.Selection(IDC_CAL_SELECTION), 0);
    EXPECT_EQ(SelectedRows(d), (std::vector<int>{0, 1, 2, 3}));
    d.Click(IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Editing values

TEST_F(CalibrationDlg, EditValuesRefusesInOrderAndTakesTheValuesDialogsValues) {
  simdriver::AcquisitionSettings settings;
  // Chosen so that each refusal below has one cause: channel 1 may not be changed, channel 2 is of
  // another type and unit, and channel 3 has the unit of channel 0 but 200 instead of 100 as its
  // limits.
  settings.standards = {Standard(-100, 100, -1, 1), Standard(-100, 100, -1, 1, false), Standard(0, 10, 0, 1),
                        Standard(-200, 200, -1, 1)};
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref",
                                             {{"E1", "", 1, 1}, {"E2", "", 1, 1}, {"Druck", "", 18, 5},
                                              {"E3", "", 1, 1}}));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // The checks come in this order: nothing selected, nothing changeable among the selected rows,
    // different units, different values. Row 1 is part of the last two selections without causing
    // a message, since rows that may not be changed are left out before the comparison.
    struct Refusal {
      std::vector<int> rows;
      std::string text;
    } refusals[] = {
        {{}, "Bitte w\xE4hlen sie die zu kalibrierenden Kan\xE4le aus der Liste aus."},
        {{1}, "Bitte w\xE4hlen sie mindestens einen ver\xE4nderbaren Kanal!"},
        {{0, 1, 2}, "Kan\xE4le m\xFCssen die selbe Eineit haben."},
        {{0, 1, 3}, "Kan\xE4le m\xFCssen identische Kalibrierungswerte haben."},
    };
    for (const Refusal& refusal : refusals) {
      SelectRows(d, refusal.rows);
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_CAL_EDIT_VALUES);
      EXPECT_EQ(Boxes(), Texts{refusal.text});
    }
    // The non-modifiable row takes no part: the values go to the first row only.
    SelectRows(d, {0, 1});
    bool shown = false;
    uitest::OnDialog(IDD_CAL_VALUES, [&](uitest::DialogDriver& values) {
      shown = true;
      EXPECT_EQ(Local(values.Text(IDC_CALV_CHANNELS)), "E1");
      EXPECT_EQ(Local(values.Text(IDC_CALV_IN_LOW)), "-100.00");
      EXPECT_EQ(Local(values.Text(IDC_CALV_OUT_HIGH)), "1.0000");
      values.SetText(IDC_CALV_IN_LOW, "-30");
      values.SetText(IDC_CALV_IN_HIGH, "30");
      values.SetText(IDC_CALV_OUT_LOW, "-0.3");
      values.SetText(IDC_CALV_OUT_HIGH, "0.3");
      values.Click(IDOK);
    });
    // A double click does the same as the edit button. The values shown are those of the remaining
    // row 0, inputs with two decimals and outputs with four.
    uitest::DoubleClick(::GetDlgItem(d.Handle(), IDC_CAL_CHANNELS), POINT{20, 4});
    EXPECT_TRUE(shown) << "the double click opened no values dialog";
    const CALCHANINFO row = dialog->Channels().GetChannelCalInfoAt(0);
    EXPECT_FLOAT_EQ(row.fInLow, -30.0f);
    EXPECT_FLOAT_EQ(row.fInHigh, 30.0f);
    EXPECT_FLOAT_EQ(row.fOutHigh, 0.3f);
    // The gain in the row must be the one the calibration computes from the new points; otherwise
    // the list and the saved file would tell different things.
    float gain = 0, offset = 0;
    dialog->GetCalibration()->GetCalibGain(0, gain, offset, 1);
    EXPECT_FLOAT_EQ(row.fGain, gain);
    LONG ad1, ad2;
    float volts1, world1, volts2, world2;
    dialog->GetCalibration()->GetCalibPoints(0, ad1, volts1, world1, ad2, volts2, world2);
    EXPECT_FLOAT_EQ(world1, -30.0f);
    EXPECT_FLOAT_EQ(volts2, 0.3f);
    EXPECT_FLOAT_EQ(dialog->Channels().GetChannelCalInfoAt(1).fInHigh, 100.0f);
    d.Click(IDCANCEL);
  });
}

// The values dialog changes the calibration it is given at once (a gain, the defaults, the thresholds);
// cancelled, it leaves the working calibration as the list shows it.
TEST_F(CalibrationDlg, AValuesDialogCancelledAfterAGainLeavesTheWorkingCalibrationAsItWas) {
  simdriver::AcquisitionSettings settings;
  settings.standards = {Standard(-100, 100, -1, 1), Standard(-100, 100, -1, 1)};
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"E1", "", 1, 1}, {"E2", "", 1, 1}}));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // Everything that describes one channel in a single list: both values, both voltages, gain and
    // offset. The gain is at index 4, which the comparison with the row uses below.
    const auto points = [&](UINT channel) {
      LONG ad1, ad2;
      float volts1, world1, volts2, world2, gain = 0, offset = 0;
      dialog->GetCalibration()->GetCalibPoints(channel, ad1, volts1, world1, ad2, volts2, world2);
      dialog->GetCalibration()->GetCalibGain(channel, gain, offset, 1);
      return std::vector<float>{world1, world2, volts1, volts2, gain, offset};
    };
    const std::vector<float> before[] = {points(0), points(1)};
    SelectRows(d, {0, 1});
    bool gainSet = false;
    uitest::OnDialog(IDD_CAL_VALUES, [&](uitest::DialogDriver& values) {
      // The gain dialog is opened from within the values dialog, so its handler is registered
      // inside the outer one, just before the button that opens it is pressed.
      uitest::OnDialog(IDD_CAL_GAIN, [&](uitest::DialogDriver& gain) {
        gain.SetText(IDC_GAIN_GAIN, "12");
        gain.SetText(IDC_GAIN_OFFSET, "0.5");
        gain.Click(IDOK);
      });
      values.Click(IDC_CALV_GAIN);
      // Shows that the gain really took effect before the cancel: the lower output started as
      // "-1.0000" from the standard values. Without this the comparison afterwards would also hold
      // if nothing had happened.
      gainSet = Local(values.Text(IDC_CALV_OUT_LOW)) != "-1.0000";
      values.Click(IDCANCEL);
    });
    d.Click(IDC_CAL_EDIT_VALUES);
    EXPECT_TRUE(gainSet) << "the gain dialog did not change the values shown";
    // Both selected channels must be back at their old points, gain and offset, exactly and not
    // just nearly, since the whole lists are compared for equality.
    for (UINT channel : {0u, 1u}) {
      EXPECT_EQ(points(channel), before[channel]) << channel;
      const CALCHANINFO row = dialog->Channels().GetChannelCalInfoAt(channel);
      EXPECT_FLOAT_EQ(row.fGain, before[channel][4]) << channel;
      EXPECT_FLOAT_EQ(row.fInLow, -100.0f) << channel;
    }
    d.Click(IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------------------
// The gain warning

TEST_F(CalibrationDlg, AGainIsInRangeWithin30PercentOfTheDefaultsMagnitude) {
  simdriver::AcquisitionSettings settings;
  // Channels in volts: 1 unit at 10 V, at -10 V, and none at all.
  settings.standards = {Standard(0, 1, 0, 10), Standard(0, 1, 0, -10), Standard(0, 0, 0, 0)};
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"A", "", 9, 3}, {"B", "", 9, 3}, {"C", "", 9, 3}}));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // The limits are 30 percent of the default's magnitude to either side. For 10 they are 7 and
    // 13, so 12.9 passes while 13.1 and 6.9 do not. For -10 they are -13 and -7, so -7.1 passes. A
    // gain of the wrong sign is out of range, and without a default any of the gains tried is
    // accepted.
    struct Case {
      UINT channel;
      float gain;
      int outOfRange;
    } cases[] = {{0, 10.0f, 0},  {0, 12.9f, 0},  {0, 13.1f, 1},  {0, 6.9f, 1},   {0, -10.0f, 1},
                 {1, -10.0f, 0}, {1, -7.1f, 0},  {1, -14.0f, 1}, {1, -6.9f, 1},  {1, 10.0f, 1},
                 {2, 0.0f, 0},   {2, 1e6f, 0},   {2, -1e6f, 0}};
    for (const Case& c : cases)
      EXPECT_EQ(dialog->IsGainOutOfRange(c.gain, c.channel), c.outOfRange) << c.channel << ": " << c.gain;
    d.Click(IDCANCEL);
  });
}

// Two channels are out of range and one box is expected for both. No must end the save with
// nothing stored and the working copy intact; pressing Save again asks again, and Yes then stores
// the file.
TEST_F(CalibrationDlg, AGainOutOfRangeAsksOnceAndNoEndsTheSave) {
  simdriver::AcquisitionSettings settings;
  settings.standards = {Standard(0, 1, 0, 10), Standard(0, 1, 0, 10), Standard(0, 0, 0, 0)};
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"A", "", 9, 3}, {"B", "", 9, 3}, {"C", "", 9, 3}}));
  const INT_PTR result = Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 1});
    // The default is 10 V per unit; 13.1 lies just above the upper limit of 13.
    EditValues(d, "0", "1", "0", "13.1");
    SelectRows(d, {2});
    // The third channel has to be given values because an incomplete list keeps Save disabled.
    // Having no default, its gain of 99 adds no warning of its own.
    EditValues(d, "0", "1", "0", "99");
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDC_CAL_SAVE);
    EXPECT_EQ(Boxes(), Texts{kGainWarning});
    EXPECT_NE(dialog->WorkingCopy(), nullptr);
    EXPECT_FALSE(caltest::RecordingExists("Kal-Ref"));
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_CAL_SAVE);
    EXPECT_EQ(Boxes(), Texts{kGainWarning});
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(caltest::RecordingExists("Kal-Ref"));
}

// ---------------------------------------------------------------------------------------------------------
// Body position

class CalibrationDlgBodyPosition : public CalibrationDlg {
 protected:
  // The folder decides who reads the thresholds: online the dialog writes below "Stage Epoch
  // Marking", offline below "Staging Epoch Refresher".
  static std::string ThresholdFile(const char* folder) {
    return wbtest::UserRoot() + "Extend/Settings/" + folder + "/bposthres.txt";
  }
  // Writes the entries as "key name threshold uid;" one after another, the same order of fields as
  // a line of the threshold file, so that both can be compared with texts that look alike.
  static std::string Entries(const CCalibration& calibration) {
    std::string text;
    for (UINT i = 0; i < calibration.GetNumBpos(); ++i) {
      text += Local(calibration.GetBposKeysAt(i)) + " " + Local(calibration.GetBposNamesAt(i)) + " " +
              std::to_string(calibration.GetBposThresAt(i)) + " " + std::to_string(calibration.GetBposUidAt(i)) + ";";
    }
    return text;
  }
};

// The nominal thresholds for the device "Generic" as the file has them, one position a line with
// carriage return and line feed. The literal is cut after the escape because the following "c"
// would be read as a hexadecimal digit.
const char kGenericLines[] = "R\xFC" "cken. s 200 1\r\nLinks L 400 3\r\nRechts R 600 2\r\nBauchl. P 800 4\r\nAufr. U 1000 5\r\n";
const char kGenericEntries[] = "R\xFC" "cken. s 200 1;Links L 400 3;Rechts R 600 2;Bauchl. P 800 4;Aufr. U 1000 5;";

// The first half saves a new file and expects the nominal entries in it and in the threshold file.
// The second half stores entries of its own in a recording beforehand and expects the save to keep
// them instead of putting the nominal values in their place.
TEST_F(CalibrationDlgBodyPosition, ASaveFillsTheEntriesOnceAndWritesTheStagingFile) {
  caltest::WriteHwSetup("Bpos Device=Generic\r\n");
  // Two channels of the body-position type 22. The entries must still be there once, five in all,
  // and not once for each channel.
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"E1", "", 1, 1}, {"Lage", "", 22, 2}, {"Lage2", "", 22, 2}}));
  EXPECT_EQ(Run(*dialog, IDD_CALIBRATION_ONLINE, [](uitest::DialogDriver& d) { d.Click(IDC_CAL_SAVE); }), IDOK);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(testsupport::ReadBytes(ThresholdFile("Stage Epoch Marking")), kGenericLines);
  CSigFile* saved = CSigFile::Open(InFolder("Kal-Ref").c_str(), 1, nullptr, 0);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Entries(*saved->GetCalibration()), kGenericEntries);
  saved->Close();

  // Offline into the refresher's folder; entries that are there stay.
  testsupport::TempFolder folder("calibration-bpos");
  CSigFile* recording = caltest::MakeCalibrationFile(folder / "Lage.SIG", {{"Lage", "", 22, 2}}, 1, true);
  CCalibration withEntries(*recording->GetCalibration());
  CStringArray texts;
  // The thresholds are given as 5, 5, 1, 10, 20, but the file lists the positions by rising
  // threshold: 1, 5, 5, 10, 20. The position with 1 therefore moves to the first line.
  for (const char* text : {"5", "5", "1", "10", "20"}) texts.Add(text);
  bposcalib::StoreThresholds(withEntries, texts);
  // The recording gets a calibration made with new that the case never deletes: it belongs to the
  // recording from here on.
  recording->SetCalibration(new CCalibration(withEntries));
  TestCalibrationDlg offline(nullptr, recording, nullptr, nullptr, 1, 0, nullptr, 1, 0, -1);
  EXPECT_EQ(Run(offline, IDD_CALIBRATION_OFFLINE, [](uitest::DialogDriver& d) { d.Click(IDC_CAL_SAVE); }), IDOK);
  EXPECT_EQ(testsupport::ReadBytes(ThresholdFile("Staging Epoch Refresher")),
            "Links L 1 3\r\nRechts R 5 2\r\nR\xFC" "cken. s 5 1\r\nBauchl. P 10 4\r\nAufr. U 20 5\r\n");
  recording->Close();
}

// Two failures of different weight. A threshold file that cannot be written is reported, and the
// calibration is saved all the same; missing nominal values end the save, because there would be
// no entries to put into the calibration.
TEST_F(CalibrationDlgBodyPosition, AFileThatCannotBeOpenedIsReportedAndMissingNominalValuesEndTheSave) {
  caltest::WriteHwSetup("Bpos Device=Generic\r\n");
  // Makes a directory under the name of the threshold file itself, so that opening the file for
  // writing must fail.
  std::filesystem::create_directories(ThresholdFile("Stage Epoch Marking"));
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"Lage", "", 22, 2}}));
  EXPECT_EQ(Run(*dialog, IDD_CALIBRATION_ONLINE,
                [](uitest::DialogDriver& d) {
                  uitest::AnswerMessageBox(IDOK);
                  d.Click(IDC_CAL_SAVE);
                }),
            IDOK);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = Local(boxes[0].text);
  // True only if the text begins with these words. The path in between depends on where the test
  // runs, so just the beginning and the end of the message are checked.
  EXPECT_EQ(text.rfind("Fehler beim Schreiben auf ", 0), 0u) << text;
  EXPECT_NE(text.find("Stage Epoch Marking\\bposthres.txt"), std::string::npos) << text;
  EXPECT_TRUE(caltest::RecordingExists("Kal-Ref"));
  // Removed so that the second dialog meets no question about an existing file and the last check
  // really speaks of the second save.
  caltest::RemoveRecording("Kal-Ref");

  // "Bpos Device" missing: the error text with the error icon, and no save.
  caltest::WriteHwSetup();
  auto second = NewFile(caltest::MakeMontage("Kal", "Ref", {{"Lage", "", 22, 2}}));
  EXPECT_EQ(Run(*second, IDD_CALIBRATION_ONLINE,
                [&](uitest::DialogDriver& d) {
                  uitest::AnswerMessageBox(IDOK);
                  d.Click(IDC_CAL_SAVE);
                  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
                  ASSERT_EQ(shown.size(), 1u);
                  EXPECT_EQ(Local(shown[0].text),
                            "Es gibt keine Standardgrenzwerte. Bitte konfigurieren Sie in der Ger\xE4tekonfiguration "
                            "des Hardware Setups den K\xF6rperpositionssensor f\xFCr Ihr System.");
                  EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
                  EXPECT_EQ(second->GetCalibration()->GetNumBpos(), 0u);
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_FALSE(caltest::RecordingExists("Kal-Ref"));
}

// ---------------------------------------------------------------------------------------------------------
// Failures of the preparation

TEST_F(CalibrationDlg, AHardwareProfileOrDeviceThatFailsEndsTheDialogWithCancel) {
  // Each entry breaks one step of the preparation and names the one message it must lead to. The
  // steps are the reading of the profile, the driver's name in it and the device's set-up.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string message;
  } cases[] = {
      {"no hardware profile", [] { std::filesystem::remove(wbtest::Templates() + "hwsetup.ini"); },
       "L'ouverture du fichier HwSetup.ini a \xE9" "chou\xE9"},
      {"no driver named",
       [] { testsupport::WriteBytes(wbtest::Templates() + "hwsetup.ini", "[Device Information]\r\nEXTCAL=1\r\n"); },
       "La lecture du fichier HwSetup.ini a \xE9" "chou\xE9."},
      {"the driver refuses its set-up",
       [] {
         simdriver::AcquisitionSettings settings;
         // The driver declares that it can explain its errors and supplies the text. With the
         // error code for a driver's own text, the dialog shows that text and none of its own.
         settings.capabilities = KVDRV_CAN_TELL_ERROR;
         settings.errorText = "Verst\xE4rker nicht bereit";
         simdriver::SetSettings(settings);
         simdriver::FailCommand("simacq", KVDRV_ACQ_INIT, KVDRV_ERR_DRIVER_TEXT);
       },
       "Verst\xE4rker nicht bereit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Profile and amplifier are put in order before each entry, because the entry before has
    // removed or overwritten them.
    caltest::WriteHwSetup();
    simdriver::Reset();
    c.prepare();
    auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
    uitest::AnswerMessageBox(IDOK);
    // DoModal is called directly, without a function to drive the dialog: the initialisation
    // itself ends it with IDCANCEL after the message.
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    EXPECT_EQ(Boxes(), Texts{c.message});
    EXPECT_FALSE(caltest::WorkingCopyExists(kWorking));
    EXPECT_EQ(dialog->WorkingCopy(), nullptr);
  }
}

// The names are cut when the records for the device are filled: "Electrode1x" has 11 characters
// and becomes "Electrod", "Referenz12" becomes "Referenz". An empty reference stays empty.
TEST_F(CalibrationDlg, TheSetUpRecordsCarryTheElectrodeNamesCutTo8CharactersAndWhatTheDeviceFilledIn) {
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"Electrode1x", "Referenz12", 1, 1}, {"E2", "", 9, 3}}));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // The records after the device filled them: the names cut, type and unit, the flags and the defaults.
    const std::vector<_KVTADD_Channel_Properties>& records = dialog->SetupRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].szElectrode1, "Electrod");
    EXPECT_STREQ(records[0].szElectrode2, "Referenz");
    EXPECT_STREQ(records[1].szElectrode1, "E2");
    EXPECT_STREQ(records[1].szElectrode2, "");
    EXPECT_EQ(records[1].nType, 9);
    EXPECT_EQ(records[1].nUnit, 3);
    EXPECT_EQ(records[1].nThree, 3);
    EXPECT_EQ(records[1].fStdCal2, 3276.7f);
    d.Click(IDCANCEL);
  });
}

TEST_F(CalibrationDlg, WhileOneProcessHoldsTheWorkingCopyAnotherCannotMakeOneAndLeavesItAlone) {
  const std::string working = InWorkingFolder(kWorking);
  testsupport::ChildProcess first;
  ASSERT_TRUE(HoldInChild(first, [&] { return caltest::MakeCalibrationFile(working, caltest::ThreeEeg(), 2, true); }));
  const std::string folder = caltest::WorkingFolder();
  // Joins the contents of all files that belong to the working copy, so that one comparison shows
  // whether the second process's files were touched in any way.
  auto bytes = [&] {
    std::string all;
    // The working copy's files, whatever the case of their names; the folder holds the user's other files too.
    std::string prefix = kWorking;
    // toupper is only defined for values of an unsigned char, and a character above 127 may be
    // negative as a plain char, hence the inner cast. The outer one turns the result back.
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name.rfind(prefix, 0) == 0) all += testsupport::ReadBytes(entry.path());
    }
    return all;
  };
  const std::string before = bytes();
  // Two empty texts would be equal as well; the comparison below only means something if there was
  // something to read.
  ASSERT_FALSE(before.empty());

  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  // Two answers are waiting since more than one message may come. Only the last one is checked,
  // the one that says that no new file could be made.
  uitest::AnswerMessageBox(IDOK);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  const Texts shown = Boxes();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "Konnte keine neue tempor\xE4re sig-Datei erstellen!");
  EXPECT_EQ(bytes(), before);
  // Once released, the other process closes its file. That it can be opened with both its records
  // shows that the refused attempt did not damage it.
  first.Send("done");
  EXPECT_TRUE(first.Wait(std::chrono::milliseconds(10000)).Succeeded());
  CSigFile* file = CSigFile::Open(working.c_str(), 1, nullptr, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumRecords(), 2);
  file->Close();
}

// ---------------------------------------------------------------------------------------------------------
// Help

struct HelpRequest {
  // What the handler saw last and how often it was called. Both start at 0, so a case without any
  // request compares as 0 and 0.
  ULONG_PTR context = 0;
  int count = 0;
};
// Global because the help handler is a plain function and cannot carry any state of a case; each
// round sets it back before use.
HelpRequest g_help;
BOOL RecordHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_help.context = context;
  ++g_help.count;
  return TRUE;
}

TEST_F(CalibrationDlg, HelpOpensTheModesTopicWithWorkbenchsModuleWhileEditingIsAllowed) {
  const std::string library = bedrock::ModuleFile(WorkbenchGetLibInstance());
  const std::string libraryFolder = library.substr(0, library.find_last_of('/') + 1);
  // The map is written next to the library, where test processes running at the same time would
  // find and overwrite it. The lock is held until the end of the case, beyond the removal of the
  // map.
  const testsupport::ExclusiveFileLock helpMap(libraryFolder + "QUILMARA.HH.lock");
  const std::string map = libraryFolder + "QUILMARA.HH";
  // The stream is a temporary and is closed at the end of this statement, so the map is complete
  // on the disk before the first dialog asks for a topic. Each topic gets a number of its own,
  // which tells below which one was opened.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 1\n"
                        "x HS_WORKBENCH_IDD_CALIBRATION_ONLINE_RC 11\n"
                        "x HS_WORKBENCH_IDD_CALIBRATION_OFFLINE 12\n"
                        "x HS_WORKBENCH_IDD_CALIBRATION_ONLINE_LB 13\n"
                        "x HS_WORKBENCH_IDD_MANUAL_CALIBRATION 14\n";
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordHelp);
  testsupport::TempFolder folder("calibration-help");
  CSigFile* recording = caltest::MakeCalibrationFile(folder / "Hilfe.SIG", caltest::ThreeEeg(), 1, true);
  std::unique_ptr<CPhysicalMontage> montage(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  CCalibration shown(3, -32768, -3.2768f, 32767, 3.2767f, 256.0);
  // Two requests come from the button and F1. View-only hides the button, which leaves F1 alone,
  // and where editing is not allowed neither of them opens anything.
  struct Case {
    int mode;  // 0 online, 1 offline, 2 view-only
    int editAllowed;
    ULONG_PTR context;
    int requests;
  } cases[] = {{0, 1, 11, 2}, {1, 1, 12, 2}, {2, 1, 13, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.editAllowed ? " editing" : " not editing"));
    g_help = HelpRequest();
    std::unique_ptr<TestCalibrationDlg> dialog;
    UINT templateId = IDD_CALIBRATION_ONLINE;
    if (c.mode == 0) {
      dialog = std::make_unique<TestCalibrationDlg>(nullptr, nullptr, montage.get(), &m_header, 0, 0, nullptr,
                                                    c.editAllowed, 1, -1);
    } else if (c.mode == 1) {
      dialog = std::make_unique<TestCalibrationDlg>(nullptr, recording, nullptr, nullptr, 1, 0, nullptr,
                                                    c.editAllowed, 0, -1);
      templateId = IDD_CALIBRATION_OFFLINE;
    } else {
      dialog = std::make_unique<TestCalibrationDlg>(nullptr, nullptr, montage.get(), nullptr, 0, 1, &shown,
                                                    c.editAllowed, 0, -1);
      templateId = IDD_CALIBRATION_VIEW;
    }
    Run(*dialog, templateId, [&](uitest::DialogDriver& d) {
      // The user cannot click a hidden button.
      if (d.IsVisible(IDC_CAL_HELP)) d.Click(IDC_CAL_HELP);
      d.PressKey(VK_F1);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(g_help.count, c.requests);
    EXPECT_EQ(g_help.context, c.context);
  }
  // The values dialog's button.
  g_help = HelpRequest();
  CCalibration calibration(1, -32768, -3.2768f, 32767, 3.2767f, 256.0);
  // The values dialog is run on its own with a calibration of one channel, without the calibration
  // dialog around it. Its button must ask once, for topic 14.
  CCalValuesDlg values(&calibration, 1, 0, nullptr);
  values.AddChannel(0, 0, "E1", 1, 1, -1, 1, -1, 1, 1, 0, -1, 1, -1, 1);
  Run(values, IDD_CAL_VALUES, [](uitest::DialogDriver& d) {
    d.Click(IDC_CALV_HELP);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(g_help.count, 1);
  EXPECT_EQ(g_help.context, 14u);
  // The handler is global, so the former one is put back, and the map is removed so that later
  // cases do not find these numbers.
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
  recording->Close();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The printout

namespace {

// The texts of one printed page in logical units of the page's mapping, in drawing order.
struct PrintedText {
  // One cell or line of the printout; the position has already been divided by the page's scale
  // and can be compared with the layout's own numbers.
  std::string text;
  double x, y;
};

// Text drawn on the printer, split into pages where a line stands above the one before it.
std::vector<std::vector<PrintedText>> PrintedPages(const std::vector<platform::ui::DrawRecord>& records,
                                                   double isotropic, double anisotropicY) {
  std::vector<std::vector<PrintedText>> pages;
  int previousY = -1;
  for (const auto& record : records) {
    if (record.kind != platform::ui::DrawRecord::Kind::Text) continue;
    const POINT at = record.points.at(0);
    // The cells of one row share their y and stay together, since only a smaller y begins a new
    // page. A page break shows because the text jumps back to the top.
    if (pages.empty() || at.y < previousY) pages.emplace_back();
    previousY = at.y;
    // The first page is printed with one scale for both directions, the following ones with the
    // height's own scale for y. With the wrong one, the first line of the second page would not
    // come out at 100.
    const double scaleY = pages.size() == 1 ? isotropic : anisotropicY;
    pages.back().push_back({record.text, at.x / isotropic, at.y / scaleY});
  }
  return pages;
}

std::string PdfText(const std::string& pdf) {
  std::string text;
  // The option keeps the columns of the page in place, and the final hyphen sends the text to the
  // output, from where it is read. If the program fails, the text stays empty and the searches in
  // it fail.
  testsupport::RunProgram({"/usr/bin/pdftotext", "-layout", pdf, "-"}, &text);
  return text;
}

// Gives -1 when the program fails or prints no such line, a number no case expects. The number is
// read from behind "Pages:", which is 6 characters long; stoi skips the blanks in front of it.
int PdfPages(const std::string& pdf) {
  std::string info;
  if (!testsupport::RunProgram({"/usr/bin/pdfinfo", pdf}, &info).Succeeded()) return -1;
  const size_t pages = info.find("Pages:");
  return pages == std::string::npos ? -1 : std::stoi(info.substr(pages + 6));
}

}  // namespace

TEST_F(CalibrationDlg, ThePrintoutListsEveryChannelInColumnsAndBreaksThePageAtTheLine1000) {
  testsupport::TempFolder folder("calibration-print");
  std::vector<Channel> channels;
  std::vector<std::string> names;
  // All names are made before the first pointer is taken. The channels only keep the result of
  // c_str(), and a names list that still grew could move its strings and leave those pointers
  // dangling.
  for (int c = 0; c < 60; ++c) names.push_back("K" + std::to_string(c));
  for (const std::string& name : names) channels.push_back({name.c_str(), "", 1, 1});
  CSigFile* recording = caltest::MakeCalibrationFile(folder / "Aufnahme.SIG", channels, 1, true);
  ASSERT_NE(recording, nullptr);
  const std::string pdf = folder / "liste.pdf";
  CDC printer;
  ASSERT_TRUE(printer.CreateDC(nullptr, platform::ui::kPdfPrinterName, pdf.c_str(), nullptr));
  const double width = printer.GetDeviceCaps(HORZRES), height = printer.GetDeviceCaps(VERTRES);
  // The layout is 850 by 1100 units. With one scale for both directions the smaller ratio counts,
  // so that the page fits; the anisotropic mapping stretches y over the full height.
  const double isotropic = std::min(width / 850, height / 1100), anisotropicY = height / 1100;
  // The line height and column unit of the printout's font on the first page's mapping.
  printer.SetMapMode(MM_ISOTROPIC);
  // In this mapping mode the window extent has to be set before the viewport extent, because the
  // viewport is adjusted to the proportions of the window that is set at that moment.
  printer.SetWindowExt(850, 1100);
  printer.SetViewportExt(static_cast<int>(width), static_cast<int>(height));
  CFont font;
  // Must be the same font as the printout's, since every expected position is computed from its
  // height and width.
  font.CreateFont(10, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, 0x20, PROOF_QUALITY,
                  6, "Arial");
  CFont* previous = printer.SelectObject(&font);
  TEXTMETRIC metrics{};
  printer.GetTextMetrics(&metrics);
  printer.SelectObject(previous);
  // Back to the initial mapping and font, so that measuring leaves no trace in the device context
  // given to PrintList.
  printer.SetMapMode(MM_TEXT);
  // A line is one and a half times the font's height and a column unit half its widest character,
  // both in whole numbers: a height of 11 gives 11 + 5 = 16, not 16.5.
  const double line = metrics.tmHeight + metrics.tmHeight / 2, unit = metrics.tmMaxCharWidth / 2;
  ASSERT_GT(line, 0);

  std::vector<platform::ui::DrawRecord> records;
  TestCalibrationDlg dialog(nullptr, recording, nullptr, nullptr, 1, 0, nullptr, 1, 0, -1);
  Run(dialog, IDD_CALIBRATION_OFFLINE, [&](uitest::DialogDriver& d) {
    uitest::DrawingRecorder recorder(&printer);
    EXPECT_EQ(dialog.PrintList(printer, nullptr), 1);
    // Copied while the recorder still exists; it lives only as long as this function.
    records = recorder.Records();
    d.Click(IDCANCEL);
  });
  printer.DeleteDC();
  recording->Close();
  EXPECT_EQ(PdfPages(pdf), 2);

  const auto pages = PrintedPages(records, isotropic, anisotropicY);
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<PrintedText>& first = pages[0];
  // Offline there is no card line: title, date, montage and rule, then the two heading lines and the rules.
  const std::vector<std::string> heading = {"Liste der Kalibrationswerte", "Erstellungsdatum: 2024-03-04",
                                            "Aufnahmemontage: Ableitung", std::string(62, '_')};
  // The texts come in a fixed order: 0 to 3 the heading, 4 and 5 the two group titles, 6 to 14 the
  // column titles, 15 to 23 the rules. From 24 on, nine cells make one channel.
  ASSERT_GT(first.size(), heading.size() + 2 + 9 + 9);
  for (size_t k = 0; k < heading.size(); ++k) {
    EXPECT_EQ(first[k].text, heading[k]);
    EXPECT_NEAR(first[k].x, 40, 1) << k;
    EXPECT_NEAR(first[k].y, 100 + k * line, 1) << k;
  }
  // The start of each column in column units from the left edge at 40. The group title for the
  // input stands over the first Min column at 20, the one for the output over the second at 35.
  const double columns[] = {0, 10, 15, 20, 27, 35, 43, 49, 57};
  EXPECT_EQ(first[4].text, "Eing.");
  EXPECT_NEAR(first[4].x, 40 + 20 * unit, 1);
  EXPECT_EQ(first[5].text, "Ausgabe");
  EXPECT_NEAR(first[5].x, 40 + 35 * unit, 1);
  const std::vector<std::string> titles = {"Name", "Typ", "Einh.", "Min", "Max", "Min", "Max", "Verst\xE4rkung",
                                           "Offset"};
  const std::vector<std::string> rules = {"_____", "____", "____", "___", "____", "___", "____", "____", "______"};
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(first[6 + k].text, titles[k]);
    EXPECT_EQ(first[15 + k].text, rules[k]);
    EXPECT_NEAR(first[6 + k].x, 40 + columns[k] * unit, 1) << k;
    EXPECT_NEAR(first[15 + k].y, 100 + 6 * line, 1) << k;
  }
  // Channel K0: 1 uV per count of -32768 ... 32767 counts, as the fixture's calibration gives it.
  EXPECT_EQ(first[24].text, "K0");
  EXPECT_EQ(first[25].text, KvtGetTraceTypeName(1));
  EXPECT_EQ(first[26].text, "uV");
  EXPECT_NEAR(first[24].y, 100 + 7 * line, 1);
  for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(first[24 + k].x, 40 + columns[k] * unit, 1) << k;
  // The page holds as many channels as lines fit before y reaches 1000; the rest go to the second page,
  // which starts at 100 again on the anisotropic mapping.
  const int onFirst = static_cast<int>(std::ceil((1000 - (100 + 7 * line)) / line));
  // With a line of 15 units, for example, the first channel would stand at 205 and (1000 - 205) /
  // 15 = 53 channels would fit, the last at 985; the other 7 would give 63 cells on the second
  // page.
  EXPECT_EQ(static_cast<int>(first.size() - 24), onFirst * 9);
  ASSERT_EQ(pages[1].size(), static_cast<size_t>((60 - onFirst) * 9));
  EXPECT_EQ(pages[1][0].text, names[static_cast<size_t>(onFirst)]);
  EXPECT_NEAR(pages[1][0].y, 100, 1);
  EXPECT_NEAR(pages[1][0].x, 40, 1);
}

TEST_F(CalibrationDlg, PrintingOnlineNamesTheCardAndAnUncalibratedValuePrintsAsTheMissingMark) {
  testsupport::TempFolder folder("calibration-print");
  // The PDF printer puts its document into the user's document folder. Both variables point to the
  // temporary folder, so the real home stays untouched and the file's place is known.
  testsupport::ScopedVariable home{"HOME", folder.path()};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder.path() + "/.config"};
  std::filesystem::create_directories(folder.path() + "/Documents");
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer is the default
  platform::ui::SetPrintSystemForTesting(&none);
  // Only the first channel has no standard values, and it is the one whose values must appear as
  // 999999.00.
  WithoutStandards(1);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"Thor", "", 4, 2}, {"E2", "", 1, 1}}));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    d.Click(IDC_CAL_PRINT);
    d.Click(IDCANCEL);
  });
  const std::string pdf = folder.path() + "/Documents/Kalibrierung.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(PdfPages(pdf), 1);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Datenerfassungskarte: Simulated amplifier"), std::string::npos) << text;
  EXPECT_NE(text.find("Aufnahmemontage: Ref"), std::string::npos) << text;
  EXPECT_NE(text.find("Erstellungsdatum: 2024-03-04"), std::string::npos) << text;
  EXPECT_NE(text.find("999999.00"), std::string::npos) << text;

  // A driver that cannot be opened for the card's name leaves no document behind.
  std::filesystem::remove(pdf);
  // The second dialog prints while the driver refuses to be opened once. The earlier document was
  // removed before, so a file found at the end could only come from this attempt.
  dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    simdriver::FailCommand("simacq", KVDRV_OPEN, KVDRV_ERR_IN_USE, 1);
    d.Click(IDC_CAL_PRINT);
    d.Click(IDCANCEL);
  });
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

// ---------------------------------------------------------------------------------------------------------
// The automatic calibration

namespace {

// Gives the object the program itself made for this window, not a temporary wrapper, which is what
// makes the cast valid. The pointer is good only while the dialog is open.
CCalAutoDlg* Automatic(uitest::DialogDriver& d) { return static_cast<CCalAutoDlg*>(CWnd::FromHandlePermanent(d.Handle())); }
// The same for the trace window, found by its identifier in the automatic dialog.
CCalTraceWindow* Traces(uitest::DialogDriver& d) {
  return static_cast<CCalTraceWindow*>(CWnd::FromHandlePermanent(::GetDlgItem(d.Handle(), IDC_CALAUTO_TRACES)));
}
// Waits until the trace window received that many more records from the device (the simulated amplifier
// delivers one every quarter second; the limit only ends a test whose device never delivers).
bool AwaitRecords(uitest::DialogDriver& d, LONG count) {
  CCalTraceWindow* traces = Traces(d);
  // Counted from the number already there, so the call waits for new records whenever it is made.
  // Messages are handled while waiting, since the dialog receives its records that way; five
  // records take about 1.25 seconds.
  const LONG target = traces->GetNumRecordsReceived() + count;
  return uitest::PumpUntil([&] { return traces->GetNumRecordsReceived() >= target; }, 20000);
}

// One label as plain copies of its texts, so that it can be kept and compared without the status
// item it came from.
struct LabelEvent {
  std::string channel, name, comments;
  LONG sample;
};
// Picks the items of the label group out of all status items, in the order of the file. Start,
// section and other items are left out.
std::vector<LabelEvent> LabelEvents(const CSigFile* file) {
  std::vector<LabelEvent> events;
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    if (item->GetGroup()->GetGroupID() == caltest::kLabelGroup)
      events.push_back({item->GetChannel().GetString(), item->GetName().GetString(), item->GetComments().GetString(),
                        item->GetBeginSample()});
  }
  return events;
}

}  // namespace

// Runs through a whole automatic calibration: Start, a Done refused for a flat channel, a new
// Start with both channels swinging and the Done that takes the values over. Afterwards the list,
// the calibration and the working copy must tell the same.
TEST_F(CalibrationDlg, TheAutomaticCalibrationTakesTheTrackedExtremesTheRecordsAndOnePairOfLabelsPerChannel) {
  // The first two channels swing with their sines; the third stays flat until it is let go.
  simdriver::AcquisitionSettings settings;
  // Holds the third channel at one value, so that its tracked minimum and maximum stay equal and
  // no gain can be computed from them.
  settings.heldChannel = 2;
  settings.heldValue = 300;
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  LONG recorded = 0;
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 2});
    bool opened = false;
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      opened = true;
      ASSERT_TRUE(AwaitRecords(a, 1));
      EXPECT_TRUE(::IsZoomed(a.Handle()));
      EXPECT_TRUE(caltest::WorkingCopyExists("Tempautofile"));
      CCalAutoDlg* automatic = Automatic(a);
      // The index counts the channels taken into the automatic dialog, not the rows of the list:
      // rows 0 and 2 are selected, so index 1 is E3.
      EXPECT_EQ(Local(automatic->GetCalibrationFactorsAt(1).strName), "E3");
      EXPECT_FALSE(a.IsEnabled(IDC_CALAUTO_DONE));
      a.Click(IDC_CALAUTO_START);
      EXPECT_TRUE(a.IsEnabled(IDC_CALAUTO_DONE));
      EXPECT_TRUE(a.IsEnabled(IDC_CALAUTO_STOPEDIT));
      ASSERT_TRUE(AwaitRecords(a, 5));
      // The held channel is flat: Done names it and the dialog stays; a second press finds it again.
      for (int press = 0; press < 2; ++press) {
        uitest::AnswerMessageBox(IDOK);
        a.Click(IDC_CALAUTO_DONE);
        EXPECT_EQ(Boxes(), Texts{"Die Werte des oberen und unteren Spannungsausgangs sind\nidentisch f\xFCr Kanal E3. "
                                 "Der Kanal kann nicht kalibriert werden."});
      }
      EXPECT_TRUE(::IsWindow(a.Handle()));
      // Let go, the tracking restarts and both channels swing.
      simdriver::AcquisitionSettings swinging;
      simdriver::SetSettings(swinging);
      // Start begins the tracking anew. Without it the second Done would still work with the
      // extremes of the flat phase.
      a.Click(IDC_CALAUTO_START);
      ASSERT_TRUE(AwaitRecords(a, 6));
      CCalTraceWindow* traces = Traces(a);
      for (UINT p = 0; p < 2; ++p) {
        EXPECT_LT(traces->GetMinOuputValAt(p), 0.0f) << p;
        EXPECT_GT(traces->GetMaxOuputValAt(p), 0.0f) << p;
      }
      // Read before Done, because the window is gone afterwards. Another record may arrive in
      // between, so the working copy is only required to hold at least this many.
      recorded = traces->GetNumRecordsReceived();
      a.Click(IDC_CALAUTO_DONE);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(caltest::WorkingCopyExists("Tempautofile"));
    // The rows take the new points and gains; the calibration follows them.
    for (UINT row : {0u, 2u}) {
      const CALCHANINFO info = dialog->Channels().GetChannelCalInfoAt(row);
      EXPECT_LT(info.fOutLow, 0.0f) << row;
      EXPECT_GT(info.fOutHigh, 0.0f) << row;
      float gain = 0, offset = 0;
      dialog->GetCalibration()->GetCalibGain(row, gain, offset, 1);
      EXPECT_FLOAT_EQ(info.fGain, gain) << row;
      LONG ad1, ad2;
      float volts1, world1, volts2, world2;
      dialog->GetCalibration()->GetCalibPoints(row, ad1, volts1, world1, ad2, volts2, world2);
      EXPECT_FLOAT_EQ(volts1, info.fOutLow) << row;
      EXPECT_FLOAT_EQ(volts2, info.fOutHigh) << row;
    }
    // The working copy holds the records and one Low and one High event per channel.
    const CSigFile* working = dialog->WorkingCopy();
    EXPECT_GE(working->GetNumRecords(), recorded);
    const std::vector<LabelEvent> events = LabelEvents(working);
    ASSERT_EQ(events.size(), 4u);
    // A multiset keeps duplicates, so a label written twice would show as a fifth entry and not
    // disappear.
    std::multiset<std::string> kinds;
    for (const LabelEvent& e : events) kinds.insert(e.channel + ":" + e.comments);
    EXPECT_EQ(kinds, (std::multiset<std::string>{"E1:High", "E1:Low", "E3:High", "E3:Low"}));
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(g_assertions.empty());
}

// The channels are handled in the order of the list, and the refused one is the second. The case
// thus shows that Done does not leave the first with new values when it fails at a later one.
TEST_F(CalibrationDlg, ADoneRefusedForAFlatChannelLeavesEveryChannelsCalibrationAsItWas) {
  // The first channel swings, the second stays flat: Done is refused for the second.
  simdriver::AcquisitionSettings settings;
  settings.heldChannel = 2;
  settings.heldValue = 300;
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    LONG ad1 = 0, ad2 = 0;
    float before[4] = {}, gainBefore = 0, offsetBefore = 0;
    // The order in the array is lower voltage, lower value, upper voltage, upper value; the
    // reading after the refused Done uses the same order, so the elements can be compared one by
    // one.
    dialog->GetCalibration()->GetCalibPoints(0, ad1, before[0], before[1], ad2, before[2], before[3]);
    dialog->GetCalibration()->GetCalibGain(0, gainBefore, offsetBefore, 1);
    SelectRows(d, {0, 2});
    bool opened = false;
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      opened = true;
      ASSERT_TRUE(AwaitRecords(a, 1));
      a.Click(IDC_CALAUTO_START);
      ASSERT_TRUE(AwaitRecords(a, 5));
      uitest::AnswerMessageBox(IDOK);
      a.Click(IDC_CALAUTO_DONE);
      EXPECT_EQ(Boxes().size(), 1u);
      // The refused Done left the swinging channel's calibration as it was.
      float after[4] = {}, gain = 0, offset = 0;
      // The dialog's own calibration is asked here, while it is still open; after the cancel the
      // calibration of the dialog behind it is compared as well.
      Automatic(a)->GetCalibration()->GetCalibPoints(0, ad1, after[0], after[1], ad2, after[2], after[3]);
      Automatic(a)->GetCalibration()->GetCalibGain(0, gain, offset, 1);
      for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(after[k], before[k]) << k;
      EXPECT_FLOAT_EQ(gain, gainBefore);
      a.Click(IDCANCEL);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    EXPECT_TRUE(opened);
    // Cancelled: the list and the calibration still agree on the first channel.
    const CALCHANINFO info = dialog->Channels().GetChannelCalInfoAt(0);
    float gain = 0, offset = 0;
    dialog->GetCalibration()->GetCalibGain(0, gain, offset, 1);
    EXPECT_FLOAT_EQ(gain, info.fGain);
    EXPECT_FLOAT_EQ(gain, gainBefore);
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(g_assertions.empty());
}

// Labels can be set on several occasions here: a refused Done, Stop & Edit and the final Done.
// Whatever was set before must be replaced, so that in the end each channel has one Low and one
// High.
TEST_F(CalibrationDlg, StopAndEditAfterARefusedDoneLeavesOnePairOfLabelsPerChannel) {
  simdriver::AcquisitionSettings settings;
  settings.heldChannel = 2;
  settings.heldValue = 300;
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 2});
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      ASSERT_TRUE(AwaitRecords(a, 1));
      a.Click(IDC_CALAUTO_START);
      ASSERT_TRUE(AwaitRecords(a, 5));
      uitest::AnswerMessageBox(IDOK);
      a.Click(IDC_CALAUTO_DONE);
      EXPECT_EQ(Boxes().size(), 1u);
      // Let go and tracked again, then looked at before Done.
      simdriver::SetSettings(simdriver::AcquisitionSettings{});
      a.Click(IDC_CALAUTO_START);
      ASSERT_TRUE(AwaitRecords(a, 6));
      a.Click(IDC_CALAUTO_STOPEDIT);
      a.Click(IDC_CALAUTO_DONE);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    std::multiset<std::string> kinds;
    for (const LabelEvent& e : LabelEvents(dialog->WorkingCopy())) kinds.insert(e.channel + ":" + e.comments);
    EXPECT_EQ(kinds, (std::multiset<std::string>{"E1:High", "E1:Low", "E3:High", "E3:Low"}));
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(g_assertions.empty());
}

// Guards the length of a record against being taken from the first channel. At 64 Hz that channel
// has 16 samples in a quarter of a second, the others at 256 Hz have 64, and the record counts 64.
TEST_F(CalibrationDlg, AMontageWhoseFirstChannelIsSlowerIsAcquiredAndTrackedInWholeRecords) {
  // The first channel has a quarter of the others' samples: a record is still the montage's 64 samples.
  CPhysicalMontage* montage = caltest::MakeMontage("Kal", "Ref", {});
  for (const char* electrode : {"E1", "E2", "E3"})
    montage->AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
  recording->AddChannel("E1", "", 1, 1, 64, 0, 0, "");
  recording->AddChannel("E2", "", 1, 1, 256, 0, 0, "");
  recording->AddChannel("E3", "", 1, 1, 256, 0, 0, "");
  auto dialog = NewFile(montage);
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {1});
    bool opened = false;
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      opened = true;
      ASSERT_TRUE(AwaitRecords(a, 1));
      EXPECT_EQ(Traces(a)->GetSamplesRec(), 64u);
      a.Click(IDC_CALAUTO_START);
      ASSERT_TRUE(AwaitRecords(a, 5));
      a.Click(IDC_CALAUTO_DONE);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    EXPECT_TRUE(opened);
    // Every label lies within the records taken over.
    const CSigFile* working = dialog->WorkingCopy();
    EXPECT_GT(working->GetNumRecords(), 0);
    // Sample numbers count in the montage's rate, 64 a record. With a wrong record length the
    // labels could come to lie behind the end of the working copy.
    for (const LabelEvent& e : LabelEvents(working)) EXPECT_LT(e.sample, working->GetNumRecords() * 64) << e.comments;
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(g_assertions.empty());
}

TEST_F(CalibrationDlg, TheAutomaticCommandRefusesInOrderAndCancelLeavesTheWorkingCopyAsItWas) {
  simdriver::AcquisitionSettings settings;
  // Channels 0 and 2 have no standard values and can be changed, channel 1 has values but is
  // fixed. A selection of all three therefore leaves two for the automatic dialog.
  settings.standards = {Standard(0, 0, 0, 0), Standard(-1, 1, -1, 1, false), Standard(0, 0, 0, 0)};
  simdriver::SetSettings(settings);
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    // The first entry has a valid selection and still fails, because the driver cannot be opened.
    // The two others come with a working driver and are refused for their rows.
    const struct {
      std::vector<int> rows;
      bool driverFails;
      std::string message;
    } refusals[] = {
        {{0}, true, "Fehler:\n\nDer AD-Treiber konnte nicht gefunden werden."},
        {{}, false, "Bitte w\xE4hlen sie die zu kalibrierenden Kan\xE4le aus der Liste aus."},
        {{1}, false, "Bitte w\xE4hlen sie mindestens einen ver\xE4nderbaren Kanal!"},
    };
    for (const auto& refusal : refusals) {
      SelectRows(d, refusal.rows);
      // The final 1 limits the failure to one call: the entries that follow meet a driver that
      // opens again and reach their own messages.
      if (refusal.driverFails) simdriver::FailCommand("simacq", KVDRV_OPEN, KVDRV_ERR_IN_USE, 1);
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_CAL_AUTOMATIC);
      EXPECT_EQ(Boxes(), Texts{refusal.message});
    }
    // Both inputs 0: the automatic calibration gets an input high of 100. Cancel takes nothing over.
    SelectRows(d, {0, 1, 2});
    // Empties the record of calls, so that the counts further down contain only what this
    // automatic calibration sent to the device.
    simdriver::TakeCalls();
    bool opened = false;
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      opened = true;
      ASSERT_TRUE(AwaitRecords(a, 1));
      const CCalAutoDlg* automatic = Automatic(a);
      EXPECT_EQ(automatic->GetCalibrationFactorsAt(0).nChannel, 0u);
      // The fixed row 1 was left out, so the second entry belongs to channel 2, and asking for a
      // third one raises an exception.
      EXPECT_EQ(automatic->GetCalibrationFactorsAt(1).nChannel, 2u);
      EXPECT_FLOAT_EQ(automatic->GetCalibrationFactorsAt(1).fInHigh, 100.0f);
      EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { automatic->GetCalibrationFactorsAt(2); }));
      // Activated again (the operator came back from another window): nothing more is started.
      ::SendMessage(a.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
      ASSERT_TRUE(AwaitRecords(a, 1));
      a.Click(IDCANCEL);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    EXPECT_TRUE(opened);
    const std::vector<int32_t> commands = simdriver::TakeCommands("simacq");
    // The device was started once in its calibration mode and stopped and released by Cancel (stopping sets
    // its recording mode again).
    for (int32_t command : {KVDRV_ACQ_INIT, KVDRV_ACQ_START, KVDRV_ACQ_STOP, KVDRV_ACQ_RELEASE})
      EXPECT_EQ(std::count(commands.begin(), commands.end(), command), 1) << command;
    // Once for the calibration mode at the start and once for the way back when stopping.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), KVDRV_SET_MODE), 2);
    EXPECT_FALSE(caltest::WorkingCopyExists("Tempautofile"));
    EXPECT_EQ(dialog->WorkingCopy()->GetNumRecords(), 0);
    EXPECT_TRUE(LabelEvents(dialog->WorkingCopy()).empty());
    // The input high of 100 was set only for the automatic dialog. After the cancel the list still
    // shows the 0 it had.
    EXPECT_FLOAT_EQ(dialog->Channels().GetChannelCalInfoAt(0).fInHigh, 0.0f);
    d.Click(IDCANCEL);
  });
}

// With an internal calibrator the device is asked for its calibration mode; a refusal is shown as
// a warning, and records must still arrive. With an external one the question is not asked.
TEST_F(CalibrationDlg, TheCalibrationModeIsAskedUnlessExternalAndARefusalIsWarnedWhileRecordingGoesOn) {
  struct Case {
    const char* what;
    const char* profile;
    bool refuse;
    bool asked;
  } cases[] = {
      {"internal", "EXTCAL=0\r\n", false, true},
      {"internal, refused", "EXTCAL=0\r\n", true, true},
      {"external", "EXTCAL=1\r\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caltest::WriteHwSetup(c.profile);
    simdriver::Reset();
    simdriver::AcquisitionSettings settings;
    settings.capabilities = KVDRV_CAN_TELL_ERROR;
    settings.errorText = "Kein Kalibrator";
    simdriver::SetSettings(settings);
    // Also set for the external case, where it must have no effect: a request sent in spite of the
    // profile would be counted below and would bring up the warning.
    if (c.refuse) simdriver::FailCommand("simacq", KVDRV_SET_MODE, KVDRV_ERR_DRIVER_TEXT);
    auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
    Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
      SelectRows(d, {0});
      simdriver::TakeCalls();
      uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
        ASSERT_TRUE(AwaitRecords(a, 2));
        a.Click(IDCANCEL);
      });
      // Queued before the click because the warning appears while the automatic dialog starts,
      // within the call that opens it.
      if (c.refuse && c.asked) uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_CAL_AUTOMATIC);
      // Stopping puts the device back into its recording mode; only mode 2 is the calibration's.
      int calibrationModes = 0;
      for (const simdriver::Call& call : simdriver::TakeCalls())
        calibrationModes += call.driver == "simacq" && call.command == KVDRV_SET_MODE && call.parameter == 2;
      EXPECT_EQ(calibrationModes, c.asked ? 1 : 0);
      const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
      if (c.refuse && c.asked) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Local(boxes[0].text), "Das Aufnahmeger\xE4t konnte nicht in den Kalibrationsmodus gesetzt werden\n"
                                        "Grund: Kein Kalibrator\nDer Vorgang wird im Aufnahmemodus fortgesetzt.");
        EXPECT_EQ(boxes[0].type & (MB_SYSTEMMODAL | MB_ICONWARNING), static_cast<UINT>(MB_SYSTEMMODAL | MB_ICONWARNING));
      } else {
        EXPECT_TRUE(boxes.empty());
      }
      d.Click(IDCANCEL);
    });
  }
}

// The set-up of the device fails once, so the automatic dialog ends by itself and no handler is
// needed for it. The start command must not be sent after the failed set-up, and neither records
// nor values may reach the dialog behind.
TEST_F(CalibrationDlg, AnAutomaticCalibrationWhoseDeviceCannotStartEndsWithZeroAndTheCopyIsDeleted) {
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0});
    simdriver::FailCommand("simacq", KVDRV_ACQ_INIT, KVDRV_ERR_IN_USE, 1);
    simdriver::TakeCalls();
    d.Click(IDC_CAL_AUTOMATIC);
    const std::vector<int32_t> commands = simdriver::TakeCommands("simacq");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), KVDRV_ACQ_INIT), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), KVDRV_ACQ_START), 0);
    EXPECT_FALSE(caltest::WorkingCopyExists("Tempautofile"));
    EXPECT_EQ(dialog->WorkingCopy()->GetNumRecords(), 0);
    EXPECT_FLOAT_EQ(dialog->Channels().GetChannelCalInfoAt(0).fOutHigh, 32767.0f);
    d.Click(IDCANCEL);
  });
}

// Works on the stopped records by hand: a click places the cursor, and Set Max takes the voltage
// under it as the output and asks for the input that belongs to it. Setting it again must replace
// the first point and its label.
TEST_F(CalibrationDlg, StopAndEditShowsTheRecordsAndSetMaxTakesTheCursorsVoltageAndTheEnteredValue) {
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  // Kept outside the handler, because they are compared with the row and the labels after the
  // automatic dialog has closed.
  float cursorValue = 0;
  LONG cursorSample = -1;
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 1});
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      ASSERT_TRUE(AwaitRecords(a, 1));
      a.Click(IDC_CALAUTO_START);
      ASSERT_TRUE(AwaitRecords(a, 5));
      a.Click(IDC_CALAUTO_STOPEDIT);
      EXPECT_TRUE(a.IsEnabled(IDC_CALAUTO_SETMIN));
      EXPECT_TRUE(a.IsEnabled(IDC_CALAUTO_SETMAX));
      EXPECT_FALSE(a.IsEnabled(IDC_CALAUTO_START));
      EXPECT_FALSE(a.IsEnabled(IDC_CALAUTO_STOPEDIT));
      CCalTraceWindow* traces = Traces(a);
      EXPECT_FALSE(traces->IsRecording());
      EXPECT_EQ(traces->GetPosInFile(), 0);
      CRect client;
      traces->GetClientRect(&client);
      // Two channels share the height of the window, so the first has the upper half and a quarter
      // of the height is the middle of its band. The clicks below aim there.
      const HWND traceWindow = traces->GetSafeHwnd();
      // A first high point, set at sample 30 with 4 entered, is replaced by the second below.
      uitest::Click(traceWindow, POINT{30, client.Height() / 4});
      uitest::OnDialog(IDD_SETCAL, [&](uitest::DialogDriver& s) {
        s.SetText(IDC_SETCAL_IN_VALUE, "4");
        s.Click(IDOK);
      });
      a.Click(IDC_CALAUTO_SETMAX);
      ASSERT_EQ(traces->GetMaxSampleAt(0), 30);
      // A click in the first band puts the cursor on E1 and the read-out names it.
      uitest::Click(traceWindow, POINT{70, client.Height() / 4});
      int position = -1;
      CSDateTime time;
      ASSERT_EQ(traces->GetCursorParameters(cursorValue, cursorSample, position, time), 1);
      EXPECT_EQ(position, 0);
      // From the beginning of the recording one pixel is one sample: the click at x = 70 gives
      // sample 70, as the earlier one at 30 gave sample 30.
      EXPECT_EQ(cursorSample, 70);
      CString readOut;
      ::GetDlgItemText(a.Handle(), IDC_CALAUTO_READOUT, readOut.GetBuffer(200), 200);
      readOut.ReleaseBuffer();
      CString expected;
      expected.Format("\t\t\t\t\tE1 %s %.2f V", KvtGetTraceTypeName(1), cursorValue);
      EXPECT_EQ(Local(readOut), Local(expected));
      bool asked = false;
      uitest::OnDialog(IDD_SETCAL, [&](uitest::DialogDriver& s) {
        asked = true;
        EXPECT_EQ(Local(s.Caption()), "Oberen Kalibr.wert setzen [E1]");
        EXPECT_EQ(Local(s.Text(IDC_SETCAL_IN_LABEL)), "Eingang Hoch");
        EXPECT_EQ(Local(s.Text(IDC_SETCAL_OUT_LABEL)), "Ausgang Hoch");
        s.SetText(IDC_SETCAL_IN_VALUE, "5.5");
        s.Click(IDOK);
      });
      a.Click(IDC_CALAUTO_SETMAX);
      EXPECT_TRUE(asked);
      EXPECT_FLOAT_EQ(traces->GetMaxOuputValAt(0), cursorValue);
      EXPECT_EQ(traces->GetMaxSampleAt(0), cursorSample);
      a.Click(IDC_CALAUTO_DONE);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    const CALCHANINFO info = dialog->Channels().GetChannelCalInfoAt(0);
    EXPECT_FLOAT_EQ(info.fInHigh, 5.5f);
    EXPECT_FLOAT_EQ(info.fOutHigh, cursorValue);
    // The High event of E1 stands at the cursor's sample, named by the value; one pair per channel.
    const std::vector<LabelEvent> events = LabelEvents(dialog->WorkingCopy());
    EXPECT_EQ(events.size(), 4u);
    // Counted as well as compared: a label left over from sample 30 would make it two.
    int highs = 0;
    for (const LabelEvent& e : events) {
      if (e.channel != "E1" || e.comments != "High") continue;
      ++highs;
      EXPECT_EQ(e.name, "5.50");
      EXPECT_EQ(e.sample, cursorSample);
    }
    EXPECT_EQ(highs, 1);
    d.Click(IDCANCEL);
  });
}

namespace {

CCalChannelLabels* LabelBar(uitest::DialogDriver& d) {
  return static_cast<CCalChannelLabels*>(CWnd::FromHandlePermanent(::GetDlgItem(d.Handle(), IDC_CALAUTO_LABELS)));
}
// A control's rectangle in the client coordinates of the dialog, as the layout computes it.
// GetWindowRect gives screen coordinates, which change with the dialog's place.
CRect ItemRect(HWND dialog, int id) {
  CRect rect;
  ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
  CWnd::FromHandle(dialog)->ScreenToClient(&rect);
  return rect;
}
// The label bar and the trace window side by side above the read-out, split where the left of "&Min. setzen"
// widened by the label column percent puts it. (A column widened by more than about 90 percent leaves the
// traces no room: the trace window then has no width.)
void ExpectBarAndTracesBeside(HWND dialog, int percent) {
  CRect client;
  ::GetClientRect(dialog, &client);
  const CRect setMin = ItemRect(dialog, IDC_CALAUTO_SETMIN);
  const CRect readOut = ItemRect(dialog, IDC_CALAUTO_READOUT);
  // If the button's left edge were at 200 and the widening 45 percent, w would be 145 * 200 / 100
  // = 290: the labels would reach from 10 to 280 and the traces would begin at 290.
  const int w = (percent + 100) * setMin.left / 100;
  EXPECT_EQ(ItemRect(dialog, IDC_CALAUTO_LABELS), CRect(10, 5, w - 10, readOut.top - 5));
  EXPECT_EQ(ItemRect(dialog, IDC_CALAUTO_TRACES), CRect(w, 5, std::max<int>(w, client.right - 20), readOut.top - 5));
}

}  // namespace

// First the keys while recording, where paging must do nothing but the scaling works, then the
// same keys on the stored records. The first record shown must never leave the range from 0 to the
// last one.
TEST_F(CalibrationDlg, KeysPageJumpAndStepThroughStoredRecordsOnlyAndTheKeypadScalesEveryChannel) {
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 1, 2});
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      ASSERT_TRUE(AwaitRecords(a, 1));
      CCalTraceWindow* traces = Traces(a);
      // While recording the paging keys move nothing; the keypad's plus halves and its minus doubles the
      // sensitivity of every channel.
      for (UINT vk : {VK_NEXT, VK_END, VK_RIGHT}) a.PressKey(vk);
      EXPECT_EQ(traces->GetPosInFile(), 0);
      const float start = traces->GetChannelSensAt(0);
      a.PressKey(VK_ADD);
      for (UINT c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(traces->GetChannelSensAt(c), start / 2) << c;
      // Two presses of minus after one of plus: half the start value becomes the start value and
      // then its double.
      a.PressKey(VK_SUBTRACT);
      a.PressKey(VK_SUBTRACT);
      for (UINT c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(traces->GetChannelSensAt(c), start * 2) << c;

      ASSERT_TRUE(AwaitRecords(a, 8));
      a.Click(IDC_CALAUTO_START);  // enables Stop & Edit
      a.Click(IDC_CALAUTO_STOPEDIT);
      ASSERT_EQ(traces->IsRecording(), 0);
      // The number of the last stored record. It must be at least 8, so that the steps to 3, 6 and
      // 7 lie before the end and are not cut short by it.
      const LONG last = traces->GetNumRecordsReceived() - 1;
      ASSERT_GE(last, 8);
      // A trace window of three slots (128 pixels).
      CRect window, client;
      traces->GetWindowRect(&window);
      traces->GetClientRect(&client);
      // The outer width is the wanted 128 pixels plus whatever the frame takes, so that the client
      // area is exactly 128 pixels wide.
      traces->SetWindowPos(nullptr, 0, 0, 128 + window.Width() - client.Width(), window.Height(),
                           SWP_NOMOVE | SWP_NOZORDER);
      ASSERT_EQ(traces->GetNumSlots(), 3);
      // Paging moves by the three slots shown, the arrows by one: 0, 3, 6, then 7. End puts the
      // last record first and the right arrow cannot pass it; back at 0, neither the left arrow
      // nor paging up goes any further.
      const struct {
        UINT vk;
        LONG first;
      } steps[] = {{VK_NEXT, 3},           {VK_NEXT, 6},     {VK_RIGHT, 7},   {VK_END, last}, {VK_RIGHT, last},
                   {VK_PRIOR, last - 3}, {VK_LEFT, last - 4}, {VK_HOME, 0}, {VK_LEFT, 0},   {VK_PRIOR, 0}};
      for (const auto& step : steps) {
        a.PressKey(step.vk);
        EXPECT_EQ(traces->GetPosInFile(), step.first) << step.vk;
      }
      // The value was left at twice the start value, so one plus brings it back to the start
      // value. The scaling works on stored records too.
      a.PressKey(VK_ADD);
      EXPECT_FLOAT_EQ(traces->GetChannelSensAt(1), start);
      a.Click(IDCANCEL);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    d.Click(IDCANCEL);
  });
}

TEST_F(CalibrationDlg, ExcludingAChannelInTheSensitivityDialogHidesItsBandAndLabelRowAndTheOthersShareTheHeight) {
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 1, 2});
    uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
      ASSERT_TRUE(AwaitRecords(a, 2));
      a.Click(IDC_CALAUTO_START);
      a.Click(IDC_CALAUTO_STOPEDIT);
      ASSERT_EQ(Traces(a)->IsRecording(), 0);
      bool asked = false;
      uitest::OnDialog(CChannelSensitivityDlg::IDD, [&](uitest::DialogDriver& s) {
        asked = true;
        EXPECT_EQ(s.Items(IDC_CHNSENS_LIST).size(), 3u);
        CListBox* list = static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(s.Handle(), IDC_CHNSENS_LIST)));
        list->SetSel(-1, FALSE);
        list->SetSel(1, TRUE);
        // Changing the selection from the program sends no notification, unlike a click of the
        // user. The message is sent by hand, so that the dialog learns of the new selection before
        // Exclude is pressed.
        CWnd::FromHandle(s.Handle())->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHNSENS_LIST, LBN_SELCHANGE),
                                                 reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
        s.Click(IDC_CHNSENS_EXCLUDE);
        s.Click(IDOK);
      });
      a.Click(IDC_CALAUTO_CHANNELS);
      ASSERT_TRUE(asked);
      CCalTraceWindow* traces = Traces(a);
      EXPECT_EQ(traces->GetChannelInclAt(0), 1);
      EXPECT_EQ(traces->GetChannelInclAt(1), 0);
      EXPECT_EQ(traces->GetChannelInclAt(2), 1);
      // The label bar: E1 and E3 in list order, each in half of the height.
      CCalChannelLabels* bar = LabelBar(a);
      EXPECT_EQ(bar->GetNumChannelsVisible(), 2u);
      // (A paint may come twice while the messages are pumped: the same rows each time.)
      std::set<std::pair<std::string, LONG>> rows;
      {
        uitest::DrawingRecorder recorder(bar->GetSafeHwnd());
        // Forces a full repaint while the recorder is listening; without it there might be nothing
        // to record.
        bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        uitest::PumpMessages();
        for (const platform::ui::DrawRecord& r : recorder.Records())
          if (r.kind == platform::ui::DrawRecord::Kind::Text && (r.text == "E1" || r.text == "E2" || r.text == "E3"))
            rows.emplace(r.text, r.points.at(0).y);
      }
      // The set is sorted by name and then by height, so E1 comes before E3. Two entries in all
      // mean that each name was drawn at one height only and E2 not at all.
      const std::vector<std::pair<std::string, LONG>> names(rows.begin(), rows.end());
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(names[0].first, "E1");
      EXPECT_EQ(names[1].first, "E3");
      CRect barClient;
      bar->GetClientRect(&barClient);
      EXPECT_NEAR(names[1].second - names[0].second, barClient.Height() / 2, 1);
      // The traces: two bands, at a quarter and three quarters of the height (flattened to their centres).
      for (UINT c = 0; c < 3; ++c) traces->SetChannelSensAt(c, 1e9f);
      // With so large a sensitivity value the signals shrink to flat lines, and the y of a line's
      // first point is the centre of its band.
      CRect traceClient;
      traces->GetClientRect(&traceClient);
      std::set<LONG> bandStarts;
      {
        uitest::DrawingRecorder recorder(traces->GetSafeHwnd());
        traces->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        uitest::PumpMessages();
        for (const platform::ui::DrawRecord& r : recorder.Records())
          if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.points.size() >= 64 && r.points[0].x == 0)
            bandStarts.insert(r.points[0].y);
      }
      const LONG height = traceClient.Height();
      // Two bands in the window: the centres lie at one and three quarters of the height. With the
      // excluded channel still counted they would be at sixths.
      EXPECT_EQ(bandStarts, (std::set<LONG>{height / 4, 3 * height / 4}));
      a.Click(IDCANCEL);
    });
    d.Click(IDC_CAL_AUTOMATIC);
    d.Click(IDCANCEL);
  });
}

// The longest label sets the width of the label column and thereby the place where the traces
// begin. The other controls keep their size and follow the middle and the lower edge of the
// dialog.
TEST_F(CalibrationDlg, TheLayoutMovesTheControlsWithTheBottomCentreAndWidensTheLabelColumnByTheLongestName) {
  // Longest labels of 2, 7 and 17 characters (the longest a montage label can be): a label column of 0, 4
  // and 45 percent more.
  const struct {
    caltest::Channel channel;
    const char* label;
    int percent;
  } cases[] = {{{"E3", "", 1, 1}, "E3", 0},
               {{"Elektr3", "", 1, 1}, "Elektr3", 4},
               {{"Elektro1", "Elektro2", 1, 1}, "Elektro1-Elektro2", 45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    simdriver::Reset();
    auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", {{"E1", "", 1, 1}, {"E2", "", 1, 1}, c.channel}));
    Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
      // Rows 0 and 2 are taken, so that the channel with the label under test is the second one
      // and the longest, or as long as the other.
      SelectRows(d, {0, 2});
      uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
        ASSERT_TRUE(AwaitRecords(a, 1));
        EXPECT_EQ(Local(Automatic(a)->GetCalibrationFactorsAt(1).strName), c.label);
        const int ids[12] = {IDC_CALAUTO_CHANNELS, IDC_CALAUTO_INCREASE, IDC_CALAUTO_DECREASE, IDC_CALAUTO_START,
                             IDC_CALAUTO_DONE,     IDCANCEL,             IDC_CALAUTO_HELP,     IDC_CALAUTO_STOPEDIT,
                             IDC_CALAUTO_SETMIN,   IDC_CALAUTO_SETMAX,   IDC_CALAUTO_READOUT,  IDC_CALAUTO_BUTTONS};
        auto check = [&](const char* what) {
          SCOPED_TRACE(what);
          ExpectBarAndTracesBeside(a.Handle(), c.percent);
        };
        check("maximised");
        CRect maximised[12];
        CRect client;
        ::GetClientRect(a.Handle(), &client);
        for (int k = 0; k < 12; ++k) maximised[k] = ItemRect(a.Handle(), ids[k]);
        // Restored to the template's size the controls stand where the template puts them; maximised they
        // keep their size and move by half the widening and by the whole heightening.
        ::ShowWindow(a.Handle(), SW_RESTORE);
        uitest::PumpMessages();
        CRect restored;
        ::GetClientRect(a.Handle(), &restored);
        // The restored dialog must really be smaller, otherwise the shift computed next would be
        // zero and the comparison would prove nothing.
        ASSERT_LT(restored.Width(), client.Width());
        // Each width is halved on its own, as the layout works from the centre of each window. For
        // 800 and 401 that is 400 - 200 = 200, while half of the difference would be 199.
        const CSize shift(client.Width() / 2 - restored.Width() / 2, client.Height() - restored.Height());
        for (int k = 0; k < 12; ++k) {
          CRect expected = ItemRect(a.Handle(), ids[k]);
          expected.OffsetRect(shift);
          EXPECT_EQ(maximised[k], expected) << ids[k];
        }
        check("restored");
        a.Click(IDCANCEL);
      });
      d.Click(IDC_CAL_AUTOMATIC);
      d.Click(IDCANCEL);
    });
  }
}

namespace {

// The automatic dialog made without its caller and without a device, for one channel of the given name.
class NamedChannelDialog : public CCalAutoDlg {
 public:
  // Does by hand what the calibration dialog normally does before it opens the automatic one:
  // hands over the file, makes the two record buffers that fit it and adds the channel. The file
  // is not owned here and has to outlive the dialog.
  NamedChannelDialog(CSigFile* recording, const std::string& name) {
    m_pSigFile = recording;
    m_pRawRec.reset(recording->CreateCompatibleRawCapturon());
    m_pVoltRec.reset(recording->CreateCompatibleFmtCapturon());
    m_nChannels = 1;
    m_arrCalInfo.SetSize(1);
    m_bActivated = 1;  // never starts a device
    AddChannel(0, 0, name.c_str(), 1, 1, 0, 100, 0, 0, 1, 0);
  }
  // The dialog is modeless, so nobody ends it with a button. Its window is destroyed here, while
  // the object behind it still exists.
  ~NamedChannelDialog() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
};

}  // namespace

TEST_F(CalibrationDlg, ALongerNameGivenToTheAutomaticDialogWidensTheLabelColumnByAtMostItsWidth) {
  testsupport::TempFolder folder("calibration-labelcolumn");
  // A recording is released by its Close and not by delete, hence the deleter of its own. Declared
  // before the dialogs in the loop, it is closed after them.
  std::unique_ptr<CSigFile, void (*)(CSigFile*)> recording(
      caltest::MakeCalibrationFile(folder / "kal.sig", caltest::ThreeEeg(), 1, true), [](CSigFile* file) {
        if (file) file->Close();
      });
  ASSERT_NE(recording, nullptr);
  // Labels longer than a montage can give. 29 characters widen the column by 95 percent, 30 reach
  // 100, and 40 stay at 100, so the column never becomes more than twice as wide.
  for (const auto& [length, percent] : std::vector<std::pair<int, int>>{{29, 95}, {30, 100}, {40, 100}}) {
    SCOPED_TRACE(length);
    NamedChannelDialog dialog(recording.get(), std::string(static_cast<size_t>(length), 'E'));
    ASSERT_TRUE(dialog.Create(IDD_CAL_AUTO, nullptr));
    // Shown maximised, as the dialog appears in use, and the messages are handled so that the
    // layout is done before it is measured.
    dialog.ShowWindow(SW_SHOWMAXIMIZED);
    uitest::PumpMessages();
    ExpectBarAndTracesBeside(dialog.GetSafeHwnd(), percent);
  }
}

TEST_F(CalibrationDlg, TheAutomaticCalibrationsHelpOpensItsTopic) {
  auto dialog = NewFile(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
  // The helper gives the topic the number 4712, runs the function and returns the numbers that
  // were asked for. One press of the button must yield this number once and nothing else.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_AUTO_CALIBRATION", 4712, [&] {
    Run(*dialog, IDD_CALIBRATION_ONLINE, [&](uitest::DialogDriver& d) {
      SelectRows(d, {0});
      uitest::OnDialog(IDD_CAL_AUTO, [&](uitest::DialogDriver& a) {
        a.Click(IDC_CALAUTO_HELP);
        a.Click(IDCANCEL);
      });
      d.Click(IDC_CAL_AUTOMATIC);
      d.Click(IDCANCEL);
    });
  });
  EXPECT_EQ(contexts, std::vector<ULONG_PTR>{4712});
}
