// The workspace object, its defaults and its files.
#include "liveplot/workspace/lpworkspace.h"

#include <algorithm>
#include <new>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/kvtmsgbox.h"
#include "liveplot/modules/module.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// String ids of the program's table.
constexpr UINT kIdsCaption = 61473;
constexpr UINT kIdsDefaultWorkspace = 61491;
constexpr const char kUnreadable[] = "Arbeitsbereich nicht anwendbar";
// The escape \xF6 is the single-byte code of the o umlaut. It ends there because the following "s"
// is no hex digit; a letter from a to f would be swallowed into it.
constexpr const char kNotDeleted[] = "Arbeitsbereich kann nicht gel\xF6scht werden";
constexpr const char kNotRenamed[] = "Arbeitsbereich kann nicht umbenannt werden";
// The document's hint that arranges the graphs again.
constexpr LPARAM kHintGraphs = 3;

// The current layout's marker and format version, and the version from which the colour scale is stored.
constexpr LONG kCurrentLayout = 2;
constexpr LONG kCurrentVersion = 2;
// Kept apart from kCurrentVersion although both are 2 now: the reader tests this one, so raising
// the current version does not change which files are taken to hold a colour scale.
constexpr LONG kColorScaleVersion = 2;
// The trend places an old layout stores.
constexpr int kOldTrendPlaces = 11;
// The colour scale a current-layout file of version 1 gets.
constexpr int kVersion1ColorUpper = 1000;
constexpr float kDefaultTimeScale = 8.0f;
// The longest time scale a file may hold: a recording is at most a day long.
constexpr float kLongestTimeScale = 24.0f;

}  // namespace

int CLPWorkspace::Create(CLivePlotDoc* document, CLPWorkspace** workspace) {
  *workspace = new (std::nothrow) CLPWorkspace(document);
  return *workspace ? 0 : 1;
}

CLPWorkspace::CLPWorkspace(CLivePlotDoc* document)
    : m_pDocument(document), m_nRecipients(BSM_APPLICATIONS), m_nAlarmMessage(::RegisterWindowMessage(kAlarmMessage)) {
  // The two place arrays have no initialiser in the class, so this call gives them their first -1
  // values.
  ClearLayout();
}

// The list holds plain pointers that the workspace owns. Each module leaves the list before it is
// deleted, so the list never holds a pointer to a deleted one.
CLPWorkspace::~CLPWorkspace() {
  while (!m_modules.IsEmpty()) delete m_modules.RemoveHead();
}

void CLPWorkspace::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kUnit, line);
}

int CLPWorkspace::ShowMessage(const CString& text, UINT style) {
  CWnd* main = AfxGetMainWnd();
  return KvMsgBox(main ? main->m_hWnd : nullptr, text, KvtLoadString(kIdsCaption), style) & KVID_BUTTONMASK;
}

void CLPWorkspace::ShowUnreadable() {
  if (CMainFrame::IsICUView()) {
    CKvtMessageBox box(KvtLoadString(kIdsCaption), kUnreadable, 0);
    box.DoModal();
    return;
  }
  ShowMessage(kUnreadable, MB_ICONSTOP);
}

// Load and Rename do not come through here: they set m_strName directly and leave the modules'
// copies alone.
void CLPWorkspace::SetName(const CString& name) {
  m_strName = name;
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) m_modules.GetNext(pos)->SetWorkspaceName(name);
}

// Touches neither the module list nor the refresh interval, the copy counter, the colour scale or
// the selected graph. A caller that needs those reset does it itself.
void CLPWorkspace::ClearLayout() {
  m_nNumDigital = 0;
  m_nNumTrend = 0;
  std::fill(std::begin(m_digitalPlaces), std::end(m_digitalPlaces), -1);
  std::fill(std::begin(m_trendPlaces), std::end(m_trendPlaces), -1);
  m_nCurrentTool = 0;
  m_fTimeScale = kDefaultTimeScale;
  m_nTimeMode = 1;
}

// Only forgets the module pointers. Modules still owned by the list must be deleted first, as
// Clear does, or nothing can free them afterwards.
void CLPWorkspace::Reset() {
  m_modules.RemoveAll();
  m_nNumModules = 0;
  ClearLayout();
  m_nRefreshInterval = 60;
}

