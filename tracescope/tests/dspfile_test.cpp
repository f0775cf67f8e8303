#include "tracescope/document/dspfile.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "platform/base/workpool.h"
#include "filesettest.h"
#include "shelltest.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspcache.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"
#include "workbench/calibration/dsprec.h"
#include "workbench/display/sensitivitysettings.h"

using filesettest::GroupSpec;
using filesettest::ItemSpec;
using filesettest::MontageSpec;
using filesettest::SignalSpec;

namespace {

// A view as the display file sees it: records per page and the point offset, and the display file it owns.
class TestView : public CTraceView {
 public:
  void SetRecordsPerPage(UINT records) { m_nRecordsPerPage = records; }
  void Own(CDspFile* file) { m_DrawInfo.m_pDspFile = file; }
  void SetFirstRecord(int record) { m_DrawInfo.m_nFirstRecord = record; }
};

constexpr LONG kSamples = 64;  // the writer's samples per record
constexpr LONG kRecords = 20;

// Channel c holds 1000 c + its sample number: every formatted value names where it came from.
float Ramp(UINT channel, LONG sample) { return static_cast<float>(1000 * channel + sample); }

// Three EEG channels (type 1) and two of type 2, the display montage "Summe" whose channel adds the 129
// samples around each sample of Fp1 (a window of the record before, the record and the record after),
// and the display montage "Bipolar".
SignalSpec FiveChannels() {
  SignalSpec signal;
  signal.channels = {{"Fp1", 1, 256}, {"Fp2", 1, 256}, {"C3", 1, 256}, {"EKG", 2, 256}, {"EMG", 2, 256}};
  signal.adMin = -32768;
  signal.worldMin = -32768.0f;
  signal.adMax = 32767;
  signal.worldMax = 32767.0f;
  signal.value = Ramp;
  signal.montages = {{"Summe", {{"S", "SUM(FP1,64,64)"}}}, {"Bipolar", {{"Fp1-Fp2", "FP1-FP2"}, {"Fp2-C3", "FP2-C3"}}}};
  return signal;
}

// The value of the moving sum over Fp1 at sample g of a recording of `records` records.
float WindowSum(LONG g, LONG records) {
  double sum = 0;
  for (LONG k = g - 64; k <= g + 64; ++k)
    if (k >= 0 && k < records * kSamples) sum += static_cast<double>(k);
  return static_cast<float>(sum);
}

// A montage of 24 channels, each the moving sum over one channel less the next channel ("Summen"), and its
// first 16 channels as a montage of their own ("Halb").
SignalSpec SumsOfNeighbours() {
  constexpr int kChannels = 24;
  SignalSpec signal;
  signal.channels.clear();
  MontageSpec sums{"Summen", {}}, half{"Halb", {}};
  for (int c = 0; c < kChannels; ++c) {
    const std::string name = "E" + std::to_string(c + 1);
    signal.channels.push_back({name.c_str(), 1, 256});
    const std::string next = "E" + std::to_string((c + 1) % kChannels + 1);
    sums.channels.push_back({(name + "-" + next).c_str(), ("SUM(" + name + ",32,32)-" + next).c_str()});
    if (c < 16) half.channels.push_back(sums.channels.back());
  }
  signal.value = [](UINT channel, LONG sample) {
    return static_cast<float>(0.3 * std::sin(0.01 * (channel + 1) * sample) + 0.001 * ((sample * 7 + channel) % 11));
  };
  signal.montages = {sums, half};
  return signal;
}

class DspFileTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    doc.m_bAutoDelete = FALSE;
    std::filesystem::remove(UserFile("hwsetup.ini"));
    std::filesystem::remove(UserFile("Gridset.Ini"));
  }
  void TearDown() override {
    CDspFile::Destroy(second);
    view.Own(nullptr);
    CDspFile::Destroy(file);
    if (set) set->Close();
    CFilterSet::GetInstance()->DeleteAll();
  }
  static std::string UserFile(const char* name) { return shelltest::Native(CString(KvtGetUserPath()) + name); }
  // Writes and opens a recording whose records all lie in one sample section, with the groups and events
  // given (groups numbered from 2 on: 0 is a group of the recording's own marks, 1 the section group).
  void Open(const SignalSpec& signal, std::vector<GroupSpec> groups = {}, std::vector<ItemSpec> items = {},
            LONG records = kRecords) {
    groups.insert(groups.begin(), {{"D0000000-0000-0000-0000-000000000000", "Grenze", 0, 0, 7, 0},
                                   filesettest::SectionGroup()});
    items.insert(items.begin(), ItemSpec{1, 0, records * signal.samplesRecord - 1, "Abschnitt"});
    path = folder / "rec.sig";
    ASSERT_TRUE(filesettest::MakeRecording(path, records, groups, items, signal));
    LONG error = 0;
    set = CVSigFile::Open(&doc, path.c_str(), 0, &error);
    ASSERT_NE(set, nullptr) << error;
    ASSERT_EQ(set->GetNumRecords(), records);
  }
  // The display file of the view, with P points per record and the montage (null: the start montage).
  CDspFile* Make(int points, CLogicalMontage* montage = nullptr) {
    file = CDspFile::Create(set, &view, montage, points, 1);
    view.Own(file);
    return file;
  }
  CRecordingMontage* Recording() {
    return const_cast<CPhysicalMontage*>(set->GetPhysicalMontage())->GetRecordingMontageAt(0);
  }
  CLogicalMontage* Display(const char* name) { return Recording()->GetReformatedMontage(name); }
  // The low-pass filter "Tief" of order 2 at 0.5 Hz for 256 Hz in the filter set.
  static void AddLowFilter() {
    CFilter* low = CFilterSet::GetInstance()->AddNew();
    low->SetName("Tief");
    low->SetFilterType(2);
    low->Add(256, 0, "", 1, 2, 0.5f, 128.0f);
  }
  // The display records of 16 points of records from .. to of a recording of `records` records as the whole
  // reformatter of the display file's montage gives them, evaluated record by record from a jump to `from`.
  std::vector<CDspRec> WholeMontage(int from, int to, LONG records) {
    CCReformater whole;
    EXPECT_TRUE(whole.Compile(file->GetMontage(), file->GetFilter(0), file->GetFilter(1), file->GetFilter(2)));
    whole.SetThreads(1);
    const int first = whole.GetFirstRecOfs(), last = whole.GetLastRecOfs();
    std::vector<std::unique_ptr<CFmtSigRec>> window;
    std::vector<CFmtSigRec*> inputs;
    auto read = [&](int r) {
      window.emplace_back(set->CreateCompatibleFmtCapturon());
      if (r < 0 || r >= records) {
        window.back()->SetAll(0.0f);
      } else {
        set->MoveTo(r);
        EXPECT_TRUE(set->ReadFmtRecord(window.back().get()));
      }
      inputs.push_back(window.back().get());
    };
    std::vector<CDspRec> out(static_cast<size_t>(to - from + 1));
    std::unique_ptr<CFmtSigRec> output(whole.CreateCompatibleFmtSigRec());
    for (int r = from; r <= to; ++r) {
      inputs.clear();
      if (r == from) {
        for (int k = first; k <= last; ++k) read(r + k);
      } else {
        read(r + last);
      }
      whole.Eval(inputs.data(), output.get(), r == from);
      out[static_cast<size_t>(r - from)].Assign(output.get(), 16, 256.0f);
    }
    return out;
  }
  // The cache's display records of records from .. to, against those expected from record `start` on.
  void ExpectPage(int from, int to, const std::vector<CDspRec>& expected, int start, const char* what) {
    SCOPED_TRACE(what);
    for (int r = from; r <= to; ++r) {
      const CDspRec* display = file->LookUpDisplayRecord(r);
      ASSERT_NE(display, nullptr) << r;
      const CDspRec& want = expected[static_cast<size_t>(r - start)];
      ASSERT_EQ(display->GetNumChannels(), want.GetNumChannels());
      for (UINT c = 0; c < display->GetNumChannels(); ++c)
        for (UINT i = 0; i < 16; ++i) ASSERT_EQ(display->GetAt(c, i), want.GetAt(c, i)) << r << " " << c << " " << i;
    }
  }
  static std::string Name(const CStatusItem* item) { return item ? std::string(item->GetName()) : "-"; }

  class TestApp : public CSigApp {
   public:
    void SetBrowseEdition(BOOL browse) { m_bBrowseEdition = browse; }
  };
  TestApp app;
  CSigDoc doc;
  TestView view;
  testsupport::TempFolder folder{"dspfile"};
  std::string path;
  CVSigFile* set = nullptr;
  CDspFile* file = nullptr;
  CDspFile* second = nullptr;
};

