/*
 * Reads bit rates, GOP sizes, first time stamps and audio format from the head of an MPEG system
 * or program stream. ReadMpgFileInfo reads the first pack header for the mux rate, loads up to two
 * seconds at that rate and hands them to ParseMpgFileInfo, which starts again from the same pack
 * header. WalkPacks then gathers the video payload and the first audio frame header in a Walk, and
 * AudioFacts and VideoFacts turn that into numbers. The pack header must come first, because its
 * mux rate sets how far everything else looks.
 */
#include "videolink/record/mpgfileinfo.h"

#include <algorithm>
#include <string>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "videolink/mpeg/mpgdmux.h"
#include "videolink/mpeg/mpgfltr.h"

namespace {

constexpr char kMpgFileInfoUnit[] = "MpgFileInfo";

constexpr BYTE kMpgFileInfoPackId = 0xBA;
constexpr BYTE kMpgFileInfoEndId = 0xB9;
constexpr BYTE kMpgFileInfoSystemHeaderId = 0xBB;
constexpr BYTE kMpgFileInfoPictureCode = 0x00;
constexpr BYTE kMpgFileInfoSequenceHeader = 0xB3;
constexpr BYTE kMpgFileInfoSequenceEnd = 0xB7;
constexpr BYTE kMpgFileInfoGopCode = 0xB8;
// An MPEG-2 pack header takes 14 bytes before any stuffing, an MPEG-1 one 12, so this covers both;
// ReadPackHead looks no further than byte 12.
constexpr size_t kHead = 14;

// Reads four bytes without a length, so the caller has to make sure that they are held.
bool IsStartCode(const BYTE* b, BYTE id) { return b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == id; }
bool IsStartCodePrefix(const BYTE* b) { return b[0] == 0 && b[1] == 0 && b[2] == 1; }
size_t PacketLength16(const BYTE* b) { return (static_cast<size_t>(b[0]) << 8) | b[1]; }

// A 33-bit time stamp of five bytes, in seconds.
double TimeStamp(const BYTE* b) {
  // The 33 bits lie in groups of 3, 8, 7, 8 and 7 with marker bits between them, which the shifts
  // drop. The bytes 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000 ticks, which is 1.0
  // second.
  const unsigned long long pts = (static_cast<unsigned long long>((b[0] >> 1) & 7) << 30) |
                                 (static_cast<unsigned long long>(b[1]) << 22) |
                                 (static_cast<unsigned long long>(b[2] >> 1) << 15) |
                                 (static_cast<unsigned long long>(b[3]) << 7) | (b[4] >> 1);
  return static_cast<double>(pts) / 90000.0;
}

// The kind and mux rate of the first pack header; false when the head is not a pack header.
bool ReadPackHead(const BYTE* head, size_t size, SMpgFileInfo& info) {
  if (size < kHead || !IsStartCode(head, kMpgFileInfoPackId)) {
    KVT_ASSERT(false, kMpgFileInfoUnit);
    return false;
  }
  if ((head[4] >> 4) == 0x2) {
    info.mpeg2 = FALSE;
    // The 22-bit rate sits between two marker bits: the mask drops the upper one, the shift the
    // lower one. It counts units of 50 bytes per second, hence 400 bits; a field of 3528 gives
    // 1411200 bits per second. The largest field still fits a DWORD after the multiplication.
    info.muxRate = ((static_cast<DWORD>(head[11]) + 256u * head[10] + 65536u * (head[9] & 0x7Fu)) >> 1) * 400u;
  } else if ((head[4] >> 6) == 0x1) {
    info.mpeg2 = TRUE;
    // The same 22 bits, here split 8, 8 and 6 over bytes 10 to 12.
    info.muxRate = ((static_cast<DWORD>(head[10]) << 14) | (static_cast<DWORD>(head[11]) << 6) | (head[12] >> 2)) * 400u;
  } else {
    KVT_ASSERT(false, kMpgFileInfoUnit);
    return false;
  }
  return info.muxRate > 0;
}

// The bytes the facts are read from: two seconds at the mux rate.
size_t TwoSeconds(const SMpgFileInfo& info) { return static_cast<size_t>(info.muxRate) * 2 / 8; }

// What the walk over the packs collects.
struct Walk {
  std::string video;
  BYTE audioHeader[4] = {};
  // Bytes of audioHeader filled so far; the header may be spread over several packets.
  size_t audioHeld = 0;
  bool videoTime = false;
  bool audioTime = false;
};

// The payload start of a video or audio packet (`length` bytes from its start code) and its time stamp, when
// it carries one; -1 when the header is invalid or does not fit.
int PayloadStart(const BYTE* packet, size_t length, bool mpeg2, double* time, bool* timed) {
  *timed = false;
  if (mpeg2) {
    if (length < 9) return -1;
    // Byte 8 counts the optional header bytes that follow it, so the payload starts right behind
    // them.
    const size_t start = 9 + static_cast<size_t>(packet[8]);
    if (start > length) return -1;
    if ((packet[7] & 0x80) != 0) {
      // A time stamp takes bytes 9 to 13, so a header that announces one but ends before byte 14
      // is invalid.
      if (start < 14) return -1;
      *time = TimeStamp(packet + 9);
      *timed = true;
    }
    return static_cast<int>(start);
  }
  // An MPEG-1 packet has no header length: stuffing bytes and an optional two-byte buffer size
  // have to be stepped over before the time stamp field can be told by its upper four bits.
  size_t i = 6;
  while (i < length && packet[i] == 0xFF) ++i;
  if (i < length && (packet[i] >> 6) == 1) i += 2;
  if (i >= length) return -1;
  const BYTE b = packet[i];
  size_t start;
  if ((b >> 4) == 0x2) {
    // Five bytes hold a single time stamp; the ten bytes below hold a second one as well, which is
    // not read.
    start = i + 5;
  } else if ((b >> 4) == 0x3) {
    start = i + 10;
  } else if (b == 0x0F) {
    return static_cast<int>(i + 1);
  } else {
    return -1;
  }
  // A start equal to the length passes: the packet then has an empty payload.
  if (start > length) return -1;
  *time = TimeStamp(packet + i);
  *timed = true;
  return static_cast<int>(start);
}

// Walks the packs in data[0, limit): pack headers, system headers and packets, until the end code (an end
// code followed by a pack is stepped over), the limit or bytes that are no system element. False when a
// video or audio packet's header is invalid.
bool WalkPacks(const BYTE* data, size_t limit, const videolink::SystemStreams& streams, SMpgFileInfo& info, Walk& walk) {
  const bool mpeg2 = info.mpeg2 != FALSE;
  size_t p = 0;
  while (p + 4 <= limit) {
    const BYTE* at = data + p;
    if (IsStartCode(at, kMpgFileInfoEndId)) {
      if (p + 8 <= limit && IsStartCode(at + 4, kMpgFileInfoPackId)) {
        p += 4;
        continue;
      }
      break;
    }
    if (IsStartCode(at, kMpgFileInfoPackId)) {
      // The cap of 64 keeps the length within an int, however much data is left.
      const int header = videolink::PackHeaderLength(at, static_cast<int>(std::min<size_t>(limit - p, 64)), mpeg2);
      if (header == 0) break;
      p += static_cast<size_t>(header);
      continue;
    }
    if (!IsStartCodePrefix(at) || at[3] < kMpgFileInfoSystemHeaderId || p + 6 > limit) break;
    const size_t length = 6 + PacketLength16(at + 4);
    // A packet cut off by the limit ends the walk without an error; what was gathered before it
    // still counts.
    if (p + length > limit) break;
    const BYTE id = at[3];
    const bool video = streams.hasVideo && id == streams.videoId;
    // Once four audio bytes are held, later audio packets are skipped whole, their time stamps
    // included.
    const bool audio = streams.hasAudio && id == streams.audioId && walk.audioHeld < sizeof walk.audioHeader;
    if (video || audio) {
      double time = 0.0;
      bool timed = false;
      const int start = PayloadStart(at, length, mpeg2, &time, &timed);
      if (start < 0) return false;
      if (timed && video && !walk.videoTime) {
        info.firstVideoTime = time;
        walk.videoTime = true;
      }
      if (timed && audio && !walk.audioTime) {
        info.firstAudioTime = time;
        walk.audioTime = true;
      }
      const BYTE* payload = at + start;
      const size_t bytes = length - static_cast<size_t>(start);
      if (video) {
        walk.video.append(reinterpret_cast<const char*>(payload), bytes);
      } else {
        // Takes no more than the header still lacks: with 3 bytes held, 1 is copied even from a
        // long payload.
        const size_t take = std::min(bytes, sizeof walk.audioHeader - walk.audioHeld);
        std::copy(payload, payload + take, walk.audioHeader + walk.audioHeld);
        walk.audioHeld += take;
      }
    }
    p += length;
  }
  return true;
}

bool AudioFacts(const Walk& walk, SMpgFileInfo& info) {
  KVT_ASSERT(walk.audioHeld == sizeof walk.audioHeader, kMpgFileInfoUnit);
  if (walk.audioHeld < sizeof walk.audioHeader) return false;
  const BYTE* h = walk.audioHeader;
  // A frame header starts with twelve set bits, so the audio payload has to begin exactly on a
  // frame.
  if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) return false;
  // The layer field counts downwards: 2 stands for Layer II, the layer whose bit rate table is
  // used below.
  if (((h[1] >> 1) & 3) != 2) {
    KVT_ASSERT(false, kMpgFileInfoUnit);
    return false;
  }
  info.audioFrequency = static_cast<DWORD>(videolink::AudioFrequency((h[2] >> 2) & 3));
  info.audioBitRate = static_cast<DWORD>(videolink::Layer2BitRate(h[2] >> 4));
  return true;
}

