// The trend document's remote commands: what the acquisition program (observer mode) and the review program
// (reviewer mode) have the document do with its workspaces, named by paths, the ICU station's copy of its
// workspace, the ICU toolbars' steps, and the cursor time the document sends back to its peer.
//
// The peers are the user's own processes (the platform's DDE endpoints admit no other), and the shell passes
// only paths that hold a backslash; a text the document refuses all the same leaves everything as it was and
// says why on the status stack, since a dialog would stand in front of the peer's user.
#include "bedrock/sysstatus.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/shell/remotecommand.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kRemoteDefaultName = 61491;
constexpr LPARAM kRemoteHintGraphs = 3;
constexpr LPARAM kRemoteHintWorkspace = 5;
constexpr int kRemoteFirstTick = 5;
// The date-time the review program sends for the end of the data: 1 January of year 1, 00:00.
constexpr double kRemoteDataEnd = 31622400.0;

CString RemoteDefaultName() { return KvtLoadString(kRemoteDefaultName); }

void RemotePutStatus(const CString& text) { SysStatus::Put(CLivePlotDoc::kRefusedCommand, text); }

// Saves the workspace for the peer: a file that cannot be written is told on the status stack.
void RemoteSaveForPeer(CLPWorkspace& workspace) {
  try {
    workspace.Save();
  } catch (CException* e) {
    char text[512] = {};
    e->GetErrorMessage(text, sizeof text);
    e->Delete();
    RemotePutStatus(CString("LivePlotDoc: ") + workspace.GetName() + " not saved: " + text);
  }
}

bool RemoteFileExists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------------------------

void CLivePlotDoc::Refuse(LONG line, const CString& reason) {
  CString text;
  text.Format("LivePlotDoc %ld: remote command refused: %s", static_cast<long>(line), reason.GetString());
  RemotePutStatus(text);
}

BOOL CLivePlotDoc::SplitRemotePath(LONG line, const CString& path, CString& folder, CString& name) {
  if (!lpremote::SplitWorkspacePath(path, &folder, &name)) {
    Refuse(line, "path without a backslash: " + path);
    return FALSE;
  }
  return TRUE;
}

BOOL CLivePlotDoc::ReadCommandPath(const CString& text, CString* path) {
  return lpremote::QuotedTail(text, path) ? TRUE : FALSE;
}

void CLivePlotDoc::EmptyWorkspace(CLPWorkspace* workspace) {
  for (int count = workspace->GetNumModules(); count > 0; --count) workspace->RemoveModule(0);
}

void CLivePlotDoc::DropWorkspaces(const CString& name, const CLPWorkspace* keep) {
  for (POSITION pos = m_workspaces.GetHeadPosition(); pos;) {
    CLPWorkspace* workspace = m_workspaces.GetNext(pos);
    if (workspace != keep && workspace->GetName() == name) DropWorkspace(workspace);
  }
}

CLPWorkspace* CLivePlotDoc::OpenApplied(const CString& name) {
  const CString standard = RemoteDefaultName();
  if (IsWorkspaceOpen(name)) {
    ActivateWorkspace(name);
  } else if (!OpenWorkspace(name)) {
    // One default workspace: an open one is shown rather than a second one made.
    if (IsWorkspaceOpen(standard))
      ActivateWorkspace(standard);
    else
      OpenWorkspace(standard);
  }
  return GetActiveWorkspace();
}

// ---- Saving -------------------------------------------------------------------------------------------------

void CLivePlotDoc::SaveObserverWorkspace(const CString& text) { SaveRemoteWorkspace(text, TRUE); }

void CLivePlotDoc::SaveReviewerWorkspace(const CString& text) { SaveRemoteWorkspace(text, FALSE); }

