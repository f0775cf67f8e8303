// Printing of the trace view: the records of a printed page and the pages of a job, by numbered pages and by
// the selections laid end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/preview.h"
#include "platform/ui/printing.h"
#include "platform/ui/recordingbackend.h"
#include "testsupport/environment.h"
#include "workbench/reviewbars/verticallayout.h"
#include "testsupport/pdfpages.h"
#include "printtest.h"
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

using TraceViewPrint = printtest::PrintTest;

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

// A raster printer of A4 landscape at 600 dots per inch that records what is drawn on it.
struct RecordedPrinter {
  std::shared_ptr<platform::ui::RecordingBackend> recorder = std::make_shared<platform::ui::RecordingBackend>();
  CDC dc;
  RecordedPrinter() {
    platform::ui::DeviceCaps caps;
    caps.technology = DT_RASPRINTER;
    caps.width = 7016;
    caps.height = 4961;
    caps.dpiX = caps.dpiY = 600;
    dc.AttachBackend(recorder, caps);
    dc.m_bPrinting = TRUE;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const platform::ui::DrawRecord& r : recorder->Records())
      if (r.kind == platform::ui::DrawRecord::Kind::Text) texts.push_back(r.text);
    return texts;
  }
  // A job of numbered pages begun on this printer.
  void Begin(ProbeView* view, CPrintInfo& info, WORD pages) {
    info.m_pPD->m_pd.Flags = PD_PAGENUMS | PD_NOSELECTION;
    info.m_pPD->m_pd.nToPage = pages;
    view->OnBeginPrinting(&dc, &info);
  }
  // A job of the selections begun on this printer.
  void BeginSelection(ProbeView* view, CPrintInfo& info) {
    info.m_pPD->m_pd.Flags = PD_SELECTION | PD_NOPAGENUMS;
    view->OnBeginPrinting(&dc, &info);
  }
  bool HasText(const std::string& text) const {
    for (const std::string& t : Texts())
      if (t == text) return true;
    return false;
  }
};

int CharacterHeight(CFont& font) {
  LOGFONT lf{};
  font.GetLogFont(&lf);
  return -lf.lfHeight;
}

TEST_F(TraceViewPrint, APrintJobDrawsOnPaperGeometryAndGivesTheScreenBack) {
  // 300 s at 256 Hz in records of 64 samples, 30 s per page, three numbered pages.
  ProbeView* view = Open(1200, {}, {}, Signal(256, 64));
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 30, 600);
  Repaint(view);
  CVerticalLayout* layout = view->GetVerticalLayout();
  ASSERT_NE(layout, nullptr);
  UINT screenTop = 0, screenBottom = 0;
  layout->GetTracesBand(screenTop, screenBottom);
  const UINT screenClientTop = layout->GetClientTop();
  const double screenPointsPerPixel = view->GetPointsPerPixel();
  const int screenPageRight = view->PageRight();
  const int screenPoints = view->GetDspFile()->GetPointsPerRecord();

  RecordedPrinter printer;
  CPrintInfo info;
  printer.Begin(view, info, 3);
  TRACEPRINTINFO* set = view->PrintSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(CharacterHeight(set->m_fontHeader), 74);
  EXPECT_EQ(CharacterHeight(set->m_font2), 59);
  EXPECT_EQ(CharacterHeight(set->m_font3), 416);
  const int th = set->m_tmHeader.tmHeight;
  EXPECT_EQ(set->m_rcHeader, CRect(0, 0, 7016, th * 110 / 100));
  EXPECT_EQ(set->m_rcFooter, CRect(0, 4961 - th * 210 / 100, 7016, 4961));
  EXPECT_EQ(set->m_rcPage.bottom, set->m_rcFooter.top - 150);
  EXPECT_EQ(set->m_rcPage.right, 7016);
  EXPECT_FLOAT_EQ(set->m_fPixelsPerMmY, 24.0f);
  EXPECT_EQ(set->m_pDspFile->GetPointsPerRecord(), 64);
  EXPECT_NE(set->m_pDspFile, view->GetDspFile());
  EXPECT_FALSE(view->PrintSelection());
  EXPECT_EQ(info.GetFromPage(), 1u);
  EXPECT_EQ(info.GetToPage(), 3u);

  info.m_nCurPage = 2;
  view->OnPrint(&printer.dc, &info);
  EXPECT_TRUE(view->DrawsOnScreenSet());
  EXPECT_TRUE(printer.HasText("Page 2"));
  bool scale = false, header = false;
  for (const std::string& t : printer.Texts()) {
    scale = scale || t.find("Time Scale: 30.0 sec/page Time line Interval: ") != std::string::npos;
    header = header || (t.rfind("File: REC  ID: ", 0) == 0 && t.find("  Date: ") != std::string::npos);
  }
  EXPECT_TRUE(scale);
  EXPECT_TRUE(header);
  // The traces lie inside the page rectangle, page 2 starting with record 120 of the paper's 120 a page.
  int traces = 0;
  for (const platform::ui::DrawRecord& r : printer.recorder->Records()) {
    if (r.kind != platform::ui::DrawRecord::Kind::Polyline || r.points.size() < 100) continue;
    ++traces;
    for (const POINT& p : r.points) {
      EXPECT_GE(p.x, set->m_rcPage.left - 1);
      EXPECT_LE(p.x, set->m_rcPage.right + 1);
    }
  }
  EXPECT_GT(traces, 0);
  EXPECT_EQ(set->m_nFirstRecord, 120);

  view->OnEndPrinting(&printer.dc, &info);
  EXPECT_EQ(view->PrintSet(), nullptr);
  EXPECT_EQ(info.m_pPD, nullptr);
  UINT top = 0, bottom = 0;
  layout->GetTracesBand(top, bottom);
  EXPECT_EQ(top, screenTop);
  EXPECT_EQ(bottom, screenBottom);
  EXPECT_EQ(layout->GetClientTop(), screenClientTop);
  EXPECT_EQ(view->GetPointsPerPixel(), screenPointsPerPixel);
  EXPECT_EQ(view->PageRight(), screenPageRight);
  EXPECT_EQ(view->GetDspFile()->GetPointsPerRecord(), screenPoints);
}

