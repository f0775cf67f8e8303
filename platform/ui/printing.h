// Printers and print jobs.
//
// The printers are those the print system offers (CUPS, through the toolkit), followed by the PDF
// printer, which writes a PDF file of A4 pages without margins at 600 dots per inch; it is the default
// printer when the print system has none. A printer context comes from CDC::CreateDC with a printer's
// name; StartDoc/StartPage/EndPage/EndDoc run the job (dc.h). A PDF job writes the file named by
// DOCINFO::lpszOutput, else by CreateDC's output, else "<document name>.pdf" in the user's documents
// folder (characters that cannot be in a file name become '_').
#pragma once

#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/geometry.h"

namespace platform::ui {

extern const char kPdfPrinterName[];  // "PDF"

std::vector<std::string> PrinterNames();
std::string DefaultPrinterName();

}  // namespace platform::ui

// What the framework's print loop passes between the view's printing functions. The page range the
// print dialog would hold lives here (the dialog belongs to the window layer).
class CPrintInfo {
 public:
  CPrintInfo() = default;

  void SetMinPage(UINT page) { m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_nMaxPage = page; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
  UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }
  void SetFromPage(UINT page) { m_nFromPage = page; }
  void SetToPage(UINT page) { m_nToPage = page; }
  UINT GetOffsetPage() const { return m_nOffsetPage; }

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
