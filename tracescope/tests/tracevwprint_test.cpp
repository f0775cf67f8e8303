// Printing of the trace view: the records of a printed page and the pages of a job, by numbered pages and by
// the selections laid end to end.
#include <gtest/gtest.h>

#include <vector>

#include "commons/commonsutil.h"
#include "traceviewtest.h"
#include "tracescope/traceview/tracevwprint.h"

namespace {

using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

SignalSpec Signal(UINT frequency, WORD samplesRecord) {
  SignalSpec signal;
  signal.baseFrequency = frequency;
  signal.channels = {{"E1", 1, frequency}};
  signal.samplesRecord = samplesRecord;
  return signal;
}

std::vector<std::pair<int, int>> Pieces(ProbeView* view, int page, int records) {
  std::vector<PRINTPIECE> pieces;
  view->GetPrintPagePieces(page, records, pieces);
  std::vector<std::pair<int, int>> out;
  for (const PRINTPIECE& piece : pieces) out.emplace_back(piece.nFirst, piece.nLast);
  return out;
}

using Runs = std::vector<std::pair<int, int>>;

class TraceViewPrint : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    CTracePrintState::Get().Reset();
    MakeProgram();
  }
  void TearDown() override {
    CTracePrintState::Get().Reset();
    TraceViewTest::TearDown();
  }
};

TEST_F(TraceViewPrint, RecordsPerPageCoverTheTimeScaleWhateverTheRecordLength) {
  struct Case {
    WORD spr;
    BOOL mms;
    UINT speed, seconds;
    BOOL all;
    int width;
    double widthMm;
    int records;
  } cases[] = {
      {64, FALSE, 30, 30, FALSE, 7016, 297.0, 120},  // 30 s at 256 Hz
      {128, FALSE, 30, 30, FALSE, 7016, 297.0, 60},  // the same 30 s in records twice as long
      {64, TRUE, 30, 30, FALSE, 7016, 300.0, 40},    // 300 mm at 30 mm/s: 10 s
      {64, FALSE, 30, 30, TRUE, 7016, 297.0, 109},   // Show All Data: the pixels over the samples per record
      {128, FALSE, 30, 30, TRUE, 7016, 297.0, 54},
      {64, FALSE, 30, 0, FALSE, 7016, 297.0, 1},     // never less than one record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spr << " " << c.mms << " " << c.all);
    app.CloseAllDocuments(TRUE);
    ProbeView* view = Open(40, {}, {}, Signal(256, c.spr));
    ASSERT_NE(view, nullptr);
    view->SetTimeScale(c.mms, c.speed, c.seconds);
    view->SetShowAllData(c.all);
    EXPECT_EQ(view->GetPrintRecordsPerPage(c.width, c.widthMm), c.records);
  }
}

TEST_F(TraceViewPrint, NumberedPagesStartWithTheScreensPageAndStopAtTheRecordingsEnd) {
  // 300 s at 256 Hz in records of 64 samples; the screen's page starts at 10 s.
  ProbeView* view = Open(1200, {}, {}, Signal(256, 64));
  ASSERT_NE(view, nullptr);
  view->SetTimeScale(FALSE, 30, 30);
  const int records = view->GetPrintRecordsPerPage(7016, 297.0);
  ASSERT_EQ(records, 120);
  view->SetPrintJob(FALSE, 40);
  EXPECT_EQ(Pieces(view, 1, records), (Runs{{40, 159}}));
  EXPECT_EQ(Pieces(view, 2, records), (Runs{{160, 279}}));
  EXPECT_EQ(Pieces(view, 3, records), (Runs{{280, 399}}));
  // The last page ends with the recording; beyond it there is nothing.
  EXPECT_EQ(Pieces(view, 10, records), (Runs{{1120, 1199}}));
  EXPECT_TRUE(Pieces(view, 11, records).empty());
  EXPECT_TRUE(Pieces(view, 0, records).empty());
}

