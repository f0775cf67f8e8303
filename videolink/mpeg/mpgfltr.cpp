/*
 * Copies MPEG video GOP by GOP and its audio frame by frame from input to output pipes, keeping
 * only what falls into the recording sections. InitInstance first measures frame rate, GOP lengths
 * and audio frame length from the stream headers. Each turn of its loop then decides whether a GOP
 * is kept, lets GopStep handle the video, lets AudioStep catch up and takes in new sections. Kept
 * video gets a continuous time code and entries in the output index. Section times become GOP
 * ranges, which both steps consult through GopInSection, so a range may be pruned only after the
 * audio has passed it.
 */
#include "videolink/mpeg/mpgfltr.h"

#include <cmath>
#include <cstring>

#include "bedrock/assertion.h"
#include "videolink/record/kviolink.h"

IMPLEMENT_DYNAMIC(CMpgFilter, CDvThread)

namespace videolink {

// The 01 bytes are found with memchr (the library scans many bytes at a time), each checked for the two
// zeros before it.
int NextStartCode(const BYTE* data, int size, int from) {
  int one = (from < 0 ? 0 : from) + 2;  // where the 01 of a code starting at `from` lies
  // The byte after the 01 must exist too, so a returned offset has four readable bytes and callers
  // may look at data[i + 3] without a test. In the three bytes 00 00 01 nothing is found.
  while (one + 2 <= size) {
    const void* hit = std::memchr(data + one, 1, static_cast<size_t>(size - 1 - one));
    if (!hit) return -1;
    one = static_cast<int>(static_cast<const BYTE*>(hit) - data);
    if (data[one - 1] == 0 && data[one - 2] == 0) return one - 2;
    ++one;
  }
  return -1;
}

}  // namespace videolink

using videolink::NextStartCode;

namespace {

constexpr char kMpgFilterUnit[] = "MpgFltr";
constexpr char kListUnit[] = "MpgVidIx";

constexpr BYTE kPicture = 0x00;
constexpr BYTE kUserData = 0xB2;
constexpr BYTE kSequenceHeader = 0xB3;
constexpr BYTE kExtension = 0xB5;
constexpr BYTE kSequenceEnd = 0xB7;
constexpr BYTE kGop = 0xB8;

// The start-code search: three bytes 00 00 01 with at least four bytes left. The offset, or -1.
int FindCode(const BYTE* data, int size, int from, BYTE id) {
  for (int i = NextStartCode(data, size, from); i >= 0; i = NextStartCode(data, size, i + 3))
    if (data[i + 3] == id) return i;
  return -1;
}

// Picture start codes in [from, to).
DWORD CountPictures(const BYTE* data, int from, int to) {
  DWORD n = 0;
  // Passing `to` as the size leaves out a code whose four bytes do not end before it.
  for (int i = NextStartCode(data, to, from); i >= 0; i = NextStartCode(data, to, i + 3))
    if (data[i + 3] == kPicture) ++n;
  return n;
}

// Indexed by frame_rate_code, whose valid values are 1 to 8; entry 0 is a filler.
constexpr double kFrameRates[9] = {0.0, 24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0, 60.0};

// MPEG-1 bit rates in kbit/s by layer (Layer I, II, III) and bitrate_index.
constexpr int kBitRates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};
constexpr int kSamplingRates[4] = {44100, 48000, 32000, 0};

bool HasAudioSyncWord(const BYTE* b) { return b[0] == 0xFF && (b[1] & 0xF0) == 0xF0; }

const BYTE kMpgFilterEndCode[4] = {0, 0, 1, kSequenceEnd};

}  // namespace

// CMpgVideoIndexList ---------------------------------------------------------------------------------------

BOOL CMpgVideoIndexList::StartWriting() {
  CSingleLock hold(&m_lock, TRUE);
  // A second start is reported but still succeeds.
  KVT_ASSERT(!m_writing, kListUnit);
  m_writing = TRUE;
  return TRUE;
}

BOOL CMpgVideoIndexList::StopWriting() {
  CSingleLock hold(&m_lock, TRUE);
  m_writing = FALSE;
  return TRUE;
}

