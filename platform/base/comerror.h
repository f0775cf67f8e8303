// Error information that travels with a failed call (IErrorInfo, per thread), and _com_error, the
// exception that carries a failed HRESULT and that information to a catcher.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/oleauto.h"

struct IErrorInfo : IUnknown {
  STDMETHOD(GetGUID)(GUID* guid) PURE;
  STDMETHOD(GetSource)(BSTR* source) PURE;
  STDMETHOD(GetDescription)(BSTR* description) PURE;
  STDMETHOD(GetHelpFile)(BSTR* helpFile) PURE;
  STDMETHOD(GetHelpContext)(DWORD* helpContext) PURE;
};
QM_DEFINE_IID(IErrorInfo, "{1CF2B120-547D-101B-8E65-08002B2BD119}");

struct ICreateErrorInfo : IUnknown {
  STDMETHOD(SetGUID)(REFGUID guid) PURE;
  STDMETHOD(SetSource)(LPOLESTR source) PURE;
  STDMETHOD(SetDescription)(LPOLESTR description) PURE;
  STDMETHOD(SetHelpFile)(LPOLESTR helpFile) PURE;
  STDMETHOD(SetHelpContext)(DWORD helpContext) PURE;
};
QM_DEFINE_IID(ICreateErrorInfo, "{22F03340-547D-101B-8E65-08002B2BD119}");

constexpr IID IID_IErrorInfo = __uuidof(IErrorInfo);
constexpr IID IID_ICreateErrorInfo = __uuidof(ICreateErrorInfo);

// A new, empty error object; query it for IErrorInfo to hand it to SetErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo);
// The calling thread's error object: SetErrorInfo replaces it (null clears it; the thread takes a
// reference), GetErrorInfo hands it to the caller with its reference and clears it, S_FALSE and null when
// there is none.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo);
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo);

class _com_error {
 public:
  // With addRef false the exception takes over the caller's reference to errorInfo.
  explicit _com_error(HRESULT hr, IErrorInfo* errorInfo = nullptr, bool addRef = false);
  _com_error(const _com_error& other);
  _com_error& operator=(const _com_error& other);
  virtual ~_com_error();

  HRESULT Error() const { return m_hresult; }
  // The low word of an interface-specific code (FACILITY_ITF, 0x0200 to 0xFFFF), else 0.
  WORD WCode() const;
  // The error object with a new reference for the caller; null when there is none.
  IErrorInfo* ErrorInfo() const;
  // The system's text for the HRESULT, built on first use and kept with the exception.
  LPCSTR ErrorMessage() const;
  // Description and source from the error object; empty without one. Windows-1252 texts (the framework
  // hands out BSTR wrappers).
  CString Description() const;
  CString Source() const;
  DWORD HelpContext() const;

 private:
  HRESULT m_hresult;
  IErrorInfo* m_errorInfo;
  mutable CString m_message;
};

// Throws _com_error(hr).
[[noreturn]] void _com_issue_error(HRESULT hr);
