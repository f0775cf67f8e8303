/*
 * Checks how controls get their colours: a control asks its parent, the handler sets the text
 * colour and returns a brush, and the answer ends up in the palette of the Qt widget behind the
 * control. The host records each question in a global list and answers for ids from 100 up. It
 * hands lower ids to the default handling, through which a control can answer for itself. The
 * tests create the controls and pump messages, then compare the palette with the colours given. A
 * dialog is checked in the same way for its own background.
 */
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

struct Asked {
  int id;
  UINT kind;
};
std::vector<Asked> g_asked;

const COLORREF kInk = RGB(200, 10, 20), kPaper = RGB(10, 120, 30);

// Colours the children with ids from 100 up; the others keep the defaults.
class ColorHost : public CWnd {
 public:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    g_asked.push_back({pWnd ? pWnd->GetDlgCtrlID() : -1, nCtlColor});
    // The default handling offers the question to the child first, so statics with a reflected
    // handler depend on this call. A child without one keeps the toolkit's colours.
    if (!pWnd || pWnd->GetDlgCtrlID() < 100) return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetTextColor(kInk);
    pDC->SetBkMode(TRANSPARENT);
    return m_paper;
  }
  // The host keeps the brush for its whole life, because the handle it returns is used after the
  // handler is done.
  CBrush m_paper{kPaper};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColorHost, CWnd)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// A static that chooses its own colours; the parent's handler passes the question on to it.
class SelfColoredStatic : public CStatic {
 public:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
    kind = nCtlColor;
    pDC->SetTextColor(RGB(1, 2, 3));
    return m_brush;
  }
  // Starts at a value that is no CTLCOLOR kind, so a match in the test proves that the handler
  // ran.
  UINT kind = 99;
  CBrush m_brush{RGB(250, 250, 0)};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfColoredStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

class ControlColorTest : public UiTest {
 protected:
  void SetUp() override {
    g_asked.clear();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
  }
  // Gives the kind of the first question recorded for this id, or 0xFFFF if the control did not
  // ask.
  UINT KindAskedFor(int id) {
    for (const Asked& a : g_asked) {
      if (a.id == id) return a.kind;
    }
    return 0xFFFF;
  }
  ColorHost host;
};

TEST_F(ControlColorTest, EachControlAsksWithItsKindAndGetsTheParentsColours) {
  struct Case {
    LPCSTR className;
    DWORD style;
    UINT kind;
  } cases[] = {
      {"STATIC", SS_LEFT, CTLCOLOR_STATIC},
      {"EDIT", ES_LEFT, CTLCOLOR_EDIT},
      {"EDIT", ES_READONLY, CTLCOLOR_STATIC},
      {"LISTBOX", 0, CTLCOLOR_LISTBOX},
      {"BUTTON", BS_PUSHBUTTON, CTLCOLOR_BTN},
      {"BUTTON", BS_AUTOCHECKBOX, CTLCOLOR_STATIC},
      {"BUTTON", BS_GROUPBOX, CTLCOLOR_STATIC},
  };
  std::vector<std::unique_ptr<CWnd>> controls;
  int id = 100;
  for (const Case& c : cases) {
    controls.push_back(std::make_unique<CWnd>());
    // The ids start at 100 so that the host colours all of them. Each control is 20 high and one
    // pixel lower than the last, so they overlap; only the questions and palettes matter here.
    ASSERT_TRUE(controls.back()->Create(c.className, "x", WS_CHILD | WS_VISIBLE | c.style, CRect(0, id - 100, 80, id - 80),
                                        &host, static_cast<UINT>(id)));
    ++id;
  }
  uitest::PumpMessages();
  id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.style));
    EXPECT_EQ(KindAskedFor(id), c.kind);
    const QPalette palette = platform::ui::WidgetOf(host.GetDlgItem(id)->m_hWnd)->palette();
    EXPECT_EQ(palette.color(QPalette::WindowText), ToQColor(kInk));
    EXPECT_EQ(palette.color(QPalette::Text), ToQColor(kInk));
    EXPECT_EQ(palette.color(QPalette::Window), ToQColor(kPaper));
    EXPECT_EQ(palette.color(QPalette::Base), ToQColor(kPaper));  // transparent text background: the brush shows
    ++id;
  }
}

