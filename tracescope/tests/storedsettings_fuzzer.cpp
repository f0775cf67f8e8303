// Fuzz target of the stored display states: the property texts of a bookmark and of an observed-traces item
// come from the input (the first byte chooses the configuration's traces-as-observed parts and the bookmark
// kind; the rest is split at zero bytes into the values of the item's keys, in their order). A trace view
// over a small recording applies the bookmark's settings (source 1), jumps to it, applies the observed
// traces at the page start (source 2), and the filters recorded in both groups are checked. Whatever the
// texts, the display file keeps a montage of the recording and the time scale stays usable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "filesettest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"

namespace {

constexpr char kBookmarks[] = "8D1996CC-55A2-41B7-9477-839A46DE2ABE";
constexpr char kObserved[] = "1A81FC5E-4022-44FF-9ABC-483925EF8D19";
const char* const kKeys[] = {"Montage",      "TimeScale",     "MMSec",         "LFperType", "HFperType",
                             "NOTCHperType", "CurentSelType", "FilterperChan", "LFperChan", "HFperChan",
                             "NOTCHperChan", "Channels",      "Sensitivities", "Baselines", "Widths",
                             "Channel Type", "Grids",         "Type"};

class FuzzApp : public CSigApp {};

// The trace view with its traces-as-observed mode switched by the target.
class FuzzView : public CTraceView {
  DECLARE_DYNCREATE(FuzzView)
 public:
  void SetObserved(BOOL on) { m_bTracesAsObserved = on; }
};
IMPLEMENT_DYNCREATE(FuzzView, CTraceView)

testsupport::TempFolder* g_folder = nullptr;
FuzzApp* g_app = nullptr;
CSigDoc* g_doc = nullptr;
FuzzView* g_view = nullptr;

int Quiet(const char*, LONG, BOOL) { return 0; }

// The recording's item of the group.
CStatusItem* ItemOf(const char* id) {
  const CVSigFile* fileSet = g_doc->GetVSigFile();
  for (int i = 0; i < fileSet->GetNumStatusItems(); ++i) {
    CStatusItem* item = fileSet->GetStatusItemAt(i);
    if (item->GetGroup() && item->GetGroup()->GetGroupID() == id) return item;
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  uitest::StartToolkit();
  KvtSetAssertHook(&Quiet);
  g_folder = new testsupport::TempFolder("storedsettings-fuzz");  // lives as long as the process
  bedrock::SetModuleFolder(g_folder->path() + "/");
  std::filesystem::create_directory(*g_folder / "TEMPLATE");
  // The main frame starts with the default bar layout the build writes.
  std::filesystem::copy_file(testsupport::BuildPath("lib/DEFTEMPLATE/RevDockState.cfg"),
                             *g_folder / "TEMPLATE/RevDockState.cfg");
  g_app = new FuzzApp;
  g_app->GetAppCfg().SetUseGroupFile(0);
  auto* main = new CMainFrame;
  if (!main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) std::abort();
  g_app->m_pMainWnd = main;
  main->ShowWindow(SW_SHOWNORMAL);
  auto* docTemplate =
      new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(FuzzView));
  g_app->AddDocTemplate(docTemplate);
  filesettest::SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"EKG", 2, 256}};
  signal.montages = {{"Quer", {{"E1-E2", "E1-E2"}, {"EKG", "EKG"}}}};
  std::vector<std::pair<CString, CString>> properties;
  for (const char* key : kKeys) properties.push_back({key, ""});
  const std::string path = *g_folder / "rec.sig";
  const std::vector<filesettest::GroupSpec> groups = {filesettest::SectionGroup(),
                                                      {kBookmarks, "Lesezeichen", 3, 0, 7, 0},
                                                      {kObserved, "Beobachtet", 3, 0, 7, 0}};
  const std::vector<filesettest::ItemSpec> items = {{0, 0, 40 * 64 - 1, "Abschnitt"},
                                                    {1, 20 * 64, 20 * 64, "B1", -1, {}, properties},
                                                    {2, 10 * 64, 10 * 64, "O1", -1, {}, properties}};
  if (!filesettest::MakeRecording(path, 40, groups, items, signal)) std::abort();
  g_doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(path.c_str()));
  uitest::PumpMessages();
  if (!g_doc) std::abort();
  POSITION pos = g_doc->GetFirstViewPosition();
  g_view = dynamic_cast<FuzzView*>(g_doc->GetNextView(pos));
  if (!g_view) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16384) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string> values(std::size(kKeys));
  size_t key = 0;
  for (size_t at = 1; at < size; ++at) {
    if (data[at] == 0) {
      if (++key == values.size()) break;
    } else {
      values[key].push_back(static_cast<char>(data[at]));
    }
  }
  CStatusItem* bookmark = ItemOf(kBookmarks);
  CStatusItem* observed = ItemOf(kObserved);
  for (size_t k = 0; k < values.size(); ++k) {
    bookmark->SetPropertyValueAt(kKeys[k], values[k].c_str());
    observed->SetPropertyValueAt(kKeys[k], values[k].c_str());
  }
  CAppCfg& cfg = g_app->GetAppCfg();
  cfg.SetTracesAsObservedMontageOn(flags & 1);
  cfg.SetTracesAsObservedChannelOn(flags & 2);
  cfg.SetTracesAsObservedSensitivityOn(flags & 4);
  cfg.SetTracesAsObservedFilterOn(flags & 8);
  cfg.SetTracesAsObservedTimeScaleOn(flags & 16);
  cfg.SetTracesAsObservedBaseLineOn(flags & 32);
  cfg.SetTracesAsObservedGridOn(flags & 64);

  g_view->ApplyStoredSettings(1, bookmark);
  g_view->GoToBookmark(0, (flags >> 6) % 3, flags & 128 ? TRUE : FALSE);
  g_view->ApplyStoredSettings(2, observed);
  g_view->SetObserved(TRUE);
  g_view->ApplyTracesAsObserved(0);
  g_view->MoveCursor(30, 0, FALSE, FALSE);
  CTraceView::CheckRecordedFilters(g_doc->GetVSigFile(), kBookmarks);
  CTraceView::CheckRecordedFilters(g_doc->GetVSigFile(), kObserved);
  g_view->Invalidate(FALSE);
  uitest::PumpMessages();
  uitest::TakeMessageBoxes();
  uitest::TakeBeeps();

  const CDspFile* file = g_view->GetDspFile();
  if (!file || !file->GetMontage() || file->GetPointsPerRecord() < 1) std::abort();
  return 0;
}