// ---- Display points ---------------------------------------------------------------------------------------

TEST_F(DspFileTest, DisplayPointsConvertThroughTheSampleToPointTable) {
  Open(FiveChannels());
  Make(64);
  for (LONG s = 0; s < 2 * kSamples; ++s) {
    EXPECT_EQ(file->SampleToDisplayPoint(s), s);
    EXPECT_EQ(file->DisplayPointToSample(s), s);
  }
  file->SetPointsPerRecord(1);
  for (LONG s = 0; s < kSamples; ++s) EXPECT_EQ(file->SampleToDisplayPoint(s), 0) << s;
  EXPECT_EQ(file->SampleToDisplayPoint(3 * kSamples + 5), 3);
  EXPECT_EQ(file->DisplayPointToSample(3), 3 * kSamples);
  // Four samples a point: point 130 is record 8, point 2; sample 520 is record 8, sample 8.
  file->SetPointsPerRecord(16);
  EXPECT_EQ(file->DisplayPointToSample(130), 520);
  EXPECT_EQ(file->SampleToDisplayPoint(520), 130);
  for (LONG s = 0; s < kSamples; ++s) EXPECT_EQ(file->SampleToDisplayPoint(s), s / 4) << s;
  // A sample before the sequence stays outside it.
  EXPECT_LT(file->SampleToDisplayPoint(-1), 0);
}

