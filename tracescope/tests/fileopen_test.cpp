// The file-open dialog of recordings with its folder scan on a worker thread, and its recording list: media
// are drive letters mapped to folders of the test, listed by the storage device list of the user folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "archivist/storage/storagequery.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "filesettest.h"
#include "platform/base/drives.h"
#include "platform/base/exceptions.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/base/thread.h"
#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "shelltest.h"
#include "testsupport/fifo.h"
#include "testsupport/opengate.h"
#include "testsupport/raises.h"
#include "testsupport/tempfolder.h"
#include "tracescope/shell/fileopeninfodlg.h"
#include "wavestore/files/sigfile.h"

namespace {

constexpr UINT kHideColumn = 33770;
constexpr UINT kResetColumns = 32773;
constexpr UINT kSortAscending = 33769;
constexpr UINT kSortDescending = 33767;
constexpr UINT kMainWindowMessage = WM_USER + 77;

// The dialog with its scan and state in reach of the tests, counting the timer ticks it handles.
class TestDialog : public CFileOpenInfoDlg {
 public:
  using CFileOpenInfoDlg::HasWorker;
  using CFileOpenInfoDlg::IsScanRunning;
  using CFileOpenInfoDlg::StartScan;
  using CFileOpenInfoDlg::StopScan;
  CFileInfoList& List() { return m_lstFiles; }
  // The running worker's share: gone once that worker has ended, also after the dialog gave it up.
  std::weak_ptr<ScanShare> Worker() const { return m_pScan; }
  // Waits for the scan to end and handles what it posted.
  void FinishScan() {
    uitest::PumpUntil([this] { return !IsScanRunning(); }, 20000);
    StopScan();
    uitest::PumpMessages();
  }
  int ticks = 0;
  bool tickDuringStop = false;
  bool stopping = false;
  afx_msg void OnTimer(UINT_PTR) {
    ++ticks;
    tickDuringStop = tickDuringStop || stopping;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDialog, CFileOpenInfoDlg)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// A window standing for the main frame, counting the messages it gets.
class MainWindow : public CWnd {
 public:
  int received = 0;
  afx_msg LRESULT OnMainMessage(WPARAM, LPARAM) {
    ++received;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainWindow, CWnd)
  ON_MESSAGE(kMainWindowMessage, OnMainMessage)
END_MESSAGE_MAP()

class FileOpenTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    RemoveProfiles();
  }
  void TearDown() override {
    if (dialog.m_hWnd) dialog.DestroyWindow();
    uitest::PumpMessages();
    RemoveProfiles();
  }
  static CString UserFile(LPCSTR name) { return CString(KvtGetUserPath()) + name; }
  static void RemoveProfiles() {
    for (LPCSTR name : {"Storage.Ini", "VolList.Ini", KvtGetAppIniFileName()})
      std::filesystem::remove(shelltest::Native(UserFile(name)));
  }
  // The drive letter mapped to a folder of the test, with a volume file in its "ZoroVoz" folder; the
  // folder "ZoroVoz".
  std::string Medium(const std::string& letter, const std::string& volume) {
    const std::string root = temp / ("drive_" + letter);
    std::filesystem::create_directories(root + "/ZoroVoz");
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, letter.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                  static_cast<DWORD>(root.size() + 1));
    RegCloseKey(key);
    std::ofstream(root + "/ZoroVoz/Volume.Inf") << "[Volume Info]\nVolume ID=" << letter << "-id\nVolume Name=" << volume
                                                << "\n";
    return root + "/ZoroVoz";
  }
  // The storage device list: these drive letters, in order.
  static void Devices(const std::vector<std::string>& letters) {
    const CString path = UserFile("Storage.Ini");
    CString text;
    text.Format("%u", static_cast<UINT>(letters.size()));
    WritePrivateProfileString("Quilmara Paths", "Total Number", text, path);
    WritePrivateProfileString("Quilmara Paths", "Updated", "1", path);
    for (size_t i = 0; i < letters.size(); ++i) {
      text.Format("%u", static_cast<UINT>(i + 1));
      WritePrivateProfileString("Quilmara Paths", text, (letters[i] + ":").c_str(), path);
    }
    WritePrivateProfileString("TimeOut", "msDuration", "3000", path);
  }
  static void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "not a recording";
  }
  // Files named 0000.sig ... in folders of 500.
  static void ManyFiles(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) Touch(folder + "/" + std::to_string(i / 500) + "/" + std::to_string(i) + ".sig");
  }
  void Open() {
    ASSERT_TRUE(dialog.Create(CFileOpenInfoDlg::IDD, nullptr));
    dialog.ShowWindow(SW_SHOW);
    dialog.FinishScan();
  }
  std::vector<std::string> Column(int d) {
    std::vector<std::string> texts;
    for (int row = 0; row < dialog.List().GetRecordCount(); ++row) {
      CSigQuickInfo info;
      dialog.List().GetItemAt(row, &info);
      texts.emplace_back(CFileInfoList::CellText(info, d).GetString());
    }
    return texts;
  }
  bool OpenEnabled() { return dialog.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; }
  static CString Ini(LPCSTR key) {
    char value[256] = "";
    GetPrivateProfileString(CFileOpenInfoDlg::kSection, key, "<none>", value, sizeof value,
                            UserFile(KvtGetAppIniFileName()));
    return value;
  }
  // A right click over the header of the column at this control index.
  void HeaderMenu(int controlColumn) {
    CHeaderCtrl* header = dialog.List().GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    CRect item;
    ASSERT_TRUE(header->GetItemRect(controlColumn, &item));
    CPoint point = item.CenterPoint();
    header->ClientToScreen(&point);
    dialog.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog.List().m_hWnd), MAKELPARAM(point.x, point.y));
    uitest::PumpMessages();
  }

  testsupport::TempFolder temp{"fileopen"};
  TestDialog dialog;
  shelltest::ReportedAssertions reports;
};

