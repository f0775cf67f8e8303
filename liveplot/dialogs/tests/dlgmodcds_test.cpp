// The colour-mapping dialog of the colour density spectral arrays as a person uses it: the mapping it opens
// with and the limits of its fields, the values each mapping puts in, the arrows within the bounds, the
// refusals of OK, the colour bar, Cancel, the open-dialog record it does not take and the help topic.
#include "liveplot/dialogs/dlgmodcds.h"

#include "graphdialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using Cds = CDlgModCDS;

// Clicks the upper or lower arrow of a spin control.
void Arrow(uitest::DialogDriver& d, int spin, bool up) {
  const HWND control = ::GetDlgItem(d.Handle(), spin);
  RECT rect{};
  CWnd::FromHandle(control)->GetClientRect(&rect);
  // The point is in client coordinates, 2 pixels below the top for the upper arrow. The bottom of
  // the rectangle is exclusive, so bottom - 3 still lies inside the lower arrow.
  uitest::Click(control, POINT{rect.right / 2, up ? 2 : rect.bottom - 3});
}

// Types the characters into a field, replacing its text, as a person does.
void Type(uitest::DialogDriver& d, int id, const char* text) {
  const HWND edit = ::GetDlgItem(d.Handle(), id);
  ::SetFocus(edit);
  ::SendMessage(edit, EM_SETSEL, 0, -1);
  // The whole text is selected at this point, so the first accepted key replaces it and the next
  // ones append. A key the field refuses is simply missing from the result, and those after it are
  // still sent.
  for (const char* c = text; *c; ++c) {
    const char typed[2] = {*c, 0};
    uitest::TypeKey(edit, *c == '-' ? 0xBDU :  // the minus key
                                      static_cast<UINT>(*c), typed);
  }
}

class ColorMapping : public dialogtest::DialogTest {
 protected:
  INT_PTR Run(int low, int high, int linear, const uitest::DialogScript& script) {
    uitest::OnDialog(Cds::IDD, script);
    // Held by the fixture, so that the getters can be read after the dialog has closed. The next
    // Run replaces it.
    dialog = std::make_unique<Cds>(nullptr, low, high, linear);
    return dialog->DoModal();
  }
  std::unique_ptr<Cds> dialog;
};

TEST_F(ColorMapping, OpensOnItsMappingWithTheFieldsLimitsAndTheColourBar) {
  EXPECT_EQ(Run(-1, 3, 0,
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), CString("CDSA Diagramm Farbmapping Setup"));
                  EXPECT_EQ(d.CheckState(Cds::kLog), BST_CHECKED);
                  EXPECT_EQ(d.CheckState(Cds::kLinear), BST_UNCHECKED);
                  EXPECT_EQ(d.Text(Cds::kLow), CString("-1"));
                  EXPECT_EQ(d.Text(Cds::kHigh), CString("3"));
                  // Nobody's recorded dialog.
                  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
                  // Two digits within -5 to 5.
                  Type(d, Cds::kHigh, "46");
                  // The 4 is within the bounds and stays; with the 6 the field would hold 46,
                  // which is above 5. In the same way -52 below stops at -5.
                  EXPECT_EQ(d.Text(Cds::kHigh), CString("4"));
                  Type(d, Cds::kLow, "-52");
                  EXPECT_EQ(d.Text(Cds::kLow), CString("-5"));
                  const uitest::WindowPicture bar = uitest::GrabWindow(::GetDlgItem(d.Handle(), Cds::kColorBar));
                  // A bar of fewer than 32 pixels could not give each of the 32 bands a pixel of
                  // its own to sample.
                  ASSERT_GT(bar.width, 32);
                  EXPECT_EQ(bar.At(2, bar.height / 2), RGB(11, 0, 0));
                  EXPECT_EQ(bar.At(bar.width - 3, bar.height / 2), RGB(255, 255, 239));
                  // The middle of band i of 32.
                  const auto band = [&](int i) { return bar.At((2 * i + 1) * bar.width / 64, bar.height / 2); };
                  // The expected colours fit a ramp from black to white: red rises over bands 0 to
                  // 11, green over 12 to 23 and blue over 24 to 31, each taken at the middle of
                  // its band. Band 11 has red 11.5 / 12 * 255 = 244, band 12 has green 0.5 / 12 *
                  // 255 = 11, and band 24 has blue 0.5 / 8 * 255 = 16.
                  EXPECT_EQ(band(11), RGB(244, 0, 0));
                  EXPECT_EQ(band(12), RGB(255, 11, 0));
                  EXPECT_EQ(band(24), RGB(255, 255, 16));
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(dialog->GetColorMapLow(), -5);
  EXPECT_EQ(dialog->GetColorMapHigh(), 4);
  EXPECT_EQ(dialog->GetLinearAmplitude(), 0);
}

