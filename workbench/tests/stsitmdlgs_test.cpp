// The event property dialogs, driven as the user would: the PAP pressure popups with their checks, the
// default event definition and the property viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/editpropertydlg.h"
#include "workbench/processing/papdlgs.h"

namespace {

constexpr char kStsItemDlgsPap[] = "96AE9B24-8B8C-40ff-8A8B-74A704459AE8";

// Gives each test an event named "CPAP:8" with both pressures at 8, and collects assertions
// instead of letting them through. A test that provokes assertions must clear them itself, or
// TearDown fails it.
class EventDialogs : public ::testing::Test {
 protected:
  // The driver's scripts, dialogs and message boxes are shared by all tests of the program, so
  // leftovers of an earlier test are dropped first.
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    // The hook is a plain function pointer, so the lambda can capture nothing and has to write to
    // a static list.
    m_previous = KvtSetAssertHook([](const char* source, LONG, BOOL) {
      s_asserts.emplace_back(source);
      return 0;
    });
    s_asserts.clear();
    // The event's values are stored under these same keys. Note the spelling: "Low Value" has a
    // blank, "HighValue" has none.
    m_group.AddProperty("Name", "PAP kind");
    m_group.AddProperty("Low Value", "Pressure");
    m_group.AddProperty("HighValue", "Pressure");
    m_item.SetPropertyValueAt("Name", "CPAP");
    m_item.SetPropertyValueAt("Low Value", "8");
    m_item.SetPropertyValueAt("HighValue", "8");
  }
  void TearDown() override {
    // The old hook goes back first; the checks below still see what this test collected.
    KvtSetAssertHook(m_previous);
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_TRUE(s_asserts.empty());
  }

  // The texts of the message boxes shown since the last call.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& box : uitest::TakeMessageBoxes()) texts.emplace_back(box.text.GetString());
    return texts;
  }
  std::string Item(const char* key) const { return m_item.GetPropertyValueAt(key); }

  static inline std::vector<std::string> s_asserts;
  KvtAssertHook m_previous = nullptr;
  // Must stay declared before m_item, whose initialiser takes its address; members are built in
  // the order of declaration.
  CStatusGroup m_group{kStsItemDlgsPap, "Pap", "", 3, 0, 1, static_cast<UINT>(-1), "", 0, 7, 1, 0};
  CStatusItem m_item{&m_group, 0, CSDateTime(), 100, CSDateTime(), "", "CPAP:8", "", 0, 1};
  CWnd m_parent;
};

// Pressures go in steps of 0.5 and must stay below 100: 12.3 is refused, 99.5 is taken and 100 is
// too high. Text that is no positive number, such as "1..5" or "12a", has a message of its own.
TEST_F(EventDialogs, CpapValuesAreCheckedBeforeTheyAreStored) {
  const std::string halfValue = KvtLoadString(17100);
  const std::string tooHigh = KvtLoadString(17101);
  const std::string notPositive = KvtLoadString(17102);
  // An empty message marks a case as accepted, so a text missing from the resources would turn a
  // refusal into the opposite expectation.
  ASSERT_FALSE(halfValue.empty());
  const struct {
    const char* typed;
    std::string message;  // empty: accepted
  } cases[] = {
      {"12.3", halfValue}, {"100", tooHigh}, {"1..5", notPositive}, {".", notPositive},
      {"-5", notPositive}, {"12a", notPositive}, {"99.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // An accepted case stores its value and renames the event, so each case starts from 8 again.
    m_item.SetName("CPAP:8");
    m_item.SetPropertyValueAt("Low Value", "8");
    m_item.SetPropertyValueAt("HighValue", "8");
    std::string shown;
    bool accepted = c.message.empty();
    // Registered before DoModal, which returns only when the popup has closed. The captured locals
    // are still alive then, as the script runs inside that call.
    uitest::OnDialog(IDD_CPAP_DLG, [&](uitest::DialogDriver& d) {
      shown = d.Text(IDC_CPAP_VALUE).GetString();
      d.SetText(IDC_CPAP_VALUE, c.typed);
      if (!accepted) uitest::AnswerMessageBox(IDOK);
      d.PressKey(VK_RETURN);
      // After a refusal the popup is still open and has to be cancelled, or DoModal would not
      // return.
      if (!accepted) d.Click(IDCANCEL);
    });
    CCPapDlg dialog(&m_item, 0, &m_parent);
    EXPECT_EQ(dialog.DoModal(), accepted ? IDOK : IDCANCEL);
    EXPECT_EQ(shown, "8");
    if (accepted) {
      EXPECT_TRUE(Boxes().empty());
      // Stored as typed, not as a reformatted number.
      EXPECT_EQ(Item("Low Value"), c.typed);
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
      EXPECT_EQ(Item("Low Value"), "8");
      EXPECT_STREQ(m_item.GetName(), "CPAP:8");
    }
  }
}

TEST_F(EventDialogs, CpapStoresTheValueAndRenamesTheEvent) {
  uitest::OnDialog(IDD_CPAP_DLG, [](uitest::DialogDriver& d) {
    // An empty edit does nothing: the popup stays, without a message.
    d.SetText(IDC_CPAP_VALUE, "");
    d.PressKey(VK_RETURN);
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    d.SetText(IDC_CPAP_VALUE, "12.5");
    d.PressKey(VK_RETURN);
  });
  CCPapDlg dialog(&m_item, 0, &m_parent);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Item("Low Value"), "12.5");
  // CPAP has a single pressure, so one entry fills both values.
  EXPECT_EQ(Item("HighValue"), "12.5");
  EXPECT_STREQ(m_item.GetName(), "CPAP:12.5");
}

