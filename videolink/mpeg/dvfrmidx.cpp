/*
 * Maps video frame numbers to times and back through anchors, each a frame, a time and a place in
 * its section (0 begin, 1 inside, 2 end). The queue holds anchors in memory under a lock; the file
 * class holds them in an array and on disk and takes no lock. Both pass a cursor over their
 * anchors, with the frame period, to the same lookup functions. In the file class m_count, not the
 * array's size, bounds the valid entries. AppendFrame writes one anchor behind, and Close writes
 * what is pending. SectionScan derives the recorded sections from the anchors for the time checks.
 */
#include "videolink/mpeg/dvfrmidx.h"

#include "bedrock/assertion.h"
#include "commons/extdirw.h"
#include "platform/base/archive.h"
#include "videolink/mpeg/framelookup.h"

namespace {

constexpr const char* kUnit = "DvFrmIdx";
// The version written, and the highest one that is read; LoadData and RefreshData turn down
// anything above it.
constexpr WORD kVersion = 2;
// Version, flags, period and entry count: 2 + 2 + 8 + 4 bytes.
constexpr ULONGLONG kHeaderSize = 16;
// Frame, time and position: 4 + 8 + 4 bytes. File offsets are computed from it, so it must agree
// with WriteEntry and ReadEntry.
constexpr ULONGLONG kEntrySize = 16;
// Two values of 4 bytes and two counts of 2 bytes, as ReadAudioVideoIx reads them.
constexpr ULONGLONG kAudVidSize = 12;
// Slots reserved when an index is opened: a day of anchors ten seconds apart, so that a growing index is
// followed without moving its entries.
constexpr INT_PTR kReservedSlots = 8640;
constexpr INT_PTR kGrowBy = 60;

bool ValidPosition(int sectPos) { return sectPos >= 0 && sectPos <= 2; }

// MFC exceptions are caught by pointer and belong to the handler, which has to free them through
// Delete.
void CatchAll(CException* e) { e->Delete(); }

// The queue's anchors, head first.
class QueueCursor {
 public:
  // Refers to the list without copying it, so the queue's lock must be held for as long as the
  // cursor is used.
  explicit QueueCursor(const CList<CDvFrameIndexQueue::SFrameTime, const CDvFrameIndexQueue::SFrameTime&>& list)
      : m_list(list), m_pos(list.GetHeadPosition()) {}
  bool Next(videolink::Anchor& anchor) {
    if (m_pos == nullptr) return false;
    const CDvFrameIndexQueue::SFrameTime& e = m_list.GetNext(m_pos);
    anchor.frame = e.frame;
    anchor.time = e.time;
    anchor.sectPos = e.sectPos;
    return true;
  }

 private:
  const CList<CDvFrameIndexQueue::SFrameTime, const CDvFrameIndexQueue::SFrameTime&>& m_list;
  POSITION m_pos;
};

// The file's first `count` anchors.
class ArrayCursor {
 public:
  // The count is passed separately because the array may be longer than its valid part: Open
  // reserves slots that hold no anchor yet.
  ArrayCursor(const SFrameTime* entries, DWORD count) : m_entries(entries), m_count(count) {}
  bool Next(videolink::Anchor& anchor) {
    if (m_index >= m_count) return false;
    const SFrameTime& e = m_entries[m_index++];
    anchor.frame = e.frame;
    anchor.time = e.GetTime();
    anchor.sectPos = e.sectPos;
    return true;
  }

 private:
  const SFrameTime* m_entries;
  DWORD m_count;
  DWORD m_index = 0;
};

// The casts fix frame and position at 4 bytes each in the file; ReadEntry must read the same
// fields in the same order.
void WriteEntry(CArchive& ar, const SFrameTime& e) {
  ar << static_cast<LONG>(e.frame) << e.time << static_cast<LONG>(e.sectPos);
}

SFrameTime ReadEntry(CArchive& ar) {
  LONG frame = 0, sectPos = 0;
  double time = 0.0;
  ar >> frame >> time >> sectPos;
  SFrameTime e;
  e.frame = frame;
  e.time = time;
  e.sectPos = sectPos;
  return e;
}

}  // namespace

