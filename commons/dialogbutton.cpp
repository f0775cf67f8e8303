/*
 * Paints a push button into an off-screen bitmap and copies it to the screen. DrawItem drives each
 * draw: it captures the background into m_saved when a capture is due or the size changed, copies
 * that to m_work, lets the shaded or tab look paint over the copy, adds the content and blits.
 * Erasing a see-through button sets m_captureNeeded, which ties the erase handler to the next
 * draw. The pixel buffers have row 0 at the bottom, while the GDI drawing calls count y from the
 * top. The tooltip window is made during the first draw and asks for its text by notification.
 */
#include "commons/dialogbutton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "bedrock/assertion.h"
#include "commons/shading.h"
#include "platform/base/encoding.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

IMPLEMENT_DYNAMIC(CDialogButton, CButton)

BEGIN_MESSAGE_MAP(CDialogButton, CButton)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// The radius of the shaded face's corners and the width of its shaded band, in pixels.
constexpr int kRadius = 12;
// Serves both as the mask that drops a pixel's unused fourth byte and as the value compared with.
constexpr uint32_t kWhite = 0xFFFFFFu;

// A colour as a pixel of the 32-bit buffers (blue in the low byte).
uint32_t PixelOf(COLORREF colour) {
  // COLORREF keeps red in the low byte, so red and blue change places: RGB(1, 2, 3), stored as
  // 0x030201, becomes 0x010203.
  return (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
}

COLORREF Darker(COLORREF colour, int by) {
  return RGB(std::max(GetRValue(colour) - by, 0), std::max(GetGValue(colour) - by, 0),
             std::max(GetBValue(colour) - by, 0));
}

// One channel of a shaded pixel: C the background colour's channel, p the pixel's present one.
int ShadeChannel(int C, int p, float D, bool blended, bool lit, bool disabled, int step) {
  // With C = 200, p = 100 and D = 0.5, a blended pixel gives (100 + 200 * 0.25) / 2 = 75.
  // Unblended and lit with step 40, D applies twice: 200, 100, 50, then 90. D can exceed 1, hence
  // the upper limit; it is never negative here, so no lower one is needed.
  int c;
  if (blended) {
    const float d = D * D;
    c = static_cast<int>((static_cast<float>(p) + static_cast<float>(C) * d) / 2.0f);
  } else {
    c = static_cast<int>(static_cast<float>(C) * D);
    if (lit) c = static_cast<int>(static_cast<float>(c) * D);
  }
  if (lit) c += step;
  if (disabled) c += 10;
  return std::min(c, 255);
}

}  // namespace

// No window exists yet, so nothing here may need one; the tooltip control waits for the first
// draw. A null text becomes the empty string.
CDialogButton::CDialogButton(DWORD style, const char* text)
    : m_tooltipText(text ? text : ""), m_style(style), m_back(GetSysColor(COLOR_BTNFACE)) {
  m_backBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  m_hollow.CreateStockObject(NULL_BRUSH);
}

CDialogButton::~CDialogButton() = default;

void CDialogButton::SetKvtDefaultBkgColor() { m_back = GetSysColor(COLOR_BTNFACE); }

void CDialogButton::SetTooltipOn(int on) {
  if (on) {
    m_style |= KVT_BTN_TOOLTIP;
  } else {
    m_style &= ~static_cast<DWORD>(KVT_BTN_TOOLTIP);
  }
}

void CDialogButton::SetPushState(int state) {
  if (state == m_pushState) return;
  m_pushState = state;
  // The state may be set before the window exists; the first draw then picks it up.
  if (m_hWnd) Invalidate(TRUE);
}

// CtlColor and both erase steps must agree on this answer. KVT_BTN_SHADED alone does not count, so
// such a button erases normally and is captured again only when its size changes.
bool CDialogButton::IsSeeThrough() const {
  return (GetExStyle() & WS_EX_TRANSPARENT) || (GetStyle() & BS_BITMAP) || (m_style & (KVT_BTN_BLENDED | KVT_BTN_TAB));
}

