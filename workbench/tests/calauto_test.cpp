// The automatic calibration's parts: the channel label bar beside the traces (its font, rows, columns,
// highlighting and output range) and the dialog that sets a calibration point from the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/raises.h"
#include "workbench/calibration/calchanlabels.h"
#include "workbench/calibration/setcaldlg.h"

namespace {

using platform::ui::DrawRecord;

// One text the bar drew: the string, its first reference point, its colour and the em size of its
// font in pixels.
struct Row {
  std::string text;
  POINT at;
  COLORREF color;
  int em;
};

// The texts the bar drew in one paint.
std::vector<Row> Painted(CCalChannelLabels& bar) {
  // The recorder must exist before the redraw, since it has to be listening while the bar paints.
  // RDW_UPDATENOW forces that paint before RedrawWindow returns.
  uitest::DrawingRecorder recorder(bar.GetSafeHwnd());
  bar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  uitest::PumpMessages();
  std::vector<Row> rows;
  for (const DrawRecord& record : recorder.Records()) {
    // Fills and other drawing are skipped, so the size of the result counts texts: four per
    // channel shown, in drawing order. The tests index it as 4 * row + column.
    if (record.kind == DrawRecord::Kind::Text)
      rows.push_back({record.text, record.points.at(0), record.state.textColor, record.font.emPixels});
  }
  return rows;
}

// Keeps the bar inside a visible host window. Each test calls Make itself because height and
// percent vary; one that calls it again must destroy the bar first, as the same m_bar is created
// anew.
class CalChannelLabels : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 1000), nullptr, 0));
  }
  void TearDown() override {
    // The child goes before its host. A test that has already destroyed the bar is fine here:
    // DestroyWindow on a CWnd without a window just returns FALSE.
    m_bar.DestroyWindow();
    m_host.DestroyWindow();
    uitest::PumpMessages();
  }
  // The bar of the height with three channels, all visible.
  void Make(int height, int percent) {
    ASSERT_TRUE(m_bar.Create(CRect(0, 0, 300, height), 3, percent, &m_host, 20044));
    m_bar.SetNumChannelsVisible(3);
    // After index, name and trace type come input low and high, then output low and high. Thorax
    // is given -12 to 12 on purpose, beyond the 10 volts the bar keeps to.
    m_bar.AddChannel(0, "Fp1-F3", 1, -100, 100, -0.5f, 0.5f);
    m_bar.AddChannel(1, "Thorax", 4, 0, 50, -12, 12);
    m_bar.AddChannel(2, "Abdomen", 4, 0, 50, 0, 2);
    for (UINT i = 0; i < 3; ++i) m_bar.SetIsVisibleAt(i, 1);
  }
  CRect Client() {
    CRect client;
    m_bar.GetClientRect(&client);
    return client;
  }

  CWnd m_host;
  CCalChannelLabels m_bar;
};

TEST_F(CalChannelLabels, RowsShowNameTypeInputsAndOutputsInTheirColumnsAndTheActiveRowInCyan) {
  for (const int percent : {0, 100}) {
    SCOPED_TRACE(percent);
    Make(480, percent);
    m_bar.SetActiveChannel(1);
    const std::vector<Row> rows = Painted(m_bar);
    // Three rows of four texts. The comparison below covers the first two rows; the third is
    // checked by position and colour.
    ASSERT_EQ(rows.size(), 12u);
    const std::vector<std::string> texts = {"Fp1-F3", std::string("[") + KvtGetTraceTypeName(1) + "]",
                                            "[-100.00;100.00]", "[-0.50;0.50]", "Thorax",
                                            std::string("[") + KvtGetTraceTypeName(4) + "]", "[0.00;50.00]",
                                            "[-10.00;10.00]"};
    for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(rows[k].text, texts[k]) << k;
    // The columns stand at 5, (k + 11) a, (k + 18) a and (k + 35) a with k the percent's share of 54.
    const int k = percent * 54 / 100;
    // The unit a is not known beforehand, so it is recovered from the second column: x / 11 at 0
    // percent, x / 65 at 100 percent, where k is 54. The division truncates, so the check of
    // rows[1] below also proves that x is an exact multiple.
    const int a = rows[1].at.x / (k + 11);
    ASSERT_GT(a, 0);
    EXPECT_EQ(rows[0].at.x, 5);
    EXPECT_EQ(rows[1].at.x, (k + 11) * a);
    EXPECT_EQ(rows[2].at.x, (k + 18) * a);
    EXPECT_EQ(rows[3].at.x, (k + 35) * a);
    // The rows share the height: row centres at (2r + 1) H / 6.
    const int height = Client().Height();
    // How far a text's y lies above its row's centre, measured on the middle row. The other rows
    // must show the same offset: with a client height of 480 the centres are 80, 240 and 400.
    const int half = (2 * 1 + 1) * height / 6 - rows[4].at.y;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(rows[static_cast<size_t>(4 * r)].at.y, (2 * r + 1) * height / 6 - half) << r;
    // Texts 4 to 7 belong to row 1, the active channel.
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i].color, i / 4 == 1 ? RGB(0, 255, 255) : GetSysColor(COLOR_CAPTIONTEXT)) << i;
    // The output range shown is kept to -10 ... 10 volts, and stored so.
    EXPECT_FLOAT_EQ(m_bar.GetLabelAt(1).fOutLow, -10.0f);
    EXPECT_FLOAT_EQ(m_bar.GetLabelAt(1).fOutHigh, 10.0f);
    m_bar.DestroyWindow();
  }
}

