// The colour scale editor through the UI test driver: the rows it shows, its commands with the colour
// dialog, the 256-colour limit, auto insert, OK and Cancel, the bar it paints and prints, and its help.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "colorscaletest.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/printing.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "workbench/reviewbars/editcolorscaledlg.h"

namespace {

using colorscaletest::Colors;
using colorscaletest::ScaleOf;

using Script = std::function<void(uitest::DialogDriver&)>;

// The colour goes in as a decimal number after a tab and a byte of value 1, so Row("100.00 %",
// 0x0000FF) ends in 255. These strings are compared with the list's items whole, so a change to
// the item format has to be made here too.
std::string Row(const char* value, COLORREF color) { return std::string(value) + "\t\x01" + std::to_string(color); }

// Index 0 is the top row, while a scale counts its colours from the bottom; expected rows
// therefore run in the reverse order of the colours given to ScaleOf.
std::vector<std::string> Rows(uitest::DialogDriver& d) {
  std::vector<std::string> rows;
  for (const CString& item : d.Items(IDC_COLORSCALE_LIST)) rows.emplace_back(item.GetString());
  return rows;
}

// The colour dialog's answer to the next request, and what it was asked.
uitest::DialogDriver::Request g_asked;
// Has to be called before the click that opens the colour dialog, because that click returns only
// once the dialog has been answered. The colour is captured by value, since the handler runs after
// this function has returned.
void AnswerColor(COLORREF color) {
  uitest::OnDialog(COLORDLGORD, [color](uitest::DialogDriver& c) {
    // Copied before the answer is given, so that a test can still look at the request when the
    // colour dialog is gone.
    g_asked = c.Asked();
    c.AnswerColor(color);
  });
}

// The literal is split after \xDF because a hex escape takes in every hex digit that follows it,
// and the e of "er" would be read as one.
const char kLimitText[] = "Die Gesamtanzahl an Farben sollte nicht gr\xF6\xDF" "er sein als 256.";

class ColorScaleEditor : public wbtest::DialogTest {
 protected:
  // Edits the scale with the script; the dialog's result.
  int Edit(CColorScale& scale, int unsignedMode, const Script& script) {
    // The expectations live in the script, so an editor that never opened would let a test pass
    // without checking anything. The handler may hold references to ran and script because the
    // dialog runs to its end inside dialog.Edit.
    bool ran = false;
    uitest::OnDialog(IDD_EDITCOLORSCALE, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    CEditColorScaleDialog dialog;
    // The tests expect 1 after OK and 0 after Cancel. Each script ends by clicking one of the two,
    // which closes the dialog and lets this call return.
    const int result = dialog.Edit(&scale, unsignedMode);
    EXPECT_TRUE(ran) << "the editor did not open";
    return result;
  }
};

// The values are spread evenly from the minimum at colour 0 to 100 % at the last colour. Five
// signed colours lie 200 / 4 = 50 % apart; two unsigned ones stand at 0 % and 100 %. A single
// colour has no spacing and shows 100 %.
TEST_F(ColorScaleEditor, RowsShowTheValuesFromTheTopDown) {
  const struct {
    std::vector<COLORREF> colors;
    int unsignedMode;
    std::vector<std::string> rows;
    const char* min;
  } cases[] = {
      {{0x0000FF}, 0, {Row("100.00 %", 0x0000FF)}, "-100.00 %"},
      {{0x0000FF, 0x00FF00}, 0, {Row("100.00 %", 0x00FF00), Row("-100.00 %", 0x0000FF)}, "-100.00 %"},
      {{0x0000FF, 0x00FF00}, 1, {Row("100.00 %", 0x00FF00), Row("0.00 %", 0x0000FF)}, "0.00 %"},
      {{1, 2, 3, 4, 5}, 0,
       {Row("100.00 %", 5), Row("50.00 %", 4), Row("0.00 %", 3), Row("-50.00 %", 2), Row("-100.00 %", 1)},
       "-100.00 %"},
  };
  for (const auto& c : cases) {
    CColorScale scale = ScaleOf(c.colors);
    Edit(scale, c.unsignedMode, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), "Farbskala bearbeiten");
      EXPECT_EQ(Rows(d), c.rows);
      EXPECT_EQ(d.Text(IDC_COLORSCALE_MAX), "100.00 %");
      EXPECT_EQ(d.Text(IDC_COLORSCALE_MIN), c.min);
      EXPECT_EQ(d.CheckState(IDC_COLORSCALE_UNSIGNED), c.unsignedMode ? BST_CHECKED : BST_UNCHECKED);
      // The box shows the mode handed to Edit but cannot be changed by the user.
      EXPECT_FALSE(d.IsEnabled(IDC_COLORSCALE_UNSIGNED));
      // The field stays hidden because it only marks the place where the dialog paints the bar
      // itself.
      EXPECT_FALSE(d.IsVisible(IDC_COLORSCALE_BAR));
      EXPECT_EQ(d.Selection(IDC_COLORSCALE_LIST), 0);
      d.Click(IDCANCEL);
    });
  }
}

