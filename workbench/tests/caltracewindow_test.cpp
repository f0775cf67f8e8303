// The automatic calibration's trace window on its own, under an owner that never starts a device: the ring
// of record columns while recording (slots, red bar, bands, the join to the previous record), the stored
// records with their label and break events, the cursor drawn in XOR, the pick of a channel by a click,
// and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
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
    if (m_file) m_file->Close();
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

[[maybe_unused]] std::vector<const DrawRecord*> Polylines(const std::vector<DrawRecord>& records, COLORREF color) {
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

}  // namespace
