// The advanced spectral file settings: the lists it opens with, the CSA-epoch list, the checks of OK in
// their order, the values it gives back, help and a picture.
#include "workbench/csa/csaadvdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogtest.h"
#include "frameworktest.h"
#include "testsupport/buildtree.h"

namespace {

// Drives the advanced spectral settings dialog through its controls and compares what it shows,
// and what the dialog object holds afterwards, with fixed expectations. A test builds a
// CCsaAdvancedDlg, fills its members through Offer or Supply and passes it to Run with a function
// that acts on the open dialog. Results are read from the object once Run has returned. The FFT
// length is chosen before the CSA epoch, because the epoch list is built from it.
constexpr int kOverlap = 21956, kPreprocess = 21841, kTapering = 21842, kFftEpoch = 21831, kCsaEpoch = 21832,
              kRestart = 21833, kHelp = 22035;

class CsaAdvanced : public wbtest::DialogTest {
 protected:
  // Lengths for channels at 256 Hz: 0.25 s to 8 s.
  static void Offer(CCsaAdvancedDlg& dialog) {
    // The FFT list doubles from the lower limit to the upper one: 0.25, 0.5, 1, 2, 4 and 8 s make
    // six items, so item 4 is 4 s.
    dialog.m_dMinFftEpoch = 0.25;
    dialog.m_dMaxFftEpoch = 8.0;
  }
  // The values avoid the first item of each list, so a list that ignored its member would be
  // noticed. The CSA epoch has to be a multiple of the FFT length to be found in its list: 12 s is
  // 3 times 4 s.
  static void Supply(CCsaAdvancedDlg& dialog) {
    Offer(dialog);
    dialog.m_nOverlap = 2;
    dialog.m_nPreprocessing = 2;
    dialog.m_nTapering = 3;
    dialog.m_dFftEpoch = 4.0;
    dialog.m_dCsaEpoch = 12.0;
    dialog.m_dRestartInterval = 4.0;
    dialog.m_bSupplied = 1;
  }
};

TEST_F(CsaAdvanced, OpensWithTheGivenValues) {
  CCsaAdvancedDlg dialog(1, nullptr);
  Supply(dialog);
  Run(dialog, CCsaAdvancedDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Erweiterte Einstellungen f\xFCr Spektraldateien");
    EXPECT_EQ(d.Items(kOverlap), (std::vector<CString>{"0", "25", "50", "75"}));
    EXPECT_EQ(d.Items(kPreprocess), (std::vector<CString>{"KEINE", "Mittel entf.", "Trend entf."}));
    EXPECT_EQ(d.Items(kTapering), (std::vector<CString>{"Rechteckig", "Cosinus", "Hanning", "Hamming", "Blackman"}));
    EXPECT_EQ(d.Items(kFftEpoch),
              (std::vector<CString>{"0.2500", "0.5000", "1.0000", "2.0000", "4.0000", "8.0000"}));
    EXPECT_EQ(d.Selection(kOverlap), 2);
    EXPECT_EQ(d.Selection(kPreprocess), 2);
    EXPECT_EQ(d.Selection(kTapering), 3);
    EXPECT_EQ(d.Selection(kFftEpoch), 4);
    const std::vector<CString> csaEpochs = d.Items(kCsaEpoch);
    // The list holds 1 to 32 times the selected 4 s: it ends at 32 * 4 = 128, and 12 s is the
    // third item, index 2.
    ASSERT_EQ(csaEpochs.size(), 32u);
    EXPECT_EQ(csaEpochs.front(), "4.0000");
    EXPECT_EQ(csaEpochs.back(), "128.0000");
    EXPECT_EQ(d.Selection(kCsaEpoch), 2);
    EXPECT_EQ(d.Text(kRestart), "4.0000");
    // Another FFT length: 1 to 32 times it.
    d.Select(kFftEpoch, 3);
    EXPECT_EQ(d.Items(kCsaEpoch).front(), "2.0000");
    EXPECT_EQ(d.Items(kCsaEpoch).back(), "64.0000");
    d.Click(IDCANCEL);
  });
}

// The epoch list needs a selected FFT length to take multiples of, and with Offer alone none is
// selected. The second dialog gets no limits either, so its FFT list has nothing to choose and OK
// asks for a length.
TEST_F(CsaAdvanced, WithoutSuppliedValuesTheEpochListStaysEmptyAndNoLengthMeansNoList) {
  CCsaAdvancedDlg dialog(1, nullptr);
  Offer(dialog);
  Run(dialog, CCsaAdvancedDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Items(kCsaEpoch), std::vector<CString>{});
    EXPECT_EQ(d.Selection(kFftEpoch), -1);
    EXPECT_EQ(d.Text(kRestart), "");
    d.Click(IDCANCEL);
  });
  // No length fits the channels: the list stays empty.
  CCsaAdvancedDlg none(1, nullptr);
  Run(none, CCsaAdvancedDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Items(kFftEpoch), std::vector<CString>{});
    // The answer has to be in place before the click, because the message box opens while the
    // click is being handled.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Bitte w\xE4hlen sie eine FFT L\xE4nge"});
    d.Click(IDCANCEL);
  });
}

