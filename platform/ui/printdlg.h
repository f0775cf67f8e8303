// Printers and the print dialogs: the printer list and each printer's information (EnumPrinters,
// OpenPrinter, GetPrinter), its settings (DocumentProperties, DEVMODE in printing.h), the device-names
// block, and CPrintDialog with PRINTDLG for printing and print set-up.
//
// The printers are the print system's followed by the PDF printer (printing.h). A printer's driver name
// is its make and model, its port its device address, its comment its description. DEVMODE and DEVNAMES
// travel in moveable global memory blocks (globalmem.h) that the owner of the PRINTDLG frees.
#pragma once

#include "platform/base/globalmem.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/printing.h"

#define ERROR_INVALID_PRINTER_NAME 1801
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124
#endif

// Offsets in characters from the block's start; the first text follows the header at 8.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
typedef DEVNAMES* LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

struct PRINTER_INFO_4 {
  LPSTR pPrinterName;
  LPSTR pServerName;  // null for the machine's own printers
  DWORD Attributes;
};
struct PRINTER_INFO_2 {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODE pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
typedef PRINTER_INFO_2* PPRINTER_INFO_2;
typedef PRINTER_INFO_4* PPRINTER_INFO_4;

// Levels 2 and 4 into the caller's buffer: the records, then the texts and settings they point at. A
// buffer too small: FALSE, ERROR_INSUFFICIENT_BUFFER and *pcbNeeded the bytes needed.
BOOL EnumPrinters(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                  LPDWORD pcReturned);
// FALSE with ERROR_INVALID_PRINTER_NAME for a printer that is not in the list.
BOOL OpenPrinter(LPSTR pPrinterName, HANDLE* phPrinter, void* pDefault);
BOOL GetPrinter(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL ClosePrinter(HANDLE hPrinter);

#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY

// fMode 0: the bytes a DEVMODE of the printer needs. Otherwise starts from the printer's defaults, merges
// the fields pDevModeInput names (DM_IN_BUFFER; values the printer does not know are left as they were),
// shows the printer's properties dialog (DM_IN_PROMPT: IDOK or IDCANCEL, nothing written on Cancel) and
// writes the result (DM_OUT_BUFFER). IDOK, or -1 for an unknown printer.
LONG DocumentProperties(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODE pDevModeOutput,
                        PDEVMODE pDevModeInput, DWORD fMode);

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_ENABLESETUPHOOK 0x00002000
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000

struct PRINTDLG {
  DWORD lStructSize = sizeof(PRINTDLG);
  HWND hwndOwner = nullptr;
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
  HDC hDC = nullptr;
  DWORD Flags = 0;
  WORD nFromPage = 0;
  WORD nToPage = 0;
  WORD nMinPage = 0;
  WORD nMaxPage = 0;
  WORD nCopies = 1;
  HINSTANCE hInstance = nullptr;
  LPARAM lCustData = 0;
  void* lpfnPrintHook = nullptr;
  void* lpfnSetupHook = nullptr;
  LPCSTR lpPrintTemplateName = nullptr;
  LPCSTR lpSetupTemplateName = nullptr;
  HGLOBAL hPrintTemplate = nullptr;
  HGLOBAL hSetupTemplate = nullptr;
};
typedef PRINTDLG* LPPRINTDLG;

// The print (or print set-up) dialog without a dialog object; TRUE on OK.
BOOL PrintDlg(LPPRINTDLG lppd);

// Control ids of the print dialogs beyond the common ones.
#define cmb2 0x0471
#define rad4 0x0423

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CPrintDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  // A print dialog returns a printer context (PD_RETURNDC); a set-up dialog chooses printer, orientation
  // and paper only.
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                        CWnd* pParentWnd = nullptr);

  // Starts from m_pd's blocks (the default printer's when there are none); on OK they hold the choice
  // (new blocks; the old ones are freed) and, with PD_RETURNDC, hDC the printer context. With
  // PD_RETURNDEFAULT nothing is shown: the default printer's blocks are made.
  INT_PTR DoModal() override;
  // The default printer's DEVMODE and DEVNAMES into m_pd (which must hold none), and hDC with PD_RETURNDC.
  BOOL GetDefaults();
  // A printer context from m_pd's blocks; also kept in m_pd.hDC. Null when the printer cannot be opened.
  HDC CreatePrinterDC();
  HDC GetPrinterDC() const { return m_pd.hDC; }

  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;
  // The locked DEVMODE of m_pd (null without one); the caller unlocks m_pd.hDevMode.
  LPDEVMODE GetDevMode() const;
  int GetCopies() const;
  BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
  int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
  int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }

  PRINTDLG m_pd;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnPrinterChange();
  afx_msg void OnProperties();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPrinter();
  void ShowSettings();
  bool m_bSetup;
  CString m_printer;
  std::vector<BYTE> m_settings;  // the DEVMODE being edited, private bytes included
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace platform::ui {
// A DEVMODE's bytes as a printer's settings: false when its sizes do not fit `size` or its private bytes
// are not a list of "name=value" texts.
struct PrinterSettings {
  short orientation = DMORIENT_PORTRAIT;
  short paper = DMPAPER_A4;
  short copies = 1;
  short collate = DMCOLLATE_FALSE;
  DWORD fields = 0;  // the DM_* fields given
  std::map<std::string, std::string> options;
};
bool ReadDevMode(const void* bytes, size_t size, PrinterSettings* settings);
// The DEVMODE bytes of a printer with these settings.
std::vector<BYTE> WriteDevMode(const std::string& printer, const PrinterSettings& settings);
}  // namespace platform::ui
