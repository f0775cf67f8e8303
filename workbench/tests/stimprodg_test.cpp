// "Photostimulatorprotokoll einstellen" with "Protokollname" and "Photoprotokollschritt bearbeiten" through
// the UI test driver: the protocols and their step items, naming and deleting protocols, the step dialog's
// checks and what add, insert, edit and remove store, "Speichern", "Abbrechen" and help.
#include "workbench/recording/stimprodg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "columnstest.h"
#include "dialogtest.h"
#include "helptest.h"
#include "texttest.h"

namespace {

using wbtest::Texts;

// A step as the tests write it: the frequency in Hz, where 0 shows as "Aus", and the duration in
// seconds, where values above 60 show as "Man. Stop".
struct Step {
  float frequency;
  UINT duration;
};

// Adds the steps in the order given, so step n of the braces is item n of the dialog's step list.
// An empty braces list gives a protocol without steps, which the dialog refuses on OK but lets the
// user fill.
void Append(CStimuliProtocolArray& list, const char* name, const std::vector<Step>& steps) {
  CStimuliProtocol protocol(name);
  for (const Step& s : steps) protocol.AddStep(s.frequency, s.duration);
  list.Add(protocol);
}

// Works for list boxes and combo boxes alike, in the order shown. A row of the step list comes
// back as one text with a tab between its columns, so 10 Hz for 5 s reads "10\t5".
Texts ItemsOf(uitest::DialogDriver& d, int id) {
  Texts items;
  for (const CString& item : d.Items(id)) items.emplace_back(item.GetString());
  return items;
}

// The steps of a protocol as "frequency/duration".
Texts StepsOf(const CStimuliProtocol& protocol) {
  // The cast cuts off the fraction: 12.9 Hz would read "12". Tests that compare through this
  // function therefore use whole frequencies, or a wrong fraction would go unnoticed.
  Texts steps;
  for (UINT s = 0; s < protocol.GetNumSteps(); ++s)
    steps.push_back(std::to_string(static_cast<int>(protocol.GetStepFrequency(s))) + "/" +
                    std::to_string(protocol.GetStepDuration(s)));
  return steps;
}

// Takes the boxes out of the driver, so each call returns just those shown since the last one. A
// test that needs the caption as well must call TakeMessageBoxes itself instead.
Texts StimProDlgMessageTexts() {
  Texts texts;
  for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) texts.emplace_back(box.text.GetString());
  return texts;
}