BOOL CMpgVideoIndexList::StartReading() {
  CSingleLock hold(&m_lock, TRUE);
  m_reading = TRUE;
  return TRUE;
}

BOOL CMpgVideoIndexList::StopReading() {
  CSingleLock hold(&m_lock, TRUE);
  m_reading = FALSE;
  return TRUE;
}

BOOL CMpgVideoIndexList::VerifyIdle() {
  // Only reports what is not idle: the result is TRUE in either case.
  CSingleLock hold(&m_lock, TRUE);
  KVT_ASSERT(!m_writing, kListUnit);
  KVT_ASSERT(!m_reading, kListUnit);
  KVT_ASSERT(m_list.IsEmpty(), kListUnit);
  return TRUE;
}

BOOL CMpgVideoIndexList::Reset() {
  // The entries and both flags are cleared under one lock, so no other method sees a half-reset
  // list.
  CSingleLock hold(&m_lock, TRUE);
  m_list.RemoveAll();
  m_writing = FALSE;
  m_reading = FALSE;
  return TRUE;
}

INT_PTR CMpgVideoIndexList::GetCount() {
  // The count is that of the moment; it can be out of date as soon as the lock is released.
  CSingleLock hold(&m_lock, TRUE);
  return m_list.GetCount();
}

// CMpgFilter: start and end -------------------------------------------------------------------------------

BOOL CMpgFilter::Start(CPipe* videoIn, CPipe* audioIn, CPipe* videoOut, CPipe* audioOut,
                       CDvRecordingSectionList* sections, CMpgVideoIndexList* videoIndexList,
                       CDvFrameIndex* inputIndex, CDvFrameIndexFile* outputIndex, CDvEvent* event,
                       UINT videoBytesPerSecond, UINT audioBytesPerSecond) {
  // The video limit keeps the doubled value below within an int: 2 * 0x3FFFFFFF is 2147483646.
  if (!videoIn || !audioIn || !videoOut || !audioOut || !sections || !videoIndexList || !inputIndex || !outputIndex ||
      !event || videoBytesPerSecond == 0 || audioBytesPerSecond == 0 || videoBytesPerSecond > 0x3FFFFFFF ||
      audioBytesPerSecond > 0x7FFFFFFF) {
    KVT_ASSERT(false, kMpgFilterUnit);
    return FALSE;
  }
  m_videoIn = videoIn;
  m_audioIn = audioIn;
  m_videoOut = videoOut;
  m_audioOut = audioOut;
  m_sections = sections;
  m_videoIndexList = videoIndexList;
  m_inputIndex = inputIndex;
  m_outputIndex = outputIndex;
  m_event = event;
  m_headerReadSize = static_cast<int>(2 * videoBytesPerSecond);
  // GopStep needs a whole GOP and the start code after it in one read, so small rates are doubled:
  // 40000 gives 80000, while 100000 stays as it is.
  m_gopReadSize = static_cast<int>(videoBytesPerSecond < 65536 ? 2 * videoBytesPerSecond : videoBytesPerSecond);
  m_audioBytesPerSecond = static_cast<int>(audioBytesPerSecond);
  // Six sides are started one after the other, and a failure stops those already started, the
  // latest first. StopEverything would not do here, as it stops all six.
  if (!m_videoIn->StartReading(m_headerReadSize)) return FALSE;
  if (!m_audioIn->StartReading(m_audioBytesPerSecond)) {
    m_videoIn->StopReading();
    return FALSE;
  }
  if (!m_sections->StartReading()) {
    m_audioIn->StopReading();
    m_videoIn->StopReading();
    return FALSE;
  }
  if (!m_videoIndexList->StartWriting()) {
    m_sections->StopReading();
    m_audioIn->StopReading();
    m_videoIn->StopReading();
    return FALSE;
  }
  if (!m_videoOut->StartWriting(m_gopReadSize)) {
    m_videoIndexList->StopWriting();
    m_sections->StopReading();
    m_audioIn->StopReading();
    m_videoIn->StopReading();
    return FALSE;
  }
  if (!m_audioOut->StartWriting(m_audioBytesPerSecond)) {
    m_videoOut->StopWriting();
    m_videoIndexList->StopWriting();
    m_sections->StopReading();
    m_audioIn->StopReading();
    m_videoIn->StopReading();
    return FALSE;
  }
  return TRUE;
}

