// The multiplexer library: settings checked, both inputs pulled through the caller's fill callback into
// per-stream buffers, pictures and audio frames found, and packs written on a 90 kHz schedule.
//
// The schedule: pack i goes out at SCR i x 2324 / mux rate. Picture n in decoding order is decoded at
// kDecodeStart + n frame periods and shown at kDecodeStart + (display number + delay) frame periods, the
// delay being the reordering the first pictures showed (one picture for I/P-pictures sent ahead of two
// B-pictures); audio frame k is presented with the first shown picture plus k frame durations. Each pack
// carries the stream whose next byte is due first, as long as it is due within kLead; when neither is, a
// padding packet fills the pack.
#include "mpspsm.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kClock = 90000;
constexpr int64_t kDecodeStart = kClock / 2;  // the first picture's decoding time: half a second after SCR 0
constexpr int64_t kLead = kClock / 2;         // data goes out at most this long before it is due
constexpr int kSystemHeaderSize = 18;
constexpr size_t kLookahead = kMpsPackSize + 16;  // bytes scanned beyond a packet's payload
constexpr size_t kCompactAt = 1 << 20;

struct Callbacks {
  MpsIdleCallback idle = nullptr;
  MpsWriteCallback write = nullptr;
  MpsNoticeCallback begin = nullptr;
  MpsNoticeCallback end = nullptr;
  MpsFillCallback fill = nullptr;
};
Callbacks g_callbacks;

// A picture (a = display number, b = decoding number) or an audio frame (a = frame number), by the stream
// offset of its start code or header.
struct Unit {
  int64_t offset;
  int64_t a;
  int64_t b;
};

// A stream's bytes as they came from the ring, kept from the next byte to write on.
class Input {
 public:
  void Init(void* handle, int ringBytes, MpsSource* source) {
    m_handle = handle;
    m_source = source;
    m_storage.reset(new uint8_t[static_cast<size_t>(ringBytes)]);
    m_ring.start = m_ring.read = m_ring.write = m_ring.recorded = m_storage.get();
    m_ring.end = m_storage.get() + ringBytes;
    m_ring.size = ringBytes;
  }

  // Takes what the ring holds, asking the caller to fill it first when it is empty. false when nothing
  // came: the stream has ended.
  bool Pull() {
    if (m_ended) return false;
    if (m_ring.read == m_ring.write) g_callbacks.fill(m_handle, &m_ring, m_source);
    if (!Inside(m_ring.read) || !Inside(m_ring.write)) {
      // A filler that broke the ring's rules: nothing more is taken from it.
      m_ended = true;
      return false;
    }
    if (m_ring.read == m_ring.write) {
      m_ended = true;
      return false;
    }
    const size_t drop = std::min(m_head, m_scanned);
    if (drop > kCompactAt) {
      m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(drop));
      m_base += static_cast<int64_t>(drop);
      m_scanned -= drop;
      m_head -= drop;
    }
    if (m_ring.write > m_ring.read) {
      m_data.insert(m_data.end(), m_ring.read, m_ring.write);
    } else {
      m_data.insert(m_data.end(), m_ring.read, m_ring.end);
      m_data.insert(m_data.end(), m_ring.start, m_ring.write);
    }
    m_ring.read = m_ring.write;
    return true;
  }

  // Pulls until `bytes` lie ahead of the next byte to write, or the stream has ended.
  void Ensure(size_t bytes) {
    while (m_data.size() - m_head < bytes && Pull()) {
    }
  }

  size_t Available() const { return m_data.size() - m_head; }
  int64_t Head() const { return m_base + static_cast<int64_t>(m_head); }
  const uint8_t* HeadBytes() const { return m_data.data() + m_head; }
  void Consume(size_t n) { m_head += n; }
  bool Ended() const { return m_ended; }

  // The scanner's view: bytes from m_scanned on.
  std::vector<uint8_t> m_data;
  size_t m_scanned = 0;
  int64_t m_base = 0;  // stream offset of m_data[0]

 private:
  bool Inside(const uint8_t* p) const { return p >= m_ring.start && p <= m_ring.end; }

  void* m_handle = nullptr;
  MpsSource* m_source = nullptr;
  std::unique_ptr<uint8_t[]> m_storage;  // the filler writes it before it is read
  MpsRing m_ring{};
  size_t m_head = 0;
  bool m_ended = false;
};

