// The UI thread's message queue (platform/base/msgqueue.h) joined to the toolkit's event loop: calls
// posted to the thread (DDE callbacks among them) run from the event loop, and a wait for messages on the
// UI thread (a GetMessage, a synchronous DDE transaction) keeps the toolkit's events, timers included,
// going.
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <atomic>

#include "platform/base/msgqueue.h"
#include "platform/ui/window.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

class ToolkitQueueHooks : public ThreadMessageQueueHooks {
 public:
  // Any thread, under the queue's lock: one wake-up event at a time is enough.
  void MessagePosted() override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || m_wakePending.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [this] {
          m_wakePending = false;
          MSG msg;
          PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // runs the posted calls
        },
        Qt::QueuedConnection);
  }
  void WaitForMessages() override {
    m_wakePending = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }

 private:
  std::atomic<bool> m_wakePending{false};
};

}  // namespace

void JoinThreadQueueToToolkit() {
  static ToolkitQueueHooks hooks;
  SetThreadMessageQueueHooks(&hooks);
}

}  // namespace platform::ui

void PumpWaitingMessages() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}
