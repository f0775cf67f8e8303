// The views' print command over a print system of one printer made up for the test (it prints as the
// PDF printer does), checked through the calls the view gets and the PDF file the job writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/mdi.h"
#include "platform/ui/preview.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/toolbar.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "drawtestutil.h"
#include "resources/mdi.h"
#include "uifixture.h"

namespace {

using platform::ui::PrinterDescription;

// "Pages: n" and the first page's size in points, as pdfinfo reports them; 0 pages when it fails.
struct PdfFacts {
  int pages = 0;
  double width = 0, height = 0;
};
// A label that isn't found leaves its field at 0, so a missing or unreadable file fails the
// caller's comparison. The offsets 6 and 10 are the lengths of "Pages:" and "Page size:"; stoi and
// %lf skip the blanks that follow.
PdfFacts ReadPdf(const std::string& file) {
  std::string output;
  PdfFacts facts;
  if (!testsupport::RunProgram({"/usr/bin/pdfinfo", file}, &output).Succeeded()) return facts;
  const size_t pages = output.find("Pages:");
  const size_t size = output.find("Page size:");
  if (pages != std::string::npos) facts.pages = std::stoi(output.substr(pages + 6));
  if (size != std::string::npos) std::sscanf(output.c_str() + size + 10, "%lf x %lf", &facts.width, &facts.height);
  return facts;
}

// A dialog of the view's own that chooses pages 1 to 2 without showing anything.
class ViewPrintDialog : public CPrintDialog {
 public:
  ViewPrintDialog() : CPrintDialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS) {}
  // Does what a user's OK would: lifts the ban on page numbers, selects a range and makes the
  // printer's context. The context is made here because no dialog runs that could make it; when
  // that fails the answer is IDCANCEL, so the job is not started with a null context.
  INT_PTR DoModal() override {
    ++runs;
    m_pd.Flags = (m_pd.Flags & ~static_cast<DWORD>(PD_NOPAGENUMS)) | PD_PAGENUMS;
    m_pd.nFromPage = 1;
    m_pd.nToPage = 2;
    return CreatePrinterDC() ? IDOK : IDCANCEL;
  }
  // Static because the view creates the dialog in OnPreparePrinting and the test never holds the
  // object. It keeps its value between tests, so a test sets it to 0 before counting.
  static inline int runs = 0;
};

// Has no content; it gives the view a document with a title. Dynamic creation is needed where a
// document template makes it from its runtime class.
class PageDoc : public CDocument {
  DECLARE_DYNCREATE(PageDoc)
};
IMPLEMENT_DYNCREATE(PageDoc, CDocument)

