/*
 * Exercises dialogs end to end: creation from resource and in-memory templates, data exchange and
 * validation, keyboard, subclassed controls, pixel layout, icons and message boxes. DialogTest
 * points resource lookups at the test's own module and fails a test that leaves an unexpected
 * dialog unclaimed. For modal dialogs and message boxes a script or an answer is registered before
 * the blocking call, acts while the window is open and leaves its findings in captured locals,
 * which are checked afterwards. Modeless dialogs are driven straight from the test body.
 * SampleDialog supplies the fields, the exchange and the notification log that many of the tests
 * rely on.
 */
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/internal/windowinternal.h"
#include "resources/sample.h"
#include "templatebytes.h"
#include "uifixture.h"
#include "testsupport/tempfolder.h"

// Serves below as a resource module in which IDD_SAMPLE is not found.
HINSTANCE OtherResourceModule();

namespace {

// The members' initial values are what the tests expect to find in the controls once the dialog is
// up; changing one changes those expectations.
class SampleDialog : public CDialog {
 public:
  SampleDialog() : CDialog(IDD_SAMPLE) {}
  CString name = "M\xFCller";
  int age = 42;
  double factor = 1.5;
  int archive = 1;
  int mode = 1;
  int montage = 0;
  CString channel;
  // Notifications in the order they arrived, so a test can check both their number and their
  // sequence.
  std::vector<std::string> log;

