/*
 * Lets the user pick a medium, lists the recordings found below its "ZoroVoz" folder and leaves
 * the chosen one's path in m_strPath. ChooseMedium stops the previous scan, empties the list and
 * starts a worker thread, which walks the folders in ScanFolder and hands recordings to the list
 * in ReportFile. Dialog and worker hold a ScanShare by counted pointers; it carries the stop flag,
 * the end event and the owner pointer, which is cleared under a mutex when a worker is given up.
 * Window place, last medium and column layout are loaded in OnInitDialog and saved in OnDestroy.
 */
#include "tracescope/shell/fileopeninfodlg.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/storagequery.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/windowplace.h"
#include "tracescope/shell/profilecount.h"
#include "wavestore/files/sigfile.h"

namespace {

constexpr const char* kFileOpenInfoUnit = "FileOpenInfoDlg";
// The commands of the context menu.
constexpr UINT kSortAscending = 33769;
constexpr UINT kSortDescending = 33767;
constexpr UINT kHideColumn = 33770;
constexpr UINT kResetColumns = 32773;
// Place of "&Show Columns" in the menu's pop-up.
constexpr int kShowColumnsItem = 4;
// The command that shows each column, and its title in the catalogue library's string table.
constexpr UINT kShowCommands[CFileInfoList::kColumns] = {33766, 33765, 33761, 32771, 33768, 33762, 33764, 33763};
constexpr UINT kColumnTitles[CFileInfoList::kColumns] = {23712, 23713, 23714, 23715, 23227, 23717, 23711, 23716};
// The stop waits for the worker in steps of this many milliseconds, and gives it up after a second.
constexpr DWORD kStopStep = 5;
constexpr DWORD kStopLimit = 1000;
// Folders below "ZoroVoz" that the scan enters at most, one inside the other.
constexpr int kMaxDepth = 32;
// Gap between the dialog's horizontal centre and "&Open" and "&Cancel".
constexpr int kButtonGap = 6;

CString ProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

bool IsRecordingName(LPCSTR name) {
  // The last dot decides: "night.eeg" is a recording in upper or lower case, "night.eeg.txt" is
  // not.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  for (LPCSTR extension : {".SIG", ".EEG", ".EDF", ".REC"}) {
    if (CString(dot).CompareNoCase(extension) == 0) return true;
  }
  return false;
}

CString WithBackslash(const CString& folder) {
  // "D:\Data" gets a backslash and "D:\" stays as it is. An empty path stays empty, since a lone
  // backslash would mean the root of the current drive.
  return folder.IsEmpty() || folder[folder.GetLength() - 1] == '\\' ? folder : folder + "\\";
}

}  // namespace

// The show commands are not consecutive numbers, so each has a range of one. The range form is
// used because it passes the command to the handler, which needs it to find the column.
BEGIN_MESSAGE_MAP(CFileOpenInfoDlg, CDialog)
  ON_CBN_SELCHANGE(CFileOpenInfoDlg::kMediaCombo, OnSelchangeMedia)
  ON_BN_CLICKED(CFileOpenInfoDlg::kRefreshButton, OnRefresh)
  ON_NOTIFY(NM_DBLCLK, CFileOpenInfoDlg::kFileList, OnDblclkList)
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(kSortAscending, OnSortAscending)
  ON_COMMAND(kSortDescending, OnSortDescending)
  ON_COMMAND(kHideColumn, OnHideColumn)
  ON_COMMAND_RANGE(33766, 33766, OnShowColumn)
  ON_COMMAND_RANGE(33765, 33765, OnShowColumn)
  ON_COMMAND_RANGE(33761, 33761, OnShowColumn)
  ON_COMMAND_RANGE(32771, 32771, OnShowColumn)
  ON_COMMAND_RANGE(33768, 33768, OnShowColumn)
  ON_COMMAND_RANGE(33762, 33762, OnShowColumn)
  ON_COMMAND_RANGE(33764, 33764, OnShowColumn)
  ON_COMMAND_RANGE(33763, 33763, OnShowColumn)
  ON_COMMAND(kResetColumns, OnResetColumns)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_MESSAGE(CFileOpenInfoDlg::kRecordingFoundMessage, OnRecordingFound)
