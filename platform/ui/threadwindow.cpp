// Windows of threads other than the main one, and the note program that shows their dialogs.
//
// The toolkit makes and shows widgets on the main thread only. A window made on another thread therefore
// has no widget: it is hidden, it gets the messages posted and sent to it through its thread's queue, and
// its timers tick there. A dialog of such a thread can still be seen: the thread's note program, started
// with the thread, shows it from its template, title and control texts as an unowned, disabled window in
// the middle of the screen, and removes it when the dialog is destroyed, the thread ends (its end of the
// channel closes) or this process dies (the same). The note takes no input and does not repaint from this
// process: what it shows is what the dialog held when it was shown, plus later changes of its texts.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/base/ipcsocket.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/thread.h"
#include "platform/ui/internal/noteframe.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

// How long a thread waits for its note program to connect when it first shows a note (the program starts
// with the thread, so this is its toolkit's start-up at most).
constexpr int kConnectWaitMs = 10000;
// How long the end of a thread waits for its note program to go.
constexpr DWORD kEndWaitMs = 5000;

struct NoteChannel {
  platform::Process program;
  int listenSocket = -1;
  std::string path;
  int socket = -1;
};

thread_local NoteChannel* t_notes = nullptr;

std::string NoteProgramPath() {
  const std::string library = platform::ModulePath(reinterpret_cast<const void*>(&StartThreadNotes));
  const size_t slash = library.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : library.substr(0, slash);
  return folder + "/../bin/quilmara-note";
}

bool Connected(NoteChannel* notes) {
  if (notes->socket >= 0) return true;
  if (notes->listenSocket < 0) return false;
  for (int waited = 0; waited < kConnectWaitMs; waited += 100) {
    notes->socket = ipc::Accept(notes->listenSocket);
    if (notes->socket >= 0) return true;
    if (notes->program.Wait(0)) return false;  // it ended without connecting
    pollfd p{notes->listenSocket, POLLIN, 0};
    ::poll(&p, 1, 100);
  }
  return false;
}

bool Send(const std::string& frame) {
  NoteChannel* notes = t_notes;
  if (!notes || !Connected(notes)) return false;
  if (ipc::SendFrame(notes->socket, frame)) return true;
  ::close(notes->socket);
  notes->socket = -1;
  return false;
}

uint64_t NoteNumber(HWND hWnd) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hWnd)); }

CString Describe(const WindowRecord* rec) {
  return "\"" + rec->className + "\" window \"" + rec->text + "\"";
}

// The windows a thread made go with it (a thread of CWinThread forgets them itself before its handle is
// signalled; this covers threads made otherwise). The program's objects of them may already be gone, so the
// thread's end does not ask them (nor could the thread take their messages any more).
struct ThreadWindowsGuard {
  ~ThreadWindowsGuard() { ForgetThreadWindows(GetCurrentThreadId()); }
};

}  // namespace

bool MakesHeadlessWindows() { return !platform::IsMainThread(); }

bool MayMakeHeadlessWindow(DWORD style, const WindowRecord* parent) {
  static thread_local ThreadWindowsGuard s_guard;
  (void)s_guard;
  if (style & WS_CHILD) {
    if (IsHeadless(parent) && parent->thread == GetCurrentThreadId()) return true;
    platform::ReportFault("a child window can be made only in a window of the same thread");
    return false;
  }
  if (!(style & WS_VISIBLE)) return true;
  platform::ReportFault("a visible window cannot be made on a thread other than the main one");
  return false;
}

BOOL ShowHeadlessWindow(HWND hWnd, int nCmdShow) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  const BOOL wasVisible = rec->noteShown ? TRUE : FALSE;
  if (nCmdShow == SW_HIDE) {
    if (rec->noteShown) Send(note::RemoveFrame(NoteNumber(hWnd)));
    rec->noteShown = false;
    return wasVisible;
  }
  if (rec->noteShown) return wasVisible;
  if (rec->noteTemplate.empty()) {
    platform::ReportFault(std::string("a window of a thread other than the main one cannot be shown: ") +
                          Describe(rec).GetString());
    return FALSE;
  }
  std::vector<note::ControlText> texts;
  for (HWND child : rec->children) {
    if (const WindowRecord* c = Record(child)) texts.push_back(note::ControlText{c->id, c->text});
  }
  if (!Send(note::ShowFrame(NoteNumber(hWnd), rec->noteTemplate, rec->text, texts))) {
    platform::ReportFault(std::string("the note program cannot show the ") + Describe(rec).GetString());
    return FALSE;
  }
  rec->noteShown = true;
  return wasVisible;
}

void HeadlessTextChanged(HWND hWnd) {
  const WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  if (rec->noteShown) {
    Send(note::TextFrame(NoteNumber(hWnd), 0, rec->text));
  } else if (const WindowRecord* parent = Record(rec->parent); parent && parent->noteShown) {
    Send(note::TextFrame(NoteNumber(rec->parent), rec->id, rec->text));
  }
}

void ForgetHeadlessWindow(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (rec && rec->noteShown) Send(note::RemoveFrame(NoteNumber(hWnd)));
  if (rec) rec->noteShown = false;
}

void StartThreadNotes() {
  if (t_notes || !MakesHeadlessWindows()) return;
  static std::atomic<unsigned> s_number{0};
  auto notes = std::make_unique<NoteChannel>();
  const std::string name = "note.p" + std::to_string(::getpid()) + "." + std::to_string(++s_number);
  notes->listenSocket = ipc::Listen(name, &notes->path);
  if (notes->listenSocket >= 0 &&
      !notes->program.Start(NoteProgramPath().c_str(), std::vector<CString>{CString(notes->path.c_str())})) {
    // Without its program the thread still runs; its notes fail when they are shown (reported then).
    ::close(notes->listenSocket);
    ::unlink(notes->path.c_str());
    notes->listenSocket = -1;
  }
  t_notes = notes.release();
}

void EndThreadNotes() {
  std::unique_ptr<NoteChannel> notes(t_notes);
  t_notes = nullptr;
  if (!notes) return;
  // The program ends when its channel closes (or, when it never connected, finds no endpoint).
  if (notes->socket >= 0) ::close(notes->socket);
  if (notes->listenSocket >= 0) {
    ::close(notes->listenSocket);
    ::unlink(notes->path.c_str());
  }
  if (notes->program.IsValid()) notes->program.Wait(kEndWaitMs);
}

}  // namespace platform::ui
