/*
 * Shows please-wait windows in two ways. One lives on the caller's thread: its constructor creates
 * the dialog, and OnInitDialog looks up the controls that later text and progress calls use. The
 * other runs on a second thread, which its owner creates suspended, supplies with texts and delay,
 * and then resumes. The owner's destructor signals the thread's event, waits for the thread to
 * end, and only then reads its result and deletes it.
 */
#include "commons/waitdlg.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/windowplace.h"

IMPLEMENT_DYNAMIC(CWaitDialog, CCommonsDialog)
IMPLEMENT_DYNCREATE(CWaitWindowThread, CWinThread)

namespace {

constexpr UINT kWaitTemplate = 1;
constexpr UINT kDelayedTemplate = 2;
constexpr int kMessageText = 1;
constexpr int kProgressBar = 2;
// The same number as the progress bar, but in the other template, so the two never meet.
constexpr int kDelayedText = 2;
// How much taller a note with progress is: the bar lies below the template's height.
constexpr int kProgressHeight = 40;
constexpr const char* kWaitDlgUnit = "waitdlg";

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CWaitDialog

BEGIN_MESSAGE_MAP(CWaitDialog, CCommonsDialog)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CWaitDialog::CWaitDialog(LPCSTR message, LPCSTR caption, CWnd* parent, int withProgress)
    : CCommonsDialog(kWaitTemplate, parent), m_withProgress(withProgress) {
  KVT_ASSERT(message, kWaitDlgUnit);
  // OnInitDialog runs inside Create, so the control pointers are set before the message is stored
  // below.
  if (!Create(kWaitTemplate, parent)) return;
  if (parent) ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (caption && *caption) SetWindowText(caption);
  if (m_withProgress) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(&placement);
    // Only the bottom edge moves: a note from 100 to 200 then reaches 240, its top unchanged.
    placement.rcNormalPosition.bottom += kProgressHeight;
    SetWindowPlacement(&placement);
  }
  if (message) SetMessageText(message);
  // Paints at once, since the caller may be busy and handle no messages for a while.
  RedrawWindow();
}

CWaitDialog::~CWaitDialog() {
  if (m_hWnd) DestroyWindow();
}

BOOL CWaitDialog::OnInitDialog() {
  CCommonsDialog::OnInitDialog();
  m_progress = GetDlgItem(kProgressBar);
  m_message = GetDlgItem(kMessageText);
  return TRUE;
}

void CWaitDialog::SetMessageText(LPCSTR text) {
  if (!m_hWnd) return;
  KVT_ASSERT(text, kWaitDlgUnit);
  if (text && m_message) m_message->SetWindowText(text);
}

void CWaitDialog::StepProgressBar(UINT step) {
  if (!m_hWnd) return;
  KVT_ASSERT(m_withProgress, kWaitDlgUnit);
  if (!m_withProgress || !m_progress) return;
  // From 90, a step of 25 gives 115 and is held at 100.
  m_position = static_cast<int>(std::min<UINT>(static_cast<UINT>(m_position) + step, 100));
  m_progress->SendMessage(PBM_SETPOS, static_cast<WPARAM>(m_position));
}

// ---------------------------------------------------------------------------------------------------------
// The delayed note

CWaitWindowThread::CWaitWindowThread() : m_end(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

CWaitWindowThread::~CWaitWindowThread() {
  if (m_end) CloseHandle(m_end);
}

void CWaitWindowThread::SetWaitParams(LPCSTR message, LPCSTR caption, UINT delayMs) {
  m_message = message ? message : "";
  m_caption = caption ? caption : "";
  m_delay = delayMs;
}

void CWaitWindowThread::StopWaiting() {
  // The event resets itself and stays signalled until one wait takes it, so a stop that arrives
  // while the note is being created still ends the second wait.
  if (m_end) SetEvent(m_end);
}

BOOL CWaitWindowThread::InitInstance() {
  // An end within the delay means no note is ever made; returning FALSE ends the thread without a
  // message loop.
  if (WaitForSingleObject(m_end, m_delay) == WAIT_OBJECT_0) return FALSE;
  // Without owner, so that the note stands apart from the main window of the busy thread.
  m_shownOver = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  m_pMainWnd = nullptr;
  auto* note = new CCommonsDialog(kDelayedTemplate, nullptr);
  const BOOL shown = note->Create(kDelayedTemplate, nullptr);
  if (shown) {
    if (!m_caption.IsEmpty()) note->SetWindowText(m_caption);
    if (!m_message.IsEmpty()) note->SetDlgItemText(kDelayedText, m_message);
  } else {
    // No note appeared, so the owner has no window to bring forward.
    m_shownOver = nullptr;
  }
  // No messages are taken meanwhile: the note shows what it showed when it was made.
  WaitForSingleObject(m_end, INFINITE);
  if (shown) note->DestroyWindow();
  delete note;
  return FALSE;
}

CDelayedWaitDlg::CDelayedWaitDlg(LPCSTR message, LPCSTR caption, UINT delayMs)
    : m_thread(static_cast<CWaitWindowThread*>(
          AfxBeginThread(RUNTIME_CLASS(CWaitWindowThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED))) {
  if (!m_thread) return;
  // The object must outlive its thread, because the destructor still uses its handle and
  // ShownOver().
  m_thread->m_bAutoDelete = FALSE;
  const CWinApp* app = AfxGetApp();
  m_thread->SetWaitParams(message, caption ? caption : app ? app->m_pszAppName : nullptr, delayMs);
  m_thread->ResumeThread();
}

CDelayedWaitDlg::~CDelayedWaitDlg() {
  if (!m_thread) return;
  m_thread->StopWaiting();
  WaitForSingleObject(m_thread->m_hThread, INFINITE);
  // The main window belongs to this thread: it is brought forward here, once the note has gone.
  if (const HWND shownOver = m_thread->ShownOver(); shownOver && ::IsWindow(shownOver)) ::SetForegroundWindow(shownOver);
  delete m_thread;
}