TEST_F(TraceViewPrint, TheFooterNamesTheTimeScaleAndTheTracesFollowTheColourSetting) {
  ProbeView* view = Open(240, {}, {}, SixChannels());
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  for (UINT c = 0; c < 6; ++c) file->GetMontage()->SetColor(c, RGB(200, 0, 0));
  struct Case {
    BOOL mms;
    BOOL all;
    BOOL colour;
    const char* scale;  // the start of the time-scale text in the footer
  } cases[] = {
      {FALSE, FALSE, TRUE, "Time Scale: 30.0 sec/page Time line Interval: "},
      {TRUE, FALSE, FALSE, "Time Scale: 30.0 mm/sec  Time line Interval: "},
      {FALSE, TRUE, TRUE, "Show All Data (30.0 s/page) "},
      {TRUE, TRUE, FALSE, "Show All Data ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    view->SetTimeScale(c.mms, 30, 30);
    view->SetShowAllData(c.all);
    GetRunningAppCfg().SetColorTraces(c.colour);
    RecordedPrinter printer;
    CPrintInfo info;
    printer.Begin(view, info, 1);
    info.m_nCurPage = 1;
    view->OnPrint(&printer.dc, &info);
    view->OnEndPrinting(&printer.dc, &info);
    bool scale = false;
    for (const std::string& t : printer.Texts())
      scale = scale || (t.rfind("Montage: ", 0) == 0 && t.find(c.scale) != std::string::npos);
    EXPECT_TRUE(scale);
    int traces = 0;
    for (const platform::ui::DrawRecord& r : printer.recorder->Records()) {
      if (r.kind != platform::ui::DrawRecord::Kind::Polyline || r.points.size() < 50) continue;
      ++traces;
      EXPECT_EQ(r.pen.color, c.colour ? RGB(200, 0, 0) : RGB(0, 0, 0));
    }
    EXPECT_EQ(traces, 6);
  }
  GetRunningAppCfg().SetColorTraces(1);
}

// The footer's institution at the left edge, cut to (room / 7) - 2 characters and "..." when it does not
// fit beside the montage and time scale; and the labels of four rows, the second wide, centred beside them.
TEST_F(TraceViewPrint, TheInstitutionIsShortenedAndTheLabelsStandBesideTheirRows) {
  const CString longName('W', 700);
  struct Case {
    CString institution;
    bool shortened;
  } const cases[] = {{"Labor", false}, {longName, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortened ? "long" : "short");
    SignalSpec signal;
    signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"E4", 1, 256}};
    signal.institution = c.institution;
    ProbeView* view = Open(240, {}, {}, signal, c.shortened ? "long.sig" : "short.sig");
    ASSERT_NE(view, nullptr);
    SecondsPerPage(view, 30, 600);
    view->GetDspFile()->SetWideChannel(1, TRUE);
    RecordedPrinter printer;
    CPrintInfo info;
    printer.Begin(view, info, 1);
    TRACEPRINTINFO* set = view->PrintSet();
    ASSERT_NE(set, nullptr);
    UINT tracesTop = 0, tracesBottom = 0, sectionsTop = 0, sectionsBottom = 0;
    view->GetVerticalLayout()->GetTracesBand(tracesTop, tracesBottom);
    view->GetVerticalLayout()->GetSectionsBand(sectionsTop, sectionsBottom);
    const int k = static_cast<int>(tracesTop + 2 * (sectionsBottom - sectionsTop));
    const int t = static_cast<int>(tracesBottom) - k;
    const int th = set->m_tmHeader.tmHeight;
    const int footerY = set->m_rcFooter.bottom - th;
    info.m_nCurPage = 1;
    view->OnPrint(&printer.dc, &info);
    view->OnEndPrinting(&printer.dc, &info);

    int montageX = -1;
    std::string institution;
    std::vector<std::pair<std::string, int>> labels;
    for (const platform::ui::DrawRecord& r : printer.recorder->Records()) {
      if (r.kind != platform::ui::DrawRecord::Kind::Text || r.points.empty()) continue;
      const POINT at = r.points[0];
      if (at.y == footerY && r.text.rfind("Montage: ", 0) == 0) montageX = at.x;
      if (at.y == footerY && at.x == 0 && r.text.rfind("Recorded at ", 0) == 0) institution = r.text;
      if (at.x == 0 && r.text.size() >= 2 && r.text[0] == 'E' && r.text[1] >= '1' && r.text[1] <= '4')
        labels.emplace_back(r.text.substr(0, 2), at.y + th / 2);
    }
    ASSERT_GT(montageX, 0);
    const std::string whole = "Recorded at " + std::string(c.institution) + ".  ";
    if (c.shortened) {
      const size_t kept = static_cast<size_t>(montageX / 7 - 2);
      ASSERT_LT(kept, whole.size());
      EXPECT_EQ(institution, whole.substr(0, kept) + "...");
    } else {
      EXPECT_EQ(institution, whole);
    }
    // Centres at K + T/10, K + 4T/10, K + 7T/10 and K + 9T/10 (the wide row takes two shares).
    ASSERT_EQ(labels.size(), 4u);
    const int tenths[] = {1, 4, 7, 9};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(labels[i].first, "E" + std::to_string(i + 1));
      EXPECT_NEAR(labels[i].second, k + tenths[i] * t / 10, 2) << labels[i].first;
    }
  }
}

