/*
 * Implements the COM runtime entry points over a per-thread initialisation count, a table of
 * built-in classes and a table of loaded server libraries. CoCreateInstance goes through
 * CoGetClassObject, which needs an initialised thread and tries the categories manager, then the
 * built-in classes, then the library registered for the class. A loaded library stays in the
 * server table until CoFreeUnusedLibraries finds it willing to unload. The rest covers task
 * memory, with an IMalloc over the same heap functions, and conversion between GUIDs and text.
 */
#include "platform/base/com.h"

#include <malloc.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/comcat.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"

namespace {

// Per-thread state: model has meaning only while count is above zero, and the first initialisation
// after a drop to zero sets it afresh.
struct ThreadInit {
  int count = 0;
  DWORD model = 0;
};
thread_local ThreadInit t_init;

// path is the lookup key, so classes registered with the same path text share one entry and one
// module reference. canUnloadNow is null when the library does not export it.
struct LoadedServer {
  std::string path;
  HMODULE module;
  LPFNCANUNLOADNOW canUnloadNow;
};

// Server libraries this process loaded for COM, each with the one LoadLibrary reference COM holds. The lock
// is held while a server's DllGetClassObject or DllCanUnloadNow runs, so a library is never unloaded under
// a call into it; it is recursive because a server may create other objects while it hands out its own.
std::recursive_mutex& ServersMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
std::vector<LoadedServer>& Servers() {
  static std::vector<LoadedServer> servers;
  return servers;
}

// The registered path of the class's in-process server; false when the class has none.
bool InprocServerPath(REFCLSID clsid, std::string* path) {
  char guidText[40];
  GuidToText(clsid, guidText, sizeof guidText);
  std::string keyName = std::string("CLSID\\") + guidText + "\\InprocServer32";
  HKEY key;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  bool found = false;
  // The first query passes no buffer and only learns the type and size; the second one reads the
  // text.
  if (RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    // The extra zero byte ends the text even when the stored value has no terminator of its own.
    std::vector<char> buffer(size + 1, '\0');
    if (RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
        ERROR_SUCCESS) {
      path->assign(buffer.data());
      found = !path->empty();
    }
  }
  RegCloseKey(key);
  return found;
}

struct BuiltinClass {
  CLSID clsid;
  LPFNGETCLASSOBJECT getClassObject;
};
std::mutex& BuiltinMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<BuiltinClass>& BuiltinClasses() {
  // Built on first use, so a class can be registered from another file's static initialiser.
  static std::vector<BuiltinClass> classes;
  return classes;
}
LPFNGETCLASSOBJECT FindBuiltinClass(REFCLSID clsid) {
  std::lock_guard<std::mutex> lock(BuiltinMutex());
  for (const BuiltinClass& entry : BuiltinClasses())
    if (entry.clsid == clsid) return entry.getClassObject;
  return nullptr;
}

// Accepts exactly 38 characters, the length of a braced GUID. Stopping at the first zero keeps the
// loop, and the later look at text[38], from reading past the end of a shorter string.
bool ParseGuid16(LPCOLESTR text, GUID* guid) {
  char narrow[39];
  for (int i = 0; i < 38; ++i) {
    if (text[i] == 0 || text[i] > 0x7F) return false;
    narrow[i] = static_cast<char>(text[i]);
  }
  if (text[38] != 0 || narrow[0] != '{') return false;
  narrow[38] = '\0';
  return TextToGuid(narrow, guid);
}

}  // namespace

void platform::RegisterBuiltinClass(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject) {
  std::lock_guard<std::mutex> lock(BuiltinMutex());
  // Registering a class again replaces its function, so each class has at most one entry.
  for (BuiltinClass& entry : BuiltinClasses()) {
    if (entry.clsid == clsid) {
      entry.getClassObject = getClassObject;
      return;
    }
  }
  BuiltinClasses().push_back({clsid, getClassObject});
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  // Only the apartment bit counts as the model; other flags neither cause a mismatch nor are
  // remembered.
  DWORD model = coInit & COINIT_APARTMENTTHREADED;
  if (t_init.count > 0) {
    // A refused call leaves the count alone, so it must not be paired with CoUninitialize. The
    // S_FALSE case below does count and needs its pair.
    if (t_init.model != model) return RPC_E_CHANGED_MODE;
    ++t_init.count;
    return S_FALSE;
  }
  t_init.count = 1;
  t_init.model = model;
  return S_OK;
}