  // The lists are filled before the base call, because that call runs the first data exchange and
  // DDX_CBIndex can only select entry 0 of a combo box that already has entries.
  BOOL OnInitDialog() override {
    for (const char* m : {"Bipolar", "Referenz", "Laplace"}) SendDlgItemMessage(IDC_MONTAGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
    for (const char* c : {"C3", "C4", "Fp1"}) SendDlgItemMessage(IDC_CHANNELS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
    return CDialog::OnInitDialog();
  }
  // Runs in both directions: members to controls at the start, controls to members on OK. Each DDV
  // check directly follows the DDX of its field, and a failed one ends the exchange, so the order
  // decides what is stored. With a name of 26 letters and an age of "5", the name check fails
  // first, the age is never read and stays 42.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, name);
    DDV_MaxChars(pDX, name, 20);
    DDX_Text(pDX, IDC_AGE, age);
    DDV_MinMaxInt(pDX, age, 0, 120);
    DDX_Text(pDX, IDC_FACTOR, factor);
    DDX_Check(pDX, IDC_ARCHIVE, archive);
    // The value is the index within the radio group that starts at IDC_MODE_A, so the initial 1
    // means IDC_MODE_B.
    DDX_Radio(pDX, IDC_MODE_A, mode);
    DDX_CBIndex(pDX, IDC_MONTAGE, montage);
    DDX_LBString(pDX, IDC_CHANNELS, channel);
  }
  afx_msg void OnNameChange() { log.push_back("name changed"); }
  // Logs the index read back from the combo box, which shows that the selection is already in
  // place when the notification arrives.
  afx_msg void OnMontageChange() { log.push_back("montage " + std::to_string(SendDlgItemMessage(IDC_MONTAGE, CB_GETCURSEL))); }
  afx_msg void OnMontageChosen() { log.push_back("montage chosen"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SampleDialog, CDialog)
  ON_EN_CHANGE(IDC_NAME, OnNameChange)
  ON_CBN_SELCHANGE(IDC_MONTAGE, OnMontageChange)
  ON_CBN_SELENDOK(IDC_MONTAGE, OnMontageChosen)
END_MESSAGE_MAP()

// A button class that handles its own click; attached to template controls by SubclassDlgItem/DDX_Control.
class SelfClickingButton : public CButton {
 public:
  int clicks = 0;
  afx_msg void OnClicked() { ++clicks; }
  DECLARE_MESSAGE_MAP()
};
// A reflected handler without a return value counts as having dealt with the notification, so the
// parent's own entry for it is not run.
BEGIN_MESSAGE_MAP(SelfClickingButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class SubclassingDialog : public CDialog {
 public:
  // Attaches its control objects in two ways: toggle explicitly in OnInitDialog, custom and name
  // through DDX_Control in the first data exchange, which the base OnInitDialog starts.
  SubclassingDialog() : CDialog(IDD_SAMPLE) {}
  SelfClickingButton toggle, custom;
  CEdit name;
  int parentSawToggle = 0;
  BOOL OnInitDialog() override {
    toggle.SubclassDlgItem(IDC_TOGGLE, this);
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_CUSTOM, custom);
    DDX_Control(pDX, IDC_NAME, name);
  }
  // Expected never to run, since toggle takes its click by reflection; the counter would reveal a
  // click that got through.
  afx_msg void OnToggle() { ++parentSawToggle; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SubclassingDialog, CDialog)
  ON_BN_CLICKED(IDC_TOGGLE, OnToggle)
END_MESSAGE_MAP()

class DialogTest : public UiTest {
 protected:
  // Message boxes and unexpected dialogs recorded earlier are discarded, so that the counts a test
  // checks are its own.
  void SetUp() override {
    m_savedResources = AfxGetResourceHandle();
    AfxSetResourceHandle(QmThisModule());
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  // A dialog that no script expected fails the test here, unless the test has already taken it
  // from the list itself.
  void TearDown() override {
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    AfxSetResourceHandle(m_savedResources);
    UiTest::TearDown();
  }
  HINSTANCE m_savedResources = nullptr;
};

TEST_F(DialogTest, ModalDialogFilledThroughTheDriverReturnsTheValuesByDataExchange) {
  SampleDialog dialog;
  std::vector<std::string> seen;
  // Registered first because DoModal does not return until the dialog ends. The script runs
  // meanwhile, so it writes to seen by reference and the comparison waits until after the call.
  uitest::OnDialog(IDD_SAMPLE, [&](uitest::DialogDriver& d) {
    // The initial values were filled in by OnInitDialog's data exchange.
    seen = {d.Text(IDC_NAME).GetString(), d.Text(IDC_AGE).GetString(), d.Text(IDC_FACTOR).GetString(),
            std::to_string(d.CheckState(IDC_ARCHIVE)), std::to_string(d.CheckState(IDC_MODE_B)),
            d.Caption().GetString()};
    // The literal is split because a hex escape swallows every hex digit after it: without the
    // break, the "e" would become part of the escape.
    d.SetText(IDC_NAME, "Gr\xF6\xDF" "e");
    // The blanks around the number must not stop the exchange from reading 77.
    d.SetText(IDC_AGE, " 77 ");
    d.SetText(IDC_FACTOR, "0.25");
    d.Click(IDC_ARCHIVE);  // automatic check box: unchecked now
    d.Click(IDC_MODE_A);   // automatic radio button: B is cleared
    d.Click(IDC_MODE_C);   // not automatic: only notifies
    d.Select(IDC_MONTAGE, 2);
    d.Select(IDC_CHANNELS, 1);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"M\xFCller", "42", "1.5", "1", "1", "Patient \xFC" "bernehmen"}));
  EXPECT_STREQ(dialog.name, "Gr\xF6\xDF" "e");
  EXPECT_EQ(dialog.age, 77);
  EXPECT_DOUBLE_EQ(dialog.factor, 0.25);
  EXPECT_EQ(dialog.archive, 0);
  // 0 stands for IDC_MODE_A; the later click on IDC_MODE_C checked nothing, so it does not turn
  // this into 2.
  EXPECT_EQ(dialog.mode, 0);
  EXPECT_EQ(dialog.montage, 2);
  EXPECT_STREQ(dialog.channel, "C4");
  // EN_CHANGE came once from the initial fill and once from the driver; the selection from the driver.
  EXPECT_EQ(dialog.log, (std::vector<std::string>{"name changed", "name changed", "montage 2", "montage chosen"}));
  // The object outlives its window, and its handle is cleared once the modal call is over.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogTest, FailedValidationTellsTheUserAndKeepsTheDialogOpen) {
  // The exchange stores a value that it could read before the validation after it fails, as the
  // framework's did; a value it cannot read leaves the member unchanged.
  struct Case {
    const char* age;
    const char* name;
    const char* message;
    // The age member after the failed OK. For "121" the number is stored by DDX_Text before
    // DDV_MinMaxInt rejects it, so 121 remains; "abc" cannot be read, so the initial 42 remains.
    int ageAfter;
  } cases[] = {
      {"abc", "x", "Please enter an integer.", 42},
      {"121", "x", "Please enter an integer between 0 and 120.", 121},
      {"5", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Please enter no more than 20 characters.", 42},
  };
  for (const Case& c : cases) {
    SampleDialog dialog;
    bool stillOpen = false;
    HWND focusAfterFailure = nullptr, ageField = nullptr, nameField = nullptr;
    uitest::OnDialog(IDD_SAMPLE, [&](uitest::DialogDriver& d) {
      d.SetText(IDC_AGE, c.age);
      d.SetText(IDC_NAME, c.name);
      // The answer has to be waiting before the click, because the click on OK runs the
      // validation, and its message box blocks until it is answered.
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      stillOpen = IsWindow(d.Handle()) && IsWindowVisible(d.Handle());
      focusAfterFailure = GetFocus();
      ageField = GetDlgItem(d.Handle(), IDC_AGE);
      nameField = GetDlgItem(d.Handle(), IDC_NAME);
      // Cancel ends the dialog without another exchange, so the members keep what the failed OK
      // left in them.
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.message;
    EXPECT_TRUE(stillOpen);
    // Only the length message contains "characters", so it picks the name field; the other two
    // messages belong to the age field.
    EXPECT_EQ(focusAfterFailure, std::string(c.message).find("characters") != std::string::npos ? nameField : ageField);
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.message;
    EXPECT_STREQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(dialog.age, c.ageAfter);
  }
}

TEST_F(DialogTest, KeyboardEnterPressesTheDefaultButtonAndEscapeCancels) {
  struct Case {
    UINT key;
    int result;
  } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
  for (const Case& c : cases) {
    SampleDialog dialog;
    DWORD defId = 0;
    uitest::OnDialog(IDD_SAMPLE, [&](uitest::DialogDriver& d) {
      // The reply carries the default button's id in its low word and DC_HASDEFID in its high
      // word, which is why it is compared with a MAKELONG value.
      defId = static_cast<DWORD>(SendMessage(d.Handle(), DM_GETDEFID, 0, 0));
      // With the focus in an edit field rather than on a button, Enter has to find the dialog's
      // default button.
      SetFocus(GetDlgItem(d.Handle(), IDC_AGE));
      d.PressKey(c.key);
    });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(defId, DWORD(MAKELONG(IDOK, DC_HASDEFID)));
  }
}

TEST_F(DialogTest, ControlRectanglesArePixelsFromDialogUnits) {
  SampleDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SAMPLE));
  RECT units{50, 7, 150, 21};  // the name field
  // With base units of 6 by 13 pixels, x becomes x * 6 / 4 and y becomes y * 13 / 8, rounded: {50,
  // 7, 150, 21} turns into {75, 11, 225, 34}.
  ASSERT_TRUE(MapDialogRect(dialog.m_hWnd, &units));
  CRect field;
  dialog.GetDlgItem(IDC_NAME)->GetWindowRect(&field);
  dialog.ScreenToClient(&field);
  EXPECT_EQ(field, CRect(units));
  // "MS Sans Serif" 8 maps to Liberation Sans; its base units are those of the original font.
  RECT one{0, 0, 4, 8};
  // 4 horizontal and 8 vertical dialog units make exactly one base unit each, so the mapped
  // rectangle shows the base units themselves.
  MapDialogRect(dialog.m_hWnd, &one);
  EXPECT_EQ(one.right, 6);
  EXPECT_EQ(one.bottom, 13);
  CRect client;
  dialog.GetClientRect(&client);
  // The template's 220 by 170 units give a client area of 330 by 276 pixels, the height cut down
  // from 276.25.
  EXPECT_EQ(client.Width(), 220 * 6 / 4);
  EXPECT_EQ(client.Height(), 170 * 13 / 8);
  // The dialog and its controls share the template's font, 8 points at 96 pixels per inch.
  const auto font = reinterpret_cast<HGDIOBJ>(dialog.GetDlgItem(IDC_NAME)->SendMessage(WM_GETFONT));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, reinterpret_cast<HGDIOBJ>(dialog.SendMessage(WM_GETFONT)));
  LOGFONT lf{};
  ASSERT_TRUE(GetObject(font, sizeof lf, &lf));
  // 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67, rounded to 11; the minus sign marks a
  // character height rather than a cell height.
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");

  testsupport::TempFolder dir("uitest");
  const std::string png = dir / "sample.png";
  dialog.ShowWindow(SW_SHOW);
  ASSERT_TRUE(uitest::SaveWindowImage(dialog.m_hWnd, png.c_str()));
  // The variable holds the path of the file to copy the picture to, replacing one already there;
  // the original goes into the temporary folder.
  if (const char* keep = std::getenv("UITEST_KEEP_IMAGES")) {
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  }
  FILE* f = fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char header[8] = {};
  EXPECT_EQ(fread(header, 1, 8, f), 8u);
  fclose(f);
  EXPECT_EQ(header[1], 'P');
  EXPECT_EQ(header[2], 'N');
  dialog.DestroyWindow();
}

// The runs of dark (text) pixel columns in a rectangle of a picture, left to right: [first, last] each.
std::vector<std::pair<int, int>> InkRuns(const uitest::WindowPicture& picture, const CRect& area) {
  std::vector<std::pair<int, int>> runs;
  // The area is clipped to the picture on all sides, so a control reaching past the edge never
  // asks for a pixel outside it.
  for (int x = std::max(0, static_cast<int>(area.left)); x < std::min(picture.width, static_cast<int>(area.right)); ++x) {
    bool ink = false;
    // One dark pixel settles the column, so the scan down stops there.
    for (int y = std::max(0, static_cast<int>(area.top)); y < std::min(picture.height, static_cast<int>(area.bottom)) && !ink; ++y) {
      const COLORREF c = picture.At(x, y);
      // All three channels must be below 96, which leaves out coloured pixels and the pale edges
      // of smoothed letters.
      ink = GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
    }
    if (!ink) continue;
    // A dark column right after the last run extends it, any other starts a new one: dark columns
    // 3, 4 and 7 give {3, 4} and {7, 7}.
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  return runs;
}

// A blank of a template control's text shows as one: the words of "Show time of day" stand apart (a gap of
// two pixels or more between them, wider than any between the letters of a word) in a radio button, a check
// box and a static, in the dialog font, as a person reads them.
TEST_F(DialogTest, TheBlanksOfControlTextsShow) {
  platform::ui::DialogTemplate t = platform::ui::PlatformDialogTemplate("Options", 322, 120);
  struct Control {
    const char* className;
    const char* text;
    DWORD style;
    short x, y;
  };
  const Control controls[] = {{"Button", "Show time of day", BS_AUTORADIOBUTTON | WS_GROUP, 14, 10},
                              {"Button", "Show observed montage", BS_AUTOCHECKBOX, 172, 10},
                              {"Static", "Show elapsed time", SS_LEFT, 14, 40},
                              {"Static", "One tenth of a page", SS_LEFT, 172, 40}};
  // Ids count up from 100 in the order of the array; the checking loop restarts at 100 and walks
  // the same array, so both loops must keep the same order.
  UINT id = 100;
  for (const Control& c : controls) platform::ui::AddDialogItem(t, c.className, c.text, id++, c.style, c.x, c.y, 140, 10);
  const std::vector<BYTE> bytes = platform::ui::BuildDialogTemplate(t);
  CDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes.data())));
  dialog.ShowWindow(SW_SHOW);
  // Pending messages are handled before the picture is taken.
  uitest::PumpMessages();
  const uitest::WindowPicture picture = uitest::GrabWindow(dialog.m_hWnd);
  id = 100;
  for (const Control& c : controls) {
    SCOPED_TRACE(c.text);
    CRect place;
    dialog.GetDlgItem(static_cast<int>(id++))->GetWindowRect(&place);
    dialog.ScreenToClient(&place);
    std::vector<std::pair<int, int>> runs = InkRuns(picture, place);
    // A button's box or circle comes first, apart from its text.
    if (std::strcmp(c.className, "Button") == 0 && !runs.empty()) runs.erase(runs.begin());
    ASSERT_FALSE(runs.empty());
    std::vector<int> gaps;
    // Counts the light columns strictly between two runs: {3, 4} followed by {7, 7} gives 7 - 4 -
    // 1 = 2.
    for (size_t i = 1; i < runs.size(); ++i) gaps.push_back(runs[i].first - runs[i - 1].second - 1);
    const int blanks = static_cast<int>(std::count(c.text, c.text + std::strlen(c.text), ' '));
    std::vector<int> widest = gaps;
    // Sorting through reverse iterators puts the widest gap first. It works on a copy, so that
    // gaps keeps its left-to-right order for the failure messages.
    std::sort(widest.rbegin(), widest.rend());
    // Guards the indexing below. Each text has at least one blank, so blanks - 1 is a valid index
    // as well.
    ASSERT_GE(static_cast<int>(widest.size()), blanks);
    // The blanks' gaps are the widest ones, each at least 2 pixels, and wider than every gap between letters.
    EXPECT_GE(widest[static_cast<size_t>(blanks) - 1], 2) << ::testing::PrintToString(gaps);
    // "Show time of day" has 3 blanks, so widest[2] is the narrowest gap between words and
    // widest[3] the widest between letters. Where letters leave no gaps of their own there is
    // nothing to compare.
    if (static_cast<int>(widest.size()) > blanks) {
      EXPECT_GT(widest[static_cast<size_t>(blanks) - 1], widest[static_cast<size_t>(blanks)])
          << ::testing::PrintToString(gaps);
    }
  }
  dialog.DestroyWindow();
}

TEST_F(DialogTest, ModelessDialogRunsBesideTheCaller) {
  SampleDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SAMPLE));
  EXPECT_FALSE(dialog.IsWindowVisible());  // the template has no WS_VISIBLE
  dialog.ShowWindow(SW_SHOW);
  // Create has already run the initial exchange by the time it returns, so the field below holds
  // the member's value without any message pumping.
  EXPECT_STREQ(dialog.name, "M\xFCller");
  CString text;
  dialog.GetDlgItemText(IDC_NAME, text);
  EXPECT_STREQ(text, "M\xFCller");
  dialog.SetDlgItemInt(IDC_AGE, 12);
  BOOL ok = FALSE;
  EXPECT_EQ(dialog.GetDlgItemInt(IDC_AGE, &ok), 12u);
  EXPECT_TRUE(ok);
  // The flag is what tells unreadable text from a real 0. The same text would also fail the
  // exchange on OK, which is why a valid number is put back before the click.
  dialog.SetDlgItemText(IDC_AGE, "12a");
  EXPECT_EQ(dialog.GetDlgItemInt(IDC_AGE, &ok), 0u);
  EXPECT_FALSE(ok);
  // Checks the last of the three and clears the rest of the range, including IDC_MODE_B, which the
  // initial exchange had checked.
  dialog.CheckRadioButton(IDC_MODE_A, IDC_MODE_C, IDC_MODE_C);
  EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_MODE_C), UINT(BST_CHECKED));
  EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_MODE_B), UINT(BST_UNCHECKED));
  // OK on a modeless dialog hides it and keeps the window.
  dialog.SetDlgItemText(IDC_AGE, "12");
  // No script is needed here: without a modal loop, the driver can be used directly on the window.
  uitest::DialogDriver(dialog.m_hWnd).Click(IDOK);
  EXPECT_EQ(dialog.age, 12);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));
  dialog.DestroyWindow();
}

