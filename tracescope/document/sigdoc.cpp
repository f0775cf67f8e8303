/*
 * Carries one recording from opening through use to closing, with the file set pointer as the
 * shared state that nearly every step tests: null means nothing is open. Opening decides read-only
 * first, since the file set is opened with that answer, and only then builds what hangs on it:
 * hypnogram information, groups, find dialog and bars. Closing runs the other way: settings and
 * workspace are saved while views and bars still exist, the main frame's bars let go of the
 * document, and the framework's close comes last. In between, workspace and bar settings pass
 * between the document, the first view's frame and the files in the user's profile.
 */
#include "tracescope/document/sigdoc.h"

#include <memory>

#include "archivist/storage/diskvolume.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "commons/profilefile.h"
#include "commons/waitdlg.h"
#include "platform/base/dde.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/userfolders.h"
#include "platform/ui/commdlg.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/dlgbarssettings.h"
#include "tracescope/shell/finditemdlg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/shell/workspace.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/processing/grptemplate.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNCREATE(CSigDoc, CDocument)

namespace {

constexpr UINT kReadOnlyText = 5155;
constexpr UINT kSigFilterText = 61281;
constexpr UINT kFreeTextText = 61318;
constexpr UINT kWaitText = 61414;
// "An error was encountered while saving the workspace to disk."
constexpr UINT kWorkspaceSaveError = 61333;
// The text of a workspace: the same room as any profile file the program opens.
constexpr UINT kSigDocWorkspaceCapacity = 2u * 1024u * 1024u;
constexpr size_t kPathBuffer = 1024;

// The find group's value for "every group", beside null.
CStatusGroup* const kAllGroups = reinterpret_cast<CStatusGroup*>(static_cast<intptr_t>(-1));

// The program's profile: the user folder and the program's ini file name.
CString DocProfilePath() { return CAppCfg::ProgramIniPath(); }

// A path that cannot be queried, such as a recording with no ".STS" beside it or an empty path,
// counts as not read-only, so a missing companion does not force read-only opening.
BOOL HasReadOnlyAttribute(LPCSTR path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The recording's companion with the extension ".STS".
CString StatusFileOf(LPCSTR path) {
  char stem[kPathBuffer];
  // The stem keeps drive, folder and name but not the extension, so D:\REC\A1.SIG gives
  // D:\REC\A1.STS. A path that cannot be split gives an empty string, which the attribute test
  // above answers with FALSE.
  if (!ExtractDriveDirFName(path, stem, sizeof stem)) return CString();
  return CString(stem) + ".STS";
}

// Whether the recording's folder takes new files, as the system answers for this user: nothing is made
// there to find out, so nothing that another user put there under some name is opened.
BOOL IsFolderWritable(LPCSTR path) {
  char folder[kPathBuffer];
  // A folder that cannot be worked out counts as not writable, so doubt ends in a read-only
  // opening.
  if (!ExtractDriveDir(path, folder, sizeof folder)) return FALSE;
  return platform::CanAccess(folder, true) ? TRUE : FALSE;
}

// The browse edition names the product's data folder instead of a file when the last eight characters hold
// "ZOROVOZ".
BOOL NamesDataFolder(LPCSTR path) {
  CString tail(path);
  if (tail.GetLength() > 8) tail = tail.Right(8);
  tail.MakeUpper();
  return tail.Find("ZOROVOZ") >= 0;
}

}  // namespace

void CSigDoc::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, "sigdoc", line);
}

// Both information objects receive the document while it is still being built: members declared
// after them, the file set pointer among them, are not yet initialised, so their constructors may
// store the pointer but must not read the document through it.
CSigDoc::CSigDoc()
    : m_pEventsDlgInfo(new CTraceViewEvDlgInfo(this)),
      m_pDisplayMtgDlgInfo(new CTraceVwDisplayMtgDlgInfo(this)),
      m_pBarsSettings(new CDlgBarsSettings),
      m_strLastAnnotation(KvtLoadString(kFreeTextText)) {}

CSigDoc::~CSigDoc() {
  // Covers a document destroyed without a regular close. After a regular one the pointers are
  // already null, so this second run finds no file set to write or close.
  CSigDoc::DeleteContents();
  // The bars read their information: a bar still there goes first.
  if (CControlBar* bar = GetEventsBar()) bar->DestroyWindow();
  if (CControlBar* bar = GetMontageBar()) bar->DestroyWindow();
  // These objects are deleted only after the bar windows are gone, because the bars read them.
  delete m_pEventsDlgInfo;
  delete m_pBarsSettings;
  delete m_pDisplayMtgDlgInfo;
  m_arrChannelOrder.RemoveAll();
}

void CSigDoc::Serialize(CArchive&) {}

