// Fuzz target of the trend program's move-cursor command: the text comes from the input (cut at its first zero
// byte) and goes to the document of a small recording with one trace view, as the application's handler of
// trend commands hands it over. Whatever the text, the view's page start stays inside the recording.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "filesettest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"

namespace {

class FuzzApp : public CSigApp {};

testsupport::TempFolder* g_folder = nullptr;
CSigDoc* g_doc = nullptr;
CTraceView* g_view = nullptr;

int Quiet(const char*, LONG, BOOL) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  uitest::StartToolkit();
  KvtSetAssertHook(&Quiet);
  g_folder = new testsupport::TempFolder("movecursor-fuzz");  // lives as long as the process
  bedrock::SetModuleFolder(g_folder->path() + "/");
  std::filesystem::create_directory(*g_folder / "TEMPLATE");
  auto* app = new FuzzApp;
  app->GetAppCfg().SetUseGroupFile(0);
  auto* main = new CMainFrame;
  if (!main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) std::abort();
  app->m_pMainWnd = main;
  main->ShowWindow(SW_SHOWNORMAL);
  auto* docTemplate =
      new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(CTraceView));
  app->AddDocTemplate(docTemplate);
  const std::string path = *g_folder / "rec.sig";
  if (!filesettest::MakeRecording(path, 40, {filesettest::SectionGroup()}, {{0, 0, 40 * 64 - 1, "Abschnitt"}}))
    std::abort();
  g_doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(path.c_str()));
  uitest::PumpMessages();
  if (!g_doc) std::abort();
  POSITION pos = g_doc->GetFirstViewPosition();
  g_view = dynamic_cast<CTraceView*>(g_doc->GetNextView(pos));
  if (!g_view) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  g_doc->MoveCursorToTime(text.c_str());
  const int first = g_view->GetFirstRecord();
  if (first < 0 || first >= g_doc->GetVSigFile()->GetNumRecords()) std::abort();
  g_view->SetFirstRecord(0, 0.0f);
  return 0;
}