END_MESSAGE_MAP()

CFileOpenInfoDlg::ScanShare::ScanShare(CFileOpenInfoDlg* dialog, const CString& folder)
    : root(folder), done(CreateEvent(nullptr, TRUE, FALSE, nullptr)), owner(dialog) {}

// Runs when the last of dialog and worker lets go of the share, so neither can use the event after
// it is closed.
CFileOpenInfoDlg::ScanShare::~ScanShare() { CloseHandle(done); }

CFileOpenInfoDlg::CFileOpenInfoDlg(CWnd* parent) : CDialog(IDD, parent) {}

CFileOpenInfoDlg::~CFileOpenInfoDlg() {
  // A dialog that never reached WM_DESTROY (made but not shown) may still have a worker.
  StopScan();
}

// ---- Settings ----

void CFileOpenInfoDlg::ReadSettings(CProfile& profile, Settings& settings) {
  int top = -1, left = -1, bottom = -1, right = -1;
  profile.Read(kSection, "Top", top, -1);
  profile.Read(kSection, "Left", left, -1);
  profile.Read(kSection, "Bottom", bottom, -1);
  profile.Read(kSection, "Right", right, -1);
  // The rectangle is taken over as a whole: one missing edge leaves settings.window as the caller
  // set it.
  if (top != -1 && left != -1 && bottom != -1 && right != -1) settings.window = CRect(left, top, right, bottom);
  profile.Read(kSection, "LastDriveMedia", settings.lastMedia, "");
  int positions[CFileInfoList::kColumns];
  bool taken[CFileInfoList::kColumns] = {};
  bool valid = true;
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    // A missing key yields the position already in settings, so the caller must fill in defaults
    // first.
    profile.Read(kSection, IndexedKey("Column%dPos", i), positions[i], settings.positions[i]);
    // Column 0 is always shown; each display place is held by one column at most.
    if (positions[i] < -1 || positions[i] >= CFileInfoList::kColumns || (i == 0 && positions[i] == -1) ||
        (positions[i] >= 0 && taken[positions[i]])) {
      // One bad value rejects all positions, because they make sense only together: with 0, 1, 1
      // the second 1 is already taken and the earlier arrangement stays. Widths are judged one by
      // one.
      valid = false;
    } else if (positions[i] >= 0) {
      taken[positions[i]] = true;
    }
    int width = settings.widths[i];
    profile.Read(kSection, IndexedKey("Column%dWidth", i), width, settings.widths[i]);
    if (width >= 0) settings.widths[i] = width;
  }
  if (valid) std::copy(std::begin(positions), std::end(positions), settings.positions);
}

BOOL CFileOpenInfoDlg::WriteSettings(CProfile& profile, const Settings& settings) {
  // Writing stops at the first failure and the result is FALSE; values written before it are not
  // taken back.
  bool ok = profile.Write(kSection, "Top", static_cast<int>(settings.window.top)) &&
            profile.Write(kSection, "Left", static_cast<int>(settings.window.left)) &&
            profile.Write(kSection, "Bottom", static_cast<int>(settings.window.bottom)) &&
            profile.Write(kSection, "Right", static_cast<int>(settings.window.right)) &&
            profile.Write(kSection, "LastDriveMedia", settings.lastMedia.GetString());
  for (int i = 0; ok && i < CFileInfoList::kColumns; ++i) {
    ok = profile.Write(kSection, IndexedKey("Column%dPos", i), settings.positions[i]) &&
         profile.Write(kSection, IndexedKey("Column%dWidth", i), settings.widths[i]);
  }
  return ok ? TRUE : FALSE;
}

