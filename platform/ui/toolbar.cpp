// Tool bars and dialog bars: their items, their layout in rows, their painting and clicks. Docking and
// dragging of bars is in dockbar.cpp.
#include "platform/ui/toolbar.h"

#include <algorithm>

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/frame.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

// Keeps a tool bar's items, images and layout in a ToolBarState that hangs from the window's
// record, and lays out, paints and clicks the bar from it. The state is made with the widget and
// deleted at WM_NCDESTROY, so the methods look it up afresh and do little or nothing without a
// window. Changes that move items just clear laidOut; painting, hit tests and GetItemRect then lay
// the items out before they read a rectangle. A click runs from button down through mouse moves to
// button up, joined by m_pressed, and ends as WM_COMMAND to the owner. Command updates write their
// result into the same button styles that painting reads. The dialog bar has no such state: it is
// built from a dialog template and keeps the size it had when made.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace platform::ui {
namespace {

// The gap between two items a plain separator leaves, and the borders around the items.
const int kSeparatorWidth = 6;
const int kBorder = 2;

struct ToolButton {
  UINT id;
  UINT style;  // TBBS_*
  // The two meanings never mix, because the code tests TBBS_SEPARATOR before it reads this:
  // SetButtons turns the ids {100, ID_SEPARATOR, 101} into the values 0, 6 and 1.
  int image;   // the image index; a separator's width
  CString text;
  RECT rect;   // the place the last layout gave it (client coordinates)
};
struct ToolBarState {
  std::vector<ToolButton> buttons;
  QImage images;  // the bitmap of button images, side by side
  // Where LoadBitmap took the images, so that they can be made again when the system colours change.
  HINSTANCE bitmapModule = nullptr;
  std::string bitmapName;  // a text name, or "#<ordinal>"
  bool laidOut = false;    // rect holds the layout of the present buttons
};

// The class name is compared first because classData is an untyped pointer: the cast holds only
// for a window of this class. The result is also null once WM_NCDESTROY has cleared the pointer.
ToolBarState* StateOfBar(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && rec->className.CompareNoCase("ToolbarWindow32") == 0 ? static_cast<ToolBarState*>(rec->classData)
                                                                      : nullptr;
}

// A plain window that the tool bar paints itself (WM_PAINT) and whose items take the mouse.
QWidget* CreateToolBarWidget(HWND hWnd, QWidget* parent) {
  Record(hWnd)->classData = new ToolBarState;
  auto* widget = new QWidget(parent);
  // Without tracking, Qt sends moves only while a button is held, and OnMouseMove could not show
  // the fly-by text. The opaque attribute below stops Qt from erasing first, which is right as
  // long as OnPaint fills the whole client area.
  widget->setMouseTracking(true);
  widget->setAttribute(Qt::WA_OpaquePaintEvent);
  return widget;
}

bool MapImagesFrom(ToolBarState* state, HINSTANCE module, LPCSTR name);

// Leaves *handled false for the messages it acts on too, so the result never claims a message.
LRESULT ToolBarProc(HWND hWnd, UINT message, WPARAM, LPARAM, bool* handled) {
  *handled = false;
  if (message == WM_SYSCOLORCHANGE) {
    ToolBarState* state = static_cast<ToolBarState*>(Record(hWnd)->classData);
    // The images are read again from the resource rather than recoloured: once mapped, a pixel no
    // longer tells which of the classic colours it had. A bar that never loaded a bitmap has no
    // module and is passed over.
    if (state && state->bitmapModule) {
      // A copy, so that `asked` does not point into the very string that MapImagesFrom assigns.
      std::string name = state->bitmapName;
      // Undoes the text form of an ordinal: "#128" becomes the resource number 128 again, any
      // other name is passed as text.
      LPCSTR asked = name[0] == '#' ? MAKEINTRESOURCE(std::atoi(name.c_str() + 1)) : name.c_str();
      if (MapImagesFrom(state, state->bitmapModule, asked)) ::InvalidateRect(hWnd, nullptr, TRUE);
    }
    return 0;
  }
  if (message == WM_NCDESTROY) {
    WindowRecord* rec = Record(hWnd);
    delete static_cast<ToolBarState*>(rec->classData);
    rec->classData = nullptr;
  }
  return 0;
}

// CreateEx asks for the class by this name and StateOfBar compares with it, so the three must
// change together.
const WindowClass kToolBarClass{"ToolbarWindow32", &CreateToolBarWidget, &ToolBarProc, false};
const WindowClassRegistrar kToolBarRegistrar(&kToolBarClass);

// A DIB resource (header, colour table, bits) in the file layout the image reader takes.
QImage ImageOfDib(const BYTE* dib, DWORD size) {
  // 40 bytes are a BITMAPINFOHEADER; with fewer, the reads at offsets 14 and 32 would run past the
  // resource.
  if (size < 40) return QImage();
  DWORD headerSize = 0, colours = 0;
  std::memcpy(&headerSize, dib, 4);
  WORD bits = 0;
  std::memcpy(&bits, dib + 14, 2);
  std::memcpy(&colours, dib + 32, 4);
  // A colour count of zero means a full table for images of up to 8 bits. With 4 bits that is 16
  // entries, so the pixels begin at 14 + 40 + 16 * 4 = 118 in the file made below; with 24 bits
  // and a count of zero there is no table and they begin at 54.
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  const DWORD offset = 14 + headerSize + colours * 4;
  QByteArray file;
  // A bitmap resource lacks the 14-byte file header, so it is put in front: the mark, the file's
  // size, a reserved zero and the offset of the pixels.
  file.append("BM", 2);
  const DWORD fileSize = 14 + size;
  const DWORD reserved = 0;
  file.append(reinterpret_cast<const char*>(&fileSize), 4);
  file.append(reinterpret_cast<const char*>(&reserved), 4);
  file.append(reinterpret_cast<const char*>(&offset), 4);
  file.append(reinterpret_cast<const char*>(dib), static_cast<qsizetype>(size));
  return QImage::fromData(file, "BMP");
}

// The tool bar's images from a bitmap resource, with the classic button colours replaced by the system's:
// black, dark grey, light grey and white become button text, shadow, face and highlight.
bool MapImagesFrom(ToolBarState* state, HINSTANCE module, LPCSTR name) {
  HRSRC found = FindResource(module, name, RT_BITMAP);
  if (!found) return false;
  QImage image = ImageOfDib(static_cast<const BYTE*>(LockResource(LoadResource(module, found))),
                            SizeofResource(module, found));
  if (image.isNull()) return false;
  // Brings every source format, palette images included, to 32 bits a pixel, so that the loop can
  // read and write a row as QRgb values.
  image = image.convertToFormat(QImage::Format_RGB32);
  const struct {
    QRgb from;
    int colour;
  } map[] = {{qRgb(0, 0, 0), COLOR_BTNTEXT},
             {qRgb(128, 128, 128), COLOR_BTNSHADOW},
             {qRgb(192, 192, 192), COLOR_BTNFACE},
             {qRgb(255, 255, 255), COLOR_BTNHIGHLIGHT}};
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      for (const auto& m : map)
        if ((row[x] & 0xFFFFFF) == (m.from & 0xFFFFFF)) {
          // COLORREF and QRgb hold red and blue in opposite places, so the colour is rebuilt from
          // its parts instead of copied.
          const COLORREF c = GetSysColor(m.colour);
          row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
          // Stops at the first match, or a replaced pixel would be compared again. With white
          // button text, a black pixel turned white would go on to match the last entry and end up
          // as highlight.
          break;
        }
  }
  state->images = image;
  state->bitmapModule = module;
  // Kept as text because the caller's pointer may not outlive the call. An ordinal is a small
  // number in the pointer itself, so 7 is stored as "#7".
  state->bitmapName = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : std::string(name);
  return true;
}

