// The channels selector on a trace view of eight channels: the highlighted trace and the channel bar's
// entry under the pointer, the channels selected by presses and drags and their frames, the context menu,
// the coloured traces put back at the tool's end, and the text made for the grid-electrode viewer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/testdriver.h"
#include "tooltest.h"
#include "traceviewtest.h"
#include "tracescope/tools/channelsselectortool.h"
#include "wavestore/model/logmtg.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

using platform::ui::DrawRecord;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;
using tooltest::RedLines;

// The command decides the tool's mode: the viewer's gives mode 0, which selects channels, the
// enhancer's mode 1, which only highlights.
constexpr UINT kElectrodeViewer = 33170;
constexpr UINT kChannelEnhancer = 33194;

// The selector with what it would send and what it draws.
class Selector : public CChannelsSelectorTool {
 public:
  // Sets the flags directly, without pointer input, and adds to what is already selected. The
  // numbers index the array unchecked and must lie below kMaxChannels.
  void Select(std::initializer_list<int> channels) {
    for (int c : channels) m_bSelected[c] = TRUE;
  }
  // The result is in ascending channel order, whatever the order of selection, so tests can
  // compare it with a sorted list.
  std::vector<int> Selected() const {
    std::vector<int> out;
    for (int c = 0; c < kMaxChannels; ++c)
      if (m_bSelected[c]) out.push_back(c);
    return out;
  }
  int HighlightRow() const { return m_nHighlightRow; }
  void Send() { SendSelection(); }
  // Keeps the text instead of passing it on and reports success, so a test can read exactly what
  // would be sent.
  BOOL SendToViewer(const CString& text) override {
    sent.push_back(text);
    return TRUE;
  }
  std::vector<CString> sent;
};

class ChannelsSelector : public traceviewtest::TraceViewTest {
 protected:
  // Menus recorded earlier are thrown away, because the tests count the menus they open
  // themselves.
  void SetUp() override {
    TraceViewTest::SetUp();
    uitest::TakePopupMenus();
  }
  // Returns null when the view does not open, so callers check it first. The repaint draws the
  // page once before a test asks for row bands or trace points. The first name is a parameter for
  // the test with the quotation mark.
  ProbeView* OpenEight(const CString& firstName = "Ana") {
    MakeProgram();
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 256, "F3"}, {"F3", 1, 256, "C3"}, {"C3", 1, 256, "P3"}, {"P3", 1, 256, "O1"},
                       {"Fp2", 1, 256, "F4"}, {"F4", 1, 256, "C4"}, {"C4", 1, 256, "P4"}, {"P4", 1, 256, "O2"}};
    signal.firstName = firstName;
    signal.lastName = "Muster";
    signal.patientId = "4711";
    ProbeView* view = Open(10, {}, {}, signal);
    if (!view) return nullptr;
    view->SetFocus();
    Repaint(view);
    return view;
  }
  // The command first starts the program's own tool in the regular way, then a Selector for the
  // same command takes its place so that the test can look inside.
  Selector* Start(ProbeView* view, UINT command) {
    view->SendMessage(WM_COMMAND, command == kChannelEnhancer ? kChannelEnhancer : kElectrodeViewer, 0);
    auto* tool = new Selector;
    EXPECT_TRUE(tool->Attach(view, command));
    // SetToolRaw only exchanges the pointer, as the last test relies on, so the old tool must be
    // deleted before its pointer is overwritten.
    delete view->GetTool();
    view->SetToolRaw(tool);
    view->SetToolId(command);
    return tool;
  }
  // The middle of the band keeps the pointer clear of the borders with the neighbouring rows.
  static int RowCentre(ProbeView* view, int row) {
    CRect band;
    view->GetChannelBand(&band, row);
    return band.CenterPoint().y;
  }
  // The whole gesture is queued before it is pumped, so the moves and the release are already
  // waiting when the press is handled. Rows must ascend: from 5 to 5 gives one move with the
  // button down, a descending pair none.
  static void Drag(ProbeView* view, int fromRow, int toRow) {
    const HWND wnd = view->GetSafeHwnd();
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(wnd, POINT{100, RowCentre(view, fromRow)}, 0);
      uitest::MouseDown(wnd, POINT{100, RowCentre(view, fromRow)}, MK_LBUTTON);
      for (int r = fromRow; r <= toRow; ++r) uitest::MouseMove(wnd, POINT{100, RowCentre(view, r)}, MK_LBUTTON);
      uitest::MouseUp(wnd, POINT{100, RowCentre(view, toRow)}, MK_LBUTTON);
    }
    uitest::PumpMessages();
  }
};

