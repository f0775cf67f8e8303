/*
 * Turns clicks on two buttons into sensitivity steps and fits a small bar to the value it shows.
 * The steps go out through CSensiStepChannels, and the resulting text comes back separately
 * through UpdateSensiValue. Until Create has stored a channel bar, the clicks do nothing.
 */
#include "workbench/display/sensiupdowndlg.h"

#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/windowplace.h"

namespace {
// The read-out holds at most this many characters.
constexpr int kReadOutChars = 19;
}  // namespace

BEGIN_MESSAGE_MAP(CSensiUpDownDlg, CDialog)
  ON_BN_CLICKED(IDC_SENSI_PLUS, OnPlus)
  ON_BN_CLICKED(IDC_SENSI_MINUS, OnMinus)
END_MESSAGE_MAP()

CSensiUpDownDlg::CSensiUpDownDlg(CView* pView) : CDialog(IDD, pView), m_pView(pView) {}

CSensiUpDownDlg::~CSensiUpDownDlg() = default;

int CSensiUpDownDlg::Create(CWnd* pParent, CSensiStepChannels* pChannelBar) {
  if (!CDialog::Create(IDD, pParent)) return 0;
  m_pChannelBar = pChannelBar;
  if (m_pChannelBar) m_pChannelBar->SetSensiUpDownDlg(this);
  return 1;
}

void CSensiUpDownDlg::OnPlus() {
  if (m_pChannelBar) m_pChannelBar->IncreaseSensitivity();
}

void CSensiUpDownDlg::OnMinus() {
  if (m_pChannelBar) m_pChannelBar->DecreaseSensitivity();
}

void CSensiUpDownDlg::UpdateSensiValue(CString text) {
  if (text.GetLength() > kReadOutChars) text = text.Left(kReadOutChars);
  CDC* dc = GetDC();
  // The appended "0" leaves room for one more digit. If the extended text measures 60 pixels, the
  // read-out's right edge is set to 63 and the bar's to 65.
  const int cx = dc->GetTextExtent(text + "0").cx;
  CWnd* readOut = GetDlgItem(IDC_SENSI_VALUE);
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  readOut->GetWindowPlacement(&place);
  place.rcNormalPosition.right = cx + 3;
  readOut->SetWindowPlacement(&place);
  GetWindowPlacement(&place);
  place.rcNormalPosition.right = cx + 5;
  SetWindowPlacement(&place);
  ReleaseDC(dc);
  readOut->SetWindowText(text);
}
