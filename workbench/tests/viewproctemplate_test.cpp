// The processing template viewer over a processor manager of the processing stand-in's processors: the
// text it lays out (drawn on a recording context), its scrolling by keys and scroll bar in its dialog, and
// its picture.
#include "workbench/processing/viewproctemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "procviewtest.h"
#include "testsupport/buildtree.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

using platform::ui::DrawRecord;

// Tests drive the viewer along two paths. Draw runs a bare control against a recording device
// context and sorts the records into texts, full-width rules and box diagonals, which the tests
// compare with rows counted in units of kLine. The dialog tests open the real dialog, press keys
// or send scroll messages, and read back the first row or compare a picture. Make has to run
// before either path, because it loads the processors into m_manager and builds the adapter over
// it; the null adapter test does without it. TearDown releases the adapter, then the manager.
constexpr int kLine = 14;
// The description's text of a processor with a general settings file: its label line ended by "\n\r" (a
// line and an empty one), then the file's three lines of text.
constexpr char kFileText[] = "Schwelle 3\r\nDauer 10\r\nKanal C3";
constexpr int kDescriptionRows = 5;

// What the viewer drew: texts with their colour and top, and lines with their y and colour.
struct ViewProcTemplateDrawn {
  struct Text {
    std::string text;
    int top;
    COLORREF color;
  };
  std::vector<Text> texts;
  std::vector<int> rules;          // y of the lines across the width
  // A crossed box adds two entries here, one per diagonal, with the same y.
  std::vector<int> crosses;        // y of the first point of each box diagonal
  // Runs parallel to crosses: the same index means the same diagonal.
  std::vector<COLORREF> crossColors;
};

class ViewProc : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    // A fatal failure here makes the test framework skip the test body, so no test runs on
    // half-built surroundings.
    ASSERT_TRUE(m_env.Ready());
  }
  void TearDown() override {
    // The adapter was built on a plain pointer to the manager, so it goes first. It is null when a
    // test never called Make, and deleting null does nothing.
    delete m_adapter;
    m_manager.reset();
    wbtest::DialogTest::TearDown();
  }
  // Processors named as given, in name order, each with a five-row description; active as given.
  void Make(const std::vector<std::pair<const char*, int>>& processors) {
    const std::string folder = std::string(KvtGetProcSettingsPath()) + "viewproc\\";
    // The result is ignored because the folder may be there already from an earlier Make.
    CreateDirectory(folder.c_str(), nullptr);
    const std::string file = folder + "schwelle.sng";
    {
      // The inner block closes the file before the processors are given its name; modeCreate
      // empties one left by an earlier call.
      CFile out(file.c_str(), CFile::modeCreate | CFile::modeWrite);
      // Both arguments count the closing null: the text has 30 characters, sizeof gives 31, and
      // the appended '\0' makes the payload 31 bytes too, so the first argument is 62 + 31 = 93.
      const std::string bytes = proctest::SettingsFile(static_cast<DWORD>(62 + sizeof kFileText), std::string(kFileText) + '\0');
      out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    // The scripts are set up before Load, and the index used here is the one that SetParamAt and
    // SetActiveAt use afterwards.
    for (size_t i = 0; i < processors.size(); ++i) {
      ProcessorScript& script = m_env.Scripted(static_cast<int>(i), processors[i].first);
      script.specs.SetUsesGeneralSettingsFile(1);
    }
    m_env.Load(*m_manager);
    for (size_t i = 0; i < processors.size(); ++i) {
      m_manager->SetParamAt(static_cast<UINT>(i), "Rec", file.c_str(), "", 0, nullptr);
      m_manager->SetActiveAt(static_cast<UINT>(i), processors[i].second);
    }
    m_adapter = new CProcessorManagerKeyFilteringAdapter(nullptr, m_manager.get());
  }
  // The whole text drawn on a recording context of the size.
  ViewProcTemplateDrawn Draw(const CString& name, int height = 2000) {
    CViewProcTemplateControl control;
    control.Init(name, m_adapter);
    // The test keeps its own share of the backend so that it can read the records once the drawing
    // is done.
    auto backend = std::make_shared<platform::ui::RecordingBackend>();
    CDC dc;
    dc.AttachBackend(backend, platform::ui::DeviceCaps{});
    // The default height of 2000 holds 142 rows of 14, more than these tests lay out, so nothing
    // has to be scrolled into view.
    control.InitDrawing(&dc, 0, CRect(0, 0, 400, height));
    control.DumpToADC(&dc, 1);
    ViewProcTemplateDrawn drawn;
    for (const DrawRecord& r : backend->Records()) {
      if (r.kind == DrawRecord::Kind::Text) {
        drawn.texts.push_back({r.text, static_cast<int>(r.rect.top), r.state.textColor});
      } else if (r.kind == DrawRecord::Kind::Polyline && r.points.size() == 2) {
        // A two-point polyline is a single line; its direction and extent decide below whether it
        // is a rule, a diagonal or neither.
        const POINT a = r.points[0], b = r.points[1];
        // A rule starts at x = 7 and reaches at least x = 400 - 7 - 1 = 392; the 1 allows for an
        // end pixel that is not drawn. Shorter horizontal lines and vertical ones, such as box
        // edges, match neither branch and are dropped.
        if (a.y == b.y && a.x == kLine / 2 && b.x >= 400 - kLine / 2 - 1) {
          drawn.rules.push_back(a.y);
        } else if (a.y != b.y && a.x != b.x) {
          // One diagonal may run up and the other down, so the smaller y gives the top of the box
          // for both.
          drawn.crosses.push_back(std::min(a.y, b.y));
          drawn.crossColors.push_back(r.pen.color);
        }
      }
    }
    return drawn;
  }
  // Rules run through the middle of their row: row 1 gives 14 + 7 = 21.
  static int Middle(int row) { return row * kLine + kLine / 2; }

  procview::Surroundings m_env;
  std::unique_ptr<CProcessorManager> m_manager = std::make_unique<CProcessorManager>();
  CProcessorManagerKeyFilteringAdapter* m_adapter = nullptr;
};

