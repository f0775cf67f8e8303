// What the tests of the graph list editor and the graph settings dialogs share: the program started in this
// process on a recording written by the recording builder (the kit's channels and the groups and trace
// types a case asks for), its document's active workspace, the program's message boxes answered and kept
// with their buttons and icon, and the dialog topics of help recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogtest.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "shelltest.h"

namespace graphdialogtest {

// What a recording offers beside the kit's two EEG channels.
struct Offer {
  bool staged = false;
  bool ekg = false;
  bool positionTrace = false;
  bool positionGroup = false;
  bool pressure = false;
  bool papGroup = false;
  bool featureGroup = false;
};
constexpr Offer kNothing{};
constexpr Offer kEverything{true, true, true, true, true, true, true};
constexpr Offer kStaged{true};

class GraphDialogTest : public shelltest::ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the recording (name in the test's folder); its path.
  std::string WriteRecording(const char* name, const Offer& offer);
  // Starts the program on such a recording with the standard workspace: that workspace, or null.
  CLPWorkspace* StartOn(const Offer& offer);
  // A manager of its own opened on another such recording (valid until the next call).
  CSigFileManager& ManagerOn(const Offer& offer);
  // The next message box is answered with the button and kept in `shown`.
  void Answer(int button) { dialogtest::AnswerBox(shown, button); }
  std::vector<dialogtest::Box> TakeShown();

  std::vector<dialogtest::Box> shown;
  std::unique_ptr<CSigFileManager> other;
};

}  // namespace graphdialogtest
