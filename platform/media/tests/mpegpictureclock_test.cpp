// The times of MPEG-1/2 pictures that a program stream gave none, from their groups of pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/media/internal/mpegpictureclock.h"

namespace {

using platform::media::MpegPictureClock;
constexpr std::int64_t kClockFrame = 40'000'000;  // 25 frames per second
constexpr std::int64_t kClockNone = MpegPictureClock::kNone;

struct ClockPicture {
  int temporalReference = 0;
  bool group = false;      // a sequence and a group header before it
  int structure = 3;       // the picture coding extension's picture_structure (0: no extension, as MPEG-1)
  bool repeatField = false;
};

// One parsed picture as the parser hands it on: headers, the picture header, its coding extension, a slice.
std::vector<std::uint8_t> ClockBytes(const ClockPicture& p) {
  std::vector<std::uint8_t> bytes;
  auto code = [&](std::uint8_t c, std::initializer_list<std::uint8_t> body) {
    bytes.insert(bytes.end(), {0, 0, 1, c});
    bytes.insert(bytes.end(), body);
  };
  if (p.group) {
    code(0xB3, {0x0A, 0x00, 0x78, 0x13, 0xFF, 0xFF, 0xE0, 0x18});
    code(0xB8, {0x00, 0x08, 0x00, 0x00});
  }
  code(0x00, {static_cast<std::uint8_t>(p.temporalReference >> 2),
              static_cast<std::uint8_t>(((p.temporalReference & 3) << 6) | (2 << 3)), 0xFF, 0xF8});
  if (p.structure)
    code(0xB5, {0x81, 0x11, static_cast<std::uint8_t>(0xF0 | p.structure),
                static_cast<std::uint8_t>(0x80 | (p.repeatField ? 2 : 0)), 0x80});
  code(0x01, {0x12, 0x34, 0x00, 0x00, 0x00, 0x00});  // zeros inside a slice start no header
  return bytes;
}

// Coded order of a group of 15 with two B-pictures between the anchors: the temporal references.
const std::vector<int> kClockGroup = {2, 0, 1, 5, 3, 4, 8, 6, 7, 11, 9, 10, 14, 12, 13};

// The pictures of three groups, each shown 40 ms after the one before from 0.54 s, of which only those
// that start a program stream packet have their times; every other picture is timed by its group, the
// third group's first pictures by the second group's end.
TEST(MpegPictureClock, PicturesWithoutTimesTakeTheirGroupsTimes) {
  const std::int64_t start = 540'000'000;
  const struct {
    const char* what;
    std::vector<int> timed;  // the pictures (in coded order, of all three groups) that came with their times
  } cases[] = {
      {"after an anchor's packet", {0, 5, 13, 18, 25, 31, 38}},
      {"a group whose pictures came without times", {0, 5, 13}},
      {"a time on every picture", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MpegPictureClock clock;
    clock.SetFrameDuration(kClockFrame);
    const int total = 3 * static_cast<int>(kClockGroup.size());
    for (int n = 0; n < total; ++n) {
      const int group = n / 15, reference = kClockGroup[static_cast<size_t>(n % 15)];
      const std::int64_t shown = start + (group * 15 + reference) * kClockFrame;
      const bool timed = c.timed.empty() || std::find(c.timed.begin(), c.timed.end(), n) != c.timed.end();
      const std::vector<std::uint8_t> bytes = ClockBytes({reference, n % 15 == 0});
      EXPECT_EQ(clock.Time(bytes.data(), bytes.size(), timed ? shown : kClockNone), shown) << "picture " << n;
    }
  }
}

// Where the group's timing is not known, or is not a frame per temporal reference, a picture keeps the time
// it came with (none).
TEST(MpegPictureClock, PicturesWhoseTimesItCannotKnowKeepTheirOwn) {
  const struct {
    const char* what;
    bool frameRate;
    std::vector<ClockPicture> pictures;  // the first has a time, the last is asked for
    bool reset;                          // a flush before the last
  } cases[] = {
      {"no frame rate", false, {{2, true}, {0}}, false},
      {"field pictures", true, {{2, true, 1}, {0, false, 1}}, false},
      {"a repeated field", true, {{2, true}, {0, false, 3, true}}, false},
      {"no group header", true, {{2}, {0}}, false},
      {"a flush between", true, {{2, true}, {0}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MpegPictureClock clock;
    if (c.frameRate) clock.SetFrameDuration(kClockFrame);
    for (size_t i = 0; i < c.pictures.size(); ++i) {
      if (c.reset && i + 1 == c.pictures.size()) clock.Reset();
      const std::vector<std::uint8_t> bytes = ClockBytes(c.pictures[i]);
      const std::int64_t given = i == 0 ? 1'000'000'000 : kClockNone;
      EXPECT_EQ(clock.Time(bytes.data(), bytes.size(), given), given) << i;
    }
  }
  // MPEG-1 pictures (no extension) are frames; two pictures in one buffer, or a picture header cut short,
  // give no time.
  MpegPictureClock clock;
  clock.SetFrameDuration(kClockFrame);
  std::vector<std::uint8_t> first = ClockBytes({2, true, 0});
  EXPECT_EQ(clock.Time(first.data(), first.size(), 1'000'000'000), 1'000'000'000);
  std::vector<std::uint8_t> next = ClockBytes({0, false, 0});
  EXPECT_EQ(clock.Time(next.data(), next.size(), kClockNone), 1'000'000'000 - 2 * kClockFrame);
  std::vector<std::uint8_t> two = ClockBytes({1, false, 0});
  const std::vector<std::uint8_t> more = ClockBytes({5, false, 0});
  two.insert(two.end(), more.begin(), more.end());
  EXPECT_EQ(clock.Time(two.data(), two.size(), kClockNone), kClockNone);
  const std::uint8_t cut[] = {0, 0, 1, 0, 0x40};
  EXPECT_EQ(clock.Time(cut, sizeof cut, kClockNone), kClockNone);
  EXPECT_EQ(clock.Time(nullptr, 0, kClockNone), kClockNone);
}

}  // namespace