TEST_F(ViewProc, TheTextHoldsTheNameAndEachProcessorWithItsDescriptionAndRule) {
  Make({{"Alpha", 1}, {"Beta", 0}});
  const ViewProcTemplateDrawn drawn = Draw("");
  ASSERT_FALSE(drawn.texts.empty());
  EXPECT_EQ(drawn.texts[0].text, "Name der Vorlage= ");
  EXPECT_EQ(drawn.texts[0].top, 0);
  // Rules under the name (row 1) and under each processor: header, five rows of description, rule.
  const int alphaRule = 3 + kDescriptionRows;
  // With five description rows Alpha has its header in row 2, its text in rows 3 to 7 and its rule
  // in row 8. Beta's header is then row 9 and its rule row 8 + 2 + 5 = 15.
  const int betaRule = alphaRule + 2 + kDescriptionRows;
  EXPECT_EQ(drawn.rules, (std::vector<int>{Middle(1), Middle(alphaRule), Middle(betaRule)}));
  const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT), grey = ::GetSysColor(COLOR_GRAYTEXT);
  // Returns the first match. A missing text is recorded as a failure, but an empty entry comes
  // back so that the remaining expectations still run.
  const auto find = [&](const std::string& wanted) {
    for (const ViewProcTemplateDrawn::Text& t : drawn.texts)
      if (t.text == wanted) return t;
    ADD_FAILURE() << "not drawn: " << wanted;
    return ViewProcTemplateDrawn::Text{};
  };
  EXPECT_EQ(find("ID-Alpha").top, 2 * kLine);
  EXPECT_EQ(find("ID-Alpha").color, text);
  EXPECT_EQ(find("ID-Beta").top, (alphaRule + 1) * kLine);
  EXPECT_EQ(find("ID-Beta").color, grey);
  // Only the active processor's box is crossed, in the window-text colour.
  EXPECT_EQ(drawn.crosses.size(), 2u);
  for (size_t i = 0; i < drawn.crosses.size(); ++i) {
    // Alpha's header is row 2 and the box starts 14 / 6 = 2 pixels below its top, so both
    // diagonals start at y = 28 + 2 = 30.
    EXPECT_EQ(drawn.crosses[i], 2 * kLine + kLine / 6);
    EXPECT_EQ(drawn.crossColors[i], text);
  }
  EXPECT_TRUE(m_env.reports.Units().empty());
}

TEST_F(ViewProc, InProcessingModeOnlyTheActiveProcessorsShow) {
  Make({{"Alpha", 1}, {"Beta", 0}, {"Gamma", 1}});
  CString error;
  CSigFile* file = m_env.file.get();
  // Processing has to be started before Draw, because the manager's mode decides which processors
  // the control lists.
  ASSERT_EQ(m_manager->InitProcessing(file, error), 1) << error;
  const ViewProcTemplateDrawn drawn = Draw("Nacht");
  std::vector<std::string> headers;
  for (const ViewProcTemplateDrawn::Text& t : drawn.texts)
    if (t.text.rfind("ID-", 0) == 0) headers.push_back(t.text);
  EXPECT_EQ(headers, (std::vector<std::string>{"ID-Alpha", "ID-Gamma"}));
  EXPECT_EQ(drawn.texts[0].text, "Name der Vorlage= Nacht");
  // Two crossed boxes with two diagonals each; Beta, which is inactive, adds none.
  EXPECT_EQ(drawn.crosses.size(), 4u);
  // Ends what InitProcessing began before TearDown destroys the manager.
  m_manager->PEndProcessing(nullptr);
}

