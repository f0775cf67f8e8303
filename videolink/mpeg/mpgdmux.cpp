/*
 * Splits MPEG system streams into a video and an audio byte stream by walking packs and packets
 * and copying the payloads of the two streams the system header names. Start must come first,
 * because it binds the pipes and starts their sides. InitInstance then checks the first pack,
 * gives its bytes back and loops over ReadPack. CMpgDemux copies from the first pack to the end
 * code or the first bytes it cannot follow, while CMpgAdvDemux turns GOP numbers into pack and
 * offset pairs and copies between them. The stream ids found by the check steer both packet walks.
 */
#include "videolink/mpeg/mpgdmux.h"

#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "videolink/record/flpipex.h"

IMPLEMENT_DYNAMIC(CMpgDemux, CDvThread)
IMPLEMENT_DYNAMIC(CMpgAdvDemux, CDvThread)

namespace {

constexpr char kDemuxUnit[] = "MpgDMux";
constexpr char kAdvUnit[] = "MpgAdvDMux";

constexpr BYTE kPackId = 0xBA;
constexpr BYTE kEndId = 0xB9;
constexpr BYTE kSystemHeaderId = 0xBB;

bool IsPrefix(const BYTE* b) { return b[0] == 0 && b[1] == 0 && b[2] == 1; }
// Reads four bytes, so the caller must first make sure that many are left in the chunk.
bool IsDemuxCode(const BYTE* b, BYTE id) { return IsPrefix(b) && b[3] == id; }
bool IsVideoId(BYTE id) { return id >= 0xE0 && id <= 0xEF; }
bool IsAudioId(BYTE id) { return id >= 0xC0 && id <= 0xDF; }

// The packet kinds of the streams the system header announced.
bool IsVideoPacket(const videolink::SystemStreams& s, BYTE id) { return s.hasVideo && id == s.videoId; }
bool IsAudioPacket(const videolink::SystemStreams& s, BYTE id) { return s.hasAudio && id == s.audioId; }

// Lengths are big-endian and count the bytes after the length field, which is why callers add 6
// for the start code and the field itself: 07 EC gives 2028, a packet of 2034 bytes.
int Length16(const BYTE* b) { return (b[0] << 8) | b[1]; }

// A sync word: first byte 0xFF, top four bits of the second set.
bool HasSyncWord(const BYTE* b) { return b[0] == 0xFF && (b[1] & 0xF0) == 0xF0; }

// The MPEG-1 Layer II bit rates, bits per second, by bitrate_index.
constexpr int kLayer2Rates[16] = {0,      32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                  128000, 160000, 192000, 224000, 256000, 320000, 384000, 0};
constexpr int kFrequencies[4] = {44100, 48000, 32000, 0};

}  // namespace

