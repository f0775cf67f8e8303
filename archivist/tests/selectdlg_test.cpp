// The selection dialogs: what they offer, what OK and Cancel hand back in each state of the re-reference
// dialog, and how titles, prompts and choices are taken.
#include "archivist/montage/selectdlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/testdriver.h"

namespace {

// Runs CSelRefRecChDlg and CSelectDlg under scripts and checks the items offered, the state of the
// controls and the answer left in the dialog object. Each run follows the same order: SetChoices
// hands over the texts, OnDialog registers the script, DoModal plays it, and GetSelectedIndex and
// GetSelectedText are read afterwards. This counter belongs to the last test, which installs
// CountSelectReport as assertion hook to count reported faults.
int g_selectReports = 0;
int CountSelectReport(const char*, LONG, BOOL) {
  ++g_selectReports;
  return 0;
}

// Each call refills the one static list and returns its address. The pointer thus outlives the
// call, as DoModal runs later, but the next call changes the contents for everyone holding it.
CStringList* Choices(std::initializer_list<const char*> texts) {
  static CStringList list;
  list.RemoveAll();
  for (const char* text : texts) list.AddTail(text);
  return &list;
}

std::vector<std::string> ItemStrings(const std::vector<CString>& items) {
  std::vector<std::string> out;
  for (const CString& item : items) out.push_back(item.GetString());
  return out;
}

class SelectDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
  }
  // Fails a test in which a dialog opened that no script was waiting for.
  void TearDown() override { EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty()); }
};

