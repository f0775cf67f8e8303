// The program's colour, file and print dialogs: each is the application's recorded dialog (the colour
// dialog in its own record) from its start until OK, Cancel or a close request, and a refused OK keeps it
// recorded; the save dialog checks the file the text export then writes, asks before it is replaced and
// refuses the path of an open document; the registry's entries run these dialogs while they are put in,
// and the started program has them in, so that its view prints through the program's print dialog.
#include "liveplot/dialogs/lpcommondialogs.h"

#include <functional>
#include <string>
#include <vector>

#include "dialogtest.h"
#include "shelltest.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotview.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "platform/ui/docview.h"
#include "platform/ui/mdi.h"
#include "platform/ui/printing.h"
#include "prompter/kvmsgbox.h"
#include "testsupport/tempfolder.h"

namespace {

using dialogtest::Box;

// Tests put the full path of the checked file in front of this tail, so a box matches only when
// the dialog asked about the right file, not merely when it asked.
constexpr char kReplace[] = " besteht bereits. Ersetzen?";
constexpr char kOpenDocument[] =
    "LivePlot kann einem Arbeitsbereich nicht den gleichen Namen zuweisen wie ein offener Arbeitsbereich.\n"
    "Geben Sie einen anderen Namen ein.";
// Description and pattern pairs parted by bars, with a double bar as the end. The registry test
// expects the dialog to be asked with this text less the two closing bars.
constexpr char kExportFilter[] = "Test Files (*.txt)|*.txt| All Files (*.*)|*.*||";
// OFN_OVERWRITEPROMPT is not among the flags, so the replace question expected below is one that
// CLPFileDialog has to put itself.
constexpr DWORD kExportFlags = OFN_HIDEREADONLY | OFN_EXPLORER;

// The dialogs run here without the started program: each test makes them directly or puts the
// registry's entries in for a while.
class CommonDialogs : public dialogtest::DialogTest {
 protected:
  // The colour dialog's record is static in the application and would carry over from an earlier
  // test, so it starts out empty. The print system is given the address of the fixture's own list.
  void SetUp() override {
    DialogTest::SetUp();
    CLivePlotApp::SetOpenColorDialog(nullptr);
    platform::ui::SetPrintSystemForTesting(&noPrinters);
  }
  // The print system is reset while noPrinters still lives, because it was handed that member's
  // address and the member goes with the fixture.
  void TearDown() override {
    platform::ui::SetPrintSystemForTesting(nullptr);
    CLivePlotApp::SetOpenColorDialog(nullptr);
    DialogTest::TearDown();
  }
  // The name may bring a subfolder with it, as "alt.txtsicherung/report.txt" does in the save
  // dialog's cases.
  CString In(const char* name) const { return CString(folder.path().c_str()) + "/" + name; }

