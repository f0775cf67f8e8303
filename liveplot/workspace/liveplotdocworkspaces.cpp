// The trend document's workspace commands: switching to a saved workspace or to the default one, saving,
// saving under a name, deleting, renaming and closing the active workspace, each with its questions. A
// workspace that leaves the document's list is deleted there; its graph windows went before.
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/base/exceptions.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kWsCaption = 61473;
constexpr UINT kWsDefaultName = 61491;
constexpr UINT kWsDefaultChanged = 61500;
constexpr UINT kWsTooMany = 61501;
constexpr UINT kWsDeleteQuestion = 61495;
constexpr UINT kWsCloseQuestion = 180;
constexpr UINT kWsDefaultEntry = 32954;
constexpr LPARAM kWsHintWorkspace = 5;
// More saved workspaces than the workspace menu lists cannot be made.
constexpr int kWsMostSaved = 30;

int Ask(UINT text, UINT style) {
  CWnd* main = AfxGetMainWnd();
  return KvMsgBox(main ? main->m_hWnd : nullptr, KvtLoadString(text), KvtLoadString(kWsCaption), style) &
         KVID_BUTTONMASK;
}

CString DefaultName() { return KvtLoadString(kWsDefaultName); }

}  // namespace

void CLivePlotDoc::DropWorkspace(CLPWorkspace* workspace) {
  POSITION pos = m_workspaces.Find(workspace);
  if (!pos) return;
  m_workspaces.RemoveAt(pos);
  --m_nNumWorkspaces;
  delete workspace;
}

void CLivePlotDoc::OpenTarget(const CString& name) {
  if (IsWorkspaceOpen(name))
    ActivateWorkspace(name);
  else if (!OpenWorkspace(name))
    OpenWorkspace(DefaultName());
  if (CLPWorkspace* active = GetActiveWorkspace()) active->BringUpGraphs();
  ResumeRefresh();
}

void CLivePlotDoc::SaveActiveAs(CLPWorkspace* workspace, const CString& name) {
  m_strActiveWorkspace = name;
  workspace->SetName(name);
  workspace->SetModified(TRUE);
  SaveTelling(workspace);
  NotifyViews(nullptr, kWsHintWorkspace, nullptr);
}

BOOL CLivePlotDoc::SaveTelling(CLPWorkspace* workspace) {
  try {
    workspace->Save();
  } catch (CException* e) {
    // The workspace keeps its changes, marked, for the next save.
    char text[512] = {};
    e->GetErrorMessage(text, sizeof text);
    e->Delete();
    CWnd* main = AfxGetMainWnd();
    KvMsgBox(main ? main->m_hWnd : nullptr, text, KvtLoadString(kWsCaption), MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  return TRUE;
}

BOOL CLivePlotDoc::SaveUnderNewName(CLPWorkspace* workspace) {
  if (m_nNumSavedWorkspaces >= kWsMostSaved) {
    Ask(kWsTooMany, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  CDlgWorkspaceSaveAs dialog(nullptr, CString(), this);
  if (dialog.DoModal() != IDOK) return FALSE;
  const CString name = dialog.GetName();
  // The list of workspaces changes under the calculation, and the workspace that gives up its file takes
  // its graphs down, which stops the refresh: the save runs with the refresh suspended and resumes it.
  BOOL saved = FALSE;
  Bracketed([&] { saved = SaveActiveUnder(workspace, name); });
  return saved;
}

BOOL CLivePlotDoc::SaveActiveUnder(CLPWorkspace* workspace, const CString& name) {
  CLPWorkspace* other = FindWorkspace(name);
  if (other && other != workspace) {
    // The open workspace of that name loses its file and leaves the list: one workspace to a name.
    if (!other->DeleteFile()) return FALSE;
    DropWorkspace(other);
  }
  SaveActiveAs(workspace, name);
  return TRUE;
}

void CLivePlotDoc::OnSelectWorkspace(UINT id) {
  CWnd* main = AfxGetMainWnd();
  CMenu* popup = FindMenuWithCommand(main ? main->GetMenu() : nullptr, kWsDefaultEntry);
  if (!popup) return;
  CString target;
  popup->GetMenuString(id, target, MF_BYCOMMAND);
  if (target == m_strActiveWorkspace) return;
  SuspendRefresh();
  CLPWorkspace* active = GetActiveWorkspace();
  if (active) active->TakeDownGraphs();
  if (active && IsDefaultWorkspaceActive() && active->IsModified()) {
    if (Ask(kWsDefaultChanged, MB_YESNO | MB_ICONEXCLAMATION) == KVID_YES) {
      CDlgWorkspaceSaveAs dialog(nullptr, CString(), this);
      if (dialog.DoModal() != IDOK || !SaveActiveUnder(active, dialog.GetName())) {
        // The switch is abandoned: the default workspace stays, with its changes.
        active->BringUpGraphs();
        ResumeRefresh();
        return;
      }
    } else {
      DropWorkspace(active);
    }
  }
  OpenTarget(target);
}

void CLivePlotDoc::OnDefaultWorkspace() {
  if (IsDefaultWorkspaceActive()) return;
  SuspendRefresh();
  if (CLPWorkspace* active = GetActiveWorkspace()) active->TakeDownGraphs();
  OpenTarget(DefaultName());
}

void CLivePlotDoc::OnSaveWorkspace() {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active) return;
  if (IsDefaultWorkspaceActive()) {
    SaveUnderNewName(active);
    return;
  }
  // Written only when modified.
  SaveTelling(active);
}

void CLivePlotDoc::OnSaveWorkspaceAs() {
  if (CLPWorkspace* active = GetActiveWorkspace()) SaveUnderNewName(active);
}

void CLivePlotDoc::OnDeleteWorkspace() {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active || Ask(kWsDeleteQuestion, MB_YESNO | MB_ICONEXCLAMATION) != KVID_YES) return;
  SuspendRefresh();
  if (!active->DeleteFile()) {
    active->BringUpGraphs();
    ResumeRefresh();
    return;
  }
  DropWorkspace(active);
  OpenTarget(DefaultName());
}

void CLivePlotDoc::OnRenameWorkspace() {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active) return;
  CDlgWorkspaceRename dialog(nullptr, this);
  if (dialog.DoModal() != IDOK) return;
  SuspendRefresh();
  active->Rename(dialog.GetName());
  m_strActiveWorkspace = active->GetName();
  NotifyViews(nullptr, kWsHintWorkspace, nullptr);
  ResumeRefresh();
}

void CLivePlotDoc::OnCloseWorkspace() {
  CLPWorkspace* active = GetActiveWorkspace();
  if (!active || Ask(kWsCloseQuestion, MB_YESNO | MB_ICONEXCLAMATION) != KVID_YES) return;
  SuspendRefresh();
  active->TakeDownGraphs();
  active->Clear();
  DropWorkspace(active);
  OpenTarget(DefaultName());
}
