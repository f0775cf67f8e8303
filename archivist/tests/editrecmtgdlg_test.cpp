// The recording montage editor's frame: OK's checks, the channel list, deleting and moving channels, the
// clipboard, closing and printing, the three modes, the map choice and the kept channel data.
#include <fstream>
#include <functional>
#include <memory>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/montage/elecmapdraw.h"
#include "archivist/storage/kvtclipboard.h"
#include "archivist/tests/editrecmtgtest.h"
#include "commons/profile.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/commdlg.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/filelock.h"

namespace {

using recmtgtest::Asked;
using recmtgtest::Rows;

// Runs the recording montage editor through its real dialog and compares its controls, its message
// boxes and the montage afterwards. A test queues a script and the answers to coming boxes, then
// opens the dialog with Edit or EditOf; an answer must be queued before the action that raises its
// box. The dialog works on a copy kept in the same physical montage, so tests compare the number
// of recording montages before and after. Montages made with Add stay in m_physical, where their
// names count as taken. The help test at the end opens no dialog itself but runs small programs.
class EditRecMtg : public recmtgtest::RecMtgTest {
 protected:
  // The new montage belongs to m_physical, so callers do not delete the pointer; a test that wants
  // it gone asks m_physical to delete it. The channels all have A2 as their second electrode.
  CRecordingMontage* Add(const char* name, UINT base, const std::vector<std::pair<const char*, UINT>>& channels) {
    CRecordingMontage* montage = m_physical.CreateRecordingMontage();
    montage->SetMontageName(name);
    montage->SetBaseFrequency(base);
    for (const auto& [electrode, frequency] : channels)
      EXPECT_EQ(montage->AddChannel(electrode, "A2", 1, 1, frequency, 0, 1, ""), 1) << electrode;
    return montage;
  }
  // Returns what the dialog's Edit returns: 1 after an accepted OK, 0 when the dialog was
  // cancelled or is still open as the script ends.
  int EditOf(CRecordingMontage* montage, const uitest::DialogScript& script, int editable = 1) {
    uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, script);
    CEditRecordingMontageDialog dialog;
    return dialog.Edit(montage, editable);
  }
  // Puts a copy of a montage of another physical montage on the clipboard.
  static void CopyToClipboard(const char* name, UINT base, UINT channels) {
    // The physical montage is a local that ends with this function, so the later paste comes from
    // a montage unrelated to m_physical.
    CPhysicalMontage other("Anders", 1);
    for (const char* electrode : {"Fp1", "Fp2", "F3", "A1"}) other.AddElectrode(electrode, CPolar3D(1, 45, 0));
    CRecordingMontage* montage = other.CreateRecordingMontage();
    montage->SetMontageName(name);
    montage->SetBaseFrequency(base);
    // Three names, so channels may be 3 at most.
    const char* electrodes[] = {"Fp1", "Fp2", "F3"};
    for (UINT c = 0; c < channels; ++c) montage->AddChannel(electrodes[c], "A1", 1, 1, base, 0, 1, "");
    // Windows wants the clipboard open and emptied before data is set. A failed ASSERT leaves this
    // helper alone, not the test that called it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(KvtSetClipboardData(montage));
    CloseClipboard();
  }
};