void CMpgFilter::StopEverything() {
  m_videoOut->StopWriting();
  m_audioOut->StopWriting();
  m_videoIn->StopReading();
  m_audioIn->StopReading();
  m_sections->StopReading();
  m_videoIndexList->StopWriting();
}

BOOL CMpgFilter::InitInstance() {
  if (!m_videoIn || !m_audioIn || !m_videoOut || !m_audioOut || !m_sections || !m_videoIndexList || !m_inputIndex ||
      !m_outputIndex || !m_event) {
    KVT_ASSERT(false, kMpgFilterUnit);
    return FALSE;
  }
  // The video header must come first: CheckAudioHeader uses the frame rate and GOP length it finds
  // to work out the audio frames per GOP.
  if (!VideoHeaderFromInput() || !AudioHeaderFromInput()) {
    StopEverything();
    return FALSE;
  }
  // Sections already waiting are needed before the first turn, or GOP 0 would be judged against an
  // empty list.
  if (!m_sections->IsExhausted()) TakeSections();
  // TRUE keeps a first GOP that is kept from being marked as a broken link. GopStep handles i == 0
  // separately, so the index still gets its begin entry.
  BOOL previous = TRUE;
  for (DWORD i = 0;; ++i) {
    const BOOL kept = GopInSection(i);
    BOOL endOfSequence = FALSE;
    const BOOL stepped = GopStep(kept, previous, i, endOfSequence);
    const BOOL stop = !stepped;
    // The audio step runs even when the video step failed, so the audio of this GOP is still
    // handled before the loop ends.
    const BOOL audioEnd = AudioStep(i);
    previous = kept;
    // AudioStep looks up its own GOP numbers, which may lag behind i. Pruning earlier would remove
    // ranges it still has to ask for.
    if (m_audioGop > i) {
      Prune(i);
      // The notice goes out once; if Notify returns zero, the flag stays clear and the next turn
      // tries again.
      if (stepped && AllSectionsDone(i) && !m_sectionsDone) m_sectionsDone = m_event->Notify(CDvEvent::kNoFurtherSection) != 0;
    }
    if (!m_sections->IsExhausted()) TakeSections();
    m_firstGop = FALSE;
    if (stop || audioEnd) break;
  }
  WriteSequenceEnd();
  // The pipes are stopped before the notice, so the owner hears of the end when nothing more will
  // be written.
  StopEverything();
  m_event->Notify(CDvEvent::kFilterEnded);
  return FALSE;
}

// Header checks ------------------------------------------------------------------------------------------