void CLPWorkspace::Clear() {
  while (!m_modules.IsEmpty()) delete m_modules.RemoveHead();
  Reset();
}

// ---- Loading ------------------------------------------------------------------------------------------------

int CLPWorkspace::Load(const CString& name) {
  if (name == KvtLoadString(kIdsDefaultWorkspace)) {
    Reset();
    m_strName = name;
  } else {
    const CString path = m_pDocument->GetWorkspacePath(name);
    try {
      // On a failure the return below comes before the name is set and before any calculation
      // starts, so the workspace keeps its earlier name and whatever modules were read.
      ReadFrom(path);
    } catch (CException* e) {
      e->Delete();
      ShowUnreadable();
      return 0;
    }
    // The modules get the name with the binding.
    m_strName = name;
    // A scale of 0 means fit to window. A live recording gets 8 hours instead, while a stored
    // recording keeps the 0 and is shown with m_fFitScale, set below.
    if (m_pDocument->IsLiveMode() && m_fTimeScale == 0) m_fTimeScale = kDefaultTimeScale;
    RestartCalculation();
  }
  BroadcastAlarms(FALSE);
  m_nNextPeriod = m_pDocument->IsLiveMode() ? 100 : 50;
  m_fFitScale = m_pDocument->GetRecordingHours();
  ResetViewState();
  return 1;
}

// The archive is declared after the file, so when Serialize raises an error the archive is
// destroyed while its file still exists. The layout argument has no effect on loading, since the
// file names its own layout.
void CLPWorkspace::ReadFrom(const CString& path) {
  CFile file(path, CFile::modeRead | CFile::shareExclusive);
  CArchive ar(&file, CArchive::load, 4096);
  Serialize(ar, 1);
  ar.Close();
}

void CLPWorkspace::ReadPlaces(CArchive& ar, int trendPlaces) {
  LONG digital = 0, trend = 0;
  ar >> digital >> trend;
  // Both counts are checked before they are stored, because later loops use them as bounds into
  // arrays of 6 and 24 places.
  modulerecord::Require(digital >= 0 && digital <= kDigitalPlaces && trend >= 0 && trend <= kTrendPlaces);
  m_nNumDigital = digital;
  m_nNumTrend = trend;
  for (int& place : m_digitalPlaces) {
    LONG index = 0;
    ar >> index;
    place = index;
  }
  // An old layout supplies 11 of the 24 trend places, and the rest must not keep earlier values.
  // An old file claiming 12 trend graphs thus has -1 at place 11 and is refused in CheckLoaded.
  std::fill(std::begin(m_trendPlaces), std::end(m_trendPlaces), -1);
  for (int k = 0; k < trendPlaces; ++k) {
    LONG index = 0;
    ar >> index;
    m_trendPlaces[k] = index;
  }
}

void CLPWorkspace::ReadModuleElements(CArchive& ar, DWORD_PTR count) {
  // Every object record takes at least its tag.
  ar.EnsureAvailable(static_cast<ULONGLONG>(count) * sizeof(WORD));
  for (DWORD_PTR i = 0; i < count; ++i) {
    CObject* object = ar.ReadObject(RUNTIME_CLASS(CModule));
    auto* module = static_cast<CModule*>(object);
    // A null entry, or one naming a module of the list again (which the workspace would delete twice),
    // is no module of the file.
    modulerecord::Require(module != nullptr && !m_modules.Find(module));
    // Appended at once, so that when a later entry is refused the modules read so far already
    // belong to the workspace and are deleted with it.
    m_modules.AddTail(module);
  }
}

void CLPWorkspace::CheckLoaded(int moduleCount) {
  modulerecord::Require(moduleCount == static_cast<int>(m_modules.GetCount()));
  m_nNumModules = moduleCount;
  // Example with 3 modules and stored places 0, 2, 7: with a count of 2, the 0 and 2 pass and the
  // 7 becomes -1 unread. With a count of 3, the 7 is checked and the file is refused.
  const auto usable = [moduleCount](int* places, int count, int size) {
    for (int p = 0; p < size; ++p) {
      if (p >= count) {
        places[p] = -1;
        continue;
      }
      modulerecord::Require(places[p] >= 0 && places[p] < moduleCount);
    }
  };
  usable(m_digitalPlaces, m_nNumDigital, kDigitalPlaces);
  usable(m_trendPlaces, m_nNumTrend, kTrendPlaces);
}