// Sets the selection by message, with -1 for none. A list box sends its parent no LBN_SELCHANGE
// for LB_SETCURSEL, so the command clicked next has to work from the selection the list has at
// that moment.
void SetStepSelection(uitest::DialogDriver& d, int item) {
  ::SendMessage(::GetDlgItem(d.Handle(), IDC_PROTOCOL_STEPS), LB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

// Runs the protocol dialog on m_protocols and keeps what it holds afterwards in m_edited.
// Comparing the two shows that edits stay in the dialog until the caller fetches them.
class StimProtocolDlg : public wbtest::DialogTest {
 protected:
  // Runs the protocol dialog on the list; its result, and the dialog's list after it in `edited`.
  INT_PTR RunProtocols(const std::function<void(uitest::DialogDriver&)>& script) {
    // The dialog object outlives its window, so its list can still be fetched after Run has
    // returned. This happens after a cancel too; m_edited alone does not tell whether the user
    // confirmed.
    CStimuliProtocolDlg dialog(m_protocols);
    const INT_PTR result = Run(dialog, IDD_STIMULI_PROTOCOL, script);
    dialog.GetStimuliProtocols(m_edited);
    return result;
  }
  // The next step dialog: checks what it shows, then the frequency item and duration text chosen, and OK.
  static void NextStep(const char* shownFrequency, const char* shownDuration, int frequencyItem,
                       const char* duration) {
    // The script has to be registered before the click that opens the step dialog, because that
    // click returns only once the modal dialog has ended. It runs after this function is left,
    // hence the capture by value; only the pointers are copied, so the texts must live on, as
    // literals do.
    uitest::OnDialog(IDD_PROTOCOL_STEP, [=](uitest::DialogDriver& s) {
      EXPECT_STREQ(s.Text(IDC_STEP_FREQUENCY), shownFrequency);
      EXPECT_STREQ(s.Text(IDC_STEP_DURATION), shownDuration);
      // Item index and frequency are the same number here: item 0 is "Aus" and item 63 is "63", so
      // frequencyItem 10 chooses 10 Hz.
      s.Select(IDC_STEP_FREQUENCY, frequencyItem);
      s.SetText(IDC_STEP_DURATION, duration);
      s.Click(IDOK);
    });
  }
  // Like NextStep, to be called before the click on "new". The name is passed on as typed, blanks
  // included, so that the dialog's own checks see it.
  static void NextName(const char* name) {
    uitest::OnDialog(IDD_PROTOCOL_DEFINITION, [=](uitest::DialogDriver& n) {
      n.SetText(IDC_PROTOCOL_NAME, name);
      n.Click(IDOK);
    });
  }

  // The caller's list, handed to the dialog. Tests look at it again after the run to show that it
  // is unchanged.
  CStimuliProtocolArray m_protocols;
  CStimuliProtocolArray m_edited;
};

TEST_F(StimProtocolDlg, OpeningListsTheProtocolsAndShowsTheFirstOnesSteps) {
  // The values cover each way a row is shown: 12.9 Hz is cut to "12" and not rounded to 13, 0 Hz
  // becomes "Aus", and both 120 s and 3600 s become "Man. Stop".
  Append(m_protocols, "Nacht", {{10, 5}, {0, 7}, {12.9f, 120}, {0, 3600}});
  Append(m_protocols, "Tag", {{1, 1}});
  EXPECT_EQ(RunProtocols([&](uitest::DialogDriver& d) {
              EXPECT_STREQ(d.Caption(), "Photostimulatorprotokoll einstellen");
              // For a window without an attached object FromHandle makes a plain temporary CWnd,
              // so the cast succeeds only if the dialog has tied a CListBoxEx to the control.
              // Without it the columns could not be read.
              auto* list = dynamic_cast<CListBoxEx*>(CWnd::FromHandle(::GetDlgItem(d.Handle(), IDC_PROTOCOL_STEPS)));
              ASSERT_NE(list, nullptr);
              EXPECT_EQ(wbtest::ColumnsOf::Titles(*list), (Texts{"Frequenz [Hz]", "Dauer [s]"}));
              EXPECT_EQ(wbtest::ColumnsOf::Widths(*list), (std::vector<UINT>{56, 62}));
              EXPECT_EQ(wbtest::ColumnsOf::Formats(*list), (std::vector<UINT>{9, 9}));
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_NAMES), (Texts{"Nacht", "Tag"}));
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_NAMES), 0);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS),
                        (Texts{"10\t5", "Aus\t7", "12\tMan. Stop", "Aus\tMan. Stop"}));
              // Choosing another protocol has to replace the step rows, not add to them: only the
              // one step of "Tag" may remain.
              d.Select(IDC_PROTOCOL_NAMES, 1);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS), (Texts{"1\t1"}));
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(StimProtocolDlg, NewProtocolsAreCheckedAndStandAtTheTop) {
  Append(m_protocols, "Nacht", {{10, 5}});
  EXPECT_EQ(RunProtocols([&](uitest::DialogDriver& d) {
              // Blanks alone count as an empty name.
              NextName("   ");
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDC_PROTOCOL_NEW);
              NextName("Nacht");
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDC_PROTOCOL_NEW);
              EXPECT_EQ(StimProDlgMessageTexts(),
                        (Texts{"Protokollname darf nicht leer sein!", "Protokollname bereits in Benutzung."}));
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_NAMES), (Texts{"Nacht"}));
              // Names are compared with case, so "nacht" is accepted beside "Nacht".
              NextName("nacht");
              d.Click(IDC_PROTOCOL_NEW);
              // The leading blank is kept. Both new protocols are put at index 0, so the later
              // one, " Abend", ends up above "nacht".
              NextName(" Abend");
              d.Click(IDC_PROTOCOL_NEW);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_NAMES), (Texts{" Abend", "nacht", "Nacht"}));
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_NAMES), 0);
              EXPECT_TRUE(ItemsOf(d, IDC_PROTOCOL_STEPS).empty());
              // Two protocols without steps: the first is named and the dialog stays.
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDOK);
              const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
              ASSERT_EQ(boxes.size(), 1u);
              EXPECT_STREQ(boxes[0].caption, "Fehler");
              // One of the two blanks before "Abend" belongs to the message text, the other to the
              // name.
              EXPECT_STREQ(boxes[0].text, "Das Protokoll  Abend muss aus mindestens\neinem Schritt bestehen.");
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  // The caller's list is as it was.
  ASSERT_EQ(m_protocols.GetSize(), 1);
  EXPECT_STREQ(m_protocols[0].GetProtocolName(), "Nacht");
}

