// The standard graph wizard's display page as a person fills it in: the styles the analysis of step 2
// offers and what a stored style shows, the automatic unit of event presence, the flash box in and out of
// observer mode, the tests of Finish and their messages, the numeric fields, what the getters give, the
// colour dialog, the alarm-limit dialog and help.
#include "liveplot/dialogs/dlgstdmodpagedisp.h"

#include <string>
#include <vector>

#include "liveplot/dialogs/dlgmodalarm.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "stdwizardtest.h"

namespace {

using stdwizardtest::Enabled;
using stdwizardtest::State;
using stdwizardtest::States;
using Disp = CDlgStdModPageDisp;
using AlarmEdit = CDlgModAlarmEdit;

// Compared byte for byte with the text of the message box, with the umlauts again written as octal
// escapes. Bar and line graph have separate messages for an empty field, but share those for the
// order of the limits and for the increment.
constexpr char kDispNoStyle[] = "Anzeigestil ist nicht ausgew\344hlt.";
constexpr char kDispNoBar[] = "Der Y-Skala Min, Max oder Zuwachswert f\374r Balkendiagramm sind nicht eingegeben.";
constexpr char kDispNoLine[] = "Der Y-Skala Min, Max oder Zuwachswert f\374r Liniendiagramm sind nicht eingegeben.";
constexpr char kDispMinMax[] = "Der Y-Skala Minimumwert muss kleiner sein als der Y-Skala Maximumwert.";
constexpr char kDispIncrement[] = "Der Y-Skala Zuwachswert sollte zwichen 1 und 100 liegen.";
constexpr char kDispNoDecimals[] = "Anzahl der Dezimalstellen wurde nicht eingegeben.";
constexpr char kDispBadDecimals[] = "Anzahl der Dezimalstellen muss ein Wert zwischen 0 und 10 sein.";

// The analysis of step 2 as the sheet holds it.
struct DispAnalysis {
  // The codes are those of the stored analysis, with -1 for a mode that does not apply. The count
  // needs no mode here, because the styles offered do not differ between its modes in these cases.
  int type, durationMode, valueMode;
};
constexpr DispAnalysis kDispPresence{0, -1, -1}, kDispCount{1, -1, -1}, kDispSingleDuration{2, 0, -1}, kDispAllDurations{2, 1, -1},
    kDispSingleValue{3, -1, 0}, kDispWindowValue{3, -1, 1}, kDispEpochValue{3, -1, 2};

// The style buttons, then the bar scale, the line scale, the decimals, the flash box and the alarm button.
std::string DispStatesOf(uitest::DialogDriver& d) {
  // The labels 1125, 1130 and 1135 are read along with their fields, so a label left enabled
  // beside closed fields shows up. For example "C__ EEEE eeee ee _ E" is a bar graph with its
  // scale open, everything for the other styles closed, and the alarm button available.
  return States(d, {Disp::kBar, Disp::kLine, Disp::kDigital}) + " " +
         Enabled(d, {1125, Disp::kBarYMin, Disp::kBarYMax, Disp::kBarIncrement}) + " " +
         Enabled(d, {1130, Disp::kLineYMin, Disp::kLineYMax, Disp::kLineIncrement}) + " " +
         Enabled(d, {1135, Disp::kDecimals}) + " " + State(d, Disp::kFlash) + " " + Enabled(d, {Disp::kAlarm});
}

// Opens the wizard directly on step 3 with the analysis already decided. After the run, Page gives
// the display page of that run's sheet, whose getters hold what Finish stored.
class DisplayPage : public stdwizardtest::StdWizardTest {
 protected:
  // The settings of a graph whose analysis is `a`, stored with that style.
  tagSTDMODSHEETARGS Stored(const DispAnalysis& a, int style, const char* unit = "", int flash = 0) {
    // The scale reads bar minimum, maximum and increment, then the same for the line. The numbers
    // differ from one another and from the neutral ones, so a swapped field or a value wrongly
    // reset is noticed.
    tagSTDMODSHEETARGS args = NewGraph(Manager());
    args.analysis.nAnalysisType = a.type;
    args.analysis.nDurationMode = a.durationMode;
    args.analysis.nValueMode = a.valueMode;
    args.nDisplayStyle = style;
    args.strYUnit = unit;
    args.bFlash = flash;
    args.scales = tagDLGYSCALES{-1, 4, 25, 0.25, 12, 30};
    args.nDecimals = 3;
    args.crColor = RGB(1, 2, 3);
    return args;
  }
  // Runs step 3 with the script.
  INT_PTR RunPage(const tagSTDMODSHEETARGS& args, const std::function<void(uitest::DialogDriver&, Wizard&)>& script) {
    return Run(args, [&](Wizard& w) {
      uitest::DialogDriver page = w.Page();
      script(page, w);
    }, nullptr, 3);
  }
  const CDlgStdModPageDisp& Page() const { return sheet->GetPageDisp(); }
};

// Presence, a single duration and a single value offer the bar graph alone, and it is checked by
// the page itself. The other analyses offer line graph and read-out, and the user must choose. A
// stored style that is no longer offered stays checked but disabled and does not count, so a count
// over a stored bar graph is refused at first.
TEST_F(DisplayPage, TheAnalysisDecidesTheStylesOfferedAndFinishTakesTheStyleThatCounts) {
  struct Case {
    const char* what;
    DispAnalysis analysis;
    int style;
    const char* unit;
    bool observer;
    int flash;
    std::string states;
    // Presence replaces whatever unit was stored by "Anwesend". Any other analysis clears exactly
    // that word, as it was set automatically, and keeps a unit such as "Hz".
    std::string unitShown;
    int click;                     // a style clicked after a refused Finish (0: none)
    std::vector<std::string> boxes;
    int stored;                    // the style Finish stores
    // With the read-out the flag is taken from the box, which is shown unchecked outside observer
    // mode, so a stored 1 becomes 0. With a line graph the stored 1 survives although the box is
    // disabled and unchecked.
    int flashStored;
  };
  const Case cases[] = {
      {"presence", kDispPresence, -1, "", true, 0, "C__ eeee eeee ee _ e", "Anwesend", 0, {}, 0, 0},
      {"presence over a stored line graph", kDispPresence, 1, "mV", true, 0, "Cc_ eeee eeee ee _ e", "Anwesend", 0, {}, 0, 0},
      {"count over a stored bar graph", kDispCount, 0, "Anwesend", true, 0, "c-- eeee eeee ee _ E", "", Disp::kLine,
       {kDispNoStyle}, 1, 0},
      {"count keeps a typed unit", kDispCount, 2, "Hz", true, 1, "_-C eeee eeee EE C E", "Hz", 0, {}, 2, 1},
      {"count outside observer mode", kDispCount, 2, "Hz", false, 1, "_-C eeee eeee EE _ e", "Hz", 0, {}, 2, 0},
      {"all durations over a line graph", kDispAllDurations, 1, "s", false, 1, "_C- eeee EEEE ee _ e", "s", 0, {}, 1, 1},
      {"windowed values, no style", kDispWindowValue, -1, "", true, 0, "_-- eeee eeee ee _ E", "", Disp::kDigital,
       {kDispNoStyle}, 2, 0},
      {"epoch values", kDispEpochValue, 1, "", true, 0, "_C- eeee EEEE ee _ E", "", 0, {}, 1, 0},
      {"single duration", kDispSingleDuration, -1, "Anwesend", true, 0, "C__ EEEE eeee ee _ E", "", 0, {}, 0, 0},
      {"single value over a stored read-out", kDispSingleValue, 2, "uV", true, 1, "C_c EEEE eeee ee c E", "uV", 0, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode is shared by the whole program and outlasts a run, so it is set anew for each case,
    // before the wizard is opened.
    CLivePlotApp::SetStartModesForTesting(c.observer ? TRUE : FALSE, FALSE);
    std::string states, unit;
    RunPage(Stored(c.analysis, c.style, c.unit, c.flash), [&](uitest::DialogDriver& d, Wizard& w) {
      EXPECT_EQ(w.ButtonsShown(), (stdwizardtest::Buttons{true, false, true}));
      states = DispStatesOf(d);
      unit = d.Text(Disp::kYUnit);
      if (c.click) {
        // The first Finish has to fail and leave the wizard on step 3. After a style is clicked,
        // the second Finish below must succeed without any further message.
        Answer(KVID_OK);
        w.d.Click(ID_WIZFINISH);
        EXPECT_EQ(w.Step(), 3);
        d.Click(c.click);
      }
      w.d.Click(ID_WIZFINISH);
    });
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(unit, c.unitShown);
    EXPECT_EQ(Shown(), c.boxes);
    EXPECT_EQ(Page().GetDisplayType(), c.stored);
    EXPECT_EQ(Page().GetYUnit(), CString(c.unitShown.c_str()));
    EXPECT_EQ(Page().GetFlashEnabled(), c.flashStored);
    // Alarm limits need observer mode and an analysis other than presence, the same condition
    // under which the alarm button is enabled.
    EXPECT_EQ(Page().IsAlarmEnabled(), c.observer && c.analysis.type != 0 ? TRUE : FALSE);
    // The scale of the style chosen is taken from its fields, the others are neutral; decimals only for the
    // read-out.
    const tagDLGYSCALES& scales = Page();
    // For a stored style of 1 this gives 0, 10 and 20 for the bar and 0.25, 12 and 30 for the
    // line. Presence stores the neutral-independent bar values too, since its style is 0, even
    // though its scale fields are disabled.
    const tagDLGYSCALES expected{c.stored == 0 ? -1.0 : 0.0, c.stored == 0 ? 4.0 : 10.0, c.stored == 0 ? 25 : 20,
                                 c.stored == 1 ? 0.25 : 0.0, c.stored == 1 ? 12.0 : 10.0, c.stored == 1 ? 30 : 20};
    EXPECT_TRUE(scales == expected);
    EXPECT_EQ(Page().GetDecimals(), c.stored == 2 ? 3 : 2);
    EXPECT_EQ(Page().GetColor(), RGB(1, 2, 3));
  }
}

// The limits lie at the edges: an increment of 100 and 10 decimals pass, 101 and 11 do not, and a
// minimum equal to the maximum is refused. The bar increment is tested even under a line graph,
// which is why 101 there is refused while the line's own 30 is valid.
TEST_F(DisplayPage, FinishTestsTheScalesAndTheDecimalsInTurn) {
  struct Case {
    const char* what;
    int style;
    std::vector<std::pair<int, const char*>> texts;
    const char* refusal;  // null: Finish ends the wizard
  };
  const Case cases[] = {
      {"bar minimum empty", 0, {{Disp::kBarYMin, ""}}, kDispNoBar},
      {"bar maximum not above", 0, {{Disp::kBarYMax, "-1.0"}}, kDispMinMax},
      {"bar increment 0", 0, {{Disp::kBarIncrement, "0"}}, kDispIncrement},
      {"bar increment 101 under a line graph", 1, {{Disp::kBarIncrement, "101"}}, kDispIncrement},
      {"line maximum empty", 1, {{Disp::kLineYMax, ""}}, kDispNoLine},
      {"line from 5 to 5", 1, {{Disp::kLineYMin, "5.0"}, {Disp::kLineYMax, "5.0"}}, kDispMinMax},
      {"line increment 0", 1, {{Disp::kLineIncrement, "000"}}, kDispIncrement},
      {"line increment 100", 1, {{Disp::kLineIncrement, "100"}}, nullptr},
      {"11 decimals", 2, {{Disp::kDecimals, "11"}}, kDispBadDecimals},
      {"no decimals", 2, {{Disp::kDecimals, ""}}, kDispNoDecimals},
      {"10 decimals", 2, {{Disp::kDecimals, "10"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int step = 0;
    // The bar graph is that of a single value.
    RunPage(Stored(c.style == 0 ? kDispSingleValue : kDispWindowValue, c.style), [&](uitest::DialogDriver& d, Wizard& w) {
      for (const auto& [id, text] : c.texts) d.SetText(id, text);
      if (c.refusal) Answer(KVID_OK);
      w.d.Click(ID_WIZFINISH);
      // A successful Finish ends the modal loop, so there is no step left to ask for and 0 stands
      // for finished. After a refusal the wizard is still running and has to be cancelled below,
      // or the run would not return.
      step = w.sheet.ContinueModal() ? w.Step() : 0;
      if (c.refusal) w.d.Click(IDCANCEL);
    });
    EXPECT_EQ(Shown(), c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    EXPECT_EQ(step, c.refusal ? 3 : 0);
  }
}

TEST_F(DisplayPage, TheNumericFieldsShowTheStoredValuesAndTakeSixDigits) {
  // Sends single key presses, since the filter that limits the digits acts on typing. A digit's
  // virtual key code equals its character, whereas point and minus need their own codes, 0xBE and
  // 0xBD.
  const auto type = [](uitest::DialogDriver& d, int id, const char* keys) {
    const HWND field = ::GetDlgItem(d.Handle(), id);
    ::SetFocus(field);
    ::SendMessage(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    for (const char* k = keys; *k; ++k) {
      const char text[2] = {*k, 0};
      uitest::TypeKey(field, *k == '.' ? 0xBE : *k == '-' ? 0xBD : static_cast<UINT>(*k), text);
    }
    return std::string(d.Text(id).GetString());
  };
  std::vector<std::string> shown, typed;
  RunPage(Stored(kDispWindowValue, 1), [&](uitest::DialogDriver& d, Wizard& w) {
    for (int id : {Disp::kBarYMin, Disp::kBarYMax, Disp::kLineYMin, Disp::kLineYMax, Disp::kBarIncrement,
                   Disp::kLineIncrement, Disp::kDecimals})
      shown.emplace_back(d.Text(id).GetString());
    EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), Disp::kYUnit), EM_GETLIMITTEXT, 0, 0), 12);
    EXPECT_EQ(::SendMessage(::GetDlgItem(d.Handle(), Disp::kLineIncrement), EM_GETLIMITTEXT, 0, 0), 3);
    typed.push_back(type(d, Disp::kLineYMax, "1234567"));
    typed.push_back(type(d, Disp::kLineYMin, "-12345.67"));
    // Finish can succeed because the typed minimum of -12345.6 lies below the typed maximum of
    // 123456.
    w.d.Click(ID_WIZFINISH);
  });
  // In the order of the ids above. Limits are shown with at least one decimal, and 0.25 appears
  // with four; increments and decimals are whole numbers.
  EXPECT_EQ(shown, (std::vector<std::string>{"-1.0", "4.0", "0.2500", "12.0", "25", "30", "3"}));
  // A seventh digit is one too many.
  EXPECT_EQ(typed, (std::vector<std::string>{"123456", "-12345.6"}));
  EXPECT_DOUBLE_EQ(Page().GetLineYMax(), 123456);
  EXPECT_DOUBLE_EQ(Page().GetLineYMin(), -12345.6);
}

// A colour picked in the dialog is held until Finish and does not become the starting colour of
// the next dialog. Both recorded requests therefore start from the stored colour. The third dialog
// is cancelled, which keeps the last pick and not the stored colour.
TEST_F(DisplayPage, TheColourDialogStartsFromTheColourHeldBeforeThePageWasShown) {
  std::vector<COLORREF> asked;
  RunPage(Stored(kDispCount, 1), [&](uitest::DialogDriver& d, Wizard&) {
    for (COLORREF chosen : {RGB(200, 0, 0), RGB(0, 200, 0)}) {
      // The handler must be registered before the click, because the dialog opens inside it. The
      // colour is captured by value, as it changes with the loop.
      uitest::OnDialog(COLORDLGORD, [&asked, chosen](uitest::DialogDriver& c) {
        asked.push_back(c.Asked().color);
        c.AnswerColor(chosen);
      });
      d.Click(Disp::kSetColor);
    }
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& c) { c.Click(IDCANCEL); });
    d.Click(Disp::kSetColor);
    sheet->PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(asked, (std::vector<COLORREF>{RGB(1, 2, 3), RGB(1, 2, 3)}));
  EXPECT_EQ(Page().GetColor(), RGB(0, 200, 0));
}

TEST_F(DisplayPage, TheAlarmLimitsAreTakenAtTheAlarmDialogsOkAndTheSheetKnowsTheDialogWhileItIsOpen) {
  // The alarm button is disabled outside observer mode, so without this line the clicks below
  // would open no dialog.
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  tagSTDMODSHEETARGS args = Stored(kDispCount, 1);
  args.alarm = tagALARMLIMITS{50, 5, 10, 20};
  std::vector<std::string> given;
  bool recorded = false;
  RunPage(args, [&](uitest::DialogDriver& d, Wizard& w) {
    uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& a) {
      given.push_back(std::string(a.Text(AlarmEdit::kAmax)) + " " + std::string(a.Text(AlarmEdit::kAmin)) + " " +
                      std::string(a.Text(AlarmEdit::kT1)) + " " + std::string(a.Text(AlarmEdit::kT2)));
      // Checked while the dialog is open, as the sheet forgets it on closing; the null check after
      // the click covers that half.
      recorded = w.sheet.GetOpenDialog() == a.Handle();
      a.SetText(AlarmEdit::kAmax, "80.5");
      a.SetText(AlarmEdit::kT2, "30");
      a.Click(IDOK);
    });
    d.Click(Disp::kAlarm);
    EXPECT_EQ(w.sheet.GetOpenDialog(), nullptr);
    // A cancelled dialog changes nothing.
    uitest::OnDialog(AlarmEdit::IDD, [&](uitest::DialogDriver& a) {
      a.SetText(AlarmEdit::kAmax, "1.0");
      a.Click(IDCANCEL);
    });
    d.Click(Disp::kAlarm);
    // The page's numeric fields have their own limits again.
    const HWND field = ::GetDlgItem(d.Handle(), Disp::kLineYMax);
    ::SetFocus(field);
    ::SendMessage(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    // Typed key by key so that the digit filter takes part. All six digits must arrive, although
    // the alarm dialog with its own numeric fields was open just before.
    for (const char* k = "900000"; *k; ++k) {
      const char text[2] = {*k, 0};
      uitest::TypeKey(field, static_cast<UINT>(*k), text);
    }
    w.d.Click(ID_WIZFINISH);
  });
  EXPECT_TRUE(recorded);
  // An assertion that ends the test, since the next line reads the first entry. The cancelled
  // dialog adds none, so exactly one is expected.
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0], "50.0 5.0 10 20");
  // The maximum and the second time come from the confirmed dialog, the other two are as stored.
  // The 1.0 typed before the cancel must not appear.
  EXPECT_DOUBLE_EQ(Page().GetAlarmMax(), 80.5);
  EXPECT_DOUBLE_EQ(Page().GetAlarmMin(), 5);
  EXPECT_EQ(Page().GetAlarmT1(), 10);
  EXPECT_EQ(Page().GetAlarmT2(), 30);
  EXPECT_DOUBLE_EQ(Page().GetLineYMax(), 900000);
}

TEST_F(DisplayPage, HelpOpensTheTopicOfThePage) {
  // The button and WM_HELP must again ask for the same topic, so 152 is recorded twice.
  const dialogtest::HelpRecorder help({{"IDD_STDMODULE_DISP", 152}});
  RunPage(Stored(kDispCount, 1), [&](uitest::DialogDriver& d, Wizard& w) {
    d.Click(Disp::kHelp);
    ::SendMessage(d.Handle(), WM_HELP, 0, 0);
    w.d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{152, 152}));
}

}  // namespace
