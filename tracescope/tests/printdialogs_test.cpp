// The trace view's print dialog: what it shows and accepts, the printer and settings a print gets, and
// printing from the preview with the choices made before it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/preview.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "testsupport/pdfpages.h"
#include "printtest.h"
#include "traceviewtest.h"
#include "tracescope/traceview/printdialogs.h"
#include "tracescope/traceview/tracevwprint.h"

namespace {

using platform::ui::PrinterDescription;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr int kPropertiesPortrait = 0x0420;  // rad1 of the printer's property sheet
constexpr int kPrintCommand = 33104;

SignalSpec Signal256() {
  SignalSpec signal;
  signal.baseFrequency = 256;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}};
  signal.samplesRecord = 64;
  return signal;
}

// Two printers of the print system, Alpha the default, then the PDF printer.
struct TestPrinters {
  std::vector<PrinterDescription> printers;
  TestPrinters() {
    PrinterDescription alpha;
    alpha.name = "Alpha";
    alpha.makeAndModel = "Alpha LaserJet";
    alpha.port = "usb://alpha";
    alpha.comment = "Front desk";
    alpha.isDefault = true;
    PrinterDescription beta;
    beta.name = "Beta";
    beta.makeAndModel = "Beta Inkjet";
    beta.port = "ipp://beta";
    beta.comment = "Ward 2";
    printers = {alpha, beta};
    platform::ui::SetPrintSystemForTesting(&printers);
  }
  ~TestPrinters() { platform::ui::SetPrintSystemForTesting(nullptr); }
};

// What a device-names block holds.
struct Names {
  WORD driverOffset = 0;
  std::string driver, device, port;
  WORD isDefault = 0xFFFF;
};
Names NamesOf(HGLOBAL block) {
  Names names;
  if (!block || GlobalSize(block) < sizeof(DEVNAMES)) return names;
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  DEVNAMES header;
  std::memcpy(&header, bytes, sizeof header);
  names.driverOffset = header.wDriverOffset;
  names.driver = bytes + header.wDriverOffset;
  names.device = bytes + header.wDeviceOffset;
  names.port = bytes + header.wOutputOffset;
  EXPECT_EQ(header.wDeviceOffset, header.wDriverOffset + names.driver.size() + 1);
  EXPECT_EQ(header.wOutputOffset, header.wDeviceOffset + names.device.size() + 1);
  names.isDefault = header.wDefault;
  GlobalUnlock(block);
  return names;
}

DEVMODE ModeOf(HGLOBAL block) {
  DEVMODE mode{};
  if (block && GlobalSize(block) >= sizeof mode) {
    std::memcpy(&mode, GlobalLock(block), sizeof mode);
    GlobalUnlock(block);
  }
  return mode;
}

bool StaysOpen(uitest::DialogDriver& d) {
  CWnd* dialog = CWnd::FromHandle(d.Handle());
  return dialog && dialog->ContinueModal();
}

BOOL NoPrinters(std::vector<BYTE>* buffer, DWORD* count) {
  buffer->clear();
  *count = 0;
  return TRUE;
}

class PrintDialogs : public printtest::PrintTest {
 protected:
  // The dialog as the print run reaches it, for the print command (request 1).
  INT_PTR Run(CMyPrintDialog& dialog, DWORD range) {
    CTracePrintState::Get().m_nPrintRequest = 1;
    dialog.m_pd.Flags |= range | PD_RETURNDC;
    const INT_PTR result = app.DoPrintDialog(&dialog);
    if (dialog.m_pd.hDC) {
      ::DeleteDC(dialog.m_pd.hDC);
      dialog.m_pd.hDC = nullptr;
    }
    return result;
  }
  void SetAppOrientation(short orientation) {
    PRINTDLG pd;
    ASSERT_TRUE(app.GetPrinterDeviceDefaults(&pd));
    auto* mode = static_cast<DEVMODE*>(GlobalLock(app.m_hDevMode));
    mode->dmFields |= DM_ORIENTATION;
    mode->dmOrientation = orientation;
    GlobalUnlock(app.m_hDevMode);
  }
};

