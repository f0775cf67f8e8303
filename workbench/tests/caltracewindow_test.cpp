// The automatic calibration's trace window on its own, under an owner that never starts a device: the ring
// of record columns while recording (slots, red bar, bands, the join to the previous record), the stored
// records with their label and break events, the cursor drawn in XOR, the pick of a channel by a click,
// and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "caltest.h"
#include "commons/commonsutil.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/calibration/calautodlg.h"
#include "workbench/calibration/calibrationfiles.h"
#include "workbench/calibration/caltracewindow.h"

namespace {

using platform::ui::DrawRecord;

constexpr int kWidth = 640;
constexpr int kHeight = 301;  // two bands of 150 pixels and one row left over
constexpr UINT kSamples = 64;
constexpr COLORREF kBreakColor = RGB(0, 160, 0);
constexpr char kBreakGroup[] = "3C1F7A52-0B6E-4E0D-9D37-5A2B3C4D5E6F";

// The owner as the trace window sees it, without a device: it never starts acquisition when activated.
class Owner : public CCalAutoDlg {
 public:
  explicit Owner(UINT channels) {
    m_bActivated = 1;
    m_nChannels = channels;
    m_arrCalInfo.SetSize(channels);
  }
  void SetLabelGroup(CStatusGroup* group) { m_pLabelGroup = group; }
  void RestartTracking() { m_bResetTracking = 1; }
};

// The voltage a fed record carries: a ramp per record and channel, both signs.
float Volts(LONG record, UINT channel, UINT sample) {
  return 0.001f * static_cast<float>(record % 5) - 0.002f + 0.0005f * static_cast<float>(channel) +
         0.00005f * static_cast<float>(sample);
}

class CalTraceWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    m_montage.reset(caltest::MakeMontage("Kal", "Ref", caltest::ThreeEeg()));
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "kal", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 500), nullptr, 0));
    for (UINT p = 0; p < 2; ++p) m_owner.AddChannel(p, p == 0 ? 0 : 2, p == 0 ? "E1" : "E3", 1, 1, 0, 100, 0, 0, 1, 0);
    ASSERT_TRUE(m_traces.Create(CRect(0, 0, kWidth, kHeight), Recording(), &m_owner, IDC_CALAUTO_TRACES));
    // The client area of the given size, whatever the frame and the scroll bar take.
    CRect window, client;
    m_traces.GetWindowRect(&window);
    m_traces.GetClientRect(&client);
    m_traces.MoveWindow(0, 0, kWidth + window.Width() - client.Width(), kHeight + window.Height() - client.Height());
    m_traces.SetSamplesRec(kSamples);
    m_traces.GetClientRect(&client);
    ASSERT_EQ(client.Width(), kWidth);
    ASSERT_EQ(client.Height(), kHeight);
    // List positions 0 and 1 are the channels 0 and 2; channel 1 is not calibrated.
    CWordArray valid;
    valid.Add(0);
    valid.Add(2);
    m_traces.SetValidIndexes(valid);
    m_traces.SetChannelInclAt(0, 1);
    m_traces.SetChannelInclAt(2, 1);
    m_traces.SetNumChannelsVisible(2);
    uitest::PumpMessages();
  }
  void TearDown() override {
    m_traces.DestroyWindow();
    m_owner.DestroyWindow();
    m_file.reset();
    uitest::PumpMessages();
  }
  const CRecordingMontage* Recording() const { return m_montage->GetRecordingMontageAt(0); }

  // Feeds records 0 .. count-1 as the device would deliver them.
  void Feed(LONG count) {
    for (LONG r = 0; r < count; ++r) {
      CFmtSigRec record(3, kSamples);
      for (UINT c = 0; c < 3; ++c)
        for (UINT s = 0; s < kSamples; ++s) record.SetAt(c, s, Volts(r, c, s));
      record.SetTime(caltest::StartTime() + CSTimeSpan(r * 0.25));
      m_traces.AddFmtRecord(&record);
    }
  }
  // Feeds record `r` with the voltages of `volts` (channel, sample).
  void FeedOne(LONG r, const std::function<float(UINT, UINT)>& volts) {
    CFmtSigRec record(3, kSamples);
    for (UINT c = 0; c < 3; ++c)
      for (UINT s = 0; s < kSamples; ++s) record.SetAt(c, s, volts(c, s));
    record.SetTime(caltest::StartTime() + CSTimeSpan(r * 0.25));
    m_traces.AddFmtRecord(&record);
  }
  // What a full paint draws.
  std::vector<DrawRecord> Paint() {
    uitest::DrawingRecorder recorder(m_traces.GetSafeHwnd());
    m_traces.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    uitest::PumpMessages();
    return recorder.Records();
  }
  // What the pending paint draws.
  std::vector<DrawRecord> PaintPending() {
    uitest::DrawingRecorder recorder(m_traces.GetSafeHwnd());
    m_traces.UpdateWindow();
    uitest::PumpMessages();
    return recorder.Records();
  }
  CRect Pending() {
    CRect update;
    if (!m_traces.GetUpdateRect(&update)) update.SetRectEmpty();
    return update;
  }
  // The stored calibration recording of `records` records, with a break event at sample 200 and a label of E1
  // reading negative at sample 1, shown from its first record.
  void ShowRecording(LONG records) {
    m_file.reset(caltest::MakeCalibrationFile(m_folder / "kal.sig", caltest::ThreeEeg(), records, true));
    ASSERT_NE(m_file, nullptr);
    auto* pause = new CStatusGroup(kBreakGroup, "Pause", "", 0, 0, 0, static_cast<UINT>(-1), "", kBreakColor, 0, 1, 0);
    m_file->AddGroup(pause);
    const CSDateTime at = caltest::StartTime();
    m_file->AddStatusItem(new CStatusItem(pause, 200, at, 200, at, "", "", "", kBreakColor, 1));
    CStatusGroup* label = calfiles::FindGroup(m_file.get(), caltest::kLabelGroup);
    ASSERT_NE(label, nullptr);
    m_file->AddStatusItem(new CStatusItem(label, 1, at, 1, at, "E1", "-5.00", "", 65535, 1));
    m_traces.SetRecording(0);
    m_traces.SetPosInFile(0);
    m_traces.SetSigFile(m_file.get());
    uitest::PumpMessages();
  }
  static float Scale(float sensitivity) { return KvtGetLogPixelsY() / sensitivity; }
  static int Centre(int row, int rows) { return (2 * row + 1) * kHeight / (2 * rows); }

  struct FileCloser {
    void operator()(CSigFile* file) const {
      if (file) file->Close();
    }
  };
  testsupport::TempFolder m_folder{"caltraces"};
  std::unique_ptr<CPhysicalMontage> m_montage;
  std::unique_ptr<CSigFile, FileCloser> m_file;
  Owner m_owner{2};
  CCalTraceWindow m_traces;
};