namespace videolink {

int PackHeaderLength(const BYTE* chunk, int size, bool mpeg2) {
  if (!mpeg2) return size >= 12 ? 12 : 0;
  if (size < 14) return 0;
  // The low three bits of byte 13 count the stuffing bytes: 0xFB gives 3 and a header of 17 bytes.
  const int length = 14 + (chunk[13] & 7);
  return size >= length ? length : 0;
}

int Layer2BitRate(int index) { return index >= 0 && index < 16 ? kLayer2Rates[index] : 0; }

int AudioFrequency(int index) { return index >= 0 && index < 4 ? kFrequencies[index] : 0; }

bool CheckSystemStreams(const BYTE* chunk, int size, const char* unit, SystemStreams& streams) {
  // Without a unit the check reports nothing.
  streams = SystemStreams();
  if (size < 14 || !IsDemuxCode(chunk, kPackId)) return false;
  // The bits after the start code tell the two kinds apart: 0x21 has the top nibble 0010 and means
  // MPEG-1, 0x44 has the top bits 01 and means MPEG-2. With neither pattern the check goes on as
  // MPEG-1, the value set by the reset above.
  if ((chunk[4] >> 4) == 0x2) {
    streams.mpeg2 = false;
  } else if ((chunk[4] >> 6) == 0x1) {
    streams.mpeg2 = true;
  } else {
    if (unit) KVT_ASSERT(false, unit);
  }
  const int header = PackHeaderLength(chunk, size, streams.mpeg2);
  // Twelve bytes are the start code, the length and the six fixed bytes of the system header; the
  // tests below read as far as s[10].
  if (header == 0 || header + 12 > size) return false;
  const BYTE* s = chunk + header;
  if (!IsDemuxCode(s, kSystemHeaderId)) return false;
  // These three are marker bits, which the standard fixes at 1.
  if ((s[6] & 0x80) == 0 || (s[8] & 0x01) == 0 || (s[10] & 0x20) == 0) return false;
  // The audio bound (top six bits of s[9]) and the video bound (low five bits of s[10]) must both
  // be 1, so a stream that allows for several of either is refused.
  if ((s[9] >> 2) != 1 || (s[10] & 0x1F) != 1) return false;
  // The entries lie inside the system header and the chunk.
  const int end = header + 6 + Length16(s + 4) < size ? header + 6 + Length16(s + 4) : size;
  // An entry takes three bytes and starts with a stream id whose top bit is set. The first byte
  // with that bit clear, such as the 00 of the next start code, ends the list.
  for (int e = header + 12; e + 3 <= end && (chunk[e] & 0x80) != 0; e += 3) {
    if ((chunk[e + 1] & 0xC0) != 0xC0) return false;
    const BYTE id = chunk[e];
    if (IsVideoId(id)) {
      if (unit) KVT_ASSERT(!streams.hasVideo, unit);
      // A second video entry replaces the first: E0 followed by E1 leaves E1 as the id whose
      // packets are copied. Audio entries behave the same way.
      streams.videoId = id;
      streams.hasVideo = true;
    } else if (IsAudioId(id)) {
      if (unit) KVT_ASSERT(!streams.hasAudio, unit);
      streams.audioId = id;
      streams.hasAudio = true;
    }
  }
  // A missing stream is only reported. The check still succeeds, and the packet tests then match
  // nothing for that stream.
  if (unit) KVT_ASSERT(streams.hasVideo && streams.hasAudio, unit);
  return true;
}

int PacketPayloadStart(const BYTE* packet, int length, bool mpeg2, const char* unit, bool reportInvalid) {
  if (mpeg2) {
    if (length < 9) return -1;
    KVT_ASSERT((packet[6] & 0xC0) == 0x80, unit);
    KVT_ASSERT((packet[6] & 0x30) == 0, unit);
    const BYTE flags = packet[7];
    KVT_ASSERT((flags >> 6) != 1, unit);
    KVT_ASSERT((flags & 0x20) == 0, unit);
    KVT_ASSERT((flags & 0x10) == 0, unit);
    KVT_ASSERT((flags & 0x08) == 0, unit);
    // Nine fixed bytes come first, and the ninth holds the length of the optional fields after it.
    // A 5 there puts the payload at 14.
    const int start = 9 + packet[8];
    return start <= length ? start : -1;
  }
  // An MPEG-1 header has no length of its own, so it is walked: stuffing bytes of 0xFF, an
  // optional two-byte buffer size starting with the bits 01, then time stamps of 5 or 10 bytes or
  // the single byte 0x0F. With FF FF 60 2E 21 at offset 6, the index goes 6, 8, 10 and ends at 15.
  int i = 6;
  while (i < length && packet[i] == 0xFF) ++i;
  if (i < length && (packet[i] >> 6) == 1) i += 2;
  if (i >= length) return -1;
  const BYTE b = packet[i];
  if (b >= 0x20 && b <= 0x2F) {
    i += 5;
  } else if (b >= 0x30 && b <= 0x3F) {
    i += 10;
  } else if (b == 0x0F) {
    i += 1;
  } else {
    if (reportInvalid) KVT_ASSERT(false, unit);
    return -1;
  }
  // A start equal to the length is valid and means an empty payload, which the writers pass over.
  return i <= length ? i : -1;
}

}  // namespace videolink

// CMpgDemux -----------------------------------------------------------------------------------------------

