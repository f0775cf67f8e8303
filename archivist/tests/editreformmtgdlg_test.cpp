// The display-montage editor: the picture it opens with, the checks of OK, the ways of closing and what
// reaches the caller's montage, the clipboard, the macros and the settings kept in the profile.
#include "archivist/montage/editreformmtgdlg.h"

#include <gtest/gtest.h>

#include <functional>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/montage/editglobaldlg.h"
#include "archivist/storage/kvtclipboard.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/commdlg.h"
#include "prompter/kvmsgbox.h"
#include "reformeditortest.h"
#include "wavestore/model/tsmtg.h"

namespace {

using reformtest::EditorTest;
using reformtest::TestEditor;
using TextList = std::vector<std::string>;

// Runs the display-montage dialog from scripts and compares what it leaves behind. A test prepares
// montages in the fixture's recording, registers with OnDialog what is to happen once the dialog
// is open, and then calls Edit or Show, during which that script runs. Answers to message boxes
// are queued before the click or message that brings the boxes up, and TakeMessageBoxes hands back
// their texts afterwards. Tests that loop over cases share one m_montage, so changes of one case
// are undone before they can disturb the next. The clipboard tests add a second physical montage
// as the source of what is pasted.
class ReformEditor : public EditorTest {};

// The picture radios in the order of the types.
constexpr int kRadios[] = {IDC_REFMTG_1020A, IDC_REFMTG_1020B, IDC_REFMTG_1010A,
                           IDC_REFMTG_1010B, IDC_REFMTG_BODY,  IDC_REFMTG_LIST};

// Each case builds a recording of its own in m_physical and deletes it at the end, so that only
// the electrodes of that case decide which picture opens.
TEST_F(ReformEditor, PictureFollowsTheRecordingChannelsAndTheMode) {
  struct Case {
    const char* what;
    std::vector<const char*> electrodes;  // first electrodes of the recording channels, against R
    bool sleep;
    // An index into kRadios: 0 is IDC_REFMTG_1020A, 4 is IDC_REFMTG_BODY and 5 is IDC_REFMTG_LIST.
    // The loop in the dialog expects this one radio to be checked and the other five not.
    int type;
  } cases[] = {
      {"in no picture: the list", {"Xa", "Xb"}, false, 5},
      {"equal head scores: 10-20A", {"Fp1", "F3"}, false, 0},
      {"body scores more", {"Thor", "Abdo", "Fp1"}, false, 4},
      {"body scores as much: 10-20A", {"Thor", "Fp1"}, false, 0},
      {"sleep mode: the body whatever the scores", {"Fp1", "F3"}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the editor opens, because the opening picture depends on it: the electrodes Fp1
    // and F3 give type 0 in mode 0 and type 4 in mode 3.
    ASSERT_EQ(CQuilmaraModes::SetMode(c.sleep ? 3 : 0), 1);
    CRecordingMontage* recording = m_physical.CreateRecordingMontage();
    recording->SetBaseFrequency(256);
    for (const char* e : c.electrodes) ASSERT_EQ(recording->AddChannel(e, "R", 1, 1, 256, 0, 0, ""), 1);
    CReformatedMontage* montage = recording->CreateReformatedMontage();
    // The macro gives the list picture a third entry. In the first case the list must read "Xa -
    // R", "Xb - R" and then "M", so channels come before macros and a macro stands there by its
    // bare name.
    ASSERT_EQ(montage->AddGlobal("M", c.electrodes[0]), 1);
    TestEditor editor;
    std::vector<CString> listed;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      for (int type = 0; type < 6; ++type)
        EXPECT_EQ(d.CheckState(kRadios[type]), type == c.type ? BST_CHECKED : BST_UNCHECKED) << type;
      uitest::PumpMessages();
      ASSERT_NE(editor.Picture(), nullptr);
      // Copied out while the dialog is still open, since the list box does not outlive it. The
      // comparison after Edit uses this copy.
      listed = uitest::DialogDriver(editor.Picture()->GetSafeHwnd()).Items(CRefElectrodeMapWnd::kListBoxId);
      d.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(editor.Edit(montage), 0);
    if (c.type == 5) {
      EXPECT_EQ(listed, (std::vector<CString>{"Xa - R", "Xb - R", "M"}));
    }
    m_physical.DeleteRecordingMontage(recording);
  }
  // The mode is set through the class and not through an editor, so it outlasts the loop. The last
  // case leaves it at 3, and later tests would open with the body picture.
  ASSERT_EQ(CQuilmaraModes::SetMode(0), 1);
}

// Every case is refused with exactly one message and leaves the name "Disp". "OTHER" and "Other"
// get the same text, so the comparison with the other montages of the recording ignores case,
// while "rec" is refused with a text of its own.
TEST_F(ReformEditor, OkRefusesNamesAndMacrosThatClash) {
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1", 0), 1);
  CReformatedMontage* other = m_recording->CreateReformatedMontage();
  ASSERT_EQ(other->SetMontageName("Other"), 1);
  // The expected message names the macro as it was entered: "cz" in small letters clashes with the
  // electrode Cz.
  CString macroIsElectrode;
  macroIsElectrode.Format("%s -- cz.", Text(22350).c_str());
  struct Case {
    const char* name;
    const char* macro;  // a macro of the montage
    std::string message;
  } cases[] = {
      {"rec", nullptr, Text(23134)},
      {"OTHER", nullptr, Text(23124)},
      {"Other", nullptr, Text(23124)},
      {"Neu", "cz", macroIsElectrode.GetString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The macro goes into m_montage itself and not into the dialog, so it stays there after Edit.
    // Only the last case has one; it is deleted before the part on Escape, which would otherwise
    // be refused because of the macro.
    if (c.macro) {
      ASSERT_EQ(m_montage->AddGlobal(c.macro, "F3"), 1);
    }
    TestEditor editor;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      d.SetText(IDC_REFMTG_NAME, c.name);
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      // A refused OK must not close the dialog. That is why the script ends with
      // WM_CLOSE_MONTAGE_EDITOR: without it the dialog would stay open and Edit would not return.
      EXPECT_TRUE(::IsWindow(d.Handle()));
      ::SendMessage(d.Handle(), WM_CLOSE_MONTAGE_EDITOR, 0, 0);
    });
    EXPECT_EQ(editor.Edit(m_montage), 0);
    EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), TextList{c.message});
    EXPECT_STREQ(m_montage->GetMontageName(), "Disp");
  }

  // Escape, Yes to saving, a refused name: the dialog stays open with its picture.
  m_montage->DeleteGlobal(0);
  TestEditor editor;
  bool pictureKept = false;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_REFMTG_NAME, "other");
    // The answers are used up in order: Yes goes to the question about saving (23136), OK to the
    // refusal of the name (23124).
    uitest::AnswerMessageBox(IDYES);
    uitest::AnswerMessageBox(IDOK);
    ::SendMessage(d.Handle(), WM_COMMAND, IDCANCEL, 0);  // Escape
    // Looked at between the refusal and the closing message, the only moment at which a picture
    // that was wrongly destroyed can be told from one that went with its dialog.
    pictureKept = ::IsWindow(d.Handle()) && editor.Picture() && ::IsWindow(editor.Picture()->GetSafeHwnd());
    ::SendMessage(d.Handle(), WM_CLOSE_MONTAGE_EDITOR, 0, 0);
  });
  EXPECT_EQ(editor.Edit(m_montage), 0);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), (TextList{Text(23136), Text(23124)}));
  EXPECT_TRUE(pictureKept);
}