TEST_F(EventDialogs, BilevelNeedsTheFirstValueAboveTheSecond) {
  m_item.SetPropertyValueAt("Name", "BILEVEL");
  bool secondFocused = false;
  uitest::OnDialog(IDD_BILEVEL_DLG, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Text(IDC_BILEVEL_FIRST), "8");
    // An empty second value takes the focus, without a message.
    d.SetText(IDC_BILEVEL_FIRST, "10");
    d.SetText(IDC_BILEVEL_SECOND, "");
    d.PressKey(VK_RETURN);
    // Has to be read inside the script, as the control no longer exists after DoModal.
    secondFocused = ::GetFocus() == ::GetDlgItem(d.Handle(), IDC_BILEVEL_SECOND);
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    // Equal values are refused too: the first must be truly greater than the second.
    d.SetText(IDC_BILEVEL_SECOND, "10");
    uitest::AnswerMessageBox(IDOK);
    d.PressKey(VK_RETURN);
    const auto boxes = uitest::TakeMessageBoxes();
    EXPECT_EQ(boxes.size(), 1u);
    // A check that left the script at this point would leave the popup open, so a missing box is
    // only recorded and the script goes on to close it.
    if (!boxes.empty()) {
      EXPECT_STREQ(boxes[0].text, KvtLoadString(17103));
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    }
    d.SetText(IDC_BILEVEL_FIRST, "14");
    d.SetText(IDC_BILEVEL_SECOND, "8");
    d.PressKey(VK_RETURN);
  });
  CBilevelDlg dialog(&m_item, 0, &m_parent);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(secondFocused);
  // The first and higher pressure goes to "Low Value", the second to "HighValue", against what the
  // keys suggest.
  EXPECT_EQ(Item("Low Value"), "14");
  EXPECT_EQ(Item("HighValue"), "8");
  EXPECT_STREQ(m_item.GetName(), "BILEVEL:14,8");
}

// One value is wrong in each case, in either field. "12" with "100" also breaks the order of the
// two, yet the message is the one for the range, so each value is checked before they are
// compared.
TEST_F(EventDialogs, BilevelChecksBothValuesInTurn) {
  const struct {
    const char* first;
    const char* second;
    UINT message;
  } cases[] = {
      {"10.2", "8", 17100}, {"100", "8", 17101}, {"12", "8.3", 17100},
      {"12", "100", 17101}, {"1..5", "1", 17102}, {"12", ".", 17102},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
    uitest::OnDialog(IDD_BILEVEL_DLG, [&](uitest::DialogDriver& d) {
      d.SetText(IDC_BILEVEL_FIRST, c.first);
      d.SetText(IDC_BILEVEL_SECOND, c.second);
      uitest::AnswerMessageBox(IDOK);
      d.PressKey(VK_RETURN);
      // The refused popup stays open; Escape ends it as cancelled.
      d.PressKey(VK_ESCAPE);
    });
    CBilevelDlg dialog(&m_item, 0, &m_parent);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Boxes(), std::vector<std::string>{KvtLoadString(c.message)});
    EXPECT_EQ(Item("Low Value"), "8");
  }
}

// With the read-only flag of 1, valid input closes the popup without a message, but the result is
// IDCANCEL and nothing is stored.
TEST_F(EventDialogs, ReadOnlyPopupsAndThePrivateCloseEndAsCancelled) {
  uitest::OnDialog(IDD_CPAP_DLG, [](uitest::DialogDriver& d) {
    d.SetText(IDC_CPAP_VALUE, "12");
    d.PressKey(VK_RETURN);
  });
  CCPapDlg readOnly(&m_item, 1, &m_parent);
  EXPECT_EQ(readOnly.DoModal(), IDCANCEL);
  uitest::OnDialog(IDD_BILEVEL_DLG, [](uitest::DialogDriver& d) {
    d.SetText(IDC_BILEVEL_FIRST, "12");
    d.SetText(IDC_BILEVEL_SECOND, "6");
    d.Click(IDOK);
  });
  CBilevelDlg readOnlyBilevel(&m_item, 1, &m_parent);
  EXPECT_EQ(readOnlyBilevel.DoModal(), IDCANCEL);
  EXPECT_EQ(Item("Low Value"), "8");

  // Both scripts are queued up front; each waits for the dialog with its id.
  for (UINT id : {IDD_CPAP_DLG, IDD_BILEVEL_DLG})
    uitest::OnDialog(id, [](uitest::DialogDriver& d) { ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0); });
  CCPapDlg cpap(&m_item, 0, &m_parent);
  EXPECT_EQ(cpap.DoModal(), IDCANCEL);
  CBilevelDlg bilevel(&m_item, 0, &m_parent);
  EXPECT_EQ(bilevel.DoModal(), IDCANCEL);
  EXPECT_EQ(Item("Low Value"), "8");
  EXPECT_TRUE(Boxes().empty());
}

