#include "videolink/record/graphrot.h"

HRESULT AddGraphToRot(IUnknown* graph, DWORD* registration) {
  if (!graph || !registration) return E_POINTER;
  *registration = 0;
  IRunningObjectTable* table = nullptr;
  HRESULT hr = GetRunningObjectTable(0, &table);
  // Where a table existed the graph's item moniker would be registered in it; here there is none.
  return FAILED(hr) ? hr : E_NOTIMPL;
}

// No registration ever succeeds, so there is never one to revoke.
void RemoveGraphFromRot(DWORD) {}