// The right edge of a printed page: the traces and the time lines reach the column of the notes whole, the
// notes stand in it without erasing anything, and a time label that would pass the paper's edge is left
// out rather than cut.
TEST_F(TraceViewPrint, TheTracesReachTheNotesColumnAndNoTimeLabelPassesTheEdge) {
  ProbeView* view = Open(400, {}, {}, SixChannels());
  ASSERT_NE(view, nullptr);
  view->SetShowAllData(FALSE);
  // 10 mm/s: the paper's 297 mm take 29.7 s; from 10:00:01 the label of 10:00:30 would fall on the edge.
  view->SetTimeScale(TRUE, 10, 30);
  view->SetFirstRecord(4, 0.0f);
  RecordedPrinter printer;
  CPrintInfo info;
  printer.Begin(view, info, 1);
  const TRACEPRINTINFO* set = view->PrintSet();
  ASSERT_NE(set, nullptr);
  const int paperRight = set->m_rcPage.right;
  info.m_nCurPage = 1;
  view->OnPrint(&printer.dc, &info);

  int column = paperRight;  // the notes' column: where the first of them begins
  int notes = 0;
  std::vector<std::string> labels;
  for (const platform::ui::DrawRecord& r : printer.recorder->Records()) {
    if (r.kind != platform::ui::DrawRecord::Kind::Text || r.points.empty()) continue;
    int right = r.points[0].x;
    for (int a : r.advances) right += a;
    if (r.text == "---") {
      ++notes;
      column = std::min(column, static_cast<int>(r.points[0].x));
      EXPECT_EQ(r.state.bkMode, TRANSPARENT) << "a note erases what lies under it";
      EXPECT_LE(right, paperRight + 1);
    } else if (r.text.size() == 8 && r.text[2] == ':' && r.text[5] == ':') {
      labels.push_back(r.text);
      EXPECT_LE(right, paperRight) << r.text << " passes the page's edge";
    }
  }
  EXPECT_GT(notes, 0);
  EXPECT_LT(column, paperRight);
  EXPECT_EQ(labels, (std::vector<std::string>{"10:00:01", "10:00:10", "10:00:20"}));
  // Every trace and time line runs up to the column and no further.
  int traces = 0, reaching = 0;
  for (const platform::ui::DrawRecord& r : printer.recorder->Records()) {
    if (r.kind != platform::ui::DrawRecord::Kind::Polyline || r.points.empty()) continue;
    // The lines of the traces area (the header's and footer's rules and the calibration mark lie outside).
    bool inside = true;
    int right = 0;
    for (const POINT& p : r.points) {
      right = std::max(right, static_cast<int>(p.x));
      inside = inside && p.y >= set->m_rcSectionStrip.top && p.y <= set->m_rcPage.bottom;
    }
    if (!inside) continue;
    const bool trace = r.points.size() > 100;
    if (!trace && right < column - 200) continue;
    ASSERT_TRUE(r.clipped) << "a line drawn to x " << right << " over the notes";
    int clipRight = 0;
    for (const RECT& c : r.clip) clipRight = std::max(clipRight, static_cast<int>(c.right));
    EXPECT_LE(clipRight, column);
    EXPECT_GE(clipRight, column - 60) << "the page stops short of the notes";
    // A trace ends with the page's last record: short of the column by less than a record (the part of
    // one that the page's span cannot hold), as the next page goes on with the next record.
    if (trace) {
      const int record = static_cast<int>(r.points.back().x - r.points[r.points.size() - 65].x);
      ++traces, reaching += right < clipRight && right + record >= clipRight;
    }
  }
  EXPECT_EQ(traces, 6);
  EXPECT_EQ(reaching, 6) << "a trace ends short of the notes";
  view->OnEndPrinting(&printer.dc, &info);
}