// ---- CDvFrameIndexQueue ----------------------------------------------------------------------------------

CDvFrameIndexQueue::CDvFrameIndexQueue() : m_list(10) {}

CDvFrameIndexQueue::~CDvFrameIndexQueue() = default;

int CDvFrameIndexQueue::Create(double frameRate, double maxDuration, int detectDiscontinuity) {
  CSingleLock lock(&m_lock, TRUE);
  KVT_ASSERT(m_list.IsEmpty(), kUnit);
  KVT_ASSERT(frameRate > 0.0, kUnit);
  // Seconds per frame: a rate of 25 gives 0.04.
  m_period = 1.0 / frameRate;
  // A negative maximum duration means no limit, and AppendFrame then never drops old anchors.
  m_bounded = maxDuration >= 0.0;
  m_maxDuration = CSTimeSpan(maxDuration);
  m_detectDiscontinuity = detectDiscontinuity;
  return TRUE;
}

int CDvFrameIndexQueue::Destroy() {
  CSingleLock lock(&m_lock, TRUE);
  m_list.RemoveAll();
  return TRUE;
}

INT_PTR CDvFrameIndexQueue::GetCount() {
  CSingleLock lock(&m_lock, TRUE);
  return m_list.GetCount();
}

void CDvFrameIndexQueue::AppendFrame(int frame, CSDateTime time, int sectPos) {
  KVT_ASSERT(ValidPosition(sectPos), kUnit);
  CSingleLock lock(&m_lock, TRUE);
  if (!m_list.IsEmpty()) {
    const SFrameTime& last = m_list.GetTail();
    // Anchors must rise strictly in both time and frame for the lookups; one that does not is
    // dropped silently, so a repeated anchor does no harm.
    if (time <= last.time || frame <= last.frame) return;
  }
  m_list.AddTail(SFrameTime{frame, time, sectPos});
  if (!m_bounded) return;
  // Keep the instant one maximum duration before the newest anchor covered: the oldest anchor goes only
  // when the one after it already lies at or before that instant.
  while (m_list.GetCount() >= 3) {
    POSITION second = m_list.GetHeadPosition();
    m_list.GetNext(second);
    // With a maximum of 10 and anchors at 0, 6, 12 and 16, the newest gives 16 - 6 = 10, which is
    // not above 10, so 0 stays. An anchor at 17 gives 11 and 0 goes; next 17 - 12 = 5 ends the
    // loop with 6 as the head.
    if (!(time - m_list.GetAt(second).time > m_maxDuration)) break;
    m_list.RemoveHead();
  }
}

CSDateTime CDvFrameIndexQueue::FrameToTime(int frame) {
  CSingleLock lock(&m_lock, TRUE);
  KVT_ASSERT(frame >= 0 && !m_list.IsEmpty(), kUnit);
  // A lookup needs at least one anchor to start from, so an empty queue throws.
  if (m_list.IsEmpty()) AfxThrowInvalidArgException();
  return videolink::AnchorFrameToTime(QueueCursor(m_list), frame, m_period);
}

int CDvFrameIndexQueue::TimeToFrame(CSDateTime time) {
  CSingleLock lock(&m_lock, TRUE);
  KVT_ASSERT(!m_list.IsEmpty(), kUnit);
  if (m_list.IsEmpty()) AfxThrowInvalidArgException();
  return videolink::AnchorTimeToFrame(QueueCursor(m_list), time, m_period);
}

