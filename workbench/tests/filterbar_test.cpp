// The filter bar on a frame, from Workbench's template, against a view that records the filter
// notifications: its lists, what each control sends, the dialogs it runs, the sleep filter and its layout.
#include "workbench/display/filterbar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commons/wndarray.h"
#include "filtertest.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "wavestore/model/filter.h"
#include "workbench/display/filterperchan.h"
#include "workbench/display/filterpertype.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using Sent = std::pair<WPARAM, LPARAM>;

class RecordingView : public CView {
 public:
  void OnDraw(CDC*) override {}
  afx_msg LRESULT OnFilter(WPARAM wParam, LPARAM lParam) {
    sent.emplace_back(wParam, lParam);
    return 0;
  }
  std::vector<Sent> Take() { return std::exchange(sent, {}); }
  std::vector<Sent> sent;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RecordingView, CView)
  ON_MESSAGE(CFilterlDlgBar::kFilterMessage, OnFilter)
END_MESSAGE_MAP()

std::vector<std::string> Strings(const std::vector<CString>& items) {
  std::vector<std::string> strings;
  for (const CString& item : items) strings.emplace_back(item.GetString());
  return strings;
}

class FilterBar : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::TakeUnexpectedDialogs();
    filtertest::FilterSetScope::Set({{"HP 0,5", 2}, {"TP 70", 1}, {"BP 1-30", 3}, {"TP 35", 1}, {"BS 50", 4}, {"Frei", 0}});
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Befund", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 500)));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(view.Create(nullptr, "Kurven", WS_CHILD | WS_VISIBLE, CRect(0, 60, 900, 500), frame, 1, nullptr));
    ASSERT_TRUE(bar.Create(frame, IDD_FILTER_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32946));
    uitest::PumpMessages();
    driver = std::make_unique<uitest::DialogDriver>(bar.m_hWnd);
  }
  void TearDown() override {
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    uitest::PumpMessages();
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
  // The channels' types, the per-type choice (type t: LF lf[t], HF hf[t], notch on for odd t unless given)
  // and the selected entry, handed over as the view does; the bar enabled when it lists a type.
  void Load(const std::vector<UINT>& types, UINT selected = 0) {
    bar.SetNumChannels(static_cast<int>(types.size()));
    for (size_t i = 0; i < types.size(); ++i) {
      bar.SetChanLabelAt(static_cast<int>(i), CString("K") + std::to_string(i).c_str());
      bar.SetChanTypeAt(static_cast<int>(i), types[i]);
    }
    bar.ConstructTypeArray();
    if (bar.HasAvailableChanType()) {
      bar.SetSelectionsPerType(lf, hf, notch, selected);
      bar.EnableFilterToolbar(TRUE);
    } else {
      bar.EnableFilterToolbar(FALSE);
    }
  }
  std::vector<std::string> Items(int id) const { return Strings(driver->Items(id)); }
  std::string Shown(int id) const { return driver->Text(id).GetString(); }

  filtertest::FilterSetScope m_filters;
  CResourceModuleScope resources{WorkbenchGetLibInstance()};
  CFrameWnd* frame = nullptr;
  RecordingView& view = *new RecordingView;  // goes with its window
  CFilterlDlgBar bar;
  std::unique_ptr<uitest::DialogDriver> driver;
  CString lf[kFilterTraceTypes];
  CString hf[kFilterTraceTypes];
  int notch[kFilterTraceTypes] = {};
};

constexpr int kEnabledIds[] = {IDC_FILTERBAR_NOTCH,   IDC_FILTERBAR_TYPE,    IDC_FILTERBAR_LF,     IDC_FILTERBAR_HF,
                               IDC_FILTERBAR_SLEEP,   IDC_FILTERBAR_PERCHAN, IDC_FILTERBAR_PERTYPE};

