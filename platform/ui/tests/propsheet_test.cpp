// Property sheets: a three-step wizard whose pages choose their buttons and may refuse to be left, and a
// tabbed sheet.
#include <string>
#include <vector>

#include "platform/ui/frameids.h"
#include "platform/ui/propsheet.h"
#include "resources/wizard.h"
#include "uifixture.h"

namespace {

using PageLog = std::vector<std::string>;

// A page that logs what reaches it and sets the wizard buttons through its parent, the sheet.
class LoggingPage : public CPropertyPage {
 public:
  // The log is borrowed and must outlive the page. Pages of one sheet share a log, so the tests
  // can check the order of events across pages.
  LoggingPage(UINT id, std::string name, DWORD buttons, PageLog* log)
      : CPropertyPage(id), m_name(std::move(name)), m_buttons(buttons), m_log(log) {}

  // Logged once per page: the window is made when the page is first shown and then kept, so going
  // back to a page adds "active" but no second "create".
  BOOL OnInitDialog() override {
    m_log->push_back("create " + m_name);
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    m_log->push_back("active " + m_name);
    // The cast gives null under a parent that is not a sheet, and the buttons are then left alone.
    if (auto* sheet = dynamic_cast<CPropertySheet*>(GetParent())) sheet->SetWizardButtons(m_buttons);
    return CPropertyPage::OnSetActive();
  }
  // Only logs and does not call the base class, unlike the other overrides here, which pass on its
  // result.
  void OnCancel() override { m_log->push_back("cancel " + m_name); }
  BOOL OnApply() override {
    m_log->push_back("apply " + m_name);
    return CPropertyPage::OnApply();
  }

 protected:
  std::string m_name;
  DWORD m_buttons;
  PageLog* m_log;
};

// Page 1 stays unless its name is "EEG".
class IdentPage : public LoggingPage {
 public:
  explicit IdentPage(PageLog* log) : LoggingPage(IDD_WIZ_IDENT, "1", PSWIZB_NEXT, log) {}
  // Returns 0 to move on to the following page and -1 to stay: "Falsch" gives -1, "EEG" gives 0.
  // The third kind of answer, a template id, is used by SkippingPage.
  LRESULT OnWizardNext() override {
    CString name;
    GetDlgItemText(IDC_WIZ_NAME, name);
    return name == "EEG" ? 0 : -1;
  }
};

// Page 3 finishes only when allowed.
class DisplayPage : public LoggingPage {
 public:
  explicit DisplayPage(PageLog* log) : LoggingPage(IDD_WIZ_DISPLAY, "3", PSWIZB_BACK | PSWIZB_FINISH, log) {}
  // Logs before answering, so a refused attempt leaves a "finish" entry too.
  BOOL OnWizardFinish() override {
    m_log->push_back("finish");
    return allowFinish;
  }
  bool allowFinish = false;
};

// Member order matters. The sheet is declared last and so destroyed first, while the pages it was
// given still exist; the log comes first and outlives the pages that point to it.
class Wizard {
 public:
  Wizard()
      : ident(&log), analysis(IDD_WIZ_ANALYSIS, "2", PSWIZB_BACK | PSWIZB_NEXT, &log), display(&log),
        sheet(IDS_WIZ_SHEET) {
    sheet.AddPage(&ident);
    sheet.AddPage(&analysis);
    sheet.AddPage(&display);
    sheet.SetWizardMode();
  }
  PageLog log;
  IdentPage ident;
  LoggingPage analysis;
  DisplayPage display;
  CPropertySheet sheet;
};

// The sheet's caption while page 1 is active, under which the scripts are registered. It changes
// with the page, so it fits only a wizard that opens on page 1.
const char kStep1[] = "Standard Diagrammsetup: Identifizierung (Schritt 1 von 3)";

// A snapshot compared in one go. Field order is the order of the braced values: {false, true,
// true, false, false} means Back disabled, Next shown and enabled, Finish hidden and disabled.
struct Buttons {
  bool backEnabled, nextShown, nextEnabled, finishShown, finishEnabled;
  bool operator==(const Buttons&) const = default;
};
Buttons ButtonsOf(const uitest::DialogDriver& d) {
  return {d.IsEnabled(ID_WIZBACK), d.IsVisible(ID_WIZNEXT), d.IsEnabled(ID_WIZNEXT), d.IsVisible(ID_WIZFINISH),
          d.IsEnabled(ID_WIZFINISH)};
}

class PropertySheetTest : public UiTest {
 protected:
  // Scripts capture locals of the test by reference, so none may be left for the next test.
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    uitest::ClearScripts();
    UiTest::TearDown();
  }
};

