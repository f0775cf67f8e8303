// The colour density spectral array module over recordings written through the signal-file layer: its
// settings record, colour table and sizes, the spectra and columns it computes block by block, its value
// texts and description, the binding to a recording, its settings dialog (a scripted double) and its
// time-frequency window.
#include "liveplot/modules/dedmodulecdspectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "cdspectrarecord.h"
#include "graphtest.h"
#include "kitmodule.h"
#include "liveplot/graphs/lptimefreqwnd.h"
#include "liveplot/modules/cdsacolortable.h"
#include "mathkit/ffttoolbox.h"
#include "modulekit.h"
#include "platform/base/exceptions.h"
#include "platform/ui/printing.h"
#include "plotwindowtest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/stsgroup.h"

namespace {

constexpr char kCdsaTestUnit[] = "DedModuleCDSpectra";
constexpr double kPi = 3.14159265358979323846;

using cdspectrarecord::Fields;

// A sine of `hz` (amplitude 20) on every channel; with a second frequency from record `from` on.
modulekit::SampleValue CdsaSine(double hz, double laterHz = 0, LONG from = 0) {
  return [=](UINT, LONG second, LONG sample) {
    const double f = laterHz > 0 && second >= from ? laterHz : hz;
    return static_cast<float>(20.0 * std::sin(2 * kPi * f * (second + sample / 256.0)));
  };
}

// A signal whose spectrum changes from second to second, so that every segment has spectra of its own.
float CdsaVaried(UINT, LONG second, LONG sample) {
  const double t = second + sample / 256.0;
  return static_cast<float>(15 * std::sin(2 * kPi * (4 + second % 9) * t) + 6 * std::sin(2 * kPi * 23.5 * t) +
                            3 * std::sin(0.37 * second * sample));
}

// The stored fields of a module on C3, else the defaults.
Fields CdsaOnC3() {
  Fields fields;
  fields.label = "C3";
  return fields;
}

// The index of a spectrum's largest value.
UINT CdsaPeakOf(const CDedModuleCDSpectra& module, UINT slot) {
  const UINT values = static_cast<UINT>(const_cast<CDedModuleCDSpectra&>(module).GetNumValuesPerStep());
  UINT peak = 0;
  for (UINT j = 1; j < values; ++j)
    if (module.Spectra().Get(slot * values + j) > module.Spectra().Get(slot * values + peak)) peak = j;
  return peak;
}

// The recording of the binding and window tests: 60 s of a 10 Hz sine on C3 and C4 (EEG, 256 Hz), EKG and
// O1 (EEG, 32 Hz), with the display montage "Bipolar" (C3-C4, EKG-C4); or, at 200 Hz, on T3 alone.
bool MakeCdsaRecording(const std::string& path, UINT rate = 256) {
  nativerecording::SignalSpec signal = modulekit::KitSignal(nullptr);
  if (rate == 256) {
    signal.channels = {{"C3", 1, 256}, {"C4", 1, 256}, {"EKG", 8, 256}, {"O1", 1, 32}};
    signal.montages = {{"Bipolar", {{"C3-C4", "C3-C4"}, {"EKG-C4", "EKG-C4"}}}};
  } else {
    signal.channels = {{"T3", 1, rate}};
    signal.baseFrequency = rate;
    signal.samplesRecord = static_cast<WORD>(rate);
  }
  // Each channel's sample n of its own rate: a record holds a second of every channel.
  const modulekit::SampleValue sine = CdsaSine(10);
  signal.value = [sine, signal](UINT channel, LONG sample) {
    const LONG channelRate = static_cast<LONG>(signal.channels[channel].frequency);
    return sine(channel, sample / channelRate, (sample % channelRate) * 256 / channelRate);
  };
  std::vector<nativerecording::ItemSpec> items = {{0, 0, 0, ""}, {1, 0, 60 * static_cast<LONG>(rate) - 1, ""}};
  for (auto& item : items) item.beginSeconds = 0;
  return nativerecording::MakeRecording(path, 60, {nativerecording::StartGroup(), nativerecording::SectionGroup()},
                                        items, signal);
}

}  // namespace

// What a calculation left: the column entry of every second of data, and the values of every spectrum a
// column names.
struct CdsaOutcome {
  std::vector<short> columns;
  std::vector<float> spectra;
  bool operator==(const CdsaOutcome&) const = default;
};

CdsaOutcome CdsaOutcomeOf(CDedModuleCDSpectra& module) {
  CdsaOutcome outcome;
  short newest = 0;
  for (int s = 0; s < module.GetDataLength(); ++s) {
    outcome.columns.push_back(module.Columns().Get(static_cast<UINT>(s)));
    newest = std::max(newest, outcome.columns.back());
  }
  const UINT values = static_cast<UINT>(module.GetNumValuesPerStep());
  for (UINT i = 0; i < static_cast<UINT>(newest) * values; ++i) outcome.spectra.push_back(module.Spectra().Get(i));
  return outcome;
}

class CdsaModule : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  int Reports() const {
    return static_cast<int>(std::count(asserts.Units().begin(), asserts.Units().end(), std::string(kCdsaTestUnit)));
  }

  // The module a record loads.
  static std::unique_ptr<CDedModuleCDSpectra> Load(const Fields& fields) {
    std::unique_ptr<CModule> module = LoadModuleRecord(cdspectrarecord::Record(fields));
    EXPECT_TRUE(dynamic_cast<CDedModuleCDSpectra*>(module.get()));
    return std::unique_ptr<CDedModuleCDSpectra>(dynamic_cast<CDedModuleCDSpectra*>(module.release()));
  }

  // A kit recording of those sections written and opened.
  void OpenKitRecording(const char* name, std::vector<modulekit::SectionSpec> sections, modulekit::SampleValue value) {
    recording = std::make_unique<modulekit::KitRecording>(folder / name, std::move(sections), std::move(value));
    ASSERT_TRUE(recording->IsWritten());
    ASSERT_TRUE(recording->Open(manager));
  }

  // Binds the module to the open recording, prepares it and hands it the records in blocks of `block`
  // (all at once for 0).
  void Compute(CDedModuleCDSpectra& module, UINT block) {
    modulekit::KitWorkspace workspace(manager);
    workspace.Add(module);
    workspace.Bind();
    ASSERT_EQ(module.IsCompatible(), 1);
    ASSERT_TRUE(workspace.Prepare());
    if (block == 0)
      workspace.Pass(manager.GetNumRecordsAvailable());
    else
      workspace.PassToEnd(block);
    ASSERT_EQ(workspace.GetNextRecord(), manager.GetNumRecordsAvailable());
  }

  testsupport::TempFolder folder{"liveplot-cdspectra"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
  std::unique_ptr<modulekit::KitRecording> recording;
};

