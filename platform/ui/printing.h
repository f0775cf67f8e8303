// Printers and print jobs.
//
// The printers are those the print system offers (CUPS, through the toolkit), followed by the PDF
// printer, which writes a PDF file of A4 pages without margins at 600 dots per inch; it is the default
// printer when the print system has none. A printer context comes from CDC::CreateDC with a printer's
// name; StartDoc/StartPage/EndPage/EndDoc run the job (dc.h). A PDF job writes the file named by
// DOCINFO::lpszOutput, else by CreateDC's output, else "<document name>.pdf" in the user's documents
// folder (characters that cannot be in a file name become '_').
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/geometry.h"

// A printer's settings as CreateDC takes them (its init data) and the print dialogs pass them on: the
// 156-byte public part, then dmDriverExtra private bytes. The fields named in dmFields count; this
// platform reads orientation, paper size, copies and collation, and keeps the printer's other options in
// the private bytes as "name=value" texts, each ending with 0.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_COPIES 0x00000100
#define DM_COLLATE 0x00008000
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1

struct DEVMODE {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODE) == 156, "the public part of DEVMODE is 156 bytes");
typedef DEVMODE* LPDEVMODE;
typedef DEVMODE* PDEVMODE;

namespace platform::ui {

extern const char kPdfPrinterName[];  // "PDF"

std::vector<std::string> PrinterNames();
std::string DefaultPrinterName();

// A printer as the print system describes it.
struct PrinterDescription {
  std::string name;
  std::string makeAndModel;  // shown as the driver
  std::string port;          // the device address
  std::string comment;       // the description
  std::string location;
  bool isDefault = false;
  std::map<std::string, std::string> options;  // the print system's other options
};
// The print system's printers, then the PDF printer.
std::vector<PrinterDescription> PrinterDescriptions();
// For tests: these printers stand for the print system's (null: the real print system again). They print
// as the PDF printer does.
void SetPrintSystemForTesting(const std::vector<PrinterDescription>* printers);

}  // namespace platform::ui

// What the framework's print loop passes between the view's printing functions. The page range the
// print dialog would hold lives here (the dialog belongs to the window layer).
class CPrintDialog;

class CPrintInfo {
 public:
  // Makes the job's print dialog (all pages, copies in the printer's settings, no selection).
  CPrintInfo();
  // Deletes the print dialog (its blocks and context are not its own).
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT page) { m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_nMaxPage = page; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
  UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }
  void SetFromPage(UINT page) { m_nFromPage = page; }
  void SetToPage(UINT page) { m_nToPage = page; }
  UINT GetOffsetPage() const { return m_nOffsetPage; }

  // Owned; a view may replace it with a dialog of its own (deleting this one).
  CPrintDialog* m_pPD = nullptr;
  BOOL m_bDocObject = FALSE;
  DWORD m_dwFlags = 0;
  UINT m_nOffsetPage = 0;
  BOOL m_bPreview = FALSE;
  BOOL m_bDirect = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  CString m_strPageDesc = "Page %u\nPages %u-%u\n";
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;
  UINT m_nJobNumber = 0;

 private:
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;
  UINT m_nFromPage = 0;
  UINT m_nToPage = 0;
};
