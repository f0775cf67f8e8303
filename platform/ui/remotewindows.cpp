// Windows of the user's other processes over local endpoints (platform/base/ipcsocket.h).
//
// Each process with top-level windows listens on "win.p<pid>". A request is one connection: the asking
// process connects, sends one frame and, for a request that has an answer, reads one frame back. The
// endpoint's thread reads requests and hands them to the UI thread, which answers on the connection.
#include "platform/ui/remotewindows.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/ipcframe.h"
#include "platform/base/ipcsocket.h"
#include "platform/base/lasterror.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

using Clock = std::chrono::steady_clock;

// How long a sent message or a question waits for the other process.
constexpr auto kAnswerWait = std::chrono::milliseconds(5000);

// Handles of other processes' windows: this bit set, and the index of the (process, handle) pair.
// Windows of this process are addresses of their records, which never have the top bit set.
constexpr uint64_t kRemoteBit = 0x8000000000000000ULL;

enum Frame : uint8_t {
  kList = 1,      // -> count, then handle, text, class name for each top-level window
  kPost = 2,      // handle (0: every top-level window), message, registered name, wParam, lParam
  kSend = 3,      // handle, message, registered name, wParam, lParam -> result
  kCopyData = 4,  // handle, sender's handle, dwData, bytes -> result
  kAnswer = 5,
};

using Writer = ipc::FrameWriter;
using Reader = ipc::FrameParser;

struct Proxy {
  pid_t pid;
  uint64_t handle;
};

std::mutex g_proxyLock;
std::vector<Proxy> g_proxies;
std::map<std::pair<pid_t, uint64_t>, size_t> g_proxyIndex;

HWND ProxyFor(pid_t pid, uint64_t handle) {
  std::lock_guard<std::mutex> guard(g_proxyLock);
  auto [it, added] = g_proxyIndex.emplace(std::make_pair(pid, handle), g_proxies.size());
  if (added) g_proxies.push_back(Proxy{pid, handle});
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(kRemoteBit | it->second));
}

bool ProxyOf(HWND hWnd, Proxy* proxy) {
  const uint64_t value = reinterpret_cast<uintptr_t>(hWnd);
  if (!(value & kRemoteBit)) return false;
  std::lock_guard<std::mutex> guard(g_proxyLock);
  const uint64_t index = value & ~kRemoteBit;
  if (index >= g_proxies.size()) return false;
  *proxy = g_proxies[index];
  return true;
}

std::string EndpointName(pid_t pid) { return "win.p" + std::to_string(pid); }

// Process ids of the other processes that publish windows.
std::vector<pid_t> OtherProcesses() {
  std::vector<pid_t> pids;
  for (const std::string& path : ipc::Endpoints("win.p")) {
    const pid_t pid = static_cast<pid_t>(std::atoi(path.c_str() + path.rfind(".p") + 2));
    if (pid > 0 && pid != ::getpid()) pids.push_back(pid);
  }
  return pids;
}

// Sends one request to a process; with an answer expected, waits for it while this thread's events go on.
bool Ask(pid_t pid, const Writer& request, std::string* answer) {
  std::string folder;
  if (!ipc::EndpointFolder(&folder)) return false;
  const int s = ipc::Connect(folder + "/" + EndpointName(pid));
  if (s < 0) return false;
  bool ok = ipc::SendFrame(s, request.Bytes());
  if (ok && answer) {
    ok = false;
    ipc::FrameReader reader;
    std::vector<std::string> frames;
    const auto deadline = Clock::now() + kAnswerWait;
    bool open = true;
    while (open && frames.empty() && Clock::now() < deadline) {
      pollfd p{s, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0)
        open = reader.Read(s, &frames);
      else if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!frames.empty() && Reader(frames[0]).Type() == kAnswer) {
      *answer = frames[0];
      ok = true;
    }
  }
  ::close(s);
  return ok;
}

struct RemoteWindow {
  HWND handle;
  std::string text;
  std::string className;
};

