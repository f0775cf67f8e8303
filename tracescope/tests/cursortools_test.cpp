// The measuring cursors of the trace view (amplitude-time, duration, overlay and statistics cursors) on
// recordings written for the tests, driven with presses, moves and releases queued for the drag loop. What
// each cursor draws is read from the view's off-screen context on the recording back end; its texts are
// read at every Show while the drag runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "helptest.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "tooltest.h"
#include "traceviewtest.h"
#include "tracescope/shell/displaybarwnd.h"
#include "tracescope/tools/amplitudecursortool.h"
#include "tracescope/tools/durationcursortool.h"
#include "tracescope/tools/freqcursordlg.h"
#include "tracescope/tools/freqcursortool.h"
#include "tracescope/tools/tracecursortool.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

namespace {

using platform::ui::DrawRecord;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

using tooltest::RedLines;
using tooltest::Seen;
using tooltest::Shown;

// Channel values: 0 the sine of 10 Hz (crossing zero at every tenth sample of 200 per second), 1 a flat
// 35, 2 a body position of 35.
float Values(UINT channel, LONG sample) {
  if (channel == 0) return static_cast<float>(50.0 * std::sin(2 * M_PI * 10 * (sample + 0.5) / 200.0));
  return 35.0f;
}

class CursorTools : public traceviewtest::TraceViewTest {
 protected:
  // Three channels at 200 Hz, one record a second, shown at 10 s a page on 400 pixels (one point a pixel).
  ProbeView* OpenSignals(bool bipolar = false, std::vector<traceviewtest::GroupSpec> groups = {},
                         std::vector<traceviewtest::ItemSpec> items = {}) {
    MakeProgram();
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 200, "F3"}, {"C3", 1, 200, "P3"}, {"Pos", 22, 200, ""}};
    signal.baseFrequency = 200;
    signal.samplesRecord = 200;
    signal.adMin = -2048;
    signal.adMax = 2047;
    signal.worldMin = -204.8f;
    signal.worldMax = 204.7f;
    signal.value = Values;
    signal.bodyPositions = {{10, "Left"}, {20, "Right"}, {30, "Supine"}, {40, "Prone"}, {50, "Upright"}};
    if (bipolar) signal.montages = {{"Bip", {{"Copy", "POS"}}}};
    ProbeView* view = Open(30, std::move(groups), std::move(items), signal);
    if (!view) return nullptr;
    if (bipolar) {
      auto* physical = const_cast<CPhysicalMontage*>(view->GetDspFile()->GetVSigFile()->GetPhysicalMontage());
      EXPECT_TRUE(view->GetDspFile()->SetMontageAndBuild(physical->GetRecordingMontageAt(0)->GetReformatedMontage("Bip")));
    }
    // The traces as recorded: no display filter.
    view->GetDspFile()->BuildReformater(TRUE);
    view->GetDspFile()->EmptyPageCache();
    view->SetLevels({15, 25, 30, 40, 50});
    app.GetAppCfg().SetTimeScaleTypeMMs(0);
    view->SetFocus();
    SecondsPerPage(view, 10, 400);
    Repaint(view);
    return view;
  }
  template <class Tool>
  Seen<Tool>* Give(ProbeView* view, UINT command) {
    auto* tool = new Seen<Tool>(log, main);
    tool->Attach(view, command);
    view->SetToolRaw(tool);
    view->SetToolId(command);
    return tool;
  }
  // The keys held (MK_SHIFT, MK_CONTROL) go with every mouse input.
  void Drag(ProbeView* view, POINT from, std::vector<POINT> moves, POINT to, UINT keys = 0) {
    const HWND wnd = view->GetSafeHwnd();
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(wnd, from, 0, keys);
      uitest::MouseDown(wnd, from, MK_LBUTTON, keys);
      for (const POINT& p : moves) uitest::MouseMove(wnd, p, MK_LBUTTON, keys);
      uitest::MouseUp(wnd, to, MK_LBUTTON, keys);
    }
    uitest::PumpMessages();
  }
  // A pixel of the page that shows the display point.
  static int XOf(ProbeView* view, LONG point) {
    CRect page;
    view->GetPageRect(&page);
    for (int x = page.left; x < page.right; ++x)
      if (view->XToPoint(x) >= point) return x;
    return page.right - 1;
  }
  static LONG PointsPerSecond(ProbeView* view) {
    const CDspFile* file = view->GetDspFile();
    return file->GetPointsPerRecord() * static_cast<LONG>(file->GetBaseFrequency()) /
           static_cast<LONG>(file->GetVSigFile()->GetSamplesRecord());
  }
  CString Time(ProbeView* view, int x) const {
    return view->GetDspFile()->GetTimeAtPoint(view->XToPoint(x)).AsString(1);
  }
  static UINT KeysOf(UINT key) { return key == VK_SHIFT ? MK_SHIFT : key == VK_CONTROL ? MK_CONTROL : 0; }
  std::vector<Shown> log;
};

