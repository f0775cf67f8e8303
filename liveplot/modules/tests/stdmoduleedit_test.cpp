// The standard module's settings edited through a scripted property sheet: what the sheet is handed, a
// sheet left on its first page, changes that keep or restart the calculation, the window kind and flags
// derived from the display and the analysis, the alarm the display page does not enable, and the names the
// recording access gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/ui/testdriver.h"
#include "sigfiletest.h"
#include "stdmodulefixture.h"
#include "testsupport/tempfolder.h"

using stdmoduletest::Trend;

namespace {

using Sheet = modulekit::DialogScript<CModDlgStdSheet>;

// What a completed sheet answers to leave the settings as they are (the alarm enabled).
tagSTDMODSHEETANSWERS AnswersOf(const tagSTDSETTINGS& s) {
  tagSTDMODSHEETANSWERS answers;
  tagSTDMODIDEN& iden = answers.iden;
  iden.bCompleted = 1;
  iden.strGraphName = s.strName;
  iden.strDescription = s.strDescription;
  iden.nDataType = s.nDataType;
  iden.nMontageIndex = s.nMontageIndex;
  iden.nChannelIndex = s.nChannelIndex;
  iden.nEventGroupIndex = s.nEventGroupIndex;
  iden.events = s.events.indexes;
  iden.nPropertyGroupIndex = s.nPropertyGroupIndex;
  iden.propertyEvents = s.propertyEvents.indexes;
  iden.nPropertyIndex = s.nPropertyIndex;
  answers.anal = s.analysis;
  tagSTDMODDISP& disp = answers.disp;
  disp.nDisplayType = s.nDisplayStyle;
  disp.strYUnit = s.strYUnit;
  static_cast<tagDLGYSCALES&>(disp) = s.scales;
  disp.nDecimals = s.nDecimals;
  disp.crColor = s.crColor;
  disp.limits = s.limits;
  disp.bAlarmEnabled = 1;
  disp.bFlashEnabled = s.bFlash;
  return answers;
}

}  // namespace

class StdModuleEditTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // A recording of 60 s with events A and B of the test's group, and a module counting them per window
  // of 20 s every 10 s, fed; the events are taken one by one by the indexes of their default events.
  void SetUp() override {
    recording = stdmoduletest::EventRecording(folder / "edit.sig", {{60, 0}},
                                              {{5, 1, "A"}, {15, 2, "B"}, {25, 1, "A"}, {42, 3, "B"}});
    ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
    stdmoduletest::OnEvents(module, stdmoduletest::Count(kStdCountWindow, -1, 20, 10), {"A", "B"});
    module.Settings().nAlarmStatus = 1;
    fed = stdmoduletest::Feed(manager, module, 100000);
    ASSERT_EQ(module.IsCompatible(), 1);
    ASSERT_EQ(module.GetSettings().events.indexes, (std::vector<int>{0, 1}));
    ASSERT_EQ(fed.values[30], 2);
  }

  testsupport::TempFolder folder{"liveplot-stdmodule-edit"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
  std::unique_ptr<modulekit::KitRecording> recording;
  CTestStdModule module;
  Trend fed;
};

