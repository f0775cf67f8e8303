// Compressed spectral array files: layout, records through the cache, discontinuities, annotations, the
// header's checks, and copying, renaming and deleting pairs.
#include "wavestore/files/csafile.h"

#include <memory>
#include <string>
#include <vector>

#include "montagefixture.h"
#include "montagetest.h"
#include "quietprogress.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "testsupport/tempfolder.h"

using namespace wstest;

namespace {

// A physical montage with the recording montage "EEG" at 256 Hz: C3-A2 at 256 Hz, C4-A2 at 128 Hz, and the
// reformatted montage "Ref" whose channels 2 and 5 are both labelled Fp1 (ignoring case).
struct CsaMontage {
  CPhysicalMontage physical;
  CRecordingMontage* eeg = nullptr;
  CReformatedMontage* ref = nullptr;
  CsaMontage() {
    FillPhysicalMontage(physical);
    eeg = physical.CreateRecordingMontage();
    eeg->SetMontageName("EEG");
    eeg->SetBaseFrequency(256);
    eeg->AddChannel("C3", "A2", 1, 1, 256, 0, 0, "");
    eeg->AddChannel("C4", "A2", 1, 1, 128, 0, 0, "");
    ref = eeg->CreateReformatedMontage();
    ref->SetMontageName("Ref");
    const char* labels[] = {"A", "B", "Fp1", "C", "D", "fp1", "E"};
    for (const char* label : labels) ref->AddChannel(label, "C3", 0);
  }
};

// Cancels the copy when the file of the given number (from 1) begins.
struct CancelAtFile : QuietProgress {
  explicit CancelAtFile(int file) : cancelAt(file) {}
  void SetTitle(LPCSTR) override { ++titles; }
  BOOL IsCanceled() override { return titles >= cancelAt; }
  int cancelAt;
  int titles = 0;
};

class CsaFileTest : public ReportCounting {
 protected:
  testsupport::TempFolder tmp{"csa"};
  CsaMontage montage;

  std::string PathOf(const std::string& name) const { return tmp / name; }

  // A new pair of the recording montage's two channels: FFT epoch 2 s, CSA epoch 4 s, restart 4 s.
  CCsaFile* CreatePair(const std::string& path) {
    const UINT channels[] = {0, 1};
    return CCsaFile::Create(path.c_str(), "/data/REC.SIG", "id-7", CPatientInfo(), 2.0f, 2, 1, 50, 4.0f, 4.0f,
                            montage.eeg, 2, channels);
  }

