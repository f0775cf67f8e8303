// The test's side of the UI test driver for a program of its own (programdriver.h).
#include "platform/ui/programdriver.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/base/ipcframe.h"
#include "platform/base/ipcsocket.h"
#include "platform/base/module.h"
#include "platform/ui/internal/driverframes.h"

namespace uitest {

namespace {

using platform::ipc::FrameParser;
using platform::ipc::FrameWriter;
namespace driver = platform::ui::driver;
using Clock = std::chrono::steady_clock;

// The longest wait for the answer to one request, counted from when it has been sent.
constexpr auto kAnswerWait = std::chrono::milliseconds(10000);

// Reads left, top, right and bottom in that order. The frame carries unsigned numbers and the cast
// brings back the sign: 0xFFFFFFF6 is -10, as for a window partly off the screen. Callers check
// the parser afterwards.
CRect ReadRect(FrameParser& r) {
  CRect rect;
  rect.left = static_cast<int32_t>(r.U32());
  rect.top = static_cast<int32_t>(r.U32());
  rect.right = static_cast<int32_t>(r.U32());
  rect.bottom = static_cast<int32_t>(r.U32());
  return rect;
}

// Lets this process's own events go on while the test waits for the program (a test may have windows too).
void Breathe() {
  // Qt events may be processed only on the application's own thread; a test running elsewhere, or
  // without an application, just sleeps.
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
    // Returns as soon as no event is waiting, so unlike the sleep below it may take no time at
    // all.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// Gives the variables to start the program with; the preloaded agent then answers this driver's
// requests from inside it.
std::vector<std::string> ProgramDriver::Environment() {
  // The agent lies beside the platform's library, in the build's lib/.
  std::string agent = platform::ModulePath(reinterpret_cast<const void*>(&ProgramDriver::Environment));
  // Keeps everything up to the last slash: "/b/lib/x.so" leaves "/b/lib/". Without a slash rfind
  // gives npos, and adding 1 wraps to 0, leaving the bare library name.
  agent = agent.substr(0, agent.rfind('/') + 1) + "libplatform_ui_driveragent.so";
  std::vector<std::string> environment{"LD_PRELOAD=" + agent};
  // A program built with the address sanitizer wants its run-time first among the libraries; the agent
  // comes before it here, and is built with the sanitizer as well.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // Options already set are kept and the new one is joined with a colon: "detect_leaks=0" becomes
  // "detect_leaks=0:verify_asan_link_order=0".
  environment.push_back("ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0");
  return environment;
}

// Sends one request over a connection of its own and waits for the reply. False covers a program
// that cannot be reached, a failed send, a timeout and a reply of another type; answer is then
// left as it was.
bool ProgramDriver::Ask(const std::string& request, std::string* answer) {
  std::string folder;
  if (!platform::ipc::EndpointFolder(&folder)) return false;
  // The endpoint's name comes from the process id, so several programs can be driven side by side.
  // A failed connection is not tried again here; AwaitWindows does so by asking repeatedly.
  const int s = platform::ipc::Connect(folder + "/" + driver::EndpointName(m_pid));
  if (s < 0) return false;
  bool ok = platform::ipc::SendFrame(s, request);
  if (ok) {
    ok = false;
    platform::ipc::FrameReader reader;
    std::vector<std::string> frames;
    const auto deadline = Clock::now() + kAnswerWait;
    bool open = true;
    // Ends with the first whole frame, a closed connection or the deadline. The reader outlives
    // the rounds, so a frame may arrive in pieces.
    while (open && frames.empty() && Clock::now() < deadline) {
      pollfd p{s, POLLIN, 0};
      // Waits in slices of 10 ms, so that Breathe gets its turn while the program is busy.
      if (::poll(&p, 1, 10) > 0) {
        open = reader.Read(s, &frames);
      } else {
        Breathe();
      }
    }
    // Looks at the frames rather than at open, so an answer still counts if the program closed the
    // connection right after it.
    if (!frames.empty() && FrameParser(frames[0]).Type() == driver::kAnswer) {
      *answer = frames[0];
      ok = true;
    }
  }
  ::close(s);
  return ok;
}

// An empty list may mean that there are no windows or that the request failed. The fields must be
// read in exactly the order in which the agent writes them.
std::vector<ProgramDriver::Window> ProgramDriver::Windows() {
  std::vector<Window> windows;
  std::string answer;
  if (!Ask(FrameWriter(driver::kWindows).Bytes(), &answer)) return windows;
  FrameParser r(answer);
  // Each window takes at least its two handles, three texts' lengths and seven numbers.
  const uint32_t count = r.Count(8 * 2 + 4 * 3 + 4 * 8);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    Window w;
    w.handle = r.U64();
    w.parent = r.U64();
    w.id = r.U32();
    w.className = r.Str();
    w.text = r.Str();
    w.templateId = r.U32();
    w.message = r.Str();
    const uint32_t flags = r.U32();
    // Bit 0 is visible and bit 1 enabled, so 3 means both.
    w.visible = flags & 1;
    w.enabled = flags & 2;
    w.checked = static_cast<int>(r.U32());
    w.rect = ReadRect(r);
    windows.push_back(std::move(w));
  }
  if (!r.Done()) windows.clear();  // a damaged answer lists nothing
  return windows;
}

// Asks for the windows again and again until done accepts them. The test comes before the deadline
// check, so done runs at least once even with a timeout of 0. It must cope with an empty list,
// which it gets while the program is not yet answering. One slow request can carry the wait past
// timeoutMs.
bool ProgramDriver::AwaitWindows(const std::function<bool(const std::vector<Window>&)>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done(Windows())) return true;
    if (Clock::now() >= deadline) return false;
    // Spaces the requests, by about 50 ms where Breathe sleeps, so that the program is not
    // flooded.
    for (int i = 0; i < 5; ++i) Breathe();
  }
}