TEST_F(StimProtocolDlg, DeletingAsksAndSelectsTheProtocolNowAtThePlaceOrBefore) {
  // Gives A, B and C the frequencies 1, 2 and 3, so the step list tells which protocol is shown:
  // "2\t1" can only be B.
  for (const char* name : {"A", "B", "C"}) Append(m_protocols, name, {{static_cast<float>(name[0] - 'A' + 1), 1}});
  EXPECT_EQ(RunProtocols([&](uitest::DialogDriver& d) {
              // C is the last item, so nothing moves up to index 2 and the selection falls back to
              // B at index 1.
              d.Select(IDC_PROTOCOL_NAMES, 2);
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDC_PROTOCOL_DELETE);
              // The hex escape is the umlaut as a single byte. It ends before the "s", which is no
              // hex digit; a letter from a to f in that place would be read as part of it.
              EXPECT_EQ(StimProDlgMessageTexts(), (Texts{"Protokoll l\xF6schen \"C\"?"}));
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_NAMES), (Texts{"A", "B"}));
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_NAMES), 1);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS), (Texts{"2\t1"}));
              uitest::AnswerMessageBox(IDCANCEL);
              d.Click(IDC_PROTOCOL_DELETE);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_NAMES), (Texts{"A", "B"}));
              // With A gone, B moves up to index 0. The selection index stays 0, but the rows must
              // now be B's.
              d.Select(IDC_PROTOCOL_NAMES, 0);
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDC_PROTOCOL_DELETE);
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_NAMES), 0);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS), (Texts{"2\t1"}));
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDC_PROTOCOL_DELETE);
              EXPECT_TRUE(ItemsOf(d, IDC_PROTOCOL_NAMES).empty());
              EXPECT_TRUE(ItemsOf(d, IDC_PROTOCOL_STEPS).empty());
              // The cancelled question and those for A and B. The one for C was taken out above.
              EXPECT_EQ(StimProDlgMessageTexts().size(), 3u);
              // A list without protocols is accepted; only a protocol without steps holds up OK.
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(m_edited.GetSize(), 0);
}

