// The stand-in file-type server: the format list and the type list of the profile that the format list's
// class key names in its value "Profile" (catalogue.h). Each object reads the profile when it is made; a
// profile that cannot be read makes every reset fail.
#include <atomic>
#include <new>
#include <string>

#include "platform/base/inprocserver.h"
#include "platform/base/registry.h"
#include "standins/filetypes/catalogue.h"
#include "tracescope/shell/filetypeserver.h"

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

constexpr const char* kClassKey = "CLSID\\{A0BF55F0-E97E-11D1-BB8F-00001B4E6868}";

// Returns an empty path when the key or value is missing, the value is not REG_SZ, or it does not
// fit the 1024-byte buffer; reading the catalogue then fails and so does every reset.
std::string ProfilePath() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char path[1024] = "";
  DWORD size = sizeof path;
  DWORD type = 0;
  const LONG result = RegQueryValueEx(key, "Profile", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  // A size of 0 has to be ruled out before the next line, where size - 1 would wrap around and
  // write outside the buffer.
  if (result != ERROR_SUCCESS || type != REG_SZ || size == 0 || size > sizeof path) return {};
  // The registry does not guarantee a terminated string, so the last byte returned is made the
  // terminator. RegisterServer stores the null too: "a.ini" comes back with size 6, and path[5] is
  // the byte written.
  path[size - 1] = '\0';
  return path;
}

// The catalogue of the registered profile and the counting of the failing call, for both lists.
class Lists {
 public:
  // The profile is read once, here; later changes to the file or the registry value reach only
  // objects made afterwards.
  Lists() { m_readable = filetypes::ReadCatalogue(ProfilePath(), m_catalogue, m_error); }

  // FALSE when the call is the failing one and its successful calls are used up.
  bool Allowed(filetypes::Call call) {
    if (call != m_catalogue.failing) return true;
    // Only calls of the failing kind are counted. With After=1 the first compares 0 < 1 and
    // passes, the second 1 < 1 and fails; with After=0 the first already fails. A Next that ends
    // in S_FALSE uses up one success as well, since it asks here before looking at the list.
    return m_calls++ < m_catalogue.failAfter;
  }
  bool Readable() const { return m_readable; }
  const filetypes::Catalogue& Catalogue() const { return m_catalogue; }

 private:
  filetypes::Catalogue m_catalogue;
  std::string m_error;
  bool m_readable = false;
  ULONG m_calls = 0;
};

class FormatList final : public platform::ServerObject<IKvtFileFormatList> {
 public:
  FormatList() : ServerObject(g_objects) {}

  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }

  STDMETHODIMP Reset() override {
    // A failed reset leaves m_next where it was. Allowed comes first, so the call is counted even
    // when the profile is unreadable.
    if (!m_lists.Allowed(filetypes::Call::FormatReset) || !m_lists.Readable()) return E_FAIL;
    m_next = 0;
    return S_OK;
  }
  STDMETHODIMP Next(char** name, char** second, ULONG* fetched) override {
    if (!name || !second) return E_POINTER;
    *name = *second = nullptr;
    // The outputs are cleared before anything can fail, so the caller finds no stale pointer or
    // count after E_FAIL or S_FALSE.
    if (fetched) *fetched = 0;
    if (!m_lists.Allowed(filetypes::Call::FormatNext) || !m_lists.Readable()) return E_FAIL;
    const auto& formats = m_lists.Catalogue().formats;
    // The position stays at the end, so further calls keep answering S_FALSE until a reset.
    if (m_next >= formats.size()) return S_FALSE;
    const filetypes::Format& format = formats[m_next];
    *name = platform::TaskMemText(format.name.c_str());
    *second = platform::TaskMemText(format.second.c_str());
    // The caller gets both texts or neither. CoTaskMemFree accepts null, so the one that was
    // allocated needs no separate case, and m_next has not moved, so the same entry can be asked
    // for again.
    if (!*name || !*second) {
      CoTaskMemFree(*name);
      CoTaskMemFree(*second);
      *name = *second = nullptr;
      return E_OUTOFMEMORY;
    }
    ++m_next;
    if (fetched) *fetched = 1;
    return S_OK;
  }

 private:
  Lists m_lists;
  size_t m_next = 0;
};

