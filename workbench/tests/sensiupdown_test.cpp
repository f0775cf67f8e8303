// The sensitivity step bar beside the traces: its registration with the channel bar, its buttons, and the
// read-out that fits the bar's width to the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frameworktest.h"
#include "platform/ui/dc.h"
#include "platform/ui/windowplace.h"
#include "workbench/display/sensiupdowndlg.h"

namespace {

// A channel bar that records what the step bar asks of it.
class RecordingChannelBar : public CSensiStepChannels {
 public:
  void SetSensiUpDownDlg(CSensiUpDownDlg* dlg) override {
    registered.push_back(dlg);
  }
  void IncreaseSensitivity() override { calls.push_back("increase"); }
  void DecreaseSensitivity() override { calls.push_back("decrease"); }
  std::vector<CSensiUpDownDlg*> registered;
  std::vector<std::string> calls;
};

class SensiUpDown : public workbenchtest::FrameworkUiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    m_host.DestroyWindow();
    FrameworkUiTest::TearDown();
  }
  CWnd m_host;
  RecordingChannelBar m_bar;
};

CRect Placed(CWnd* wnd) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  wnd->GetWindowPlacement(&place);
  return CRect(place.rcNormalPosition);
}

TEST_F(SensiUpDown, CreateRegistersWithTheChannelBarAndTheButtonsStepIt) {
  CSensiUpDownDlg dlg(nullptr);
  ASSERT_EQ(dlg.Create(&m_host, &m_bar), 1);
  EXPECT_EQ(m_bar.registered, (std::vector<CSensiUpDownDlg*>{&dlg}));
  EXPECT_EQ(dlg.GetParent(), &m_host);
  CString text;
  dlg.GetDlgItem(IDC_SENSI_VALUE)->GetWindowText(text);
  EXPECT_EQ(text, CString("Sens"));
  uitest::DialogDriver d(dlg.GetSafeHwnd());
  d.Click(IDC_SENSI_PLUS);
  d.Click(IDC_SENSI_MINUS);
  d.Click(IDC_SENSI_PLUS);
  EXPECT_EQ(m_bar.calls, (std::vector<std::string>{"increase", "decrease", "increase"}));
  // A creation that fails (the window exists already) gives 0 and registers nothing.
  RecordingChannelBar other;
  EXPECT_EQ(dlg.Create(&m_host, &other), 0);
  EXPECT_TRUE(other.registered.empty());
  dlg.DestroyWindow();
}

TEST_F(SensiUpDown, TheReadOutFitsTheBarToItsText) {
  CSensiUpDownDlg dlg(nullptr);
  ASSERT_EQ(dlg.Create(&m_host, &m_bar), 1);
  CWnd* readOut = dlg.GetDlgItem(IDC_SENSI_VALUE);
  const CRect readOutBefore = Placed(readOut);
  const CRect barBefore = Placed(&dlg);
  // The text's width with one more character, in the bar's own device context.
  auto width = [&](const char* text) {
    CDC* dc = dlg.GetDC();
    const int cx = dc->GetTextExtent(CString(text) + "0").cx;
    dlg.ReleaseDC(dc);
    return cx;
  };
  std::vector<int> barRights;
  for (const char* text : {"7.50uV/mm", "Mixed", "7.50uV/mm"}) {
    SCOPED_TRACE(text);
    dlg.UpdateSensiValue(text);
    CString shown;
    readOut->GetWindowText(shown);
    EXPECT_EQ(shown, CString(text));
    const int cx = width(text);
    const CRect r = Placed(readOut);
    EXPECT_EQ(r, CRect(readOutBefore.left, readOutBefore.top, cx + 3, readOutBefore.bottom));
    const CRect b = Placed(&dlg);
    EXPECT_EQ(b, CRect(barBefore.left, barBefore.top, cx + 5, barBefore.bottom));
    barRights.push_back(b.right);
  }
  EXPECT_LT(barRights[1], barRights[0]);
  EXPECT_EQ(barRights[2], barRights[0]);
  // A longer text shows its first 19 characters.
  dlg.UpdateSensiValue("1234567890123456789012345");
  CString shown;
  readOut->GetWindowText(shown);
  EXPECT_EQ(shown, CString("1234567890123456789"));
  EXPECT_EQ(Placed(&dlg).right, width("1234567890123456789") + 5);
  dlg.DestroyWindow();
}

}  // namespace
