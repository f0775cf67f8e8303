/*
 * Lists the printers a program can choose from and turns the drawing calls of a printer context
 * into QPainter calls on a QPrinter. Every lookup starts from PrinterDescriptions, which adds the
 * PDF printer to the print system's queues, except OpenPrinterDevice, which checks the name itself
 * and builds the backend. In a job StartDoc settles the output, the first StartPage begins the
 * painter, later ones add pages, and EndDoc or AbortDoc ends it. Drawing calls do nothing while
 * the painter is not active, so they count only between the first StartPage and the job's end.
 */
#include "platform/ui/printing.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegion>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "platform/base/encoding.h"
#include "platform/ui/dc.h"
#include "platform/ui/dcdata.h"
#include "platform/ui/internal/fontengine.h"
#include "platform/ui/guiapplication.h"
#include "platform/ui/rasterbackend.h"
#include "platform/ui/rasterops.h"

namespace platform::ui {

const char kPdfPrinterName[] = "PDF";

namespace {

// Also fixes the device units of the PDF printer: an A4 sheet of 210 by 297 mm comes out at about
// 4960 by 7016 of them.
const int kPdfResolution = 600;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Draws through the toolkit's printing. Vector primitives and text go to the page as such; raster
// operations other than copying cannot be expressed on paper and are drawn as copies (inverting ones
// are left out).
class PrinterBackend : public PrinterDevice {
 public:
  // An empty printer name selects the PDF printer; anything else must name an existing queue,
  // which OpenPrinterDevice checks beforehand.
  PrinterBackend(const QString& printerName, const std::string& output, const DEVMODE* settings)
      : m_output(output) {
    if (printerName.isEmpty()) {
      m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      m_printer->setOutputFormat(QPrinter::PdfFormat);
      m_printer->setResolution(kPdfResolution);
      // With no margins the printable area equals the sheet, so Caps reports offsets of 0 here.
      m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      m_pdf = true;
    } else {
      m_printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
    }
    // Puts the painter's origin at the corner of the printable area, the same area that Caps
    // reports as width and height.
    m_printer->setFullPage(false);
    // Comes last so that the caller's paper and orientation replace the A4 portrait set above.
    if (settings) Apply(*settings);
  }

  // Worked out afresh from the current page layout, so it follows what Apply has set. The physical
  // size is the whole sheet, width and height are the printable part, and the offsets lead from
  // one to the other: a quarter-inch left margin at 600 dpi gives offsetX 150.
  DeviceCaps Caps() const override {
    DeviceCaps caps;
    caps.technology = DT_RASPRINTER;
    const int dpi = m_printer->resolution();
    caps.dpiX = caps.dpiY = dpi;
    const QPageLayout layout = m_printer->pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    caps.physicalWidth = full.width();
    caps.physicalHeight = full.height();
    caps.width = paint.width();
    caps.height = paint.height();
    caps.offsetX = paint.left();
    caps.offsetY = paint.top();
    caps.bitsPixel = 24;
    return caps;
  }

  // Returns the job's number, or SP_ERROR. The file named here goes before the one given when the
  // device was opened; a PDF job with neither gets a name made from the document's.
  int StartDoc(const char* docName, const char* output) override {
    const QString name = QString::fromStdString(platform::Cp1252ToUtf8(docName ? docName : ""));
    m_printer->setDocName(name);
    std::string file = output && *output ? std::string(output) : m_output;
    if (m_pdf && file.empty()) {
      // A document called "Q1/2: Sales" becomes "Q1_2_ Sales.pdf"; one without a name becomes
      // "document.pdf".
      QString safe = name.isEmpty() ? QStringLiteral("document") : name;
      for (QChar& c : safe)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) c = u'_';
      QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      if (folder.isEmpty()) folder = QDir::homePath();
      m_printer->setOutputFileName(QDir(folder).filePath(safe + ".pdf"));
    } else if (!file.empty()) {
      // A job printed to a file writes PDF, whatever the printer.
      if (output && *output) m_printer->setOutputFormat(QPrinter::PdfFormat);
      m_printer->setOutputFileName(QString::fromStdString(file));
    }
    m_toFile = m_pdf || (output && *output);
    // Makes the next StartPage begin the painter again, so one device can run several jobs in
    // turn.
    m_pages = 0;
    // A file that cannot be made (a folder that is missing or cannot be written) fails the job here, as the
    // system's spooler refuses such a job at its start, rather than at its first page.
    if (m_toFile) {
      // Opening for writing creates the file or empties an existing one, so it is there from now
      // on even if no page follows. The probe closes at the end of this block, before the painter
      // opens the file itself.
      QFile probe(m_printer->outputFileName());
      if (!probe.open(QIODevice::WriteOnly)) {
        const QFileInfo where(m_printer->outputFileName());
        SetLastError(where.absoluteDir().exists() ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return SP_ERROR;
      }
    }
    // Only successful starts take a number, so the first job gets 1 and a refused one leaves no
    // gap.
    return ++m_jobs;
  }

