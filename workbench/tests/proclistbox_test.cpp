// The processor list in a small dialog over a processor manager of the processing stand-in's processors:
// the drawing of its rows, the three combo boxes over the selected row and what they offer, the picks they
// store, the keyboard and the mouse.
#include "workbench/processing/proclistbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/ui/dc.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "proccatalogue.h"
#include "procviewtest.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

using platform::ui::DrawRecord;

constexpr UINT kDialog = 30110;
constexpr int kList = 30111;
// The control that gets the focus when Tab leaves the list, so the template must hold a focusable
// control with this id after the list.
constexpr int kAfter = 30112;
// Column widths in average characters. The list adds two characters to a width, so the first
// column, of width 8, spans 10 average character widths.
constexpr int kWidths[] = {8, 10, 12, 10, 12};

// The dialog of the tests: the list with its five columns and a row per processor of the view (more rows
// of text when asked), whose selection change prepares the row controls.
class ListDialog : public CDialog {
 public:
  ListDialog(CProcessorManagerKeyFilteringAdapter* adapter, const CRecordingMontage* montage, int extraRows = 0)
      : CDialog(kDialog), m_adapter(adapter), m_montage(montage), m_extraRows(extraRows) {}
  CProcListBox list;

 protected:
  // The list is subclassed first because its member functions need the window handle. Columns,
  // manager, montage and patient are set before the first row goes in.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    list.SubclassDlgItem(kList, this);
    for (int width : kWidths) list.AddColumn(width);
    list.SetProcessorManager(m_adapter);
    list.SetRecordingMontage(m_montage);
    list.SetPatientID(m_adapter->GetPatientID());
    // AddString's result is not used here: row k stands for processor k because the list starts
    // empty and its strings are appended in this order. The tests rely on that match when they
    // select a row.
    for (UINT k = 0; k < m_adapter->GetNumProcessors(); ++k) {
      list.AddString("");
      list.SetTextAt(static_cast<int>(k), PrcProcessorRowText(*m_adapter, k));
      list.SetCheck(static_cast<int>(k), m_adapter->GetActiveAt(k));
    }
    for (int i = 0; i < m_extraRows; ++i) {
      // The extra rows follow the processors, so here AddString's result is needed: with two
      // processors the first extra row is row 2 and reads "Zeile 2".
      const int row = list.AddString("");
      list.SetTextAt(row, ("Nicht ber.\tZeile " + std::to_string(row) + "\t\t\t").c_str());
    }
    return TRUE;
  }
  // The selection change is notified to the dialog, as the list's parent, and has to be passed on
  // for the row controls to appear. GetCurSel gives -1 when no row is selected, which removes
  // them.
  afx_msg void OnSelChange() { list.OnSelChange(list.GetCurSel()); }
  DECLARE_MESSAGE_MAP()

 private:
  CProcessorManagerKeyFilteringAdapter* m_adapter;
  const CRecordingMontage* m_montage;
  int m_extraRows;
};

BEGIN_MESSAGE_MAP(ListDialog, CDialog)
  ON_LBN_SELCHANGE(kList, OnSelChange)
END_MESSAGE_MAP()

