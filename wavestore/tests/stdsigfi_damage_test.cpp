// Damaged native recordings: parts that disagree are refused when the recording is opened, the recording
// tool reports every failure with its code, and thousands of damaged variants of a small recording end in
// a refusal, an error or a full read, never in a crash.

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "montagetest.h"
#include "platform/base/lasterror.h"
#include "recordingmutation.h"
#include "sigfixture.h"
#include "stsfixture.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "wavestore/files/stdsigfi.h"

using namespace wstest;

namespace {

// Finds the byte sequence in the bytes; its offset, or npos.
size_t Find(const Bytes& bytes, const Bytes& pattern) {
  auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

struct Disagreement {
  const char* name;
  // Damages the fixture's status bytes (6 channels of 64 samples per record); false when the place to
  // damage was not found.
  bool (*damage)(FixtureRecording& recording, Bytes& sts);
};

const Disagreement kDisagreements[] = {
    {"calibration of 2 channels, codec of 6",
     [](FixtureRecording& recording, Bytes& sts) {
       recording.calibration.reset(MakeCalibration(2, FixtureRecording::kFrequency));
       sts = recording.StatusBytes(2);
       return true;
     }},
    {"recording montage storing 2 frequencies for 6 channels",
     [](FixtureRecording&, Bytes& sts) {
       // The name "Rec", the channel count 6, then the frequency list: count 6 and six WORDs of 256.
       const Bytes list = {3, 'R', 'e', 'c', 6, 0, 6, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
       size_t at = Find(sts, list);
       if (at == std::string::npos) return false;
       sts[at + 6] = 2;
       sts.erase(sts.begin() + static_cast<std::ptrdiff_t>(at + 12), sts.begin() + static_cast<std::ptrdiff_t>(at + 20));
       return true;
     }},
    // Every reader of a recording takes its header and its patient record.
    {"no file header",
     [](FixtureRecording& recording, Bytes& sts) {
       recording.header.reset();
       sts = recording.StatusBytes(2);
       return true;
     }},
    {"no patient record",
     [](FixtureRecording& recording, Bytes& sts) {
       recording.patient.reset();
       sts = recording.StatusBytes(2);
       return true;
     }},
    {"codec table of 80,000 samples per record",
     [](FixtureRecording&, Bytes& sts) {
       // Schema 1, 6 channels, record size 776, 64 samples per record, then the table of six 64s.
       const Bytes codec = {1, 0, 6, 0, 0x08, 0x03, 64, 0, 64, 0, 64, 0, 64, 0, 64, 0, 64, 0, 64, 0};
       size_t at = Find(sts, codec);
       if (at == std::string::npos) return false;
       for (int c = 0; c < 6; ++c) {
         WORD samples = c < 5 ? 13333 : 13335;
         sts[at + 8 + 2 * c] = static_cast<BYTE>(samples);
         sts[at + 9 + 2 * c] = static_cast<BYTE>(samples >> 8);
       }
       return true;
     }},
};


class DamagedRecording : public ReportCounting {
 protected:
  // Runs the recording tool with the arguments; its exit status and output.
  int Sigtool(std::vector<std::string> args, std::string* output) {
    args.insert(args.begin(), testsupport::BuildProgram("sigtool"));
    std::string errors;
    testsupport::ChildEnd end = testsupport::RunProgram(args, output, &errors);
    *output += errors;
    return end.exited ? end.status : -1;
  }
  // BAD.STS and BAD.SIG: the fixture recording with one disagreement.
  bool WriteDamaged(const Disagreement& d) {
    FixtureRecording recording(6, 2);
    // The samples first: the damage may take the header that dates their records.
    recording.WriteSignal(dir_ / "BAD.SIG");
    Bytes sts = recording.StatusBytes(2);
    if (!d.damage(recording, sts)) return false;
    WriteFileBytes(dir_ / "BAD.STS", sts);
    return true;
  }
  TempFolder dir_;
};

TEST_F(DamagedRecording, PartsThatDisagreeAreRefusedAsDamaged) {
  {
    // The undamaged fixture opens: the checks refuse only what disagrees.
    FixtureRecording recording(6, 2);
    recording.WriteStatus(dir_ / "GOOD.STS", 2);
    recording.WriteSignal(dir_ / "GOOD.SIG");
    EXPECT_EQ(ReadEverything(dir_ / "GOOD.SIG"), "");
  }
  for (const Disagreement& d : kDisagreements) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(WriteDamaged(d));
    LONG error = 0;
    EXPECT_EQ(CStdSigFile::Open((dir_ / "BAD.SIG").c_str(), 1, &error), nullptr);
    EXPECT_EQ(error, ERROR_BAD_FORMAT);
    // The factory's second, read-only attempt is refused the same way.
    EXPECT_EQ(ReadEverything(dir_ / "BAD.SIG"), "open: error 11");
  }
  ResetReports();
}

TEST_F(DamagedRecording, TheRecordingToolReportsEveryFailureWithItsCode) {
  std::string output;
  ASSERT_EQ(Sigtool({"create", dir_ / "made.sig", "--seconds", "1"}, &output), 0) << output;
  ASSERT_EQ(Sigtool({"show", dir_ / "made.sig", "--records", "0:2"}, &output), 0) << output;
  EXPECT_NE(output.find("Synthetische Aufzeichnung"), std::string::npos) << output;
  EXPECT_NE(output.find("Satz 1"), std::string::npos) << output;

  for (const Disagreement& d : kDisagreements) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(WriteDamaged(d));
    EXPECT_EQ(Sigtool({"show", dir_ / "BAD.SIG"}, &output), 1);
    EXPECT_NE(output.find("(error 11)"), std::string::npos) << output;
  }
  // A sample file cut short: the record that is not there is reported with its code.
  std::filesystem::resize_file(dir_ / "MADE.SIG", 100);
  EXPECT_EQ(Sigtool({"show", dir_ / "made.sig", "--records", "0:2"}, &output), 1);
  EXPECT_NE(output.find("reading record 0 failed (error 38)"), std::string::npos) << output;
}

// Cut, flipped and enlarged counts and lengths of a small recording, a few thousand times: each read ends
// in a refusal, a reported error or a full read. A crash or a sanitizer report fails the test program.
TEST_F(DamagedRecording, ThousandsOfDamagedVariantsNeverCrashTheReader) {
  SampleRecording sample(dir_.path());
  ASSERT_FALSE(sample.sts.empty());
  ASSERT_EQ(ReadEverything(dir_ / "SAMPLE.SIG"), "");
  std::mt19937 random(20240611);
  int refused = 0, failed = 0, read = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<BYTE> sts = sample.sts, sig = sample.sig;
    std::vector<BYTE> edits(4 * (1 + random() % 3));
    for (BYTE& b : edits) b = static_cast<BYTE>(random());
    // Aim the positions at the archive (the status file is mostly the pre-sized tail of zeros).
    for (size_t e = 0; e < edits.size(); e += 4) {
      const size_t where = random() % 1200;
      edits[e + 1] = static_cast<BYTE>(where);
      edits[e + 2] = static_cast<BYTE>(where >> 8);
    }
    Mutate(sts, sig, edits.data(), edits.size());
    WriteFileBytes(dir_ / "X.STS", sts);
    WriteFileBytes(dir_ / "X.SIG", sig);
    std::string failure = ReadEverything(dir_ / "X.SIG");
    if (failure.empty())
      ++read;
    else if (failure.rfind("open:", 0) == 0)
      ++refused;
    else
      ++failed;
  }
  ResetReports();
  // Each kind of outcome occurs: the variants reach the checks and the reads.
  EXPECT_GT(refused, 0);
  EXPECT_GT(read, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
