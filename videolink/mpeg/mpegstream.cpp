/*
 * Reads an MPEG-1 or MPEG-2 system stream laid out in packs of fixed size, finds video sequence
 * headers and audio frames by time, and can cut a movie off cleanly at a sequence header. ReadAt
 * serves file reads from a window of one pack. On top of it ParseElement steps over packs and
 * packets, and EsReader joins the payloads of one stream. Times come from packet time stamps plus
 * pictures or frames counted from there. m_pos is the shared search position, which even an
 * EsReader being built moves. Open must succeed first, because Initialize sets the rates and first
 * times that the time searches use.
 */
#include "videolink/mpeg/mpegstream.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/sync.h"

namespace {

constexpr char kMpegStreamUnit[] = "MpegStream";

constexpr DWORD kPackCode = 0x000001BA;
constexpr DWORD kSystemHeaderCode = 0x000001BB;
constexpr DWORD kEndCode = 0x000001B9;
constexpr DWORD kSequenceHeaderCode = 0x000001B3;
constexpr DWORD kSequenceEndCode = 0x000001B7;
constexpr DWORD kGopCode = 0x000001B8;
constexpr DWORD kPictureCode = 0x00000100;
constexpr BYTE kAudioStream = 0xC0;
constexpr BYTE kVideoStream = 0xE0;
constexpr BYTE kPrivateStream2 = 0xBF;
// The audio frame header pattern is searched for under this code.
constexpr DWORD kAudioHeaderSearch = 0xFFFFFFFF;
// ParseElement turns down an audio or video packet whose payload exceeds one pack, so a damaged
// length field does not carry a walk far off.
constexpr int kMaxPayload = CMpegStream::kPackSize;

DWORD BigEndian32(const BYTE* b) {
  return (DWORD{b[0]} << 24) | (DWORD{b[1]} << 16) | (DWORD{b[2]} << 8) | DWORD{b[3]};
}

// Codes from B9 up belong to the system layer; lower ones are video codes inside payloads. 0x1BA
// passes, 0x1B8 (a GOP) does not.
bool IsSystemStartCode(DWORD code) { return (code >> 8) == 1 && (code & 0xFF) >= 0xB9; }

// The streams whose MPEG-2 packets carry no optional header.
bool IsStreamWithHeader(BYTE id) {
  switch (id) {
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xFF: case 0xF2: case 0xF8:
      return false;
    default:
      return true;
  }
}

bool IsVideoCode(DWORD code) {
  return code == kSequenceHeaderCode || code == kSequenceEndCode || code == kGopCode || code == kPictureCode;
}

// Joins the 33-bit time stamp from 3 + 8 + 7 + 8 + 7 bits and leaves out the marker bits between
// them. The bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, which is one second.
LONGLONG Pts(const BYTE* b) {
  return (LONGLONG{(b[0] & 0x0E) >> 1} << 30) | (LONGLONG{b[1]} << 22) | (LONGLONG{b[2] >> 1} << 15) |
         (LONGLONG{b[3]} << 7) | LONGLONG{b[4] >> 1};
}

// Returned by GetPTS for a packet without a time stamp. It is negative, so callers tell it from a
// real time by testing time >= 0.
constexpr double kNoTime = -1.0 / 90000.0;

// floor(x + 0.5) as an index, saturated (a damaged stream can make any quotient).
LONGLONG RoundIndex(double x) {
  // NaN is the one value unequal to itself; it gives -1, as an unusable time does in
  // TimeToGOPindex.
  if (!(x == x)) return -1;
  const double r = std::floor(x + 0.5);
  // Converting a double beyond the 64-bit range is undefined. Two saturated indexes can still be
  // added, as FindTargetVideoTime does: 8.0e18 is below 2^63.
  if (r > 4.0e18) return static_cast<LONGLONG>(4.0e18);
  if (r < -4.0e18) return static_cast<LONGLONG>(-4.0e18);
  return static_cast<LONGLONG>(r);
}

// Reads a 28-bit number stored low group first, seven bits to a byte, ignoring the top bits. The
// bytes 05 01 00 00 give 5 + 128 = 133.
DWORD SevenBitGroups(const BYTE* b) {
  return DWORD{b[0] & 0x7Fu} | (DWORD{b[1] & 0x7Fu} << 7) | (DWORD{b[2] & 0x7Fu} << 14) | (DWORD{b[3] & 0x7Fu} << 21);
}

}  // namespace

// One element of the system layer: a pack header, a system header, a packet or the end code.
struct CMpegStream::Element {
  LONGLONG offset = 0;
  DWORD code = 0;
  LONGLONG end = 0;      // first byte after the element
  LONGLONG payload = 0;  // first payload byte (packets)
  BYTE StreamId() const { return static_cast<BYTE>(code & 0xFF); }
  // The end code (B9), pack header (BA) and system header (BB) lie below BC and so do not count as
  // packets.
  bool IsPacket() const { return (code & 0xFF) >= 0xBC; }
};

// The bytes of one elementary stream (the payloads of its packets, joined) from a file offset on, each with
// its file offset. A start code split between two packets of the stream is read whole, whatever lies between.
class CMpegStream::EsReader {
 public:
  // Walks the elements from the pack at or before `from`, because packets can be followed forward
  // only. GoToPack moves the stream's m_pos on the way, so a caller that still needs the old
  // position must save it first. If the walk fails, the reader is simply empty and Next returns
  // false.
  EsReader(CMpegStream& stream, BYTE streamId, LONGLONG from) : m_s(stream), m_id(streamId) {
    LONGLONG at = 0;
    if (!m_s.GoToPack(from / kPackSize, at)) {
      // GoToPack has set `at` to 0 here, so a reading from the file's start still goes on, even
      // when the file is shorter than one pack.
      if (from != 0) return;  // no pack before: nothing to walk
    }
    Element e;
    for (;;) {
      if (!m_s.ParseElement(at, e) || e.code == kEndCode) return;
      if (e.end > from) break;
      at = e.end;
    }
    // Three cases: `from` lies inside a packet of this stream and reading starts there (or at its
    // payload); it lies inside some other element and reading starts after that; or the element
    // begins at or after `from` and Next has yet to parse it.
    m_next = e.end;
    m_alive = true;
    if (e.offset < from && e.IsPacket() && e.StreamId() == m_id) {
      m_pos = from > e.payload ? from : e.payload;
      m_segEnd = e.end;
    } else if (e.offset >= from) {
      m_next = e.offset;
    }
  }