void CLPWorkspace::Serialize(CArchive& ar, int layout) {
  if (ar.IsStoring()) {
    m_nVersion = kCurrentVersion;
    // The casts to LONG fix the width of each number in the file. Order and widths must match the
    // reading half below exactly, as the stream carries no field names.
    ar << kCurrentLayout << kCurrentVersion << static_cast<LONG>(layout) << static_cast<LONG>(m_nNumModules);
    if (layout) {
      ar << static_cast<LONG>(m_nNumDigital) << static_cast<LONG>(m_nNumTrend);
      for (int place : m_digitalPlaces) ar << static_cast<LONG>(place);
      for (int place : m_trendPlaces) ar << static_cast<LONG>(place);
      ar << static_cast<LONG>(m_nRefreshInterval) << m_fTimeScale << static_cast<LONG>(m_nTimeMode)
         << static_cast<LONG>(m_nCurrentTool) << static_cast<LONG>(m_nCopyCounter) << m_fReserved;
    }
    ar << static_cast<LONG>(m_nColorLower) << static_cast<LONG>(m_nColorUpper) << static_cast<LONG>(m_bColorLinear);
    WriteModuleList(ar);
    return;
  }

  LONG marker = 0, flag = 0, moduleCount = 0;
  ar >> marker;
  // An old file has no marker: its first LONG is already the layout flag, 0 or 1, and is used as
  // such below. That is why the marker of a newer layout can be neither of these.
  const bool current = marker != 0 && marker != 1;
  if (current) {
    LONG version = 0;
    ar >> version >> flag >> moduleCount;
    m_nVersion = version;
  } else {
    flag = marker;
    ar >> moduleCount;
  }
  if (flag) {
    ReadPlaces(ar, current ? kTrendPlaces : kOldTrendPlaces);
    if (!current) {
      // Two texts and two numbers that nothing uses any more.
      CString unused;
      LONG number = 0;
      ar >> unused >> unused >> number >> number;
    }
    LONG interval = 0, mode = 0, tool = 0, copies = 0;
    float scale = 0, reserved = 0;
    ar >> interval >> scale >> mode >> tool >> copies >> reserved;
    // Written as two positive comparisons, so a scale that is not a number fails as well and the
    // file is refused.
    modulerecord::Require(scale >= 0 && scale <= kLongestTimeScale);
    m_nRefreshInterval = interval;
    m_fTimeScale = scale;
    m_nTimeMode = mode;
    m_nCopyCounter = copies;
    m_fReserved = reserved;
    // The tool is the user's choice of the moment, not the file's.
    m_nCurrentTool = 0;
  } else {
    // A graph list brings no layout, so the places and time settings return to their defaults,
    // while the refresh interval stays as it was.
    ClearLayout();
    m_nCopyCounter = 0;
  }
  // Old layouts hold no colour scale, so the workspace keeps the one it had.
  if (current) {
    if (m_nVersion >= kColorScaleVersion) {
      LONG lower = 0, upper = 0, linear = 0;
      ar >> lower >> upper >> linear;
      m_nColorLower = lower;
      m_nColorUpper = upper;
      m_bColorLinear = linear;
    } else {
      m_nColorLower = 0;
      m_nColorUpper = kVersion1ColorUpper;
      m_bColorLinear = 1;
    }
  }
  const DWORD_PTR listed = ar.ReadCount();
  // The sign is tested before the cast: a count of -1 would otherwise turn into a huge unsigned
  // number. The two counts come from different parts of the file and must agree.
  modulerecord::Require(moduleCount >= 0 && static_cast<DWORD_PTR>(moduleCount) == listed);
  ReadModuleElements(ar, listed);
  // Counts the whole list and not just the entries read, because a graph list is appended: 5
  // modules present and 3 read give 8.
  CheckLoaded(static_cast<int>(m_modules.GetCount()));
  if (current) m_nVersion = kCurrentVersion;
  // Runs only now because it needs the modules and their checked count. It also marks the
  // workspace modified, so the next Save rewrites an old file in the current layout.
  if (!current || !flag) ApplyDefaultPlacement();
}

