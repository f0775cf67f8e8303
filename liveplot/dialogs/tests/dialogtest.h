// What the tests of the trend program's dialogs share: the toolkit, a clean open-dialog record and start
// mode for every case, and the program's message boxes answered and kept with their buttons and icon.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testdriver.h"

namespace dialogtest {

constexpr char kCaption[] = "LivePlot Message Box";

// A message box of the program as the person saw it.
struct Box {
  std::string text;
  bool yesNo = false;   // Yes and No instead of OK
  char icon = '-';      // 'S' stop, '!' exclamation, '-' none or another
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box);

class DialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override;
  void TearDown() override;

  // Answers the next message box of the program with the button (KVID_OK, KVID_YES, KVID_NO ...), keeping it
  // in `boxes`.
  void Answer(int button);
  // The boxes shown and taken since the last call.
  std::vector<Box> TakeBoxes();

  std::vector<Box> boxes;
};

}  // namespace dialogtest