BOOL CMpgFilter::CheckVideoHeader(const BYTE* data, int size, int* sequenceStart) {
  // Takes the stream's timing from its first sequence header and the GOPs behind it. The data must
  // hold at least two GOP codes, since the first GOP and the following ones are measured
  // separately.
  if (!data || size <= 16) return FALSE;
  const int s = FindCode(data, size, 0, kSequenceHeader);
  if (s < 0 || s + 12 > size) return FALSE;
  const int code = data[s + 7] & 0x0F;
  if (code < 1 || code > 8) {
    KVT_ASSERT(false, kMpgFilterUnit);
    return FALSE;
  }
  m_frameRate = kFrameRates[code];
  m_framePeriod = 1.0 / m_frameRate;
  // Time codes count whole pictures, so the rate is rounded up: 30000/1001 gives 30.
  m_timeCodeFps = static_cast<DWORD>(std::ceil(m_frameRate));
  if ((data[s + 10] & 0x20) == 0) return FALSE;
  const bool constrained = (data[s + 11] & 0x04) != 0;
  // Each quantiser matrix adds 64 bytes. The first begins in the last bit of byte 11, so the flag
  // for the second moves to the last bit of byte 75. With both present the header's last byte is
  // at 139, counted from the sequence header.
  int pos = s + 11;
  if (data[pos] & 0x02) pos += 64;
  if (pos >= size) return FALSE;
  if (data[pos] & 0x01) pos += 64;
  if (pos + 1 >= size) return FALSE;
  int next = NextStartCode(data, size, pos + 1);
  if (next < 0) return FALSE;
  // An extension directly after the sequence header marks MPEG-2; MPEG-1 has none there.
  m_mpeg2 = data[next + 3] == kExtension;
  if (m_mpeg2) {
    if (constrained) {
      KVT_ASSERT(false, kMpgFilterUnit);
      return FALSE;
    }
    if (next + 10 > size) return FALSE;
    const BYTE* e = data + next;
    // Accepts one form of sequence extension only: extension id 1, Main Profile at Main Level,
    // 4:2:0 chroma, and zero in the size, bit rate, buffer and frame rate extensions and the low
    // delay flag. With those at zero, the values in the plain sequence header are complete.
    const bool valid = (e[7] & 0x01) != 0 && (e[4] >> 4) == 1 && (((e[4] & 0x0F) << 4) | (e[5] >> 4)) == 0x48 &&
                       ((e[5] >> 1) & 3) == 1 && (((e[5] & 1) << 1) | (e[6] >> 7)) == 0 && ((e[6] >> 5) & 3) == 0 &&
                       (((e[6] & 0x1F) << 7) | (e[7] >> 1)) == 0 && e[8] == 0 && (e[9] & 0x80) == 0 &&
                       (e[9] & 0x7F) == 0;
    if (!valid) {
      KVT_ASSERT(false, kMpgFilterUnit);
      return FALSE;
    }
    // Further extensions must be sequence display extensions; they and user data are stepped over.
    for (next = NextStartCode(data, size, next + 4); next >= 0; next = NextStartCode(data, size, next + 4)) {
      if (data[next + 3] == kExtension) {
        if (next + 5 > size) return FALSE;
        if ((data[next + 4] >> 4) != 2) {
          KVT_ASSERT(false, kMpgFilterUnit);
          return FALSE;
        }
      } else if (data[next + 3] != kUserData) {
        break;
      }
    }
    if (next < 0) return FALSE;
  }
  const int first = FindCode(data, size, next, kGop);
  if (first < 0) return FALSE;
  const int second = FindCode(data, size, first + 4, kGop);
  if (second < 0) return FALSE;
  m_firstGopLength = CountPictures(data, first, second);
  // A third GOP code proves the second GOP complete, and only then are 15 pictures demanded.
  // Without it the count runs to the end of the data.
  const int third = FindCode(data, size, second + 4, kGop);
  if (third >= 0) {
    m_gopLength = CountPictures(data, second, third);
    if (m_gopLength != 15) {
      KVT_ASSERT(false, kMpgFilterUnit);
      return FALSE;
    }
  } else {
    m_gopLength = CountPictures(data, second, size);
  }
  if (m_firstGopLength == 0 || m_gopLength == 0) return FALSE;
  if (sequenceStart) *sequenceStart = s;
  m_initialised = TRUE;
  return TRUE;
}

BOOL CMpgFilter::CheckAudioHeader(const BYTE* data, int size) {
  if (!data || size < 4 || !HasAudioSyncWord(data)) return FALSE;
  const int layerBits = (data[1] >> 1) & 3;  // 3 Layer I, 2 Layer II, 1 Layer III
  const int bitRateIndex = data[2] >> 4;
  const int samplingIndex = (data[2] >> 2) & 3;
  // A reserved layer or sampling frequency, and a free or forbidden bit rate, give no frame length.
  if (layerBits == 0 || samplingIndex == 3 || bitRateIndex == 0 || bitRateIndex == 15) return FALSE;
  const int layer = 4 - layerBits;
  m_samplingRate = kSamplingRates[samplingIndex];
  m_audioBitRate = kBitRates[layer - 1][bitRateIndex] * 1000;
  m_samplesPerFrame = layer == 1 ? 384 : 1152;
  m_paddingSlot = layer == 1 ? 4 : 1;
  m_frameLength = layer == 1 ? 4 * (12 * m_audioBitRate / m_samplingRate) : 144 * m_audioBitRate / m_samplingRate;
  // AudioStep reads one padded frame at a time, which must not exceed the size the audio input was
  // started with.
  if (m_frameLength + m_paddingSlot > m_audioBytesPerSecond && m_audioBytesPerSecond > 0) return FALSE;
  // The result is kept as a fraction: 15 pictures at 25 per second with 44100 Hz and 1152 samples
  // give 22.96875 frames. Rounding it here would let the audio drift from the video.
  m_audioFramesPerGop = m_frameRate > 0.0 ? m_gopLength / m_frameRate * m_samplingRate / m_samplesPerFrame : 0.0;
  return TRUE;
}

