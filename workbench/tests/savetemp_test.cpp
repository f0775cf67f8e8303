// "Vorlage speichern" and "Vorlage laden" through the UI test driver: the stored names listed, the
// refusals of a name in their order, and the name and path an accepted or chosen template takes.
#include "workbench/recording/savetemp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/patient.h"
#include "assertcounter.h"
#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "texttest.h"
#include "workbench/recording/rectemplate.h"

namespace {

using wbtest::Texts;

// The comma is refused with this text as well; the test adds it to the characters named here.
constexpr const char* kBadCharacters =
    "Ein Dateinamen darf keines der folgenden Zeichen enthalten:\n\t\t/ \\ : * ? \" < > |";
constexpr const char* kExists = "Diese Vorlage existiert bereits.\nBitte benutzen sie einen anderen Namen.";
constexpr const char* kNoName = "Bitte geben sie den Dateinamen an.";
constexpr const char* kReserved = "DEFAULT.TEM ist ein reservierter Dateiname im RECORDER.";

// Converts the list to plain texts, so that content and order are checked in one comparison.
Texts ItemsOf(uitest::DialogDriver& d) {
  Texts items;
  for (const CString& item : d.Items(IDC_TEMPLATE_LIST)) items.emplace_back(item.GetString());
  return items;
}

// Patient, template and stored names belong to the fixture, so a test can look at the template
// after the dialog has closed.
class TemplateSaveLoad : public wbtest::DialogTest {
 protected:
  // A save value other than 0 opens the dialog for saving, 0 for loading. The array of names is
  // declared before the dialog and therefore outlives it. The result is the one the dialog closed
  // with, IDOK or IDCANCEL.
  INT_PTR RunDialog(int save, const std::function<void(uitest::DialogDriver&)>& script) {
    CStringArray names;
    CTemplateSaveLoadDialog dialog(nullptr, &m_patient, &m_template, wbtest::Fill(names, m_names), save);
    return Run(dialog, IDD_TEMPLATE_SAVELOAD, script);
  }