void CLivePlotDoc::SaveRemoteWorkspace(const CString& text, BOOL observer) {
  CString path, folder, name;
  if (!ReadCommandPath(text, &path)) return Refuse(__LINE__, "save without a quoted path: " + text);
  if (!SplitRemotePath(__LINE__, path, folder, name)) return;
  Bracketed([&] {
    if (observer) SetWorkspaceFolder(folder);
    CLPWorkspace* active = GetActiveWorkspace();
    if (!active) return;
    // A workspace held under the name gives it up with its file. The peer may have removed that file already,
    // as it may before it tells a delete: then there is nothing to delete, and nothing to say.
    const auto giveUp = [&](CLPWorkspace* other) {
      if (RemoteFileExists(GetWorkspacePath(name)) && !other->DeleteFile()) return false;
      DropWorkspace(other);
      return true;
    };
    if (IsDefaultWorkspaceActive()) {
      // The default workspace has no file: it takes the name, which an open workspace gives up with its file.
      CLPWorkspace* other = FindWorkspace(name);
      if (other && other != active) giveUp(other);
      SaveActiveAs(active, name);
    } else if (name == m_strActiveWorkspace) {
      SaveTelling(active);
    } else {
      CLPWorkspace* other = FindWorkspace(name);
      if (other && !giveUp(other)) return;
      SaveActiveAs(active, name);
    }
  });
}

// ---- Applying -----------------------------------------------------------------------------------------------

void CLivePlotDoc::ApplyObserverWorkspace(const CString& path) {
  CString folder, name;
  if (!SplitRemotePath(__LINE__, path, folder, name)) return;
  Bracketed([&] {
    CLPWorkspace* active = GetActiveWorkspace();
    if (active && IsDefaultWorkspaceActive()) EmptyWorkspace(active);
    SetWorkspaceFolder(folder);
    if (name == kNoWorkspace) name = RemoteDefaultName();
    const BOOL large = CMainFrame::IsICUView();
    if (name != m_strActiveWorkspace) {
      if (active) active->TakeDownGraphs();
      if (CLPWorkspace* shown = OpenApplied(name)) {
        shown->BringUpGraphs();
        shown->BroadcastAlarms(FALSE);
        shown->SetLargeFont(large);
        if (name != kIcuLocalWorkspace) SaveIcuLocalWorkspace();
      }
      DropWorkspaces(kTempWorkspace, GetActiveWorkspace());
    } else {
      if (active) {
        active->SetLargeFont(large);
        active->BroadcastAlarms(FALSE);
      }
      NotifyViews(nullptr, kRemoteHintWorkspace, nullptr);
    }
  });
}

void CLivePlotDoc::ApplyReviewerWorkspace(const CString& path) {
  CString folder, name = RemoteDefaultName();
  if (path != kNoWorkspace && !SplitRemotePath(__LINE__, path, folder, name)) return;
  SuspendRefresh();
  CLPWorkspace* active = GetActiveWorkspace();
  if (active && IsDefaultWorkspaceActive()) {
    // The view is told that no graph is shown any more.
    EmptyWorkspace(active);
    active->TakeDownGraphs();
  }
  // The review program hides the frames with this name: the refresh stays stopped until its next command.
  if (name == kNoWorkspace) return;
  if (active) active->TakeDownGraphs();
  if (CLPWorkspace* shown = OpenApplied(name)) shown->BringUpGraphs();
  DropWorkspaces(kTempWorkspace, GetActiveWorkspace());
  if (!IsStopRequested()) ResumeRefresh();
}

// ---- Deleting and renaming ----------------------------------------------------------------------------------

void CLivePlotDoc::DeleteObserverWorkspace(const CString& path) { DeleteRemoteWorkspace(path, TRUE); }

void CLivePlotDoc::DeleteReviewerWorkspace(const CString& path) { DeleteRemoteWorkspace(path, FALSE); }

void CLivePlotDoc::DeleteRemoteWorkspace(const CString& path, BOOL observer) {
  CString folder, name;
  if (path == kNoWorkspace) return Refuse(__LINE__, "delete of EMPTY");
  if (!SplitRemotePath(__LINE__, path, folder, name)) return;
  if (name == kNoWorkspace) return Refuse(__LINE__, "delete of EMPTY: " + path);
  if (name != m_strActiveWorkspace) return;
  SuspendRefresh();
  if (CLPWorkspace* active = GetActiveWorkspace()) {
    active->TakeDownGraphs();
    if (observer) active->BroadcastAlarms(TRUE);
    // The peer may have removed the file before it sent the command: nothing to delete, and nothing to say.
    if (RemoteFileExists(GetWorkspacePath(name))) active->DeleteFile();
    DropWorkspace(active);
  }
  OpenTarget(RemoteDefaultName());
}

