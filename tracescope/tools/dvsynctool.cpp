/*
 * Keeps a video player and a blue cursor on the traces at the same moment of a recording. A
 * periodic timer drives both directions: in sync mode 0 the cursor follows the player's time, in
 * mode 1, during a drag, the player is sent to the cursor. m_nPoint is the cursor's place and
 * m_tVideo the player time last dealt with, so the tool's own seeks are not mistaken for playback.
 * One tool exists at a time, held in s_pExisting, through which the windowless timer callbacks
 * reach it. Page and key movements keep the cursor at its offset on the page and take the video
 * there.
 */
#include "tracescope/tools/dvsynctool.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "commons/extdirw.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/window.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "videolink/player/dvplayerreview.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/verticallayout.h"

IMPLEMENT_DYNCREATE(CDvSyncTool, CTraceTool)

namespace {

constexpr UINT kDvSyncStatusText = 5130;
constexpr UINT kDragText = 5131;
constexpr UINT kOnlyOneText = 61321;
constexpr UINT kTitleText = 61329;
// Both periods are in milliseconds: about 30 synchronisations a second, and a quarter of a second
// of rest after the last key release.
constexpr UINT kSyncPeriod = 33;
constexpr UINT kKeyDelay = 250;
constexpr long kRunning = 2;
constexpr UINT kDvSyncSectionGroupType = 1;

// The video index recorded with the signal file: "DV\DV.MPX" in a recording's folder, else the signal file's
// name with ".MPX".
CString VideoIndexPath(LPCSTR signalFile) {
  // The result stays empty when the path cannot be split. The folder format puts no separator
  // before "DV", so it relies on part ending in a backslash.
  char part[MAX_PATH] = "";
  CString path;
  if (IsFolderBasedStorage(signalFile, nullptr, 0)) {
    if (ExtractDriveDir(signalFile, part, sizeof part)) path.Format("%s%s\\%s%s", part, "DV", "DV", ".MPX");
  } else if (ExtractDriveDirFName(signalFile, part, sizeof part)) {
    path.Format("%s%s", part, ".MPX");
  }
  return path;
}

}  // namespace

CDvSyncTool::CDvSyncTool() : m_nDrawCount(0), m_nSyncMode(0), m_nTimerId(0), m_nVideoStatusLevel(0), m_nPageOffset(0) {}

CDvSyncTool::~CDvSyncTool() {
  // Cleared first, so that a timer callback arriving during the teardown finds no tool.
  if (s_pExisting == this) s_pExisting = nullptr;
  if (m_nDrawCount > 0 && m_pView && ::IsWindow(m_pView->GetSafeHwnd())) {
    // Show(FALSE) counts down by one, so the count is set to 1 to end at 0 however often the
    // cursor was drawn.
    m_nDrawCount = 1;
    Show(FALSE);
  }
  if (m_nTimerId) ::KillTimer(nullptr, m_nTimerId);
  m_nTimerId = 0;
  if (m_nKeyTimerId) ::KillTimer(nullptr, m_nKeyTimerId);
  m_nKeyTimerId = 0;
  if (m_nVideoStatusLevel != 0 && m_pMainFrame && ::IsWindow(m_pMainFrame->GetSafeHwnd())) m_pMainFrame->PopStatusMessage();
  ClosePlayer();
}

// SendMessage returns only after the close has been handled, so the window is not destroyed in the
// middle of it. The pointer is cleared at the end, which lets Init and the destructor both call
// this without a check.
void CDvSyncTool::ClosePlayer() {
  if (!m_pPlayer) return;
  if (m_pPlayer->IsWindowDisplayed()) m_pPlayer->SendMessage(WM_CLOSE);
  // A player that never showed keeps its hidden frame.
  if (m_pPlayer->GetSafeHwnd()) m_pPlayer->DestroyWindow();
  delete m_pPlayer;
  m_pPlayer = nullptr;
}

CDvSyncTool* CDvSyncTool::Create(CTraceView* pView, UINT nCommandId) {
  if (s_pExisting) {
    AfxMessageBox(LoadText(kOnlyOneText), MB_OK);
    return nullptr;
  }
  auto* tool = new CDvSyncTool;
  s_pExisting = tool;
  if (!tool->Init(pView, nCommandId)) {
    // The destructor also clears s_pExisting and closes a player that Init had already made, so a
    // later Create can try again.
    delete tool;
    return nullptr;
  }
  return tool;
}

