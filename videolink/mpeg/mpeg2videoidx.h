// The video index of an MPEG-1/2 recording: one program stream (the index path with the extension ".mpg")
// described by its frame index (.MPX versions 1 and 2, dvfrmidx.h).
//
// The usable anchors form closed sections: a section begins at an anchor of position 0 and ends at the next
// anchor of position 2. A recording cut short in mid-section (last anchor of position 1) is read as if that
// anchor ended the section; a last anchor that only began a section is left out. The index is read once,
// when opened; it does not follow a growing recording. Lookups outside the recorded frames do not fail:
// they give -1, the default time, or the clamped totals described at each operation.
#pragma once

#include <span>
#include <vector>

#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/dvidx.h"

class CMpeg2VideoIdx : public CDvIdx {
 public:
  // A ready index, or null when the video file is missing, shorter than 25 bytes or not a program stream
  // whose first pack is followed by the system header, or when the frame index does not open or holds no
  // closed section.
  static CMpeg2VideoIdx* Open(const char* path);

  void Release() override;
  // n inside a section: the frames of the sections before it plus its offset in the section; elsewhere the
  // last usable anchor's frame plus all sections' frames. The file index is ignored.
  LONGLONG FileFrameToVideoFrame(LONGLONG fileFrame, int file) override;
  // Sets *file to 0; beyond the last section: the number of video frames - 1.
  LONGLONG VideoFrameToFileFrame(LONGLONG videoFrame, int* file) override;
  LONGLONG StreamToFileFrame(LONGLONG streamFrame, int file) override { return streamFrame; }
  LONGLONG FileFrameToStream(LONGLONG fileFrame, int file) override { return fileFrame; }
  CSDateTime FrameToTime(LONGLONG videoFrame) override;
  // Inside a section the nearest frame, in the last stretch before a section's end the frame before, in a
  // gap the next section's first frame.
  LONGLONG TimeToFrame(CSDateTime time) override;
  LONGLONG GetFrameCount() override;
  // Both ends of a section included.
  BOOL IsTimeInVideo(CSDateTime time) override;
  BOOL GetSectionEndFrame(LONGLONG fileFrame, int file, LONGLONG* endFrame) override;
  CSDateTime GetEndTime() override;
  BOOL GetPrevSectionEnd(CSDateTime time, CSDateTime* end) override;
  BOOL GetNextSectionBegin(CSDateTime time, CSDateTime* begin) override;
  int GetNumFiles() override { return 1; }
  // The video file's name in lower case ("dv.mpg").
  CString GetVideoFileName(int file) override;
  int GetVideoKind() override { return m_kind; }
  double GetFrameRate() override { return m_index.GetFrameRate(); }
  ULONGLONG GetVideoSize() override;

 private:
  CMpeg2VideoIdx() = default;
  ~CMpeg2VideoIdx() override;
  BOOL DetectKind();
  BOOL Prepare();
  // The recording time of file frame n, and the file frame of instant t (see the implementation).
  CSDateTime FileFrameTime(LONGLONG n);
  LONGLONG FileFrameAt(CSDateTime t);

  // A closed section: its first and last file frames, and the frames of the sections before it.
  struct Section {
    LONGLONG begin;
    LONGLONG end;
    LONGLONG before;
  };

  CDvFrameIndexFile m_index;
  CString m_videoPath;
  int m_kind = -1;
  int m_usable = 0;
  BOOL m_opened = FALSE;
  // The usable anchors (in the frame index, which does not change once prepared) and their sections,
  // taken once: the review program looks up every 33 ms, and a day's index holds 8,640 anchors.
  std::span<const SFrameTime> m_anchors;
  std::vector<Section> m_sections;
  LONGLONG m_frameCount = 0;
};