// The -1 marker is not a real object, so code that wants to dereference the find group must ask
// here first.
BOOL CSigDoc::IsFindAllGroups() const { return m_pFindGroup == nullptr || m_pFindGroup == kAllGroups; }

// Groups are compared by address, not by name; when every group is wanted the item is not looked
// at.
BOOL CSigDoc::IsInFindGroup(const CStatusItem* item) const {
  return IsFindAllGroups() || item->GetGroup() == m_pFindGroup;
}

void CSigDoc::MarkSpecialGroup(LPCSTR groupId) {
  const CString id(groupId);
  if (id.CompareNoCase(StsGroupId::kTracesAsObserved) == 0)
    m_bTracesAsObservedGroup = 1;
  else if (id.CompareNoCase(StsGroupId::kBookmark) == 0)
    m_bBookmarkGroup = 1;
}

int CSigDoc::IsSpecialGroupMarked(LPCSTR groupId) const {
  const CString id(groupId);
  if (id.CompareNoCase(StsGroupId::kTracesAsObserved) == 0) return m_bTracesAsObservedGroup;
  if (id.CompareNoCase(StsGroupId::kBookmark) == 0) return m_bBookmarkGroup;
  return 0;
}

// ---- Opening ------------------------------------------------------------------------------------------

BOOL CSigDoc::DecideReadOnly(LPCSTR path, BOOL openReadOnly) {
  // One reason is enough, and the first that applies ends the search; the file attributes come
  // last. Without an application object the restricted-user test is skipped.
  const CSigApp* app = GetSigApp();
  if (app && app->IsReadOnlyUser()) return TRUE;
  if (openReadOnly) return TRUE;
  if (!IsFolderWritable(path)) return TRUE;
  return HasReadOnlyAttribute(path) || HasReadOnlyAttribute(StatusFileOf(path));
}

BOOL CSigDoc::OnOpenDocument(LPCSTR pathName) {
  // The pointers are only reset, not deleted, so whatever an earlier opening left must already
  // have been released by DeleteContents.
  m_pVSigFile = nullptr;
  m_pHypInfo = nullptr;
  m_pFindDlg = nullptr;
  const CString profilePath = DocProfilePath();

  CKvtWinApp* app = dynamic_cast<CKvtWinApp*>(AfxGetApp());
  CString path(pathName);
  BOOL readOnly = DecideReadOnly(path, app ? app->IsOpenReadOnly() : FALSE);

  if (IsBrowseEditionRunning() && NamesDataFolder(path)) {
    CFileDialog dialog(TRUE, ".SIG", nullptr, OFN_EXPLORER | OFN_LONGNAMES | OFN_FILEMUSTEXIST,
                       KvtLoadString(kSigFilterText), AfxGetMainWnd());
    // The dialog gets a pointer into the path's own buffer, so the path must not change until
    // DoModal has returned; the chosen name is assigned only after that.
    dialog.m_ofn.lpstrInitialDir = path;
    if (dialog.DoModal() != IDOK) return FALSE;
    path = dialog.GetPathName();
    // The first answer was for the folder's path. The chosen file needs its own, now with the
    // dialog's read-only choice in place of the application's.
    readOnly = DecideReadOnly(path, dialog.GetReadOnlyPref());
  }

  LONG error = 0;
  {
    // The inner block ends the wait dialog before a failure brings up the error box.
    CDelayedWaitDlg wait(KvtLoadString(kWaitText), nullptr, 1000);
    m_pVSigFile = CVSigFile::Open(this, path, readOnly, &error);
  }
  if (m_pVSigFile == nullptr) {
    CSigFile::ErrorMessageBox(path, error);
    return FALSE;
  }
  SetUpOpened(path, profilePath);
  return TRUE;
}

