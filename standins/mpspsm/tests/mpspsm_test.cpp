// The multiplexer library over elementary streams built byte by byte: the packs it writes (size, headers,
// SCR at the mux rate, the system header), the elementary streams given back whole, the time stamps against
// the pictures' display and decoding order and the audio frames' times, the writes it makes, the settings
// it refuses and a write callback that refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standins/mpspsm/testsupport/memorysource.h"
#include "standins/mpspsm/testsupport/psreader.h"

namespace {

using mpstest::MemorySource;

// Ticks of `n` frame periods at the frame rate code's rate.
int64_t FrameTicks(int64_t n, int rateCode) { return rateCode == 4 ? n * 3003 : n * 3600; }

TEST(Mpspsm, MultiplexesBothKindsAsATable) {
  const struct {
    const char* what;
    bool mpeg2;
    std::string pattern;
    int rateCode;
    int chunk;
    int pictureBytes;
    int delay;  // frames the first shown picture waits behind the first decoded one
  } cases[] = {
      {"MPEG-2, B-pictures, 25 frames a second", true, "IBBPBBPBBPBBPBB", 3, 65536, 6000, 1},
      {"MPEG-1, B-pictures, 29.97 frames a second, small requests", false, "IBBPBBPBBPBBPBB", 4, 777, 5000, 1},
      {"MPEG-2, no B-pictures", true, "IPPPPPPPPPPPPPP", 3, 100000, 7000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int gops = 8;
    MemorySource video{mpstest::VideoEs(gops, c.pattern, c.mpeg2, c.pictureBytes, c.rateCode)};
    video.chunk = c.chunk;
    const double fps = c.rateCode == 4 ? 30000.0 / 1001 : 25.0;
    const int frames = static_cast<int>(gops * 15 / fps / 0.024);
    MemorySource audio{mpstest::AudioEs(frames)};
    audio.chunk = c.chunk;
    const int bitRate = mpstest::Multiplex(video, audio, c.mpeg2);
    ASSERT_GT(bitRate, 0);
    EXPECT_EQ(bitRate % 400, 0);
    // The rate covers both streams and the overhead, without much to spare.
    const double streams = c.pictureBytes * fps + 24000;
    EXPECT_GT(bitRate / 8.0, streams * 1.01);
    EXPECT_LT(bitRate / 8.0, streams * 1.25);
    const mpstest::Output& out = mpstest::TheOutput();
    EXPECT_LE(out.largestWrite, kMpsMaxWrite);
    EXPECT_EQ(out.begins, 1);
    EXPECT_EQ(out.ends, 1);

    const mpstest::Stream s = mpstest::Read(out.bytes);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.mpeg2, c.mpeg2);
    EXPECT_TRUE(s.video == video.bytes) << s.video.size() << " of " << video.bytes.size();
    EXPECT_TRUE(s.audio == audio.bytes) << s.audio.size() << " of " << audio.bytes.size();
    EXPECT_EQ(s.rateBound, bitRate / 400);
    EXPECT_EQ(s.audioBound, 1);
    EXPECT_EQ(s.videoBound, 1);
    EXPECT_EQ(s.systemStreams, (std::vector<uint8_t>{0xE0, 0xC0}));
    EXPECT_GT(s.videoBufferBound, 0);
    EXPECT_GT(s.audioBufferBound, 0);
    const int64_t rate = bitRate / 8;
    for (size_t i = 0; i < s.packs.size(); ++i) {
      ASSERT_EQ(s.packs[i].muxRate, bitRate / 400);
      ASSERT_EQ(s.packs[i].scr, static_cast<int64_t>(i) * 2324 * 90000 / rate) << "pack " << i;
    }

    // Time stamps: each packet carries those of the first picture or frame that begins in it.
    const std::vector<mpstest::Picture> pictures = mpstest::Pictures(video.bytes);
    const std::vector<int64_t> audioFrames = mpstest::AudioFrames(audio.bytes);
    ASSERT_EQ(static_cast<int>(audioFrames.size()), frames);
    int64_t firstShown = -1;
    for (const mpstest::Packet& p : s.packets)
      if (p.id == 0xE0 && p.pts >= 0 && (firstShown < 0 || p.pts < firstShown)) firstShown = p.pts;
    size_t picture = 0, frame = 0;
    int stampedPictures = 0, stampedFrames = 0, dtsCount = 0;
    for (const mpstest::Packet& p : s.packets) {
      const int64_t end = p.esOffset + p.payload;
      if (p.id == 0xE0) {
        while (picture < pictures.size() && pictures[picture].offset < p.esOffset) ++picture;
        const bool begins = picture < pictures.size() && pictures[picture].offset < end;
        ASSERT_EQ(p.pts >= 0, begins) << "video packet at " << p.offset;
        if (!begins) continue;
        const mpstest::Picture& q = pictures[picture];
        ++stampedPictures;
        EXPECT_EQ(p.pts - firstShown, FrameTicks(q.display, c.rateCode)) << "picture " << q.coded;
        const int64_t dts = p.dts >= 0 ? p.dts : p.pts;
        EXPECT_EQ(p.pts - dts, FrameTicks(q.display + c.delay - q.coded, c.rateCode));
        if (p.dts >= 0) ++dtsCount;
        // Due after it arrived, and not sent more than a second early.
        const int64_t scr = s.packs[static_cast<size_t>(p.offset / 2324)].scr;
        EXPECT_GT(dts, scr);
        EXPECT_LT(dts - scr, 90000);
      } else {
        while (frame < audioFrames.size() && audioFrames[frame] < p.esOffset) ++frame;
        const bool begins = frame < audioFrames.size() && audioFrames[frame] < end;
        ASSERT_EQ(p.pts >= 0, begins);
        if (!begins) continue;
        ++stampedFrames;
        EXPECT_EQ(p.pts - firstShown, static_cast<int64_t>(frame) * 1152 * 90000 / 48000) << "frame " << frame;
      }
    }
    EXPECT_GT(stampedPictures, gops * 10);
    EXPECT_GT(stampedFrames, frames / 8);
    EXPECT_EQ(dtsCount > 0, c.delay > 0);
  }
}

// Every setting but those of the chains is refused, and so are streams without a picture or frame header.
TEST(Mpspsm, RefusesSettingsAndStreamsItCannotWrite) {
  const struct {
    const char* what;
    void (*change)(mpstest::Records&);
  } cases[] = {
      {"program stream flag 2", [](mpstest::Records& r) { r.settings.programStream = 2; }},
      {"pack size 2048", [](mpstest::Records& r) { r.settings.packSize = 2048; }},
      {"a switch off", [](mpstest::Records& r) { r.settings.switches[3] = 0; }},
      {"a 27 MHz clock", [](mpstest::Records& r) { r.settings.clockKilohertz = 27000; }},
      {"no audio record", [](mpstest::Records& r) { r.settings.audio = nullptr; }},
      {"a video ring of 1 KiB", [](mpstest::Records& r) { r.video.ringKilobytes = 1; }},
      {"an audio stream id of 0xE0", [](mpstest::Records& r) { r.audio.streamId = 0xE0; }},
      {"sources swapped", [](mpstest::Records& r) { std::swap(r.video.source, r.audio.source); }},
  };
  MemorySource video{mpstest::VideoEs(2, "IBBPBBPBBPBBPBB", true)}, audio{mpstest::AudioEs(50)};
  ASSERT_EQ(initsdk(mpstest::MemoryIdle, mpstest::MemoryWrite, mpstest::MemoryBegin, mpstest::MemoryEnd,
                    mpstest::MemoryFill), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mpstest::Records records(&video, &audio, true);
    c.change(records);
    int bitRate = -1;
    EXPECT_EQ(mux_init(&records.settings, &bitRate), nullptr);
    EXPECT_EQ(bitRate, 0);
  }
  EXPECT_EQ(video.fills + audio.fills, 0);
  EXPECT_EQ(initsdk(mpstest::MemoryIdle, nullptr, mpstest::MemoryBegin, mpstest::MemoryEnd, mpstest::MemoryFill), 0);

  // Streams that end before their first header.
  for (const auto& [v, a] : {std::pair<std::string, std::string>{"", mpstest::AudioEs(10)},
                            {mpstest::VideoEs(1, "IPP", true), std::string(3000, '\x55')},
                            {mpstest::VideoEs(1, "IPP", true), mpstest::AudioEs(10, 3)}}) {
    MemorySource vs{v}, as{a};
    EXPECT_EQ(mpstest::Multiplex(vs, as, true), 0);
  }
  // A handle that is not the current one.
  EXPECT_EQ(mux(&video), 2);
}

TEST(Mpspsm, StopsWhenTheWriteCallbackRefuses) {
  MemorySource video{mpstest::VideoEs(30, "IBBPBBPBBPBBPBB", true)}, audio{mpstest::AudioEs(720)};
  mpstest::TheOutput() = mpstest::Output{};
  mpstest::TheOutput().refuseFrom = 2;
  // The callbacks are the process's: this case names them itself, not through a case that ran before.
  ASSERT_EQ(initsdk(mpstest::MemoryIdle, mpstest::MemoryWrite, mpstest::MemoryBegin, mpstest::MemoryEnd,
                    mpstest::MemoryFill), 1);
  mpstest::Records records(&video, &audio, true);
  int bitRate = 0;
  void* handle = mux_init(&records.settings, &bitRate);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(mux(handle), 1);
  EXPECT_EQ(mpstest::TheOutput().writes, 3);
  EXPECT_EQ(mpstest::TheOutput().written, 2 * 44 * 2324);
  EXPECT_EQ(mpstest::TheOutput().ends, 1);
  EXPECT_EQ(mux(handle), 2);  // its state is gone
}

}  // namespace
