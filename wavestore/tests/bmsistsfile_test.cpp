// The status file of BMSI recordings: what it builds from a ".EEG" header or a ".TAG" file, the protocol
// search, the refusals, and the native ".STS" it leaves behind when opened read-write.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bmsifixture.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/formats/bmsi/bmsistsfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using namespace wstest::bmsigen;
using wstest::Bytes;

namespace {

// Reads the sources of a base without deleting the object on failure, so that the failure's text shows.
class InspectedStsFile : public CBmsiStsFile {
 public:
  // Nothing is read here: the test calls ReadStsFile itself and then asks the same object for
  // GetFailure. The base must come without an extension, because ".STS" is appended to it as it
  // stands.
  InspectedStsFile(const std::string& base, EFileType type) {
    m_strBase = base.c_str();
    m_strFileName = m_strBase + ".STS";
    m_eFileType = type;
    m_bReadOnly = TRUE;
  }
};

// Every test gets its own folder, since the test framework builds a new fixture object for each
// one, so the "REC" files of one test never reach another.
class BmsiStsFile : public ::testing::Test {
 protected:
  void SetUp() override { wstest::TestUserRoot::Get(); }
  // The path carries no extension; tests append ".EEG", ".TAG", ".STS" or ".PTR", or pass it bare
  // so that the sources are searched for.
  std::string Base() const { return dir_ / "REC"; }
  // A type-11 recording of 20 channels at 200 Hz with 8,000 samples, protocol code "AB".
  EegShape Shape() const {
    EegShape shape;
    shape.samples = Ramp(20, 8000);
    return shape;
  }
  // Takes ownership of the opened file and keeps its error code in error_ for the caller's failure
  // text. The code starts at -5, so a successful opening that never sets it to 0 fails the check.
  // After a refusal any code is accepted here, and the caller tests for the null pointer.
  std::unique_ptr<CBmsiStsFile> Open(const std::string& path, BOOL readOnly = TRUE) {
    LONG error = -5;
    std::unique_ptr<CBmsiStsFile> file(CBmsiStsFile::Open(path.c_str(), readOnly, &error));
    EXPECT_EQ(error, file ? 0 : error);
    error_ = error;
    return file;
  }

