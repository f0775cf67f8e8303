// The spectral file information dialog: the values of a file as its fields show them, names of codes
// outside the lists, a file without records, the caption and the help topic.
#include "workbench/csa/csainfodlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogtest.h"
#include "frameworktest.h"
#include "csatest.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/powerrec.h"
#include "wavestore/model/ptntinfo.h"

using namespace spectraltest;

namespace {

// Writes a small closed spectral file, opens it again and runs the information dialog on it under
// the UI test driver, so that the field texts can be compared with the values the file was created
// from. One fixture helper returns the path of the file it wrote; the other opens that path,
// collects the texts by control ID and closes the file. The shown name and the number of sections
// come from the caller, not from the file. Code names are also asked of the dialog class directly,
// without a window.
constexpr int kCsaInfoName = 21958, kDate = 21962, kMontage = 21834, kRecords = 21959, kSections = 21960,
              kCsaInfoCsaEpoch = 21961, kCsaInfoRestart = 21963, kCsaInfoFftEpoch = 21964, kCsaInfoPreprocess = 21965,
              kCsaInfoTapering = 21966, kCsaInfoOverlap = 21967, kCsaInfoHelp = 22035;

class CsaInfo : public wbtest::DialogTest {
 protected:
  // A closed pair of the montage's two channels with the given codes and records at the given seconds.
  std::string MakeFile(UINT preprocessing, UINT tapering, const std::vector<double>& times) {
    const std::string path = m_folder / "NACHT.SPC";
    const UINT channels[] = {0, 1};
    CCsaFile* file = CCsaFile::Create(path.c_str(), "/data/NACHT.SIG", "id", CPatientInfo(), 4.0f, preprocessing,
                                      tapering, 50, 12.0f, 4.0f, m_montage.recording, 2, channels);
    EXPECT_NE(file, nullptr);
    if (!file) return path;
    std::unique_ptr<CSpecRec> record(file->CreateCompatibleSpecRec());
    for (double t : times) {
      for (UINT k = 0; k < record->GetTotalValues(); ++k) record->GetValues()[k] = static_cast<float>(k);
      // The base time lies two seconds before midnight, so times 0, 4 and 8 give records at
      // 23:59:58, 00:00:02 and 00:00:06. The date field is expected to show the first day, which
      // tells the file's start from its end.
      record->SetTime(CSDateTime(2022, 11, 30, 23, 59, 58, 0) + CSTimeSpan(t));
      EXPECT_TRUE(file->Write(*record));
      file->MoveNext();
    }
    EXPECT_TRUE(file->Close());
    return path;
  }

  // The fields of the dialog on the file, and its caption last.
  std::vector<CString> Shown(const std::string& path, int sections) {
    CCsaFile* file = CCsaFile::Open(path.c_str(), TRUE);
    EXPECT_NE(file, nullptr);
    std::vector<CString> fields;
    if (!file) return fields;
    CCsaInfoDialog dialog(nullptr, file, "NACHT", sections);
    EXPECT_EQ(
        Run(dialog, CCsaInfoDialog::IDD,
            [&](uitest::DialogDriver& d) {
              // The order of this list fixes the indexes the tests use: 1 is the date, 3 the
              // record count, 8 and 9 the two code names, and 11 the caption added after the loop.
              for (int id : {kCsaInfoName, kDate, kMontage, kRecords, kSections, kCsaInfoCsaEpoch, kCsaInfoRestart,
                             kCsaInfoFftEpoch, kCsaInfoPreprocess, kCsaInfoTapering, kCsaInfoOverlap})
                fields.push_back(d.Text(id));
              fields.push_back(d.Caption());
              d.Click(IDOK);
            }),
        IDOK);
    file->Close();
    return fields;
  }

  testsupport::TempFolder m_folder{"csainfo"};
  Montage m_montage = MakeMontage(256, {256, 128});
};

TEST_F(CsaInfo, ShowsWhatTheFileWasMadeFrom) {
  const std::string path = MakeFile(2, 0, {0, 4, 8});
  EXPECT_EQ(Shown(path, 3), (std::vector<CString>{"NACHT", "2022-11-30", "Rec", "3", "3", "12.00", "4.00", "4.00",
                                                   "Trend entfernen", "rechteckf\xF6rmig", "50", "Dateiinformation"}));
}

TEST_F(CsaInfo, CodesOutsideTheListsAndAFileWithoutRecordsShowEmptyFields) {
  const std::string path = MakeFile(3, 5, {});
  const std::vector<CString> fields = Shown(path, 0);
  // A file that did not open gives an empty vector, so the size must be asserted before the fields
  // are indexed.
  ASSERT_EQ(fields.size(), 12u);
  EXPECT_EQ(fields[1], "");
  EXPECT_EQ(fields[3], "0");
  EXPECT_EQ(fields[8], "");
  EXPECT_EQ(fields[9], "");

  // The two lists end at different codes: preprocessing has names up to 2, tapering up to 4. Codes
  // 3 and 4 are therefore empty on one side, and 5 on both.
  const struct {
    UINT code;
    const char* preprocess;
    const char* tapering;
  } names[] = {{0, "KEINE", "rechteckf\xF6rmig"}, {1, "Mittel entfernen", "Cosinus"}, {2, "Trend entfernen", "HANNING"},
               {3, "", "HAMMING"}, {4, "", "BLACKMAN"}, {5, "", ""}};
  for (const auto& n : names) {
    EXPECT_EQ(CCsaInfoDialog::GetPreprocess(n.code), n.preprocess);
    EXPECT_EQ(CCsaInfoDialog::GetTapering(n.code), n.tapering);
  }
}

TEST_F(CsaInfo, HelpButtonAndF1OpenTheTopicAndEscapeCancels) {
  const std::string path = MakeFile(1, 2, {0});
  CCsaFile* file = CCsaFile::Open(path.c_str(), TRUE);
  ASSERT_NE(file, nullptr);
  CCsaInfoDialog dialog(nullptr, file, "NACHT", 1);
  // Starts at a value the dialog is not expected to return, so a run that never happened cannot
  // pass for the 0 that Escape gives here.
  INT_PTR result = -1;
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_CSAINFO", 5120, [&] {
    result = Run(dialog, CCsaInfoDialog::IDD, [](uitest::DialogDriver& d) {
      d.Click(kCsaInfoHelp);
      d.PressKey(VK_F1);
      d.PressKey(VK_ESCAPE);
    });
  });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{5120, 5120}));
  EXPECT_EQ(result, 0);
  file->Close();
}

}  // namespace