BOOL CDvFrameIndexQueue::IsDiscontinuityAt(int frame) {
  if (!m_detectDiscontinuity) return FALSE;
  CSingleLock lock(&m_lock, TRUE);
  // Section begins can be told only from the full history: a bounded queue drops its head, and the
  // head must be frame 0 at the start of a section.
  KVT_ASSERT(!m_bounded, kUnit);
  KVT_ASSERT(frame >= 0, kUnit);
  KVT_ASSERT(!m_list.IsEmpty(), kUnit);
  KVT_ASSERT(m_list.IsEmpty() || (m_list.GetHead().frame == 0 && m_list.GetHead().sectPos == 0), kUnit);
  return videolink::AnchorIsSectionBegin(QueueCursor(m_list), frame);
}

// ---- CDvFrameIndexFile -----------------------------------------------------------------------------------

CDvFrameIndexFile::CDvFrameIndexFile() = default;

CDvFrameIndexFile::~CDvFrameIndexFile() {
  // Abort closes the file without throwing, which suits a destructor. It writes no pending anchor;
  // that is done by Close.
  if (m_file.IsOpen()) m_file.Abort();
}

void CDvFrameIndexFile::GetMpxVersion(const char* path, WORD& version, WORD& flags) {
  // These stay the answer when there is no readable .MPX file beside the path.
  version = 1;
  flags = 0;
  char stem[MAX_PATH];
  if (ExtractDriveDirFName(path, stem, sizeof stem) == nullptr) return;
  CString mpx(stem);
  mpx += ".MPX";
  CFile file;
  if (!file.Open(mpx, CFile::modeRead | CFile::shareDenyNone)) return;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    // Read into locals first, so that a file too short for both values leaves the defaults
    // untouched.
    WORD v = 0, f = 0;
    ar >> v >> f;
    version = v;
    flags = f;
  } catch (CException* e) {
    CatchAll(e);
  }
}

int CDvFrameIndexFile::Create(double frameRate, const char* path) {
  KVT_ASSERT(m_count == 0, kUnit);
  KVT_ASSERT(frameRate > 0.0, kUnit);
  KVT_ASSERT(m_avIx.IsEmpty(), kUnit);
  m_period = 1.0 / frameRate;
  if (!m_file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone)) return FALSE;
  m_path = path;
  m_readOnly = FALSE;
  m_entries.SetSize(0, kGrowBy);
  m_count = 0;
  m_version = kVersion;
  m_flags = 0;
  try {
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::store, 4096);
    WriteHeader(ar);
    // Closed explicitly so that a failed write throws here, inside the try, and not from the
    // archive's destructor.
    ar.Close();
    m_file.Flush();
  } catch (CException* e) {
    CatchAll(e);
    return FALSE;
  }
  return TRUE;
}

int CDvFrameIndexFile::Open(const char* path, bool forUpdate) {
  // This sets the array's size, not the number of anchors; m_count alone tells how many of these
  // slots are filled.
  m_entries.SetSize(kReservedSlots, kGrowBy);
  const UINT mode = forUpdate ? CFile::modeReadWrite | CFile::shareExclusive : CFile::modeRead | CFile::shareDenyNone;
  if (!m_file.Open(path, mode)) return FALSE;
  m_readOnly = forUpdate ? FALSE : TRUE;
  m_path = path;
  return LoadData();
}

int CDvFrameIndexFile::LoadData() {
  try {
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::load, 4096);
    WORD version = 0, flags = 0;
    double period = 0.0;
    ar >> version;
    // Tested before anything else is read, since the layout of a higher version is unknown here.
    if (version > kVersion) return FALSE;
    ar >> flags >> period;
    m_version = version;
    m_flags = flags;
    m_period = period;
    DWORD count = 0;
    if (version == kVersion) {
      ar >> count;
      // An index whose header counts no entry has not been written yet.
      if (count == 0) return FALSE;
      if (!FReadFrameTimesArray(ar, 0, count - 1)) return FALSE;
      if (flags == 1) ReadAudioVideoIx(ar);
    } else {
      // Version 1 has no count field in the header; the count comes in front of the entries in
      // MFC's own form.
      count = ReadVersionOneArray(ar);
    }
    m_count = count;
  } catch (CException* e) {
    CatchAll(e);
    return FALSE;
  }
  return TRUE;
}

