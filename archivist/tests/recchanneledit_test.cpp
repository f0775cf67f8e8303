// The recording montage editor's channel fields and what Add, Insert and Replace hand to the recording
// model: the offered values, the checks before a change, the questions asked about channels that display
// montages or events use, and the fields following the selection and the map.
#include <string>

#include "archivist/tests/editrecmtgtest.h"
#include "platform/ui/commdlg.h"
#include "wavestore/model/elecgroup.h"

namespace {

using recmtgtest::Rows;

// The scripts fill the channel fields, select rows and press Add, Insert or Replace, then compare
// the list rows, the enabled controls and the messages shown. Answers to message boxes and
// questions come from queues, so each has to be queued before the click that provokes it. The
// fixture's montage starts with the five channels Fp1-A1, Fp2-A1, F3-A1, F4-A1 and C3-A1. A script
// that ends with IDCANCEL leaves them as they were, so several edits can follow one another in a
// test; OK is pressed where the montage itself is checked afterwards.
std::vector<CString> CStrings(std::initializer_list<const char*> texts) {
  return std::vector<CString>(texts.begin(), texts.end());
}

class RecChannels : public recmtgtest::RecMtgTest {
 protected:
  CRecordingMontage* Empty(UINT base) {
    CRecordingMontage* montage = m_physical.CreateRecordingMontage();
    montage->SetMontageName("Leer");
    montage->SetBaseFrequency(base);
    return montage;
  }
  // Runs the editor on a montage of the caller's choice. The script is queued first because Edit
  // returns only when the dialog has closed.
  int EditOf(CRecordingMontage* montage, const uitest::DialogScript& script) {
    uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, script);
    CEditRecordingMontageDialog dialog;
    return dialog.Edit(montage, 1);
  }
  // Finds the row by its exact text, so the tests do not depend on row numbers. A missing text is
  // recorded as a failure without leaving the script, which can then still close the dialog.
  static void SelectText(uitest::DialogDriver& d, int id, const char* text) {
    const std::vector<CString> items = d.Items(id);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == text) {
        d.Select(id, static_cast<int>(i));
        return;
      }
    }
    ADD_FAILURE() << text << " not offered";
  }
  static CString SelectedItem(uitest::DialogDriver& d, int id) {
    const int row = d.Selection(id);
    // No selection gives an empty string; a row of -1 cast to size_t would index far beyond the
    // list.
    return row < 0 ? CString() : d.Items(id)[static_cast<size_t>(row)];
  }
  // Display channels that each join two recorded channels, so that they need a common reference.
  void AddDisplayMontage() {
    CReformatedMontage* display = m_montage->CreateReformatedMontage();
    display->SetMontageName("Bipolar");
    // With both electrodes recorded against A1 the reference cancels out: (Fp1-A1)-(Fp2-A1) is
    // Fp1-Fp2. Moving only one of them to A2 breaks this, which is what the editor's question is
    // about.
    for (const char* formula : {"Fp1-Fp2", "Fp2-F3", "F3-F4"}) ASSERT_EQ(display->AddChannel(formula, formula, 0), 1);
  }
};

