/*
 * Shows a message box built at run time as an in-memory dialog template instead of from a
 * resource. KvMsgBox loads the texts and calls Show, which lays out the items in pixels, converts
 * them to dialog units in a template block and runs it modally. The dialog procedure is a plain
 * function, so it reaches the running box through a file-wide pointer, and the check box choices
 * are file-wide too. The answer is a button id combined with the ids of the checked boxes. When
 * the Details button is the answer, the box is shown a second time with a details pane in place of
 * that button.
 */
#include "prompter/kvmsgbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bedrock/sysstatus.h"
#include "platform/base/encoding.h"
#include "platform/base/globalmem.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "prompter/kvmsgboxbuilder.h"

// A system-modal box stays in front of every window.
#ifndef DS_SYSMODAL
#define DS_SYSMODAL 0x2
#endif

namespace prompter {
namespace {

// String ids and English texts of the buttons and check boxes, in TextIndex order.
struct TextSource {
  UINT stringId;
  const char* english;
};
const TextSource kTexts[kTextCount] = {
    {63744, "OK"},          {63745, "Cancel"},      {63746, "&Ignore"},     {63747, "&Retry"},
    {63748, "&Abort"},      {63749, "&Help"},       {63750, "&Yes"},        {63756, "Yes to &All"},
    {63751, "&No"},         {63757, "No to A&ll"},  {63752, "&Continue"},   {63753, "Details"},
    {63754, "Do not ask me again"},                 {63755, "Do not show this message again"},
};

// Pixels: a button is 82 wide and the next starts 88 further on, which leaves a gap of 6.
const int kButtonWidth = 82;
const int kButtonStep = 88;

// Ids of the check boxes last clicked: the ask-again or show-again box, and the caller's box (0: none); from
// the closing on, only those that are checked. They outlive one showing so that the box reopened for its
// details keeps the user's choice; every KvMsgBox call starts with none.
WORD g_againClicked = 0;
WORD g_userClicked = 0;

// The box being shown, for its dialog procedure.
CKvMsgBox* g_showing = nullptr;

// The text is an index into the loaded texts, not a string id.
struct ButtonSpec {
  WORD id;
  int text;
};

// The low four bits of the flags choose the set, and a value without a case gives OK alone. The
// order matters twice: it is the order from left to right, and the position of a button is what
// the default-button flag selects.
std::vector<ButtonSpec> ButtonsOf(unsigned int flags) {
  std::vector<ButtonSpec> buttons;
  const unsigned int set = flags & 0xF;
  auto yesNo = [&] {
    buttons.push_back({KVID_YES, kTextYes});
    if (flags & KVMB_YESTOALL) buttons.push_back({KVID_YESTOALL, kTextYesToAll});
    buttons.push_back({KVID_NO, kTextNo});
    if (flags & KVMB_NOTOALL) buttons.push_back({KVID_NOTOALL, kTextNoToAll});
  };
  switch (set) {
    case 1:
      buttons = {{KVID_OK, kTextOk}, {KVID_CANCEL, kTextCancel}};
      break;
    case 2:
      buttons = {{KVID_ABORT, kTextAbort}, {KVID_RETRY, kTextRetry}, {KVID_IGNORE, kTextIgnore}};
      break;
    case 3:
      yesNo();
      // The platform's cancel id, so that Escape presses it; it answers KVID_CANCEL all the same.
      buttons.push_back({IDCANCEL, kTextCancel});
      break;
    case 4:
      yesNo();
      break;
    case 5:
      buttons = {{KVID_RETRY, kTextRetry}, {KVID_CANCEL, kTextCancel}};
      break;
    case 8:
      buttons = {{KVID_CONTINUE, kTextContinue}, {KVID_ABORT, kTextAbort}};
      break;
    default:
      buttons = {{KVID_OK, kTextOk}};
      break;
  }
  // Details and Help are appended after the set, so they do not shift the positions of the buttons
  // that the default flag counts.
  if (flags & KVMB_DETAILS) buttons.push_back({KVID_DETAILS, kTextDetails});
  if (flags & KVMB_HELP) buttons.push_back({KVID_HELP, kTextHelp});
  return buttons;
}

// The filler used for the details pane when the caller supplies none.
void FillWithStatusStack(HWND pane) {
  const std::string text = StatusStackText();
  ::SetWindowText(pane, text.c_str());
}

// Low byte first, as the template format wants it: 0x1234 is written as 0x34, 0x12.
void AppendWord(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>(value >> 8));
}
// Template strings are UTF-16 with a terminating zero word; a null text becomes the terminator
// alone.
void AppendText(std::vector<BYTE>& out, const char* text) {
  for (char16_t c : platform::Cp1252ToUtf16(text ? text : "")) AppendWord(out, static_cast<WORD>(c));
  AppendWord(out, 0);
}
// Copies the record exactly as it lies in memory, so it suits only structures whose layout equals
// that of the template format.
template <typename T>
void AppendRecord(std::vector<BYTE>& out, const T& record) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
  out.insert(out.end(), bytes, bytes + sizeof record);
}

