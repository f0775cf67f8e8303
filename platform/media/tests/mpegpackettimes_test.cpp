// The times a program stream's packets give its MPEG-2 pictures, played through the platform's graph: a
// packet's time belongs to the first picture whose start code begins in the packet, also where the packet
// begins right at an I-picture's start code and the sequence and group headers before that picture closed
// the packet before (as a multiplexer that cuts its packets by size can write).
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mediafixture.h"

namespace {

constexpr std::int64_t kPictureTicks = 3600;  // 90-kHz ticks of a picture at 25 per second
constexpr std::int64_t kFirstTicks = 45000;   // the first picture's time: 0.5 s
constexpr std::int64_t kMuxBytesPerSecond = 125000;

struct EsPicture {
  size_t offset;  // of its picture start code in the elementary stream
  int temporalReference;
  bool intra;     // picture_coding_type 1
};

std::vector<EsPicture> PicturesOf(const std::vector<std::uint8_t>& es) {
  std::vector<EsPicture> pictures;
  for (size_t i = 0; i + 5 < es.size(); ++i)
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0)
      pictures.push_back({i, (es[i + 4] << 2) | (es[i + 5] >> 6), ((es[i + 5] >> 3) & 7) == 1});
  return pictures;
}

// An MPEG-2 pack header and one video packet of `payload`, with a presentation time where `pts` >= 0.
void AppendPacket(std::vector<std::uint8_t>& out, const std::uint8_t* payload, size_t size, std::int64_t pts,
                  std::int64_t scr) {
  const std::uint64_t s = static_cast<std::uint64_t>(scr);
  const std::uint8_t pack[] = {0, 0, 1, 0xBA,
                               static_cast<std::uint8_t>(0x44 | ((s >> 27) & 0x38) | ((s >> 28) & 3)),
                               static_cast<std::uint8_t>(s >> 20),
                               static_cast<std::uint8_t>(((s >> 12) & 0xF8) | 0x04 | ((s >> 13) & 3)),
                               static_cast<std::uint8_t>(s >> 5),
                               static_cast<std::uint8_t>(((s << 3) & 0xF8) | 0x04),
                               0x01,
                               static_cast<std::uint8_t>(kMuxBytesPerSecond / 50 >> 14),  // in 50 bytes per second
                               static_cast<std::uint8_t>(kMuxBytesPerSecond / 50 >> 6),
                               static_cast<std::uint8_t>(((kMuxBytesPerSecond / 50) << 2) | 3),
                               0xF8};
  out.insert(out.end(), pack, pack + sizeof pack);
  const size_t header = pts >= 0 ? 8 : 3;
  const size_t length = header + size;
  out.insert(out.end(), {0, 0, 1, 0xE0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                         0x81, static_cast<std::uint8_t>(pts >= 0 ? 0x80 : 0), static_cast<std::uint8_t>(header - 3)});
  if (pts >= 0) {
    const std::uint64_t p = static_cast<std::uint64_t>(pts);
    out.insert(out.end(), {static_cast<std::uint8_t>(0x21 | ((p >> 29) & 0x0E)), static_cast<std::uint8_t>(p >> 22),
                           static_cast<std::uint8_t>(((p >> 14) & 0xFE) | 1), static_cast<std::uint8_t>(p >> 7),
                           static_cast<std::uint8_t>(((p << 1) & 0xFE) | 1)});
  }
  out.insert(out.end(), payload, payload + size);
}

class MpegPacketTimes : public mediatest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    SetAudioOutput("fakeaudiosink");
    platform::media::SetImageCallback([this](const platform::media::VideoFrame& frame) {
      std::lock_guard<std::mutex> hold(m_timesLock);
      m_times.insert(frame.time);
    });
  }
  void TearDown() override {
    platform::media::SetImageCallback(nullptr);
    MediaTest::TearDown();
  }
  std::set<REFERENCE_TIME> Times() {
    std::lock_guard<std::mutex> hold(m_timesLock);
    return m_times;
  }

 private:
  std::mutex m_timesLock;
  std::set<REFERENCE_TIME> m_times;
};

