/*
 * Exercises multi-channel sample records whose channels may differ in length. All samples lie in
 * one contiguous run, divided by a start table that has one entry more than there are channels.
 * The first tests check that layout in memory and under assignment, the next ones the stored bytes
 * and a round trip through an archive. The last ones feed hand-built streams to the loader, in
 * stored order: schema, time, channel count, samples per record, start table, samples.
 */
#include "wavestore/model/sigrec.h"

#include <gtest/gtest.h>

#include "archivebytes.h"

using namespace wstest;

namespace {

TEST(SigRec, RaggedLayout) {
  const WORD counts[] = {256, 128, 256};
  // The starts are running sums of the counts: 0, 0 + 256 = 256, 256 + 128 = 384, 384 + 256 = 640.
  // The last entry is the total.
  CRawSigRec rec(3, counts);
  EXPECT_EQ(rec.GetNumSamples(), 256u);
  EXPECT_EQ(rec.GetStartTable(), (std::vector<WORD>{0, 256, 384, 640}));
  EXPECT_EQ(rec.GetNumSamples(1), 128u);
  EXPECT_EQ(rec.GetAt(2) - rec.GetAt(0), 384);
  rec.SetAll(0);
  rec.SetAt(1, static_cast<short>(7));
  // One pointer reaches all channels because their runs adjoin; index 256 is the first sample of
  // channel 1.
  for (UINT i = 0; i < 640; ++i) {
    short expected = (i >= 256 && i < 384) ? 7 : 0;
    ASSERT_EQ(rec.GetAt(0)[i], expected) << "sample " << i;
  }
}

TEST(SigRec, AssignmentKeepsOrRebuildsTheLayout) {
  const WORD counts[] = {4, 2};
  CFmtSigRec source(2, counts);
  source.SetAll(1.5f);
  source.SetTime(CSDateTime(2020, 5, 6, 7, 8, 9, 0));

  CFmtSigRec same(2, counts);
  const float* before = same.GetAt(0);
  same = source;
  EXPECT_EQ(same.GetAt(0), before);  // arrays kept
  EXPECT_EQ(same.GetAt(1, 1), 1.5f);
  EXPECT_TRUE(same.GetTime() == source.GetTime());

  // Three channels of 10 cannot hold the layout 4, 2, so here the assignment has to take over the
  // source's start table too.
  CFmtSigRec other(3, 10u);
  other = source;
  EXPECT_EQ(other.GetNumChannels(), 2u);
  EXPECT_EQ(other.GetNumSamples(), 4u);
  EXPECT_EQ(other.GetNumSamples(1), 2u);
  EXPECT_EQ(other.GetAt(1, 1), 1.5f);
}

TEST(SigRec, RawStoredFormByteByByte) {
  CRawSigRec rec(2, 4u);
  for (UINT c = 0; c < 2; ++c)
    for (UINT i = 0; i < 4; ++i) rec.SetAt(c, i, static_cast<short>(c * 10 + i - 3));
  CSDateTime time(2021, 1, 2, 3, 4, 5, 0);
  rec.SetTime(time);
  Bytes data = StoreData(rec);
  ASSERT_EQ(data.size(), 36u);  // 2 + 8 + 2 + 2 + 6 + 16

  Bytes expected;
  Put16(expected, 1);
  CMemFile timeFile;
  {
    CArchive ar(&timeFile, CArchive::store);
    ar << time;
    // Closing flushes the archive's buffer into the file; the read below would otherwise come up
    // short.
    ar.Close();
  }
  Bytes timeBytes(8);
  timeFile.SeekToBegin();
  ASSERT_EQ(timeFile.Read(timeBytes.data(), 8), 8u);
  expected.insert(expected.end(), timeBytes.begin(), timeBytes.end());
  Put16(expected, 2);
  Put16(expected, 4);
  for (unsigned s : {0, 4, 8}) Put16(expected, s);
  // Negative samples are stored as two's complement: -3 becomes 0xFFFD.
  for (int v : {-3, -2, -1, 0, 7, 8, 9, 10}) Put16(expected, static_cast<unsigned>(v) & 0xFFFF);
  EXPECT_EQ(data, expected);
}

TEST(SigRec, RaggedRecordsRoundTripAsObjects) {
  const WORD counts[] = {256, 128, 256};
  CRawSigRec raw(3, counts);
  CFmtSigRec fmt(3, counts);
  for (UINT i = 0; i < 640; ++i) {
    raw.GetAt(0)[i] = static_cast<short>(i * 37 - 9000);
    // Multiples of 0.25 in this range are exact in a float, so the comparison below can demand
    // equality.
    fmt.GetAt(0)[i] = static_cast<float>(i) * -0.25f;
  }
  raw.SetTime(CSDateTime(2019, 12, 31, 23, 59, 58, 500));

  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // Storing through pointers records each object's class, so loading creates the objects itself
    // and the test must delete them.
    ar << &raw << &fmt;
    ar.Close();
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CRawSigRec* rawBack = nullptr;
  CFmtSigRec* fmtBack = nullptr;
  ar >> rawBack >> fmtBack;
  ASSERT_NE(rawBack, nullptr);
  ASSERT_NE(fmtBack, nullptr);
  EXPECT_EQ(rawBack->GetStartTable(), raw.GetStartTable());
  EXPECT_EQ(rawBack->GetNumSamples(), 256u);
  EXPECT_TRUE(rawBack->GetTime() == raw.GetTime());
  EXPECT_EQ(fmtBack->GetStartTable(), fmt.GetStartTable());
  for (UINT i = 0; i < 640; ++i) {
    ASSERT_EQ(rawBack->GetAt(0)[i], raw.GetAt(0)[i]);
    ASSERT_EQ(fmtBack->GetAt(0)[i], fmt.GetAt(0)[i]);
  }
  delete rawBack;
  delete fmtBack;
}

TEST(SigRec, LoadingChecksTheSchema) {
  // Schema 0 reads like 1: one channel of one float; schema 2 is refused.
  for (unsigned schema : {0u, 2u}) {
    Bytes b;
    Put16(b, schema);
    PutDouble(b, 0);
    Put16(b, 1);
    Put16(b, 1);
    Put16(b, 0);
    Put16(b, 1);
    PutFloat(b, 2.5f);
    CFmtSigRec rec;
    int cause = LoadFailure(rec, b);
    if (schema == 0) {
      EXPECT_EQ(cause, 0);
      EXPECT_EQ(rec.GetAt(0, 0), 2.5f);
    } else {
      EXPECT_EQ(cause, CArchiveException::badSchema);
    }
  }
}

TEST(SigRec, LoadingRefusesAStartTableThatRunsBackwards) {
  // Channel starts must not fall: a table 0, 5, 3 would give channel 1 a negative run and place channel 0
  // beyond the three samples stored. Each record is refused with the one stream and left as it was.
  const std::vector<std::vector<unsigned>> tables = {{0, 5, 3}, {4, 2, 6}};
  for (const std::vector<unsigned>& table : tables) {
    Bytes b;
    Put16(b, 1);
    PutDouble(b, 0);
    Put16(b, static_cast<unsigned>(table.size() - 1));
    Put16(b, 5);
    for (unsigned start : table) Put16(b, start);
    // As many samples follow as the last start announces (3 and 6), so the refusal comes from the
    // falling starts, not from a stream that ends early.
    for (unsigned i = 0; i < table.back(); ++i) Put16(b, i);
    CRawSigRec rec(1, 2u);
    EXPECT_EQ(LoadFailure(rec, b), CArchiveException::genericException) << table[1];
    EXPECT_EQ(rec.GetStartTable(), (std::vector<WORD>{0, 2}));
  }
}

}  // namespace
