// The impedance display: the comment format, value texts and colours, the settings, the reference filter,
// the thresholds, the display states and the time-out, and what the head drawing and the lists draw.
#include "workbench/calibration/impedancedlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "drawrecorder.h"
#include "testroot.h"
#include "platform/base/privateprofile.h"
#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using platform::ui::DrawRecord;

constexpr UINT kImpedanceDialog = CImpedanceDlg::IDD;
// Control ids of the dialog. The tests reach the controls through these numbers, or through the
// plain number where a control is used in a few places, so a change in the dialog template has to
// be followed here.
constexpr int kCompleteList = 3000, kSideList = 1013, kImpedanceReference = 23804, kThres1 = 23800, kThres2 = 23801;
constexpr int kStartTest = 3, kClose = IDCANCEL, kImpedanceHelp = 23809, kShowValues = 23892;
constexpr COLORREF kGreen = RGB(0, 255, 0), kImpedanceYellow = RGB(255, 255, 0), kImpedanceRed = RGB(255, 0, 0);

// Copies the path with every backslash turned into a slash, so that Settings() can be compared
// with the test root and opened by the standard streams.
std::string Native(const char* windowsPath) {
  std::string path(windowsPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The display keeps its settings in the program's settings file in the user's folder, the test program's
// own; each test starts without one.
class ImpedanceDialog : public testing::Test {
 protected:
  // Runs once, before the first test of the suite: the toolkit has to be up before a dialog can be
  // made. UserRoot() is called for its effect alone; its result is dropped.
  static void SetUpTestSuite() {
    uitest::StartToolkit();
    wbtest::UserRoot();
  }
  void SetUp() override {
    // With position 0, rfind can match only at the start, so this is a test for a prefix: the
    // settings must lie under the test root. If it fails, SetUp ends before the remove below and
    // the test body does not run.
    ASSERT_EQ(Settings().rfind(wbtest::UserRoot(), 0), 0u);
    std::filesystem::remove(Settings());
    // What earlier tests of the process left unclaimed is theirs.
    uitest::TakeUnexpectedDialogs();
  }
  // Scripts are dropped first; then a dialog that opened during the test without being claimed
  // makes the test fail. The file goes last, so what closing the display wrote does not reach the
  // next test.
  void TearDown() override {
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    std::filesystem::remove(Settings());
  }
  static std::string Settings() { return Native(KvtGetUserPath()) + KvtGetAppIniFileName(); }

  // Shows the display for the electrodes and runs the script in it; the close reason.
  unsigned Show(const std::vector<const char*>& names, const std::vector<const char*>& references,
                const std::vector<float>& values, const std::function<void(CImpedanceDlg&, uitest::DialogDriver&)>& script,
                unsigned state = CImpedanceDlg::StateReview) {
    // The arrays are declared before the dialog and so outlive it: locals are destroyed in reverse
    // order.
    CStringArray nameArray, referenceArray;
    CFloatArray valueArray;
    for (const char* n : names) nameArray.Add(n);
    for (const char* r : references) referenceArray.Add(r);
    for (float v : values) valueArray.Add(v);
    CImpedanceDlg dialog(nullptr);
    // The count is that of the names. The value array may be shorter, as in the tests that leave
    // the last electrode without a value. The time text ends up in the caption.
    EXPECT_EQ(dialog.Create(nullptr, static_cast<unsigned short>(names.size()), &nameArray, &referenceArray, &valueArray,
                            "at 10:00:00"),
              1);
    dialog.SetState(state);
    // The script has to be registered before DoModal, which returns only once the dialog is
    // closed. It captures by reference, which holds because it runs inside that call. Each script
    // must bring the display to close, by a click, a key, a message or the time-out, or Show would
    // not return.
    uitest::OnDialog(kImpedanceDialog, [&](uitest::DialogDriver& d) { script(dialog, d); });
    // Whatever closes the display, DoModal gives IDCANCEL, even for the start button. How it was
    // closed can be told only from the close reason.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    return dialog.GetCloseReason();
  }
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The control's rectangle in the dialog's client coordinates, the ones its paint uses.
// GetWindowRect gives screen coordinates, so the dialog has to map them before they can be
// compared with recorded fills.
CRect ClientRectOf(HWND dialog, int id) {
  CRect rect;
  CWnd::FromHandle(::GetDlgItem(dialog, id))->GetWindowRect(&rect);
  CWnd::FromHandle(dialog)->ScreenToClient(&rect);
  return rect;
}

// What a list item draws: sent to the dialog as the list would, on the recording back end.
struct Item {
  std::vector<DrawRecord> texts, fills;
};
// Plays the part of an owner-drawn list: fills in the draw request for one item and sends
// WM_DRAWITEM to the dialog, so the item need not be scrolled into view. Positions in the records
// refer to the rectangle passed in. An item that the reference filter leaves out comes back
// without texts.
Item DrawListItem(HWND dialog, int list, int index, const RECT& rect = RECT{0, 0, 100, 15}) {
  wbtest::RecordingDC recording;
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_LISTBOX;
  d.CtlID = static_cast<UINT>(list);
  // The item's position in its own list: in the complete list the electrode's index, in the side
  // list its place among the electrodes shown there.
  d.itemID = static_cast<UINT>(index);
  d.itemAction = ODA_DRAWENTIRE;
  d.hwndItem = ::GetDlgItem(dialog, list);
  d.hDC = recording.dc.m_hDC;
  d.rcItem = rect;
  ::SendMessage(dialog, WM_DRAWITEM, static_cast<WPARAM>(list), reinterpret_cast<LPARAM>(&d));
  // The order must match the members of Item. Both are vectors of the same type, so swapping them
  // would still compile.
  return {recording.Of(DrawRecord::Kind::Text), recording.Of(DrawRecord::Kind::FillRect)};
}

// What a paint of the display draws: the head drawing in the head view, then the legend; the fills and the
// texts, in order.
struct Paint {
  std::vector<DrawRecord> fills, texts;
};
// The recorder is attached before the window is invalidated, and UpdateWindow has the paint
// handled before it returns, so the records are complete when they are read. FALSE keeps the
// background from being marked for erasing.
Paint ImpedancePainted(HWND dialog) {
  uitest::DrawingRecorder recorder(dialog);
  CWnd::FromHandle(dialog)->Invalidate(FALSE);
  CWnd::FromHandle(dialog)->UpdateWindow();
  Paint paint;
  for (const DrawRecord& record : recorder.Records()) {
    if (record.kind == DrawRecord::Kind::FillRect) paint.fills.push_back(record);
    if (record.kind == DrawRecord::Kind::Text) paint.texts.push_back(record);
  }
  return paint;
}

// The up-down control writes both limits through the pointers in the message; the pair is lower,
// then upper.
std::pair<int, int> SpinRange(HWND dialog, int spin) {
  int lower = 0, upper = 0;
  ::SendMessage(::GetDlgItem(dialog, spin), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                reinterpret_cast<LPARAM>(&upper));
  return {lower, upper};
}

// ---- The impedance comment ------------------------------------------------------------------------------

struct Parsed {
  int result;
  std::vector<std::string> names, references;
  std::vector<float> values;
};
// Runs the parser on empty arrays and copies the outcome into standard containers, which the test
// macros can compare and print.
Parsed Parse(const char* text) {
  CFloatArray values;
  CStringArray names, references;
  Parsed p;
  p.result = CImpedanceDlg::ParseComments(text, values, names, references);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) p.names.emplace_back(names[i].GetString());
  for (INT_PTR i = 0; i < references.GetSize(); ++i) p.references.emplace_back(references[i].GetString());
  for (INT_PTR i = 0; i < values.GetSize(); ++i) p.values.push_back(values[i]);
  return p;
}

TEST(ImpedanceComment, ParsesLabelsAndValuesInPairs) {
  using V = std::vector<std::string>;
  // A label is stored when it is read, its value only if it can be used, so "Fp1-A1: offen" leaves
  // a name without a value and result 0. A bare "0" is refused, while "0.0" and "0.00" are taken
  // as zero. The arrays can differ in length the other way too: "Fp1: 4.5 Cz-A2: 3" gives one name
  // and two values. An empty text is a success that adds nothing.
  const struct {
    const char* text;
    int result;
    V names, references;
    std::vector<float> values;
  } cases[] = {
      {"Fp1-A1: 4.5 Fp2-A1: 0.0 Cz-: 12", 1, {"Fp1", "Fp2", "Cz"}, {"A1", "A1", ""}, {4.5f, 0.0f, 12.0f}},
      {"Fp1-A1: 0", 0, {"Fp1"}, {"A1"}, {}},
      {"Fp1-A1: 0.00", 1, {"Fp1"}, {"A1"}, {0.0f}},
      {"Fp1-A1: offen", 0, {"Fp1"}, {"A1"}, {}},
      {"Fp1: 4.5 Cz-A2: 3", 1, {"Cz"}, {"A2"}, {4.5f, 3.0f}},  // a label without "-" names nothing
      {"Fp1-A1: 4.5 Fp2-A1:", 0, {"Fp1", "Fp2"}, {"A1", "A1"}, {4.5f}},
      {"  Loc\t-REF\t:5.00", 1, {"Loc"}, {"REF"}, {5.0f}},  // the parts are trimmed
      {"Loc - REF: 5", 0, {}, {}, {}},                      // a blank splits the label: "-" is a value
      {"", 1, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed p = Parse(c.text);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.names, c.names);
    EXPECT_EQ(p.references, c.references);
    EXPECT_EQ(p.values, c.values);
  }
}

// Each array starts with one element, which must survive. The text then grows past 5000
// characters, so a parser that cut it at a shorter length would lose the Oz entry at its end.
TEST(ImpedanceComment, AppendsToTheArraysAndReadsLongTextsWhole) {
  CFloatArray values;
  CStringArray names, references;
  values.Add(1.0f);
  names.Add("Loc");
  references.Add("REF");
  std::string text;
  int written = 0;
  while (text.size() < 5000) text += "E" + std::to_string(++written) + "-A1: 2.5 ";
  text += "Oz-A2: 7.25";
  EXPECT_EQ(CImpedanceDlg::ParseComments(text.c_str(), values, names, references), 1);
  // The element put in beforehand, the generated ones and Oz make written + 2, so the last index
  // is written + 1.
  ASSERT_EQ(names.GetSize(), written + 2);
  EXPECT_EQ(names[0], CString("Loc"));
  EXPECT_EQ(names[written + 1], CString("Oz"));
  EXPECT_EQ(references[written + 1], CString("A2"));
  ASSERT_EQ(values.GetSize(), written + 2);
  // An exact comparison is right here: 7.25 has an exact float value.
  EXPECT_EQ(values[written + 1], 7.25f);
}

TEST(ImpedanceBoxes, NamesFindTheirBoxesWithoutRegardToCase) {
  // T7 and T3 are the newer and older names of one position and share a box. A name without a box,
  // such as ECG, gives 0.
  EXPECT_EQ(CImpedanceDlg::GetID("t7"), 23836u);
  EXPECT_EQ(CImpedanceDlg::GetID("T3"), 23836u);
  EXPECT_EQ(CImpedanceDlg::GetID("p8"), 23850u);
  EXPECT_EQ(CImpedanceDlg::GetID("REFN"), 23857u);
  EXPECT_EQ(CImpedanceDlg::GetID("ECG"), 0u);
  // The way back from a box to a name; a number that is no box gives null.
  EXPECT_STREQ(CImpedanceDlg::GetString(23846), "T5");
  EXPECT_EQ(CImpedanceDlg::GetString(4711), nullptr);
}

// ---- The dialog -----------------------------------------------------------------------------------------

// With the thresholds 5 and 10: the complete list's items show each electrode's value text and colour.
TEST_F(ImpedanceDialog, ValueTextsAndColoursFollowTheThresholds) {
  // The limits belong to the lower colour: 5.0 is still green and 5.1 yellow, 10.0 still yellow
  // and 10.5 red. Values such as 0.3 become "<.5k" and 60 becomes ">50k". The negative seventh
  // value and the eighth electrode, for which no value is passed, are shown like an impedance that
  // is too high.
  const struct {
    const char* text;
    COLORREF color;
  } expected[] = {
      {"<.5k", kGreen},         {"5.0k", kGreen},        {"5.1k", kImpedanceYellow}, {"10.0k", kImpedanceYellow},
      {"10.5k", kImpedanceRed}, {">50k", kImpedanceRed}, {">50k", kImpedanceRed},    {">50k", kImpedanceRed}};
  Show({"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"}, {"A1", "A1", "A1", "A1", "A1", "A1", "A1", "A1"},
       {0.3f, 5.0f, 5.1f, 10.0f, 10.5f, 60.0f, -0.5f}, [&](CImpedanceDlg& dialog, uitest::DialogDriver& d) {
         for (int i = 0; i < 8; ++i) {
           SCOPED_TRACE(i);
           EXPECT_EQ(dialog.GetImpedenceValueString(static_cast<UINT>(i)), CString(expected[i].text));
           const Item item = DrawListItem(d.Handle(), kCompleteList, i);
           // The first text is the electrode's name, the second its value; the single fill is the
           // colour box.
           ASSERT_EQ(item.texts.size(), 2u);
           EXPECT_EQ(item.texts[1].text, expected[i].text);
           ASSERT_EQ(item.fills.size(), 1u);
           EXPECT_EQ(item.fills[0].brush.color, expected[i].color);
         }
         d.Click(kClose);
       });
}

TEST_F(ImpedanceDialog, DefaultsWithoutSettingsAndClosingWritesThem) {
  Show({"Fp1"}, {"A1"}, {1.0f}, [](CImpedanceDlg&, uitest::DialogDriver& d) {
    // The caption joins the fixed word with the time text that Show passes to Create.
    EXPECT_EQ(d.Caption(), CString("Impedanz at 10:00:00"));
    EXPECT_EQ(d.Text(kThres1), CString("5"));
    EXPECT_EQ(d.Text(kThres2), CString("10"));
    // Button 23808 stands for the list view: it is unchecked here, where "Show List View" is
    // written as 0, and checked in the settings test, where the file says 1.
    EXPECT_EQ(d.CheckState(23806), BST_CHECKED);
    EXPECT_EQ(d.CheckState(23808), BST_UNCHECKED);
    EXPECT_EQ(d.CheckState(kShowValues), BST_CHECKED);
    d.Click(kClose);
  });
  // The file is read after Show has returned, because closing the display is what writes it; SetUp
  // had removed any earlier one.
  const std::string file = Settings();
  const struct {
    const char* key;
    int value;
  } keys[] = {{"Show List View", 0}, {"Show Values", 1}, {"Threshold1", 5}, {"Threshold2", 10}, {"Max Minutes To Stay Open", 30}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    // The section is spelled "Impedence" in the file, and the settings test writes the same
    // spelling. A missing key gives -1, which no entry expects, so it fails instead of passing for
    // a 0.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Impedence", k.key, -1, file.c_str())), k.value);
  }
}

TEST_F(ImpedanceDialog, TheClassRecordOfSchemaOneMakesADisplay) {
  EXPECT_EQ(RUNTIME_CLASS(CImpedanceDlg)->m_wSchema, 1u);
  // CreateObject makes the dialog on the heap through its class record, and the unique_ptr
  // destroys it. The downcast gives null if the record made some other class.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CImpedanceDlg)->CreateObject());
  auto* dialog = DYNAMIC_DOWNCAST(CImpedanceDlg, made.get());
  ASSERT_NE(dialog, nullptr);
  // A new display is in the review state, and its close reason is ClosedByMessage until something
  // else closes it.
  EXPECT_EQ(dialog->GetState(), unsigned(CImpedanceDlg::StateReview));
  EXPECT_EQ(dialog->GetCloseReason(), unsigned(CImpedanceDlg::ClosedByMessage));
}

TEST_F(ImpedanceDialog, SettingsChooseTheViewTheValuesAndTheThresholds) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the dialog reads it. Each value differs from its default, so an ignored key would be
  // noticed.
  std::ofstream(Settings()) << "[Impedence]\nShow List View=1\nShow Values=0\nThreshold1=3\nThreshold2=20\n";
  Show({"Fp1"}, {"A1"}, {1.0f}, [](CImpedanceDlg&, uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(kThres1), CString("3"));
    EXPECT_EQ(d.Text(kThres2), CString("20"));
    EXPECT_EQ(d.CheckState(23808), BST_CHECKED);
    EXPECT_EQ(d.CheckState(kShowValues), BST_UNCHECKED);
    d.Click(kClose);
  });
}

