/*
 * Keeps the index of an MPEG-4 recording: sections as time spans, video files as runs of frames,
 * and a linear clock, m_start plus frame number times m_period, that ties the two together. While
 * recording, AddFrameSample gathers samples from which FitClock derives the clock, sections and
 * files are added, and Save writes them out. Open reads a stored index whole into memory. Lookups
 * convert between clock frames, frames within one file, and video frames, which leave out the gaps
 * between sections. They scan both lists from the front, so sections and files must be added in
 * recording order.
 */
#include "videolink/mpeg/mpeg4videoidx.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/archive.h"
#include "platform/base/crtfile.h"
#include "platform/base/privateprofile.h"
#include "platform/base/syncobjects.h"
#include "videolink/mpeg/framelookup.h"

using videolink::AddFrames;
using videolink::SaturateToLongLong;

namespace {

constexpr const char* kMpeg4VideoIdxUnit = "Mpeg4VideoIdx";
constexpr WORD kMpeg4VideoIdxVersion = 3;
constexpr INT_PTR kMaxSamples = 400;
// Samples 0 to 199 stay for the whole recording; the other places hold the latest.
constexpr INT_PTR kKeptSamples = 200;
// Two times of 8 bytes each, the begin and the end. Being 64 bits wide, it keeps the product with
// a DWORD count from wrapping.
constexpr ULONGLONG kSectionBytes = 16;
// First, dropped and total frames and at least the name's length byte.
constexpr ULONGLONG kMinFileBytes = 25;

// What the MPEG-4 indexes of the process share: the folder of the index most recently created or opened
// (its DVIdx.log receives the frame-count reports), the last frame count offered and how often in a row it
// was offered again. The folder is kept as a path: the recorder program releases and reopens indexes while
// the recorder still logs.
struct SharedState {
  CCriticalSection lock;
  CString logFolder;
  // The low 32 bits only. AddFrameSample takes differences modulo 2^32, so the step to the next
  // count stays right when the low part wraps.
  DWORD lastFrameCount = 0;
  int repeats = 0;
};

SharedState& Shared() {
  // Never deleted, so code that still logs while static objects are destroyed at exit finds the
  // lock and the folder alive.
  static SharedState* state = new SharedState;  // used until the process ends
  return *state;
}

// A path whose folder cannot be extracted leaves the shared folder empty, and Log then writes
// nothing until another index takes over.
void BecomeMostRecent(const char* path) {
  char folder[MAX_PATH];
  const char* result = ExtractDriveDir(path, folder, sizeof folder);
  SharedState& shared = Shared();
  CSingleLock lock(&shared.lock, TRUE);
  shared.logFolder = result != nullptr ? result : "";
}

// The limit applies in both directions, so negative values within it pass.
bool FrameFieldValid(LONGLONG value) {
  const LONGLONG limit = static_cast<LONGLONG>(videolink::kFrameLimit);
  return value >= -limit && value <= limit;
}

}  // namespace

CMpeg4VideoIdx::CMpeg4VideoIdx() {
  CString ini(KvtGetUserPath());
  ini += "CAPTURON.INI";
  // The number of repeats in a row at which AddFrameSample gives up; 5 when the setting is absent.
  m_maxRepeats = static_cast<int>(GetPrivateProfileInt("Previous Settings", "DV MAX ERRORS", 5, ini));
  // Written back, so that the setting is there to be found and changed after the first index.
  WritePrivateProfileInt("Previous Settings", "DV MAX ERRORS", m_maxRepeats, ini);
}

CMpeg4VideoIdx::~CMpeg4VideoIdx() {
  m_files.RemoveAll();
  m_samples.RemoveAll();
  m_sections.RemoveAll();
  // Abort closes the file without throwing, as a destructor needs. Nothing is stored here:
  // whatever was added since the last Save is lost.
  if (m_pFile != nullptr) {
    if (m_pFile->IsOpen()) m_pFile->Abort();
    delete m_pFile;
  }
}

void CMpeg4VideoIdx::Release() { delete this; }