void CLivePlotDoc::RenameObserverWorkspace(const CString& oldPath, const CString& newPath) {
  RenameRemoteWorkspace(oldPath, newPath, TRUE);
}

void CLivePlotDoc::RenameReviewerWorkspace(const CString& oldPath, const CString& newPath) {
  RenameRemoteWorkspace(oldPath, newPath, FALSE);
}

void CLivePlotDoc::RenameRemoteWorkspace(const CString& oldPath, const CString& newPath, BOOL observer) {
  CString oldFolder, oldName, newFolder, newName;
  if (oldPath == kNoWorkspace) return Refuse(__LINE__, "rename of EMPTY");
  if (!SplitRemotePath(__LINE__, oldPath, oldFolder, oldName) || !SplitRemotePath(__LINE__, newPath, newFolder, newName))
    return;
  if (oldName == kNoWorkspace) return Refuse(__LINE__, "rename of EMPTY: " + oldPath);
  if (oldName != m_strActiveWorkspace) return Refuse(__LINE__, "rename of a workspace not shown: " + oldPath);
  if (observer) SetWorkspaceFolder(newFolder);
  if (newName == oldName) return;
  Bracketed([&] {
    CLPWorkspace* active = GetActiveWorkspace();
    if (!active) return;
    // A file that cannot be renamed keeps the workspace its name (after the workspace's message).
    active->Rename(newName);
    // A workspace still held under the new name has lost its file to the renamed one, and would be found
    // by the name before it: it goes.
    if (active->GetName() == newName) DropWorkspaces(newName, active);
    m_strActiveWorkspace = active->GetName();
    NotifyViews(nullptr, kRemoteHintWorkspace, nullptr);
  });
}

// ---- The restart workspace ----------------------------------------------------------------------------------

void CLivePlotDoc::ApplyRestartWorkspace(const CString& name) {
  Bracketed([&] {
    CLPWorkspace* active = GetActiveWorkspace();
    if (active && IsDefaultWorkspaceActive()) EmptyWorkspace(active);
    if (active) active->TakeDownGraphs();
    if (!OpenWorkspace(name)) OpenWorkspace(RemoteDefaultName());
    CLPWorkspace* shown = GetActiveWorkspace();
    if (!shown) return;
    shown->BroadcastAlarms(FALSE);
    // The default workspace standing in for an unreadable restart workspace carries its name too, so that
    // the document still finds its active workspace by the name.
    shown->SetName(name);
    m_strActiveWorkspace = name;
    shown->SetLargeFont(CMainFrame::IsICUView());
    SaveIcuLocalWorkspace();
    DropWorkspaces(kTempWorkspace, shown);
  });
}

void CLivePlotDoc::SaveRestartWorkspace() {
  if (!GetActiveWorkspace()) return;
  // The close that follows finds the workspace by the active name, to withdraw its alarm states.
  Bracketed([&] { WriteActiveCopy(CLPWorkspace::kRestartWorkspace); });
}

// ---- The cursor ---------------------------------------------------------------------------------------------

double CLivePlotDoc::CursorPosition(const CSDateTime& at) const {
  if (!m_pSigFileManager) return 0;
  const CSDateTime start = m_pSigFileManager->GetStartTime();
  const long seconds = at > start ? CSTimeSpan(at - start).GetTotalSeconds() : 0;
  const double read = m_pSigFileManager->GetDurationAtOpen();
  return seconds < read ? static_cast<double>(seconds) : read;
}

BOOL CLivePlotDoc::MoveObserverCursor(const CSDateTime& at) {
  if (!CLivePlotApp::IsDocumentAlive(this, FALSE)) return FALSE;
  CLPWorkspace* active = GetActiveWorkspace();
  if (active && active->GetTool() == 1) active->ScrollToCursor(CursorPosition(at));
  return TRUE;
}

