// The DDE partner of the DDE utilities' tests, a program on the platform:
//   ddepartner <service> [--log <file>] [--refuse] [--ready-after <ms> | --never-ready] [--lifetime <ms>]
// It registers the service and accepts conversations on the topic "system" (in any case). It acknowledges
// each execute, or refuses it with --refuse, and appends what happens to the log file, a line each:
//   "start <process id>", "registered", "ready", "connect", "execute <bytes> <text>", "disconnect", "end"
// where <bytes> counts the data received (a command sent with its terminating zero has one more than its
// text). It reports itself ready for input --ready-after milliseconds after it registered (at once without
// the option), or never with --never-ready, and ends by itself after --lifetime milliseconds (30,000 without).
// Commands it also acts on, acknowledged or refused as any other:
//   "[hang <mutex>]"    answers only once it could take the named mutex (which its sender holds meanwhile),
//                       taking no messages meanwhile
//   "[visit <service>]" opens a conversation with that service on "system" and ends it again, then answers
//   "[end]"             ends the program after answering (always acknowledged)
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/dde.h"
#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"

namespace {

struct Options {
  std::string service;
  std::string log;
  bool refuse = false;
  bool neverReady = false;
  DWORD readyAfter = 0;
  DWORD lifetime = 30000;
};

Options g_options;
DWORD g_inst = 0;
HSZ g_system = nullptr;
HANDLE g_registered = nullptr;

void Log(const std::string& line) {
  if (g_options.log.empty()) return;
  std::ofstream out(g_options.log, std::ios::app | std::ios::binary);
  out << line << '\n' << std::flush;
}

HDDEDATA Flags(DWORD flags) { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(flags)); }

HDDEDATA Execute(HDDEDATA data) {
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  const std::string received(reinterpret_cast<const char*>(bytes), size);
  DdeUnaccessData(data);
  const std::string command = received.substr(0, received.find('\0'));
  Log("execute " + std::to_string(size) + " " + command);
  if (command == "[end]") {
    PostQuitMessage(0);
    return Flags(DDE_FACK);
  }
  if (command.rfind("[hang ", 0) == 0 && command.back() == ']') {
    const std::string name = command.substr(6, command.size() - 7);
    HANDLE held = CreateMutex(nullptr, FALSE, name.c_str());
    if (held && WaitForSingleObject(held, INFINITE) != WAIT_FAILED) ReleaseMutex(held);
    if (held) CloseHandle(held);
  }
  if (command.rfind("[visit ", 0) == 0 && command.back() == ']') {
    const std::string service = command.substr(7, command.size() - 8);
    HSZ name = DdeCreateStringHandle(g_inst, service.c_str(), CP_WINANSI);
    if (HCONV visit = DdeConnect(g_inst, name, g_system, nullptr)) DdeDisconnect(visit);
    DdeFreeStringHandle(g_inst, name);
  }
  return Flags(g_options.refuse ? DDE_FNOTPROCESSED : DDE_FACK);
}

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      return Flags(DdeCmpStringHandles(hsz1, g_system) == 0);
    case XTYP_CONNECT_CONFIRM:
      Log("connect");
      return nullptr;
    case XTYP_DISCONNECT:
      Log("disconnect");
      return nullptr;
    case XTYP_EXECUTE:
      return Execute(data);
    default:
      return nullptr;
  }
}

// The DDE side, on a thread of its own, so that whether the program reports itself ready stays the main
// thread's choice. Runs until "[end]" or until the main thread ends it.
DWORD Serve(LPVOID) {
  if (DdeInitialize(&g_inst, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 3;
  g_system = DdeCreateStringHandle(g_inst, "system", CP_WINANSI);
  HSZ service = DdeCreateStringHandle(g_inst, g_options.service.c_str(), CP_WINANSI);
  if (!DdeNameService(g_inst, service, nullptr, DNS_REGISTER)) return 4;
  Log("registered");
  SetEvent(g_registered);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
  }
  DdeUninitialize(g_inst);
  return 0;
}

bool Parse(int argc, char** argv) {
  if (argc < 2) return false;
  g_options.service = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const bool valued = i + 1 < argc;
    if (option == "--refuse") {
      g_options.refuse = true;
    } else if (option == "--never-ready") {
      g_options.neverReady = true;
    } else if (option == "--log" && valued) {
      g_options.log = argv[++i];
    } else if (option == "--ready-after" && valued) {
      g_options.readyAfter = static_cast<DWORD>(std::atoi(argv[++i]));
    } else if (option == "--lifetime" && valued) {
      g_options.lifetime = static_cast<DWORD>(std::atoi(argv[++i]));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Parse(argc, argv)) return 2;
  Log("start " + std::to_string(GetCurrentProcessId()));
  const ULONGLONG started = GetTickCount64();
  g_registered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD serverThread = 0;
  HANDLE server = CreateThread(nullptr, 0, Serve, nullptr, 0, &serverThread);
  if (!server) return 3;
  // The server thread sets the event once the service is there; it may also end without.
  const HANDLE either[] = {g_registered, server};
  if (WaitForMultipleObjects(2, either, FALSE, g_options.lifetime) == WAIT_OBJECT_0 && !g_options.neverReady) {
    if (g_options.readyAfter) Sleep(g_options.readyAfter);
    // Logged first: whatever the starter does once it knows comes after this line.
    Log("ready");
    // Finding the main thread's queue empty reports the program ready to its starter.
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  const ULONGLONG elapsed = GetTickCount64() - started;
  const DWORD left = elapsed < g_options.lifetime ? static_cast<DWORD>(g_options.lifetime - elapsed) : 0;
  if (WaitForSingleObject(server, left) == WAIT_TIMEOUT) {
    PostThreadMessage(serverThread, WM_QUIT, 0, 0);
    WaitForSingleObject(server, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeThread(server, &code);
  Log("end");
  return static_cast<int>(code);
}
