// The section editor window over a recording of sections: the walk from section to section with the views
// following, the clicks in the strip, zoom, the group list, including and excluding, applying, edit mode,
// the placement in the profile, closing, and the document's refresh of the open window.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commons/profile.h"
#include "helptest.h"
#include "platform/base/msgqueue.h"
#include "platform/ui/testdriver.h"
#include "tracescope/document/displaysectiondlg.h"
#include "tracescope/document/sectionlengthdlg.h"
#include "traceviewtest.h"

namespace {

using traceviewtest::ProbeView;
using traceviewtest::TraceViewTest;

const filesettest::GroupSpec kGroupA{"3B105C44-0417-4B59-9B0A-5E6AC9291806", "Sampleabschnitt", 1, 0, 7, 1};
const filesettest::GroupSpec kGroupB{"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 1, 7, 1};

class DisplaySectionTest : public TraceViewTest {
 public:
  void TearDown() override {
    EndKeyLoop();
    TraceViewTest::TearDown();
  }
  // 40 s at 256 Hz from 10:00:00: group A's sections at 0-2 s, 10-12 s and 20-22 s, group B's at 0-1 s.
  ProbeView* OpenSections() {
    MakeProgram();
    // The thread's key state outlives a case: whatever an earlier case's click or key held, Shift and Ctrl
    // are let go before this case's first key.
    uitest::KeyUp(main->GetSafeHwnd(), VK_SHIFT);
    uitest::KeyUp(main->GetSafeHwnd(), VK_CONTROL);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_TRUE(filesettest::MakeRecording(Path("ltm.sig"), 160, {kGroupA, kGroupB},
                                           {{0, 0, 511, "A"}, {1, 0, 255, "B"}, {0, 2560, 3071, "A"},
                                            {0, 5120, 5631, "A"}}));
    doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(Path("ltm.sig").c_str()));
    uitest::PumpMessages();
    if (doc == nullptr) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    return dynamic_cast<ProbeView*>(doc->GetNextView(pos));
  }
  // The window as the document's command opens it.
  CDisplaySectionDlg* OpenDialog(ProbeView* view) {
    auto* dialog = new CDisplaySectionDlg(doc, main);
    doc->SetSectionDlg(dialog);
    dialog->SetView(view);
    EXPECT_TRUE(dialog->Create(main));
    dialog->ShowWindow(SW_SHOW);
    EndKeyLoop();
    return dialog;
  }
  // A key loop asked for by the edit toggle ends at a navigation key (Home only scrolls the strip).
  void EndKeyLoop() {
    if (doc != nullptr && doc->GetSectionDlg() != nullptr && doc->GetSectionDlg()->GetSafeHwnd() != nullptr)
      ::PostMessage(doc->GetSectionDlg()->GetSafeHwnd(), WM_KEYDOWN, VK_HOME, 0);
    uitest::PumpMessages();
  }
  CVSigFile* FileSet() const { return doc->GetVSigFile(); }
};

CString Caption(CWnd* window) {
  CString text;
  window->GetWindowText(text);
  return text;
}

// The client point of the strip where a time lies (the time must be shown).
CPoint PointAt(CDisplaySectionWnd* strip, const CSDateTime& time) {
  const CRect& area = strip->GetStripRect();
  const double perPixel = static_cast<double>(strip->GetLastShown() - strip->GetFirstShown()) /
                          (static_cast<double>(area.Width()) * strip->GetRows());
  const int pixel = static_cast<int>(static_cast<double>(time - strip->GetFirstShown()) / perPixel);
  return CPoint(area.left + pixel % area.Width(), area.top + (pixel / area.Width()) * 20 + 3);
}

CSDateTime SecondsAt(int seconds) { return filesettest::Start() + CSTimeSpan(static_cast<double>(seconds)); }

TEST_F(DisplaySectionTest, LeftAndRightWalkOverTheSectionsAndTheViewsFollow) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  ASSERT_FALSE(dialog->IsEditMode());
  const struct {
    UINT key;
    int section;
    const char* caption;
    int record;
  } steps[] = {
      {VK_RIGHT, 2, "LTM Section Editor: Sampleabschnitt 10:00:10.000-10:00:11.996 [10:00:10]", 8},
      {VK_RIGHT, 3, "LTM Section Editor: Sampleabschnitt 10:00:20.000-10:00:21.996 [10:00:20]", 16},
      {VK_RIGHT, 0, "LTM Section Editor: Kalibrationsabschnitt 10:00:00.000-10:00:00.996 [10:00:00]", 0},
      {VK_LEFT, 3, "LTM Section Editor: Sampleabschnitt 10:00:20.000-10:00:21.996 [10:00:20]", 16},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.caption);
    ::PostMessage(dialog->GetSafeHwnd(), WM_KEYDOWN, step.key, 0);
    uitest::PumpMessages();
    EXPECT_EQ(dialog->GetCurrent(), step.section);
    EXPECT_EQ(dialog->GetAnchor(), step.section);
    EXPECT_EQ(Caption(dialog), step.caption);
    EXPECT_EQ(view->GetFirstRecord(), step.record);
    EXPECT_TRUE(view->SectionIncluded());
    CSDateTime begin, end;
    dialog->GetStrip()->GetMark(begin, end);
    EXPECT_EQ(begin, FileSet()->GetShownSectionStartTime(step.section));
    EXPECT_EQ(end, begin);
  }
}

