// "Empfindlichkeiten" / "Skala" through the UI test driver: its columns for the number of channels, the
// rows' texts and marks, stepping and typing values through the scale settings' levels, taking channels
// in and out, the range editor, help, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channellisttest.h"
#include "commons/commonsutil.h"
#include "frameworktest.h"
#include "platform/ui/sysmetrics.h"
#include "testsupport/buildtree.h"
#include "workbench/display/channelcolumns.h"
#include "workbench/display/levellistdlg.h"
#include "workbench/display/scalesettings.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnscaledlg.h"

namespace {

using channelcolumns::Place;

// Exercises the channel scale dialog from adding channels to reading the values back. A test fills
// a CChannelScaleDlg before Run, drives its controls inside the callback, and reads sensitivities
// and inclusion by index after it has closed; the index is the order of the AddChannel calls and
// also the list row. Selection decides which rows a command acts on, so the tests set it before
// clicking. Handlers for nested dialogs are registered before the click that opens them. Expected
// values rest on the built-in levels, which the settings path leaves in force.
constexpr int kChnScaleList = 21672;
constexpr int kEdit = 21673;
constexpr int kIncrease = 21674;
constexpr int kDecrease = 21675;
constexpr int kSelectAll = 21678;
constexpr int kRange = 21679;
constexpr int kChnScaleHelp = 22035;
constexpr int kGroup = 22259;
// These two ids belong to the nested entry dialog, so they are looked up through its own driver
// and not through the scale dialog's.
constexpr int kEntryPrompt = 21680;  // the entry dialog's prompt and edit field
constexpr int kChnScaleEntryValue = 21681;
// The scale type selects both the unit text and the list of levels used for stepping and limiting.
constexpr UINT kPower = 1, kRootPower = 2, kLogPower = 3;
constexpr UINT kChnScaleMicroVolt = 1, kMilliVolt = 2;

class ChannelScale : public channellisttest::ChannelDialogTest<CChannelScaleDlg> {
 protected:
  // The scale settings' profile of every dialog here (no profile: the built-in levels).
  static std::string Settings() { return workbenchtest::TestUserRoot::Get().Templates() + "Spektrum.ini"; }
  // n power channels "K<i>" of 10 uV, included.
  static void Fill(CChannelScaleDlg& dlg, int n) {
    // The rows start on a power level, 10, so one step down the button list lands on a
    // neighbouring level, 20.
    for (int i = 0; i < n; ++i) dlg.AddChannel(("K" + std::to_string(i)).c_str(), 10.0f, kPower, kChnScaleMicroVolt, 1);
  }
};

// MFC may hand out temporary objects here, so the callers use the pointer at once and do not keep
// it.
CWnd* ChnScaleItem(uitest::DialogDriver& d, int id) { return CWnd::FromHandle(d.Handle())->GetDlgItem(id); }
CListBox* ChnScaleList(uitest::DialogDriver& d) { return channellisttest::List(d, kChnScaleList); }
void SelectOnly(uitest::DialogDriver& d, std::initializer_list<int> rows) {
  channellisttest::SelectOnly(d, kChnScaleList, rows);
}
// Aims 5 pixels inside the left edge at half the row's height, in the list's client coordinates: a
// row from 32 to 48 is hit at y = 40.
void DoubleClickRow(uitest::DialogDriver& d, int row) {
  RECT r{};
  ChnScaleList(d)->GetItemRect(row, &r);
  uitest::DoubleClick(ChnScaleList(d)->GetSafeHwnd(), POINT{r.left + 5, (r.top + r.bottom) / 2});
}

// A snapshot of one opened dialog, taken while its windows exist so that layouts for different
// channel counts can be compared afterwards.
struct ChnScaleLayout {
  CRect list, listClient, ok, group, increase, window, client;
  int templateListHeight = 0;  // the list's height in the dialog template
  int itemHeight = 0;
  int rows = 0;
  bool okEnabled = false;
};

TEST_F(ChannelScale, ColumnsFollowTheNumberOfChannels) {
  // A column holds 16 rows: 16 fills one, 17 needs a second, 64 fills four. 65 would need a fifth,
  // but the list stays at four and scrolls sideways. The 0 case keeps the one-column layout.
  const int counts[] = {16, 17, 64, 65, 0};
  std::vector<ChnScaleLayout> layouts;
  for (int n : counts) {
    SCOPED_TRACE(n);
    CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
    Fill(dlg, n);
    ChnScaleLayout l;
    Run(dlg, [&](uitest::DialogDriver& d) {
      l.list = Place(ChnScaleItem(d, kChnScaleList));
      ChnScaleItem(d, kChnScaleList)->GetClientRect(&l.listClient);
      l.ok = Place(ChnScaleItem(d, IDOK));
      l.group = Place(ChnScaleItem(d, kGroup));
      l.increase = Place(ChnScaleItem(d, kIncrease));
      CWnd::FromHandle(d.Handle())->GetWindowRect(&l.window);
      CWnd::FromHandle(d.Handle())->GetClientRect(&l.client);
      l.itemHeight = ChnScaleList(d)->GetItemHeight(0);
      // Dialog units depend on the dialog's font, so the template's rectangle is converted to
      // pixels in the open dialog instead of being compared with a fixed number.
      CRect templateList(7, 7, 145, 192);  // the template's list: 7,7; 138 x 185
      MapDialogRect(d.Handle(), &templateList);
      l.templateListHeight = templateList.Height();
      l.rows = ChnScaleList(d)->GetCount();
      l.okEnabled = d.IsEnabled(IDOK);
      // Without channels the commands find nothing to act on.
      if (n == 0) {
        // With no rows there is no first channel or selection to read; the clicks must neither
        // fail nor open a nested dialog.
        for (int id : {kSelectAll, kIncrease, kDecrease, kEdit, kRange}) d.Click(id);
      }
      // Cancel is used because OK is disabled when there are no channels.
      d.Click(IDCANCEL);
    });
    layouts.push_back(l);
    EXPECT_EQ(l.rows, n);
    EXPECT_EQ(l.okEnabled, n > 0);
  }
  const ChnScaleLayout& one = layouts[0];
  // The client width leaves out the list's border, so it is what one more column adds; the border
  // is counted once however many columns there are.
  const int column = one.listClient.Width();
  ASSERT_GT(one.itemHeight, 0);
  EXPECT_EQ(one.listClient.Height(), 16 * one.itemHeight);
  // Indexed like counts, as is scroll below; a new channel count needs an entry in all three
  // arrays.
  const int added[] = {0, 1, 3, 3, 0};  // columns beyond the first
  const int scroll[] = {0, 0, 0, 1, 0};
  for (size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(counts[i]);
    const ChnScaleLayout& l = layouts[i];
    const int extra = added[i] * column;
    EXPECT_EQ(l.list.TopLeft(), one.list.TopLeft());
    EXPECT_EQ(l.list.Width(), one.list.Width() + extra);
    // The horizontal scroll bar takes height from the client area, so the list grows by it to keep
    // 16 full rows visible.
    EXPECT_EQ(l.list.Height(), one.list.Height() + scroll[i] * GetSystemMetrics(SM_CYHSCROLL));
    // Every other control moves right by the extra width; the dialog grows by it.
    EXPECT_EQ(l.ok.left, one.ok.left + extra);
    EXPECT_EQ(l.group.left, one.group.left + extra);
    EXPECT_EQ(l.increase.TopLeft(), one.increase.TopLeft() + CPoint(extra, 0));
    EXPECT_EQ(l.window.Width(), one.window.Width() + extra);
    // The dialog grows by as much as the list grew beyond the template's, and never shrinks; the list fits in.
    EXPECT_EQ(l.window.Height() - one.window.Height(), std::max(0, l.list.Height() - l.templateListHeight) -
                                                           std::max(0, one.list.Height() - one.templateListHeight));
    EXPECT_LE(l.list.bottom, l.client.bottom);
  }
}

// Power units are squared and bracketed when there is a prefix, as for microvolts and millivolts,
// while volts need no brackets. Unit 4 gets its plain name without a square, and scale types
// outside 1 to 3 give question marks.
TEST_F(ChannelScale, UnitTextsOfTheScaleTypes) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  const struct {
    UINT type, unit;
    CString text;
  } cases[] = {
      {kPower, kChnScaleMicroVolt, "(\xB5V)\xB2"}, {kPower, kMilliVolt, "(mV)\xB2"}, {kPower, 3, "V\xB2"},
      {kPower, 4, KvtGetUnitName(4)},     {kRootPower, kMilliVolt, "mV"},  {kLogPower, kChnScaleMicroVolt, "dB"},
      {0, kChnScaleMicroVolt, "???"},             {4, kChnScaleMicroVolt, "???"},
  };
  for (const auto& c : cases) dlg.AddChannel("K", 1.0f, c.type, c.unit, 1);
  // The unit texts come from the channel data alone, so the dialog need not be open.
  for (unsigned i = 0; i < std::size(cases); ++i) EXPECT_EQ(dlg.GetUnitName(i), cases[i].text) << i;
  // Bracket, micro sign, V, bracket and superscript two: five characters, so the special signs
  // take one byte apiece.
  EXPECT_EQ(cases[0].text.GetLength(), 5);
}

