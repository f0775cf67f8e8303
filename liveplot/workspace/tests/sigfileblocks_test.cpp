// The accessor's montages and channels, and the blocks it reads into its per-channel caches: every record
// once, every reformatted montage once per record and the same samples as a full evaluation of each record,
// whatever the blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sigfiletest.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"

using namespace sigfiletest;

namespace {

constexpr LONG kBlockRecords = 120;

}  // namespace

class SigFileBlocksTest : public SigFileTest {
 protected:
  void SetUp() override { path = Open("blocks.sig", kBlockRecords, {}, {}); }

  // The file's own records, read plainly through a handle of their own (the accessor's keeps what it read).
  std::vector<std::unique_ptr<CFmtSigRec>> PlainRecords() {
    std::vector<std::unique_ptr<CFmtSigRec>> records;
    LONG error = 0;
    CSigFile* file = CSigFile::Open(path.c_str(), TRUE, &error, FALSE);
    EXPECT_NE(file, nullptr);
    if (!file) return records;
    for (LONG r = 0; r < file->GetNumRecords(); ++r) {
      records.emplace_back(file->CreateCompatibleFmtCapturon());
      file->MoveTo(r);
      EXPECT_TRUE(file->Read(records.back().get()));
    }
    file->Close();
    return records;
  }

  // Montage m's channel c of every record, each evaluated in full over its window of plain records (zeros
  // beyond the file) by a reformatter of its own.
  std::vector<std::vector<float>> FullEvaluations(int montage, UINT channel) {
    const auto records = PlainRecords();
    const CRecordingMontage* recording = manager.GetSigFile()->GetPhysicalMontage()->GetRecordingMontageAt(0);
    CCReformater reformater;
    EXPECT_TRUE(reformater.Compile(recording->GetReformatedMontageAt(montage - 1), nullptr, nullptr, nullptr));
    std::unique_ptr<CFmtSigRec> zero(manager.GetSigFile()->CreateCompatibleFmtCapturon());
    zero->SetAll(0.0f);
    std::unique_ptr<CFmtSigRec> output(reformater.CreateCompatibleFmtSigRec());
    const int first = reformater.GetFirstRecOfs(), last = reformater.GetLastRecOfs();
    std::vector<std::vector<float>> result;
    for (LONG r = 0; r < static_cast<LONG>(records.size()); ++r) {
      std::vector<CFmtSigRec*> window;
      for (int k = first; k <= last; ++k) {
        const LONG at = r + k;
        window.push_back(at >= 0 && at < static_cast<LONG>(records.size()) ? records[static_cast<size_t>(at)].get()
                                                                            : zero.get());
      }
      reformater.Eval(window.data(), output.get(), 1);
      const float* values = output->GetAt(channel);
      result.emplace_back(values, values + output->GetNumSamples(channel));
    }
    return result;
  }

  std::string path;
};


TEST_F(SigFileBlocksTest, TheMontagesAndTheirChannelsAreTheRecordingsOwn) {
  EXPECT_EQ(std::string(manager.GetRecordingMontageName()), "Rec");
  ASSERT_EQ(manager.GetNumReformatedMontages(), 2u);
  EXPECT_EQ(std::string(manager.GetReformatedMontageName(0)), "Bipolar");
  EXPECT_EQ(std::string(manager.GetReformatedMontageName(1)), "Tiefpass");
  EXPECT_EQ(manager.GetNumChannels(kRecordingMontage), 5u);
  EXPECT_EQ(manager.GetNumChannels(kBipolar), 2u);
  EXPECT_EQ(std::string(manager.GetChannelLabel(kBipolar, 1)), "C4-EKG");
  EXPECT_EQ(std::string(manager.GetChannelLabel(kRecordingMontage, 3)), "PRES");
  EXPECT_EQ(manager.GetChannelType(kRecordingMontage, 2), 8);
  EXPECT_EQ(manager.GetChannelFrequency(kRecordingMontage, 3), 128);
  EXPECT_EQ(manager.GetChannelUnit(kRecordingMontage, 0), 1);
  // The pressure channel holds half the record's samples, and so half the rate.
  EXPECT_EQ(manager.GetChannelSamplesRecord(kRecordingMontage, 3), 128u);
  EXPECT_DOUBLE_EQ(manager.GetChannelTrueFrequency(kRecordingMontage, 3), 128.0);
  EXPECT_DOUBLE_EQ(manager.GetChannelTrueFrequency(kLowPass, 0), 256.0);
  EXPECT_EQ(Reports(), 0);
  // Numbers the recording does not have are reported and answered with nothing.
  EXPECT_EQ(manager.GetNumChannels(3), 0u);
  EXPECT_TRUE(manager.GetChannelLabel(kBipolar, 2).IsEmpty());
  EXPECT_TRUE(manager.GetReformatedMontageName(2).IsEmpty());
  EXPECT_EQ(manager.GetChannelSamplesRecord(-1, 0), 0u);
  EXPECT_EQ(Reports(), 4);
}

