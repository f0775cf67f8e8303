// The recording handle of BMSI recordings: recognition, records decoded from both codings, their clock
// times from the physical sections, and the refusal to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bmsifixture.h"
#include "quietprogress.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/formats/bmsi/bmsisigfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"

using namespace wstest::bmsigen;
using wstest::Bytes;

namespace {

class BmsiSigFile : public ::testing::Test {
 protected:
  void SetUp() override { wstest::TestUserRoot::Get(); }
  std::string Base() const { return dir_ / "REC"; }
  std::unique_ptr<CBmsiSigFile> Open(const std::string& path, BOOL readOnly = TRUE) {
    error_ = -5;
    std::unique_ptr<CBmsiSigFile> file(CBmsiSigFile::Open(path.c_str(), readOnly, &error_));
    return file;
  }
  // Sample `sample` of channel `channel` of a loaded record, and its time stamp.
  static short At(const CByteArray& bytes, int channel, int sample) {
    short value = 0;
    std::memcpy(&value, bytes.GetData() + 8 + (channel * 64 + sample) * 2, 2);
    return value;
  }
  static CSDateTime Stamp(const CByteArray& bytes) {
    CSDateTime time;
    std::memcpy(&time, bytes.GetData(), 8);
    return time;
  }

  testsupport::TempFolder dir_{"bmsisig"};
  LONG error_ = 0;
};

TEST_F(BmsiSigFile, Type11RecordsSpanTheirBlocks) {
  EegShape shape;  // 20 channels at 200 Hz: blocks of 40 samples
  shape.samples = Ramp(20, 8000);
  WriteFile(Base() + ".EEG", EegFile(shape));
  EXPECT_EQ(CBmsiSigFile::GetFileType(Base().c_str()), 11);
  EXPECT_TRUE(CBmsiSigFile::IsValidFormat((Base() + ".eeg").c_str()));
  auto file = Open(Base());  // without extension: the base's ".EEG"
  ASSERT_NE(file, nullptr) << error_;
  EXPECT_EQ(error_, 0);
  EXPECT_EQ(file->GetNumRecords(), 125);
  CByteArray bytes;
  for (DWORD record : {0u, 1u, 124u}) {
    ASSERT_EQ(file->Load(record, &bytes), 1) << record;
    for (int c : {0, 7, 19})
      for (int j = 0; j < 64; ++j)
        ASSERT_EQ(At(bytes, c, j), RampValue(static_cast<int>(record) * 64 + j, c)) << record << " " << c << " " << j;
  }
  EXPECT_EQ(file->Load(125, &bytes), 0);
}

TEST_F(BmsiSigFile, Coding1KeepsTwelveBits) {
  EegShape shape;
  shape.type = 3;
  shape.channels = 2;
  Bytes file = EegHeader(shape);
  const unsigned words[] = {0x0800, 0x0FFF, 0x0000, 0xF800};
  for (int s = 0; s < 128; ++s)
    for (int c = 0; c < 2; ++c) wstest::Put16(file, words[(s + c) % 4]);
  WriteFile(Base() + ".EEG", file);
  auto sig = Open(Base() + ".EEG");
  ASSERT_NE(sig, nullptr) << error_;
  CByteArray bytes;
  ASSERT_EQ(sig->Load(1, &bytes), 1);
  EXPECT_EQ(At(bytes, 0, 0), 0);      // sample 64: 0x0800
  EXPECT_EQ(At(bytes, 0, 1), 2047);   // 0x0FFF
  EXPECT_EQ(At(bytes, 0, 2), -2048);  // 0x0000
  EXPECT_EQ(At(bytes, 0, 3), 0);      // 0xF800: the bits above bit 11 are not the sample's
  EXPECT_EQ(At(bytes, 1, 0), 2047);
}

TEST_F(BmsiSigFile, RecordsAreStampedByTheirSection) {
  EegShape shape;
  shape.samples = Ramp(20, 8000);
  WriteFile(Base() + ".EEG", EegFile(shape));
  testsupport::WriteBytes(Base() + ".PTR", PtrText({{36000, 796, 1}, {39600, 796 + 160 * 820, 1}}));
  auto file = Open(Base() + ".EEG");
  ASSERT_NE(file, nullptr) << error_;
  CByteArray bytes;
  ASSERT_EQ(file->Load(99, &bytes), 1);
  EXPECT_NEAR(static_cast<double>(Stamp(bytes) - CSDateTime(1998, 1, 7, 10, 0, 31, 680)), 0, 1e-3);
  ASSERT_EQ(file->Load(100, &bytes), 1);
  EXPECT_NEAR(static_cast<double>(Stamp(bytes) - CSDateTime(1998, 1, 7, 11, 0, 0, 0)), 0, 1e-3);
}

TEST_F(BmsiSigFile, TagRecordingsHaveNoHeaderAndNoRecordsBeforeTheirFirstSection) {
  // 4 channels at 200 Hz: blocks of 40 samples in 164 bytes; the ".EEG" holds samples only, whose first
  // bytes are no header. The only section mark names sample 100 (block 2, byte 8 + 19 x 4 of it).
  WriteFile(Base() + ".EEG", CodeSamples(2, 10, 4, 200, Ramp(4, 1280)));
  WriteFile(Base() + ".TAG", Concat({TagInt16(269, 4), TagInt16(270, 200), SectionMark(884167200, 2 * 164 + 8 + 19 * 4)}));
  EXPECT_EQ(CBmsiSigFile::GetFileType((Base() + ".EEG").c_str()), 15);
  auto file = Open(Base() + ".EEG");
  ASSERT_NE(file, nullptr) << error_;
  EXPECT_EQ(file->GetNumRecords(), 20);
  CByteArray bytes;
  EXPECT_EQ(file->Load(1, &bytes), 0);  // the section begins at sample 128
  EXPECT_EQ(file->GetFailure(), "No physical section found containing record index");
  ASSERT_EQ(file->Load(2, &bytes), 1);
  EXPECT_EQ(At(bytes, 3, 5), RampValue(128 + 5, 3));
}

TEST_F(BmsiSigFile, WritingChangesNothing) {
  EegShape shape;
  shape.samples = Ramp(20, 640);
  const Bytes eeg = EegFile(shape);
  WriteFile(Base() + ".EEG", eeg);
  CBmsiSigFile* file = CBmsiSigFile::Open(Base().c_str(), TRUE, &error_);
  ASSERT_NE(file, nullptr) << error_;
  CRawSigRec* record = file->CreateCompatibleRawCapturon();
  file->MoveTo(0);
  EXPECT_EQ(file->Write(record), 1);
  delete record;
  CByteArray bytes;
  EXPECT_EQ(file->Save(0, &bytes), 1);
  file->Close();
  EXPECT_EQ(testsupport::ReadBytes(Base() + ".EEG"), std::string(eeg.begin(), eeg.end()));
}

TEST_F(BmsiSigFile, OtherFilesAreNotRecognised) {
  WriteFile(dir_ / "ZERO.EEG", Bytes(2000, 0));
  EegShape shape;
  shape.code = "A?";
  WriteFile(dir_ / "CODE.EEG", EegFile(shape));
  shape = EegShape();
  Bytes mismatch = EegFile(shape);
  mismatch[256 + 26] = 19;  // the embedded protocol's channel count differs from the header's
  WriteFile(dir_ / "COUNT.EEG", mismatch);
  for (const char* name : {"ZERO.EEG", "CODE.EEG", "COUNT.EEG", "MISSING.EEG"}) {
    EXPECT_EQ(CBmsiSigFile::GetFileType((dir_ / name).c_str()), 0) << name;
    EXPECT_FALSE(CBmsiSigFile::IsValidFormat((dir_ / name).c_str())) << name;
  }
  EXPECT_EQ(Open(dir_ / "ZERO.EEG"), nullptr);
  EXPECT_NE(error_, 0);
  EXPECT_EQ(Open(""), nullptr);
  EXPECT_EQ(error_, 87);
  LONG error = 0;
  EXPECT_EQ(CBmsiSigFile::Create((dir_ / "NEW.EEG").c_str(), nullptr, nullptr, nullptr, nullptr, &error), nullptr);
  EXPECT_EQ(error, 1);
}

// A recording with every companion: ".STS" (its bytes are not read here), ".TAG", ".PRO", ".PTR".
class BmsiFileSet : public BmsiSigFile {
 protected:
  void SetUp() override {
    BmsiSigFile::SetUp();
    uitest::StartToolkit();  // a rename shows the copies of the companions in a progress window
    EegShape shape;
    shape.samples = Ramp(20, 640);
    WriteFile(Base() + ".EEG", EegFile(shape));
    for (const char* ext : {".STS", ".TAG", ".PRO", ".PTR"}) testsupport::WriteBytes(Base() + ext, ext);
  }
  bool Has(const std::string& base, const char* ext) const { return testsupport::Exists(base + ext); }
};

TEST_F(BmsiFileSet, DeleteRemovesEveryFile) {
  EXPECT_TRUE(CBmsiSigFile::Delete((Base() + ".EEG").c_str()));
  for (const char* ext : {".EEG", ".STS", ".TAG", ".PRO", ".PTR"}) EXPECT_FALSE(Has(Base(), ext)) << ext;
}

TEST_F(BmsiFileSet, CopyTakesEveryFileAndTakesBackTheCompanionsWhenTheSamplesFail) {
  const std::string copy = dir_ / "COPY";
  ASSERT_TRUE(CBmsiSigFile::Copy((Base() + ".EEG").c_str(), (copy + ".EEG").c_str(), nullptr));
  for (const char* ext : {".EEG", ".STS", ".TAG", ".PRO", ".PTR"}) {
    EXPECT_TRUE(Has(copy, ext)) << ext;
    EXPECT_TRUE(Has(Base(), ext)) << ext;
  }
  // A folder in the way of the sample file's copy.
  const std::string blocked = dir_ / "BLOCKED";
  std::filesystem::create_directory(blocked + ".EEG");
  EXPECT_FALSE(CBmsiSigFile::Copy((Base() + ".EEG").c_str(), (blocked + ".EEG").c_str(), nullptr));
  for (const char* ext : {".STS", ".TAG", ".PRO", ".PTR"}) EXPECT_FALSE(Has(blocked, ext)) << ext;
}

// Cancels a copy once the sample file's first block is written.
struct CancelInSampleFile : QuietProgress {
  void SetTitle(LPCSTR title) override { samples = std::string(title).find(".EEG") != std::string::npos; }
  BOOL IsCanceled() override { return samples && polls++ >= 1; }
  bool samples = false;
  int polls = 0;
};

// The user cancels the copy of the samples: what was written of them goes with the companions, so that no
// shortened recording stands at the destination.
TEST_F(BmsiFileSet, ACanceledCopyLeavesNoPartOfTheRecording) {
  EegShape shape;
  shape.samples = Ramp(20, 1280);  // more than one block of the copy
  WriteFile(Base() + ".EEG", EegFile(shape));
  struct Case {
    const char* name;
    std::vector<const char*> companions;
    int type;  // of the source, which stays as it is
  };
  const Case cases[] = {{"with header", {}, 11},
                        {"with protocol and pointer file", {".PRO", ".PTR"}, 11},
                        {"with every companion", {".STS", ".TAG", ".PRO", ".PTR"}, 15}};
  for (const Case& c : cases) {
    for (const char* ext : {".STS", ".TAG", ".PRO", ".PTR"}) std::remove((Base() + ext).c_str());
    for (const char* ext : c.companions) testsupport::WriteBytes(Base() + ext, ext);
    const std::string copy = dir_ / "COPY";
    CancelInSampleFile cancel;
    EXPECT_FALSE(CBmsiSigFile::Copy((Base() + ".EEG").c_str(), (copy + ".EEG").c_str(), &cancel)) << c.name;
    EXPECT_TRUE(cancel.samples) << c.name;
    for (const char* ext : {".EEG", ".STS", ".TAG", ".PRO", ".PTR"}) EXPECT_FALSE(Has(copy, ext)) << c.name << ext;
    EXPECT_FALSE(CSigFile::IsValidFormat((copy + ".EEG").c_str())) << c.name;
    EXPECT_EQ(CBmsiSigFile::GetFileType((Base() + ".EEG").c_str()), c.type) << c.name;
    for (const char* ext : c.companions) EXPECT_TRUE(Has(Base(), ext)) << c.name << ext;
  }
}

TEST_F(BmsiFileSet, RenameMovesTheRecordingAndRenamesBackWhenTheSamplesFail) {
  const std::string blocked = dir_ / "BLOCKED";
  std::filesystem::create_directory(blocked + ".EEG");
  EXPECT_FALSE(CBmsiSigFile::Rename((Base() + ".EEG").c_str(), (blocked + ".EEG").c_str()));
  EXPECT_TRUE(Has(Base(), ".STS"));
  EXPECT_FALSE(Has(blocked, ".STS"));
  EXPECT_TRUE(Has(Base(), ".EEG"));

  const std::string moved = dir_ / "MOVED";
  ASSERT_TRUE(CBmsiSigFile::Rename((Base() + ".EEG").c_str(), (moved + ".EEG").c_str()));
  EXPECT_TRUE(Has(moved, ".EEG"));
  EXPECT_TRUE(Has(moved, ".STS"));
  EXPECT_FALSE(Has(Base(), ".EEG"));
  EXPECT_FALSE(Has(Base(), ".STS"));
  // The companions are copied, not moved.
  for (const char* ext : {".TAG", ".PRO", ".PTR"}) EXPECT_TRUE(Has(moved, ext) && Has(Base(), ext)) << ext;
}

// A rename onto the name of another recording (or onto its own) is refused before any file is touched:
// the companions' copies would replace the other recording's files.
TEST_F(BmsiFileSet, RenameLeavesARecordingOfTheNewNameAlone) {
  const std::string other = dir_ / "OTHER";
  struct Case {
    const char* name;
    std::vector<const char*> exts;
  };
  const Case cases[] = {
      {"with header", {".EEG", ".PRO", ".PTR"}},
      {"tagged", {".EEG", ".TAG"}},
      {"with status file", {".EEG", ".STS", ".TAG", ".PRO", ".PTR"}},
      {"status file only", {".STS"}},
  };
  for (const Case& c : cases) {
    for (const char* ext : {".EEG", ".STS", ".TAG", ".PRO", ".PTR"}) std::remove((other + ext).c_str());
    for (const char* ext : c.exts) testsupport::WriteBytes(other + ext, std::string("other") + ext);
    EXPECT_FALSE(CBmsiSigFile::Rename((Base() + ".EEG").c_str(), (other + ".EEG").c_str())) << c.name;
    for (const char* ext : c.exts)
      EXPECT_EQ(testsupport::ReadBytes(other + ext), std::string("other") + ext) << c.name << " " << ext;
    for (const char* ext : {".EEG", ".STS", ".TAG", ".PRO", ".PTR"}) {
      const bool theirs = std::find_if(c.exts.begin(), c.exts.end(), [&](const char* e) {
                            return std::string(e) == ext;
                          }) != c.exts.end();
      EXPECT_EQ(Has(other, ext), theirs) << c.name << " " << ext;
      EXPECT_TRUE(Has(Base(), ext)) << c.name << " " << ext;
    }
    EXPECT_EQ(testsupport::ReadBytes(Base() + ".TAG"), ".TAG") << c.name;
  }
  EXPECT_FALSE(CBmsiSigFile::Rename((Base() + ".EEG").c_str(), (Base() + ".EEG").c_str()));
  for (const char* ext : {".STS", ".TAG", ".PRO", ".PTR"}) EXPECT_EQ(testsupport::ReadBytes(Base() + ext), ext);
  EXPECT_TRUE(Has(Base(), ".EEG"));
}

// The factory's format 4.
TEST_F(BmsiFileSet, TheFactoryReachesTheBmsiClasses) {
  const std::string eeg = Base() + ".EEG";
  std::remove((Base() + ".TAG").c_str());  // a ".EEG" with header is BMSI without a ".TAG"
  std::remove((Base() + ".STS").c_str());
  std::remove((Base() + ".PRO").c_str());
  testsupport::WriteBytes(Base() + ".PTR", PtrText({{36000, 796, 1}}));
  EXPECT_EQ(GetSigFileFormat(eeg.c_str()), 4u);
  EXPECT_EQ(CSigFile::IsValidFormat(eeg.c_str()), 1);
  WriteFile(dir_ / "OTHER.EEG", Bytes(1000, 0x20));  // no BMSI header
  EXPECT_EQ(GetSigFileFormat((dir_ / "OTHER.EEG").c_str()), 0u);

  // Opened read-write and closed, the recording leaves its native status file, which the summary reads.
  LONG code = -5;
  CSigFile* file = CSigFile::Open(eeg.c_str(), 0, &code, 0);
  ASSERT_NE(file, nullptr) << code;
  EXPECT_TRUE(file->IsKindOf(RUNTIME_CLASS(CBmsiSigFile)));
  EXPECT_EQ(file->GetNumRecords(), 10);
  file->Close();
  ASSERT_TRUE(Has(Base(), ".STS"));
  std::unique_ptr<CSigQuickInfo> info(CSigFile::GetFileQuickInfo(eeg.c_str(), &code));
  ASSERT_NE(info, nullptr) << code;
  EXPECT_EQ(info->m_dtCreation, CSDateTime(1998, 1, 7, 10, 0, 0, 0));

  const std::string copy = dir_ / "COPY.EEG";
  EXPECT_EQ(CSigFile::Copy(eeg.c_str(), copy.c_str(), nullptr), 1);
  EXPECT_TRUE(Has(dir_ / "COPY", ".EEG") && Has(dir_ / "COPY", ".STS") && Has(dir_ / "COPY", ".PTR"));
  EXPECT_EQ(CSigFile::Rename(copy.c_str(), (dir_ / "MOVED.EEG").c_str()), 1);
  EXPECT_TRUE(Has(dir_ / "MOVED", ".EEG") && !Has(dir_ / "COPY", ".EEG"));
  EXPECT_EQ(CSigFile::Delete((dir_ / "MOVED.EEG").c_str()), 1);
  EXPECT_FALSE(Has(dir_ / "MOVED", ".EEG") || Has(dir_ / "MOVED", ".STS"));
}

}  // namespace
