// The filter choice per channel and per channel type: the records the per-channel dialog builds from the
// channels, the per-type choice and the stored choices, and the order of the per-type list's types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "workbench/display/filterperchan.h"
#include "workbench/display/filterpertype.h"

namespace {

struct Channel {
  const char* label;
  UINT type;
};

// The per-type tables: type t has LF "lf<t>", HF "hf<t>" and the notch on for odd types.
struct PerType {
  CString lf[kFilterTraceTypes];
  CString hf[kFilterTraceTypes];
  int notch[kFilterTraceTypes] = {};
  PerType() {
    for (int t = 0; t < kFilterTraceTypes; ++t) {
      lf[t].Format("lf%d", t);
      hf[t].Format("hf%d", t);
      notch[t] = t % 2;
    }
  }
};

FILTER_perCH_WORKBENCH Stored(const char* label, const char* lf, const char* hf, int notch) {
  // ChanType, PerChan and InMontage deliberately off: the dialog does not consult them.
  return {label, 13, 0, lf, hf, notch, 1};
}

std::vector<FILTER_perCH_WORKBENCH> Generate(const std::vector<Channel>& channels,
                                             const std::vector<FILTER_perCH_WORKBENCH>& stored) {
  PerType perType;
  std::vector<CString> labels;
  std::vector<UINT> types;
  for (const Channel& c : channels) {
    labels.emplace_back(c.label);
    types.push_back(c.type);
  }
  labels.emplace_back();
  types.push_back(0);
  CFilterPerChanDlg dlg(nullptr, labels.data(), types.data(), perType.lf, perType.hf, perType.notch,
                        static_cast<int>(channels.size()));
  for (const FILTER_perCH_WORKBENCH& s : stored) dlg.AddFilterPerChanSetting(s);
  dlg.GenerateFilterPerChArray();
  std::vector<FILTER_perCH_WORKBENCH> result;
  for (INT_PTR i = 0; i < dlg.FilterPerChArray.GetSize(); ++i) result.push_back(dlg.GetFilterPerChArrayAt(static_cast<int>(i)));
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

std::string Show(const FILTER_perCH_WORKBENCH& r) {
  CString text;
  text.Format("{%s, %d, %d, %s, %s, %d, %d}", r.ChanName.GetString(), r.ChanType, r.PerChan, r.LFsel.GetString(),
              r.HFsel.GetString(), r.NotchSel, r.InMontage);
  return text.GetString();
}

TEST(FilterPerChanRecords, BuiltFromChannelsPerTypeChoiceAndStoredChoices) {
  const std::vector<Channel> channels = {
      {"Fp1", 1}, {"C3", 1}, {"Fp1", 1}, {"SaO2", 5}, {"Lage", 22}, {"Frei", 0}, {"Pleth", 32}, {"EOG", 7}};
  const std::vector<FILTER_perCH_WORKBENCH> stored = {
      Stored("Fp1", "HP 1", "TP 70", 1),  Stored("SaO2", "HP 2", "TP 2", 0), Stored("Fp1", "HP 9", "TP 9", 0),
      Stored("fp1", "HP 3", "TP 3", 1),   Stored("Alt", "", "<NONE>", 0),   Stored("Alt", "HP 4", "TP 4", 1)};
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

TEST(FilterPerChanRecords, NoChannelsNoStoredChoicesGiveNothing) {
  EXPECT_TRUE(Generate({}, {}).empty());
}

std::vector<int> TypeOrder(std::vector<int> present) {
  PerType perType;
  present.resize(kFilterTraceTypes, -1);
  CFilterPerTypeDlg dlg(nullptr, perType.lf, perType.hf, perType.notch, present.data());
  std::vector<int> order;
  for (int i = 0; i < kFilterTraceTypes && dlg.GetTypeOrderAt(i) != -1; ++i) order.push_back(dlg.GetTypeOrderAt(i));
  EXPECT_EQ(dlg.GetLFselPerTypeAt(7), "lf7");
  EXPECT_EQ(dlg.GetNotchSelPerTypeAt(31), 1);
  return order;
}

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
  EXPECT_EQ(FilterEditedText(""), "");
  EXPECT_EQ(FilterEditedText("<NONE>"), "---");
  EXPECT_EQ(NotchChoiceText(1), "An");
  EXPECT_EQ(NotchChoiceText(0), "---");
  for (int type : {0, 5, 17, 20, 21, 22, 25, 26, 27, 28, 32, 33, -1}) EXPECT_FALSE(IsFilterListedType(type)) << type;
  for (int type : {1, 4, 6, 16, 18, 19, 23, 24, 29, 31}) EXPECT_TRUE(IsFilterListedType(type)) << type;
  EXPECT_TRUE(IsFilterExcludedType(32));
  EXPECT_FALSE(IsFilterExcludedType(0));
  EXPECT_FALSE(IsFilterExcludedType(kFilterTypeNotInMontage));
}

}  // namespace