TEST_F(EditRecMtg, OkChecksRatesBaseFrequencyAndName) {
  Add("Sleep", 256, {{"Fp1", 256}});
  CString tooSlow;
  tooSlow.Format(ArchivistLoadString(22063), 64u);
  struct Case {
    const char* what;
    // A function rather than a pointer, so that a montage is created when its case runs and its
    // name does not exist for the cases before it.
    std::function<CRecordingMontage*()> montage;
    const char* name;          // typed into the name edit
    std::vector<int> answers;  // to the message boxes, in order
    std::vector<std::string> boxes;
    // True when OK was refused and the dialog stayed open.
    bool open;
    // With a base of 512 and one channel at 256 the dialog asks whether to lower the base: No
    // keeps 512 and the dialog, Yes stores 256 and closes. With 1000 and channels at 250 and 200 a
    // Yes changes nothing: 250 is no multiple of 200, and the base stays 1000.
    UINT base;  // afterwards
  } cases[] = {
      {"without channels", [&] { return Add("Leer", 256, {}); }, "Leer2", {IDOK}, {tooSlow.GetString()}, true, 256},
      {"all below 64", [&] { return Add("Langsam", 256, {{"Fp1", 32}, {"Fp2", 16}}); }, "Langsam2", {IDOK},
       {tooSlow.GetString()}, true, 256},
      {"base unused, No", [&] { return Add("Basis1", 512, {{"Fp1", 256}}); }, "Basis1", {IDNO}, {Text(23132)}, true, 512},
      {"base unused, Yes", [&] { return Add("Basis2", 512, {{"Fp1", 256}}); }, "Basis2", {IDYES}, {Text(23132)}, false,
       256},
      {"base unused, refused", [&] { return Add("Basis3", 1000, {{"Fp1", 250}, {"Fp2", 200}}); }, "Basis3", {IDYES},
       {Text(23132)}, true, 1000},
      {"another montage's name in another case", [&] { return m_montage; }, "SLEEP", {IDOK}, {Text(23120)}, true, 256},
      {"its own former name in another case", [&] { return m_montage; }, "ROUTINE", {}, {}, false, 256},
      {"the physical montage's name", [&] { return m_montage; }, "kopf", {IDOK}, {Text(23134)}, true, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingMontage* montage = c.montage();
    // Counted after the case has made its montage, since that may add one. The same number
    // afterwards shows that the dialog's working copy is gone.
    const UINT montages = m_physical.GetNumRecordingMontages();
    const int result = EditOf(montage, [&](uitest::DialogDriver& d) {
      d.SetText(IDC_RECMTG_NAME, c.name);
      for (int answer : c.answers) uitest::AnswerMessageBox(answer);
      // As Enter would: the command comes also while the button is disabled.
      ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Item(d, IDOK)));
    });
    // The script returns without closing the dialog, so one that is still open is listed among the
    // unexpected dialogs. Taking the list here also keeps TearDown from failing on it.
    const bool open = !uitest::TakeUnexpectedDialogs().empty();
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(result, c.open ? 0 : 1);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(montage->GetBaseFrequency(), c.base);
    EXPECT_EQ(m_physical.GetNumRecordingMontages(), montages);
  }
  // The change of case was stored, and the refused "kopf" in the case after it left the name
  // alone.
  EXPECT_STREQ(m_montage->GetMontageName(), "ROUTINE");
}

TEST_F(EditRecMtg, ChannelRowsAndBaseFrequencyList) {
  const std::vector<CString> bases = {"64",  "100", "125", "128",  "200",  "250",  "256",  "400",  "500",  "512", "600",
                                      "700", "800", "900", "1000", "1024", "2000", "2048", "3000", "4000", "4096"};
  Edit([&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Aufnahmemontage erstellen");
    const std::vector<CString> rows = d.Items(IDC_RECMTG_CHANNELS);
    ASSERT_EQ(rows.size(), 5u);
    // A row holds number, label, frequency, type and unit, then after \x01 the colour as a decimal
    // COLORREF: 16711680 is 0xFF0000, which is blue. The literal is split because the digits after
    // \x01 would otherwise be read as part of the hex escape.
    EXPECT_STREQ(rows[0], "1\tFp1-A1\t256\tEEG\tuV\t\x01" "16711680");
    EXPECT_STREQ(rows[4], "5\tC3-A1\t256\tEEG\tuV\t\x01" "16711680");
    EXPECT_EQ(d.Items(IDC_RECMTG_BASEFREQUENCY), bases);
    EXPECT_STREQ(d.Items(IDC_RECMTG_BASEFREQUENCY)[static_cast<size_t>(d.Selection(IDC_RECMTG_BASEFREQUENCY))], "256");
    // The base frequency is locked while the montage has channels; the montage without channels
    // below has the list enabled.
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_BASEFREQUENCY));
    for (int id : {IDC_RECMTG_EDIT, 21751, 21752, 21749, 21750, 21759}) {
      EXPECT_FALSE(d.IsVisible(id)) << id;
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_IMPORTMAPPING));
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_COPY));
    d.End(IDCANCEL);
  });
  // A base frequency outside the list is put in its place; without channels the list is enabled.
  CRecordingMontage* other = Add("Anders", 300, {});
  EditOf(other, [&](uitest::DialogDriver& d) {
    const std::vector<CString> items = d.Items(IDC_RECMTG_BASEFREQUENCY);
    ASSERT_EQ(items.size(), bases.size() + 1);
    // 300 falls between 256 at index 6 and 400 at index 7, so it takes index 7 and the list grows
    // by one.
    EXPECT_STREQ(items[7], "300");
    EXPECT_EQ(d.Selection(IDC_RECMTG_BASEFREQUENCY), 7);
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_BASEFREQUENCY));
    d.End(IDCANCEL);
  });
  CRecordingMontage* unset = Add("Ohne", 0, {});
  EditOf(unset, [&](uitest::DialogDriver& d) {
    // A base of 0 means that none is set: it is not put into the list, and the entry at index 4 is
    // selected instead.
    EXPECT_EQ(d.Selection(IDC_RECMTG_BASEFREQUENCY), 4);  // 200
    d.End(IDCANCEL);
  });
}

