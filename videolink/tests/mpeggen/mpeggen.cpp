/*
 * Builds MPEG-1 or MPEG-2 program streams in memory and records where the GOPs and audio frames
 * land in them. Generate makes or parses a video and an audio elementary stream, each with a list
 * of time-stamped units, and Muxer interleaves them into packs by comparing those stamps with the
 * pack clock. Generate then walks the finished packets to turn elementary offsets into file
 * offsets, so header sizes written by Muxer and skipped by that walk must agree. WriteMpx writes a
 * frame index from the same result, and FuzzSeeds calls Generate with four option sets.
 */
#include "mpeggen/mpeggen.h"

#include <cmath>
#include <fstream>

#include "commons/datetime.h"
#include "videolink/mpeg/dvfrmidx.h"

namespace mpeggen {
namespace {

// Size of a pack in bytes. The pack clock, the payload sizes and the closing padding are all
// computed from it.
constexpr int kPack = 2324;

void Append(std::string& s, std::initializer_list<int> bytes) {
  for (int b : bytes) s.push_back(static_cast<char>(b & 0xFF));
}

// A 33-bit 90 kHz count in the five-byte form, with the given top nibble.
void AppendStamp(std::string& s, int nibble, double seconds) {
  // Masking to 33 bits also wraps a negative time, as when a decode stamp falls before zero. One
  // second is 90000 ticks, which with nibble 2 gives 21 00 05 BF 21: the bits split 3, 8, 7, 8, 7,
  // with a marker bit 1 ending the first, third and fifth bytes.
  const long long c = static_cast<long long>(std::llround(seconds * 90000.0)) & ((1LL << 33) - 1);
  Append(s, {(nibble << 4) | static_cast<int>(((c >> 30) & 7) << 1) | 1, static_cast<int>(c >> 22),
             static_cast<int>(((c >> 15) & 0x7F) << 1) | 1, static_cast<int>(c >> 7),
             static_cast<int>((c & 0x7F) << 1) | 1});
}

// Stores the low 28 bits, seven to a byte, lowest first. The set high bit keeps every byte
// nonzero, so an index can't form a start code. Index 200 becomes C8 81 80 80.
void AppendIndex(std::string& s, unsigned index) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(0x80 | ((index >> (7 * i)) & 0x7F)));
}

struct Unit {
  long long offset;  // in the elementary stream
  double stamp;      // the time stamp of a packet in which it begins
  bool split;        // its start code is split between two packets
};

// An elementary stream and how far the muxer has sent it. The units must be in ascending offset
// order, because nextUnit only moves forward.
struct Elementary {
  std::string bytes;
  std::vector<Unit> units;
  size_t sent = 0;     // bytes sent
  size_t nextUnit = 0; // first unit not yet begun in a packet
};

// The numbers are the picture coding types of the MPEG picture header; any other letter gives 0.
int PictureType(char c) { return c == 'I' ? 1 : c == 'P' ? 2 : c == 'B' ? 3 : c == 'D' ? 4 : 0; }

// Cuts the two elementary streams into packs of kPack bytes and appends them to the output stream.
// It holds references to the options and the output, so both must outlive it.
class Muxer {
 public:
  Muxer(const Options& o, Stream& out) : m_o(o), m_out(out) {}

