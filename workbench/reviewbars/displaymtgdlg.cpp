/*
 * Reduces the displayed montage to pairs of electrode names and draws them over a stretched
 * picture of a head. On each paint SetMapType picks the map that fits the names best, then
 * DrawElectrodes stretches the picture and sets the two scale factors with which ElectrodeBox
 * places labels and arrow ends, so the picture has to come before the boxes. CalcDynamicLayout
 * answers the framework's size requests from the stored docked and floating sizes, which the mouse
 * handlers and floating resizes change. SetMontage keeps bare pointers that later paints follow,
 * so the montage must stay alive while it is shown.
 */
#include "workbench/reviewbars/displaymtgdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "archivist/montage/elecmapdraw.h"
#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/icon.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/displaymtgdlginfo.h"

IMPLEMENT_DYNAMIC(CDisplayMtgDlg, CDialogBar)

namespace {

constexpr const char* kDisplayMtgUnit = "DisplayMtgdlg";
// The four head maps, in the order of preference on a tie: 10-20 A, 10-20 B, 10-10 A, 10-10 B.
constexpr UINT kHeadMaps = 4;
// Box offsets on the picture: docked the picture starts below the close button's row.
constexpr int kDockedOffsetX = 2;
// Both offsets are in picture units: ElectrodeBox adds them before scaling, so on screen they grow
// with the bar.
constexpr int kDockedOffsetY = 14;
constexpr int kLabelHeight = 14;
// The arrow head: its width and half its opening angle (radians).
constexpr double kArrowWidth = 3.0;
// With tan(0.3) about 0.309 the head is 3.0 / 0.309, or roughly 9.7 pixels, long.
constexpr double kArrowAngle = 0.3;
// The docked width's limits when the left edge is dragged; a floating bar's least side.
constexpr int kLeastDockedSize = 200;
constexpr int kLeastFloatingSide = 250;
// The events bar stays while the frame is at least this much higher than this bar.
constexpr int kEventsRoom = 10;
// Strings of the arrow menu.
constexpr UINT kShowArrowsText = 23096;  // "Pfeil einblenden"
constexpr UINT kHideArrowsText = 23095;  // "Pfeil ausblenden"
// Zero stays unused because TrackPopupMenu returns it when the menu is dismissed without a choice.
enum : UINT { kShowArrows = 1, kHideArrows = 2 };

// A fixed list instead of isspace: the locale has no influence, and a negative char needs no cast.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Copies [begin, end) without white space at either end into a buffer of CDisplayMtgDlg::kNameSize.
void CopyTrimmed(const char* begin, const char* end, char* out) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  // For a blank or empty range the two pointers have met and n is 0, which gives an empty string.
  // Longer names are cut to 63 characters to leave room for the zero.
  const size_t n = std::min(static_cast<size_t>(end - begin), static_cast<size_t>(CDisplayMtgDlg::kNameSize - 1));
  std::memcpy(out, begin, n);
  out[n] = '\0';
}

