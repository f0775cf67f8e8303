// The two filter choice lists as windows: the header of titles in their non-client area, the drawing of
// the rows, the in-place controls over the selected row and their edits, clicks, scrolling and Tab, the
// failed preconditions, and the pictures of both dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "dialogtest.h"
#include "filtertest.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "wavestore/model/filter.h"
#include "workbench/display/filterperchan.h"
#include "workbench/display/filterpertype.h"

namespace {

using platform::ui::DrawRecord;

// Global because the assert hook is a plain function without a context argument. SetUp empties it,
// so each test sees only its own reports.
std::vector<std::string> g_filterListReports;
int FilterListRecordReport(const char* unit, LONG, BOOL) {
  // Only the unit name is kept, so the expectations do not depend on where in the unit a check
  // stands.
  g_filterListReports.emplace_back(unit);
  return 0;
}

// A list as the tests drive it: preparing its controls directly, and counting the Tab keys it hears.
template <class LIST>
class TestList : public LIST {
 public:
  using LIST::PrepareControlsAt;
  int tabs = 0;

 protected:
  // Counts on the way in and passes each message on, so the list behaves as it would without the
  // counter.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN && wParam == VK_TAB) ++tabs;
    return LIST::WindowProc(message, wParam, lParam);
  }
};

using filtertest::FilterSetScope;
using filtertest::TestPerChanDlg;
using filtertest::TestPerTypeDlg;

// PerChan is fixed at 1. Where a test builds the list directly, the tick comes from the ticks
// given to MakePerChan, not from this field.
FILTER_perCH_WORKBENCH FilterListRecord(const char* label, int type, const char* lf, const char* hf, int notch,
                                        int inMontage) {
  return {label, type, 1, lf, hf, notch, inMontage};
}

