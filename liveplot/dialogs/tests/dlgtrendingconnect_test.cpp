// The connection dialog over the embedded catalogue with a recording table written by the test, on a test
// clock: the stations of the last 24 hours, the rows without a path, the choices OK refuses, the file
// choice with its browse dialog, and help.
#include "liveplot/dialogs/dlgtrendingconnect.h"

#include <filesystem>
#include <memory>

#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/volumetest.h"
#include "dialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;

// Each test registers a script for the connection dialog's resource id and then calls DoModal. The
// script runs while DoModal is on the stack, and the path the dialog chose is read after DoModal
// returns. The fixture puts the test clock in place first and dates its recordings from it, so the
// list is the same on each run. Message boxes nest inside the click that raises them: Answer has
// to be registered before that click, and it collects what was shown in m_boxes, which TakeBoxes
// empties.
constexpr char kPathUnavailable[] = "SIG Dateipfad nicht verf\374gbar!";
// The second field is false because Answer below never sets it, and '!' is what it stores for the
// system's exclamation icon. The octal escapes are single-byte umlauts, so the text depends on the
// 8-bit code page and not on UTF-8.
const Box kPathsUnavailable{
    "Ein oder mehrere SIG Dateipfade sind nicht verf\374gbar. Ist der Datentr\344ger auf einer Remote-Station, "
    "kontrollieren Sie die korrekte Verbindung oder die Freigabe des Datentr\344gers.",
    false, '!'};

using Row = std::vector<CString>;

// The rows of the station list, column by column.
std::vector<Row> StationRows(HWND list) {
  // The cast is unchecked, so the handle must belong to a list view.
  CListCtrl* control = static_cast<CListCtrl*>(CWnd::FromHandle(list));
  std::vector<Row> rows;
  for (int i = 0; i < control->GetItemCount(); ++i) {
    Row row;
    // The order is that of the column titles checked in the first test: station, file, patient,
    // start time.
    for (int c = 0; c < 4; ++c) row.push_back(control->GetItemText(i, c));
    rows.push_back(row);
  }
  return rows;
}

void ClickRow(HWND list, int row) {
  // Pending messages are handled first, so that the list has been laid out before a row's
  // rectangle is asked for.
  uitest::PumpMessages();
  CRect rect;
  ASSERT_TRUE(static_cast<CListCtrl*>(CWnd::FromHandle(list))->GetItemRect(row, &rect, LVIR_BOUNDS));
  // Twenty pixels from the left edge lies inside the first column, which is 100 wide. The height
  // is taken from the middle of the row, clear of its neighbours.
  uitest::Click(list, CPoint(rect.left + 20, rect.CenterPoint().y));
}

