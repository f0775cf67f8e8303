/*
 * Checks that static controls and buttons keep the icon or bitmap they are given, hand it back and
 * paint it. The tests set and query pictures through messages and methods, then grab the top-level
 * window and read single pixels, so parent and child are seen as painted together. The pictures
 * come from the test module's resources or from a small bitmap made in place.
 */
#include <QPoint>
#include <QWidget>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/internal/windowinternal.h"
#include "resources/pictures.h"
#include "uifixture.h"

namespace {

class PictureControlTest : public UiTest {};

// The colour the window shows at a point of one of its children.
COLORREF ShownAt(HWND window, HWND child, int x, int y) {
  // The grab covers the whole window, so the child's point is first mapped to the window's
  // coordinates.
  const uitest::WindowPicture picture = uitest::GrabWindow(window);
  const QPoint at = platform::ui::WidgetOf(child)->mapTo(platform::ui::WidgetOf(window), QPoint(x, y));
  return picture.At(at.x(), at.y());
}

TEST_F(PictureControlTest, DialogStaticsShowTheIconAndBitmapTheirTemplateNames) {
  // The resource handle is shared state: it is set so that the dialog's template is found in this
  // module, and put back at the end for later tests.
  const HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(QmThisModule());
  CDialog dialog(IDD_PICTURES);
  bool seen = false;
  // Registered before DoModal, which returns only once the callback has ended the dialog.
  uitest::OnDialog(IDD_PICTURES, [&](uitest::DialogDriver& d) {
    seen = true;
    const HWND icon = ::GetDlgItem(d.Handle(), IDC_PICTURE_ICON);
    const HICON shown = reinterpret_cast<HICON>(::SendMessage(icon, STM_GETICON, 0, 0));
    EXPECT_EQ(shown, LoadIcon(QmThisModule(), MAKEINTRESOURCE(IDI_TWOSIZES)));
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(icon, STM_GETIMAGE, IMAGE_ICON, 0)), shown);
    // The 32 x 32 image: red, with its transparent corner showing the dialog.
    EXPECT_EQ(ShownAt(d.Handle(), icon, 20, 20), RGB(255, 0, 0));
    const COLORREF dialogColour = uitest::GrabWindow(d.Handle()).At(1, 1);
    EXPECT_EQ(ShownAt(d.Handle(), icon, 2, 2), dialogColour);

    const HWND bitmap = ::GetDlgItem(d.Handle(), IDC_PICTURE_BITMAP);
    EXPECT_NE(::SendMessage(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // Asking for the kind of picture that the control does not hold gives nothing.
    EXPECT_EQ(::SendMessage(bitmap, STM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_EQ(ShownAt(d.Handle(), bitmap, 2, 2), RGB(255, 0, 0));   // first image: red
    EXPECT_EQ(ShownAt(d.Handle(), bitmap, 18, 2), RGB(255, 255, 255));  // second: white border
    d.End(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(seen);
  AfxSetResourceHandle(saved);
}

TEST_F(PictureControlTest, StaticsAndButtonsGiveBackThePictureTheyWereGiven) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 80), nullptr, 0));
  CStatic picture;
  ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 40, 40), &host, 5));
  CBitmap blue;
  const uint32_t pixels[4] = {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
  blue.CreateBitmap(2, 2, 1, 32, pixels);
  const auto handle = static_cast<HBITMAP>(blue.m_hObject);
  // The answer is the picture held before, and a new control has none.
  EXPECT_EQ(::SendMessage(picture.m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(handle)), 0);
  EXPECT_EQ(picture.GetBitmap(), handle);
  EXPECT_EQ(ShownAt(host.m_hWnd, picture.m_hWnd, 1, 1), RGB(0, 0, 255));
  // Taking the picture away does not destroy it: `blue` still owns the bitmap, and it is used
  // again below.
  EXPECT_EQ(picture.SetBitmap(nullptr), handle);
  EXPECT_EQ(picture.GetBitmap(), nullptr);
  // A text static takes no picture.
  CStatic text;
  ASSERT_TRUE(text.Create("Text", WS_CHILD | WS_VISIBLE, CRect(50, 0, 90, 20), &host, 6));
  text.SetBitmap(handle);
  EXPECT_EQ(text.GetBitmap(), nullptr);

  const HICON icon = LoadIcon(QmThisModule(), MAKEINTRESOURCE(IDI_TWOSIZES));
  CButton button;
  ASSERT_TRUE(button.Create("Knopf", WS_CHILD | WS_VISIBLE | BS_ICON, CRect(0, 40, 60, 80), &host, 7));
  EXPECT_EQ(button.SetIcon(icon), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(button.m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0)), icon);
  // The button draws the icon (red in its middle) in place of its text.
  EXPECT_EQ(ShownAt(host.m_hWnd, button.m_hWnd, 30, 20), RGB(255, 0, 0));
  EXPECT_EQ(button.GetBitmap(), nullptr);
  // The earlier picture comes back even though it is of the other kind, hence the cast from an
  // icon.
  EXPECT_EQ(button.SetBitmap(handle), reinterpret_cast<HBITMAP>(icon));
  EXPECT_EQ(button.GetBitmap(), handle);
  host.DestroyWindow();
}

// Gives its children a green background brush.
class PaperHost : public CWnd {
 public:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) { return m_paper; }
  // The brush is a member because the handle returned above must stay valid while the children
  // paint.
  CBrush m_paper{RGB(0, 160, 0)};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaperHost, CWnd)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(PictureControlTest, SeeThroughStaticKeepsTheParentsPixelsWhereItDrawsNothing) {
  for (const DWORD exStyle : {DWORD{0}, DWORD{WS_EX_TRANSPARENT}}) {
    SCOPED_TRACE(exStyle);
    PaperHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 80), nullptr, 0));
    CStatic icon;
    ASSERT_TRUE(icon.CreateEx(exStyle, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(10, 10, 60, 60), &host, 5));
    icon.SetIcon(LoadIcon(QmThisModule(), MAKEINTRESOURCE(IDI_TWOSIZES)));
    // The point (70, 70) lies outside the static, which ends at 60, so it shows the host's own
    // background. A transparent static must show that same colour, a plain one the green brush.
    const COLORREF behind = exStyle ? uitest::GrabWindow(host.m_hWnd).At(70, 70) : RGB(0, 160, 0);
    // If the host itself were green, the two styles could not be told apart.
    EXPECT_NE(uitest::GrabWindow(host.m_hWnd).At(70, 70), RGB(0, 160, 0));
    EXPECT_EQ(ShownAt(host.m_hWnd, icon.m_hWnd, 2, 2), behind);    // the icon's transparent corner
    EXPECT_EQ(ShownAt(host.m_hWnd, icon.m_hWnd, 45, 45), behind);  // beyond the 32 x 32 icon
    EXPECT_EQ(ShownAt(host.m_hWnd, icon.m_hWnd, 20, 20), RGB(255, 0, 0));
    host.DestroyWindow();
  }
}

}  // namespace