  // Appends records at the given times (s), each value its record index plus the value's position.
  static void Append(CCsaFile* file, const std::vector<double>& times) {
    std::unique_ptr<CSpecRec> rec(file->CreateCompatibleSpecRec());
    for (double t : times) {
      CSDateTime when;
      when.SetValue(t);
      rec->SetTime(when);
      for (UINT v = 0; v < rec->GetTotalValues(); ++v)
        rec->GetValues()[v] = static_cast<float>(file->GetNumRecords() * 1000 + v);
      ASSERT_TRUE(file->Write(*rec));
      file->MoveNext();
    }
  }
};

TEST_F(CsaFileTest, LayoutFromTheReducedMontageAndTheHeaderFields) {
  // Lower-case "spc" is accepted; the header is named from the upper-cased path.
  CCsaFile* file = CreatePair(PathOf("night.spc"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumChannels(), 2u);
  EXPECT_EQ(file->GetChannelNumFreq(0), 256u);
  EXPECT_EQ(file->GetChannelNumFreq(1), 128u);
  EXPECT_FLOAT_EQ(file->GetFreqRes(), 0.5f);
  EXPECT_FLOAT_EQ(file->GetChannelMaxFreq(1), 64.0f);
  EXPECT_FLOAT_EQ(file->GetMaxFreq(), 128.0f);
  EXPECT_EQ(file->GetRecordSize(), 1544u);
  EXPECT_STREQ(file->GetSigFileName(), "REC.SIG");
  file->MoveLast();
  EXPECT_EQ(file->GetCurrentRecord(), 0u);
  ASSERT_TRUE(file->Close());

  CCsaFile* read = CCsaFile::Open(PathOf("NIGHT.SPC").c_str(), TRUE);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->GetSigFileId(), "id-7");
  EXPECT_FLOAT_EQ(read->GetFftEpochLength(), 2.0f);
  EXPECT_EQ(read->GetFftPreprocessing(), 2u);
  EXPECT_EQ(read->GetFftTapering(), 1u);
  EXPECT_EQ(read->GetPcOverlap(), 50u);
  EXPECT_FLOAT_EQ(read->GetCsaRestartInterval(), 4.0f);
  EXPECT_STREQ(read->GetChannelLabel(1), "C4-A2");
  EXPECT_EQ(read->GetNumRecords(), 0u);
  EXPECT_TRUE(read->Close());
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CsaFileTest, AnotherExtensionIsRefusedEverywhere) {
  std::string bad = PathOf("night.SPK");
  EXPECT_EQ(CreatePair(bad), nullptr);
  EXPECT_FALSE(testsupport::Exists(PathOf("NIGHT.SPH")));
  EXPECT_EQ(CCsaFile::Open(bad.c_str(), TRUE), nullptr);
  EXPECT_FALSE(CCsaFile::Copy(bad.c_str(), PathOf("b.SPC").c_str(), nullptr));
  EXPECT_FALSE(CCsaFile::Rename(bad.c_str(), PathOf("b.SPC").c_str()));
  EXPECT_FALSE(CCsaFile::Delete(bad.c_str()));
}

TEST_F(CsaFileTest, RecordsThroughTheCacheDiscontinuitiesAndAnnotations) {
  CCsaFile* file = CreatePair(PathOf("A.SPC"));
  ASSERT_NE(file, nullptr);
  // 100 records: more than the 64 cache entries, so the first ones reach the disk on eviction. Records
  // 1 and 2 follow gaps of 10 s (>= 1.5 x 4 s), the others gaps of 5 s; record 0 never is a discontinuity.
  std::vector<double> times = {100, 110, 120};
  for (int i = 3; i < 100; ++i) times.push_back(times.back() + 5);
  Append(file, times);
  EXPECT_EQ(file->GetNumRecords(), 100u);
  EXPECT_EQ(file->GetNumDiscontinuities(), 2u);
  EXPECT_FALSE(file->IsDiscontinuityAt(0));
  EXPECT_TRUE(file->IsDiscontinuityAt(1));
  EXPECT_TRUE(file->IsDiscontinuityAt(2));
  EXPECT_FALSE(file->IsDiscontinuityAt(3));
  file->AddAnnotationAt(5, "a");
  file->AddAnnotationAt(5, "b");
  file->AddAnnotationAt(7, "x");
  EXPECT_TRUE(file->DeleteAnnotationAt(7));
  EXPECT_FALSE(file->DeleteAnnotationAt(7));
  EXPECT_STREQ(file->GetAnnotationAt(5), "a, b");
  ASSERT_TRUE(file->Close());

  CCsaFile* read = CCsaFile::Open(PathOf("A.SPC").c_str(), TRUE);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetNumRecords(), 100u);
  EXPECT_EQ(read->GetNumDiscontinuities(), 2u);
  EXPECT_EQ(read->GetDiscontinuityAt(1), 2u);
  EXPECT_STREQ(read->GetAnnotationAt(5), "a, b");
  EXPECT_STREQ(read->GetAnnotationAt(6), "");
  ASSERT_EQ(read->GetNumPairsAnnotRecIx(), 1u);
  DWORD record = 0;
  CString text;
  read->GetPairAnnotRecIxAt(0, record, text);
  EXPECT_EQ(record, 5u);
  EXPECT_STREQ(text, "a, b");
  CSpecRec rec;
  for (DWORD i : {99u, 0u, 63u, 64u}) {
    read->MoveTo(i);
    ASSERT_TRUE(read->Read(rec));
    EXPECT_DOUBLE_EQ(rec.GetTime().GetValue(), times[i]);
    ASSERT_EQ(rec.GetTotalValues(), 384u);
    EXPECT_FLOAT_EQ(rec.GetAt(0, 0), i * 1000.0f);
    EXPECT_FLOAT_EQ(rec.GetAt(1, 127), i * 1000.0f + 383);
  }
  EXPECT_TRUE(read->Close());
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CsaFileTest, ChannelsAreChosenByLabel) {
  const UINT channels[] = {2};
  CCsaFile* file = CCsaFile::Create(PathOf("R.SPC").c_str(), "/data/REC.SIG", "", CPatientInfo(), 2.0f, 0, 0, 0,
                                    2.0f, 1.0f, montage.ref, 1, channels);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetNumChannels(), 2u);
  EXPECT_STREQ(file->GetChannelLabel(0), "Fp1");
  EXPECT_STREQ(file->GetChannelLabel(1), "fp1");
  EXPECT_STREQ(file->GetLogicalMontage()->GetMontageName(), "Ref");
  ASSERT_TRUE(file->Close());
  CCsaFile* read = CCsaFile::Open(PathOf("R.SPC").c_str(), FALSE);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetNumChannels(), 2u);
  EXPECT_EQ(read->GetChannelNumFreq(0), 256u);
  EXPECT_TRUE(read->Close());
}