TEST_F(PropertySheetTest, WizardPagesChooseTheirButtonsRefuseToBeLeftAndFinishOnlyWhenAllowed) {
  Wizard w;
  std::vector<CString> captions;
  // Registered before DoModal, which returns only once the sheet is closed; the script runs in
  // between and has to close it.
  uitest::OnDialogCaption(kStep1, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(ButtonsOf(d), (Buttons{false, true, true, false, false}));
    // Next refused: page 1 stays with what was typed.
    uitest::DialogDriver page1(w.ident.m_hWnd);
    page1.SetText(IDC_WIZ_NAME, "Falsch");
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(w.sheet.GetActiveIndex(), 0);
    EXPECT_EQ(page1.Text(IDC_WIZ_NAME), "Falsch");
    page1.SetText(IDC_WIZ_NAME, "EEG");
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(w.sheet.GetActivePage(), &w.analysis);
    EXPECT_EQ(ButtonsOf(d), (Buttons{true, true, true, false, false}));
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(w.sheet.GetActivePage(), &w.display);
    // Page 3 asks for Back and Finish, so Finish is shown and Next is hidden.
    EXPECT_EQ(ButtonsOf(d), (Buttons{true, false, false, true, true}));
    captions.push_back(d.Caption());
    // Back shows page 2 again, whose OnSetActive runs again.
    d.Click(ID_WIZBACK);
    EXPECT_EQ(w.sheet.GetActiveIndex(), 1);
    EXPECT_EQ(ButtonsOf(d), (Buttons{true, true, true, false, false}));
    d.Click(ID_WIZNEXT);
    d.Click(ID_WIZFINISH);
    // A refused Finish keeps the modal loop running with page 3 still active.
    EXPECT_TRUE(w.sheet.ContinueModal());
    EXPECT_EQ(w.sheet.GetActiveIndex(), 2);
    w.display.allowFinish = true;
    d.Click(ID_WIZFINISH);
  });
  EXPECT_EQ(w.sheet.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(captions, std::vector<CString>{"Standard Diagrammsetup: Anzeige (Schritt 3 von 3)"});
  // The refused Next adds nothing, Back adds the second "active 2", and the two "finish" entries
  // are the refused and the accepted attempt.
  EXPECT_EQ(w.log, (PageLog{"create 1", "active 1", "create 2", "active 2", "create 3", "active 3", "active 2",
                        "active 3", "finish", "finish"}));
}

// Page 1 jumps over page 2 by naming page 3's template.
class SkippingPage : public LoggingPage {
 public:
  explicit SkippingPage(PageLog* log) : LoggingPage(IDD_WIZ_IDENT, "1", PSWIZB_NEXT, log) {}
  LRESULT OnWizardNext() override { return IDD_WIZ_DISPLAY; }
};

TEST_F(PropertySheetTest, WizardPageNamesThePageToGoTo) {
  PageLog log;
  SkippingPage first(&log);
  LoggingPage second(IDD_WIZ_ANALYSIS, "2", PSWIZB_BACK | PSWIZB_NEXT, &log);
  LoggingPage third(IDD_WIZ_DISPLAY, "3", PSWIZB_BACK | PSWIZB_FINISH, &log);
  CPropertySheet sheet("Sprung");
  // The casts give the braced list a single element type, without which the loop does not compile.
  for (CPropertyPage* page : {static_cast<CPropertyPage*>(&first), static_cast<CPropertyPage*>(&second),
                              static_cast<CPropertyPage*>(&third)}) {
    sheet.AddPage(page);
  }
  sheet.SetWizardMode();
  uitest::OnDialogCaption(kStep1, [&](uitest::DialogDriver& d) {
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(sheet.GetActivePage(), &third);
    // Back follows the order of the pages, not the path taken: it leads to page 2, which was
    // skipped. That page gets its window only now, hence "create 3" before "create 2" in the log.
    d.Click(ID_WIZBACK);
    EXPECT_EQ(sheet.GetActivePage(), &second);
    d.Click(ID_WIZNEXT);
    d.Click(ID_WIZFINISH);
  });
  EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(log, (PageLog{"create 1", "active 1", "create 3", "active 3", "create 2", "active 2", "active 3"}));
}

