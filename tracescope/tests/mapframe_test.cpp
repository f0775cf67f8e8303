// The voltage map's window, bar and property dialog, and the voltage-map cursor tool that opens the map and
// steps it, driven as the reader drives them: presses and releases on the trace view, the bar's controls,
// the window's system menu and keys, and the scroll bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "helptest.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/tools/mapframe.h"
#include "tracescope/tools/mappropertydlg.h"
#include "tracescope/tools/voltagemapbar.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "voltagemaptest.h"
#include "workbench/reviewbars/verticallayout.h"
#include "wavestore/model/elecgroup.h"

namespace {

using traceviewtest::ProbeView;
using voltagemaptest::TenTwenty;

constexpr UINT kVoltageMapCmd = 32947;
constexpr UINT kColorScaleEditor = 16407;

CString Read(const char* key) {
  CFileProfile profile;
  CString value;
  if (profile.Open(CString(KvtGetUserPath()) + KvtGetAppIniFileName(), 1)) {
    profile.Read(CMapFrame::kInfoSection, key, value, CString());
    profile.Close();
  }
  return value;
}

// The red one-pixel lines drawn into a memory context while the recorder lives: their x.
std::vector<int> CursorLines(const uitest::DrawingRecorder& recorder) {
  std::vector<int> xs;
  for (const auto& r : recorder.Records())
    if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.pen.color == RGB(255, 0, 0) && r.pen.width == 1 &&
        r.points.size() == 2 && r.points[0].x == r.points[1].x)
      xs.push_back(r.points[0].x);
  return xs;
}

class MapFrameTest : public voltagemaptest::MapTest {
 public:
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    frame.reset();
    platform::ui::ResetSystemMetrics();
    MapTest::TearDown();
  }
  // A frame on its own (no tool) at the point.
  CMapFrame* Create(ProbeView* view, int point = 12) {
    frame = std::make_unique<CMapFrame>();
    EXPECT_TRUE(frame->CreateMap(nullptr, file, view, point));
    uitest::PumpMessages();
    return frame.get();
  }
  void Click(int control) {
    ASSERT_NE(frame->GetBar(), nullptr);
    uitest::DialogDriver(frame->GetBar()->GetSafeHwnd()).Click(control);
    uitest::PumpMessages();
  }
  int Checked(int control) { return static_cast<int>(frame->GetBar()->IsDlgButtonChecked(control)); }
  bool Shown(int control) { return frame->GetBar()->GetDlgItem(control)->IsWindowVisible(); }

  std::unique_ptr<CMapFrame> frame;
};

TEST_F(MapFrameTest, SystemMenuBarAndViewsBelowIt) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  Create(view);
  CMenu* menu = frame->GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = menu->GetMenuItemCount();
  ASSERT_GE(count, 5);
  const struct {
    UINT id;
    const char* text;
  } items[] = {{0, ""}, {32951, "P&revious Sample"}, {32952, "N&ext Sample"}, {0, ""}, {32948, "&Properties"}};
  for (int i = 0; i < 5; ++i) {
    const int at = count - 5 + i;
    CString text;
    menu->GetMenuString(static_cast<UINT>(at), text, MF_BYPOSITION);
    EXPECT_EQ(menu->GetMenuItemID(at), items[i].id) << i;
    EXPECT_EQ(text, items[i].text) << i;
  }
  CVoltageMapBar* bar = frame->GetBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(bar->m_dwDockStyle & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_EQ(CSize(bar->m_sizeDefault), CSize(280, 45));
  // The views below it (VoltageMapTest.CreateMapPlacesTheFrameAndReadsTheProfile) take its height.
  CRect barRect;
  bar->GetWindowRect(&barRect);
  EXPECT_EQ(barRect.Height(), 45);
  // A scalp map only: the combo shows "<Circle>" and is disabled; 3D checked, head reset shown.
  uitest::DialogDriver controls(bar->GetSafeHwnd());
  EXPECT_EQ(controls.Items(CVoltageMapBar::kGroupCombo), std::vector<CString>{"<Circle>"});
  EXPECT_FALSE(controls.IsEnabled(CVoltageMapBar::kGroupCombo));
  EXPECT_EQ(Checked(CVoltageMapBar::k3DRadio), BST_CHECKED);
  EXPECT_EQ(Checked(CVoltageMapBar::k2DRadio), BST_UNCHECKED);
  EXPECT_EQ(Checked(CVoltageMapBar::kElectrodesCheck), BST_CHECKED);
  EXPECT_EQ(Checked(CVoltageMapBar::kAutoscaleCheck), BST_UNCHECKED);
  EXPECT_TRUE(controls.IsVisible(CVoltageMapBar::kResetHeadButton));
  EXPECT_TRUE(controls.IsEnabled(CVoltageMapBar::k2DRadio));
}

