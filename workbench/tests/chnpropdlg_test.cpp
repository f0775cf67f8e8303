// "Kanaleigenschaften anzeigen:" through the UI test driver: the calibration, sensitivity and impedance
// texts, the filter rows and the response of the filters that apply, the split of a filtered formula, the
// private close message and the help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogtest.h"
#include "frameworktest.h"
#include "wavestore/model/filter.h"
#include "workbench/display/chnpropdlg.h"
#include "workbench/display/frqrspwnd.h"
#include "workbench/framework/closemessage.h"

namespace {

// Checks what the channel property dialog shows for a given channel and how it turns filters into
// a plotted response. A PropChannel carries the constructor arguments, Open runs a Dialog built
// from it under the UI driver and copies what is on screen into a ChnPropShown, and the tests
// change single fields and open again. Expected response curves come from CFrqRspWnd objects built
// directly with the class, order and cut-offs the dialog should arrive at. The formula split is
// tested through static calls, without a window.
constexpr unsigned kChnPropEEG = 1, kEKG = 8, kMicroVolt = 1, kAd = 16;
const char* const kNA = "N/A";

// The channel's arguments, with a calibration of method 0 in microvolts, an impedance of 4.5 measured at
// 14:03:07 and no filters.
struct PropChannel {
  const char* label = "Fp1-F3";
  unsigned type = kChnPropEEG;
  unsigned fs = 256;
  unsigned unit = kMicroVolt;
  float inMin = -2048, inMax = 2047, outMin = -500, outMax = 500, gain = 0.25f, offset = 1.5f;
  int method = 0;
  float sensitivity = 7, impedance = 4.5f, baseline = 12.5f;
  CSDateTime at{2024, 3, 4, 14, 3, 7, 0};
  // Pointers to filters the test owns, so the filters must outlive the dialog built from them. The
  // names stand for the dialog's rows, not for the kind of filter: a high pass may sit in low, as
  // the response test does.
  CFilter *low = nullptr, *high = nullptr, *notch = nullptr;
  CString lowName, highName, notchName;
};

// Unpacks a PropChannel into the long positional constructor, so that the argument order is
// written down once. The using declarations make the two parsing helpers callable from the tests.
class Dialog : public CChannelPropertyDialog {
 public:
  explicit Dialog(const PropChannel& c)
      : CChannelPropertyDialog(c.label, c.type, c.fs, c.unit, c.inMin, c.inMax, c.outMin, c.outMax, c.gain,
                               c.offset, c.method, c.sensitivity, c.impedance, c.baseline, c.at, c.low, c.high,
                               c.notch, c.lowName, c.highName, c.notchName) {}
  using CChannelPropertyDialog::LabelPart;
  using CChannelPropertyDialog::ParserFormula;
};

// What the open dialog shows.
struct ChnPropShown {
  // In control id order: input minimum and maximum, unit, output minimum and maximum, gain,
  // offset, method. The tests rely on the positions, for example 5 for the gain and 7 for the
  // method.
  std::vector<CString> calibration;  // the eight cells
  CString sensitivity, polarity, baseline, impedance, time, type, label;
  bool at = false;
  CString rows[3];  // LF, HF, Notch
  bool response = false;
  // Has fs / 2 + 1 entries, 129 at 256 Hz, and stays empty when the dialog opened no response
  // window.
  std::vector<float> values;  // the response at 0, 1, ... fs / 2 Hz
};

// Builds a filter with a single item. The item is found by sampling frequency, trace type and
// label, so a filter made for 512 Hz gives nothing for a channel of 256 Hz. In these tests type 1
// is a low pass, 2 a high pass and 4 a band reject; class 1 is IIR and 2 is FIR.
CFilter MakeFilter(const char* name, WORD type, UINT frequency, UINT traceType, const char* label, UINT filterClass,
                   UINT order, float cut1, float cut2) {
  CFilter filter;
  filter.SetName(name);
  filter.SetFilterType(type);
  filter.Add(frequency, traceType, label, filterClass, order, cut1, cut2);
  return filter;
}

// Samples the curve at whole hertz up to and including half the sampling rate, so that two windows
// can be compared value by value.
std::vector<float> Response(CFrqRspWnd& window, unsigned fs) {
  std::vector<float> values;
  for (unsigned f = 0; f <= fs / 2; ++f) values.push_back(window.Eval(static_cast<float>(f)));
  return values;
}

class ChannelProperty : public wbtest::DialogTest {
 protected:
  // Everything is read inside the callback, while the controls exist, and returned by value for
  // checks after the dialog has closed.
  static ChnPropShown Open(const PropChannel& c) {
    Dialog dlg(c);
    ChnPropShown s;
    const INT_PTR result = Run(dlg, Dialog::IDD, [&](uitest::DialogDriver& d) {
      // Needs the ids from INMIN to METHOD to be consecutive and in display order; an id inserted
      // between them would shift the cells the tests index.
      for (int id = IDC_CHNPROP_INMIN; id <= IDC_CHNPROP_METHOD; ++id) s.calibration.push_back(d.Text(id));
      s.sensitivity = d.Text(IDC_CHNPROP_SENSITIVITY);
      s.polarity = d.Text(IDC_CHNPROP_POLARITY);
      s.baseline = d.Text(IDC_CHNPROP_BASELINE);
      s.impedance = d.Text(IDC_CHNPROP_IMPEDANCE);
      s.time = d.Text(IDC_CHNPROP_IMPTIME);
      s.at = d.IsVisible(IDC_CHNPROP_AT);
      s.type = d.Text(IDC_CHNPROP_TYPE);
      s.label = d.Text(IDC_CHNPROP_LABEL);
      s.rows[0] = d.Text(IDC_CHNPROP_LOWNAME);
      s.rows[1] = d.Text(IDC_CHNPROP_HIGHNAME);
      s.rows[2] = d.Text(IDC_CHNPROP_NOTCHNAME);
      // Null when no filter applies; response and values then keep their empty defaults.
      if (CFrqRspWnd* window = dlg.GetResponseWnd()) {
        s.response = ::IsWindow(window->m_hWnd) && ::GetParent(window->m_hWnd) == d.Handle();
        s.values = Response(*window, c.fs);
      }
      d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The dialog object is still alive here although its window is closed, so this shows that
    // closing also clears the pointer to the response window.
    EXPECT_EQ(dlg.GetResponseWnd(), nullptr) << "the response window outlived the dialog";
    return s;
  }
};

TEST_F(ChannelProperty, CalibrationSensitivityAndImpedance) {
  PropChannel c;
  ChnPropShown s = Open(c);
  EXPECT_EQ(s.label, "Fp1-F3");
  EXPECT_EQ(s.type, "EEG");
  EXPECT_EQ(s.calibration,
            (std::vector<CString>{"-2048.00", "2047.00", "uV", "-500.00", "500.00", "0.25", "1.50", "Manuell"}));
  EXPECT_EQ(s.sensitivity, "7.00");
  EXPECT_EQ(s.polarity, "NEGATIV OBEN");
  EXPECT_EQ(s.baseline, "12.50");
  EXPECT_EQ(s.impedance, "4.50");
  EXPECT_TRUE(s.at);
  EXPECT_EQ(s.time, "14:03:07");
  EXPECT_FALSE(s.response);

  // Method -1 blanks all eight cells to N/A, even the limits and the unit. The negative
  // sensitivity flips the polarity text, and the negative impedance hides the "at" and the time as
  // well.
  c.method = -1;
  c.sensitivity = -7;
  c.impedance = -1;
  s = Open(c);
  EXPECT_EQ(s.calibration, std::vector<CString>(8, kNA));
  EXPECT_EQ(s.sensitivity, "-7.00");
  EXPECT_EQ(s.polarity, "POSITIV OBEN");
  EXPECT_EQ(s.impedance, kNA);
  EXPECT_FALSE(s.at);
  EXPECT_EQ(s.time, "");

  // A preset calibration in "Ad" shows no gain and offset; in another unit it does.
  c.method = 4;
  c.unit = kAd;
  s = Open(c);
  EXPECT_EQ(s.calibration,
            (std::vector<CString>{"-2048.00", "2047.00", "Ad", "-500.00", "500.00", "0.00", "0.00", "Preset Kalib"}));
  c.unit = kMicroVolt;
  EXPECT_EQ(Open(c).calibration[5], "0.25");

  // Unknown methods such as 7 and -2 fall back to the text of method 2; of the negative values
  // tried, -1 alone means N/A.
  const struct {
    int method;
    const char* text;
  } methods[] = {{1, "Auto"}, {2, "Nicht kalibr."}, {3, "Standard"}, {7, "Nicht kalibr."}, {-2, "Nicht kalibr."}};
  for (const auto& m : methods) {
    c.method = m.method;
    EXPECT_EQ(Open(c).calibration[7], m.text) << m.method;
  }
}

TEST_F(ChannelProperty, TheFormulaIsSplitWhateverTheLabelHolds) {
  // The label is cut at the hyphen, so a label that starts with one leaves an empty part; a blank
  // does not end it.
  EXPECT_EQ(Dialog::LabelPart("Fp1-F3"), "Fp1");
  EXPECT_EQ(Dialog::LabelPart("EKG 1"), "EKG 1");
  EXPECT_EQ(Dialog::LabelPart("-F3"), "");
  // The parts are class, filter type, order and the two cut-offs. In "IIR(a(b, c),3,4,...)" a
  // plain split from the left would take " c)" for the type, so separators in the label must not
  // count. Cut-offs are shortened as text: 0.530000 gives 0.5, while "1" gains no decimal.
  const struct {
    const char* formula;
    int result;
    const char* parts[5];
  } cases[] = {
      {"IIR(Fp1,2,2,0.530000,128.000000)", 1, {"IIR", "2", "2", "0.5", "128.0"}},
      {"FIR(EKG 1,1,11,0.000000,35.000000)", 1, {"FIR", "1", "11", "0.0", "35.0"}},
      {"IIR(a(b, c),3,4,10.000000,11.000000)", 1, {"IIR", "3", "4", "10.0", "11.0"}},
      {"FIR(x,2,3,1,2)", 1, {"FIR", "2", "3", "1", "2"}},
      {"IIR(x,2,3,1)", 0, {"-", "-", "-", "-", "-"}},
      {"IIR", 0, {"-", "-", "-", "-", "-"}},
      {"Fp1", 0, {"-", "-", "-", "-", "-"}},
      {"iir(x,2,3,1,2)", 0, {"-", "-", "-", "-", "-"}},
      {"", 0, {"-", "-", "-", "-", "-"}},
  };
  for (const auto& c : cases) {
    // The dashes are sentinels: a refused formula must leave them in place, which empty strings
    // could not tell from cleared outputs.
    CString parts[5] = {"-", "-", "-", "-", "-"};
    EXPECT_EQ(Dialog::ParserFormula(c.formula, parts[0], parts[1], parts[2], parts[3], parts[4]), c.result)
        << c.formula;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(parts[i], c.parts[i]) << c.formula << " part " << i;
  }
  // A formula far longer than any buffer.
  CString parts[5];
  const CString longLabel(std::string(5000, 'x').c_str());
  EXPECT_EQ(Dialog::ParserFormula("FIR(" + longLabel + ",2,3,1.25,2.5)", parts[0], parts[1], parts[2], parts[3],
                                  parts[4]),
            1);
  EXPECT_EQ(parts[3], "1.2");
}

TEST_F(ChannelProperty, TheRowsAndTheResponseOfTheFiltersThatApply) {
  const unsigned fs = 256;
  CFilter high = MakeFilter("HP 0,53", 2, fs, 0, "", 1, 2, 0.53f, 128);
  CFilter low = MakeFilter("TP 35", 1, fs, 0, "", 2, 11, 0, 35);
  CFilter notch = MakeFilter("Notch", 4, fs, 0, "", 1, 2, 50, 51);
  // Its single item is for 512 Hz, so it never applies to the 256 Hz channels below, although it
  // is passed with a name.
  CFilter elsewhere = MakeFilter("TP 70", 1, 512, 0, "", 1, 2, 0, 70);

  // Only a high filter applies (the low one has no item for 256 Hz): it alone is plotted, with its edge
  // kept to one decimal.
  PropChannel c;
  c.low = &elsewhere;
  c.lowName = "TP 70";
  c.high = &high;
  c.highName = "HP 0,53";
  ChnPropShown s = Open(c);
  EXPECT_EQ(s.rows[0], "");
  EXPECT_EQ(s.rows[1], "HP 0,53");
  EXPECT_EQ(s.rows[2], "");
  ASSERT_TRUE(s.response);
  // The formula carries 0.530000 and the split keeps 0.5, so the plotted edge is 0.5 Hz. Exact
  // equality is fair because both curves come from the same evaluation with the same arguments.
  CFrqRspWnd alone("IIR", "Hochpass", 2, fs, 0.5f, 128);
  EXPECT_EQ(s.values, Response(alone, fs));
  CFrqRspWnd exact("IIR", "Hochpass", 2, fs, 0.53f, 128);
  // Guards the check above: if the curves for 0.5 and 0.53 were equal, it could not show that the
  // edge was shortened.
  EXPECT_NE(s.values, Response(exact, fs));

  // Low, high and notch: the product of the three responses; the low pass's edge travels in cut-off 1.
  c.low = &high;
  c.lowName = "HP 0,53";
  c.high = &low;
  c.highName = "TP 35";
  c.notch = &notch;
  c.notchName = "Notch";
  s = Open(c);
  EXPECT_EQ(s.rows[0], "HP 0,53");
  EXPECT_EQ(s.rows[1], "TP 35");
  EXPECT_EQ(s.rows[2], "Notch");
  ASSERT_TRUE(s.response);
  // The filter holds its edge as the second cut-off (0, 35), but the response window takes a low
  // pass's edge as the first, hence 35, 0.
  CFrqRspWnd lowPass("FIR", "Tiefpass", 11, fs, 35, 0);
  CFrqRspWnd bandStop("IIR", "Band Reject", 2, fs, 50, 51);
  const std::vector<float> a = Response(alone, fs), b = Response(lowPass, fs), n = Response(bandStop, fs);
  ASSERT_EQ(s.values.size(), a.size());
  // Compared with float tolerance, since the dialog may multiply the three factors in another
  // order and round differently.
  for (size_t f = 0; f < a.size(); ++f) EXPECT_FLOAT_EQ(s.values[f], a[f] * b[f] * n[f]) << f << " Hz";

  // No filter applies: no rows and no window.
  c.low = &elsewhere;
  c.high = nullptr;
  c.notch = nullptr;
  s = Open(c);
  for (const CString& row : s.rows) EXPECT_EQ(row, "");
  EXPECT_FALSE(s.response);
  EXPECT_TRUE(s.values.empty());

  // A label with a blank names the filter that applies, not one shifted by the label.
  CFilter ekgHigh = MakeFilter("HP EKG", 2, fs, kEKG, "EKG 1", 1, 2, 0.5f, 128);
  PropChannel ekg;
  ekg.label = "EKG 1";
  ekg.type = kEKG;
  ekg.low = &ekgHigh;
  ekg.lowName = "HP EKG";
  s = Open(ekg);
  EXPECT_EQ(s.rows[0], "HP EKG");
  ASSERT_TRUE(s.response);
  EXPECT_EQ(s.values, Response(alone, fs));
}

TEST_F(ChannelProperty, ClosesOnThePrivateMessageAndOpensItsHelp) {
  PropChannel c;
  Dialog dlg(c);
  // Starts at -1 so that the 0 expected below must have come from the dialog's handler.
  LRESULT answer = -1;
  EXPECT_EQ(Run(dlg, Dialog::IDD,
                [&](uitest::DialogDriver& d) { answer = ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0); }),
            IDCANCEL);
  EXPECT_EQ(answer, 0);
  // A single F1 must yield exactly one help request. A second dialog object is used because the
  // first has already been run and closed.
  EXPECT_EQ(workbenchtest::HelpContextsOf("WORKBENCH_IDD_CHANNELPROPERTY", 4812,
                                          [&] {
                                            Dialog help(c);
                                            Run(help, Dialog::IDD, [](uitest::DialogDriver& d) {
                                              d.PressKey(VK_F1);
                                              d.Click(IDOK);
                                            });
                                          }),
            (std::vector<ULONG_PTR>{4812}));
}

}  // namespace