std::vector<RemoteWindow> ListOf(pid_t pid) {
  std::vector<RemoteWindow> windows;
  std::string answer;
  if (!Ask(pid, Writer(kList), &answer)) return windows;
  Reader r(answer);
  // Each window takes at least its handle and the lengths of its two texts.
  const uint32_t count = r.Count(8 + 4 + 4);
  struct Entry {
    uint64_t handle;
    std::string text, className;
  };
  std::vector<Entry> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    Entry e;
    e.handle = r.U64();
    e.text = r.Str();
    e.className = r.Str();
    entries.push_back(std::move(e));
  }
  // A damaged answer lists nothing rather than windows made up of its parts.
  if (!r.Done()) return windows;
  for (Entry& e : entries)
    windows.push_back(RemoteWindow{ProxyFor(pid, e.handle), std::move(e.text), std::move(e.className)});
  return windows;
}

// The message as it travels: registered ones by name.
std::string MessageName(UINT message) {
  CString name;
  if (message >= 0xC000 && RegisteredMessageName(message, &name)) return std::string(name.GetString());
  return std::string();
}

UINT LocalMessage(uint64_t number, const std::string& name) {
  return name.empty() ? static_cast<UINT>(number) : RegisterWindowMessage(name.c_str());
}

// ---- the endpoint of this process ----

struct Connection {
  std::mutex lock;
  int socket = -1;
  pid_t peer = 0;
  ipc::FrameReader reader;
};

void Answer(const std::shared_ptr<Connection>& conn, const Writer& w) {
  std::lock_guard<std::mutex> guard(conn->lock);
  if (conn->socket >= 0) ipc::SendFrame(conn->socket, w.Bytes());
}

// On the UI thread.
void Serve(const std::shared_ptr<Connection>& conn, const std::string& frame) {
  Reader r(frame);
  switch (r.Type()) {
    case kList: {
      if (!r.Done()) return;
      std::vector<HWND> windows = TopLevelWindows();
      Writer w(kAnswer);
      w.U32(static_cast<uint32_t>(windows.size()));
      for (HWND h : windows) {
        WindowRecord* rec = Record(h);
        w.U64(reinterpret_cast<uintptr_t>(h))
            .Str(rec ? std::string(rec->text.GetString()) : std::string())
            .Str(rec ? std::string(rec->className.GetString()) : std::string());
      }
      Answer(conn, w);
      return;
    }
    case kPost:
    case kSend: {
      const HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.U64()));
      const uint64_t number = r.U64();
      const std::string name = r.Str();
      const WPARAM wParam = static_cast<WPARAM>(r.U64());
      const LPARAM lParam = static_cast<LPARAM>(r.U64());
      if (!r.Done()) return;
      const UINT message = LocalMessage(number, name);
      if (!message) return;
      if (r.Type() == kPost) {
        if (!target) {
          for (HWND h : TopLevelWindows()) PostMessage(h, message, wParam, lParam);
        } else if (Record(target)) {
          PostMessage(target, message, wParam, lParam);
        }
        return;
      }
      const LRESULT result = Record(target) ? SendMessage(target, message, wParam, lParam) : 0;
      Answer(conn, Writer(kAnswer).U64(static_cast<uint64_t>(result)));
      return;
    }
    case kCopyData: {
      const HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.U64()));
      const uint64_t sender = r.U64();
      COPYDATASTRUCT data{};
      data.dwData = static_cast<ULONG_PTR>(r.U64());
      std::string bytes = r.Str();
      if (!r.Done()) return;
      data.cbData = static_cast<DWORD>(bytes.size());
      data.lpData = bytes.empty() ? nullptr : bytes.data();
      const WPARAM from = sender ? reinterpret_cast<WPARAM>(ProxyFor(conn->peer, sender)) : 0;
      const LRESULT result =
          Record(target) ? SendMessage(target, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&data)) : 0;
      Answer(conn, Writer(kAnswer).U64(static_cast<uint64_t>(result)));
      return;
    }
    default:
      return;
  }
}