TEST_F(ViewProc, ANullAdapterIsReported) {
  CViewProcTemplateControl control;
  control.Init("Vorlage", nullptr);
  EXPECT_EQ(m_env.reports.Units(), std::vector<std::string>{"ViewProcTemp"});
}

TEST_F(ViewProc, ScrollsByRowsToTheSameLastPositionByKeysAndScrollBar) {
  // One processor fits without a scroll bar; four do not.
  for (int processors : {1, 4}) {
    SCOPED_TRACE(processors);
    std::vector<std::pair<const char*, int>> made = {{"Alpha", 1}, {"Beta", 0}, {"Gamma", 1}, {"Delta", 1}};
    // Keeps the leading entries, so the pass with one processor shows Alpha alone.
    made.resize(static_cast<size_t>(processors));
    // The old adapter points at the old manager and must go before that is replaced. Clearing the
    // pointer keeps TearDown from deleting it a second time.
    delete m_adapter;
    m_adapter = nullptr;
    m_manager = std::make_unique<CProcessorManager>();
    Make(made);
    CViewProcTemplateDialog dialog("Nacht", m_adapter);
    Run(dialog, IDD_VIEW_PROCTEMPLATE, [&](uitest::DialogDriver& d) {
      uitest::PumpMessages();
      EXPECT_EQ(d.Caption(), CString("Vorlage einsehen: [Nacht]"));
      CViewProcTemplateControl& control = dialog.GetControl();
      ASSERT_NE(control.GetSafeHwnd(), nullptr);
      CRect client;
      control.GetClientRect(&client);
      // Whole rows only: a row cut off at the bottom edge does not count as visible.
      const int visible = client.Height() / kLine;
      const int rows = control.GetRowCount();
      // Two rows for the name and its rule, then seven per processor: 9 rows for one, 30 for four.
      EXPECT_EQ(rows, 2 + processors * (2 + kDescriptionRows));
      const auto key = [&](UINT vk) {
        d.PressKey(vk);
        uitest::PumpMessages();
        return control.GetFirstRow();
      };
      if (rows <= visible) {
        EXPECT_EQ(control.GetStyle() & WS_VSCROLL, 0u) << "no scroll bar";
        EXPECT_EQ(key(VK_DOWN), 0);
        EXPECT_EQ(key(VK_UP), 0);
        EXPECT_EQ(key(VK_NEXT), 0);
        d.Click(IDOK);
        // Leaves just this callback; the loop goes on with four processors.
        return;
      }
      EXPECT_NE(control.GetStyle() & WS_VSCROLL, 0u);
      // The largest first row that still fills the window: with 30 rows and 12 visible it is 18.
      const int last = rows - visible;
      EXPECT_EQ(key(VK_DOWN), 1);
      EXPECT_EQ(key(VK_UP), 0);
      EXPECT_EQ(key(VK_UP), 0);
      EXPECT_EQ(key(VK_END), last);
      EXPECT_EQ(key(VK_HOME), 0);
      int pageDown = 0;
      // Far more presses than needed, so the result also shows that paging stops at the last
      // position instead of running past it.
      for (int i = 0; i < rows; ++i) pageDown = key(VK_NEXT);
      EXPECT_EQ(pageDown, last);
      // A page back is one window of rows, stopped at 0 when fewer rows than that lie above.
      EXPECT_EQ(key(VK_PRIOR), std::max(last - visible, 0));
      EXPECT_EQ(key(VK_HOME), 0);
      // The scroll bar's thumb at its end.
      control.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, control.GetScrollLimit(SB_VERT)));
      uitest::PumpMessages();
      EXPECT_EQ(control.GetFirstRow(), last);
      EXPECT_EQ(control.GetScrollPos(SB_VERT), last);
      // SendMessage returns after the control has handled the message, so the first row can be
      // read at once.
      control.SendMessage(WM_VSCROLL, SB_TOP);
      EXPECT_EQ(control.GetFirstRow(), 0);
      d.Click(IDOK);
    });
  }
}

TEST_F(ViewProc, Picture) {
  Make({{"Alpha", 1}, {"Beta", 0}, {"Gamma", 1}});
  CViewProcTemplateDialog dialog("Nacht", m_adapter);
  Run(dialog, IDD_VIEW_PROCTEMPLATE, [&](uitest::DialogDriver& d) {
    CViewProcTemplateControl& control = dialog.GetControl();
    // A fixed size keeps the picture independent of the dialog's layout. The 23 rows need 322
    // pixels, so the sheet does not fit into 300.
    control.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    control.Invalidate();
    // The repaint must have happened before the window is grabbed.
    uitest::PumpMessages();
    const std::string reference = testsupport::SourcePath("workbench/tests/pictures/viewproctemplate.png");
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(control.m_hWnd), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDOK);
  });
}

}  // namespace
