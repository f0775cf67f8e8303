// The filter choice per channel and per channel type: the records the per-channel dialog builds from the
// channels, the per-type choice and the stored choices, and the order of the per-type list's types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "dialogtest.h"
#include "filtertest.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "platform/base/exceptions.h"
#include "workbench/display/filterbar.h"
#include "workbench/display/filterperchan.h"
#include "workbench/display/filterpertype.h"

namespace {

struct Channel {
  const char* label;
  UINT type;
};

// The per-type tables: type t has LF "lf<t>", HF "hf<t>" and the notch on for odd types.
struct PerType {
  // Indexed by type number directly, so type 7 reads lf[7]; the tests go up to type 32, which
  // kFilterTraceTypes must cover.
  CString lf[kFilterTraceTypes];
  CString hf[kFilterTraceTypes];
  int notch[kFilterTraceTypes] = {};
  PerType() {
    for (int t = 0; t < kFilterTraceTypes; ++t) {
      lf[t].Format("lf%d", t);
      hf[t].Format("hf%d", t);
      // 1 for odd types, 0 for even ones: type 7 has the notch on, type 22 has it off.
      notch[t] = t % 2;
    }
  }
};

// The initialiser follows the field order that Show prints. The 13, 0 and 1 are decoys: had the
// dialog copied them, a record of an absent label would show them instead of 2147483647, 1 and 0.
FILTER_perCH_WORKBENCH Stored(const char* label, const char* lf, const char* hf, int notch) {
  // ChanType, PerChan and InMontage deliberately off: the dialog does not consult them.
  return {label, 13, 0, lf, hf, notch, 1};
}

// Runs the dialog object without opening its window: construct it from the channels and the
// per-type tables, add the stored choices, then generate. The stored choices have to be in before
// GenerateFilterPerChArray, which merges them with the channels.
std::vector<FILTER_perCH_WORKBENCH> Generate(const std::vector<Channel>& channels,
                                             const std::vector<FILTER_perCH_WORKBENCH>& stored) {
  PerType perType;
  std::vector<CString> labels;
  std::vector<UINT> types;
  for (const Channel& c : channels) {
    labels.emplace_back(c.label);
    types.push_back(c.type);
  }
  // One entry beyond the count handed to the dialog. It keeps data() pointing at a real element
  // when there are no channels, and if the dialog read past its count, a surplus record with an
  // empty label would turn up in the result.
  labels.emplace_back();
  types.push_back(0);
  CFilterPerChanDlg dlg(nullptr, labels.data(), types.data(), perType.lf, perType.hf, perType.notch,
                        static_cast<int>(channels.size()));
  for (const FILTER_perCH_WORKBENCH& s : stored) dlg.AddFilterPerChanSetting(s);
  dlg.GenerateFilterPerChArray();
  std::vector<FILTER_perCH_WORKBENCH> result;
  for (INT_PTR i = 0; i < dlg.FilterPerChArray.GetSize(); ++i) result.push_back(dlg.GetFilterPerChArrayAt(static_cast<int>(i)));
  // The index equal to the size is the first invalid one, so it tests the accessor's upper bound
  // exactly. The exception arrives as a pointer, in the MFC manner, and the handler has to release
  // it with Delete.
  bool thrown = false;
  try {
    dlg.GetFilterPerChArrayAt(static_cast<int>(result.size()));
  } catch (CInvalidArgException* e) {
    e->Delete();
    thrown = true;
  }
  EXPECT_TRUE(thrown) << "an index past the result";
  return result;
}

// Puts a whole record on one line, so that a failed comparison prints readable text. The strings
// go through GetString because Format takes its arguments untyped.
std::string Show(const FILTER_perCH_WORKBENCH& r) {
  CString text;
  text.Format("{%s, %d, %d, %s, %s, %d, %d}", r.ChanName.GetString(), r.ChanType, r.PerChan, r.LFsel.GetString(),
              r.HFsel.GetString(), r.NotchSel, r.InMontage);
  return text.GetString();
}

TEST(FilterPerChanRecords, BuiltFromChannelsPerTypeChoiceAndStoredChoices) {
  // Covers a label used by two channels, excluded types with and without a stored choice (5 and
  // 22), type 0, and type 32.
  const std::vector<Channel> channels = {
      {"Fp1", 1}, {"C3", 1}, {"Fp1", 1}, {"SaO2", 5}, {"Lage", 22}, {"Frei", 0}, {"Pleth", 32}, {"EOG", 7}};
  // "Fp1" is stored twice to show that the first entry wins, "fp1" differs from it in case alone,
  // and "Alt" belongs to no channel.
  const std::vector<FILTER_perCH_WORKBENCH> stored = {
      Stored("Fp1", "HP 1", "TP 70", 1),  Stored("SaO2", "HP 2", "TP 2", 0), Stored("Fp1", "HP 9", "TP 9", 0),
      Stored("fp1", "HP 3", "TP 3", 1),   Stored("Alt", "", "<NONE>", 0),   Stored("Alt", "HP 4", "TP 4", 1)};
  // The eight channels come first in their own order, then the stored choices whose label no
  // channel has, in the order they were added. Three of the six are left over, giving eleven
  // records; the second "Fp1" choice with HP 9 is dropped because its label is a current channel.
  const std::vector<std::string> expected = {
      "{Fp1, 1, 1, HP 1, TP 70, 1, 1}",          // the first stored choice of the label, whatever it says
      "{C3, 1, 0, lf1, hf1, 1, 1}",              // the per-type choice of its type
      "{Fp1, 1, 1, HP 1, TP 70, 1, 1}",          // a second channel of one label: the same first choice
      "{SaO2, 5, 1, HP 2, TP 2, 0, 1}",          // an excluded type keeps its stored choice (and gets no row)
      "{Lage, 22, 0, lf22, hf22, 0, 1}",         // an excluded type without one
      "{Frei, 0, 0, lf0, hf0, 0, 1}",            // type 0 takes the choice of type 0
      "{Pleth, 32, 0, <NONE>, <NONE>, 0, 1}",    // PLTH: no filter
      "{EOG, 7, 0, lf7, hf7, 1, 1}",
      "{fp1, 2147483647, 1, HP 3, TP 3, 1, 0}",  // labels compare with case: not a current channel
      "{Alt, 2147483647, 1, , <NONE>, 0, 0}",    // both choices of an absent label
      "{Alt, 2147483647, 1, HP 4, TP 4, 1, 0}",
  };
  std::vector<std::string> shown;
  for (const FILTER_perCH_WORKBENCH& r : Generate(channels, stored)) shown.push_back(Show(r));
  EXPECT_EQ(shown, expected);
}

// Generate also asks for index 0 here, so the empty result has to refuse even its first index.
TEST(FilterPerChanRecords, NoChannelsNoStoredChoicesGiveNothing) {
  EXPECT_TRUE(Generate({}, {}).empty());
}

// Returns the order the dialog derives in its constructor from the present types; no window is
// opened.
std::vector<int> TypeOrder(std::vector<int> present) {
  PerType perType;
  // The dialog takes a full-length table in which -1 marks the unused places: {7, 8} becomes 7, 8,
  // -1, -1 and so on.
  present.resize(kFilterTraceTypes, -1);
  CFilterPerTypeDlg dlg(nullptr, perType.lf, perType.hf, perType.notch, present.data());
  std::vector<int> order;
  // The order ends at the first -1 or at the table's end. The bound is tested first, so that a
  // completely filled table is not read past its last entry.
  for (int i = 0; i < kFilterTraceTypes && dlg.GetTypeOrderAt(i) != -1; ++i) order.push_back(dlg.GetTypeOrderAt(i));
  // Checked along the way for each order: the choices stay indexed by type number and are not
  // rearranged with the types. Type 31 is odd, so its notch is 1.
  EXPECT_EQ(dlg.GetLFselPerTypeAt(7), "lf7");
  EXPECT_EQ(dlg.GetNotchSelPerTypeAt(31), 1);
  return order;
}

// Both ends are included: Range(2, 4) gives 2, 3, 4.
std::vector<int> Range(int from, int to) {
  std::vector<int> types;
  for (int t = from; t <= to; ++t) types.push_back(t);
  return types;
}

std::vector<int> Joined(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(FilterPerTypeOrder, PresentTypesLeadThenEveryOtherTypeOnce) {
  // Type 0 appears only when it is present: an empty table gives 1 to 32, while {0, 3} gives 0, 3,
  // 1, 2 and then 4 to 32. The cases with 32 and 31 check that a present type at the upper end is
  // not repeated there.
  struct Case {
    std::vector<int> present;
    std::vector<int> order;
  } cases[] = {
      {{}, Range(1, 32)},
      {{7, 8}, Joined({{7, 8}, Range(1, 6), Range(9, 32)})},
      {{1, 5, 23}, Joined({{1, 5, 23}, Range(2, 4), Range(6, 22), Range(24, 32)})},
      {{0, 3}, Joined({{0, 3}, Range(1, 2), Range(4, 32)})},
      {{32}, Joined({{32}, Range(1, 31)})},
      {{31, 32}, Joined({{31, 32}, Range(1, 30)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.present));
    EXPECT_EQ(TypeOrder(c.present), c.order);
  }
}

TEST(FilterChoiceTexts, NoneShowsAsDashesAndTheNotchAsAn) {
  EXPECT_EQ(FilterChoiceText(""), "---");
  EXPECT_EQ(FilterChoiceText("<NONE>"), "---");
  EXPECT_EQ(FilterChoiceText("TP 70"), "TP 70");
  // Unlike FilterChoiceText, the edited form leaves an empty name empty and turns only "<NONE>"
  // into dashes.
  EXPECT_EQ(FilterEditedText(""), "");
  EXPECT_EQ(FilterEditedText("<NONE>"), "---");
  EXPECT_EQ(NotchChoiceText(1), "An");
  EXPECT_EQ(NotchChoiceText(0), "---");
  // 33 and -1 lie outside the type numbers used here and have to be answered with false as well,
  // not looked up.
  for (int type : {0, 5, 17, 20, 21, 22, 25, 26, 27, 28, 32, 33, -1}) EXPECT_FALSE(IsFilterListedType(type)) << type;
  for (int type : {1, 4, 6, 16, 18, 19, 23, 24, 29, 31}) EXPECT_TRUE(IsFilterListedType(type)) << type;
  // Excluded is not the opposite of listed: type 0 is neither. It has no row in the per-type list,
  // yet a channel of type 0 gets one in the per-channel list, as "Frei" does below.
  EXPECT_TRUE(IsFilterExcludedType(32));
  EXPECT_FALSE(IsFilterExcludedType(0));
  EXPECT_FALSE(IsFilterExcludedType(kFilterTypeNotInMontage));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The dialogs: rows, "Löschen", OK and the private close message

namespace {

using filtertest::TestPerChanDlg;
using filtertest::TestPerTypeDlg;

struct FilterChoiceRow {
  std::string text;
  int check;
  int bold;
  bool operator==(const FilterChoiceRow& o) const { return text == o.text && check == o.check && bold == o.bold; }
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of FilterChoiceRow;
// without it a failed comparison would not print the row's fields by name.
void PrintTo(const FilterChoiceRow& r, std::ostream* os) {
  *os << '"' << r.text << "\" check " << r.check << " bold " << r.bold;
}

// Each row's text, tick (-1 for the per-type list) and weight.
template <class LIST>
std::vector<FilterChoiceRow> Rows(LIST& list) {
  std::vector<FilterChoiceRow> rows;
  for (int row = 0; row < list.GetCount(); ++row) {
    int check = -1;
    // The requires test drops the call at compile time for a list class without GetCheck, so one
    // template serves both lists and check keeps its -1.
    if constexpr (requires { list.GetCheck(row); }) check = list.GetCheck(row);
    rows.push_back({list.GetTextAt(row).GetString(), check, list.RowDataAt(row).bold});
  }
  return rows;
}

class FilterChoiceDlg : public wbtest::DialogTest {};

TEST_F(FilterChoiceDlg, PerChannelRowsDeleteAndOkReturnEveryRecord) {
  PerType perType;
  // "SaO2" has the excluded type 5 and gets a record but no row. From there on rows and records
  // are out of step: row 1 is record 2, row 2 is record 3 and row 3 is record 4.
  const CString labels[] = {"Fp1", "SaO2", "Frei", "C3"};
  const UINT types[] = {1, 5, 0, 1};
  TestPerChanDlg dlg(nullptr, labels, types, perType.lf, perType.hf, perType.notch, 4);
  dlg.AddFilterPerChanSetting(Stored("Fp1", "HP 1", "", 1));
  dlg.AddFilterPerChanSetting(Stored("Alt", "<NONE>", "TP 70", 0));
  dlg.GenerateFilterPerChArray();
  const INT_PTR result = Run(dlg, IDD_FILTER_TYPE_DLG2, [&](uitest::DialogDriver& d) {
    // The leading tab leaves the first column, that of the tick, without text. An empty name and
    // "<NONE>" both show as dashes, and only the row of the absent "Alt" is not bold.
    EXPECT_EQ(Rows(dlg.List()), (std::vector<FilterChoiceRow>{{"\tFp1\tEEG\tHP 1\t---\tAn", 1, 1},
                                                         {"\tFrei\tIrgend\tlf0\thf0\t---", 0, 1},
                                                         {"\tC3\tEEG\tlf1\thf1\tAn", 0, 1},
                                                         {"\tAlt\t---\t---\tTP 70\t---", 1, 0}}));
    EXPECT_TRUE(d.IsEnabled(IDC_FILTER_PERCHAN_DELETE));
    // "No" changes nothing.
    d.Select(IDC_FILTER_PERCHAN_LIST, 2);
    // The answer has to be set before the click, because the message box opens and closes while
    // the click is being handled.
    uitest::AnswerMessageBox(IDNO);
    d.Click(IDC_FILTER_PERCHAN_DELETE);
    EXPECT_EQ(dlg.List().GetTextAt(2), "\tC3\tEEG\tlf1\thf1\tAn");
    // Ticked first, so that the tick going back to 0 below is the work of the deletion.
    dlg.List().SetCheck(2, 1);
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_FILTER_PERCHAN_DELETE);
    EXPECT_EQ(dlg.List().GetTextAt(2), "\tC3\tEEG\t---\t---\t---");
    EXPECT_EQ(dlg.List().GetCheck(2), 0);
    // A deletion also gives up the selection, and with no row selected the button has nothing to
    // act on and is disabled.
    EXPECT_EQ(dlg.List().GetCurSel(), -1);
    EXPECT_FALSE(d.IsEnabled(IDC_FILTER_PERCHAN_DELETE));
    // Row 1 is "Frei" and row 3 is "Alt". OK has to carry these ticks to records 2 and 4, past the
    // record of "SaO2" that has no row.
    dlg.List().SetCheck(1, 1);
    dlg.List().SetCheck(3, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // Two boxes: the one answered with No and the one answered with Yes.
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const uitest::ShownMessageBox& box : boxes) {
    EXPECT_EQ(box.caption, "Warnung");
    // The escapes are single bytes of the Windows-1252 code page. A hexadecimal escape runs on
    // over every following hex digit, so these work only because "r" and "s" are none.
    EXPECT_EQ(box.text, "Wollen Sie die Filtereinstellungen f\xfcr diesen Kanal wirklich l\xf6schen?");
    // Only the button set and the icon are compared; other flag bits are masked out.
    EXPECT_EQ(box.type & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_YESNO | MB_ICONEXCLAMATION));
  }
  std::vector<std::string> shown;
  for (INT_PTR i = 0; i < dlg.FilterPerChArray.GetSize(); ++i) shown.push_back(Show(dlg.FilterPerChArray[i]));
  // Deleting writes the names as "---" and clears PerChan. Removing only the tick, as for "Alt",
  // keeps the names. "Fp1" still has its empty HF name although its row showed dashes, so the
  // displayed text is not written back.
  EXPECT_EQ(shown, (std::vector<std::string>{"{Fp1, 1, 1, HP 1, , 1, 1}", "{SaO2, 5, 0, lf5, hf5, 1, 1}",
                                             "{Frei, 0, 1, lf0, hf0, 0, 1}", "{C3, 1, 0, ---, ---, 0, 1}",
                                             "{Alt, 2147483647, 0, <NONE>, TP 70, 0, 0}"}));
}

TEST_F(FilterChoiceDlg, PerTypeRowsPresentTypesFirstDeleteAndOk) {
  PerType perType;
  // Two ways of saying no filter, on a type that is present in the first case. Both have to show
  // as dashes in the EKG row.
  perType.lf[8] = "<NONE>";
  perType.hf[8] = "";
  struct Case {
    std::vector<int> present;
    std::vector<std::string> names;
    // The number of bold rows expected. Types 0, 5 and 32 are present in the last case but not
    // listed, so its rows equal those of the empty case and none is bold.
    int bold;
  } cases[] = {
      {{7, 8}, {"EOG", "EKG", "EEG", "SEEG", "EMG", "ESP", "MOV", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8",
                "PRES", "VOL", "FLOW", "EFF", "MIC", "ECoG", "CO2"}, 2},
      {{}, {"EEG", "SEEG", "EMG", "ESP", "MOV", "EOG", "EKG", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "PRES",
            "VOL", "FLOW", "EFF", "MIC", "ECoG", "CO2"}, 0},
      {{0, 5, 32}, {"EEG", "SEEG", "EMG", "ESP", "MOV", "EOG", "EKG", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8",
                    "PRES", "VOL", "FLOW", "EFF", "MIC", "ECoG", "CO2"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.present));
    std::vector<int> present = c.present;
    present.resize(kFilterTraceTypes, -1);
    TestPerTypeDlg dlg(nullptr, perType.lf, perType.hf, perType.notch, present.data());
    const INT_PTR result = Run(dlg, IDD_FILTER_TYPE_DLG1, [&](uitest::DialogDriver& d) {
      std::vector<std::string> names;
      int bold = 0;
      for (const FilterChoiceRow& row : Rows(dlg.List())) {
        // A row's text starts with two spaces and its name ends at the first tab: in "  EOG\tlf7"
        // the tab is at 5, so three characters are taken from position 2.
        names.push_back(row.text.substr(2, row.text.find('\t') - 2));
        bold += row.bold;
        if (row.bold) {
          // names already holds this row, so its size is the row's number counted from 1. With two
          // present types, only rows 1 and 2 may be bold.
          EXPECT_LT(names.size(), c.present.size() + 1) << "bold after the present types";
        }
      }
      EXPECT_EQ(names, c.names);
      EXPECT_EQ(bold, c.bold);
      // Only the first case has bold rows, so the deletion runs once, on EOG in row 0, and only
      // that case expects a message box afterwards.
      if (c.bold) {
        EXPECT_EQ(dlg.List().GetTextAt(0), "  EOG\tlf7\thf7\tAn");
        EXPECT_EQ(dlg.List().GetTextAt(1), "  EKG\t---\t---\t---");
        d.Select(IDC_FILTER_PERTYPE_LIST, 0);
        uitest::AnswerMessageBox(IDYES);
        d.Click(IDC_FILTER_PERTYPE_DELETE);
        EXPECT_EQ(dlg.List().GetTextAt(0), "  EOG\t---\t---\t---");
        EXPECT_FALSE(d.IsEnabled(IDC_FILTER_PERTYPE_DELETE));
      }
      d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    if (c.bold) {
      const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, "Warnung");
      EXPECT_EQ(boxes[0].text, "Wollen Sie die Filtereinstellungen f\xfcr diesen Kanaltyp wirklich l\xf6schen?");
      // The deletion has reached the choices by type number: row 0 was type 7, whose notch was on
      // before.
      EXPECT_EQ(dlg.GetLFselPerTypeAt(7), "---");
      EXPECT_EQ(dlg.GetHFselPerTypeAt(7), "---");
      EXPECT_EQ(dlg.GetNotchSelPerTypeAt(7), 0);
    }
    EXPECT_EQ(dlg.GetLFselPerTypeAt(0), "lf0");  // never listed, passed through
    // Its row showed dashes, but OK leaves the stored name of an unedited type as it was.
    EXPECT_EQ(dlg.GetLFselPerTypeAt(8), "<NONE>");
  }
}

TEST_F(FilterChoiceDlg, PrivateCloseMessageEndsBothAsCancelled) {
  PerType perType;
  std::vector<int> present(kFilterTraceTypes, -1);
  TestPerTypeDlg perTypeDlg(nullptr, perType.lf, perType.hf, perType.notch, present.data());
  const CString labels[] = {"Fp1"};
  const UINT types[] = {1};
  TestPerChanDlg perChanDlg(nullptr, labels, types, perType.lf, perType.hf, perType.notch, 1);
  perChanDlg.GenerateFilterPerChArray();
  struct Case {
    // The common base lets one loop run both dialogs, each with its own template.
    CDialog* dialog;
    UINT templateId;
  } cases[] = {{&perTypeDlg, IDD_FILTER_TYPE_DLG1}, {&perChanDlg, IDD_FILTER_TYPE_DLG2}};
  for (const Case& c : cases) {
    // Starts at a value other than the expected 0, so the check fails if the message is not
    // answered.
    LRESULT answer = -1;
    const INT_PTR result = Run(*c.dialog, c.templateId, [&](uitest::DialogDriver& d) {
      // SendMessage returns only after the dialog has handled the message, so the answer is set
      // before Run comes back.
      answer = ::SendMessage(d.Handle(), WM_USER + 197, 0, 0);
    });
    EXPECT_EQ(result, IDCANCEL) << c.templateId;
    EXPECT_EQ(answer, 0) << c.templateId;
  }
  EXPECT_EQ(perChanDlg.FilterPerChArray[0].LFsel, "lf1");
}

TEST_F(FilterChoiceDlg, HelpOpensEachDialogsTopicBesideTheProgram) {
  // Without a module handle the help map is the program's: a file the test programs running side by side
  // share.
  const std::string program = bedrock::ModuleFile(nullptr);
  // Keeps the final slash, so file names can be appended directly. Without any slash find_last_of
  // gives npos, npos + 1 is 0, and the folder is empty.
  const std::string folder = program.substr(0, program.find_last_of('/') + 1);
  // Held to the end of the test, and so from before the map is written until after it is removed.
  const testsupport::ExclusiveFileLock mapLock(folder + "QUILMARA.HH.lock");
  // The stream is a temporary: it closes at the end of this statement, so the map is complete on
  // disk before a dialog asks for help.
  std::ofstream(folder + "QUILMARA.HH") << "x HS_DEFAULT_HELP_PAGE 1\nx HS_WORKBENCH_IDD_FILTER_TYPE_DLG1 61\n"
                                           "x HS_WORKBENCH_IDD_FILTER_TYPE_DLG2 62\n";
  // Static, so that the handler below can reach it without a capture and still convert to a plain
  // function pointer. It outlives the test, hence the clear for a repeated run in the same
  // process.
  static std::vector<ULONG_PTR> contexts;
  contexts.clear();
  const platform::ui::HelpHandler previous =
      platform::ui::SetHelpHandler([](HWND, LPCSTR, UINT, ULONG_PTR context) -> BOOL {
        contexts.push_back(context);
        return TRUE;
      });
  PerType perType;
  std::vector<int> present(kFilterTraceTypes, -1);
  TestPerTypeDlg perTypeDlg(nullptr, perType.lf, perType.hf, perType.notch, present.data());
  Run(perTypeDlg, IDD_FILTER_TYPE_DLG1, [](uitest::DialogDriver& d) {
    // Each dialog is asked twice, by its button and by F1, and both ways have to give the same
    // topic.
    d.Click(IDC_FILTER_PERTYPE_HELP);
    uitest::TypeKey(d.Handle(), VK_F1);
    d.Click(IDCANCEL);
  });
  const CString labels[] = {"Fp1"};
  const UINT types[] = {1};
  TestPerChanDlg perChanDlg(nullptr, labels, types, perType.lf, perType.hf, perType.notch, 1);
  perChanDlg.GenerateFilterPerChArray();
  Run(perChanDlg, IDD_FILTER_TYPE_DLG2, [](uitest::DialogDriver& d) {
    d.Click(IDC_FILTER_PERCHAN_HELP);
    uitest::TypeKey(d.Handle(), VK_F1);
    d.Click(IDCANCEL);
  });
  platform::ui::SetHelpHandler(previous);
  std::filesystem::remove(folder + "QUILMARA.HH");
  // A 1 here would be the HS_DEFAULT_HELP_PAGE entry instead of the dialog's own topic.
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{61, 61, 62, 62}));
}

// ---------------------------------------------------------------------------------------------------------
// The filter bar's state

TEST(FilterBarState, TypeTableAndAvailability) {
  // The table holds each type once, in ascending order: 32, 0, 1, 1, 7 becomes 0, 1, 7, 32. It is
  // available as soon as one of its types is listed in the per-type sense, so 0 and 32 alone give
  // 0.
  struct Case {
    std::vector<UINT> types;
    std::vector<int> table;
    int available;
  } cases[] = {
      {{5, 23, 5}, {5, 23}, 1},             // SpO2 and FLOW: FLOW is listed
      {{5, 21, 22}, {5, 21, 22}, 0},        // SpO2, TEMP, POS: nothing listed
      {{}, {}, 0},
      {{32, 0, 1, 1, 7}, {0, 1, 7, 32}, 1},
      {{0, 32}, {0, 32}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.types));
    CFilterlDlgBar bar;
    // The count is set first, then a type for each channel, and only then is the table built from
    // them.
    bar.SetNumChannels(static_cast<int>(c.types.size()));
    for (size_t i = 0; i < c.types.size(); ++i) bar.SetChanTypeAt(static_cast<int>(i), c.types[i]);
    bar.ConstructTypeArray();
    std::vector<int> table;
    for (int i = 0; i < kFilterTraceTypes && bar.GetTypeAt(i) != -1; ++i) table.push_back(bar.GetTypeAt(i));
    EXPECT_EQ(table, c.table);
    EXPECT_EQ(bar.HasAvailableChanType(), c.available);
  }
}

TEST(FilterBarState, AddFilterPerChSettingReplacesTheFirstRecordOfTheLabelOrAppends) {
  CFilterlDlgBar bar;
  bar.AddFilterPerChSetting("Fp1", "HP 1", "TP 70", 1);
  bar.AddFilterPerChSetting("C3", "<NONE>", "TP 35", 0);
  // Takes the place of the first record, so "Fp1" stays ahead of "C3" and the count does not grow.
  // The next call differs in case and is appended.
  bar.AddFilterPerChSetting("Fp1", "---", "TP 15", 0);
  bar.AddFilterPerChSetting("fp1", "HP 2", "TP 2", 1);
  std::vector<std::string> shown;
  for (INT_PTR i = 0; i < bar.m_FilterPerChArray.GetSize(); ++i) shown.push_back(Show(bar.m_FilterPerChArray[i]));
  // The call passes only a label, two names and the notch. The bar fills in the rest as for an
  // absent channel that has its own choice: PerChan 1 and InMontage 0.
  EXPECT_EQ(shown, (std::vector<std::string>{"{Fp1, 2147483647, 1, ---, TP 15, 0, 0}",
                                             "{C3, 2147483647, 1, <NONE>, TP 35, 0, 0}",
                                             "{fp1, 2147483647, 1, HP 2, TP 2, 1, 0}"}));
}

}  // namespace