TEST_F(MapFrameTest, SizeAndPlaceAreKeptInTheProfile) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  platform::ui::SetSystemMetric(SM_CXFRAME, 4);
  platform::ui::SetSystemMetric(SM_CYFRAME, 3);
  platform::ui::SetSystemMetric(SM_CYCAPTION, 18);
  Create(view);
  // Sized below 300 x 300: pushed back, and the pushed size stored.
  frame->MoveWindow(20, 30, 200, 150);
  uitest::PumpMessages();
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  frame->GetWindowPlacement(&placement);
  EXPECT_EQ(CRect(placement.rcNormalPosition).Size(), CSize(300, 300));
  EXPECT_EQ(Read("Window Width"), "300");
  EXPECT_EQ(Read("Window Height"), "300");
  // Moved: the client position less the border, and less caption and border.
  frame->MoveWindow(60, 70, 320, 310);
  uitest::PumpMessages();
  CPoint client(0, 0);
  frame->ClientToScreen(&client);
  view->ScreenToClient(&client);
  EXPECT_EQ(Read("Position X"), std::to_string(client.x - 4).c_str());
  EXPECT_EQ(Read("Position Y"), std::to_string(client.y - 18 - 3).c_str());
  EXPECT_EQ(Read("Window Width"), "320");
  // The views laid out again below the bar (both 4 pixels lower than at their creation, as the layout
  // goes); the head view's own move is not the frame's place.
  CRect flat;
  frame->GetMap().GetWindowRect(&flat);
  frame->ScreenToClient(&flat);
  EXPECT_EQ(flat.top, 47);
  EXPECT_EQ(Read("Position Y"), std::to_string(client.y - 18 - 3).c_str());
  // At the very left nothing negative is stored.
  frame->MoveWindow(-2, 0, 320, 310);
  uitest::PumpMessages();
  EXPECT_EQ(Read("Position X"), "0");
  EXPECT_EQ(Read("Position Y"), "0");
  // CreateMap reads the four keys back.
  frame->MoveWindow(40, 50, 330, 340);
  uitest::PumpMessages();
  const int x = std::atoi(Read("Position X")), y = std::atoi(Read("Position Y"));
  frame->DestroyWindow();
  Create(view);
  CRect placed;
  frame->GetWindowRect(&placed);
  view->ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(x, y, x + 330, y + 340));
}

TEST_F(MapFrameTest, BarCommandsSwitchViewsScaleAndElectrodes) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  Create(view);
  CVoltageMap& map = frame->GetMap();
  // The checked radio button switches to the other view, and the head reset shows only for the head.
  ASSERT_FALSE(map.IsShow2D());
  Click(CVoltageMapBar::k3DRadio);
  EXPECT_TRUE(map.IsShow2D());
  EXPECT_TRUE(map.IsWindowVisible());
  EXPECT_FALSE(map.Get3DView()->IsWindowVisible());
  EXPECT_EQ(Checked(CVoltageMapBar::k2DRadio), BST_CHECKED);
  EXPECT_FALSE(Shown(CVoltageMapBar::kResetHeadButton));
  {
    // Resetting the head while the flat map shows is reported.
    std::vector<std::string> reported;
    static std::vector<std::string>* seen = nullptr;
    seen = &reported;
    const KvtAssertHook previous = KvtSetAssertHook([](const char* unit, LONG, BOOL) {
      seen->emplace_back(unit ? unit : "");
      return 0;
    });
    frame->SendMessage(WM_COMMAND, CMapFrame::kResetHeadCmd, 0);
    KvtSetAssertHook(previous);
    EXPECT_EQ(reported, std::vector<std::string>{"MapFrame"});
  }
  Click(CVoltageMapBar::k2DRadio);
  EXPECT_FALSE(map.IsShow2D());
  EXPECT_TRUE(map.Get3DView()->IsWindowVisible());
  EXPECT_TRUE(Shown(CVoltageMapBar::kResetHeadButton));

  // Autoscale on: the range from 0 to the largest value; off again: the range stays.
  float lowest = 0, highest = 0;
  Click(CVoltageMapBar::kAutoscaleCheck);
  EXPECT_TRUE(frame->IsAutoscale());
  map.GetCurrentMinMaxValue(lowest, highest);
  float largest = 0;
  for (INT_PTR i = 0; i < frame->GetGroup(0)->channels.GetSize(); ++i)
    largest = std::max(largest, frame->GetGroup(0)->channels[i]->value);
  EXPECT_EQ(lowest, 0.0f);
  EXPECT_EQ(highest, largest);
  Click(CVoltageMapBar::kAutoscaleCheck);
  EXPECT_FALSE(frame->IsAutoscale());
  float after1 = 0, after2 = 0;
  map.GetCurrentMinMaxValue(after1, after2);
  EXPECT_EQ(after1, lowest);
  EXPECT_EQ(after2, highest);

  Click(CVoltageMapBar::kElectrodesCheck);
  EXPECT_FALSE(frame->IsShowElectrodes());
  EXPECT_FALSE(map.IsShowElectrodes());
  EXPECT_FALSE(map.IsShowElec());

  // A destroyed window starts anew: autoscale off, electrodes shown.
  Click(CVoltageMapBar::kAutoscaleCheck);
  frame->DestroyWindow();
  EXPECT_EQ(frame->GetBar(), nullptr);
  EXPECT_FALSE(frame->IsAutoscale());
  EXPECT_TRUE(frame->IsShowElectrodes());
}