TEST_F(DisplaySectionTest, ARecordingWithoutShownSectionsOpensInEditModeAndIgnoresClicks) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  FileSet()->ShowSectionGroup(0, FALSE);
  FileSet()->ShowSectionGroup(1, FALSE);
  ASSERT_EQ(FileSet()->GetNumShownSections(), 0);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  EXPECT_TRUE(dialog->IsEditMode());
  EXPECT_EQ(Caption(dialog), "LTM Section Editor: No sections to display...");
  EXPECT_FALSE(view->SectionIncluded());
  EXPECT_EQ(dialog->GetCurrent(), -1);
  uitest::Click(dialog->GetStrip()->GetSafeHwnd(), CPoint(60, 5));
  EXPECT_EQ(dialog->GetCurrent(), -1);
  CSDateTime begin, end;
  dialog->GetStrip()->GetMark(begin, end);
  EXPECT_EQ(begin, CSDateTime());
  // Nothing is included: edit mode cannot be left.
  uitest::TakeMessageBoxes();
  uitest::AnswerMessageBox(IDOK);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please include at least one section!");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_TRUE(dialog->IsEditMode());
}

TEST_F(DisplaySectionTest, ClicksChooseCycleAndMarkSections) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  // 600 seconds per row: the sections lie in the first row.
  for (int i = 0; i < 7; ++i) dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kZoomIn);
  CDisplaySectionWnd* strip = dialog->GetStrip();
  ASSERT_EQ(strip->GetSecondsPerRow(), 600u);
  const HWND hStrip = strip->GetSafeHwnd();
  const auto mark = [strip] {
    CSDateTime begin, end;
    strip->GetMark(begin, end);
    return std::make_pair(begin, end);
  };
  // Two sections begin at the same sample: pressing again on the place goes from one to the other.
  uitest::Click(hStrip, PointAt(strip, SecondsAt(10)));
  EXPECT_EQ(dialog->GetCurrent(), 2);
  uitest::Click(hStrip, PointAt(strip, SecondsAt(0)));
  EXPECT_EQ(dialog->GetCurrent(), 0);
  EXPECT_EQ(Caption(dialog), "LTM Section Editor: Kalibrationsabschnitt 10:00:00.000-10:00:00.996 [10:00:00]");
  uitest::Click(hStrip, PointAt(strip, SecondsAt(0)));
  EXPECT_EQ(dialog->GetCurrent(), 1);
  EXPECT_EQ(Caption(dialog), "LTM Section Editor: Sampleabschnitt 10:00:00.000-10:00:01.996 [10:00:00]");
  uitest::Click(hStrip, PointAt(strip, SecondsAt(0)));
  EXPECT_EQ(dialog->GetCurrent(), 0);
  // Ctrl: a one-pixel mark at the clicked time, never outside the current section.
  uitest::Click(hStrip, PointAt(strip, SecondsAt(10)));
  ASSERT_EQ(dialog->GetCurrent(), 2);
  uitest::Click(hStrip, PointAt(strip, SecondsAt(30)), MK_LBUTTON, MK_CONTROL);
  EXPECT_EQ(mark(), std::make_pair(FileSet()->GetShownSectionStopTime(2), FileSet()->GetShownSectionStopTime(2)));
  EXPECT_EQ(dialog->GetCurrent(), 2);
  // Shift: the mark runs from the nearest section to the old mark's end; the anchor stays.
  uitest::Click(hStrip, PointAt(strip, SecondsAt(0)));
  ASSERT_EQ(dialog->GetCurrent(), 0);
  uitest::Click(hStrip, PointAt(strip, SecondsAt(20)), MK_LBUTTON, MK_SHIFT);
  EXPECT_EQ(dialog->GetCurrent(), 3);
  EXPECT_EQ(dialog->GetAnchor(), 0);
  EXPECT_EQ(mark(), std::make_pair(SecondsAt(20), SecondsAt(0)));
  // Include/exclude over the range: one excluded, so all are included; again, all are excluded.
  FileSet()->SetShownSectionDisplayed(2, FALSE);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kIncludeExclude);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(FileSet()->IsShownSectionDisplayed(i)) << i;
  EXPECT_TRUE(dialog->GetDlgItem(CDisplaySectionDlg::kApply)->IsWindowEnabled());
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kIncludeExclude);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(FileSet()->IsShownSectionDisplayed(i)) << i;
}