CMpeg4VideoIdx* CMpeg4VideoIdx::CreateIndexFile(const char* path, UINT openFlags) {
  // The object is built before the file, so nothing is left behind when it cannot be.
  std::unique_ptr<CMpeg4VideoIdx, void (*)(CMpeg4VideoIdx*)> index(new CMpeg4VideoIdx,
                                                                     [](CMpeg4VideoIdx* p) { p->Release(); });
  // Handed to the index before it is opened, so that a failed Open frees both through the deleter.
  index->m_pFile = new CFile;
  // Other programs may read the index while it is being written, but a second writer is refused.
  if (!index->m_pFile->Open(path, openFlags | CFile::modeReadWrite | CFile::shareDenyWrite)) return nullptr;
  index->m_path = path;
  BecomeMostRecent(path);
  return index.release();
}

CMpeg4VideoIdx* CMpeg4VideoIdx::Create(const char* path) { return CreateIndexFile(path, CFile::modeCreate); }

// The file's present content is kept until the first Save overwrites it. Only the clock is taken
// from the source, so frame times can be computed before any sample arrives; sections, files and
// samples start empty. The source stays the caller's.
CMpeg4VideoIdx* CMpeg4VideoIdx::CreateFrom(const char* path, CMpeg4VideoIdx* source) {
  CMpeg4VideoIdx* index = CreateIndexFile(path, CFile::modeCreate | CFile::modeNoTruncate);
  if (index != nullptr && source != nullptr) {
    index->m_period = source->m_period;
    index->m_start = source->m_start;
  }
  return index;
}

CMpeg4VideoIdx* CMpeg4VideoIdx::Open(const char* path) {
  std::unique_ptr<CMpeg4VideoIdx, void (*)(CMpeg4VideoIdx*)> index(new CMpeg4VideoIdx,
                                                                     [](CMpeg4VideoIdx* p) { p->Release(); });
  index->m_pFile = new CFile;
  // Sharing must allow writing here, or opening would fail while a recorder holds the same index
  // open for writing.
  if (!index->m_pFile->Open(path, CFile::modeRead | CFile::shareDenyNone)) return nullptr;
  index->m_path = path;
  // This comes before the parsing, so the log folder moves even when the index then proves
  // unreadable.
  BecomeMostRecent(path);
  if (!index->ReadIndex()) return nullptr;
  return index.release();
}

// ---- Writing ---------------------------------------------------------------------------------------------

void CMpeg4VideoIdx::AddSection(CSDateTime begin, CSDateTime end) {
  KVT_ASSERT(begin <= end, kMpeg4VideoIdxUnit);
  m_sections.Add(tagVIDEOSECTION{begin, end});
}

// Moves only the end of the newest section, which lets a section grow while it is recorded. With
// no section nothing changes.
void CMpeg4VideoIdx::SetLastSectionEnd(CSDateTime end) {
  KVT_ASSERT(!m_sections.IsEmpty(), kMpeg4VideoIdxUnit);
  if (m_sections.IsEmpty()) return;
  tagVIDEOSECTION& last = m_sections[m_sections.GetUpperBound()];
  KVT_ASSERT(end >= last.begin, kMpeg4VideoIdxUnit);
  last.end = end;
}

void CMpeg4VideoIdx::AddVideoFile(LONGLONG firstFrame, LONGLONG droppedFrames, LONGLONG totalFrames, const char* name) {
  if (!m_files.IsEmpty()) {
    const tagVIDEOFILE& previous = m_files[m_files.GetUpperBound()];
    // Files may leave a gap in the clock frames but must not overlap. Example: after a file
    // starting at 0 with 1000 frames, the next may start at 1000 or later. The lookups stop at the
    // first file that fits and rely on this.
    KVT_ASSERT(firstFrame >= AddFrames(previous.firstFrame, previous.totalFrames), kMpeg4VideoIdxUnit);
  }
  tagVIDEOFILE file;
  file.firstFrame = firstFrame;
  file.droppedFrames = droppedFrames;
  file.totalFrames = totalFrames;
  file.name = name;
  m_files.Add(file);
  char folder[MAX_PATH];
  if (ExtractDriveDir(m_path, folder, sizeof folder) != nullptr) {
    CString video(folder);
    video += name;
    // The size is taken once, at this moment; bytes written to the video afterwards are not
    // counted. The name is looked up in the folder of the index.
    m_totalSize += KvtGetFileSize(video);
  }
}