  bool Next(BYTE& byte, LONGLONG& offset) {
    // A loop, since packets of other streams and packets with an empty payload give no byte.
    // Offsets handed out therefore jump from one packet to the next.
    while (m_pos >= m_segEnd) {
      if (!m_alive) return false;
      Element e;
      if (!m_s.ParseElement(m_next, e) || e.code == kEndCode) {
        m_alive = false;
        return false;
      }
      m_next = e.end;
      if (e.IsPacket() && e.StreamId() == m_id) {
        m_pos = e.payload;
        m_segEnd = e.end;
      }
    }
    const int b = m_s.ByteAt(m_pos);
    if (b < 0) {
      m_alive = false;
      // Closes the segment at the failed byte, so later calls return false too instead of trying
      // the same byte again.
      m_segEnd = m_pos;
      return false;
    }
    byte = static_cast<BYTE>(b);
    offset = m_pos++;
    return true;
  }

  // Reads n bytes of the stream.
  bool Read(BYTE* bytes, int n, LONGLONG* firstOffset = nullptr) {
    for (int i = 0; i < n; ++i) {
      LONGLONG at = 0;
      if (!Next(bytes[i], at)) return false;
      if (i == 0 && firstOffset) *firstOffset = at;
    }
    return true;
  }

  // The next four-byte group for which `match` holds; `offset` is the file offset of its first byte.
  template <class Match>
  bool Find(Match match, LONGLONG& offset, LONGLONG limit = -1) {
    DWORD word = 0;
    // One offset per byte, because the bytes of a code split between packets are not adjacent in
    // the file.
    LONGLONG at[4] = {0, 0, 0, 0};
    int have = 0;
    BYTE b = 0;
    LONGLONG o = 0;
    while (Next(b, o)) {
      word = (word << 8) | b;
      at[0] = at[1];
      at[1] = at[2];
      at[2] = at[3];
      at[3] = o;
      // The group slides by single bytes, so a code is found at any alignment. After a match the
      // reader stands behind the four bytes: a following Read gets what comes after the code, and
      // a following Find cannot return the same code again.
      if (++have < 4) continue;
      // The limit applies to the first byte of the group: a code that begins before it and ends
      // beyond it still counts. A negative limit means none.
      if (limit >= 0 && at[0] >= limit) return false;
      if (match(word, at[0])) {
        offset = at[0];
        return true;
      }
    }
    return false;
  }

 private:
  CMpegStream& m_s;
  BYTE m_id;
  bool m_alive = false;
  // Offset of the next element to parse once the current payload is used up; valid while m_alive
  // is set.
  LONGLONG m_next = 0;
  // m_pos up to m_segEnd are the unread payload bytes of the current packet; when they meet, Next
  // looks for another packet.
  LONGLONG m_pos = 0;
  LONGLONG m_segEnd = 0;
};

CMpegStream::CMpegStream() : m_file(INVALID_HANDLE_VALUE) { std::memset(m_window, 0, sizeof(m_window)); }

// A handle passed in by the caller is not closed; it gets back the file position it had when Open
// took it.
CMpegStream::~CMpegStream() {
  if (m_ownsHandle) {
    Close();
  } else if (m_file != INVALID_HANDLE_VALUE) {
    FSeek(m_startPosition, FILE_BEGIN);
  }
}

bool CMpegStream::Open(CString path, bool writable) {
  Close();
  m_fileName = path;
  m_ownsHandle = true;
  m_writable = writable;
  // Opened for writing, the file is shared with nobody, so the open fails while another handle to
  // it exists. Readers allow others to write, which lets them open a file still being recorded.
  m_file = CreateFileA(path, writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                       writable ? 0 : (FILE_SHARE_READ | FILE_SHARE_WRITE), nullptr, OPEN_EXISTING,
                       FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) return false;
  // When the content is not accepted the handle stays open until Close, the next Open or the
  // destructor.
  return IsMpegFile() && Initialize();
}

bool CMpegStream::Open(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return false;
  if (m_ownsHandle) Close();
  m_ownsHandle = false;
  m_writable = false;
  m_file = file;
  m_windowOffset = -1;
  // Must be taken before IsMpegFile, which moves the file pointer.
  m_startPosition = FSeek(0, FILE_CURRENT);
  return IsMpegFile() && Initialize();
}

void CMpegStream::Close() {
  if (m_file != INVALID_HANDLE_VALUE && m_ownsHandle) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  m_windowOffset = -1;
}

LONGLONG CMpegStream::FSeek(LONGLONG distance, DWORD method) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER now;
  now.QuadPart = 0;
  if (!SetFilePointerEx(m_file, move, &now, method)) return -1;
  return now.QuadPart;
}