// Held by the endpoint's thread but while it waits for requests. A fork waits for it (see Start), so that
// the child, which has none of the parent's other threads, inherits no lock the thread held at that moment
// (the allocator's, above all) and then waits for it forever.
std::mutex g_endpointBusy;

// Lives until the process ends (its thread too); the endpoint's file goes when the process ends normally.
class Endpoint {
 public:
  void Start() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    static std::string s_path;
    m_socket = ipc::Listen(EndpointName(::getpid()), &s_path);
    if (m_socket < 0) return;
    std::atexit([] { ::unlink(s_path.c_str()); });
    ::pthread_atfork([] { g_endpointBusy.lock(); }, [] { g_endpointBusy.unlock(); },
                     [] { g_endpointBusy.unlock(); });
    // The thread holds the lock before Start returns: its start is no less a time of allocations.
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    std::thread([this, app, ready = std::move(ready)]() mutable {
      std::unique_lock<std::mutex> busy(g_endpointBusy);
      ready.set_value();
      Loop(app, busy);
    }).detach();
    started.wait();
  }

 private:
  // Runs until the process ends; busy is held but while the thread waits in poll.
  void Loop(QCoreApplication* app, std::unique_lock<std::mutex>& busy) {
    std::vector<std::shared_ptr<Connection>> conns;
    for (;;) {
      std::vector<pollfd> fds{pollfd{m_socket, POLLIN, 0}};
      for (auto& c : conns) fds.push_back(pollfd{c->socket, POLLIN, 0});
      busy.unlock();
      const int ready = ::poll(fds.data(), fds.size(), -1);
      busy.lock();
      if (ready < 0) continue;
      std::vector<std::shared_ptr<Connection>> kept;
      for (size_t i = 0; i < conns.size(); ++i) {
        std::shared_ptr<Connection> conn = conns[i];
        bool open = true;
        if (fds[1 + i].revents) {
          std::vector<std::string> frames;
          open = conn->reader.Read(conn->socket, &frames);
          for (std::string& frame : frames)
            QMetaObject::invokeMethod(
                app, [conn, frame] { Serve(conn, frame); }, Qt::QueuedConnection);
        }
        if (open) {
          kept.push_back(conn);
        } else {
          std::lock_guard<std::mutex> guard(conn->lock);
          ::close(conn->socket);
          conn->socket = -1;
        }
      }
      conns.swap(kept);
      if (fds[0].revents) {
        for (int s; (s = ipc::Accept(m_socket)) >= 0;) {
          auto conn = std::make_shared<Connection>();
          conn->socket = s;
          ucred credentials{};
          socklen_t size = sizeof credentials;
          if (::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) conn->peer = credentials.pid;
          conns.push_back(conn);
        }
      }
    }
  }

  int m_socket = -1;
};

}  // namespace

bool IsRemoteWindow(HWND hWnd) {
  Proxy proxy;
  return hWnd == HWND_BROADCAST || ProxyOf(hWnd, &proxy);
}

void PublishWindows() {
  static std::once_flag once;
  // The endpoint lives as long as the process (its thread serves it to the end), also when it could not
  // start; the pointer keeps it reachable.
  static Endpoint* endpoint = nullptr;
  std::call_once(once, [] {
    endpoint = new Endpoint;
    endpoint->Start();
  });
}