TEST_F(PrintDialogs, TheDialogShowsThePrintersAndKeepsNumbersOutsideTheRangeOut) {
  TestPrinters printers;
  CMyPrintDialog dialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS, nullptr);
  EXPECT_EQ(dialog.m_pd.Flags & ~static_cast<DWORD>(PD_RETURNDC), 12u);
  int shown = 0;
  uitest::OnDialog(CPrintDlg::IDD, [&](uitest::DialogDriver& d) {
    ++shown;
    EXPECT_EQ(d.Caption(), "Print");
    EXPECT_EQ(d.Text(CPrintDlg::kType), "Alpha LaserJet");
    EXPECT_EQ(d.Text(CPrintDlg::kWhere), "usb://alpha");
    EXPECT_EQ(d.Text(CPrintDlg::kComment), "Front desk");
    EXPECT_EQ(d.Text(CPrintDlg::kStatus), "");
    EXPECT_EQ(d.Items(CPrintDlg::kPrinter), (std::vector<CString>{"Alpha", "Beta", "PDF"}));
    EXPECT_EQ(d.Selection(CPrintDlg::kPrinter), 0);
    EXPECT_FALSE(d.IsEnabled(CPrintDlg::kSelection));
    EXPECT_EQ(d.CheckState(CPrintDlg::kPages), BST_CHECKED);
    EXPECT_TRUE(d.IsEnabled(CPrintDlg::kPageCount));
    EXPECT_EQ(d.Text(CPrintDlg::kCopies), "1");
    EXPECT_EQ(d.CheckState(CPrintDlg::kToFile), BST_UNCHECKED);
    d.Select(CPrintDlg::kPrinter, 1);
    EXPECT_EQ(d.Text(CPrintDlg::kType), "Beta Inkjet");
    EXPECT_EQ(d.Text(CPrintDlg::kWhere), "ipp://beta");
    EXPECT_EQ(d.Text(CPrintDlg::kComment), "Ward 2");
    EXPECT_EQ(d.Text(CPrintDlg::kStatus), "");
    // Each refused: the dialog stays (a number outside 1..999 with the framework's range message).
    struct Case {
      const char* pages;
      const char* copies;
      const char* printer;
      size_t messages;
    } const cases[] = {{"0", "2", "Beta", 1}, {"1000", "2", "Beta", 1}, {"5", "0", "Beta", 1},
                       {"5", "1000", "Beta", 1}, {"5", "2", "", 0}};
    for (const Case& c : cases) {
      d.SetText(CPrintDlg::kPageCount, c.pages);
      d.SetText(CPrintDlg::kCopies, c.copies);
      d.SetText(CPrintDlg::kPrinter, c.printer);
      if (c.messages) uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      EXPECT_TRUE(StaysOpen(d)) << c.pages << " " << c.copies << " '" << c.printer << "'";
      EXPECT_EQ(uitest::TakeMessageBoxes().size(), c.messages) << c.pages << " " << c.copies;
    }
    d.SetText(CPrintDlg::kPrinter, "Beta");
    d.SetText(CPrintDlg::kCopies, "3");
    d.Click(IDOK);
    EXPECT_FALSE(StaysOpen(d));
  });
  EXPECT_EQ(Run(dialog, PD_PAGENUMS | PD_NOSELECTION), IDOK);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(dialog.m_pd.Flags & 0x2F, static_cast<DWORD>(PD_NOSELECTION | PD_NOPAGENUMS | PD_PAGENUMS));
  EXPECT_EQ(dialog.m_pd.nFromPage, 1);
  EXPECT_EQ(dialog.m_pd.nToPage, 5);
  EXPECT_EQ(dialog.m_pd.nCopies, 3);
  // Beta's own block, which the application keeps as its printer selection.
  EXPECT_EQ(app.m_hDevNames, dialog.m_pd.hDevNames);
  const Names names = NamesOf(dialog.m_pd.hDevNames);
  EXPECT_EQ(names.driverOffset, 8);
  EXPECT_EQ(names.driver, "Beta Inkjet");
  EXPECT_EQ(names.device, "Beta");
  EXPECT_EQ(names.port, "ipp://beta");
  EXPECT_EQ(names.isDefault, 0);
  EXPECT_EQ(ModeOf(dialog.m_pd.hDevMode).dmCopies, 3);
}

