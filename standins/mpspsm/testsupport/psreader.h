// Test helpers for multiplexed streams: a strict reader of the program streams the multiplexer writes
// (every pack, packet, time stamp and payload, with the first thing that breaks the format), the pictures
// of a video elementary stream with their display and decoding numbers, and small elementary streams built
// byte by byte from the format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mpstest {

struct Pack {
  int64_t offset = 0;
  int64_t scr = 0;      // 90 kHz
  int64_t muxRate = 0;  // units of 50 bytes per second
};

struct Packet {
  int64_t offset = 0;
  uint8_t id = 0;
  int64_t pts = -1, dts = -1;  // 90 kHz; -1 when absent
  int64_t esOffset = 0;        // where its payload lies in its elementary stream
  int64_t payload = 0;         // bytes
  int64_t data = 0;            // where its payload lies in the stream
};

struct Stream {
  std::string error;  // empty when the stream keeps the format
  bool mpeg2 = false;
  std::vector<Pack> packs;
  std::vector<Packet> packets;  // video and audio packets
  std::string video, audio;     // the payloads of 0xE0 and 0xC0
  int64_t rateBound = 0;        // system header, units of 50 bytes per second
  int audioBound = -1, videoBound = -1;
  std::vector<uint8_t> systemStreams;  // the system header's stream ids
  int videoBufferBound = 0, audioBufferBound = 0;  // bytes
  bool endCode = false;  // the last four bytes are 00 00 01 B9, after a padding packet
};

inline int64_t TimeStamp(const uint8_t* p) {
  return (static_cast<int64_t>((p[0] >> 1) & 7) << 30) | (static_cast<int64_t>(p[1]) << 22) |
         (static_cast<int64_t>(p[2] >> 1) << 15) | (static_cast<int64_t>(p[3]) << 7) | (p[4] >> 1);
}
inline bool Markers(const uint8_t* p) { return (p[0] & 1) && (p[2] & 1) && (p[4] & 1); }

