// The registry of each module's resource tables and the lookups over it.
#include "platform/ui/resource.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/base/lasterror.h"
#include "platform/ui/internal/resourcechain.h"

namespace {

// Keeps one table pointer for each module handle and answers resource and string lookups by
// scanning that module's tables from front to back. A registrar puts its tables in the map and
// withdraws them at its end. Lookups fetch the pointer through TablesOf, which holds the mutex
// just for the map access, and then read the tables unlocked, so tables must stay alive and
// unchanged while registered. A resource handle is the address of its table entry, which is why
// loading, locking and sizing need neither a search nor a copy.
std::mutex g_resourceMutex;
// Built on the first call, so a registrar that runs during static initialisation finds the map
// ready. It takes no lock itself: the caller must hold g_resourceMutex.
std::map<HINSTANCE, const QmResourceTables*>& Modules() {
  static std::map<HINSTANCE, const QmResourceTables*> modules;
  return modules;
}

const QmResourceTables* TablesOf(HINSTANCE module) {
  std::lock_guard<std::mutex> lock(g_resourceMutex);
  auto it = Modules().find(module);
  return it == Modules().end() ? nullptr : it->second;
}

// Ordinal names compare by number; text names without regard to case, "#n" standing for ordinal n.
bool SameName(LPCSTR a, LPCSTR b) {
  auto ordinal = [](LPCSTR name, WORD* id) {
    if (IS_INTRESOURCE(name)) {
      *id = LOWORD(reinterpret_cast<ULONG_PTR>(name));
      return true;
    }
    if (name[0] == '#') {
      *id = static_cast<WORD>(std::strtoul(name + 1, nullptr, 10));
      return true;
    }
    return false;
  };
  WORD idA = 0, idB = 0;
  const bool ordA = ordinal(a, &idA), ordB = ordinal(b, &idB);
  // An ordinal never equals a text. Once one side is a number the other must be the same number,
  // so "#5" matches MAKEINTRESOURCE(5) but not "FIVE".
  if (ordA || ordB) return ordA && ordB && idA == idB;
  return CString(a).CompareNoCase(b) == 0;
}

}  // namespace

QmResourceRegistrar::QmResourceRegistrar(const QmResourceTables* tables, HINSTANCE module)
    : m_tables(tables), m_module(module) {
  {
    std::lock_guard<std::mutex> lock(g_resourceMutex);
    const QmResourceTables*& current = Modules()[module];
    m_previous = current;
    current = tables;
  }
  // Called after the lock is released: the mutex is not recursive, so a lookup made from in there
  // would deadlock.
  platform::ui::ReportSharedStringIds(module);
}

QmResourceRegistrar::~QmResourceRegistrar() {
  std::lock_guard<std::mutex> lock(g_resourceMutex);
  auto it = Modules().find(m_module);
  // Tables that are not in force at this moment leave the map as it is.
  if (it == Modules().end() || it->second != m_tables) return;
  if (m_previous)
    it->second = m_previous;
  else
    Modules().erase(it);
}

HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  const QmResourceTables* tables = TablesOf(hModule);
  if (!tables || !lpName || !lpType) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool typeSeen = false;
  for (const QmResourceEntry* e = tables->entries; e->data; ++e) {
    if (!SameName(e->type, lpType)) continue;
    typeSeen = true;
    if (SameName(e->name, lpName)) return reinterpret_cast<HRSRC>(const_cast<QmResourceEntry*>(e));
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) return nullptr;
  return const_cast<unsigned char*>(reinterpret_cast<const QmResourceEntry*>(hResInfo)->data);
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  return hResInfo ? reinterpret_cast<const QmResourceEntry*>(hResInfo)->size : 0;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

BOOL QmLoadString(HINSTANCE hInstance, UINT uID, CString& text) {
  const QmResourceTables* tables = TablesOf(hInstance);
  if (!tables) return FALSE;
  for (const QmResourceString* s = tables->strings; s->text; ++s) {
    if (s->id == uID) {
      text = CString(s->text, s->length);
      return TRUE;
    }
  }
  return FALSE;
}

int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax) {
  if (!lpBuffer || nBufferMax <= 0) return 0;
  CString text;
  if (!QmLoadString(hInstance, uID, text)) {
    *lpBuffer = '\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Leaves one byte for the terminator: a 10-byte string and a buffer of 8 give 7 bytes and the
  // result 7.
  const int n = std::min(text.GetLength(), nBufferMax - 1);
  std::memcpy(lpBuffer, text.GetString(), static_cast<size_t>(n));
  lpBuffer[n] = '\0';
  return n;
}

namespace platform::ui {

std::vector<UINT> ModuleStringIds(HINSTANCE module) {
  std::vector<UINT> ids;
  if (const QmResourceTables* tables = TablesOf(module)) {
    for (const QmResourceString* s = tables->strings; s->text; ++s) ids.push_back(s->id);
  }
  std::sort(ids.begin(), ids.end());
  // unique drops just neighbouring duplicates, hence the sort before it.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<HINSTANCE> ModulesWithResources() {
  std::lock_guard<std::mutex> lock(g_resourceMutex);
  std::vector<HINSTANCE> modules;
  for (const auto& entry : Modules()) modules.push_back(entry.first);
  return modules;
}

}  // namespace platform::ui