// The parameter names the database engine. SetUp stops early when the base fixture is not ready,
// and then there is no clock and no recording, which is why every test asks Ready() again before
// it does anything.
class TrendingConnect : public volumetest::VolumeTest {
 protected:
  TrendingConnect() : VolumeTest("qm_trendingconnect") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    // The folder is held by the application class and so outlives a test. Without the reset, one
    // test's browse folder would be the next one's start.
    CLivePlotApp::SetLastSigFolder("");
    // Now is 22:05:07 local time on 5 March 2024.
    SYSTEMTIME utc{2024, 3, 2, 5, 21, 5, 7, 0};
    // The second argument is the offset of local time in seconds: 21:05:07 UTC plus 3600 gives
    // 22:05:07.
    m_clock = std::make_unique<platform::TestClock>(utc, 3600);
    platform::SetClock(m_clock.get());
    // Read only after the test clock is set, since otherwise the start times below would hang on
    // the real time. Despite its name the call gives a date and time, from which spans can be
    // taken.
    const CSDateTime now = CSDateTime::GetTickCount();
    // PC7 becomes this computer's station name, so the recording stored under PC7 is the one
    // listed as "<Lokal>".
    UseWorkstationCatalogue("(local)$Catalog", "PC7");
    // The catalogue's own row, as every catalogue has it: free access.
    ASSERT_EQ(catalogue::AddDatabaseInfoRow(m_db), 1);
    // The recording of this computer started 24 hours ago, on a volume found on Y:; one of another station
    // without a volume found, an hour ago; one started a second too early for the list.
    const std::string volume = Register("Archiv 12");
    // The recordings are stored with paths on X: while their volume is on Y:. The list must
    // therefore show the drive where the volume was found: X:\ZoroVoz\Nacht.sig becomes
    // Y:\ZoroVoz\Nacht.sig.
    WriteVolumeFile(MapDevice("Y"), volume, "Archiv 12");
    SetDevices({"Y"});
    // Exactly 24 hours back, 22:05:07 on 4 March, which still belongs to the list: the limit is
    // inclusive.
    AddRecording("PC7", "Anna Berg", now - CSTimeSpan(0, 24, 0, 0, 0), volume, "X:\\ZoroVoz\\Nacht.sig");
    AddRecording("STATION2", "Bernd Kurz", now - CSTimeSpan(0, 1, 0, 0, 0), "unbekannt", "X:\\ZoroVoz\\Tag.sig");
    // 24 hours and one second back, 22:05:06 on 4 March. Its volume is the one found on Y:, so
    // only the start time can keep it out of the list.
    AddRecording("STATION3", "Clara Alt", now - CSTimeSpan(0, 24, 0, 1, 0), volume, "X:\\ZoroVoz\\Alt.sig");
  }
  void TearDown() override {
    uitest::ClearScripts();
    // A dialog that appeared without a script for it fails the test here, even if the test itself
    // checked nothing about it.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    // The platform holds only a raw pointer to the clock, so it has to let go before the fixture
    // destroys m_clock.
    platform::SetClock(nullptr);
    Fresh();
    VolumeTest::TearDown();
  }

  // The volume goes into the file description, and by it the dialog finds the drive for the path.
  // A name that was never registered, such as "unbekannt", gives a row without a path. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void AddRecording(const char* station, const char* patient, const CSDateTime& start, const std::string& volume,
                    const char* path) {
    CRecordingInfoSet set(&m_db);
    ASSERT_EQ(set.OpenSet(), 1);
    CRecordingInfo info;
    info.SetWorkStation(station);
    info.SetPatientName(patient);
    info.SetStartTime(start);
    info.SetFileDesc(volume.c_str());
    info.SetFilePath(path);
    ASSERT_EQ(set.AddNew(), 1);
    ASSERT_EQ(set.Update(&info), 1);
    set.Close();
  }

  void RemoveRecordingsOf(const char* station) {
    CRecordingInfoSet set(&m_db);
    ASSERT_EQ(set.OpenSet(), 1);
    // The walk ends when a move fails or the end is reached, so an empty table never enters the
    // loop. The step to the next record follows the deletion, so several rows of one station are
    // removed in one pass.
    for (int more = set.DbGotoFirst(); more && !set.IsEOF();) {
      CRecordingInfo info;
      set.Retrieve(&info);
      if (CString(info.GetWorkStation()) == station) {
        ASSERT_EQ(set.Delete(), 1);
      }
      more = set.DbGotoNext();
    }
    set.Close();
  }

  // Answers the next message box of the program with the button, keeping it.
  void Answer(int button) {
    // The button is captured by value because the script runs after Answer has returned. The
    // capture of this ties the script to the fixture, whose SetUp and TearDown clear the scripts.
    uitest::OnDialogCaption(dialogtest::kCaption, [this, button](uitest::DialogDriver& d) {
      Box box{static_cast<const char*>(d.Text(101)), false, '-'};
      // Control 100 holds the icon and 101 the text. System icons loaded without a module are
      // shared, so equal handles mean the same icon; a box with neither of the two keeps '-'.
      const auto icon = reinterpret_cast<HICON>(::SendMessage(::GetDlgItem(d.Handle(), 100), STM_GETICON, 0, 0));
      if (icon == ::LoadIcon(nullptr, IDI_HAND)) box.icon = 'S';
      if (icon == ::LoadIcon(nullptr, IDI_EXCLAMATION)) box.icon = '!';
      m_boxes.push_back(box);
      d.Click(button);
    });
  }
  std::vector<Box> TakeBoxes() {
    std::vector<Box> taken;
    // Swapping empties the member, so each expectation sees only the boxes shown since the last
    // take.
    taken.swap(m_boxes);
    return taken;
  }

  std::unique_ptr<platform::TestClock> m_clock;
  std::vector<Box> m_boxes;
};

