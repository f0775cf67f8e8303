// "Zeitskalen" through the UI test driver: the lists it builds and shows, the switch between the kinds, the
// entries it refuses, deleting and the defaults, what OK and Cancel hand back, and the static conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "frameworktest.h"
#include "platform/ui/sysmetrics.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/filelock.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/display/timescaledlg.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/editstrdlg.h"

namespace {

using TimeScaleTexts = std::vector<CString>;
// Runs the time scale dialog modally under scripts and checks what it shows and what its getters
// return afterwards. A script is queued before DoModal and runs inside it; likewise, answers to
// nested dialogs and message boxes must be queued before the click that opens them, since that
// click returns only when they are closed. Texts of message boxes are then taken out again,
// because TearDown fails on leftover boxes, unexpected dialogs and a number of assertion reports
// other than the one announced. The last test starts copies of a helper program instead.
constexpr int kTimeScaleEntryValue = 21681;  // the entry dialog's edit field
// Must agree with the value written to Screen.ini below; the expected speeds and page lengths rest
// on it.
constexpr float kPixelsPerMm = 4.0f;

class TimeScale : public workbenchtest::FrameworkUiTest {
 protected:
  // The file is written once for the suite, before a test asks for the pixel density, since a
  // value already read would not follow a later change.
  static void SetUpTestSuite() {
    FrameworkUiTest::SetUpTestSuite();
    // The screen's pixels per millimetre come from the template folder's Screen.ini, read once.
    std::ofstream(workbenchtest::TestUserRoot::Get().Templates() + "Screen.ini")
        << "[Version]\r\nMajor=1\r\nMinor=0\r\n[Screen info]\r\nLogical Pixel in X=4\r\nLogical Pixel in Y=4\r\n";
  }
  void SetUp() override {
    // Stops the test at once if the density was read before the file existed, instead of letting
    // many conversions fail with odd numbers.
    ASSERT_FLOAT_EQ(KvtGetLogPixelsX(), kPixelsPerMm);
    // Discards boxes left by an earlier test, so that the counts here start at zero.
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "a message box the test did not look at";
    // A test that provokes assertions sets m_expectedReports to their total; otherwise one report
    // is enough to fail it.
    EXPECT_EQ(m_reports.Sources().size(), m_expectedReports);
    // Undoes the screen width that the test of added values sets, so it cannot change the limits
    // in later tests.
    platform::ui::ResetSystemMetrics();
    FrameworkUiTest::TearDown();
  }

