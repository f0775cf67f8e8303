#include "videolink/player/dvplayerrecorded.h"

#include <cmath>

#include "commons/extdirw.h"
#include "platform/ui/windowdc.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvsrcfltlookback.h"

IMPLEMENT_DYNAMIC(CDvPlayerRecorded, CDvPlayerFrame)

using namespace dvplayer;

namespace {

const double kMediaTimeUnits = 10'000'000.0;

}  // namespace

BEGIN_MESSAGE_MAP(CDvPlayerRecorded, CDvPlayerFrame)
  ON_WM_HSCROLL()
  ON_MESSAGE(WM_DVPLAYER_EVENT, OnDvPlayerEvent)
  ON_COMMAND(ID_PLAY, OnPlay)
  ON_UPDATE_COMMAND_UI(ID_FORWARD, OnUpdateForward)
  ON_COMMAND(ID_FRAME_PREV, OnFramePrev)
  ON_UPDATE_COMMAND_UI(ID_FRAME_PREV, OnUpdateFramePrev)
  ON_COMMAND(ID_FRAME_NEXT, OnFrameNext)
  ON_UPDATE_COMMAND_UI(ID_FRAME_NEXT, OnUpdateFrameNext)
END_MESSAGE_MAP()

IPin* CDvPlayerRecorded::FilterPin(IBaseFilter* filter, PIN_DIRECTION direction, int n) {
  IPin* pin = nullptr;
  FindPin(filter, direction, n, &pin);
  return pin;
}

BOOL CDvPlayerRecorded::TakeIndex(const char* indexPath, CString& folder) {
  if (m_pIdx->GetNumFiles() == 0) {
    m_pIdx->Release();
    m_pIdx = nullptr;
    return FALSE;
  }
  char drive[MAX_PATH];
  folder = ExtractDriveDir(indexPath, drive, sizeof drive) ? drive : "";
  m_nVideoKind = m_pIdx->GetVideoKind();
  m_nCurrentFile = 0;
  m_llCurrentFrame = 0;
  return TRUE;
}

LONGLONG CDvPlayerRecorded::FileFrameToPosition(LONGLONG fileFrame) {
  // The index is read from a file: a stream frame before the file's start, or a time beyond what media time
  // can hold (a wild frame rate), is no position.
  const LONGLONG stream = m_pIdx->FileFrameToStream(fileFrame, m_nCurrentFile);
  if (stream < 0) return -1;
  if (m_nVideoKind == DVKIND_MPEG4) return stream;
  const double time = std::floor(static_cast<double>(stream) / m_pIdx->GetFrameRate() * kMediaTimeUnits + 0.5);
  if (!(time >= 0.0 && time < 9.2e18)) return -1;
  return static_cast<LONGLONG>(time);
}

LONGLONG CDvPlayerRecorded::GetFramePos() {
  LONGLONG position = 0;
  if (!m_pIdx || !m_pMediaSeeking || FAILED(m_pMediaSeeking->GetCurrentPosition(&position))) return m_llCurrentFrame;
  if (m_nVideoKind != DVKIND_MPEG4) {
    position = static_cast<LONGLONG>(
        std::floor(static_cast<double>(position) * m_pIdx->GetFrameRate() / kMediaTimeUnits + 0.5));
  }
  const LONGLONG fileFrame = m_pIdx->StreamToFileFrame(position, m_nCurrentFile);
  m_llCurrentFrame = m_pIdx->FileFrameToVideoFrame(fileFrame, m_nCurrentFile);
  return m_llCurrentFrame;
}