// Returns the number of bytes read, which is smaller than n at the end of the file or after a
// failure. A request may span packs; the loop then loads one after the other.
int CMpegStream::ReadAt(LONGLONG offset, BYTE* buffer, int n) {
  if (offset < 0 || m_file == INVALID_HANDLE_VALUE) return 0;
  int done = 0;
  while (done < n) {
    const LONGLONG at = offset + done;
    const LONGLONG block = at - at % kPackSize;
    // A window that came up short is loaded again when a byte beyond it is wanted, so data
    // appended to the file since then is seen.
    if (block != m_windowOffset || (at - block >= m_windowBytes && m_windowBytes < kPackSize)) {
      // Dropped before the read, so a failure cannot leave the old offset standing for a changed
      // buffer.
      m_windowOffset = -1;
      if (FSeek(block, FILE_BEGIN) != block) return done;
      DWORD got = 0;
      if (!ReadFile(m_file, m_window, kPackSize, &got, nullptr)) return done;
      m_totalRead += got;
      m_windowOffset = block;
      m_windowBytes = static_cast<int>(got);
    }
    const int inWindow = m_windowBytes - static_cast<int>(at - block);
    if (inWindow <= 0) return done;
    const int take = inWindow < n - done ? inWindow : n - done;
    std::memcpy(buffer + done, m_window + (at - block), static_cast<size_t>(take));
    done += take;
  }
  return done;
}

// The result is an int so that -1, for the end of the file or a failed read, differs from the byte
// 0xFF. Bytes already in the window are returned without going through ReadAt.
int CMpegStream::ByteAt(LONGLONG offset) {
  if (m_windowOffset >= 0 && offset >= m_windowOffset && offset < m_windowOffset + m_windowBytes)
    return m_window[offset - m_windowOffset];
  BYTE b = 0;
  return ReadAt(offset, &b, 1) == 1 ? b : -1;
}

bool CMpegStream::WriteAt(LONGLONG offset, const BYTE* buffer, int n) {
  // The window may hold bytes that are about to be overwritten, so the next read must come from
  // the file.
  m_windowOffset = -1;
  if (FSeek(offset, FILE_BEGIN) != offset) return false;
  DWORD written = 0;
  return WriteFile(m_file, buffer, static_cast<DWORD>(n), &written, nullptr) && written == static_cast<DWORD>(n);
}

// Accepts a file that starts with a pack header followed directly by a system header. The place of
// the second tells the format: byte 12 in MPEG-1, byte 14 plus stuffing in MPEG-2. The m_mpeg1 set
// here steers all later parsing, so this has to run before Initialize.
bool CMpegStream::IsMpegFile() {
  if (m_file == INVALID_HANDLE_VALUE) {
    KVT_ASSERT(false, kMpegStreamUnit);
    return false;
  }
  m_windowOffset = -1;
  BYTE b[25] = {};
  const int got = ReadAt(0, b, 25);
  FSeek(0, FILE_BEGIN);
  m_pos = 0;
  if (got < 16 || BigEndian32(b) != kPackCode) return false;
  if (BigEndian32(b + 12) == kSystemHeaderCode) {
    m_mpeg1 = true;
    return true;
  }
  // Stuffing is 0 to 7 bytes, so the system header code ends at byte 14 + 7 + 4 = 25 at the
  // latest, the size of b.
  const int s = b[13] & 7;
  if (got >= 18 + s && BigEndian32(b + 14 + s) == kSystemHeaderCode) {
    m_mpeg1 = false;
    return true;
  }
  return false;
}

// A finished movie ends with the system end code in its last four bytes. RepairMovieAt writes the
// same ending.
bool CMpegStream::IsMpegComplete() {
  if (m_file == INVALID_HANDLE_VALUE) {
    KVT_ASSERT(false, kMpegStreamUnit);
    return false;
  }
  const LONGLONG size = GetFileSize();
  BYTE b[4] = {};
  m_windowOffset = -1;
  const bool complete = size >= 4 && ReadExact(size - 4, b, 4) && BigEndian32(b) == kEndCode;
  FSeek(0, FILE_BEGIN);
  m_pos = 0;
  return complete;
}

// Leaves the file pointer at the end of the file; ReadAt seeks for itself before it loads a pack.
LONGLONG CMpegStream::GetFileSize() { return FSeek(0, FILE_END); }

