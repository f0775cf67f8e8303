// The cerebral function monitor module over recordings written through the signal-file layer: its settings
// record, texts and display scale, its margins against the reference in double precision laid over the
// sections in blocks of any size, its alarms, its binding to the recording, its settings dialog and its
// graph window.
#include "liveplot/modules/dedmodulecfm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "cfmreference.h"
#include "kitmodule.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "modulekit.h"
#include "platform/base/archive.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"

namespace {

constexpr double kCfmPi = 3.14159265358979323846;
// The samples of a 5-s window at 256 Hz.
constexpr LONG kCfmWindow = 5 * modulekit::kSamplesRecord;

// C3 (channel 0): a 10 Hz sine whose amplitude second n takes from the table (the last one beyond it), with
// a small pseudo-random noise when asked; the other channels are 0.
modulekit::SampleValue SineOf(std::vector<float> amplitudes, float noise = 0) {
  return [amplitudes = std::move(amplitudes), noise](UINT channel, LONG second, LONG sample) {
    if (channel != 0) return 0.0f;
    const size_t at = std::min(static_cast<size_t>(second), amplitudes.size() - 1);
    const unsigned hash = static_cast<unsigned>(second * 7919 + sample * 104729) * 2654435761u;
    return static_cast<float>(amplitudes[at] * std::sin(2 * kCfmPi * 10 * sample / 256.0) +
                              noise * ((hash >> 16) / 32768.0 - 1.0));
  };
}

// An amplitude for each window of 5 s, held for its seconds.
std::vector<float> PerWindow(const std::vector<float>& windows) {
  std::vector<float> seconds;
  for (float a : windows) seconds.insert(seconds.end(), 5, a);
  return seconds;
}

// What the settings dialog answers: C3 of the recording montage, 5-s windows, the limits given.
tagCFMANSWERS C3Answers(const tagALARMLIMITS& limits = tagALARMLIMITS()) {
  tagCFMANSWERS answers;
  answers.strGraphName = "CFM C3";
  answers.nMontageIndex = 0;
  answers.nChannel = 0;
  answers.strMontageName = "Rec";
  answers.strChannelName = "C3";
  answers.nWindowSize = 5;
  answers.crColor = RGB(0, 128, 0);
  answers.limits = limits;
  return answers;
}

}  // namespace

class CfmModuleTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // Sets the module up through its settings dialog, as the user does.
  static void Configure(CDedModuleCFM& module, const tagCFMANSWERS& answers) {
    modulekit::DialogScript<CModDlgCFM> dialog;
    dialog.answers = answers;
    module.SetDefaults();
    ASSERT_EQ(module.EditSettings(-1, 0), 0);
  }
  // A workspace of the module over the recording, prepared.
  std::unique_ptr<modulekit::KitWorkspace> Follow(CDedModuleCFM& module, const CString& name = "Intensiv") {
    auto workspace = std::make_unique<modulekit::KitWorkspace>(manager, name);
    workspace->Add(module);
    workspace->Bind();
    EXPECT_EQ(module.IsCompatible(), 1);
    EXPECT_TRUE(workspace->Prepare());
    return workspace;
  }
  // C3's samples of the recording's first `records` records, read afresh.
  std::vector<float> C3Samples(UINT records) {
    int montage = 0, channel = 0, withTime = 0;
    manager.UpdateSections(records);
    EXPECT_EQ(manager.ReadBlock(&montage, &channel, &withTime, 1, 0, records), 1);
    float* samples = nullptr;
    UINT count = 0;
    manager.GetChannelSamples(0, 0, 0, records, &samples, &count);
    EXPECT_EQ(count, records * modulekit::kSamplesRecord);
    return std::vector<float>(samples, samples + count);
  }
  std::vector<tagMAXMIN> PairsOf(CDedModuleCFM& module) {
    std::vector<tagMAXMIN> pairs;
    for (int s = 0; s < module.GetDataLength(); ++s) pairs.push_back(module.Pairs().Get(static_cast<UINT>(s)));
    return pairs;
  }
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units()) count += unit == "DedModuleCFM" || unit == "SigFileManager" ? 1 : 0;
    return count;
  }

  testsupport::TempFolder folder{"liveplot-cfm"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(CfmModuleTest, TheSettingsRecordIsStoredByteForByte) {
  CDedModuleCFM module;
  module.SetDefaults();
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  // The class record: a new class tag, schema 0, the class name.
  const std::string name = "CDedModuleCFM";
  std::vector<BYTE> expected = {0xFF, 0xFF, 0x00, 0x00, static_cast<BYTE>(name.size()), 0x00};
  expected.insert(expected.end(), name.begin(), name.end());
  const std::vector<BYTE> settings = {
      0x02, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x03, 'C',  'F',  'M',  0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // Y lower 0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x38, 0x40,  // Y upper 24
      0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,  // zoom step 20, colour
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,  // placement -1, -1
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,
      0x00, 0x00, 0x00, 0x00, 0x7E, 0x84, 0x2E, 0x41,  // Amax 999999
      0x00, 0x00, 0x00, 0x00, 0x7E, 0x84, 0x2E, 0xC1,  // Amin -999999
      0xE7, 0x03, 0x00, 0x00, 0xE7, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  ASSERT_EQ(settings.size(), 94u);
  expected.insert(expected.end(), settings.begin(), settings.end());
  EXPECT_EQ(stored, expected);
}

TEST_F(CfmModuleTest, ARecordOfAnyVersionLoadsEveryField) {
  CDedModuleCFM module;
  tagCFMANSWERS answers = C3Answers({25, 5, 3, 0});
  answers.nMontageIndex = 2;
  answers.nChannel = 3;
  answers.strMontageName = "Quer";
  answers.nWindowSize = 10;
  Configure(module, answers);
  module.SetAlarmStatus(1);
  module.SetPlacement(0.25, 0.5);
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  const size_t version = 6 + std::strlen("CDedModuleCFM");
  std::unique_ptr<CModule> loaded = LoadModuleRecord(modulekit::Patched(stored, version, 7));
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CDedModuleCFM)));
  auto& cfm = static_cast<CDedModuleCFM&>(*loaded);
  EXPECT_EQ(cfm.GetVersion(), 7);
  CString text;
  cfm.GetName(text);
  EXPECT_EQ(std::string(text), "CFM C3");
  int type = 0, montage = 0, channel = 0;
  cfm.GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(montage, 2);
  EXPECT_EQ(channel, 3);
  EXPECT_EQ(std::string(cfm.GetMontageName()), "Quer");
  EXPECT_EQ(std::string(cfm.GetChannelName()), "C3");
  EXPECT_EQ(cfm.GetWindowLength(), 10);
  EXPECT_EQ(cfm.GetColor(), RGB(0, 128, 0));
  double amax = 0, amin = 0, top = 0, height = 0;
  int t1 = 0, t2 = 0;
  cfm.GetAlarmSettings(&amax, &amin, &t1, &t2);
  EXPECT_EQ(amax, 25);
  EXPECT_EQ(amin, 5);
  EXPECT_EQ(t1, 3);
  EXPECT_EQ(t2, 0);
  EXPECT_EQ(cfm.GetAlarmStatus(), 1);
  cfm.GetPlacement(&top, &height);
  EXPECT_EQ(top, 0.25);
  EXPECT_EQ(height, 0.5);
  EXPECT_EQ(cfm.GetCalcState(), 0);
  // The next store writes version 2 again: the record as it was first stored.
  EXPECT_EQ(StoreModuleRecord(cfm), stored);
  EXPECT_EQ(cfm.GetVersion(), 2);
}

TEST_F(CfmModuleTest, ACopyTakesTheSettingsButNotThePlacementOrTheTrend) {
  modulekit::KitRecording recording(folder / "copy.sig", {{20, 0}}, SineOf({6}));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleCFM module;
  tagCFMANSWERS answers = C3Answers({80, 4, 2, 1});
  answers.nWindowSize = 10;
  Configure(module, answers);
  module.SetAlarmStatus(1);
  module.SetPlacement(0.5, 0.25);
  Follow(module)->PassToEnd(20);
  CDedModuleCFM copy;
  copy.CopySettings(module);
  double top = 0, height = 0;
  copy.GetPlacement(&top, &height);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(copy.IsCompatible(), 1);
  EXPECT_EQ(copy.GetCalcState(), 0);
  EXPECT_EQ(copy.GetDataLength(), 0);
  EXPECT_EQ(copy.GetWindow(), nullptr);
  module.SetPlacement(-1, -1);
  EXPECT_EQ(StoreModuleRecord(copy), StoreModuleRecord(module));
}