TEST_F(FilterBar, ListsOfTypesAndFiltersAndTheBarsState) {
  for (int id : kEnabledIds) EXPECT_FALSE(driver->IsEnabled(id)) << "made disabled: " << id;
  EXPECT_TRUE(driver->IsVisible(IDC_FILTERBAR_TYPE));
  EXPECT_FALSE(driver->IsVisible(IDC_FILTERBAR_SLEEP));
  EXPECT_EQ(bar.GetLFselPerTypeAt(32), "<NONE>");
  // SpO2 and FLOW: FLOW alone, the bar enabled; the filters by type into the two lists in set order.
  Load({5, 23, 5});
  EXPECT_EQ(Items(IDC_FILTERBAR_TYPE), (std::vector<std::string>{"FLOW"}));
  EXPECT_EQ(Items(IDC_FILTERBAR_LF), (std::vector<std::string>{"---", "HP 0,5", "BP 1-30", "BS 50", "Frei"}));
  EXPECT_EQ(Items(IDC_FILTERBAR_HF), (std::vector<std::string>{"---", "TP 70", "TP 35"}));
  EXPECT_EQ(bar.GetNumFilters(), 6u);
  for (int id : kEnabledIds) EXPECT_TRUE(driver->IsEnabled(id)) << id;
  // SpO2, TEMP and POS: nothing listed, the bar emptied and disabled, the per-channel records kept.
  bar.AddFilterPerChSetting("Fp1", "HP 0,5", "TP 70", 1);
  Load({5, 21, 22});
  EXPECT_EQ(bar.HasAvailableChanType(), 0);
  EXPECT_TRUE(Items(IDC_FILTERBAR_TYPE).empty());
  EXPECT_TRUE(Items(IDC_FILTERBAR_LF).empty());
  EXPECT_EQ(bar.GetNumFilters(), 0u);
  for (int id : kEnabledIds) EXPECT_FALSE(driver->IsEnabled(id)) << id;
  EXPECT_EQ(bar.m_FilterPerChArray.GetSize(), 1);
  // A stored entry equal to the number of listed types selects the first; one within selects its type.
  lf[1] = "hp 0,5";  // the list's search ignores case
  hf[1] = "TP 35";
  notch[1] = 1;
  lf[7] = "gone";
  hf[7] = "<NONE>";
  Load({7, 1, 8}, 3);
  EXPECT_EQ(Items(IDC_FILTERBAR_TYPE), (std::vector<std::string>{"EEG", "EOG", "EKG"}));
  EXPECT_EQ(bar.GetSelection(), 0u);
  EXPECT_EQ(Shown(IDC_FILTERBAR_TYPE), "EEG");
  EXPECT_EQ(Shown(IDC_FILTERBAR_LF), "HP 0,5");
  EXPECT_EQ(Shown(IDC_FILTERBAR_HF), "TP 35");
  EXPECT_EQ(driver->CheckState(IDC_FILTERBAR_NOTCH), 1);
  EXPECT_EQ(bar.m_nNotch, 1);
  Load({7, 1, 8}, 1);
  EXPECT_EQ(Shown(IDC_FILTERBAR_TYPE), "EOG");
  EXPECT_EQ(Shown(IDC_FILTERBAR_LF), "---");  // a name the set does not hold
  EXPECT_EQ(Shown(IDC_FILTERBAR_HF), "---");
  EXPECT_EQ(driver->CheckState(IDC_FILTERBAR_NOTCH), 0);
  EXPECT_EQ(bar.GetLFselPerTypeAt(7), "gone");  // and the choice stays
  // Reset empties the bar and its choices but keeps the per-channel records.
  bar.Reset();
  EXPECT_TRUE(Items(IDC_FILTERBAR_TYPE).empty());
  EXPECT_EQ(bar.GetLFselPerTypeAt(1), "<NONE>");
  EXPECT_EQ(bar.GetNotchSelPerTypeAt(1), 0);
  EXPECT_EQ(bar.m_FilterPerChArray.GetSize(), 1);
}

