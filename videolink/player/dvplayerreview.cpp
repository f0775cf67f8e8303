#include "videolink/player/dvplayerreview.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "bedrock/worktools/worktools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/base/sync.h"
#include "platform/base/winprocess.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvpropertiesdlg.h"
#include "videolink/player/dvsrcfltlookback.h"
#include "videolink/player/videolinkmodule.h"

IMPLEMENT_DYNAMIC(CDvPlayerReview, CFrameWnd)

namespace {

const char kSection[] = "DvPlayerReviewSettings";
const char kToolsKey[] = "ToolsToView";
const char kSizeKey[] = "SizeToView";
const char kPlacementKey[] = "MainFrame";
const char kBandCountKey[] = "ReBarNbBands";
const char kBandKey[] = "ReBarBand";

// The band fields kept in the settings: style, size, id, ideal size and header size.
const UINT kStoredBandMask = RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE | RBBIM_HEADERSIZE;
static_assert(kStoredBandMask == 0xB41);
const UINT kBandStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP;

const UINT kMenu = 8;
const UINT kZoomToolBar = 7, kTransportToolBar = 8, kSpeedToolBar = 9, kFrameToolBar = 10;
const UINT kTimeBarTemplate = 1, kNameBarTemplate = 2;
const int kNameText = 12;
const UINT kTimeSliderId = 2000;

const UINT ID_VIEW_ALLTOOLS = 32787, ID_VIEW_MINIMALTOOLS = 32788, ID_VIEW_NOTOOLS = 32789;
const UINT ID_VIEW_HALFSIZE = 32791, ID_VIEW_ORIGINALSIZE = 32792, ID_VIEW_DOUBLESIZE = 32793;
const UINT ID_PLAY = 32794, ID_PAUSE = 32795, ID_REWIND = 32796, ID_FORWARD = 32797;
const UINT ID_SPEED_QUARTER = 32798, ID_SPEED_HALF = 32799, ID_SPEED_ONE = 32806, ID_SPEED_TWO = 32800,
           ID_SPEED_FIVE = 32801, ID_SPEED_TEN = 32802;
const UINT ID_FRAME_PREV = 32804, ID_FRAME_NEXT = 32805;
const UINT ID_ZOOM_RESET = 32807, ID_SPEAKER = 32808, ID_HELP_PLAYER = 32809, ID_VIDEO_PROPERTIES = 32810;

const UINT kNoVideoText = 22110;
const UINT kFileNameText = 22104, kKindText = 23567, kSizeText = 23568, kStandardText = 23569, kRateText = 23570;
const UINT kBandTitleTexts[CDvPlayerReview::BAND_COUNT] = {23598, 23599, 23600, 23601, 23602, 0, 0};
const UINT kBrowseSliderTitle = 23602;

const char kHelpTopic[] = "VIDEOLINK_IDD_DVRW";
constexpr const char* kUnit = "DvPlayerReview";

// Playback.
const UINT WM_DVPLAYER_EVENT = WM_USER + 224;
const UINT_PTR kRefreshTimer = 1;
const UINT kRefreshPeriod = 66;  // ms
const int kTimeText = 13;
const UINT kTimeForm = 0x11;  // year-month-day hours:minutes:seconds.milliseconds
const LONGLONG kRemoteFramesLost = 15;
const double kMediaTimeUnits = 10'000'000.0;
const UINT kAudioDeviceText = 23790, kDecoderText = 22105, kVideoRenderText = 22103;

// The filters' names in the graph: the audio renderer and the audio decoder are found again by them.
const char16_t kSplitterName[] = u"Korvanta MPEG Splitter";
const char16_t kVideoDecoderName[] = u"Korvanta MPEG Video Decoder";
const char16_t kAudioNullName[] = u"Elecard Audio Null";
const char16_t kAudioDecoderName[] = u"Moonlight Odio Dekoda";
const char16_t kAudioRendererName[] = u"Default DirectSound Device";
const char16_t kVideoRendererName[] = u"Korvanta Video Renderer";
const char16_t kAviSplitterName[] = u"AVI Splitter";

const char kMpeg2Script[] = "MPEG2LoadRevDec.bat";
const char kMpeg4Script[] = "MPEG4LoadDec.bat";
const DWORD kScriptWait = 10'000;  // ms
const char kVersionKey[] = "Software\\Korvanta Systems\\Version";
const char kVersionValue[] = "Version";
const DWORD kVersionMax = 100;

// A test's own scripts folder instead of the program's "DvControl".
std::string g_scriptFolder;

HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBaseFilter), reinterpret_cast<void**>(filter));
}

template <class T>
void ReleaseInterface(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

void videolink::SetDecoderScriptFolderForTesting(const char* folder) { g_scriptFolder = folder ? folder : ""; }

const char* DvVideoStandard(double framesPerSecond) {
  if (framesPerSecond >= 29) return "NTSC";
  if (framesPerSecond >= 24) return "PAL";
  if (framesPerSecond >= 14) return "NTSC";
  if (framesPerSecond >= 11) return "PAL";
  return "NTSC";
}

BEGIN_MESSAGE_MAP(CDvPlayerReview, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_CLOSE()
  ON_WM_HELPINFO()
  ON_WM_KEYDOWN()
  ON_WM_SETFOCUS()
  ON_COMMAND(ID_VIEW_ALLTOOLS, OnViewAllTools)
  ON_UPDATE_COMMAND_UI(ID_VIEW_ALLTOOLS, OnUpdateViewAllTools)
  ON_COMMAND(ID_VIEW_MINIMALTOOLS, OnViewMinimalTools)
  ON_UPDATE_COMMAND_UI(ID_VIEW_MINIMALTOOLS, OnUpdateViewMinimalTools)
  ON_COMMAND(ID_VIEW_NOTOOLS, OnViewNoTools)
  ON_UPDATE_COMMAND_UI(ID_VIEW_NOTOOLS, OnUpdateViewNoTools)
  ON_COMMAND(ID_VIEW_HALFSIZE, OnViewHalfSize)
  ON_UPDATE_COMMAND_UI(ID_VIEW_HALFSIZE, OnUpdateViewHalfSize)
  ON_COMMAND(ID_VIEW_ORIGINALSIZE, OnViewOriginalSize)
  ON_UPDATE_COMMAND_UI(ID_VIEW_ORIGINALSIZE, OnUpdateViewOriginalSize)
  ON_COMMAND(ID_VIEW_DOUBLESIZE, OnViewDoubleSize)
  ON_UPDATE_COMMAND_UI(ID_VIEW_DOUBLESIZE, OnUpdateViewDoubleSize)
  ON_COMMAND(ID_ZOOM_RESET, OnZoomReset)
  ON_UPDATE_COMMAND_UI(ID_ZOOM_RESET, OnUpdateZoomReset)
  ON_COMMAND(ID_VIDEO_PROPERTIES, OnVideoProperties)
  ON_UPDATE_COMMAND_UI(ID_VIDEO_PROPERTIES, OnUpdateViewProperties)
  ON_COMMAND(ID_HELP_PLAYER, OnHelp)
  ON_WM_TIMER()
  ON_WM_HSCROLL()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_DVPLAYER_EVENT, OnDvPlayerEvent)
  ON_COMMAND(ID_PLAY, OnPlay)
  ON_UPDATE_COMMAND_UI(ID_PLAY, OnUpdatePlay)
  ON_COMMAND(ID_PAUSE, OnPause)
  ON_UPDATE_COMMAND_UI(ID_PAUSE, OnUpdatePause)
  ON_COMMAND(ID_REWIND, OnRewind)
  ON_UPDATE_COMMAND_UI(ID_REWIND, OnUpdateRewind)
  ON_COMMAND(ID_FORWARD, OnForward)
  ON_UPDATE_COMMAND_UI(ID_FORWARD, OnUpdateForward)
  ON_COMMAND(ID_FRAME_PREV, OnFramePrev)
  ON_UPDATE_COMMAND_UI(ID_FRAME_PREV, OnUpdateFramePrev)
  ON_COMMAND(ID_FRAME_NEXT, OnFrameNext)
  ON_UPDATE_COMMAND_UI(ID_FRAME_NEXT, OnUpdateFrameNext)
  ON_COMMAND(ID_SPEED_QUARTER, OnSpeedQuarter)
  ON_COMMAND(ID_SPEED_HALF, OnSpeedHalf)
  ON_COMMAND(ID_SPEED_ONE, OnSpeedOne)
  ON_COMMAND(ID_SPEED_TWO, OnSpeedTwo)
  ON_COMMAND(ID_SPEED_FIVE, OnSpeedFive)
  ON_COMMAND(ID_SPEED_TEN, OnSpeedTen)
  ON_UPDATE_COMMAND_UI(ID_SPEED_QUARTER, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_HALF, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_ONE, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_TWO, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_FIVE, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_TEN, OnUpdateSpeed)
END_MESSAGE_MAP()

CDvPlayerReview::CDvPlayerReview(CWnd* pParent, CString title, CString patientName, BOOL browseMode)
    : m_pOwnerWnd(pParent), m_bBrowseMode(browseMode), m_strPatientName(patientName) {
  const DWORD style = browseMode ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) : WS_OVERLAPPEDWINDOW;
  Create(nullptr, title, style, CRect(0, 0, 360, 300), pParent);
}