// ---- The scan ----

TEST_F(FileOpenTest, TheScanListsRecordingsInAnyCaseInNestedFoldersAndOnlyThose) {
  const std::string e = Medium("E", "Studien");
  Devices({"E"});
  Touch(e + "/2020/a.sig");
  Touch(e + "/2020/Mai/b.Edf");
  Touch(e + "/c.REC");
  Touch(e + "/x/y/z/d.EEG");
  Touch(e + "/e.TXT");
  Touch(e + "/night.SIG/night.sig");
  ASSERT_TRUE(filesettest::MakeRecording(e + "/flat.sig", 4, {}, {}));
  Open();
  ASSERT_EQ(dialog.SendDlgItemMessage(CFileOpenInfoDlg::kMediaCombo, CB_GETCOUNT), 1);
  std::vector<std::string> names = Column(4);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"a.sig", "b.Edf", "c.REC", "d.EEG", "night.SIG", "FLAT.SIG"}));
  EXPECT_EQ(names.size(), 6u);
  for (int row = 0; row < dialog.List().GetRecordCount(); ++row) {
    CSigQuickInfo info;
    dialog.List().GetItemAt(row, &info);
    const std::string path = info.m_strPath.GetString();
    EXPECT_EQ(path.rfind("E:\\ZoroVoz\\", 0), 0u) << path;
    if (info.m_strDisplayName == "FLAT.SIG") {
      // Read from the recording: its size and date.
      EXPECT_GT(info.m_ullTotalSize, 0u);
      EXPECT_FALSE(CFileInfoList::CellText(info, 5).IsEmpty());
    } else {
      // Unreadable: the path and the name only.
      EXPECT_EQ(info.m_ullTotalSize, 0u) << path;
      EXPECT_TRUE(CFileInfoList::CellText(info, 5).IsEmpty()) << path;
      EXPECT_TRUE(info.m_strLastName.IsEmpty()) << path;
    }
  }
  // The first recording found is chosen and "&Open" may open it.
  EXPECT_TRUE(OpenEnabled());
  EXPECT_EQ(dialog.List().GetSelectedItem(), 0);
  EXPECT_TRUE(dialog.List().GetItemState(0, LVIS_FOCUSED) & LVIS_FOCUSED);
  dialog.List().SelectItem(2, TRUE);
  CSigQuickInfo third;
  dialog.List().GetItemAt(2, &third);
  dialog.SendMessage(WM_COMMAND, IDOK);
  EXPECT_STREQ(dialog.GetPath(), third.m_strPath);
  EXPECT_TRUE(reports.Sources().empty());
}

TEST_F(FileOpenTest, AMediumWithoutItsRecordingFolderLeavesTheListEmptyAndOpenDisabled) {
  const std::string f = Medium("F", "Leer");
  Devices({"F"});
  { CStorageDeviceQuery saved(1, 0); }  // the media list that the dialog takes
  std::filesystem::remove_all(f);
  Open();
  ASSERT_EQ(dialog.SendDlgItemMessage(CFileOpenInfoDlg::kMediaCombo, CB_GETCOUNT), 1);
  EXPECT_EQ(dialog.List().GetRecordCount(), 0);
  EXPECT_FALSE(OpenEnabled());
  // A double click before any recording was found does nothing.
  NMHDR click{dialog.List().m_hWnd, CFileOpenInfoDlg::kFileList, static_cast<UINT>(NM_DBLCLK)};
  dialog.SendMessage(WM_NOTIFY, CFileOpenInfoDlg::kFileList, reinterpret_cast<LPARAM>(&click));
  EXPECT_TRUE(dialog.IsWindowVisible() || dialog.m_hWnd);
  EXPECT_TRUE(dialog.GetPath().IsEmpty());
  EXPECT_TRUE(::IsWindow(dialog.m_hWnd));

  // Refresh asks the devices anew: the medium is gone, the combo is empty.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CFileOpenInfoDlg::kRefreshButton, BN_CLICKED));
  EXPECT_EQ(dialog.SendDlgItemMessage(CFileOpenInfoDlg::kMediaCombo, CB_GETCOUNT), 0);
  EXPECT_FALSE(OpenEnabled());
}