TEST_F(CursorTools, TheAmplitudeCursorReadsThePressedTraceInItsUnitOrTheKeysScale) {
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  CRect page;
  view->GetPageRect(&page);
  const CCalibration* calibration = view->GetDspFile()->GetCalibration();
  const int ad = calibration->WorldToAd(1, 35.0);
  CString adText, voltText;
  adText.Format("%d Ad", ad);
  voltText.Format("%.2f V", calibration->AdToVolt(ad));
  const struct {
    UINT key;
    int row;
    const char* amount;
  } cases[] = {{0, 1, "35 uV"}, {VK_SHIFT, 1, adText}, {VK_CONTROL, 1, voltText}, {0, 2, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    log.clear();
    Give<CAmplitudeCursorTool>(view, 32898);
    CRect band;
    view->GetChannelBand(&band, c.row);
    const int y = (band.top + band.bottom) / 2;
    if (c.key) uitest::KeyDown(view->GetSafeHwnd(), c.key);
    // Pressed on the row, moved over row 0: the square stays on the pressed row's trace.
    CRect other;
    view->GetChannelBand(&other, 0);
    Drag(view, POINT{60, y}, {POINT{80, (other.top + other.bottom) / 2}}, POINT{80, y}, KeysOf(c.key));
    if (c.key) uitest::KeyUp(view->GetSafeHwnd(), c.key);
    ASSERT_GE(log.size(), 2u);
    const Shown& s = log.back();
    const CString time = Time(view, 80);
    CString amount = c.amount;
    if (!c.amount) amount = "Supine (35 uV)";
    CString label = c.row == 1 ? "C3-P3" : "Pos";
    EXPECT_EQ(s.status, "Time " + time + "  Channel " + label + "  Amplitude " + (c.amount ? amount : CString("35 uV")));
    EXPECT_EQ(s.readOut, (std::vector<CString>{" Amplitude " + amount, " Time " + time}));
    EXPECT_TRUE(s.readOutVisible);
    // The line over the page and the square of two pixels around the pressed trace's pixel.
    const std::vector<DrawRecord> line = RedLines(s.drawn, 1);
    ASSERT_EQ(line.size(), 1u);
    const int x = static_cast<int>(view->PointToX(view->XToPoint(80)));
    EXPECT_EQ(line[0].points.front().x, x);
    EXPECT_EQ(line[0].points.front().y, page.top);
    const std::vector<DrawRecord> square = RedLines(s.drawn, 2);
    ASSERT_FALSE(square.empty());
    const int traceY = view->GetTraceY(view->XToPoint(80), c.row);
    EXPECT_EQ(square[0].points.front().x, x - 4);
    EXPECT_EQ(square[0].points.front().y, traceY - 4);
    view->SetTool(nullptr);
  }
}

TEST_F(CursorTools, WithClippedTracesTheSquareStaysInTheRowsBand) {
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  // The flat 35 far above its row at a sensitivity this high.
  view->GetDspFile()->SetSensitivity(1, 0.01f);
  CRect band;
  view->GetChannelBand(&band, 1);
  for (int clip = 0; clip < 2; ++clip) {
    SCOPED_TRACE(clip);
    view->GetDspFile()->SetClipTraces(clip);
    log.clear();
    Give<CAmplitudeCursorTool>(view, 32898);
    Drag(view, POINT{60, band.CenterPoint().y}, {POINT{70, band.CenterPoint().y}}, POINT{70, band.CenterPoint().y});
    ASSERT_FALSE(log.empty());
    const std::vector<DrawRecord> square = RedLines(log.back().drawn, 2);
    ASSERT_FALSE(square.empty());
    const int traceY = view->GetTraceY(view->XToPoint(70), 1);
    ASSERT_TRUE(traceY < band.top || traceY > band.bottom);
    const int expected = clip ? std::clamp(traceY, static_cast<int>(band.top), static_cast<int>(band.bottom)) : traceY;
    EXPECT_EQ(square[0].points.front().y, expected - 4);
    view->SetTool(nullptr);
  }
}

TEST_F(CursorTools, WithAReformattedMontageTheKeysLeaveTheChannelsUnit) {
  ProbeView* view = OpenSignals(true);
  ASSERT_NE(view, nullptr);
  std::vector<CString> readOuts;
  for (UINT key : {0u, static_cast<UINT>(VK_SHIFT), static_cast<UINT>(VK_CONTROL)}) {
    SCOPED_TRACE(key);
    log.clear();
    Give<CAmplitudeCursorTool>(view, 32898);
    CRect band;
    view->GetChannelBand(&band, 0);
    if (key) uitest::KeyDown(view->GetSafeHwnd(), key);
    Drag(view, POINT{60, band.CenterPoint().y}, {}, POINT{60, band.CenterPoint().y}, KeysOf(key));
    if (key) uitest::KeyUp(view->GetSafeHwnd(), key);
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.back().readOut.size(), 2u);
    readOuts.push_back(log.back().readOut[0]);
    EXPECT_EQ(readOuts.back().Right(4), " uV)");
    view->SetTool(nullptr);
  }
  EXPECT_EQ(readOuts[1], readOuts[0]);
  EXPECT_EQ(readOuts[2], readOuts[0]);
}