// The rows from the top, step by step: 3 2 1, then 3 9 2 1, 7 3 9 2 1, 7 3 9 2 1 8, 7 3 6 2 1 8, 7
// 3 6 1 8 and at last 7 3 6 1 8 5. Read from the bottom up, as the scale stores them, that is 5 8
// 1 6 3 7.
TEST_F(ColorScaleEditor, AddGoesToTheBottomAndInsertDirectlyAboveTheSelectedRow) {
  CColorScale scale = ScaleOf({1, 2, 3});
  EXPECT_EQ(Edit(scale, 0,
                 [&](uitest::DialogDriver& d) {
                   d.Select(IDC_COLORSCALE_LIST, 1);  // colour 2
                   AnswerColor(9);
                   d.Click(IDC_COLORSCALE_INSERT);
                   EXPECT_EQ(g_asked.kind, static_cast<UINT>(COLORDLGORD));
                   EXPECT_TRUE(g_asked.flags & CC_FULLOPEN);
                   EXPECT_EQ(g_asked.color, 0u) << "the colour dialog starts from black";
                   d.Select(IDC_COLORSCALE_LIST, 0);  // colour 3, the top row
                   AnswerColor(7);
                   d.Click(IDC_COLORSCALE_INSERT);
                   AnswerColor(8);
                   d.Click(IDC_COLORSCALE_ADD);
                   d.Select(IDC_COLORSCALE_LIST, 2);  // colour 9
                   AnswerColor(6);
                   d.Click(IDC_COLORSCALE_MODIFY);
                   d.Select(IDC_COLORSCALE_LIST, 3);  // colour 2
                   d.Click(IDC_COLORSCALE_DELETE);
                   AnswerColor(5);
                   d.Click(IDC_COLORSCALE_ADD);
                   uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& c) { c.Click(IDCANCEL); });
                   d.Click(IDC_COLORSCALE_ADD);  // cancelled: nothing changes
                   d.Click(IDOK);
                 }),
            1);
  EXPECT_EQ(Colors(scale), (std::vector<COLORREF>{5, 8, 1, 6, 3, 7}));
}

TEST_F(ColorScaleEditor, TheListStaysAt256Colours) {
  CColorScale full = ScaleOf(std::vector<COLORREF>(256, 4));
  Edit(full, 0, [&](uitest::DialogDriver& d) {
    // No answer for the colour dialog is set up here: the limit has to stop Add and Insert before
    // they ask for a colour.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_COLORSCALE_ADD);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_COLORSCALE_INSERT);
    d.Click(IDCANCEL);
  });
  // Taking the boxes also empties the record, which is why the second half of the test finds one
  // box and not three.
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, kLimitText);
    EXPECT_TRUE(box.type & MB_ICONERROR);
  }

  // 255 colours: one more may be added, but auto insert never makes more than 255.
  CColorScale almost = ScaleOf(std::vector<COLORREF>(255, 4));
  EXPECT_EQ(Edit(almost, 0,
                 [&](uitest::DialogDriver& d) {
                   // With one colour to insert the list would hold 255 + 1 = 256 colours. Add may
                   // go that far, auto insert may not, so the same list refuses one command and
                   // then accepts the other.
                   d.SetText(IDC_COLORSCALE_AUTOCOUNT, "1");
                   EXPECT_TRUE(d.IsEnabled(IDC_COLORSCALE_AUTOINSERT));
                   uitest::AnswerMessageBox(IDOK);
                   d.Click(IDC_COLORSCALE_AUTOINSERT);
                   EXPECT_EQ(d.Items(IDC_COLORSCALE_LIST).size(), 255u);
                   AnswerColor(9);
                   d.Click(IDC_COLORSCALE_ADD);
                   d.Click(IDOK);
                 }),
            1);
  boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kLimitText);
  EXPECT_EQ(almost.GetNumColors(), 256u);
  // Add puts the new colour in the bottom row, which is index 0 of the scale.
  EXPECT_EQ(almost.GetColorAt(0), 9u);
}