TEST_F(FileOpenTest, RefreshKeepsTheChosenMediumWhenItStillExists) {
  const std::string e = Medium("E", "Eins");
  const std::string f = Medium("F", "Zwei");
  Touch(f + "/f.sig");
  Devices({"E", "F"});
  Open();
  uitest::DialogDriver driver(dialog.m_hWnd);
  driver.Select(CFileOpenInfoDlg::kMediaCombo, 1);
  dialog.FinishScan();
  Touch(e + "/e.sig");
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CFileOpenInfoDlg::kRefreshButton, BN_CLICKED));
  dialog.FinishScan();
  EXPECT_STREQ(driver.Text(CFileOpenInfoDlg::kMediaCombo), "F: {Zwei}");
  EXPECT_EQ(Column(4), std::vector<std::string>{"f.sig"});
}

TEST_F(FileOpenTest, ChoosingAnotherMediumStopsTheRunningScanBeforeTheListIsCleared) {
  ManyFiles(Medium("E", "Gross"), 5000);
  const std::string f = Medium("F", "Klein");
  Touch(f + "/one.sig");
  Touch(f + "/two.sig");
  Devices({"E", "F"});
  ASSERT_TRUE(dialog.Create(CFileOpenInfoDlg::IDD, nullptr));
  // The scan of E runs while F is chosen.
  uitest::DialogDriver(dialog.m_hWnd).Select(CFileOpenInfoDlg::kMediaCombo, 1);
  dialog.FinishScan();
  std::vector<std::string> names = Column(4);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"one.sig", "two.sig"}));
  EXPECT_EQ(dialog.List().GetItemCount(), 2);
  EXPECT_TRUE(OpenEnabled());
}

TEST_F(FileOpenTest, AStopLeavesTimersAndOtherWindowsMessagesForTheLoopAfterIt) {
  ManyFiles(Medium("E", "Gross"), 5000);
  Devices({"E"});
  MainWindow main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(dialog.Create(CFileOpenInfoDlg::IDD, nullptr));
  dialog.PostMessage(WM_TIMER, 7);
  main.PostMessage(kMainWindowMessage);
  dialog.stopping = true;
  dialog.StopScan();
  dialog.stopping = false;
  EXPECT_FALSE(dialog.HasWorker());
  EXPECT_EQ(dialog.ticks, 0);
  EXPECT_EQ(main.received, 0);
  uitest::PumpMessages();
  EXPECT_EQ(dialog.ticks, 1);
  EXPECT_FALSE(dialog.tickDuringStop);
  EXPECT_EQ(main.received, 1);

  // A stop right after a start waits for that start's worker: nothing is added afterwards.
  dialog.List().RemoveAllItems();
  dialog.StartScan();
  dialog.StopScan();
  EXPECT_FALSE(dialog.HasWorker());
  EXPECT_FALSE(dialog.IsScanRunning());
  const int rows = dialog.List().GetRecordCount();
  uitest::PumpMessages();
  EXPECT_EQ(dialog.List().GetRecordCount(), rows);
  EXPECT_EQ(dialog.List().GetItemCount(), rows);
  main.DestroyWindow();
}

// A medium on which another user put links to folders above (to the recording folder itself, to its parent)
// and a link to a recording, and folders deeper than the scan goes: the scan ends, and lists each recording
// once.
TEST_F(FileOpenTest, LinksToFoldersAboveEndTheScanWithEachRecordingListedOnce) {
  const std::string e = Medium("E", "Schleifen");
  Devices({"E"});
  Touch(e + "/2020/a.sig");
  Touch(e + "/b.sig");
  std::filesystem::create_directory_symlink(e, e + "/2020/wieder");
  std::filesystem::create_directory_symlink(e + "/..", e + "/hoch");
  std::filesystem::create_directory_symlink(e + "/2020", e + "/auch");
  std::filesystem::create_symlink(e + "/b.sig", e + "/c.sig");
  std::string deep = e;
  for (int level = 0; level < 33; ++level) deep += "/t";
  Touch(deep + "/zu-tief.sig");
  Touch(e + "/t/t/t/flach.sig");
  ASSERT_TRUE(dialog.Create(CFileOpenInfoDlg::IDD, nullptr));
  ASSERT_TRUE(uitest::PumpUntil([this] { return !dialog.IsScanRunning(); }, 20000));
  dialog.StopScan();
  uitest::PumpMessages();
  std::vector<std::string> names = Column(4);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.sig", "b.sig", "flach.sig"}));
}