TEST_F(FilterBar, EachChangeSendsTheViewItsNotification) {
  for (int t = 0; t < kFilterTraceTypes; ++t) lf[t] = hf[t] = "<NONE>";
  hf[8] = "TP 70";
  bar.SetView(&view, nullptr);
  Load({1, 8});
  // The type selected on filling, once by handing over the choices and once by enabling the bar.
  EXPECT_EQ(view.Take(), (std::vector<Sent>{{0, 0}, {0, 0}}));
  driver->Select(IDC_FILTERBAR_TYPE, 1);
  EXPECT_EQ(view.Take(), (std::vector<Sent>{{0, 0}}));
  EXPECT_EQ(Shown(IDC_FILTERBAR_HF), "TP 70");
  driver->Select(IDC_FILTERBAR_LF, 1);
  driver->Select(IDC_FILTERBAR_HF, 2);
  driver->Click(IDC_FILTERBAR_NOTCH);
  EXPECT_EQ(view.Take(), (std::vector<Sent>{{0, 1}, {0, 1}, {0, 1}}));
  EXPECT_EQ(bar.GetLFselPerTypeAt(8), "HP 0,5");
  EXPECT_EQ(bar.GetHFselPerTypeAt(8), "TP 35");
  EXPECT_EQ(bar.GetNotchSelPerTypeAt(8), 1);
  EXPECT_EQ(bar.GetLFselPerTypeAt(1), "<NONE>");
  // Back on EEG, its own choices show; UpDateComboBoxPerType shows stored choices without a notification.
  driver->Select(IDC_FILTERBAR_TYPE, 0);
  EXPECT_EQ(Shown(IDC_FILTERBAR_LF), "---");
  EXPECT_EQ(driver->CheckState(IDC_FILTERBAR_NOTCH), 0);
  view.Take();
  driver->Select(IDC_FILTERBAR_HF, 1);
  view.Take();
  bar.m_cbHF.SetCurSel(0);
  bar.UpDateComboBoxPerType();
  EXPECT_EQ(Shown(IDC_FILTERBAR_HF), "TP 70");
  EXPECT_TRUE(view.Take().empty());
  // Lists holding "---" alone: the choice "---" is stored and nothing is sent; the notch still sends.
  filtertest::FilterSetScope::Set({});
  Load({1, 8});
  view.Take();
  driver->Select(IDC_FILTERBAR_LF, 0);
  driver->Select(IDC_FILTERBAR_HF, 0);
  EXPECT_EQ(bar.GetLFselPerTypeAt(1), "---");
  EXPECT_EQ(bar.GetHFselPerTypeAt(1), "---");
  EXPECT_TRUE(view.Take().empty());
  driver->Click(IDC_FILTERBAR_NOTCH);
  EXPECT_EQ(view.Take(), (std::vector<Sent>{{0, 1}}));
  // Without a view the choices are kept and nothing goes out.
  bar.SetView(nullptr, nullptr);
  driver->Click(IDC_FILTERBAR_NOTCH);
  EXPECT_EQ(bar.GetNotchSelPerTypeAt(1), 0);
  EXPECT_TRUE(view.Take().empty());
}

