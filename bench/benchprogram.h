// The review program as its benchmarks run it: the main frame with the default bar layout the build writes,
// the first view of a recording opened through a document template, its trace frame sized so that the view's
// client area has the size asked for, the rounds of a progress dialog that long operations take, and the
// program closed while the toolkit still runs. A benchmark that uses it depends on the build's bar layout
// (suite_dockstate_files).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "bedrock/bedrockmodule.h"
#include "platform/ui/frame.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/buildtree.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "wavestore/files/progressdlg.h"

namespace benchprogram {

// The one program of a benchmark run: made at the first Get, closed (Close) and deleted by End.
template <class Program>
class Single {
 public:
  static Program& Get() {
    if (!s_program) s_program = new Program;
    return *s_program;
  }
  static void End() {
    if (!s_program) return;
    s_program->Close();
    delete s_program;
    s_program = nullptr;
  }

 private:
  static inline Program* s_program = nullptr;
};

// The build's default bar layout put where the main frame reads it (TEMPLATE in the module folder), unless
// one is there.
inline void ProvideDockState() {
  const std::filesystem::path folder = std::filesystem::path(bedrock::ModuleFolder()) / "TEMPLATE";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::copy_file(testsupport::BuildPath("lib/DEFTEMPLATE/RevDockState.cfg"), folder / "RevDockState.cfg",
                             std::filesystem::copy_options::skip_existing, error);
}

// The views' settings of the page benchmarks: no group file, seconds a page at the time scale given, the
// events shown and the sections not.
inline void PageSettings(CSigApp& app, UINT secondsPerPage) {
  CAppCfg& config = app.GetAppCfg();
  config.SetUseGroupFile(0);
  config.SetTimeScaleTypeMMs(0);
  config.SetLastTimeScaleUsed(secondsPerPage);
  config.SetDisplayEventsOn(1);
  config.SetDisplaySectionsOn(0);
}

// The main frame shown at (0, 0) in the size and the review document template with the view class; null
// when the frame cannot be made.
inline CSigDocTemplate* MakeMainFrame(CSigApp& app, int width, int height, CRuntimeClass* viewClass) {
  ProvideDockState();
  auto* main = new CMainFrame;
  if (!main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return nullptr;
  app.m_pMainWnd = main;
  main->ShowWindow(SW_SHOWNORMAL);
  main->MoveWindow(0, 0, width, height);
  auto* docs = new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), viewClass);
  app.AddDocTemplate(docs);
  return docs;
}

// The recording's first view as the view class; null when it does not open.
template <class View>
View* OpenFirstView(CSigDocTemplate* docs, const std::string& path) {
  CDocument* doc = docs->OpenDocumentFile(path.c_str());
  uitest::PumpMessages();
  if (!doc) return nullptr;
  POSITION at = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<View*>(doc->GetNextView(at));
  if (view) view->GetParentFrame()->ShowWindow(SW_RESTORE);
  return view;
}

// Moves the view's frame to (x, y) with the size that gives the view a client area of width x height.
inline void PlaceView(CView* view, int x, int y, int width, int height) {
  CFrameWnd* frame = view->GetParentFrame();
  int w = width + 100, h = height + 60;
  for (int pass = 0; pass < 2; ++pass) {
    frame->MoveWindow(x, y, w, h);
    uitest::PumpMessages();
    CRect client;
    view->GetClientRect(&client);
    w += width - client.Width();
    h += height - client.Height();
  }
}

// The rounds of a progress dialog with Cancel that a long operation takes, one a step: the cancel check and
// the step, and with pump the waiting messages handled. The number of checks that saw a cancel.
inline LONG ProgressRounds(LONGLONG steps, bool pump) {
  CProgressDlg progress("Rounds", 0, steps + 2, TRUE, nullptr);
  LONG canceled = 0;
  for (LONGLONG step = 1; step <= steps; ++step) {
    canceled += progress.IsCanceled();
    progress.SetPos(step);
    if (pump) PumpWaitingMessages();
  }
  progress.DestroyWindow();
  return canceled;
}

// Closes the recordings and the main frame.
inline void CloseProgram(CSigApp& app) {
  app.CloseAllDocuments(TRUE);
  if (CWnd* main = app.m_pMainWnd; main && IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
  app.m_pMainWnd = nullptr;
  uitest::PumpMessages();
}

}  // namespace benchprogram