// A named pipe that nobody writes, under a recording's name and as the status file of another: the scan
// neither waits for them nor lists the pipe, and ends by itself.
TEST_F(FileOpenTest, NamedPipesNeitherHoldTheScanNorAreListed) {
  const std::string e = Medium("E", "Fallen");
  Devices({"E"});
  ASSERT_TRUE(testsupport::MakeFifo(e + "/TRAP.SIG"));
  Touch(e + "/PIPE.SIG");
  ASSERT_TRUE(testsupport::MakeFifo(e + "/PIPE.STS"));
  ASSERT_TRUE(filesettest::MakeRecording(e + "/rec.sig", 4, {}, {}));
  ASSERT_TRUE(dialog.Create(CFileOpenInfoDlg::IDD, nullptr));
  const bool ended = uitest::PumpUntil([this] { return !dialog.IsScanRunning(); }, 20000);
  if (!ended) {
    // Let a held scan go, so that the failure is told instead of hanging the stop.
    for (const char* pipe : {"/TRAP.SIG", "/PIPE.STS"}) testsupport::FeedFifo(e + pipe, "", std::chrono::milliseconds(0));
  }
  EXPECT_TRUE(ended);
  dialog.StopScan();
  uitest::PumpMessages();
  std::vector<std::string> names = Column(4);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PIPE.SIG", "REC.SIG"}));
}

// A worker held in the opening of a recording (a medium that does not answer: here the kernel holds the
// opening until the test lets it go): choosing another medium stops the scan after the stop's limit of a
// second (real time: the limit is the point), the dialog scans the other medium and answers as ever, and
// the worker given up adds nothing when it goes on.
TEST_F(FileOpenTest, AStopGivesUpAWorkerHeldByTheMediumAndTheDialogGoesOn) {
  const std::string e = Medium("E", "Haengt");
  const std::string f = Medium("F", "Antwortet");
  ASSERT_TRUE(filesettest::MakeRecording(e + "/held.sig", 4, {}, {}));
  Touch(e + "/later.sig");
  Touch(f + "/f.sig");
  Devices({"E", "F"});
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  testsupport::OpenGate gate(e + "/HELD.SIG", 1, [&](int) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return release; });
  });
  if (!gate.Available()) GTEST_SKIP() << "no right to hold the opening of a file";
  auto letGo = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    changed.notify_all();
  };
  // However the case ends, the opening is let go before the gate goes.
  struct LetGoAtTheEnd {
    std::function<void()> letGo;
    ~LetGoAtTheEnd() { letGo(); }
  } atTheEnd{letGo};
  ASSERT_TRUE(dialog.Create(CFileOpenInfoDlg::IDD, nullptr));
  ASSERT_TRUE(uitest::PumpUntil([&] { return gate.Openings() >= 1; }, 20000));
  const auto given = dialog.Worker();
  ASSERT_FALSE(given.expired());

  uitest::DialogDriver(dialog.m_hWnd).Select(CFileOpenInfoDlg::kMediaCombo, 1);
  EXPECT_FALSE(given.expired());
  dialog.FinishScan();
  EXPECT_EQ(Column(4), std::vector<std::string>{"f.sig"});
  EXPECT_TRUE(OpenEnabled());

  letGo();
  EXPECT_TRUE(uitest::PumpUntil([&] { return given.expired(); }, 20000));
  uitest::PumpMessages();
  EXPECT_EQ(Column(4), std::vector<std::string>{"f.sig"});
  EXPECT_EQ(dialog.List().GetItemCount(), 1);
}

// ---- Settings ----

TEST_F(FileOpenTest, TheWindowPlaceIsTakenOnlyWhenAllFourEdgesAreThere) {
  Devices({});
  const CString ini = UserFile(KvtGetAppIniFileName());
  struct Case {
    const char* top;
    bool taken;
  };
  for (const Case c : {Case{"40", true}, Case{"-1", false}}) {
    WritePrivateProfileString(CFileOpenInfoDlg::kSection, "Top", c.top, ini);
    WritePrivateProfileString(CFileOpenInfoDlg::kSection, "Left", "30", ini);
    WritePrivateProfileString(CFileOpenInfoDlg::kSection, "Bottom", "540", ini);
    WritePrivateProfileString(CFileOpenInfoDlg::kSection, "Right", "930", ini);
    TestDialog own;
    ASSERT_TRUE(own.Create(CFileOpenInfoDlg::IDD, nullptr));
    CRect window;
    own.GetWindowRect(&window);
    if (c.taken) {
      EXPECT_EQ(window, CRect(30, 40, 930, 540));
    } else {
      EXPECT_NE(window.left, 30);
    }
    own.DestroyWindow();
  }
  // The profile's version section is checked with 1, 0.
  char version[32] = "";
  GetPrivateProfileString("Version", "Major", "", version, sizeof version, ini);
  EXPECT_STREQ(version, "1");
}

