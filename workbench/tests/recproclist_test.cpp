// The recording template editor's processor list in a small dialog over a processor manager of the
// processing stand-in's processors: its row texts, the drawing of its columns, the four controls over the
// selected row and what they offer and store, the keyboard and the mouse.
#include "workbench/recording/recproclist.h"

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

// The processor list dialog of the tests: the list, and an edit control after it.
constexpr UINT kRecProcListDialog = 30110;
constexpr int kRecProcListList = 30111;
// Stands after the list in the dialog, so that the Tab test can see the focus leave the list.
constexpr int kRecProcListAfter = 30112;
// State, name, DV, montage, general settings, additional parameters.
constexpr UINT kRecProcListWidths[] = {8, 10, 4, 12, 10, 12};
// In column order from left to right, which is also the order in which Tab visits them.
constexpr int kControls[] = {IDC_RECPROC_DV, IDC_RECPROC_MONTAGE, IDC_RECPROC_GENERAL, IDC_RECPROC_ADDITIONAL};

// The tests fill this by position, as in {true, 1, 0, 40}, so a new member belongs at the end or
// the existing cases change their meaning.
struct RecProcListLayout {
  // Governs two columns: without it the dialog declares no additional settings column either.
  bool dvColumn = true;
  int digitalVideo = 1;
  int dbLess = 0;
  // Rows below the processors' own, with no processor behind them; they make the list long enough
  // to scroll.
  int extraRows = 0;
  bool montageColumn = true;
};

// The editor's part: the columns declared, a row per processor with its text and check mark, the adapter,
// montage, patient and flags handed over, and the selection's rows prepared.
class RecProcListListDialog : public CDialog {
 public:
  // Adapter and montage are kept as plain pointers and must outlive the dialog.
  RecProcListListDialog(CProcessorManagerKeyFilteringAdapter* adapter, const CRecordingMontage* montage,
                        RecProcListLayout layout)
      : CDialog(kRecProcListDialog), m_adapter(adapter), m_montage(montage), m_layout(layout) {}
  CRecProcListBox list;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    list.SubclassDlgItem(kRecProcListList, this);
    // The columns are declared from left to right after the list is emptied, and their order fixes
    // their indexes: with all six, video is 2 and additional settings 5.
    list.RemoveAll();
    list.SetStateColumn(kRecProcListWidths[0]);
    list.SetNameColumn(kRecProcListWidths[1]);
    if (m_layout.dvColumn) list.SetDVColumn(kRecProcListWidths[2]);
    if (m_layout.montageColumn) list.SetMontageColumn(kRecProcListWidths[3]);
    list.SetGeneralSettingsColumn(kRecProcListWidths[4]);
    if (m_layout.dvColumn) list.SetAdditionalSettingsColumn(kRecProcListWidths[5]);
    list.SetParent(this);
    // Manager, montage and the two flags are handed over before the rows are built, because
    // BuildRowText needs them: a row says "An" or "Aus" depending on the template's video flag.
    list.SetProcessorManager(m_adapter);
    list.SetRecordingMontage(m_montage);
    list.SetPatientID(m_adapter->GetPatientID());
    list.SetDbLessRec(m_layout.dbLess);
    list.SetDigitalVideo(m_layout.digitalVideo);
    for (UINT k = 0; k < m_adapter->GetNumProcessors(); ++k) {
      list.AddString("");
      // The text is built from the processor at the same index, so row k and processor k must stay
      // in step.
      list.SetTextAt(static_cast<int>(k), list.BuildRowText(k));
      list.SetCheck(static_cast<int>(k), m_adapter->GetActiveAt(k));
    }
    for (int i = 0; i < m_layout.extraRows; ++i) {
      const int row = list.AddString("");
      // Two fields only, so these rows have fewer fields than the list has columns.
      list.SetTextAt(row, ("Nicht ber.\tZeile " + std::to_string(row)).c_str());
    }
    return TRUE;
  }
  // The list's notification arrives at its parent. The list creates, moves or removes its controls
  // only when the row is passed back to it here.
  afx_msg void OnSelChange() { list.OnSelChange(list.GetCurSel()); }
  DECLARE_MESSAGE_MAP()

 private:
  CProcessorManagerKeyFilteringAdapter* m_adapter;
  const CRecordingMontage* m_montage;
  RecProcListLayout m_layout;
};

BEGIN_MESSAGE_MAP(RecProcListListDialog, CDialog)
  ON_LBN_SELCHANGE(kRecProcListList, OnSelChange)