int64_t Ticks(int64_t count, int64_t numerator, int64_t denominator) {
  return count * kClock * denominator / numerator;
}

class Muxer {
 public:
  bool Init(const MpsSettings& settings, int* bitRate);
  int Run();

 private:
  struct Stream {
    Input input;
    std::deque<Unit> units;
    uint8_t id = 0;
  };

  void ScanVideo();
  void ScanAudio();
  int64_t VideoDts(const Unit& u) const { return kDecodeStart + Ticks(u.b, m_rateNum, m_rateDen); }
  int64_t VideoPts(const Unit& u) const {
    const int64_t pts = kDecodeStart + Ticks(std::max<int64_t>(u.a + m_delay, 0), m_rateNum, m_rateDen);
    return std::max(pts, VideoDts(u));
  }
  int64_t AudioPts(const Unit& u) const { return m_firstShown + u.a * 1152 * kClock / m_audioFrequency; }
  // When the stream's next byte must be there (its unit's decoding time); the SCR when nothing is known.
  int64_t Deadline(Stream& s, bool video, int64_t scr);
  int64_t Scr(int64_t pack) const { return pack * kMpsPackSize * kClock / m_muxRate; }
  void PackHeader(uint8_t* p, int64_t pack) const;
  int PackStart(uint8_t* p, int64_t pack) const;
  void DataPack(Stream& s, bool video, int64_t pack);
  void PaddingPack(int64_t pack, bool endCode);
  void Padding(uint8_t* p, int size) const;
  // Room for the next pack in the output buffer, written out first when it is full.
  uint8_t* NewPack();
  bool Flush();

  bool m_mpeg2 = true;
  bool m_reordered = true;
  Stream m_video, m_audio;
  // Video.
  int64_t m_rateNum = 25, m_rateDen = 1;
  bool m_sequenceSeen = false;
  int64_t m_headerBitRate = 0;
  int64_t m_gopBase = 0;
  int64_t m_coded = 0;
  int64_t m_delay = 0;
  // Audio.
  bool m_audioSeen = false;
  int m_audioFrequency = 48000;
  int m_audioBitRate = 0;
  uint8_t m_audioHeader1 = 0, m_audioFrequencyBits = 0;
  int64_t m_nextFrame = 0;
  int64_t m_frames = 0;
  // Output.
  int64_t m_firstShown = 0;
  int64_t m_muxRate = 1;  // bytes per second
  int m_videoBound = 0, m_audioBound = 0;  // system header buffer bounds (KiB, 128-byte units)
  std::vector<uint8_t> m_out = std::vector<uint8_t>(kMpsMaxWrite / kMpsPackSize * kMpsPackSize);
  size_t m_used = 0;
  bool m_refused = false;
};

std::unique_ptr<Muxer> g_muxer;

bool SettingsValid(const MpsSettings& s) {
  if ((s.programStream != 0 && s.programStream != 1) || s.packSize != kMpsPackSize || s.constantRate != 1 ||
      s.clockKilohertz != 90 || !s.video || !s.audio)
    return false;
  for (int32_t v : s.switches)
    if (v != 1) return false;
  const MpsVideoStream& v = *s.video;
  const MpsAudioStream& a = *s.audio;
  return v.present == 1 && a.present == 1 && v.ringKilobytes >= 16 && v.ringKilobytes <= 65536 &&
         a.ringKilobytes >= 16 && a.ringKilobytes <= 65536 && (v.streamId & 0xF0) == 0xE0 &&
         (a.streamId & 0xE0) == 0xC0 && (v.reordered == 0 || v.reordered == 1) && v.source && a.source &&
         v.source->kind == 1 && a.source->kind == 0;
}