TEST_F(FileOpenTest, ALastMediumThatIsGoneChoosesTheFirstAndTheChoiceIsSaved) {
  Medium("E", "Eins");
  Medium("F", "Zwei");
  Devices({"E", "F"});
  const CString ini = UserFile(KvtGetAppIniFileName());
  WritePrivateProfileString(CFileOpenInfoDlg::kSection, "LastDriveMedia", "F: {Zwei}", ini);
  {
    TestDialog own;
    ASSERT_TRUE(own.Create(CFileOpenInfoDlg::IDD, nullptr));
    EXPECT_STREQ(uitest::DialogDriver(own.m_hWnd).Text(CFileOpenInfoDlg::kMediaCombo), "F: {Zwei}");
    own.DestroyWindow();
  }
  WritePrivateProfileString(CFileOpenInfoDlg::kSection, "LastDriveMedia", "G: {Fort}", ini);
  Open();
  EXPECT_STREQ(uitest::DialogDriver(dialog.m_hWnd).Text(CFileOpenInfoDlg::kMediaCombo), "E: {Eins}");
  dialog.DestroyWindow();
  EXPECT_STREQ(Ini("LastDriveMedia"), "E: {Eins}");
}

TEST_F(FileOpenTest, AHiddenColumnIsSavedAsMinusOneAndStaysHiddenAndResetShowsAll) {
  Devices({});
  Open();
  HeaderMenu(3);
  uitest::ChooseFromPopupMenu(kHideColumn);
  HeaderMenu(3);
  uitest::PumpMessages();
  EXPECT_FALSE(dialog.List().IsColumnVisible(3));
  dialog.DestroyWindow();
  EXPECT_STREQ(Ini("Column3Pos"), "-1");
  EXPECT_STREQ(Ini("Column4Pos"), "3");
  EXPECT_STREQ(Ini("Column3Width"), "80");

  // The next time the dialog opens.
  TestDialog again;
  ASSERT_TRUE(again.Create(CFileOpenInfoDlg::IDD, nullptr));
  again.FinishScan();
  EXPECT_FALSE(again.List().IsColumnVisible(3));
  EXPECT_EQ(again.List().GetHeaderCtrl()->GetItemCount(), 7);
  // Reset: all eight, default widths, in order.
  again.List().SetColumnWidth(0, 33);
  uitest::DragHeader(again.List().m_hWnd, 4, 1);
  EXPECT_EQ(again.List().GetDisplayPosition(5), 1);
  uitest::ChooseFromPopupMenu(kResetColumns);
  CRect item;
  again.List().GetHeaderCtrl()->GetItemRect(0, &item);
  CPoint point = item.CenterPoint();
  again.List().GetHeaderCtrl()->ClientToScreen(&point);
  again.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(again.List().m_hWnd), MAKELPARAM(point.x, point.y));
  uitest::PumpMessages();
  uitest::TakePopupMenus();
  const int widths[] = {100, 100, 80, 80, 160, 120, 80, 80};
  ASSERT_EQ(again.List().GetHeaderCtrl()->GetItemCount(), 8);
  for (int d = 0; d < 8; ++d) {
    EXPECT_TRUE(again.List().IsColumnVisible(d));
    EXPECT_EQ(again.List().GetDisplayPosition(d), d);
    EXPECT_EQ(again.List().CListCtrl::GetColumnWidth(d), widths[d]) << d;
  }
  again.DestroyWindow();
}

TEST_F(FileOpenTest, SettingsReadKeepTheirDefaultsForValuesOutsideTheirRange) {
  struct Case {
    const char* text;
    int position3;
    int width3;
  };
  const Case cases[] = {
      {"Column3Pos=5\nColumn5Pos=3\nColumn3Width=44\n", 5, 44},
      {"Column3Pos=-1\n", -1, 80},
      {"Column3Pos=8\n", 3, 80},           // no such place
      {"Column3Pos=4\n", 3, 80},           // column 4 holds that place
      {"Column0Pos=-1\n", 3, 80},          // column 0 is always shown
      {"Column3Width=-5\n", 3, 80},
  };
  for (const Case& c : cases) {
    CProfile profile(4096);
    profile.SetContents((std::string("[File Open Info Window]\n") + c.text).c_str());
    CFileOpenInfoDlg::Settings settings;
    for (int i = 0; i < 8; ++i) {
      settings.positions[i] = i;
      settings.widths[i] = i == 3 ? 80 : 100;
    }
    CFileOpenInfoDlg::ReadSettings(profile, settings);
    EXPECT_EQ(settings.positions[3], c.position3) << c.text;
    EXPECT_EQ(settings.widths[3], c.width3) << c.text;
    EXPECT_EQ(settings.window, CRect(-1, -1, -1, -1));
  }
}