END_MESSAGE_MAP()

using Script = std::function<void(uitest::DialogDriver&, uitest::DialogDriver&, CRecProcListBox&)>;

// Gives the control's place in the list's client coordinates, where it can be compared with
// GetItemRect and GetColumnPosition. The control must exist, as its window is used without a
// check.
CRect PlaceOf(CRecProcListBox& list, int id) {
  CRect place;
  CWnd::FromHandle(::GetDlgItem(list.m_hWnd, id))->GetWindowRect(&place);
  list.ScreenToClient(&place);
  return place;
}

class RecProcList : public wbtest::DialogTest {
 protected:
  // Unless a test asks for others, there is one montage, "Extra", besides the recording's own
  // "Rec"; in the selector "Rec" is entry 0 and "Extra" entry 1.
  explicit RecProcList(const std::vector<proctest::Reformatted>& reformatted = {{"Extra", {{"Doppelt", "C3*2"}}}})
      : m_env(reformatted) {}
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    ASSERT_TRUE(m_env.Ready());
  }
  ProcessorScript& Scripted(int i, const char* name, bool montage, bool general, bool additional, bool video = false) {
    return m_env.ScriptedWithFiles(i, name, montage, general, additional, video);
  }
  std::string SettingsFolder() const { return m_env.SettingsFolder(); }
  void Touch(const std::string& name) const { m_env.Touch(name); }
  // The tests set up their processors with Scripted before this call. The adapter is made last, as
  // it works on the loaded manager.
  void Load() {
    m_env.Load(m_manager);
    m_adapter = std::make_unique<CProcessorManagerKeyFilteringAdapter>(nullptr, &m_manager);
  }
  // Runs the dialog: the script gets the dialog's driver, the list's (whose children the controls are) and
  // the list, once the dialog has drawn.
  void RunList(const Script& script, RecProcListLayout layout = {}) {
    // Every run gets a new dialog over the same manager, so parameters stored in one run are still
    // there in the next.
    RecProcListListDialog dialog(m_adapter.get(), m_env.Montage(), layout);
    Run(dialog, kRecProcListDialog, [&](uitest::DialogDriver& d) {
      // Lets the first drawing finish before the script looks at the list.
      uitest::PumpMessages();
      // The four controls are children of the list and not of the dialog, so the dialog's driver
      // would not find them.
      uitest::DialogDriver list(dialog.list.m_hWnd);
      script(d, list, dialog.list);
      d.Click(IDCANCEL);
    });
  }
  // Reads the manager and not the list: 0 is the montage, 1 the general settings, 2 the additional
  // parameters, and 3 the video flag as text.
  CString Stored(UINT k, int what) {
    CString texts[3];
    int video = 0;
    m_manager.GetParamAt(k, &texts[0], &texts[1], &texts[2], nullptr, &video);
    return what < 3 ? texts[what] : CString(std::to_string(video).c_str());
  }

  procview::Surroundings m_env;
  CProcessorManager m_manager;
  std::unique_ptr<CProcessorManagerKeyFilteringAdapter> m_adapter;
};

// ---------------------------------------------------------------------------------------------------------
// Rows

TEST_F(RecProcList, RowTextsShowStateNameVideoMontageAndFilesByName) {
  Scripted(0, "Alpha", true, true, true, true);
  Scripted(1, "Beta", true, true, false, false);
  Load();
  const std::string general = SettingsFolder() + "Schlaf.sng";
  const struct {
    const char* what;
    RecProcListLayout layout;
    // The stored flag is not always what the row shows: with the template's video off the row says
    // "Aus" even for 1, and a processor without video says "N/A" for both values.
    int videoParameter;
    const char* alpha;
    const char* beta;
  } cases[] = {
      {"video on", {true, 1}, 1, "Bereit\tID-Alpha\tAn\tExtra\tSchlaf\tzusatz", "Nicht ber.\tID-Beta\tN/A\tFremd\t\t"},
      {"video off in the processor", {true, 1}, 0, "Bereit\tID-Alpha\tAus\tExtra\tSchlaf\tzusatz",
       "Nicht ber.\tID-Beta\tN/A\tFremd\t\t"},
      {"video off in the template", {true, 0}, 1, "Bereit\tID-Alpha\tAus\tExtra\tSchlaf\tzusatz",
       "Nicht ber.\tID-Beta\tN/A\tFremd\t\t"},
      {"no video column", {false, 1}, 1, "Bereit\tID-Alpha\tExtra\tSchlaf", "Nicht ber.\tID-Beta\tFremd\t"},
  };
  // Any status other than 0 would do here only if the list took it so; this one turns Beta's state
  // to "Nicht ber." while Alpha stays "Bereit".
  m_env.Script(1).setParametersStatus = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are stored with their full paths, but the row shows the bare names, without
    // folder and extension: "zusatz" for the second.
    m_manager.SetParamAt(0, "Extra", general.c_str(), "E:\\Dateien\\zusatz.sxt", c.videoParameter, nullptr);
    // "Fremd" is none of the montages offered, and the row still shows it as stored.
    m_manager.SetParamAt(1, "Fremd", "", "", c.videoParameter, nullptr);
    RunList(
        [&](uitest::DialogDriver&, uitest::DialogDriver&, CRecProcListBox& list) {
          EXPECT_EQ(list.GetTextAt(0), CString(c.alpha));
          EXPECT_EQ(list.GetTextAt(1), CString(c.beta));
        },
        c.layout);
  }
}