TEST_F(ImpedanceDialog, TheReferenceBoxListsEachReferenceOnceAndFiltersExactly) {
  Show({"Fp1", "t7", "Cz", "ECG", "RefN"}, {"A1", "a1", "", "A2", "A1"}, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
       [](CImpedanceDlg&, uitest::DialogDriver& d) {
         // Five references give three entries after "Alle": "a1" falls together with "A1", which
         // came first, and the empty reference is listed as "L\xFC" "cke". The literal is split
         // because the c would otherwise be read as a further hex digit.
         EXPECT_EQ(d.Items(kImpedanceReference), (std::vector<CString>{"Alle", "A1", "L\xFC" "cke", "A2"}));
         EXPECT_EQ(d.Selection(kImpedanceReference), 0);
         // Listing ignores case, filtering does not: choosing "A1" leaves out t7, whose reference
         // is "a1".
         d.Select(kImpedanceReference, 1);
         // Only the electrodes of "A1" itself are drawn: Fp1 and RefN in the lists, Fp1 on the head.
         for (int i = 0; i < 5; ++i) {
           SCOPED_TRACE(i);
           // Texts are expected exactly for the indices 0 and 4, the two electrodes with reference
           // "A1".
           EXPECT_EQ(DrawListItem(d.Handle(), kCompleteList, i).texts.empty(), i != 0 && i != 4);
         }
         EXPECT_TRUE(DrawListItem(d.Handle(), kSideList, 0).texts.empty());  // ECG of A2
         EXPECT_FALSE(DrawListItem(d.Handle(), kSideList, 1).texts.empty());  // RefN of A1
         std::vector<std::string> names;
         // The paint also records values and the legend, so the names are searched for among all
         // the texts.
         for (const DrawRecord& text : ImpedancePainted(d.Handle()).texts) names.push_back(text.text);
         EXPECT_NE(std::find(names.begin(), names.end(), "Fp1"), names.end());
         EXPECT_EQ(std::find(names.begin(), names.end(), "t7"), names.end());
         EXPECT_EQ(std::find(names.begin(), names.end(), "Cz"), names.end());
         d.Click(kClose);
       });
}

