/*
 * Shows video frames in a child window of an owner, or in a top-level window made when a caption
 * or extended style is set without one. Frame copies the picture into the pane and posts a
 * message; the window's thread then shows, invalidates and paints. m_mutex guards the settings and
 * the pane pointer, the pane's own m_frameMutex the copied pixels. Where both are needed, m_mutex
 * is taken first. Windows are created and destroyed with m_mutex released, and the pane pointer is
 * published or cleared under it.
 */
#include "platform/media/internal/videooutput.h"

#include <cstring>

#include "platform/base/encoding.h"
#include "platform/ui/dc.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"

namespace platform::media {
namespace {

// Asks the pane to repaint from the streaming thread.
constexpr UINT kNewFrameMessage = WM_APP + 0x3A1;

// Made on first use and shared by every VideoOutput in the process, as is the callback it guards.
std::mutex& CallbackMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<void(const VideoFrame&)>& ImageCallback() {
  static std::function<void(const VideoFrame&)> callback;
  return callback;
}

}  // namespace

void SetImageCallback(std::function<void(const VideoFrame&)> callback) {
  std::lock_guard<std::mutex> lock(CallbackMutex());
  ImageCallback() = std::move(callback);
}

// The child window that shows the frames. Input messages go on to the drain with their parameters.
class VideoOutput::Pane : public CWnd {
 public:
  explicit Pane(VideoOutput* owner) : m_output(owner) {}

  // Runs with the output's m_mutex held. Rows are packed to width * 4 bytes whatever the source
  // stride, because the bitmap header in Paint describes rows without padding.
  void Keep(const VideoFrame& frame, bool letterBox) {
    std::lock_guard<std::mutex> lock(m_frameMutex);
    m_letterBox = letterBox;
    m_width = frame.width;
    m_height = frame.height;
    m_bits.resize(static_cast<size_t>(frame.width) * 4 * static_cast<size_t>(frame.height));
    for (LONG row = 0; row < frame.height; ++row)
      std::memcpy(m_bits.data() + static_cast<size_t>(row) * frame.width * 4, frame.bits + static_cast<size_t>(row) * frame.stride,
                  static_cast<size_t>(frame.width) * 4);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kNewFrameMessage) {
      if (wParam) ShowWindow(SW_SHOW);  // the first frame of an auto-shown window
      // No background erase is needed, since Paint covers the whole client area itself.
      Invalidate(FALSE);
      return 0;
    }
    if (message == WM_PAINT) {
      Paint();
      return 0;
    }
    if ((message >= WM_MOUSEMOVE && message <= 0x020E) || (message >= WM_KEYDOWN && message <= 0x0109)) {
      OAHWND drain;
      {
        // The lock covers only the copy of the handle. The message is posted, so this thread does
        // not wait for the drain's window, and the base class still handles it below.
        std::lock_guard<std::mutex> lock(m_output->m_mutex);
        drain = m_output->m_drain;
      }
      if (drain) ::PostMessage(reinterpret_cast<HWND>(drain), message, wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  void Paint() {
    // Constructed even when there is no frame yet: it validates the update region, without which
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Held until the drawing is done, because StretchDIBits reads m_bits directly and Keep may
    // resize it meanwhile.
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (m_bits.empty()) {
      dc.FillSolidRect(&client, RGB(0, 0, 0));
      return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;  // rows top first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    CRect target = client;
    // Without letter-boxing the target stays the whole client area and the picture is stretched.
    // The size checks also keep the divisions below from dividing by zero.
    if (m_letterBox && m_width > 0 && m_height > 0) {
      // The largest rectangle of the picture's proportions, centred; black around it.
      const LONGLONG width = client.Width(), height = client.Height();
      // Compares the proportions by cross-multiplying in 64 bits. A 40 x 30 picture in a 100 x 100
      // window gives 3000 against 4000, so the width is filled, the height becomes 75 and the top
      // 12.
      if (width * m_height > height * m_width) {
        const LONG fitted = static_cast<LONG>(height * m_width / m_height);
        target.left = client.left + static_cast<LONG>((width - fitted) / 2);
        target.right = target.left + fitted;
      } else {
        const LONG fitted = static_cast<LONG>(width * m_height / m_width);
        target.top = client.top + static_cast<LONG>((height - fitted) / 2);
        target.bottom = target.top + fitted;
      }
      dc.FillSolidRect(&client, RGB(0, 0, 0));
    }
    dc.StretchDIBits(target.left, target.top, target.Width(), target.Height(), 0, 0, m_width, m_height, m_bits.data(),
                     &info, DIB_RGB_COLORS, SRCCOPY);
  }

  VideoOutput* m_output;
  std::mutex m_frameMutex;
  std::vector<BYTE> m_bits;
  LONG m_width = 0;
  LONG m_height = 0;
  bool m_letterBox = false;
};

VideoOutput::VideoOutput() = default;

VideoOutput::~VideoOutput() {
  Pane* pane = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    pane = m_pane;
    m_pane = nullptr;
  }
  if (pane) {
    // Destroying the owner's window destroys its child too, so the handle may be gone while the
    // Pane object still has to be deleted.
    if (::IsWindow(pane->m_hWnd)) pane->DestroyWindow();
    delete pane;
  }
}

// Replaces any pane with a new child of the owner; a null owner just removes it. An invalid handle
// is refused before anything changes.
HRESULT VideoOutput::SetOwner(OAHWND owner) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (owner && !::IsWindow(reinterpret_cast<HWND>(owner))) return E_INVALIDARG;
  Pane* old = m_pane;
  m_pane = nullptr;
  m_owner = owner;
  lock.unlock();
  if (old) {
    if (::IsWindow(old->m_hWnd)) old->DestroyWindow();
    delete old;
  }
  if (!owner) return S_OK;
  auto* pane = new Pane(this);
  CWnd* parent = CWnd::FromHandle(reinterpret_cast<HWND>(owner));
  RECT rect;
  LONG style, styleEx;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    rect = m_rect;
    // Created hidden whatever style was asked for, so that the show rule below decides when it
    // appears.
    style = (m_style ? m_style : WS_CHILD | WS_CLIPSIBLINGS) & ~WS_VISIBLE;
    styleEx = m_styleEx;
  }
  if (!pane->CreateEx(static_cast<DWORD>(styleEx), nullptr, "ActiveMovie Window", static_cast<DWORD>(style), rect, parent, 0)) {
    delete pane;
    return E_FAIL;
  }
  lock.lock();
  m_pane = pane;
  // With auto-show on, the pane stays hidden until a first frame has set m_shown.
  bool show = m_visible && (!m_autoShow || m_shown);
  lock.unlock();
  pane->ShowWindow(show ? SW_SHOW : SW_HIDE);
  return S_OK;
}

void VideoOutput::SetDrain(OAHWND drain) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_drain = drain;
}