int CDialogButton::OnToolTipText(UINT, NMHDR* header, LRESULT*) {
  POINT cursor{0, 0};
  const BOOL known = ::GetCursorPos(&cursor);
  KVT_ASSERT(known, "DialogButton");
  ScreenToClient(&cursor);
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(cursor) || !header) return 0;
  // The record points into the text's own buffer, which lives as long as the button.
  reinterpret_cast<TOOLTIPTEXT*>(header)->lpszText = m_tooltipText.GetBuffer(256);
  return 1;
}

BOOL CDialogButton::AnswerToolTip(std::initializer_list<CDialogButton*> buttons, UINT id, NMHDR* header,
                                  LRESULT* result) {
  // The buttons answer in the narrow record; a wide request gets a copy of that answer.
  TOOLTIPTEXTA narrow{};
  narrow.hdr = *header;
  // A narrow request is answered directly in the caller's record; for a wide one the buttons fill
  // the local record, whose lpszText stays null when none of them answers.
  TOOLTIPTEXTA& asked = header->code == TTN_NEEDTEXTA ? *reinterpret_cast<TOOLTIPTEXTA*>(header) : narrow;
  for (CDialogButton* button : buttons) {
    if (button->m_hWnd && button->OnToolTipText(id, &asked.hdr, result)) break;
  }
  if (header->code == TTN_NEEDTEXTW && narrow.lpszText) {
    auto* wide = reinterpret_cast<TOOLTIPTEXTW*>(header);
    const std::u16string text = platform::Cp1252ToUtf16(std::string_view(narrow.lpszText));
    // One unit is kept for the terminator, so a buffer of 80 units takes at most 79 of the text.
    const size_t n = std::min(text.size(), std::size(wide->szText) - 1);
    text.copy(wide->szText, n);
    wide->szText[n] = u'\0';
    // The record must point at its own buffer, because the converted string is destroyed on
    // return.
    wide->lpszText = wide->szText;
  }
  *result = 0;
  return TRUE;
}

BOOL CDialogButton::PreTranslateMessage(MSG* msg) {
  // Return is turned into a press and release on the button. Returning TRUE consumes the key, so
  // it is not dispatched a second time, for instance as the dialog's default button.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    SendMessage(WM_LBUTTONDOWN, 0, 0);
    SendMessage(WM_LBUTTONUP, 0, 0);
    return TRUE;
  }
  // The tooltip control times its pop-up from these relayed moves; until the first draw has made
  // it there is nothing to relay to.
  if (m_tooltip.m_hWnd && msg->message == WM_MOUSEMOVE && msg->hwnd == m_hWnd) m_tooltip.RelayEvent(msg);
  return CButton::PreTranslateMessage(msg);
}

HBRUSH CDialogButton::CtlColor(CDC* dc, UINT) {
  const bool seeThrough = IsSeeThrough();
  if (seeThrough) {
    dc->SetBkMode(TRANSPARENT);
  } else {
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(m_back);
  }
  dc->SetTextColor(m_textColour);
  // The system paints with the brush after this returns, so it has to be a member and not a local;
  // the button keeps ownership.
  return static_cast<HBRUSH>((seeThrough ? m_hollow : m_backBrush).GetSafeHandle());
}

void CDialogButton::PrepareErase(CDC* dc) {
  if (IsSeeThrough()) {
    dc->SetBkMode(TRANSPARENT);
    m_captureNeeded = 1;
  } else {
    dc->SetBkColor(m_back);
  }
}

BOOL CDialogButton::OnEraseBkgnd(CDC* dc) {
  PrepareErase(dc);
  // A see-through button leaves its background to what is behind it and captures that anew.
  if (IsSeeThrough()) return TRUE;
  return CButton::OnEraseBkgnd(dc);
}

void CDialogButton::SetUpToolTip() {
  EnableToolTips(TRUE);
  CClientDC dc(this);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  // LPSTR_TEXTCALLBACK makes the control request its text through TTN_NEEDTEXT each time, so a
  // changed tooltip text needs no update here.
  if (m_tooltip.Create(this, TTS_ALWAYSTIP) && m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK, nullptr, 0)) {
    // Setting a width also allows line breaks: with an average character of 6 pixels, lines wrap
    // at 210.
    m_tooltip.SetMaxTipWidth(35 * metrics.tmAveCharWidth);
    // The delays are in milliseconds: a tip appears after 50 and stays for about 33 seconds.
    m_tooltip.SetDelayTime(TTDT_AUTOPOP, 32767);
    m_tooltip.SetDelayTime(TTDT_INITIAL, 50);
    m_tooltip.SetDelayTime(TTDT_RESHOW, 50);
  }
  // Cleared even when creation failed, so it is tried once and not at every draw; users of the
  // tooltip test its window handle instead.
  m_tooltipPending = FALSE;
}