TEST_F(ImpedanceDialog, TheThresholdsBoundEachOther) {
  Show({"Fp1"}, {"A1"}, {1.0f}, [](CImpedanceDlg&, uitest::DialogDriver& d) {
    // Each range ends one short of the other threshold: with 5 and 10 the first may run from 0 to
    // 9 and the second from 6 to 99. Typing 7 into the first moves the second's lower limit to 8,
    // and typing 40 into the second moves the first's upper limit to 39.
    EXPECT_EQ(SpinRange(d.Handle(), 23802), std::make_pair(0, 9));
    EXPECT_EQ(SpinRange(d.Handle(), 23803), std::make_pair(6, 99));
    d.SetText(kThres1, "7");
    EXPECT_EQ(SpinRange(d.Handle(), 23803), std::make_pair(8, 99));
    d.SetText(kThres2, "40");
    EXPECT_EQ(SpinRange(d.Handle(), 23802), std::make_pair(0, 39));
    d.Click(kClose);
  });
}

TEST_F(ImpedanceDialog, ThePromptStateAsksToStartTheTest) {
  const unsigned reason = Show({"Fp1", "Cz"}, {"A1", "A1"}, {1.0f, 20.0f}, [](CImpedanceDlg&, uitest::DialogDriver& d) {
    // The threshold fields with their spins, the reference box, the view buttons, the values box
    // and the help button are among the controls that must be hidden while the prompt is shown.
    for (int id : {kThres1, kThres2, 23802, 23803, 23790, 23400, 23401, 23638, 23639, kImpedanceReference, 23806, 23808,
                   kShowValues, kImpedanceHelp}) {
      EXPECT_FALSE(d.IsVisible(id)) << id;
    }
    EXPECT_TRUE(d.IsVisible(kStartTest));
    const CRect start = ClientRectOf(d.Handle(), kStartTest), close = ClientRectOf(d.Handle(), kClose);
    // The expected width is 100 dialog units. MapDialogRect turns them into pixels with the
    // dialog's own font, so the check holds for other font sizes.
    CRect templateWidth(0, 0, 100, 22);
    MapDialogRect(d.Handle(), &templateWidth);
    EXPECT_EQ(start.right, close.left - 6);
    EXPECT_EQ(start.Width(), templateWidth.Width());
    EXPECT_EQ(start.top, close.top);
    // Without the system menu the caption has no close box, which leaves the two buttons as the
    // visible ways out.
    EXPECT_EQ(::GetWindowLong(d.Handle(), GWL_STYLE) & WS_SYSMENU, 0);

    // The head area shows the two prompt lines alone.
    const Paint paint = ImpedancePainted(d.Handle());
    std::vector<std::string> texts;
    for (const DrawRecord& text : paint.texts) texts.push_back(text.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Bitte f\xFChren Sie den Impedanztest durch",
                                               "oder schlie\xDF" "en Sie den Dialog um fortzufahren"}));
    // An electrode's fill lies 2 pixels inside its box, as the last drawing test shows. No fill
    // with the Cz rectangle therefore means that the head was not drawn under the prompt, although
    // Cz has a value.
    CRect cz = ClientRectOf(d.Handle(), 23838);
    cz.DeflateRect(2, 2);
    for (const DrawRecord& fill : paint.fills) EXPECT_FALSE(SameRect(fill.rect, cz));
    d.Click(kStartTest);
  }, CImpedanceDlg::StatePrompt);
  EXPECT_EQ(reason, unsigned(CImpedanceDlg::ClosedToStartTest));
}