void CLPWorkspace::WriteModuleList(CArchive& ar) {
  // This count must equal the m_nNumModules written near the start of the record, or the file is
  // refused when loaded. AddModule keeps the two in step.
  ar.WriteCount(static_cast<DWORD_PTR>(m_modules.GetCount()));
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) ar.WriteObject(m_modules.GetNext(pos));
}

void CLPWorkspace::LoadGraphList(const CString& name) {
  const CString path = m_pDocument->GetGraphListPath(name);
  try {
    ReadFrom(path);
  } catch (CException*) {
    // A list refused part-way keeps the modules read so far, counted, and places none of them: the places
    // it held may name modules that never came.
    m_nNumModules = static_cast<int>(m_modules.GetCount());
    ClearLayout();
    m_nSelectedGraph = -1;
    // Passes on the same exception object, so it must not be deleted here; that falls to the
    // caller who catches it. Load, in contrast, deletes it and shows a message.
    throw;
  }
  RestartCalculation();
  m_fFitScale = m_pDocument->GetRecordingHours();
  ResetViewState();
}

// ---- Saving -------------------------------------------------------------------------------------------------

void CLPWorkspace::Save() {
  if (!m_bModified) return;
  const CString path = m_pDocument->GetWorkspacePath(m_strName);
  // Write fails in two ways: it raises an error itself when the file cannot be opened, and returns
  // 0 with the cause stored when writing fails. This turns the second into the same kind of error,
  // and the modified flag stays set in both.
  if (Write(path, 1) != 1) AfxThrowFileException(m_nWriteCause, m_nWriteOsError, path);
  m_bModified = FALSE;
}

void CLPWorkspace::SaveGraphList(const CString& name) {
  const CString path = m_pDocument->GetGraphListPath(name);
  if (Write(path, 0) != 1) AfxThrowFileException(m_nWriteCause, m_nWriteOsError, path);
}

