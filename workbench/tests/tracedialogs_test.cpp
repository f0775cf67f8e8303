// The trace view's go-to-time and free-text dialogs, run through the UI test driver: what they show, what
// they refuse with which message, what they give back, help, and the private close message.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "workbench/framework/closemessage.h"
#include "workbench/reviewbars/annotedlg.h"
#include "workbench/reviewbars/gotolocationdlg.h"

namespace {


// TearDown fails a test that leaves a message box or an unexpected dialog uncollected, so a test
// that provokes a message must take it itself, through Messages() or Answer().
class TraceDialogs : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void TearDown() override {
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "a message box the test did not look at";
  }
  // The texts of the message boxes shown since the last call.
  static std::vector<std::string> Messages() {
    // Taking the boxes also empties the driver's record, so texts read here no longer count
    // against the test in TearDown.
    std::vector<std::string> texts;
    for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) texts.push_back(box.text.GetString());
    return texts;
  }
};

// ---- Go to a location ---------------------------------------------------------------------------------

// Runs the go-to dialog with the script; the result of its modal run.
INT_PTR RunGoto(CGotoLocationDlg& dialog, const std::function<void(uitest::DialogDriver&)>& script) {
  // The script has to be registered before DoModal, which returns only once the dialog has ended.
  // The script therefore runs inside the modal loop and must see to it that the dialog closes.
  uitest::OnDialog(IDD_GOTO_LOCATION, script);
  return dialog.DoModal();
}

// What became of an answer: the dialog's result, whether it stayed open after OK (it is then cancelled)
// and the messages it showed.
struct Answered {
  // 0 is neither IDOK nor IDCANCEL, so an unset result cannot pass for a real one.
  INT_PTR result = 0;
  bool stayedOpen = false;
  std::vector<std::string> messages;
};

// Types the texts into the fields and presses OK, answering a message box when one is expected.
Answered Answer(CGotoLocationDlg& dialog, const std::vector<std::pair<int, const char*>>& fields, bool message) {
  Answered answered;
  // The lambda may capture locals by reference because it runs while RunGoto is still on the
  // stack.
  answered.result = RunGoto(dialog, [&](uitest::DialogDriver& d) {
    for (const auto& [id, text] : fields) d.SetText(id, text);
    // The reply must be waiting before the click: a refusal shows its box inside Click(IDOK),
    // which does not return until the box is answered.
    if (message) uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    // An accepted OK has ended the modal loop by now, so a loop that still wants to continue means
    // the answer was refused.
    answered.stayedOpen = dialog.ContinueModal();
    // Without this a refused dialog would keep DoModal from returning. It is also why the refused
    // cases expect IDCANCEL as their result.
    if (answered.stayedOpen) d.End(IDCANCEL);
  });
  // The list is kept whole and in order, so a second, unwanted message fails the comparison as
  // well.
  for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) answered.messages.push_back(box.text.GetString());
  return answered;
}