// ---- The settings record ----------------------------------------------------------------------------------------

TEST_F(CdsaModule, TheDefaultRecordHoldsTheStoredLayoutAndLoadsBackEqual) {
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("defaults.sig", {{60, 0}}, nullptr));
  CDedModuleCDSpectra module;
  module.SetSigFileManager(&manager);
  module.SetDefaults();
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  // After the class record: version 2, type 7, "CDSA", montage 0 and its empty name, channel 0 and its empty
  // label, not synchronised, 30-s segments, no overlap, an FFT length of 1.0 s, 0 to 128 Hz, colour map 0
  // to 100, linear, not placed.
  const std::vector<BYTE> fields = {
      0x02, 0, 0, 0, 0x07, 0, 0, 0, 0x04, 'C', 'D', 'S', 'A', 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0x00, 0, 0, 0, 0,
      0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0,
      0x64, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF};
  ASSERT_GT(stored.size(), fields.size());
  const std::vector<BYTE> head(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(fields.size()));
  const std::string className = "CDedModuleCDSpectra";
  EXPECT_EQ(std::string(head.end() - static_cast<std::ptrdiff_t>(className.size()), head.end()), className);
  EXPECT_EQ(std::vector<BYTE>(stored.end() - static_cast<std::ptrdiff_t>(fields.size()), stored.end()), fields);
  EXPECT_EQ(stored, cdspectrarecord::Record(Fields()));
  // It loads back equal, and so does a record of every setting, of any version (stored again as 2).
  EXPECT_EQ(StoreModuleRecord(*LoadModuleRecord(stored)), stored);
  for (LONG version : {0, 1, 2, 7}) {
    Fields full = cdspectrarecord::Full();
    full.version = version;
    std::unique_ptr<CDedModuleCDSpectra> loaded = Load(full);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetCalcState(), 0);
    full.version = 2;
    EXPECT_EQ(StoreModuleRecord(*loaded), cdspectrarecord::Record(full)) << version;
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, RecordsTheCalculationCannotUseEndTheLoad) {
  struct Case {
    const char* what;
    LONG segment;
    LONG overlap;
    double fftLength;
    int cause;
    LONG sync = 0;
  } cases[] = {
      {"no segment", 0, 0, 1.0, CArchiveException::genericException},
      {"a negative segment", -30, 0, 1.0, CArchiveException::genericException},
      {"a segment of more than an hour", 4000, 0, 1.0, CArchiveException::genericException},
      {"an overlap of the whole window", 30, 100, 1.0, CArchiveException::genericException},
      {"a negative overlap", 30, -25, 1.0, CArchiveException::genericException},
      {"no FFT length", 30, 0, 0.0, CArchiveException::genericException},
      {"a negative FFT length", 30, 0, -1.0, CArchiveException::genericException},
      {"an FFT length that is no number", 30, 0, std::nan(""), CArchiveException::genericException},
      {"an FFT length beyond the segment", 30, 0, 30.5, CArchiveException::genericException},
      {"a segment the dialog does not offer", 45, 50, 2.0, 0},
      {"the longest segment and FFT", 3600, 99, 3600.0, 0},
      // Synchronised with the stage epochs the segment is the epoch, whatever the segment setting holds.
      {"a synchronised FFT length beyond the segment setting", 10, 0, 16.0, 0, 1},
      {"a synchronised FFT length beyond the longest segment", 10, 0, 3600.5, CArchiveException::genericException, 1},
  };
  for (const Case& c : cases) {
    Fields fields;
    fields.segment = c.segment;
    fields.overlap = c.overlap;
    fields.fftLength = c.fftLength;
    fields.sync = c.sync;
    EXPECT_EQ(modulekit::LoadFailure(cdspectrarecord::Record(fields)), c.cause) << c.what;
  }
  // A record cut short ends with the end of the file.
  std::vector<BYTE> cut = cdspectrarecord::Record(Fields());
  cut.resize(cut.size() - 3);
  EXPECT_EQ(modulekit::LoadFailure(cut), CArchiveException::endOfFile);
}

// ---- The colour table and the sizes -----------------------------------------------------------------------------

TEST(CdsaColorTable, RunsFromDarkRedThroughYellowToNearlyWhite) {
  EXPECT_EQ(kCdsaColorTable[0], 0x0000000Bu);
  EXPECT_EQ(kCdsaColorTable[11], 0x000000F4u);
  EXPECT_EQ(kCdsaColorTable[12], 0x00000BFFu);
  EXPECT_EQ(kCdsaColorTable[24], 0x0010FFFFu);
  EXPECT_EQ(kCdsaColorTable[31], 0x00EFFFFFu);
  // The colour-mapping dialog's formula, and the toolbar legend's twelve steps of red and green and eight of
  // blue.
  const int steps[12] = {11, 32, 53, 74, 96, 117, 138, 159, 181, 202, 223, 244};
  const int blues[8] = {16, 48, 80, 112, 143, 175, 207, 239};
  for (int i = 0; i < 32; ++i) {
    const int red = i < 12 ? static_cast<int>(std::lround((i + 0.5) * 255 / 12)) : 255;
    const int green = i < 12 ? 0 : i < 24 ? static_cast<int>(std::lround((i - 12 + 0.5) * 255 / 12)) : 255;
    const int blue = i < 24 ? 0 : static_cast<int>(std::lround((i - 24 + 0.5) * 255 / 8));
    EXPECT_EQ(kCdsaColorTable[i], RGB(red, green, blue)) << i;
    const int legendRed = i < 12 ? steps[i] : 255;
    const int legendGreen = i < 12 ? 0 : i < 24 ? steps[i - 12] : 255;
    const int legendBlue = i < 24 ? 0 : blues[i - 24];
    EXPECT_EQ(kCdsaColorTable[i], RGB(legendRed, legendGreen, legendBlue)) << i;
  }
}

