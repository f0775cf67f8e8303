// A process whose program folder the browse edition's start test chooses as writable or not, before anything
// computes the user root: "<writable 0|1> <command line>". It starts the application as the browse edition
// Skimview with the command line, prints "run" or "end" (whether the start lets the program run) and the user
// root the process then uses, a line each, and closes what the start opened. Exit code 0, or 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bedrock/userroot.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"

namespace {

// The program is started on this computer, not from a remote session.
struct LocalSession : platform::SystemInfo {
  bool IsRemoteSession() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Before anything asks for the user root.
  bedrock::SetProgramFolderWritable(std::atoi(argv[1]));
  LocalSession local;
  platform::SetSystemInfo(&local);
  uitest::StartToolkit();
  platform::ui::SetScreen(1600, 1000, 96);
  {
    auto app = std::make_unique<CLivePlotApp>();
    app->m_pszExeName = "Skimview";
    const BOOL run = app->Start(argv[2]);
    char root[1024] = {};
    GetUserRootPath(root, sizeof root);
    std::printf("%s\n%s\n", run ? "run" : "end", root);
    if (app->m_pMainWnd) {
      app->CloseAllDocuments(TRUE);
      CWnd* main = app->m_pMainWnd;
      app->m_pMainWnd = nullptr;
      if (::IsWindow(main->m_hWnd)) main->DestroyWindow();
    }
    uitest::PumpMessages();
  }
  platform::SetSystemInfo(nullptr);
  return 0;
}
