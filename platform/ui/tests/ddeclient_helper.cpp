// The shell's side of the DDE tests: "ddeclient_helper <service> <topic> <command>" connects to the
// service on the topic, sends the command as an execute transaction and ends with 0 when it was
// acknowledged, 1 when it was refused and 2 when no conversation came about (it gives up after 10 s).
#include <unistd.h>

#include <cstring>

#include "platform/base/dde.h"

namespace {
HDDEDATA CALLBACK Ignore(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 3;
  alarm(20);
  DWORD inst = 0;
  if (DdeInitialize(&inst, Ignore, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 3;
  HSZ service = DdeCreateStringHandle(inst, argv[1], CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(inst, argv[2], CP_WINANSI);
  HCONV conv = DdeConnect(inst, service, topic, nullptr);
  if (!conv) return 2;
  HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(argv[3]), static_cast<DWORD>(std::strlen(argv[3]) + 1),
                                       conv, nullptr, CF_TEXT, XTYP_EXECUTE, 10000, nullptr);
  DdeDisconnect(conv);
  DdeUninitialize(inst);
  return done ? 0 : 1;
}