std::vector<const DrawRecord*> Polylines(const std::vector<DrawRecord>& records, COLORREF color) {
  std::vector<const DrawRecord*> lines;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == color) lines.push_back(&r);
  return lines;
}

TEST_F(CalTraceWindow, RecordingSweepsARingOfRecordColumnsWithTheRedBarAndJoinsEachRecordToThePrevious) {
  EXPECT_EQ(m_traces.GetNumSlots(), 11);
  const float sensitivity = 0.001f;
  for (UINT c : {0u, 2u}) m_traces.SetChannelSensAt(c, sensitivity);
  m_traces.SetRecording(1);
  Feed(12);
  // The ring keeps a record per slot; after 12 records the write slot is 1: column k holds record k,
  // column 0 the newest (11).
  EXPECT_EQ(m_traces.GetRingSize(), 11u);
  EXPECT_EQ(m_traces.GetWriteSlot(), 1);
  const std::vector<DrawRecord> painted = Paint();
  std::vector<RECT> bars;
  for (const DrawRecord& r : painted)
    if (r.kind == DrawRecord::Kind::FillRect && r.brush.color == RGB(255, 0, 0)) bars.push_back(r.rect);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(CRect(bars[0]), CRect(64, 0, 72, kHeight));

  // Record 2 in column 2, one band per shown channel in list order, joined at x0 - 1 to record 1's last
  // sample; positive voltages go down.
  std::vector<const DrawRecord*> column2;
  for (const DrawRecord& r : painted)
    if (r.kind == DrawRecord::Kind::Polyline && r.points.size() == kSamples + 1 && r.points[0].x == 127)
      column2.push_back(&r);
  ASSERT_EQ(column2.size(), 2u);
  const float scale = Scale(sensitivity);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const UINT channel = row == 0 ? 0 : 2;
    const int centre = Centre(row, 2);
    const DrawRecord& line = *column2[static_cast<size_t>(row)];
    EXPECT_EQ(line.pen.color, Recording()->GetColor(channel));
    EXPECT_EQ(line.points[0].y, centre + static_cast<int>(Volts(1, channel, kSamples - 1) * scale));
    for (UINT s = 0; s < kSamples; ++s) {
      const POINT point = line.points[s + 1];
      EXPECT_EQ(point.x, 128 + static_cast<int>(s));
      EXPECT_EQ(point.y, centre + static_cast<int>(Volts(2, channel, s) * scale)) << s;
    }
    EXPECT_GT(line.points.back().y, centre + 5);  // record 2 ends above 0 V: below the centre
  }

  // The next record repaints its own column with the join before it, and the bar's strip only.
  CFmtSigRec next(3, kSamples);
  m_traces.AddFmtRecord(&next);
  EXPECT_EQ(Pending(), CRect(1 * 64 - 1, 0, 2 * 64 + 8, kHeight));
  EXPECT_EQ(m_traces.GetWriteSlot(), 2);
  EXPECT_EQ(m_traces.GetRingSize(), 11u);
}