TEST_F(MapFrameTest, GridMapsListTheirGroupsFromGroupOne) {
  CElecGroup::Flags flags = {};
  flags[0][0] = flags[0][2] = 1;
  auto grids = [&flags](CPhysicalMontage* montage) {
    montage->AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 1, 3, &flags, 10, 2, 255, 1, 1));
    montage->AddElectrode(new CElecGroup("[H]", CElecGroup::kGrid, 1, 3, &flags, 20, 2, 255, 1, 1));
  };
  const CElecGroup g("[G]", CElecGroup::kGrid, 1, 3, &flags, 10, 2, 255, 1, 1);
  const CElecGroup h("[H]", CElecGroup::kGrid, 1, 3, &flags, 20, 2, 255, 1, 1);
  std::vector<filesettest::ChannelSpec> channels = {{g.GetElectrodeAt(0)->GetName(), 1, 256, "A1"},
                                                    {g.GetElectrodeAt(1)->GetName(), 1, 256, "A1"},
                                                    {h.GetElectrodeAt(0)->GetName(), 1, 256, "A1"},
                                                    {h.GetElectrodeAt(1)->GetName(), 1, 256, "A1"}};
  ProbeView* view = OpenWith(channels, {}, 2, grids);
  ASSERT_NE(view, nullptr);
  Create(view);
  ASSERT_EQ(frame->GetNumGroups(), 3);
  EXPECT_EQ(frame->GetCurrentGroup(), 1);
  uitest::DialogDriver controls(frame->GetBar()->GetSafeHwnd());
  EXPECT_EQ(controls.Items(CVoltageMapBar::kGroupCombo), (std::vector<CString>{"[G]", "[H]"}));
  EXPECT_TRUE(controls.IsEnabled(CVoltageMapBar::kGroupCombo));
  EXPECT_FALSE(controls.IsEnabled(CVoltageMapBar::k3DRadio));
  EXPECT_EQ(Checked(CVoltageMapBar::k2DRadio), BST_CHECKED);
  EXPECT_FALSE(Shown(CVoltageMapBar::kResetHeadButton));
  ASSERT_TRUE(frame->GetMap().SetMinMaxValue(-3, 7));
  CColorScale three;
  three.Clear();
  for (COLORREF c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) three.AppendColor(c);
  ASSERT_TRUE(frame->GetMap().SetColorScale(three));
  ASSERT_TRUE(frame->GetMap().SetResolution(6400));
  const UINT resolution = frame->GetMap().GetCurrentResolution();
  controls.Select(CVoltageMapBar::kGroupCombo, 1);
  uitest::PumpMessages();
  EXPECT_EQ(frame->GetCurrentGroup(), 2);
  EXPECT_TRUE(frame->IsCreated());
  float lowest = 0, highest = 0;
  frame->GetMap().GetCurrentMinMaxValue(lowest, highest);
  EXPECT_EQ(lowest, -3.0f);
  EXPECT_EQ(highest, 7.0f);
  EXPECT_EQ(frame->GetMap().GetCurrentResolution(), resolution);
  CColorScale scale;
  frame->GetMap().GetCurrentColorScale(scale);
  EXPECT_EQ(scale.GetNumColors(), 3u);
}

// ---- The property dialog ------------------------------------------------------------------------------------

struct PropertyRun {
  BOOL result = FALSE;
  UINT resolution = 3200;
  float lowest = -50, highest = 50;
  CColorScale scale;
};

// The colour editor's answer to its next opening: two colours inserted after the first, then OK.
void AddTwoColours() {
  uitest::OnDialog(kColorScaleEditor, [](uitest::DialogDriver& e) {
    e.SetText(21953, "2");  // the count of colours to insert
    e.Select(21948, 0);     // the list of colours
    e.Click(21952);         // auto insert
    e.Click(IDOK);
  });
}