  void Run(Elementary& video, Elementary& audio) {
    long long pack = 0;
    while (video.sent < video.bytes.size() || audio.sent < audio.bytes.size()) {
      // muxRate is in bytes per second, so the clock is the time at which this pack's first byte
      // arrives. At 30000, pack 10 has 23240 / 30000 = 0.775 s.
      const double scr = static_cast<double>(pack) * kPack / m_o.muxRate;
      std::string p = PackHeader(scr);
      if (pack == 0) {
        if (m_o.packetBeforeSystemHeader) Padding(p, 20);
        SystemHeader(p);
      }
      const size_t limit = kPack;
      // With a value of 3, packs 4, 8 and 12 carry private data, leaving three other packs between
      // them. Pack 0 is exempt, since it holds the system header.
      if (m_o.privateStream2Every > 0 && pack > 0 && pack % (m_o.privateStream2Every + 1) == 0) {
        Private2(p, static_cast<int>(limit - p.size()));
      } else {
        Elementary* next = Choose(video, audio, scr);
        if (next == nullptr) {
          // Nothing is due yet, so the pack is filled with padding. The pack count still rises,
          // and the clock with it, until a unit comes within the lead. The 6 is the padding
          // packet's own start code and length.
          Padding(p, static_cast<int>(limit - p.size()) - 6);
        } else {
          const bool isVideo = next == &video;
          Packet(p, *next, isVideo ? 0xE0 : 0xC0, isVideo, static_cast<int>(limit - p.size()));
          // The flag stays set through a private pack, which doesn't call Choose, and takes effect
          // at the next choice.
          if (isVideo && m_splitPending) m_forceAudio = true;
        }
      }
      m_out.bytes += p;
      ++pack;
    }
    if (m_o.endCode) {
      // The last pack ends with the end code: a pack with a padding packet and the end code.
      const double scr = static_cast<double>(pack) * kPack / m_o.muxRate;
      std::string p = PackHeader(scr);
      // Leaves room for the padding packet's 6 leading bytes and the 4 of the end code. After a
      // 12-byte MPEG-1 pack header the filler is 2302 bytes, and the pack is again 2324.
      Padding(p, kPack - static_cast<int>(p.size()) - 6 - 4);
      Append(p, {0, 0, 1, 0xB9});
      m_out.bytes += p;
    }
  }

 private:
  // Picks the stream whose current unit has the earlier stamp, video on a tie. Returns null when
  // both are used up or the earlier one is more than the lead ahead of the pack clock.
  Elementary* Choose(Elementary& video, Elementary& audio, double scr) {
    auto due = [&](Elementary& e) -> double {
      // A finished stream gets a time beyond any real one, so it loses every comparison.
      if (e.sent >= e.bytes.size()) return 1e300;
      // The time of the unit whose bytes go next.
      size_t u = e.nextUnit > 0 ? e.nextUnit - 1 : 0;
      return e.units.empty() ? 0.0 : e.units[u].stamp;
    };
    const double v = due(video), a = due(audio);
    if (m_forceAudio) {
      // After a split start code another stream comes first: audio when it is due, else padding.
      m_forceAudio = false;
      return a <= scr + m_o.lead ? &audio : nullptr;
    }
    Elementary* e = v <= a ? &video : &audio;
    const double t = v <= a ? v : a;
    if (t >= 1e299) return nullptr;
    if (t > scr + m_o.lead) return nullptr;
    return e;
  }

  std::string PackHeader(double scr) {
    std::string p;
    Append(p, {0, 0, 1, 0xBA});
    // The header counts the rate in units of 50 bytes per second: 30000 becomes 600.
    const int mux = m_o.muxRate / 50;
    // The MPEG-1 header is 12 bytes long; the MPEG-2 one is 14 plus up to 7 stuffing bytes.
    // mapOffsets in Generate skips pack headers by these same lengths.
    if (!m_o.mpeg2) {
      AppendStamp(p, 2, scr);
      Append(p, {0x80 | (mux >> 15), mux >> 7, ((mux & 0x7F) << 1) | 1});
    } else {
      const long long c = static_cast<long long>(std::llround(scr * 90000.0)) & ((1LL << 33) - 1);
      Append(p, {0x44 | static_cast<int>(((c >> 30) & 7) << 3) | static_cast<int>((c >> 28) & 3),
                 static_cast<int>(c >> 20), static_cast<int>(((c >> 15) & 0x1F) << 3) | 4 | static_cast<int>((c >> 13) & 3),
                 static_cast<int>(c >> 5), static_cast<int>((c & 0x1F) << 3) | 4, 1});
      Append(p, {mux >> 14, mux >> 6, ((mux & 0x3F) << 2) | 3, 0xF8 | (m_o.packStuffing & 7)});
      for (int i = 0; i < (m_o.packStuffing & 7); ++i) p.push_back(static_cast<char>(0xFF));
    }
    return p;
  }