TEST_F(ChannelsSelector, TheEnhancerHighlightsTheTraceUnderThePointerAndSelectsNothing) {
  ProbeView* view = OpenEight();
  ASSERT_NE(view, nullptr);
  Selector* tool = Start(view, kChannelEnhancer);
  ASSERT_EQ(view->GetChannelsSelectorMode(), 1);
  tool->OnMouseMove(100, RowCentre(view, 3));
  EXPECT_EQ(tool->HighlightRow(), 3);
  ASSERT_NE(view->GetChannelBar(), nullptr);
  // The tool counts rows but the channel bar counts channels, so row 3 is translated before the
  // comparison.
  EXPECT_EQ(view->GetChannelBar()->GetHighlightIndex(), view->GetDspFile()->GetRowChannel(3));
  // Recording starts after the pointer move, so the single thin red line found below comes from
  // Show. It has as many points as the row's trace, which means that the whole trace is drawn
  // over.
  uitest::DrawingRecorder drawing(view->GetOffscreenDC());
  tool->Show(TRUE);
  const std::vector<DrawRecord> lines = RedLines(drawing.Records(), 1);
  ASSERT_EQ(lines.size(), 1u);
  int count = 0;
  ASSERT_NE(view->GetRowPoints(3, &count), nullptr);
  EXPECT_EQ(static_cast<int>(lines[0].points.size()), count);
  // Pressing and dragging over rows selects nothing.
  Drag(view, 1, 4);
  EXPECT_TRUE(tool->Selected().empty());
  EXPECT_TRUE(RedLines(drawing.Records(), 2).empty());
}

TEST_F(ChannelsSelector, PressesAndDragsSelectRowsAndRunsAreFramedOnce) {
  ProbeView* view = OpenEight();
  ASSERT_NE(view, nullptr);
  Selector* tool = Start(view, kElectrodeViewer);
  ASSERT_EQ(view->GetChannelsSelectorMode(), 0);
  // The second drag adds to the first and does not replace it, so rows 2, 3 and 5 end up selected.
  Drag(view, 2, 3);
  Drag(view, 5, 5);
  EXPECT_EQ(tool->Selected(), (std::vector<int>{2, 3, 5}));
  uitest::DrawingRecorder drawing(view->GetOffscreenDC());
  tool->Show(TRUE);
  CRect page;
  view->GetPageRect(&page);
  // The frames keep 15 pixels from the page's left edge and 30 from its right: a page from 0 to
  // 900 gives 15 and 870.
  const int x1 = page.left + 15, x2 = page.right - 30;
  std::vector<int> horizontals;
  int verticals = 0;
  // Each frame side is a line of two points. Equal heights make it horizontal, and it must span x1
  // to x2; any other line must start on one of the two sides.
  for (const DrawRecord& r : RedLines(drawing.Records(), 2)) {
    ASSERT_EQ(r.points.size(), 2u);
    if (r.points[0].y == r.points[1].y) {
      EXPECT_EQ(r.points[0].x, x1);
      EXPECT_EQ(r.points[1].x, x2);
      horizontals.push_back(r.points[0].y);
    } else {
      EXPECT_TRUE(r.points[0].x == x1 || r.points[0].x == x2);
      ++verticals;
    }
  }
  const auto band = [&](int row) {
    CRect b;
    view->GetChannelBand(&b, row);
    return b;
  };
  // One frame from 2's top to the top of 4 (plus one), one around 5.
  EXPECT_EQ(horizontals, (std::vector<int>{band(2).top, band(4).top + 1, band(5).top, band(6).top + 1}));
  // The sides are drawn row by row, two for each of rows 2, 3 and 5, while the run of 2 and 3 has
  // no horizontal line between its rows.
  EXPECT_EQ(verticals, 6);
}