TEST_F(TraceViewPrint, SelectionsAreLaidEndToEndAcrossThePages) {
  // 128 Hz at 15 s per page: 30 records of 64 samples.
  ProbeView* view = Open(200, {}, {}, Signal(128, 64));
  ASSERT_NE(view, nullptr);
  view->SetTimeScale(FALSE, 30, 15);
  const int records = view->GetPrintRecordsPerPage(7016, 297.0);
  ASSERT_EQ(records, 30);
  view->SetPrintJob(TRUE, 0);
  CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
  EXPECT_EQ(view->CountPrintSelectionPages(records), 0);
  EXPECT_TRUE(Pieces(view, 1, records).empty());
  fileSet->AddSelection(100 * 64, 140 * 64 - 1, 0);
  fileSet->AddSelection(10 * 64, 20 * 64 - 1, 0);
  EXPECT_EQ(view->CountPrintSelectionPages(records), 2);
  EXPECT_EQ(Pieces(view, 1, records), (Runs{{10, 19}, {100, 119}}));
  EXPECT_EQ(Pieces(view, 2, records), (Runs{{120, 139}}));
  EXPECT_TRUE(Pieces(view, 3, records).empty());
  // More runs: a page holds as many pieces as fit.
  fileSet->AddSelection(20 * 64, 24 * 64 - 1, 0);
  fileSet->AddSelection(50 * 64, 52 * 64 - 1, 0);
  EXPECT_EQ(Pieces(view, 1, records), (Runs{{10, 19}, {20, 23}, {50, 51}, {100, 113}}));
  EXPECT_EQ(view->CountPrintSelectionPages(records), 2);
  EXPECT_EQ(Pieces(view, 2, records), (Runs{{114, 139}}));
}

SignalSpec SixChannels() {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"E4", 1, 256}, {"E5", 1, 256}, {"E6", 1, 256}};
  return signal;
}

TEST_F(TraceViewPrint, TheCommonFilterSetIsTheMostFrequentTheLaterWinningATie) {
  ProbeView* view = Open(8, {}, {}, SixChannels());
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  ASSERT_EQ(file->GetMontage()->GetNumChannels(), 6u);
  for (int type = 1; type <= 32; ++type) {
    file->SetLowFilterOfType(type, "<NONE>");
    file->SetHighFilterOfType(type, "<NONE>");
    file->SetNotchOfType(type, 0);
  }
  // Without any filter: the common set is empty and every note "---".
  view->BuildPrintFilterSummaries();
  EXPECT_EQ(view->CommonLF(), "<NONE>");
  EXPECT_EQ(view->CommonHF(), "<NONE>");
  EXPECT_FALSE(view->CommonNotch());
  EXPECT_EQ(view->ChannelFilterTexts(), std::vector<CString>(6, "---"));
  // Two combinations of three channels each: the later one in channel order is the common set.
  for (int c = 0; c < 6; ++c) {
    file->SetFilterPerChannelOn(c, 1);
    file->SetLowFilterOfChannel(c, c < 3 ? "0.5 Hz" : "1.0 Hz");
    file->SetHighFilterOfChannel(c, c < 3 ? "70 Hz" : "35 Hz");
    file->SetNotchOfChannel(c, c >= 3);
  }
  view->BuildPrintFilterSummaries();
  EXPECT_EQ(view->CommonLF(), "1.0 Hz");
  EXPECT_EQ(view->CommonHF(), "35 Hz");
  EXPECT_TRUE(view->CommonNotch());
  EXPECT_EQ(view->ChannelFilterTexts(), (std::vector<CString>{"OF", "OF", "OF", "F", "F", "F"}));
  // A channel without filters of its own takes its type's, here none: its note is "---".
  file->SetFilterPerChannelOn(0, 0);
  view->BuildPrintFilterSummaries();
  EXPECT_EQ(view->ChannelFilterTexts(), (std::vector<CString>{"---", "OF", "OF", "F", "F", "F"}));
}

TEST_F(TraceViewPrint, TheReferenceSensitivityIsTheMostFrequentOneTimesTenUncut) {
  ProbeView* view = Open(8, {}, {}, SixChannels());
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  const UINT eegUnit = file->GetMontage()->GetUnit(0);
  const CString unitName = KvtGetUnitName(eegUnit);
  struct Case {
    std::vector<float> sensitivities;
    float value;
    const char* number;
  } cases[] = {
      {{7, 7, 7, 7, 7, 7}, 7.0f, "70"},
      {{15, 7, 7, 10, 10, 3}, 7.0f, "70"},  // equally frequent: the first in row order
      {{7.5f, 7.5f, 7, 5, 5, 7.5f}, 7.5f, "75"},
      {{0.5f, 0.5f, 0.5f, 1, 1, 1}, 0.5f, "5"},
  };
  for (const Case& c : cases) {
    for (int ch = 0; ch < 6; ++ch) file->SetSensitivity(ch, c.sensitivities[static_cast<size_t>(ch)]);
    float value = 0;
    UINT unit = 0;
    const CString text = view->GetReferenceSensitivity(value, unit);
    EXPECT_FLOAT_EQ(value, c.value);
    EXPECT_EQ(unit, eegUnit);
    EXPECT_EQ(text, CString(c.number) + " " + unitName);
  }
}

}  // namespace