// Draws image `index` of the strip (images of `size`) at x, y; nothing outside the strip.
void DrawImage(CDC* dc, const QImage& images, int index, SIZE size, int x, int y) {
  // The image must lie wholly within the strip's width. With images 16 wide in a strip of 48,
  // index 2 ends at 48 and is drawn, while index 3 would end at 64 and draws nothing.
  if (images.isNull() || index < 0 || (index + 1) * size.cx > images.width()) return;
  const QImage one = images.copy(index * size.cx, 0, size.cx, size.cy).convertToFormat(QImage::Format_RGB32);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = one.width();
  // A negative height marks the rows as running from the top down, as QImage stores them; a
  // positive one would draw the button upside down.
  info.bmiHeader.biHeight = -one.height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // The image's rows are 32-bit pixels without padding, as a top-down 32-bit DIB lies.
  dc->StretchDIBits(x, y, one.width(), one.height(), 0, 0, one.width(), one.height(), one.constBits(), &info,
                    DIB_RGB_COLORS, SRCCOPY);
}

// A disabled button's image, etched as the system etches it: every pixel of the image that is neither the
// face nor the highlight is drawn in the highlight colour one pixel down and right, then in the shadow
// colour in its place, so that the whole drawing stays readable, only greyed.
void DrawDisabledImage(CDC* dc, const QImage& images, int index, SIZE size, int x, int y) {
  if (images.isNull() || index < 0 || (index + 1) * size.cx > images.width()) return;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  std::vector<POINT> ink;
  for (int row = 0; row < std::min<int>(size.cy, images.height()); ++row)
    for (int column = 0; column < size.cx; ++column) {
      const QRgb p = images.pixel(index * size.cx + column, row);
      const COLORREF c = RGB(qRed(p), qGreen(p), qBlue(p));
      // This comparison works because MapImagesFrom has already turned light grey and white into
      // the present face and highlight colours.
      if (c != face && c != light) ink.push_back(POINT{column, row});
    }
  // The shadow pass comes second, so it wins where the two overlap. With ink at (3,3) and (4,4),
  // the highlight of the first falls on (4,4) and is covered, and the one at (5,5) stays.
  for (const POINT& p : ink) dc->SetPixel(x + p.x + 1, y + p.y + 1, light);
  for (const POINT& p : ink) dc->SetPixel(x + p.x, y + p.y, shadow);
}

}  // namespace

