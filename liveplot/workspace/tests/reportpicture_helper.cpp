// A process whose program folder the report picture's tests choose as writable or not, before anything
// computes the user root: "<recording> <writable 0|1> <workspace>". It prints the picture folder of the
// report; with a folder that cannot be written it then opens the recording and the workspace (from the user
// root's independent folder) in a document shown by a view, works the trends out to the recording's end,
// writes the report picture and prints its path (an empty line when none was written). Exit code 0, or 2 on
// bad usage, 1 when the recording or the workspace cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bedrock/userroot.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"

namespace {

struct LocalSession : platform::SystemInfo {
  bool IsRemoteSession() override { return false; }
};

DWORD RefreshStep(LPVOID workspace) {
  static_cast<CLPWorkspace*>(workspace)->RefreshStep();
  return 0;
}

// The refresh steps of a pass, on a thread of their own as the document's passes run, then their follow-up
// here; at most `most` of them.
void WorkOut(CLPWorkspace& workspace, int most) {
  for (int step = 0; step < most && !workspace.IsCaughtUp(); ++step) {
    HANDLE thread = ::CreateThread(nullptr, 0, &RefreshStep, &workspace, 0, nullptr);
    if (!thread) return;
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    workspace.CheckAlarms();
    workspace.UpdateAfterRefresh();
    uitest::PumpMessages();
  }
}

int Picture(const char* recording, const char* name) {
  CWnd host;
  if (!host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0)) return 1;
  int result = 1;
  {
    CLivePlotDoc document;
    document.m_bAutoDelete = FALSE;
    auto* view = new CLivePlotView;
    view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &host, AFX_IDW_PANE_FIRST, nullptr);
    document.AddView(view);
    document.SetSigFilePath(recording);
    if (document.OpenSigFile() && document.OpenWorkspace(name)) {
      document.StopRefreshTimer();
      if (CLPWorkspace* workspace = document.FindWorkspace(name)) {
        WorkOut(*workspace, 200);
        std::printf("%s\n", document.WriteReportPicture().GetString());
        result = 0;
      }
    }
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  // Before anything asks for the user root.
  bedrock::SetProgramFolderWritable(std::atoi(argv[2]));
  LocalSession local;
  platform::SetSystemInfo(&local);
  uitest::StartToolkit();
  platform::ui::SetScreen(1600, 1000, 96);
  std::printf("%s\n", CLivePlotDoc::GetReportPictureFolder().GetString());
  const int result = std::atoi(argv[2]) ? 0 : Picture(argv[1], argv[3]);
  platform::SetSystemInfo(nullptr);
  return result;
}
