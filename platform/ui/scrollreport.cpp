#include "platform/ui/internal/scrollreport.h"

#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>

#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

int ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    default: return -1;
  }
}

}  // namespace

ScrollReporter::ScrollReporter(QScrollBar* bar, Send send, Restore restore)
    : QObject(bar), m_bar(bar), m_send(std::move(send)), m_restore(std::move(restore)) {
  // Without tracking the thumb follows the mouse while the value, the owner's position, stays.
  bar->setTracking(false);
  bar->installEventFilter(this);
  QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) { Action(action); });
  QObject::connect(bar, &QAbstractSlider::sliderMoved, this, [this](int position) {
    m_track = position;
    m_send(SB_THUMBTRACK, position);
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this] { m_send(SB_THUMBPOSITION, m_track); });
}

void ScrollReporter::Action(int action) {
  // The toolkit would move the thumb itself (a step, or the released thumb's position the owner did not
  // take over); the position is the owner's to set.
  m_bar->setSliderPosition(m_bar->value());
  const int code = ScrollCode(action);
  if (code >= 0) m_send(code, 0);
}

bool ScrollReporter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_bar && event->type() == QEvent::MouseButtonRelease) {
    // After the toolkit's own handling of the release, which reports the thumb's position first.
    m_endPending = true;
    QMetaObject::invokeMethod(this, [this] { EndScroll(); }, Qt::QueuedConnection);
  }
  return false;
}

void ScrollReporter::EndScroll() {
  if (!m_endPending) return;
  m_endPending = false;
  m_track = m_bar->value();
  // The owner may end its window, and the bar with it, while it takes the message.
  const QPointer<ScrollReporter> alive(this);
  m_send(SB_ENDSCROLL, 0);
  if (!alive) return;
  {
    const QSignalBlocker block(m_bar);
    m_bar->setSliderPosition(m_bar->value());
  }
  if (m_restore) m_restore();
}

}  // namespace platform::ui
