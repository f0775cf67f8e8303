// The display-montage editor's channels: entry from picks and formulas, add, insert, replace, delete and
// move, and the default montages of "Referenzelektrode setzen".
#include <gtest/gtest.h>

#include <algorithm>

#include "archivist/montage/editreformmtgdlg.h"
#include "archivist/montage/selectdlg.h"
#include "commons/commonsmodule.h"
#include "platform/ui/commdlg.h"
#include "prompter/kvmsgbox.h"
#include "reformeditortest.h"

namespace {

using reformtest::EditorTest;
using reformtest::TestEditor;
using TextList = std::vector<std::string>;

// The fixture adds nothing to EditorTest, which supplies m_montage, m_recording, m_physical and
// the helpers. In each test the script is queued with uitest::OnDialog before editor.Edit, because
// Edit returns only once the dialog is closed. The script runs inside that call, so what it
// captures by reference is still alive, and the montage is checked after Edit has returned.
class ReformChannels : public EditorTest {};

// One dialog session goes through both kinds of entry, so each step starts from the fields and the
// list the step before has left.
TEST_F(ReformChannels, PicksEnterElectrodesOrFormulas) {
  TestEditor editor;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    // Bipolar entry: the picks fill the first and the second electrode in turn.
    EXPECT_EQ(d.CheckState(IDC_REFMTG_BIPOLAR), BST_CHECKED);
    EXPECT_TRUE(d.IsVisible(IDC_REFMTG_ELECTRODE1));
    EXPECT_FALSE(d.IsVisible(IDC_REFMTG_FORMULA));
    Pick(d, "Fp1");
    // One electrode does not make a bipolar channel yet, so adding stays disabled until the second
    // pick.
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_ADD));
    Pick(d, "F3");
    EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_ADD));
    d.Click(IDC_REFMTG_ADD);
    // After an add the turn is back at the first electrode. The second field still holds F3 from
    // the channel just added, until the next pick overwrites it.
    Pick(d, "Cz");
    EXPECT_STREQ(d.Text(IDC_REFMTG_ELECTRODE1), "Cz");
    EXPECT_STREQ(d.Text(IDC_REFMTG_ELECTRODE2), "F3");
    // A double pick after the first electrode: its first click sets the second, the double click adds.
    Pick(d, "Fp1");
    Pick(d, "Fp1", ELECTRODEMAP_DOUBLE);
    // Row 1 is the channel Cz-Fp1 just added: adding moves the selection to the new row.
    EXPECT_EQ(SelectedChannels(d), std::vector<int>{1});

    // Formula entry: picks are appended; the label follows the formula while the box is checked.
    d.Click(IDC_REFMTG_FORMULA_ENTRY);
    EXPECT_TRUE(d.IsVisible(IDC_REFMTG_FORMULA));
    EXPECT_FALSE(d.IsVisible(IDC_REFMTG_ELECTRODE1));
    // The trailing minus leaves the formula open, so the pick of Cz completes it at the end of the
    // text.
    d.SetText(IDC_REFMTG_FORMULA, "(Fp1+F3)/2-");
    Pick(d, "Cz");
    EXPECT_STREQ(d.Text(IDC_REFMTG_FORMULA), "(Fp1+F3)/2-Cz");
    EXPECT_STREQ(d.Text(IDC_REFMTG_LABEL), "");
    // Ticking the box copies the formula already entered into the label at once; later edits of
    // the formula are copied as they happen.
    d.Click(IDC_REFMTG_USE_FORMULA);
    EXPECT_STREQ(d.Text(IDC_REFMTG_LABEL), "(Fp1+F3)/2-Cz");
    d.SetText(IDC_REFMTG_FORMULA, "(Fp1+F3+Cz)/3-(Cz+F3)/2");
    // The label is cut to 17 characters, which here ends it after "(Cz". The formula itself stays
    // whole, as the third channel shows after OK.
    EXPECT_STREQ(d.Text(IDC_REFMTG_LABEL), "(Fp1+F3+Cz)/3-(Cz");
    d.Click(IDC_REFMTG_ADD);

    // A double pick while "&Hinzufuegen" is disabled beeps.
    d.SetText(IDC_REFMTG_FORMULA, "");
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_ADD));
    Pick(d, "Fp1", ELECTRODEMAP_DOUBLE);
    d.Click(IDOK);
  });
  ASSERT_EQ(editor.Edit(m_montage), 1);
  // Each text is label=formula. Bipolar channels get the electrode pair as both, for example
  // Fp1-F3.
  EXPECT_EQ(Channels(*m_montage),
            (TextList{"Fp1-F3=Fp1-F3", "Cz-Fp1=Cz-Fp1", "(Fp1+F3+Cz)/3-(Cz=(Fp1+F3+Cz)/3-(Cz+F3)/2"}));
  // Exactly one tone: the earlier double pick, made while adding was enabled, gave none.
  EXPECT_EQ(uitest::TakeTones(), std::vector<uitest::Tone>{(uitest::Tone{400, 200})});
}