TEST_F(FilterBar, PerChannelDialogTakesBackTheChosenRecords) {
  CArrayNewWindows windows;
  bar.SetView(&view, &windows);
  bar.AddFilterPerChSetting("Fp1", "HP 0,5", "TP 70", 1);
  bar.AddFilterPerChSetting("Alt", "HP 0,5", "<NONE>", 0);
  Load({1, 1});  // channels K0 and K1
  view.Take();
  struct Case {
    int sleep;
    int on;
    int ok;
    std::vector<Sent> sent;
  } cases[] = {{0, 0, 1, {{0, 1}}}, {1, 1, 1, {{0, 1}}}, {1, 0, 1, {{0, 0}}}, {0, 0, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sleep " << c.sleep << " on " << c.on << " ok " << c.ok);
    bar.SetSleepMode(c.sleep);
    bar.SetSleepFilterClicked(c.on);
    bar.ChangeSleepButton(c.on);
    bar.m_FilterPerChArray.RemoveAll();
    bar.AddFilterPerChSetting("Fp1", "HP 0,5", "TP 70", 1);
    bar.AddFilterPerChSetting("Alt", "HP 0,5", "<NONE>", 0);
    uitest::OnDialog(IDD_FILTER_TYPE_DLG2, [&](uitest::DialogDriver& d) {
      ASSERT_EQ(windows.GetNumWindows(), 1);
      EXPECT_EQ(windows.GetNewWindowAt(0), CWnd::FromHandle(d.Handle()));
      EXPECT_EQ(d.Items(IDC_FILTER_PERCHAN_LIST).size(), 4u);  // K0, K1, then Fp1 and Alt
      CCheckListBox* list = static_cast<CCheckListBox*>(CWnd::FromHandle(::GetDlgItem(d.Handle(), IDC_FILTER_PERCHAN_LIST)));
      list->SetCheck(1, 1);  // K1 gets a choice of its own
      list->SetCheck(2, 0);  // Fp1 loses its own
      d.Click(c.ok ? IDOK : IDCANCEL);
    });
    bar.GetFilterPerChanDlg();
    EXPECT_EQ(windows.GetNumWindows(), 0);
    EXPECT_EQ(view.Take(), c.sent);
    std::vector<std::string> kept;
    for (INT_PTR i = 0; i < bar.m_FilterPerChArray.GetSize(); ++i) kept.emplace_back(bar.m_FilterPerChArray[i].ChanName.GetString());
    const std::vector<std::string> expected = c.ok ? std::vector<std::string>{"K1", "Alt"} : std::vector<std::string>{"Fp1", "Alt"};
    EXPECT_EQ(kept, expected);
  }
}

TEST_F(FilterBar, PerTypeDialogCopiesTypesUpToCO2) {
  CArrayNewWindows windows;
  for (int t = 0; t < kFilterTraceTypes; ++t) lf[t] = hf[t] = "<NONE>";
  lf[32] = "HP 0,5";
  hf[32] = "TP 70";
  notch[32] = 1;
  bar.SetView(&view, &windows);
  Load({7, 8});
  view.Take();
  for (int sleep : {0, 1}) {
    SCOPED_TRACE(sleep);
    bar.SetSleepMode(sleep);
    uitest::OnDialog(IDD_FILTER_TYPE_DLG1, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(windows.GetNumWindows(), 1);
      EXPECT_EQ(windows.GetNewWindowAt(0), CWnd::FromHandle(d.Handle()));
      // Row 0 is EOG: delete its choice.
      d.Select(IDC_FILTER_PERTYPE_LIST, 0);
      uitest::AnswerMessageBox(IDYES);
      d.Click(IDC_FILTER_PERTYPE_DELETE);
      d.Click(IDOK);
    });
    bar.GetFilterPerTypeDlg();
    uitest::TakeMessageBoxes();
    EXPECT_EQ(windows.GetNumWindows(), 0);
    EXPECT_EQ(view.Take(), (std::vector<Sent>{{0, sleep ? 0 : 1}}));
    EXPECT_EQ(bar.GetLFselPerTypeAt(7), "---");
    EXPECT_EQ(bar.GetHFselPerTypeAt(7), "---");
    EXPECT_EQ(bar.GetLFselPerTypeAt(32), "HP 0,5");  // PLTH stays the bar's own
    EXPECT_EQ(bar.GetHFselPerTypeAt(32), "TP 70");
    EXPECT_EQ(bar.GetNotchSelPerTypeAt(32), 1);
  }
  // Cancel keeps every choice and sends nothing.
  bar.SetSleepMode(0);
  driver->Select(IDC_FILTERBAR_LF, 1);
  view.Take();
  uitest::OnDialog(IDD_FILTER_TYPE_DLG1, [&](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  bar.GetFilterPerTypeDlg();
  EXPECT_EQ(bar.GetLFselPerTypeAt(7), "HP 0,5");
  EXPECT_TRUE(view.Take().empty());
}

TEST_F(FilterBar, SleepModeButtonLayoutAndSize) {
  bar.SetView(&view, nullptr);
  Load({1});
  view.Take();
  const auto rect = [&](int id) {
    CRect r;
    bar.GetDlgItem(id)->GetWindowRect(&r);
    bar.ScreenToClient(&r);
    return r;
  };
  const CRect perChannel = rect(IDC_FILTERBAR_PERCHAN);
  const CRect notchBox = rect(IDC_FILTERBAR_NOTCH);
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_COMMIT), CSize(6 * notchBox.Width(), perChannel.Height() + 9));
  // In normal mode the sleep button changes nothing, not even the on flag.
  bar.ChangeSleepButton(1);
  EXPECT_EQ(bar.IsSleepFilterOn(), 0);
  bar.SetSleepMode(1);
  EXPECT_EQ(bar.GetSleepMode(), 1);
  for (int id : {IDC_FILTERBAR_TYPE, IDC_FILTERBAR_LF, IDC_FILTERBAR_LF_TEXT, IDC_FILTERBAR_HF, IDC_FILTERBAR_HF_TEXT,
                 IDC_FILTERBAR_NOTCH})
    EXPECT_FALSE(driver->IsVisible(id)) << id;
  EXPECT_TRUE(driver->IsVisible(IDC_FILTERBAR_SLEEP));
  const CRect sleep = rect(IDC_FILTERBAR_SLEEP);
  EXPECT_EQ(sleep.left, perChannel.right + 5);
  EXPECT_EQ(sleep.Width(), perChannel.Height() + 7);
  const CSize sleepSize(static_cast<int>(perChannel.Width() * 4.2), perChannel.Height() + 9);
  EXPECT_EQ(bar.CalcDynamicLayout(100, LM_HORZ), sleepSize);
  // Two clicks: on, then off; the button ends released.
  driver->Click(IDC_FILTERBAR_SLEEP);
  EXPECT_EQ(bar.IsSleepFilterOn(), 1);
  EXPECT_EQ(bar.IsSleepFilterClicked(), 1);
  driver->Click(IDC_FILTERBAR_SLEEP);
  EXPECT_EQ(view.Take(), (std::vector<Sent>{{0, 1}, {1, 1}}));
  EXPECT_EQ(bar.IsSleepFilterOn(), 0);
  EXPECT_EQ(bar.IsSleepFilterClicked(), 0);
  // Without a view the clicked flag still toggles, the on flag stays.
  bar.SetView(nullptr, nullptr);
  bar.ApplySleepFilter();
  EXPECT_EQ(bar.IsSleepFilterClicked(), 1);
  EXPECT_EQ(bar.IsSleepFilterOn(), 1);  // ChangeSleepButton keeps the shown state
  EXPECT_TRUE(view.Take().empty());
  bar.SetSleepMode(0);
  EXPECT_TRUE(driver->IsVisible(IDC_FILTERBAR_NOTCH));
  EXPECT_FALSE(driver->IsVisible(IDC_FILTERBAR_SLEEP));
}