void CDvPlayerRecorded::SetStopPosition(BOOL hasEnd, LONGLONG endFrame) {
  if (!hasEnd) return;
  LONGLONG stop = FileFrameToPosition(endFrame);
  if (stop < 0) return;
  m_pMediaSeeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

BOOL CDvPlayerRecorded::SeekInVideo(CSDateTime time) {
  if (!m_pIdx->IsTimeInVideo(time)) return FALSE;
  const LONGLONG frame = m_pIdx->TimeToFrame(time);
  if (frame == -1) return FALSE;
  // A time on the last frame of a section, which is never shown, is shown by the frame before it: passed
  // forwards, it would be the next section's first frame, after the recording's pause. The recording's own
  // last frame is shown, as playing to the end shows it.
  GotoFramePos(frame, frame >= RefreshFrameCount() - 1 ? 0 : -1);
  return TRUE;
}

void CDvPlayerRecorded::ShowNoVideo(CSDateTime time) {
  m_bNoVideo = TRUE;
  m_timeNoVideo = time;
  if (m_pVideoWindow) m_pVideoWindow->put_Visible(OAFALSE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDvPlayerRecorded::SoundForRate(double rate) {
  if (rate > 2.0) {
    RemoveAudioRenderFlt();
  } else {
    InsertAudioRenderFlt();
  }
}

BOOL CDvPlayerRecorded::ConnectSourceToSplitter() {
  IPin* out = FilterPin(m_pSource, PINDIR_OUTPUT, 0);
  if (!out) {
    AfxMessageBox("Unable to obtain FileSource outpin.", MB_OK);
    return FALSE;
  }
  IPin* in = FilterPin(m_pAviSplitter, PINDIR_INPUT, 0);
  if (!in) {
    out->Release();
    AfxMessageBox("Unable to obtain AVI Splitter inputpin.", MB_OK);
    return FALSE;
  }
  const HRESULT hr = m_pGraph->Connect(out, in);
  out->Release();
  in->Release();
  if (FAILED(hr)) {
    AfxMessageBox("Unable to connect File Source to MPEG Splitter.", MB_OK);
    return FALSE;
  }
  return TRUE;
}

void CDvPlayerRecorded::ConnectPins(IPin* out, IPin* in) {
  if (out && in) m_pGraph->Connect(out, in);
  if (out) out->Release();
  if (in) in->Release();
}

void CDvPlayerRecorded::ReleaseFilters() {
  if (m_dwRotCookie) {
    dvplayer::RemoveGraphFromRot(m_dwRotCookie);
    m_dwRotCookie = 0;
  }
  ReleaseInterface(m_pVideoRenderer);
  ReleaseInterface(m_pAudioRenderer);
  ReleaseInterface(m_pAudioDecoder);
  ReleaseInterface(m_pAudioNull);
  ReleaseInterface(m_pVideoDecoder);
  ReleaseInterface(m_pSplitter);
  ReleaseInterface(m_pAviSplitter);
}

void CDvPlayerRecorded::OnFramePrev() {
  GotoFramePos(GetFramePos() - 1, 0);
  m_bTracking = FALSE;
}

void CDvPlayerRecorded::OnFrameNext() {
  GotoFramePos(GetFramePos() + 1, 0);
  m_bTracking = FALSE;
}

void CDvPlayerRecorded::OnUpdateFramePrev(CCmdUI* pCmdUI) { pCmdUI->Enable(m_llCurrentFrame > 0); }

void CDvPlayerRecorded::OnUpdateForward(CCmdUI* pCmdUI) {
  RefreshFrameCount();
  pCmdUI->Enable(m_llCurrentFrame < m_llFrameCount - 1 && m_llCurrentFrame != -1);
}

void CDvPlayerRecorded::OnUpdateFrameNext(CCmdUI* pCmdUI) { OnUpdateForward(pCmdUI); }

void CDvPlayerRecorded::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!pScrollBar || pScrollBar->m_hWnd != m_wndTimeSlider.m_hWnd) {
    CFrameWnd::OnHScroll(nSBCode, nPos, pScrollBar);
    return;
  }
  if (nSBCode == SB_THUMBPOSITION) return;
  if (!m_bTracking) {
    m_bTracking = TRUE;
    OnPause();
  }
  GotoFramePos(m_wndTimeSlider.GetPos(), 0);
  if (nSBCode == SB_ENDSCROLL) m_bTracking = FALSE;
}

LRESULT CDvPlayerRecorded::OnDvPlayerEvent(WPARAM, LPARAM) {
  if (!m_bDisplayed || !m_pMediaEvent) return 0;
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (m_pMediaEvent && m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) {
    m_pMediaEvent->FreeEventParams(code, param1, param2);
    if (code != EC_COMPLETE) continue;
    const LONGLONG frame = GetFramePos();
    // Completed again before getting past the frame the last play-on went to: the video file ends before
    // what its index names (a cut or damaged recording). Played on, it would complete at once, again and
    // again; the player stops where the file ends instead.
    const bool endsEarly = m_llPlayedOnTo >= 0 && frame <= m_llPlayedOnTo;
    m_llPlayedOnTo = -1;
    if (frame >= m_llFrameCount - 1 || frame == -1 || endsEarly) {
      OnPause();
      continue;
    }
    // The end of a section or of a file: on into the next one.
    PlayOnAfter(frame);
    m_llPlayedOnTo = frame + 1;
  }
  return 0;
}
