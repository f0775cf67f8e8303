// The cerebral function monitor graph's settings dialog as a person fills it in, over recordings of the
// recording builder: the EEG channels of a montage and the name a new graph gets, the window buttons, the
// alarm limits through the alarm-limit dialog in observer mode (its record, OK and Cancel, the close box
// over it), the tests of OK, what the getters give back, the colour, help, and the run through the module
// and the registry, where Cancel leaves the module's limits.
#include "liveplot/dialogs/dlgdedmodcfm.h"

#include <string>
#include <tuple>
#include <vector>

#include "settingsdialogtest.h"
#include "liveplot/dialogs/dlgmodalarm.h"
#include "liveplot/dialogs/graphdialogentries.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/testsupport/nativerecording.h"

namespace {

using dialogtest::Box;
using Cfm = CDlgDedModCFM;
using Names = std::vector<std::string>;
using Limits = std::tuple<double, double, int, int>;

// The montages of the recording: 0 "Rec" (EKG, then the EEG channels C3, P3 and O1), 1 "Bipolar" (EKG-P3,
// then the EEG channels C3-P3 and C4-P3), 2 "Herz" (EKG-C3, no EEG channel).
constexpr int kRecMontage = 0, kBipolar = 1, kHeart = 2;

// The items are copied into std::string so that a list can be compared whole, order included, with
// a Names literal.
Names CfmItems(uitest::DialogDriver& d, int id) {
  Names items;
  for (const CString& item : d.Items(id)) items.emplace_back(item.GetString());
  return items;
}

// The fields are joined in the order of Limits (maximum, minimum, T1, T2), so one comparison
// covers all four. The stored limits read "120.5000|10.2500|5|6", which also pins the four
// decimals the dialog writes for the two doubles.
std::string CfmAlarmFields(uitest::DialogDriver& d) {
  std::string fields;
  for (int id : {CDlgModAlarmEdit::kAmax, CDlgModAlarmEdit::kAmin, CDlgModAlarmEdit::kT1, CDlgModAlarmEdit::kT2})
    fields += (fields.empty() ? "" : "|") + std::string(d.Text(id).GetString());
  return fields;
}

// The dialog object is a member rather than a local of Run, because the getters are read after
// DoModal has returned and its window is gone. Another Run in the same test replaces the object
// and with it the earlier answers.
class CfmSettings : public settingsdialogtest::SettingsDialogTest {
 protected:
  // Only "Bipolar" and "Herz" are described here. The tests find "Rec" in front of them as montage
  // 0, holding the recording's own channels, C4 among them, so the first montage listed here has
  // number 1.
  void SetUp() override {
    SettingsDialogTest::SetUp();
    const std::string path = folder / "CFM.SIG";
    nativerecording::SignalSpec signal;
    signal.channels = {{"EKG", 8, 256}, {"C3", 1, 256}, {"P3", 1, 256}, {"O1", 1, 256}, {"C4", 1, 256}};
    signal.montages = {{"Bipolar", {{"EKG-P3", "EKG-P3"}, {"C3-P3", "C3-P3"}, {"C4-P3", "C4-P3"}}},
                       {"Herz", {{"EKG-C3", "EKG-C3"}}}};
    ASSERT_TRUE(nativerecording::MakeRecording(
        path, 240, {nativerecording::StartGroup(), nativerecording::SectionGroup()}, {}, signal));
    // A failed ASSERT in SetUp keeps the test body from running, so no dialog is opened over a
    // manager without a recording.
    ASSERT_EQ(manager.Open(FALSE, path.c_str(), TRUE), 1);
  }
  // The start modes are static state of the application class and outlive the fixture. Without
  // this reset, a test that turns observer mode on would leave the alarm button enabled for the
  // tests after it.
  void TearDown() override {
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    SettingsDialogTest::TearDown();
  }
  // The script is registered first because DoModal does not return until the dialog has closed.
  // The member is assigned before DoModal too, so a script may call the dialog's getters while it
  // is open. Graph -1 stands for a new graph and channel -1 for none stored. The limits 120.5,
  // 10.25, 5 and 6 are what the tests expect back when nothing changes them.
  INT_PTR Run(const uitest::DialogScript& script, int graph = -1, int montage = kBipolar, int channel = -1,
              int window = 10, CWnd* parent = nullptr) {
    uitest::OnDialog(Cfm::IDD, script);
    dialog = std::make_unique<Cfm>(parent, graph, &manager, "Mein CFM", montage, channel, window, RGB(1, 2, 3),
                                   120.5, 10.25, 5, 6);
    return dialog->DoModal();
  }
  Limits Given() const {
    return {dialog->GetAlarmMax(), dialog->GetAlarmMin(), dialog->GetAlarmT1(), dialog->GetAlarmT2()};
  }