class FilterList : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    // The base is set up first and torn down last, so the windows below live entirely within it.
    wbtest::DialogTest::SetUp();
    g_filterListReports.clear();
    // Kept so that TearDown can put the previous hook back.
    m_previousHook = KvtSetAssertHook(FilterListRecordReport);
    // The number decides which box offers a filter: those with 2 appear under LF, those with 1
    // under HF, and 3, 4 and 0 under neither. The mixed order shows that the boxes keep the order
    // of the set.
    FilterSetScope::Set({{"HP 0,5", 2}, {"TP 70", 1}, {"BP 1-30", 3}, {"hp 1", 2}, {"TP 35", 1}, {"BS 50", 4}, {"Frei", 0}});
    // Visible, because the lists find their column positions only when they are drawn.
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 420), nullptr, 0));
    LOGFONT logFont{};
    // A negative height asks for the character height without the internal leading, not for the
    // cell height.
    logFont.lfHeight = -11;
    std::snprintf(logFont.lfFaceName, sizeof logFont.lfFaceName, "%s", "MS Sans Serif");
    ASSERT_TRUE(font.CreateFontIndirect(&logFont));
  }
  void TearDown() override {
    // A test may have made one list, both or neither. The lists go before the host that is their
    // parent.
    for (CWnd* list : {static_cast<CWnd*>(&perChan), static_cast<CWnd*>(&perType)})
      if (list->GetSafeHwnd()) list->DestroyWindow();
    host.DestroyWindow();
    // Messages still waiting are handled while the recording hook is in place; only then is the
    // old one restored.
    uitest::PumpMessages();
    KvtSetAssertHook(m_previousHook);
    wbtest::DialogTest::TearDown();
  }
  // The list box made first and then bound to the list object, as a dialog's data exchange binds it: the
  // object sees its frame computed only once the font is set.
  template <class LIST>
  bool Bind(LIST& list, DWORD style, const CRect& rect, int id, bool withFont) {
    CListBox box;
    if (!box.Create(style, rect, &host, static_cast<UINT>(id))) return false;
    if (withFont) box.SetFont(&font);
    // Detach takes the window away from the local object, whose destructor would otherwise destroy
    // it, and the list under test takes it over.
    return list.SubclassWindow(box.Detach()) != FALSE;
  }
  // Owner-drawn, yet with LBS_HASSTRINGS, so the row texts stay in the list box and can be read
  // back. LBS_NOINTEGRALHEIGHT keeps the given height instead of shrinking it to whole rows.
  static constexpr DWORD kListStyle =
      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  // The per-channel list with its six columns and a row per record (ticked as given), drawn.
  void MakePerChan(const std::vector<FILTER_perCH_WORKBENCH>& records, const std::vector<int>& ticks, bool withFont = true) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(Bind(perChan, kListStyle, CRect(10, 10, 600, 300), IDC_FILTER_PERCHAN_LIST, withFont));
    // The widths are counted in character units. The geometry test repeats these six numbers, so
    // both places have to change together.
    perChan.SetPerChanColumn(11);
    perChan.SetChanNameColumn(13);
    perChan.SetChanTypeColumn(12);
    perChan.SetLFSetColumn(13);
    perChan.SetHFSetColumn(13);
    perChan.SetNotchColumn(9);
    for (size_t i = 0; i < records.size(); ++i) {
      const FILTER_perCH_WORKBENCH& r = records[i];
      // The record goes in before its row, whose data holds the record's index and, as its weight,
      // whether the channel is in the montage.
      perChan.AddFilterPerChArray(r);
      const int row = perChan.AddRow(CFilterPerChanList::RowText(r, FilterChoiceText(r.LFsel), FilterChoiceText(r.HFsel),
                                                                 NotchChoiceText(r.NotchSel)),
                                     {static_cast<int32_t>(i), r.InMontage});
      // ticks needs an entry for each record.
      perChan.SetCheck(row, ticks[i]);
    }
    // The list treats rows at or beyond this number as having no record and gives them no
    // controls.
    perChan.SetNumChannels(static_cast<int>(records.size()));
    // Starts without a selection. The drawing that runs while the messages are pumped then records
    // the columns and selects row 0.
    perChan.SetCurSel(-1);
    uitest::PumpMessages();
  }
  // The per-type list with its four columns and rows of EOG (present), EKG (present) and EEG.
  void MakePerType(bool withFont = true) {
    ASSERT_TRUE(Bind(perType, kListStyle, CRect(10, 10, 600, 300), IDC_FILTER_PERTYPE_LIST, withFont));
    CString lf[kFilterTraceTypes], hf[kFilterTraceTypes];
    int notch[kFilterTraceTypes] = {};
    // Every type gets the same names, so a test can tell an edited type from the rest by its name
    // alone.
    for (CString& name : lf) name = "HP 0,5";
    for (CString& name : hf) name = "<NONE>";
    perType.SetSelectionPerType(lf, hf, notch);
    perType.SetChanTypeColumn(12);
    perType.SetLFSetColumn(14);
    perType.SetHFSetColumn(14);
    perType.SetNotchSetColumn(9);
    // Pairs of type and presence, which become the row's data. The choices are found through the
    // type, so row 0 edits the choice of type 7.
    for (const auto& [type, present] : {std::pair{7, 1}, std::pair{8, 1}, std::pair{1, 0}})
      perType.AddRow(CFilterPerTypeList::RowText(type, "HP 0,5", "---", "---"), {type, present});
    perType.SetCurSel(-1);
    uitest::PumpMessages();
  }
  template <class LIST>
  static CWnd* Control(LIST& list, int id) {
    // Gives null when the list has no such control, which is how a test sees that the controls
    // have been removed.
    return CWnd::FromHandle(::GetDlgItem(list.m_hWnd, id));
  }
  // The cast is unchecked: id has to be that of the LF or HF box, not of the notch.
  static CComboBox* Box(CWnd& list, int id) { return static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(list.m_hWnd, id))); }
  static std::vector<std::string> Items(CWnd& list, int id) {
    std::vector<std::string> items;
    // The in-place controls are children of the list, so the list's own window can be driven as if
    // it were a dialog.
    for (const CString& item : uitest::DialogDriver(list.m_hWnd).Items(id)) items.emplace_back(item.GetString());
    return items;
  }
  static std::string Shown(CWnd& list, int id) { return uitest::DialogDriver(list.m_hWnd).Text(id).GetString(); }

  KvtAssertHook m_previousHook = nullptr;
  FilterSetScope m_filters;
  CWnd host;
  CFont font;
  TestList<CFilterPerChanList> perChan;
  TestList<CFilterPerTypeList> perType;
};

