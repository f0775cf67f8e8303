// The format factory of CSigFile with the native format behind it.
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/tempfolder.h"
#include "montagetest.h"
#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdefs.h"
#include "sigfixture.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

const CSDateTime kFactoryCreated(2024, 3, 10, 8, 0, 0, 0);

// Texts of the failure box, for a path.
std::string BoxText(const std::string& path, const std::string& reason) {
  return "Es ist ein Fehler mit  der Datei\n" + path + "\noder der zugeh\xF6rigen Datei\n\n" + reason + " aufgetreten.";
}
const std::string kNotFound = "The system cannot find the file specified.\r\n";
const std::string kUnknownFormat =
    "Es wurde versucht eine Datei mit ung\xFCltigem\noder unbekanntem Format zu \xF6" "ffnen.";

std::vector<std::string> FactoryBoxTexts() {
  std::vector<std::string> out;
  for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) out.emplace_back(box.text.GetString());
  return out;
}

class SigFactory : public wstest::ReportCounting {
 protected:
  void SetUp() override {
    ReportCounting::SetUp();
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    ReportCounting::TearDown();
  }
  std::string At(const std::string& name) const { return folder_ / name; }
  // A native recording of 2 records, created now through the factory; its latest range event ends this many
  // seconds after its creation (none when negative).
  void MakeRecording(const std::string& name, double rangeEnd = -1) {
    LONG code = -5;
    CSigFile* file = CSigFile::Create(At(name).c_str(), new CFileHeader("Test", "Haus", 1, kFactoryCreated),
                                      new CPatientInfo, wstest::MakeMontage(2, 128),
                                      wstest::MakeCalibration(2, 128), 1, &code);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(wstest::AppendRecords(file, 2));
    if (rangeEnd >= 0) {
      auto* notes = new CStatusGroup(StsGroupId::kAnnotation, "Notiz", "", 3, 0, 1, static_cast<UINT>(-1), "", 0,
                                     7, 1, 0);
      file->AddGroup(notes);
      file->AddStatusItem(new CStatusItem(notes, 0, kFactoryCreated, 10, kFactoryCreated + CSTimeSpan(10), "", "a", "", 0, 1));
      file->AddStatusItem(new CStatusItem(notes, 5, kFactoryCreated, 20, kFactoryCreated + CSTimeSpan(rangeEnd), "", "b", "",
                                          0, 1));
    }
    ASSERT_EQ(file->Close(), 1);
  }

  TempFolder folder_;
};

TEST_F(SigFactory, FormatOfAPath) {
  WriteBytes(At("server.sig"), "SSTARSIG and more");  // the outside server's mark
  WriteBytes(At("OLD.EEG"), "legacy recording");
  WriteBytes(At("NK.EEG"), "EEG-2100 device block");  // the Nihon Kohden signature is all the probe reads
  WriteBytes(At("notes.txt"), "text");
  MakeRecording("REC.SIG");
  struct Case {
    const char* what;
    std::string path;
    UINT format;
  } cases[] = {
      {"null", "", 0},
      {"missing .SIG", At("MISSING.SIG"), 1},
      {"native recording", At("REC.SIG"), 1},
      {"native, any case", At("rec.sig"), 1},
      {".sig with the outside server's mark", At("server.sig"), 5},
      {"status file", At("REC.STS"), 0},
      {".EEG of no known format", At("OLD.EEG"), 0},
      {"Nihon Kohden recording", At("NK.EEG"), 3},
      {"text file", At("notes.txt"), 0},
      {"no extension", At("REC"), 0},
  };
  EXPECT_EQ(GetSigFileFormat(nullptr), 0u);
  EXPECT_EQ(CSigFile::IsValidFormat(nullptr), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(GetSigFileFormat(c.path.c_str()), c.format) << c.what;
    EXPECT_EQ(CSigFile::IsValidFormat(c.path.c_str()), c.format != 0 ? 1 : 0) << c.what;
  }
}

