#include "tracescope/shell/tracescopeservices.h"

#include "bedrock/assertion.h"

namespace {
constexpr char kSource[] = "tracescopeservices";
}  // namespace

STDMETHODIMP CTraceScopeServices::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid != IID_IUnknown && riid != __uuidof(ITraceScopeServices)) return E_NOINTERFACE;
  *object = static_cast<ITraceScopeServices*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CTraceScopeServices::AddRef() { return ++m_nRefs; }

STDMETHODIMP_(ULONG) CTraceScopeServices::Release() {
  KVT_ASSERT(m_nRefs > 0, kSource);
  if (m_nRefs == 0) return 0;
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}
