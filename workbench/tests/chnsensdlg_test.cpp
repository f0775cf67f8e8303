// "Kanaleigenschaften" through the UI test driver: its layout for the number of channels, the texts each
// item draws in each mode, the buttons and editors on the selected channels, and what OK hands back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "channellisttest.h"
#include "frameworktest.h"
#include "testsupport/buildtree.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "workbench/display/channelcolumns.h"
#include "workbench/display/chnsensdlg.h"
#include "workbench/display/gridsettings.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr int kChnSensDlgEntryValue = 21681;  // the entry dialog's edit field
// Channel types count from 1, so type 1 is the entry at selection 0 in the setting editors. Unit 1
// is drawn as "uV/mm"; unit 3, used for the calibration further down, as "V/mm".
constexpr UINT kChnSensDlgEEG = 1, kChnSensDlgMicroVolt = 1;

// A test adds its channels to the dialog object first, then Run shows the dialog and passes a
// driver to the lambda. The lambda has to end the dialog itself, by a button or a message; Run
// then returns the dialog's result, and the values taken over by OK are read from the same object.
class ChannelSens : public channellisttest::ChannelDialogTest<CChannelSensitivityDlg> {
 protected:
  // n EEG channels "C<i>" at 7.5 uV/mm, included, baseline 0, grid on, normal width, read-out off.
  static void Fill(CChannelSensitivityDlg& dlg, int n, int hide = 0) {
    for (int i = 0; i < n; ++i) {
      const std::string label = "C" + std::to_string(i);
      // The arguments after the name are sensitivity, type, unit, included, baseline, grid, width,
      // three hide flags and read-out. Several neighbours are plain 0 or 1, so a swapped pair
      // still compiles.
      dlg.AddChannel(label.c_str(), 7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 0.0f, 1, 0, hide, hide, hide, 0);
    }
  }
};

CWnd* ChnSensDlgItem(uitest::DialogDriver& d, int id) { return CWnd::FromHandle(d.Handle())->GetDlgItem(id); }
using channelcolumns::Place;
CListBox* ChnSensDlgList(uitest::DialogDriver& d) { return channellisttest::List(d, IDC_CHNSENS_LIST); }
void ChnSensDlgSelectOnly(uitest::DialogDriver& d, std::initializer_list<int> items) {
  channellisttest::SelectOnly(d, IDC_CHNSENS_LIST, items);
}
std::vector<std::vector<platform::ui::DrawRecord>> DrawnItems(uitest::DialogDriver& d) {
  return channellisttest::DrawnItems(d, IDC_CHNSENS_LIST);
}
// A flat list with two texts per channel, the value first and the label second: channel i has its
// value at 2 * i and its label at 2 * i + 1.
std::vector<std::string> DrawnTexts(uitest::DialogDriver& d) { return channellisttest::DrawnTexts(d, IDC_CHNSENS_LIST); }

// Whether the item draws a slanted line (a diagonal of the crossed box).
bool DrawsCross(const std::vector<platform::ui::DrawRecord>& item) {
  // A side of an upright box keeps x or y from one point to the next, so only a segment that
  // changes both counts: (0,0) to (10,0) does not, (0,0) to (10,10) does.
  for (const platform::ui::DrawRecord& r : item)
    if (r.kind == platform::ui::DrawRecord::Kind::Polyline)
      for (size_t i = 1; i < r.points.size(); ++i)
        if (r.points[i].x != r.points[i - 1].x && r.points[i].y != r.points[i - 1].y) return true;
  return false;
}

// Measures taken while the dialog is open. The windows are gone once Run returns, so whatever is
// compared between dialogs of different channel counts has to be copied out here.
struct ChnSensDlgLayout {
  CRect list, listClient, ok, sensGroup, increase, decrease, dialogClient;
  int itemHeight;
};