  void SystemHeader(std::string& p) {
    const int rb = m_o.muxRate / 50;
    Append(p, {0, 0, 1, 0xBB, 0, 12, 0x80 | (rb >> 15), rb >> 7, ((rb & 0x7F) << 1) | 1, 0x04, 0xE1, 0xFF,
               0xE0, 0xE0, 0xE8, 0xC0, 0xC0, 0x20});
  }

  // Writes payload filler bytes after a 6-byte start, so the packet takes payload + 6 bytes. A
  // negative count is treated as zero.
  void Padding(std::string& p, int payload) {
    if (payload < 0) payload = 0;
    Append(p, {0, 0, 1, 0xBE, payload >> 8, payload & 0xFF});
    p.append(static_cast<size_t>(payload), static_cast<char>(0xFF));
  }

  // Here total includes the 6 bytes of start code and length. This stream id has no packet header,
  // so the body follows the length directly.
  void Private2(std::string& p, int total) {
    const int payload = total - 6;
    Append(p, {0, 0, 1, 0xBF, payload >> 8, payload & 0xFF});
    // Bytes that would read as a time stamp and a start code if the packet had a header.
    std::string body;
    AppendStamp(body, 2, 1234.0);
    Append(body, {0, 0, 1, 0xB3});
    while (static_cast<int>(body.size()) < payload) body.push_back(0x55);
    p += body.substr(0, static_cast<size_t>(payload));
  }