// Counts the pointer's moves over its own area.
class HoverDialog : public SampleDialog {
 public:
  int moves = 0;
  afx_msg void OnMouseMove(UINT, CPoint) { ++moves; }
  DECLARE_MESSAGE_MAP()
};
// Names SampleDialog as the base map, so that its notifications are still handled.
BEGIN_MESSAGE_MAP(HoverDialog, SampleDialog)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

TEST_F(DialogTest, ThePointerMovingOverADialogWithoutAButtonReachesIt) {
  HoverDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SAMPLE));
  dialog.ShowWindow(SW_SHOW);
  CRect client;
  dialog.GetClientRect(&client);
  // Makes sure that no control covers the point near the bottom right corner; otherwise the moves
  // would go to that control and the count would say nothing about the dialog.
  ASSERT_EQ(dialog.m_hWnd, ::ChildWindowFromPoint(dialog.m_hWnd, CPoint(client.right - 2, client.bottom - 2)));
  uitest::MouseMove(dialog.m_hWnd, POINT{client.right - 2, client.bottom - 2});
  // One pixel further left, so that the second event is a real move too.
  uitest::MouseMove(dialog.m_hWnd, POINT{client.right - 3, client.bottom - 2});
  EXPECT_EQ(2, dialog.moves);
  dialog.DestroyWindow();
}

