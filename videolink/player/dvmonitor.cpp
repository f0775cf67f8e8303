#include "videolink/player/dvmonitor.h"

#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/windowdc.h"
#include "videolink/player/dvpropertiesdlg.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dshowrecorder.h"

IMPLEMENT_DYNAMIC(CDvMonitor, CDvPlayerFrame)

using namespace dvplayer;

namespace {

const char kDvMonitorSettingsFile[] = "DVMON.INI";
const char kDvMonitorSection[] = "DvMonitorSettings";
const char kICUKey[] = "ICUMode";
const char kHelpTopic[] = "VIDEOLINK_IDD_DVRT";
const char kClosingMessage[] = "DVMONITOR_CLOSING";
const UINT kDecompressedText = 23791;

}  // namespace

BEGIN_MESSAGE_MAP(CDvMonitor, CDvPlayerFrame)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_NCHITTEST()
  ON_WM_ENTERSIZEMOVE()
  ON_WM_EXITSIZEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_CLOSE()
  ON_COMMAND(ID_VIDEO_PROPERTIES, OnMonitorProperties)
  // Nothing plays: play and pause show disabled.
  ON_UPDATE_COMMAND_UI(ID_PLAY, OnUpdateDisabled)
  ON_UPDATE_COMMAND_UI(ID_PAUSE, OnUpdateDisabled)
END_MESSAGE_MAP()

UINT CDvMonitor::ClosingMessage() { return RegisterWindowMessage(kClosingMessage); }

CDvMonitor::CDvMonitor(CDShowRecorder* recorder, CWnd* parent, const char* title, const char* patientName)
    : CDvPlayerFrame(kHelpTopic) {
  m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (!m_bComInitialized) AfxMessageBox("DVRT: CoInitialize failed", MB_OK);
  m_strSettingsPath = CString(KvtGetUserPath()) + kDvMonitorSettingsFile;
  VerifyIniFileVersion(m_strSettingsPath, 1, 0, 0);
  if (recorder) {
    m_pVideoWindow = recorder->GetVideoWindow();
    m_pBasicVideo = recorder->GetBasicVideo();
  }
  ReadVideoSize(m_pBasicVideo, m_video);
  REFTIME frameTime = 0;
  if (m_pBasicVideo && SUCCEEDED(m_pBasicVideo->get_AvgTimePerFrame(&frameTime)) && frameTime > 0)
    m_dFrameRate = 1.0 / frameTime;
  m_strPatientName = patientName ? patientName : "";
  Create(nullptr, title ? title : "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 360, 300), parent);
  ClosingMessage();
}

CDvMonitor::~CDvMonitor() {
  // The preview's interfaces are the recorder's: they are only forgotten.
  m_pVideoWindow = nullptr;
  m_pBasicVideo = nullptr;
  if (m_hWnd) DestroyWindow();
  if (m_bComInitialized) CoUninitialize();
}

BOOL CDvMonitor::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CDvPlayerFrame::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle |= WS_EX_TOPMOST;
  return TRUE;
}

int CDvMonitor::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateLiveWindow(m_wndClockBar)) return -1;
  ShowWindow(SW_SHOW);
  m_bDisplayed = TRUE;
  // The band records of DVMON.INI are not read back: the bands always start from their defaults.
  if (!LoadState()) AddLiveBands();
  ShowBar(*this, m_wndTransportBar, FALSE);
  ShowBar(*this, m_wndClockBar, FALSE);
  SetPatientName(m_strPatientName);
  // Mouse and key messages on the picture come to the frame.
  if (m_pVideoWindow) m_pVideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(m_hWnd));
  SetToolsMode(m_nToolsMode);
  if (!RestorePlacement(m_placement)) AdjustWinSize(m_nSizeMode);
  if (m_bICUMode) SetICUMode(TRUE);
  return 0;
}

BOOL CDvMonitor::LoadState() {
  ReadModesAndPlacement(m_strSettingsPath, kDvMonitorSection, m_placement);
  m_bICUMode = GetPrivateProfileInt(kDvMonitorSection, kICUKey, 0, m_strSettingsPath) != 0;
  return FALSE;
}

void CDvMonitor::SaveState() {
  if (m_hWnd) SaveBarsAndModes(m_strSettingsPath, kDvMonitorSection);
}

void CDvMonitor::SetToolsMode(int toolsMode) {
  // The name bar and the zoom bar follow the mode; the playback and time bars stay hidden.
  ShowToolsBars(toolsMode);
  m_nToolsMode = toolsMode;
  AdjustWinSize(m_nSizeMode);
}

void CDvMonitor::AdjustWinSize(int sizeMode) {
  SizeLiveFrame(sizeMode, !m_bICUMode);
}

void CDvMonitor::ShowVideoMon(BOOL show) {
  if (m_hWnd) ShowWindow(show ? SW_SHOW : SW_HIDE);
  m_bDisplayed = show ? TRUE : FALSE;
}

void CDvMonitor::SetPatientName(CString name) {
  m_strPatientName = name;
  if (m_hWnd) ShowPatientName();
}

void CDvMonitor::SetICUMode(BOOL on) {
  m_bICUMode = on;
  if (!m_hWnd) return;
  SwitchLiveICUFrame(on, [this] {
    LoadState();
    // Leaving it is asked for now, whatever DVMON.INI says.
    m_bICUMode = FALSE;
  });
}

void CDvMonitor::OnSetFocus(CWnd*) {
  // The focus stays on the frame.
}

BOOL CDvMonitor::OnEraseBkgnd(CDC* pDC) {
  EraseLiveBackground(!IsVideoVisible(m_pVideoWindow));
  return CFrameWnd::OnEraseBkgnd(pDC);
}

LRESULT CDvMonitor::OnNcHitTest(CPoint point) {
  // The body of the window is a caption: it is dragged by it.
  const LRESULT hit = CFrameWnd::OnNcHitTest(point);
  return hit == HTCLIENT ? HTCAPTION : hit;
}

void CDvMonitor::OnEnterSizeMove() {
  RECT work{};
  if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) ClipCursor(&work);
}

void CDvMonitor::OnExitSizeMove() {
  // The pointer is given back to the desktop with the end of the move or size.
  ClipCursor(nullptr);
}

void CDvMonitor::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bICUMode) {
    CPoint screen = point;
    ClientToScreen(&screen);
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  }
  CFrameWnd::OnLButtonDown(nFlags, point);
}

void CDvMonitor::OnClose() {
  SaveState();
  ShowVideoMon(FALSE);
  DWORD recipients = BSM_APPLICATIONS;
  BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, ClosingMessage(), 0, 0);
}

void CDvMonitor::OnMonitorProperties() {
  ShowLiveProperties(this, VideolinkLoadString(kDecompressedText), m_video, m_dFrameRate, true);
}

void CDvMonitor::OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