// The limits are inclusive: 23:60:60 passes, and hour 24 passes only with minute and second 0. The
// order of the checks shows too: 25 with empty minute and second reports the hour, whereas a valid
// hour 12 with an empty minute asks for the time.
TEST_F(TraceDialogs, GotoRefusesInvalidTimesWithTheirMessagesAndStaysOpen) {
  struct Case {
    const char* hour;
    const char* minute;
    const char* second;
    const char* message;  // null: accepted
  } cases[] = {
      {"24", "00", "00", nullptr},
      {"24", "01", "00", "Minute und Sekunde sollte auf 0 eingestellt sein"},
      {"24", "00", "01", "Minute und Sekunde sollte auf 0 eingestellt sein"},
      {"23", "60", "60", nullptr},
      {"0", "0", "0", nullptr},
      {"12", "61", "00", "Minute ung\xFCltig"},
      {"25", "00", "00", "Stunde ung\xFCltig"},
      {"12", "00", "61", "Sekunde ung\xFCltig"},
      {"12", "", "30", "Bitte geben Sie die Zeit ein"},
      {"", "00", "00", "Bitte geben Sie die Zeit ein"},
      {"12", "30", "", "Bitte geben Sie die Zeit ein"},
      {"25", "", "", "Stunde ung\xFCltig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
    // The arguments after the parent are whether epochs are available, the proposed mode (0 time
    // of day, 1 elapsed time, 2 epoch), hour, minute, second and epoch number. The proposal
    // 10:20:30 differs from the typed times, so a value left over from it is noticed.
    CGotoLocationDlg dialog(nullptr, 1, 0, 10, 20, 30, 7);
    const Answered answered =
        Answer(dialog, {{IDC_GOTO_HOUR, c.hour}, {IDC_GOTO_MINUTE, c.minute}, {IDC_GOTO_SECOND, c.second}}, c.message);
    if (c.message) {
      EXPECT_EQ(answered.messages, std::vector<std::string>{c.message});
      EXPECT_TRUE(answered.stayedOpen);
      EXPECT_EQ(answered.result, IDCANCEL);
      EXPECT_EQ(dialog.GetHour(), 10u) << "a refused answer leaves the proposed values";
    } else {
      EXPECT_EQ(answered.messages, std::vector<std::string>{});
      EXPECT_EQ(answered.result, IDOK);
      EXPECT_TRUE(dialog.IsTimeofDayChecked());
      // Values come back as typed, with no carrying over: 23:60:60 gives 23, 60 and 60, not a time
      // on the next day.
      EXPECT_EQ(dialog.GetHour(), std::stoul(c.hour));
      EXPECT_EQ(dialog.GetMinute(), std::stoul(c.minute));
      EXPECT_EQ(dialog.GetSecond(), std::stoul(c.second));
      // Accepting a time leaves the proposed epoch number alone.
      EXPECT_EQ(dialog.GetEpochNum(), 7u);
    }
  }
}

// Epoch numbers start at 1. An empty field gets the same message as an empty time field, and
// 1234567 fills the seven characters the field takes.
TEST_F(TraceDialogs, GotoEpochNumbers) {
  struct Case {
    const char* epoch;
    // Null when the number is accepted. The text for 0 is split after \xDF because a hex escape
    // swallows the hex digits that follow it, and the e of "er" would count as one.
    const char* message;
  } cases[] = {
      {"0", "Die Epochenindexnummer sollte gr\xF6\xDF" "er Null sein."},
      {"", "Bitte geben Sie die Zeit ein"},
      {"1", nullptr},
      {"1234567", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epoch);
    // Mode 2 opens the dialog with the epoch field already enabled, so the script can type without
    // choosing a mode first.
    CGotoLocationDlg dialog(nullptr, 1, 2, 10, 20, 30, 7);
    const Answered answered = Answer(dialog, {{IDC_GOTO_EPOCH, c.epoch}}, c.message);
    if (c.message) {
      EXPECT_EQ(answered.messages, std::vector<std::string>{c.message});
      EXPECT_TRUE(answered.stayedOpen);
      EXPECT_EQ(answered.result, IDCANCEL);
    } else {
      EXPECT_EQ(answered.messages, std::vector<std::string>{});
      EXPECT_EQ(answered.result, IDOK);
      EXPECT_TRUE(dialog.IsEpochNumChecked());
      EXPECT_FALSE(dialog.IsTimeofDayChecked());
      EXPECT_EQ(dialog.GetEpochNum(), std::stoul(c.epoch));
      EXPECT_EQ(dialog.GetHour(), 10u) << "the time keeps the proposed values";
    }
  }
}

TEST_F(TraceDialogs, GotoShowsTheProposedModeAndValues) {
  struct Case {
    int epochs;
    // 0 proposes the time of day, 1 the elapsed time and 2 the epoch number. 3 matches no choice:
    // no button is checked, the fields are enabled and the hour and epoch stay empty.
    UINT mode;
    int checked;  // the radio button checked, 0 for none
    bool timeFieldsEnabled;
    bool epochFieldEnabled;
    bool epochChoiceEnabled;
    const char* hour;
    const char* epoch;
    int focus;  // the control with the focus, 0 for any
  } cases[] = {
      {1, 0, IDC_GOTO_TIMEOFDAY, true, false, true, "09", "7", IDC_GOTO_HOUR},
      {1, 1, IDC_GOTO_ELAPSED, true, false, true, "09", "7", IDC_GOTO_HOUR},
      {1, 2, IDC_GOTO_EPOCHNUM, false, true, true, "", "7", IDC_GOTO_EPOCH},
      {0, 0, IDC_GOTO_TIMEOFDAY, true, false, false, "09", "7", IDC_GOTO_HOUR},
      // Epochs unavailable but proposed: the choice stays disabled and checked, its field enabled.
      {0, 2, IDC_GOTO_EPOCHNUM, false, true, false, "", "7", IDC_GOTO_EPOCH},
      {1, 3, 0, true, true, true, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "epochs " << c.epochs << " mode " << c.mode);
    // 9:05:00 has one-digit parts, which shows the padding to two digits: "09", "05", "00".
    CGotoLocationDlg dialog(nullptr, c.epochs, c.mode, 9, 5, 0, 7);
    RunGoto(dialog, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), CString("Ort"));
      // Going through the three buttons also proves that no second one is checked.
      for (int id : {IDC_GOTO_TIMEOFDAY, IDC_GOTO_ELAPSED, IDC_GOTO_EPOCHNUM})
        EXPECT_EQ(d.CheckState(id), id == c.checked ? BST_CHECKED : BST_UNCHECKED) << id;
      for (int id : {IDC_GOTO_HOUR, IDC_GOTO_MINUTE, IDC_GOTO_SECOND}) EXPECT_EQ(d.IsEnabled(id), c.timeFieldsEnabled);
      EXPECT_EQ(d.IsEnabled(IDC_GOTO_EPOCH), c.epochFieldEnabled);
      EXPECT_EQ(d.IsEnabled(IDC_GOTO_EPOCHNUM), c.epochChoiceEnabled);
      EXPECT_EQ(d.Text(IDC_GOTO_HOUR), CString(c.hour));
      // An empty expected hour marks the modes that do not fill in the time, so minute and second
      // have nothing to be compared with.
      if (*c.hour) {
        EXPECT_EQ(d.Text(IDC_GOTO_MINUTE), CString("05"));
        EXPECT_EQ(d.Text(IDC_GOTO_SECOND), CString("00"));
      }
      EXPECT_EQ(d.Text(IDC_GOTO_EPOCH), CString(c.epoch));
      if (c.focus) {
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(d.Handle(), c.focus));
      }
      // The fields take 2 and 7 characters.
      for (int id : {IDC_GOTO_HOUR, IDC_GOTO_MINUTE, IDC_GOTO_SECOND})
        EXPECT_EQ(::SendDlgItemMessage(d.Handle(), id, EM_GETLIMITTEXT, 0, 0), 2);
      EXPECT_EQ(::SendDlgItemMessage(d.Handle(), IDC_GOTO_EPOCH, EM_GETLIMITTEXT, 0, 0), 7);
      d.End(IDCANCEL);
    });
  }
}