BOOL CMpgFilter::VideoHeaderFromInput() {
  const BYTE* data = nullptr;
  const int n = m_videoIn->GetReadBuffer(m_headerReadSize, &data);
  if (n <= 0) return FALSE;
  int start = 0;
  if (!CheckVideoHeader(data, n, &start)) {
    m_videoIn->ReleaseReadBuffer(0);
    return FALSE;
  }
  // Drops the bytes before the sequence header, because GopStep expects one at the front of its
  // first read.
  m_videoIn->ReleaseReadBuffer(start);
  return TRUE;
}

BOOL CMpgFilter::AudioHeaderFromInput() {
  const BYTE* data = nullptr;
  const int n = m_audioIn->GetReadBuffer(4, &data);
  if (n <= 0) return FALSE;
  const BOOL ok = n >= 4 && CheckAudioHeader(data, n);
  // Nothing is consumed, so AudioStep reads this first frame again in full.
  m_audioIn->ReleaseReadBuffer(0);
  return ok;
}

// The GOP loop ---------------------------------------------------------------------------------------------

void CMpgFilter::WriteSequenceEnd() {
  BYTE* out = nullptr;
  if (m_videoOut->GetWriteBuffer(4, &out) == 4 && out) {
    std::memcpy(out, kMpgFilterEndCode, 4);
    m_videoOut->ReleaseWriteBuffer(4);
  }
}

void CMpgFilter::AppendEntry(int frame, int picture, int position) {
  // The frame number counts the output and the picture number the input; the time is looked up
  // from the input picture.
  m_outputIndex->AppendFrame(frame, m_inputIndex->FrameToTime(picture), position);
}