TEST_F(ChannelScale, RowsShowNameValueAndUnitWithTheFlagsCaptionAndGroup) {
  // The first flag switches caption, group title and the "/mm" suffix together; the second changes
  // the decimals alone. Values are padded to seven characters either way, "   12.5" or " 12.500",
  // which keeps the columns aligned.
  const struct {
    int sensitivity, threeDecimals;
    const char* caption;
    const char* group;
    std::vector<std::string> texts;
  } cases[] = {
      {1, 0, "Empfindlichkeiten", "Sensibilit\xE4t", {"Fp1", "   12.5 (mV)\xB2/mm", "Cz", "   40.0 dB/mm"}},
      {0, 0, "Skala", "Skala", {"Fp1", "   12.5 (mV)\xB2", "Cz", "   40.0 dB"}},
      {1, 1, "Empfindlichkeiten", "Sensibilit\xE4t", {"Fp1", " 12.500 (mV)\xB2/mm", "Cz", " 40.000 dB/mm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption + std::to_string(c.threeDecimals));
    CChannelScaleDlg dlg(Settings().c_str(), nullptr, c.sensitivity, c.threeDecimals);
    // The negative value must appear without its sign; the sign stays in the data and is not shown
    // in the row.
    dlg.AddChannel("Fp1", -12.5f, kPower, kMilliVolt, 1);
    dlg.AddChannel("Cz", 40.0f, kLogPower, kChnScaleMicroVolt, 0);
    Run(dlg, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), CString(c.caption));
      EXPECT_EQ(d.Text(kGroup), CString(c.group));
      EXPECT_EQ(channellisttest::DrawnTexts(d, kChnScaleList), c.texts);
      d.Click(IDCANCEL);
    });
  }
}

