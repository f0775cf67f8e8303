// The user's actions on a toolkit scroll bar reported as the system's scroll bars report them, for the
// scroll bars of plain windows and the scroll bar control alike: a click on an arrow or into the trough
// gives its step (SB_LINEUP/DOWN, SB_PAGEUP/DOWN, SB_TOP/BOTTOM); dragging the thumb gives SB_THUMBTRACK with
// the position under the mouse while the thumb follows it, and at the release SB_THUMBPOSITION with the
// position where it was let go; every action ends with SB_ENDSCROLL once the button is released. The
// position shown is the owner's: the toolkit never moves it on its own, and after every action the thumb
// goes back to it unless the owner set another. Main thread only.
#pragma once

#include <QObject>
#include <QScrollBar>
#include <functional>

namespace platform::ui {

class ScrollReporter : public QObject {
 public:
  // Sends a scroll code with its position (0 but for the thumb's codes).
  using Send = std::function<void(int code, int position)>;
  // After the end of an action: brings the bar back to the owner's state.
  using Restore = std::function<void()>;

  // Reports the bar's actions; a child of the bar, it ends with it. The bar's value is the owner's position.
  ScrollReporter(QScrollBar* bar, Send send, Restore restore);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Action(int action);
  void EndScroll();

  QScrollBar* m_bar;
  Send m_send;
  Restore m_restore;
  int m_track = 0;
  bool m_endPending = false;
};

}  // namespace platform::ui