// Records the protocol's calls; what it does besides is set by the test.
class PageView : public CView {
  // The frame and the document template create the view from its runtime class, never with new in
  // a test.
  DECLARE_DYNCREATE(PageView)
 public:
  // Empty because OnPrint below draws the page itself and does not call the base class, so no
  // printed mark comes from here.
  void OnDraw(CDC*) override {}
  // Every job starts with pages 1 to 9; the tests narrow that through the dialog or the fields
  // below. The dialog has to be exchanged before DoPreparePrinting, which runs the one it finds in
  // pInfo.
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    calls.push_back("prepare");
    pInfo->SetMaxPage(9);
    if (ownDialog) {
      // pInfo holds a single dialog pointer, so the old dialog must be deleted before the pointer
      // is overwritten, or it leaks.
      delete pInfo->m_pPD;
      pInfo->m_pPD = new ViewPrintDialog;
    }
    return DoPreparePrinting(pInfo);
  }
  // A context that does not count as printing is logged under another text, so each plain "begin"
  // in an expected list also proves IsPrinting, for the preview too. A page limit set here comes
  // after the dialog has closed and still has to shorten the job.
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override {
    calls.push_back(pDC->IsPrinting() ? "begin" : "begin without printer");
    if (lastPage) pInfo->SetMaxPage(lastPage);
  }
  // Drawing on the screen passes no print information; those calls are not logged, so repaints of
  // the window can't disturb the expected lists.
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
    CView::OnPrepareDC(pDC, pInfo);
    if (pInfo) calls.push_back("prepareDC " + std::to_string(pInfo->m_nCurPage));
  }
  // Draws one black square whose corners ThePreviewContextPutsPrinterPixelsWhereTheZoomShowsThem
  // looks up again; change both together. The suffix " preview" tells a previewed page from a
  // printed one.
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    calls.push_back("print " + std::to_string(pInfo->m_nCurPage) + (pInfo->m_bPreview ? " preview" : ""));
    CBrush black(RGB(0, 0, 0));
    CRect mark(600, 600, 1200, 1200);
    pDC->FillRect(&mark, &black);
    // Clearing the flag lets the current page finish: with stopOnPage 1 the file holds page 1 and
    // nothing more.
    if (stopOnPage == pInfo->m_nCurPage) pInfo->m_bContinuePrinting = FALSE;
    if (cancelOnPage == pInfo->m_nCurPage) {
      // The status window is found by its title alone. The command is sent, not posted, so the
      // cancel takes effect while this page is still being printed.
      HWND status = FindWindow(nullptr, "Drucken");
      EXPECT_NE(status, nullptr);
      if (status) ::SendMessage(status, WM_COMMAND, IDCANCEL, 0);
    }
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }
  // Logged before the base class is called, because the base class ends the printing and the tests
  // expect "end preview" ahead of "end".
  void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CView* pView) override {
    calls.push_back("end preview");
    CView::OnEndPrintPreview(pDC, pInfo, point, pView);
  }

  std::vector<std::string> calls;
  bool ownDialog = false;
  // Pages count from 1, so 0 switches off each of these three fields.
  UINT lastPage = 0;
  UINT stopOnPage = 0;
  UINT cancelOnPage = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};
// Both print commands share one handler; that the direct one runs without a dialog is left to the
// handler, and a test checks it.
IMPLEMENT_DYNCREATE(PageView, CView)
BEGIN_MESSAGE_MAP(PageView, CView)
  ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

class ViewPrintTest : public UiTest {
 protected:
  // Builds the smallest set that can print: a printer, a document, and a frame that creates the
  // view. The frame is made with new and never deleted here, because a CFrameWnd deletes itself
  // when its window is gone.
  void SetUp() override {
    PrinterDescription laser;
    laser.name = "Labor-Laser";
    laser.makeAndModel = "Laser 4250 PS";
    laser.isDefault = true;
    printers = {laser};
    // Direct jobs write into this folder, so it must exist before the first one.
    std::filesystem::create_directories(folder.path() + "/Documents");
    // Hands over the address of the member, so TearDown has to take it back before the vector is
    // destroyed.
    platform::ui::SetPrintSystemForTesting(&printers);
    doc = new PageDoc;
    // Otherwise the document would delete itself when its last view goes with the frame, and the
    // delete in TearDown would be a second one.
    doc->m_bAutoDelete = FALSE;
    // The title becomes the file name of a direct job, Nachtschlaf.pdf.
    doc->SetTitle("Nachtschlaf");
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(PageView);
    context.m_pCurrentDoc = doc;
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Druckprobe", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0,
                              &context));
    app.m_pMainWnd = frame;
    // The frame made the view from the context's runtime class and gave it the first pane's ID;
    // this lookup is the only way to it.
    view = static_cast<PageView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    frame->ShowWindow(SW_SHOW);
    // The preview takes the active view's place and gives it back at its end, so there must be
    // one.
    frame->SetActiveView(view);
  }
  void TearDown() override {
    // Not as the main window: its end would post the program's WM_QUIT.
    app.m_pMainWnd = nullptr;
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    // Only after the frame, whose view still refers to the document until its window is destroyed.
    delete doc;
    platform::ui::SetPrintSystemForTesting(nullptr);
    // A dialog that ran without a script fails the test here, even when all its other checks
    // passed.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    // A script that was not used up would otherwise answer a dialog of the next test.
    uitest::ClearScripts();
    UiTest::TearDown();
  }
  // Runs the print command through the print dialog, printing pages from..to into a file.
  void PrintToFile(const std::string& file, int from, int to) {
    // Both scripts are set up before the command is sent, because the dialogs run inside
    // SendMessage. rad3 chooses the page range, edt1 and edt2 are its ends, and chx1 asks for
    // printing to a file, which brings up the file dialog after OK.
    uitest::OnDialog(PRINTDLGORD, [=](uitest::DialogDriver& d) {
      d.Click(rad3);
      d.SetText(edt1, std::to_string(from).c_str());
      d.SetText(edt2, std::to_string(to).c_str());
      d.Click(chx1);
      d.Click(IDOK);
    });
    uitest::OnDialog(FILEOPENORD, [=](uitest::DialogDriver& d) { d.AnswerPath(file.c_str()); });
    // Returns only when the job is over, so callers can look at the file and the calls at once.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  }

  CWinApp app{"Druckprobe"};
  std::vector<PrinterDescription> printers;
  // Must stand before home and config: members are initialised in the order of declaration, and
  // both take their values from its path.
  testsupport::TempFolder folder{"viewprint_test"};
  // Jobs without a file of their own go to the documents folder: the test's.
  testsupport::ScopedVariable home{"HOME", folder.path()};
  // The desktop's own setting for the documents folder lives under this variable; pointed into the
  // empty test folder, a setting of the machine can't lead the jobs elsewhere.
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder.path() + "/.config"};
  PageDoc* doc = nullptr;
  CFrameWnd* frame = nullptr;
  PageView* view = nullptr;
};