// The rows' left margin: a mark on included channels only, drawn in the row's text colour and left of
// the text; a selected row in the highlight colours.
TEST_F(ChannelScale, IncludedRowsCarryAMarkInTheirMargin) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  dlg.AddChannel("Fp1", 10.0f, kPower, kChnScaleMicroVolt, 1);
  dlg.AddChannel("Fp2", 10.0f, kPower, kChnScaleMicroVolt, 0);
  dlg.AddChannel("F3", 10.0f, kPower, kChnScaleMicroVolt, 1);
  std::vector<std::vector<platform::ui::DrawRecord>> items;
  std::vector<CRect> rows;
  Run(dlg, [&](uitest::DialogDriver& d) {
    // Row 2 is both included and selected, so its mark has to follow the highlight text colour.
    SelectOnly(d, {2});
    items = channellisttest::DrawnItems(d, kChnScaleList);
    for (int i = 0; i < 3; ++i) {
      CRect r;
      ChnScaleList(d)->GetItemRect(i, &r);
      rows.push_back(r);
    }
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(items.size(), 3u);
  const COLORREF textColours[] = {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOWTEXT),
                                  GetSysColor(COLOR_HIGHLIGHTTEXT)};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    // The margin depends on the row height: 16 pixels give (16 - 4) / 3 = 4, so the mark's points
    // must lie in the first three pixel columns.
    const int margin = (rows[i].Height() - 4) / 3;
    // Below 2 the range tested for the points would be empty and no mark could pass.
    ASSERT_GE(margin, 2);
    int marks = 0;
    for (const platform::ui::DrawRecord& r : items[i]) {
      if (r.kind == platform::ui::DrawRecord::Kind::Polyline) {
        ++marks;
        EXPECT_EQ(r.pen.color, textColours[i]);
        for (const POINT& p : r.points) {
          EXPECT_GE(p.x, rows[i].left);
          EXPECT_LT(p.x, rows[i].left + margin - 1);
        }
      }
      if (r.kind == platform::ui::DrawRecord::Kind::Text) {
        EXPECT_EQ(r.state.textColor, textColours[i]);
      }
    }
    // Row 1 is the excluded channel and must have no mark. Counting above zero leaves open how
    // many strokes make up a mark.
    EXPECT_EQ(marks > 0, i != 1);
  }
}

