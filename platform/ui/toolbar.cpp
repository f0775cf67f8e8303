// Tool bars and dialog bars.
#include "platform/ui/toolbar.h"

#include <algorithm>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QToolBar>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/frame.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/windowinternal.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

LRESULT CControlBar::OnSizeParent(WPARAM wParam, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  if (!layout || !(GetStyle() & WS_VISIBLE)) return 0;
  CRect own;
  GetWindowRect(&own);
  RECT& free = layout->rect;
  RECT place = free;
  if (m_dwStyle & CBRS_ALIGN_TOP) {
    place.bottom = std::min(free.bottom, free.top + own.Height());
    free.top = place.bottom;
    layout->sizeTotal.cy += place.bottom - place.top;
  } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
    place.top = std::max(free.top, free.bottom - own.Height());
    free.bottom = place.top;
    layout->sizeTotal.cy += place.bottom - place.top;
  } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
    place.right = std::min(free.right, free.left + own.Width());
    free.left = place.right;
    layout->sizeTotal.cx += place.right - place.left;
  } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
    place.left = std::max(free.left, free.right - own.Width());
    free.right = place.left;
    layout->sizeTotal.cx += place.right - place.left;
  } else {
    return 0;
  }
  if (!wParam) MoveWindow(&place);
  return 0;
}

namespace platform::ui {
namespace {

struct ToolButton {
  UINT id;
  UINT style;  // TBBS_*
  QAction* action;
};
struct ToolBarState {
  std::vector<ToolButton> buttons;
  QImage images;  // the bitmap of button images, one per button in a row
  // Where LoadBitmap took the images, so that they can be made again when the system colours change.
  HINSTANCE bitmapModule = nullptr;
  std::string bitmapName;  // a text name, or "#<ordinal>"
};

ToolBarState* StateOfBar(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && rec->className.CompareNoCase("ToolbarWindow32") == 0 ? static_cast<ToolBarState*>(rec->classData)
                                                                      : nullptr;
}

void ApplyStyle(ToolButton& button) {
  if (!button.action) return;
  button.action->setCheckable((button.style & TBBS_CHECKBOX) != 0 || (button.style & TBBS_CHECKED) != 0);
  button.action->setChecked((button.style & TBBS_CHECKED) != 0);
  button.action->setEnabled((button.style & TBBS_DISABLED) == 0);
}

QWidget* CreateToolBarWidget(HWND hWnd, QWidget* parent) {
  Record(hWnd)->classData = new ToolBarState;
  auto* bar = new QToolBar(parent);
  bar->setMovable(false);
  return bar;
}

bool MapImagesFrom(ToolBarState* state, HINSTANCE module, LPCSTR name);
void ShowImages(HWND hWnd, ToolBarState* state, SIZE imageSize);

LRESULT ToolBarProc(HWND hWnd, UINT message, WPARAM, LPARAM, bool* handled) {
  *handled = false;
  if (message == WM_SYSCOLORCHANGE) {
    ToolBarState* state = static_cast<ToolBarState*>(Record(hWnd)->classData);
    if (state && state->bitmapModule) {
      std::string name = state->bitmapName;
      LPCSTR asked = name[0] == '#' ? MAKEINTRESOURCE(std::atoi(name.c_str() + 1)) : name.c_str();
      if (MapImagesFrom(state, state->bitmapModule, asked)) {
        CToolBar* bar = static_cast<CToolBar*>(CWnd::FromHandle(hWnd));
        ShowImages(hWnd, state, bar ? bar->GetImageSize() : SIZE{16, 15});
      }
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

const WindowClass kToolBarClass{"ToolbarWindow32", &CreateToolBarWidget, &ToolBarProc};
const WindowClassRegistrar kToolBarRegistrar(&kToolBarClass);

// A DIB resource (header, colour table, bits) in the file layout the image reader takes.
QImage ImageOfDib(const BYTE* dib, DWORD size) {
  if (size < 40) return QImage();
  DWORD headerSize = 0, colours = 0;
  std::memcpy(&headerSize, dib, 4);
  WORD bits = 0;
  std::memcpy(&bits, dib + 14, 2);
  std::memcpy(&colours, dib + 32, 4);
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  const DWORD offset = 14 + headerSize + colours * 4;
  QByteArray file;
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
          const COLORREF c = GetSysColor(m.colour);
          row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
          break;
        }
  }
  state->images = image;
  state->bitmapModule = module;
  state->bitmapName = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : std::string(name);
  return true;
}

// Gives the buttons their images again, in order, skipping separators.
void ShowImages(HWND hWnd, ToolBarState* state, SIZE imageSize) {
  int image = 0;
  for (ToolButton& button : state->buttons) {
    if (button.style & TBBS_SEPARATOR) continue;
    if (button.action)
      button.action->setIcon(QIcon(QPixmap::fromImage(
          state->images.copy(image * imageSize.cx, 0, imageSize.cx, imageSize.cy))));
    ++image;
  }
}

}  // namespace

COLORREF ToolBarImagePixel(HWND bar, int x, int y) {
  ToolBarState* state = StateOfBar(bar);
  if (!state || state->images.isNull() || !state->images.valid(x, y)) return CLR_INVALID;
  const QRgb p = state->images.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace platform::ui

using namespace platform::ui;

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (!IsWindowVisible()) return 0;
  CWnd* owner = GetOwner();
  OnUpdateCmdUI(owner ? static_cast<CCmdTarget*>(owner) : this, static_cast<BOOL>(wParam));
  return 0;
}

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  CWnd* owner = GetOwner();
  return owner && owner->SendMessage(WM_COMMAND, wParam, lParam) != 0;
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CWnd::OnNotify(wParam, lParam, pResult)) return TRUE;
  CWnd* owner = GetOwner();
  if (!owner) return FALSE;
  *pResult = owner->SendMessage(WM_NOTIFY, wParam, lParam);
  return TRUE;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID) {
  m_dwStyle = dwStyle & 0xFFFF;  // the bar's own style bits
  CRect rect;
  if (pParentWnd) pParentWnd->GetClientRect(&rect);
  rect.bottom = rect.top + m_sizeButton.cy + 6;
  return CWnd::Create("ToolbarWindow32", nullptr, (dwStyle & 0xFFFF0000) | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName) { return LoadToolBar(AfxGetResourceHandle(), lpszResourceName); }

BOOL CToolBar::LoadToolBar(HINSTANCE module, LPCSTR lpszResourceName) {
  HRSRC found = FindResource(module, lpszResourceName, RT_TOOLBAR);
  if (!found || !m_hWnd) return FALSE;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  auto word = [&](DWORD offset) { return static_cast<WORD>(data[offset] | (data[offset + 1] << 8)); };
  if (size < 8 || word(0) != 1) return FALSE;
  const WORD count = word(6);
  if (size < 8u + 2u * count) return FALSE;
  m_sizeImage = SIZE{word(2), word(4)};
  m_sizeButton = SIZE{m_sizeImage.cx + 7, m_sizeImage.cy + 7};
  std::vector<UINT> ids;
  for (WORD i = 0; i < count; ++i) ids.push_back(word(8 + 2u * i));
  if (ToolBarState* state = StateOfBar(m_hWnd)) {
    if (HRSRC bitmap = FindResource(module, lpszResourceName, RT_BITMAP)) {
      state->images = ImageOfDib(static_cast<const BYTE*>(LockResource(LoadResource(module, bitmap))),
                                 SizeofResource(module, bitmap));
    }
  }
  return SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) { return LoadBitmap(AfxGetResourceHandle(), lpszResourceName); }

BOOL CToolBar::LoadBitmap(HINSTANCE module, LPCSTR lpszResourceName) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || !MapImagesFrom(state, module, lpszResourceName)) return FALSE;
  ShowImages(m_hWnd, state, m_sizeImage);
  return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state) return FALSE;
  auto* bar = static_cast<QToolBar*>(WidgetOf(m_hWnd));
  bar->clear();
  state->buttons.clear();
  int image = 0;
  const HWND self = m_hWnd;
  for (int i = 0; i < nIDCount; ++i) {
    const UINT id = lpIDArray ? lpIDArray[i] : 0;
    if (id == ID_SEPARATOR) {
      state->buttons.push_back({0, TBBS_SEPARATOR, bar->addSeparator()});
      continue;
    }
    QAction* action = bar->addAction(QString());
    if (!state->images.isNull()) {
      action->setIcon(QIcon(QPixmap::fromImage(state->images.copy(image * m_sizeImage.cx, 0, m_sizeImage.cx, m_sizeImage.cy))));
    }
    ++image;
    QObject::connect(action, &QAction::triggered, bar, [self, id](bool) {
      // The toolkit toggles check buttons itself; the state is read back into the button's style.
      if (ToolBarState* s = StateOfBar(self)) {
        for (ToolButton& b : s->buttons) {
          if (b.id == id && b.action && b.action->isCheckable()) {
            b.style = b.action->isChecked() ? (b.style | TBBS_CHECKED) : (b.style & ~TBBS_CHECKED);
          }
        }
      }
      CWnd* wnd = CWnd::FromHandle(self);
      CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
      if (owner) owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(self));
    });
    state->buttons.push_back({id, TBBS_BUTTON, action});
  }
  return TRUE;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state) return -1;
  for (size_t i = 0; i < state->buttons.size(); ++i) {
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
  button.style = nStyle;
  ApplyStyle(button);
}