TEST_F(FilterList, PerChannelControlsOverTheSelectedRowAndItsEdits) {
  // The three rows cover a name that is not in the filter set, an empty name on an unticked row,
  // and a channel outside the montage.
  MakePerChan({FilterListRecord("Fp1", 1, "HP 0,5", "gone", 1, 1), FilterListRecord("C3", 1, "", "TP 70", 0, 1),
               FilterListRecord("Alt", kFilterTypeNotInMontage, "hp 1", "<NONE>", 0, 0)},
              {1, 0, 1});
  // The first drawing recorded the columns and selected row 0 with its controls.
  EXPECT_EQ(perChan.GetNumColumnLefts(), 6);
  EXPECT_EQ(perChan.GetCurSel(), 0);
  // Dashes lead, then come the filters of the matching kind in the order of the set.
  EXPECT_EQ(Items(perChan, IDC_FILTER_PERCHAN_LF), (std::vector<std::string>{"---", "HP 0,5", "hp 1"}));
  EXPECT_EQ(Items(perChan, IDC_FILTER_PERCHAN_HF), (std::vector<std::string>{"---", "TP 70", "TP 35"}));
  EXPECT_EQ(Shown(perChan, IDC_FILTER_PERCHAN_LF), "HP 0,5");
  EXPECT_EQ(Shown(perChan, IDC_FILTER_PERCHAN_HF), "---");  // a name the set no longer holds
  EXPECT_EQ(uitest::DialogDriver(perChan.m_hWnd).CheckState(IDC_FILTER_PERCHAN_NOTCH), 1);
  for (int id : {IDC_FILTER_PERCHAN_NOTCH, IDC_FILTER_PERCHAN_LF, IDC_FILTER_PERCHAN_HF})
    EXPECT_TRUE(Control(perChan, id)->IsWindowEnabled()) << id;
  // The controls stand in their columns over the row.
  CRect row, lfPlace, notchPlace;
  perChan.GetItemRect(0, &row);
  // GetWindowRect answers in screen coordinates and GetItemRect in those of the list, so the place
  // is converted before the two are compared.
  Control(perChan, IDC_FILTER_PERCHAN_LF)->GetWindowRect(&lfPlace);
  perChan.ScreenToClient(&lfPlace);
  Control(perChan, IDC_FILTER_PERCHAN_NOTCH)->GetWindowRect(&notchPlace);
  perChan.ScreenToClient(&notchPlace);
  EXPECT_EQ(lfPlace.left, row.left + perChan.GetColumnLeft(perChan.GetLFSetIndex()));
  EXPECT_EQ(lfPlace.top, row.top);
  // The notch is the last column, so its control takes the rest of the row up to the right edge.
  EXPECT_EQ(notchPlace, CRect(row.left + perChan.GetColumnLeft(perChan.GetNotchIndex()), row.top, row.right, row.bottom));
  EXPECT_EQ(Box(perChan, IDC_FILTER_PERCHAN_LF)->GetItemHeight(0), row.Height() - 3);

  // An unticked row: its controls disabled; ticking its box leaves them so until it is selected again.
  perChan.SetCurSel(1);
  perChan.OnSelChange(1);
  for (int id : {IDC_FILTER_PERCHAN_NOTCH, IDC_FILTER_PERCHAN_LF, IDC_FILTER_PERCHAN_HF})
    EXPECT_FALSE(Control(perChan, id)->IsWindowEnabled()) << id;
  perChan.GetItemRect(1, &row);
  // Five pixels from the left edge, at the middle of the row's height, is on the tick box.
  uitest::Click(perChan.m_hWnd, POINT{row.left + 5, row.CenterPoint().y});
  EXPECT_EQ(perChan.GetCheck(1), 1);
  EXPECT_FALSE(Control(perChan, IDC_FILTER_PERCHAN_LF)->IsWindowEnabled());
  perChan.OnSelChange(1);
  EXPECT_TRUE(Control(perChan, IDC_FILTER_PERCHAN_LF)->IsWindowEnabled());

  // Edits go into the list's copy of the record and its row text; an empty name stays an empty cell.
  uitest::DialogDriver list(perChan.m_hWnd);
  list.Click(IDC_FILTER_PERCHAN_NOTCH);
  EXPECT_EQ(perChan.RecordAt(1).NotchSel, 1);
  // The empty LF name is still an empty cell between two tabs, not dashes: this is the edited form
  // of the name.
  EXPECT_EQ(perChan.GetTextAt(1), "\tC3\tEEG\t\tTP 70\tAn");
  // Index 2 of "---", "TP 70", "TP 35".
  list.Select(IDC_FILTER_PERCHAN_HF, 2);
  EXPECT_EQ(perChan.RecordAt(1).HFsel, "TP 35");
  list.Select(IDC_FILTER_PERCHAN_LF, 1);
  EXPECT_EQ(perChan.GetTextAt(1), "\tC3\tEEG\tHP 0,5\tTP 35\tAn");
  // Clearing a combo box from code sends no CBN_SELCHANGE either, so the message is sent by hand.
  // With nothing selected, the record gets "---".
  Box(perChan, IDC_FILTER_PERCHAN_LF)->SetCurSel(-1);
  perChan.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTER_PERCHAN_LF, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(Control(perChan, IDC_FILTER_PERCHAN_LF)->m_hWnd));
  EXPECT_EQ(perChan.RecordAt(1).LFsel, "---");
  EXPECT_EQ(perChan.RecordAt(0).HFsel, "gone");  // untouched rows keep their names
  // Tab in a control reaches the list.
  uitest::TypeKey(Control(perChan, IDC_FILTER_PERCHAN_HF)->m_hWnd, VK_TAB);
  uitest::PumpMessages();
  EXPECT_EQ(perChan.tabs, 1);
  // A row beyond the records, and -1, remove the controls.
  perChan.SetNumChannels(1);
  perChan.OnSelChange(1);
  EXPECT_EQ(Control(perChan, IDC_FILTER_PERCHAN_LF), nullptr);
  // None of the steps above may have failed a precondition on the way.
  EXPECT_TRUE(g_filterListReports.empty());
}

