// The display record taking a formatted record's buffer: the same counts, times and samples as Assign of the
// same record, whether the buffer could be taken or had to be copied, and what the record keeps in each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wavestore/model/sigrec.h"
#include "workbench/calibration/dsprec.h"

namespace dsprectake {

const CSDateTime kRecordTime(2024, 5, 17, 22, 30, 15, 0);

// A record of the channels' counts, sample i of channel c being 100 c + i + 0.25.
CFmtSigRec Record(const std::vector<WORD>& counts) {
  CFmtSigRec record(static_cast<UINT>(counts.size()), counts.data());
  for (UINT c = 0; c < counts.size(); ++c) {
    for (UINT i = 0; i < counts[c]; ++i) record.SetAt(c, i, 100.0f * c + i + 0.25f);
  }
  record.SetTime(kRecordTime);
  return record;
}

std::vector<float> Samples(const CDspRec& d) {
  std::vector<float> out;
  for (UINT c = 0; c < d.GetNumChannels(); ++c) {
    for (UINT i = 0; i < d.GetNumSamples(); ++i) out.push_back(d.GetAt(c, i));
  }
  return out;
}

std::vector<float> Samples(const CFmtSigRec& r) {
  std::vector<float> out;
  for (UINT c = 0; c < r.GetNumChannels(); ++c) {
    for (UINT i = 0; i < r.GetNumSamples(c); ++i) out.push_back(r.GetAt(c, i));
  }
  return out;
}

TEST(DspRecTake, GivesWhatAssignGivesAndTakesTheBufferOnlyWhereTheSamplesLieAsWanted) {
  const std::vector<UINT> identity = {0, 1, 2};
  const std::vector<UINT> swapped = {1, 0, 2};
  const std::vector<UINT> first = {0, 1};
  struct Case {
    const char* name;
    std::vector<WORD> counts;
    UINT samples;
    UINT channels;
    const std::vector<UINT>* map;
    bool taken;  // whether the record's samples lie as the display record holds them
  };
  const Case cases[] = {
      {"all channels in order, no map", {8, 8, 8}, 8, 3, nullptr, true},
      {"all channels in order by the map", {8, 8, 8}, 8, 3, &identity, true},
      {"channels exchanged by the map", {8, 8, 8}, 8, 3, &swapped, false},
      {"fewer channels than the record", {8, 8, 8}, 8, 2, &first, false},
      {"fewer samples wanted", {8, 8, 8}, 4, 3, nullptr, false},
      {"more samples wanted", {8, 8, 8}, 16, 3, nullptr, false},
      {"a channel at half the rate", {8, 4, 8}, 8, 3, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UINT* map = c.map ? c.map->data() : nullptr;
    const CFmtSigRec source = Record(c.counts);
    CDspRec expected;
    expected.Assign(&source, c.samples, c.channels, map, 256.0f);

    CFmtSigRec record = Record(c.counts);
    CDspRec taken;
    // Filled before with another shape, and again with this one: both the first fill and a refill.
    const CFmtSigRec other = Record({5});
    taken.Assign(&other, 5, 256.0f);
    for (int fill = 0; fill < 2; ++fill) {
      SCOPED_TRACE(fill);
      record = Record(c.counts);
      const float* before = record.GetAt(0);
      taken.Take(&record, c.samples, c.channels, map, 256.0f);
      EXPECT_EQ(taken.GetNumChannels(), expected.GetNumChannels());
      EXPECT_EQ(taken.GetNumSamples(), expected.GetNumSamples());
      EXPECT_EQ(taken.GetTime(), expected.GetTime());
      EXPECT_EQ(taken.GetEndTime(), expected.GetEndTime());
      EXPECT_EQ(Samples(taken), Samples(expected));
      // The record keeps its layout and time; its buffer is exchanged where it was taken, else untouched.
      EXPECT_TRUE(record.SameLayout(source));
      EXPECT_EQ(record.GetTime(), kRecordTime);
      EXPECT_EQ(record.GetAt(0) != before, c.taken);
      if (!c.taken) {
        EXPECT_EQ(Samples(record), Samples(source));
      }
    }
  }
}

// A record formatted anew into the buffer it got back, taken again: the display record holds the new
// samples, never the ones it gave away.
TEST(DspRecTake, ARecordRefilledAfterTheExchangeIsTakenWithItsNewSamples) {
  CFmtSigRec record = Record({4, 4});
  CDspRec display;
  display.Take(&record, 4, 2, nullptr, 128.0f);
  const std::vector<float> first = Samples(display);
  for (UINT c = 0; c < 2; ++c) record.SetAt(c, -1.0f - static_cast<float>(c));
  display.Take(&record, 4, 2, nullptr, 128.0f);
  EXPECT_EQ(Samples(display), (std::vector<float>{-1, -1, -1, -1, -2, -2, -2, -2}));
  EXPECT_EQ(Samples(record), first);
}

}  // namespace dsprectake
