// The compressed spectral array factory: its epoch layout, when spectra are ready, what they hold for every
// epoch case, offset and overlap (against the FFT windows transformed directly), the cases it refuses, the
// spectrum record's layout and the broken calling rules.
#include "workbench/csa/csafactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/ui/testdriver.h"
#include "csatest.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/fft.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/powerrec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/reformmtg.h"

using namespace spectraltest;

namespace {

// Feeds records made from known sines to CCsaFactory and checks when a spectrum comes out, for
// which time and with which values. A factory works in sections: NewSection gives the offset of
// the first epoch within the first record, Append takes one record at a time, Retrieve hands out a
// finished spectrum and EndSection closes the run. CsaEpochs computes its expected values
// separately, by transforming the FFT windows of an epoch one by one. AssertCounter collects
// reports of broken calling rules, and this constant is what it holds after one from the factory.
const std::vector<std::string> kCsa{"CsaFactory"};

TEST(CsaFactory, DerivedQuantitiesFollowTheEpochCase) {
  const Montage m = MakeMontage(256, {256});
  const UINT channel = 0;
  // The interval against the 8 s epoch picks the case: equal gives 1, shorter 3, longer 5. For 10
  // s the cycle is 10 / 0.25 + 1 = 41 records; 33 of them serve the epoch, which leaves 41 - 33 =
  // 8 for the gap.
  const struct {
    double interval;
    UINT epochCase, mainRecords;
    int cycleBound, holeRecords;
  } cases[] = {{8, 1, 33, 0, 0}, {10, 5, 33, 41, 8}, {6, 3, 32, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    CCsaFactory factory(4, 4, 1, 2, 8, c.interval, m.recording, 1, &channel);
    const CCsaFactory::Layout& l = factory.GetLayout();
    EXPECT_EQ(l.epochCase, c.epochCase);
    EXPECT_EQ(l.samplesFft, 1024u);
    EXPECT_EQ(l.recordsFft, 16u);
    EXPECT_EQ(l.fftRecords, 2u);
    EXPECT_EQ(l.fftEpochs, 2u);
    EXPECT_EQ(l.mainRecords, c.mainRecords);
    EXPECT_DOUBLE_EQ(l.recordDuration, 0.25);
    EXPECT_EQ(l.postRecords, 0u);
    EXPECT_EQ(l.cycleBound, c.cycleBound);
    EXPECT_EQ(l.holeRecords, c.holeRecords);
  }
}

// One channel at 256 Hz, a 4 s FFT without overlap, epochs of 8 s every 8 s.
class CsaReadiness : public testing::Test {
 protected:
  CsaReadiness() : m_montage(MakeMontage(256, {256})), m_source(m_montage.recording, {{{20, 6.0, 0}}}) {}

  // The numbers (from 1) of the records that complete a spectrum, retrieving it unless told not to.
  std::vector<long> ReadyAt(CCsaFactory& factory, long first, long count, bool retrieve = true) {
    // Retrieve is asked after each record, so a number in the result is the record that completed
    // an epoch, counted from 1 within this call. m_spectrum keeps the last one retrieved, for the
    // tests to look at its time.
    std::vector<long> ready;
    for (long r = first; r < first + count; ++r) {
      EXPECT_EQ(factory.Append(m_source.Make(r).get()), 1);
      if (!retrieve) continue;
      if (factory.Retrieve(m_spectrum.get())) ready.push_back(r - first + 1);
    }
    return ready;
  }

  const UINT m_channel = 0;
  // Declared before m_source, which is built from its recording montage: members are initialised
  // in the order of their declaration.
  Montage m_montage;
  SignalSource m_source;
  std::unique_ptr<CSpecRec> m_spectrum = std::make_unique<CSpecRec>();
};

// An epoch of 8 s is 32 records of 0.25 s. With an offset of 0.1 s the first one ends at 8.1 s,
// inside the 33rd record, and the next at 16.1 s, inside the 65th.
TEST_F(CsaReadiness, TheFirstEpochWaitsForItsLastRecordAndEachLaterOneFor32More) {
  CCsaFactory factory(4, 4, 1, 2, 8, 8, m_montage.recording, 1, &m_channel);
  factory.NewSection(0, -1);
  EXPECT_EQ(ReadyAt(factory, 0, 100), (std::vector<long>{32, 64, 96}));
  factory.EndSection();
  factory.NewSection(0.1, -1);
  EXPECT_EQ(ReadyAt(factory, 200, 100), (std::vector<long>{33, 65, 97}));
}

TEST_F(CsaReadiness, RetrieveGivesEachSpectrumOnce) {
  CCsaFactory factory(4, 4, 1, 2, 8, 8, m_montage.recording, 1, &m_channel);
  factory.NewSection(0, -1);
  ReadyAt(factory, 0, 31, false);
  EXPECT_EQ(factory.Retrieve(m_spectrum.get()), 0);
  factory.Append(m_source.Make(31).get());
  EXPECT_EQ(factory.Retrieve(m_spectrum.get()), 1);
  EXPECT_EQ(factory.Retrieve(m_spectrum.get()), 0);
  EXPECT_DOUBLE_EQ(SecondsOf(m_spectrum->GetTime()), 0.0);
}

TEST_F(CsaReadiness, ANewSectionOrASkippedSpectrumStartsWithAFirstEpoch) {
  CCsaFactory factory(4, 4, 1, 2, 8, 8, m_montage.recording, 1, &m_channel);
  factory.NewSection(0.1, -1);
  // Completes one spectrum and leaves a second epoch begun, which does not carry over into the
  // next section. That one starts in record 100, at 100 * 0.25 + 0.1 = 25.1 s.
  ReadyAt(factory, 0, 40);
  factory.EndSection();
  factory.NewSection(0.1, -1);
  EXPECT_EQ(ReadyAt(factory, 100, 33), std::vector<long>{33});
  EXPECT_NEAR(SecondsOf(m_spectrum->GetTime()), 25.1, 1e-5);

  // The spectrum completed by the 33rd record is not retrieved: it still waits after the next record, and
  // the epoch after it starts in that record as a first one, needing 33 records again.
  factory.EndSection();
  factory.NewSection(0.1, -1);
  ReadyAt(factory, 200, 33, false);
  EXPECT_EQ(ReadyAt(factory, 233, 40), (std::vector<long>{1, 33}));
  // This is 58.35 s. Had the first spectrum, from 50.1 s, been retrieved in time, the epoch after
  // it would have started at 58.1 s.
  EXPECT_NEAR(SecondsOf(m_spectrum->GetTime()), 233 * 0.25 + 0.1, 1e-5);
}

// Channels E0, E1 at 256 Hz and E2 at 128 Hz, with a reformatted montage of plain derivations on them.
class CsaEpochs : public testing::Test {
 protected:
  void SetUp() override {
    m_montage = MakeMontage(256, {256, 256, 128});
    m_reformatted = m_montage.recording->CreateReformatedMontage();
    ASSERT_EQ(m_reformatted->AddChannel("X", "E0-E1", 0), 1);
    ASSERT_EQ(m_reformatted->AddChannel("Y", "E2", 0), 1);
    const SignalSource source(m_montage.recording,
                              {{{30, 2.0, 0.3}, {12, 10.25, 1.1}}, {{5, 7.5, 0}, {3, 40.0, 2.0}}, {{8, 4.0, 0.5}}});
    // These are records of the recording montage, and the tests append them for the reformatted
    // montage too: the factory derives X and Y itself, while AsMontage does it for the expected
    // values.
    for (long r = 0; r < kRecords; ++r) m_records.push_back(source.Make(r));
  }

  // The record as the montage has it: the recorded one, or X = E0 - E1 and Y = E2.
  std::unique_ptr<CFmtSigRec> AsMontage(const CLogicalMontage* montage, const CFmtSigRec& record) const {
    auto out = std::make_unique<CFmtSigRec>(record);
    if (montage->IsKindOf(RUNTIME_CLASS(CRecordingMontage))) return out;
    // 0.25 s is 64 samples for X at 256 Hz and 32 for Y at 128 Hz.
    const WORD counts[] = {64, 32};
    out->Create(2, counts);
    for (UINT i = 0; i < 64; ++i) out->SetAt(0, i, record.GetAt(0, i) - record.GetAt(1, i));
    for (UINT i = 0; i < 32; ++i) out->SetAt(1, i, record.GetAt(2, i));
    out->SetTime(record.GetTime());
    return out;
  }

  // Twice the mean power spectrum of the FFT windows inside [t, t + C], transformed directly.
  std::unique_ptr<CSpecRec> Expected(const CCsaFactory& factory, double t) const {
    return Expected(factory, t, m_records);
  }
  std::unique_ptr<CSpecRec> Expected(const CCsaFactory& factory, double t,
                                     const std::vector<std::unique_ptr<CFmtSigRec>>& source) const {
    const CLogicalMontage* montage = factory.GetCsaMontage();
    const double e = factory.GetFftEpochLength();
    CFftFactory fft(e, factory.GetFftPreprocessing(), factory.GetFftTapering());
    for (UINT i = 0; i < factory.GetNumCsaChannels(); ++i)
      fft.AddChannel(factory.GetCsaChannels()[i], montage->GetFrequency(factory.GetCsaChannels()[i]));
    std::unique_ptr<CFftRec> window(fft.CreateCompatibleFftRec());
    std::unique_ptr<CSpecRec> result(factory.CreateCompatibleSpecRec());
    std::unique_ptr<CSpecRec> power(factory.CreateCompatibleSpecRec());
    int count = 0;
    // The start is computed anew from count, so rounding errors do not add up, and the 1e-9 keeps
    // a window that ends exactly with the epoch. With a restart time of 3 s, windows start at t
    // and t + 3; one at t + 6 would end past t + 8. After the loop count is the number of windows.
    for (double start = t; start + e <= t + factory.GetCsaEpochLength() + 1e-9;
         start = t + ++count * factory.GetFftRestartTime()) {
      // The record that holds the start; the 1e-9 stops a quotient just below a whole number from
      // giving the record before.
      const long first = static_cast<long>(std::floor(start / 0.25 + 1e-9));
      std::vector<std::unique_ptr<CFmtSigRec>> records;
      std::vector<CFmtSigRec*> pointers;
      // One record more than the 16 of a 4 s window, because a window that starts inside a record
      // ends in the 17th. Where the source ends, its last record stands in: the window from 46 to
      // 50 s starts in record 184 and asks for record 200, which lies past its end.
      for (long r = first; r <= first + static_cast<long>(e / 0.25); ++r) {
        const long last = static_cast<long>(source.size()) - 1;
        records.push_back(AsMontage(montage, *source[static_cast<size_t>(std::min(r, last))]));
        pointers.push_back(records.back().get());
      }
      // The start is given relative to the first record passed: a window at 4.1 s begins 0.1 s
      // into record 16.
      fft.Transform(start - first * 0.25, pointers.data(), *window);
      // The first window fills result and is doubled by adding it to itself; later ones go through
      // power and are added twice. Dividing by count leaves twice the mean: two windows of power
      // 25 sum to 100, which gives 50.
      if (count == 0) {
        result->Transform(*window);
        *result += *result;
      } else {
        power->Transform(*window);
        *result += *power;
        *result += *power;
      }
    }
    *result /= static_cast<float>(count);
    return result;
  }

  static constexpr long kRecords = 200;  // 50 s
  Montage m_montage;
  CReformatedMontage* m_reformatted = nullptr;
  std::vector<std::unique_ptr<CFmtSigRec>> m_records;
};

TEST_F(CsaEpochs, EveryRecordIsTwiceTheMeanPowerOfTheWindowsInsideItsEpoch) {
  wbtest::AssertCounter reports;
  const UINT recordingChannels[] = {2, 0};
  const UINT reformattedChannels[] = {0, 1};
  for (const CLogicalMontage* montage : {static_cast<const CLogicalMontage*>(m_montage.recording),
                                         static_cast<const CLogicalMontage*>(m_reformatted)}) {
    for (double interval : {8.0, 6.0, 10.0}) {
      for (double offset : {0.0, 0.1}) {
        for (int overlap = 0; overlap < 4; ++overlap) {
          SCOPED_TRACE(std::string(montage->GetMontageName()) + " I " + std::to_string(interval) + " offset " +
                       std::to_string(offset) + " overlap " + std::to_string(25 * overlap));
          // The overlaps of 0, 25, 50 and 75 % become restart times of 4, 3, 2 and 1 s.
          const double restart = 4.0 * (1 - 0.25 * overlap);
          CCsaFactory factory(4, restart, 1, 2, 8, interval, montage, 2,
                              montage == m_montage.recording ? recordingChannels : reformattedChannels);
          ASSERT_EQ(factory.GetLayout().epochCase, interval == 8 ? 1u : interval < 8 ? 3u : 5u);
          std::unique_ptr<CSpecRec> spectrum(factory.CreateCompatibleSpecRec());
          factory.NewSection(offset, -1);
          UINT s = 0;
          for (const auto& record : m_records) {
            ASSERT_EQ(factory.Append(record.get()), 1);
            if (!factory.Retrieve(spectrum.get())) continue;
            // Spectrum s belongs to the epoch that starts s intervals after the offset; s moves on
            // only when a spectrum was retrieved.
            const double t = offset + s++ * interval;
            ASSERT_NEAR(SecondsOf(spectrum->GetTime()), t, 1e-5);
            const std::unique_ptr<CSpecRec> expected = Expected(factory, t);
            ASSERT_EQ(spectrum->GetTotalValues(), expected->GetTotalValues());
            float largest = 0;
            for (UINT k = 0; k < expected->GetTotalValues(); ++k)
              largest = std::max(largest, std::fabs(expected->GetValues()[k]));
            // Keeps the comparison from passing on two spectra of zeros; the tolerance below is
            // relative to this value.
            ASSERT_GT(largest, 1.0f);
            for (UINT k = 0; k < expected->GetTotalValues(); ++k)
              ASSERT_NEAR(spectrum->GetValues()[k], expected->GetValues()[k], largest * 1e-5) << k;
          }
          // Every epoch that ends within the 50 s.
          EXPECT_EQ(s, static_cast<UINT>(std::floor((50 - 8 - offset) / interval + 1e-9)) + 1);
          factory.EndSection();
        }
      }
    }
  }
  EXPECT_EQ(reports.Units(), std::vector<std::string>{});
}

// Records as the suite's writer stores them and reads them back: a native recording of the montage.
TEST_F(CsaEpochs, RecordsReadFromAWrittenRecording) {
  testsupport::TempFolder folder("csarec");
  const std::string path = folder / "NACHT.SIG";
  LONG error = 0;
  CSigFile* file = CSigFile::Create(path.c_str(), new CFileHeader("Nacht", "Labor", 1, StartTime()), new CPatientInfo,
                                    m_montage.physical.release(), new CCalibration(3, -2048, -0.5f, 2047, 0.5f, 256.0),
                                    1, &error);
  ASSERT_NE(file, nullptr);
  const CRecordingMontage* montage = file->GetPhysicalMontage()->GetRecordingMontageAt(0);
  // The fixture has released the physical montage to Create, and the test goes on with the montage
  // the file gives. Clearing the pointer keeps the old one from being used.
  m_montage.recording = nullptr;
  // Sines within the calibrated range.
  const SignalSource source(montage, {{{0.3, 2.0, 0.3}, {0.1, 10.25, 1.1}}, {{0.2, 7.5, 0}}, {{0.25, 4.0, 0.5}}});
  for (long r = 0; r < 96; ++r) {
    file->MoveTo(r);
    ASSERT_TRUE(file->Write(source.Make(r).get()));
  }
  std::vector<std::unique_ptr<CFmtSigRec>> records;
  file->MoveFirst();
  for (long r = 0; r < 96; ++r, file->MoveNext()) {
    records.emplace_back(file->CreateCompatibleFmtCapturon());
    ASSERT_TRUE(file->Read(records.back().get()));
  }

  const UINT channels[] = {0, 2};
  CCsaFactory factory(4, 2, 1, 2, 8, 8, montage, 2, channels);
  std::unique_ptr<CSpecRec> spectrum(factory.CreateCompatibleSpecRec());
  factory.NewSection(0, -1);
  UINT s = 0;
  for (const auto& record : records) {
    ASSERT_EQ(factory.Append(record.get()), 1);
    if (!factory.Retrieve(spectrum.get())) continue;
    // The expected values come from the records read back, not from the sines, so whatever storing
    // changed in the samples affects both sides alike.
    const std::unique_ptr<CSpecRec> expected = Expected(factory, 8.0 * s++, records);
    float largest = 0;
    for (UINT k = 0; k < expected->GetTotalValues(); ++k) largest = std::max(largest, expected->GetValues()[k]);
    ASSERT_GT(largest, 0.001f);
    for (UINT k = 0; k < expected->GetTotalValues(); ++k)
      ASSERT_NEAR(spectrum->GetValues()[k], expected->GetValues()[k], largest * 1e-5) << k;
  }
  // 96 records are 24 s, three epochs of 8 s.
  EXPECT_EQ(s, 3u);
  EXPECT_TRUE(file->Close());
}

// A FIR reads one record ahead: each run ends with the record after the epoch, and every spectrum still
// starts at its epoch's start.
TEST_F(CsaEpochs, LookAheadRecordsFollowEachRun) {
  CReformatedMontage* fir = AddFirMontage(m_montage.recording);
  ASSERT_NE(fir, nullptr);
  wbtest::AssertCounter reports;
  const UINT channel = 0;
  for (double interval : {8.0, 6.0, 10.0}) {
    for (double offset : {0.0, 0.1}) {
      SCOPED_TRACE(std::to_string(interval) + " " + std::to_string(offset));
      CCsaFactory factory(4, 2, 1, 2, 8, interval, fir, 1, &channel);
      ASSERT_EQ(factory.GetLayout().postRecords, 1u);
      CSpecRec spectrum;
      factory.NewSection(offset, -1);
      std::vector<long> ready;
      UINT s = 0;
      for (long r = 0; r < kRecords; ++r) {
        ASSERT_EQ(factory.Append(m_records[static_cast<size_t>(r)].get()), 1);
        if (!factory.Retrieve(&spectrum)) continue;
        ready.push_back(r);
        ASSERT_NEAR(SecondsOf(spectrum.GetTime()), offset + s++ * interval, 1e-5);
      }
      // Each epoch is complete with the record after the one that holds its end.
      ASSERT_FALSE(ready.empty());
      // Records count from 0 here. Without an offset the epoch ends with record 31 and record 32
      // is the look-ahead; with 0.1 s it ends inside record 32 and waits for 33.
      EXPECT_EQ(ready[0], offset > 0 ? 33 : 32);
      // The look-ahead takes the last 0.25 s: at 6 s intervals without an offset floor(41.75 / 6)
      // + 1 = 7 spectra, one fewer than a montage without look-ahead gives.
      EXPECT_EQ(s, static_cast<UINT>(std::floor((50 - 0.25 - 8 - offset) / interval + 1e-9)) + 1);
    }
  }
  EXPECT_EQ(reports.Units(), std::vector<std::string>{});
}

TEST_F(CsaEpochs, WindowsOfOneSpectrumGiveTwiceIt) {
  // A sine at a bin frequency (2 Hz, 8 periods in 4 s): every window of the rectangular taper holds the
  // same power, at that bin alone.
  const Montage m = MakeMontage(256, {256});
  const SignalSource source(m.recording, {{{10, 2.0, 0.4}}});
  const UINT channel = 0;
  // 4 s gives two windows in the epoch and 2 s gives three, so the results agree only if the sum
  // is divided by the number of windows.
  for (double restart : {4.0, 2.0}) {
    SCOPED_TRACE(restart);
    CCsaFactory factory(4, restart, 0, 0, 8, 8, m.recording, 1, &channel);
    std::unique_ptr<CSpecRec> spectrum(factory.CreateCompatibleSpecRec());
    factory.NewSection(0, -1);
    for (long r = 0; r < 32; ++r) factory.Append(source.Make(r).get());
    ASSERT_EQ(factory.Retrieve(spectrum.get()), 1);
    // A sine of amplitude A gives A / 2 at its bin: power 25, twice that.
    EXPECT_NEAR(spectrum->GetAt(0, 8), 50.0f, 1e-3f);
    // Bins of a 4 s FFT are 0.25 Hz apart: 2 Hz is bin 8, and bin 7 is 1.75 Hz.
    EXPECT_NEAR(spectrum->GetAt(0, 7), 0.0f, 1e-3f);
  }
}

TEST(CsaFactory, TheSpectrumRecordTakesTheFactorysLayoutAtTheFirstRetrieve) {
  const Montage m = MakeMontage(250, {125});
  const SignalSource source(m.recording, {{{10, 11.0, 0}}});
  const UINT channel = 0;
  CCsaFactory factory(1.024, 1.024, 1, 2, 2.048, 2.048, m.recording, 1, &channel);
  std::unique_ptr<CSpecRec> spectrum(factory.CreateCompatibleSpecRec());
  // The count is 63 here and 64 after the first Retrieve, so a caller that sizes anything by this
  // record has to ask it again once a spectrum has been retrieved.
  EXPECT_EQ(spectrum->GetNumFreq(0), 63u);
  EXPECT_EQ(spectrum->GetFreqRes(), static_cast<float>(1 / 1.024));
  factory.NewSection(0, -1);
  long r = 0;
  while (!factory.Retrieve(spectrum.get()) && r < 100) factory.Append(source.Make(r++).get());
  EXPECT_EQ(r, 8);  // 2.048 s of 0.256 s records
  EXPECT_EQ(spectrum->GetNumFreq(0), 64u);
  EXPECT_EQ(spectrum->GetFreqRes(), static_cast<float>(1 / 1.024));
}

class CsaRefusal : public testing::Test {
 protected:
  // A refused record opens a message box, which needs the toolkit running.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::TakeMessageBoxTexts();
    uitest::TakeUnexpectedDialogs();
  }

  // Every record is refused with the message, and nothing comes out.
  static void ExpectRefused(CCsaFactory& factory, const SignalSource& source) {
    factory.NewSection(0, -1);
    CSpecRec spectrum;
    for (long r = 0; r < 40; ++r) {
      // One answer for each record, since every refused Append shows the message again: 40 records
      // give 40 texts.
      uitest::AnswerMessageBox(IDOK);
      EXPECT_EQ(factory.Append(source.Make(r).get()), 0);
      EXPECT_EQ(factory.Retrieve(&spectrum), 0);
    }
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    EXPECT_EQ(texts, std::vector<std::string>(40, "Dieser Fall wird nicht unterst\xFCtzt!"));
    EXPECT_EQ(uitest::TakeUnexpectedDialogs(), std::vector<CString>{});
  }
};

TEST_F(CsaRefusal, GapsThatTheLookAheadCoversAreNotSupported) {
  Montage m = MakeMontage(256, {256, 256});
  CReformatedMontage* fir = AddFirMontage(m.recording);
  ASSERT_NE(fir, nullptr);
  const SignalSource source(m.recording, {{{10, 3.0, 0}}});
  const UINT channel = 0;
  wbtest::AssertCounter reports;
  // The 8.2 s interval leaves 0.2 s between epochs, less than one record. The 33 main records and
  // the look-ahead record fill the cycle of 34, so no gap record remains: 34 - 33 - 1 = 0. That is
  // the refused case; a 10 s interval leaves 41 - 33 - 1 = 7 and works with the same kind of
  // montage.
  CCsaFactory factory(4, 4, 1, 2, 8, 8.2, fir, 1, &channel);
  const CCsaFactory::Layout& l = factory.GetLayout();
  EXPECT_EQ(l.epochCase, 5u);
  EXPECT_EQ(l.cycleBound, 34);
  EXPECT_EQ(l.mainRecords, 33u);
  EXPECT_EQ(l.postRecords, 1u);
  EXPECT_EQ(l.holeRecords, 0);
  ExpectRefused(factory, source);
  EXPECT_EQ(reports.Units(), std::vector<std::string>{});
}

TEST_F(CsaRefusal, RecordsOfAnotherLengthAreNotSupported) {
  const Montage m = MakeMontage(256, {256}, 32);
  ASSERT_EQ(m.recording->GetSamplesRecord(), 32u);
  const SignalSource source(m.recording, {{{10, 3.0, 0}}});
  const UINT channel = 0;
  wbtest::AssertCounter reports;
  CCsaFactory factory(4, 4, 1, 2, 8, 8, m.recording, 1, &channel);
  // Checked before any record goes in, so the report is the constructor's own. The factory can
  // still be called afterwards, but refuses each record.
  EXPECT_EQ(reports.Units(), kCsa);
  ExpectRefused(factory, source);
}

TEST(CsaFactory, BrokenCallingRulesAreReportedAndTheCallGoesOn) {
  const Montage m = MakeMontage(256, {256});
  const SignalSource source(m.recording, {{{10, 3.0, 0}}});
  // Two channels more than the factory takes: the constructor reports it and keeps 128.
  std::vector<UINT> channels(130, 0);
  wbtest::AssertCounter reports;
  CCsaFactory factory(0.25, 0.25, 1, 2, 0.5, 0.5, m.recording, 130, channels.data());
  EXPECT_EQ(reports.Units(), kCsa);
  EXPECT_EQ(factory.GetNumCsaChannels(), 128u);

  // These run one after the other on the same factory, the first before any section was opened. An
  // offset has to lie inside the first record, at least 0 and below 0.25 s, so 0.25 itself is
  // reported.
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"append outside a section", [&] { EXPECT_EQ(factory.Append(source.Make(0).get()), 1); }},
      {"end outside a section", [&] { factory.EndSection(); }},
      {"retrieve into nothing", [&] { EXPECT_EQ(factory.Retrieve(nullptr), 0); }},
      {"offset of a record", [&] { factory.NewSection(0.25, -1); }},
      {"negative offset", [&] { factory.NewSection(-0.1, -1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A counter for each case keeps the constructor's report and those of earlier cases out of its
    // result.
    wbtest::AssertCounter counted;
    c.call();
    EXPECT_EQ(counted.Units(), kCsa);
  }
}

}  // namespace