TEST_F(RecChannels, OfferedRatesTypesAndUnits) {
  const struct {
    const char* base;
    std::vector<CString> rates;
  } rates[] = {
      {"200", CStrings({"200", "100", "50", "25"})},
      {"256", CStrings({"256", "128", "64", "32", "16", "8", "4"})},
      {"1000", CStrings({"1000", "500", "250", "125"})},
      {"250", CStrings({"250", "125"})},
      {"4096", CStrings({"4096", "2048", "1024", "512", "256", "128", "64"})},
  };
  const struct {
    const char* type;
    std::vector<CString> units;
  } units[] = {
      {"TEMP", CStrings({"C", "F"})},
      {"X3", CStrings({"uV", "mV", "V", "%", "cmH2O", "mmHg", "cc", "mL", "pH", "C", "F", "BPM", "mm", "cm", "LUX", "Ad"})},
      {"PLTH", CStrings({"Ad", "mmHg", "cmH2O"})},
      {"EKG", CStrings({"uV", "mV"})},
      {"LIGH", CStrings({"Ad", "LUX"})},
      {"ECoG", CStrings({"uV"})},
  };
  // A montage without channels accepts every base frequency in the table, since no existing rate
  // can conflict with it.
  EditOf(Empty(0), [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Items(IDC_RECMTG_TYPE).size(), 32u);
    EXPECT_STREQ(d.Items(IDC_RECMTG_TYPE)[31], "PLTH");
    for (const auto& c : rates) {
      SCOPED_TRACE(c.base);
      SelectText(d, IDC_RECMTG_BASEFREQUENCY, c.base);
      EXPECT_EQ(d.Items(IDC_RECMTG_FREQUENCY), c.rates);
      // A new base frequency resets the channel rate to the first row, which is the base frequency
      // itself.
      EXPECT_EQ(d.Selection(IDC_RECMTG_FREQUENCY), 0);
    }
    for (const auto& c : units) {
      SCOPED_TRACE(c.type);
      SelectText(d, IDC_RECMTG_TYPE, c.type);
      EXPECT_EQ(d.Items(IDC_RECMTG_UNIT), c.units);
      EXPECT_EQ(d.Selection(IDC_RECMTG_UNIT), 0);
    }
    d.End(IDCANCEL);
  });

  // A base frequency that the channels do not divide is refused.
  Edit([&](uitest::DialogDriver& d) {
    // CB_SETCURSEL changes the selection without notifying the dialog, so the test sends
    // CBN_SELCHANGE itself once the answer to the message is queued. The channels run at 256,
    // which does not fit a base of 100.
    const HWND base = Item(d, IDC_RECMTG_BASEFREQUENCY);
    ::SendMessage(base, CB_SETCURSEL, 1, 0);  // 100
    uitest::AnswerMessageBox(IDOK);
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_RECMTG_BASEFREQUENCY, CBN_SELCHANGE), reinterpret_cast<LPARAM>(base));
    // The refused choice is cleared and the earlier one is not restored. Without a base frequency
    // there are no rates to offer either.
    EXPECT_EQ(d.Selection(IDC_RECMTG_BASEFREQUENCY), -1);
    EXPECT_TRUE(d.Items(IDC_RECMTG_FREQUENCY).empty());
    d.End(IDCANCEL);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{Text(23131)});
}