bool CDialogButton::ReadPixels(CDC& dc, CBitmap& bitmap, Pixels& into) {
  if (!into.header) into.header = std::make_unique<Header>();
  // The header is reused between captures, and a zero biBitCount is what makes the first GetDIBits
  // call only report the bitmap's format and size.
  std::memset(into.header.get(), 0, sizeof(Header));
  BITMAPINFOHEADER& h = into.header->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  if (!::GetDIBits(dc, bitmap, 0, 0, nullptr, into.Info(), DIB_RGB_COLORS)) return false;
  // 32 bits per pixel, rows bottom-up: the layout every step here relies on.
  h.biBitCount = 32;
  h.biSizeImage = 0;
  h.biCompression = BI_RGB;
  // A positive height asks for bottom-up rows.
  h.biHeight = std::abs(h.biHeight);
  into.width = h.biWidth;
  into.height = h.biHeight;
  // Pixels of 32 bits need no row padding, so pixel (x, row) is simply at row * width + x.
  into.bits.assign(static_cast<size_t>(into.width) * static_cast<size_t>(into.height), 0);
  return ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(into.height), into.bits.data(), into.Info(), DIB_RGB_COLORS) != 0;
}

void CDialogButton::Capture(CDC& item, CDC& memory, CBitmap& bitmap, const RECT& rcItem) {
  PrepareErase(&item);
  memory.BitBlt(rcItem.left, rcItem.top, rcItem.right - rcItem.left, rcItem.bottom - rcItem.top, &item, 0, 0, SRCCOPY);
  ReadPixels(memory, bitmap, m_saved);
  // This has to follow PrepareErase, which sets the flag again for a see-through button; otherwise
  // every draw would capture anew.
  m_captureNeeded = 0;
}

