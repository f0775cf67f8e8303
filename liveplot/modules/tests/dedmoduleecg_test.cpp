// The heart-rate module over recordings written through the signal-file layer, with the beat-detector
// stand-in: the parameter block it configures the component with, its settings record, texts, settings
// dialog, binding, its trend over sections and a growing recording, its alarms, its graph windows, and the
// stand-in's own detector over a synthetic ECG.
#include "liveplot/modules/dedmoduleecg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "beatstandin.h"
#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "modulekit.h"
#include "platform/base/archive.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"

namespace {

constexpr UINT kEkg = modulekit::kEkgChannel;

// Beats every `interval` samples from `first` up to `end`.
std::vector<uint32_t> Every(uint32_t interval, uint32_t first, uint32_t end) {
  // The range is half open and `interval` must not be 0, or the loop would never advance.
  // Every(256, 0, 20 * 256) gives 20 beats, the last at sample 19 * 256; `first` at or beyond
  // `end` gives none. At the 256 samples a second used here, an interval of 256 is 60 beats a
  // minute.
  std::vector<uint32_t> beats;
  for (uint32_t s = first; s < end; s += interval) beats.push_back(s);
  return beats;
}

// What the settings dialog answers: the EKG channel of the recording montage, windows of `window` s every
// `step` s, a line graph.
tagECGANSWERS EkgAnswers(int window = 60, int step = 60, const tagALARMLIMITS& limits = tagALARMLIMITS()) {
  // The bar and the line scale get different ranges on purpose of comparison: 40 to 160 against 30
  // to 180, so a test that reads a range back can tell which of the two was taken. Tests change
  // single fields of the returned copy before they pass it to Configure.
  tagECGANSWERS a;
  a.strGraphName = "Puls";
  a.nMontageIndex = 0;
  a.nChannel = static_cast<int>(kEkg);
  a.strMontageName = "Rec";
  a.strChannelName = "EKG";
  a.nAveragingMode = 0;
  a.nWindowLength = window;
  a.nRefreshRate = step;
  a.nDisplayType = 1;
  a.dBarYMin = 40;
  a.dBarYMax = 160;
  a.nBarYIncrement = 10;
  a.dLineYMin = 30;
  a.dLineYMax = 180;
  a.nLineYIncrement = 25;
  a.nDecimals = 1;
  a.crColor = RGB(200, 0, 0);
  a.limits = limits;
  return a;
}

}  // namespace

class EcgModuleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(standIn.IsReady()); }
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // Runs the module through its dialog as a new graph (index -1), with the scripted answers
  // accepted. SetDefaults comes first, so a second call on the same module starts afresh. Whatever
  // a test sets through the module's setters has to follow this call. The ASSERT leaves just this
  // helper on failure; the calling test goes on.
  static void Configure(CDedModuleECG& module, const tagECGANSWERS& answers) {
    modulekit::DialogScript<CModDlgECG> dialog;
    dialog.answers = answers;
    module.SetDefaults();
    ASSERT_EQ(module.EditSettings(-1, 0), 0);
  }
  // Binds the module to the recording open in the manager and prepares it; pass `prepared` as
  // false where preparation has to fail. The caller owns the workspace: a discarded result is
  // destroyed at the end of that statement, so Follow(m)->PassToEnd(n) runs the trend and drops
  // the workspace, while the module keeps its values. Keep the pointer to pass further blocks.
  std::unique_ptr<modulekit::KitWorkspace> Follow(CDedModuleECG& module, bool prepared = true) {
    auto workspace = std::make_unique<modulekit::KitWorkspace>(manager, "Schlaflabor");
    workspace->Add(module);
    workspace->Bind();
    EXPECT_EQ(module.IsCompatible(), 1);
    EXPECT_EQ(workspace->Prepare(), prepared);
    return workspace;
  }
  // Copies the trend out, one value for each second including gap and no-value markers, so that it
  // can be compared with another module's trend or kept while the module goes on.
  std::vector<double> ValuesOf(CDedModuleECG& module) {
    std::vector<double> values;
    for (int s = 0; s < module.GetDataLength(); ++s) values.push_back(module.Values().Get(static_cast<UINT>(s)));
    return values;
  }
  // Counts the assertions reported by the module and by the signal-file manager, leaving out those
  // of other units. Most tests end by expecting 0; reading an index past the trend is the one case
  // here that expects a report.
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units()) count += unit == "DedModuleECG" || unit == "SigFileManager" ? 1 : 0;
    return count;
  }

  testsupport::TempFolder folder{"liveplot-ecg"};
  wbtest::AssertCounter asserts;
  modulekit::BeatStandIn standIn;
  CSigFileManager manager;
};

