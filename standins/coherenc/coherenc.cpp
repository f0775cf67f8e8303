// The coherence program as the review program meets it: it serves "coherenc" on the topic "system" and
// answers [open("<link file>")] by reading the link file (which deletes it). What it read goes to the log
// named by COHERENC_LOG, when set, a line each:
//   "ready", "open <path>", "recording <file>", "montage <name>", "instance <text>", "sections <n>",
//   "section <start> <end>" for each, "refused <command>", "end"
// It reports itself ready once its service is registered, and ends after five minutes, or on "[end]".
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/dde.h"
#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "workbench/framework/linkinfo.h"

namespace {

constexpr DWORD kLifetime = 5 * 60 * 1000;

DWORD g_inst = 0;
HSZ g_system = nullptr;
HANDLE g_registered = nullptr;

void Log(const std::string& line) {
  const char* path = std::getenv("COHERENC_LOG");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << '\n' << std::flush;
}

HDDEDATA Flags(DWORD flags) { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(flags)); }

// The path of [open("<path>")], or empty for any other command.
std::string OpenedPath(const std::string& command) {
  const std::string head = "[open(\"", tail = "\")]";
  if (command.size() < head.size() + tail.size() || command.compare(0, head.size(), head) != 0 ||
      command.compare(command.size() - tail.size(), tail.size(), tail) != 0)
    return std::string();
  return command.substr(head.size(), command.size() - head.size() - tail.size());
}

HDDEDATA Execute(HDDEDATA data) {
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  const std::string received(reinterpret_cast<const char*>(bytes), size);
  DdeUnaccessData(data);
  const std::string command = received.substr(0, received.find('\0'));
  if (command == "[end]") {
    PostQuitMessage(0);
    return Flags(DDE_FACK);
  }
  const std::string path = OpenedPath(command);
  CLinkInfo link;
  if (path.empty() || !link.Load(path.c_str())) {
    Log("refused " + command);
    return Flags(DDE_FNOTPROCESSED);
  }
  Log("open " + path);
  Log(std::string("recording ") + link.GetSigFileName());
  Log(std::string("montage ") + link.GetDefMontageName());
  Log(std::string("instance ") + link.GetFileInstance());
  Log("sections " + std::to_string(link.GetNumSections()));
  for (UINT i = 0; i < link.GetNumSections(); ++i) {
    LONG start = 0, end = 0;
    link.GetSectionAt(i, start, end);
    Log("section " + std::to_string(start) + " " + std::to_string(end));
  }
  return Flags(DDE_FACK);
}

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ topic, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      return Flags(DdeCmpStringHandles(topic, g_system) == 0);
    case XTYP_EXECUTE:
      return Execute(data);
    default:
      return nullptr;
  }
}

// The DDE side runs on a thread of its own; the main thread reports the program ready once it serves.
DWORD Serve(LPVOID) {
  if (DdeInitialize(&g_inst, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 3;
  g_system = DdeCreateStringHandle(g_inst, "system", CP_WINANSI);
  HSZ service = DdeCreateStringHandle(g_inst, "coherenc", CP_WINANSI);
  if (!DdeNameService(g_inst, service, nullptr, DNS_REGISTER)) return 4;
  SetEvent(g_registered);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
  }
  DdeUninitialize(g_inst);
  return 0;
}

}  // namespace

int main() {
  g_registered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD serverThread = 0;
  HANDLE server = CreateThread(nullptr, 0, Serve, nullptr, 0, &serverThread);
  if (!server) return 3;
  const ULONGLONG started = GetTickCount64();
  const HANDLE either[] = {g_registered, server};
  if (WaitForMultipleObjects(2, either, FALSE, kLifetime) == WAIT_OBJECT_0) {
    Log("ready");
    // Finding the main thread's queue empty reports the program ready to its starter.
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  const ULONGLONG elapsed = GetTickCount64() - started;
  if (WaitForSingleObject(server, elapsed < kLifetime ? static_cast<DWORD>(kLifetime - elapsed) : 0) == WAIT_TIMEOUT) {
    PostThreadMessage(serverThread, WM_QUIT, 0, 0);
    WaitForSingleObject(server, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeThread(server, &code);
  Log("end");
  return static_cast<int>(code);
}