TEST_F(RecProcList, ColumnsStandApartByTheirWidthsAndTheSelectedRowDrawsStateAndName) {
  Scripted(0, "Alpha", true, false, false);
  Load();
  m_manager.SetParamAt(0, "Extra", "", "", 0, nullptr);
  RunList([&](uitest::DialogDriver&, uitest::DialogDriver&, CRecProcListBox& list) {
    ASSERT_EQ(list.GetNumColumnPositions(), 6);
    EXPECT_EQ(list.GetDVIndex(), 2u);
    EXPECT_EQ(list.GetAdditionalSettingsIndex(), 5u);
    CClientDC client(&list);
    // The widths are multiples of the average character width, so it must be measured in the
    // list's own font.
    client.SelectObject(list.GetFont());
    TEXTMETRIC metrics{};
    client.GetTextMetrics(&metrics);
    const int a = metrics.tmAveCharWidth;
    ASSERT_GT(a, 0);
    // Each column is its declared width plus two characters: the name column of 10 takes 12
    // average widths.
    for (int i = 0; i + 1 < 6; ++i)
      EXPECT_EQ(list.GetColumnPosition(i + 1) - list.GetColumnPosition(i),
                (static_cast<int>(kRecProcListWidths[i]) + 2) * a)
          << i;

    CRect row;
    list.GetItemRect(0, &row);
    // The drawing begins at the first column, and the fill's left edge is compared with this value
    // below.
    row.left = list.GetColumnPosition(0);
    // Draws one row into a recording backend as the system would ask for it. The text goes into
    // the list first, because the drawing request carries only the row's index.
    const auto draw = [&](int index, bool selected, const char* text) {
      list.SetTextAt(index, text);
      // Shared with the device context, so the records remain readable after the context has gone
      // at the end of the lambda.
      auto backend = std::make_shared<platform::ui::RecordingBackend>();
      CDC dc;
      dc.AttachBackend(backend, platform::ui::DeviceCaps{});
      dc.SelectObject(list.GetFont());
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_LISTBOX;
      item.itemID = static_cast<UINT>(index);
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = selected ? ODS_SELECTED : 0;
      item.hDC = dc.GetSafeHdc();
      item.rcItem = row;
      list.DrawItem(&item);
      return backend;
    };
    const struct {
      bool selected;
      const char* text;
      // The selected row draws just state and name, since the controls lie over its other columns.
      std::vector<std::string> drawn;
    } cases[] = {
        {false, "Bereit\tID-Alpha\tN/A\tExtra\ta\tb", {"Bereit", "ID-Alpha", "N/A", "Extra", "a", "b"}},
        {true, "Bereit\tID-Alpha\tN/A\tExtra\ta\tb", {"Bereit", "ID-Alpha"}},
        // Fewer fields than columns: the last one stands in the rest.
        {false, "Bereit\tID-Alpha\tN/A\tExtra", {"Bereit", "ID-Alpha", "N/A", "Extra", "Extra", "Extra"}},
        {false, "Einzig", {"Einzig", "Einzig", "Einzig", "Einzig", "Einzig", "Einzig"}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      const auto backend = draw(0, c.selected, c.text);
      std::vector<std::string> texts;
      std::vector<LONG> lefts;
      // Texts and their left edges are collected in drawing order, so the n-th text must start at
      // the n-th column.
      for (const DrawRecord& r : backend->Records())
        if (r.kind == DrawRecord::Kind::Text) {
          texts.push_back(r.text);
          lefts.push_back(r.rect.left);
        }
      EXPECT_EQ(texts, c.drawn);
      for (size_t i = 0; i < lefts.size(); ++i) EXPECT_EQ(lefts[i], list.GetColumnPosition(static_cast<int>(i)));
      ASSERT_FALSE(backend->Records().empty());
      // The background has to be the first record; filled later, it would cover the text.
      const DrawRecord& fill = backend->Records().front();
      ASSERT_EQ(fill.kind, DrawRecord::Kind::FillRect);
      EXPECT_EQ(fill.rect.left, row.left);
      // In the selected row the highlight ends where the video column begins, which leaves the
      // area of the controls out.
      EXPECT_EQ(fill.rect.right, c.selected ? list.GetColumnPosition(2) : row.right);
      EXPECT_EQ(fill.brush.color, ::GetSysColor(c.selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    }

    // The horizontal extent is the widest row's: its last field's end and one character more.
    list.AddString("");
    draw(1, false, "Bereit\tID-Alpha\tN/A\tExtra\ta\tganz am Ende");
    // The short row is drawn after the wide one: the extent must keep the widest row and not
    // follow the last one drawn.
    draw(0, false, "kurz");
    CClientDC measure(&list);
    measure.SelectObject(list.GetFont());
    // The last field starts at column 5, so the extent is that position, the field's measured
    // width and one average character.
    EXPECT_EQ(list.GetHorizontalExtent(), list.GetColumnPosition(5) + measure.GetTextExtent("ganz am Ende").cx + a);
  });
}

// ---------------------------------------------------------------------------------------------------------
// The controls of the selected row

TEST_F(RecProcList, TheControlsLieOverTheirColumnsOfTheSelectedRow) {
  Scripted(0, "Alpha", true, true, true, true);
  Scripted(1, "Beta", false, false, false, false);
  Load();
  m_manager.SetParamAt(0, "Rec", "", "", 1, nullptr);
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CRecProcListBox& list) {
    // Selecting through the driver sends the notification that makes the list create its controls.
    d.Select(kRecProcListList, 0);
    CRect row;
    list.GetItemRect(0, &row);
    const struct {
      int id;
      int left, right, bottom;
    } controls[] = {
        {IDC_RECPROC_DV, list.GetColumnPosition(2), list.GetColumnPosition(3), row.bottom},
        {IDC_RECPROC_MONTAGE, list.GetColumnPosition(3), list.GetColumnPosition(4), row.top + 100},
        {IDC_RECPROC_GENERAL, list.GetColumnPosition(4), list.GetColumnPosition(4) + 140, row.top + 100},
        {IDC_RECPROC_ADDITIONAL, list.GetColumnPosition(5), row.right, row.top + 100},
    };
    for (const auto& c : controls) {
      SCOPED_TRACE(c.id);
      ASSERT_NE(::GetDlgItem(list.m_hWnd, c.id), nullptr);
      EXPECT_TRUE(l.IsVisible(c.id));
      const CRect place = PlaceOf(list, c.id);
      EXPECT_EQ(place.left, c.left);
      EXPECT_EQ(place.right, c.right);
      EXPECT_EQ(place.top, row.top);
      // Only the check box fills the row's height, so its bottom edge is compared. For the
      // selectors the item heights are checked instead: -1 asks for the closed field and 0 for the
      // entries.
      if (c.id == IDC_RECPROC_DV) {
        EXPECT_EQ(place.bottom, c.bottom);
      } else {
        auto* selector = static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(list.m_hWnd, c.id)));
        EXPECT_EQ(selector->GetItemHeight(-1), row.Height() - 3);
        EXPECT_EQ(selector->GetItemHeight(0), row.Height() - 3);
      }
    }
    EXPECT_EQ(l.Items(IDC_RECPROC_MONTAGE), (std::vector<CString>{"Rec", "Extra"}));
    EXPECT_EQ(l.Selection(IDC_RECPROC_MONTAGE), 0);
    EXPECT_EQ(l.CheckState(IDC_RECPROC_DV), BST_CHECKED);
    EXPECT_TRUE(l.IsEnabled(IDC_RECPROC_DV));

    // A processor without montage, files or video: every control there, none live.
    d.Select(kRecProcListList, 1);
    // The controls exist for this processor as well, but disabled, so they still cover the columns
    // that the selected row does not draw.
    for (int id : kControls) {
      EXPECT_TRUE(l.IsVisible(id)) << id;
      EXPECT_FALSE(l.IsEnabled(id)) << id;
    }
    EXPECT_EQ(l.CheckState(IDC_RECPROC_DV), BST_UNCHECKED);
    // A row outside the processors removes the four controls.
    for (int outside : {-1, 2}) {
      // Brings the controls back before each removal, so that the second pass does not pass merely
      // because the first removed them.
      d.Select(kRecProcListList, 0);
      list.OnSelChange(outside);
      for (int id : kControls) EXPECT_EQ(::GetDlgItem(list.m_hWnd, id), nullptr) << outside << " " << id;
    }
  });
}