// Each component steps by (selected - below) / count in integer division, and the new colours are
// the selected one less 1, 2, ... count steps. In the third case red steps by -10 / 3 = -3 and
// gives 3, 6, 9, while green steps by -100 / 3 = -33 and gives 133, 166, 199. Where the division
// leaves no remainder, the last new colour equals the one below, hence the two blacks of the first
// case.
TEST_F(ColorScaleEditor, AutoInsertStepsFromTheSelectedColourDownToTheOneBelow) {
  const struct {
    COLORREF below, selected;
    const char* count;
    std::vector<COLORREF> result;
  } cases[] = {
      {RGB(0, 0, 0), RGB(255, 0, 0), "5",
       {RGB(0, 0, 0), RGB(0, 0, 0), RGB(51, 0, 0), RGB(102, 0, 0), RGB(153, 0, 0), RGB(204, 0, 0), RGB(255, 0, 0)}},
      // 255 / 2 = 127 per step.
      {RGB(0, 0, 0), RGB(255, 255, 255), "2",
       {RGB(0, 0, 0), RGB(1, 1, 1), RGB(128, 128, 128), RGB(255, 255, 255)}},
      // Falling and rising components truncate toward zero alike.
      {RGB(10, 200, 0), RGB(0, 100, 9), "3",
       {RGB(10, 200, 0), RGB(9, 199, 0), RGB(6, 166, 3), RGB(3, 133, 6), RGB(0, 100, 9)}},
  };
  for (const auto& c : cases) {
    CColorScale scale = ScaleOf({c.below, c.selected});
    Edit(scale, 0, [&](uitest::DialogDriver& d) {
      EXPECT_FALSE(d.IsEnabled(IDC_COLORSCALE_AUTOINSERT)) << "no count yet";
      d.SetText(IDC_COLORSCALE_AUTOCOUNT, c.count);
      // The count is already valid at this point, so only the choice of row can be what disables
      // the button.
      d.Select(IDC_COLORSCALE_LIST, 1);
      EXPECT_FALSE(d.IsEnabled(IDC_COLORSCALE_AUTOINSERT)) << "the bottom row has no row below";
      d.Select(IDC_COLORSCALE_LIST, 0);
      EXPECT_TRUE(d.IsEnabled(IDC_COLORSCALE_AUTOINSERT));
      d.Click(IDC_COLORSCALE_AUTOINSERT);
      d.Click(IDOK);
    });
    EXPECT_EQ(Colors(scale), c.result) << c.count;
  }
  CColorScale scale = ScaleOf({1, 2});
  Edit(scale, 0, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_COLORSCALE_AUTOCOUNT, "zwei");
    EXPECT_FALSE(d.IsEnabled(IDC_COLORSCALE_AUTOINSERT)) << "text that is not a number counts 0";
    d.Click(IDCANCEL);
  });
}

