// The application's commands (opening recordings, the recent files, the printer set-up, exit and about) and
// the services the rest of the program asks of it: the modal windows open, the rights check before graph
// lists change, and the alarms that leave for the recorder.
#include <cstring>

#include "archivist/catalog/rights/permissions.h"
#include "liveplot/dialogs/dlgtrendingconnect.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/docview.h"
#include "platform/ui/preview.h"
#include "platform/ui/remotewindows.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/aboutdlg.h"
#include "workbench/framework/workbenchmodule.h"

BEGIN_MESSAGE_MAP(CLivePlotApp, CKvtWinApp)
  ON_COMMAND(32958, OnOpenRecording)
  ON_UPDATE_COMMAND_UI(32958, OnUpdateOpenRecording)
  ON_COMMAND_EX_RANGE(57616, 57619, OnOpenRecentFile)
  ON_COMMAND(32952, OnPrintSetup)
  ON_COMMAND(57665, OnExitProgram)
  ON_COMMAND(57664, OnAppAbout)
END_MESSAGE_MAP()

namespace {

constexpr UINT kServicesCaption = 61473;
// "*.SIG (QUILMARA)|*.SIG|*.EEG (TAMBERLO/SENTREL)|*.EEG|*.* (Alle Dateien)|*.*||"
constexpr UINT kServicesRecordingFilter = 41353;
// "Ihre derzeitigen Rechte lassen diese Aktion nicht zu."
constexpr UINT kServicesRightsRefused = 41412;
// The recorder's main window carries this text in its title ("Kaltwinde Rekorder", Workbench's string).
constexpr UINT kServicesRecorderTitle = 60135;
// The catalogue action "Setup Trending".
constexpr UINT kServicesGraphListAction = 47;
constexpr UINT kServicesFirstRecentFile = 57616;
// The recorder's title is looked for in the first 31 characters of a window's title.
constexpr int kServicesRecorderTitleChars = 31;

// The recorder's window found by the enumeration, kept between the enumeration and the send of one call.
HWND g_recorderWindow = nullptr;

// The first top-level window of this process with the caption. This process's windows come first in the
// enumeration, so it ends at the first window of another process without asking the others.
struct OwnWindowSearch {
  CString caption;
  HWND found = nullptr;
};

BOOL FindOwnWindowProc(HWND hWnd, LPARAM lParam) {
  auto* search = reinterpret_cast<OwnWindowSearch*>(lParam);
  if (!CWnd::FromHandle(hWnd)) return FALSE;
  const int length = ::GetWindowTextLength(hWnd);
  if (length != search->caption.GetLength()) return TRUE;
  CString title;
  ::GetWindowText(hWnd, title.GetBuffer(length + 1), length + 1);
  title.ReleaseBuffer();
  if (title != search->caption) return TRUE;
  search->found = hWnd;
  return FALSE;
}

}  // namespace

BOOL FindRecorderWindowProc(HWND hWnd, LPARAM lParam) {
  char title[kServicesRecorderTitleChars + 1] = {};
  ::GetWindowText(hWnd, title, sizeof title);
  const CString recorder = KvtLoadString(kServicesRecorderTitle);
  if (recorder.IsEmpty() || !std::strstr(title, recorder.GetString())) return TRUE;
  g_recorderWindow = hWnd;
  if (auto* found = reinterpret_cast<BOOL*>(lParam)) *found = TRUE;
  return FALSE;
}

// ---- Opening recordings -----------------------------------------------------------------------------------

BOOL CLivePlotApp::ActivateRecording(const CString& path) {
  POSITION tpos = GetFirstDocTemplatePosition();
  CDocTemplate* docTemplate = tpos ? GetNextDocTemplate(tpos) : nullptr;
  for (POSITION dpos = docTemplate ? docTemplate->GetFirstDocPosition() : nullptr; dpos;) {
    auto* document = dynamic_cast<CLivePlotDoc*>(docTemplate->GetNextDoc(dpos));
    if (!document || document->GetSigFilePath() != path) continue;
    POSITION vpos = document->GetFirstViewPosition();
    CView* view = vpos ? document->GetNextView(vpos) : nullptr;
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd); main && frame) main->MDIActivate(frame);
    return TRUE;
  }
  return FALSE;
}

