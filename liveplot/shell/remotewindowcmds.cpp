// The peer's window commands, handed to the main frame, and the ICU commands of the recorder at an
// intensive-care bedside.
#include <string>
#include <vector>

#include "archivist/catalog/ado/catalogsource.h"
#include "archivist/catalog/rights/permissions.h"
#include "bedrock/sysstatus.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/shell/remotecommand.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/base/filesystem.h"
#include "platform/base/systime.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Id of the string that holds the default workspace's name; ObsIcuSendWorkspace compares the
// active workspace's name with it.
constexpr UINT kIcuDefaultWorkspace = 61491;
// The facility of the rights model's status records.
constexpr DWORD kIcuRightsFacility = 0x70000;
// The wait before the ICU local workspace is looked for: the recorder writes it just before.
constexpr DWORD kIcuReceiveDelay = 100;

// A frame object without a window handle counts as no frame, so callers need only test the result
// for null.
CMainFrame* FrameOf(CLivePlotApp& app) {
  auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
  return frame && frame->GetSafeHwnd() ? frame : nullptr;
}

}  // namespace

// Registers a handler for each name in the step table and for four ICU commands. The OBS and REV
// names of one action run the same frame method; only RemotePlacement is told, by TRUE or FALSE,
// under which of the two it was called.
void CLivePlotApp::InstallWindowAndIcuHandlers() {
  using FrameStep = void (*)(CMainFrame&, const CString&);
  struct Entry {
    const char* name;
    FrameStep step;
  };
  static const Entry frameSteps[] = {
      {"OBSPLACEMENT", [](CMainFrame& f, const CString& text) { f.RemotePlacement(text, TRUE); }},
      {"REVPLACEMENT", [](CMainFrame& f, const CString& text) { f.RemotePlacement(text, FALSE); }},
      {"OBSMOVE", [](CMainFrame& f, const CString& text) { f.RemoteMove(text); }},
      {"REVMOVE", [](CMainFrame& f, const CString& text) { f.RemoteMove(text); }},
      {"OBSTILEHORZ", [](CMainFrame& f, const CString& text) { f.RemoteTileHorz(text); }},
      {"REVTILEHORZ", [](CMainFrame& f, const CString& text) { f.RemoteTileHorz(text); }},
      {"OBSTILEVERT", [](CMainFrame& f, const CString& text) { f.RemoteTileVert(text); }},
      {"REVTILEVERT", [](CMainFrame& f, const CString& text) { f.RemoteTileVert(text); }},
      {"OBSMAXIMIZE", [](CMainFrame& f, const CString&) { f.RemoteMaximize(); }},
      {"REVMAXIMIZE", [](CMainFrame& f, const CString&) { f.RemoteMaximize(); }},
      {"OBSRESTORE", [](CMainFrame& f, const CString&) { f.RemoteRestore(); }},
      {"REVRESTORE", [](CMainFrame& f, const CString&) { f.RemoteRestore(); }},
      {"OBSMINIMIZE", [](CMainFrame& f, const CString&) { f.RemoteMinimize(); }},
      {"REVMINIMIZE", [](CMainFrame& f, const CString&) { f.RemoteMinimize(); }},
      {"OBSACTIVATE", [](CMainFrame& f, const CString&) { f.RemoteActivate(); }},
      {"REVACTIVATE", [](CMainFrame& f, const CString&) { f.RemoteActivate(); }},
  };
  for (const Entry& entry : frameSteps) {
    const FrameStep step = entry.step;
    // The handler holds its own copy of the step and looks the frame up at each run, so the frame
    // need not exist at registration. A command that runs without a frame does nothing.
    SetRemoteHandler(entry.name, [step](CLivePlotApp& app, const CString& arguments) {
      if (CMainFrame* frame = FrameOf(app)) step(*frame, arguments);
    });
  }
  SetRemoteHandler("OBSICUCHANGEMODE",
                   [](CLivePlotApp& app, const CString& arguments) { app.ObsIcuChangeMode(arguments); });
  SetRemoteHandler("OBSICUVIEW", [](CLivePlotApp& app, const CString& arguments) { app.ObsIcuView(arguments); });
  SetRemoteHandler("OBSICUSENDWKSP", [](CLivePlotApp& app, const CString&) { app.ObsIcuSendWorkspace(); });
  SetRemoteHandler("OBSICURECEIVEWKSP",
                   [](CLivePlotApp& app, const CString& arguments) { app.ObsIcuReceiveWorkspace(arguments); });
}