TEST_F(SigFileBlocksTest, ChannelsOfATraceType) {
  struct Case {
    int montage;
    const char* type;
    std::vector<int> channels;
  };
  const Case cases[] = {{kRecordingMontage, "EEG", {0, 1}}, {kRecordingMontage, "EKG", {2}},
                        {kRecordingMontage, "POS", {4}},    {kRecordingMontage, "FLOW", {}},
                        {kRecordingMontage, "eeg", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    int count = -1;
    int* indexes = nullptr;
    manager.FindChannelsOfType(c.montage, c.type, &count, &indexes);
    // A type no channel has gives the accessor's (empty) array.
    ASSERT_NE(indexes, nullptr);
    EXPECT_EQ(std::vector<int>(indexes, indexes + count), c.channels);
  }
  // A montage without channels gives no array.
  SignalSpec signal = Signal();
  signal.montages.push_back({"Leer", {}});
  const std::string other = Write("empty.sig", 4, {}, {}, signal);
  ASSERT_EQ(manager.Open(FALSE, other.c_str(), FALSE), 1);
  int count = -1;
  int* indexes = reinterpret_cast<int*>(&count);
  manager.FindChannelsOfType(3, "EEG", &count, &indexes);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(indexes, nullptr);
}

TEST_F(SigFileBlocksTest, ABlockReadsEachMontageOnceARecordIntoCachesThatOnlyGrow) {
  const auto records = PlainRecords();
  // C4 and EKG of the recording montage, both bipolar channels, C4 again with the records' times.
  const int montages[] = {kRecordingMontage, kBipolar, kRecordingMontage, kBipolar, kRecordingMontage};
  const int channels[] = {1, 0, 2, 1, 1};
  const int withTime[] = {0, 0, 0, 0, 1};
  ASSERT_EQ(manager.ReadBlock(montages, channels, withTime, 5, 0, 100), 1);
  EXPECT_EQ(manager.GetNumEvaluations(kBipolar), 100u);
  EXPECT_EQ(manager.GetNumEvaluations(kRecordingMontage), 0u);
  EXPECT_EQ(manager.GetNumEvaluations(kLowPass), 0u);

  float* first = nullptr;
  UINT count = 0;
  manager.GetChannelSamples(kRecordingMontage, 1, 0, 100, &first, &count);
  ASSERT_EQ(count, 100u * kSamplesRecord);
  // A smaller block later: the caches keep their room, and report the block's samples.
  ASSERT_EQ(manager.ReadBlock(montages, channels, withTime, 5, 30, 20), 1);
  EXPECT_EQ(manager.GetNumEvaluations(kBipolar), 120u);
  float* samples = nullptr;
  manager.GetChannelSamples(kRecordingMontage, 1, 30, 20, &samples, &count);
  EXPECT_EQ(samples, first);
  ASSERT_EQ(count, 20u * kSamplesRecord);
  float* ecg = nullptr;
  manager.GetChannelSamples(kRecordingMontage, 2, 30, 20, &ecg, &count);
  ASSERT_EQ(count, 20u * kSamplesRecord);
  float* bipolar = nullptr;
  manager.GetChannelSamples(kBipolar, 1, 30, 20, &bipolar, &count);
  ASSERT_EQ(count, 20u * kSamplesRecord);
  tagCHANREC* entries = nullptr;
  manager.GetChannelRecords(kRecordingMontage, 1, 30, 20, &entries, &count);
  ASSERT_EQ(count, 20u);
  for (UINT j = 0; j < 20; ++j) {
    const CFmtSigRec& record = *records[30 + j];
    for (LONG s = 0; s < kSamplesRecord; ++s) {
      const size_t at = j * kSamplesRecord + static_cast<size_t>(s);
      ASSERT_EQ(samples[at], record.GetAt(1, static_cast<UINT>(s))) << j << " " << s;
      ASSERT_EQ(ecg[at], record.GetAt(2, static_cast<UINT>(s))) << j << " " << s;
      ASSERT_FLOAT_EQ(bipolar[at], record.GetAt(1, static_cast<UINT>(s)) - record.GetAt(2, static_cast<UINT>(s)));
      ASSERT_EQ(entries[j].pSamples[s], record.GetAt(1, static_cast<UINT>(s)));
    }
    EXPECT_DOUBLE_EQ(entries[j].time.GetValue(), record.GetTime().GetValue());
  }
  // The entries beyond the smaller block keep what the larger one left: a cache is cleared only when made.
  EXPECT_EQ(entries[25].pSamples[3], records[25]->GetAt(1, 3));
  EXPECT_DOUBLE_EQ(entries[99].time.GetValue(), records[99]->GetTime().GetValue());
  EXPECT_EQ(Reports(), 0);

  // No records change nothing.
  ASSERT_EQ(manager.ReadBlock(montages, channels, withTime, 5, 0, 0), 1);
  manager.GetChannelSamples(kRecordingMontage, 1, 30, 20, &samples, &count);
  EXPECT_EQ(samples[0], records[30]->GetAt(1, 0));
  EXPECT_EQ(manager.GetNumEvaluations(kBipolar), 120u);
  // Asked for no records, a channel gives nothing.
  manager.GetChannelSamples(kRecordingMontage, 1, 30, 0, &samples, &count);
  EXPECT_EQ(samples, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SigFileBlocksTest, ARequestTheRecordingDoesNotHaveIsLeftOut) {
  const int montages[] = {7, kRecordingMontage, kBipolar};
  const int channels[] = {0, 0, 9};
  const int withTime[] = {0, 0, 0};
  ASSERT_EQ(manager.ReadBlock(montages, channels, withTime, 3, 0, 4), 1);
  EXPECT_EQ(Reports(), 2);
  float* samples = nullptr;
  UINT count = 0;
  manager.GetChannelSamples(kRecordingMontage, 0, 0, 4, &samples, &count);
  EXPECT_EQ(count, 4u * kSamplesRecord);
  EXPECT_EQ(manager.GetNumEvaluations(kBipolar), 0u);
}

TEST_F(SigFileBlocksTest, ARecordingWithoutRecordsGivesNoSamples) {
  const std::string empty = Write("empty.sig", 0, {}, {});
  ASSERT_EQ(manager.Open(FALSE, empty.c_str(), FALSE), 1);
  const int montages[] = {kRecordingMontage};
  const int channels[] = {0};
  const int withTime[] = {0};
  EXPECT_EQ(manager.ReadBlock(montages, channels, withTime, 1, 0, 0), 1);
  float* samples = reinterpret_cast<float*>(&samples);
  UINT count = 1;
  manager.GetChannelSamples(kRecordingMontage, 0, 0, 1, &samples, &count);
  EXPECT_EQ(samples, nullptr);
  EXPECT_EQ(count, 0u);
  tagCHANREC* entries = reinterpret_cast<tagCHANREC*>(&entries);
  manager.GetChannelRecords(kRecordingMontage, 0, 0, 1, &entries, &count);
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(SigFileBlocksTest, AFilterReachingIntoNeighbouringRecordsGivesTheFullEvaluationInEveryBlock) {
  const auto expected = FullEvaluations(kLowPass, 0);
  const int montages[] = {kLowPass};
  const int channels[] = {0};
  const int withTime[] = {0};
  struct Block {
    int first;
    UINT records;
  };
  // One record, then blocks that follow each other, then one that starts elsewhere, and the last records.
  const Block blocks[] = {{0, 1}, {1, 7}, {8, 60}, {30, 7}, {37, 3}, {113, 7}};
  for (const Block& block : blocks) {
    SCOPED_TRACE(block.first);
    ASSERT_EQ(manager.ReadBlock(montages, channels, withTime, 1, block.first, block.records), 1);
    float* samples = nullptr;
    UINT count = 0;
    manager.GetChannelSamples(kLowPass, 0, static_cast<UINT>(block.first), block.records, &samples, &count);
    ASSERT_EQ(count, block.records * kSamplesRecord);
    for (UINT j = 0; j < block.records; ++j) {
      const std::vector<float>& record = expected[static_cast<size_t>(block.first) + j];
      ASSERT_EQ(std::vector<float>(samples + j * kSamplesRecord, samples + (j + 1) * kSamplesRecord), record) << j;
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SigFileBlocksTest, ARecordThatCannotBeReadEndsTheBlockAndTheNextBlockReadsIt) {
  const auto records = PlainRecords();
  // The records from 60 on go behind the accessor's back (the writer's upper-case file).
  const std::string signal = folder / "BLOCKS.SIG";
  const std::string bytes = testsupport::ReadBytes(signal);
  const size_t recordBytes = 8 + 2 * (4 * kSamplesRecord + kSamplesRecord / 2);
  std::filesystem::resize_file(signal, 60 * recordBytes);
  // The low-pass first: its window of record 59 reaches record 60, and the block stops there.
  const int montages[] = {kLowPass, kRecordingMontage};
  const int channels[] = {0, 0};
  const int withTime[] = {0, 1};
  EXPECT_EQ(manager.ReadBlock(montages, channels, withTime, 2, 50, 20), 0);
  // The records before it are in the cache; the rest of the new cache is zeros.
  tagCHANREC* entries = nullptr;
  UINT count = 0;
  manager.GetChannelRecords(kRecordingMontage, 0, 50, 20, &entries, &count);
  ASSERT_EQ(count, 20u);
  for (UINT j = 0; j < 9; ++j) EXPECT_EQ(entries[j].pSamples[5], records[50 + j]->GetAt(0, 5)) << j;
  for (UINT j = 9; j < 20; ++j) {
    EXPECT_EQ(entries[j].pSamples[5], 0.0f) << j;
    EXPECT_DOUBLE_EQ(entries[j].time.GetValue(), CSDateTime().GetValue()) << j;
  }
  // Back in place, the block is read whole.
  testsupport::WriteBytes(signal, bytes);
  EXPECT_EQ(manager.ReadBlock(montages, channels, withTime, 2, 50, 20), 1);
  manager.GetChannelRecords(kRecordingMontage, 0, 50, 20, &entries, &count);
  for (UINT j = 0; j < 20; ++j) EXPECT_EQ(entries[j].pSamples[5], records[50 + j]->GetAt(0, 5)) << j;
  EXPECT_EQ(Reports(), 0);
}