// ---- Context menu ----

TEST_F(FileOpenTest, TheHeaderMenuHidesShowsAndSortsByTheColumnUnderIt) {
  Devices({});
  Open();
  // Over column 0: "&Hide Column" is disabled; all columns shown, nothing to show.
  HeaderMenu(0);
  std::vector<std::vector<uitest::ShownMenuItem>> menus = uitest::TakePopupMenus();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].size(), 7u);
  EXPECT_EQ(menus[0][3].id, kHideColumn);
  EXPECT_TRUE(menus[0][3].state & MF_GRAYED);
  EXPECT_TRUE(menus[0][4].submenu.empty());

  // Over column 5: hidden; then columns 1 and 3 too.
  uitest::ChooseFromPopupMenu(kHideColumn);
  HeaderMenu(5);
  EXPECT_FALSE(dialog.List().IsColumnVisible(5));
  uitest::ChooseFromPopupMenu(kHideColumn);
  HeaderMenu(1);
  uitest::ChooseFromPopupMenu(kHideColumn);
  HeaderMenu(2);  // the control's third column is data index 3 now
  ASSERT_FALSE(dialog.List().IsColumnVisible(3));
  uitest::TakePopupMenus();

  // "&Show Columns" lists the hidden ones with their commands and titles.
  uitest::ChooseFromPopupMenu(33762);  // "Aufzeichnungsdatum", shown where "ID1" is
  HeaderMenu(1);                       // the control's column 1 is "ID1" (data 2)
  menus = uitest::TakePopupMenus();
  ASSERT_EQ(menus.size(), 1u);
  std::vector<std::pair<UINT, std::string>> listed;
  for (const uitest::ShownMenuItem& item : menus[0][4].submenu) listed.emplace_back(item.id, item.text.GetString());
  EXPECT_EQ(listed, (std::vector<std::pair<UINT, std::string>>{
                        {33765, "Vorname"}, {32771, "ID2"}, {33762, "Aufzeichnungsdatum"}}));
  EXPECT_FALSE(menus[0][3].state & MF_GRAYED);
  EXPECT_TRUE(dialog.List().IsColumnVisible(5));
  EXPECT_EQ(dialog.List().GetDisplayPosition(5), 1);
  EXPECT_EQ(dialog.List().GetDisplayPosition(2), 2);
  EXPECT_EQ(dialog.List().GetDisplayPosition(4), 3);

  // Sorting from the menu: the sort message with the column and the direction.
  CSigQuickInfo* a = new CSigQuickInfo;
  a->m_strDisplayName = "b";
  CSigQuickInfo* b = new CSigQuickInfo;
  b->m_strDisplayName = "a";
  dialog.List().AddItem(a);
  dialog.List().AddItem(b);
  uitest::ChooseFromPopupMenu(kSortAscending);
  HeaderMenu(2);  // "Dateiname"
  EXPECT_EQ(dialog.List().GetSortColumn(), 4);
  EXPECT_EQ(dialog.List().GetSortDirection(), 1);
  EXPECT_EQ(Column(4), (std::vector<std::string>{"a", "b"}));
  uitest::ChooseFromPopupMenu(kSortDescending);
  HeaderMenu(2);
  EXPECT_EQ(dialog.List().GetSortDirection(), 0);
  EXPECT_EQ(Column(4), (std::vector<std::string>{"b", "a"}));

  // Not over the header: no menu.
  uitest::TakePopupMenus();
  CRect list;
  dialog.List().GetWindowRect(&list);
  dialog.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog.List().m_hWnd),
                     MAKELPARAM(list.left + 20, list.bottom - 5));
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakePopupMenus().empty());
}

// ---- Size ----