// Two different questions are involved. Deleting the channel asks in a dialog of its own; OK then
// asks with message 22351 because channel A is in use. No to the second leaves the dialog open
// with the deletion still pending, so a second OK asks again, and Yes lets it through.
TEST_F(ReformEditor, DroppingAChannelBoundToEventsIsAsked) {
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1", 0), 1);
  ASSERT_EQ(m_montage->AddChannel("B", "F3", 0), 1);
  CTraceScopeRecMtg review(&m_physical);
  // Copied only after both channels are there, so the copy has A and B as well. The test edits the
  // montage inside this copy and not m_montage.
  review = *m_recording;
  auto* caller = static_cast<CTraceScopeRefMtg*>(review.GetReformatedMontageAt(0));
  ASSERT_TRUE(caller->IsKindOf(RUNTIME_CLASS(CTraceScopeRefMtg)));
  TestEditor editor;
  editor.inUse = {"A"};
  int boxesOfDeletion = 0;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    SelectChannels(d, {0});
    // This box is no message box: it is answered by a script and counted by hand, and
    // TakeMessageBoxes does not list it. The texts compared below are therefore just the two
    // questions of OK.
    uitest::OnDialogCaption("", [&](uitest::DialogDriver& box) {
      ++boxesOfDeletion;
      box.Click(KVID_YES);
    });
    d.Click(IDC_REFMTG_DELETE);
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDOK);
    EXPECT_TRUE(::IsWindow(d.Handle()));
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDOK);
  });
  EXPECT_EQ(editor.Edit(caller), 1);
  EXPECT_EQ(boxesOfDeletion, 1);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), (TextList{Text(22351), Text(22351)}));
  EXPECT_EQ(Channels(*caller), TextList{"B=F3"});
  // The caller can tell where its channels went.
  EXPECT_EQ(caller->GetChanCrsWlkOrgToNew(0), CTraceScopeRefMtg::kInserted);
  // The index is the old one, the result the new one. B was channel 1 and is now channel 0; A was
  // channel 0, has no place any more and yields kInserted.
  EXPECT_EQ(caller->GetChanCrsWlkOrgToNew(1), 0);
  // The editor's working copy must not remain in the recording that owns the edited montage, here
  // the copied one.
  EXPECT_EQ(review.GetNumReformatedMontages(), 1u);
}

