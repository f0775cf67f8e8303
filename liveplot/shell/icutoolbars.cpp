/*
 * Runs a tool bar of three buttons and a time-scale text that act on the active workspace of the
 * main window's active document. A click goes through OnIcuActiveWorkspace, which looks up the
 * document anew and holds its refresh during the change; the handler then repaints its button and,
 * for the time scale, renews the text. The controls have to be bound by DoDataExchange before they
 * are set up or laid out. LayoutControls serves both orientations by treating positions as along
 * or across the bar.
 */
#include "liveplot/shell/icutoolbars.h"

#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/mdi.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kIcuMinutesText = 41467;
constexpr UINT kIcuHoursText = 164;
constexpr UINT kIcuNoValueText = 41400;

// The buttons' look: flat, with a tip.
constexpr DWORD kIcuButtonStyle = KVT_BTN_TOOLTIP | KVT_BTN_FLAT;

// The main window's active document, or null.
CLivePlotDoc* IcuActiveDocument() {
  // Null at any step gives null: a main window of another kind, no open child, or a document of
  // another class.
  auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
  return child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
}

// The operation on the active document's active workspace, with the document's refresh held meanwhile; false
// without a document.
template <class Operation>
bool OnIcuActiveWorkspace(Operation operation) {
  CLivePlotDoc* document = IcuActiveDocument();
  if (!document) return false;
  document->SuspendRefresh();
  // Without a workspace the operation does not run, yet the result is true; a caller that needs to
  // know must see it from its own variables, as OnTimeScale does.
  if (CLPWorkspace* workspace = document->GetActiveWorkspace()) operation(*workspace);
  // A document with a stop requested is left suspended.
  if (!document->IsStopRequested()) document->ResumeRefresh();
  return true;
}

}  // namespace

IMPLEMENT_DYNAMIC(CICUBar, CBitmapDlgBar)
IMPLEMENT_DYNAMIC(CICUToolbar, CICUBar)
IMPLEMENT_DYNAMIC(CICUHoriToolbar, CICUBar)

BEGIN_MESSAGE_MAP(CICUBar, CBitmapDlgBar)
  ON_MESSAGE(WM_INITDIALOG, OnInitDialogBar)
  ON_BN_CLICKED(CICUBar::kTimeScaleButton, OnTimeScale)
  ON_BN_CLICKED(CICUBar::kYInButton, OnYIn)
  ON_BN_CLICKED(CICUBar::kYOutButton, OnYOut)
  ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipText)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnToolTipText)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CICUBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
  return CDialogBar::Create(pParentWnd, nIDTemplate, nStyle, nID);
}

void CICUBar::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, kTimeScaleButton, m_btnTimeScale);
  DDX_Control(pDX, kTimeScaleText, m_timeScaleText);
  DDX_Control(pDX, kYInButton, m_btnYIn);
  DDX_Control(pDX, kYOutButton, m_btnYOut);
}

LRESULT CICUBar::OnInitDialogBar(WPARAM, LPARAM) {
  // Runs DoDataExchange, which attaches the members to the template's controls; the calls below
  // need their windows.
  UpdateData(FALSE);
  const HINSTANCE module = AfxGetInstanceHandle();
  const struct {
    CDialogButton* button;
    UINT tip;
    UINT bitmap;
  } buttons[] = {{&m_btnTimeScale, 160, 210}, {&m_btnYIn, 161, 209}, {&m_btnYOut, 162, 208}};
  for (const auto& b : buttons) {
    b.button->SetPushState(0);
    b.button->SetTooltipText(KvtLoadString(b.tip));
    b.button->SetKvtButtonStyle(kIcuButtonStyle);
    b.button->SetModuleHandle(module);
    b.button->SetBitmapID(b.bitmap);
  }
  m_timeScaleText.SetFontHeight(10);
  m_timeScaleText.SetFontBold(true);
  m_timeScaleText.SetTransparent(false);
  m_timeScaleText.SetTextClr(kTextColour);
  m_timeScaleText.SetBkClr(kTextBackground);
  // Without a workspace the text for no value is shown; without a main window the control keeps
  // the text it has.
  if (AfxGetMainWnd()) {
    CLivePlotDoc* document = IcuActiveDocument();
    CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
    m_timeScaleText.SetWindowText(workspace ? TimeScaleText(workspace->GetTimeScale()) : CString(KvtLoadString(kIcuNoValueText)));
  }
  return TRUE;
}

CString CICUBar::TimeScaleText(float hours) {
  CString text;
  // Both branches cut towards zero: 0.5 gives 30 minutes, 1.5 gives 1 hour.
  if (hours < 1) {
    text.Format("%d %s", static_cast<int>(hours * 60), KvtLoadString(kIcuMinutesText));
  } else {
    text.Format("%d %s", static_cast<int>(hours), KvtLoadString(kIcuHoursText));
  }
  return text;
}

