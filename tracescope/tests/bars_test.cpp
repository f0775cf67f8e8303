// The sensitivity and slider bars of the main frame.
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/sysmetrics.h"
#include "shelltest.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sensitivitybar.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sliderbar.h"

namespace {

// Each test gets its own application object and a visible frame that is both parent of the bars
// and main window. The bars are locals of the test bodies, so they are gone before TearDown
// destroys the frame.
class BarTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 300)));
    app.m_pMainWnd = frame;
  }
  // The IsWindow check covers a SetUp that failed before the frame had a window. Pumping handles
  // what the destruction posted, and a quit message left behind would end the next test's message
  // loop.
  void TearDown() override {
    if (IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
  }
  // Separators come back as 0, so the expected lists also show where a bar keeps room for its
  // controls.
  static std::vector<UINT> Buttons(const CToolBar& bar) {
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i) ids.push_back(bar.GetItemID(i));
    return ids;
  }

  CSigApp app;
  CFrameWnd* frame = new CFrameWnd;
};

TEST_F(BarTest, TheSensitivityBarListsTheTypesOfItsChannelsInAscendingOrder) {
  CSensitivityBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32945));
  // Resource 158: two separators in front of the three buttons, the type list over the first.
  EXPECT_EQ(Buttons(bar), (std::vector<UINT>{0, 0, 33196, 33197, 32815}));
  // GetWindowRect gives screen coordinates and GetItemRect those of the bar, so the list's
  // rectangle is converted before the two are compared.
  CRect list, first;
  bar.GetTypeList().GetWindowRect(&list);
  bar.ScreenToClient(&list);
  bar.GetItemRect(0, &first);
  EXPECT_EQ(list.left, first.left);
  EXPECT_EQ(list.Width(), 64);
  EXPECT_FALSE(bar.GetTypeList().IsWindowEnabled());

  // Type 3 comes twice and before type 1: the list must sort the types and show each once, after
  // the leading "All".
  for (UINT type : {3u, 1u, 3u, 22u}) bar.AddChannel(type, 1, 7.5f);
  uitest::DialogDriver driver(bar.GetSafeHwnd());
  std::vector<CString> items = driver.Items(CSensitivityBar::kTypeListId);
  EXPECT_EQ(items, (std::vector<CString>{"All", "EEG", "EMG", "POS"}));
  std::vector<DWORD_PTR> data;
  // The item data holds the type itself, with 0 for "All", so entry 2 ("EMG") stands for type 3 in
  // the choice below.
  for (int i = 0; i < bar.GetTypeList().GetCount(); ++i) data.push_back(bar.GetTypeList().GetItemData(i));
  EXPECT_EQ(data, (std::vector<DWORD_PTR>{0, 1, 3, 22}));
  EXPECT_TRUE(bar.GetTypeList().IsWindowEnabled());

  // Choosing an entry stores its type in the bar and the configuration, and the main window takes the focus.
  driver.Select(CSensitivityBar::kTypeListId, 2);
  EXPECT_EQ(bar.GetTypeForSensitivity(), 3u);
  EXPECT_EQ(app.GetAppCfg().GetTypeForSensitivity(), 3u);
  EXPECT_EQ(CWnd::GetFocus(), frame);

  // Clear empties the list completely; not even "All" remains, hence a count of 0 and not 1.
  bar.Clear();
  EXPECT_EQ(bar.GetEntryCount(), 0u);
  EXPECT_EQ(bar.GetTypeList().GetCount(), 0);
  EXPECT_FALSE(bar.GetTypeList().IsWindowEnabled());
}

TEST_F(BarTest, TheSensitivityBarKeepsItsHundredTwentyEightEntries) {
  CSensitivityBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32945));
  // All 128 channels have type 1, so the list holds two entries, "All" and that type. A listed
  // type 5 would make it three.
  for (UINT i = 0; i < CSensitivityBar::kMaxEntries; ++i) bar.AddChannel(1, 1, 7.5f);
  shelltest::ReportedAssertions reports;
  bar.AddChannel(5, 1, 7.5f);
  EXPECT_EQ(bar.GetEntryCount(), 128u);
  EXPECT_EQ(bar.GetTypeList().GetCount(), 2) << "the 129th channel's type is not listed";
  // Valid indexes end at 127, so 128 is the first one outside. Both calls are reported, as is the
  // surplus AddChannel above, which makes three reports from "sensibar".
  bar.SetChannelSensitivity(128, 10.0f);
  bar.SetChannelSensitivity(1000, 10.0f);
  EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"sensibar", "sensibar", "sensibar"}));
}