// Handles one unit, a sequence header with its GOP up to the next sequence header or end code. It
// writes the index entries, copies the unit if kept and advances the counters. FALSE ends the main
// loop.
BOOL CMpgFilter::GopStep(BOOL kept, BOOL previous, DWORD i, BOOL& endOfSequence) {
  endOfSequence = FALSE;
  const BYTE* data = nullptr;
  const int n = m_videoIn->GetReadBuffer(m_gopReadSize, &data);
  // Ends the output when the input breaks off. Both counters are one past the last picture, hence
  // the subtraction of 1 for the end entry.
  auto closePiece = [&] {
    if (m_picturesWritten > 0) {
      WriteSequenceEnd();
      if (previous)
        AppendEntry(static_cast<int>(m_picturesWritten - 1), static_cast<int>(m_picturesSeen - 1), DVSECT_END);
    }
  };
  if (n <= 0) {
    closePiece();
    return FALSE;
  }
  if (n < 4 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != kSequenceHeader) {
    m_videoIn->ReleaseReadBuffer(0);
    return FALSE;
  }
  // The unit: from the sequence header to the next sequence header or sequence end code.
  DWORD pictures = 0;
  int gop = -1;
  int unit = -1;
  bool error = false;
  for (int c = NextStartCode(data, n, 4); c >= 0 && unit < 0 && !error; c = NextStartCode(data, n, c + 3)) {
    const BYTE id = data[c + 3];
    if (id == kPicture) {
      ++pictures;
    } else if (id == kGop) {
      // A unit may hold one GOP code only; a GOP without a sequence header of its own is therefore
      // an error.
      if (gop >= 0) error = true;
      gop = c;
      pictures = 0;
    } else if (id == kSequenceHeader || id == kSequenceEnd) {
      unit = c;
      endOfSequence = id == kSequenceEnd;
    }
  }
  // Without a closing code in this read the GOP may be cut short, so it is not copied.
  if (unit < 0) error = true;
  // The first GOP may have its own length and is exempt. A short GOP before a sequence end code is
  // an error too, but causes no notice.
  if (!error && !m_firstGop && pictures != m_gopLength) {
    if (m_gopLength == 15 && !endOfSequence) m_event->Notify(CDvEvent::kIrregularGop);
    error = true;
  }
  if (error) {
    m_videoIn->ReleaseReadBuffer(0);
    endOfSequence = FALSE;
    closePiece();
    return FALSE;
  }
  const DWORD count = m_firstGop ? m_firstGopLength : m_gopLength;
  const DWORD s = m_picturesSeen;
  const DWORD w = m_picturesWritten;
  const BOOL discontinuity = kept && i > 0 && m_inputIndex->IsDiscontinuityAt(static_cast<int>(s));
  // Index entries mark the changes: an end at the last picture when keeping stops, a begin when it
  // starts, and both at once where the input itself jumps inside a kept run. Each begin also sets
  // the next checkpoint.
  if (!kept && previous) {
    m_checkpoint = 0;
    if (i > 0) AppendEntry(static_cast<int>(w) - 1, static_cast<int>(s) - 1, DVSECT_END);
  } else if (kept && (i == 0 || !previous)) {
    AppendEntry(static_cast<int>(w), static_cast<int>(s), DVSECT_BEGIN);
    m_checkpoint = i + kCheckpointGops;
  } else if (kept && previous && discontinuity) {
    AppendEntry(static_cast<int>(w) - 1, static_cast<int>(s) - 1, DVSECT_END);
    AppendEntry(static_cast<int>(w), static_cast<int>(s), DVSECT_BEGIN);
    m_checkpoint = i + kCheckpointGops;
  }
  if (kept && endOfSequence) {
    // Counters are not yet advanced here: with 28 pictures written and 15 in this GOP, the end
    // entry names frame 42.
    AppendEntry(static_cast<int>(w + count - 1), static_cast<int>(s + count - 1), DVSECT_END);
  } else if (kept && previous && i == m_checkpoint) {
    AppendEntry(static_cast<int>(w), static_cast<int>(s), DVSECT_INSIDE);
    m_checkpoint = i + kCheckpointGops;
  }
  if (kept) {
    BYTE* out = nullptr;
    if (m_videoOut->GetWriteBuffer(unit, &out) < unit || !out) {
      m_videoIn->ReleaseReadBuffer(0);
      return FALSE;
    }
    std::memcpy(out, data, static_cast<size_t>(unit));
    // PatchTimeCode touches the start code and the four bytes after it, so the GOP header must lie
    // wholly inside the unit.
    if (gop < 0 || gop + 8 > unit) {
      KVT_ASSERT(false, kMpgFilterUnit);
      m_videoOut->ReleaseWriteBuffer(unit);
      m_videoIn->ReleaseReadBuffer(0);
      return FALSE;
    }
    PatchTimeCode(out + gop, !previous || discontinuity);
    // Set only after the patch, since a GOP's time code is that of its first picture: the patch
    // above added the previous kept GOP's pictures.
    m_picturesToAdd = count;
    m_videoOut->ReleaseWriteBuffer(unit);
    m_picturesWritten += count;
  }
  // Skipped pictures count as well, because this number is the position in the input index.
  m_picturesSeen += count;
  if (endOfSequence && m_picturesWritten > 0) WriteSequenceEnd();
  // The closing code stays in the pipe. A sequence header opens the next unit; an end code makes
  // the next call return FALSE.
  m_videoIn->ReleaseReadBuffer(unit);
  return TRUE;
}