int CDvFrameIndexFile::RefreshData() {
  try {
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::load, 4096);
    WORD version = 0, flags = 0;
    double period = 0.0;
    ar >> version >> flags >> period;
    // A file that turned into another kind is not followed.
    if (version > kVersion) return FALSE;
    DWORD stored = 0;
    if (version == kVersion) {
      ar >> stored;
      if (stored == 0) return FALSE;
      // Only the anchors added since the last reading are fetched: with 40 held and 43 stored,
      // entries 40 to 42 are read.
      if (stored > m_count && !FReadFrameTimesArray(ar, m_count, stored - 1)) return FALSE;
    } else {
      stored = ReadVersionOneArray(ar);
    }
    if (m_version == kVersion && m_flags == 1) {
      // The records follow the stored anchors; when none was read above, the archive still stands after
      // the header.
      ar.Flush();
      // With 100 stored anchors the records start at 16 + 16 * 100 = 1616.
      m_file.Seek(static_cast<LONGLONG>(kHeaderSize + kEntrySize * stored), CFile::begin);
      ReadAudioVideoIx(ar);
    }
    // Set last, so that a version-2 reading that throws midway leaves m_count at the anchors known
    // before.
    m_count = stored;
  } catch (CException* e) {
    CatchAll(e);
    return FALSE;
  }
  return TRUE;
}

DWORD CDvFrameIndexFile::ReadVersionOneArray(CArchive& ar) {
  const DWORD_PTR count = ar.ReadCount();
  // The count comes from the file, so the bytes it implies are asked for before the array is sized
  // by it.
  ar.EnsureAvailable(count * kEntrySize);
  m_entries.SetSize(static_cast<INT_PTR>(count));
  for (DWORD_PTR i = 0; i < count; ++i) m_entries[static_cast<INT_PTR>(i)] = ReadEntry(ar);
  return static_cast<DWORD>(count);
}

int CDvFrameIndexFile::FReadFrameTimesArray(CArchive& ar, DWORD first, DWORD last) {
  if (first > last) return TRUE;
  // The archive has read ahead: bring the file level with what it consumed, then skip the entries held.
  ar.Flush();
  m_file.Seek(static_cast<LONGLONG>(kEntrySize * first), CFile::current);
  ar.EnsureAvailable((static_cast<ULONGLONG>(last) - first + 1) * kEntrySize);
  // The index is 64 bits wide so that the loop still ends when last is the largest DWORD.
  for (ULONGLONG i = first; i <= last; ++i) m_entries.SetAtGrow(static_cast<INT_PTR>(i), ReadEntry(ar));
  return TRUE;
}

void CDvFrameIndexFile::ReadAudioVideoIx(CArchive& ar) {
  const DWORD_PTR count = ar.ReadCount();
  ar.EnsureAvailable(count * kAudVidSize);
  // The records are replaced as a whole, never added to, so a refresh does not double them.
  m_avIx.RemoveAll();
  m_avIx.SetSize(static_cast<INT_PTR>(count));
  for (DWORD_PTR i = 0; i < count; ++i) {
    DWORD videoValue = 0, audioValue = 0;
    WORD videoCount = 0, audioCount = 0;
    ar >> videoValue >> videoCount >> audioValue >> audioCount;
    SAudVidIx& record = m_avIx[static_cast<INT_PTR>(i)];
    record.videoValue = videoValue;
    record.videoCount = videoCount;
    record.audioValue = audioValue;
    record.audioCount = audioCount;
  }
}

// Version 2, flags 0 (no audio/video records follow), the period and the entry count.
void CDvFrameIndexFile::WriteHeader(CArchive& ar) { ar << kVersion << static_cast<WORD>(0) << m_period << m_count; }