TEST_F(EditRecMtg, DeleteAsksPerChannel) {
  const std::string fp2 = ChannelQuestion(23579, "Fp2-A1", 22328);
  struct Case {
    const char* what;
    Rows rows;
    std::vector<std::pair<int, bool>> answers;  // button, tick
    // A ticked answer holds for all remaining rows, so five rows need one question. In "cancel
    // after some" the answers fall on Fp1, Fp2, F3 and F4 in turn: Fp1 and F3 are deleted, Cancel
    // stops at F4, and what was already deleted stays deleted.
    size_t questions;
    std::vector<std::string> left;
    // Cancel and the check box are offered when more than one row is selected; for a single row
    // the question has neither.
    bool several;
  } cases[] = {
      {"yes to all", {0, 1, 2, 3, 4}, {{KVID_YES, true}}, 1, {}, true},
      {"no to all", {0, 1, 2, 3, 4}, {{KVID_NO, true}}, 1, {"Fp1-A1", "Fp2-A1", "F3-A1", "F4-A1", "C3-A1"}, true},
      {"cancel after some", {0, 1, 2, 3, 4}, {{KVID_YES, false}, {KVID_NO, false}, {KVID_YES, false}, {KVID_CANCEL, false}},
       4, {"Fp2-A1", "F4-A1", "C3-A1"}, true},
      {"one channel", {1}, {{KVID_YES, false}}, 1, {"Fp1-A1", "F3-A1", "F4-A1", "C3-A1"}, false},
      {"one channel, No", {1}, {{KVID_NO, false}}, 1, {"Fp1-A1", "Fp2-A1", "F3-A1", "F4-A1", "C3-A1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_asked.clear();
    std::vector<std::string> left;
    Rows selected;
    Edit([&](uitest::DialogDriver& d) {
      SelectRows(d, c.rows);
      for (const auto& [button, tick] : c.answers) AnswerQuestion(button, tick);
      d.Click(IDC_RECMTG_DELETE);
      left = Labels(d);
      selected = Selected(d);
      d.End(IDCANCEL);
    });
    ASSERT_EQ(m_asked.size(), c.questions);
    for (const Asked& asked : m_asked) {
      EXPECT_EQ(asked.cancel, c.several);
      EXPECT_EQ(asked.askAgain, c.several);
    }
    if (!c.several) {
      EXPECT_EQ(m_asked[0].text, fp2);
    }
    EXPECT_EQ(left, c.left);
    // The rows from the first selected one are rebuilt, and that row is selected.
    if (!left.empty() && left.size() < 5) {
      // After deleting row 1 of five, four rows are left and row 1 is selected again. If the first
      // selected row no longer exists, the selection falls back to row 0.
      EXPECT_EQ(selected, (Rows{c.rows[0] < static_cast<int>(left.size()) ? c.rows[0] : 0}));
    }
  }
  // The scripts all ended with Cancel, so the caller's montage still has its five channels. That
  // is also why the cases could share it.
  EXPECT_EQ(m_montage->GetNumChannels(), 5u);

  // After the last channel the sample shows black, as defined.
  std::vector<COLORREF> before, after;
  Edit([&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 1});  // two colours: the sample is crossed
    before = SamplePixels(d);
    SelectRows(d, {0, 1, 2, 3, 4});
    AnswerQuestion(KVID_YES, true);
    d.Click(IDC_RECMTG_DELETE);
    after = SamplePixels(d);
    // Without channels the base frequency may be chosen again, and there is nothing left to
    // delete.
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_BASEFREQUENCY));
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_DELETE));
    d.End(IDCANCEL);
  });
  // An empty sample would let the loop below pass without comparing a single pixel.
  ASSERT_FALSE(after.empty());
  for (COLORREF pixel : after) ASSERT_EQ(pixel, RGB(0, 0, 0));
  EXPECT_NE(before, after);
}