// Treats the border as a rounded bevel: each pixel gets a surface normal (nx, ny, h) and is lit
// from the upper left. Pixels outside the rounded corners are skipped and keep the captured
// background.
void CDialogButton::ShadeFace(CDC& memory, CBitmap& bitmap, const RECT& rcItem, bool lit, bool disabled) {
  const int W = m_saved.width, H = m_saved.height;
  const int R = GetRValue(m_back), G = GetGValue(m_back), B = GetBValue(m_back);
  // 9 / 10 in integers is 0.9 x truncated, without the rounding of a binary fraction.
  int r0 = R * 9 / 10, g0 = G * 9 / 10, b0 = B * 9 / 10;
  // Light colours get the smaller step, as 40 would push them to the limit. A channel of 240 gives
  // 216, and 256 > 200; if all three pass, the step is 15. A channel of 128 gives 115, and 155
  // fails, so the step is 40.
  const int step = (r0 + 40 > 200 && g0 + 40 > 200 && b0 + 40 > 200) ? 15 : 40;
  if (lit) {
    r0 = std::min(r0 + step, 255);
    g0 = std::min(g0 + step, 255);
    b0 = std::min(b0 + step, 255);
  }
  const bool blended = (m_style & KVT_BTN_BLENDED) != 0;
  for (int i = 0; i < H; ++i) {
    for (int j = 0; j < W; ++j) {
      const int dx = std::min(j, W - j), dy = std::min(i, H - i);
      // Signed offsets from the bevel's inner edge, negative at the left and bottom. With W = 100,
      // column 3 gives nx = -9 and column 97 gives 9.
      int nx = j > W - j ? kRadius - dx : dx - kRadius;
      int ny = i > H - i ? kRadius - dy : dy - kRadius;
      int h;
      if (dx > kRadius && dy > kRadius) {
        // The flat middle of an unblended face is filled by PatBlt below; a blended one must visit
        // each pixel to mix it with the background.
        if (!blended) continue;
        h = kRadius;
        nx = ny = 0;
      } else if (dx > kRadius) {
        nx = 0;
        h = commons::EdgeHeight(kRadius * kRadius - ny * ny);
      } else if (dy > kRadius) {
        ny = 0;
        h = commons::EdgeHeight(kRadius * kRadius - nx * nx);
      } else {
        const int r = kRadius * kRadius - nx * nx - ny * ny;
        // In a corner, offsets of -12 and -12 give 144 - 288 = -144, outside the arc; -8 and -8
        // give 16, inside it.
        h = r < 0 ? -1 : commons::EdgeHeight(r);
      }
      // A positive h also keeps L above zero for the divisions below.
      if (h <= 0) continue;
      const auto fx = static_cast<float>(nx), fy = static_cast<float>(ny), fh = static_cast<float>(h);
      const float L = std::sqrt(static_cast<float>(nx * nx + ny * ny + h * h));
      // Since ny is positive near the top, the top and left edges are brightest. On the flat
      // middle D is 0.9, the same share as the face colour computed above, so an unlit band meets
      // the middle without a seam.
      float D = (-0.3f * fx + 0.3f * fy + 0.9f * fh) / L;
      float E = (-0.3f * fx + 0.3f * fy) / L;
      if (D < 0) D = 0;
      if (E < 0) E = 0;
      D = step == 15 ? D + 0.6f * E : D + E;
      uint32_t& pixel = m_work[static_cast<size_t>(i) * static_cast<size_t>(W) + static_cast<size_t>(j)];
      const int r = ShadeChannel(R, static_cast<int>((pixel >> 16) & 0xFF), D, blended, lit, disabled, step);
      const int g = ShadeChannel(G, static_cast<int>((pixel >> 8) & 0xFF), D, blended, lit, disabled, step);
      const int b = ShadeChannel(B, static_cast<int>(pixel & 0xFF), D, blended, lit, disabled, step);
      pixel = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    }
  }
  ::SetDIBits(memory, bitmap, 0, static_cast<UINT>(H), m_work.data(), m_saved.Info(), DIB_RGB_COLORS);
  const COLORREF face = RGB(r0, g0, b0);
  CBrush brush(face);
  CBrush* oldBrush = memory.SelectObject(&brush);
  // Runs after SetDIBits, which would otherwise overwrite it with the untouched middle of m_work.
  // A button of 24 pixels or less in either direction has no middle.
  if (!blended && W > 2 * kRadius && H > 2 * kRadius) {
    memory.PatBlt(kRadius, kRadius, W - 2 * kRadius, H - 2 * kRadius, PATCOPY);
  }
  // A GDI object must not be destroyed while selected, so the old brush goes back before the local
  // one ends.
  memory.SelectObject(oldBrush);
  if (lit) {
    CPen pen(PS_ALTERNATE, 1, Darker(face, 30));
    CPen* oldPen = memory.SelectObject(&pen);
    // The fifth point repeats the first to close the outline, which marks a pushed or focused
    // button.
    const POINT outline[] = {{10, 10}, {rcItem.right - 10, 10}, {rcItem.right - 10, rcItem.bottom - 10},
                             {10, rcItem.bottom - 10}, {10, 10}};
    memory.Polyline(outline, 5);
    memory.SelectObject(oldPen);
  }
}

