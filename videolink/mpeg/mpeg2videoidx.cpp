#include "videolink/mpeg/mpeg2videoidx.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "videolink/mpeg/framelookup.h"

namespace {

constexpr const char* kUnit = "Mpeg2VideoIdx";
constexpr UINT kProbeBytes = 25;

bool StartCode(const BYTE* bytes, BYTE code) {
  return bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == code;
}

// The index path with its extension replaced by ".mpg", only the file name lowered: the platform finds
// DV.MPG under the lowered name, and the folders keep the case the caller gave.
CString VideoPathOf(const char* path) {
  CString indexPath(path);
  const int slash = std::max(indexPath.ReverseFind('\\'), indexPath.ReverseFind('/'));
  CString folder = indexPath.Left(slash + 1);
  CString name = indexPath.Mid(slash + 1);
  const int dot = name.ReverseFind('.');
  if (dot >= 0) name = name.Left(dot);
  name += ".mpg";
  name.MakeLower();
  return folder + name;
}

}  // namespace

CMpeg2VideoIdx* CMpeg2VideoIdx::Open(const char* path) {
  std::unique_ptr<CMpeg2VideoIdx, void (*)(CMpeg2VideoIdx*)> index(new CMpeg2VideoIdx,
                                                                     [](CMpeg2VideoIdx* p) { p->Release(); });
  index->m_videoPath = VideoPathOf(path);
  if (!index->DetectKind()) return nullptr;
  if (!index->m_index.Open(path, false)) return nullptr;
  index->m_opened = TRUE;
  if (!index->Prepare()) return nullptr;
  return index.release();
}

CMpeg2VideoIdx::~CMpeg2VideoIdx() {
  if (m_opened) m_index.Close();
}

void CMpeg2VideoIdx::Release() { delete this; }