TEST_F(BarTest, TheSensitivityBarShowsTheSensitivityItsChannelsShare) {
  CSensitivityBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32945));
  CRect text, second;
  bar.GetSensitivityText().GetWindowRect(&text);
  bar.ScreenToClient(&text);
  bar.GetItemRect(1, &second);
  // The width follows the screen and the cast drops the fraction: 1920 pixels give 256, 1366 give
  // 182.
  EXPECT_EQ(text.Width(), static_cast<int>(GetSystemMetrics(SM_CXSCREEN) / 7.5));
  EXPECT_EQ(text.top, second.top + 3);
  // The text is refreshed by the idle update, so the lambda sends that message itself before it
  // reads the control. SendMessage returns after the handler has run, so no pumping is needed.
  auto shown = [&] {
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    CString value;
    bar.GetSensitivityText().GetWindowText(value);
    return std::string(value.GetString());
  };
  // After Clear alone: "Mixed", the list empty and disabled.
  EXPECT_EQ(shown(), "Mixed");
  EXPECT_EQ(bar.GetTypeList().GetCount(), 0);
  EXPECT_FALSE(bar.GetTypeList().IsWindowEnabled());

  // The sign is dropped for display but counts in the comparison: -7.5 alone shows "7.50 uV/mm",
  // while 7.5 beside -7.5 is "Mixed". Type 0 takes all channels into account.
  const struct {
    const char* what;
    std::vector<std::pair<UINT, float>> channels;  // type and sensitivity, unit 1
    UINT type;                                     // type for sensitivity
    std::string text;
  } cases[] = {
      {"one channel, inverted", {{1, -7.5f}}, 0, "7.50 uV/mm"},
      {"the same value inverted", {{1, 7.5f}, {1, -7.5f}}, 0, "Mixed"},
      {"two values", {{1, 7.5f}, {1, 10.0f}}, 0, "Mixed"},
      {"only the chosen type counts", {{1, 7.5f}, {3, 10.0f}, {1, 7.5f}}, 1, "7.50 uV/mm"},
      {"no channel of the chosen type", {{1, 7.5f}}, 3, "7.50 uV/mm"},
  };
  // Clear keeps one row's channels out of the next. In the last row type 3 has no channel, so the
  // value of the type 1 channel is shown as for "All".
  for (const auto& c : cases) {
    bar.Clear();
    for (const auto& [type, sensitivity] : c.channels) bar.AddChannel(type, 1, sensitivity);
    bar.SetTypeForSensitivity(c.type);
    EXPECT_EQ(shown(), c.text) << c.what;
  }
  // The type chosen last no longer occurs: the list falls back to "All".
  EXPECT_EQ(bar.GetTypeForSensitivity(), 0u);
  EXPECT_EQ(bar.GetTypeList().GetCurSel(), 0);

  // A change of one entry's sensitivity shows at the next pass.
  bar.Clear();
  bar.AddChannel(1, 1, 7.5f);
  bar.AddChannel(1, 1, 7.5f);
  EXPECT_EQ(shown(), "7.50 uV/mm");
  // Entry 0 still has 7.5, so the two differ until it is set to 15 as well.
  bar.SetChannelSensitivity(1, 15.0f);
  EXPECT_EQ(shown(), "Mixed");
  bar.SetChannelSensitivity(0, 15.0f);
  EXPECT_EQ(shown(), "15.00 uV/mm");
}

TEST_F(BarTest, PauseLengthsAndSliderPositions) {
  // 1200 is not rounded to a neighbour such as 1500 at position 4; it gives position 0, the same
  // as a length of 0.
  const struct {
    int ms;
    int pos;
  } cases[] = {{1500, 4}, {1200, 0}, {0, 0}, {3000, 7}, {100, 1}};
  for (const auto& c : cases) EXPECT_EQ(PauseLengthToSliderPos(c.ms), c.pos) << c.ms;
  EXPECT_EQ(GetNumPauseLengths(), 8);
  EXPECT_EQ(SliderPosToPauseLength(7), 3000);
  shelltest::ReportedAssertions reports;
  // With eight lengths the positions run from 0 to 7. Position 8 gives a length of 0 and one
  // reported assertion.
  EXPECT_EQ(SliderPosToPauseLength(8), 0);
  EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"optiondg"}));
}

TEST_F(BarTest, TheSliderBarIsEnabledOnlyWhileAViewIsAttached) {
  CSliderBar bar;
  // The order matters to what is checked: first the bar's window, then its buttons, then the
  // slider, whose range of 0 to 7 matches the eight pause lengths.
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 33156));
  ASSERT_TRUE(bar.LoadToolBar(194));
  ASSERT_TRUE(bar.InitSlider());
  EXPECT_EQ(Buttons(bar), (std::vector<UINT>{0, 0, 32893, 32892}));
  int low = -1, high = -1;
  bar.GetSlider().GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 7);
  EXPECT_FALSE(bar.IsWindowEnabled());
  EXPECT_FALSE(bar.GetSlider().IsWindowEnabled());

  // A view attaches itself and puts the slider at (maximum - position of the configured pause).
  CWnd view;
  // Declared after the bar, the view is destructed before it; DetachView at the end has by then
  // removed it from the bar.
  ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 40, 100, 100), frame, 1));
  app.GetAppCfg().SetPauseLength(3000);
  bar.AttachView(&view);
  bar.SetRange(0, GetNumPauseLengths() - 1);
  // The slider runs against the positions: 3000 ms is position 7, so 7 - 7 = 0 puts the longest
  // pause at the minimum, and a length of 0 would stand at 7.
  bar.GetSlider().SetPos(7 - PauseLengthToSliderPos(app.GetAppCfg().GetPauseLength()));
  EXPECT_EQ(bar.GetSlider().GetPos(), 0);
  EXPECT_TRUE(bar.IsWindowEnabled());
  EXPECT_TRUE(bar.GetSlider().IsWindowEnabled());
  // Moving the slider gives the view the keyboard.
  frame->SetFocus();
  // The focus was put on the frame first, so finding it on the view proves that the scroll message
  // moved it. The message has the form a slider sends to its parent, with the slider's handle in
  // lParam.
  bar.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), reinterpret_cast<LPARAM>(bar.GetSlider().GetSafeHwnd()));
  EXPECT_EQ(CWnd::GetFocus(), &view);

  bar.DetachView();
  EXPECT_EQ(bar.GetAttachedView(), nullptr);
  EXPECT_FALSE(bar.IsWindowEnabled());
  EXPECT_FALSE(bar.GetSlider().IsWindowEnabled());
}

}  // namespace