BOOL CMpgDemux::Start(CPipe* input, CPipe* videoOut, CPipe* audioOut, CDvEvent* event, BOOL continueAfterEnd) {
  KVT_ASSERT(input != nullptr, kDemuxUnit);
  KVT_ASSERT(videoOut != nullptr, kDemuxUnit);
  KVT_ASSERT(audioOut != nullptr, kDemuxUnit);
  KVT_ASSERT(event != nullptr, kDemuxUnit);
  // The assertions above only report, so the null test has to be made again to stop the start.
  if (!input || !videoOut || !audioOut || !event) return FALSE;
  m_input = input;
  m_videoOut = videoOut;
  m_audioOut = audioOut;
  m_event = event;
  m_continueAfterEnd = continueAfterEnd;
  if (!m_input->StartReading(kChunk)) return FALSE;
  if (!m_videoOut->StartWriting(kChunk)) {
    m_input->StopReading();
    return FALSE;
  }
  if (!m_audioOut->StartWriting(kChunk)) {
    m_input->StopReading();
    m_videoOut->StopWriting();
    return FALSE;
  }
  return TRUE;
}

BOOL CMpgDemux::InitInstance() {
  KVT_ASSERT(m_input && m_videoOut && m_audioOut, kDemuxUnit);
  if (!m_input || !m_videoOut || !m_audioOut) return FALSE;
  const int got = m_input->GetReadBuffer(kChunk, &m_chunk);
  // A full chunk is demanded, so a stream shorter than 2500 bytes fails the check.
  const bool valid = got == kChunk && videolink::CheckSystemStreams(m_chunk, got, kDemuxUnit, m_streams);
  if (got > 0) m_input->ReleaseReadBuffer(0);  // the pack loop reads the first pack again
  if (!valid) {
    m_input->StopReading();
    m_videoOut->StopWriting();
    m_audioOut->StopWriting();
    return FALSE;
  }
  bool ended = false;
  // ReadPack also returns true when it meets the end code, so `ended` must be tested before the
  // next call.
  while (!ended && ReadPack(ended)) {
  }
  // The outputs are stopped before the owner is notified, so nothing more is written once the
  // notice arrives.
  m_videoOut->StopWriting();
  m_audioOut->StopWriting();
  m_input->StopReading();
  if (m_event) m_event->Notify(ended ? 7 : 0);
  return FALSE;
}

void CMpgDemux::WritePayload(CPipe* output, const BYTE* bytes, int size) {
  if (size <= 0) return;
  BYTE* out = nullptr;
  const int granted = output->GetWriteBuffer(size, &out);
  // When the pipe grants too little, the payload is dropped as a whole, the grant is given back
  // with nothing written, and the demultiplexing goes on.
  if (granted < size || out == nullptr) {
    if (granted > 0) output->ReleaseWriteBuffer(0);
    return;
  }
  std::memcpy(out, bytes, static_cast<size_t>(size));
  output->ReleaseWriteBuffer(size);
}