TEST_F(DialogTest, MissingTemplatesFailAsTheFrameworkDid) {
  CDialog missing(999);
  // A missing template shows as -1 from DoModal, distinct from any button id, and as FALSE from
  // Create.
  EXPECT_EQ(missing.DoModal(), -1);
  CDialog modeless;
  EXPECT_FALSE(modeless.Create(999));
  // A template of another module is not found through this one.
  AfxSetResourceHandle(OtherResourceModule());
  // The resource handle changed for this part is put back by TearDown.
  SampleDialog dialog;
  uitest::ClearScripts();
  EXPECT_EQ(dialog.DoModal(), -1);
}

// A template built in memory, as a library builds one at run time, in the classic or the extended layout.
std::vector<BYTE> MemoryTemplate(bool extended) {
  // Writes the fields in the exact order and width the template format prescribes; a field too
  // many or too few shifts everything after it.
  TemplateBytes t;
  // Without DS_SETFONT in the style, no font size and name may follow the title.
  const DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  if (extended) {
    t.Word(1).Word(0xFFFF).Dword(0).Dword(0).Dword(style);  // version, signature, help id, extended style
  } else {
    // The classic layout puts the style before the extended style; the extended layout has them
    // the other way round.
    t.Dword(style).Dword(0);
  }
  // The number of controls, which must match the entries of items below.
  t.Word(2);
  for (WORD v : {0, 0, 120, 50}) t.Word(v);
  // The two zero words stand for no menu and the default window class; the title follows.
  t.Word(0).Word(0).Text(u"Frage");
  struct Item {
    DWORD style;
    WORD x, y, cx, cy, id, cls;
    const char16_t* text;
  } items[] = {{WS_CHILD | WS_VISIBLE, 5, 5, 100, 10, 100, 0x0082, u"Weiter?"},
               {WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 25, 40, 14, IDYES, 0x0080, u"Ja"}};
  for (const Item& item : items) {
    // Each control's entry has to start on a 32-bit boundary, and the texts before it can end
    // anywhere.
    t.Align();
    if (extended) {
      t.Dword(0).Dword(0).Dword(item.style);
    } else {
      t.Dword(item.style).Dword(0);
    }
    for (WORD v : {item.x, item.y, item.cx, item.cy}) t.Word(v);
    // The id is 32 bits wide in the extended layout and 16 in the classic one.
    if (extended) {
      t.Dword(item.id);
    } else {
      t.Word(item.id);
    }
    // 0xFFFF announces that the class is given as a number instead of a name; the final zero says
    // that no creation data follows.
    t.Word(0xFFFF).Word(item.cls).Text(item.text).Word(0);
  }
  return t.Bytes();
}

