// The rebar control (bands in rows, their painting, the drag of a band by its gripper) and the frame's
// rebar on it.
#include "platform/ui/rebar.h"

#include <algorithm>
#include <vector>

#include <QWidget>

#include "platform/ui/frame.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windownumber.h"
#include "platform/ui/windowplace.h"

// Turns messages to a rebar window into changes of one list of bands, held in the window record's
// classData from the widget's creation until WM_NCDESTROY. ReBarProc edits the list and then calls
// Relayout, which computes the rectangles, moves the children and tells the parent of a new
// height; painting and hit tests use the rectangles of that last layout. CReBarCtrl only sends
// these messages. CReBar does the same through a borrowed handle, but AddBand also reaches into
// the state directly, because a band record cannot carry a title or a bitmap. The height notice
// comes back to CReBar by reflection and makes the frame lay itself out again.
IMPLEMENT_DYNAMIC(CReBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CReBar, CControlBar)

namespace platform::ui {
namespace {

// PaintReBar draws the gripper as 3 pixels starting 3 from the left, so 4 remain before the title.
const int kGripperWidth = 10;  // the gripper strip with its margins
const int kTitleGap = 4;       // between the title and the child
const int kBandPad = 2;        // above and below the child, and right of it
// Checked by RB_INSERTBANDA, which refuses a further band.
const int kMaxBands = 1024;

// One band as last set by a record or by CReBar::AddBand. The image, cyMaxChild, cyIntegral,
// cxIdeal and lParam are only kept to be given back by RB_GETBANDINFO; neither layout nor painting
// reads them.
struct Band {
  UINT style = 0;
  COLORREF fore = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
  int image = -1;
  // Not owned: deleting the band hides this window but does not destroy it, and the window may be
  // gone before the band, so its record is looked up before each use.
  HWND child = nullptr;
  UINT cxMinChild = 0, cyMinChild = 0, cyChild = 0, cyMaxChild = 0, cyIntegral = 0;
  // The width asked for, header included. The width on screen is that of rect, which can be larger
  // when the minimum or the rest of the row demands it.
  UINT cx = 0;
  UINT id = 0;
  UINT cxIdeal = 0;
  DWORD lParam = 0;
  int cxHeader = -1;  // set with RBBIM_HEADERSIZE; -1: from the gripper and the title
  CString text;
  // Only the handle is kept and nothing here deletes it, so the bitmap must live as long as the
  // band is painted.
  HBITMAP bitmap = nullptr;
  RECT rect{0, 0, 0, 0};  // the last layout's place; empty while hidden
};
// The state of one rebar window. The rows and the height are results of the last Layout, so a
// change to the bands shows in them only after a Relayout.
struct ReBarState {
  std::vector<Band> bands;
  int rows = 0;
  int height = 0;
  int dragged = -1;  // the band whose gripper the left button went down on
  POINT dragStart{0, 0};
};

// Null for a window without a record or of another class. The class name is compared first because
// classData is untyped and the cast would otherwise misread another control's state.
ReBarState* StateOfReBar(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && rec->className.CompareNoCase(REBARCLASSNAME) == 0 ? static_cast<ReBarState*>(rec->classData) : nullptr;
}

// The state is made together with the widget and freed in WM_NCDESTROY. The opaque paint attribute
// tells Qt not to clear the background first, which holds because PaintReBar fills the whole
// client area.
QWidget* CreateReBarWidget(HWND hWnd, QWidget* parent) {
  Record(hWnd)->classData = new ReBarState;
  auto* widget = new QWidget(parent);
  widget->setAttribute(Qt::WA_OpaquePaintEvent);
  widget->setMouseTracking(true);
  return widget;
}

// Measures in the same stock font that PaintReBar draws with; if the two differed, titles would be
// cut off or run into the child.
int TextWidth(HWND hWnd, const CString& text) {
  if (text.IsEmpty()) return 0;
  CClientDC dc(CWnd::FromHandle(hWnd));
  CGdiObject* old = dc.SelectStockObject(DEFAULT_GUI_FONT);
  const int width = dc.GetTextExtent(text).cx;
  if (old) dc.SelectObject(old);
  return width;
}

// RBBS_NOGRIPPER and RBBS_FIXEDSIZE win over RBBS_GRIPPERALWAYS. Hidden bands count towards the
// size, and inserting a second band can give the first one a gripper, so a change in the number of
// bands needs a new layout of them all.
bool HasGripper(const ReBarState* state, const Band& band) {
  if (band.style & (RBBS_NOGRIPPER | RBBS_FIXEDSIZE)) return false;
  return (band.style & RBBS_GRIPPERALWAYS) || state->bands.size() > 1;
}

// The distance from the band's left edge to its child. A title 40 pixels wide gives 10 + 40 + 4 =
// 54 with a gripper and 2 + 40 + 4 = 46 without; with neither gripper nor title it is 2. A width
// set by a record replaces the sum.
int HeaderWidth(HWND hWnd, const ReBarState* state, const Band& band) {
  if (band.cxHeader >= 0) return band.cxHeader;
  const int title = TextWidth(hWnd, band.text);
  return (HasGripper(state, band) ? kGripperWidth : kBandPad) + (title ? title + kTitleGap : 0);
}

// The bands in rows across the client width; every row's last band takes the rest of the row. Children
// move to their bands. Gives the bar's height.
int Layout(HWND hWnd, ReBarState* state) {
  RECT client{0, 0, 0, 0};
  ::GetClientRect(hWnd, &client);
  const int width = std::max(1, static_cast<int>(client.right));
  const bool borders = (Record(hWnd)->style & RBS_BANDBORDERS) != 0;
  // Band indices by row. The first pass assigns bands to rows and sets left and right; the second
  // needs complete rows, since a row's height depends on its highest band.
  std::vector<std::vector<size_t>> rows;
  int x = 0;
  for (size_t i = 0; i < state->bands.size(); ++i) {
    Band& band = state->bands[i];
    // Cleared before the hidden test, so that a hidden band keeps an empty rectangle, which
    // painting, hit tests and Drop take as the sign to skip it.
    band.rect = RECT{0, 0, 0, 0};
    if (band.style & RBBS_HIDDEN) continue;
    const int header = HeaderWidth(hWnd, state, band);
    const int w = std::max(static_cast<int>(band.cx), header + static_cast<int>(band.cxMinChild));
    // With a client width of 300, three bands of 120 end at 120, 240 and 360, so the third opens a
    // new row. The test x > 0 lets a band wider than the client stay on a row it has just begun
    // instead of leaving an empty row before it.
    if (rows.empty() || (band.style & RBBS_BREAK) || (x > 0 && x + w > width)) {
      rows.emplace_back();
      x = 0;
    }
    rows.back().push_back(i);
    band.rect.left = x;
    band.rect.right = x + w;
    x += w;
  }
  int y = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    int height = 0;
    for (size_t i : rows[r]) {
      const Band& band = state->bands[i];
      const int child = static_cast<int>(std::max(band.cyMinChild, band.cyChild));
      // A child 22 high makes a band of 22 + 2 * 2 = 26, or 28 with RBBS_CHILDEDGE.
      height = std::max(height, child + 2 * kBandPad + ((band.style & RBBS_CHILDEDGE) ? 2 : 0));
    }
    for (size_t i : rows[r]) {
      Band& band = state->bands[i];
      band.rect.top = y;
      band.rect.bottom = y + height;
      // Only ever widens: a lone band wider than the client keeps its own right edge.
      if (i == rows[r].back()) band.rect.right = std::max(band.rect.right, static_cast<LONG>(width));
      // The child may have been destroyed since the band was inserted, in which case the band
      // keeps its place without it.
      if (band.child && Record(band.child)) {
        const int left = band.rect.left + HeaderWidth(hWnd, state, band);
        const int top = y + kBandPad + ((band.style & RBBS_CHILDEDGE) ? 1 : 0);
        // The child keeps its own height at the top of the band, even where a higher neighbour
        // makes the row taller.
        const int cy = static_cast<int>(std::max(band.cyMinChild, band.cyChild));
        ::MoveWindow(band.child, left, top, std::max(0, static_cast<int>(band.rect.right) - left - kBandPad), cy, TRUE);
      }
    }
    // One pixel between rows is left for the line that PaintReBar draws. Two rows of 26 give 53
    // with borders and 52 without, as none is added after the last row.
    y += height + (borders && r + 1 < rows.size() ? 1 : 0);
  }
  state->rows = static_cast<int>(rows.size());
  state->height = y;
  ::InvalidateRect(hWnd, nullptr, TRUE);
  return y;
}

// Lays the bands out again; when the bar's height changed, its parent hears RBN_HEIGHTCHANGE.
void Relayout(HWND hWnd, ReBarState* state) {
  // Read before Layout, which overwrites it. The new height is already stored when the parent is
  // told, so if the parent resizes the bar in answer, the nested WM_SIZE finds the height
  // unchanged and sends no second notice, unless the new width changes the rows.
  const int before = state->height;
  if (Layout(hWnd, state) != before) {
    NMHDR hdr{hWnd, static_cast<UINT_PTR>(::GetDlgCtrlID(hWnd)), RBN_HEIGHTCHANGE};
    if (HWND parent = ::GetParent(hWnd)) ::SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  }
}

// Takes the record's fields into the band. Records given back from a program's settings hold no text,
// child or bitmap that could be used: those are taken only when the band is inserted (`inserting`).
void Apply(Band& band, const REBARBANDINFOA& info, bool inserting) {
  // Fields whose bit is not in the mask keep their value, so a record may change a single
  // property.
  const UINT mask = info.fMask;
  if (mask & RBBIM_STYLE) band.style = info.fStyle;
  if (mask & RBBIM_COLORS) {
    band.fore = info.clrFore;
    band.back = info.clrBack;
  }
  if (mask & RBBIM_IMAGE) band.image = info.iImage;
  if (inserting && (mask & RBBIM_CHILD)) band.child = ULongToHwnd(info.hwndChild);
  if (mask & RBBIM_CHILDSIZE) {
    // The caps keep the later conversions to int and the sums of widths in Layout from overflowing
    // when a stored record holds huge values.
    band.cxMinChild = std::min(info.cxMinChild, 32767u);
    band.cyMinChild = std::min(info.cyMinChild, 32767u);
    band.cyChild = std::min(info.cyChild, 32767u);
    band.cyMaxChild = info.cyMaxChild;
    band.cyIntegral = info.cyIntegral;
  }
  if (mask & RBBIM_SIZE) band.cx = std::min(info.cx, 32767u);
  if (mask & RBBIM_ID) band.id = info.wID;
  if (mask & RBBIM_IDEALSIZE) band.cxIdeal = std::min(info.cxIdeal, 32767u);
  if (mask & RBBIM_LPARAM) band.lParam = info.lParam;
  // The cap also keeps the value from turning negative, so a record cannot bring back the -1 that
  // stands for a computed header.
  if (mask & RBBIM_HEADERSIZE) band.cxHeader = static_cast<int>(std::min(info.cxHeader, 32767u));
}

// The counterpart of Apply: writes just the fields the caller's mask names. Text and background
// are answered with zeros, since the record has no room for a pointer.
void Fill(HWND hWnd, const ReBarState* state, const Band& band, REBARBANDINFOA& info) {
  const UINT mask = info.fMask;
  if (mask & RBBIM_STYLE) info.fStyle = band.style;
  if (mask & RBBIM_COLORS) {
    info.clrFore = band.fore;
    info.clrBack = band.back;
  }
  if (mask & RBBIM_TEXT) {
    info.lpText = 0;
    info.cch = 0;
  }
  if (mask & RBBIM_IMAGE) info.iImage = band.image;
  if (mask & RBBIM_CHILD) info.hwndChild = HandleToULong(band.child);
  if (mask & RBBIM_CHILDSIZE) {
    info.cxMinChild = band.cxMinChild;
    info.cyMinChild = band.cyMinChild;
    info.cyChild = band.cyChild;
    info.cyMaxChild = band.cyMaxChild;
    info.cyIntegral = band.cyIntegral;
  }
  if (mask & RBBIM_SIZE) info.cx = band.cx;
  if (mask & RBBIM_BACKGROUND) info.hbmBack = 0;
  if (mask & RBBIM_ID) info.wID = band.id;
  if (mask & RBBIM_IDEALSIZE) info.cxIdeal = band.cxIdeal;
  if (mask & RBBIM_LPARAM) info.lParam = band.lParam;
  // Gives the width in effect, not the stored -1. A caller that writes this record back with the
  // same mask therefore fixes the header at that width.
  if (mask & RBBIM_HEADERSIZE) info.cxHeader = static_cast<UINT>(HeaderWidth(hWnd, state, band));
}

// Null for a null pointer or another record size, so that callers have one test for both before
// they read the fields.
const REBARBANDINFOA* RecordOf(LPARAM lParam) {
  const auto* info = reinterpret_cast<const REBARBANDINFOA*>(lParam);
  return info && info->cbSize == sizeof(REBARBANDINFOA) ? info : nullptr;
}

void PaintReBar(HWND hWnd, const ReBarState* state) {
  CPaintDC dc(CWnd::FromHandle(hWnd));
  RECT client{0, 0, 0, 0};
  ::GetClientRect(hWnd, &client);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                 shadow = GetSysColor(COLOR_BTNSHADOW);
  // The whole client area is covered first, because WM_ERASEBKGND paints nothing and Qt does not
  // clear it either.
  dc.FillSolidRect(&client, face);
  const bool borders = (Record(hWnd)->style & RBS_BANDBORDERS) != 0;
  CGdiObject* oldFont = dc.SelectStockObject(DEFAULT_GUI_FONT);
  dc.SetBkMode(TRANSPARENT);
  for (const Band& band : state->bands) {
    if (::IsRectEmpty(&band.rect)) continue;
    CRect r(band.rect);
    if (band.back != CLR_DEFAULT) dc.FillSolidRect(&r, band.back);
    if (band.bitmap) {
      // Tiled from the rebar's corner with RBBS_FIXEDBMP, else from the band's.
      BITMAP info{};
      CBitmap* bitmap = CBitmap::FromHandle(band.bitmap);
      CDC memory;
      if (bitmap->GetBitmap(&info) && info.bmWidth > 0 && info.bmHeight > 0 && memory.CreateCompatibleDC(&dc)) {
        CBitmap* old = memory.SelectObject(bitmap);
        // With RBBS_FIXEDBMP the tiles start at a multiple of the bitmap's size from the rebar's
        // corner. For a band at 130 and a bitmap 50 wide, x0 is 130 - 30 = 100, and the first copy
        // goes to 130 from column 30 of the bitmap.
        const int x0 = (band.style & RBBS_FIXEDBMP) ? r.left - r.left % info.bmWidth : r.left;
        const int y0 = (band.style & RBBS_FIXEDBMP) ? r.top - r.top % info.bmHeight : r.top;
        for (int y = y0; y < r.bottom; y += info.bmHeight) {
          for (int x = x0; x < r.right; x += info.bmWidth) {
            // Each tile is cut to the band on all four sides, and the source offset moves with the
            // cut, so no tile paints over a neighbouring band.
            const int left = std::max(x, static_cast<int>(r.left)), top = std::max(y, static_cast<int>(r.top));
            dc.BitBlt(left, top, std::min(x + info.bmWidth, static_cast<int>(r.right)) - left,
                      std::min(y + info.bmHeight, static_cast<int>(r.bottom)) - top, &memory, left - x, top - y, SRCCOPY);
          }
        }
        // The bitmap is taken out of the memory context before that context is destroyed at the
        // end of the block.
        memory.SelectObject(old);
      }
    }
    if (borders) {
      // An etched line below the band and at its right edge.
      dc.FillSolidRect(r.left, r.bottom, r.Width(), 1, shadow);
      // A band that reaches the client's right edge, as the last of a row does, gets no line
      // there.
      if (r.right < client.right) dc.Draw3dRect(r.right - 2, r.top, 2, r.Height(), shadow, light);
    }
    int x = r.left + kBandPad;
    if (HasGripper(state, band)) {
      dc.Draw3dRect(r.left + 3, r.top + 2, 3, r.Height() - 4, light, shadow);
      x = r.left + kGripperWidth;
    }
    if (!band.text.IsEmpty()) {
      dc.SetTextColor(band.fore != CLR_DEFAULT ? band.fore : GetSysColor(COLOR_BTNTEXT));
      // The title's rectangle ends where the child begins, so a header narrowed by a record clips
      // the text. DT_NOPREFIX draws an ampersand as it stands.
      CRect title(x, r.top, r.left + HeaderWidth(hWnd, state, band), r.bottom);
      dc.DrawText(band.text, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
  }
  if (oldFont) dc.SelectObject(oldFont);
}

// Tests the rectangles of the last layout. Hidden bands are empty and never match, and the line
// between two rows belongs to no band, so both it and the space outside give -1.
int BandAt(const ReBarState* state, POINT point) {
  for (size_t i = 0; i < state->bands.size(); ++i) {
    if (::PtInRect(&state->bands[i].rect, point)) return static_cast<int>(i);
  }
  return -1;
}

// The user's drop of a dragged band: on another band it takes that band's place; on its own band, away
// from its row's start, its left edge moves: the band before it on the row grows or shrinks by as much (not
// below its header and least child width), and the band itself gives up that width as far as it can.
void Drop(HWND hWnd, ReBarState* state, int from, POINT point) {
  const int onto = BandAt(state, point);
  if (onto < 0) return;
  if (onto != from) {
    // Copied before the erase. The index onto is used unchanged afterwards, so the band ends up at
    // exactly that index: moving A onto C in A B C D first leaves B C D, then gives B C A D.
    Band band = state->bands[static_cast<size_t>(from)];
    state->bands.erase(state->bands.begin() + from);
    state->bands.insert(state->bands.begin() + onto, band);
  } else {
    const int dx = point.x - state->dragStart.x;
    Band& self = state->bands[static_cast<size_t>(from)];
    int before = from - 1;
    while (before >= 0 && ::IsRectEmpty(&state->bands[static_cast<size_t>(before)].rect)) --before;
    // Comparing the tops tells whether the nearest visible band before this one is on the same
    // row; the first band of a row has no left neighbour to trade width with.
    if (dx == 0 || before < 0 || state->bands[static_cast<size_t>(before)].rect.top != self.rect.top) return;
    Band& left = state->bands[static_cast<size_t>(before)];
    if ((left.style & RBBS_FIXEDSIZE) || (self.style & RBBS_FIXEDSIZE)) return;
    // Taken from the rectangles and not from cx, because the last band of a row is usually shown
    // wider than it asked for.
    const int leftWidth = static_cast<int>(left.rect.right - left.rect.left);
    const int selfWidth = static_cast<int>(self.rect.right - self.rect.left);
    const int leftMin = HeaderWidth(hWnd, state, left) + static_cast<int>(left.cxMinChild);
    const int selfMin = HeaderWidth(hWnd, state, self) + static_cast<int>(self.cxMinChild);
    // A left band 200 wide with a minimum of 80, dragged by -150, moves by max(-150, -120) = -120
    // and becomes 80, while the dragged band gains 120. Dragged right by 50, it becomes 250; a
    // dragged band of 100 with a minimum of 70 then stops at 70, and the next layout may wrap it
    // onto a new row.
    const int moved = std::max(dx, leftMin - leftWidth);
    left.cx = static_cast<UINT>(leftWidth + moved);
    self.cx = static_cast<UINT>(std::max(selfMin, selfWidth - moved));
  }
  Relayout(hWnd, state);
}

// Handler of the window class. The flag is true unless a case clears it, which leaves the message
// to further handling as well; the size, capture and destroy messages do that.
LRESULT ReBarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* state = static_cast<ReBarState*>(rec->classData);
  *handled = true;
  const size_t count = state ? state->bands.size() : 0;
  switch (message) {
    case RB_INSERTBANDA: {
      const REBARBANDINFOA* info = RecordOf(lParam);
      if (!info || count >= static_cast<size_t>(kMaxBands)) return FALSE;
      // An index of -1 or beyond the count appends.
      const size_t at = static_cast<int>(wParam) < 0 || wParam > count ? count : wParam;
      Band band;
      Apply(band, *info, true);
      // The rebar itself or a window it lies in cannot become a band's child.
      for (HWND h = hWnd; h && band.child; h = ::GetParent(h)) {
        // Refused before anything has changed, since reparenting such a window would make it its
        // own ancestor.
        if (h == band.child) return FALSE;
      }
      // A number that names no window gives a band without a child rather than a failure, so
      // stored records can still be inserted.
      if (band.child && !Record(band.child)) band.child = nullptr;
      // The child must be the rebar's before Relayout moves it, because its position is computed
      // in the rebar's client coordinates.
      if (band.child && ::GetParent(band.child) != hWnd) {
        if (CWnd* child = CWnd::FromHandle(band.child)) child->SetParent(CWnd::FromHandle(hWnd));
      }
      state->bands.insert(state->bands.begin() + static_cast<std::ptrdiff_t>(at), band);
      Relayout(hWnd, state);
      return TRUE;
    }
    case RB_DELETEBAND: {
      if (wParam >= count) return FALSE;
      // Read before the erase, which destroys the band that holds it.
      const HWND child = state->bands[wParam].child;
      state->bands.erase(state->bands.begin() + static_cast<std::ptrdiff_t>(wParam));
      // The child stays the rebar's but is no longer shown.
      if (child && Record(child)) ::ShowWindow(child, SW_HIDE);
      Relayout(hWnd, state);
      return TRUE;
    }
    case RB_SETBANDINFOA: {
      const REBARBANDINFOA* info = RecordOf(lParam);
      if (!info || wParam >= count) return FALSE;
      // Changes the band in place with inserting false, so its child, title and bitmap stay as
      // they were.
      Apply(state->bands[wParam], *info, false);
      Relayout(hWnd, state);
      return TRUE;
    }
    case RB_GETBANDINFOA: {
      auto* info = reinterpret_cast<REBARBANDINFOA*>(lParam);
      if (!info || info->cbSize != sizeof(REBARBANDINFOA) || wParam >= count) return FALSE;
      Fill(hWnd, state, state->bands[wParam], *info);
      return TRUE;
    }
    case RB_GETBANDCOUNT: return static_cast<LRESULT>(count);
    case RB_GETROWCOUNT: return state->rows;
    case RB_GETBARHEIGHT: return state->height;
    case RB_IDTOINDEX:
      for (size_t i = 0; i < count; ++i) {
        // When several bands share an id, the first one is found.
        if (state->bands[i].id == wParam) return static_cast<LRESULT>(i);
      }
      return -1;
    case RB_MOVEBAND: {
      // A negative value becomes a huge one here and fails the range check. The target is the
      // index after the move: from 0 to 2 turns A B C into B C A.
      const size_t from = wParam, to = static_cast<size_t>(lParam);
      if (from >= count || to >= count) return FALSE;
      Band band = state->bands[from];
      state->bands.erase(state->bands.begin() + static_cast<std::ptrdiff_t>(from));
      state->bands.insert(state->bands.begin() + static_cast<std::ptrdiff_t>(to), band);
      Relayout(hWnd, state);
      return TRUE;
    }
    case RB_GETRECT: {
      if (wParam >= count || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = state->bands[wParam].rect;
      return TRUE;
    }
    case WM_SIZE:
      // A new width can change how the bands wrap, and with it the height, so the parent may be
      // notified from here.
      Relayout(hWnd, state);
      *handled = false;
      return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintReBar(hWnd, state);
      return 0;
    case WM_LBUTTONDOWN: {
      // A band is dragged by its header (gripper and title).
      const POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      const int band = BandAt(state, point);
      if (band >= 0) {
        const Band& b = state->bands[static_cast<size_t>(band)];
        // A press on the rest of the band, or on a band without a gripper, starts no drag.
        if (point.x < b.rect.left + HeaderWidth(hWnd, state, b) && HasGripper(state, b)) {
          state->dragged = band;
          state->dragStart = point;
          ::SetCapture(hWnd);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const int band = state->dragged;
      // Cleared before the capture is released, as the release brings WM_CAPTURECHANGED, which
      // resets the field too; the local copy keeps the band for the drop.
      state->dragged = -1;
      if (band < 0) return 0;
      if (::GetCapture() == hWnd) ::ReleaseCapture();
      // Bands may have been deleted while the button was down, so the index is checked again.
      if (static_cast<size_t>(band) < count) {
        // With the mouse captured, the point can lie left of or above the window; the casts to
        // SHORT keep such coordinates negative.
        Drop(hWnd, state, band, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the drag, and the later button release then
      // does nothing.
      state->dragged = -1;
      *handled = false;
      return 0;
    case WM_NCDESTROY:
      delete state;
      // Cleared so that messages after this one do not find a freed state.
      rec->classData = nullptr;
      *handled = false;
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

const WindowClass kReBarClass{REBARCLASSNAME, &CreateReBarWidget, &ReBarProc, false};
// Registers the class during static initialisation. It must stay below kReBarClass, since objects
// in one source file are initialised in order of definition.
const WindowClassRegistrar kReBarRegistrar(&kReBarClass);

}  // namespace
}  // namespace platform::ui

// ---------------------------------------------------------------------------------------------------------
// CReBarCtrl

BOOL CReBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(REBARCLASSNAME, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

UINT CReBarCtrl::GetBandCount() const { return static_cast<UINT>(::SendMessage(m_hWnd, RB_GETBANDCOUNT, 0, 0)); }
// Counts the rows of the last layout, so hidden bands add none, whereas GetBandCount includes
// them.
UINT CReBarCtrl::GetRowCount() const { return static_cast<UINT>(::SendMessage(m_hWnd, RB_GETROWCOUNT, 0, 0)); }
UINT CReBarCtrl::GetBarHeight() const { return static_cast<UINT>(::SendMessage(m_hWnd, RB_GETBARHEIGHT, 0, 0)); }

BOOL CReBarCtrl::GetBandInfo(UINT uBand, REBARBANDINFO* prbbi) const {
  return static_cast<BOOL>(::SendMessage(m_hWnd, RB_GETBANDINFO, uBand, reinterpret_cast<LPARAM>(prbbi)));
}

BOOL CReBarCtrl::SetBandInfo(UINT uBand, REBARBANDINFO* prbbi) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, RB_SETBANDINFO, uBand, reinterpret_cast<LPARAM>(prbbi)));
}

BOOL CReBarCtrl::InsertBand(UINT uIndex, REBARBANDINFO* prbbi) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, RB_INSERTBAND, uIndex, reinterpret_cast<LPARAM>(prbbi)));
}

BOOL CReBarCtrl::DeleteBand(UINT uBand) { return static_cast<BOOL>(::SendMessage(m_hWnd, RB_DELETEBAND, uBand, 0)); }

int CReBarCtrl::IDToIndex(UINT uBandID) const { return static_cast<int>(::SendMessage(m_hWnd, RB_IDTOINDEX, uBandID, 0)); }

BOOL CReBarCtrl::MoveBand(UINT uFrom, UINT uTo) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, RB_MOVEBAND, uFrom, static_cast<LPARAM>(uTo)));
}