TEST_F(ChannelsSelector, TheRightButtonOffersUnselectingAndSending) {
  ProbeView* view = OpenEight();
  ASSERT_NE(view, nullptr);
  Selector* tool = Start(view, kElectrodeViewer);
  // With no channel selected the right button does nothing.
  tool->OnRButtonDown(100, RowCentre(view, 1));
  EXPECT_TRUE(uitest::TakePopupMenus().empty());
  tool->Select({0, 1});
  const CString label = view->GetDspFile()->GetMontage()->GetLabel(view->GetDspFile()->GetRowChannel(1));
  // Row 4 is not selected, so its menu lacks entry 100, which unselects the row's channel. Entry
  // 200 unselects all, 300 sends, and 0 is the separator.
  const struct {
    int row;
    std::vector<UINT> ids;
  } cases[] = {{4, {200, 0, 300}}, {1, {100, 200, 0, 300}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Choosing 0 picks no entry, so the first menu leaves the selection as the second case needs
    // it.
    uitest::ChooseFromPopupMenu(0);
    tool->OnRButtonDown(100, RowCentre(view, c.row));
    const auto menus = uitest::TakePopupMenus();
    ASSERT_EQ(menus.size(), 1u);
    std::vector<UINT> ids;
    for (const auto& item : menus[0]) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(menus[0].back().text, "Send to Orvelle");
    if (c.row == 1) {
      EXPECT_EQ(menus[0][0].text, "Unselect " + label);
    }
  }
  // Unselect one, then send: the patient, the recording, the montage and the selected labels.
  uitest::ChooseFromPopupMenu(100);
  tool->OnRButtonDown(100, RowCentre(view, 1));
  EXPECT_EQ(tool->Selected(), (std::vector<int>{0}));
  uitest::ChooseFromPopupMenu(300);
  tool->OnRButtonDown(100, RowCentre(view, 0));
  const CDspFile* file = view->GetDspFile();
  // One choice of "Send" makes one text: six values, each in quotation marks and parted by a
  // space, ending with the label of channel 0, the only one still selected.
  ASSERT_EQ(tool->sent.size(), 1u);
  EXPECT_EQ(tool->sent[0], "\"Ana\" \"Muster\" \"4711\" \"" + CString(file->GetVSigFile()->GetFileName()) + "\" \"" +
                               file->GetMontage()->GetMontageName() + "\" \"" + file->GetMontage()->GetLabel(0) + "\"");
  uitest::ChooseFromPopupMenu(200);
  tool->OnRButtonDown(100, RowCentre(view, 0));
  EXPECT_TRUE(tool->Selected().empty());
}

TEST_F(ChannelsSelector, AValueWithAQuotationMarkSendsNothing) {
  ProbeView* view = OpenEight("A\"na");
  ASSERT_NE(view, nullptr);
  Selector* tool = Start(view, kElectrodeViewer);
  // Two channels are selected, so it is the name that stops the sending: its quotation mark would
  // end the quoted value early.
  tool->Select({0, 1});
  CString text;
  EXPECT_FALSE(tool->BuildViewerText(text));
  tool->Send();
  EXPECT_TRUE(tool->sent.empty());
}

TEST_F(ChannelsSelector, ColouredTracesGoOffAndComeBackAndADisplayChangeClearsTheSelection) {
  ProbeView* view = OpenEight();
  ASSERT_NE(view, nullptr);
  // Both settings are tried because the tool must put back the value it found; with 0 it must not
  // switch the colours on at its end.
  for (int coloured : {1, 0}) {
    SCOPED_TRACE(coloured);
    app.GetAppCfg().SetColorTraces(coloured);
    Selector* tool = Start(view, kElectrodeViewer);
    tool->Show(TRUE);
    EXPECT_EQ(app.GetAppCfg().GetColorTraces(), 0);
    tool->Select({1, 2});
    tool->OnMouseMove(100, RowCentre(view, 2));
    ASSERT_EQ(tool->HighlightRow(), 2);
    // After a display change a row may show another channel, so the selection and the highlighted
    // row are both dropped, the latter to -1.
    tool->OnDisplayChanging();
    tool->OnDisplayChanged();
    EXPECT_TRUE(tool->Selected().empty());
    EXPECT_EQ(tool->HighlightRow(), -1);
    // The view gives up its pointer first, so it never holds a deleted tool. The deletion then
    // restores the colour setting and takes the highlight off the channel bar.
    view->SetToolRaw(nullptr);
    delete tool;
    EXPECT_EQ(app.GetAppCfg().GetColorTraces(), coloured);
    EXPECT_EQ(view->GetChannelBar()->GetHighlightIndex(), -1);
  }
}

}  // namespace