// Recordings of other devices store other record lengths; 64 points then repeat or pick samples, and the
// sample-to-point table never reaches beyond its S entries (the sanitizer build checks the page's reads).
TEST_F(DspFileTest, OtherRecordLengthsKeepTheTableInsideItsEntries) {
  struct Case {
    WORD samples;
    std::vector<std::pair<LONG, LONG>> sampleToPoint, pointToSample;
  };
  const Case cases[] = {
      {32, {{0, 0}, {1, 2}, {31, 62}, {32, 64}, {45, 90}}, {{2, 1}, {3, 1}, {63, 31}, {64, 32}, {91, 45}}},
      {48, {{1, 2}, {2, 3}, {3, 4}, {47, 63}, {49, 66}}, {{2, 1}, {3, 2}, {63, 47}, {66, 49}}},
      {256, {{520, 130}, {3, 0}, {4, 1}, {255, 63}}, {{130, 520}, {63, 252}, {64, 256}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    SignalSpec signal = FiveChannels();
    signal.channels.resize(1);
    signal.montages.clear();
    signal.samplesRecord = c.samples;
    Open(signal, {filesettest::AnnotationGroup()}, {{2, 0, c.samples * 5 + 3, "lang"}}, 8);
    ASSERT_EQ(set->GetSamplesRecord(), c.samples);
    view.SetRecordsPerPage(8);
    Make(64);
    for (const auto& [sample, point] : c.sampleToPoint) EXPECT_EQ(file->SampleToDisplayPoint(sample), point) << sample;
    for (const auto& [point, sample] : c.pointToSample) EXPECT_EQ(file->DisplayPointToSample(point), sample) << point;
    // With no fewer points than samples every sample's point shows that sample.
    for (LONG s = 0; c.samples <= 64 && s < 2 * c.samples; ++s)
      EXPECT_EQ(file->DisplayPointToSample(file->SampleToDisplayPoint(s)), s);
    // The page: every display point of its records, and its events.
    for (int point = 0; point < 8 * 64; ++point) {
      int found = 0;
      const float value = file->GetDisplayValue(point, 0, &found);
      ASSERT_EQ(found, 1) << point;
      const LONG sample = c.samples >= 64 ? -1 : file->DisplayPointToSample(point);
      if (sample >= 0) {
        EXPECT_EQ(value, Ramp(0, sample)) << point;
      }
    }
    CStatusItemItr page(file, 0, 7);
    EXPECT_EQ(Name(page.GetNext()), "lang");
    view.Own(nullptr);
    CDspFile::Destroy(file);
    file = nullptr;
    set->Close();
    set = nullptr;
  }
}

// ---- Points per record and the page cache ----------------------------------------------------------------

TEST_F(DspFileTest, PointsPerRecordRebuildTheCacheOnlyWhenItsSizeChanges) {
  Open(FiveChannels());
  view.SetRecordsPerPage(10);
  Make(64);
  CDspCache* cache = file->GetPageCache();
  EXPECT_EQ(cache->GetSize(), 11u);
  ASSERT_NE(file->LookUpDisplayRecord(3), nullptr);
  EXPECT_EQ(cache->GetLoadCount(), 1u);

  // The same P and the same records per page: nothing happens, the record stays cached.
  file->SetPointsPerRecord(64);
  EXPECT_EQ(file->GetPageCache(), cache);
  ASSERT_NE(file->LookUpDisplayRecord(3), nullptr);
  EXPECT_EQ(cache->GetLoadCount(), 1u);

  // A new P keeps the cache of the same size but empties it; the page moves to the start of its first record.
  view.SetPointOffset(40);
  file->SetPointsPerRecord(32);
  EXPECT_EQ(file->GetPageCache(), cache);
  EXPECT_EQ(view.GetPointOffset(), 0);
  const CDspRec* record = file->LookUpDisplayRecord(3);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(cache->GetLoadCount(), 2u);
  EXPECT_EQ(record->GetNumSamples(), 32u);

  // A page of another length makes a cache of its size.
  view.SetRecordsPerPage(4);
  file->SetPointsPerRecord(32);
  EXPECT_NE(file->GetPageCache(), nullptr);
  EXPECT_EQ(file->GetPageCache()->GetSize(), 5u);
  EXPECT_EQ(file->GetPageCache()->GetLoadCount(), 0u);

  // Without the cache-page flag the cache holds one record.
  second = CDspFile::Create(set, nullptr, nullptr, 64, 0);
  EXPECT_EQ(second->GetPageCache()->GetSize(), 1u);
}

TEST_F(DspFileTest, PagingForwardByOneRecordLoadsOneAndHitsTen) {
  Open(FiveChannels());
  view.SetRecordsPerPage(10);
  Make(64);
  CDspCache* cache = file->GetPageCache();
  for (int r = 0; r <= 10; ++r) ASSERT_NE(file->LookUpDisplayRecord(r), nullptr);
  EXPECT_EQ(cache->GetLoadCount(), 11u);
  for (int r = 1; r <= 11; ++r) ASSERT_NE(file->LookUpDisplayRecord(r), nullptr);
  EXPECT_EQ(cache->GetLoadCount(), 12u);
  // Beyond the recording and record -1 there is nothing, and nothing is loaded.
  EXPECT_EQ(file->LookUpDisplayRecord(-1), nullptr);
  EXPECT_EQ(file->LookUpDisplayRecord(kRecords), nullptr);
  EXPECT_EQ(cache->GetLoadCount(), 12u);

  // Hiding a channel empties the cache: every record of the page is formatted again, with one row less.
  file->ShowChannel(1, 0);
  for (int r = 1; r <= 11; ++r) {
    const CDspRec* record = file->LookUpDisplayRecord(r);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetNumChannels(), 4u);
  }
  EXPECT_EQ(cache->GetLoadCount(), 23u);
  // Row 1 now shows channel 2 (C3).
  int found = 0;
  EXPECT_EQ(file->GetDisplayValue(5 * 64 + 7, 1, &found), Ramp(2, 5 * 64 + 7));
  EXPECT_EQ(found, 1);
}

TEST_F(DspFileTest, AFailedReadIsNotKeptAndTheNextLookUpTriesAgain) {
  Open(FiveChannels());
  view.SetRecordsPerPage(10);
  Make(64);
  // The recording's records (the writer's upper-case file) lose the last three behind the file set's back:
  // reading them fails.
  const std::string records = folder / "REC.SIG";
  std::filesystem::resize_file(records, std::filesystem::file_size(records) - 3 * (8 + 2 * 5 * kSamples));
  int found = 1;
  EXPECT_EQ(file->LookUpDisplayRecord(kRecords - 1), nullptr);
  EXPECT_EQ(file->GetDisplayValue((kRecords - 1) * 64, 0, &found), 0.0f);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(file->IsIOError());
  const UINT loads = file->GetPageCache()->GetLoadCount();
  EXPECT_EQ(file->LookUpDisplayRecord(kRecords - 1), nullptr);
  EXPECT_EQ(file->GetPageCache()->GetLoadCount(), loads + 1);
  file->ClearIOError();
  EXPECT_FALSE(file->IsIOError());
  // The records before stay readable.
  ASSERT_NE(file->LookUpDisplayRecord(0), nullptr);
  EXPECT_EQ(file->GetDisplayValue(3, 2, &found), Ramp(2, 3));
}

// ---- Rows ------------------------------------------------------------------------------------------------

TEST_F(DspFileTest, ShownChannelsTakeTheRowsInMontageOrder) {
  Open(FiveChannels());
  Make(64);
  EXPECT_EQ(file->m_nShownRows, 5);
  file->ShowChannel(1, 0);
  file->ShowChannel(3, 0);
  EXPECT_EQ(file->m_nShownRows, 3);
  const int rows[] = {0, 5, 1, 5, 2};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(file->GetChannelRow(c), rows[c]) << c;
  EXPECT_EQ(file->GetRowChannel(0), 0);
  EXPECT_EQ(file->GetRowChannel(1), 2);
  EXPECT_EQ(file->GetRowChannel(2), 4);
  EXPECT_TRUE(file->IsLabelShown("c3"));
  EXPECT_FALSE(file->IsLabelShown("Fp2"));
  for (int c : {0, 2, 4}) file->ShowChannel(c, 0);
  EXPECT_EQ(file->m_nShownRows, 0);
  file->ShowChannel(2, 1);
  EXPECT_EQ(file->m_nShownRows, 1);
  EXPECT_EQ(file->GetChannelRow(2), 0);
  EXPECT_EQ(file->GetRowChannel(0), 2);
  file->ShowAllChannels();
  EXPECT_EQ(file->m_nShownRows, 5);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(file->GetChannelRow(c), c);

  // Wide rows are counted over the shown rows.
  file->SetWideChannel(1, 1);
  file->SetWideChannel(3, 1);
  EXPECT_EQ(file->CountWideRowsUpTo(2), 1);
  EXPECT_EQ(file->GetNumWideRows(), 2);
}

TEST_F(DspFileTest, ChannelIndexesOutsideTheMontageAreReported) {
  Open(FiveChannels());
  Make(64);
  shelltest::ReportedAssertions reported;
  EXPECT_EQ(file->GetSensitivity(5), 0.0f);
  file->SetSensitivity(-1, 7.0f);
  file->ShowChannel(128, 0);
  EXPECT_EQ(file->GetFilter(3), nullptr);
  EXPECT_EQ(file->GetNumGridLines(0), 0);
  EXPECT_EQ(reported.Sources(), (std::vector<std::string>{"dspfile", "DSPFILE", "DSPFILE", "DSPFILE", "dspfile"}));
  EXPECT_EQ(file->m_nShownRows, 5);
}

// ---- Creation -------------------------------------------------------------------------------------------

TEST_F(DspFileTest, ANewDisplayFileStartsFromTheSettingsOfTheChannelTypes) {
  testsupport::WriteBytes(UserFile("Gridset.Ini"),
                          "[Version]\r\nMajor=1\r\n[Grid Settings]\r\nTT_1=-50,50\r\nTT_2=-37.5,37.5,-75,75\r\n");
  Open(FiveChannels());
  app.GetAppCfg().SetSensitivity(1, 7.0f);
  app.GetAppCfg().SetSensitivity(2, 100.0f);
  app.GetAppCfg().SetWidthNormal(2, 0);
  app.GetAppCfg().SetClipTraces(1);
  // Whatever the document asks for later montages, the first one takes the values of the channel types.
  struct Case {
    int reset, channelBar;
  };
  for (const Case c : {Case{1, -1}, Case{0, -1}, Case{0, 2}}) {
    SCOPED_TRACE(c.reset * 10 + c.channelBar);
    doc.SetResetDisplayOnMontage(c.reset);
    doc.SetChannelBarSel(c.channelBar);
    Make(64);
    EXPECT_EQ(file->m_nShownRows, 5);
    EXPECT_EQ(file->GetSensitivity(0), 7.0f);
    EXPECT_EQ(file->GetSensitivity(4), 100.0f);
    EXPECT_FALSE(file->IsWideChannel(0));
    EXPECT_TRUE(file->IsWideChannel(3));
    EXPECT_TRUE(file->GetClipTraces());
    EXPECT_EQ(file->GetMontage(), Recording());
    ASSERT_EQ(file->GetNumGridLines(2), 4);
    EXPECT_EQ(file->GetGridLineAt(2, 1), 37.5f);
    EXPECT_EQ(file->GetNumGridLines(3), 0);
    // A later montage with the flag clear keeps the channels' values.
    file->SetSensitivity(0, 30.0f);
    file->SetMontage(Display("Bipolar"));
    EXPECT_EQ(file->GetSensitivity(0), c.reset ? 7.0f : 30.0f);
    EXPECT_EQ(file->IsRecordingMontage(), 0);
    view.Own(nullptr);
    CDspFile::Destroy(file);
    file = nullptr;
  }
  // "StartWithRefMtg": the first display montage of the recording montage.
  app.GetAppCfg().SetStartWithRefMtg(1);
  Make(64);
  EXPECT_EQ(CString(file->GetMontage()->GetMontageName()), CString("Summe"));
  EXPECT_NE(file->GetReformater(), nullptr);
}

// ---- Per-type settings ----------------------------------------------------------------------------------

TEST_F(DspFileTest, ATypesSettingIsTheMostFrequentValueOfItsChannels) {
  Open(FiveChannels());
  Make(64);
  CAppCfg& cfg = app.GetAppCfg();
  struct Case {
    int channel;
    float value;
    float stored;
    std::vector<float> after;
  };
  const Case cases[] = {{2, 30.0f, 70.0f, {70, 70, 30}}, {0, 50.0f, 50.0f, {50, 70, 50}}};
  for (const Case& c : cases) {
    for (int ch = 0; ch < 3; ++ch) file->SetSensitivity(ch, ch == 2 ? 50.0f : 70.0f);
    file->SetSensitivity(c.channel, c.value);
    EXPECT_EQ(cfg.GetSensitivity(1), c.stored);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(file->GetSensitivity(ch), c.after[ch]) << ch;
  }
  // One each: the first channel of the type in montage order wins.
  file->SetBaseLine(4, 50.0f);
  file->SetBaseLine(3, 30.0f);
  EXPECT_EQ(cfg.GetBaseLine(2), 30.0f);
  // The wide flag is stored as its opposite.
  for (int ch = 0; ch < 3; ++ch) file->SetWideChannel(ch, 1);
  EXPECT_EQ(cfg.GetWidthNormal(1), 0);
  file->SetWideChannel(0, 0);
  file->SetWideChannel(1, 0);
  EXPECT_EQ(cfg.GetWidthNormal(1), 1);
  file->SetGridOn(3, 1);
  EXPECT_EQ(cfg.GetGridOn(2), 1);

  // A new montage takes the values of the channel types.
  cfg.SetSensitivity(1, 7.0f);
  cfg.SetSensitivity(2, 100.0f);
  ASSERT_TRUE(file->SetMontageAndBuild(Display("Bipolar")));
  EXPECT_EQ(file->GetSensitivity(0), 7.0f);
  EXPECT_EQ(file->GetSensitivity(1), 7.0f);
  EXPECT_EQ(file->m_nShownRows, 2);
}

TEST_F(DspFileTest, SensitivitiesStepThroughTheLevelsOfTheirType) {
  Open(FiveChannels());
  Make(64);
  const CSensitivitySettings* levels = CSensitivitySettings::GetInstance();
  for (int ch = 0; ch < 5; ++ch) file->SetSensitivity(ch, 70.0f);
  const float up1 = levels->Increase(1, 70.0f), up2 = levels->Increase(2, 70.0f);
  ASSERT_NE(up1, 70.0f);
  EXPECT_EQ(file->IncreaseSensitivities(2), 1);
  EXPECT_EQ(file->GetSensitivity(0), 70.0f);
  EXPECT_EQ(file->GetSensitivity(3), up2);
  EXPECT_EQ(file->GetSensitivity(4), up2);
  EXPECT_EQ(file->IncreaseSensitivities(0), 1);
  EXPECT_EQ(file->GetSensitivity(0), up1);
  EXPECT_EQ(file->GetSensitivity(3), levels->Increase(2, up2));
  EXPECT_EQ(file->DecreaseSensitivities(1), 1);
  EXPECT_EQ(file->GetSensitivity(1), levels->Decrease(1, up1));
  // Only hidden channels change: 0.
  for (int ch = 0; ch < 3; ++ch) file->ShowChannel(ch, 0);
  EXPECT_EQ(file->IncreaseSensitivities(1), 0);
  // Nothing to change: 0.
  const float lowest = levels->GetSensitivityLevelAt(2, 0);
  file->SetSensitivity(3, lowest);
  file->SetSensitivity(4, lowest);
  EXPECT_EQ(file->IncreaseSensitivities(2), 0);
}

// ---- Display filters and the reformatter -------------------------------------------------------------------

class DspFilterTest : public DspFileTest {
 protected:
  // A montage of its own: a channel of type 1 at 100 Hz and one at 128 Hz.
  void SetUp() override {
    DspFileTest::SetUp();
    physical = new CPhysicalMontage("Filter", 0);
    physical->AddElectrode("A1", CPhysicalMontage::GetStdElecPosition("Cz"));
    physical->AddElectrode("A2", CPhysicalMontage::GetStdElecPosition("Cz"));
    montage = physical->CreateRecordingMontage();
    montage->SetMontageName("Hundert");
    montage->SetBaseFrequency(3200);
    montage->AddChannel("A1", "", 1, 1, 100, 0, 1, "");
    montage->AddChannel("A2", "", 1, 1, 128, 0, 1, "");
    CFilterSet* set = CFilterSet::GetInstance();
    AddFilter(set, "---", 2, 128, 1);
    AddFilter(set, "Tief 0.5", 2, 128, 1);
    AddFilter(set, "Hoch 30", 1, 100, 1);
    AddFilter(set, "Kaputt", 2, 128, 3);
  }
  void TearDown() override {
    DspFileTest::TearDown();
    delete physical;
  }
  static void AddFilter(CFilterSet* set, const char* name, WORD type, UINT frequency, UINT filterClass) {
    CFilter* filter = set->AddNew();
    filter->SetName(name);
    filter->SetFilterType(type);
    filter->Add(frequency, 0, "", filterClass, 2, type == 2 ? 0.5f : 0.0f, type == 2 ? frequency / 2.0f : 30.0f);
  }
  static std::vector<UINT> Frequencies(const CFilter* filter) {
    std::vector<UINT> out;
    for (UINT i = 0; filter && i < filter->GetNumItems(); ++i) out.push_back(filter->GetTraceFreq(i));
    return out;
  }
  CPhysicalMontage* physical = nullptr;
  CRecordingMontage* montage = nullptr;
};

TEST_F(DspFilterTest, TheNotchFollowsTheNotchTypeAndTheChannelsFrequency) {
  Open(FiveChannels());
  Make(64, montage);
  struct Case {
    const char* hwsetup;
    const char* name;
    float lower, upper;
  };
  const Case cases[] = {{nullptr, "60Hz", 58, 62},
                        {"[Device Information]\r\nNotch Type=0\r\n", "50Hz", 48, 52},
                        {"[Device Information]\r\nNotch Type=1\r\n", "60Hz", 58, 62}};
  file->SetNotchOfType(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hwsetup) testsupport::WriteBytes(UserFile("hwsetup.ini"), c.hwsetup);
    file->BuildDisplayFilters(0);
    const CFilter* notch = file->GetFilter(2);
    ASSERT_NE(notch, nullptr);
    EXPECT_EQ(notch->GetName(), c.name);
    EXPECT_EQ(notch->GetFilterType(), 4u);
    EXPECT_EQ(file->GetFilter(0)->GetName(), "LowFilter");
    EXPECT_EQ(file->GetFilter(1)->GetFilterType(), 1u);
    // 100 Hz: 50 Hz is below the band's upper edge; 128 Hz: 64 is not.
    ASSERT_EQ(Frequencies(notch), std::vector<UINT>{128});
    EXPECT_EQ(notch->GetFilterClass(0), 1u);
    EXPECT_EQ(notch->GetFilterOrder(0), 5u);
    EXPECT_EQ(notch->GetFilterCut1(0), c.lower);
    EXPECT_EQ(notch->GetFilterCut2(0), c.upper);
    EXPECT_EQ(notch->GetTraceLabel(0), "A2");
  }
  // The browse edition asks the configuration, whatever "hwsetup.ini" says.
  app.SetBrowseEdition(TRUE);
  app.GetAppCfg().SetNotchType(0);
  file->BuildDisplayFilters(0);
  EXPECT_EQ(file->GetFilter(2)->GetName(), "50Hz");
  // A type without notch adds no item.
  file->SetNotchOfType(1, 0);
  file->BuildDisplayFilters(0);
  EXPECT_EQ(file->GetFilter(2)->GetNumItems(), 0u);
}

