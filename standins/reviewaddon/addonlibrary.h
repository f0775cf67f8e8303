// The review add-on stand-in as its tests use it: the library loaded by its path for as long as the object
// lives, its classes registered on a thread with COM, and the records it keeps read through its export.
#pragma once

#include "platform/base/module.h"
#include "standins/reviewaddon/addonrecord.h"

class ReviewAddOnLibrary {
 public:
  explicit ReviewAddOnLibrary(const char* path) : m_library(LoadLibrary(path)) {
    if (m_library)
      m_recordOf = reinterpret_cast<AddOnRecordOfFunction>(GetProcAddress(m_library, "AddOnRecordOf"));
  }
  ~ReviewAddOnLibrary() { End(); }
  ReviewAddOnLibrary(const ReviewAddOnLibrary&) = delete;
  ReviewAddOnLibrary& operator=(const ReviewAddOnLibrary&) = delete;

  // Loaded, with the record export found.
  bool Loaded() const { return m_recordOf != nullptr; }
  // Initialises COM on the calling thread and registers the stand-in's classes; S_OK when both succeeded.
  HRESULT Begin() {
    // S_FALSE: COM had been started on the thread before, and the call still wants its CoUninitialize.
    const HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr)) return hr;
    m_com = true;
    return Loaded() ? Call("DllRegisterServer") : E_FAIL;
  }
  // Gives the library back, lets COM unload the servers no object holds, and ends COM on the thread.
  void End() {
    Unload();
    if (!m_com) return;
    CoFreeUnusedLibraries();
    CoUninitialize();
    m_com = false;
  }
  // Calls one of the server exports (DllRegisterServer, DllUnregisterServer); E_FAIL when it is missing.
  HRESULT Call(const char* name) const {
    auto entry = m_library ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_library, name)) : nullptr;
    return entry ? entry() : E_FAIL;
  }
  // The record of class `index`; all zero when there is none.
  AddOnRecord RecordOf(int index) const {
    AddOnRecord record{};
    if (m_recordOf) m_recordOf(index, &record);
    return record;
  }
  // Sets the probe of every activation (null: none); false without the export.
  bool SetActivationProbe(AddOnActivationProbe probe) const {
    auto set = m_library ? reinterpret_cast<SetActivationProbeFunction>(GetProcAddress(m_library, "SetActivationProbe"))
                         : nullptr;
    if (set) set(probe);
    return set != nullptr;
  }
  bool HasRecord(int index) const {
    AddOnRecord record{};
    return m_recordOf && m_recordOf(index, &record);
  }
  // Gives the library back; COM's own hold on it stays.
  void Unload() {
    if (m_library) FreeLibrary(m_library);
    m_library = nullptr;
    m_recordOf = nullptr;
  }

 private:
  HMODULE m_library;
  AddOnRecordOfFunction m_recordOf = nullptr;
  bool m_com = false;
};