// The counts sit on the borders of the layout. A column holds 16 channels, so 16 fills one and 17
// needs a second; 64 fills four, and 65 and 100 stay at four columns and scroll instead.
TEST_F(ChannelSens, LayoutFollowsTheNumberOfChannels) {
  std::vector<ChnSensDlgLayout> layouts;
  const int counts[] = {16, 17, 64, 65, 100};
  for (int n : counts) {
    SCOPED_TRACE(n);
    CChannelSensitivityDlg dlg;
    Fill(dlg, n);
    ChnSensDlgLayout l;
    Run(dlg, [&](uitest::DialogDriver& d) {
      l.list = Place(ChnSensDlgItem(d, IDC_CHNSENS_LIST));
      ChnSensDlgItem(d, IDC_CHNSENS_LIST)->GetClientRect(&l.listClient);
      l.ok = Place(ChnSensDlgItem(d, IDOK));
      l.sensGroup = Place(ChnSensDlgItem(d, IDC_CHNSENS_SENSGROUP));
      l.increase = Place(ChnSensDlgItem(d, IDC_CHNSENS_INCREASE));
      l.decrease = Place(ChnSensDlgItem(d, IDC_CHNSENS_DECREASE));
      CWnd::FromHandle(d.Handle())->GetClientRect(&l.dialogClient);
      l.itemHeight = ChnSensDlgList(d)->GetItemHeight(0);
      // The groups of modes 1 to 5 lie on "Empfindlichkeit", their first two buttons on its first two.
      const int groups[][3] = {{IDC_CHNSENS_POLGROUP, IDC_CHNSENS_POSUP, IDC_CHNSENS_NEGUP},
                               {IDC_CHNSENS_BASEGROUP, IDC_CHNSENS_BASEEDIT, 0},
                               {IDC_CHNSENS_GRIDGROUP, IDC_CHNSENS_GRIDON, IDC_CHNSENS_GRIDOFF},
                               {IDC_CHNSENS_WIDTHGROUP, IDC_CHNSENS_NORMAL, IDC_CHNSENS_DOUBLE},
                               {IDC_CHNSENS_ROGROUP, IDC_CHNSENS_ROON, IDC_CHNSENS_ROOFF}};
      for (const auto& g : groups) {
        EXPECT_EQ(Place(ChnSensDlgItem(d, g[0])).TopLeft(), l.sensGroup.TopLeft());
        EXPECT_EQ(Place(ChnSensDlgItem(d, g[1])), l.increase);
        // A 0 in the table marks a group whose second button is not compared, here the baseline
        // group.
        if (g[2]) {
          EXPECT_EQ(Place(ChnSensDlgItem(d, g[2])), l.decrease);
        }
      }
      EXPECT_EQ(Place(ChnSensDlgItem(d, IDC_CHNSENS_GRIDEDIT)), Place(ChnSensDlgItem(d, IDC_CHNSENS_SENSEDIT)));
      d.Click(IDCANCEL);
    });
    layouts.push_back(l);
    // The dialog ends one "Erhöhen" height below the list.
    EXPECT_EQ(l.dialogClient.bottom, l.list.bottom + l.increase.Height());
  }
  // The 16-channel dialog is the yardstick: its list is one column wide, so its client width is
  // the column width. The other layouts are checked as differences from it, which keeps the test
  // free of fixed pixel sizes.
  const ChnSensDlgLayout& one = layouts[0];
  const int column = one.listClient.Width();
  EXPECT_EQ(one.listClient.Height(), 16 * one.itemHeight);
  const int widths[] = {0, 1, 3, 3, 3};  // columns added
  // From 65 channels on, more than 4 * 16, the list window is taller by the height of a horizontal
  // scroll bar.
  const int scroll[] = {0, 0, 0, 1, 1};
  for (size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(counts[i]);
    const ChnSensDlgLayout& l = layouts[i];
    // The list grows to the right from a fixed top left corner, and the buttons beside it move by
    // the same amount. With 65 channels it is three columns wider and one scroll bar taller than
    // with 16, and OK lies three columns further right.
    EXPECT_EQ(l.list.Width(), one.list.Width() + widths[i] * column);
    EXPECT_EQ(l.list.Height(), one.list.Height() + scroll[i] * GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(l.ok.left, one.ok.left + widths[i] * column);
    EXPECT_EQ(l.increase.left, one.increase.left + widths[i] * column);
    EXPECT_EQ(l.list.TopLeft(), one.list.TopLeft());
  }
}

TEST_F(ChannelSens, ItemsShowTheValueOfTheMode) {
  CChannelSensitivityDlg dlg;
  // The two channels differ in each value that a mode shows, so one pass sees both texts of every
  // on/off mode. The sign of the sensitivity is the polarity: -7.5 is drawn as 7.50 in mode 0 and
  // as "POSITIV OBEN" in mode 1, while a positive value gives "NEGATIV OBEN".
  dlg.AddChannel("Fp1", -7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 12.25f, 1, 1, 0, 0, 0, 1);
  dlg.AddChannel("Fp2", 1000.0f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 0, -3.0f, 0, 0, 0, 0, 0, 0);
  std::vector<std::vector<std::string>> shown;
  std::vector<CString> modes;
  Run(dlg, [&](uitest::DialogDriver& d) {
    modes = d.Items(IDC_CHNSENS_MODE);
    // The mode is the position in the combo box, where 3 is the read-out, 4 the width and 5 the
    // grid. The rows expected below follow this order, not that of the group table in the layout
    // test.
    for (int mode = 0; mode < 6; ++mode) {
      d.Select(IDC_CHNSENS_MODE, mode);
      shown.push_back(DrawnTexts(d));
    }
    d.Click(IDCANCEL);
  });
  // The umlauts are single bytes written as hex escapes. Such an escape swallows any hex digits
  // that follow it, so it works here because a "t" comes next; before a letter from a to f the
  // literal would have to be split.
  EXPECT_EQ(modes, (std::vector<CString>{"Sensibilit\xE4t", "Polarit\xE4t", "Grundlinie", "Digitales Leseger\xE4t", "Platz",
                                         "Grid"}));
  // Numbers are padded on the left to seven characters, so "   7.50" and "1000.00" line up.
  // Baselines have one decimal; 12.25 is an exact tie in binary and comes out on the even digit,
  // as 12.2.
  const std::vector<std::vector<std::string>> expected = {
      {"   7.50 uV/mm", "Fp1", "1000.00 uV/mm", "Fp2"},
      {"POSITIV OBEN", "Fp1", "NEGATIV OBEN", "Fp2"},
      {"   12.2 uV", "Fp1", "   -3.0 uV", "Fp2"},
      {"Dig. Leseger\xE4t An", "Fp1", "Dig. Leseger\xE4t Aus", "Fp2"},
      {"Doppelt", "Fp1", "Normal", "Fp2"},
      {"Amplitudenlinie an", "Fp1", "Amplitudenlinie aus", "Fp2"},
  };
  EXPECT_EQ(shown, expected);
}

TEST_F(ChannelSens, IncludedChannelsDrawACrossAndLongLabelsAreCut) {
  const std::string label = "Ein sehr langer Kanalname, der nicht passt";
  CChannelSensitivityDlg dlg;
  dlg.AddChannel(label.c_str(), 7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 0.0f, 1, 0, 0, 0, 0, 0);
  // The huge sensitivity is there for the length of its text, which leaves little room for the
  // label. The channel is also excluded, so it must draw no cross.
  dlg.AddChannel(label.c_str(), 1e12f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 0, 0.0f, 1, 0, 0, 0, 0, 0);
  dlg.AddChannel("Fp1", 7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 0, 0.0f, 1, 0, 0, 0, 0, 0);
  std::vector<std::vector<platform::ui::DrawRecord>> items;
  std::vector<std::string> texts;
  int freeWide = 0, freeNarrow = 0;
  Run(dlg, [&](uitest::DialogDriver& d) {
    items = DrawnItems(d);
    texts = DrawnTexts(d);
    CRect client;
    ChnSensDlgList(d)->GetClientRect(&client);
    CDC* dc = ChnSensDlgList(d)->GetDC();
    // The free width is what the value text leaves of the list's client width; with three channels
    // the list has one column, so that is the column's width. It is measured with the list's own
    // DC, while the list still exists.
    freeWide = client.Width() - dc->GetTextExtent(CString(texts[0].c_str())).cx;
    freeNarrow = client.Width() - dc->GetTextExtent(CString(texts[2].c_str())).cx;
    ChnSensDlgList(d)->ReleaseDC(dc);
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(DrawsCross(items[0]));
  EXPECT_FALSE(DrawsCross(items[1]));
  EXPECT_FALSE(DrawsCross(items[2]));
  ASSERT_EQ(texts.size(), 6u);
  // In a wide column the label loses characters from its end and ends in "...".
  ASSERT_GT(freeWide, 50);
  const std::string cut = texts[1];
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  // Without its three dots the drawn text must be an exact beginning of the label, and a shorter
  // one: "Ein sehr lan..." would pass with 12 characters kept.
  EXPECT_EQ(label.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
  EXPECT_LT(cut.size() - 3, label.size());
  // With 50 pixels or less free, its first 3 characters and "... ".
  ASSERT_LE(freeNarrow, 50);
  // This form ends in a blank after the dots, unlike the wide one. The short label after it shows
  // that a text that fits is drawn unchanged.
  EXPECT_EQ(texts[3], "Ein... ");
  EXPECT_EQ(texts[5], "Fp1");
}

TEST_F(ChannelSens, GridLinesAreCopiedAgainAfterTheGridEditor) {
  CGridSettings& grid = *CGridSettings::GetInstance();
  const UINT type = 3;  // EMG
  CChannelSensitivityDlg dlg;
  dlg.AddChannel("EMG", 7.5f, type, kChnSensDlgMicroVolt, 1, 0.0f, 1, 0, 0, 0, 0, 0);
  ASSERT_GT(dlg.GetNumGridLine(type), 0u);
  const float before = dlg.GetGridAmplitudeAt(type, 0);
  ASSERT_NE(before, 123.0f);
  // A change of the grid settings reaches the dialog after the editor, even a cancelled one.
  std::vector<float> seen;
  Run(dlg, [&](uitest::DialogDriver& d) {
    ChnSensDlgSelectOnly(d, {0});
    grid.SetGridAmplitudeAt(type, 0, 123.0f);
    // Read before the editor opens: the dialog works on its own copy of the lines, so the new
    // amplitude in the settings must not show yet.
    seen.push_back(dlg.GetGridAmplitudeAt(type, 0));
    // The answer to the inner dialog is set up before the click that opens it, because that dialog
    // is modal and the click does not come back until it has closed.
    uitest::OnDialog(CGridSettingDlg::IDD, [](uitest::DialogDriver& editor) { editor.Click(IDCANCEL); });
    d.Click(IDC_CHNSENS_GRIDEDIT);
    d.Click(IDOK);
  });
  EXPECT_EQ(seen, (std::vector<float>{before}));
  EXPECT_EQ(dlg.GetNumGridLine(type), grid.GetNumGridLine(type));
  EXPECT_FLOAT_EQ(dlg.GetGridAmplitudeAt(type, 0), 123.0f);
}

TEST_F(ChannelSens, HelpOpensItsTopic) {
  CChannelSensitivityDlg dlg;
  Fill(dlg, 2);
  // The Help button and F1 must each ask for the same topic, which is why the number is expected
  // twice.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_CHANNELSENS", 4721, [&] {
    Run(dlg, [](uitest::DialogDriver& d) {
      d.Click(IDC_CHNSENS_HELP);
      d.PressKey(VK_F1);
      d.Click(IDCANCEL);
    });
  });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{4721, 4721}));
}