// The first start code at `from` or later that is one of the two ids, or -1.
int FindEither(const BYTE* data, int size, int from, BYTE first, BYTE second) {
  // Each search resumes on the id byte, past the prefix just found.
  for (int i = videolink::NextStartCode(data, size, from); i >= 0; i = videolink::NextStartCode(data, size, i + 3))
    if (data[i + 3] == first || data[i + 3] == second) return i;
  return -1;
}

// Picture codes in [from, to).
DWORD CountGopPictures(const BYTE* data, int from, int to) {
  DWORD n = 0;
  // Passing `to` as the size keeps the search from running into the next GOP.
  for (int i = videolink::NextStartCode(data, to, from); i >= 0; i = videolink::NextStartCode(data, to, i + 3))
    if (data[i + 3] == kMpgFileInfoPictureCode) ++n;
  return n;
}

bool VideoFacts(const Walk& walk, SMpgFileInfo& info) {
  const BYTE* v = reinterpret_cast<const BYTE*>(walk.video.data());
  if (walk.video.size() > 0x7FFFFFFF) return false;
  const int size = static_cast<int>(walk.video.size());
  // The payload has to open with a sequence header, since the bit rate is taken from fixed offsets
  // in it.
  if (size < 12 || !IsStartCode(v, kMpgFileInfoSequenceHeader)) {
    KVT_ASSERT(false, kMpgFileInfoUnit);
    return false;
  }
  // An 18-bit field in units of 400 bits per second: bytes 2, 206 and 192 give 2048 + 824 + 3 =
  // 2875, which is 1150000.
  info.videoBitRate = ((static_cast<DWORD>(v[8]) << 10) | (static_cast<DWORD>(v[9]) << 2) | (v[10] >> 6)) * 400u;
  const int gop = FindEither(v, size, 0, kMpgFileInfoGopCode, kMpgFileInfoGopCode);
  if (gop < 0) return false;
  // The first GOP has to end within the gathered video; otherwise its count would be too low, and
  // the parse fails instead.
  const int boundary = FindEither(v, size, gop + 4, kMpgFileInfoGopCode, kMpgFileInfoSequenceEnd);
  if (boundary < 0) return false;
  info.picturesFirstGop = CountGopPictures(v, gop + 4, boundary);
  if (v[boundary + 3] == kMpgFileInfoSequenceEnd) {
    info.picturesPerGop = 0;
    return true;
  }
  // The second GOP is counted on its own and must be complete as well.
  const int next = FindEither(v, size, boundary + 4, kMpgFileInfoGopCode, kMpgFileInfoSequenceEnd);
  if (next < 0) return false;
  info.picturesPerGop = CountGopPictures(v, boundary + 4, next);
  return true;
}

}  // namespace