  // Empty for a job that goes to a queue, and before the first StartDoc.
  std::string OutputFile() const override {
    return m_toFile ? m_printer->outputFileName().toStdString() : std::string();
  }

  int StartPage() override {
    if (m_pages == 0) {
      // Beginning the painter already opens the first page; calling newPage here as well would
      // leave an empty sheet in front.
      if (!m_painter.begin(m_printer.get())) return SP_ERROR;
    } else if (!m_printer->newPage()) {
      return SP_ERROR;
    }
    ++m_pages;
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    // A clip that was set before the painter became active has only been stored, and takes effect
    // here.
    ApplyClip();
    return 1;
  }

  // Nothing to do: the page is finished by newPage in the next StartPage, or by the painter's end
  // in EndDoc.
  int EndPage() override { return 1; }

  int EndDoc() override {
    if (m_pages == 0) {
      // A document without pages still makes its one empty page, as a file must have one.
      if (!m_painter.begin(m_printer.get())) return SP_ERROR;
    }
    return m_painter.end() ? 1 : SP_ERROR;
  }

  // The painter ends before the file is removed, since ending it still writes to the output. The
  // removal also takes away the empty file that StartDoc made when no page was ever started.
  int AbortDoc() override {
    const QString file = m_printer->outputFileName();
    if (m_painter.isActive()) m_painter.end();
    if (m_toFile && !file.isEmpty()) QFile::remove(file);
    return 1;
  }

  // Null means no clipping, which is not the same as an empty region; m_hasClip keeps the two
  // apart.
  void SetClip(const Region* clip) override {
    m_hasClip = clip != nullptr;
    m_clip = clip ? *clip : Region();
    ApplyClip();
  }

  void Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) override {
    if (!m_painter.isActive() || count < 2) return;
    QPen qpen(ToQColor(pen.color));
    qpen.setWidth(pen.width);
    // The cap chosen by the pen shows only on lines wider than one unit; thinner ones end flat.
    qpen.setCapStyle(pen.width > 1 ? (pen.endCap == PS_ENDCAP_FLAT ? Qt::FlatCap : pen.endCap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap) : Qt::FlatCap);
    qpen.setJoinStyle(pen.join == PS_JOIN_MITER ? Qt::MiterJoin : pen.join == PS_JOIN_BEVEL ? Qt::BevelJoin : Qt::RoundJoin);
    const std::vector<int> pattern = CosmeticPenPattern(pen.style);
    if (!pattern.empty()) {
      QList<qreal> dashes;
      // Qt counts dash lengths in pen widths while the pattern holds device units: a run of 18
      // with a pen 3 wide becomes 6. The lower bound of 1 avoids dividing by a width of 0.
      for (int run : pattern) dashes << qreal(run) / std::max(pen.width, 1);
      qpen.setDashPattern(dashes);
    }
    m_painter.setBrush(Qt::NoBrush);
    QPolygon polygon;
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
    if (pen.brush.style == BS_NULL) return;
    if (pen.brush.style != BS_SOLID) {
      // A geometric pen with a hatched or pattern brush: its gaps take the background in OPAQUE mode.
      if (pen.brush.style == BS_HATCHED && state.bkMode == OPAQUE) {
        // The line is drawn twice: solid in the background colour first, then hatched on top,
        // because a Qt hatch brush paints its lines and leaves the gaps untouched.
        qpen.setColor(ToQColor(state.bkColor));
        m_painter.setPen(qpen);
        m_painter.drawPolyline(polygon);
      }
      qpen.setBrush(ToQBrush(pen.brush, state));
    }
    m_painter.setPen(qpen);
    m_painter.drawPolyline(polygon);
  }