TEST_F(DisplaySectionTest, ZoomLevelsSetTheSecondsPerRow) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  const UINT seconds[] = {89999, 57600, 28800, 14400, 7200, 3600, 1800, 600};
  CWnd* zoomIn = dialog->GetDlgItem(CDisplaySectionDlg::kZoomIn);
  CWnd* zoomOut = dialog->GetDlgItem(CDisplaySectionDlg::kZoomOut);
  for (int level = 0; level < 8; ++level) {
    SCOPED_TRACE(level);
    if (level > 0) dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kZoomIn);
    EXPECT_EQ(dialog->GetZoom(), level);
    EXPECT_EQ(dialog->GetStrip()->GetSecondsPerRow(), seconds[level]);
    EXPECT_EQ(zoomIn->IsWindowEnabled(), level < 7);
    EXPECT_EQ(zoomOut->IsWindowEnabled(), level > 0);
  }
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kZoomOut);
  EXPECT_EQ(dialog->GetStrip()->GetSecondsPerRow(), 1800u);
  EXPECT_TRUE(zoomIn->IsWindowEnabled());
}

TEST_F(DisplaySectionTest, EditModeChecksGroupsAndAppliesTheLayout) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  CRect shortened;
  dialog->GetWindowRect(&shortened);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  EndKeyLoop();
  ASSERT_TRUE(dialog->IsEditMode());
  CRect window;
  dialog->GetWindowRect(&window);
  EXPECT_EQ(window.Height(), shortened.Height() + dialog->GetEditHeight());
  // The group list: the groups with four blanks before their names, checked when shown.
  uitest::DialogDriver driver(dialog->GetSafeHwnd());
  EXPECT_EQ(driver.Items(CDisplaySectionDlg::kGroups),
            (std::vector<CString>{"    Sampleabschnitt", "    Kalibrationsabschnitt"}));
  auto* list = dynamic_cast<CListColor*>(dialog->GetDlgItem(CDisplaySectionDlg::kGroups));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCheck(1), 1);
  // Unchecking the second group hides its section and asks for Apply.
  CRect row;
  list->GetItemRect(1, &row);
  uitest::Click(list->GetSafeHwnd(), CPoint(row.left + 7, row.CenterPoint().y));
  EXPECT_EQ(list->GetCheck(1), 0);
  EXPECT_FALSE(FileSet()->IsSectionGroupShown(1));
  EXPECT_EQ(FileSet()->GetNumShownSections(), 3);
  EXPECT_EQ(dialog->GetCurrent(), 0);
  EXPECT_TRUE(dialog->GetDlgItem(CDisplaySectionDlg::kApply)->IsWindowEnabled());
  // Excluding the middle section and applying takes its records out of the sequence.
  ::PostMessage(dialog->GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
  uitest::PumpMessages();
  ASSERT_EQ(dialog->GetCurrent(), 1);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kIncludeExclude);
  EXPECT_EQ(FileSet()->GetNumRecords(), 24);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kApply);
  EXPECT_EQ(FileSet()->GetNumRecords(), 16);
  EXPECT_FALSE(dialog->GetDlgItem(CDisplaySectionDlg::kApply)->IsWindowEnabled());
  EXPECT_EQ(Caption(dialog), "LTM Section Editor: Sampleabschnitt 10:00:10.000-10:00:11.996 Excluded[10:00:10]");
  EXPECT_FALSE(view->SectionIncluded());
  // Back to normal mode: the window loses its edit part.
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  EndKeyLoop();
  EXPECT_FALSE(dialog->IsEditMode());
  dialog->GetWindowRect(&window);
  EXPECT_EQ(window.Height(), shortened.Height());
}

