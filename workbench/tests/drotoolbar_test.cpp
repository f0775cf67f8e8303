// The digital read-out tool bar and its two dialogs: the read-outs kept in the profile, their texts from a
// record, the room a docked bar gives and a floating one does not, and the configuration through the UI
// test driver.
#include "workbench/reviewbars/drotoolbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "commons/profile.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/sigrec.h"

namespace {

constexpr UINT kConfigure = 33001;
constexpr const char* kDroToolBarSection = "DROBar";
// A name keeps the brackets in the profile and in the bar. The field of a fresh read-out shows the
// word without them, so the tests compare with two different texts.
constexpr const char* kDroToolBarNone = "<KEINE>";
// Units and types as Commons names them: 1 "uV", 4 "%"; trace type 22 is the body position.
constexpr UINT kDroToolBarMicroVolt = 1;
constexpr UINT kPercent = 4;

// Channels by label, trace type and unit.
struct DroChannel {
  const char* label;
  UINT type;
  UINT unit;
};

// A montage with no recording behind it, where each channel's formula is its label. The labels are
// the literals the tests pass in, so the returned pointers stay valid.
class TestMontage : public CLogicalMontage {
 public:
  explicit TestMontage(std::vector<DroChannel> channels) : m_channels(std::move(channels)) {
    // Reads the member, because the parameter has been moved from by now. Inserting in index order
    // keeps the base class's channel c and m_channels[c] the same channel.
    for (UINT c = 0; c < m_channels.size(); ++c) InsertBaseChannel(c, 128, m_channels[c].type, m_channels[c].unit, 0);
  }
  UINT GetSamplesChannel(UINT) const override { return 4; }
  CRecordingMontage* GetRecordingMontage() override { return nullptr; }
  const CRecordingMontage* GetRecordingMontage() const override { return nullptr; }
  // at() throws on an index outside the table, so a wrong channel number fails the test instead of
  // reading past the end.
  LPCSTR GetLabel(UINT channel) const override { return m_channels.at(channel).label; }
  LPCSTR GetFormula(UINT channel) const override { return GetLabel(channel); }

 private:
  std::vector<DroChannel> m_channels;
};

// A record whose channel c holds first[c] as its sample 0 and 99 after it.
CFmtSigRec DroRecord(const std::vector<float>& first) {
  CFmtSigRec record(static_cast<UINT>(first.size()), 4u);
  // The 99 fills the samples that must not be shown: a bar reading a sample other than the first
  // would write 99.00 and fail the comparison.
  record.SetAll(99.0f);
  for (UINT c = 0; c < first.size(); ++c) record.SetAt(c, 0, first[c]);
  return record;
}

// Make builds the frame and the bar, with the profile written beforehand if names are given. The
// other helpers read back what the bar then holds and shows, from its windows and items instead of
// its internals.
class DROToolBarTest : public workbenchtest::FrameworkUiTest {
 protected:
  void SetUp() override {
    // Empties both lists first, so that nothing left by an earlier test is charged to this one.
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
    m_profile = m_folder / "dro.ini";
  }
  void TearDown() override {
    // The bar goes before the frame that is its parent, and while the temporary folder still
    // exists, because destroying it writes the names to the profile.
    if (m_bar && m_bar->m_hWnd) m_bar->DestroyWindow();
    m_bar.reset();
    // A frame window deletes itself with its window.
    if (m_frame->m_hWnd) {
      m_frame->DestroyWindow();
    } else {
      // Reached by tests that never call Make: without a window nothing else would free the frame.
      delete m_frame;
    }
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "left open: " << caption.GetString();
    FrameworkUiTest::TearDown();
  }

