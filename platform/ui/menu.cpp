// Menus as records behind HMENU handles, loaded from MENU resources and shown with the toolkit's menu.
#include "platform/ui/menu.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/modalloop.h"
#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

// Keeps each menu as a heap record whose address is its HMENU, with a set of the live handles, so
// a handle is checked against the set before it is followed. The free functions look up a record
// or an item and change it in place; CMenu is a thin wrapper that calls them. LoadMenu builds the
// records from resource data, and TrackPopupMenu copies them into a toolkit menu made for that one
// showing, runs it and reports the choice. The set has no lock. When g_popupMenuHook is set, it
// supplies the choice and no toolkit menu is made.
UINT (*g_popupMenuHook)(HMENU hMenu, HWND hWnd) = nullptr;

// One entry of a menu. A non-null popup makes it a pop-up entry, whose id stays 0; DestroyMenu on
// the containing menu destroys that pop-up too.
struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  CString text;
  HMENU popup = nullptr;
};

// The handle is this record's address, so a record has to stay where it was allocated until
// DestroyMenu deletes it.
struct MenuRecord {
  bool popup = false;
  std::vector<MenuItem> items;
  std::unique_ptr<CMenu> object;  // made on demand by CMenu::FromHandle
};

namespace {

// Never destroyed: objects of static lifetime that are made before the first menu (the program's application
// object with its document templates) destroy their menus after the program's statics have gone, when the
// program ends through exit() (the toolkit's end of a broken display connection) rather than from its main.
std::set<HMENU>& Menus() {
  static auto* menus = new std::set<HMENU>;
  return *menus;
}

// Turns a handle into its record, or null for a null, unknown or already destroyed handle. The set
// is asked first, so the pointer is not followed for a handle that is not in it.
MenuRecord* MenuOf(HMENU hMenu) {
  return hMenu && Menus().count(hMenu) ? reinterpret_cast<MenuRecord*>(hMenu) : nullptr;
}

HMENU NewMenu(bool popup) {
  auto* rec = new MenuRecord;
  rec->popup = popup;
  const HMENU h = reinterpret_cast<HMENU>(rec);
  Menus().insert(h);
  return h;
}

// The item at a position, or the item with the command id anywhere in the menu and its pop-ups.
MenuItem* FindMenuItem(HMENU hMenu, UINT item, UINT flags, HMENU* owner = nullptr, size_t* index = nullptr) {
  // The result points into the owning menu's item vector: inserting or erasing items there can
  // leave it dangling, so callers finish with it first or work from owner and index. Both are
  // written only when an item is found.
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec) return nullptr;
  // A position counts only in hMenu itself; pop-ups are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= rec->items.size()) return nullptr;
    if (owner) *owner = hMenu;
    if (index) *index = item;
    return &rec->items[item];
  }
  for (size_t i = 0; i < rec->items.size(); ++i) {
    MenuItem& it = rec->items[i];
    // By command, the search goes depth first and the first match wins. A pop-up entry is not
    // matched itself, only its contents, and separators are passed over so that their id 0 is not
    // taken for a command.
    if (it.popup) {
      if (MenuItem* found = FindMenuItem(it.popup, item, flags, owner, index)) return found;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = hMenu;
      if (index) *index = i;
      return &it;
    }
  }
  return nullptr;
}