  const std::vector<platform::ui::PrinterDescription> noPrinters{};  // the PDF printer is the default
  testsupport::TempFolder folder{"liveplot-commondialogs"};
};

// What each dialog is made as, its template, its record and how a person accepts it.
struct Kind {
  // Used only to label a failure.
  const char* name;
  UINT templateId;
  // The record that must hold the dialog's window while it is open.
  HWND (*recorded)();
  // The other record, which must stay empty meanwhile: a colour dialog must not show up as the
  // open dialog, nor a file or print dialog as the colour dialog.
  HWND (*other)();
  // Makes a new dialog object on each call, since every kind is run once for each way of ending.
  std::function<INT_PTR()> run;
  std::function<void(uitest::DialogDriver&)> accept;
};

// Three kinds with three endings each make nine runs. The record is looked at inside the running
// dialog, right after its end is asked for, and once more after DoModal returns.
TEST_F(CommonDialogs, EachIsRecordedFromItsStartUntilItEnds) {
  const CString chosen = In("gewaehlt.txt");
  const Kind kinds[] = {
      {"colour", COLORDLGORD, CLivePlotApp::GetOpenColorDialog, CLivePlotApp::GetOpenDialog,
       [] { return CLPColorDialog(RGB(1, 2, 3), CC_RGBINIT, nullptr).DoModal(); },
       [](uitest::DialogDriver& d) { d.AnswerColor(RGB(4, 5, 6)); }},
      {"file", FILEOPENORD, CLivePlotApp::GetOpenDialog, CLivePlotApp::GetOpenColorDialog,
       [] { return CLPFileDialog(FALSE, nullptr, "report", kExportFlags, kExportFilter, nullptr, "txt").DoModal(); },
       [&](uitest::DialogDriver& d) { d.AnswerPath(chosen); }},
      {"print", PRINTDLGORD, CLivePlotApp::GetOpenDialog, CLivePlotApp::GetOpenColorDialog,
       [] {
         return CLPPrintDialog(FALSE, PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE, nullptr)
             .DoModal();
       },
       [](uitest::DialogDriver& d) { d.Click(IDOK); }},
  };
  for (const Kind& kind : kinds) {
    // Built anew for each kind because the OK ending is the kind's own way of accepting. A close
    // request must give the same result as Cancel.
    const struct {
      const char* how;
      std::function<void(uitest::DialogDriver&)> end;
      INT_PTR result;
    } endings[] = {
        {"OK", kind.accept, IDOK},
        {"Cancel", [](uitest::DialogDriver& d) { d.Click(IDCANCEL); }, IDCANCEL},
        {"close request", [](uitest::DialogDriver& d) { ::SendMessage(d.Handle(), WM_CLOSE, 0, 0); }, IDCANCEL},
    };
    for (const auto& ending : endings) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << ending.how);
      bool ran = false;
      // The script is armed before the dialog starts and runs inside its DoModal, so the locals it
      // captures by reference are still alive.
      uitest::OnDialog(kind.templateId, [&](uitest::DialogDriver& d) {
        ran = true;
        EXPECT_EQ(kind.recorded(), d.Handle());
        EXPECT_EQ(kind.other(), nullptr);
        ending.end(d);
        // The record must be empty as soon as the dialog is ended, not only once DoModal has
        // returned to its caller.
        EXPECT_EQ(kind.recorded(), nullptr);
      });
      EXPECT_EQ(kind.run(), ending.result);
      // Without this a dialog that never appeared would leave the checks in the script unmade and
      // unnoticed.
      EXPECT_TRUE(ran);
      EXPECT_EQ(kind.recorded(), nullptr);
    }
  }
}

// The scripts press no button, so the IDCANCEL that each run returns can only come from
// CloseModalWindows.
TEST_F(CommonDialogs, ClosingTheModalWindowsEndsAnOpenOne) {
  CLivePlotApp app;
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "LivePlot", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  // The application points to a window on this test's stack, which is why the pointer is cleared
  // again before that window is destroyed.
  app.m_pMainWnd = &main;
  const std::function<INT_PTR()> runs[] = {
      [] { return CLPColorDialog(RGB(1, 2, 3), CC_RGBINIT, nullptr).DoModal(); },
      [] { return CLPFileDialog(FALSE, nullptr, "report", kExportFlags, kExportFilter, nullptr, "txt").DoModal(); },
      [] { return CLPPrintDialog(FALSE, PD_NOSELECTION | PD_HIDEPRINTTOFILE, nullptr).DoModal(); },
  };
  // Matched with runs by index, so both lists must keep the same order.
  const UINT templates[] = {COLORDLGORD, FILEOPENORD, PRINTDLGORD};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(templates[i]);
    uitest::OnDialog(templates[i], [&](uitest::DialogDriver&) {
      // The first call finds the open dialog and ends it. The second, still inside the script,
      // must find nothing left to close, and so must the call after DoModal has returned.
      EXPECT_TRUE(CLivePlotApp::CloseModalWindows(FALSE));
      EXPECT_FALSE(CLivePlotApp::CloseModalWindows(TRUE));
    });
    EXPECT_EQ(runs[i](), IDCANCEL);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
    EXPECT_EQ(CLivePlotApp::GetOpenColorDialog(), nullptr);
    EXPECT_FALSE(CLivePlotApp::CloseModalWindows(FALSE));
  }
  app.m_pMainWnd = nullptr;
  main.DestroyWindow();
  // Messages left by the destroyed window are handled here, and a pending quit is dropped, since
  // it would end the next message loop on this thread.
  uitest::PumpMessages();
  uitest::DiscardQuit();
}

