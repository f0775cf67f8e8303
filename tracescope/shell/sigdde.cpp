// TraceScope's DDE links: the service "Korvanta Reviewer" with its callback, the trend program's commands,
// the queue of commands for the trend program, the starting of the trend program and the grid-electrode
// viewer, and the shell's "[tile] " and "[openAt(...)]".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "commons/commonsutil.h"
#include "platform/ui/dialog.h"
#include "platform/ui/windowplace.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/framework/ddeexec.h"

namespace {

constexpr char kServerTopic[] = "LivePlotting";
constexpr char kResultItem[] = "$LP$EXECUTE$RESULT";
constexpr char kTrendService[] = "Live Plotting";
constexpr char kViewerService[] = "Korvanta Orvelle";
constexpr char kPartnerTopic[] = "Korvanta Reviewer";
// A received execute holds fewer bytes than this.
constexpr DWORD kMaxExecuteBytes = 500;
// A received command name, and each placement field, has at most this many characters.
constexpr size_t kMaxNameLength = 49;
constexpr size_t kMaxFieldLength = 49;
// The shell's texts (the platform's limit of shell DDE texts) and the openAt time text.
constexpr size_t kMaxShellText = 4096;
constexpr size_t kMaxTimeText = 64;
constexpr int kMaxTries = 50;
constexpr UINT kHiddenSectionsText = 5141;
constexpr char kTilePrefix[] = "[tile] ";
constexpr char kOpenAtPrefix[] = "[openAt(\"";
constexpr char kOpenAtMiddle[] = "\",\"";

HDDEDATA Answer(UINT_PTR value) { return reinterpret_cast<HDDEDATA>(value); }

// The text of a string handle, as the partner wrote it.
CString HandleText(DWORD instance, HSZ handle) {
  char text[256] = "";
  DdeQueryString(instance, handle, text, sizeof text, CP_WINANSI);
  return text;
}

HDDEDATA Execute(CSigApp& app, HCONV conversation, HDDEDATA data) {
  if (!app.GetServerConversation() || conversation != app.GetServerConversation()) return Answer(0);
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  if (!bytes || size >= kMaxExecuteBytes) {
    if (bytes) DdeUnaccessData(data);
    return Answer(0);
  }
  // The command runs up to its terminating zero, or over every byte sent.
  const CString text(reinterpret_cast<const char*>(bytes), static_cast<int>(strnlen(reinterpret_cast<const char*>(bytes), size)));
  DdeUnaccessData(data);
  OnTrendCommand(text);
  return Answer(DDE_FACK);
}

// The programs the links start are named with ".exe" and lie in the program folder.
HCONV ConnectPartner(CSigApp& app, LPCSTR program, LPCSTR service, LPCSTR arguments) {
  const CString commandLine = app.GetProgramFolder() + program + " " + (arguments ? arguments : "");
  return KvtDdeConnect(app.GetDdeInstance(), commandLine, service, kPartnerTopic, TRUE, SW_SHOWNORMAL);
}

void ShowHiddenSectionsMessage() {
  CString text;
  text.LoadString(kHiddenSectionsText);
  AfxMessageBox(text, MB_OK);
}

}  // namespace

// ---- The service ---------------------------------------------------------------------------------------

HDDEDATA CALLBACK AppDdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                 ULONG_PTR, ULONG_PTR) {
  // (The platform's DDE layer has no monitor transactions.)
  CSigApp* app = GetSigApp();
  if (!app || app->GetDdeInstance() == 0) return Answer(0);
  const DWORD instance = app->GetDdeInstance();
  switch (type) {
    case XTYP_CONNECT:
      // The topic as the partner wrote it, compared exactly.
      return Answer(HandleText(instance, hsz1) == kServerTopic ? TRUE : FALSE);
    case XTYP_CONNECT_CONFIRM:
      if (HandleText(instance, hsz1) == kServerTopic) app->SetServerConversation(conversation);
      return Answer(TRUE);
    case XTYP_DISCONNECT:
      // Only the link that ended is forgotten.
      if (conversation == app->GetTrendConversation()) app->SetTrendConversation(nullptr);
      if (conversation == app->GetViewerConversation()) app->SetViewerConversation(nullptr);
      if (conversation == app->GetServerConversation()) app->SetServerConversation(nullptr);
      return Answer(TRUE);
    case XTYP_EXECUTE:
      return Execute(*app, conversation, data);
    case XTYP_REQUEST:
      // The result item of an execute is known; it has no data.
      if (format == CF_TEXT && app->GetServerConversation()) {
        [[maybe_unused]] const bool result = HandleText(instance, hsz2) == kResultItem;
      }
      return Answer(0);
    default:
      return Answer(0);
  }
}

// ---- Received commands ---------------------------------------------------------------------------------

BOOL SplitTrendCommand(LPCSTR text, CString& name, CString& arguments) {
  if (!text || text[0] != '<') return FALSE;
  const char* start = text + 1;
  size_t length = 0;
  while (start[length] != '>') {
    if (start[length] == '\0' || length >= kMaxNameLength) return FALSE;
    ++length;
  }
  name = CString(start, static_cast<int>(length));
  arguments = start + length + 1;
  return TRUE;
}