TEST_F(EcgModuleTest, TheComponentIsConfiguredByteForByte) {
  modulekit::KitRecording recording(folder / "parameters.sig", {{10, 0}}, modulekit::SyntheticEcg(0));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  // The same block is built with the T-wave switch off and on. Of the expected bytes, those at
  // offset 1036 are the ones that depend on it.
  for (int largeT : {0, 1}) {
    SCOPED_TRACE(largeT);
    CDedModuleECG module;
    tagECGANSWERS answers = EkgAnswers();
    answers.bLargeTWave = largeT;
    Configure(module, answers);
    Follow(module);
    EXPECT_EQ(module.IsInitialized(), 1);
    const std::vector<BYTE> block = standIn.LastParameters();
    ASSERT_EQ(block.size(), 1576u);
    // Starts from zeros, so every byte not put below is expected to be zero as well: a value
    // written at a wrong offset fails twice, once where it is missing and once where it landed.
    std::vector<BYTE> expected(1576, 0);
    // Overwrites bytes in place without a bounds check; an offset plus its length has to stay
    // within 1576. The last one used ends at 1068.
    auto put = [&expected](size_t at, std::vector<BYTE> bytes) {
      std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
    };
    put(0, {0x01, 0, 0, 0});
    for (size_t at : {4, 516, 1028, 1032}) put(at, {0x00, 0x01, 0, 0});
    put(1036, largeT ? std::vector<BYTE>{0x00, 0x00, 0x88, 0x41} : std::vector<BYTE>{0x00, 0x00, 0x40, 0x41});
    put(1040, {0xC3, 0xF5, 0x28, 0x3F});
    put(1044, {0xCD, 0xCC, 0xCC, 0x3D});
    for (size_t at : {1048, 1052, 1056, 1060}) put(at, {0x01, 0, 0, 0});
    put(1064, {0x00, 0x00, 0x80, 0x3F});
    EXPECT_EQ(block, expected);
  }
  // The unit factors, and the units the component cannot take.
  const struct {
    int unit;
    std::vector<BYTE> bytes;
  } units[] = {{1, {0x00, 0x00, 0x80, 0x3F}}, {2, {0x00, 0x00, 0x7A, 0x44}}, {3, {0x00, 0x24, 0x74, 0x49}},
               {0, {0, 0, 0, 0}}, {4, {0, 0, 0, 0}}};
  // The factors are compared as bytes, which is stricter than comparing floats: a negative zero
  // would not pass for the zero expected of units 0 and 4.
  for (const auto& u : units) {
    const float factor = beatblock::UnitFactor(u.unit);
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &factor, 4);
    EXPECT_EQ(bytes, u.bytes) << u.unit;
  }
  EXPECT_EQ(Reports(), 0);
}

