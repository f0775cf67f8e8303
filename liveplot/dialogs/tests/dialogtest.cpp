#include "dialogtest.h"

#include <ostream>

#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace dialogtest {

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "{\"" << box.text << "\", " << (box.yesNo ? "Yes/No" : "OK") << ", " << box.icon << "}";
}

void DialogTest::SetUp() {
  uitest::ClearScripts();
  uitest::TakeUnexpectedDialogs();
  boxes.clear();
  CLivePlotApp::SetOpenDialog(nullptr);
  CLivePlotApp::SetLastSigFolder("");
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
}

void DialogTest::TearDown() {
  uitest::ClearScripts();
  CLivePlotApp::SetOpenDialog(nullptr);
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

void DialogTest::Answer(int button) {
  uitest::OnDialogCaption(kCaption, [this, button](uitest::DialogDriver& d) {
    Box box;
    // The suite's box shows its text in control 101 and its icon in 100.
    box.text = static_cast<const char*>(d.Text(101));
    box.yesNo = ::GetDlgItem(d.Handle(), KVID_YES) != nullptr && ::GetDlgItem(d.Handle(), KVID_NO) != nullptr;
    if (const HWND icon = ::GetDlgItem(d.Handle(), 100)) {
      const auto shown = reinterpret_cast<HICON>(::SendMessage(icon, STM_GETICON, 0, 0));
      if (shown == ::LoadIcon(nullptr, IDI_HAND)) box.icon = 'S';
      if (shown == ::LoadIcon(nullptr, IDI_EXCLAMATION)) box.icon = '!';
    }
    boxes.push_back(box);
    d.Click(button);
  });
}

std::vector<Box> DialogTest::TakeBoxes() {
  std::vector<Box> taken;
  taken.swap(boxes);
  return taken;
}

}  // namespace dialogtest