// The constructors report by themselves, without DoModal being called. For CDefEventDlg -1 stands
// for a new event, so the third report comes from the null group and the fourth from index 0 in a
// group that was given no default events.
TEST_F(EventDialogs, ANullEventOrGroupIsReported) {
  CCPapDlg cpap(nullptr, 0, &m_parent);
  CBilevelDlg bilevel(nullptr, 0, &m_parent);
  CDefEventDlg definition(nullptr, -1, &m_parent);
  CDefEventDlg badIndex(&m_group, 0, &m_parent);
  EXPECT_EQ(s_asserts, (std::vector<std::string>{"CPAPDLG", "BILEVELDLG", "DefEventDlg", "DefEventDlg"}));
  // These reports were expected; left in the list they would fail TearDown.
  s_asserts.clear();
}

TEST_F(EventDialogs, DefaultEventNamesMustBeGivenAndUnique) {
  CStatusGroup group("AAAAAAAA-1796-405F-8D4A-BAFC8E385163", "Husten", "", 3, 0, 1, static_cast<UINT>(-1), "",
                     0x00FF00, 1, 1, 1);
  group.AddDefaultEvent("Leicht", 0x11);
  group.AddDefaultEvent("Stark", 0x22);
  const std::string missing = KvtLoadString(17104);
  const std::string twice = KvtLoadString(17105);

  // A new event: empty, in the group colour; an empty name and another event's name in other case are
  // refused; a colour chosen through the colour dialog is taken.
  COLORREF shownColor = 0;
  uitest::OnDialog(IDD_DEFEVENT_DLG, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Standard Ereignisdefinition");
    EXPECT_STREQ(d.Text(IDC_DEFEVENT_NAME), "");
    // OK is clicked three times: with no name, with "stark", which differs from "Stark" only in
    // case, and with "Mittel". The first two each need an answer waiting for their message box.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    d.SetText(IDC_DEFEVENT_NAME, "stark");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    // The colour dialog opens from within this script, so its own script is registered here, just
    // before the click. The colour it is asked with must be the group's, 0x00FF00.
    uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colors) {
      shownColor = colors.Asked().color;
      colors.AnswerColor(0x0000FF);
    });
    d.Click(IDC_DEFEVENT_CHANGE);
    d.SetText(IDC_DEFEVENT_NAME, "Mittel");
    d.Click(IDOK);
  });
  CDefEventDlg added(&group, -1, &m_parent);
  EXPECT_EQ(added.DoModal(), IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{missing, twice}));
  EXPECT_EQ(shownColor, 0x00FF00u);
  EXPECT_STREQ(added.GetName(), "Mittel");
  EXPECT_EQ(added.GetColor(), 0x0000FFu);
  // The dialog never changes the group.
  EXPECT_EQ(group.GetNumDefaultEventNames(), 2);

  // An existing event keeps its own name, in another case too.
  uitest::OnDialog(IDD_DEFEVENT_DLG, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Text(IDC_DEFEVENT_NAME), "Stark");
    d.SetText(IDC_DEFEVENT_NAME, "STARK");
    d.Click(IDOK);
  });
  // Index 1 is "Stark". The comparison has to leave out the event being edited, or "STARK" would
  // be refused as taken. The colour was not touched and stays 0x22.
  CDefEventDlg edited(&group, 1, &m_parent);
  EXPECT_EQ(edited.DoModal(), IDOK);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_STREQ(edited.GetName(), "STARK");
  EXPECT_EQ(edited.GetColor(), 0x22u);
}

TEST_F(EventDialogs, PropertyViewerReturnsWhatItShowed) {
  std::string key, value, caption;
  uitest::OnDialog(IDD_EDIT_PROPERTY_DLG, [&](uitest::DialogDriver& d) {
    caption = d.Caption().GetString();
    key = d.Text(IDC_PROPERTY_KEY).GetString();
    value = d.Text(IDC_PROPERTY_VALUE).GetString();
    d.Click(IDOK);
  });
  // The line break must come through unchanged, both in the edit control and in what GetValue
  // returns after OK.
  CEditPropertyDlg dialog("Ort", "Station B2\r\nBett 4", 1, &m_parent);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(caption, "Eingenschaften einsehen");
  EXPECT_EQ(key, "Ort");
  EXPECT_EQ(value, "Station B2\r\nBett 4");
  EXPECT_STREQ(dialog.GetKey(), "Ort");
  EXPECT_STREQ(dialog.GetValue(), "Station B2\r\nBett 4");
}

}  // namespace