int CDvFrameIndexFile::FWriteFrameTimesArray(CArchive& ar) {
  for (DWORD i = 0; i < m_count; ++i) WriteEntry(ar, Entry(static_cast<int>(i)));
  return TRUE;
}

int CDvFrameIndexFile::Flush() {
  KVT_ASSERT(!m_readOnly, kUnit);
  // The entries of a version-1 index start elsewhere: a version-2 header over them would make the file
  // unreadable, so the whole index is written anew.
  if (m_version != kVersion) return WriteWhole();
  try {
    m_file.SeekToBegin();
    {
      CArchive ar(&m_file, CArchive::store, 4096);
      WriteHeader(ar);
      // The archive buffers its output, so it must be closed before the file is moved to another
      // position.
      ar.Close();
    }
    if (m_count > 0) {
      // Only the newest entry is written, as AppendFrame has flushed the one before it. With three
      // anchors it goes to 16 + 16 * 2 = 48.
      m_file.Seek(static_cast<LONGLONG>(kHeaderSize + kEntrySize * (m_count - 1)), CFile::begin);
      CArchive ar(&m_file, CArchive::store, 4096);
      WriteEntry(ar, Entry(static_cast<int>(m_count - 1)));
      ar.Close();
    }
    m_file.Flush();
  } catch (CException* e) {
    CatchAll(e);
    return FALSE;
  }
  return TRUE;
}

int CDvFrameIndexFile::WriteWhole() {
  try {
    m_file.SeekToBegin();
    CArchive ar(&m_file, CArchive::store, 4096);
    WriteHeader(ar);
    FWriteFrameTimesArray(ar);
    ar.Close();
    // Cuts off whatever the earlier content left behind the last entry.
    m_file.SetLength(kHeaderSize + kEntrySize * m_count);
    m_file.Flush();
  } catch (CException* e) {
    CatchAll(e);
    return FALSE;
  }
  // Changed only after the write succeeded; after a failure the index still counts as version 1
  // and the next Flush writes it whole again.
  m_version = kVersion;
  m_flags = 0;
  return TRUE;
}

int CDvFrameIndexFile::Close() {
  if (!m_readOnly && m_file.IsOpen()) {
    if (m_count == 0) {
      // A writer that never received an anchor leaves no file behind.
      m_file.Abort();
      try {
        // The file had to be closed first: Windows does not delete it while this handle is open
        // without delete sharing.
        CFile::Remove(m_path);
      } catch (CException* e) {
        CatchAll(e);
        return FALSE;
      }
      return TRUE;
    }
    // True when the last anchor did not end a section and so has not been flushed by AppendFrame.
    if (m_pending) {
      Flush();
      m_pending = FALSE;
    }
  }
  try {
    if (m_file.IsOpen()) m_file.Close();
  } catch (CException* e) {
    CatchAll(e);
    return FALSE;
  }
  return TRUE;
}

void CDvFrameIndexFile::AppendFrame(int frame, CSDateTime time, int sectPos) {
  KVT_ASSERT(ValidPosition(sectPos), kUnit);
  KVT_ASSERT(!m_readOnly, kUnit);
  if (m_count > 0) {
    const SFrameTime& last = Entry(static_cast<int>(m_count - 1));
    // Unlike the queue, which drops such an anchor, the file treats one out of order as a caller's
    // error and reports it.
    KVT_ASSERT(time > last.GetTime() && frame > last.frame, kUnit);
    // Writes the previous anchor before the new one is added, because Flush stores just the last
    // entry. For positions 0, 1, 2 the first call writes nothing, the second writes entry 0, and
    // the third writes entry 1 and then, as a section end, entry 2.
    if (m_pending) Flush();
  }
  SFrameTime e;
  e.frame = frame;
  e.SetTime(time);
  e.sectPos = sectPos;
  m_entries.SetAtGrow(static_cast<INT_PTR>(m_count), e);
  ++m_count;
  m_pending = TRUE;
  // A section end is written at once, so a reader need not wait for the next section to see it.
  if (sectPos == DVSECT_END) {
    Flush();
    m_pending = FALSE;
  }
}