BOOL ParseTrendFields(LPCSTR text, int count, int* values) {
  if (!text || count <= 0 || !values) return FALSE;
  std::string_view rest(text);
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  for (int i = 0; i < count; ++i) {
    const size_t comma = i + 1 < count ? rest.find(',') : std::string_view::npos;
    if (i + 1 < count && comma == std::string_view::npos) return FALSE;
    std::string_view field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (field.size() > kMaxFieldLength) return FALSE;
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
    if (i == 0 && field.empty()) return FALSE;
    // A decimal number, any fractional part cut; a field without one counts 0.
    double value = 0.0;
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    const auto parsed = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    if (parsed.ec == std::errc::result_out_of_range) return FALSE;
    if (parsed.ec != std::errc()) value = 0.0;
    value = std::trunc(value);
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
      return FALSE;
    }
    values[i] = static_cast<int>(value);
  }
  return TRUE;
}

void OnTrendCommand(LPCSTR text) {
  CString name, arguments;
  if (!SplitTrendCommand(text, name, arguments)) return;
  CMainFrame* main = GetMainFrameWnd();
  if (!main || !main->GetSafeHwnd()) return;
  if (name == "LPPLACEMENT") {
    main->ApplyTrendPlacement(arguments);
  } else if (name == "LPMOVECURSOR") {
    if (auto* document = dynamic_cast<CSigDoc*>(main->GetActiveSigDoc())) document->MoveCursorToTime(arguments);
  } else if (name == "LPACTIVATE") {
    main->ApplyTrendActivation();
  } else if (name == "LPCLOSE") {
    main->ApplyTrendClose(arguments);
  }
}

// ---- Outgoing commands ---------------------------------------------------------------------------------

BOOL HasSoundQuotedValues(LPCSTR text, int values) {
  if (!text) return FALSE;
  const auto quotes = std::count(text, text + std::strlen(text), '"');
  return quotes == 2 * static_cast<std::ptrdiff_t>(values);
}

void CSigApp::QueueTrendCommand(DWORD instance, HCONV conversation, LPCSTR text) {
  CWnd* main = m_pMainWnd;
  if (!main || !::IsWindow(main->GetSafeHwnd())) return;
  main->KillTimer(kActivationTimer);
  if (m_trendQueue.GetCount() < kMaxQueuedTrendCommands) {
    auto* command = new DDECMD;
    command->nTries = kMaxTries;
    command->dwInstance = instance;
    command->hConversation = conversation;
    command->strCommand = text ? text : "";
    m_trendQueue.AddTail(command);
  }
  if (!m_bQueueTimerArmed) {
    main->SetTimer(kTrendQueueTimer, 200);
    m_bQueueTimerArmed = TRUE;
  }
}

void CSigApp::SendQueuedTrendCommands() {
  while (!m_trendQueue.IsEmpty()) {
    auto* command = static_cast<DDECMD*>(m_trendQueue.GetHead());
    if (KvtDdeCommand(command->dwInstance, command->hConversation, command->strCommand, FALSE)) {
      delete static_cast<DDECMD*>(m_trendQueue.RemoveHead());
      continue;
    }
    // The commands keep their order: the pass ends at the first that is not taken.
    if (--command->nTries <= 0) delete static_cast<DDECMD*>(m_trendQueue.RemoveHead());
    return;
  }
}

BOOL CSigApp::SendTrendCommand(LPCSTR text) {
  if (KvtDdeCommand(m_dwDdeInstance, m_hPeerConversation, text, FALSE)) return TRUE;
  QueueTrendCommand(m_dwDdeInstance, m_hPeerConversation, text);
  return FALSE;
}

void CSigApp::EmptyTrendQueue() {
  while (!m_trendQueue.IsEmpty()) delete static_cast<DDECMD*>(m_trendQueue.RemoveHead());
}

// ---- Partner programs ----------------------------------------------------------------------------------

CString CSigApp::GetProgramFolder() const {
  return m_strProgramFolderForTest.IsEmpty() ? CString(KvtGetModuleDir()) : m_strProgramFolderForTest;
}

void StartTrendProgram(LPCSTR arguments) {
  CSigApp* app = GetSigApp();
  // The recording's and the workspace's paths are the argument text's two quoted values.
  if (!app || !HasSoundQuotedValues(arguments, 2)) return;
  app->SetTrendConversation(
      ConnectPartner(*app, app->IsBrowseEdition() ? "Skimview.exe" : "LivePlot.exe", kTrendService, arguments));
}

void StartElectrodeViewer(LPCSTR arguments) {
  CSigApp* app = GetSigApp();
  if (!app) return;
  const HCONV previous = app->GetViewerConversation();
  const HCONV conversation = ConnectPartner(*app, "Korvanta Orvelle.exe", kViewerService, arguments);
  if (previous && previous != conversation) DdeDisconnect(previous);
  app->SetViewerConversation(conversation);
}