// 20 channels in mode 0, three of them excluded, one with a long label, two selected.
TEST_F(ChannelSens, Picture) {
  CChannelSensitivityDlg dlg;
  // Twenty channels fill one column and put four into the second, so the picture covers both; the
  // excluded channel 18 lies in the second. Sensitivities alternate between 10 and -7.5, and the
  // selection of 1 and 4 includes the item with the long label.
  for (int i = 0; i < 20; ++i) {
    const std::string label = i == 4 ? "Ein sehr langer Kanalname" : "Kanal " + std::to_string(i + 1);
    const int included = i == 2 || i == 7 || i == 18 ? 0 : 1;
    dlg.AddChannel(label.c_str(), i % 2 ? -7.5f : 10.0f, kChnSensDlgEEG, kChnSensDlgMicroVolt, included, 0.0f, 1, 0, 0,
                   0, 0, 0);
  }
  Run(dlg, [&](uitest::DialogDriver& d) {
    ChnSensDlgSelectOnly(d, {1, 4});
    // Lets the repainting caused by the new selection finish before the window is grabbed.
    uitest::PumpMessages();
    const std::string reference = testsupport::SourcePath("workbench/tests/pictures/channelsens_20.png");
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(d.Handle()), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDCANCEL);
  });
}

TEST_F(ChannelSens, ThreeDecimalsAndTheCalibrationsModes) {
  CChannelSensitivityDlg dlg(nullptr, 1);
  // With the second constructor argument 1 and all three hide flags set, only the first three
  // modes remain in the combo box. The value is drawn with three decimals, again padded to seven
  // characters.
  dlg.AddChannel("Cal", 0.125f, kChnSensDlgEEG, 3, 1, 0.5f, 0, 0, 1, 1, 1, 0);
  std::vector<CString> modes;
  std::vector<std::string> shown;
  Run(dlg, [&](uitest::DialogDriver& d) {
    modes = d.Items(IDC_CHNSENS_MODE);
    shown = DrawnTexts(d);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(modes, (std::vector<CString>{"Sensibilit\xE4t", "Polarit\xE4t", "Grundlinie"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"  0.125 V/mm", "Cal"}));
}

// One dialog carries four channels through a chain of clicks, each step building on the selection
// and inclusion left by the one before. A and B start at the limits, C and D between them with
// opposite signs. The mode is not switched, so the buttons of the other modes are pressed without
// selecting their mode first.
TEST_F(ChannelSens, ButtonsActOnTheSelectedChannels) {
  CSensitivitySettings& levels = *CSensitivitySettings::GetInstance();
  const float lowest = levels.GetLimitMin(kChnSensDlgEEG), highest = levels.GetLimitMax(kChnSensDlgEEG);
  CChannelSensitivityDlg dlg;
  dlg.AddChannel("A", lowest, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 0.0f, 0, 0, 0, 0, 0, 0);
  dlg.AddChannel("B", -highest, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 0.0f, 0, 0, 0, 0, 0, 0);
  dlg.AddChannel("C", -7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 0.0f, 0, 0, 0, 0, 0, 0);
  dlg.AddChannel("D", 7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 0.0f, 0, 0, 0, 0, 0, 0);
  const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
    d.Click(IDC_CHNSENS_SELECTALL);
    EXPECT_EQ(ChnSensDlgList(d)->GetSelCount(), 4);
    // With no channel included OK is disabled; including A alone is enough to enable it again. B,
    // C and D stay excluded from here, which the double click on B and the final check of C rely
    // on.
    d.Click(IDC_CHNSENS_EXCLUDE);
    EXPECT_FALSE(d.IsEnabled(IDOK));
    ChnSensDlgSelectOnly(d, {0});
    d.Click(IDC_CHNSENS_INCLUDE);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    // More sensitivity means fewer microvolts per millimetre, so "increase" steps towards the
    // lowest level and "decrease" towards the highest. The steps act on the magnitude, and B keeps
    // its minus sign.
    d.Click(IDC_CHNSENS_INCREASE);  // A stays at the lowest level
    ChnSensDlgSelectOnly(d, {1});
    d.Click(IDC_CHNSENS_DECREASE);  // B stays at the highest, negative
    // A double click on the caret's channel toggles its inclusion: B comes back.
    RECT row{};
    ChnSensDlgList(d)->GetItemRect(1, &row);
    uitest::DoubleClick(ChnSensDlgList(d)->GetSafeHwnd(), POINT{row.left + 5, (row.top + row.bottom) / 2});
    // The proposed "-7.50" taken as it is leaves C at -7.5.
    ChnSensDlgSelectOnly(d, {2});
    uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& entry) {
      EXPECT_EQ(entry.Caption(), CString("Kanalempfindlichkeit bearbeiten"));
      EXPECT_EQ(entry.Text(kChnSensDlgEntryValue), CString("-7.50"));
      entry.Click(IDOK);
    });
    d.Click(IDC_CHNSENS_SENSEDIT);
    // 5000 for D gives the highest level; a baseline of 1e7 gives 999999.
    ChnSensDlgSelectOnly(d, {3});
    // D's final value comes from two steps: 5000 is cut to the highest level, 1000, and the later
    // click on positive up turns it into -1000.
    uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& entry) {
      entry.SetText(kChnSensDlgEntryValue, "5000");
      entry.Click(IDOK);
    });
    d.Click(IDC_CHNSENS_SENSEDIT);
    uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& entry) {
      EXPECT_EQ(entry.Caption(), CString("Grundlinie bearbeiten"));
      EXPECT_EQ(entry.Text(kChnSensDlgEntryValue), CString("0.0"));
      entry.SetText(kChnSensDlgEntryValue, "1e7");
      entry.Click(IDOK);
    });
    d.Click(IDC_CHNSENS_BASEEDIT);
    d.Click(IDC_CHNSENS_POSUP);    // D negative
    d.Click(IDC_CHNSENS_GRIDON);
    d.Click(IDC_CHNSENS_DOUBLE);
    d.Click(IDC_CHNSENS_ROON);
    ChnSensDlgSelectOnly(d, {2});
    d.Click(IDC_CHNSENS_NEGUP);    // C positive
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.IsChannelIncluded(0), 1);
  EXPECT_EQ(dlg.IsChannelIncluded(1), 1);
  EXPECT_EQ(dlg.IsChannelIncluded(2), 0);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(0), lowest);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(1), -highest);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(2), 7.5f);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(3), -highest);
  // Pins the limit itself, so that 5000 is known to lie above it and D's result does come from the
  // cut.
  EXPECT_FLOAT_EQ(highest, 1000.0f);
  EXPECT_FLOAT_EQ(dlg.GetChannelBaseline(3), 999999.0f);
  EXPECT_EQ(dlg.IsChannelGridOn(3), 1);
  EXPECT_EQ(dlg.IsChannelWidthOn(3), 1);
  EXPECT_EQ(dlg.IsChannelDigitROOn(3), 1);
  // C was not selected when the grid was switched on for D, so its grid must still be off.
  EXPECT_EQ(dlg.IsChannelGridOn(2), 0);
}