// Works through a window of kChunk bytes: p is the current packet and q the start code after it.
// Each handled packet is released and the window read anew from q, so a pack may be longer than
// one chunk, but a packet may not. Leaving the loop by break means failure, and the release after
// it consumes nothing.
bool CMpgDemux::ReadPack(bool& ended) {
  int n = m_input->GetReadBuffer(kChunk, &m_chunk);
  if (n <= 0) return false;
  const int header = n >= 4 && IsDemuxCode(m_chunk, kPackId) ? videolink::PackHeaderLength(m_chunk, n, m_streams.mpeg2) : 0;
  if (header == 0) {
    m_input->ReleaseReadBuffer(0);
    return false;
  }
  int p = header;
  // The system header is optional here. Its length may carry p past the window, which the next
  // test catches.
  if (p + 6 <= n && IsDemuxCode(m_chunk + p, kSystemHeaderId)) p += 6 + Length16(m_chunk + p + 4);
  if (p + 4 > n) {
    m_input->ReleaseReadBuffer(0);
    return false;
  }
  for (;;) {
    if (p + 6 > n || !IsPrefix(m_chunk + p)) break;
    const BYTE id = m_chunk[p + 3];
    const int length = 6 + Length16(m_chunk + p + 4);
    if (p + length > n) break;
    const bool video = IsVideoPacket(m_streams, id);
    if (video || IsAudioPacket(m_streams, id)) {
      const int start = videolink::PacketPayloadStart(m_chunk + p, length, m_streams.mpeg2, kDemuxUnit, true);
      if (start < 0) break;
      WritePayload(video ? m_videoOut : m_audioOut, m_chunk + p + start, length - start);
    }
    const int q = p + length;
    // The payload has been written by now, so a stream that stops without an end code still
    // delivers its last complete packet before the failure.
    if (q + 4 > n) break;
    const BYTE* next = m_chunk + q;
    if (IsDemuxCode(next, kPackId)) {
      m_input->ReleaseReadBuffer(q);
      return true;
    }
    if (IsDemuxCode(next, kEndId)) {
      // Four bytes of end code and at least five of the following pack must be in the window.
      // Releasing q + 4 puts that pack at the front, where the next call expects it.
      if (m_continueAfterEnd && q + 9 <= n && IsDemuxCode(next + 4, kPackId)) {
        m_input->ReleaseReadBuffer(q + 4);
        return true;
      }
      m_input->ReleaseReadBuffer(q);
      ended = true;
      return true;
    }
    if (!IsPrefix(next)) break;
    // The next packet of this pack, from a fresh chunk that begins with it.
    m_input->ReleaseReadBuffer(q);
    n = m_input->GetReadBuffer(kChunk, &m_chunk);
    if (n <= 0) return false;
    // Only the first packet of a pack stands behind headers; later windows begin with the packet.
    // With a 12-byte pack header and an 18-byte system header p starts at 30, and a packet of 2294
    // bytes gives q = 2324.
    p = 0;
  }
  m_input->ReleaseReadBuffer(0);
  return false;
}

// CMpgAdvDemux --------------------------------------------------------------------------------------------

CMpgAdvDemux::~CMpgAdvDemux() { delete[] m_audioBuffer; }

BOOL CMpgAdvDemux::Start(CFilePipeEx* input, CPipe* videoOut, CPipe* audioOut,
                         CArray<SAudVidIx, const SAudVidIx&>* positions, CArray<SGopRange, const SGopRange&>* gopRanges,
                         CArray<SAudioRange, const SAudioRange&>* audioRanges, double firstGopDuration,
                         double gopDuration) {
  KVT_ASSERT(input != nullptr, kAdvUnit);
  KVT_ASSERT(videoOut != nullptr, kAdvUnit);
  KVT_ASSERT(audioOut != nullptr, kAdvUnit);
  KVT_ASSERT(gopRanges != nullptr, kAdvUnit);
  KVT_ASSERT(audioRanges != nullptr, kAdvUnit);
  // A null position table is allowed and therefore not tested: it selects the parser in
  // GopPositions.
  if (!input || !videoOut || !audioOut || !gopRanges || !audioRanges) return FALSE;
  m_input = input;
  m_videoOut = videoOut;
  m_audioOut = audioOut;
  // Only the pointers to the three arrays are kept, so the arrays must outlive the thread's work.
  m_positions = positions;
  m_gopRanges = gopRanges;
  m_audioRanges = audioRanges;
  m_firstGopDuration = firstGopDuration;
  m_gopDuration = gopDuration;
  if (!m_audioBuffer) m_audioBuffer = new BYTE[kAudioBuffer];
  if (!m_input->StartReading(kPack)) return FALSE;
  if (!m_videoOut->StartWriting(kPack)) {
    m_input->StopReading();
    return FALSE;
  }
  // WriteAudio can hand over everything in its buffer in one write, so the audio side is started
  // with the size of that buffer.
  if (!m_audioOut->StartWriting(kAudioBuffer)) {
    m_input->StopReading();
    m_videoOut->StopWriting();
    return FALSE;
  }
  // The parser is opened last because StopAll stops all three pipe sides and so needs them all
  // running.
  if (!m_stream.Open(CString(m_input->GetFileName()), false)) {
    StopAll();
    return FALSE;
  }
  return TRUE;
}

void CMpgAdvDemux::StopAll() {
  m_input->StopReading();
  m_videoOut->StopWriting();
  m_audioOut->StopWriting();
}