void CDialogButton::DrawTab(CDC& memory, CBitmap& bitmap) {
  const int W = m_saved.width, H = m_saved.height;
  const bool selected = m_state == 1;
  const COLORREF tab = selected ? m_back : Darker(m_back, 24);
  const COLORREF outline = RGB(128, 128, 128);
  const uint32_t tabPixel = PixelOf(tab), edgePixel = PixelOf(selected ? outline : tab);
  // The rounded top corners, y counted from the top edge.
  auto corner = [&](int x, int y, int d) {
    // On a tab narrower than the radius, either loop can step outside the row.
    if (x < 0 || x >= W) return;
    // Converts y from the top to a bottom-up row: with H = 30, y = 0 is row 29.
    uint32_t& pixel = m_work[static_cast<size_t>(H - 1 - y) * static_cast<size_t>(W) + static_cast<size_t>(x)];
    // Squared distances from the corner's centre: (5, 5) gives 98 and is tab, (4, 4) gives 128 and
    // is outline, (0, 0) gives 288 and stays background.
    if (d <= 104) {
      pixel = tabPixel;
    } else if (d <= 149) {
      pixel = edgePixel;
    }
  };
  for (int y = 0; y < kRadius && y < H; ++y) {
    for (int x = 0; x < kRadius; ++x) corner(x, y, (kRadius - x) * (kRadius - x) + (kRadius - y) * (kRadius - y));
    for (int x = W - kRadius; x < W; ++x) {
      corner(x, y, (x - (W - kRadius)) * (x - (W - kRadius)) + (kRadius - y) * (kRadius - y));
    }
  }
  ::SetDIBits(memory, bitmap, 0, static_cast<UINT>(H), m_work.data(), m_saved.Info(), DIB_RGB_COLORS);
  CBrush brush(tab);
  memory.FillRect(CRect(kRadius, 0, W - kRadius, H), &brush);
  // The side strips start below the corners just drawn; their lower end passes the bitmap's edge
  // and is clipped.
  memory.FillRect(CRect(0, kRadius, kRadius, kRadius + H), &brush);
  memory.FillRect(CRect(W - kRadius, kRadius, W, kRadius + H), &brush);
  CPen pen(PS_SOLID, 2, outline);
  CPen* oldPen = memory.SelectObject(&pen);
  // A selected tab has no bottom line, so it opens onto what lies below; an unselected one has
  // only that line.
  if (selected) {
    memory.MoveTo(1, 11);
    memory.LineTo(1, H);
    memory.MoveTo(W - 1, 10);
    memory.LineTo(W - 1, H);
    memory.MoveTo(12, 1);
    memory.LineTo(W - 12, 1);
  } else {
    memory.MoveTo(0, H - 1);
    memory.LineTo(W, H - 1);
  }
  memory.SelectObject(oldPen);
}

void CDialogButton::DrawBitmapContent(CDC& item, CDC& memory, const RECT& rcItem, bool disabled) {
  CBitmap loaded;
  if (!loaded.Attach(::LoadBitmap(m_module, MAKEINTRESOURCE(LOWORD(m_bitmapId))))) return;
  Pixels picture;
  if (!ReadPixels(memory, loaded, picture)) return;
  // Only the overlap is processed, which keeps the indexes into both buffers in range.
  const int w = std::min(picture.width, m_saved.width), h = std::min(picture.height, m_saved.height);
  const bool seeThrough = (GetExStyle() & WS_EX_TRANSPARENT) != 0;
  const uint32_t buttonFace = PixelOf(GetSysColor(COLOR_BTNFACE)), grey = PixelOf(GetSysColor(COLOR_GRAYTEXT));
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      uint32_t& pixel = picture.bits[static_cast<size_t>(i) * static_cast<size_t>(picture.width) + static_cast<size_t>(j)];
      if ((pixel & kWhite) == kWhite) {
        pixel = seeThrough ? m_work[static_cast<size_t>(i) * static_cast<size_t>(m_saved.width) + static_cast<size_t>(j)]
                           : buttonFace;
      } else if (disabled) {
        // A disabled picture becomes a plain grey silhouette, whatever its colours were.
        pixel = grey;
      }
    }
  }
  ::SetDIBits(memory, loaded, 0, static_cast<UINT>(h), picture.bits.data(), picture.Info(), DIB_RGB_COLORS);
  CDC source;
  source.CreateCompatibleDC(&item);
  CBitmap* old = source.SelectObject(&loaded);
  // The processed rows are the picture's lowest h, which start at picture.height - h from the top:
  // a 40-row picture on a 30-row button is copied from row 10.
  memory.BitBlt(rcItem.left, rcItem.top, rcItem.right - rcItem.left, rcItem.bottom - rcItem.top, &source, 0,
                picture.height - h, SRCCOPY);
  source.SelectObject(old);
}

void CDialogButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item) return;
  CDC* itemDc = CDC::FromHandle(item->hDC);
  const RECT rcItem = item->rcItem;
  // The right and bottom edges, not the extents, size the bitmap, so rcItem's coordinates hold in
  // it too.
  const int W = rcItem.right, H = rcItem.bottom;
  if (!itemDc || W <= 0 || H <= 0) return;
  // 1. The off-screen picture.
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(itemDc, W, H);
  CDC memory;
  memory.CreateCompatibleDC(itemDc);
  CBitmap* oldBitmap = memory.SelectObject(&bitmap);
  // 2. What is behind the button, captured again whenever its size changed.
  if (m_captureNeeded || m_saved.width != W || m_saved.height != H) Capture(*itemDc, memory, bitmap, rcItem);
  // 3.
  m_work = m_saved.bits;
  // 4, 5.
  if (m_tooltipPending) SetUpToolTip();
  if ((m_style & KVT_BTN_TOOLTIP) && m_tooltip.m_hWnd) m_tooltip.Activate(TRUE);
  // 6.
  KVT_ASSERT(item->CtlType == ODT_BUTTON, "DialogButton");
  const bool pushed = m_pushState != 0;
  const bool focused = (item->itemState & ODS_FOCUS) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  const UINT frameState = DFCS_BUTTONPUSH | (m_pushState == 1 ? DFCS_PUSHED : 0);
  // 7, 8.
  if (m_style & KVT_BTN_SHADED) ShadeFace(memory, bitmap, rcItem, pushed || focused, disabled);
  if (m_style & KVT_BTN_TAB) DrawTab(memory, bitmap);
  // 9.
  const bool standardFrame = !(m_style & (KVT_BTN_SHADED | KVT_BTN_FLAT | KVT_BTN_TAB));
  if (standardFrame) {
    RECT frame = rcItem;
    // The frame goes straight to the screen, so the final copy must leave its border uncovered.
    itemDc->DrawFrameControl(&frame, DFC_BUTTON, frameState);
  }
  // 10. The content.
  const int w = rcItem.right - rcItem.left, h = rcItem.bottom - rcItem.top;
  const DWORD windowStyle = GetStyle();
  if (windowStyle & BS_BITMAP) {
    DrawBitmapContent(*itemDc, memory, rcItem, disabled);
  } else if (windowStyle & BS_ICON) {
    const HICON icon = GetIcon();
    if (!icon) {
      // Nothing of this draw but the frame reaches the screen.
      memory.SelectObject(oldBitmap);
      return;
    }
    if (m_pushState == 1) {
      memory.DrawIcon(-1, -3, icon);
    } else {
      memory.DrawIcon(-3, -4, icon);
    }
  } else {
    // The shaded and tab looks have already painted their face; filling here would erase it.
    if (!(m_style & (KVT_BTN_SHADED | KVT_BTN_TAB))) {
      CBrush back(m_back);
      memory.FillRect(CRect(2, 2, 2 + w - 4, 2 + h - 4), &back);
    }
    // A new memory DC starts with the system's default font, so the one chosen for the button is
    // borrowed for the text.
    CFont* oldFont = memory.SelectObject(itemDc->GetCurrentFont());
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(disabled ? GetSysColor(COLOR_GRAYTEXT) : m_textColour);
    CString text;
    GetWindowText(text);
    RECT place = rcItem;
    memory.DrawText(text, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    memory.SelectObject(oldFont);
  }
  // 11. To the screen, shifted 3 right and 2 down while pressed.
  const bool shifted = (pushed || (item->itemAction & ODA_SELECT)) && !disabled;
  const int l = rcItem.left, t = rcItem.top;
  if (standardFrame) {
    if (shifted) {
      // Copying from (0, 0) to an offset of (3, 2) makes the shift; with w = 100 it covers columns
      // 3 to 96 and spares the frame.
      itemDc->BitBlt(l + 3, t + 2, w - 6, h - 4, &memory, 0, 0, SRCCOPY);
    } else {
      // Equal source and target offsets leave the picture unshifted.
      itemDc->BitBlt(l + 3, t + 2, w - 9, h - 6, &memory, 3, 2, SRCCOPY);
    }
  } else if (shifted && !(m_style & KVT_BTN_TAB)) {
    // Without a frame to spare, the size shrinks only by the shift, so the copy ends at the
    // button's edge.
    itemDc->BitBlt(l + 3, t + 2, w - 3, h - 2, &memory, 0, 0, SRCCOPY);
  } else {
    itemDc->BitBlt(l, t, w, h, &memory, 0, 0, SRCCOPY);
  }
  // 12.
  memory.SelectObject(oldBitmap);
}