BOOL CReBarCtrl::GetRect(UINT uBand, LPRECT prc) const {
  return static_cast<BOOL>(::SendMessage(m_hWnd, RB_GETRECT, uBand, reinterpret_cast<LPARAM>(prc)));
}

// ---------------------------------------------------------------------------------------------------------
// CReBar

BEGIN_MESSAGE_MAP(CReBar, CControlBar)
  ON_NOTIFY_REFLECT(RBN_HEIGHTCHANGE, OnHeightChange)
END_MESSAGE_MAP()

CReBar::~CReBar() { m_ctrl.m_hWnd = nullptr; }

// The control object only borrows the handle, so it is cleared before the base class finishes the
// window's end, and no stale handle stays behind.
void CReBar::PostNcDestroy() {
  m_ctrl.m_hWnd = nullptr;
  CControlBar::PostNcDestroy();
}

// Sets the handle anew on each call, so the control follows the rebar's current window; the member
// is mutable to allow this from a const method.
CReBarCtrl& CReBar::GetReBarCtrl() const {
  m_ctrl.m_hWnd = m_hWnd;
  return m_ctrl;
}

BOOL CReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  if (!pParentWnd || m_hWnd) return FALSE;
  // The CBRS bits go to the control bar's own style and are masked out of the window style below,
  // where the same bits would have other meanings.
  m_dwStyle = dwStyle & CBRS_ALL;
  CRect rect;
  pParentWnd->GetClientRect(&rect);
  // Starts with no height; the first band inserted changes it and so triggers the height notice.
  rect.bottom = rect.top;
  if (!CWnd::Create(REBARCLASSNAME, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD | (dwCtrlStyle & 0xFFFF), rect,
                    pParentWnd, nID)) {
    return FALSE;
  }
  AttachToDockSite(pParentWnd);
  return TRUE;
}