CDvPlayerReview::~CDvPlayerReview() {
  ReleaseGraph();
  if (m_bComInitialized) CoUninitialize();
}

void CDvPlayerReview::ReleaseGraph() {
  if (m_pIdx) {
    m_pIdx->Release();
    m_pIdx = nullptr;
  }
  if (m_dwRotCookie) {
    RemoveGraphFromRot(m_dwRotCookie);
    m_dwRotCookie = 0;
  }
  if (m_pMediaEvent) m_pMediaEvent->SetNotifyWindow(0, 0, 0);
  if (m_pVideoWindow) {
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->put_Owner(0);
  }
  ReleaseInterface(m_pVideoWindow);
  ReleaseInterface(m_pMediaSeeking);
  ReleaseInterface(m_pBasicVideo);
  ReleaseInterface(m_pMediaControl);
  ReleaseInterface(m_pMediaEvent);
  ReleaseInterface(m_pSplitter);
  ReleaseInterface(m_pVideoDecoder);
  ReleaseInterface(m_pAudioDecoder);
  ReleaseInterface(m_pAudioNull);
  ReleaseInterface(m_pAudioRenderer);
  ReleaseInterface(m_pVideoRenderer);
  ReleaseInterface(m_pAviSplitter);
  if (m_pSource) {
    m_pSource->CloseFile();
    m_pSource->Release();
    m_pSource = nullptr;
  }
  ReleaseInterface(m_pGraph);
}

BOOL CDvPlayerReview::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  cs.lpszClass = AfxRegisterWndClass(0);
  return TRUE;
}

int CDvPlayerReview::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;

  // A class without background brush: the pane erases nothing over what the frame paints in it.
  if (!m_wndVideoPane.Create(AfxRegisterWndClass(0), nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0),
                             this, AFX_IDW_PANE_FIRST)) {
    return -1;
  }
  m_wndVideoPane.SetParent(this);

  if (!m_wndReBar.Create(this, RBS_BANDBORDERS,
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM, AFX_IDW_REBAR)) {
    return -1;
  }

  if (m_menu.LoadMenu(kMenu)) {
    if (m_bBrowseMode) {
      const UINT removed[] = {ID_SPEED_QUARTER, ID_SPEED_HALF, ID_SPEED_ONE, ID_SPEED_TWO, ID_SPEED_FIVE,
                              ID_SPEED_TEN,     ID_ZOOM_RESET, ID_FRAME_PREV, ID_FRAME_NEXT, ID_HELP_PLAYER};
      for (UINT id : removed) m_menu.DeleteMenu(id, MF_BYCOMMAND);
    }
    m_menu.DeleteMenu(ID_SPEAKER, MF_BYCOMMAND);
    SetMenu(&m_menu);
  }

  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP;
  if (!m_wndTransportBar.CreateEx(this, TBSTYLE_FLAT, barStyle) || !m_wndTransportBar.LoadToolBar(kTransportToolBar)) {
    return -1;
  }
  m_wndTransportBar.SetButtons(nullptr, 4);
  m_wndTransportBar.SetButtonInfo(0, ID_PLAY, TBBS_GROUP, 0);
  m_wndTransportBar.SetButtonInfo(1, ID_PAUSE, TBBS_GROUP, 1);
  m_wndTransportBar.SetButtonInfo(2, ID_REWIND, TBBS_BUTTON, 2);
  m_wndTransportBar.SetButtonInfo(3, ID_FORWARD, TBBS_BUTTON, 3);

  if (!m_bBrowseMode) {
    if (!m_wndSpeedBar.CreateEx(this, TBSTYLE_FLAT, barStyle) || !m_wndSpeedBar.LoadToolBar(kSpeedToolBar)) return -1;
    const UINT speeds[] = {ID_SPEED_QUARTER, ID_SPEED_HALF, ID_SPEED_ONE, ID_SPEED_TWO, ID_SPEED_FIVE, ID_SPEED_TEN};
    m_wndSpeedBar.SetButtons(nullptr, 6);
    for (int i = 0; i < 6; ++i) m_wndSpeedBar.SetButtonInfo(i, speeds[i], TBBS_CHECKBOX, i);

    if (!m_wndFrameBar.CreateEx(this, TBSTYLE_FLAT, barStyle) || !m_wndFrameBar.LoadToolBar(kFrameToolBar)) return -1;
    m_wndFrameBar.SetButtons(nullptr, 2);
    m_wndFrameBar.SetButtonInfo(0, ID_FRAME_PREV, TBBS_BUTTON, 0);
    m_wndFrameBar.SetButtonInfo(1, ID_FRAME_NEXT, TBBS_BUTTON, 1);

    if (!m_wndZoomBar.CreateEx(this, TBSTYLE_FLAT, barStyle) || !m_wndZoomBar.LoadToolBar(kZoomToolBar)) return -1;
    m_wndZoomBar.SetButtons(nullptr, 1);
    m_wndZoomBar.SetButtonInfo(0, ID_ZOOM_RESET, TBBS_BUTTON, 0);
  }

  m_wndTimeSlider.Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, CRect(0, 0, 100, 25), this, kTimeSliderId);

  if (!m_bBrowseMode) {
    m_wndNameBar.Create(this, kNameBarTemplate, 0, 0);
    m_wndTimeBar.Create(this, kTimeBarTemplate, 0, 0);
  }

  m_pBandWnd[0] = &m_wndTransportBar;
  m_strBandTitle[0] = VideolinkLoadString(kBandTitleTexts[0]);
  if (m_bBrowseMode) {
    m_pBandWnd[1] = &m_wndTimeSlider;
    m_strBandTitle[1] = VideolinkLoadString(kBrowseSliderTitle);
  } else {
    CWnd* const windows[BAND_COUNT] = {&m_wndTransportBar, &m_wndSpeedBar, &m_wndFrameBar, &m_wndZoomBar,
                                       &m_wndTimeSlider,   &m_wndNameBar,  &m_wndTimeBar};
    for (int i = 0; i < BAND_COUNT; ++i) {
      m_pBandWnd[i] = windows[i];
      m_strBandTitle[i] = kBandTitleTexts[i] ? VideolinkLoadString(kBandTitleTexts[i]) : CString();
    }
  }
  const int bands = m_bBrowseMode ? BROWSE_BAND_COUNT : BAND_COUNT;
  for (int i = 0; i < BAND_COUNT; ++i) m_nBandOrder[i] = i;
  if (!LoadState()) {
    for (int i = 0; i < bands; ++i) AddBand(i);
    SetInitialBandsID();
  }

  SetPatientName(m_strPatientName);
  return 0;
}

void CDvPlayerReview::AddBand(int id) {
  m_wndReBar.AddBar(m_pBandWnd[id], m_strBandTitle[id], nullptr, kBandStyle);
}

