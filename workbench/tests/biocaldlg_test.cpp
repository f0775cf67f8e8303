// "Biokalibrierungsprotokoll definieren" and "Biokalibrierung Anmerkungsdefinition" through the UI test
// driver: the list's columns and items, the buttons by selection, adding, inserting, editing, deleting and
// moving prompts, "&Standard" from "Biocalibration.Ini", the colour, help, and what OK and Cancel leave in
// the template.
#include "workbench/recording/biocaldlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "columnstest.h"
#include "dialogtest.h"
#include "helptest.h"
#include "platform/ui/commdlg.h"
#include "testsupport/tempfolder.h"
#include "texttest.h"
#include "workbench/recording/rectemplate.h"

namespace {

using wbtest::Texts;

// The umlaut is a single byte, as in the texts the message boxes return; the comparison is byte by
// byte.
constexpr const char* kNoCurrentItem = "Bitte w\xE4hlen Sie eine Anmerkung aus.";
// Enabled() answers in this order, so moving an entry here shifts the meaning of the expected true
// and false lists below.
constexpr int kButtons[] = {IDC_BIOCAL_ADD,  IDC_BIOCAL_INSERT,  IDC_BIOCAL_EDIT,  IDC_BIOCAL_DELETE,
                            IDC_BIOCAL_UP,   IDC_BIOCAL_DOWN,    IDC_BIOCAL_DEFAULT, IDC_BIOCAL_COLOR};

// An item is the prompt's number, a tab and its text; the tab separates the two columns of the
// list.
Texts BioCalItemsOf(uitest::DialogDriver& d) {
  Texts items;
  for (const CString& item : d.Items(IDC_BIOCAL_LIST)) items.emplace_back(item.GetString());
  return items;
}

HWND ListOf(uitest::DialogDriver& d) { return ::GetDlgItem(d.Handle(), IDC_BIOCAL_LIST); }

// As the user: a click on the item.
void ClickItem(uitest::DialogDriver& d, int item) {
  RECT rect{};
  ::SendMessage(ListOf(d), LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect));
  // Clicks 5 pixels from the left edge at half the height of the item. A real click also moves the
  // current item and lets the list notify the dialog, which LB_SETSEL alone does not do.
  uitest::Click(ListOf(d), POINT{rect.left + 5, (rect.top + rect.bottom) / 2});
}

// Asks item by item, because the list allows several selected items. Only a positive answer
// counts, so an error, which is negative, is not taken for a selection.
std::vector<int> Selected(uitest::DialogDriver& d) {
  std::vector<int> items;
  const int count = static_cast<int>(::SendMessage(ListOf(d), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (::SendMessage(ListOf(d), LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) items.push_back(i);
  return items;
}

std::vector<bool> Enabled(uitest::DialogDriver& d) {
  std::vector<bool> enabled;
  for (int id : kButtons) enabled.push_back(d.IsEnabled(id));
  return enabled;
}

// The next prompt dialog: the text it starts with, then the one typed, and OK.
void NextPrompt(const char* shown, const char* typed) {
  // Must be registered before the click that opens the prompt dialog, since that dialog is modal
  // and the click returns only after it has closed. The lambda runs after this function has
  // returned, so it copies the two pointers; the texts behind them have to live on, as literals
  // do.
  uitest::OnDialog(IDD_EDIT_BIOCALIBRATION, [=](uitest::DialogDriver& e) {
    EXPECT_STREQ(e.Text(IDC_BIOCAL_TEXT), shown);
    e.SetText(IDC_BIOCAL_TEXT, typed);
    e.Click(IDOK);
  });
}

// Each test gets a new template with three prompts and a colour, and a folder without a defaults
// file. RunSetUp opens the dialog on that template and plays the script in it; Stored then shows
// what the dialog left in the template.
class BioCalibrationDlg : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    std::filesystem::remove(DefaultsFile());
    m_template = std::make_unique<CRecordingTemplate>("Neu");
    CStringArray texts;
    m_template->SetBioCalibrationArray(wbtest::Fill(texts, m_texts));
    // An unusual colour, so that an untouched one can be told from the default and from a chosen
    // one.
    m_template->SetBioCalibrationColor(RGB(1, 2, 3));
  }
  void TearDown() override {
    std::filesystem::remove(DefaultsFile());
    wbtest::DialogTest::TearDown();
  }
  std::string DefaultsFile() const { return m_templates + "Biocalibration.Ini"; }
  // Returns the id the dialog was closed with. The script runs while the dialog is open, so the
  // template is to be checked after this call.
  INT_PTR RunSetUp(const std::function<void(uitest::DialogDriver&)>& script) {
    CBioCalibrationDialog dialog(nullptr, m_template.get());
    return Run(dialog, IDD_BIOCALIBRATION, script);
  }
  Texts Stored() const {
    CStringArray texts;
    m_template->GetBioCalibrationArray(texts);
    return wbtest::Of(texts);
  }
  // Sends the command straight to the dialog and so reaches the handler even if the button is
  // disabled. The button's handle goes along, which marks the command as coming from a control and
  // not from a menu.
  void Command(uitest::DialogDriver& d, int id) {
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d.Handle(), id)));
  }

  Texts m_texts{"Augen auf", "Augen zu", "Blinzeln"};
  std::unique_ptr<CRecordingTemplate> m_template;
};