TEST_F(DisplaySectionTest, ThePlacementIsKeptAndEditModeComesBack) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  const CRect initial = dialog->GetInitialRect();
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kZoomIn);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  EndKeyLoop();
  CRect window;
  dialog->GetWindowRect(&window);
  const int editHeight = dialog->GetEditHeight();
  doc->SetSectionDlg(nullptr);
  dialog->DestroyWindow();
  delete dialog;
  {
    CFileProfile ini;
    ASSERT_TRUE(ini.Open(profile, TRUE));
    const struct {
      const char* key;
      int value;
    } keys[] = {{"Top", window.top},
                {"Left", window.left},
                {"Bottom", window.bottom - editHeight},
                {"Right", window.right},
                {"Zoom", 1},
                {"EditState", 1}};
    for (const auto& k : keys) {
      int value = -2;
      ini.Read("Selected Sections Window", k.key, value, -2);
      EXPECT_EQ(value, k.value) << k.key;
    }
  }
  dialog = OpenDialog(view);
  EXPECT_TRUE(dialog->IsEditMode());
  EXPECT_EQ(dialog->GetZoom(), 1);
  // A saved rectangle lower than the shortened dialog is ignored.
  doc->SetSectionDlg(nullptr);
  dialog->DestroyWindow();
  delete dialog;
  {
    CFileProfile ini;
    ASSERT_TRUE(ini.Open(profile, FALSE));
    ini.Write("Selected Sections Window", "Top", 10);
    ini.Write("Selected Sections Window", "Bottom", 20);
    ini.Write("Selected Sections Window", "EditState", 0);
    ini.Close();
  }
  dialog = OpenDialog(view);
  EXPECT_FALSE(dialog->IsEditMode());
  dialog->GetWindowRect(&window);
  EXPECT_EQ(window.Height(), initial.Height() - dialog->GetEditHeight());
  // The controls follow the size; the least size is the initial one.
  CWnd* close = dialog->GetDlgItem(CDisplaySectionDlg::kClose);
  CRect closeBefore, stripBefore, closeAfter, stripAfter;
  close->GetWindowRect(&closeBefore);
  dialog->GetStrip()->GetWindowRect(&stripBefore);
  window.InflateRect(0, 0, 40, 30);
  dialog->MoveWindow(&window);
  close->GetWindowRect(&closeAfter);
  dialog->GetStrip()->GetWindowRect(&stripAfter);
  EXPECT_EQ(closeAfter.TopLeft(), closeBefore.TopLeft() + CSize(40, 30));
  EXPECT_EQ(stripAfter.Size(), stripBefore.Size() + CSize(40, 30));
  MINMAXINFO info{};
  dialog->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, initial.Width());
  EXPECT_EQ(info.ptMinTrackSize.y, initial.Height() - dialog->GetEditHeight());
}