  // Declared before the dialog, so it is destroyed after it: the dialog holds a pointer to this
  // manager.
  CSigFileManager manager;
  std::unique_ptr<Cfm> dialog;
};

TEST_F(CfmSettings, ANewGraphIsNamedAfterTheFirstEegChannelAndEveryChoiceRenamesIt) {
  EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
              // \366 is the octal code of o umlaut in the Windows-1252 code page. An octal escape
              // ends after three digits, so the letters that follow stay text.
              EXPECT_EQ(d.Caption(), CString("Zugeh\366riges Diagrammsetup: CFM"));
              EXPECT_EQ(CfmItems(d, Cfm::kMontages), (Names{"Rec", "Bipolar", "Herz"}));
              // EKG-P3 is number 0 of the montage but is not offered, so places in this list run
              // one behind the channel numbers.
              EXPECT_EQ(CfmItems(d, Cfm::kChannels), (Names{"C3-P3", "C4-P3"}));
              EXPECT_EQ(d.Selection(Cfm::kChannels), 0);
              // "Mein CFM" was passed in as the name, yet a new graph shows one built from its
              // channel.
              EXPECT_EQ(d.Text(Cfm::kName), CString("CFM C3-P3"));
              // A name typed by hand is put in before each choice, to show that the choice
              // overwrites it and does not merely fill an empty field.
              d.SetText(Cfm::kName, "Eigener Name");
              d.Select(Cfm::kMontages, kRecMontage);
              EXPECT_EQ(CfmItems(d, Cfm::kChannels), (Names{"C3", "P3", "O1", "C4"}));
              EXPECT_EQ(d.Selection(Cfm::kChannels), 0);
              EXPECT_EQ(d.Text(Cfm::kName), CString("CFM C3"));
              d.SetText(Cfm::kName, "Eigener Name");
              // Place 2 of C3, P3, O1, C4 is O1. In the montage EKG is 0, C3 is 1 and P3 is 2,
              // which makes O1 number 3.
              d.Select(Cfm::kChannels, 2);
              EXPECT_EQ(d.Text(Cfm::kName), CString("CFM O1"));
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(dialog->GetGraphName(), CString("CFM O1"));
  EXPECT_EQ(dialog->GetMontageIndex(), kRecMontage);
  EXPECT_EQ(dialog->GetMontageName(), CString("Rec"));
  // The channel's number in the montage, not its place among the EEG channels.
  EXPECT_EQ(dialog->GetChannel(), 3);
  EXPECT_EQ(dialog->GetChannelName(), CString("O1"));
  EXPECT_EQ(dialog->GetColor(), RGB(1, 2, 3));

  // A graph being edited keeps its name and its channel (number 2 of the bipolar montage).
  EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
              EXPECT_EQ(d.Text(Cfm::kName), CString("Mein CFM"));
              // Channel 2 is C4-P3, second in the list because EKG-P3 is left out.
              EXPECT_EQ(d.Selection(Cfm::kChannels), 1);
              d.Click(IDOK);
            }, 4, kBipolar, 2),
            IDOK);
  EXPECT_EQ(dialog->GetChannel(), 2);
  EXPECT_EQ(dialog->GetChannelName(), CString("C4-P3"));
}