TEST_F(RecProcList, TheVideoBoxIsLiveOnlyForAProcessorWithVideoWhileTheTemplateRecordsVideo) {
  const struct {
    bool supports;
    int templateVideo;
    int parameter;
    // The tick needs all three: video in the processor, in the template and in the parameter.
    // Being live needs just the first two, as the second case shows.
    int checked;
    bool enabled;
  } cases[] = {{true, 1, 1, BST_CHECKED, true},   {true, 1, 0, BST_UNCHECKED, true},
               {true, 0, 1, BST_UNCHECKED, false}, {false, 1, 1, BST_UNCHECKED, false}};
  ProcessorScript& script = Scripted(0, "Alpha", true, false, false);
  Load();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.supports) + std::to_string(c.templateVideo) + std::to_string(c.parameter));
    // The specs are changed after loading, and the dialog opened next follows them.
    script.specs.SetSupportsDigitalVideo(c.supports);
    m_manager.SetParamAt(0, "Rec", "", "", c.parameter, nullptr);
    RunList(
        [&](uitest::DialogDriver& d, uitest::DialogDriver& l, CRecProcListBox& list) {
          d.Select(kRecProcListList, 0);
          EXPECT_EQ(l.CheckState(IDC_RECPROC_DV), c.checked);
          EXPECT_EQ(l.IsEnabled(IDC_RECPROC_DV), c.enabled);
          // A disabled box takes no click, so there is nothing more to try.
          if (!c.enabled) return;
          // The box writes the video flag and the row shows it.
          l.Click(IDC_RECPROC_DV);
          // The click turns the stored flag round, so the case that starts with 1 ends with 0 and
          // its row goes from "An" to "Aus".
          EXPECT_EQ(Stored(0, 3), CString(c.parameter ? "0" : "1"));
          const char* shown = c.parameter ? "Bereit\tID-Alpha\tAus\tRec\t\t" : "Bereit\tID-Alpha\tAn\tRec\t\t";
          EXPECT_EQ(list.GetTextAt(0), CString(shown));
        },
        RecProcListLayout{true, c.templateVideo});
  }
  // With the template's video off, the next change writes the flag back as off.
  m_manager.SetParamAt(0, "Rec", "", "", 1, nullptr);
  script.specs.SetSupportsDigitalVideo(1);
  RunList(
      [&](uitest::DialogDriver& d, uitest::DialogDriver& l, CRecProcListBox&) {
        d.Select(kRecProcListList, 0);
        l.Select(IDC_RECPROC_MONTAGE, 1);
        EXPECT_EQ(Stored(0, 3), "0");
      },
      RecProcListLayout{true, 0});
}

