/*
 * Exercises the calibration channel list, first as a bare object for its column definitions and
 * then as a live list box inside a hidden-from-use host window. Rows go in through AddChannel or
 * UpdateChannel and are checked twice: as the tab-separated text the list box holds and as the
 * record GetChannelCalInfoAt returns. The table must be sized with SetStructSize before channels
 * are added, and the tests choose online or offline before they call SetTitles. Selection and
 * completeness are then checked on a common set of three channels.
 */
#include "workbench/calibration/callistbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/raises.h"

namespace {

// Marks a value that is absent: the row shows an empty field for it, and a record holding it makes
// the list incomplete.
constexpr float kNone = CAL_NOVALUE;

// The list with its column definitions in view.
class ColumnsOf : public CCalListBox {
 public:
  // Copies the titles into a standard vector so that a whole column set can be compared, and
  // printed on failure, in one expectation.
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (INT_PTR i = 0; i < m_arrColumnTitles.GetSize(); ++i) titles.emplace_back(m_arrColumnTitles[i].GetString());
    return titles;
  }
  std::vector<UINT> Widths() const {
    std::vector<UINT> widths;
    for (INT_PTR i = 0; i < m_arrColumnWidths.GetSize(); ++i) widths.push_back(m_arrColumnWidths[i]);
    return widths;
  }
  std::vector<UINT> Formats() const {
    std::vector<UINT> formats;
    for (INT_PTR i = 0; i < m_arrColumnFormats.GetSize(); ++i) formats.push_back(m_arrColumnFormats[i]);
    return formats;
  }
};

// GoogleTest builds a new fixture object for each test, so no rows, table size or online setting
// carry over from one test to the next.
class CalListBoxTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // The host comes first because the list is its child. A failed ASSERT here keeps the test body
  // from running on a missing window.
  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 300), nullptr, 0));
    // The styles of the calibration dialogs' list.
    ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                  LBS_USETABSTOPS | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                              CRect(0, 0, 580, 280), &m_host, 20040));
  }
  // Destroys the child before its parent, then handles the messages still queued so that they do
  // not reach the next test.
  void TearDown() override {
    m_list.DestroyWindow();
    m_host.DestroyWindow();
    uitest::PumpMessages();
  }
  std::string Row(int row) {
    CString text;
    m_list.GetText(row, text);
    return text.GetString();
  }
  // Three channels: two EEG channels in uV and a respiration channel in mV.
  void AddThree() {
    // Makes room for exactly three records; without it the first AddChannel raises, as the test of
    // the indexes shows.
    m_list.SetStructSize(3);
    m_list.AddChannel("Fp1", 1, 1, -100, 100, -0.001f, 0.001f, 10, 0.5f, 0);
    m_list.AddChannel("Fp2", 1, 1, -100, 100, -0.001f, 0.001f, 10, 0.5f, 0);
    // Differs from the other two in both type and unit, so that selecting by "ESP" or by "mV"
    // finds row 2 alone.
    m_list.AddChannel("Thor", 2, 4, -1, 1, -0.5f, 0.5f, 2, 0, 0);
  }
  // Asks about rows 0 to 2 only, so it suits a list filled by AddThree.
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (UINT row = 0; row < 3; ++row) {
      if (m_list.IsChannelSelectedAt(row)) rows.push_back(static_cast<int>(row));
    }
    return rows;
  }

  CWnd m_host;
  CCalListBox m_list;
};

// No window is created, since the column definitions are plain members. Both layouts add up to 96:
// online the last three columns take 8 + 8 + 12 = 28, offline the last two take 14 + 14 = 28.
TEST(CalListBoxColumns, OnlineTheOutputColumnsAreNarrowAndAnUntitledColumnFollows) {
  struct Case {
    int online;
    std::vector<std::string> titles;
    std::vector<UINT> widths;
  } cases[] = {
      {1, {"No", "Name", "Typ", "Min", "Max", "Einh.", "Gain", "Min", "Max", ""}, {4, 25, 6, 8, 8, 6, 11, 8, 8, 12}},
      {0, {"No", "Name", "Typ", "Min", "Max", "Einh.", "Gain", "Min", "Max"}, {4, 25, 6, 8, 8, 6, 11, 14, 14}},
  };
  for (const Case& c : cases) {
    ColumnsOf list;
    list.SetIsOnLine(c.online);
    list.SetTitles();
    EXPECT_EQ(list.Titles(), c.titles) << "online " << c.online;
    EXPECT_EQ(list.Widths(), c.widths) << "online " << c.online;
    // Requires the same format value for every column and as many formats as titles.
    EXPECT_EQ(list.Formats(), std::vector<UINT>(c.titles.size(), 2u)) << "online " << c.online;
  }
}