// The parameter given to DialogBoxIndirectParam arrives as lParam of WM_INITDIALOG and replaces
// the template's text in control 100. Returning TRUE marks a message as handled, FALSE leaves it
// to the default processing.
INT_PTR QuestionProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowText(GetDlgItem(hDlg, 100), reinterpret_cast<LPCSTR>(lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDYES) {
    // The value given here becomes the result of the modal call; 0x1234 is no button id, so it
    // cannot come from the default handling.
    EndDialog(hDlg, 0x1234);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogTest, InMemoryTemplatesWithADialogProcedureOrADialogObject) {
  for (bool extended : {false, true}) {
    // tpl points into this buffer, so it has to live until both dialogs of the round are finished.
    const std::vector<BYTE> bytes = MemoryTemplate(extended);
    const auto* tpl = reinterpret_cast<LPCDLGTEMPLATE>(bytes.data());
    CString shown;
    uitest::OnDialogCaption("Frage", [&](uitest::DialogDriver& d) {
      shown = d.Text(100);
      d.Click(IDYES);
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, tpl, nullptr, &QuestionProc, reinterpret_cast<LPARAM>("L\xF6schen?")),
              0x1234);
    EXPECT_STREQ(shown, "L\xF6schen?");

    CDialog object;
    ASSERT_TRUE(object.InitModalIndirect(tpl));
    // The template has no Cancel button, so this also shows that Escape cancels without one.
    uitest::OnDialogCaption("Frage", [](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); });
    EXPECT_EQ(object.DoModal(), IDCANCEL);
  }
}