TEST_F(SigFactory, OpenOfAMissingRecordingReportsTheSecondAttempt) {
  LONG code = -5;
  EXPECT_EQ(CSigFile::Open(At("MISSING.SIG").c_str(), 0, &code, 0), nullptr);
  EXPECT_EQ(code, ERROR_FILE_NOT_FOUND);

  // The status file exists but another program writes it: the read-write attempt fails with a sharing
  // violation, the read-only one finds no sample file, and that second code is the one reported.
  WriteBytes(At("HALF.STS"), "status");
  CFile writer;
  ASSERT_TRUE(writer.Open(At("HALF.STS").c_str(), CFile::modeReadWrite | CFile::shareDenyWrite));
  LONG firstAlone = -5;
  EXPECT_EQ(CStdSigFile::Open(At("HALF.SIG").c_str(), 0, &firstAlone), nullptr);
  EXPECT_EQ(firstAlone, ERROR_SHARING_VIOLATION);
  code = -5;
  EXPECT_EQ(CSigFile::Open(At("HALF.SIG").c_str(), 0, &code, 0), nullptr);
  EXPECT_EQ(code, ERROR_FILE_NOT_FOUND);
  // Asked read-only, there is one attempt only; it reports the same.
  code = -5;
  EXPECT_EQ(CSigFile::Open(At("HALF.SIG").c_str(), 1, &code, 0), nullptr);
  EXPECT_EQ(code, ERROR_FILE_NOT_FOUND);
  writer.Close();
  // With an error pointer nothing was shown.
  EXPECT_TRUE(FactoryBoxTexts().empty());

  // Without one, the failure is shown once.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(CSigFile::Open(At("MISSING.SIG").c_str(), 0, nullptr, 0), nullptr);
  EXPECT_EQ(FactoryBoxTexts(), std::vector<std::string>{BoxText(At("MISSING.SIG"), kNotFound)});
}

TEST_F(SigFactory, OpenFallsBackToReadOnlyWhenAnotherProgramWrites) {
  MakeRecording("REC.SIG");
  CFile writer;
  ASSERT_TRUE(writer.Open(At("REC.SIG").c_str(), CFile::modeReadWrite | CFile::shareDenyWrite));
  LONG code = -5;
  CSigFile* file = CSigFile::Open(At("REC.SIG").c_str(), 0, &code, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file->IsReadOnly(), 1);
  EXPECT_EQ(file->GetNumRecords(), 2);
  file->Close();
  writer.Close();

  file = CSigFile::Open(At("REC.SIG").c_str(), 0, &code, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->IsReadOnly(), 0);
  file->Close();
  EXPECT_TRUE(FactoryBoxTexts().empty());
}

TEST_F(SigFactory, OpenOfAPathOfNoKnownFormat) {
  WriteBytes(At("notes.txt"), "text");
  LONG code = -5;
  EXPECT_EQ(CSigFile::Open(At("notes.txt").c_str(), 0, &code, 0), nullptr);
  EXPECT_EQ(code, ERROR_BAD_FORMAT);
  EXPECT_TRUE(FactoryBoxTexts().empty());
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(CSigFile::Open(At("notes.txt").c_str(), 0, nullptr, 0), nullptr);
  EXPECT_EQ(FactoryBoxTexts(), std::vector<std::string>{BoxText(At("notes.txt"), kUnknownFormat)});
}

TEST_F(SigFactory, OpenWithinADay) {
  MakeRecording("DAY.SIG", 86400);
  MakeRecording("LONG.SIG", 86401);
  MakeRecording("NONE.SIG");
  struct Case {
    const char* name;
    int within24h;
    LONG code;
  } cases[] = {
      {"DAY.SIG", 1, 0},
      {"LONG.SIG", 1, 24},
      {"LONG.SIG", 0, 0},
      {"NONE.SIG", 1, 0},
  };
  for (const Case& c : cases) {
    LONG code = -5;
    CSigFile* file = CSigFile::Open(At(c.name).c_str(), 0, &code, c.within24h);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(file != nullptr, c.code == 0) << c.name;
    if (file) {
      EXPECT_EQ(file->IsReadOnly(), 0) << c.name;
      file->Close();
    }
  }
  EXPECT_TRUE(FactoryBoxTexts().empty());
  // The handle of the long recording was closed: it opens again read-write.
  CSigFile* again = CSigFile::Open(At("LONG.SIG").c_str(), 0, nullptr, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->IsReadOnly(), 0);
  again->Close();

  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(CSigFile::Open(At("LONG.SIG").c_str(), 0, nullptr, 1), nullptr);
  EXPECT_EQ(FactoryBoxTexts(), std::vector<std::string>{BoxText(
                            At("LONG.SIG"), "Die Dateidauer \xFC" "bersteigt das Limit von 24 Stunden!")});
}