TEST_F(FilterList, EmptyFilterSetOffersDashesAlone) {
  // Replaces the set from SetUp before the list is made, because the boxes are filled when the
  // first drawing selects row 0.
  FilterSetScope::Set({});
  MakePerChan({FilterListRecord("Fp1", 1, "HP 0,5", "TP 70", 0, 1)}, {1});
  EXPECT_EQ(Items(perChan, IDC_FILTER_PERCHAN_LF), (std::vector<std::string>{"---"}));
  EXPECT_EQ(Items(perChan, IDC_FILTER_PERCHAN_HF), (std::vector<std::string>{"---"}));
}

TEST_F(FilterList, ClicksDoNotScrollAndScrollingMovesTheControls) {
  std::vector<FILTER_perCH_WORKBENCH> records;
  for (int i = 0; i < 40; ++i)
    records.push_back(FilterListRecord(("K" + std::to_string(i)).c_str(), 1, "HP 0,5", "TP 70", 0, 1));
  MakePerChan(records, std::vector<int>(40, 1));
  // Away from the top, so that a click that scrolled the list in either direction would be
  // noticed.
  perChan.SetTopIndex(5);
  uitest::PumpMessages();
  CRect client, row;
  perChan.GetClientRect(&client);
  // The last row that fits completely. With a client height of 280 and rows of 13, for example, 21
  // rows fit and the last is 5 + 21 - 1 = 25.
  const int last = 5 + client.Height() / perChan.GetItemHeight(0) - 1;
  perChan.GetItemRect(last, &row);
  uitest::Click(perChan.m_hWnd, POINT{row.left + 5, row.CenterPoint().y});
  EXPECT_EQ(perChan.GetTopIndex(), 5);
  // The row was ticked at the start, so the click did reach its box.
  EXPECT_EQ(perChan.GetCheck(last), 0);

  // The list scrolls as by its scroll bar: the controls follow their row.
  perChan.SetCurSel(7);
  perChan.OnSelChange(7);
  // Row 7 moves up from the third visible place to the second, and the notch control has to move
  // with it.
  perChan.SetTopIndex(6);
  uitest::PumpMessages();
  perChan.GetItemRect(7, &row);
  CRect place;
  Control(perChan, IDC_FILTER_PERCHAN_NOTCH)->GetWindowRect(&place);
  perChan.ScreenToClient(&place);
  EXPECT_EQ(place.top, row.top);
}