class RecProcListMontages : public RecProcList {
 protected:
  // The longer name comes first on purpose: a search by beginning then meets "Bipolar lang" before
  // "Bipolar".
  RecProcListMontages() : RecProcList({{"Bipolar lang", {{"Lang", "C3*2"}}}, {"Bipolar", {{"Kurz", "C3*2"}}}}) {}
};

TEST_F(RecProcListMontages, TheMontageEntryBeginningWithTheParameterIsSelected) {
  Scripted(0, "Alpha", true, true, false);
  Load();
  Touch("a.sng");
  const struct {
    const char* stored;
    // The first entry that begins with the stored text wins, regardless of case. "bipolar"
    // therefore gives entry 1 although entry 2 is the exact name. An unknown or empty montage
    // selects nothing.
    int selected;
  } cases[] = {{"bipolar", 1}, {"Bipolar lang", 1}, {"BIP", 1}, {"rec", 0}, {"Fremd", -1}, {"", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // A settings file is stored and present, so that an empty selector in the last two cases is
    // due to the montage.
    m_manager.SetParamAt(0, c.stored, (SettingsFolder() + "a.sng").c_str(), "", 0, nullptr);
    RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CRecProcListBox&) {
      d.Select(kRecProcListList, 0);
      EXPECT_EQ(l.Items(IDC_RECPROC_MONTAGE), (std::vector<CString>{"Rec", "Bipolar lang", "Bipolar"}));
      EXPECT_EQ(l.Selection(IDC_RECPROC_MONTAGE), c.selected);
      // A montage that is none of these leaves no settings to choose.
      EXPECT_EQ(l.IsEnabled(IDC_RECPROC_GENERAL), c.selected >= 0);
      EXPECT_EQ(l.Items(IDC_RECPROC_GENERAL).empty(), c.selected < 0);
    });
  }
  // An unknown or empty montage is ordinary input here and makes no report.
  EXPECT_TRUE(m_env.reports.Units().empty());
}

