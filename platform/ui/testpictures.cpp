// The UI test driver's picture comparison and drawing recorder.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/dcdata.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"

namespace uitest {

namespace {

// COLORREF keeps red in the lowest byte and QRgb keeps blue there, so each channel is moved by
// name: 0x0000FF (red) becomes 0xFFFF0000, with qRgb setting the alpha to 255.
QImage ImageOf(const WindowPicture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.width; ++x) {
      const COLORREF c = picture.At(x, y);
      row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
  }
  return image;
}

// Keeps the file name only, so the picture lands in the current folder and not beside the
// reference: "ref/main.png" gives "main.actual.png". Without a slash, npos + 1 wraps to 0 and the
// whole name is kept.
std::string ActualPath(const std::string& referencePath) {
  std::string name = referencePath.substr(referencePath.find_last_of('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ".actual.png";
}

std::string Hex(COLORREF color) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(color));
  return text;
}

}  // namespace

PictureComparison ComparePicture(const WindowPicture& picture, const std::string& referencePath) {
  PictureComparison result;
  const QImage actual = ImageOf(picture);
  // The variable counts as soon as it exists, whatever its value. Nothing is compared then: equal
  // says whether the reference could be written.
  if (std::getenv("QM_UPDATE_PICTURES")) {
    result.equal = actual.save(QString::fromStdString(referencePath), "PNG");
    result.message = result.equal ? "reference written: " + referencePath : "cannot write " + referencePath;
    return result;
  }
  QImage reference;
  if (!reference.load(QString::fromStdString(referencePath), "PNG")) {
    result.message = "cannot read the reference " + referencePath;
  } else if (reference.width() != picture.width || reference.height() != picture.height) {
    result.message = "the reference " + referencePath + " is " + std::to_string(reference.width()) + " x " +
                     std::to_string(reference.height()) + ", the picture " + std::to_string(picture.width) + " x " +
                     std::to_string(picture.height);
  } else {
    // A PNG may load in another pixel format, and the cast below reads 32 bits for each pixel.
    reference = reference.convertToFormat(QImage::Format_RGB32);
    result.equal = true;
    // The break leaves only the row's loop; the test of equal here ends the outer one, so the
    // first difference from the top left is the one reported.
    for (int y = 0; y < picture.height && result.equal; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
      for (int x = 0; x < picture.width; ++x) {
        const COLORREF expected = RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
        if (expected == picture.At(x, y)) continue;
        result.equal = false;
        result.firstDifference = POINT{x, y};
        result.expected = expected;
        result.actual = picture.At(x, y);
        result.message = "the first pixel that differs from " + referencePath + " is (" + std::to_string(x) + ", " +
                         std::to_string(y) + "): " + Hex(result.actual) + " instead of " + Hex(expected);
        break;
      }
    }
  }
  if (!result.equal) {
    const std::string written = ActualPath(referencePath);
    if (actual.save(QString::fromStdString(written), "PNG")) result.message += "; the picture is in " + written;
  }
  return result;
}

// The window's record shares ownership of the log. A window without a record leaves the log empty.
DrawingRecorder::DrawingRecorder(HWND hWnd)
    : m_hWnd(hWnd), m_log(std::make_shared<std::vector<platform::ui::DrawRecord>>()) {
  if (platform::ui::WindowRecord* rec = platform::ui::Record(hWnd)) rec->drawingLog = m_log;
}

DrawingRecorder::DrawingRecorder(CDC* memoryContext)
    : m_log(std::make_shared<std::vector<platform::ui::DrawRecord>>()) {
  platform::ui::DcData* d = memoryContext ? platform::ui::DcDataOf(memoryContext->GetSafeHdc()) : nullptr;
  // Other contexts are not recorded: m_hDC is not set, which sends the destructor down its window
  // branch.
  if (!d || !(d->memory || d->printer) || !d->backend) return;
  m_hDC = memoryContext->GetSafeHdc();
  m_drawer = d->backend;
  m_tee = std::make_shared<platform::ui::RecordingTee>(m_drawer, m_log);
  // The tee takes the place of the context's backend and is given the old one, then the clip is
  // applied again on the new backend.
  d->backend = m_tee;
  platform::ui::ApplyDcClip(*d);
}

// Window and context are looked up again, since either may be gone by now, and only this
// recorder's own log or tee is taken out. Recorders nested on one context must end in reverse
// order, because each puts back the backend it found.
DrawingRecorder::~DrawingRecorder() {
  if (m_hDC) {
    platform::ui::DcData* d = platform::ui::DcDataOf(m_hDC);
    if (d && d->backend == m_tee) {
      d->backend = m_drawer;
      platform::ui::ApplyDcClip(*d);
    }
    return;
  }
  platform::ui::WindowRecord* rec = platform::ui::Record(m_hWnd);
  if (rec && rec->drawingLog == m_log) rec->drawingLog.reset();
}

}  // namespace uitest
