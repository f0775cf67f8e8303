// The native recording's channels converted from a record's stored bytes (ReadChannelsOfBytes): what it
// refuses without writing anything. That the values equal the record's is checked by ReadEverything on
// every sound recording of the tests and the fuzz target.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recordingmutation.h"
#include "wavestore/files/sigfile.h"

namespace stdsigfibytes_test {

TEST(NativeChannelsOfBytes, BytesNotHoldingTheSamplesAsTheyLieAreRefusedAndNothingIsWritten) {
  wstest::TempFolder folder;
  wstest::SampleRecording sample(folder.path());
  ASSERT_EQ(wstest::ReadEverything(folder / "SAMPLE.SIG"), "");
  LONG error = 0;
  CSigFile* file = CSigFile::Open((folder / "SAMPLE.SIG").c_str(), 1, &error, 0);
  ASSERT_NE(file, nullptr) << error;
  const UINT channel = 1, count = file->GetSamplesChannel(1);
  std::vector<float> place(count + 1, -7.0f);
  float* to[] = {place.data()};
  file->MoveTo(1);
  CByteArray bytes;
  ASSERT_TRUE(file->Read(&bytes));
  CSDateTime time;
  // Before a CanReadChannels offered them, no channels are converted.
  EXPECT_EQ(file->ReadChannelsOfBytes(bytes, &channel, &count, to, 1, time), 0);
  EXPECT_EQ(place[0], -7.0f);
  ASSERT_EQ(file->CanReadChannels(&channel, &count, 1), 1);

  CByteArray shorter, longer, empty;
  shorter.Copy(bytes);
  shorter.SetSize(bytes.GetSize() - 1);
  longer.Copy(bytes);
  longer.SetSize(bytes.GetSize() + 2);
  const UINT beyond = file->GetNumChannels(), otherCount = count + 1;
  const struct {
    const char* what;
    const CByteArray* bytes;
    const UINT* channel;
    const UINT* count;
    size_t n;
    int converted;
  } cases[] = {
      {"the record's bytes", &bytes, &channel, &count, 1, 1},
      {"no channel, the bytes alone looked at", &bytes, nullptr, nullptr, 0, 1},
      {"a byte short", &shorter, &channel, &count, 1, 0},
      {"two bytes more", &longer, &channel, &count, 1, 0},
      {"no bytes", &empty, &channel, &count, 1, 0},
      {"no bytes, no channel", &empty, nullptr, nullptr, 0, 0},
      {"a channel beyond the file's", &bytes, &beyond, &count, 1, 0},
      {"another count", &bytes, &channel, &otherCount, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(place.begin(), place.end(), -7.0f);
    EXPECT_EQ(file->ReadChannelsOfBytes(*c.bytes, c.channel, c.count, to, c.n, time), c.converted);
    // Nothing beyond the count, and nothing at all when refused.
    EXPECT_EQ(place[c.converted != 0 && c.n > 0 ? count : 0], -7.0f);
  }
  file->Close();
}

}  // namespace stdsigfibytes_test
