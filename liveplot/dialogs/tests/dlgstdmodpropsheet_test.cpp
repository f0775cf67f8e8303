// The standard graph wizard run by a standard module's EditSettings as a person goes through it: the
// buttons of each step, a refused Next, Cancel on any step and the close box leaving the module as it was,
// Finish handing every choice to the module, Back and Next showing the last stored choices, and the sheet
// as the graph list editor's open dialog while it runs.
#include "liveplot/dialogs/dlgstdmodpropsheet.h"

#include <string>
#include <vector>

#include "graphdialogtest.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/dialogs/dlgmodalarm.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/modules/stdmodule.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "stdwizardtest.h"

namespace {

using stdwizardtest::Buttons;
using Iden = CDlgStdModPageIden;
using Anal = CDlgStdModPageAnal;
using Disp = CDlgStdModPageDisp;
using Chan = CDlgStdModPageIdenChan;
using Coun = CDlgStdModPageAnalCoun;

constexpr char kFlowNoName[] = "Es wurde kein Diagrammname eingegeben.";

// Holds one standard module that the tests edit through its own EditSettings, so they see what the
// module takes over and not just what the pages return.
class StdWizardFlow : public stdwizardtest::StdWizardTest {
 protected:
  void SetUp() override {
    StdWizardTest::SetUp();
    workspace = StartOn(settingsdialogtest::kNothing);
    ASSERT_NE(workspace, nullptr);
    CModule* made = nullptr;
    ASSERT_EQ(CreateModule(&made, 0), 0);
    // Module type 0 has to be a CStdModule; for another class the cast gives null and the setup
    // stops at the next assertion.
    module.reset(dynamic_cast<CStdModule*>(made));
    ASSERT_NE(module, nullptr);
    module->SetSigFileManager(&Manager());
    module->SetDefaults();
    module->SetName("Standarddiagramm 1");
  }
  void TearDown() override {
    // The module was given a pointer to the manager in SetUp, so it is destroyed before the base
    // class tears down.
    module.reset();
    StdWizardTest::TearDown();
  }
  // Runs the module's EditSettings with the script on the wizard; its result.
  int Edit(const std::function<void(Wizard&)>& script) {
    // The script is registered first because EditSettings runs the wizard modally and returns only
    // when it has closed. The handler waits for the caption of step 1 and turns the window handle
    // back into the sheet object, so scripts can use both the controls and the sheet.
    uitest::OnDialogCaption(stdwizardtest::kStep1, [script](uitest::DialogDriver& d) {
      auto* shown = dynamic_cast<CDlgStdModPropSheet*>(CWnd::FromHandle(d.Handle()));
      ASSERT_NE(shown, nullptr);
      Wizard w{*shown, d};
      script(w);
    });
    return module->EditSettings(-1, 0);
  }
  // Page 1: a channel (the second row of the recording montage); Next.
  static void ChooseChannel(Wizard& w) {
    // Expects the wizard on step 1 with an acceptable name already in place; otherwise Next would
    // be refused. Row 1 is the channel "C4".
    w.Page().Select(Iden::kDataType, 0);
    uitest::DialogDriver channels = w.Panel(Chan::IDD);
    graphdialogtest::SelectRows(channels, Chan::kChannels, {1});
    w.d.Click(ID_WIZNEXT);
  }
  // Page 2: a time-window mean of 30 s every 10 s; Next.
  static void ChooseMean(Wizard& w) {
    // Expects step 2 with a channel as the source, since it works on the value panel, and leaves
    // the wizard on step 3.
    uitest::DialogDriver value = w.Panel(CDlgStdModPageAnalValu::IDD);
    value.Click(CDlgStdModPageAnalValu::kTimeWindow);
    value.SetText(stdanal::kWindow, "30");
    value.SetText(stdanal::kRefresh, "10");
    value.Click(stdanal::kStatistic);
    w.d.Click(ID_WIZNEXT);
  }

