// The video window's picture: stretched over the window, or letter-boxed as the renderer's aspect ratio
// control asks.
#include "mediafixture.h"
#include "platform/media/internal/videooutput.h"

namespace {

class VideoOutputTest : public mediatest::MediaTest {};

// Both cases go through one pane, first letter-boxed and then stretched, so the second also shows
// that a new frame replaces the old bars.
TEST_F(VideoOutputTest, LetterBoxKeepsTheProportionsBetweenBlackBars) {
  window.ShowWindow(SW_SHOW);
  platform::media::VideoOutput output;
  ASSERT_EQ(S_OK, output.SetOwner(reinterpret_cast<OAHWND>(window.m_hWnd)));
  ASSERT_EQ(S_OK, output.SetPosition(0, 0, 200, 50));
  // A white 40 x 30 picture in a 200 x 50 window: letter-boxed it is 66 wide, from x 67.
  std::vector<BYTE> white(40 * 30 * 4, 0xFF);
  const platform::media::VideoFrame frame{40, 30, 40 * 4, white.data(), 0};
  // Both ends are inclusive. The full height of 50 gives a width of 50 * 40 / 30 = 66, rounded
  // down, and (200 - 66) / 2 = 67 as the left edge, so the last white column is 67 + 66 - 1 = 132.
  const struct {
    bool letterBox;
    int firstWhite;
    int lastWhite;
  } cases[] = {{true, 67, 132}, {false, 0, 199}};
  const HWND pane = reinterpret_cast<HWND>(output.Window());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letterBox);
    output.Frame(frame, c.letterBox);
    uitest::WindowPicture picture;
    // Frame only posts a message, so the loop must pump before the pane paints. The test of pixel
    // (0, 25) keeps the second case from accepting the letter-boxed picture still on the screen.
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
          picture = uitest::GrabWindow(pane);
          return picture.width == 200 && picture.height == 50 && picture.At(100, 25) == RGB(255, 255, 255) &&
                 (picture.At(0, 25) == RGB(0, 0, 0)) == c.letterBox;
        },
        5'000))
        << picture.width << "x" << picture.height << " "
        << (picture.pixels.empty() ? 0xDEAD : picture.At(std::min(100, picture.width - 1), std::min(25, picture.height - 1)));
    // The bars stand only at the sides, so the top, middle and bottom rows must look the same.
    for (int y : {0, 25, 49}) {
      for (int x = 0; x < 200; ++x) {
        const bool inside = x >= c.firstWhite && x <= c.lastWhite;
        ASSERT_EQ(inside ? RGB(255, 255, 255) : RGB(0, 0, 0), picture.At(x, y)) << x << ", " << y;
      }
    }
  }
}

TEST_F(VideoOutputTest, RendererOffersLetterBoxAndNoneOnly) {
  CComPtr<IBaseFilter> renderer = Create(CLSID_VideoRenderer);
  CComPtr<IVMRAspectRatioControl> aspect;
  ASSERT_EQ(S_OK, renderer.QueryInterface(&aspect));
  // Starts as neither mode, so the check below fails if the call leaves it unwritten.
  DWORD mode = 7;
  ASSERT_EQ(S_OK, aspect->GetAspectRatioMode(&mode));
  EXPECT_EQ(DWORD(VMR_ARMODE_NONE), mode);
  ASSERT_EQ(S_OK, aspect->SetAspectRatioMode(VMR_ARMODE_LETTER_BOX));
  ASSERT_EQ(S_OK, aspect->GetAspectRatioMode(&mode));
  EXPECT_EQ(DWORD(VMR_ARMODE_LETTER_BOX), mode);
  EXPECT_EQ(E_INVALIDARG, aspect->SetAspectRatioMode(2));
  CComPtr<IVMRAspectRatioControl> notOnAudio;  // another filter has none
  EXPECT_EQ(E_NOINTERFACE, Create(CLSID_AviSplitter).QueryInterface(&notOnAudio));
}

}  // namespace