TEST_F(CfmSettings, AMontageWithoutEegChannelsLeavesNoChannelToChoose) {
  const INT_PTR result = Run([&](uitest::DialogDriver& d) {
    d.Select(Cfm::kMontages, kHeart);
    EXPECT_TRUE(CfmItems(d, Cfm::kChannels).empty());
    // The name is still rebuilt, but with no channel only the prefix and its blank remain.
    EXPECT_EQ(d.Text(Cfm::kName), CString("CFM "));
    d.SetText(Cfm::kName, "Herz");
    // The answer has to be waiting before the click, since the message box opens and closes inside
    // it.
    Answer(KVID_OK);
    d.Click(IDOK);
    // The refused OK leaves the dialog open, so Cancel is needed to end it and supplies the
    // result.
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(TakeShown(), (std::vector<Box>{{"Kanal ist nicht ausgew\344hlt", false, 'S'}}));
}

// A stored 7 matches no button: none is checked, and OK gives 7 back unless a button is clicked.
// Clicking the 10 button turns the same 7 into 10.
TEST_F(CfmSettings, TheWindowButtonsShowAndSetTheWindowAndAnotherStoredSizeStays) {
  const struct {
    int stored;
    const char* checked;  // 5, 10, 30 checked
    int click;            // 0: none
    int given;
  } cases[] = {{5, "C--", 0, 5},  {10, "-C-", 0, 10}, {30, "--C", 0, 30},
               {7, "---", 0, 7},  {7, "---", Cfm::kWindow10, 10}, {5, "C--", Cfm::kWindow30, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.click);
    std::string checked;
    Run([&](uitest::DialogDriver& d) {
      // One character for each button in the order 5, 10, 30, so a stored 10 reads "-C-".
      for (int id : {Cfm::kWindow5, Cfm::kWindow10, Cfm::kWindow30}) checked += d.CheckState(id) == BST_CHECKED ? 'C' : '-';
      if (c.click) d.Click(c.click);
      d.Click(IDOK);
    }, 0, kBipolar, 1, c.stored);
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(dialog->GetWindowSize(), c.given);
  }
}

TEST_F(CfmSettings, OutsideObserverModeTheAlarmLimitsCannotBeChanged) {
  // The first switch is the observer mode the other tests turn on. Here it is off and the second
  // is on, which does not enable the button.
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  Run([](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(Cfm::kAlarm));
    d.Click(IDOK);
  });
  EXPECT_EQ(Given(), (Limits{120.5, 10.25, 5, 6}));
}

TEST_F(CfmSettings, InObserverModeTheAlarmLimitDialogIsThisDialogsOwnAndItsOkValuesAreGivenBack) {
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  const struct {
    bool alarmOk;
    Limits given;
  } cases[] = {{true, {300, -20.5, 0, 999}}, {false, {120.5, 10.25, 5, 6}}};
  // The settings dialog itself is closed with OK in both rows, so what differs comes from the
  // alarm dialog alone: its Cancel drops the typed values. The fractions used (.5 and .25) are
  // exact in binary, so the doubles can be compared with ==.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alarmOk ? "OK" : "Cancel");
    Run([&](uitest::DialogDriver& d) {
      EXPECT_TRUE(d.IsEnabled(Cfm::kAlarm));
      // Registered before the click on the alarm button, because that click runs the inner dialog
      // to its end before it returns.
      uitest::OnDialog(CDlgModAlarmEdit::IDD, [&](uitest::DialogDriver& a) {
        EXPECT_EQ(CfmAlarmFields(a), "120.5000|10.2500|5|6");
        EXPECT_EQ(dialog->GetOpenDialog(), a.Handle());
        a.SetText(CDlgModAlarmEdit::kAmax, "300");
        a.SetText(CDlgModAlarmEdit::kAmin, "-20.5");
        a.SetText(CDlgModAlarmEdit::kT1, "0");
        a.SetText(CDlgModAlarmEdit::kT2, "999");
        a.Click(c.alarmOk ? IDOK : IDCANCEL);
      });
      d.Click(Cfm::kAlarm);
      EXPECT_EQ(dialog->GetOpenDialog(), nullptr);
      d.Click(IDOK);
    });
    EXPECT_EQ(Given(), c.given);
  }
}