  CLPWorkspace* workspace = nullptr;
  std::unique_ptr<CStdModule> module;
};

TEST_F(StdWizardFlow, EachStepShowsItsButtonsAndFinishHandsEveryChoiceToTheModule) {
  std::vector<Buttons> buttons;
  std::vector<CString> captions;
  const int result = Edit([&](Wizard& w) {
    buttons.push_back(w.ButtonsShown());
    captions.push_back(w.d.Caption());
    // Name and description belong to page 1, so they are typed before ChooseChannel moves on.
    w.Page().SetText(Iden::kName, "Puls C4");
    w.Page().SetText(Iden::kDescription, "Mittel");
    ChooseChannel(w);
    buttons.push_back(w.ButtonsShown());
    captions.push_back(w.d.Caption());
    ChooseMean(w);
    buttons.push_back(w.ButtonsShown());
    captions.push_back(w.d.Caption());
    uitest::DialogDriver page = w.Page();
    page.Click(Disp::kLine);
    page.SetText(Disp::kLineYMin, "-5");
    page.SetText(Disp::kLineYMax, "25.5");
    page.SetText(Disp::kLineIncrement, "10");
    page.SetText(Disp::kYUnit, "uV");
    w.d.Click(ID_WIZFINISH);
  });
  EXPECT_EQ(result, 0);
  // In the order Back, Next, Finish: the middle step has both directions, and Finish replaces Next
  // on the last one.
  EXPECT_EQ(buttons, (std::vector<Buttons>{{false, true, false}, {true, true, false}, {true, false, true}}));
  EXPECT_EQ(captions, (std::vector<CString>{stdwizardtest::kStep1, stdwizardtest::kStep2, stdwizardtest::kStep3}));
  const tagSTDSETTINGS& s = module->GetSettings();
  EXPECT_EQ(s.strName, CString("Puls C4"));
  EXPECT_EQ(s.strDescription, CString("Mittel"));
  EXPECT_EQ(s.nDataType, 0);
  EXPECT_EQ(s.nMontageIndex, 0);
  EXPECT_EQ(s.nChannelIndex, 1);
  EXPECT_EQ(s.strChannelLabel, CString("C4"));
  EXPECT_EQ(s.nEventGroupIndex, -1);
  EXPECT_EQ(s.nPropertyIndex, -1);
  // Starts from the default analysis and sets just the fields the script chose: a window of 30 and
  // a step of 10 from ChooseMean. As the whole struct is compared, a change to some other field
  // would fail too.
  tagSTDANALYSIS analysis;
  analysis.nAnalysisType = 3;
  analysis.nValueMode = 1;
  analysis.nValueWindowLength = 30;
  analysis.nValueStepLength = 10;
  analysis.nWindowValueStatistic = 0;
  EXPECT_TRUE(s.analysis == analysis);
  EXPECT_EQ(s.nDisplayStyle, 1);
  // The last three numbers are the typed minimum, maximum and increment. The first three belong to
  // fields the script left alone and must keep their values.
  EXPECT_TRUE(s.scales == (tagDLGYSCALES{0, 10, 20, -5, 25.5, 10}));
  EXPECT_EQ(s.strYUnit, CString("uV"));
  EXPECT_EQ(s.nDecimals, 2);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(StdWizardFlow, ARefusedNextKeepsItsStepAndCancelOrTheCloseBoxOnAnyStepChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(Wizard&)> go;  // from step 1 to where the wizard is left
    int step;
    bool close;
  };
  const Case cases[] = {
      {"no name, then cancel", [this](Wizard& w) {
         w.Page().SetText(Iden::kName, "");
         Answer(KVID_OK);
         w.d.Click(ID_WIZNEXT);
       }, 1, false},
      {"cancel on step 2", [](Wizard& w) { ChooseChannel(w); }, 2, false},
      {"cancel on step 3", [](Wizard& w) {
         ChooseChannel(w);
         ChooseMean(w);
         // A changed display style on the last page gives Cancel something to discard there.
         w.Page().Click(Disp::kDigital);
       }, 3, false},
      {"close box on step 3", [](Wizard& w) {
         ChooseChannel(w);
         ChooseMean(w);
       }, 3, true},
  };
  // A copy, not a reference: a reference would compare the module with itself after each run and
  // could never differ.
  const tagSTDSETTINGS before = module->GetSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int step = 0;
    // All cases edit the same module. Since none may change it, each starts from the same
    // settings, and a change made by one would fail the comparison that follows it.
    const int result = Edit([&](Wizard& w) {
      c.go(w);
      step = w.Step();
      if (c.close) {
        ::SendMessage(w.d.Handle(), WM_CLOSE, 0, 0);
      } else {
        w.d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(module->GetSettings() == before);
    // The one case that ends on step 1 is the refused one, so the step also tells whether a
    // message is expected.
    EXPECT_EQ(Shown(), c.step == 1 ? std::vector<std::string>{kFlowNoName} : std::vector<std::string>{});
  }
}

TEST_F(StdWizardFlow, BackAndNextShowTheLastStoredChoices) {
  // The wizard runs over a manager of its own, on a staged recording.
  module.reset();
  // The module is released before this call because it still points to the manager that SetUp gave
  // it.
  CSigFileManager& m = Manager({true, true});
  tagSTDMODSHEETARGS args = NewGraph(m, "Z\344hlung");
  args.nDataType = 1;
  args.nEventGroupIndex = 0;
  args.events = {0};
  std::vector<std::string> seen;
  Run(args, [&](Wizard& w) {
    w.d.Click(ID_WIZNEXT);
    w.Page().Click(Anal::kCount);
    uitest::DialogDriver count = w.Panel(Coun::IDD);
    count.Click(Coun::kWindowed);
    count.SetText(stdanal::kWindow, "120");
    count.SetText(stdanal::kRefresh, "30");
    w.d.Click(ID_WIZNEXT);
    uitest::DialogDriver display = w.Page();
    display.Click(Disp::kDigital);
    display.SetText(Disp::kDecimals, "3");
    display.SetText(Disp::kYUnit, "n");
    // Back, too, must store the page it leaves: the 3 decimals and the unit "n" are looked for
    // when step 3 is reached again.
    w.d.Click(ID_WIZBACK);
    // Step 2 again: the stored count.
    count = w.Panel(Coun::IDD);
    uitest::DialogDriver analysis = w.Page();
    // One character for each button, with C for the chosen one: "-C-_" is the count and "--C-" its
    // windowed mode, followed by window and refresh as "120/30".
    seen.push_back(stdwizardtest::States(analysis, {Anal::kPresence, Anal::kCount, Anal::kDuration, Anal::kValue}) + " " +
                   stdwizardtest::States(count, {Coun::kTotal, Coun::kAverage, Coun::kWindowed, Coun::kEpoch}) + " " +
                   std::string(count.Text(stdanal::kWindow)) + "/" + std::string(count.Text(stdanal::kRefresh)));
    w.d.Click(ID_WIZBACK);
    seen.push_back(std::string(w.Page().Text(Iden::kName)) + " " + std::to_string(w.Page().Selection(Iden::kDataType)));
    // Two Nexts without touching a field: the stored choices alone must satisfy the tests of pages
    // 1 and 2.
    w.d.Click(ID_WIZNEXT);
    w.d.Click(ID_WIZNEXT);
    display = w.Page();
    seen.push_back(stdwizardtest::States(display, {Disp::kBar, Disp::kLine, Disp::kDigital}) + " " +
                   std::string(display.Text(Disp::kDecimals)) + " " + std::string(display.Text(Disp::kYUnit)));
    w.d.Click(ID_WIZFINISH);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"-C-_ --C- 120/30", "Z\344hlung 1", "_-C 3 n"}));
  // Finish keeps the completed mark, unlike Cancel.
  EXPECT_TRUE(sheet->GetPageIden().IsCompleted());
  EXPECT_EQ(sheet->GetPageAnal().GetCountMode(), 2);
  EXPECT_EQ(sheet->GetPageAnal().GetCountWindowLength(), 120);
  EXPECT_EQ(sheet->GetPageDisp().GetDisplayType(), 2);
  EXPECT_EQ(sheet->GetPageDisp().GetDecimals(), 3);
}

TEST_F(StdWizardFlow, TheSheetIsTheGraphListEditorsOpenDialogWhileItRuns) {
  CDlgModAddRemove editor(nullptr, workspace, 0, 0, "", manager.get(), "");
  const struct {
    const char* how;
    std::function<void(Wizard&)> end;
  } endings[] = {
      {"finish", [](Wizard& w) {
         w.Page().SetText(Iden::kName, "Fertig");
         ChooseChannel(w);
         ChooseMean(w);
         w.Page().Click(Disp::kLine);
         w.d.Click(ID_WIZFINISH);
       }},
      {"cancel", [](Wizard& w) { w.d.Click(IDCANCEL); }},
      {"close box", [](Wizard& w) { ::SendMessage(w.d.Handle(), WM_CLOSE, 0, 0); }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.how);
    bool whileOpen = false;
    bool ended = false;
    // Edit runs inside the editor's handler, so the wizard opens while the editor is on screen.
    // IDOK then closes the editor, and DoModal below can return.
    uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver& e) {
      Edit([&](Wizard& w) {
        whileOpen = editor.GetOpenDialog() == w.d.Handle();
        ending.end(w);
        // The sheet object still exists here because EditSettings has not returned yet, so its
        // modal state can be read straight after the ending.
        ended = !w.sheet.ContinueModal();
      });
      e.Click(IDOK);
    });
    editor.DoModal();
    EXPECT_TRUE(whileOpen);
    EXPECT_TRUE(ended);
    EXPECT_EQ(editor.GetOpenDialog(), nullptr);
  }
}

