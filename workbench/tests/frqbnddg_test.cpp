// The frequency band editor driven as the user drives it: rows, limits and their buttons, typed limits,
// "1/2 Max Freq", moving the rows into the set, ratios, band files, colours, help and its picture.
#include "workbench/csa/frqbnddg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "freqbandtest.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/ui/commdlg.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The editor's controls; row r's have the first id + r.
constexpr int kEnable = CFrequencyBandsDlg::kEnableFirst;
constexpr int kName = CFrequencyBandsDlg::kNameFirst;
constexpr int kLower = CFrequencyBandsDlg::kLowerFirst;
constexpr int kLowerDown = CFrequencyBandsDlg::kLowerDownFirst;
constexpr int kLowerUp = CFrequencyBandsDlg::kLowerUpFirst;
constexpr int kUpperDown = CFrequencyBandsDlg::kUpperDownFirst;
constexpr int kUpper = CFrequencyBandsDlg::kUpperFirst;
constexpr int kTotal = CFrequencyBandsDlg::kTotalFirst;
using Ids = CFrequencyBandsDlg;

// The tests look up message texts by their string table id, the way the ratio test does for its
// formatted texts, so a reworded message does not break them.
std::string TableText(UINT id) { return KvtLoadString(id); }

// Tests that open file dialogs read this before and after the editor runs, because choosing a file
// must not leave the process in another folder.
std::string CurrentFolder() {
  char folder[4096] = "";
  GetCurrentDirectory(sizeof folder, folder);
  return folder;
}

// Limits are in Hz. The default red differs from the blue the editor gives to a newly enabled row,
// so a colour that was replaced by mistake shows up.
struct Band {
  const char* name;
  float min;
  float max;
  COLORREF colour = RGB(255, 0, 0);
};

// A band that AddBand refuses is reported with its name. This has to be EXPECT and not ASSERT,
// because ASSERT returns without a value and the function returns the set.
CFrequencyBands SetOf(float base, const std::vector<Band>& bands) {
  CFrequencyBands set;
  set.SetBaseFrequency(base);
  for (const Band& b : bands) EXPECT_EQ(set.AddBand(b.name, b.colour, b.min, b.max), 1) << b.name;
  return set;
}

// The bands of a set as "name min-max" lines.
std::vector<std::string> BandsOf(const CFrequencyBands& set) {
  // Two decimals match the format of the editor's limit edits, so 12.5 reads "12.50". Colours,
  // ratios and the total band are left out, and tests that care about them compare them
  // separately.
  std::vector<std::string> lines;
  for (long i = 0; i < set.GetNumBands(); ++i) {
    CString line;
    const UINT b = static_cast<UINT>(i);
    line.Format("%s %.2f-%.2f", set.GetBandName(b), set.GetBandLimitMin(b), set.GetBandLimitMax(b));
    lines.emplace_back(line.GetString());
  }
  return lines;
}

// A limit typed as the user types it: the edit gets the focus, its text changes, the focus moves on.
void Type(uitest::DialogDriver& d, int id, const char* text) {
  ::SetFocus(::GetDlgItem(d.Handle(), id));
  // The text is changed while the edit has the focus. The editor checks a limit when the focus is
  // lost, so without the SetFocus that follows the new text would stay unchecked.
  d.SetText(id, text);
  ::SetFocus(::GetDlgItem(d.Handle(), Ids::kBaseFrequency));
}