// The number reader takes "nan" for a number that is none: the sensitivity and the baseline it gives must
// still be kept within their limits, as a text of no number at all would be.
TEST_F(ChannelSens, AnEntryReadAsNotANumberStaysWithinTheLimits) {
  const float lowest = CSensitivitySettings::GetInstance()->GetLimitMin(kChnSensDlgEEG);
  CChannelSensitivityDlg dlg;
  // Both start values differ from the expected results, so an entry that was simply ignored would
  // fail the test. NaN compares false with everything, and a plain "below minimum, above maximum"
  // check lets it through. The result is the positive lowest level, although the channel began
  // with a negative one.
  dlg.AddChannel("A", -7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 12.5f, 0, 0, 0, 0, 0, 0);
  Run(dlg, [&](uitest::DialogDriver& d) {
    ChnSensDlgSelectOnly(d, {0});
    for (int edit : {IDC_CHNSENS_SENSEDIT, IDC_CHNSENS_BASEEDIT}) {
      uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& entry) {
        entry.SetText(kChnSensDlgEntryValue, "nan");
        entry.Click(IDOK);
      });
      d.Click(edit);
    }
    d.Click(IDOK);
  });
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(0), lowest);
  EXPECT_FLOAT_EQ(dlg.GetChannelBaseline(0), 0.0f);
}

