/*
 * Cuts time spans out of a recorded MPEG stream and writes them as a new stream with its own frame
 * index. Create reads the source's facts and opens its index; each BeginSection/EndSection pair,
 * given in rising time order, is then clipped to the source's sections and turned into GOP ranges.
 * Archive sets up the chain, starts its threads, polls the source pipe behind the progress dialog,
 * waits for the threads and closes up. Cancelling and the chain's own notices both end the work by
 * stopping the source reading. GOP 0 may differ in length from the later GOPs, so conversions
 * treat it apart. Close comes last, as it deletes the object.
 */
#include "videolink/record/mpgarchiver.h"

#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/waitdlg.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "platform/base/systime.h"
#include "platform/ui/app.h"
#include "videolink/mpeg/dvpaths.h"
#include "videolink/mpeg/framelookup.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dvrecdev.h"
#include "wavestore/files/progressdlg.h"

namespace {

constexpr char kMpgArchiverUnit[] = "MpgArchr";

// Recording error codes of the archiver.
constexpr int kStreamTooShort = 23;
constexpr int kNoStreamFacts = 24;
constexpr int kNoSourceIndex = 26;
constexpr int kMpgArchiverInvalidFrame = 27;
constexpr int kNothingToArchive = 28;
constexpr int kNoSource = 29;
constexpr int kNoDestination = 30;
constexpr int kNoDestinationIndex = 31;
constexpr int kNoFilter = 32;
constexpr int kInvalidStream = 37;

constexpr UINT kInitialising = 22116;
constexpr UINT kEnding = 22117;
constexpr UINT kArchivingTo = 22173;
constexpr UINT kMpgArchiverCancelled = 23786;

// The progress dialog's full range. The polling loop in Archive stays below it; it is set only
// once reading has stopped without a cancel.
constexpr LONGLONG kProgressEnd = 4294967295LL;
// Distance in GOPs between the inner entries of a destination section. With 15 pictures per GOP at
// 25 frames/s, 120 GOPs are 72 s.
constexpr int kCheckpointGops = 120;

// The calls come in pairs: Archive gives -1 for each 1, on its failure path too, or the wait
// cursor would stay.
void WaitCursor(int code) {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(code);
}

// A file that may not be there is deleted; failures are not reported.
void DeleteIfThere(const CString& path) {
  if (!path.IsEmpty()) ::DeleteFile(path);
}

// Returns -1 for a missing file, which keeps it apart from an empty one (0).
__int64 SizeIfThere(const CString& path) {
  WIN32_FIND_DATA found;
  HANDLE search = ::FindFirstFile(path, &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  ::FindClose(search);
  // The low half is unsigned and the high half is widened before the shift: high 1 and low 0 give
  // 4294967296.
  return static_cast<__int64>((static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
}

// GetTotalSeconds has whole seconds only, so the milliseconds are added: 61 s and 250 ms give
// 61.25.
double Seconds(const CSTimeSpan& span) {
  return span.GetTotalSeconds() + span.GetMilliSeconds() / 1000.0;
}

}  // namespace

int CMpgArchEvent::Notify(int code) { return m_archiver->OnChainEvent(code); }

CMpgArchiver::CMpgArchiver() = default;

CMpgArchiver::~CMpgArchiver() {
  // Close clears the flag before it deletes the object, so the index is closed once on either way
  // out.
  if (m_sourceIndexOpen) m_sourceIndex.Close();
  delete m_event;
}

CMpgArchiver* CMpgArchiver::Create(const char* recordingPath, CString& errorText) {
  // The pointer owns the archiver until release at the end; each failure return frees it.
  std::unique_ptr<CMpgArchiver> archiver(new CMpgArchiver);
  KVT_ASSERT(archiver != nullptr, kMpgArchiverUnit);
  DvVideoPaths paths;
  GetDvVideoPaths(recordingPath, paths);
  archiver->m_sourceMpg = paths.stream;
  archiver->m_sourceMpx = paths.index;
  const auto fail = [&errorText](int code) -> CMpgArchiver* {
    GetRecordingErrorText(code, errorText);
    return nullptr;
  };
  SMpgFileInfo& facts = archiver->m_facts;
  if (paths.stream.IsEmpty() || !ReadMpgFileInfo(paths.stream, facts)) return fail(kNoStreamFacts);
  // TimeToGop divides by this count, so a zero must not get past here.
  if (facts.picturesPerGop == 0) return fail(kStreamTooShort);
  // The facts hold bits per second; from here on the three rates are bytes per second, as the size
  // estimates and buffer sizes need them.
  archiver->m_muxRate = facts.muxRate / 8;
  archiver->m_videoRate = facts.videoBitRate / 8;
  archiver->m_audioRate = facts.audioBitRate / 8;
  archiver->m_mpeg2 = facts.mpeg2;
  archiver->m_gopRanges.SetSize(0, 20);
  archiver->m_indexRanges.SetSize(0, 20);
  archiver->m_audioRanges.SetSize(0, 20);
  archiver->m_picturesFirstGop = facts.picturesFirstGop;
  archiver->m_picturesPerGop = facts.picturesPerGop;
  archiver->m_audioFrequency = facts.audioFrequency;
  archiver->m_sectionList.VerifyIdle();
  archiver->m_sectionList.StartWriting();
  // From here on the section list is open for writing, so a failure must close and empty it before
  // the archiver is freed.
  const auto failStarted = [&](int code) -> CMpgArchiver* {
    archiver->m_sectionList.StopWriting();
    archiver->m_sectionList.Reset();
    return fail(code);
  };
  if (!archiver->m_sourceIndex.Open(paths.index, false)) return failStarted(kNoSourceIndex);
  archiver->m_sourceIndexOpen = TRUE;
  // The frame rate divides every conversion between frames and time: one the index cannot mean is refused
  // with the entries.
  const double rate = archiver->m_sourceIndex.GetFrameRate();
  // EndSection pairs a begin entry with a later one, so an index with fewer than two entries can
  // give no section. The finite test also refuses NaN, which the two comparisons would let
  // through.
  if (archiver->m_sourceIndex.GetSize() < 2 || archiver->m_sourceIndex.GetSectPosAt(0) != DVSECT_BEGIN ||
      !std::isfinite(rate) || rate <= 0.0 || rate > 1000.0) {
    archiver->m_sourceIndex.Close();
    archiver->m_sourceIndexOpen = FALSE;
    return failStarted(kMpgArchiverInvalidFrame);
  }
  archiver->m_event = new CMpgArchEvent(archiver.get());
  return archiver.release();
}

// A code outside the range is dropped and the earlier one stays; Archive sets 0 before it starts.
void CMpgArchiver::SetErrorCode(int code) {
  KVT_ASSERT(code >= 0 && code <= DVERR_LAST, kMpgArchiverUnit);
  if (code >= 0 && code <= DVERR_LAST) m_errorCode = code;
}

// Spans --------------------------------------------------------------------------------------------------

void CMpgArchiver::BeginSection(CSDateTime begin) {
  // Spans must rise, because AddGopRange compares a new range with the last one only. The first
  // span after Create or Reset has no predecessor to be compared with.
  KVT_ASSERT(m_noSpanYet || begin > m_spanEnd, kMpgArchiverUnit);
  m_spanBegin = begin;
  m_noSpanYet = FALSE;
}

// Walks the source's sections in order and archives what each shares with the span. A span 10:00
// to 10:30 over sections 9:50 to 10:10 and 10:20 to 10:40 gives the parts 10:00 to 10:10 and 10:20
// to 10:30. Time between sections yields nothing.
void CMpgArchiver::EndSection(CSDateTime end) {
  KVT_ASSERT(end > m_spanBegin, kMpgArchiverUnit);
  m_spanEnd = end;
  const CSDateTime B = m_spanBegin, E = end;
  const int count = m_sourceIndex.GetSize();
  int next = 0;
  for (;;) {
    int b = next;
    while (b < count && m_sourceIndex.GetSectPosAt(b) != DVSECT_BEGIN) ++b;
    if (b >= count) return;
    int e = b + 1;
    while (e < count && m_sourceIndex.GetSectPosAt(e) != DVSECT_END) ++e;
    // Without an end entry the section is measured to the last entry, provided that is an inside
    // one; a lone begin gives no length and is left out.
    if (e >= count) {
      // An unfinished last section counts to the last entry.
      if (count - 1 > b && m_sourceIndex.GetSectPosAt(count - 1) == DVSECT_INSIDE)
        e = count - 1;
      else
        return;
    }
    next = e + 1;
    const CSDateTime sb = m_sourceIndex.GetTimeAt(b), se = m_sourceIndex.GetTimeAt(e);
    // Sections follow one another in time, so the first one that starts at or after the span's end
    // finishes the search. One that merely touches the span's begin is skipped.
    if (sb >= E) return;
    if (se <= B) continue;
    if (sb >= B && se <= E) {
      AddArchivedPart(sb, se);
    } else if (sb <= B && se >= E) {
      AddArchivedPart(B, E);
      return;
    } else if (sb < B) {
      AddArchivedPart(B, se);  // B < se < E
    } else {
      AddArchivedPart(sb, E);  // B < sb < E < se
      return;
    }
  }
}

// Keeps the begin of the first part and the end of the latest, which PrepareArchive hands on as a
// single section. The duration grows by the part's length plus a fixed CSTimeSpan(1.0), so it
// exceeds the sum of the parts; it feeds the progress scale and the destination pipe's size
// estimate, while GetArchiveSize counts pictures instead.
void CMpgArchiver::AddArchivedPart(CSDateTime begin, CSDateTime end) {
  AddGopRange(TimeToGop(begin), TimeToGop(end));
  if (!m_firstTimeSet) {
    m_firstArchivedTime = begin;
    m_firstTimeSet = TRUE;
  }
  m_lastArchivedEnd = end;
  m_archiveDuration += end - begin;
  m_archiveDuration += CSTimeSpan(1.0);
}

// GOP 0 holds the first m_picturesFirstGop frames, and the later GOPs m_picturesPerGop each. With
// 12 and 15, frame 11 is in GOP 0, frames 12 to 26 are in GOP 1 and frame 27 is in GOP 2. A
// negative frame counts as GOP 0.
DWORD CMpgArchiver::TimeToGop(CSDateTime t) {
  KVT_ASSERT(m_sourceIndex.IsTimeValid(t), kMpgArchiverUnit);
  const int frame = m_sourceIndex.TimeToFrame(t);
  if (frame < 0 || static_cast<DWORD>(frame) < m_picturesFirstGop) return 0;
  return (static_cast<DWORD>(frame) - m_picturesFirstGop) / m_picturesPerGop + 1;
}

// First source frame of a GOP, the inverse of TimeToGop: with 12 and 15, GOPs 0, 1 and 2 start at
// frames 0, 12 and 27.
DWORD CMpgArchiver::GopToFrame(DWORD g) const { return g == 0 ? 0 : (g - 1) * m_picturesPerGop + m_picturesFirstGop; }

// Keeps two lists. m_gopRanges says what to copy and joins ranges that overlap or adjoin;
// m_indexRanges says which sections the new index shows and also splits at a break. After 3 to 5,
// adding 6 to 8 gives one copy range 3 to 8, but two index ranges if the source breaks at GOP 6's
// first frame.
void CMpgArchiver::AddGopRange(DWORD first, DWORD last) {
  KVT_ASSERT(last >= first, kMpgArchiverUnit);
  if (last < first) last = first;
  if (m_gopRanges.IsEmpty()) {
    KVT_ASSERT(m_indexRanges.IsEmpty(), kMpgArchiverUnit);
    m_gopRanges.Add(SGopRange{first, last});
    m_indexRanges.RemoveAll();
    m_indexRanges.Add(SGopRange{first, last});
    return;
  }
  SGopRange& range = m_gopRanges[m_gopRanges.GetUpperBound()];
  KVT_ASSERT(first >= range.last, kMpgArchiverUnit);
  if (first <= range.last + 1) {
    // Only ever raised, so a range lying inside the previous one does not shorten it.
    if (last > range.last) range.last = last;
  } else {
    m_gopRanges.Add(SGopRange{first, last});
  }
  SGopRange& section = m_indexRanges[m_indexRanges.GetUpperBound()];
  const bool joined = first <= section.last ||
                      (first == section.last + 1 && !m_sourceIndex.IsDiscontinuityAt(static_cast<int>(GopToFrame(first))));
  if (joined) {
    if (last > section.last) section.last = last;
  } else {
    m_indexRanges.Add(SGopRange{first, last});
  }
}

__int64 CMpgArchiver::GetArchiveSize() {
  if (m_gopRanges.IsEmpty()) return 0;
  double gops = 0.0;
  for (INT_PTR i = 0; i < m_gopRanges.GetSize(); ++i) gops += static_cast<double>(m_gopRanges[i].last - m_gopRanges[i].first) + 1.0;
  double pictures = gops * m_picturesPerGop;
  // GOP 0 was counted with the usual length; this puts its own in place. GOPs 0 to 4 with 12 and
  // 15 pictures give 75 + 12 - 15 = 72.
  if (m_gopRanges[0].first == 0) pictures += static_cast<double>(m_picturesFirstGop) - m_picturesPerGop;
  // The frame rate comes from the recording's index: an absurd one gives an absurd size, not an overflow.
  return videolink::SaturateToLongLong(static_cast<double>(m_muxRate) * pictures / m_sourceIndex.GetFrameRate());
}

void CMpgArchiver::Reset() {
  m_noSpanYet = TRUE;
  m_firstTimeSet = FALSE;
  m_sectionList.Reset();
  // PrepareArchive ends writing to the section list, so it is opened again for the next archive.
  m_sectionList.StartWriting();
  m_gopRanges.RemoveAll();
  m_indexRanges.RemoveAll();
  // Spans given after a reset are measured alone.
  m_archiveDuration = CSTimeSpan();
  m_lastArchivedEnd = CSDateTime();
  m_audioRanges.RemoveAll();
}

// Audio and the destination index ----------------------------------------------------------------------

double CMpgArchiver::GopEnd(DWORD i) const {
  // End time of GOP i in the source, and so the start of GOP i + 1. GOP 0 has no predecessor,
  // which is why ComputeAudioRanges starts it at audio frame 0 instead of asking for GOP i - 1.
  return m_firstGopDuration + static_cast<double>(i) * m_gopDuration;
}

LONGLONG CMpgArchiver::AudioFrameNear(double seconds) const {
  // Gives the number of the audio frame boundary nearest to the time, plus one; the callers
  // subtract 1 for a first frame and 2 for a last one. The result is kept within 64 bits if the
  // quotient is absurd.
  return videolink::SaturateToLongLong(std::ceil(seconds / m_audioFrameDuration + 0.5));
}

// Sets the three durations and gives each GOP range its run of audio frames. At 48000 Hz a frame
// lasts 24 ms; with GOPs of 0.6 s, range 1 to 2 runs from 0.6 s to 1.8 s, which gives start 26 - 1
// = 25 and end 76 - 2 = 74, 50 frames or 1.2 s. PrepareArchive needs this done before the
// demultiplexer starts, since it passes the durations and ranges on.
BOOL CMpgArchiver::ComputeAudioRanges() {
  const double rate = m_sourceIndex.GetFrameRate();
  m_gopDuration = m_picturesPerGop / rate;
  m_firstGopDuration = m_picturesFirstGop / rate;
  // An audio frame has 1152 samples. A frequency of 0 leaves the duration 0, and the next check
  // then refuses the stream instead of dividing by it.
  m_audioFrameDuration = m_audioFrequency > 0 ? 1152.0 / m_audioFrequency : 0.0;
  KVT_ASSERT(!m_gopRanges.IsEmpty(), kMpgArchiverUnit);
  if (m_gopRanges.IsEmpty() || m_audioFrameDuration <= 0.0) return FALSE;
  m_audioRanges.RemoveAll();
  for (INT_PTR i = 0; i < m_gopRanges.GetSize(); ++i) {
    const SGopRange& r = m_gopRanges[i];
    const LONGLONG start = r.first == 0 ? 0 : AudioFrameNear(GopEnd(r.first - 1)) - 1;
    const LONGLONG end = AudioFrameNear(GopEnd(r.last)) - 2;
    KVT_ASSERT(start >= 0, kMpgArchiverUnit);
    // AddAudioRange takes 32-bit numbers and a range of at least two frames, so the 64-bit values
    // are checked before they are narrowed.
    if (start < 0 || end <= start || end > 0xFFFFFFFFLL) return FALSE;
    AddAudioRange(static_cast<DWORD>(start), static_cast<DWORD>(end));
  }
  KVT_ASSERT(m_audioRanges.GetSize() == m_gopRanges.GetSize(), kMpgArchiverUnit);
  return m_audioRanges.GetSize() == m_gopRanges.GetSize();
}

// Rounding to whole audio frames would let sound and picture drift apart from range to range.
// Before a range is added, the previous one is made a frame longer or shorter if that brings the
// join closer to the source's timing.
void CMpgArchiver::AddAudioRange(DWORD start, DWORD end) {
  KVT_ASSERT(start < end, kMpgArchiverUnit);
  const DWORD count = end - start + 1;
  const INT_PTR n = m_audioRanges.GetSize();
  if (n > 0 && n < m_gopRanges.GetSize()) {
    const double A = m_audioFrameDuration;
    double V = 0.0;
    // V is the playing time of the pictures in the earlier ranges, corrected below for GOP 0; U is
    // that of their audio.
    for (INT_PTR i = 0; i < n; ++i) V += (static_cast<double>(m_gopRanges[i].last - m_gopRanges[i].first) + 1.0) * m_gopDuration;
    if (m_gopRanges[0].first == 0) V += m_firstGopDuration - m_gopDuration;
    double U = 0.0;
    for (INT_PTR i = 0; i < n; ++i) U += m_audioRanges[i].count * A;
    const double a = m_gopRanges[n].first;
    // How far the new range's audio starts after its pictures in the source; negative if it starts
    // before them.
    const double o = start * A - (a * m_gopDuration - m_gopDuration + m_firstGopDuration);
    // The shift that the join would add between sound and picture. With 24 ms frames, -15 ms gets
    // a frame more and ends at +9 ms, +15 ms gets a frame less and ends at -9 ms, and 10 ms stays,
    // as 14 ms the other way would be worse.
    const double l = U - V - o;
    if (std::fabs(l + A) < std::fabs(l) || std::fabs(l - A) < std::fabs(l)) {
      SAudioRange& previous = m_audioRanges[n - 1];
      if (std::fabs(l + A) < std::fabs(l) && std::fabs(l + A) <= std::fabs(l - A))
        ++previous.count;
      else
        --previous.count;
    }
  }
  m_audioRanges.Add(SAudioRange{start, count});
}

// Counts the kept GOPs up to and including g in k, then turns k into a frame of the new stream.
// With ranges 0 to 1 and 5 to 6 and 12 and 15 pictures, GOP 5 is the third kept one: its first
// frame is 15 + 12 = 27 and its last 2 * 15 + 12 - 1 = 41.
DWORD CMpgArchiver::GopToOutputFrame(DWORD g, BOOL last) {
  DWORD k = 0;
  bool found = false;
  for (INT_PTR i = 0; i < m_gopRanges.GetSize() && !found; ++i) {
    const SGopRange& r = m_gopRanges[i];
    if (g >= r.first && g <= r.last) {
      k += g - r.first + 1;
      found = true;
    } else {
      k += r.last - r.first + 1;
    }
  }
  KVT_ASSERT(found, kMpgArchiverUnit);
  if (!found) return 0;
  const DWORD F = m_picturesFirstGop, G = m_picturesPerGop;
  const bool atZero = m_gopRanges[0].first == 0;
  if (!last) {
    // Only a copy that begins with GOP 0 contains the odd-length GOP; otherwise the kept GOPs have
    // equal length.
    if (atZero) return k == 1 ? 0 : (k - 2) * G + F;
    return (k - 1) * G;
  }
  if (atZero) return k == 1 ? F - 1 : (k - 1) * G + F - 1;
  return k * G - 1;
}

BOOL CMpgArchiver::BuildOutputIndex(CDvFrameIndex* queue) {
  // Each entry pairs a frame number of the new stream with the time that picture had in the
  // source, so the gaps between spans stay visible in the times.
  const auto append = [&](DWORD g, BOOL last, DWORD sourceFrame, int position) {
    queue->AppendFrame(static_cast<int>(GopToOutputFrame(g, last)), m_sourceIndex.FrameToTime(static_cast<int>(sourceFrame)),
                       position);
  };
  for (INT_PTR r = 0; r < m_indexRanges.GetSize(); ++r) {
    const DWORD a = m_indexRanges[r].first, z = m_indexRanges[r].last;
    // The range's first GOP, every 120th GOP after it that is not its last, and its last GOP. The steps are
    // taken directly: the GOP numbers come from the source index.
    append(a, FALSE, GopToFrame(a), DVSECT_BEGIN);
    // The counter is 64 bits wide so that adding the step near the top of the 32-bit range cannot
    // wrap and loop forever.
    for (ULONGLONG g = static_cast<ULONGLONG>(a) + kCheckpointGops; g < z; g += kCheckpointGops)
      append(static_cast<DWORD>(g), FALSE, GopToFrame(static_cast<DWORD>(g)), DVSECT_INSIDE);
    append(z, TRUE, GopToFrame(z + 1) - 1, DVSECT_END);
  }
  // The ranges are used up here: a second call without new spans appends nothing.
  m_indexRanges.RemoveAll();
  return TRUE;
}

// The chain --------------------------------------------------------------------------------------------

int CMpgArchiver::OnChainEvent(int code) {
  // The notices that end the chain stop the source reading, which also ends the polling loop in
  // Archive. TRUE means the code is known, FALSE that it is not.
  switch (code) {
    case 0:
    case 7:
      return TRUE;
    case 1:
    case 2:
    case CDvEvent::kWriteError:
      m_sourcePipe.KillReadingProcess();
      return TRUE;
    case CDvEvent::kFilterEnded:
    case CDvEvent::kMultiplexerDone:
      if (!m_sourcePipe.IsReadingStopped()) m_sourcePipe.KillReadingProcess();
      return TRUE;
    default:
      return FALSE;
  }
}

// How far PrepareArchive came, for the undo.
enum PrepareStep { kSourceOpen = 1, kDestinationOpen, kIndexCreated, kRingsMade, kDemuxStarted, kQueueMade, kFilterStarted };

// Takes the last step reached and undoes from there back to the first, users before what they use.
// A failure after kRingsMade, for example, destroys the rings, then closes the index, then the two
// pipes.
void CMpgArchiver::UndoPrepare(int stepsDone) {
  if (stepsDone >= kFilterStarted) {
    m_demuxVideo.StopReading();
    m_demuxAudio.StopReading();
    m_muxVideo.StopWriting();
    m_muxAudio.StopWriting();
    m_sectionList.StopReading();
  }
  if (stepsDone >= kQueueMade) m_destinationQueue.Destroy();
  m_videoIndexList.Reset();
  if (stepsDone >= kDemuxStarted) {
    m_sourcePipe.StopReading();
    m_demuxVideo.StopWriting();
    m_demuxAudio.StopWriting();
  }
  if (stepsDone >= kRingsMade)
    for (CBridgePipe* ring : {&m_demuxVideo, &m_demuxAudio, &m_muxVideo, &m_muxAudio}) ring->Destroy();
  if (stepsDone >= kIndexCreated) m_destinationIndex.Close();
  if (stepsDone >= kDestinationOpen) m_destinationPipe.Destroy();
  if (stepsDone >= kSourceOpen) m_sourcePipe.Destroy();
}

BOOL CMpgArchiver::PrepareArchive(double value) {
  KVT_ASSERT(value >= 0.0, kMpgArchiverUnit);
  KVT_ASSERT(static_cast<double>(m_archiveDuration) > 0.0, kMpgArchiverUnit);
  m_sectionList.AddSectionBegin(m_firstArchivedTime);
  m_sectionList.AddSectionEnd(m_lastArchivedEnd);
  // The two times are entered before writing ends, and the filter, which reads this list, is
  // started only afterwards.
  m_sectionList.StopWriting();
  // The code is an argument, so the multiplexer's own error is fetched before the undo touches the
  // chain.
  const auto fail = [this](int stepsDone, int code) {
    UndoPrepare(stepsDone);
    SetErrorCode(code);
    return FALSE;
  };
  if (!m_sourcePipe.Create(m_sourceMpg, CFile::modeRead | CFile::shareDenyNone, nullptr, 0, FALSE))
    return fail(0, kNoSource);
  // Expected size in bytes, with the seconds rounded up; the product is taken in 64 bits.
  const __int64 step = (static_cast<__int64>(m_archiveDuration.GetTotalSeconds()) + 1) * m_muxRate;
  if (!m_destinationPipe.Create(m_destinationMpg, CFile::modeCreate | CFile::shareExclusive | CFile::modeWrite, m_event,
                                step, FALSE))
    return fail(kSourceOpen, kNoDestination);
  if (!m_destinationIndex.Create(m_sourceIndex.GetFrameRate(), m_destinationMpx)) return fail(kDestinationOpen, kNoDestinationIndex);
  // Each ring holds ten seconds of its stream at the stream's byte rate.
  const bool rings = m_demuxVideo.Create(0, static_cast<__int64>(m_videoRate) * 10) &&
                     m_demuxAudio.Create(0, static_cast<__int64>(m_audioRate) * 10) &&
                     m_muxVideo.Create(0, static_cast<__int64>(m_videoRate) * 10) &&
                     m_muxAudio.Create(0, static_cast<__int64>(m_audioRate) * 10);
  if (!rings) return fail(kRingsMade, kInvalidStream);
  // Neither a source that the demultiplexer cannot read as a program stream nor a frame queue that cannot
  // be made leaves the user without a text.
  if (!ComputeAudioRanges()) return fail(kRingsMade, kInvalidStream);
  if (!m_demux.Start(&m_sourcePipe, &m_demuxVideo, &m_demuxAudio, nullptr, &m_gopRanges, &m_audioRanges,
                     m_firstGopDuration, m_gopDuration))
    return fail(kRingsMade, kInvalidStream);
  m_videoIndexList.VerifyIdle();
  if (!m_destinationQueue.Create(m_sourceIndex.GetFrameRate(), -1.0, TRUE)) return fail(kDemuxStarted, kMpgArchiverInvalidFrame);
  // The queue is filled before the filter is started with it.
  BuildOutputIndex(&m_destinationQueue);
  if (!m_filter.Start(&m_demuxVideo, &m_demuxAudio, &m_muxVideo, &m_muxAudio, &m_sectionList, &m_videoIndexList,
                      &m_destinationQueue, &m_destinationIndex, m_event, m_videoRate, m_audioRate))
    return fail(kQueueMade, kNoFilter);
  if (!m_mux.Start(&m_muxVideo, &m_muxAudio, &m_destinationPipe, &m_videoIndexList, &m_destinationIndex, m_event,
                   m_videoRate, m_audioRate, m_mpeg2))
    return fail(kFilterStarted, m_mux.GetLastError());
  return TRUE;
}

void CMpgArchiver::FinishArchive() {
  // A read failure of the source ends the copy as a write failure does: what was written is incomplete.
  const BOOL failed = m_destinationPipe.IsCriticalWriteErrorOccured() || m_sourcePipe.IsReadErrorOccured();
  // These answers are taken first, because the objects that give them are closed or destroyed
  // below.
  const BOOL written = m_destinationPipe.IsWritingDataToDiskStarted();
  const BOOL hadEntries = m_destinationIndex.GetSize() > 0;
  m_destinationIndex.Close();
  if (hadEntries && (m_cancelled || !written || failed)) DeleteIfThere(m_destinationMpx);
  m_destinationQueue.Destroy();
  m_videoIndexList.Reset();
  m_destinationPipe.Destroy();
  // The file is deleted only after its pipe is destroyed, since it was opened for exclusive use
  // and could not be deleted while open.
  if ((m_cancelled || failed) && written) DeleteIfThere(m_destinationMpg);
  for (CBridgePipe* ring : {&m_demuxVideo, &m_demuxAudio, &m_muxVideo, &m_muxAudio}) ring->Destroy();
  m_sourcePipe.Destroy();
}

BOOL CMpgArchiver::Archive(const char* destination, CWnd* parent, CString& errorText, double value) {
  KVT_ASSERT(value >= 0.0, kMpgArchiverUnit);
  const double d = Seconds(m_archiveDuration);
  if (d <= 0.0 || m_gopRanges.IsEmpty()) {
    GetRecordingErrorText(kNothingToArchive, errorText);
    return FALSE;
  }
  DvVideoPaths paths;
  if (!GetDvVideoPaths(destination, paths)) {
    GetRecordingErrorText(kNoDestination, errorText);
    return FALSE;
  }
  m_destinationMpg = paths.stream;
  m_destinationMpx = paths.index;
  m_errorCode = 0;
  m_cancelled = FALSE;
  // Cleared before anything can fail, so that Close after a refused archive does not measure files
  // it did not write.
  m_archived = FALSE;
  auto note = std::make_unique<CWaitDialog>(VideolinkLoadString(kInitialising), nullptr, parent);
  WaitCursor(1);
  if (!PrepareArchive(value)) {
    note.reset();
    GetRecordingErrorText(m_errorCode, errorText);
    WaitCursor(-1);
    return FALSE;
  }
  const double expected = static_cast<double>(m_muxRate) * d;
  // The threads that consume data are made before the demultiplexer's, which feeds them.
  const BOOL threads = m_mux.CreateThread() && m_filter.CreateThread();
  KVT_ASSERT(threads, kMpgArchiverUnit);
  note.reset();
  if (!m_demux.CreateThread()) {
    KVT_ASSERT(false, kMpgArchiverUnit);
    // Without this thread nothing would read the source to its end, and the loop below would wait
    // for ever.
    m_sourcePipe.KillReadingProcess();
  }
  CString title = VideolinkLoadString(kArchivingTo);
  title.Replace("%s", m_destinationMpg);
  auto progress = std::make_unique<CProgressDlg>(title, 0, kProgressEnd, TRUE, parent);
  WaitCursor(-1);
  double shown = 0.0;
  while (!m_sourcePipe.IsReadingStopped()) {
    if (progress->IsCanceled()) {
      m_sourcePipe.KillReadingProcess();
      m_cancelled = TRUE;
      errorText = VideolinkLoadString(kMpgArchiverCancelled);
      break;
    }
    const double read = static_cast<double>(m_sourcePipe.GetNumBytesRead());
    // The dialog moves only after another hundredth of the expected bytes: for 50 MB, every 500
    // KB.
    if (read - shown > expected / 100.0) {
      shown = read;
      const LONGLONG position = static_cast<LONGLONG>(std::min(read / expected, 1.0) * kProgressEnd);
      if (position != kProgressEnd) progress->SetPos(position);
    }
    ::Sleep(0);
  }
  if (!m_cancelled) {
    progress->SetPos(kProgressEnd);
    ::Sleep(50);
  }
  progress->DestroyWindow();
  progress.reset();
  WaitCursor(1);
  note = std::make_unique<CWaitDialog>(VideolinkLoadString(kEnding), nullptr, parent);
  // FinishArchive destroys the rings and pipes these threads work on, so the threads must have
  // ended first.
  m_demux.WaitForThreadEnd();
  m_filter.WaitForThreadEnd();
  m_mux.WaitForThreadEnd();
  FinishArchive();
  note.reset();
  WaitCursor(-1);
  // Set after a cancel or a write failure too, and TRUE is returned as well; a cancel shows in
  // errorText.
  m_archived = TRUE;
  return TRUE;
}

BOOL CMpgArchiver::Close(__int64* size) {
  m_sectionList.Reset();
  if (m_sourceIndexOpen) m_sourceIndex.Close();
  m_sourceIndexOpen = FALSE;
  __int64 total = -1;
  // Only an archive that ran to its end wrote files: after a refused one, files of those names are others'.
  if (m_archived) {
    total = SizeIfThere(m_destinationMpg);
    if (total >= 0) {
      const __int64 index = SizeIfThere(m_destinationMpx);
      // A missing index gives -1, which must not reduce the total.
      if (index > 0) total += index;
    }
  }
  if (size) *size = total;
  // The object frees itself, so it must come from Create and not be used after this call.
  delete this;
  return TRUE;
}