void CSigDoc::SetUpOpened(LPCSTR path, const CString& profilePath) {
  {
    CDiskVolume volume(m_pVSigFile->GetFileName(), 1);
    volume.GetVolumeName(m_strVolumeName);
  }
  BuildHypInfo();

  const CAppCfg& cfg = GetRunningAppCfg();
  // Merging can change the recording's groups, so the shown lists are rebuilt straight after it,
  // and the find-group search below already sees the merged result.
  if (!HasReadOnlyAttribute(path) && cfg.GetUseGroupFile() && cfg.GetGroupFileName()[0] != '\0') {
    CGroupTemplate groupTemplate(cfg.GetGroupFileName());
    groupTemplate.MergeWith(m_pVSigFile->GetSigFile());
    m_pVSigFile->RebuildShownGroupLists();
  }
  m_pVSigFile->RefreshMruEventNames();

  m_pFindDlg = new CFindItemDlg(m_pVSigFile, this, AfxGetMainWnd());
  CFileProfile profile;
  CString findName;
  // When the profile does not open, the name stays empty. If no group matches, the find group
  // keeps its value, which is null in a fresh document and means every group; with duplicate names
  // the first one wins.
  if (profile.Open(profilePath, 1)) {
    profile.Read("FindItem", "GroupItemName", findName, "");
    profile.Close();
  }
  for (UINT g = 0; g < m_pVSigFile->GetNumGroups(); ++g) {
    const CStatusGroup* group = m_pVSigFile->GetGroupAt(g);
    if (group->GetGroupName() == findName) {
      m_pFindGroup = const_cast<CStatusGroup*>(group);
      break;
    }
  }

  // Must come before the bar state is applied, since applying it requires both bars to exist.
  CreateDialogBars();

  // If the profile does not open, the settings object keeps what it held, and that is what gets
  // applied.
  if (profile.Open(profilePath, 1)) {
    m_pBarsSettings->Read(profile);
    profile.Close();
  }
  if (!IsBrowseEditionRunning()) ApplyBarsState(*m_pBarsSettings);
}

// ---- Title --------------------------------------------------------------------------------------------

void CSigDoc::SetTitle(LPCSTR) {
  // With no recording there is nothing to compose from, so the title stays as it was.
  if (m_pVSigFile == nullptr) return;
  char buffer[kPathBuffer];
  const LPCSTR logical = ExtractLogicalFName(m_pVSigFile->GetFileName(), buffer, sizeof buffer);
  CString title;
  if (IsBrowseEditionRunning()) {
    title = logical ? logical : "";
  } else {
    const CPatientInfo* patient = m_pVSigFile->GetPatientInfo();
    title = patient->GetFirstName() + " " + patient->GetLastName() + "  ";
    title += m_pVSigFile->GetFileHeader()->GetCreationDateTime().AsString(0x12);
    title += "  ";
    title += logical ? logical : "";
    title += " ";
    title += m_strVolumeName + " [";
    char drive[kPathBuffer];
    // A drive or logical name that cannot be extracted comes back as null and is shown as empty
    // text; without a drive the title ends in an empty pair of brackets.
    const LPCSTR driveText = ExtractDrive(m_pVSigFile->GetFileName(), drive, sizeof drive);
    title += driveText ? driveText : "";
    title += "]";
  }
  if (m_pVSigFile->IsReadOnly()) {
    title += " ";
    title += KvtLoadString(kReadOnlyText);
  }
  CDocument::SetTitle(title);
}

// ---- Closing ------------------------------------------------------------------------------------------

void CSigDoc::OnCloseDocument() {
  CSigApp* app = GetSigApp();
  // 1.
  if (m_pVSigFile && IsBrowseEditionRunning()) SaveBrowseWorkspace();
  auto* mainFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (mainFrame) mainFrame->SetActiveSigDoc(nullptr);

  // The trend program is told only while a conversation with it exists. A command whose quoted
  // path fails the check is dropped, and closing goes on.
  if (app && m_pVSigFile && app->GetTrendConversation()) {
    CString command;
    command.Format("<REVCLOSEDOC> \"%s\"", m_pVSigFile->GetFileName());
    if (HasSoundQuotedValues(command, 1)) app->SendTrendCommand(command);
  }
  if (m_pVSigFile && !IsBrowseEditionRunning()) SaveBarsSettings();
  // 5. Every view stops its timers and tools.
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    // GetNextView advances the position inside the condition, so the loop also moves on past views
    // of other classes.
    if (auto* view = dynamic_cast<CTraceView*>(GetNextView(pos))) view->StopTimersAndTools();
  }

  // The hypnogram bar belongs to the main frame and outlives this document, whose information
  // DeleteContents is about to delete; the bar must drop its pointer first.
  if (m_pHypInfo && mainFrame && mainFrame->GetHypBar().GetSafeHwnd()) {
    CHypBar& bar = mainFrame->GetHypBar();
    if (bar.GetActiveInfo() == m_pHypInfo) bar.ActivateHypInfo(nullptr);
    CVSigFile::ResetHypnogramBar();
  }
  if (mainFrame) {
    if (mainFrame->GetSensitivityBar().GetSafeHwnd()) mainFrame->GetSensitivityBar().Clear();
    if (mainFrame->GetFilterBar().GetSafeHwnd()) mainFrame->GetFilterBar().Reset();
    mainFrame->SetStatusMessage(0, "");
  }
  // The framework closes the frames, calls DeleteContents and, with auto-delete on, deletes the
  // document itself. Anything that reads views, bars or the file set belongs above this call, and
  // no member may be touched after it.
  CDocument::OnCloseDocument();
}