// ---- The shell's commands ------------------------------------------------------------------------------

BOOL ParseOpenAtCommand(LPCSTR text, BOOL& tile, CString& path, CSDateTime& time) {
  if (!text) return FALSE;
  const size_t length = strnlen(text, kMaxShellText + 1);
  if (length > kMaxShellText) return FALSE;
  std::string_view rest(text, length);
  tile = rest.substr(0, sizeof kTilePrefix - 1) == kTilePrefix;
  if (tile) rest.remove_prefix(sizeof kTilePrefix - 1);
  if (rest.substr(0, sizeof kOpenAtPrefix - 1) != kOpenAtPrefix) return FALSE;
  rest.remove_prefix(sizeof kOpenAtPrefix - 1);
  const size_t pathEnd = rest.find('"');
  if (pathEnd == std::string_view::npos || pathEnd > MAX_PATH) return FALSE;
  const std::string_view pathText = rest.substr(0, pathEnd);
  rest.remove_prefix(pathEnd);
  if (rest.substr(0, sizeof kOpenAtMiddle - 1) != kOpenAtMiddle) return FALSE;
  rest.remove_prefix(sizeof kOpenAtMiddle - 1);
  const size_t timeEnd = rest.find('"');
  if (timeEnd == std::string_view::npos || timeEnd > kMaxTimeText) return FALSE;
  const CString timeText(rest.data(), static_cast<int>(timeEnd));
  CSDateTime parsed;
  if (!parsed.FromString(timeText)) return FALSE;
  path = CString(pathText.data(), static_cast<int>(pathText.size()));
  time = parsed;
  return TRUE;
}

BOOL CSigApp::OnDDECommand(LPSTR lpszCommand) {
  if (CKvtWinApp::OnDDECommand(lpszCommand)) return TRUE;
  BOOL tile = FALSE;
  CString path;
  CSDateTime time;
  CDocument* document = nullptr;
  if (ParseOpenAtCommand(lpszCommand, tile, path, time)) document = OpenDocumentFile(path);
  if (!document) {
    // A "[ReadOnly]" of a command that opened nothing must not reach the next recording opened.
    m_bOpenReadOnly = FALSE;
    return FALSE;
  }
  ShowForShellOpen(tile);
  PlaceCursorAtTime(document, time);
  m_nCmdShow = -1;
  m_pCmdInfo = m_pSavedCmdInfo;
  return TRUE;
}

void CSigApp::ShowForShellOpen(BOOL tile) {
  CWnd* main = m_pMainWnd;
  if (!main || !main->GetSafeHwnd()) return;
  int show = m_nCmdShow == SW_HIDE ? m_nDdeStartShow : m_nCmdShow;
  if (show == -1 || show == SW_SHOWNORMAL) show = main->IsIconic() ? SW_RESTORE : SW_SHOW;
  main->ShowWindow(show);
  if (show != SW_MINIMIZE) main->SetForegroundWindow();
  if (!tile) return;
  // The lower half of the desktop, above a task bar's 24 pixels.
  // The desktop's placement: shown normally over the primary screen.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  placement.showCmd = SW_SHOWNORMAL;
  RECT& normal = placement.rcNormalPosition;
  ::GetWindowRect(::GetDesktopWindow(), &normal);
  normal.top += (normal.bottom - normal.top + 1) / 2;
  normal.bottom -= 24;
  main->SetWindowPlacement(&placement);
}

CDocument* CSigApp::OpenDocumentAt(LPCSTR path, const CSDateTime& time) {
  CDocument* document = OpenDocumentFile(path);
  if (document) PlaceCursorAtTime(document, time);
  return document;
}

void CSigApp::PlaceCursorAtTime(CDocument* document, const CSDateTime& time) {
  auto* sigDoc = dynamic_cast<CSigDoc*>(document);
  CVSigFile* file = sigDoc ? sigDoc->GetVSigFile() : nullptr;
  if (!file) return;
  CTraceView* view = nullptr;
  for (POSITION pos = sigDoc->GetFirstViewPosition(); pos && !view;) view = dynamic_cast<CTraceView*>(sigDoc->GetNextView(pos));
  if (file->GetNumRecords() < 1) {
    ShowHiddenSectionsMessage();
    return;
  }
  int found = 0;
  LONG sample = file->GetSampleAtTime(time, &found);
  if (sample < 0) sample = file->GetSampleAtTime(time - CSTimeSpan(0.5), &found);
  if (sample < 0) sample = file->GetSampleAtTime(time + CSTimeSpan(0.5), &found);
  if (sample < 0) {
    ShowHiddenSectionsMessage();
    sample = 0;
  }
  const UINT perRecord = file->GetSamplesRecord();
  // The view takes its size from its frame's layout, which a recording opened just now may not have had.
  if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) frame->RecalcLayout();
  if (view && perRecord > 0) view->MoveCursor(static_cast<int>(sample / static_cast<LONG>(perRecord)), 0, FALSE, TRUE);
}
