// The refresh-rate dialog as a person uses it: the interval typed, OK with and without Shift and Control
// held, the refusal's message, the four-digit limit and the application's open-dialog record.
#include "liveplot/dialogs/dlgtrendingrate.h"

#include "dialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;

// Each test scripts the dialog, runs it with DoModal and reads the rate afterwards. The starting
// rate goes in through the constructor and comes out through GetRate once OK has accepted it. A
// refused OK leaves the dialog running, so the script must cancel it itself or DoModal would not
// return.
constexpr char kTooSmall[] = "Die Aktualisierungsrate sollte gr\366\337er oder gleich 15 Sekunden sein.";

class TrendingRate : public dialogtest::DialogTest {};

TEST_F(TrendingRate, AcceptsFifteenSecondsOrOneWithShiftAndControl) {
  // Without the keys 15 is the lowest rate taken and 14 is refused; with both held the limit drops
  // to 1, so 14 passes while 0 and an empty edit are still refused.
  const struct {
    const char* typed;
    bool held;
    bool accepted;
  } cases[] = {
      {"14", false, false}, {"15", false, true}, {"3600", false, true}, {"1", false, false},
      {"1", true, true},    {"0", true, false},  {"", true, false},     {"14", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.typed << '"' << (c.held ? " held" : ""));
    uitest::OnDialog(CDlgTrendingRate::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), CString("Aktualisierungsrate"));
      EXPECT_EQ(d.Text(CDlgTrendingRate::kRateEdit), CString("60"));
      d.SetText(CDlgTrendingRate::kRateEdit, c.typed);
      if (c.held) {
        uitest::KeyDown(d.Handle(), VK_SHIFT);
        // MK_SHIFT reports that Shift is already down. Both keys stay down across the click on OK,
        // since that is when they count, and are released in reverse order.
        uitest::KeyDown(d.Handle(), VK_CONTROL, nullptr, MK_SHIFT);
      }
      if (!c.accepted) Answer(KVID_OK);
      d.Click(IDOK);
      if (c.held) {
        uitest::KeyUp(d.Handle(), VK_CONTROL, MK_SHIFT);
        uitest::KeyUp(d.Handle(), VK_SHIFT);
      }
      // A refused interval keeps the dialog open, with what was typed.
      if (!c.accepted) {
        EXPECT_EQ(d.Text(CDlgTrendingRate::kRateEdit), CString(c.typed));
        d.Click(IDCANCEL);
      }
    });
    CDlgTrendingRate dialog(nullptr, 60);
    EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL);
    if (c.accepted) {
      EXPECT_EQ(dialog.GetRate(), std::atoi(c.typed));
      EXPECT_TRUE(TakeBoxes().empty());
    } else {
      EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{kTooSmall, false, 'S'}}));
    }
  }
}

TEST_F(TrendingRate, TakesAtMostFourDigits) {
  uitest::OnDialog(CDlgTrendingRate::IDD, [](uitest::DialogDriver& d) {
    const HWND edit = ::GetDlgItem(d.Handle(), CDlgTrendingRate::kRateEdit);
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    // The whole text is selected, so "1" replaces the old 60 and the fifth digit is dropped. The
    // digits are typed as keys because an edit's text limit binds typing, not text set by a
    // program.
    for (const char* digit : {"1", "2", "3", "4", "5"}) uitest::TypeKey(edit, digit[0], digit);
    EXPECT_EQ(d.Text(CDlgTrendingRate::kRateEdit), CString("1234"));
    d.Click(IDOK);
  });
  CDlgTrendingRate dialog(nullptr, 60);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetRate(), 1234);
}

TEST_F(TrendingRate, RecordsItselfWhileOpenAndClearsTheRecordHoweverItEnds) {
  for (const dialogtest::Ending& c : dialogtest::kEndings) {
    SCOPED_TRACE(c.how);
    HWND recorded = nullptr;
    uitest::OnDialog(CDlgTrendingRate::IDD, [&](uitest::DialogDriver& d) {
      recorded = CLivePlotApp::GetOpenDialog();
      EXPECT_EQ(recorded, d.Handle());
      c.end(d);
    });
    CDlgTrendingRate dialog(nullptr, 30);
    EXPECT_EQ(dialog.DoModal(), c.result);
    // Shows that the script ran and saw a handle; otherwise the null check below would prove
    // nothing.
    EXPECT_NE(recorded, nullptr);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
}

}  // namespace
