/*
 * Checks how a window's placement is written to the settings file and taken back from it, with
 * real windows on a simulated screen of 1280 x 1024 pixels. The fixture makes one window and
 * clears the file before each test; the tests write the file by hand or let SaveState do it, then
 * compare the window's normal rectangle, its state and the file's exact text. The expected numbers
 * depend on that screen size, so the fixture sets it before a window exists and resets it
 * afterwards. Failure cases cover handles without a window and files that cannot be written.
 */
#include "workbench/framework/kvtappwndstate.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commons/commonsutil.h"
#include "frameworktest.h"
#include "platform/base/systime.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "testsupport/filesizelimit.h"

namespace {

// Failure messages show rectangles as their coordinates.
std::string Text(const CRect& r) {
  std::ostringstream text;
  text << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
  return text.str();
}

class KvtAppWndState : public workbenchtest::FrameworkUiTest {
 protected:
  void SetUp() override {
    platform::SetClock(&clock);  // the profile's retries pass at once
    platform::ui::SetScreen(1280, 1024, 96);
    placement = workbenchtest::TestUserRoot::Get().Templates() + KvtGetAppIniFileName();
    // remove_all also takes away a folder at this path, which one test puts there in place of the
    // file.
    std::filesystem::remove_all(placement);
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Befund", WS_OVERLAPPEDWINDOW, CRect(10, 10, 300, 200), nullptr, 0));
  }
  // The window goes before the base class cleans up. The clock is a member of the fixture, so it
  // must be detached before the fixture is destroyed.
  void TearDown() override {
    window.DestroyWindow();
    FrameworkUiTest::TearDown();
    platform::ui::ResetSystemMetrics();
    platform::SetClock(nullptr);
  }
  // Binary mode here and in ReadPlacement keeps the line ends as they are, so the texts can be
  // compared byte by byte.
  void WritePlacement(const std::string& text) { std::ofstream(placement, std::ios::binary) << text; }
  std::string ReadPlacement() const {
    std::ifstream file(placement, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The rectangle the window takes when it is not maximised.
  CRect NormalRect() const {
    WINDOWPLACEMENT place{};
    // GetWindowPlacement requires the length to be filled in before the call.
    place.length = sizeof place;
    ::GetWindowPlacement(window.m_hWnd, &place);
    return CRect(place.rcNormalPosition);
  }

  platform::TestClock clock{SYSTEMTIME{2025, 3, 5, 14, 8, 0, 0, 0}};
  std::string placement;
  CWnd window;
};

TEST_F(KvtAppWndState, RestoreTakesTheSavedPlacementOrTheDesktop) {
  const CRect desktop(0, 0, 1280, 1024);
  // State 1 is a normal window and 3 a maximised one; without a state the window is maximised. A
  // top beyond 0.9 x 1024 = 921.6 or a left beyond 0.9 x 1280 = 1152 sends the window to the
  // corner, so 921 stays and 1153 does not. A negative height or width is replaced by the
  // screen's: 30 + 1024 = 1054 and 420 + 1280 = 1700. An edge of -1 gives the desktop rectangle
  // but keeps the saved state.
  const struct {
    const char* what;
    const char* file;  // null: no file
    CRect rect;
    bool maximised;
  } cases[] = {
      {"no file", nullptr, desktop, true},
      {"no section", "[Settings]\r\nPreviewPages=2\r\n", desktop, true},
      {"normal", "[Application Window]\r\nTop=30\r\nLeft=20\r\nBottom=330\r\nRight=420\r\nState=1\r\n",
       CRect(20, 30, 420, 330), false},
      {"maximised over its rectangle",
       "[Application Window]\r\nTop=30\r\nLeft=20\r\nBottom=330\r\nRight=420\r\nState=3\r\n", CRect(20, 30, 420, 330),
       true},
      {"no state", "[Application Window]\r\nTop=30\r\nLeft=20\r\nBottom=330\r\nRight=420\r\n", CRect(20, 30, 420, 330),
       true},
      // 1000 > 0.9 x 1024: to the corner with its size.
      {"top off the screen", "[Application Window]\r\nTop=1000\r\nLeft=20\r\nBottom=1300\r\nRight=420\r\nState=1\r\n",
       CRect(0, 0, 400, 300), false},
      {"top just on the screen", "[Application Window]\r\nTop=921\r\nLeft=20\r\nBottom=1021\r\nRight=420\r\nState=1\r\n",
       CRect(20, 921, 420, 1021), false},
      {"left off the screen", "[Application Window]\r\nTop=30\r\nLeft=1153\r\nBottom=330\r\nRight=1553\r\nState=1\r\n",
       CRect(0, 0, 400, 300), false},
      // An edge of exactly -1 counts as absent.
      {"an edge of -1", "[Application Window]\r\nTop=30\r\nLeft=-1\r\nBottom=330\r\nRight=420\r\nState=1\r\n", desktop,
       false},
      {"negative height", "[Application Window]\r\nTop=30\r\nLeft=20\r\nBottom=10\r\nRight=420\r\nState=1\r\n",
       CRect(20, 30, 420, 1054), false},
      {"negative width", "[Application Window]\r\nTop=30\r\nLeft=420\r\nBottom=330\r\nRight=20\r\nState=1\r\n",
       CRect(420, 30, 1700, 330), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(placement);
    if (c.file) WritePlacement(c.file);
    // Brings the window back to the same normal rectangle, so that a maximised state or a position
    // from the previous case cannot pass for a restored one.
    window.ShowWindow(SW_HIDE);
    window.ShowWindow(SW_RESTORE);
    window.MoveWindow(10, 10, 290, 190);
    EXPECT_TRUE(CKvtAppWndState::RestoreState(window.m_hWnd));
    uitest::PumpMessages();
    EXPECT_EQ(window.IsZoomed() != FALSE, c.maximised);
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_EQ(Text(NormalRect()), Text(c.rect));
  }
}

TEST_F(KvtAppWndState, SaveWritesTheNormalRectangleAndKeepsItWhileMaximised) {
  window.ShowWindow(SW_SHOWNORMAL);
  // Position plus size gives the saved edges: 20 + 400 = 420 and 30 + 300 = 330.
  window.MoveWindow(20, 30, 400, 300);
  uitest::PumpMessages();
  EXPECT_TRUE(CKvtAppWndState::SaveState(window.m_hWnd));
  const std::string normal = "[Application Window]\r\nTop=30\r\nLeft=20\r\nBottom=330\r\nRight=420\r\nState=1\r\n";
  EXPECT_EQ(ReadPlacement(), normal);

  // Maximised: the state alone changes, the edges stay those of the last normal save.
  window.MoveWindow(50, 60, 300, 200);
  window.ShowWindow(SW_SHOWMAXIMIZED);
  uitest::PumpMessages();
  ASSERT_TRUE(window.IsZoomed());
  EXPECT_TRUE(CKvtAppWndState::SaveState(window.m_hWnd));
  EXPECT_EQ(ReadPlacement(), "[Application Window]\r\nTop=30\r\nLeft=20\r\nBottom=330\r\nRight=420\r\nState=3\r\n");

  // Minimised: nothing is written, and that is no failure.
  const std::string saved = ReadPlacement();
  window.ShowWindow(SW_MINIMIZE);
  uitest::PumpMessages();
  ASSERT_TRUE(window.IsIconic());
  EXPECT_TRUE(CKvtAppWndState::SaveState(window.m_hWnd));
  EXPECT_EQ(ReadPlacement(), saved);

  // A new window comes back maximised and un-maximises to the last normal rectangle.
  CWnd next;
  ASSERT_TRUE(next.CreateEx(0, nullptr, "Befund", WS_OVERLAPPEDWINDOW, CRect(10, 10, 300, 200), nullptr, 0));
  EXPECT_TRUE(CKvtAppWndState::RestoreState(next.m_hWnd));
  uitest::PumpMessages();
  EXPECT_TRUE(next.IsZoomed());
  next.ShowWindow(SW_RESTORE);
  uitest::PumpMessages();
  CRect rect;
  next.GetWindowRect(&rect);
  EXPECT_EQ(Text(rect), Text(CRect(20, 30, 420, 330)));
  next.DestroyWindow();
}

TEST_F(KvtAppWndState, HandlesThatAreNoWindowsAndFilesThatCannotBeWritten) {
  EXPECT_FALSE(CKvtAppWndState::RestoreState(nullptr));
  EXPECT_FALSE(CKvtAppWndState::SaveState(nullptr));
  CWnd gone;
  ASSERT_TRUE(gone.CreateEx(0, nullptr, "weg", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  // The handle's value is kept beyond DestroyWindow, to pass one that is not null but no longer
  // names a window.
  const HWND handle = gone.m_hWnd;
  gone.DestroyWindow();
  EXPECT_FALSE(CKvtAppWndState::RestoreState(handle));
  EXPECT_FALSE(CKvtAppWndState::SaveState(handle));
  EXPECT_FALSE(std::filesystem::exists(placement));

  window.ShowWindow(SW_SHOWNORMAL);
  window.MoveWindow(20, 30, 400, 300);
  // A folder where the file should be: it cannot be opened.
  std::filesystem::create_directory(placement);
  // A failed save is reported through the result.
  EXPECT_FALSE(CKvtAppWndState::SaveState(window.m_hWnd));
  std::filesystem::remove(placement);

  // A full disk: the file cannot take the new text and keeps its old one.
  const std::string old = "[Application Window]\r\nState=3\r\n";
  WritePlacement(old);
  {
    // The limit is the old text's length: that text fits, the longer one with four edges does not.
    // The block ends the limit before the file is read back.
    testsupport::FileSizeLimit full(old.size());
    ASSERT_TRUE(full.Active());
    EXPECT_FALSE(CKvtAppWndState::SaveState(window.m_hWnd));
  }
  EXPECT_EQ(ReadPlacement(), old);
}

}  // namespace