TEST_F(CdsaModule, TheFftLengthIsRaisedToAPowerOfTwoWindowOfTheChannel) {
  ASSERT_TRUE(MakeCdsaRecording(folder / "rates.sig"));
  ASSERT_TRUE(MakeCdsaRecording(folder / "rates200.sig", 200));
  struct Case {
    const char* label;
    LONG segment;
    double fftLength;
    double raised;
    UINT points;
    int values;
    int reports;
  } cases[] = {
      {"C3", 30, 1.0, 1.0, 256, 129, 0},
      {"C3", 30, 2.5, 4.0, 1024, 257, 0},
      {"C3", 10, 0.1, 0.25, 64, 33, 0},
      // 200 Hz: windows of 64, 128, 256 samples, of 0.32, 0.64 and 1.28 s.
      {"T3", 30, 1.0, 1.28, 256, 129, 0},
      // 32 samples a segment: reported, and the FFT length stays.
      {"O1", 1, 0.5, 0.5, 16, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << ", " << c.segment << " s, FFT " << c.fftLength << " s");
    ASSERT_TRUE(manager.Open(FALSE, (folder / (c.label == std::string("T3") ? "rates200.sig" : "rates.sig")).c_str(), TRUE));
    Fields fields;
    fields.label = c.label;
    fields.segment = c.segment;
    fields.fftLength = c.fftLength;
    std::unique_ptr<CDedModuleCDSpectra> module = Load(fields);
    const int before = Reports();
    module->SetSigFileManager(&manager);
    module->AttachToRecording();
    ASSERT_EQ(module->IsCompatible(), 1);
    EXPECT_DOUBLE_EQ(module->GetFftLength(), c.raised);
    EXPECT_EQ(module->GetFftPoints(), c.points);
    EXPECT_EQ(module->GetNumValuesPerStep(), c.values);
    EXPECT_EQ(Reports() - before, c.reports);
  }
}

// ---- The calculation --------------------------------------------------------------------------------------------