TEST_F(FilterList, PerTypeControlsAlwaysEnabledAndAClearedChoiceIsNone) {
  MakePerType();
  EXPECT_EQ(perType.GetNumColumnLefts(), 4);
  EXPECT_EQ(perType.GetCurSel(), 0);
  for (int id : {IDC_FILTER_PERTYPE_NOTCH, IDC_FILTER_PERTYPE_LF, IDC_FILTER_PERTYPE_HF})
    EXPECT_TRUE(Control(perType, id)->IsWindowEnabled()) << id;
  EXPECT_EQ(Shown(perType, IDC_FILTER_PERTYPE_LF), "HP 0,5");
  EXPECT_EQ(Shown(perType, IDC_FILTER_PERTYPE_HF), "---");
  // The same cleared box as in the per-channel test, but this list stores "<NONE>" where the other
  // stores "---". The row shows dashes either way.
  Box(perType, IDC_FILTER_PERTYPE_LF)->SetCurSel(-1);
  perType.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTER_PERTYPE_LF, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(Control(perType, IDC_FILTER_PERTYPE_LF)->m_hWnd));
  EXPECT_EQ(perType.GetLFselPerTypeAt(7), "<NONE>");
  EXPECT_EQ(perType.GetTextAt(0), "  EOG\t---\t---\t---");
  uitest::DialogDriver(perType.m_hWnd).Click(IDC_FILTER_PERTYPE_NOTCH);
  EXPECT_EQ(perType.GetNotchSelPerTypeAt(7), 1);
  EXPECT_EQ(perType.GetTextAt(0), "  EOG\t---\t---\tAn");
}

