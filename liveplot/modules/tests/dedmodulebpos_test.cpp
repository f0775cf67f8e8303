// The body-position module over recordings written through the signal-file layer: its settings record and
// texts, its binding to the recording, its settings dialog, the classification of a "POS" channel per epoch
// and per second in blocks of any size, the codes from body-position events and from the epoch markers'
// property, and its graph window.
#include "liveplot/modules/dedmodulebpos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "kitmodule.h"
#include "liveplot/graphs/lpbposwnd.h"
#include "modulekit.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/stsgroup.h"

namespace {

// The trace type of a body-position channel.
constexpr UINT kBposTrace = 22;
// The calibration's positions: uid u has the nominal value 100 u, so that the module's table (uid 5 down
// to 1) holds 500, 400, 300, 200 and 100.
constexpr const char* kBposKeys[] = {"Supine", "Right", "Left", "Prone", "Upright"};

// Two "POS" channels after the kit's three (channels 3 and 4) and five calibrated positions.
void BposSignal(nativerecording::SignalSpec& signal) {
  signal.channels.push_back({"POS", kBposTrace, modulekit::kRate});
  signal.channels.push_back({"POS2", kBposTrace, modulekit::kRate});
  for (WORD uid = 1; uid <= 5; ++uid) {
    signal.bodyPositions.emplace_back(static_cast<WORD>(100 * uid), kBposKeys[uid - 1]);
    signal.bodyPositionKeys.emplace_back(kBposKeys[uid - 1], uid);
  }
}

// The staging group (epochs of 30 s).
nativerecording::GroupSpec BposStaging() { return nativerecording::StageGroup(); }

// An epoch marker of group `group` at a second of the recording's time, over samples [begin, end] of the
// file, with its "Bpos" value (none when empty).
nativerecording::ItemSpec BposMarker(int group, double seconds, LONG begin, LONG end, CString bpos) {
  nativerecording::ItemSpec item{group, begin, end, "W"};
  item.beginSeconds = seconds;
  if (!bpos.IsEmpty()) item.properties = {{"Bpos", bpos}};
  return item;
}

// Markers over every 30 s of `seconds` of data in one section, so that the refresh may take in all of it.
std::vector<nativerecording::ItemSpec> BposEpochs(int group, LONG seconds) {
  std::vector<nativerecording::ItemSpec> items;
  for (LONG s = 0; s < seconds; s += 30)
    items.push_back(BposMarker(group, s, s * modulekit::kSamplesRecord, (s + 30) * modulekit::kSamplesRecord - 1, ""));
  return items;
}

// A body-position group named "Lage" whose default events name the positions (read in reverse: "Aufrecht"
// is position 0, "Rücken" position 4).
nativerecording::GroupSpec BposGroup(CString name = "Lage") {
  nativerecording::GroupSpec group{StsGroupId::kBodyPosition, name, 3, 0, 7, 0};
  group.defaultEvents = {"R\xFC" "cken", "Rechts", "Links", "Bauch", "Aufrecht"};
  return group;
}

nativerecording::ItemSpec BposEvent(int group, double seconds, LONG sample, CString name) {
  nativerecording::ItemSpec item{group, sample, sample, name};
  item.beginSeconds = seconds;
  return item;
}

std::vector<int> BposCodes(CDedModuleBpos& module) {
  std::vector<int> codes;
  for (int s = 0; s < module.GetDataLength(); ++s) codes.push_back(module.Codes().Get(static_cast<UINT>(s)));
  return codes;
}

// `count` seconds of `code`.
std::vector<int> BposRun(size_t count, int code) { return std::vector<int>(count, code); }
std::vector<int> BposJoined(std::initializer_list<std::vector<int>> runs) {
  std::vector<int> all;
  for (const std::vector<int>& run : runs) all.insert(all.end(), run.begin(), run.end());
  return all;
}

}  // namespace

class BposModuleTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // A module of the source, bound and prepared in a workspace of its own.
  std::unique_ptr<modulekit::KitWorkspace> Follow(CDedModuleBpos& module, int expectCompatible = 1) {
    auto workspace = std::make_unique<modulekit::KitWorkspace>(manager, "Schlaflabor");
    workspace->Add(module);
    workspace->Bind();
    EXPECT_EQ(module.IsCompatible(), expectCompatible);
    EXPECT_TRUE(workspace->Prepare());
    return workspace;
  }
  static void Channel(CDedModuleBpos& module, int channel, int overEpoch) {
    module.SetDefaults();
    module.SetSource(CDedModuleBpos::kSourceChannel, channel, "", overEpoch, -1, "");
  }
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units()) count += unit == "DedModuleBpos" || unit == "SigFileManager" ? 1 : 0;
    return count;
  }

  testsupport::TempFolder folder{"liveplot-bpos"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(BposModuleTest, TheSettingsRecordKeepsEverySettingAndReadsTheOlderLayouts) {
  // A new module: its name, no source, never compatible.
  CDedModuleBpos fresh;
  CString name;
  fresh.GetName(name);
  EXPECT_EQ(std::string(name), "K\xF6rperposition");
  EXPECT_EQ(fresh.GetSource(), -1);
  modulekit::KitRecording recording(folder / "fresh.sig", {{30, 0}}, nullptr, -1, {BposStaging()}, BposEpochs(2, 30),
                                    BposSignal);
  ASSERT_TRUE(recording.Open(manager));
  Follow(fresh, 0);

  CDedModuleBpos module;
  module.SetDefaults();
  module.SetName("Lage Nacht");
  module.SetSource(1, -1, "", 0, 7, "Lage");
  module.SetColor(RGB(0, 128, 0));
  module.SetPlacement(0.25, 0.5);
  std::unique_ptr<CModule> loaded = LoadModuleRecord(StoreModuleRecord(module));
  auto* back = dynamic_cast<CDedModuleBpos*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(StoreModuleRecord(*back), StoreModuleRecord(module));
  back->GetName(name);
  EXPECT_EQ(std::string(name), "Lage Nacht");
  EXPECT_EQ(back->GetSource(), 1);
  EXPECT_EQ(back->GetOverEpoch(), 0);
  EXPECT_EQ(back->GetGroupIndex(), 7);
  EXPECT_EQ(std::string(back->GetGroupName()), "Lage");
  EXPECT_EQ(back->GetColor(), RGB(0, 128, 0));
  EXPECT_EQ(back->GetGraphType(), 5);
  double top = 0, height = 0;
  back->GetPlacement(&top, &height);
  EXPECT_EQ(top, 0.25);
  EXPECT_EQ(height, 0.5);

  // Layout 1: name, source, channel index and name, flag, group index, colour, graph type.
  std::vector<BYTE> record = StoreModuleRecord(module);
  const std::string className = "CDedModuleBpos";
  std::vector<BYTE> old(record.begin(), record.begin() + 6 + static_cast<long>(className.size()));
  auto put = [&](LONG v) { old.insert(old.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4); };
  auto text = [&](const std::string& t) {
    old.push_back(static_cast<BYTE>(t.size()));
    old.insert(old.end(), t.begin(), t.end());
  };
  put(1);
  text("Alt");
  put(0);
  put(4);
  text("POS");
  put(1);
  put(-1);
  put(0x0000FF);
  put(5);
  loaded = LoadModuleRecord(old);
  back = dynamic_cast<CDedModuleBpos*>(loaded.get());
  ASSERT_NE(back, nullptr);
  back->GetPlacement(&top, &height);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(height, 0);
  EXPECT_TRUE(back->GetGroupName().IsEmpty());
  EXPECT_EQ(back->GetChannelIndex(), 4);
  EXPECT_EQ(std::string(back->GetChannelName()), "POS");
  int type = -1, montage = -1, channel = -1;
  back->GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(montage, 0);
  EXPECT_EQ(channel, 4);
  // A first number that selects no layout ends the load.
  std::vector<BYTE> unknown = record;
  const LONG seven = 7;
  std::memcpy(&unknown[6 + className.size()], &seven, 4);
  EXPECT_NE(modulekit::LoadFailure(unknown), 0);
  // A copy takes the settings, not the placement.
  CDedModuleBpos copy;
  copy.CopySettings(module);
  copy.GetPlacement(&top, &height);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(std::string(copy.GetGroupName()), "Lage");
  EXPECT_EQ(copy.GetCalcState(), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(BposModuleTest, TheSourceIsBoundToTheRecordingsChannelsAndGroups) {
  const std::vector<nativerecording::ItemSpec> none;
  modulekit::KitRecording staged(folder / "staged.sig", {{60, 0}}, nullptr, -1, {BposStaging(), BposGroup()},
                                 BposEpochs(2, 60), BposSignal);
  modulekit::KitRecording unstaged(folder / "unstaged.sig", {{60, 0}}, nullptr, -1, {}, none, BposSignal);
  ASSERT_TRUE(staged.IsWritten());
  ASSERT_TRUE(unstaged.IsWritten());
  struct Case {
    const char* what;
    modulekit::KitRecording* recording;
    int source, channel, overEpoch;
    CString group;
    int compatible, channelAfter;
  };
  const Case cases[] = {
      {"the second POS channel stays", &staged, 0, 4, 1, "", 1, 4},
      {"a channel that is no POS channel becomes the first", &staged, 0, 1, 1, "", 1, 3},
      {"epochs without staging", &unstaged, 0, 3, 1, "", 0, 3},
      {"seconds without staging", &unstaged, 0, 3, 0, "", 1, 3},
      {"a group of that name", &staged, 1, -1, 1, "Lage", 1, -1},
      {"no group of that name", &staged, 1, -1, 1, "lage", 0, -1},
      {"markers with staging", &staged, 2, -1, 1, "", 1, -1},
      {"markers without staging", &unstaged, 2, -1, 1, "", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.recording->Open(manager));
    CDedModuleBpos module;
    module.SetDefaults();
    module.SetSource(c.source, c.channel, "", c.overEpoch, -1, c.group);
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    EXPECT_EQ(module.IsCompatible(), c.compatible);
    EXPECT_EQ(module.GetChannelIndex(), c.channelAfter);
    if (c.source == 0 && c.compatible) {
      EXPECT_EQ(std::string(module.GetChannelName()), c.channelAfter == 3 ? "POS" : "POS2");
    }
    // The group's index among the recording's groups.
    if (c.source == 1 && c.compatible) {
      CString* names = nullptr;
      int* indexes = nullptr;
      manager.GetBodyPositionGroups(&names, &indexes);
      ASSERT_NE(indexes, nullptr);
      EXPECT_EQ(module.GetGroupIndex(), indexes[0]);
    }
    int type = 0, montage = 5, channel = 9;
    module.GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(montage, c.source == 0 ? 0 : -1);
    EXPECT_EQ(channel, c.source == 0 ? c.channelAfter : 9);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(BposModuleTest, TheDialogRestartsTheTrendOnlyForWhatChangesTheCodes) {
  modulekit::KitRecording recording(folder / "dialog.sig", {{60, 0}}, nullptr, -1, {BposStaging(), BposGroup()},
                                    BposEpochs(2, 60), BposSignal);
  ASSERT_TRUE(recording.Open(manager));
  tagBPOSANSWERS channel;
  channel.strGraphName = "Lage";
  channel.nSource = 0;
  channel.nChannel = 3;
  channel.strChannelName = "POS";
  channel.bOverStageEpoch = 1;
  channel.nEvent = 5;
  channel.strEventName = "anders";
  channel.crColor = RGB(0, 0, 200);
  tagBPOSANSWERS events = channel;
  events.nSource = 1;
  events.nEvent = 3;
  events.strEventName = "Lage";
  struct Case {
    const char* what;
    tagBPOSANSWERS from;
    void (*change)(tagBPOSANSWERS&);
    bool restarts;
  };
  const Case cases[] = {
      {"the colour", channel, [](tagBPOSANSWERS& a) { a.crColor = RGB(200, 0, 0); }, false},
      {"the name", channel, [](tagBPOSANSWERS& a) { a.strGraphName = "Anders"; }, false},
      {"the source", channel, [](tagBPOSANSWERS& a) { a.nSource = 2; }, true},
      {"the channel", channel, [](tagBPOSANSWERS& a) { a.nChannel = 4; }, true},
      {"the epoch option", channel, [](tagBPOSANSWERS& a) { a.bOverStageEpoch = 0; }, true},
      {"the group", events, [](tagBPOSANSWERS& a) { a.strEventName = "Lage 2"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDedModuleBpos module;
    module.SetDefaults();
    modulekit::DialogScript<CModDlgBpos> dialog;
    dialog.answers = c.from;
    ASSERT_EQ(module.EditSettings(-1, 0), 0);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module, c.from.nSource == 1 ? 1 : 1);
    workspace->PassToEnd(60);
    ASSERT_EQ(module.GetCalcState(), 1);
    dialog.answers = c.from;
    c.change(dialog.answers);
    const int groupBefore = module.GetGroupIndex();
    ASSERT_EQ(module.EditSettings(2, 0), 0);
    ASSERT_EQ(dialog.received.size(), 2u);
    const tagBPOSARGS& args = dialog.received.back();
    EXPECT_EQ(args.nGraphIndex, 2);
    EXPECT_EQ(args.pManager, &manager);
    EXPECT_EQ(args.nSource, c.from.nSource);
    EXPECT_EQ(args.nChannelIndex, c.from.nSource == 0 ? 3 : -1);
    EXPECT_EQ(args.nGroupIndex, c.from.nSource == 1 ? groupBefore : -1);
    EXPECT_EQ(module.GetCalcState() == 0, c.restarts);
    EXPECT_EQ(module.IsInitialized(), 0);
    EXPECT_EQ(module.GetColor(), dialog.answers.crColor);
    // Source 2 keeps neither channel nor group; source 0 no group; source 1 no channel.
    EXPECT_EQ(module.GetChannelIndex(), dialog.answers.nSource == 0 ? dialog.answers.nChannel : -1);
    if (dialog.answers.nSource != 1) {
      EXPECT_EQ(module.GetGroupIndex(), -1);
    }
  }
  // Cancel: 1, nothing changes.
  CDedModuleBpos module;
  module.SetDefaults();
  modulekit::DialogScript<CModDlgBpos> dialog;
  dialog.answers = channel;
  dialog.result = IDCANCEL;
  EXPECT_EQ(module.EditSettings(-1, 0), 1);
  EXPECT_EQ(module.GetSource(), -1);
  EXPECT_EQ(Reports(), 0);
}

TEST(BposClassification, EveryFourthSampleVotesForTheNearestValue) {
  const int nominal[] = {500, 400, 300, 200, 100};
  UINT votes[5] = {};
  struct Case {
    const char* what;
    std::vector<float> samples;
    int code;
  };
  const Case cases[] = {
      {"the nearest value", {390, 420, 405, 399}, 1},
      {"exactly midway: the lower index", {250, 250, 250, 250}, 2},
      {"only every fourth sample votes", {100, 500, 500, 500, 100, 500, 500, 500}, 4},
      {"equal votes: the lower index", {110, 0, 0, 0, 480, 0, 0, 0}, 0},
      {"more votes win", {110, 0, 0, 0, 480, 0, 0, 0, 90, 0, 0, 0}, 4},
      {"beyond every value", {9000, 9000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CDedModuleBpos::Classify(c.samples.data(), static_cast<UINT>(c.samples.size()), nominal, 5, votes), c.code);
  }
  // The marker codes of "Bpos".
  const std::pair<const char*, int> markers[] = {{"6", 0}, {"5", 1}, {"4", 2}, {"3", 3}, {"2", 4}, {"", 4}, {"x", 4}, {"7", 4}};
  for (const auto& [bpos, code] : markers) EXPECT_EQ(CDedModuleBpos::MarkerCode(bpos), code) << bpos;
}

TEST_F(BposModuleTest, AnEpochStandsForTheSecondsToTheSectionsEndUntilTheNextIsComplete) {
  // POS: "Right" (200) for the first 30 s, "Prone" (400) after them. The staged sections end with the last
  // complete marker: the second one is 15 s long, the third 30 s.
  auto value = [](UINT channel, LONG second, LONG) { return channel == 3 ? (second < 30 ? 200.0f : 400.0f) : 0.0f; };
  const LONG r = modulekit::kSamplesRecord;
  const std::vector<nativerecording::ItemSpec> markers = {BposMarker(2, 0, 0, 30 * r - 1, ""),
                                                          BposMarker(2, 30, 30 * r, 45 * r - 1, ""),
                                                          BposMarker(2, 45, 45 * r, 75 * r - 1, "")};
  modulekit::KitRecording recording(folder / "epochs.sig", {{75, 0}}, value, 45, {BposStaging()}, markers, BposSignal);
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleBpos module;
  Channel(module, 3, 1);
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  EXPECT_EQ(module.GetPositionCount(), 5u);
  EXPECT_EQ(module.GetNominalValues(), std::vector<int>({500, 400, 300, 200, 100}));
  EXPECT_EQ(std::string(module.GetPositionNames()[0]), "Upright");
  workspace->PassToEnd(45);
  // One epoch is complete; its code stands for all 45 s.
  EXPECT_EQ(BposCodes(module), BposRun(45, 3));
  // The next block first sets the pending epoch's seconds back to 0.
  ASSERT_TRUE(recording.Grow(manager, 5));
  workspace->PassToEnd(45);
  EXPECT_EQ(BposCodes(module), BposJoined({BposRun(30, 3), BposRun(15, 0)}));
  // Once its 30 s are there, the second epoch's code.
  ASSERT_TRUE(recording.Grow(manager, 25));
  workspace->PassToEnd(45);
  EXPECT_EQ(BposCodes(module), BposJoined({BposRun(30, 3), BposRun(45, 1)}));
  modulekit::ExpectIdleBlockKeepsValues(*workspace, module);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(BposModuleTest, TheChannelGivesTheSameCodesInBlocksOfAnySize) {
  // Second n lies near position (n / 13) % 5, its samples spread by up to 30 around the value; 60 s, a
  // pause of 20 s, 90 s; staged in epochs of 30 s (the second section's begin 80 s after the start).
  auto value = [](UINT channel, LONG second, LONG sample) {
    if (channel != 3) return 0.0f;
    return static_cast<float>(500 - 100 * ((second / 13) % 5) + (sample * 37 % 61) - 30);
  };
  auto perSecond = [](LONG second) { return static_cast<int>((second / 13) % 5); };
  const LONG r = modulekit::kSamplesRecord;
  std::vector<nativerecording::ItemSpec> markers;
  for (LONG e = 0; e < 5; ++e)
    markers.push_back(BposMarker(2, e < 2 ? 30.0 * e : 30.0 * e + 20, 30 * e * r, 30 * (e + 1) * r - 1, ""));
  modulekit::KitRecording staged(folder / "staged.sig", {{60, 20}, {90, 0}}, value, -1, {BposStaging()}, markers,
                                 BposSignal);
  modulekit::KitRecording unstaged(folder / "unstaged.sig", {{60, 20}, {90, 0}}, value, -1, {}, {}, BposSignal);
  for (int overEpoch : {0, 1}) {
    SCOPED_TRACE(overEpoch);
    ASSERT_TRUE((overEpoch ? staged : unstaged).Open(manager));
    std::vector<int> atOnce;
    for (UINT records : {150u, 1u, 7u, 60u}) {
      SCOPED_TRACE(records);
      CDedModuleBpos module;
      Channel(module, 3, overEpoch);
      std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
      workspace->PassToEnd(records);
      const std::vector<int> codes = BposCodes(module);
      ASSERT_EQ(codes.size(), 170u);
      if (atOnce.empty()) atOnce = codes;
      EXPECT_EQ(codes, atOnce);
    }
    EXPECT_EQ(std::vector<int>(atOnce.begin() + 60, atOnce.begin() + 80), BposRun(20, -1));
    if (overEpoch) {
      // Each epoch's seconds hold the position of most of its seconds.
      // (13 s of position 0 and 13 of 1: the lower index; then 9 s of 2, 13 of 3, 8 of 4;
      // records 60 to 89: 5 s of 4, 13 of 0, 12 of 1.)
      EXPECT_EQ(std::vector<int>(atOnce.begin(), atOnce.begin() + 30), BposRun(30, 0));
      EXPECT_EQ(std::vector<int>(atOnce.begin() + 30, atOnce.begin() + 60), BposRun(30, 3));
      EXPECT_EQ(std::vector<int>(atOnce.begin() + 80, atOnce.begin() + 110), BposRun(30, 0));
      continue;
    }
    // Per second, each second's own position (the sections' seconds follow the records).
    for (LONG s = 0; s < 60; ++s) EXPECT_EQ(atOnce[static_cast<size_t>(s)], perSecond(s)) << s;
    for (LONG s = 80; s < 170; ++s) EXPECT_EQ(atOnce[static_cast<size_t>(s)], perSecond(s - 20)) << s;
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(BposModuleTest, AnEndedSectionKeepsItsLastEpochsCodeWhateverTheBlocks) {
  // 45 s, a pause of 15 s, 60 s; the second marker is 15 s long, so that the first section ends half-way
  // into its second epoch. POS: "Right" (200) for 30 s, then "Prone" (400).
  auto value = [](UINT channel, LONG second, LONG) { return channel == 3 ? (second < 30 ? 200.0f : 400.0f) : 0.0f; };
  const LONG r = modulekit::kSamplesRecord;
  const std::vector<nativerecording::ItemSpec> markers = {
      BposMarker(2, 0, 0, 30 * r - 1, ""), BposMarker(2, 30, 30 * r, 45 * r - 1, ""),
      BposMarker(2, 60, 45 * r, 75 * r - 1, ""), BposMarker(2, 90, 75 * r, 105 * r - 1, "")};
  modulekit::KitRecording recording(folder / "ended.sig", {{45, 15}, {60, 0}}, value, -1, {BposStaging()}, markers,
                                    BposSignal);
  ASSERT_TRUE(recording.Open(manager));
  const std::vector<int> expected = BposJoined({BposRun(45, 3), BposRun(15, -1), BposRun(60, 1)});
  for (UINT records : {105u, 7u, 1u}) {
    CDedModuleBpos module;
    Channel(module, 3, 1);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(records);
    EXPECT_EQ(BposCodes(module), expected) << records;
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(BposModuleTest, EventsSetTheCodeFromTheirSecondOn) {
  // 20 s, a pause of 60 s, 20 s. Position names: "Aufrecht" 0, "Bauch" 1, "Links" 2, "Rechts" 3, "Rücken" 4.
  const LONG r = modulekit::kSamplesRecord;
  const std::vector<nativerecording::ItemSpec> events = {
      BposEvent(2, 5.0, 5 * r, "Links"),
      BposEvent(2, 8.1, 8 * r, "Rechts"),
      BposEvent(2, 8.3, 8 * r + 80, "Bauch"),
      BposEvent(2, 12.0, 12 * r, "Kaffee"),
      // In the pause by its time, before the second section by its sample: passed over.
      BposEvent(2, 30.0, 19 * r, "Aufrecht"),
      BposEvent(2, 85.0, 25 * r, "R\xFC" "cken"),
  };
  modulekit::KitRecording recording(folder / "events.sig", {{20, 60}, {20, 0}}, nullptr, -1,
                                    {BposGroup(), BposGroup("Leer")}, events, BposSignal);
  ASSERT_TRUE(recording.Open(manager));
  const std::vector<int> expected = BposJoined({BposRun(5, 0), BposRun(3, 2), BposRun(1, 3), BposRun(11, 1), BposRun(60, -1), BposRun(5, 0), BposRun(15, 4)});
  for (UINT records : {40u, 3u}) {
    CDedModuleBpos module;
    module.SetDefaults();
    module.SetSource(1, -1, "", 1, -1, "Lage");
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(records);
    EXPECT_EQ(BposCodes(module), expected) << records;
    const std::vector<std::string> texts = modulekit::ValueTexts(module);
    EXPECT_EQ(texts[8], "3.000000");
    EXPECT_EQ(texts[20], "-1.000000");
  }
  // A group without events: every second of a section 0, the pause -1.
  CDedModuleBpos empty;
  empty.SetDefaults();
  empty.SetSource(1, -1, "", 1, -1, "Leer");
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(empty);
  workspace->PassToEnd(7);
  EXPECT_EQ(BposCodes(empty), BposJoined({BposRun(20, 0), BposRun(60, -1), BposRun(20, 0)}));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(BposModuleTest, EpochMarkersGiveTheirPositionsAndAnEpochGoesOnAfterAPause) {
  const LONG r = modulekit::kSamplesRecord;
  struct Case {
    const char* name;
    const char* file;
    std::vector<modulekit::SectionSpec> sections;
    std::vector<nativerecording::ItemSpec> markers;
    std::vector<int> expected;
    std::vector<UINT> blocks;
  };
  const Case cases[] = {
      // 45 s, a pause of 15 s, 150 s; epochs of 30 s. The second marker is 15 s long: its epoch goes on after
      // the pause with code 4. The last marker is 60 s long: the seconds after its epoch have no marker.
      {"an epoch over a pause", "markers.sig",
       {{45, 15}, {150, 0}},
       {BposMarker(2, 0, 0, 30 * r - 1, "6"), BposMarker(2, 30, 30 * r, 45 * r - 1, "5"),
        BposMarker(2, 60, 45 * r, 75 * r - 1, "4"), BposMarker(2, 90, 75 * r, 105 * r - 1, "3"),
        BposMarker(2, 120, 105 * r, 135 * r - 1, "2"), BposMarker(2, 150, 135 * r, 195 * r - 1, "")},
       BposJoined({BposRun(30, 0), BposRun(15, 1), BposRun(15, -1), BposRun(15, 4), BposRun(30, 2), BposRun(30, 3),
                   BposRun(30, 4), BposRun(30, 4), BposRun(15, -1)}),
       {195, 11, 44, 50}},
      // 60 s, a pause of 20 s, 60 s; markers of 20 s, then 30 s in the second section. The first section's
      // two epochs take the first two markers; the third, which ends with the first section, is the
      // second section's first epoch's. In blocks the second epoch's rest ends with the first section
      // once the third marker is complete.
      {"markers shorter than the epoch", "short.sig",
       {{60, 20}, {60, 0}},
       {BposMarker(2, 0, 0, 20 * r - 1, "6"), BposMarker(2, 20, 20 * r, 40 * r - 1, "5"),
        BposMarker(2, 40, 40 * r, 60 * r - 1, "4"), BposMarker(2, 80, 60 * r, 90 * r - 1, "3"),
        BposMarker(2, 110, 90 * r, 120 * r - 1, "")},
       BposJoined({BposRun(30, 0), BposRun(30, 1), BposRun(20, -1), BposRun(30, 2), BposRun(30, 3)}),
       {120, 20, 7, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modulekit::KitRecording recording(folder / c.file, c.sections, nullptr, -1, {BposStaging()}, c.markers, BposSignal);
    ASSERT_TRUE(recording.Open(manager));
    for (UINT records : c.blocks) {
      CDedModuleBpos module;
      module.SetDefaults();
      module.SetSource(2, -1, "", 1, -1, "");
      std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
      EXPECT_EQ(module.GetPositionCount(), 5u);
      workspace->PassToEnd(records);
      EXPECT_EQ(BposCodes(module), c.expected) << records;
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(BposModuleTest, TheDescriptionNamesTheSource) {
  struct Case {
    int source;
    int overEpoch;
    const char* calculation;
  };
  const Case cases[] = {
      {0, 0, "Berechnung:K\xF6rperposition Kanal\r\nKanal: POS\r\n\xDC" "ber Klassifizierungsepoche: Nein"},
      {0, 1, "Berechnung:K\xF6rperposition Kanal\r\nKanal: POS\r\n\xDC" "ber Klassifizierungsepoche: Ja"},
      {1, 1, "Berechnung:K\xF6rperposition Ereignis\r\nName der K\xF6rperpositionsgruppe: Lage"},
      {2, 1, "Berechnung:K\xF6rperposition aus den Eigenschaften des Epochenmarkers"},
  };
  for (const Case& c : cases) {
    CDedModuleBpos module;
    module.SetDefaults();
    module.SetSource(c.source, 3, "POS", c.overEpoch, 3, "Lage");
    CString description;
    module.GetDescription(description);
    EXPECT_EQ(std::string(description), std::string("Name: K\xF6rperposition\r\nTyp: K\xF6rperposition\r\n\r\n") + c.calculation);
  }
}

TEST_F(BposModuleTest, TheGraphWindowShowsThePositions) {
  modulekit::KitRecording recording(folder / "window.sig", {{40, 0}}, nullptr, -1, {BposStaging()}, BposEpochs(2, 40),
                                    BposSignal);
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleBpos module;
  module.SetDefaults();
  module.SetSource(2, -1, "", 1, -1, "");
  module.SetName("Lage");
  EXPECT_EQ(module.GetGraphType(), 5);
  modulekit::ExpectWindowlessAnswers(module);
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(20);

  platform::ui::SetScreen(1920, 1080, 96);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 300), nullptr, 0));
  module.SetColor(RGB(0, 0, 160));
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 0), 0);
  CLPBposWnd* window = module.GetWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(::IsWindow(window->m_hWnd));
  EXPECT_EQ(std::string(window->GetTitle()), "Lage");
  EXPECT_EQ(std::string(window->GetAxisLabel()), "Bpos");
  EXPECT_EQ(window->GetPositionCount(), 5);
  EXPECT_EQ(window->GetNumYDataItem(), 5u);
  EXPECT_EQ(std::string(window->FormatYValue(1)), "Bauchl.");
  EXPECT_EQ(window->GetDlgCtrlID(), 20);
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLong(window->m_hWnd, GWL_STYLE)) & 0x54100000u, 0x54100000u);
  EXPECT_EQ(window->GetStyle(), 31u);
  EXPECT_TRUE(window->IsHScrollOn());
  EXPECT_FALSE(window->IsAutoModeOn());
  EXPECT_EQ(window->GetColor(), RGB(0, 0, 160));
  EXPECT_EQ(window->GetCodeAt(35), module.Codes().Get(35));
  EXPECT_GT(module.GetValueTextWidth(), 0);
  // A later layout only hands over the ranges, the codes and the start time.
  window->SetStartTime(CSDateTime());
  window->SetStyle(30);
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0), 0);
  EXPECT_EQ(module.GetWindow(), window);
  EXPECT_EQ(window->GetStyle(), 31u);
  EXPECT_TRUE(window->GetStartTime() == manager.GetStartTime());
  double first = -1, last = -1, step = -1;
  window->GetXDataRange(first, last, step);
  EXPECT_EQ(last, module.GetDataLength() - 1.0);
  module.DestroyGraphWindow();
  EXPECT_EQ(module.GetWindow(), nullptr);
  modulekit::ExpectWindowlessAnswers(module);
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
  EXPECT_EQ(Reports(), 0);
}
