/*
 * Shows a modeless progress window while a run works on the same thread. The constructor creates
 * the window and disables the parent; SetProgress and IsStopped pump waiting messages, which is
 * how a button press reaches OnOK during the run. m_bStopped gives that button its two meanings:
 * the first OnOK sets it and changes the caption, the next one calls Close. The window can
 * therefore disappear during a pump, so the reporting methods check the handle first.
 */
#include "tracescope/shell/processingprogressdlg.h"

#include "bedrock/versiontext.h"
#include "commons/datetime.h"
#include "platform/ui/app.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The button's text once the run stopped or finished.
constexpr UINT kCloseText = 5038;
// The time of day of a log line.
constexpr UINT kTimeForm = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CProcessingProgressDlg, CDialog)
  ON_BN_CLICKED(CProcessingProgressDlg::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CProcessingProgressDlg::CProcessingProgressDlg(CWnd* parent) : m_pParent(parent) {
  if (!Create(IDD, parent)) return;
  if (m_pParent && m_pParent->GetSafeHwnd()) {
    m_pParent->EnableWindow(FALSE);
    EnableWindow(TRUE);
  }
  ShowWindow(SW_SHOW);
}

// Enables the parent again even when the run ends without WaitForClose; after an earlier Close it
// does nothing.
CProcessingProgressDlg::~CProcessingProgressDlg() { Close(); }

BOOL CProcessingProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_log.SubclassDlgItem(kLog, this);
  m_progress.SubclassDlgItem(kProgress, this);
  m_progress.SetRange(0, 100);
  CRect client;
  m_log.GetClientRect(&client);
  m_nWidest = client.Width();
  m_log.SetHorizontalExtent(m_nWidest);
  CenterWindow();
  return TRUE;
}

void CProcessingProgressDlg::AddMessage(const CSDateTime* time, LPCSTR source, LPCSTR text) {
  if (!GetSafeHwnd()) return;
  CString line;
  line.Format("%s\t%s\t%s", time ? time->AsString(kTimeForm) : "", source ? source : "", text ? text : "");
  m_log.AddString(line);
  // The widest line so far decides how far the log scrolls sideways.
  if (CDC* dc = m_log.GetDC()) {
    // A fresh device context does not carry the list's font, so it is selected for measuring and
    // the old one put back before the release.
    CFont* font = m_log.GetFont();
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    const int width = dc->GetTextExtent(line).cx;
    if (old) dc->SelectObject(old);
    m_log.ReleaseDC(dc);
    if (width > m_nWidest) {
      m_nWidest = width;
      m_log.SetHorizontalExtent(width);
    }
  }
  m_log.UpdateWindow();
}

void CProcessingProgressDlg::SetProgress(UINT i, UINT n) {
  if (!GetSafeHwnd()) return;
  // i counts from 0, so the record just done is included: i = 4 of n = 20 gives 25. With n = 0 the
  // bar stays where it is.
  if (n != 0) m_progress.SetPos(static_cast<int>((i + 1) * 100u / n));
  PumpWaitingMessages();
}

int CProcessingProgressDlg::IsStopped() {
  PumpWaitingMessages();
  return m_bStopped;
}

void CProcessingProgressDlg::Finish() {
  // The guard matters because OnOK in the stopped state would close the window.
  if (!m_bStopped) OnOK();
}

void CProcessingProgressDlg::WaitForClose() {
  Finish();
  bool quit = false;
  WPARAM exitCode = 0;
  while (GetSafeHwnd()) {
    m_bContinueModal = TRUE;
    const int result = RunModalLoop(MLF_NOIDLEMSG);
    if (result != -1 || !GetSafeHwnd()) break;
    // A quit message ended the loop, which posted it again: it waits until the dialog is closed.
    MSG msg;
    // The quit message is taken out of the queue, or the next pass would end at once on it.
    if (!PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) break;
    quit = true;
    exitCode = msg.wParam;
  }
  m_bContinueModal = FALSE;
  if (quit) PostQuitMessage(static_cast<int>(exitCode));
}

void CProcessingProgressDlg::OnOK() {
  if (m_bStopped) {
    Close();
    return;
  }
  m_bStopped = 1;
  SetDlgItemText(IDOK, KvtLoadString(kCloseText));
}

void CProcessingProgressDlg::OnCancel() {}

void CProcessingProgressDlg::OnHelp() { HelpFunction(nullptr, "IDD_PROCESSING"); }

BOOL CProcessingProgressDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

BOOL CProcessingProgressDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CProcessingProgressDlg::Close() {
  if (!GetSafeHwnd()) return;
  // The parent is enabled before the window goes, since Windows may otherwise activate another
  // application's window.
  if (m_pParent && m_pParent->GetSafeHwnd()) m_pParent->EnableWindow(TRUE);
  DestroyWindow();
}