TEST_F(BioCalibrationDlg, OpensOnTheTemplatesPromptsAndEnablesTheButtonsBySelection) {
  EXPECT_EQ(RunSetUp([&](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Caption(), "Biokalibrierungsprotokoll definieren");
              auto* list = dynamic_cast<CListBoxEx*>(CWnd::FromHandle(ListOf(d)));
              ASSERT_NE(list, nullptr);
              EXPECT_EQ(wbtest::ColumnsOf::Titles(*list), (Texts{"Nummer", "Anmerkung"}));
              EXPECT_EQ(wbtest::ColumnsOf::Widths(*list), (std::vector<UINT>{18, 75}));
              EXPECT_EQ(wbtest::ColumnsOf::Formats(*list), (std::vector<UINT>{9, 9}));
              EXPECT_EQ(BioCalItemsOf(d), (Texts{"1\tAugen auf", "2\tAugen zu", "3\tBlinzeln"}));
              EXPECT_EQ(Selected(d), (std::vector<int>{0}));
              EXPECT_EQ(Enabled(d), std::vector<bool>(8, true));
              // A second item selected, as the list tells its owner.
              ::SendMessage(ListOf(d), LB_SETSEL, TRUE, 1);
              ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_BIOCAL_LIST, LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(ListOf(d)));
              EXPECT_EQ(Selected(d), (std::vector<int>{0, 1}));
              // With two items selected, only adding, deleting, the defaults and the colour stay
              // available. Inserting, editing and moving need exactly one item.
              EXPECT_EQ(Enabled(d), (std::vector<bool>{true, false, false, true, false, false, true, true}));
              d.Click(IDC_BIOCAL_DELETE);
              // Both selected prompts go at once, and the one left is renumbered from 3 to 1 and
              // selected.
              EXPECT_EQ(BioCalItemsOf(d), (Texts{"1\tBlinzeln"}));
              EXPECT_EQ(Selected(d), (std::vector<int>{0}));
              EXPECT_EQ(Enabled(d), std::vector<bool>(8, true));
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  // Cancel drops the deletion: the template still has its three prompts.
  EXPECT_EQ(Stored(), m_texts);
  EXPECT_EQ(m_template->GetBioCalibrationColor(), RGB(1, 2, 3));
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(BioCalibrationDlg, AddInsertEditAndMoveKeepThePromptsWithoutCommasAndOkStoresThem) {
  EXPECT_EQ(RunSetUp([&](uitest::DialogDriver& d) {
              NextPrompt("", "  Faust, links  ");
              d.Click(IDC_BIOCAL_ADD);
              // The blanks at the ends are trimmed and the comma becomes a blank. With the blank
              // that followed it, that leaves two between the words.
              EXPECT_EQ(BioCalItemsOf(d).back(), "4\tFaust  links");
              EXPECT_EQ(Selected(d), (std::vector<int>{3}));
              // Inserted before the current item, which is then the inserted one.
              ClickItem(d, 1);
              NextPrompt("", "Kopf,nicken");
              d.Click(IDC_BIOCAL_INSERT);
              EXPECT_EQ(Selected(d), (std::vector<int>{1}));
              // The edit dialog refuses an empty text and stays.
              uitest::OnDialog(IDD_EDIT_BIOCALIBRATION, [](uitest::DialogDriver& e) {
                EXPECT_STREQ(e.Caption(), "Biokalibrierung Anmerkungsdefinition");
                EXPECT_STREQ(e.Text(IDC_BIOCAL_TEXT), "Kopf nicken");
                e.SetText(IDC_BIOCAL_TEXT, "   ");
                // The answer is queued before the click, because the message box is modal and
                // would otherwise hold up the script.
                uitest::AnswerMessageBox(IDOK);
                e.Click(IDOK);
                EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{"Bitte geben Sie die Anmerkung ein."}));
                // Trimming comes before the commas are replaced: the last comma turns into a blank
                // that stays, giving "Kopf  nicken " in the list.
                e.SetText(IDC_BIOCAL_TEXT, "Kopf, nicken,");
                e.Click(IDOK);
              });
              d.Click(IDC_BIOCAL_EDIT);
              EXPECT_EQ(BioCalItemsOf(d), (Texts{"1\tAugen auf", "2\tKopf  nicken ", "3\tAugen zu", "4\tBlinzeln",
                                           "5\tFaust  links"}));
              // Up at the first and down at the last change nothing; in between they swap.
              ClickItem(d, 0);
              d.Click(IDC_BIOCAL_UP);
              ClickItem(d, 4);
              d.Click(IDC_BIOCAL_DOWN);
              EXPECT_EQ(BioCalItemsOf(d)[0], "1\tAugen auf");
              EXPECT_EQ(BioCalItemsOf(d)[4], "5\tFaust  links");
              // The last item moves from index 4 to 3 and then to 2. The selection goes with it,
              // so a second click moves the same prompt on.
              d.Click(IDC_BIOCAL_UP);
              EXPECT_EQ(Selected(d), (std::vector<int>{3}));
              d.Click(IDC_BIOCAL_UP);
              ClickItem(d, 0);
              d.Click(IDC_BIOCAL_DOWN);
              EXPECT_EQ(Selected(d), (std::vector<int>{1}));
              uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& colours) {
                EXPECT_EQ(colours.Asked().color, RGB(1, 2, 3));
                colours.AnswerColor(RGB(200, 100, 0));
              });
              d.Click(IDC_BIOCAL_COLOR);
              d.Click(IDOK);
            }),
            IDOK);
  // After the two moves up, the first prompt went down one place, which puts "Kopf  nicken " at
  // the top.
  EXPECT_EQ(Stored(), (Texts{"Kopf  nicken ", "Augen auf", "Faust  links", "Augen zu", "Blinzeln"}));
  EXPECT_EQ(m_template->GetBioCalibrationColor(), RGB(200, 100, 0));
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(BioCalibrationDlg, CommandsWithoutACurrentItemReportIt) {
  RunSetUp([&](uitest::DialogDriver& d) {
    ::SendMessage(ListOf(d), LB_SETSEL, FALSE, -1);
    // A handler is called for each command that needs a current item. It has to show exactly one
    // message and leave the list as it is.
    for (int id : {IDC_BIOCAL_INSERT, IDC_BIOCAL_EDIT, IDC_BIOCAL_DELETE, IDC_BIOCAL_UP, IDC_BIOCAL_DOWN}) {
      SCOPED_TRACE(id);
      uitest::AnswerMessageBox(IDOK);
      Command(d, id);
      EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{kNoCurrentItem}));
    }
    EXPECT_EQ(BioCalItemsOf(d).size(), 3u);
    d.Click(IDCANCEL);
  });
}