// The cases share one dialog and build on each other. The two entries that are taken raise the
// count from 126 to 127 and then to 128, so the last two cases meet a full montage. Changing the
// order, or adding a case that is taken, shifts the point at which the limit is hit.
TEST_F(ReformChannels, AddAndInsertCheckLabelsAndTheLimit) {
  // 126 channels leave room for exactly two more below the limit of 128. The labels K0 to K125 are
  // distinct and differ from those of the cases.
  for (int n = 0; n < 126; ++n) ASSERT_EQ(m_montage->AddChannel(("K" + std::to_string(n)).c_str(), "Fp1", 0), 1);
  CString tooMany;
  tooMany.Format(Text(23093).c_str(), 128);
  struct Case {
    const char* label;
    const char* formula;
    int button;
    std::string message;  // empty: taken
    UINT icon;            // 0: not checked
  } cases[] = {
      {"Abcdefghijklmnopq", "F3", IDC_REFMTG_ADD, "", 0},  // 17 characters
      {"Abcdefghijklmnopqr", "F3", IDC_REFMTG_ADD, CommonsLoadString(43).GetString(), MB_ICONERROR},
      {" ", "F3", IDC_REFMTG_ADD, Text(22347), 0},
      {"Bad", "F3+", IDC_REFMTG_ADD, Text(22243), 0},
      {"Ins", "Cz", IDC_REFMTG_INSERT, "", 0},  // the 128th, before the selected first channel
      {"Over", "Cz", IDC_REFMTG_ADD, tooMany.GetString(), MB_ICONERROR},
      {"Over", "Cz", IDC_REFMTG_INSERT, tooMany.GetString(), MB_ICONERROR},
  };
  TestEditor editor;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // Selecting comes before entering, since a selection fills the entry fields from the channel
      // and would overwrite the case's text. It is repeated for each case because an add moves the
      // selection to the new last row, while the insertion is expected before row 0.
      SelectChannels(d, {0});
      EnterFormula(d, c.label, c.formula);
      // The answer has to be queued before the click, which does not return until the box is
      // closed.
      if (!c.message.empty()) uitest::AnswerMessageBox(IDOK);
      const int before = static_cast<int>(d.Items(IDC_REFMTG_CHANNELS).size());
      d.Click(c.button);
      const auto boxes = uitest::TakeMessageBoxes();
      // A fatal assertion, because boxes[0] is read next and must exist when a message is
      // expected.
      ASSERT_EQ(boxes.size(), c.message.empty() ? 0u : 1u);
      if (!c.message.empty()) {
        EXPECT_EQ(boxes[0].text.GetString(), c.message);
        if (c.icon) {
          // The type also carries the button flags; the mask leaves the icon bits for the
          // comparison.
          EXPECT_EQ(boxes[0].type & MB_ICONMASK, c.icon);
        }
        // Nothing changed; the entry is kept.
        EXPECT_EQ(static_cast<int>(d.Items(IDC_REFMTG_CHANNELS).size()), before);
        EXPECT_STREQ(d.Text(IDC_REFMTG_FORMULA), c.formula);
      } else {
        EXPECT_EQ(static_cast<int>(d.Items(IDC_REFMTG_CHANNELS).size()), before + 1);
        EXPECT_STREQ(d.Text(IDC_REFMTG_FORMULA), "");
        // An add appends, so the new row's index equals the old count: 126 for the first case. The
        // insertion lands at row 0 and pushes the channel that was selected down to row 1.
        EXPECT_EQ(SelectedChannels(d), std::vector<int>{c.button == IDC_REFMTG_ADD ? before : 0});
      }
    }
    d.Click(IDOK);
  });
  ASSERT_EQ(editor.Edit(m_montage), 1);
  ASSERT_EQ(m_montage->GetNumChannels(), 128u);
  EXPECT_STREQ(m_montage->GetLabel(0), "Ins");
  // This channel was added at index 126; the insertion of "Ins" at index 0 moved it to 127.
  EXPECT_STREQ(m_montage->GetLabel(127), "Abcdefghijklmnopq");
}

