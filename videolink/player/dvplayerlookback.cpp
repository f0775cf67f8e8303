#include "videolink/player/dvplayerlookback.h"

#include "bedrock/userroot.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvsrcfltlookback.h"

IMPLEMENT_DYNAMIC(CDvPlayerLookBack, CDvPlayerFrame)

using namespace dvplayer;

namespace {

const char kSettingsFile[] = "DVLB.INI";
const char kSection[] = "DvPlayerLookBackSettings";
const char kHelpTopic[] = "VIDEOLINK_IDD_DVLB";
// The frame styles the ICU presentation takes away.
const DWORD kICUStyles = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU | WS_THICKFRAME;

const Button kSpeedButtons[] = {
    {ID_SPEED_QUARTER, TBBS_CHECKBOX, 0}, {ID_SPEED_HALF, TBBS_CHECKBOX, 1}, {ID_SPEED_ONE, TBBS_CHECKBOX, 2}};

// Shared by all look-back players of the process and touched only on the window thread: set when the parent
// was told of a focus event, so that it hears of every other one.
bool g_focusToldParent = false;

}  // namespace

BEGIN_MESSAGE_MAP(CDvPlayerLookBack, CDvPlayerFrame)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_CLOSE()
  ON_WM_KEYDOWN()
  ON_COMMAND(ID_PLAY, OnPlay)
  ON_COMMAND(ID_SPEAKER, OnSpeaker)
  ON_UPDATE_COMMAND_UI(ID_SPEAKER, OnUpdateSpeaker)
END_MESSAGE_MAP()

CDvPlayerLookBack::CDvPlayerLookBack(CDocument* document, CWnd* parent, const char* title, int icuMode)
    : CDvPlayerFrame(kHelpTopic), m_pParent(parent), m_pDocument(document), m_bICUMode(icuMode) {
  m_strSettingsPath = CString(KvtGetUserPath()) + kSettingsFile;
  VerifyIniFileVersion(m_strSettingsPath, 1, 0, 0);
  Create(nullptr, title ? title : "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 360, 300), parent);
}

CDvPlayerLookBack::~CDvPlayerLookBack() {
  ReleaseGraph();
  if (m_bComInitialized) CoUninitialize();
  if (m_hWnd) DestroyWindow();
}

BOOL CDvPlayerLookBack::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CDvPlayerFrame::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle |= WS_EX_TOPMOST;
  return TRUE;
}

int CDvPlayerLookBack::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateVideoPane(*this, m_wndVideoPane) || !CreateReBar(*this, m_wndReBar)) return -1;
  LoadMenuWithoutExtras();
  // Commands nobody handles (the "about" item) show disabled.
  m_bAutoMenuEnable = TRUE;

  if (!CreateToolBar(*this, m_wndTransportBar, kTransportToolBar, kTransportButtons) ||
      !CreateToolBar(*this, m_wndLargeTransportBar, kLargeTransportToolBar, kTransportButtons)) {
    return -1;
  }
  ShowBar(*this, m_wndLargeTransportBar, FALSE);
  if (!CreateToolBar(*this, m_wndSpeedBar, kSpeedToolBar, kSpeedButtons) ||
      !CreateToolBar(*this, m_wndFrameBar, kFrameToolBar, kFrameButtons) ||
      !CreateToolBar(*this, m_wndZoomBar, kZoomToolBar, kZoomButtons) || !CreateTimeSlider(*this, m_wndTimeSlider) ||
      !m_wndNameBar.Create(this, kNameBarTemplate, 0, 0) || !m_wndTimeBar.Create(this, kTimeBarTemplate, 0, 0)) {
    return -1;
  }

  CWnd* const windows[BAND_COUNT] = {&m_wndTransportBar, &m_wndSpeedBar, &m_wndFrameBar, &m_wndZoomBar,
                                     &m_wndTimeSlider,   &m_wndNameBar,  &m_wndTimeBar};
  for (int i = 0; i < BAND_COUNT; ++i) {
    m_pBandWnd[i] = windows[i];
    m_strBandTitle[i] = BandTitle(i);
    m_nBandOrder[i] = i;
  }
  // The band records of DVLB.INI are not read back: the bands always start from their defaults.
  if (!LoadState()) {
    for (int i = 0; i < BAND_COUNT; ++i) {
      AddBand(m_wndReBar, m_pBandWnd[m_nBandOrder[i]], m_strBandTitle[m_nBandOrder[i]]);
    }
    SetInitialBandsID(m_wndReBar);
  }
  SetPatientName(m_strPatientName);
  return 0;
}