TEST_F(CdsaModule, SpectraKeepEveryBinUpTo512PointsAndEverySecondOneAt1024) {
  // Two minutes of a 10 Hz sine: every spectrum peaks at 10 Hz, value 10 of the 1-Hz bins of a 1-s FFT, and
  // value 20 of a 4-s FFT, whose 0.25-Hz bins are kept every second one.
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("sine.sig", {{120, 0}}, CdsaSine(10)));
  struct Case {
    double fftLength;
    UINT every;
    UINT peak;
  } cases[] = {{1.0, 1, 10}, {4.0, 2, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "FFT " << c.fftLength << " s");
    Fields fields = CdsaOnC3();
    fields.fftLength = c.fftLength;
    std::unique_ptr<CDedModuleCDSpectra> module = Load(fields);
    Compute(*module, 7);
    ASSERT_EQ(module->GetNumSpectra(), 3u);
    const UINT values = static_cast<UINT>(module->GetNumValuesPerStep());
    for (UINT slot = 0; slot <= module->GetNumSpectra(); ++slot) {
      EXPECT_EQ(CdsaPeakOf(*module, slot), c.peak) << slot;
      // The values are the segment's spectrum as Psd gives it, bin j x every at value j (within what the
      // recording's resolution of a tenth changes).
      std::vector<float> segment(30 * 256), psd(module->GetFftPoints() / 2 + 1);
      for (UINT i = 0; i < segment.size(); ++i) segment[i] = CdsaSine(10)(0, static_cast<LONG>(slot * 30 + i / 256), i % 256);
      CFftToolbox::Psd(segment.data(), psd.data(), static_cast<UINT>(segment.size()), module->GetFftPoints(), 0,
                       CFftToolbox::Cosine);
      for (UINT j = 0; j < values; ++j)
        ASSERT_NEAR(module->Spectra().Get(slot * values + j), psd[j * c.every], 0.01 + 1e-3 * psd[j * c.every]) << j;
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, TheNewestSecondAlwaysShowsTheNewestSpectrum) {
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("newest.sig", {{100, 0}}, &CdsaVaried));
  Fields fields = CdsaOnC3();
  fields.segment = 10;
  std::unique_ptr<CDedModuleCDSpectra> module = Load(fields);
  modulekit::KitWorkspace workspace(manager);
  workspace.Add(*module);
  workspace.Bind();
  ASSERT_TRUE(workspace.Prepare());
  bool provisional = false;
  while (workspace.Pass(7) > 0) {
    const int length = module->GetDataLength();
    if (length == 0) continue;
    short newest = 0;
    for (int s = 0; s < length; ++s) newest = std::max(newest, module->Columns().Get(static_cast<UINT>(s)));
    // Once a segment is complete, the last second shows the newest spectrum: the provisional one after the
    // final ones, or the last final one while the next segment is not complete.
    if (length >= 10) {
      EXPECT_EQ(module->Columns().Get(static_cast<UINT>(length - 1)), newest) << length;
      EXPECT_GE(static_cast<UINT>(newest), module->GetNumSpectra()) << length;
      EXPECT_LE(static_cast<UINT>(newest), module->GetNumSpectra() + 1) << length;
    }
    provisional = provisional || static_cast<UINT>(newest) == module->GetNumSpectra() + 1;
  }
  EXPECT_TRUE(provisional);
  // The last segment ends with the recording: still provisional, to be computed again with more data.
  EXPECT_EQ(module->GetNumSpectra(), 9u);
  EXPECT_EQ(module->Columns().Get(99), 10);
  modulekit::ExpectIdleBlockKeepsValues(workspace, *module);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, BlocksOfAnySizeGiveTheSameSpectraAndColumns) {
  // 75 s, a pause of 20 s, 61 s, then 46 s straight after: segments that end with their section, that do
  // not fit, and one that ends one sample before it does.
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("blocks.sig", {{75, 20}, {61, 0}, {46, 0}}, &CdsaVaried));
  struct Setting {
    LONG segment;
    LONG overlap;
    double fftLength;
  } settings[] = {{10, 50, 1.0}, {30, 0, 2.5}, {20, 75, 0.5}};
  for (const Setting& setting : settings) {
    SCOPED_TRACE(testing::Message() << setting.segment << "-s segments, overlap " << setting.overlap);
    Fields fields = CdsaOnC3();
    fields.segment = setting.segment;
    fields.overlap = setting.overlap;
    fields.fftLength = setting.fftLength;
    std::unique_ptr<CDedModuleCDSpectra> whole = Load(fields);
    Compute(*whole, 0);
    const CdsaOutcome atOnce = CdsaOutcomeOf(*whole);
    ASSERT_EQ(atOnce.columns.size(), 202u);
    ASSERT_FALSE(atOnce.spectra.empty());
    for (UINT block : {1u, 7u, 60u}) {
      std::unique_ptr<CDedModuleCDSpectra> module = Load(fields);
      Compute(*module, block);
      EXPECT_TRUE(CdsaOutcomeOf(*module) == atOnce) << "blocks of " << block;
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, PausesReadAsInterruptionsAndEachSectionKeepsItsOwnSpectra) {
  // 60 s of 10 Hz, a pause of 30 s, 60 s of 20 Hz: each section's two 30-s segments end with their
  // section, the first section's last one also where a block of 60 records ends.
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("sections.sig", {{60, 30}, {60, 0}}, CdsaSine(10, 20, 60)));
  for (UINT block : {0u, 60u, 7u}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block);
    std::unique_ptr<CDedModuleCDSpectra> module = Load(CdsaOnC3());
    Compute(*module, block);
    ASSERT_EQ(module->GetDataLength(), 150);
    for (UINT s = 0; s < 150; ++s) {
      const short column = module->Columns().Get(s);
      CString text;
      module->GetValueText(text, s, 10);
      if (s >= 60 && s < 90) {
        EXPECT_EQ(column, -1) << s;
        EXPECT_EQ(std::string(text), "UNTERBRECHUNG") << s;
        continue;
      }
      // Spectra 1 and 2 in the first section, 3 and 4 in the second; the peak of each its own.
      const short expected = static_cast<short>(s < 60 ? 1 + s / 30 : 3 + (s - 90) / 30);
      ASSERT_EQ(column, expected) << s;
      EXPECT_EQ(CdsaPeakOf(*module, static_cast<UINT>(column - 1)), s < 60 ? 10u : 20u) << s;
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, AFirstBlockWhileTheRecordingHasNoDurationIsNeverAnalysed) {
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("late.sig", {{120, 0}}, CdsaSine(10)));
  std::unique_ptr<CDedModuleCDSpectra> module = Load(CdsaOnC3());
  module->SetSigFileManager(&manager);
  module->AttachToRecording();
  ASSERT_EQ(module->InitCalculation(), 1);
  const int montage = 0, channel = 0, withTime = 0;
  // The first minute is read before the sections are: the recording has no duration yet.
  ASSERT_EQ(manager.GetDuration(), 0);
  ASSERT_EQ(manager.ReadBlock(&montage, &channel, &withTime, 1, 0, 60), 1);
  modulekit::KitWorkspace::OnWorker([&] { module->ProcessBlock(0, 60); });
  EXPECT_EQ(module->GetProcessedEnd(), 60u);
  EXPECT_EQ(module->GetCalcState(), 1);
  EXPECT_EQ(module->GetDataLength(), 0);
  manager.UpdateSections(120);
  ASSERT_EQ(manager.ReadBlock(&montage, &channel, &withTime, 1, 60, 60), 1);
  modulekit::KitWorkspace::OnWorker([&] { module->ProcessBlock(60, 60); });
  EXPECT_EQ(module->GetProcessedEnd(), 120u);
  // The segments of the first minute had no samples to analyse; those of the second had.
  ASSERT_EQ(module->GetNumSpectra(), 3u);
  const UINT values = static_cast<UINT>(module->GetNumValuesPerStep());
  for (UINT slot = 0; slot < 4; ++slot) {
    float largest = 0;
    for (UINT j = 0; j < values; ++j) largest = std::max(largest, module->Spectra().Get(slot * values + j));
    if (slot < 2)
      EXPECT_EQ(largest, 0.0f) << slot;
    else
      EXPECT_GT(largest, 1.0f) << slot;
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, TheColumnsNameNoMoreThan32767Spectra) {
  // 33,000 s of one channel in 1-s segments: the seconds from the 32,768th segment on name no spectrum.
  nativerecording::SignalSpec signal = modulekit::KitSignal(nullptr);
  signal.channels = {{"C3", 1, 256}};
  std::vector<nativerecording::ItemSpec> items = {{0, 0, 0, ""}, {1, 0, 33000 * 256 - 1, ""}};
  for (auto& item : items) item.beginSeconds = 0;
  ASSERT_TRUE(nativerecording::MakeRecording(folder / "long.sig", 33000,
                                             {nativerecording::StartGroup(), nativerecording::SectionGroup()}, items,
                                             signal));
  ASSERT_TRUE(manager.Open(FALSE, (folder / "long.sig").c_str(), TRUE));
  Fields fields = CdsaOnC3();
  fields.segment = 1;
  std::unique_ptr<CDedModuleCDSpectra> module = Load(fields);
  Compute(*module, 3000);
  ASSERT_EQ(module->GetDataLength(), 33000);
  EXPECT_EQ(module->GetNumSpectra(), CDedModuleCDSpectra::kMostSpectra);
  EXPECT_EQ(module->Columns().Get(32766), 32767);
  for (UINT s : {32767u, 32768u, 32999u}) EXPECT_EQ(module->Columns().Get(s), 0) << s;
  EXPECT_EQ(Reports(), 1);
}

// ---- Texts ------------------------------------------------------------------------------------------------------

TEST_F(CdsaModule, ValueTextsTellInterruptionsSecondsBeforeTheFirstSpectrumAndFlooredValues) {
  std::unique_ptr<CDedModuleCDSpectra> module = Load(CdsaOnC3());
  CString text;
  module->GetValueText(text, 0, 0);
  EXPECT_EQ(std::string(text), "0");

  // 20 s (no whole segment), a pause of 10 s, 45 s.
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("texts.sig", {{20, 10}, {45, 0}}, &CdsaVaried));
  Compute(*module, 9);
  ASSERT_EQ(module->GetDataLength(), 75);
  module->GetValueText(text, 5, 10);
  EXPECT_EQ(std::string(text), "0.000000");
  module->GetValueText(text, 25, 10);
  EXPECT_EQ(std::string(text), "UNTERBRECHUNG");
  // A value is floored to a millionth, never rounded up.
  ASSERT_EQ(module->Columns().Get(50), 1);
  int roundedUp = 0;
  for (int j = 0; j < module->GetNumValuesPerStep(); ++j) {
    const double value = module->Spectra().Get(static_cast<UINT>(j));
    module->GetValueText(text, 50, j);
    const std::string shown(text);
    ASSERT_EQ(shown.size() - shown.find('.'), 7u) << shown;
    const double read = std::atof(text);
    EXPECT_LE(read, value + 1e-12) << j;
    EXPECT_GT(read, value - 1e-6) << j;
    CString rounded;
    rounded.Format("%f", value);
    roundedUp += rounded != text ? 1 : 0;
  }
  EXPECT_GT(roundedUp, 0);
  EXPECT_EQ(Reports(), 0);
  // A second beyond the data is a failed precondition.
  module->GetValueText(text, 75, 0);
  EXPECT_EQ(std::string(text), "0");
  EXPECT_EQ(Reports(), 1);
}

