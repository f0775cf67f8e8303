/*
 * Keeps component categories, and the classes that belong to them, in the registry store and
 * answers queries from it. A category is a key under "Component Categories" named by its GUID,
 * with one description value per locale; a class's links are GUID-named subkeys of two lists under
 * its own CLSID key. Registration methods create and delete those keys, while queries turn subkey
 * names back into GUIDs and hand them out through a snapshot enumerator. The manager itself holds
 * nothing but its reference count, so its instances see the same data. No call order is enforced:
 * a class can be linked to a category that has no key yet.
 */
#include "platform/base/comcat.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/inprocserver.h"
#include "platform/base/lasterror.h"
#include "platform/base/registry.h"

namespace {

std::string GuidKey(const GUID& guid) {
  // The registry form takes 38 characters and a terminator, so 40 bytes are enough.
  char text[40];
  GuidToText(guid, text, sizeof text);
  return text;
}

std::string ClassKey(REFCLSID clsid, const char* list) { return "CLSID\\" + GuidKey(clsid) + "\\" + list; }

// Names of the direct subkeys of a key under HKEY_CLASSES_ROOT. A key that cannot be opened gives
// an empty list, so callers cannot tell a missing key from one without subkeys.
std::vector<std::string> Subkeys(const std::string& path) {
  std::vector<std::string> names;
  HKEY key;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites size with the length of the name it returned, so it must be set to the
    // full buffer again on each pass.
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the buffer is passed over; the loop goes on with the next index instead
    // of ending the enumeration.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

std::vector<GUID> GuidSubkeys(const std::string& path) {
  std::vector<GUID> guids;
  for (const std::string& name : Subkeys(path)) {
    GUID guid;
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters. Subkeys with other names
    // are ignored rather than reported as errors.
    if (name.size() == 38 && TextToGuid(name.c_str(), &guid)) guids.push_back(guid);
  }
  return guids;
}

bool KeyExists(const std::string& path) {
  HKEY key;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Adds one subkey per category below parent. RegCreateKeyEx also creates missing parent keys and
// opens existing ones, so repeating a registration succeeds. A count of 0 creates nothing, not
// even parent. On failure the keys already created stay.
HRESULT CreateKeys(const std::string& parent, ULONG count, const CATID categories[]) {
  if (count && !categories) return E_POINTER;
  for (ULONG i = 0; i < count; ++i) {
    HKEY key;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, (parent + "\\" + GuidKey(categories[i])).c_str(), 0, nullptr, 0,
                       KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return REGDB_E_WRITEREGDB;
    RegCloseKey(key);
  }
  return S_OK;
}

// Removes the category keys and then the list key itself when nothing is left in it.
HRESULT DeleteKeys(const std::string& parent, ULONG count, const CATID categories[]) {
  if (count && !categories) return E_POINTER;
  for (ULONG i = 0; i < count; ++i) {
    LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, (parent + "\\" + GuidKey(categories[i])).c_str());
    // A key that is already gone counts as deleted, so unregistering twice succeeds.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return REGDB_E_WRITEREGDB;
  }
  // KeyExists is asked first because Subkeys returns an empty list for a missing key too. The
  // result of this last deletion does not affect the answer.
  if (KeyExists(parent) && Subkeys(parent).empty()) RegDeleteKey(HKEY_CLASSES_ROOT, parent.c_str());
  return S_OK;
}

bool Contains(const std::vector<GUID>& list, const GUID& guid) {
  for (const GUID& g : list)
    if (g == guid) return true;
  return false;
}

// Tests one class against both filters; a count of ULONG(-1) turns its filter off and leaves its
// array unread. The class must implement at least one of the implemented categories, and
// everything it requires must be in the required list. Example: a class that implements A and
// requires R passes with implemented {A, B} and required {R, S}, but fails with required {S}.
bool ClassPasses(REFCLSID clsid, ULONG implementedCount, const CATID implemented[], ULONG requiredCount,
                 const CATID required[]) {
  // A count of 0 is not the same as ULONG(-1): with no category to match, any stays false and
  // every class is rejected.
  if (implementedCount != ULONG(-1)) {
    std::vector<GUID> has = GuidSubkeys(ClassKey(clsid, "Implemented Categories"));
    bool any = false;
    for (ULONG i = 0; i < implementedCount && !any; ++i) any = Contains(has, implemented[i]);
    if (!any) return false;
  }
  // Here a count of 0 is useful: it lets through only classes that require nothing.
  if (requiredCount != ULONG(-1)) {
    std::vector<GUID> allowed(required, required + requiredCount);
    for (const GUID& needs : GuidSubkeys(ClassKey(clsid, "Required Categories")))
      if (!Contains(allowed, needs)) return false;
  }
  return true;
}

// A snapshot enumerator over a list of values.
template <class IEnum, class T>
class ListEnum final : public IEnum {
 public:
  explicit ListEnum(std::vector<T> items, size_t position = 0) : m_items(std::move(items)), m_position(position) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IEnum)) {
      *object = static_cast<IEnum*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object, and m_refs with it, may be gone by the time
    // the value is returned.
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP Next(ULONG count, T* elements, ULONG* fetched) override {
    // The caller may omit fetched only when asking for exactly one element, since the return code
    // then tells whether it was delivered.
    if (!elements || (!fetched && count != 1)) return E_POINTER;
    ULONG n = 0;
    while (n < count && m_position < m_items.size()) elements[n++] = m_items[m_position++];
    if (fetched) *fetched = n;
    // S_FALSE means fewer than asked for: with 3 items left, Next(5) delivers 3, sets fetched to 3
    // and returns S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // Comparing with what is left, instead of adding count first, keeps m_position from passing
    // the end: Skip(5) with 3 left stops at the end and returns S_FALSE.
    size_t left = m_items.size() - m_position;
    m_position += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    m_position = 0;
    return S_OK;
  }
  // The clone gets its own copy of the items and starts at the current position; after that the
  // two move independently.
  STDMETHODIMP Clone(IEnum** clone) override {
    if (!clone) return E_POINTER;
    *clone = new (std::nothrow) ListEnum(m_items, m_position);
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<T> m_items;
  size_t m_position;
  // Starts at 1: that reference belongs to whoever receives the new enumerator, so HandOut and
  // Clone do not call AddRef.
  std::atomic<ULONG> m_refs{1};
};

template <class IEnum, class T>
HRESULT HandOut(std::vector<T> items, IEnum** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) ListEnum<IEnum, T>(std::move(items));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Value name of a locale: lower-case hexadecimal without prefix or padding, so 1033 becomes "409".
// Writing and reading both go through here and must agree.
std::string LcidName(LCID lcid) {
  char name[16];
  std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(lcid));
  return name;
}

// The description of a category in the locale, else the first one kept; false when it has none.
bool Description(REFCATID catid, LCID lcid, std::string* text) {
  HKEY key;
  std::string path = "Component Categories\\" + GuidKey(catid);
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  char data[512];
  // One byte is held back for the terminator written at data[size] below.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  bool found = RegQueryValueEx(key, LcidName(lcid).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data),
                               &size) == ERROR_SUCCESS;
  if (!found) {
    char name[64];
    DWORD nameSize = sizeof name;
    // The failed query may have changed size, so it is reset before the fallback reads the value
    // at index 0.
    size = sizeof data - 1;
    found = RegEnumValue(key, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
            ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (!found || type != REG_SZ) return false;
  data[size] = '\0';
  *text = data;
  return true;
}

class CategoriesManager final : public ICatRegister, public ICatInformation {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // IUnknown is always answered with the ICatRegister base. The object has two IUnknown bases,
    // and COM identity requires the same pointer whichever interface was asked.
    if (riid == IID_IUnknown || riid == IID_ICatRegister)
      *object = static_cast<ICatRegister*>(this);
    else if (riid == IID_ICatInformation)
      *object = static_cast<ICatInformation*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP RegisterCategories(ULONG count, CATEGORYINFO categories[]) override {
    if (count && !categories) return E_POINTER;
    for (ULONG i = 0; i < count; ++i) {
      HKEY key;
      std::string path = "Component Categories\\" + GuidKey(categories[i].catid);
      if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
      const OLECHAR* d = categories[i].szDescription;
      // The description may fill all 128 units without a terminator, so the bound is tested before
      // the character is read.
      size_t length = 0;
      while (length < 128 && d[length]) ++length;
      std::string text = platform::Utf16ToCp1252(std::u16string_view(d, length));
      LONG rc = RegSetValueEx(key, LcidName(categories[i].lcid).c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
      RegCloseKey(key);
      if (rc != ERROR_SUCCESS) return REGDB_E_WRITEREGDB;
    }
    return S_OK;
  }
  STDMETHODIMP UnRegisterCategories(ULONG count, CATID categories[]) override {
    if (count && !categories) return E_POINTER;
    for (ULONG i = 0; i < count; ++i) {
      LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, ("Component Categories\\" + GuidKey(categories[i])).c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return REGDB_E_WRITEREGDB;
    }
    return S_OK;
  }
  STDMETHODIMP RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return CreateKeys(ClassKey(clsid, "Implemented Categories"), count, categories);
  }
  STDMETHODIMP UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return DeleteKeys(ClassKey(clsid, "Implemented Categories"), count, categories);
  }
  STDMETHODIMP RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return CreateKeys(ClassKey(clsid, "Required Categories"), count, categories);
  }
  STDMETHODIMP UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID categories[]) override {
    return DeleteKeys(ClassKey(clsid, "Required Categories"), count, categories);
  }

  STDMETHODIMP EnumCategories(LCID lcid, IEnumCATEGORYINFO** out) override {
    std::vector<CATEGORYINFO> infos;
    for (const GUID& catid : GuidSubkeys("Component Categories")) {
      // Zero-initialised, so a category without a description is still listed, with an empty text.
      CATEGORYINFO info{};
      info.catid = catid;
      info.lcid = lcid;
      std::string text;
      if (Description(catid, lcid, &text)) {
        std::u16string wide = platform::Cp1252ToUtf16(text);
        // At most 127 units are copied, which leaves the last zero of the 128 as terminator.
        size_t n = wide.size() < 127 ? wide.size() : 127;
        std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), info.szDescription);
      }
      infos.push_back(info);
    }
    return HandOut(std::move(infos), out);
  }
  STDMETHODIMP GetCategoryDesc(REFCATID catid, LCID lcid, LPWSTR* description) override {
    if (!description) return E_POINTER;
    *description = nullptr;
    // Checked separately because Description returns false both for a missing category and for one
    // without text, and the caller gets a different error for each.
    if (!KeyExists("Component Categories\\" + GuidKey(catid))) return CAT_E_CATIDNOEXIST;
    std::string text;
    if (!Description(catid, lcid, &text)) return CAT_E_NODESCRIPTION;
    std::u16string wide = platform::Cp1252ToUtf16(text);
    *description = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!*description) return E_OUTOFMEMORY;
    // The text comes from the task allocator and belongs to the caller, who frees it with
    // CoTaskMemFree.
    std::copy(wide.begin(), wide.end(), *description);
    (*description)[wide.size()] = 0;
    return S_OK;
  }
  STDMETHODIMP EnumClassesOfCategories(ULONG implementedCount, const CATID implemented[], ULONG requiredCount,
                                       const CATID required[], IEnumCLSID** classes) override {
    // A null array is accepted when its count is 0 or ULONG(-1), as ClassPasses then reads nothing
    // from it.
    if ((implementedCount != ULONG(-1) && implementedCount && !implemented) ||
        (requiredCount != ULONG(-1) && requiredCount && !required))
      return E_POINTER;
    std::vector<GUID> found;
    for (const GUID& clsid : GuidSubkeys("CLSID"))
      if (ClassPasses(clsid, implementedCount, implemented, requiredCount, required)) found.push_back(clsid);
    return HandOut(std::move(found), classes);
  }
  STDMETHODIMP IsClassOfCategories(REFCLSID clsid, ULONG implementedCount, const CATID implemented[],
                                   ULONG requiredCount, const CATID required[]) override {
    return ClassPasses(clsid, implementedCount, implemented, requiredCount, required) ? S_OK : S_FALSE;
  }
  STDMETHODIMP EnumImplCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) override {
    return HandOut(GuidSubkeys(ClassKey(clsid, "Implemented Categories")), categories);
  }
  STDMETHODIMP EnumReqCategoriesOfClass(REFCLSID clsid, IEnumCATID** categories) override {
    return HandOut(GuidSubkeys(ClassKey(clsid, "Required Categories")), categories);
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

HRESULT CreateCategoriesManager(REFIID riid, void** object) {
  auto* manager = new (std::nothrow) CategoriesManager;
  if (!manager) return E_OUTOFMEMORY;
  HRESULT hr = manager->QueryInterface(riid, object);
  // Drops the reference the object was created with. After a successful QueryInterface the count
  // goes from 2 to 1 and the caller holds the object; after a failed one it goes from 1 to 0 and
  // the object is deleted.
  static_cast<ICatRegister*>(manager)->Release();
  return hr;
}

// The manager's class object lives as long as the platform library: its locks are counted but never asked.
std::atomic<LONG> g_managerLocks{0};

}  // namespace

namespace platform {

HRESULT GetCategoriesManagerClassObject(REFIID riid, void** object) {
  // Constructed on the first call and shared by later ones; the language makes that initialisation
  // happen once even when threads race.
  static StaticClassFactory factory(CreateCategoriesManager, g_managerLocks);
  return factory.QueryInterface(riid, object);
}

}  // namespace platform
