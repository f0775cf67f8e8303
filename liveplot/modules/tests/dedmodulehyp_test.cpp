// The hypnogram module over recordings written through the signal-file layer: the stage codes, the epochs
// laid from the stage events over sections and pauses, the REM periods, its settings dialog, texts and
// settings record, and its graph window.
#include "liveplot/modules/dedmodulehyp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "kitmodule.h"
#include "liveplot/graphs/lphypwnd.h"
#include "hyprecording.h"
#include "modulekit.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"

namespace {

using hyptest::HypEvent;
using hyptest::HypRecording;
using hyptest::HypStages;

// What the module holds per second: stage, epoch number, REM-period flag.
struct HypSecond {
  int stage, epoch, rem;
  bool operator==(const HypSecond&) const = default;
};
std::vector<HypSecond> HypSeconds(CDedModuleHyp& module) {
  std::vector<HypSecond> seconds;
  for (UINT s = 0; s < static_cast<UINT>(module.GetDataLength()); ++s)
    seconds.push_back({module.Stages().Get(s), module.Epochs().Get(s), module.RemPeriods().Get(s)});
  return seconds;
}
// `count` seconds of the same values, runs joined.
std::vector<HypSecond> HypRun(size_t count, int stage, int epoch, int rem = 0) {
  return std::vector<HypSecond>(count, HypSecond{stage, epoch, rem});
}
std::vector<HypSecond> HypJoined(std::initializer_list<std::vector<HypSecond>> runs) {
  std::vector<HypSecond> all;
  for (const std::vector<HypSecond>& run : runs) all.insert(all.end(), run.begin(), run.end());
  return all;
}
std::string HypRuns(const std::vector<HypSecond>& seconds) {
  std::string text;
  for (size_t i = 0; i < seconds.size();) {
    size_t j = i;
    while (j < seconds.size() && seconds[j] == seconds[i]) ++j;
    text += std::to_string(j - i) + "x{" + std::to_string(seconds[i].stage) + "," + std::to_string(seconds[i].epoch) +
            "," + std::to_string(seconds[i].rem) + "} ";
    i = j;
  }
  return text;
}

}  // namespace