BOOL CMpgAdvDemux::InitInstance() {
  KVT_ASSERT(m_input && m_videoOut && m_audioOut && m_gopRanges && m_audioRanges, kAdvUnit);
  if (!m_input || !m_videoOut || !m_audioOut || !m_gopRanges || !m_audioRanges) return FALSE;
  const int got = m_input->GetReadBuffer(kPack, &m_chunk);
  const bool valid = got == kPack && videolink::CheckSystemStreams(m_chunk, got, kAdvUnit, m_streams);
  if (got > 0) m_input->ReleaseReadBuffer(0);
  if (!valid) {
    StopAll();
    m_stream.Close();
    return FALSE;
  }
  KVT_ASSERT(m_gopRanges->GetSize() == m_audioRanges->GetSize(), kAdvUnit);
  // When the lists differ in length, only the pairs that have both parts are copied.
  const INT_PTR ranges = m_gopRanges->GetSize() < m_audioRanges->GetSize() ? m_gopRanges->GetSize() : m_audioRanges->GetSize();
  for (INT_PTR i = 0; i < ranges; ++i) {
    const SGopRange gops = m_gopRanges->GetAt(i);
    DWORD vPack = 0, vOffset = 0, aPack = 0, aOffset = 0;
    if (!GopPositions(gops.first, vPack, vOffset, aPack, aOffset)) break;
    DWORD endPack = 0, endOffset = 0, unusedPack = 0, unusedOffset = 0;
    // The end is the start of the GOP after the last one: a range 2 to 4 stops where GOP 5 begins.
    // 0xFFFFFFFF is tested first because adding 1 would wrap to GOP 0.
    if (gops.last == 0xFFFFFFFF || !GopPositions(gops.last + 1, endPack, endOffset, unusedPack, unusedOffset)) {
      endPack = 0xFFFFFFFF;
      endOffset = 0;
    }
    m_videoStartPack = vPack;
    m_videoStartOffset = vOffset;
    m_audioStartPack = aPack;
    m_audioStartOffset = aOffset;
    m_videoEndPack = endPack;
    m_videoEndOffset = endOffset;
    m_framesToDeliver = m_audioRanges->GetAt(i).count;
    m_videoDone = FALSE;
    // A count of zero must be done at once, since WriteAudio compares the count only after it has
    // cut a frame.
    m_audioDone = m_framesToDeliver == 0;
    // Bytes of an unfinished frame from the previous range are discarded here.
    m_pendingAudio = 0;
    m_framesDelivered = 0;
    if (!CopyRange()) break;
  }
  // A range copied to the end of the file has no end pack and leaves m_videoDone FALSE, so no end
  // code is added after it.
  if (m_videoDone) {
    static const BYTE kSequenceEnd[4] = {0, 0, 1, 0xB7};
    BYTE* out = nullptr;
    if (m_videoOut->GetWriteBuffer(4, &out) == 4 && out) {
      std::memcpy(out, kSequenceEnd, 4);
      m_videoOut->ReleaseWriteBuffer(4);
    }
  }
  StopAll();
  m_stream.Close();
  return FALSE;
}

bool CMpgAdvDemux::GopPositions(DWORD g, DWORD& videoPack, DWORD& videoOffset, DWORD& audioPack, DWORD& audioOffset) {
  if (m_positions) {
    if (static_cast<INT_PTR>(g) >= m_positions->GetSize()) return false;
    const SAudVidIx& p = m_positions->ElementAt(static_cast<INT_PTR>(g));
    videoPack = p.videoValue;
    videoOffset = p.videoCount;
    audioPack = p.audioValue;
    audioOffset = p.audioCount;
    return true;
  }
  // GOP 0 has a duration of its own. With 0.4 s for it and 0.5 s for the others, GOP 3 starts at 2
  // * 0.5 + 0.4 = 1.4 s.
  const double time = g == 0 ? 0.0 : (g - 1) * m_gopDuration + m_firstGopDuration;
  LONGLONG video = -1, audio = -1;
  double found = time;
  if (!m_stream.FindTargetVideoTime(found, video) || video < 0) return false;
  // Past the file's last GOP the parser answers with that GOP: there is no GOP g, and a range that ends
  // with the last GOP is copied to the end of the file.
  if (found < time - m_gopDuration / 2) return false;
  // The audio is sought at the time the video search found, not the computed one, so both begin
  // together.
  if (!m_stream.FindTargetAudioTime(found, audio) || audio < 0) return false;
  // A byte position becomes a pack number and an offset in that pack: 5000 gives pack 2, offset
  // 352.
  videoPack = static_cast<DWORD>(video / kPack);
  videoOffset = static_cast<DWORD>(video % kPack);
  audioPack = static_cast<DWORD>(audio / kPack);
  audioOffset = static_cast<DWORD>(audio % kPack);
  return true;
}