// The order matters: sequence header times need the frame rate, and audio frame times need the
// header pattern and the frame duration. What is not found stays at -1 or 0 and the result is
// still true, so the search methods test these values themselves.
bool CMpegStream::Initialize() {
  m_fileSize = GetFileSize();
  if (m_fileSize < 0) m_fileSize = 0;
  // A partial pack at the end is not counted; GoToPack never starts from it.
  m_numberOfPacks = m_fileSize / kPackSize;
  m_windowOffset = -1;

  BYTE b[13] = {};
  ReadAt(0, b, 13);
  const int mux = m_mpeg1 ? (((b[9] & 0x7F) << 15) | (b[10] << 7) | (b[11] >> 1))
                          : ((b[10] << 14) | (b[11] << 6) | (b[12] >> 2));
  // The 22-bit field counts units of 50 bytes per second: 630 stands for 31500.
  m_muxRate = mux * 50;

  // The first sequence header: frame rate and bit rate.
  m_frameRate = -1.0;
  m_videoBitRate = 0;
  {
    EsReader video(*this, kVideoStream, 0);
    LONGLONG header = -1;
    if (video.Find([](DWORD w, LONGLONG) { return w == kSequenceHeaderCode; }, header)) {
      // The first reader is already past the code, so a second one starts at the header to get all
      // of its bytes.
      EsReader fields(*this, kVideoStream, header);
      BYTE h[11] = {};
      if (fields.Read(h, 11)) {
        static const double kRates[] = {-1.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0};
        const int code = h[7] & 0x0F;
        m_frameRate = code >= 1 && code <= 8 ? kRates[code] : -1.0;
        // An 18-bit count of 400 bits per second: the bytes 02 CE C0 give 2048 + 824 + 3 = 2875,
        // or 1150000 bits per second.
        m_videoBitRate = ((h[8] << 10) | (h[9] << 2) | (h[10] >> 6)) * 400;
      }
    }
  }

  // The audio frame header pattern from the first audio packet's payload.
  m_audioHeader = 0;
  m_audioFrequency = -1.0;
  m_audioBitRate = 0;
  m_pos = 0;
  double t = 0.0;
  LONGLONG packet = -1;
  if (GoToNextPacket(kAudioStream, t, packet)) {
    EsReader audio(*this, kAudioStream, packet);
    BYTE h[4] = {};
    // Bit 0x200 is the padding bit, which can change from frame to frame, so it is kept out of the
    // pattern.
    if (audio.Read(h, 4)) m_audioHeader = BigEndian32(h) & ~DWORD{0x200};
  }
  // The third header byte holds the bit rate index in its upper four bits and the sampling
  // frequency in the next two. For 0x84 these are 8 and 1: 128000 bits per second at 48000 Hz,
  // hence 16000 x 1152 / 48000 = 384 bytes and 24 ms per frame.
  const int third = static_cast<int>((m_audioHeader >> 8) & 0xFF);
  static const double kFrequencies[] = {44100.0, 48000.0, 32000.0, -1.0};
  static const int kLayer2Rates[] = {0,      32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                     128000, 160000, 192000, 224000, 256000, 320000, 384000, 0};
  m_audioFrequency = m_audioHeader ? kFrequencies[(third >> 2) & 3] : -1.0;
  m_audioBitRate = m_audioHeader ? kLayer2Rates[third >> 4] : 0;
  if (m_audioFrequency > 0) {
    const double quotient = static_cast<double>((m_audioBitRate / 8) * 1152) / m_audioFrequency;
    m_audioFrameSize = static_cast<int>(quotient);
    m_audioFrameSizeExact = quotient;
    m_audioFrameDuration = 1152.0 / m_audioFrequency;
  } else {
    m_audioFrameSize = 0;
    m_audioFrameSizeExact = 0.0;
    m_audioFrameDuration = 0.0;
  }

  m_pos = 0;
  double first = -1.0;
  LONGLONG at = -1;
  // With -1 here FindTargetVideoTime refuses to search, as there is no zero point for its relative
  // times.
  m_firstVideoTime = GoToNextVideoSequence(first, at) ? first : -1.0;
  m_pos = 0;
  first = -1.0;
  m_firstAudioTime = -1.0;
  if (m_audioHeader != 0 && m_audioFrameDuration > 0.0) {
    EsReader audio(*this, kAudioStream, 1);
    LONGLONG frame = -1;
    if (audio.Find([this](DWORD w, LONGLONG) { return IsAudioHeader(w); }, frame) && AudioFrameTime(frame, first))
      m_firstAudioTime = first;
  }
  m_picturesFirstGop = m_picturesPerGop = kPicturesPerGop;
  m_pos = 0;
  FSeek(0, FILE_BEGIN);
  return true;
}

// Length of the optional header that follows a packet's length field, or -1 when the data ends too
// early. In MPEG-1 it is stuffing, an optional two-byte buffer size, then 5 bytes for one time
// stamp, 10 for two or 1 for none: 60 2E 21 gives 2 + 5 = 7. In MPEG-2 the third byte counts what
// follows it. The result may exceed n; ParseElement checks it against the packet length.
int CMpegStream::PacketHeaderLength(const BYTE* b, int n, BYTE id) const {
  if (m_mpeg1) {
    if (id == kPrivateStream2) return 0;
    int i = 0;
    while (i < n && i < 16 && b[i] == 0xFF) ++i;
    if (i >= n) return -1;
    if ((b[i] & 0xC0) == 0x40) i += 2;
    if (i >= n) return -1;
    const int nibble = b[i] >> 4;
    return i + (nibble == 2 ? 5 : nibble == 3 ? 10 : 1);
  }
  if (!IsStreamWithHeader(id)) return 0;
  if (n < 3) return -1;
  return 3 + b[2];
}

// Fills e for the element at `offset`; false means that none starts there or that it is damaged.
// On success e.end lies beyond `offset`, so loops that step from end to end always advance.
bool CMpegStream::ParseElement(LONGLONG offset, Element& e) {
  BYTE b[6 + 3 + 255];
  const int got = ReadAt(offset, b, 16);
  if (got < 4) return false;
  e.offset = offset;
  e.code = BigEndian32(b);
  if (!IsSystemStartCode(e.code)) return false;
  e.payload = e.end = offset + 4;
  if (e.code == kEndCode) return true;
  if (e.code == kPackCode) {
    if (m_mpeg1) {
      e.end = offset + 12;
    } else {
      if (got < 14) return false;
      e.end = offset + 14 + (b[13] & 7);
    }
    return true;
  }
  if (got < 6) return false;
  const int length = (b[4] << 8) | b[5];
  e.end = offset + 6 + length;
  e.payload = offset + 6;
  if (e.code == kSystemHeaderCode) return true;
  const BYTE id = e.StreamId();
  // Other streams are merely stepped over, so their optional header is not measured and their
  // payload offset is just the byte after the length.
  if (id != kAudioStream && id != kVideoStream) return true;
  const int want = length < 3 + 255 ? length : 3 + 255;
  const int have = ReadAt(offset + 6, b + 6, want);
  if (have < want) return false;
  const int header = PacketHeaderLength(b + 6, have, id);
  if (header < 0 || header > length || length - header > kMaxPayload) return false;
  e.payload = offset + 6 + header;
  return true;
}