TEST_F(TraceViewPrint, TheCalibrationMarkAndTimeLabelsOfRecordsOfTwoSeconds) {
  // Records of 64 samples at 32 Hz: a label at most every ten seconds, never overlapping.
  ProbeView* view = Open(60, {}, {}, Signal(32, 64));
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 60, 600);
  CDspFile* file = view->GetDspFile();
  file->SetSensitivity(0, 7.0f);
  RecordedPrinter printer;
  CPrintInfo info;
  printer.Begin(view, info, 1);
  info.m_nCurPage = 1;
  view->OnPrint(&printer.dc, &info);
  std::vector<std::pair<int, std::string>> labels;
  const std::vector<platform::ui::DrawRecord>& records = printer.recorder->Records();
  for (const platform::ui::DrawRecord& r : records)
    if (r.kind == platform::ui::DrawRecord::Kind::Text && r.text.size() == 8 && r.text[2] == ':')
      labels.emplace_back(r.points.at(0).x, r.text);
  ASSERT_GE(labels.size(), 2u);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].second.substr(6, 2).back(), '0') << labels[i].second;  // whole ten seconds
    if (i > 0) {
      EXPECT_GT(labels[i].first, labels[i - 1].first);
    }
  }
  const CString unit = KvtGetUnitName(file->GetMontage()->GetUnit(0));
  EXPECT_TRUE(printer.HasText("1s"));
  EXPECT_TRUE(printer.HasText(std::string("70 ") + static_cast<LPCSTR>(unit) +
                              "  (Different sensitivities are indicated at right of traces.)"));
  // The mark: one wide black pen, down by 10 mm (236 pixels at 600 dpi), right by one second (the spacing
  // of the labels over ten), up again.
  std::vector<std::pair<POINT, POINT>> mark;
  for (const platform::ui::DrawRecord& r : records)
    if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.pen.width > 1 && r.points.size() == 2)
      mark.emplace_back(r.points[0], r.points[1]);
  ASSERT_EQ(mark.size(), 3u);
  EXPECT_EQ(mark[0].first.x, mark[0].second.x);
  EXPECT_NEAR(mark[0].second.y - mark[0].first.y, 236, 2);
  const double second = (labels[1].first - labels[0].first) / 10.0;
  EXPECT_NEAR(mark[1].second.x - mark[1].first.x, second, 2);
  EXPECT_EQ(mark[1].first.y, mark[1].second.y);
  EXPECT_LT(mark[2].second.y, mark[2].first.y);
  view->OnEndPrinting(&printer.dc, &info);
}

TEST_F(TraceViewPrint, PrintWithoutDialogPrintsTheWholeRecordingInLandscapeOnThePdfPrinter) {
  testsupport::TempFolder folder("tracevwprint_test");
  testsupport::ScopedVariable home{"HOME", folder.path()};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder.path() + "/.config"};
  std::filesystem::create_directories(folder.path() + "/Documents");
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer is the default
  platform::ui::SetPrintSystemForTesting(&none);
  // 60 s at 256 Hz at 30 s per page: two pages.
  ProbeView* view = Open(240, {}, {}, Signal(256, 64));
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 30, 600);
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
  uitest::PumpMessages();
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_TRUE(view->GetDspFile()->GetVSigFile()->HasSelections());
  std::string pdf;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/Documents"))
    if (entry.path().extension() == ".pdf") pdf = entry.path().string();
  ASSERT_FALSE(pdf.empty());
  const pdfpages::PdfPages pages = pdfpages::PagesOf(pdf);
  EXPECT_EQ(pages.count, 2);
  EXPECT_TRUE(pages.landscape);
  EXPECT_EQ(view->PrintSet(), nullptr);
}

