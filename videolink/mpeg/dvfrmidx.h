// The frame index of an MPEG-1/2 video file: sparse anchors that pin video frame numbers to recording time.
//
// Each anchor (SFrameTime) carries a section position: 0 the first frame of a recorded section (the time
// base starts afresh), 1 a frame inside a section, 2 the last frame of a section. Every other frame lies a
// whole number of frame periods from the nearest anchor before it.
//
// CDvFrameIndexQueue keeps the anchors of a bounded span of recent time in memory (the recorders);
// CDvFrameIndexFile keeps them in the .MPX file beside the video (written by the recorders and archivers,
// read by the players, shortened by the recovery).
//
// .MPX version 2, little-endian, as the object stream writes its items:
//   0  WORD   version 2
//   2  WORD   flags: 1 = the audio/video index array follows the entries (this code always writes 0)
//   4  double frame period in seconds
//   12 DWORD  entry count
//   16 16 bytes an entry: frame (LONG), time (double seconds), section position (LONG)
//   then, with flags 1 only, an archive count and that many 12-byte SAudVidIx records.
// Version 1 (any version word below 2, read only): version, flags (unused), period, then an archive count
// (WORD, or 0xFFFF and a DWORD) and that many entries. Version 3 is the MPEG-4 index (mpeg4videoidx.h).
//
// Failed preconditions are reported with KVT_ASSERT (unit "DvFrmIdx") and the operation goes on. File and
// archive failures inside Create, LoadData, RefreshData, Flush and Close give FALSE; a count or length read
// from the file is checked against what the file holds before anything is reserved for it. An index outside
// the entries held raises the invalid-argument exception.
#pragma once

#include <cstddef>

#include "commons/datetime.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/file.h"
#include "platform/base/syncobjects.h"
#include "videolink/mpeg/framelookup.h"

class CArchive;

// Section positions of an anchor.
enum DvSectionPos { DVSECT_BEGIN = 0, DVSECT_INSIDE = 1, DVSECT_END = 2 };

#pragma pack(push, 4)
// One anchor as the file holds it: 16 bytes, no padding. The time is kept as the CSDateTime's value (its
// seconds): a CSDateTime member would lie at byte 4, below the alignment its member functions rely on.
struct SFrameTime {
  int frame;
  double time;
  int sectPos;

  // The time exactly as stored (CSDateTime::SetValue would round it to whole milliseconds).
  CSDateTime GetTime() const { return videolink::DateTimeOf(time); }
  void SetTime(CSDateTime value) { time = value.GetValue(); }
};
#pragma pack(pop)
static_assert(sizeof(SFrameTime) == 16, "an anchor is 16 bytes, as on disk");
static_assert(offsetof(SFrameTime, time) == 4 && offsetof(SFrameTime, sectPos) == 12, "anchor layout");

#pragma pack(push, 1)
// One audio/video index record: 12 bytes, the audio value at byte 6.
struct SAudVidIx {
  DWORD videoValue;
  WORD videoCount;
  DWORD audioValue;
  WORD audioCount;
};
#pragma pack(pop)
static_assert(sizeof(SAudVidIx) == 12, "an audio/video record is 12 bytes, as on disk");
static_assert(offsetof(SAudVidIx, audioValue) == 6 && offsetof(SAudVidIx, audioCount) == 10, "record layout");

// The abstract frame index.
class CDvFrameIndex : public CObject {
 public:
  ~CDvFrameIndex() override = default;
  virtual void AppendFrame(int frame, CSDateTime time, int sectPos) = 0;
  virtual CSDateTime FrameToTime(int frame) = 0;
  virtual int TimeToFrame(CSDateTime time) = 0;
  virtual BOOL IsDiscontinuityAt(int frame) = 0;
};

// The anchors of recent time, in memory. Appends and lookups may come from different threads (the device
// controller appends while the capture filter converts): every operation takes the queue's lock.
class CDvFrameIndexQueue : public CDvFrameIndex {
 public:
  struct SFrameTime {
    int frame;
    CSDateTime time;
    int sectPos;
  };

  CDvFrameIndexQueue();
  ~CDvFrameIndexQueue() override;

  // frameRate above 0; maxDuration in seconds, 0 or more bounds the queue to that span (the oldest anchors
  // go, but the queue always still covers the instant maxDuration before the newest and keeps at least 2),
  // below 0 leaves it unbounded. detectDiscontinuity makes IsDiscontinuityAt look at the anchors. TRUE.
  int Create(double frameRate, double maxDuration, int detectDiscontinuity);
  // Removes every anchor. TRUE.
  int Destroy();

  // An anchor whose time or frame does not rise above the newest one's is dropped without a report.
  void AppendFrame(int frame, CSDateTime time, int sectPos) override;
  CSDateTime FrameToTime(int frame) override;
  int TimeToFrame(CSDateTime time) override;
  // FALSE at once without discontinuity detection; otherwise TRUE for the exact frame of a section begin.
  BOOL IsDiscontinuityAt(int frame) override;