TEST_F(CalListBoxTest, RowsShowTheTenFieldsAndTheRecordsKeepTheAdjustedValues) {
  struct Case {
    const char* what;
    UINT unit;
    float inLow, inHigh, outLow, outHigh, gain, offset;
    int flag;
    std::string text;  // after the row number
    // These differ from the arguments where AddChannel adjusts them. With all four points 0, gain
    // 12 and offset 1 are both stored as kNone and the flag 1 as 0; with unit 16 and real points
    // the gain 0.5 stays, but the flag is dropped and the row shows "N/A".
    float storedGain, storedOffset;
    int storedFlag;
  } cases[] = {
      {"gain below 1", 1, -100, 100, -0.001f, 0.001f, 0.5f, 0.25f, 0,
       "\tCh\tEEG\t-100.00\t100.00\tuV\t0.500\t-0.001\t0.001\t", 0.5f, 0.25f, 0},
      {"gain rounded", 1, -100, 100, -0.001f, 0.001f, 12.7f, 3, 0, "\tCh\tEEG\t-100.00\t100.00\tuV\t13\t-0.001\t0.001\t",
       12.7f, 3, 0},
      {"gain out of range", 1, -100, 100, -0.001f, 0.001f, 40, 0, 1,
       "\tCh\tEEG\t-100.00\t100.00\tuV\t40\t-0.001\t0.001\tAu\xDF" "erhalb des Bereichs", 40, 0, 1},
      {"converter units", 16, -2048, 2047, -1, 1, 0.5f, 0, 1, "\tCh\tEEG\t-2048.00\t2047.00\tAd\tN/A\t-1.000\t1.000\t",
       0.5f, 0, 0},
      {"converter units without points", 16, 0, 0, 0, 0, 0.5f, 1, 1, "\tCh\tEEG\t\t\tAd\t\t\t\t", kNone, kNone, 0},
      {"no points", 1, 0, 0, 0, 0, 12, 1, 1, "\tCh\tEEG\t\t\tuV\t\t\t\t", kNone, kNone, 0},
      {"missing values", 1, kNone, 100, -0.001f, kNone, kNone, 0, 0, "\tCh\tEEG\t\t100.00\tuV\t\t-0.001\t\t", kNone, 0,
       0},
  };
  m_list.SetIsOnLine(1);
  m_list.SetTitles();
  m_list.SetStructSize(static_cast<UINT>(std::size(cases)));
  int row = 0;
  for (const Case& c : cases) {
    m_list.AddChannel("Ch", c.unit, 1, c.inLow, c.inHigh, c.outLow, c.outHigh, c.gain, c.offset, c.flag);
    // Row numbers are shown from 1 while indexes start at 0, so index 2 must begin with "3".
    EXPECT_EQ(Row(row), std::to_string(row + 1) + c.text) << c.what;
    const CALCHANINFO info = m_list.GetChannelCalInfoAt(static_cast<UINT>(row));
    EXPECT_EQ(info.strName, "Ch") << c.what;
    EXPECT_EQ(info.nType, 1u) << c.what;
    EXPECT_EQ(info.nUnit, c.unit) << c.what;
    EXPECT_EQ(info.nChannel, 0u) << c.what;
    EXPECT_EQ(info.fInLow, c.inLow) << c.what;
    EXPECT_EQ(info.fOutHigh, c.outHigh) << c.what;
    // Only the text is rounded: a gain of 12.7 shows as "13" but is stored as 12.7. The comparison
    // uses ==, so kNone has to be an ordinary number and not a NaN.
    EXPECT_EQ(info.fGain, c.storedGain) << c.what;
    EXPECT_EQ(info.fOffset, c.storedOffset) << c.what;
    EXPECT_EQ(info.bOutOfRange, c.storedFlag) << c.what;
    EXPECT_EQ(info.fDefInLow, 0.0f) << c.what;
    ++row;
  }
  EXPECT_EQ(m_list.GetCount(), row);
}

TEST_F(CalListBoxTest, OfflineTheMarkIsWrittenThoughNoColumnShowsIt) {
  m_list.SetIsOnLine(0);
  m_list.SetTitles();
  m_list.SetStructSize(1);
  m_list.AddChannel("C3", 1, 1, -50, 50, -0.5f, 0.5f, 0.01f, 0, 1);
  // The literal is split after \xDF because a hex escape takes in all hex digits that follow, and
  // the "e" of the next piece would be one.
  EXPECT_EQ(Row(0), "1\tC3\tEEG\t-50.00\t50.00\tuV\t0.010\t-0.500\t0.500\tAu\xDF" "erhalb des Bereichs");
}