void CFileOpenInfoDlg::LoadSettings() {
  // Defaults come first: the present window place, default widths and columns in data order. They
  // remain in force when the profile cannot be opened.
  GetWindowRect(&m_settings.window);
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    m_settings.widths[i] = m_lstFiles.GetColumnWidth(i);
    m_settings.positions[i] = i;
  }
  const CString path = ProfilePath();
  VerifyIniFileVersion(path, 1, 0, 0);
  CFileProfile profile;
  if (!profile.Open(path, 1)) return;
  const CRect current = m_settings.window;
  // The rectangle is set to -1 so that a left edge still at -1 after reading shows that no window
  // place was accepted; the current one then returns.
  m_settings.window = CRect(-1, -1, -1, -1);
  ReadSettings(profile, m_settings);
  if (m_settings.window.left == -1) m_settings.window = current;
}

void CFileOpenInfoDlg::SaveSettings() {
  // Needs the list's window, because GetDisplayPosition gives -1 without it and -1 is stored for a
  // hidden column.
  GetWindowRect(&m_settings.window);
  m_settings.lastMedia = m_strMedia;
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    const bool shown = m_lstFiles.IsColumnVisible(i) != FALSE;
    m_settings.positions[i] = shown ? m_lstFiles.GetDisplayPosition(i) : -1;
    // A hidden column keeps the width from the settings, so it is not lost over a session in which
    // the column stays hidden.
    if (shown) m_settings.widths[i] = m_lstFiles.GetColumnDescriptor(i)->cx;
  }
  CFileProfile profile;
  if (!profile.Open(ProfilePath(), 0)) return;
  WriteSettings(profile, m_settings);
  profile.Close();
}

void CFileOpenInfoDlg::ApplyColumns() {
  // Visibility comes first, because showing or hiding a column renumbers the control columns.
  // Widths follow, and the order is set last, when the set of shown columns is final.
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    if (m_settings.positions[i] == -1) {
      m_lstFiles.ShowColumn(i, FALSE, -1);
    } else if (!m_lstFiles.IsColumnVisible(i)) {
      m_lstFiles.ShowColumn(i, TRUE, -1);
    }
  }
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    LVCOLUMN* column = m_lstFiles.GetColumnDescriptor(i);
    // Set for hidden columns too: SetColumnDescriptor does nothing for them, but the stored width
    // is used when the column is shown later.
    column->cx = m_settings.widths[i];
    m_lstFiles.SetColumnDescriptor(i);
  }
  ApplyColumnOrder();
}

void CFileOpenInfoDlg::ApplyColumnOrder() {
  // The shown columns from the left in the order of their positions.
  std::vector<int> shown;
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    if (m_lstFiles.IsColumnVisible(i)) shown.push_back(i);
  }
  // Gaps left by hidden columns do not matter, just which position is smaller. If 0, 2 and 3 are
  // shown at positions 1, 0 and 2, the sorted indexes are 2, 0, 3 and the control columns 1, 0, 2.
  std::stable_sort(shown.begin(), shown.end(),
                   [this](int a, int b) { return m_settings.positions[a] < m_settings.positions[b]; });
  std::vector<int> order;
  for (int data : shown) {
    int column = 0;
    for (int i = 0; i < data; ++i) column += m_lstFiles.IsColumnVisible(i) ? 1 : 0;
    order.push_back(column);
  }
  m_lstFiles.SetColumnOrderArray(static_cast<int>(order.size()), order.data());
}

// ---- Dialog ----

BOOL CFileOpenInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ModifyStyle(0, WS_POPUP | DS_MODALFRAME | WS_CLIPCHILDREN);
  ModifyStyleEx(0, WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME);
  Invalidate();

  m_nMenuColumn = -1;
  if (!m_menu.LoadMenu(kContextMenu)) {
    KvtDumpStack();
    KvtAssert(nullptr, kFileOpenInfoUnit, __LINE__);
  }
  m_cmbMedia.SubclassDlgItem(kMediaCombo, this);
  m_lstFiles.SubclassDlgItem(kFileList, this);
  m_lstFiles.CreateColumns();
  // This client area is the base for the first change of size in OnSize and for the smallest size
  // in OnGetMinMaxInfo.
  GetClientRect(&m_rectFirstClient);
  m_rectClient = m_rectFirstClient;

  LoadSettings();
  // Cleared before MoveWindow, so that the size change it causes lets OnSize fit the list and
  // buttons to the restored window.
  m_bInitializing = 0;
  MoveWindow(&m_settings.window);
  ApplyColumns();

  CComboBox* combo = &m_cmbMedia;
  if (FillMediaCombo(TRUE) && combo->GetCount() > 0) {
    // The first entry is taken when the medium of the last session is no longer there.
    int chosen = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      if (text == m_settings.lastMedia) {
        chosen = i;
        break;
      }
    }
    combo->SetCurSel(chosen);
    ChooseMedium();
  } else {
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_bNoRecording = 1;
  }
  m_lstFiles.SetFocus();
  // FALSE because the focus has been set here and the dialog manager must not move it.
  return FALSE;
}