void CDvPlayerReview::SetInitialBandsID() {
  CReBarCtrl& bands = m_wndReBar.GetReBarCtrl();
  const UINT count = bands.GetBandCount();
  for (UINT i = 0; i < count; ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_ID;
    info.wID = i;
    bands.SetBandInfo(i, &info);
  }
}

CString CDvPlayerReview::SettingsFile() const { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

BOOL CDvPlayerReview::LoadState() {
  const CString file = SettingsFile();
  const int count = static_cast<int>(GetPrivateProfileInt(kSection, kBandCountKey, 0, file));
  m_nSizeMode = static_cast<int>(GetPrivateProfileInt(kSection, kSizeKey, SIZE_ORIGINAL, file));
  const int bands = m_bBrowseMode ? BROWSE_BAND_COUNT : BAND_COUNT;
  // A count the layout cannot hold is damage, not a layout.
  if (count <= 0 || count == 3 || count > bands) return FALSE;

  bool placed[BAND_COUNT] = {};
  CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
  for (int i = 0; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%i", kBandKey, i);
    BYTE* bytes = nullptr;
    UINT length = 0;
    if (!GetPrivateProfileBinary(kSection, key, &bytes, &length, file)) continue;
    REBARBANDINFO info{};
    const bool whole = length == sizeof info;
    if (whole) std::memcpy(&info, bytes, sizeof info);
    delete[] bytes;
    if (!whole) continue;
    const int id = static_cast<int>(info.wID);
    if (info.wID >= static_cast<UINT>(bands) || placed[id]) continue;
    placed[id] = true;
    const UINT position = rebar.GetBandCount();
    m_nBandOrder[position] = id;
    AddBand(id);
    rebar.SetBandInfo(position, &info);
  }
  // Bands the settings lost are put after the others, so that every bar has its place.
  for (int id = 0; id < bands; ++id) {
    if (placed[id]) continue;
    const UINT position = rebar.GetBandCount();
    m_nBandOrder[position] = id;
    AddBand(id);
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_ID;
    info.wID = static_cast<UINT>(id);
    rebar.SetBandInfo(position, &info);
  }
  return TRUE;
}

void CDvPlayerReview::SaveState() {
  const CString file = SettingsFile();
  CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
  const UINT count = rebar.GetBandCount();
  for (UINT i = 0; i < count; ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = kStoredBandMask;
    rebar.GetBandInfo(i, &info);
    char key[32];
    std::snprintf(key, sizeof key, "%s%i", kBandKey, static_cast<int>(i));
    WritePrivateProfileBinary(kSection, key, reinterpret_cast<const BYTE*>(&info), sizeof info, file);
  }
  WritePrivateProfileInt(kSection, kBandCountKey, static_cast<int>(count), file);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ::GetWindowPlacement(m_hWnd, &placement);
  WritePrivateProfileBinary(kSection, kPlacementKey, reinterpret_cast<const BYTE*>(&placement), sizeof placement,
                            file);
  WritePrivateProfileInt(kSection, kSizeKey, m_nSizeMode, file);
  WritePrivateProfileInt(kSection, kToolsKey, m_nToolsMode, file);
}

void CDvPlayerReview::PrepareVideoWindow() {
  if (!m_pVideoWindow) return;
  m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(m_wndVideoPane.m_hWnd));
  m_pVideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(m_hWnd));
  m_pVideoWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
}

void CDvPlayerReview::ShowPlayer() {
  const CString file = SettingsFile();
  const int toolsMode = static_cast<int>(GetPrivateProfileInt(kSection, kToolsKey, TOOLS_ALL, file));
  if (toolsMode == TOOLS_ALL || toolsMode == TOOLS_MINIMAL || toolsMode == TOOLS_NONE) SetToolsMode(toolsMode);
  LONG width = 0, height = 0;
  if (m_pBasicVideo && SUCCEEDED(m_pBasicVideo->GetVideoSize(&width, &height)) && height > 0) {
    m_nVideoWidth = width;
    m_nVideoHeight = height;
    m_dAspectRatio = static_cast<double>(width) / height;
  }

  BYTE* bytes = nullptr;
  UINT length = 0;
  WINDOWPLACEMENT placement{};
  // Only a whole placement record is taken.
  bool stored = GetPrivateProfileBinary(kSection, kPlacementKey, &bytes, &length, file) && length == sizeof placement;
  if (stored) std::memcpy(&placement, bytes, sizeof placement);
  delete[] bytes;
  if (stored) {
    if (!MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONULL)) {
      CRect normal(placement.rcNormalPosition);
      normal.MoveToXY(10, 10);
      placement.rcNormalPosition = normal;
    }
    placement.flags = WPF_SETMINPOSITION;
    ::SetWindowPlacement(m_hWnd, &placement);
  } else {
    AdjustWinSize(m_nSizeMode);
  }
  ShowWindow(SW_SHOW);
}

int CDvPlayerReview::ReBarHeight() const {
  CRect rect;
  m_wndReBar.GetWindowRect(&rect);
  return rect.Height();
}

void CDvPlayerReview::AdjustWinSize(int sizeMode) {
  // Until a graph gives the native size there is no size to take (the window is hidden then).
  if (sizeMode != SIZE_FREE && (m_nVideoWidth <= 0 || m_nVideoHeight <= 0)) {
    m_nSizeMode = sizeMode;
    return;
  }
  int width = m_nVideoWidth, height = m_nVideoHeight;
  if (sizeMode == SIZE_HALF) {
    width /= 2;
    height /= 2;
  } else if (sizeMode == SIZE_DOUBLE) {
    width *= 2;
    height *= 2;
  }
  const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  // Twice: the second pass starts from the layout the first one left.
  for (int pass = 0; pass < 2; ++pass) {
    CRect rect;
    int extraX = 0, extraY = 0;
    if (sizeMode != SIZE_FREE) {
      // The pane is made 2 x SM_CXFRAME smaller each way, which the frame adds back around it.
      m_wndVideoPane.MoveWindow(0, 0, width - 2 * frameX, height - 2 * frameX);
      m_wndVideoPane.GetWindowRect(&rect);
      extraX = 2 * frameX;
      extraY = 2 * frameY;
    } else {
      // A free size keeps the picture's area as it is.
      m_wndVideoPane.GetClientRect(&rect);
      m_wndVideoPane.ClientToScreen(&rect);
    }
    AdjustWindowRect(&rect, GetStyle(), TRUE);
    const int frameHeight = rect.Height() + extraY + (m_nToolsMode != TOOLS_NONE ? ReBarHeight() : 0);
    const int frameWidth = rect.Width() + extraX;
    SetWindowPos(nullptr, 0, 0, frameWidth, frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RecalcLayout();
  }
  m_nSizeMode = sizeMode;
}

void CDvPlayerReview::RecalcLayout(BOOL bNotify) {
  CFrameWnd::RecalcLayout(bNotify);
  // The picture's area is the pane's client area: its border lies outside the place the layout gives it.
  if (!m_wndVideoPane.m_hWnd) return;
  CRect window, client;
  m_wndVideoPane.GetWindowRect(&window);
  ScreenToClient(&window);
  m_wndVideoPane.GetClientRect(&client);
  CPoint origin(0, 0);
  m_wndVideoPane.ClientToScreen(&origin);
  ScreenToClient(&origin);
  // The place given is the client area; the frame of the pane goes around it.
  const CRect place = window;
  window.left = place.left - (origin.x - place.left);
  window.top = place.top - (origin.y - place.top);
  window.right = place.right + (place.Width() - client.Width() - (origin.x - place.left));
  window.bottom = place.bottom + (place.Height() - client.Height() - (origin.y - place.top));
  m_wndVideoPane.MoveWindow(&window);
}

void CDvPlayerReview::ShowBar(CControlBar& bar, BOOL show) {
  if (bar.m_hWnd) ShowControlBar(&bar, show, FALSE);
}

void CDvPlayerReview::SetPatientName(CString name) {
  if (m_bBrowseMode) return;
  m_strPatientName = name;
  if (name.IsEmpty()) {
    ShowBar(m_wndNameBar, FALSE);
  } else {
    if (m_wndNameBar.m_hWnd) m_wndNameBar.SetDlgItemText(kNameText, name);
    if (m_nToolsMode == TOOLS_ALL) ShowBar(m_wndNameBar, TRUE);
  }
  RecalcLayout();
}

BOOL CDvPlayerReview::IsRenderWinVisible() {
  LONG visible = OAFALSE;
  return m_pVideoWindow && SUCCEEDED(m_pVideoWindow->get_Visible(&visible)) && visible == OATRUE;
}

void CDvPlayerReview::SetToolsMode(int toolsMode) {
  ShowBar(m_wndReBar, toolsMode != TOOLS_NONE);
  // "No tools" hides the rebar as a whole; its bars keep their state for the next mode.
  if (toolsMode != TOOLS_NONE && !m_bBrowseMode) {
    const BOOL all = toolsMode == TOOLS_ALL;
    ShowBar(m_wndSpeedBar, all);
    ShowBar(m_wndFrameBar, all);
    ShowBar(m_wndNameBar, all && !m_strPatientName.IsEmpty());
    ShowBar(m_wndTimeBar, all);
    ShowBar(m_wndZoomBar, TRUE);
  }
  m_nToolsMode = toolsMode;
  AdjustWinSize(m_nSizeMode);
}

void CDvPlayerReview::OnViewAllTools() { SetToolsMode(TOOLS_ALL); }
void CDvPlayerReview::OnViewMinimalTools() { SetToolsMode(TOOLS_MINIMAL); }
void CDvPlayerReview::OnViewNoTools() { SetToolsMode(TOOLS_NONE); }

void CDvPlayerReview::OnUpdateViewAllTools(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nToolsMode == TOOLS_ALL); }
void CDvPlayerReview::OnUpdateViewMinimalTools(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nToolsMode == TOOLS_MINIMAL); }
void CDvPlayerReview::OnUpdateViewNoTools(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nToolsMode == TOOLS_NONE); }