void CICUBar::SetTimeScaleText(float hours) {
  // Does nothing until the control has a window, so it may be called before the bar is set up.
  if (m_timeScaleText.GetSafeHwnd()) m_timeScaleText.SetWindowText(TimeScaleText(hours));
}

CRect CICUBar::ControlRect(CWnd& control) {
  CRect rect;
  control.GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates, while MoveWindow and InvalidateRect on the bar
  // need the bar's own.
  ScreenToClient(&rect);
  return rect;
}

void CICUBar::LayoutControls() {
  CWnd* main = AfxGetMainWnd();
  if (!main || !m_btnTimeScale.GetSafeHwnd()) return;
  CRect client;
  main->GetClientRect(&client);
  const CRect button = ControlRect(m_btnTimeScale);
  const CRect text = ControlRect(m_timeScaleText);
  // Along the bar: the length, a button's and the text's extent; across it the buttons' start and extent.
  const int length = m_bHorizontal ? client.Width() : client.Height();
  const int buttonLength = m_bHorizontal ? button.Width() : button.Height();
  const int textLength = m_bHorizontal ? text.Width() : text.Height();
  // The two gaps, on either side of the Y-in button, share what is left over. The 15 is 3 behind
  // the last button, 6 between the time-scale button and its text, and 6 before that button. With
  // length 400, buttons of 24 and a text of 61 the gap is 126, and the controls start at 373, 223,
  // 36 and 6.
  const int gap = (length - 3 * buttonLength - textLength - 15) / 2;
  // A control at `at` along the bar with its extent there; across the bar the buttons take the time-scale
  // button's place, the text keeps its own.
  auto place = [this](CWnd& control, int at, int extent, int across, int acrossExtent) {
    const CRect rect = m_bHorizontal ? CRect(at, across, at + extent, across + acrossExtent)
                                     : CRect(across, at, across + acrossExtent, at + extent);
    control.MoveWindow(&rect);
  };
  const int buttonAcross = m_bHorizontal ? button.top : button.left;
  const int buttonThickness = m_bHorizontal ? button.Height() : button.Width();
  // Placed from the end of the bar backwards; each position is derived from the one before, so
  // these steps must keep their order.
  int at = length - buttonLength - 3;
  // In a horizontal bar the Y buttons take the time-scale button's top; in a vertical one they
  // keep their own left edge and take only its width.
  place(m_btnYOut, at, buttonLength, m_bHorizontal ? buttonAcross : ControlRect(m_btnYOut).left, buttonThickness);
  at -= buttonLength + gap;
  place(m_btnYIn, at, buttonLength, m_bHorizontal ? buttonAcross : ControlRect(m_btnYIn).left, buttonThickness);
  at -= textLength + gap;
  place(m_timeScaleText, at, textLength, m_bHorizontal ? text.top : text.left,
        m_bHorizontal ? text.Height() : text.Width());
  at -= buttonLength + 6;
  place(m_btnTimeScale, at, buttonLength, buttonAcross, buttonThickness);
  // The bar reaches along the whole client area, so that the buttons at its end show.
  (m_bHorizontal ? m_sizeDefault.cx : m_sizeDefault.cy) = length;
}

void CICUBar::RepaintButton(CDialogButton& button) {
  const CRect place = ControlRect(button);
  // Only the button's place is redrawn, its background erased first.
  InvalidateRect(&place, TRUE);
}

void CICUBar::OnTimeScale() {
  // Stays -1 when the document has no active workspace; the text is then left alone, though the
  // button is still repainted.
  float hours = -1;
  if (!OnIcuActiveWorkspace([&](CLPWorkspace& workspace) {
        workspace.NextTimeScale();
        hours = workspace.GetTimeScale();
      })) {
    return;
  }
  if (hours >= 0) SetTimeScaleText(hours);
  RepaintButton(m_btnTimeScale);
}

void CICUBar::OnYIn() {
  if (OnIcuActiveWorkspace([](CLPWorkspace& workspace) { workspace.ZoomInY(); })) RepaintButton(m_btnYIn);
}

void CICUBar::OnYOut() {
  if (OnIcuActiveWorkspace([](CLPWorkspace& workspace) { workspace.ZoomOutY(); })) RepaintButton(m_btnYOut);
}

BOOL CICUBar::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
  // ANSI and wide text requests both arrive here through the message map.
  return CDialogButton::AnswerToolTip({&m_btnTimeScale, &m_btnYIn, &m_btnYOut}, id, header, result);
}

void CICUBar::OnLButtonDown(UINT nFlags, CPoint point) {
  // The controls take their own presses; the bar itself is not dragged.
  CWnd::OnLButtonDown(nFlags, point);
}

void CICUBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // In these two modes the double click is swallowed. Otherwise it goes straight to CWnd, past the
  // control bar's own handler, which would switch between docked and floating.
  if (CLivePlotApp::IsObserverMode() || CLivePlotApp::IsReviewerMode()) return;
  CWnd::OnLButtonDblClk(nFlags, point);
}