BOOL CFileOpenInfoDlg::FillMediaCombo(BOOL cached) {
  CWaitCursor wait;
  CComboBox* combo = &m_cmbMedia;
  combo->ResetContent();
  std::unique_ptr<CStorageDeviceQuery> query = std::make_unique<CStorageDeviceQuery>(1, cached ? 1 : 0, nullptr, 0, 1);
  const UINT devices = query->GetNumDevices();
  for (UINT i = 0; i < devices; ++i) {
    CString entry = query->GetDevicePathAt(i);
    const CString volume = query->GetVolumeNameAt(i);
    // A device "E:" with the volume name "DATA" appears as "E: {DATA}". ChooseMedium gets the
    // drive back from this text.
    if (!volume.IsEmpty()) entry += " {" + volume + "}";
    combo->AddString(entry);
  }
  return devices > 0 ? TRUE : FALSE;
}

void CFileOpenInfoDlg::ChooseMedium() {
  CComboBox* combo = &m_cmbMedia;
  const int selected = combo->GetCurSel();
  if (selected < 0) return;
  // The worker must be stopped before the list is emptied, or it could still add recordings of the
  // old medium.
  StopScan();
  m_lstFiles.RemoveAllItems();
  combo->GetLBText(selected, m_strMedia);
  m_strRoot = CTools::GetDriveFromDrvVolStr(m_strMedia);
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  // Set before the worker starts. ReportFile clears the flag at the first recording, and setting
  // it later could overwrite that.
  m_bNoRecording = 1;
  StartScan();
}

void CFileOpenInfoDlg::OnSelchangeMedia() { ChooseMedium(); }

void CFileOpenInfoDlg::OnRefresh() {
  CComboBox* combo = &m_cmbMedia;
  CString remembered;
  // The text is remembered and not the index, since the new query may list the devices in other
  // places. If the medium is gone, the first entry is chosen.
  if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), remembered);
  if (!FillMediaCombo(FALSE)) {
    StopScan();
    m_lstFiles.RemoveAllItems();
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_bNoRecording = 1;
    return;
  }
  int chosen = 0;
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    if (text == remembered) chosen = i;
  }
  combo->SetCurSel(chosen);
  ChooseMedium();
}

void CFileOpenInfoDlg::OnOK() {
  const int selected = m_lstFiles.GetSelectedItem();
  // Without a selected row m_strPath keeps its value, and the dialog still ends with IDOK.
  if (selected >= 0) {
    CSigQuickInfo info;
    try {
      m_lstFiles.GetItemAt(selected, &info);
      m_strPath = info.m_strPath;
    } catch (CException* e) {
      // The row went away between the selection and the copy: nothing is chosen.
      e->Delete();
    }
  }
  EndDialog(IDOK);
}

void CFileOpenInfoDlg::OnDblclkList(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // A double click does not go through the Open button, so its disabled state has to be checked
  // here by the flag.
  if (!m_bNoRecording) OnOK();
}

void CFileOpenInfoDlg::OnDestroy() {
  // The order matters: the worker uses the list and posts to this window, so it stops first. The
  // settings are read from the controls and therefore saved before the base class finishes.
  StopScan();
  SaveSettings();
  m_menu.DestroyMenu();
  CDialog::OnDestroy();
}