  testsupport::TempFolder dir_{"bmsi"};
  // Holds the code of the latest Open only; a second call in the same test overwrites it.
  LONG error_ = 0;
};

TEST_F(BmsiStsFile, EegHeaderWithEmbeddedProtocol) {
  WriteFile(Base() + ".EEG", EegFile(Shape()));
  auto sts = Open(Base() + ".EEG");
  ASSERT_NE(sts, nullptr) << error_;
  EXPECT_EQ(sts->GetStatusFileType(), CBmsiStsFile::eEegFile);
  // A record spans 64 samples: 8,000 / 64 = 125.
  EXPECT_EQ(sts->GetNumRecords(), 125);
  EXPECT_TRUE(sts->GetFileHeader()->GetCreationDateTime() == CSDateTime(1998, 1, 7, 10, 5, 30, 0));
  EXPECT_EQ(sts->GetPatientInfo()->GetLastName(), "Muster");
  EXPECT_EQ(sts->GetPatientInfo()->GetFirstName(), "Erika");
  EXPECT_EQ(sts->GetPatientInfo()->GetPatientId1(), "P-4711");
  // The montage name is the protocol's name with "-Phy" added, so it tells which protocol source
  // was used. The tests below rely on this.
  EXPECT_STREQ(sts->GetPhysicalMontage()->GetMontageName(), "Embedded-Phy");
  EXPECT_EQ(sts->GetPhysicalMontage()->GetNumElectrodes(), 21u);
  EXPECT_EQ(sts->GetCalibration()->GetNumChannels(), 20u);
  EXPECT_NE(sts->GetSigCoDec(), nullptr);
  const CStatusGroup* physical = bmsi::GroupExists(*sts, 0, "", StsGroupId::kRecordingStart);
  ASSERT_NE(physical, nullptr);
  // The default section (no section source): its physical-section item and its own.
  ASSERT_EQ(sts->GetNumStatusItems(), 2u);
  EXPECT_EQ(sts->GetStatusItemAt(0)->GetBeginSample(), 0);
  // The last sample is counted from 0 and included: 124 * 64 - 1 = 7935, one record short of the
  // 8,000 samples stored.
  EXPECT_EQ(sts->GetStatusItemAt(1)->GetEndSample(), 7935);
  EXPECT_TRUE(sts->IsReadOnly());
}

// The header's embedded protocol and "AB.PRO" are both present here, and the montage name shows
// which of them won.
TEST_F(BmsiStsFile, ProtocolFileOfTheRecordingFolderIsPreferred) {
  WriteFile(Base() + ".EEG", EegFile(Shape()));
  std::vector<std::string> labels;
  for (int k = 0; k < 20; ++k) labels.push_back("E" + std::to_string(k + 1));
  // The montage's pairs are zero-based indexes into the labels "E1" to "E20".
  WriteFile(dir_ / "AB.PRO", ProFile(6, ProtocolStruct(6, "AB", "FromFile", labels),
                                 {MontageStruct(6, "Bipolar", {}, {{0, 1}, {1, 2}})}));
  // The path has no extension, so the ".EEG" must be found from the base alone.
  auto sts = Open(Base());
  ASSERT_NE(sts, nullptr) << error_;
  EXPECT_STREQ(sts->GetPhysicalMontage()->GetMontageName(), "FromFile-Phy");
  const CRecordingMontage* recording = sts->GetPhysicalMontage()->GetRecordingMontageAt(0);
  ASSERT_EQ(recording->GetNumReformatedMontages(), 1u);
  // Entry 1 is the pair {1, 2}: labels[1] is "E2" and labels[2] is "E3".
  EXPECT_STREQ(recording->GetReformatedMontageAt(0)->GetLabel(1), "E2-E3");
}

TEST_F(BmsiStsFile, ProtocolSearchFallsBackToSettingsAndInstallation) {
  WriteFile(Base() + ".EEG", EegFile(Shape()));
  testsupport::TempFolder protocols{"bmsipro"}, install{"bmsiinst"};
  std::filesystem::create_directory(install / "PROTO");
  // The installation folder is not searched directly: "SYSTEM.DAT" names the subfolder "PROTO"
  // that holds the protocols.
  WriteFile(install / "SYSTEM.DAT", SystemDat(300, "PROTO"));
  // The user's folder is a suite path: written through the platform.
  const CString ini = bmsi::GetBmsiSettingsPath();
  const std::string settings = "[Bmsi Installation]\nProtocolFilePath=" + protocols.path() +
                               "\nInstallationPath=" + install.path() + "\n";
  {
    // The inner scope closes the file, so the settings are fully written before Open reads them.
    CFile file(ini, CFile::modeCreate | CFile::modeWrite);
    file.Write(settings.data(), static_cast<UINT>(settings.size()));
  }
  // Installation first: found through "SYSTEM.DAT", by its protocol code under another file name.
  WriteFile(install.path() + "/PROTO/OTHER.PRO", ProFile(7, ProtocolStruct(7, "AB", "Installed", {}, 20), {}));
  auto sts = Open(Base());
  ASSERT_NE(sts, nullptr) << error_;
  EXPECT_STREQ(sts->GetPhysicalMontage()->GetMontageName(), "Installed-Phy");
  // The settings' protocol folder comes before the installation.
  WriteFile(protocols / "AB.PRO", ProFile(7, ProtocolStruct(7, "AB", "Configured", {}, 20), {}));
  // Both protocol files now exist and carry the code "AB", so the name checked below depends on
  // the search order alone.
  sts = Open(Base());
  ASSERT_NE(sts, nullptr) << error_;
  EXPECT_STREQ(sts->GetPhysicalMontage()->GetMontageName(), "Configured-Phy");
  // The settings lie outside this test's temporary folders and name folders that vanish with it,
  // so they are removed for the tests that follow.
  CFile::Remove(ini);
}

TEST_F(BmsiStsFile, RefusedRecordings) {
  EegShape shape = Shape();
  shape.channels = 129;
  shape.samples = Ramp(129, 64);
  WriteFile(Base() + ".EEG", EegFile(shape));
  InspectedStsFile many(Base(), CBmsiStsFile::eEegFile);
  EXPECT_FALSE(many.ReadStsFile());
  EXPECT_EQ(many.GetFailure(), "Invalid data processing parameter(s)");
  EXPECT_TRUE(many.IsIOError());
  EXPECT_EQ(Open(Base() + ".EEG"), nullptr);

  // Starting again from Shape() drops the 129 channels, which leaves the frequency as the only
  // reason for a refusal.
  shape = Shape();
  shape.frequency = 4;  // coding 2 has no block below 5 Hz
  shape.samples = Ramp(20, 64);
  WriteFile(Base() + ".EEG", EegFile(shape));
  InspectedStsFile slow(Base(), CBmsiStsFile::eEegFile);
  EXPECT_FALSE(slow.ReadStsFile());
  EXPECT_EQ(slow.GetFailure(), "Invalid data processing parameter(s)");

  WriteFile(Base() + ".EEG", EegFile(Shape()));
  // The ".EEG" is valid again and opens by its embedded protocol when alone. A protocol file of
  // version 4 in the folder still fails the whole reading: there is no fallback to the embedded
  // one.
  WriteFile(dir_ / "AB.PRO", ProFile(4, ProtocolStruct(6, "AB", "Old", {}), {}));
  InspectedStsFile old(Base(), CBmsiStsFile::eEegFile);
  EXPECT_FALSE(old.ReadStsFile());
  EXPECT_EQ(old.GetFailure(), "Unsupported BMSI protocol structure version");

  LONG error = 0;
  EXPECT_EQ(CBmsiStsFile::Create((Base() + ".EEG").c_str(), nullptr, nullptr, nullptr, nullptr, &error), nullptr);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(CBmsiStsFile::Open("", TRUE, &error), nullptr);
  // The variable held 1 from the refused Create, so 87 can only come from the empty path.
  EXPECT_EQ(error, 87);
}

TEST_F(BmsiStsFile, FileTypes) {
  WriteFile(Base() + ".EEG", EegFile(Shape()));
  WriteFile(Base() + ".TAG", TagInt16(269, 2));
  WriteFile(Base() + ".STS", Bytes{1});
  // The right extension is not enough for an ".EEG": 256 zero bytes give type 0, the same answer
  // as a missing file.
  WriteFile(dir_ / "BAD.EEG", Bytes(256, 0));
  EXPECT_EQ(CBmsiStsFile::GetFileType((Base() + ".STS").c_str()), 1);
  // The file was written as ".TAG", so the extension is matched without regard to case.
  EXPECT_EQ(CBmsiStsFile::GetFileType((Base() + ".tag").c_str()), 2);
  EXPECT_EQ(CBmsiStsFile::GetFileType((Base() + ".EEG").c_str()), 3);
  EXPECT_EQ(CBmsiStsFile::GetFileType((dir_ / "BAD.EEG").c_str()), 0);
  EXPECT_EQ(CBmsiStsFile::GetFileType((dir_ / "MISSING.EEG").c_str()), 0);
  EXPECT_EQ(CBmsiStsFile::GetFileType((dir_ / "MISSING.STS").c_str()), 0);
  CString base, ext;
  // All three sources exist for this base, and ".STS" is chosen ahead of ".TAG" and ".EEG". The
  // base comes back in upper case.
  ASSERT_TRUE(CBmsiStsFile::GetFileNameExt(Base().c_str(), base, ext));
  EXPECT_EQ(ext, ".STS");
  CString expected(Base().c_str());
  EXPECT_EQ(base, expected.MakeUpper());
}

TEST_F(BmsiStsFile, TagRecordingWithMarks) {
  WriteFile(Base() + ".EEG", CodeSamples(2, 10, 4, 200, Ramp(4, 6400)));  // 160 blocks of 164 bytes
  const Bytes protocol = ProtocolStruct(7, "XY", "Tagged", {"FP1", "C3", "O1", "T3"});
  WriteFile(Base() + ".TAG", Concat({TagText(256, "Muster, Erika"), TagText(258, "2-Feb-1970"), TagText(259, "F"),
                                 TagText(262, "7-Jan-1998"), TagText(263, "10:00:00"), TagRecord(264, protocol),
                                 TagRecord(266, MontageStruct(7, "Spikes", {}, {{0, -1}, {2, 3}})),
                                 TagInt16(269, 4), TagInt16(270, 200), SectionMark(884167200, 0, 1),
                                 EventMark(2, 164, 36, 2)}));
  auto sts = Open(Base() + ".TAG");
  ASSERT_NE(sts, nullptr) << error_;
  EXPECT_EQ(sts->GetStatusFileType(), CBmsiStsFile::eTagFile);
  // Again 64 samples to a record: 6,400 / 64 = 100.
  EXPECT_EQ(sts->GetNumRecords(), 100);
  EXPECT_EQ(sts->GetPatientInfo()->GetSex(), 2u);
  EXPECT_TRUE(sts->GetPatientInfo()->GetBirthDate() == CSDateTime(1970, 2, 2, 0, 0, 0, 0));
  // 10 bits when the tag is absent: -512 to 511.
  short adMin = 0, adMax = 0;
  float voltMin = 0, voltMax = 0;
  sts->GetCalibration()->GetBaseCalib(adMin, voltMin, adMax, voltMax);
  EXPECT_EQ(adMin, -512);
  EXPECT_EQ(adMax, 511);
  EXPECT_FLOAT_EQ(voltMax, 3.0f);
  const auto* spikes = bmsi::GroupExists(*sts, 2, "", "6F69D0AB-5C98-496C-81F7-577C816CFF6F");
  ASSERT_NE(spikes, nullptr);
  bool found = false;
  // Items are matched to the group by pointer. The flag is needed because a loop that meets no
  // such item would check nothing and pass. "O1-T3" is the montage's second pair, {2, 3}, in the
  // protocol's labels.
  for (UINT i = 0; i < sts->GetNumStatusItems(); ++i)
    if (sts->GetStatusItemAt(i)->GetGroup() == spikes) {
      EXPECT_EQ(sts->GetStatusItemAt(i)->GetChannel(), "O1-T3");
      found = true;
    }
  EXPECT_TRUE(found);
}

TEST_F(BmsiStsFile, ReadWriteOpeningLeavesANativeStatusFile) {
  WriteFile(Base() + ".EEG", EegFile(Shape()));
  {
    auto sts = Open(Base() + ".EEG");
    ASSERT_NE(sts, nullptr);
    // Ownership is released before Close, so the smart pointer deletes nothing after that call.
    EXPECT_TRUE(sts.release()->Close());
  }
  // The read-only opening comes first, so this proves that the ".STS" found later was left by the
  // read-write one.
  EXPECT_FALSE(testsupport::Exists(Base() + ".STS"));
  {
    auto sts = Open(Base() + ".EEG", FALSE);
    ASSERT_NE(sts, nullptr);
    EXPECT_TRUE(sts.release()->Close());
  }
  ASSERT_TRUE(testsupport::Exists(Base() + ".STS"));
  // The native file is read in place of the sources: a ".PTR" beside it changes nothing.
  testsupport::WriteBytes(Base() + ".PTR", PtrText({{36000, 796, 1}, {39600, 796 + 82000, 2}}));
  auto sts = Open(Base() + ".STS");
  ASSERT_NE(sts, nullptr) << error_;
  EXPECT_EQ(sts->GetStatusFileType(), CBmsiStsFile::eStsFile);
  // The value is a record boundary, 63 * 64 = 4032; an item beginning there would mean that the
  // ".PTR" had been read.
  for (UINT i = 0; i < sts->GetNumStatusItems(); ++i) EXPECT_NE(sts->GetStatusItemAt(i)->GetBeginSample(), 4032);  // the .PTR's second section
  EXPECT_STREQ(sts->GetPhysicalMontage()->GetMontageName(), "Embedded-Phy");
}

}  // namespace