TEST_F(RecChannels, AddAndInsert) {
  CRecordingMontage* empty = Empty(256);
  EditOf(empty, [&](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_ADD));
    // Names separated by semicolons become one channel each, all with the single reference of the
    // second field.
    Fields(d, "Fp1;Fp2;F3", "A1");
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_ADD));
    // Insert needs a selected row as its position, and nothing is selected here.
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_INSERT));
    d.Click(IDC_RECMTG_ADD);
    EXPECT_EQ(Labels(d), (std::vector<std::string>{"Fp1-A1", "Fp2-A1", "F3-A1"}));
    EXPECT_TRUE(Selected(d).empty());
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_BASEFREQUENCY));
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(IDOK);
  });
  EXPECT_EQ(empty->GetNumChannels(), 3u);

  // Pairs that exist, and electrodes with another reference.
  struct Case {
    const char* what;
    const char* electrode1;
    const char* electrode2;
    std::vector<int> answers;
    // The whole list of messages is compared, so an extra box fails the case as well as a missing
    // one.
    std::vector<UINT> boxes;
    // Labels expected after the five existing ones. Pairs that exist are skipped while the rest of
    // the list still goes in: P3;Fp1;P4 adds two channels. Case is ignored, so fp2 with a1 counts
    // as Fp2-A1.
    std::vector<std::string> added;
  } cases[] = {
      {"an existing pair", "Fp1", "A1", {IDOK}, {23126}, {}},
      {"two existing pairs: one message", "Fp1;fp2", "a1", {IDOK}, {23126}, {}},
      {"existing pairs among new ones", "P3;Fp1;P4", "A1", {IDOK}, {23126}, {"P3-A1", "P4-A1"}},
      {"another reference, Yes", "Fp1", "A2", {IDYES}, {23128}, {}},
      {"another reference, No", "Fp1", "A2", {IDNO}, {23128}, {"Fp1-A2"}},
      {"a macro's name", "avg", "A2", {IDOK}, {22350}, {}},
      {"a macro's name as reference", "P3", "AVG", {IDOK}, {22350}, {}},
  };
  CReformatedMontage* display = m_montage->CreateReformatedMontage();
  // The macro has to exist before the editor opens. The cases spell it avg and AVG, so its name is
  // found regardless of case, in either field.
  ASSERT_EQ(display->AddGlobal("Avg", "(C3+F3)/2"), 1);
  ASSERT_EQ(display->AddChannel("C3-Avg", "C3-Avg", 0), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> labels;
    Edit([&](uitest::DialogDriver& d) {
      Fields(d, c.electrode1, c.electrode2);
      for (int answer : c.answers) uitest::AnswerMessageBox(answer);
      d.Click(IDC_RECMTG_ADD);
      labels = Labels(d);
      d.End(IDCANCEL);
    });
    std::vector<std::string> boxes;
    for (UINT id : c.boxes) boxes.push_back(Text(id));
    EXPECT_EQ(Boxes(), boxes);
    // The previous case was cancelled, so each one starts from these five again.
    std::vector<std::string> expected = {"Fp1-A1", "Fp2-A1", "F3-A1", "F4-A1", "C3-A1"};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(labels, expected);
  }

  // Insert puts the names at the selected row and selects the first of them.
  Edit([&](uitest::DialogDriver& d) {
    SelectRows(d, {3});
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "F4");
    // Only electrode 1 is typed over; the reference A1 comes from the selected row. The blank
    // after the semicolon does not become part of the name.
    d.SetText(IDC_RECMTG_ELECTRODE1, "P3; P4");
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_INSERT));
    d.Click(IDC_RECMTG_INSERT);
    EXPECT_EQ(Labels(d), (std::vector<std::string>{"Fp1-A1", "Fp2-A1", "F3-A1", "P3-A1", "P4-A1", "F4-A1", "C3-A1"}));
    EXPECT_EQ(Selected(d), Rows{3});
    // C3-A1 was row 5 and is renumbered to 7 by the two inserted rows. The colour 16711680 is
    // 0xFF0000, which is blue as a COLORREF, where red is the lowest byte. The literal is split
    // because the digits after \x01 would otherwise be read as part of the escape.
    EXPECT_STREQ(d.Items(IDC_RECMTG_CHANNELS)[6], "7\tC3-A1\t256\tEEG\tuV\t\x01" "16711680");
    d.End(IDCANCEL);
  });
  // An electrode the physical montage lacks stops Insert; the list shows what was inserted before it.
  Edit([&](uitest::DialogDriver& d) {
    SelectRows(d, {1});
    // P3 goes in at row 1, Xx stops the walk, and P4 is not tried although it could have been
    // inserted.
    d.SetText(IDC_RECMTG_ELECTRODE1, "P3;Xx;P4");
    d.Click(IDC_RECMTG_INSERT);
    EXPECT_EQ(Labels(d), (std::vector<std::string>{"Fp1-A1", "P3-A1", "Fp2-A1", "F3-A1", "F4-A1", "C3-A1"}));
    d.End(IDCANCEL);
  });
}

TEST_F(RecChannels, AtMost128Channels) {
  CPhysicalMontage large("Gross", 1);
  // More electrodes than the channel limit, so that the names E128 to E130 fail because of the
  // limit and not because they are unknown.
  for (int e = 1; e <= 132; ++e) large.AddElectrode(("E" + std::to_string(e)).c_str(), CPolar3D(1, 45, 0));
  CRecordingMontage* montage = large.CreateRecordingMontage();
  montage->SetMontageName("Voll");
  montage->SetBaseFrequency(256);
  // 127 channels leave room for exactly one more.
  for (int e = 1; e <= 127; ++e)
    ASSERT_EQ(montage->AddChannel(("E" + std::to_string(e)).c_str(), "", 1, 1, 256, 0, 1, ""), 1);
  CString tooMany;
  tooMany.Format(ArchivistLoadString(23093), 128);
  EXPECT_STREQ(tooMany, "Sie k\xF6nnen maximal 128 Kan\xE4le definieren!");
  uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [&](uitest::DialogDriver& d) {
    uitest::AnswerMessageBox(IDOK);
    // Two names for one free place: 127 + 2 is more than 128, so the whole list is refused and not
    // even E128 is added. The count of 127 below confirms this for Add and Insert.
    Fields(d, "E128;E129", "");
    d.Click(IDC_RECMTG_ADD);
    SelectRows(d, {0});
    uitest::AnswerMessageBox(IDOK);
    // Selecting row 0 has loaded that channel into the fields, so the names are entered again.
    Fields(d, "E128;E129", "");
    d.Click(IDC_RECMTG_INSERT);
    EXPECT_EQ(d.Items(IDC_RECMTG_CHANNELS).size(), 127u);
    // A single name still fits and brings the list to 128. The next Add is therefore refused with
    // the third message.
    d.SetText(IDC_RECMTG_ELECTRODE1, "E128");
    d.Click(IDC_RECMTG_INSERT);
    EXPECT_EQ(Labels(d)[0], "E128");
    uitest::AnswerMessageBox(IDOK);
    d.SetText(IDC_RECMTG_ELECTRODE1, "E130");
    d.Click(IDC_RECMTG_ADD);
    EXPECT_EQ(d.Items(IDC_RECMTG_CHANNELS).size(), 128u);
    d.Click(IDOK);
  });
  CEditRecordingMontageDialog dialog;
  EXPECT_EQ(dialog.Edit(montage, 1), 1);
  std::vector<std::string> boxes;
  for (const auto& box : uitest::TakeMessageBoxes()) {
    boxes.push_back(box.text.GetString());
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  }
  EXPECT_EQ(boxes, (std::vector<std::string>(3, tooMany.GetString())));
  EXPECT_EQ(montage->GetNumChannels(), 128u);
}