// Choosing a mode replaces the field contents with defaults and does not bring back the proposal:
// the time becomes 00:00:00 instead of 9:05:00, and the epoch becomes 1 instead of 7.
TEST_F(TraceDialogs, GotoChoosingAModeResetsTheFields) {
  CGotoLocationDlg dialog(nullptr, 1, 2, 9, 5, 0, 7);
  const INT_PTR result = RunGoto(dialog, [&](uitest::DialogDriver& d) {
    d.Click(IDC_GOTO_TIMEOFDAY);
    EXPECT_EQ(d.CheckState(IDC_GOTO_TIMEOFDAY), BST_CHECKED);
    EXPECT_EQ(d.CheckState(IDC_GOTO_EPOCHNUM), BST_UNCHECKED);
    for (int id : {IDC_GOTO_HOUR, IDC_GOTO_MINUTE, IDC_GOTO_SECOND}) {
      EXPECT_TRUE(d.IsEnabled(id));
      EXPECT_EQ(d.Text(id), CString("00"));
    }
    EXPECT_FALSE(d.IsEnabled(IDC_GOTO_EPOCH));
    EXPECT_EQ(d.Text(IDC_GOTO_EPOCH), CString(""));

    d.Click(IDC_GOTO_EPOCHNUM);
    for (int id : {IDC_GOTO_HOUR, IDC_GOTO_MINUTE, IDC_GOTO_SECOND}) {
      EXPECT_FALSE(d.IsEnabled(id));
      EXPECT_EQ(d.Text(id), CString(""));
    }
    EXPECT_TRUE(d.IsEnabled(IDC_GOTO_EPOCH));
    EXPECT_EQ(d.Text(IDC_GOTO_EPOCH), CString("1"));

    // Elapsed time is entered in the same three fields as the time of day; just the checked button
    // tells the two apart in the result.
    d.Click(IDC_GOTO_ELAPSED);
    EXPECT_EQ(d.CheckState(IDC_GOTO_ELAPSED), BST_CHECKED);
    d.SetText(IDC_GOTO_HOUR, "01");
    d.SetText(IDC_GOTO_MINUTE, "02");
    d.SetText(IDC_GOTO_SECOND, "03");
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(dialog.IsElapedTimeChecked());
  EXPECT_FALSE(dialog.IsTimeofDayChecked());
  EXPECT_FALSE(dialog.IsEpochNumChecked());
  EXPECT_EQ(dialog.GetHour(), 1u);
  EXPECT_EQ(dialog.GetMinute(), 2u);
  EXPECT_EQ(dialog.GetSecond(), 3u);
  // The epoch field was reset to 1 on the way, yet the number is still the proposed 7: OK with a
  // time mode does not take over the epoch field.
  EXPECT_EQ(dialog.GetEpochNum(), 7u);
}

TEST_F(TraceDialogs, BothDialogsEndAsCancelledOnThePrivateCloseMessage) {
  // Starts at a value other than the expected 0, so that the 0 must have come from SendMessage.
  LRESULT answer = -1;
  CGotoLocationDlg go(nullptr, 1, 0, 1, 2, 3, 4);
  // The script does not call End: the message alone has to end the modal loop, or DoModal would
  // not return.
  EXPECT_EQ(RunGoto(go, [&](uitest::DialogDriver& d) { answer = ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0); }),
            IDCANCEL);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(go.GetHour(), 1u);

  answer = -1;
  CAnnoteDlg note(nullptr);
  uitest::OnDialog(IDD_FREETEXT, [&](uitest::DialogDriver& d) {
    // Text is typed before the close to show that closing this way discards it; the annotation
    // read afterwards is empty.
    d.SetText(IDC_FREETEXT_ANNOTATION, "Artefakt");
    answer = ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0);
  });
  EXPECT_EQ(note.DoModal(), IDCANCEL);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(note.GetAnnotationString(), CString(""));
}