void CoUninitialize() {
  // Surplus calls are ignored, and reaching zero unloads no library.
  if (t_init.count > 0) --t_init.count;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID, REFIID riid, LPVOID* object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (t_init.count == 0) return CO_E_NOTINITIALIZED;
  if (clsid == CLSID_StdComponentCategoriesMgr && (clsContext & CLSCTX_INPROC_SERVER))
    return platform::GetCategoriesManagerClassObject(riid, object);
  if (clsContext & CLSCTX_INPROC_SERVER) {
    // FindBuiltinClass has released its lock by now, so the class's function may register or
    // create other classes without deadlocking on that non-recursive mutex.
    if (LPFNGETCLASSOBJECT builtin = FindBuiltinClass(clsid)) return builtin(clsid, riid, object);
  }
  std::string path;
  if (!(clsContext & CLSCTX_INPROC_SERVER) || !InprocServerPath(clsid, &path)) return REGDB_E_CLASSNOTREG;

  std::lock_guard<std::recursive_mutex> lock(ServersMutex());
  LPFNGETCLASSOBJECT getClassObject = nullptr;
  for (const LoadedServer& server : Servers()) {
    if (server.path == path) {
      getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(server.module, "DllGetClassObject"));
      break;
    }
  }
  if (!getClassObject) {
    HMODULE module = LoadLibrary(path.c_str());
    if (!module) return HRESULT_FROM_WIN32(GetLastError());
    getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject) {
      // No table entry holds this reference yet, so it has to be given back here.
      FreeLibrary(module);
      return CO_E_ERRORINDLL;
    }
    auto canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    // Recorded before the server is called, so a nested request for the same path finds the entry
    // instead of loading the library again. The entry remains even if the call below fails.
    Servers().push_back({path, module, canUnloadNow});
  }
  return getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, object);
  // The factory is needed only for this one call; the new object carries its own reference.
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::recursive_mutex> lock(ServersMutex());
  std::vector<LoadedServer>& servers = Servers();
  for (size_t i = 0; i < servers.size();) {
    // A server without DllCanUnloadNow cannot tell, so it stays for the life of the process.
    if (servers[i].canUnloadNow && servers[i].canUnloadNow() == S_OK) {
      FreeLibrary(servers[i].module);
      // Erasing moves the next entry into slot i, so i stays put: with A, B, C and A removed at 0,
      // B is examined next at 0.
      servers.erase(servers.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// A zero size still asks for one byte, so null means only that memory ran out.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

// Null memory allocates, and size zero frees the block and returns null. When growing fails the
// result is null too, but the old block is still the caller's to free.
LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T size) {
  if (memory && size == 0) {
    std::free(memory);
    return nullptr;
  }
  return std::realloc(memory, size ? size : 1);
}

void CoTaskMemFree(LPVOID memory) { std::free(memory); }

namespace {
// Holds no state and lives in a static, so the reference counts are constant and Release destroys
// nothing.
class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IMalloc)) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  void* Realloc(void* memory, SIZE_T size) override { return CoTaskMemRealloc(memory, size); }
  void Free(void* memory) override { CoTaskMemFree(memory); }
  // This is the usable size of the block, which can exceed the size asked for.
  SIZE_T GetSize(void* memory) override { return memory ? malloc_usable_size(memory) : static_cast<SIZE_T>(-1); }
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};
}  // namespace

HRESULT CoGetMalloc(DWORD memContext, LPMALLOC* allocator) {
  if (!allocator) return E_INVALIDARG;
  *allocator = nullptr;
  if (memContext != MEMCTX_TASK) return E_INVALIDARG;
  static TaskAllocator task;
  *allocator = &task;
  return S_OK;
}

// Returns the characters written including the terminator, 38 + 1 = 39, or 0 when the buffer is
// null or too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
  char text[40];
  if (!buffer || size < 39 || GuidToText(guid, text, sizeof text) != 38) return 0;
  for (int i = 0; i <= 38; ++i) buffer[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
  return 39;
}

// The caller owns the text and frees it with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, 39);
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  return ParseGuid16(text, clsid) ? NOERROR : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (!text || !iid) return E_INVALIDARG;
  // Malformed text gives E_INVALIDARG here, the same as a null argument, whereas CLSIDFromString
  // tells the two apart.
  return ParseGuid16(text, iid) ? S_OK : E_INVALIDARG;
}