  // A frame whose client area is `width` pixels wide, and the bar in it with the profile's names.
  int Make(int width, const char* names = nullptr, bool floating = false) {
    // Without names no file is written, so the bar starts from a profile that does not exist yet.
    if (names) {
      testsupport::WriteBytes(m_profile, std::string("[") + kDroToolBarSection + "]\r\nReadOutNames=" + names + "\r\n");
    }
    EXPECT_TRUE(m_frame->CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, width, 300),
                                 nullptr, 0));
    // The width must stand before the bar is created, because Create reads the names and drops
    // those that find no room.
    SetClientWidth(width);
    if (floating) m_frame->EnableDocking(CBRS_ALIGN_ANY);
    m_bar = std::make_unique<CDROToolBar>();
    // Gives 1 when the profile could be read and 0 when it could not be opened. The tests check
    // this value, so it is passed on unchanged.
    const int made = m_bar->Create(m_frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE810, kConfigure, m_profile.c_str(),
                                   kDroToolBarSection);
    // Floating comes after Create, so names from the profile are still taken under the limit of a
    // bar that does not float. Tests of the floating limit therefore add their read-outs later.
    if (made && floating) {
      m_bar->EnableDocking(CBRS_ALIGN_ANY);
      m_frame->FloatControlBar(m_bar.get(), CPoint(50, 50));
      EXPECT_TRUE(m_bar->IsFloating());
    }
    uitest::PumpMessages();
    return made;
  }

  // Sizes the frame so that its client area is this wide.
  void SetClientWidth(int width) {
    CRect window;
    CRect client;
    m_frame->GetWindowRect(&window);
    m_frame->GetClientRect(&client);
    // The borders are the difference between window and client width and are added to the wanted
    // width. With a window of 616 and a client area of 600, asking for 400 sets the window to 416.
    m_frame->SetWindowPos(nullptr, 0, 0, width + window.Width() - client.Width(), window.Height(),
                          SWP_NOMOVE | SWP_NOZORDER);
    m_frame->GetClientRect(&client);
    // Checked because the tests count single pixels: a frame that refused the size would make
    // their sums meaningless.
    EXPECT_EQ(client.Width(), width);
  }
  // The read-out fields left to right: the bar's static children.
  std::vector<CWnd*> Fields() const {
    std::vector<CWnd*> fields;
    // The walk follows the order of the sibling windows, not their positions. The identifier test
    // leaves out children that are not plain static texts.
    for (CWnd* child = m_bar->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (child->GetDlgCtrlID() == 0xFFFF) fields.push_back(child);
    }
    return fields;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (CWnd* field : Fields()) {
      CString text;
      field->GetWindowText(text);
      texts.emplace_back(text.GetString());
    }
    return texts;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (UINT i = 0; i < m_bar->GetNumReadOuts(); ++i) names.emplace_back(m_bar->GetReadOutNameAt(i));
    return names;
  }
  // The widest character of the bar's font.
  int Widest() const {
    CDC* dc = m_bar->GetDC();
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    m_bar->ReleaseDC(dc);
    return metrics.tmMaxCharWidth;
  }
  // The width the read-outs' separators take now.
  int Used() const {
    int used = 0;
    for (int i = 0; i < m_bar->GetCount(); ++i) {
      CRect item;
      m_bar->GetItemRect(i, &item);
      // Separators have the identifier 0, while the configuration button carries kConfigure and is
      // left out of the sum.
      if (m_bar->GetItemID(i) == 0) used += item.Width();
    }
    return used;
  }

  // Declared before the other members, so it is destroyed after them and outlives whatever may
  // still use the profile.
  testsupport::TempFolder m_folder{"drotoolbar"};
  std::string m_profile;
  // Belongs to the fixture until its window exists and to the window from then on, hence the raw
  // pointer and the two ways in TearDown.
  CFrameWnd* m_frame = new CFrameWnd;
  std::unique_ptr<CDROToolBar> m_bar;
  // Collects the unit name of each failed precondition from construction on. Reading the list does
  // not clear it, so later checks in a test count the earlier reports too.
  wbtest::AssertCounter m_reports;
};

TEST_F(DROToolBarTest, WithoutNamesTheBarHasOneReadOutBoundToNoChannel) {
  ASSERT_EQ(Make(600), 1);
  EXPECT_EQ(Names(), std::vector<std::string>({kDroToolBarNone}));
  EXPECT_EQ(Texts(), std::vector<std::string>({"KEINE"}));
  // The configuration button stays right of the read-outs and sends the creator's command.
  ASSERT_EQ(m_bar->GetCount(), 2);
  EXPECT_EQ(m_bar->GetItemID(1), kConfigure);
  TestMontage montage({{"Fp1", 1, kDroToolBarMicroVolt}});
  // Even with a montage set the unbound name finds no channel. Update only rewrites the field,
  // which now shows the brackets.
  m_bar->SetMontage(&montage);
  const CFmtSigRec record = DroRecord({1.0f});
  m_bar->Update(&record);
  EXPECT_EQ(Texts(), std::vector<std::string>({kDroToolBarNone}));
  EXPECT_TRUE(m_reports.Units().empty());
}

