// CDvPlayerRecorded: the frame of the players that show a recording through its video index (the look-back
// player and the review player). It holds what both keep of the playback (the frame count, the current frame,
// the rate, the no-video state) and the filters of their graphs, and answers alike the frame steps, the
// enabling of forward and frame-next, the time slider and the graph's completion events.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/media/dshow.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/frame.h"
#include "platform/ui/rebar.h"
#include "videolink/player/dvplayerframe.h"
#include "videolink/player/dvplayerwindow.h"
#include "videolink/player/videolinkbars.h"

class CDvPlayerRecorded : public CDvPlayerFrame {
  DECLARE_DYNAMIC(CDvPlayerRecorded)

 protected:
  // The help topic, and the video kind kept until an index gives one.
  CDvPlayerRecorded(const char* helpTopic, int videoKind) : CDvPlayerFrame(helpTopic), m_nVideoKind(videoKind) {}

  // Playback (video frames count the recorded sections only, from 0; -1 is none).
  // The frame count as the player knows it now; a player over a growing recording reads the index again.
  virtual LONGLONG RefreshFrameCount() { return m_llFrameCount; }
  // Puts the graph on video frame `frame`, never onto the last frame of a section (passed in the direction
  // of travel: 1 forwards, -1 backwards, 0 as the frame lies from the current one).
  virtual void GotoFramePos(LONGLONG frame, int direction) = 0;
  // An EC_COMPLETE before the last frame: the graph goes on after `frame` into the next section or file.
  virtual void PlayOnAfter(LONGLONG frame) = 0;
  // Sound out of the graph, and into it again; FALSE when nothing changed.
  virtual BOOL RemoveAudioRenderFlt() = 0;
  virtual BOOL InsertAudioRenderFlt() = 0;
  // A pin of a filter for the connections the player makes itself (null when it has none).
  virtual IPin* FilterPin(IBaseFilter* filter, PIN_DIRECTION direction, int n);

  // The index just opened (m_pIdx) taken on: FALSE, the index released, when it names no video file; else
  // the folder of the video files beside it, its video kind, and the first file and frame as current.
  BOOL TakeIndex(const char* indexPath, CString& folder);
  // The current frame from the graph's position, kept as the current frame.
  LONGLONG GetFramePos();
  // A file frame of the current file as a graph position (100 ns for MPEG-1/2, frames for MPEG-4); -1 when
  // the index gives it no position that the graph can take.
  LONGLONG FileFrameToPosition(LONGLONG fileFrame);
  // With a section end, the graph stops at that end frame of the current file.
  void SetStopPosition(BOOL hasEnd, LONGLONG endFrame);
  // Goes to the frame of a time that lies in the video, staying in the time's section (on the last frame of a
  // section but the recording's last, the frame before); FALSE when it lies in none.
  BOOL SeekInVideo(CSDateTime time);
  // After parking on a section boundary: the picture hidden and "KEIN VIDEO" shown for that time.
  void ShowNoVideo(CSDateTime time);
  // Above twice the speed the sound is left out.
  void SoundForRate(double rate);
  // Connects the source's output to the AVI splitter's input, with the messages of each failure.
  BOOL ConnectSourceToSplitter();
  // The two pins connected in the graph when both are there; both released.
  void ConnectPins(IPin* out, IPin* in);
  // The running object table's entry and the filters of the graph.
  void ReleaseFilters() override;

  afx_msg void OnFramePrev();
  afx_msg void OnFrameNext();
  afx_msg void OnUpdateFramePrev(CCmdUI* pCmdUI);
  afx_msg void OnUpdateForward(CCmdUI* pCmdUI);
  afx_msg void OnUpdateFrameNext(CCmdUI* pCmdUI);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg LRESULT OnDvPlayerEvent(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 protected:
  // Playback state the window consults.
  BOOL m_bDisplayed = FALSE;
  BOOL m_bNoVideo = FALSE;
  UINT_PTR m_nTimer = 0;
  int m_nVideoKind;
  LONGLONG m_llFrameCount = 0;
  LONGLONG m_llCurrentFrame = 0;
  // The frame the last play-on after a completion went to, until the next seek (-1: none since).
  LONGLONG m_llPlayedOnTo = -1;
  CSDateTime m_timeNoVideo;
  double m_dRate = 1.0;
  double m_dFramePeriod = 0.04;
  DWORD m_dwRotCookie = 0;

  // The graph's filters.
  IBaseFilter* m_pSplitter = nullptr;
  IBaseFilter* m_pAviSplitter = nullptr;
  IBaseFilter* m_pVideoDecoder = nullptr;
  IBaseFilter* m_pAudioNull = nullptr;
  IBaseFilter* m_pAudioDecoder = nullptr;
  IBaseFilter* m_pAudioRenderer = nullptr;
  IBaseFilter* m_pVideoRenderer = nullptr;
};