// Three replacements run in one session: a colour alone for two unlike channels, a common label
// for two channels with the same formula, and a new label for a channel whose label is in use.
TEST_F(ReformChannels, ReplaceKeepsWhatTheSelectedChannelsDoNotShare) {
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1", RGB(255, 0, 0)), 1);
  ASSERT_EQ(m_montage->AddChannel("B", "F3", RGB(0, 255, 0)), 1);
  ASSERT_EQ(m_montage->AddChannel("C", "Cz", RGB(0, 0, 255)), 1);
  ASSERT_EQ(m_montage->AddChannel("D", "Cz", RGB(0, 0, 255)), 1);
  ASSERT_EQ(m_montage->AddChannel("E", "F3", 0), 1);
  TestEditor editor;
  // The labels in inUse count as bound to events. Of the five channels only E is listed, so
  // relabelling D to C further down raises no question.
  editor.inUse = {"E"};
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    // Different formulas and colours: nothing shown, the sample crossed until a colour is chosen.
    SelectChannels(d, {0, 1});
    EXPECT_EQ(d.CheckState(IDC_REFMTG_FORMULA_ENTRY), BST_CHECKED);
    EXPECT_STREQ(d.Text(IDC_REFMTG_FORMULA), "");
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_BIPOLAR));
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_ADD));
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_INSERT));
    // With the formula blank and no colour chosen there is nothing to apply. Choosing a colour is
    // enough to enable the button, and the replacement then leaves A=Fp1 and B=F3 as they were.
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_REPLACE));
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& colour) { colour.AnswerColor(RGB(1, 2, 3)); });
    d.Click(IDC_REFMTG_COLOR);
    EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_REPLACE));
    d.Click(IDC_REFMTG_REPLACE);
    EXPECT_EQ(SelectedChannels(d), (std::vector<int>{0, 1}));

    // The same formula and colour: both take the label of the label edit.
    SelectChannels(d, {2, 3});
    EXPECT_STREQ(d.Text(IDC_REFMTG_FORMULA), "Cz");
    // Unlike differing formulas, differing labels are not shown as blank: the label of the first
    // selected channel appears. Replacing therefore turns D into a second C, and the duplicate is
    // accepted.
    EXPECT_STREQ(d.Text(IDC_REFMTG_LABEL), "C");
    EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_ADD));
    d.Click(IDC_REFMTG_REPLACE);

    // One channel: an empty formula is refused; a label bound to events is asked for.
    SelectChannels(d, {4});
    d.SetText(IDC_REFMTG_FORMULA, "");
    uitest::AnswerMessageBox(IDOK);
    // The refusal leaves channel E unchanged and the dialog open, so the script goes on with the
    // same selection.
    d.Click(IDC_REFMTG_REPLACE);
    d.SetText(IDC_REFMTG_FORMULA, "F3");
    d.SetText(IDC_REFMTG_LABEL, "E2");
    // No keeps the old label in the list but also the typed entry, so the second click asks again
    // without anything being entered anew.
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDC_REFMTG_REPLACE);
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_REFMTG_REPLACE);
    d.Click(IDOK);
  });
  ASSERT_EQ(editor.Edit(m_montage), 1);
  // The list holds one refusal of the empty formula and two label questions, in this order; the
  // first two replacements showed no box.
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), (TextList{Text(22243), Text(22345), Text(22345)}));
  EXPECT_EQ(Channels(*m_montage), (TextList{"A=Fp1", "B=F3", "C=Cz", "C=Cz", "E2=F3"}));
  EXPECT_EQ(Colours(*m_montage),
            (std::vector<DWORD>{RGB(1, 2, 3), RGB(1, 2, 3), RGB(0, 0, 255), RGB(0, 0, 255), 0}));
}