TEST_F(ImpedanceDialog, HowTheDisplayWasClosed) {
  // WM_USER + 197 closes the display and leaves the reason at ClosedByMessage; the Close button
  // and Escape make it ClosedByUser, in whichever of the three states they are tried.
  const struct {
    unsigned state;
    std::function<void(uitest::DialogDriver&)> close;
    unsigned reason;
  } cases[] = {
      {CImpedanceDlg::StatePrompt, [](uitest::DialogDriver& d) { ::PostMessage(d.Handle(), WM_USER + 197, 0, 0); },
       CImpedanceDlg::ClosedByMessage},
      {CImpedanceDlg::StatePrompt, [](uitest::DialogDriver& d) { d.Click(kClose); }, CImpedanceDlg::ClosedByUser},
      {CImpedanceDlg::StateReview, [](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); }, CImpedanceDlg::ClosedByUser},
      {CImpedanceDlg::StateTest, [](uitest::DialogDriver& d) { d.Click(kClose); }, CImpedanceDlg::ClosedByUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(Show({"Fp1"}, {"A1"}, {1.0f}, [&](CImpedanceDlg&, uitest::DialogDriver& d) { c.close(d); }, c.state),
              c.reason);
  }
}

// The live display closes once as many whole minutes as the time-out have passed since it was set up.
TEST_F(ImpedanceDialog, ALiveDisplayClosesAfterItsTimeOut) {
  SYSTEMTIME start{};
  start.wYear = 2025;
  start.wMonth = 3;
  start.wDay = 14;
  // 30 is the default time-out and the first minute at which the display must close. 65 is an hour
  // and 5 minutes, so comparing the minute fields alone would see a difference of 5 and miss it.
  for (const int late : {30, 65}) {
    SCOPED_TRACE(late);
    platform::TestClock clock(start);
    // The test clock must be in place before Show, since the display takes its starting time while
    // it is set up.
    platform::SetClock(&clock);
    unsigned reasonAfter29 = 0;
    const unsigned reason = Show({"Fp1"}, {"A1"}, {1.0f}, [&](CImpedanceDlg& dialog, uitest::DialogDriver& d) {
      CFloatArray fresh;
      fresh.Add(12.0f);
      // 29 minutes in milliseconds, one short of the time-out: the new value is still taken and
      // shown.
      clock.Advance(29 * 60000ULL);
      dialog.UpdateImpedData(&fresh);
      EXPECT_EQ(dialog.GetImpedenceValueString(0), CString("12.0k"));
      reasonAfter29 = dialog.GetCloseReason();
      // Advances by the rest, 1 or 36 minutes, so that 30 or 65 have passed since the start. The
      // next update then closes the display instead of taking its data; no click is needed.
      clock.Advance(static_cast<ULONGLONG>(late - 29) * 60000ULL);
      fresh[0] = 3.0f;
      dialog.UpdateImpedData(&fresh);
      EXPECT_EQ(dialog.GetImpedenceValueString(0), CString("12.0k"));  // not taken
    }, CImpedanceDlg::StateTest);
    // The clock is a local of this round, so it has to be detached before the round ends.
    platform::SetClock(nullptr);
    EXPECT_EQ(reasonAfter29, unsigned(CImpedanceDlg::ClosedByMessage));  // still the reason it starts with
    EXPECT_EQ(reason, unsigned(CImpedanceDlg::ClosedByUser));
  }
}

