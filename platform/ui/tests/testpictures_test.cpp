#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/recordingbackend.h"
#include "platform/ui/windowdc.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

namespace {

using platform::ui::DrawRecord;

// A plain window that paints a white background, a line and a text.
class Painter : public CWnd {
 public:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBrush white;
    white.CreateSolidBrush(RGB(255, 255, 255));
    dc.FillRect(&client, &white);
    dc.MoveTo(5, 30);
    dc.LineTo(60, 30);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(8, 4, "Epoche", 6);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Painter, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class DrawingRecorderTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.CreateEx(0, nullptr, "painter", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 40), nullptr, 0));
    uitest::PumpMessages();
  }
  void TearDown() override {
    window.DestroyWindow();
    UiTest::TearDown();
  }
  Painter window;
};

TEST_F(DrawingRecorderTest, ListsThePaintAndClientContextsInDeviceCoordinates) {
  std::vector<DrawRecord> records;
  {
    uitest::DrawingRecorder recorder(window.m_hWnd);
    window.Invalidate(FALSE);
    window.UpdateWindow();
    ASSERT_EQ(recorder.Records().size(), 3u);
    const DrawRecord& fill = recorder.Records()[0];
    EXPECT_EQ(fill.kind, DrawRecord::Kind::FillRect);
    EXPECT_EQ(CRect(fill.rect), CRect(0, 0, 80, 40));
    EXPECT_EQ(fill.brush.color, RGB(255, 255, 255));
    const DrawRecord& line = recorder.Records()[1];
    EXPECT_EQ(line.op, "LineTo");
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_EQ(line.points[0].x, 5);
    EXPECT_EQ(line.points[1].x, 60);
    const DrawRecord& text = recorder.Records()[2];
    EXPECT_EQ(text.kind, DrawRecord::Kind::Text);
    EXPECT_EQ(text.text, "Epoche");
    EXPECT_EQ(text.points[0].x, 8);

    // Outside painting, in a mapping of the context's own: still device pixels.
    recorder.Clear();
    {
      CClientDC dc(&window);
      dc.SetViewportOrg(10, 20);
      dc.SetROP2(R2_XORPEN);
      dc.MoveTo(0, 0);
      dc.LineTo(4, 0);
    }
    ASSERT_EQ(recorder.Records().size(), 1u);
    EXPECT_EQ(recorder.Records()[0].points[0].x, 10);
    EXPECT_EQ(recorder.Records()[0].points[0].y, 20);
    EXPECT_EQ(recorder.Records()[0].state.rop2, R2_XORPEN);
    records = recorder.Records();
  }
  // The window was drawn as before: the line is on its image.
  const uitest::WindowPicture picture = uitest::GrabWindow(window.m_hWnd);
  EXPECT_EQ(picture.At(30, 30), RGB(0, 0, 0));
  EXPECT_EQ(picture.At(30, 31), RGB(255, 255, 255));

  EXPECT_EQ(records.size(), 1u);
  // After the recorder's end the window's contexts draw without listing.
  CClientDC after(&window);
  EXPECT_EQ(dynamic_cast<platform::ui::RecordingTee*>(after.GetBackend()), nullptr);
  EXPECT_NE(after.GetBackend(), nullptr);
}

// A page kept in a memory bitmap: listed in the context's device coordinates while the recorder lives, drawn
// on the bitmap all the same, and after the recorder drawn without listing.
TEST_F(DrawingRecorderTest, ListsAMemoryContextAndStillDrawsItsBitmap) {
  CClientDC screen(&window);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 20, 10));
  memory.SelectObject(&bitmap);
  memory.PatBlt(0, 0, 20, 10, WHITENESS);
  {
    uitest::DrawingRecorder recorder(&memory);
    memory.SetMapMode(MM_ANISOTROPIC);
    memory.SetWindowExt(200, 10);
    memory.SetViewportExt(20, 10);
    const POINT points[] = {{0, 5}, {100, 5}, {190, 5}};
    memory.Polyline(points, 3);
    ASSERT_EQ(recorder.Records().size(), 1u);
    const DrawRecord& line = recorder.Records()[0];
    EXPECT_EQ(line.op, "Polyline");
    ASSERT_EQ(line.points.size(), 3u);
    EXPECT_EQ(line.points[1].x, 10);
    EXPECT_EQ(line.points[2].x, 19);
    memory.SetMapMode(MM_TEXT);
  }
  EXPECT_EQ(memory.GetPixel(10, 5), RGB(0, 0, 0));
  EXPECT_EQ(memory.GetPixel(10, 6), RGB(255, 255, 255));
  EXPECT_EQ(dynamic_cast<platform::ui::RecordingTee*>(memory.GetBackend()), nullptr);
  memory.MoveTo(0, 0);
  memory.LineTo(5, 0);
  EXPECT_EQ(memory.GetPixel(2, 0), RGB(0, 0, 0));
}

TEST_F(DrawingRecorderTest, ComparePictureFindsAOnePixelDifference) {
  testsupport::TempFolder folder("pictures");
  const std::string reference = folder / "painter.png";
  {
    testsupport::ScopedVariable update("QM_UPDATE_PICTURES", "1");
    EXPECT_TRUE(uitest::ComparePicture(uitest::GrabWindow(window.m_hWnd), reference).equal);
  }
  EXPECT_TRUE(uitest::ComparePicture(uitest::GrabWindow(window.m_hWnd), reference).equal);
  {
    CClientDC dc(&window);
    dc.SetPixel(71, 12, RGB(1, 2, 3));
  }
  const uitest::PictureComparison differs = uitest::ComparePicture(uitest::GrabWindow(window.m_hWnd), reference);
  EXPECT_FALSE(differs.equal);
  EXPECT_EQ(differs.firstDifference.x, 71);
  EXPECT_EQ(differs.firstDifference.y, 12);
  EXPECT_EQ(differs.actual, RGB(1, 2, 3));
  EXPECT_EQ(differs.expected, RGB(255, 255, 255));
  EXPECT_NE(differs.message.find("(71, 12)"), std::string::npos) << differs.message;
  EXPECT_NE(differs.message.find("painter.actual.png"), std::string::npos) << differs.message;

  const uitest::PictureComparison missing = uitest::ComparePicture(uitest::GrabWindow(window.m_hWnd), folder / "none.png");
  EXPECT_FALSE(missing.equal);
  EXPECT_EQ(missing.firstDifference.x, -1);
  // The pictures that differ are written to the current folder, which is not the case's own: it takes
  // them away again once it has seen them there.
  for (const char* written : {"painter.actual.png", "none.actual.png"}) {
    EXPECT_TRUE(std::filesystem::remove(written)) << written;
  }
}

}  // namespace