TEST_F(EditRecMtg, MovingKeepsTheSelectionTogether) {
  for (const char* name : {"F4", "C4", "P3"}) m_montage->AddChannel(name, "A2", 1, 1, 256, 0, 1, "");
  // Rows: Fp1-A1 Fp2-A1 F3-A1 F4-A1 C3-A1 F4-A2 C4-A2 P3-A2.
  Edit([&](uitest::DialogDriver& d) {
    SelectRows(d, {0});
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_UP));
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_DOWN));
    // Row 7 is the last one, so Down is barred for the whole selection although rows 2 and 3 could
    // still move. Up is allowed because row 0 is not selected.
    SelectRows(d, {2, 3, 7});
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_UP));
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_DOWN));
    d.Click(IDC_RECMTG_UP);
    // Rows 2 and 3 move up as a block and Fp2-A1 drops below them; row 7 changes places with
    // C4-A2. The selection follows the channels to 1, 2 and 6, so a further click would move the
    // same ones.
    EXPECT_EQ(Selected(d), (Rows{1, 2, 6}));
    EXPECT_EQ(Labels(d), (std::vector<std::string>{"Fp1-A1", "F3-A1", "F4-A1", "Fp2-A1", "C3-A1", "F4-A2", "P3-A2",
                                                   "C4-A2"}));
    SelectRows(d, {1, 2});
    d.Click(IDC_RECMTG_DOWN);
    d.Click(IDC_RECMTG_DOWN);
    // The first Down takes the pair past Fp2-A1, the second past C3-A1, so it ends on rows 3 and
    // 4.
    EXPECT_EQ(Selected(d), (Rows{3, 4}));
    EXPECT_EQ(Labels(d), (std::vector<std::string>{"Fp1-A1", "Fp2-A1", "C3-A1", "F3-A1", "F4-A1", "F4-A2", "P3-A2",
                                                   "C4-A2"}));
    // The leading number is the new place counted from 1, not the number the channel had before.
    EXPECT_STREQ(d.Items(IDC_RECMTG_CHANNELS)[3], "4\tF3-A1\t256\tEEG\tuV\t\x01" "16711680");
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(IDOK);
  });
  EXPECT_STREQ(m_montage->GetLabel(3), "F3-A1");
  EXPECT_STREQ(m_montage->GetLabel(6), "P3-A2");
}

TEST_F(EditRecMtg, PasteImportsUnderANewName) {
  // Occupies the first copy name, so pasting "Sleep" has to count on to "2Kopie_Sleep".
  Add("1Kopie_Sleep", 256, {{"Fp1", 256}});
  struct Case {
    const char* what;
    const char* pasted;
    UINT pastedBase;
    bool overChannels;
    std::vector<int> answers;  // 23106 (over channels), then 61266
    // A name is cut to 16 characters including its prefix: "1Kopie_" takes 7, which leaves 9 for
    // "Langzeitm".
    const char* name;          // of the montage shown afterwards; null: nothing pasted
    // Yes to the second question takes the pasted montage's 512, No keeps the frequency selected
    // in the dialog. That is 200 for the empty montage, because its base is 0.
    UINT base;
  } cases[] = {
      {"next free number", "Sleep", 512, false, {IDYES}, "2Kopie_Sleep", 512},
      {"cut to 16 characters", "Langzeitmessung", 512, false, {IDYES}, "1Kopie_Langzeitm", 512},
      {"the selected base frequency", "Sleep", 512, false, {IDNO}, "2Kopie_Sleep", 200},
      {"over channels, Cancel", "Sleep", 512, true, {IDCANCEL}, nullptr, 256},
      {"over channels, OK", "Sleep", 512, true, {IDOK, IDYES}, "2Kopie_Sleep", 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyToClipboard(c.pasted, c.pastedBase, 2);
    // Pasting into an empty montage needs no question about losing channels, so those cases get a
    // fresh montage and a single answer.
    CRecordingMontage* montage = c.overChannels ? m_montage : Add("Leer", 0, {});
    const UINT montages = m_physical.GetNumRecordingMontages();
    CString name;
    std::vector<std::string> labels;
    bool pasteOffered = false;
    EditOf(montage, [&](uitest::DialogDriver& d) {
      pasteOffered = d.IsEnabled(IDC_RECMTG_PASTE);
      for (int answer : c.answers) uitest::AnswerMessageBox(answer);
      d.Click(IDC_RECMTG_PASTE);
      name = d.Text(IDC_RECMTG_NAME);
      labels = Labels(d);
      if (c.name) {
        EXPECT_STREQ(d.Items(IDC_RECMTG_BASEFREQUENCY)[static_cast<size_t>(d.Selection(IDC_RECMTG_BASEFREQUENCY))],
                     std::to_string(c.base).c_str());
      }
      d.End(IDCANCEL);
    });
    EXPECT_TRUE(pasteOffered);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.answers.size());
    if (c.overChannels) {
      EXPECT_EQ(boxes[0], Text(23106));
    }
    if (c.name) {
      EXPECT_EQ(boxes.back(), Text(61266));
    }
    // After Cancel the dialog shows the montage's own name and channels, as if Paste had not been
    // clicked.
    EXPECT_STREQ(name, c.name ? c.name : montage->GetMontageName());
    const std::vector<std::string> pastedLabels = {"Fp1-A1", "Fp2-A1"};
    const std::vector<std::string> ownLabels = {"Fp1-A1", "Fp2-A1", "F3-A1", "F4-A1", "C3-A1"};
    EXPECT_EQ(labels, c.name ? pastedLabels : ownLabels);
    // The copy the dialog worked on, pasted or not, is gone again.
    EXPECT_EQ(m_physical.GetNumRecordingMontages(), montages);
    // Removes the case's "Leer" again, so that the next case can add one of the same name.
    if (!c.overChannels) m_physical.DeleteRecordingMontage(montage);
  }
  // Nothing on the clipboard: the button stays disabled.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  Edit([&](uitest::DialogDriver& d) {
    // The clipboard was emptied before the dialog opened. The script then clicks Copy, which
    // supplies the montage read back below.
    EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_PASTE));
    d.Click(IDC_RECMTG_COPY);
    d.End(IDCANCEL);
  });
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::unique_ptr<CObject> copied(KvtGetClipboardData(RUNTIME_CLASS(CRecordingMontage)));
  CloseClipboard();
  ASSERT_NE(copied, nullptr);
  auto* copy = static_cast<CRecordingMontage*>(copied.get());
  EXPECT_STREQ(copy->GetMontageName(), "Routine");
  EXPECT_EQ(copy->GetNumChannels(), 5u);
  // The physical montage that came along owns the copy.
  copied.release();
  // Deleting the physical montage takes the copy with it. That is why the smart pointer had to let
  // go first; otherwise the copy would be deleted twice.
  delete copy->GetPhysicalMontage();
}

