// "Anmerkungs-Setup", "Anmerkunkstasten einstellen" and "Anmerkungsdefinition" through the UI test driver:
// the layouts and their start, typing and picking in the key lists, the user list's buttons with the edit
// dialog, the group switches, the colour samples, help, and what OK and Cancel leave in the template.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "commons/lstboxex.h"
#include "columnstest.h"
#include "dialogtest.h"
#include "helptest.h"
#include "texttest.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/windowdc.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/annotationdlg.h"
#include "workbench/recording/editannodlg.h"
#include "workbench/recording/rectemplate.h"

namespace {

using Texts = wbtest::Texts;
using wbtest::Fill;
using wbtest::Of;
using wbtest::Message;
using wbtest::ColumnsOf;
using platform::ui::DrawRecord;

// Compares all four edges, so a drawing that is one pixel larger or smaller than the sample does
// not count as the sample.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Asks the dialog for the control anew at each call. The casts built on it in List and the tests
// rest on the control's id alone, which is why the layout test confirms the list's class with a
// dynamic_cast.
CWnd* Item(uitest::DialogDriver& d, int id) { return CWnd::FromHandle(d.Handle())->GetDlgItem(id); }
CListBox* List(uitest::DialogDriver& d) { return static_cast<CListBox*>(Item(d, IDC_ANNO_LIST)); }

// Returns -1 when no item equals the text exactly. The tests use the sign to tell whether a key is
// offered, and the index itself to select it.
int IndexOf(uitest::DialogDriver& d, int id, const char* item) {
  const std::vector<CString> items = d.Items(id);
  const auto at = std::find(items.begin(), items.end(), CString(item));
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

// A line is the annotation's text and its key with a tab between them, such as "BAD\t<NONE>", so
// one comparison covers both columns.
std::vector<std::string> Lines(uitest::DialogDriver& d) {
  std::vector<std::string> lines;
  for (const CString& line : d.Items(IDC_ANNO_LIST)) lines.emplace_back(line.GetString());
  return lines;
}

// As the user: the field emptied and one key typed.
void TypeInto(uitest::DialogDriver& d, int id, char key) {
  // The key fields hold one character, so a key typed into a field that is still filled would be
  // dropped and the test would see the former key.
  d.SetText(id, "");
  const char text[2] = {key, 0};
  // For letters the virtual key code is that of the capital, while the text keeps the case as
  // given: 'h' goes out as key 'H' with the text "h". That lets a test show that the dialog itself
  // turns the letter into a capital.
  uitest::TypeKey(Item(d, id)->m_hWnd, static_cast<UINT>(::toupper(key)), text);
}

// Taking the boxes also empties the record, so each call gives just the messages since the last
// one. The tests rely on this when they expect a single text after each step, and an empty list at
// the end.
std::vector<std::string> MessageTexts() {
  std::vector<std::string> texts;
  for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) texts.emplace_back(box.text.GetString());
  return texts;
}

class AnnotationDlg : public wbtest::DialogTest {
 protected:
  // The mode has to be set before the template is built, since the template is not told it in any
  // other way and its lists and layout depend on it. A second call destroys the former template,
  // so a reference from an earlier call must not be used afterwards.
  CRecordingTemplate& Made(UINT mode) {
    EXPECT_EQ(CQuilmaraModes::SetMode(mode), 1);
    m_template = std::make_unique<CRecordingTemplate>("Neu");
    return *m_template;
  }
  // Picks the layout from the template's own mode: 0 and 3 give the full set-up with body
  // positions and predefined keys, 1 and 2 the short key dialog. The dialog is gone when this
  // returns, but the template stays, so the tests can read what OK or Cancel left in it.
  INT_PTR RunSetup(const std::function<void(uitest::DialogDriver&)>& script) {
    const UINT mode = m_template->GetQuilmaraMode();
    const int full = mode == 0 || mode == 3;
    CAnnotationDialog dialog(nullptr, m_template.get(), full);
    return Run(dialog, full ? IDD_ANNOTATION_SETUP : IDD_ANNOTATION_KEYS, script);
  }
  std::unique_ptr<CRecordingTemplate> m_template;
};

TEST_F(AnnotationDlg, LayoutsStartFromTheTemplate) {
  const struct {
    UINT mode;
    UINT id;
    const char* caption;
  } cases[] = {{0, 16600, "Anmerkungs-Setup"},
               {1, 16537, "Anmerkunkstasten einstellen"},
               {2, 16537, "Anmerkunkstasten einstellen"},
               {3, 16600, "Anmerkungs-Setup"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Switching the body positions off beforehand makes the two group switches start differently,
    // so the full layout shows that each one governs its own group.
    Made(c.mode).SetBposDisable(1);
    EXPECT_EQ(RunSetup([&](uitest::DialogDriver& d) {
                EXPECT_EQ(d.TemplateId(), c.id);
                EXPECT_STREQ(d.Caption(), c.caption);
                auto* list = dynamic_cast<CListBoxEx*>(Item(d, IDC_ANNO_LIST));
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(ColumnsOf::Titles(*list), (Texts{"Anmerkung", "Schl\xFCssel"}));
                EXPECT_EQ(ColumnsOf::Widths(*list), (std::vector<UINT>{70, 25}));
                EXPECT_EQ(ColumnsOf::Formats(*list), (std::vector<UINT>{9, 9}));
                // Modes 1 to 3 start with the first line selected. For mode 0 the test makes no
                // statement about the selection.
                if (c.mode) {
                  EXPECT_GT(List(d)->GetSel(0), 0);
                }
                EXPECT_STREQ(d.Text(IDC_KEY_FREE_TEXT), "0");
                EXPECT_GE(IndexOf(d, IDC_KEY_FREE_TEXT, "<NONE>"), 0);
                if (c.id == 16600) {
                  // The switch shows the template's flag; the group's controls follow it.
                  EXPECT_EQ(d.CheckState(IDC_BPOS_DISABLE), 1);
                  EXPECT_EQ(d.CheckState(IDC_PREDEF_DISABLE), 0);
                  for (int id : {IDC_BPOS_TEXT_SUPINE, IDC_KEY_UPRIGHT, IDC_BPOS_DEFAULT, IDC_BPOS_COLOR})
                    EXPECT_FALSE(d.IsEnabled(id)) << id;
                  EXPECT_TRUE(d.IsEnabled(IDC_KEY_CPAP));
                  // The two clicks go in opposite directions: this one turns the predefined group
                  // from on to off, the later one turns the body positions from off to on. The "S"
                  // read afterwards shows that a group keeps its keys while it is switched off.
                  d.Click(IDC_PREDEF_DISABLE);
                  EXPECT_FALSE(d.IsEnabled(IDC_KEY_CPAP));
                  d.Click(IDC_BPOS_DISABLE);
                  EXPECT_TRUE(d.IsEnabled(IDC_BPOS_DEFAULT));
                  EXPECT_STREQ(d.Text(IDC_KEY_SUPINE), "S");
                }
                d.Click(IDCANCEL);
              }),
              IDCANCEL);
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(AnnotationDlg, TypedTakeoverRefusedOkAndCancelLeaveTheTemplate) {
  Made(3);
  CStringArray keysBefore;
  // A copy of the keys, so that the check at the end compares with the state before the dialog and
  // not with the template's own array.
  keysBefore.Copy(m_template->GetAnnotationsAccelArray());
  const COLORREF colourBefore = m_template->GetAnnotationColor();
  EXPECT_EQ(RunSetup([&](uitest::DialogDriver& d) {
              // "H" of "BAD" typed into the CPAP list: No keeps both, Yes takes it.
              uitest::AnswerMessageBox(IDNO);
              // In mode 3 "BAD" is the user line at index 2 and owns "H", while the CPAP list
              // starts with "C". After No the field goes back to "C"; after Yes it shows "H" and
              // the line at index 2 is left with "<NONE>".
              TypeInto(d, IDC_KEY_CPAP, 'h');
              EXPECT_EQ(MessageTexts(), (Texts{Message(29035, "H")}));
              EXPECT_STREQ(d.Text(IDC_KEY_CPAP), "C");
              uitest::AnswerMessageBox(IDYES);
              TypeInto(d, IDC_KEY_CPAP, 'h');
              EXPECT_EQ(MessageTexts(), (Texts{Message(29035, "H")}));
              EXPECT_EQ(Lines(d)[2], "BAD\t<NONE>");
              EXPECT_STREQ(d.Text(IDC_KEY_CPAP), "H");
              // A character that is no key.
              uitest::AnswerMessageBox(IDOK);
              TypeInto(d, IDC_KEY_BILEVEL, '-');
              EXPECT_EQ(MessageTexts(), (Texts{Message(29026, "-")}));
              // OK refuses the user key "<NONE>" and stays open.
              uitest::AnswerMessageBox(IDOK);
              // Two things now stand against OK: "BAD" has no key, and the refused "-" left the
              // bilevel field empty. Only the message about the user keys appears, so the user
              // list is checked before the PAP keys and the first refusal ends the checks.
              d.Click(IDOK);
              EXPECT_EQ(MessageTexts(), (Texts{"Alle Anmerkungsschl\xFCssel m\xFCssen definiert sein"}));
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(Of(m_template->GetAnnotationsAccelArray()), Of(keysBefore));
  EXPECT_EQ(m_template->GetAnnotationColor(), colourBefore);
  EXPECT_EQ(Of(m_template->GetPapAnnotationsAccelArray()), (Texts{"C", "B"}));
}

TEST_F(AnnotationDlg, OkRefusesAPapKeyListThatARefusedKeyLeftEmpty) {
  Made(3);
  EXPECT_EQ(RunSetup([&](uitest::DialogDriver& d) {
              uitest::AnswerMessageBox(IDOK);
              TypeInto(d, IDC_KEY_BILEVEL, '-');
              EXPECT_EQ(MessageTexts(), (Texts{Message(29026, "-")}));
              // A character that is no key leaves the field empty, unlike a takeover answered with
              // No, which brings the former key back. The empty field is what OK then refuses.
              EXPECT_STREQ(d.Text(IDC_KEY_BILEVEL), "");
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDOK);
              EXPECT_EQ(MessageTexts(), (Texts{Message(29100)}));
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(Of(m_template->GetPapAnnotationsAccelArray()), (Texts{"C", "B"}));
}

TEST_F(AnnotationDlg, UserListButtonsWorkThroughTheEditDialog) {
  Made(1);
  EXPECT_EQ(RunSetup([&](uitest::DialogDriver& d) {
              // Add with the free-text key: asked in the edit dialog, then the free-text list shows "<NONE>".
              uitest::OnDialog(IDD_EDIT_ANNOTATION, [&](uitest::DialogDriver& e) {
                // The script for the edit dialog has to be registered before the click on Add,
                // because that click returns only after the edit dialog has closed.
                EXPECT_STREQ(e.Caption(), "Anmerkungsdefinition");
                EXPECT_LT(IndexOf(e, IDC_ANNOTATION_KEY, "0"), 0);  // only free keys are offered
                e.SetText(IDC_ANNOTATION_TEXT, "Fotostimulation, Beginn");
                e.SetText(IDC_ANNOTATION_KEY, "0");
                uitest::AnswerMessageBox(IDYES);
                e.Click(IDOK);
              });
              d.Click(IDC_ANNO_ADD);
              EXPECT_EQ(MessageTexts(), (Texts{Message(29035, "0")}));
              EXPECT_STREQ(d.Text(IDC_KEY_FREE_TEXT), "<NONE>");
              // The comma is replaced by a blank. Together with the blank that followed it this
              // gives two, and the edit dialog shows the same text when the line is opened again.
              EXPECT_EQ(Lines(d).back(), "Fotostimulation  Beginn\t0");
              // The five lines of this mode take the indexes 0 to 4, so the added one is at 5. It
              // is selected at once, which is why the click on Edit further down needs no
              // selection of its own.
              EXPECT_GT(List(d)->GetSel(5), 0);
              EXPECT_TRUE(d.IsEnabled(IDC_ANNO_EDIT));

              // Edit keeping the key: no question, the key lists as they were.
              const std::vector<CString> items = d.Items(IDC_KEY_FREE_TEXT);
              uitest::OnDialog(IDD_EDIT_ANNOTATION, [&](uitest::DialogDriver& e) {
                EXPECT_STREQ(e.Text(IDC_ANNOTATION_TEXT), "Fotostimulation  Beginn");
                EXPECT_STREQ(e.Text(IDC_ANNOTATION_KEY), "0");
                e.SetText(IDC_ANNOTATION_TEXT, "Fotostimulation");
                e.Click(IDOK);
              });
              d.Click(IDC_ANNO_EDIT);
              EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
              EXPECT_EQ(Lines(d).back(), "Fotostimulation\t0");
              EXPECT_EQ(d.Items(IDC_KEY_FREE_TEXT), items);

              // Delete three selected lines: their keys return to the list.
              List(d)->SetSel(-1, FALSE);
              // The index -1 above addresses every line, so the selection left by adding and
              // editing is cleared first. Otherwise the line at 5 could be deleted along with
              // these three, and fewer than the expected 6 - 3 = 3 lines would remain.
              for (int line : {0, 1, 2}) List(d)->SetSel(line, TRUE);
              d.Click(IDC_ANNO_DELETE);
              EXPECT_EQ(Lines(d).size(), 3u);
              for (const char* key : {"O", "C", "D"}) EXPECT_GE(IndexOf(d, IDC_KEY_FREE_TEXT, key), 0) << key;
              EXPECT_GT(List(d)->GetSel(0), 0);

              // Without a selected line, edit and delete ask for one.
              List(d)->SetSel(-1, FALSE);
              for (int id : {IDC_ANNO_EDIT, IDC_ANNO_DELETE}) {
                // One answer is queued for each of the two commands. The command goes straight to
                // the dialog as a message, so the handler runs whatever state the button is in.
                uitest::AnswerMessageBox(IDOK);
                ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(d, id)->m_hWnd));
              }
              EXPECT_EQ(MessageTexts(), (Texts{Message(29017), Message(29017)}));

              // An empty text in the edit dialog.
              uitest::OnDialog(IDD_EDIT_ANNOTATION, [&](uitest::DialogDriver& e) {
                e.SetText(IDC_ANNOTATION_KEY, "X");
                uitest::AnswerMessageBox(IDOK);
                e.Click(IDOK);
                // The messages are taken while the edit dialog is still open, which shows that the
                // refusal did not close it. The Cancel that follows adds no line, as the three
                // texts stored at the end confirm.
                EXPECT_EQ(MessageTexts(), (Texts{"Bitte geben Sie die Anmerkung ein."}));
                e.Click(IDCANCEL);
              });
              d.Click(IDC_ANNO_ADD);

              // An empty free-text key is refused by OK in this mode.
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDOK);
              EXPECT_EQ(MessageTexts(), (Texts{Message(29100)}));
              // "5" belongs to no one, so picking it raises no question and the next OK goes
              // through. In this mode the predefined keys are the free-text key alone, hence the
              // single "5" in the template.
              d.Select(IDC_KEY_FREE_TEXT, IndexOf(d, IDC_KEY_FREE_TEXT, "5"));
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(Of(m_template->GetAnnotationsArray()), (Texts{"SCHLAFEND", "BEWEGUNG", "Fotostimulation"}));
  EXPECT_EQ(Of(m_template->GetPreDefAnnotationsAccelArray()), (Texts{"5"}));
}

TEST_F(AnnotationDlg, EditingBackToTheOwnKeyKeepsIt) {
  Made(3);
  EXPECT_EQ(RunSetup([&](uitest::DialogDriver& d) {
              uitest::OnDialog(IDD_EDIT_ANNOTATION, [&](uitest::DialogDriver& e) {
                // Picking "A" first makes the field differ from the annotation's key, so typing
                // "1" is a real change and the dialog has to recognise the key as the annotation's
                // own.
                e.Select(IDC_ANNOTATION_KEY, IndexOf(e, IDC_ANNOTATION_KEY, "A"));
                e.SetText(IDC_ANNOTATION_KEY, "1");
                // This answer is only there in case a question comes. That none came is shown by
                // the empty message list after the edit.
                uitest::AnswerMessageBox(IDYES);
                e.Click(IDOK);
              });
              List(d)->SetSel(-1, FALSE);
              List(d)->SetSel(0, TRUE);
              d.Click(IDC_ANNO_EDIT);
              EXPECT_EQ(MessageTexts(), Texts{});
              EXPECT_EQ(Lines(d)[0], "LICHTER AN\t1");
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(MessageTexts(), Texts{});
  EXPECT_EQ(Of(m_template->GetAnnotationsAccelArray()), (Texts{"1", "2", "H", "G", "T"}));
}

TEST_F(AnnotationDlg, AddStopsAtTheLimit) {
  CRecordingTemplate& t = Made(3);
  CStringArray texts, keys;
  // The pool leaves out the default user keys 1, 2, H, G and T, so the user keys stay distinct.
  // The loop takes 22 of its 23 characters, which with the five defaults makes 27 lines, the
  // number at which Add refuses.
  const char* pool = "ABDEFIJKMNOQVWXYZ345678";
  for (int i = 0; i < 22; ++i) {
    texts.Add(CString("Anmerkung ") + pool[i]);
    keys.Add(CString(pool[i]));
  }
  // Texts and keys are appended in the same order, because the entry at an index in one array
  // belongs to the entry at that index in the other.
  texts.Append(t.GetAnnotationsArray());
  keys.Append(t.GetAnnotationsAccelArray());
  t.SetAnnotationsArray(texts);
  t.SetAnnotationAccelArray(keys);
  RunSetup([&](uitest::DialogDriver& d) {
    EXPECT_EQ(Lines(d).size(), 27u);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_ANNO_ADD);  // no edit dialog opens
    EXPECT_EQ(MessageTexts(), (Texts{Message(60068)}));
    d.Click(IDCANCEL);
  });
}

TEST_F(AnnotationDlg, LongTextsAreCutInTheListAndStoredWhole) {
  Made(0);
  CStringArray texts, keys;
  // 40 characters are also the most that the edit dialog's text field takes, so this is the
  // longest text a user can enter there.
  const std::string text(40, 'W');
  m_template->SetAnnotationsArray(Fill(texts, {text, "kurz"}));
  m_template->SetAnnotationAccelArray(Fill(keys, {"W", "K"}));
  EXPECT_EQ(RunSetup([&](uitest::DialogDriver& d) {
              const std::string line = Lines(d)[0];
              const std::string label = line.substr(0, line.find('\t'));
              // "(...)" has five characters. A shorter label would make the subtraction in the
              // next line wrap around, and substr would throw instead of the check failing.
              ASSERT_GE(label.size(), 5u);
              EXPECT_EQ(label.substr(label.size() - 5), "(...)");
              // The label is the longest that fits the list's width times 3.4 / 4.
              CWnd* dialog = CWnd::FromHandle(d.Handle());
              CRect list;
              Item(d, IDC_ANNO_LIST)->GetWindowRect(&list);
              CClientDC dc(dialog);
              // A new device context measures with the system font. Without the dialog's font the
              // widths would not be those by which the label was cut.
              CFont* previous = dc.SelectObject(dialog->GetFont());
              const double limit = list.Width() * 3.4 / 4;
              // The number of W's that were kept. The label as shown must fit, and the same label
              // with one more W must not; only both checks together prove that it is the longest.
              // For a list 200 pixels wide the limit would be 170.
              const size_t prefix = label.size() - 5;
              EXPECT_LE(dc.GetTextExtent(label.c_str()).cx, limit);
              EXPECT_GT(dc.GetTextExtent((text.substr(0, prefix + 1) + "(...)").c_str()).cx, limit);
              dc.SelectObject(previous);
              EXPECT_EQ(Lines(d)[1], "kurz\tK");
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(Of(m_template->GetAnnotationsArray()), (Texts{text, "kurz"}));
}

TEST_F(AnnotationDlg, ColoursFillTheirSamples) {
  Made(3).SetAnnotationColor(RGB(10, 20, 30));
  m_template->SetBPAnnotationColor(RGB(40, 50, 60));
  EXPECT_EQ(RunSetup([&](uitest::DialogDriver& d) {
              CWnd* dialog = CWnd::FromHandle(d.Handle());
              const struct {
                int button, sample;
                COLORREF initial;
              } cases[] = {{IDC_ANNO_COLOR, IDC_ANNO_SAMPLE, RGB(10, 20, 30)}, {IDC_BPOS_COLOR, IDC_BPOS_SAMPLE, RGB(40, 50, 60)}};
              for (const auto& c : cases) {
                CRect sample;
                Item(d, c.sample)->GetWindowRect(&sample);
                // The recorder's rectangles are compared in the dialog's client coordinates, while
                // GetWindowRect gives screen coordinates.
                dialog->ScreenToClient(&sample);
                // Cancel keeps the colour; a chosen one fills the sample, framed in black.
                uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colours) {
                  EXPECT_EQ(colours.Asked().color, c.initial);
                  EXPECT_EQ(colours.Asked().flags, 0u);
                  colours.Click(IDCANCEL);
                });
                d.Click(c.button);
                uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colours) {
                  // The first colour dialog was cancelled, so being offered the initial colour
                  // again shows that Cancel changed nothing.
                  EXPECT_EQ(colours.Asked().color, c.initial);
                  colours.AnswerColor(RGB(200, 100, 0));
                });
                // The recorder is made only now, so it holds just what is drawn after the second
                // click and not the sample's earlier colour.
                uitest::DrawingRecorder recorder(d.Handle());
                d.Click(c.button);
                // Has any outstanding paint done at once, so that the records are complete before
                // they are read.
                dialog->UpdateWindow();
                bool filled = false, framed = false;
                for (const DrawRecord& r : recorder.Records()) {
                  if (!Same(r.rect, sample)) continue;
                  filled = filled || (r.op == "FillRect" && r.brush.color == RGB(200, 100, 0));
                  framed = framed || (r.op == "FrameRect" && r.brush.color == RGB(0, 0, 0));
                }
                // The loop above skips these bars because their rectangle is not the sample's. For
                // a sample from (10, 20) to (60, 40) the top bar runs from (10, 20) to (60, 21).
                // Either form of record counts as a frame.
                for (const DrawRecord& r : recorder.Records()) {
                  // A frame is drawn as four one-pixel bars; the top one spans the sample.
                  if (r.op == "FrameRect" && r.brush.color == RGB(0, 0, 0) && Same(r.rect, RECT{sample.left, sample.top, sample.right, sample.top + 1}))
                    framed = true;
                }
                EXPECT_TRUE(filled) << c.button;
                EXPECT_TRUE(framed) << c.button;
              }
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(m_template->GetAnnotationColor(), RGB(200, 100, 0));
  EXPECT_EQ(m_template->GetBPAnnotationColor(), RGB(200, 100, 0));
}

TEST_F(AnnotationDlg, HelpAsksForTheRunningProgramsPage) {
  // The line maps the dialog's help name to a number. The recorder stands before the dialog runs,
  // and the 4713 at the end can only come from this line, so it proves that the name was looked
  // up.
  const wbtest::HelpRecorder help("x HS_WORKBENCH_IDD_ANNOTATION_DIALOG 4713\n");
  Made(1);
  RunSetup([&](uitest::DialogDriver& d) {
    d.Click(IDC_ANNO_HELP);
    EXPECT_EQ(help.Count(), 1);
    // F1 is sent to the list and not to the dialog, so the second request shows that the key works
    // from within a control.
    Item(d, IDC_ANNO_LIST)->SetFocus();
    uitest::KeyDown(Item(d, IDC_ANNO_LIST)->m_hWnd, VK_F1);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4713u);
}

TEST_F(AnnotationDlg, HasBPosChanLooksForTheBodyPositionChannel) {
  // The two montages differ only in the type of their second channel, 1 or 22, so the result
  // depends on that type and the search has to go past the first channel.
  for (UINT type : {1u, 22u}) {
    Made(3);
    CPhysicalMontage set("Klinik", 1);
    set.AddElectrode("Fp1", CPhysicalMontage::GetStdElecPosition("Fp1"));
    set.AddElectrode("Fp2", CPhysicalMontage::GetStdElecPosition("Fp2"));
    CRecordingMontage* recording = set.CreateRecordingMontage();
    recording->SetMontageName("Schlaf");
    recording->SetBaseFrequency(256);
    recording->AddChannel("Fp1", "Fp2", 1, 1, 256, 0, 0, "");
    recording->AddChannel("Fp2", "Fp1", type, 1, 256, 0, 0, "");
    m_template->SetMontage(&set, 0);
    CAnnotationDialog dialog(nullptr, m_template.get(), 1);
    EXPECT_EQ(dialog.HasBPosChan(), type == 22 ? 1 : 0);
  }
  // A template without a montage has no channel to find and gives 0. The dialog is not run here or
  // above; the question can be asked of it without a window.
  Made(3);
  CAnnotationDialog none(nullptr, m_template.get(), 1);
  EXPECT_EQ(none.HasBPosChan(), 0);
}

// The edit dialog alone, on the lists of a sleep template.
class EditAnnotationDlg : public wbtest::DialogTest {
 protected:
  // The dialog gets these in this order: the keys on offer, then the three lists of keys in use. A
  // takeover is reported as a list number and the index in that list, so the order of the entries
  // below matters to the expected positions.
  CStringArray offered, user, bpos, preDef;
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    Fill(offered, {"<NONE>", "A", "X"});
    Fill(user, {"1", "2", "H"});
    Fill(bpos, {"S", "R", "L", "P", "U"});
    Fill(preDef, {"0", "9", "C", "B"});
  }
};

TEST_F(EditAnnotationDlg, KeysAreCheckedAndTakenOver) {
  // "9" is at index 1 of the predefined keys, so Yes reports list 2, position 1; "S" is at index 0
  // of the body positions and reports list 3, position 0. With the predefined group off, "9" is
  // free to take without a question, but "0" is still asked about: the free-text key at index 0
  // stays in force.
  const struct {
    const char* name;
    int bposOff, preDefOff;
    const char* key;
    int answer;  // 0: no question expected
    INT_PTR result;
    // An owner of 0 means that no key is taken from another list; the position is then not
    // compared.
    int owner, position;
    std::string message;
  } cases[] = {
      {"own key", 0, 0, "2", 0, IDOK, 0, 0, ""},
      {"none", 0, 0, "<NONE>", 0, IDCANCEL, 0, 0, Message(29018)},
      {"invalid", 0, 0, "*", 0, IDCANCEL, 0, 0, Message(29026, "*")},
      {"split night, yes", 0, 0, "9", IDYES, IDOK, 2, 1, Message(29035, "9")},
      {"split night, no", 0, 0, "9", IDNO, IDCANCEL, 2, 1, Message(29035, "9")},
      {"free text, group off", 0, 1, "0", IDYES, IDOK, 2, 0, Message(29035, "0")},
      {"split night, group off", 0, 1, "9", 0, IDOK, 0, 0, ""},
      {"body position, group off", 1, 0, "S", 0, IDOK, 0, 0, ""},
      {"body position", 0, 0, "S", IDYES, IDOK, 3, 0, Message(29035, "S")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CEditAnnotationDialog dialog(offered, user, bpos, preDef, "LICHTER AUS", "2", c.bposOff, c.preDefOff, 0);
    const INT_PTR result = Run(dialog, IDD_EDIT_ANNOTATION, [&](uitest::DialogDriver& e) {
      EXPECT_STREQ(e.Text(IDC_ANNOTATION_KEY), "2");
      // "<NONE>" is picked, other keys typed.
      if (CString(c.key) == "<NONE>") e.Select(IDC_ANNOTATION_KEY, IndexOf(e, IDC_ANNOTATION_KEY, c.key));
      else e.SetText(IDC_ANNOTATION_KEY, c.key);
      // Cases with a message but no answer of their own show a plain notice, which is closed with
      // OK.
      if (!c.message.empty()) uitest::AnswerMessageBox(c.answer ? c.answer : IDOK);
      e.Click(IDOK);
      // A refused OK leaves the dialog open, so the script has to cancel it to end the run. After
      // No the field must be back at the annotation's own "2".
      if (c.result == IDCANCEL) {
        if (c.answer == IDNO) {
          EXPECT_STREQ(e.Text(IDC_ANNOTATION_KEY), "2");
        }
        e.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(MessageTexts(), c.message.empty() ? Texts{} : Texts{c.message});
    if (result == IDOK) {
      EXPECT_STREQ(dialog.GetAnnoKey(), c.key);
      EXPECT_EQ(dialog.m_bTakenOver, c.owner ? 1 : 0);
      if (c.owner) {
        EXPECT_EQ(dialog.GetArrayNum(), c.owner);
        EXPECT_EQ(dialog.GetArrayPosition(), c.position);
      }
    }
  }
}

TEST_F(EditAnnotationDlg, TheOwnKeyTakenBackAfterPickingAnotherIsKept) {
  // "A" picked, then the annotation's own "2" typed again: the annotation keeps its key and takes it from
  // no one.
  CEditAnnotationDialog dialog(offered, user, bpos, preDef, "LICHTER AUS", "2", 0, 0, 0);
  EXPECT_EQ(Run(dialog, IDD_EDIT_ANNOTATION,
                [&](uitest::DialogDriver& e) {
                  e.Select(IDC_ANNOTATION_KEY, IndexOf(e, IDC_ANNOTATION_KEY, "A"));
                  e.SetText(IDC_ANNOTATION_KEY, "2");
                  uitest::AnswerMessageBox(IDYES);
                  e.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(MessageTexts(), Texts{});
  EXPECT_STREQ(dialog.GetAnnoKey(), "2");
  // The caller acts on this flag by taking the key from its former owner, so it must stay 0
  // although "2" is in the user list: the owner is the annotation itself.
  EXPECT_EQ(dialog.m_bTakenOver, 0);
}

TEST_F(EditAnnotationDlg, AnAnnotationWhoseKeyWasTakenAsksForAKey) {
  // An annotation whose key another took over has the key "<NONE>": OK asks for a key, and the field, which
  // takes one typed character, stands for "<NONE>" and no key "<".
  CEditAnnotationDialog dialog(offered, user, bpos, preDef, "BAD", "<NONE>", 0, 0, 0);
  EXPECT_EQ(Run(dialog, IDD_EDIT_ANNOTATION,
                [&](uitest::DialogDriver& e) {
                  uitest::AnswerMessageBox(IDOK);
                  // This OK must be refused without closing the dialog, since the same run goes on
                  // to pick "X" and confirms it with the second OK.
                  e.Click(IDOK);
                  EXPECT_EQ(MessageTexts(), (Texts{Message(29018)}));
                  e.Select(IDC_ANNOTATION_KEY, IndexOf(e, IDC_ANNOTATION_KEY, "X"));
                  e.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(MessageTexts(), Texts{});
  EXPECT_STREQ(dialog.GetAnnoKey(), "X");
}

TEST_F(EditAnnotationDlg, TextAndKeyFieldsAreLimited) {
  // The constructor without a text and a key, as for a new annotation, so both fields start empty.
  CEditAnnotationDialog dialog(offered, user, bpos, preDef, 0, 0, 0);
  Run(dialog, IDD_EDIT_ANNOTATION, [&](uitest::DialogDriver& e) {
    EXPECT_EQ(static_cast<CEdit*>(Item(e, IDC_ANNOTATION_TEXT))->GetLimitText(), 40u);
    EXPECT_EQ(e.Items(IDC_ANNOTATION_KEY).size(), 3u);
    const HWND key = Item(e, IDC_ANNOTATION_KEY)->m_hWnd;
    uitest::TypeKey(key, 'Q', "q");
    uitest::TypeKey(key, 'R', "r");
    // The first letter is shown as a capital and fills the field, so the second is dropped. The OK
    // that follows is then refused for the empty text, not for the key.
    EXPECT_STREQ(e.Text(IDC_ANNOTATION_KEY), "Q");
    uitest::AnswerMessageBox(IDOK);
    e.Click(IDOK);
    EXPECT_EQ(MessageTexts(), (Texts{Message(29021)}));
    e.Click(IDCANCEL);
  });
}

}  // namespace