// The coordinates are those of the whole strip, not of the bar, and the colour is the one after
// mapping. CLR_INVALID answers for a window that is no tool bar, a bar without images and a point
// outside them.
COLORREF ToolBarImagePixel(HWND bar, int x, int y) {
  ToolBarState* state = StateOfBar(bar);
  if (!state || state->images.isNull() || !state->images.valid(x, y)) return CLR_INVALID;
  const QRgb p = state->images.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace platform::ui

using namespace platform::ui;

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SIZE()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID) {
  // The CBRS_ bits are kept here and taken out of the style the window is created with; layout and
  // painting read them from m_dwStyle.
  m_dwStyle = dwStyle & CBRS_ALL;  // the bar's own style bits
  m_dwCtrlStyle = dwCtrlStyle;
  CRect rect;
  if (pParentWnd) pParentWnd->GetClientRect(&rect);
  // One row of buttons with the border above and below: buttons 22 high give a bar of 26.
  rect.bottom = rect.top + m_sizeButton.cy + 2 * kBorder;
  if (!CWnd::Create("ToolbarWindow32", nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD, rect, pParentWnd, nID)) {
    return FALSE;
  }
  AttachToDockSite(pParentWnd);
  return TRUE;
}

BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  return LoadToolBar(AfxFindResourceHandle(lpszResourceName, RT_TOOLBAR), lpszResourceName);
}

// The resource is a run of 16-bit words: version, image width, image height, item count, then one
// id for each item. The window must exist already, since the buttons are stored in its state. A
// missing bitmap does not fail the call; the result is that of SetButtons.
BOOL CToolBar::LoadToolBar(HINSTANCE module, LPCSTR lpszResourceName) {
  HRSRC found = FindResource(module, lpszResourceName, RT_TOOLBAR);
  if (!found || !m_hWnd) return FALSE;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  auto word = [&](DWORD offset) { return static_cast<WORD>(data[offset] | (data[offset + 1] << 8)); };
  // The size is tested before word(0) is read, since `word` does no bounds check of its own. The
  // test below does the same for the ids: three items need 8 + 6 = 14 bytes.
  if (size < 8 || word(0) != 1) return FALSE;
  const WORD count = word(6);
  if (size < 8u + 2u * count) return FALSE;
  m_sizeImage = SIZE{word(2), word(4)};
  // The margin of 7 is also the least that SetSizes allows: images of 16 by 15 give buttons of 23
  // by 22.
  m_sizeButton = SIZE{m_sizeImage.cx + 7, m_sizeImage.cy + 7};
  std::vector<UINT> ids;
  for (WORD i = 0; i < count; ++i) ids.push_back(word(8 + 2u * i));
  // The images are the bitmap of the same name, with the button colours the system's, as LoadBitmap gives
  // them.
  if (ToolBarState* state = StateOfBar(m_hWnd)) MapImagesFrom(state, module, lpszResourceName);
  return SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  return LoadBitmap(AfxFindResourceHandle(lpszResourceName, RT_BITMAP), lpszResourceName);
}