  // Writes one packet of the given stream, filling the remaining total bytes of the pack exactly.
  // The header's size depends on whether a unit begins in the payload, which in turn depends on
  // the header's size, so the longer stamped form is tried first.
  void Packet(std::string& p, Elementary& e, int id, bool isVideo, int total) {
    // Header forms: time stamp or none; the payload is what remains of the pack.
    auto headerLength = [&](bool stamped) {
      // Two bytes of buffer size field, then 10 for two stamps, 5 for one, or a single byte for
      // none.
      if (!m_o.mpeg2) return 2 + (stamped ? ((isVideo && m_o.ptsAndDts) ? 10 : 5) : 1);
      // Flags value 1 keeps its five bytes even without a stamp. These lengths must match what the
      // MPEG-2 branch below writes, or the packet length would be wrong.
      if (!stamped) return 3 + (isVideo && (m_o.videoPtsFlags == 1) ? 5 : 0);
      const int flags = isVideo ? m_o.videoPtsFlags : 2;
      return 3 + (flags == 3 ? 10 : flags == 2 || flags == 1 ? 5 : 0);
    };
    const size_t left = e.bytes.size() - e.sent;
    // Payload as large as the pack allows, then cut at a split point.
    int header = headerLength(true);
    // In an MPEG-1 pack with no system header, 2312 bytes remain, so a header with one stamp
    // leaves 2312 - 6 - 7 = 2299 for the payload.
    size_t payload = static_cast<size_t>(total - 6 - header);
    if (payload > left) payload = left;
    m_splitPending = false;
    if (isVideo && m_o.splitStartCodes) {
      for (size_t u = e.nextUnit; u < e.units.size(); ++u) {
        // Cutting two bytes into the unit leaves 00 00 at the end of this packet and the rest of
        // the start code for the next packet of this stream.
        const size_t splitAt = static_cast<size_t>(e.units[u].offset) + 2;
        if (splitAt <= e.sent) continue;
        if (splitAt - e.sent <= payload && e.units[u].split) {
          payload = splitAt - e.sent;
          m_splitPending = true;
        }
        // Only the nearest coming unit is considered; a later one gets its turn in a later packet.
        break;
      }
    }
    // The time stamp of the first unit that begins in the payload.
    size_t first = e.nextUnit;
    bool stamped = first < e.units.size() && static_cast<size_t>(e.units[first].offset) < e.sent + payload;
    if (!stamped) {
      // In MPEG-1 a header with one stamp shrinks from 7 bytes to 3 without it, which frees four
      // bytes.
      header = headerLength(false);
      // The payload may grow by the bytes saved, unless it was cut at a split.
      if (!m_splitPending) {
        payload = static_cast<size_t>(total - 6 - header);
        if (payload > left) payload = left;
        stamped = first < e.units.size() && static_cast<size_t>(e.units[first].offset) < e.sent + payload;
        if (stamped) {
          header = headerLength(true);
          payload = static_cast<size_t>(total - 6 - header);
          if (payload > left) payload = left;
        }
      }
    }
    // What the payload leaves of the pack: a padding packet, or header stuffing when too little for one.
    int stuffing = total - 6 - header - static_cast<int>(payload);
    std::string tail;
    // A padding packet takes 6 bytes before its filler, so 7 left over is the least that gives one
    // with any content. One to six bytes go into the header as FF instead. Either way the pack
    // keeps its full size.
    if (stuffing >= 7) {
      Padding(tail, stuffing - 6);
      stuffing = 0;
    }
    const int length = header + stuffing + static_cast<int>(payload);
    Append(p, {0, 0, 1, id, length >> 8, length & 0xFF});
    const double stamp = stamped ? e.units[first].stamp : 0.0;
    if (!m_o.mpeg2) {
      // In MPEG-1 the stuffing comes before the buffer size field, and mapOffsets skips FF bytes
      // at that place.
      for (int i = 0; i < stuffing; ++i) p.push_back(static_cast<char>(0xFF));
      Append(p, {0x40 | 0x20, 0x2E});  // buffer size field
      if (!stamped) {
        Append(p, {0x0F});
      } else if (isVideo && m_o.ptsAndDts) {
        AppendStamp(p, 3, stamp);
        // The decode stamp is one picture period before the presentation stamp: 0.04 s, or 3600
        // ticks, at 25 pictures per second.
        AppendStamp(p, 1, stamp - 1.0 / m_out.frameRate);
      } else {
        AppendStamp(p, 2, stamp);
      }
    } else {
      // Audio with a stamp uses the plain one-stamp form whatever the video option says. The
      // choice mirrors headerLength.
      const int flags = stamped ? (isVideo ? m_o.videoPtsFlags : 2) : (isVideo && m_o.videoPtsFlags == 1 ? 1 : 0);
      // This field counts the header bytes after the three fixed ones, stuffing included; a reader
      // adds it to find the payload.
      const int dataLength = header - 3 + stuffing;
      Append(p, {0x81, flags << 6, dataLength});
      if (flags == 3) {
        AppendStamp(p, 3, stamp);
        AppendStamp(p, 1, stamp - 1.0 / m_out.frameRate);
      } else if (flags == 2) {
        AppendStamp(p, 2, stamp);
      } else if (flags == 1) {
        AppendStamp(p, 2, stamp);  // forbidden form: bytes present, no time stamp meant
      }
      for (int i = 0; i < stuffing; ++i) p.push_back(static_cast<char>(0xFF));
    }
    p += e.bytes.substr(e.sent, payload);
    // Afterwards nextUnit is the first unit with no byte sent, so Choose can take the one before
    // it as the unit in progress.
    e.sent += payload;
    while (e.nextUnit < e.units.size() && static_cast<size_t>(e.units[e.nextUnit].offset) < e.sent) ++e.nextUnit;
    p += tail;
  }

  const Options& m_o;
  Stream& m_out;
  // Set by Packet when it cut the payload inside a start code, and read by Run straight after.
  bool m_splitPending = false;
  // Set by Run and cleared by the next Choose, so it affects one choice only.
  bool m_forceAudio = false;
};