// A, B and C are bound to events and selected for deletion; D is neither and has to survive every
// case. Yes deletes the channel asked about, No keeps it, and Cancel ends the deletion but does
// not bring back what has already gone. In the third case A is deleted by the first box, and
// Cancel in the second box keeps B and C.
TEST_F(ReformChannels, DeletionOfLabelsBoundToEventsIsAsked) {
  struct Case {
    const char* what;
    std::vector<int> clicks;  // in each box shown, in order: KVID_ASKAGAIN and the button
    int boxes;
    TextList left;
  } cases[] = {
      {"Yes with the box: the rest unasked", {KVID_ASKAGAIN, KVID_YES}, 1, {"D=Cz"}},
      {"No with the box: none bound is deleted", {KVID_ASKAGAIN, KVID_NO}, 1, {"A=Fp1", "B=F3", "C=Cz", "D=Cz"}},
      {"Yes, then Cancel", {KVID_YES, IDCANCEL}, 2, {"B=F3", "C=Cz", "D=Cz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (m_montage->GetNumChannels() > 0) m_montage->DeleteChannel(0);
    for (const char* formula : {"Fp1", "F3", "Cz"}) {
      // The label comes from the current count: A for an empty montage, then B and C. The second
      // element ends the string.
      const char label[2] = {static_cast<char>('A' + m_montage->GetNumChannels()), 0};
      ASSERT_EQ(m_montage->AddChannel(label, formula, 0), 1);
    }
    ASSERT_EQ(m_montage->AddChannel("D", "Cz", 0), 1);
    TestEditor editor;
    editor.inUse = {"A", "B", "C"};
    // The counters live outside the scripts because all boxes of a case share them: shown counts
    // the boxes, click is the position in c.clicks.
    int shown = 0;
    size_t click = 0;
    CString first;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      // One script is queued for each box expected, all before the deletion is clicked, since that
      // one click shows them all.
      for (int box = 0; box < c.boxes; ++box) {
        uitest::OnDialogCaption("", [&](uitest::DialogDriver& b) {
          if (shown++ == 0) first = b.Text(101);
          // The box keeps the check box's state of the box before: it is set as the case wants it.
          const bool check = c.clicks[click] == KVID_ASKAGAIN;
          // The tick takes up an entry of its own, so the next one is the button. For
          // {KVID_ASKAGAIN, KVID_YES} the single box moves click from 0 to 1, presses the entry at
          // 1 and leaves click at 2.
          if (check) ++click;
          if ((b.CheckState(KVID_ASKAGAIN) == BST_CHECKED) != check) b.Click(KVID_ASKAGAIN);
          b.Click(c.clicks[click++]);
        });
      }
      SelectChannels(d, {0, 1, 2});
      d.Click(IDC_REFMTG_DELETE);
      // The names Runde0 to Runde2 change the montage even in the case that keeps all its
      // channels. The index is the distance of c from the start of the array, so c has to stay a
      // reference; the address of a copy would give no valid index.
      d.SetText(IDC_REFMTG_NAME, ("Runde" + std::to_string(&c - cases)).c_str());
      d.Click(IDOK);
    });
    EXPECT_EQ(editor.Edit(m_montage), 1);
    EXPECT_EQ(shown, c.boxes);
    // The first question names A, the first of the selected channels. The escapes are the
    // single-byte ä and ö; each ends where it should because the letter after it is not a
    // hexadecimal digit.
    EXPECT_EQ(first, "Anzeigekan\xE4le l\xF6schen:\nA\n\n" + CString(Text(22346).c_str()));
    EXPECT_EQ(Channels(*m_montage), c.left);
  }

  // Labels that stay elsewhere in the recording montage (a recording channel's, another display montage's)
  // lose nothing when their channel goes: not asked.
  while (m_montage->GetNumChannels() > 0) m_montage->DeleteChannel(0);
  // The lower case is deliberate input: the recording channel is called Cz-A1, and the other
  // montage's x below differs from X in the same way. Both labels must be found regardless of case
  // for the deletion to go unasked.
  ASSERT_EQ(m_montage->AddChannel("cz-a1", "Cz", 0), 1);
  ASSERT_EQ(m_montage->AddChannel("X", "F3", 0), 1);
  CReformatedMontage* other = m_recording->CreateReformatedMontage();
  ASSERT_EQ(other->SetMontageName("Other"), 1);
  ASSERT_EQ(other->AddChannel("x", "Fp1", 0), 1);
  TestEditor editor;
  editor.inUse = {"cz-a1", "X"};
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    SelectChannels(d, {0, 1});
    d.Click(IDC_REFMTG_DELETE);
    EXPECT_TRUE(d.Items(IDC_REFMTG_CHANNELS).empty());
    ::SendMessage(d.Handle(), WM_CLOSE_MONTAGE_EDITOR, 0, 0);
  });
  // Closing the editor by the message gives 0 and discards the session. The list was empty in the
  // dialog, yet both channels are still in the montage.
  EXPECT_EQ(editor.Edit(m_montage), 0);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(Channels(*m_montage), (TextList{"cz-a1=Cz", "X=F3"}));
}