TEST_F(CalChannelLabels, TheFontIsABarsFortyEighthAtMostThreeQuartersOfAMenuLine) {
  const int menu = static_cast<int>(GetSystemMetrics(SM_CYMENUSIZE) * 0.75);
  for (const int height : {240, 960}) {
    SCOPED_TRACE(height);
    Make(height, 0);
    const int client = Client().Height();
    const std::vector<Row> rows = Painted(m_bar);
    ASSERT_FALSE(rows.empty());
    // The em size follows the client height, not the height passed to Make, and is a whole number
    // because both operands of the minimum are truncated.
    EXPECT_EQ(rows[0].em, std::min(client / 48, menu));
    m_bar.DestroyWindow();
  }
  // Guards the test itself: the two heights give 5 and 20, and the menu limit must lie between
  // them, or one side of the minimum would go untested.
  EXPECT_LT(240 / 48, menu);
  EXPECT_GT(960 / 48, menu);
}

TEST_F(CalChannelLabels, HiddenRowsLeaveNoGapAndEraseAllLeavesTheBarEmpty) {
  Make(600, 0);
  m_bar.SetIsVisibleAt(0, 0);
  // The number of visible channels is set apart from the flags, so hiding one channel takes both
  // calls.
  m_bar.SetNumChannelsVisible(2);
  const std::vector<Row> rows = Painted(m_bar);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].text, "Thorax");
  EXPECT_EQ(rows[4].text, "Abdomen");
  const int height = Client().Height();
  // Two rows have their centres at H / 4 and 3H / 4. Each is truncated on its own, so the
  // difference can differ from H / 2: for H = 599 it is 449 - 149 = 300, not 299.
  EXPECT_EQ(rows[4].at.y - rows[0].at.y, 3 * height / 4 - height / 4);
  // Only a changed output value repaints.
  m_bar.UpdateValues(2, 1, 2, 0, 2);
  // The paint above left nothing to update, so an update region here could come only from
  // UpdateValues. The inputs change from 0 and 50 to 1 and 2, the outputs stay at 0 and 2.
  EXPECT_FALSE(::GetUpdateRect(m_bar.GetSafeHwnd(), nullptr, FALSE));
  m_bar.UpdateValues(2, 1, 2, 0, 3);
  EXPECT_TRUE(::GetUpdateRect(m_bar.GetSafeHwnd(), nullptr, FALSE));
  // The new input was stored although it asked for no repaint.
  EXPECT_FLOAT_EQ(m_bar.GetLabelAt(2).fInLow, 1.0f);
  m_bar.EraseAll();
  EXPECT_TRUE(Painted(m_bar).empty());
  // Index 3 is one past the three channels the bar was created with.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_bar.AddChannel(3, "X", 1, 0, 1, 0, 1); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_bar.SetIsVisibleAt(3, 1); }));
}

// ---------------------------------------------------------------------------------------------------------
// Setting a calibration point

class SetCalDialog : public wbtest::DialogTest {};