// Units of a real video stream: a GOP at each sequence header, a unit at each picture.
void RealVideo(const Options& o, double fps, Elementary& video, Stream& out) {
  // Offsets found below refer to this copy, which may be longer than the input because of added
  // headers.
  video.bytes = WithSequenceHeaders(o.videoStream);
  const std::string& b = video.bytes;
  int j = -1;
  long long pendingHeader = -1;
  // The bound of six bytes keeps the picture type at i + 5 readable.
  for (size_t i = 0; i + 6 <= b.size(); ++i) {
    if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
    const unsigned char code = static_cast<unsigned char>(b[i + 3]);
    if (code == 0xB3) {
      pendingHeader = static_cast<long long>(i);
    } else if (code == 0x00) {
      ++j;
      const int type = (static_cast<unsigned char>(b[i + 5]) >> 3) & 7;
      // Here j counts pictures in stream order. B pictures follow the reference shown after them,
      // so they are moved back by 3, the distance with two B pictures between references: P, B, B
      // at 3, 4, 5 get the times 3, 1, 2 in picture periods.
      const double stamp = o.start + (j - (type == 3 ? 3 : 0)) / fps;
      // The first picture after a sequence header begins its unit at that header, so the packet in
      // which the header starts carries the picture's stamp.
      const long long offset = pendingHeader >= 0 ? pendingHeader : static_cast<long long>(i);
      if (pendingHeader >= 0) out.gops.push_back({pendingHeader, j, j / fps, static_cast<long long>(i) + 8});
      pendingHeader = -1;
      video.units.push_back({offset, stamp, false});
    }
  }
  out.pictures = j + 1;
}

// Units of a real MPEG audio stream: a frame at each header like the first one (padding bit aside), stepped
// by the frame length the header gives.
void RealAudio(const Options& o, Elementary& audio, Stream& out) {
  audio.bytes = o.audioStream;
  const std::string& b = audio.bytes;
  static const int kRates[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
  static const int kFrequencies[] = {44100, 48000, 32000, 0};
  size_t i = 0;
  for (int k = 0; i + 4 <= b.size(); ++k) {
    const unsigned char h2 = static_cast<unsigned char>(b[i + 2]);
    const int rate = kRates[h2 >> 4] * 1000;
    const int frequency = kFrequencies[(h2 >> 2) & 3];
    // The walk stops at the first position that isn't a usable header. The zero entries of the
    // tables end it here too, before any division by the frequency.
    if (static_cast<unsigned char>(b[i]) != 0xFF || rate == 0 || frequency == 0) break;
    const double duration = 1152.0 / frequency;
    audio.units.push_back({static_cast<long long>(i), o.start + k * duration, false});
    // This time counts from zero, while the unit's stamp above includes the start offset.
    out.audioFrames.push_back({static_cast<long long>(i), k * duration});
    // At 192 kbit/s and 44100 Hz a frame is 144 * 192000 / 44100 = 626 bytes, or 627 with the
    // padding bit.
    i += static_cast<size_t>(144 * rate / frequency + ((h2 >> 1) & 1));
  }
}

}  // namespace

// Codes outside 1 to 8 give -1, and callers replace a rate that isn't positive with 25.
double FrameRateOf(int code) {
  static const double kRates[] = {-1.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0};
  return code >= 1 && code <= 8 ? kRates[code] : -1.0;
}

// Copies the stream and puts its first sequence header, with extensions, before each GOP header
// that has none directly ahead. With no sequence header in the input, the copy equals the input.
std::string WithSequenceHeaders(const std::string& in) {
  // The lengths are given because the literals contain zero bytes, which would otherwise end the
  // strings at once.
  const std::string seq("\0\0\1\xB3", 4), gop("\0\0\1\xB8", 4);
  const size_t first = in.find(seq);
  std::string header;
  if (first != std::string::npos) {
    size_t end = in.find(std::string("\0\0\1", 3), first + 4);
    // A sequence extension (MPEG-2) belongs to the header.
    while (end != std::string::npos && end + 3 < in.size() && static_cast<unsigned char>(in[end + 3]) == 0xB5)
      end = in.find(std::string("\0\0\1", 3), end + 4);
    header = in.substr(first, end == std::string::npos ? std::string::npos : end - first);
  }
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const size_t next = in.find(gop, i);
    const size_t stop = next == std::string::npos ? in.size() : next;
    out.append(in, i, stop - i);
    if (next == std::string::npos) break;
    // Looks at the last start code copied so far. If it is a sequence header or its extension, the
    // GOP already has one.
    const size_t before = out.rfind(std::string("\0\0\1", 3));
    const bool hasHeader = before != std::string::npos && (static_cast<unsigned char>(out[before + 3]) == 0xB3 ||
                                                           static_cast<unsigned char>(out[before + 3]) == 0xB5);
    if (!hasHeader) out += header;
    out += gop;
    i = next + 4;
  }
  return out;
}

