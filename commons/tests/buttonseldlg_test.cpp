/*
 * Drives the dialog of choice buttons through the toolkit's test driver and checks its paging,
 * captions, focus, result and width. A script is registered for dialog 3003 first; it acts while
 * DoModal is running and has to end the dialog itself, or the call would not return. Buttons 3009
 * to 3020 hold a page's twelve choices, 3005 pages forward, 3008 back, and 3007 ends without a
 * choice. The title stands in 3021 and the page number in 3022.
 */
#include "commons/buttonseldlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"

namespace {

class ButtonSelDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void TearDown() override {
    uitest::ClearScripts();
    // A dialog that no script was waiting for fails the test that opened it.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
  // Runs the dialog over `count` choices named "Wahl 1", "Wahl 2", ...; the script acts on it.
  INT_PTR Run(int count, int selection, const std::function<void(uitest::DialogDriver&)>& script) {
    CStringArray choices;
    for (int i = 1; i <= count; ++i) choices.Add(CString(("Wahl " + std::to_string(i)).c_str()));
    uitest::OnDialog(3003, script);
    // The escape ends at the h, which is no hexadecimal digit, so it yields the single byte E4.
    CButtonSelDialog dialog(&choices, "Montage w\xE4hlen", selection);
    return dialog.DoModal();
  }
};

// Windows gives the place in screen coordinates; they are turned into the dialog's own, so that
// they can be compared with its width.
CRect PlaceIn(HWND dialog, int id) {
  CRect rect;
  ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
  CWnd::FromHandle(dialog)->ScreenToClient(&rect);
  return rect;
}

TEST_F(ButtonSelDialog, PagesOfTwelve) {
  // 12 choices just fill one page, which shows no page number; the 13th opens a second page with
  // one button, and 24 fill that page too.
  const struct {
    int count;
    const char* firstPage;
    bool moreOnFirst;
    int onLastPage;  // buttons shown on the last page
    const char* lastPage;
  } cases[] = {
      {12, "", false, 12, ""},
      {13, "Page 1 of 2", true, 1, "Page 2 of 2"},
      {24, "Page 1 of 2", true, 12, "Page 2 of 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(Run(c.count, -1,
                  [&](uitest::DialogDriver& d) {
                    EXPECT_EQ(d.Text(3021), CString("Montage w\xE4hlen"));
                    EXPECT_EQ(d.Text(3022), CString(c.firstPage));
                    EXPECT_EQ(d.IsEnabled(3005), c.moreOnFirst);
                    EXPECT_FALSE(d.IsEnabled(3008));
                    EXPECT_EQ(d.Text(3009), CString("Wahl 1"));
                    if (c.moreOnFirst) d.Click(3005);
                    int shown = 0;
                    for (int id = 3009; id <= 3020; ++id) shown += d.IsVisible(id);
                    EXPECT_EQ(shown, c.onLastPage);
                    EXPECT_EQ(d.Text(3022), CString(c.lastPage));
                    EXPECT_FALSE(d.IsEnabled(3005));
                    EXPECT_EQ(d.IsEnabled(3008), c.moreOnFirst);
                    if (c.moreOnFirst) {
                      // The buttons are reused from page to page: the first one now shows choice
                      // 12 + 1.
                      EXPECT_EQ(d.Text(3009), CString("Wahl 13"));
                      d.Click(3008);
                      EXPECT_EQ(d.Text(3022), CString(c.firstPage));
                    }
                    d.Click(3007);
                  }),
              0);
  }
}

TEST_F(ButtonSelDialog, LongChoicesAreCut) {
  CStringArray choices;
  choices.Add("Elektroden 10-20 lang");   // 21
  // Up to 22 characters are shown whole. A longer caption keeps its first 19 and gets three dots,
  // which makes 22 again.
  choices.Add("Elektroden 10-20 langer");  // 23
  choices.Add("Elektroden 10-20 lange.");  // 23
  choices.Add("Elektroden 10-20 lang.");   // 22
  uitest::OnDialog(3003, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(3009), CString("Elektroden 10-20 lang"));
    EXPECT_EQ(d.Text(3010), CString("Elektroden 10-20 la..."));
    EXPECT_EQ(d.Text(3011), CString("Elektroden 10-20 la..."));
    EXPECT_EQ(d.Text(3012), CString("Elektroden 10-20 lang."));
    d.PressKey(VK_ESCAPE);
  });
  CButtonSelDialog dialog(&choices, "Titel", -1);
  EXPECT_EQ(dialog.DoModal(), 0);
}