TEST_F(RecChannels, ReplaceAppliesTheAgreedFields) {
  // The sixth channel has the same electrode 1 as row 0 but another reference. The last step
  // selects these two to get a filled first field and an empty second one.
  m_montage->AddChannel("Fp1", "A2", 1, 1, 256, RGB(255, 0, 0), 1, "");
  // Rows: Fp1-A1 Fp2-A1 F3-A1 F4-A1 C3-A1 Fp1-A2.
  Edit([&](uitest::DialogDriver& d) {
    // A list of names replaces nothing.
    SelectRows(d, {0});
    d.SetText(IDC_RECMTG_ELECTRODE1, "P3;P4");
    d.Click(IDC_RECMTG_REPLACE);
    EXPECT_EQ(Labels(d)[0], "Fp1-A1");

    // Different electrode 1: the field is empty, and a typed name is not applied; the common reference is.
    SelectRows(d, {1, 2});
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "");
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE2), "A1");
    d.SetText(IDC_RECMTG_ELECTRODE1, "P3");
    d.SetText(IDC_RECMTG_ELECTRODE2, "A2");
    d.Click(IDC_RECMTG_REPLACE);
    // Only rows 1 and 2 change, and only in their reference; P3 appears nowhere.
    EXPECT_EQ(Labels(d), (std::vector<std::string>{"Fp1-A1", "Fp2-A2", "F3-A2", "F4-A1", "C3-A1", "Fp1-A2"}));
    EXPECT_EQ(Selected(d), (Rows{1, 2}));

    // A single channel takes a new electrode 1 and the chosen type with its first unit.
    SelectRows(d, {3});
    d.SetText(IDC_RECMTG_ELECTRODE1, "P4");
    SelectText(d, IDC_RECMTG_TYPE, "EKG");
    d.Click(IDC_RECMTG_REPLACE);
    // F4-A1 has become P4-A1, and uV is the first of the two units offered for EKG.
    EXPECT_STREQ(d.Items(IDC_RECMTG_CHANNELS)[3], "4\tP4-A1\t256\tEKG\tuV\t\x01" "16711680");

    // The model refuses a pair that exists: the label and 23127, and the walk stops.
    SelectRows(d, {0, 5});
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "Fp1");
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE2), "");
    d.SetText(IDC_RECMTG_ELECTRODE1, "C3");
    uitest::AnswerMessageBox(IDNO);  // 23128: keep the name
    uitest::AnswerMessageBox(IDOK);
    // Row 0 would become C3-A1, which row 4 already is, so the model refuses it. Row 5 would have
    // become the free name C3-A2 but is not reached.
    d.Click(IDC_RECMTG_REPLACE);
    EXPECT_EQ(Labels(d)[0], "Fp1-A1");
    EXPECT_EQ(Labels(d)[5], "Fp1-A2");
    d.End(IDCANCEL);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(23128), ChannelQuestion(23580, "Fp1-A1", 23127)}));
}

