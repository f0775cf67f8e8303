// What the tests of the main frame beside its peer share: the program started in this process as the
// recorder's observer over a recording of the module test kit, on a screen of 1920 x 1080 (the recorder's),
// and the frame's bars, style and placement as the user sees them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frametest.h"
#include "liveplot/shell/icutoolbars.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "shelltest.h"

namespace peerframetest {

// A rectangle as "(left, top, right, bottom)", for the messages of the checks.
inline std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

constexpr UINT kMainBar = 32847, kCompactBar = 20001, kGraphBar = 32848, kCDSBar = 32992, kSplit1Vert = 20002,
               kSplit2Vert = 20003, kSplit1Horz = 20004, kSplit2Horz = 20005, kIcuVert = 207, kIcuHori = 215,
               kStatusBar = 59393;

class PeerFrameTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::ui::SetScreen(1920, 1080, 96);
    // The graph list dialog that an observer's start with the standard workspace offers stays shut.
    CLivePlotApp::SetAddRemoveAtStartForTesting(FALSE);
  }
  void TearDown() override {
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    CLivePlotApp::SetAddRemoveAtStartForTesting(FALSE);
    ShellTest::TearDown();
    shelltest::EndPeerStart();
  }
  // The observer started in the layout (1 beside the peer, 0 above it), stripped (show state 1) or as the
  // full frame (3), in the ICU view ("/O:"ICU"") or not, on a recording of the kit; its active workspace
  // shows half an hour.
  BOOL StartObserver(int layout, bool stripped, bool icu = false) {
    CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
    CString line;
    line.Format("/O:\"%s\" /Y:\"0\" /H:%d /S:%d /L:0 /T:0 /R:800 /B:600 /U: /P: /D:# /F:\"%s\"", icu ? "ICU" : "REG",
                layout, stripped ? 1 : 3, MakeRecording(30).c_str());
    if (!Start(line)) return FALSE;
    uitest::PumpMessages();
    CLPWorkspace* workspace = Document() ? Document()->GetActiveWorkspace() : nullptr;
    if (!workspace) return FALSE;
    workspace->SetTimeScale(0.5f);
    // Unchanged for the close, which would ask to save it.
    workspace->SetModified(FALSE);
    return TRUE;
  }
  std::map<UINT, uitest::BarPlace> Bars() { return frametest::BarsById(Frame()->m_hWnd); }
  std::vector<UINT> Shown() { return frametest::ShownBars(Frame()->m_hWnd); }
  CControlBar* Bar(UINT id) { return Frame()->GetControlBar(id); }
  DWORD Style() { return static_cast<DWORD>(Frame()->GetStyle()); }
  WINDOWPLACEMENT Placement() {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    EXPECT_TRUE(Frame()->GetWindowPlacement(&placement));
    return placement;
  }
  // The time-scale texts of the vertical and the horizontal ICU bar.
  std::vector<std::string> IcuTexts() {
    std::vector<std::string> texts;
    for (UINT id : {kIcuVert, kIcuHori}) {
      CString text;
      if (auto* bar = dynamic_cast<CICUBar*>(Bar(id))) bar->GetTimeScaleTextControl().GetWindowText(text);
      texts.push_back(text.GetString());
    }
    return texts;
  }
  void SetIcuTexts(const char* text) {
    for (UINT id : {kIcuVert, kIcuHori})
      if (auto* bar = dynamic_cast<CICUBar*>(Bar(id))) bar->GetTimeScaleTextControl().SetWindowText(text);
  }
};

}  // namespace peerframetest