// Gives FALSE at the first step that fails and leaves the cleaning up to the destructor. The
// player gets pView because the tool is not attached yet; from Attach on, the code works with
// m_pView.
BOOL CDvSyncTool::Init(CTraceView* pView, UINT nCommandId) {
  CDspFile* file = pView ? pView->GetDspFile() : nullptr;
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  CDocument* doc = pView ? pView->GetDocument() : nullptr;
  if (!fileSet || !doc) return FALSE;
  CWaitCursor wait;
  // 1.-2. The player on the recording's video.
  CString title;
  title.Format(LoadText(kTitleText), doc->GetTitle().GetString());
  const CString path = VideoIndexPath(fileSet->GetFileName());
  ClosePlayer();
  m_pPlayer = new CDvPlayerReview(pView, title, "", IsBrowseEditionRunning());
  if (!m_pPlayer->Initialize(path)) return FALSE;
  // 3.
  if (!Attach(pView, nCommandId)) return FALSE;
  // 4.-5. The cursor at a fifth of the page, the video paused there.
  const LONG first = m_pView->GetFirstPoint();
  // A page from point 1000 to 2000 puts the cursor at 1200, with a page offset of 200.
  m_nPoint = first + (m_pView->GetLastPoint() - first) / 5;
  m_nPageOffset = m_nPoint - first;
  m_pPlayer->Pause();
  m_pPlayer->Seek(file->GetClockTimeAtPoint(m_nPoint));
  // 6.
  if (const CPatientInfo* patient = fileSet->GetPatientInfo()) {
    CString name;
    name.Format("%s %s (%s)", patient->GetFirstName().GetString(), patient->GetLastName().GetString(),
                patient->GetPatientId1().GetString());
    m_pPlayer->SetPatientName(name);
  }
  // 7.
  m_tVideo = m_pPlayer->GetTickCount();
  if (m_pMainFrame && m_nVideoStatusLevel == 0) m_nVideoStatusLevel = m_pMainFrame->PushStatusMessage();
  WriteTime(m_nPoint);
  // FollowPage finds the cursor again from this x after the page has changed.
  m_ptCurrent.x = static_cast<int>(m_pView->PointToX(m_nPoint));
  // 8.
  if (m_nTimerId != 0) {
    KvtAssert(nullptr, "vtools", 3924);
    ::KillTimer(nullptr, m_nTimerId);
  }
  // Without a window the system chooses the timer's id, which must be kept for KillTimer.
  m_nTimerId = ::SetTimer(nullptr, 0, kSyncPeriod, &CDvSyncTool::SyncTimerProc);
  return TRUE;
}

// ---- What the view asks of the tool ----------------------------------------------------------------------

bool CDvSyncTool::IsPlayerShown() const { return m_pPlayer && m_pPlayer->IsWindowDisplayed(); }

void CDvSyncTool::SeekPlayer(const CSDateTime& time) {
  if (!IsPlayerShown()) return;
  m_pPlayer->Pause();
  m_pPlayer->Seek(time);
}

void CDvSyncTool::PauseIfShown() {
  if (!IsPlayerShown()) return;
  // The view pauses the player at every press before the press reaches the tool: a drag that begins
  // with it resumes what ran before.
  m_nPressPlayState = static_cast<int>(m_pPlayer->GetPlayBackState());
  m_pPlayer->Pause();
}

// The cursor's offset applied to the current page, held at the recording's last point. With 10
// records of 200 points, a page starting at 1900 and an offset of 200 give 1999, not 2100.
LONG CDvSyncTool::PagePlace() const {
  const CDspFile* file = m_pView->GetDspFile();
  const LONG lastSample =
      static_cast<LONG>(static_cast<long long>(file->GetVSigFile()->GetNumRecords()) * file->GetPointsPerRecord() - 1);
  return std::min<LONG>(m_pView->GetFirstPoint() + m_nPageOffset, lastSample);
}

void CDvSyncTool::WriteTime(LONG point) {
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file) return;
  if (m_pMainFrame) m_pMainFrame->SetStatusMessage(m_nVideoStatusLevel, LoadText(kDvSyncStatusText) + " " + PointTime(point));
  if (IsPlayerShown()) m_pPlayer->RefreshTime(file->GetTimeAtPoint(point));
}

void CDvSyncTool::FollowPage() {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file || !m_pPlayer) return;
  // The cursor keeps its x on the screen, so the new page gives it a new point. Show must run
  // before PagePlace, because it derives the page offset from this point.
  m_nPoint = m_pView->XToPoint(m_ptCurrent.x);
  Show(TRUE);
  m_pView->CopyOffscreenToScreen();
  const LONG place = PagePlace();
  if (IsPlayerShown() && m_pPlayer->GetPlayBackState() == kRunning) m_pPlayer->Pause();
  SeekPlayer(file->GetClockTimeAtPoint(place));
  m_tVideo = m_pPlayer->GetTickCount();
  m_nPoint = place;
  WriteTime(place);
}

