// The native recording's channels read each to a place of its own (CanReadChannels, ReadChannels): the
// layouts it refuses. That the values equal the record's is checked by ReadEverything on every sound
// recording of the tests and the fuzz target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordingmutation.h"
#include "wavestore/files/sigfile.h"

namespace stdsigfichannels_test {

TEST(NativeChannels, ChannelsOfAnotherLayoutAreRefusedAndNothingIsWritten) {
  wstest::TempFolder folder;
  wstest::SampleRecording sample(folder.path());
  ASSERT_EQ(wstest::ReadEverything(folder / "SAMPLE.SIG"), "");
  LONG error = 0;
  CSigFile* file = CSigFile::Open((folder / "SAMPLE.SIG").c_str(), 1, &error, 0);
  ASSERT_NE(file, nullptr) << error;
  const UINT channels = file->GetNumChannels();
  ASSERT_GE(channels, 2u);
  const UINT samples = file->GetSamplesChannel(1);
  std::vector<float> place(samples + 1, -7.0f);
  float* to[] = {place.data()};
  const struct {
    UINT channel;
    UINT count;
    int offered;
  } cases[] = {
      {1, samples, 1},
      {channels - 1, file->GetSamplesChannel(channels - 1), 1},
      {1, samples + 1, 0},   // another count
      {1, samples - 1, 0},
      {channels, samples, 0},  // beyond the channels
  };
  file->MoveTo(1);
  for (const auto& c : cases) {
    EXPECT_EQ(file->CanReadChannels(&c.channel, &c.count, 1), c.offered) << c.channel << " " << c.count;
    CSDateTime time;
    std::fill(place.begin(), place.end(), -7.0f);
    EXPECT_EQ(file->ReadChannels(&c.channel, &c.count, to, 1, time), c.offered) << c.channel << " " << c.count;
    // Nothing beyond the count asked for, and nothing at all for a refused layout.
    EXPECT_EQ(place[c.offered ? c.count : 0], -7.0f) << c.channel << " " << c.count;
  }
  file->Close();
}

}  // namespace stdsigfichannels_test