void CMpgFilter::PatchTimeCode(BYTE* gop, BOOL brokenLink) {
  m_pictures += m_picturesToAdd;
  // Carries pictures into seconds, minutes and hours: at 30 per second, 28 + 15 = 43 becomes one
  // second and 13 pictures. The test for zero keeps the loop from running for ever.
  while (m_timeCodeFps > 0 && m_pictures >= m_timeCodeFps) {
    m_pictures -= m_timeCodeFps;
    if (++m_seconds >= 60) {
      m_seconds = 0;
      if (++m_minutes >= 60) {
        m_minutes = 0;
        if (++m_hours >= 24) m_hours = 0;
      }
    }
  }
  BYTE* t = gop + 4;
  // The fields are packed across byte borders, and the 8 in the second byte is the marker bit. For
  // 0 h 1 min 10 s and picture 5 the first three bytes are 00 19 42, and the odd picture number
  // sets the top bit of the fourth.
  t[0] = static_cast<BYTE>(((m_hours * 4) & 0x7C) + m_minutes / 16);
  t[1] = static_cast<BYTE>((m_minutes & 0x0F) * 16 + m_seconds / 8 + 8);
  t[2] = static_cast<BYTE>((m_seconds & 7) * 32 + m_pictures / 2);
  t[3] = static_cast<BYTE>((t[3] & 0x7F) | ((m_pictures & 1) << 7));
  // Bit 0x40 marks a closed GOP, which needs nothing from before it. An open one after a cut
  // refers to pictures that are no longer there, and the broken link bit tells the decoder so.
  if (brokenLink && (t[3] & 0x40) == 0) t[3] |= 0x20;
}

// Brings the audio up to GOP g. TRUE means the audio has ended. FALSE also covers a frame that is
// not yet complete or could not be written: it stays in the pipe, m_audioGop stays put, and the
// next call tries again.
BOOL CMpgFilter::AudioStep(DWORD g) {
  while (m_audioGop <= g) {
    const BOOL kept = GopInSection(m_audioGop);
    // Truncating the products spreads the fraction over the GOPs: with 22.96875 frames each, the
    // limits are 0, 22, 45 and 68, so the GOPs get 22, 23 and 23 frames.
    const DWORD first = static_cast<DWORD>(m_audioGop * m_audioFramesPerGop);
    const DWORD last = static_cast<DWORD>((m_audioGop + 1) * m_audioFramesPerGop);
    do {
      const BYTE* data = nullptr;
      // The padding bit is known only after the header is read, so the larger size is asked for
      // and the true one used from there on.
      const int n = m_audioIn->GetReadBuffer(m_frameLength + m_paddingSlot, &data);
      if (n < 4) {
        if (n > 0) m_audioIn->ReleaseReadBuffer(0);
        DebugPrintf(n <= 0 ? "CMpgFilter::ProcessAudio : No data : Ending Audio Capture\n"
                           : "CMpgFilter::ProcessAudio : HEADER NOT FOUND : Ending Audio Capture\n");
        return TRUE;
      }
      if (!HasAudioSyncWord(data)) {
        m_audioIn->ReleaseReadBuffer(0);
        DebugPrintf("CMpgFilter::ProcessAudio : Sync Word NOT FOUND : Ending Audio Capture\n");
        return TRUE;
      }
      const int size = (data[2] & 0x02) ? m_frameLength + m_paddingSlot : m_frameLength;
      if (n < size) {
        m_audioIn->ReleaseReadBuffer(0);
        return FALSE;
      }
      if (kept && m_audioFramesSeen >= first) {
        BYTE* out = nullptr;
        const int granted = m_audioOut->GetWriteBuffer(size, &out);
        if (granted < size || !out) {
          if (granted > 0) m_audioOut->ReleaseWriteBuffer(0);
          m_audioIn->ReleaseReadBuffer(0);
          return FALSE;
        }
        std::memcpy(out, data, static_cast<size_t>(size));
        m_audioOut->ReleaseWriteBuffer(size);
      }
      // Frames outside the sections are consumed and counted too, which keeps the count in step
      // with the input.
      m_audioIn->ReleaseReadBuffer(size);
      ++m_audioFramesSeen;
    } while (m_audioFramesSeen < last);
    ++m_audioGop;
  }
  return FALSE;
}

// Sections ---------------------------------------------------------------------------------------------