// Takes one reading of the running frame count. FALSE tells the caller that the count has stood
// still too often or has dropped to 0. A count that advanced by an unexpected amount still gives
// TRUE but does not enter the fit.
BOOL CMpeg4VideoIdx::AddFrameSample(LONGLONG frameCount, CSDateTime time, double frameRate, BOOL refit) {
  m_frameRate = frameRate;
  // Place 200 holds the oldest of the replaceable samples. The early ones stay, so the fit spans
  // the whole recording and not just its latest minutes.
  if (m_samples.GetSize() == kMaxSamples) m_samples.RemoveAt(kKeptSamples);
  SharedState& shared = Shared();
  DWORD rise = 0;
  {
    CSingleLock lock(&shared.lock, TRUE);
    // The first sample of an index has nothing of its own to be compared with, since the shared
    // count may come from another index. It is accepted whatever its value, even 0.
    if (!m_samples.IsEmpty()) {
      const DWORD count = static_cast<DWORD>(frameCount);
      char line[128];
      if (count == shared.lastFrameCount && (frameCount >> 32) == 0) {
        std::snprintf(line, sizeof line, "%s - DV FrameCount remained the same: %d frames\n", time.AsString(0x12),
                      static_cast<int>(count));
        // Log takes this same lock to read the folder, and the slow file write should not hold up
        // other indexes.
        lock.Unlock();
        Log(line);
        lock.Lock();
        ++shared.repeats;
        // With a limit of 5, the first four repeats in a row give TRUE and the fifth FALSE. A
        // changed count starts the tally again.
        return shared.repeats < m_maxRepeats;
      }
      if (frameCount == 0) {
        std::snprintf(line, sizeof line, "%s - DV FrameCount is 0\n", time.AsString(0x12));
        lock.Unlock();
        Log(line);
        return FALSE;
      }
      // Unsigned subtraction: from 0xFFFFFFF0 to 0x0000000A the rise is 26. A count that went
      // backwards becomes a huge rise and fails the test below.
      rise = count - shared.lastFrameCount;
    }
    shared.repeats = 0;
    shared.lastFrameCount = static_cast<DWORD>(frameCount);
  }
  const double perSecond = std::ceil(frameRate);
  // Samples are expected about a second apart. At 29.97 frames per second the rate rounds up to
  // 30, so a rise of 29 to 31 is used; a late or early reading would pair a count with the wrong
  // time and bend the fit.
  if (m_samples.IsEmpty() || (rise >= perSecond - 1 && rise <= perSecond + 1)) {
    m_samples.Add(tagVIDEOFRAME{frameCount, time.GetValue()});
    if (refit) FitClock();
  }
  return TRUE;
}

// Least squares of time over frame count. The sums are taken about the means: a time is some 6e10 seconds
// from the calendar origin, and the plain sums of x*y and y would cancel away the period's digits.
void CMpeg4VideoIdx::FitClock() {
  const INT_PTR n = m_samples.GetSize();
  if (n == 0) return;
  const tagVIDEOFRAME* samples = m_samples.GetData();
  // The determinant n*Sxx - Sx^2 is 0 exactly when every sample has the same frame count.
  bool allEqual = true;
  for (INT_PTR i = 1; i < n && allEqual; ++i) allEqual = samples[i].frameCount == samples[0].frameCount;
  // With one distinct frame count no slope exists and sxx would be 0 as a divisor, so the former
  // clock stays.
  if (allEqual) return;
  // Taking the first sample off every value keeps the sums small before the means are known.
  const long double x0 = samples[0].frameCount, y0 = samples[0].time;
  long double mx = 0, my = 0;
  for (INT_PTR i = 0; i < n; ++i) {
    mx += samples[i].frameCount - x0;
    my += samples[i].time - y0;
  }
  mx /= n;
  my /= n;
  long double sxy = 0, sxx = 0;
  for (INT_PTR i = 0; i < n; ++i) {
    const long double dx = samples[i].frameCount - x0 - mx, dy = samples[i].time - y0 - my;
    sxy += dx * dy;
    sxx += dx * dx;
  }
  // Seconds per frame. Samples (0, 100 s) and (25, 101 s) have means 12.5 and 0.5 from the first;
  // sxy is 12.5 and sxx 312.5, which gives 0.04.
  const long double period = sxy / sxx;
  m_period = static_cast<double>(period);
  // The time of clock frame 0, where the line through the means meets it: in the same example 100
  // + 0.5 - 12.5 * 0.04 = 100.
  m_start = static_cast<double>(y0 + my - (x0 + mx) * period);
}

