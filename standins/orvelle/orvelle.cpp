// The grid-electrode viewer "Korvanta Orvelle": the review program starts it with the channels chosen in a
// recording and sends it further choices over DDE; it shows the last one (viewer.h). Its log goes to the file
// that ORVELLE_LOG names, else to "Korvanta Orvelle.log" in the user's private runtime folder (never a fixed
// name in the shared temporary folder, where another user could put a link under it); without a runtime
// folder it logs nothing.
#include <cstdlib>

#include "platform/base/runtimefolder.h"
#include "platform/ui/app.h"
#include "viewer.h"

namespace {

std::string LogPath() {
  const char* named = std::getenv("ORVELLE_LOG");
  if (named && *named) return named;
  std::string folder;
  if (!platform::UserRuntimeFolder(&folder)) return std::string();
  return folder + "/Korvanta Orvelle.log";
}

class COrvelleApp : public CWinApp {
 public:
  COrvelleApp() : CWinApp(orvelle::kService) {}
  BOOL InitInstance() override {
    auto* viewer = new orvelle::CViewerWindow;
    if (!viewer->Start(LogPath(), m_lpCmdLine ? m_lpCmdLine : "")) {
      delete viewer;
      return FALSE;
    }
    m_pMainWnd = viewer;
    viewer->ShowWindow(SW_SHOW);
    return TRUE;
  }
};

COrvelleApp theApp;

}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