TEST_F(ChannelSens, GridLinesWithoutAWindowAndGettersOutOfRange) {
  const CGridSettings& grid = *CGridSettings::GetInstance();
  CChannelSensitivityDlg dlg;
  // No window is opened in this test, so the lines must already be in the dialog once it is
  // constructed. The valid types run from 1 to 32; 0 and 33 are tried below.
  for (UINT type = 1; type <= 32; ++type) {
    ASSERT_EQ(dlg.GetNumGridLine(type), grid.GetNumGridLine(type));
    for (UINT i = 0; i < grid.GetNumGridLine(type); ++i)
      EXPECT_FLOAT_EQ(dlg.GetGridAmplitudeAt(type, i), grid.GetGridAmplitudeAt(type, i));
  }
  dlg.AddChannel("A", 7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 2.0f, 1, 0, 0, 0, 0, 1);
  EXPECT_EQ(dlg.IsChannelIncluded(0), 1);
  EXPECT_FLOAT_EQ(dlg.GetChannelBaseline(0), 2.0f);
  EXPECT_EQ(dlg.IsChannelIncluded(1), 0);
  EXPECT_EQ(dlg.GetNumGridLine(0), 0u);
  EXPECT_EQ(dlg.GetNumGridLine(33), 0u);
  EXPECT_FLOAT_EQ(dlg.GetGridAmplitudeAt(kChnSensDlgEEG, 99), 0.0f);
  EXPECT_EQ(m_reports.Sources(), (std::vector<std::string>(4, "CHNSNDLG")));
  m_expectedReports = 4;
}

