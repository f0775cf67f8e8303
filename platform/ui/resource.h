// Resources: each module (the program and every shared library) carries the tables that suite_rc made from
// its resource scripts and registers them under its own module handle when it is loaded. The functions here
// name the module and never fall back to another module's resources; the framework's loaders that name none
// search the program's module and the chain of extension modules (AfxFindResourceHandle, app.h).
//
// Dialogs, menus, accelerator tables and tool bars are stored in the system's binary layouts; LockResource
// gives those bytes. Strings are Windows-1252.
#pragma once

#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/window.h"

struct HRSRC__;
typedef HRSRC__* HRSRC;


#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_DLGINIT MAKEINTRESOURCE(240)
#define RT_TOOLBAR MAKEINTRESOURCE(241)

// The generated tables. Names and types are ordinals (MAKEINTRESOURCE) or upper-case texts.
struct QmResourceEntry {
  LPCSTR type;
  LPCSTR name;
  const unsigned char* data;
  DWORD size;
};
struct QmResourceString {
  UINT id;
  const char* text;
  int length;
};
struct QmResourceTables {
  const QmResourceEntry* entries;  // ends with a null data pointer
  const QmResourceString* strings;  // ends with a null text
};
// Registers a module's tables for as long as the module is loaded. A second registration for the same module
// stands in for the first until it ends, when the first is in force again.
class QmResourceRegistrar {
 public:
  QmResourceRegistrar(const QmResourceTables* tables, HINSTANCE module);
  ~QmResourceRegistrar();
  QmResourceRegistrar(const QmResourceRegistrar&) = delete;
  QmResourceRegistrar& operator=(const QmResourceRegistrar&) = delete;

 private:
  const QmResourceTables* m_tables;
  HINSTANCE m_module;
  const QmResourceTables* m_previous = nullptr;
};

// Null (last error ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_RESOURCE_TYPE_NOT_FOUND) when the module has no
// such resource. Names and types given as texts compare without regard to case; "#101" means ordinal 101.
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);

// The module's bitmap resource (a BI_RGB device-independent bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel) as
// a new 32-bit bitmap the caller owns; null when it is missing or of another format.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName);
struct COLORMAP {
  COLORREF from;
  COLORREF to;
};
typedef COLORMAP* LPCOLORMAP;
#define CMB_MASKED 0x02
// LoadBitmap with colours replaced: each pixel of a "from" colour gets its "to" colour. Without a map, black,
// dark grey, light grey and white become the button text, shadow, face and highlight colours. Flags other
// than 0 are ignored (the bitmap is never masked).
HBITMAP CreateMappedBitmap(HINSTANCE hInstance, INT_PTR idBitmap, UINT wFlags, LPCOLORMAP lpColorMap, int iNumMaps);

// Copies the string with this id into the buffer (cut to nBufferMax - 1 bytes, terminated); returns the
// number of bytes copied, 0 when the module has no such string.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax);
// The same into a CString; FALSE when there is none.
BOOL QmLoadString(HINSTANCE hInstance, UINT uID, CString& text);

namespace platform::ui {
// The ids of the module's string table, ascending; empty for a module without resources.
std::vector<UINT> ModuleStringIds(HINSTANCE module);
// The modules whose resource tables are registered now.
std::vector<HINSTANCE> ModulesWithResources();
}  // namespace platform::ui
