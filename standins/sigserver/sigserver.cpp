// The stand-in signal-file server's library: a class factory for its three classes and the exports of an
// in-process server, which registers the classes in the registry store under their class ids.
#include <string>

#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "standins/sigserver/sigobjects.h"

namespace sigserver {

namespace {

std::atomic<LONG> g_locks{0};

class Factory final : public IClassFactory {
 public:
  explicit Factory(const CLSID& clsid) : m_clsid(clsid) {}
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
  // The factories are static objects; their references count as server locks.
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++g_locks); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--g_locks); }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreateObject(m_clsid, riid, object);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock)
      ++g_locks;
    else
      --g_locks;
    return S_OK;
  }

 private:
  CLSID m_clsid;
};

Factory g_locatorFactory(CLSID_SignalFileLocator);
Factory g_infoFactory(CLSID_SignalInfo);
Factory g_groupFactory(CLSID_ElectrodeGroup);

const CLSID* const kClasses[] = {&CLSID_SignalFileLocator, &CLSID_SignalInfo, &CLSID_ElectrodeGroup};

std::string ClassKeyName(const CLSID& clsid) {
  char text[40];
  GuidToText(clsid, text, sizeof text);
  return std::string("CLSID\\") + text;
}

bool SetText(const std::string& subKey, const char* name, const std::string& value) {
  HKEY key;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  Factory* factory = clsid == CLSID_SignalFileLocator ? &g_locatorFactory
                     : clsid == CLSID_SignalInfo      ? &g_infoFactory
                     : clsid == CLSID_ElectrodeGroup  ? &g_groupFactory
                                                      : nullptr;
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  return factory->QueryInterface(riid, object);
}

}  // namespace sigserver

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  return sigserver::GetClassObject(clsid, riid, object);
}

HRESULT DllCanUnloadNow() { return sigserver::g_objects == 0 && sigserver::g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  char path[4096];
  DWORD length = GetModuleFileName(platform::ModuleOf(reinterpret_cast<const void*>(&DllRegisterServer)), path,
                                   sizeof path);
  if (length == 0 || length >= sizeof path) return SELFREG_E_CLASS;
  for (const CLSID* clsid : sigserver::kClasses) {
    const std::string key = sigserver::ClassKeyName(*clsid);
    if (!sigserver::SetText(key + "\\InprocServer32", nullptr, std::string(path, length)) ||
        !sigserver::SetText(key + "\\InprocServer32", "ThreadingModel", "Both"))
      return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT DllUnregisterServer() {
  for (const CLSID* clsid : sigserver::kClasses) {
    const std::string key = sigserver::ClassKeyName(*clsid);
    RegDeleteKey(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str());
    LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, key.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
  }
  return S_OK;
}

}  // extern "C"