void CLivePlotDoc::MoveReviewerCursor(const CSDateTime& at) {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active) return;
  const double read = m_pSigFileManager ? m_pSigFileManager->GetDurationAtOpen() : 0;
  active->ScrollToCursor(at.GetValue() == kRemoteDataEnd ? read : CursorPosition(at));
}

void CLivePlotDoc::SendMoveCursor(const CSTimeSpan& at) {
  if (CMainFrame* main = CMainFrame::Get(); main && main->GetSafeHwnd()) main->KillTimer(CMainFrame::kActivationTimer);
  // The platform keeps numbers in the C locale: the seconds go with a point, whatever the user's language.
  CString text;
  text.Format("<LPMOVECURSOR> %f#", static_cast<double>(at));
  if (HCONV conversation = CLivePlotApp::GetDdeConversation())
    KvtDdeCommand(CLivePlotApp::GetDdeInstance(), conversation, text, 0);
}

// ---- Showing and closing ------------------------------------------------------------------------------------

void CLivePlotDoc::PrepareTempWorkspace() { PrepareShownDefault(TRUE); }

void CLivePlotDoc::PrepareEmptyDefaultWorkspace() { PrepareShownDefault(FALSE); }

void CLivePlotDoc::PrepareShownDefault(BOOL temporary) {
  Bracketed([&] {
    CLPWorkspace* shown = GetActiveWorkspace();
    if (!IsDefaultWorkspaceActive()) {
      if (shown) shown->TakeDownGraphs();
      // A new default workspace: an older one, not shown, would stand before it in the list under the name.
      DropWorkspaces(RemoteDefaultName(), nullptr);
      shown = OpenWorkspace(RemoteDefaultName()) ? GetActiveWorkspace() : nullptr;
      if (shown) shown->BringUpGraphs();
    } else if (shown) {
      shown->TakeDownGraphs();
      EmptyWorkspace(shown);
    }
    if (!shown || !temporary) return;
    // One temporary workspace: an older one, not shown, would be found under the name before this one.
    DropWorkspaces(kTempWorkspace, shown);
    shown->SetName(kTempWorkspace);
    SetActiveWorkspaceName(kTempWorkspace);
    shown->BroadcastAlarms(FALSE);
  });
}

void CLivePlotDoc::CloseWorkspaces(int count, const CString* names) {
  if (!CLivePlotApp::IsDocumentAlive(this, FALSE)) return;
  SuspendRefresh();
  for (int i = 0; i < count; ++i) {
    CLPWorkspace* workspace = FindWorkspace(names[i]);
    if (!workspace) continue;
    const BOOL shown = workspace == GetActiveWorkspace() ? TRUE : FALSE;
    if (shown) workspace->TakeDownGraphs();
    workspace->Clear();
    DropWorkspace(workspace);
    // No workspace is shown any more: the next apply of the name reads its file again instead of taking
    // it for the one shown.
    if (shown) m_strActiveWorkspace.Empty();
  }
  // The acquisition program decides what follows: the refresh stays stopped.
  SetCommandActive(FALSE);
}

// ---- Fonts, views and the ICU toolbars ----------------------------------------------------------------------

void CLivePlotDoc::SetLargeFont(BOOL large) {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active) return;
  Bracketed([&] {
    if (m_nTimeMode == 0) OnRecordedTime();
    active->ClearSection();
    active->SetSelectedGraph(-1);
    active->SetLargeFont(large);
    NotifyViews(nullptr, kRemoteHintWorkspace, nullptr);
    SaveIcuLocalWorkspace();
  });
}

void CLivePlotDoc::SetIcuView(int view) {
  if (!CLivePlotApp::IsDocumentAlive(this, FALSE)) return;
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active) return;
  if (view != 1 && view != 2) {
    CString number;
    number.Format("%d", view);
    return Refuse(__LINE__, "ICU view " + number);
  }
  Bracketed([&] {
    active->SetTool(view == 1 ? 0 : 1);
    if (view == 1) active->ShowLatest();
  });
}