// The range includes both ends: 4 - 2 + 1 = 3 pages. OnPrepareDC comes anew before each page,
// while begin and end frame the job once.
TEST_F(ViewPrintTest, PrintingPagesTwoToFourCallsTheProtocolInOrderAndWritesThreePages) {
  const std::string pdf = folder.path() + "/range.pdf";
  PrintToFile(pdf, 2, 4);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "prepareDC 2", "print 2", "prepareDC 3", "print 3",
                                                   "prepareDC 4", "print 4", "end"}));
  const PdfFacts facts = ReadPdf(pdf);
  EXPECT_EQ(facts.pages, 3);
  // The printer's paper: A4 in points.
  EXPECT_NEAR(facts.width, 595.3, 1.0);
  EXPECT_NEAR(facts.height, 841.9, 1.0);
}

// Each case asks for pages 1 to 9 and shortens the job in another way: before the first page,
// after a page, or by aborting in the middle of one.
TEST_F(ViewPrintTest, TheRangeEndsWhereTheViewSaysDuringTheJob) {
  struct Case {
    const char* name;
    UINT lastPage, stopOnPage, cancelOnPage;
    int pages;  // in the file; 0: no file
  };
  const Case cases[] = {
      {"last page set in OnBeginPrinting", 3, 0, 0, 3},
      {"m_bContinuePrinting cleared on page 1", 0, 1, 0, 1},
      {"Cancel in the status window on page 2", 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->calls.clear();
    // All three are set in each round, so the limit of one case doesn't carry over into the next.
    view->lastPage = c.lastPage;
    view->stopOnPage = c.stopOnPage;
    view->cancelOnPage = c.cancelOnPage;
    // The index of the case gives 0.pdf, 1.pdf and 2.pdf, so no case can find the file of an
    // earlier one.
    const std::string pdf = folder.path() + "/" + std::to_string(&c - cases) + ".pdf";
    PrintToFile(pdf, 1, 9);
    // At least prepare, begin and end; it also keeps back() below from reading an empty list.
    ASSERT_GE(view->calls.size(), 3u);
    EXPECT_EQ(view->calls.back(), "end");
    // The blank in "print " matters: it matches "print 2" but neither "prepare" nor "prepareDC 2".
    const int printed = static_cast<int>(std::count_if(view->calls.begin(), view->calls.end(),
                                                       [](const std::string& s) { return s.rfind("print ", 0) == 0; }));
    // Cancel comes from inside page 2's OnPrint, so two calls were logged although no file is
    // left; in the other cases calls and pages in the file agree.
    EXPECT_EQ(printed, c.cancelOnPage ? static_cast<int>(c.cancelOnPage) : c.pages);
    if (c.pages == 0) {
      EXPECT_FALSE(std::filesystem::exists(pdf)) << "an aborted job leaves no file";
    } else {
      EXPECT_EQ(ReadPdf(pdf).pages, c.pages);
    }
  }
}

// A job whose file cannot be written (its folder missing, or not a folder) says so, naming the file, prints
// no page and leaves no file; the view still ends its printing.
TEST_F(ViewPrintTest, AJobThatCannotWriteItsFileSaysSo) {
  const std::string missing = folder.path() + "/fehlt/Befund.pdf";
  const std::string documents = folder.path() + "/Documents";
  const struct {
    const char* what;
    std::function<void()> print;
    std::string file;
  } cases[] = {
      {"a file chosen in a missing folder", [&] { PrintToFile(missing, 1, 2); }, missing},
      {"the documents folder a plain file", [&] {
         // The folder SetUp made is replaced by a file of the same name. The temporary stream
         // closes at the end of its statement, so the file is in place before the command is sent.
         std::filesystem::remove_all(documents);
         std::ofstream(documents) << "kein Ordner";
         view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
       }, documents + "/Nachtschlaf.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view->calls.clear();
    // Discards earlier boxes, so that the list taken below holds this case's alone.
    uitest::TakeMessageBoxes();
    // The answer is queued first because the message box runs inside the print command.
    uitest::AnswerMessageBox(IDOK);
    c.print();
    const std::vector<uitest::ShownMessageBox> told = uitest::TakeMessageBoxes();
    ASSERT_EQ(told.size(), 1u);
    const std::string text(told[0].text);
    EXPECT_EQ(text.rfind("Der Druckauftrag konnte nicht gestartet werden.", 0), 0u) << text;
    EXPECT_NE(text.find(c.file), std::string::npos) << text;
    // The mask leaves just the icon bits, so the box's buttons don't matter here.
    EXPECT_EQ(told[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "print 1"), 0);
    // OnEndPrinting has to come even when no page was printed, since a view releases there what it
    // made in OnBeginPrinting.
    EXPECT_EQ(view->calls.back(), "end");
    EXPECT_FALSE(std::filesystem::exists(c.file));
  }
}

TEST_F(ViewPrintTest, TheDialogTheViewPutsInThePrintInformationIsTheOneThatRuns) {
  view->ownDialog = true;
  ViewPrintDialog::runs = 0;
  // No script for the platform's print dialog: had it run, the test driver would report it.
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  // The printed pages are the 1 to 2 the view's dialog chose, not the 1 to 9 the view announced,
  // so the dialog's answer reached the job.
  EXPECT_EQ(ViewPrintDialog::runs, 1);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "prepareDC 1", "print 1", "prepareDC 2", "print 2",
                                                   "end"}));
  // A direct print runs no dialog at all.
  view->calls.clear();
  view->ownDialog = false;
  // Without a dialog nothing else narrows the range, and the job would print all nine pages.
  view->lastPage = 1;
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
  EXPECT_EQ(ViewPrintDialog::runs, 1);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "prepareDC 1", "print 1", "end"}));
  EXPECT_EQ(ReadPdf(folder.path() + "/Documents/Nachtschlaf.pdf").pages, 1) << "the job bears the document's title";
}

