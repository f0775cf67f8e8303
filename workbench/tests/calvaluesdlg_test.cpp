// The calibration values dialog and its gain dialog: what they show, the checks of the typed values with
// their messages and focus, the calibration computed on OK, by gain or from the defaults, and the five
// body-position thresholds; and the sort of the body-position entries.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"
#include "dialogtest.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/calib.h"
#include "workbench/calibration/bposcalib.h"
#include "workbench/calibration/bposthresdlg.h"
#include "workbench/calibration/calvaluesdlg.h"

namespace {

using CalValuesTexts = std::vector<std::string>;

// The using-declaration lets the tests call IsChanDC as ValuesDialog::IsChanDC, without a dialog
// object.
class ValuesDialog : public CCalValuesDlg {
 public:
  using CCalValuesDlg::CCalValuesDlg;
  using CCalValuesDlg::IsChanDC;
};

// An aggregate, so that the tests can write channels as brace lists. A row's position in the list
// becomes its channel number.
struct CalValuesRow {
  // The dialog lists a pair such as "Fp1-F3" as "Fp1", while "-X" with its leading hyphen stays
  // whole.
  const char* name;
  UINT unit;
  UINT type;
};

// The dialogs work on m_calibration through a pointer, so a test can read what a dialog stored
// straight from the fixture. Google Test builds a new fixture for each test, but the cases looped
// over inside one test share the same calibration.
class CalValues : public wbtest::DialogTest {
 protected:
  // A dialog over channels 0, 1, ... of the calibration, each with the points -100..100 at -1..1 V and the
  // defaults 0..50 at 0.1..0.6 V.
  std::unique_ptr<ValuesDialog> Dialog(const std::vector<CalValuesRow>& rows, int offline = 0) {
    auto dialog = std::make_unique<ValuesDialog>(&m_calibration, static_cast<int>(rows.size()), offline, nullptr);
    // The 100 and 0 after the points are the gain and offset that fit them: 200 units over 2 V is
    // 100 units per volt, with zero at zero.
    for (UINT i = 0; i < rows.size(); ++i)
      dialog->AddChannel(i, i, rows[i].name, rows[i].unit, rows[i].type, -100, 100, -1, 1, 100, 0, 0, 50, 0.1f, 0.6f);
    return dialog;
  }
  static void Type(uitest::DialogDriver& d, const char* inLow, const char* inHigh, const char* outLow,
                   const char* outHigh) {
    d.SetText(IDC_CALV_IN_LOW, inLow);
    d.SetText(IDC_CALV_IN_HIGH, inHigh);
    d.SetText(IDC_CALV_OUT_LOW, outLow);
    d.SetText(IDC_CALV_OUT_HIGH, outHigh);
  }
  // Reads the fields in the order in which Type fills them, so one comparison covers all four
  // texts, including their number of decimals.
  static CalValuesTexts Shown(uitest::DialogDriver& d) {
    CalValuesTexts texts;
    for (int id : {IDC_CALV_IN_LOW, IDC_CALV_IN_HIGH, IDC_CALV_OUT_LOW, IDC_CALV_OUT_HIGH})
      texts.emplace_back(d.Text(id).GetString());
    return texts;
  }
  static int Focused(uitest::DialogDriver& d) { return ::GetDlgCtrlID(::GetFocus()); }
  // Puts the input values before the voltages, as the dialog's fields stand, although
  // GetCalibPoints delivers each point as voltage, then input value. The two ad values are
  // required by the call and dropped here.
  std::vector<float> Points(UINT channel) const {
    LONG ad1, ad2;
    float volts1, world1, volts2, world2;
    m_calibration.GetCalibPoints(channel, ad1, volts1, world1, ad2, volts2, world2);
    return {world1, world2, volts1, volts2};
  }