void CDvPlayerReview::OnViewHalfSize() { AdjustWinSize(SIZE_HALF); }
void CDvPlayerReview::OnViewOriginalSize() { AdjustWinSize(SIZE_ORIGINAL); }
void CDvPlayerReview::OnViewDoubleSize() { AdjustWinSize(SIZE_DOUBLE); }
void CDvPlayerReview::OnUpdateViewHalfSize(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nSizeMode == SIZE_HALF); }
void CDvPlayerReview::OnUpdateViewOriginalSize(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nSizeMode == SIZE_ORIGINAL); }
void CDvPlayerReview::OnUpdateViewDoubleSize(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nSizeMode == SIZE_DOUBLE); }

void CDvPlayerReview::OnZoomReset() {
  m_bZoomed = FALSE;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CDvPlayerReview::OnUpdateZoomReset(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bZoomed); }

void CDvPlayerReview::OnVideoProperties() {
  if (!m_pIdx) return;
  CString names, values, line;
  names += VideolinkLoadString(kFileNameText) + "\n";
  values += m_pIdx->GetVideoFileName(m_nCurrentFile) + "\n";
  names += VideolinkLoadString(kKindText) + "\n";
  const int kind = m_pIdx->GetVideoKind();
  line.Format("MPEG-%d\n", kind == DVKIND_MPEG4 ? 4 : kind == DVKIND_MPEG2 ? 2 : 1);
  values += line;
  names += VideolinkLoadString(kSizeText) + "\n";
  line.Format("%i x %i\n", m_nVideoWidth, m_nVideoHeight);
  values += line;
  const double rate = m_pIdx->GetFrameRate();
  names += VideolinkLoadString(kStandardText) + "\n";
  values += CString(DvVideoStandard(rate)) + "\n";
  names += VideolinkLoadString(kRateText) + "\n";
  line.Format("%.2f Fps\n", rate);
  values += line;
  CDvPropertiesDlg dialog(names, values, this);
  dialog.DoModal();
}

void CDvPlayerReview::OnUpdateViewProperties(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CDvPlayerReview::OnHelp() { HelpFunction(nullptr, kHelpTopic); }

BOOL CDvPlayerReview::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, kHelpTopic);
  return TRUE;
}

void CDvPlayerReview::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_INSERT) {
    // The player acts on no other key; F1 still asks for help.
    CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  if (m_pOwnerWnd && ::IsWindow(m_pOwnerWnd->m_hWnd)) {
    m_pOwnerWnd->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
  }
}

void CDvPlayerReview::OnSetFocus(CWnd*) {}

void CDvPlayerReview::OnPaint() {
  CRect client;
  m_wndVideoPane.GetClientRect(&client);
  const int cw = client.Width(), ch = client.Height();
  // Before a graph gives the native size there is nothing to compare with.
  if (m_nVideoWidth > 0 && m_nVideoHeight > 0) {
    if (cw == m_nVideoWidth && ch == m_nVideoHeight) {
      m_nSizeMode = SIZE_ORIGINAL;
    } else if (cw == m_nVideoWidth / 2 && ch == m_nVideoHeight / 2) {
      m_nSizeMode = SIZE_HALF;
    } else if (cw == m_nVideoWidth * 2 && ch == m_nVideoHeight * 2) {
      m_nSizeMode = SIZE_DOUBLE;
    } else {
      m_nSizeMode = SIZE_FREE;
    }
  }
  if (!m_bZoomed && m_pVideoWindow && m_dAspectRatio > 0) {
    double left = 0, top = 0, width, height;
    if (cw < ch * m_dAspectRatio) {
      width = cw;
      height = cw / m_dAspectRatio;
      top = (ch - height) / 2;
    } else {
      width = ch * m_dAspectRatio;
      height = ch;
      left = (cw - width) / 2;
    }
    m_pVideoWindow->SetWindowPosition(static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(width),
                                      static_cast<LONG>(height));
  }
  CFrameWnd::OnPaint();
}