TEST_F(TraceViewPrint, ThePrintCommandCountsForTheCloseAndStartsInLandscapeWithNumberedPages) {
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer is the default
  platform::ui::SetPrintSystemForTesting(&none);
  ProbeView* view = Open(240, {}, {}, Signal(256, 64));
  ASSERT_NE(view, nullptr);
  view->GetDROList().Add(CRect(0, 0, 10, 10), "1.0");
  ASSERT_EQ(view->GetDROList().Intersect(CRect(0, 0, 10, 10)), 1);
  const int allowance = CMainFrame::CloseAllowance();
  int dialogs = 0;
  uitest::OnDialog(186, [&](uitest::DialogDriver& d) {  // the trace view's own print dialog
    ++dialogs;
    d.Click(IDCANCEL);
  });
  view->SendMessage(WM_COMMAND, 33104);
  uitest::PumpMessages();
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(CMainFrame::CloseAllowance(), allowance + 1);
  CMainFrame::CloseAllowance() = allowance;
  EXPECT_EQ(CTracePrintState::Get().m_nPrintRequest, 1);
  EXPECT_EQ(view->GetDROList().Intersect(CRect(0, 0, 10, 10)), 0);
  EXPECT_FALSE(view->PrintSelection());  // no selections: numbered pages
  EXPECT_EQ(view->PrintSet(), nullptr);  // cancelled: no job
  ASSERT_NE(app.m_hDevMode, nullptr);
  const auto* mode = static_cast<const DEVMODE*>(GlobalLock(app.m_hDevMode));
  EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(app.m_hDevMode);
}

TEST_F(TraceViewPrint, ThePreviewRunsInFullScreenAndItsEndGivesTheFrameBack) {
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer is the default
  platform::ui::SetPrintSystemForTesting(&none);
  ProbeView* view = Open(240, {}, {}, Signal(256, 64));
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 30, 600);
  // As after "Pre&view" in the print dialog: the preview's job takes the choices made there.
  CTracePrintState::Get().m_nPrintRequest = 2;
  view->SendMessage(WM_COMMAND, 33105);
  uitest::PumpMessages();
  auto* preview = dynamic_cast<CPreviewView*>(main->GetActiveView());
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(main->IsFullScreen());
  EXPECT_TRUE(CMainFrame::PrintPreviewFlag());
  EXPECT_NE(view->PrintSet(), nullptr);
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
  uitest::PumpMessages();
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_FALSE(main->IsFullScreen());
  EXPECT_FALSE(CMainFrame::PrintPreviewFlag());
  EXPECT_EQ(view->PrintSet(), nullptr);
  EXPECT_TRUE(view->DrawsOnScreenSet());
}

// A close while the preview is on the screen ends the preview and not the program, and saves nothing; the
// next close ends the program and saves the window state and the "General" bar layout.
TEST_F(TraceViewPrint, ACloseDuringThePreviewEndsThePreviewAndTheNextEndsTheProgram) {
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer is the default
  platform::ui::SetPrintSystemForTesting(&none);
  ProbeView* view = Open(240, {}, {}, Signal(256, 64));
  ASSERT_NE(view, nullptr);
  CTracePrintState::Get().m_nPrintRequest = 2;
  view->SendMessage(WM_COMMAND, 33105);
  uitest::PumpMessages();
  ASSERT_NE(dynamic_cast<CPreviewView*>(main->GetActiveView()), nullptr);
  ASSERT_TRUE(CMainFrame::PrintPreviewFlag());
  CMainFrame::CloseAllowance() = 2;
  const HWND frame = main->GetSafeHwnd();
  main->SendMessage(WM_CLOSE);
  uitest::PumpMessages();
  platform::ui::SetPrintSystemForTesting(nullptr);
  ASSERT_TRUE(IsWindow(frame)) << "the close ended the program";
  EXPECT_EQ(dynamic_cast<CPreviewView*>(main->GetActiveView()), nullptr);
  EXPECT_FALSE(CMainFrame::PrintPreviewFlag());
  EXPECT_FALSE(main->IsFullScreen());
  EXPECT_EQ(GetPrivateProfileInt("General-Summary", "Bars", -1, profile), static_cast<UINT>(-1));

  main->SendMessage(WM_CLOSE);
  uitest::PumpMessages();
  EXPECT_FALSE(IsWindow(frame));
  main = nullptr;
  EXPECT_GE(static_cast<int>(GetPrivateProfileInt("General-Summary", "Bars", -1, profile)), 9);
}