template <class Operation>
void CLivePlotDoc::IcuToolbarStep(Operation operation) {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active) return;
  Bracketed([&] {
    operation(*active);
    SaveIcuLocalWorkspace();
  });
}

void CLivePlotDoc::NextTimeScale() {
  IcuToolbarStep([](CLPWorkspace& workspace) { workspace.NextTimeScale(); });
}

void CLivePlotDoc::ZoomInY() {
  IcuToolbarStep([](CLPWorkspace& workspace) { workspace.ZoomInY(); });
}

void CLivePlotDoc::ZoomOutY() {
  IcuToolbarStep([](CLPWorkspace& workspace) { workspace.ZoomOutY(); });
}

void CLivePlotDoc::CreateReport() { OnCreateReport(); }

// ---- The ICU copy -------------------------------------------------------------------------------------------

void CLivePlotDoc::WriteActiveCopy(const CString& copy) {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active) return;
  const CString name = active->GetName();
  const BOOL modified = active->IsModified();
  active->SetName(copy);
  active->SetModified(TRUE);
  RemoteSaveForPeer(*active);
  active->SetName(name);
  active->SetModified(modified);
}

void CLivePlotDoc::SendIcuWorkspace() {
  if (CLivePlotApp::IsICUMode() || m_bIcuMode) return Refuse(__LINE__, "ICU copy sent from an ICU station");
  // The copy's name reaches the modules, which the calculation reads.
  Bracketed([&] { WriteActiveCopy(kIcuLocalWorkspace); });
}

void CLivePlotDoc::SaveIcuLocalWorkspace() {
  if (!CLivePlotApp::IsICUMode() || !m_bIcuMode) return;
  // Within a command the refresh is stopped already; the alarm changes of the main frame come outside one.
  if (m_bCommandActive)
    WriteActiveCopy(kIcuLocalWorkspace);
  else
    Bracketed([&] { WriteActiveCopy(kIcuLocalWorkspace); });
}

void CLivePlotDoc::DeleteIcuLocalWorkspace() {
  if (m_strWorkspaceFolder.IsEmpty()) return;
  const CString path = m_strWorkspaceFolder + kIcuLocalWorkspace + ".lpw";
  if (RemoteFileExists(path)) ::DeleteFile(path);
}

void CLivePlotDoc::ReceiveIcuWorkspace(int view) {
  if (view != 1 && view != 2) {
    CString number;
    number.Format("%d", view);
    return Refuse(__LINE__, "ICU view " + number);
  }
  SuspendRefresh();
  // The copy is read before the active workspace goes, which stays shown when the copy cannot be read.
  CLPWorkspace* copy = nullptr;
  const BOOL made = CLPWorkspace::Create(this, &copy) == 0;
  if (made && m_bLiveMode) WaitForBackgroundOpen();
  if (!made || (m_bLiveMode && !OpenSigFile()) || !copy->Load(kIcuLocalWorkspace)) {
    delete copy;
    if (!IsStopRequested()) ResumeRefresh();
    return;
  }
  CLPWorkspace* active = GetActiveWorkspace();
  const CString name = active ? active->GetName() : RemoteDefaultName();
  if (active) {
    active->TakeDownGraphs();
    DropWorkspace(active);
  }
  m_strActiveWorkspace = name;
  AddWorkspace(copy);
  copy->SetName(name);
  NotifyViews(nullptr, kRemoteHintWorkspace, nullptr);
  NotifyViews(nullptr, kRemoteHintGraphs, nullptr);
  copy->BroadcastAlarms(FALSE);
  copy->SetLargeFont(TRUE);
  copy->SetTool(view == 1 ? 0 : 1);
  if (view == 1) copy->ShowLatest();
  copy->BroadcastAlarms(FALSE);
  SaveIcuLocalWorkspace();
  StartRefreshTimer(kRemoteFirstTick);
  SetCommandActive(FALSE);
}