// Reads the stream pack by pack; every pack must be 2324 bytes and begin at a multiple of 2324.
inline Stream Read(const std::string& bytes) {
  Stream s;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const int64_t size = static_cast<int64_t>(bytes.size());
  const auto fail = [&](int64_t at, const std::string& what) {
    if (s.error.empty()) s.error = what + " at " + std::to_string(at);
    return s;
  };
  if (size == 0 || size % 2324 != 0) return fail(size, "a size that is no multiple of 2324");
  for (int64_t pack = 0; pack < size; pack += 2324) {
    const uint8_t* p = b + pack;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA) return fail(pack, "no pack header");
    if (pack == 0) s.mpeg2 = (p[4] >> 6) == 1;
    Pack k;
    k.offset = pack;
    int at = 0;
    if (s.mpeg2) {
      if ((p[4] >> 6) != 1 || !(p[4] & 4) || !(p[6] & 4) || !(p[8] & 4) || !(p[9] & 1) || (p[12] & 3) != 3)
        return fail(pack, "MPEG-2 pack header markers");
      k.scr = (static_cast<int64_t>((p[4] >> 3) & 7) << 30) | (static_cast<int64_t>(p[4] & 3) << 28) |
              (static_cast<int64_t>(p[5]) << 20) | (static_cast<int64_t>(p[6] >> 3) << 15) |
              (static_cast<int64_t>(p[6] & 3) << 13) | (static_cast<int64_t>(p[7]) << 5) | (p[8] >> 3);
      k.muxRate = (p[10] << 14) | (p[11] << 6) | (p[12] >> 2);
      at = 14 + (p[13] & 7);
    } else {
      if ((p[4] >> 4) != 2 || !Markers(p + 4) || !(p[9] & 0x80) || !(p[11] & 1))
        return fail(pack, "MPEG-1 pack header markers");
      k.scr = TimeStamp(p + 4);
      k.muxRate = ((p[9] & 0x7F) << 15) | (p[10] << 7) | (p[11] >> 1);
      at = 12;
    }
    s.packs.push_back(k);
    bool padded = false;
    while (at < 2324) {
      if (at + 4 > 2324) return fail(pack + at, "a packet across the pack end");
      const uint8_t* q = p + at;
      if (q[0] != 0 || q[1] != 0 || q[2] != 1) return fail(pack + at, "no start code");
      if (q[3] == 0xB9) {
        if (at + 4 != 2324 || pack + 2324 != size || !padded) return fail(pack + at, "an end code out of place");
        s.endCode = true;
        break;
      }
      if (at + 6 > 2324) return fail(pack + at, "a packet header across the pack end");
      const int length = (q[4] << 8) | q[5];
      if (at + 6 + length > 2324) return fail(pack + at, "a packet longer than its pack");
      padded = false;
      if (q[3] == 0xBB) {
        if (pack != 0) return fail(pack + at, "a system header after the first pack");
        s.rateBound = ((q[6] & 0x7F) << 15) | (q[7] << 7) | (q[8] >> 1);
        s.audioBound = q[9] >> 2;
        s.videoBound = q[10] & 0x1F;
        for (int e = 12; e + 3 <= 6 + length; e += 3) {
          s.systemStreams.push_back(q[e]);
          const int bound = ((q[e + 1] & 0x1F) << 8) | q[e + 2];
          const int scale = (q[e + 1] & 0x20) ? 1024 : 128;
          if ((q[e + 1] >> 6) != 3) return fail(pack + at, "a system header entry without its '11'");
          (q[e] == 0xE0 ? s.videoBufferBound : s.audioBufferBound) = bound * scale;
        }
      } else if (q[3] == 0xBE) {
        padded = true;
      } else if (q[3] == 0xE0 || q[3] == 0xC0) {
        Packet k2;
        k2.offset = pack + at;
        k2.id = q[3];
        int h = 6;
        int stamps = 0;
        if (s.mpeg2) {
          if ((q[6] & 0xC0) != 0x80 || length < 3) return fail(pack + at, "an MPEG-2 packet header");
          stamps = q[7] >> 6;
          h = 9 + q[8];
          if (h > 6 + length) return fail(pack + at, "a packet header longer than its packet");
          if (stamps >= 2) k2.pts = TimeStamp(q + 9);
          if (stamps == 3) k2.dts = TimeStamp(q + 14);
          if (stamps == 1 || (stamps >= 2 && !Markers(q + 9)) || (stamps == 3 && !Markers(q + 14)))
            return fail(pack + at, "time stamp flags or markers");
        } else {
          while (h < 6 + length && q[h] == 0xFF) ++h;
          if (h < 6 + length && (q[h] >> 6) == 1) h += 2;
          if (h >= 6 + length) return fail(pack + at, "an MPEG-1 packet header");
          if ((q[h] >> 4) == 2) {
            k2.pts = TimeStamp(q + h);
            h += 5;
          } else if ((q[h] >> 4) == 3) {
            k2.pts = TimeStamp(q + h);
            k2.dts = TimeStamp(q + h + 5);
            h += 10;
          } else if (q[h] == 0x0F) {
            h += 1;
          } else {
            return fail(pack + at, "an MPEG-1 packet header");
          }
          if (h > 6 + length) return fail(pack + at, "a packet header longer than its packet");
        }
        std::string& es = q[3] == 0xE0 ? s.video : s.audio;
        k2.esOffset = static_cast<int64_t>(es.size());
        k2.payload = 6 + length - h;
        k2.data = pack + at + h;
        es.append(reinterpret_cast<const char*>(q + h), static_cast<size_t>(6 + length - h));
        s.packets.push_back(k2);
      } else {
        return fail(pack + at, "an unexpected stream id");
      }
      at += 6 + length;
    }
  }
  if (!s.endCode) return fail(size, "no end code");
  return s;
}

// A picture of a video elementary stream: where its start code lies, its number in display order (the
// GOP's first coded picture's number plus the temporal reference) and in decoding order.
struct Picture {
  int64_t offset;
  int64_t display;
  int64_t coded;
  int type;
};

inline std::vector<Picture> Pictures(std::string_view es) {
  std::vector<Picture> out;
  const auto* b = reinterpret_cast<const uint8_t*>(es.data());
  int64_t gopBase = 0;
  for (size_t i = 0; i + 6 <= es.size(); ++i) {
    if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
    if (b[i + 3] == 0xB8) gopBase = static_cast<int64_t>(out.size());
    if (b[i + 3] == 0x00) {
      const int reference = (b[i + 4] << 2) | (b[i + 5] >> 6);
      out.push_back({static_cast<int64_t>(i), gopBase + reference, static_cast<int64_t>(out.size()), (b[i + 5] >> 3) & 7});
    }
  }
  return out;
}

