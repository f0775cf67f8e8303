// The services a review add-on gets from the trace view it was started in: one object per activation, made
// over the view with no reference; the view takes one around the add-on's activation and the add-on takes its
// own when it keeps the object. The object deletes itself at its last Release. It holds no reference on the
// view: an add-on that keeps the services must not use them once the view is gone.
//
// Runs on the program's main thread only; the count is a plain counter.
#pragma once

#include "platform/base/com.h"
#include "workbench/framework/revieweraddon.h"

class CTraceView;

class CTraceScopeServices final : public ITraceScopeServices {
 public:
  explicit CTraceScopeServices(CTraceView* view) : m_pView(view) {}
  CTraceScopeServices(const CTraceScopeServices&) = delete;
  CTraceScopeServices& operator=(const CTraceScopeServices&) = delete;

  // IUnknown and the services' own interface; any other gives E_NOINTERFACE and leaves `object` as it was.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  // A Release without a reference is reported as a failed precondition and changes nothing.
  STDMETHODIMP_(ULONG) Release() override;

  CTraceView* GetView() const { return m_pView; }

 private:
  ~CTraceScopeServices() = default;

  ULONG m_nRefs = 0;
  CTraceView* m_pView;
};