bool IsPrefix(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

void Muxer::ScanVideo() {
  Input& in = m_video.input;
  const std::vector<uint8_t>& d = in.m_data;
  size_t i = in.m_scanned;
  const size_t size = d.size();
  while (i + 3 < size) {
    // Start codes: find the next 00 00 01.
    const void* zero = std::memchr(d.data() + i, 0, size - i);
    if (!zero) {
      i = size;
      break;
    }
    i = static_cast<size_t>(static_cast<const uint8_t*>(zero) - d.data());
    if (i + 3 >= size) break;
    if (!IsPrefix(d.data() + i)) {
      ++i;
      continue;
    }
    const uint8_t code = d[i + 3];
    size_t need = 4;
    if (code == 0xB3) need = 12;
    else if (code == 0x00) need = 6;
    else if (code == 0xB5) need = 8;
    if (i + need > size) {
      if (!in.Ended()) break;  // the rest comes with the next pull
      i = size;
      break;
    }
    const uint8_t* p = d.data() + i;
    if (code == 0xB3 && !m_sequenceSeen) {
      static const int64_t kNum[] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
      static const int64_t kDen[] = {1, 1001, 1, 1, 1001, 1, 1, 1001, 1};
      const int rate = p[7] & 0x0F;
      if (rate >= 1 && rate <= 8) {
        m_rateNum = kNum[rate];
        m_rateDen = kDen[rate];
      }
      m_headerBitRate = ((p[8] << 10) | (p[9] << 2) | (p[10] >> 6));
      m_sequenceSeen = true;
    } else if (code == 0xB5 && (p[4] >> 4) == 1 && m_coded == 0 && m_headerBitRate != 0x3FFFF) {
      // The sequence extension's upper bits of the bit rate.
      m_headerBitRate |= static_cast<int64_t>(((p[6] & 0x1F) << 7) | (p[7] >> 1)) << 18;
    } else if (code == 0xB8) {
      m_gopBase = m_coded;
    } else if (code == 0x00) {
      const int reference = (p[4] << 2) | (p[5] >> 6);
      m_video.units.push_back({in.m_base + static_cast<int64_t>(i), m_gopBase + reference, m_coded});
      ++m_coded;
    }
    i += 4;
  }
  in.m_scanned = std::min(i, size);
}

void Muxer::ScanAudio() {
  static const int kRates[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
  static const int kFrequencies[] = {44100, 48000, 32000, 0};
  Input& in = m_audio.input;
  const std::vector<uint8_t>& d = in.m_data;
  const int64_t end = in.m_base + static_cast<int64_t>(d.size());
  for (;;) {
    int64_t at = std::max(m_nextFrame, in.m_base + static_cast<int64_t>(in.m_scanned));
    if (at + 4 > end) break;
    const uint8_t* p = d.data() + (at - in.m_base);
    // MPEG-1 Layer II: sync word, ID 1, layer 2; the first frame fixes the frequency.
    const bool header = p[0] == 0xFF && (p[1] & 0xFE) == 0xFC && kRates[p[2] >> 4] != 0 &&
                        kFrequencies[(p[2] >> 2) & 3] != 0 &&
                        (!m_audioSeen || ((p[2] >> 2) & 3) == m_audioFrequencyBits);
    if (!header) {
      // Not a frame where one was expected: look for the next header byte by byte.
      m_nextFrame = at + 1;
      in.m_scanned = static_cast<size_t>(at + 1 - in.m_base);
      continue;
    }
    if (!m_audioSeen) {
      m_audioSeen = true;
      m_audioFrequencyBits = (p[2] >> 2) & 3;
      m_audioFrequency = kFrequencies[m_audioFrequencyBits];
      m_audioBitRate = kRates[p[2] >> 4] * 1000;
      m_audioHeader1 = p[1];
    }
    const int length = 144 * kRates[p[2] >> 4] * 1000 / kFrequencies[(p[2] >> 2) & 3] + ((p[2] >> 1) & 1);
    m_audio.units.push_back({at, m_frames++, 0});
    m_nextFrame = at + length;
    in.m_scanned = static_cast<size_t>(std::min(m_nextFrame, end) - in.m_base);
  }
}

bool Muxer::Init(const MpsSettings& settings, int* bitRate) {
  m_mpeg2 = settings.programStream == 1;
  m_reordered = settings.video->reordered == 1;
  m_video.id = settings.video->streamId;
  m_audio.id = settings.audio->streamId;
  m_video.input.Init(this, settings.video->ringKilobytes * 1024, settings.video->source);
  m_audio.input.Init(this, settings.audio->ringKilobytes * 1024, settings.audio->source);
  // The first input: the sequence header and a GOP's pictures, and the first audio frame.
  do {
    ScanVideo();
  } while ((!m_sequenceSeen || m_video.units.size() < 16) && m_video.input.Pull());
  ScanVideo();
  do {
    ScanAudio();
  } while (!m_audioSeen && m_audio.input.Pull());
  if (!m_sequenceSeen || m_video.units.empty() || !m_audioSeen) return false;

  if (m_reordered)
    for (const Unit& u : m_video.units) m_delay = std::max(m_delay, u.b - u.a);
  m_delay = std::min<int64_t>(m_delay, 8);
  m_firstShown = kDecodeStart + Ticks(m_delay, m_rateNum, m_rateDen);

  // The video's rate: the sequence header's, unless the first pictures that came are larger, or the header
  // says "variable" or claims more than twice what they show (then the pictures' with a tenth to spare).
  int64_t video = m_headerBitRate == 0x3FFFF ? 0 : m_headerBitRate * 400;
  if (m_video.units.size() >= 2) {
    const int64_t pictures = static_cast<int64_t>(m_video.units.size()) - 1;
    const int64_t bytes = m_video.units.back().offset - m_video.units.front().offset;
    const int64_t measured = bytes * 8 * m_rateNum / (m_rateDen * pictures);
    if (video == 0 || video > 2 * measured || video < measured) video = measured + measured / 10;
  }
  const int64_t streams = video / 8 + m_audioBitRate / 8;
  // Pack and packet headers take at most 40 bytes a pack; 2 % more leaves room for padding.
  const int64_t gross = streams * kMpsPackSize / (kMpsPackSize - 40) * 102 / 100;
  const int64_t units = std::clamp<int64_t>((gross + 49) / 50, 1, 0x3FFFFF);
  m_muxRate = units * 50;
  *bitRate = static_cast<int>(units * 400);
  m_videoBound = static_cast<int>(std::clamp<int64_t>((video / 8 * kLead / kClock + 2 * kMpsPackSize + 1023) / 1024, 46, 8191));
  m_audioBound = static_cast<int>(
      std::clamp<int64_t>((m_audioBitRate / 8 * kLead / kClock + 2 * kMpsPackSize + 127) / 128, 32, 8191));
  return true;
}

int64_t Muxer::Deadline(Stream& s, bool video, int64_t scr) {
  const int64_t head = s.input.Head();
  while (s.units.size() >= 2 && s.units[1].offset <= head) s.units.pop_front();
  if (s.units.empty()) return scr;
  const Unit& u = s.units.front();
  return video ? VideoDts(u) : AudioPts(u);
}

void Muxer::PackHeader(uint8_t* p, int64_t pack) const {
  p[0] = p[1] = 0;
  p[2] = 1;
  p[3] = 0xBA;
  const int64_t mux = m_muxRate / 50;
  if (m_mpeg2) {
    const int64_t scr27 = pack * kMpsPackSize * 27000000 / m_muxRate;
    const int64_t base = (scr27 / 300) & 0x1FFFFFFFFLL, ext = scr27 % 300;
    p[4] = static_cast<uint8_t>(0x44 | (((base >> 30) & 7) << 3) | ((base >> 28) & 3));
    p[5] = static_cast<uint8_t>(base >> 20);
    p[6] = static_cast<uint8_t>((((base >> 15) & 0x1F) << 3) | 0x04 | ((base >> 13) & 3));
    p[7] = static_cast<uint8_t>(base >> 5);
    p[8] = static_cast<uint8_t>(((base & 0x1F) << 3) | 0x04 | ((ext >> 7) & 3));
    p[9] = static_cast<uint8_t>(((ext & 0x7F) << 1) | 1);
    p[10] = static_cast<uint8_t>(mux >> 14);
    p[11] = static_cast<uint8_t>(mux >> 6);
    p[12] = static_cast<uint8_t>(((mux & 0x3F) << 2) | 3);
    p[13] = 0xF8;
  } else {
    const int64_t scr = Scr(pack) & 0x1FFFFFFFFLL;
    p[4] = static_cast<uint8_t>(0x21 | (((scr >> 30) & 7) << 1));
    p[5] = static_cast<uint8_t>(scr >> 22);
    p[6] = static_cast<uint8_t>((((scr >> 15) & 0x7F) << 1) | 1);
    p[7] = static_cast<uint8_t>(scr >> 7);
    p[8] = static_cast<uint8_t>(((scr & 0x7F) << 1) | 1);
    p[9] = static_cast<uint8_t>(0x80 | ((mux >> 15) & 0x7F));
    p[10] = static_cast<uint8_t>(mux >> 7);
    p[11] = static_cast<uint8_t>(((mux & 0x7F) << 1) | 1);
  }
}

// The pack header and, in the first pack, the system header; the bytes written.
int Muxer::PackStart(uint8_t* p, int64_t pack) const {
  PackHeader(p, pack);
  int n = m_mpeg2 ? 14 : 12;
  if (pack != 0) return n;
  uint8_t* s = p + n;
  const int64_t rate = m_muxRate / 50;
  const uint8_t header[kSystemHeaderSize] = {
      0, 0, 1, 0xBB, 0, kSystemHeaderSize - 6,
      static_cast<uint8_t>(0x80 | ((rate >> 15) & 0x7F)), static_cast<uint8_t>(rate >> 7),
      static_cast<uint8_t>(((rate & 0x7F) << 1) | 1),
      0x06,  // audio bound 1, fixed rate, not constrained
      0xE1,  // audio and video locked, marker, video bound 1
      0xFF,
      m_video.id, static_cast<uint8_t>(0xE0 | ((m_videoBound >> 8) & 0x1F)), static_cast<uint8_t>(m_videoBound),
      m_audio.id, static_cast<uint8_t>(0xC0 | ((m_audioBound >> 8) & 0x1F)), static_cast<uint8_t>(m_audioBound)};
  std::memcpy(s, header, sizeof header);
  return n + kSystemHeaderSize;
}

void WriteTimeStamp(uint8_t* p, int prefix, int64_t t) {
  t &= 0x1FFFFFFFFLL;
  p[0] = static_cast<uint8_t>((prefix << 4) | (((t >> 30) & 7) << 1) | 1);
  p[1] = static_cast<uint8_t>(t >> 22);
  p[2] = static_cast<uint8_t>((((t >> 15) & 0x7F) << 1) | 1);
  p[3] = static_cast<uint8_t>(t >> 7);
  p[4] = static_cast<uint8_t>(((t & 0x7F) << 1) | 1);
}

// A padding packet of `size` bytes (at least 6).
void Muxer::Padding(uint8_t* p, int size) const {
  const int length = size - 6;
  p[0] = p[1] = 0;
  p[2] = 1;
  p[3] = 0xBE;
  p[4] = static_cast<uint8_t>(length >> 8);
  p[5] = static_cast<uint8_t>(length);
  std::memset(p + 6, 0xFF, static_cast<size_t>(length));
  if (length > 0 && !m_mpeg2) p[6] = 0x0F;
}

void Muxer::DataPack(Stream& s, bool video, int64_t pack) {
  uint8_t* p = NewPack();
  const int start = PackStart(p, pack);
  const int room = kMpsPackSize - start;
  const int plain = m_mpeg2 ? 9 : 7;  // packet header without time stamps
  const int64_t head = s.input.Head();
  const int64_t available = static_cast<int64_t>(s.input.Available());
  int n = static_cast<int>(std::min<int64_t>(room - plain, available));
  // The first picture or frame that begins within the payload gives the packet its time stamps.
  const Unit* stamped = nullptr;
  for (const Unit& u : s.units) {
    if (u.offset >= head + n) break;
    if (u.offset >= head) {
      stamped = &u;
      break;
    }
  }
  int64_t pts = 0, dts = 0;
  int stampBytes = 0;
  if (stamped) {
    pts = video ? VideoPts(*stamped) : AudioPts(*stamped);
    dts = video ? VideoDts(*stamped) : pts;
    stampBytes = m_reordered && video && dts != pts ? 10 : 5;
    const int header = (m_mpeg2 ? 9 : 6) + stampBytes;
    const int stampedN = static_cast<int>(std::min<int64_t>(room - header, available));
    if (stamped->offset < head + stampedN) {
      n = stampedN;
    } else {
      // The time stamps would push the picture out of this packet: it begins the next one.
      n = static_cast<int>(stamped->offset - head);
      stampBytes = 0;
    }
  }
  const int header = stampBytes ? (m_mpeg2 ? 9 : 6) + stampBytes : plain;
  int rest = room - header - n;
  const int stuffing = rest < 6 ? rest : 0;
  rest -= stuffing;
  const int length = header + stuffing + n - 6;
  uint8_t* q = p + start;
  q[0] = q[1] = 0;
  q[2] = 1;
  q[3] = s.id;
  q[4] = static_cast<uint8_t>(length >> 8);
  q[5] = static_cast<uint8_t>(length);
  int at = 6;
  if (m_mpeg2) {
    q[6] = 0x81;
    q[7] = static_cast<uint8_t>(stampBytes == 10 ? 0xC0 : stampBytes == 5 ? 0x80 : 0);
    q[8] = static_cast<uint8_t>(stampBytes + stuffing);
    at = 9;
    if (stampBytes) WriteTimeStamp(q + at, stampBytes == 10 ? 3 : 2, pts);
    if (stampBytes == 10) WriteTimeStamp(q + at + 5, 1, dts);
    at += stampBytes;
    std::memset(q + at, 0xFF, static_cast<size_t>(stuffing));
    at += stuffing;
  } else {
    std::memset(q + at, 0xFF, static_cast<size_t>(stuffing));
    at += stuffing;
    if (stampBytes) {
      WriteTimeStamp(q + at, stampBytes == 10 ? 3 : 2, pts);
      if (stampBytes == 10) WriteTimeStamp(q + at + 5, 1, dts);
      at += stampBytes;
    } else {
      q[at++] = 0x0F;
    }
  }
  std::memcpy(q + at, s.input.HeadBytes(), static_cast<size_t>(n));
  s.input.Consume(static_cast<size_t>(n));
  at += n;
  if (rest > 0) Padding(q + at, rest);
}

void Muxer::PaddingPack(int64_t pack, bool endCode) {
  uint8_t* p = NewPack();
  const int start = PackStart(p, pack);
  const int tail = endCode ? 4 : 0;
  Padding(p + start, kMpsPackSize - start - tail);
  if (endCode) {
    const uint8_t end[] = {0, 0, 1, 0xB9};
    std::memcpy(p + kMpsPackSize - 4, end, 4);
  }
}

uint8_t* Muxer::NewPack() {
  if (m_used + kMpsPackSize > m_out.size()) Flush();
  uint8_t* p = m_out.data() + m_used;
  m_used += kMpsPackSize;
  return p;
}

bool Muxer::Flush() {
  if (m_used == 0 || m_refused) {
    m_used = 0;
    return !m_refused;
  }
  const int ok = g_callbacks.write(this, m_out.data(), static_cast<int>(m_used));
  m_used = 0;
  g_callbacks.idle(this);
  if (!ok) m_refused = true;
  return ok != 0;
}

int Muxer::Run() {
  g_callbacks.begin(this);
  int64_t pack = 0;
  while (!m_refused) {
    m_video.input.Ensure(kLookahead);
    m_audio.input.Ensure(kLookahead);
    ScanVideo();
    ScanAudio();
    const bool video = m_video.input.Available() > 0, audio = m_audio.input.Available() > 0;
    if (!video && !audio) break;
    const int64_t scr = Scr(pack);
    const int64_t dueVideo = video ? Deadline(m_video, true, scr) : INT64_MAX;
    const int64_t dueAudio = audio ? Deadline(m_audio, false, scr) : INT64_MAX;
    const int64_t due = std::min(dueVideo, dueAudio);
    if (due - scr > kLead)
      PaddingPack(pack, false);
    else if (dueVideo <= dueAudio)
      DataPack(m_video, true, pack);
    else
      DataPack(m_audio, false, pack);
    ++pack;
  }
  if (!m_refused) PaddingPack(pack, true);
  Flush();
  g_callbacks.end(this);
  return m_refused ? 1 : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int initsdk(MpsIdleCallback idle, MpsWriteCallback write,
                                                   MpsNoticeCallback begin, MpsNoticeCallback end,
                                                   MpsFillCallback fill) {
  if (!idle || !write || !begin || !end || !fill) return 0;
  g_callbacks = {idle, write, begin, end, fill};
  return 1;
}

__attribute__((visibility("default"))) void* mux_init(MpsSettings* settings, int* bitRate) {
  if (bitRate) *bitRate = 0;
  g_muxer.reset();
  if (!settings || !bitRate || !g_callbacks.fill || !SettingsValid(*settings)) return nullptr;
  auto muxer = std::make_unique<Muxer>();
  if (!muxer->Init(*settings, bitRate)) {
    *bitRate = 0;
    return nullptr;
  }
  g_muxer = std::move(muxer);
  return g_muxer.get();
}

__attribute__((visibility("default"))) int mux(void* handle) {
  if (!handle || handle != g_muxer.get()) return 2;
  const int result = g_muxer->Run();
  g_muxer.reset();
  return result;
}

}  // extern "C"
