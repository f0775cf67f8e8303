// The presentation times of MPEG-1/2 pictures that come without one. A program stream gives a time only to
// the first picture that starts in a packet; the decoder then guesses the others from the decoding times it
// holds and the last gap it saw between a picture's presentation and decoding times. After the packet of
// an anchor picture that gap is the distance to the next anchor (three frames with two B-pictures between),
// so the pictures that follow are stamped late and pile onto the next picture that has a time of its own:
// two pictures shown at the same time, each a frame or two off its own. Here each picture instead takes its
// time from its group of pictures: where the group's first picture (temporal reference 0) is shown, plus
// its temporal reference in frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::media {

// Where the pictures of one parsed frame start in its bytes: the offsets of the first byte of its first and its
// last picture start code (the same where it holds one picture), -1 both where it holds none. A program
// stream packet's time belongs to the first picture whose start code's first byte is in the packet.
struct MpegPictureStarts {
  std::ptrdiff_t first = -1;
  std::ptrdiff_t last = -1;
};
MpegPictureStarts FindPictureStarts(const std::uint8_t* data, std::size_t size);

class MpegPictureClock {
 public:
  static constexpr std::int64_t kNone = -1;

  // The length of a frame in nanoseconds (from the stream's frame rate); 0 or less: unknown, and no picture is
  // timed here.
  void SetFrameDuration(std::int64_t nanoseconds);
  // A flush or a new stream: what was learned of the groups no longer applies.
  void Reset();
  // The bytes of one parsed picture (with the sequence and group headers before it, where the stream has
  // them) and the time it came with (kNone: none). Returns the time it is shown at: its own where it has
  // one, else its group's time plus its temporal reference; the time it came with when that is not known (no
  // picture of its group or of the ones before had a time since the reset, no group header came yet, the
  // buffer holds no picture or more than one, or the stream has field pictures or repeated fields, whose
  // timing this does not follow).
  std::int64_t Time(const std::uint8_t* data, std::size_t size, std::int64_t time);

 private:
  std::int64_t m_frame = 0;
  std::int64_t m_groupStart = kNone;  // the time of temporal reference 0 of the current group
  bool m_groupKnown = false;
  int m_pictures = 0;       // pictures of the current group so far
  bool m_inGroup = false;   // a group header came since the last reset
  bool m_fields = false;    // field pictures or repeated fields were seen since the last reset
};

}  // namespace platform::media