TEST_F(BioCalibrationDlg, StandardTakesTheDefaultsFileAndTheDefaultColour) {
  // In the first file the count is 3 but BC2 is absent, so the second prompt is listed with an
  // empty text. The second file has another major version: its prompt is not taken and the list
  // ends up empty.
  const struct {
    const char* file;
    Texts items;
  } cases[] = {
      {"[Version]\r\nMajor=1\r\nMinor=0\r\n[Parameters]\r\nNumber of BioCalibration=3\r\n"
       "[BioCalibration Strings]\r\nBC1=Augen auf\r\nBC3=Schlucken\r\n",
       {"1\tAugen auf", "2\t", "3\tSchlucken"}},
      {"[Version]\r\nMajor=2\r\nMinor=0\r\n[Parameters]\r\nNumber of BioCalibration=1\r\n"
       "[BioCalibration Strings]\r\nBC1=Augen auf\r\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.size());
    testsupport::WriteBytes(DefaultsFile(), c.file);
    EXPECT_EQ(RunSetUp([&](uitest::DialogDriver& d) {
                d.Click(IDC_BIOCAL_DEFAULT);
                EXPECT_EQ(BioCalItemsOf(d), c.items);
                // After loading, the last prompt is the selected one, here index 2; an empty list
                // has no selection.
                EXPECT_EQ(Selected(d), c.items.empty() ? std::vector<int>{} : std::vector<int>{2});
                d.Click(IDOK);
              }),
              IDOK);
    EXPECT_EQ(Stored().size(), c.items.size());
    // 33023 is 0x80FF. A colour value holds red in its lowest byte, so this is red 255, green 128,
    // blue 0.
    EXPECT_EQ(m_template->GetBioCalibrationColor(), 33023u);
    // Put back so that the next case shows the button setting the colour anew.
    m_template->SetBioCalibrationColor(RGB(1, 2, 3));
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(BioCalibrationDlg, HelpAsksForTheBioCalibrationTopic) {
  const wbtest::HelpRecorder help("x HS_WORKBENCH_IDD_BIOCALIBRATION 4730\n");
  RunSetUp([&](uitest::DialogDriver& d) {
    d.Click(IDC_BIOCAL_HELP);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  // The button and F1 each ask once, both with the number that the recorder's map gives the topic.
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4730u);
}

}  // namespace
