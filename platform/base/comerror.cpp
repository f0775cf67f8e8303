/*
 * Implements COM error objects, the slot that holds one such object for each thread, and the
 * exception that carries one to a catcher. A failing call fills an object through ICreateErrorInfo
 * and stores its IErrorInfo side with SetErrorInfo; GetErrorInfo then moves it out of the slot,
 * and _com_error can take over that reference. References are counted by hand throughout, so each
 * pointer kept here is matched by one Release. The message text is built from the HRESULT alone,
 * while description, source and help context come from the attached object.
 */
#include "platform/base/comerror.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/base/lasterror.h"

namespace {

// One object with two faces, written through ICreateErrorInfo and read through IErrorInfo, with a
// single reference count for both. IUnknown is always answered with the IErrorInfo side, so COM
// identity comparisons hold whichever interface is asked.
class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  ~ErrorObject() {
    SysFreeString(m_source);
    SysFreeString(m_description);
    SysFreeString(m_helpFile);
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IErrorInfo)
      *object = static_cast<IErrorInfo*>(this);
    else if (riid == IID_ICreateErrorInfo)
      *object = static_cast<ICreateErrorInfo*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is copied to a local because the member no longer exists once the object has
    // deleted itself.
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = m_guid;
    return S_OK;
  }
  STDMETHODIMP GetSource(BSTR* source) override { return Hand(m_source, source); }
  STDMETHODIMP GetDescription(BSTR* description) override { return Hand(m_description, description); }
  STDMETHODIMP GetHelpFile(BSTR* helpFile) override { return Hand(m_helpFile, helpFile); }
  STDMETHODIMP GetHelpContext(DWORD* helpContext) override {
    if (!helpContext) return E_INVALIDARG;
    *helpContext = m_helpContext;
    return S_OK;
  }

  STDMETHODIMP SetGUID(REFGUID guid) override {
    m_guid = guid;
    return S_OK;
  }
  STDMETHODIMP SetSource(LPOLESTR source) override { return Keep(source, &m_source); }
  STDMETHODIMP SetDescription(LPOLESTR description) override { return Keep(description, &m_description); }
  STDMETHODIMP SetHelpFile(LPOLESTR helpFile) override { return Keep(helpFile, &m_helpFile); }
  STDMETHODIMP SetHelpContext(DWORD helpContext) override {
    m_helpContext = helpContext;
    return S_OK;
  }

 private:
  // Gives the caller its own copy to free, sized by SysStringLen so that embedded NULs survive. A
  // field that was never set yields null with S_OK, so success does not promise a string.
  static HRESULT Hand(BSTR kept, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = kept ? SysAllocStringLen(kept, SysStringLen(kept)) : nullptr;
    return kept && !*out ? E_OUTOFMEMORY : S_OK;
  }
  // Null clears the field and counts as success; other text is copied, so the caller keeps
  // ownership of what it passed.
  static HRESULT Keep(LPOLESTR text, BSTR* field) {
    if (!text) {
      SysFreeString(*field);
      *field = nullptr;
      return S_OK;
    }
    return SysReAllocString(field, text) ? S_OK : E_OUTOFMEMORY;
  }

  // Starts at 1, which is the reference CreateErrorInfo hands to its caller.
  std::atomic<ULONG> m_refs{1};
  GUID m_guid = GUID_NULL;
  BSTR m_source = nullptr;
  BSTR m_description = nullptr;
  BSTR m_helpFile = nullptr;
  DWORD m_helpContext = 0;
};

// The thread's error object, with the reference the thread holds. Released when the thread ends.
struct ThreadError {
  IErrorInfo* info = nullptr;
  ~ThreadError() {
    if (info) info->Release();
  }
};
thread_local ThreadError t_error;

// The member pointer selects which string to read, so Description and Source share the same
// cleanup. No object, a failed getter and a null string all give an empty text.
CString TextOf(IErrorInfo* info, HRESULT (IErrorInfo::*get)(BSTR*)) {
  if (!info) return CString();
  BSTR text = nullptr;
  CString result;
  if (SUCCEEDED((info->*get)(&text)) && text) result = CString(text);
  SysFreeString(text);
  return result;
}

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo) {
  if (!errorInfo) return E_INVALIDARG;
  *errorInfo = new (std::nothrow) ErrorObject;
  return *errorInfo ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* errorInfo) {
  // The new reference is taken before the old one is dropped, so storing the object already in the
  // slot cannot destroy it. The slot is also updated before Release, which may run a destructor.
  if (errorInfo) errorInfo->AddRef();
  IErrorInfo* previous = t_error.info;
  t_error.info = errorInfo;
  if (previous) previous->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** errorInfo) {
  if (!errorInfo) return E_INVALIDARG;
  *errorInfo = t_error.info;
  // The thread's reference moves to the caller, so there is no AddRef here, and a second call in a
  // row returns S_FALSE.
  t_error.info = nullptr;
  return *errorInfo ? S_OK : S_FALSE;
}