// A null name matches nothing, not even another null.
bool SameName(const char* a, const char* b) { return a && b && CString(a).CompareNoCase(b) == 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CDisplayMtgDlg, CDialogBar)
  ON_WM_PAINT()
  ON_MESSAGE(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_MESSAGE(WM_INITDIALOG, OnInitDialog)
  ON_BN_CLICKED(CDisplayMtgDlg::kCloseButtonId, OnCloseBar)
END_MESSAGE_MAP()

CDisplayMtgDlg::CDisplayMtgDlg(CDisplayMtgDlgInfo* settings) : m_pInfo(settings) {
  KVT_ASSERT(settings != nullptr, kDisplayMtgUnit);
  // The bar goes with its window.
  m_bAutoDelete = TRUE;
}

CDisplayMtgDlg::~CDisplayMtgDlg() = default;

void CDisplayMtgDlg::PostNcDestroy() {
  // This must come before the base call, which deletes the bar because m_bAutoDelete is set. The
  // comparison keeps the settings from forgetting a different bar.
  if (m_pInfo && m_pInfo->m_pDisplayMtgDlg == this) m_pInfo->m_pDisplayMtgDlg = nullptr;
  CDialogBar::PostNcDestroy();
}

int CDisplayMtgDlg::Create(CWnd* parent, UINT barStyle) {
  if (!CDialogBar::Create(parent, kTemplateId, barStyle, kTemplateId)) return 0;
  ModifyStyle(WS_THICKFRAME, 0);
  // A missing or unusable picture does not fail the creation; the floating size then keeps its
  // defaults of 250 by 250.
  if (LoadPicture()) {
    m_nFloatingWidth = m_nPictureWidth;
    m_nFloatingHeight = m_nPictureHeight;
  }
  return 1;
}

bool CDisplayMtgDlg::LoadPicture() {
  const LPCSTR name = MAKEINTRESOURCE(kPictureId);
  const HINSTANCE module = AfxFindResourceHandle(name, RT_BITMAP);
  const HRSRC found = FindResource(module, name, RT_BITMAP);
  if (!found) return false;
  const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  // The resource is a device-independent bitmap: header, colour table, rows; each part must be there.
  BITMAPINFOHEADER header{};
  if (!dib || size < sizeof header) return false;
  std::memcpy(&header, dib, sizeof header);
  if (header.biSize < sizeof header || header.biSize > size || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biWidth > 4096 || std::abs(header.biHeight) > 4096 || header.biCompression != BI_RGB) {
    return false;
  }
  // Up to 8 bits per pixel a biClrUsed of 0 means a full table, so 8 bits give 1 << 8 = 256
  // entries; deeper bitmaps count as having no table.
  const DWORD colours = header.biBitCount <= 8 ? (header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount) : 0;
  if (colours > 256) return false;
  const size_t tableEnd = header.biSize + static_cast<size_t>(colours) * sizeof(RGBQUAD);
  // Rows are padded to whole 32-bit words: 250 pixels of 8 bits are 2000 bits, (2000 + 31) / 32 =
  // 63 words, hence 252 bytes.
  const size_t rowBytes = (static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
  const size_t bitsBytes = rowBytes * static_cast<size_t>(std::abs(header.biHeight));
  if (tableEnd + bitsBytes > size) return false;
  // The header and colour table are kept beyond this call because each paint passes them to
  // StretchDIBits.
  m_pictureHeader.assign(dib, dib + tableEnd);
  void* bits = nullptr;
  const HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(m_pictureHeader.data()),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) return false;
  m_picture.DeleteObject();
  m_picture.Attach(section);
  std::memcpy(bits, dib + tableEnd, bitsBytes);
  // The bits belong to the section, so this pointer is good only as long as m_picture holds that
  // bitmap.
  m_pPictureBits = bits;
  m_nPictureWidth = header.biWidth;
  // A bitmap stored top-down has a negative height; the scale and proportion calculations need the
  // positive one.
  m_nPictureHeight = std::abs(header.biHeight);
  return true;
}

LRESULT CDisplayMtgDlg::OnInitDialog(WPARAM, LPARAM) {
  CWnd* button = GetDlgItem(kCloseButtonId);
  KVT_ASSERT(button != nullptr, kDisplayMtgUnit);
  if (!button) return TRUE;
  // Taken before any layout shrinks the button. Only the size matters later: CustomRecalcLayout
  // halves it and DrawElectrodes derives the picture's top from it.
  button->GetWindowRect(&m_rectCloseButton);
  const LPCSTR icon = MAKEINTRESOURCE(kCloseIconId);
  // LoadIcon returns a shared icon, so nothing here has to destroy it.
  button->SendMessage(BM_SETIMAGE, IMAGE_ICON,
                      reinterpret_cast<LPARAM>(LoadIcon(AfxFindResourceHandle(icon, RT_GROUP_ICON), icon)));
  return TRUE;
}

// ---- The montage ----

void CDisplayMtgDlg::SetMontage(const CPhysicalMontage* montage, const char* montageName) {
  KVT_ASSERT(montage != nullptr, kDisplayMtgUnit);
  KVT_ASSERT(montageName != nullptr && *montageName != '\0', kDisplayMtgUnit);
  // The previous choice is cleared ahead of the checks, so an early return leaves Derivations with
  // an empty list rather than the old montage. A physical montage alone is enough for OnPaint to
  // draw the picture.
  m_pPhysicalMontage = montage;
  m_pRecordingMontage = nullptr;
  m_pReformatedMontage = nullptr;
  m_bRecordingMontage = 0;
  if (!montage || !montageName || !*montageName) return;
  m_pRecordingMontage = montage->GetNumRecordingMontages() > 0 ? montage->GetRecordingMontageAt(0) : nullptr;
  KVT_ASSERT(m_pRecordingMontage != nullptr, kDisplayMtgUnit);
  if (!m_pRecordingMontage) return;
  if (std::strcmp(m_pRecordingMontage->GetMontageName(), montageName) == 0) {
    m_bRecordingMontage = 1;
    return;
  }
  m_pReformatedMontage = m_pRecordingMontage->GetReformatedMontage(montageName);
  // A montage the recording montage does not have: the picture shows without boxes.
  KVT_ASSERT(m_pReformatedMontage != nullptr, kDisplayMtgUnit);
}

void CDisplayMtgDlg::ParseLablel(const char* formula, char* first, char* second) {
  if (first) *first = '\0';
  if (second) *second = '\0';
  if (!formula || !first || !second || !*formula) return;
  const char* end = formula + std::strlen(formula);
  // "Fp1 - F3" becomes "Fp1" and "F3"; "A-B-C" splits at the first dash only, into "A" and "B-C".
  const char* dash = std::strchr(formula, '-');
  if (!dash || dash == formula) {
    CopyTrimmed(formula, end, first);
    return;
  }
  CopyTrimmed(formula, dash, first);
  CopyTrimmed(dash + 1, end, second);
}

// The list is built anew on each call and is empty when no montage was resolved. Callers with
// inner loops should fetch it once, as SetMapType does.
std::vector<std::pair<CString, CString>> CDisplayMtgDlg::Derivations() const {
  std::vector<std::pair<CString, CString>> derivations;
  if (m_bRecordingMontage && m_pRecordingMontage) {
    for (UINT c = 0; c < m_pRecordingMontage->GetNumChannels(); ++c)
      derivations.emplace_back(m_pRecordingMontage->GetElectrodeName1(c), m_pRecordingMontage->GetElectrodeName2(c));
  } else if (m_pReformatedMontage) {
    // Both buffers are reused for each channel; this works because emplace_back copies them into
    // CStrings.
    char first[kNameSize], second[kNameSize];
    for (UINT c = 0; c < m_pReformatedMontage->GetNumChannels(); ++c) {
      ParseLablel(m_pReformatedMontage->GetFormula(c), first, second);
      derivations.emplace_back(first, second);
    }
  }
  return derivations;
}

int CDisplayMtgDlg::IsElectrodeInMtg(const char* name) const {
  for (const auto& [first, second] : Derivations())
    if (SameName(first, name) || SameName(second, name)) return 1;
  return 0;
}

int CDisplayMtgDlg::GetElectrodeInMapIndex(const char* name) const {
  return m_pMapDef && name ? elecmap::FindElectrode(*m_pMapDef, name) : -1;
}

int CDisplayMtgDlg::SetMapType() {
  KVT_ASSERT(m_pPhysicalMontage != nullptr, kDisplayMtgUnit);
  // Reset first, so that a montage without a matching map leaves no map from the previous paint.
  m_pMapDef = nullptr;
  const auto derivations = Derivations();
  UINT best = 0, bestCount = 0;
  for (UINT type = 0; type < kHeadMaps; ++type) {
    m_mapHolder.SetMapDef(type);
    UINT count = 0;
    for (UINT e = 0; e < m_mapHolder.GetNumElectrodes(); ++e) {
      const char* electrode = m_mapHolder.GetElectrodeNameAt(e);
      for (const auto& [first, second] : derivations) {
        if (SameName(first, electrode) || SameName(second, electrode)) {
          ++count;
          // Each map electrode counts once, however many channels use it: Fp1-F3 and F3-C3
          // together give three, not four.
          break;
        }
      }
    }
    // Only a strictly higher count replaces the best: with 12, 19, 19 and 15 matches, map 1 wins
    // over map 2.
    if (count > bestCount) {
      best = type;
      bestCount = count;
    }
  }
  if (bestCount == 0) return 0;
  // The loop leaves the holder on the last map tried, so the winner has to be selected again
  // before its definition is taken.
  m_mapHolder.SetMapDef(best);
  m_pMapDef = m_mapHolder.GetElectrodeMapDef();
  return 1;
}

// ---- Drawing ----

void CDisplayMtgDlg::OnPaint() {
  // Constructed before the early return, because it validates the update region; without it
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (!m_pPhysicalMontage) return;
  // Chosen again on each paint, so a new montage needs only a repaint. The result can be ignored,
  // as DrawElectrodes checks m_pMapDef itself.
  SetMapType();
  DrawElectrodes(&dc);
}

CRect CDisplayMtgDlg::ElectrodeBox(int index) const {
  // Requires a chosen map and a valid index; neither is checked here. Docked at a horizontal scale
  // of 2.0, a map left of 100 lands at (2 + 100) * 2 = 204.
  const CRect map = m_pMapDef->GetElectrodeRectAt(static_cast<UINT>(index));
  const bool docked = !IsFloating();
  const int ox = docked ? kDockedOffsetX : 0, oy = docked ? kDockedOffsetY : 0;
  CRect box;
  box.left = static_cast<int>((ox + map.left) * m_fHorzScale);
  box.right = static_cast<int>((ox + map.right) * m_fHorzScale);
  box.top = static_cast<int>((oy + map.top) * m_fVertScale);
  // The height is not scaled because the label font has a fixed height; at a small vertical scale
  // a scaled box would be too low for its text.
  box.bottom = box.top + map.Height();
  return box;
}

int CDisplayMtgDlg::DrawElectrodes(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  const int width = client.Width() - 2;
  // CustomRecalcLayout puts the close button at y = 4 with half its template height, so the
  // picture starts right at the button's lower edge.
  int top = m_rectCloseButton.Height() / 2 + 4;
  int height = client.Height();
  if (IsFloating()) {
    top = 1;
    CRect frame;
    if (CFrameWnd* floatingFrame = GetDockingFrame()) floatingFrame->GetClientRect(&frame);
    height = frame.Height();
  }
  if (m_pPictureBits && m_nPictureWidth > 0 && m_nPictureHeight > 0) {
    pDC->StretchDIBits(3, top, width, height, 0, 0, m_nPictureWidth, m_nPictureHeight, m_pPictureBits,
                       reinterpret_cast<const BITMAPINFO*>(m_pictureHeader.data()), DIB_RGB_COLORS, SRCCOPY);
    // Refreshed with each stretch, so the boxes below follow the size just drawn. Without a
    // picture the earlier factors stay in force.
    m_fHorzScale = static_cast<float>(width) / static_cast<float>(m_nPictureWidth);
    m_fVertScale = static_cast<float>(height) / static_cast<float>(m_nPictureHeight);
  }
  if (!m_pMapDef) return 0;

  CFont font;
  elecmap::CreateLabelFont(font, kLabelHeight);
  CFont* oldFont = pDC->SelectObject(&font);
  for (UINT e = 0; e < m_pMapDef->GetNumElectrodes(); ++e) {
    const char* name = m_pMapDef->GetElectrodeNameAt(e);
    if (IsElectrodeInMtg(name)) elecmap::DrawLabel(*pDC, ElectrodeBox(static_cast<int>(e)), elecmap::kAvailable, name);
  }
  if (m_pInfo && m_pInfo->GetShowArrow()) {
    for (const auto& [first, second] : Derivations()) {
      const int from = GetElectrodeInMapIndex(first);
      const int to = GetElectrodeInMapIndex(second);
      // An electrode the chosen map lacks has index -1. Its channel then gets no arrow, though the
      // other electrode still shows its box.
      if (from >= 0 && to >= 0) DrawArrow(pDC, from, to);
    }
  }
  // The old font goes back before the local font is destroyed, since a selected GDI object must
  // not be deleted.
  pDC->SelectObject(oldFont);
  return 1;
}

void CDisplayMtgDlg::DrawArrow(CDC* pDC, int from, int to) {
  const CRect a = ElectrodeBox(from), b = ElectrodeBox(to);
  const int xa = (a.left + a.right) / 2, ya = (a.top + a.bottom) / 2;
  const int xb = (b.left + b.right) / 2, yb = (b.top + b.bottom) / 2;
  const int wa = a.Width() / 2, ha = a.Height() / 2, wb = b.Width() / 2, hb = b.Height() / 2;
  const int e = xa - xb, f = ya - yb;  // y grows downwards
  // Boxes with the same centre give no direction to draw in.
  if (e == 0 && f == 0) return;
  // Testing e first avoids a division by zero. From (100, 50) to (40, 80), e is 60 and f is -30;
  // the slope of 0.5 counts as level, and the arrow runs from the first box's left side to the
  // second's right side.
  const bool steep = e == 0 || std::fabs(static_cast<double>(f) / e) > 1.0;
  CPoint start, end;
  if (!steep) {
    // Mostly level: from the side facing the second box to the side facing the first.
    start = e <= 0 ? CPoint(xa + wa, ya) : CPoint(xa - wa, ya);
    end = e <= 0 ? CPoint(xb - wb, yb) : CPoint(xb + wb, yb);
  } else if (f <= 0) {
    start = CPoint(xa, ya + ha);  // downwards: bottom edge to top edge
    end = CPoint(xb, yb - hb);
  } else {
    start = CPoint(xa, ya - ha);  // upwards: top edge to bottom edge
    end = CPoint(xb, yb + hb);
  }

  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* oldPen = pDC->SelectObject(&pen);
  pDC->MoveTo(start);
  pDC->LineTo(end);
  const double vx = end.x - start.x, vy = end.y - start.y;
  const double length = std::hypot(vx, vy);
  // The centres differ, but the chosen edge points can still coincide when boxes touch; the
  // divisions below need a length above 0.
  if (length > 0) {
    // The head's base lies w / tan(angle) back from the tip, its corners w / 2 to either side.
    const double back = kArrowWidth / (std::tan(kArrowAngle) * length);
    const double side = kArrowWidth / (2 * length);
    const double baseX = end.x - vx * back, baseY = end.y - vy * back;
    const POINT head[3] = {POINT{end.x, end.y},
                           POINT{static_cast<LONG>(baseX - vy * side), static_cast<LONG>(baseY + vx * side)},
                           POINT{static_cast<LONG>(baseX + vy * side), static_cast<LONG>(baseY - vx * side)}};
    pDC->Polygon(head, 3);
  }
  pDC->SelectObject(oldPen);
}

// ---- Layout ----

void CDisplayMtgDlg::ShowHiddenEventsDlg() {
  if (!m_bEventsDlgHidden) return;
  // Cleared before the checks, so the flag does not linger when the events bar has gone.
  m_bEventsDlgHidden = 0;
  CControlBar* events = m_pInfo ? m_pInfo->GetEventsDialog() : nullptr;
  if (!events || !events->m_hWnd) return;
  events->ShowWindow(SW_SHOWNOACTIVATE);
  // Delayed, because CalcDynamicLayout calls this while the frame may be in the middle of a
  // layout.
  if (m_pDockSite) m_pDockSite->DelayRecalcLayout();
}

// More than a size query: it also switches the close button and the events bar, and a floating
// resize stores its result for later LM_MRUWIDTH requests.
CSize CDisplayMtgDlg::CalcDynamicLayout(int nLength, DWORD dwMode) {
  const bool docked = !IsFloating();
  if (CWnd* button = GetDlgItem(kCloseButtonId)) button->ShowWindow(docked ? SW_SHOWNOACTIVATE : SW_HIDE);

  // The events bar docks below this one and needs some of the frame's height.
  CControlBar* events = m_pInfo ? m_pInfo->GetEventsDialog() : nullptr;
  if (events && events->m_hWnd) {
    if (!docked) {
      ShowHiddenEventsDlg();
    } else if (CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame()) {
      CRect frameClient, own;
      frame->GetClientRect(&frameClient);
      GetClientRect(&own);
      // A bar 390 high needs a frame of at least 400; at 399 the events bar has to give way.
      const bool room = frameClient.Height() >= own.Height() + kEventsRoom;
      if (m_bEventsDlgHidden && room) {
        ShowHiddenEventsDlg();
      } else if (!m_bEventsDlgHidden && !room && events->IsVisible() && !events->IsFloating()) {
        // Only a visible, docked events bar is hidden. One that is floating or already hidden is
        // left alone and not flagged, so this bar brings back only what it hid itself.
        events->ShowWindow(SW_HIDE);
        m_bEventsDlgHidden = 1;
        frame->DelayRecalcLayout();
      }
    }
  }

  if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) {
    if (dwMode & LM_STRETCH)
      return (dwMode & LM_HORZDOCK) ? CSize(32767, m_nDockedSize) : CSize(m_nDockedSize, 32767);
    return CSize(m_nDockedSize, m_nDockedSize);
  }
  if (dwMode & LM_MRUWIDTH) return CSize(m_nFloatingWidth, m_nFloatingHeight);
  // Without a picture there are no proportions to keep, and the divisions below would be by zero.
  if (m_nPictureWidth <= 0 || m_nPictureHeight <= 0) return CSize(m_nFloatingWidth, m_nFloatingHeight);
  // A floating resize keeps the picture's proportions.
  if (dwMode & LM_LENGTHY) {
    // With LM_LENGTHY, nLength is a height. On a screen 1080 high a request for 700 is cut to 540,
    // and a picture of 300 by 200 then makes the width 540 * 300 / 200 = 810. The limits apply to
    // the requested side; the other simply follows.
    m_nFloatingHeight =
        nLength <= kLeastFloatingSide ? kLeastFloatingSide : std::min(nLength, GetSystemMetrics(SM_CYSCREEN) / 2);
    m_nFloatingWidth = m_nFloatingHeight * m_nPictureWidth / m_nPictureHeight;
  } else {
    m_nFloatingWidth =
        nLength <= kLeastFloatingSide ? kLeastFloatingSide : std::min(nLength, GetSystemMetrics(SM_CXSCREEN) / 2);
    m_nFloatingHeight = m_nFloatingWidth * m_nPictureHeight / m_nPictureWidth;
  }
  return CSize(m_nFloatingWidth, m_nFloatingHeight);
}