TEST_F(RecProcList, GeneralSettingsAreTheFilesTheProcessorAcceptsForTheMontage) {
  ProcessorScript& script = Scripted(0, "Alpha", true, true, false);
  Load();
  // The extension counts regardless of case, so B.SNG is offered, while e.txt never is.
  for (const char* name : {"a.sng", "B.SNG", "c.sng", "d.sng", "e.txt"}) Touch(name);
  // Refused as a file, so it is missing under both montages.
  script.generalFileResult[SettingsFolder() + "c.sng"] = 1;
  // The key is the montage's index and the path. Status 3 takes d.sng out under "Rec" (0) and
  // status 5 takes B.SNG out under "Extra" (1), which leaves a and B for the first and a and d for
  // the second.
  script.setParametersStatusFor["0:" + SettingsFolder() + "d.sng"] = 3;
  script.setParametersStatusFor["1:" + SettingsFolder() + "B.SNG"] = 5;
  script.setParametersStatusFor["1:" + SettingsFolder() + "a.sng"] = 4;  // only 3 and 5 leave a file out
  m_manager.SetParamAt(0, "Rec", (SettingsFolder() + "B.SNG").c_str(), "", 0, nullptr);
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CRecProcListBox& list) {
    // Sorted before comparing, so the test does not depend on the order in which the files are
    // found; capitals sort before small letters, hence "B" before "a".
    const auto sorted = [&] {
      std::vector<CString> items = l.Items(IDC_RECPROC_GENERAL);
      std::sort(items.begin(), items.end());
      return items;
    };
    // Gives the chosen entry by its text, as its index depends on that same order.
    const auto chosen = [&] {
      const int at = l.Selection(IDC_RECPROC_GENERAL);
      return at < 0 ? CString("<keine>") : l.Items(IDC_RECPROC_GENERAL)[static_cast<size_t>(at)];
    };
    d.Select(kRecProcListList, 0);
    EXPECT_EQ(sorted(), (std::vector<CString>{"B", "a"}));
    EXPECT_EQ(chosen(), "B");

    // Another montage refills the list; the file is kept only while the processor still takes it.
    l.Select(IDC_RECPROC_MONTAGE, 1);
    EXPECT_EQ(sorted(), (std::vector<CString>{"a", "d"}));
    // B.SNG is not accepted for "Extra", so the selector shows no choice and the stored path is
    // emptied with it.
    EXPECT_EQ(chosen(), "<keine>");
    EXPECT_EQ(Stored(0, 0), "Extra");
    EXPECT_EQ(Stored(0, 1), "");
    EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tN/A\tExtra\t\t"));

    // A general settings choice stores the file of the processor's folder.
    const std::vector<CString> now = l.Items(IDC_RECPROC_GENERAL);
    // The entry's index is looked up by name, for the same reason as above.
    l.Select(IDC_RECPROC_GENERAL, static_cast<int>(std::find(now.begin(), now.end(), CString("a")) - now.begin()));
    // The selector shows the bare name, but what is stored is the full path.
    EXPECT_EQ(std::string(Stored(0, 1)), SettingsFolder() + "a.sng");
    // Status 4 leaves the file in the selector and the choice is stored, yet the processor does
    // not take these parameters, so the row says "Nicht ber.".
    EXPECT_EQ(list.GetTextAt(0), CString("Nicht ber.\tID-Alpha\tN/A\tExtra\ta\t")) << "status 4 for a.sng on Extra";
    // Back on "Rec" the same file is accepted without objection: it stays chosen and stored, and
    // the row is "Bereit" again.
    l.Select(IDC_RECPROC_MONTAGE, 0);
    EXPECT_EQ(chosen(), "a");
    EXPECT_EQ(std::string(Stored(0, 1)), SettingsFolder() + "a.sng");
    EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tN/A\tRec\ta\t"));

    // A change without a selected row is a programming error.
    list.SetCurSel(-1);
    l.Select(IDC_RECPROC_GENERAL, 0);
    EXPECT_EQ(m_env.reports.Units(), std::vector<std::string>{"RProcList"});
  });
}

