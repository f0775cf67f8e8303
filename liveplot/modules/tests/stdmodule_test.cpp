// The standard module's settings: a new module and its defaults, the setters and the windows they reach, the
// stored record byte by byte (the current layout, the older one and version 1, the refused ones) and the
// copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "platform/base/exceptions.h"
#include "platform/ui/testdriver.h"
#include "stdmodulefixture.h"
#include "testsupport/tempfolder.h"

namespace {

// A record written field by field as the object stream holds it: ints and doubles little-endian, a text
// as its one-byte length and its characters.
class RecordBytes {
 public:
  RecordBytes& Int(LONG value) { return Raw(&value, 4); }
  RecordBytes& Double(double value) { return Raw(&value, 8); }
  RecordBytes& Text(const char* text) {
    bytes.push_back(static_cast<BYTE>(std::strlen(text)));
    return Raw(text, std::strlen(text));
  }
  RecordBytes& Raw(const void* data, size_t size) {
    const BYTE* at = static_cast<const BYTE*>(data);
    bytes.insert(bytes.end(), at, at + size);
    return *this;
  }
  std::vector<BYTE> bytes;
};

// Every setting of the module below, with values apart from the defaults and from one another.
tagSTDSETTINGS FullSettings() {
  tagSTDSETTINGS s;
  s.nVersion = 2;
  s.strName = "Apnoe pro Stunde";
  s.strDescription = "Nacht";
  s.nDataType = kStdDataEvent;
  s.nMontageIndex = 1;
  s.strMontageName = "Bipolar";
  s.nChannelIndex = 4;
  s.strChannelLabel = "C3-C4";
  s.SetGroupId(stdmoduletest::kGroupId);
  s.nEventGroupIndex = 3;
  s.strEventGroupName = "Atmung";
  s.events = {{0, 2}, {"Apnoe", "Hypopnoe"}};
  s.nPropertyGroupIndex = 5;
  s.strPropertyGroupName = "Stadien";
  s.nPropertyIndex = 1;
  s.strPropertyName = "Stage";
  s.analysis = {1, 2, 3, 25, 61, 62, 0, 63, 64, 1, 2, 1, 65, 66, 0, 2};
  s.nDisplayStyle = kStdLineGraph;
  s.strYUnit = "1/h";
  s.scales = {0.5, 12.25, 15, -1.5, 30.75, 25};
  s.nDecimals = 3;
  s.crColor = 0x00A0B0C0;
  s.nGraphType = kStdMaxMinWindow;
  s.bOutline = 1;
  s.bPairMode = 1;
  s.bEpochFlag = 1;
  s.dPlacementTop = 0.25;
  s.dPlacementHeight = 0.5;
  s.limits = {40.5, -2.25, 7, 9};
  s.nAlarmStatus = 1;
  s.bFlash = 1;
  return s;
}

// Fields 3 to 30 of FullSettings, after the first value(s).
void IdentificationToEpochFlag(RecordBytes& r) {
  r.Text("Apnoe pro Stunde").Text("Nacht").Int(1).Int(1).Text("Bipolar").Int(4).Text("C3-C4");
  char id[kStdGroupIdBytes] = {};
  static_assert(sizeof stdmoduletest::kGroupId <= sizeof id, "the identifier with its zero fits the field");
  std::memcpy(id, stdmoduletest::kGroupId, sizeof stdmoduletest::kGroupId);
  r.Raw(id, sizeof id);
  r.Int(3).Text("Atmung").Int(2).Int(0).Text("Apnoe").Int(2).Text("Hypopnoe");
  r.Int(5).Text("Stadien").Int(0).Int(1).Text("Stage");
  for (LONG value : {1, 2, 3, 25, 61, 62, 0, 63, 64, 1, 2, 1, 65, 66, 0, 2}) r.Int(value);
  r.Int(1).Text("1/h").Double(0.5).Double(12.25).Int(15).Double(-1.5).Double(30.75).Int(25);
}

// The current layout of FullSettings: marker, version and type code first.
std::vector<BYTE> CurrentRecord(LONG version = 2, bool alarm = true) {
  RecordBytes r;
  r.Int(5).Int(version).Int(0);
  IdentificationToEpochFlag(r);
  r.Int(3).Int(0x00A0B0C0).Int(2).Int(1).Int(1).Int(1).Double(0.25).Double(0.5);
  if (alarm) r.Double(40.5).Double(-2.25).Int(7).Int(9).Int(1).Int(1);
  return r.bytes;
}

// The older layout of FullSettings beginning with the type code, its decimals 5.
std::vector<BYTE> OlderRecord(LONG type) {
  RecordBytes r;
  r.Int(type);
  IdentificationToEpochFlag(r);
  r.Int(5).Int(0x00A0B0C0).Int(2).Int(1).Int(1).Int(1);
  return r.bytes;
}

// The archive error's cause that loading the settings raises (0 when they load).
int SettingsFailure(CTestStdModule& module, const std::vector<BYTE>& record) {
  try {
    module.LoadSettings(record);
  } catch (CArchiveException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return 0;
}

}  // namespace

class StdModuleSettingsTest : public testing::Test {
 protected:
  // The graph windows measure their fonts on the screen.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  wbtest::AssertCounter asserts;
};

TEST_F(StdModuleSettingsTest, ANewModuleAndItsDefaults) {
  CTestStdModule module;
  EXPECT_EQ(module.GetGraphType(), kStdTrendWindow);
  EXPECT_EQ(module.GetAlarmStatus(), 2);
  double top = 0, height = 0;
  module.GetPlacement(&top, &height);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(std::vector<char>(module.GetSettings().szGroupId, module.GetSettings().szGroupId + kStdGroupIdBytes),
            std::vector<char>(kStdGroupIdBytes, 0));
  EXPECT_TRUE(module.GetSettings().strName.IsEmpty());
  EXPECT_EQ(module.GetCalcState(), 0);
  EXPECT_EQ(module.GetDataLength(), 0);

  // The defaults leave the group id, the derived settings, the placement and the alarm status alone.
  tagSTDSETTINGS& s = module.Settings();
  s = FullSettings();
  module.SetDefaults();
  CString name;
  EXPECT_EQ(module.GetName(name), 0);
  EXPECT_EQ(name, "Standarddiagramm");
  EXPECT_EQ(s.analysis.nAnalysisType, -1);
  EXPECT_EQ(module.GetDisplayStyle(), -1);
  tagSTDSETTINGS expected;
  expected.strName = "Standarddiagramm";
  expected.nVersion = 2;
  expected.SetGroupId(stdmoduletest::kGroupId);
  expected.nGraphType = kStdMaxMinWindow;
  expected.bOutline = expected.bPairMode = expected.bEpochFlag = 1;
  expected.dPlacementTop = 0.25;
  expected.dPlacementHeight = 0.5;
  expected.nAlarmStatus = 1;
  EXPECT_TRUE(s == expected);
  double min = -7, max = -7;
  int increment = -7;
  module.GetYRange(&min, &max, &increment);
  EXPECT_EQ(min, -7);
  EXPECT_EQ(max, -7);
  EXPECT_EQ(increment, -7);
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleSettingsTest, TheReadingsFollowTheDataTypeAndTheDisplayStyle) {
  CTestStdModule module;
  tagSTDSETTINGS& s = module.Settings();
  s = FullSettings();
  int type = -1, montage = -9, channel = -9;
  module.GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(type, kModuleStandard);
  EXPECT_EQ(montage, -1);
  EXPECT_EQ(channel, -9);
  s.nDataType = kStdDataChannel;
  module.GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(montage, 1);
  EXPECT_EQ(channel, 4);

  // Styles 0 and 2 read the bar range, style 1 the line range.
  const struct {
    int style;
    double min, max;
    int increment;
  } ranges[] = {{kStdBarGraph, 0.5, 12.25, 15}, {kStdLineGraph, -1.5, 30.75, 25}, {kStdDigital, 0.5, 12.25, 15}};
  for (const auto& r : ranges) {
    s.nDisplayStyle = r.style;
    double min = 0, max = 0;
    int increment = 0;
    module.GetYRange(&min, &max, &increment);
    EXPECT_EQ(min, r.min) << r.style;
    EXPECT_EQ(max, r.max) << r.style;
    EXPECT_EQ(increment, r.increment) << r.style;
  }
}

TEST_F(StdModuleSettingsTest, SettersWithoutAWindowKeepColourAndFlash) {
  CTestStdModule module;
  module.SetDefaults();
  module.SetColor(0x123456);
  module.SetDigitalFlash(1);
  EXPECT_EQ(module.GetColor(), 0xFF0000u);
  int flash = -1;
  module.GetDigitalFlash(&flash);
  EXPECT_EQ(flash, 0);
  // The others store without a window.
  module.SetAlarmStatus(1);
  module.SetAlarmSettings(5, 1, 2, 3);
  module.Settings().nDisplayStyle = kStdLineGraph;
  module.SetYRange(-2, 8, 10);
  EXPECT_EQ(module.GetAlarmStatus(), 1);
  double amax = 0, amin = 0, min = 0, max = 0;
  int t1 = 0, t2 = 0, increment = 0;
  module.GetAlarmSettings(&amax, &amin, &t1, &t2);
  EXPECT_EQ(std::vector<double>({amax, amin, double(t1), double(t2)}), std::vector<double>({5, 1, 2, 3}));
  module.GetYRange(&min, &max, &increment);
  EXPECT_EQ(std::vector<double>({min, max, double(increment)}), std::vector<double>({-2, 8, 10}));
  // A read-out has no Y range to set.
  module.Settings().nDisplayStyle = kStdDigital;
  module.SetYRange(1, 2, 3);
  EXPECT_EQ(asserts.Units(), std::vector<std::string>{"StdModule"});
}

TEST_F(StdModuleSettingsTest, SettersReachTheWindowOfTheGraphType) {
  for (int graphType : {kStdTrendWindow, kStdPresenceWindow, kStdMaxMinWindow, kStdDigitalWindow}) {
    SCOPED_TRACE(graphType);
    CTestStdModule module;
    module.SetDefaults();
    auto* trend = new CLivePlotWnd("G", "u", 1);
    auto* presence = new CLPPresenceWnd("G", "u", 0, "Gruppe", nullptr);
    auto* maxMin = new CLPMaxMinWnd("G", "u");
    auto* digital = new CDigitalBaseWnd("G", "u");
    module.PlantWindows(trend, presence, maxMin, digital);
    module.Settings().nGraphType = graphType;
    module.Settings().nDisplayStyle = graphType == kStdMaxMinWindow ? kStdLineGraph : kStdBarGraph;
    module.SetColor(0x00112233);
    module.SetAlarmStatus(1);
    module.SetDigitalFlash(1);
    module.SetYRange(2, 9, 10);
    EXPECT_EQ(module.GetColor(), 0x00112233u);
    int flash = 0;
    module.GetDigitalFlash(&flash);
    EXPECT_EQ(flash, 1);
    EXPECT_EQ(trend->GetColor() == 0x00112233u, graphType == kStdTrendWindow);
    EXPECT_EQ(presence->GetColor() == 0x00112233u, graphType == kStdPresenceWindow);
    EXPECT_EQ(maxMin->GetPlotColor() == 0x00112233u, graphType == kStdMaxMinWindow);
    EXPECT_EQ(trend->GetAlarmStatus() == 1, graphType == kStdTrendWindow);
    EXPECT_EQ(presence->GetAlarmStatus() == 1, graphType == kStdPresenceWindow);
    EXPECT_EQ(maxMin->GetAlarmStatus() == 1, graphType == kStdMaxMinWindow);
    EXPECT_EQ(digital->GetAlarmStatus() == 1, graphType == kStdDigitalWindow);
    EXPECT_EQ(digital->IsFlashAlarm() != 0, graphType == kStdDigitalWindow);
    double min = 0, max = 0;
    trend->GetYRange(min, max);
    EXPECT_EQ(min == 2 && max == 9, graphType == kStdTrendWindow);
    maxMin->GetYRange(min, max);
    EXPECT_EQ(min == 2 && max == 9, graphType == kStdMaxMinWindow);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleSettingsTest, AStoredModuleIsItsRecordByteForByteAndLoadsUnchanged) {
  CTestStdModule module;
  module.Settings() = FullSettings();
  module.Settings().nVersion = 0;  // storing writes version 2
  const std::vector<BYTE> stored = module.StoreSettings();
  EXPECT_EQ(stored, CurrentRecord());
  CTestStdModule loaded;
  loaded.LoadSettings(stored);
  EXPECT_TRUE(loaded.GetSettings() == FullSettings());
  EXPECT_EQ(loaded.GetSettings().propertyEvents.GetCount(), 0);
  EXPECT_EQ(loaded.GetCalcState(), 0);
}

TEST_F(StdModuleSettingsTest, OlderRecordsLoadWithTheirDefaults) {
  // Loaded from the older layout: 2 decimals, placement (0, 0), the default alarm settings, version 0;
  // from version 1 of the current layout: the default alarm settings only.
  tagSTDSETTINGS older = FullSettings();
  older.nVersion = 0;
  older.nDecimals = 2;
  older.dPlacementTop = older.dPlacementHeight = 0;
  older.limits = tagALARMLIMITS();
  older.nAlarmStatus = 2;
  older.bFlash = 0;
  tagSTDSETTINGS version1 = FullSettings();
  version1.nVersion = 1;
  version1.limits = tagALARMLIMITS();
  version1.nAlarmStatus = 2;
  version1.bFlash = 0;
  const struct {
    const char* what;
    std::vector<BYTE> record;
    tagSTDSETTINGS expected;
  } cases[] = {{"older, type 0", OlderRecord(0), older},
               {"older, type 1", OlderRecord(1), older},
               {"older, type 2", OlderRecord(2), older},
               {"version 1", CurrentRecord(1, false), version1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTestStdModule module;
    ASSERT_EQ(SettingsFailure(module, c.record), 0);
    EXPECT_TRUE(module.GetSettings() == c.expected);
    EXPECT_EQ(module.GetSettings().limits.dAmax, 999999.0);
    EXPECT_EQ(module.GetSettings().limits.nT2, 999);
    // The class decides the kind: a standard module reports type 0 whatever the record began with.
    int type = -1, montage = 0, channel = 0;
    module.GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(type, kModuleStandard);
    // Stored again, it is a record of the current layout.
    EXPECT_EQ(module.StoreSettings()[4], 2);
  }
}

TEST_F(StdModuleSettingsTest, RecordsThatCannotBeLoadedEndWithTheArchiveError) {
  auto with = [](std::vector<BYTE> record, size_t offset, LONG value) {
    std::memcpy(record.data() + offset, &value, 4);
    return record;
  };
  // The offsets in CurrentRecord: the event count after marker, version, type code, the name (17),
  // description (6), data type, montage, montage name (8), channel, label (6), the group id (40), the group
  // index and name (7); the analysis settings after the property name, and the count window within them.
  const size_t eventCount = 12 + 17 + 6 + 4 + 4 + 8 + 4 + 6 + 40 + 4 + 7;
  const size_t analysis = eventCount + 4 + (4 + 6) + (4 + 9) + 4 + 8 + 4 + 0 + 4 + 6;
  // The record's module counts events per window.
  const std::vector<BYTE> windowed = CurrentRecord();
  const struct {
    const char* what;
    std::vector<BYTE> record;
    int cause;
  } cases[] = {
      {"first value 3", with(CurrentRecord(), 0, 3), CArchiveException::badSchema},
      {"first value -1", with(CurrentRecord(), 0, -1), CArchiveException::badSchema},
      {"an event count beyond the bytes left", with(CurrentRecord(), eventCount, 0x7FFFFFFF),
       CArchiveException::endOfFile},
      {"cut short", std::vector<BYTE>(windowed.begin(), windowed.end() - 1), CArchiveException::endOfFile},
      {"a count window of 0", with(windowed, analysis + 16, 0), CArchiveException::genericException},
      {"a count step of 0", with(windowed, analysis + 20, 0), CArchiveException::genericException},
      {"a count window of two days", with(windowed, analysis + 16, 172800), CArchiveException::genericException},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTestStdModule module;
    module.SetDefaults();
    EXPECT_EQ(SettingsFailure(module, c.record), c.cause);
    // A record that fails leaves the module as it was.
    EXPECT_EQ(module.GetSettings().strName, "Standarddiagramm");
  }
  // A window the analysis does not use may hold anything.
  CTestStdModule module;
  EXPECT_EQ(SettingsFailure(module, with(with(windowed, analysis + 4, kStdCountTotal), analysis + 16, 0)), 0);
}

TEST_F(StdModuleSettingsTest, ACopyHasTheSettingsWithoutPlacementValuesOrState) {
  testsupport::TempFolder folder{"liveplot-stdmodule-copy"};
  auto recording = stdmoduletest::EventRecording(folder / "copy.sig", {{40, 0}}, {{10, 2, "A"}, {20, 3, "B"}});
  ASSERT_TRUE(recording->IsWritten());
  CSigFileManager manager;
  ASSERT_TRUE(recording->Open(manager));
  CTestStdModule source;
  stdmoduletest::OnEvents(source, stdmoduletest::Count(kStdCountTotal), {"B", "A"});
  source.SetPlacement(0.5, 0.25);
  source.SetLiveMode(1);
  stdmoduletest::Feed(manager, source, 40);
  ASSERT_EQ(source.IsCompatible(), 1);
  ASSERT_EQ(source.GetCalcState(), 1);

  CTestStdModule copy;
  copy.CopySettings(source);
  tagSTDSETTINGS expected = source.GetSettings();
  expected.dPlacementTop = expected.dPlacementHeight = -1;
  EXPECT_TRUE(copy.GetSettings() == expected);
  EXPECT_EQ(copy.IsCompatible(), 1);
  EXPECT_EQ(copy.GetCalcState(), 0);
  EXPECT_EQ(copy.GetDataLength(), 0);
  EXPECT_EQ(copy.GetValueAt(20), 0);
  // Its arrays of events are its own.
  source.Settings().events.names[0] = "C";
  EXPECT_EQ(copy.GetSettings().events.names[0], "B");
  // It has the source's recording manager: it attaches and calculates without being given one.
  copy.AttachToRecording();
  EXPECT_EQ(copy.IsCompatible(), 1);
  ASSERT_EQ(copy.InitCalculation(), 1);
  manager.UpdateSections(40);
  modulekit::KitWorkspace::OnWorker([&] { copy.ProcessBlock(0, 40); });
  EXPECT_EQ(copy.GetValueAt(25), 2);
  EXPECT_TRUE(asserts.Units().empty());
}