BOOL CMpeg2VideoIdx::DetectKind() {
  BYTE bytes[kProbeBytes] = {};
  try {
    CFile video;
    if (!video.Open(m_videoPath, CFile::modeRead | CFile::shareDenyNone)) return FALSE;
    if (video.Read(bytes, kProbeBytes) < kProbeBytes) return FALSE;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  if (!StartCode(bytes, 0xBA)) return FALSE;
  // An MPEG-1 pack header is 12 bytes; an MPEG-2 one 14 and its stuffing (the low three bits of byte 13).
  if (StartCode(bytes + 12, 0xBB)) {
    m_kind = DVKIND_MPEG1;
    return TRUE;
  }
  const int stuffing = bytes[13] & 7;
  if (StartCode(bytes + 14 + stuffing, 0xBB)) {
    m_kind = DVKIND_MPEG2;
    return TRUE;
  }
  return FALSE;
}

BOOL CMpeg2VideoIdx::Prepare() {
  m_usable = m_index.GetSize();
  if (m_usable < 3) return FALSE;
  const int lastPos = m_index.GetSectPosAt(m_usable - 1);
  if (lastPos == DVSECT_END) return TRUE;
  if (lastPos == DVSECT_BEGIN) {
    // A section begun but not yet recorded.
    --m_usable;
    return m_index.GetSectPosAt(m_usable - 1) == DVSECT_END;
  }
  if (lastPos == DVSECT_INSIDE) {
    // The recording was cut short: its last anchor closes the section.
    SFrameTime last = m_index.GetItemAt(m_usable - 1);
    last.sectPos = DVSECT_END;
    m_index.ReplaceItemAt(m_usable - 1, last);
    return TRUE;
  }
  return FALSE;
}

namespace {

// The closed sections of the usable anchors, first to last, with the running total of the frames of the
// sections passed.
class Sections {
 public:
  Sections(CDvFrameIndexFile& index, int usable) : m_index(index), m_usable(usable) {}
  bool Next() {
    if (m_begin >= 0) m_total += m_endFrame - m_beginFrame + 1;
    while (m_next < m_usable && m_index.GetSectPosAt(m_next) != DVSECT_BEGIN) ++m_next;
    if (m_next >= m_usable) return false;
    m_begin = m_next++;
    while (m_next < m_usable && m_index.GetSectPosAt(m_next) != DVSECT_END) ++m_next;
    if (m_next >= m_usable) return false;
    m_beginFrame = m_index.GetFrameAt(m_begin);
    m_endFrame = m_index.GetFrameAt(m_next++);
    return true;
  }
  LONGLONG Begin() const { return m_beginFrame; }
  LONGLONG End() const { return m_endFrame; }
  // Frames of the sections before the current one.
  LONGLONG Before() const { return m_total; }

 private:
  CDvFrameIndexFile& m_index;
  int m_usable;
  int m_next = 0;
  int m_begin = -1;
  LONGLONG m_beginFrame = 0;
  LONGLONG m_endFrame = 0;
  LONGLONG m_total = 0;
};

}  // namespace

LONGLONG CMpeg2VideoIdx::GetFrameCount() {
  Sections sections(m_index, m_usable);
  while (sections.Next()) {
  }
  return sections.Before();
}

LONGLONG CMpeg2VideoIdx::FileFrameToVideoFrame(LONGLONG fileFrame, int file) {
  Sections sections(m_index, m_usable);
  while (sections.Next())
    if (sections.Begin() <= fileFrame && fileFrame <= sections.End())
      return sections.Before() + fileFrame - sections.Begin();
  return m_index.GetFrameAt(m_usable - 1) + sections.Before();
}

LONGLONG CMpeg2VideoIdx::VideoFrameToFileFrame(LONGLONG videoFrame, int* file) {
  if (file != nullptr) *file = 0;
  Sections sections(m_index, m_usable);
  while (sections.Next()) {
    const LONGLONG before = sections.Before();
    if (before <= videoFrame && videoFrame <= before + sections.End() - sections.Begin())
      return videoFrame - before + sections.Begin();
  }
  return sections.Before() - 1;
}

// Counted from the anchor before n at the frame rate; the anchor itself when n is its frame.
CSDateTime CMpeg2VideoIdx::FileFrameTime(LONGLONG n) {
  const double rate = m_index.GetFrameRate();
  SFrameTime previous = m_index.GetItemAt(0);
  for (int i = 1; i < m_usable; ++i) {
    const SFrameTime e = m_index.GetItemAt(i);
    if (e.frame == n) return e.GetTime();
    if (e.frame > n) return previous.GetTime() + CSTimeSpan((static_cast<double>(n) - previous.frame) / rate);
    previous = e;
  }
  KVT_ASSERT(FALSE, kUnit);
  return CSDateTime();
}

// From the anchor before t: rounded up in the gap before a section's begin, down in the last stretch of a
// section, to the nearest frame elsewhere inside one.
LONGLONG CMpeg2VideoIdx::FileFrameAt(CSDateTime t) {
  const double rate = m_index.GetFrameRate();
  SFrameTime previous = m_index.GetItemAt(0);
  for (int i = 1; i < m_usable; ++i) {
    const SFrameTime e = m_index.GetItemAt(i);
    if (e.GetTime() == t) return e.frame;
    if (e.GetTime() > t) {
      const double frames = (t.GetValue() - previous.time) * rate;
      double offset;
      if (e.sectPos == DVSECT_BEGIN)
        offset = std::ceil(frames);
      else if (e.sectPos == DVSECT_END)
        offset = std::floor(frames);
      else
        offset = std::floor(frames + 0.5);
      return previous.frame + videolink::SaturateToLongLong(offset);
    }
    previous = e;
  }
  KVT_ASSERT(FALSE, kUnit);
  return -1;
}

CSDateTime CMpeg2VideoIdx::FrameToTime(LONGLONG videoFrame) {
  return FileFrameTime(VideoFrameToFileFrame(videoFrame, nullptr));
}

LONGLONG CMpeg2VideoIdx::TimeToFrame(CSDateTime time) { return FileFrameToVideoFrame(FileFrameAt(time), 0); }

BOOL CMpeg2VideoIdx::IsTimeInVideo(CSDateTime time) {
  bool begun = false;
  for (int i = 0; i < m_usable; ++i) {
    const SFrameTime e = m_index.GetItemAt(i);
    if (e.sectPos == DVSECT_BEGIN) {
      if (e.GetTime() > time) return FALSE;
      begun = true;
    } else if (e.sectPos == DVSECT_END && begun && e.GetTime() >= time) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CMpeg2VideoIdx::GetSectionEndFrame(LONGLONG fileFrame, int file, LONGLONG* endFrame) {
  for (int i = 0; i < m_usable; ++i) {
    const SFrameTime e = m_index.GetItemAt(i);
    if (e.sectPos == DVSECT_END && e.frame >= fileFrame) {
      *endFrame = e.frame;
      return TRUE;
    }
  }
  return FALSE;
}

CSDateTime CMpeg2VideoIdx::GetEndTime() {
  for (int i = m_usable - 1; i >= 0; --i)
    if (m_index.GetSectPosAt(i) == DVSECT_END) return m_index.GetTimeAt(i);
  KVT_ASSERT(FALSE, kUnit);
  return CSDateTime();
}

BOOL CMpeg2VideoIdx::GetPrevSectionEnd(CSDateTime time, CSDateTime* end) {
  BOOL found = FALSE;
  for (int i = 0; i < m_usable; ++i) {
    const SFrameTime e = m_index.GetItemAt(i);
    if (e.sectPos == DVSECT_END && e.GetTime() < time) {
      *end = e.GetTime();
      found = TRUE;
    }
  }
  return found;
}

BOOL CMpeg2VideoIdx::GetNextSectionBegin(CSDateTime time, CSDateTime* begin) {
  for (int i = 0; i < m_usable; ++i) {
    const SFrameTime e = m_index.GetItemAt(i);
    if (e.sectPos == DVSECT_BEGIN && e.GetTime() >= time) {
      *begin = e.GetTime();
      return TRUE;
    }
  }
  return FALSE;
}

CString CMpeg2VideoIdx::GetVideoFileName(int file) {
  const int slash = std::max(m_videoPath.ReverseFind('\\'), m_videoPath.ReverseFind('/'));
  return m_videoPath.Mid(slash + 1);
}

ULONGLONG CMpeg2VideoIdx::GetVideoSize() { return KvtGetFileSize(m_videoPath); }