// The layout stays valid, because the item places come from m_sizeButton and not from the bitmap,
// so a repaint is enough.
BOOL CToolBar::LoadBitmap(HINSTANCE module, LPCSTR lpszResourceName) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || !MapImagesFrom(state, module, lpszResourceName)) return FALSE;
  Invalidate();
  return TRUE;
}

// Replaces all items, so earlier texts and states are lost. A null array gives nIDCount
// separators, which SetButtonInfo can turn into buttons afterwards. Image numbers count buttons
// alone, so a separator uses up no image of the strip.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || nIDCount < 0) return FALSE;
  state->buttons.clear();
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    const UINT id = lpIDArray ? lpIDArray[i] : 0;
    if (id == ID_SEPARATOR) {
      state->buttons.push_back({0, TBBS_SEPARATOR, kSeparatorWidth, CString(), RECT{}});
    } else {
      state->buttons.push_back({id, TBBS_BUTTON, image++, CString(), RECT{}});
    }
  }
  state->laidOut = false;
  Invalidate();
  return TRUE;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state) return -1;
  for (size_t i = 0; i < state->buttons.size(); ++i) {
    // Separators are passed over even when their id matches, because those from SetButtons all
    // have the id 0. The first match wins where a command appears twice.
    if (state->buttons[i].id == nIDFind && !(state->buttons[i].style & TBBS_SEPARATOR)) return static_cast<int>(i);
  }
  return -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  return state && nIndex >= 0 && static_cast<size_t>(nIndex) < state->buttons.size()
             ? state->buttons[static_cast<size_t>(nIndex)].id
             : ID_SEPARATOR;
}

int CToolBar::GetCount() const {
  ToolBarState* state = StateOfBar(m_hWnd);
  return state ? static_cast<int>(state->buttons.size()) : 0;
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  return state && nIndex >= 0 && static_cast<size_t>(nIndex) < state->buttons.size()
             ? state->buttons[static_cast<size_t>(nIndex)].style
             : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || nIndex < 0 || static_cast<size_t>(nIndex) >= state->buttons.size()) return;
  ToolButton& button = state->buttons[static_cast<size_t>(nIndex)];
  // Command updates and mouse moves set the same style again and again; this keeps them from
  // repainting the bar each time.
  if (button.style == nStyle) return;
  // A change of kind or of the row ends moves the items; a change of state only repaints.
  if ((button.style ^ nStyle) & (TBBS_SEPARATOR | TBBS_WRAPPED)) state->laidOut = false;
  button.style = nStyle;
  Invalidate(FALSE);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || nIndex < 0 || static_cast<size_t>(nIndex) >= state->buttons.size()) {
    nID = 0;
    nStyle = 0;
    iImage = 0;
    return;
  }
  const ToolButton& button = state->buttons[static_cast<size_t>(nIndex)];
  nID = button.id;
  nStyle = button.style;
  iImage = button.image;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || nIndex < 0 || static_cast<size_t>(nIndex) >= state->buttons.size()) return;
  ToolButton& button = state->buttons[static_cast<size_t>(nIndex)];
  button.id = nID;
  button.style = nStyle;
  // A separator's width may not be negative, or its rectangle would be inverted and the items
  // after it would move back over those before.
  button.image = (nStyle & TBBS_SEPARATOR) ? std::max(0, iImage) : iImage;
  state->laidOut = false;
  Invalidate();
}

void CToolBar::SetButtonText(int nIndex, LPCSTR lpszText) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || nIndex < 0 || static_cast<size_t>(nIndex) >= state->buttons.size()) return;
  // The text is drawn inside the button's present rectangle and does not widen it, so the layout
  // stays valid.
  state->buttons[static_cast<size_t>(nIndex)].text = lpszText ? lpszText : "";
  Invalidate(FALSE);
}

CString CToolBar::GetButtonText(int nIndex) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || nIndex < 0 || static_cast<size_t>(nIndex) >= state->buttons.size()) return CString();
  return state->buttons[static_cast<size_t>(nIndex)].text;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeImage = sizeImage;
  // A button is never smaller than its image and margin: 20 by 20 asked for images of 16 by 15
  // becomes 23 by 22.
  m_sizeButton = SIZE{std::max(sizeButton.cx, sizeImage.cx + 7), std::max(sizeButton.cy, sizeImage.cy + 7)};
  if (ToolBarState* state = StateOfBar(m_hWnd)) state->laidOut = false;
  Invalidate();
}