TEST_F(ChannelSens, TheCloseMessageCancels) {
  CChannelSensitivityDlg dlg;
  Fill(dlg, 3);
  // SendMessage returns after the message has been handled, and no button is clicked, so the
  // message alone has to end the dialog.
  EXPECT_EQ(Run(dlg, [](uitest::DialogDriver& d) { ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0); }),
            IDCANCEL);
}

TEST_F(ChannelSens, EditorsGetTheRememberedChannelsType) {
  // The third constructor argument is the index of the channel selected on opening, here the
  // second one.
  CChannelSensitivityDlg dlg(nullptr, 0, 1);
  dlg.AddChannel("Fp1", 7.5f, kChnSensDlgEEG, kChnSensDlgMicroVolt, 1, 0.0f, 1, 0, 0, 0, 0, 0);
  dlg.AddChannel("Sat", 1.0f, 5, 4, 1, 0.0f, 1, 0, 0, 0, 0, 0);
  std::vector<int> types;
  // The editor's list counts from 0 and the types from 1, hence the + 1. Cancelling leaves the
  // settings as they were for the next look.
  auto lookAtType = [&](uitest::DialogDriver& editor) {
    types.push_back(editor.Selection(16442) + 1);
    editor.Click(IDCANCEL);
  };
  Run(dlg, [&](uitest::DialogDriver& d) {
    uitest::OnDialog(CSensitivitySettingDlg::IDD, lookAtType);
    d.Click(IDC_CHNSENS_RANGE);  // the preselected channel: SpO2
    ChnSensDlgSelectOnly(d, {});
    uitest::OnDialog(CSensitivitySettingDlg::IDD, lookAtType);
    d.Click(IDC_CHNSENS_RANGE);  // nothing selected: channel 0's EEG
    ChnSensDlgSelectOnly(d, {0, 1});
    uitest::OnDialog(CGridSettingDlg::IDD, lookAtType);
    d.Click(IDC_CHNSENS_GRIDEDIT);  // the last selected: SpO2
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(types, (std::vector<int>{5, 1, 5}));
}

}  // namespace
