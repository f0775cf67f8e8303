/*
 * Checks the frequency response window at three levels. Eval is compared with the filter designs
 * directly, drawing is read back as records from a recording context, and a real window inside a
 * group box is driven with mouse messages. The drawing tests go through SuiteSetup, which fixes
 * ranges and axes before DrawGraph runs. The windowed tests share a fixture whose Make has to come
 * before any mouse input, as it creates and paints the window. The last test opens the dialog that
 * owns such a window and checks its fields and the window's lifetime.
 */
#include "workbench/display/frqrspwnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "drawrecorder.h"
#include "mathkit/biquad.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/buildtree.h"
#include "workbench/display/fircloseform.h"
#include "workbench/display/frqresponsedlg.h"

namespace {

using platform::ui::DrawRecord;

// The frequency response window with the frequencies it is asked for in view.
class CountingRsp : public CFrqRspWnd {
 public:
  using CFrqRspWnd::CFrqRspWnd;
  std::vector<float> asked;
  // Records the request, then forwards to the base class so the drawn values stay real. Direct
  // calls from a test are recorded too, so the list has to be checked before such calls.
  float Eval(float frequency) override {
    asked.push_back(frequency);
    return CFrqRspWnd::Eval(frequency);
  }
};

// Set up as the dialogs set it up, for drawing into a recording context.
void SuiteSetup(CSpectraWnd& w, float fs) {
  w.SetStyle(0x79);
  w.SetXRange(0, fs * 0.5f);
  w.SetYRange(0, 1);
  w.SetXAxis(0, 8);
  w.SetYAxis(0, 2);
  // With fs = 256 the data runs from 0 to 128 in steps of 1 Hz, which gives 129 points with both
  // ends included.
  w.SetDataRange(0, fs * 0.5f, 1);
}

// Returns the records by value, because the recording context ends with this function.
std::vector<DrawRecord> Draw(CSpectraWnd& w, float fs) {
  SuiteSetup(w, fs);
  wbtest::RecordingDC rec;
  rec.dc.SetBkMode(TRANSPARENT);
  w.DrawGraph(CRect(0, 0, 1000, 600), &rec.dc);
  return rec.Records();
}

TEST(FrqRsp, AChainMultipliesTheResponsesOfTheFiltersSet) {
  wbtest::AssertCounter asserts;
  CFrqRspWnd low("FIR", "Tiefpass", 15, 256, 30, 0);
  CFrqRspWnd high2("FIR", "Hochpass", 15, 256, 5, 0);
  CFrqRspWnd notch("IIR", "Band Reject", 2, 256, 45, 55);
  CFrqRspWnd chain("FIR", "tiefpass", 15, 256, 30, 0);  // type names without regard to case
  chain.SetFilters2("FIR", "Hochpass", 15, 5, 0);
  chain.SetFilters3("IIR", "BAND REJECT", 2, 45, 55);
  CFrqRspWnd thirdOnly("FIR", "Tiefpass", 15, 256, 30, 0);
  thirdOnly.SetFilters3("IIR", "Band Reject", 2, 45, 55);
  for (float f : {0.0f, 3.0f, 10.5f, 30.0f, 50.0f, 100.0f, 127.0f}) {
    const double e1 = low.Eval(f), e2 = high2.Eval(f), e3 = notch.Eval(f);
    // The comparison is exact, so the window has to multiply in double and round to float once at
    // the end. Rounding after each factor could differ in the last bit.
    EXPECT_EQ(chain.Eval(f), static_cast<float>(e1 * e2 * e3)) << f;
    EXPECT_EQ(thirdOnly.Eval(f), static_cast<float>(e1 * e3)) << f;
  }
  // The FIR low pass is the closed-form design's response at the whole hertz below the frequency.
  const CFirCloseForm design(1, 15, 256, 0, 30);
  // 10.5 Hz reads the design's point 10; nothing is interpolated between 10 and 11.
  EXPECT_EQ(low.Eval(10.5f), design.GetFreqResponseAt(10));
  EXPECT_LT(low.Eval(100), 0.01f);
  EXPECT_LT(high2.Eval(0), 0.01f);
  EXPECT_LT(notch.Eval(50), 0.01f);
  // A type name that matches none filters nothing.
  CFrqRspWnd unknown("FIR", "Kerbfilter", 15, 256, 30, 0);
  // 1 is the neutral factor, so an unmatched stage leaves a product unchanged, and the last check
  // shows that it raises no assertion either.
  EXPECT_EQ(unknown.Eval(0), 1.0f);
  EXPECT_EQ(unknown.Eval(100), 1.0f);
  EXPECT_TRUE(asserts.Units().empty());
}

TEST(FrqRsp, AnIirLowPassIsEvaluatedOnTheGridAndIsZeroBeyondItsLastPoint) {
  CountingRsp w("IIR", "Tiefpass", 4, 256, 30, 0);
  Draw(w, 256);
  // 256 / 2 = 128 Hz at 1 Hz steps gives points 0 to 128, each asked for once and in rising order.
  ASSERT_EQ(w.asked.size(), 129u);
  for (unsigned i = 0; i < 129; ++i) EXPECT_EQ(w.asked[i], static_cast<float>(i));
  const CBiquad design(1, 4, 256, 0, 30);
  EXPECT_EQ(design.GetNumFreqs(), 128u);
  EXPECT_EQ(w.Eval(127), design.GetFreqResponseAt(127));
  EXPECT_EQ(w.Eval(30), design.GetFreqResponseAt(30));
  // The design has 128 points, numbered 0 to 127. The grid's last point, 128, therefore lies one
  // past the end and has to read as 0.
  EXPECT_EQ(w.Eval(128), 0.0f);
  // Plain truncation would turn -0.5 into index 0 and return the response at 0 Hz, so the sign has
  // to be tested before the conversion.
  EXPECT_EQ(w.Eval(-0.5f), 0.0f);
}

TEST(FrqRsp, ANegativeStopBandIsDrawnAtThePlotBottomAndReadInTheLabel) {
  CFrqRspWnd w("FIR", "Tiefpass", 3, 256, 30, 0);
  float negative = -1;
  // Finds the first whole hertz whose response is below -0.005, which the two-decimal label shows
  // as -0.01 or lower. The start value -1 doubles as the mark for nothing found and ends the loop
  // at the first hit.
  for (int f = 0; f < 128 && negative < 0; ++f)
    if (w.Eval(static_cast<float>(f)) < -0.005f) negative = static_cast<float>(f);
  ASSERT_GE(negative, 0) << "the design dips below 0 somewhere";
  const std::vector<DrawRecord> records = Draw(w, 256);
  for (const auto& r : records) {
    if (r.kind == DrawRecord::Kind::FillRect && r.brush.color == RGB(0, 0, 0)) {
      // The x position is asked for after Draw has set the x range, so that it is on the same
      // scale as the recorded bars.
      EXPECT_NE(r.rect.left, w.XValueToClient(negative)) << "no bar at " << negative << " Hz";
    }
  }
  CString expected;
  expected.Format("%3.2fHz, %3.2f", static_cast<double>(negative), static_cast<double>(w.Eval(negative)));
  EXPECT_EQ(w.GetCursorLabel(negative), expected);
  EXPECT_NE(std::string(expected).find(", -"), std::string::npos) << expected;
}

class FrqRspWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // A fixed screen size and 96 dpi keep the pixel positions in these tests the same on any
    // machine.
    platform::ui::SetScreen(1920, 1080, 96);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
    ASSERT_TRUE(frame.CreateEx(0, "BUTTON", "", WS_CHILD | BS_GROUPBOX, CRect(0, 0, 408, 208), &host, 1));
  }
  // A test may stop before Make has created the window, hence the check. The remaining messages
  // are pumped before the metrics are put back.
  void TearDown() override {
    if (::IsWindow(w.m_hWnd)) w.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
    platform::ui::ResetSystemMetrics();
  }
  void Make() {
    ASSERT_TRUE(w.CreateInGroupBox(&host, &frame));
    w.UpdateWindow();
    uitest::PumpMessages();
  }
  // Half the height of the 200 pixel window, at the x position of the frequency.
  POINT At(float frequency) { return POINT{w.XValueToClient(frequency), 100}; }

  CWnd host;
  CWnd frame;
  CFrqRspWnd w{"FIR", "Bandpass", 31, 128, 8, 13};
};

