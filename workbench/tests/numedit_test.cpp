// The numeric edit through typed keys (its filtering, range answers and caret) and the date-time control's
// formats, range and conversions, both on controls of a window of the test's own.
#include "workbench/framework/numedit.h"

#include <cfloat>
#include <string>
#include <vector>

#include "dialogtest.h"
#include "prompter/kvmsgbox.h"

namespace {

// Drives real edit and date-time controls, placed on a popup window that SetUp creates and
// TearDown destroys. For the edit, a test calls MakeEdit, usually sets a range, sends keys through
// Type or TypeKey, and then reads the result with Text and Caret. Refused input is judged by the
// shared record of beeps, which TakeBeeps returns and empties, so each check covers what has
// sounded since the previous call.
class NumEditTest : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    // Drops beeps left from earlier work, so that the counts in the test start at zero.
    uitest::TakeBeeps();
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
  }
  void TearDown() override {
    // A test may make either control or none, hence the handle checks. The children go before
    // their host, while the members are still attached to them.
    if (m_edit.GetSafeHwnd()) m_edit.DestroyWindow();
    if (m_picker.GetSafeHwnd()) m_picker.DestroyWindow();
    m_host.DestroyWindow();
    uitest::PumpMessages();
    wbtest::DialogTest::TearDown();
  }
  // The edit, made and then subclassed as a dialog binds it, with the text and the caret at its end.
  void MakeEdit(int digits, const char* text) {
    m_edit.SetFixDigits(digits);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 5, 200, 25), &m_host, 100));
    // Detach takes the handle away from the local CEdit, whose destructor would otherwise destroy
    // the window when this function ends.
    ASSERT_TRUE(m_edit.SubclassWindow(edit.Detach()));
    m_edit.SetWindowText(text);
    m_edit.SetFocus();
    const int end = static_cast<int>(std::string(text).size());
    m_edit.SetSel(end, end);
  }
  // A digit's character code is also its virtual key code ('5' is 0x35 in both), but the point and
  // the signs need the OEM key codes.
  void Type(char ch) {
    const char text[2] = {ch, 0};
    UINT vk = static_cast<UINT>(ch);
    if (ch == '.') vk = 0xBE;
    if (ch == '-') vk = 0xBD;
    if (ch == '+') vk = 0xBB;
    uitest::TypeKey(m_edit.m_hWnd, vk, text);
  }
  CString Text() const {
    CString text;
    m_edit.GetWindowText(text);
    return text;
  }
  static CString Shown(const CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return text;
  }
  // Expects an empty selection, since start and end differ when text is selected and there is then
  // no single caret position.
  int Caret() const {
    int start = 0, end = 0;
    m_edit.GetSel(start, end);
    EXPECT_EQ(start, end);
    return end;
  }

  CWnd m_host;
  CNumEdit m_edit;
  CSDateTimeCtrl m_picker;
};

TEST_F(NumEditTest, StartsWithTheWidestRangeOfItsDigits) {
  double low = 0, high = 0;
  // Neither edit has a window here: the range follows from the digits alone, 32-bit integer limits
  // for 0 and the full double range for the default 2.
  CNumEdit whole(0);
  whole.GetRange(low, high);
  EXPECT_EQ(low, -2147483648.0);
  EXPECT_EQ(high, 2147483647.0);
  CNumEdit decimals;
  EXPECT_EQ(decimals.GetFixDigits(), 2);
  decimals.GetRange(low, high);
  EXPECT_EQ(low, -DBL_MAX);
  EXPECT_EQ(high, DBL_MAX);
}

