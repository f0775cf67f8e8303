// The views' print command: the print loop, the printing-status window and its Cancel.
#include <algorithm>

#include "platform/ui/commdlg.h"
#include "platform/base/encoding.h"
#include "platform/ui/dc.h"
#include "platform/ui/dcdata.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"

namespace {

const UINT kStatusDocument = 100;
const UINT kStatusPrinter = 101;
const UINT kStatusPage = 102;

// The window shown while a job prints; its Cancel (or closing it) ends the job at the next page.
class CPrintingDialog : public CDialog {
 public:
  BOOL Open(CWnd* parent, const CString& document, const CString& printer) {
    platform::ui::DialogTemplate t = platform::ui::PlatformDialogTemplate("Drucken", 180, 80);
    t.style &= ~static_cast<DWORD>(DS_MODALFRAME);
    platform::ui::AddDialogItem(t, "STATIC", document, kStatusDocument, SS_CENTER | SS_NOPREFIX, 7, 8, 166, 8);
    platform::ui::AddDialogItem(t, "STATIC", "auf " + printer, kStatusPrinter, SS_CENTER | SS_NOPREFIX, 7, 20, 166, 8);
    platform::ui::AddDialogItem(t, "STATIC", "", kStatusPage, SS_CENTER, 7, 34, 166, 8);
    platform::ui::AddDialogItem(t, "BUTTON", "Abbrechen", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, 62, 56, 56, 14);
    const std::vector<BYTE> bytes = platform::ui::BuildDialogTemplate(t);
    if (!CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), parent)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
  }
  void ShowPage(UINT page) {
    CString text;
    text.Format("Seite %u", page);
    SetDlgItemText(kStatusPage, text);
  }

 protected:
  void OnCancel() override {
    s_userAbort = TRUE;
    ShowWindow(SW_HIDE);
  }

 public:
  static BOOL s_userAbort;
};
BOOL CPrintingDialog::s_userAbort = FALSE;

// The jobs' abort procedure: keeps the status window (and the program) answering between pages and
// tells whether Cancel was pressed.
BOOL PrintAbortProc(HDC, int) {
  PumpWaitingMessages();
  return !CPrintingDialog::s_userAbort;
}

}  // namespace

void CView::OnFilePrint() {
  CPrintInfo printInfo;
  const MSG* msg = GetCurrentMessage();
  if (msg && msg->message == WM_COMMAND && LOWORD(msg->wParam) == ID_FILE_PRINT_DIRECT) printInfo.m_bDirect = TRUE;
  if (!OnPreparePrinting(&printInfo) || !printInfo.m_pPD) return;
  const HDC printerDc = printInfo.m_pPD->m_pd.hDC;
  if (!printerDc) return;

  // Printing to a file: the dialog asked for it, the file's name is asked for now.
  CString output;
  if (printInfo.m_pPD->m_pd.Flags & PD_PRINTTOFILE) {
    CFileDialog fileDialog(FALSE, "pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           "PDF-Dateien (*.pdf)|*.pdf|Alle Dateien (*.*)|*.*||", this);
    if (fileDialog.DoModal() != IDOK) {
      ::DeleteDC(printerDc);
      printInfo.m_pPD->m_pd.hDC = nullptr;
      return;
    }
    output = fileDialog.GetPathName();
  }

  CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
  if (title.GetLength() > 31) title = title.Left(31);
  DOCINFO docInfo{};
  docInfo.cbSize = sizeof(DOCINFO);
  docInfo.lpszDocName = title;
  docInfo.lpszOutput = output.IsEmpty() ? nullptr : static_cast<LPCSTR>(output);

  CDC dcPrint;
  dcPrint.Attach(printerDc);
  dcPrint.m_bPrinting = TRUE;
  OnBeginPrinting(&dcPrint, &printInfo);

  CPrintingDialog status;
  CPrintingDialog::s_userAbort = FALSE;
  CWnd* top = GetTopLevelParent();
  status.Open(top, title, printInfo.m_pPD->GetDeviceName());
  if (top) top->EnableWindow(FALSE);
  dcPrint.SetAbortProc(PrintAbortProc);

  const bool started = dcPrint.StartDoc(&docInfo) > 0;
  bool failed = !started;
  // The range as it stands after OnBeginPrinting, inside the document's pages.
  UINT first = printInfo.GetFromPage(), last = printInfo.GetToPage();
  first = std::clamp(first, printInfo.GetMinPage(), std::max(printInfo.GetMinPage(), printInfo.GetMaxPage()));
  last = std::clamp(last, printInfo.GetMinPage(), std::max(printInfo.GetMinPage(), printInfo.GetMaxPage()));
  const int step = last >= first ? 1 : -1;
  for (printInfo.m_nCurPage = first; !failed; printInfo.m_nCurPage += step) {
    OnPrepareDC(&dcPrint, &printInfo);
    if (!printInfo.m_bContinuePrinting) break;
    status.ShowPage(printInfo.m_nCurPage);
    printInfo.m_rectDraw.SetRect(0, 0, dcPrint.GetDeviceCaps(HORZRES), dcPrint.GetDeviceCaps(VERTRES));
    dcPrint.DPtoLP(&printInfo.m_rectDraw);
    if (dcPrint.StartPage() <= 0) {
      failed = true;
      break;
    }
    OnPrint(&dcPrint, &printInfo);
    if (dcPrint.EndPage() <= 0 || !PrintAbortProc(dcPrint.m_hDC, 0)) failed = true;
    if (printInfo.m_nCurPage == last) break;
  }
  if (failed)
    dcPrint.AbortDoc();
  else
    dcPrint.EndDoc();

  if (top) top->EnableWindow(TRUE);
  OnEndPrinting(&dcPrint, &printInfo);
  if (status.m_hWnd) status.DestroyWindow();
  // A job that failed (not one the user cancelled) is told, as the system tells a job it cannot print:
  // the toolkit only writes to the error stream.
  if (failed && !CPrintingDialog::s_userAbort) {
    CString message = started ? "Der Druckauftrag konnte nicht beendet werden." : "Der Druckauftrag konnte nicht gestartet werden.";
    const platform::ui::DcData* data = platform::ui::DcDataOf(printerDc);
    const std::string file = data && data->printer ? data->printer->OutputFile() : std::string();
    if (!file.empty()) message += "\nDie Datei " + CString(platform::Utf8ToCp1252(file).c_str()) + " kann nicht geschrieben werden.";
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  }
  // The print run owns the printer context; a view that deleted it in OnEndPrinting left a handle that
  // no longer names a context, which DeleteDC refuses.
  dcPrint.Detach();
  ::DeleteDC(printerDc);
  if (printInfo.m_pPD) printInfo.m_pPD->m_pd.hDC = nullptr;
}