TEST_F(CalTraceWindow, EachChannelsExtremesKeepTheirFirstOccurrenceAndStartRestartsThemAtTheNextRecord) {
  // Nothing received yet.
  for (UINT p : {0u, 1u}) {
    EXPECT_EQ(m_traces.GetMinOuputValAt(p), 10000.0f) << p;
    EXPECT_EQ(m_traces.GetMaxOuputValAt(p), -10000.0f) << p;
  }
  m_traces.SetRecording(1);
  const CSDateTime start = caltest::StartTime();
  // Record 0: E1 reaches 0.5 V at samples 3 and 7 and -0.25 V at 5 and 9; E3 stays at 0.1 V; E2, not
  // calibrated, goes far beyond both.
  FeedOne(0, [](UINT c, UINT s) {
    if (c == 1) return 9.0f;
    if (c == 2) return 0.1f;
    return s == 3 || s == 7 ? 0.5f : s == 5 || s == 9 ? -0.25f : 0.0f;
  });
  // Record 1: E1 reaches 0.5 V again (the first occurrence stays) and a new lowest at its sample 4.
  FeedOne(1, [](UINT c, UINT s) {
    if (c == 1) return -9.0f;
    if (c == 2) return 0.1f;
    return s == 2 ? 0.5f : s == 4 ? -0.3f : 0.0f;
  });
  EXPECT_EQ(m_traces.GetMaxOuputValAt(0), 0.5f);
  EXPECT_EQ(m_traces.GetMaxSampleAt(0), 3);
  EXPECT_TRUE(m_traces.GetMaxTimeAt(0) == start);
  EXPECT_EQ(m_traces.GetMinOuputValAt(0), -0.3f);
  EXPECT_EQ(m_traces.GetMinSampleAt(0), 64 + 4);
  EXPECT_TRUE(m_traces.GetMinTimeAt(0) == start + CSTimeSpan(0.25));
  EXPECT_EQ(m_traces.GetMinOuputValAt(1), 0.1f);
  EXPECT_EQ(m_traces.GetMaxOuputValAt(1), 0.1f);
  EXPECT_EQ(m_traces.GetMinSampleAt(1), 0);
  EXPECT_EQ(m_traces.GetMaxSampleAt(1), 0);

  // Start: the next record begins the tracking anew, its samples still counted from the first record.
  m_owner.RestartTracking();
  FeedOne(2, [](UINT c, UINT s) {
    if (c == 2) return 0.2f;
    return c == 0 && s == 6 ? 0.02f : 0.01f;
  });
  EXPECT_EQ(m_owner.GetResetStatus(), 0);
  EXPECT_EQ(m_traces.GetMaxOuputValAt(0), 0.02f);
  EXPECT_EQ(m_traces.GetMaxSampleAt(0), 128 + 6);
  EXPECT_EQ(m_traces.GetMinOuputValAt(0), 0.01f);
  EXPECT_EQ(m_traces.GetMinSampleAt(0), 128);
  EXPECT_TRUE(m_traces.GetMinTimeAt(0) == start + CSTimeSpan(0.5));
  EXPECT_EQ(m_traces.GetMinOuputValAt(1), 0.2f);
  EXPECT_EQ(m_traces.GetMaxOuputValAt(1), 0.2f);
  EXPECT_EQ(m_traces.GetMinSampleAt(1), 128);
}

