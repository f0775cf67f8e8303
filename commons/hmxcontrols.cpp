/*
 * Gives four window controls a font, a tooltip, colours, see-through backgrounds and an input
 * lock, as template layers stacked on the control class. The font setters fill or read back a
 * LOGFONT, change it and end in SetTextFont(const LOGFONT&), which replaces m_font. The static,
 * check box and list box keep colours and brushes that they hand out when the reflected
 * WM_CTLCOLOR asks for them, while the list-view control is told its colours by message. A
 * transparent static with a bitmap paints itself and treats magenta as see-through.
 */
#include "commons/hmxcontrols.h"

#include <cstring>

#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

IMPLEMENT_DYNAMIC(CHMXStatic, CStatic)
IMPLEMENT_DYNAMIC(CHMXCheckBox, CButton)
IMPLEMENT_DYNAMIC(CHMXListBox, CListBox)
IMPLEMENT_DYNAMIC(CHMXListCtrl, CListCtrl)

namespace {

// The match is exact: a bitmap pixel of RGB(254, 0, 255) is not see-through and gets painted.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
// Leaves the destination as it is (the raster operation D).
constexpr DWORD kKeepDestination = 0x00AA0029u;

// Key presses and the clicks of the listed buttons, which a control whose editing is disabled swallows.
bool Swallowed(UINT message, bool rightButton) {
  return message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
         (rightButton && (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The shared font and tooltip operations.

template <class Base>
int CHMXControl<Base>::PixelsPerInch() {
  CClientDC dc(this);
  return dc.GetDeviceCaps(LOGPIXELSY);
}

template <class Base>
bool CHMXControl<Base>::SetTextFont(long points, bool bold, bool italic, const CString& face) {
  // The negative height asks GDI for the character height without internal leading: 12 points at
  // 96 pixels per inch give -(12 * 96 / 72) = -16. Weight 0 leaves the weight to the font mapper.
  LOGFONT font{};
  font.lfHeight = -MulDiv(static_cast<int>(points), PixelsPerInch(), 72);
  font.lfWeight = bold ? FW_BOLD : 0;
  font.lfItalic = italic ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  // One place is kept for the terminator: a name of 40 characters gives n = 31, and the null goes
  // to index 31, the last one.
  const int n = std::min(face.GetLength(), static_cast<int>(sizeof font.lfFaceName) - 1);
  std::memcpy(font.lfFaceName, face.GetString(), static_cast<size_t>(n));
  font.lfFaceName[n] = '\0';
  return SetTextFont(font);
}

// WM_SETFONT hands over a handle that the control goes on using, so the font lives in a member and
// not in a local.
template <class Base>
bool CHMXControl<Base>::SetTextFont(const LOGFONT& font) {
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&font);
  this->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
  return true;
}

template <class Base>
bool CHMXControl<Base>::GetTextFont(LOGFONT* out) {
  if (!out) return true;
  auto font = reinterpret_cast<HGDIOBJ>(this->SendMessage(WM_GETFONT));
  if (!font) font = ::GetStockObject(DEFAULT_GUI_FONT);
  ::GetObject(font, sizeof(LOGFONT), out);
  return true;
}

// Reads the current font back first, so that height, face and slant survive the change of weight.
// The other single-property setters work the same way.
template <class Base>
bool CHMXControl<Base>::SetFontBold(bool bold) {
  LOGFONT font{};
  GetTextFont(&font);
  font.lfWeight = bold ? FW_BOLD : 0;
  return SetTextFont(font);
}

template <class Base>
bool CHMXControl<Base>::SetFontItalic(bool italic) {
  LOGFONT font{};
  GetTextFont(&font);
  font.lfItalic = italic ? TRUE : FALSE;
  return SetTextFont(font);
}

template <class Base>
bool CHMXControl<Base>::SetFontHeight(int points) {
  LOGFONT font{};
  GetTextFont(&font);
  font.lfHeight = -MulDiv(points, PixelsPerInch(), 72);
  // A width of 0 lets GDI derive the width from the new height; the old width would stretch or
  // squeeze the letters.
  font.lfWidth = 0;
  return SetTextFont(font);
}

template <class Base>
bool CHMXControl<Base>::SetFontFaceName(const CString& face) {
  LOGFONT font{};
  GetTextFont(&font);
  const int n = std::min(face.GetLength(), static_cast<int>(sizeof font.lfFaceName) - 1);
  std::memcpy(font.lfFaceName, face.GetString(), static_cast<size_t>(n));
  font.lfFaceName[n] = '\0';
  return SetTextFont(font);
}

// Cannot run from a constructor, since the tooltip needs the control's window as its parent.
// Returns at once when the tooltip exists, so callers may call it freely.
template <class Base>
void CHMXControl<Base>::InitToolTip() {
  if (m_tooltip.m_hWnd || !this->m_hWnd) return;
  if (!m_tooltip.Create(this)) return;
  m_tooltip.Activate(TRUE);
  m_tooltip.SetMaxTipWidth(400);
}

template <class Base>
bool CHMXControl<Base>::SetToolTipText(const CString& text, bool activate) {
  InitToolTip();
  if (!m_tooltip.m_hWnd) return true;
  if (m_tooltip.GetToolCount() == 0) {
    CRect client;
    this->GetClientRect(&client);
    // The tool is registered under id 1, and UpdateTipText below must name the same id to find it.
    // A later call skips this block and replaces the text alone.
    m_tooltip.AddTool(this, text, &client, 1);
  }
  m_tooltip.UpdateTipText(text, this, 1);
  m_tooltip.Activate(activate);
  return true;
}

template <class Base>
bool CHMXControl<Base>::ActivateToolTip(bool activate) {
  if (!m_tooltip.m_hWnd || m_tooltip.GetToolCount() == 0) return false;
  m_tooltip.Activate(activate);
  return true;
}

// Relaying lets the tooltip see the mouse messages by which it times its appearance. The tooltip
// window is also made here if it is still missing, even when no text was ever set.
template <class Base>
BOOL CHMXControl<Base>::PreTranslateMessage(MSG* msg) {
  InitToolTip();
  if (m_tooltip.m_hWnd) m_tooltip.RelayEvent(msg);
  return Base::PreTranslateMessage(msg);
}

// The member templates are defined in this .cpp, so other source files link to these
// instantiations. A control built on a further base class needs its own line here.
template class CHMXControl<CStatic>;
template class CHMXControl<CButton>;
template class CHMXControl<CListBox>;
template class CHMXControl<CListCtrl>;

// ---------------------------------------------------------------------------------------------------------
// Colours, see-through backgrounds and the editing lock.

template <class Base>
CHMXColoured<Base>::CHMXColoured(bool brushFirst)
    : m_text(GetSysColor(COLOR_WINDOWTEXT)), m_back(GetSysColor(COLOR_WINDOW)) {
  if (brushFirst) m_backBrush.CreateSolidBrush(m_back);
}

// The old brush is deleted before the new one is made, because a CBrush holds one handle at a
// time. Without a window the colour and brush are kept for the first painting.
template <class Base>
bool CHMXColoured<Base>::SetBkClr(COLORREF colour) {
  m_back = colour;
  m_backBrush.DeleteObject();
  m_backBrush.CreateSolidBrush(colour);
  if (this->m_hWnd) this->Invalidate(TRUE);
  return true;
}

template <class Base>
bool CHMXColoured<Base>::GetBkClr(COLORREF& out) const {
  out = m_back;
  return true;
}

template <class Base>
bool CHMXColoured<Base>::SetTextClr(COLORREF colour) {
  m_text = colour;
  if (this->m_hWnd) this->Invalidate(TRUE);
  return true;
}

template <class Base>
bool CHMXColoured<Base>::GetTextClr(COLORREF& out) const {
  out = m_text;
  return true;
}

// Passing true makes the solid brush at once, so that SeeThroughColour has one to return if
// transparency is switched off before SetBkClr was called.
template <class Base>
CHMXSeeThrough<Base>::CHMXSeeThrough() : CHMXColoured<Base>(true) {
  m_hollow.CreateStockObject(NULL_BRUSH);
}

template <class Base>
bool CHMXSeeThrough<Base>::SetTransparent(bool transparent) {
  m_transparent = transparent;
  if (this->m_hWnd) this->Invalidate(TRUE);
  return true;
}

// The returned brush stays owned by this object, so the caller must not delete it. In transparent
// mode the hollow brush paints nothing and the text leaves the pixels between its strokes alone;
// in opaque mode the text cells get the same colour as the brush.
template <class Base>
HBRUSH CHMXSeeThrough<Base>::SeeThroughColour(CDC* dc) {
  dc->SetTextColor(this->m_text);
  if (m_transparent) {
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(m_hollow.GetSafeHandle());
  }
  dc->SetBkMode(OPAQUE);
  dc->SetBkColor(this->m_back);
  return static_cast<HBRUSH>(this->m_backBrush.GetSafeHandle());
}

template <class Base>
void CHMXSeeThrough<Base>::PrepareErase(CDC* dc) {
  if (m_transparent) {
    dc->SetBkMode(TRANSPARENT);
  } else {
    dc->SetBkColor(this->m_back);
  }
}

// Sits in front of the message map: a swallowed message returns 0 and reaches neither a handler
// nor the control's default. Messages that Swallowed does not list, such as painting, pass even
// while editing is disabled.
template <class Base, bool rightButtons>
LRESULT CHMXEditLock<Base, rightButtons>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_editing && Swallowed(message, rightButtons)) return 0;
  return Base::WindowProc(message, wParam, lParam);
}

template class CHMXColoured<CStatic>;
template class CHMXColoured<CButton>;
template class CHMXColoured<CListBox>;
template class CHMXSeeThrough<CStatic>;
template class CHMXSeeThrough<CButton>;
template class CHMXEditLock<CHMXSeeThrough<CButton>, false>;
template class CHMXEditLock<CHMXColoured<CListBox>, true>;
template class CHMXEditLock<CHMXControl<CListCtrl>, true>;

// ---------------------------------------------------------------------------------------------------------
// CHMXStatic

BEGIN_MESSAGE_MAP(CHMXStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

bool CHMXStatic::SetFontRotation(int degrees) {
  LOGFONT font{};
  GetTextFont(&font);
  // GDI counts in tenths of a degree, counterclockwise, so 90 becomes 900 and the text runs
  // upwards. Its default graphics mode expects both angles to be equal.
  font.lfEscapement = degrees * 10;
  font.lfOrientation = degrees * 10;
  return SetTextFont(font);
}

void CHMXStatic::SetText(const CString& text) {
  SetWindowText(text);
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect place, outer;
  GetWindowRect(&place);
  parent->GetWindowRect(&outer);
  place.OffsetRect(-outer.left, -outer.top);
  place.left -= 2;
  place.top -= 2;
  parent->InvalidateRect(&place, TRUE);
}

BOOL CHMXStatic::OnEraseBkgnd(CDC* dc) {
  PrepareErase(dc);
  return CStatic::OnEraseBkgnd(dc);
}

void CHMXStatic::OnPaint() {
  const HBITMAP bitmap = GetBitmap();
  // The default painting must be chosen before a CPaintDC exists: constructing one validates the
  // update region, and the control would then find nothing left to paint.
  if (!bitmap || !m_transparent) {
    Default();
    return;
  }
  CPaintDC screen(this);
  CRect client;
  GetClientRect(&client);
  PaintTransparent(screen, client.Width(), client.Height(), bitmap);
}

void CHMXStatic::PaintTransparent(CDC& screen, int w, int h, HBITMAP bitmap) {
  // The image: magenta with the bitmap from its top-left corner.
  CDC image, source;
  image.CreateCompatibleDC(&screen);
  source.CreateCompatibleDC(&screen);
  CBitmap picture;
  // Made compatible with the screen and not with the memory context, which starts out with a
  // monochrome bitmap and would give a picture without colours.
  picture.CreateCompatibleBitmap(&screen, w, h);
  CBitmap* oldPicture = image.SelectObject(&picture);
  // The area the bitmap does not cover stays magenta and so becomes see-through: a 20 x 20 bitmap
  // in a 50 x 30 static leaves the rest of the window behind visible.
  image.FillSolidRect(0, 0, w, h, kMagenta);
  HGDIOBJ oldSource = source.SelectObject(bitmap);
  BITMAP size{};
  ::GetObject(bitmap, sizeof size, &size);
  image.BitBlt(0, 0, size.bmWidth, size.bmHeight, &source, 0, 0, SRCCOPY);
  source.SelectObject(oldSource);
  // The mask: 1 where the image is magenta.
  CDC maskDc;
  maskDc.CreateCompatibleDC(&screen);
  CBitmap mask;
  mask.CreateBitmap(w, h, 1, 1, nullptr);
  CBitmap* oldMask = maskDc.SelectObject(&mask);
  // Copying from colour to monochrome turns pixels equal to the source's background colour into 1
  // and the others into 0, so this colour has to be set before the copy.
  image.SetBkColor(kMagenta);
  maskDc.BitBlt(0, 0, w, h, &image, 0, 0, SRCCOPY);
  // A bitmap can be selected into one context at a time, and ComposeThroughMask selects the mask
  // into a context of its own.
  maskDc.SelectObject(oldMask);
  if (!MaskCopy(screen, w, h, image, mask)) ComposeThroughMask(screen, w, h, image, mask);
  // The picture is destroyed before its context at the end of the scope, so it has to be
  // deselected here first.
  image.SelectObject(oldPicture);
}

// MAKEROP4 takes the operation for mask bits of 1 first and the one for 0 second: 1 leaves the
// target alone, 0 copies the image. A zero result sends PaintTransparent to ComposeThroughMask.
BOOL CHMXStatic::MaskCopy(CDC& target, int width, int height, CDC& image, CBitmap& mask) {
  return target.MaskBlt(0, 0, width, height, &image, 0, 0, mask, 0, 0, MAKEROP4(kKeepDestination, SRCCOPY));
}

// The screen keeps its pixels where the mask is 1, the image shows elsewhere.
void CHMXStatic::ComposeThroughMask(CDC& target, int width, int height, CDC& image, CBitmap& mask) {
  CDC behind, maskDc;
  behind.CreateCompatibleDC(&target);
  maskDc.CreateCompatibleDC(&target);
  CBitmap screenCopy;
  screenCopy.CreateCompatibleBitmap(&target, width, height);
  CBitmap* oldBehind = behind.SelectObject(&screenCopy);
  CBitmap* oldMask = maskDc.SelectObject(&mask);
  // Composing off screen means the target changes once, with the finished picture, and no
  // half-done step is seen.
  behind.BitBlt(0, 0, width, height, &target, 0, 0, SRCCOPY);
  // The mask's 1 bits come out as the background colour (white), its 0 bits as the text colour (black).
  behind.SetBkColor(RGB(255, 255, 255));
  behind.SetTextColor(RGB(0, 0, 0));
  behind.BitBlt(0, 0, width, height, &maskDc, 0, 0, SRCAND);     // the screen where the mask is 1
  // The image's background colour is still magenta from the making of the mask; without this the
  // mask's 1 bits would come out magenta instead of white. The next copy then blackens the
  // see-through pixels in the image itself, so its old content is lost.
  image.SetBkColor(RGB(255, 255, 255));
  image.SetTextColor(RGB(0, 0, 0));
  image.BitBlt(0, 0, width, height, &maskDc, 0, 0, 0x00220326u);  // DSna: the image where the mask is 0
  // At each pixel one side is black by now, so OR keeps the other: mask 1 gives screen OR 0, mask
  // 0 gives 0 OR image.
  behind.BitBlt(0, 0, width, height, &image, 0, 0, SRCPAINT);
  target.BitBlt(0, 0, width, height, &behind, 0, 0, SRCCOPY);
  maskDc.SelectObject(oldMask);
  behind.SelectObject(oldBehind);
}

// ---------------------------------------------------------------------------------------------------------
// CHMXCheckBox

BEGIN_MESSAGE_MAP(CHMXCheckBox, CButton)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CHMXCheckBox::OnEraseBkgnd(CDC* dc) {
  PrepareErase(dc);
  return CButton::OnEraseBkgnd(dc);
}

// ---------------------------------------------------------------------------------------------------------
// CHMXListBox

BEGIN_MESSAGE_MAP(CHMXListBox, CListBox)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CHMXListBox::CHMXListBox() : CHMXEditLock(false) {}

HBRUSH CHMXListBox::CtlColor(CDC* dc, UINT) {
  dc->SetBkColor(m_back);
  dc->SetTextColor(m_text);
  return static_cast<HBRUSH>(m_backBrush.GetSafeHandle());
}

// The item data must be null or point to a null-terminated string that is still alive at drawing
// time. Null data writes no text.
void CHMXListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!m_ownerDrawn || !item) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  dc->SetBkColor(kYellow);
  dc->SetTextColor(m_text);
  CRect rect(item->rcItem);
  rect.top += 4;
  CFont font;
  font.CreateFont(21, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  CFont* old = dc->SelectObject(&font);
  const auto* text = reinterpret_cast<LPCSTR>(item->itemData);
  if (text) dc->TextOut(rect.left, rect.top, text, static_cast<int>(std::strlen(text)));
  // The font is a local, so it must leave the context before its destructor deletes it.
  dc->SelectObject(old);
}

// ---------------------------------------------------------------------------------------------------------
// CHMXListCtrl

CHMXListCtrl::CHMXListCtrl() : m_back(GetSysColor(COLOR_WINDOW)), m_text(GetSysColor(COLOR_WINDOWTEXT)) {}

// The area behind the rows and the cells behind the text have separate colours in a list view;
// setting one alone would leave the text on blocks of the old colour.
bool CHMXListCtrl::SetBkClr(COLORREF colour) {
  m_back = colour;
  if (m_hWnd) {
    SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour));
    SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(colour));
  }
  return true;
}

bool CHMXListCtrl::GetBkClr(COLORREF& out) const {
  out = m_back;
  return true;
}

bool CHMXListCtrl::SetTextClr(COLORREF colour) {
  m_text = colour;
  if (m_hWnd) SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour));
  return true;
}

bool CHMXListCtrl::GetTextClr(COLORREF& out) const {
  out = m_text;
  return true;
}