TEST_F(ControlColorTest, NullBrushKeepsTheToolkitsColours) {
  CStatic plain;
  // Id 5 is below 100, so the host asks the default handling, and a plain static has no answer of
  // its own.
  ASSERT_TRUE(plain.Create("plain", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &host, 5));
  uitest::PumpMessages();
  EXPECT_EQ(KindAskedFor(5), static_cast<UINT>(CTLCOLOR_STATIC));
  QWidget* widget = platform::ui::WidgetOf(plain.m_hWnd);
  EXPECT_NE(widget->palette().color(QPalette::WindowText), ToQColor(kInk));
  EXPECT_FALSE(widget->autoFillBackground());
}

// A see-through static: its own text colour with the hollow brush.
class HollowStatic : public CStatic {
 public:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT) {
    pDC->SetTextColor(RGB(0, 82, 155));
    pDC->SetBkMode(TRANSPARENT);
    // The hollow brush paints nothing. It is a stock object, so the control neither creates nor
    // deletes it.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HollowStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(ControlColorTest, HollowBrushTakesTheTextColourAndPaintsNoBackground) {
  HollowStatic hollow;
  ASSERT_TRUE(hollow.Create("hollow", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &host, 7));
  // Taken before the messages are pumped, to show afterwards that the hollow brush left the
  // background colour alone.
  const QColor window = platform::ui::WidgetOf(hollow.m_hWnd)->palette().color(QPalette::Window);
  uitest::PumpMessages();
  QWidget* widget = platform::ui::WidgetOf(hollow.m_hWnd);
  EXPECT_EQ(widget->palette().color(QPalette::WindowText), ToQColor(RGB(0, 82, 155)));
  EXPECT_EQ(widget->palette().color(QPalette::Window), window);
  EXPECT_FALSE(widget->autoFillBackground());
}

TEST_F(ControlColorTest, ReflectedColoursOfTheControlWinOverTheDefault) {
  SelfColoredStatic self;
  // Id 6 takes the default path through the host, so the colours found can only be the static's
  // own.
  ASSERT_TRUE(self.Create("self", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &host, 6));
  uitest::PumpMessages();
  EXPECT_EQ(self.kind, static_cast<UINT>(CTLCOLOR_STATIC));
  const QPalette palette = platform::ui::WidgetOf(self.m_hWnd)->palette();
  EXPECT_EQ(palette.color(QPalette::WindowText), ToQColor(RGB(1, 2, 3)));
  EXPECT_EQ(palette.color(QPalette::Window), ToQColor(RGB(250, 250, 0)));
}

}  // namespace

#include "platform/ui/dialog.h"
#include "resources/sample.h"

namespace {

// A dialog colours its own background and its buttons' through the same handler.
class ColoredDialog : public CDialog {
 public:
  ColoredDialog() : CDialog(IDD_SMALL) {}
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    kinds.push_back(nCtlColor);
    // Only the question for the dialog's background gets the brush; the controls' questions are
    // recorded and then handled by default.
    return nCtlColor == CTLCOLOR_DLG ? static_cast<HBRUSH>(m_back) : CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  std::vector<UINT> kinds;
  CBrush m_back{RGB(30, 60, 90)};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColoredDialog, CDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(ControlColorTest, DialogAsksItselfForItsBackground) {
  ColoredDialog dialog;
  QColor background;
  uitest::OnDialog(IDD_SMALL, [&](uitest::DialogDriver& d) {
    // Pumped inside the script, while the window exists. The colour is copied out, because the
    // widget is not to be used after the dialog has ended.
    uitest::PumpMessages();
    background = platform::ui::WidgetOf(d.Handle())->palette().color(QPalette::Window);
    d.End(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(background, ToQColor(RGB(30, 60, 90)));
  EXPECT_NE(std::find(dialog.kinds.begin(), dialog.kinds.end(), static_cast<UINT>(CTLCOLOR_DLG)), dialog.kinds.end());
  // Looks only for presence, as a kind may be asked for more than once and in any order. IDD_SMALL
  // needs a push button for this to hold.
  EXPECT_NE(std::find(dialog.kinds.begin(), dialog.kinds.end(), static_cast<UINT>(CTLCOLOR_BTN)), dialog.kinds.end());
}

}  // namespace