// ---- Free text ----------------------------------------------------------------------------------------

TEST_F(TraceDialogs, FreeTextNeedsAnAnnotationButNoComment) {
  CAnnoteDlg dialog(nullptr);
  // The text set before DoModal is what the annotation field shows at the start.
  dialog.SetString("Spindel");
  bool stayedOpen = false;
  uitest::OnDialog(IDD_FREETEXT, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Freien Text bearbeiten"));
    EXPECT_EQ(d.Text(IDC_FREETEXT_ANNOTATION), CString("Spindel"));
    EXPECT_EQ(d.Text(IDC_FREETEXT_COMMENT), CString(""));
    d.SetText(IDC_FREETEXT_ANNOTATION, "");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    stayedOpen = dialog.ContinueModal();
    // The message is collected inside the script, between the two OK clicks, which ties it to the
    // empty annotation and not to the accepted one.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Bitte geben Sie die Anmerkung ein."});
    d.SetText(IDC_FREETEXT_ANNOTATION, "Schlafspindel");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(dialog.GetAnnotationString(), CString("Schlafspindel"));
  EXPECT_EQ(dialog.GetCommentString(), CString(""));

  // A dialog without SetString starts empty, so nothing carries over from the first one. The
  // comment's line break must survive as \r\n.
  CAnnoteDlg second(nullptr);
  uitest::OnDialog(IDD_FREETEXT, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_FREETEXT_ANNOTATION), CString(""));
    d.SetText(IDC_FREETEXT_ANNOTATION, "Artefakt");
    d.SetText(IDC_FREETEXT_COMMENT, "Elektrode F3\r\nneu geklebt");
    d.Click(IDOK);
  });
  EXPECT_EQ(second.DoModal(), IDOK);
  EXPECT_EQ(second.GetAnnotationString(), CString("Artefakt"));
  EXPECT_EQ(second.GetCommentString(), CString("Elektrode F3\r\nneu geklebt"));
}

struct TraceDialogsHelpRequest {
  std::string file;
  UINT command = 0;
  ULONG_PTR context = 0;
  int count = 0;
};
// Global because the help handler is a plain function without a parameter for the test's own data.
TraceDialogsHelpRequest g_traceDialogsHelp;
BOOL TraceDialogsRecordHelp(HWND, LPCSTR file, UINT command, ULONG_PTR context) {
  // The right side is built from the old count before the assignment replaces the record, so the
  // count goes up by one with each call.
  g_traceDialogsHelp = {file, command, context, g_traceDialogsHelp.count + 1};
  return TRUE;
}

TEST_F(TraceDialogs, FreeTextHelpIsTheProgramsPage) {
  // Held to the end of the test because the map is written under a fixed name in the program's
  // folder, which tests running at the same time may share.
  const testsupport::ExclusiveFileLock lock = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  // Keeps the slash: "/bin/tests" gives "/bin/". Without a slash, npos + 1 wraps to 0 and the
  // folder is empty, which makes the paths relative.
  const std::string folder = program.substr(0, program.find_last_of('/') + 1);
  const std::string map = folder + "QUILMARA.HH";
  // The temporary stream closes at the end of the statement, so the map is complete before F1 is
  // pressed. The two pages have different numbers, so 4711 proves that the dialog's own entry was
  // used and not the default page.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 1\nx HS_WORKBENCH_IDD_FREETEXT 4711\n";
  platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(TraceDialogsRecordHelp);
  g_traceDialogsHelp = TraceDialogsHelpRequest();

  CAnnoteDlg dialog(nullptr);
  uitest::OnDialog(IDD_FREETEXT, [&](uitest::DialogDriver& d) {
    // F1 leaves the dialog open, hence the End that follows.
    d.PressKey(VK_F1);
    d.End(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The handler and the map are put back before the record is checked. The checks up to here are
  // EXPECTs, which do not leave the test early, so this cleanup is reached even when one of them
  // fails.
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
  EXPECT_EQ(g_traceDialogsHelp.count, 1);
  EXPECT_EQ(g_traceDialogsHelp.command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(g_traceDialogsHelp.context, 4711u);
  EXPECT_EQ(g_traceDialogsHelp.file, folder + "QUILMARA.HLP");
}

}  // namespace