// A count far beyond the limit is refused like any other that would pass it, whatever its size.
TEST_F(ColorScaleEditor, AutoInsertRefusesCountsBeyondTheLimitOfAnySize) {
  // 256 is a plain excess. 2147483647 is the largest 32-bit int, so adding the two colours already
  // there would overflow it. 4294967297 is 2^32 + 1 and would pass as 1 if cut to 32 bits, and the
  // last number does not fit into 64 bits either.
  for (const char* count : {"256", "2147483647", "2147483600", "4294967297", "99999999999999999999"}) {
    CColorScale scale = ScaleOf({1, 2});
    EXPECT_EQ(Edit(scale, 0,
                   [&](uitest::DialogDriver& d) {
                     d.SetText(IDC_COLORSCALE_AUTOCOUNT, count);
                     d.Select(IDC_COLORSCALE_LIST, 0);
                     uitest::AnswerMessageBox(IDOK);
                     d.Click(IDC_COLORSCALE_AUTOINSERT);
                     EXPECT_EQ(d.Items(IDC_COLORSCALE_LIST).size(), 2u) << count;
                     d.Click(IDOK);
                   }),
              1)
        << count;
    EXPECT_EQ(Colors(scale), (std::vector<COLORREF>{1, 2})) << count;
    // Taken within the loop, so that each count has to bring up exactly one box of its own.
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << count;
    EXPECT_EQ(boxes[0].text, kLimitText) << count;
  }
}

TEST_F(ColorScaleEditor, OnlyOkHandsTheEditedScaleBackAndAnEmptyScaleCannotBeConfirmed) {
  CColorScale scale = ScaleOf({1, 2, 3});
  EXPECT_EQ(Edit(scale, 0,
                 [&](uitest::DialogDriver& d) {
                   // By the time Cancel is clicked the list has been replaced by the default,
                   // emptied and given a new colour. The caller's scale must still be 1 2 3, so
                   // the editor may not write to it while it is open.
                   d.Click(IDC_COLORSCALE_DEFAULT);
                   EXPECT_EQ(d.Items(IDC_COLORSCALE_LIST).size(), 64u);
                   d.Click(IDC_COLORSCALE_CLEAR);
                   EXPECT_TRUE(d.Items(IDC_COLORSCALE_LIST).empty());
                   for (int id : {IDOK, IDC_COLORSCALE_PRINT, IDC_COLORSCALE_MODIFY, IDC_COLORSCALE_DELETE,
                                  IDC_COLORSCALE_AUTOINSERT})
                     EXPECT_FALSE(d.IsEnabled(id)) << id;
                   AnswerColor(7);
                   d.Click(IDC_COLORSCALE_INSERT);  // without a row: as Add
                   EXPECT_TRUE(d.IsEnabled(IDOK));
                   d.Click(IDCANCEL);
                 }),
            0);
  EXPECT_EQ(Colors(scale), (std::vector<COLORREF>{1, 2, 3}));
  // Called directly, because the helper always passes a real scale and expects the editor to open.
  // Without a scale the result is the same as after Cancel.
  CEditColorScaleDialog dialog;
  EXPECT_EQ(dialog.Edit(nullptr, 0), 0);
}

TEST_F(ColorScaleEditor, TheBarFillsTheHiddenFieldsRectangleFromTheBottomUp) {
  CColorScale scale = ScaleOf({RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)});
  Edit(scale, 0, [&](uitest::DialogDriver& d) {
    CWnd* dialog = CWnd::FromHandle(d.Handle());
    CRect field;
    // GetWindowRect answers in screen coordinates, whereas the recorded fills are compared in the
    // dialog's client coordinates.
    dialog->GetDlgItem(IDC_COLORSCALE_BAR)->GetWindowRect(&field);
    dialog->ScreenToClient(&field);
    // The recorder has to exist before the repaint is forced, or the fills would go unseen.
    uitest::DrawingRecorder recorder(d.Handle());
    dialog->Invalidate();
    dialog->UpdateWindow();
    uitest::PumpMessages();
    std::vector<std::pair<COLORREF, CRect>> bands;
    for (const auto& r : recorder.Records()) {
      // The dialog may fill other areas while it repaints. Only fills recorded as coming from
      // ExtTextOut are taken as bands of the bar.
      if (r.kind == platform::ui::DrawRecord::Kind::FillRect && r.op == "ExtTextOut") bands.emplace_back(r.brush.color, CRect(r.rect));
    }
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].first, RGB(1, 0, 0));
    EXPECT_EQ(bands[0].second.bottom, field.bottom);
    EXPECT_EQ(bands[2].first, RGB(3, 0, 0));
    EXPECT_EQ(bands[2].second.top, field.top);
    for (size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].second.left, field.left);
      EXPECT_EQ(bands[i].second.right, field.right);
      if (i > 0) {
        // Each band has to start where the one under it ends, so a height that does not divide by
        // three must leave neither a gap nor an overlap.
        EXPECT_EQ(bands[i].second.bottom, bands[i - 1].second.top);
      }
    }
    d.Click(IDCANCEL);
  });
}