  // A dialog over the lists: 256 Hz, 1,000 pixels, at most 100 samples per record, minimum 12 mm/s and at
  // most 100 s per page unless set otherwise.
  struct Setup {
    // Non-zero opens the dialog on the mm/s list, 0 on the seconds per page.
    int mmSecond = 1;
    std::vector<WORD> mmSeconds;
    std::vector<WORD> secondsPage;
    int currentMmSecond = 30;
    int currentSecondsPage = 10;
    UINT maxSamples = 100;
    UINT frequency = 256;
    int minMmSecond = 12;
    int maxSecondsPage = 100;
  };
  struct Outcome {
    INT_PTR result;
    int mmSecond;
    UINT chosenMmSecond, chosenSecondsPage, samples;
    std::vector<WORD> mmSeconds, secondsPage;
  };
  // Builds the dialog from the setup, runs the script in it and collects the getters' values after
  // it has closed, whether by OK or Cancel.
  Outcome Run(const Setup& s, const uitest::DialogScript& script) {
    CWordArray mm, sp;
    for (WORD v : s.mmSeconds) mm.Add(v);
    for (WORD v : s.secondsPage) sp.Add(v);
    CTimeScaleDlg dlg(s.maxSamples, s.frequency, 1000, s.mmSecond, mm, sp, s.currentMmSecond, s.currentSecondsPage,
                      s.minMmSecond, s.maxSecondsPage);
    // Without this check, a script that never ran would skip its expectations unnoticed.
    bool ran = false;
    uitest::OnDialog(CTimeScaleDlg::IDD, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    Outcome o{};
    o.result = dlg.DoModal();
    EXPECT_TRUE(ran);
    o.mmSecond = dlg.GetTimeScaleMmSec();
    o.chosenMmSecond = dlg.GetNumMMSeconds();
    o.chosenSecondsPage = dlg.GetNumSecondsPage();
    o.samples = dlg.GetNewSamplesRecord();
    CWordArray outMm, outSp;
    dlg.GetMMSecondArray(outMm);
    dlg.GetSecondsPageArray(outSp);
    for (INT_PTR i = 0; i < outMm.GetSize(); ++i) o.mmSeconds.push_back(outMm[i]);
    for (INT_PTR i = 0; i < outSp.GetSize(); ++i) o.secondsPage.push_back(outSp[i]);
    // The caller's arrays stay as they were whatever the dialog did.
    EXPECT_EQ(mm.GetSize(), static_cast<INT_PTR>(s.mmSeconds.size()));
    EXPECT_EQ(sp.GetSize(), static_cast<INT_PTR>(s.secondsPage.size()));
    return o;
  }

  workbenchtest::ReportedAssertions m_reports;
  size_t m_expectedReports = 0;
};

// The list's lines with the selected one marked by "*".
TimeScaleTexts TimeScaleShown(const uitest::DialogDriver& d) {
  TimeScaleTexts lines = d.Items(IDC_TIMESCALE_LIST);
  const int selected = d.Selection(IDC_TIMESCALE_LIST);
  // The check covers an empty selection, which the list box reports as a negative index.
  if (selected >= 0 && selected < static_cast<int>(lines.size())) lines[selected] += "*";
  return lines;
}

// Types the texts one after the other into the entry dialog that "Hin&zufügen..." opens again after each
// refusal, answering each message with OK; the entry after the last text is cancelled when `cancelLast`.
std::vector<std::string> Add(uitest::DialogDriver& d, const std::vector<const char*>& texts, bool cancelLast) {
  for (const char* text : texts) {
    // The pointer is captured by value because the script runs only after the loop has ended; the
    // texts themselves are literals and stay valid.
    uitest::OnDialog(CEditStrDlg::IDD, [text](uitest::DialogDriver& entry) {
      entry.SetText(kTimeScaleEntryValue, text);
      entry.Click(IDOK);
    });
  }
  if (cancelLast) uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& entry) { entry.Click(IDCANCEL); });
  // Every text but an accepted last one is refused with a message.
  for (size_t i = cancelLast ? 0 : 1; i < texts.size(); ++i) uitest::AnswerMessageBox(IDOK);
  // The one click works through the whole queue. With seven texts and cancelLast false, seven
  // entry scripts and six answers are waiting; with one text and cancelLast true, two scripts and
  // one answer.
  d.Click(IDC_TIMESCALE_ADD);
  return uitest::TakeMessageBoxTexts();
}

TEST_F(TimeScale, EmptyListsTakeTheDefaultsWithinTheLimits) {
  Setup s;
  // 0 matches no entry, so the first one is expected to be selected.
  s.currentMmSecond = 0;
  TimeScaleTexts mm, sp;
  Outcome o = Run(s, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.CheckState(IDC_TIMESCALE_MMSEC), BST_CHECKED);
    mm = TimeScaleShown(d);
    d.Click(IDC_TIMESCALE_SECPAGE);
    sp = d.Items(IDC_TIMESCALE_LIST);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(o.result, IDCANCEL);
  EXPECT_EQ(mm, (TimeScaleTexts{"15 mm/s*", "20 mm/s", "30 mm/s", "40 mm/s", "50 mm/s", "100 mm/s"}));
  EXPECT_EQ(sp, (TimeScaleTexts{"5 s/Seite", "10 s/Seite", "15 s/Seite", "18 s/Seite", "20 s/Seite", "30 s/Seite",
                       "60 s/Seite", "90 s/Seite"}));
  // The getters return the lists the dialog built even after Cancel; it is the caller's arrays
  // that stay empty.
  EXPECT_EQ(o.mmSeconds, (std::vector<WORD>{15, 20, 30, 40, 50, 100}));
  EXPECT_EQ(o.secondsPage, (std::vector<WORD>{5, 10, 15, 18, 20, 30, 60, 90}));
}