void CMpeg4VideoIdx::Log(const char* line) const {
  CString path;
  {
    SharedState& shared = Shared();
    CSingleLock lock(&shared.lock, TRUE);
    // Copied under the lock, so the file is opened and written without holding it.
    path = shared.logFolder;
  }
  if (path.IsEmpty()) return;
  path += "DVIdx.log";
  FILE* log = platform::OpenCrtFile(path, "at");
  if (log == nullptr) return;
  std::fputs(line, log);
  std::fclose(log);
}

BOOL CMpeg4VideoIdx::Save() { return WriteIndex(); }

BOOL CMpeg4VideoIdx::WriteIndex() {
  ULONGLONG length = 0;
  bool locked = false;
  try {
    // The length before writing is remembered because the unlock must name exactly the range that
    // was locked, though the file may have grown since.
    length = m_pFile->GetLength();
    m_pFile->LockRange(0, length);
    locked = true;
    m_pFile->SeekToBegin();
    CArchive ar(m_pFile, CArchive::store, 4096);
    // The order and widths here are the file format and must match ReadIndex. The second word is a
    // flag: not 0 means that the frame rate follows at the end.
    ar << kMpeg4VideoIdxVersion << static_cast<WORD>(1) << m_period << m_start << m_totalSize;
    ar << static_cast<DWORD>(m_sections.GetSize());
    for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) ar << m_sections[i].begin << m_sections[i].end;
    ar << static_cast<DWORD>(m_files.GetSize());
    for (INT_PTR i = 0; i < m_files.GetSize(); ++i) {
      const tagVIDEOFILE& file = m_files[i];
      ar << file.firstFrame << file.droppedFrames << file.totalFrames << file.name;
    }
    ar << m_frameRate;
    // Empties the archive's buffer into the file; it has to come before Flush and before the range
    // is unlocked, or readers could meet a half-written index.
    ar.Close();
    m_pFile->Flush();
    m_pFile->UnlockRange(0, length);
  } catch (CException* e) {
    e->Delete();
    // A failure after locking must still release the range; a second exception from that is
    // dropped, as the result is FALSE already.
    if (locked) {
      try {
        m_pFile->UnlockRange(0, length);
      } catch (CException* again) {
        again->Delete();
      }
    }
    return FALSE;
  }
  return TRUE;
}

BOOL CMpeg4VideoIdx::ReadIndex() {
  try {
    // The index holds sections and files only: read whole, then parsed in memory.
    const ULONGLONG length = m_pFile->GetLength();
    // Read takes a 32-bit count, so a longer file could not be fetched in one call.
    if (length > 0xFFFFFFFFull) return FALSE;
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    m_pFile->SeekToBegin();
    if (m_pFile->Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size()) return FALSE;
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&memory, CArchive::load, 4096);
    WORD version = 0, flags = 0;
    ar >> version;
    // Older versions are read with the same layout; a newer one may differ and is refused.
    if (version > kMpeg4VideoIdxVersion) return FALSE;
    ar >> flags >> m_period >> m_start >> m_totalSize;
    DWORD sections = 0;
    ar >> sections;
    // Done before the loop and the reservation, so that a damaged count does not lead to a huge
    // allocation.
    ar.EnsureAvailable(sections * kSectionBytes);
    // Sets no elements, only the growth step, so the first Add allocates room for the whole list.
    m_sections.SetSize(0, static_cast<INT_PTR>(sections));
    for (DWORD i = 0; i < sections; ++i) {
      tagVIDEOSECTION section;
      ar >> section.begin >> section.end;
      m_sections.Add(section);
    }
    DWORD files = 0;
    ar >> files;
    ar.EnsureAvailable(files * kMinFileBytes);
    for (DWORD i = 0; i < files; ++i) {
      tagVIDEOFILE file;
      ar >> file.firstFrame >> file.droppedFrames >> file.totalFrames >> file.name;
      // Frame fields beyond any recording are damage, and the lookups' arithmetic relies on their range.
      if (!FrameFieldValid(file.firstFrame) || !FrameFieldValid(file.droppedFrames) ||
          !FrameFieldValid(file.totalFrames))
        AfxThrowArchiveException(CArchiveException::badIndex, m_path);
      m_files.Add(file);
    }
    // An index without the flag stores no rate; it is then derived from the period, 0.04 s giving
    // 25.
    if (flags != 0)
      ar >> m_frameRate;
    else
      m_frameRate = 1.0 / m_period;
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    // Drops what was parsed before the failure, so that no partial lists remain. Damaged frame
    // fields arrive here too, through the exception thrown above.
    m_sections.RemoveAll();
    m_files.RemoveAll();
    return FALSE;
  }
  // An index that reads well but lists no video file also counts as a failure, so an opened index
  // has at least one.
  return m_files.IsEmpty() ? FALSE : TRUE;
}

