// Fuzz target of the rebar's reading of band records that programs keep as 80-byte values in their
// settings and give back: any record of that size is applied to a band (or refused) without taking a
// window from it, and the bar stays within its limits.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ui/rebar.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windownumber.h"

namespace {

struct Bar {
  CWnd parent;
  CReBarCtrl rebar;
  CWnd children[2];
  Bar() {
    uitest::StartToolkit();
    if (!parent.CreateEx(0, nullptr, "parent", WS_POPUP, CRect(0, 0, 400, 200), nullptr, 0) ||
        !rebar.Create(WS_CHILD | WS_VISIBLE | RBS_BANDBORDERS, CRect(0, 0, 400, 40), &parent, 1)) {
      __builtin_trap();
    }
    for (int i = 0; i < 2; ++i) {
      if (!children[i].Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, static_cast<UINT>(10 + i))) {
        __builtin_trap();
      }
      REBARBANDINFO info{};
      info.cbSize = sizeof info;
      info.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE;
      info.hwndChild = HandleToULong(children[i].m_hWnd);
      info.cxMinChild = 50;
      info.cyMinChild = 20;
      info.cx = 80;
      if (!rebar.InsertBand(static_cast<UINT>(-1), &info)) __builtin_trap();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bar bar;
  if (size != sizeof(REBARBANDINFO) + 1) return 0;
  REBARBANDINFO info{};
  std::memcpy(&info, data + 1, sizeof info);
  const UINT band = data[0] & 1;
  // Applied, the record leaves the band's window where it was; the bar stays as high as its limits allow.
  bar.rebar.SetBandInfo(band, &info);
  REBARBANDINFO back{};
  back.cbSize = sizeof back;
  back.fMask = 0xFFF;
  if (!bar.rebar.GetBandInfo(band, &back)) __builtin_trap();
  if (ULongToHwnd(back.hwndChild) != bar.children[band].m_hWnd) __builtin_trap();
  if (bar.rebar.GetBandCount() != 2 || bar.rebar.GetBarHeight() > 2 * (32767 + 8)) __builtin_trap();
  // The next input starts from the same bands.
  REBARBANDINFO reset{};
  reset.cbSize = sizeof reset;
  reset.fMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_HEADERSIZE;
  reset.cxMinChild = 50;
  reset.cyMinChild = 20;
  reset.cx = 80;
  reset.cxHeader = 10;
  bar.rebar.SetBandInfo(band, &reset);
  return 0;
}