// The ticks the duration cursor drew: their x and half length, without the line.
std::vector<std::pair<int, int>> Ticks(const Shown& s) {
  std::vector<std::pair<int, int>> ticks;
  for (const DrawRecord& r : RedLines(s.drawn))
    if (r.points.front().x == r.points.back().x && r.points.front().y != r.points.back().y) ticks.emplace_back(r.points.front().x, (r.points.back().y - r.points.front().y) / 2);
  return ticks;
}

TEST_F(CursorTools, TheDurationCursorDrawsARulerWithSecondTicks) {
  DefaultScreen();
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  const LONG second = PointsPerSecond(view);
  ASSERT_EQ(second % 10, 0);
  const LONG anchor = 3 * second;
  const struct {
    WORD ticks;
    LONG to;           // display points from the anchor
    std::vector<int> kinds;  // the half lengths of the ticks from the press on, the closing one last
    const char* length;
  } cases[] = {
      // 2.5 s to the right: 13 ticks, long at whole seconds, and the long closing tick.
      {5, 5 * second / 2, {8, 4, 4, 4, 4, 8, 4, 4, 4, 4, 8, 4, 4, 8}, "00:00:02.500"},
      // The mirror to the left.
      {5, -5 * second / 2, {8, 4, 4, 4, 4, 8, 4, 4, 4, 4, 8, 4, 4, 8}, "00:00:02.500"},
      // No movement: one long tick.
      {5, 0, {8}, "00:00:00.000"},
      // No ticks per second: the closing tick alone.
      {0, 5 * second / 2, {8}, "00:00:02.500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " " << c.to);
    app.GetAppCfg().SetRulerTicksPerSecond(c.ticks);
    log.clear();
    Give<CDurationCursorTool>(view, 32940);
    const int from = XOf(view, anchor);
    const int to = XOf(view, anchor + c.to);
    ASSERT_EQ(view->XToPoint(from), anchor);
    ASSERT_EQ(view->XToPoint(to), anchor + c.to);
    Drag(view, POINT{from, 100}, {POINT{to, 100}}, POINT{to, 100});
    ASSERT_GE(log.size(), 2u);
    const Shown& s = log.back();
    std::vector<std::pair<int, int>> expected;
    const int direction = c.to < 0 ? -1 : 1;
    for (size_t k = 0; k + 1 < c.kinds.size(); ++k)
      expected.emplace_back(static_cast<int>(view->PointToX(anchor + direction * static_cast<LONG>(k) * second / 5)), c.kinds[k]);
    expected.emplace_back(static_cast<int>(view->PointToX(anchor + c.to)), 8);
    EXPECT_EQ(Ticks(s), expected);
    // The line at the pointer's height.
    bool line = false;
    for (const DrawRecord& r : RedLines(s.drawn))
      line = line || (r.points.front().y == 100 && r.points.back().y == 100);
    EXPECT_TRUE(line);
    EXPECT_EQ(s.status, "Begin " + Time(view, from) + "  End " + Time(view, to) +
                            "  Length " + c.length);
    EXPECT_EQ(s.readOut, std::vector<CString>{" Length " + CString(c.length)});
    view->SetTool(nullptr);
  }
}

TEST_F(CursorTools, TheOverlayCursorDrawsThePressedTraceShiftedByTheDrag) {
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  for (int clip = 0; clip < 2; ++clip) {
    SCOPED_TRACE(clip);
    view->GetDspFile()->SetClipTraces(clip);
    Repaint(view);
    log.clear();
    Give<CTraceCursorTool>(view, 32899);
    CRect band;
    view->GetChannelBand(&band, 0);
    const int y = band.CenterPoint().y;
    CRect other;
    view->GetChannelBand(&other, 2);
    Drag(view, POINT{60, y}, {POINT{90, other.CenterPoint().y}}, POINT{90, other.CenterPoint().y});
    ASSERT_GE(log.size(), 2u);
    const Shown& s = log.back();
    int count = 0;
    const CPoint* points = view->GetRowPoints(0, &count);
    ASSERT_NE(points, nullptr);
    const std::vector<DrawRecord> traces = RedLines(s.drawn);
    ASSERT_EQ(traces.size(), 1u);
    ASSERT_EQ(traces[0].points.size(), static_cast<size_t>(count));
    // One point a pixel across (the page's display points over its width); down, the shift of the drag.
    const int shift = other.CenterPoint().y - y;
    CRect page;
    view->GetPageRect(&page);
    const int across = view->GetPagePointsForSeconds();
    for (int i = 0; i < count; i += 17) {
      int expected = points[i].y;
      if (clip) expected = std::clamp(expected, static_cast<int>(band.top), static_cast<int>(band.bottom));
      EXPECT_NEAR(traces[0].points[i].x, points[i].x * page.Width() / across, 1);
      EXPECT_EQ(traces[0].points[i].y, expected + shift);
    }
    EXPECT_EQ(s.status, "Channel: Fp1-F3");
    EXPECT_FALSE(s.readOutVisible);
    view->SetTool(nullptr);
  }
}

// Every Show begins with one block copy of the page into the off-screen image and leaves both contexts'
// mapping modes as they were; the window gets only copies. The amplitude and overlay cursors are erased at
// the release by that block copy alone.
TEST_F(CursorTools, EveryCursorDrawsOnlyOverACopyOfThePage) {
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  CRect page;
  view->GetPageRect(&page);
  const std::vector<std::pair<UINT, std::function<CTraceTool*()>>> tools = {
      {32898, [&] { return Give<CAmplitudeCursorTool>(view, 32898); }},
      {32940, [&] { return Give<CDurationCursorTool>(view, 32940); }},
      {32899, [&] { return Give<CTraceCursorTool>(view, 32899); }},
      {32939, [&] { return Give<CFreqCursorTool>(view, 32939); }},
  };
  for (const auto& [command, give] : tools) {
    SCOPED_TRACE(command);
    log.clear();
    give();
    // The off-screen context in a mapping mode of its own: the cursors must put it back.
    view->GetOffscreenDC()->SetMapMode(MM_ANISOTROPIC);
    view->GetPageDC()->SetMapMode(MM_ANISOTROPIC);
    view->GetOffscreenDC()->SetWindowExt(7, 3);
    std::unique_ptr<uitest::DrawingRecorder> offscreen(new uitest::DrawingRecorder(view->GetOffscreenDC()));
    uitest::DrawingRecorder window(view->GetSafeHwnd());
    CRect band;
    view->GetChannelBand(&band, 0);
    uitest::OnDialog(CFreqCursorDlg::kTemplateId, [](uitest::DialogDriver& d) { d.End(IDOK); });
    Drag(view, POINT{60, band.CenterPoint().y}, {POINT{90, band.CenterPoint().y + 3}}, POINT{90, band.CenterPoint().y + 3});
    uitest::ClearScripts();
    ASSERT_GE(log.size(), 2u);
    for (const Shown& s : log) {
      ASSERT_FALSE(s.drawn.empty());
      const DrawRecord& copy = s.drawn.front();
      EXPECT_EQ(copy.kind, DrawRecord::Kind::Blt);
      EXPECT_EQ(copy.rop, static_cast<DWORD>(SRCCOPY));
      EXPECT_EQ(CRect(copy.rect), CRect(0, 0, page.Width(), page.Height()));
      EXPECT_EQ(CRect(copy.sourceRect), CRect(0, 0, page.Width(), page.Height()));
      int blts = 0;
      for (const DrawRecord& r : s.drawn) blts += r.kind == DrawRecord::Kind::Blt;
      EXPECT_EQ(blts, 1);
      EXPECT_TRUE(s.modesKept);
    }
    CSize ext = view->GetOffscreenDC()->GetWindowExt();
    EXPECT_EQ(ext, CSize(7, 3));
    for (const DrawRecord& r : window.Records()) EXPECT_EQ(r.kind, DrawRecord::Kind::Blt);
    // At the release: the erasing cursors copy the page once and draw nothing.
    if (command == 32898 || command == 32899) {
      const std::vector<DrawRecord>& all = offscreen->Records();
      ASSERT_FALSE(all.empty());
      EXPECT_EQ(all.back().kind, DrawRecord::Kind::Blt);
      EXPECT_EQ(all.back().rop, static_cast<DWORD>(SRCCOPY));
    }
    offscreen.reset();
    view->GetOffscreenDC()->SetMapMode(MM_TEXT);
    view->GetPageDC()->SetMapMode(MM_TEXT);
    view->SetTool(nullptr);
    uitest::TakeBeeps();
  }
}

class StatisticsCursor : public CursorTools {
 protected:
  // The dialog's texts after a drag from x to x on the row; empty when no dialog opened.
  std::map<int, CString> Run(ProbeView* view, int row, int from, int to,
                             const std::function<void(uitest::DialogDriver&)>& more = nullptr) {
    std::map<int, CString> texts;
    uitest::OnDialog(CFreqCursorDlg::kTemplateId, [&](uitest::DialogDriver& d) {
      texts[0] = d.Caption();
      for (int id : {2038, 2108, 2111, 2112, 2121, 2017, 2020, 2088, 2106, 2107, 2109}) texts[id] = d.Text(id);
      if (more) more(d);
      d.End(IDOK);
    });
    log.clear();
    Give<CFreqCursorTool>(view, 32939);
    CRect band;
    view->GetChannelBand(&band, row);
    Drag(view, POINT{from, band.CenterPoint().y}, {POINT{to, band.CenterPoint().y}}, POINT{to, band.CenterPoint().y});
    uitest::ClearScripts();
    view->SetTool(nullptr);
    return texts;
  }
};

TEST_F(StatisticsCursor, TheDialogShowsTheStatisticsOfTheRange) {
  DefaultScreen();
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  // Two seconds of the 10 Hz sine, either way.
  const LONG second = PointsPerSecond(view);
  const int x1 = XOf(view, second), x2 = XOf(view, 3 * second), x3 = XOf(view, 2 * second);
  for (auto [from, to] : {std::pair{x1, x2}, std::pair{x2, x1}}) {
    SCOPED_TRACE(from);
    const std::map<int, CString> t = Run(view, 0, from, to);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.at(0), "Signal Statistics");
    EXPECT_EQ(t.at(2038), "Fp1-F3");
    EXPECT_EQ(t.at(2108), "10.00 Hz");
    EXPECT_EQ(t.at(2111), "0.100 s");
    EXPECT_EQ(t.at(2112), "0.50 Hz");
    EXPECT_EQ(t.at(2121), "5.00 Hz");
    EXPECT_EQ(t.at(2017), Time(view, x1));
    EXPECT_EQ(t.at(2020), Time(view, x2));
    EXPECT_EQ(t.at(2088), "00:00:02.000");
    // The sine's extremes fall half a sample beside its samples: 50 sin(0.45 pi) = 49.4.
    EXPECT_EQ(t.at(2106), "-49 uV");
    EXPECT_EQ(t.at(2107), "49 uV");
    EXPECT_EQ(t.at(2109), "99 uV");
    // The frame followed the row under the pointer, with the status text of the range.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().status, "Channel Fp1-F3  Begin " + Time(view, from) + "  End " + Time(view, to) +
                                     "  Length 00:00:02.000");
    EXPECT_TRUE(log.back().readOut.empty());
  }
  // One second: one wave is 1.00 Hz, ten 10.00 Hz. A flat trace has no crossing.
  const std::map<int, CString> flat = Run(view, 1, x1, x3);
  ASSERT_FALSE(flat.empty());
  EXPECT_EQ(flat.at(2112), "1.00 Hz");
  EXPECT_EQ(flat.at(2121), "10.00 Hz");
  EXPECT_EQ(flat.at(2108), "---");
  EXPECT_EQ(flat.at(2111), "---");
  EXPECT_EQ(flat.at(2106), "35 uV");
  EXPECT_EQ(flat.at(2107), "35 uV");
  EXPECT_EQ(flat.at(2109), "0 uV");
  EXPECT_TRUE(uitest::TakeBeeps().empty());
  // A click without movement beeps and opens nothing.
  EXPECT_TRUE(Run(view, 0, x1, x1).empty());
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONWARNING});
}