bool CMpgAdvDemux::CopyRange() {
  // Video and audio of one moment may lie in different packs. Reading starts at the earlier one,
  // and each writer ignores packs before its own start.
  DWORD start = m_videoStartPack < m_audioStartPack ? m_videoStartPack : m_audioStartPack;
  if (m_videoStartPack == m_audioStartPack) KVT_ASSERT(m_videoStartOffset != m_audioStartOffset, kAdvUnit);
  if (!m_input->Seek(static_cast<__int64>(start) * kPack)) return false;
  m_frameSizeKnown = FALSE;
  // m_currentPack must name the pack ReadPack is about to read, because the writers compare it
  // with the range's limits. The loop runs past the video's end while audio frames are still owed.
  for (m_currentPack = start;; ++m_currentPack) {
    if (!ReadPack()) return false;
    if (m_videoDone && m_audioDone) return true;
  }
}

bool CMpgAdvDemux::ReadPack() {
  const int n = m_input->GetReadBuffer(kPack, &m_chunk);
  if (n != kPack || !IsDemuxCode(m_chunk, kPackId)) {
    if (n > 0) m_input->ReleaseReadBuffer(0);
    return false;
  }
  int p = videolink::PackHeaderLength(m_chunk, n, m_streams.mpeg2);
  if (p + 6 <= n && IsDemuxCode(m_chunk + p, kSystemHeaderId)) p += 6 + Length16(m_chunk + p + 4);
  bool ok = true;
  while (ok && p + 6 <= n) {
    if (!IsPrefix(m_chunk + p)) {
      ok = false;
      break;
    }
    const BYTE id = m_chunk[p + 3];
    const int length = 6 + Length16(m_chunk + p + 4);
    if (p + length > n) {
      ok = false;
      break;
    }
    const bool video = IsVideoPacket(m_streams, id);
    if (video || IsAudioPacket(m_streams, id)) {
      const int start = videolink::PacketPayloadStart(m_chunk + p, length, m_streams.mpeg2, kAdvUnit, false);
      if (start < 0) {
        ok = false;
        break;
      }
      // Offsets are passed from the start of the pack, not of the packet, since the range's limits
      // are counted that way.
      ok = video ? WriteVideo(m_chunk, p + start, p + length) : WriteAudio(m_chunk, p + start, p + length);
    }
    p += length;
  }
  m_input->ReleaseReadBuffer(n);
  return ok;
}

bool CMpgAdvDemux::WriteVideo(const BYTE* pack, int start, int end) {
  auto write = [&](int from, int to) {
    if (to <= from) return;
    BYTE* out = nullptr;
    const int size = to - from;
    if (m_videoOut->GetWriteBuffer(size, &out) < size || !out) return;
    std::memcpy(out, pack + from, static_cast<size_t>(size));
    m_videoOut->ReleaseWriteBuffer(size);
  };
  // A code cut off by the packet's end cannot be judged and counts as present; the result feeds
  // assertions only.
  auto sequenceHeaderAt = [&](int at) { return at + 4 > end || IsDemuxCode(pack + at, 0xB3); };
  if (m_currentPack < m_videoStartPack) return true;
  if (m_videoEndPack != 0xFFFFFFFF && m_currentPack > m_videoEndPack) {
    KVT_ASSERT(m_videoDone, kAdvUnit);
    return true;
  }
  // In the first pack, packets before the offset are skipped, the one holding it is trimmed and
  // later ones go out whole. If the range also ends here, with offsets 100 and 900, a payload at
  // 40 to 2000 is cut to 100 to 900.
  if (m_currentPack == m_videoStartPack) {
    const int from = static_cast<int>(m_videoStartOffset);
    if (end <= from) return true;
    if (start <= from) {
      KVT_ASSERT(sequenceHeaderAt(from), kAdvUnit);
      start = from;
    }
    // A range that begins and ends in the same pack.
    if (m_currentPack == m_videoEndPack) {
      const int to = static_cast<int>(m_videoEndOffset);
      m_videoDone = TRUE;
      if (start >= to) return true;
      if (end > to) end = to;
    }
    write(start, end);
    return true;
  }
  if (m_currentPack == m_videoEndPack) {
    // CopyRange looks at this flag only after the whole pack, so further packets of the pack still
    // arrive here and are trimmed against the same end.
    m_videoDone = TRUE;
    const int to = static_cast<int>(m_videoEndOffset);
    if (start >= to) return true;
    if (end > to) {
      KVT_ASSERT(sequenceHeaderAt(to), kAdvUnit);
      end = to;
    }
  }
  write(start, end);
  return true;
}