BOOL CDvPlayerLookBack::LoadMenuWithoutExtras() {
  if (!m_menu.LoadMenu(kMenu)) return FALSE;
  for (UINT id : {ID_SPEED_TWO, ID_SPEED_FIVE, ID_SPEED_TEN, ID_SPEAKER}) m_menu.DeleteMenu(id, MF_BYCOMMAND);
  SetMenu(&m_menu);
  return TRUE;
}

void CDvPlayerLookBack::DropMenu() {
  SetMenu(nullptr);
  if (m_menu.m_hMenu) m_menu.DestroyMenu();
}

BOOL CDvPlayerLookBack::LoadState() {
  ReadModesAndPlacement(m_strSettingsPath, kSection, m_placement);
  return FALSE;
}

void CDvPlayerLookBack::SaveState() {
  if (m_bICUMode || !m_hWnd) return;
  SaveBarsAndModes(m_strSettingsPath, kSection);
}

void CDvPlayerLookBack::ApplyWindowState() {
  SetToolsMode(m_nToolsMode);
  if (!RestorePlacement(m_placement)) AdjustWinSize(m_nSizeMode);
}

void CDvPlayerLookBack::SetToolsMode(int toolsMode) {
  ShowToolsBars(toolsMode);
  m_nToolsMode = toolsMode;
  AdjustWinSize(m_nSizeMode);
}

void CDvPlayerLookBack::ToolsCommand(int toolsMode) {
  SetToolsMode(toolsMode);
  SaveState();
}

void CDvPlayerLookBack::SizeCommand(int sizeMode) {
  AdjustWinSize(sizeMode);
  SaveState();
}

void CDvPlayerLookBack::AdjustWinSize(int sizeMode) {
  RecalcLayout();
  const CWnd* bar = m_bICUMode ? static_cast<const CWnd*>(&m_wndLargeTransportBar)
                               : m_nToolsMode != TOOLS_NONE ? &m_wndReBar : nullptr;
  SizeFrameToPicture(*this, m_wndVideoPane, sizeMode, m_video, bar, !m_bICUMode);
  m_nSizeMode = sizeMode;
}

void CDvPlayerLookBack::SetDvSize(LONGLONG bytes) {
  m_llValidSize = bytes;
  if (m_nVideoKind != DVKIND_MPEG4 && m_pSource) m_pSource->SetSize(bytes);
}

void CDvPlayerLookBack::SetPatientName(CString name) {
  m_strPatientName = name;
  if (m_hWnd) ShowPatientName();
}

void CDvPlayerLookBack::RefreshTime(CSDateTime time) {
  if (m_bDisplayed && m_wndTimeBar.m_hWnd) m_wndTimeBar.SetDlgItemText(kTimeText, time.AsString(kTimeForm));
}

void CDvPlayerLookBack::SetICUMode(int on) {
  m_bICUMode = on;
  if (!m_hWnd) return;
  if (on) {
    ModifyStyle(kICUStyles, 0, SWP_FRAMECHANGED);
    SetMenu(nullptr);
    m_nSizeMode = SIZE_ORIGINAL;
    ShowBar(*this, m_wndLargeTransportBar, TRUE);
    SetToolsMode(TOOLS_NONE);
    return;
  }
  ModifyStyle(0, kICUStyles, SWP_FRAMECHANGED);
  ShowBar(*this, m_wndLargeTransportBar, FALSE);
  DropMenu();
  if (!m_menu.LoadMenu(kMenu)) {
    AfxMessageBox("NO MENU!!!", MB_OK);
    return;
  }
  // Whole: the rates above 1x and the speaker are offered again.
  SetMenu(&m_menu);
  LoadState();
  SetToolsMode(m_nToolsMode);
}