TEST_F(FrqRspWindow, DraggingShowsTheCursorAndItsLabelUntilRelease) {
  Make();
  CRect placed;
  w.GetWindowRect(&placed);
  host.ScreenToClient(&placed);
  // The group box is 408 by 208 and the window sits 4 pixels inside each edge, which leaves 400 by
  // 200.
  EXPECT_EQ(placed, CRect(4, 4, 404, 204));
  const uitest::WindowPicture before = uitest::GrabWindow(w.m_hWnd);
  {
    uitest::DrawingRecorder recorder(w.m_hWnd);
    uitest::MouseDown(w.m_hWnd, At(30));
    uitest::PumpMessages();
    EXPECT_EQ(CWnd::GetCapture(), &w);
    CString expected;
    expected.Format("%3.2fHz, %3.2f", 30.0, static_cast<double>(w.Eval(30)));
    EXPECT_EQ(w.GetLabel(), expected);
    EXPECT_EQ(std::string(expected).substr(0, 9), "30.00Hz, ");
    int cyan = 0;
    for (const auto& r : recorder.Records())
      if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(0, 255, 255)) ++cyan;
    // The cross, and again when the label's strip is repainted before the pump returns (clipped there).
    EXPECT_GE(cyan, 2);
    // A cross consists of two polylines, so each painting adds two and an odd count would mean
    // half a cross.
    EXPECT_EQ(cyan % 2, 0);
  }
  uitest::MouseMove(w.m_hWnd, At(10), MK_LBUTTON);
  uitest::PumpMessages();
  EXPECT_EQ(std::string(w.GetLabel()).substr(0, 9), "10.00Hz, ");
  // Without the button held, moving changes nothing.
  uitest::MouseMove(w.m_hWnd, At(20), 0);
  uitest::PumpMessages();
  EXPECT_EQ(std::string(w.GetLabel()).substr(0, 9), "10.00Hz, ");
  uitest::MouseUp(w.m_hWnd, At(20));
  uitest::PumpMessages();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(w.GetLabel(), "");
  w.UpdateWindow();
  uitest::PumpMessages();
  // Equal pixels show that the cross and the label are both fully erased after the release.
  EXPECT_EQ(uitest::GrabWindow(w.m_hWnd).pixels, before.pixels);
}