TEST_F(NumEditTest, DigitsKeepTheFixedDecimalsAndTheRange) {
  struct Case {
    const char* name;
    int digits;
    double low, high;
    const char* text;
    // The keys are sent one by one, and beeps is the total over all of them. A decimal too many is
    // dropped silently ("12.345" stays "12.34"), while 15 against a limit of 10 is refused with a
    // beep.
    std::string typed;
    const char* result;
    size_t beeps;
  } const cases[] = {
      {"a third decimal is cut", 2, -DBL_MAX, DBL_MAX, "12.34", "5", "12.34", 0},
      {"15 leaves the range", 0, 0, 10, "1", "5", "1", 1},
      {"a leading zero goes", 0, 0, 100, "0", "7", "7", 0},
      {"a digit is shown with the decimals", 2, 0, 100, "", "3", "3.00", 0},
      {"a point in a whole number, then a decimal", 2, 0, 100, "12", ".5", "12.50", 0},
      {"no point without decimals", 0, -10, 10, "4", ".", "4", 1},
      {"a second point", 2, 0, 100, "1.2", ".", "1.2", 1},
      {"a letter", 2, 0, 100, "1", "a", "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEdit(c.digits, c.text);
    // Null message and caption make the edit answer a refused key with a beep instead of a message
    // box.
    m_edit.SetRange(c.low, c.high, nullptr, nullptr);
    for (char ch : c.typed) Type(ch);
    EXPECT_EQ(Text(), CString(c.result));
    EXPECT_EQ(uitest::TakeBeeps().size(), c.beeps);
    // The next case subclasses a new window with the same m_edit, which must not be attached to
    // one at that point.
    m_edit.DestroyWindow();
  }
}

TEST_F(NumEditTest, SignsChangeTheValueOutsideTheRangeToo) {
  MakeEdit(2, "2.50");
  m_edit.SetRange(0, 10, nullptr, nullptr);
  Type('-');
  EXPECT_EQ(Text(), CString("-2.50"));
  // The caret started at 4, the end of "2.50", and now stands just behind the new sign.
  EXPECT_EQ(Caret(), 1);
  Type('+');
  EXPECT_EQ(Text(), CString("2.50"));
  // A minus on zero makes the next digits negative.
  m_edit.DestroyWindow();
  MakeEdit(0, "0");
  m_edit.SetRange(-100, 100, nullptr, nullptr);
  Type('-');
  EXPECT_EQ(Text(), CString("-0"));
  // Puts the caret behind the zero, so the 4 makes "-04", from which the leading zero is dropped
  // and the sign kept.
  m_edit.SetSel(2, 2);
  Type('4');
  EXPECT_EQ(Text(), CString("-4"));
  EXPECT_DOUBLE_EQ(m_edit.GetValue(), -4.0);
  // Covers both halves of the test, so -2.50 was accepted silently although the range began at 0.
  EXPECT_TRUE(uitest::TakeBeeps().empty());
}

TEST_F(NumEditTest, BackspaceAndDeleteKeepTheRange) {
  MakeEdit(0, "7");
  m_edit.SetRange(5, 10, nullptr, nullptr);
  uitest::TypeKey(m_edit.m_hWnd, VK_BACK, "\b");
  // Removing the only digit leaves no number, and the edit shows the low limit 5 with one beep.
  EXPECT_EQ(Text(), CString("5"));
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{0});

  m_edit.SetRange(0, 100, nullptr, nullptr);
  m_edit.SetWindowText("45");
  m_edit.SetSel(2, 2);
  uitest::TypeKey(m_edit.m_hWnd, VK_BACK, "\b");
  EXPECT_EQ(Text(), CString("4"));
  EXPECT_EQ(Caret(), 1);

  // Delete that leaves the range puts the text and the selection back.
  m_edit.SetRange(10, 100, nullptr, nullptr);
  m_edit.SetWindowText("25");
  // Deleting the selected 2 would leave 5, below the limit of 10.
  m_edit.SetSel(0, 1);
  uitest::TypeKey(m_edit.m_hWnd, VK_DELETE);
  EXPECT_EQ(Text(), CString("25"));
  int start = 0, end = 0;
  m_edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{0});
  // Within the range the new text stays, reformatted.
  m_edit.SetWindowText("125");
  m_edit.SetSel(0, 1);
  uitest::TypeKey(m_edit.m_hWnd, VK_DELETE);
  EXPECT_EQ(Text(), CString("25"));
  EXPECT_TRUE(uitest::TakeBeeps().empty());
}