TEST_P(TrendingConnect, StationsOfTheLastDayAreListedAndOnlyARowWithAPathIsChosen) {
  if (!Ready()) return;
  uitest::OnDialog(CDlgTrendingConnect::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Verbinden"));
    const HWND list = ::GetDlgItem(d.Handle(), CDlgTrendingConnect::kStationList);
    CListCtrl* control = static_cast<CListCtrl*>(CWnd::FromHandle(list));
    const char* titles[] = {"Aufnahmestation", "SIG Dateiname:", "Patientenname", "Startzeit"};
    const int widths[] = {100, 105, 110, 90};
    for (int c = 0; c < 4; ++c) {
      char text[64] = "";
      // The column text is written into the local buffer, so it is read before the next round
      // replaces it.
      LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH, 0, 0, text, sizeof text, 0, 0, 0};
      ASSERT_TRUE(control->GetColumn(c, &column));
      EXPECT_STREQ(text, titles[c]);
      EXPECT_EQ(column.cx, widths[c]);
    }
    // Masked first, so that other extended styles may be set without failing the check.
    EXPECT_EQ(control->GetExtendedStyle() & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    // The dialog opens with neither mode chosen, and so the controls of both are disabled.
    EXPECT_EQ(d.CheckState(CDlgTrendingConnect::kStationMode), BST_UNCHECKED);
    EXPECT_EQ(d.CheckState(CDlgTrendingConnect::kFileMode), BST_UNCHECKED);
    for (int id : {CDlgTrendingConnect::kStationList, CDlgTrendingConnect::kFileLabel, CDlgTrendingConnect::kFileEdit,
                   CDlgTrendingConnect::kBrowse})
      EXPECT_FALSE(d.IsEnabled(id)) << id;

    // The click on the mode itself loads the list and raises the warning, so the answer must be
    // waiting beforehand.
    Answer(KVID_OK);
    d.Click(CDlgTrendingConnect::kStationMode);
    EXPECT_TRUE(d.IsEnabled(CDlgTrendingConnect::kStationList));
    EXPECT_FALSE(d.IsEnabled(CDlgTrendingConnect::kFileEdit));
    // STATION3 is missing because of its one second too many. STATION2 is listed despite its
    // unknown volume, with the message in place of the path.
    EXPECT_EQ(StationRows(list), (std::vector<Row>{{"<Lokal>", "Y:\\ZoroVoz\\Nacht.sig", "Anna Berg", "2024-03-04 22:05:07"},
                                            {"STATION2", kPathUnavailable, "Bernd Kurz", "2024-03-05 21:05:07"}}));
    EXPECT_EQ(TakeBoxes(), std::vector<Box>{kPathsUnavailable});
    // The warning comes at every later click too.
    d.Click(CDlgTrendingConnect::kFileMode);
    Answer(KVID_OK);
    d.Click(CDlgTrendingConnect::kStationMode);
    EXPECT_EQ(TakeBoxes(), std::vector<Box>{kPathsUnavailable});
    // Still two rows and not four: a reload replaces the list's contents.
    EXPECT_EQ(StationRows(list).size(), 2u);

    // No row is selected after the reload, so OK is refused and the dialog stays open for the next
    // steps.
    Answer(KVID_OK);
    d.Click(IDOK);
    EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{"Es wurde keine Aufzeichnungsstation ausgew\344hlt.", false, 'S'}}));
    // Row 1 is STATION2. The refusal repeats the text of its path column, this time with the stop
    // icon.
    ClickRow(list, 1);
    Answer(KVID_OK);
    d.Click(IDOK);
    EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{kPathUnavailable, false, 'S'}}));
    // Once the recording without a path has gone from the catalogue, the list reloaded has every path and
    // warns of none.
    RemoveRecordingsOf("STATION2");
    // The list is read again only on a click on the station mode, so the test goes by way of the
    // file mode.
    d.Click(CDlgTrendingConnect::kFileMode);
    // No box is expected. If one came, this answer would close and keep it, and the check for an
    // empty list of boxes would fail.
    Answer(KVID_OK);
    d.Click(CDlgTrendingConnect::kStationMode);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(StationRows(list), (std::vector<Row>{{"<Lokal>", "Y:\\ZoroVoz\\Nacht.sig", "Anna Berg", "2024-03-04 22:05:07"}}));
    // The answer registered above was not used. It must go, or it would quietly answer a box
    // raised by the OK below.
    uitest::ClearScripts();
    ClickRow(list, 0);
    d.Click(IDOK);
  });
  CDlgTrendingConnect dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSigFilePath(), CString("Y:\\ZoroVoz\\Nacht.sig"));
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_P(TrendingConnect, WithoutAConfiguredCatalogueTheListStaysEmptyWithoutAMessage) {
  if (!Ready()) return;
  UseWorkstationCatalogue("", "");
  uitest::OnDialog(CDlgTrendingConnect::IDD, [&](uitest::DialogDriver& d) {
    // No answer is registered, so a message here would count as an unexpected dialog and fail in
    // TearDown.
    d.Click(CDlgTrendingConnect::kStationMode);
    EXPECT_TRUE(StationRows(::GetDlgItem(d.Handle(), CDlgTrendingConnect::kStationList)).empty());
    d.Click(IDCANCEL);
  });
  CDlgTrendingConnect dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_P(TrendingConnect, FileModeClosesEvenWithoutAFileAfterItsMessage) {
  if (!Ready()) return;
  const Box noFile{"Es ist keine SIG Datei ausgw\344hlt.", false, 'S'};
  // OK without any mode chosen must end just as it does in file mode with an empty edit.
  for (bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "file mode chosen" : "right after opening");
    uitest::OnDialog(CDlgTrendingConnect::IDD, [&](uitest::DialogDriver& d) {
      if (chosen) {
        d.Click(CDlgTrendingConnect::kFileMode);
        EXPECT_FALSE(d.IsEnabled(CDlgTrendingConnect::kStationList));
        for (int id : {CDlgTrendingConnect::kFileLabel, CDlgTrendingConnect::kFileEdit, CDlgTrendingConnect::kBrowse})
          EXPECT_TRUE(d.IsEnabled(id)) << id;
      }
      Answer(KVID_OK);
      d.Click(IDOK);
    });
    CDlgTrendingConnect dialog(nullptr);
    // IDOK comes back although the path is empty, so the result alone does not tell a caller that
    // a file was chosen.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSigFilePath(), CString(""));
    EXPECT_EQ(TakeBoxes(), std::vector<Box>{noFile});
  }
}