TEST_F(DialogTest, MessageBoxesShowTheirTypesIcon) {
  struct Case {
    UINT type;
    POINT body, mark;  // in the icon: a point of its main colour, and one of its glyph
    COLORREF bodyColor, markColor;
  } cases[] = {
      {MB_ICONHAND, {16, 4}, {16, 16}, RGB(200, 0, 0), RGB(255, 255, 255)},
      {MB_ICONQUESTION, {5, 16}, {16, 24}, RGB(0, 70, 200), RGB(255, 255, 255)},
      {MB_ICONEXCLAMATION, {10, 27}, {16, 15}, RGB(255, 210, 0), RGB(0, 0, 0)},
      {MB_ICONASTERISK, {5, 16}, {16, 18}, RGB(0, 70, 200), RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    bool seen = false;
    uitest::OnDialogCaption("Hinweis", [&](uitest::DialogDriver& d) {
      // The colour checks sit inside the script; without this flag the test would pass them
      // unnoticed if the script never ran.
      seen = true;
      const HWND icon = ::GetDlgItem(d.Handle(), 20);
      ASSERT_NE(icon, nullptr);
      const uitest::WindowPicture picture = uitest::GrabWindow(d.Handle());
      QWidget* dialog = platform::ui::WidgetOf(d.Handle());
      for (const auto& [point, color] : {std::pair{c.body, c.bodyColor}, std::pair{c.mark, c.markColor}}) {
        // The sample points are relative to the icon but the picture shows the whole dialog, so
        // they are mapped first.
        const QPoint at = platform::ui::WidgetOf(icon)->mapTo(dialog, QPoint(point.x, point.y));
        EXPECT_EQ(picture.At(at.x(), at.y()), color) << point.x << "," << point.y;
      }
      d.Click(IDOK);
    });
    EXPECT_EQ(MessageBox(nullptr, "Aufnahme beendet.", "Hinweis", MB_OK | c.type), IDOK);
    EXPECT_TRUE(seen);
  }
}

TEST_F(DialogTest, IconStaticsShowLoadedSystemIcons) {
  // An id that names no system icon gives null, while IDI_ERROR and IDI_HAND must share one
  // handle.
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(1)), nullptr);
  const HICON hand = LoadIcon(nullptr, IDI_HAND);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadIcon(nullptr, IDI_ERROR), hand);
  EXPECT_NE(LoadIcon(nullptr, IDI_ASTERISK), hand);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  CStatic icon;
  ASSERT_TRUE(icon.Create("", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(0, 0, 40, 40), &host, 5));
  // The message returns the icon set before, so 0 confirms that the control started without one.
  EXPECT_EQ(::SendMessage(icon.m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hand), 0), 0);
  EXPECT_EQ(::SendMessage(icon.m_hWnd, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(hand));
  const uitest::WindowPicture picture = uitest::GrabWindow(host.m_hWnd);
  // The control sits at the host's origin, so icon and picture coordinates agree. The points and
  // colours are those of the MB_ICONHAND case above.
  EXPECT_EQ(picture.At(16, 4), RGB(200, 0, 0));
  EXPECT_EQ(picture.At(16, 16), RGB(255, 255, 255));
}

