// The general-settings stand-in: one component that answers its identification strings and records every
// run. See gensettingsrecord.h.
#include <atomic>
#include <cstring>
#include <new>

#include "platform/base/inprocserver.h"
#include "standins/gensettings/gensettingsrecord.h"

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};
GeneralSettingsRecord g_record;

char* TaskText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(CoTaskMemAlloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

class GeneralSettings final : public IKvtSettings {
 public:
  GeneralSettings() { ++g_objects; }
  ~GeneralSettings() { --g_objects; }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IKvtSettings)) {
      *object = static_cast<IKvtSettings*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP GetID(char** first, char** second, char** third) override {
    ++g_record.idCalls;
    *first = TaskText(kGeneralSettingsIds[0]);
    *second = TaskText(kGeneralSettingsIds[1]);
    *third = TaskText(kGeneralSettingsIds[2]);
    return S_OK;
  }
  STDMETHODIMP Run(const char* settingsPath, tagKVTMTG* display, tagKVTMTG* recording) override {
    GeneralSettingsRun run;
    run.settingsPath = settingsPath ? settingsPath : "";
    std::memset(&run.display, 0, sizeof run.display);
    std::memset(&run.recording, 0, sizeof run.recording);
    if (display) run.display = *display;
    if (recording) run.recording = *recording;
    g_record.runs.push_back(run);
    return S_OK;
  }

 private:
  std::atomic<ULONG> m_refs{0};
};

HRESULT Create(REFIID riid, void** object) {
  auto* settings = new (std::nothrow) GeneralSettings;
  if (!settings) return E_OUTOFMEMORY;
  settings->AddRef();
  const HRESULT hr = settings->QueryInterface(riid, object);
  settings->Release();
  return hr;
}

platform::StaticClassFactory g_factory{Create, g_locks};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_GeneralSettingsStandIn) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, object);
}

HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  return platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), CLSID_GeneralSettingsStandIn,
                                        "Apartment", "Allgemeine Einstellungen");
}

HRESULT DllUnregisterServer() { return platform::UnregisterInprocServer(CLSID_GeneralSettingsStandIn); }

GeneralSettingsRecord* GeneralSettingsRecordOf() { return &g_record; }

}  // extern "C"