TEST_F(ImpedanceDialog, TheHeadAndTheListsDrawEachElectrodeInItsPlace) {
  Show({"t7", "RefN", "ECG", "Cz"}, {"A1", "A1", "A1", "A1"}, {5.1f, 0.3f, 12.0f},
       [](CImpedanceDlg&, uitest::DialogDriver& d) {
         // RefN and the names the head map does not know are the side list's.
         EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), kSideList), LB_GETCOUNT, 0, 0), 2);
         EXPECT_EQ(DrawListItem(d.Handle(), kSideList, 0).texts[0].text, "RefN");
         EXPECT_EQ(DrawListItem(d.Handle(), kSideList, 1).texts[0].text, "ECG");

         // A list item: the name, the colour box and the value text, 8 pixels down (half the font's 16).
         const RECT row{10, 30, 140, 45};
         // In a row from x 10 to 140 and y 30 to 45, the name starts at 10 + 2 and everything lies
         // at y 30 + 8. The colour box is 30 pixels wide and 10 high.
         const Item item = DrawListItem(d.Handle(), kCompleteList, 0, row);
         ASSERT_EQ(item.texts.size(), 2u);
         EXPECT_EQ(item.texts[0].text, "t7");
         EXPECT_EQ(item.texts[0].points[0].x, 12);
         EXPECT_EQ(item.texts[0].points[0].y, 38);
         EXPECT_EQ(item.texts[0].state.textColor, RGB(0, 0, 0));
         ASSERT_EQ(item.fills.size(), 1u);
         EXPECT_EQ(CRect(item.fills[0].rect), CRect(87, 38, 117, 48));
         EXPECT_EQ(item.fills[0].brush.color, kImpedanceYellow);
         EXPECT_EQ(item.texts[1].text, "5.1k");
         EXPECT_EQ(item.texts[1].points[0].x, 127);
         EXPECT_EQ(item.texts[1].points[0].y, 38);

         // On the head t7 fills the T3/T7 box 2 pixels inside its edge; its value lies at the box's foot.
         const CRect box = ClientRectOf(d.Handle(), 23836);
         CRect inner = box;
         inner.DeflateRect(2, 2);
         // Paint holds the fills first and the texts second, the reverse of Item; the binding goes
         // by position, not by name.
         const auto [fills, texts] = ImpedancePainted(d.Handle());
         const auto filled = std::find_if(fills.begin(), fills.end(), [&](const DrawRecord& r) { return SameRect(r.rect, inner); });
         ASSERT_NE(filled, fills.end());
         EXPECT_EQ(filled->brush.color, kImpedanceYellow);
         const auto value = std::find_if(texts.begin(), texts.end(), [](const DrawRecord& r) { return r.text == "5.1k"; });
         ASSERT_NE(value, texts.end());
         EXPECT_EQ(value->points[0].y, box.bottom);
         // RefN has a box number, yet it belongs to the side list and must not turn up on the
         // head.
         EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const DrawRecord& r) { return r.text == "RefN"; }), 0);

         // Without values the head shows the names alone, the legend its three words.
         d.Click(kShowValues);
         std::vector<std::string> shown;
         for (const DrawRecord& text : ImpedancePainted(d.Handle()).texts) shown.push_back(text.text);
         // The whole list is compared, so its order counts too: electrodes in the order given,
         // then the legend. Cz is drawn although no value was passed for it.
         EXPECT_EQ(shown, (std::vector<std::string>{"t7", "Cz", "Gut", "Fair", "Poor"}));
         d.Click(kClose);
       });
}