TEST_F(DROToolBarTest, UpdateShowsTheFirstSampleOfTheChannelOfEachName) {
  ASSERT_EQ(Make(1200, "fp1,F3,Cz,POS"), 1);
  ASSERT_EQ(Names(), std::vector<std::string>({"fp1", "F3", "Cz", "POS"}));
  EXPECT_EQ(Texts(), std::vector<std::string>(4, "KEINE"));
  // Names match without regard to case and the first match wins: "fp1" takes channel 0 with
  // 12.345, not channel 2 with 7. "Cz" has no channel and shows <n/a>. The field keeps the
  // spelling of the name, not that of the label.
  TestMontage montage(
      {{"Fp1", 1, kDroToolBarMicroVolt}, {"F3", 1, 2}, {"FP1", 1, kDroToolBarMicroVolt}, {"POS", 22, kPercent}});
  m_bar->SetMontage(&montage);
  const CFmtSigRec record = DroRecord({12.345f, -0.5f, 7.0f, 2.0f});
  m_bar->Update(&record);
  EXPECT_EQ(Texts(), std::vector<std::string>({"fp1: 12.35 uV", "F3: -0.50 mV", "Cz: <n/a>", "POS: 2.00 %"}));

  // With thresholds the body position shows the names of its intervals.
  m_bar->SetBposArraySize(5);
  const char* positions[] = {"P0", "P1", "P2", "P3", "P4"};
  for (UINT i = 0; i < 5; ++i) {
    m_bar->SetBposNameAt(i, positions[i]);
    // Five names need only four thresholds, here 1, 2, 3 and 4. A value takes the name whose index
    // is the number of thresholds it reaches: 0.5 reaches none and gives P0, 1.0 reaches the first
    // and gives P1, 4.0 reaches all four and gives P4.
    if (i < 4) m_bar->SetBposNominalValAt(i, static_cast<WORD>(i + 1));
  }
  const std::pair<float, const char*> values[] = {{0.5f, "P0"}, {1.0f, "P1"}, {2.5f, "P2"}, {3.5f, "P3"}, {4.0f, "P4"}};
  for (const auto& [value, name] : values) {
    const CFmtSigRec position = DroRecord({0, 0, 0, value});
    m_bar->Update(&position);
    EXPECT_EQ(Texts()[3], std::string("POS: ") + name) << value;
  }
  EXPECT_EQ(m_bar->ConvertDROToText(9.0f), "P4");
  // A value that compares with no threshold has no name.
  EXPECT_EQ(m_bar->ConvertDROToText(std::numeric_limits<float>::quiet_NaN()), "");
  EXPECT_TRUE(m_reports.Units().empty());
}

TEST_F(DROToolBarTest, RenamedAndDisabledReadOuts) {
  ASSERT_EQ(Make(800, "A,B"), 1);
  // Only the renamed field is written again, so its neighbour still shows the text of a fresh
  // read-out. With no montage set the new name has no value to show.
  m_bar->SetReadOutNameAt(1, "C3");
  EXPECT_EQ(Texts(), std::vector<std::string>({"KEINE", "C3: <n/a>"}));
  m_bar->SetReadOutNameAt(0, kDroToolBarNone);
  EXPECT_EQ(Texts()[0], kDroToolBarNone);
  // Index 2 is one past the last of two read-outs: the call is reported and changes no name.
  m_bar->SetReadOutNameAt(2, "X");
  EXPECT_EQ(Names(), std::vector<std::string>({kDroToolBarNone, "C3"}));
  EXPECT_EQ(m_reports.Units(), std::vector<std::string>({"DROToolBar"}));
  m_bar->EnableLabels(FALSE);
  for (CWnd* field : Fields()) EXPECT_FALSE(field->IsWindowEnabled());
  m_bar->EnableLabels(TRUE);
  for (CWnd* field : Fields()) EXPECT_TRUE(field->IsWindowEnabled());
  // Update before a montage is set is reported and changes nothing.
  const CFmtSigRec record = DroRecord({1.0f});
  m_bar->Update(&record);
  EXPECT_EQ(m_reports.Units().size(), 2u);
}

