/*
 * Implements three pop-up windows on a common base that handles their look, hover, dragging,
 * placement and sound. Showing one replaces the sound, moves the window, fills in the texts and
 * makes it visible. The user message and the warning do this unconditionally through ShowMessage,
 * while the alert first decides whether to refuse and afterwards arms a timer that hides it.
 * m_pSound is the state they share: it is replaced at each show and deleted on closing, and the
 * alert also reads it to decide on a refusal.
 */
#include "workbench/framework/popupmsgdlg.h"

#include <cstdlib>

#include "platform/base/systime.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "workbench/framework/alarmsound.h"

namespace {

constexpr int kLabel = 23636;
constexpr int kSender = 23637;
constexpr int kText = 22247;

constexpr BYTE kTranslucent = 220;
constexpr BYTE kOpaque = 255;

constexpr UINT_PTR kHideTimer = 3333;
constexpr UINT kHideAfter = 120000;         // ms after the last show
constexpr DWORD kEvent1Interval = 30000;    // ms: a repeated event-1 alert within this is refused

}  // namespace

// ---- What the pop-ups share -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPopupMsgDlg, CDialog)
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPopupMsgDlg::CPopupMsgDlg(UINT nIDTemplate, CWnd* pParent, COLORREF crBack)
    : CDialog(nIDTemplate, pParent), m_crBack(crBack) {}

CPopupMsgDlg::~CPopupMsgDlg() { DeleteSound(); }

void CPopupMsgDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kLabel, m_label);
  DDX_Control(pDX, kSender, m_sender);
  DDX_Control(pDX, kText, m_text);
}

BOOL CPopupMsgDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The layered style has to be there first, as SetLayeredWindowAttributes works only on a layered
  // window.
  ModifyStyleEx(0, WS_EX_LAYERED);
  SetLayeredWindowAttributes(0, kTranslucent, LWA_ALPHA);
  m_label.SetTextFont(14, false, false, "Arial");
  m_label.SetTransparent(false);
  m_label.SetBkClr(m_crBack);
  m_sender.SetTextFont(14, true, false, "Arial");
  m_sender.SetTransparent(false);
  m_sender.SetBkClr(m_crBack);
  m_text.HideCaret();
  return TRUE;
}

void CPopupMsgDlg::OnMouseMove(UINT nFlags, CPoint point) {
  m_text.HideCaret();
  if (!m_bTracking) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    // Windows sends one leave notification per request, so a new one is made on the first move
    // after each leave. If the request fails the flag stays FALSE and the next move tries again.
    m_bTracking = TrackMouseEvent(&track);
    SetLayeredWindowAttributes(0, kOpaque, LWA_ALPHA);
  }
  CDialog::OnMouseMove(nFlags, point);
}

LRESULT CPopupMsgDlg::OnMouseLeave(WPARAM, LPARAM) {
  m_bTracking = FALSE;
  SetLayeredWindowAttributes(0, kTranslucent, LWA_ALPHA);
  return 0;
}

void CPopupMsgDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CDialog::OnLButtonDown(nFlags, point);
  // WM_NCLBUTTONDOWN carries screen coordinates, whereas the point arrives in client coordinates.
  ClientToScreen(&point);
  SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CPopupMsgDlg::NewSound(int nEvent) {
  // The old sound goes first, so the pop-up never owns two. The new one is given m_hWnd, hence the
  // window must exist by now.
  DeleteSound();
  m_pSound = new CAlarmSound(m_hWnd, nEvent);
}

void CPopupMsgDlg::DeleteSound() {
  delete m_pSound;
  // Null lets this be called repeatedly and tells ShowAlert that no sound is left.
  m_pSound = nullptr;
}