TEST_F(PropertySheetTest, CancelAndClosingReachEveryPageShownAndNoOther) {
  struct Case {
    const char* name;
    bool close;  // WM_CLOSE to the sheet instead of the Cancel button
  };
  for (const Case& c : {Case{"cancel button", false}, Case{"close request", true}}) {
    SCOPED_TRACE(c.name);
    // A new wizard for each case, so that each log starts empty.
    Wizard w;
    uitest::OnDialogCaption(kStep1, [&](uitest::DialogDriver& d) {
      // Page 1 lets go only with this name; without it page 2 would not be made and "cancel 2"
      // would be absent. Page 3 is not shown, so it gets no cancel.
      uitest::DialogDriver(w.ident.m_hWnd).SetText(IDC_WIZ_NAME, "EEG");
      d.Click(ID_WIZNEXT);
      if (c.close) {
        ::SendMessage(d.Handle(), WM_CLOSE, 0, 0);
      } else {
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(w.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(w.log, (PageLog{"create 1", "active 1", "create 2", "active 2", "cancel 1", "cancel 2"}));
  }
}

// A page with help: the sheet shows Help, which reaches the active page.
class HelpPage : public LoggingPage {
 public:
  explicit HelpPage(PageLog* log) : LoggingPage(IDD_TAB_PAGE, "help", 0, log) { m_psp.dwFlags |= PSP_HASHELP; }
  // Reached through the message map under ID_HELP, whereas the button clicked on the sheet is
  // IDHELP.
  afx_msg void OnHelp() { m_log->push_back("help"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpPage, LoggingPage)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

TEST_F(PropertySheetTest, ModelessSheetMakesItsPagesWhenShownAndOffersHelpForThem) {
  PageLog log;
  HelpPage help(&log);
  LoggingPage other(IDD_WIZ_ANALYSIS, "b", 0, &log);
  CPropertySheet sheet("Optionen");
  sheet.AddPage(&other);
  sheet.AddPage(&help);
  // Chosen before Create, so the sheet opens on the second page and the first has no window until
  // it is activated.
  sheet.SetActivePage(1);
  ASSERT_TRUE(sheet.Create());
  uitest::DialogDriver d(sheet.m_hWnd);
  EXPECT_TRUE(d.IsVisible(IDHELP));
  d.Click(IDHELP);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(other.m_hWnd, nullptr);
  EXPECT_TRUE(sheet.SetActivePage(&other));
  EXPECT_NE(other.m_hWnd, nullptr);
  // Leaving a page hides its window but does not destroy it.
  EXPECT_FALSE(::IsWindowVisible(help.m_hWnd));
  // Destroying the sheet directly is not a cancel: the log gets no "cancel" entries.
  sheet.DestroyWindow();
  EXPECT_EQ(log, (PageLog{"create help", "active help", "help", "create b", "active b"}));
}

TEST_F(PropertySheetTest, TabbedSheetAppliesThePagesMadeAndShowsTheTemplateCaptions) {
  PageLog log;
  LoggingPage first(IDD_TAB_PAGE, "a", 0, &log), second(IDD_WIZ_ANALYSIS, "b", 0, &log);
  CPropertySheet sheet("Einstellungen");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  // The caption is available before the page has a window.
  EXPECT_EQ(first.GetCaption(), "Allgemein");
  uitest::OnDialogCaption("Einstellungen", [&](uitest::DialogDriver& d) {
    EXPECT_TRUE(d.IsVisible(ID_APPLY_NOW));
    EXPECT_FALSE(d.IsEnabled(ID_APPLY_NOW));
    // Marking a page as modified is what enables Apply, which starts out disabled.
    first.SetModified();
    EXPECT_TRUE(d.IsEnabled(ID_APPLY_NOW));
    EXPECT_EQ(first.GetParent(), &sheet);
    d.Click(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // OK applies only pages that were made; the second tab was not opened, so "b" does not appear at
  // all.
  EXPECT_EQ(log, (PageLog{"create a", "active a", "apply a"}));
}

}  // namespace