TEST_F(ColorMapping, EachMappingPutsItsOwnValuesInAndCancelLeavesTheCallersScale) {
  EXPECT_EQ(Run(10, 20, 1,
                [](uitest::DialogDriver& d) {
                  d.SetText(Cds::kLow, "7");
                  // The linear mapping is already the chosen one, yet the click still puts its own
                  // limits in, so the 7 gives way to 0 and the 20 to 100.
                  d.Click(Cds::kLinear);
                  EXPECT_EQ(d.Text(Cds::kLow), CString("0"));
                  EXPECT_EQ(d.Text(Cds::kHigh), CString("100"));
                  d.Click(Cds::kLog);
                  EXPECT_EQ(d.Text(Cds::kLow), CString("-2"));
                  EXPECT_EQ(d.Text(Cds::kHigh), CString("2"));
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  // Neither the 7 nor the limits put in by the two mappings may reach the getters after Cancel.
  EXPECT_EQ(dialog->GetColorMapLow(), 10);
  EXPECT_EQ(dialog->GetColorMapHigh(), 20);

  EXPECT_EQ(Run(-2, 2, 0,
                [](uitest::DialogDriver& d) {
                  d.Click(Cds::kLinear);
                  // Six digits within 0 to 99999.
                  Type(d, Cds::kHigh, "1234567");
                  // A sixth digit would make 123456, which is above 99999, so the 6 and the 7 are
                  // both refused.
                  EXPECT_EQ(d.Text(Cds::kHigh), CString("12345"));
                  d.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(dialog->GetColorMapLow(), 0);
  EXPECT_EQ(dialog->GetColorMapHigh(), 12345);
  EXPECT_EQ(dialog->GetLinearAmplitude(), 1);
}

TEST_F(ColorMapping, TheArrowsStepByOneWithinTheMappingsBounds) {
  // The step is taken first and the result is then brought within the bounds. From 123456 the
  // lower arrow thus gives 123455 and then 99999, not 99998, and from -9 the upper arrow gives -8
  // and then -5, not -4. At a bound, the arrow pointing outwards changes nothing.
  const struct {
    int linear;
    int field, spin;
    const char* start;
    bool up;
    const char* after;
  } cases[] = {
      {1, Cds::kHigh, Cds::kHighSpin, "99999", true, "99999"},
      {1, Cds::kHigh, Cds::kHighSpin, "123456", true, "99999"},
      {1, Cds::kHigh, Cds::kHighSpin, "123456", false, "99999"},
      {1, Cds::kHigh, Cds::kHighSpin, "500", true, "501"},
      {1, Cds::kLow, Cds::kLowSpin, "500", false, "499"},
      {1, Cds::kLow, Cds::kLowSpin, "0", false, "0"},
      {0, Cds::kLow, Cds::kLowSpin, "-5", false, "-5"},
      {0, Cds::kLow, Cds::kLowSpin, "-9", true, "-5"},
      {0, Cds::kHigh, Cds::kHighSpin, "5", true, "5"},
      {0, Cds::kHigh, Cds::kHighSpin, "4", true, "5"},
      {0, Cds::kHigh, Cds::kHighSpin, "-1", false, "-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.linear ? "linear " : "log ") << c.start << (c.up ? " up" : " down"));
    Run(c.linear ? 0 : -5, c.linear ? 100 : 5, c.linear, [&](uitest::DialogDriver& d) {
      d.SetText(c.field, c.start);  // pasted, unfiltered
      Arrow(d, c.spin, c.up);
      EXPECT_EQ(d.Text(c.field), CString(c.after));
      d.Click(IDCANCEL);
    });
  }
}

TEST_F(ColorMapping, OkRefusesEmptyOutOfBoundsAndReversedLimits) {
  // The bounds are checked before the order: 6 and 5 in the logarithmic mapping are reversed as
  // well, but the message names the range of -5 to 5. Only limits that are both in range, such as
  // 6 and 5 in the linear mapping, get the message about the order. Equal limits are refused,
  // while the bounds themselves are accepted.
  const struct {
    int linear;
    const char* low;
    const char* high;
    const char* refusal;  // null: accepted
  } cases[] = {
      {1, "5", "5", "Die obere Colormap Amplitude sollte gr\366\337er sein als die untere Amplitude."},
      {1, "6", "5", "Die obere Colormap Amplitude sollte gr\366\337er sein als die untere Amplitude."},
      {0, "6", "5", "Die Farbemappingbereich sollte -5 bis 5 sein."},
      {0, "-6", "5", "Die Farbemappingbereich sollte -5 bis 5 sein."},
      {1, "0", "100000", "Die Farbemappingbereich sollte 0 bis 99999 sein."},
      {1, "-1", "10", "Die Farbemappingbereich sollte 0 bis 99999 sein."},
      {1, "", "10", "Keine untere und/oder obere colormap Amplitude vorhanden."},
      {0, "1", "", "Keine untere und/oder obere colormap Amplitude vorhanden."},
      {1, "0", "99999", nullptr},
      {0, "-5", "5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.linear ? "linear " : "log ") << '"' << c.low << "\" \"" << c.high << '"');
    const INT_PTR result = Run(c.linear ? 0 : -2, c.linear ? 100 : 2, c.linear, [&](uitest::DialogDriver& d) {
      // Set as whole texts, because typing would stop values such as 100000 before OK could refuse
      // them.
      d.SetText(Cds::kLow, c.low);
      d.SetText(Cds::kHigh, c.high);
      if (c.refusal) Answer(KVID_OK);
      d.Click(IDOK);
      if (c.refusal) {
        // A refusal leaves the dialog open with the entered text, so the script has to end it with
        // Cancel.
        EXPECT_EQ(d.Text(Cds::kLow), CString(c.low));
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.refusal ? IDCANCEL : IDOK);
    if (c.refusal) {
      EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{c.refusal, false, 'S'}}));
    } else {
      EXPECT_TRUE(TakeBoxes().empty());
      EXPECT_EQ(dialog->GetColorMapLow(), std::atoi(c.low));
      EXPECT_EQ(dialog->GetColorMapHigh(), std::atoi(c.high));
    }
  }
}

TEST_F(ColorMapping, HelpOpensItsTopic) {
  const dialogtest::HelpRecorder help({{"IDD_MODULE_CDS", 212}});
  // The help button and F1 must each ask for the topic once, so 212 is expected twice.
  Run(0, 100, 1, [](uitest::DialogDriver& d) {
    d.Click(Cds::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{212, 212}));
}

}  // namespace