double CMpegStream::GetPTS(LONGLONG packet) {
  BYTE b[28] = {};
  const int n = ReadAt(packet, b, 28);
  if (n < 6) return kNoTime;
  const BYTE id = b[3];
  if (m_mpeg1) {
    if (id == kPrivateStream2) return kNoTime;
    int i = 6;
    while (i < n && b[i] == 0xFF) ++i;
    if (i < n && (b[i] & 0xC0) == 0x40) i += 2;
    if (i + 5 <= n && ((b[i] >> 4) == 2 || (b[i] >> 4) == 3)) return static_cast<double>(Pts(b + i)) / 90000.0;
    return kNoTime;
  }
  // The two top flag bits are 2 for a PTS and 3 for PTS and DTS; the PTS then begins at byte 9.
  if (n < 14 || !IsStreamWithHeader(id) || (b[7] >> 6) < 2) return kNoTime;
  return static_cast<double>(Pts(b + 9)) / 90000.0;
}

// Steps back from the given pack to the nearest place where a pack header really stands, and past
// the end it starts from the last whole pack. It moves m_pos in both outcomes, to 0 when nothing
// is found.
bool CMpegStream::GoToPack(LONGLONG index, LONGLONG& start) {
  if (index >= m_numberOfPacks) index = m_numberOfPacks - 1;
  for (; index >= 0; --index) {
    BYTE b[4];
    if (ReadExact(index * kPackSize, b, 4) && BigEndian32(b) == kPackCode) {
      start = index * kPackSize;
      m_pos = start;
      return true;
    }
  }
  start = 0;
  m_pos = 0;
  return false;
}

bool CMpegStream::GotoNearTime(double time) {
  // A guess from the mux rate alone, so callers aim one second early and search forward from
  // there.
  double index = (static_cast<double>(m_muxRate) - 40.0) * time / kPackSize;
  // Written as a negation so that NaN, like a negative time, leads to the first pack.
  if (!(index > 0.0)) index = 0.0;
  if (index > 4.0e18) index = 4.0e18;
  LONGLONG start = 0;
  return GoToPack(static_cast<LONGLONG>(index), start);
}

// Goes from element to element without looking into payloads, so bytes there that resemble the
// code do not match.
bool CMpegStream::SeekSystemCode(LONGLONG from, DWORD code, LONGLONG& found) {
  LONGLONG at = 0;
  if (!GoToPack(from / kPackSize, at) && from != 0) return false;
  Element e;
  for (;;) {
    if (!ParseElement(at, e)) return false;
    // Tested before the end code stops the walk, so that the end code itself can be searched for.
    if (e.offset >= from && e.code == code) {
      found = e.offset;
      return true;
    }
    if (e.code == kEndCode) return false;
    at = e.end;
  }
}

// Reports the place in `found` but does not move m_pos there; the walk has left it at the pack
// where it began.
bool CMpegStream::SeekStartCode(DWORD code, LONGLONG& found) {
  if (IsSystemStartCode(code)) return SeekSystemCode(m_pos, code, found);
  if (code == kAudioHeaderSearch) {
    EsReader audio(*this, kAudioStream, m_pos);
    return audio.Find([this](DWORD w, LONGLONG) { return IsAudioHeader(w); }, found);
  }
  if (!IsVideoCode(code)) return false;
  EsReader video(*this, kVideoStream, m_pos);
  return video.Find([code](DWORD w, LONGLONG) { return w == code; }, found);
}

bool CMpegStream::GoToNextPacket(BYTE streamId, double& time, LONGLONG& position) {
  const DWORD code = 0x100u | streamId;
  const LONGLONG start = m_pos;
  LONGLONG found = -1;
  bool ok = SeekSystemCode(start, code, found);
  // A packet at the current position itself is passed over, so repeated calls advance. A true
  // result can still carry a negative time when the packet has no time stamp.
  if (ok && found == start) ok = SeekSystemCode(start + 4, code, found);
  if (!ok) {
    time = position = -1;
    return false;
  }
  m_pos = position = found;
  time = GetPTS(found);
  return true;
}

bool CMpegStream::GoToPrevPacket(BYTE streamId, double& time, LONGLONG& position) {
  const DWORD code = 0x100u | streamId;
  const LONGLONG before = m_pos;
  LONGLONG index = before / kPackSize;
  // At a pack boundary the pack that begins there holds nothing earlier, so the search starts one
  // pack before.
  if (before % kPackSize == 0) --index;
  while (index >= 0) {
    LONGLONG start = 0;
    if (!GoToPack(index, start)) break;
    LONGLONG last = -1;
    Element e;
    // Packets cannot be followed backwards, so each pack is walked forward and the last match
    // before the old position is kept. A packet that contains that position counts, since it
    // starts earlier.
    for (LONGLONG at = start; at < before && at < start + kPackSize; at = e.end) {
      if (!ParseElement(at, e) || e.code == kEndCode) break;
      if (e.code == code) last = e.offset;
    }
    if (last >= 0) {
      m_pos = position = last;
      time = GetPTS(last);
      return true;
    }
    // Continues from the pack actually found, as GoToPack may have stepped over several without a
    // header.
    index = start / kPackSize - 1;
  }
  m_pos = before;
  time = position = -1;
  return false;
}

bool CMpegStream::PrevTimedVideoPacket(LONGLONG before, double& time, LONGLONG& position) {
  m_pos = before;
  while (GoToPrevPacket(kVideoStream, time, position)) {
    if (time >= 0.0) return true;
  }
  return false;
}

bool CMpegStream::GetPictureKind(LONGLONG from, PictureKind& kind) {
  EsReader video(*this, kVideoStream, from);
  LONGLONG picture = -1;
  if (!video.Find([](DWORD w, LONGLONG) { return w == kPictureCode; }, picture)) return false;
  BYTE b[2] = {};
  if (!video.Read(b, 2)) return false;  // bytes 4 and 5 of the picture header
  // The picture type is in bits 5 to 3 of the second byte: 0x57 gives 0x17 >> 3 = 2, a P picture.
  switch ((b[1] & 0x3F) >> 3) {
    case 1: kind = PICTURE_I; break;
    case 2: kind = PICTURE_P; break;
    case 3: kind = PICTURE_B; break;
    case 4: kind = PICTURE_D; break;
    default: kind = PICTURE_OTHER; break;
  }
  return true;
}