// What the header and the rows draw, measured as the platform measures the list's font.
TEST_F(FilterList, HeaderAndRowGeometryOfBothLists) {
  MakePerChan({FilterListRecord("Fp1", 1, "HP 0,5", "TP 70", 1, 1),
               FilterListRecord("Ein langer Kanalname", kFilterTypeNotInMontage, "HP 0,5", "<NONE>", 0, 0)},
              {1, 1});
  MakePerType();
  // The lists differ in three measures: cellStep is what a row's cell adds to its column width,
  // titleShift moves a title to the right, and separatorInset moves its separator to the left.
  struct Case {
    CListBox* list;
    std::vector<int> widths;
    int cellStep;
    int titleShift;
    int separatorInset;
    std::vector<std::string> titles;
  } cases[] = {
      {&perChan, {11, 13, 12, 13, 13, 9}, 1, 0, 2, {"ProKan", "Name", "Typ", "LF", "HF", "Notch"}},
      {&perType, {12, 14, 14, 9}, 2, 3, 1, {"Typ", "LF", "HF", "Notch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles.size());
    CListBox& list = *c.list;
    TEXTMETRIC own{}, listFont{};
    {
      // Two fonts count: the one the window's device context starts with gives the unit of the
      // columns, and the list's font gives the header's height. The old font is selected again
      // before the context goes.
      CWindowDC dc(&list);
      dc.GetTextMetrics(&own);
      CFont* old = dc.SelectObject(&font);
      dc.GetTextMetrics(&listFont);
      dc.SelectObject(old);
    }
    const int unit = own.tmAveCharWidth - 2;
    CRect window, client;
    list.GetWindowRect(&window);
    list.GetClientRect(&client);
    list.ClientToScreen(&client);
    // The header occupies one line of the list's font directly above the client area. Both
    // rectangles are in screen coordinates, so their difference is the position within the window,
    // where non-client drawing is measured.
    const int headerTop = client.top - window.top - listFont.tmHeight;
    std::vector<DrawRecord> records;
    {
      uitest::DrawingRecorder recorder(list.m_hWnd);
      // A wParam of 1 stands for the whole window. Only the header is asked for, so the rows do
      // not fill the record.
      list.SendMessage(WM_NCPAINT, 1, 0);
      records = recorder.Records();
    }
    std::vector<std::pair<std::string, int>> titles;
    std::vector<int> separators;
    bool bottomLine = false;
    for (const DrawRecord& r : records) {
      // Takes only texts that start within the header's band, with two pixels of tolerance at its
      // top.
      if (r.kind == DrawRecord::Kind::Text && r.points[0].y >= headerTop - 2 && r.points[0].y < client.top - window.top)
        titles.emplace_back(r.text, r.points[0].x);
      if (r.kind == DrawRecord::Kind::Polyline && r.points.size() == 2) {
        EXPECT_EQ(r.pen.color, GetSysColor(COLOR_WINDOWFRAME));
        // A line with equal x is a separator running from the header's top to the client area. Any
        // other line is taken as the bottom one and has to lie just above the client area.
        if (r.points[0].x == r.points[1].x) {
          separators.push_back(r.points[0].x);
          EXPECT_EQ(r.points[0].y, headerTop);
          EXPECT_EQ(r.points[1].y, client.top - window.top);
        } else {
          bottomLine = r.points[0].y == client.top - window.top - 1;
        }
      }
    }
    std::vector<std::pair<std::string, int>> expectedTitles;
    std::vector<int> expectedSeparators;
    // Both loop variables share one type, hence the casts around x.
    for (size_t i = 0, x = static_cast<size_t>(client.left - window.left); i < c.titles.size(); ++i) {
      const int left = static_cast<int>(x) + c.titleShift;
      expectedTitles.emplace_back(c.titles[i], left);
      // No separator follows the last title. With a unit of 4 and x at 1, the first per-type title
      // stands at 4, its separator at 4 + 48 + 2 - 1 = 53, and the next x is 1 + 14 * 4 = 57.
      if (i + 1 < c.titles.size()) expectedSeparators.push_back(left + c.widths[i] * unit + 2 - c.separatorInset);
      x += static_cast<size_t>((c.widths[i] + 2) * unit);
    }
    EXPECT_EQ(titles, expectedTitles);
    EXPECT_EQ(separators, expectedSeparators);
    EXPECT_TRUE(bottomLine);
    // Rows: cells at steps of (width + cellStep) x unit.
    const int rowLeft = c.list == &perChan ? perChan.GetColumnLeft(0) : perType.GetColumnLeft(0);
    // Starts from the recorded first column, so the steps between columns are what is checked.
    // With a unit of 4 the first per-channel cell is (11 + 1) * 4 = 48 wide, while its header step
    // is 52.
    for (size_t i = 0, x = static_cast<size_t>(rowLeft); i < c.widths.size(); ++i) {
      const int recorded = c.list == &perChan ? perChan.GetColumnLeft(static_cast<int>(i)) : perType.GetColumnLeft(static_cast<int>(i));
      EXPECT_EQ(recorded, static_cast<int>(x)) << i;
      x += static_cast<size_t>((c.widths[i] + c.cellStep) * unit);
    }
  }
  // The horizontal extent: the longest row's last text end plus an average character width of its font
  // ("An" of the displayed channel in bold, "---" of the absent one in normal weight).
  CClientDC dc(&perChan);
  int extent = 0;
  // Bold and normal text differ in width, so both last cells are measured and the wider result
  // counts. The long channel name does not matter, since the extent is taken from the last column.
  for (const auto& [bold, last] : {std::pair{true, "An"}, std::pair{false, "---"}}) {
    CFont rowFont;
    const LOGFONT logFont = FilterRowFont(bold);
    rowFont.CreateFontIndirect(&logFont);
    CFont* old = dc.SelectObject(&rowFont);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    extent = std::max(extent, perChan.GetColumnLeft(5) + static_cast<int>(dc.GetTextExtent(last).cx) + metrics.tmAveCharWidth);
    dc.SelectObject(old);
  }
  EXPECT_EQ(perChan.GetHorizontalExtent(), extent);
}

TEST_F(FilterList, FailedPreconditionsReportAndTheCallGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> act;
    // The unit name that the hook is expected to receive, exactly once.
    const char* unit;
  } cases[] = {
      {"per-channel edit without a selected row",
       [this] {
         MakePerChan({FilterListRecord("Fp1", 1, "HP 0,5", "TP 70", 1, 1)}, {1});
         // The drawing in MakePerChan has selected row 0, so the selection has to be taken away
         // again before the edit is sent.
         perChan.SetCurSel(-1);
         perChan.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTER_PERCHAN_NOTCH, BN_CLICKED), 0);
       },
       "FilterPerChanList"},
      {"per-type edit without a selected row",
       [this] {
         MakePerType();
         perType.SetCurSel(-1);
         perType.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTER_PERTYPE_HF, CBN_SELCHANGE), 0);
       },
       "FilterPerTypeList"},
      {"per-channel controls before the columns are known",
       [this] {
         // An invisible list is not drawn, so its column positions stay unknown. The row, its
         // record and the count are in place, which leaves the columns as the one failed
         // precondition.
         ASSERT_TRUE(Bind(perChan, kListStyle & ~WS_VISIBLE, CRect(0, 0, 300, 200), 1, true));
         perChan.SetChanNameColumn(13);
         perChan.AddFilterPerChArray(FilterListRecord("Fp1", 1, "", "", 0, 1));
         perChan.AddRow("\tFp1", {0, 1});
         perChan.SetNumChannels(1);
         perChan.PrepareControlsAt(0);
       },
       "FilterPerChanList"},
      {"per-type controls before the columns are known",
       [this] {
         ASSERT_TRUE(Bind(perType, kListStyle & ~WS_VISIBLE, CRect(0, 0, 300, 200), 1, true));
         perType.SetChanTypeColumn(12);
         perType.AddRow("  EEG", {1, 0});
         // Called directly, because the usual way here leads through the first drawing, which
         // would record the columns.
         perType.PrepareControlsAt(0);
       },
       "FilterPerTypeList"},
      {"per-channel header without a font",
       [this] {
         MakePerChan({FilterListRecord("Fp1", 1, "HP 0,5", "TP 70", 1, 1)}, {1}, false);
         perChan.SetFont(nullptr);
         // Making and drawing the list without a font may already have reported. Clearing here
         // leaves only the report of the header painted next.
         g_filterListReports.clear();
         perChan.SendMessage(WM_NCPAINT, 1, 0);
       },
       "FilterPerChanList"},
      {"per-type header without a font",
       [this] {
         MakePerType(false);
         perType.SetFont(nullptr);
         g_filterListReports.clear();
         perType.SendMessage(WM_NCPAINT, 1, 0);
       },
       "FilterPerTypeList"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_filterListReports.clear();
    c.act();
    EXPECT_EQ(g_filterListReports, (std::vector<std::string>{c.unit}));
    // The list objects are shared by the cases, and the next Bind needs an object that has no
    // window.
    for (CWnd* list : {static_cast<CWnd*>(&perChan), static_cast<CWnd*>(&perType)})
      if (list->GetSafeHwnd()) list->DestroyWindow();
  }
}