// Builds an item from the arguments of the append, insert and modify calls. With MF_POPUP,
// uIDNewItem carries the pop-up's handle instead of a command id.
MenuItem MakeItem(UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuItem item;
  // MF_BYPOSITION and the other action flags belong to the call, not to the item, so they are not
  // stored.
  item.flags = uFlags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (uFlags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(uIDNewItem);
  } else {
    item.id = static_cast<UINT>(uIDNewItem);
  }
  if (!(uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && lpNewItem) item.text = lpNewItem;
  return item;
}

// Reads one level of a MENU template; returns false when the data ends early.
bool ReadMenu(const BYTE*& p, const BYTE* end, HMENU into) {
  while (p + 2 <= end) {
    // Values are 16-bit words, low byte first: the bytes 0x90 0x00 give 0x0090, a pop-up (0x10)
    // that is the last item of its level (0x80).
    const WORD flags = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    MenuItem item;
    item.flags = flags & ~0x80u;
    // A pop-up entry has no id word; its text follows the flags directly.
    if (!(flags & MF_POPUP)) {
      if (p + 2 > end) return false;
      item.id = static_cast<WORD>(p[0] | (p[1] << 8));
      p += 2;
    }
    std::u16string text;
    while (true) {
      if (p + 2 > end) return false;
      const char16_t c = static_cast<char16_t>(p[0] | (p[1] << 8));
      p += 2;
      if (!c) break;
      text += c;
    }
    item.text = CString(text.c_str());
    if (flags & MF_POPUP) {
      // The pop-up's own items come right after its text, so the recursive call moves p past them
      // and this level resumes at the next entry.
      item.popup = NewMenu(true);
      if (!ReadMenu(p, end, item.popup)) return false;
    } else if (item.id == 0 && item.text.IsEmpty()) {
      item.flags |= MF_SEPARATOR;
    }
    MenuOf(into)->items.push_back(item);
    // The end mark is tested after the item is added, because the marked item is itself part of
    // the level.
    if (flags & 0x80) return true;
  }
  return false;
}

// Copies the records into the toolkit menu, going down into pop-ups. The result is a snapshot:
// later changes to the records do not show in it.
void FillToolkitMenu(QMenu* menu, HMENU hMenu) {
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec) return;
  for (const MenuItem& item : rec->items) {
    if (item.flags & MF_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    const QString text = ToToolkitText(item.text);
    if (item.popup) {
      FillToolkitMenu(menu->addMenu(text), item.popup);
      continue;
    }
    QAction* action = menu->addAction(text);
    // TrackPopupMenu reads the command id back from this data when the action is highlighted or
    // chosen.
    action->setData(item.id);
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    // Only a checked item is made checkable, and before setChecked, since the check state has a
    // meaning only for a checkable action.
    action->setCheckable((item.flags & MF_CHECKED) != 0);
    action->setChecked((item.flags & MF_CHECKED) != 0);
  }
}

// Keeps right-button releases over the menu from choosing an item.
void IgnoreRightButton(QMenu* menu) {
  class Filter : public QObject {
   public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonPress) return false;
      // Returning true swallows the event, so the menu does not see the right button at all. The
      // filter is a child of the menu and goes with it.
      return static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
    }
  };
  menu->installEventFilter(new Filter(menu));
}

}  // namespace

}  // namespace platform::ui

using namespace platform::ui;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL IsMenu(HMENU hMenu) { return MenuOf(hMenu) != nullptr; }

// Destroys the pop-ups below the menu first, then the menu with its CMenu from FromHandle.
// Pointers to that CMenu are dangling afterwards.
BOOL DestroyMenu(HMENU hMenu) {
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec) return FALSE;
  for (const MenuItem& item : rec->items) {
    if (item.popup) DestroyMenu(item.popup);
  }
  // The handle leaves the set and the CMenu loses it before the record is deleted; otherwise the
  // CMenu's destructor, which runs within that delete, could find the menu still alive.
  Menus().erase(hMenu);
  if (rec->object) rec->object->m_hMenu = nullptr;
  delete rec;
  return TRUE;
}

HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName) {
  HRSRC found = FindResource(hInstance, lpMenuName, RT_MENU);
  if (!found) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(hInstance, found)));
  const BYTE* end = p + SizeofResource(hInstance, found);
  // Data too short for the four header bytes is refused before p moves past them.
  if (end - p < 4) return nullptr;
  p += 4;  // version and header size
  const HMENU menu = CreateMenu();
  // A template that ends early gives no menu at all rather than a partial one.
  if (!ReadMenu(p, end, menu)) {
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec) return FALSE;
  rec->items.push_back(MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec) return FALSE;
  if (uFlags & MF_BYPOSITION) {
    // A position past the end appends: with 3 items, position 10 or 0xFFFFFFFF becomes 3.
    const size_t at = uPosition >= rec->items.size() ? rec->items.size() : uPosition;
    rec->items.insert(rec->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(uFlags, uIDNewItem, lpNewItem));
    return TRUE;
  }
  HMENU owner = nullptr;
  size_t index = 0;
  // By command, the new item goes in front of the one found, in whichever pop-up holds that one;
  // without a match nothing is inserted.
  if (!FindMenuItem(hMenu, uPosition, uFlags, &owner, &index)) return FALSE;
  auto& items = MenuOf(owner)->items;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

// Replaces the entry as a whole: a check mark or greying survives only if uFlags names it again,
// and the text only if it is passed again.
BOOL ModifyMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuItem* item = FindMenuItem(hMenu, uPosition, uFlags);
  if (!item) return FALSE;
  *item = MakeItem(uFlags, uIDNewItem, lpNewItem);
  return TRUE;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!FindMenuItem(hMenu, uPosition, uFlags, &owner, &index)) return FALSE;
  auto& items = MenuOf(owner)->items;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  MenuItem* item = FindMenuItem(hMenu, uPosition, uFlags);
  if (!item) return FALSE;
  // The pop-up's handle is copied first because RemoveMenu erases the item that item points to.
  // The pop-up is destroyed only once no entry here refers to it.
  const HMENU popup = item->popup;
  RemoveMenu(hMenu, uPosition, uFlags);
  if (popup) DestroyMenu(popup);
  return TRUE;
}