TEST_F(TimeScale, GivenListsLoseZerosAndOutOfRangeValuesAndShowSorted) {
  Setup s;
  // With a minimum of 12, the 0 and the 11 drop out while 12 itself stays, which leaves 12, 25, 60
  // and 300.
  s.mmSeconds = {60, 0, 11, 25, 12, 300};
  // The limit of 100 is inclusive, so only 120 and 0 go. The three values left are shown as they
  // are, without being filled up from the defaults.
  s.secondsPage = {120, 7, 0, 3, 100};
  s.currentMmSecond = 30;  // not listed: entry 0
  TimeScaleTexts mm, sp;
  Run(s, [&](uitest::DialogDriver& d) {
    mm = TimeScaleShown(d);
    d.Click(IDC_TIMESCALE_SECPAGE);
    sp = d.Items(IDC_TIMESCALE_LIST);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(mm, (TimeScaleTexts{"12 mm/s*", "25 mm/s", "60 mm/s", "300 mm/s"}));
  EXPECT_EQ(sp, (TimeScaleTexts{"3 s/Seite", "7 s/Seite", "100 s/Seite"}));
}

TEST_F(TimeScale, OpensOnTheCurrentValueAndSwitchesToTheEquivalent) {
  Setup s;
  s.mmSecond = 0;
  s.currentSecondsPage = 10;
  TimeScaleTexts before, after;
  Outcome o = Run(s, [&](uitest::DialogDriver& d) {
    before = TimeScaleShown(d);
    d.Click(IDC_TIMESCALE_SECPAGE);  // the kind already active: nothing happens
    EXPECT_EQ(TimeScaleShown(d), before);
    // 1,000 pixels at 4 per millimetre over 10 s: 25 mm/s, so the first entry not below it.
    d.Click(IDC_TIMESCALE_MMSEC);
    after = TimeScaleShown(d);
    d.Click(IDOK);
  });
  EXPECT_EQ(before[1], CString("10 s/Seite*"));
  EXPECT_EQ(after, (TimeScaleTexts{"15 mm/s", "20 mm/s", "30 mm/s*", "40 mm/s", "50 mm/s", "100 mm/s"}));
  EXPECT_EQ(o.result, IDOK);
  EXPECT_EQ(o.mmSecond, 1);
  EXPECT_EQ(o.chosenMmSecond, 30u);
  // The page length keeps its own value: the 250 mm wide page at 30 mm/s would last about 8.3 s,
  // but 10 is still returned.
  EXPECT_EQ(o.chosenSecondsPage, 10u);
}

TEST_F(TimeScale, ConfirmingAPageLengthGivesEvenSamplesPerRecordWithinTheMaximum) {
  const struct {
    UINT frequency, maxSamples, samples;
  } cases[] = {
      {256, 100, 24},  // 1000 / (4 * 10) = 25, down to even
      {256, 20, 20},   // capped at the maximum
      {50, 1000, 100}, // below 64 Hz the divisor F / 64 counts as 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    Setup s;
    // The samples follow from the page length: pixels divided by the divisor times the seconds.
    // For 256 Hz the divisor is 256 / 64 = 4; for 50 Hz the whole-number division gives 0, so 1 is
    // used and 1000 / 10 = 100.
    s.mmSecond = 0;
    s.frequency = c.frequency;
    s.maxSamples = c.maxSamples;
    Outcome o = Run(s, [](uitest::DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(o.result, IDOK);
    EXPECT_EQ(o.mmSecond, 0);
    EXPECT_EQ(o.chosenSecondsPage, 10u);
    EXPECT_EQ(o.samples, c.samples);
  }
  // A double click confirms and ends the dialog as OK does.
  Setup s;
  s.mmSecond = 0;
  Outcome o = Run(s, [](uitest::DialogDriver& d) {
    d.Select(IDC_TIMESCALE_LIST, 5);  // 30 s/Seite
    CWnd* list = CWnd::FromHandle(d.Handle())->GetDlgItem(IDC_TIMESCALE_LIST);
    // The list is asked for the line's rectangle, so the click hits entry 5 whatever the font
    // height.
    RECT item{};
    list->SendMessage(LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&item));
    // This ends the dialog, so the script must not touch the driver afterwards.
    uitest::DoubleClick(list->GetSafeHwnd(), POINT{item.left + 5, (item.top + item.bottom) / 2});
  });
  EXPECT_EQ(o.result, IDOK);
  EXPECT_EQ(o.chosenSecondsPage, 30u);
  EXPECT_EQ(o.samples, 8u);  // 1000 / (4 * 30) = 8
}

TEST_F(TimeScale, AddingRefusesWhatIsNotAWholeNumberInRange) {
  // The upper limit for mm/s follows from the screen width: 1280 pixels at 4 per millimetre give
  // the 320 in the messages below.
  platform::ui::SetSystemMetric(SM_CXFULLSCREEN, 1280);
  Setup s;
  TimeScaleTexts afterExisting, afterNew;
  Outcome o = Run(s, [&](uitest::DialogDriver& d) {
    // A value already listed is accepted without a message; it is selected and not added a second
    // time.
    EXPECT_TRUE(Add(d, {"30"}, false).empty());
    afterExisting = TimeScaleShown(d);
    // The first six texts are refused in turn and 35 is taken. "abc" gets the message for numbers
    // not above 0, not the one for fractions.
    EXPECT_EQ(Add(d, {"2.5", "0", "-3", "abc", "400", "11", "35"}, false),
              (std::vector<std::string>{"Wert muss ganze Zahl sein.", "Eingegebene Zahl muss > 0 .",
                                        "Eingegebene Zahl muss > 0 .", "Eingegebene Zahl muss > 0 .",
                                        "Bitte geben Sie einen Wert >= 12 und <= 320 mm/s ein.",
                                        "Bitte geben Sie einen Wert >= 12 und <= 320 mm/s ein."}));
    afterNew = TimeScaleShown(d);
    d.Click(IDC_TIMESCALE_SECPAGE);
    // 120 exceeds the 100 s allowed, so the entry dialog opens again and is then cancelled.
    EXPECT_EQ(Add(d, {"120"}, true),
              (std::vector<std::string>{"Bitte geben Sie einen Wert <= 100 Sekunden pro Seite ein."}));
    // A second opening, only to check that caption and label name the seconds per page for this
    // kind.
    uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& entry) {
      EXPECT_EQ(entry.Caption(), CString("Anzahl Sekunden pro Seite"));
      EXPECT_EQ(entry.Text(21680), CString("Anzahl Sekunden pro Seite eingeben:"));
      entry.Click(IDCANCEL);
    });
    d.Click(IDC_TIMESCALE_ADD);
    d.Click(IDOK);
  });
  EXPECT_EQ(afterExisting, (TimeScaleTexts{"15 mm/s", "20 mm/s", "30 mm/s*", "40 mm/s", "50 mm/s", "100 mm/s"}));
  EXPECT_EQ(afterNew, (TimeScaleTexts{"15 mm/s", "20 mm/s", "30 mm/s", "35 mm/s*", "40 mm/s", "50 mm/s", "100 mm/s"}));
  EXPECT_EQ(o.mmSeconds, (std::vector<WORD>{15, 20, 30, 35, 40, 50, 100}));
}

TEST_F(TimeScale, DeletingKeepsFourEntriesAndAsksFirst) {
  Setup s;
  // Five entries allow exactly one deletion before the minimum of four is reached.
  s.mmSeconds = {15, 20, 30, 40, 50};
  TimeScaleTexts afterDelete, afterDefault;
  Outcome o = Run(s, [&](uitest::DialogDriver& d) {
    d.Select(IDC_TIMESCALE_LIST, 1);
    // Cancelling the question must leave all five entries.
    uitest::AnswerMessageBox(IDCANCEL);
    d.Click(IDC_TIMESCALE_DELETE);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{"Wollen Sie wirklich l\xF6schen?"}));
    EXPECT_EQ(d.Items(IDC_TIMESCALE_LIST).size(), 5u);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_TIMESCALE_DELETE);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{"Wollen Sie wirklich l\xF6schen?"}));
    // The selection stays at its position, so 30 moves up into the place of the deleted 20.
    afterDelete = TimeScaleShown(d);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    // This answers the refusal itself: with four entries left, the question is not asked, as the
    // single text below shows.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_TIMESCALE_DELETE);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(),
              (std::vector<std::string>{
                  "Zeitskala kann nicht gel\xF6scht werden. Es m\xFCssen mind. 4 Zeitskalen sein."}));
    EXPECT_EQ(d.Items(IDC_TIMESCALE_LIST).size(), 4u);
    // The defaults bring 20 and 100 back, and the selection follows the value 30 from the second
    // to the third line.
    d.Click(IDC_TIMESCALE_DEFAULT);
    afterDefault = TimeScaleShown(d);
    d.Click(IDOK);
  });
  EXPECT_EQ(afterDelete, (TimeScaleTexts{"15 mm/s", "30 mm/s*", "40 mm/s", "50 mm/s"}));
  EXPECT_EQ(afterDefault, (TimeScaleTexts{"15 mm/s", "20 mm/s", "30 mm/s*", "40 mm/s", "50 mm/s", "100 mm/s"}));
  EXPECT_EQ(o.mmSeconds, (std::vector<WORD>{15, 20, 30, 40, 50, 100}));
}