// A site on 50 Hz mains writes "Notch Type=0" into hwsetup.ini of the user folder: the traces' notch then
// takes a 50 Hz hum down by 20 dB or more, as the display records show it. Without the key (60 Hz) the hum
// stays, so the setting is what a site has to change.
TEST_F(DspFilterTest, NotchTypeZeroTakesA50HzHumDownBy20dB) {
  constexpr LONG kRecordsOfHum = 40;  // 10 s at 256 Hz
  SignalSpec signal;
  signal.channels = {{"Fp1", 1, 256}};
  signal.value = [](UINT, LONG sample) { return static_cast<float>(0.4 * std::sin(2 * M_PI * 50.0 * sample / 256.0)); };
  Open(signal, {}, {}, kRecordsOfHum);
  Make(64);
  file->SetLowFilterOfType(1, "<NONE>");
  file->SetHighFilterOfType(1, "<NONE>");
  file->SetNotchOfType(1, 1);
  // The root mean square of the shown values over the last 5 s (the filter has settled), against the hum's.
  auto shownToHum = [&] {
    double shown = 0, hum = 0;
    for (LONG r = kRecordsOfHum / 2; r < kRecordsOfHum; ++r) {
      const CFmtSigRec* record = file->GetFmtRecord(static_cast<int>(r));
      if (record == nullptr) return -1.0;
      for (LONG i = 0; i < kSamples; ++i) {
        shown += std::pow(record->GetAt(0, i), 2);
        hum += std::pow(signal.value(0, r * kSamples + i), 2);
      }
    }
    return std::sqrt(shown / hum);
  };
  struct Case {
    const char* hwsetup;  // null: no hwsetup.ini
    const char* notch;
    double least, most;  // the ratio of the shown to the hum
  };
  const Case cases[] = {{"[Device Information]\r\nNotch Type=0\r\n", "50Hz", 0.0, 0.1},
                        {nullptr, "60Hz", 0.7, 1.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notch);
    std::filesystem::remove(UserFile("hwsetup.ini"));
    if (c.hwsetup) testsupport::WriteBytes(UserFile("hwsetup.ini"), c.hwsetup);
    ASSERT_TRUE(file->BuildReformater(0));
    ASSERT_EQ(file->GetFilter(2)->GetName(), c.notch);
    const double ratio = shownToHum();
    EXPECT_GE(ratio, c.least);
    EXPECT_LE(ratio, c.most);
  }
}