TEST_F(RecChannels, ReplaceAsksAboutDisplayChannels) {
  AddDisplayMontage();
  struct Case {
    const char* what;
    // The button to press, and whether the box that extends the answer to the remaining rows is
    // ticked. With the tick one question covers all three rows.
    std::vector<std::pair<int, bool>> answers;
    size_t questions;
    // Cancel ends the walk without undoing it: Fp1-A2, agreed to before, stays, and the two later
    // rows keep A1.
    std::vector<std::string> labels;
  } cases[] = {
      {"Yes for all", {{KVID_YES, true}}, 1, {"Fp1-A2", "Fp2-A2", "F3-A2"}},
      {"Cancel on the second", {{KVID_YES, false}, {KVID_CANCEL, false}}, 2, {"Fp1-A2", "Fp2-A1", "F3-A1"}},
      {"No for all", {{KVID_NO, true}}, 1, {"Fp1-A1", "Fp2-A1", "F3-A1"}},
      {"No, then Yes", {{KVID_NO, false}, {KVID_YES, false}, {KVID_NO, false}}, 3, {"Fp1-A1", "Fp2-A2", "F3-A1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The questions accumulate over the edits of a test, so they are cleared to let index 0 be the
    // first of this case.
    m_asked.clear();
    std::vector<std::string> labels;
    Edit([&](uitest::DialogDriver& d) {
      SelectRows(d, {0, 1, 2});
      d.SetText(IDC_RECMTG_ELECTRODE2, "A2");
      for (const auto& [button, tick] : c.answers) AnswerQuestion(button, tick);
      d.Click(IDC_RECMTG_REPLACE);
      labels = Labels(d);
      // Only the three selected rows matter here; F4-A1 and C3-A1 are cut off.
      labels.resize(3);
      d.End(IDCANCEL);
    });
    ASSERT_EQ(m_asked.size(), c.questions);
    // The question names the channel by its old label, since it is asked before the change.
    EXPECT_EQ(m_asked[0].text, ChannelQuestion(23580, "Fp1-A1", 22342));
    EXPECT_TRUE(m_asked[0].cancel && m_asked[0].askAgain);
    EXPECT_EQ(labels, c.labels);
  }

  // One channel: Yes and No only; a new electrode 1 that display channels use asks 22331.
  m_asked.clear();
  Edit([&](uitest::DialogDriver& d) {
    SelectRows(d, {1});
    d.SetText(IDC_RECMTG_ELECTRODE1, "P3");
    AnswerQuestion(KVID_YES);
    d.Click(IDC_RECMTG_REPLACE);
    EXPECT_EQ(Labels(d)[1], "P3-A1");
    d.End(IDCANCEL);
  });
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_EQ(m_asked[0].text, ChannelQuestion(23580, "Fp2-A1", 22331));
  EXPECT_FALSE(m_asked[0].cancel || m_asked[0].askAgain);
}

// The review program's editor: events use every channel label.
class EventsEditor : public CEditRecordingMontageDialog {
 protected:
  // Reports every label as used, so that Replace has to ask even though no display montage uses
  // the channel here, and records which label it was asked about.
  int IsRecChLabelInUse(CString label) override {
    m_labels.push_back(label.GetString());
    return 1;
  }

 public:
  std::vector<std::string> m_labels;
};

TEST_F(RecChannels, ReplaceAsksAboutEvents) {
  m_asked.clear();
  uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [&](uitest::DialogDriver& d) {
    SelectRows(d, {4});
    d.SetText(IDC_RECMTG_ELECTRODE2, "A2");
    AnswerQuestion(KVID_NO);
    d.Click(IDC_RECMTG_REPLACE);
    EXPECT_EQ(Labels(d)[4], "C3-A1");
    // The declined Replace has left A2 in the field, so a second click tries the same change
    // again.
    AnswerQuestion(KVID_YES);
    d.Click(IDC_RECMTG_REPLACE);
    EXPECT_EQ(Labels(d)[4], "C3-A2");
    d.Click(IDOK);
  });
  EventsEditor editor;
  EXPECT_EQ(editor.Edit(m_montage, 1), 1);
  ASSERT_EQ(m_asked.size(), 2u);
  EXPECT_EQ(m_asked[1].text, ChannelQuestion(23580, "C3-A1", 22344));
  // Both questions concern the label before the change; the new label C3-A2 is not looked up.
  EXPECT_EQ(editor.m_labels, (std::vector<std::string>{"C3-A1", "C3-A1"}));
  EXPECT_STREQ(m_montage->GetLabel(4), "C3-A2");
}

TEST_F(RecChannels, FieldsFollowTheSelectionAndTheMap) {
  // A red channel after the five blue ones, so that rows 0 and 5 disagree in colour.
  m_montage->AddChannel("P3", "A1", 1, 1, 256, RGB(255, 0, 0), 1, "");
  const CPhysicalMontage& physical = m_physical;
  CElecGroup::Flags flags = {};
  // Marks all three positions of the one-row grid, which gives the electrodes G1 to G3 that are
  // picked below.
  for (int column = 0; column < 3; ++column) flags[0][column] = 1;
  ASSERT_EQ(m_physical.AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 1, 3, &flags, 2.0, 1.0, 0, 1, 1)), 1);
  ASSERT_EQ(physical.IsElecOfGroup("G2"), 1);
  Edit([&](uitest::DialogDriver& d) {
    // Different colours: the sample is crossed, and Add waits for a colour.
    SelectRows(d, {0});
    // Row 0 alone has loaded blue before the red row joins the selection. The colour dialog
    // further down still starts from that blue.
    SelectRows(d, {0, 5});
    d.SetText(IDC_RECMTG_ELECTRODE1, "O1");
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_ADD));
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_REPLACE));
    const std::vector<COLORREF> crossed = SamplePixels(d);
    for (COLORREF colour : {RGB(0, 0, 255), RGB(255, 0, 0)})
      EXPECT_EQ(std::count_if(crossed.begin(), crossed.end(), [&](COLORREF pixel) { return Shows(pixel, colour); }), 0);
    EXPECT_GT(std::count(crossed.begin(), crossed.end(), RGB(0, 0, 0)), 0);
    // The colour dialog runs inside the click on the colour button, so its script must be queued
    // first.
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& colour) {
      EXPECT_EQ(colour.Asked().color, RGB(0, 0, 255));
      colour.AnswerColor(RGB(0, 128, 0));
    });
    d.Click(IDC_RECMTG_COLOR);
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_ADD));
    // The cross is gone: the whole sample shows the chosen green.
    for (COLORREF pixel : SamplePixels(d)) ASSERT_TRUE(Shows(pixel, RGB(0, 128, 0))) << pixel;

    // A double click on the map adds the channel at the end and shows it alone.
    SelectRows(d, {});
    d.SetText(IDC_RECMTG_ELECTRODE2, "A2");
    // A single pick only fills the field; the double click that follows adds the channel. With six
    // channels before it, the new one is row 6.
    EXPECT_EQ(Pick(d, "O1"), 1);
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "O1");
    EXPECT_EQ(Pick(d, "O1", ELECTRODEMAP_DOUBLE), 1);
    EXPECT_EQ(Labels(d).back(), "O1-A2");
    EXPECT_EQ(Selected(d), Rows{6});
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE2), "A2");
    EXPECT_TRUE(uitest::TakeTones().empty());
    // With Add disabled it beeps.
    SelectRows(d, {});
    EXPECT_EQ(Pick(d, "O2", ELECTRODEMAP_DOUBLE), 1);
    EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{400, 200}}));
    // Still the seven channels from before, so the refused double click added nothing.
    EXPECT_EQ(Labels(d).size(), 7u);

    // Picks in the list: electrodes of a group select SEEG; picks for electrode 2 skip the gap and lists.
    EXPECT_EQ(PickList(d, {"G1", "G2"}), 1);
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "G1;G2");
    EXPECT_STREQ(SelectedItem(d, IDC_RECMTG_TYPE), "SEEG");
    EXPECT_EQ(PickList(d, {"G3"}), 1);
    EXPECT_STREQ(SelectedItem(d, IDC_RECMTG_TYPE), "SEEG");
    // From here on picks go to electrode 2; electrode 1 keeps G3 from the last pick until the end.
    d.Click(IDC_RECMTG_TARGET2);
    EXPECT_EQ(PickList(d, {"A1"}), 1);
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE2), "A1");
    // The entry for the gap empties the reference, and two names at once are not accepted because
    // a channel has a single reference.
    EXPECT_EQ(PickList(d, {ArchivistLoadString(23118)}), 1);
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE2), "");
    EXPECT_EQ(PickList(d, {"A1", "A2"}), 1);
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE2), "");
    EXPECT_EQ(Pick(d, "A2"), 1);
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE2), "A2");
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "G3");
    d.End(IDCANCEL);
  });
}

}  // namespace