void CDisplayMtgDlg::CustomRecalcLayout() {
  CRect client;
  GetClientRect(&client);
  const bool docked = !IsFloating();
  if (docked && client.IsRectEmpty()) return;
  if (docked) {
    if (CWnd* button = GetDlgItem(kCloseButtonId)) {
      const int w = m_rectCloseButton.Width() / 2, h = m_rectCloseButton.Height() / 2;
      // The button is shown at half its template size, 4 pixels from the top and right edges: a
      // client width of 250 and a 32-pixel button give x = 250 - 16 - 4 = 230.
      button->SetWindowPos(nullptr, client.Width() - m_rectCloseButton.Width() / 2 - 4, 4, w, h,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  Invalidate();
}

LRESULT CDisplayMtgDlg::OnWindowPosChanged(WPARAM, LPARAM) {
  // The default handling runs first, so the layout works on the window's new state.
  const LRESULT result = Default();
  CustomRecalcLayout();
  return result;
}

// ---- Mouse ----

namespace {
// The strip along the left edge of a docked bar that sizes it.
bool InSizingStrip(CPoint point) { return point.x >= 1 && point.x <= 5; }
}  // namespace

void CDisplayMtgDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!IsFloating() && InSizingStrip(point)) {
    ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    // With the capture, the button-up arrives here even when the drag ends outside the bar.
    SetCapture();
    // The strip starts at x = 1, so an anchor is positive and -1 can stand for no drag.
    m_nSizingAnchor = point.x;
    return;
  }
  CDialogBar::OnLButtonDown(nFlags, point);
}

void CDisplayMtgDlg::OnMouseMove(UINT nFlags, CPoint point) {
  if (IsFloating()) {
    CDialogBar::OnMouseMove(nFlags, point);
    return;
  }
  if (InSizingStrip(point)) ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  // A move without the left button means the drag ended without a button-up reaching this bar, so
  // it is dropped. Nothing is resized during the drag; OnLButtonUp does that once.
  if (!(nFlags & MK_LBUTTON) && m_nSizingAnchor >= 0) {
    m_nSizingAnchor = -1;
    if (GetCapture() == this) ReleaseCapture();
  }
}

void CDisplayMtgDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  if (IsFloating() || m_nSizingAnchor < 0) {
    CDialogBar::OnLButtonUp(nFlags, point);
    return;
  }
  // Dragging the left edge to the left widens the bar.
  const int d = m_nSizingAnchor - point.x;
  // A shift of a single pixel counts as a click and leaves the size alone.
  if (std::abs(d) > 1) {
    const int widest = GetSystemMetrics(SM_CXSCREEN) / 2 - 50;
    m_nDockedSize += d;
    // The lower limit is tested first and wins over the upper. On a screen 1920 wide the upper one
    // is 1920 / 2 - 50 = 910.
    m_nDockedSize = m_nDockedSize < kLeastDockedSize ? kLeastDockedSize : std::min(m_nDockedSize, widest);
    CRect rect;
    GetWindowRect(&rect);
    rect.right = rect.left + m_nDockedSize;
    rect.bottom = rect.top + m_nDockedSize;
    if (m_pDockSite) {
      // Docked anew with the new square; CalcDynamicLayout reports the same m_nDockedSize when the
      // layout asks for it.
      m_pDockSite->DockControlBar(this, 0U, &rect);
      m_pDockSite->RecalcLayout();
    }
    CustomRecalcLayout();
  }
  // Reached after a mere click as well, so the anchor and the capture do not outlive the button.
  m_nSizingAnchor = -1;
  if (GetCapture() == this) ReleaseCapture();
}