BOOL RemotePostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::string name = MessageName(message);
  if (hWnd == HWND_BROADCAST) {
    for (HWND h : TopLevelWindows()) PostMessage(h, message, wParam, lParam);
    for (pid_t pid : OtherProcesses())
      Ask(pid, Writer(kPost).U64(0).U64(message).Str(name).U64(wParam).U64(static_cast<uint64_t>(lParam)), nullptr);
    return TRUE;
  }
  Proxy proxy;
  if (!ProxyOf(hWnd, &proxy) ||
      !Ask(proxy.pid,
           Writer(kPost).U64(proxy.handle).U64(message).Str(name).U64(wParam).U64(static_cast<uint64_t>(lParam)),
           nullptr)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LRESULT RemoteSendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Proxy proxy;
  if (!ProxyOf(hWnd, &proxy)) return 0;  // HWND_BROADCAST: the system did not send to every window either
  std::string answer;
  bool asked;
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data) return 0;
    const std::string bytes(static_cast<const char*>(data->lpData), data->lpData ? data->cbData : 0);
    // The sender's handle means something to the other process only when it is a window of this one.
    const uint64_t sender = Record(reinterpret_cast<HWND>(wParam)) ? wParam : 0;
    asked = Ask(proxy.pid, Writer(kCopyData).U64(proxy.handle).U64(sender).U64(data->dwData).Str(bytes), &answer);
  } else {
    asked = Ask(proxy.pid,
                Writer(kSend)
                    .U64(proxy.handle)
                    .U64(message)
                    .Str(MessageName(message))
                    .U64(wParam)
                    .U64(static_cast<uint64_t>(lParam)),
                &answer);
  }
  if (!asked) return 0;
  Reader r(answer);
  const uint64_t result = r.U64();
  return r.Done() ? static_cast<LRESULT>(result) : 0;
}

BOOL RemoteIsWindow(HWND hWnd) {
  Proxy proxy;
  if (!ProxyOf(hWnd, &proxy)) return FALSE;
  for (const RemoteWindow& w : ListOf(proxy.pid))
    if (w.handle == hWnd) return TRUE;
  return FALSE;
}

int RemoteGetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount) {
  Proxy proxy;
  std::string text;
  if (ProxyOf(hWnd, &proxy)) {
    for (const RemoteWindow& w : ListOf(proxy.pid))
      if (w.handle == hWnd) text = w.text;
  }
  if (!lpString) return static_cast<int>(text.size());
  if (nMaxCount <= 0) return 0;
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(nMaxCount - 1));
  std::memcpy(lpString, text.data(), n);
  lpString[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace platform::ui

using namespace platform::ui;

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  for (HWND h : TopLevelWindows())
    if (!lpEnumFunc(h, lParam)) return TRUE;
  for (pid_t pid : OtherProcesses())
    for (const RemoteWindow& w : ListOf(pid))
      if (!lpEnumFunc(w.handle, lParam)) return TRUE;
  return TRUE;
}

HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName) {
  auto matches = [&](const std::string& className, const std::string& text) {
    return (!lpClassName || platform::CompareNoCase1252(className, lpClassName) == 0) &&
           (!lpWindowName || platform::CompareNoCase1252(text, lpWindowName) == 0);
  };
  for (HWND h : TopLevelWindows()) {
    WindowRecord* rec = Record(h);
    if (rec && matches(rec->className.GetString(), rec->text.GetString())) return h;
  }
  for (pid_t pid : OtherProcesses())
    for (const RemoteWindow& w : ListOf(pid))
      if (matches(w.className, w.text)) return w.handle;
  return nullptr;
}

LONG BroadcastSystemMessage(DWORD dwFlags, LPDWORD lpdwRecipients, UINT uiMessage, WPARAM wParam, LPARAM lParam) {
  if (lpdwRecipients && *lpdwRecipients != BSM_ALLCOMPONENTS && !(*lpdwRecipients & BSM_APPLICATIONS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const std::string name = MessageName(uiMessage);
  if (!(dwFlags & BSF_IGNORECURRENTTASK))
    for (HWND h : TopLevelWindows()) PostMessage(h, uiMessage, wParam, lParam);
  for (pid_t pid : OtherProcesses())
    Ask(pid, Writer(kPost).U64(0).U64(uiMessage).Str(name).U64(wParam).U64(static_cast<uint64_t>(lParam)), nullptr);
  return 1;
}
