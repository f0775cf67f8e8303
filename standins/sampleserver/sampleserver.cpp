// The sample in-process server: one class (the counter), its class factory, and the four exports a server
// library offers.
#include <atomic>
#include <new>
#include <string>

#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "standins/sampleserver/samplecounter.h"

namespace {

// Live objects and server locks; the library may be unloaded only when both are 0.
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

class SampleCounter final : public ISampleCounter {
 public:
  SampleCounter() { ++g_objects; }
  ~SampleCounter() { --g_objects; }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(ISampleCounter)) {
      *object = static_cast<ISampleCounter*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP Add(LONG amount, LONG* total) override {
    if (!total) return E_POINTER;
    m_total += amount;
    *total = m_total;
    return S_OK;
  }
  STDMETHODIMP GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = SysAllocString(u"Sample counter");
    return *name ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::atomic<ULONG> m_refs{1};
  LONG m_total = 0;
};

class SampleCounterFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object; its references count as server locks, so the library stays while a
  // client holds the factory.
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++g_locks); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--g_locks); }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* counter = new (std::nothrow) SampleCounter;
    if (!counter) return E_OUTOFMEMORY;
    HRESULT hr = counter->QueryInterface(riid, object);
    counter->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock)
      ++g_locks;
    else
      --g_locks;
    return S_OK;
  }
};

SampleCounterFactory g_factory;

std::string ClassKeyName() {
  char text[40];
  GuidToText(CLSID_SampleCounter, text, sizeof text);
  return std::string("CLSID\\") + text;
}

bool SetText(HKEY parent, const std::string& subKey, const char* name, const std::string& value) {
  HKEY key;
  if (RegCreateKeyEx(parent, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// Runs `work` with the categories manager, initialising COM on this thread for the call.
template <class Work>
HRESULT WithCategories(Work work) {
  HRESULT init = CoInitialize(nullptr);
  if (FAILED(init)) return init;
  ICatRegister* categories = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                reinterpret_cast<void**>(&categories));
  if (SUCCEEDED(hr)) {
    hr = work(categories);
    categories->Release();
  }
  CoUninitialize();
  return hr;
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_SampleCounter) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, object);
}

HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  char path[4096];
  DWORD length = GetModuleFileName(platform::ModuleOf(reinterpret_cast<const void*>(&DllRegisterServer)), path,
                                   sizeof path);
  if (length == 0 || length >= sizeof path) return SELFREG_E_CLASS;
  std::string key = ClassKeyName();
  if (!SetText(HKEY_CLASSES_ROOT, key, nullptr, "Sample counter") ||
      !SetText(HKEY_CLASSES_ROOT, key + "\\InprocServer32", nullptr, std::string(path, length)) ||
      !SetText(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", "Both"))
    return SELFREG_E_CLASS;
  return WithCategories([](ICatRegister* categories) {
    CATEGORYINFO info{};
    info.catid = CATID_SamplePlugins;
    info.lcid = 0x409;
    const char16_t description[] = u"Sample plug-ins";
    std::copy(std::begin(description), std::end(description), info.szDescription);
    HRESULT hr = categories->RegisterCategories(1, &info);
    if (FAILED(hr)) return hr;
    CATID implemented = CATID_SamplePlugins;
    return categories->RegisterClassImplCategories(CLSID_SampleCounter, 1, &implemented);
  });
}

HRESULT DllUnregisterServer() {
  HRESULT hr = WithCategories([](ICatRegister* categories) {
    CATID implemented = CATID_SamplePlugins;
    return categories->UnRegisterClassImplCategories(CLSID_SampleCounter, 1, &implemented);
  });
  if (FAILED(hr)) return hr;
  std::string key = ClassKeyName();
  RegDeleteKey(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str());
  LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

}  // extern "C"
