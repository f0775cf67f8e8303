// The application object, toolkit start-up and the UI thread's message loop with idle processing.
#include "platform/ui/app.h"

#include "platform/base/module.h"
#include "platform/base/winprocess.h"

#include <link.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <atomic>
#include <clocale>
#include <string>

#include "platform/ui/guiapplication.h"
#include "platform/ui/internal/windowinternal.h"

namespace {

CWinApp* g_app = nullptr;
// The program's arguments as AfxWinInit received them (argv[0] first).
std::vector<char*> g_arguments;
HINSTANCE g_resourceHandle = nullptr;

// The executable's module handle, as the module functions give it.
HINSTANCE ExecutableModule() { return GetModuleHandle(nullptr); }

std::string ExecutableName() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "app";
  std::string name(path, static_cast<size_t>(n));
  name = name.substr(name.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

int CWinThread::ExitInstance() { return m_nExitCode; }

int CWinThread::Run() {
  bool idle = true;
  LONG idleCount = 0;
  MSG msg;
  for (;;) {
    while (idle && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PumpMessage() {
  if (!GetMessage(&m_msgCur, nullptr, 0, 0)) {
    m_nExitCode = static_cast<int>(m_msgCur.wParam);
    return FALSE;
  }
  if (!platform::ui::PreTranslate(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) { return pMsg && platform::ui::IsIdleMessage(*pMsg) ? TRUE : FALSE; }

// The first idle call after a message brings the main window's bars and controls up to date (the window
// of another thread is left to that thread).
BOOL CWinThread::OnIdle(LONG lCount) {
  platform::ui::WindowRecord* main = m_pMainWnd ? platform::ui::Record(m_pMainWnd->m_hWnd) : nullptr;
  if (lCount <= 0 && main && main->thread == GetCurrentThreadId()) {
    m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  }
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

CWinApp::CWinApp(LPCSTR lpszAppName) {
  g_app = this;
  m_hInstance = QmModuleOfAddress(this);
  if (!m_hInstance) m_hInstance = ExecutableModule();
  m_appName = lpszAppName ? CString(lpszAppName) : CString(ExecutableName());
  m_pszAppName = m_appName.GetString();
  m_exeName = CString(ExecutableName());
  m_pszExeName = m_exeName.GetString();
  m_profileName = m_exeName + ".INI";
  m_pszProfileName = m_profileName.GetString();
  char module[4096];
  const DWORD n = GetModuleFileName(nullptr, module, sizeof module);
  m_helpPath = n > 0 && n < sizeof module ? CString(module) : m_exeName;
  const int dot = m_helpPath.ReverseFind('.');
  if (dot > m_helpPath.ReverseFind('/') && dot > m_helpPath.ReverseFind('\\')) m_helpPath = m_helpPath.Left(dot);
  m_helpPath += ".HLP";
  m_pszHelpFilePath = m_helpPath.GetString();
  // The show command that the starting program asked for (CreateProcess), as the system hands it to WinMain.
  m_nCmdShow = platform::StartupShowCommand(SW_SHOWNORMAL);
}

CWinApp::~CWinApp() {
  EndShellServices();
  FreePrinterSelection();
  if (g_app == this) g_app = nullptr;
}

void CWinApp::DoWaitCursor(int nCode) {
  static HCURSOR restore = nullptr;
  if (nCode > 0) {
    if (m_nWaitCursorCount++ == 0) {
      restore = GetCursor();
      if (QGuiApplication::instance()) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
  } else if (nCode < 0) {
    if (m_nWaitCursorCount == 0) return;
    if (--m_nWaitCursorCount == 0) {
      if (QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
      SetCursor(restore ? restore : LoadCursor(nullptr, IDC_ARROW));
    }
  } else if (m_nWaitCursorCount > 0) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : ExecutableModule(); }

HINSTANCE AfxGetResourceHandle() { return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) { g_resourceHandle = hInstResource; }

void AfxPostQuitMessage(int nExitCode) { PostQuitMessage(nExitCode); }

BOOL AfxWinInit(int argc, char** argv) {
  if (QCoreApplication::instance()) return TRUE;
  // The toolkit keeps references to the argument count and vector for its whole life.
  static int s_argc = 0;
  static std::vector<char*> s_argv;
  static char s_defaultName[] = "app";
  for (int i = 0; i < argc; ++i) s_argv.push_back(argv[i]);
  g_arguments.assign(s_argv.begin(), s_argv.end());
  if (s_argv.empty()) s_argv.push_back(s_defaultName);
  s_argc = static_cast<int>(s_argv.size());
  s_argv.push_back(nullptr);
  platform::ui::ChooseToolkitPlatform();
  new QApplication(s_argc, s_argv.data());
  platform::ui::NameToolkitApplication();
  // The toolkit sets the whole locale from the environment; numbers and times stay in "C".
  setlocale(LC_NUMERIC, "C");
  setlocale(LC_TIME, "C");
  // The suite's dialog fonts, drawn with the metric-compatible free face.
  for (const char* name : {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Arial"}) {
    QFont::insertSubstitution(QString::fromLatin1(name), QStringLiteral("Liberation Sans"));
  }
  QApplication::setQuitOnLastWindowClosed(false);
  platform::ui::TakeScreenFromToolkit();
  platform::ui::JoinThreadQueueToToolkit();
  return TRUE;
}

namespace platform::ui {
const std::vector<char*>& ProgramArguments() { return g_arguments; }

void SetProgramArguments(const std::vector<std::string>& arguments) {
  static std::vector<std::string> kept;
  kept = arguments;
  g_arguments.clear();
  for (std::string& argument : kept) g_arguments.push_back(argument.data());
}
}  // namespace platform::ui

int AfxWinMain(int argc, char** argv) {
  if (!AfxWinInit(argc, argv)) return -1;
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  // The arguments as the starter's command line wrote them, for the program's own reading.
  static CString s_commandLine;
  s_commandLine = platform::ArgumentText();
  app->m_lpCmdLine = s_commandLine.GetBuffer();
  int result;
  if (!app->InitApplication() || !app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    result = app->ExitInstance();
  } else {
    result = app->Run();
  }
  // The templates' menus and the shell's DDE service go while the toolkit lives; a program's application
  // object is destroyed only after the toolkit's own objects.
  app->EndShellServices();
  return result;
}