TEST_F(CsaFileTest, HeadersThatAreRefusedOrReadLikeVersionOne) {
  // Created and never closed: the header is empty.
  CCsaFile* open = CreatePair(PathOf("N.SPC"));
  ASSERT_NE(open, nullptr);
  delete open;
  EXPECT_EQ(CCsaFile::Open(PathOf("N.SPC").c_str(), TRUE), nullptr);

  CCsaFile* file = CreatePair(PathOf("V.SPC"));
  ASSERT_NE(file, nullptr);
  Append(file, {1, 2});
  ASSERT_TRUE(file->Close());
  const std::string header = testsupport::ReadBytes(PathOf("V.SPH"));
  const std::string records = testsupport::ReadBytes(PathOf("V.SPC"));
  ASSERT_EQ(records.size(), 2u * 1544);
  struct Case {
    const char* name;
    std::string header;
    std::string records;
    bool opens;
  };
  // The FFT epoch (2.0f) is followed by preprocessing 2, taper 1 and overlap 50.
  const std::string epochAndOptions("\x00\x00\x00\x40\x02\x00\x01\x00\x32\x00", 10);
  const size_t epochAt = header.find(epochAndOptions);
  ASSERT_NE(epochAt, std::string::npos);
  auto withEpoch = [&](const char* bytes) { return std::string(header).replace(epochAt, 4, bytes, 4); };
  const std::vector<Case> cases = {
      {"version 2", std::string("\x02\x00", 2) + header.substr(2), records, true},
      {"version 0", std::string("\x00\x00", 2) + header.substr(2), records, false},
      {"header cut short", header.substr(0, header.size() - 2), records, false},
      {"fewer records than counted", header, records.substr(0, 1544 + 100), false},
      // 600 s: 76,800 + 38,400 values, beyond what a spectrum record holds.
      {"FFT epoch of 600 s", withEpoch("\x00\x00\x16\x44"), records, false},
      {"FFT epoch of 0 s", withEpoch("\x00\x00\x00\x00"), records, false},
      {"FFT epoch not a number", withEpoch("\x00\x00\xC0\x7F"), records, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteBytes(PathOf("V.SPH"), c.header);
    testsupport::WriteBytes(PathOf("V.SPC"), c.records);
    CCsaFile* read = CCsaFile::Open(PathOf("V.SPC").c_str(), TRUE);
    EXPECT_EQ(read != nullptr, c.opens);
    if (read) {
      EXPECT_EQ(read->GetNumRecords(), 2u);
      read->Close();
    }
  }
}

TEST_F(CsaFileTest, AFailedHeaderRewriteKeepsThePreviousHeader) {
  CCsaFile* file = CreatePair(PathOf("K.SPC"));
  ASSERT_NE(file, nullptr);
  Append(file, {1, 2, 3});
  ASSERT_TRUE(file->Close());
  file = CCsaFile::Open(PathOf("K.SPC").c_str(), FALSE);
  ASSERT_NE(file, nullptr);
  file->MoveLast();
  file->MoveNext();
  Append(file, {4});
  file->AddAnnotationAt(0, "lost");
  platform::FailNextReplaceForTesting(platform::ReplaceStep::kRename);
  EXPECT_FALSE(file->Close());  // the object is gone

  CCsaFile* read = CCsaFile::Open(PathOf("K.SPC").c_str(), TRUE);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetNumRecords(), 3u);
  EXPECT_FALSE(read->IsAnnotationAt(0));
  EXPECT_TRUE(read->Close());
}