TEST_F(CdsaModule, TheDescriptionListsTheSettings) {
  struct Case {
    Fields fields;
    std::string expected;
  } cases[] = {
      {Fields(),
       "Name: CDSA\r\nTyp: CDSA\r\nMontage: \r\nEEG Kanal \r\n\r\nSegmentierung: 30\r\nFFT \xDC"
       "berlappung:0\r\nFFT L\xE4"
       "nge: 1.000\r\n\r\nMin Frequenzbereich: 0               Max Frequenzbereich: 128\r\n"
       "Lolormap untere Amp: 0               Colormap obere Amp: 100 (Linear Power)"},
      {cdspectrarecord::Full(),
       "Name: CDSA Nacht\r\nTyp: CDSA\r\nMontage: Bipolar\r\nEEG Kanal C3-C4\r\n\r\n"
       "Segmentierung: Synchronisieren mit zu klassifiz. Epoche:\r\nFFT \xDC"
       "berlappung:75\r\nFFT L\xE4"
       "nge: 2.500\r\n\r\nMin Frequenzbereich: 1               Max Frequenzbereich: 30\r\n"
       "Lolormap untere Amp: -2               Colormap obere Amp: 3 (Logarithm Power)"},
  };
  for (const Case& c : cases) {
    CString description;
    Load(c.fields)->GetDescription(description);
    EXPECT_EQ(std::string(description), c.expected);
  }
}

// ---- Binding ----------------------------------------------------------------------------------------------------