PropertyRun RunProperties(BOOL flatMap, const std::function<void(uitest::DialogDriver&)>& script) {
  PropertyRun run;
  run.scale.Clear();
  for (COLORREF c : {1u, 2u, 3u}) run.scale.AppendColor(c);
  uitest::OnDialog(CMapPropertyDialog::kTemplateId, script);
  CMapPropertyDialog dialog;
  run.result = dialog.Edit(1600, 25600, run.resolution, run.lowest, run.highest, run.scale, flatMap);
  return run;
}

TEST_F(MapFrameTest, PropertyDialogChecksItsEntries) {
  const struct {
    const char* lowest;
    const char* highest;
    const char* message;  // null: accepted
    float readLowest;
  } cases[] = {
      {"1.2.3", "5", nullptr, 1.2f},
      {"12a", "20", "Min and Max must be numerical.", 0},
      {"-5", "5", nullptr, -5.0f},
      {"5-", "10", "Min and Max must be numerical.", 0},
      {"", "5", nullptr, 0.0f},
      {"-9999", "5", "Value(s) are out of range.\nMin must be > -9999 and Max must be < 9999.", 0},
      {"0", "9999", "Value(s) are out of range.\nMin must be > -9999 and Max must be < 9999.", 0},
      {"10", "10", "Min value must be smaller than Max value.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lowest) + " / " + c.highest);
    std::vector<std::string> shown;
    const PropertyRun run = RunProperties(TRUE, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), "Map Properties");
      EXPECT_EQ(d.Text(CMapPropertyDialog::kLowestEdit), "-50.00");
      EXPECT_EQ(d.Text(CMapPropertyDialog::kColorCountEdit), "3");
      d.SetText(CMapPropertyDialog::kLowestEdit, c.lowest);
      d.SetText(CMapPropertyDialog::kHighestEdit, c.highest);
      if (c.message) uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      shown = uitest::TakeMessageBoxTexts();
      // Refused: the dialog stays open.
      if (c.message) d.Click(IDCANCEL);
    });
    if (c.message) {
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
      EXPECT_FALSE(run.result);
      EXPECT_EQ(run.lowest, -50.0f);
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_TRUE(run.result);
      EXPECT_EQ(run.lowest, c.readLowest);
      EXPECT_EQ(run.resolution, 3200u);
    }
  }
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(MapFrameTest, PropertyDialogResolutionColoursCancelAndHelp) {
  // The flat map: limits in the label, Set Low and Set High, a resolution outside refused.
  PropertyRun run = RunProperties(TRUE, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(CMapPropertyDialog::kLimitsLabel), "(1600 - 25600)");
    EXPECT_EQ(d.Text(CMapPropertyDialog::kResolutionEdit), "3200");
    d.Click(CMapPropertyDialog::kSetLowButton);
    EXPECT_EQ(d.Text(CMapPropertyDialog::kResolutionEdit), "1600");
    d.Click(CMapPropertyDialog::kSetHighButton);
    EXPECT_EQ(d.Text(CMapPropertyDialog::kResolutionEdit), "25600");
    d.SetText(CMapPropertyDialog::kResolutionEdit, "1599");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Invalid resolution!"});
    d.SetText(CMapPropertyDialog::kResolutionEdit, "25600");
    // The colour editor works on a copy; its new count shows.
    AddTwoColours();
    d.Click(CMapPropertyDialog::kEditColorsButton);
    EXPECT_EQ(d.Text(CMapPropertyDialog::kColorCountEdit), "5");
    d.Click(IDOK);
  });
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.resolution, 25600u);
  EXPECT_EQ(run.scale.GetNumColors(), 5u);

  // The head: no resolution, and OK never checks it.
  run = RunProperties(FALSE, [](uitest::DialogDriver& d) {
    for (int id : {CMapPropertyDialog::kResolutionEdit, CMapPropertyDialog::kSetLowButton, CMapPropertyDialog::kSetHighButton})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    EXPECT_EQ(d.Text(CMapPropertyDialog::kResolutionEdit), "");
    d.Click(IDOK);
  });
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.resolution, 0u);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // Cancel leaves every input, also after the colours were edited.
  run = RunProperties(TRUE, [](uitest::DialogDriver& d) {
    d.SetText(CMapPropertyDialog::kLowestEdit, "1");
    AddTwoColours();
    d.Click(CMapPropertyDialog::kEditColorsButton);
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.resolution, 3200u);
  EXPECT_EQ(run.lowest, -50.0f);
  EXPECT_EQ(run.scale.GetNumColors(), 3u);

  // Help, from the button and from F1.
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_MAPPROPERTY 4711\n");
  RunProperties(TRUE, [](uitest::DialogDriver& d) {
    d.Click(CMapPropertyDialog::kHelpButton);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4711u);
}

TEST_F(MapFrameTest, PropertiesApplyAndStoreTheSettings) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  Create(view);
  frame->SendMessage(WM_COMMAND, CMapFrame::kToggle2DCmd, 0);
  ASSERT_TRUE(frame->IsShow2D());
  frame->SendMessage(WM_COMMAND, CMapFrame::kAutoscaleCmd, 0);
  frame->GetBar()->SetAutoscaleCheck(TRUE);
  ASSERT_TRUE(frame->IsAutoscale());
  uitest::OnDialog(CMapPropertyDialog::kTemplateId, [](uitest::DialogDriver& d) {
    d.SetText(CMapPropertyDialog::kResolutionEdit, "6400");
    d.SetText(CMapPropertyDialog::kLowestEdit, "-20");
    d.SetText(CMapPropertyDialog::kHighestEdit, "30.5");
    d.Click(IDOK);
  });
  frame->SendMessage(WM_SYSCOMMAND, CMapFrame::kPropertiesCmd, 0);
  EXPECT_FALSE(frame->IsAutoscale());
  EXPECT_EQ(frame->GetBar()->IsDlgButtonChecked(CVoltageMapBar::kAutoscaleCheck), static_cast<UINT>(BST_UNCHECKED));
  float lowest = 0, highest = 0;
  frame->GetMap().GetCurrentMinMaxValue(lowest, highest);
  EXPECT_EQ(lowest, -20.0f);
  EXPECT_EQ(highest, 30.5f);
  EXPECT_NEAR(frame->GetMap().GetCurrentResolution(), 6400, 64);
  EXPECT_EQ(Read("Resolution"), "6400");
  EXPECT_EQ(Read("Lowest Value"), "-20");
  EXPECT_EQ(Read("Highst Value"), "30.5");
  // A right press on the flat map opens the properties too; with the head shown the resolution stays out.
  frame->SendMessage(WM_COMMAND, CMapFrame::kToggle2DCmd, 0);
  uitest::OnDialog(CMapPropertyDialog::kTemplateId, [](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(CMapPropertyDialog::kResolutionEdit));
    d.SetText(CMapPropertyDialog::kLowestEdit, "-1");
    d.Click(IDOK);
  });
  frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(Read("Lowest Value"), "-1");
  EXPECT_EQ(Read("Resolution"), "6400");
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

