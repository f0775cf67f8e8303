// A DDE server the DDE tests start as the partner process: "dde_helper <service>" registers the service,
// writes "ready" on its standard output and serves until its last partner disconnects (or 20 s pass).
// Topics "Korvanta Reviewer", "Korvanta Observer" and "system" are accepted (compared exactly).
// Executes: "<STALL>" answers only once a byte arrives on the standard input (or it closes), without taking
// messages meanwhile; "<BUSY>" answers busy, "<REJECT>" answers not processed, anything else is kept as the
// last command. Requests in CF_TEXT: "LAST" gives the
// last command, "VALUE" the value. A poke of "VALUE" sets the value and posts the advise for it; an
// advise start is accepted for "VALUE" only.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dde.h"
#include "platform/base/msgqueue.h"

namespace {

DWORD g_inst = 0;
std::string g_last;
std::string g_value = "0";
int g_conversations = 0;

std::string Text(HSZ hsz) {
  char buffer[256];
  DdeQueryString(g_inst, hsz, buffer, sizeof buffer, CP_WINANSI);
  return buffer;
}

std::string Bytes(HDDEDATA data) {
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  std::string text(reinterpret_cast<const char*>(bytes), size);
  DdeUnaccessData(data);
  return text;
}

HDDEDATA Answer(const std::string& text, HSZ item) {
  return DdeCreateDataHandle(g_inst, reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                             static_cast<DWORD>(text.size() + 1), 0, item, CF_TEXT, 0);
}

HDDEDATA Flags(DWORD flags) { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(flags)); }

HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT: {
      const std::string topic = Text(hsz1);
      return Flags(topic == "Korvanta Reviewer" || topic == "Korvanta Observer" || topic == "system");
    }
    case XTYP_EXECUTE: {
      const std::string text = Bytes(data);
      const std::string command = text.substr(0, text.find('\0'));
      if (command == "<STALL>") {
        char byte;
        if (read(0, &byte, 1) < 0) return Flags(DDE_FNOTPROCESSED);
        return Flags(DDE_FACK);
      }
      if (command == "<BUSY>") return Flags(DDE_FBUSY);
      if (command == "<REJECT>") return Flags(DDE_FNOTPROCESSED);
      g_last = command;
      return Flags(DDE_FACK);
    }
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
      if (format != CF_TEXT) return nullptr;
      if (Text(hsz2) == "LAST") return Answer(g_last, hsz2);
      if (Text(hsz2) == "VALUE") return Answer(g_value, hsz2);
      return nullptr;
    case XTYP_POKE:
      if (Text(hsz2) != "VALUE") return Flags(DDE_FNOTPROCESSED);
      g_value = Bytes(data).c_str();
      DdePostAdvise(g_inst, hsz1, hsz2);
      return Flags(DDE_FACK);
    case XTYP_ADVSTART:
      return Flags(Text(hsz2) == "VALUE");
    case XTYP_CONNECT_CONFIRM:
      ++g_conversations;
      return nullptr;
    case XTYP_DISCONNECT:
      if (--g_conversations == 0) PostQuitMessage(0);
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  alarm(20);
  if (DdeInitialize(&g_inst, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 3;
  HSZ service = DdeCreateStringHandle(g_inst, argv[1], CP_WINANSI);
  if (!DdeNameService(g_inst, service, nullptr, DNS_REGISTER)) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
  }
  DdeUninitialize(g_inst);
  return 0;
}