TEST_F(ButtonSelDialog, SelectionOpensItsPageWithItsButtonFocused) {
  // The selection counts from 0: 13 lies on the second page at position 13 - 12 = 1, which is
  // button 3009 + 1 = 3010. With -1 nothing is selected and 3007 has the focus.
  const struct {
    int selection;
    int focused;
    const char* page;
  } cases[] = {{13, 3010, "Page 2 of 2"}, {12, 3009, "Page 2 of 2"}, {-1, 3007, "Page 1 of 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    EXPECT_EQ(Run(20, c.selection,
                  [&](uitest::DialogDriver& d) {
                    // Painting and queued messages are dealt with first, so that the focus is read
                    // in its settled state.
                    CWnd::FromHandle(d.Handle())->UpdateWindow();
                    uitest::PumpMessages();
                    EXPECT_EQ(d.Text(3022), CString(c.page));
                    EXPECT_EQ(::GetFocus(), ::GetDlgItem(d.Handle(), c.focused));
                    if (c.selection >= 0) {
                      // The low word of the answer is the default button's id, so the selected
                      // button must be the default one as well.
                      EXPECT_EQ(LOWORD(::SendMessage(d.Handle(), DM_GETDEFID, 0, 0)), c.focused);
                    }
                    d.Click(3007);
                  }),
              0);
  }
}

TEST_F(ButtonSelDialog, ChoiceGivesItsIndexInTheWholeList) {
  // Two pages on, the first button is choice 2 * 12 + 1 = 25. Unlike the selection passed in, the
  // result counts from 1, which leaves 0 for ending without a choice.
  EXPECT_EQ(Run(30, -1,
                [](uitest::DialogDriver& d) {
                  d.Click(3005);
                  d.Click(3005);
                  EXPECT_EQ(d.Text(3022), CString("Page 3 of 3"));
                  d.Click(3009);
                }),
            25);
  EXPECT_EQ(Run(5, -1, [](uitest::DialogDriver& d) { d.Click(3013); }), 5);
  // The close message ends it without a choice.
  EXPECT_EQ(Run(5, -1, [](uitest::DialogDriver& d) { ::PostMessage(d.Handle(), WM_USER + 197, 0, 0); }), 0);
}

TEST_F(ButtonSelDialog, FewChoicesNarrowTheDialog) {
  for (int count : {1, 4, 5, 8}) {
    SCOPED_TRACE(count);
    Run(count, -1, [&](uitest::DialogDriver& d) {
      const int w = PlaceIn(d.Handle(), 3009).Width();
      // Up to 4 choices stand in one column and 5 to 8 in two. The product is cut to whole pixels:
      // a button 101 wide gives a window of 151 or 303.
      const int c = count <= 4 ? static_cast<int>(w * 1.5) : static_cast<int>(w * 3.0);
      CRect window;
      ::GetWindowRect(d.Handle(), &window);
      EXPECT_EQ(window.Width(), c);
      EXPECT_FALSE(d.IsVisible(3005));
      EXPECT_FALSE(d.IsVisible(3008));
      auto centredOn = [&](int id, int centre) {
        const CRect place = PlaceIn(d.Handle(), id);
        EXPECT_EQ(place.left, centre - place.Width() / 2) << id;
      };
      centredOn(3007, c / 2);
      centredOn(3021, c / 2);
      EXPECT_LE(PlaceIn(d.Handle(), 3021).Width(), c);
      // Two columns are centred at a quarter and three quarters of the width; the first and fourth
      // buttons share the left one and the fifth begins the right. The fourth is placed even when
      // there is only one choice.
      centredOn(3009, count <= 4 ? c / 2 : c / 4);
      centredOn(3012, count <= 4 ? c / 2 : c / 4);
      if (count > 4) centredOn(3013, c * 3 / 4);
      d.Click(3007);
    });
  }
}

}  // namespace
