/*
 * Supplies the parts of an in-process COM server that do not depend on its classes: text handed to
 * callers, a static class factory and the registry entries that let the class be found. The
 * factory keeps no count of its own; its references and LockServer calls move one counter that it
 * was given by reference. Registering and unregistering build the key name through the same
 * helper, so both work on the same entries under HKEY_CLASSES_ROOT.
 */
#include "platform/base/inprocserver.h"

#include <cstring>
#include <string>

#include "platform/base/module.h"
#include "platform/base/registry.h"

namespace platform {

char* TaskMemText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(CoTaskMemAlloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

STDMETHODIMP StaticClassFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) StaticClassFactory::AddRef() { return static_cast<ULONG>(++m_locks); }

// The result is the shared counter, not this object's own count: it can still be 1 after the
// caller's last reference while a LockServer(TRUE) is outstanding.
STDMETHODIMP_(ULONG) StaticClassFactory::Release() { return static_cast<ULONG>(--m_locks); }

STDMETHODIMP StaticClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return m_create(riid, object);
}

STDMETHODIMP StaticClassFactory::LockServer(BOOL lock) {
  if (lock)
    ++m_locks;
  else
    --m_locks;
  return S_OK;
}

namespace {

std::string ClassKeyName(REFCLSID clsid) {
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

HRESULT RegisterInprocServer(const void* address, REFCLSID clsid, const char* threadingModel, const char* name) {
  const std::string path = ModulePath(address);
  if (path.empty()) return SELFREG_E_CLASS;
  const std::string key = ClassKeyName(clsid);
  // A null value name writes the key's default value, so the path becomes the default of
  // InprocServer32 and the threading model a named value beside it.
  if ((name && !SetText(key, nullptr, name)) || !SetText(key + "\\InprocServer32", nullptr, path) ||
      !SetText(key + "\\InprocServer32", "ThreadingModel", threadingModel))
    return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
  const std::string key = ClassKeyName(clsid);
  // The subkey goes first because RegDeleteKey refuses a key that still has subkeys. Its result is
  // dropped; the second deletion decides the outcome.
  RegDeleteKey(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str());
  LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

}  // namespace platform