// ---- Reading ---------------------------------------------------------------------------------------------

CSDateTime CMpeg4VideoIdx::GetFrameTime(LONGLONG clockFrame) const {
  return videolink::DateTimeOf(m_start + static_cast<double>(clockFrame) * m_period);
}

// Rounds to the nearest clock frame, whether or not anything was recorded then. With a start of
// 100 s and a period of 0.04 s, 101.03 s is 25.75 periods on and gives frame 26. A period of 0
// means that there is no clock yet.
LONGLONG CMpeg4VideoIdx::GetFrameAtTime(CSDateTime time) const {
  if (m_period == 0.0) return 0;
  return SaturateToLongLong(std::floor((time.GetValue() - m_start) / m_period + 0.5));
}

// A section's edge equal to a frame's time (as the suite's times compare: within CSDateTime::kEqualWithin) is
// that frame's, though the clock's sum lies a rounding error below or above it: a time some 6e10 s from the
// calendar's origin holds only about 1e-5 s.
double CMpeg4VideoIdx::EqualFrames() const { return CSDateTime::kEqualWithin / m_period; }

// The first frame not before the section's begin. With a period of 0.04 s, a begin 1.03 s after
// the clock's start lies at 25.75 and gives 26.
LONGLONG CMpeg4VideoIdx::SectionFirstFrame(int i) const {
  return SaturateToLongLong(std::ceil((m_sections[i].begin.GetValue() - m_start) / m_period - EqualFrames()));
}

LONGLONG CMpeg4VideoIdx::SectionLastFrame(int i) const {
  return SaturateToLongLong(std::floor((m_sections[i].end.GetValue() - m_start) / m_period + EqualFrames()));
}

// The reference points into m_files, so it must not be kept across an addition to the list.
const tagVIDEOFILE& CMpeg4VideoIdx::File(int f) const {
  KVT_ASSERT(f >= 0 && f < m_files.GetSize(), kMpeg4VideoIdxUnit);
  return m_files[f];
}

LONGLONG CMpeg4VideoIdx::GetFileDrops(int i) const { return File(i).droppedFrames; }

BOOL CMpeg4VideoIdx::OverlapsSection(CSDateTime begin, CSDateTime end, BOOL closedLast) const {
  const INT_PTR count = m_sections.GetSize();
  for (INT_PTR i = 0; i < count; ++i) {
    const tagVIDEOSECTION& s = m_sections[i];
    // Merely touching is no overlap: for a section from 10 to 20, the range 20 to 25 fails here,
    // yet passes the test below when that section is the last and still open.
    const BOOL overlaps = begin > s.begin ? begin < s.end : end > s.begin;
    if (overlaps) return TRUE;
    // A section still being recorded reaches on past its current end.
    if (!closedLast && i == count - 1 && end > s.begin) return TRUE;
  }
  return FALSE;
}