BOOL CReBar::AddBand(CWnd* pBar, REBARBANDINFO* info, LPCSTR pszText, HBITMAP bitmap) {
  using namespace platform::ui;
  ReBarState* state = StateOfReBar(m_hWnd);
  // Nothing in the record is touched until both the rebar and the bar are known to have windows.
  if (!state || !pBar || !pBar->m_hWnd) return FALSE;
  // The band is as wide and as high as the window wants to be: a control bar as its horizontal layout.
  CSize size;
  if (auto* bar = dynamic_cast<CControlBar*>(pBar)) {
    size = bar->CalcFixedLayout(FALSE, TRUE);
  } else {
    CRect rect;
    pBar->GetWindowRect(&rect);
    size = rect.Size();
  }
  info->fMask |= RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
  info->hwndChild = HandleToULong(pBar->m_hWnd);
  // Negative sizes become 0 before the conversion to unsigned, which would turn them into huge
  // widths.
  info->cxMinChild = static_cast<UINT>(std::max(0L, static_cast<long>(size.cx)));
  info->cyMinChild = static_cast<UINT>(std::max(0L, static_cast<long>(size.cy)));
  info->cxIdeal = info->cxMinChild;
  if (!GetReBarCtrl().InsertBand(static_cast<UINT>(-1), info)) return FALSE;
  // The insertion above appended, so the new band is the last one.
  Band& band = state->bands.back();
  band.text = pszText ? pszText : "";
  band.bitmap = bitmap;
  // Computed only now, since the header depends on the title just set and on the number of bands
  // including this one. The second layout then applies the title and the width.
  band.cx = static_cast<UINT>(HeaderWidth(m_hWnd, state, band)) + band.cxMinChild;
  Relayout(m_hWnd, state);
  return TRUE;
}