TEST_F(DROToolBarTest, ReadOutsNeedRoomForTheirNames) {
  // Both channel names agree with (letters + 4) * character width + 4: (5 + 4) * 8 + 4 = 76 and (6
  // + 4) * 10 + 4 = 104. The unbound and the empty name do not follow that sum, which would give
  // 92 and 36 instead of 48 and 44.
  EXPECT_EQ(CDROToolBar::GetNeededWidth("ABCDE", 8), 76);
  EXPECT_EQ(CDROToolBar::GetNeededWidth(kDroToolBarNone, 8), 48);
  EXPECT_EQ(CDROToolBar::GetNeededWidth("", 8), 44);
  EXPECT_EQ(CDROToolBar::GetNeededWidth("Fp1-F3", 10), 104);
}

// A docked bar takes a read-out while the fields present and the new one fit into the parent's client
// width less 10 pixels.
TEST_F(DROToolBarTest, ADockedBarTakesReadOutsWhileTheyFit) {
  ASSERT_EQ(Make(400), 1);
  const int needed = CDROToolBar::GetNeededWidth("ABCDE", Widest());
  const int used = Used();
  // A sum of 0 would mean that no separator was found, and the widths computed from it would test
  // nothing.
  ASSERT_GT(used, 0);
  // Exactly room: the read-out is added.
  SetClientWidth(used + needed + 10);
  m_bar->AddReadOut("ABCDE");
  EXPECT_EQ(Names(), std::vector<std::string>({kDroToolBarNone, "ABCDE"}));
  ASSERT_EQ(Fields().size(), 2u);
  CRect field;
  Fields()[1]->GetWindowRect(&field);
  EXPECT_EQ(field.Width(), needed);
  // One pixel less than the next one needs: nothing changes, nothing is reported.
  const int usedNow = Used();
  // The used width is measured again because the added read-out has enlarged it. If 126 were used
  // and 76 needed, the client area would be 211, leaving 201 where 202 are required.
  SetClientWidth(usedNow + needed + 10 - 1);
  m_bar->AddReadOut("FGHIJ");
  EXPECT_EQ(Names(), std::vector<std::string>({kDroToolBarNone, "ABCDE"}));
  EXPECT_EQ(Fields().size(), 2u);
  EXPECT_TRUE(m_reports.Units().empty());
}

// In a dock bar the room is the dock bar's width, and each new field shows at once: the frame lays the
// grown bar out again.
TEST_F(DROToolBarTest, ABarInADockBarGrowsWithItsReadOuts) {
  // The bar is made floating although the test wants it docked, because Make enables docking on
  // frame and bar only then, and DockControlBar needs it.
  ASSERT_EQ(Make(900, nullptr, true), 1);
  m_frame->DockControlBar(m_bar.get());
  uitest::PumpMessages();
  ASSERT_FALSE(m_bar->IsFloating());
  m_bar->AddReadOut("Fp1");
  m_bar->AddReadOut("C3");
  CRect bar;
  m_bar->GetWindowRect(&bar);
  ASSERT_EQ(Fields().size(), 3u);
  CRect last;
  Fields()[2]->GetWindowRect(&last);
  EXPECT_LE(last.right, bar.right);
  CRect button;
  m_bar->GetItemRect(3, &button);
  // Item 3 is the button behind three separators. Its rectangle is relative to the bar while the
  // field's is in screen coordinates, so the bar's left edge is subtracted.
  EXPECT_GE(button.left, last.right - bar.left);
  const int widest = Widest();
  // Three read-outs and twenty more would make 23. Staying below that shows that some were
  // refused, and the two width checks show that the refusals began neither too late nor too early.
  for (int i = 0; i < 20; ++i) m_bar->AddReadOut("Kanal");
  EXPECT_LT(m_bar->GetNumReadOuts(), 23u);
  EXPECT_LE(Used(), 900 - 10);
  EXPECT_GT(Used() + CDROToolBar::GetNeededWidth("Kanal", widest), 900 - 10);
}