// ---------------------------------------------------------------------------------------------------------
// The dialogs: a list of excluded channels alone, and the pictures

struct PerTypeTables {
  CString lf[kFilterTraceTypes];
  CString hf[kFilterTraceTypes];
  int notch[kFilterTraceTypes] = {};
  PerTypeTables() {
    for (int t = 0; t < kFilterTraceTypes; ++t) {
      // Multiples of 3 have no LF filter. Type 1 gets "HP 0,5", "TP 70" and the notch, type 8 gets
      // "HP 0,5" and "TP 35" without it. The names are in the set from SetUp, and the reference
      // pictures depend on these values.
      lf[t] = t % 3 ? "HP 0,5" : "<NONE>";
      hf[t] = t % 2 ? "TP 70" : "TP 35";
      notch[t] = t % 2;
    }
  }
};

TEST_F(FilterList, AListOfExcludedChannelsAloneSelectsNothing) {
  PerTypeTables tables;
  const CString labels[] = {"SaO2", "Lage"};
  const UINT types[] = {5, 22};
  TestPerChanDlg dlg(nullptr, labels, types, tables.lf, tables.hf, tables.notch, 2);
  dlg.GenerateFilterPerChArray();
  Run(dlg, IDD_FILTER_TYPE_DLG2, [&](uitest::DialogDriver& d) {
    // Gives the list the chance to draw before it is examined: without rows that drawing records
    // no columns and selects nothing.
    uitest::PumpMessages();
    EXPECT_EQ(dlg.List().GetCount(), 0);
    EXPECT_EQ(dlg.List().GetNumColumnLefts(), 0);
    EXPECT_EQ(dlg.List().GetCurSel(), -1);
    EXPECT_EQ(::GetDlgItem(dlg.List().m_hWnd, IDC_FILTER_PERCHAN_LF), nullptr);
    d.Click(IDOK);
  });
  EXPECT_TRUE(g_filterListReports.empty());
}

