// The program as a person starts it: without a file, on the offscreen platform or on an X server, closed by
// a WM_CLOSE posted to its main frame from another process.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commons/profile.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "testsupport/childprocess.h"
#include "testsupport/buildtree.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"

namespace {

// A copy of the program under another name in a folder of the test's own; it finds the suite's libraries
// through ../lib, as the program does.
std::string CopyProgram(const testsupport::TempFolder& folder, const std::string& name) {
  const std::filesystem::path program(testsupport::BuildProgram("TraceScope"));
  std::filesystem::create_directories(folder / "bin");
  if (!std::filesystem::exists(folder / "lib")) {
    std::filesystem::create_directory_symlink(std::filesystem::canonical(program.parent_path() / ".." / "lib"),
                                              folder / "lib");
  }
  const std::string copy = folder / ("bin/" + name);
  std::filesystem::copy_file(program, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  return copy;
}

// The user folder of a program this test starts. Started as from a remote session, the program keeps its
// user root in the user's data folder, which is the test's own, rather than beside the suite's libraries,
// which every test would share.
std::string ChildUserFolder() {
  return testsupport::PrivateSurroundings::Current() / "data" + "/Quilmara/TEMPLATE/";
}

// Starts the program (or a copy) with the environment given; the child ends when the test is done.
bool StartProgram(testsupport::ChildProcess& child, const std::string& path, std::vector<std::string> env) {
  env.push_back("SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22");
  return child.StartProgram({path}, env);
}

// Waits for the top-level window with the title to appear; null when none came.
HWND AwaitWindow(LPCSTR title) {
  HWND found = nullptr;
  uitest::PumpUntil([&] { return (found = FindWindow(nullptr, title)) != nullptr; }, 20000);
  return found;
}

class Program : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  testsupport::TempFolder folder{"tracescope-program"};
};

struct Edition {
  const char* name;
  const char* title;  // the first part of string 2, or of 177 in the browse edition
  const char* ini;    // the program ini: the program's name with ".ini"
};

void PrintTo(const Edition& e, std::ostream* os) { *os << e.name; }

class ProgramEdition : public Program, public testing::WithParamInterface<Edition> {};

TEST_P(ProgramEdition, StartsWithoutAFileAndEndsWhenItsMainFrameIsClosed) {
  const Edition& c = GetParam();
  const std::string program = CopyProgram(folder, c.name);
  testsupport::ChildProcess child;
  ASSERT_TRUE(StartProgram(child, program, {"QT_QPA_PLATFORM=offscreen"}));
  const HWND frame = AwaitWindow(c.title);
  ASSERT_NE(frame, nullptr) << "no main frame titled " << c.title;
  EXPECT_TRUE(PostMessage(frame, WM_CLOSE, 0, 0));
  const testsupport::ChildEnd end = child.Wait(std::chrono::milliseconds(20000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
  // The exit wrote the configuration.
  CFileProfile ini;
  ASSERT_TRUE(ini.Open((ChildUserFolder() + c.ini).c_str(), TRUE));
  UINT pause = 0;
  EXPECT_TRUE(ini.Read("Trace-View", "PauseLength ms", pause));
  EXPECT_EQ(pause, 1000u);
  ini.Close();
}

INSTANTIATE_TEST_SUITE_P(Names, ProgramEdition,
                         testing::Values(Edition{"TraceScope", "TraceScope", "TraceScope.ini"},
                                         Edition{"glancer", "Glancer", "glancer.ini"},
                                         Edition{"GLANCER", "Glancer", "GLANCER.ini"}),
                         [](const testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

// On a desktop: the program itself chooses the X server (no QT_QPA_PLATFORM), maps its main frame there with
// the title of resource 2, and ends when a WM_CLOSE reaches it through the windows of other processes.
TEST_F(Program, OnAnXServerTheMainFrameIsMappedAndClosesOnRequest) {
  if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xwininfo")) {
    GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh installs them)";
  }
  // A display number of this test's own: the name of its private folders is unique among running tests.
  const int display = 100 + static_cast<int>(std::hash<std::string>()(folder.path()) % 800);
  const std::string name = ":" + std::to_string(display);
  testsupport::ChildProcess server;
  ASSERT_TRUE(server.StartProgram({"/usr/bin/Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}));
  // The server is up once its socket exists (an outside program: there is no event to wait for).
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
  ASSERT_TRUE(uitest::PumpUntil([&] { return std::filesystem::exists(socket); }, 5000)) << "no X server on " << name;

  testsupport::ChildProcess child;
  const std::string program = CopyProgram(folder, "TraceScope");
  ASSERT_TRUE(StartProgram(child, program, {"QT_QPA_PLATFORM", "DISPLAY=" + name}));
  const HWND frame = AwaitWindow("TraceScope");
  ASSERT_NE(frame, nullptr);
  std::string out, errors;
  bool mapped = false;
  uitest::PumpUntil(
      [&] {
        // The toolkit names a hidden helper window after the program too: the frame is the one with a
        // window class, listed as '<id> "TraceScope": ("TraceScope" ...'.
        out.clear();
        testsupport::RunProgram({"/usr/bin/xwininfo", "-display", name, "-root", "-tree"}, &out, &errors);
        const size_t at = out.find("\"TraceScope\": (\"");
        if (at == std::string::npos) return false;
        const size_t start = out.rfind("0x", at);
        const std::string id = out.substr(start, out.find(' ', start) - start);
        std::string info;
        testsupport::RunProgram({"/usr/bin/xwininfo", "-display", name, "-id", id}, &info, &errors);
        mapped = info.find("Map State: IsViewable") != std::string::npos;
        return mapped;
      },
      20000);
  EXPECT_TRUE(mapped) << out << errors;
  EXPECT_TRUE(PostMessage(frame, WM_CLOSE, 0, 0));
  const testsupport::ChildEnd end = child.Wait(std::chrono::milliseconds(20000));
  server.Kill(SIGTERM);
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
}

}  // namespace