BOOL ParseMpgFileInfo(const BYTE* data, size_t size, SMpgFileInfo& info) {
  info = SMpgFileInfo();
  if (!data || !ReadPackHead(data, size, info)) return FALSE;
  const size_t held = std::min(size, TwoSeconds(info));
  // The walk stops at 1.75 seconds, while the stream check below sees the full two. At 1411200
  // bits per second that is 308700 of 352800 bytes; shorter data lowers both.
  const size_t limit = std::min(held, static_cast<size_t>(static_cast<double>(info.muxRate) * 1.75 / 8.0));
  videolink::SystemStreams streams;
  if (!videolink::CheckSystemStreams(data, static_cast<int>(std::min<size_t>(held, 0x7FFFFFFF)), nullptr, streams) ||
      !streams.hasVideo || !streams.hasAudio)
    return FALSE;
  Walk walk;
  // The payload cannot outgrow the bytes held, so appending does not reallocate.
  walk.video.reserve(held);
  if (!WalkPacks(data, limit, streams, info, walk)) return FALSE;
  // The video facts are left at zero when the audio fails. After FALSE, info may be partly filled.
  return AudioFacts(walk, info) && VideoFacts(walk, info);
}

BOOL ReadMpgFileInfo(const char* path, SMpgFileInfo& info) {
  info = SMpgFileInfo();
  CFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return FALSE;
  try {
    BYTE head[kHead];
    if (file.Read(head, kHead) != kHead || !ReadPackHead(head, kHead, info)) return FALSE;
    const size_t want = static_cast<size_t>(std::min<ULONGLONG>(file.GetLength(), TwoSeconds(info)));
    std::string bytes(want, '\0');
    // Reads from the start again, so the pack header is part of the buffer. Fewer bytes than
    // wanted are no error here: the parse gets the count really read.
    const UINT got = file.ReadAt(0, bytes.data(), static_cast<UINT>(std::min<size_t>(want, 0xFFFFFFFFu)));
    return ParseMpgFileInfo(reinterpret_cast<const BYTE*>(bytes.data()), got, info);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
}