TEST_F(CfmModuleTest, AWindowLengthTheDialogCannotGiveEndsTheLoad) {
  CDedModuleCFM module;
  module.SetDefaults();
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  // After the class record: version, type code, name "CFM", montage index, its name, channel index, its
  // name, then the window length.
  const size_t window = 6 + std::strlen("CDedModuleCFM") + 4 + 4 + 4 + 4 + 1 + 4 + 1;
  struct Case {
    LONG seconds;
    int cause;
  } cases[] = {{0, CArchiveException::genericException},   {-5, CArchiveException::genericException},
               {7, CArchiveException::genericException},   {100000, CArchiveException::genericException},
               {5, 0}, {10, 0}, {30, 0}};
  for (const Case& c : cases) EXPECT_EQ(modulekit::LoadFailure(modulekit::Patched(stored, window, c.seconds)), c.cause) << c.seconds;
  EXPECT_EQ(modulekit::LoadFailure(std::vector<BYTE>(stored.begin(), stored.end() - 1)), CArchiveException::endOfFile);
}

TEST_F(CfmModuleTest, TheTextsDecodeTheDisplayScale) {
  CDedModuleCFM module;
  module.SetDefaults();
  CString text;
  // Without data.
  module.GetValueText(text, 0, 0);
  EXPECT_EQ(std::string(text), "0");
  double low = -1, high = -1;
  int zoom = -1;
  module.GetYRange(&low, &high, &zoom);
  EXPECT_EQ(low, 0);
  EXPECT_DOUBLE_EQ(high, std::pow(10.0, 2.4));
  EXPECT_EQ(zoom, 20);
  module.GetDescription(text);
  EXPECT_EQ(std::string(text),
            "Name: CFM\r\nTyp: CFM\r\nMontage: \r\nEEG Kanal \r\n\r\nFensterl\xE4nge: 5\r\n\r\n"
            "Alarm Grenzwert, maximale Amplitude: 999999\r\nAlarm Grenzwert, minimale Amplitude: -999999\r\n"
            "Alarm Grenzwert, T1: 999\r\nAlarm Grenzwert, T2: 999");

  // A recording of two sections 20 s apart, for data and a gap.
  modulekit::KitRecording recording(folder / "texts.sig", {{10, 20}, {10, 0}}, SineOf({10}));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  Configure(module, C3Answers({25, 5, 3, 0}));
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(20);
  ASSERT_EQ(module.GetDataLength(), 40);
  // A margin of 10 is kept as 10, one of 100 as 20; each is shown cut to six decimals, upper first.
  EXPECT_EQ(CfmToDisplay(10), 10.0);
  EXPECT_EQ(CfmToDisplay(100), 20.0);
  module.Pairs().Set(3, {20, 10});
  module.GetValueText(text, 3, 0);
  EXPECT_EQ(std::string(text), "100.000000/10.000000");
  module.Pairs().Set(4, {CfmToDisplay(38.4615389), 9.9999999});
  module.GetValueText(text, 4, 1);
  EXPECT_EQ(std::string(text), "38.461538/9.999999");
  module.GetValueText(text, 15, 0);
  EXPECT_EQ(std::string(text), "UNTERBRECHUNG");
  module.GetDescription(text);
  EXPECT_EQ(std::string(text),
            "Name: CFM C3\r\nTyp: CFM\r\nMontage: Rec\r\nEEG Kanal C3\r\n\r\nFensterl\xE4nge: 5\r\n\r\n"
            "Alarm Grenzwert, maximale Amplitude: 25\r\nAlarm Grenzwert, minimale Amplitude: 5\r\n"
            "Alarm Grenzwert, T1: 3\r\nAlarm Grenzwert, T2: 0");
  EXPECT_EQ(Reports(), 0);
  // A second beyond the data is a failed precondition.
  module.GetValueText(text, 40, 0);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(CfmModuleTest, TheMarginsOfEveryWindowFollowTheChannelInBlocksOfAnySize) {
  // 60 s of a sine whose amplitude changes from window to window in noise, a pause of 60 s, then 60 s of a
  // 10 Hz sine of amplitude 10.
  std::vector<float> amplitudes = PerWindow({3, 40, 12, 0, 25, 7, 60, 18, 2, 33, 9, 15});
  amplitudes.resize(120, 10);
  modulekit::KitRecording recording(folder / "margins.sig", {{60, 60}, {60, 0}}, SineOf(amplitudes, 4));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  std::vector<tagMAXMIN> once;
  for (UINT block : {120u, 1u, 7u, 60u}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block);
    CDedModuleCFM module;
    Configure(module, C3Answers());
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(block);
    ASSERT_EQ(module.GetDataLength(), 180);
    if (once.empty())
      once = PairsOf(module);
    else
      EXPECT_EQ(PairsOf(module), once);
  }

  const std::vector<float> c3 = C3Samples(120);
  // The reference of each window: 12 of each section.
  std::vector<tagMAXMIN> windows;
  for (LONG w = 0; w < 24; ++w) windows.push_back(cfmtest::ReferenceMargins(c3.data() + w * kCfmWindow, kCfmWindow, 256));
  for (UINT s = 0; s < 180; ++s) {
    if (s >= 60 && s < 120) {
      // The pause: the gap marker in the lower margin, the upper one untouched.
      EXPECT_EQ(once[s].dMin, kGapMarker) << s;
      EXPECT_EQ(once[s].dMax, 0) << s;
      continue;
    }
    // The window over the second; the second section's windows begin at its own first sample (record 60).
    const tagMAXMIN want = windows[s < 60 ? s / 5 : 12 + (s - 120) / 5];
    EXPECT_NEAR(cfmtest::Amplitude(once[s].dMax), cfmtest::Amplitude(want.dMax), 1e-4 * cfmtest::Amplitude(want.dMax)) << s;
    EXPECT_NEAR(cfmtest::Amplitude(once[s].dMin), cfmtest::Amplitude(want.dMin), 1e-4 * cfmtest::Amplitude(want.dMin)) << s;
  }
  // The 10 Hz sine of amplitude 10 swings by the gain of its bin: 2 x 10 x (1 + 64 x 1.5 / 104).
  const double swing = 2 * 10 * (1 + 64 * 1.5 / 104);
  EXPECT_NEAR(CfmFromDisplay(once[150].dMin), swing, swing * 0.01);
  EXPECT_GE(once[150].dMax, once[150].dMin);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CfmModuleTest, SecondsNotYetCoveredShowTheLatestMargins) {
  // One section of 60 s, of which 23 are there when the trend starts.
  const std::vector<float> amplitudes = PerWindow({5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60});
  modulekit::KitRecording recording(folder / "growing.sig", {{60, 0}}, SineOf(amplitudes), 23);
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleCFM module;
  Configure(module, C3Answers());
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(7);
  // Windows 0 to 3 are complete; the seconds after them show window 3's margins.
  const int seconds = module.GetDataLength();
  ASSERT_GT(seconds, 20);
  for (int s = 20; s < seconds; ++s) EXPECT_EQ(module.Pairs().Get(s), module.Pairs().Get(19)) << s;
  EXPECT_NE(module.Pairs().Get(19), module.Pairs().Get(14));
  ASSERT_TRUE(recording.Grow(manager, 37));
  ASSERT_TRUE(workspace->Prepare());
  workspace->PassToEnd(7);
  ASSERT_EQ(module.GetDataLength(), 60);
  // The same margins as the recording laid at once.
  CDedModuleCFM whole;
  Configure(whole, C3Answers());
  Follow(whole)->PassToEnd(60);
  EXPECT_EQ(PairsOf(module), PairsOf(whole));
  EXPECT_NE(module.Pairs().Get(20), module.Pairs().Get(19));
  modulekit::ExpectIdleBlockKeepsValues(*workspace, module);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CfmModuleTest, AlarmsStartOnceARunOfNewMarginsExceedsItsTime) {
  // Windows of 5 s; the 10 Hz sine's margins are about 3.85 times its amplitude.
  using modulekit::SectionSpec;
  struct Case {
    const char* name;
    std::vector<float> windows;  // the amplitude of each window of 5 s
    std::vector<SectionSpec> sections;
    tagALARMLIMITS limits;
    int status;
    LONG atStart;               // records present when the trend starts (-1: all)
    std::vector<UINT> seconds;  // the seconds of the alarms reported, in order
  };
  const std::vector<SectionSpec> hundred = {{100, 0}};
  const std::vector<float> loud = {2, 2, 2, 2, 2, 2, 2, 2, 20, 20, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  const Case cases[] = {
      // 25 is compared with 13.98 on the display scale; the loud margins (about 77, kept as 18.9) exceed it.
      {"the upper limit on the display scale, T1 0", loud, hundred, {25, -999999, 0, 999}, 2, 30, {40}},
      {"T1 3: the fourth second in a row", loud, hundred, {25, -999999, 3, 999}, 2, 30, {43}},
      {"a negative T1 never runs out", loud, hundred, {25, -999999, -1, 999}, 2, 30, {}},
      // 5 stays 5: quiet margins of about 5.8 are not below it, those of 4.6 are.
      {"a lower limit of 5 is 5", {1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.2, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5},
       hundred, {999999, 5, 999, 0}, 2, 30, {40}},
      // A low run is reported again only after the margins came back.
      {"again only after coming back", {5, 5, 5, 5, 5, 5, 5, 5, 1, 1, 5, 1, 1, 1, 5, 5, 5, 5, 5, 5}, hundred,
       {999999, 5, 999, 0}, 2, 30, {40, 55}},
      // A gap second ends a low alarm: the second section's low margins start a new one.
      {"a gap ends a low alarm", std::vector<float>(20, 1), {{50, 20}, {50, 0}}, {999999, 5, 999, 0}, 2, 30, {35, 70}},
      {"the default limits never alarm", loud, hundred, tagALARMLIMITS(), 2, 30, {}},
      {"alarm status 1 reports nothing", loud, hundred, {25, -999999, 0, 999}, 1, 30, {}},
      // A stored recording opened for review: all of it is there at the first block.
      {"a recording opened whole", loud, hundred, {25, -999999, 0, 999}, 2, -1, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modulekit::KitRecording recording(folder / ("alarms" + std::to_string(n++) + ".sig"), c.sections,
                                      SineOf(PerWindow(c.windows)), c.atStart);
    ASSERT_TRUE(recording.IsWritten());
    ASSERT_TRUE(recording.Open(manager));
    modulekit::AlarmRecorder alarms;
    CDedModuleCFM module;
    Configure(module, C3Answers(c.limits));
    module.SetAlarmStatus(c.status);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module, "Intensiv");
    workspace->PassToEnd(10);
    if (recording.GetRecords() < recording.GetTotalRecords()) {
      ASSERT_TRUE(recording.Grow(manager, recording.GetTotalRecords() - recording.GetRecords()));
      ASSERT_TRUE(workspace->Prepare());
      workspace->PassToEnd(10);
    }
    ASSERT_EQ(alarms.reports.size(), c.seconds.size());
    for (size_t i = 0; i < c.seconds.size(); ++i) {
      // The decoded margin that began the run, and the recording's time of day of the second it is
      // reported at. The upper limit is the one set in every case that alarms high.
      const bool upper = c.limits.dAmax < 999999;
      const UINT run = c.seconds[i] - static_cast<UINT>(upper ? c.limits.nT1 : c.limits.nT2);
      const tagMAXMIN pair = module.Pairs().Get(run);
      const double value = CfmFromDisplay(upper ? pair.dMax : pair.dMin);
      EXPECT_EQ(std::string(alarms.reports[i].text),
                std::string(FormatAlarmText("CFM C3", value, nativerecording::Start(), c.seconds[i], c.limits)))
          << i;
      EXPECT_EQ(std::string(alarms.reports[i].workspace), "Intensiv");
    }
    // A second check without a new pass checks nothing.
    module.CheckAlarm();
    EXPECT_EQ(alarms.reports.size(), c.seconds.size());
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CfmModuleTest, TheChannelIsFoundByItsLabelAsAnEegChannel) {
  // Fp1 is EEG; C3 of the recording montage is an ECG channel, and an EEG channel of that label lies in
  // the second display montage only; "Ref" is an ECG channel of a display montage.
  nativerecording::SignalSpec signal;
  signal.channels = {{"Fp1", 1, 256}, {"C3", 8, 256}};
  signal.montages = {{"Quer", {{"Fp1-C3", "Fp1-C3"}, {"Ref", "C3"}}}, {"Mono", {{"Cz", "Fp1"}, {"C3", "Fp1"}}}};
  const std::string path = folder / "binding.sig";
  ASSERT_TRUE(nativerecording::MakeRecording(path, 4, {nativerecording::StartGroup()}, {{0, 0, 0, ""}}, signal));
  ASSERT_EQ(manager.Open(FALSE, path.c_str(), FALSE), 1);
  struct Case {
    const char* label;
    int compatible, montage, channel;
    const char* montageName;
  } cases[] = {{"Fp1", 1, 0, 0, "Rec"}, {"C3", 1, 2, 1, "Mono"}, {"Ref", 0, 5, 7, "Alt"}, {"c3", 0, 5, 7, "Alt"},
               {"Cz", 1, 2, 0, "Mono"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CDedModuleCFM module;
    tagCFMANSWERS answers = C3Answers();
    // Whatever montage was stored.
    answers.nMontageIndex = 5;
    answers.nChannel = 7;
    answers.strMontageName = "Alt";
    answers.strChannelName = c.label;
    Configure(module, answers);
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    EXPECT_EQ(module.IsCompatible(), c.compatible);
    int type = 0, montage = 0, channel = 0;
    module.GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(montage, c.montage);
    EXPECT_EQ(channel, c.channel);
    EXPECT_EQ(std::string(module.GetMontageName()), c.montageName);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CfmModuleTest, TheDialogRecomputesOnlyWhatChangesTheMargins) {
  modulekit::KitRecording recording(folder / "dialog.sig", {{30, 0}}, SineOf({4, 9}));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleCFM module;
  Configure(module, C3Answers());
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(30);
  const std::vector<tagMAXMIN> computed = PairsOf(module);
  ASSERT_EQ(computed.size(), 30u);

  modulekit::DialogScript<CModDlgCFM> dialog;
  // The dialog gets the graph's position and the settings.
  dialog.result = IDCANCEL;
  EXPECT_EQ(module.EditSettings(3, 0), 1);
  ASSERT_EQ(dialog.received.size(), 1u);
  const tagCFMARGS& args = dialog.received[0];
  EXPECT_EQ(args.pParent, nullptr);
  EXPECT_EQ(args.nGraphIndex, 3);
  EXPECT_EQ(args.pManager, &manager);
  EXPECT_EQ(std::string(args.strName), "CFM C3");
  EXPECT_EQ(args.nWindowLength, 5);
  EXPECT_EQ(args.crColor, RGB(0, 128, 0));
  EXPECT_EQ(module.GetCalcState(), 1);

  struct Case {
    const char* name;
    void (*change)(tagCFMANSWERS&);
    bool recomputed;
  } cases[] = {
      {"the colour", [](tagCFMANSWERS& a) { a.crColor = RGB(200, 0, 0); }, false},
      {"the limits", [](tagCFMANSWERS& a) { a.limits = {50, 3, 2, 2}; }, false},
      {"the name", [](tagCFMANSWERS& a) { a.strGraphName = "Monitor"; }, false},
      {"the window length", [](tagCFMANSWERS& a) { a.nWindowSize = 10; }, true},
      {"the channel", [](tagCFMANSWERS& a) { a.nChannel = 1; }, true},
      {"the montage", [](tagCFMANSWERS& a) { a.nMontageIndex = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleCFM edited;
    Configure(edited, C3Answers());
    std::unique_ptr<modulekit::KitWorkspace> following = Follow(edited);
    following->Pass(20);
    dialog.result = IDOK;
    dialog.answers = C3Answers();
    c.change(dialog.answers);
    EXPECT_EQ(edited.EditSettings(0, 0), 0);
    EXPECT_EQ(edited.IsCompatible(), 1);
    EXPECT_EQ(edited.IsInitialized(), 0);
    if (c.recomputed) {
      EXPECT_EQ(edited.GetCalcState(), 0);
      EXPECT_EQ(edited.Pairs().GetCapacity(), 0u);
    } else {
      // The trend goes on from where it stood, to the margins of a trend never edited.
      EXPECT_EQ(edited.GetCalcState(), 1);
      EXPECT_EQ(edited.GetProcessedEnd(), 20u);
      following->PassToEnd(10);
      EXPECT_EQ(PairsOf(edited), computed);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CfmModuleTest, TheGraphWindowIsTheMonitorsOwn) {
  modulekit::KitRecording recording(folder / "window.sig", {{40, 0}}, SineOf({4, 9, 14}));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleCFM module;
  Configure(module, C3Answers());
  EXPECT_EQ(module.GetGraphType(), 7);
  EXPECT_EQ(module.GetDisplayStyle(), 2);
  // Without a window: the kit's checks; colour and fonts are kept for the window to come.
  modulekit::ExpectWindowlessAnswers(module);
  module.SetColor(RGB(0, 0, 160));
  module.SetTimeScale(1.0f);
  module.SetLargeFont(1);
  EXPECT_EQ(module.IsLargeFont(), 1);
  EXPECT_EQ(module.GetValueTextWidth(), 0);
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(20);

  platform::ui::SetScreen(1920, 1080, 96);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 300), nullptr, 0));
  module.SetAlarmStatus(2);
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 1), 0);
  CLPCFMWnd* window = module.GetWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(::IsWindow(window->m_hWnd));
  EXPECT_EQ(std::string(window->GetTitle()), "CFM C3");
  EXPECT_EQ(std::string(window->GetAxisLabel()), " ");
  EXPECT_EQ(window->GetDlgCtrlID(), 10);
  EXPECT_EQ(window->GetStyle(), 31u);
  EXPECT_TRUE(window->IsHScrollOn());
  EXPECT_FALSE(window->IsAutoModeOn());
  double low = -1, high = -1, step = -1;
  window->GetYRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 24);
  EXPECT_EQ(window->GetPlotColor(), RGB(0, 0, 160));
  EXPECT_EQ(window->IsLargeFont(), 1);
  // The alarm state is hidden when asked.
  EXPECT_EQ(window->GetAlarmStatus(), 0);
  module.GetXDataRange(&low, &high, &step);
  EXPECT_EQ(high, module.GetDataLength() - 1.0);
  EXPECT_GT(module.GetValueTextWidth(), 0);
  // The window reads the module's margins.
  double lower = 0, upper = 0;
  EXPECT_TRUE(window->EvalEv2(12, lower, upper));
  EXPECT_EQ(upper, std::max(module.Pairs().Get(12).dMax, module.Pairs().Get(12).dMin));

  // A later layout only hands the window its data range, the array and the start time again.
  ASSERT_TRUE(recording.Open(manager));
  workspace->PassToEnd(20);
  window->SetStartTime(CSDateTime());
  window->SetYRange(2, 3);
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0), 0);
  EXPECT_EQ(module.GetWindow(), window);
  window->GetXDataRange(low, high, step);
  EXPECT_EQ(high, module.GetDataLength() - 1.0);
  EXPECT_TRUE(window->GetStartTime() == manager.GetStartTime());
  window->GetYRange(low, high);
  EXPECT_EQ(high, 3);
  module.SetAlarmStatus(1);
  EXPECT_EQ(window->GetAlarmStatus(), 1);
  module.DestroyGraphWindow();
  EXPECT_EQ(module.GetWindow(), nullptr);
  modulekit::ExpectWindowlessAnswers(module);
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
  EXPECT_EQ(Reports(), 0);
}