  INT_PTR GetCount();

 private:
  CList<SFrameTime, const SFrameTime&> m_list;
  CCriticalSection m_lock;
  double m_period = 0.0;
  CSTimeSpan m_maxDuration;
  bool m_bounded = false;
  int m_detectDiscontinuity = FALSE;
};

// The anchors of one video file, in its .MPX file. One object writes; readers open their own read-only
// instance (the writer shares the file for all) and follow the growth with RefreshData.
class CDvFrameIndexFile : public CDvFrameIndex {
 public:
  CDvFrameIndexFile();
  // Closes the file if it is still open, without flushing.
  ~CDvFrameIndexFile() override;

  // The version and flags words of the .MPX file beside `path` (its extension replaced by ".MPX"):
  // version 1 and flags 0 when the file cannot be opened or the words cannot be read.
  static void GetMpxVersion(const char* path, WORD& version, WORD& flags);

  // Starts a new index for writing: creates (or truncates) the file, shared for all, and writes the
  // 16-byte header with count 0. FALSE when the file cannot be created or the header cannot be written.
  int Create(double frameRate, const char* path);
  // Opens an existing index and loads it: read-only and shared for all, or (forUpdate) read-write and
  // exclusive, for the recovery. FALSE when the file cannot be opened or does not load.
  int Open(const char* path, bool forUpdate);
  // Reads the whole file. A version above 2, a version-2 count of 0 or a count the file does not hold
  // fails (FALSE).
  int LoadData();
  // Reads what a writer appended since the last load. No new entries: TRUE, nothing changes. A failure
  // (a header already counting an entry not yet written) gives FALSE with the count unchanged; the next
  // call reads again.
  int RefreshData();
  // Writes what is pending and closes. A writer without entries deletes its file (FALSE when that fails).
  // An index of version 1 opened for update is written back whole in version 2.
  int Close();

  // An anchor of position 2 is on disk when this returns; others when the next one is appended or at Close.
  void AppendFrame(int frame, CSDateTime time, int sectPos) override;
  CSDateTime FrameToTime(int frame) override;
  int TimeToFrame(CSDateTime time) override;
  BOOL IsDiscontinuityAt(int frame) override;

  // Sections of the anchors: TRUE when t lies in a recorded section (up to one period after its end
  // anchor); TRUE when t is not later than the end of the recorded video; the begin of the next section
  // after t, wrapping to the first anchor's time.
  int IsTimeValid(CSDateTime t);
  int IsTimeBelowEnd(CSDateTime t);
  CSDateTime GetNextBeginTime(CSDateTime t);
  // Not implemented: reported, 0.
  int IsFrameValid(int frame);
  int GetNextBeginFrame(int frame);

  DWORD GetNumItems() const { return m_count; }
  int GetSize() const { return static_cast<int>(m_count); }
  CSDateTime GetTimeAt(int i) const { return GetItemAt(i).GetTime(); }
  int GetFrameAt(int i) const { return GetItemAt(i).frame; }
  int GetSectPosAt(int i) const { return GetItemAt(i).sectPos; }
  SFrameTime GetItemAt(int i) const;
  // The anchors in place, GetSize() of them; valid until the index changes.
  const SFrameTime* GetItems() const { return m_entries.GetData(); }
  void ReplaceItemAt(int i, SFrameTime item);
  void DeleteItemAt(int i);
  double GetFrameRate() const { return 1.0 / m_period; }
  bool IsIndexValid() const { return m_count >= 2; }

  void AddAudioVideoIx(DWORD videoValue, WORD videoCount, DWORD audioValue, WORD audioCount);
  const CArray<SAudVidIx, const SAudVidIx&>* GetAudioVideoIxArray() const { return &m_avIx; }

 private:
  int Flush();
  // Header and every entry, the file cut after the last: an index loaded in version 1 becomes version 2.
  int WriteWhole();
  void WriteHeader(CArchive& ar);
  int FWriteFrameTimesArray(CArchive& ar);
  int FReadFrameTimesArray(CArchive& ar, DWORD first, DWORD last);
  // Version 1: an archive count and that many anchors, which replace those held. Returns the count.
  DWORD ReadVersionOneArray(CArchive& ar);
  void ReadAudioVideoIx(CArchive& ar);
  const SFrameTime& Entry(int i) const;

  CArray<SAudVidIx, const SAudVidIx&> m_avIx;
  CArray<SFrameTime, const SFrameTime&> m_entries;
  double m_period = 0.0;
  DWORD m_count = 0;
  CFile m_file;
  BOOL m_readOnly = TRUE;
  CString m_path;
  WORD m_version = 0;
  WORD m_flags = 0;
  BOOL m_pending = TRUE;
};
