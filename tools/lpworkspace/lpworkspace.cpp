// lpworkspace: writes a LivePlot workspace of trend graphs for a person to open with the program.
//
//   lpworkspace create NAME [GRAPH...] [--time-scale HOURS] [--last-open]
//     GRAPH:  --cdsa LABEL [--name TEXT] [--segment S]     colour density spectral array of the EEG channel
//             --cfm LABEL [--name TEXT] [--window S]       cerebral function monitor of the EEG channel
//             --std LABEL [--name TEXT] [--window S] [--step S] [--statistic mean|maxmin|sd] [--range MIN:MAX]
//                                                          the channel's statistic over windows of W s every S s
//             --pap LABEL [--name TEXT] [--window S] [--range MIN:MAX]
//                                                          largest and smallest pressure of the channel per window
//             --spectral GROUP --wave KEY[,KEY...] [--name TEXT] [--range MIN:MAX]
//                                                          the summed power properties of the group's events
//             --ecg LABEL [--name TEXT] [--window S] [--step S] [--range MIN:MAX]
//                                                          heart rate of the ECG channel over windows of W s
//             --bpos LABEL [--name TEXT]                   body position classified from the position channel
//             --hyp main|second [--name TEXT]              the hypnogram of the stage events' "Stage" (main) or
//                                                          "Stage1" (second) in colours
//
//   Each graph's module is made by its class name and loads its settings from its stored record, filled with
//   the options (the channel or the event group by its name, the graph's name, default "<KIND> <LABEL>", the
//   standard graph's "STD <STATISTIC> <LABEL>", its lengths in seconds, its line graph's Y range); the
//   graphs are the workspace's trend graphs in the order given, placed by the standard placement. The
//   workspace is written into the user folder's "LivePlot\Workspace\Independent\NAME.lpw" with the time
//   scale (hours shown, default 0: fit to window); with --last-open LivePlot's profile names it as the
//   workspace last open, which the program's direct open applies. Prints the file written.
//
// A kind of graph is one entry of kKinds below: its options, its module's class name and how its stored
// record is written (by the module's own writer where its settings can be set, else field by field). Exit
// code 0 on success, 1 when the workspace cannot be written, 2 on bad usage.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/modules/module.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/modules/stdmodule.h"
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
  LONG step = 0;
  int statistic = kStdMean;
  std::vector<CString> keys;
  double yMin = 0, yMax = 0;
};

// A kind of graph: the option that adds it, its module's class, the prefix of its default name, the option
// of its length in seconds with the default and the lengths its record takes, the option of its step (none
// when null; the lengths its record takes are the window's), whether it takes a statistic, wave keys and a Y
// range with their defaults, and the fields of its stored record (after the class record).
struct Kind {
  const char* option;
  const char* className;
  const char* prefix;
  const char* lengthOption;
  LONG defaultLength;
  bool (*lengthFits)(LONG seconds);
  const char* stepOption;
  LONG defaultStep;
  bool statistic;
  bool keys;
  bool range;
  double defaultYMin, defaultYMax;
  void (*record)(CArchive& ar, const Graph& graph);
};

constexpr DWORD kCfmColour = 0x008000;
constexpr DWORD kRed = 0x0000C8;
// The statistics of the standard graph by their option, in their codes' order.
const char* const kStatistics[] = {"mean", "maxmin", "sd"};

bool AnyWindow(LONG s) { return s >= 1 && s <= modulerecord::kLongestWindowSeconds; }

// The standard module with its settings open to the tool, so that its record is its own writer's.
class StdRecordWriter : public CStdModule {
 public:
  using CStdModule::Settings;
};