TEST_F(CdsaModule, AttachingFindsTheChannelByItsLabel) {
  ASSERT_TRUE(MakeCdsaRecording(folder / "binding.sig"));
  modulekit::KitRecording staged(folder / "staged.sig", {{60, 0}}, nullptr, -1,
                                 {nativerecording::StageGroup({{"EpochLength", "20"}})},
                                 {nativerecording::Stage(2, 0, {{"Stage", "0"}}), nativerecording::Stage(2, 20, {{"Stage", "1"}})});
  ASSERT_TRUE(staged.IsWritten());
  struct Case {
    const char* what;
    const char* label;
    bool sync;
    bool onStaged;
    int compatible;
    int montage;
    int channel;
    const char* montageName;
  } cases[] = {
      {"a recorded channel", "C3", false, false, 1, 0, 0, "Rec"},
      {"a recorded channel of any kind", "EKG", false, false, 1, 0, 2, "Rec"},
      {"a missing channel", "Pz", false, false, 0, -1, -1, ""},
      {"the epoch without staging", "C3", true, false, 0, -1, -1, ""},
      {"the epoch of a staged recording", "C3", true, true, 1, 0, 0, "Rec"},
      {"an EEG channel of a display montage", "C3-C4", false, false, 1, 1, 0, "Bipolar"},
      {"another channel of a display montage", "EKG-C4", false, false, 0, -1, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(manager.Open(FALSE, c.onStaged ? staged.GetPath().c_str() : (folder / "binding.sig").c_str(), TRUE));
    if (!c.onStaged) {
      ASSERT_NE(manager.GetChannelType(1, 1), 1);
    }
    Fields fields;
    fields.label = c.label;
    fields.sync = c.sync;
    // Whatever the stored indexes.
    fields.montage = 1;
    fields.channel = 4;
    std::unique_ptr<CDedModuleCDSpectra> module = Load(fields);
    module->SetSigFileManager(&manager);
    module->AttachToRecording();
    EXPECT_EQ(module->IsCompatible(), c.compatible);
    if (!c.compatible) continue;
    int type = -1, montage = -1, channel = -1;
    module->GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(montage, c.montage);
    EXPECT_EQ(channel, c.channel);
    CString description;
    module->GetDescription(description);
    EXPECT_NE(std::string(description).find(std::string("Montage: ") + c.montageName + "\r\n"), std::string::npos);
    if (c.sync) {
      EXPECT_EQ(module->GetSegmentSeconds(), 20u);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, AttachingCutsTheFrequencyRangeToTheChannel) {
  ASSERT_TRUE(MakeCdsaRecording(folder / "range.sig", 200));
  ASSERT_TRUE(manager.Open(FALSE, (folder / "range.sig").c_str(), TRUE));
  struct Case {
    LONG minimum, maximum;
    double low, high;
  } cases[] = {{120, 128, 99, 100}, {100, 150, 99, 100}, {2, 60, 2, 60}};
  for (const Case& c : cases) {
    Fields fields;
    fields.label = "T3";
    fields.minimum = c.minimum;
    fields.maximum = c.maximum;
    std::unique_ptr<CDedModuleCDSpectra> module = Load(fields);
    module->SetSigFileManager(&manager);
    module->AttachToRecording();
    double low = -1, high = -1;
    int increment = -1;
    module->GetYRange(&low, &high, &increment);
    EXPECT_EQ(low, c.low) << c.minimum;
    EXPECT_EQ(high, c.high) << c.maximum;
    EXPECT_EQ(increment, 0);
  }
}

// ---- The settings dialog ----------------------------------------------------------------------------------------

class CdsaDialog : public CdsaModule {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeCdsaRecording(folder / "dialog.sig"));
    ASSERT_TRUE(manager.Open(FALSE, (folder / "dialog.sig").c_str(), TRUE));
    Fresh();
    // The dialog answers what the module has unless a test changes it.
    script.answers.strGraphName = "CDSA 1";
    script.answers.strMontageName = "Rec";
    script.answers.strChannelName = "C3";
    script.answers.nEpochSize = 10;
    script.answers.dFftLength = 1.0;
    script.answers.nMaxFrequency = 128;
  }
  // A module of 10-s segments on C3 with its minute computed.
  void Fresh() {
    Fields fields = CdsaOnC3();
    fields.segment = 10;
    module = Load(fields);
    Compute(*module, 20);
    ASSERT_EQ(module->GetNumSpectra(), 5u);
    before = CdsaOutcomeOf(*module);
  }

  std::unique_ptr<CDedModuleCDSpectra> module;
  CdsaOutcome before;
  modulekit::DialogScript<CModDlgCDSpectra> script;
};

TEST_F(CdsaDialog, CancelChangesNothing) {
  const std::vector<BYTE> record = StoreModuleRecord(*module);
  script.result = IDCANCEL;
  EXPECT_EQ(module->EditSettings(3, 1), 1);
  ASSERT_EQ(script.received.size(), 1u);
  const tagCDSPECTRAARGS& args = script.received[0];
  EXPECT_EQ(args.pParent, nullptr);
  EXPECT_EQ(args.nGraphIndex, 3);
  EXPECT_EQ(args.pManager, &manager);
  EXPECT_EQ(std::string(args.strName), "CDSA");
  EXPECT_EQ(args.nChannelIndex, 0);
  EXPECT_EQ(args.nSegmentLength, 10);
  EXPECT_EQ(args.dFftLength, 1.0);
  EXPECT_EQ(args.nMaxFrequency, 128);
  EXPECT_EQ(args.nColorMapHigh, 100);
  EXPECT_EQ(args.bColorScaleEditable, 1);
  EXPECT_EQ(StoreModuleRecord(*module), record);
  EXPECT_NE(module->GetCalcState(), 0);
  EXPECT_TRUE(CdsaOutcomeOf(*module) == before);
}

TEST_F(CdsaDialog, TheColourMapOrTheFrequencyRangeAloneKeepTheSpectra) {
  script.answers.nMinFrequency = 2;
  script.answers.nMaxFrequency = 40;
  script.answers.nColorMapLow = 5;
  script.answers.nColorMapHigh = 50;
  script.answers.bLinearAmplitude = 0;
  EXPECT_EQ(module->EditSettings(0, 1), 0);
  EXPECT_NE(module->GetCalcState(), 0);
  EXPECT_TRUE(CdsaOutcomeOf(*module) == before);
  int low = 0, high = 0, linear = 1;
  module->GetColorScale(&low, &high, &linear);
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 50);
  EXPECT_EQ(linear, 0);
  double minimum = 0, maximum = 0;
  int increment = 0;
  module->GetYRange(&minimum, &maximum, &increment);
  EXPECT_EQ(minimum, 2);
  EXPECT_EQ(maximum, 40);
  CString name;
  module->GetName(name);
  EXPECT_EQ(std::string(name), "CDSA 1");
}

