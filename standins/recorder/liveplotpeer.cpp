// The recorder beside the trend program ("liveplot", recorder.cpp): the service "Korvanta Observer" on the
// topic "LivePlotting", the trend program started or waited for, the connection to its service "Live
// Plotting" on the topic "Korvanta Observer", and the script's lines run one after another on the window's
// timer, while the service and the window are served.
#include "liveplotpeer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "liveplotscript.h"
#include "platform/base/dde.h"
#include "platform/base/encoding.h"
#include "platform/base/identity.h"
#include "platform/base/privateprofile.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/winprocess.h"
#include "platform/ui/app.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"
#include "session.h"
#include "workbench/framework/ddeexec.h"

namespace recorderstandin {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr char kOwnService[] = "Korvanta Observer";
constexpr char kOwnTopic[] = "LivePlotting";
constexpr char kTrendService[] = "Live Plotting";
constexpr char kTrendTopic[] = "Korvanta Observer";
constexpr char kTrendProgram[] = "LivePlot.exe";
constexpr char kTrendTitle[] = "LivePlot";
constexpr char kPasswordVariable[] = "QUILMARA_LIVEPLOT_PASSWORD";
// The trend program's message of its parent process (wParam the process id).
constexpr UINT kParentProcess = WM_USER + 202;
// The step timer, and how long the trend program is waited for and the whole script may take.
constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kStepMilliseconds = 20;
constexpr ULONGLONG kTrendWait = 30000;
constexpr ULONGLONG kLifetime = 180000;
// Execute data the service accepts (the terminating zero counted).
constexpr DWORD kMostExecuteBytes = 4096;

class Peer;
// The DDE callback is a plain function without an object, so it finds the running peer here.
// DriveLivePlot sets it around Run; while it is null, the callback answers null.
Peer* g_peer = nullptr;

// One run of a script, driven by messages on one thread. Run sets up window, service and timer,
// then pumps messages; ticks go through Step to StepOnce, which connects first and then runs lines
// until one has to wait. DDE calls arrive between ticks, or inside a DDE call that is waiting,
// through Callback. Finish ends the run from whichever place notices the end.
class Peer {
 public:
  // The window's log function captures this, so the peer must stay where it was built.
  Peer(LivePlotScript script, const std::string& logPath) : m_script(std::move(script)), m_window([this](const std::string& line) {
    Log(line);
  }) {
    // Appending keeps the lines of earlier runs. An open that fails is noticed only in Run, where
    // m_logToFile tells it apart from a run without a log file.
    if (!logPath.empty()) m_log.open(logPath, std::ios::app | std::ios::binary);
    m_logToFile = !logPath.empty();
  }

  int Run() {
    if (m_logToFile && !m_log) {
      std::fprintf(stderr, "cannot write the log\n");
      return kFailed;
    }
    if (!m_window.CreateMainWindow()) {
      Log("failed: no window");
      return kFailed;
    }
    if (!KvtDdeInitialize(m_instance, Callback, kOwnService)) {
      Log("failed: the service \"Korvanta Observer\" could not be registered");
      m_window.DestroyWindow();
      return kFailed;
    }
    // Taken before the program is started, so its start counts towards both kTrendWait and
    // kLifetime.
    m_begin = GetTickCount64();
    // After a failed start Finish has already set the status and destroyed the window, so the
    // message loop is skipped and only the cleanup below runs.
    if (m_script.start && !StartTrendProgram()) {
      Finish(kFailed);
    } else {
      m_window.SetTick([this](UINT_PTR) { Step(); });
      m_window.SetTimer(kStepTimer, kStepMilliseconds, nullptr);
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    }
    KvtDdeClose(m_instance, m_conversation);
    m_instance = 0;
    // Closing the handle does not end the trend program; one that the script started may run on
    // after "end".
    if (m_process) {
      CloseHandle(m_process);
      m_process = nullptr;
    }
    return m_status;
  }