class ProcList : public wbtest::DialogTest {
 protected:
  // By default the recording has one reformatted montage, so the montage box offers "Rec" and
  // "Extra"; a derived fixture passes others.
  explicit ProcList(const std::vector<proctest::Reformatted>& reformatted = {{"Extra", {{"Doppelt", "C3*2"}}}})
      : m_env(reformatted) {}
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    ASSERT_TRUE(m_env.Ready());
  }
  // The adapter refers to m_manager, which lives until the fixture is destroyed, so it is deleted
  // here first. It is still null when a test ended before Load.
  void TearDown() override {
    delete m_adapter;
    wbtest::DialogTest::TearDown();
  }
  // The flags say which of the three row controls the processor needs. The script returned may
  // still be changed after Load, as the general settings test does.
  ProcessorScript& Scripted(int i, const char* name, bool montage, bool general, bool additional) {
    return m_env.ScriptedWithFiles(i, name, montage, general, additional);
  }
  std::string SettingsFolder() const { return m_env.SettingsFolder(); }
  void Touch(const std::string& name) const { m_env.Touch(name); }
  // Call it once per test, after the processors are scripted: the manager loads those listed by
  // then, and TearDown deletes one adapter.
  void Load() {
    m_env.Load(m_manager);
    m_adapter = new CProcessorManagerKeyFilteringAdapter(nullptr, &m_manager);
  }
  // Runs the dialog; the script gets the driver of the dialog and that of the list (whose children the
  // combo boxes are).
  void RunList(const std::function<void(uitest::DialogDriver&, uitest::DialogDriver&, CProcListBox&)>& script,
               int extraRows = 0) {
    ListDialog dialog(m_adapter, m_env.Montage(), extraRows);
    Run(dialog, kDialog, [&](uitest::DialogDriver& d) {
      uitest::PumpMessages();
      uitest::DialogDriver list(dialog.list.m_hWnd);
      script(d, list, dialog.list);
      // A failed ASSERT in the script returns from the script alone, so this click still runs and
      // the dialog is closed.
      d.Click(IDCANCEL);
    });
  }
  // Gives the control's rectangle in the list's client coordinates, the ones GetItemRect and the
  // column positions use. The control must exist, as its handle is not checked.
  static CRect PlaceOf(CProcListBox& list, int id) {
    CRect place;
    CWnd::FromHandle(::GetDlgItem(list.m_hWnd, id))->GetWindowRect(&place);
    list.ScreenToClient(&place);
    return place;
  }

  procview::Surroundings m_env;
  CProcessorManager m_manager;
  CProcessorManagerKeyFilteringAdapter* m_adapter = nullptr;
};