TEST_F(NumEditTest, ARangeMessageTakesThePlaceOfTheBeep) {
  MakeEdit(0, "1");
  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // of "erhalb" is one.
  char message[] = "Wert au\xDF" "erhalb des Bereichs";
  char caption[] = "Eingabe";
  m_edit.SetRange(0, 10, message, caption);
  CString shown;
  // Registered before the key is typed, because the box opens and is answered while Type is still
  // running.
  uitest::OnDialogCaption("Eingabe", [&](uitest::DialogDriver& d) {
    shown = d.Text(101);
    d.Click(KVID_OK);
  });
  Type('5');
  EXPECT_EQ(shown, CString(message));
  // The box sounds its stop icon (style 16); the edit itself does not beep.
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{0x10});
  EXPECT_EQ(Text(), CString("1"));
}

TEST_F(NumEditTest, TheDateTimeControlShowsItsFormatsAndConverts) {
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(5, 30, 200, 50), &m_host, 101));
  // As in MakeEdit, the handle moves from the local control to the member, which TearDown
  // destroys.
  ASSERT_TRUE(m_picker.SubclassWindow(picker.Detach()));
  // The range: nothing before 1800 nor after 2999-01-01.
  SYSTEMTIME range[2]{};
  // The returned flags tell which entries hold a limit: GDTR_MIN for range[0], GDTR_MAX for
  // range[1].
  const DWORD flags = static_cast<DWORD>(m_picker.SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
  EXPECT_EQ(flags, static_cast<DWORD>(GDTR_MIN | GDTR_MAX));
  EXPECT_EQ(range[0].wYear, 1800);
  EXPECT_EQ(range[1].wYear, 2999);
  EXPECT_EQ(range[1].wMonth, 1);
  EXPECT_EQ(range[1].wDay, 1);
  m_picker.SetStdDateTime(CSDateTime(2024, 5, 17, 13, 4, 59, 250));
  EXPECT_EQ(Shown(m_picker), CString("2024/05/17"));
  m_picker.ShowDateTime();
  EXPECT_EQ(Shown(m_picker), CString("2024/05/17 13:04:59 PM"));
  // The 250 milliseconds set above do not come back, but the seconds do.
  EXPECT_TRUE(m_picker.GetStdDateTime() == CSDateTime(2024, 5, 17, 13, 4, 59, 0));

  // SetStdTime puts the OLE zero date into the picker; GetStdTime keeps the held date.
  m_picker.SetStdTime(CSDateTime(2030, 1, 2, 8, 30, 0, 0));
  SYSTEMTIME shown{};
  m_picker.GetTime(&shown);
  EXPECT_EQ(shown.wYear, 1899);
  EXPECT_EQ(shown.wMonth, 12);
  EXPECT_EQ(shown.wDay, 30);
  m_picker.ShowTime();
  EXPECT_EQ(Shown(m_picker), CString("08:30:00 AM"));
  // The third field is the day of the week, 6 for Saturday, and 30 is the day of the month.
  const SYSTEMTIME later{1899, 12, 6, 30, 21, 15, 7, 0};
  m_picker.SetTime(&later);
  // The date 2030-01-02 comes from the SetStdTime call, the time 21:15:07 from the picker, whose
  // own date of 1899 is ignored.
  EXPECT_TRUE(m_picker.GetStdTime() == CSDateTime(2030, 1, 2, 21, 15, 7, 0));
  // GetStdDate takes the picker's date and keeps the held time of day.
  m_picker.SetStdDate(CSDateTime(2025, 7, 8, 10, 0, 0, 0));
  EXPECT_TRUE(m_picker.GetStdDate() == CSDateTime(2025, 7, 8, 10, 0, 0, 0));

  // The change notification answers 0.
  NMDATETIMECHANGE change{{m_picker.m_hWnd, 101, DTN_DATETIMECHANGE}, GDT_VALID, later};
  // Sent to the parent, as a real control does; MFC reflects it to the control named by the handle
  // in the header.
  EXPECT_EQ(m_host.SendMessage(WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&change)), 0);
}

}  // namespace
