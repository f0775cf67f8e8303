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

// Reference counting and QueryInterface for an object of a server library that serves `Interface` (and the
// interfaces it derives from, listed in `Bases`). The object counts itself in `objects` while it lives, so
// the library's DllCanUnloadNow can ask, starts with one reference (its maker's) and deletes itself at the
// last Release, after `Released`. Further interfaces come from `Other`.
template <class Interface, class... Bases>
class ServerObject : public Interface {
 public:
  explicit ServerObject(std::atomic<LONG>& objects) : m_objects(objects) { ++m_objects; }
  ServerObject(const ServerObject&) = delete;
  ServerObject& operator=(const ServerObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == __uuidof(Interface) || ((riid == __uuidof(Bases)) || ...)) {
      *object = static_cast<Interface*>(this);
    } else {
      *object = Other(riid);
      if (!*object) return E_NOINTERFACE;
    }
    this->AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --m_refs;
    if (left == 0) {
      Released();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

 protected:
  virtual ~ServerObject() { --m_objects; }
  // Another interface the object serves (already cast), or null.
  virtual void* Other(REFIID) { return nullptr; }
  // Called once, at the last Release, before the object is deleted.
  virtual void Released() {}

 private:
  std::atomic<LONG>& m_objects;
  std::atomic<LONG> m_refs{1};
};

// A class factory's creation for a `ServerObject`: hands the new object's riid to *object and drops the
// maker's reference, so an interface the object does not serve leaves nothing behind.
template <class Object>
HRESULT HandOut(Object* made, REFIID riid, void** object) {
  if (!object) {
    if (made) made->Release();
    return E_POINTER;
  }
  *object = nullptr;
  if (!made) return E_OUTOFMEMORY;
  const HRESULT hr = made->QueryInterface(riid, object);
  made->Release();
  return hr;
}

// A copy of text (with its terminating zero) from the task allocator, as a server object hands a text out
// through a char** parameter; null when there is no memory.
char* TaskMemText(const char* text);

// Writes the class's key: "CLSID\{clsid}" with name as its value (when not null) and "InprocServer32" with
// the path of the library that holds `address` and the threading model. SELFREG_E_CLASS when the path or a
// key cannot be had.
HRESULT RegisterInprocServer(const void* address, REFCLSID clsid, const char* threadingModel,
                             const char* name = nullptr);
// Deletes what RegisterInprocServer wrote; a class that is not registered is no failure.
HRESULT UnregisterInprocServer(REFCLSID clsid);

}  // namespace platform