TEST_F(TimeScale, CancelAndTheCloseMessageHandNothingBack) {
  // 0 leaves by the Cancel button, 1 by the message that closes the dialog from outside.
  for (int how : {0, 1}) {
    SCOPED_TRACE(how);
    Setup s;
    s.mmSeconds = {15, 20, 30, 40, 50};
    CWordArray mm, sp;
    for (WORD v : s.mmSeconds) mm.Add(v);
    CTimeScaleDlg dlg(100, 256, 1000, 1, mm, sp, 30, 10, 12, 100);
    uitest::OnDialog(CTimeScaleDlg::IDD, [&](uitest::DialogDriver& d) {
      uitest::AnswerMessageBox(IDOK);
      // Deletes the selected 30, so the check of mm[2] below would notice a dialog working on the
      // caller's array.
      d.Click(IDC_TIMESCALE_DELETE);
      // Takes the question off the record; left there, it would fail TearDown.
      uitest::TakeMessageBoxTexts();
      d.Click(IDC_TIMESCALE_SECPAGE);
      if (how == 0)
        d.Click(IDCANCEL);
      else
        ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(mm.GetSize(), 5);
    EXPECT_EQ(mm[2], 30);
    EXPECT_EQ(sp.GetSize(), 0);
    // The samples per record are only worked out on confirming, so they are still 0 here.
    EXPECT_EQ(dlg.GetNewSamplesRecord(), 0u);
  }
}

TEST_F(TimeScale, StaticConversions) {
  // v = p * n / m; at 4 pixels per millimetre v / k of 30 and 29.
  EXPECT_FLOAT_EQ(CTimeScaleDlg::GetScreenMMSecond(2, 4, 240.0f), 32.0f);
  // 2 * 232 / 4 = 116 pixels per second, or 29 mm/s, goes up to 30. With 240 it is exactly 30, and
  // that does not stay but becomes 32.
  EXPECT_FLOAT_EQ(CTimeScaleDlg::GetScreenMMSecond(2, 4, 232.0f), 30.0f);
  // The page length uses the unrounded 30 and not 32: 1200 pixels are 300 mm, which gives 10 s.
  EXPECT_FLOAT_EQ(CTimeScaleDlg::GetScreenSecondPage(2, 4, 240.0f, 1200), (1200.0f / 4) / 30.0f);
  EXPECT_TRUE(m_reports.Sources().empty());
  // An odd page is reported and the call goes on; with v of 0 the result is 0.
  EXPECT_FLOAT_EQ(CTimeScaleDlg::GetScreenSecondPage(3, 4, 240.0f, 1200), (1200.0f / 4) / 45.0f);
  EXPECT_FLOAT_EQ(CTimeScaleDlg::GetScreenSecondPage(0, 4, 240.0f, 1200), 0.0f);
  EXPECT_EQ(m_reports.Sources(), (std::vector<std::string>{"TIMESCDLG", "TIMESCDLG"}));
  // An odd maximum samples per record is reported too, and the dialog still works.
  CWordArray mm, sp;
  CTimeScaleDlg odd(99, 256, 1000, 0, mm, sp, 0, 10, 12, 100);
  // The third report comes from the constructor alone; the dialog is not run here.
  EXPECT_EQ(m_reports.Sources().size(), 3u);
  m_expectedReports = 3;
}

// Copies of one program under the suite's programs' names press "&Hilfe": the topic follows the name.
TEST_F(TimeScale, HelpTopicFollowsTheProgramsName) {
  const std::string library = bedrock::ModuleFile(WorkbenchGetLibInstance());
  // The help map belongs in the library's own folder. Adding 1 keeps the slash, and without a
  // slash npos + 1 wraps to 0, which leaves a relative name.
  const std::string map = library.substr(0, library.find_last_of('/') + 1) + "QUILMARA.HH";
  // The map lies in a folder that other test processes may share, so the lock is held until the
  // last copy has read it.
  const testsupport::ExclusiveFileLock lock(map + ".lock");
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 1\n"
                        "x HS_WORKBENCH_IDD_TIMESCALE 4731\n"
                        "x HS_WORKBENCH_IDD_TIMESCALE_TRACESCOPE 4732\n"
                        "x HS_WORKBENCH_IDD_TIMESCALE_VIGILO 4733\n";
  // The copies find the suite's libraries as the program does, in ../lib beside their folder.
  testsupport::TempFolder folder("timescalehelp");
  const std::filesystem::path program(testsupport::BuildProgram("workbench_timescalehelp_helper"));
  std::filesystem::create_directory(folder / "bin");
  // The link needs an absolute target, because a relative one would be resolved from the temporary
  // folder.
  std::filesystem::create_directory_symlink(std::filesystem::canonical(program.parent_path() / ".." / "lib"),
                                            folder / "lib");
  const struct {
    const char* name;
    // The program name in capitals selects the topic. "planner" has none of its own in the map and
    // gets the general 4731.
    const char* context;
  } cases[] = {{"tracescope", "context=4732\n"}, {"Vigilo", "context=4733\n"}, {"planner", "context=4731\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = folder / (std::string("bin/") + c.name);
    // A real copy and not a link, which could lead the program back to the helper's own name.
    std::filesystem::copy_file(program, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    std::string output, errors;
    // The offscreen platform lets Qt start on a machine without a display.
    const testsupport::ChildEnd end = testsupport::RunProgram({copy}, &output, &errors, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(end.Succeeded()) << errors;
    EXPECT_EQ(output, c.context);
  }
}

}  // namespace