  void FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) override {
    if (!m_painter.isActive() || brush.style == BS_NULL) return;
    // The right and bottom edges of a RECT lie outside it, so QRect is built from the extents: 10
    // to 20 covers 10 units.
    const QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (brush.style == BS_HATCHED && state.bkMode == OPAQUE) m_painter.fillRect(area, ToQColor(state.bkColor));
    m_painter.fillRect(area, ToQBrush(brush, state));
  }

  // The polygons lie one after another in points, and counts gives the length of each: with counts
  // 4 and 3 the second one uses points 4 to 6. All go into one path, so the fill rule works across
  // them and an inner polygon can cut a hole in an outer one.
  void FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                   const DrawState& state) override {
    if (!m_painter.isActive() || brush.style == BS_NULL) return;
    QPainterPath path;
    path.setFillRule(state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    int start = 0;
    for (int p = 0; p < polygons; ++p) {
      QPolygonF polygon;
      for (int i = 0; i < counts[p]; ++i) polygon << QPointF(points[start + i].x, points[start + i].y);
      path.addPolygon(polygon);
      path.closeSubpath();
      start += counts[p];
    }
    // Hatch gaps take the background colour in OPAQUE mode, as on the screen.
    if (brush.style == BS_HATCHED && state.bkMode == OPAQUE) m_painter.fillPath(path, ToQColor(state.bkColor));
    m_painter.fillPath(path, ToQBrush(brush, state));
  }

  // Places each character by itself at the caller's advances, so that the line keeps the widths
  // the caller measured, whatever Qt's own layout would give.
  void Text(int x, int y, const std::string& text, const std::vector<int>& advances, const FontSpec& font,
            const DrawState& state, const RECT* clip) override {
    if (!m_painter.isActive()) return;
    const fonts::Metrics& metrics = fonts::MetricsOf(font);
    m_painter.save();
    // Set before the translation and rotation below, so the rectangle is in page coordinates;
    // intersecting keeps the clip region of ApplyClip in force.
    if (clip) m_painter.setClipRect(QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top), Qt::IntersectClip);
    QFont qfont = fonts::ToQFont(font);
    qfont.setStyleStrategy(QFont::PreferDefault);
    m_painter.setFont(qfont);
    m_painter.setPen(ToQColor(state.textColor));
    m_painter.translate(x, y);
    // Escapement counts tenths of a degree counterclockwise, while rotate takes degrees clockwise:
    // 900 becomes -90, text running upwards.
    if (font.escapement != 0) m_painter.rotate(-font.escapement / 10.0);
    int pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char32_t cp = platform::Cp1252ToCodePoint(static_cast<unsigned char>(text[i]));
      // drawText wants the baseline, but y is the top of the text, hence the shift by the ascent.
      m_painter.drawText(pen, metrics.ascent, QString::fromUcs4(&cp, 1));
      // A character without an advance leaves the pen where it is, so the next one is drawn at the
      // same place.
      pen += i < advances.size() ? advances[i] : 0;
    }
    m_painter.restore();
  }

  void Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush, const DrawState& state,
           const Surface* mask, POINT maskOrigin) override {
    if (!m_painter.isActive()) return;
    const QRect target(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    // The third byte of a raster operation identifies how source, brush and destination combine;
    // SRCCOPY, 0x00CC0020, gives 0xCC.
    const BYTE code = static_cast<BYTE>(rop >> 16);
    if (!source.surface) {
      // Without a source only black, white and the plain brush can be drawn; other codes leave the
      // page as it is.
      if (code == 0x00) m_painter.fillRect(target, Qt::black);
      else if (code == 0xFF) m_painter.fillRect(target, Qt::white);
      else if (code == 0xF0 && brush.style != BS_NULL) m_painter.fillRect(target, ToQBrush(brush, state));
      return;
    }
    // These combine with what is already on the page: 0x55 inverts it, 0x66 and 0x5A exclusive-or
    // the source or the brush into it.
    if (code == 0x55 || code == 0x66 || code == 0x5A) return;
    const Surface& s = *source.surface;
    QImage image(s.width, s.height, QImage::Format_RGB32);
    for (int y = 0; y < s.height; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < s.width; ++x) {
        uint32_t v = s.Row(y)[x] & 0xFFFFFF;
        // In a one-bit bitmap a set bit takes the background colour and a clear bit the text
        // colour, so black text on white keeps its look.
        if (s.bitsPixel == 1) v = ToPixel(v ? state.bkColor : state.textColor);
        // Copies the source inverted, after the one-bit colours are chosen: white 0xFFFFFF becomes
        // 0. The mask keeps the top byte clear for the alpha added below.
        if (code == 0x33) v = ~v & 0xFFFFFF;
        row[x] = 0xFF000000u | v;
      }
    }
    const QRect from(source.rect.left, source.rect.top, source.rect.right - source.rect.left, source.rect.bottom - source.rect.top);
    // Also does the stretching: the source part is scaled whenever its size differs from the
    // target's.
    m_painter.drawImage(target, image, from);
  }

  void TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent, const DrawState& state) override {
    if (!m_painter.isActive() || !source.surface) return;
    const Surface& s = *source.surface;
    // A COLORREF has red in its lowest byte, surface pixels have blue there, so the key is
    // converted before comparing.
    const uint32_t key = ToPixel(transparent);
    QImage image(s.width, s.height, QImage::Format_ARGB32);
    for (int y = 0; y < s.height; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < s.width; ++x) {
        const uint32_t v = s.Row(y)[x] & 0xFFFFFF;
        // Pixels of the key colour become fully transparent and let the page show through; all
        // others are opaque.
        row[x] = v == key ? 0 : (0xFF000000u | v);
      }
    }
    m_painter.drawImage(QRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top), image,
                        QRect(source.rect.left, source.rect.top, source.rect.right - source.rect.left,
                              source.rect.bottom - source.rect.top));
  }

  // One device unit, which at 600 dpi is a dot of about 0.04 mm.
  COLORREF SetPixel(int x, int y, COLORREF color, const DrawState& state) override {
    if (!m_painter.isActive()) return CLR_INVALID;
    m_painter.fillRect(QRect(x, y, 1, 1), ToQColor(color));
    return color;
  }

  // What has been sent to a page cannot be read back.
  COLORREF GetPixel(int x, int y) const override { return CLR_INVALID; }

 private:
  // The settings' orientation, paper and copies, where its fields name them and their values are known.
  void Apply(const DEVMODE& settings) {
    // A block that claims to be smaller than the public part is ignored whole, as the fields read
    // below might lie beyond its end.
    if (settings.dmSize < sizeof(DEVMODE)) return;
    if (settings.dmFields & DM_PAPERSIZE) {
      static const std::pair<short, QPageSize::PageSizeId> kPapers[] = {
          {DMPAPER_LETTER, QPageSize::Letter}, {DMPAPER_LEGAL, QPageSize::Legal}, {DMPAPER_A3, QPageSize::A3},
          {DMPAPER_A4, QPageSize::A4},         {DMPAPER_A5, QPageSize::A5}};
      for (const auto& [paper, id] : kPapers) {
        // A paper that is not in the table leaves the current page size.
        if (paper == settings.dmPaperSize) m_printer->setPageSize(QPageSize(id));
      }
    }
    if ((settings.dmFields & DM_ORIENTATION) &&
        (settings.dmOrientation == DMORIENT_PORTRAIT || settings.dmOrientation == DMORIENT_LANDSCAPE)) {
      m_printer->setPageOrientation(settings.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait);
    }
    // dmCopies is signed; zero and negative counts leave the printer's own.
    if ((settings.dmFields & DM_COPIES) && settings.dmCopies > 0) m_printer->setCopyCount(settings.dmCopies);
    if (settings.dmFields & DM_COLLATE) m_printer->setCollateCopies(settings.dmCollate == DMCOLLATE_TRUE);
  }

  // Null and unknown styles give a default QBrush, which paints nothing.
  QBrush ToQBrush(const BrushSpec& brush, const DrawState& state) const {
    switch (brush.style) {
      case BS_SOLID: return QBrush(ToQColor(brush.color));
      case BS_HATCHED: {
        static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The table is in the order of the hatch numbers 0 to 5; one outside the range takes the
        // nearest end, so 7 draws as a diagonal cross.
        return QBrush(ToQColor(brush.color), styles[std::clamp(brush.hatch, 0, 5)]);
      }
      case BS_PATTERN: {
        if (!brush.pattern) return QBrush();
        const Surface& p = *brush.pattern;
        QImage image(p.width, p.height, QImage::Format_RGB32);
        for (int y = 0; y < p.height; ++y)
          for (int x = 0; x < p.width; ++x) {
            uint32_t v = p.Row(y)[x] & 0xFFFFFF;
            // One-bit patterns take the colours of the moment, so the brush is built anew for each
            // drawing call and must not be kept.
            if (p.bitsPixel == 1) v = ToPixel(v ? state.bkColor : state.textColor);
            image.setPixel(x, y, 0xFF000000u | v);
          }
        return QBrush(image);
      }
      default: return QBrush();
    }
  }

  // Called both when the clip changes and when a page starts, as either may come first.
  void ApplyClip() {
    if (!m_painter.isActive()) return;
    if (!m_hasClip) {
      m_painter.setClipping(false);
      return;
    }
    QRegion region;
    for (const RECT& r : m_clip.Rects()) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_painter.setClipRegion(region);
  }

  // Declared before the painter so that it is destroyed after it: a painter must not outlive its
  // device.
  std::unique_ptr<QPrinter> m_printer;
  QPainter m_painter;
  std::string m_output;
  bool m_pdf = false;
  bool m_toFile = false;  // the job writes a file, which an aborted job removes
  // Pages started in the current job; 0 also means that the painter has not begun.
  int m_pages = 0;
  int m_jobs = 0;
  bool m_hasClip = false;
  Region m_clip;
};

}  // namespace