// A sequence header's time: the nearest earlier time-stamped video packet's time plus the pictures coded
// from that packet's payload start up to the header (3 more when the first of them is bidirectional).
bool CMpegStream::SequenceHeaderTime(LONGLONG header, double& time) {
  if (!(m_frameRate > 0.0)) return false;
  PictureKind after = PICTURE_OTHER;
  if (!GetPictureKind(header, after)) return false;  // no picture follows the header
  double pts = -1.0;
  LONGLONG packet = -1;
  if (!PrevTimedVideoPacket(header, pts, packet)) return false;
  PictureKind first = PICTURE_OTHER;
  if (!GetPictureKind(packet, first)) return false;
  LONGLONG pictures = first == PICTURE_B ? 3 : 0;
  EsReader video(*this, kVideoStream, packet);
  LONGLONG found = -1;
  while (video.Find([](DWORD w, LONGLONG) { return w == kPictureCode; }, found, header)) ++pictures;
  // At 25 frames per second, a stamp of 10.0 s followed by 12 pictures before the header gives
  // 10.48 s, or 10.6 s when the first of them is a B picture.
  time = pts + static_cast<double>(pictures) / m_frameRate;
  return true;
}

bool CMpegStream::GoToNextVideoSequence(double& time, LONGLONG& position) {
  const LONGLONG start = m_pos;
  // Starts one byte on, so a call made at a header finds the one after it.
  EsReader video(*this, kVideoStream, start + 1);
  LONGLONG header = -1;
  if (!video.Find([](DWORD w, LONGLONG) { return w == kSequenceHeaderCode; }, header) ||
      !SequenceHeaderTime(header, time)) {
    // The readers and the time calculation have moved m_pos, so a failed search puts it back.
    m_pos = start;
    return false;
  }
  m_pos = position = header;
  return true;
}

bool CMpegStream::GoToPrevVideoSequence(double& time, LONGLONG& position) {
  const LONGLONG start = m_pos;
  LONGLONG packet = start;
  double pts = 0.0;
  LONGLONG header = -1;
  for (;;) {
    // Set anew in each round, because the reader built below has moved m_pos.
    m_pos = packet;
    if (!GoToPrevPacket(kVideoStream, pts, packet)) {
      m_pos = start;
      return false;
    }
    // The last header before the start, searched forward from this packet on.
    EsReader video(*this, kVideoStream, packet);
    LONGLONG found = -1;
    while (video.Find([](DWORD w, LONGLONG) { return w == kSequenceHeaderCode; }, found, start)) header = found;
    if (header >= 0) break;
  }
  if (!SequenceHeaderTime(header, time)) {
    m_pos = start;
    return false;
  }
  m_pos = position = header;
  return true;
}

bool CMpegStream::AudioFrameTime(LONGLONG frame, double& time) {
  LONGLONG at = 0;
  // Looks back about one second of stream, m_muxRate bytes, for the last audio packet with a time
  // stamp that starts before the frame.
  const LONGLONG early = frame - m_muxRate;
  GoToPack((early > 0 ? early : 0) / kPackSize, at);
  LONGLONG packet = -1;
  double pts = -1.0;
  Element e;
  for (; at < frame; at = e.end) {
    if (!ParseElement(at, e) || e.code == kEndCode) break;
    if (e.IsPacket() && e.StreamId() == kAudioStream) {
      const double t = GetPTS(e.offset);
      if (t >= 0.0) {
        packet = e.offset;
        pts = t;
      }
    }
  }
  if (packet < 0) return false;
  EsReader audio(*this, kAudioStream, packet);
  LONGLONG k = 0;
  LONGLONG found = -1;
  while (audio.Find([this](DWORD w, LONGLONG) { return IsAudioHeader(w); }, found, frame + 1)) ++k;
  if (k == 0) return false;
  // The limit of frame + 1 lets the frame itself be counted, and the first frame after the stamp
  // has the stamp's own time. With 24 ms frames, the third one after a stamp of 2.0 s is at 2.048
  // s.
  time = pts + static_cast<double>(k - 1) * m_audioFrameDuration;
  return true;
}

// As Initialize makes both GOP lengths equal, this is time / gop rounded. With 15 pictures at 25
// frames per second a GOP lasts 0.6 s, and 1.0 s gives 1.67, so index 2.
LONGLONG CMpegStream::TimeToGOPindex(double time) const {
  if (time < 0.0 || !(m_frameRate > 0.0)) return -1;
  const double gop = m_picturesPerGop / m_frameRate;
  return RoundIndex((time - m_picturesFirstGop / m_frameRate + gop) / gop);
}

LONGLONG CMpegStream::TimeToAudioFrameIndex(double time) const {
  if (time < 0.0 || !(m_audioFrameDuration > 0.0)) return -1;
  return RoundIndex(time / m_audioFrameDuration);
}

