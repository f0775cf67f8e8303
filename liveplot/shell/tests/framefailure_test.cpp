// A start whose main frame cannot be loaded ends the program with status 1, whichever way it was started: the
// program built without the resources of the frame's bars (liveplot_withoutbars) started as the recorder, the
// review program and a person start it. The browse edition without arguments, which ends before it makes a
// frame, ends with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/tempfolder.h"

namespace {

struct Ending {
  const char* start;
  const char* program;
  std::vector<std::string> arguments;
  int status;
};

TEST(FrameFailure, AStartWhoseMainFrameCannotBeLoadedEndsWithStatusOne) {
  testsupport::TempFolder folder{"liveplot-framefailure"};
  const std::string recording = folder / "FEHLT.SIG";
  const Ending endings[] = {
      {"observer", "liveplot_withoutbars",
       {"/O:\"REG\"", "/F:\"" + recording + "\"", "/W:\"C:\\Obs\\EMPTY\"", "/S:1", "/L:0", "/T:0", "/R:800", "/B:600#"},
       1},
      {"observer at the ICU station", "liveplot_withoutbars",
       {"/O:\"ICU\"", "/F:\"" + recording + "\"", "/W:\"C:\\Obs\\EMPTY\"", "/H:1", "/S:1", "/L:0", "/T:0", "/R:800",
        "/B:600#"},
       1},
      {"reviewer", "liveplot_withoutbars",
       {"/V", "/F:\"\"", "/W:\"C:\\R\\EMPTY\"", "/H:1", "/S:1", "/L:0", "/T:0", "/R:800", "/B:600#"},
       1},
      {"direct open", "liveplot_withoutbars", {"/D:\"" + recording + "\""}, 1},
      {"plain", "liveplot_withoutbars", {}, 1},
      {"browse edition without arguments", "Skimview", {}, 0},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.start);
    std::vector<std::string> argv{testsupport::BuildProgram(e.program)};
    argv.insert(argv.end(), e.arguments.begin(), e.arguments.end());
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(argv, &out, &errors, {shelltest::kRemoteSession});
    // It ends by itself, before any window or message: nothing waits for an answer.
    EXPECT_TRUE(end.exited) << "signal " << end.signal << (end.timedOut ? " (timed out)" : "") << "\n" << errors;
    EXPECT_EQ(end.status, e.status) << errors;
  }
}

}  // namespace
