// The sample in-process server: one class (the counter), its class factory, and the four exports a server
// library offers.
#include <atomic>
#include <new>
#include <string>

#include "platform/base/inprocserver.h"
#include "standins/sampleserver/samplecounter.h"

namespace {

// Live objects and server locks; the library may be unloaded only when both are 0.
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

class SampleCounter final : public platform::ServerObject<ISampleCounter> {
 public:
  SampleCounter() : ServerObject(g_objects) {}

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
  LONG m_total = 0;
};

HRESULT CreateCounter(REFIID riid, void** object) {
  return platform::HandOut(new (std::nothrow) SampleCounter, riid, object);
}

// The factory's references count as server locks, so the library stays while a client holds the factory.
platform::StaticClassFactory g_factory(CreateCounter, g_locks);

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
  HRESULT hr = platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), CLSID_SampleCounter,
                                              "Both", "Sample counter");
  if (FAILED(hr)) return hr;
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
  return platform::UnregisterInprocServer(CLSID_SampleCounter);
}

}  // extern "C"