TEST_F(DisplaySectionTest, ClosingAppliesAndPostsTheCloseMessageToTheView) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  EndKeyLoop();
  ::PostMessage(dialog->GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
  uitest::PumpMessages();
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kIncludeExclude);
  view->SetSectionIncluded(FALSE);
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_DISPLAYSECTIONS 77\n");
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kHelp);
  EXPECT_EQ(help.Count(), 1);
  EXPECT_EQ(help.Context(), 77u);
  // Escape acts as "&Close": the pending Apply is made and the view hears of the close.
  dialog->SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_EQ(FileSet()->GetNumRecords(), 16);
  EXPECT_TRUE(view->SectionIncluded());
  EXPECT_FALSE(dialog->IsKeyLoopOn());
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, view->GetSafeHwnd(), WM_USER + 678, WM_USER + 678, PM_REMOVE));
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(static_cast<CWnd*>(dialog)));
  // Delivered, the view hands the close to the document, which destroys and forgets its window.
  const HWND window = dialog->GetSafeHwnd();
  ::DispatchMessage(&msg);
  EXPECT_EQ(doc->GetSectionDlg(), nullptr);
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(DisplaySectionTest, TheDocumentRefreshesTheOpenWindow) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  uitest::DialogDriver driver(dialog->GetSafeHwnd());
  CDisplaySectionWnd* strip = dialog->GetStrip();
  strip->UpdateWindow();
  CRect update;
  ASSERT_FALSE(strip->GetUpdateRect(&update));
  // A section item removed: the strip is painted anew.
  CVSigFile* set = FileSet();
  int item = 0;
  while (item < set->GetNumStatusItems() && set->GetStatusItemAt(item)->GetGroup()->GetGroupName() != "Kalibrationsabschnitt")
    ++item;
  ASSERT_LT(item, set->GetNumStatusItems());
  set->RemoveStatusItemAt(item);
  EXPECT_TRUE(strip->GetUpdateRect(&update));
  // A section group added: the list is filled anew.
  set->AddGroup(new CStatusGroup("E3A4E2E5-0A6B-4F0F-9C2B-3D34C2F55E11", "Neuabschnitt", "", 1, 0, 1, 0xFFFFFFFF, "",
                                 RGB(0, 128, 0), 7, 1, 0));
  EXPECT_EQ(driver.Items(CDisplaySectionDlg::kGroups).size(), 3u);
  // Deleted: the hint carries no group, the list is filled anew all the same.
  set->DeleteGroup(set->GetNumGroups() - 1);
  EXPECT_EQ(driver.Items(CDisplaySectionDlg::kGroups).size(), 2u);
}

// "&Length...": one chosen section gets the single-section dialog, a range the dialog of a whole group.
TEST_F(DisplaySectionTest, LengthEditsTheChosenSectionOrTheGroup) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  ::PostMessage(dialog->GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
  uitest::PumpMessages();
  ASSERT_EQ(dialog->GetCurrent(), 2);
  uitest::OnDialog(CEditSectionLengthDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(CEditSectionLengthDlg::kGroupName), "Sampleabschnitt");
    d.Click(CEditSectionLengthDlg::kStartAsSkip);
    d.SetText(CEditSectionLengthDlg::kStartEdit, "00:00:00.500");
    d.Click(CEditSectionLengthDlg::kStopAsRemove);
    d.SetText(CEditSectionLengthDlg::kStopEdit, "00:00:00.000");
    d.Click(IDOK);
  });
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kLength);
  EXPECT_EQ(FileSet()->GetShownSectionStartTime(2), SecondsAt(10) + CSTimeSpan(0.5));
  CSDateTime begin, end;
  dialog->GetStrip()->GetMark(begin, end);
  EXPECT_EQ(begin, SecondsAt(10) + CSTimeSpan(0.5));
  // Shift+Right makes a range: the dialog of every section of a group opens.
  int opened = 0;
  uitest::OnDialog(CAllSectionLengthDlg::IDD, [&opened](uitest::DialogDriver& d) {
    ++opened;
    d.Click(IDCANCEL);
  });
  uitest::KeyDown(dialog->GetSafeHwnd(), VK_RIGHT, nullptr, MK_SHIFT);
  uitest::PumpMessages();
  ASSERT_NE(dialog->GetAnchor(), dialog->GetCurrent());
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kLength);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

// A window of the tests that lists the messages it gets.
class ListeningWnd : public CWnd {
 public:
  std::vector<UINT> messages;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The edit toggle starts the key loop: until a navigation key comes, other windows get only their user
// messages; the key is handled as the dialog's and ends the loop.
TEST_F(DisplaySectionTest, TheKeyLoopPassesUserMessagesAndEndsAtANavigationKey) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  ListeningWnd other;
  ASSERT_TRUE(other.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), main, 4711));
  const int before = dialog->GetCurrent();
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  const HWND hOther = other.GetSafeHwnd();
  ::PostMessage(hOther, WM_CHAR, 'a', 0);
  ::PostMessage(hOther, WM_USER + 7, 0, 0);
  ::PostMessage(hOther, WM_APP, 0, 0);
  ::PostMessage(dialog->GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
  ::PostMessage(hOther, WM_USER + 8, 0, 0);
  uitest::PumpMessages();
  EXPECT_TRUE(dialog->IsKeyLoopOn());
  EXPECT_EQ(dialog->GetCurrent(), (before + 1) % 4);
  const auto count = [&other](UINT message) { return std::count(other.messages.begin(), other.messages.end(), message); };
  EXPECT_EQ(count(WM_USER + 7), 1);
  EXPECT_EQ(count(WM_USER + 8), 1);
  EXPECT_EQ(count(WM_CHAR), 0);
  EXPECT_EQ(count(WM_APP), 0);
  // The next toggle's command only clears the flag.
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  uitest::PumpMessages();
  EXPECT_FALSE(dialog->IsKeyLoopOn());
  other.DestroyWindow();
}