// Takes the first match in the order of the list. found may be null, and is not touched when the
// time runs out.
bool ProgramDriver::Await(const std::function<bool(const Window&)>& match, Window* found, int timeoutMs) {
  return AwaitWindows(
      [&](const std::vector<Window>& windows) {
        for (const Window& w : windows) {
          if (!match(w)) continue;
          if (found) *found = w;
          return true;
        }
        return false;
      },
      timeoutMs);
}

// True means that the agent answered, since the answer's content is not read. Coordinates travel
// as unsigned numbers, which keeps the bits of negative ones.
bool ProgramDriver::Click(uint64_t window, POINT point, UINT button) {
  std::string answer;
  return Ask(FrameWriter(driver::kClick)
                 .U64(window)
                 .U32(static_cast<uint32_t>(point.x))
                 .U32(static_cast<uint32_t>(point.y))
                 .U32(button)
                 .Bytes(),
             &answer);
}

bool ProgramDriver::MouseMove(uint64_t window, POINT point) {
  std::string answer;
  return Ask(FrameWriter(driver::kMove).U64(window).U32(static_cast<uint32_t>(point.x)).U32(static_cast<uint32_t>(point.y)).Bytes(),
             &answer);
}

bool ProgramDriver::Drag(uint64_t window, POINT from, POINT to, UINT button) {
  std::string answer;
  return Ask(FrameWriter(driver::kDrag)
                 .U64(window)
                 .U32(static_cast<uint32_t>(from.x))
                 .U32(static_cast<uint32_t>(from.y))
                 .U32(static_cast<uint32_t>(to.x))
                 .U32(static_cast<uint32_t>(to.y))
                 .U32(button)
                 .Bytes(),
             &answer);
}

// Works from the size in the given listing: 80 by 25 gives the point (40, 12), counted from the
// window's own corner. List the windows again first if the window may have changed its size.
bool ProgramDriver::ClickCenter(const Window& window) {
  return Click(window.handle, POINT{window.rect.Width() / 2, window.rect.Height() / 2});
}

bool ProgramDriver::Press(uint64_t button) {
  std::string answer;
  return Ask(FrameWriter(driver::kPress).U64(button).Bytes(), &answer);
}

bool ProgramDriver::TypeKey(uint64_t window, UINT vk, LPCSTR text, UINT keys) {
  std::string answer;
  // A null text is sent as an empty one, since the frame needs the field in any case.
  return Ask(FrameWriter(driver::kKey).U64(window).U32(vk).Str(text ? text : "").U32(keys).Bytes(), &answer);
}

bool ProgramDriver::Command(uint64_t window, UINT id) {
  std::string answer;
  return Ask(FrameWriter(driver::kCommand).U64(window).U32(id).Bytes(), &answer);
}

// An empty rectangle stands for a failed request or a damaged answer.
CRect ProgramDriver::ItemRect(uint64_t list, int index) {
  std::string answer;
  if (!Ask(FrameWriter(driver::kItemRect).U64(list).U32(static_cast<uint32_t>(index)).Bytes(), &answer)) {
    return CRect();
  }
  FrameParser r(answer);
  const CRect rect = ReadRect(r);
  return r.Done() ? rect : CRect();
}