TEST_F(FilterBar, ToolTipsOfTheThreeButtonsInBothWidths) {
  bar.SetSleepMode(1);
  struct Case {
    int id;
    const char* text;
  } cases[] = {{IDC_FILTERBAR_PERTYPE, "Filter pro Typ"}, {IDC_FILTERBAR_PERCHAN, "Filter pro Kanal"},
               {IDC_FILTERBAR_SLEEP, "Filter anwenden"}};
  // A tip window (control id 0) asks; the button under the pointer answers.
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&bar, TTS_ALWAYSTIP));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    POINT over{3, 3};
    bar.GetDlgItem(c.id)->ClientToScreen(&over);
    ASSERT_TRUE(SetCursorPos(over.x, over.y));
    TOOLTIPTEXTA narrow{};
    narrow.hdr = NMHDR{tip.m_hWnd, 0, TTN_NEEDTEXTA};
    bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    ASSERT_NE(narrow.lpszText, nullptr);
    EXPECT_STREQ(narrow.lpszText, c.text);
    TOOLTIPTEXTW wide{};
    wide.hdr = NMHDR{tip.m_hWnd, 0, TTN_NEEDTEXTW};
    bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    EXPECT_EQ(std::u16string(wide.szText), std::u16string(c.text, c.text + std::char_traits<char>::length(c.text)));
  }
}

}  // namespace