// Makes the streams, multiplexes them, then maps the recorded offsets to the file. The order
// matters: mapping needs the finished bytes, and the cut must come after mapping.
Stream Generate(const Options& o) {
  Stream out;
  out.frameRate = FrameRateOf(o.frameRateCode);
  const double fps = out.frameRate > 0 ? out.frameRate : 25.0;

  // Video: per GOP a sequence header (with the MPEG-2 extension), a GOP header and the pictures.
  Elementary video;
  if (!o.videoStream.empty()) {
    RealVideo(o, fps, video, out);
  } else {
  // Each picture is filled up to its share of the bit rate: 100000 bit/s at 25 pictures per second
  // gives 500 bytes.
  const int pictureBytes = static_cast<int>(o.videoBitRate / 8 / fps);
  int first = 0;  // the GOP's first picture
  for (int gop = 0; gop < o.gops; ++gop) {
    const std::string& pattern = gop == 0 && !o.firstGopPattern.empty() ? o.firstGopPattern : o.gopPattern;
    const int g = static_cast<int>(pattern.size());
    const long long header = static_cast<long long>(video.bytes.size());
    long long pictureEnd = -1;
    // The sequence header counts the bit rate in units of 400 bit/s, written as 8, 8 and 2 bits.
    // 100000 bit/s is 250, giving 00, 3E and the top two bits 10.
    const int bits = o.videoBitRate / 400;
    Append(video.bytes, {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x30 | (o.frameRateCode & 0x0F), bits >> 10, (bits >> 2) & 0xFF,
                         ((bits & 3) << 6) | 0x20 | 0x1F, 0xF8});
    if (o.mpeg2) Append(video.bytes, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
    Append(video.bytes, {0, 0, 1, 0xB8, 0x08, 0x00, 0x08, 0x00});
    for (int i = 0; i < g; ++i) {
      const int j = first + i;
      const long long offset = static_cast<long long>(video.bytes.size());
      // The end of the picture header's eight bytes, start code included, not the end of the
      // picture's data.
      if (i == 0) pictureEnd = offset + 8;
      const int type = PictureType(pattern[static_cast<size_t>(i)]);
      const bool bidirectional = type == 3;
      // The packet stamp of a packet whose first picture this is; a GOP's first packet starts at its header.
      const double stamp = o.start + (j - (bidirectional ? 3 : 0)) / fps;
      video.units.push_back({i == 0 ? header : offset, stamp, o.splitStartCodes});
      // When start codes are to be split, the GOP's first picture is also a unit of its own, so
      // both its code and the sequence header's get cut.
      if (i == 0 && o.splitStartCodes) video.units.push_back({offset, stamp, true});
      Append(video.bytes, {0, 0, 1, 0x00, (i >> 2) & 0xFF, ((i & 3) << 6) | (type << 3) | 7, 0xFF, 0xF8});
      // The first slice's start code, as every coded picture has one (readers that probe the stream look
      // for slices), then filler up to the index.
      Append(video.bytes, {0, 0, 1, 0x01});
      while (video.bytes.size() < static_cast<size_t>(offset + 16)) video.bytes.push_back(0x55);
      // The index lies at bytes 16 to 19 of the picture and holds the GOP's number, the same in
      // every picture of that GOP.
      AppendIndex(video.bytes, static_cast<unsigned>(gop));
      while (video.bytes.size() < static_cast<size_t>(offset + pictureBytes)) video.bytes.push_back(0x55);
    }
    // The offsets are still positions in the elementary stream; mapOffsets replaces them after
    // multiplexing.
    out.gops.push_back({header, first, first / fps, pictureEnd});
    first += g;
  }
  out.pictures = first;
  }
  if (o.sequenceEnd && (video.bytes.size() < 4 || video.bytes.compare(video.bytes.size() - 4, 4, std::string("\0\0\1\xB7", 4)) != 0))
    Append(video.bytes, {0, 0, 1, 0xB7});
  // The unit offsets of one GOP's first picture coincide with its header when not split: keep them ordered.
  std::vector<Unit> units;
  // Keeps a unit only if it starts after the last one kept, which gives the strictly rising
  // offsets the muxer needs.
  for (const Unit& u : video.units)
    if (units.empty() || u.offset > units.back().offset) units.push_back(u);
  video.units = units;

  Elementary audio;
  if (!o.audioStream.empty()) {
    RealAudio(o, audio, out);
  } else if (o.audio) {
    static const int kRates[] = {0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000,
                                 256000, 320000, 384000, 0};
    static const int kFrequencies[] = {44100, 48000, 32000, 48000};
    const int rate = kRates[o.audioBitRateIndex & 15];
    const int frequency = kFrequencies[o.audioFrequencyIndex & 3];
    const double duration = 1152.0 / frequency;
    const double seconds = out.pictures / fps;
    // Rounded down, so the audio doesn't outlast the video: one second at 44100 Hz holds 38 frames
    // of 26.12 ms.
    const int frames = static_cast<int>(seconds / duration);
    // A rate index whose table entry is 0 keeps its value in the frame header, but the frame size
    // is worked out for 192000 bit/s.
    const int base = 144 * (rate > 0 ? rate : 192000) / frequency;
    for (int k = 0; k < frames; ++k) {
      const long long offset = static_cast<long long>(audio.bytes.size());
      const int padding = o.togglePadding ? (k & 1) : 0;
      Append(audio.bytes, {0xFF, 0xFD, ((o.audioBitRateIndex & 15) << 4) | ((o.audioFrequencyIndex & 3) << 2) | (padding << 1), 0x44});
      AppendIndex(audio.bytes, static_cast<unsigned>(k));
      while (audio.bytes.size() < static_cast<size_t>(offset + base + padding)) audio.bytes.push_back(0x55);
      audio.units.push_back({offset, o.start + k * duration, false});
      out.audioFrames.push_back({offset, k * duration});
    }
  }

  out.videoEs = video.bytes;
  out.audioEs = audio.bytes;
  Muxer muxer(o, out);
  // File offsets of the headers and frames: found again in the multiplexed bytes below.
  muxer.Run(video, audio);

  // Map elementary-stream offsets to file offsets by walking the packets.
  auto mapOffsets = [&](int id, std::vector<long long>& es) {
    // Entries not reached by the walk stay -1. The offsets in es must be ascending, since next
    // never goes back.
    std::vector<long long> file(es.size(), -1);
    long long esPos = 0;
    size_t next = 0;
    size_t at = 0;
    const std::string& b = out.bytes;
    while (at + 6 <= b.size() && next < es.size()) {
      const unsigned char code = static_cast<unsigned char>(b[at + 3]);
      if (code == 0xBA) {
        at += o.mpeg2 ? 14 + (static_cast<unsigned char>(b[at + 13]) & 7) : 12;
        continue;
      }
      if (code == 0xB9) break;
      // Packets of other streams are stepped over by their length, so start codes inside a private
      // packet's body aren't taken for packets.
      const size_t length = (static_cast<unsigned char>(b[at + 4]) << 8) | static_cast<unsigned char>(b[at + 5]);
      if (code == id) {
        size_t h = at + 6;
        if (o.mpeg2) {
          h += 3 + static_cast<unsigned char>(b[at + 8]);
        } else {
          while (static_cast<unsigned char>(b[h]) == 0xFF) ++h;
          if ((static_cast<unsigned char>(b[h]) & 0xC0) == 0x40) h += 2;
          const int nibble = static_cast<unsigned char>(b[h]) >> 4;
          h += nibble == 2 ? 5 : nibble == 3 ? 10 : 1;
        }
        const size_t end = at + 6 + length;
        const long long size = static_cast<long long>(end - h);
        while (next < es.size() && es[next] < esPos + size) {
          // If this payload starts at file position 5000 and holds the stream from byte 4000 on,
          // stream offset 4100 maps to 5100.
          file[next] = static_cast<long long>(h) + (es[next] - esPos);
          ++next;
        }
        esPos += size;
      }
      at += 6 + length;
    }
    es = file;
  };
  std::vector<long long> gopOffsets;
  for (const Gop& gop : out.gops) {
    gopOffsets.push_back(gop.offset);
    // The last byte of the picture header is mapped, not the position after it, because that
    // position may already belong to the next packet. The 1 is added back after mapping.
    gopOffsets.push_back(gop.pictureEnd - 1);
  }
  mapOffsets(0xE0, gopOffsets);
  for (size_t i = 0; i < out.gops.size(); ++i) {
    out.gops[i].offset = gopOffsets[2 * i];
    out.gops[i].pictureEnd = gopOffsets[2 * i + 1] + 1;
  }
  std::vector<long long> frameOffsets;
  for (const AudioFrame& f : out.audioFrames) frameOffsets.push_back(f.offset);
  mapOffsets(0xC0, frameOffsets);
  for (size_t i = 0; i < out.audioFrames.size(); ++i) out.audioFrames[i].offset = frameOffsets[i];

  // Cutting comes last, so the recorded offsets and counts describe the whole stream and may lie
  // beyond the cut. A negative cutAt, or one past the end, leaves the bytes as they are.
  if (o.cutAt >= 0 && static_cast<size_t>(o.cutAt) < out.bytes.size()) out.bytes.resize(static_cast<size_t>(o.cutAt));
  return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// Writes an index entry for every gopsPerEntry-th GOP, counting values below 1 as 1. With
// 15-picture GOPs and a step of 2, the entries are for frames 0, 30, 60 and so on. The first is
// marked as the beginning of a section, and endEntry adds the last picture as its end.
bool WriteMpx(const std::string& path, const Stream& stream, int gopsPerEntry, bool endEntry, double baseSeconds) {
  CDvFrameIndexFile index;
  const double fps = stream.frameRate > 0 ? stream.frameRate : 25.0;
  if (!index.Create(fps, path.c_str())) return false;
  const CSDateTime base = CSDateTime(2024, 3, 1, 8, 0, 0, 0) + CSTimeSpan(baseSeconds);
  for (size_t i = 0; i < stream.gops.size(); i += static_cast<size_t>(gopsPerEntry > 0 ? gopsPerEntry : 1)) {
    const int frame = stream.gops[i].frame;
    index.AppendFrame(frame, base + CSTimeSpan(frame / fps), i == 0 ? DVSECT_BEGIN : DVSECT_INSIDE);
  }
  if (endEntry && stream.pictures > 0)
    index.AppendFrame(stream.pictures - 1, base + CSTimeSpan((stream.pictures - 1) / fps), DVSECT_END);
  return index.Close() != 0;
}

// Returns named sample streams, kept small by three GOPs and low bit rates. Each later set of
// options starts as a copy of an earlier one, so a change to the first carries over to all.
std::vector<std::pair<std::string, std::string>> FuzzSeeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  Options small;
  small.gops = 3;
  small.muxRate = 30000;
  small.videoBitRate = 100000;
  small.audioBitRateIndex = 1;  // 32 kbit/s
  seeds.emplace_back("mpeg1", Generate(small).bytes);
  Options mpeg2 = small;
  mpeg2.mpeg2 = true;
  mpeg2.packStuffing = 3;
  mpeg2.videoPtsFlags = 3;
  mpeg2.gopPattern = "IBBPBBPBBPBBPBB";
  seeds.emplace_back("mpeg2", Generate(mpeg2).bytes);
  Options split = small;
  split.splitStartCodes = true;
  split.privateStream2Every = 3;
  seeds.emplace_back("split", Generate(split).bytes);
  Options cut = mpeg2;
  // 12000 isn't a multiple of the pack size: five packs take 11620 bytes, so the cut falls 380
  // bytes into the sixth.
  cut.cutAt = 12000;
  seeds.emplace_back("cut", Generate(cut).bytes);
  return seeds;
}

}  // namespace mpeggen