TEST_F(CdsaDialog, ACalculatedSettingRestartsTheCalculation) {
  struct Case {
    const char* what;
    void (*change)(tagCDSPECTRAANSWERS&);
  } cases[] = {
      {"montage", [](tagCDSPECTRAANSWERS& a) { a.nMontageIndex = 1; }},
      {"channel", [](tagCDSPECTRAANSWERS& a) { a.nChannelIndex = 1; }},
      {"synchronisation", [](tagCDSPECTRAANSWERS& a) { a.bSyncWithEpoch = 1; }},
      {"segment length", [](tagCDSPECTRAANSWERS& a) { a.nEpochSize = 20; }},
      {"overlap", [](tagCDSPECTRAANSWERS& a) { a.nOverlap = 50; }},
      {"FFT length", [](tagCDSPECTRAANSWERS& a) { a.dFftLength = 0.5; }},
  };
  const tagCDSPECTRAANSWERS unchanged = script.answers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    script.answers = unchanged;
    c.change(script.answers);
    EXPECT_EQ(module->EditSettings(0, 0), 0);
    EXPECT_EQ(module->GetCalcState(), 0);
    EXPECT_EQ(module->IsCompatible(), 1);
    EXPECT_EQ(module->IsInitialized(), 0);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaModule, WithoutAWindowItAnswersAndIgnores) {
  ASSERT_NO_FATAL_FAILURE(OpenKitRecording("windowless.sig", {{40, 0}}, &CdsaVaried));
  std::unique_ptr<CDedModuleCDSpectra> module = Load(CdsaOnC3());
  Compute(*module, 10);
  modulekit::ExpectWindowlessAnswers(*module);
  EXPECT_EQ(module->GetGraphType(), 6);
  EXPECT_EQ(module->GetDisplayStyle(), 2);
  EXPECT_EQ(module->GetAlarmStatus(), 0);
  EXPECT_EQ(module->GetColor(), 0u);
  double amax = -3, amin = -3;
  int t1 = -3, t2 = -3, flash = -3;
  module->GetAlarmSettings(&amax, &amin, &t1, &t2);
  module->GetDigitalFlash(&flash);
  EXPECT_EQ(amax + amin + t1 + t2 + flash, -15);
  EXPECT_EQ(Reports(), 0);
}

// ---- The window -------------------------------------------------------------------------------------------------

class CdsaWindow : public graphtest::GraphTest {
 protected:
  void SetUp() override {
    graphtest::GraphTest::SetUp();
    ASSERT_TRUE(MakeCdsaRecording(folder / "window.sig"));
    ASSERT_TRUE(manager.Open(FALSE, (folder / "window.sig").c_str(), TRUE));
  }
  void TearDown() override {
    module.reset();
    graphtest::GraphTest::TearDown();
  }
  int ModuleReports() const {
    return static_cast<int>(std::count(asserts.Units().begin(), asserts.Units().end(), std::string(kCdsaTestUnit)));
  }
  // A module of 30-s segments with that FFT length on C3 showing 0 to 64 Hz, its minute computed, its
  // window made.
  void Make(double fftLength, int hScroll = 1) {
    Fields fields = CdsaOnC3();
    fields.fftLength = fftLength;
    fields.maximum = 64;
    fields.high = 40;
    module.reset(static_cast<CDedModuleCDSpectra*>(LoadModuleRecord(cdspectrarecord::Record(fields)).release()));
    modulekit::KitWorkspace workspace(manager);
    workspace.Add(*module);
    workspace.Bind();
    ASSERT_TRUE(workspace.Prepare());
    workspace.PassToEnd(20);
    module->CreateGraphWindow(CRect(0, 0, 800, 240), hScroll, &host, 0, 0);
    ASSERT_TRUE(module->GetWindow());
    module->SetTimeScale(60 / 3600.0f);
  }

  testsupport::TempFolder folder{"liveplot-cdspectra-window"};
  CSigFileManager manager;
  std::unique_ptr<CDedModuleCDSpectra> module;
};