void CPopupMsgDlg::PlaceAtRandom() {
  CRect window;
  GetWindowRect(&window);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  std::srand(GetTickCount());
  // rand() runs from 0 to RAND_MAX, so each corner stays between the screen's edge and its size less the
  // window's.
  const int x = static_cast<int>(std::rand() / static_cast<double>(RAND_MAX) * (screenWidth - window.Width()));
  // On a screen 1080 high, a window 200 high gets a top edge between 0 and 880.
  const int y = static_cast<int>(std::rand() / static_cast<double>(RAND_MAX) * (screenHeight - window.Height()));
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CPopupMsgDlg::SetMessage(const CString& strText, const CString& strSender) {
  m_text.SetWindowText(strText);
  m_sender.SetWindowText(strSender);
}

int CPopupMsgDlg::ShowMessage(int nEvent, const CString& strText, const CString& strSender) {
  NewSound(nEvent);
  m_pSound->Play();
  PlaceAtRandom();
  SetMessage(strText, strSender);
  ShowWindow(SW_SHOW);
  return 1;
}

// ---- The alert ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAlertDlg, CPopupMsgDlg)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CAlertDlg::CAlertDlg(CWnd* pParent) : CPopupMsgDlg(IDD, pParent, RGB(255, 255, 0)) {}

// Event 1 takes precedence over event 2 only while its sound exists and plays; once the alert is
// closed or timed out, m_pSound is null and event 2 gets through.
int CAlertDlg::ShowAlert(int nEvent, CString strText, CString strSender, int bSilent) {
  // An alert that is refused leaves everything as it was, the sound still playing included, so both
  // refusals are decided before the sound is replaced.
  if (m_nLastEvent == 1 && nEvent == 2 && m_pSound && m_pSound->IsPlaying()) return 0;
  if (nEvent == 1) {
    const DWORD now = GetTickCount();
    // An alert shown at tick 100000 blocks another event 1 up to and including 130000; 130001 is
    // accepted. A refused one does not update the tick, so frequent repeats cannot prolong the
    // block. The unsigned difference also holds when the tick count wraps around.
    if (m_nLastEvent != -1 && static_cast<DWORD>(now - m_dwLastEvent1Tick) <= kEvent1Interval) return 0;
    m_dwLastEvent1Tick = now;
  }
  NewSound(nEvent);
  if (!bSilent) m_pSound->Play();
  PlaceAtRandom();
  SetMessage(strText, strSender);
  // A timer left from the previous show is stopped, so it cannot hide the new alert early.
  if (m_nHideTimer) {
    KillTimer(m_nHideTimer);
    m_nHideTimer = 0;
  }
  ShowWindow(SW_SHOW);
  m_nHideTimer = SetTimer(kHideTimer, kHideAfter, nullptr);
  // Recorded only for alerts actually shown; a refused one leaves the basis for the next decision
  // unchanged.
  m_nLastEvent = nEvent;
  return 1;
}

void CAlertDlg::OnCancel() {
  if (m_nHideTimer) {
    KillTimer(m_nHideTimer);
    m_nHideTimer = 0;
  }
  // The object outlives its closing, so the sound cannot be left to the destructor.
  DeleteSound();
  EndDialog(IDCANCEL);
}

void CAlertDlg::OnTimer(UINT_PTR nIDEvent) {
  // A window timer repeats until it is killed; this makes it fire once per show.
  if (m_nHideTimer) {
    KillTimer(m_nHideTimer);
    m_nHideTimer = 0;
  }
  DeleteSound();
  ShowWindow(SW_HIDE);
  CPopupMsgDlg::OnTimer(nIDEvent);
}

// ---- The user message --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CUserMsgDlg, CDialog)

CUserMsgDlg::CUserMsgDlg(CWnd* pParent) : CPopupMsgDlg(IDD, pParent, RGB(194, 211, 252)) {}

int CUserMsgDlg::ShowMsg(int nEvent, CString strText, CString strSender) {
  return ShowMessage(nEvent, strText, strSender);
}

void CUserMsgDlg::OnCancel() {
  DeleteSound();
  EndDialog(IDCANCEL);
}

// ---- The warning -------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWarnMsgDlg, CDialog)

CWarnMsgDlg::CWarnMsgDlg(CWnd* pParent) : CPopupMsgDlg(IDD, pParent, RGB(255, 255, 198)) {}

int CWarnMsgDlg::ShowMsg(int nEvent, CString strText, CString strSender) {
  return ShowMessage(nEvent, strText, strSender);
}

void CWarnMsgDlg::OnCancel() {
  DeleteSound();
  // Destroying the window leads to PostNcDestroy, which deletes the object, so no member may be
  // used after this call.
  DestroyWindow();
}

void CWarnMsgDlg::PostNcDestroy() {
  CPopupMsgDlg::PostNcDestroy();
  // Comes last, after the base class has finished with the object.
  delete this;
}