TEST_F(CalTraceWindow, StoredRecordsShowLabelBoxesByTheirSignClampedOnTheLeftAndBreaksAsThreeLines) {
  m_owner.SetLabelGroup(nullptr);
  ShowRecording(4);
  const std::vector<DrawRecord> painted = Paint();
  // The break at sample 200: three full-height lines in the group's colour.
  std::vector<LONG> breakLines;
  for (const DrawRecord* line : Polylines(painted, kBreakColor)) {
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_EQ(line->points[0].x, line->points[1].x);
    EXPECT_EQ(line->points[0].y, 0);
    EXPECT_EQ(line->points[1].y, kHeight);
    breakLines.push_back(line->points[0].x);
  }
  EXPECT_EQ(breakLines, (std::vector<LONG>{199, 200, 201}));

  // Labels: a black line from the trace (the start event's break lines run the full height), then the box in
  // the label group's colour where the line ends.
  struct Label {
    POINT from, to;
    CRect box;
  };
  std::vector<Label> labels;
  for (const DrawRecord& r : painted) {
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(0, 0, 0) && r.points.size() == 2 &&
        r.points[0].x == r.points[1].x && !(r.points[0].y == 0 && r.points[1].y == kHeight)) {
      labels.push_back({r.points[0], r.points[1], CRect()});
    } else if (r.kind == DrawRecord::Kind::FillRect && r.brush.color == RGB(255, 255, 0) && !labels.empty()) {
      labels.back().box = r.rect;
    }
  }
  // Four records shown with one "100 uV" label per channel and record; channel 1 (E2) is not shown.
  ASSERT_EQ(labels.size(), 4u * 2 + 1);
  const Label* negative = nullptr;
  int width = 0;  // of a "100 uV" box: six average characters and 2 pixels on each side
  for (const Label& label : labels) {
    if (label.from.x == 1) {
      negative = &label;
      continue;
    }
    // "100 uV" reads positive: the line goes down and the box hangs below it, centred on the event.
    const bool e1 = label.from.x % 64 == 10;  // E1 at sample 10 of each record, E3 at 12
    EXPECT_TRUE(e1 || label.from.x % 64 == 12) << label.from.x;
    EXPECT_LT(std::abs(label.from.y - Centre(e1 ? 0 : 1, 2)), kHeight / 4) << label.from.x;  // in its band
    const int h = label.to.y - label.from.y;
    EXPECT_GT(h, 0) << label.from.x;
    EXPECT_EQ(label.box.top, label.to.y);
    EXPECT_EQ(label.box.bottom, label.to.y + h);
    EXPECT_EQ(label.box.left + label.box.right, 2 * label.from.x);
    width = label.box.Width();
  }
  ASSERT_NE(negative, nullptr);
  ASSERT_EQ((width - 4) % 6, 0);
  const int average = (width - 4) / 6;
  EXPECT_GT(average, 0);
  // "-5.00" reads negative: up, the box above the line's end; at x 1 it starts at 0 and is widened rightwards.
  const int h = negative->from.y - negative->to.y;
  EXPECT_GT(h, 0);
  EXPECT_EQ(negative->box, CRect(0, negative->to.y - h, 1 + 5 * average + 2, negative->to.y));
}

