#include "liveplot/workspace/liveplotdoc.h"

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/window.h"

IMPLEMENT_DYNCREATE(CLivePlotDoc, CDocument)

namespace {

constexpr const char kDocUnit[] = "LivePlotDoc";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The part of a folder that no cut reaches: the drive with the separator after it ("C:\"), a share's
// "\\server\share\", or the first separator of a path that begins with one.
int KeptPrefix(const CString& folder) {
  const int length = folder.GetLength();
  if (length >= 2 && folder[1] == ':') return length > 2 && IsSeparator(folder[2]) ? 3 : 2;
  if (length >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    // The server's and the share's names, each with the separator after it.
    int i = 2;
    for (int names = 0; names < 2 && i < length; ++names) {
      while (i < length && !IsSeparator(folder[i])) ++i;
      if (i < length) ++i;
    }
    return i;
  }
  return length >= 1 && IsSeparator(folder[0]) ? 1 : 0;
}

// The folder less its last `names` folder names, each with its separator.
CString CutFolderNames(const CString& folder, int names) {
  const int kept = KeptPrefix(folder);
  int end = folder.GetLength();
  for (int n = 0; n < names && end > kept; ++n) {
    if (IsSeparator(folder[end - 1])) --end;
    while (end > kept && !IsSeparator(folder[end - 1])) --end;
  }
  return folder.Left(end);
}

}  // namespace

CLivePlotDoc::CLivePlotDoc() = default;

CLivePlotDoc::~CLivePlotDoc() {
  while (!m_workspaces.IsEmpty()) delete m_workspaces.RemoveHead();
  m_nNumWorkspaces = 0;
  delete m_pSigFileManager;
}

void CLivePlotDoc::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kDocUnit, line);
}

// ---- Recording ------------------------------------------------------------------------------------------------

void CLivePlotDoc::SetSigFilePath(const CString& path) {
  if (path.IsEmpty()) Report(__LINE__);
  m_strSigFilePath = path;
}

BOOL CLivePlotDoc::OpenSigFile() {
  if (!m_pSigFileManager) m_pSigFileManager = new CSigFileManager;
  if (m_strSigFilePath.IsEmpty()) return FALSE;
  if (m_pSigFileManager->Open(m_bLiveMode, m_strSigFilePath, FALSE) != 1) return FALSE;
  m_fRecordingHours = static_cast<float>((m_pSigFileManager->GetDurationAtOpen() + 2.0) / 3600.0);
  return TRUE;
}

// ---- Workspaces -----------------------------------------------------------------------------------------------

CLPWorkspace* CLivePlotDoc::FindWorkspace(const CString& name) const {
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    if (workspace->GetName() == name) return workspace;
  }
  return nullptr;
}

CLPWorkspace* CLivePlotDoc::GetActiveWorkspace() { return FindWorkspace(m_strActiveWorkspace); }

CLPWorkspace* CLivePlotDoc::GetWorkspace(int index) const {
  if (index < 0 || index >= m_nNumWorkspaces) {
    Report(__LINE__);
    return nullptr;
  }
  return m_workspaces.GetAt(m_workspaces.FindIndex(index));
}

void CLivePlotDoc::AddWorkspace(CLPWorkspace* workspace) {
  m_workspaces.AddTail(workspace);
  ++m_nNumWorkspaces;
}

BOOL CLivePlotDoc::OpenWorkspace(const CString& name) {
  CLPWorkspace* workspace = nullptr;
  if (CLPWorkspace::Create(this, &workspace) != 0) return FALSE;
  if (m_bLiveMode && !OpenSigFile()) {
    delete workspace;
    return FALSE;
  }
  if (!workspace->Load(name)) {
    delete workspace;
    return FALSE;
  }
  m_strActiveWorkspace = name;
  AddWorkspace(workspace);
  return TRUE;
}

CString CLivePlotDoc::GetWorkspacePath(const CString& name) const {
  const CString user = KvtGetUserPath();
  if (name == CLPWorkspace::kRestartWorkspace) return user + "LivePlot\\Workspace\\Observer\\" + name + ".lpw";
  if (CLivePlotApp::IsObserverMode()) {
    if (m_strWorkspaceFolder.IsEmpty()) Report(__LINE__);
    return m_strWorkspaceFolder + name + ".lpw";
  }
  if (CLivePlotApp::IsReviewerMode()) return user + "LivePlot\\Workspace\\Reviewer\\" + name + ".lpw";
  return user + "LivePlot\\Workspace\\Independent\\" + name + ".lpw";
}

CString CLivePlotDoc::GetGraphListFolder() const {
  if (CLivePlotApp::IsObserverMode()) return CutFolderNames(m_strWorkspaceFolder, 2) + "GraphList\\";
  return CString(KvtGetUserPath()) + "LivePlot\\GraphList\\";
}

CString CLivePlotDoc::GetObserverRootFolder() const { return CutFolderNames(m_strWorkspaceFolder, 3); }

CString CLivePlotDoc::GetGraphListPath(const CString& name) const { return GetGraphListFolder() + name + ".glf"; }

void CLivePlotDoc::SplitPath(const CString& path, CString& folder, CString& name) {
  const int last = path.ReverseFind('\\');
  if (last < 0) Report(__LINE__);
  name = path.Mid(last + 1);
  folder = path.Left(last + 1);
}

// ---- Refresh --------------------------------------------------------------------------------------------------

void CLivePlotDoc::RunCalculationPass(HWND mainFrame) {
  if (m_bStopRequest.load()) return;
  m_bCalculating.store(TRUE);
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    if (m_bStopRequest.load()) break;
    workspace->RefreshStep();
  }
  if (m_bStopRequest.load()) {
    m_bCalculating.store(FALSE);
    return;
  }
  ::PostMessage(mainFrame, kCalculationDone, 0, reinterpret_cast<LPARAM>(this));
  m_bCalculating.store(FALSE);
}

CLivePlotView* CLivePlotDoc::GetFirstView() const {
  POSITION pos = GetFirstViewPosition();
  return pos ? dynamic_cast<CLivePlotView*>(GetNextView(pos)) : nullptr;
}

void CLivePlotDoc::SendMoveCursor(const CSTimeSpan&) {}