TEST_F(SetCalDialog, ShowsTheVoltageAndTakesTheLeadingNumberOfTheValue) {
  struct Case {
    const char* typed;
    float expected;
  } cases[] = {{"5.5", 5.5f}, {"12.25mm", 12.25f}, {"abc", 0.0f}, {"-3", -3.0f}};
  // Text after the number is ignored, and a text without a leading number counts as 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CSetCalDialog dialog(nullptr, 1.234f, 100.0f, "mV", "Eingang Hoch", "Ausgang Hoch", "Titel [Thor]");
    dialog.SetMode(CSetCalDialog::kHighPoint);
    const INT_PTR result = Run(dialog, IDD_SETCAL, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(std::string(d.Caption().GetString()), "Titel [Thor]");
      EXPECT_EQ(std::string(d.Text(IDC_SETCAL_OUT_VALUE).GetString()), "1.23");
      EXPECT_EQ(std::string(d.Text(IDC_SETCAL_IN_VALUE).GetString()), "100.00");
      EXPECT_EQ(std::string(d.Text(IDC_SETCAL_UNIT).GetString()), "mV");
      EXPECT_EQ(std::string(d.Text(IDC_SETCAL_IN_LABEL).GetString()), "Eingang Hoch");
      EXPECT_EQ(std::string(d.Text(IDC_SETCAL_OUT_LABEL).GetString()), "Ausgang Hoch");
      d.SetText(IDC_SETCAL_IN_VALUE, c.typed);
      d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FLOAT_EQ(dialog.GetInputValue(), c.expected);
  }
  CSetCalDialog cancelled(nullptr, 1.0f, 2.0f, "V", "", "", "");
  // Cancelling makes Run return 0, not IDCANCEL, and the value passed to the constructor stays.
  EXPECT_EQ(Run(cancelled, IDD_SETCAL, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); }), 0);
  EXPECT_FLOAT_EQ(cancelled.GetInputValue(), 2.0f);
}

// The value is shown with two decimals: OK over the text as shown keeps the value given, finer than that;
// a text typed over it is taken as typed.
TEST_F(SetCalDialog, OkOverTheValueAsShownKeepsItsDigitsBeyondTheShownOnes) {
  struct Case {
    float given;
    const char* typed;  // nullptr: the text is left as shown
    // Reading the shown text back would lose digits: 37.4567 appears as 37.46, and -0.004 would
    // become zero. The typed 37.4 differs from the shown text, so it replaces the value.
    float expected;
  } cases[] = {{0.125f, nullptr, 0.125f}, {37.4567f, nullptr, 37.4567f}, {-0.004f, nullptr, -0.004f},
               {37.4567f, "37.4", 37.4f}, {37.4567f, "40", 40.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.given) + " " + (c.typed ? c.typed : "as shown"));
    CSetCalDialog dialog(nullptr, 1.0f, c.given, "C", "Eingang Hoch", "Ausgang Hoch", "Titel");
    const INT_PTR result = Run(dialog, IDD_SETCAL, [&](uitest::DialogDriver& d) {
      if (c.typed) d.SetText(IDC_SETCAL_IN_VALUE, c.typed);
      d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FLOAT_EQ(dialog.GetInputValue(), c.expected);
  }
}

TEST_F(SetCalDialog, HelpOpensTheTopicOfItsPoint) {
  for (const int mode : {CSetCalDialog::kHighPoint, CSetCalDialog::kLowPoint}) {
    const char* topic = mode == CSetCalDialog::kHighPoint ? "WORKBENCH_IDD_SETPOINT_HIGH" : "WORKBENCH_IDD_SETPOINT_LOW";
    // The action runs inside HelpContextsOf, which returns the contexts requested meanwhile.
    const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf(topic, 4711, [&] {
      CSetCalDialog dialog(nullptr, 1.0f, 2.0f, "V", "", "", "");
      dialog.SetMode(mode);
      Run(dialog, IDD_SETCAL, [](uitest::DialogDriver& d) {
        // Help leaves the dialog open, so a second click has to end Run.
        d.Click(IDC_SETCAL_HELP);
        d.Click(IDCANCEL);
      });
    });
    // The braces make a vector of one element, 4711, not 4711 elements: exactly one help request
    // is expected.
    EXPECT_EQ(contexts, std::vector<ULONG_PTR>{4711}) << topic;
  }
}

}  // namespace