void CSigDoc::SaveWorkspace(CWorkspace& ws) {
  if (!IsBrowseEditionRunning()) GetBarsState(ws.m_dlgBarsSettings);
  POSITION pos = GetFirstViewPosition();
  CView* first = pos ? GetNextView(pos) : nullptr;
  if (auto* frame = first ? dynamic_cast<CTraceFrame*>(first->GetParentFrame()) : nullptr) frame->FillWorkspace(ws);
}

void CSigDoc::ApplyWorkspace(CWorkspace& ws) {
  POSITION pos = GetFirstViewPosition();
  CView* first = pos ? GetNextView(pos) : nullptr;
  if (auto* frame = first ? dynamic_cast<CTraceFrame*>(first->GetParentFrame()) : nullptr) frame->ApplyWorkspace(ws);
  if (!IsBrowseEditionRunning()) ApplyBarsState(ws.m_dlgBarsSettings);
  if (const int count = static_cast<int>(ws.m_arrMMSecScales.GetSize()); count != 0) {
    // The count is set before the values because the setter raises an exception for an index
    // outside the list: three scales need size 3 before indexes 0 to 2 are filled. An empty list
    // leaves the current scales alone.
    SetNumMMSecScales(count);
    for (int i = 0; i < count; ++i) SetMMSecScaleAt(i, ws.m_arrMMSecScales[i]);
  }
  if (const int count = static_cast<int>(ws.m_arrSecPgScales.GetSize()); count != 0) {
    SetNumSecPgScales(count);
    for (int i = 0; i < count; ++i) SetSecPgScaleAt(i, ws.m_arrSecPgScales[i]);
  }
}

void CSigDoc::SaveBrowseWorkspace() {
  CWorkspace ws;
  SaveWorkspace(ws);
  const CMainFrame* mainFrame = GetMainFrameWnd();
  const CWorkspace* current = mainFrame ? mainFrame->GetWorkspace() : nullptr;
  // Live plotting is taken from the main frame's current workspace, or is off without one. These
  // assignments follow SaveWorkspace so that they override whatever it filled in.
  ws.m_bLivePlotting = current ? current->m_bLivePlotting : 0;
  ws.m_fSizeRatio = 0.6f;
  ws.m_nShowCmd = 1;
  ws.m_bLivePlHoriz = 1;
  // The new file is made whole beside the old one and replaces it only then: a failed write keeps the
  // previous workspace.
  CProfile profile(kSigDocWorkspaceCapacity);
  CString error;
  const CString path = CString(KvtGetUserPath()) + "glancer.rwk";
  // The workspace goes into the memory profile first; if that fails, the file on disk is not
  // touched. Either failure shows the same message and does not stop the closing.
  if (!ws.Save(profile, error) || !ReplaceFileWithProfile(path, profile)) {
    CString message;
    message.LoadString(kWorkspaceSaveError);
    AfxMessageBox(message, MB_OK);
  }
}

int CSigDoc::SaveBarsSettings() {
  // The bars' state is kept in memory even when the profile cannot be opened, and the result is 1
  // in both cases.
  GetBarsState(*m_pBarsSettings);
  CFileProfile profile;
  if (profile.Open(DocProfilePath(), 0)) {
    m_pBarsSettings->Write(profile);
    profile.Close();
  }
  return 1;
}

void CSigDoc::DeleteContents() {
  // The section editor reads the file set: it goes first.
  CloseSectionDlg();
  if (m_pVSigFile) {
    // Writing has to come before Close, after which the file set no longer exists. A close through
    // SaveModified has normally written already, so this catches the paths that skipped it.
    if (m_pVSigFile->IsModified()) WriteChanges(FALSE);
    m_pVSigFile->Close();  // the file set deletes itself
  }
  m_pVSigFile = nullptr;
  delete m_pHypInfo;
  m_pHypInfo = nullptr;
  delete m_pFindDlg;
  m_pFindDlg = nullptr;
}

BOOL CSigDoc::OnNewDocument() {
  m_pVSigFile = nullptr;
  m_pHypInfo = nullptr;
  m_pFindDlg = nullptr;
  // FALSE makes the framework give up creating the empty document.
  return FALSE;
}

BOOL CSigDoc::SaveModified() {
  // Closing anyway would lose the changes without a way back: the recording stays open, and Save Changes
  // or a later close tries again.
  if (m_pVSigFile == nullptr || !m_pVSigFile->IsModified()) return TRUE;
  // FALSE tells the framework to cancel the close.
  return WriteChanges(TRUE) ? TRUE : FALSE;
}

CFrameWnd* CSigDoc::GetLastViewFrame() const {
  CView* last = nullptr;
  POSITION pos = GetFirstViewPosition();
  while (pos) last = GetNextView(pos);
  return last ? last->GetParentFrame() : nullptr;
}