// The framework's preview cannot start without a frame to show it in: the main frame keeps its menu and
// status bar and does not stay in full screen.
TEST_F(TraceViewPrint, APreviewThatCannotStartLeavesTheMainFrameAsItWas) {
  ProbeView* view = Open(240, {}, {}, Signal(256, 64));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(main->GetMenu(), nullptr);
  ASSERT_TRUE(main->GetStatusBar().IsWindowVisible());
  // The view out of its frame, and no main window the preview could take instead.
  CWnd holder;
  ASSERT_TRUE(holder.CreateEx(0, nullptr, "holder", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  CWnd* frame = view->SetParent(&holder);
  app.m_pMainWnd = nullptr;
  view->SendMessage(WM_COMMAND, 33105);
  app.m_pMainWnd = main;
  view->SetParent(frame);
  holder.DestroyWindow();
  uitest::PumpMessages();
  EXPECT_EQ(dynamic_cast<CPreviewView*>(main->GetActiveView()), nullptr);
  EXPECT_FALSE(main->IsFullScreen());
  EXPECT_NE(main->GetMenu(), nullptr);
  EXPECT_TRUE(main->GetStatusBar().IsWindowVisible());
  EXPECT_FALSE(CMainFrame::PrintPreviewFlag());
}

}  // namespace

// A level of its own for every record of 64 samples, rising through the recording.
float RecordLevel(UINT, LONG sample) { return -0.45f + 0.9f * static_cast<float>(sample / 64) / 300.0f; }

// The printed traces show each record's own values, also where a printed piece holds far more records than
// the screen's page (Show All Data on paper) and where a selection starts before the screen's page: every
// record's points lie on one level, and the levels rise with the records as the signal does.
TEST_F(TraceViewPrint, EveryPrintedRecordShowsItsOwnValues) {
  SignalSpec signal = Signal(256, 64);
  signal.value = RecordLevel;
  ProbeView* view = Open(300, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  view->GetDspFile()->SetSensitivity(0, 0.02f);  // about four pixels between the levels of two records
  struct Case {
    BOOL selection;
    int first;  // the screen's first record
  } cases[] = {{FALSE, 100}, {TRUE, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    SecondsPerPage(view, 10, 600);  // 40 records on the screen's page
    view->SetFirstRecord(c.first, 0.0f);
    view->SetShowAllData(TRUE);
    CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
    fileSet->RemoveSelectionRange(0, 300 * 64 - 1);
    if (c.selection) fileSet->AddSelection(20 * 64, 200 * 64 - 1, 0);
    RecordedPrinter printer;
    CPrintInfo info;
    if (c.selection) {
      printer.BeginSelection(view, info);
    } else {
      printer.Begin(view, info, 1);
    }
    ASSERT_NE(view->PrintSet(), nullptr);
    info.m_nCurPage = 1;
    view->OnPrint(&printer.dc, &info);
    // The page's records fill the width the traces take, left of the notes.
    const int piece = view->GetPrintRecordsPerPage(view->GetPrintTracesWidth(&printer.dc), 297.0);
    view->OnEndPrinting(&printer.dc, &info);
    ASSERT_GT(piece, 41);
    const platform::ui::DrawRecord* trace = nullptr;
    for (const platform::ui::DrawRecord& r : printer.recorder->Records())
      if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.points.size() >= 64u * piece) trace = &r;
    ASSERT_NE(trace, nullptr);
    std::vector<LONG> levels;
    for (size_t k = 0; k < trace->points.size() / 64; ++k) {
      const LONG y = trace->points[64 * k].y;
      for (size_t p = 64 * k; p < 64 * k + 64; ++p) ASSERT_EQ(trace->points[p].y, y) << "record " << k;
      levels.push_back(y);
    }
    // A larger value lies lower on paper (higher y) or higher (lower y); either way one direction throughout.
    ASSERT_NE(levels.front(), levels.back());
    const bool down = levels.back() > levels.front();
    for (size_t k = 1; k < levels.size(); ++k)
      EXPECT_TRUE(down ? levels[k] > levels[k - 1] : levels[k] < levels[k - 1]) << "record " << k << ": " << levels[k - 1] << ", " << levels[k];
  }
}

// Each record of 64 samples rises from its first sample to its last, so that a printed trace shows where
// each record begins: at the one large step back.
float RecordRamp(UINT, LONG sample) { return -0.45f + 0.9f * static_cast<float>(sample % 64) / 64.0f; }

// The indices of a trace's points where a record begins (the steps back of the ramp).
std::vector<size_t> RecordStarts(const std::vector<POINT>& points) {
  std::vector<size_t> starts;
  for (size_t k = 1; k < points.size(); ++k)
    if (std::abs(points[k].y - points[k - 1].y) > 200) starts.push_back(k);
  return starts;
}

// A selection is printed from its first sample to its last, wherever the screen's page starts inside its
// first record: records 20 to 59 on one page, their 40 x 64 samples, a record beginning every 64 points.
TEST_F(TraceViewPrint, ASelectionIsPrintedWholeWhereverTheScreensPageStartsInItsRecord) {
  SignalSpec signal = Signal(256, 64);
  signal.value = RecordRamp;
  ProbeView* view = Open(300, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  view->GetDspFile()->SetSensitivity(0, 0.02f);
  view->GetDspFile()->GetVSigFile()->AddSelection(20 * 64, 60 * 64 - 1, 0);
  struct Case {
    BOOL mms;
    float sampleOffset;  // where the screen's page starts inside its first record
  } cases[] = {{FALSE, 0.0f}, {FALSE, 32.0f}, {TRUE, 32.0f}, {FALSE, 63.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mm/s " << c.mms << ", offset " << c.sampleOffset);
    SecondsPerPage(view, 10, 600);
    view->SetTimeScale(c.mms, 10, 10);
    view->SetFirstRecord(100, c.sampleOffset);
    ASSERT_EQ(view->GetPointOffset() > 0, c.sampleOffset > 0.0f);
    const int screenOffset = view->GetPointOffset();
    RecordedPrinter printer;
    CPrintInfo info;
    printer.BeginSelection(view, info);
    ASSERT_TRUE(view->PrintSelection());
    ASSERT_EQ(info.GetToPage(), 1u);
    info.m_nCurPage = 1;
    view->OnPrint(&printer.dc, &info);
    view->OnEndPrinting(&printer.dc, &info);
    EXPECT_EQ(view->GetPointOffset(), screenOffset) << "the screen's page moved";
    const platform::ui::DrawRecord* trace = nullptr;
    for (const platform::ui::DrawRecord& r : printer.recorder->Records())
      if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.points.size() > 1000) trace = &r;
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->points.size(), 40u * 64u);
    std::vector<size_t> starts;  // records 21 to 59
    for (size_t k = 1; k < 40; ++k) starts.push_back(64 * k);
    EXPECT_EQ(RecordStarts(trace->points), starts);
  }
}

// A piece of a single record is a piece like any other: a selection that starts with one has its page's
// calibration mark and the first time label there, and so has a numbered page of one record.
TEST_F(TraceViewPrint, APieceOfOneRecordHasItsTimeLabelAndThePagesCalibrationMark) {
  struct Case {
    UINT frequency;
    Runs selections;  // in records; none: numbered pages
    UINT seconds;     // per page
    Runs pieces;
  } cases[] = {
      {256, {{20, 20}}, 10, {{20, 20}}},
      {256, {{20, 20}, {100, 109}}, 10, {{20, 20}, {100, 109}}},
      {256, {{20, 21}}, 10, {{20, 21}}},
      {32, {}, 3, {{30, 30}}},  // records of 2 s, one on each page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.selections.size() << " selections");
    app.CloseAllDocuments(TRUE);
    ProbeView* view = Open(300, {}, {}, Signal(c.frequency, 64));
    ASSERT_NE(view, nullptr);
    SecondsPerPage(view, c.seconds, 600);
    view->SetFirstRecord(30, 0.0f);
    CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
    for (const auto& [first, last] : c.selections) fileSet->AddSelection(first * 64, last * 64 + 63, 0);
    RecordedPrinter printer;
    CPrintInfo info;
    if (c.selections.empty()) {
      printer.Begin(view, info, 1);
    } else {
      printer.BeginSelection(view, info);
    }
    ASSERT_NE(view->PrintSet(), nullptr);
    EXPECT_EQ(Pieces(view, 1, view->GetPrintRecordsPerPage(view->PrintSet()->m_rcPage.Width(), 297.0)), c.pieces);
    info.m_nCurPage = 1;
    view->OnPrint(&printer.dc, &info);
    view->OnEndPrinting(&printer.dc, &info);
    std::vector<std::string> labels;
    int marks = 0;
    for (const std::string& t : printer.Texts()) {
      if (t.size() == 8 && t[2] == ':' && t[5] == ':') labels.push_back(t);
      marks += t == "1s";
    }
    EXPECT_EQ(marks, 1) << "the page's calibration mark";
    const CString start = view->GetDspFile()->GetTimeAtPoint(c.pieces.front().first * 64).AsString(2);
    EXPECT_EQ(labels.empty() ? std::string() : labels.front(), static_cast<LPCSTR>(start)) << "the page's first label";
  }
}

// A page printed at so many millimetres a second shows that many on the paper: a second of traces spans
// the speed's millimetres (at 600 dots per inch, 23.6 dots a millimetre) beside the channel labels.
TEST_F(TraceViewPrint, ThePrintedTracesKeepTheChosenMillimetresASecond) {
  SignalSpec signal = Signal(256, 64);
  signal.channels = {{"Fp1-F3 Ableitung", 1, 256}};
  ProbeView* view = Open(1200, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  for (UINT speed : {15u, 30u, 60u}) {
    SCOPED_TRACE(testing::Message() << speed << " mm/s");
    view->SetShowAllData(FALSE);
    view->SetTimeScale(TRUE, speed, 10);
    RecordedPrinter printer;
    CPrintInfo info;
    printer.Begin(view, info, 1);
    ASSERT_NE(view->PrintSet(), nullptr);
    ASSERT_GT(view->PrintSet()->m_rcLabels.Width(), 300) << "the labels take their column";
    info.m_nCurPage = 1;
    view->OnPrint(&printer.dc, &info);
    view->OnEndPrinting(&printer.dc, &info);
    const platform::ui::DrawRecord* trace = nullptr;
    for (const platform::ui::DrawRecord& r : printer.recorder->Records())
      if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.points.size() > 1000) trace = &r;
    ASSERT_NE(trace, nullptr);
    // 64 display points a record of 64 samples: 256 points a second.
    const double seconds = static_cast<double>(trace->points.size() - 1) / 256.0;
    const double mm = (trace->points.back().x - trace->points.front().x) / (600.0 / 25.4);
    EXPECT_NEAR(mm / seconds, speed, speed * 0.002);
  }
}

// The notes at the right of the traces take room of their own: every sample of a page's records is drawn
// left of them, and the pages go on record after record, so that consecutive pages (and the pages of a
// selection, counted at the same span) leave no sample out. A channel at another sensitivity has a long
// note; without one, every note is "---".
TEST_F(TraceViewPrint, NoSampleOfAPageLiesUnderTheNotes) {
  SignalSpec signal = Signal(256, 64);
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}};
  ProbeView* view = Open(1200, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  struct Case {
    BOOL mms;
    BOOL all;
    BOOL selection;
    float sensitivity;  // of the third channel; 0: as the others
  } cases[] = {
      {FALSE, FALSE, FALSE, 150.0f}, {TRUE, FALSE, FALSE, 150.0f}, {FALSE, TRUE, FALSE, 150.0f},
      {FALSE, FALSE, TRUE, 150.0f},  {TRUE, FALSE, TRUE, 150.0f},  {FALSE, TRUE, TRUE, 150.0f},
      {FALSE, FALSE, FALSE, 0.0f},   {TRUE, FALSE, TRUE, 0.0f},
  };
  const float sensitivity = view->GetDspFile()->GetSensitivity(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mm/s " << c.mms << ", all data " << c.all << ", selection " << c.selection
                                    << ", sensitivity " << c.sensitivity);
    view->GetDspFile()->SetSensitivity(2, c.sensitivity > 0.0f ? c.sensitivity : sensitivity);
    SecondsPerPage(view, 10, 600);
    view->SetTimeScale(c.mms, 30, 10);
    view->SetShowAllData(c.all);
    view->SetFirstRecord(40, 0.0f);
    CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
    fileSet->RemoveSelectionRange(0, 1200 * 64 - 1);
    if (c.selection) fileSet->AddSelection(100 * 64, 400 * 64 - 1, 0);
    RecordedPrinter printer;
    CPrintInfo info;
    if (c.selection) {
      printer.BeginSelection(view, info);
    } else {
      printer.Begin(view, info, 2);
    }
    ASSERT_NE(view->PrintSet(), nullptr);
    const UINT pages = c.selection ? info.GetToPage() : 2u;
    size_t samples = 0;  // of the traces of all pages
    for (UINT page = 1; page <= pages; ++page) {
      printer.recorder->Clear();
      info.m_nCurPage = page;
      view->OnPrint(&printer.dc, &info);
      int traces = 0;
      for (const platform::ui::DrawRecord& r : printer.recorder->Records()) {
        if (r.kind != platform::ui::DrawRecord::Kind::Polyline || r.points.size() < 64) continue;
        ++traces;
        samples += r.points.size();
        ASSERT_TRUE(r.clipped);
        LONG clipRight = 0;
        for (const RECT& clip : r.clip) clipRight = std::max(clipRight, clip.right);
        size_t hidden = 0;
        for (const POINT& p : r.points) hidden += p.x >= clipRight;
        EXPECT_EQ(hidden, 0u) << "page " << page << ": of " << r.points.size() << " points";
      }
      EXPECT_EQ(traces, 3) << "page " << page;
    }
    view->OnEndPrinting(&printer.dc, &info);
    // The selection's pages hold its 300 records, and no page beyond the count would hold more.
    if (c.selection) {
      EXPECT_EQ(samples, 3u * 300u * 64u) << pages << " pages";
    }
  }
}