// All channels start in the same colour other than black, so that the change to black after the
// last deletion can be seen in the channel added afterwards.
TEST_F(ReformChannels, DeleteAndMoveKeepTheListInStep) {
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1", RGB(9, 9, 9)), 1);
  ASSERT_EQ(m_montage->AddChannel("B", "F3", RGB(9, 9, 9)), 1);
  ASSERT_EQ(m_montage->AddChannel("C", "Cz", RGB(9, 9, 9)), 1);
  ASSERT_EQ(m_montage->AddChannel("D", "Fp1", RGB(9, 9, 9)), 1);
  TestEditor editor;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    // The block of the second and third channels moves up as one, and stays selected.
    SelectChannels(d, {1, 2});
    EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_UP));
    EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_DOWN));
    // The order A B C D becomes B C A D.
    d.Click(IDC_REFMTG_UP);
    EXPECT_EQ(SelectedChannels(d), (std::vector<int>{0, 1}));
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_UP));
    d.Click(IDC_REFMTG_DOWN);
    // The first step down restores A B C D, the second gives A D B C with the block at the end.
    d.Click(IDC_REFMTG_DOWN);
    EXPECT_EQ(SelectedChannels(d), (std::vector<int>{2, 3}));
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_DOWN));
    const auto lines = d.Items(IDC_REFMTG_CHANNELS);
    ASSERT_EQ(lines.size(), 4u);
    // A row starts with its number and label, each followed by a tab. C was third and now reads 4,
    // so the numbers are renewed after a move.
    EXPECT_EQ(CString(lines[3]).Left(4), "4\tC\t");

    // Deleting the last two selects the one before them; deleting everything makes the colour black.
    d.Click(IDC_REFMTG_DELETE);
    EXPECT_EQ(SelectedChannels(d), std::vector<int>{1});
    SelectChannels(d, {0, 1});
    d.Click(IDC_REFMTG_DELETE);
    EXPECT_TRUE(d.Items(IDC_REFMTG_CHANNELS).empty());
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_REPLACE));
    // A montage without channels cannot be confirmed; the channel added below makes OK available
    // again.
    EXPECT_FALSE(d.IsEnabled(IDOK));
    d.SetText(IDC_REFMTG_FORMULA, "Cz");
    d.SetText(IDC_REFMTG_LABEL, "New");
    d.Click(IDC_REFMTG_ADD);
    d.Click(IDOK);
  });
  ASSERT_EQ(editor.Edit(m_montage), 1);
  EXPECT_EQ(Channels(*m_montage), TextList{"New=Cz"});
  EXPECT_EQ(Colours(*m_montage), std::vector<DWORD>{0});
}

