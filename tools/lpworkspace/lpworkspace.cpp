// lpworkspace: writes a LivePlot workspace of trend graphs for a person to open with the program.
//
//   lpworkspace create NAME [GRAPH...] [--time-scale HOURS] [--last-open]
//     GRAPH:  --cdsa LABEL [--name TEXT] [--segment S]     colour density spectral array of the EEG channel
//             --cfm LABEL [--name TEXT] [--window S]       cerebral function monitor of the EEG channel
//
//   Each graph's module is made by its class name and loads its settings from its stored record, filled with
//   the options (the channel by its label, the graph's name, default "<KIND> <LABEL>", and its lengths in
//   seconds); the graphs are the workspace's trend graphs in the order given, placed by the standard
//   placement. The workspace is written into the user folder's "LivePlot\Workspace\Independent\NAME.lpw"
//   with the time scale (hours shown, default 0: fit to window); with --last-open LivePlot's profile names it
//   as the workspace last open, which the program's direct open applies. Prints the file written.
//
// A kind of graph is one entry of kKinds below: its option, its module's class name and the fields of its
// stored record. Exit code 0 on success, 1 when the workspace cannot be written, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "liveplot/modules/module.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/archive.h"
#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"

namespace {

// One graph as the options give it.
struct Graph {
  const struct Kind* kind = nullptr;
  CString label;
  CString name;
  LONG length = 0;
};

// A kind of graph: the option that adds it, its module's class, the option of its length in seconds with
// the default and the lengths its record takes, and the fields of its stored record (after the class record).
struct Kind {
  const char* option;
  const char* className;
  const char* prefix;
  const char* lengthOption;
  LONG defaultLength;
  bool (*lengthFits)(LONG seconds);
  void (*record)(CArchive& ar, const Graph& graph);
};

constexpr DWORD kCfmColour = 0x008000;

const Kind kKinds[] = {
    {"--cdsa", "CDedModuleCDSpectra", "CDSA", "--segment", 30, [](LONG s) { return s >= 1 && s <= 3600; },
     [](CArchive& ar, const Graph& g) {
       // Version, type 7, name, montage index and name, channel index and label, no synchronisation, the
       // segment, no overlap, a 1-s FFT (the segment's when shorter), 0 to 30 Hz, the colour map 0 to 100
       // linear, not placed.
       const double fft = g.length < 1 ? g.length : 1.0;
       ar << LONG{2} << LONG{kModuleCdsa} << g.name << LONG{0} << CString() << LONG{0} << g.label << LONG{0} << g.length
          << LONG{0} << fft << LONG{0} << LONG{30} << LONG{0} << LONG{100} << LONG{1} << -1.0 << -1.0;
     }},
    {"--cfm", "CDedModuleCFM", "CFM", "--window", 10, [](LONG s) { return s == 5 || s == 10 || s == 30; },
     [](CArchive& ar, const Graph& g) {
       // Version, type 6, name, montage index and name, channel index and label, the window, the display
       // scale 0 to 24 with 20 % zoom steps, the colour, not placed, no alarm limits, no alarm.
       ar << LONG{2} << LONG{kModuleCfm} << g.name << LONG{0} << CString() << LONG{0} << g.label << g.length;
       ar << 0.0 << 24.0 << LONG{20} << kCfmColour << -1.0 << -1.0 << 999999.0 << -999999.0 << LONG{999} << LONG{999}
          << LONG{0};
     }},
};

int Usage() {
  std::fputs(
      "usage: lpworkspace create NAME [GRAPH...] [--time-scale HOURS] [--last-open]\n"
      "       GRAPH: --cdsa LABEL [--name TEXT] [--segment S] | --cfm LABEL [--name TEXT] [--window S]\n",
      stderr);
  return 2;
}

int ReportAssertion(const char* sourceFile, LONG line, BOOL) {
  std::fprintf(stderr, "lpworkspace: precondition failed in %s, line %d\n", sourceFile, static_cast<int>(line));
  return 0;
}

const Kind* KindOf(const std::string& option) {
  for (const Kind& kind : kKinds)
    if (option == kind.option) return &kind;
  return nullptr;
}

bool ParseLong(const char* text, LONG* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (!*text || *end || parsed < 0 || parsed > 100000) return false;
  *value = static_cast<LONG>(parsed);
  return true;
}

// The graph's module, made by its class name and loaded from its record; null when the class is no module
// of the program or the record is refused.
CModule* MakeModule(const Graph& graph) {
  CObject* object = CRuntimeClass::CreateObject(graph.kind->className);
  auto* module = dynamic_cast<CModule*>(object);
  if (!module) {
    delete object;
    return nullptr;
  }
  try {
    CMemFile file;
    {
      CArchive store(&file, CArchive::store);
      graph.kind->record(store, graph);
      store.Close();
    }
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    module->Serialize(load);
    load.Close();
  } catch (CException* e) {
    e->Delete();
    delete module;
    return nullptr;
  }
  return module;
}

int Create(int argc, char** argv) {
  if (argc < 3 || argv[2][0] == '-') return Usage();
  const CString name = platform::Utf8ToCp1252(argv[2]).c_str();
  std::vector<Graph> graphs;
  bool lastOpen = false;
  float timeScale = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (const Kind* kind = KindOf(option); kind && hasValue) {
      Graph graph;
      graph.kind = kind;
      graph.label = platform::Utf8ToCp1252(argv[++i]).c_str();
      graph.length = kind->defaultLength;
      graphs.push_back(graph);
    } else if (option == "--name" && hasValue && !graphs.empty()) {
      graphs.back().name = platform::Utf8ToCp1252(argv[++i]).c_str();
    } else if (!graphs.empty() && graphs.back().kind->lengthOption == option && hasValue) {
      if (!ParseLong(argv[++i], &graphs.back().length) || !graphs.back().kind->lengthFits(graphs.back().length))
        return Usage();
    } else if (option == "--time-scale" && hasValue) {
      char* end = nullptr;
      timeScale = std::strtof(argv[++i], &end);
      if (*end || !(timeScale >= 0 && timeScale <= 24)) return Usage();
    } else if (option == "--last-open") {
      lastOpen = true;
    } else {
      return Usage();
    }
  }
  if (graphs.size() > CLPWorkspace::kTrendPlaces) return Usage();