// Serves whichever box g_showing points to; without one, each message is left to the default
// handling. A TRUE return means the message was dealt with here.
INT_PTR KvMsgBoxProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  CKvMsgBox* box = g_showing;
  if (!box) return FALSE;
  if (message == WM_INITDIALOG) {
    HWND focus = nullptr;
    for (const auto& item : box->Items()) {
      HWND control = ::GetDlgItem(hDlg, item->m_id);
      if (!control) continue;
      ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(box->Font()), FALSE);
      // Restores the choice made before the box was reopened for its details. On a first showing
      // both ids are 0 and nothing is checked.
      if (item->m_kind == kCheckBox && (item->m_id == g_againClicked || item->m_id == g_userClicked))
        ::CheckDlgButton(hDlg, item->m_id, BST_CHECKED);
      if (item->m_default) focus = control;
      // The pane's control exists only from here on, so this is where its filler can write into
      // it.
      if (item->m_kind == kDetailsPane && item->m_filler) item->m_filler(control);
    }
    if (focus) ::SetFocus(focus);
    return FALSE;  // the focus is set
  }
  if (message != WM_COMMAND) return FALSE;
  const WORD id = LOWORD(wParam);
  // The whole wParam is compared, so the notification code in its high word must be 0. This answer
  // and the one for IDCANCEL carry no check box ids.
  if (wParam == IDOK) {
    ::EndDialog(hDlg, KVID_OK);
    return TRUE;
  }
  if (wParam == IDCANCEL) {
    ::EndDialog(hDlg, KVID_CANCEL);
    return TRUE;
  }
  // Taken without closing the box.
  if (id == 8 || id == KVID_HELP) return TRUE;
  // A click only notes which box was touched; whether it is checked is read when a button closes
  // the dialog.
  if (id == KVID_ASKAGAIN || id == KVID_SHOWAGAIN) {
    g_againClicked = id;
    return TRUE;
  }
  if (id == KVID_USERCHECK) {
    g_userClicked = id;
    return TRUE;
  }
  // A nonzero notification code in the high word makes wParam larger than any id, so notifications
  // such as those of the details edit control do not pass for buttons.
  if (wParam <= KVID_DETAILS) {
    // What the kept states hold from here is what the boxes show at closing, not that they were clicked: the
    // box reopened with its details opens with them, and a box clicked twice is unchecked.
    if (g_againClicked && ::IsDlgButtonChecked(hDlg, g_againClicked) != BST_CHECKED) g_againClicked = 0;
    if (g_userClicked && ::IsDlgButtonChecked(hDlg, g_userClicked) != BST_CHECKED) g_userClicked = 0;
    // Button and check box ids share one number, so the caller has to mask out the button part
    // before comparing it, as KvMsgBox does with KVID_BUTTONMASK.
    const int result = static_cast<int>(wParam) | g_againClicked | g_userClicked;
    ::EndDialog(hDlg, result);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Gathers what Layout needs from the screen, so that Layout itself makes no display calls. Both
// measuring functions keep the font handle, not a copy of the font, so the font must outlive the
// metrics.
MsgBoxMetrics MsgBoxMetrics::FromDisplay(HFONT font) {
  MsgBoxMetrics m;
  m.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  m.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  m.iconWidth = GetSystemMetrics(SM_CXICON);
  m.iconHeight = GetSystemMetrics(SM_CYICON);
  // The template names no font of its own, so its units follow the system's base units and not the
  // font given here.
  const LONG units = GetDialogBaseUnits();
  m.baseUnitX = LOWORD(units);
  m.baseUnitY = HIWORD(units);
  // DT_CALCRECT draws nothing and extends the rectangle downwards as lines wrap, so the height
  // passed in does not limit the result. DT_NOPREFIX makes an ampersand count as a character.
  m.measureWrapped = [font](const char* text, int width, int height) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(static_cast<HGDIOBJ>(font));
    RECT rect{0, 0, width, height};
    dc.DrawText(text, static_cast<int>(std::strlen(text)), &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // The font has to be out of the device context before the context goes, since a selected font
    // cannot be deleted properly later.
    dc.SelectObject(old);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  };
  m.measureLine = [font](const char* text) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(static_cast<HGDIOBJ>(font));
    const int width = dc.GetTextExtent(text, static_cast<int>(std::strlen(text))).cx;
    dc.SelectObject(old);
    return width;
  };
  return m;
}

