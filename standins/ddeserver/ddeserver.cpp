/*
 * Runs a DDE service on one thread while the calling thread watches its lifetime. ServeSystemTopic
 * fills the globals and starts Serve, which registers the service and pumps messages; Callback
 * runs from that loop and hands commands to Execute, which asks the caller's handler. A quit
 * message ends the loop, posted by "[end]" or, when time is up, by the waiting thread. The globals
 * describe a single service, so calls of ServeSystemTopic must not overlap.
 */
#include "standins/ddeserver/ddeserver.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/base/dde.h"
#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"

namespace standin {
namespace {

constexpr char kEnd[] = "[end]";

DWORD g_inst = 0;
HSZ g_system = nullptr;
HANDLE g_registered = nullptr;
const char* g_service = nullptr;
// Points to the caller's handler, which stays valid because ServeSystemTopic returns only after
// the server thread has ended.
const ExecuteHandler* g_execute = nullptr;

HDDEDATA Flags(DWORD flags) { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(flags)); }

HDDEDATA Execute(HDDEDATA data) {
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  const char* text = reinterpret_cast<const char*>(bytes);
  const bool end = bytes && std::string(text, strnlen(text, size)) == kEnd;
  const bool done = end || (bytes && (*g_execute)(text, size));
  DdeUnaccessData(data);
  // Ends the loop in Serve, since the callback runs on that thread; the answer below is still
  // returned first.
  if (end) PostQuitMessage(0);
  return Flags(done ? DDE_FACK : DDE_FNOTPROCESSED);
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
  HSZ service = DdeCreateStringHandle(g_inst, g_service, CP_WINANSI);
  if (!DdeNameService(g_inst, service, nullptr, DNS_REGISTER)) return 4;
  // Reached only when registration worked. Otherwise the thread ends with 3 or 4, which the
  // starter's wait notices too.
  SetEvent(g_registered);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
  }
  DdeUninitialize(g_inst);
  return 0;
}

}  // namespace

int ServeSystemTopic(const char* service, const ExecuteHandler& execute, const std::function<void(const std::string&)>& log,
                     DWORD lifetime) {
  g_service = service;
  g_execute = &execute;
  g_registered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD serverThread = 0;
  HANDLE server = CreateThread(nullptr, 0, Serve, nullptr, 0, &serverThread);
  if (!server) return 3;
  const ULONGLONG started = GetTickCount64();
  const HANDLE either[] = {g_registered, server};
  if (WaitForMultipleObjects(2, either, FALSE, lifetime) == WAIT_OBJECT_0) {
    log("ready");
    // Finding the main thread's queue empty reports the program ready to its starter.
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  const ULONGLONG elapsed = GetTickCount64() - started;
  // Only the rest of the lifetime is waited: 200 ms of 300000 spent leave 299800. The comparison
  // keeps the unsigned difference from wrapping.
  if (WaitForSingleObject(server, elapsed < lifetime ? static_cast<DWORD>(lifetime - elapsed) : 0) == WAIT_TIMEOUT) {
    PostThreadMessage(serverThread, WM_QUIT, 0, 0);
    WaitForSingleObject(server, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeThread(server, &code);
  log("end");
  return static_cast<int>(code);
}

void AppendLogLine(const char* variable, const std::string& line) {
  const char* path = std::getenv(variable);
  if (!path || !*path) return;
  // Opened and closed for each line, so another process can read the log while the program runs.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << '\n' << std::flush;
}

}  // namespace standin
