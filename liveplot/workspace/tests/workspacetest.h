// What the tests of the workspaces, the document and the view share: a document over a recording of the
// module test kit written through the signal-file layer, its view in a host window of the size a test
// needs, the kit's modules, workspace files laid out field by field from their format, and the program's
// message boxes answered and kept.
//
// Each test process has a user root of its own (the liveplot tests keep it in their private surroundings);
// the cases of a suite share it, so every case starts without the program's folders under it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assertcounter.h"
#include "kitmodule.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "modulekit.h"
#include "scriptedgraph.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "workspaceimage.h"

namespace workspacetest {

constexpr char kCaption[] = "LivePlot Message Box";
constexpr char kUnreadable[] = "Arbeitsbereich nicht anwendbar";
constexpr char kDefaultWorkspace[] = "Standard-Arbeitsbereich";

// A cerebral function monitor on a channel of the recording montage, set up through its settings dialog
// as the user sets it up: its name, window length (s) and colour.
std::unique_ptr<CDedModuleCFM> CfmModule(const char* name, const char* label, int channel, int window = 10);

// A module of the kit (or of a kind derived from it) on a channel of the kit's recordings ("C3", "C4",
// "EKG", channels 0 to 2 of montage 0): its name, graph type, type code and placement.
template <class Module = CKitModule>
std::unique_ptr<Module> KitModule(const char* name, const char* label, int graphType = 0, int type = 0,
                                  double top = -1, double height = -1) {
  auto module = std::make_unique<Module>();
  module->SetDefaults();
  module->SetName(name);
  const CString channel = label;
  module->SetSource(0, channel == "C3" ? 0 : channel == "C4" ? 1 : 2, label);
  module->SetGraphType(graphType);
  module->SetTypeCode(type);
  module->SetPlacement(top, height);
  return module;
}

// The document's hint that arranges the graphs again.
constexpr LPARAM kHintGraphs = 3;

// A graph's placement: top and height.
inline std::pair<double, double> PlacementOf(CModule& module) {
  double top = 0, height = 0;
  module.GetPlacement(&top, &height);
  return {top, height};
}

// A graph's Y range: lower, upper and zoom step.
inline std::tuple<double, double, int> YRangeOf(CModule& module) {
  double lower = 0, upper = 0;
  int step = 0;
  module.GetYRange(&lower, &upper, &step);
  return {lower, upper, step};
}

// A document that notes the hints of its view updates.
class HintDocument : public CLivePlotDoc {
 public:
  void NotifyViews(CView* sender, LPARAM hint, CObject* object) override {
    hints.push_back(hint);
    CLivePlotDoc::NotifyViews(sender, hint, object);
  }
  std::vector<LPARAM> hints;
};

// A scripted graph of a test (scriptedgraph.h): name, kind and placement (top -1: unplaced).
struct GraphOrder {
  const char* name;
  int kind;
  double top = -1;
  double height = -1;
};

// A message box of the program: its text and whether it was the Commons box (the ICU view's).
struct ShownBox {
  std::string text;
  bool commons = false;
};

class WorkspaceTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override;
  void TearDown() override;

  // Writes the kit's recording (by default ten minutes in one section) and opens it in the document.
  modulekit::KitRecording& OpenRecording(std::vector<modulekit::SectionSpec> sections = {{600, 0}},
                                         modulekit::SampleValue value = nullptr);
  // The document's view in a host window; its client area width x height.
  CLivePlotView& ShowView(int width, int height);
  // The bytes as the file of the named workspace (its folder made); the file's suite path.
  CString PutWorkspaceFile(const CString& name, const std::vector<BYTE>& bytes);
  // The file of a workspace as bytes (empty when there is none).
  std::string WorkspaceFileBytes(const CString& name) const;
  // Opens the named workspace in the document: the workspace, or null.
  CLPWorkspace* Open(const CString& name);
  // Answers the next `count` message boxes of the program with OK, keeping them in `boxes`.
  void AnswerBoxes(int count);
  // The kit modules of a loaded workspace, in list order.
  static std::vector<CKitModule*> KitModules(CLPWorkspace& workspace);
  // Gives every kit module of the workspace the window of its graph type: a digital read-out for type 3,
  // else a minimum/maximum window of its pairs (a module set to pairs) or a line trend of its values; their
  // value text width `width` of the module when given, else the window's own.
  static void GiveWindows(CLPWorkspace& workspace, std::function<int(CKitModule&)> width = nullptr);
  // One refresh step of the workspace on a worker thread, then its alarm test and follow-up here, as a
  // pass and its follow-up run them.
  static void Step(CLPWorkspace& workspace);
  // Steps until the workspace caught up, at most `most` of them; the steps taken.
  static int StepToEnd(CLPWorkspace& workspace, int most = 100);
  // Failed preconditions reported under the source name.
  int Reports(const char* unit) const;
  // The document made anew as one that notes the hints of its view updates in `hints`.
  void NoteHints();
  // Adds the modules `make` builds to the workspace: the read-outs and the trend graphs, each list in order
  // as the places, then the unplaced modules.
  static void AddGraphs(CLPWorkspace& workspace, const std::vector<GraphOrder>& digital, const std::vector<GraphOrder>& trend,
                        const std::vector<GraphOrder>& unplaced, const std::function<CModule*(const GraphOrder&)>& make);
  // The default workspace holding scripted graphs noting to `log`: the read-outs and the trend graphs, each
  // list in order, then the unplaced modules; unmodified, with an empty log.
  CLPWorkspace* Scripted(const std::vector<GraphOrder>& digital, const std::vector<GraphOrder>& trend,
                         const std::vector<GraphOrder>& unplaced = {});
  // The default workspace of scripted trend graphs over the kit's recording of that many seconds, shown by a
  // view of 640 x 480, at the time scale, with the first graph's section from `from` to `to` marked (none
  // when equal); as the print tests print it.
  CLPWorkspace* Printed(int seconds, const std::vector<GraphOrder>& trend, float scale, double from = 0, double to = 0);
  static CScriptedGraph& Graph(CLPWorkspace& workspace, int index);
  // The names of the placed graphs of one list, in order.
  static std::vector<std::string> Names(CLPWorkspace& workspace, bool digital);
  // Ends the case and starts the next from a fresh document.
  void Again() {
    TearDown();
    SetUp();
  }

  testsupport::TempFolder folder{"liveplot-workspace"};
  wbtest::AssertCounter asserts;
  std::unique_ptr<modulekit::KitRecording> recording;
  std::vector<ShownBox> boxes;
  std::vector<std::string> log;
  std::vector<LPARAM>* hints = nullptr;
  // The view goes before the document, with the host.
  std::unique_ptr<CLivePlotDoc> document;
  CWnd host;
  CLivePlotView* view = nullptr;
};

}  // namespace workspacetest