// ---- Picking on the head with the mouse ------------------------------------------------------------------

TEST_F(MapFrameTest, AClickOnTheHeadFocusesTheScalpFacingTheViewer) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  Create(view);
  C3DVoltMap* head = frame->GetMap().Get3DView();
  ASSERT_TRUE(head->IsWindowVisible());
  // A pixel in the middle of the scalp as the head view shows it (left of its colour bar).
  const uitest::WindowPicture picture = uitest::GrabWindow(head->GetSafeHwnd());
  const COLORREF background = picture.At(1, 1);
  long sumX = 0, sumY = 0, count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width - 60; ++x) {
      const COLORREF c = picture.At(x, y);
      if (c == background || c == RGB(0, 0, 0) || GetGValue(c) < 128) continue;
      sumX += x;
      sumY += y;
      ++count;
    }
  ASSERT_GT(count, 100) << "the scalp shows";
  const CPoint at(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
  uitest::Click(head->GetSafeHwnd(), at);
  uitest::PumpMessages();
  // The press went through the frame, which picked on the line of sight of the pixel.
  tagLINE3DF line{};
  head->ConvertPixel2ObjectLine(at, line);
  ASSERT_NE(head->GetFocus().x, -1);
  const float dx = line.x1 - line.x0, dy = line.y1 - line.y0, dz = line.z1 - line.z0;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The scalp vertices near the line, ordered along it from the viewer: the focus is on the near side.
  float nearest = 1e9f, farthest = -1e9f;
  const tagKVTSCALPV* vertices = frame->GetMap().GetScalpVertices();
  for (int v = 0; v < frame->GetMap().GetNumScalpVertices(); ++v) {
    const float px = vertices[v].x - line.x0, py = vertices[v].y - line.y0, pz = vertices[v].z - line.z0;
    const float t = (px * dx + py * dy + pz * dz) / length;
    const float cx = py * dz - pz * dy, cy = pz * dx - px * dz, cz = px * dy - py * dx;
    if (std::sqrt(cx * cx + cy * cy + cz * cz) / length > 6) continue;
    nearest = std::min(nearest, t);
    farthest = std::max(farthest, t);
  }
  ASSERT_LT(nearest, farthest - 50) << "the line crosses the head";
  const float* focus = frame->GetMap().GetFocus();
  const float t = ((focus[0] - line.x0) * dx + (focus[1] - line.y0) * dy + (focus[2] - line.z0) * dz) / length;
  EXPECT_LT(std::fabs(t - nearest), 10) << "near side at " << nearest << ", far side at " << farthest;
  // A click beside the head removes the mark.
  uitest::Click(head->GetSafeHwnd(), POINT{2, 2});
  uitest::PumpMessages();
  EXPECT_EQ(head->GetFocus().x, -1);
}

