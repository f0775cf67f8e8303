// Printers, their settings and the print dialogs, over a print system of two printers made up for the test.
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/printdlg.h"
#include "uifixture.h"

namespace {

using platform::ui::PrinterDescription;

// A list of two invented printers is put in place of the system's own, and the printer functions,
// the print dialogs and the application's printer selection are then run against it. The fixture
// hands the print system the address of its list, so a test that changes the list changes the
// printers on offer. Dialog answers are queued before the call that opens the dialog and run while
// it is up. Settings travel as DEVMODE and DEVNAMES blocks behind global handles, locked for each
// look. The last test needs no printers: it feeds whole and damaged DEVMODE bytes straight to the
// reader.
std::vector<PrinterDescription> TwoPrinters() {
  PrinterDescription laser;
  laser.name = "Labor-Laser";
  laser.makeAndModel = "Laser 4250 PS";
  laser.port = "socket://192.168.1.20:9100";
  laser.comment = "Laser im Schlaflabor";
  laser.location = "Raum 2";
  laser.isDefault = true;
  laser.options = {{"media", "A4"}, {"Duplex", "None"}};
  PrinterDescription ink;
  ink.name = "Station-Tinte";
  ink.makeAndModel = "Tinte 1200";
  ink.port = "usb://Tinte/1200";
  ink.comment = "Tintenstrahl Station";
  ink.options = {{"media", "Letter"}};
  return {laser, ink};
}

// Gives the row of the first exact match, ready to be passed to the dialog driver's Select, or -1
// when no row has the text.
int IndexOf(const std::vector<CString>& items, const char* text) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  return -1;
}

class PrintDialogTest : public UiTest {
 protected:
  void SetUp() override {
    // What earlier tests of the process left unclaimed is theirs.
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    // The print system gets the address of a member, so it must be taken back in TearDown before
    // the fixture is destroyed.
    platform::ui::SetPrintSystemForTesting(&printers);
  }
  void TearDown() override {
    platform::ui::SetPrintSystemForTesting(nullptr);
    // A dialog that opened with no script queued for it fails the test here, which is how a print
    // that should ask nothing is caught.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    // A test that stopped early can leave scripts queued, and they would otherwise answer the
    // dialogs of the next test.
    uitest::ClearScripts();
    UiTest::TearDown();
  }
  // Filled during construction, so it is ready when SetUp passes its address. Each test gets a
  // fresh fixture, so removing a printer in one test does not reach the others.
  std::vector<PrinterDescription> printers = TwoPrinters();
};

