// Fuzz target of the workspace files: the input is read as a workspace file through CLPWorkspace::Load, by a
// document over a small stored recording (two minutes of C3, C4 and EKG at 256 Hz, so that the modules bind
// to it, start and compute) with its view in a window (so that the graphs are laid out from whatever
// placements their records hold). The modules are those linked in: the module test kit's (also under the
// noting class of the workspace tests), the colour density spectral array, the cerebral function monitor
// and the standard module.
//
// The same input is also read as a graph list through CLPWorkspace::LoadGraphList, into the default
// workspace, among whose seeds are lists that SaveGraphList wrote.
//
// A file either loads or is refused with the message box of an unreadable workspace (a graph list with its
// error), never deletes a module twice and never allocates what a count announces beyond the bytes there. A
// workspace that loads keeps its counts and places within their limits, writes a file that reads back and
// writes again byte for byte, lays its graphs out and takes a refresh step. A graph list, read or refused,
// leaves a workspace within its limits whose graphs are sorted, placed, laid out, dragged and removed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/testsupport/privateroot.h"
#include "cdspectrarecord.h"
#include "kitmodule.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/archive.h"
#include "platform/base/paths.h"
#include "platform/base/replacefile.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "wavestore/testsupport/nativerecording.h"
#include "workspaceimage.h"