BOOL CDvPlayerReview::OnEraseBkgnd(CDC* pDC) {
  if (!m_bDisplayed) return FALSE;
  // The pane has no background of its own and covers what the frame draws beneath it, so the frame paints
  // the picture's area through the pane's context; the pane's client area lies at the frame's client origin.
  CClientDC paneDC(&m_wndVideoPane);
  if (!m_bZoomed) {
    CRect pane;
    m_wndVideoPane.GetClientRect(&pane);
    paneDC.FillRect(&pane, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (m_bNoVideo) {
    CRect rect;
    GetClientRect(&rect);
    rect.left += 2;
    rect.top += 2;
    rect.right -= 2;
    rect.bottom -= m_nToolsMode == TOOLS_NONE ? 2 : ReBarHeight() + 2;
    CPoint centre = rect.CenterPoint();
    ClientToScreen(&centre);
    m_wndVideoPane.ScreenToClient(&centre);
    const int oldMode = paneDC.SetBkMode(TRANSPARENT);
    paneDC.SetTextColor(RGB(255, 255, 255));
    const UINT oldAlign = paneDC.SetTextAlign(TA_CENTER | TA_BASELINE);
    paneDC.TextOut(centre.x, centre.y, VideolinkLoadString(kNoVideoText));
    paneDC.SetBkMode(oldMode);
    paneDC.SetTextAlign(oldAlign);
  }
  return CFrameWnd::OnEraseBkgnd(pDC);
}

void CDvPlayerReview::OnSize(UINT nType, int cx, int cy) {
  m_bZoomed = FALSE;
  CFrameWnd::OnSize(nType, cx, cy);
}

void CDvPlayerReview::OnMove(int x, int y) {
  m_wndVideoPane.Invalidate();
  CFrameWnd::OnMove(x, y);
}

void CDvPlayerReview::OnRButtonDown(UINT, CPoint point) {
  if (m_bBrowseMode || !IsRenderWinVisible()) return;
  LONG left = 0, top = 0, width = 0, height = 0;
  if (FAILED(m_pVideoWindow->GetWindowPosition(&left, &top, &width, &height))) return;
  m_bZoomed = TRUE;
  CRect pane;
  m_wndVideoPane.GetClientRect(&pane);
  m_pVideoWindow->SetWindowPosition(-point.x, -point.y, width + pane.Width(), height + pane.Height());
}

void CDvPlayerReview::OnMouseMove(UINT nFlags, CPoint point) {
  LONG left = 0, top = 0, width = 0, height = 0;
  if (m_pVideoWindow && SUCCEEDED(m_pVideoWindow->GetWindowPosition(&left, &top, &width, &height)) &&
      CRect(0, 0, width, height).PtInRect(point)) {
    SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  }
  CFrameWnd::OnMouseMove(nFlags, point);
}

void CDvPlayerReview::OnClose() {
  if (m_bDisplayed) {
    m_bDisplayed = FALSE;
    if (m_nTimer) {
      KillTimer(m_nTimer);
      m_nTimer = 0;
    }
    m_bArtificialRate = FALSE;
    m_lArtificialState = 0;
    if (m_pMediaControl) {
      m_pMediaControl->StopWhenReady();
      OAFilterState state;
      m_pMediaControl->GetState(500, &state);
    }
  }
  SaveState();
  CFrameWnd::OnClose();
}

void CDvPlayerReview::PostNcDestroy() {
  if (m_pOwnerWnd && ::IsWindow(m_pOwnerWnd->m_hWnd)) m_pOwnerWnd->SetFocus();
}

// ---- Playback -------------------------------------------------------------------------------------------

BOOL CDvPlayerReview::Initialize(const char* indexPath) {
  if (!indexPath || !*indexPath) return FALSE;
  // A graph of an earlier call goes with its index.
  ReleaseGraph();
  m_pIdx = CDvIdx::Create(indexPath);
  if (!m_pIdx) {
    m_strVideoFolder.Empty();
    return FALSE;
  }
  if (m_pIdx->GetNumFiles() == 0) {
    m_pIdx->Release();
    m_pIdx = nullptr;
    return FALSE;
  }
  char folder[MAX_PATH];
  m_strVideoFolder = ExtractDriveDir(indexPath, folder, sizeof folder) ? folder : "";
  m_nVideoKind = m_pIdx->GetVideoKind();
  m_nCurrentFile = 0;
  m_llCurrentFrame = 0;
  m_llFrameCount = m_pIdx->GetFrameCount();
  if (IsRemoteSession()) m_llFrameCount -= kRemoteFramesLost;
  const double rate = m_pIdx->GetFrameRate();
  if (rate > 0) m_dFramePeriod = 1.0 / rate;

  const BOOL built = m_nVideoKind == DVKIND_MPEG4 ? BuildGraphMPEG4() : BuildFilterGraph() && RenderGraph();
  if (!built) return FALSE;

  StartTimer();
  m_bDisplayed = TRUE;
  m_wndTimeSlider.SetRange(0, static_cast<int>(m_llFrameCount), FALSE);
  m_wndTimeSlider.SetPageSize(static_cast<int>(std::lround(rate)));
  m_wndTimeSlider.SetLineSize(1);
  return TRUE;
}

void CDvPlayerReview::StartTimer() {
  if (!m_nTimer) m_nTimer = SetTimer(kRefreshTimer, kRefreshPeriod, nullptr);
}

LONGLONG CDvPlayerReview::FileFrameToPosition(LONGLONG fileFrame) {
  const LONGLONG stream = m_pIdx->FileFrameToStream(fileFrame, m_nCurrentFile);
  if (m_nVideoKind == DVKIND_MPEG4) return stream;
  return static_cast<LONGLONG>(std::floor(static_cast<double>(stream) / m_pIdx->GetFrameRate() * kMediaTimeUnits + 0.5));
}

LONGLONG CDvPlayerReview::GetFramePos() {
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

void CDvPlayerReview::GotoFramePos(LONGLONG frame, int direction) {
  if (!m_pIdx || !m_pMediaSeeking || frame < 0 || frame >= m_llFrameCount) return;
  // Onto the frame itself (the end of the recording, or a step that did not move) counts as forwards.
  const bool forwards = direction != 0 ? direction > 0 : frame >= m_llCurrentFrame;
  LONGLONG fileFrame = 0, endFrame = -1;
  BOOL hasEnd = FALSE;
  for (;;) {
    int file = m_nCurrentFile;
    const LONGLONG found = m_pIdx->VideoFrameToFileFrame(frame, &file);
    if (found < 0) return;
    fileFrame = found;
    if (file != m_nCurrentFile) {
      m_nCurrentFile = file;
      SwitchVideoFile();
    }
    hasEnd = m_pIdx->GetSectionEndFrame(fileFrame, m_nCurrentFile, &endFrame);
    // The last frame of a section is never shown: it is passed in the direction of travel.
    if (!hasEnd || fileFrame != endFrame) break;
    const LONGLONG moved = forwards ? frame + 1 : frame - 1;
    if (moved >= m_llFrameCount || moved < 0) {
      OnPause();
      break;
    }
    frame = moved;
  }
  if (hasEnd) {
    LONGLONG stop = FileFrameToPosition(endFrame);
    m_pMediaSeeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
  }
  LONGLONG current = FileFrameToPosition(fileFrame);
  m_pMediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  m_llCurrentFrame = frame;

  if (m_bNoVideo) {
    const long state = GetPlayBackState();
    m_bNoVideo = FALSE;
    if (m_bRatePending) {
      m_bRatePending = FALSE;
      SetRate(m_dRate);
    }
    if (m_pVideoWindow) m_pVideoWindow->put_Visible(OATRUE);
    // While the timer plays the rate the graph itself stays paused.
    if (m_pMediaControl && !m_bArtificialRate) {
      m_pMediaControl->Run();
      if (state != State_Running) m_pMediaControl->Pause();
      GraphState();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

long CDvPlayerReview::GraphState() {
  if (!m_pMediaControl) return State_Stopped;
  OAFilterState state = State_Stopped;
  // A graph that is still changing state is asked again (for ten seconds at most).
  for (int i = 0; i < 20; ++i) {
    if (m_pMediaControl->GetState(500, &state) != VFW_S_STATE_INTERMEDIATE) break;
  }
  return state;
}

long CDvPlayerReview::GetPlayBackState() { return m_bArtificialRate ? m_lArtificialState : GraphState(); }

CSDateTime CDvPlayerReview::GetTickCount() {
  if (!m_pIdx) return CSDateTime();
  const LONGLONG frame = GetFramePos();
  if (m_bNoVideo) return m_timeNoVideo;
  return m_pIdx->FrameToTime(frame);
}

BOOL CDvPlayerReview::Seek(CSDateTime time) {
  if (!m_bDisplayed) return FALSE;
  if (!m_pIdx) {
    KVT_ASSERT(FALSE, kUnit);
    return FALSE;
  }
  if (m_pIdx->IsTimeInVideo(time)) {
    const LONGLONG frame = m_pIdx->TimeToFrame(time);
    if (frame != -1) {
      GotoFramePos(frame);
      return TRUE;
    }
  }
  if (m_bNoVideo) return TRUE;

  // Parked on the boundary nearest in the direction of travel: going backwards the begin of the next
  // section, going forwards the end of the one before.
  const CSDateTime current = m_pIdx->FrameToTime(GetFramePos());
  CSDateTime park = time;
  // A section's end is its last frame, which is never shown: parked on an end, the player steps back into
  // the section that ends there; parked on a begin, it stays in the section that begins there.
  int direction = 0;
  if (time < current) {
    if (m_pIdx->GetNextSectionBegin(time, &park)) {
      direction = 1;
    } else if (m_pIdx->GetPrevSectionEnd(time, &park)) {
      direction = -1;
    }
  } else {
    if (m_pIdx->GetPrevSectionEnd(time, &park)) {
      direction = -1;
    } else if (m_pIdx->GetNextSectionBegin(time, &park)) {
      direction = 1;
    }
  }
  GotoFramePos(m_pIdx->TimeToFrame(park), direction);
  m_bNoVideo = TRUE;
  m_timeNoVideo = time;
  if (m_pVideoWindow) m_pVideoWindow->put_Visible(OAFALSE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

BOOL CDvPlayerReview::Play() {
  OnPlay();
  m_bTracking = FALSE;
  return TRUE;
}

BOOL CDvPlayerReview::Pause() {
  OnPause();
  return TRUE;
}

void CDvPlayerReview::RefreshTime(CSDateTime time) {
  if (m_bBrowseMode || !m_bDisplayed) return;
  m_timeLastShown = time;
  if (m_wndTimeBar.m_hWnd) m_wndTimeBar.SetDlgItemText(kTimeText, time.AsString(kTimeForm));
}

void CDvPlayerReview::OnPlay() {
  if (GetPlayBackState() == State_Running) return;
  if (m_bNoVideo) {
    m_bNoVideo = FALSE;
    if (m_bRatePending) {
      m_bRatePending = FALSE;
      SetRate(m_dRate);
    }
    if (m_pVideoWindow) m_pVideoWindow->put_Visible(OATRUE);
    if (m_pMediaControl) {
      m_pMediaControl->Run();
      GraphState();
      m_pMediaControl->Stop();
      GraphState();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  if (GetFramePos() >= m_llFrameCount - 1) return;
  if (m_bArtificialRate) {
    m_lArtificialState = State_Running;
  } else if (m_pMediaControl) {
    m_pMediaControl->Run();
    GraphState();
  }
}

void CDvPlayerReview::OnPause() {
  if (GetPlayBackState() == State_Paused) return;
  if (m_bArtificialRate) {
    m_lArtificialState = State_Paused;
  } else if (m_pMediaControl) {
    m_pMediaControl->Pause();
    GraphState();
  }
}

void CDvPlayerReview::RestorePlayState(long state) {
  if (state == State_Running) {
    OnPlay();
  } else if (state == State_Paused) {
    OnPause();
  }
}

void CDvPlayerReview::UpdateSlider() {
  if (!m_wndTimeSlider.m_hWnd || m_llCurrentFrame < 0 || m_llCurrentFrame > m_llFrameCount - 1) return;
  const int frame = static_cast<int>(m_llCurrentFrame);
  if (m_wndTimeSlider.GetPos() != frame) m_wndTimeSlider.SetPos(frame);
}

void CDvPlayerReview::OnRewind() {
  OnPlay();
  GotoFramePos(0);
  OnPlay();
  OnPause();
  GotoFramePos(0);
  UpdateSlider();
}

void CDvPlayerReview::OnForward() {
  const LONGLONG last = m_llFrameCount - 1;
  OnPlay();
  GotoFramePos(last);
  OnPlay();
  OnPause();
  GotoFramePos(last);
  UpdateSlider();
}

void CDvPlayerReview::OnFramePrev() {
  GotoFramePos(GetFramePos() - 1);
  m_bTracking = FALSE;
}

void CDvPlayerReview::OnFrameNext() {
  GotoFramePos(GetFramePos() + 1);
  m_bTracking = FALSE;
}

void CDvPlayerReview::OnUpdatePlay(CCmdUI* pCmdUI) {
  if (m_llCurrentFrame >= m_llFrameCount - 1) {
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(FALSE);
    return;
  }
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(GetPlayBackState() == State_Running);
}

void CDvPlayerReview::OnUpdatePause(CCmdUI* pCmdUI) {
  if (GetPlayBackState() != State_Paused) {
    pCmdUI->SetCheck(FALSE);
    pCmdUI->Enable(TRUE);
    return;
  }
  const bool atEnd = m_llCurrentFrame >= m_llFrameCount - 1 || m_llCurrentFrame == -1;
  pCmdUI->SetCheck(!atEnd);
  pCmdUI->Enable(!atEnd);
}

void CDvPlayerReview::OnUpdateRewind(CCmdUI* pCmdUI) { pCmdUI->Enable(m_llCurrentFrame > 0); }
void CDvPlayerReview::OnUpdateFramePrev(CCmdUI* pCmdUI) { pCmdUI->Enable(m_llCurrentFrame > 0); }
void CDvPlayerReview::OnUpdateForward(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_llCurrentFrame < m_llFrameCount - 1 && m_llCurrentFrame != -1);
}
void CDvPlayerReview::OnUpdateFrameNext(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_llCurrentFrame < m_llFrameCount - 1 && m_llCurrentFrame != -1);
}

namespace {
struct RateCommand {
  UINT id;
  double rate;
};
const RateCommand kRates[] = {{ID_SPEED_QUARTER, 0.25}, {ID_SPEED_HALF, 0.5}, {ID_SPEED_ONE, 1.0},
                              {ID_SPEED_TWO, 2.0},      {ID_SPEED_FIVE, 4.0}, {ID_SPEED_TEN, 8.0}};
}  // namespace

void CDvPlayerReview::ChooseRate(double rate) { SetRate(m_dRate == rate ? 1.0 : rate); }
void CDvPlayerReview::OnSpeedQuarter() { ChooseRate(0.25); }
void CDvPlayerReview::OnSpeedHalf() { ChooseRate(0.5); }
void CDvPlayerReview::OnSpeedOne() { SetRate(1.0); }
void CDvPlayerReview::OnSpeedTwo() { ChooseRate(2.0); }
void CDvPlayerReview::OnSpeedFive() { ChooseRate(4.0); }
void CDvPlayerReview::OnSpeedTen() { ChooseRate(8.0); }

void CDvPlayerReview::OnUpdateSpeed(CCmdUI* pCmdUI) {
  for (const RateCommand& command : kRates) {
    if (command.id == pCmdUI->m_nID) pCmdUI->SetCheck(m_dRate == command.rate);
  }
  pCmdUI->Enable(TRUE);
}

BOOL CDvPlayerReview::SetRate(double rate) {
  if (!m_bDisplayed) return FALSE;
  const long state = GetPlayBackState();
  const bool remote = IsRemoteSession() != 0;
  if ((m_nVideoKind != DVKIND_MPEG4 && remote && rate != 1.0) || (m_nVideoKind == DVKIND_MPEG4 && rate > 2.0)) {
    return SetArtificialRate(rate);
  }
  if (!remote) {
    if (m_nVideoKind == DVKIND_MPEG1) {
      // Above twice the speed the sound is left out.
      if (rate > 2.0) {
        RemoveAudioRenderFlt();
      } else {
        InsertAudioRenderFlt();
      }
    } else if (m_nVideoKind == DVKIND_MPEG2 && rate != 1.0) {
      return SetArtificialRate(rate);
    }
  }
  m_bArtificialRate = FALSE;
  m_dRate = rate;
  if (m_bNoVideo) {
    m_bRatePending = TRUE;
    return TRUE;
  }
  if (m_pMediaSeeking) m_pMediaSeeking->SetRate(rate);
  RestorePlayState(state);
  GraphState();
  return TRUE;
}

BOOL CDvPlayerReview::SetArtificialRate(double rate) {
  const double period = m_dFramePeriod;
  m_dArtificialStep = ((2 * period + (kRefreshPeriod - 1000 * period) / 1000 + 0.015151515151515152) * rate) / period;
  m_dRate = rate;
  if (!m_bArtificialRate) {
    const long state = GetPlayBackState();
    OnPause();
    m_bArtificialRate = TRUE;
    m_lArtificialState = State_Paused;
    if (state == State_Running) OnPlay();
  }
  return FALSE;
}

void CDvPlayerReview::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kRefreshTimer) {
    CFrameWnd::OnTimer(nIDEvent);
    return;
  }
  const LONGLONG last = m_llFrameCount - 1;
  const LONGLONG frame = GetFramePos();
  const long state = GetPlayBackState();
  if (state == State_Running && frame >= last) {
    OnPause();
    GotoFramePos(last);
  } else if (m_bArtificialRate && state == State_Running) {
    const LONGLONG next = frame + std::llround(m_dArtificialStep);
    if (next >= last) {
      OnPause();
      GotoFramePos(last);
    } else {
      GotoFramePos(next);
    }
  }
  if (!m_bTracking) UpdateSlider();
  m_wndTransportBar.OnUpdateCmdUI(this, FALSE);
  if (m_wndFrameBar.m_hWnd) m_wndFrameBar.OnUpdateCmdUI(this, FALSE);
}

void CDvPlayerReview::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!pScrollBar || pScrollBar->m_hWnd != m_wndTimeSlider.m_hWnd) {
    CFrameWnd::OnHScroll(nSBCode, nPos, pScrollBar);
    return;
  }
  if (nSBCode == SB_THUMBPOSITION) return;
  if (!m_bTracking) {
    m_bTracking = TRUE;
    OnPause();
  }
  GotoFramePos(m_wndTimeSlider.GetPos());
  if (nSBCode == SB_ENDSCROLL) m_bTracking = FALSE;
}

void CDvPlayerReview::OnLButtonDown(UINT nFlags, CPoint point) {
  const long state = GetPlayBackState();
  if (state == State_Paused) {
    OnPlay();
  } else if (state == State_Running) {
    OnPause();
  }
  CFrameWnd::OnLButtonDown(nFlags, point);
}

LRESULT CDvPlayerReview::OnDvPlayerEvent(WPARAM, LPARAM) {
  if (!m_bDisplayed || !m_pMediaEvent) return 0;
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (m_pMediaEvent && m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) {
    m_pMediaEvent->FreeEventParams(code, param1, param2);
    if (code != EC_COMPLETE) continue;
    const LONGLONG frame = GetFramePos();
    if (frame >= m_llFrameCount - 1 || frame == -1) {
      OnPause();
      continue;
    }
    // The end of a section or of a file: on into the next one. An MPEG-1/2 graph is stopped and run
    // again, from the new position: run at the stop position, it would complete once more.
    const bool restart = m_nVideoKind != DVKIND_MPEG4 && m_pMediaControl;
    if (restart) m_pMediaControl->Stop();
    GotoFramePos(frame + 1);
    if (restart) {
      m_pMediaControl->Run();
      GraphState();
    }
  }
  return 0;
}

// ---- Filter graphs --------------------------------------------------------------------------------------

void CDvPlayerReview::OwnerMessage(UINT textId) {
  const CString text = VideolinkLoadString(textId);
  if (m_pOwnerWnd && ::IsWindow(m_pOwnerWnd->m_hWnd)) {
    m_pOwnerWnd->MessageBox(text, nullptr, MB_OK);
  } else {
    AfxMessageBox(text, MB_OK);
  }
}

CString CDvPlayerReview::VideoFilePath() const {
  return m_strVideoFolder + (m_pIdx ? m_pIdx->GetVideoFileName(m_nCurrentFile) : CString());
}

BOOL CDvPlayerReview::RunDecoderScript(const char* script) {
  const CString folder = g_scriptFolder.empty() ? CString(KvtGetDvControlFolderPath()) : CString(g_scriptFolder.c_str());
  DWORD attributes = 0;
  // The script starts in its folder; the process's own current folder stays as it is.
  const bool exists = KvtGetFileAttributes(folder + ".", &attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!exists) AfxMessageBox("Failed to do _chdir!", MB_OK);
  const CString path = folder + script;
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcess(path, nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                     exists ? static_cast<LPCSTR>(folder) : nullptr, &startup, &process)) {
    return FALSE;
  }
  WaitForSingleObject(process.hProcess, kScriptWait);
  DWORD exitCode = STILL_ACTIVE;
  while (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode == STILL_ACTIVE) {
    WaitForSingleObject(process.hProcess, kScriptWait);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return TRUE;
}

BOOL CDvPlayerReview::CreateGraph() {
  return SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGraphBuilder),
                                    reinterpret_cast<void**>(&m_pGraph)));
}

BOOL CDvPlayerReview::QueryGraphInterfaces() {
  if (FAILED(m_pGraph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&m_pMediaControl))) ||
      FAILED(m_pGraph->QueryInterface(__uuidof(IVideoWindow), reinterpret_cast<void**>(&m_pVideoWindow))) ||
      FAILED(m_pGraph->QueryInterface(__uuidof(IMediaSeeking), reinterpret_cast<void**>(&m_pMediaSeeking))) ||
      FAILED(m_pGraph->QueryInterface(__uuidof(IBasicVideo), reinterpret_cast<void**>(&m_pBasicVideo))) ||
      FAILED(m_pGraph->QueryInterface(__uuidof(IMediaEventEx), reinterpret_cast<void**>(&m_pMediaEvent)))) {
    return FALSE;
  }
  m_pMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hWnd), WM_DVPLAYER_EVENT, 0);
  return TRUE;
}

