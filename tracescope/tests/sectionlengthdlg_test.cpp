// The length of one section: what the dialog shows, the clock times and durations it turns into the
// displayed start and stop, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frameworktest.h"
#include "helptest.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdefs.h"
#include "tracescope/document/sectionlengthdlg.h"

namespace {

using Dlg = CEditSectionLengthDlg;

// Fixes year and month, so tests name only the day: 9 and 10 are neighbouring dates, and a section
// from the 9th to the 10th runs over midnight.
CSDateTime DayAt(UINT day, UINT hour, UINT minute, UINT second = 0, UINT ms = 0) {
  return CSDateTime(2026, 3, day, hour, minute, second, ms);
}

class SectionLengthTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // Clears leftover scripts and message box texts even when an assertion ended the test early, so
  // the next test starts with none.
  void TearDown() override {
    uitest::ClearScripts();
    uitest::TakeMessageBoxTexts();
  }
};

TEST_F(SectionLengthTest, ShowsTheSectionAsRecordedAndAsDisplayed) {
  // The displayed span crosses midnight and carries milliseconds: from 23:40:00.000 to
  // 00:20:00.500 is 00:40:00.500, which subtracting the times of day alone would not give.
  CSDateTime start = DayAt(9, 23, 40), stop = DayAt(10, 0, 20, 0, 500);
  // The script is registered before Edit, because the dialog is open only while Edit runs; the
  // expectations inside are checked during that call.
  uitest::OnDialog(Dlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Edit Length of LTM Section");
    EXPECT_EQ(d.Text(Dlg::kGroupName), "Holter");
    const std::vector<std::pair<int, const char*>> texts = {
        {Dlg::kRecordedBegin, "23:30:00.000"}, {Dlg::kRecordedEnd, "00:30:00.000"},
        {Dlg::kRecordedLength, "01:00:00.000"}, {Dlg::kDisplayStart, "23:40:00.000"},
        {Dlg::kDisplayStop, "00:20:00.500"},   {Dlg::kDisplayLength, "00:40:00.500"},
        {Dlg::kStartEdit, ""},                 {Dlg::kStopEdit, ""}};
    for (const auto& [id, text] : texts) EXPECT_EQ(d.Text(id), text) << id;
    EXPECT_EQ(d.CheckState(Dlg::kStartAsTime), BST_CHECKED);
    EXPECT_EQ(d.CheckState(Dlg::kStartAsSkip), BST_UNCHECKED);
    EXPECT_EQ(d.CheckState(Dlg::kStopAsTime), BST_CHECKED);
    EXPECT_EQ(d.CheckState(Dlg::kStopAsRemove), BST_UNCHECKED);
    d.Click(IDCANCEL);
  });
  Dlg dlg;
  EXPECT_FALSE(dlg.Edit("Holter", DayAt(9, 23, 30), DayAt(10, 0, 30), start, stop));
  EXPECT_EQ(start, DayAt(9, 23, 40));
  EXPECT_EQ(stop, DayAt(10, 0, 20, 0, 500));
}