// Null when there is no active view or it is of another class, so the tests also use it to see
// that a preview has ended. The class check comes before the cast, which checks nothing itself.
CPreviewView* ActivePreview(CFrameWnd* frame) {
  CView* active = frame->GetActiveView();
  return active && active->IsKindOf(RUNTIME_CLASS(CPreviewView)) ? static_cast<CPreviewView*>(active) : nullptr;
}

// Runs the same round for each way out of the preview and expects the same calls and the same
// restored frame every time. One frame and view serve all rounds, so a preview that left something
// behind would upset the next.
TEST_F(ViewPrintTest, ThePreviewIsTheActiveViewUntilItEndsAndMovesThroughThePages) {
  struct Ending {
    const char* name;
    std::function<void(CPreviewView*)> end;
  };
  const Ending endings[] = {
      {"preview-close command to the main frame", [&](CPreviewView*) { frame->SendMessage(WM_COMMAND, 58112); }},
      {"Esc", [&](CPreviewView* preview) { uitest::TypeKey(preview->m_hWnd, VK_ESCAPE); }},
      {"WM_CLOSE to the main frame", [&](CPreviewView*) { frame->SendMessage(WM_CLOSE); }},
  };
  // The frame's own bar goes for the preview and comes back after it.
  CToolBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  frame->RecalcLayout();
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    view->calls.clear();
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    CPreviewView* preview = ActivePreview(frame);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(view->IsWindowVisible());
    EXPECT_FALSE(bar.IsWindowVisible());
    // The frame lays out the window that bears this ID, so the preview takes it over and the view
    // must have it back afterwards.
    EXPECT_EQ(frame->GetDlgItem(AFX_IDW_PANE_FIRST), preview);
    EXPECT_TRUE(preview->GetPrintInfo()->m_bPreview);
    // Painting is what calls OnPrint; forcing it here puts page 1 into the list before the page is
    // turned.
    preview->UpdateWindow();
    EXPECT_EQ(preview->GetCurrentPage(), 1u);
    // Two steps with no paint between them: page 2 is passed without being drawn, so the expected
    // list goes from page 1 to page 3.
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(preview->GetCurrentPage(), 3u);
    preview->UpdateWindow();
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV);
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    preview->UpdateWindow();
    e.end(preview);
    // Lets messages posted during the closing run before the frame is examined.
    uitest::PumpMessages();
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd)) << "only the preview ended";
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(frame->GetDlgItem(AFX_IDW_PANE_FIRST), view);
    EXPECT_EQ(frame->GetDlgItem(AFX_IDW_PREVIEW_BAR), nullptr);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "prepareDC 1", "print 1 preview", "prepareDC 3",
                                                     "print 3 preview", "prepareDC 2", "print 2 preview", "end preview",
                                                     "end"}));
  }
}