TEST_F(StimProtocolDlg, TheStepDialogRefusesFrequenciesAndDurationsOutOfRange) {
  // Set up once for all cases: the dialog leaves the caller's list alone, so each case starts
  // again from 10 Hz and 5 s.
  Append(m_protocols, "Nacht", {{10, 5}});
  struct Case {
    const char* duration;
    bool addedFrequency64;  // the frequency list given an item "64", chosen
    const char* refusal;    // empty: accepted
    const char* item;
  } cases[] = {
      {"0", false, "Als Dauer sind nur \"Manueller Stopp\" oder eine Zeit zwischen 1 und 60 Sekunden m\xF6glich.", ""},
      {"61", false, "Als Dauer sind nur \"Manueller Stopp\" oder eine Zeit zwischen 1 und 60 Sekunden m\xF6glich.", ""},
      {"5", true, "Die Frequenz muss zwischen 0 (Aus) und 63Hz liegen.", ""},
      {"60", false, "", "Aus\t60"},
      {"120", false, "", "Aus\tMan. Stop"},
      {"3600", false, "", "Aus\tMan. Stop"},
      {"Man. Stop", false, "", "Aus\tMan. Stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    RunProtocols([&](uitest::DialogDriver& d) {
      // Edit does nothing without a selected step, and the script below would then never run.
      SetStepSelection(d, 0);
      uitest::OnDialog(IDD_PROTOCOL_STEP, [&](uitest::DialogDriver& s) {
        EXPECT_STREQ(s.Caption(), "Photoprotokollschritt bearbeiten");
        EXPECT_STREQ(s.Text(IDC_STEP_FREQUENCY), "10");
        EXPECT_STREQ(s.Text(IDC_STEP_DURATION), "5");
        EXPECT_EQ(ItemsOf(s, IDC_STEP_DURATION), (Texts{"1", "2", "3", "4", "5", "10", "15", "20", "30", "40", "50",
                                                        "60", "Man. Stop"}));
        const Texts frequencies = ItemsOf(s, IDC_STEP_FREQUENCY);
        ASSERT_EQ(frequencies.size(), 64u);
        EXPECT_EQ(frequencies.front(), "Aus");
        EXPECT_EQ(frequencies.back(), "63");
        // The list offers nothing above 63, so the range check can be reached only by adding an
        // item. It lands at index 64, behind "Aus" and 1 to 63.
        if (c.addedFrequency64) {
          ::SendMessage(::GetDlgItem(s.Handle(), IDC_STEP_FREQUENCY), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("64"));
          s.Select(IDC_STEP_FREQUENCY, 64);
        } else {
          s.Select(IDC_STEP_FREQUENCY, 0);
        }
        s.SetText(IDC_STEP_DURATION, c.duration);
        // The answer must be waiting before OK is clicked, since the box is modal. It is queued
        // only where a refusal is expected, so an accepted case leaves none over.
        if (*c.refusal) uitest::AnswerMessageBox(IDOK);
        s.Click(IDOK);
        // A refusal keeps the step dialog open, so the script has to cancel it. The step then
        // still reads "10\t5".
        if (*c.refusal) {
          const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
          ASSERT_EQ(boxes.size(), 1u);
          EXPECT_STREQ(boxes[0].caption, "Fehler");
          EXPECT_STREQ(boxes[0].text, c.refusal);
          s.Click(IDCANCEL);
        }
      });
      d.Click(IDC_STEP_EDIT);
      EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS), (Texts{*c.item ? c.item : "10\t5"}));
      d.Click(IDOK);
    });
    ASSERT_EQ(m_edited.GetSize(), 1);
    // Character 4 of the item is the first one after "Aus" and the tab: "M" for "Man. Stop", "6"
    // for "60". A manual stop is stored as 120 s however it was entered, so a typed 3600 also
    // gives "0/120".
    EXPECT_EQ(StepsOf(m_edited[0]), (Texts{*c.item ? (c.item[4] == 'M' ? "0/120" : "0/60") : "10/5"}));
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(StimProtocolDlg, AddInsertEditAndRemoveStoreTheStepsWithTheLastValues) {
  Append(m_protocols, "Leer", {});
  Append(m_protocols, "Nacht", {{4, 4}});
  EXPECT_EQ(RunProtocols([&](uitest::DialogDriver& d) {
              // Inserting into an empty protocol gives one step; the dialog starts on "Aus" and 1 s.
              NextStep("Aus", "1", 10, "3600");
              d.Click(IDC_STEP_INSERT);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS), (Texts{"10\tMan. Stop"}));
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_STEPS), 0);
              // Adding starts on "Aus" with the last duration; inserting on the last frequency.
              NextStep("Aus", "Man. Stop", 10, "7");
              // Add puts the step at the end, behind the selected one, and selects it.
              d.Click(IDC_STEP_ADD);
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_STEPS), 1);
              // No step selected: inserted at the top.
              SetStepSelection(d, -1);
              // The add just confirmed left 10 Hz and 7 s as the last values, and insert starts on
              // both.
              NextStep("10", "7", 3, "2");
              d.Click(IDC_STEP_INSERT);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS), (Texts{"3\t2", "10\tMan. Stop", "10\t7"}));
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_STEPS), 0);
              // Opening the dialog for an add sets the last frequency to "Aus" even though it is
              // cancelled here. The insert below therefore starts on "Aus" and not on the 3 Hz
              // confirmed before; the duration stays at 2.
              uitest::OnDialog(IDD_PROTOCOL_STEP, [](uitest::DialogDriver& s) {
                EXPECT_STREQ(s.Text(IDC_STEP_FREQUENCY), "Aus");
                EXPECT_STREQ(s.Text(IDC_STEP_DURATION), "2");
                s.Click(IDCANCEL);
              });
              d.Click(IDC_STEP_ADD);
              // Before the selected step; editing leaves the last values alone.
              SetStepSelection(d, 2);
              NextStep("Aus", "2", 5, "3600");
              d.Click(IDC_STEP_INSERT);
              // The new 5 Hz step takes index 2 and moves "10\t7" to 3. It stays selected, so the
              // edit that follows works on it.
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_STEPS), 2);
              NextStep("5", "Man. Stop", 0, "3600");
              d.Click(IDC_STEP_EDIT);
              // Still starts on 5 Hz. Had the edit above become the last value, "Aus" would be
              // shown.
              NextStep("5", "Man. Stop", 1, "1");
              d.Click(IDC_STEP_INSERT);
              EXPECT_EQ(ItemsOf(d, IDC_PROTOCOL_STEPS),
                        (Texts{"3\t2", "10\tMan. Stop", "1\t1", "Aus\tMan. Stop", "10\t7"}));
              // Removing the last leaves no selection; another one the step now at its place.
              SetStepSelection(d, 4);
              d.Click(IDC_STEP_REMOVE);
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_STEPS), -1);
              SetStepSelection(d, 1);
              // Takes out "10\tMan. Stop". "1\t1" moves up to index 1 and is selected.
              d.Click(IDC_STEP_REMOVE);
              EXPECT_EQ(d.Selection(IDC_PROTOCOL_STEPS), 1);
              // Commands without a selected step do nothing.
              SetStepSelection(d, -1);
              d.Click(IDC_STEP_REMOVE);
              d.Click(IDC_STEP_EDIT);
              d.Click(IDOK);
            }),
            IDOK);
  ASSERT_EQ(m_edited.GetSize(), 2);
  EXPECT_STREQ(m_edited[0].GetProtocolName(), "Leer");
  // Entered as 3600 and stored as 120, the value for a manual stop.
  EXPECT_EQ(StepsOf(m_edited[0]), (Texts{"3/2", "1/1", "0/120"}));
  EXPECT_EQ(StepsOf(m_edited[1]), (Texts{"4/4"}));
  EXPECT_EQ(StepsOf(m_protocols[0]), Texts{});
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(StimProtocolDlg, HelpOfAllThreeDialogsAsksForTheProtocolTopic) {
  // The map holds this one topic, so help from each of the three dialogs has to resolve to the
  // same name. The program's name is part of it and is therefore put in at run time.
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_STIMULIPROTOCOLDEF 4720\n");
  Append(m_protocols, "Nacht", {{10, 5}});
  RunProtocols([&](uitest::DialogDriver& d) {
    d.Click(IDC_PROTOCOL_HELP);
    d.PressKey(VK_F1);
    // Registered before the click on "new", and cancelled so that no protocol is added; the step
    // dialog below is treated the same way.
    uitest::OnDialog(IDD_PROTOCOL_DEFINITION, [](uitest::DialogDriver& n) {
      n.Click(IDC_PROTOCOL_NAME_HELP);
      n.Click(IDCANCEL);
    });
    d.Click(IDC_PROTOCOL_NEW);
    uitest::OnDialog(IDD_PROTOCOL_STEP, [](uitest::DialogDriver& s) {
      s.Click(IDC_STEP_HELP);
      s.Click(IDCANCEL);
    });
    d.Click(IDC_STEP_ADD);
    d.Click(IDCANCEL);
  });
  // The help button and F1 in the protocol dialog, then the help buttons of the name and step
  // dialogs.
  EXPECT_EQ(help.Count(), 4);
  EXPECT_EQ(help.Context(), 4720u);
}

}  // namespace
