// A top-level window that gets its menu bar (and with it the frame widget that holds the bar) reaches the
// screen only where and when it is shown: a window made hidden and given its menu, as a frame window is
// while it loads, appears once, at the place given before ShowWindow; a shown window given a menu stays
// where it lies. A toolkit window shown in between stands at the frame widget's first place, which an X
// server then reports back to the program after the program's own placement.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/windowplace.h"
#include "uifixture.h"

// Named apart from the other window tests compiled in the same unit.
namespace menushow {
namespace {

// The window's rectangle each time the toolkit shows a top-level window of that title.
class ShowRecorder : public QObject {
 public:
  ShowRecorder(const char* title, HWND* window) : m_title(title), m_window(window) { qApp->installEventFilter(this); }
  ~ShowRecorder() override { qApp->removeEventFilter(this); }
  std::vector<CRect> shown;

  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (e->type() == QEvent::Show && widget && widget->isWindow() && widget->windowTitle() == m_title && *m_window) {
      CRect r;
      ::GetWindowRect(*m_window, &r);
      shown.push_back(r);
    }
    return false;
  }

 private:
  QString m_title;
  HWND* m_window;
};

class MenuShowTest : public UiTest {};

TEST_F(MenuShowTest, AWindowGivenItsMenuBarIsShownOnceWhereItWasPlaced) {
  const CRect placed(100, 80, 900, 700);
  const struct {
    const char* title;
    bool visibleFirst;  // shown at its creation, before the menu comes
  } cases[] = {{"MenuShowHidden", false}, {"MenuShowVisible", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    HWND window = nullptr;
    ShowRecorder recorder(c.title, &window);
    CWnd wnd;
    // A frame window is made with the system's default place and moved to its own once it has loaded.
    const DWORD style = WS_OVERLAPPEDWINDOW | (c.visibleFirst ? WS_VISIBLE : 0);
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, c.title, style, CRect(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT),
                             nullptr, 0));
    window = wnd.m_hWnd;
    if (c.visibleFirst) ::MoveWindow(window, placed.left, placed.top, placed.Width(), placed.Height(), TRUE);
    recorder.shown.clear();
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenu(bar, MF_STRING, 100, "&Datei"));
    ASSERT_TRUE(::SetMenu(window, bar));
    uitest::PumpMessages();
    if (!c.visibleFirst) {
      EXPECT_TRUE(recorder.shown.empty()) << "shown at (" << recorder.shown[0].left << "," << recorder.shown[0].top
                                          << ") " << recorder.shown[0].Width() << "x" << recorder.shown[0].Height();
      EXPECT_FALSE(::IsWindowVisible(window));
      ::MoveWindow(window, placed.left, placed.top, placed.Width(), placed.Height(), TRUE);
      ::ShowWindow(window, SW_SHOWNORMAL);
      uitest::PumpMessages();
    }
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0], placed);
    EXPECT_TRUE(::IsWindowVisible(window));
    CRect now;
    ::GetWindowRect(window, &now);
    EXPECT_EQ(now, placed);
    wnd.DestroyWindow();
    DestroyMenu(bar);
  }
}

}  // namespace
}  // namespace menushow
