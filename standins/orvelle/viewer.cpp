/*
 * Runs a window that gets its content over DDE. Start registers the service, creates the window
 * with its read-only edit control, reads the start argument and sets a timer; after that, messages
 * drive everything. DDE calls the static Callback, which finds the window through g_viewer, keeps
 * the set of open conversations and passes executes on to Execute. Start and Execute both have a
 * text read into a Selection and give it to Show only if it was not refused. When the window goes,
 * OnDestroy ends DDE and PostNcDestroy frees a started object.
 */
#include "viewer.h"

#include <fstream>

#include "platform/base/thread.h"

namespace orvelle {
namespace {

constexpr UINT_PTR kNobodyTimer = 1;
constexpr UINT kNobodyMilliseconds = 60000;
constexpr UINT kTextId = 100;

// The one viewer of the process, for the DDE callback.
CViewerWindow* g_viewer = nullptr;

HDDEDATA Flags(DWORD flags) { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(flags)); }

// The cast matters where char is signed: the byte 0xE4 would count as -28, below 0x20, and an
// umlaut would turn into '?'.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewerWindow, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CViewerWindow::Start(const std::string& logPath, const std::string& argument) {
  m_log = logPath;
  Log("start " + std::to_string(GetCurrentProcessId()));
  Log("argument " + Printable(argument));
  // The service comes first: making the window may already find the queue empty, which tells the starter
  // that the viewer is ready to be connected to.
  g_viewer = this;
  if (DdeInitialize(&m_instance, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
    m_instance = 0;
    g_viewer = nullptr;
    return FALSE;
  }
  m_service = DdeCreateStringHandle(m_instance, kService, CP_WINANSI);
  if (!DdeNameService(m_instance, m_service, nullptr, DNS_REGISTER) ||
      !CreateEx(0, nullptr, kService, WS_OVERLAPPEDWINDOW, CRect(100, 100, 600, 400), nullptr, 0)) {
    DdeUninitialize(m_instance);
    m_instance = 0;
    g_viewer = nullptr;
    return FALSE;
  }
  Log("registered");
  if (!argument.empty()) {
    Selection selection;
    // A refused argument is only logged; the viewer stays up and can still be given a selection by
    // an execute.
    const std::string refused = ReadStartArgument(argument, &selection);
    if (refused.empty())
      Show(selection);
    else
      Log("refused " + refused);
  }
  SetTimer(kNobodyTimer, kNobodyMilliseconds);
  // From here on PostNcDestroy deletes the object. The failure returns above leave this false, so
  // the caller's object outlives a window that was destroyed while being made.
  m_started = true;
  return TRUE;
}

CString CViewerWindow::GetShownText() const {
  CString text;
  m_text.GetWindowText(text);
  return text;
}

int CViewerWindow::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  return m_text.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, client, this, kTextId) ? 0 : -1;
}

void CViewerWindow::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_text.GetSafeHwnd()) m_text.MoveWindow(0, 0, cx, cy);
}

void CViewerWindow::OnTimer(UINT_PTR id) {
  if (id != kNobodyTimer) return CWnd::OnTimer(id);
  // A window timer repeats until killed, and one check is enough: m_connected stays true once a
  // conversation was confirmed, even if that has ended since.
  KillTimer(kNobodyTimer);
  if (!m_connected) DestroyWindow();
}

void CViewerWindow::OnDestroy() {
  if (m_instance) DdeUninitialize(m_instance);
  m_instance = 0;
  if (g_viewer == this) g_viewer = nullptr;
  Log("end");
  CWnd::OnDestroy();
}

void CViewerWindow::PostNcDestroy() {
  // Until started, the one who called Start owns the object.
  if (m_started) delete this;
}

HDDEDATA CALLBACK CViewerWindow::Callback(UINT type, UINT, HCONV conversation, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR,
                                          ULONG_PTR) {
  CViewerWindow* viewer = g_viewer;
  if (!viewer) return nullptr;
  switch (type) {
    case XTYP_CONNECT: {
      HSZ topic = DdeCreateStringHandle(viewer->m_instance, kTopic, CP_WINANSI);
      const bool ours = DdeCmpStringHandles(hsz1, topic) == 0;
      DdeFreeStringHandle(viewer->m_instance, topic);
      // A nonzero result accepts the conversation, a null one turns it down.
      return Flags(ours);
    }
    case XTYP_CONNECT_CONFIRM:
      viewer->m_conversations.insert(conversation);
      viewer->m_connected = true;
      viewer->Log(std::string("connect ") + kTopic);
      return nullptr;
    case XTYP_DISCONNECT:
      // Only a conversation that was confirmed earlier counts. The close is posted, not carried
      // out here, because OnDestroy uninitializes DDE and this callback must return first.
      if (viewer->m_conversations.erase(conversation)) {
        viewer->Log("disconnect");
        // The review program that opened the last conversation has let the viewer go.
        if (viewer->m_conversations.empty()) viewer->PostMessage(WM_CLOSE);
      }
      return nullptr;
    case XTYP_EXECUTE:
      return viewer->Execute(data);
    default:
      return nullptr;
  }
}

HDDEDATA CViewerWindow::Execute(HDDEDATA data) {
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  std::string command = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
  DdeUnaccessData(data);
  // Cuts the text at its first NUL, such as a terminator sent along with it. Without one, find
  // gives npos, the largest size_t, and min keeps the whole length.
  command.resize(std::min(command.size(), command.find('\0')));
  Selection selection;
  const std::string refused = ReadCommand(command, &selection);
  if (!refused.empty()) {
    Log("refused " + refused);
    return Flags(DDE_FNOTPROCESSED);
  }
  // Needs no Printable: ReadCommand has already refused texts with control characters.
  Log("execute " + command);
  Show(selection);
  return Flags(DDE_FACK);
}

void CViewerWindow::Show(const Selection& selection) {
  std::string labels;
  for (const std::string& label : selection.labels) labels += (labels.empty() ? "" : ", ") + label;
  const std::string text = "Patient: " + selection.lastName + ", " + selection.firstName + " (" + selection.patientId +
                           ")\r\nAufzeichnung: " + selection.recording + "\r\nMontage: " + selection.montage +
                           "\r\nKan\xE4le: " + labels;
  m_text.SetWindowText(text.c_str());
}

void CViewerWindow::Log(const std::string& line) const {
  if (m_log.empty()) return;
  // Opened, flushed and closed for each line, so the log can be followed while the viewer runs.
  std::ofstream out(m_log, std::ios::app | std::ios::binary);
  out << line << '\n' << std::flush;
}

}  // namespace orvelle
