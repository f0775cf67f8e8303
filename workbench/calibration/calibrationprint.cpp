// The printout of the calibration dialog: the list of every channel's calibration on the default printer,
// with a heading that names the calibration's date, the recording montage and, online, the acquisition card.
#include <cstring>

#include "auxio/kvtadd.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/printdlg.h"
#include "wavestore/files/progressdlg.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/recmtg.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kCalPrintSourceUnit[] = "CalibrationDlg";
// The clipping precision of TrueType fonts that are always clipped (the platform's contexts clip every font).
constexpr BYTE kCalPrintClipTrueTypeAlways = 0x20;

// The numbers from here to kOffset are ids passed to KvtLoadString. The ids 22137 to 22140 and
// 22144 are also used for the column titles of the channel list, so a changed text there shows in
// both places.
constexpr UINT kPrinting = 22151;       // "Drucken..."
constexpr UINT kDocument = 22153;       // "Kalibrierung"
constexpr UINT kCalPrintTitle = 22154;          // "Liste der Kalibrationswerte"
constexpr UINT kCreated = 22155;        // "Erstellungsdatum: %s"
constexpr UINT kMontage = 22156;        // "Aufnahmemontage: %s"
constexpr UINT kCard = 22157;           // "Datenerfassungskarte: %s"
constexpr UINT kInputs = 22158;         // "Eing."
constexpr UINT kOutputs = 22159;        // "Ausgabe"
constexpr UINT kCalPrintName = 22137;           // "Name"
constexpr UINT kType = 22138;           // "Typ"
constexpr UINT kCalPrintUnit = 22144;           // "Einh."
constexpr UINT kMin = 22139;            // "Min"
constexpr UINT kMax = 22140;            // "Max"
constexpr UINT kGain = 22187;           // "Verst\xE4rkung"
constexpr UINT kOffset = 22188;         // "Offset"

// The page in logical units, its margin, first line and last line.
constexpr int kPageWidth = 850;
constexpr int kPageHeight = 1100;
constexpr int kLeft = 40;
constexpr int kTop = 100;
// A new page starts as soon as the next line would begin at or below this position. The last line
// of a page therefore begins above 1000 and still has the 100 units down to the page height of
// 1100 for its own height.
constexpr int kBottom = 1000;
// The form of CSDateTime::AsString that gives "year-month-day".
constexpr UINT kDateForm = 16;

// The columns of the table, in column units.
enum Column { kColName = 0, kColType = 10, kColUnit = 15, kColInLow = 20, kColInHigh = 27, kColOutLow = 35,
              kColOutHigh = 43, kColGain = 49, kColOffset = 57 };

CString Number(float value) {
  CString text;
  text.Format("%.2f", value);
  return text;
}

// The page's logical window onto the printer's printable area.
void MapPage(CDC& dc, int mode) {
  // The mapping mode has to come first, because the extents only take effect in the isotropic and
  // anisotropic modes. The window extent precedes the viewport extent because in isotropic mode
  // the platform shrinks the viewport to keep both axes at one scale, and it needs the window
  // extent for that.
  dc.SetMapMode(mode);
  dc.SetWindowExt(kPageWidth, kPageHeight);
  dc.SetViewportExt(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
}

}  // namespace

// Prints on the default printer without asking the user. The result of PrintList is not looked at,
// so a job that could not start or was aborted ends here silently.
void CCalibrationDlg::OnPrint() {
  CProgressDlg progress;
  const UINT channels = ChannelCount();
  // When the progress window cannot be created the list is still printed. PrintList then gets a
  // null pointer and skips the progress steps.
  const BOOL shown = progress.Create(KvtLoadString(kPrinting), 0, channels, 0, this);
  CPrintDialog printDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                      PD_NOSELECTION);
  // GetDefaults fills the structure without showing a dialog. The two global handles it may leave
  // in m_pd belong to the caller and are freed below, after the printer context has been created
  // from them.
  if (printDialog.GetDefaults()) {
    HDC printer = printDialog.GetPrinterDC();
    if (!printer) printer = printDialog.CreatePrinterDC();
    if (printer) {
      CDC dc;
      dc.Attach(printer);
      PrintList(dc, shown ? &progress : nullptr);
      dc.DeleteDC();
    }
  }
  if (printDialog.m_pd.hDevMode) GlobalFree(printDialog.m_pd.hDevMode);
  if (printDialog.m_pd.hDevNames) GlobalFree(printDialog.m_pd.hDevNames);
  if (shown) progress.DestroyWindow();
}