// The rows and their drawing: the column positions, a selected row and another one as DrawItem draws them.
TEST_F(ProcList, RowsDrawTheirColumnsAndTheSelectedRowOnlyTheFirstTwo) {
  Scripted(0, "Alpha", true, false, false);
  Load();
  m_manager.SetParamAt(0, "Extra", "", "", 0, nullptr);
  RunList([&](uitest::DialogDriver&, uitest::DialogDriver&, CProcListBox& list) {
    ASSERT_EQ(list.GetNumColumnPositions(), 5);
    CClientDC client(&list);
    client.SelectObject(list.GetFont());
    TEXTMETRIC metrics{};
    client.GetTextMetrics(&metrics);
    const int a = metrics.tmAveCharWidth;
    ASSERT_GT(a, 0);
    // Neighbouring positions give the widths, so this checks 10, 12, 14 and 12 characters for the
    // first four columns. The fifth has no successor to measure against.
    for (int i = 0; i + 1 < 5; ++i)
      EXPECT_EQ(list.GetColumnPosition(i + 1) - list.GetColumnPosition(i), (kWidths[i] + 2) * a) << i;

    CRect row;
    list.GetItemRect(0, &row);
    // DrawItem gets a rectangle that starts at the first column instead of the item's left edge,
    // and the background fill below is expected to start there too.
    row.left = list.GetColumnPosition(0);
    for (bool selected : {false, true}) {
      SCOPED_TRACE(selected);
      // A new backend for each pass keeps the records apart, so front() below is the first drawing
      // of this pass.
      auto backend = std::make_shared<platform::ui::RecordingBackend>();
      CDC dc;
      dc.AttachBackend(backend, platform::ui::DeviceCaps{});
      dc.SelectObject(list.GetFont());
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_LISTBOX;
      item.itemID = 0;
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = selected ? ODS_SELECTED : 0;
      item.hDC = dc.GetSafeHdc();
      item.rcItem = row;
      list.DrawItem(&item);
      std::vector<std::string> texts;
      std::vector<LONG> lefts;
      for (const DrawRecord& r : backend->Records())
        if (r.kind == DrawRecord::Kind::Text) {
          texts.push_back(r.text);
          lefts.push_back(r.rect.left);
        }
      const std::vector<std::string> all = {"Bereit", "ID-Alpha", "Extra"};
      if (selected) {
        EXPECT_EQ(texts, (std::vector<std::string>{"Bereit", "ID-Alpha"}));
      } else {
        EXPECT_EQ(texts, all);
      }
      // The i-th text belongs to column i because the columns without text, which leave no record,
      // are the last ones here.
      for (size_t i = 0; i < lefts.size(); ++i) EXPECT_EQ(lefts[i], list.GetColumnPosition(static_cast<int>(i)));
      ASSERT_FALSE(backend->Records().empty());
      const DrawRecord& fill = backend->Records().front();
      ASSERT_EQ(fill.kind, DrawRecord::Kind::FillRect);
      EXPECT_EQ(fill.rect.left, row.left);
      // The highlight ends where the montage column starts, since the combo boxes lie over the
      // rest of a selected row.
      EXPECT_EQ(fill.rect.right, selected ? list.GetColumnPosition(2) : row.right);
      EXPECT_EQ(fill.brush.color, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    }
  });
}

TEST_F(ProcList, TheRowControlsLieOverTheLastThreeColumns) {
  Scripted(0, "Alpha", false, false, false);
  Scripted(1, "Beta", true, true, true);
  Load();
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CProcListBox& list) {
    d.Select(kList, 1);
    CRect row;
    list.GetItemRect(1, &row);
    // A box reaches from its column's position to the next one; the last takes the row's right
    // edge because there is no sixth position.
    const struct {
      int id;
      int left, right;
    } boxes[] = {{IDC_PROCLIST_MONTAGE, list.GetColumnPosition(2), list.GetColumnPosition(3)},
                 {IDC_PROCLIST_GENERAL, list.GetColumnPosition(3), list.GetColumnPosition(4)},
                 {IDC_PROCLIST_ADDITIONAL, list.GetColumnPosition(4), row.right}};
    for (const auto& b : boxes) {
      SCOPED_TRACE(b.id);
      auto* box = static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(list.m_hWnd, b.id)));
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(l.IsVisible(b.id));
      const CRect place = PlaceOf(list, b.id);
      EXPECT_EQ(place.left, b.left);
      EXPECT_EQ(place.right, b.right);
      EXPECT_EQ(place.top, row.top);
      // Index -1 asks for the height of the selection field and 0 for that of a list entry. Both
      // are three pixels less than the row: a row of 19 pixels gives 16.
      EXPECT_EQ(box->GetItemHeight(-1), row.Height() - 3);
      EXPECT_EQ(box->GetItemHeight(0), row.Height() - 3);
    }
    EXPECT_EQ(l.Items(IDC_PROCLIST_MONTAGE), (std::vector<CString>{"Rec", "Extra"}));
    EXPECT_TRUE(l.IsEnabled(IDC_PROCLIST_MONTAGE));

    // A processor with no montage need and no files: three disabled boxes.
    d.Select(kList, 0);
    for (int id : {IDC_PROCLIST_MONTAGE, IDC_PROCLIST_GENERAL, IDC_PROCLIST_ADDITIONAL}) {
      EXPECT_TRUE(l.IsVisible(id)) << id;
      EXPECT_FALSE(l.IsEnabled(id)) << id;
    }
    // Without a selection the controls go.
    list.OnSelChange(-1);
    EXPECT_EQ(::GetDlgItem(list.m_hWnd, IDC_PROCLIST_MONTAGE), nullptr);
  });
}

class ProcListMontages : public ProcList {
 protected:
  // "Bipolar lang" comes first and begins with the other's name, so a search by beginning alone
  // would stop at index 1 for "Bipolar".
  ProcListMontages()
      : ProcList({{"Bipolar lang", {{"Lang", "C3*2"}}}, {"Bipolar", {{"Kurz", "C3*2"}}}}) {}
};

TEST_F(ProcListMontages, TheStoredMontageIsSelectedByItsNameElseByItsBeginning) {
  Scripted(0, "Alpha", true, true, false);
  Load();
  // "Bipolar" matches index 2 exactly although index 1 begins with it, and case is ignored. "Bip"
  // equals no name, so the first entry beginning with it wins, 1. The empty name gives 0, an
  // unknown one -1.
  const struct {
    const char* stored;
    int selected;
  } cases[] = {{"Bipolar", 2}, {"bipolar", 2}, {"Bip", 1}, {"", 0}, {"Fremd", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    m_manager.SetParamAt(0, c.stored, "", "", 0, nullptr);
    RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CProcListBox&) {
      d.Select(kList, 0);
      EXPECT_EQ(l.Items(IDC_PROCLIST_MONTAGE), (std::vector<CString>{"Rec", "Bipolar lang", "Bipolar"}));
      EXPECT_EQ(l.Selection(IDC_PROCLIST_MONTAGE), c.selected);
      // A montage that is none of these leaves nothing to choose settings for.
      EXPECT_EQ(l.IsEnabled(IDC_PROCLIST_GENERAL), c.selected >= 0);
    });
  }
  EXPECT_TRUE(m_env.reports.Units().empty());
}