// The preview must be fully ended before the job begins: "end preview" and "end" stand ahead of
// the second "prepare".
TEST_F(ViewPrintTest, PrintFromThePreviewRunsThePrintCommandWithoutPreview) {
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  ASSERT_NE(ActivePreview(frame), nullptr);
  // Drops the preview's own prepare and begin. The limit set next is read in OnBeginPrinting, so
  // it applies to the job that follows and not to the preview already begun.
  view->calls.clear();
  view->lastPage = 1;
  const std::string pdf = folder.path() + "/from-preview.pdf";
  uitest::OnDialog(PRINTDLGORD, [](uitest::DialogDriver& d) {
    d.Click(chx1);
    d.Click(IDOK);
  });
  uitest::OnDialog(FILEOPENORD, [=](uitest::DialogDriver& d) { d.AnswerPath(pdf.c_str()); });
  frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT);
  uitest::PumpMessages();
  EXPECT_EQ(frame->GetActiveView(), view);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"end preview", "end", "prepare", "begin", "prepareDC 1", "print 1",
                                                   "end"}));
  EXPECT_EQ(ReadPdf(pdf).pages, 1);
}

// The page's primitives reach the screen where the zoom and the page's corner put them; a clip region
// made of a printer rectangle converted to the preview's screen units clips to the same band.
TEST_F(ViewPrintTest, ThePreviewContextPutsPrinterPixelsWhereTheZoomShowsThem) {
  frame->MoveWindow(0, 0, 800, 600);
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  CPreviewView* preview = ActivePreview(frame);
  ASSERT_NE(preview, nullptr);
  for (int zoom = 0; zoom < 3; ++zoom) {
    SCOPED_TRACE(zoom);
    // Each round relies on the zoom-in at the end of the one before; if that had no effect the
    // test stops here instead of checking one scale twice.
    ASSERT_EQ(preview->GetZoomState(), zoom);
    drawtest::RecordingDC screen;
    view->calls.clear();
    // Drawn straight into the recorder rather than the window, so the records can be compared by
    // coordinates.
    preview->OnDraw(&screen.dc);
    CPreviewDC* dc = preview->GetPreviewDC();
    CPoint topLeft(600, 600), bottomRight(1200, 1200);
    dc->PrinterDPtoScreenDP(&topLeft);
    dc->PrinterDPtoScreenDP(&bottomRight);
    // The conversion only scales; where the page's corner lies on the screen is a separate offset,
    // to be added to each converted point.
    const CPoint corner = dc->GetOutputViewportOrg();
    const CRect expected(topLeft + corner, bottomRight + corner);
    int num = 0, den = 0;
    preview->GetScale(&num, &den);
    // At a scale of 1/4, for example, the 600 pixels of the mark become 150. Both corners are
    // rounded separately, hence the tolerance of 1.
    EXPECT_NEAR(expected.Width(), 600.0 * num / den, 1.0);
    const bool found = std::any_of(screen.Records().begin(), screen.Records().end(), [&](const platform::ui::DrawRecord& r) {
      return r.kind == platform::ui::DrawRecord::Kind::FillRect && expected == r.rect && r.brush.color == 0;
    });
    EXPECT_TRUE(found) << expected.left << "," << expected.top << " at " << num << "/" << den;

    // The label band of the page in printer pixels, converted as the plot windows convert it.
    dc->SetOutputDC(screen.dc.m_hDC);
    CRect band(0, 0, 600, 3000);
    // The order matters: logical units to printer pixels, those to screen pixels, and the page's
    // corner last, since neither conversion includes it.
    dc->LPtoDP(&band);
    dc->PrinterDPtoScreenDP(&band.TopLeft());
    dc->PrinterDPtoScreenDP(&band.BottomRight());
    band.OffsetRect(dc->GetOutputViewportOrg());
    CRgn region;
    region.CreateRectRgnIndirect(&band);
    dc->SelectClipRgn(&region);
    // The records of the whole page are dropped, so that those of the one TextOut can be counted.
    screen.recorder->Clear();
    dc->TextOut(100, 100, "Zeile 1");
    dc->SelectClipRgn(nullptr);
    // Undoes the SetOutputDC above; the recorder lives only for this round while the preview's
    // context goes on.
    dc->ReleaseOutputDC();
    ASSERT_EQ(screen.Records().size(), 2u) << "the background, the text";
    for (const platform::ui::DrawRecord& r : screen.Records()) {
      ASSERT_EQ(r.clip.size(), 1u);
      EXPECT_EQ(CRect(r.clip[0]), band);
    }
    // Placed and sized as on paper: the printer's font scaled to the zoom.
    CPoint at(100, 100);
    dc->PrinterDPtoScreenDP(&at);
    const platform::ui::DrawRecord& text = screen.Records()[1];
    ASSERT_EQ(text.points.size(), 1u);
    EXPECT_EQ(CPoint(text.points[0]), at + corner);
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    // Cell height less internal leading is the em: 120 - 20 = 100 printer pixels would be drawn 25
    // high at 1/4. The cast to double keeps the division from cutting off the fraction.
    EXPECT_NEAR(text.font.emPixels, (metrics.tmHeight - metrics.tmInternalLeading) * num / double(den), 1.0);
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN);
  }
  frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
}