void CToolBar::SetHeight(int cyHeight) {
  m_cyHeight = std::max(0, cyHeight);
  if (ToolBarState* state = StateOfBar(m_hWnd)) state->laidOut = false;
  Invalidate();
}

// Measuring and placing are one step: a call made just to learn a size also overwrites the items'
// rectangles, so the last call decides where they are painted and clicked. A wrapWidth of 0 means
// no wrapping by width. Without a gripper, a button of 23 by 22, a separator of 6 and another
// button lie at x 2 to 25, 25 to 31 and 31 to 54, and the size is 56 by 26.
CSize CToolBar::Layout(bool horizontal, int wrapWidth) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state) return CSize(0, 0);
  const int grip = GripperWidth();
  const int left = kBorder + (horizontal ? grip : 0);
  const int top = kBorder + (horizontal ? 0 : grip);
  int extraTop = 0;
  // Centres the row in a bar made taller by SetHeight: a height of 40 with buttons of 22 leaves
  // 14, so 7 go above. The same 7 are added below in the size, which makes 40 again.
  if (horizontal && m_cyHeight > m_sizeButton.cy + 2 * kBorder) extraTop = (m_cyHeight - m_sizeButton.cy - 2 * kBorder) / 2;
  int x = left, y = top + extraTop, right = left, bottom = y;
  for (size_t i = 0; i < state->buttons.size(); ++i) {
    ToolButton& button = state->buttons[i];
    const bool separator = (button.style & TBBS_SEPARATOR) != 0;
    if (!horizontal) {
      // One item a row; a separator is a gap of its width between two buttons.
      const int height = separator ? std::min(button.image, kSeparatorWidth) : m_sizeButton.cy;
      // The cap matters for a separator widened to hold a control: one 100 wide takes just 6
      // pixels of height in an upright bar.
      button.rect = RECT{left, y, left + m_sizeButton.cx, y + height};
      y += height;
      right = std::max(right, left + static_cast<int>(m_sizeButton.cx));
      bottom = y;
      continue;
    }
    const int width = separator ? button.image : m_sizeButton.cx;
    // The first item of a row stays there even if it is too wide, or an empty row would come
    // before it. A separator does not start a row. At a wrap width of 60, buttons of 23 begin at 2
    // and 25; a third would end at 71, beyond 58, and moves down.
    if (wrapWidth > 0 && x > left && x + width > wrapWidth - kBorder && !separator) {
      x = left;
      y += m_sizeButton.cy;
    }
    button.rect = RECT{x, y, x + width, y + m_sizeButton.cy};
    x += width;
    right = std::max(right, x);
    bottom = std::max(bottom, y + static_cast<int>(m_sizeButton.cy));
    // The item ends its row by its style, whatever the width. Since bottom was taken before the
    // move, a wrap after the last item adds no empty row.
    if (button.style & TBBS_WRAPPED) {
      x = left;
      y += m_sizeButton.cy;
    }
  }
  state->laidOut = true;
  // The buttons' tips follow the buttons (with CBRS_TOOLTIPS; their texts are asked when they show).
  std::vector<std::pair<UINT_PTR, RECT>> tips;
  for (const ToolButton& button : state->buttons) {
    if (!(button.style & TBBS_SEPARATOR) && button.id) tips.emplace_back(button.id, button.rect);
  }
  SetChildTipParts(m_hWnd, std::move(tips));
  CSize size(right + kBorder, bottom + kBorder + extraTop);
  if (horizontal && m_cyHeight > 0) size.cy = std::max(static_cast<int>(size.cy), m_cyHeight);
  // With no items the sums above would leave just the borders; the bar keeps the thickness of one
  // button instead.
  if (state->buttons.empty()) size = horizontal ? CSize(left + kBorder, m_sizeButton.cy + 2 * kBorder)
                                                : CSize(m_sizeButton.cx + 2 * kBorder, top + kBorder);
  return size;
}