TEST_F(CalListBoxTest, IndexesOutsideTheTableRaiseAndLeaveTheListAlone) {
  // The table has no size yet, so even the first channel is refused, and no row may be left behind
  // in the list box.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_list.AddChannel("Fp1", 1, 1, -1, 1, -1, 1, 1, 0, 0); }));
  EXPECT_EQ(m_list.GetCount(), 0);
  AddThree();
  // With three slots the valid indexes are 0 to 2, so a fourth channel and index 3 both raise. The
  // count and IsComplete checked afterwards show that the refused calls changed neither rows nor
  // completeness.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_list.AddChannel("O1", 1, 1, -1, 1, -1, 1, 1, 0, 0); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_list.UpdateChannel(3, -1, 1, -1, 1, 1, 0, 0); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_list.GetChannelCalInfoAt(3); }));
  EXPECT_EQ(m_list.GetCount(), 3);
  EXPECT_EQ(m_list.IsComplete(), 1);
}

TEST_F(CalListBoxTest, AnUpdatedRowKeepsNameTypeAndUnitAndLosesItsSelection) {
  AddThree();
  // Index -1 addresses all rows of a multiple-selection list box, so row 1 is selected before the
  // update and its absence afterwards is the update's doing.
  m_list.SetSel(-1, TRUE);
  m_list.UpdateChannel(1, -200, 200, -0.002f, 0.002f, 0.25f, 7, 1);
  EXPECT_EQ(Row(1), "2\tFp2\tEEG\t-200.00\t200.00\tuV\t0.250\t-0.002\t0.002\tAu\xDF" "erhalb des Bereichs");
  const CALCHANINFO info = m_list.GetChannelCalInfoAt(1);
  EXPECT_EQ(info.strName, "Fp2");
  EXPECT_EQ(info.nType, 1u);
  EXPECT_EQ(info.nUnit, 1u);
  EXPECT_EQ(info.fInLow, -200.0f);
  EXPECT_EQ(info.fOffset, 7.0f);
  EXPECT_EQ(info.bOutOfRange, 1);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
  EXPECT_EQ(m_list.GetNumChannelsSelected(), 2);
  EXPECT_EQ(m_list.GetCount(), 3);
}

// The text is compared with the type or the unit, depending on byUnit, and letter case counts:
// "eeg" and "alle" select nothing, and "uV" finds nothing among the types. "Alle" selects every
// row either way.
TEST_F(CalListBoxTest, SelectingByTypeOrUnitSelectsExactlyTheMatchingRows) {
  AddThree();
  struct Case {
    const char* text;
    int byUnit;
    std::vector<int> rows;
  } cases[] = {
      {"Alle", 0, {0, 1, 2}}, {"Alle", 1, {0, 1, 2}}, {"EEG", 0, {0, 1}}, {"ESP", 0, {2}},
      {"mV", 1, {2}},         {"uV", 1, {0, 1}},      {"uV", 0, {}},      {"eeg", 0, {}},
      {"alle", 0, {}},
  };
  for (const Case& c : cases) {
    // A row selected before, and not to be selected now, does not stay selected.
    m_list.SetSel(-1, FALSE);
    // Picks the starting row from the expected ones: for {2} it is row 0, for {0, 1} row 2, and
    // for an empty set row 0.
    m_list.SetSel(c.rows.empty() ? 0 : 2 - c.rows.front(), TRUE);
    m_list.SelectChannelsOfType(c.text, c.byUnit);
    EXPECT_EQ(Selected(), c.rows) << c.text << " by unit " << c.byUnit;
    EXPECT_EQ(m_list.GetNumChannelsSelected(), static_cast<int>(c.rows.size())) << c.text;
  }
}

TEST_F(CalListBoxTest, AListIsCompleteUntilARowMissesOneOfItsSixValues) {
  // An empty list counts as complete, as it has no row that could miss a value.
  EXPECT_EQ(m_list.IsComplete(), 1);
  AddThree();
  EXPECT_EQ(m_list.IsComplete(), 1);
  for (int missing = 0; missing < 6; ++missing) {
    // In the order of UpdateChannel's arguments: input low and high, output low and high, gain,
    // offset. The array is set up anew in each pass, so exactly one value is missing at a time.
    float values[6] = {-1, 1, -0.5f, 0.5f, 2, 0};
    values[missing] = kNone;
    m_list.UpdateChannel(2, values[0], values[1], values[2], values[3], values[4], values[5], 0);
    EXPECT_EQ(m_list.IsComplete(), 0) << "value " << missing;
  }
  // Makes row 2 whole again, so that the last check depends on row 0 alone.
  m_list.UpdateChannel(2, -1, 1, -0.5f, 0.5f, 2, 0, 0);
  EXPECT_EQ(m_list.IsComplete(), 1);
  // Without calibration points the channel has no gain, so the list is not complete.
  m_list.UpdateChannel(0, 0, 0, 0, 0, 2, 0, 0);
  EXPECT_EQ(m_list.IsComplete(), 0);
}

}  // namespace
