// The stand-in server's classes, made by class id; the library's exports and a fuzz target make them here.
#pragma once

#include <atomic>

#include "standins/sigserver/sigdata.h"

namespace sigserver {

// Live objects of the library.
extern std::atomic<LONG> g_objects;

// A new object of the locator, signal-information or electrode-group class, asked for the interface;
// CLASS_E_CLASSNOTAVAILABLE for another class.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** object);

// The class factory of the three classes, as DllGetClassObject answers.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object);

}  // namespace sigserver