// ---- The voltage-map cursor tool --------------------------------------------------------------------------

class MapToolTest : public voltagemaptest::MapTest {
 protected:
  ProbeView* OpenPaged(LONG records = 200, std::vector<filesettest::ChannelSpec> channels = TenTwenty()) {
    ProbeView* view = OpenWith(std::move(channels), {}, 1, nullptr, records);
    if (!view) return nullptr;
    view->SetFocus();
    SecondsPerPage(view, 10, 400);
    Repaint(view);
    UINT top = 0, bottom = 0;
    view->GetVerticalLayout()->GetTracesBand(top, bottom);
    band = {static_cast<int>(top), static_cast<int>(bottom)};
    return view;
  }
  CVoltageMapCursorTool* Choose(ProbeView* view) {
    view->SendMessage(WM_COMMAND, kVoltageMapCmd, 0);
    uitest::PumpMessages();
    return view->GetMapCursorTool();
  }
  void Drag(ProbeView* view, int from, int to) {
    const int y = (band.first + band.second) / 2;
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(view->GetSafeHwnd(), POINT{from, y});
      uitest::MouseDown(view->GetSafeHwnd(), POINT{from, y});
      uitest::MouseMove(view->GetSafeHwnd(), POINT{(from + to) / 2, y}, MK_LBUTTON);
      uitest::MouseMove(view->GetSafeHwnd(), POINT{to, y}, MK_LBUTTON);
      uitest::MouseUp(view->GetSafeHwnd(), POINT{to, y});
    }
    uitest::PumpMessages();
  }
  // The display point of the tool's cursor.
  LONG CursorPoint(CVoltageMapCursorTool* tool) { return file->SampleToDisplayPoint(tool->GetCursorSample()); }
  // The cursor lines one Show draws.
  std::vector<int> Drawn(ProbeView* view, CVoltageMapCursorTool* tool) {
    uitest::DrawingRecorder recorder(view->GetOffscreenDC());
    tool->Show(TRUE);
    return CursorLines(recorder);
  }
  std::pair<int, int> band;
};