// The same edit is made in every case, a channel B and the name "Neu", and only the way of closing
// differs. So a difference in the montage afterwards can come from the closing alone.
TEST_F(ReformEditor, OnlyOkReachesTheCallersMontage) {
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1", 0), 1);
  // A second montage behind the edited one. With it a working copy left behind would show as a
  // third entry, and a montage put back at the wrong place would show in the order.
  CReformatedMontage* other = m_recording->CreateReformatedMontage();
  ASSERT_EQ(other->SetMontageName("Other"), 1);
  struct Case {
    const char* what;
    std::vector<int> answers;  // to the message boxes, in order
    std::function<void(uitest::DialogDriver&)> close;
    int result;
    // The two questions run in opposite directions. After Escape, text 23136 asks about saving, so
    // No discards the edit; after Abbrechen, text 23237 is answered with Yes, and that discards
    // it.
    TextList asked;
  } cases[] = {
      {"OK", {}, [](uitest::DialogDriver& d) { d.Click(IDOK); }, 1, {}},
      {"Escape, No to saving", {IDNO}, [](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); }, 0, {Text(23136)}},
      {"Abbrechen, Yes", {IDYES}, [](uitest::DialogDriver& d) { d.Click(IDC_REFMTG_ABORT); }, 0, {Text(23237)}},
      {"closed by the program",
       {},
       [](uitest::DialogDriver& d) { ::SendMessage(d.Handle(), WM_CLOSE_MONTAGE_EDITOR, 0, 0); },
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The OK case really renames the montage and adds B, so name and channels are set back before
    // each case. Channel 0 stays, as "A=Fp1" is the common starting point.
    ASSERT_EQ(m_montage->SetMontageName("Disp"), 1);
    while (m_montage->GetNumChannels() > 1) m_montage->DeleteChannel(1);
    TestEditor editor;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      // Nothing has been changed yet, so there is nothing to accept. The added channel and the new
      // name then enable OK.
      EXPECT_FALSE(d.IsEnabled(IDOK));
      EnterFormula(d, "B", "F3");
      d.Click(IDC_REFMTG_ADD);
      d.SetText(IDC_REFMTG_NAME, "Neu");
      EXPECT_TRUE(d.IsEnabled(IDOK));
      for (int answer : c.answers) uitest::AnswerMessageBox(answer);
      c.close(d);
    });
    EXPECT_EQ(editor.Edit(m_montage), c.result);
    EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), c.asked);
    EXPECT_EQ(Channels(*m_montage), c.result ? (TextList{"A=Fp1", "B=F3"}) : TextList{"A=Fp1"});
    EXPECT_STREQ(m_montage->GetMontageName(), c.result ? "Neu" : "Disp");
    // The working copy is gone again.
    ASSERT_EQ(m_recording->GetNumReformatedMontages(), 2u);
    // The pointer itself is compared: OK has to write into the caller's object and keep it at its
    // index, not put the working copy in its place, because callers hold on to that pointer.
    EXPECT_EQ(m_recording->GetReformatedMontageAt(0), m_montage);
    EXPECT_EQ(m_recording->GetReformatedMontageAt(1), other);
    EXPECT_FALSE(editor.IsPrintRequired());
  }
}

