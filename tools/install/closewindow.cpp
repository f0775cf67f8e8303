// For the installation's test: waits for a top-level window of the user's programs with the given title,
// then posts WM_CLOSE to it. Status 0 when the window was found and the message posted, 1 otherwise.
//   install_closewindow TITLE [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/ui/app.h"
#include "platform/ui/remotewindows.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TITLE [SECONDS]\n", argv[0]);
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!AfxWinInit(1, argv)) return 1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (HWND window = FindWindow(nullptr, argv[1])) return PostMessage(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (std::chrono::steady_clock::now() > end) break;
    // An outside program's window: there is no event of this process to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "no window titled %s\n", argv[1]);
  return 1;
}