TEST_F(StdModuleEditTest, TheSheetIsHandedTheSettingsAndALeftSheetChangesNothing) {
  Sheet sheet;
  sheet.answers = AnswersOf(module.GetSettings());
  sheet.answers.iden.bCompleted = 0;
  sheet.answers.iden.strGraphName = "Anders";
  sheet.answers.anal.nCountWindowLength = 30;
  sheet.answers.disp.bAlarmEnabled = 0;
  sheet.answers.disp.crColor = 0x123456;
  const tagSTDSETTINGS before = module.GetSettings();
  EXPECT_EQ(module.EditSettings(3, 0), 1);
  ASSERT_EQ(sheet.runs, 1);
  EXPECT_TRUE(module.GetSettings() == before);
  EXPECT_EQ(module.GetAlarmStatus(), 1);
  EXPECT_EQ(module.GetCalcState(), 1);
  EXPECT_TRUE(stdmoduletest::TrendOf(module) == fed);

  const tagSTDMODSHEETARGS& args = sheet.received.at(0);
  EXPECT_EQ(args.pParent, nullptr);
  EXPECT_EQ(args.nGraphIndex, 3);
  EXPECT_EQ(args.pManager, &manager);
  EXPECT_EQ(args.strName, before.strName);
  EXPECT_EQ(args.nDataType, kStdDataEvent);
  EXPECT_EQ(args.nEventGroupIndex, 0);
  EXPECT_EQ(args.events, (std::vector<int>{0, 1}));
  EXPECT_TRUE(args.analysis == before.analysis);
  EXPECT_EQ(args.nDisplayStyle, kStdBarGraph);
  EXPECT_TRUE(args.scales == before.scales);
  EXPECT_EQ(args.nDecimals, before.nDecimals);
  EXPECT_EQ(args.crColor, before.crColor);
  EXPECT_TRUE(args.alarm == before.limits);
  EXPECT_EQ(args.bFlash, before.bFlash);
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleEditTest, OnlyChangesOfSourceOrAnalysisRestartTheCalculation) {
  const struct {
    const char* what;
    void (*change)(tagSTDMODSHEETANSWERS&);
    bool restarts;
  } cases[] = {
      {"the name", [](tagSTDMODSHEETANSWERS& a) { a.iden.strGraphName = "Zwei"; }, false},
      {"the colour", [](tagSTDMODSHEETANSWERS& a) { a.disp.crColor = 0x00FF00; }, false},
      {"the Y ranges", [](tagSTDMODSHEETANSWERS& a) { a.disp.dBarYMax = 50, a.disp.dLineYMin = -5; }, false},
      {"the alarm limits", [](tagSTDMODSHEETANSWERS& a) { a.disp.limits = {5, 1, 3, 4}; }, false},
      {"the count window", [](tagSTDMODSHEETANSWERS& a) { a.anal.nCountWindowLength = 30; }, true},
      {"a selected event", [](tagSTDMODSHEETANSWERS& a) { a.iden.events = {0, 2}; }, true},
      {"the data type", [](tagSTDMODSHEETANSWERS& a) { a.iden.nDataType = kStdDataProperty; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet sheet;
    sheet.answers = AnswersOf(module.GetSettings());
    c.change(sheet.answers);
    EXPECT_EQ(module.EditSettings(0, 0), 0);
    EXPECT_EQ(module.IsCompatible(), 1);
    EXPECT_EQ(module.IsInitialized(), 0);
    if (c.restarts) {
      EXPECT_EQ(module.GetCalcState(), 0);
      EXPECT_EQ(module.GetDataLength(), 0);
    } else {
      EXPECT_EQ(module.GetCalcState(), 1);
      EXPECT_TRUE(stdmoduletest::TrendOf(module) == fed);
    }
    // Back to the counts of A and B, computed again.
    module.SetCalcState(0);
    stdmoduletest::OnEvents(module, stdmoduletest::Count(kStdCountWindow, -1, 20, 10), {"A", "B"});
    fed = stdmoduletest::Feed(manager, module, 100000);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleEditTest, TheDisplayAndTheAnalysisGiveTheWindowKind) {
  auto value = [](int mode, int statistic) { return stdmoduletest::Values(mode, statistic, 10, 5); };
  const struct {
    const char* what;
    int dataType;
    tagSTDANALYSIS analysis;
    int display;
    int graphType, pairMode, outline, epochFlag;
    bool scalesReset;
  } cases[] = {
      {"read-out of windowed extremes", kStdDataChannel, value(kStdValueWindow, kStdMaxMin), kStdDigital, 3, 1, 7, 0, true},
      {"read-out of epoch extremes", kStdDataProperty, value(kStdValueEpoch, kStdMaxMin), kStdDigital, 3, 1, 7, 1, true},
      {"read-out of all durations' extremes", kStdDataEvent, stdmoduletest::Durations(kStdDurationAll, kStdMaxMin),
       kStdDigital, 3, 1, 7, 0, true},
      {"read-out of windowed means", kStdDataChannel, value(kStdValueWindow, kStdMean), kStdDigital, 3, 0, 7, 0, true},
      {"presence as bars", kStdDataEvent, stdmoduletest::Presence(), kStdBarGraph, 1, 7, 7, 0, true},
      {"windowed extremes as a line", kStdDataChannel, value(kStdValueWindow, kStdMaxMin), kStdLineGraph, 2, 7, 7, 0, false},
      {"single durations as bars", kStdDataEvent, stdmoduletest::Durations(kStdDurationSingle), kStdBarGraph, 0, 7, 0, 0,
       false},
      {"individual property values", kStdDataProperty, value(kStdValueIndividual, -1), kStdBarGraph, 0, 7, 0, 0, false},
      {"individual channel values", kStdDataChannel, value(kStdValueIndividual, -1), kStdLineGraph, 0, 7, 1, 0, false},
      {"counts per epoch as a line", kStdDataEvent, stdmoduletest::Count(kStdCountEpoch), kStdLineGraph, 0, 7, 1, 1, false},
      {"average count per epoch", kStdDataEvent, stdmoduletest::Count(kStdCountAverage, kStdPerEpoch), kStdBarGraph, 0, 7,
       1, 1, false},
      {"average count per hour", kStdDataEvent, stdmoduletest::Count(kStdCountAverage, kStdPerHour), kStdBarGraph, 0, 7, 1,
       0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Pair mode and outline flag 7 before: a derivation that does not set them leaves them.
    module.Settings().bPairMode = module.Settings().bOutline = 7;
    Sheet sheet;
    sheet.answers = AnswersOf(module.GetSettings());
    sheet.answers.iden.nDataType = c.dataType;
    sheet.answers.anal = c.analysis;
    sheet.answers.disp.nDisplayType = c.display;
    static_cast<tagDLGYSCALES&>(sheet.answers.disp) = {-4, 40, 10, -2, 20, 5};
    ASSERT_EQ(module.EditSettings(0, 0), 0);
    const tagSTDSETTINGS& s = module.GetSettings();
    EXPECT_EQ(s.nGraphType, c.graphType);
    EXPECT_EQ(s.bPairMode, c.pairMode);
    EXPECT_EQ(s.bOutline, c.outline);
    EXPECT_EQ(s.bEpochFlag, c.epochFlag);
    EXPECT_TRUE(s.scales == (c.scalesReset ? tagDLGYSCALES{0, 10, 20, 0, 10, 20} : tagDLGYSCALES{-4, 40, 10, -2, 20, 5}));
  }
}

TEST_F(StdModuleEditTest, AnAlarmTheDisplayPageDoesNotEnableIsOff) {
  for (int enabled : {1, 0}) {
    SCOPED_TRACE(enabled);
    Sheet sheet;
    sheet.answers = AnswersOf(module.GetSettings());
    sheet.answers.disp.bAlarmEnabled = enabled;
    ASSERT_EQ(module.EditSettings(0, 0), 0);
    EXPECT_EQ(module.GetAlarmStatus(), enabled ? 1 : 0);
  }
}

TEST_F(StdModuleEditTest, TheNamesComeFromTheRecordingAccess) {
  // The accessor's recording: montages "Rec" (C3, C4, EKG, PRES, POS) and "Bipolar" (C3-C4, C4-EKG); the
  // test's group with the default events A, B, C and a second group "Andere" (C, A) whose
  // events carry the property "Stage".
  nativerecording::GroupSpec other = stdmoduletest::EventGroup({"C", "A"});
  other.name = "Andere";
  other.id = "BBBBBBBB-1796-405F-8D4A-BAFC8E385163";
  nativerecording::ItemSpec property{3, 256, 511, "C"};
  property.properties = {{"Stage", "Up"}};
  const std::string path = folder / "names.sig";
  nativerecording::SignalSpec signal = sigfiletest::Signal();
  signal.montages.pop_back();
  ASSERT_TRUE(nativerecording::MakeRecording(path, 10, {sigfiletest::StartGroup(), sigfiletest::SectionGroup(),
                                                         stdmoduletest::EventGroup(), other},
                                             {sigfiletest::Event(0, 0, 0), property}, signal));
  CSigFileManager names;
  ASSERT_EQ(names.Open(FALSE, path.c_str(), FALSE), 1);
  CTestStdModule edited;
  edited.SetDefaults();
  edited.SetSigFileManager(&names);
  edited.Settings().strMontageName = "Alt";
  edited.Settings().strChannelLabel = "Fp1";
  const struct {
    int montage, channel;
    const char* montageName;
    const char* label;
  } channels[] = {{1, 1, "Bipolar", "C4-EKG"}, {0, 2, "Rec", "EKG"},
                  // Names the manager cannot give stay as they were; no montage empties the name.
                  {2, 0, "Rec", "EKG"}, {1, -1, "Bipolar", "EKG"}, {-1, -1, "", "EKG"}};
  for (const auto& c : channels) {
    SCOPED_TRACE(testing::Message() << c.montage << ", " << c.channel);
    Sheet sheet;
    sheet.answers = AnswersOf(edited.GetSettings());
    sheet.answers.iden.nMontageIndex = c.montage;
    sheet.answers.iden.nChannelIndex = c.channel;
    ASSERT_EQ(edited.EditSettings(-1, 0), 0);
    EXPECT_EQ(edited.GetSettings().strMontageName, c.montageName);
    EXPECT_EQ(edited.GetSettings().strChannelLabel, c.label);
  }

  // The event group with its id and the selected events' names; then the property's group, whose id the
  // module keeps, its events and the property's key.
  Sheet sheet;
  sheet.answers = AnswersOf(edited.GetSettings());
  sheet.answers.iden.nDataType = kStdDataProperty;
  sheet.answers.iden.nEventGroupIndex = 0;
  sheet.answers.iden.events = {2, 0};
  sheet.answers.iden.nPropertyGroupIndex = 1;
  sheet.answers.iden.propertyEvents = {1};
  sheet.answers.iden.nPropertyIndex = 0;
  ASSERT_EQ(edited.EditSettings(-1, 0), 0);
  const tagSTDSETTINGS& s = edited.GetSettings();
  EXPECT_EQ(s.strEventGroupName, stdmoduletest::kGroupName);
  EXPECT_EQ(s.events.names, (std::vector<CString>{"C", "A"}));
  EXPECT_EQ(s.events.indexes, (std::vector<int>{2, 0}));
  EXPECT_EQ(s.strPropertyGroupName, "Andere");
  EXPECT_EQ(s.GetGroupId(), other.id);
  EXPECT_EQ(s.propertyEvents.names, std::vector<CString>{"A"});
  EXPECT_EQ(s.strPropertyName, "Stage");
  // It now fits the recording by those names.
  edited.AttachToRecording();
  EXPECT_EQ(edited.IsCompatible(), 1);
  EXPECT_TRUE(asserts.Units().empty()) << testing::PrintToString(asserts.Units());
}
