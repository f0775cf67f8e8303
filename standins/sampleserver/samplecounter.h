// The class the sample server serves: a counter that adds what it is given and names itself.
#pragma once

#include "platform/base/comcat.h"
#include "platform/base/oleauto.h"

struct ISampleCounter : IUnknown {
  // Adds `amount` to the counter and gives the new total.
  STDMETHOD(Add)(LONG amount, LONG* total) PURE;
  // The counter's name, a new BSTR the caller frees.
  STDMETHOD(GetName)(BSTR* name) PURE;
};
QM_DEFINE_IID(ISampleCounter, "{6C1F0E52-3B7A-4C2D-9E41-0A5B7C3D2E10}");

constexpr CLSID CLSID_SampleCounter = platform::GuidFromText("{6C1F0E53-3B7A-4C2D-9E41-0A5B7C3D2E10}");
// The category the server files its class under, as plug-ins of a kind are found.
constexpr CATID CATID_SamplePlugins = platform::GuidFromText("{6C1F0E54-3B7A-4C2D-9E41-0A5B7C3D2E10}");
