// The colour swatch and the colour-map legend as they paint, and the numeric field as a person types into
// it: one table of keystrokes with the text and selection they leave, the limits that every construction
// puts back, and the number format of the settings dialogs, under the "C" and the German number format.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "liveplot/dialogs/colorboxlp.h"
#include "liveplot/dialogs/colormapbox.h"
#include "liveplot/dialogs/numericedit.h"
#include "platform/ui/testdriver.h"

namespace {

using platform::ui::DrawRecord;

// Runs the check under the "C" and the German number format (when the machine has it), then puts the
// format back.
template <class Check>
void UnderEachNumberFormat(Check check) {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    if (!std::setlocale(LC_NUMERIC, locale)) continue;
    SCOPED_TRACE(locale);
    check();
  }
  std::setlocale(LC_NUMERIC, previous.c_str());
}

// A solid fill drawn, as rectangle and colour.
struct BandFill {
  CRect rect;
  COLORREF color;
  bool operator==(const BandFill& other) const {
    return rect.left == other.rect.left && rect.top == other.rect.top && rect.right == other.rect.right &&
           rect.bottom == other.rect.bottom && color == other.color;
  }
};
std::ostream& operator<<(std::ostream& out, const BandFill& fill) {
  return out << "{" << fill.rect.left << "," << fill.rect.top << "," << fill.rect.right << "," << fill.rect.bottom
             << " " << std::hex << fill.color << std::dec << "}";
}
std::vector<BandFill> SolidFills(const std::vector<DrawRecord>& records) {
  std::vector<BandFill> fills;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::FillRect && r.brush.style == BS_SOLID) fills.push_back({CRect(r.rect), r.brush.color});
  return fills;
}

class SmallControls : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  CWnd host;
};

TEST_F(SmallControls, ColourSwatchRepaintsItsWholeAreaInTheColourSet) {
  CColorBoxLP box;
  ASSERT_TRUE(box.CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &host, 1));
  EXPECT_EQ(box.GetColor(), RGB(0, 0, 0));
  uitest::PumpMessages();
  uitest::DrawingRecorder recorder(box.m_hWnd);
  box.SetColor(RGB(12, 200, 7));
  EXPECT_EQ(box.GetColor(), RGB(12, 200, 7));
  CRect dirty;
  ASSERT_TRUE(box.GetUpdateRect(&dirty));
  EXPECT_EQ(dirty, CRect(0, 0, 40, 20));
  uitest::PumpMessages();
  const std::vector<BandFill> fills = SolidFills(recorder.Records());
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills.back(), (BandFill{CRect(0, 0, 40, 20), RGB(12, 200, 7)}));
}

TEST_F(SmallControls, ColourMapPaintsOneBandPerColourFirstAtTheLeftOrAtTheBottom) {
  const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  const struct {
    const char* what;
    CRect place;
    BOOL horizontal;
    UINT count;
    std::vector<BandFill> bands;
  } cases[] = {
      {"row", CRect(0, 0, 100, 20), TRUE, 3,
       {{CRect(0, 0, 33, 20), colors[0]}, {CRect(33, 0, 66, 20), colors[1]}, {CRect(66, 0, 100, 20), colors[2]}}},
      {"column", CRect(0, 0, 20, 100), FALSE, 3,
       {{CRect(0, 0, 20, 33), colors[2]}, {CRect(0, 33, 20, 66), colors[1]}, {CRect(0, 66, 20, 100), colors[0]}}},
      {"two in seven", CRect(0, 0, 7, 5), TRUE, 2, {{CRect(0, 0, 3, 5), colors[0]}, {CRect(3, 0, 7, 5), colors[1]}}},
      {"none", CRect(0, 0, 100, 20), TRUE, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CColorMapBox box;
    EXPECT_TRUE(box.IsHorizontal());
    EXPECT_EQ(box.GetColorCount(), 0u);
    ASSERT_TRUE(box.CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, c.place, &host, 2));
    box.SetColors(colors);
    box.SetColorCount(c.count);
    box.SetHorizontal(c.horizontal);
    uitest::PumpMessages();
    uitest::DrawingRecorder recorder(box.m_hWnd);
    box.Invalidate(FALSE);
    uitest::PumpMessages();
    EXPECT_EQ(SolidFills(recorder.Records()), c.bands);
    box.DestroyWindow();
  }
}

// ---- The numeric field ----------------------------------------------------------------------------------

class NumericField : public SmallControls {
 protected:
  void TearDown() override {
    if (edit.GetSafeHwnd()) edit.DestroyWindow();
    SmallControls::TearDown();
  }
  // The field, made and subclassed as a dialog binds it, with the text and the selection.
  void Make(const char* text, int start, int end, bool readOnly = false) {
    if (edit.GetSafeHwnd()) edit.DestroyWindow();
    CEdit plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (readOnly ? ES_READONLY : 0),
                             CRect(5, 5, 200, 25), &host, 100));
    ASSERT_TRUE(edit.SubclassWindow(plain.Detach()));
    edit.SetWindowText(text);
    edit.SetFocus();
    edit.SetSel(start, end);
  }
  // Each character typed as its key.
  void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      const char text[2] = {*k, 0};
      UINT vk = static_cast<UINT>(*k >= 'a' && *k <= 'z' ? *k - 'a' + 'A' : *k);
      if (*k == '.') vk = 0xBE;
      if (*k == '-') vk = 0xBD;
      if (*k == '\b') vk = VK_BACK;
      uitest::TypeKey(edit.m_hWnd, vk, text);
    }
  }
  CString Text() const {
    CString text;
    edit.GetWindowText(text);
    return text;
  }
  std::pair<int, int> Selection() const {
    int start = 0, end = 0;
    edit.GetSel(start, end);
    return {start, end};
  }

  CNumericEdit edit;
};