  CCalibration m_calibration{4, -32768, -3.2768f, 32767, 3.2767f, 256.0};
};

// The values and the unit come from the first row, while the names of the rows are joined with a
// comma. The threshold button is expected for type 22 and not for types 1 and 5, and the defaults
// button is disabled once offline is not zero.
TEST_F(CalValues, TheDialogShowsTheFirstChannelsValuesAndTheChannelsNames) {
  struct Case {
    std::vector<CalValuesRow> rows;
    int offline;
    const char* names;
    const char* unit;
    const char* voltsPer;
    bool thresholds;
  } cases[] = {
      {{{"Fp1-F3", 1, 1}, {"-X", 1, 1}}, 0, "Fp1, -X", "uV", "", false},
      {{{"SpO2", 4, 5}}, 0, "SpO2", "%", "V/%", false},
      {{{"Lage", 2, 22}}, 1, "Lage", "mV", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    auto dialog = Dialog(c.rows, c.offline);
    Run(*dialog, IDD_CAL_VALUES, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(std::string(d.Text(IDC_CALV_CHANNELS).GetString()), c.names);
      EXPECT_EQ(Shown(d), (CalValuesTexts{"-100.00", "100.00", "-1.0000", "1.0000"}));
      EXPECT_EQ(std::string(d.Text(IDC_CALV_UNIT_LOW).GetString()), c.unit);
      EXPECT_EQ(std::string(d.Text(IDC_CALV_UNIT_HIGH).GetString()), c.unit);
      EXPECT_EQ(std::string(d.Text(IDC_CALV_GAIN_UNIT).GetString()), c.voltsPer);
      EXPECT_EQ(d.IsVisible(IDC_CALV_THRESHOLDS), c.thresholds);
      EXPECT_EQ(d.IsEnabled(IDC_CALV_DEFAULT), c.offline == 0);
      d.Click(IDCANCEL);
    });
  }
}

// Each refused OK must give exactly one message, so the first failed check has to end the
// checking. An equal pair has its own message and sends the focus to the low field, whereas a high
// value below the low one (5 and 1) sends it to the high field.
TEST_F(CalValues, TheValuesAreCheckedInOrderWithTheirMessagesAndFocus) {
  // A marker in the table: for these rows the focus is not compared.
  const int kUnchanged = -1;
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows:
  // with the "e" of "erhalb" attached it would be read as \xDFe. After \xFC the "l" is no hex
  // digit, so no split is needed there.
  const std::string outOfRange =
      "Einige Werte liegen au\xDF" "erhalb des g\xFCltigen Bereichs. Der g\xFCltige Bereich ist: -999999999 bis 999999999.";
  // The text -1e+09 is -1000000000, one below the lowest permitted value. It gets the range
  // message and not the one about numeric values, although it contains a letter; "1,5" with a
  // decimal comma gets the numeric one.
  struct Case {
    const char* values[4];  // input low, input high, output low, output high
    std::string message;
    int focus;
  } cases[] = {
      {{"", "1", "0", "1"}, "Bitte geben Sie den niedrigen Kalibrierungswert ein", IDC_CALV_IN_LOW},
      {{"-1e+09", "1", "0", "1"}, outOfRange, kUnchanged},
      {{"0", "", "0", "1"}, "Bitte geben Sie den hohen Kalibrierungswert ein", IDC_CALV_IN_HIGH},
      {{"0", "-1e+09", "0", "1"}, outOfRange, kUnchanged},
      {{"5", "1", "0", "1"}, "Der hohe Eingangswert muss gr\xF6\xDF" "er sein als der niedrige Eingangswert", IDC_CALV_IN_HIGH},
      {{"5", "5", "0", "1"}, "Kalibrierungswerte m\xFCsen unterschiedliche Werte f\xFCr Niedrig und Hoch haben.",
       IDC_CALV_IN_LOW},
      {{"0", "1", "", "1"}, "Bitte geben Sie einen Wert f\xFCr den niedrigen Spannungsausgang ein", IDC_CALV_OUT_LOW},
      {{"0", "1", "-1e+09", "1"}, outOfRange, kUnchanged},
      {{"0", "1", "0", ""}, "Bitte geben Sie einen Wert f\xFCr den hohen Spannungsausgang ein", IDC_CALV_OUT_HIGH},
      {{"0", "1", "0", "-1e+09"}, outOfRange, kUnchanged},
      {{"0", "1", "1", "0.5"}, "Der hohe Spannungsausgang muss gr\xF6\xDF" "er sein als der niedrige Spannungsausgang",
       IDC_CALV_OUT_HIGH},
      {{"0", "1", "1", "1"}, "Hoher und niedriger Spannungsausgangswert d\xFC" "rfen nicht identisch sein", IDC_CALV_OUT_LOW},
      {{"0", "1", "1,5", "2"}, "Wert muss numerischer Wert sein", kUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto dialog = Dialog({{"E1", 1, 1}});
    Run(*dialog, IDD_CAL_VALUES, [&](uitest::DialogDriver& d) {
      // The focus is put on OK after typing, so a focus found later in one of the fields was moved
      // there by the check.
      Type(d, c.values[0], c.values[1], c.values[2], c.values[3]);
      ::SetFocus(::GetDlgItem(d.Handle(), IDOK));
      // The answer is queued before the click because the message box is modal and opens while the
      // click is still being handled.
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      EXPECT_EQ(uitest::TakeMessageBoxTexts(), CalValuesTexts{c.message});
      if (c.focus != kUnchanged) {
        EXPECT_EQ(Focused(d), c.focus);
      }
      // Empty voltages say nothing when the focus leaves them.
      Type(d, "", "", "", "");
      d.Click(IDCANCEL);
    });
  }
}

TEST_F(CalValues, OkGivesEveryChannelTheTwoPointsAndANegativeValuePassesTheCharacterCheck) {
  // Channel 2 lies just beyond the two channels given to the dialog, so its points show whether OK
  // writes further than it should.
  const std::vector<float> untouched = Points(2);
  auto dialog = Dialog({{"E1", 1, 1}, {"E2", 1, 1}});
  EXPECT_EQ(Run(*dialog, IDD_CAL_VALUES,
                [&](uitest::DialogDriver& d) {
                  Type(d, "-5", "5", "0.25", "0.75");
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_EQ(Points(2), untouched);
  float gain = 0, offset = 0;
  // Channel 1 serves as the reference for both channels: they receive the same two points and so
  // must have the same gain and offset.
  m_calibration.GetCalibGain(1, gain, offset, 1);
  for (UINT k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const CALCHANINFO info = dialog->GetCalibrationFactorsAt(k);
    EXPECT_EQ(info.nChannel, k);
    // Exact comparison works because -5, 5, 0.25 and 0.75 have exact float representations.
    EXPECT_EQ((std::vector<float>{info.fInLow, info.fInHigh, info.fOutLow, info.fOutHigh}),
              (std::vector<float>{-5, 5, 0.25f, 0.75f}));
    EXPECT_FLOAT_EQ(info.fGain, gain);
    EXPECT_FLOAT_EQ(info.fOffset, offset);
    EXPECT_EQ(Points(k), (std::vector<float>{-5, 5, 0.25f, 0.75f}));
  }
}

TEST_F(CalValues, OkOverValuesShownAsTheyStoodKeepsTheirCalibrationBeyondTheShownDigits) {
  // Microvolt channels have voltages finer than the four decimals shown: OK over what was shown, untouched,
  // is the calibration the dialog started with or the gain dialog set, not the rounded texts'.
  const struct {
    const char* what;
    // With four decimals 0.0032767 shows as 0.0033. A calibration computed from the shown texts
    // would span 0.0066 V instead of 0.0065535 V, a gain about 0.7 % too low, which the tolerance
    // of 0.1 % below detects.
    float points[4];   // input low, input high, output low, output high
    const char* gain;  // typed in the gain dialog ("": shown as it was); none: OK at once
    // Compared only where a gain is typed; the 0.0 of the other rows is a filler, and the gain
    // read before the dialog opened is expected instead.
    float expectedGain;
  } cases[] = {{"untouched", {-3276.8f, 3276.7f, -0.0032768f, 0.0032767f}, nullptr, 0.0f},
               {"by gain", {-3276.8f, 3276.7f, -0.0032768f, 0.0032767f}, "1.5", 1.5f},
               {"gain dialog untouched", {-3000.0f, 3000.0f, -0.001f, 0.001f}, "", 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const float* p = c.points;
    // The call takes voltage before input value for each point, hence the index order 2, 0, 3, 1.
    m_calibration.SetCalibFromPoints(0, -1, p[2], p[0], -1, p[3], p[1]);
    float startGain = 0, startOffset = 0;
    m_calibration.GetCalibGain(0, startGain, startOffset, 1);
    auto dialog = std::make_unique<ValuesDialog>(&m_calibration, 1, 0, nullptr);
    dialog->AddChannel(0, 0, "E1", 1, 1, p[0], p[1], p[2], p[3], startGain, startOffset, 0, 0, 0, 0);
    EXPECT_EQ(Run(*dialog, IDD_CAL_VALUES,
                  [&](uitest::DialogDriver& d) {
                    if (c.gain) {
                      // The script for the gain dialog is registered before the click that opens
                      // it, since that dialog runs modally inside the click.
                      uitest::OnDialog(IDD_CAL_GAIN, [&](uitest::DialogDriver& gain) {
                        if (*c.gain) {
                          gain.SetText(IDC_GAIN_GAIN, c.gain);
                          gain.SetText(IDC_GAIN_OFFSET, "0");
                        }
                        gain.Click(IDOK);
                      });
                      d.Click(IDC_CALV_GAIN);
                    }
                    d.Click(IDOK);
                  }),
              IDOK);
    EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
    float gain = 0, offset = 0;
    m_calibration.GetCalibGain(0, gain, offset, 1);
    // The pointer is tested before its first character, as it is null for the row that does not
    // open the gain dialog.
    EXPECT_NEAR(gain, c.gain && *c.gain ? c.expectedGain : startGain, 1e-3 * std::fabs(gain));
    EXPECT_NEAR(dialog->GetCalibrationFactorsAt(0).fGain, gain, 1e-3 * std::fabs(gain));
  }
}

TEST_F(CalValues, EqualVoltagesAreReportedWhenTheLowVoltageLosesTheFocus) {
  auto dialog = Dialog({{"E1", 1, 1}});
  Run(*dialog, IDD_CAL_VALUES, [&](uitest::DialogDriver& d) {
    const HWND low = ::GetDlgItem(d.Handle(), IDC_CALV_OUT_LOW);
    const HWND other = ::GetDlgItem(d.Handle(), IDC_CALV_IN_LOW);
    // Two zeros are equal as well, yet leaving the field with them gives no message; the pair of
    // twos further down does.
    d.SetText(IDC_CALV_OUT_LOW, "0");
    d.SetText(IDC_CALV_OUT_HIGH, "0");
    ::SetFocus(low);
    ::SetFocus(other);
    EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
    d.SetText(IDC_CALV_OUT_LOW, "2");
    d.SetText(IDC_CALV_OUT_HIGH, "2");
    ::SetFocus(low);
    uitest::AnswerMessageBox(IDOK);
    ::SetFocus(other);
    // Lets messages still waiting in the queue be handled before the texts and the focus are
    // examined.
    uitest::PumpMessages();
    EXPECT_EQ(uitest::TakeMessageBoxTexts(),
              CalValuesTexts{"Hoher und niedriger Spannungsausgangswert d\xFC" "rfen nicht identisch sein"});
    // The refused voltage is replaced by a single space, not by an empty text, and the focus
    // returns to the field.
    EXPECT_EQ(std::string(d.Text(IDC_CALV_OUT_LOW).GetString()), " ");
    EXPECT_EQ(::GetFocus(), low);
    d.Click(IDCANCEL);
  });
}

TEST_F(CalValues, TheDefaultsAndAGainSetTheCalibrationAtOnceAndShowItsPoints) {
  // Channel 1 tells the two buttons apart: the defaults change channel 0 at once and leave this
  // one as it was, while the gain dialog sets both.
  const std::vector<float> untouched = Points(1);
  auto dialog = Dialog({{"SpO2", 4, 5}, {"SpO2b", 4, 5}});
  Run(*dialog, IDD_CAL_VALUES, [&](uitest::DialogDriver& d) {
    d.Click(IDC_CALV_DEFAULT);
    EXPECT_EQ(Shown(d), (CalValuesTexts{"0.00", "50.00", "0.1000", "0.6000"}));
    EXPECT_EQ(Points(0), (std::vector<float>{0, 50, 0.1f, 0.6f}));
    EXPECT_EQ(Points(1), untouched);

    // The expectations in the script below run only if the gain dialog opens, so without this flag
    // a missing dialog would pass unnoticed.
    bool opened = false;
    uitest::OnDialog(IDD_CAL_GAIN, [&](uitest::DialogDriver& gain) {
      opened = true;
      EXPECT_EQ(std::string(gain.Caption().GetString()), "Verst\xE4rkungsfaktor und Offset setzen");
      // Follows from the defaults just set: (0.6 - 0.1) V over 50 % is 0.01 V/%, and the offset is
      // the 0.1 V at 0 %.
      EXPECT_EQ(std::string(gain.Text(IDC_GAIN_GAIN).GetString()), "0.01");
      EXPECT_EQ(std::string(gain.Text(IDC_GAIN_OFFSET).GetString()), "0.10");
      EXPECT_EQ(std::string(gain.Text(IDC_GAIN_UNIT).GetString()), "V/%");
      // The gain dialog stays open after each refusal, so one script can try them in turn. A gain
      // of "-12" fails as not numeric, not as too small, whereas the values dialog accepts "-5".
      struct Refusal {
        const char* gain;
        const char* offset;
        std::string message;
      } refusals[] = {
          {"0", "0", "Verst\xE4rkungsfaktor muss gr\xF6\xDF" "er als Null und kleiner 999999999 sein"},
          {"12", "-1", "Offset muss gr\xF6\xDF" "er gleich Null sein."},
          {"-12", "1", "Wert muss numerischer Wert sein"},
      };
      for (const Refusal& refusal : refusals) {
        gain.SetText(IDC_GAIN_GAIN, refusal.gain);
        gain.SetText(IDC_GAIN_OFFSET, refusal.offset);
        uitest::AnswerMessageBox(IDOK);
        gain.Click(IDOK);
        EXPECT_EQ(uitest::TakeMessageBoxTexts(), CalValuesTexts{refusal.message})
            << refusal.gain << " " << refusal.offset;
      }
      gain.SetText(IDC_GAIN_GAIN, "12");
      gain.SetText(IDC_GAIN_OFFSET, "0.5");
      gain.Click(IDOK);
    });
    d.Click(IDC_CALV_GAIN);
    EXPECT_TRUE(opened);
    // Volts per per cent: 0 % at 0.5 V, 1 % at 12.5 V, for both channels.
    EXPECT_EQ(Shown(d), (CalValuesTexts{"0.00", "1.00", "0.5000", "12.5000"}));
    for (UINT channel : {0u, 1u}) EXPECT_EQ(Points(channel), (std::vector<float>{0, 1, 0.5f, 12.5f})) << channel;
    d.Click(IDOK);
  });
  const CALCHANINFO info = dialog->GetCalibrationFactorsAt(1);
  EXPECT_NEAR(info.fGain, 12.0f, 1e-4);
  EXPECT_NEAR(info.fOffset, 0.5f, 1e-6);
}

TEST_F(CalValues, TheThresholdsAreStoredSortedWithTheirNamesKeysAndIdentifiers) {
  // The thresholds dialog depends on the Bpos Device entry of this profile; the second half of the
  // test replaces the file with one that lacks it and gets an error box instead.
  testsupport::WriteBytes(m_templates + "hwsetup.ini", "[Device Information]\r\nBpos Device=Generic\r\n");
  auto dialog = Dialog({{"Lage", 2, 22}});
  Run(*dialog, IDD_CAL_VALUES, [&](uitest::DialogDriver& d) {
    uitest::OnDialog(IDD_BPOS_THRES, [](uitest::DialogDriver& thresholds) {
      const int edits[] = {IDC_BPOS_SUPINE, IDC_BPOS_RIGHT, IDC_BPOS_LEFT, IDC_BPOS_PRONE, IDC_BPOS_UPRIGHT};
      // Deliberately out of order. The identifier is the field's place in the list above, counted
      // from 1, and moves with its threshold: 10 was typed second, for right, and comes out first
      // with identifier 2.
      const char* values[] = {"40", "10", "30", "20", "50"};
      for (int i = 0; i < 5; ++i) thresholds.SetText(edits[i], values[i]);
      thresholds.Click(IDOK);
    });
    d.Click(IDC_CALV_THRESHOLDS);
    // The values dialog is cancelled, yet the thresholds confirmed in the inner dialog are
    // expected to remain stored.
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(m_calibration.GetNumBpos(), 5u);
  CalValuesTexts entries;
  for (UINT i = 0; i < 5; ++i) {
    entries.push_back(std::to_string(m_calibration.GetBposThresAt(i)) + " " +
                      m_calibration.GetBposNamesAt(i).GetString() + " " + m_calibration.GetBposKeysAt(i).GetString() +
                      " " + std::to_string(m_calibration.GetBposUidAt(i)));
  }
  EXPECT_EQ(entries, (CalValuesTexts{"10 R Rechts 2", "20 P Bauchl. 4", "30 L Links 3", "40 s R\xFC" "cken. 1",
                                     "50 U Aufr. 5"}));

  // Without a sensor in the hardware profile: its error, with the error icon.
  std::filesystem::remove(m_templates + "hwsetup.ini");
  testsupport::WriteBytes(m_templates + "hwsetup.ini", "[Device Information]\r\nADC DLL=x\r\n");
  auto second = Dialog({{"Lage", 2, 22}});
  Run(*second, IDD_CAL_VALUES, [&](uitest::DialogDriver& d) {
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_CALV_THRESHOLDS);
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // A search from position 0 that must match there tests the beginning only, so the message may
    // continue after this sentence.
    EXPECT_EQ(std::string(boxes[0].text.GetString()).rfind("Es gibt keine Standardgrenzwerte.", 0), 0u);
    d.Click(IDCANCEL);
  });
}

TEST(CalValuesTypes, DirectCurrentChannelsAreTheTypes5And13To22And25To28And31) {
  // Running to 40 covers the neighbours of each range as well, such as 12 and 23 around 13 to 22.
  for (UINT type = 0; type <= 40; ++type) {
    const bool dc = type == 5 || (type >= 13 && type <= 22) || (type >= 25 && type <= 28) || type == 31;
    EXPECT_EQ(ValuesDialog::IsChanDC(type), dc ? 1 : 0) << type;
  }
}

TEST(CalBodyPositions, EqualThresholdsAreNeverExchangedWithEachOtherDirectly) {
  struct Case {
    CalValuesTexts thresholds;  // supine, right, left, prone, upright
    // The expected order pins down the sort itself. For 5, 5, 1 the third entry changes places
    // with the first, giving 3, 2, 1, where a stable sort would give 3, 1, 2. The last row fits
    // thresholds cut to 16 bits: 65537 becomes 1, "x" 0, -1 becomes 65535 and "7 mV" 7, so the
    // order is 0, 1, 3, 7, 65535.
    std::vector<WORD> identifiers;
  } cases[] = {
      {{"5", "5", "1", "10", "20"}, {3, 2, 1, 4, 5}},
      {{"40", "10", "30", "20", "50"}, {2, 4, 3, 1, 5}},
      {{"1", "2", "3", "4", "5"}, {1, 2, 3, 4, 5}},
      {{"65537", "x", "-1", "7 mV", "3"}, {2, 1, 5, 4, 3}},
  };
  for (const Case& c : cases) {
    CCalibration calibration;
    CStringArray texts;
    for (const std::string& text : c.thresholds) texts.Add(text.c_str());
    bposcalib::StoreThresholds(calibration, texts);
    std::vector<WORD> identifiers;
    for (UINT i = 0; i < calibration.GetNumBpos(); ++i) identifiers.push_back(calibration.GetBposUidAt(i));
    EXPECT_EQ(identifiers, c.identifiers) << c.thresholds[0];
  }
}

}  // namespace