// A tool bar is as long as its items, stretched or not.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL bHorz) { return Layout(bHorz != FALSE, 0); }

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  if (!(m_dwStyle & CBRS_SIZE_DYNAMIC) || (nLength == -1 && !(dwMode & (LM_MRUWIDTH | LM_COMMIT)))) {
    return CControlBar::CalcDynamicLayout(nLength, dwMode);
  }
  // A stored width of 32767 stands for a bar in one row, which Layout takes as 0.
  if (dwMode & LM_MRUWIDTH) return Layout(true, m_nMRUWidth == 32767 ? 0 : m_nMRUWidth);
  int width = nLength;
  if (dwMode & LM_LENGTHY) {
    // The narrowest wrap whose rows fit the height asked.
    const CSize oneRow = Layout(true, 0);
    width = oneRow.cx;
    // Here nLength is a height. The trials grow by a button at a time, such as 27, 50 and 73 for
    // buttons of 23, and the first that fits wins; if none does, the width of the single row
    // stays. The trials move the items, so the final Layout below must follow them.
    for (int w = m_sizeButton.cx + 2 * kBorder; w < oneRow.cx; w += m_sizeButton.cx) {
      if (Layout(true, w).cy <= nLength) {
        width = w;
        break;
      }
    }
  }
  const CSize size = Layout(true, std::max(width, static_cast<int>(m_sizeButton.cx) + 2 * kBorder));
  // Stores the width the rows really took, not the one asked. Without a gripper, 60 asked with
  // buttons of 23 gives 50, and wrapping at 50 again yields the same two a row, as the second ends
  // at 48.
  if (dwMode & LM_COMMIT) m_nMRUWidth = size.cx;
  return size;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!lpRect) return;
  if (!state || nIndex < 0 || static_cast<size_t>(nIndex) >= state->buttons.size()) {
    *lpRect = RECT{0, 0, 0, 0};
    return;
  }
  // The layout is a cache that const methods may fill, hence the cast; without the call a
  // rectangle could be that of an earlier set of items.
  const_cast<CToolBar*>(this)->EnsureLayout();
  *lpRect = state->buttons[static_cast<size_t>(nIndex)].rect;
}

void CToolBar::EnsureLayout() {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || state->laidOut) return;
  // The bar as it stands: upright when aligned to a side only, wrapped at its width while floating.
  const bool horizontal = (m_dwStyle & CBRS_ORIENT_VERT) == 0 || (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  const bool wrapped = IsFloating() && (m_dwStyle & CBRS_SIZE_DYNAMIC) && m_nMRUWidth != 32767;
  Layout(horizontal, wrapped ? m_nMRUWidth : 0);
}

int CToolBar::HitItem(CPoint point) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state) return -1;
  const_cast<CToolBar*>(this)->EnsureLayout();
  for (size_t i = 0; i < state->buttons.size(); ++i) {
    // Separators are hit as well, so callers test the style. PtInRect leaves out the right and
    // bottom edges, so x = 25 between buttons at 2 to 25 and 25 to 48 belongs to the second.
    if (::PtInRect(&state->buttons[i].rect, point)) return static_cast<int>(i);
  }
  return -1;
}

// The rectangles depend on direction and wrap width, not on the client size, so the layout is
// kept.
void CToolBar::OnSize(UINT nType, int cx, int cy) {
  CControlBar::OnSize(nType, cx, cy);
  Invalidate(FALSE);
}