TEST_F(EditRecMtg, ClosingAndPrinting) {
  struct Case {
    const char* what;
    bool change;
    int button;                // clicked, or VK_ESCAPE
    std::vector<int> answers;  // to the message boxes
    // The same answer means different things. Yes to 23136, which Esc raises, stores the change,
    // while Yes to 23237, raised by the Abbrechen button, drops it. No to 23121 before printing
    // leads on to 23136, and a second No prints without storing.
    std::vector<UINT> boxes;
    bool open;
    int result;
    // Printing is requested when the dialog closed by way of Print, whether or not the change was
    // stored. Cancel in the question keeps the dialog open and requests nothing.
    int print;
  } cases[] = {
      {"Print, no change", false, IDC_RECMTG_PRINTPREVIEW, {}, {}, false, 0, 1},
      {"Print after a change, Cancel", true, IDC_RECMTG_PRINTPREVIEW, {IDCANCEL}, {23121}, true, 0, 0},
      {"Print after a change, Yes", true, IDC_RECMTG_PRINTPREVIEW, {IDYES}, {23121}, false, 1, 1},
      {"Print after a change, No, No", true, IDC_RECMTG_PRINTPREVIEW, {IDNO, IDNO}, {23121, 23136}, false, 0, 1},
      {"Esc unchanged", false, VK_ESCAPE, {}, {}, false, 0, 0},
      {"Esc after a change, Cancel", true, VK_ESCAPE, {IDCANCEL}, {23136}, true, 0, 0},
      {"Esc after a change, Yes", true, VK_ESCAPE, {IDYES}, {23136}, false, 1, 0},
      {"Abbrechen after a change, No", true, IDC_RECMTG_CANCEL, {IDNO}, {23237}, true, 0, 0},
      {"Abbrechen after a change, Yes", true, IDC_RECMTG_CANCEL, {IDYES}, {23237}, false, 0, 0},
      {"Abbrechen unchanged", false, IDC_RECMTG_CANCEL, {}, {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [&](uitest::DialogDriver& d) {
      // Nothing has changed yet, so there is nothing for OK to store.
      EXPECT_FALSE(d.IsEnabled(IDOK));
      if (c.change) d.SetText(IDC_RECMTG_NAME, "Routine2");
      for (int answer : c.answers) uitest::AnswerMessageBox(answer);
      if (c.button == VK_ESCAPE)
        d.PressKey(VK_ESCAPE);
      else
        d.Click(c.button);
    });
    CEditRecordingMontageDialog dialog;
    const int result = dialog.Edit(m_montage, 1);
    const bool open = !uitest::TakeUnexpectedDialogs().empty();
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.IsPrintRequired(), c.print);
    EXPECT_EQ(dialog.GetPrintTarget(), c.print);
    EXPECT_EQ(dialog.GetCurSelRefMtgIndex(), -1);
    EXPECT_EQ(dialog.GetCurSelGlobIndex(), -1);
    std::vector<std::string> boxes;
    for (UINT id : c.boxes) boxes.push_back(Text(id));
    EXPECT_EQ(Boxes(), boxes);
    // The name tells whether the change reached the caller's montage: it does exactly when Edit
    // returned 1.
    EXPECT_STREQ(m_montage->GetMontageName(), result ? "Routine2" : "Routine");
    // Cases that stored the change renamed the shared montage; the next case starts from "Routine"
    // again.
    m_montage->SetMontageName("Routine");
  }
}