// Appends to the caller's list without clearing it, and skips indexes already there, so several
// ranges can be gathered into one list.
void CMpeg4VideoIdx::GetFilesInRange(CSDateTime begin, CSDateTime end, CUIntArray& files) const {
  if (!OverlapsSection(begin, end, TRUE)) return;
  const LONGLONG g1 = GetFrameAtTime(begin), g2 = GetFrameAtTime(end);
  auto add = [&files](UINT f) {
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
      if (files[i] == f) return;
    files.Add(f);
  };
  for (INT_PTR f = 0; f < m_files.GetSize(); ++f) {
    const tagVIDEOFILE& file = m_files[f];
    if (file.firstFrame > g1) {
      // Later files start later still, so the search can end. The range's end is exclusive here: a
      // file starting exactly at g2 is left out.
      if (file.firstFrame >= g2) break;
      add(static_cast<UINT>(f));
    } else if (AddFrames(file.firstFrame, file.totalFrames) > g1) {
      add(static_cast<UINT>(f));
    }
  }
}

// Goes from file frame to clock frame, then counts the recorded frames before it. With sections of
// clock frames 26 to 50 and 100 to 149, clock frame 102 is video frame 25 + 2 = 27. A clock frame
// in a gap gives -1.
LONGLONG CMpeg4VideoIdx::FileFrameToVideoFrame(LONGLONG fileFrame, int file) {
  const tagVIDEOFILE& f = File(file);
  // A frame past the file's end is treated as its last one.
  if (fileFrame >= f.totalFrames) fileFrame = f.totalFrames - 1;
  const LONGLONG g = AddFrames(f.firstFrame, fileFrame);
  LONGLONG before = 0;
  for (int i = 0; i < GetNumSections(); ++i) {
    const LONGLONG fs = SectionFirstFrame(i), fl = SectionLastFrame(i);
    // A clock frame one outside a section belongs to it: the fit places a section's edge frames within a
    // frame of their true time.
    LONGLONG h = g;
    // TimeToFrame depends on this: it rounds to the nearest frame, so an instant at 50.75 becomes
    // 51 although its section ends at frame 50, and is brought back to 50.
    if (h == fs - 1)
      h = fs;
    else if (h == fl + 1)
      h = fl;
    if (fs <= h && h <= fl) return AddFrames(before, h - fs);
    before = AddFrames(before, AddFrames(fl - fs, 1));
  }
  return -1;
}

// The reverse of FileFrameToVideoFrame: video frame 27 in the example there becomes clock frame
// 100 + 2 = 102, then an offset in the file holding it. Without a match both the result and the
// file index are -1.
LONGLONG CMpeg4VideoIdx::VideoFrameToFileFrame(LONGLONG videoFrame, int* file) {
  LONGLONG before = 0;
  for (int i = 0; i < GetNumSections(); ++i) {
    const LONGLONG fs = SectionFirstFrame(i), fl = SectionLastFrame(i);
    if (before <= videoFrame && videoFrame <= AddFrames(before, fl - fs)) {
      const LONGLONG g = AddFrames(fs, videoFrame - before);
      for (INT_PTR f = 0; f < m_files.GetSize(); ++f) {
        const tagVIDEOFILE& entry = m_files[f];
        // The first file ending at or after the frame is taken, which is right only while files
        // are in ascending order.
        if (AddFrames(entry.firstFrame, entry.totalFrames) - 1 >= g) {
          if (file != nullptr) *file = static_cast<int>(f);
          return g - entry.firstFrame;
        }
      }
      break;
    }
    before = AddFrames(before, AddFrames(fl - fs, 1));
  }
  if (file != nullptr) *file = -1;
  return -1;
}

LONGLONG CMpeg4VideoIdx::StreamToFileFrame(LONGLONG streamFrame, int file) {
  const tagVIDEOFILE& f = File(file);
  // The share of frames really stored in the stream; drops are treated as spread evenly over the
  // file. With 1000 frames, 100 of them dropped, the ratio is 0.9 and stream frame 450 stands for
  // file frame 500.
  const double ratio = static_cast<double>(f.totalFrames - f.droppedFrames) / static_cast<double>(f.totalFrames);
  const LONGLONG frame = SaturateToLongLong(std::floor(static_cast<double>(streamFrame) / ratio + 0.5));
  return std::min(frame, f.totalFrames - 1);
}