// The file asked about is derived from the typed name and the expected extension. With "txt",
// "report" gives report.txt and "report.txt.alt" is cut back to report.txt, while the ".txt"
// inside the folder name alt.txtsicherung is left alone. With "csv" the name is taken as typed, so
// an existing report.csv raises no question about "report".
TEST_F(CommonDialogs, SaveDialogAsksAboutTheFileTheExportWrites) {
  const struct {
    const char* kind;
    const char* existing;  // made before the dialog opens (none when null)
    const char* typed;
    const char* checked;   // the file asked about (none when null)
  } cases[] = {
      {"txt", "report.txt", "report", "report.txt"},
      {"txt", "report.txt", "report.txt", "report.txt"},
      {"txt", "report.txt", "report.txt.alt", "report.txt"},
      {"txt", "alt.txtsicherung/report.txt", "alt.txtsicherung/report", "alt.txtsicherung/report.txt"},
      {"txt", "report", "report", nullptr},
      {"lpw", "Nacht.lpw", "Nacht", "Nacht.lpw"},
      {"glf", "Liste.glf", "Liste.glf", "Liste.glf"},
      {"glf", "Liste.glf", "Liste.glf.txt", "Liste.glf"},
      {"csv", "report", "report", "report"},
      {"csv", "report.csv", "report", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.typed);
    dialogtest::PutFile(In(c.existing));
    const CString typed = In(c.typed);
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
      // No question is expected, so one answer has to be enough to end the dialog. An existing
      // "report" does not matter for "txt", because the file in question is report.txt.
      if (!c.checked) {
        d.AnswerPath(typed);
        return;
      }
      // No keeps the dialog open and recorded; Yes accepts the name.
      Answer(KVID_NO);
      d.AnswerPath(typed);
      // Taking the boxes empties the list, so the count after DoModal covers only what the second
      // answer raised.
      EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{std::string(In(c.checked)) + kReplace, true, '!'}}));
      EXPECT_TRUE(::IsWindowVisible(d.Handle()));
      EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
      Answer(KVID_YES);
      d.AnswerPath(typed);
    });
    // The last argument is the expected extension, and it alone sets the kinds of the table apart;
    // the filter and the flags stay the same.
    CLPFileDialog dialog(FALSE, nullptr, "report", kExportFlags, kExportFilter, nullptr, c.kind);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The result is the name as it was given.
    EXPECT_EQ(dialog.GetPathName(), typed);
    // One box for the question answered with Yes; the one answered with No was already taken in
    // the script.
    EXPECT_EQ(TakeBoxes().size(), c.checked ? 1u : 0u);
    ::DeleteFile(In(c.existing));
  }
}

// A document of the application's first template at a path.
class PathDocument : public CDocument {
 public:
  PathDocument() = default;
};

