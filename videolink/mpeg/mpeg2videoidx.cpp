#include "videolink/mpeg/mpeg2videoidx.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "videolink/mpeg/framelookup.h"

namespace {

constexpr const char* kMpeg2VideoIdxUnit = "Mpeg2VideoIdx";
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
  // Three entries at least, or a section's begin and its end: a closed section shorter than the recorder's
  // anchor period (20 GOPs) has no anchor between them. A begin and one anchor is a recording that has not
  // written enough yet.
  if (m_usable < 2 || (m_usable == 2 && m_index.GetSectPosAt(1) != DVSECT_END)) return FALSE;
  const int lastPos = m_index.GetSectPosAt(m_usable - 1);
  if (lastPos == DVSECT_BEGIN) {
    // A section begun but not yet recorded.
    --m_usable;
    if (m_index.GetSectPosAt(m_usable - 1) != DVSECT_END) return FALSE;
  } else if (lastPos == DVSECT_INSIDE) {
    // The recording was cut short: its last anchor closes the section.
    SFrameTime last = m_index.GetItemAt(m_usable - 1);
    last.sectPos = DVSECT_END;
    m_index.ReplaceItemAt(m_usable - 1, last);
  } else if (lastPos != DVSECT_END) {
    return FALSE;
  }
  m_anchors = std::span<const SFrameTime>(m_index.GetItems(), static_cast<size_t>(m_usable));
  // A section begins at an anchor of position 0 and ends at the next anchor of position 2.
  size_t next = 0;
  for (;;) {
    while (next < m_anchors.size() && m_anchors[next].sectPos != DVSECT_BEGIN) ++next;
    if (next >= m_anchors.size()) break;
    const LONGLONG begin = m_anchors[next++].frame;
    while (next < m_anchors.size() && m_anchors[next].sectPos != DVSECT_END) ++next;
    if (next >= m_anchors.size()) break;
    const LONGLONG end = m_anchors[next++].frame;
    m_sections.push_back(Section{begin, end, m_frameCount});
    m_frameCount += end - begin + 1;
  }
  return TRUE;
}

LONGLONG CMpeg2VideoIdx::GetFrameCount() { return m_frameCount; }

LONGLONG CMpeg2VideoIdx::FileFrameToVideoFrame(LONGLONG fileFrame, int file) {
  for (const Section& s : m_sections)
    if (s.begin <= fileFrame && fileFrame <= s.end) return s.before + fileFrame - s.begin;
  return m_anchors.back().frame + m_frameCount;
}

LONGLONG CMpeg2VideoIdx::VideoFrameToFileFrame(LONGLONG videoFrame, int* file) {
  if (file != nullptr) *file = 0;
  for (const Section& s : m_sections)
    if (s.before <= videoFrame && videoFrame <= s.before + s.end - s.begin) return videoFrame - s.before + s.begin;
  return m_frameCount - 1;
}

// Counted from the anchor before n at the frame rate; the anchor itself when n is its frame.
CSDateTime CMpeg2VideoIdx::FileFrameTime(LONGLONG n) {
  const double rate = m_index.GetFrameRate();
  for (size_t i = 1; i < m_anchors.size(); ++i) {
    const SFrameTime& e = m_anchors[i];
    if (e.frame == n) return e.GetTime();
    if (e.frame > n) {
      const SFrameTime& previous = m_anchors[i - 1];
      return previous.GetTime() + CSTimeSpan((static_cast<double>(n) - previous.frame) / rate);
    }
  }
  KVT_ASSERT(FALSE, kMpeg2VideoIdxUnit);
  return CSDateTime();
}

// From the anchor before t: rounded up in the gap before a section's begin, down in the last stretch of a
// section, to the nearest frame elsewhere inside one.
LONGLONG CMpeg2VideoIdx::FileFrameAt(CSDateTime t) {
  const double rate = m_index.GetFrameRate();
  const double value = t.GetValue();
  for (size_t i = 1; i < m_anchors.size(); ++i) {
    const SFrameTime& e = m_anchors[i];
    // The suite's equality of times allows a tenth of a millisecond; only near the anchor is it asked.
    if (e.time >= value - 0.001 && e.GetTime() == t) return e.frame;
    if (e.time > value) {
      const SFrameTime& previous = m_anchors[i - 1];
      const double frames = (value - previous.time) * rate;
      // A time equal to a frame's (as the suite's times compare) is that frame's, though the sum that
      // gave it (FileFrameTime) lies a rounding error below or above it.
      const double equal = CSDateTime::kEqualWithin * rate;
      double offset;
      if (e.sectPos == DVSECT_BEGIN)
        offset = std::ceil(frames - equal);
      else if (e.sectPos == DVSECT_END)
        offset = std::floor(frames + equal);
      else
        offset = std::floor(frames + 0.5);
      return previous.frame + videolink::SaturateToLongLong(offset);
    }
  }
  KVT_ASSERT(FALSE, kMpeg2VideoIdxUnit);
  return -1;
}

CSDateTime CMpeg2VideoIdx::FrameToTime(LONGLONG videoFrame) {
  return FileFrameTime(VideoFrameToFileFrame(videoFrame, nullptr));
}

LONGLONG CMpeg2VideoIdx::TimeToFrame(CSDateTime time) { return FileFrameToVideoFrame(FileFrameAt(time), 0); }

BOOL CMpeg2VideoIdx::IsTimeInVideo(CSDateTime time) {
  const double value = time.GetValue();
  bool begun = false;
  for (const SFrameTime& e : m_anchors) {
    if (e.sectPos == DVSECT_BEGIN) {
      if (e.time > value) return FALSE;
      begun = true;
    } else if (e.sectPos == DVSECT_END && begun && e.time >= value) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CMpeg2VideoIdx::GetSectionEndFrame(LONGLONG fileFrame, int file, LONGLONG* endFrame) {
  for (const SFrameTime& e : m_anchors) {
    if (e.sectPos == DVSECT_END && e.frame >= fileFrame) {
      *endFrame = e.frame;
      return TRUE;
    }
  }
  return FALSE;
}

CSDateTime CMpeg2VideoIdx::GetEndTime() {
  for (auto e = m_anchors.rbegin(); e != m_anchors.rend(); ++e)
    if (e->sectPos == DVSECT_END) return e->GetTime();
  KVT_ASSERT(FALSE, kMpeg2VideoIdxUnit);
  return CSDateTime();
}

BOOL CMpeg2VideoIdx::GetPrevSectionEnd(CSDateTime time, CSDateTime* end) {
  BOOL found = FALSE;
  for (const SFrameTime& e : m_anchors) {
    if (e.sectPos == DVSECT_END && e.time < time.GetValue()) {
      *end = e.GetTime();
      found = TRUE;
    }
  }
  return found;
}

BOOL CMpeg2VideoIdx::GetNextSectionBegin(CSDateTime time, CSDateTime* begin) {
  for (const SFrameTime& e : m_anchors) {
    if (e.sectPos == DVSECT_BEGIN && e.time >= time.GetValue()) {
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