TEST(HypStageCodes, TheNamesAndTheLeadingNumber) {
  const std::pair<const char*, int> cases[] = {
      {"Up", 1},     {"Down", -1},          {"Unknown", 0},       {"ActiveWake", 1}, {"QuietWake", 2},
      {"Desynchronized", 3}, {"Phasic", 4}, {"SlowWaveSleep", 5}, {"None", 6},       {"3", 3},
      {"12x", 12},   {"abc", 0},            {"", 0},              {"up", 0},         {" -2", -2},
      {"99999999999999999999", 2147483647},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(CDedModuleHyp::StageCode(text), code) << text;
  EXPECT_EQ(CDedModuleHyp::StageCode(nullptr), 0);
}

class HypModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // A module of that hypnogram type, bound and prepared in a workspace of its own.
  std::unique_ptr<modulekit::KitWorkspace> Follow(CDedModuleHyp& module, int hypType = 0, int remMinutes = 15,
                                                  int expectCompatible = 1) {
    module.SetDefaults();
    module.SetHypnogram(hypType, 0, remMinutes);
    auto workspace = std::make_unique<modulekit::KitWorkspace>(manager, "Schlaflabor");
    workspace->Add(module);
    workspace->Bind();
    EXPECT_EQ(module.IsCompatible(), expectCompatible);
    EXPECT_TRUE(workspace->Prepare());
    return workspace;
  }
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units()) count += unit == "DedModuleHyp" ? 1 : 0;
    return count;
  }

  testsupport::TempFolder folder{"liveplot-hyp"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(HypModuleTest, TheStageEventsAreLaidAsEpochsFromTheFirstSecond) {
  // 95 s of 120 written: four stage events make one section of 95 s (the fourth epoch marker is 5 s long),
  // a fifth 25 s long completes the next 25 s.
  std::vector<HypEvent> events = HypStages({"0", "1", "5", "2", "3"});
  events[3].seconds = 5;
  events[4].seconds = 25;
  HypRecording staged(folder / "epochs.sig", {{120, 0}}, events, 95);
  modulekit::KitRecording& recording = staged.recording;
  ASSERT_TRUE(recording.Open(manager));
  const std::vector<HypSecond> at95 =
      HypJoined({HypRun(30, 0, 1), HypRun(30, 1, 2), HypRun(30, 5, 3, 1), HypRun(5, 2, 4, 1)});
  for (UINT records : {95u, 1u, 7u}) {
    SCOPED_TRACE(records);
    CDedModuleHyp module;
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(records);
    EXPECT_EQ(HypRuns(HypSeconds(module)), HypRuns(at95));
    EXPECT_EQ(module.GetStageType(), 2);
  }
  // The next pass with 120 s lays the same epochs from second 0 again; the fourth one is whole now. The
  // REM period of the third epoch stays open to the section's end.
  CDedModuleHyp module;
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(95);
  ASSERT_TRUE(recording.Grow(manager, 25));
  workspace->PassToEnd(25);
  EXPECT_EQ(HypRuns(HypSeconds(module)),
            HypRuns(HypJoined({HypRun(30, 0, 1), HypRun(30, 1, 2), HypRun(30, 5, 3, 1), HypRun(30, 2, 4, 1)})));
  modulekit::ExpectIdleBlockKeepsValues(*workspace, module);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(HypModuleTest, SecondsWithoutAStageEvent) {
  // Epochs after the last event: no stage, the last epoch number. The second event's marker is 65 s long.
  std::vector<HypEvent> events = HypStages({"2", "3"});
  events[1].seconds = 65;
  HypRecording fewer(folder / "fewer.sig", {{95, 0}}, events);
  ASSERT_TRUE(fewer.recording.Open(manager));
  CDedModuleHyp module;
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(40);
  EXPECT_EQ(HypRuns(HypSeconds(module)), HypRuns(HypJoined({HypRun(30, 2, 1), HypRun(30, 3, 2), HypRun(35, -1, 2)})));
  EXPECT_EQ(modulekit::ValueTexts(module).back(), "UNTERBRECHUNG\t2");
  // Staging without any stage event: the recording has no section (they are made of epochs), so the module
  // has no second.
  HypRecording none(folder / "none.sig", {{95, 0}}, {});
  ASSERT_TRUE(none.recording.Open(manager));
  CDedModuleHyp empty;
  workspace = Follow(empty);
  workspace->Pass(95);
  EXPECT_EQ(empty.GetDataLength(), 0);
  EXPECT_EQ(empty.Stages().GetSize(), 0u);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(HypModuleTest, APauseNumbersItsEpochsOnAndACutEpochGoesOnUnscored) {
  // 95 s, a pause of 45 s, 60 s; epochs of 30 s: the fourth is cut after 5 s, its 25 other seconds come
  // after the pause as unscored seconds with the last pause epoch's number.
  std::vector<HypEvent> events = HypStages({"0", "1", "2", "3", "4", "5"});
  events[3].seconds = 5;
  HypRecording gap(folder / "gap.sig", {{95, 45}, {60, 0}}, events);
  ASSERT_TRUE(gap.recording.Open(manager));
  const std::vector<HypSecond> expected =
      HypJoined({HypRun(30, 0, 1), HypRun(30, 1, 2), HypRun(30, 2, 3), HypRun(5, 3, 4), HypRun(30, -1, 5, -1),
                 HypRun(15, -1, 6, -1), HypRun(25, 9, 6), HypRun(30, 4, 7), HypRun(5, 5, 8, 1)});
  for (UINT records : {155u, 4u, 30u}) {
    CDedModuleHyp module;
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(records);
    EXPECT_EQ(HypRuns(HypSeconds(module)), HypRuns(expected)) << records;
  }
  // A section shorter than the rest of a cut epoch takes what fits, the rest goes on after its pause;
  // the next event's epoch begins in the section after.
  std::vector<HypEvent> shortEvents = HypStages({"1", "2", "3", "4", "5"});
  shortEvents[1].seconds = 10;
  shortEvents[2].seconds = 10;
  shortEvents[4].seconds = 10;
  HypRecording shortSection(folder / "short.sig", {{40, 10}, {10, 10}, {40, 0}}, shortEvents);
  ASSERT_TRUE(shortSection.recording.Open(manager));
  CDedModuleHyp module;
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(90);
  EXPECT_EQ(HypRuns(HypSeconds(module)),
            HypRuns(HypJoined({HypRun(30, 1, 1), HypRun(10, 2, 2), HypRun(10, -1, 3, -1), HypRun(10, 9, 3),
                               HypRun(10, -1, 4, -1), HypRun(10, 9, 4), HypRun(30, 3, 5)})));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(HypModuleTest, RemSecondsCloserThanTheSeparationFormOnePeriod) {
  // Epochs of one second: "Stage" has REM at 0 to 59, non-REM at 60 to 958 and REM from 959; "Stage1" the
  // same with non-REM to 959 and REM from 960.
  std::vector<HypEvent> stages;
  for (int s = 0; s < 1000; ++s) stages.push_back({s < 60 || s >= 959 ? "5" : "2", s < 60 || s >= 960 ? "5" : "2", 1});
  HypRecording rem(folder / "rem.sig", {{1000, 0}}, stages, -1, {{"EpochLength", "1"}});
  ASSERT_TRUE(rem.recording.Open(manager));
  std::vector<int> flags;
  auto remFlags = [](CDedModuleHyp& module) {
    std::vector<int> all;
    for (UINT s = 0; s < static_cast<UINT>(module.GetDataLength()); ++s) all.push_back(module.RemPeriods().Get(s));
    return all;
  };
  {
    // 899 non-REM seconds: one period over all seconds.
    CDedModuleHyp module;
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module, 0, 15);
    workspace->PassToEnd(1000);
    EXPECT_EQ(remFlags(module), std::vector<int>(1000, 1));
    EXPECT_EQ(module.Stages().Get(959), 5);
  }
  {
    // 900 non-REM seconds end the period at second 959; they are not part of it.
    CDedModuleHyp module;
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module, 1, 15);
    workspace->PassToEnd(1000);
    std::vector<int> expected(1000, 1);
    std::fill(expected.begin() + 60, expected.begin() + 960, 0);
    EXPECT_EQ(remFlags(module), expected);
  }
  // A separation of 0: a REM second opens a period that stays open over non-REM seconds until the next REM
  // second, which closes it.
  std::vector<HypEvent> seconds = HypStages({"5", "1", "2", "3", "0", "5", "5", "2"});
  for (HypEvent& event : seconds) event.seconds = 1;
  HypRecording zero(folder / "zero.sig", {{8, 0}}, seconds, -1, {{"EpochLength", "1"}});
  ASSERT_TRUE(zero.recording.Open(manager));
  CDedModuleHyp module;
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module, 0, 0);
  workspace->PassToEnd(8);
  EXPECT_EQ(remFlags(module), std::vector<int>({1, 1, 1, 1, 1, 0, 1, 1}));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(HypModuleTest, TheDialogRestartsTheTrendForTheHypnogramAndItsColours) {
  modulekit::KitRecording unstaged(folder / "unstaged.sig", {{60, 0}}, nullptr);
  ASSERT_TRUE(unstaged.Open(manager));
  {
    CDedModuleHyp module;
    Follow(module, 0, 15, 0);
  }
  tagHYPANSWERS main;
  main.strGraphName = "Nacht";
  main.nHypnogramType = 0;
  main.bColorHypnogram = 0;
  main.nMaxRemSeparation = 15;
  struct Case {
    const char* what;
    void (*change)(tagHYPANSWERS&);
    bool restarts;
    std::vector<int> stages;  // per epoch after the change and a pass
  };
  const Case cases[] = {
      {"the name", [](tagHYPANSWERS& a) { a.strGraphName = "Anders"; }, false, {5, 2}},
      {"the second hypnogram", [](tagHYPANSWERS& a) { a.nHypnogramType = 1; }, true, {1, 5}},
      {"the colours", [](tagHYPANSWERS& a) { a.bColorHypnogram = 1; }, true, {5, 2}},
      {"the REM separation", [](tagHYPANSWERS& a) { a.nMaxRemSeparation = 0; }, false, {5, 2}},
  };
  int written = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 50 s of 60 written (epoch markers of 30, 20 and 10 s); the file grows after the change.
    HypRecording staged(folder / ("dialog" + std::to_string(written++) + ".sig"), {{60, 0}},
                        {{"5", "1", 30}, {"2", "5", 20}, {"2", "2", 10}}, 50);
    modulekit::KitRecording& recording = staged.recording;
    ASSERT_TRUE(recording.Open(manager));
    CDedModuleHyp module;
    module.SetDefaults();
    modulekit::DialogScript<CModDlgHyp> dialog;
    dialog.answers = main;
    ASSERT_EQ(module.EditSettings(-1, 0), 0);
    auto workspace = std::make_unique<modulekit::KitWorkspace>(manager);
    workspace->Add(module);
    workspace->Bind();
    ASSERT_TRUE(workspace->Prepare());
    workspace->PassToEnd(60);
    ASSERT_EQ(module.GetCalcState(), 1);
    EXPECT_EQ(module.RemPeriods().Get(45), 1);
    c.change(dialog.answers);
    ASSERT_EQ(module.EditSettings(3, 0), 0);
    ASSERT_EQ(dialog.received.size(), 2u);
    const tagHYPARGS& args = dialog.received.back();
    EXPECT_EQ(args.nGraphIndex, 3);
    EXPECT_EQ(args.pManager, &manager);
    EXPECT_EQ(args.pParent, nullptr);
    EXPECT_EQ(std::string(args.strName), "Nacht");
    EXPECT_EQ(args.nHypnogramType, 0);
    EXPECT_EQ(args.bColorHypnogram, 0);
    EXPECT_EQ(args.nMaxRemSeparation, 15);
    EXPECT_EQ(module.GetCalcState() == 0, c.restarts);
    EXPECT_EQ(module.IsInitialized(), 0);
    EXPECT_EQ(module.IsCompatible(), 1);
    CString name;
    module.GetName(name);
    EXPECT_EQ(name, dialog.answers.strGraphName);
    EXPECT_EQ(module.GetMaxRemSeparation(), dialog.answers.nMaxRemSeparation);
    // The next pass over the grown file lays the epochs with the new settings.
    ASSERT_TRUE(recording.Grow(manager, 10));
    ASSERT_TRUE(workspace->Prepare());
    workspace->PassToEnd(60);
    EXPECT_EQ(module.GetDataLength(), 60);
    EXPECT_EQ(module.Stages().Get(10), c.stages[0]);
    EXPECT_EQ(module.Stages().Get(40), c.stages[1]);
    // With a separation of 0 the REM epoch's second second closes the period.
    EXPECT_EQ(module.RemPeriods().Get(c.stages[0] == 5 ? 1 : 31), dialog.answers.nMaxRemSeparation == 0 ? 0 : 1);
  }
  // Cancel: 1, nothing changes.
  CDedModuleHyp module;
  module.SetDefaults();
  modulekit::DialogScript<CModDlgHyp> dialog;
  dialog.answers = main;
  dialog.result = IDCANCEL;
  EXPECT_EQ(module.EditSettings(-1, 0), 1);
  EXPECT_EQ(module.GetHypnogramType(), -1);
  CString name;
  module.GetName(name);
  EXPECT_EQ(std::string(name), "Hypnogramm");
  EXPECT_EQ(Reports(), 0);
}

// A stored recording worked through brings no further pass: a new REM separation shows at once, over the
// stages already laid, as it shows in a graph that had it from the start.
TEST_F(HypModuleTest, ANewRemSeparationShowsOverAStoredRecording) {
  // REM, a minute of stage 2, REM again: one period with 15 minutes, two with one minute.
  HypRecording stored(folder / "separation.sig", {{120, 0}}, HypStages({"5", "2", "2", "5"}));
  ASSERT_TRUE(stored.recording.Open(manager));
  const auto flags = [](CDedModuleHyp& module) {
    std::vector<int> rem;
    for (int s = 0; s < module.GetDataLength(); ++s) rem.push_back(module.RemPeriods().Get(static_cast<UINT>(s)));
    return rem;
  };
  CDedModuleHyp fresh;
  std::unique_ptr<modulekit::KitWorkspace> reference = Follow(fresh, 0, 1);
  reference->PassToEnd(120);
  ASSERT_EQ(fresh.RemPeriods().Get(45), 0);
  ASSERT_EQ(fresh.RemPeriods().Get(100), 1);

  CDedModuleHyp module;
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module, 0, 15);
  workspace->PassToEnd(120);
  ASSERT_EQ(module.RemPeriods().Get(45), 1);
  modulekit::DialogScript<CModDlgHyp> dialog;
  dialog.answers.strGraphName = "Hypnogramm";
  dialog.answers.nHypnogramType = 0;
  dialog.answers.bColorHypnogram = 0;
  dialog.answers.nMaxRemSeparation = 1;
  ASSERT_EQ(module.EditSettings(0, 0), 0);
  // Not a restart: the stages and epochs stay as they were laid.
  EXPECT_EQ(module.GetCalcState(), 1);
  EXPECT_EQ(module.Stages().Get(45), 2);
  EXPECT_EQ(flags(module), flags(fresh));
  ASSERT_TRUE(workspace->Prepare());
  workspace->PassToEnd(120);
  EXPECT_EQ(flags(module), flags(fresh));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(HypModuleTest, TheTextsNameTheStageTheEpochAndTheSettings) {
  HypRecording adult(folder / "texts.sig", {{30 * 12, 0}}, HypStages(std::vector<const char*>(12, "5")));
  HypRecording neonate(folder / "neonate.sig", {{30, 0}}, HypStages({"2"}), -1,
                       {{"EpochLength", "30"}, {"Type", "Neonate"}});
  ASSERT_TRUE(adult.recording.Open(manager));
  {
    CDedModuleHyp module;
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(360);
    const std::vector<std::string> texts = modulekit::ValueTexts(module);
    EXPECT_EQ(texts[30 * 11 + 4], "REM\t12    ");
    EXPECT_EQ(texts[0], "REM\t1     ");
  }
  ASSERT_TRUE(neonate.recording.Open(manager));
  {
    CDedModuleHyp module;
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(30);
    EXPECT_EQ(module.GetStageType(), 1);
    EXPECT_EQ(modulekit::ValueTexts(module)[3], "Ruhiger Schlaf\t1");
  }
  struct Case {
    int hypType, color, rem;
    const char* tail;
  };
  const Case cases[] = {
      {0, 1, 15, "Hypnogrammtyp: Hautphypnogramm\r\nIst farbiges Hypnogramm: Ja\r\nMax REM Separierung: 15 Minuten"},
      {1, 0, 7, "Hypnogrammtyp: Zweites Hypnogramm\r\nIst farbiges Hypnogramm: Nein\r\nMax REM Separierung: 7 Minuten"},
      {-1, 0, 0, "Hypnogrammtyp: \r\nIst farbiges Hypnogramm: Nein\r\nMax REM Separierung: 0 Minuten"},
  };
  for (const Case& c : cases) {
    CDedModuleHyp module;
    module.SetDefaults();
    module.SetName("Nacht");
    module.SetHypnogram(c.hypType, c.color, c.rem);
    CString description;
    module.GetDescription(description);
    EXPECT_EQ(std::string(description), std::string("Name: Nacht\r\nTyp: Hypnogramm\r\n") + c.tail);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(HypModuleTest, TheSettingsRecordKeepsEverySettingAndReadsTheOlderLayout) {
  // A new module: no name until the defaults, the reserved value 0.
  CDedModuleHyp fresh;
  CString name;
  fresh.GetName(name);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(fresh.GetReserved(), 0);
  double top = 0, height = 0;
  fresh.GetPlacement(&top, &height);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(fresh.GetGraphType(), 4);

  CDedModuleHyp module;
  module.SetDefaults();
  module.SetName("Nacht");
  module.SetHypnogram(1, 1, 20);
  module.SetPlacement(0.25, 0.5);
  const std::vector<BYTE> record = StoreModuleRecord(module);
  // The reserved value is carried as a record holds it: after the class, the marker, version, type code
  // and name, then the hypnogram type.
  const std::string className = "CDedModuleHyp";
  const size_t fields = 6 + className.size();
  const size_t reserved = fields + 12 + 1 + 5 + 4;
  std::unique_ptr<CModule> loaded = LoadModuleRecord(modulekit::Patched(record, reserved, 77));
  auto* back = dynamic_cast<CDedModuleHyp*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetReserved(), 77);
  EXPECT_EQ(StoreModuleRecord(*back), modulekit::Patched(record, reserved, 77));
  back->GetName(name);
  EXPECT_EQ(std::string(name), "Nacht");
  EXPECT_EQ(back->GetHypnogramType(), 1);
  EXPECT_EQ(back->GetColorHypnogram(), 1);
  EXPECT_EQ(back->GetMaxRemSeparation(), 20);
  EXPECT_EQ(back->GetVersion(), 2);
  back->GetPlacement(&top, &height);
  EXPECT_EQ(top, 0.25);
  EXPECT_EQ(height, 0.5);
  // The fields in their order.
  LONG values[3];
  std::memcpy(values, &record[fields], 12);
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], 1);

  // The older layout: its first value (0, 1 or 2), the name and five ints; type code 1 whatever it held.
  for (LONG first : {0, 1, 2}) {
    SCOPED_TRACE(first);
    std::vector<BYTE> old(record.begin(), record.begin() + static_cast<long>(fields));
    auto put = [&](LONG v) { old.insert(old.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4); };
    put(first);
    old.push_back(3);
    old.insert(old.end(), {'A', 'l', 't'});
    for (LONG v : {0L, 9L, 4L, 0L, 10L}) put(v);
    loaded = LoadModuleRecord(old);
    back = dynamic_cast<CDedModuleHyp*>(loaded.get());
    ASSERT_NE(back, nullptr);
    back->GetPlacement(&top, &height);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(back->GetReserved(), 9);
    EXPECT_EQ(back->GetMaxRemSeparation(), 10);
    int type = -1, montage = 5, channel = 6;
    back->GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(montage, -1);
    EXPECT_EQ(channel, 6);
  }
  // A first value that selects no layout ends the load.
  EXPECT_NE(modulekit::LoadFailure(modulekit::Patched(record, fields, 9)), 0);
  // A copy takes the settings, not the placement.
  CDedModuleHyp copy;
  copy.CopySettings(module);
  copy.GetPlacement(&top, &height);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(copy.GetMaxRemSeparation(), 20);
  copy.SetPlacement(0.25, 0.5);
  EXPECT_EQ(StoreModuleRecord(copy), record);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(HypModuleTest, TheGraphWindowShowsTheStages) {
  HypRecording staged(folder / "window.sig", {{90, 0}}, HypStages({"0", "5", "2"}));
  ASSERT_TRUE(staged.recording.Open(manager));
  CDedModuleHyp module;
  EXPECT_EQ(module.GetGraphType(), 4);
  EXPECT_EQ(module.GetDisplayStyle(), 1);
  double min = 0, max = 0;
  int increment = 7;
  module.GetYRange(&min, &max, &increment);
  EXPECT_EQ(min, 3.4028234663852886e38);
  EXPECT_EQ(max, 3.4028234663852886e38);
  EXPECT_EQ(increment, 0);
  modulekit::ExpectWindowlessAnswers(module);
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  module.SetHypnogram(0, 1, 15);
  workspace->PassToEnd(30);

  platform::ui::SetScreen(1920, 1080, 96);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 300), nullptr, 0));
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 0), 0);
  CLPHypWnd* window = module.GetWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(::IsWindow(window->m_hWnd));
  EXPECT_EQ(std::string(window->GetTitle()), "Hypnogramm");
  EXPECT_EQ(std::string(window->GetAxisLabel()), "Schlafstadium");
  EXPECT_EQ(window->GetColorMode(), 1);
  EXPECT_EQ(window->GetHypType(), 2);
  EXPECT_EQ(window->GetDlgCtrlID(), 10);
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLong(window->m_hWnd, GWL_STYLE)) & 0x54100008u, 0x54100008u);
  EXPECT_EQ(window->GetStyle(), 31u);
  EXPECT_TRUE(window->IsHScrollOn());
  EXPECT_FALSE(window->IsAutoModeOn());
  EXPECT_EQ(window->EvalHyp(45), 5);
  EXPECT_EQ(window->EvalEpoch(75), 3);
  EXPECT_EQ(window->EvalRemp(45), 1);
  EXPECT_GT(module.GetValueTextWidth(), 0);
  // A later layout only hands over the ranges, the arrays and the start time.
  window->SetStartTime(CSDateTime());
  window->SetStyle(30);
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0), 0);
  EXPECT_EQ(module.GetWindow(), window);
  EXPECT_EQ(window->GetStyle(), 31u);
  EXPECT_TRUE(window->GetStartTime() == manager.GetStartTime());
  double first = -1, last = -1, step = -1;
  window->GetXDataRange(first, last, step);
  EXPECT_EQ(last, module.GetDataLength() - 1.0);
  // A restart allocates fresh arrays, which reach the window.
  module.SetCalcState(0);
  ASSERT_TRUE(workspace->Prepare());
  workspace->PassToEnd(90);
  module.CheckAlarm();
  EXPECT_EQ(window->EvalHyp(70), 2);
  module.DestroyGraphWindow();
  EXPECT_EQ(module.GetWindow(), nullptr);
  modulekit::ExpectWindowlessAnswers(module);
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
  EXPECT_EQ(Reports(), 0);
}