// The group list draws each row's colour square right of its check box, by position.
TEST_F(DisplaySectionTest, TheGroupListDrawsColourSquaresByPosition) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  EndKeyLoop();
  auto* list = dynamic_cast<CListColor*>(dialog->GetDlgItem(CDisplaySectionDlg::kGroups));
  ASSERT_NE(list, nullptr);
  list->SetItemColor(0, RGB(255, 0, 0));
  list->SetItemColor(1, RGB(0, 0, 255));
  const auto squareColour = [list](int row) {
    list->Invalidate();
    uitest::PumpMessages();
    CRect rect;
    list->GetItemRect(row, &rect);
    const uitest::WindowPicture picture = uitest::GrabWindow(list->GetSafeHwnd());
    return picture.At(rect.left + 15 + 5, rect.CenterPoint().y);
  };
  EXPECT_EQ(squareColour(0), RGB(255, 0, 0));
  EXPECT_EQ(squareColour(1), RGB(0, 0, 255));
  // The colours stay with the positions when a row goes.
  list->DeleteString(0);
  EXPECT_EQ(squareColour(0), RGB(255, 0, 0));
  // A disabled list draws its text grey.
  list->EnableWindow(FALSE);
  list->Invalidate();
  uitest::PumpMessages();
  const uitest::WindowPicture picture = uitest::GrabWindow(list->GetSafeHwnd());
  CRect row;
  list->GetItemRect(0, &row);
  bool grey = false;
  for (int x = row.left + 40; x < row.right && !grey; ++x)
    for (int y = row.top; y < row.bottom && !grey; ++y) grey = picture.At(x, y) == RGB(128, 128, 128);
  EXPECT_TRUE(grey);
}

}  // namespace

namespace {

TEST_F(DisplaySectionTest, DeletingTheCurrentSectionLeavesTheWindowOnTheSectionsThatRemain) {
  ProbeView* view = OpenSections();
  ASSERT_NE(view, nullptr);
  CDisplaySectionDlg* dialog = OpenDialog(view);
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kEdit);
  EndKeyLoop();
  ASSERT_TRUE(dialog->IsEditMode());
  // The last shown section is the current one when its item is deleted.
  for (int i = 0; i < 4 && dialog->GetCurrent() != 3; ++i) {
    ::PostMessage(dialog->GetSafeHwnd(), WM_KEYDOWN, VK_LEFT, 0);
    uitest::PumpMessages();
  }
  ASSERT_EQ(dialog->GetCurrent(), 3);
  CStatusItem* last = nullptr;
  for (int i = 0; i < FileSet()->GetNumStatusItems(); ++i) {
    CStatusItem* item = FileSet()->GetStatusItemAt(i);
    if (item->GetGroup()->GetGroupType() == 1 && (!last || item->GetBeginSample() > last->GetBeginSample()))
      last = item;
  }
  ASSERT_NE(last, nullptr);
  FileSet()->DeleteStatusItem(last, TRUE);
  uitest::PumpMessages();
  ASSERT_EQ(FileSet()->GetNumShownSections(), 3);
  // Excluding and applying work on the last section that remains.
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kIncludeExclude);
  EXPECT_EQ(dialog->GetCurrent(), 2);
  EXPECT_FALSE(FileSet()->IsShownSectionDisplayed(2));
  EXPECT_TRUE(FileSet()->IsShownSectionDisplayed(1));
  dialog->SendMessage(WM_COMMAND, CDisplaySectionDlg::kApply);
  EXPECT_EQ(Caption(dialog), "LTM Section Editor: Sampleabschnitt 10:00:10.000-10:00:11.996 Excluded[10:00:20]");
}

}  // namespace