const Kind kKinds[] = {
    {"--cdsa", "CDedModuleCDSpectra", "CDSA", "--segment", 30, [](LONG s) { return s >= 1 && s <= 3600; }, nullptr, 0,
     false, false, false, 0, 0,
     [](CArchive& ar, const Graph& g) {
       // Version, type 7, name, montage index and name, channel index and label, no synchronisation, the
       // segment, no overlap, a 1-s FFT (the segment's when shorter), 0 to 30 Hz, the colour map 0 to 100
       // linear, not placed.
       const double fft = g.length < 1 ? g.length : 1.0;
       ar << LONG{2} << LONG{kModuleCdsa} << g.name << LONG{0} << CString() << LONG{0} << g.label << LONG{0} << g.length
          << LONG{0} << fft << LONG{0} << LONG{30} << LONG{0} << LONG{100} << LONG{1} << -1.0 << -1.0;
     }},
    {"--cfm", "CDedModuleCFM", "CFM", "--window", 10, [](LONG s) { return s == 5 || s == 10 || s == 30; }, nullptr, 0,
     false, false, false, 0, 0,
     [](CArchive& ar, const Graph& g) {
       // Version, type 6, name, montage index and name, channel index and label, the window, the display
       // scale 0 to 24 with 20 % zoom steps, the colour, not placed, no alarm limits, no alarm.
       ar << LONG{2} << LONG{kModuleCfm} << g.name << LONG{0} << CString() << LONG{0} << g.label << g.length;
       ar << 0.0 << 24.0 << LONG{20} << kCfmColour << -1.0 << -1.0 << 999999.0 << -999999.0 << LONG{999} << LONG{999}
          << LONG{0};
     }},
    {"--std", "CStdModule", "STD", "--window", 10, AnyWindow, "--step", 5, true, false, true, 0, 10,
     [](CArchive& ar, const Graph& g) {
       // The channel's statistic per window as a line graph: the minimum/maximum window for the pairs, else
       // the trend window.
       StdRecordWriter module;
       module.SetDefaults();
       tagSTDSETTINGS& s = module.Settings();
       s.strName = g.name;
       s.nDataType = kStdDataChannel;
       s.nMontageIndex = 0;
       s.strChannelLabel = g.label;
       s.analysis.nAnalysisType = kStdValue;
       s.analysis.nValueMode = kStdValueWindow;
       s.analysis.nValueWindowLength = g.length;
       s.analysis.nValueStepLength = g.step;
       s.analysis.nWindowValueStatistic = g.statistic;
       s.nDisplayStyle = kStdLineGraph;
       s.scales.dLineYMin = g.yMin;
       s.scales.dLineYMax = g.yMax;
       s.nGraphType = g.statistic == kStdMaxMin ? kStdMaxMinWindow : kStdTrendWindow;
       s.bOutline = 1;
       module.Serialize(ar);
     }},
    {"--pap", "CDedModuleCPAP", "PAP", "--window", 30, AnyWindow, nullptr, 0, false, false, true, 0, 20,
     [](CArchive& ar, const Graph& g) {
       // The marker 5, version 2, type 4, name, the channel source with the channel's index and label, no
       // epochs, the window, no event group, the line graph in the minimum/maximum window, the Y range with
       // 20 % steps, 2 decimals, the colour, not placed.
       ar << LONG{5} << LONG{2} << LONG{kModulePap} << g.name << LONG{CDedModuleCPAP::kSourceChannel} << LONG{0}
          << g.label << LONG{0} << g.length << LONG{-1} << CString() << LONG{CDedModuleCPAP::kLineGraph}
          << LONG{CDedModuleCPAP::kMaxMinWindow} << g.yMin << g.yMax << LONG{20} << LONG{2} << DWORD{0xFF0000} << -1.0
          << -1.0;
     }},
    {"--spectral", "CDedModuleSpectral", "SPECTRAL", nullptr, 0, nullptr, nullptr, 0, false, true, true, 0, 10,
     [](CArchive& ar, const Graph& g) {
       // One wave, the power summed over the keys, as a line graph.
       CDedModuleSpectral module;
       module.SetDefaults();
       tagSPECTRALSETTINGS& s = module.Settings();
       s.strName = g.name;
       s.strEventGroupName = g.label;
       s.bSingleWaveform = 1;
       for (const CString& key : g.keys) {
         s.wave1.indexes.push_back(-1);
         s.wave1.names.push_back(key);
       }
       s.nPowerMeasure = kSpectralPower;
       s.nDisplayType = kSpectralLine;
       s.scales.dLineYMin = g.yMin;
       s.scales.dLineYMax = g.yMax;
       s.nGraphType = kSpectralTrendWindow;
       s.bLineDrawing = 1;
       module.Serialize(ar);
     }},
    {"--ecg", "CDedModuleECG", "ECG", "--window", 60, AnyWindow, "--step", 60, false, false, true, 30, 150,
     [](CArchive& ar, const Graph& g) {
       // The marker 5, version 2, type 2, name, montage index and name, channel index and label, time-window
       // averaging with the window and step, no large T-wave elimination, the detector the settings dialog
       // sets, implausible intervals left out, a line graph with the Y range in both ranges, 1 decimal, the
       // colour, the trend window drawing lines, not placed, no alarm limits, no alarm, no flashing.
       ar << LONG{5} << LONG{2} << LONG{kModuleHeartRate} << g.name << LONG{0} << CString() << LONG{0} << g.label
          << LONG{0} << g.length << g.step << LONG{0} << kEcgCoefA << LONG{0} << kEcgCoefB << kEcgCoefC << LONG{1}
          << LONG{1} << LONG{1} << g.yMin << g.yMax << LONG{20} << g.yMin << g.yMax << LONG{20} << LONG{1} << kRed
          << LONG{CDedModuleECG::kTrendGraph} << LONG{1} << -1.0 << -1.0 << 999999.0 << -999999.0 << LONG{999}
          << LONG{999} << LONG{0} << LONG{0};
     }},
    {"--bpos", "CDedModuleBpos", "BPOS", nullptr, 0, nullptr, nullptr, 0, false, false, false, 0, 0,
     [](CArchive& ar, const Graph& g) {
       // The channel source, each second classified.
       CDedModuleBpos module;
       module.SetDefaults();
       module.SetName(g.name);
       module.SetSource(CDedModuleBpos::kSourceChannel, 0, g.label, 0, -1, CString());
       module.Serialize(ar);
     }},
    {"--hyp", "CDedModuleHyp", "HYP", nullptr, 0, nullptr, nullptr, 0, false, false, false, 0, 0,
     [](CArchive& ar, const Graph& g) {
       // The main or the second hypnogram in colours, REM periods 15 minutes apart.
       CDedModuleHyp module;
       module.SetDefaults();
       module.SetName(g.name);
       module.SetHypnogram(g.label == "second" ? 1 : 0, 1, 15);
       module.Serialize(ar);
     }},
};