TEST_F(FileOpenTest, ResizingGrowsTheListAndKeepsTheButtonsAroundTheCentre) {
  Devices({});
  Open();
  CRect client, list, open, cancel;
  dialog.GetClientRect(&client);
  auto place = [this](int id, CRect& rect) {
    dialog.GetDlgItem(id)->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
  };
  place(CFileOpenInfoDlg::kFileList, list);
  place(IDCANCEL, cancel);
  place(IDOK, open);
  CRect window;
  dialog.GetWindowRect(&window);
  dialog.MoveWindow(window.left, window.top, window.Width() + 101, window.Height() + 40);
  uitest::PumpMessages();
  CRect client2, list2, open2, cancel2;
  dialog.GetClientRect(&client2);
  place(CFileOpenInfoDlg::kFileList, list2);
  place(IDOK, open2);
  place(IDCANCEL, cancel2);
  const int dx = client2.Width() - client.Width(), dy = client2.Height() - client.Height();
  EXPECT_EQ(dx, 101);
  EXPECT_EQ(list2, CRect(list.left, list.top, list.right + dx, list.bottom + dy));
  EXPECT_EQ(open2.right, client2.Width() / 2 - 6);
  EXPECT_EQ(cancel2.left, client2.Width() / 2 + 6);
  EXPECT_EQ(open2.top, open.top + dy);
  EXPECT_EQ(cancel2.top, cancel.top + dy);
  EXPECT_EQ(open2.Size(), open.Size());

  MINMAXINFO info{};
  dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, client.Width() / 2);
  EXPECT_EQ(info.ptMinTrackSize.y, static_cast<int>(client.Height() / 1.5));
}

// ---- The recording list ----

CSigQuickInfo* Record(const char* last, const char* name, CSDateTime date = CSDateTime(), ULONGLONG size = 0,
                      ULONGLONG video = 0) {
  auto* info = new CSigQuickInfo;
  info->m_strLastName = last;
  info->m_strDisplayName = name;
  info->m_dtCreation = date;
  info->m_ullTotalSize = size;
  info->m_ullVideoSize = video;
  return info;
}

TEST_F(FileOpenTest, TheListsColumnsAndCellTexts) {
  Devices({});
  Open();
  CFileInfoList& list = dialog.List();
  const char* titles[] = {"Nachname",           "Vorname",         "ID1",
                          "ID2",                "Dateiname",       "Aufzeichnungsdatum",
                          "Gr\xF6\xDF" "e",      "DV Gr\xF6\xDF" "e"};
  const int widths[] = {100, 100, 80, 80, 160, 120, 80, 80};
  const int formats[] = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_RIGHT,
                         LVCFMT_RIGHT};
  for (int d = 0; d < 8; ++d) {
    char title[64] = "";
    LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, 0, 0, title, sizeof title, 0, 0, 0};
    ASSERT_TRUE(list.GetColumn(d, &column));
    EXPECT_STREQ(title, titles[d]);
    EXPECT_EQ(column.cx, widths[d]);
    EXPECT_EQ(column.fmt & 0x3, formats[d]);
    EXPECT_EQ(list.GetColumnWidth(d), widths[d]);
  }
  EXPECT_EQ(list.GetColumnWidth(8), 0);
  EXPECT_EQ(list.GetColumnDescriptor(8), nullptr);
  EXPECT_FALSE(list.IsColumnVisible(8));

  CSigQuickInfo info;
  info.m_strLastName = "Meier";
  info.m_strFirstName = "Anna";
  info.m_strPatientId1 = "P-1";
  info.m_strPatientId2 = "P-2";
  info.m_strDisplayName = CString('x', 300);
  info.m_dtCreation = CSDateTime(2021, 3, 4, 5, 6, 7, 0);
  info.m_ullTotalSize = 1536;
  info.m_ullVideoSize = 0;
  const std::vector<std::string> expected = {"Meier", "Anna", "P-1", "P-2", std::string(253, 'x') + "...",
                                             "2021-03-04 05:06:07", KvtFormatFileSize(1536).GetString(), ""};
  for (int d = 0; d < 8; ++d) EXPECT_EQ(std::string(CFileInfoList::CellText(info, d).GetString()), expected[d]) << d;
  EXPECT_STREQ(CFileInfoList::CellText(CSigQuickInfo(), 5), "");
  EXPECT_STREQ(CFileInfoList::CellText(CSigQuickInfo(), 6), "");

  // The control hands out the same texts.
  list.AddItem(new CSigQuickInfo(info));
  EXPECT_STREQ(list.GetItemText(0, 4), (std::string(253, 'x') + "...").c_str());
  EXPECT_STREQ(list.GetItemText(0, 5), "2021-03-04 05:06:07");
}