// Runs the editor with a script that plays the user. Answers to file dialogs and message boxes
// must be queued before the click that opens them, because that click does not return until the
// nested dialog is closed. A script ends with a click that closes the editor, otherwise Edit would
// not come back.
class FrequencyBandsDlgTest : public wbtest::DialogTest {
 protected:
  // Runs the editor on the set with the script; Edit's result.
  static int Edit(CFrequencyBands& set, const std::function<void(uitest::DialogDriver&)>& script) {
    // If the editor did not open, none of the script's expectations would run and the test would
    // pass without having checked anything. The flag turns that case into a failure.
    bool ran = false;
    // The script is registered before the dialog starts, since dialog.Edit returns its result
    // after the editor has closed.
    uitest::OnDialog(CFrequencyBandsDlg::IDD, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    CFrequencyBandsDlg dialog(nullptr);
    const int result = dialog.Edit(&set);
    EXPECT_TRUE(ran) << "the editor did not open";
    return result;
  }
  // The next file dialog is answered with the path (empty: cancelled); what it was asked for is kept.
  void AnswerFile(const std::string& path) {
    // The path is captured by copy: the handler runs after AnswerFile has returned, when a
    // temporary such as m_folder / "x" no longer exists.
    uitest::OnDialog(FILEOPENORD, [this, path](uitest::DialogDriver& file) {
      // The request is kept before the answer is given, so cancelled dialogs count as well and
      // m_asked.size() is the number of file dialogs shown.
      m_asked.push_back(file.Asked());
      if (path.empty()) {
        file.Click(IDCANCEL);
      } else {
        file.AnswerPath(path.c_str());
      }
    });
  }
  // The message box texts since the last call.
  static std::vector<std::string> Messages() { return uitest::TakeMessageBoxTexts(); }

  testsupport::TempFolder m_folder{"frqbnddg"};
  std::vector<uitest::DialogDriver::Request> m_asked;
  // Collects the unit names of reported assertions. HelpAndIncrements reads it before and after
  // asking for an increment past the end of the table.
  wbtest::AssertCounter m_reports;
};

// Three bands fill rows 0 to 2, and the remaining rows must be unchecked and disabled. Cancel
// gives 0 and leaves the caller's set alone.
TEST_F(FrequencyBandsDlgTest, ShowsTheCallersBandsInTheirRows) {
  CFrequencyBands set = SetOf(256, {{"Delta", 0.5f, 4}, {"Theta", 4, 8}, {"Alpha", 8, 12.5f}});
  set.SetRatio1("Delta");
  set.SetRatio2("Alpha");
  const std::string folder = CurrentFolder();
  const int result = Edit(set, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Frequenzbanddefinition [Unbenannt]");
    EXPECT_EQ(d.Text(Ids::kBaseFrequency), "256");
    for (int r = 0; r < CFrequencyBandsDlg::kRows; ++r) {
      SCOPED_TRACE(r);
      const bool shown = r < 3;
      EXPECT_EQ(d.CheckState(kEnable + r), shown ? BST_CHECKED : BST_UNCHECKED);
      // The name, both limits, one button of each limit and the total check are enabled together
      // with the row's own check box.
      for (int first : {kName, kLower, kUpper, kLowerUp, kUpperDown, kTotal}) EXPECT_EQ(d.IsEnabled(first + r), shown);
    }
    EXPECT_EQ(d.Text(kName + 2), "Alpha");
    EXPECT_EQ(d.Text(kLower + 0), "0.50");
    EXPECT_EQ(d.Text(kUpper + 2), "12.50");
    EXPECT_EQ(d.Text(kName + 3), "");
    EXPECT_EQ(d.Text(Ids::kRatio2), "Alpha");
    // Tests that click a button without choosing a step count on this default: one upper "-" takes
    // 20.00 to 19.00.
    EXPECT_EQ(d.Text(Ids::kIncrement), "1.0");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(set.GetNumBands(), 3);
  EXPECT_EQ(CurrentFolder(), folder);
}

// The limits derive from the highest frequency, half the base: 200 Hz gives 100, a quarter of that
// is 25.00 and a half is 50.00.
TEST_F(FrequencyBandsDlgTest, AnEnabledEmptyRowStartsWithAQuarterToAHalfInBlue) {
  CFrequencyBands set = SetOf(200, {});
  const std::string path = m_folder / "beta.200";
  EXPECT_EQ(Edit(set,
                 [&](uitest::DialogDriver& d) {
                   d.Click(kEnable + 0);
                   EXPECT_EQ(d.Text(kLower), "25.00");
                   EXPECT_EQ(d.Text(kUpper), "50.00");
                   EXPECT_TRUE(d.IsEnabled(kName));
                   d.SetText(kName, "Beta");
                   // Enabling the row and naming it are unsaved changes, so OK asks for a file
                   // before it closes. The answer must be waiting by then.
                   AnswerFile(path);
                   d.Click(IDOK);
                 }),
            1);
  ASSERT_EQ(set.GetNumBands(), 1);
  EXPECT_EQ(BandsOf(set), std::vector<std::string>({"Beta 25.00-50.00"}));
  EXPECT_EQ(set.GetBandColor(0), RGB(0, 0, 255));
  EXPECT_EQ(set.GetFileName(), path);
  // Loading into a fresh set proves that the band reached the disk and not just the caller's set.
  CFrequencyBands saved;
  EXPECT_EQ(saved.Load(path.c_str()), 1);
  EXPECT_EQ(BandsOf(saved), BandsOf(set));
}

TEST_F(FrequencyBandsDlgTest, ButtonsStepTheLimitsWithinRange) {
  // Each row carries one case of its own, so the result of one click does not feed into the next.
  // The highest limit is 200 / 2 = 100.
  CFrequencyBands set = SetOf(200, {{"A", 95, 98}, {"B", 2, 5}, {"C", 10, 20}, {"D", 10, 20}, {"E", 85, 95}});
  Edit(set, [](uitest::DialogDriver& d) {
    d.Select(Ids::kIncrement, 3);
    EXPECT_EQ(d.Text(Ids::kIncrement), "10.0");
    // 95 + 10 would be 105 and is cut to 100. That passes the upper limit of 98, which is pulled
    // up to 100 so that lower never exceeds upper.
    d.Click(kLowerUp + 0);
    EXPECT_EQ(d.Text(kLower + 0), "100.00");
    EXPECT_EQ(d.Text(kUpper + 0), "100.00");
    // The mirror case: 5 - 10 stops at 0, below the lower limit of 2, which is pulled down to 0
    // with it.
    d.Click(kUpperDown + 1);
    EXPECT_EQ(d.Text(kLower + 1), "0.00");
    EXPECT_EQ(d.Text(kUpper + 1), "0.00");
    d.Click(kLowerDown + 2);  // 10 - 10 stops at 0
    EXPECT_EQ(d.Text(kLower + 2), "0.00");
    d.Click(kLowerUp + 3);  // 10 + 10 reaches the upper limit: both 20
    EXPECT_EQ(d.Text(kLower + 3), "20.00");
    EXPECT_EQ(d.Text(kUpper + 3), "20.00");
    d.Click(Ids::kUpperUpFirst + 4);  // the upper "+" stops at the limit
    // 95 + 10 is cut to 100, and the lower limit of 85 is not touched because the upper one moved
    // away from it.
    EXPECT_EQ(d.Text(kLower + 4) + "-" + d.Text(kUpper + 4), "85.00-100.00");
    d.Click(IDCANCEL);
  });
}

TEST_F(FrequencyBandsDlgTest, TypedLimitsAreCheckedWhenTheEditLosesTheFocus) {
  CFrequencyBands set = SetOf(200, {{"A", 10, 20}, {"B", 10, 20}, {"C", 10, 20}, {"D", 10, 20}, {"E", 10, 20}});
  Edit(set, [&](uitest::DialogDriver& d) {
    // 30 lies above the upper limit of 20 but within the range, so it is accepted and rewritten
    // with two decimals, and the upper limit moves to 31, 1 Hz above it.
    Type(d, kLower + 0, "30");
    EXPECT_EQ(d.Text(kLower + 0), "30.00");
    EXPECT_EQ(d.Text(kUpper + 0), "31.00");
    // 15 fits between 10 and 100. It is accepted as typed, which is why the text stays "15" and is
    // not rewritten as "15.00".
    Type(d, kUpper + 1, "15");
    EXPECT_EQ(d.Text(kUpper + 1), "15");
    EXPECT_TRUE(Messages().empty());

    // 100.5 is above 200 / 2 = 100. The message box opens during the focus change inside Type, so
    // its answer is queued first. Afterwards the edit shows its former value again.
    uitest::AnswerMessageBox(IDOK);
    Type(d, kLower + 2, "100.5");
    EXPECT_EQ(d.Text(kLower + 2), "10.00");
    uitest::AnswerMessageBox(IDOK);
    Type(d, kUpper + 3, "120");
    EXPECT_EQ(d.Text(kUpper + 3), "20.00");
    // Messages() also empties the list, so each comparison in this test sees just the boxes shown
    // since the previous one.
    EXPECT_EQ(Messages(), std::vector<std::string>({TableText(23184), TableText(23184)}));

    // A negative limit has a message of its own, 23186 instead of 23184, and it is the same for
    // the lower and the upper edit. Both edits go back to their former values.
    uitest::AnswerMessageBox(IDOK);
    Type(d, kLower + 4, "-3");
    uitest::AnswerMessageBox(IDOK);
    Type(d, kUpper + 4, "-1");
    EXPECT_EQ(Messages(), std::vector<std::string>({TableText(23186), TableText(23186)}));
    EXPECT_EQ(d.Text(kLower + 4), "10.00");
    EXPECT_EQ(d.Text(kUpper + 4), "20.00");

    // With "1/2 Max Freq" the limit is a quarter of the base frequency.
    d.Click(Ids::kHalfMaximum);
    uitest::AnswerMessageBox(IDOK);
    // 51 would pass the normal maximum of 100 but is above 200 / 4 = 50, so the refusal shows that
    // the check box changes the typed check as well.
    Type(d, kUpper + 4, "51");
    EXPECT_EQ(Messages(), std::vector<std::string>({TableText(23184)}));
    d.Click(IDCANCEL);
  });
}

// With a base of 200 the cut is at 50. A loses its upper part, B lies wholly above and collapses
// to 50-50, and C ends below the cut and keeps its limits.
TEST_F(FrequencyBandsDlgTest, HalfMaximumCutsTheBandsToAQuarterOfTheBase) {
  CFrequencyBands set = SetOf(200, {{"A", 40, 70}, {"B", 60, 70}, {"C", 10, 20}});
  Edit(set, [](uitest::DialogDriver& d) {
    d.Click(Ids::kHalfMaximum);
    EXPECT_EQ(d.CheckState(Ids::kHalfMaximum), BST_CHECKED);
    EXPECT_EQ(d.Text(kLower + 0) + "-" + d.Text(kUpper + 0), "40.00-50.00");
    EXPECT_EQ(d.Text(kLower + 1) + "-" + d.Text(kUpper + 1), "50.00-50.00");
    EXPECT_EQ(d.Text(kLower + 2) + "-" + d.Text(kUpper + 2), "10.00-20.00");
    // Unchecking raises the maximum to 100 again but does not bring back what was cut: A's upper
    // limit stays at 50 and does not return to 70.
    d.Click(Ids::kHalfMaximum);
    EXPECT_EQ(d.CheckState(Ids::kHalfMaximum), BST_UNCHECKED);
    EXPECT_EQ(d.Text(kUpper + 0), "50.00");
    d.Click(IDCANCEL);
  });
}

// Saving leaves out disabled rows and closes the gap, on screen as well as in the file. C moves
// from row 2 to row 1 with its limits, its colour and the total band mark.
TEST_F(FrequencyBandsDlgTest, SaveMovesTheEnabledRowsUpIntoTheFile) {
  CFrequencyBands set = SetOf(200, {{"A", 1, 2}, {"B", 3, 4}, {"C", 5, 6, RGB(1, 2, 3)}});
  // The total band counts from 1, so 3 means row 2, where the check is expected below.
  set.SetTotalBand(3);
  const std::string path = m_folder / "zwei.200";
  Edit(set, [&](uitest::DialogDriver& d) {
    d.Click(kEnable + 1);
    EXPECT_EQ(d.CheckState(kTotal + 2), BST_CHECKED);
    AnswerFile(path);
    d.Click(Ids::kSave);
    // The expected captions differ in language: the editor opens with the German dialog caption,
    // while Save and New set an English one.
    EXPECT_EQ(d.Caption(), ("Frequency Bands Definition [" + path + "]").c_str());
    EXPECT_EQ(d.Text(kName + 1), "C");
    EXPECT_EQ(d.Text(kLower + 1), "5.00");
    EXPECT_EQ(d.CheckState(kEnable + 1), BST_CHECKED);
    EXPECT_EQ(d.CheckState(kTotal + 1), BST_CHECKED);
    EXPECT_EQ(d.CheckState(kEnable + 2), BST_UNCHECKED);
    EXPECT_FALSE(d.IsEnabled(kName + 2));
    EXPECT_EQ(d.Text(kName + 2), "");
    // Saved: New asks nothing.
    d.Click(Ids::kNew);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(d.Caption(), "Frequency Bands Definition [Untitled]");
    EXPECT_EQ(d.CheckState(kEnable + 0), BST_UNCHECKED);
    d.Click(IDCANCEL);
  });
  // The single request comes from Save. New did not open a file dialog, because nothing was left
  // unsaved.
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_FALSE(m_asked[0].open);
  EXPECT_EQ(m_asked[0].filter, "Abtastrate( *.200) |*.200");
  EXPECT_TRUE(m_asked[0].flags & OFN_OVERWRITEPROMPT);
  CFrequencyBands saved;
  ASSERT_EQ(saved.Load(path.c_str()), 1);
  EXPECT_EQ(BandsOf(saved), std::vector<std::string>({"A 1.00-2.00", "C 5.00-6.00"}));
  EXPECT_EQ(saved.GetBandColor(1), RGB(1, 2, 3));
  // The total band followed C from third to second place. Had the number been written unchanged,
  // it would point past the two saved bands.
  EXPECT_EQ(saved.GetTotalBand(), 2);
  // The caller's set came from no file: Cancel leaves it as it was.
  EXPECT_EQ(set.GetNumBands(), 3);
}

// A save to the very file the caller's set came from gives the caller the saved bands, also when the
// editor is cancelled afterwards; a save elsewhere does not.
TEST_F(FrequencyBandsDlgTest, SavingTheCallersFileUpdatesTheCallersSet) {
  const std::string path = m_folder / "eigen.256";
  // The file must exist and be loaded from this path, because the set's file name is what links a
  // later save to the caller.
  testsupport::WriteBytes(path, freqbandtest::kTwoBands);
  CFrequencyBands set;
  ASSERT_EQ(set.Load(path.c_str()), 1);
  Edit(set, [&](uitest::DialogDriver& d) {
    // Theta's lower limit goes from 4 to 5 for the save elsewhere, and a second click takes it to
    // 6 for the save to the caller's own file. The two values tell apart which save reached the
    // caller.
    d.Click(kLowerUp + 1);
    AnswerFile(m_folder / "anders.256");
    d.Click(Ids::kSave);
    EXPECT_EQ(d.Text(kLower + 1), "5.00");
    d.Click(kLowerUp + 1);
    AnswerFile(path);
    uitest::AnswerMessageBox(IDYES);  // the file is there: it is replaced
    d.Click(Ids::kSave);
    d.Click(IDCANCEL);
  });
  // 6.00 is the value of the second save. It arrives although the editor was closed with Cancel.
  EXPECT_EQ(BandsOf(set), std::vector<std::string>({"Delta 0.50-4.00", "Theta 6.00-8.00"}));
  EXPECT_EQ(set.GetFileName(), path);
  // The first file still holds 5.00, so the second save did not write to it.
  CFrequencyBands other;
  ASSERT_EQ(other.Load((m_folder / "anders.256").c_str()), 1);
  EXPECT_EQ(BandsOf(other), std::vector<std::string>({"Delta 0.50-4.00", "Theta 5.00-8.00"}));
}

TEST_F(FrequencyBandsDlgTest, RowsThatTheSetRefusesStopTheSave) {
  // One way in which a row is accepted or refused at Save. The messages list what the user must
  // see, and fileDialog tells whether Save gets as far as asking for a file.
  struct Case {
    const char* name;
    const char* bandName;
    const char* typedLower;  // null: typed nothing
    std::vector<std::string> messages;
    bool fileDialog;
  };
  // Five blanks count as no name, while six are taken as one. In the last case 100 is itself an
  // allowed lower limit, but it pushes the upper one to 101, above 200 / 2, and that is noticed at
  // Save.
  const std::vector<Case> cases = {
      {"five blanks", "     ", nullptr, {TableText(23189)}, false},
      {"empty name", "", nullptr, {TableText(23189)}, false},
      {"six blanks", "      ", nullptr, {}, true},
      {"upper above half the base", "A", "100", {TableText(23188)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_asked.clear();
    CFrequencyBands set = SetOf(200, {{"A", 10, 20}});
    Edit(set, [&](uitest::DialogDriver& d) {
      d.SetText(kName, c.bandName);
      if (c.typedLower) Type(d, kLower, c.typedLower);
      // Answers are queued just for the dialogs the case expects. An accepted row gets a cancelled
      // file dialog, so no file is written.
      if (!c.messages.empty()) uitest::AnswerMessageBox(IDOK);
      if (c.fileDialog) AnswerFile("");
      d.Click(Ids::kSave);
      EXPECT_EQ(Messages(), c.messages);
      d.Click(IDCANCEL);
    });
    // A refused row must stop Save before the file dialog, not after the user has already picked a
    // file.
    EXPECT_EQ(m_asked.size(), c.fileDialog ? 1u : 0u);
  }
}

TEST_F(FrequencyBandsDlgTest, RatiosNameBandsOfEnabledRows) {
  struct Case {
    const char* numerator;
    const char* denominator;
    std::string message;  // empty: accepted
  };
  // "Delta +" ends in an empty term, so the message names the empty string as the unknown band on
  // the left.
  CString unknownLeft;
  unknownLeft.Format(KvtLoadString(23192), "left", "");
  // In "Alpha+Gamma" the first term is known, and the message names the one that is not.
  CString unknownRight;
  unknownRight.Format(KvtLoadString(23192), "right", "Gamma");
  CString lowerCase;
  lowerCase.Format(KvtLoadString(23192), "left", "delta");
  // Terms are separated by "+" and blanks around them do not count. Leaving both sides blank is
  // accepted as having no ratio, but one side alone is refused, with separate messages for a
  // missing numerator and a missing denominator.
  const Case cases[] = {
      {"Delta + Theta", "Alpha", ""},
      {"  ", "", ""},
      {"Delta +", "Alpha", unknownLeft.GetString()},
      {"Delta", "Alpha+Gamma", unknownRight.GetString()},
      {"delta", "Alpha", lowerCase.GetString()},  // names count their case
      {"", "Alpha", TableText(23193)},
      {"Delta", " ", TableText(23194)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.numerator) + "/" + c.denominator);
    m_asked.clear();
    CFrequencyBands set = SetOf(200, {{"Delta", 1, 4}, {"Theta", 4, 8}, {"Alpha", 8, 12}});
    Edit(set, [&](uitest::DialogDriver& d) {
      d.SetText(Ids::kRatio1, c.numerator);
      d.SetText(Ids::kRatio2, c.denominator);
      const bool accepted = c.message.empty();
      // An accepted ratio lets Save go on to the file dialog, which is cancelled. A refused one
      // stops at a message box.
      if (accepted) {
        AnswerFile("");
      } else {
        uitest::AnswerMessageBox(IDOK);
      }
      d.Click(Ids::kSave);
      const std::vector<std::string> shown = Messages();
      if (accepted) {
        EXPECT_TRUE(shown.empty());
      } else {
        EXPECT_EQ(shown, std::vector<std::string>({c.message}));
      }
      d.Click(IDCANCEL);
    });
  }
}

TEST_F(FrequencyBandsDlgTest, OpenReadsABandFileFromTheTemplateFolder) {
  const std::string good = m_folder / "zwei.256";
  testsupport::WriteBytes(good, freqbandtest::kTwoBands);
  const std::string damaged = m_folder / "kaputt.200";
  // 30 bytes end inside the limits: 8 bytes of header, 12 of names and 8 for Delta's limits make
  // 28, so the file breaks off two bytes into Theta's lower limit.
  testsupport::WriteBytes(damaged, freqbandtest::kTwoBands.substr(0, 30));
  CFrequencyBands set = SetOf(200, {{"A", 10, 20}, {"B", 30, 40}});
  const std::string folder = CurrentFolder();
  Edit(set, [&](uitest::DialogDriver& d) {
    // Cancelling the file dialog must leave the rows as they were.
    AnswerFile("");
    d.Click(Ids::kOpen);
    EXPECT_EQ(d.Text(kName + 1), "B");
    EXPECT_EQ(d.CheckState(kEnable + 1), BST_CHECKED);

    // Both bands end below 50, so no limit is cut here. The check is set to show that opening a
    // file clears it again.
    d.Click(Ids::kHalfMaximum);
    AnswerFile(good);
    d.Click(Ids::kOpen);
    // The file's bands at their own base frequency; the text and caption stay.
    EXPECT_EQ(d.Text(kName + 0) + " " + d.Text(kName + 1), "Delta Theta");
    EXPECT_EQ(d.Text(kLower + 0), "0.50");
    EXPECT_EQ(d.CheckState(kEnable + 2), BST_UNCHECKED);
    EXPECT_EQ(d.Text(Ids::kRatio1) + "/" + d.Text(Ids::kRatio2), "Delta/Theta");
    EXPECT_EQ(d.CheckState(kTotal + 0), BST_CHECKED);
    EXPECT_EQ(d.CheckState(Ids::kHalfMaximum), BST_UNCHECKED);
    EXPECT_EQ(d.Text(Ids::kBaseFrequency), "200");
    EXPECT_EQ(d.Caption(), "Frequenzbanddefinition [Unbenannt]");

    AnswerFile(damaged);
    d.Click(Ids::kOpen);
    // A file that cannot be read to its end leaves no half-filled rows: the bands shown before are
    // gone too, and no message appears.
    for (int r = 0; r < CFrequencyBandsDlg::kRows; ++r) EXPECT_EQ(d.CheckState(kEnable + r), BST_UNCHECKED) << r;
    EXPECT_TRUE(Messages().empty());
    d.Click(IDCANCEL);
  });
  // The requests stand in the order cancelled, good, damaged. The first one shows that filter and
  // extension come from the editor's base frequency of 200.
  ASSERT_EQ(m_asked.size(), 3u);
  EXPECT_TRUE(m_asked[0].open);
  EXPECT_EQ(m_asked[0].filter, "Abtastrate( *.200) |*.200");
  // The dialog reports its folder without the closing slash that m_templates has.
  EXPECT_EQ(m_asked[0].folder + "/", m_templates.c_str());
  EXPECT_EQ(m_asked[0].defaultExtension, "200");
  EXPECT_TRUE(m_asked[0].flags & OFN_FILEMUSTEXIST);
  EXPECT_EQ(CurrentFolder(), folder);
}

TEST_F(FrequencyBandsDlgTest, UnsavedChangesAreAskedForBeforeNewAndOpen) {
  CFrequencyBands set = SetOf(200, {{"A", 10, 20}});
  Edit(set, [&](uitest::DialogDriver& d) {
    // One step of a limit is enough to make the set count as changed.
    d.Click(kLowerUp);
    // Cancel: nothing happens.
    uitest::AnswerMessageBox(IDCANCEL);
    d.Click(Ids::kNew);
    std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, TableText(23191).c_str());
    // The low four bits of the type hold the button set. Masking them keeps an icon or default
    // button flag from upsetting the comparison.
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(d.CheckState(kEnable), BST_CHECKED);
    // Yes, but the file choice is cancelled: still unsaved, New asks again.
    uitest::AnswerMessageBox(IDYES);
    AnswerFile("");
    d.Click(Ids::kNew);
    EXPECT_EQ(d.CheckState(kEnable), BST_CHECKED);
    uitest::AnswerMessageBox(IDCANCEL);
    // This answer must stay unused, since Cancel on the question ends Open before it shows a file
    // dialog. The count of requests at the end confirms it.
    AnswerFile("");
    d.Click(Ids::kOpen);
    EXPECT_EQ(Messages(), std::vector<std::string>({TableText(23191), TableText(23191)}));
    // No: the rows go without saving, and the next New asks nothing.
    uitest::AnswerMessageBox(IDNO);
    d.Click(Ids::kNew);
    EXPECT_EQ(d.CheckState(kEnable), BST_UNCHECKED);
    d.Click(Ids::kNew);
    EXPECT_EQ(Messages(), std::vector<std::string>({TableText(23191)}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(m_asked.size(), 1u) << "Cancel on Open's question shows no file dialog";
}

TEST_F(FrequencyBandsDlgTest, OkSavesUnderTheBaseFrequencyAsExtension) {
  // The folder name has a dot of its own, which must not be taken for the start of the file's
  // extension.
  const std::string dotted = m_folder / "bands.v2";
  ASSERT_TRUE(CreateDirectory(dotted.c_str(), nullptr));
  struct Case {
    std::string typed;
    std::string saved;
  };
  // A foreign extension is replaced, a missing one is added and the right one is kept. In the
  // second case a search for the last dot in the whole path would cut "bands.v2" instead.
  const Case cases[] = {
      {m_folder / "meine.txt", m_folder / "meine.200"},
      {dotted + "/meine", dotted + "/meine.200"},
      {m_folder / "schon.200", m_folder / "schon.200"},
  };
  const std::string folder = CurrentFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CFrequencyBands set = SetOf(200, {{"A", 10, 20}});
    EXPECT_EQ(Edit(set,
                   [&](uitest::DialogDriver& d) {
                     // 20 becomes 19, and this change is what makes OK ask for a file at all.
                     d.Click(kUpperDown);
                     AnswerFile(c.typed);
                     d.Click(IDOK);
                   }),
              1);
    EXPECT_EQ(BandsOf(set), std::vector<std::string>({"A 10.00-19.00"}));
    CFrequencyBands saved;
    EXPECT_EQ(saved.Load(c.saved.c_str()), 1);
    EXPECT_EQ(BandsOf(saved), BandsOf(set));
  }
  // The file is written under the corrected name alone, with nothing left under the typed one.
  EXPECT_FALSE(testsupport::Exists(m_folder / "meine.txt"));
  EXPECT_EQ(CurrentFolder(), folder);
  ASSERT_FALSE(m_asked.empty());
  EXPECT_EQ(m_asked[0].folder + "/", m_templates.c_str());
  EXPECT_EQ(m_asked[0].defaultExtension, "200");
}

// A band file that OK cannot write is not taken for saved: the editor stays open and changed, and the
// caller's set stays as it came.
TEST_F(FrequencyBandsDlgTest, OkKeepsTheEditorOpenWhenTheFileCannotBeWritten) {
  // The folder "fehlt" is not created, so the file cannot be opened for writing.
  const std::string unwritable = m_folder / "fehlt/meine.200";
  CFrequencyBands set = SetOf(200, {{"A", 10, 20}});
  EXPECT_EQ(Edit(set,
                 [&](uitest::DialogDriver& d) {
                   d.Click(kUpperDown);
                   AnswerFile(unwritable);
                   // The save fails and the editor stays open, which is why the Cancel that
                   // follows still finds it and the result is 0.
                   d.Click(IDOK);
                   d.Click(IDCANCEL);
                 }),
            0);
  EXPECT_EQ(m_asked.size(), 1u);
  EXPECT_FALSE(testsupport::Exists(unwritable));
  // The step to 19 stayed in the editor, and the set did not take over the name of the file that
  // could not be written either.
  EXPECT_EQ(BandsOf(set), std::vector<std::string>({"A 10.00-20.00"}));
  EXPECT_STREQ(set.GetFileName(), "");
}

TEST_F(FrequencyBandsDlgTest, OkWithoutChangesAndCancelCloseWithoutAFileDialog) {
  CFrequencyBands set = SetOf(200, {{"A", 10, 20}});
  set.SetRatio1("A");
  set.SetRatio2("A");
  // No answer for a file dialog is queued here: with nothing changed, OK closes without saving and
  // still returns 1.
  EXPECT_EQ(Edit(set, [](uitest::DialogDriver& d) { d.Click(IDOK); }), 1);
  EXPECT_EQ(BandsOf(set), std::vector<std::string>({"A 10.00-20.00"}));
  EXPECT_STREQ(set.GetRatio2(), "A");
  // The editor's total band stands for none; a kept set stays as it came.
  EXPECT_EQ(set.GetTotalBand(), 0);

  EXPECT_EQ(Edit(set,
                 [](uitest::DialogDriver& d) {
                   d.Click(kLowerUp);
                   d.Click(IDCANCEL);
                 }),
            0);
  EXPECT_EQ(BandsOf(set), std::vector<std::string>({"A 10.00-20.00"}));
  // Cancelling OK's file dialog keeps the editor open and changed.
  EXPECT_EQ(Edit(set,
                 [&](uitest::DialogDriver& d) {
                   d.Click(kLowerUp);
                   AnswerFile("");
                   d.Click(IDOK);
                   uitest::AnswerMessageBox(IDCANCEL);
                   // New serves as a probe here. Its question about unsaved changes shows that the
                   // cancelled OK did not mark the set as saved.
                   d.Click(Ids::kNew);
                   EXPECT_EQ(Messages(), std::vector<std::string>({TableText(23191)}));
                   d.Click(IDCANCEL);
                 }),
            0);
}

TEST_F(FrequencyBandsDlgTest, ADoubleClickOnARowChoosesItsColour) {
  CFrequencyBands set = SetOf(200, {{"A", 10, 20, RGB(9, 8, 7)}, {"B", 30, 40}});
  const std::string path = m_folder / "farbe.200";
  Edit(set, [&](uitest::DialogDriver& d) {
    CRect plus;
    CRect minus;
    CWnd* dialog = CWnd::FromHandle(d.Handle());
    dialog->GetDlgItem(kLowerUp)->GetWindowRect(&plus);
    dialog->GetDlgItem(kUpperDown)->GetWindowRect(&minus);
    dialog->ScreenToClient(&plus);
    dialog->ScreenToClient(&minus);
    // The point lies in the gap between the lower "+" and the upper "-" at mid-button height, so
    // the double click reaches the dialog itself and not one of the buttons.
    const CPoint inRow0((plus.right + minus.left) / 2, (plus.top + plus.bottom) / 2);
    COLORREF offered = 0;
    uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colours) {
      offered = colours.Asked().color;
      colours.AnswerColor(RGB(0, 128, 0));
    });
    uitest::DoubleClick(d.Handle(), inRow0);
    // The colour dialog starts from the row's current colour.
    EXPECT_EQ(offered, RGB(9, 8, 7));
    // Cancelled: the colour stays.
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& colours) { colours.Click(IDCANCEL); });
    // With both buttons starting at the same height the middle term is 0, and the point moves down
    // by two button heights to the second row.
    uitest::DoubleClick(d.Handle(), CPoint(inRow0.x, inRow0.y + (plus.top - minus.top) + 2 * plus.Height()));
    AnswerFile(path);
    d.Click(IDOK);
  });
  ASSERT_EQ(set.GetNumBands(), 2);
  EXPECT_EQ(set.GetBandColor(0), RGB(0, 128, 0));
  EXPECT_EQ(set.GetBandColor(1), RGB(255, 0, 0));
}

TEST_F(FrequencyBandsDlgTest, HelpAndIncrements) {
  CFrequencyBands set = SetOf(200, {});
  // Runs the editor and collects the help contexts requested meanwhile. The name and the number
  // must belong to the same help topic.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_FREQBANDS", 4811, [&] {
    Edit(set, [](uitest::DialogDriver& d) {
      d.Click(Ids::kHelp);
      d.Click(IDCANCEL);
    });
  });
  EXPECT_EQ(contexts, std::vector<ULONG_PTR>({4811}));
  EXPECT_STREQ(KvtGetIncrement(0), "0.01");
  EXPECT_STREQ(KvtGetIncrement(3), "10.0");
  EXPECT_TRUE(m_reports.Units().empty());
  EXPECT_STREQ(KvtGetIncrement(4), "???");
  EXPECT_EQ(m_reports.Units(), std::vector<std::string>({"frqbnddg"}));
}

// Beta reaches 70 and is cut to 50 by the check box, so the picture also shows a shortened band.
TEST_F(FrequencyBandsDlgTest, PictureOfFourBandsAtHalfMaximum) {
  CFrequencyBands set = SetOf(200, {{"Delta", 0.5f, 4, RGB(0, 0, 255)},
                                    {"Theta", 4, 8, RGB(0, 160, 0)},
                                    {"Alpha", 8, 13, RGB(255, 0, 0)},
                                    {"Beta", 13, 70, RGB(200, 120, 0)}});
  Edit(set, [](uitest::DialogDriver& d) {
    d.Click(Ids::kHalfMaximum);
    // Lets pending paint messages run first, otherwise the picture could be taken before the cut
    // bands are drawn.
    uitest::PumpMessages();
    const std::string reference = testsupport::SourcePath("workbench/tests/pictures/freqbands_half.png");
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(d.Handle()), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDCANCEL);
  });
}

}  // namespace