TEST_F(CsaFileTest, RenameOfAPlainPairIsUndoneWhenTheRecordFileCannotMove) {
  CCsaFile* file = CreatePair(PathOf("OLD.SPC"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Close());
  testsupport::WriteBytes(PathOf("NEW.SPC"), "in the way");
  EXPECT_FALSE(CCsaFile::Rename(PathOf("OLD.SPC").c_str(), PathOf("NEW.SPC").c_str()));
  EXPECT_TRUE(testsupport::Exists(PathOf("OLD.SPH")));
  EXPECT_TRUE(testsupport::Exists(PathOf("OLD.SPC")));
  EXPECT_FALSE(testsupport::Exists(PathOf("NEW.SPH")));
  EXPECT_EQ(testsupport::ReadBytes(PathOf("NEW.SPC")), "in the way");

  testsupport::WriteBytes(PathOf("NEW.SPC"), "");
  ASSERT_TRUE(CCsaFile::Delete(PathOf("NEW.SPC").c_str()) == FALSE);  // no header beside it
  EXPECT_TRUE(CCsaFile::Rename(PathOf("OLD.SPC").c_str(), PathOf("NEW.SPC").c_str()));
  CCsaFile* read = CCsaFile::Open(PathOf("NEW.SPC").c_str(), TRUE);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->Close());
  EXPECT_TRUE(CCsaFile::Delete(PathOf("NEW.SPC").c_str()));
  EXPECT_FALSE(testsupport::Exists(PathOf("NEW.SPH")));
  EXPECT_FALSE(testsupport::Exists(PathOf("NEW.SPC")));
}

TEST_F(CsaFileTest, FolderBasedCopiesAndWhatAFailedOneLeaves) {
  // The pair in its own storage folder, with a companion file.
  ASSERT_TRUE(CreateDirectory(PathOf("REC.SPC").c_str(), nullptr));
  CCsaFile* file = CreatePair(PathOf("REC.SPC/REC.SPC"));
  ASSERT_NE(file, nullptr);
  Append(file, {1});
  ASSERT_TRUE(file->Close());
  testsupport::WriteBytes(PathOf("REC.SPC/NOTE.TXT"), "note");

  // Into a new folder.
  ASSERT_TRUE(CCsaFile::Copy(PathOf("REC.SPC/REC.SPC").c_str(), PathOf("NEW.SPC/REC.SPC").c_str(), nullptr));
  EXPECT_EQ(testsupport::ReadBytes(PathOf("NEW.SPC/REC.SPC")), testsupport::ReadBytes(PathOf("REC.SPC/REC.SPC")));
  EXPECT_EQ(testsupport::ReadBytes(PathOf("NEW.SPC/NOTE.TXT")), "note");

  // Into an existing recording folder, cancelled at the third of the three files: the recording that was
  // there stays, the two files copied whole and the third begun go.
  ASSERT_TRUE(CreateDirectory(PathOf("OLD.SPC").c_str(), nullptr));
  testsupport::WriteBytes(PathOf("OLD.SPC/OLD.SIG"), "recording");
  CancelAtFile third(3);
  EXPECT_FALSE(CCsaFile::Copy(PathOf("REC.SPC/REC.SPC").c_str(), PathOf("OLD.SPC/REC.SPC").c_str(), &third));
  EXPECT_EQ(third.titles, 3);
  EXPECT_EQ(testsupport::ReadBytes(PathOf("OLD.SPC/OLD.SIG")), "recording");
  for (const char* name : {"REC.SPC", "REC.SPH", "NOTE.TXT"})
    EXPECT_FALSE(testsupport::Exists(PathOf("OLD.SPC/") + name)) << name;

  // Never into its own folder: the files would be copied onto themselves.
  EXPECT_FALSE(CCsaFile::Copy(PathOf("REC.SPC/REC.SPC").c_str(), PathOf("REC.SPC/COPY.SPC").c_str(), nullptr));
  EXPECT_EQ(testsupport::ReadBytes(PathOf("REC.SPC/NOTE.TXT")), "note");

  // Deleting a folder-based pair removes its storage folder.
  EXPECT_TRUE(CCsaFile::Delete(PathOf("NEW.SPC/REC.SPC").c_str()));
  EXPECT_FALSE(testsupport::Exists(PathOf("NEW.SPC")));
}