// A processor not set up yet shows no general settings file chosen, as its parameters hold none.
TEST_F(RecProcList, WithoutGeneralSettingsNoFileIsShownChosen) {
  Scripted(0, "Alpha", false, true, false);
  Load();
  Touch("a.sng");
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver& l, CRecProcListBox&) {
    d.Select(kRecProcListList, 0);
    EXPECT_EQ(l.Items(IDC_RECPROC_GENERAL), (std::vector<CString>{"a"}));
    // A single file is not chosen on its own, and selecting the row stores nothing.
    EXPECT_EQ(l.Selection(IDC_RECPROC_GENERAL), -1);
    EXPECT_EQ(Stored(0, 1), "");
  });
}

TEST_F(RecProcList, WithoutAMontageColumnTheProcessorTakesTheRecordingMontage) {
  Scripted(0, "Alpha", true, true, false);
  Load();
  Touch("a.sng");
  // The stored montage differs from the recording's, so that the change made by the selection can
  // be seen.
  m_manager.SetParamAt(0, "Extra", (SettingsFolder() + "a.sng").c_str(), "", 0, nullptr);
  RunList(
      [&](uitest::DialogDriver& d, uitest::DialogDriver& l, CRecProcListBox& list) {
        d.Select(kRecProcListList, 0);
        EXPECT_EQ(::GetDlgItem(list.m_hWnd, IDC_RECPROC_MONTAGE), nullptr);
        // Selecting the row is enough to store the recording's montage, as there is no selector
        // for it. The settings file is kept, since it is accepted there as well.
        EXPECT_EQ(Stored(0, 0), "Rec");
        EXPECT_EQ(std::string(Stored(0, 1)), SettingsFolder() + "a.sng");
        EXPECT_EQ(list.GetTextAt(0), CString("Bereit\tID-Alpha\tRec\ta"));
        EXPECT_TRUE(l.IsEnabled(IDC_RECPROC_GENERAL));
      },
      RecProcListLayout{false, 1, 0, 0, false});
}

TEST_F(RecProcList, AProcessorThatNeedsTheCatalogueLosesItsCheckInARecordingWithoutIt) {
  Scripted(0, "Alpha", false, false, true);
  Load();
  for (int dbLess : {1, 0}) {
    SCOPED_TRACE(dbLess);
    RunList(
        [&](uitest::DialogDriver& d, uitest::DialogDriver&, CRecProcListBox& list) {
          // Checked beforehand, so that the check lost in the first pass was taken away by the
          // selection.
          list.SetCheck(0, 1);
          // The message box would hold up the selection, so its answer must be ready before.
          uitest::AnswerMessageBox(IDOK);
          d.Select(kRecProcListList, 0);
          const std::vector<std::string> shown = uitest::TakeMessageBoxTexts();
          if (dbLess) {
            EXPECT_EQ(shown, std::vector<std::string>{
                                 "Dieser Prozessor kann nicht in einer Aufzeichnung ohne Datenbank verwendet werden."});
            // The processor also gets no additional parameters selector in this recording.
            EXPECT_EQ(list.GetCheck(0), 0);
            EXPECT_EQ(::GetDlgItem(list.m_hWnd, IDC_RECPROC_ADDITIONAL), nullptr);
          } else {
            // No box appeared in this pass, so the prepared answer is still waiting; left there,
            // it could answer a later box.
            uitest::ClearScripts();
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(list.GetCheck(0), 1);
            // No catalogue here: the selector is there and empty.
            ASSERT_NE(::GetDlgItem(list.m_hWnd, IDC_RECPROC_ADDITIONAL), nullptr);
            EXPECT_EQ(list.GetAdditionalPaths().GetSize(), 0);
          }
        },
        RecProcListLayout{true, 1, dbLess});
  }
}

// ---------------------------------------------------------------------------------------------------------
// Keys and mouse

