// The review program as the fuzz targets of a trace view need it: the toolkit, a private module folder with
// the default bar layout, the application, the main frame and the template of review documents; a recording
// of the fuzz target's written and opened in it. Everything lives as long as the process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "filesettest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"

namespace fuzzprogram {

class FuzzApp : public CSigApp {};

inline int Quiet(const char*, LONG, BOOL) { return 0; }

struct Program {
  testsupport::TempFolder* folder = nullptr;
  CSigDocTemplate* docTemplate = nullptr;
};

// Starts the program once (failed preconditions are not shown); aborts when it does not start.
inline Program& Start(const char* folderName) {
  static Program program;
  if (program.folder) return program;
  uitest::StartToolkit();
  KvtSetAssertHook(&Quiet);
  program.folder = new testsupport::TempFolder(folderName);
  bedrock::SetModuleFolder(program.folder->path() + "/");
  std::filesystem::create_directory(*program.folder / "TEMPLATE");
  // The main frame starts with the default bar layout the build writes.
  std::filesystem::copy_file(testsupport::BuildPath("lib/DEFTEMPLATE/RevDockState.cfg"),
                             *program.folder / "TEMPLATE/RevDockState.cfg");
  auto* app = new FuzzApp;
  app->GetAppCfg().SetUseGroupFile(0);
  auto* main = new CMainFrame;
  if (!main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) std::abort();
  app->m_pMainWnd = main;
  main->ShowWindow(SW_SHOWNORMAL);
  program.docTemplate =
      new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(CTraceView));
  app->AddDocTemplate(program.docTemplate);
  return program;
}

// Writes the recording into the program's folder and opens it; its document and first view (aborts when
// it does not open).
inline std::pair<CSigDoc*, CTraceView*> Open(Program& program, const char* name, LONG records,
                                             const std::vector<filesettest::GroupSpec>& groups,
                                             const std::vector<filesettest::ItemSpec>& items,
                                             const filesettest::SignalSpec& signal = filesettest::SignalSpec()) {
  const std::string path = *program.folder / name;
  if (!filesettest::MakeRecording(path, records, groups, items, signal)) std::abort();
  auto* doc = dynamic_cast<CSigDoc*>(program.docTemplate->OpenDocumentFile(path.c_str()));
  uitest::PumpMessages();
  if (!doc) std::abort();
  POSITION pos = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<CTraceView*>(doc->GetNextView(pos));
  if (!view) std::abort();
  return {doc, view};
}

}  // namespace fuzzprogram