TEST_F(PrintDialogs, TheChosenPrinterPrintsWithTheRememberedOrientationAndTheDialogsCopies) {
  TestPrinters printers;
  struct Case {
    const char* name;
    int printer;     // index in the list; 0 is the default
    bool selection;  // the recording has selections and "&Selection" is chosen
    bool portraitInAlphasSheet;
    std::string device;
    short orientation;
    DWORD range;
    WORD toPage;
  } const cases[] = {
      {"default, selection", 0, true, false, "Alpha", DMORIENT_LANDSCAPE, PD_SELECTION | PD_NOPAGENUMS, 1000},
      {"another printer", 1, false, false, "Beta", DMORIENT_LANDSCAPE, PD_PAGENUMS | PD_NOSELECTION, 2},
      // The orientation set in the first printer's sheet holds for the other one chosen after it.
      {"portrait on Alpha, then Beta", 1, false, true, "Beta", DMORIENT_PORTRAIT, PD_PAGENUMS | PD_NOSELECTION, 2},
      {"portrait on Alpha", 0, false, true, "Alpha", DMORIENT_PORTRAIT, PD_PAGENUMS | PD_NOSELECTION, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.UpdatePrinterSelection(TRUE);  // the default printer again, at the orientation the first print sets
    SetAppOrientation(DMORIENT_LANDSCAPE);
    CMyPrintDialog dialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS, nullptr);
    uitest::OnDialog(CPrintDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.IsEnabled(CPrintDlg::kSelection), c.selection);
      EXPECT_EQ(d.CheckState(CPrintDlg::kSelection), c.selection ? BST_CHECKED : BST_UNCHECKED);
      EXPECT_EQ(d.IsEnabled(CPrintDlg::kPageCount), !c.selection);
      if (c.portraitInAlphasSheet) {
        uitest::OnDialog(PRNPROPDLGORD, [](uitest::DialogDriver& sheet) {
          sheet.Click(kPropertiesPortrait);
          sheet.Click(IDOK);
        });
        d.Click(CPrintDlg::kProperties);
      }
      d.Select(CPrintDlg::kPrinter, c.printer);
      d.SetText(CPrintDlg::kPageCount, "2");
      d.SetText(CPrintDlg::kCopies, "4");
      d.Click(IDOK);
    });
    const DWORD given = c.selection ? PD_SELECTION | PD_NOPAGENUMS : PD_PAGENUMS | PD_NOSELECTION;
    ASSERT_EQ(Run(dialog, given), IDOK);
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_EQ(dialog.m_pd.Flags & c.range, c.range);
    EXPECT_EQ(dialog.m_pd.nToPage, c.toPage);
    EXPECT_EQ(NamesOf(dialog.m_pd.hDevNames).device, c.device);
    const DEVMODE mode = ModeOf(dialog.m_pd.hDevMode);
    EXPECT_EQ(mode.dmOrientation, c.orientation);
    EXPECT_EQ(mode.dmCopies, 4);
    EXPECT_EQ(CTracePrintState::Get().m_dmRemembered.dmOrientation, c.orientation);
  }
}

TEST_F(PrintDialogs, NoPrinterOrAPrinterGoneBeforeOkPrintsNothing) {
  TestPrinters printers;
  // No printer at all: the message, and no dialog.
  CMyPrintDialog::SetEnumerationForTesting(&NoPrinters);
  {
    CMyPrintDialog dialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS, nullptr);
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(Run(dialog, PD_PAGENUMS | PD_NOSELECTION), 0);
    EXPECT_EQ(dialog.m_pd.hDC, nullptr);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(),
              std::vector<std::string>{"Before you can print, you need to install a printer.\nTo do this, click "
                                       "Start, point to Settings, click Printers, and then double-click Add Printer."});
  }
  CMyPrintDialog::SetEnumerationForTesting(nullptr);
  // Beta chosen, then gone from the print system before OK.
  const std::vector<PrinterDescription> onlyAlpha = {printers.printers[0]};
  CMyPrintDialog dialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS, nullptr);
  uitest::OnDialog(CPrintDlg::IDD, [&](uitest::DialogDriver& d) {
    d.Select(CPrintDlg::kPrinter, 1);
    platform::ui::SetPrintSystemForTesting(&onlyAlpha);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
  });
  EXPECT_EQ(Run(dialog, PD_PAGENUMS | PD_NOSELECTION), IDCANCEL);
  EXPECT_EQ(dialog.m_pd.hDC, nullptr);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"No PrinterDevice."});
}