LRESULT CFileOpenInfoDlg::OnRecordingFound(WPARAM, LPARAM) {
  // A post of a scan that was stopped meanwhile finds the list emptied.
  if (m_lstFiles.GetRecordCount() > 0) GetDlgItem(IDOK)->EnableWindow(TRUE);
  return 0;
}

// ---- The folder scan ----

void CFileOpenInfoDlg::StartScan() {
  // A share of its own for every worker: the stop that follows waits for this worker's end only.
  m_pScan = std::make_shared<ScanShare>(this, m_strRoot);
  // The thread parameter is a plain pointer, so the worker's reference travels in a shared_ptr on
  // the heap. ScanThread moves it out and deletes the holder; if no thread was made, that is done
  // here.
  auto* share = new std::shared_ptr<ScanShare>(m_pScan);
  m_hThread = CreateThread(nullptr, 0, &CFileOpenInfoDlg::ScanThread, share, 0, nullptr);
  if (!m_hThread) {
    delete share;
    m_pScan.reset();
  }
}

BOOL CFileOpenInfoDlg::IsScanRunning() const { return m_pScan && m_pScan->running.load() != 0 ? TRUE : FALSE; }

DWORD CFileOpenInfoDlg::ScanThread(LPVOID parameter) {
  auto* handed = static_cast<std::shared_ptr<ScanShare>*>(parameter);
  // The worker's own reference keeps the share alive even after the dialog has given it up and is
  // gone.
  const std::shared_ptr<ScanShare> share = std::move(*handed);
  delete handed;
  {
    // Whatever lies on the medium is opened without waiting and without following a final link.
    platform::RegularFilesOnly regularOnly;
    ScanFolder(*share, share->root + "\\ZoroVoz", 0);
  }
  share->running = 0;
  // The event is manual-reset and stays set, so a stop that comes long after the scan ended sees
  // it at once.
  SetEvent(share->done);
  return 0;
}

void CFileOpenInfoDlg::StopScan() {
  if (!m_hThread) return;
  // Asks the worker to end; ScanFolder tests the flag at each folder and before it fetches the
  // next entry.
  m_pScan->running = 0;
  DWORD result = WAIT_TIMEOUT;
  {
    CWaitCursor wait;
    const DWORD start = GetTickCount();
    // Waits in steps of 5 ms for about a second. The unsigned difference stays right when the tick
    // count wraps: from 0xFFFFFFF0 to 0x10 it is 32.
    while ((result = WaitForSingleObject(m_pScan->done, kStopStep)) == WAIT_TIMEOUT &&
           GetTickCount() - start < kStopLimit) {
      // Painting and the worker's own posts go on; every other message waits for the loop after the stop.
      MSG msg;
      if (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
      wait.Restore();
    }
  }
  if (result == WAIT_OBJECT_0) {
    // The event is set as the worker's last step, so this wait covers just its return.
    WaitForSingleObject(m_hThread, INFINITE);
  } else {
    // A worker held by the medium (an open that does not return) is given up: once the dialog is taken
    // from it, nothing it finds reaches the list, and it ends on its own.
    std::lock_guard<std::mutex> lock(m_pScan->mutex);
    // Under the mutex, a ReportFile already at work finishes its AddItem first, and a later one
    // finds null. AddItem and the post do not wait for this thread, so the lock is soon free.
    m_pScan->owner = nullptr;
  }
  // Closing the handle does not end the thread; a worker that was given up runs on with its own
  // reference to the share.
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  m_pScan.reset();
  // What the worker posted before it ended is handled now, so that nothing of its scan comes later.
  MSG msg;
  // The window handles are tested because PeekMessage takes null to mean all windows of the
  // thread.
  while (m_lstFiles.m_hWnd &&
         PeekMessage(&msg, m_lstFiles.m_hWnd, CFileInfoList::kCountMessage, CFileInfoList::kCountMessage, PM_REMOVE))
    DispatchMessage(&msg);
  while (m_hWnd && PeekMessage(&msg, m_hWnd, kRecordingFoundMessage, kRecordingFoundMessage, PM_REMOVE))
    DispatchMessage(&msg);
}

void CFileOpenInfoDlg::ScanFolder(ScanShare& share, const CString& folder, int depth) {
  // "ZoroVoz" itself has depth 0, so folders at depth 1 to 32 are entered and deeper ones are
  // passed over.
  if (!share.running || depth > kMaxDepth) return;
  const CString base = WithBackslash(folder);
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile(base + "*.*", &found);
  // A folder that is missing or cannot be read is passed over silently; a medium without "ZoroVoz"
  // gives an empty list.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // In a do loop, continue goes to the condition, so skipped entries still move on to the next
    // file and still notice a stop.
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    // A link (to a folder above, say) is not followed; a pipe or device is no recording.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ScanFolder(share, base + found.cFileName, depth + 1);
    } else if (IsRecordingName(found.cFileName)) {
      ReportFile(share, base + found.cFileName, found.cFileName);
    }
  } while (share.running && FindNextFile(find, &found));
  FindClose(find);
}