TEST_F(ReformEditor, PrintingIsAskedForOnTheWayOut) {
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1", 0), 1);
  ASSERT_EQ(m_montage->AddGlobal("M", "F3"), 1);
  ASSERT_EQ(m_montage->AddGlobal("N", "Cz"), 1);

  // "Drucken" after a change: saved on Yes, the montage to print.
  TestEditor printing;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    // Printing is offered before anything has been changed, unlike OK, which waits for a change.
    EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_PRINT));
    d.SetText(IDC_REFMTG_NAME, "Gedruckt");
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_REFMTG_PRINT);
  });
  EXPECT_EQ(printing.Edit(m_montage), 1);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), TextList{Text(23123)});
  // The request is only recorded here. The caller reads it after Edit has returned, together with
  // the target: 1 for the montage, 2 for a macro.
  EXPECT_EQ(printing.IsPrintRequired(), 1);
  EXPECT_EQ(printing.GetPrintTarget(), 1);
  EXPECT_STREQ(m_montage->GetMontageName(), "Gedruckt");

  // Printing asked in the macro editor: the macro to print, the editor left unchanged.
  TestEditor macro;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    // The second macro is chosen so that the index reported at the end, 1, cannot be mistaken for
    // a default of 0.
    d.Select(IDC_REFMTG_MACROS, 1);
    // Registered before the click, because the click opens the macro editor and comes back only
    // when that is closed. The script does nothing to close the outer dialog: the print request
    // ends it too, with result 0 and no question, as nothing was changed.
    uitest::OnDialog(IDD_EDITGLOBALS, [](uitest::DialogDriver& g) { g.Click(IDC_GLOBAL_PRINTPREVIEW); });
    d.Click(IDC_REFMTG_EDIT_MACRO);
  });
  EXPECT_EQ(macro.Edit(m_montage), 0);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), TextList{});
  EXPECT_EQ(macro.IsPrintRequired(), 1);
  EXPECT_EQ(macro.GetPrintTarget(), 2);
  EXPECT_EQ(macro.GetCurSelGlobIx(), 1);

  // A program that does not print.
  class NoPrinting : public TestEditor {
   public:
    // The editor asks this method whether printing is possible; with 0 the print button stays
    // disabled.
    int IsToEnablePrintPreview() override { return 0; }
  } noPrinting;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_PRINT));
    d.PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(noPrinting.Edit(m_montage), 0);
}

