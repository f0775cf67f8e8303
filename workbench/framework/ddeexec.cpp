#include "workbench/framework/ddeexec.h"

#include <cstring>

#include "bedrock/assertion.h"
#include "platform/base/cstring.h"
#include "platform/base/sync.h"
#include "platform/base/winprocess.h"

namespace {

constexpr DWORD kExecuteTimeout = 10000;
constexpr DWORD kIdleTimeout = 20000;
constexpr char kSystemTopic[] = "system";

// Guards KvtDdeCommand against nesting on the instance's thread: a plain flag, not a lock.
BOOL g_commandInProgress = FALSE;

// The private instance of DdeExec is a client that skips every notification: nothing is meant to reach it.
HDDEDATA CALLBACK DdeExecCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  KvtDumpStack();
  KvtAssert(nullptr, "DDEEXEC", __LINE__);
  return nullptr;
}

// Starts the command line with the show command. FALSE when the program cannot be started.
BOOL StartProgram(const char* commandLine, int show, PROCESS_INFORMATION* process) {
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  // CreateProcess may write into the command line it is given.
  CString line(commandLine ? commandLine : "");
  return CreateProcess(nullptr, line.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, process);
}

// Starts the command line, waits until the program is ready for input (or the wait runs out) and connects
// once more. Null when the program cannot be started or no server answers then.
HCONV StartAndConnect(DWORD instance, const char* commandLine, int show, HSZ service, HSZ topic) {
  PROCESS_INFORMATION process{};
  if (!StartProgram(commandLine, show, &process)) return nullptr;
  WaitForInputIdle(process.hProcess, kIdleTimeout);
  HCONV conversation = DdeConnect(instance, service, topic, nullptr);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return conversation;
}

// The string handle of a service the caller names. A name the DDE layer cannot hold (empty, or longer than
// 255 characters) gives none, and a null service would reach any server of the topic: the caller then
// addresses nobody instead.
HSZ ServiceHandle(DWORD instance, const char* service) {
  return service ? DdeCreateStringHandle(instance, service, CP_WINANSI) : nullptr;
}

BOOL Execute(HCONV conversation, const char* command) {
  return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(command)),
                              static_cast<DWORD>(std::strlen(command) + 1), conversation, nullptr, CF_TEXT,
                              XTYP_EXECUTE, kExecuteTimeout, nullptr) != nullptr;
}

}  // namespace

BOOL DdeExec(const char* commandLine, const char* service, const char* command, int show) {
  DWORD instance = 0;
  if (DdeInitialize(&instance, DdeExecCallback, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0) != DMLERR_NO_ERROR)
    return FALSE;
  HSZ serviceName = ServiceHandle(instance, service);
  HSZ topic = DdeCreateStringHandle(instance, kSystemTopic, CP_WINANSI);
  BOOL result = FALSE;
  HCONV conversation = nullptr;
  if (serviceName) {
    conversation = DdeConnect(instance, serviceName, topic, nullptr);
    // A server that answers decides: a refused command does not start a second copy of the program.
    if (!conversation) conversation = StartAndConnect(instance, commandLine, show, serviceName, topic);
    if (conversation) result = Execute(conversation, command);
  }
  if (conversation) DdeDisconnect(conversation);
  DdeFreeStringHandle(instance, serviceName);
  DdeFreeStringHandle(instance, topic);
  DdeUninitialize(instance);
  return result;
}

BOOL DdeExecExe(const char* commandLine, const char* service, const char* command, int show, DWORD instance) {
  HSZ serviceName = ServiceHandle(instance, service);
  HSZ topic = DdeCreateStringHandle(instance, kSystemTopic, CP_WINANSI);
  BOOL result = FALSE;
  HCONV conversation = serviceName ? DdeConnect(instance, serviceName, topic, nullptr) : nullptr;
  if (conversation) {
    result = Execute(conversation, command);
    DdeDisconnect(conversation);
  } else if (serviceName) {
    PROCESS_INFORMATION process{};
    result = StartProgram(commandLine, show, &process);
    if (result) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  DdeFreeStringHandle(instance, serviceName);
  DdeFreeStringHandle(instance, topic);
  return result;
}

BOOL KvtDdeInitialize(DWORD& instance, PFNCALLBACK callback, const char* service) {
  instance = 0;
  if (DdeInitialize(&instance, callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
    instance = 0;
    return FALSE;
  }
  // The service's string handle lives as long as the instance.
  HSZ serviceName = DdeCreateStringHandle(instance, service, CP_WINANSI);
  if (!DdeNameService(instance, serviceName, nullptr, DNS_REGISTER) || instance == 0) {
    // Every caller takes 0 for "no DDE" and ends nothing then: no instance may stay behind.
    DdeUninitialize(instance);
    instance = 0;
    return FALSE;
  }
  return TRUE;
}

HCONV KvtDdeConnect(DWORD instance, const char* commandLine, const char* service, const char* topic, BOOL start,
                    int show) {
  if (instance == 0) return nullptr;
  HSZ serviceName = ServiceHandle(instance, service);
  HSZ topicName = DdeCreateStringHandle(instance, topic, CP_WINANSI);
  HCONV conversation = nullptr;
  if (serviceName || !service) {
    conversation = DdeConnect(instance, serviceName, topicName, nullptr);
    if (!conversation && start) conversation = StartAndConnect(instance, commandLine, show, serviceName, topicName);
  }
  if (serviceName) DdeFreeStringHandle(instance, serviceName);
  DdeFreeStringHandle(instance, topicName);
  return conversation;
}

BOOL KvtDdeCommand(DWORD instance, HCONV conversation, const char* command, BOOL fourth) {
  if (g_commandInProgress) return FALSE;
  g_commandInProgress = TRUE;
  // Owned by this side, so that it is ours to release whatever the transaction does.
  HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(const_cast<char*>(command)),
                                      static_cast<DWORD>(std::strlen(command) + 1), 0, nullptr, CF_TEXT,
                                      HDATA_APPOWNED);
  if (!data) {
    g_commandInProgress = FALSE;
    return FALSE;
  }
  DWORD status = 0;
  HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(data), static_cast<DWORD>(-1), conversation, nullptr,
                                       CF_TEXT, XTYP_EXECUTE, kExecuteTimeout, &status);
  g_commandInProgress = FALSE;
  DdeFreeDataHandle(data);
  return fourth ? status != 0 : done != nullptr;
}

void KvtDdeClose(DWORD instance, HCONV conversation) {
  if (conversation) DdeDisconnect(conversation);
  DdeUninitialize(instance);
}
