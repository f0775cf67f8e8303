// The stand-in signal-file server's library: a class factory for each of its three classes and the exports
// of an in-process server, which registers the classes in the registry store under their class ids.
#include "platform/base/inprocserver.h"
#include "standins/sigserver/sigobjects.h"

namespace sigserver {

namespace {

// One count is handed to all three factories, so a lock taken through one of them keeps the
// library loaded for every class.
std::atomic<LONG> g_locks{0};

HRESULT CreateLocator(REFIID riid, void** object) { return CreateObject(CLSID_SignalFileLocator, riid, object); }
HRESULT CreateInfo(REFIID riid, void** object) { return CreateObject(CLSID_SignalInfo, riid, object); }
HRESULT CreateGroup(REFIID riid, void** object) { return CreateObject(CLSID_ElectrodeGroup, riid, object); }

platform::StaticClassFactory g_locatorFactory(CreateLocator, g_locks);
platform::StaticClassFactory g_infoFactory(CreateInfo, g_locks);
platform::StaticClassFactory g_groupFactory(CreateGroup, g_locks);

// Registration and unregistration walk this list, while GetClassObject picks its factory in a
// chain of its own; a new class needs an entry in both.
const CLSID* const kClasses[] = {&CLSID_SignalFileLocator, &CLSID_SignalInfo, &CLSID_ElectrodeGroup};

}  // namespace

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  platform::StaticClassFactory* factory = clsid == CLSID_SignalFileLocator ? &g_locatorFactory
                                          : clsid == CLSID_SignalInfo      ? &g_infoFactory
                                          : clsid == CLSID_ElectrodeGroup  ? &g_groupFactory
                                                                           : nullptr;
  // The result was cleared before the lookup, so a caller asking for an unknown class finds null
  // beside the code.
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  // The interface asked for is one of the factory, not of the class it makes; no object of the
  // class is created here.
  return factory->QueryInterface(riid, object);
}

}  // namespace sigserver

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  return sigserver::GetClassObject(clsid, riid, object);
}

// Either count alone keeps the library: an object may outlive the last lock, and a lock may be
// held with no object alive.
HRESULT DllCanUnloadNow() { return sigserver::g_objects == 0 && sigserver::g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  for (const CLSID* clsid : sigserver::kClasses) {
    HRESULT hr = platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), *clsid, "Both");
    // The first failure ends the loop; classes earlier in the list stay registered.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT DllUnregisterServer() {
  for (const CLSID* clsid : sigserver::kClasses) {
    HRESULT hr = platform::UnregisterInprocServer(*clsid);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // extern "C"