// Run once with help and once without, since helpDisabled may affect the help button only: the
// controls that edit are disabled both times, while copying and looking at a macro stay possible.
TEST_F(ReformEditor, ShowIsReadOnly) {
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1", 0), 1);
  ASSERT_EQ(m_montage->AddGlobal("M", "F3"), 1);
  const int editing[] = {IDC_REFMTG_PRINT,    IDC_REFMTG_NAME,          IDOK,
                         IDC_REFMTG_DELETE,   IDC_REFMTG_NEW_MACRO,     IDC_REFMTG_DELETE_MACRO,
                         IDC_REFMTG_BIPOLAR,  IDC_REFMTG_FORMULA_ENTRY, IDC_REFMTG_INSERT,
                         IDC_REFMTG_ADD,      IDC_REFMTG_REPLACE,       IDC_REFMTG_USE_FORMULA,
                         IDC_REFMTG_FORMULA,  IDC_REFMTG_LABEL,         IDC_REFMTG_COLOR,
                         IDC_REFMTG_DEFAULT,  IDC_REFMTG_PASTE};
  for (int helpDisabled : {0, 1}) {
    SCOPED_TRACE(helpDisabled);
    TestEditor editor;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      for (int id : editing) EXPECT_FALSE(d.IsEnabled(id)) << id;
      EXPECT_EQ(d.IsEnabled(IDC_REFMTG_HELP), !helpDisabled);
      EXPECT_TRUE(d.IsVisible(IDC_REFMTG_FORMULA));
      EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_COPY));
      EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_EDIT_MACRO));
      // Picks change nothing.
      Pick(d, "Cz");
      EXPECT_STREQ(d.Text(IDC_REFMTG_FORMULA), "");
      // The macro editor still opens, but it takes over the read-only state: its OK is disabled,
      // so Cancel is the way out.
      uitest::OnDialog(IDD_EDITGLOBALS, [](uitest::DialogDriver& g) {
        EXPECT_FALSE(g.IsEnabled(IDOK));
        g.Click(IDCANCEL);
      });
      d.Click(IDC_REFMTG_EDIT_MACRO);
      d.PressKey(VK_ESCAPE);
    });
    editor.Show(m_montage, helpDisabled);
    EXPECT_EQ(m_recording->GetNumReformatedMontages(), 1u);
  }
}

// ---- Clipboard --------------------------------------------------------------------------------------

class ReformClipboard : public EditorTest {
 protected:
  // Builds the foreign side of a paste. Fp1, F3 and Zz are recorded against A1, which is added as
  // an electrode but is no channel by itself. Zz exists only here, which gives the paste test a
  // formula the target recording cannot resolve.
  void SetUp() override {
    EditorTest::SetUp();
    for (const char* name : {"Fp1", "F3", "A1", "Zz"}) m_source.AddElectrode(name, CPolar3D(1, 45, 0));
    m_sourceRecording = m_source.CreateRecordingMontage();
    m_sourceRecording->SetBaseFrequency(256);
    for (const char* name : {"Fp1", "F3", "Zz"})
      ASSERT_EQ(m_sourceRecording->AddChannel(name, "A1", 1, 1, 256, 0, 0, ""), 1);
  }
  // A display montage of the source recording put on the clipboard.
  void Offer(const char* name, const std::vector<const char*>& formulas) {
    // A temporary montage whose labels equal its formulas, so a pasted channel reads "Fp1=Fp1" and
    // is easily told from the "A=Cz" of the target.
    CReformatedMontage* montage = m_sourceRecording->CreateReformatedMontage();
    ASSERT_EQ(montage->SetMontageName(name), 1);
    for (const char* formula : formulas) ASSERT_EQ(montage->AddChannel(formula, formula, 0xFF), 1);
    // Windows accepts clipboard data only while the clipboard is open, and nobody else can open it
    // during that time. It must be closed again before the dialog tries to paste.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(KvtSetClipboardData(montage), 0);
    CloseClipboard();
    // Deleted before anything is pasted, so a paste has to work from the clipboard's contents and
    // not from this object.
    m_sourceRecording->DeleteReformatedMontage(montage);
  }
  static void EmptyTheClipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }

  CPhysicalMontage m_source;
  CRecordingMontage* m_sourceRecording = nullptr;
};