TEST_F(DROToolBarTest, NamesThatNoLongerFitAreDropped) {
  ASSERT_EQ(Make(300, "Alpha1,Alpha2,Alpha3,Alpha4,Alpha5,Alpha6"), 1);
  const int widest = Widest();
  // An upper bound that counts one pixel more than the needed width for each read-out. With a
  // needed width of 84 it gives 290 / 85, so 3 names.
  const size_t fit = static_cast<size_t>((300 - 10) / (CDROToolBar::GetNeededWidth("Alpha1", widest) + 1));
  // If all six names fitted, nothing would be dropped and the test would prove nothing.
  ASSERT_LT(fit, 6u);
  EXPECT_LE(Names().size(), fit);
  EXPECT_GE(Names().size(), 1u);
  EXPECT_EQ(Fields().size(), Names().size());
}

TEST_F(DROToolBarTest, AFloatingBarTakesUpToSixtyThreeReadOuts) {
  ASSERT_EQ(Make(200, nullptr, true), 1);
  // The frame is only 200 pixels wide, so growth here and below shows that a floating bar is not
  // held to its parent's width. Added read-outs start unbound.
  m_bar->SetNumReadOuts(3);
  EXPECT_EQ(Names(), std::vector<std::string>(3, kDroToolBarNone));
  EXPECT_EQ(Texts(), std::vector<std::string>(3, "KEINE"));
  // The floating frame holds the whole bar.
  CRect bar;
  CRect frame;
  m_bar->GetWindowRect(&bar);
  m_bar->GetParentFrame()->GetWindowRect(&frame);
  EXPECT_GE(frame.Width(), bar.Width());
  EXPECT_GT(bar.Width(), 3 * CDROToolBar::GetNeededWidth(kDroToolBarNone, Widest()));
  // From 3 read-outs the bar accepts 60 of the 67 wanted and reports each of the other 7. The 63
  // separators and the button make the 64 items.
  m_bar->SetNumReadOuts(70);
  EXPECT_EQ(m_bar->GetNumReadOuts(), 63u);
  EXPECT_EQ(m_bar->GetCount(), 64);
  EXPECT_EQ(Fields().size(), 63u);
  EXPECT_EQ(m_reports.Units(), std::vector<std::string>(7, "DROToolBar"));
  m_bar->Reset();
  EXPECT_EQ(m_bar->GetNumReadOuts(), 0u);
  EXPECT_EQ(m_bar->GetCount(), 1);
  EXPECT_TRUE(Fields().empty());
}

// The profile is read within the bar's room: of a list longer than the bar can show only the first 63 names
// are taken, and a name longer than any label is cut.
TEST(DROToolBarNames, AProfileGivesNoMoreNamesThanTheBarHolds) {
  std::string list;
  // The overlong name sits at index 2, in the middle of the list, so that the names after it also
  // show that cutting it shifts nothing.
  for (int i = 0; i < 200; ++i) list += (i ? "," : "") + (i == 2 ? std::string(5000, 'L') : "N" + std::to_string(i));
  // The 64 extra characters hold the section line, the key and the line ends, 25 in all.
  CProfile profile(static_cast<UINT>(list.size()) + 64);
  profile.SetContents(("[DROBar]\r\nReadOutNames=" + list + "\r\n").c_str());
  CStringArray names;
  CDROToolBar::ReadNames(profile, kDroToolBarSection, names);
  ASSERT_EQ(names.GetSize(), CDROToolBar::kMaxButtons - 1);
  EXPECT_STREQ(names[0], "N0");
  EXPECT_EQ(names[2], CString(std::string(CDROToolBar::kMaxNameLength, 'L')));
  EXPECT_STREQ(names[62], "N62");
}

TEST_F(DROToolBarTest, DestroyingTheBarKeepsTheNamesInTheProfile) {
  ASSERT_EQ(Make(800, "Fp1"), 1);
  m_bar->AddReadOut("C3");
  m_bar->AddReadOut(kDroToolBarNone);
  // The names are written while the window is destroyed, so the profile can be read only after
  // this call. The unbound read-out is kept as well, which preserves the positions.
  m_bar->DestroyWindow();
  CFileProfile profile;
  ASSERT_EQ(profile.Open(m_profile.c_str(), 1), 1);
  CString names;
  EXPECT_EQ(profile.Read(kDroToolBarSection, "ReadOutNames", names), 1);
  EXPECT_EQ(names, "Fp1,C3,<KEINE>");
  profile.Close();
}