int Usage() {
  std::fputs(
      "usage: lpworkspace create NAME [GRAPH...] [--time-scale HOURS] [--last-open]\n"
      "       GRAPH: --cdsa LABEL [--name TEXT] [--segment S] | --cfm LABEL [--name TEXT] [--window S]\n"
      "            | --std LABEL [--name TEXT] [--window S] [--step S] [--statistic mean|maxmin|sd] [--range MIN:MAX]\n"
      "            | --pap LABEL [--name TEXT] [--window S] [--range MIN:MAX]\n"
      "            | --spectral GROUP --wave KEY[,KEY...] [--name TEXT] [--range MIN:MAX]\n"
      "            | --ecg LABEL [--name TEXT] [--window S] [--step S] [--range MIN:MAX]\n"
      "            | --bpos LABEL [--name TEXT] | --hyp main|second [--name TEXT]\n",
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

// A Y range "MIN:MAX" with MIN below MAX.
bool ParseRange(const char* text, double* min, double* max) {
  char* end = nullptr;
  const double low = std::strtod(text, &end);
  if (end == text || *end != ':') return false;
  const char* rest = end + 1;
  const double high = std::strtod(rest, &end);
  if (end == rest || *end || !(low < high) || !std::isfinite(low) || !std::isfinite(high)) return false;
  *min = low;
  *max = high;
  return true;
}

// Wave keys "KEY[,KEY...]", none empty.
bool ParseKeys(const char* text, std::vector<CString>* keys) {
  std::vector<CString> parsed;
  std::string rest = text;
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string key = rest.substr(0, comma);
    if (key.empty()) return false;
    parsed.push_back(platform::Utf8ToCp1252(key).c_str());
    if (comma == std::string::npos) break;
    rest.erase(0, comma + 1);
  }
  *keys = std::move(parsed);
  return true;
}

// The statistic's code by its option value; -1 for none.
int StatisticOf(const std::string& text) {
  for (int code = 0; code < static_cast<int>(std::size(kStatistics)); ++code)
    if (text == kStatistics[code]) return code;
  return -1;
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
    const Kind* last = graphs.empty() ? nullptr : graphs.back().kind;
    if (const Kind* kind = KindOf(option); kind && hasValue) {
      Graph graph;
      graph.kind = kind;
      graph.label = platform::Utf8ToCp1252(argv[++i]).c_str();
      graph.length = kind->defaultLength;
      graph.step = kind->defaultStep;
      graph.yMin = kind->defaultYMin;
      graph.yMax = kind->defaultYMax;
      graphs.push_back(graph);
    } else if (option == "--name" && hasValue && last) {
      graphs.back().name = platform::Utf8ToCp1252(argv[++i]).c_str();
    } else if (last && last->lengthOption && option == last->lengthOption && hasValue) {
      if (!ParseLong(argv[++i], &graphs.back().length) || !last->lengthFits(graphs.back().length)) return Usage();
    } else if (last && last->stepOption && option == last->stepOption && hasValue) {
      if (!ParseLong(argv[++i], &graphs.back().step) || !last->lengthFits(graphs.back().step)) return Usage();
    } else if (last && last->statistic && option == "--statistic" && hasValue) {
      graphs.back().statistic = StatisticOf(argv[++i]);
      if (graphs.back().statistic < 0) return Usage();
    } else if (last && last->keys && option == "--wave" && hasValue) {
      if (!ParseKeys(argv[++i], &graphs.back().keys)) return Usage();
    } else if (last && last->range && option == "--range" && hasValue) {
      if (!ParseRange(argv[++i], &graphs.back().yMin, &graphs.back().yMax)) return Usage();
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
  // A spectral graph shows its group's events by their wave keys; a hypnogram is the main or the second one.
  for (const Graph& graph : graphs) {
    if (graph.kind->keys && graph.keys.empty()) return Usage();
    if (std::strcmp(graph.kind->option, "--hyp") == 0 && graph.label != "main" && graph.label != "second") return Usage();
  }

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
    if (graph.name.IsEmpty()) {
      graph.name = graph.kind->prefix;
      if (graph.kind->statistic) graph.name += CString(" ") + kStatistics[graph.statistic];
      graph.name += " " + graph.label;
    }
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
    // The workspace's colour density spectral arrays share one colour scale: the first one's, as when a person
    // adds the first of them to a workspace.
    int type = 0, montage = 0, channel = 0;
    module->GetTypeAndSource(&type, &montage, &channel);
    if (type == CLPWorkspace::kCdsaType && workspace->GetNumCDSAModules() == 0) {
      int lower = 0, upper = 0, linear = 0;
      module->GetColorScale(&lower, &upper, &linear);
      workspace->SetColorScale(lower, upper, linear);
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