TEST_F(FileOpenTest, HeaderClicksSortInTheDirectionAndTheOrderIsStable) {
  Devices({});
  Open();
  CFileInfoList& list = dialog.List();
  list.AddItem(Record("meier", "1", CSDateTime(2020, 1, 3, 0, 0, 0, 0), 900));
  list.AddItem(Record("Adam", "2", CSDateTime(2019, 5, 1, 0, 0, 0, 0), 20000));
  list.AddItem(Record("Meier", "3", CSDateTime(2020, 1, 2, 0, 0, 0, 0), 5000));
  // The first record added is selected; the later ones leave the selection.
  EXPECT_EQ(list.GetSelectedItem(), 0);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  uitest::PumpMessages();

  struct Step {
    int column;  // control column clicked
    int sortColumn;
    int direction;
    std::vector<std::string> order;  // the names
  };
  const Step steps[] = {
      {0, 0, 0, {"1", "3", "2"}},  // the sort column flips: descending; the two Meiers keep their order
      {0, 0, 1, {"2", "1", "3"}},
      {5, 5, 1, {"2", "3", "1"}},  // another column keeps the direction: dates by value
      {6, 6, 1, {"1", "3", "2"}},  // sizes by value, not by text
      {6, 6, 0, {"2", "3", "1"}},
  };
  for (const Step& s : steps) {
    uitest::ClickHeader(list.m_hWnd, s.column);
    // The click posts the sort, which comes after it.
    uitest::PumpMessages();
    uitest::PumpMessages();
    EXPECT_EQ(list.GetSortColumn(), s.sortColumn);
    EXPECT_EQ(list.GetSortDirection(), s.direction);
    EXPECT_EQ(Column(4), s.order) << s.column;
  }
  // The arrow marks the sort column.
  LVCOLUMN column{LVCF_FMT | LVCF_IMAGE, 0, 0, nullptr, 0, 0, 0, 0};
  ASSERT_TRUE(list.GetColumn(6, &column));
  EXPECT_TRUE(column.fmt & LVCFMT_IMAGE);
  EXPECT_EQ(column.iImage, 2);
  // Hiding the sort column moves the arrow to column 0 with the same direction.
  ASSERT_TRUE(list.ShowColumn(6, FALSE, -1));
  EXPECT_EQ(list.GetSortColumn(), 0);
  EXPECT_EQ(list.GetSortDirection(), 0);
  ASSERT_TRUE(list.GetColumn(0, &column));
  EXPECT_TRUE(column.fmt & LVCFMT_IMAGE);
  EXPECT_EQ(column.iImage, 2);
  EXPECT_TRUE(list.ShowColumn(0, FALSE, -1));  // column 0 stays
  EXPECT_TRUE(list.IsColumnVisible(0));
  EXPECT_FALSE(list.ShowColumn(8, TRUE, -1));
}

TEST_F(FileOpenTest, CopyingOutsideTheArrayRaisesAndLeavesTheLockFree) {
  Devices({});
  Open();
  CFileInfoList& list = dialog.List();
  list.AddItem(Record("A", "a"));
  CSigQuickInfo info;
  for (int index : {-1, 1, 100}) EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { list.GetItemAt(index, &info); }));
  // Another thread takes the lock at once.
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID parameter) -> DWORD {
        static_cast<CFileInfoList*>(parameter)->AddItem(Record("B", "b"));
        return 0;
      },
      &list, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  uitest::PumpMessages();
  EXPECT_EQ(list.GetRecordCount(), 2);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetSelectedItem(), 0);
}

TEST_F(FileOpenTest, TextsAreFittedToTheirCellsWithDots) {
  Devices({});
  Open();
  CClientDC dc(&dialog.List());
  CFont* font = dialog.List().GetFont();
  ASSERT_NE(font, nullptr);
  dc.SelectObject(font);
  auto width = [&dc](const CString& text) { return dc.GetTextExtent(text).cx; };
  const CString text = "Aufzeichnung";
  struct Case {
    int room;
    const char* shown;
  };
  const Case cases[] = {
      {width(text), "Aufzeichnung"},
      {width("A"), "A"},
      {width("A."), "A."},
      {width("A.."), "A.."},
      {width("A..."), "A..."},
      {width("Auf..."), "Auf..."},
      {width(text) - 1, "Aufzeichn..."},  // never longer than three characters short of the whole
      {0, "A"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(CFileInfoList::FitText(text, c.room, width), c.shown) << c.room;
}

TEST(FileInfoList, FailuresOfTheControlAndRowsBeforeTheColumnsAreReported) {
  shelltest::ReportedAssertions reports;
  // A list without its window: the control refuses every change.
  CFileInfoList orphan;
  EXPECT_FALSE(orphan.ShowColumn(3, FALSE, -1));
  EXPECT_EQ(reports.Sources(), std::vector<std::string>{"FileInfoList"});

  // A row asked of a list whose columns are not made yet stays empty.
  class Early : public CFileInfoList {
   public:
    using CFileInfoList::OnGetDispInfo;
  } early;
  char text[16] = "old";
  NMLVDISPINFO request{};
  request.item.mask = LVIF_TEXT;
  request.item.pszText = text;
  request.item.cchTextMax = sizeof text;
  LRESULT result = 0;
  early.OnGetDispInfo(&request.hdr, &result);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"FileInfoList", "FileInfoList"}));
}

}  // namespace