TEST_F(ProcList, GeneralSettingsAreTheFilesTheProcessorAcceptsForTheMontage) {
  ProcessorScript& script = Scripted(0, "Alpha", true, true, false);
  // The folder must be missing at the start, or the check after the first dialog would prove
  // nothing.
  ASSERT_EQ(GetFileAttributes(SettingsFolder().c_str()), INVALID_FILE_ATTRIBUTES);
  Load();
  // Stored with a capital A, while the file touched later is "a.sng", so the selection has to
  // ignore case.
  m_manager.SetParamAt(0, "Rec", (SettingsFolder() + "A.sng").c_str(), "", 0, nullptr);
  // The folder is made when missing: empty then.
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CProcListBox&) {
    d.Select(kList, 0);
    EXPECT_TRUE(l.Items(IDC_PROCLIST_GENERAL).empty());
  });
  EXPECT_NE(GetFileAttributes(SettingsFolder().c_str()), INVALID_FILE_ATTRIBUTES);

  for (const char* name : {"a.sng", "b.sng", "c.sng", "d.txt"}) Touch(name);
  script.generalFileResult[SettingsFolder() + "c.sng"] = 1;
  // The keys join montage index and path. For "Rec" a and b are left, c being refused as a file
  // and d.txt having another extension; for "Extra", index 1, the status 3 also drops b.
  script.setParametersStatusFor["1:" + SettingsFolder() + "b.sng"] = 3;
  script.setParametersStatusFor["1:" + SettingsFolder() + "c.sng"] = 5;
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CProcListBox& list) {
    d.Select(kList, 0);
    std::vector<CString> items = l.Items(IDC_PROCLIST_GENERAL);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<CString>{"a", "b"}));
    // The stored file, by its base name with the case ignored.
    ASSERT_GE(l.Selection(IDC_PROCLIST_GENERAL), 0);
    EXPECT_EQ(l.Items(IDC_PROCLIST_GENERAL)[static_cast<size_t>(l.Selection(IDC_PROCLIST_GENERAL))], "a");

    // A montage pick refills the list for that montage and stores the montage with the file still chosen.
    l.Select(IDC_PROCLIST_MONTAGE, 1);
    EXPECT_EQ(l.Items(IDC_PROCLIST_GENERAL), (std::vector<CString>{"a"}));
    CString montage, general;
    m_manager.GetParamAt(0, &montage, &general, nullptr, nullptr, nullptr);
    EXPECT_EQ(montage, "Extra");
    EXPECT_EQ(std::string(general), SettingsFolder() + "a.sng");
    EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tExtra\ta\t"));

    // A general settings pick stores the file of the folder.
    l.Select(IDC_PROCLIST_MONTAGE, 0);
    const std::vector<CString> now = l.Items(IDC_PROCLIST_GENERAL);
    // The position is searched because the order in which the folder yields its files is not
    // relied on.
    const int b = static_cast<int>(std::find(now.begin(), now.end(), CString("b")) - now.begin());
    l.Select(IDC_PROCLIST_GENERAL, b);
    m_manager.GetParamAt(0, &montage, &general, nullptr, nullptr, nullptr);
    EXPECT_EQ(montage, "Rec");
    EXPECT_EQ(std::string(general), SettingsFolder() + "b.sng");
    EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tRec\tb\t"));

    // A pick while no row is selected is a programming error.
    list.SetCurSel(-1);
    l.Select(IDC_PROCLIST_GENERAL, 0);
    EXPECT_EQ(m_env.reports.Units(), std::vector<std::string>{"ProcList"});
  });
}

