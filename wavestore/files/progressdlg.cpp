/*
 * Runs a progress window inside a caller's own loop. Creation starts the progress state, builds
 * the window and disables the parent; each position set afterwards first handles waiting messages,
 * then redraws the labels and bar if the percentage changed. A press of Cancel arrives during that
 * message handling and sets a flag in the state, which the caller collects by polling. Destroying
 * the window gives the parent back. The reporter class owns at most one such dialog.
 */
#include "wavestore/files/progressdlg.h"

#include "platform/ui/app.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdefs.h"
#include "bedrock/assertion.h"

namespace {

constexpr int kCancel = 2, kBar = 1000, kPercent = 1002, kHours = 1003, kMinutes = 1004, kSeconds = 1005,
              kStatus = 1006, kMessage = 1007;

}  // namespace

CProgressDlg::CProgressDlg() : CWavestoreDialog(1) { m_state.Start(0, 0); }

CProgressDlg::CProgressDlg(LPCSTR title, LONGLONG lower, LONGLONG upper, BOOL showCancel, CWnd* parent)
    : CProgressDlg() {
  Create(title, lower, upper, showCancel, parent);
}

CProgressDlg::~CProgressDlg() {
  // Called here so that this class's DestroyWindow runs; from a base destructor the call would no
  // longer reach the override, and the parent would stay disabled.
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CProgressDlg::Create(LPCSTR title, LONGLONG lower, LONGLONG upper, BOOL showCancel, CWnd* parent) {
  // Range and button choice are set before the window is made because OnInitDialog uses both: its
  // SetPos(0) computes against this range.
  m_state.Start(lower, upper);
  m_bShowCancel = showCancel;
  // Without a parent of the caller's, the application's main window is the dialog's parent, as for any
  // modeless dialog of the framework: while the caller's loop runs it is disabled, so that nothing the
  // person does there (closing the document, say) reaches the work in progress. A main window that a
  // modal dialog keeps disabled already is left to that dialog.
  if (!parent) {
    parent = AfxGetMainWnd();
    m_pProgressParent = parent && parent->GetSafeHwnd() && parent->IsWindowEnabled() ? parent : nullptr;
  } else {
    m_pProgressParent = parent;
  }
  if (!CWavestoreDialog::Create(1u, parent)) return FALSE;
  SetWindowText(title);
  // Disabled only once the window exists, so a failed creation leaves the parent usable.
  if (m_pProgressParent && m_pProgressParent->GetSafeHwnd()) {
    m_pProgressParent->EnableWindow(FALSE);
    EnableWindow(TRUE);
  }
  return TRUE;
}

BOOL CProgressDlg::OnInitDialog() {
  CWavestoreDialog::OnInitDialog();
  CenterWindow();
  // The template's label texts are the formats, so they must be read before SetPos(0) overwrites
  // them with results.
  CString percent, hours, minutes, seconds;
  GetDlgItemText(kPercent, percent);
  GetDlgItemText(kHours, hours);
  GetDlgItemText(kMinutes, minutes);
  GetDlgItemText(kSeconds, seconds);
  m_state.SetFormats(percent, hours, minutes, seconds);
  // The message line shows the dialog's message (none until SetMessage), never the template's sample text.
  SetDlgItemText(kMessage, m_strMessage);
  SendDlgItemMessage(kBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SetPos(0);
  if (!m_bShowCancel) {
    HideCancel();
    BeginWaitCursor();
    m_bWaitCursor = true;
  }
  return TRUE;
}

void CProgressDlg::SetPos(LONGLONG position) {
  PumpWaitingMessages();
  CProgressState::Display display;
  // The position is stored even without a window, and an unchanged percentage skips all drawing.
  if (!m_state.SetPos(position, display) || !GetSafeHwnd()) return;
  const struct {
    int id;
    const CString& text;
  } labels[] = {{kStatus, display.status},     {kPercent, display.percentText}, {kHours, display.hoursText},
                {kMinutes, display.minutesText}, {kSeconds, display.secondsText}};
  for (const auto& label : labels) {
    SetDlgItemText(label.id, label.text);
    // Painted at once, since the caller's loop may not return to message handling soon.
    if (CWnd* item = GetDlgItem(label.id)) item->UpdateWindow();
  }
  SendDlgItemMessage(kBar, PBM_SETPOS, static_cast<WPARAM>(display.percent));
}

LONGLONG CProgressDlg::GetPos() {
  PumpWaitingMessages();
  return m_state.GetPos();
}

BOOL CProgressDlg::IsCanceled() {
  PumpWaitingMessages();
  return m_state.TakeCanceled();
}

void CProgressDlg::SetMessage(const CString& message) {
  // Kept so that a message set before Create still appears: OnInitDialog shows it.
  m_strMessage = message;
  if (GetSafeHwnd()) SetDlgItemText(kMessage, m_strMessage);
}

void CProgressDlg::ShowCancel() {
  if (CWnd* button = GetDlgItem(kCancel)) button->ShowWindow(SW_SHOW);
}

void CProgressDlg::HideCancel() {
  if (CWnd* button = GetDlgItem(kCancel)) button->ShowWindow(SW_HIDE);
}

void CProgressDlg::OnCancel() { m_state.Cancel(); }

BOOL CProgressDlg::DestroyWindow() {
  if (m_bWaitCursor) {
    EndWaitCursor();
    m_bWaitCursor = false;
  }
  // The parent is enabled first because Windows cannot activate a disabled window when this one
  // goes away.
  if (m_pProgressParent && m_pProgressParent->GetSafeHwnd()) m_pProgressParent->EnableWindow(TRUE);
  return CWavestoreDialog::DestroyWindow();
}

CProgressInfoSTD::CProgressInfoSTD(CWnd* parent) : m_pParent(parent) {}

CProgressInfoSTD::CProgressInfoSTD(const CProgressInfoSTD& other)
    : CProgressInfo(), m_pParent(other.m_pParent), m_strTitle(other.m_strTitle), m_nLower(other.m_nLower),
      m_nUpper(other.m_nUpper) {}

CProgressInfoSTD& CProgressInfoSTD::operator=(const CProgressInfoSTD& other) {
  if (this == &other) return *this;
  m_pParent = other.m_pParent;
  m_strTitle = other.m_strTitle;
  m_nLower = other.m_nLower;
  m_nUpper = other.m_nUpper;
  return *this;
}

CProgressInfoSTD::~CProgressInfoSTD() { Close(); }

void CProgressInfoSTD::Close() {
  if (!m_pDialog) return;
  if (m_pDialog->GetSafeHwnd()) m_pDialog->DestroyWindow();
  delete m_pDialog;
  m_pDialog = nullptr;
}

void CProgressInfoSTD::Started() {
  // Closing first enables the old dialog's parent again; with no parent given, Create picks the
  // main window to disable only if it is enabled.
  Close();
  m_pDialog = new CProgressDlg(m_strTitle, m_nLower, m_nUpper, TRUE, m_pParent);
  KVT_ASSERT(m_pDialog->GetSafeHwnd() != nullptr, "ProgressInfoSTD");
}

// Takes effect at the next Started; an open dialog keeps the range it was made with.
void CProgressInfoSTD::SetRange(LONGLONG lower, LONGLONG upper) {
  m_nLower = lower;
  m_nUpper = upper;
}

void CProgressInfoSTD::SetPos(LONGLONG position) {
  if (m_pDialog) m_pDialog->SetPos(position);
}

void CProgressInfoSTD::SetMessage(LPCSTR message) {
  if (m_pDialog) m_pDialog->SetMessage(message);
}

BOOL CProgressInfoSTD::IsCanceled() { return m_pDialog ? m_pDialog->IsCanceled() : TRUE; }