TEST_F(ImpedanceDialog, HelpOpensTheDisplaysTopic) {
  // The help map lies beside Workbench, which asks for the help: a file that the test programs running
  // side by side share.
  const std::string library = bedrock::ModuleFile(WorkbenchGetLibInstance());
  const std::string folder = library.substr(0, library.find_last_of('/') + 1);
  // Held until the test function ends, which is after the map has been removed, so another test
  // program cannot find it half written or lose it.
  const testsupport::ExclusiveFileLock mapLock(folder + "QUILMARA.HH.lock");
  // The two topics have different numbers, so a display that fell back on the default page would
  // report 1 instead of 4711.
  std::ofstream(folder + "QUILMARA.HH") << "x HS_DEFAULT_HELP_PAGE 1\nx HS_WORKBENCH_IDD_IMPEDANCE 4711\n";
  // Static, so that the handler can reach it without a capture; it is cleared because a repeated
  // run in the same process would find the old entries.
  static std::vector<ULONG_PTR> contexts;
  contexts.clear();
  const platform::ui::HelpHandler previous =
      platform::ui::SetHelpHandler([](HWND, LPCSTR, UINT, ULONG_PTR context) -> BOOL {
        contexts.push_back(context);
        return TRUE;
      });
  Show({"Fp1"}, {"A1"}, {1.0f}, [](CImpedanceDlg&, uitest::DialogDriver& d) {
    // The button and F1 must each ask for the topic once, which gives the two equal entries
    // expected below.
    d.Click(kImpedanceHelp);
    uitest::TypeKey(d.Handle(), VK_F1);
    d.Click(kClose);
  });
  platform::ui::SetHelpHandler(previous);
  std::filesystem::remove(folder + "QUILMARA.HH");
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{4711, 4711}));
}

}  // namespace