TEST_F(DROToolBarTest, AProfileThatCannotBeOpenedLeavesTheBarWithoutReadOuts) {
  // The folder "fehlt" does not exist, so the file can be neither read nor created.
  m_profile = m_folder / "fehlt/dro.ini";
  EXPECT_EQ(Make(800), 0);
  EXPECT_EQ(m_bar->GetNumReadOuts(), 0u);
  // Destroying normally writes the names. Here it must leave no file behind.
  m_bar->DestroyWindow();
  EXPECT_FALSE(testsupport::Exists(m_profile));
}

// ---------------------------------------------------------------------------------------------------------
// The dialogs

constexpr int kLines = 22030;
constexpr int kDroToolBarEdit = 22031;
// Both dialogs use this identifier: in the configuration it is the number of read-outs, in the
// single dialog the channel.
constexpr int kChoice = 22032;
constexpr int kNumber = 22033;
constexpr int kDroToolBarHelp = 22035;

TEST_F(DROToolBarTest, TheConfigurationEditsCountAndChannels) {
  ASSERT_EQ(Make(1200, "Fp1,<KEINE>"), 1);
  TestMontage montage(
      {{"Fp1", 1, kDroToolBarMicroVolt}, {"F3", 1, kDroToolBarMicroVolt}, {"C3", 1, kDroToolBarMicroVolt}});
  m_bar->SetMontage(&montage);
  bool edited = false;
  // The handler is registered before DoModal, which does not return until the dialog is closed
  // from inside it.
  uitest::OnDialog(CDROToolBarDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Digitale Anzeigen Konfigurieren");
    EXPECT_EQ(d.Items(kChoice), std::vector<CString>({"1", "2", "3", "4", "5"}));
    // Selections count from 0, so index 1 stands for two read-outs and index 3 below for four.
    EXPECT_EQ(d.Selection(kChoice), 1);
    EXPECT_EQ(d.Items(kLines), std::vector<CString>({"1:Fp1", "2:<KEINE>"}));
    d.Select(kChoice, 3);
    EXPECT_EQ(d.Items(kLines), std::vector<CString>({"1:Fp1", "2:<KEINE>", "3:<KEINE>", "4:<KEINE>"}));
    // Without a selected line "Editieren..." does nothing.
    d.Click(kDroToolBarEdit);
    // Registered only after the click without a selection. Had that click opened the dialog, no
    // handler would have been waiting for it.
    uitest::OnDialog(CDROEditSingleDlg::IDD, [&](uitest::DialogDriver& single) {
      edited = true;
      // The dialog numbers the read-outs from 1, so the line at index 1 is number 2.
      EXPECT_EQ(single.Text(kNumber), "Anzeige 2:");
      EXPECT_EQ(single.Items(kChoice), std::vector<CString>({"<KEINE>", "Fp1", "F3", "C3"}));
      EXPECT_EQ(single.Selection(kChoice), 0);
      single.Select(kChoice, 2);
      single.Click(IDOK);
    });
    d.Select(kLines, 1);
    d.Click(kDroToolBarEdit);
    EXPECT_EQ(d.Items(kLines), std::vector<CString>({"1:Fp1", "2:F3", "3:<KEINE>", "4:<KEINE>"}));
    EXPECT_EQ(d.Selection(kLines), 1);
    // A double click on a line edits it too; Cancel there changes nothing.
    uitest::OnDialog(CDROEditSingleDlg::IDD, [](uitest::DialogDriver& single) {
      EXPECT_EQ(single.Text(kNumber), "Anzeige 4:");
      EXPECT_EQ(single.Selection(kChoice), 0);
      single.Click(IDCANCEL);
    });
    d.Select(kLines, 3);
    CWnd* dialog = CWnd::FromHandle(d.Handle());
    // Sends the dialog the notification a list box sends its parent on a double click, instead of
    // moving the mouse.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(kLines, LBN_DBLCLK), reinterpret_cast<LPARAM>(dialog->GetDlgItem(kLines)->m_hWnd));
    EXPECT_EQ(d.Items(kLines)[3], "4:<KEINE>");
    // Index 2 means three read-outs: the fourth line goes, and the channel chosen for the second
    // stays.
    d.Select(kChoice, 2);
    EXPECT_EQ(d.Items(kLines).size(), 3u);
    d.Click(IDOK);
  });
  CDROToolBarDlg dialog(m_bar.get(), m_frame);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The checks in the inner handler count only if it ran, which this flag proves.
  EXPECT_TRUE(edited);
  EXPECT_EQ(Names(), std::vector<std::string>({"Fp1", "F3", kDroToolBarNone}));
  // Although a montage is set, the fields show the text of fresh read-outs until the next Update.
  EXPECT_EQ(Texts(), std::vector<std::string>(3, "KEINE"));
}