void CDisplayMtgDlg::OnRButtonDown(UINT, CPoint point) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, kShowArrows, KvtLoadString(kShowArrowsText));
  menu.AppendMenu(MF_STRING, kHideArrows, KvtLoadString(kHideArrowsText));
  ClientToScreen(&point);
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command, so the choice
  // is handled right here.
  const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_CENTERALIGN | TPM_RETURNCMD, point.x + 8, point.y, this));
  if (!m_pInfo || (chosen != kShowArrows && chosen != kHideArrows)) return;
  const int showArrow = chosen == kShowArrows ? 1 : 0;
  if (m_pInfo->GetShowArrow() == showArrow) return;
  m_pInfo->SetShowArrow(showArrow);
  Invalidate();
}

void CDisplayMtgDlg::OnCloseBar() {
  if (IsFloating()) {
    // The floating frame is a window of its own; hiding only the bar would leave it on screen
    // empty.
    if (CFrameWnd* floatingFrame = GetDockingFrame()) floatingFrame->ShowWindow(SW_HIDE);
  }
  ShowWindow(SW_HIDE);
  // With this bar gone its space is free, so an events bar it had hidden comes back before the
  // layout is computed.
  ShowHiddenEventsDlg();
  if (m_pDockSite) m_pDockSite->RecalcLayout();
}