TEST_F(EditRecMtg, ModesDecideWhatChanges) {
  // These stay disabled both in the view-only mode and with locked channels, so both parts of the
  // test go through the same list.
  const int channelControls[] = {IDC_RECMTG_IMPORTMAPPING, IDC_RECMTG_PRINTPREVIEW, IDC_RECMTG_NAME, IDC_RECMTG_DELETE,
                                 IDC_RECMTG_BASEFREQUENCY, IDC_RECMTG_ADD, IDC_RECMTG_INSERT, IDC_RECMTG_FREQUENCY,
                                 IDC_RECMTG_TYPE, IDC_RECMTG_UNIT, IDC_RECMTG_UP, IDC_RECMTG_DOWN, IDC_RECMTG_PASTE};
  // With a montage on the clipboard, a disabled Paste is due to the mode and not to an empty
  // clipboard.
  CopyToClipboard("Sleep", 256, 1);
  const UINT montages = m_physical.GetNumRecordingMontages();
  // View-only: picks change nothing, only Copy, Cancel and Help work.
  for (int hideHelp : {0, 1}) {
    SCOPED_TRACE(hideHelp);
    // The checks sit inside the script, so they would pass unseen if the dialog never opened; this
    // flag is tested afterwards.
    bool shown = false;
    uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [&](uitest::DialogDriver& d) {
      shown = true;
      for (int id : channelControls) EXPECT_FALSE(d.IsEnabled(id)) << id;
      for (int id : {IDOK, IDC_RECMTG_REPLACE, IDC_RECMTG_COLOR}) EXPECT_FALSE(d.IsEnabled(id)) << id;
      EXPECT_EQ(d.IsEnabled(IDC_RECMTG_HELP), !hideHelp);
      EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_COPY));
      SelectRows(d, {1});
      EXPECT_EQ(Pick(d, "C4"), 0);
      EXPECT_EQ(Pick(d, "C4", ELECTRODEMAP_DOUBLE), 0);
      EXPECT_EQ(PickList(d, {"C4", "P4"}), 0);
      // Still the electrode of the selected row 1, Fp2-A1, so none of the refused picks reached
      // the field.
      EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "Fp2");
      EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_REPLACE));
      d.Click(IDC_RECMTG_CANCEL);
    });
    CEditRecordingMontageDialog dialog;
    dialog.Show(m_montage, hideHelp);
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_physical.GetNumRecordingMontages(), montages);
  }
  // A pick that is refused in this mode makes no sound either.
  EXPECT_TRUE(uitest::TakeTones().empty());

  // Channels locked: Replace of electrodes and colour, picks, Copy and OK.
  const int result = Edit(
      [&](uitest::DialogDriver& d) {
        for (int id : channelControls) EXPECT_FALSE(d.IsEnabled(id)) << id;
        EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_COLOR));
        EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_COPY));
        SelectRows(d, {4});
        EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_REPLACE));
        EXPECT_EQ(Pick(d, "C4"), 1);
        EXPECT_EQ(Pick(d, "P4", ELECTRODEMAP_DOUBLE), 1);  // adds nothing
        d.Click(IDC_RECMTG_REPLACE);
        EXPECT_EQ(Labels(d).size(), 5u);
        EXPECT_TRUE(d.IsEnabled(IDOK));
        d.Click(IDOK);
      },
      0);
  EXPECT_EQ(result, 1);
  // Row 4 was C3-A1. Replace took the picked C4, so the double click on P4 neither added a channel
  // nor took the place of C4.
  EXPECT_STREQ(m_montage->GetLabel(4), "C4-A1");
  EXPECT_TRUE(uitest::TakeTones().empty());
  EXPECT_EQ(m_physical.GetNumRecordingMontages(), montages);

  // Edit with Cancel leaves the caller's montage as it was.
  Edit([&](uitest::DialogDriver& d) {
    SelectRows(d, {0, 1});
    AnswerQuestion(KVID_YES, true);
    d.Click(IDC_RECMTG_DELETE);
    // Answers the Abbrechen button's question whether to drop the changes; with Yes the two
    // deletions are lost, and five channels remain.
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_RECMTG_CANCEL);
  });
  EXPECT_EQ(m_montage->GetNumChannels(), 5u);
  EXPECT_EQ(m_physical.GetNumRecordingMontages(), montages);
}

