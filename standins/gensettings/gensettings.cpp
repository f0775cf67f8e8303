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
// One record shared by every component the library creates. Runs and calls add up across objects,
// and the record lasts until the library is unloaded.
GeneralSettingsRecord g_record;

class GeneralSettings final : public platform::ServerObject<IKvtSettings> {
 public:
  GeneralSettings() : ServerObject(g_objects) {}

  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  // Each text is a fresh task-allocator copy that the caller has to free.
  STDMETHODIMP GetID(char** first, char** second, char** third) override {
    ++g_record.idCalls;
    *first = platform::TaskMemText(kGeneralSettingsIds[0]);
    *second = platform::TaskMemText(kGeneralSettingsIds[1]);
    *third = platform::TaskMemText(kGeneralSettingsIds[2]);
    return S_OK;
  }
  STDMETHODIMP Run(const char* settingsPath, tagKVTMTG* display, tagKVTMTG* recording) override {
    GeneralSettingsRun run;
    // The path is copied, so the record does not depend on the caller's buffer; a null path is
    // recorded as an empty one.
    run.settingsPath = settingsPath ? settingsPath : "";
    // GeneralSettingsRun gives these two structures no initial values. Zeroing them first means a
    // null argument is recorded as all zeros rather than as indeterminate memory.
    std::memset(&run.display, 0, sizeof run.display);
    std::memset(&run.recording, 0, sizeof run.recording);
    if (display) run.display = *display;
    if (recording) run.recording = *recording;
    g_record.runs.push_back(run);
    return S_OK;
  }
};

HRESULT Create(REFIID riid, void** object) { return platform::HandOut(new (std::nothrow) GeneralSettings, riid, object); }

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

// The pointer refers to the library's own static object: the caller must not delete it, nor use it
// after the library is unloaded.
GeneralSettingsRecord* GeneralSettingsRecordOf() { return &g_record; }

}  // extern "C"