// Returns 1 when the list has been sent, and 0 when the document could not be started or the
// acquisition device could not be opened. The context stays the caller's and gets its previous
// font back before each return that follows the font's selection, since the local font is
// destroyed on leaving.
int CCalibrationDlg::PrintList(CDC& dc, CProgressDlg* progress) {
  if (dc.StartDoc(KvtLoadString(kDocument)) <= 0) return 0;
  dc.StartPage();
  MapPage(dc, MM_ISOTROPIC);

  CFont font;
  font.CreateFont(10, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, kCalPrintClipTrueTypeAlways,
                  PROOF_QUALITY, 6, "Arial");
  CFont* previous = dc.SelectObject(&font);
  if (!previous) {
    KvtDumpStack();
    KvtAssert(nullptr, kCalPrintSourceUnit, 1736);
  }
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  // Lines are one and a half text heights apart: a height of 10 gives 10 + 5 = 15 units. The
  // metrics are in logical units, so they are read after the mapping and the font are set.
  const int line = metrics.tmHeight + metrics.tmHeight / 2;
  const int unit = metrics.tmMaxCharWidth / 2;
  // With a widest character of 12 units a column unit is 6, so column 20 starts at 40 + 20 * 6 =
  // 160.
  auto at = [&](int column) { return kLeft + column * unit; };

  // The acquisition card (online): a driver that cannot be opened leaves no job behind.
  CString card;
  if (!m_bOffLine) {
    if (!m_AqcDev.Open(m_strADDeviceName)) {
      dc.AbortDoc();
      if (previous) dc.SelectObject(previous);
      return 0;
    }
    _KVADD_Device_Info info{};
    if (m_AqcDev.GetDeviceInfo(&info)) {
      // The length is bounded by the size of the field, so a name that fills it without a
      // terminating zero is not read past its end.
      const char* name = reinterpret_cast<const char*>(info.DriverData);
      card = CString(name, static_cast<int>(strnlen(name, sizeof info.DriverData)));
    }
    // The device is needed only for its name and is closed before any text is written. If the
    // query fails, the name stays empty and the card line is left out of the heading.
    m_AqcDev.Close();
  }

  int y = kTop;
  // Position y is captured by reference, so each call writes on the line that is current at that
  // moment. Moving to the next line is left to the code below.
  auto write = [&](int column, const CString& text) { dc.TextOut(at(column), y, text); };
  CString text;
  write(0, KvtLoadString(kCalPrintTitle));
  y += line;
  const CSDateTime created = m_pHeader ? m_pHeader->GetCreationDateTime() : CSDateTime();
  text.Format(KvtLoadString(kCreated), created.AsString(kDateForm));
  write(0, text);
  y += line;
  text.Format(KvtLoadString(kMontage), m_pRecMontage ? m_pRecMontage->GetMontageName() : "");
  write(0, text);
  y += line;
  if (!card.IsEmpty()) {
    text.Format(KvtLoadString(kCard), card.GetString());
    write(0, text);
    y += line;
  }
  write(0, CString('_', 62));
  y += line;

  write(kColInLow, KvtLoadString(kInputs));
  write(kColOutLow, KvtLoadString(kOutputs));
  y += line;
  // Each entry gives the column, the id of its heading and the number of underscores drawn beneath
  // it. Both loops below read this table, which keeps the rules under their headings.
  const struct {
    int column;
    UINT heading;
    int rule;
  } headings[] = {{kColName, kCalPrintName, 5},   {kColType, kType, 4},       {kColUnit, kCalPrintUnit, 4},
                  {kColInLow, kMin, 3},   {kColInHigh, kMax, 4},      {kColOutLow, kMin, 3},
                  {kColOutHigh, kMax, 4}, {kColGain, kGain, 4},       {kColOffset, kOffset, 6}};
  for (const auto& heading : headings) write(heading.column, KvtLoadString(heading.heading));
  y += line;
  for (const auto& heading : headings) write(heading.column, CString('_', heading.rule));
  y += line;

  const UINT channels = ChannelCount();
  for (UINT i = 0; i < channels; ++i) {
    // Counting from 1 lets the bar reach its upper bound, the channel count, on the last row.
    if (progress) progress->SetPos(i + 1);
    const CALCHANINFO info = m_lstChannels.GetChannelCalInfoAt(i);
    write(kColName, info.strName);
    write(kColType, KvtGetTraceTypeName(info.nType));
    write(kColUnit, KvtGetUnitName(info.nUnit));
    write(kColInLow, Number(info.fInLow));
    write(kColInHigh, Number(info.fInHigh));
    write(kColOutLow, Number(info.fOutLow));
    write(kColOutHigh, Number(info.fOutHigh));
    write(kColGain, Number(info.fGain));
    write(kColOffset, Number(info.fOffset));
    y += line;
    // With 15-unit lines and no card line, seven heading lines put the first row at 205, and after
    // 53 rows y is 1000 and the page ends. Later pages carry no heading and start at 100, which
    // gives them 60 rows.
    if (y >= kBottom) {
      dc.EndPage();
      dc.StartPage();
      MapPage(dc, MM_ANISOTROPIC);
      y = kTop;
    }
  }
  dc.EndPage();
  dc.EndDoc();
  if (previous && !dc.SelectObject(previous)) {
    KvtDumpStack();
    KvtAssert(nullptr, kCalPrintSourceUnit, 1903);
  }
  return 1;
}