CKvMsgBoxItem::CKvMsgBoxItem(int kind, const char* text, WORD id, RECT rect) : m_kind(kind), m_id(id), m_rect(rect) {
  m_text[0] = '\0';
  if (text) {
    // strncpy leaves no terminator when the text fills the buffer, so the last byte is set by
    // hand; longer texts are cut.
    std::strncpy(m_text, text, sizeof m_text - 1);
    m_text[sizeof m_text - 1] = '\0';
  }
}

CKvMsgBox::CKvMsgBox() {
  // The system's message font; the box owns this copy until it is destroyed.
  LOGFONT logFont{};
  if (GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont)) m_font = CreateFontIndirect(&logFont);
}

CKvMsgBox::~CKvMsgBox() {
  DeleteItems();
  if (m_font) DeleteObject(m_font);
}

void CKvMsgBox::DeleteItems() {
  m_items.clear();
  m_itemCount = 0;
}

const CKvMsgBoxItem* CKvMsgBox::Find(WORD id) const {
  for (const auto& item : m_items)
    if (item->m_id == id) return item.get();
  return nullptr;
}

// Each text falls back to English on its own, so an instance that lacks some of the strings gives
// a mixture. Must run before Layout, which copies the button texts into the items.
void CKvMsgBox::LoadTexts(HINSTANCE instance) {
  m_instance = instance;
  for (int i = 0; i < kTextCount; ++i) {
    if (!instance || LoadString(instance, kTexts[i].stringId, m_texts[i], sizeof m_texts[i]) <= 0) {
      std::strncpy(m_texts[i], kTexts[i].english, sizeof m_texts[i] - 1);
      m_texts[i][sizeof m_texts[i] - 1] = '\0';
    }
  }
}

void CKvMsgBox::SetCaption(const char* caption) {
  // A null caption leaves the one set before in place.
  if (!caption) return;
  std::strncpy(m_caption, caption, sizeof m_caption - 1);
  m_caption[sizeof m_caption - 1] = '\0';
}

