/*
 * Puts a refresh interval into an edit field and closes on OK only when the typed number passes
 * the limit; a refusal shows a message and leaves the dialog open and recorded.
 */
#include "liveplot/dialogs/dlgtrendingrate.h"

#include <cstdlib>

#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"

namespace {
constexpr UINT kRateTooSmall = 51446;
constexpr int kRateDigits = 4;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgTrendingRate, CDialog)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CDlgTrendingRate::CDlgTrendingRate(CWnd* pParent, int interval) : CDialog(IDD, pParent), m_nRate(interval) {}

bool CDlgTrendingRate::Accepts(int interval, bool shiftAndControl) {
  return interval >= (shiftAndControl ? kLeastRateHeld : kLeastRate);
}

BOOL CDlgTrendingRate::OnInitDialog() {
  CLivePlotApp::SetOpenDialog(m_hWnd);
  CDialog::OnInitDialog();
  SetDlgItemInt(kRateEdit, static_cast<UINT>(m_nRate), TRUE);
  SendDlgItemMessage(kRateEdit, EM_LIMITTEXT, kRateDigits, 0);
  return TRUE;
}

void CDlgTrendingRate::OnOK() {
  CString text;
  GetDlgItemText(kRateEdit, text);
  // atoi gives 0 for an empty field, which both limits refuse.
  m_nRate = std::atoi(text);
  // A negative result means the key is down now: 5 passes with both keys held and is refused
  // without them, where the limit is 15.
  const bool held = GetAsyncKeyState(VK_SHIFT) < 0 && GetAsyncKeyState(VK_CONTROL) < 0;
  if (!Accepts(m_nRate, held)) {
    lpdialogs::ShowMessage(this, kRateTooSmall, MB_OK | MB_ICONERROR);
    return;
  }
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnOK();
}

void CDlgTrendingRate::OnCancel() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnCancel();
}

void CDlgTrendingRate::OnClose() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnClose();
}