TEST_F(StatisticsCursor, ARangeThatMayNotBeMarkedOnlyBeeps) {
  // A section from 1.5 s to 1.6 s lies inside the range from 1 s to 2 s.
  ProbeView* view = OpenSignals(false, {filesettest::SectionGroup()}, {{0, 300, 320, "S"}});
  ASSERT_NE(view, nullptr);
  const LONG second = PointsPerSecond(view);
  uitest::TakeBeeps();
  EXPECT_TRUE(Run(view, 0, XOf(view, second), XOf(view, 2 * second)).empty());
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONWARNING});
  // Beside it the range is taken.
  EXPECT_FALSE(Run(view, 0, XOf(view, 2 * second), XOf(view, 3 * second)).empty());
}

TEST_F(StatisticsCursor, CtrlAndShiftSwitchTheAmplitudesWhileTheDialogRuns) {
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  const CCalibration* calibration = view->GetDspFile()->GetCalibration();
  const int ad = calibration->WorldToAd(1, 35.0);
  std::vector<CString> seen;
  const LONG second = PointsPerSecond(view);
  Run(view, 1, XOf(view, second), XOf(view, 2 * second), [&](uitest::DialogDriver& d) {
    for (UINT key : {VK_CONTROL, VK_SHIFT}) {
      uitest::KeyDown(d.Handle(), key);
      seen.push_back(d.Text(2106));
      uitest::KeyUp(d.Handle(), key);
      seen.push_back(d.Text(2106));
    }
  });
  CString volts, steps;
  volts.Format("%.2f V", calibration->AdToVolt(ad));
  steps.Format("%d Ad", ad);
  EXPECT_EQ(seen, (std::vector<CString>{volts, "35 uV", steps, "35 uV"}));
}

