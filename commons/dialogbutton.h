// The suite's owner-drawn push button: a standard frame with a coloured face, a shaded face with rounded
// corners, a face blended into the window behind it, or a tab; its content is its text, its icon or a
// bitmap resource whose white pixels become transparent. The owner may latch it pushed and gives it a
// tooltip text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"

// Bits of the button style.
#define KVT_BTN_TOOLTIP 0x01
#define KVT_BTN_SHADED 0x02
#define KVT_BTN_FLAT 0x04
#define KVT_BTN_BLENDED 0x08
#define KVT_BTN_TAB 0x40

class CDialogButton : public CButton {
  DECLARE_DYNAMIC(CDialogButton)
 public:
  explicit CDialogButton(DWORD style = 0, const char* text = nullptr);
  ~CDialogButton() override;
  CDialogButton(const CDialogButton&) = delete;
  CDialogButton& operator=(const CDialogButton&) = delete;

  // None of the setters but SetPushState repaints; the owner invalidates the button after changing a look.
  void SetKvtButtonStyle(DWORD style) { m_style = style; }
  // For the tab style: 1 is the selected tab.
  void SetKvtButtonState(DWORD state) { m_state = state; }
  void SetKvtBackgroundColor(COLORREF colour) { m_back = colour; }
  // Kept only; no look uses it.
  void SetKvtBorderColor(COLORREF colour) { m_border = colour; }
  void SetKvtTextColor(COLORREF colour) { m_textColour = colour; }
  void SetKvtDefaultBkgColor();
  void SetKvtDefaultTextColor() { m_textColour = 0; }
  // The bitmap resource (its low 16 bits) of a BS_BITMAP button, in the module given by SetModuleHandle.
  void SetBitmapID(UINT id) { m_bitmapId = id; }
  void SetModuleHandle(HINSTANCE module) { m_module = module; }
  void SetTooltipText(const CString& text) { m_tooltipText = text; }
  void SetTooltipOn(int on);
  int GetTooltipOn() const { return static_cast<int>(m_style & KVT_BTN_TOOLTIP); }
  // 0 normal, 1 latched pushed; any other non-zero value shades and shifts as pushed but keeps the frame
  // and the icon unpushed. A new value repaints the button; the same value does nothing.
  void SetPushState(int state);

  // For the owner's TTN_NEEDTEXT handler: 1, with the record pointing at the tooltip text, when the
  // cursor is over this button; 0 otherwise.
  int OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  // The owner's whole TTN_NEEDTEXTA or TTN_NEEDTEXTW handler for its buttons: the first button (of those
  // whose window exists) under the cursor answers; a wide request gets a copy of the narrow answer. Always
  // TRUE (the request counts as handled), with *result 0.
  static BOOL AnswerToolTip(std::initializer_list<CDialogButton*> buttons, UINT id, NMHDR* header, LRESULT* result);

  BOOL PreTranslateMessage(MSG* msg) override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;

 protected:
  afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  // Rows bottom-up, each pixel the bytes blue, green, red and an unused fourth.
  struct Header {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
  };
  struct Pixels {
    std::unique_ptr<Header> header;  // made on first use, its size field set and the rest zero
    BITMAPINFO* Info() const { return reinterpret_cast<BITMAPINFO*>(header.get()); }
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bits;
  };
  bool IsSeeThrough() const;
  // The DC settings of an erase; for a see-through button also asks for a new capture.
  void PrepareErase(CDC* dc);
  void SetUpToolTip();
  // The bitmap's pixels as 32-bit rows into `into` (its header filled from the bitmap).
  static bool ReadPixels(CDC& dc, CBitmap& bitmap, Pixels& into);
  void Capture(CDC& item, CDC& memory, CBitmap& bitmap, const RECT& rcItem);
  void ShadeFace(CDC& memory, CBitmap& bitmap, const RECT& rcItem, bool lit, bool disabled);
  void DrawTab(CDC& memory, CBitmap& bitmap);
  void DrawBitmapContent(CDC& item, CDC& memory, const RECT& rcItem, bool disabled);

  int m_pushState = 0;
  CString m_tooltipText;
  CToolTipCtrl m_tooltip;
  UINT m_bitmapId = 0;
  DWORD m_style;
  DWORD m_state = 0;
  COLORREF m_back;
  COLORREF m_border = 0;
  COLORREF m_textColour = 0;
  CBrush m_backBrush;
  CBrush m_hollow;
  Pixels m_saved;                // the background as last captured; its header describes the work face too
  std::vector<uint32_t> m_work;  // the work face: a copy of the saved background that each draw paints on
  int m_captureNeeded = 1;
  HINSTANCE m_module = nullptr;
  BOOL m_tooltipPending = TRUE;
};