// Frames do not line up with packets, so payloads are gathered in m_audioBuffer and only whole
// frames are cut from its front. The rest waits for the next packet.
bool CMpgAdvDemux::WriteAudio(const BYTE* pack, int start, int end) {
  if (m_currentPack < m_audioStartPack) return true;
  if (m_currentPack == m_audioStartPack) {
    const int from = static_cast<int>(m_audioStartOffset);
    if (end <= from) return true;
    if (start <= from) {
      KVT_ASSERT(from + 2 > end || HasSyncWord(pack + from), kAdvUnit);
      start = from;
    }
  }
  if (m_audioDone) return true;
  const DWORD size = static_cast<DWORD>(end - start);
  if (m_pendingAudio + size > static_cast<DWORD>(kAudioBuffer)) {
    KVT_ASSERT(false, kAdvUnit);
    return false;
  }
  std::memcpy(m_audioBuffer + m_pendingAudio, pack + start, size);
  m_pendingAudio += size;
  if (!m_frameSizeKnown && m_pendingAudio >= 4) {
    KVT_ASSERT(HasSyncWord(m_audioBuffer), kAdvUnit);
    KVT_ASSERT(((m_audioBuffer[1] >> 1) & 3) == 2, kAdvUnit);
    const int rate = kLayer2Rates[m_audioBuffer[2] >> 4];
    const int frequency = kFrequencies[(m_audioBuffer[2] >> 2) & 3];
    // A reserved frequency or a free or forbidden bit rate gives no frame size: nothing can be cut.
    if (frequency == 0 || rate == 0) return false;
    // A frame holds 1152 samples: 192000 bit/s at 44100 Hz gives 626 bytes after truncation. The
    // 64-bit product cannot overflow. The padding byte is added per frame below.
    m_audioFrameSize = static_cast<DWORD>(static_cast<long long>(rate) * 1152 / (8LL * frequency));
    m_frameSizeKnown = TRUE;
  }
  if (!m_frameSizeKnown) return true;
  DWORD cut = 0;
  // Three bytes are needed to read the padding bit. With frames of 626 bytes and 2000 bytes
  // pending, three are cut and 122 bytes stay.
  while (m_pendingAudio - cut >= 3 && !m_audioDone) {
    const BYTE* frame = m_audioBuffer + cut;
    if (!HasSyncWord(frame)) return false;
    const DWORD length = m_audioFrameSize + ((frame[2] & 0x02) ? 1 : 0);
    if (m_pendingAudio - cut < length) break;
    cut += length;
    if (++m_framesDelivered >= m_framesToDeliver) m_audioDone = TRUE;
  }
  if (cut > 0) {
    BYTE* out = nullptr;
    if (m_audioOut->GetWriteBuffer(static_cast<int>(cut), &out) == static_cast<int>(cut) && out) {
      std::memcpy(out, m_audioBuffer, cut);
      m_audioOut->ReleaseWriteBuffer(static_cast<int>(cut));
    }
    // The remainder can overlap its new place, which memmove allows and memcpy does not.
    std::memmove(m_audioBuffer, m_audioBuffer + cut, m_pendingAudio - cut);
    m_pendingAudio -= cut;
  }
  return true;
}
