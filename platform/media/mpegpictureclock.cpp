// The times of MPEG-1/2 pictures from their groups of pictures.
#include "platform/media/internal/mpegpictureclock.h"

namespace platform::media {
namespace {

// Start codes (after the prefix 00 00 01).
constexpr std::uint8_t kPictureCode = 0x00;
constexpr std::uint8_t kGroupCode = 0xB8;
constexpr std::uint8_t kExtensionCode = 0xB5;
constexpr std::uint8_t kPictureCodingExtension = 8;  // the extension's identifier (its first four bits)
constexpr std::uint8_t kFramePicture = 3;             // picture_structure

struct Headers {
  bool group = false;
  int pictures = 0;
  int temporalReference = 0;  // of the first picture
  bool fields = false;        // a field picture or a repeated field
  std::ptrdiff_t first = -1;  // where the first and the last picture start code start
  std::ptrdiff_t last = -1;
};

// The headers in the bytes; a header cut short by the end of the buffer counts as absent.
Headers Scan(const std::uint8_t* data, std::size_t size) {
  Headers found;
  bool afterPicture = false;  // the next picture coding extension belongs to the picture just seen
  for (std::size_t i = 0; i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const std::uint8_t code = data[i + 3];
    const std::size_t rest = size - (i + 4);  // bytes after the start code
    if (code == kGroupCode) {
      found.group = true;
      afterPicture = false;
    } else if (code == kPictureCode && rest >= 2) {
      if (found.pictures++ == 0) {
        found.temporalReference = (data[i + 4] << 2) | (data[i + 5] >> 6);
        found.first = static_cast<std::ptrdiff_t>(i);
      }
      found.last = static_cast<std::ptrdiff_t>(i);
      afterPicture = true;
    } else if (code == kExtensionCode && rest >= 4 && afterPicture && (data[i + 4] >> 4) == kPictureCodingExtension) {
      const bool repeatFirstField = (data[i + 7] >> 1) & 1;
      if ((data[i + 6] & 3) != kFramePicture || repeatFirstField) found.fields = true;
      afterPicture = false;
    } else {
      afterPicture = false;  // the picture coding extension comes right after its picture's header
    }
    i += 2;
  }
  return found;
}

}  // namespace

MpegPictureStarts FindPictureStarts(const std::uint8_t* data, std::size_t size) {
  const Headers headers = data ? Scan(data, size) : Headers{};
  return {headers.first, headers.last};
}

void MpegPictureClock::SetFrameDuration(std::int64_t nanoseconds) { m_frame = nanoseconds > 0 ? nanoseconds : 0; }

void MpegPictureClock::Reset() {
  m_groupKnown = false;
  m_groupStart = kNone;
  m_pictures = 0;
  m_inGroup = false;
  m_fields = false;
}

std::int64_t MpegPictureClock::Time(const std::uint8_t* data, std::size_t size, std::int64_t time) {
  const Headers headers = data ? Scan(data, size) : Headers{};
  m_fields = m_fields || headers.fields;
  if (headers.group) {
    // The next group starts where the last one's pictures end.
    if (m_groupKnown && m_inGroup && m_pictures > 0) m_groupStart += m_pictures * m_frame;
    else m_groupKnown = false;
    m_pictures = 0;
    m_inGroup = true;
  }
  m_pictures += headers.pictures;
  // Without group headers the temporal references run on past a group (and wrap): no group gives the times.
  if (headers.pictures != 1 || m_frame <= 0 || m_fields || !m_inGroup) return time;
  const std::int64_t offset = static_cast<std::int64_t>(headers.temporalReference) * m_frame;
  if (time >= 0) {
    m_groupStart = time - offset;
    m_groupKnown = true;
    return time;
  }
  if (!m_groupKnown || m_groupStart + offset < 0) return time;
  return m_groupStart + offset;
}

}  // namespace platform::media