  CPatient m_patient;
  CRecordingTemplate m_template{"Night1"};
  // "Night1" stands before "Abend" on purpose of the order check: the dialog lists them sorted, so
  // "Abend" has index 0 and "Night1" index 1.
  Texts m_names{"Night1", "", "default.TEM", "Abend", "DEFAULT.TEM"};
};

TEST_F(TemplateSaveLoad, SaveModeRefusesNamesInOrderAndTakesANewOne) {
  struct Refusal {
    std::string name;
    const char* text;
    UINT type;
  };
  // Trailing blanks are ignored, so "DEFAULT.TEM  " is still reserved, "   " counts as no name and
  // "Abend  " as an existing one. Upper and lower case do not matter either: "night1" collides
  // with "Night1".
  std::vector<Refusal> refusals = {
      {"default.tem", kReserved, MB_OK},
      {"DEFAULT.TEM  ", kReserved, MB_OK},
      {"", kNoName, MB_OK | MB_ICONEXCLAMATION},
      {"   ", kNoName, MB_OK | MB_ICONEXCLAMATION},
      {"night1", kExists, MB_OK | MB_ICONEXCLAMATION},
      {"Abend  ", kExists, MB_OK | MB_ICONEXCLAMATION},
  };
  // Each of the ten characters is placed inside an otherwise acceptable name, such as "Na:cht", so
  // that only the character can cause the refusal.
  for (char c : std::string("/\\:*?\"<>|,")) refusals.push_back({std::string("Na") + c + "cht", kBadCharacters, MB_OK | MB_ICONERROR});
  EXPECT_EQ(RunDialog(1, [&](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Caption(), "Vorlage speichern");
              EXPECT_STREQ(d.Text(IDC_TEMPLATE_SAVELOAD), "Speichern");
              EXPECT_STREQ(d.Text(IDC_TEMPLATE_NAME), "Night1");
              EXPECT_TRUE(d.IsEnabled(IDC_TEMPLATE_NAME));
              EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), IDC_TEMPLATE_NAME), EM_GETLIMITTEXT, 0, 0), 63);
              // "DEFAULT.TEM" in any case and empty names are not listed; the template's own is selected.
              EXPECT_EQ(ItemsOf(d), (Texts{"Abend", "Night1"}));
              EXPECT_EQ(d.Selection(IDC_TEMPLATE_LIST), 1);
              d.Select(IDC_TEMPLATE_LIST, 0);
              EXPECT_STREQ(d.Text(IDC_TEMPLATE_NAME), "Abend");
              for (const Refusal& r : refusals) {
                SCOPED_TRACE(r.name);
                d.SetText(IDC_TEMPLATE_NAME, r.name.c_str());
                // The answer has to be ready before the click, because the message box opens and
                // waits for it while the click is being handled.
                uitest::AnswerMessageBox(IDOK);
                d.Click(IDC_TEMPLATE_SAVELOAD);
                // Taking the boxes also clears the record, so each round sees only its own. The
                // size is asserted because boxes[0] is read next.
                const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_STREQ(boxes[0].caption, "Fehler");
                EXPECT_STREQ(boxes[0].text, r.text);
                EXPECT_EQ(boxes[0].type, r.type);
              }
              // The dialog has stayed open through all the refusals, and none of them has touched
              // the template.
              EXPECT_STREQ(m_template.GetTemplateFileName(), "Night1");
              d.SetText(IDC_TEMPLATE_NAME, "Night2 ");
              d.Click(IDC_TEMPLATE_SAVELOAD);
            }),
            IDOK);
  // "Night2 " is accepted without its trailing blank. The path is made of the user folder, the
  // trimmed name and ".TEM".
  EXPECT_STREQ(m_template.GetTemplateFileName(), "Night2");
  EXPECT_EQ(std::string(m_template.GetTemplateFullPath()), std::string(KvtGetUserPath()) + "Night2.TEM");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(TemplateSaveLoad, LoadModeTakesTheSelectedTemplate) {
  // A name that is not among the stored ones, so the dialog opens with nothing selected.
  m_template.SetTemplateFileName("Neu");
  EXPECT_EQ(RunDialog(0, [&](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Caption(), "Vorlage laden");
              EXPECT_STREQ(d.Text(IDC_TEMPLATE_SAVELOAD), "Laden");
              EXPECT_STREQ(d.Text(IDC_TEMPLATE_NAME), "Neu");
              EXPECT_FALSE(d.IsEnabled(IDC_TEMPLATE_NAME));
              EXPECT_EQ(d.Selection(IDC_TEMPLATE_LIST), -1);
              // Nothing selected: the button does nothing.
              d.Click(IDC_TEMPLATE_SAVELOAD);
              // That this selection still works shows that the click before it did not close the
              // dialog.
              d.Select(IDC_TEMPLATE_LIST, 1);
              EXPECT_STREQ(d.Text(IDC_TEMPLATE_NAME), "Night1");
              d.Click(IDC_TEMPLATE_SAVELOAD);
            }),
            IDOK);
  EXPECT_STREQ(m_template.GetTemplateFileName(), "Night1");
  EXPECT_EQ(std::string(m_template.GetTemplateFullPath()), std::string(KvtGetUserPath()) + "Night1.TEM");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(TemplateSaveLoad, CancelLeavesTheTemplateAndANullPatientOrTemplateIsReported) {
  EXPECT_EQ(RunDialog(1, [](uitest::DialogDriver& d) {
              d.SetText(IDC_TEMPLATE_NAME, "Neu");
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_STREQ(m_template.GetTemplateFileName(), "Night1");
  // Counting starts after the cancelled run, so only the two constructors below can add reports.
  wbtest::AssertCounter reports;
  CStringArray names;
  CTemplateSaveLoadDialog withoutPatient(nullptr, nullptr, &m_template, names, 1);
  CTemplateSaveLoadDialog withoutTemplate(nullptr, &m_patient, nullptr, names, 0);
  // One report for each constructor, made without either dialog being run; a second report from
  // one of them would fail here too.
  EXPECT_EQ(reports.Units(), (std::vector<std::string>{"SAVETEMP", "SAVETEMP"}));
}

}  // namespace