void CDvSyncTool::OnKeyUp() {
  if (!IsPlayerShown()) return;
  // Each release starts the wait again; the video follows once, after the last one.
  if (m_nKeyTimerId) ::KillTimer(nullptr, m_nKeyTimerId);
  // Releases at 0, 100 and 200 ms lead to a single seek at about 450 ms.
  m_nKeyTimerId = ::SetTimer(nullptr, 0, kKeyDelay, &CDvSyncTool::KeyTimerProc);
}

void CDvSyncTool::OnKeyTimer() {
  // A Windows timer repeats until it is killed; killing it here makes the wait run out once.
  if (m_nKeyTimerId) ::KillTimer(nullptr, m_nKeyTimerId);
  m_nKeyTimerId = 0;
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file || !IsPlayerShown()) return;
  const LONG place = PagePlace();
  if (m_pPlayer->GetPlayBackState() == kRunning) m_pPlayer->Pause();
  m_pPlayer->Seek(file->GetClockTimeAtPoint(place));
  m_nPoint = place;
  WriteTime(place);
}

void CDvSyncTool::OnDocumentChanged(LPARAM hint) {
  switch (hint) {
    // The selections change no event.
    case CVSigFile::kHintSelectionCut:
    case CVSigFile::kHintSelectionStep:
    case CVSigFile::kHintSelectionRange:
    case CVSigFile::kHintSelectionRemoved:
      return;
    default:
      // Forgets the cached answer; HasSectionItem searches the status items again when next asked.
      m_nSectionKnown = 0;
  }
}

// m_nSectionKnown is 0 while unknown, 1 for no section and 2 for at least one. The answer is
// cached because a playing video asks for it at the timer's rate.
bool CDvSyncTool::HasSectionItem() {
  if (m_nSectionKnown == 0) {
    const CVSigFile* fileSet = m_pView->GetDspFile()->GetVSigFile();
    m_nSectionKnown = 1;
    for (int i = 0; i < fileSet->GetNumStatusItems(); ++i) {
      const CStatusGroup* group = fileSet->GetStatusItemAt(i)->GetGroup();
      if (group && group->GetGroupType() == kDvSyncSectionGroupType) {
        m_nSectionKnown = 2;
        break;
      }
    }
  }
  return m_nSectionKnown == 2;
}

// ---- The timers ------------------------------------------------------------------------------------------

void CDvSyncTool::SyncTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (s_pExisting) s_pExisting->OnTimer();
}

void CDvSyncTool::KeyTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (s_pExisting) s_pExisting->OnKeyTimer();
}

void CDvSyncTool::OnTimer() {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  // KillTimer does not remove a timer message already in the queue; the zero id makes such a late
  // call do nothing.
  if (!m_nTimerId || !m_pPlayer || !file) return;
  // 1. The reader closed the player: the view takes the tool's command as choosing it again. Once: the
  // timer stops, so that no second command makes a new tool.
  if (!m_pPlayer->IsWindowDisplayed()) {
    ::KillTimer(nullptr, m_nTimerId);
    m_nTimerId = 0;
    PostToolCommand();
    return;
  }
  // 2. The video follows the dragged cursor.
  if (m_nSyncMode == 1) {
    // A resting pointer causes no further seeks.
    if (m_nPoint != m_nSentPoint) {
      SeekPlayer(file->GetClockTimeAtPoint(m_nPoint));
      m_nSentPoint = m_nPoint;
    }
    return;
  }
  // 3. The cursor follows the video.
  const CSDateTime now = m_pPlayer->GetTickCount();
  // An unchanged time means that the video has not moved since it was last dealt with, so nothing
  // is redrawn.
  if (now == m_tVideo) return;
  if (HasSectionItem()) {
    m_tVideo = now;
    m_nPoint = file->GetDisplayPointAtTime(now);
    if (m_nPoint < m_pView->GetFirstPoint() || m_nPoint > m_pView->GetLastPoint()) {
      m_pView->SetRedrawPage(TRUE);
      // The page is moved by record: with 200 points per record, point 4130 lies in record 20.
      m_pView->MoveCursor(m_nPoint / file->GetPointsPerRecord(), 0, 1, 0);
      m_pView->Invalidate();
    }
    WriteTime(m_nPoint);
    Show(TRUE);
    m_pView->CopyOffscreenToScreen();
    m_ptCurrent.x = static_cast<int>(m_pView->PointToX(m_nPoint));
  } else {
    // Without sections the video has no place on the traces: it stays where it was.
    m_pPlayer->Pause();
    m_pPlayer->Seek(m_tVideo);
    // The time is read back because the player need not land exactly on the time asked for; a
    // difference would count as movement at the next call.
    m_tVideo = m_pPlayer->GetTickCount();
    Show(TRUE);
    m_pView->CopyOffscreenToScreen();
  }
}

