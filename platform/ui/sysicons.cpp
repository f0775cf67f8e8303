// The system's own icons (hand, question, exclamation, asterisk), drawn at 32 x 32 pixels without
// anti-aliasing so that every pixel is one of the icon's few colours.
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "platform/base/lasterror.h"
#include "platform/ui/icon.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

const QColor kHandRed(200, 0, 0);
const QColor kInfoBlue(0, 70, 200);
const QColor kWarningYellow(255, 210, 0);

// A bold centred glyph drawn with rectangles and ellipses, independent of the installed fonts.
void DrawQuestionMark(QPainter& p) {
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRect(11, 7, 10, 9), 180 * 16, -270 * 16);
  p.drawLine(16, 16, 16, 20);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(14, 22, 4, 4);
}

}  // namespace

QImage SystemIconImage(int ordinal) {
  if (ordinal < 32513 || ordinal > 32516) return QImage();
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (ordinal) {
    case 32513:  // the hand: a stop sign's red circle with a white cross
      p.setPen(Qt::NoPen);
      p.setBrush(kHandRed);
      p.drawEllipse(QRect(1, 1, 30, 30));
      p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(10, 10, 22, 22);
      p.drawLine(22, 10, 10, 22);
      break;
    case 32514:  // the question
      p.setPen(Qt::NoPen);
      p.setBrush(kInfoBlue);
      p.drawEllipse(QRect(1, 1, 30, 30));
      DrawQuestionMark(p);
      break;
    case 32515:  // the exclamation: a yellow triangle with a black mark
      p.setPen(Qt::NoPen);
      p.setBrush(kWarningYellow);
      p.drawPolygon(QPolygon({QPoint(16, 1), QPoint(31, 30), QPoint(1, 30)}));
      p.setBrush(Qt::black);
      p.drawRect(14, 10, 4, 11);
      p.drawRect(14, 23, 4, 4);
      break;
    default:  // 32516, the asterisk: a blue circle with a white "i"
      p.setPen(Qt::NoPen);
      p.setBrush(kInfoBlue);
      p.drawEllipse(QRect(1, 1, 30, 30));
      p.setBrush(Qt::white);
      p.drawRect(14, 7, 4, 4);
      p.drawRect(14, 13, 4, 12);
      break;
  }
  return image;
}

namespace {
// The shared handles of the system icons: the address of the ordinal's entry.
const int kSystemIcons[] = {32513, 32514, 32515, 32516};
}  // namespace

int SystemIconOrdinal(HICON icon) {
  for (const int& ordinal : kSystemIcons) {
    if (reinterpret_cast<HICON>(const_cast<int*>(&ordinal)) == icon) return ordinal;
  }
  return 0;
}

}  // namespace platform::ui

HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (hInstance) return static_cast<HICON>(LoadImage(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  const auto id = reinterpret_cast<ULONG_PTR>(lpIconName);
  for (const int& ordinal : platform::ui::kSystemIcons) {
    if (static_cast<ULONG_PTR>(ordinal) == id) return reinterpret_cast<HICON>(const_cast<int*>(&ordinal));
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}