TEST_F(DspFilterTest, FilterChoicesComeFromTheTypeOrTheChannelsOwn) {
  Open(FiveChannels());
  Make(64, montage);
  struct Case {
    const char* low;
    const char* high;
    int own;  // channel 1 uses its own choices: low "Tief 0.5", no high filter
    std::vector<UINT> lows, highs;
  };
  const Case cases[] = {{"<NONE>", "<NONE>", 0, {}, {}},
                        {"---", "<NONE>", 0, {}, {}},
                        {"Tief 0.5", "Hoch 30", 0, {128}, {100}},
                        {"tief 0.5", "Hoch 30", 0, {}, {100}},
                        {"<NONE>", "Hoch 30", 1, {128}, {100}}};
  file->SetLowFilterOfChannel(1, "Tief 0.5");
  file->SetHighFilterOfChannel(1, "<NONE>");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.low) + " " + c.high);
    file->SetLowFilterOfType(1, c.low);
    file->SetHighFilterOfType(1, c.high);
    file->SetFilterPerChannelOn(1, c.own);
    file->BuildDisplayFilters(0);
    EXPECT_EQ(Frequencies(file->GetFilter(0)), c.lows);
    EXPECT_EQ(Frequencies(file->GetFilter(1)), c.highs);
  }
  EXPECT_EQ(app.GetAppCfg().GetHFPerType(1), CString("Hoch 30"));
  // With filters off there are none.
  ASSERT_TRUE(file->BuildReformater(1));
  EXPECT_EQ(file->GetFilter(0), nullptr);
  EXPECT_EQ(file->GetReformater(), nullptr);
}

TEST_F(DspFilterTest, AMontageThatDoesNotCompileLeavesThePreviousReformatter) {
  Open(FiveChannels());
  Make(64);
  EXPECT_EQ(file->GetReformater(), nullptr);
  EXPECT_TRUE(file->IsRecordingMontage());
  file->SetLowFilterOfType(1, "Tief 0.5");
  // Fp1 to C3 are sampled at 256 Hz: the 128-Hz item applies to none.
  ASSERT_TRUE(file->BuildReformater(0));
  EXPECT_EQ(file->GetReformater(), nullptr);
  EXPECT_TRUE(file->IsRecordingMontage());
  // An item for 256 Hz compiles the recording montage with the filter.
  AddFilter(CFilterSet::GetInstance(), "Tief 0.5", 2, 256, 1);
  ASSERT_TRUE(file->BuildReformater(0));
  EXPECT_NE(file->GetReformater(), nullptr);
  EXPECT_FALSE(file->IsRecordingMontage());
  ASSERT_TRUE(file->BuildReformater(1));
  EXPECT_EQ(file->GetReformater(), nullptr);
  ASSERT_TRUE(file->SetMontageAndBuild(Display("Bipolar")));
  CCReformater* compiled = file->GetReformater();
  ASSERT_NE(compiled, nullptr);
  ASSERT_NE(file->LookUpDisplayRecord(2), nullptr);

  shelltest::ReportedAssertions reported;
  CFilterSet::GetInstance()->DeleteAll();
  AddFilter(CFilterSet::GetInstance(), "Kaputt", 2, 256, 3);
  file->SetLowFilterOfType(1, "Kaputt");
  EXPECT_EQ(file->BuildReformater(0), 0);
  EXPECT_FALSE(reported.Sources().empty());
  EXPECT_EQ(file->GetReformater(), compiled);
  int found = 0;
  EXPECT_EQ(file->GetDisplayValue(2 * 64 + 5, 1, &found), Ramp(1, 133) - Ramp(2, 133));
  EXPECT_EQ(found, 1);
}

// ---- Formatting records ------------------------------------------------------------------------------------

TEST_F(DspFileTest, RecordsAreFormattedOnTheFullAndTheSequentialPath) {
  Open(FiveChannels());
  Make(64, Display("Summe"));
  ASSERT_NE(file->GetReformater(), nullptr);
  ASSERT_EQ(file->GetReformater()->GetFirstRecOfs(), -1);
  ASSERT_EQ(file->GetReformater()->GetLastRecOfs(), 1);
  auto expectRecord = [&](int r, const CFmtSigRec* record) {
    ASSERT_NE(record, nullptr);
    for (LONG i = 0; i < kSamples; ++i) ASSERT_EQ(record->GetAt(0, i), WindowSum(r * kSamples + i, kRecords)) << r << " " << i;
  };
  // Record 0 after nothing (record -1 before it): the full path, with a zero record before the recording.
  EXPECT_EQ(file->LookUpDisplayRecord(-1), nullptr);
  expectRecord(0, file->GetFmtRecord(0));
  expectRecord(1, file->GetFmtRecord(1));
  // 7 on the full path reads 6, 7 and 8; 8 then reads record 9 alone.
  expectRecord(7, file->GetFmtRecord(7));
  EXPECT_EQ(set->GetCurrentRecord(), 9);
  set->MoveTo(2);
  expectRecord(8, file->GetFmtRecord(8));
  EXPECT_EQ(set->GetCurrentRecord(), 9);
  // The last record, with a zero record after the recording; then record 0 again on the full path.
  expectRecord(kRecords - 1, file->GetFmtRecord(kRecords - 1));
  expectRecord(0, file->GetFmtRecord(0));
  // The reformatter's own evaluation of the same window gives the same values.
  shelltest::ReportedAssertions reported;
  EXPECT_EQ(file->GetFmtRecord(kRecords), nullptr);
  EXPECT_EQ(reported.Sources(), std::vector<std::string>{"DSPFILE"});
}