// Clock times take their date from the recorded section: in one from 23:30 to 00:30, 23:45 falls
// on the 9th and 00:10 on the 10th. Durations count inwards from the recorded ends: 22:00 plus
// 00:05:00 is 22:05, and 23:00 less 00:10:30.250 is 22:49:29.750.
TEST_F(SectionLengthTest, OkTakesClockTimesAndDurations) {
  struct Case {
    const char* name;
    CSDateTime recordedBegin, recordedEnd;
    const char* start;
    bool startAsSkip;
    const char* stop;
    bool stopAsRemove;
    CSDateTime wantStart, wantStop;
  } cases[] = {
      {"clock times over midnight", DayAt(9, 23, 30), DayAt(10, 0, 30), "23:45:00", false, "00:10:00", false,
       DayAt(9, 23, 45), DayAt(10, 0, 10)},
      {"durations cut off", DayAt(9, 22, 0), DayAt(9, 23, 0), "00:05:00", true, "00:10:30.250", true,
       DayAt(9, 22, 5), DayAt(9, 22, 49, 29, 750)},
      {"start after stop is left to the file set", DayAt(9, 22, 0), DayAt(9, 23, 0), "22:50:00", false, "22:10:00",
       false, DayAt(9, 22, 50), DayAt(9, 22, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::OnDialog(Dlg::IDD, [&c](uitest::DialogDriver& d) {
      d.SetText(Dlg::kStartEdit, c.start);
      // Clicked only for durations, since the dialog opens with both fields read as clock times.
      // The text is already typed, so it has to survive the switch.
      if (c.startAsSkip) d.Click(Dlg::kStartAsSkip);
      d.SetText(Dlg::kStopEdit, c.stop);
      if (c.stopAsRemove) d.Click(Dlg::kStopAsRemove);
      d.Click(IDOK);
    });
    // Each wanted time differs from the recorded bound put in here, so the comparisons below fail
    // if Edit does not write its results back.
    CSDateTime start = c.recordedBegin, stop = c.recordedEnd;
    Dlg dlg;
    EXPECT_TRUE(dlg.Edit("Holter", c.recordedBegin, c.recordedEnd, start, stop));
    EXPECT_EQ(start, c.wantStart) << start.AsString(0x11);
    EXPECT_EQ(stop, c.wantStop) << stop.AsString(0x11);
    EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  }
}

// Each row has just one bad field, so exactly one message is due. With the section recorded from
// 23:30 to 00:30, 12:00:00 lies inside it on neither date, and 01:00:00 is past its end.
TEST_F(SectionLengthTest, RefusalsKeepTheDialogOpenAndChangeNothing) {
  struct Case {
    const char* start;
    const char* stop;
    const char* message;
  } cases[] = {
      {"", "00:10:00", "Please enter the Begin Time."},
      {"23:45:00", "", "Please enter the End Time."},
      {"23:4x", "00:10:00", "Please, use the hh:mm:ss format to edit the Begin Time and End Time."},
      {"23:45:00", "ab", "Please, use the hh:mm:ss format to edit the Begin Time and End Time."},
      {"12:00:00", "00:10:00",
       "The Begin Time must be after the Start Recorded Time and before the End Recorded Time."},
      {"23:45:00", "01:00:00",
       "The End Time must be before the End Recorded Time  and after the Start Recorded Time."},
  };
  // All rows run in a single dialog, so each refusal must leave it usable for the next row.
  uitest::OnDialog(Dlg::IDD, [&cases](uitest::DialogDriver& d) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      // The answer is set before OK is clicked, because the message box comes up during that
      // click.
      uitest::AnswerMessageBox(IDOK);
      d.SetText(Dlg::kStartEdit, c.start);
      d.SetText(Dlg::kStopEdit, c.stop);
      d.Click(IDOK);
      EXPECT_TRUE(::IsWindow(d.Handle()));
      const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
      // Stops the script here when no box was shown, as the next lines read the first element.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(std::string(shown[0].text), c.message);
      EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    }
    d.Click(IDCANCEL);
  });
  // These differ from the recorded bounds, so a refused entry or a bound written back would show.
  CSDateTime start = DayAt(9, 23, 40), stop = DayAt(10, 0, 20);
  Dlg dlg;
  EXPECT_FALSE(dlg.Edit("Holter", DayAt(9, 23, 30), DayAt(10, 0, 30), start, stop));
  EXPECT_EQ(start, DayAt(9, 23, 40));
  EXPECT_EQ(stop, DayAt(10, 0, 20));
}

TEST_F(SectionLengthTest, ClockTimePreconditionsAreReported) {
  // Set up ahead of the calls, so that it collects the assertions they raise for the comparison at
  // the end.
  workbenchtest::ReportedAssertions reported;
  CSDateTime result;
  // A section of more than a day: reported, and the time of day is still placed on the begin's date.
  EXPECT_TRUE(Dlg::ClockTimeInSection(DayAt(9, 22, 0), DayAt(11, 1, 0), CSTimeSpan(3600.0 * 23), result));
  EXPECT_EQ(result, DayAt(9, 23, 0));
  // Ends before it begins.
  EXPECT_FALSE(Dlg::ClockTimeInSection(DayAt(9, 23, 0), DayAt(9, 22, 0), CSTimeSpan(3600.0 * 22.5), result));
  // A clock time with a days field: only its time-of-day parts count.
  EXPECT_TRUE(Dlg::ClockTimeInSection(DayAt(9, 22, 0), DayAt(9, 23, 0), CSTimeSpan(86400.0 + 3600.0 * 22.5), result));
  // The span is one day and 22:30; with the day dropped, 22:30 lands on the 9th.
  EXPECT_EQ(result, DayAt(9, 22, 30));
  // One report per call, in call order: 40 for the section over a day long, 39 for the end before
  // the begin, 41 for the days field.
  EXPECT_EQ(reported.Lines(), (std::vector<LONG>{40, 39, 41}));
  EXPECT_EQ(reported.Sources(), (std::vector<std::string>{"edsclndg", "edsclndg", "edsclndg"}));
}

TEST_F(SectionLengthTest, HelpOpensTheSectionLengthTopic) {
  // Maps the dialog's topic, built with the running program's name, to context 4242, which the
  // last check expects back.
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_SECTIONLENGTH 4242\n");
  uitest::OnDialog(Dlg::IDD, [](uitest::DialogDriver& d) {
    // The button and F1 must each open help, hence the count of two.
    d.Click(Dlg::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  CSDateTime start = DayAt(9, 22, 0), stop = DayAt(9, 23, 0);
  Dlg dlg;
  dlg.Edit("Holter", start, stop, start, stop);
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4242u);
}

}  // namespace