BOOL CMpgFilter::GopInSection(DWORD g) const {
  // Once the written pictures reach the recording limit, no GOP counts as kept, whatever the
  // sections say.
  if (m_picturesWritten * m_framePeriod >= m_recordingLimit) return FALSE;
  for (INT_PTR k = 0; k < m_beginGops.GetSize(); ++k)
    if (m_beginGops[k] <= g && g <= m_endGops[k]) return TRUE;
  return FALSE;
}

DWORD CMpgFilter::GopOfFrame(DWORD frame) const {
  if (frame < m_firstGopLength || m_gopLength == 0) return 0;
  // With a first GOP of 13 pictures and 15 in the others, frame 12 is in GOP 0, frame 13 in GOP 1
  // and frame 28 in GOP 2.
  return (frame - m_firstGopLength) / m_gopLength + 1;
}

void CMpgFilter::TakeSections() {
  CSDateTime time;
  // Begins and ends arrive in turn, and equal counts mean that no section is open. Otherwise the
  // wait is for an end, so the begin is skipped. The method returns as soon as a time is not
  // available and resumes there on the next call.
  if (m_endFrames.GetSize() == m_beginFrames.GetSize()) {
    if (!m_sections->GetSectionBegin(&time)) return;
    AddBegin(time);
  }
  for (;;) {
    if (!m_sections->GetSectionEnd(&time)) return;
    AddEnd(time);
    if (!m_sections->GetSectionBegin(&time)) return;
    AddBegin(time);
  }
}

void CMpgFilter::AddBegin(CSDateTime time) {
  KVT_ASSERT(m_initialised && m_endFrames.GetSize() == m_beginFrames.GetSize(), kMpgFilterUnit);
  const int picture = m_inputIndex->TimeToFrame(time);
  DWORD frame = picture < 0 ? 0 : static_cast<DWORD>(picture);
  // A section may not begin before the previous one ended: a begin at frame 90 after an end at
  // frame 100 becomes 100.
  if (m_endFrames.GetSize() > 0 && frame < m_endFrames[m_endFrames.GetSize() - 1])
    frame = m_endFrames[m_endFrames.GetSize() - 1];
  m_beginFrames.Add(frame);
  m_beginGops.Add(GopOfFrame(frame));
  // The placeholder keeps both GOP arrays equally long, which GopInSection relies on. AddEnd
  // replaces it.
  m_endGops.Add(kOpenSection);
}

void CMpgFilter::AddEnd(CSDateTime time) {
  KVT_ASSERT(m_beginFrames.GetSize() == m_endFrames.GetSize() + 1, kMpgFilterUnit);
  if (m_beginFrames.GetSize() != m_endFrames.GetSize() + 1) return;
  const int picture = m_inputIndex->TimeToFrame(time);
  DWORD frame = picture < 0 ? 0 : static_cast<DWORD>(picture);
  const DWORD begin = m_beginFrames[m_beginFrames.GetSize() - 1];
  // An end before the begin is moved to the begin, so the GOP holding that frame is still kept.
  if (frame < begin) frame = begin;
  m_endFrames.Add(frame);
  m_endGops[m_endGops.GetSize() - 1] = GopOfFrame(frame);
}

void CMpgFilter::Prune(DWORD g) {
  // Counts the leading sections that end at or before g and stops at the first later one; this
  // works because the sections are in order.
  INT_PTR done = 0;
  while (done < m_endGops.GetSize() && m_endGops[done] <= g) ++done;
  if (done == 0) return;
  m_beginFrames.RemoveAt(0, done);
  m_beginGops.RemoveAt(0, done);
  m_endGops.RemoveAt(0, done);
  // An open section has no end frame yet, so this array can be one shorter than the others.
  m_endFrames.RemoveAt(0, done < m_endFrames.GetSize() ? done : m_endFrames.GetSize());
}

BOOL CMpgFilter::AllSectionsDone(DWORD g) {
  // While the list may still deliver, a further section is possible and the answer must be no.
  if (!m_sections->IsExhausted()) return FALSE;
  if (m_endGops.GetSize() == 0) return TRUE;
  // The last section has the latest end, as AddBegin and AddEnd never let a time go back.
  return g > m_endGops[m_endGops.GetSize() - 1] ? TRUE : FALSE;
}
