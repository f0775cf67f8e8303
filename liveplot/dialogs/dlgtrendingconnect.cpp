/*
 * Lets the user pick a recording, either from the stations listed in the catalogue or as a SIG
 * file on disk. Choosing station mode reloads CRecordingList from the database and copies it into
 * the list control; choosing file mode enables the edit field and the browse button instead. OnOK
 * reads the answer back from the controls, not from the loaded list, so the texts and column
 * positions written while filling are also what it depends on. The result is left in the station
 * name and the file path for the caller.
 */
#include "liveplot/dialogs/dlgtrendingconnect.h"

#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/recordinginfo.h"
#include "bedrock/versiontext.h"
#include "commons/waitdlg.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// String resource ids. Two of these texts are also stored or compared as values: kNoStation is the
// station name when no station is chosen, and kPathUnavailable marks a row without a path.
enum : UINT {
  kNoStation = 41378,          // "Keine"
  kColumnStation = 41413,      // "Aufnahmestation"
  kColumnPatient = 41415,      // "Patientenname"
  kColumnStart = 41416,        // "Startzeit"
  kNoStationChosen = 41417,    // "Es wurde keine Aufzeichnungsstation ausgewählt."
  kNoFileChosen = 41418,       // "Es ist keine SIG Datei ausgwählt."
  kLocalStation = 41419,       // "<Lokal>"
  kPathUnavailable = 41422,    // "SIG Dateipfad nicht verfügbar!"
  kPathsUnavailable = 41423,   // "Ein oder mehrere SIG Dateipfade sind nicht verfügbar. ..."
  kColumnFile = 41474,         // "SIG Dateiname:"
  kSigFilter = 41353,          // "*.SIG (QUILMARA)|*.SIG|..."
  kLoadingStations = 61451,    // "Aufzeichnungsstationsinformationen werden ... übertragen..."
};
constexpr char kHelpTopic[] = "IDD_TRENDING_CONNECT";
constexpr char kSigExtension[] = ".sig";
// Fifteen characters, the longest NetBIOS computer name, and the terminating zero.
constexpr int kComputerNameSize = 16;
constexpr int kListedHours = 24;

}  // namespace

// ---- CRecordingList -------------------------------------------------------------------------------------------

void CRecordingList::Add(const CString& station, const CString& path, const CString& patient,
                         const CString& startTime) {
  // The four arrays run in parallel: one index is one recording. Each Add has to extend all of
  // them together with the count, because readers index every array up to m_nCount.
  m_stations.Add(station);
  m_paths.Add(path);
  m_patients.Add(patient);
  m_startTimes.Add(startTime);
  ++m_nCount;
}

void CRecordingList::Clear() {
  for (CStringArray* column : {&m_stations, &m_paths, &m_patients, &m_startTimes}) column->RemoveAll();
  m_nCount = 0;
}

// Fills the list with the recordings whose start lies at most kListedHours before `now`. False
// means no connect string, a database or record set that did not open, or no first row, so an
// empty catalogue also answers false. The old content is dropped before any of these tests, so a
// failed load does not leave earlier rows behind.
bool CRecordingList::Load(const CSDateTime& now) {
  Clear();
  const CString connect = CKorvantaDatabase::GetConnectStr();
  if (connect.IsEmpty()) return false;
  CKorvantaDatabase catalogue;
  if (!catalogue.OpenDb(connect, 0, 1, 1)) return false;
  // Declared after the database it reads from, so it is destroyed before it on every return.
  auto set = std::make_unique<CRecordingInfoSet>(&catalogue);
  if (!set->OpenSet()) return false;
  const UINT rows = set->DbGetCount(0);
  if (!set->DbGotoFirst()) {
    set->Close();
    return false;
  }
  const CSTimeSpan day(0, kListedHours, 0, 0, 0);
  for (UINT row = 0; row < rows; ++row) {
    // Rows that went since the count are not read.
    if (set->IsEOF()) break;
    CRecordingInfo info;
    set->Retrieve(&info);
    const CSDateTime start = info.GetStartTime();
    // With `now` at 10:00 on the 5th, a start at 10:00 on the 4th is exactly 24 hours old and is
    // kept, while one at 09:00 is 25 hours old and is left out. A start later than `now` gives a
    // negative span and is kept too.
    if (static_cast<double>(now - start) <= static_cast<double>(day)) {
      CString date = start.AsString(16);
      CString clock = start.AsString(2);
      Add(info.GetWorkStation(), info.GetFilePath(), info.GetPatientName(), date + " " + clock);
    }
    // Outside the age test, so that skipped rows also move the set forward.
    set->DbGotoNext();
  }
  set->Close();
  return true;
}