  void Log(const std::string& line) {
    if (m_logToFile) {
      // Flushed at each line, so that a reader following the file sees a step as soon as it is
      // logged.
      m_log << line << '\n' << std::flush;
    } else {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }

  // The meaning of the result depends on the type: nonzero accepts a connection, DDE_FACK
  // acknowledges an execute, and null refuses either.
  HDDEDATA Serve(UINT type, HSZ topic, HDDEDATA data) {
    switch (type) {
      case XTYP_CONNECT: {
        char name[256] = {};
        DdeQueryString(m_instance, topic, name, sizeof name, CP_WINANSI);
        // Only the topic is compared, and its case counts.
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(std::string(name) == kOwnTopic));
      }
      case XTYP_CONNECT_CONFIRM:
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(TRUE));
      case XTYP_EXECUTE: {
        DWORD size = 0;
        const LPBYTE bytes = data ? DdeAccessData(data, &size) : nullptr;
        if (!bytes) return nullptr;
        const bool taken = size < kMostExecuteBytes;
        if (taken) {
          // The text up to its terminating zero, within the data.
          DWORD length = 0;
          while (length < size && bytes[length] != 0) ++length;
          Log("execute " + Escaped(bytes, length));
        } else {
          Log("execute refused: " + std::to_string(size) + " bytes");
        }
        // Pairs the DdeAccessData above on both paths. The bytes may not be read after it, which
        // is why the text is logged first.
        DdeUnaccessData(data);
        return taken ? reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK)) : nullptr;
      }
      default:
        return nullptr;
    }
  }

  // The conversation with the trend program ended (it disconnected or ended). A trend program that the
  // stand-in did not start is gone with it: nothing is left to drive. A started one is waited for, to log
  // its end.
  void Disconnected(HCONV conversation) {
    // The callback also serves clients of the own service, whose disconnects must not end the run.
    if (!conversation || conversation != m_conversation) return;
    // Later "send" lines then log "no conversation". m_connected stays true, so StepOnce does not
    // connect again.
    m_conversation = nullptr;
    Log("disconnected");
    if (!m_process) Finish(0);
  }

 private:
  static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV conversation, HSZ topic, HSZ, HDDEDATA data, ULONG_PTR,
                                    ULONG_PTR) {
    if (!g_peer) return nullptr;
    if (type == XTYP_DISCONNECT) {
      g_peer->Disconnected(conversation);
      return nullptr;
    }
    return g_peer->Serve(type, topic, data);
  }

  // "LivePlot.exe" of the program folder with the script's command line; the password only in the
  // environment block.
  bool StartTrendProgram() {
    // Returns false only when the process could not be created; the caller then finishes with
    // kFailed.
    CString line = CString(KvtGetModuleDir()) + kTrendProgram;
    if (!m_script.commandLine.empty()) line += CString(" ") + m_script.commandLine.c_str();
    std::vector<char> block;
    if (m_script.withPassword) {
      const std::string entry = std::string(kPasswordVariable) + "=" + m_script.password;
      block.assign(entry.begin(), entry.end());
      // The first zero ends the entry, the second the whole block.
      block.push_back('\0');
      block.push_back('\0');
    }
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcess(nullptr, line.GetBuffer(), nullptr, nullptr, FALSE, 0,
                                       block.empty() ? nullptr : block.data(), nullptr, &startup, &info);
    line.ReleaseBuffer();
    // Matters only after a failed start; taken here before the calls made for logging can replace
    // it.
    const DWORD error = GetLastError();
    // Writing through volatile keeps the compiler from dropping these stores, although the values
    // are not read again.
    for (volatile char& c : block) c = 0;
    for (volatile char& c : m_script.password) c = 0;
    m_script.password.clear();
    if (!started) {
      Log("failed: LivePlot could not be started (" + std::to_string(error) + ")");
      return false;
    }
    // The process handle is kept instead: StepOnce polls it for readiness and for the end, and Run
    // closes it.
    CloseHandle(info.hThread);
    m_process = info.hProcess;
    Log("start " + std::to_string(info.dwProcessId));
    return true;
  }

  // The trend program's main window among the user's windows ("LivePlot", or "LivePlot - " and a document).
  static HWND TrendWindow() {
    // A lambda passed as a plain function pointer cannot capture, so the result travels through
    // lParam.
    struct Search {
      HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM lParam) -> BOOL {
          char title[256] = {};
          ::GetWindowText(window, title, sizeof title);
          const std::string text = title;
          // Searching backwards from position 0 is a test for the prefix: "LivePlot - a" matches,
          // "LivePlotter" does not. TRUE goes on to the next window, FALSE stops at the first
          // match.
          if (text != kTrendTitle && text.rfind(std::string(kTrendTitle) + " - ", 0) != 0) return TRUE;
          reinterpret_cast<Search*>(lParam)->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // Callable from a tick, from the callback or before the loop. m_finished is set before the
  // window goes, so a Step that still arrives returns at once.
  void Finish(int status) {
    m_status = status;
    m_finished = true;
    if (::IsWindow(m_window.GetSafeHwnd())) {
      m_window.KillTimer(kStepTimer);
      m_window.DestroyWindow();
    }
  }

  // The started trend program ended: nothing is left to drive.
  bool TrendProgramEnded() {
    // A timeout of 0 only polls. Without a started program there is no handle, and the answer
    // stays false.
    if (!m_process || WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    Log("ended " + std::to_string(code));
    return true;
  }

  void Step() {
    // A DDE call that waits for its answer can dispatch messages, this timer's among them. Without
    // m_busy a nested tick would run the next line before the current one is done.
    if (m_busy || m_finished) return;
    m_busy = true;
    StepOnce();
    m_busy = false;
  }

  void StepOnce() {
    const ULONGLONG now = GetTickCount64();
    if (TrendProgramEnded()) {
      // An end after the connection counts as success even when lines are left; before it, the
      // script never reached the program.
      Finish(m_connected ? 0 : kFailed);
      return;
    }
    // Waits count too: two lines "wait 100000" would need 200,000 ms, so the run fails during the
    // second, just after 180,000 ms.
    if (now - m_begin > kLifetime) {
      Log("failed: the script took too long");
      Finish(kFailed);
      return;
    }
    if (!m_connected) {
      // A started program first becomes ready for input: its start has run by then.
      if (m_process && WaitForInputIdle(m_process, 0) != 0) {
        // Not ready yet: the next tick asks again, until the time is up.
        if (now - m_begin > kTrendWait) {
          Log("failed: LivePlot did not become ready");
          Finish(kFailed);
        }
        return;
      }
      m_conversation = KvtDdeConnect(m_instance, nullptr, kTrendService, kTrendTopic, FALSE, 0);
      if (!m_conversation) {
        // Both waits share one limit measured from m_begin: a program ready after 25 s has 5 s
        // left to accept the connection. A program the script did not start is waited for in the
        // same way.
        if (now - m_begin > kTrendWait) {
          Log("failed: no connection to \"Live Plotting\"");
          Finish(kFailed);
        }
        return;
      }
      m_connected = true;
      Log("connected");
    }
    if (m_waitUntil) {
      if (now < m_waitUntil) return;
      m_waitUntil = 0;
    }
    // With the error code a failing lookup does not throw but counts as a file not there yet. An
    // "await" has no limit of its own; kLifetime ends it.
    if (!m_awaited.empty()) {
      std::error_code missing;
      if (!std::filesystem::exists(m_awaited, missing)) return;
      m_awaited.clear();
    }
    // Asked again after every line, since a line can set a wait and a disconnect during a "send"
    // can finish the run.
    const auto waiting = [this] { return m_waitUntil != 0 || !m_awaited.empty() || m_finished; };
    while (m_next < m_script.lines.size() && !waiting()) RunLine(m_script.lines[m_next++]);
    // Ends a script without "end". When the last line is a wait, this is reached only once the
    // wait is over.
    if (m_next >= m_script.lines.size() && !waiting()) Finish(0);
  }

  void RunLine(const ScriptLine& line) {
    switch (line.kind) {
      case ScriptLine::kSend: {
        const std::string text = Escaped(reinterpret_cast<const BYTE*>(line.text.data()), static_cast<DWORD>(line.text.size()));
        // The conversation can be gone while a started program still runs. Neither this nor a
        // refused command stops the script; the log shows it.
        if (!m_conversation) {
          Log("send " + text + ": no conversation");
          break;
        }
        const BOOL taken = KvtDdeCommand(m_instance, m_conversation, line.text.c_str(), FALSE);
        Log("send " + text + (taken ? ": acknowledged" : ": refused"));
        break;
      }
      case ScriptLine::kParent: {
        const HWND window = TrendWindow();
        const DWORD id = GetCurrentProcessId();
        if (window && ::PostMessage(window, kParentProcess, id, 0))
          Log("parent " + std::to_string(id));
        else
          Log("parent: no LivePlot window");
        break;
      }
      case ScriptLine::kWait:
        // Even "wait 0" ends the current tick, because the deadline is nonzero; the next line runs
        // on a later tick.
        m_waitUntil = GetTickCount64() + line.milliseconds;
        Log("wait " + std::to_string(line.milliseconds));
        break;
      case ScriptLine::kAwait:
        m_awaited = line.text;
        Log("await " + line.text);
        break;
      case ScriptLine::kAlarms: {
        // The trend program's profile in the user folder.
        const CString profile = CString(KvtGetUserPath()) + "LivePlot.ini";
        // The profile is written before the broadcast, so a receiver that reads it on the message
        // finds the new values. If the states cannot be written, the names are not tried.
        const bool written = WritePrivateProfileString("Graph Alarms", "States", line.text.c_str(), profile) &&
                             WritePrivateProfileString("Graph Alarms", "Names", line.names.c_str(), profile);
        DWORD recipients = BSM_APPLICATIONS;
        // Posted, so the script does not wait for the receivers, and it goes out even when writing
        // failed.
        BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK, &recipients,
                               RegisterWindowMessage("ALARMCHANGED_TOLIVE"), 0, 0);
        Log("alarms " + platform::Cp1252ToUtf8(line.text) + " " + platform::Cp1252ToUtf8(line.names) +
            (written ? "" : ": the profile could not be written"));
        break;
      }
      case ScriptLine::kEnd:
        Log("end");
        Finish(0);
        break;
    }
  }

  LivePlotScript m_script;
  RecorderWindow m_window;
  std::ofstream m_log;
  bool m_logToFile = false;
  DWORD m_instance = 0;
  HCONV m_conversation = nullptr;
  // Null unless the script started the program; this decides whether a disconnect ends the run.
  HANDLE m_process = nullptr;
  bool m_connected = false;
  bool m_busy = false;
  bool m_finished = false;
  // Advanced before the line runs, so the run resumes behind a wait.
  size_t m_next = 0;
  ULONGLONG m_begin = 0;
  ULONGLONG m_waitUntil = 0;
  std::string m_awaited;  // the file an "await" line waits for
  int m_status = 0;
};

}  // namespace

int DriveLivePlot(int argc, char** argv, const std::string& scriptPath, const std::string& logPath) {
  std::ifstream in(platform::Cp1252ToUtf8(scriptPath), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", platform::Cp1252ToUtf8(scriptPath).c_str());
    return kUsage;
  }
  std::string bytes;
  // One byte more than allowed: a longer script arrives as 65,537 bytes, which ReadLivePlotScript
  // refuses instead of running a cut text.
  bytes.resize(kMostScriptBytes + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  LivePlotScript script;
  std::string error;
  if (!ReadLivePlotScript(bytes, &script, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kUsage;
  }
  // The script's bytes can hold the password.
  for (volatile char& c : bytes) c = 0;
  AfxWinInit(argc, argv);
  Peer peer(std::move(script), platform::Cp1252ToUtf8(logPath));
  // Set before Run, because callbacks can come as soon as the service is registered, and reset
  // before the peer is destroyed.
  g_peer = &peer;
  const int status = peer.Run();
  g_peer = nullptr;
  return status;
}

}  // namespace recorderstandin