TEST_F(DialogTest, MessageBoxesAnswerWithTheButtonPressed) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_YESNO, IDNO}, {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDRETRY}, {MB_OK, IDOK}};
  for (const Case& c : cases) {
    // Registered ahead of the call, since MessageBox blocks until the box is answered.
    uitest::AnswerMessageBox(c.answer);
    EXPECT_EQ(MessageBox(nullptr, "Datei \xFC" "berschreiben?", "Speichern", c.type), c.answer);
  }
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_STREQ(boxes[0].caption, "Speichern");
  EXPECT_STREQ(boxes[0].text, "Datei \xFC" "berschreiben?");
  // A box nobody answers is cancelled and reported.
  EXPECT_EQ(MessageBox(nullptr, "?", "Unerwartet", MB_YESNOCANCEL), IDCANCEL);
  // Taking the entry here also keeps TearDown from failing the test over it.
  EXPECT_EQ(uitest::TakeUnexpectedDialogs(), std::vector<CString>{CString("Unerwartet")});
  // A window's message box takes the application's name as its caption.
  CWinApp app("Schlaflabor");
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "o", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // Drops the boxes recorded so far, so that the single one expected below is the owner's.
  uitest::TakeMessageBoxes();
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(owner.MessageBox("Fertig."), IDOK);
  const auto more = uitest::TakeMessageBoxes();
  ASSERT_EQ(more.size(), 1u);
  EXPECT_STREQ(more[0].caption, "Schlaflabor");
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
}

}  // namespace