// No file is made on disk here, so the refusal can only come from the open document's path and not
// from the check for an existing file.
TEST_F(CommonDialogs, SaveDialogRefusesThePathOfAnOpenDocument) {
  CWinApp app("LivePlot");
  // The open document is found through the application's templates, so the template has to be
  // added and given the document before the dialog runs.
  auto* documents = new CMultiDocTemplate(CLivePlotApp::kDocumentResource, nullptr, nullptr, nullptr);
  app.AddDocTemplate(documents);
  auto* open = new PathDocument;
  documents->AddDocument(open);
  // FALSE keeps the path out of the list of recently used files.
  open->SetPathName(In("offen.lpw"), FALSE);
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    // With case: another file, taken without a question.
    d.AnswerPath(In("Offen"));
  });
  {
    CLPFileDialog other(FALSE, nullptr, "", kExportFlags, kExportFilter, nullptr, "lpw");
    EXPECT_EQ(other.DoModal(), IDOK);
    EXPECT_TRUE(TakeBoxes().empty());
  }
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    Answer(KVID_OK);
    // The typed name lacks the extension, yet it must be refused: as "lpw" it becomes offen.lpw,
    // the open document's path.
    d.AnswerPath(In("offen"));
    EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{kOpenDocument, false, '!'}}));
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
    // The refusal leaves the dialog open, so the script has to cancel it for DoModal to return.
    d.Click(IDCANCEL);
  });
  CLPFileDialog dialog(FALSE, nullptr, "", kExportFlags, kExportFilter, nullptr, "lpw");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  documents->RemoveDocument(open);
  delete open;
}

TEST_F(CommonDialogs, TheRegistryRunsThemWhileTheirEntriesAreIn) {
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CWsDlgLPColor>());
  {
    // The entries are in for the lifetime of this object. The block ends it, and the checks after
    // the block then find all three dialogs gone from the registry.
    const lpdialogs::CommonDialogEntries entries;
    // The workspace's colour choice.
    tagLPCOLORARGS color;
    color.crInitial = RGB(10, 20, 30);
    // CC_RGBINIT makes the dialog start from crInitial; the script checks that this colour reached
    // it.
    color.dwFlags = CC_RGBINIT;
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& d) {
      EXPECT_EQ(CLivePlotApp::GetOpenColorDialog(), d.Handle());
      EXPECT_EQ(d.Asked().color, RGB(10, 20, 30));
      d.AnswerColor(RGB(40, 50, 60));
    });
    // The caller names only the registry's dialog type and its arguments, and reads the result
    // through that type, without knowing the program's class behind it.
    std::unique_ptr<CWsDlgLPColor> chooser = CModuleDialogs::Create<CWsDlgLPColor>(color);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->DoModal(), IDOK);
    EXPECT_EQ(chooser->GetColor(), RGB(40, 50, 60));

    // The text export's save dialog, in the folder it is given, checking the text file.
    dialogtest::PutFile(In("Nacht.txt"));
    tagEXPORTFILEARGS file;
    file.strFileName = "Nacht";
    file.dwFlags = kExportFlags;
    file.strFilter = kExportFilter;
    // The given name has no extension, so this is what leads the check to Nacht.txt, the file put
    // into the folder above.
    file.strExpectedExtension = "txt";
    file.strInitialFolder = folder.path().c_str();
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
      const uitest::DialogDriver::Request asked = d.Asked();
      EXPECT_FALSE(asked.open);
      EXPECT_EQ(asked.folder, CString(folder.path().c_str()));
      EXPECT_EQ(asked.fileName, CString("Nacht"));
      EXPECT_EQ(asked.filter, CString("Test Files (*.txt)|*.txt| All Files (*.*)|*.*"));
      // Nacht.txt exists, so the answer must be ready before the path is given. The path handed
      // back is still "Nacht", without the extension.
      Answer(KVID_YES);
      d.AnswerPath(In("Nacht"));
    });
    std::unique_ptr<CModDlgExportFile> saver = CModuleDialogs::Create<CModDlgExportFile>(file);
    ASSERT_TRUE(saver);
    EXPECT_EQ(saver->DoModal(), IDOK);
    EXPECT_EQ(saver->GetPathName(), In("Nacht"));
    EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{std::string(In("Nacht.txt")) + kReplace, true, '!'}}));

    // The view's print dialog.
    tagLPPRINTARGS print;
    print.dwFlags = PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    std::unique_ptr<CWsDlgLPPrint> printer = CModuleDialogs::Create<CWsDlgLPPrint>(print);
    ASSERT_TRUE(printer);
    EXPECT_TRUE(printer->IsKindOf(RUNTIME_CLASS(CLPPrintDialog)));
    uitest::OnDialog(PRINTDLGORD, [](uitest::DialogDriver& d) {
      EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
      // Only these two flags are compared, so others that the dialog carries do not matter.
      EXPECT_EQ(d.Asked().flags & (PD_NOSELECTION | PD_HIDEPRINTTOFILE), DWORD(PD_NOSELECTION | PD_HIDEPRINTTOFILE));
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(printer->DoModal(), IDCANCEL);
  }
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CWsDlgLPColor>());
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CModDlgExportFile>());
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CWsDlgLPPrint>());
}

}  // namespace