TEST_F(EditRecMtg, TheMapFollowsThePhysicalMontage) {
  const int buttons[] = {IDC_RECMTG_MAP1020A, IDC_RECMTG_MAP1020B, IDC_RECMTG_MAP1010A,
                         IDC_RECMTG_MAP1010B, IDC_RECMTG_MAPBODY,  IDC_RECMTG_MAPLIST};
  struct Case {
    const char* what;
    std::vector<const char*> electrodes;
    UINT mode;
    // The picture with the largest number of matching electrodes wins. On a tie 10-20A comes
    // before 10-10A, and without a match the list is shown. Mode 3 takes the body picture even for
    // electrodes that would otherwise choose 10-20A.
    int checked;  // the only checked button
  } cases[] = {
      {"no electrode of a picture", {"Xa", "Xb"}, 0, IDC_RECMTG_MAPLIST},
      {"equal on 10-20A and 10-10A", {"Fp1", "C3", "O2"}, 0, IDC_RECMTG_MAP1020A},
      {"most on 10-10A", {"Fp1", "AF3", "FC1"}, 0, IDC_RECMTG_MAP1010A},
      {"most on the body", {"Chin", "Thor", "Abdo", "Fp1"}, 0, IDC_RECMTG_MAPBODY},
      {"sleep mode", {"Fp1", "C3", "O2"}, 3, IDC_RECMTG_MAPBODY},
  };
  // The mode outlives the dialogs, so the value found here is put back after the last case for the
  // tests that follow.
  const UINT mode = CQuilmaraModes::GetMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQuilmaraModes::SetMode(c.mode);
    CPhysicalMontage physical("Karte", 1);
    for (const char* name : c.electrodes) physical.AddElectrode(name, CPolar3D(1, 45, 0));
    CRecordingMontage* montage = physical.CreateRecordingMontage();
    std::vector<int> checked;
    bool listShown = false;
    EditOf(montage, [&](uitest::DialogDriver& d) {
      // Collects the checked buttons in full, so a second checked button fails the comparison as
      // well.
      for (int id : buttons)
        if (d.CheckState(id) == BST_CHECKED) checked.push_back(id);
      d.Click(IDC_RECMTG_MAPLIST);
      listShown = d.CheckState(IDC_RECMTG_MAPLIST) == BST_CHECKED;
      d.End(IDCANCEL);
    });
    EXPECT_EQ(checked, std::vector<int>{c.checked});
    EXPECT_TRUE(listShown);
    // The caller's montage is the one that remains; the dialog's copy has been removed.
    EXPECT_EQ(physical.GetNumRecordingMontages(), 1u);
  }
  CQuilmaraModes::SetMode(mode);
}

// The map window holds the whole picture: every label box of every picture can be seen and clicked.
TEST_F(EditRecMtg, TheMapShowsEveryElectrodeOfEachPicture) {
  // Measured in the running dialog and compared after it has closed, so the size is the one the
  // user really gets.
  CRect client;
  Edit([&](uitest::DialogDriver& d) {
    // The map window is the dialog's only child with the id 0.
    const HWND map = Item(d, 0);
    ASSERT_NE(map, nullptr);
    ::GetClientRect(map, &client);
    d.End(IDCANCEL);
  });
  // The types below kListType are the pictures; the list itself has no label boxes to measure.
  for (UINT type = 0; type < CElectrodeMapWnd::kListType; ++type) {
    const std::unique_ptr<CElectrodeMapDef> def(elecmap::NewMapDef(type));
    ASSERT_NE(def, nullptr);
    for (UINT e = 0; e < def->GetNumElectrodes(); ++e) {
      const CRect box = def->GetElectrodeRectAt(e);
      // The right and bottom edges of a rectangle lie just outside it, so a box that ends exactly
      // at the client edge is still fully visible.
      EXPECT_TRUE(box.right <= client.right && box.bottom <= client.bottom)
          << "picture " << type << ": " << def->GetElectrodeNameAt(e) << " ends at " << box.right << "," << box.bottom
          << ", the map window at " << client.right << "," << client.bottom;
    }
  }
}