void CToolBar::OnPaint() {
  CPaintDC dc(this);
  ToolBarState* state = StateOfBar(m_hWnd);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  if (!state) return;
  EnsureLayout();
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // The borders named by the style, and the gripper.
  if (m_dwStyle & CBRS_BORDER_TOP) dc.FillSolidRect(0, 0, client.Width(), 1, shadow);
  if (m_dwStyle & CBRS_BORDER_BOTTOM) dc.FillSolidRect(0, client.bottom - 1, client.Width(), 1, shadow);
  if (m_dwStyle & CBRS_BORDER_LEFT) dc.FillSolidRect(0, 0, 1, client.Height(), shadow);
  if (m_dwStyle & CBRS_BORDER_RIGHT) dc.FillSolidRect(client.right - 1, 0, 1, client.Height(), shadow);
  if (const int grip = GripperWidth()) {
    if ((m_dwStyle & CBRS_ORIENT_VERT) == 0) {
      dc.Draw3dRect(kBorder + 1, kBorder, 3, client.Height() - 2 * kBorder, light, shadow);
    } else {
      dc.Draw3dRect(kBorder, kBorder + 1, client.Width() - 2 * kBorder, 3, light, shadow);
    }
  }
  const bool flat = (m_dwCtrlStyle & TBSTYLE_FLAT) != 0;
  for (const ToolButton& button : state->buttons) {
    CRect r(button.rect);
    if (button.style & TBBS_SEPARATOR) {
      // Only a flat bar draws a line, in the middle of the gap: a separator 6 wide at 25 has it at
      // 27 and 28, with two pixels free on both sides.
      if (flat && !(button.style & TBBS_WRAPPED) && r.Width() >= 4) {
        const int mid = r.left + r.Width() / 2 - 1;
        dc.Draw3dRect(mid, r.top + 2, 2, r.Height() - 4, shadow, light);
      }
      continue;
    }
    const bool down = (button.style & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
    if (button.style & TBBS_CHECKED) {
      // A checked button shows a lighter, dithered-looking face.
      dc.FillSolidRect(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2, light);
    }
    if (down) {
      dc.Draw3dRect(&r, shadow, light);
    } else if (!flat) {
      dc.Draw3dRect(&r, light, shadow);
    }
    const int offset = down ? 1 : 0;
    // Centres the image and moves it with a sunken button: 16 in 23 leaves 3 pixels on the left,
    // or 4 when down.
    const int ix = r.left + (r.Width() - m_sizeImage.cx) / 2 + offset;
    const int iy = r.top + (r.Height() - m_sizeImage.cy) / 2 + offset;
    if (button.style & TBBS_DISABLED) {
      DrawDisabledImage(&dc, state->images, button.image, m_sizeImage, ix, iy);
    } else {
      DrawImage(&dc, state->images, button.image, m_sizeImage, ix, iy);
    }
    if ((button.style & TBBS_INDETERMINATE) && !(button.style & TBBS_DISABLED)) {
      // An indeterminate button is greyed: every other pixel of the face over the image.
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      // The start shifts by one pixel on odd rows, which makes a checkerboard. It is counted from
      // the image's corner, so the pattern is the same wherever the button lies.
      for (int y = iy; y < iy + m_sizeImage.cy; ++y)
        for (int x = ix + ((y - iy) & 1); x < ix + m_sizeImage.cx; x += 2) dc.SetPixel(x, y, face);
    }
    if (!button.text.IsEmpty()) {
      dc.SetBkMode(TRANSPARENT);
      CRect text = r;
      dc.DrawText(button.text.GetString(), button.text.GetLength(), &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    }
  }
}

void CToolBar::OnLButtonDown(UINT nFlags, CPoint point) {
  const int hit = HitItem(point);
  if (hit < 0 || (GetButtonStyle(hit) & (TBBS_SEPARATOR | TBBS_DISABLED))) {
    // Outside the buttons the bar itself is dragged.
    CControlBar::OnLButtonDown(nFlags, point);
    return;
  }
  m_pressed = hit;
  SetButtonStyle(hit, GetButtonStyle(hit) | TBBS_PRESSED);
  // With the capture the bar still gets the release when the pointer has left it; otherwise the
  // button could stay pressed.
  SetCapture();
}

void CToolBar::OnMouseMove(UINT nFlags, CPoint point) {
  const int hit = HitItem(point);
  if (m_pressed >= 0) {
    // The pressed look follows the pointer in and out of the button.
    const bool over = hit == m_pressed;
    const UINT style = GetButtonStyle(m_pressed);
    SetButtonStyle(m_pressed, over ? (style | TBBS_PRESSED) : (style & ~TBBS_PRESSED));
  } else if (!m_dragging) {
    ShowFlyBy(hit >= 0 && !(GetButtonStyle(hit) & TBBS_SEPARATOR) ? GetItemID(hit) : 0);
  }
  CControlBar::OnMouseMove(nFlags, point);
}

LRESULT CToolBar::OnMouseLeave(WPARAM, LPARAM) {
  ShowFlyBy(0);
  // Off the bar its tip goes; over a control on the bar the control's tip takes over by itself.
  CPoint pointer;
  CRect rect;
  ::GetCursorPos(&pointer);
  GetWindowRect(&rect);
  if (!rect.PtInRect(pointer)) PopChildTip(m_hWnd);
  return 0;
}

void CToolBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_pressed < 0) {
    CControlBar::OnLButtonUp(nFlags, point);
    return;
  }
  const int index = m_pressed;
  // Cleared before the capture is released, so that messages the release brings find no press
  // under way.
  m_pressed = -1;
  if (GetCapture() == this) ReleaseCapture();
  UINT style = GetButtonStyle(index) & ~TBBS_PRESSED;
  SetButtonStyle(index, style);
  // Letting go elsewhere cancels the click: the pressed look is already gone, and neither check
  // state nor command follows.
  if (HitItem(point) != index) return;
  if ((style & TBBS_CHECKGROUP) == TBBS_CHECKGROUP) {
    // One button of a group of check-group buttons is checked: this one.
    int first = index, last = index;
    while (first > 0 && (GetButtonStyle(first - 1) & TBBS_CHECKGROUP) == TBBS_CHECKGROUP) --first;
    while (last + 1 < GetCount() && (GetButtonStyle(last + 1) & TBBS_CHECKGROUP) == TBBS_CHECKGROUP) ++last;
    // The group is the run of neighbouring check-group buttons; a separator or other button ends
    // it. It is tested before the plain check box because its style includes that bit, and a
    // second click would otherwise uncheck the button.
    for (int i = first; i <= last; ++i) SetButtonStyle(i, GetButtonStyle(i) & ~TBBS_CHECKED);
    SetButtonStyle(index, GetButtonStyle(index) | TBBS_CHECKED);
  } else if (style & TBBS_CHECKBOX) {
    SetButtonStyle(index, style ^ TBBS_CHECKED);
  }
  const UINT id = GetItemID(index);
  const HWND self = m_hWnd;
  CWnd* owner = GetOwner();
  // Sent last, with the id and handle read beforehand: the handler sees the new check state, and
  // nothing of the bar is used afterwards should the handler destroy it.
  if (owner) owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(self));
}