TEST_F(ChannelScale, SteppingKeepsTheSignAtBothEnds) {
  // Power levels 1, 10, 20 ... 50, 100 ... 1000; log power 5 ... 125 (the built-in lists).
  const struct {
    UINT type;
    float value;
    int button;
    float expected;
  } cases[] = {
      {kPower, 1.0f, kIncrease, 1.0f},        {kPower, -1.0f, kIncrease, -1.0f},  // the smallest level
      {kPower, -0.5f, kIncrease, -1.0f},      {kPower, -15.0f, kIncrease, -10.0f},
      {kPower, 15.0f, kDecrease, 20.0f},      {kPower, -1000.0f, kDecrease, -1000.0f},
      {kPower, 5000.0f, kDecrease, 1000.0f},  {kLogPower, -7.0f, kDecrease, -10.0f},
      {kLogPower, 125.0f, kIncrease, 120.0f},
  };
  CScaleSettings& levels = *CScaleSettings::GetInstance(Settings().c_str(), 1);
  // Stops the test early if other levels are in force, since the expected values below would then
  // mean nothing.
  ASSERT_FLOAT_EQ(levels.GetLimitMin(kPower), 1.0f);
  ASSERT_FLOAT_EQ(levels.GetLimitMax(kPower), 1000.0f);
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  for (const auto& c : cases) dlg.AddChannel("K", c.value, c.type, kChnScaleMicroVolt, 1);
  const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
      // Selecting one row at a time keeps a click from stepping the rows of the other cases.
      SelectOnly(d, {i});
      d.Click(cases[i].button);
    }
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  for (unsigned i = 0; i < std::size(cases); ++i) EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(i), cases[i].expected) << i;
}

TEST_F(ChannelScale, SteppingActsOnEverySelectedRow) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 0, 0);
  Fill(dlg, 3);
  Run(dlg, [&](uitest::DialogDriver& d) {
    // Rows 0 and 2 step twice, 10 to 20 to 30; row 1 joins for the second step only and ends at
    // 20.
    SelectOnly(d, {0, 2});
    d.Click(kDecrease);
    d.Click(kSelectAll);
    EXPECT_EQ(ChnScaleList(d)->GetSelCount(), 3);
    d.Click(kDecrease);
    d.Click(IDOK);
  });
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(0), 30.0f);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(1), 20.0f);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(2), 30.0f);
}