TEST_F(StatisticsCursor, TheRangeIsClampedToTheRecordingAndTheHelpIsTheDialogs) {
  ProbeView* view = OpenSignals();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  const LONG end = file->GetVSigFile()->GetNumRecords() * file->GetPointsPerRecord() - 1;
  const LONG second = PointsPerSecond(view);
  const SignalStatistics s = ComputeSignalStatistics(file, 1, end - second, end + 500, TRUE);
  EXPECT_EQ(s.last, end);
  EXPECT_TRUE(s.valid);
  EXPECT_NEAR(s.length, 1.0, 0.03);
  // The sine over 2 s: about 40 crossings.
  const SignalStatistics sine = ComputeSignalStatistics(file, 0, second, 3 * second, FALSE);
  EXPECT_EQ(sine.crossings, 40);
  EXPECT_NEAR(sine.period, 0.1, 1e-6);

  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_FREQCURSOR 4711\n");
  Run(view, 1, XOf(view, second), XOf(view, 2 * second), [](uitest::DialogDriver& d) {
    d.Click(2206);
    d.PressKey(VK_F1);
  });
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4711u);

  static std::vector<std::pair<std::string, LONG>> reports;
  reports.clear();
  KvtAssertHook old = KvtSetAssertHook([](const char* f, LONG line, BOOL) {
    reports.emplace_back(f, line);
    return 0;
  });
  { CFreqCursorDlg missing(nullptr, 0, 10, 20, view); }
  { CFreqCursorDlg reversed(file, 0, 20, 20, view); }
  KvtSetAssertHook(old);
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, LONG>>{{"frqcsrdg", 50}, {"frqcsrdg", 51}}));
}

}  // namespace