int CLPWorkspace::Write(const CString& path, int layout) {
  EnsureFolders();
  platform::FileReplacement replacement;
  CFileException error;
  if (!replacement.Open(path, CFile::modeReadWrite | CFile::shareExclusive, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, path);
  // Defaults for failures that are no file error, such as an archive error, which carry no cause
  // or system error code to copy.
  m_nWriteCause = CFileException::genericException;
  m_nWriteOsError = -1;
  CWaitCursor wait;
  try {
    // Without bNoFlushOnDelete the archive's destructor would try to write its buffer while an
    // error is already unwinding.
    CArchive ar(&replacement.File(), CArchive::store | CArchive::bNoFlushOnDelete, 4096);
    try {
      Serialize(ar, layout);
      ar.Close();
    } catch (...) {
      // Drops the buffered data while the archive still exists, then lets the outer handlers
      // record the cause. The handler for CFileException must stand before the one for its base
      // CException, or it would never run.
      ar.Abort();
      throw;
    }
  } catch (CFileException* e) {
    m_nWriteCause = e->m_cause;
    m_nWriteOsError = e->m_lOsError;
    e->Delete();
    return 0;
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  // The new contents take the place of the stored file only here; the earlier returns leave the
  // replacement uncommitted.
  if (!replacement.Commit(nullptr, &error)) {
    m_nWriteCause = error.m_cause;
    m_nWriteOsError = error.m_lOsError;
    return 0;
  }
  return 1;
}

void CLPWorkspace::EnsureFolders() {
  const auto make = [](const CString& folder) {
    // CreateDirectory makes one level only, so the calls below must name each parent before its
    // children. Its result is not looked at; a missing folder shows when Write opens the file.
    if (::GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES) ::CreateDirectory(folder, nullptr);
  };
  if (CLivePlotApp::IsObserverMode() && !m_pDocument->IsIcuMode()) {
    const CString root = m_pDocument->GetObserverRootFolder();
    // The name is joined on without a separator, so the root folder must end in a backslash. The
    // same holds for the user path below.
    make(root + "LivePlot");
    make(root + "LivePlot\\Workspace");
    make(root + "LivePlot\\Workspace\\Observer");
    return;
  }
  const CString user = KvtGetUserPath();
  make(user + "LivePlot");
  make(user + "LivePlot\\Workspace");
  make(user + "LivePlot\\Workspace\\Independent");
  make(user + "LivePlot\\Workspace\\Observer");
  make(user + "LivePlot\\Workspace\\Reviewer");
  make(user + "LivePlot\\GraphList");
}

// ---- The file and the graphs of a shown workspace ------------------------------------------------------------

int CLPWorkspace::DeleteFile() {
  TakeDownGraphs();
  // The leading :: selects the Windows function instead of this method. After a failure the graphs
  // stay down until BringUpGraphs creates them again.
  if (!::DeleteFile(m_pDocument->GetWorkspacePath(m_strName))) {
    ShowMessage(kNotDeleted + m_strName, MB_ICONSTOP);
    return 0;
  }
  return 1;
}

void CLPWorkspace::Rename(const CString& newName) {
  // The file moves first, while m_strName still gives its old path. MoveFile also fails when the
  // new name already exists, so another workspace is not overwritten.
  if (!::MoveFile(m_pDocument->GetWorkspacePath(m_strName), m_pDocument->GetWorkspacePath(newName))) {
    ShowMessage(kNotRenamed + m_strName, MB_ICONSTOP);
    return;
  }
  // The modules keep the name they were given for their alarm reports.
  m_strName = newName;
}

void CLPWorkspace::TakeDownGraphs() {
  // The timer stops first, so it starts no further refresh while the graph windows are being
  // destroyed.
  m_pDocument->StopRefreshTimer();
  ForEachGraph([](CModule& module) { module.DestroyGraphWindow(); });
  if (CLivePlotView* view = FirstView()) view->SetLayout(0, 0, m_digitalPlaces, m_trendPlaces, 0, -1);
}

void CLPWorkspace::BringUpGraphs() {
  // The windows are created before the stored cursor, range and section are handed to the graphs.
  CreateGraphWindows(TRUE);
  ApplyViewState(m_nSectionFlag);
  NotifyGraphs();
}

void CLPWorkspace::NotifyGraphs() { m_pDocument->NotifyViews(nullptr, kHintGraphs, nullptr); }

// ---- The module list and the places -------------------------------------------------------------------------

void CLPWorkspace::AddModule(CModule* module) {
  m_modules.AddTail(module);
  ++m_nNumModules;
}

CModule* CLPWorkspace::GetModule(int index) const {
  // The -1 of an unused place ends here too: it is reported and gives null, so callers must test
  // the result.
  if (index < 0 || index >= m_nNumModules || m_modules.IsEmpty()) {
    Report(__LINE__);
    return nullptr;
  }
  // FindIndex walks the list from its head, so the cost grows with the index.
  return m_modules.GetAt(m_modules.FindIndex(index));
}

int CLPWorkspace::GetDigitalPlace(int place) const {
  // Unlike GetModule, a place out of range is answered with -1 and no report, the same answer as
  // for an empty place.
  return place >= 0 && place < kDigitalPlaces ? m_digitalPlaces[place] : -1;
}

int CLPWorkspace::GetTrendPlace(int place) const { return place >= 0 && place < kTrendPlaces ? m_trendPlaces[place] : -1; }

void CLPWorkspace::GetColorScale(int* lower, int* upper, int* linear) const {
  *lower = m_nColorLower;
  *upper = m_nColorUpper;
  *linear = m_bColorLinear;
}

// The place itself is not checked, so it must lie within the array; callers stay below the digital
// count, as ForEachGraph does.
CModule* CLPWorkspace::DigitalModule(int place) const { return GetModule(m_digitalPlaces[place]); }

CModule* CLPWorkspace::TrendModule(int place) const { return GetModule(m_trendPlaces[place]); }
