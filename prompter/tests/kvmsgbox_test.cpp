/*
 * Checks the message box at two levels. The layout tests call CKvMsgBox::Layout with FixedMetrics,
 * so rectangles and dialog units follow from plain arithmetic instead of the display's font. The
 * KvMsgBoxTest cases register a callback for a caption and then call KvMsgBox; the callback runs
 * while the box is open, reads its controls and must close it by a button or Escape before the
 * call can return. Callbacks registered for the same caption serve successive boxes in order,
 * which the Details tests rely on.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "bedrock/sysstatus.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "prompter/kvmsgboxbuilder.h"
#include "testsupport/tempfolder.h"

namespace {

using prompter::CKvMsgBox;
using prompter::CKvMsgBoxItem;
using prompter::MsgBoxMetrics;

// A display where every character is 6 pixels wide and a line 13 pixels high; a 1920 x 1080 screen,
// 32-pixel icons and base units 8 x 16.
MsgBoxMetrics FixedMetrics() {
  MsgBoxMetrics m;
  m.screenWidth = 1920;
  m.screenHeight = 1080;
  m.iconWidth = 32;
  m.iconHeight = 32;
  m.baseUnitX = 8;
  m.baseUnitY = 16;
  m.measureWrapped = [](const char* text, int width, int) {
    const int total = static_cast<int>(std::strlen(text)) * 6;
    // Rounds up to whole lines: 400 characters are 2,400 pixels, and (2400 + 959) / 960 gives 3
    // lines in a width of 960. Empty text still counts as one line.
    const int lines = total == 0 ? 1 : (total + width - 1) / width;
    return SIZE{total < width ? total : width, lines * 13};
  };
  m.measureLine = [](const char* text) { return static_cast<int>(std::strlen(text)) * 6; };
  return m;
}

// Collects the button ids in item order, which is also their order on the row, and reports the
// default button through defaultId. It stays 0 when no button is the default, and a second default
// fails the test.
std::vector<WORD> ButtonIds(const CKvMsgBox& box, WORD* defaultId) {
  std::vector<WORD> ids;
  *defaultId = 0;
  for (const auto& item : box.Items()) {
    if (item->m_kind != prompter::kButton) continue;
    ids.push_back(item->m_id);
    if (item->m_default) {
      EXPECT_EQ(*defaultId, 0) << "two default buttons";
      *defaultId = item->m_id;
    }
  }
  return ids;
}

void ExpectRect(const RECT& r, int left, int top, int right, int bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

TEST(KvMsgBoxLayout, ButtonSetsOrderAndDefault) {
  // The default-button bits count in steps of 0x100 over the finished row, added buttons included:
  // 0x400 picks index 4, the fifth button. Types 6 and 7 get a lone OK. Cancel carries the
  // platform's IDCANCEL in the Yes/No/Cancel set but KVID_CANCEL in the OK and Retry sets.
  struct Case {
    unsigned int flags;
    std::vector<WORD> ids;
    WORD defaultId;
  } cases[] = {
      {MB_OK, {KVID_OK}, KVID_OK},
      {MB_OKCANCEL, {KVID_OK, KVID_CANCEL}, KVID_OK},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {KVID_ABORT, KVID_RETRY, KVID_IGNORE}, KVID_IGNORE},
      {MB_YESNOCANCEL | KVMB_YESTOALL | KVMB_NOTOALL | 0x400,
       {KVID_YES, KVID_YESTOALL, KVID_NO, KVID_NOTOALL, IDCANCEL},
       IDCANCEL},
      {MB_YESNO | KVMB_NOTOALL | MB_DEFBUTTON2, {KVID_YES, KVID_NO, KVID_NOTOALL}, KVID_NO},
      {MB_RETRYCANCEL, {KVID_RETRY, KVID_CANCEL}, KVID_RETRY},
      {KVMB_CONTINUEABORT | MB_DEFBUTTON2, {KVID_CONTINUE, KVID_ABORT}, KVID_ABORT},
      {6, {KVID_OK}, KVID_OK},
      {7, {KVID_OK}, KVID_OK},
      {MB_OK | KVMB_YESTOALL | KVMB_NOTOALL, {KVID_OK}, KVID_OK},  // only Yes/No sets take them
      {MB_OKCANCEL | KVMB_DETAILS | KVMB_HELP | MB_DEFBUTTON3, {KVID_OK, KVID_CANCEL, KVID_DETAILS, KVID_HELP},
       KVID_DETAILS},
      {MB_OK | MB_DEFBUTTON2, {KVID_OK}, 0},  // no second button: none is the default
  };
  // One builder serves all the cases, so each Layout must replace the previous items; leftovers
  // would lengthen the id lists compared below.
  CKvMsgBox box;
  box.LoadTexts(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    box.Layout("Text", c.flags, nullptr, nullptr, FixedMetrics());
    WORD defaultId = 0;
    EXPECT_EQ(ButtonIds(box, &defaultId), c.ids);
    EXPECT_EQ(defaultId, c.defaultId);
    // Buttons are 82 wide, 88 apart, on one row, centred in the box.
    const auto& items = box.Items();
    std::vector<RECT> rects;
    for (const auto& item : items)
      if (item->m_kind == prompter::kButton) rects.push_back(item->m_rect);
    // Turns dialog units back into pixels, 2 per unit with a base unit of 8. For two buttons in a
    // 186-pixel box the row starts at (186 - 176 + 7) / 2 = 8; the 88-pixel pitch includes a gap
    // of 6 after each button.
    const int width = box.m_cx * 8 / 4;
    EXPECT_EQ(rects.front().left, (width - static_cast<int>(rects.size()) * 88 + 7) / 2);
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].right - rects[i].left, 82);
      EXPECT_EQ(rects[i].left, rects.front().left + static_cast<int>(i) * 88);
      EXPECT_EQ(rects[i].top, rects.front().top);
    }
  }
}

TEST(KvMsgBoxLayout, QuestionWithIconAndAskAgainBox) {
  CKvMsgBox box;
  box.LoadTexts(nullptr);
  // The flags combine KVMB_ASKAGAIN, system-modal, second button as default, the exclamation icon
  // and Yes/No. With an icon present, the icon takes id 100 and the text 101.
  box.Layout("Hello", 0x1001134, nullptr, nullptr, FixedMetrics());
  const CKvMsgBoxItem* icon = box.Find(100);
  const CKvMsgBoxItem* text = box.Find(101);
  const CKvMsgBoxItem* check = box.Find(KVID_ASKAGAIN);
  ASSERT_TRUE(icon && text && check);
  EXPECT_EQ(icon->m_kind, prompter::kIcon);
  EXPECT_EQ(icon->m_iconId, 32515);
  ExpectRect(icon->m_rect, 8, 8, 42, 42);
  // The one-line text beside the icon, centred on it.
  ExpectRect(text->m_rect, 50, 12, 88, 40);
  ExpectRect(box.Find(KVID_YES)->m_rect, 8, 50, 90, 73);
  ExpectRect(box.Find(KVID_NO)->m_rect, 96, 50, 178, 73);
  EXPECT_EQ(check->m_kind, prompter::kCheckBox);
  EXPECT_STREQ(check->m_text, "Do not ask me again");
  // The width is the text plus 26: 19 characters make 114, so the box runs from 17 to 17 + 140 =
  // 157. It starts 8 pixels below the buttons.
  ExpectRect(check->m_rect, 17, 81, 157, 97);
  // The button row sets the width here: No ends at 178, and a margin of 8 makes 186 pixels or 93
  // units. The height, 105 pixels, is cut from 52.5 to 52 units.
  EXPECT_EQ(box.m_cx, 186 * 4 / 8);
  EXPECT_EQ(box.m_cy, (97 + 8) * 8 / 16);
  EXPECT_TRUE(box.m_style & 0x2);  // system-modal
  EXPECT_EQ(box.Find(KVID_SHOWAGAIN), nullptr);
}

TEST(KvMsgBoxLayout, SizesFollowTheTextPaneAndCheckBoxes) {
  const std::string longText(400, 'w');
  const std::string hugeText(1500, 'w');
  // Each text rectangle is the measured size plus 8 across and 13 down: three lines are 39 high,
  // so the long text ends at 8 + 52 = 60. The huge text shows that measuring precedes the cut:
  // 1,500 characters need ten lines, whereas the 1,023 kept would need only seven.
  struct Case {
    const char* name;
    const std::string text;
    unsigned int flags;
    const char* checkText;
    RECT textRect;
    short cx, cy;
  } cases[] = {
      // Wrapped at half the screen: 2,400 pixels make three lines of 960.
      {"long text", longText, MB_OK, nullptr, {8, 8, 976, 60}, 976 * 4 / 8, (91 + 8) * 8 / 16},
      // Measured whole although the control keeps 1,023 bytes: ten lines.
      {"huge text", hugeText, MB_OK, nullptr, {8, 8, 976, 151}, 976 * 4 / 8, (182 + 8) * 8 / 16},
      // The pane makes the box at least 400 wide and adds 216 below the text.
      {"details", "Hi", MB_OKCANCEL | KVMB_SHOWDETAILS, nullptr, {8, 8, 28, 34}, 400 * 4 / 8, (281 + 8) * 8 / 16},
      // The caller's box below the show-again box; the wider of the two sets the width.
      {"two boxes", "Hi", MB_OK | KVMB_SHOWAGAIN, "Mine", {8, 8, 28, 34}, (223 + 8) * 4 / 8, (113 + 8) * 8 / 16},
  };
  CKvMsgBox box;
  box.LoadTexts(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.Layout(c.text.c_str(), c.flags, nullptr, c.checkText, FixedMetrics());
    // Without an icon the numbering starts at the text, so it is 100 here and a details pane is
    // 101.
    const CKvMsgBoxItem* text = box.Find(100);
    ASSERT_TRUE(text);
    ExpectRect(text->m_rect, c.textRect.left, c.textRect.top, c.textRect.right, c.textRect.bottom);
    EXPECT_EQ(std::strlen(text->m_text), std::min<size_t>(c.text.size(), 1023));
    EXPECT_EQ(box.m_cx, c.cx);
    EXPECT_EQ(box.m_cy, c.cy);
  }
  // The last case's check boxes.
  ExpectRect(box.Find(KVID_SHOWAGAIN)->m_rect, 17, 73, 17 + 30 * 6 + 26, 89);
  ExpectRect(box.Find(KVID_USERCHECK)->m_rect, 17, 97, 17 + 4 * 6 + 26, 113);
  // The details case's pane.
  box.Layout("Hi", MB_OKCANCEL | KVMB_SHOWDETAILS, nullptr, nullptr, FixedMetrics());
  const CKvMsgBoxItem* pane = box.Find(101);
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->m_kind, prompter::kDetailsPane);
  // Layout was given no filler, yet the pane must have one: the default that lists the status
  // stack.
  EXPECT_NE(pane->m_filler, nullptr);
  ExpectRect(pane->m_rect, 8, 42, 392, 242);
  // The pane ends at 242 and the buttons follow 16 below it. Two buttons in 400 pixels start at
  // 231 / 2 = 115.
  ExpectRect(box.Find(KVID_OK)->m_rect, (400 - 176 + 7) / 2, 258, (400 - 176 + 7) / 2 + 82, 281);
}

TEST(KvMsgBoxLayout, MissingStringsFallBackToEnglish) {
  // The order matters because one box is reloaded: after Prompter's French texts, an instance
  // without these strings must bring back the English ones, not leave the French in place.
  struct Case {
    HINSTANCE instance;
    const char* cancel;
    const char* details;
    const char* yesToAll;
  } cases[] = {
      {PrompterGetInstance(), "Annuler", "D\xE9tails", "Oui (tout)"},
      {BedrockGetInstance(), "Cancel", "Details", "Yes to &All"},
      {nullptr, "Cancel", "Details", "Yes to &All"},
  };
  CKvMsgBox box;
  for (const Case& c : cases) {
    box.LoadTexts(c.instance);
    EXPECT_STREQ(box.Text(prompter::kTextCancel), c.cancel);
    EXPECT_STREQ(box.Text(prompter::kTextDetails), c.details);
    EXPECT_STREQ(box.Text(prompter::kTextYesToAll), c.yesToAll);
  }
}

class KvMsgBoxTest : public ::testing::Test {
 protected:
  // Discards beeps and unexpected dialogs recorded earlier, so that the checks in this test and in
  // TearDown count only its own.
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeBeeps();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override { EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty()); }
};

TEST_F(KvMsgBoxTest, YesWithTheAskAgainBoxChecked) {
  // Set inside the callback, whose expectations would otherwise go unchecked without notice if no
  // box with this caption opened.
  bool seen = false;
  uitest::OnDialogCaption("Archiv", [&](uitest::DialogDriver& d) {
    seen = true;
    EXPECT_EQ(d.Text(101), "Alte Aufnahmen l\xF6schen?");
    EXPECT_EQ(d.Text(KVID_YES), "Oui");
    EXPECT_EQ(d.Text(KVID_ASKAGAIN), "Ne plus demander");
    EXPECT_EQ(::GetDlgItem(d.Handle(), KVID_NO), ::GetFocus());  // the default button
    for (int id : {101, KVID_YES, KVID_ASKAGAIN})
      EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), id), WM_GETFONT, 0, 0),
                reinterpret_cast<LRESULT>(prompter::Builder().Font()));
    d.Click(KVID_ASKAGAIN);
    d.Click(KVID_YES);
  });
  const int result = KvMsgBox(nullptr, "Alte Aufnahmen l\xF6schen?", "Archiv", 0x1001134);
  EXPECT_TRUE(seen);
  // The result is 0xF805 | 0xF880 = 0xF885. Both masks keep the common 0xF800 part, so masking
  // with KVID_CHECKMASK gives 0xF800, not 0, when no check box is set; compare with an id rather
  // than testing for zero.
  EXPECT_EQ(result, KVID_YES | KVID_ASKAGAIN);
  EXPECT_EQ(result & KVID_BUTTONMASK, KVID_YES);
  EXPECT_EQ(result & KVID_CHECKMASK, KVID_ASKAGAIN);
  // Exactly one beep, whose type is the icon part of the flags, 0x30.
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{0x30});
}

TEST_F(KvMsgBoxTest, ResultsOfKeysButtonsAndCheckBoxes) {
  // Cancelling by Escape or by the Yes/No/Cancel set's IDCANCEL button yields a bare KVID_CANCEL,
  // even with a check box ticked. Other buttons add the bits of the ticked boxes. Help does not
  // end the loop, so its case needs a second click.
  struct Case {
    const char* name;
    unsigned int flags;
    const char* checkText;
    std::vector<int> clicks;  // the last one closes the box unless escape is set
    bool escape;
    int result;
  } cases[] = {
      {"escape drops the check bits", MB_YESNOCANCEL | KVMB_ASKAGAIN, nullptr, {KVID_ASKAGAIN}, true, KVID_CANCEL},
      {"cancel button of the set", MB_YESNOCANCEL | KVMB_ASKAGAIN, nullptr, {KVID_ASKAGAIN, IDCANCEL}, false,
       KVID_CANCEL},
      {"caller's box", MB_YESNO | KVMB_SHOWAGAIN, "F\xFCr alle Kan\xE4le", {KVID_USERCHECK, KVID_NO}, false,
       KVID_NO | KVID_USERCHECK},
      {"both boxes", MB_YESNO | KVMB_SHOWAGAIN, "F\xFCr alle Kan\xE4le", {KVID_SHOWAGAIN, KVID_USERCHECK, KVID_YES},
       false, KVID_YES | KVID_SHOWAGAIN | KVID_USERCHECK},
      {"box clicked twice", MB_OKCANCEL | KVMB_ASKAGAIN, nullptr, {KVID_ASKAGAIN, KVID_ASKAGAIN, KVID_CANCEL}, false,
       KVID_CANCEL},
      {"help keeps the box open", MB_OK | KVMB_HELP, nullptr, {KVID_HELP, KVID_OK}, false, KVID_OK},
      {"yes to all", MB_YESNOCANCEL | KVMB_YESTOALL, nullptr, {KVID_YESTOALL}, false, KVID_YESTOALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing c by reference is sound because the callback runs inside the KvMsgBox call of the
    // same iteration.
    uitest::OnDialogCaption("Frage", [&](uitest::DialogDriver& d) {
      for (int id : c.clicks) {
        ASSERT_NE(::GetDlgItem(d.Handle(), id), nullptr) << id;
        d.Click(id);
      }
      if (c.escape) d.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(KvMsgBox(nullptr, "Weiter?", "Frage", c.flags | KVMB_NOBEEP, nullptr, nullptr, c.checkText), c.result);
  }
  EXPECT_TRUE(uitest::TakeBeeps().empty());
}

// A box opens with the check boxes its caller gives: unchecked for a new question, and after Details as the
// user left them in the first box (a box clicked twice is unchecked again).
TEST_F(KvMsgBoxTest, EachBoxOpensWithTheCheckStatesItsCallerGives) {
  const char* userText = "F\xFCr alle Kan\xE4le";
  const unsigned int flags = MB_YESNO | KVMB_ASKAGAIN | KVMB_NOBEEP;
  std::vector<int> opened;
  auto note = [&](uitest::DialogDriver& d) {
    // Records two states per box, ask-again first, so the six values compared at the end are three
    // boxes in opening order.
    for (int id : {KVID_ASKAGAIN, KVID_USERCHECK}) opened.push_back(d.CheckState(id));
  };
  uitest::OnDialogCaption("Frage", [&](uitest::DialogDriver& d) {
    note(d);
    d.Click(KVID_ASKAGAIN);
    d.Click(KVID_USERCHECK);
    d.Click(KVID_YES);
  });
  EXPECT_EQ(KvMsgBox(nullptr, "Weiter?", "Frage", flags, nullptr, nullptr, userText),
            KVID_YES | KVID_ASKAGAIN | KVID_USERCHECK);
  uitest::OnDialogCaption("Frage", [&](uitest::DialogDriver& d) {
    note(d);
    // Two clicks leave ask-again unchecked and one leaves the caller's box checked; Details then
    // closes this box and opens the next, which must show that same pair.
    for (int id : {KVID_ASKAGAIN, KVID_ASKAGAIN, KVID_USERCHECK, KVID_DETAILS}) d.Click(id);
  });
  uitest::OnDialogCaption("Frage", [&](uitest::DialogDriver& d) {
    note(d);
    d.Click(KVID_NO);
  });
  EXPECT_EQ(KvMsgBox(nullptr, "Weiter?", "Frage", flags | KVMB_DETAILS, nullptr, nullptr, userText),
            KVID_NO | KVID_USERCHECK);
  const int u = BST_UNCHECKED, c = BST_CHECKED;
  EXPECT_EQ(opened, (std::vector<int>{u, u, u, u, u, c}));
}

TEST_F(KvMsgBoxTest, DetailsReopensTheBoxWithTheStatusStack) {
  // Put in this order, the second record is the newest and must come first in the pane.
  SysStatus::Put(0x00070002, "Kanal 3 ohne Signal");
  SysStatus::Put(0x80020001, "Repository nicht lesbar");
  const testsupport::TempFolder pictures{"prompter-details"};
  int boxes = 0;
  auto first = [&](uitest::DialogDriver& d) {
    ++boxes;
    EXPECT_NE(::GetDlgItem(d.Handle(), KVID_DETAILS), nullptr);
    EXPECT_EQ(::GetDlgItem(d.Handle(), 102), nullptr);
    EXPECT_EQ(d.Text(KVID_DETAILS), "D\xE9tails");
    d.Click(KVID_ASKAGAIN);
    d.Click(KVID_DETAILS);
  };
  // Copied out while the second box is open, since its controls are gone once KvMsgBox returns.
  CString pane;
  auto second = [&](uitest::DialogDriver& d) {
    ++boxes;
    EXPECT_EQ(::GetDlgItem(d.Handle(), KVID_DETAILS), nullptr);
    EXPECT_EQ(d.CheckState(KVID_ASKAGAIN), BST_CHECKED);  // kept from the first box
    pane = d.Text(102);                                    // icon 100, text 101
    EXPECT_TRUE(d.SaveImage((pictures / "details.png").c_str()));
    d.Click(KVID_OK);
  };
  uitest::OnDialogCaption("Fehler", first);
  uitest::OnDialogCaption("Fehler", second);
  // The literal is split because a \x escape takes in every hex digit that follows, and the next
  // letter, f, is one.
  const int result = KvMsgBox(nullptr, "Die Aufnahme kann nicht ge\xF6" "ffnet werden.", "Fehler",
                              MB_OK | MB_ICONHAND | KVMB_DETAILS | KVMB_ASKAGAIN);
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(result, KVID_OK | KVID_ASKAGAIN);
  // The pane's edit control gives its lines back with "\r\n", as the text set into it has them.
  auto newestFirst = [](const char* lineEnd) {
    const std::string when = "[A-Z][a-z]{2}\\. \\d{2}, \\d{4} \\d{2}:\\d{2}:\\d{2}";
    // The closing group accepts older records left on the stack by other code. A dot does not
    // match a line break in this regex grammar, so each repetition takes one whole line.
    return std::regex("0x80020001: " + when + " - Repository nicht lesbar" + lineEnd + "0x00070002: " + when +
                      " - Kanal 3 ohne Signal" + lineEnd + "(.*" + lineEnd + ")*");
  };
  const std::string shown(pane.GetString());
  EXPECT_TRUE(std::regex_match(shown, newestFirst("\\r\\n"))) << testing::PrintToString(shown);
  const std::string listed = prompter::StatusStackText();
  EXPECT_TRUE(std::regex_match(listed, newestFirst("\\r\\n"))) << testing::PrintToString(listed);
}

// A caller's filler: the text it sets must appear in place of the status stack.
void FillWithPlainText(HWND pane) { ::SetWindowText(pane, "Eigene Details"); }

TEST_F(KvMsgBoxTest, ACallersFillerAndOwnTexts) {
  CString pane, cancel;
  uitest::OnDialogCaption("Info", [&](uitest::DialogDriver& d) {
    pane = d.Text(101);
    cancel = d.Text(KVID_CANCEL);
    d.PressKey(VK_ESCAPE);
  });
  // No icon is asked for, so the pane read above is item 101. Bedrock's module has no text for
  // Cancel, which is why the English one is expected instead of Prompter's French.
  EXPECT_EQ(KvMsgBox(nullptr, "Text", "Info", MB_OKCANCEL | KVMB_SHOWDETAILS, FillWithPlainText, BedrockGetInstance()),
            KVID_CANCEL);
  EXPECT_EQ(pane, "Eigene Details");
  EXPECT_EQ(cancel, "Cancel");
}

}  // namespace

TEST_F(KvMsgBoxTest, IconStaticShowsTheTypesSystemIcon) {
  bool seen = false;
  uitest::OnDialogCaption("Warnung", [&](uitest::DialogDriver& d) {
    seen = true;
    const HWND icon = ::GetDlgItem(d.Handle(), 100);
    ASSERT_NE(icon, nullptr);
    const uitest::WindowPicture picture = uitest::GrabWindow(icon);
    // Stops before the pixel reads below, which need a picture of at least 32 by 32.
    ASSERT_GE(picture.width, 32);
    ASSERT_GE(picture.height, 32);
    EXPECT_EQ(picture.At(10, 27), RGB(255, 210, 0));  // the triangle
    EXPECT_EQ(picture.At(16, 15), RGB(0, 0, 0));      // its mark
    d.Click(KVID_OK);
  });
  EXPECT_EQ(KvMsgBox(nullptr, "Elektrode 4 hat keinen Kontakt.", "Warnung", MB_OK | MB_ICONEXCLAMATION | KVMB_NOBEEP),
            KVID_OK);
  EXPECT_TRUE(seen);
}
