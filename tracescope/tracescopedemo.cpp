// The demonstration of the review program where there is no display: opens a recording as TraceScope does
// when it is started with it, shows its first page, pages once with "&Next Page" and saves the main window
// as a picture before and after the move.
//
//   tracescope_demo RECORDING PAGE1.PNG PAGE2.PNG
//
// The main window shows kWidth x kHeight pixels whatever the screen, so that the pictures look the same on
// every machine. Exit status 0 when both pictures were written, 1 otherwise (the reason on the
// standard error).
#include <cstdio>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr UINT kNextPage = 61254;  // "&Next Page" of the Go to menu

int Fail(const char* what) {
  std::fprintf(stderr, "tracescope_demo: %s\n", what);
  return 1;
}

// TraceScope started over the recording; instead of running, it draws, saves and ends.
class CDemoApp : public CSigApp {
 public:
  BOOL InitInstance() override {
    m_nStatus = CSigApp::InitInstance() && m_pMainWnd ? SavePages() : Fail("TraceScope does not start");
    CloseAllDocuments(TRUE);
    return FALSE;  // the main window is destroyed and the program ends
  }
  int ExitInstance() override {
    CSigApp::ExitInstance();
    return m_nStatus;
  }
  const char* m_pszPage1 = nullptr;
  const char* m_pszPage2 = nullptr;

 private:
  int SavePages() {
    // The picture shows what the window shows, without the window manager's border and caption: the window
    // is made larger by what they take.
    m_pMainWnd->ShowWindow(SW_RESTORE);
    m_pMainWnd->MoveWindow(0, 0, kWidth, kHeight);
    uitest::PumpMessages();
    const uitest::WindowPicture shown = uitest::GrabWindow(m_pMainWnd->GetSafeHwnd());
    m_pMainWnd->MoveWindow(0, 0, 2 * kWidth - shown.width, 2 * kHeight - shown.height);
    uitest::PumpMessages();
    if (GetDocTemplate() == nullptr || GetDocTemplate()->GetFirstDocPosition() == nullptr)
      return Fail("the recording does not open");
    if (!uitest::SaveWindowImage(m_pMainWnd->GetSafeHwnd(), m_pszPage1)) return Fail("the first page cannot be saved");
    m_pMainWnd->SendMessage(WM_COMMAND, kNextPage);
    uitest::PumpMessages();
    if (!uitest::SaveWindowImage(m_pMainWnd->GetSafeHwnd(), m_pszPage2)) return Fail("the second page cannot be saved");
    std::printf("page 1: %s\npage 2: %s\n", m_pszPage1, m_pszPage2);
    return 0;
  }
  int m_nStatus = 1;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: tracescope_demo RECORDING PAGE1.PNG PAGE2.PNG");
  theApp.m_pszPage1 = argv[2];
  theApp.m_pszPage2 = argv[3];
  // Started as TraceScope with the recording: the program's name chooses the edition.
  static char program[] = "TraceScope";
  char* arguments[] = {program, argv[1], nullptr};
  return AfxWinMain(2, arguments);
}
