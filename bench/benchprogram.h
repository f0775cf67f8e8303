// The review program as its benchmarks run it: the first view of a recording opened through a document
// template, its trace frame sized so that the view's client area has the size asked for, and the program
// closed while the toolkit still runs.
#pragma once

#include <filesystem>
#include <string>

#include "commons/commonsutil.h"
#include "platform/base/paths.h"
#include "platform/ui/frame.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"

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

// The main frame shown at (0, 0) in the size and the review document template with the view class; null
// when the frame cannot be made. The frame starts with the default bar layout the build writes, as at a
// program's first start.
inline CSigDocTemplate* MakeMainFrame(CSigApp& app, int width, int height, CRuntimeClass* viewClass) {
  std::string native;
  platform::NativePath(KvtGetUserPath(), &native, true);
  const std::filesystem::path templates = native;
  std::error_code error;
  std::filesystem::create_directories(templates, error);
  std::filesystem::copy_file(testsupport::BuildPath("lib/DEFTEMPLATE/RevDockState.cfg"), templates / "RevDockState.cfg",
                             std::filesystem::copy_options::skip_existing, error);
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

// Closes the recordings and the main frame.
inline void CloseProgram(CSigApp& app) {
  app.CloseAllDocuments(TRUE);
  if (CWnd* main = app.m_pMainWnd; main && IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
  app.m_pMainWnd = nullptr;
  uitest::PumpMessages();
}

}  // namespace benchprogram