TEST_F(SigFactory, CreateOnlyWhatCanBeCreated) {
  struct Case {
    UINT format;
    LONG code;
    int reports;
  } cases[] = {
      {3, ERROR_BAD_FORMAT, 1},  // Nihon Kohden recordings are only read
      {4, 1, 0},                 // nor BMSI ones, which are refused without a report
      {5, -1, 0},                // outside-server recordings: no server here, a failure without a code
      {0, ERROR_BAD_FORMAT, 1},
      {6, ERROR_BAD_FORMAT, 1},
  };
  for (const Case& c : cases) {
    Reports() = 0;
    SetLastError(0);
    LONG code = -5;
    // The objects pass to Create also when it makes nothing (LeakSanitizer shows a leak otherwise).
    EXPECT_EQ(CSigFile::Create(At("NEW.SIG").c_str(), new CFileHeader, new CPatientInfo,
                               wstest::MakeMontage(2, 128), wstest::MakeCalibration(2, 128), c.format, &code),
              nullptr);
    EXPECT_EQ(code, c.code) << c.format;
    EXPECT_EQ(Reports(), c.reports) << c.format;
    if (c.format == 4) {
      EXPECT_EQ(GetLastError(), 1u);
    }
    EXPECT_FALSE(Exists(At("NEW.SIG")) || Exists(At("NEW.STS"))) << c.format;
  }
  EXPECT_TRUE(FactoryBoxTexts().empty());

  // The native format is made, and its handle owns the objects.
  LONG code = -5;
  CSigFile* file = CSigFile::Create(At("NEW.SIG").c_str(), new CFileHeader, new CPatientInfo,
                                    wstest::MakeMontage(2, 128), wstest::MakeCalibration(2, 128), 1, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_TRUE(Exists(At("NEW.SIG")) && Exists(At("NEW.STS")));

  // Without an error pointer a failed create is shown; a refused format number too.
  Reports() = 0;
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(CSigFile::Create(At("BAD.SIG").c_str(), nullptr, nullptr, nullptr, nullptr, 3, nullptr), nullptr);
  EXPECT_EQ(FactoryBoxTexts(), std::vector<std::string>{BoxText(At("BAD.SIG"), kUnknownFormat)});
  EXPECT_EQ(Reports(), 1);
}

// Another spelling of the recording's own path names the same files: a copy onto them would end in the
// clean-up of a failed copy, which deletes the destination's status file, the source's own.
TEST_F(SigFactory, CopyOntoTheSourceUnderAnotherSpellingTouchesNothing) {
  MakeRecording("A.SIG");
  WriteBytes(At("A.001"), "companion");
  const std::string sig = ReadBytes(At("A.SIG"));
  const std::string sts = ReadBytes(At("A.STS"));
  const std::string& folder = folder_.path();
  const std::string spellings[] = {folder + "/./A.SIG", folder + "//A.SIG", folder + "\\A.SIG",
                                   folder + "/../" + std::filesystem::path(folder).filename().string() + "/a.sig"};
  for (const std::string& other : spellings) {
    SCOPED_TRACE(other);
    EXPECT_EQ(CSigFile::Copy(At("A.SIG").c_str(), other.c_str(), nullptr), 0);
    EXPECT_EQ(ReadBytes(At("A.SIG")), sig);
    EXPECT_EQ(ReadBytes(At("A.STS")), sts);
    EXPECT_EQ(ReadBytes(At("A.001")), "companion");
  }
  EXPECT_TRUE(FactoryBoxTexts().empty());
}

TEST_F(SigFactory, DeleteCopyAndRenameGoToTheNativeFormat) {
  MakeRecording("A.SIG");
  WriteBytes(At("A.001"), "companion");
  const std::string sig = ReadBytes(At("A.SIG"));
  const std::string sts = ReadBytes(At("A.STS"));

  // The same path but for case: refused without touching the disk.
  EXPECT_EQ(CSigFile::Copy(At("A.SIG").c_str(), At("a.sig").c_str(), nullptr), 0);
  EXPECT_EQ(ReadBytes(At("A.SIG")), sig);
  EXPECT_EQ(ReadBytes(At("A.STS")), sts);

  EXPECT_EQ(CSigFile::Copy(At("A.SIG").c_str(), At("B.SIG").c_str(), nullptr), 1);
  EXPECT_EQ(ReadBytes(At("B.SIG")), sig);
  EXPECT_EQ(ReadBytes(At("B.STS")), sts);
  EXPECT_EQ(ReadBytes(At("B.001")), "companion");

  EXPECT_EQ(CSigFile::Rename(At("B.SIG").c_str(), At("C.SIG").c_str()), 1);
  EXPECT_FALSE(Exists(At("B.SIG")) || Exists(At("B.STS")) || Exists(At("B.001")));
  EXPECT_EQ(ReadBytes(At("C.SIG")), sig);
  EXPECT_EQ(ReadBytes(At("C.001")), "companion");

  EXPECT_EQ(CSigFile::Delete(At("C.SIG").c_str()), 1);
  EXPECT_FALSE(Exists(At("C.SIG")) || Exists(At("C.STS")) || Exists(At("C.001")));

  // Paths of no known format are not touched.
  WriteBytes(At("notes.txt"), "text");
  EXPECT_EQ(CSigFile::Copy(At("notes.txt").c_str(), At("copy.txt").c_str(), nullptr), 0);
  EXPECT_EQ(CSigFile::Rename(At("notes.txt").c_str(), At("moved.txt").c_str()), 0);
  EXPECT_EQ(CSigFile::Delete(At("notes.txt").c_str()), 0);
  EXPECT_TRUE(Exists(At("notes.txt")));
  EXPECT_FALSE(Exists(At("copy.txt")) || Exists(At("moved.txt")));
  EXPECT_TRUE(FactoryBoxTexts().empty());
}

TEST_F(SigFactory, QuickInfoAndVideoOfTheNativeFormatOnly) {
  MakeRecording("A.SIG");
  WriteBytes(At("A.MPX"), "index");
  WriteBytes(At("A.MPG"), "0123456789");
  LONG code = -5;
  std::unique_ptr<CSigQuickInfo> info(CSigFile::GetFileQuickInfo(At("A.SIG").c_str(), &code));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(info->m_strPath, At("A.SIG").c_str());
  EXPECT_EQ(info->m_dtCreation, kFactoryCreated);
  EXPECT_EQ(info->m_ullVideoSize, 10u);
  EXPECT_EQ(CSigFile::GetDVSize(At("A.SIG").c_str()), 10u);
  EXPECT_EQ(CSigFile::GetDVIdxSize(At("A.SIG").c_str()), 5u);
  EXPECT_EQ(CSigFile::HasDV(At("A.SIG").c_str()), 1);

  // A path of no known format: no summary, the error untouched, no video.
  WriteBytes(At("notes.txt"), "text");
  WriteBytes(At("notes.MPX"), "index");
  WriteBytes(At("notes.MPG"), "0123456789");
  code = 12345;
  EXPECT_EQ(CSigFile::GetFileQuickInfo(At("notes.txt").c_str(), &code), nullptr);
  EXPECT_EQ(code, 12345);
  EXPECT_EQ(CSigFile::GetDVSize(At("notes.txt").c_str()), 0u);
  EXPECT_EQ(CSigFile::GetDVIdxSize(At("notes.txt").c_str()), 0u);
  EXPECT_EQ(CSigFile::HasDV(At("notes.txt").c_str()), 0);
}

}  // namespace
