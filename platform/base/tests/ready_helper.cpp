// A program built on the platform that the process tests start:
//   "ready_helper --ready-on <pipe> <exit code>" reads a word from the pipe, looks at its empty message queue
//   (which reports it ready to its starter), reads a second word and ends with the exit code;
//   "ready_helper --show" ends with the show command its starter gave it (99 when none);
//   "ready_helper --argument-text <file> ..." writes its arguments' text (platform::ArgumentText) into the file,
//   "ready_helper --argument-text-as-given <file> ..." the text as given (platform::ArgumentTextAsGiven);
//   "ready_helper --environment <file> NAME..." writes a line per name into the file: the variable's value in its
//   environment, or "-" when it is not set, then reports itself ready;
//   "ready_helper --dde <made> <go>" makes a DDE instance, then the file <made>, waits (at most 30 s) for the
//   file <go> and only then looks at its empty queue.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/base/dde.h"
#include "platform/base/msgqueue.h"
#include "platform/base/winprocess.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--show") == 0) return platform::StartupShowCommand(99);
  if (argc >= 3 && std::strcmp(argv[1], "--argument-text") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    out << static_cast<LPCSTR>(platform::ArgumentText());
    return out ? 0 : 101;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--argument-text-as-given") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    out << static_cast<LPCSTR>(platform::ArgumentTextAsGiven());
    return out ? 0 : 101;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--environment") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 3; i < argc; ++i) {
      const char* value = std::getenv(argv[i]);
      out << (value ? value : "-") << '\n';
    }
    out.close();
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    return out ? 0 : 101;
  }
  if (argc == 4 && std::strcmp(argv[1], "--dde") == 0) {
    DWORD instance = 0;
    const auto callback = [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA { return nullptr; };
    if (DdeInitialize(&instance, callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 102;
    // Both are pipes of the test: opening one waits until the test opens its other end.
    if (!(std::ofstream(argv[2]) << "made")) return 103;
    std::string go;
    if (!(std::ifstream(argv[3]) >> go)) return 104;
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    DdeUninitialize(instance);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--ready-on") == 0) {
    std::ifstream pipe(argv[2]);
    std::string word;
    if (!(pipe >> word)) return 104;
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    if (!(pipe >> word)) return 105;
    return std::atoi(argv[3]);
  }
  return 100;
}