// A montage of 24 channels, each the moving sum over one channel less the next channel, low-pass filtered:
// every output carries state from record to record; and its first 16 channels as a montage of their own,
// shown first.
// Evaluated in parts on the work pool, in runs of the page cache, the display records are those of the
// whole montage's reformatter evaluated record by record, also after the montage changed.
TEST_F(DspFileTest, ARunFormattedInPartsEqualsTheWholeMontageRecordByRecord) {
  Open(SumsOfNeighbours());
  AddLowFilter();
  shelltest::ReportedAssertions reported;
  view.SetRecordsPerPage(12);
  Make(16, Display("Halb"));
  file->SetLowFilterOfType(1, "Tief");
  ASSERT_TRUE(file->BuildReformater(0));
  if (platform::WorkPool::Shared().GetThreads() >= 2) {
    EXPECT_GE(file->GetNumParts(), 2);
  }

  const auto reference = [&](int from, int to) { return WholeMontage(from, to, kRecords); };
  const auto expectPage = [&](int from, int to, const std::vector<CDspRec>& expected, int start, const char* what) {
    ExpectPage(from, to, expected, start, what);
  };
  // A jump to record 3: the page in one run, the record after it (the cache's thirteenth entry) alone; the
  // page drawing holds every display record it looked up until it has them all, and the run reused none of
  // them. Then the page six records on, its new records going on from the last one formatted.
  view.SetFirstRecord(3);
  const std::vector<CDspRec> page = reference(3, kRecords - 1);
  CDspCache* cache = file->GetPageCache();
  const UINT runs = cache->GetRunCount(), loads = cache->GetLoadCount();
  std::vector<const CDspRec*> held;
  for (int r = 3; r <= 15; ++r) held.push_back(file->LookUpDisplayRecord(r));
  // A machine of one processor makes no parts and formats the page record by record, with the same values.
  EXPECT_EQ(cache->GetRunCount(), runs + (file->GetNumParts() >= 2 ? 1 : 0));
  EXPECT_EQ(cache->GetLoadCount(), loads + 13);
  for (size_t i = 0; i < held.size(); ++i) {
    ASSERT_NE(held[i], nullptr) << i;
    ASSERT_EQ(held[i]->GetNumChannels(), page[i].GetNumChannels());
    for (UINT c = 0; c < held[i]->GetNumChannels(); ++c)
      for (UINT p = 0; p < 16; ++p) ASSERT_EQ(held[i]->GetAt(c, p), page[i].GetAt(c, p)) << i << " " << c << " " << p;
  }
  expectPage(3, 15, page, 3, "the page after a jump");
  view.SetFirstRecord(7);
  expectPage(7, kRecords - 1, page, 3, "the page moved on");
  // Back to the start after emptying the cache: the full path again, zero records before the recording.
  file->EmptyPageCache();
  view.SetFirstRecord(0);
  expectPage(0, 12, reference(0, 12), 0, "the first page");
  // Another montage, of more channels, and back: the run's records take the montage's channels.
  for (const char* name : {"Summen", "Halb"}) {
    ASSERT_TRUE(file->SetMontageAndBuild(Display(name)));
    file->SetLowFilterOfType(1, "Tief");
    ASSERT_TRUE(file->BuildReformater(0));
    expectPage(0, 12, reference(0, 12), 0, name);
  }
  EXPECT_EQ(reported.Sources(), std::vector<std::string>{});
}

// A run of many more records than its parts' outputs are kept for at once (a page of 60 records): each
// display record is still filled from its own record's outputs, the display records those of the whole
// montage's reformatter evaluated record by record, after a jump and with the page moved on.
TEST_F(DspFileTest, ARunLongerThanItsKeptOutputsEqualsTheWholeMontageRecordByRecord) {
  constexpr LONG kLong = 120;
  Open(SumsOfNeighbours(), {}, {}, kLong);
  AddLowFilter();
  shelltest::ReportedAssertions reported;
  view.SetRecordsPerPage(60);
  Make(16, Display("Summen"));
  file->SetLowFilterOfType(1, "Tief");
  ASSERT_TRUE(file->BuildReformater(0));
  if (platform::WorkPool::Shared().GetThreads() >= 2) {
    EXPECT_GE(file->GetNumParts(), 2);
  }
  const std::vector<CDspRec> expected = WholeMontage(5, kLong - 1, kLong);
  CDspCache* cache = file->GetPageCache();
  const UINT runs = cache->GetRunCount();
  view.SetFirstRecord(5);
  ExpectPage(5, 65, expected, 5, "the page after a jump");
  EXPECT_EQ(cache->GetRunCount(), runs + (file->GetNumParts() >= 2 ? 1 : 0));
  view.SetFirstRecord(50);
  ExpectPage(50, 110, expected, 5, "the page moved on");
  EXPECT_EQ(reported.Sources(), std::vector<std::string>{});
}

// ---- Montages --------------------------------------------------------------------------------------------

TEST_F(DspFileTest, ACloneCopiesTheViewsStateButNotThePerTypeChoices) {
  Open(FiveChannels());
  Make(16);
  CFilterSet* filters = CFilterSet::GetInstance();
  CFilter* low = filters->AddNew();
  low->SetName("Tief");
  low->SetFilterType(2);
  low->Add(256, 0, "", 1, 2, 0.5f, 128.0f);
  file->SetLowFilterOfType(1, "Tief");
  ASSERT_TRUE(file->BuildReformater(0));
  file->ShowChannel(1, 0);
  file->SetSensitivity(2, 33.0f);
  file->SetBaseLine(2, 4.0f);
  file->SetDigitalROOn(0, 1);
  file->SelectChannel(3, 1);
  file->SetGridOn(4, 1);
  file->SetWideChannel(4, 1);
  file->SetNegativeUp(0, 1);
  file->SetFilterPerChannelOn(2, 1);
  file->SetLowFilterOfChannel(2, "Tief");
  file->SetHighFilterOfChannel(2, "Hoch");
  file->SetNotchOfChannel(2, 1);
  file->SetSleepFilterOn(1);
  file->RemoveGridLines(2);
  file->AddGridLine(2, 12.5f);
  file->SetClipTraces(1);
  file->SetTimeLineStep(0.5f);
  file->m_nTypeForFilter = 5;
  // What the settings give a new display file of the montage: a per-type choice that differs.
  app.GetAppCfg().SetLFPerType(1, "<NONE>");
  app.GetAppCfg().SetWidthNormal(2, 1);
  app.GetAppCfg().SetNegativeUp(1, 0);

  TestView other;
  second = CDspFile::Clone(file, &other);
  EXPECT_EQ(second->GetMontage(), file->GetMontage());
  EXPECT_EQ(second->GetPointsPerRecord(), 16);
  EXPECT_EQ(second->m_nShownRows, 4);
  EXPECT_FALSE(second->IsChannelShown(1));
  EXPECT_EQ(second->GetSensitivity(2), 33.0f);
  EXPECT_EQ(second->GetBaseLine(2), 4.0f);
  EXPECT_TRUE(second->GetDigitalROOn(0));
  EXPECT_TRUE(second->IsChannelSelected(3));
  EXPECT_TRUE(second->GetGridOn(4));
  EXPECT_TRUE(second->GetFiltersOn(2));
  EXPECT_EQ(second->GetLowFilter(2), CString("Tief"));
  EXPECT_EQ(second->GetHighFilter(2), CString("Hoch"));
  EXPECT_TRUE(second->GetNotchOn(2));
  EXPECT_TRUE(second->GetSleepFilterOn());
  ASSERT_EQ(second->GetNumGridLines(2), 1);
  EXPECT_EQ(second->GetGridLineAt(2, 0), 12.5f);
  EXPECT_TRUE(second->GetClipTraces());
  EXPECT_EQ(second->GetTimeLineStep(), 0.5f);
  // The display filters are the source's copies.
  ASSERT_NE(second->GetFilter(0), nullptr);
  EXPECT_NE(second->GetFilter(0), file->GetFilter(0));
  EXPECT_EQ(second->GetFilter(0)->GetNumItems(), 3u);
  EXPECT_NE(second->GetReformater(), nullptr);
  // Not copied: wide flags, per-type filters, the filter type, negative up.
  EXPECT_FALSE(second->IsWideChannel(4));
  EXPECT_EQ(second->GetLowFilterOfType(1), CString("<NONE>"));
  EXPECT_EQ(second->m_nTypeForFilter, static_cast<int>(app.GetAppCfg().GetTypeForFilter()));
  EXPECT_FALSE(second->GetNegativeUp(0));
  CDspFile::Destroy(second);
  second = nullptr;
}

