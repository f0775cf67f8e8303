// Parsed MPEG-1/2 pictures come from files: any bytes, cut into pictures anywhere, must be read within each
// buffer, a picture start found is a picture start code inside it, and a time given here is one that came with
// a picture or one not before the stream's start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/media/internal/mpegpictureclock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  platform::media::MpegPictureClock clock;
  clock.SetFrameDuration(static_cast<std::int64_t>(data[0] % 4) * 20'000'000 - 20'000'000);  // unknown, 20, 40 ms
  size_t at = 1;
  std::int64_t next = 500'000'000;
  while (at < size) {
    // Each buffer: a control byte (its length in the low bits, whether it has a time, a flush), then bytes.
    const std::uint8_t control = data[at++];
    const size_t length = std::min<size_t>(size - at, static_cast<size_t>(control & 0x1F) * 8 + (control & 0x1F));
    if (control & 0x80) clock.Reset();
    // The buffer is copied so that a read past its end is caught by the sanitizer.
    std::vector<std::uint8_t> buffer(data + at, data + at + length);
    at += length;
    const std::int64_t given = control & 0x40 ? next : platform::media::MpegPictureClock::kNone;
    next += 40'000'000;
    const platform::media::MpegPictureStarts starts =
        platform::media::FindPictureStarts(buffer.empty() ? nullptr : buffer.data(), buffer.size());
    if ((starts.first < 0) != (starts.last < 0) || starts.first > starts.last) std::abort();
    for (const std::ptrdiff_t start : {starts.first, starts.last})
      if (start >= 0 && (static_cast<size_t>(start) + 4 > buffer.size() ||
                         std::memcmp(buffer.data() + start, "\0\0\1\0", 4) != 0))
        std::abort();
    const std::int64_t time = clock.Time(buffer.empty() ? nullptr : buffer.data(), buffer.size(), given);
    if (given >= 0 && time != given) std::abort();
    if (time < 0 && time != platform::media::MpegPictureClock::kNone) std::abort();
  }
  return 0;
}