BOOL CLivePlotApp::LogOnUser(const CString& user, const CString& password, const CString& domain) {
  auto* rights = const_cast<CPermissions*>(CPermissions::GetPermissionObject(nullptr, nullptr, 2));
  // A missing rights object and a refused log-on end alike: the status text is replaced by the
  // kIcuRightsFacility record and the result is FALSE. Success leaves the status text as it was.
  if (rights && rights->LogonAndImpersonate(user, password, domain)) return TRUE;
  std::string status;
  SysStatus::GetSpecific(kIcuRightsFacility, &status);
  SetLogonStatusText(status.c_str());
  return FALSE;
}

void CLivePlotApp::ObsIcuChangeMode(const CString& arguments) {
  CMainFrame* frame = FrameOf(*this);
  if (!frame) return;
  // A text that ends before the frame's seven fields, or with a field that is too long, changes nothing:
  // neither the identity nor the view nor the fonts.
  std::vector<CString> fields;
  if (!lpremote::CommaFields(arguments, 0, false, &fields) || fields.size() < 7) return;
  // The fields served only to check the form of the text. One of them may hold the password, so
  // they are wiped before the text is read again by token.
  for (CString& field : fields) catalogue::WipeText(field);
  lpremote::IcuChangeMode read = lpremote::ReadIcuChangeMode(arguments);
  // Mode 1 returns to the original identity and clears the log-on status. Any other mode logs on
  // only when both a user and a domain were read; otherwise the identity stays.
  if (read.mode == 1) {
    if (auto* rights = const_cast<CPermissions*>(CPermissions::GetPermissionObject(nullptr, nullptr, 2)))
      rights->RevertToOriginal();
    SetLogonStatusText("");
  } else if (!read.user.IsEmpty() && !read.domain.IsEmpty()) {
    // The result is not used: after a refused log-on the view and the fonts still change, and the
    // status text set by LogOnUser reports the failure.
    LogOnUser(read.user, read.password, read.domain);
  }
  catalogue::WipeText(read.password);
  frame->ApplyIcuMode(arguments);
  if (CLivePlotDoc* document = GetActiveDocument()) document->SetLargeFont(read.mode == 1 ? TRUE : FALSE);
}

void CLivePlotApp::ObsIcuView(const CString& arguments) {
  const int view = lpremote::ReadInteger(arguments);
  if (!FrameOf(*this) || !CMainFrame::IsICUView()) return;
  CLivePlotDoc* document = m_pCurrentDocument;
  // The stored pointer has to pass IsDocumentAlive before it is used; otherwise the command is
  // dropped.
  if (document && IsDocumentAlive(document, FALSE)) document->SetIcuView(view);
}

void CLivePlotApp::ObsIcuSendWorkspace() {
  CLivePlotDoc* document = GetActiveDocument();
  if (!document) return;
  // The comparison uses the loaded string, so the resource text decides whether the local
  // workspace is deleted or sent.
  if (document->GetActiveWorkspaceName() == KvtLoadString(kIcuDefaultWorkspace))
    document->DeleteIcuLocalWorkspace();
  else
    document->SendIcuWorkspace();
}

void CLivePlotApp::ObsIcuReceiveWorkspace(const CString& arguments) {
  const int view = lpremote::ReadInteger(arguments);
  // The calling thread stands still for this time. The file test below must stay after the wait,
  // or a workspace still being written could be missed.
  Sleep(kIcuReceiveDelay);
  CLivePlotDoc* document = GetActiveDocument();
  if (!document) return;
  const CString folder = document->GetWorkspaceFolder();
  const CString file = folder + CLivePlotDoc::kIcuLocalWorkspace + ".lpw";
  // With an empty folder the path would be a bare file name, which Windows looks up in the current
  // directory, so an unrelated file could match. The folder is joined without a separator and must
  // bring its own.
  if (!folder.IsEmpty() && ::GetFileAttributes(file) != INVALID_FILE_ATTRIBUTES) {
    document->ReceiveIcuWorkspace(view);
    return;
  }
  // Without a local workspace file the document gets the kNoWorkspace workspace instead, and the
  // frame, if there is one, is hidden. The view number is not used on this path.
  document->ApplyObserverWorkspace(folder + CLivePlotDoc::kNoWorkspace);
  if (CMainFrame* frame = FrameOf(*this)) frame->HideForPeer();
}
