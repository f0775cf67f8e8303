// The trend program as far as the review program's DDE link to it reaches, for the tests. The review program
// starts it from its program folder as "LivePlot" (or "Skimview"); it serves "Live Plotting" on the topic
// "Korvanta Reviewer" (exactly that text) and acknowledges every execute; started with /V it connects back to
// the review program ("Korvanta Reviewer", topic "LivePlotting"). "[say <text>]" also makes it send <text> to
// the review program over its own conversation once it has answered. It appends what happens to "<name>.log"
// beside its start name, a line each:
//   "start <process id>", "argument <text>" (one per argument), "registered", "ready",
//   "connect <topic>", "execute <text>", "said <text>" or "unsaid <text>", "disconnect", "end"
// It ends when the last conversation opened to it has ended, and by itself 30 s after its start.
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "platform/base/dde.h"
#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"

namespace {

constexpr DWORD kLifetime = 30000;
constexpr UINT kSayMessage = WM_APP + 1;
constexpr char kTopic[] = "Korvanta Reviewer";

std::string g_log;
bool g_linkBack = false;
DWORD g_inst = 0;
DWORD g_serverThread = 0;
HCONV g_back = nullptr;
std::set<HCONV> g_served;
HANDLE g_registered = nullptr;

void Log(const std::string& line) {
  std::ofstream out(g_log, std::ios::app | std::ios::binary);
  out << line << '\n' << std::flush;
}

HDDEDATA Flags(DWORD flags) { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(flags)); }

std::string Text(HSZ handle) {
  char text[256] = "";
  DdeQueryString(g_inst, handle, text, sizeof text, CP_WINANSI);
  return text;
}

// The conversation back to the review program, made when first needed.
HCONV Back() {
  if (g_back) return g_back;
  HSZ service = DdeCreateStringHandle(g_inst, "Korvanta Reviewer", CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(g_inst, "LivePlotting", CP_WINANSI);
  g_back = DdeConnect(g_inst, service, topic, nullptr);
  DdeFreeStringHandle(g_inst, service);
  DdeFreeStringHandle(g_inst, topic);
  return g_back;
}

void Say(const std::string& text) {
  HCONV back = Back();
  const BOOL said = back && DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                                 static_cast<DWORD>(text.size() + 1), back, nullptr, CF_TEXT,
                                                 XTYP_EXECUTE, 10000, nullptr) != nullptr;
  Log((said ? "said " : "unsaid ") + text);
}

HDDEDATA Execute(HDDEDATA data) {
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  const std::string received(reinterpret_cast<const char*>(bytes), size);
  DdeUnaccessData(data);
  const std::string command = received.substr(0, received.find('\0'));
  Log("execute " + command);
  if (command.rfind("[say ", 0) == 0 && command.back() == ']') {
    // Sent once this answer is out: the review program waits for it meanwhile.
    auto* text = new std::string(command.substr(5, command.size() - 6));
    PostThreadMessage(g_serverThread, kSayMessage, 0, reinterpret_cast<LPARAM>(text));
  }
  return Flags(DDE_FACK);
}

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV conversation, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      return Flags(Text(hsz1) == kTopic);
    case XTYP_CONNECT_CONFIRM:
      g_served.insert(conversation);
      Log("connect " + Text(hsz1));
      return nullptr;
    case XTYP_DISCONNECT:
      if (conversation == g_back) g_back = nullptr;
      if (g_served.erase(conversation)) {
        Log("disconnect");
        if (g_served.empty()) PostQuitMessage(0);
      }
      return nullptr;
    case XTYP_EXECUTE:
      return Execute(data);
    default:
      return nullptr;
  }
}

// The DDE side, on a thread of its own; runs until the last conversation ended or the main thread ends it.
DWORD Serve(LPVOID) {
  if (DdeInitialize(&g_inst, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 3;
  HSZ service = DdeCreateStringHandle(g_inst, "Live Plotting", CP_WINANSI);
  if (!DdeNameService(g_inst, service, nullptr, DNS_REGISTER)) return 4;
  Log("registered");
  SetEvent(g_registered);
  if (g_linkBack) Back();
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == kSayMessage) {
      auto* text = reinterpret_cast<std::string*>(msg.lParam);
      Say(*text);
      delete text;
    }
  }
  DdeUninitialize(g_inst);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 2;
  g_log = std::string(argv[0]) + ".log";
  Log("start " + std::to_string(GetCurrentProcessId()));
  for (int i = 1; i < argc; ++i) {
    Log(std::string("argument ") + argv[i]);
    if (std::string(argv[i]) == "/V") g_linkBack = true;
  }
  const ULONGLONG started = GetTickCount64();
  g_registered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE server = CreateThread(nullptr, 0, Serve, nullptr, 0, &g_serverThread);
  if (!server) return 3;
  const HANDLE either[] = {g_registered, server};
  if (WaitForMultipleObjects(2, either, FALSE, kLifetime) == WAIT_OBJECT_0) {
    Log("ready");
    // Finding the main thread's queue empty reports the program ready to its starter.
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  const ULONGLONG elapsed = GetTickCount64() - started;
  const DWORD left = elapsed < kLifetime ? static_cast<DWORD>(kLifetime - elapsed) : 0;
  if (WaitForSingleObject(server, left) == WAIT_TIMEOUT) {
    PostThreadMessage(g_serverThread, WM_QUIT, 0, 0);
    WaitForSingleObject(server, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeThread(server, &code);
  Log("end");
  return static_cast<int>(code);
}