int GetMenuItemCount(HMENU hMenu) {
  MenuRecord* rec = MenuOf(hMenu);
  return rec ? static_cast<int>(rec->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec || nPos < 0 || static_cast<size_t>(nPos) >= rec->items.size()) return 0xFFFFFFFF;
  const MenuItem& item = rec->items[static_cast<size_t>(nPos)];
  return item.popup ? 0xFFFFFFFF : item.id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec || nPos < 0 || static_cast<size_t>(nPos) >= rec->items.size()) return nullptr;
  return rec->items[static_cast<size_t>(nPos)].popup;
}

// uCheck serves twice: MF_BYPOSITION in it says how to find the item, MF_CHECKED gives the new
// state. MF_UNCHECKED is 0, so leaving MF_CHECKED out clears the mark.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  MenuItem* item = FindMenuItem(hMenu, uIDCheckItem, uCheck);
  if (!item) return 0xFFFFFFFF;
  const DWORD previous = item->flags & MF_CHECKED;
  item->flags = (item->flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
  return previous;
}

UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  MenuItem* item = FindMenuItem(hMenu, uIDEnableItem, uEnable);
  if (!item) return 0xFFFFFFFF;
  const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together. MF_ENABLED is 0, so enabling a greyed item clears them and
  // returns the earlier MF_GRAYED.
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenuItem* item = FindMenuItem(hMenu, uId, uFlags);
  if (!item) return 0xFFFFFFFF;
  // A pop-up reports its item count in the bits above the low byte: 3 items and no other state
  // give 0x300 | 0x10 = 0x310.
  if (item->popup) return MF_POPUP | (static_cast<UINT>(GetMenuItemCount(item->popup)) << 8) | (item->flags & 0xFF);
  return item->flags;
}

int GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  MenuItem* item = FindMenuItem(hMenu, uIDItem, flags);
  if (!item) return 0;
  // Without a buffer the call only measures: the full length, not counting the terminator.
  if (!lpString || cchMax <= 0) return item->text.GetLength();
  // One place is kept for the terminator: "Open" with cchMax 4 copies "Ope" and returns 3.
  const int n = std::min(cchMax - 1, item->text.GetLength());
  std::memcpy(lpString, item->text.GetString(), static_cast<size_t>(n));
  lpString[n] = '\0';
  return n;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, LPCRECT) {
  if (!MenuOf(hMenu)) return FALSE;
  // The window holding the capture gives it up before the menu opens.
  CancelMode();
  // Sent before the toolkit menu is filled, so that checks, greying or items the owner changes in
  // its handler appear in the menu.
  if (hWnd && !(uFlags & TPM_NONOTIFY)) ::SendMessage(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  UINT chosen = 0;
  {
    platform::ModalLoopScope modal;  // the menu's own loop, as the system ran one while a menu was open
    if (g_popupMenuHook) {
      chosen = g_popupMenuHook(hMenu, hWnd);
    } else {
      QMenu menu;
      // The menu has to be filled before sizeHint is asked, as its size depends on its items.
      FillToolkitMenu(&menu, hMenu);
      // The point is the menu's left, centre or right edge, and its top, middle or bottom.
      const QSize size = menu.sizeHint();
      // For x = 100 and a menu 80 wide, left is 20 with TPM_RIGHTALIGN and 60 with
      // TPM_CENTERALIGN. If both flags are given, the right edge wins.
      int left = x, top = y;
      if (uFlags & TPM_RIGHTALIGN) {
        left = x - size.width();
      } else if (uFlags & TPM_CENTERALIGN) {
        left = x - size.width() / 2;
      }
      if (uFlags & TPM_BOTTOMALIGN) {
        top = y - size.height();
      } else if (uFlags & TPM_VCENTERALIGN) {
        top = y - size.height() / 2;
      }
      // Without TPM_RIGHTBUTTON a right-button release does not choose.
      if (!(uFlags & TPM_RIGHTBUTTON)) IgnoreRightButton(&menu);
      if (hWnd && !(uFlags & TPM_NONOTIFY)) {
        // The owner hears of each item the pointer highlights (the frame shows its prompt).
        QObject::connect(&menu, &QMenu::hovered, [hWnd, hMenu](QAction* action) {
          const UINT id = action->data().toUInt();
          const WORD flags = static_cast<WORD>(MF_HILITE | (action->menu() ? MF_POPUP : 0) | (action->isEnabled() ? 0 : MF_GRAYED));
          // Messages run while the menu is open, so the owner may have been destroyed since; the
          // same test is made again after the menu closes.
          if (::IsWindow(hWnd)) ::SendMessage(hWnd, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(hMenu));
        });
      }
      // exec returns null when the menu is dismissed, which leaves chosen at 0, the value for no
      // choice.
      if (QAction* action = menu.exec(QPoint(left, top))) chosen = action->data().toUInt();
    }
  }
  // Tells the owner that the menu has closed, before any command reaches it, whether or not
  // something was chosen.
  if (hWnd && !(uFlags & TPM_NONOTIFY) && ::IsWindow(hWnd)) ::SendMessage(hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // The choice arrives after the call has returned, through the owner's queue.
  if (chosen && hWnd) ::PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS) {
  return TrackPopupMenu(hMenu, uFlags, x, y, 0, hWnd, nullptr);
}

// Accelerator tables are the resource's entries: flags, key, command (and a padding word), the last
// entry's flags carrying 0x80.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName) {
  HRSRC found = FindResource(hInstance, lpTableName, RT_ACCELERATOR);
  // The handle is the address of the resource data itself; TranslateAccelerator walks those bytes
  // directly.
  return found ? static_cast<HACCEL>(LockResource(LoadResource(hInstance, found))) : nullptr;
}

int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  if (!hAccTable || !lpMsg || !hWnd) return 0;
  const bool keyDown = lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN;
  if (!keyDown && lpMsg->message != WM_CHAR) return 0;
  // GetKeyState gives the keyboard as of the last input message taken, so the modifiers are those
  // that went with this key and not those held down by now.
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  const BYTE* entry = reinterpret_cast<const BYTE*>(hAccTable);
  while (true) {
    const WORD flags = static_cast<WORD>(entry[0] | (entry[1] << 8));
    const WORD key = static_cast<WORD>(entry[2] | (entry[3] << 8));
    const WORD id = static_cast<WORD>(entry[4] | (entry[5] << 8));
    bool match = false;
    // A virtual-key entry needs exactly its modifiers: flags 0x09 with key 0x53 match Ctrl+S but
    // not Ctrl+Shift+S. An entry without 0x01 is compared with the typed character alone.
    if (flags & 0x01) {
      match = keyDown && lpMsg->wParam == key && shift == ((flags & 0x04) != 0) && control == ((flags & 0x08) != 0) &&
              alt == ((flags & 0x10) != 0);
    } else {
      match = lpMsg->message == WM_CHAR && lpMsg->wParam == key;
    }
    if (match) {
      ::SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(id, 1), 0);
      return 1;
    }
    // Tested after the match, so the last entry is tried as well. This mark is the loop's only end
    // apart from a match; a table has to carry it.
    if (flags & 0x80) return 0;
    entry += 8;
  }
}

// ---------------------------------------------------------------------------------------------------------
// CMenu

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() {
  // A CMenu that attached or created its menu destroys it here. One made by FromHandle belongs to
  // the record and must not, since the record is what deletes it.
  if (m_hMenu && MenuOf(m_hMenu) && MenuOf(m_hMenu)->object.get() != this) ::DestroyMenu(m_hMenu);
}

HMENU CMenu::GetSafeHmenu() const {
  // The volatile copy keeps the null test in the compiled code; a compiler may otherwise assume
  // that this is never null and drop it.
  const CMenu* volatile self = this;
  return self ? self->m_hMenu : nullptr;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
  MenuRecord* rec = MenuOf(hMenu);
  if (!rec) return nullptr;
  // Made at the first request and kept, so repeated calls for one handle give the same object.
  if (!rec->object) {
    rec->object = std::make_unique<CMenu>();
    rec->object->m_hMenu = hMenu;
  }
  return rec->object.get();
}

BOOL CMenu::Attach(HMENU hMenu) {
  // An object that already holds a menu refuses another, so the one it holds is not lost. A null
  // handle from a failed load or an unknown one is refused too.
  if (m_hMenu || !MenuOf(hMenu)) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

// Gives the menu up without destroying it; from then on the caller has to see to its destruction.
HMENU CMenu::Detach() {
  const HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
  return Attach(::LoadMenu(AfxFindResourceHandle(lpszResourceName, RT_MENU), lpszResourceName));
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  const BOOL ok = ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  return ok;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The first call measures and the second copies, with one more byte for the terminator. For a
  // missing item both return 0 and rString becomes empty.
  const int length = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  const int n = ::GetMenuString(m_hMenu, nIDItem, buffer.data(), length + 1, nFlags);
  rString = CString(buffer.data(), n);
  return n;
}
