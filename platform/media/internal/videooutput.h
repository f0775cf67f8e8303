// The video renderer's window: a child window of the owner that paints the latest frame scaled to its
// rectangle (or letter-boxed in it) and posts its mouse and key messages to the message drain. Made on the owner's (UI) thread
// when the owner is set; frames arrive from the streaming thread. Without an owner, a caption or an extended
// style asks for a top-level window of its own (overlapped, the picture's default size until positioned),
// made on the calling (UI) thread; setting an owner later replaces it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/mediatest.h"

namespace platform::media {

class VideoOutput {
 public:
  VideoOutput();
  ~VideoOutput();
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;

  HRESULT SetOwner(OAHWND owner);
  void SetDrain(OAHWND drain);
  void SetStyle(LONG style);
  void SetStyleEx(LONG style);
  void SetAutoShow(bool autoShow) { m_autoShow = autoShow; }
  void SetCaption(const std::u16string& caption);
  HRESULT SetPosition(LONG left, LONG top, LONG width, LONG height);
  void GetPosition(LONG* left, LONG* top, LONG* width, LONG* height) const;
  HRESULT SetVisible(bool visible);
  bool Visible() const;
  // The window that shows the frames (0 before the owner is set).
  OAHWND Window() const;

  // A decoded frame: kept for painting (stretched over the window, or letter-boxed: its proportions kept,
  // centred between black bars), handed to the image callback while the window is shown.
  void Frame(const VideoFrame& frame, bool letterBox = false);

 private:
  class Pane;
  // The top-level window of an output without owner, unless there is one.
  void MakeOwnWindow();
  mutable std::mutex m_mutex;
  Pane* m_pane = nullptr;  // owned; destroyed with the window
  OAHWND m_owner = 0;
  OAHWND m_drain = 0;
  LONG m_style = 0;
  LONG m_styleEx = 0;
  bool m_autoShow = true;
  bool m_visible = true;
  bool m_shown = false;  // a frame was shown since the window was made (auto-show)
  RECT m_rect{0, 0, 0, 0};
  std::string m_caption;
};

}  // namespace platform::media
