#include "tracescope/shell/processingservices.h"

#include "bedrock/assertion.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/processingprogressdlg.h"

namespace {

constexpr char kUnit[] = "ProcServices";

}  // namespace

CProcessingServices::CProcessingServices(CVSigFile* fileSet) : m_pVSigFile(fileSet) {}

STDMETHODIMP CProcessingServices::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid != IID_IUnknown && riid != __uuidof(IProcessingServices)) return E_NOINTERFACE;
  *object = static_cast<IProcessingServices*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CProcessingServices::AddRef() { return ++m_nRefs; }

STDMETHODIMP_(ULONG) CProcessingServices::Release() {
  KVT_ASSERT(m_nRefs > 0, kUnit);
  if (m_nRefs == 0) return 0;
  const ULONG count = --m_nRefs;
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP CProcessingServices::GetFileName(char**) { return E_NOTIMPL; }

STDMETHODIMP CProcessingServices::GetPatientInfo(tagKVTPATIENT*) { return E_NOTIMPL; }

STDMETHODIMP CProcessingServices::LogMessage(const SYSTEMTIME*, const char*, const char*) { return E_NOTIMPL; }

STDMETHODIMP CProcessingServices::SaveFileDialog(HWND, UINT, const char*, char**) { return E_NOTIMPL; }

STDMETHODIMP CProcessingServices::OpenPatientFileDialog(HWND, UINT, char**) { return E_NOTIMPL; }

STDMETHODIMP CProcessingServices::RegisterFile(const char*, UINT, double, SYSTEMTIME) { return E_NOTIMPL; }
