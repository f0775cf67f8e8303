// CFileOpenInfoDlg: the review program's dialog for opening a recording from a storage medium (dialog 5436
// "Open"). The reader picks a medium (a drive, or a catalogue volume with its drive) in the combo box; a
// worker thread walks the medium's "ZoroVoz" folder and fills the recording list with one row of quick
// information per recording it finds while the dialog stays responsive; the reader picks a row and opens it.
// Its place, the last medium and the list's columns are kept in the program ini, section "File Open Info
// Window".
//
// Threads: the folder scan is the review program's only worker thread. At most one works for the dialog:
// every start is preceded by a stop, and a stop returns when the worker it stops has left the scan and ended,
// or after a second at the latest: a worker still held then (by a medium that does not answer) is given up,
// and goes on alone until it ends, touching the dialog no more. The worker never touches a window: it adds
// records through the list's lock (the list is told on the user-interface thread) and posts
// kRecordingFoundMessage to the dialog for "&Open", both only while the dialog holds it. The scan-running
// flag is written by both threads and read by the worker before each folder entry.
//
// What the scan finds on a medium is anybody's: it follows no link (to a folder or a file), opens nothing
// but regular files, each without waiting and without following a final link, and goes at most 32 folders
// deep, so that links to a folder above, named pipes and special files cannot hold it or make it list a
// recording twice.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "tracescope/shell/fileinfolist.h"

class CProfile;
struct MINMAXINFO;

class CFileOpenInfoDlg : public CDialog {
 public:
  static constexpr UINT IDD = 5436;
  static constexpr int kMediaCombo = 1001;
  static constexpr int kRefreshButton = 3;
  static constexpr int kFileList = 1000;
  static constexpr UINT kContextMenu = 200;
  // Posted by the worker when it added the first recording of a scan: "&Open" is enabled.
  static constexpr UINT kRecordingFoundMessage = WM_USER + 402;

  // What the dialog keeps in the program ini. A position of -1 is a hidden column.
  struct Settings {
    CRect window{-1, -1, -1, -1};  // screen coordinates; -1 where absent
    CString lastMedia;
    int positions[CFileInfoList::kColumns] = {};
    int widths[CFileInfoList::kColumns] = {};
  };
  static constexpr const char* kSection = "File Open Info Window";
  // Reads the section over the defaults in `settings`. A position outside -1 to 7 and a width below 0 keep
  // their defaults; so do positions that name one display place twice.
  static void ReadSettings(CProfile& profile, Settings& settings);
  // Writes the section; FALSE when a write failed.
  static BOOL WriteSettings(CProfile& profile, const Settings& settings);

  explicit CFileOpenInfoDlg(CWnd* parent = nullptr);
  ~CFileOpenInfoDlg() override;
  CFileOpenInfoDlg(const CFileOpenInfoDlg&) = delete;
  CFileOpenInfoDlg& operator=(const CFileOpenInfoDlg&) = delete;

  // The chosen file's path after the dialog ended with "&Open" (empty when no row was selected).
  CString GetPath() const { return m_strPath; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

  // ---- The folder scan ----
  // Starts the worker on the root (the scan-running flag set first; cleared again when the thread cannot
  // be begun).
  void StartScan();
  // Asks the worker to end and waits for it: paints, and lets the worker's posts through, meanwhile;
  // every other message stays queued for the loop that runs afterwards. Nothing when no worker was begun.
  void StopScan();
  BOOL IsScanRunning() const;
  BOOL HasWorker() const { return m_hThread != nullptr; }
  // What the worker shares with the dialog: the root, the scan-running flag, the event of its end and the
  // dialog while it holds the worker. The worker keeps it until it ends.
  struct ScanShare {
    ScanShare(CFileOpenInfoDlg* dialog, const CString& folder);
    ~ScanShare();
    ScanShare(const ScanShare&) = delete;
    ScanShare& operator=(const ScanShare&) = delete;

    const CString root;
    std::atomic<int> running{1};
    const HANDLE done;  // set once the worker has left the scan
    std::mutex mutex;   // guards owner, and the worker's use of it
    CFileOpenInfoDlg* owner;
  };
  std::shared_ptr<ScanShare> m_pScan;
  // Walks the folder depth first while the scan-running flag stays set (worker thread), the files it opens
  // opened as RegularFilesOnly (platform/base/file.h) has them.
  static void ScanFolder(ScanShare& share, const CString& folder, int depth);
  // One recording found (worker thread): its record goes into the dialog's list while the dialog holds the
  // worker.
  static void ReportFile(ScanShare& share, const CString& path, LPCSTR name);

  // ---- Media ----
  // Fills the combo from a storage device query (cached: the saved media list may serve); FALSE when no
  // device was found.
  BOOL FillMediaCombo(BOOL cached);
  // Stops the scan, empties the list, and scans the selected medium.
  void ChooseMedium();

  // ---- Settings and columns ----
  void LoadSettings();
  void SaveSettings();
  void ApplyColumns();
  // The display order of the shown columns from the positions.
  void ApplyColumnOrder();

  afx_msg void OnSelchangeMedia();
  afx_msg void OnRefresh();
  afx_msg void OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDestroy();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnSortAscending();
  afx_msg void OnSortDescending();
  afx_msg void OnHideColumn();
  afx_msg void OnShowColumn(UINT nID);
  afx_msg void OnResetColumns();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg LRESULT OnRecordingFound(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  CComboBox m_cmbMedia;
  CFileInfoList m_lstFiles;
  CMenu m_menu;
  HANDLE m_hThread = nullptr;
  std::atomic<int> m_bNoRecording{1};
  int m_bInitializing = 1;
  CString m_strRoot;
  CString m_strMedia;
  CString m_strPath;
  int m_nMenuColumn = -1;
  Settings m_settings;
  CRect m_rectFirstClient;
  CRect m_rectClient;

 private:
  static DWORD ScanThread(LPVOID parameter);
};