_com_error::_com_error(HRESULT hr, IErrorInfo* errorInfo, bool addRef) : m_hresult(hr), m_errorInfo(errorInfo) {
  if (m_errorInfo && addRef) m_errorInfo->AddRef();
}

// The cached message is not copied; the copy builds its own when asked.
_com_error::_com_error(const _com_error& other) : m_hresult(other.m_hresult), m_errorInfo(other.m_errorInfo) {
  if (m_errorInfo) m_errorInfo->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) {
  if (this != &other) {
    // AddRef comes first because both exceptions may share one error object. The cached message is
    // emptied below, since it belongs to the old HRESULT.
    if (other.m_errorInfo) other.m_errorInfo->AddRef();
    if (m_errorInfo) m_errorInfo->Release();
    m_hresult = other.m_hresult;
    m_errorInfo = other.m_errorInfo;
    m_message.Empty();
  }
  return *this;
}

_com_error::~_com_error() {
  if (m_errorInfo) m_errorInfo->Release();
}

WORD _com_error::WCode() const {
  DWORD code = static_cast<DWORD>(m_hresult);
  // The upper half must be exactly 0x8004, a failure in FACILITY_ITF. 0x80040200 gives 512, while
  // 0x80040154 gives 0 because 0x0154 lies below 0x0200.
  if ((code & 0xFFFF0000u) == 0x80040000u && (code & 0xFFFF) >= 0x0200) return static_cast<WORD>(code & 0xFFFF);
  return 0;
}

IErrorInfo* _com_error::ErrorInfo() const {
  if (m_errorInfo) m_errorInfo->AddRef();
  return m_errorInfo;
}

LPCSTR _com_error::ErrorMessage() const {
  // The returned pointer refers to m_message, so it is good only while this exception lives and is
  // not assigned to.
  if (!m_message.IsEmpty()) return m_message;
  static const struct {
    HRESULT hr;
    const char* text;
  } kTexts[] = {
      {S_OK, "No error"},
      {E_NOTIMPL, "Not implemented"},
      {E_NOINTERFACE, "No such interface supported"},
      {E_POINTER, "Invalid pointer"},
      {E_ABORT, "Operation aborted"},
      {E_FAIL, "Unspecified error"},
      {E_UNEXPECTED, "Catastrophic failure"},
      {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
      {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
      {REGDB_E_CLASSNOTREG, "Class not registered"},
      {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
      {CO_E_CLASSSTRING, "Invalid class string"},
      {DISP_E_TYPEMISMATCH, "Type mismatch."},
      {DISP_E_OVERFLOW, "Out of present range."},
      {DISP_E_BADVARTYPE, "Bad variable type."},
      {DISP_E_BADINDEX, "Invalid index."},
      {DISP_E_ARRAYISLOCKED, "Memory is locked."},
  };
  // Exact matches win over the general rules below.
  for (const auto& entry : kTexts) {
    if (entry.hr == m_hresult) {
      m_message = entry.text;
      return m_message;
    }
  }
  char buffer[64];
  // Win32 codes wrapped in an HRESULT are unwrapped to their low word: 0x80070005 looks up the
  // system text for error 5.
  if (HRESULT_FACILITY(m_hresult) == FACILITY_WIN32 && FAILED(m_hresult)) {
    m_message = CString(platform::SystemErrorText(HRESULT_CODE(m_hresult)).c_str());
  } else if (WCode() != 0) {
    // For example, 0x80040200 becomes "IDispatch error #512"; a code that fits no rule, such as
    // 0x80040001, is printed whole in hexadecimal.
    std::snprintf(buffer, sizeof buffer, "IDispatch error #%d", WCode());
    m_message = buffer;
  } else {
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0X", static_cast<unsigned>(m_hresult));
    m_message = buffer;
  }
  return m_message;
}

CString _com_error::Description() const { return TextOf(m_errorInfo, &IErrorInfo::GetDescription); }

CString _com_error::Source() const { return TextOf(m_errorInfo, &IErrorInfo::GetSource); }

DWORD _com_error::HelpContext() const {
  // Preset to 0, the answer when there is no error object.
  DWORD context = 0;
  if (m_errorInfo) m_errorInfo->GetHelpContext(&context);
  return context;
}

// The exception carries no error object; the one in the thread's slot, if any, stays there.
void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
