// What an HDC points at: the back end, the device's description and the drawing state. Internal to
// platform/ui.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/drawbackend.h"
#include "platform/ui/rasterbackend.h"

struct DEVMODE;

namespace platform::ui {

// A printer: draws like any back end and runs the document and page protocol.
class PrinterDevice : public DrawingBackend {
 public:
  virtual DeviceCaps Caps() const = 0;
  // Starts the document; output names a file to print into, or is null. Returns a job number > 0, or
  // SP_ERROR.
  virtual int StartDoc(const char* docName, const char* output) = 0;
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;
  virtual int EndDoc() = 0;
  virtual int AbortDoc() = 0;
  // The file the document started last goes to (UTF-8); empty when it goes to a printer.
  virtual std::string OutputFile() const = 0;
};

// Opens the named printer (null or empty for the PDF printer); null when there is no such printer. The
// settings (may be null) give orientation, paper size and copies where their dmFields name them.
std::shared_ptr<PrinterDevice> OpenPrinterDevice(const char* name, const char* output,
                                                 const DEVMODE* settings = nullptr);
// The device description of the screen, from the system metrics.
DeviceCaps ScreenCaps();
// Limits what a window context may draw on (see DcData::visible); null: the whole device. FALSE for a
// handle that names no context.
BOOL SetVisibleRegion(HDC dc, const Region* visible);

struct DcState {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};

  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;
  LOGPEN penDesc{};
  bool extPen = false;
  LOGBRUSH penBrush{};  // an extended pen's brush
  std::shared_ptr<const Surface> penPattern;
  LOGBRUSH brushDesc{};
  std::shared_ptr<const Surface> brushPattern;
  LOGFONT fontDesc{};
  std::shared_ptr<Surface> surface;

  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0;
  int arcDirection = AD_COUNTERCLOCKWISE;
  POINT current{0, 0};  // logical

  bool hasClip = false;
  Region clip;  // device coordinates
};

struct DcData {
  std::shared_ptr<DrawingBackend> backend;
  std::shared_ptr<RasterBackend> raster;    // memory contexts
  std::shared_ptr<PrinterDevice> printer;   // printer contexts
  DeviceCaps caps;
  bool memory = false;
  bool printing = false;  // between StartDoc and EndDoc
  bool inPage = false;
  BOOL (*abortProc)(HDC, int) = nullptr;  // printer contexts: asked at each EndPage
  // Window contexts: the pixels the window may draw on (its client area, or inside BeginPaint the part to
  // be painted), in device coordinates. The context's own clip region only narrows it further.
  bool hasVisible = false;
  Region visible;
  DcState s;
  std::vector<DcState> saved;
  // Print preview contexts: their device units are the printer's and reach the screen at num / den,
  // moved by offset; regions selected as clip regions come in the screen's units (preview.h).
  struct OutputScale {
    int num = 1;
    int den = 1;
    POINT offset{0, 0};
  };
  bool previewOutput = false;
  OutputScale output;
  // Metafile contexts: the file written when the metafile is closed (empty: none).
  std::string metafilePath;
};

// The context behind a live handle, or null.
DcData* DcDataOf(HDC dc);
// Hands the context's clip region (its visible region and its own clip) to its back end again.
void ApplyDcClip(DcData& d);

}  // namespace platform::ui