void CToolBar::SetButtonText(int nIndex, LPCSTR lpszText) {
  ToolBarState* state = StateOfBar(m_hWnd);
  if (!state || nIndex < 0 || static_cast<size_t>(nIndex) >= state->buttons.size()) return;
  if (QAction* action = state->buttons[static_cast<size_t>(nIndex)].action) {
    action->setText(ToToolkitText(CString(lpszText)));
  }
}

namespace {
// The state a command's update handler gives a tool-bar button.
class ToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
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
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
  }
  void SetText(LPCSTR) override {}
};
}  // namespace

void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  ToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (int i = 0; i < GetCount(); ++i) {
    if (GetButtonStyle(i) & TBBS_SEPARATOR) continue;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = GetItemID(i);
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  return Create(AfxGetResourceHandle(), pParentWnd, lpszTemplateName, nStyle, nID);
}

BOOL CDialogBar::Create(HINSTANCE module, CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  if (!pParentWnd || !lpszTemplateName || m_hWnd) return FALSE;
  HRSRC found = FindResource(module, lpszTemplateName, RT_DIALOG);
  if (!found) return FALSE;
  const void* tpl = LockResource(LoadResource(module, found));
  m_dwStyle = nStyle & 0xFFFF;
  // The bar is a child of its parent whatever the template's frame styles say.
  const HWND bar = CreateDialogFromTemplate(this, tpl, pParentWnd->m_hWnd, 0, WS_CHILD,
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME);
  if (!bar) return FALSE;
  SetDlgCtrlID(static_cast<int>(nID));
  CRect rect;
  GetWindowRect(&rect);
  m_sizeDefault = rect.Size();
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return TRUE;
}