void CFileOpenInfoDlg::ReportFile(ScanShare& share, const CString& path, LPCSTR name) {
  LONG error = 0;
  CSigQuickInfo* info = CSigFile::GetFileQuickInfo(path, &error);
  // A file whose details cannot be read is still listed, with its path and name.
  if (!info) info = new CSigQuickInfo;
  info->m_strPath = path;
  char folderName[MAX_PATH] = "";
  info->m_strDisplayName = IsFolderBasedStorage(path, folderName, sizeof folderName) ? CString(folderName) : CString(name);
  std::lock_guard<std::mutex> lock(share.mutex);
  CFileOpenInfoDlg* dialog = share.owner;
  // The scan was given up. The record has not reached the list, which would own it, so it is
  // deleted here.
  if (!dialog) {
    delete info;
    return;
  }
  dialog->m_lstFiles.AddItem(info);
  // exchange returns the former value, so the first recording after ChooseMedium posts the message
  // and later ones do not. The record is added before the post, so the handler finds the list
  // filled.
  if (dialog->m_bNoRecording.exchange(0) && dialog->m_hWnd) dialog->PostMessage(kRecordingFoundMessage, 0, 0);
}

// ---- Context menu and columns ----

void CFileOpenInfoDlg::OnContextMenu(CWnd*, CPoint pos) {
  CHeaderCtrl* header = m_lstFiles.m_hWnd ? m_lstFiles.GetHeaderCtrl() : nullptr;
  if (!header || !m_menu.GetSafeHmenu()) return;
  CRect headerRect;
  header->GetWindowRect(&headerRect);
  if (!headerRect.PtInRect(pos)) return;
  CPoint inHeader = pos;
  header->ScreenToClient(&inHeader);
  // Stays -1 when the click is beside the last column: hiding is then greyed, and the sort
  // commands use the current sort column.
  m_nMenuColumn = -1;
  const int count = header->GetItemCount();
  for (int order = 0; order < count; ++order) {
    const int column = header->OrderToIndex(order);
    CRect item;
    if (header->GetItemRect(column, &item) && item.PtInRect(inHeader)) {
      m_nMenuColumn = m_lstFiles.DataIndexOfColumn(column);
      break;
    }
  }
  CMenu* popup = m_menu.GetSubMenu(0);
  CMenu* showColumns = popup ? popup->GetSubMenu(kShowColumnsItem) : nullptr;
  if (!popup || !showColumns) {
    KvtDumpStack();
    KvtAssert(nullptr, kFileOpenInfoUnit, __LINE__);
    return;
  }
  while (showColumns->GetMenuItemCount() > 0) showColumns->DeleteMenu(0, MF_BYPOSITION);
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    // A column dragged to no width cannot be seen, so it is offered here like a hidden one.
    const bool shown = m_lstFiles.IsColumnVisible(i) && m_lstFiles.GetColumnDescriptor(i)->cx > 0;
    if (!shown) showColumns->AppendMenu(MF_STRING, kShowCommands[i], ArchivistLoadString(kColumnTitles[i]));
  }
  // Column 0 must stay shown, so hiding starts at data index 1.
  popup->EnableMenuItem(kHideColumn, MF_BYCOMMAND | (m_nMenuColumn > 0 ? MF_ENABLED : MF_GRAYED));
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, this);
}