BOOL CDvPlayerReview::BuildFilterGraph() {
  if (!RunDecoderScript(kMpeg2Script)) {
    AfxMessageBox("Failed to CreateProcess MPEG2LoadRevDec.bat!", MB_OK);
    return FALSE;
  }
  if (!CreateGraph()) return FALSE;
  if (m_nVideoKind == DVKIND_MPEG2) {
    if (FAILED(CreateFilter(CLSID_MPEG2Splitter, &m_pSplitter)) ||
        FAILED(CreateFilter(CLSID_MPEG2VideoDecoder, &m_pVideoDecoder)) ||
        FAILED(CreateFilter(CLSID_MPEG2AudioNull, &m_pAudioNull))) {
      return FALSE;
    }
  } else if (FAILED(CreateFilter(CLSID_MPEG1Splitter, &m_pSplitter)) ||
             FAILED(CreateFilter(CLSID_CMpegVideoCodec, &m_pVideoDecoder))) {
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_MPEGAudioDecoder, &m_pAudioDecoder)) ||
      FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer)) ||
      FAILED(CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer))) {
    return FALSE;
  }
  return QueryGraphInterfaces();
}

BOOL CDvPlayerReview::RenderGraph() {
  auto add = [this](IBaseFilter* filter, const char16_t* name, const char* failure) {
    if (SUCCEEDED(m_pGraph->AddFilter(filter, name))) return true;
    AfxMessageBox(failure, MB_OK);
    return false;
  };
  if (!add(m_pSplitter, kSplitterName, "AddFilter MPEGSplitter failed!") ||
      !add(m_pVideoDecoder, kVideoDecoderName, "AddFilter MPEGDecoder failed!")) {
    return FALSE;
  }
  if (m_nVideoKind == DVKIND_MPEG2 && !add(m_pAudioNull, kAudioNullName, "AddFilter AudioNull failed!")) return FALSE;
  if (!add(m_pAudioDecoder, kAudioDecoderName, "AddFilter MoonlightOdioDekoda failed!")) return FALSE;
  // Without the sound device the video still plays.
  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kAudioRendererName))) {
    OwnerMessage(kAudioDeviceText);
  }
  if (!add(m_pVideoRenderer, kVideoRendererName, "AddFilter VideoRenderer failed!")) return FALSE;
  if (FAILED(m_pGraph->RenderFile(VideoFilePath().ToUtf16().c_str(), nullptr))) {
    AfxMessageBox("RenderFile failed!", MB_OK);
    return FALSE;
  }
  AddGraphToRot(m_pGraph, &m_dwRotCookie);
  return StartPaused(TIME_FORMAT_MEDIA_TIME);
}