TEST_F(CfmSettings, TheCloseBoxClosesAnOpenAlarmLimitDialogFirst) {
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  HWND alarm = nullptr;
  bool alarmGoneFirst = false;
  const INT_PTR result = Run([&](uitest::DialogDriver& d) {
    uitest::OnDialog(CDlgModAlarmEdit::IDD, [&](uitest::DialogDriver& a) {
      alarm = a.Handle();
      // This value is never confirmed. If closing counted as OK, the maximum given back would be
      // 300 instead of 120.5.
      a.SetText(CDlgModAlarmEdit::kAmax, "300");
      ::SendMessage(d.Handle(), WM_CLOSE, 0, 0);
      // SendMessage returns after the outer dialog has handled WM_CLOSE, so this is read while the
      // inner script is still running. Neither script clicks OK or Cancel; the IDCANCEL below
      // comes from the close.
      alarmGoneFirst = dialog->GetOpenDialog() == nullptr;
    });
    d.Click(Cfm::kAlarm);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Proves that the inner script ran at all; without it the flag would say nothing.
  EXPECT_NE(alarm, nullptr);
  EXPECT_TRUE(alarmGoneFirst);
  EXPECT_EQ(Given(), (Limits{120.5, 10.25, 5, 6}));
}

TEST_F(CfmSettings, TheColourAndHelp) {
  const dialogtest::HelpRecorder help({{"IDD_DEDMODULE_CFM", 205}});
  Run([](uitest::DialogDriver& d) {
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& c) {
      // The colour dialog has to open on the graph's present colour, not on a default.
      EXPECT_EQ(c.Asked().color, RGB(1, 2, 3));
      c.AnswerColor(RGB(200, 100, 50));
    });
    d.Click(Cfm::kSetColor);
    d.Click(Cfm::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog->GetColor(), RGB(200, 100, 50));
  // Two entries, one from the help button and one from F1, both for the same topic.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{205, 205}));
}

TEST_F(CfmSettings, TheModuleRunsItThroughTheRegistryAndCancelLeavesItsLimits) {
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  const lpdialogs::GraphDialogEntries entries;
  CModule* made = nullptr;
  ASSERT_EQ(CreateModule(&made, 6), 0);
  // CreateModule hands out a raw pointer through its argument, and from here on the unique_ptr
  // deletes it.
  std::unique_ptr<CModule> module(made);
  module->SetDefaults();
  module->SetSigFileManager(&manager);
  module->SetAlarmSettings(80, 20, 10, 10);
  const auto limits = [&] {
    double amax = 0, amin = 0;
    int t1 = 0, t2 = 0;
    module->GetAlarmSettings(&amax, &amin, &t1, &t2);
    return Limits{amax, amin, t1, t2};
  };
  // Cancel runs first because both passes share one module: after OK the maximum would already be
  // 90, and an unchanged 80 could no longer be checked.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    uitest::OnDialog(Cfm::IDD, [&](uitest::DialogDriver& d) {
      uitest::OnDialog(CDlgModAlarmEdit::IDD, [](uitest::DialogDriver& a) {
        a.SetText(CDlgModAlarmEdit::kAmax, "90");
        // The alarm dialog is confirmed in both passes. In the Cancel pass the settings dialog has
        // therefore taken the 90, and it is its own Cancel that keeps it from the module.
        a.Click(IDOK);
      });
      d.Click(Cfm::kAlarm);
      d.Select(Cfm::kMontages, kBipolar);
      d.Click(Cfm::kWindow30);
      d.Click(ok ? IDOK : IDCANCEL);
    });
    // EditSettings returns 0 when the settings were taken and 1 when they were cancelled.
    EXPECT_EQ(module->EditSettings(-1, 0), ok ? 0 : 1);
    EXPECT_EQ(limits(), ok ? (Limits{90, 20, 10, 10}) : (Limits{80, 20, 10, 10}));
  }
  CString name;
  module->GetName(name);
  // What the OK pass left behind: choosing the montage took its first EEG channel, C3-P3, which is
  // number 1 behind EKG-P3.
  EXPECT_EQ(name, CString("CFM C3-P3"));
  int type = 0, montage = 0, channel = 0;
  module->GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(std::vector<int>({type, montage, channel}), std::vector<int>({6, kBipolar, 1}));
}

}  // namespace