TEST_F(EditRecMtg, TheProfileKeepsTheLastChannelData) {
  // Without the section: 200, EEG, uV and black.
  Edit([&](uitest::DialogDriver& d) {
    SelectRows(d, {});
    EXPECT_STREQ(d.Items(IDC_RECMTG_TYPE)[static_cast<size_t>(d.Selection(IDC_RECMTG_TYPE))], "EEG");
    EXPECT_EQ(d.Items(IDC_RECMTG_UNIT), std::vector<CString>{"uV"});
    d.End(IDCANCEL);
  });
  CRecordingMontage* other = Add("Zweite", 400, {});
  EditOf(other, [&](uitest::DialogDriver& d) {
    // A base of 400 offers 200 among its rates, so the default can be selected.
    EXPECT_STREQ(d.Items(IDC_RECMTG_FREQUENCY)[static_cast<size_t>(d.Selection(IDC_RECMTG_FREQUENCY))], "200");
    EXPECT_EQ(d.Items(IDC_RECMTG_UNIT), std::vector<CString>{"uV"});
    for (COLORREF pixel : SamplePixels(d)) ASSERT_EQ(pixel, RGB(0, 0, 0));
    d.End(IDCANCEL);
  });

  // OK writes the fields.
  EditOf(other, [&](uitest::DialogDriver& d) {
    Fields(d, "Fp1", "A1");
    d.Select(IDC_RECMTG_FREQUENCY, 1);  // 200
    d.Select(IDC_RECMTG_TYPE, 20);      // TEMP
    d.Select(IDC_RECMTG_UNIT, 1);       // F
    // Queued before the click, because the colour dialog opens and closes while that click is
    // handled.
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& colour) { colour.AnswerColor(RGB(10, 20, 30)); });
    d.Click(IDC_RECMTG_COLOR);
    d.Click(IDC_RECMTG_ADD);
    // The one channel runs at 200 while the base is 400, so OK asks whether to lower the base;
    // with Yes it becomes 200.
    uitest::AnswerMessageBox(IDYES);  // the base frequency goes to 200
    d.Click(IDOK);
  });
  EXPECT_EQ(other->GetBaseFrequency(), 200u);
  {
    CFileProfile profile;
    ASSERT_TRUE(profile.Open(ProfilePath().c_str(), 1));
    // The colour is stored as a decimal COLORREF with red in the lowest byte: 10 + 20 * 256 + 30 *
    // 65536 = 1971210.
    const std::pair<const char*, const char*> keys[] = {{"Electrode1", "Fp1"}, {"Electrode2", "A1"},
                                                        {"Frequency", "200"}, {"Type", "TEMP"},
                                                        {"Unit", "F"},        {"TraceColor", "1971210"}};
    for (const auto& [key, value] : keys) {
      CString stored;
      EXPECT_TRUE(profile.Read("DlgEditRecMtg", key, stored));
      EXPECT_STREQ(stored, value) << key;
    }
  }
  // The next opening takes them.
  CRecordingMontage* third = Add("Dritte", 1000, {});
  EditOf(third, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Items(IDC_RECMTG_FREQUENCY), (std::vector<CString>{"1000", "500", "250", "125"}));
    // The rates are the base halved step by step, 1000 down to 125. The stored 200 is not among
    // them, so the first entry is selected.
    EXPECT_STREQ(d.Items(IDC_RECMTG_FREQUENCY)[static_cast<size_t>(d.Selection(IDC_RECMTG_FREQUENCY))], "1000");
    EXPECT_EQ(d.Selection(IDC_RECMTG_TYPE), 20);
    // On opening, the list holds just the stored unit, so F is at index 0 here although it was
    // picked at index 1 before.
    EXPECT_EQ(d.Items(IDC_RECMTG_UNIT), std::vector<CString>{"F"});
    EXPECT_EQ(d.Selection(IDC_RECMTG_UNIT), 0);
    for (COLORREF pixel : SamplePixels(d)) ASSERT_TRUE(Shows(pixel, RGB(10, 20, 30))) << pixel;
    d.End(IDCANCEL);
  });
  EditOf(other, [&](uitest::DialogDriver& d) {
    // This montage's base is now 200, so the stored rate is on offer again and is selected.
    EXPECT_STREQ(d.Items(IDC_RECMTG_FREQUENCY)[static_cast<size_t>(d.Selection(IDC_RECMTG_FREQUENCY))], "200");
    d.End(IDCANCEL);
  });
}

// The help topic follows the running program's name: copies of one program under three names press Help.
TEST(EditRecMtgHelp, TheTopicFollowsTheProgramsName) {
  // The map lies in the build's shared bin folder. The lock is held until the end of the test, and
  // so covers writing the map, running the programs and removing it.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string folder = testsupport::BuildPath("bin/");
  const std::string map = folder + "QUILMARA.HH";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the first program reads it.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 7\n"
                        "x HS_ARCHIVIST_IDD_EDITRECORDINGMONTAGE 40\n"
                        "x HS_ARCHIVIST_IDD_EDITRECORDINGMONTAGE_TRACESCOPE 41\n"
                        "x HS_ARCHIVIST_IDD_EDITRECORDINGMONTAGE_KVDBASE 42\n";
  const std::pair<const char*, const char*> programs[] = {
      {"TraceScopeProbe", "41\n"}, {"kvdbaseprobe", "42\n"}, {"OtherProbe", "40\n"}};
  // The name is compared without regard to case and may have more behind it: "kvdbaseprobe" gets
  // the KVDBASE topic 42. A name that fits neither suffix gets the dialog's general topic 40, not
  // the default page 7.
  for (const auto& [program, context] : programs) {
    SCOPED_TRACE(program);
    std::string output;
    EXPECT_TRUE(testsupport::RunProgram({folder + program}, &output).Succeeded());
    EXPECT_EQ(output, context);
  }
  // Removed while the lock is still held, so that this map is not left behind for other tests.
  std::remove(map.c_str());
}

}  // namespace