// A pasted montage is named with the first free number in front: "1Kopie_Alpha" is taken by copy1,
// so "Alpha" becomes "2Kopie_Alpha". The result is cut to 16 characters: "1Kopie_" uses 7, which
// leaves 9 of "ABCDEFGHIJKLMNOP", giving "1Kopie_ABCDEFGHI".
TEST_F(ReformClipboard, PasteTakesAFreeNameAndReplacesTheMontage) {
  CReformatedMontage* copy1 = m_recording->CreateReformatedMontage();
  ASSERT_EQ(copy1->SetMontageName("1Kopie_Alpha"), 1);
  ASSERT_EQ(m_montage->AddChannel("A", "Cz", 0), 1);
  struct Case {
    const char* pasted;
    std::vector<const char*> formulas;
    int answer;  // to 23106
    // Empty when no refusal is expected. Otherwise it is the text of a second box, which follows
    // the question 23106 once that has been answered with OK.
    std::string refused;
    const char* name;  // of the montage afterwards
    TextList channels;
  } cases[] = {
      {"Alpha", {"Fp1", "F3"}, IDCANCEL, "", "Disp", {"A=Cz"}},
      {"Alpha", {"Fp1", "F3"}, IDOK, "", "2Kopie_Alpha", {"Fp1=Fp1", "F3=F3"}},
      {"ABCDEFGHIJKLMNOP", {"F3"}, IDOK, "", "1Kopie_ABCDEFGHI", {"F3=F3"}},
      {"Beta", {"Zz"}, IDOK, Text(23105), "Disp", {"A=Cz"}},  // Zz is no channel here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    Offer(c.pasted, c.formulas);
    TestEditor editor;
    std::string nameShown;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_PASTE));
      uitest::AnswerMessageBox(c.answer);
      if (!c.refused.empty()) uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_REFMTG_PASTE);
      // Read right after the paste and before closing, so it shows what the dialog itself made of
      // it. The montage must carry the same name after Edit.
      nameShown = d.Text(IDC_REFMTG_NAME).GetString();
      // A cancelled or refused paste does not count as a change: OK stays disabled, and Escape
      // below closes without a question about saving.
      EXPECT_EQ(d.IsEnabled(IDOK), c.answer == IDOK && c.refused.empty());
      if (d.IsEnabled(IDOK))
        d.Click(IDOK);
      else
        d.PressKey(VK_ESCAPE);
    });
    editor.Edit(m_montage);
    TextList asked{Text(23106)};
    if (!c.refused.empty()) asked.push_back(c.refused);
    EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), asked);
    EXPECT_EQ(nameShown, c.name);
    EXPECT_STREQ(m_montage->GetMontageName(), c.name);
    EXPECT_EQ(Channels(*m_montage), c.channels);
    EXPECT_EQ(m_recording->GetNumReformatedMontages(), 2u);
    // An accepted paste has replaced name and channels, so the starting state "Disp" with "A=Cz"
    // is built anew for the next case.
    ASSERT_EQ(m_montage->SetMontageName("Disp"), 1);
    while (m_montage->GetNumChannels() > 0) m_montage->DeleteChannel(0);
    ASSERT_EQ(m_montage->AddChannel("A", "Cz", 0), 1);
  }
}