  // The document names the workspace's file as the program started by a person does.
  CLivePlotDoc document;
  document.m_bAutoDelete = FALSE;
  CLPWorkspace* made = nullptr;
  if (CLPWorkspace::Create(&document, &made) != 0) return 1;
  std::unique_ptr<CLPWorkspace> workspace(made);
  workspace->SetName(name);
  int places[CLPWorkspace::kTrendPlaces] = {};
  for (size_t g = 0; g < graphs.size(); ++g) {
    Graph& graph = graphs[g];
    if (graph.name.IsEmpty()) graph.name = CString(graph.kind->prefix) + " " + graph.label;
    for (size_t other = 0; other < g; ++other) {
      if (graphs[other].name == graph.name) {
        std::fprintf(stderr, "lpworkspace: two graphs are named %s\n", platform::Cp1252ToUtf8(graph.name.GetString()).c_str());
        return 2;
      }
    }
    CModule* module = MakeModule(graph);
    if (!module) {
      std::fprintf(stderr, "lpworkspace: the module %s cannot be made\n", graph.kind->className);
      return 1;
    }
    workspace->AddModule(module);
    places[g] = static_cast<int>(g);
  }
  workspace->SetGraphLists(0, places, static_cast<int>(graphs.size()), places);
  workspace->SetTimeScale(timeScale);
  workspace->ApplyDefaultPlacement();

  const CString path = document.GetWorkspacePath(name);
  try {
    if (workspace->Write(path, 1) != 1) {
      std::fprintf(stderr, "lpworkspace: %s cannot be written\n", platform::Cp1252ToUtf8(path.GetString()).c_str());
      return 1;
    }
  } catch (CFileException* e) {
    std::fprintf(stderr, "lpworkspace: %s cannot be created (error %d)\n", platform::Cp1252ToUtf8(path.GetString()).c_str(),
                 static_cast<int>(e->m_lOsError));
    e->Delete();
    return 1;
  }
  if (lastOpen) {
    const CString profile = CString(KvtGetUserPath()) + "LivePlot.ini";
    if (!WritePrivateProfileString("Last Open", "File Name", name, profile)) {
      std::fprintf(stderr, "lpworkspace: %s cannot be written\n", platform::Cp1252ToUtf8(profile.GetString()).c_str());
      return 1;
    }
  }
  std::string native;
  if (!platform::NativePath(path, &native)) native = static_cast<LPCSTR>(path);
  std::printf("%s\n", platform::Cp1252ToUtf8(native.c_str()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  KvtSetAssertHook(&ReportAssertion);
  if (argc >= 2 && std::strcmp(argv[1], "create") == 0) return Create(argc, argv);
  return Usage();
}