class TypeList final : public platform::ServerObject<IKvtFileTypeList> {
 public:
  TypeList() : ServerObject(g_objects) {}

  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }

  STDMETHODIMP Reset(const char* format) override {
    if (!format) return E_POINTER;
    // Dropped before the checks, so that after a failed reset Next answers E_FAIL instead of going
    // on with the previous format.
    m_format = nullptr;
    if (!m_lists.Allowed(filetypes::Call::TypeReset) || !m_lists.Readable()) return E_FAIL;
    // Points into this object's own catalogue, which does not change after construction, so it
    // stays valid as long as the object lives.
    m_format = m_lists.Catalogue().Find(format);
    m_next = 0;
    return m_format ? S_OK : E_INVALIDARG;
  }
  STDMETHODIMP Next(char** description, char** pattern, ULONG* flags, ULONG* fetched) override {
    if (!description || !pattern || !flags) return E_POINTER;
    *description = *pattern = nullptr;
    *flags = 0;
    if (fetched) *fetched = 0;
    // Readable needs no check here: m_format is set only by a reset that found the catalogue
    // readable.
    if (!m_lists.Allowed(filetypes::Call::TypeNext) || !m_format) return E_FAIL;
    if (m_next >= m_format->types.size()) return S_FALSE;
    const filetypes::FileType& type = m_format->types[m_next];
    *description = platform::TaskMemText(type.description.c_str());
    *pattern = platform::TaskMemText(type.pattern.c_str());
    if (!*description || !*pattern) {
      CoTaskMemFree(*description);
      CoTaskMemFree(*pattern);
      *description = *pattern = nullptr;
      return E_OUTOFMEMORY;
    }
    *flags = type.flags;
    ++m_next;
    if (fetched) *fetched = 1;
    return S_OK;
  }

 private:
  Lists m_lists;
  const filetypes::Format* m_format = nullptr;
  size_t m_next = 0;
};

HRESULT CreateFormatList(REFIID riid, void** object) {
  // With nothrow, a failed allocation of the object gives null instead of an exception crossing
  // the COM boundary.
  return platform::HandOut(new (std::nothrow) FormatList, riid, object);
}
HRESULT CreateTypeList(REFIID riid, void** object) {
  return platform::HandOut(new (std::nothrow) TypeList, riid, object);
}

platform::StaticClassFactory g_formatFactory{CreateFormatList, g_locks};
platform::StaticClassFactory g_typeFactory{CreateTypeList, g_locks};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid == CLSID_KvtFileFormatList) return g_formatFactory.QueryInterface(riid, object);
  if (clsid == CLSID_KvtFileTypeList) return g_typeFactory.QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Live objects and factory locks both keep the library loaded; unloading earlier would leave
// callers with pointers into unmapped code.
HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  const void* self = reinterpret_cast<const void*>(&DllRegisterServer);
  HRESULT hr = platform::RegisterInprocServer(self, CLSID_KvtFileFormatList, "Apartment", "File Formats");
  if (SUCCEEDED(hr)) hr = platform::RegisterInprocServer(self, CLSID_KvtFileTypeList, "Apartment", "File Types");
  return hr;
}

HRESULT DllUnregisterServer() {
  // Both classes are unregistered even if the first attempt fails; the first failure is the one
  // reported.
  const HRESULT formats = platform::UnregisterInprocServer(CLSID_KvtFileFormatList);
  const HRESULT types = platform::UnregisterInprocServer(CLSID_KvtFileTypeList);
  return FAILED(formats) ? formats : types;
}

}  // extern "C"