// Packets of at most 2 KB cut anywhere in the pictures, and one beginning at each I-picture's start code with
// that picture's time (the first at the stream's start, before the sequence header); no other packet has a
// time. Every picture is shown at its own time, each 40 ms after the one before.
TEST_F(MpegPacketTimes, APacketBeginningAtAnIntraPicturesStartCodeTimesThatPicture) {
  const std::string esPath = folder / "video.es";
  platform::media::TestMediaOptions media;
  media.longGops = true;
  const std::string failure =
      platform::media::WriteTestMedia(platform::media::TestMedia::Mpeg2Video, esPath, 2, 160, 120, media);
  if (!failure.empty()) GTEST_SKIP() << failure;
  const std::string bytes = testsupport::ReadBytes(esPath);
  const std::vector<std::uint8_t> es(bytes.begin(), bytes.end());
  const std::vector<EsPicture> pictures = PicturesOf(es);
  ASSERT_GE(pictures.size(), 45u);

  // Where the packets with a time begin: the stream's start, then each later I-picture's start code. An
  // I-picture's time: the pictures coded before it (its group's start in display order) plus its temporal
  // reference, in pictures after the first.
  // Each later I-picture comes right after its group header (8 bytes), which the packet before then ends with.
  std::map<size_t, std::int64_t> timed;
  for (size_t k = 0; k < pictures.size(); ++k) {
    if (!pictures[k].intra) continue;
    const size_t offset = pictures[k].offset;
    if (k > 0) {
      ASSERT_TRUE(offset >= 8 && es[offset - 8] == 0 && es[offset - 7] == 0 && es[offset - 6] == 1 &&
                  es[offset - 5] == 0xB8)
          << "picture " << k;
    }
    timed[k == 0 ? 0 : offset] =
        kFirstTicks + static_cast<std::int64_t>(k + pictures[k].temporalReference) * kPictureTicks;
  }
  ASSERT_GE(timed.size(), 3u);
  std::vector<std::uint8_t> stream;
  for (size_t at = 0; at < es.size();) {
    const auto next = timed.upper_bound(at);
    const size_t size = std::min<size_t>(2048, (next == timed.end() ? es.size() : next->first) - at);
    const auto own = timed.find(at);
    // The clock reference runs at the pack headers' rate from 0.4 s, before every picture's time.
    AppendPacket(stream, es.data() + at, size, own == timed.end() ? -1 : own->second,
                 kFirstTicks - 9000 + static_cast<std::int64_t>(stream.size()) * 90000 / kMuxBytesPerSecond);
    at += size;
  }
  stream.insert(stream.end(), {0, 0, 1, 0xB9});
  const std::string path = folder / "CUT.MPG";
  testsupport::WriteBytes(path, std::string(stream.begin(), stream.end()));

  OpenGraph();
  const std::u16string wide(path.begin(), path.end());
  ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
  ASSERT_EQ(S_OK, video->put_Owner(reinterpret_cast<OAHWND>(window.m_hWnd)));
  ASSERT_EQ(S_OK, video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS));
  ASSERT_EQ(S_OK, video->SetWindowPosition(0, 0, 160, 120));
  ASSERT_EQ(S_OK, control->Run());
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_TRUE(uitest::PumpUntil(
      [&] {
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
          events->FreeEventParams(code, p1, p2);
          if (code == EC_COMPLETE || code == EC_ERRORABORT) return true;
        }
        return false;
      },
      20'000));
  EXPECT_EQ(code, EC_COMPLETE);
  ASSERT_EQ(S_OK, control->Stop());
  video->put_Owner(0);

  std::set<REFERENCE_TIME> expected;
  for (size_t k = 0; k < pictures.size(); ++k) expected.insert(static_cast<REFERENCE_TIME>(k) * 400'000);
  const std::set<REFERENCE_TIME> shown = Times();
  std::string missing, extra;
  for (REFERENCE_TIME t : expected)
    if (!shown.count(t)) missing += " " + std::to_string(t / 10'000) + " ms";
  for (REFERENCE_TIME t : shown)
    if (!expected.count(t)) extra += " " + std::to_string(t / 10'000) + " ms";
  EXPECT_EQ(shown, expected) << "not shown:" << missing << "; shown at no picture's time:" << extra;
}

}  // namespace