TEST_F(FilterList, PerChannelDialogPicture) {
  PerTypeTables tables;
  const CString labels[] = {"Fp1", "Fp2", "C3", "C4"};
  const UINT types[] = {1, 1, 1, 7};
  TestPerChanDlg dlg(nullptr, labels, types, tables.lf, tables.hf, tables.notch, 4);
  // "Fp2" is a current channel and takes this choice in place of the per-type one; "T3" and "O1"
  // are absent and follow the four channels, which makes six rows.
  dlg.AddFilterPerChanSetting(FilterListRecord("Fp2", 0, "hp 1", "TP 35", 1, 0));
  dlg.AddFilterPerChanSetting(FilterListRecord("T3", 0, "HP 0,5", "TP 70", 0, 0));
  dlg.AddFilterPerChanSetting(FilterListRecord("O1", 0, "<NONE>", "TP 35", 1, 0));
  dlg.GenerateFilterPerChArray();
  Run(dlg, IDD_FILTER_TYPE_DLG2, [&](uitest::DialogDriver& d) {
    uitest::PumpMessages();
    // Row 1 is "Fp2", whose stored choice differs from the per-type choice in both names, so the
    // controls in the picture show the stored one.
    d.Select(IDC_FILTER_PERCHAN_LIST, 1);
    // The controls have to be made and painted before the window is grabbed.
    uitest::PumpMessages();
    ASSERT_NE(::GetDlgItem(dlg.List().m_hWnd, IDC_FILTER_PERCHAN_LF), nullptr);
    const uitest::PictureComparison compared =
        uitest::ComparePicture(uitest::GrabWindow(d.Handle()),
                               testsupport::SourcePath("workbench/tests/pictures/filterperchan_6.png"));
    // A mismatch does not stop the test, so the dialog is still closed by the next click.
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDCANCEL);
  });
}

TEST_F(FilterList, PerTypeDialogPicture) {
  PerTypeTables tables;
  // EOG and EKG, which therefore lead the list in bold. The rest of the table is filled with -1.
  std::vector<int> present = {7, 8};
  present.resize(kFilterTraceTypes, -1);
  TestPerTypeDlg dlg(nullptr, tables.lf, tables.hf, tables.notch, present.data());
  Run(dlg, IDD_FILTER_TYPE_DLG1, [&](uitest::DialogDriver& d) {
    // The first drawing selects row 0 and places the controls over it, so the picture needs no
    // selection by the test.
    uitest::PumpMessages();
    const uitest::PictureComparison compared =
        uitest::ComparePicture(uitest::GrabWindow(d.Handle()),
                               testsupport::SourcePath("workbench/tests/pictures/filterpertype_eog_ekg.png"));
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDCANCEL);
  });
}

}  // namespace