// ---- Default montages -------------------------------------------------------------------------------

TEST_F(ReformChannels, DefaultMontagesReReferenceOrCopyTheRecordingChannels) {
  ASSERT_EQ(AddRecordingChannel("Fp1", "A2"), 1);  // a second channel on Fp1
  ASSERT_EQ(AddRecordingChannel("Ecg", "A2", 7, 2, 128), 1);  // another unit and rate
  // The macro is offered as a reference beside the electrodes and must outlast the exchange of the
  // channels, which is checked at the end of each case.
  ASSERT_EQ(m_montage->AddGlobal("Mid", "(F3+Cz)/2"), 1);
  struct Case {
    const char* what;
    const char* reference;  // null: "Montage kopieren"
    bool useFormula;
    // With Cz as reference, Fp1-A1 and Fp1-A2 both become Fp1-Cz, and the double is kept. Ecg
    // keeps its own A2, and that case ends with the message about a partial failure.
    TextList channels;
    bool partlyFailed;
  } cases[] = {
      {"to Cz", "Cz", false, {"Fp1-Cz=Fp1-Cz", "F3-Cz=F3-Cz", "Cz-Cz=Cz-Cz", "Fp1-Cz=Fp1-Cz", "Ecg-A2=Ecg"}, true},
      {"copied", nullptr, false, {"Fp1-A1=Fp1", "F3-A1=F3", "Cz-A1=Cz", "Fp1-A2=Fp1", "Ecg-A2=Ecg"}, false},
      {"copied, formula as label", nullptr, true, {"Fp1=Fp1", "F3=F3", "Cz=Cz", "Fp1=Fp1", "Ecg=Ecg"}, false},
  };
  // The profile's colour is red: the new channels are black all the same.
  WritePrivateProfileString("DlgEditRefMtg", "TraceColor", "255", ProfilePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case goes on with the channels of the one before and adds Old, so a channel that
    // wrongly survived the exchange would show up in the comparison.
    ASSERT_EQ(m_montage->AddChannel("Old", "Cz", 0), 1);
    TestEditor editor;
    std::vector<CString> offered;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      if (c.useFormula) d.Click(IDC_REFMTG_USE_FORMULA);
      // A single click on the default button leads through the question, the selection and, for
      // Cz, the closing message. All the answers are therefore queued beforehand, the message box
      // answers in the order in which the boxes appear.
      uitest::AnswerMessageBox(IDYES);  // all channels go
      uitest::OnDialog(IDD_SELECT_REF, [&](uitest::DialogDriver& s) {
        EXPECT_STREQ(s.Caption(), "Referenzelektrode setzen");
        offered = s.Items(IDC_SELECT_CHOICES);
        if (c.reference) {
          const auto it = std::find(offered.begin(), offered.end(), CString(c.reference));
          // A fatal assertion, so that the end iterator is not turned into a row index.
          ASSERT_NE(it, offered.end());
          s.Select(IDC_SELECT_CHOICES, static_cast<int>(it - offered.begin()));
        } else {
          s.Click(IDC_SELECT_COPY_MONTAGE);
        }
        s.Click(IDOK);
      });
      if (c.partlyFailed) uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_REFMTG_DEFAULT);
      EXPECT_EQ(d.Items(IDC_REFMTG_CHANNELS).size(), c.channels.size());
      // A name already given is kept; the next test shows an empty one being filled in.
      EXPECT_STREQ(d.Text(IDC_REFMTG_NAME), "Disp");
      d.Click(IDOK);
    });
    ASSERT_EQ(editor.Edit(m_montage), 1);
    // Each first electrode once (sorted by the list), then the macro.
    EXPECT_EQ(offered, (std::vector<CString>{"Cz", "Ecg", "F3", "Fp1", "Mid"}));
    TextList asked{Text(22333)};
    if (c.partlyFailed) asked.push_back(Text(22352));
    EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), asked);
    EXPECT_EQ(Channels(*m_montage), c.channels);
    EXPECT_EQ(Colours(*m_montage), std::vector<DWORD>(c.channels.size(), 0));
    EXPECT_EQ(m_montage->GetNumGlobals(), 1u);
  }
}