TEST_F(StdWizardFlow, ClosingTheGraphListEditorClosesTheAlarmDialogThenTheSheet) {
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  CDlgModAddRemove editor(nullptr, workspace, 0, 0, "", manager.get(), "");
  const tagSTDSETTINGS before = module->GetSettings();
  bool alarmEnded = false, sheetEnded = false, editorEnded = false;
  // Starts as a non-null marker, so a null at the end proves that the script ran and that the
  // record was cleared.
  HWND sheetRecord = reinterpret_cast<HWND>(1), editorRecord = reinterpret_cast<HWND>(1);
  int result = 0;
  uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver& e) {
    result = Edit([&](Wizard& w) {
      w.Page().SetText(Iden::kName, "Alarm");
      ChooseChannel(w);
      ChooseMean(w);
      // Registered before the alarm button is clicked, because that click does not return until
      // the alarm dialog has closed.
      uitest::OnDialog(CDlgModAlarmEdit::IDD, [&](uitest::DialogDriver& a) {
        ASSERT_EQ(w.sheet.GetOpenDialog(), a.Handle());
        ::SendMessage(e.Handle(), WM_CLOSE, 0, 0);
        // WM_CLOSE went to the outermost window, the editor. When SendMessage returns, all three
        // dialogs must already be told to end and both records cleared, although this code still
        // runs inside the innermost one.
        alarmEnded = !CWnd::FromHandle(a.Handle())->ContinueModal();
        sheetEnded = !w.sheet.ContinueModal();
        editorEnded = !editor.ContinueModal();
        sheetRecord = w.sheet.GetOpenDialog();
        editorRecord = editor.GetOpenDialog();
      });
      w.Page().Click(CDlgStdModPageDisp::kAlarm);
    });
  });
  editor.DoModal();
  EXPECT_TRUE(alarmEnded);
  EXPECT_TRUE(sheetEnded);
  EXPECT_TRUE(editorEnded);
  EXPECT_EQ(sheetRecord, nullptr);
  EXPECT_EQ(editorRecord, nullptr);
  // The sheet closed this way counts as cancelled: EditSettings gives 1 and the name "Alarm" typed
  // on page 1 never reaches the module.
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(module->GetSettings() == before);
}

}  // namespace
