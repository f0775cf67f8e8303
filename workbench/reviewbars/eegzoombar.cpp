/*
 * Gives the zoom frame two icon buttons whose clicks go up to the frame as WM_COMMAND messages;
 * the bar keeps no factor of its own. Create stores the frame and the mode and then builds the bar
 * from its dialog template. At each command update OnUpdateCmdUI reads the factor back from the
 * frame and enables the buttons to match, so a change made through a menu shows here too.
 */
#include "workbench/reviewbars/eegzoombar.h"

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/eegzoomframe.h"

IMPLEMENT_DYNAMIC(CEEGZoomBar, CDialogBar)

BEGIN_MESSAGE_MAP(CEEGZoomBar, CDialogBar)
  ON_MESSAGE(WM_INITDIALOG, OnInitDialogMessage)
  ON_BN_CLICKED(CEEGZoomBar::kZoomInButton, OnZoomIn)
  ON_BN_CLICKED(CEEGZoomBar::kZoomOutButton, OnZoomOut)
END_MESSAGE_MAP()

int CEEGZoomBar::Create(CWnd* pFrame, int bChannelZoom, UINT nBarStyle) {
  m_pFrame = pFrame;
  m_bChannelZoom = bChannelZoom;
  if (!CDialogBar::Create(WorkbenchGetLibInstance(), pFrame, MAKEINTRESOURCE(kTemplateId), nBarStyle, kTemplateId))
    return 0;
  const HINSTANCE module = WorkbenchGetLibInstance();
  const UINT icons[2] = {bChannelZoom ? kChannelZoomInIcon : kEEGZoomInIcon,
                         bChannelZoom ? kChannelZoomOutIcon : kEEGZoomOutIcon};
  const UINT buttons[2] = {kZoomInButton, kZoomOutButton};
  for (int i = 0; i < 2; ++i) {
    CWnd* button = GetDlgItem(static_cast<int>(buttons[i]));
    // A button absent from the template is passed over, and Create still returns 1.
    if (!button) continue;
    button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadIcon(module, MAKEINTRESOURCE(icons[i]))));
    button->EnableWindow(TRUE);
    button->ShowWindow(SW_SHOW);
  }
  return 1;
}

LRESULT CEEGZoomBar::OnInitDialogMessage(WPARAM, LPARAM) {
  UpdateData(FALSE);
  return OnInitDialog();
}

BOOL CEEGZoomBar::OnInitDialog() { return 1; }

void CEEGZoomBar::OnZoomIn() {
  if (m_pFrame) m_pFrame->SendMessage(WM_COMMAND, kFrameZoomIn, 0);
}

void CEEGZoomBar::OnZoomOut() {
  if (m_pFrame) m_pFrame->SendMessage(WM_COMMAND, kFrameZoomOut, 0);
}

void CEEGZoomBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL) {
  CDialogBar::OnUpdateCmdUI(pTarget, FALSE);
  const auto* frame = DYNAMIC_DOWNCAST(CEEGZoomFrame, m_pFrame);
  if (!frame) return;
  const UINT factor = frame->GetZoomFactor();
  // In EEG zoom a factor of 8 turns zoom-in off and leaves zoom-out on; in channel zoom a factor
  // of 1 does the reverse.
  const BOOL zoomIn = m_bChannelZoom ? factor < CEEGZoomFrame::kChannelZoomMax : factor < CEEGZoomFrame::kEEGZoomMax;
  const BOOL zoomOut = m_bChannelZoom ? factor > CEEGZoomFrame::kChannelZoomMin : factor > CEEGZoomFrame::kEEGZoomMin;
  if (CWnd* button = GetDlgItem(static_cast<int>(kZoomInButton))) button->EnableWindow(zoomIn);
  if (CWnd* button = GetDlgItem(static_cast<int>(kZoomOutButton))) button->EnableWindow(zoomOut);
}