namespace {

TEST_F(DialogTest, SubclassedTemplateControlsHandleTheirOwnNotifications) {
  SubclassingDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SAMPLE));
  // The lookup by handle must return the dialog's own member and not some other wrapper, or the
  // reflected click would miss its handler.
  EXPECT_EQ(CWnd::FromHandle(GetDlgItem(dialog.m_hWnd, IDC_TOGGLE)), &dialog.toggle);
  EXPECT_EQ(dialog.GetDlgItem(IDC_CUSTOM), &dialog.custom);
  uitest::DialogDriver driver(dialog.m_hWnd);
  driver.Click(IDC_TOGGLE);
  driver.Click(IDC_CUSTOM);
  driver.Click(IDC_CUSTOM);
  // The reflected handler takes the click; the dialog's own handler for the same id does not run.
  EXPECT_EQ(dialog.toggle.clicks, 1);
  EXPECT_EQ(dialog.custom.clicks, 2);
  EXPECT_EQ(dialog.parentSawToggle, 0);
  // Shows that name, attached through DDX_Control, reaches a live edit control.
  dialog.name.SetLimitText(5);
  EXPECT_EQ(dialog.name.GetLimitText(), 5u);
  dialog.DestroyWindow();
  // Destroying the dialog destroys its controls too, and their objects must let go of the dead
  // handles before they are destroyed themselves.
  EXPECT_EQ(dialog.toggle.m_hWnd, nullptr);
  EXPECT_EQ(dialog.custom.m_hWnd, nullptr);
}

}  // namespace