// The driver presses the tool bar's buttons; the picture of the two pages is kept for a look.
TEST_F(ViewPrintTest, TheDriverPressesThePreviewsButtons) {
  frame->MoveWindow(0, 0, 900, 640);
  frame->ShowWindow(SW_SHOW);
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  CPreviewView* preview = ActivePreview(frame);
  ASSERT_NE(preview, nullptr);
  CWnd* bar = frame->GetDlgItem(AFX_IDW_PREVIEW_BAR);
  ASSERT_NE(bar, nullptr);
  // The ASSERT in here leaves just the lambda: a missing button is reported as a failure, but the
  // test runs on.
  auto press = [&](UINT id) {
    CWnd* button = bar->GetDlgItem(static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    uitest::Click(button->m_hWnd, POINT{4, 4});
    uitest::PumpMessages();
  };
  press(AFX_ID_PREVIEW_NUMPAGE);
  EXPECT_EQ(preview->GetPagesShown(), 2u);
  // The application object keeps the number of pages as well as the preview, so both are checked.
  EXPECT_EQ(app.m_nNumPreviewPages, 2u);
  press(AFX_ID_PREVIEW_NEXT);
  EXPECT_EQ(preview->GetCurrentPage(), 2u);
  preview->UpdateWindow();
  const std::string png = folder.path() + "/preview.png";
  EXPECT_TRUE(uitest::SaveWindowImage(frame->m_hWnd, png.c_str()));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  press(AFX_ID_PREVIEW_CLOSE);
  EXPECT_EQ(frame->GetActiveView(), view);
}

// In a frame of several documents the preview shows in the main frame while the child that started it
// stays active: the preview's bar takes its buttons' states from the preview, and its buttons reach it.
TEST_F(ViewPrintTest, ThePreviewOfAChildsViewTakesItsBarsButtonsInTheMainFrame) {
  // Cleared before the frame from SetUp is destroyed, for the reason given in TearDown. The member
  // view goes with that frame and must not be used in the rest of this test.
  app.m_pMainWnd = nullptr;
  frame->DestroyWindow();
  auto* main = new CMDIFrameWnd;
  ASSERT_TRUE(main->LoadFrame(IDR_MDIMAIN));
  main->MoveWindow(0, 0, 900, 640);
  main->ShowWindow(SW_SHOW);
  app.m_pMainWnd = main;
  // TearDown destroys whatever frame points to, so the new main frame takes the place of the old
  // one.
  frame = main;
  CMultiDocTemplate* pages =
      new CMultiDocTemplate(IDR_MDIDOC, RUNTIME_CLASS(PageDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(PageView));
  app.AddDocTemplate(pages);
  CDocument* document = pages->OpenDocumentFile(nullptr);
  ASSERT_NE(document, nullptr);
  POSITION pos = document->GetFirstViewPosition();
  auto* pageView = static_cast<PageView*>(document->GetNextView(pos));
  ASSERT_NE(pageView, nullptr);
  pageView->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  CPreviewView* preview = ActivePreview(main);
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(main->MDIGetActive(), pageView->GetParentFrame()) << "the child stays active";
  CWnd* bar = main->GetDlgItem(AFX_IDW_PREVIEW_BAR);
  ASSERT_NE(bar, nullptr);
  // Normally sent when the program is idle; sent by hand, it brings the buttons up to date now.
  // TRUE disables buttons that have no handler.
  bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  // A missing button counts as disabled. The check for "back" would pass without one, but it is
  // expected enabled once page 2 is reached.
  const auto enabled = [&](UINT id) {
    CWnd* button = bar->GetDlgItem(static_cast<int>(id));
    return button && button->IsWindowEnabled();
  };
  // Page 1 of 9: forward, not back.
  EXPECT_TRUE(enabled(AFX_ID_PREVIEW_NEXT));
  EXPECT_FALSE(enabled(AFX_ID_PREVIEW_PREV));
  EXPECT_TRUE(enabled(AFX_ID_PREVIEW_CLOSE));
  EXPECT_TRUE(enabled(AFX_ID_PREVIEW_ZOOMIN));
  uitest::Click(bar->GetDlgItem(AFX_ID_PREVIEW_NEXT)->m_hWnd, POINT{4, 4});
  uitest::PumpMessages();
  EXPECT_EQ(preview->GetCurrentPage(), 2u);
  bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(enabled(AFX_ID_PREVIEW_PREV));
  uitest::Click(bar->GetDlgItem(AFX_ID_PREVIEW_CLOSE)->m_hWnd, POINT{4, 4});
  uitest::PumpMessages();
  EXPECT_EQ(ActivePreview(main), nullptr);
  EXPECT_EQ(main->GetDlgItem(AFX_IDW_PREVIEW_BAR), nullptr);
  EXPECT_TRUE(pageView->IsWindowVisible());
  // This document came from the template and not from SetUp, so the delete in TearDown does not
  // cover it.
  app.CloseAllDocuments(TRUE);
}

}  // namespace