// The pane stays a child of its owner whatever style is asked for.
void VideoOutput::SetStyle(LONG style) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_style = style | WS_CHILD;
  // SetWindowLong replaces the whole style, so a shown window must have its WS_VISIBLE bit put
  // back.
  if (m_pane) ::SetWindowLong(m_pane->m_hWnd, GWL_STYLE, m_style | (::IsWindowVisible(m_pane->m_hWnd) ? WS_VISIBLE : 0));
}

void VideoOutput::SetStyleEx(LONG style) {
  // Called before locking, because it takes the same non-recursive mutex.
  MakeOwnWindow();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_styleEx = style;
  if (m_pane) ::SetWindowLong(m_pane->m_hWnd, GWL_EXSTYLE, m_styleEx);
}

void VideoOutput::SetCaption(const std::u16string& caption) {
  MakeOwnWindow();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_caption = platform::Utf16ToCp1252(caption);
  if (m_pane) m_pane->SetWindowText(m_caption.c_str());
}

void VideoOutput::MakeOwnWindow() {
  RECT rect;
  LONG styleEx;
  std::string caption;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pane || m_owner) return;
    rect = m_rect;
    styleEx = m_styleEx;
    caption = m_caption;
  }
  // A window of its own has the picture's default size until it is given one.
  if (rect.right <= rect.left || rect.bottom <= rect.top) rect = {0, 0, 320, 240};
  auto* pane = new Pane(this);
  if (!pane->CreateEx(static_cast<DWORD>(styleEx), nullptr, caption.c_str(), WS_OVERLAPPEDWINDOW, rect, nullptr, 0)) {
    delete pane;
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  // The lock was released while the window was created, so the test made at the start is repeated
  // before the pane is published.
  if (m_pane || m_owner) {  // an owner came meanwhile
    lock.unlock();
    pane->DestroyWindow();
    delete pane;
    return;
  }
  m_pane = pane;
  const bool show = m_visible && (!m_autoShow || m_shown);
  lock.unlock();
  pane->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

HRESULT VideoOutput::SetPosition(LONG left, LONG top, LONG width, LONG height) {
  if (width < 0 || height < 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Kept as edges for panes created later: position (10, 20) and size 30 x 40 become {10, 20, 40,
  // 60}.
  m_rect = {left, top, left + width, top + height};
  if (m_pane) m_pane->MoveWindow(left, top, width, height, TRUE);
  return S_OK;
}

void VideoOutput::GetPosition(LONG* left, LONG* top, LONG* width, LONG* height) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  *left = m_rect.left;
  *top = m_rect.top;
  *width = m_rect.right - m_rect.left;
  *height = m_rect.bottom - m_rect.top;
}

HRESULT VideoOutput::SetVisible(bool visible) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_visible = visible;
  // Shows the pane at once, even if auto-show is still waiting for a frame.
  if (m_pane) m_pane->ShowWindow(visible ? SW_SHOW : SW_HIDE);
  return S_OK;
}

bool VideoOutput::Visible() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_visible;
}

OAHWND VideoOutput::Window() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pane ? reinterpret_cast<OAHWND>(m_pane->m_hWnd) : 0;
}

void VideoOutput::Frame(const VideoFrame& frame, bool letterBox) {
  HWND window = nullptr;
  bool showNow = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A hidden window shows nothing: the owner paints beneath it.
    if (!m_pane || !m_visible) return;
    m_pane->Keep(frame, letterBox);
    window = m_pane->m_hWnd;
    // Frames dropped above do not count as the first, so the show request goes with the first
    // frame the pane keeps.
    showNow = m_autoShow && !m_shown;
    m_shown = true;
  }
  // Showing and painting belong to the window's thread.
  ::PostMessage(window, kNewFrameMessage, showNow ? 1 : 0, 0);
  // The callback runs on Frame's calling thread with this mutex held, so it must not call
  // SetImageCallback itself. Dropped frames do not reach it.
  std::lock_guard<std::mutex> lock(CallbackMutex());
  if (ImageCallback()) ImageCallback()(frame);
}

}  // namespace platform::media