namespace {
// A test's stand-in for the print system (null: the real one).
const std::vector<PrinterDescription>* g_testPrinters = nullptr;

// The print system's printers, as the toolkit reads them from CUPS. The toolkit does not give a queue's
// device address; the queue's own address on the local print service stands for it.
std::vector<PrinterDescription> PrintSystemPrinters() {
  if (g_testPrinters) return *g_testPrinters;
  // Qt's printer queries need an application object, which a program may not have made yet.
  EnsureGuiApplication();
  std::vector<PrinterDescription> printers;
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    PrinterDescription p;
    p.name = platform::Utf8ToCp1252(info.printerName().toStdString());
    p.makeAndModel = platform::Utf8ToCp1252(info.makeAndModel().toStdString());
    p.comment = platform::Utf8ToCp1252(info.description().toStdString());
    p.location = platform::Utf8ToCp1252(info.location().toStdString());
    p.port = "ipp://localhost/printers/" + p.name;
    p.isDefault = info.isDefault();
    printers.push_back(std::move(p));
  }
  return printers;
}
}  // namespace

// Only the pointer is kept, so the vector must live until another one or null is set.
void SetPrintSystemForTesting(const std::vector<PrinterDescription>* printers) { g_testPrinters = printers; }

std::vector<PrinterDescription> PrinterDescriptions() {
  std::vector<PrinterDescription> printers = PrintSystemPrinters();
  PrinterDescription pdf;
  pdf.name = kPdfPrinterName;
  pdf.makeAndModel = "PDF";
  pdf.port = "file:";
  pdf.comment = "PDF-Datei";
  // Also true when the list is empty, so some entry is the default in every case.
  pdf.isDefault = std::none_of(printers.begin(), printers.end(), [](const PrinterDescription& p) { return p.isDefault; });
  printers.push_back(pdf);
  return printers;
}

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names;
  for (const PrinterDescription& p : PrinterDescriptions()) names.push_back(p.name);
  return names;
}