TEST_F(RecProcList, TabGoesThroughTheLiveControlsAndOutOfTheList) {
  Scripted(0, "Alpha", false, false, true);
  Scripted(1, "Beta", true, true, true, true);
  Load();
  m_manager.SetParamAt(1, "Rec", "", "", 0, nullptr);
  Touch("a.sng");
  RunList([&](uitest::DialogDriver& d, uitest::DialogDriver&, CRecProcListBox& list) {
    // Reports the focus as a control id, which covers the dialog's controls and the list's
    // children alike.
    const auto focus = [] { return ::GetDlgCtrlID(::GetFocus()); };
    const auto tab = [&] {
      d.PressKey(VK_TAB);
      // The focus is read after the pending messages have been handled, so that a move made
      // through them is seen.
      uitest::PumpMessages();
      return focus();
    };
    // Only the additional parameters selector is live: straight to it, then out of the list.
    d.Select(kRecProcListList, 0);
    EXPECT_EQ(focus(), kRecProcListList);
    // The other three controls of this row are disabled and skipped.
    EXPECT_EQ(tab(), IDC_RECPROC_ADDITIONAL);
    EXPECT_EQ(tab(), kRecProcListAfter);

    d.Select(kRecProcListList, 1);
    // The focus is on the edit control after the first walk, so it is put back on the list by
    // hand.
    list.SetFocus();
    std::vector<int> seen;
    // Five steps: the four live controls and then the control after the list.
    for (int i = 0; i < 5; ++i) seen.push_back(tab());
    EXPECT_EQ(seen, (std::vector<int>{IDC_RECPROC_DV, IDC_RECPROC_MONTAGE, IDC_RECPROC_GENERAL, IDC_RECPROC_ADDITIONAL,
                                      kRecProcListAfter}));
  });
}

TEST_F(RecProcList, ClicksKeepTheTopRowAndTheControlsFollowTheirRowWhenScrolled) {
  Scripted(0, "Alpha", true, false, false);
  Scripted(1, "Beta", true, false, false);
  Load();
  RunList(
      [&](uitest::DialogDriver& d, uitest::DialogDriver&, CRecProcListBox& list) {
        // A row near the bottom, clear of the horizontal scroll bar that the wide rows bring once drawn.
        CRect client;
        list.GetClientRect(&client);
        // Whole rows that fit, less two: a height of 200 with rows of 16 gives 12, so row 10 is
        // clicked. The forty extra rows make sure that it exists and that the list can scroll.
        const int low = client.Height() / list.GetItemHeight(0) - 2;
        CRect row;
        list.GetItemRect(low, &row);
        uitest::Click(list.m_hWnd, POINT{row.left + 5, row.CenterPoint().y});
        uitest::PumpMessages();
        // Selecting a row near the lower edge must not scroll the list under the mouse.
        EXPECT_EQ(list.GetTopIndex(), 0);
        EXPECT_EQ(list.GetCurSel(), low);

        d.Select(kRecProcListList, 1);
        // The place before scrolling, to prove below that the row and its controls really moved
        // up.
        const int before = PlaceOf(list, IDC_RECPROC_MONTAGE).top;
        // Scrolls without changing the selection, so no selection message arrives and the controls
        // must be moved by the scrolling itself.
        list.SetTopIndex(1);
        uitest::PumpMessages();
        list.GetItemRect(1, &row);
        for (int id : kControls) EXPECT_EQ(PlaceOf(list, id).top, row.top) << id;
        EXPECT_LT(row.top, before);
      },
      RecProcListLayout{true, 1, 0, 40});
}

// On the test's catalogue: the additional parameters are the catalogue's "SXT" files that the processor
// accepts, listed by their descriptions; with per-patient files only the patient's.
class RecProcListCatalogue : public proctest::ProcessorCatalogue {};

TEST_P(RecProcListCatalogue, OffersTheCatalogueFilesByDescriptionAndStoresTheChoice) {
  // The row shows the chosen file's description.
  CheckListOffersCatalogueFiles(
      kRecProcListDialog, kRecProcListList, IDC_RECPROC_ADDITIONAL, "Bereit\tID1\tN/A\t\t\t",
      [&](CProcessorManagerKeyFilteringAdapter& adapter) {
        // The shared check makes its own adapter and asks for the dialog through this function;
        // the default layout has all six columns and records with the catalogue.
        return std::make_unique<RecProcListListDialog>(&adapter, proctest::MontageOf(m_recording.get()),
                                                       RecProcListLayout{});
      },
      [](RecProcListListDialog& dialog) -> const CStringArray& { return dialog.list.GetAdditionalPaths(); });
}

// The tests of this class run once for each engine named here, and the name becomes part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Engines, RecProcListCatalogue, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
