// What every in-process server library needs beside its own classes: a class factory that lives as a static
// object of the library, and the registration of its classes under "CLSID\{...}" in the registry store.
#pragma once

#include <atomic>

#include "platform/base/com.h"

namespace platform {

// A factory for one class, kept as a static object of the server library: its references count as server
// locks (the library's DllCanUnloadNow asks `locks`), and it never deletes itself.
class StaticClassFactory final : public IClassFactory {
 public:
  // create: makes an object of the class and asks it for riid; *object is null on failure.
  using Create = HRESULT (*)(REFIID riid, void** object);
  StaticClassFactory(Create create, std::atomic<LONG>& locks) : m_create(create), m_locks(locks) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // Aggregation is refused (CLASS_E_NOAGGREGATION).
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  Create m_create;
  std::atomic<LONG>& m_locks;
};

// Writes the class's key: "CLSID\{clsid}" with name as its value (when not null) and "InprocServer32" with
// the path of the library that holds `address` and the threading model. SELFREG_E_CLASS when the path or a
// key cannot be had.
HRESULT RegisterInprocServer(const void* address, REFCLSID clsid, const char* threadingModel,
                             const char* name = nullptr);
// Deletes what RegisterInprocServer wrote; a class that is not registered is no failure.
HRESULT UnregisterInprocServer(REFCLSID clsid);

}  // namespace platform