std::vector<std::string> ProgramDriver::Items(uint64_t list) {
  std::vector<std::string> items;
  std::string answer;
  if (!Ask(FrameWriter(driver::kItems).U64(list).Bytes(), &answer)) return items;
  FrameParser r(answer);
  const uint32_t count = r.U32();
  // A count larger than the answer holds stops at the first failed read, and the check below then
  // drops the whole list rather than return part of it.
  for (uint32_t i = 0; i < count && r.Ok(); ++i) items.push_back(r.Str());
  if (!r.Done()) items.clear();
  return items;
}

ProgramDriver::ToolButton ProgramDriver::Button(uint64_t toolBar, UINT id) {
  std::string answer;
  ToolButton button;
  if (!Ask(FrameWriter(driver::kButton).U64(toolBar).U32(id).Bytes(), &answer)) return button;
  FrameParser r(answer);
  const CRect rect = ReadRect(r);
  const uint32_t flags = r.U32();
  // The values are held in locals up to here, so a damaged answer returns an untouched ToolButton
  // and not a half-filled one.
  if (!r.Done()) return button;
  button.rect = rect;
  button.enabled = (flags & 1) != 0;
  button.checked = (flags & 2) != 0;
  return button;
}

std::vector<ProgramDriver::MenuItem> ProgramDriver::MenuItems(uint64_t window, const std::vector<std::string>& path) {
  std::vector<MenuItem> items;
  FrameWriter request(driver::kMenu);
  // The number of texts goes ahead of them, so that the receiver knows where the path ends; an
  // empty path sends 0.
  request.U64(window).U32(static_cast<uint32_t>(path.size()));
  for (const std::string& text : path) request.Str(text);
  std::string answer;
  if (!Ask(request.Bytes(), &answer)) return items;
  FrameParser r(answer);
  const uint32_t count = r.U32();
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    MenuItem item;
    item.id = r.U32();
    item.state = r.U32();
    item.text = r.Str();
    items.push_back(std::move(item));
  }
  if (!r.Done()) items.clear();
  return items;
}

// Returns the window's pixels row by row, or an unfilled picture on failure.
WindowPicture ProgramDriver::Grab(uint64_t window) {
  WindowPicture picture;
  std::string answer;
  if (!Ask(FrameWriter(driver::kGrab).U64(window).Bytes(), &answer)) return picture;
  FrameParser r(answer);
  const uint32_t width = r.U32();
  const uint32_t height = r.U32();
  const std::string pixels = r.Str();
  // Checked before anything is allocated or indexed: a picture of 2 by 3 must bring exactly 24
  // bytes. The cast makes the product 64 bits wide, where two 32-bit factors could wrap around.
  if (!r.Done() || pixels.size() != static_cast<size_t>(width) * height * 4) return picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    COLORREF c = 0;
    // The lowest byte comes first: 10, 20, 30, 00 in hexadecimal give 0x00302010. Going through
    // unsigned char keeps bytes from 0x80 up from spreading their sign into the higher ones.
    for (int b = 0; b < 4; ++b) c |= static_cast<COLORREF>(static_cast<unsigned char>(pixels[i * 4 + b])) << (8 * b);
    picture.pixels[i] = c;
  }
  return picture;
}

std::vector<BarPlace> ProgramDriver::BarLayout(uint64_t frame) {
  std::vector<BarPlace> bars;
  std::string answer;
  if (!Ask(FrameWriter(driver::kBarLayout).U64(frame).Bytes(), &answer)) return bars;
  FrameParser r(answer);
  // An entry takes 36 bytes: the id, four edges and the dock bar as 32-bit numbers, a 64-bit
  // handle and the visible flag.
  const uint32_t count = r.Count(4 * 6 + 8 + 4);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    BarPlace bar{};
    bar.id = r.U32();
    bar.rect = ReadRect(r);
    bar.dockBar = r.U32();
    // The floating frame is the program's window: its number says only whether there is one.
    bar.floatingFrame = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.U64()));
    bar.visible = r.U32() != 0;
    bars.push_back(bar);
  }
  if (!r.Done()) bars.clear();
  return bars;
}

std::vector<std::string> ProgramDriver::StatusPaneTexts(uint64_t statusBar) {
  std::vector<std::string> texts;
  std::string answer;
  if (!Ask(FrameWriter(driver::kStatus).U64(statusBar).Bytes(), &answer)) return texts;
  FrameParser r(answer);
  // Even an empty text takes the 4 bytes of its length.
  const uint32_t count = r.Count(4);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) texts.push_back(r.Str());
  if (!r.Done()) texts.clear();
  return texts;
}

}  // namespace uitest