// Each way of not getting the component must end in the same state: the module is still compatible
// with the recording, since Follow expects that too, but preparation fails and it stays
// uninitialised.
TEST_F(EcgModuleTest, AComponentThatCannotBeHadLeavesTheModuleUninitialised) {
  modulekit::KitRecording recording(folder / "refusals.sig", {{10, 0}}, modulekit::SyntheticEcg(0));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  struct Case {
    const char* name;
    int create, parameters;
    bool unregistered;
  } cases[] = {{"creation fails", 1, 0, false}, {"the parameters are refused", 0, 1, false},
               {"not installed", 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standIn.Fail(c.create, c.parameters, -1);
    if (c.unregistered) standIn.Unregister();
    CDedModuleECG module;
    Configure(module, EkgAnswers());
    Follow(module, false);
    EXPECT_EQ(module.IsInitialized(), 0);
  }
  standIn.Fail(0, 0, -1);
  // A component that is missing or refuses is an expected condition and must not raise an
  // assertion.
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, TheSettingsRecordRoundTripsEveryField) {
  CDedModuleECG module;
  // The limits, and the detector values below, are binary fractions such as 150.5 and 0.25, so
  // they survive float and double storage exactly and can be compared with EXPECT_EQ.
  Configure(module, EkgAnswers(45, 15, {150.5, 40.25, 3, 4}));
  // The setters come after Configure because accepting the dialog sets the detector itself. Each
  // value differs from what the dialog or the defaults would leave, so a field lost on loading
  // shows.
  module.SetDetector(17.0f, 0.5f, 0.25f, 3, 7);
  module.SetLargeTWave(1);
  module.SetExcludeNoisyRR(1);
  module.SetDecimals(3);
  module.SetAlarmStatus(1);
  module.SetPlacement(0.25, 0.5);
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  // Offset of the first settings value: 6 bytes plus the 13 letters of the class name, which is
  // 19. The offsets patched below are counted from here.
  const size_t settings = 6 + std::strlen("CDedModuleECG");
  // The marker, the version and the type code first; 37 fields of which 7 doubles, 3 floats, 3 texts.
  EXPECT_EQ(modulekit::Patched(stored, settings, 5), stored);
  // Patching in the value that is already there must change nothing. That pins the layout: 5 at
  // offset 0, version 2 at offset 4, type code 2 at offset 8.
  EXPECT_EQ(modulekit::Patched(stored, settings + 4, 2), stored);
  EXPECT_EQ(modulekit::Patched(stored, settings + 8, 2), stored);
  // Each text is a length byte plus its characters. The settings take 92 + 12 + 64 + 5 + 4 + 4 =
  // 181 bytes, so the whole record is 19 + 181 = 200 bytes. A field added to the record changes
  // this sum and the offsets further down.
  EXPECT_EQ(stored.size(), settings + 4 * 23 + 4 * 3 + 8 * 8 + (1 + 4) + (1 + 3) + (1 + 3));
  std::unique_ptr<CModule> loaded = LoadModuleRecord(stored);
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CDedModuleECG)));
  auto& ecg = static_cast<CDedModuleECG&>(*loaded);
  // Storing the loaded module again covers the fields that are not read back one by one below.
  EXPECT_EQ(StoreModuleRecord(ecg), stored);
  float a = 0, b = 0, c = 0;
  int mode = 0, detectorSwitch = 0;
  ecg.GetDetector(&a, &b, &c, &mode, &detectorSwitch);
  EXPECT_EQ(a, 17.0f);
  EXPECT_EQ(b, 0.5f);
  EXPECT_EQ(c, 0.25f);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(detectorSwitch, 7);
  double amax = 0, amin = 0, top = 0, height = 0;
  int t1 = 0, t2 = 0;
  ecg.GetAlarmSettings(&amax, &amin, &t1, &t2);
  EXPECT_EQ(amax, 150.5);
  EXPECT_EQ(amin, 40.25);
  EXPECT_EQ(t1, 3);
  EXPECT_EQ(t2, 4);
  ecg.GetPlacement(&top, &height);
  EXPECT_EQ(top, 0.25);
  EXPECT_EQ(height, 0.5);
  EXPECT_EQ(ecg.GetDecimals(), 3);
  EXPECT_EQ(ecg.GetAlarmStatus(), 1);
  // Values are not part of the record, so a loaded module has nothing calculated yet.
  EXPECT_EQ(ecg.GetCalcState(), 0);

  // Version 1: no alarm fields; the alarm defaults.
  std::vector<BYTE> older = modulekit::Patched(stored, settings + 4, 1);
  // Cuts the last 32 bytes, two doubles and four integers, leaving 168 of the 200. The loader must
  // not read past that end when the version says 1.
  older.resize(stored.size() - (8 + 8 + 4 * 4));
  std::unique_ptr<CModule> v1 = LoadModuleRecord(older);
  ASSERT_NE(v1, nullptr);
  auto& first = static_cast<CDedModuleECG&>(*v1);
  first.GetAlarmSettings(&amax, &amin, &t1, &t2);
  EXPECT_EQ(amax, 999999.0);
  EXPECT_EQ(amin, -999999.0);
  EXPECT_EQ(t1, 999);
  EXPECT_EQ(t2, 999);
  EXPECT_EQ(first.GetAlarmStatus(), 2);
  // Starts at 1 so that the 0 expected below must have been written by the call.
  int flash = 1;
  first.GetDigitalFlash(&flash);
  EXPECT_EQ(flash, 0);
  EXPECT_EQ(first.GetVersion(), 1);

  // Without marker and version: the first value is the type code, the record ends with the bar/line flag.
  for (LONG type : {0, 1, 2}) {
    // Builds the unmarked layout from the stored one: the 19-byte header, a type code, then the
    // settings without their first 12 bytes and their last 48. That makes 19 + 4 + 121 = 144
    // bytes.
    std::vector<BYTE> oldest(stored.begin(), stored.begin() + static_cast<long>(settings));
    const std::vector<BYTE> type4 = {static_cast<BYTE>(type), 0, 0, 0};
    oldest.insert(oldest.end(), type4.begin(), type4.end());
    oldest.insert(oldest.end(), stored.begin() + static_cast<long>(settings) + 12,
                  stored.end() - (8 * 2 + 8 * 2 + 4 * 4));
    std::unique_ptr<CModule> none = LoadModuleRecord(oldest);
    ASSERT_NE(none, nullptr) << type;
    auto& unmarked = static_cast<CDedModuleECG&>(*none);
    int t = 0, m = 0, ch = 0;
    unmarked.GetTypeAndSource(&t, &m, &ch);
    // Whichever of the codes 0, 1 and 2 was stored, the module reports type 2 after loading.
    EXPECT_EQ(t, 2);
    // The stored record held 3 decimals and the placement 0.25 and 0.5. Getting 2 and zeros here
    // shows that the defaults were used and nothing was read from the shortened end.
    EXPECT_EQ(unmarked.GetDecimals(), 2);
    unmarked.GetPlacement(&top, &height);
    EXPECT_EQ(top, 0.0);
    EXPECT_EQ(height, 0.0);
    EXPECT_EQ(unmarked.GetVersion(), 0);
    EXPECT_EQ(unmarked.GetAlarmStatus(), 2);
  }
  // Refused: another first value, a window length or step the calculation cannot work with, a cut record.
  EXPECT_NE(modulekit::LoadFailure(modulekit::Patched(stored, settings, 3)), 0);
  // The first value is either the marker 5 or one of the old type codes 0 to 2. Values on both
  // sides of the old codes, 3 and -1, are refused.
  EXPECT_NE(modulekit::LoadFailure(modulekit::Patched(stored, settings, -1)), 0);
  // Walks over the marker, version and type, then the three texts with an integer after each: 19 +
  // 12 + 9 + 8 + 8 = 56. The window length lies at 56 and the step at 60.
  const size_t window = settings + 12 + (1 + 4) + 4 + (1 + 3) + 4 + (1 + 3) + 4;
  EXPECT_NE(modulekit::LoadFailure(modulekit::Patched(stored, window, 0)), 0);
  EXPECT_NE(modulekit::LoadFailure(modulekit::Patched(stored, window + 4, 86401)), 0);
  // The upper bound of the step is inclusive: 86400 loads, 86401 does not.
  EXPECT_EQ(modulekit::LoadFailure(modulekit::Patched(stored, window + 4, 86400)), 0);
  // One missing byte is enough for a refusal; the record must not load with its last field half
  // read.
  EXPECT_NE(modulekit::LoadFailure(std::vector<BYTE>(stored.begin(), stored.end() - 1)), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, TheTextsFollowTheSettings) {
  CDedModuleECG module;
  tagECGANSWERS answers = EkgAnswers(45, 15, {150, 40, 3, 0});
  answers.nDisplayType = 0;
  Configure(module, answers);
  CString text;
  module.GetDescription(text);
  // The expected text is in single-byte characters. Some literals are split after \xDF because a
  // hex escape takes in every hex digit that follows, and the next letter is an e. \xE4 is
  // followed by n and needs no split.
  EXPECT_EQ(std::string(text),
            "Name: Puls\r\nTyp: Herzrate\r\nMontage: Rec\r\nECG Kanal:  EKG\r\n\r\n"
            "Berechnung:Zeitfenster-basierend\r\nFensterl\xE4nge: 45 Sekunden\r\nSchrittl\xE4nge:15 Sekunden\r\n\r\n"
            "Diagrammtyp: Balkendiagramm\r\nY-Skala: Min: 40               Max: 160\r\nZuwachs (%) 10%\r\n\r\n"
            "Gro\xDF" "e T-Welle eliminieren Nein\r\nAnormale RR Intervalle ausschlie\xDF" "en:  Nein\r\n\r\n"
            "Alarm Grenzwert, maximale Amplitude: 150\r\nAlarm Grenzwert, minimale Amplitude: 40\r\n"
            "Alarm Grenzwert, T1: 3\r\nAlarm Grenzwert, T2: 0");
  // The same module is configured again with the other choices. Epoch averaging drops the two
  // window lines, and the digital display replaces the scale lines with decimals and flash.
  answers.nAveragingMode = 1;
  answers.nDisplayType = 2;
  answers.nDecimals = 3;
  answers.bFlashEnabled = 1;
  answers.bLargeTWave = 1;
  answers.bExcludeNoisyRR = 1;
  Configure(module, answers);
  EXPECT_EQ(module.GetGraphType(), 3);
  module.GetDescription(text);
  EXPECT_EQ(std::string(text),
            "Name: Puls\r\nTyp: Herzrate\r\nMontage: Rec\r\nECG Kanal:  EKG\r\n\r\nBerechnung:Epochen-basierend\r\n\r\n"
            "Diagrammtyp: Digitale Anzeige\r\nAnzahl Dezimalstellen: 3\r\nDigital Flash Aktiviert: Ja\r\n\r\n"
            "Gro\xDF" "e T-Welle eliminieren Ja\r\nAnormale RR Intervalle ausschlie\xDF" "en:  Ja\r\n\r\n"
            "Alarm Grenzwert, maximale Amplitude: 150\r\nAlarm Grenzwert, minimale Amplitude: 40\r\n"
            "Alarm Grenzwert, T1: 3\r\nAlarm Grenzwert, T2: 0");

  // Value texts: six decimals cut, the markers by name.
  modulekit::KitRecording recording(folder / "texts.sig", {{10, 0}}, modulekit::SyntheticEcg(0));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleECG values;
  Configure(values, EkgAnswers(5, 5));
  // The trend has ten values in two windows of 5 s: seconds 0 to 4 wait for the first window to
  // fill, and seconds 5 to 9 show its result.
  Follow(values)->PassToEnd(10);
  ASSERT_EQ(values.GetDataLength(), 10);
  // No beats: no value for the first window, then 0.
  EXPECT_EQ(modulekit::ValueTexts(values)[0], "Keine");
  EXPECT_EQ(modulekit::ValueTexts(values)[5], "0.000000");
  // The values are written straight into the trend to reach texts that these beats would not give.
  // Both numbers tell cutting from rounding: rounded, they would read 72.345679 and 60.000000.
  values.Values().Set(1, 72.3456789);
  values.Values().Set(2, kGapMarker);
  values.Values().Set(3, 59.9999999);
  const std::vector<std::string> texts = modulekit::ValueTexts(values);
  EXPECT_EQ(texts[1], "72.345678");
  EXPECT_EQ(texts[2], "UNTERBRECHUNG");
  EXPECT_EQ(texts[3], "59.999999");
  EXPECT_EQ(Reports(), 0);
  // The valid seconds are 0 to 9, so 10 is the first index outside. It must be reported once; the
  // check just before shows that the count was still 0.
  values.GetValueText(text, 10, 0);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(EcgModuleTest, TheDialogSetsTheDetectorAndRecomputesOnlyWhatChangesTheRates) {
  modulekit::KitRecording recording(folder / "dialog.sig", {{40, 0}}, modulekit::SyntheticEcg(0));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  // Beats fill the first 20 of the 40 s, so the rates change within the trend and a wrongly
  // continued calculation would differ from the full one.
  standIn.Script(Every(256, 0, 20 * 256));
  CDedModuleECG module;
  Configure(module, EkgAnswers(10, 10));
  modulekit::DialogScript<CModDlgECG> dialog;
  // A cancelled dialog returns 1 but is still recorded, which lets the test read what the module
  // handed to it.
  dialog.result = IDCANCEL;
  EXPECT_EQ(module.EditSettings(4, 0), 1);
  ASSERT_EQ(dialog.received.size(), 1u);
  const tagECGARGS& args = dialog.received[0];
  EXPECT_EQ(args.pParent, nullptr);
  EXPECT_EQ(args.nGraphIndex, 4);
  EXPECT_EQ(std::string(args.strName), "Puls");
  EXPECT_EQ(args.nChannelIndex, 2);
  EXPECT_EQ(args.nWindowLength, 10);
  EXPECT_EQ(args.nStep, 10);
  EXPECT_EQ(args.nDisplayType, 1);
  EXPECT_EQ(args.scales, (tagDLGYSCALES{40, 160, 10, 30, 180, 25}));
  EXPECT_EQ(args.crColor, RGB(200, 0, 0));
  // A new graph's dialog starts from the defaults: blue.
  CDedModuleECG fresh;
  fresh.SetDefaults();
  // Cancelled too, as the script's result is still IDCANCEL.
  EXPECT_EQ(fresh.EditSettings(-1, 0), 1);
  ASSERT_EQ(dialog.received.size(), 2u);
  EXPECT_EQ(dialog.received[1].crColor, RGB(0, 0, 255));
  EXPECT_EQ(dialog.received[1].nDisplayType, -1);

  // Each case changes one answer against those the module was configured with. The lambdas capture
  // nothing, so they convert to the plain function pointer.
  struct Case {
    const char* name;
    void (*change)(tagECGANSWERS&);
    bool recomputed;
  } cases[] = {
      {"the colour", [](tagECGANSWERS& a) { a.crColor = RGB(0, 0, 200); }, false},
      {"the display", [](tagECGANSWERS& a) { a.nDisplayType = 2; }, false},
      {"the alarm limits", [](tagECGANSWERS& a) { a.limits = {100, 50, 1, 1}; }, false},
      {"the step", [](tagECGANSWERS& a) { a.nRefreshRate = 5; }, true},
      {"the large T-wave elimination", [](tagECGANSWERS& a) { a.bLargeTWave = 1; }, true},
      {"the exclusion", [](tagECGANSWERS& a) { a.bExcludeNoisyRR = 1; }, true},
  };
  // The reference for the cases that keep their values: the same settings, passed over the whole
  // recording without an edit in between.
  CDedModuleECG plain;
  Configure(plain, EkgAnswers(10, 10));
  Follow(plain)->PassToEnd(40);
  const std::vector<double> computed = ValuesOf(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleECG edited;
    Configure(edited, EkgAnswers(10, 10));
    std::unique_ptr<modulekit::KitWorkspace> following = Follow(edited);
    // The edit comes halfway, with 20 of 40 s calculated, so there are values to keep or to throw
    // away.
    following->Pass(20);
    dialog.result = IDOK;
    dialog.answers = EkgAnswers(10, 10);
    c.change(dialog.answers);
    EXPECT_EQ(edited.EditSettings(0, 0), 0);
    float a = 0, b = 0, cc = 0;
    int mode = -1, detectorSwitch = 0;
    edited.GetDetector(&a, &b, &cc, &mode, &detectorSwitch);
    // Accepting the dialog sets all five detector values; the first follows the large T-wave
    // answer, 17 or 12, and the others are the same in every case.
    EXPECT_EQ(a, dialog.answers.bLargeTWave ? 17.0f : 12.0f);
    EXPECT_EQ(b, 0.66f);
    EXPECT_EQ(cc, 0.1f);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(detectorSwitch, 1);
    // Holds for every case, also where the calculated values are kept: accepting the dialog drops
    // the initialised state.
    EXPECT_EQ(edited.IsInitialized(), 0);
    if (c.recomputed) {
      EXPECT_EQ(edited.GetCalcState(), 0);
    } else {
      EXPECT_EQ(edited.GetCalcState(), 1);
      // The rest is calculated after the edit, and the joined trend must equal the uninterrupted
      // one exactly.
      following->PassToEnd(10);
      EXPECT_EQ(ValuesOf(edited), computed);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, TheChannelIsFoundByItsLabelAsAnEcgChannel) {
  // "EKG" of the recording montage is an EEG channel; an ECG channel of that label lies in the second
  // display montage only.
  nativerecording::SignalSpec signal;
  signal.channels = {{"EKG", 1, 256}, {"V1", 8, 256}};
  // Each montage entry is a label followed by the channel it shows. Label EKG in "Herz" therefore
  // shows V1, while C3 shows the channel named EKG.
  signal.montages = {{"Quer", {{"Fp1", "EKG"}}}, {"Herz", {{"C3", "EKG"}, {"EKG", "V1"}}}};
  const std::string path = folder / "binding.sig";
  ASSERT_TRUE(nativerecording::MakeRecording(path, 4, {nativerecording::StartGroup()}, {{0, 0, 0, ""}}, signal));
  ASSERT_EQ(manager.Open(FALSE, path.c_str(), FALSE), 1);
  struct Case {
    const char* label;
    int averaging;
    int compatible, montage, channel;
    const char* montageName;
  } cases[] = {{"EKG", 0, 1, 2, 1, "Herz"}, {"V1", 0, 1, 0, 1, "Rec"}, {"Fp1", 0, 0, 5, 7, "Alt"},
               {"ekg", 0, 0, 5, 7, "Alt"}, {"V1", 1, 0, 0, 1, "Rec"}};
  // The recording montage has index 0, so "Quer" is 1 and "Herz" is 2. EKG passes over the EEG
  // channel and binds to montage 2, channel 1; V1 is found in montage 0. Fp1 exists but is no ECG
  // channel, and "ekg" fails because case counts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CDedModuleECG module;
    tagECGANSWERS answers = EkgAnswers();
    // Old indices and an old name that fit nothing in this recording. If they are still there
    // afterwards, the label was not found and the module left its source alone.
    answers.nMontageIndex = 5;
    answers.nChannel = 7;
    answers.strMontageName = "Alt";
    answers.strChannelName = c.label;
    answers.nAveragingMode = c.averaging;
    Configure(module, answers);
    module.SetSigFileManager(&manager);
    // The manager must be set first, since the labels are looked up in its recording.
    module.AttachToRecording();
    // Epochs on a recording without staging are not compatible.
    EXPECT_EQ(module.IsCompatible(), c.compatible);
    int type = 0, montage = 0, channel = 0;
    module.GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(montage, c.montage);
    EXPECT_EQ(channel, c.channel);
    EXPECT_EQ(std::string(module.GetMontageName()), c.montageName);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, TheTrendCoversEverySecondOfAGrowingRecording) {
  // Two sections 60 s apart; 100 records there when the trend starts, the rest grows in blocks of 7.
  const std::vector<uint32_t> beats = Every(256, 0, 240 * 256);
  standIn.Script(beats);
  modulekit::KitRecording recording(folder / "growing.sig", {{120, 60}, {120, 0}}, modulekit::SyntheticEcg(0), 100);
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleECG module;
  Configure(module, EkgAnswers(60, 30));
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(7);
  // Grows 100 records to 240 in 20 steps. Steps of 7 do not line up with the window of 60 or the
  // step of 30, and the one from 114 to 121 runs across the section end at 120.
  while (recording.GetRecords() < recording.GetTotalRecords()) {
    ASSERT_TRUE(recording.Grow(manager, 7));
    workspace->PassToEnd(7);
  }
  // The trend counts recording time and not records: 120 s, the 60 s gap and another 120 s.
  ASSERT_EQ(module.GetDataLength(), 300);
  EXPECT_GE(module.Values().GetCapacity(), 300u);
  const std::vector<double> values = ValuesOf(module);
  for (UINT s = 0; s < 60; ++s) EXPECT_EQ(values[s], kNoValueMarker) << s;
  for (UINT s = 60; s < 120; ++s) EXPECT_DOUBLE_EQ(values[s], 60) << s;
  for (UINT s = 120; s < 180; ++s) EXPECT_EQ(values[s], kGapMarker) << s;
  // The second section fills its own first window; beats from before the gap do not count towards
  // it.
  for (UINT s = 180; s < 240; ++s) EXPECT_EQ(values[s], kNoValueMarker) << s;
  for (UINT s = 240; s < 300; ++s) EXPECT_DOUBLE_EQ(values[s], 60) << s;
  EXPECT_EQ(module.GetOutputEnd(), 300u);
  // The same trend as the recording taken in at once.
  CDedModuleECG whole;
  Configure(whole, EkgAnswers(60, 30));
  Follow(whole)->PassToEnd(300);
  // Compared exactly and not within a tolerance: how the recording was divided into blocks must
  // leave no trace in the values.
  EXPECT_EQ(ValuesOf(whole), values);
  modulekit::ExpectIdleBlockKeepsValues(*workspace, module);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, AlarmsAreReportedForNewRates) {
  // 60 beats a minute, 120 from second 60 to 90, windows of 10 s every 10 s: the rates 120 are shown
  // from second 70 to 100.
  std::vector<uint32_t> beats = Every(256, 0, 60 * 256);
  // The fast stretch has a beat every 128 samples, half a second, and so 20 beats in a window of
  // 10 s.
  for (uint32_t s = 60 * 256; s < 90 * 256; s += 128) beats.push_back(s);
  for (uint32_t s = 90 * 256; s < 150 * 256; s += 256) beats.push_back(s);
  struct Case {
    const char* name;
    tagALARMLIMITS limits;
    int status;
    LONG atStart;
    std::vector<UINT> seconds;
  } cases[] = {
      {"T1 0: the first second above", {100, 30, 0, 999}, 2, 20, {70}},
      {"T1 3: the fourth in a row", {100, 30, 3, 999}, 2, 20, {73}},
      {"a run shorter than T1", {100, 30, 40, 999}, 2, 20, {}},
      // The times are compared as unsigned: a negative one (a stored record) is never exceeded.
      {"a negative T1 never runs out", {100, 30, -1, 999}, 2, 20, {}},
      {"a negative T2 never runs out", {200, 150, 999, -1}, 2, 20, {}},
      {"alarm status 1", {100, 30, 0, 999}, 1, 20, {}},
      {"a recording opened for review", {100, 30, 0, 999}, 2, -1, {}},
  };
  int n = 0;
  // Although the rate stays above the limit for 30 s, a run is reported once, when its length
  // exceeds T1. A T1 of 40 is therefore never reached.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standIn.Script(beats);
    // Every case gets a file name of its own, alarms0.sig and so on. With -1 the recording is
    // complete from the start and does not grow, so nothing in it is new enough to be reported.
    modulekit::KitRecording recording(folder / ("alarms" + std::to_string(n++) + ".sig"), {{150, 0}}, modulekit::SyntheticEcg(0),
                                      c.atStart);
    ASSERT_TRUE(recording.IsWritten());
    ASSERT_TRUE(recording.Open(manager));
    modulekit::AlarmRecorder alarms;
    CDedModuleECG module;
    Configure(module, EkgAnswers(10, 10, c.limits));
    // Set after Configure, which starts by restoring the defaults.
    module.SetAlarmStatus(c.status);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(10);
    while (recording.GetRecords() < recording.GetTotalRecords()) {
      ASSERT_TRUE(recording.Grow(manager, 15));
      workspace->PassToEnd(10);
    }
    // Fatal, because the loop below indexes the reports by the expected seconds.
    ASSERT_EQ(alarms.reports.size(), c.seconds.size());
    for (size_t i = 0; i < c.seconds.size(); ++i) {
      EXPECT_EQ(std::string(alarms.reports[i].text),
                std::string(FormatAlarmText("Puls", 120, nativerecording::Start(), c.seconds[i], c.limits)));
      EXPECT_EQ(std::string(alarms.reports[i].workspace), "Schlaflabor");
    }
    // A further check without new values must not repeat a report.
    module.CheckAlarm();
    EXPECT_EQ(alarms.reports.size(), c.seconds.size());
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, TheDetectorFindsTheBeatsOfASyntheticEcg) {
  // 72 beats a minute.
  modulekit::KitRecording recording(folder / "ecg.sig", {{300, 0}}, modulekit::SyntheticEcg(60.0 / 72));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  standIn.Detector();
  CDedModuleECG module;
  tagECGANSWERS answers = EkgAnswers(30, 30);
  answers.bExcludeNoisyRR = 1;
  Configure(module, answers);
  Follow(module)->PassToEnd(60);
  const std::vector<double> values = ValuesOf(module);
  ASSERT_EQ(values.size(), 300u);
  // The first 30 s window has no value yet. The beats are 60 / 72 s apart, about 213.3 samples, so
  // their whole-sample positions vary: 213 gives 72.1 and 214 gives 71.8, hence the tolerance of
  // 1.
  for (UINT s = 30; s < 300; ++s) EXPECT_NEAR(values[s], 72, 1) << s;
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, TheGraphWindowsAreATrendWindowOrADigitalReadout) {
  modulekit::KitRecording recording(folder / "window.sig", {{40, 0}}, modulekit::SyntheticEcg(0));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  // A beat every 200 samples is 76.8 beats a minute, inside the limits of 40 and 100 used below.
  standIn.Script(Every(200, 0, 40 * 256));
  // Fixes the screen size and resolution so that the windows do not depend on the machine. It is
  // global state and is reset at the end of the test.
  platform::ui::SetScreen(1920, 1080, 96);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 300), nullptr, 0));
  for (int display : {1, 2}) {
    SCOPED_TRACE(display);
    CDedModuleECG module;
    tagECGANSWERS answers = EkgAnswers(10, 10, {100, 40, 0, 0});
    answers.nDisplayType = display;
    answers.bFlashEnabled = 1;
    Configure(module, answers);
    // Has to run before CreateGraphWindow, while the module has no window.
    modulekit::ExpectWindowlessAnswers(module);
    // The workspace is gone after this statement; the window below is created from the values the
    // module kept.
    Follow(module)->PassToEnd(40);
    EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 0), 0);
    if (display == 1) {
      CLivePlotWnd* window = module.GetTrendWindow();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(module.GetGraphType(), 0);
      EXPECT_EQ(window->GetDlgCtrlID(), 10);
      // The mask keeps the upper half of the style, which holds the general window styles. The
      // trend window differs from the readout in one bit there, the horizontal scroll bar.
      EXPECT_EQ(static_cast<DWORD>(::GetWindowLong(window->m_hWnd, GWL_STYLE)) & 0xFFFF0000u, 0x54100000u);
      EXPECT_EQ(window->GetStyle(), 31u);
      EXPECT_TRUE(window->IsOutlineStyleOn());
      double low = 0, high = 0, step = 0;
      // The range is that of the line scale, 30 to 180, and not the bar scale of 40 to 160.
      window->GetYRange(low, high);
      EXPECT_EQ(low, 30);
      EXPECT_EQ(high, 180);
      module.GetXDataRange(&low, &high, &step);
      // Forty values are numbered 0 to 39, so the end of the range is the last index and not the
      // length.
      EXPECT_EQ(high, 39);
      EXPECT_EQ(window->GetAlarmStatus(), 2);
    } else {
      CDigitalBaseWnd* readout = module.GetReadout();
      ASSERT_NE(readout, nullptr);
      EXPECT_EQ(module.GetGraphType(), 3);
      EXPECT_EQ(readout->GetDlgCtrlID(), 1);
      EXPECT_EQ(static_cast<DWORD>(::GetWindowLong(readout->m_hWnd, GWL_STYLE)) & 0xFFFF0000u, 0x54000000u);
      double first = 0, last = 0, step = 0;
      module.GetXDataRange(&first, &last, &step);
      EXPECT_EQ(last, 39);
      EXPECT_EQ(step, 1);
    }
    // Called for both displays; afterwards neither pointer may refer to the destroyed window.
    module.DestroyGraphWindow();
    EXPECT_EQ(module.GetTrendWindow(), nullptr);
    EXPECT_EQ(module.GetReadout(), nullptr);
  }
  // The host goes after the graph windows created in it, and the pending messages are handled
  // before the screen settings are reset.
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
  EXPECT_EQ(Reports(), 0);
}