const SFrameTime& CDvFrameIndexFile::Entry(int i) const {
  // Checked against m_count, since a reserved slot behind it would pass the array's own bounds.
  // The returned reference points into the array and holds only until the array grows or an entry
  // is removed.
  if (i < 0 || static_cast<DWORD>(i) >= m_count) AfxThrowInvalidArgException();
  return m_entries[i];
}

SFrameTime CDvFrameIndexFile::GetItemAt(int i) const { return Entry(i); }

void CDvFrameIndexFile::ReplaceItemAt(int i, SFrameTime item) {
  // Called for its range check, which throws on a bad index. The change is made in memory and
  // nothing is written to the file here.
  Entry(i);
  m_entries[i] = item;
}

void CDvFrameIndexFile::DeleteItemAt(int i) {
  Entry(i);
  // Later entries move down by one, so indexes held by a caller shift as well.
  m_entries.RemoveAt(i);
  --m_count;
}

CSDateTime CDvFrameIndexFile::FrameToTime(int frame) {
  KVT_ASSERT(frame >= 0 && m_count > 0, kUnit);
  // Throws on an empty index, before the lookup gets a cursor without anchors.
  Entry(0);
  return videolink::AnchorFrameToTime(ArrayCursor(m_entries.GetData(), m_count), frame, m_period);
}

int CDvFrameIndexFile::TimeToFrame(CSDateTime time) {
  KVT_ASSERT(m_count > 0, kUnit);
  Entry(0);
  return videolink::AnchorTimeToFrame(ArrayCursor(m_entries.GetData(), m_count), time, m_period);
}

BOOL CDvFrameIndexFile::IsDiscontinuityAt(int frame) {
  KVT_ASSERT(frame >= 0 && m_count > 0, kUnit);
  return videolink::AnchorIsSectionBegin(ArrayCursor(m_entries.GetData(), m_count), frame);
}

namespace {

// The recorded sections of a file's anchors, first to last: a section begins at an anchor of position 0
// and ends at the next anchor of position 2, or at the last anchor when that is still open (position 1).
class SectionScan {
 public:
  SectionScan(const SFrameTime* entries, DWORD count) : m_entries(entries), m_count(count) {}
  bool Next(CSDateTime& begin, CSDateTime& end) {
    while (m_index < m_count && m_entries[m_index].sectPos != DVSECT_BEGIN) ++m_index;
    if (m_index >= m_count) return false;
    begin = m_entries[m_index++].GetTime();
    for (; m_index < m_count; ++m_index) {
      const SFrameTime& e = m_entries[m_index];
      // Positions 0, 1, 2, 0, 1 at times 0, 10, 14, 30, 40 give the sections 0 to 14 and 30 to 40,
      // the second one still open at the last anchor.
      if (e.sectPos == DVSECT_END || (m_index == m_count - 1 && e.sectPos == DVSECT_INSIDE)) {
        end = e.GetTime();
        ++m_index;
        return true;
      }
    }
    // Reached when a begin is the last anchor: a section needs a second anchor to have an end.
    return false;
  }

 private:
  const SFrameTime* m_entries;
  DWORD m_count;
  DWORD m_index = 0;
};

// Step 3 of IsTimeValid: t inside a section, up to one period after its end.
BOOL InSection(SectionScan scan, CSDateTime t, double period) {
  CSDateTime begin, end;
  while (scan.Next(begin, end)) {
    // Sections come in rising time, so once one begins after t no later one can hold it.
    if (begin > t) return FALSE;
    // The last frame lasts one period. With an end at 14 and a period of 0.04, a time of 14.03 is
    // inside and 14.04 is not.
    if (t < end + CSTimeSpan(period)) return TRUE;
  }
  return FALSE;
}

}  // namespace