void CLivePlotApp::OnOpenRecording() {
  // Shift and Ctrl held at the moment of the command: a recording that is still being written.
  const BOOL live = ::GetAsyncKeyState(VK_SHIFT) < 0 && ::GetAsyncKeyState(VK_CONTROL) < 0;
  CString path;
  if (live) {
    CDlgTrendingConnect dialog(nullptr);
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetSigFilePath();
  } else {
    const CString filter = KvtLoadString(kServicesRecordingFilter);
    CFileDialog dialog(TRUE, ".sig", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName();
  }
  CWaitCursor wait;
  if (IsRecordingOpen(path) && ActivateRecording(path)) return;
  if (!OpenRecordingDocument(path, live, nullptr)) return;
  if (!live) AddToRecentFileList(path);
}

void CLivePlotApp::OnUpdateOpenRecording(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

BOOL CLivePlotApp::OnOpenRecentFile(UINT nID) {
  CWaitCursor wait;
  const int index = static_cast<int>(nID - kServicesFirstRecentFile);
  // The menu offers the entries there are; an empty or missing one opens nothing.
  if (!m_pRecentFileList || index < 0 || index >= m_pRecentFileList->GetSize()) return TRUE;
  const CString path = (*m_pRecentFileList)[index];
  if (path.IsEmpty()) return TRUE;
  if (IsRecordingOpen(path) && ActivateRecording(path)) return TRUE;
  CString workspace;
  CLivePlotDoc* document = OpenRecordingDocument(path, FALSE, &workspace);
  if (!document) return TRUE;
  AddToRecentFileList(path);
  // The name of the workspace opened, with the views' hint 5.
  document->SetActiveWorkspaceName(workspace);
  return TRUE;
}

// ---- Printer, exit, about -----------------------------------------------------------------------------------

void CLivePlotApp::OnPrintSetup() {
  SetLandscapeOnce();
  CWinApp::OnFilePrintSetup();
}

void CLivePlotApp::OnExitProgram() {
  if (HWND box = FindProgramMessageBox()) ::SendMessage(box, WM_CLOSE, 0, 0);
  if (CLivePlotDoc* document = GetActiveDocument()) {
    if (CLPWorkspace* workspace = document->GetActiveWorkspace()) workspace->BroadcastAlarms(TRUE);
  }
  CWinApp::OnAppExit();
}

void CLivePlotApp::OnAppAbout() {
  CAboutDlg about(0xFFFFFFFF, nullptr, 1);
  about.DoModal();
}

// ---- Modal windows --------------------------------------------------------------------------------------------

HWND CLivePlotApp::FindProgramMessageBox() {
  OwnWindowSearch search;
  search.caption = KvtLoadString(kServicesCaption);
  EnumWindows(FindOwnWindowProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CLivePlotApp::CloseModalWindows(BOOL close) {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->GetSafeHwnd()) return TRUE;
  auto* frame = dynamic_cast<CFrameWnd*>(main);
  if (frame && dynamic_cast<CPreviewView*>(frame->GetActiveView())) {
    if (!close) return TRUE;
    main->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
  }
  // A recorded dialog that is gone without clearing its record counts as closed.
  for (HWND (*recorded)() : {&CLivePlotApp::GetOpenDialog, &CLivePlotApp::GetOpenColorDialog}) {
    const HWND dialog = recorded();
    if (!dialog || !::IsWindow(dialog)) continue;
    if (!close) return TRUE;
    ::SendMessage(dialog, WM_CLOSE, 0, 0);
  }
  if (HWND box = FindProgramMessageBox()) {
    if (!close) return TRUE;
    ::SendMessage(box, WM_CLOSE, 0, 0);
  }
  return FALSE;
}

// ---- Rights ---------------------------------------------------------------------------------------------------

void CLivePlotApp::SetLogonStatusText(const CString& text) {
  std::memset(m_szStatusText, 0, sizeof m_szStatusText);
  std::strncpy(m_szStatusText, text.GetString(), sizeof m_szStatusText - 1);
}

BOOL CLivePlotApp::CheckGraphListRights() {
  if (IsBrowseMode()) return TRUE;
  const CString caption = KvtLoadString(kServicesCaption);
  if (CLivePlotApp* app = Get(); app && app->m_szStatusText[0] != '\0') {
    const CString reason = app->m_szStatusText;
    app->m_szStatusText[0] = '\0';
    KvMsgBox(nullptr, reason, caption, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  const CPermissions* rights = CPermissions::GetPermissionObject(nullptr, nullptr, 2);
  if (rights && rights->CanPermitDbAction(kServicesGraphListAction)) return TRUE;
  KvMsgBox(nullptr, KvtLoadString(kServicesRightsRefused), caption, MB_OK | MB_ICONERROR);
  return FALSE;
}

// ---- Alarms ---------------------------------------------------------------------------------------------------

void CLivePlotApp::WriteAlarmLog(const CString&) {}

void CLivePlotApp::SendAlarmToRecorder(const CString& text, const CString& workspace) {
  if (!IsObserverMode()) return;
  CLivePlotApp* app = Get();
  if (CLivePlotDoc* document = app ? app->GetActiveDocument() : nullptr) {
    if (!document->IsIcuMode()) return;
    if (document->GetActiveWorkspaceName() != workspace) return;
  }
  BOOL found = FALSE;
  g_recorderWindow = nullptr;
  EnumWindows(FindRecorderWindowProc, reinterpret_cast<LPARAM>(&found));
  if (found && g_recorderWindow) {
    CWnd* main = AfxGetMainWnd();
    COPYDATASTRUCT data{};
    data.dwData = kAlarmDataId;
    data.cbData = static_cast<DWORD>(text.GetLength() + 1);
    data.lpData = const_cast<char*>(text.GetString());
    ::SendMessage(g_recorderWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(main ? main->GetSafeHwnd() : nullptr),
                  reinterpret_cast<LPARAM>(&data));
  }
  g_recorderWindow = nullptr;
}