TEST_F(ReformChannels, DefaultMontageCancelledKeepsTheChannelsButNotTheEmptyName) {
  ASSERT_EQ(m_montage->AddChannel("Old", "Cz", 0), 1);
  CReformatedMontage* taken = m_recording->CreateReformatedMontage();
  // The first default name is taken in lower case, so the search for a free one has to ignore case
  // and go on to number 2.
  ASSERT_EQ(taken->SetMontageName("1vorgabemontage"), 1);
  TestEditor editor;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_REFMTG_NAME, "");
    // No to the question: nothing at all.
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDC_REFMTG_DEFAULT);
    EXPECT_STREQ(d.Text(IDC_REFMTG_NAME), "");
    uitest::AnswerMessageBox(IDYES);
    uitest::OnDialog(IDD_SELECT_REF, [](uitest::DialogDriver& s) { s.Click(IDCANCEL); });
    d.Click(IDC_REFMTG_DEFAULT);
    // The name is filled in after Yes but before the selection is confirmed, so cancelling the
    // selection does not undo it. The channels are not removed until a choice is made, which is
    // why Old is still there.
    EXPECT_STREQ(d.Text(IDC_REFMTG_NAME), "2Vorgabemontage");
    EXPECT_EQ(d.Items(IDC_REFMTG_CHANNELS).size(), 1u);
    d.Click(IDOK);
  });
  ASSERT_EQ(editor.Edit(m_montage), 1);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), (TextList{Text(22333), Text(22333)}));
  EXPECT_STREQ(m_montage->GetMontageName(), "2Vorgabemontage");
  EXPECT_EQ(Channels(*m_montage), TextList{"Old=Cz"});

  // A recording montage without channels: the button does nothing.
  CRecordingMontage* empty = m_physical.CreateRecordingMontage();
  CReformatedMontage* montage = empty->CreateReformatedMontage();
  TestEditor nothing;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    d.Click(IDC_REFMTG_DEFAULT);
    // A selection dialog without a script would be listed here, and a question would appear in the
    // message boxes checked after Edit; both lists have to be empty.
    EXPECT_EQ(uitest::TakeUnexpectedDialogs().size(), 0u);
    EXPECT_STREQ(d.Text(IDC_REFMTG_NAME), "");
    d.PressKey(VK_ESCAPE);
  });
  // Escape leaves the editor without taking anything over, which Edit reports as 0.
  EXPECT_EQ(nothing.Edit(montage), 0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

}  // namespace
