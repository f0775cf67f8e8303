/*
 * Exercises the date-time picker and the tool tip wrapper as children of a popup Form. The form's
 * handler writes the dates announced by the control with id 5 to a shared list, which SetUp
 * empties, so a test can tell the user's changes from the program's. Tool tips are checked on the
 * toolkit widget behind the tool's window as well as through the wrapper's own calls.
 */
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/controlextra.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_changes;

class Form : public CWnd {
 public:
  afx_msg void OnDateChange(NMHDR* hdr, LRESULT*) {
    auto* change = reinterpret_cast<NMDATETIMECHANGE*>(hdr);
    // The numbers are written without leading zeros, so 15 February 2026 reads "2026-2-15".
    g_changes.push_back(std::to_string(change->st.wYear) + "-" + std::to_string(change->st.wMonth) + "-" +
                        std::to_string(change->st.wDay));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Form, CWnd)
  ON_NOTIFY(DTN_DATETIMECHANGE, 5, OnDateChange)
END_MESSAGE_MAP()

class ExtraControlTest : public UiTest {
 protected:
  void SetUp() override {
    g_changes.clear();
    ASSERT_TRUE(form.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
  }
  Form form;
};

TEST_F(ExtraControlTest, DateTimePickerKeepsTheDateAndAnnouncesTheUsersChanges) {
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN, CRect(0, 0, 120, 22), &form, 5));
  // The third field is the day of the week. It is given as 0, yet GetTime must return 6, so the
  // picker works it out from the date.
  const SYSTEMTIME night{2026, 2, 0, 28, 23, 59, 30, 0};
  ASSERT_TRUE(picker.SetTime(&night));
  SYSTEMTIME back{};
  EXPECT_EQ(picker.GetTime(&back), DWORD(GDT_VALID));
  EXPECT_EQ(back.wDay, 28);
  EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
  EXPECT_EQ(back.wHour, 23);
  EXPECT_TRUE(g_changes.empty());
  // 30 February does not exist, so SetTime has to fail.
  const SYSTEMTIME bad{2026, 2, 0, 30, 0, 0, 0, 0};
  EXPECT_FALSE(picker.SetTime(&bad));
  // The user steps the day up in the first field (day of dd.MM.yyyy): the parent hears the new date.
  const SYSTEMTIME mid{2026, 2, 0, 14, 8, 0, 0, 0};
  ASSERT_TRUE(picker.SetTime(&mid));
  picker.SetFocus();
  uitest::TypeKey(picker, VK_UP);
  EXPECT_EQ(g_changes, std::vector<std::string>{"2026-2-15"});
}

TEST_F(ExtraControlTest, DateTimePickerTakesOleDatesAndShowsItsFormat) {
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 22), &form, 6));
  const COleDateTime low(1800, 1, 1, 0, 0, 0), high(2999, 1, 1, 0, 0, 0);
  ASSERT_TRUE(picker.SetRange(&low, &high));
  SYSTEMTIME range[2]{};
  // The result says which ends are set, while the array receives the minimum at index 0 and the
  // maximum at index 1.
  EXPECT_EQ(picker.SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)), GDTR_MIN | GDTR_MAX);
  EXPECT_EQ(range[0].wYear, 1800);
  EXPECT_EQ(range[1].wYear, 2999);
  // The OLE zero date lies inside the range.
  ASSERT_TRUE(picker.SetTime(COleDateTime(1899, 12, 30, 7, 5, 9)));
  // Text between single quotes in the format is literal, here the slashes.
  picker.SetFormat("yyyy'/'MM'/'dd HH:mm:ss");
  CString shown;
  picker.GetWindowText(shown);
  EXPECT_EQ(shown, CString("1899/12/30 07:05:09"));
  EXPECT_EQ(picker.GetWindowTextLength(), shown.GetLength());
  COleDateTime back;
  ASSERT_TRUE(picker.GetTime(back));
  EXPECT_EQ(back.GetYear(), 1899);
  EXPECT_EQ(back.GetSecond(), 9);
  // A date that is not valid sets no time: the picker keeps the one it holds.
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_TRUE(picker.SetTime(invalid));
  ASSERT_TRUE(picker.GetTime(back));
  EXPECT_EQ(back.GetHour(), 7);
  // A range end that is not valid leaves that end open as it was.
  const COleDateTime later(2100, 6, 1, 0, 0, 0);
  ASSERT_TRUE(picker.SetRange(&invalid, &later));
  picker.SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range));
  EXPECT_EQ(range[0].wYear, 1800);
  EXPECT_EQ(range[1].wYear, 2100);
}

TEST_F(ExtraControlTest, ToolTipsShowOverTheirToolsWhileActive) {
  CWnd tool;
  ASSERT_TRUE(tool.Create("BUTTON", "?", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &form, 7));
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&form));
  // The literal is split because a hex escape takes in every hex digit that follows it; unsplit,
  // both letters f of "ffnen" would become part of the escape.
  ASSERT_TRUE(tips.AddTool(&tool, "Hilfe \xF6" "ffnen"));
  QWidget* widget = platform::ui::WidgetOf(tool.m_hWnd);
  EXPECT_EQ(widget->toolTip(), QString::fromLatin1("Hilfe \xF6" "ffnen"));
  CString text;
  tips.GetText(text, &tool);
  EXPECT_STREQ(text, "Hilfe \xF6" "ffnen");
  // Deactivating empties the widget's tip but keeps the tool registered, so the text updated in
  // the meantime appears on reactivation.
  tips.Activate(FALSE);
  EXPECT_TRUE(widget->toolTip().isEmpty());
  tips.UpdateTipText("Neu", &tool);
  tips.Activate(TRUE);
  EXPECT_EQ(widget->toolTip(), QString::fromLatin1("Neu"));
  EXPECT_EQ(tips.GetToolCount(), 1);
  tips.DelTool(&tool);
  EXPECT_EQ(tips.GetToolCount(), 0);
  EXPECT_TRUE(widget->toolTip().isEmpty());
}

}  // namespace