TEST_F(NumericField, TakesWhatKeepsASignedNumberInItsLimits) {
  const struct {
    const char* text;
    int start, end;
    const char* keys;
    const char* shown;
    int shownStart, shownEnd;
    double minimum = CNumericEdit::kDefaultMinimum, maximum = CNumericEdit::kDefaultMaximum;
    int digits = CNumericEdit::kDefaultMaxDigits;
    bool readOnly = false;
  } cases[] = {
      // Digits: the range, the digit limit and the fifth decimal at the end.
      {"199", 3, 3, "5", "199", 3, 3},
      {"1", 1, 1, "995", "199", 3, 3},
      {"19", 2, 2, "9", "199", 3, 3},
      {"-19", 3, 3, "9", "-199", 4, 4},
      {"-199", 4, 4, "9", "-199", 4, 4},
      {"1.2345", 6, 6, "6", "1.2345", 6, 6},
      {"1.234", 5, 5, "5", "1.2345", 6, 6},
      {".2345", 5, 5, "6", ".23456", 6, 6},
      {"12345678", 8, 8, "9", "12345678", 8, 8, -1e9, 1e9, 8},
      {"1234567.8", 9, 9, "9", "1234567.8", 9, 9, -1e9, 1e9, 8},
      {"1234567", 7, 7, "8", "12345678", 8, 8, -1e9, 1e9, 8},
      // A refused digit keeps the start and the end of a selection that reaches the end, else one
      // character.
      {"0.25", 0, 2, "7", "0.25", 0, 1},
      {"15", 0, 2, "5", "15", 0, 2, 10, 200},
      // The minus sign: once at the front, elsewhere toggling the sign on the same digit.
      {"12", 1, 1, "-", "-12", 2, 2},
      {"-12", 2, 2, "-", "12", 1, 1},
      {"12", 1, 1, "--", "12", 1, 1},
      {"12", 1, 2, "-", "-12", 2, 3},
      {"12", 0, 0, "-", "-12", 1, 1},
      {"-12", 0, 0, "-", "-12", 1, 1},
      {"-12", 0, 3, "-", "-", 1, 1},
      // The decimal point: once; typed again it moves the caret behind the one there is.
      {"3.14", 4, 4, ".", "3.14", 2, 2},
      {"3.14", 1, 2, ".", "3.14", 2, 2},
      {"314", 1, 1, ".", "3.14", 2, 2},
      // Other characters: letters dropped, backspace as in a plain field, nothing in a read-only one.
      {"12", 2, 2, "ax+ ", "12", 2, 2},
      {"12", 2, 2, "\b", "1", 1, 1},
      {"12", 2, 2, "5\b-", "12", 2, 2, -200, 200, 10, true},
  };
  UnderEachNumberFormat([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.start << "-" << c.end << " \"" << c.keys << '"');
      Make(c.text, c.start, c.end, c.readOnly);
      CNumericEdit::SetRange(c.minimum, c.maximum);
      CNumericEdit::SetMaxDigits(c.digits);
      Type(c.keys);
      EXPECT_EQ(Text(), CString(c.shown));
      EXPECT_EQ(Selection(), std::make_pair(c.shownStart, c.shownEnd));
    }
  });
}

TEST_F(NumericField, EveryConstructionPutsTheSharedLimitsBack) {
  Make("199", 3, 3);
  CNumericEdit::SetRange(0, 100000);
  CNumericEdit::SetMaxDigits(3);
  Type("5");
  EXPECT_EQ(Text(), CString("199"));  // four digits
  CNumericEdit::SetMaxDigits(5);
  Type("5");
  EXPECT_EQ(Text(), CString("1995"));
  {
    // Another field, in another dialog: the first one's limits are the defaults again.
    CNumericEdit other;
  }
  edit.SetWindowText("12345678");
  edit.SetSel(8, 8);
  Type("9");
  EXPECT_EQ(Text(), CString("12345678"));  // above 200
  CNumericEdit::SetRange(-1e12, 1e12);
  EXPECT_EQ(Selection(), std::make_pair(8, 8));
  Type("9");
  EXPECT_EQ(Text(), CString("123456789"));
  Type("0");
  EXPECT_EQ(Text(), CString("1234567890"));
  Type("1");
  EXPECT_EQ(Text(), CString("1234567890"));  // an eleventh digit
}

TEST(NumericFormat, ShowsFourDecimalsLessTheTrailingZeros) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"12", "12.0"},        {"0.25", "0.2500"}, {"-1.5", "-1.5000"}, {"2.50", "2.500"}, {"2.500", "2.50"},
      {"3.0000", "3.0"},     {".5", "0.5000"},   {"-200", "-200.0"},  {"1e+06", "1000000.0"},
      {"7.", "7.0000"},      {"", "0.0"},        {"abc", "0.0"},      {"0.00012", "0.0001"},
  };
  UnderEachNumberFormat([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(CNumericEdit::FormatNumber(c.text), CString(c.shown));
    }
  });
}

}  // namespace