TEST_F(MapToolTest, TheFirstReleaseOpensTheMapAndLaterOnesUpdateIt) {
  ProbeView* view = OpenPaged();
  ASSERT_NE(view, nullptr);
  CVoltageMapCursorTool* tool = Choose(view);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetCursorSample(), -1);
  EXPECT_FALSE(tool->IsMapShown());
  Drag(view, 100, 150);
  ASSERT_TRUE(tool->IsMapShown());
  const LONG first = view->XToPoint(150);
  EXPECT_EQ(tool->GetMapFrame().GetCurrentPoint(), first);
  EXPECT_EQ(tool->GetCursorSample(), file->DisplayPointToSample(first));
  EXPECT_EQ(tool->GetMapFrame().GetParent(), view);
  // The cursor: one red pixel wide, over the traces band.
  uitest::DrawingRecorder recorder(view->GetOffscreenDC());
  tool->Show(TRUE);
  ASSERT_EQ(CursorLines(recorder), std::vector<int>{static_cast<int>(view->PointToX(first))});
  for (const auto& r : recorder.Records())
    if (r.pen.color == RGB(255, 0, 0)) {
      EXPECT_EQ(r.points[0].y, band.first);
      EXPECT_EQ(r.points[1].y, band.second);
    }
  const HWND window = tool->GetMapFrame().GetSafeHwnd();
  Drag(view, 180, 200);
  EXPECT_EQ(tool->GetMapFrame().GetSafeHwnd(), window);
  EXPECT_EQ(tool->GetMapFrame().GetCurrentPoint(), view->XToPoint(200));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  // The command again ends the tool and the map with it.
  view->SendMessage(WM_COMMAND, kVoltageMapCmd, 0);
  EXPECT_EQ(view->GetMapCursorTool(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

// A map refused (two references) leaves no cursor on the page: no line is drawn after the release.
TEST_F(MapToolTest, ARefusedMapLeavesNoCursor) {
  std::vector<filesettest::ChannelSpec> channels = TenTwenty();
  channels[1].reference = "A2";
  ProbeView* view = OpenPaged(200, channels);
  ASSERT_NE(view, nullptr);
  CVoltageMapCursorTool* tool = Choose(view);
  ASSERT_NE(tool, nullptr);
  uitest::TakeMessageBoxTexts();
  Drag(view, 100, 150);
  const auto texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("A map can only be drawn", 0), 0u);
  EXPECT_FALSE(tool->IsMapShown());
  EXPECT_EQ(tool->GetCursorSample(), -1);
  EXPECT_TRUE(Drawn(view, tool).empty());
  view->SendMessage(WM_COMMAND, kVoltageMapCmd, 0);
}

// While dragging, the status bar shows the time at the cursor.
class StatusProbeTool : public CVoltageMapCursorTool {
 public:
  explicit StatusProbeTool(CMainFrame* main) : m_main(main) {}
  void Show(BOOL bShow) override {
    CVoltageMapCursorTool::Show(bShow);
    if (IsDragging() && bShow)
      seen.emplace_back(m_nPoint, uitest::StatusPaneTexts(m_main->GetStatusBar().GetSafeHwnd()).at(1));
  }
  std::vector<std::pair<int, CString>> seen;

 private:
  CMainFrame* m_main;
};

TEST_F(MapToolTest, TheDragShowsTheTimeAtTheCursor) {
  ProbeView* view = OpenPaged();
  ASSERT_NE(view, nullptr);
  auto* tool = new StatusProbeTool(main);
  ASSERT_TRUE(tool->Attach(view, kVoltageMapCmd));
  view->SetToolRaw(tool);
  view->SetToolId(kVoltageMapCmd);
  Drag(view, 100, 150);
  ASSERT_GE(tool->seen.size(), 3u);
  for (const auto& [point, text] : tool->seen)
    EXPECT_EQ(text, CString("Time ") + file->GetTimeAtPoint(point).AsString(1)) << point;
  EXPECT_EQ(tool->seen.back().first, view->XToPoint(150));
  view->SendMessage(WM_COMMAND, kVoltageMapCmd, 0);
  EXPECT_EQ(view->GetMapCursorTool(), nullptr);
}

TEST_F(MapToolTest, StepsMoveTheCursorAndTheMapFollows) {
  ProbeView* view = OpenPaged();
  ASSERT_NE(view, nullptr);
  CVoltageMapCursorTool* tool = Choose(view);
  ASSERT_NE(tool, nullptr);
  Drag(view, 100, 150);
  ASSERT_TRUE(tool->IsMapShown());
  CMapFrame& frame = tool->GetMapFrame();
  const LONG start = CursorPoint(tool);
  // The frame's commands, system commands and arrow keys step through the view, which gets the focus.
  const struct {
    const char* what;
    std::function<void()> step;
    int by;
  } steps[] = {
      {"next sample", [&] { frame.SendMessage(WM_COMMAND, CMapFrame::kNextSampleCmd, 0); }, 1},
      {"bar's next", [&] { frame.SendMessage(WM_COMMAND, CVoltageMapBar::kNextButton, 0); }, 1},
      {"previous sample", [&] { frame.SendMessage(WM_SYSCOMMAND, CMapFrame::kPrevSampleCmd, 0); }, -1},
      {"bar's previous", [&] { frame.SendMessage(WM_COMMAND, CVoltageMapBar::kPrevButton, 0); }, -1},
      {"right arrow", [&] { uitest::KeyDown(frame.GetSafeHwnd(), VK_RIGHT); }, 1},
      {"left arrow", [&] { uitest::KeyDown(frame.GetSafeHwnd(), VK_LEFT); }, -1},
  };
  LONG at = start;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    frame.SetFocus();
    s.step();
    uitest::PumpMessages();
    at += s.by;
    EXPECT_EQ(CursorPoint(tool), at);
    EXPECT_EQ(frame.GetCurrentPoint(), at);
    EXPECT_EQ(CWnd::GetFocus(), view);
  }
  // Right at the last point of the page (the arrow keys scroll the view by a line): the page moves on, the
  // cursor to the next point.
  const int firstRecord = view->GetFirstRecord();
  tool->MoveCursor(FALSE, view->GetLastPoint() - CursorPoint(tool));
  const LONG last = view->GetLastPoint();
  ASSERT_EQ(CursorPoint(tool), last);
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  uitest::PumpMessages();
  EXPECT_GT(view->GetFirstRecord(), firstRecord);
  EXPECT_EQ(CursorPoint(tool), last + 1);
  EXPECT_EQ(frame.GetCurrentPoint(), last + 1);
  // Left from the first point of the page: the page moves back, and the two repaints after it draw no cursor.
  tool->MoveCursor(FALSE, view->GetFirstPoint(TRUE) - CursorPoint(tool));
  const LONG pageStart = CursorPoint(tool);
  const int record = view->GetFirstRecord();
  {
    uitest::DrawingRecorder recorder(view->GetOffscreenDC());
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    EXPECT_TRUE(CursorLines(recorder).empty());
  }
  EXPECT_LT(view->GetFirstRecord(), record);
  EXPECT_EQ(CursorPoint(tool), pageStart - 1);
  EXPECT_EQ(Drawn(view, tool), std::vector<int>{static_cast<int>(view->PointToX(pageStart - 1))});
  uitest::PumpMessages();
  // The scroll bar: the cursor keeps its place across the window on the new page, and the map follows.
  CRect placeBefore, placeAfter;
  frame.GetWindowRect(&placeBefore);
  const int pageBefore = view->GetFirstRecord();
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
  uitest::PumpMessages();
  EXPECT_GT(view->GetFirstRecord(), pageBefore);
  EXPECT_NEAR(static_cast<double>(view->PointToX(CursorPoint(tool))), 150.0, 1.0);
  EXPECT_EQ(frame.GetCurrentPoint(), CursorPoint(tool));
  frame.GetWindowRect(&placeAfter);
  EXPECT_EQ(placeAfter, placeBefore);
  // Left from the first sample: nothing changes.
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
  uitest::PumpMessages();
  tool->MoveCursor(FALSE, -CursorPoint(tool));
  ASSERT_EQ(CursorPoint(tool), 0);
  const int page = view->GetFirstRecord();
  tool->MoveCursor(FALSE, -1);
  EXPECT_EQ(CursorPoint(tool), 0);
  EXPECT_EQ(view->GetFirstRecord(), page);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(MapToolTest, CloseEndsTheToolOtherClosingKeepsIt) {
  ProbeView* view = OpenPaged();
  ASSERT_NE(view, nullptr);
  CVoltageMapCursorTool* tool = Choose(view);
  ASSERT_NE(tool, nullptr);
  Drag(view, 100, 150);
  ASSERT_TRUE(tool->IsMapShown());
  // Destroyed otherwise: the tool and its cursor stay; the next release opens the map with autoscale off
  // and electrodes shown.
  tool->GetMapFrame().SendMessage(WM_COMMAND, CMapFrame::kAutoscaleCmd, 0);
  tool->GetMapFrame().SendMessage(WM_COMMAND, CMapFrame::kShowElectrodesCmd, 0);
  const int sample = tool->GetCursorSample();
  tool->GetMapFrame().DestroyWindow();
  EXPECT_EQ(view->GetMapCursorTool(), tool);
  EXPECT_EQ(tool->GetCursorSample(), sample);
  Drag(view, 120, 160);
  ASSERT_TRUE(tool->IsMapShown());
  EXPECT_FALSE(tool->GetMapFrame().IsAutoscale());
  EXPECT_TRUE(tool->GetMapFrame().IsShowElectrodes());
  EXPECT_EQ(tool->GetMapFrame().GetBar()->IsDlgButtonChecked(CVoltageMapBar::kElectrodesCheck),
            static_cast<UINT>(BST_CHECKED));
  // RecreateMap opens it again too, at the cursor.
  tool->GetMapFrame().DestroyWindow();
  tool->RecreateMap();
  ASSERT_TRUE(tool->IsMapShown());
  EXPECT_EQ(tool->GetMapFrame().GetCurrentPoint(), CursorPoint(tool));
  // The system menu's Close: the tool ends once the handler has returned.
  const HWND window = tool->GetMapFrame().GetSafeHwnd();
  tool->GetMapFrame().SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(view->GetMapCursorTool(), tool);
  uitest::PumpMessages();
  EXPECT_EQ(view->GetMapCursorTool(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MapToolTest, AMontageChangeCreatesTheMapAgainAtTheCursor) {
  std::vector<filesettest::ChannelSpec> channels = TenTwenty();
  filesettest::MontageSpec twoReferences{"Two", {{"Fp1", "Fp1-O2"}, {"C3", "C3-Cz"}}};
  ProbeView* view = OpenWith(channels, {twoReferences}, 1, nullptr, 30);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  SecondsPerPage(view, 10, 400);
  Repaint(view);
  UINT top = 0, bottom = 0;
  view->GetVerticalLayout()->GetTracesBand(top, bottom);
  band = {static_cast<int>(top), static_cast<int>(bottom)};
  CVoltageMapCursorTool* tool = Choose(view);
  ASSERT_NE(tool, nullptr);
  Drag(view, 100, 150);
  ASSERT_TRUE(tool->IsMapShown());
  const HWND before = tool->GetMapFrame().GetSafeHwnd();
  tool->RecreateMap();
  EXPECT_TRUE(tool->IsMapShown());
  EXPECT_EQ(tool->GetMapFrame().GetCurrentPoint(), CursorPoint(tool));
  EXPECT_FALSE(IsWindow(before));
  // A montage whose channels have two references maps nothing: the map cannot be made.
  ShowMontage("Two");
  uitest::AnswerMessageBox(IDOK);
  uitest::AnswerMessageBox(IDOK);
  tool->RecreateMap();
  EXPECT_FALSE(tool->IsMapShown());
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Cannot create the map!");
  EXPECT_EQ(boxes[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

}  // namespace