namespace {

int Quiet(const char*, LONG, BOOL) { return 0; }

struct Surroundings {
  std::unique_ptr<testsupport::TempFolder> folder;
  CLivePlotDoc* document = nullptr;
  CWnd* host = nullptr;
};
Surroundings g;

// The recording: a recording start and a section over two minutes.
bool MakeFuzzRecording(const std::string& path) {
  nativerecording::SignalSpec signal;
  signal.channels = {{"C3", 1, 256}, {"C4", 1, 256}, {"EKG", 8, 256}};
  signal.samplesRecord = 256;
  signal.value = [](UINT channel, LONG sample) {
    return static_cast<float>((channel + 1) * 20.0 * ((sample * (7 + channel)) % 97 - 48) / 48.0);
  };
  std::vector<nativerecording::ItemSpec> items = {{0, 0, 0, ""}, {1, 0, 120 * 256 - 1, ""}};
  for (auto& item : items) item.beginSeconds = 0;
  return nativerecording::MakeRecording(path, 120, {nativerecording::StartGroup(), nativerecording::SectionGroup()},
                                        items, signal);
}

// A module of the kit on a channel.
std::unique_ptr<CKitModule> Kit(const char* name, const char* label, int channel, int graphType, bool pairs) {
  auto module = std::make_unique<CKitModule>();
  module->SetDefaults();
  module->SetName(name);
  module->SetSource(0, channel, label);
  module->SetGraphType(graphType);
  module->SetPairs(pairs);
  return module;
}

// The monitor's settings record (its class, then its fields) on C4, 10-s windows, placed.
std::vector<BYTE> CfmRecord() {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar.WriteClass(RUNTIME_CLASS(CDedModuleCFM));
    ar << LONG{2} << LONG{6} << CString("CFM C4") << LONG{0} << CString("Rec") << LONG{1} << CString("C4") << LONG{10};
    ar << 0.0 << 24.0 << LONG{20} << DWORD{0x008000} << 0.6 << 0.4 << 40.0 << 5.0 << LONG{10} << LONG{20} << LONG{1};
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// The seeds: the workspaces of the tests' kinds, each a layout the reader knows.
std::vector<std::pair<std::string, std::vector<BYTE>>> Seeds() {
  cdspectrarecord::Fields cdsaFields;
  cdsaFields.label = "C3";
  cdsaFields.top = 0.2;
  cdsaFields.height = 0.4;
  std::unique_ptr<CModule> cdsa = LoadModuleRecord(cdspectrarecord::Record(cdsaFields));
  std::unique_ptr<CModule> cfm = LoadModuleRecord(CfmRecord());
  std::unique_ptr<CKitModule> readout = Kit("Mittel", "C3", 0, 3, false), pairs = Kit("Paare", "EKG", 2, 2, true);
  readout->SetPlacement(0, 0.2);
  pairs->SetPlacement(0.6, 0.4);
  std::vector<std::pair<std::string, std::vector<BYTE>>> seeds;
  workspacetest::Image current;
  current.modules = {readout.get(), cdsa.get(), cfm.get(), pairs.get()};
  workspacetest::Place(current, {0}, {1, 2, 3});
  current.timeScale = 0.25f;
  current.colorUpper = 100;
  seeds.emplace_back("seed-current", workspacetest::Bytes(current));
  workspacetest::Image old = current;
  old.marker = 1;
  seeds.emplace_back("seed-old", workspacetest::Bytes(old));
  workspacetest::Image first = current;
  first.version = 1;
  seeds.emplace_back("seed-version-1", workspacetest::Bytes(first));
  workspacetest::Image list = current;
  list.layout = 0;
  seeds.emplace_back("seed-graph-list", workspacetest::Bytes(list));
  return seeds;
}

// Writes the bytes as the file of the workspace of that name.
void PutFile(const CString& name, const uint8_t* data, size_t size) {
  platform::ReplaceFileContents(g.document->GetWorkspacePath(name), data, size);
}

std::string PathBytes(const CString& path) {
  std::string native;
  if (!platform::NativePath(path, &native)) return std::string();
  return testsupport::ReadBytes(native);
}

std::string FileBytes(const CString& name) { return PathBytes(g.document->GetWorkspacePath(name)); }

void CheckLimits(const CLPWorkspace& workspace) {
  const int modules = workspace.GetNumModules();
  if (workspace.GetNumDigitalGraphs() < 0 || workspace.GetNumDigitalGraphs() > CLPWorkspace::kDigitalPlaces ||
      workspace.GetNumTrendGraphs() < 0 || workspace.GetNumTrendGraphs() > CLPWorkspace::kTrendPlaces)
    std::abort();
  for (int p = 0; p < CLPWorkspace::kDigitalPlaces; ++p) {
    const int index = workspace.GetDigitalPlace(p);
    if (p < workspace.GetNumDigitalGraphs() ? index < 0 || index >= modules : index != -1) std::abort();
  }
  for (int p = 0; p < CLPWorkspace::kTrendPlaces; ++p) {
    const int index = workspace.GetTrendPlace(p);
    if (p < workspace.GetNumTrendGraphs() ? index < 0 || index >= modules : index != -1) std::abort();
  }
}

std::unique_ptr<CLPWorkspace> Loaded(const CString& name) {
  CLPWorkspace* workspace = nullptr;
  if (CLPWorkspace::Create(g.document, &workspace) != 0) std::abort();
  std::unique_ptr<CLPWorkspace> owned(workspace);
  if (!owned->Load(name)) owned.reset();
  uitest::TakeUnexpectedDialogs();
  return owned;
}

// Reads the graph list of that name into the workspace; false when it was refused.
bool ReadGraphList(CLPWorkspace& workspace, const CString& name) {
  bool read = true;
  try {
    workspace.LoadGraphList(name);
  } catch (CException* e) {
    e->Delete();
    read = false;
  }
  uitest::TakeUnexpectedDialogs();
  return read;
}

// The input as a graph list: read into the default workspace, written and read back when it was read, then
// the graphs sorted, placed, laid out, dragged and removed whatever the list held.
void FuzzGraphList(const uint8_t* data, size_t size) {
  platform::ReplaceFileContents(g.document->GetGraphListPath("Fuzz"), data, size);
  std::unique_ptr<CLPWorkspace> workspace = Loaded("Standard-Arbeitsbereich");
  if (!workspace) std::abort();
  const bool read = ReadGraphList(*workspace, "Fuzz");
  CheckLimits(*workspace);
  if (read) {
    workspace->SaveGraphList("Fuzz2");
    std::unique_ptr<CLPWorkspace> again = Loaded("Standard-Arbeitsbereich");
    if (!again || !ReadGraphList(*again, "Fuzz2")) std::abort();
    again->SaveGraphList("Fuzz3");
    if (PathBytes(g.document->GetGraphListPath("Fuzz2")) != PathBytes(g.document->GetGraphListPath("Fuzz3")))
      std::abort();
  }
  workspace->SortGraphLists();
  workspace->PlaceNewGraphs();
  workspace->CreateGraphWindows(FALSE);
  if (workspace->GetNumTrendGraphs() > 0) {
    const CString name = workspace->GetTrendGraphName(0);
    workspace->ResizeGraphByDrag(name, TRUE, 10, 400);
    workspace->ResizeGraphByDrag(name, FALSE, 400, -400);
    workspace->MoveTrendGraphByDrag(name, 300, 0);
  }
  workspace->SetLargeFont(TRUE);
  if (workspace->GetNumModules() > 0) workspace->RemoveModule(0);
  CheckLimits(*workspace);
  workspace->ArrangeGraphs();
  uitest::PumpMessages();
  uitest::TakeUnexpectedDialogs();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&Quiet);
  // The workspace's messages are boxes, which the test driver ends.
  uitest::StartToolkit();
  testsupport::PrivateUserRoot();
  g.folder = std::make_unique<testsupport::TempFolder>("workspacefile-fuzz");
  const std::string recording = *g.folder / "FUZZ.SIG";
  if (!MakeFuzzRecording(recording)) std::abort();
  g.document = new CLivePlotDoc;
  g.document->m_bAutoDelete = FALSE;
  g.document->SetSigFilePath(recording.c_str());
  if (!g.document->OpenSigFile()) std::abort();
  g.host = new CWnd;
  g.host->CreateEx(0, nullptr, "host", WS_POPUP, CRect(0, 0, 800, 500), nullptr, 0);
  auto* view = new CLivePlotView;
  view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 500), g.host, AFX_IDW_PANE_FIRST, nullptr);
  g.document->AddView(view);
  // The workspace folders under the private user root.
  std::unique_ptr<CLPWorkspace> folders = Loaded("Standard-Arbeitsbereich");
  if (!folders) std::abort();
  folders->EnsureFolders();
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string corpus = (*argv)[i];
    for (const auto& [name, bytes] : Seeds()) {
      std::ofstream(corpus + "/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      // Each seed's modules as the graph list that SaveGraphList writes.
      PutFile("Seed", bytes.data(), bytes.size());
      if (std::unique_ptr<CLPWorkspace> seed = Loaded("Seed")) {
        seed->SaveGraphList("Seed");
        std::ofstream(corpus + "/" + name + "-saved-list", std::ios::binary)
            << PathBytes(g.document->GetGraphListPath("Seed"));
      }
    }
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FuzzGraphList(data, size);
  PutFile("Fuzz", data, size);
  std::unique_ptr<CLPWorkspace> workspace = Loaded("Fuzz");
  if (!workspace) return 0;
  CheckLimits(*workspace);
  // Written and read back, it writes the same file again.
  if (workspace->Write(g.document->GetWorkspacePath("Fuzz2"), 1) != 1) std::abort();
  std::unique_ptr<CLPWorkspace> again = Loaded("Fuzz2");
  if (!again) std::abort();
  CheckLimits(*again);
  if (again->Write(g.document->GetWorkspacePath("Fuzz3"), 1) != 1) std::abort();
  if (FileBytes("Fuzz2") != FileBytes("Fuzz3")) std::abort();
  again.reset();
  // Laid out in the view and refreshed once.
  workspace->CreateGraphWindows(FALSE);
  workspace->RefreshStep();
  workspace->CheckAlarms();
  workspace->UpdateAfterRefresh();
  workspace->ApplyDefaultPlacement();
  workspace->ArrangeGraphs();
  uitest::PumpMessages();
  uitest::TakeUnexpectedDialogs();
  return 0;
}