namespace {
// The state a command's update handler gives a tool-bar button.
class ToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    // Records that the handler itself decided, which keeps the default for commands without a
    // handler from overruling it.
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CToolBar*>(m_pOther);
    const UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), bOn ? style : (style | TBBS_DISABLED));
  }
  void SetCheck(int nCheck) override {
    auto* bar = static_cast<CToolBar*>(m_pOther);
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1) style |= TBBS_CHECKED;
    if (nCheck == 2) style |= TBBS_INDETERMINATE;
    // Adds the check-box style even for 0, so a button whose handler calls SetCheck toggles itself
    // on the next click. Values other than 1 and 2 clear both marks.
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
  }
  void SetText(LPCSTR) override {}
};
}  // namespace

void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  ToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  // The count is read again on each turn, because a handler may change the buttons. m_nIndex must
  // be set before DoUpdate, since ToolCmdUI finds its button by it.
  for (int i = 0; i < GetCount(); ++i) {
    if (GetButtonStyle(i) & TBBS_SEPARATOR) continue;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = GetItemID(i);
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (!bStretch) return CSize(m_sizeDefault);
  // Stretched, the bar asks for 32767 along its direction and keeps its own size across it: one of
  // 300 by 40 gives 32767 by 40 when horizontal and 300 by 32767 when upright.
  return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  return Create(AfxFindResourceHandle(lpszTemplateName, RT_DIALOG), pParentWnd, lpszTemplateName, nStyle, nID);
}

BOOL CDialogBar::Create(HINSTANCE module, CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  if (!pParentWnd || !lpszTemplateName || m_hWnd) return FALSE;
  HRSRC found = FindResource(module, lpszTemplateName, RT_DIALOG);
  if (!found) return FALSE;
  return CreateIndirect(pParentWnd, LockResource(LoadResource(module, found)), nStyle, nID);
}

BOOL CDialogBar::CreateIndirect(CWnd* pParentWnd, const void* tpl, UINT nStyle, UINT nID) {
  // A bar that already has a window is refused, so a second call cannot replace the first window.
  if (!pParentWnd || !tpl || m_hWnd) return FALSE;
  m_dwStyle = nStyle & CBRS_ALL;
  // The bar is a child of its parent whatever the template's frame styles say.
  const HWND bar = CreateDialogFromTemplate(this, tpl, pParentWnd->m_hWnd, 0, WS_CHILD,
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME);
  if (!bar) return FALSE;
  SetDlgCtrlID(static_cast<int>(nID));
  CRect rect;
  GetWindowRect(&rect);
  // Measured before the bar joins its dock site, while it still has the size the template gave it;
  // CalcFixedLayout works from this value alone.
  m_sizeDefault = rect.Size();
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  AttachToDockSite(pParentWnd);
  return TRUE;
}