// `time` counts from the first sequence header, both as the wanted time on entry and as that of
// the chosen header on return. Headers are read forward until one reaches the target, and the
// nearer of it and its predecessor is taken.
bool CMpegStream::FindTargetVideoTime(double& time, LONGLONG& position) {
  // A first video time of 0 or more also implies a positive frame rate, since SequenceHeaderTime
  // fails without one, so the divisions below are defined.
  if (m_file == INVALID_HANDLE_VALUE || m_firstVideoTime < 0.0) return false;
  GotoNearTime(time - 1.0);
  // The target's index before rounding: midway between two GOPs the earlier is chosen.
  const double gop = m_picturesPerGop / m_frameRate;
  const double target = (time - m_picturesFirstGop / m_frameRate + gop) / gop;
  double prevTime = -1.0, curTime = -1.0;
  LONGLONG prevPos = -1, curPos = -1;
  double t = 0.0;
  LONGLONG p = -1;
  while (GoToNextVideoSequence(t, p)) {
    const double relative = t - m_firstVideoTime;
    if (relative < time) {
      prevTime = relative;
      prevPos = p;
      continue;
    }
    curTime = relative;
    curPos = p;
    break;
  }
  // The target lies beyond the last header, so that header is taken.
  if (curPos < 0) {
    curTime = prevTime;
    curPos = prevPos;
  }
  if (curPos < 0 && prevPos < 0) return false;
  // Compares the target with the middle of both indexes. Between 4 and 5 a target of 4.7 takes the
  // later (9 < 9.4) and 4.3 the earlier; at 4.5 the small margin keeps the earlier one despite
  // rounding.
  const bool current =
      prevPos < 0 || (curPos >= 0 && static_cast<double>(TimeToGOPindex(prevTime) + TimeToGOPindex(curTime)) < 2 * target - 1e-9);
  time = current ? curTime : prevTime;
  position = current ? curPos : prevPos;
  m_pos = position;
  FSeek(position, FILE_BEGIN);
  return true;
}

// Takes the latest stamped packet not after the target as an anchor, then counts frames from it,
// because frames within a packet have no stamps of their own.
bool CMpegStream::FindTargetAudioTime(double time, LONGLONG& position) {
  if (m_file == INVALID_HANDLE_VALUE || m_firstAudioTime < 0.0) return false;
  GotoNearTime(time - 1.0);
  const double target = time / m_audioFrameDuration;  // before rounding, as for the GOPs
  LONGLONG bestPos = -1, lastPos = -1;
  double bestTime = -1.0, lastTime = -1.0;
  double t = 0.0;
  LONGLONG p = -1;
  while (GoToNextPacket(kAudioStream, t, p)) {
    if (t < 0.0) continue;
    const double relative = t - m_firstAudioTime;
    lastPos = p;
    lastTime = relative;
    if (relative <= time && relative >= 0.0 && relative > bestTime) {
      bestPos = p;
      bestTime = relative;
    }
    if (relative >= time) break;
  }
  // No stamped packet lies between the start and the target, so the last one seen serves as
  // anchor.
  if (bestPos < 0) {
    bestPos = lastPos;
    bestTime = lastTime;
  }
  if (bestPos < 0) return false;
  EsReader audio(*this, kAudioStream, bestPos);
  auto isHeader = [this](DWORD w, LONGLONG) { return IsAudioHeader(w); };
  LONGLONG curPos = -1;
  if (!audio.Find(isHeader, curPos)) return false;
  double curTime = bestTime;
  LONGLONG prevPos = -1;
  double prevTime = -1.0;
  for (int n = 1; time > curTime; ++n) {
    LONGLONG next = -1;
    if (!audio.Find(isHeader, next)) break;
    prevPos = curPos;
    prevTime = curTime;
    curPos = next;
    // Computed from the anchor instead of by repeated adding, so rounding errors do not pile up.
    curTime = bestTime + n * m_audioFrameDuration;
  }
  const bool current =
      prevPos < 0 || static_cast<double>(TimeToAudioFrameIndex(prevTime) + TimeToAudioFrameIndex(curTime)) < 2 * target - 1e-9;
  position = current ? curPos : prevPos;
  m_pos = position;
  FSeek(position, FILE_BEGIN);
  return true;
}

bool CMpegStream::GetVideoAudioIdx(double time, LONGLONG& videoPosition, LONGLONG& audioPosition) {
  // This replaces the local `time` by that of the chosen GOP, so the audio search below aims at
  // the video actually found. The order must stay.
  if (!FindTargetVideoTime(time, videoPosition)) return false;
  return FindTargetAudioTime(time, audioPosition);
}

bool CMpegStream::GetGOPindex(DWORD& index) {
  index = 0;
  EsReader video(*this, kVideoStream, m_pos);
  LONGLONG picture = -1;
  if (!video.Find([](DWORD w, LONGLONG) { return w == kPictureCode; }, picture)) return false;
  BYTE b[16] = {};  // bytes 4 to 19 of the picture
  if (!video.Read(b, 16)) return false;
  // The index is taken from bytes 16 to 19 after the start of the picture code. The caller has to
  // place m_pos before that picture.
  index = SevenBitGroups(b + 12);
  return true;
}

bool CMpegStream::GetAudioFrameIndex(DWORD& index) {
  index = 0;
  EsReader audio(*this, kAudioStream, m_pos);
  BYTE b[8] = {};
  if (!audio.Read(b, 8)) return false;
  // The index follows directly on the four-byte frame header at m_pos.
  index = SevenBitGroups(b + 4);
  return true;
}

bool CMpegStream::CheckVideoError(double time, LONGLONG position) {
  if (m_file == INVALID_HANDLE_VALUE || position < 0) return false;
  m_pos = position;
  DWORD index = 0;
  // A negative time gives index -1, which no stored index can equal, so the check then fails.
  return GetGOPindex(index) && static_cast<LONGLONG>(index) == TimeToGOPindex(time);
}

bool CMpegStream::CheckAudioError(double time, LONGLONG position) {
  if (m_file == INVALID_HANDLE_VALUE || position < 0) return false;
  m_pos = position;
  DWORD index = 0;
  return GetAudioFrameIndex(index) && static_cast<LONGLONG>(index) == TimeToAudioFrameIndex(time);
}

bool CMpegStream::CheckError(double time, LONGLONG videoPosition, LONGLONG audioPosition) {
  const bool audio = CheckAudioError(time, audioPosition);
  const bool video = CheckVideoError(time, videoPosition);
  return audio && video;
}