// Places everything from top to bottom in pixels: icon and text, details pane, button row, check
// boxes. Widths are settled last, because each part may widen the box. The items, the box size and
// the base units stored here are what WriteTemplate reads.
void CKvMsgBox::Layout(const char* text, unsigned int flags, KvMsgBoxFiller filler, const char* checkText,
                       const MsgBoxMetrics& metrics) {
  DeleteItems();
  m_checkText = checkText;
  if (!text) text = "";

  // The text is measured whole, though its control keeps at most 1,023 bytes of it.
  const SIZE measured = metrics.measureWrapped(text, metrics.screenWidth / 2, metrics.screenHeight / 2);
  RECT textRect{8, 8, measured.cx + 16, measured.cy + 21};
  RECT iconRect{0, 0, 0, 0};
  // The text has id 100, or 101 when an icon takes 100; the details pane gets the id after the
  // text's.
  WORD textId = 100;
  int iconId = 0;
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: iconId = 32513; break;
    case MB_ICONQUESTION: iconId = 32514; break;
    case MB_ICONEXCLAMATION: iconId = 32515; break;
    case MB_ICONASTERISK: iconId = 32516; break;
    default: break;
  }
  if (iconId) {
    iconRect = RECT{8, 8, metrics.iconWidth + 10, metrics.iconHeight + 10};
    auto icon = std::make_unique<CKvMsgBoxItem>(kIcon, nullptr, WORD(100), iconRect);
    icon->m_iconId = iconId;
    m_items.push_back(std::move(icon));
    textId = 101;
    textRect.left += iconRect.right;
    textRect.right += iconRect.right;
    const int textHeight = textRect.bottom - textRect.top;
    const int iconHeight = iconRect.bottom - iconRect.top;
    // Moves a text lower than the icon towards the icon's middle. With an icon from 8 to 42 and a
    // text from 8 to 34, the top becomes 8 + (34 - 26) / 2 = 12. The bottom is worked out from the
    // moved top: 34 + (42 + 12 - 8 - 34) / 2 = 40.
    if (textHeight < iconHeight) {
      textRect.top = textRect.top + (iconHeight - textHeight) / 2;
      textRect.bottom = textRect.bottom + (iconRect.bottom + textRect.top - iconRect.top - textRect.bottom) / 2;
    }
  }
  m_items.push_back(std::make_unique<CKvMsgBoxItem>(kStatic, text, textId, textRect));

  const std::vector<ButtonSpec> buttons = ButtonsOf(flags);
  const int count = static_cast<int>(buttons.size());
  int width = std::max<int>(textRect.right, count * kButtonStep + 10);
  int y = std::max<int>(iconRect.bottom, textRect.bottom) + 8;

  if (flags & KVMB_SHOWDETAILS) {
    // The pane takes the width known at this point; a check box that widens the box later does not
    // stretch it.
    width = std::max(width, 400);
    RECT paneRect{8, y, width - 8, y + 200};
    auto pane = std::make_unique<CKvMsgBoxItem>(kDetailsPane, nullptr, WORD(textId + 1), paneRect);
    pane->m_filler = filler ? filler : FillWithStatusStack;
    m_items.push_back(std::move(pane));
    y = paneRect.bottom + 16;
  }

  const int buttonTop = y;
  y += 23;
  // Icon, text and pane come before the buttons and check boxes after them, so this index finds
  // the buttons again when they get their horizontal places.
  const size_t firstButton = m_items.size();
  for (int i = 0; i < count; ++i) {
    auto button = std::make_unique<CKvMsgBoxItem>(kButton, m_texts[buttons[i].text], buttons[i].id,
                                                  RECT{0, buttonTop, 0, buttonTop + 23});
    // The flag counts in steps of 0x100: 0 picks the first button, 0x100 the second. If it names a
    // position past the last button, none is the default and the dialog procedure sets no focus.
    button->m_default = static_cast<unsigned int>(i) * 0x100 == (flags & MB_DEFMASK) ? 1 : 0;
    m_items.push_back(std::move(button));
  }

  // Adds a box 16 high, 8 below the previous row, moves y to its bottom and returns its right
  // edge. A text 120 wide ends at 17 + 120 + 26 = 163.
  auto addCheckBox = [&](const char* boxText, WORD id) {
    RECT rect{17, y + 8, 17 + metrics.measureLine(boxText) + 26, y + 24};
    m_items.push_back(std::make_unique<CKvMsgBoxItem>(kCheckBox, boxText, id, rect));
    y = rect.bottom;
    return rect.right;
  };
  // Wide enough for the widest check box (at least 37 without any).
  int checkRight = 29;
  // The ask-again box wins when both flags are set; the caller's own box goes below whichever is
  // there.
  if (flags & KVMB_ASKAGAIN)
    checkRight = addCheckBox(m_texts[kTextAskAgain], KVID_ASKAGAIN);
  else if (flags & KVMB_SHOWAGAIN)
    checkRight = addCheckBox(m_texts[kTextShowAgain], KVID_SHOWAGAIN);
  if (checkText) checkRight = std::max(checkRight, addCheckBox(checkText, KVID_USERCHECK));
  width = std::max(width, checkRight + 8);

  // Centres the row; the 7 makes up for the gap of 6 after the last button. Three buttons in a
  // width of 274 start at (274 - 264 + 7) / 2 = 8, then 96 and 184, and the last ends at 266.
  int x = (width - count * kButtonStep + 7) / 2;
  for (int i = 0; i < count; ++i, x += kButtonStep) {
    RECT& rect = m_items[firstButton + i]->m_rect;
    rect.left = x;
    rect.right = x + kButtonWidth;
  }

  m_itemCount = static_cast<WORD>(m_items.size());
  m_x = 0;
  m_y = 0;
  // Pixels become dialog units, a quarter of the base width and an eighth of the base height each,
  // rounded down. With a base width of 8, 274 pixels give 137 units.
  m_cx = static_cast<short>(width * 4 / metrics.baseUnitX);
  m_cy = static_cast<short>((y + 8) * 8 / metrics.baseUnitY);
  m_style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME;
  if (flags & MB_SYSTEMMODAL) m_style |= DS_SYSMODAL;
  m_baseX = metrics.baseUnitX;
  m_baseY = metrics.baseUnitY;
}