// Offsets of MPEG-1 Layer II frame headers, stepped by the frame lengths their headers give.
inline std::vector<int64_t> AudioFrames(std::string_view es) {
  static const int kRates[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
  static const int kFrequencies[] = {44100, 48000, 32000, 0};
  std::vector<int64_t> out;
  const auto* b = reinterpret_cast<const uint8_t*>(es.data());
  for (size_t i = 0; i + 4 <= es.size();) {
    const int rate = kRates[b[i + 2] >> 4], frequency = kFrequencies[(b[i + 2] >> 2) & 3];
    if (b[i] != 0xFF || (b[i + 1] & 0xFE) != 0xFC || rate == 0 || frequency == 0) break;
    out.push_back(static_cast<int64_t>(i));
    i += static_cast<size_t>(144 * rate * 1000 / frequency + ((b[i + 2] >> 1) & 1));
  }
  return out;
}

// A video elementary stream of `gops` GOPs of `pattern` (display order, e.g. "IBBPBBPBBPBBPBB"), coded in
// decoding order with their temporal references: each anchor goes ahead of the B-pictures shown before it.
// Each GOP has a sequence header (MPEG-2: with its extension), closed GOPs, pictures of `pictureBytes`.
inline std::string VideoEs(int gops, const std::string& pattern, bool mpeg2, int pictureBytes = 6000,
                           int frameRateCode = 3, int bitRate400 = 0) {
  std::string es;
  const auto put = [&es](std::initializer_list<int> bytes) {
    for (int v : bytes) es.push_back(static_cast<char>(v));
  };
  if (bitRate400 == 0) bitRate400 = pictureBytes * 8 * 25 / 400 + 1;
  std::vector<int> order;  // display numbers in decoding order
  std::vector<int> pendingB;
  for (int d = 0; d < static_cast<int>(pattern.size()); ++d) {
    if (pattern[static_cast<size_t>(d)] == 'B') {
      pendingB.push_back(d);
      continue;
    }
    order.push_back(d);
    order.insert(order.end(), pendingB.begin(), pendingB.end());
    pendingB.clear();
  }
  order.insert(order.end(), pendingB.begin(), pendingB.end());
  for (int g = 0; g < gops; ++g) {
    put({0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x30 | frameRateCode, (bitRate400 >> 10) & 0xFF, (bitRate400 >> 2) & 0xFF,
         ((bitRate400 & 3) << 6) | 0x20 | 0x1F, 0xF8});
    if (mpeg2) put({0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
    put({0, 0, 1, 0xB8, 0x08, 0x00, 0x08, 0x40});
    for (int d : order) {
      const char kind = pattern[static_cast<size_t>(d)];
      const int type = kind == 'I' ? 1 : kind == 'P' ? 2 : 3;
      const size_t start = es.size();
      put({0, 0, 1, 0x00, (d >> 2) & 0xFF, ((d & 3) << 6) | (type << 3) | 7, 0xFF, 0xF8, 0, 0, 1, 0x01});
      // Filler that holds no start code; its bytes tell the picture apart.
      while (es.size() < start + static_cast<size_t>(pictureBytes)) es.push_back(static_cast<char>(0x40 + (g + d) % 64));
    }
  }
  put({0, 0, 1, 0xB7});
  return es;
}

// `frames` MPEG-1 Layer II frames at 48 kHz and 192 kbit/s (576 bytes, every other one padded).
inline std::string AudioEs(int frames, int layer = 2) {
  std::string es;
  const int layerBits = layer == 1 ? 3 : layer == 3 ? 1 : 2;
  for (int k = 0; k < frames; ++k) {
    const int padding = k & 1;
    es += static_cast<char>(0xFF);
    es += static_cast<char>(0xF8 | (layerBits << 1) | 1);
    es += static_cast<char>((10 << 4) | (1 << 2) | (padding << 1));
    es += static_cast<char>(0x44);
    for (int i = 4; i < 576 + padding; ++i) es += static_cast<char>(0x20 + (k + i) % 90);
  }
  return es;
}

}  // namespace mpstest