TEST_F(SelectDialogs, ReferenceStatesDecideOkAndTheAnswer) {
  // Each case: what the user does; the answer the dialog hands back.
  using Steps = std::function<void(uitest::DialogDriver&)>;
  // The index counts in the sorted list on screen, not in the order handed over: "Avg" is passed
  // last and has index 0. An index of -1 with an empty text means no item.
  struct Case {
    const char* what;
    Steps steps;
    INT_PTR result;
    int index;
    const char* text;
  } cases[] = {
      {"re-reference to a chosen item",
       [](uitest::DialogDriver& d) {
         d.Select(IDC_SELECT_CHOICES, 1);
         EXPECT_TRUE(d.IsEnabled(IDOK));
         d.Click(IDOK);
       },
       IDOK, 1, "Cz"},
      {"copy the montage",
       [](uitest::DialogDriver& d) {
         // The item chosen first must not survive the switch: copying clears and disables the
         // list. The caller recognises a copy by IDOK together with index -1.
         d.Select(IDC_SELECT_CHOICES, 2);
         d.Click(IDC_SELECT_COPY_MONTAGE);
         EXPECT_TRUE(d.IsEnabled(IDOK));
         EXPECT_FALSE(d.IsEnabled(IDC_SELECT_CHOICES));
         EXPECT_FALSE(d.IsEnabled(IDC_SELECT_PROMPT));
         EXPECT_EQ(d.Selection(IDC_SELECT_CHOICES), -1);
         EXPECT_EQ(d.CheckState(IDC_SELECT_NEW_REFERENCE), BST_UNCHECKED);
         d.Click(IDOK);
       },
       IDOK, -1, ""},
      {"back to re-reference after a choice",
       [](uitest::DialogDriver& d) {
         d.Select(IDC_SELECT_CHOICES, 0);
         d.Click(IDC_SELECT_COPY_MONTAGE);
         d.Click(IDC_SELECT_NEW_REFERENCE);
         // The detour through the copy state has dropped the first choice, so OK waits for a new
         // one.
         EXPECT_FALSE(d.IsEnabled(IDOK));
         EXPECT_TRUE(d.IsEnabled(IDC_SELECT_CHOICES));
         EXPECT_EQ(d.CheckState(IDC_SELECT_COPY_MONTAGE), BST_UNCHECKED);
         d.Select(IDC_SELECT_CHOICES, 0);
         d.Click(IDOK);
       },
       IDOK, 0, "Avg"},
      {"cancel after a choice",
       [](uitest::DialogDriver& d) {
         // The choice is made and then discarded: after Cancel the index is -1, not 0.
         d.Select(IDC_SELECT_CHOICES, 0);
         d.Click(IDCANCEL);
       },
       IDCANCEL, -1, ""},
      {"cancel in the copy state",
       [](uitest::DialogDriver& d) {
         d.Click(IDC_SELECT_COPY_MONTAGE);
         d.Click(IDCANCEL);
       },
       IDCANCEL, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> offered;
    uitest::OnDialog(IDD_SELECT_REF, [&](uitest::DialogDriver& d) {
      // Opens choosing a new reference, with nothing chosen and OK waiting for a choice.
      EXPECT_EQ(d.CheckState(IDC_SELECT_NEW_REFERENCE), BST_CHECKED);
      EXPECT_EQ(d.Selection(IDC_SELECT_CHOICES), -1);
      EXPECT_FALSE(d.IsEnabled(IDOK));
      EXPECT_STREQ(d.Caption(), "Referenzelektrode setzen");
      offered = ItemStrings(d.Items(IDC_SELECT_CHOICES));
      // Each case ends its steps with OK or Cancel, which is what lets DoModal return.
      c.steps(d);
    });
    CSelRefRecChDlg dialog;
    dialog.SetChoices(nullptr, nullptr, Choices({"Pz", "Cz", "Avg"}));
    EXPECT_EQ(dialog.DoModal(), c.result);
    // Handed over as Pz, Cz, Avg and listed in sorted order.
    EXPECT_EQ(offered, (std::vector<std::string>{"Avg", "Cz", "Pz"}));
    EXPECT_EQ(dialog.GetSelectedIndex(), c.index);
    EXPECT_STREQ(dialog.GetSelectedText(), c.text);
  }
}

TEST_F(SelectDialogs, TitlePromptAndChoicesAreTakenOnce) {
  // An empty title or prompt brings up the dialog's default text; a given one replaces it.
  struct Case {
    CString title;
    CString prompt;
    const char* caption;
    const char* shownPrompt;
  } cases[] = {
      {"", "", "Ausw\xE4hlen", "Klicken sie hier, um ihre Auswahl anzugeben:"},
      {"Kanal", "Welcher Kanal?", "Kanal", "Welcher Kanal?"},
  };
  for (const Case& c : cases) {
    CString caption, prompt;
    std::vector<std::string> offered;
    uitest::OnDialog(IDD_SELECT, [&](uitest::DialogDriver& d) {
      caption = d.Caption();
      prompt = d.Text(IDC_SELECT_PROMPT);
      offered = ItemStrings(d.Items(IDC_SELECT_CHOICES));
      d.Select(IDC_SELECT_CHOICES, 1);
      d.Click(IDOK);
    });
    CSelectDlg dialog;
    dialog.SetChoices(&c.title, &c.prompt, Choices({"O2", "O1"}));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_STREQ(caption, c.caption);
    EXPECT_STREQ(prompt, c.shownPrompt);
    EXPECT_EQ(offered, (std::vector<std::string>{"O1", "O2"}));
    // "O2" was handed over first but is sorted behind "O1", hence index 1.
    EXPECT_EQ(dialog.GetSelectedIndex(), 1);
    EXPECT_STREQ(dialog.GetSelectedText(), "O2");

    // The choices went with the first run: the second offers nothing, and OK without a choice keeps the
    // earlier answer.
    uitest::OnDialog(IDD_SELECT, [&](uitest::DialogDriver& d) {
      offered = ItemStrings(d.Items(IDC_SELECT_CHOICES));
      // Unlike the re-reference dialog, this one accepts OK with nothing selected.
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(dialog.GetSelectedIndex(), 1);
    // Another DoModal does not clear an old answer, so a caller that reuses the dialog has to
    // reset it.
    dialog.ResetSelection();
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
    EXPECT_STREQ(dialog.GetSelectedText(), "");
  }
}

TEST_F(SelectDialogs, AnEmptyListOfChoicesIsAFault) {
  // The previous hook is put back at the end. The checks between are EXPECTs, which do not leave
  // the test early, so that line is reached.
  const KvtAssertHook previous = KvtSetAssertHook(&CountSelectReport);
  g_selectReports = 0;
  CSelectDlg dialog;
  CStringList none;
  dialog.SetChoices(nullptr, nullptr, &none);
  EXPECT_EQ(g_selectReports, 1);
  // Only an empty list is reported; a null list adds no report, so the count stays at 1.
  dialog.SetChoices(nullptr, nullptr, nullptr);
  EXPECT_EQ(g_selectReports, 1);
  KvtSetAssertHook(previous);
}

}  // namespace