// Writes the result of Layout as a dialog template and returns it in a movable block that the
// caller must free, or null when memory cannot be had. Each item starts on a four-byte boundary,
// as the format demands.
HGLOBAL CKvMsgBox::WriteTemplate() const {
  std::vector<BYTE> out;
  DLGTEMPLATE header{m_style, m_extendedStyle, m_itemCount, m_x, m_y, m_cx, m_cy};
  AppendRecord(out, header);
  AppendWord(out, 0);  // no menu
  AppendWord(out, 0);  // the default class
  AppendText(out, m_caption);
  for (const auto& item : m_items) {
    while (out.size() % 4) out.push_back(0);
    DWORD style = WS_CHILD | WS_VISIBLE;
    // The format's numbers for the system classes: 0x80 button, 0x81 edit, 0x82 static.
    WORD classOrdinal = 0x82;
    switch (item->m_kind) {
      case kIcon: style |= SS_ICON; break;
      case kButton:
        classOrdinal = 0x80;
        style |= WS_TABSTOP | (item->m_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case kEdit:
        classOrdinal = 0x81;
        style |= WS_BORDER | WS_GROUP | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
        break;
      case kCheckBox:
        classOrdinal = 0x80;
        style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
      case kDetailsPane:
        classOrdinal = 0x81;
        style |= WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_GROUP | WS_TABSTOP | ES_READONLY | ES_MULTILINE |
                 ES_AUTOVSCROLL | ES_AUTOHSCROLL;
        break;
      default: style |= SS_LEFT; break;
    }
    const RECT& r = item->m_rect;
    DLGITEMTEMPLATE t{style,
                      0,
                      static_cast<short>(r.left * 4 / m_baseX),
                      static_cast<short>(r.top * 8 / m_baseY),
                      static_cast<short>((r.right - r.left) * 4 / m_baseX),
                      static_cast<short>((r.bottom - r.top) * 8 / m_baseY),
                      item->m_id};
    AppendRecord(out, t);
    // 0xFFFF announces that a number follows instead of a string, here for the class and below for
    // the icon's resource id.
    AppendWord(out, 0xFFFF);
    AppendWord(out, classOrdinal);
    if (item->m_kind == kIcon) {
      AppendWord(out, 0xFFFF);
      AppendWord(out, static_cast<WORD>(item->m_iconId));
    } else {
      AppendText(out, item->m_kind == kDetailsPane ? "" : item->m_text);
    }
    AppendWord(out, 0);  // no creation data
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, out.size());
  if (!block) return nullptr;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(bytes, out.data(), out.size());
  GlobalUnlock(block);
  return block;
}

// Returns -1 when the template cannot be made or locked, or the dialog fails to open. The items
// live only for this one showing.
int CKvMsgBox::Show(HWND owner, const char* text, unsigned int flags, KvMsgBoxFiller filler, const char* checkText) {
  m_owner = owner;
  Layout(text, flags, filler, checkText, MsgBoxMetrics::FromDisplay(m_font));
  if (!(flags & KVMB_NOBEEP)) MessageBeep(flags & 0xF0);
  int result = -1;
  if (HGLOBAL block = WriteTemplate()) {
    auto* dialogTemplate = static_cast<LPCDLGTEMPLATE>(GlobalLock(block));
    // Set before the dialog is created, because WM_INITDIALOG arrives during that call. The
    // earlier pointer is put back so that a box opened while another is showing returns control to
    // it.
    CKvMsgBox* previous = g_showing;
    g_showing = this;
    if (dialogTemplate)
      result = static_cast<int>(DialogBoxIndirectParam(m_instance, dialogTemplate, owner, KvMsgBoxProc, 0));
    g_showing = previous;
    GlobalUnlock(block);
    GlobalFree(block);
  }
  DeleteItems();
  return result;
}

std::string StatusStackText() {
  std::string out;
  DWORD code = 0;
  std::string text;
  __int64 time = 0;
  SysStatus::GetLast(&code, &text, &time);
  // The first entry is written before GetPrev is asked, so the text has at least one line. Lines
  // end in CR LF, which a multi-line edit control needs to break them.
  do {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(code));
    out += hex;
    out += ": ";
    out += SysStatus::LocalTimeText(time);
    out += " - ";
    out += text;
    out += "\r\n";
  } while (SysStatus::GetPrev(&code, &text, &time));
  return out;
}

}  // namespace prompter

int KvMsgBox(HWND owner, const char* text, const char* caption, unsigned int flags, KvMsgBoxFiller filler,
             HINSTANCE instance, const char* checkText, unsigned int) {
  prompter::g_againClicked = 0;
  prompter::g_userClicked = 0;
  prompter::CKvMsgBox& box = prompter::Builder();
  box.LoadTexts(instance ? instance : PrompterGetInstance());
  box.SetCaption(caption);
  int result = box.Show(owner, text, flags, filler, checkText);
  // The -1 of a failure has every bit set, so it is ruled out before masking. The second showing
  // drops the Details button, so it cannot ask for details again, and its answer is the one
  // returned.
  if (result != -1 && (result & KVID_BUTTONMASK) == KVID_DETAILS)
    result = box.Show(owner, text, (flags & ~KVMB_DETAILS) | KVMB_SHOWDETAILS, filler, checkText);
  return result;
}