BOOL CReBar::AddBar(CWnd* pBar, LPCSTR pszText, CBitmap* pbmp, DWORD dwStyle) {
  REBARBANDINFO info{};
  info.cbSize = sizeof info;
  // AddBand adds the child and size bits to this mask; the id and the other fields keep the band's
  // defaults.
  info.fMask = RBBIM_STYLE;
  info.fStyle = dwStyle;
  return AddBand(pBar, &info, pszText, pbmp ? static_cast<HBITMAP>(*pbmp) : nullptr);
}

BOOL CReBar::AddBar(CWnd* pBar, COLORREF clrFore, COLORREF clrBack, LPCSTR pszText, DWORD dwStyle) {
  REBARBANDINFO info{};
  info.cbSize = sizeof info;
  info.fMask = RBBIM_STYLE | RBBIM_COLORS;
  info.fStyle = dwStyle;
  info.clrFore = clrFore;
  info.clrBack = clrBack;
  return AddBand(pBar, &info, pszText, nullptr);
}

// Reports the height of the last layout without computing a new one, and 0 before the window
// exists. The length of 32767 asks for the whole side.
CSize CReBar::CalcFixedLayout(BOOL, BOOL bHorz) {
  const int height = m_hWnd ? static_cast<int>(GetReBarCtrl().GetBarHeight()) : 0;
  return bHorz ? CSize(32767, height) : CSize(height, 32767);
}

void CReBar::OnHeightChange(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // A hidden rebar takes no action here.
  if (m_pDockSite && (GetStyle() & WS_VISIBLE)) m_pDockSite->RecalcLayout();
}