BOOL CDvPlayerReview::StartPaused(const GUID& timeFormat) {
  PrepareVideoWindow();
  if (FAILED(m_pMediaSeeking->SetTimeFormat(&timeFormat))) return FALSE;
  m_pMediaControl->Run();
  GraphState();
  m_pMediaControl->Pause();
  GraphState();
  ShowPlayer();
  return TRUE;
}

BOOL CDvPlayerReview::BuildGraphMPEG4() {
  if (m_bBrowseMode) {
    char version[kVersionMax + 1] = {};
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD size = kVersionMax;
      DWORD type = 0;
      RegQueryValueEx(key, kVersionValue, nullptr, &type, reinterpret_cast<BYTE*>(version), &size);
      RegCloseKey(key);
    }
    if (!std::strstr(version, "6.1") && !RunDecoderScript(kMpeg4Script)) return FALSE;
  }
  if (!CreateGraph()) return FALSE;
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer))) {
    OwnerMessage(kAudioDeviceText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_MPEG4VideoDecoder, &m_pVideoDecoder))) {
    OwnerMessage(kDecoderText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_AviSplitter, &m_pAviSplitter))) return FALSE;
  CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer);
  if (!QueryGraphInterfaces()) return FALSE;

  const CString path = VideoFilePath();
  CMediaType type;
  type.SetType(&MEDIATYPE_Stream);
  type.SetSubtype(&MEDIASUBTYPE_Avi);
  HRESULT hr = E_FAIL;
  m_pSource = new CDvSrcFltLookback(path, &type, &hr);
  if (FAILED(hr)) {
    m_pSource->CloseFile();
    m_pSource->Release();
    m_pSource = nullptr;
    CString text;
    text.Format("Could not create File source filter HRESULT 0x%8.8X\n", static_cast<unsigned>(hr));
    AfxMessageBox(text, MB_OK);
    return FALSE;
  }
  m_pSource->SetSize(static_cast<LONGLONG>(KvtGetFileSize(path)));
  if (FAILED(m_pGraph->AddFilter(m_pSource, nullptr))) return FALSE;

  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kAudioRendererName))) {
    OwnerMessage(kAudioDeviceText);
    return FALSE;
  }
  auto add = [this](IBaseFilter* filter, const char16_t* name, const char* failure) {
    if (filter && SUCCEEDED(m_pGraph->AddFilter(filter, name))) return true;
    AfxMessageBox(failure, MB_OK);
    return false;
  };
  if (!add(m_pVideoRenderer, kVideoRendererName, "AddFilter VideoRenderer failed!") ||
      !add(m_pVideoDecoder, kVideoDecoderName, "AddFilter MPEGDecoder failed!") ||
      !add(m_pAviSplitter, kAviSplitterName, "AddFilter AVI Splitter failed!") || !ConnectSourceToSplitter()) {
    return FALSE;
  }
  for (int pin = 0; pin < 2; ++pin) {
    IPin* out = GetOutPin(m_pAviSplitter, pin);
    const HRESULT rendered = out ? m_pGraph->Render(out) : E_FAIL;
    if (out) out->Release();
    if (FAILED(rendered)) {
      AfxMessageBox(pin == 0 ? "Render AviSplitter pin 0 failed!" : "Render AviSplitter pin 1 failed!", MB_OK);
      return FALSE;
    }
  }
  AddGraphToRot(m_pGraph, &m_dwRotCookie);
  return StartPaused(TIME_FORMAT_FRAME);
}