// ---- Drawing and dragging --------------------------------------------------------------------------------

void CDvSyncTool::Show(BOOL bShow) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file) return;
  const LONG first = m_pView->GetFirstPoint();
  // 1.
  if (bShow) {
    ++m_nDrawCount;
    m_nDrawnPoint = m_nPoint;
    m_nPageOffset = m_nPoint - first;
    m_nPageFirst = first;
  } else {
    --m_nDrawCount;
  }
  // 2. The page image, with the cursor over the traces band when shown.
  RestoreOffscreen();
  if (bShow) {
    UINT top = 0;
    UINT bottom = 0;
    if (CVerticalLayout* layout = m_pView->GetLayout()) layout->GetTracesBand(top, bottom);
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* old = dc->SelectObject(&pen);
    const int x = static_cast<int>(m_pView->PointToX(m_nDrawnPoint));
    dc->MoveTo(x, static_cast<int>(top));
    dc->LineTo(x, static_cast<int>(bottom));
    dc->SelectObject(old);
  }
  // 3. Taken away after the page moved: the cursor keeps its place on the page.
  if (!bShow) {
    // A cursor at 1200 on a page from 1000 moves to 3200 when the page now starts at 3000.
    if (first != m_nPageFirst) m_nPoint = PagePlace();
    return;
  }
  // 4.
  if (m_nSyncMode != 1) return;
  CString text;
  text.Format(LoadText(kDragText), PointTime(m_nPoint).GetString());
  SetStatusText(text);
  SetReadOut(text);
  if (IsPlayerShown()) m_pPlayer->RefreshTime(file->GetTimeAtPoint(m_nPoint));
  CTraceTool::Show(TRUE);
}

BOOL CDvSyncTool::OnLButtonDown(int x, int y, BOOL bDoubleClick) {
  const BOOL taken = CTraceTool::OnLButtonDown(x, y, bDoubleClick);
  // A drag ended without its release (Esc, the capture lost): the cursor is given back to the video.
  if (m_nSyncMode == 1) OnEndDrag(FALSE);
  return taken;
}

BOOL CDvSyncTool::OnBeginDrag(int, int, BOOL) {
  if (!IsPlayerShown()) return FALSE;
  if (m_nSyncMode == 1) KvtAssert(nullptr, "vtools", 4128);
  m_nSyncMode = 1;
  // No point is -1, so the first timer call of the drag seeks even if the cursor has not moved.
  m_nSentPoint = -1;
  // The view has usually paused the player by now, so its present state alone would lose that it
  // was running. If PauseIfShown stored 2 and the player now reports 1, the larger value 2 is kept
  // and OnEndDrag resumes playback.
  m_nSavedPlayState = std::max(static_cast<int>(m_pPlayer->GetPlayBackState()), m_nPressPlayState);
  // Used up here, so that an earlier press cannot make a later drag resume playback.
  m_nPressPlayState = 0;
  m_pPlayer->Pause();
  return TRUE;
}

void CDvSyncTool::OnEndDrag(BOOL bCompleted) {
  if (!IsPlayerShown()) return;
  if (m_nSyncMode != 1) KvtAssert(nullptr, "vtools", 4149);
  // Returns the lead to the video: from the next timer call on, the cursor follows the player
  // again.
  m_nSyncMode = 0;
  CDspFile* file = m_pView->GetDspFile();
  if (bCompleted && file) {
    WriteTime(m_nPoint);
    // Playback resumes only if it ran before the drag and the seek succeeded. An abandoned drag
    // does neither and leaves the player paused.
    if (m_pPlayer->Seek(file->GetClockTimeAtPoint(m_nPoint)) && m_nSavedPlayState == kRunning) m_pPlayer->Play();
    m_tVideo = m_pPlayer->GetTickCount();
  }
  m_pView->SetRedrawPage(FALSE);
  m_pView->Invalidate();
}