TEST_F(ReformClipboard, CopyAndAnEmptyClipboard) {
  ASSERT_EQ(m_montage->AddChannel("A", "Cz", 0x80), 1);
  EmptyTheClipboard();
  TestEditor editor;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(IDC_REFMTG_PASTE));
    // Nothing to paste: said so (the command can come while the button is disabled).
    uitest::AnswerMessageBox(IDOK);
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_REFMTG_PASTE, BN_CLICKED),
                  reinterpret_cast<LPARAM>(Item(d, IDC_REFMTG_PASTE)));
    EXPECT_TRUE(d.IsEnabled(IDC_REFMTG_COPY));
    d.Click(IDC_REFMTG_COPY);
    d.PressKey(VK_ESCAPE);
  });
  // Copying is no change to the montage: Escape asks nothing, and the single box found below is
  // the error about the empty clipboard.
  EXPECT_EQ(editor.Edit(m_montage), 0);
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.GetString(), Text(23104));
  // The type holds button and icon bits together; the mask leaves the icon alone to be compared.
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  ASSERT_TRUE(OpenClipboard(nullptr));
  CObject* copied = KvtGetClipboardData(RUNTIME_CLASS(CReformatedMontage));
  CloseClipboard();
  ASSERT_NE(copied, nullptr);
  auto* montage = static_cast<CReformatedMontage*>(copied);
  EXPECT_EQ(Channels(*montage), TextList{"A=Cz"});
  EXPECT_STREQ(montage->GetMontageName(), "Disp");
  // The object from the clipboard comes with a recording montage and a physical montage of its
  // own, which belong to the caller. It is released from the top, through the physical montage,
  // and not by deleting the montage alone.
  delete montage->GetRecordingMontage()->GetPhysicalMontage();
}

// ---- Macros -----------------------------------------------------------------------------------------

TEST_F(ReformEditor, MacrosAreAddedAndDeletedWithTheirChannels) {
  ASSERT_EQ(m_montage->AddGlobal("M", "F3+Cz"), 1);
  // A and C use the macro M and B does not. Deleting M must therefore remove two channels, the
  // number given in the last message.
  ASSERT_EQ(m_montage->AddChannel("A", "Fp1-M", 0), 1);
  ASSERT_EQ(m_montage->AddChannel("B", "Cz", 0), 1);
  ASSERT_EQ(m_montage->AddChannel("C", "F3-M", 0), 1);
  TestEditor editor;
  std::vector<CString> pictureList;
  uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
    // A new macro: listed, selected, and an entry of the picture.
    uitest::OnDialog(IDD_EDITGLOBALS, [](uitest::DialogDriver& g) {
      g.SetText(IDC_GLOBAL_NAME, "Front");
      g.SetText(IDC_GLOBAL_FORMULA, "Fp1+F3");
      g.Click(IDOK);
    });
    d.Click(IDC_REFMTG_NEW_MACRO);
    EXPECT_EQ(d.Items(IDC_REFMTG_MACROS), (std::vector<CString>{"M", "Front"}));
    EXPECT_EQ(d.Selection(IDC_REFMTG_MACROS), 1);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(IDC_REFMTG_LIST);
    uitest::PumpMessages();
    // Taken between adding Front and deleting M, so it shows both macros, in the order they were
    // added, behind the three recording channels.
    pictureList = uitest::DialogDriver(editor.Picture()->GetSafeHwnd()).Items(CRefElectrodeMapWnd::kListBoxId);

    // Deleting M: No keeps it; Yes takes the two channels that use it along.
    d.Select(IDC_REFMTG_MACROS, 0);
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDC_REFMTG_DELETE_MACRO);
    EXPECT_EQ(d.Items(IDC_REFMTG_MACROS).size(), 2u);
    uitest::AnswerMessageBox(IDYES);
    // After Yes a second box follows that reports how many channels went with the macro, so two
    // answers are queued for one click.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_REFMTG_DELETE_MACRO);
    EXPECT_EQ(d.Items(IDC_REFMTG_MACROS), std::vector<CString>{"Front"});
    EXPECT_EQ(d.Selection(IDC_REFMTG_MACROS), 0);
    const auto lines = d.Items(IDC_REFMTG_CHANNELS);
    ASSERT_EQ(lines.size(), 1u);
    // The columns of a line are separated by tabs. B was the second channel and now starts with
    // "1", so the lines are numbered afresh after a deletion.
    EXPECT_EQ(CString(lines[0]).Left(4), "1\tB\t");
    d.Click(IDOK);
  });
  EXPECT_EQ(editor.Edit(m_montage), 1);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()),
            (TextList{Text(22329), Text(22329), "Anzahl zugeh\xF6riger Anzeigekan\xE4le gel\xF6scht: 2."}));
  EXPECT_EQ(pictureList, (std::vector<CString>{"Fp1 - A1", "F3 - A1", "Cz - A1", "M", "Front"}));
  EXPECT_EQ(Channels(*m_montage), TextList{"B=Cz"});
  ASSERT_EQ(m_montage->GetNumGlobals(), 1u);
  EXPECT_STREQ(m_montage->GetGlobalName(0u), "Front");
}