TEST_P(TrendingConnect, BrowseTakesTheChosenFileAndKeepsItsFolderForTheRun) {
  if (!Ready()) return;
  const std::string native = m_temp / "Aufnahmen/Nacht1.sig";
  std::filesystem::create_directories(m_temp / "Aufnahmen");
  testsupport::WriteBytes(native, "");
  const CString path = platform::SuitePath(native).c_str();
  // Cut before the last separator, so the folder expected later has no trailing backslash.
  const CString folder = path.Left(CLivePlotDoc::LastSeparator(path));
  std::filesystem::create_directories(m_temp / "Vorher");
  const CString before = platform::SuitePath(m_temp / "Vorher").c_str();
  // A start folder different from the chosen file's tells the two apart: the browse dialog must
  // open in this one and leave the other behind.
  CLivePlotApp::SetLastSigFolder(before);
  uitest::DialogDriver::Request asked;
  uitest::OnDialog(CDlgTrendingConnect::IDD, [&](uitest::DialogDriver& d) {
    d.Click(CDlgTrendingConnect::kFileMode);
    // Registered inside the outer script because the file dialog opens during the click on Browse,
    // while the connection dialog is still running.
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& file) {
      asked = file.Asked();
      file.AnswerPath(path);
    });
    d.Click(CDlgTrendingConnect::kBrowse);
    EXPECT_EQ(d.Text(CDlgTrendingConnect::kFileEdit), path);
    d.Click(IDOK);
  });
  CDlgTrendingConnect dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSigFilePath(), path);
  EXPECT_EQ(CLivePlotApp::GetLastSigFolder(), folder);
  EXPECT_TRUE(asked.open);
  EXPECT_EQ(asked.filter, CString("*.SIG (QUILMARA)|*.SIG|*.EEG (TAMBERLO/SENTREL)|*.EEG|*.* (Alle Dateien)|*.*"));
  EXPECT_EQ(asked.defaultExtension, CString(".sig"));
  EXPECT_EQ(asked.folder, before);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_P(TrendingConnect, HelpOpensTheDialogsTopic) {
  if (!Ready()) return;
  // Topic 149 stands for the dialog's help entry as long as the recorder lives, so it is declared
  // before the dialog runs.
  const dialogtest::HelpRecorder help({{"IDD_TRENDING_CONNECT", 149}});
  uitest::OnDialog(CDlgTrendingConnect::IDD, [&](uitest::DialogDriver& d) {
    d.Click(CDlgTrendingConnect::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  CDlgTrendingConnect dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // One entry from the button and one from F1.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{149, 149}));
}

// The suite runs once, for SQLite; a further engine name here would repeat every test with it.
INSTANTIATE_TEST_SUITE_P(Engines, TrendingConnect, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