int CDvFrameIndexFile::IsTimeValid(CSDateTime t) {
  // The section scan relies on this shape: at least two anchors, the first a begin and the second
  // not another begin.
  KVT_ASSERT(m_count >= 2, kUnit);
  KVT_ASSERT(m_count < 1 || Entry(0).sectPos == DVSECT_BEGIN, kUnit);
  KVT_ASSERT(m_count < 2 || Entry(1).sectPos != DVSECT_BEGIN, kUnit);
  // Times outside the whole index are turned down here; what is left may still fall into a gap
  // between sections, which the scan finds out.
  if (t < Entry(0).GetTime() || !(t < Entry(static_cast<int>(m_count - 1)).GetTime() + CSTimeSpan(m_period)))
    return FALSE;
  return InSection(SectionScan(m_entries.GetData(), m_count), t, m_period);
}

int CDvFrameIndexFile::IsTimeBelowEnd(CSDateTime t) {
  if (m_count == 0) return FALSE;
  // Gaps are not looked at: with sections 0 to 14 and 30 to 40, time 20 gives TRUE here but FALSE
  // from IsTimeValid. A time before the first anchor gives TRUE too.
  if (t <= Entry(static_cast<int>(m_count - 1)).GetTime() + CSTimeSpan(m_period)) return TRUE;
  return InSection(SectionScan(m_entries.GetData(), m_count), t, m_period);
}

CSDateTime CDvFrameIndexFile::GetNextBeginTime(CSDateTime t) {
  KVT_ASSERT(m_count >= 2, kUnit);
  KVT_ASSERT(m_count < 1 || Entry(0).sectPos == DVSECT_BEGIN, kUnit);
  KVT_ASSERT(m_count < 2 || Entry(1).sectPos != DVSECT_BEGIN, kUnit);
  const CSDateTime first = Entry(0).GetTime();
  // Wraps round to the first begin when t lies outside the index, and below also when no section
  // begins after t. With sections at 0 and 30, time 5 gives 30 and time 35 gives 0; a time exactly
  // at a begin gives the next one.
  if (t < first || t > Entry(static_cast<int>(m_count - 1)).GetTime()) return first;
  SectionScan scan(m_entries.GetData(), m_count);
  CSDateTime begin, end;
  while (scan.Next(begin, end))
    if (t < begin) return begin;
  return first;
}

int CDvFrameIndexFile::IsFrameValid(int frame) {
  KVT_ASSERT(m_count >= 2, kUnit);
  KVT_ASSERT(FALSE, kUnit);
  return 0;
}

int CDvFrameIndexFile::GetNextBeginFrame(int frame) {
  KVT_ASSERT(m_count >= 2, kUnit);
  KVT_ASSERT(FALSE, kUnit);
  return 0;
}

void CDvFrameIndexFile::AddAudioVideoIx(DWORD videoValue, WORD videoCount, DWORD audioValue, WORD audioCount) {
  KVT_ASSERT(!m_readOnly, kUnit);
  if (!m_avIx.IsEmpty()) {
    const SAudVidIx& last = m_avIx[m_avIx.GetUpperBound()];
    // Both values must rise strictly from record to record; the two counts are free.
    KVT_ASSERT(videoValue > last.videoValue && audioValue > last.audioValue, kUnit);
  }
  try {
    SAudVidIx record;
    record.videoValue = videoValue;
    record.videoCount = videoCount;
    record.audioValue = audioValue;
    record.audioCount = audioCount;
    // Adding may allocate and throw; the failure is reported below and does not reach the caller.
    m_avIx.Add(record);
  } catch (CException* e) {
    CatchAll(e);
    KVT_ASSERT(FALSE, kUnit);
  }
}