// ---- Profile ----------------------------------------------------------------------------------------

TEST_F(ReformEditor, UseFormulaAndColourAreKept) {
  // The second case turns both values round, so it passes only if the settings written by the
  // first are overwritten.
  struct Case {
    bool useFormula;
    COLORREF colour;
  } cases[] = {{true, RGB(0, 128, 255)}, {false, RGB(200, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.useFormula);
    TestEditor setting;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      // The box opens in the state last stored, so it is clicked only if that differs from the
      // wanted one; a click in every case would toggle it wrongly.
      if ((d.CheckState(IDC_REFMTG_USE_FORMULA) == BST_CHECKED) != c.useFormula) d.Click(IDC_REFMTG_USE_FORMULA);
      uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colour) { colour.AnswerColor(c.colour); });
      d.Click(IDC_REFMTG_COLOR);
      // Adds a channel so that the dialog has a change to save and OK can be clicked.
      EnterFormula(d, "A", "Fp1");
      d.Click(IDC_REFMTG_ADD);
      d.Click(IDOK);
    });
    ASSERT_EQ(setting.Edit(m_montage), 1);
    EXPECT_STREQ(ReadSetting("UseFormula"), c.useFormula ? "Yes" : "No");
    CString colour;
    // The colour is stored as a decimal number of the whole COLORREF, with red in the lowest byte:
    // RGB(0, 128, 255) is 255 * 65536 + 128 * 256 = 16744448, and RGB(200, 0, 0) is simply 200.
    colour.Format("%u", static_cast<unsigned>(c.colour));
    EXPECT_STREQ(ReadSetting("TraceColor"), colour);

    // The next opening starts from them.
    TestEditor reading;
    uitest::OnDialog(IDD_EDITREFORMATEDMONTAGE, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.CheckState(IDC_REFMTG_USE_FORMULA), c.useFormula ? BST_CHECKED : BST_UNCHECKED);
      d.Click(IDC_REFMTG_FORMULA_ENTRY);
      d.SetText(IDC_REFMTG_FORMULA, "F3");
      // With the setting on, the label follows the formula by itself. With it off, the label has
      // to be typed, and then the same check holds for both cases.
      if (!c.useFormula) d.SetText(IDC_REFMTG_LABEL, "F3");
      EXPECT_STREQ(d.Text(IDC_REFMTG_LABEL), "F3");
      d.Click(IDC_REFMTG_ADD);
      d.Click(IDOK);
    });
    ASSERT_EQ(reading.Edit(m_montage), 1);
    // The channel just added is the last one. The colour dialog was not opened this time, so its
    // colour can only come from the stored setting.
    EXPECT_EQ(m_montage->GetColor(m_montage->GetNumChannels() - 1), c.colour);
  }
}

}  // namespace