// The page as pdftoppm renders it at 20 dots per inch: width, height and pixels.
struct Page {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // x and y are fractions of the page and have to stay below 1, since 1 would address a column or
  // row past the last. On a page 10 wide and 20 high, At(0.5, 0.5) reads row 10, column 5, which
  // is byte (10 * 10 + 5) * 3 = 315.
  COLORREF At(double x, double y) const {
    const size_t at = (static_cast<size_t>(y * height) * width + static_cast<size_t>(x * width)) * 3;
    return RGB(rgb[at], rgb[at + 1], rgb[at + 2]);
  }
};
Page Render(const std::string& pdf, const std::string& stem) {
  Page page;
  // A failed run gives a page of width 0, which the caller has to check before it reads pixels.
  if (!testsupport::RunProgram({"/usr/bin/pdftoppm", "-r", "20", "-singlefile", pdf, stem}).Succeeded()) return page;
  std::ifstream in(stem + ".ppm", std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> page.width >> page.height >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
  // general could swallow pixel bytes that happen to have such values.
  in.get();
  page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return page;
}

TEST_F(ColorScaleEditor, PrintingPutsTheBarInTheMiddleOfOnePageOfTheDefaultPrinter) {
  testsupport::TempFolder folder("editcolorscale_test");
  // Both variables lead into the temporary folder, so the printed file lands there and the
  // settings of whoever runs the test play no part.
  testsupport::ScopedVariable home{"HOME", folder.path()};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder.path() + "/.config"};
  std::filesystem::create_directories(folder.path() + "/Documents");
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer is the default
  // The address of the list is handed over, so the list has to live until the print system is set
  // back after the editor has closed.
  platform::ui::SetPrintSystemForTesting(&none);
  CColorScale scale = ScaleOf({RGB(255, 0, 0), RGB(0, 0, 255)});
  Edit(scale, 0, [&](uitest::DialogDriver& d) {
    d.Click(IDC_COLORSCALE_PRINT);
    d.Click(IDCANCEL);
  });
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  const std::string pdf = folder.path() + "/Documents/Color Scale.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string info;
  ASSERT_TRUE(testsupport::RunProgram({"/usr/bin/pdfinfo", pdf}, &info).Succeeded());
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // The 6 is the length of "Pages:", and stoi skips the blanks before the number.
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
  // The bar covers W/3 to 2W/3 and H/4 to 3H/4: colour 0 in its lower half, colour 1 in its upper half.
  const Page page = Render(pdf, folder.path() + "/page");
  ASSERT_GT(page.width, 0);
  // 0.62 lies in the lower half of the bar (0.5 to 0.75) and 0.38 in the upper half (0.25 to 0.5).
  // The columns 0.36 and 0.64 lie just inside its edges at 1/3 and 2/3.
  EXPECT_EQ(page.At(0.5, 0.62), RGB(255, 0, 0));
  EXPECT_EQ(page.At(0.5, 0.38), RGB(0, 0, 255));
  EXPECT_EQ(page.At(0.36, 0.62), RGB(255, 0, 0));
  EXPECT_EQ(page.At(0.64, 0.38), RGB(0, 0, 255));
  // One point just outside each edge of the bar, where the paper has to stay white.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.30, 0.5}, {0.70, 0.5}, {0.5, 0.22}, {0.5, 0.78}})
    EXPECT_EQ(page.At(x, y), RGB(255, 255, 255)) << x << ", " << y;
}

TEST_F(ColorScaleEditor, HelpOpensTheEditorsTopic) {
  CColorScale scale = ScaleOf({1});
  // The button and F1 have to ask for the same topic, so its number is expected twice.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_EDITCOLORSCALE", 4730, [&] {
    Edit(scale, 0, [](uitest::DialogDriver& d) {
      d.Click(IDC_COLORSCALE_HELP);
      d.PressKey(VK_F1);
      d.Click(IDCANCEL);
    });
  });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{4730, 4730}));
}

}  // namespace