TEST_F(PrintDialogs, CtrlPPrintsTheChosenPagesToAPdfFile) {
  testsupport::TempFolder folder("printdialogs_test");
  const std::vector<PrinterDescription> none;  // the PDF printer alone
  platform::ui::SetPrintSystemForTesting(&none);
  ProbeView* view = Open(1200, {}, {}, Signal256());  // 300 s
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 30, 600);
  const std::string pdf = folder.path() + "/pages.pdf";
  uitest::OnDialog(CPrintDlg::IDD, [&](uitest::DialogDriver& d) {
    d.SetText(CPrintDlg::kPageCount, "2");
    d.Click(CPrintDlg::kToFile);
    d.Click(IDOK);
  });
  // The print run asks for the file's name.
  CString asked;
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    asked = d.Asked().defaultExtension;
    d.AnswerPath(pdf.c_str());
  });
  view->SendMessage(WM_COMMAND, kPrintCommand);
  uitest::PumpMessages();
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(asked, "pdf");
  const pdfpages::PdfPages pages = pdfpages::PagesOf(pdf);
  EXPECT_EQ(pages.count, 2);
  EXPECT_TRUE(pages.landscape);
  EXPECT_TRUE(pdfpages::HasInk(pdf, 2, folder.path()));
  EXPECT_EQ(view->PrintSet(), nullptr);
}

TEST_F(PrintDialogs, PreviewWithTheSelectionAndItsPrintButtonUseTheDialogsChoices) {
  testsupport::TempFolder folder("printdialogs_test");
  TestPrinters printers;
  // 128 Hz at 15 s per page: 30 records a page; selections of 10 and 40 records: two pages.
  SignalSpec signal;
  signal.baseFrequency = 128;
  signal.channels = {{"E1", 1, 128}};
  signal.samplesRecord = 64;
  ProbeView* view = Open(200, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  view->SetTimeScale(FALSE, 30, 15);
  CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
  fileSet->AddSelection(10 * 64, 20 * 64 - 1, 0);
  fileSet->AddSelection(100 * 64, 140 * 64 - 1, 0);
  uitest::OnDialog(CPrintDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.CheckState(CPrintDlg::kSelection), BST_CHECKED);
    EXPECT_FALSE(d.IsEnabled(CPrintDlg::kPageCount));
    d.Select(CPrintDlg::kPrinter, 1);
    d.SetText(CPrintDlg::kCopies, "2");
    d.Click(CPrintDlg::kToFile);
    d.Click(CPrintDlg::kPreview);
  });
  view->SendMessage(WM_COMMAND, kPrintCommand);
  const CTracePrintState& state = CTracePrintState::Get();
  EXPECT_EQ(state.m_nPrintRequest, 2);
  EXPECT_TRUE(state.m_bPreviewSelection);
  EXPECT_EQ(state.m_strRememberedPrinter, "Beta");
  EXPECT_EQ(state.m_nRememberedCopies, 2);
  EXPECT_EQ(view->PrintSet(), nullptr);  // the print run stopped; the posted command opens the preview
  uitest::PumpMessages();
  auto* preview = dynamic_cast<CPreviewView*>(main->GetActiveView());
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(main->IsFullScreen());
  EXPECT_TRUE(view->PrintSelection());
  // Its Print button: no dialog, the remembered printer, the selection's two pages into the file.
  const std::string pdf = folder.path() + "/selection.pdf";
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) { d.AnswerPath(pdf.c_str()); });
  PRINTDLG used;
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_FALSE(main->IsFullScreen());
  EXPECT_FALSE(CMainFrame::PrintPreviewFlag());
  EXPECT_EQ(pdfpages::PagesOf(pdf).count, 2);
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&used));
  EXPECT_EQ(NamesOf(used.hDevNames).device, "Beta");
  EXPECT_EQ(ModeOf(used.hDevMode).dmCopies, 2);
}

TEST_F(PrintDialogs, APortraitChoiceMadeAfterTheFirstPrintStaysInForce) {
  TestPrinters printers;
  ProbeView* view = Open(240, {}, {}, Signal256());
  ASSERT_NE(view, nullptr);
  uitest::OnDialog(CPrintDlg::IDD, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  view->SendMessage(WM_COMMAND, kPrintCommand);
  EXPECT_EQ(ModeOf(app.m_hDevMode).dmOrientation, DMORIENT_LANDSCAPE);  // the first print of the run
  SetAppOrientation(DMORIENT_PORTRAIT);                                  // as Print Setup would
  short remembered = 0;
  uitest::OnDialog(CPrintDlg::IDD, [&](uitest::DialogDriver& d) {
    remembered = CTracePrintState::Get().m_dmRemembered.dmOrientation;
    d.Click(IDCANCEL);
  });
  view->SendMessage(WM_COMMAND, kPrintCommand);
  EXPECT_EQ(remembered, DMORIENT_PORTRAIT);
  EXPECT_EQ(ModeOf(app.m_hDevMode).dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

}  // namespace