// A folder-based pair copied to another name is found at that name.
TEST_F(CsaFileTest, FolderBasedCopyUnderAnotherName) {
  ASSERT_TRUE(CreateDirectory(PathOf("REC.SPC").c_str(), nullptr));
  CCsaFile* file = CreatePair(PathOf("REC.SPC/REC.SPC"));
  ASSERT_NE(file, nullptr);
  Append(file, {1, 2});
  ASSERT_TRUE(file->Close());

  ASSERT_TRUE(CCsaFile::Copy(PathOf("REC.SPC/REC.SPC").c_str(), PathOf("DUP.SPC/DUP.SPC").c_str(), nullptr));
  CCsaFile* copy = CCsaFile::Open(PathOf("DUP.SPC/DUP.SPC").c_str(), TRUE);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetNumRecords(), 2u);
  EXPECT_TRUE(copy->Close());
  EXPECT_EQ(testsupport::ReadBytes(PathOf("DUP.SPC/DUP.SPC")), testsupport::ReadBytes(PathOf("REC.SPC/REC.SPC")));
  EXPECT_FALSE(testsupport::Exists(PathOf("DUP.SPC/REC.SPC")));
  EXPECT_FALSE(testsupport::Exists(PathOf("DUP.SPC/REC.SPH")));
}

// A rename that cannot move the storage folder leaves the pair where it was; one that can moves it whole.
TEST_F(CsaFileTest, FolderBasedRenameIntoATakenFolderLeavesThePair) {
  ASSERT_TRUE(CreateDirectory(PathOf("REC.SPC").c_str(), nullptr));
  CCsaFile* file = CreatePair(PathOf("REC.SPC/REC.SPC"));
  ASSERT_NE(file, nullptr);
  Append(file, {1, 2});
  ASSERT_TRUE(file->Close());

  ASSERT_TRUE(CreateDirectory(PathOf("NEW.SPC").c_str(), nullptr));
  testsupport::WriteBytes(PathOf("NEW.SPC/OTHER.SIG"), "other");
  EXPECT_FALSE(CCsaFile::Rename(PathOf("REC.SPC/REC.SPC").c_str(), PathOf("NEW.SPC/NEW.SPC").c_str()));
  CCsaFile* kept = CCsaFile::Open(PathOf("REC.SPC/REC.SPC").c_str(), TRUE);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetNumRecords(), 2u);
  EXPECT_TRUE(kept->Close());
  EXPECT_EQ(testsupport::ReadBytes(PathOf("NEW.SPC/OTHER.SIG")), "other");

  ASSERT_TRUE(CCsaFile::Rename(PathOf("REC.SPC/REC.SPC").c_str(), PathOf("MOVED.SPC/MOVED.SPC").c_str()));
  CCsaFile* moved = CCsaFile::Open(PathOf("MOVED.SPC/MOVED.SPC").c_str(), TRUE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetNumRecords(), 2u);
  EXPECT_TRUE(moved->Close());
  EXPECT_FALSE(testsupport::Exists(PathOf("REC.SPC")));
}

}  // namespace