TEST_F(CdsaWindow, TheModuleBuildsItsTimeFrequencyWindow) {
  struct Case {
    double fftLength;
    double rowStep;
    int rows;
  } cases[] = {{1.0, 1.0, 129}, {4.0, 0.5, 257}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "FFT " << c.fftLength << " s");
    Make(c.fftLength);
    CLPTimeFreqWnd& window = *module->GetWindow();
    EXPECT_EQ(std::string(window.GetTitle()), "CDSA");
    EXPECT_EQ(std::string(window.GetAxisLabel()), " ");
    EXPECT_EQ(window.GetDlgCtrlID(), 10);
    EXPECT_EQ(window.GetStyle(), 31u);
    double lowest = -1, highest = -1, step = -1;
    window.GetYGrid(lowest, highest, step);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 128);
    EXPECT_EQ(step, c.rowStep);
    EXPECT_EQ(window.GetGridRowCount(), c.rows);
    EXPECT_EQ(window.GetGridRowCount(), module->GetNumValuesPerStep());
    double low = -1, high = -1;
    window.GetYRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 64);
    window.GetValueRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 40);
    ASSERT_EQ(window.GetNumColors(), 32u);
    EXPECT_TRUE(std::equal(kCdsaColorTable, kCdsaColorTable + 32, window.GetColorTable()));
    double first = -1, last = -1, xStep = -1;
    window.GetXDataRange(first, last, xStep);
    EXPECT_EQ(last, 59);
    EXPECT_EQ(xStep, 1);
    // It paints from the module's arrays: second 40 shows spectrum 2, whose 10-Hz row holds its peak.
    EXPECT_EQ(window.GetColumnAt(40), 2);
    const UINT row = static_cast<UINT>(10 / c.rowStep);
    EXPECT_EQ(CdsaPeakOf(*module, 1), row);
    EXPECT_EQ(window.EvalXY(40, 10), module->Spectra().Get(static_cast<UINT>(module->GetNumValuesPerStep()) + row));
  }
  EXPECT_EQ(module->GetGraphType(), 6);
  EXPECT_EQ(ModuleReports(), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaWindow, TheKeepFlagHandsTheWindowItsDataAgainAndItsFrequencyRangeComesBack) {
  Make(1.0, 0);
  CLPTimeFreqWnd* window = module->GetWindow();
  EXPECT_EQ(window->GetStyle(), 30u);
  // The reader zooms the frequencies in the window.
  window->SetYRange(2, 40);
  module->CreateGraphWindow(CRect(0, 0, 800, 240), 1, &host, 1, 0);
  ASSERT_EQ(module->GetWindow(), window);
  EXPECT_EQ(window->GetStyle(), 31u);
  EXPECT_TRUE(window->IsHScrollOn());
  EXPECT_TRUE(window->GetStartTime() == manager.GetStartTime());
  double minimum = 0, maximum = 0;
  int increment = 0;
  module->GetYRange(&minimum, &maximum, &increment);
  EXPECT_EQ(minimum, 2);
  EXPECT_EQ(maximum, 40);
  EXPECT_EQ(window->GetColumnAt(40), 2);
  // Stored with the window's range, and taken back when the window goes.
  window->SetYRange(5, 45);
  std::unique_ptr<CModule> stored = LoadModuleRecord(StoreModuleRecord(*module));
  stored->GetYRange(&minimum, &maximum, &increment);
  EXPECT_EQ(minimum, 5);
  EXPECT_EQ(maximum, 45);
  window->SetYRange(3, 33);
  module->DestroyGraphWindow();
  EXPECT_EQ(module->GetWindow(), nullptr);
  module->GetYRange(&minimum, &maximum, &increment);
  EXPECT_EQ(minimum, 3);
  EXPECT_EQ(maximum, 33);
  EXPECT_EQ(ModuleReports(), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaWindow, ACursorWithoutFrequencyKeepsTheWindowsOne) {
  Make(1.0);
  CLPTimeFreqWnd& window = *module->GetWindow();
  module->DisplayCursor(30, 20);
  EXPECT_EQ(module->IsCursorVisible(), 1);
  EXPECT_EQ(module->GetCursor(), 30);
  EXPECT_EQ(window.GetCursorY(), 20);
  module->DisplayCursor(45, -1);
  EXPECT_EQ(module->GetCursor(), 45);
  EXPECT_EQ(window.GetCursorY(), 20);
  module->DisplayCursor(50, 12);
  EXPECT_EQ(window.GetCursorY(), 12);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CdsaWindow, ANewSpectrumSizeLendsTheWindowAZeroedArray) {
  Make(1.0);
  CLPTimeFreqWnd& window = *module->GetWindow();
  ASSERT_GT(window.EvalXY(40, 10), 1.0);
  modulekit::DialogScript<CModDlgCDSpectra> script;
  script.answers.strGraphName = "CDSA";
  script.answers.strChannelName = "C3";
  script.answers.nEpochSize = 30;
  script.answers.dFftLength = 4.0;
  script.answers.nMaxFrequency = 64;
  script.answers.nColorMapHigh = 40;
  EXPECT_EQ(module->EditSettings(0, 1), 0);
  EXPECT_EQ(module->GetCalcState(), 0);
  EXPECT_EQ(module->GetNumValuesPerStep(), 257);
  // Room for the spectra of four hours of 30-s segments, every value 0, and the window reads it.
  ASSERT_EQ(module->Spectra().GetSize(), (kGrowthSteps / 30 + 1) * 257u);
  for (UINT i = 0; i < module->Spectra().GetSize(); i += 97) ASSERT_EQ(module->Spectra().Get(i), 0.0f) << i;
  EXPECT_EQ(window.GetColumnAt(40), 2);
  EXPECT_EQ(window.EvalXY(40, 10), 0.0);
  EXPECT_EQ(ModuleReports(), 0);
}

TEST_F(CdsaWindow, ThePrintedPageShowsTheSpectraOfTheModuleRunByRunAndItsTitle) {
  Make(1.0);
  CLPTimeFreqWnd& window = *module->GetWindow();
  // The plot of a page without the Y axis and the title: 60 items of 100 printer pixels over 1,200 rows.
  window.SetStyle(0x03);
  plottest::PdfPrinter printer(folder);
  CPrintInfo info;
  const CRect area(300, 300, 6300, 1500 + 125);
  module->OnBeginPrinting(&printer.dc, &info, area, 0);
  info.m_nCurPage = 1;
  module->OnPrint(&printer.dc, &info);
  std::vector<CRect> fills;
  for (const platform::ui::DrawRecord& r : printer.recorder->Records()) {
    if (r.kind != platform::ui::DrawRecord::Kind::Blt || r.rop != PATCOPY) continue;
    CRect rect(r.rect);
    rect.NormalizeRect();
    // Each cell as the window's value of its first item and its bottom row: 64 Hz over 1,200 rows.
    const int item = (rect.left - area.left) / 100;
    const double hz = (area.top + 1200 - rect.bottom) * 64.0 / 1200;
    ASSERT_EQ(r.brush.color, window.ValueToColor(window.EvalXY(item, hz))) << item << " " << hz;
    fills.push_back(rect);
  }
  // The two spectra of the minute, each over its seconds, cover the plot without overlapping: runs of items
  // and of rows of one colour, never a rectangle per second.
  int area2 = 0;
  std::vector<int> lefts;
  for (const CRect& f : fills) {
    area2 += f.Width() * f.Height();
    if (std::find(lefts.begin(), lefts.end(), f.left) == lefts.end()) lefts.push_back(f.left);
  }
  EXPECT_EQ(area2, 6000 * 1200);
  EXPECT_EQ(lefts.size(), 2u);
  EXPECT_LT(fills.size(), 2u * 129);
  // With the title and the Y axis bands the page ends with the title row: the label, then the name.
  window.SetStyle(31);
  plottest::PdfPrinter titled(folder);
  module->OnBeginPrinting(&titled.dc, &info, area, 0);
  module->OnPrint(&titled.dc, &info);
  const std::vector<graphtest::DrawnText> texts = graphtest::TextsOf(titled.recorder->Records());
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2].text, " ");
  EXPECT_EQ(texts.back().text, "CDSA");
  EXPECT_EQ(titled.recorder->Records().back().text, "CDSA");
  EXPECT_EQ(ModuleReports(), 0);
  EXPECT_EQ(Reports(), 0);
}