// ---- CDlgTrendingConnect --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgTrendingConnect, CDialog)
  ON_BN_CLICKED(CDlgTrendingConnect::kStationMode, OnStationMode)
  ON_BN_CLICKED(CDlgTrendingConnect::kFileMode, OnFileMode)
  ON_BN_CLICKED(CDlgTrendingConnect::kBrowse, OnBrowse)
  ON_BN_CLICKED(CDlgTrendingConnect::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgTrendingConnect::CDlgTrendingConnect(CWnd* pParent)
    : CDialog(IDD, pParent), m_strStationName(KvtLoadString(kNoStation)) {}

BOOL CDlgTrendingConnect::OnInitDialog() {
  CDialog::OnInitDialog();
  // The control has to be attached before the styles and columns below can be set.
  m_list.SubclassDlgItem(kStationList, this);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const struct {
    UINT text;
    int width;
  } columns[] = {{kColumnStation, 100}, {kColumnFile, 105}, {kColumnPatient, 110}, {kColumnStart, 90}};
  // The column order is fixed by the other methods: FillStationList writes station, path, patient
  // and start to columns 0 to 3, and OnOK reads columns 0 and 1.
  for (int c = 0; c < 4; ++c) m_list.InsertColumn(c, KvtLoadString(columns[c].text), LVCFMT_LEFT, columns[c].width);
  // Neither mode is preselected, and the controls of both stay disabled until one is clicked.
  CheckDlgButton(kStationMode, BST_UNCHECKED);
  CheckDlgButton(kFileMode, BST_UNCHECKED);
  m_list.EnableWindow(FALSE);
  EnableFileChoice(FALSE);
  return TRUE;
}

void CDlgTrendingConnect::EnableFileChoice(BOOL enable) {
  for (int id : {kFileLabel, kFileEdit, kBrowse}) GetDlgItem(id)->EnableWindow(enable);
}

void CDlgTrendingConnect::OnStationMode() {
  m_list.EnableWindow(TRUE);
  EnableFileChoice(FALSE);
  m_nStationMode = 1;
  FillStationList();
  // Shown after the fill has returned, when its wait dialog has already been destroyed.
  if (m_bPathUnavailable) lpdialogs::ShowMessage(this, kPathsUnavailable, MB_OK | MB_ICONEXCLAMATION);
}

// Every fill reloads the catalogue: the warning of missing paths speaks of the rows shown now.
void CDlgTrendingConnect::FillStationList() {
  m_list.DeleteAllItems();
  m_bPathUnavailable = 0;
  CWaitDialog wait(KvtLoadString(kLoadingStations));
  // A failed load is not reported; the user sees an empty list.
  if (!m_recordings.Load(CSDateTime::GetTickCount())) m_recordings.Clear();
  char computer[kComputerNameSize] = {};
  // GetComputerName takes the buffer size in this variable and overwrites it with the length. If
  // the call fails, the name is set to empty, which matches no named station.
  DWORD size = kComputerNameSize;
  if (!GetComputerName(computer, &size)) computer[0] = '\0';
  for (int row = 0; row < m_recordings.m_nCount; ++row) {
    const CString station = m_recordings.m_stations[row] == computer ? CString(KvtLoadString(kLocalStation))
                                                                      : m_recordings.m_stations[row];
    // The cells below are addressed by the same row number, so the list control must not sort on
    // insertion.
    m_list.InsertItem(row, station);
    CString path = m_recordings.m_paths[row];
    if (path.IsEmpty()) {
      // OnOK recognises a row without a path by this very text, so both places have to load the
      // same string.
      path = KvtLoadString(kPathUnavailable);
      m_bPathUnavailable = 1;
    }
    m_list.SetItemText(row, 1, path);
    m_list.SetItemText(row, 2, m_recordings.m_patients[row]);
    m_list.SetItemText(row, 3, m_recordings.m_startTimes[row]);
  }
}

void CDlgTrendingConnect::OnFileMode() {
  m_list.EnableWindow(FALSE);
  EnableFileChoice(TRUE);
  m_nStationMode = 0;
}

void CDlgTrendingConnect::OnBrowse() {
  CFileDialog dialog(TRUE, kSigExtension, nullptr, OFN_HIDEREADONLY, KvtLoadString(kSigFilter), this);
  const CString folder = CLivePlotApp::GetLastSigFolder();
  // The structure holds only a pointer into `folder`, which therefore has to live until DoModal
  // returns.
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  SetDlgItemText(kFileEdit, path);
  const int slash = CLivePlotDoc::LastSeparator(path);
  // The folder is kept without its trailing separator: for C:\rec\a.sig the last one is at index
  // 6, and Left(6) gives C:\rec. A cancelled dialog returns earlier and changes neither the edit
  // field nor the remembered folder.
  if (slash >= 0) CLivePlotApp::SetLastSigFolder(path.Left(slash));
}

void CDlgTrendingConnect::OnOK() {
  CWaitCursor wait;
  // In station mode both tests return before the base OnOK, so the dialog stays open and the
  // earlier answers are untouched.
  if (m_nStationMode) {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
      lpdialogs::ShowMessage(this, kNoStationChosen, MB_OK | MB_ICONERROR);
      return;
    }
    const CString path = m_list.GetItemText(row, 1);
    if (path == KvtLoadString(kPathUnavailable)) {
      lpdialogs::ShowMessage(this, kPathUnavailable, MB_OK | MB_ICONERROR);
      return;
    }
    // The name is taken as displayed: for this computer's own station it is the local label, not
    // the computer name.
    m_strStationName = m_list.GetItemText(row, 0);
    m_strSigFilePath = path;
  } else {
    m_strStationName = KvtLoadString(kNoStation);
    GetDlgItemText(kFileEdit, m_strSigFilePath);
    if (m_strSigFilePath.IsEmpty()) lpdialogs::ShowMessage(this, kNoFileChosen, MB_OK | MB_ICONERROR);
  }
  CDialog::OnOK();
}

void CDlgTrendingConnect::OnHelp() { HelpFunction(nullptr, kHelpTopic); }

// Help requested with F1 opens the same topic as the button, whichever control has the focus. TRUE
// reports the message as handled.
BOOL CDlgTrendingConnect::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