namespace {

// Unlike the fixture above, nothing here puts the entries in; that they are there is the work of
// the program's start.
class StartedCommonDialogs : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::ui::SetPrintSystemForTesting(&noPrinters);
  }
  void TearDown() override {
    // The shell goes down first, so the empty printer list stays in force until that is done.
    ShellTest::TearDown();
    platform::ui::SetPrintSystemForTesting(nullptr);
  }
  const std::vector<platform::ui::PrinterDescription> noPrinters{};  // the PDF printer is the default
};

TEST_F(StartedCommonDialogs, TheProgramsStartPutsThemIntoTheRegistry) {
  // Shows that the entry found after the start was not left over from an earlier test.
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CWsDlgLPColor>());
  ASSERT_TRUE(Start(""));
  uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(CLivePlotApp::GetOpenColorDialog(), d.Handle());
    d.Click(IDCANCEL);
  });
  std::unique_ptr<CWsDlgLPColor> chooser = CModuleDialogs::Create<CWsDlgLPColor>(tagLPCOLORARGS{});
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->DoModal(), IDCANCEL);
  uitest::OnDialog(FILEOPENORD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
    d.Click(IDCANCEL);
  });
  std::unique_ptr<CModDlgExportFile> saver = CModuleDialogs::Create<CModDlgExportFile>(tagEXPORTFILEARGS{});
  ASSERT_TRUE(saver);
  EXPECT_EQ(saver->DoModal(), IDCANCEL);
  // Only made and checked for its class here; the next test runs it through the view.
  std::unique_ptr<CWsDlgLPPrint> printer = CModuleDialogs::Create<CWsDlgLPPrint>(tagLPPRINTARGS{});
  ASSERT_TRUE(printer);
  EXPECT_TRUE(printer->IsKindOf(RUNTIME_CLASS(CLPPrintDialog)));
}

TEST_F(StartedCommonDialogs, TheViewPrintsThroughTheProgramsPrintDialog) {
  const std::string path = MakeRecording(60);
  // The path is quoted so that blanks in it do not split the argument.
  ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
  ASSERT_NE(Document(), nullptr);
  CMDIChildWnd* child = Frame()->MDIGetActive();
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CLivePlotView*>(child->GetActiveView());
  ASSERT_NE(view, nullptr);
  bool asked = false;
  uitest::OnDialog(PRINTDLGORD, [&](uitest::DialogDriver& d) {
    asked = true;
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
    EXPECT_EQ(d.Asked().flags & (PD_NOSELECTION | PD_HIDEPRINTTOFILE), DWORD(PD_NOSELECTION | PD_HIDEPRINTTOFILE));
    // Cancelling makes OnPreparePrinting return FALSE, so no printing follows.
    d.Click(IDCANCEL);
  });
  CPrintInfo info;
  EXPECT_FALSE(view->OnPreparePrinting(&info));
  EXPECT_TRUE(asked);
  // The view must have put the program's dialog into the print info, and it is still there after
  // the cancel.
  ASSERT_NE(info.m_pPD, nullptr);
  EXPECT_TRUE(info.m_pPD->IsKindOf(RUNTIME_CLASS(CLPPrintDialog)));
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

}  // namespace
