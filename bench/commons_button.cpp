// The owner-drawn button's shaded face: one 200 x 50 button drawn on a memory context, and a full repaint
// of the on-screen keyboard's 58 such keys through the windows' own painting.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "commons/dialogbutton.h"
#include "platform/ui/testdriver.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 50;
constexpr int kKeys = 58;

// Counts the draw requests that arrive and leaves the painting to CDialogButton, so
// BM_KeyboardRepaint can tell whether its loop really painted.
class CountingButton : public CDialogButton {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++draws;
    CDialogButton::DrawItem(item);
  }
  int draws = 0;
};

struct Keyboard {
  Keyboard() {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "keyboard", WS_POPUP | WS_VISIBLE, CRect(0, 0, 8 * kWidth, 8 * kHeight), nullptr, 0);
    for (int i = 0; i < kKeys; ++i) {
      auto key = std::make_unique<CountingButton>();
      // Eight keys to a row: the last, i = 57, lands in column 1 of row 7, inside the host's 8 by
      // 8 grid.
      const int x = (i % 8) * kWidth, y = (i / 8) * kHeight;
      key->Create("A", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(x, y, x + kWidth, y + kHeight), &host,
                  static_cast<UINT>(100 + i));
      key->SetKvtButtonStyle(KVT_BTN_SHADED);
      key->SetKvtBackgroundColor(RGB(0, 90, 200));
      key->SetKvtTextColor(RGB(255, 255, 255));
      keys.push_back(std::move(key));
    }
    // Works off the messages left by creating the windows before a benchmark starts timing.
    uitest::PumpMessages();
  }
  ~Keyboard() {
    // The keys go first, while their parent window still exists.
    keys.clear();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  CWnd host;
  std::vector<std::unique_ptr<CountingButton>> keys;
};

void BM_ShadedButtonDraw(benchmark::State& state) {
  Keyboard keyboard;
  CDialogButton& button = *keyboard.keys[0];
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap surface;
  surface.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&surface);
  dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(137, 199, 255));
  // Fields not set below stay zero, so itemState says neither selected, focused nor disabled.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = button.m_hWnd;
  item.hDC = dc.GetSafeHdc();
  item.rcItem = RECT{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    button.DrawItem(&item);
    benchmark::DoNotOptimize(dc.GetPixel(kWidth / 2, 3));
  }
  // surface is destroyed before dc, and a bitmap cannot be deleted while selected into a context,
  // so the old one goes back first.
  dc.SelectObject(old);
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyboardRepaint(benchmark::State& state) {
  Keyboard keyboard;
  int before = 0;
  for (const auto& key : keyboard.keys) before += key->draws;
  for (auto _ : state) {
    // Only marks the key as needing paint, without erasing; the drawing happens while the messages
    // are pumped.
    for (const auto& key : keyboard.keys) key->Invalidate(FALSE);
    uitest::PumpMessages();
  }
  // Starting below zero takes off the draws made before the loop: with 58 earlier and 232 in total
  // after three iterations, 174 remain, which is 3 * 58.
  int draws = -before;
  for (const auto& key : keyboard.keys) draws += key->draws;
  // Every key drew once per repaint.
  if (draws != static_cast<int>(state.iterations()) * kKeys) state.SkipWithError("not every key was drawn");
  state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(BM_ShadedButtonDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyboardRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
