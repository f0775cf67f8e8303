// The message box's builder: its items, their layout in pixels and the dialog template made from them.
// The layout depends only on the metrics passed in, so that it gives the same result on every display.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/ui/gdi.h"
#include "prompter/kvmsgbox.h"

namespace prompter {

// What the layout needs from the display: screen and icon sizes, the dialog base units, and the message
// font's text measurements.
struct MsgBoxMetrics {
  int screenWidth = 0;
  int screenHeight = 0;
  int iconWidth = 0;
  int iconHeight = 0;
  int baseUnitX = 8;  // pixels per 4 horizontal dialog units
  int baseUnitY = 16;  // pixels per 8 vertical dialog units
  // Size of the text word-wrapped (no prefix processing) within width x height pixels.
  std::function<SIZE(const char* text, int width, int height)> measureWrapped;
  // Width of the text on one line.
  std::function<int(const char* text)> measureLine;

  // The display's metrics with this font.
  static MsgBoxMetrics FromDisplay(HFONT font);
};

enum ItemKind { kIcon = 127, kButton = 128, kEdit = 129, kStatic = 130, kCheckBox = 134, kDetailsPane = 135 };

class CKvMsgBoxItem {
 public:
  CKvMsgBoxItem(int kind, const char* text, WORD id, RECT rect);
  virtual ~CKvMsgBoxItem() = default;

  int m_kind;
  char m_text[1024];
  WORD m_id;
  RECT m_rect;
  int m_default = 0;
  int m_iconId = 0;
  KvMsgBoxFiller m_filler = nullptr;
};

// Indexes of the button and check-box texts.
enum TextIndex {
  kTextOk, kTextCancel, kTextIgnore, kTextRetry, kTextAbort, kTextHelp, kTextYes, kTextYesToAll, kTextNo,
  kTextNoToAll, kTextContinue, kTextDetails, kTextAskAgain, kTextShowAgain, kTextCount
};

class CKvMsgBox {
 public:
  CKvMsgBox();
  virtual ~CKvMsgBox();
  CKvMsgBox(const CKvMsgBox&) = delete;
  CKvMsgBox& operator=(const CKvMsgBox&) = delete;

  // Loads the button texts from the instance's strings, English texts for missing ones.
  void LoadTexts(HINSTANCE instance);
  // Copies the caption (cut to 1,023 characters); null keeps the previous one.
  void SetCaption(const char* caption);
  // Makes the items and the dialog's size for the flags.
  void Layout(const char* text, unsigned int flags, KvMsgBoxFiller filler, const char* checkText,
              const MsgBoxMetrics& metrics);
  // The dialog template in a movable block (GlobalFree it), or null.
  HGLOBAL WriteTemplate() const;
  // Shows the box once: layout, beep, template, modal loop. The dialog's result, or -1.
  int Show(HWND owner, const char* text, unsigned int flags, KvMsgBoxFiller filler, const char* checkText);
  void DeleteItems();

  const std::vector<std::unique_ptr<CKvMsgBoxItem>>& Items() const { return m_items; }
  const CKvMsgBoxItem* Find(WORD id) const;
  HFONT Font() const { return m_font; }
  const char* Text(int index) const { return m_texts[index]; }

  DWORD m_style = 0;
  DWORD m_extendedStyle = 0;
  WORD m_itemCount = 0;
  short m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;

 private:
  HFONT m_font = nullptr;
  HWND m_owner = nullptr;
  HINSTANCE m_instance = nullptr;
  std::vector<std::unique_ptr<CKvMsgBoxItem>> m_items;
  char m_caption[1024] = {};
  char m_texts[kTextCount][100] = {};
  const char* m_checkText = nullptr;
  int m_baseX = 8;
  int m_baseY = 16;
};

// The process's builder (made when Prompter is attached).
CKvMsgBox& Builder();

// The status stack as the details pane lists it: one line per record, newest first.
std::string StatusStackText();

}  // namespace prompter