TEST_F(CalTraceWindow, TheCursorDrawnTwiceInXorLeavesThePictureAsItWasAndAClickBelowTheBandsPicksTheLastChannel) {
  m_owner.SetLabelGroup(nullptr);
  ShowRecording(4);
  const uitest::WindowPicture before = uitest::GrabWindow(m_traces.GetSafeHwnd());
  ASSERT_EQ(before.width, kWidth);
  uitest::Click(m_traces.GetSafeHwnd(), POINT{100, 40});
  float value = 0;
  LONG sample = 0;
  int position = -1;
  CSDateTime time;
  ASSERT_EQ(m_traces.GetCursorParameters(value, sample, position, time), 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(sample, 100);
  const int y = Centre(0, 2) + static_cast<int>(value * Scale(m_traces.GetChannelSensAt(0)));
  const uitest::WindowPicture shown = uitest::GrabWindow(m_traces.GetSafeHwnd());
  // The full-height line (away from the box) and the box's corners are drawn over what was there.
  for (int row : {0, kHeight / 2 + 60, kHeight - 1}) EXPECT_NE(shown.At(100, row), before.At(100, row)) << row;
  for (POINT corner : {POINT{95, y - 5}, POINT{105, y - 5}, POINT{95, y + 5}, POINT{105, y + 5}})
    EXPECT_NE(shown.At(corner.x, corner.y), before.At(corner.x, corner.y)) << corner.x << "," << corner.y;
  m_traces.HideCursor();
  const uitest::WindowPicture after = uitest::GrabWindow(m_traces.GetSafeHwnd());
  EXPECT_TRUE(after.pixels == before.pixels);
  EXPECT_EQ(m_traces.GetCursorParameters(value, sample, position, time), 0);

  // The client's last row lies below the two bands (150 pixels each): the last channel of the list.
  uitest::Click(m_traces.GetSafeHwnd(), POINT{70, kHeight - 1});
  ASSERT_EQ(m_traces.GetCursorParameters(value, sample, position, time), 1);
  EXPECT_EQ(position, 1);
  m_traces.HideCursor();
}

TEST_F(CalTraceWindow, AShortMoveScrollsTheShownRecordsAndRepaintsTheStripALongOneRepaintsTheWholeArea) {
  m_owner.SetLabelGroup(nullptr);
  ShowRecording(30);
  const HWND hWnd = m_traces.GetSafeHwnd();
  const uitest::WindowPicture atStart = uitest::GrabWindow(hWnd);
  ASSERT_EQ(atStart.At(200, 20), kBreakColor);

  // One record to the right: the picture moves 64 pixels left before anything is painted.
  m_traces.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(m_traces.GetPosInFile(), 1);
  EXPECT_EQ(Pending(), CRect(kWidth - 64, 0, kWidth, kHeight));
  std::vector<DrawRecord> painted = PaintPending();
  std::vector<LONG> columns;
  for (const DrawRecord& r : painted)
    if (r.kind == DrawRecord::Kind::FillRect && r.brush.color == RGB(255, 255, 255)) columns.push_back(r.rect.left);
  EXPECT_EQ(columns, std::vector<LONG>{kWidth - 64});
  const uitest::WindowPicture moved = uitest::GrabWindow(hWnd);
  EXPECT_EQ(moved.At(136, 20), kBreakColor);
  EXPECT_NE(moved.At(200, 20), kBreakColor);

  // Two records back to the left: the strip of the two records and the joins before them is repainted.
  m_traces.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  uitest::PumpMessages();
  m_traces.SendMessage(WM_HSCROLL, SB_PAGELEFT, 0);  // eleven back, clamped at 0: a move of 2
  EXPECT_EQ(m_traces.GetPosInFile(), 0);
  EXPECT_EQ(Pending(), CRect(0, 0, 2 * 2 * 64 + 1, kHeight));
  uitest::PumpMessages();
  EXPECT_EQ(uitest::GrabWindow(hWnd).At(200, 20), kBreakColor);

  // Eleven records or more repaint the whole area; SB_LEFT and SB_RIGHT go to the first and the last record.
  m_traces.SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(m_traces.GetPosInFile(), 11);
  EXPECT_EQ(Pending(), CRect(0, 0, kWidth, kHeight));
  uitest::PumpMessages();
  m_traces.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(m_traces.GetPosInFile(), 29);
  m_traces.SendMessage(WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(m_traces.GetPosInFile(), 0);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::GrabWindow(hWnd).pixels == atStart.pixels);
  // While recording the scroll bar moves nothing.
  m_traces.SetRecording(1);
  m_traces.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(m_traces.GetPosInFile(), 0);
  m_traces.SetRecording(0);
}

}  // namespace