BOOL CDvPlayerReview::ConnectSourceToSplitter() {
  IPin* out = GetOutPin(m_pSource, 0);
  if (!out) {
    AfxMessageBox("Unable to obtain FileSource outpin.", MB_OK);
    return FALSE;
  }
  IPin* in = GetInPin(m_pAviSplitter, 0);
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

BOOL CDvPlayerReview::SwitchVideoFile() {
  if (!m_pGraph || !m_pSource || !m_pMediaControl) return FALSE;
  const long state = GetPlayBackState();
  const double rate = m_dRate;
  m_pMediaControl->Pause();
  m_pMediaControl->Stop();
  GraphState();
  if (FAILED(m_pGraph->RemoveFilter(m_pSource))) return FALSE;
  const CString path = VideoFilePath();
  m_pSource->CloseFile();
  m_pSource->OpenFile(path);
  m_pSource->SetSize(static_cast<LONGLONG>(KvtGetFileSize(path)));
  if (FAILED(m_pGraph->AddFilter(m_pSource, nullptr))) return FALSE;
  if (!ConnectSourceToSplitter()) return FALSE;
  const UINT failures[2] = {kVideoRenderText, kAudioDeviceText};
  for (int pin = 0; pin < 2; ++pin) {
    IPin* out = GetOutPin(m_pAviSplitter, pin);
    const HRESULT rendered = out ? m_pGraph->Render(out) : E_FAIL;
    if (out) out->Release();
    if (FAILED(rendered)) {
      AfxMessageBox(VideolinkLoadString(failures[pin]), MB_OK);
      return FALSE;
    }
  }
  if (FAILED(m_pMediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME))) return FALSE;
  RestorePlayState(state);
  if (rate != 1.0) {
    SetRate(1.0);
    SetRate(rate);
  }
  return TRUE;
}

BOOL CDvPlayerReview::RemoveAudioRenderFlt() {
  IBaseFilter* renderer = nullptr;
  if (FAILED(m_pGraph->FindFilterByName(kAudioRendererName, &renderer)) || !renderer) return FALSE;
  m_pMediaControl->StopWhenReady();
  m_pGraph->RemoveFilter(renderer);
  renderer->Release();
  return TRUE;
}

BOOL CDvPlayerReview::InsertAudioRenderFlt() {
  IBaseFilter* present = nullptr;
  if (SUCCEEDED(m_pGraph->FindFilterByName(kAudioRendererName, &present)) && present) {
    present->Release();
    return FALSE;
  }
  m_pMediaControl->StopWhenReady();
  ReleaseInterface(m_pAudioRenderer);
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer))) return TRUE;
  m_pGraph->AddFilter(m_pAudioRenderer, kAudioRendererName);
  IBaseFilter* decoder = nullptr;
  if (FAILED(m_pGraph->FindFilterByName(kAudioDecoderName, &decoder)) || !decoder) {
    AfxMessageBox("Cannot Find MoonLight Odio Dekoda Filter!", MB_OK);
    return TRUE;
  }
  IPin* out = GetOutPin(decoder, 0);
  IPin* in = GetInPin(m_pAudioRenderer, 0);
  if (out && in) m_pGraph->Connect(out, in);
  if (out) out->Release();
  if (in) in->Release();
  decoder->Release();
  return TRUE;
}

HRESULT CDvPlayerReview::GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int n, IPin** pin) {
  *pin = nullptr;
  IEnumPins* pins = nullptr;
  HRESULT hr = filter ? filter->EnumPins(&pins) : E_POINTER;
  if (FAILED(hr)) {
    AfxMessageBox("GetPin EnumPins failed!", MB_OK);
    return hr;
  }
  IPin* next = nullptr;
  while (pins->Next(1, &next, nullptr) == S_OK) {
    PIN_DIRECTION found;
    if (SUCCEEDED(next->QueryDirection(&found)) && found == direction && n-- == 0) {
      *pin = next;
      break;
    }
    next->Release();
  }
  pins->Release();
  return *pin ? S_OK : E_FAIL;
}

IPin* CDvPlayerReview::GetInPin(IBaseFilter* filter, int n) {
  IPin* pin = nullptr;
  GetPin(filter, PINDIR_INPUT, n, &pin);
  return pin;
}

IPin* CDvPlayerReview::GetOutPin(IBaseFilter* filter, int n) {
  IPin* pin = nullptr;
  const HRESULT hr = GetPin(filter, PINDIR_OUTPUT, n, &pin);
  if (!pin) {
    CString text;
    text.Format("GetOutPin failed %x", static_cast<unsigned>(hr));
    AfxMessageBox(text, MB_OK);
  }
  return pin;
}

// The platform has no running object table for debugging tools to attach through: the registration fails
// as the table's creation does, and the players go on without it.
HRESULT CDvPlayerReview::AddGraphToRot(IUnknown* graph, DWORD* cookie) {
  *cookie = 0;
  IRunningObjectTable* table = nullptr;
  if (!graph || FAILED(GetRunningObjectTable(0, &table)) || !table) return E_FAIL;
  return E_NOTIMPL;
}

void CDvPlayerReview::RemoveGraphFromRot(DWORD) {}