void CDvPlayerLookBack::ShowVideoMon(int show) {
  if (!m_hWnd) return;
  if (show) {
    ShowWindow(SW_SHOW);
  } else {
    Pause();
    ShowWindow(SW_HIDE);
  }
}

void CDvPlayerLookBack::SetAssociateView(CView* view) {
  m_pAssociateView = view;
  m_hAssociateWnd = view ? view->m_hWnd : nullptr;
}

void CDvPlayerLookBack::GetDVSettings(CStringArray&, CString&, CString&, CString&) {}
void CDvPlayerLookBack::SetDVSettings(CStringArray&, CString&, CString&, CString&) {}

BOOL CDvPlayerLookBack::IsPlayerTaxing() const { return m_nVideoKind == DVKIND_MPEG2; }

BOOL CDvPlayerLookBack::Stop() {
  if (GetPlayBackState() == State_Stopped) return TRUE;
  if (m_bArtificialRate) {
    m_lArtificialState = State_Stopped;
    m_bArtificialRate = FALSE;
  }
  if (m_pMediaControl) {
    m_pMediaControl->StopWhenReady();
    GraphState(m_pMediaControl);
  }
  return TRUE;
}

void CDvPlayerLookBack::OnPlay() {
  if (GetPlayBackState() == State_Running) return;
  if (m_bArtificialRate) {
    m_lArtificialState = State_Running;
  } else if (m_pMediaControl) {
    m_pMediaControl->Run();
    GraphState(m_pMediaControl);
  }
}


void CDvPlayerLookBack::OnSetFocus(CWnd* pOldWnd) {
  if (g_focusToldParent) {
    CFrameWnd::OnSetFocus(pOldWnd);
    g_focusToldParent = false;
    return;
  }
  if (m_pParent && ::IsWindow(m_pParent->m_hWnd)) {
    m_pParent->SendMessage(WM_DVLB_FOCUS, 0, reinterpret_cast<LPARAM>(m_pDocument));
  }
  g_focusToldParent = true;
  CFrameWnd::OnSetFocus(pOldWnd);
}

BOOL CDvPlayerLookBack::OnEraseBkgnd(CDC* pDC) {
  if (!m_bDisplayed) return FALSE;
  CPoint at;
  if (m_bNoVideo) {
    CRect area;
    if (m_bICUMode) {
      GetClientRect(&area);
    } else {
      area = InnerArea(*this, m_nToolsMode == TOOLS_NONE ? 0 : WindowHeight(m_wndReBar));
    }
    at = CPoint(area.Width() / 2, area.Height() / 2);
  }
  ErasePicture(*this, m_wndVideoPane, m_bZoomed, m_bICUMode ? WindowHeight(m_wndLargeTransportBar) : 0,
               m_bNoVideo ? &at : nullptr);
  return CFrameWnd::OnEraseBkgnd(pDC);
}

void CDvPlayerLookBack::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bICUMode) {
    // The ICU window has no frame to take hold of: it is dragged by its client area.
    CPoint screen = point;
    ClientToScreen(&screen);
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  } else {
    ToggleRunning();
  }
  CFrameWnd::OnLButtonDown(nFlags, point);
}

void CDvPlayerLookBack::OnClose() {
  if (m_nTimer) {
    KillTimer(m_nTimer);
    m_nTimer = 0;
  }
  if (m_bDisplayed) {
    m_bDisplayed = FALSE;
    Stop();
    SaveState();
  }
  CFrameWnd::OnClose();
}

void CDvPlayerLookBack::PostNcDestroy() {
  if (m_pParent && ::IsWindow(m_pParent->m_hWnd)) m_pParent->SetFocus();
}

void CDvPlayerLookBack::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_hAssociateWnd && ::IsWindow(m_hAssociateWnd)) ::SendMessage(m_hAssociateWnd, WM_KEYDOWN, nChar, nRepCnt);
  // F1 still asks for help.
  CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// The player holds no sound volume: the item is offered and does nothing.
void CDvPlayerLookBack::OnSpeaker() {}

void CDvPlayerLookBack::OnUpdateSpeaker(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(FALSE);
}