// The first two cases also carry a restart text that a later check would refuse, so their messages
// show which check comes first. In real time 4 s is refused against a 12 s epoch while 12 s is
// accepted, so equal lengths are allowed. The limit of 300 is itself allowed, zero is not.
TEST_F(CsaAdvanced, OkChecksInOrder) {
  const struct {
    const char* name;
    int offline;
    int fftItem, csaItem;  // -1: none
    const char* restart;
    const char* message;  // null: accepted
  } cases[] = {
      {"no FFT length", 1, -1, -1, "x", "Bitte w\xE4hlen sie eine FFT L\xE4nge"},
      {"no CSA epoch", 1, 4, -1, "x", "Bitte geben sie die L\xE4nge des Spektrum-Berichts an."},
      {"comma", 1, 4, 2, "2,5", "Bitte geben Sie f\xFCr das Neustartintervall einen numerischen Wert ein."},
      {"empty", 1, 4, 2, "", "Bitte geben sie eine Spektrum-Wiederholzeit an."},
      {"real time", 0, 4, 2, "4", "Die Wiederholzeit der Spektren darf bei der Echtzeitanalyse nicht k\xFCrzer als "
                                  "die L\xE4nge des Spektrum-Berichts sein."},
      {"zero", 1, 4, 2, "0.0", "Bitte geben sie eine g\xFCltige Spektrum-Wiederholzeit an."},
      {"above 300", 1, 4, 2, "300.0001", "Bitte geben sie eine g\xFCltige Spektrum-Wiederholzeit an."},
      {"300", 1, 4, 2, "300", nullptr},
      {"real time, restart not shorter", 0, 4, 2, "12", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCsaAdvancedDlg dialog(c.offline, nullptr);
    Offer(dialog);
    const INT_PTR result = Run(dialog, CCsaAdvancedDlg::IDD, [&](uitest::DialogDriver& d) {
      // FFT item 4 is 4 s and fills the epoch list, whose item 2 is then 3 * 4 = 12 s. In the
      // other order the epoch list would still be empty.
      if (c.fftItem >= 0) d.Select(kFftEpoch, c.fftItem);
      if (c.csaItem >= 0) d.Select(kCsaEpoch, c.csaItem);
      d.Select(kTapering, 0);
      d.SetText(kRestart, c.restart);
      if (c.message) uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
      if (c.message) {
        EXPECT_EQ(texts, std::vector<std::string>{c.message});
        // A refused OK leaves the dialog open, so Cancel has to end it.
        d.Click(IDCANCEL);
      } else {
        EXPECT_EQ(texts, std::vector<std::string>{});
      }
    });
    EXPECT_EQ(result, c.message ? IDCANCEL : IDOK);
    if (c.message) continue;
    // The lists without a selection give -1; "Rechteckig" is window function 0.
    EXPECT_EQ(dialog.GetFFTOverlap(), 0u);  // the overlap list opened on item 0
    EXPECT_EQ(dialog.GetFFTTapering(), 0u);
    EXPECT_DOUBLE_EQ(dialog.m_dFftEpoch, 4.0);
    EXPECT_DOUBLE_EQ(dialog.m_dCsaEpoch, 12.0);
    EXPECT_DOUBLE_EQ(dialog.m_dRestartInterval, std::atof(c.restart));
  }
}

TEST_F(CsaAdvanced, AListWithoutSelectionGivesMinusOne) {
  CCsaAdvancedDlg dialog(1, nullptr);
  Offer(dialog);
  // Opens the preprocessing list with no item selected. OK does not refuse this, and the getter
  // passes the -1 on as a UINT, so a caller sees the largest UINT and not a small index.
  dialog.m_nPreprocessing = -1;
  Run(dialog, CCsaAdvancedDlg::IDD, [](uitest::DialogDriver& d) {
    d.Select(kFftEpoch, 2);
    d.Select(kCsaEpoch, 3);
    d.SetText(kRestart, "8");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.GetFFTPreprocessing(), static_cast<UINT>(-1));
  EXPECT_EQ(dialog.GetFFTOverlap(), 0u);
  EXPECT_DOUBLE_EQ(dialog.m_dCsaEpoch, 4.0);
}

TEST_F(CsaAdvanced, HelpButtonAndF1OpenTheTopic) {
  CCsaAdvancedDlg dialog(1, nullptr);
  // HelpContextsOf gives back the help contexts asked for while its function runs; two equal
  // entries mean that the button and F1 each opened the topic once.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_CSAADVANCED", 5121, [&] {
    Run(dialog, CCsaAdvancedDlg::IDD, [](uitest::DialogDriver& d) {
      d.Click(kHelp);
      d.PressKey(VK_F1);
      d.Click(IDCANCEL);
    });
  });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{5121, 5121}));
}

// The dialog with supplied values, its example picture below the lists.
TEST_F(CsaAdvanced, Picture) {
  CCsaAdvancedDlg dialog(1, nullptr);
  Supply(dialog);
  Run(dialog, CCsaAdvancedDlg::IDD, [](uitest::DialogDriver& d) {
    uitest::PumpMessages();
    const std::string reference = testsupport::SourcePath("workbench/tests/pictures/csaadvanced.png");
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(d.Handle()), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDCANCEL);
  });
}

}  // namespace