TEST_F(ChannelScale, TypedValuesAreCutToTenthsWithinTheFirstRowsLevels) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  // The three rows cover a value between two levels, a scale type with other limits, and a
  // negative value that a typed entry replaces, sign included.
  dlg.AddChannel("A", 7.5f, kPower, kChnScaleMicroVolt, 1);
  dlg.AddChannel("B", 50.0f, kLogPower, kChnScaleMicroVolt, 1);
  dlg.AddChannel("C", -30.0f, kPower, kChnScaleMicroVolt, 1);
  // Each step: the rows selected, the proposed text, the text typed; "" cancels.
  const struct {
    std::initializer_list<int> rows;
    const char* proposed;
    const char* typed;
  } steps[] = {
      {{0, 2}, "7.5", "12.37"},  // both 12.3
      {{1}, "50.0", "-5"},       // log power's smallest level, 5
      {{0}, "12.3", "-5"},       // power's smallest level, 1
      {{2}, "12.3", "5000"},     // power's greatest level, 1000
      {{1}, "5.0", ""},          // cancelled: unchanged
  };
  Run(dlg, [&](uitest::DialogDriver& d) {
    SelectOnly(d, {});
    d.Click(kEdit);  // nothing selected: no entry dialog
    for (const auto& s : steps) {
      SelectOnly(d, s.rows);
      // Registered before the click on kEdit, because the entry dialog is modal and runs inside
      // that click.
      uitest::OnDialog(CEditStrDlg::IDD, [&](uitest::DialogDriver& entry) {
        EXPECT_EQ(entry.Caption(), CString("Kanalempfindlichkeit eingeben"));
        EXPECT_EQ(entry.Text(kEntryPrompt), CString("Neue Sensibilit\xE4t eingeben:"));
        EXPECT_EQ(entry.Text(kChnScaleEntryValue), CString(s.proposed));
        if (*s.typed == '\0') {
          // The cancelled entry must leave row 1 at the 5 it got in the second step, which the
          // final check confirms.
          entry.Click(IDCANCEL);
          return;
        }
        entry.SetText(kChnScaleEntryValue, s.typed);
        entry.Click(IDOK);
      });
      d.Click(kEdit);
    }
    d.Click(IDOK);
  });
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(0), 1.0f);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(1), 5.0f);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(2), 1000.0f);
}

TEST_F(ChannelScale, ThreeDecimalsProposeThreeDecimals) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 0, 1);
  dlg.AddChannel("A", 7.25f, kRootPower, kChnScaleMicroVolt, 1);
  Run(dlg, [&](uitest::DialogDriver& d) {
    SelectOnly(d, {0});
    uitest::OnDialog(CEditStrDlg::IDD, [&](uitest::DialogDriver& entry) {
      EXPECT_EQ(entry.Text(kChnScaleEntryValue), CString("7.250"));
      // The flag changes the proposed text, not the precision of the input: 8.96 is still cut to
      // 8.9, where rounding would give 9.0.
      entry.SetText(kChnScaleEntryValue, "8.96");
      entry.Click(IDOK);
    });
    d.Click(kEdit);
    d.Click(IDOK);
  });
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(0), 8.9f);
}

// The caret row decides the direction: if it is excluded, the selected rows come in, otherwise
// they all go out. OK is available as long as at least one channel is included.
TEST_F(ChannelScale, DoubleClickTakesChannelsOutAndInAndOkFollows) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  dlg.AddChannel("A", 10.0f, kPower, kChnScaleMicroVolt, 1);
  dlg.AddChannel("B", 10.0f, kPower, kChnScaleMicroVolt, 0);
  dlg.AddChannel("C", 10.0f, kPower, kChnScaleMicroVolt, 1);
  std::vector<bool> okEnabled;
  const INT_PTR result = Run(dlg, [&](uitest::DialogDriver& d) {
    okEnabled.push_back(d.IsEnabled(IDOK));
    DoubleClickRow(d, 1);  // the caret row B is excluded: it comes in
    okEnabled.push_back(d.IsEnabled(IDOK));
    // With every row selected and the caret still on B, now included, every selected row leaves (the
    // list's own double click would select the caret row alone first).
    d.Click(kSelectAll);
    // Sends the notification the list would send to its parent, which leaves the selection of all
    // three rows untouched.
    CWnd::FromHandle(d.Handle())->SendMessage(WM_COMMAND, MAKEWPARAM(kChnScaleList, LBN_DBLCLK),
                                               reinterpret_cast<LPARAM>(ChnScaleList(d)->GetSafeHwnd()));
    okEnabled.push_back(d.IsEnabled(IDOK));
    DoubleClickRow(d, 2);  // C comes in again
    okEnabled.push_back(d.IsEnabled(IDOK));
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // In order: A and C included, then all three, then none, then C alone.
  EXPECT_EQ(okEnabled, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(dlg.IsChannelIncluded(0), 0);
  EXPECT_EQ(dlg.IsChannelIncluded(1), 0);
  EXPECT_EQ(dlg.IsChannelIncluded(2), 1);
}

TEST_F(ChannelScale, IndicesBeyondTheChannelsAreReportedAndAnswerNothing) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  dlg.AddChannel("A", 15.0f, kPower, kChnScaleMicroVolt, 1);
  // With one channel, index 1 is the first invalid one. The three getters answer 0, 0 and question
  // marks, and each call leaves one report, while the valid index 0 adds none.
  EXPECT_EQ(dlg.IsChannelIncluded(1), 0);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(1), 0.0f);
  EXPECT_EQ(dlg.GetUnitName(1), CString("???"));
  EXPECT_EQ(dlg.IsChannelIncluded(0), 1);
  EXPECT_FLOAT_EQ(dlg.GetChannelSensitivity(0), 15.0f);
  EXPECT_EQ(m_reports.Sources(), (std::vector<std::string>(3, "ChnScaleDlg")));
  // Matches the three out-of-range calls above, so the fixture does not take their reports for
  // unexpected ones.
  m_expectedReports = 3;
}