TEST_F(DROToolBarTest, OkWithoutACountKeepsTheReadOuts) {
  ASSERT_EQ(Make(1400, "A,B,C,D,E,F"), 1);
  ASSERT_EQ(m_bar->GetNumReadOuts(), 6u);
  uitest::OnDialog(CDROToolBarDlg::IDD, [](uitest::DialogDriver& d) {
    // The choice offers 1 to 5, so six read-outs select nothing. OK must not take the -1 for a
    // count, or the names would be lost.
    EXPECT_EQ(d.Selection(kChoice), -1);
    EXPECT_EQ(d.Items(kLines).size(), 6u);
    d.Click(IDOK);
  });
  CDROToolBarDlg dialog(m_bar.get(), m_frame);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Names(), std::vector<std::string>({"A", "B", "C", "D", "E", "F"}));
}

TEST_F(DROToolBarTest, TheSingleDialogSelectsOrInsertsTheCurrentName) {
  TestMontage montage({{"Fp1", 1, kDroToolBarMicroVolt}, {"F3", 1, kDroToolBarMicroVolt}});
  struct Case {
    const char* current;
    std::vector<CString> items;
    int selected;
  };
  // A current name selects the first label that begins with it, whatever the case: "fp" finds Fp1.
  // "Cz" matches none and is inserted behind <KEINE>. The empty name selects the first channel,
  // not <KEINE>.
  const Case cases[] = {
      {"fp", {"<KEINE>", "Fp1", "F3"}, 1},
      {"f3", {"<KEINE>", "Fp1", "F3"}, 2},
      {"Cz", {"<KEINE>", "Cz", "Fp1", "F3"}, 1},
      {kDroToolBarNone, {"<KEINE>", "Fp1", "F3"}, 0},
      {"", {"<KEINE>", "Fp1", "F3"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    uitest::OnDialog(CDROEditSingleDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), "Zuordung Anzeige <-> Kanal \xE4ndern");
      EXPECT_EQ(d.Text(kNumber), "Anzeige 7:");
      EXPECT_EQ(d.Items(kChoice), c.items);
      EXPECT_EQ(d.Selection(kChoice), c.selected);
      d.Click(IDOK);
    });
    CDROEditSingleDlg single(7, c.current, &montage, nullptr);
    EXPECT_EQ(single.DoModal(), IDOK);
    // The dialog returns the text of the selected line, so an abbreviated name comes back
    // complete: "fp" becomes "Fp1".
    EXPECT_EQ(CString(single.GetLabel()), c.items[static_cast<size_t>(c.selected)]);
  }
}

TEST_F(DROToolBarTest, HelpOfBothDialogs) {
  ASSERT_EQ(Make(800), 1);
  const std::vector<ULONG_PTR> configuration = workbenchtest::HelpContextsOf("WORKBENCH_IDD_DRODLG", 4901, [&] {
    uitest::OnDialog(CDROToolBarDlg::IDD, [](uitest::DialogDriver& d) {
      d.Click(kDroToolBarHelp);
      // Help leaves the dialog open, so it has to be cancelled for DoModal to return.
      d.Click(IDCANCEL);
    });
    CDROToolBarDlg dialog(m_bar.get(), m_frame);
    dialog.DoModal();
  });
  EXPECT_EQ(configuration, std::vector<ULONG_PTR>({4901}));
  const std::vector<ULONG_PTR> single = workbenchtest::HelpContextsOf("WORKBENCH_IDD_DROEDITSINGLE", 4902, [&] {
    uitest::OnDialog(CDROEditSingleDlg::IDD, [](uitest::DialogDriver& d) {
      d.Click(kDroToolBarHelp);
      d.Click(IDCANCEL);
    });
    // Without a montage there are no channels to offer, and the dialog must still open and answer
    // Help.
    CDROEditSingleDlg dialog(1, kDroToolBarNone, nullptr, m_frame);
    dialog.DoModal();
  });
  EXPECT_EQ(single, std::vector<ULONG_PTR>({4902}));
}

}  // namespace