LONGLONG CMpeg4VideoIdx::FileFrameToStream(LONGLONG fileFrame, int file) {
  const tagVIDEOFILE& f = File(file);
  const double ratio = static_cast<double>(f.totalFrames - f.droppedFrames) / static_cast<double>(f.totalFrames);
  const LONGLONG frame = SaturateToLongLong(std::floor(static_cast<double>(fileFrame) * ratio + 0.5));
  // The stream holds only the frames not dropped, so in the same example the highest result is
  // 899.
  return std::min(frame, f.totalFrames - f.droppedFrames - 1);
}

CSDateTime CMpeg4VideoIdx::FrameToTime(LONGLONG videoFrame) {
  int file = -1;
  const LONGLONG x = VideoFrameToFileFrame(videoFrame, &file);
  // A frame outside the video gives the default time, not an error.
  if (x == -1 || file < 0) return CSDateTime();
  const tagVIDEOFILE& f = File(file);
  KVT_ASSERT(x < f.totalFrames, kMpeg4VideoIdxUnit);
  return GetFrameTime(AddFrames(f.firstFrame, x));
}

// An instant in a gap between sections, or in a section but covered by no file, gives -1.
LONGLONG CMpeg4VideoIdx::TimeToFrame(CSDateTime time) {
  if (!IsTimeInVideo(time)) return -1;
  const LONGLONG g = GetFrameAtTime(time);
  for (INT_PTR f = 0; f < m_files.GetSize(); ++f) {
    const tagVIDEOFILE& entry = m_files[f];
    if (entry.firstFrame <= g && g < AddFrames(entry.firstFrame, entry.totalFrames))
      return FileFrameToVideoFrame(g - entry.firstFrame, static_cast<int>(f));
  }
  return -1;
}

// Both edge frames of a section count, hence the 1: clock frames 26 to 50 are 25 frames.
LONGLONG CMpeg4VideoIdx::GetFrameCount() {
  LONGLONG frames = 0;
  for (int i = 0; i < GetNumSections(); ++i)
    frames = AddFrames(frames, AddFrames(SectionLastFrame(i) - SectionFirstFrame(i), 1));
  return frames;
}

BOOL CMpeg4VideoIdx::IsTimeInVideo(CSDateTime time) {
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i)
    if (m_sections[i].begin <= time && time <= m_sections[i].end) return TRUE;
  return FALSE;
}

// The result is a frame of the given file. A section may run on into the next file, so it is
// capped: for a file starting at 1000 with 300 frames, a section ending at clock frame 1499 gives
// 299, not 499. In a gap *endFrame is left untouched.
BOOL CMpeg4VideoIdx::GetSectionEndFrame(LONGLONG fileFrame, int file, LONGLONG* endFrame) {
  const tagVIDEOFILE& f = File(file);
  KVT_ASSERT(fileFrame < f.totalFrames, kMpeg4VideoIdxUnit);
  const LONGLONG g = AddFrames(f.firstFrame, fileFrame);
  for (int i = 0; i < GetNumSections(); ++i) {
    const LONGLONG fs = SectionFirstFrame(i), fl = SectionLastFrame(i);
    if (fs <= g && g <= fl) {
      *endFrame = std::min(AddFrames(fl, -f.firstFrame), f.totalFrames - 1);
      return TRUE;
    }
  }
  return FALSE;
}

CSDateTime CMpeg4VideoIdx::GetEndTime() { return m_sections[m_sections.GetUpperBound()].end; }

// Looks for the latest end strictly before the time, overwriting *end until a section ends too
// late. An index without sections throws here and in GetNextSectionBegin, while no match just
// gives FALSE.
BOOL CMpeg4VideoIdx::GetPrevSectionEnd(CSDateTime time, CSDateTime* end) {
  if (m_sections.IsEmpty()) AfxThrowInvalidArgException();
  BOOL found = FALSE;
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) {
    if (!(m_sections[i].end < time)) break;
    *end = m_sections[i].end;
    found = TRUE;
  }
  return found;
}

BOOL CMpeg4VideoIdx::GetNextSectionBegin(CSDateTime time, CSDateTime* begin) {
  if (m_sections.IsEmpty()) AfxThrowInvalidArgException();
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) {
    // A section beginning exactly at the given time counts as the next one.
    if (m_sections[i].begin >= time) {
      *begin = m_sections[i].begin;
      return TRUE;
    }
  }
  return FALSE;
}