TEST_F(ChannelScale, RangeEditsTheFirstChannelsScaleType) {
  const struct {
    int sensitivity;
    UINT firstType;
    const char* caption;
    const char* unit;
  } cases[] = {
      {1, kLogPower, "Empfindlichkeitsbereiche", "Log / Leistung"},
      {0, kRootPower, "Skalenbereiche", "FFT-Amplitude"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    CChannelScaleDlg dlg(Settings().c_str(), nullptr, c.sensitivity, 0);
    dlg.AddChannel("A", 10.0f, c.firstType, kChnScaleMicroVolt, 1);
    dlg.AddChannel("B", 10.0f, kPower, kChnScaleMicroVolt, 1);
    // The expectations about the editor sit in a handler that may never run, so this flag turns a
    // range button that opens nothing into a failure.
    bool edited = false;
    Run(dlg, [&](uitest::DialogDriver& d) {
      // Selects B, a power channel, on purpose: the editor must still show the scale type of
      // channel A, the first in the list, whatever is selected.
      SelectOnly(d, {1});
      uitest::OnDialog(CScaleSettingDlg::IDD, [&](uitest::DialogDriver& editor) {
        edited = true;
        EXPECT_EQ(editor.Caption(), CString(c.caption));
        EXPECT_EQ(editor.Text(IDC_LEVEL_UNIT), CString(c.unit));
        editor.Click(IDCANCEL);
      });
      d.Click(kRange);
      d.Click(IDCANCEL);
    });
    EXPECT_TRUE(edited);
  }
}

TEST_F(ChannelScale, HelpOpensItsTopic) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  Fill(dlg, 2);
  // The help button and F1 must each open the same topic, hence the context appears twice in the
  // expected list.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_CHANNELSCALE", 4731, [&] {
    Run(dlg, [](uitest::DialogDriver& d) {
      d.Click(kChnScaleHelp);
      d.PressKey(VK_F1);
      d.Click(IDCANCEL);
    });
  });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{4731, 4731}));
}

// 20 channels of mixed types and signs, five of them excluded, two selected.
TEST_F(ChannelScale, Picture) {
  CChannelScaleDlg dlg(Settings().c_str(), nullptr, 1, 0);
  // Even rows show 50 and odd ones a negative value in millivolts, such as -22.5 for i = 3. The
  // excluded rows are 1, 5, 9, 13 and 17. Twenty channels also bring the second column into the
  // picture.
  for (int i = 0; i < 20; ++i) {
    const UINT type = i % 3 + 1;
    const int included = i % 4 == 1 ? 0 : 1;
    dlg.AddChannel(("Kanal " + std::to_string(i + 1)).c_str(), i % 2 ? -7.5f * static_cast<float>(i) : 50.0f, type,
                   i % 2 ? kMilliVolt : kChnScaleMicroVolt, included);
  }
  Run(dlg, [&](uitest::DialogDriver& d) {
    // Row 1 is excluded and row 4 included, so the picture has a highlighted row without a mark
    // and one with it.
    SelectOnly(d, {1, 4});
    // Lets pending paint messages run first, so that the grabbed window already shows the new
    // selection.
    uitest::PumpMessages();
    const std::string reference = testsupport::SourcePath("workbench/tests/pictures/channelscale_20.png");
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(d.Handle()), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDCANCEL);
  });
}

}  // namespace