void CFileOpenInfoDlg::OnSortAscending() {
  const int column = m_nMenuColumn >= 0 ? m_nMenuColumn : m_lstFiles.GetSortColumn();
  // Goes through the same message as a click on the header, so OnSortItems does the work in both
  // cases.
  m_lstFiles.PostMessage(CFileInfoList::kSortMessage, static_cast<WPARAM>(column), 1);
}

void CFileOpenInfoDlg::OnSortDescending() {
  const int column = m_nMenuColumn >= 0 ? m_nMenuColumn : m_lstFiles.GetSortColumn();
  m_lstFiles.PostMessage(CFileInfoList::kSortMessage, static_cast<WPARAM>(column), 0);
}

void CFileOpenInfoDlg::OnHideColumn() {
  if (m_nMenuColumn >= 1 && m_nMenuColumn < CFileInfoList::kColumns) m_lstFiles.ShowColumn(m_nMenuColumn, FALSE, -1);
}

void CFileOpenInfoDlg::OnShowColumn(UINT nID) {
  const UINT* at = std::find(std::begin(kShowCommands), std::end(kShowCommands), nID);
  if (at == std::end(kShowCommands)) return;
  // The place in the table is the data index: 33761 is the third entry and shows column 2.
  const int d = static_cast<int>(at - std::begin(kShowCommands));
  if (!m_lstFiles.IsColumnVisible(d)) {
    // The new column appears where the clicked one stands, or after the others when none was hit.
    m_lstFiles.ShowColumn(d, TRUE, m_nMenuColumn);
  } else {
    // Shown with no width: it gets its default width back.
    m_lstFiles.GetColumnDescriptor(d)->cx = m_lstFiles.GetColumnWidth(d);
    m_lstFiles.SetColumnDescriptor(d);
  }
}

void CFileOpenInfoDlg::OnResetColumns() {
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    m_settings.widths[i] = m_lstFiles.GetColumnWidth(i);
    m_settings.positions[i] = i;
  }
  // No position is -1 now, so ApplyColumns shows the hidden columns as well. The sort column and
  // direction are left alone.
  ApplyColumns();
  m_lstFiles.Invalidate();
}

// ---- Size ----

void CFileOpenInfoDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (m_bInitializing || !m_lstFiles.m_hWnd) return;
  const int dx = cx - m_rectClient.Width();
  const int dy = cy - m_rectClient.Height();
  CRect list;
  m_lstFiles.GetWindowRect(&list);
  ScreenToClient(&list);
  // The list grows by the change since the last size: from a client width of 600 to 700 it gains
  // 100 pixels.
  m_lstFiles.MoveWindow(list.left, list.top, list.Width() + dx, list.Height() + dy);
  const int centre = cx / 2;
  if (CWnd* open = GetDlgItem(IDOK)) {
    CRect rect;
    open->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // At a client width of 700 the centre is 350, so this button ends at 344 and the other starts
    // at 356.
    open->MoveWindow(centre - kButtonGap - rect.Width(), rect.top + dy, rect.Width(), rect.Height());
    open->Invalidate();
  }
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
    CRect rect;
    cancel->GetWindowRect(&rect);
    ScreenToClient(&rect);
    cancel->MoveWindow(centre + kButtonGap, rect.top + dy, rect.Width(), rect.Height());
    cancel->Invalidate();
  }
  Invalidate();
  // Kept for the next call, which measures its change from here.
  m_rectClient = CRect(0, 0, cx, cy);
}

void CFileOpenInfoDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  // The rectangle is filled in OnInitDialog, and this message can arrive before that. A first
  // client area of 600 by 450 gives a smallest window of 300 by 300.
  if (m_rectFirstClient.Width() > 0) {
    lpMMI->ptMinTrackSize.x = m_rectFirstClient.Width() / 2;
    lpMMI->ptMinTrackSize.y = static_cast<int>(m_rectFirstClient.Height() / 1.5);
  }
  CDialog::OnGetMinMaxInfo(lpMMI);
}