TEST_F(FrqRspWindow, APressOutsideTheDataStillCapturesUntilRelease) {
  Make();
  uitest::DrawingRecorder recorder(w.m_hWnd);
  uitest::MouseDown(w.m_hWnd, POINT{2, 100});
  uitest::PumpMessages();
  EXPECT_EQ(CWnd::GetCapture(), &w);
  EXPECT_EQ(w.GetLabel(), "");
  // x = 2 lies left of the data, so there is no frequency to show. The recorder starts after Make,
  // so the first painting is not among its records.
  EXPECT_TRUE(recorder.Records().empty());
  uitest::MouseUp(w.m_hWnd, POINT{2, 100});
  uitest::PumpMessages();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(FrqRspWindow, ABandPassWithItsCursorEqualsItsPicture) {
  Make();
  w.ShowCursor(10);
  const uitest::PictureComparison compared = uitest::ComparePicture(
      uitest::GrabWindow(w.m_hWnd), testsupport::SourcePath("workbench/tests/pictures/frqrsp_bandpass.png"));
  EXPECT_TRUE(compared.equal) << compared.message;
}

// "Frequenzgang" opened on a filter item: what it shows, and its window for as long as it is open.
struct DialogCase {
  const char* type;
  const char* cutOff2;  // the text under "Sperrf.2:"
  bool cutOff2Enabled;
  int closeWith;
};

TEST(FrqResponseDlg, ShowsTheItemAndOwnsItsWindowWhileOpen) {
  uitest::StartToolkit();
  const DialogCase cases[] = {
      {"Tiefpass", "0.0000000", false, IDOK},
      {"Hochpass", "0.0000000", false, IDCANCEL},
      {"Bandpass", "13.000000", true, IDOK},
      {"Band Reject", "13.000000", true, IDCANCEL},
  };
  for (const DialogCase& c : cases) {
    // The second cut-off is 13 in each case, yet the low pass and high pass have to show 0.0000000
    // in a disabled field.
    CFrqResponseDlg dialog("FIR", c.type, 31, 128, 8, 13);
    bool ran = false;
    // The script is registered first because DoModal does not return until the dialog is closed.
    uitest::OnDialog(CFrqResponseDlg::IDD, [&](uitest::DialogDriver& d) {
      ran = true;
      EXPECT_EQ(d.Caption(), "Frequenzgang");
      EXPECT_EQ(d.Text(IDC_FRQRSP_CLASS), "FIR") << c.type;
      EXPECT_EQ(d.Text(IDC_FRQRSP_TYPE), c.type);
      EXPECT_EQ(d.Text(IDC_FRQRSP_ORDER), "31") << c.type;
      EXPECT_EQ(d.Text(IDC_FRQRSP_CUTOFF1), "8.000000") << c.type;
      EXPECT_EQ(d.Text(IDC_FRQRSP_CUTOFF2), c.cutOff2) << c.type;
      EXPECT_EQ(d.IsEnabled(IDC_FRQRSP_CUTOFF2), c.cutOff2Enabled) << c.type;
      CFrqRspWnd* response = dialog.GetResponseWnd();
      ASSERT_NE(response, nullptr) << c.type;
      EXPECT_TRUE(::IsWindow(response->m_hWnd));
      EXPECT_EQ(response->GetParent(), &dialog);
      // The same style value that SuiteSetup gives the windows it draws.
      EXPECT_EQ(response->GetStyle(), 0x79u);
      d.End(c.closeWith);
    });
    EXPECT_EQ(dialog.DoModal(), c.closeWith) << c.type;
    EXPECT_TRUE(ran) << c.type;
    // After closing, by OK or Cancel alike, the dialog no longer hands out the window.
    EXPECT_EQ(dialog.GetResponseWnd(), nullptr) << c.type;
  }
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

}  // namespace