TEST_F(PrintDialogTest, EnumPrintersListsThePrintSystemsPrintersThenThePdfPrinter) {
  DWORD needed = 0, count = 0;
  // The size query: with no buffer the call fails but still reports the bytes needed, which the
  // later calls rely on.
  EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The three structures alone are not enough, because the name strings they point to lie in the
  // same buffer.
  ASSERT_GT(needed, 3 * sizeof(PRINTER_INFO_4));
  std::vector<BYTE> buffer(needed);
  // One byte short still fails.
  EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed - 1, &needed, &count));
  ASSERT_TRUE(EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed, &needed,
                           &count));
  // Two printers come from the fixture's list and the third is the PDF printer, which is added
  // after them.
  ASSERT_EQ(count, 3u);
  const auto* info = reinterpret_cast<const PRINTER_INFO_4*>(buffer.data());
  EXPECT_STREQ(info[0].pPrinterName, "Labor-Laser");
  EXPECT_STREQ(info[1].pPrinterName, "Station-Tinte");
  EXPECT_STREQ(info[2].pPrinterName, "PDF");
  EXPECT_EQ(info[0].pServerName, nullptr);
  EXPECT_EQ(info[0].Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT));
  EXPECT_EQ(info[1].Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 3, buffer.data(), needed, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(PrintDialogTest, GetPrinterGivesDriverPortCommentAndSettings) {
  HANDLE printer = nullptr;
  char name[] = "Station-Tinte";
  ASSERT_TRUE(OpenPrinter(name, &printer, nullptr));
  DWORD needed = 0;
  // This call is meant to fail; only the size it leaves in needed matters.
  EXPECT_FALSE(GetPrinter(printer, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinter(printer, 2, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
  EXPECT_STREQ(info->pPrinterName, "Station-Tinte");
  EXPECT_STREQ(info->pDriverName, "Tinte 1200");
  EXPECT_STREQ(info->pPortName, "usb://Tinte/1200");
  EXPECT_STREQ(info->pComment, "Tintenstrahl Station");
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(info->pDevMode->dmSize, sizeof(DEVMODE));
  // The printer's option media=Letter arrives as the public paper size field.
  EXPECT_EQ(info->pDevMode->dmPaperSize, DMPAPER_LETTER);
  EXPECT_TRUE(ClosePrinter(printer));
  // The first close ends the handle, so both a second close and a later query with it must be
  // refused.
  EXPECT_FALSE(ClosePrinter(printer));
  EXPECT_FALSE(GetPrinter(printer, 2, buffer.data(), needed, &needed));
  char missing[] = "Nirgends";
  EXPECT_FALSE(OpenPrinter(missing, &printer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(PrintDialogTest, DocumentPropertiesMergesAndPromptsForTheSettings) {
  HANDLE printer = nullptr;
  char name[] = "Labor-Laser";
  ASSERT_TRUE(OpenPrinter(name, &printer, nullptr));
  // With mode 0 and no buffers the call only returns the size of the settings block. The media
  // option goes into a public field, so Duplex=None is the only private text: 11 characters and a
  // terminator make 12 bytes beyond sizeof(DEVMODE).
  const LONG size = DocumentProperties(nullptr, printer, nullptr, nullptr, nullptr, 0);
  // The printer's other options travel in the private bytes.
  ASSERT_EQ(size, static_cast<LONG>(sizeof(DEVMODE) + std::strlen("Duplex=None") + 1));
  std::vector<BYTE> in(static_cast<size_t>(size)), out(static_cast<size_t>(size));
  ASSERT_EQ(DocumentProperties(nullptr, printer, nullptr, reinterpret_cast<LPDEVMODE>(in.data()), nullptr,
                               DM_OUT_BUFFER),
            IDOK);
  auto* given = reinterpret_cast<LPDEVMODE>(in.data());
  EXPECT_EQ(given->dmDriverExtra, size - sizeof(DEVMODE));
  // Without the prompt: known values are taken, unknown ones leave the printer's.
  given->dmCopies = 3;
  given->dmPaperSize = 777;
  ASSERT_EQ(DocumentProperties(nullptr, printer, nullptr, reinterpret_cast<LPDEVMODE>(out.data()), given,
                               DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  auto* result = reinterpret_cast<LPDEVMODE>(out.data());
  EXPECT_EQ(result->dmCopies, 3);
  EXPECT_EQ(result->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(result->dmOrientation, DMORIENT_PORTRAIT);
  // With the prompt the driver answers landscape; a cancelled prompt writes nothing.
  for (const bool cancel : {true, false}) {
    // The cancelled run comes first and must leave the block as it was, so the accepted run starts
    // from the same settings and the checks after the loop see its result.
    std::vector<BYTE> before = out;
    uitest::OnDialog(PRNPROPDLGORD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), "Eigenschaften von Labor-Laser");
      // The 3 is the copy count merged by the call before the loop, so the prompt starts from the
      // block passed in and not from the printer's defaults.
      EXPECT_EQ(d.Text(edt3), "3");
      d.Click(rad2);
      d.Click(cancel ? IDCANCEL : IDOK);
    });
    // The input pointer leads into out as well, so the same block is read and written by one call.
    EXPECT_EQ(DocumentProperties(nullptr, printer, nullptr, reinterpret_cast<LPDEVMODE>(out.data()), result,
                                 DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              cancel ? IDCANCEL : IDOK);
    if (cancel) {
      EXPECT_EQ(out, before);
    }
  }
  result = reinterpret_cast<LPDEVMODE>(out.data());
  EXPECT_EQ(result->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(result->dmCopies, 3);
  ClosePrinter(printer);
}

TEST_F(PrintDialogTest, DefaultsFillBothBlocksAndMakeAContextOfTheirOrientation) {
  CPrintDialog dialog(FALSE);
  ASSERT_TRUE(dialog.GetDefaults());
  ASSERT_NE(dialog.m_pd.hDevMode, nullptr);
  ASSERT_NE(dialog.m_pd.hDevNames, nullptr);
  const auto* names = static_cast<const DEVNAMES*>(GlobalLock(dialog.m_pd.hDevNames));
  // DEVNAMES starts with four 16-bit words, so the first string can begin at offset 8, directly
  // behind them.
  EXPECT_EQ(names->wDriverOffset, 8);
  EXPECT_STREQ(reinterpret_cast<const char*>(names) + names->wDriverOffset, "Laser 4250 PS");
  EXPECT_EQ(names->wDefault, DN_DEFAULTPRN);
  GlobalUnlock(dialog.m_pd.hDevNames);
  EXPECT_EQ(dialog.GetDeviceName(), "Labor-Laser");
  EXPECT_EQ(dialog.GetDriverName(), "Laser 4250 PS");
  EXPECT_EQ(dialog.GetPortName(), "socket://192.168.1.20:9100");
  // GetDefaults of a print dialog also made its context (portrait), which the test releases.
  ASSERT_NE(dialog.m_pd.hDC, nullptr);
  DeleteDC(dialog.m_pd.hDC);
  for (const short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
    LPDEVMODE mode = dialog.GetDevMode();
    ASSERT_NE(mode, nullptr);
    mode->dmOrientation = orientation;
    // GetDevMode returns the block locked, so each call needs this unlock. The new orientation
    // stays in the block, where CreatePrinterDC finds it.
    GlobalUnlock(dialog.m_pd.hDevMode);
    const HDC dc = dialog.CreatePrinterDC();
    ASSERT_NE(dc, nullptr);
    // The left side is true only when the page is wider than high, so one comparison covers both
    // orientations.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES) > GetDeviceCaps(dc, VERTRES), orientation == DMORIENT_LANDSCAPE);
    DeleteDC(dc);
  }
  // The dialog object does not release these blocks, so the test frees them once the last context
  // is made.
  GlobalFree(dialog.m_pd.hDevMode);
  GlobalFree(dialog.m_pd.hDevNames);
}

// A print dialog that replaces the modal run by choices of its own and keeps its data block, as a program's
// own printer dialog does.
class OwnPrintDialog : public CPrintDialog {
 public:
  explicit OwnPrintDialog(bool selection) : CPrintDialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS), m_selection(selection) {}
  INT_PTR DoModal() override {
    // All four range bits are cleared first, since the constructor set both PD_NO bits and one of
    // them would otherwise contradict the choice made next.
    m_pd.Flags &= ~static_cast<DWORD>(PD_SELECTION | PD_PAGENUMS | PD_NOSELECTION | PD_NOPAGENUMS);
    // The conditional binds more loosely than the | inside its branches, so each branch is a
    // complete pair: one range chosen and the other one barred.
    m_pd.Flags |= m_selection ? PD_SELECTION | PD_NOPAGENUMS : PD_PAGENUMS | PD_NOSELECTION;
    m_pd.nFromPage = 1;
    m_pd.nToPage = m_selection ? 1000 : 4;
    remembered = m_pd;
    // The block is emptied and then restored from the copy, so the range queries that follow have
    // to answer from the restored data.
    m_pd = PRINTDLG();
    m_pd = remembered;
    return IDOK;
  }
  PRINTDLG remembered;

 private:
  bool m_selection;
};

TEST_F(PrintDialogTest, PrintRangeFlagsSurviveTheDataBlock) {
  for (const bool selection : {true, false}) {
    OwnPrintDialog dialog(selection);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The low four bits are PD_SELECTION 1, PD_PAGENUMS 2, PD_NOSELECTION 4 and PD_NOPAGENUMS 8. A
    // selection gives 1 + 8 = 9, a page range 2 + 4 = 6.
    EXPECT_EQ(dialog.m_pd.Flags & 0xF, selection ? 9u : 6u);
    EXPECT_EQ(dialog.PrintSelection(), selection ? TRUE : FALSE);
    EXPECT_EQ(dialog.PrintRange(), selection ? FALSE : TRUE);
    // The selection case stored 1000 in nToPage, yet the answer is -1, because page numbers count
    // only while PD_PAGENUMS is set.
    EXPECT_EQ(dialog.GetToPage(), selection ? -1 : 4);
  }
}

TEST_F(PrintDialogTest, PrintDialogReturnsTheChosenPrinterRangeAndCopies) {
  struct Case {
    const char* name;
    int button;  // rad1 all, rad2 selection, rad3 pages
    DWORD range;
  };
  for (const Case& c : {Case{"all", rad1, PD_ALLPAGES}, Case{"selection", rad2, PD_SELECTION},
                        Case{"pages", rad3, PD_PAGENUMS}}) {
    SCOPED_TRACE(c.name);
    CPrintDialog dialog(FALSE, PD_USEDEVMODECOPIESANDCOLLATE);
    // The limits 1 to 9 leave room for the pages 2 to 5 that the script enters.
    dialog.m_pd.nMinPage = 1;
    dialog.m_pd.nMaxPage = 9;
    uitest::DialogDriver::Request asked;
    uitest::OnDialog(PRINTDLGORD, [&](uitest::DialogDriver& d) {
      asked = d.Asked();
      EXPECT_EQ(d.Text(stc1), "Laser 4250 PS");
      // The choice must also refresh the port and comment texts, which the next two checks read.
      d.Select(cmb1, IndexOf(d.Items(cmb1), "Station-Tinte"));
      EXPECT_EQ(d.Text(stc2), "usb://Tinte/1200");
      EXPECT_EQ(d.Text(stc3), "Tintenstrahl Station");
      d.Click(c.button);
      // The page fields are filled in every case, so the runs for all pages and for the selection
      // show that typed numbers do not change the chosen range.
      d.SetText(edt1, "2");
      d.SetText(edt2, "5");
      d.SetText(edt3, "2");
      d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(asked.kind, static_cast<UINT>(PRINTDLGORD));
    EXPECT_EQ(asked.fileName, "Labor-Laser");
    // PD_ALLPAGES is 0, so for all pages the check is that neither of the two bits is set.
    EXPECT_EQ(dialog.m_pd.Flags & (PD_SELECTION | PD_PAGENUMS), c.range);
    EXPECT_EQ(dialog.GetDeviceName(), "Station-Tinte");
    EXPECT_EQ(dialog.GetCopies(), 2);
    EXPECT_EQ(dialog.GetFromPage(), c.range == PD_PAGENUMS ? 2 : -1);
    EXPECT_EQ(dialog.GetToPage(), c.range == PD_PAGENUMS ? 5 : -1);
    ASSERT_NE(dialog.GetPrinterDC(), nullptr);
    // The context and both blocks belong to the caller after DoModal, so each pass of the loop
    // releases its own.
    DeleteDC(dialog.GetPrinterDC());
    GlobalFree(dialog.m_pd.hDevMode);
    GlobalFree(dialog.m_pd.hDevNames);
  }
}

TEST_F(PrintDialogTest, PrintSetUpRunTwiceKeepsTheSecondChoice) {
  CWinApp app("Druckprobe");
  // The program turns the selection to landscape once.
  PRINTDLG pd;
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&pd));
  auto* mode = static_cast<LPDEVMODE>(GlobalLock(pd.hDevMode));
  // The handles are the application's own and not copies, so this write changes the selection that
  // the first set-up dialog shows.
  mode->dmOrientation = DMORIENT_LANDSCAPE;
  GlobalUnlock(pd.hDevMode);
  std::vector<bool> landscapeShown;
  // The three scripts are used up in order, one for each run: the first confirms landscape
  // unchanged, the second finds it again and picks portrait, the third finds portrait and cancels.
  // That gives true, true, false.
  uitest::OnDialog(PRNSETUPDLGORD, [&](uitest::DialogDriver& d) {
    landscapeShown.push_back(d.CheckState(rad2) == BST_CHECKED);
    d.Click(IDOK);
  });
  uitest::OnDialog(PRNSETUPDLGORD, [&](uitest::DialogDriver& d) {
    landscapeShown.push_back(d.CheckState(rad2) == BST_CHECKED);
    d.Click(rad1);
    d.Click(IDOK);
  });
  uitest::OnDialog(PRNSETUPDLGORD, [&](uitest::DialogDriver& d) {
    landscapeShown.push_back(d.CheckState(rad2) == BST_CHECKED);
    d.Click(IDCANCEL);
  });
  for (int run = 0; run < 3; ++run) app.OnFilePrintSetup();
  EXPECT_EQ(landscapeShown, (std::vector<bool>{true, true, false}));
  // The handles are asked for again, so the check reads what the application holds now and not
  // what it held before the three runs.
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&pd));
  mode = static_cast<LPDEVMODE>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(mode->dmOrientation, DMORIENT_PORTRAIT);
  GlobalUnlock(pd.hDevMode);
}

// OnDraw is pure virtual in CView, so the view needs a body for it, though preparing a print job
// draws nothing.
class PaperView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

TEST_F(PrintDialogTest, ViewsPrintOnTheApplicationsPrinterSelection) {
  CWinApp app("Druckprobe");
  PRINTDLG selection;
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&selection));
  static_cast<LPDEVMODE>(GlobalLock(selection.hDevMode))->dmOrientation = DMORIENT_LANDSCAPE;
  GlobalUnlock(selection.hDevMode);
  PaperView view;
  // A direct print asks nothing and prints on the selection as it stands.
  CPrintInfo direct;
  direct.m_bDirect = TRUE;
  ASSERT_TRUE(view.DoPreparePrinting(&direct));
  const HDC directDc = direct.m_pPD->m_pd.hDC;
  ASSERT_NE(directDc, nullptr);
  EXPECT_GT(GetDeviceCaps(directDc, HORZRES), GetDeviceCaps(directDc, VERTRES));
  DeleteDC(directDc);
  // The print dialog's choice becomes the selection; its page range goes to the job.
  CPrintInfo asked;
  asked.SetMaxPage(9);
  uitest::OnDialog(PRINTDLGORD, [&](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(rad2));
    d.Select(cmb1, IndexOf(d.Items(cmb1), "Station-Tinte"));
    d.Click(rad3);
    d.SetText(edt1, "2");
    d.SetText(edt2, "3");
    d.Click(IDOK);
  });
  ASSERT_TRUE(view.DoPreparePrinting(&asked));
  EXPECT_EQ(asked.GetFromPage(), 2u);
  EXPECT_EQ(asked.GetToPage(), 3u);
  DeleteDC(asked.m_pPD->m_pd.hDC);
  // This dialog is never shown; it only serves to read the printer's name out of the application's
  // blocks.
  CPrintDialog chosen(TRUE);
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&chosen.m_pd));
  EXPECT_EQ(chosen.GetDeviceName(), "Station-Tinte");
  // Pages outside the document's are refused, and a cancelled dialog stops the job.
  CPrintInfo cancelled;
  cancelled.SetMaxPage(9);
  uitest::AnswerMessageBox(IDOK);
  uitest::OnDialog(PRINTDLGORD, [&](uitest::DialogDriver& d) {
    d.Click(rad3);
    d.SetText(edt1, "2");
    // Page 12 lies beyond the maximum of 9, so OK brings up the message box answered above and the
    // dialog stays open, as ContinueModal confirms. Only the following IDCANCEL ends it.
    d.SetText(edt2, "12");
    d.Click(IDOK);
    EXPECT_TRUE(cancelled.m_pPD->ContinueModal());
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(view.DoPreparePrinting(&cancelled));
  ASSERT_EQ(uitest::TakeMessageBoxes().size(), 1u);
  // A chosen printer that has gone gives way to the default one.
  printers.pop_back();
  // The printer just removed was last in the list and is the one chosen above. FALSE keeps a
  // selection that still exists, so the change to the default comes from the missing printer
  // alone.
  app.UpdatePrinterSelection(FALSE);
  CPrintDialog after(TRUE);
  ASSERT_TRUE(app.GetPrinterDeviceDefaults(&after.m_pd));
  EXPECT_EQ(after.GetDeviceName(), "Labor-Laser");
}

TEST(DevModeBytes, ReaderChecksSizesAndPrivateTexts) {
  platform::ui::PrinterSettings settings;
  settings.options = {{"Duplex", "None"}};
  const std::vector<BYTE> good = platform::ui::WriteDevMode("Labor-Laser", settings);
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool ok;
  };
  // Each damaged block is a copy of the good one with a single byte replaced, so a refusal can be
  // traced to that byte.
  auto changed = [&](size_t at, BYTE value) {
    std::vector<BYTE> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const size_t sizeAt = offsetof(DEVMODE, dmSize), extraAt = offsetof(DEVMODE, dmDriverExtra);
  // The private text Duplex=None follows the public part. Raising dmDriverExtra by one claims a
  // byte that is not there, replacing the last byte removes the terminator, and '=' in place of
  // the D leaves an empty name.
  const Case cases[] = {
      {"whole", good, true},
      {"cut short", std::vector<BYTE>(good.begin(), good.end() - 1), false},
      {"public part too small", changed(sizeAt, 100), false},
      {"private bytes past the end", changed(extraAt, static_cast<BYTE>(good[extraAt] + 1)), false},
      {"text without its end", changed(good.size() - 1, 'x'), false},
      {"text without a name", changed(sizeof(DEVMODE), '='), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ui::PrinterSettings read;
    EXPECT_EQ(platform::ui::ReadDevMode(c.bytes.data(), c.bytes.size(), &read), c.ok);
    if (c.ok) {
      EXPECT_EQ(read.options, settings.options);
    }
  }
}

}  // namespace