TEST_F(DspFileTest, SyncMontageRebuildsOnlyWhenTheFormulasChange) {
  Open(FiveChannels());
  struct Case {
    const char* name;
    void (*change)(CRecordingMontage*);
    int result;
    bool rebuilt;
    const char* shown;  // name of the montage shown afterwards
  };
  const Case cases[] = {
      {"gleich", [](CRecordingMontage*) {}, 0, false, "Bipolar"},
      {"Farbe", [](CRecordingMontage* m) { m->GetReformatedMontage("Bipolar")->ReplaceChannel(0, "Fp1-Fp2", "FP1-FP2", 7); }, 1, false, "Bipolar"},
      {"Beschriftung", [](CRecordingMontage* m) { m->GetReformatedMontage("Bipolar")->ReplaceLabelConfirmed(1, "FP2-C3 neu"); }, 1, false, "Bipolar"},
      {"Gross", [](CRecordingMontage* m) { m->GetReformatedMontage("Bipolar")->ReplaceFormulaConfirmed(0, "fp1-fp2"); }, 0, false, "Bipolar"},
      {"Formel", [](CRecordingMontage* m) { m->GetReformatedMontage("Bipolar")->ReplaceFormulaConfirmed(0, "FP1-C3"); }, 1, true, "Bipolar"},
      {"Anzahl", [](CRecordingMontage* m) { m->GetReformatedMontage("Bipolar")->DeleteChannel(1); }, 1, true, "Bipolar"},
      {"fehlt", [](CRecordingMontage* m) { m->DeleteReformatedMontage(m->GetReformatedMontage("Bipolar")); }, 1, true, "Rec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(64, Display("Bipolar"));
    const CCReformater* before = file->GetReformater();
    CPhysicalMontage copy;
    copy = *set->GetPhysicalMontage();
    c.change(copy.GetRecordingMontageAt(0));
    EXPECT_EQ(file->SyncMontage(&copy), c.result);
    EXPECT_EQ(CString(file->GetMontage()->GetMontageName()), CString(c.shown));
    EXPECT_EQ(file->GetMontage()->GetRecordingMontage(), copy.GetRecordingMontageAt(0));
    EXPECT_EQ(file->GetReformater() != before, c.rebuilt);
    view.Own(nullptr);
    CDspFile::Destroy(file);
    file = nullptr;
  }
}

// ---- Status-item iterator and queries ------------------------------------------------------------------------

// Groups 2 annotations (type 3), 3 detections (type 2), 4 sleep stages, 5 annotations that may not be
// deleted (no access bit 4), 6 video sections, 7 sections without video. At 64 points per record points
// and samples are the same numbers.
class DspQueryTest : public DspFileTest {
 protected:
  enum { kAnn = 2, kDet, kStage, kLocked, kVideo, kSection };  // indexes of the groups written
  void SetUp() override {
    DspFileTest::SetUp();
    const std::vector<GroupSpec> groups = {
        {"D0000000-0000-0000-0000-000000000002", "Anmerkung", 3, 0, 7, 0},
        {"D0000000-0000-0000-0000-000000000003", "Erkennung", 2, 0, 7, 1},
        {"F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C", "Schlafstadien", 4, 0, 7, 1},
        {"D0000000-0000-0000-0000-000000000005", "Gesperrt", 3, 0, 3, 1},
        {"D0000000-0000-0000-0000-000000000006", "Video", 1, 0, 7, 1, {{"Digital Video", "1"}}},
        {"D0000000-0000-0000-0000-000000000007", "Abschnitt ohne Video", 1, 0, 7, 1, {{"Digital Video", "0"}}}};
    const std::vector<ItemSpec> items = {
        {kAnn, 100, 100, "Punkt"},
        {kAnn, 200, 260, "Fp2", -1, "fp2"},
        {kDet, 300, 340, "fremd", -1, "XYZ"},
        {kAnn, 400, 420, "fremd", -1, "xyz"},
        {kLocked, 500, 510, "gesperrt"},
        {kAnn, 600, 700, "lang"},
        {kAnn, 640, 650, "kurz"},
        {kStage, 0, 255, "W"},
        {kStage, 256, 511, "1"},
        {kStage, 512, 767, "2"},
        {0, 900, 910, "Grenze"},
        {kVideo, 768, 1023, "Video"},
        {kSection, 1024, 1100, "ohne"}};
    Open(FiveChannels(), groups, items);
    Make(64);
  }
  CStatusItem* Item(const char* name) const {
    for (int i = 0; i < set->GetNumStatusItems(); ++i)
      if (set->GetStatusItemAt(i)->GetName() == name) return set->GetStatusItemAt(i);
    return nullptr;
  }
  // The signal file keeps its groups in its own order (by type): found by name.
  CStatusGroup* Group(const char* name) const {
    for (UINT g = 0; g < set->GetNumGroups(); ++g)
      if (set->GetGroupAt(g)->GetGroupName() == name) return const_cast<CStatusGroup*>(set->GetGroupAt(g));
    return nullptr;
  }
};

TEST_F(DspQueryTest, TheIteratorCoversItsRecordsAndShownItems) {
  CStatusItemItr range(file, 5, 5);
  EXPECT_EQ(range.GetFirstSample(), 320);
  EXPECT_EQ(range.GetLastSample(), 383);
  std::vector<std::string> names;
  while (CStatusItem* item = range.GetNext()) names.push_back(Name(item));
  // The stage over records 4 to 7 and the detection on an unknown channel (group type 2); the sample
  // sections are of an invisible group.
  EXPECT_EQ(names, (std::vector<std::string>{"1", "fremd"}));
  EXPECT_EQ(range.GetNext(), nullptr);
  range.Reset();
  EXPECT_NE(range.GetNext(), nullptr);

  CStatusItemItr whole(file, -1, -1);
  EXPECT_EQ(whole.GetFirstSample(), 0);
  EXPECT_EQ(whole.GetLastSample(), kRecords * kSamples - 1);
  int count = 0;
  while (whole.GetNext()) ++count;
  // All but the two sample sections and the annotation on the unknown channel "xyz".
  EXPECT_EQ(count, set->GetNumStatusItems() - 3);

  // A hidden channel hides its events; an invisible group all of its own.
  file->ShowChannel(1, 0);
  EXPECT_FALSE(file->IsItemShown(Item("Fp2"), 0, 1279));
  Group("Schlafstadien")->SetGroupVisibility(0);
  CStatusItemItr again(file, 5, 5);
  EXPECT_EQ(Name(again.GetNext()), "fremd");
  EXPECT_EQ(again.GetNext(), nullptr);
}

TEST_F(DspQueryTest, ItemsInARectangleOfThePage) {
  struct Case {
    LONG first, last;
    int firstRow, lastRow;
    UINT mask;
    int count, inside;
    std::string found;
  };
  const Case cases[] = {
      // The channel-less point event lies wholly in the range: inside over all rows, not over part of them.
      {90, 110, 0, 4, 0, 1, 1, "Punkt"},
      {90, 110, 0, 3, 0, 1, 0, "Punkt"},
      // The event on Fp2 (row 1): counted in rows 1.., inside when wholly in the range.
      {190, 270, 1, 1, 0, 1, 1, "Fp2"},
      {190, 230, 0, 4, 0, 1, 0, "Fp2"},
      {190, 270, 2, 4, 0, 0, 0, "-"},
      // The detection on a channel that is no label: shown (type 2) but in no row; the annotation not shown.
      {290, 430, 0, 4, 0, 0, 0, "-"},
      // Two nested events: both inside, so no single one.
      {590, 710, 0, 4, 0, 2, 2, "-"},
      // The access mask: the locked group lacks bit 4.
      {495, 515, 0, 4, 4, 0, 0, "-"},
      {495, 515, 0, 4, 3, 1, 1, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    int count = -1, inside = -1;
    EXPECT_EQ(file->CountItemsInRect(c.first, c.firstRow, c.last, c.lastRow, c.mask, &count, &inside, 0),
              c.count + c.inside);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(inside, c.inside);
    if (c.mask == 0) {
      EXPECT_EQ(Name(file->FindItemInRect(c.first, c.firstRow, c.last, c.lastRow)), c.found);
    }
  }
  // Partly overlapping "lang", wholly holding "kurz": "kurz" is the one inside.
  EXPECT_EQ(Name(file->FindItemInRect(630, 0, 660, 4)), "kurz");
  EXPECT_EQ(Name(file->FindItemInRect(495, 0, 515, 4)), "gesperrt");

  CObArray collected;
  EXPECT_EQ(file->CollectItemsInRect(90, 0, 710, 0, &collected), 4);

  // Counting with the select flag selects what it counts, each with hint 15.
  struct Hints : public CView {
    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(static_cast<int>(hint)); }
    std::vector<int> hints;
  } hints;
  doc.AddView(&hints);
  int count = 0, inside = 0;
  file->CountItemsInRect(590, 0, 710, 4, 0, &count, &inside, 1);
  doc.RemoveView(&hints);
  EXPECT_EQ(set->GetNumSelectedItems(), 2);
  EXPECT_TRUE(set->IsItemSelected(Item("lang")));
  EXPECT_EQ(hints.hints, (std::vector<int>{15, 15}));
}

TEST_F(DspQueryTest, DeletingInARectangleNeedsAccessBitFour) {
  EXPECT_EQ(file->DeleteItemsInRect(480, 0, 720, 4, 1), 2);
  EXPECT_EQ(Item("lang"), nullptr);
  EXPECT_EQ(Item("kurz"), nullptr);
  EXPECT_NE(Item("gesperrt"), nullptr);
  // Without the whole flag a channel-less item only touching the range goes too; one on a row outside stays.
  EXPECT_EQ(file->DeleteItemsInRect(250, 2, 255, 4, 0), 0);
  EXPECT_EQ(file->DeleteItemsInRect(95, 2, 100, 2, 0), 1);
  EXPECT_EQ(Item("Punkt"), nullptr);
  EXPECT_EQ(file->DeleteItemsInRect(250, 0, 255, 1, 0), 1);
  EXPECT_EQ(Item("Fp2"), nullptr);
}

TEST_F(DspQueryTest, ItemsAtAPointPreferTheShorter) {
  struct Case {
    LONG point;
    int row;
    std::string found;
  };
  // Row -1: the visible items without a channel of the montage, among them the stage over a point.
  const Case cases[] = {{96, -1, "Punkt"}, {104, -1, "Punkt"}, {95, -1, "W"},    {105, -1, "W"},
                        {230, 1, "Fp2"},   {230, -1, "W"},     {230, 0, "-"},    {645, -1, "kurz"},
                        {610, -1, "lang"}, {410, -1, "fremd"}, {300, -1, "fremd"}, {1200, -1, "-"}};
  for (const Case& c : cases) EXPECT_EQ(Name(file->FindItemAtPoint(c.point, c.row)), c.found) << c.point << " " << c.row;
}

TEST_F(DspQueryTest, EventSearchWithSelectionsAndTheFindGroup) {
  set->AddSelection(150, 160, 0);
  struct Case {
    LONG point;
    LONG next, previous;
  };
  // Events (visible, shown): 100, 200 (Fp2), 300 (detection), 500, 600, 640, the stages, the sections; the
  // annotation on "xyz" is not shown.
  const Case all[] = {{0, 100, -1}, {100, 150, -1}, {160, 200, 150}, {1100, -1, 1024}};
  for (const Case& c : all) {
    SCOPED_TRACE(c.point);
    EXPECT_EQ(file->FindNextEventPoint(c.point), c.next);
  }
  EXPECT_EQ(file->FindPreviousEventPoint(700), 640);
  EXPECT_EQ(file->FindPreviousEventPoint(170), 150);
  EXPECT_EQ(file->FindPreviousEventPoint(101), 100);
  // After the last event and the last selection: -1.
  EXPECT_EQ(file->FindNextEventPoint(1200), -1);
  // A find group: its own events alone, and no selection.
  doc.SetFindGroup(Group("Anmerkung"));
  EXPECT_EQ(file->FindNextEventPoint(100), 200);
  EXPECT_EQ(file->FindNextEventPoint(660), -1);
  EXPECT_EQ(file->FindPreviousEventPoint(170), 100);
  EXPECT_EQ(file->FindPreviousEventPoint(100), -1);
  doc.SetFindGroup(nullptr);
}

TEST_F(DspQueryTest, StagesGroupsVideoSectionsAndMarkableRanges) {
  EXPECT_EQ(Name(file->FindStageItem(300, 400)), "1");
  EXPECT_EQ(Name(file->FindStageItem(200, 300)), "1");
  EXPECT_EQ(Name(file->FindStageItem(600, -1)), "-");
  EXPECT_EQ(Name(file->FindStageItem(500, -1)), "2");
  EXPECT_EQ(Name(file->FindStageItemBackward(200, 300)), "1");
  EXPECT_EQ(Name(file->FindStageItemBackward(300, 600)), "2");
  EXPECT_EQ(Name(file->FindStageItemBackward(260, 500)), "1");
  EXPECT_EQ(Name(file->GetStageItemAt(2)), "2");
  EXPECT_EQ(file->GetStageItemAt(3), nullptr);
  // In array order: the channel-less annotations before those of a channel.
  EXPECT_EQ(Name(file->FindNextItemOfGroup(Group("Anmerkung"), 150)), "lang");
  EXPECT_EQ(Name(file->FindPrevItemOfGroup(Group("Anmerkung"), 599)), "fremd");

  EXPECT_EQ(file->CanMarkRange(890, 920), 0);
  EXPECT_EQ(file->CanMarkRange(900, 920), 1);
  EXPECT_EQ(file->CanMarkRange(880, 905), 1);

  using filesettest::TimeOf;
  EXPECT_EQ(Name(file->FindVideoSectionAfter(TimeOf(10))), "Video");
  EXPECT_EQ(file->FindVideoSectionAfter(TimeOf(769)), nullptr);
  EXPECT_EQ(Name(file->FindVideoSectionBefore(TimeOf(1200))), "Video");
  EXPECT_EQ(file->FindVideoSectionBefore(TimeOf(1000)), nullptr);
}

TEST_F(DspQueryTest, ItemChangesOnAReadOnlyRecordingAreReported) {
  // Selections go to the file set in samples and come back in points.
  file->SetPointsPerRecord(16);
  file->AddSelection(10, 20, 1);
  ASSERT_TRUE(file->HasSelections());
  EXPECT_EQ(set->GetSelectionAt(0).nFirst, 40);
  EXPECT_EQ(set->GetSelectionAt(0).nLast, 80);
  SELECTION selection;
  int position = 1;
  file->GetSelectionAt(&selection, &position);
  EXPECT_EQ(selection.nFirst, 10);
  EXPECT_EQ(selection.nLast, 20);
  EXPECT_EQ(position, 0);
  file->RemoveSelectionRange(0, 100);
  EXPECT_FALSE(file->HasSelections());

  view.Own(nullptr);
  CDspFile::Destroy(file);
  file = nullptr;
  set->Close();
  LONG error = 0;
  set = CVSigFile::Open(&doc, path.c_str(), 1, &error);
  ASSERT_NE(set, nullptr);
  Make(64);
  shelltest::ReportedAssertions reported;
  file->NotifyStatusItemChanged(Item("Punkt"));
  std::vector<std::string> sources = reported.Sources();
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources.front(), "DSPFILE");
}

}  // namespace