TEST_F(ProcList, TabGoesThroughTheEnabledBoxesAndOutOfTheList) {
  Scripted(0, "Alpha", false, false, true);
  Scripted(1, "Beta", true, true, true);
  Load();
  m_manager.SetParamAt(1, "Rec", "", "", 0, nullptr);
  Touch("a.sng");
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver&, CProcListBox& list) {
    const auto focus = [] { return ::GetDlgCtrlID(::GetFocus()); };
    // Only the additional box is enabled: straight to it, then out of the list.
    d.Select(kList, 0);
    EXPECT_EQ(focus(), kList);
    d.PressKey(VK_TAB);
    uitest::PumpMessages();
    EXPECT_EQ(focus(), IDC_PROCLIST_ADDITIONAL);
    d.PressKey(VK_TAB);
    uitest::PumpMessages();
    EXPECT_EQ(focus(), kAfter);

    d.Select(kList, 1);
    // The first round ended behind the list, so the focus is brought back before the four Tabs.
    list.SetFocus();
    for (int expected : {IDC_PROCLIST_MONTAGE, IDC_PROCLIST_GENERAL, IDC_PROCLIST_ADDITIONAL, kAfter}) {
      d.PressKey(VK_TAB);
      uitest::PumpMessages();
      EXPECT_EQ(focus(), expected);
    }

    // Space toggles the selected row's check mark.
    list.SetFocus();
    const int before = list.GetCheck(1);
    d.PressKey(VK_SPACE);
    uitest::PumpMessages();
    EXPECT_EQ(list.GetCheck(1), 1 - before);
  });
}

TEST_F(ProcList, ClicksDoNotScrollAndScrollingMovesTheBoxesWithTheirRow) {
  Scripted(0, "Alpha", true, false, false);
  Scripted(1, "Beta", true, false, false);
  Load();
  RunList(
      [&](uitest::DialogDriver& d, uitest::DialogDriver&, CProcListBox& list) {
        CRect client;
        list.GetClientRect(&client);
        // The last row wholly in view: a client height of 100 with rows of 16 gives 100 / 16 - 1 =
        // 5. The 40 extra rows let the list fill its window and scroll.
        const int last = client.Height() / list.GetItemHeight(0) - 1;
        CRect row;
        list.GetItemRect(last, &row);
        // Five pixels from the left edge is on the check mark, so the click also turns the row's
        // check on.
        uitest::Click(list.m_hWnd, POINT{row.left + 5, row.CenterPoint().y});
        uitest::PumpMessages();
        EXPECT_EQ(list.GetTopIndex(), 0);
        EXPECT_EQ(list.GetCheck(last), 1);

        // The list scrolls as by its scroll bar: the boxes follow their row.
        d.Select(kList, 1);
        const int before = PlaceOf(list, IDC_PROCLIST_MONTAGE).top;
        list.SetTopIndex(1);
        uitest::PumpMessages();
        // Read again because scrolling moved the row; the comparison with the earlier top shows
        // that it really moved.
        list.GetItemRect(1, &row);
        EXPECT_EQ(PlaceOf(list, IDC_PROCLIST_MONTAGE).top, row.top);
        EXPECT_LT(row.top, before);
      },
      40);
}

TEST_F(ProcList, WithoutACatalogueTheAdditionalBoxStaysEmpty) {
  Scripted(0, "Alpha", false, false, true);
  Load();
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CProcListBox& list) {
    d.Select(kList, 0);
    EXPECT_TRUE(l.Items(IDC_PROCLIST_ADDITIONAL).empty());
    EXPECT_TRUE(l.IsEnabled(IDC_PROCLIST_ADDITIONAL));
    EXPECT_EQ(list.GetAdditionalFiles().GetSize(), 0);
  });
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

// On the test's catalogue: the additional parameter files are the catalogue's "SXT" files that the processor
// accepts, shown by their descriptions; with per-patient files only the patient's.
class ProcListCatalogue : public proctest::ProcessorCatalogue {};

TEST_P(ProcListCatalogue, OffersTheCatalogueFilesByTheirDescriptionsAndStoresThePick) {
  // The fifth column shows the picked file's description.
  CheckListOffersCatalogueFiles(
      kDialog, kList, IDC_PROCLIST_ADDITIONAL, "Bereit\tID1\t\t\t",
      [&](CProcessorManagerKeyFilteringAdapter& adapter) {
        return std::make_unique<ListDialog>(&adapter, proctest::MontageOf(m_recording.get()));
      },
      [](ListDialog& dialog) -> const CStringArray& { return dialog.list.GetAdditionalFiles(); });
}

// A parameterised suite runs no test until it is instantiated; here with one engine, whose name
// becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, ProcListCatalogue, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