TEST_F(EcgModuleTest, ACopyTakesEverySettingButThePlacement) {
  CDedModuleECG module;
  tagECGANSWERS answers = EkgAnswers(30, 10, {140, 45, 2, 6});
  answers.nDisplayType = 2;
  answers.bExcludeNoisyRR = 1;
  Configure(module, answers);
  // These values are set directly so that they differ from what Configure left; a copy that
  // derived them again from the dialog's answers would not match.
  module.SetDetector(17.0f, 0.5f, 0.2f, 4, 9);
  module.SetAlarmStatus(1);
  module.SetPlacement(0.3, 0.4);
  CDedModuleECG copy;
  copy.CopySettings(module);
  double top = 0, height = 0;
  copy.GetPlacement(&top, &height);
  // The copy gets -1 for both, not the 0.3 and 0.4 of its source.
  EXPECT_EQ(top, -1);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(copy.IsCompatible(), 1);
  EXPECT_EQ(copy.GetGraphType(), 3);
  EXPECT_EQ(copy.GetCalcState(), 0);
  // Brings the source to the copy's placement, so that the comparison of the stored records covers
  // all the other settings at once.
  module.SetPlacement(-1, -1);
  EXPECT_EQ(StoreModuleRecord(copy), StoreModuleRecord(module));
}