// Ends the movie at the sequence header at `position`, which must be exact, as FindTargetVideoTime
// returns it. The header is overwritten by a sequence end code, padding and the system end code up
// to the end of its pack, and the file is cut there. `frame` changes only on success.
bool CMpegStream::RepairMovieAt(LONGLONG position, int& frame) {
  if (m_file == INVALID_HANDLE_VALUE || !m_writable || position < 0) return false;
  m_windowOffset = -1;
  int newFrame = frame;
  // A sequence end code, a padding packet header and the end code need 14 bytes before the pack end.
  while (kPackSize - position % kPackSize < 14) {
    m_pos = position;
    double t = 0.0;
    LONGLONG earlier = -1;
    if (!GoToPrevVideoSequence(t, earlier)) return false;
    position = earlier;
    // Each step back gives up one more GOP, so the frame count falls with it; CMpegRecover derives
    // the index's new end from the result.
    newFrame -= kPicturesPerGop;
    KVT_ASSERT(newFrame >= 0, kMpegStreamUnit);
  }
  // The video packet in which the header code begins. The code may go on in a later video packet of the
  // pack: the packet is then lengthened over what lies between, which the padding overwrites.
  LONGLONG at = 0;
  if (!GoToPack(position / kPackSize, at)) return false;
  Element e;
  for (;;) {
    if (!ParseElement(at, e) || e.code == kEndCode || e.offset > position) return false;
    if (e.end > position) break;
    at = e.end;
  }
  BYTE code[4] = {};
  if (!e.IsPacket() || e.StreamId() != kVideoStream || position < e.payload) return false;
  {
    EsReader video(*this, kVideoStream, position);
    LONGLONG first = -1;
    if (!video.Read(code, 4, &first) || first != position || BigEndian32(code) != kSequenceHeaderCode) return false;
  }
  const int headerBytes = static_cast<int>(e.payload - e.offset);
  std::vector<BYTE> header(static_cast<size_t>(headerBytes));
  if (!ReadExact(e.offset, header.data(), headerBytes)) return false;
  // Does a picture start in this packet before the header? Then its time stamp stays valid.
  const int before = static_cast<int>(position - e.payload);
  // Three bytes more than the part kept, so that the four-byte test below can also start at its
  // last byte.
  std::vector<BYTE> payload(static_cast<size_t>(before) + 3);
  bool pictureKept = false;
  if (before > 0) {
    if (!ReadExact(e.payload, payload.data(), before + 3)) return false;
    for (int i = 0; i < before; ++i)
      if (BigEndian32(payload.data() + i) == kPictureCode) pictureKept = true;
  }
  // The packet now ends right after the sequence end code. With the packet at 1000 and the header
  // at 1500 the length is 1504 - 1006 = 498.
  const int newLength = static_cast<int>(position + 4 - (e.offset + 6));
  header[4] = static_cast<BYTE>(newLength >> 8);
  header[5] = static_cast<BYTE>(newLength & 0xFF);
  // The stamp would belong to a picture that is cut off. It is replaced by stuffing of the same
  // size, so the payload does not move.
  if (!pictureKept && headerBytes > 6) {
    if (m_mpeg1) {
      std::memset(header.data() + 6, 0xFF, static_cast<size_t>(headerBytes - 7));
      header[headerBytes - 1] = 0x0F;
    } else if (headerBytes >= 9) {
      header[7] = 0;  // no PTS or DTS (nor any other optional field): the header data is stuffing
      std::memset(header.data() + 9, 0xFF, static_cast<size_t>(headerBytes - 9));
    }
  }

  const int remaining = static_cast<int>(kPackSize - position % kPackSize);
  // The rest of the pack is filled exactly: with 100 bytes remaining, 4 + 6 + 86 + 4.
  const int padding = remaining - 14;
  std::vector<BYTE> tail(static_cast<size_t>(remaining), 0xFF);
  const BYTE start[] = {0, 0, 1, 0xB7, 0, 0, 1, 0xBE, static_cast<BYTE>(padding >> 8), static_cast<BYTE>(padding & 0xFF)};
  std::memcpy(tail.data(), start, sizeof(start));
  // An MPEG-1 packet needs this byte to say that it has no time stamp; the padding starts with it.
  if (padding > 0 && m_mpeg1) tail[10] = 0x0F;
  const BYTE end[] = {0, 0, 1, 0xB9};
  std::memcpy(tail.data() + remaining - 4, end, 4);
  if (!WriteAt(position, tail.data(), remaining)) return false;
  // SetEndOfFile cuts at the file pointer, hence the seek. Afterwards the end code is the last
  // thing in the file, as IsMpegComplete expects.
  if (FSeek(position + remaining, FILE_BEGIN) != position + remaining || !SetEndOfFile(m_file)) return false;
  if (!WriteAt(e.offset, header.data(), headerBytes)) return false;
  // Brought up to date so that GoToPack does not look beyond the new end.
  m_fileSize = position + remaining;
  m_numberOfPacks = m_fileSize / kPackSize;
  m_pos = position;
  frame = newFrame;
  return true;
}

// From one hour on, the rate is measured as the byte position of the header nearest to `duration`
// divided by that header's own time: 648000000 bytes at 3600 s give 180000. Shorter movies, and a
// failed search, keep the rate from the pack header.
double CMpegStream::CalcMuxRateEstimated(double duration) {
  if (duration < 3600.0) return m_muxRate;
  double time = duration;
  LONGLONG position = -1;
  if (FindTargetVideoTime(time, position) && time > 0.0) return static_cast<double>(position) / time;
  return m_muxRate;
}

// Lowers five known rates by a fixed amount, such as 31500 to 31459.8, and returns other rates
// unchanged.
double CMpegStream::GetMuxRateModified() const {
  switch (m_muxRate) {
    case 31500: return 31500 - 40.2;
    case 47550: return 47550 - 25.0;
    case 74300: return 74300 - 21.0;
    case 181650: return 181650 - 31.5;
    case 428900: return 428900 - 25.8;
    default: return m_muxRate;
  }
}