std::string DefaultPrinterName() {
  for (const PrinterDescription& p : PrinterDescriptions()) {
    if (p.isDefault) return p.name;
  }
  return kPdfPrinterName;
}

// Null, an empty name and "PDF" open the PDF printer; a name that is not known returns null. The
// PDF name is tested first, so it never reaches the print system.
std::shared_ptr<PrinterDevice> OpenPrinterDevice(const char* name, const char* output, const DEVMODE* settings) {
  EnsureGuiApplication();
  const std::string printer = name ? name : "";
  if (printer.empty() || printer == kPdfPrinterName)
    return std::make_shared<PrinterBackend>(QString(), output ? output : "", settings);
  if (g_testPrinters) {
    const bool known = std::any_of(g_testPrinters->begin(), g_testPrinters->end(),
                                   [&](const PrinterDescription& p) { return p.name == printer; });
    // A test's printers are checked by name like real ones, but get the PDF backend, so no queue
    // is needed.
    return known ? std::make_shared<PrinterBackend>(QString(), output ? output : "", settings) : nullptr;
  }
  // Undoes the conversion made when the printers were listed, so that a name with an umlaut is
  // found again.
  const QString qname = QString::fromStdString(platform::Cp1252ToUtf8(printer));
  if (!QPrinterInfo::availablePrinterNames().contains(qname)) return nullptr;
  return std::make_shared<PrinterBackend>(qname, output ? output : "", settings);
}

}  // namespace platform::ui
