// The component object model as the suite uses it: interfaces derived from IUnknown, class factories,
// in-process servers found through the registry store, and the task allocator.
//
// An in-process server is a shared library registered under
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32   default value: the library's full path
// that exports DllGetClassObject and DllCanUnloadNow (and DllRegisterServer / DllUnregisterServer, which
// write and remove those keys). A server library, once loaded by CoGetClassObject, stays loaded in the
// process until CoFreeUnusedLibraries finds that its DllCanUnloadNow answers S_OK.
//
// Interfaces are plain classes with pure virtual members and no virtual destructor, so the first three
// entries of every interface's function table are QueryInterface, AddRef and Release, in that order, and
// an interface's further members follow in the order of their declaration.
//
// Interface identifiers are attached to the interface types with QM_DEFINE_IID at global scope, after the
// interface's declaration; __uuidof(Interface) then yields the identifier:
//   struct IFoo : IUnknown { STDMETHOD(Bar)(LONG value) PURE; };
//   QM_DEFINE_IID(IFoo, "{01234567-89AB-CDEF-0123-456789ABCDEF}");
//   pUnknown->QueryInterface(__uuidof(IFoo), reinterpret_cast<void**>(&pFoo));
//
// Apartments are not modelled: every thread that called CoInitialize(Ex) may create and call any object
// directly; objects do their own locking when they are shared between threads.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/base/types.h"

typedef LONG SCODE;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef CLSID* LPCLSID;
typedef IID* LPIID;

// HRESULT layout: severity in bit 31, facility in bits 16 to 26, code in bits 0 to 15.
#define FACILITY_NULL 0
#define FACILITY_RPC 1
#define FACILITY_DISPATCH 2
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
#define MAKE_HRESULT(sev, fac, code) \
  ((HRESULT)(((ULONG)(sev) << 31) | ((ULONG)(fac) << 16) | ((ULONG)(code))))
#define MAKE_SCODE(sev, fac, code) MAKE_HRESULT(sev, fac, code)
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
#define SCODE_CODE(sc) ((sc) & 0xFFFF)
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1FFF)
#define HRESULT_SEVERITY(hr) (((hr) >> 31) & 0x1)

#define NOERROR 0
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_READREGDB ((HRESULT)0x80040150)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)

#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT
#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type
#define PURE = 0

namespace platform {

// A GUID from its registry text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", evaluated by the compiler, so a
// malformed identifier in QM_DEFINE_IID is a compile error.
constexpr int HexDigitValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : throw "not a hexadecimal digit";
}
constexpr unsigned long long HexField(const char* text, int first, int count) {
  unsigned long long value = 0;
  for (int i = 0; i < count; ++i) value = value * 16 + static_cast<unsigned>(HexDigitValue(text[first + i]));
  return value;
}
constexpr GUID GuidFromText(const char (&text)[39]) {
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
      text[37] != '}')
    throw "not a GUID in registry form";
  GUID guid{};
  guid.Data1 = static_cast<DWORD>(HexField(text, 1, 8));
  guid.Data2 = static_cast<WORD>(HexField(text, 10, 4));
  guid.Data3 = static_cast<WORD>(HexField(text, 15, 4));
  guid.Data4[0] = static_cast<BYTE>(HexField(text, 20, 2));
  guid.Data4[1] = static_cast<BYTE>(HexField(text, 22, 2));
  for (int i = 0; i < 6; ++i) guid.Data4[2 + i] = static_cast<BYTE>(HexField(text, 25 + 2 * i, 2));
  return guid;
}

// The identifier of an interface type; specialised by QM_DEFINE_IID.
template <class Interface>
struct InterfaceId;

}  // namespace platform

// Identifiers are values computed where they are used, never shared objects: a library holding a shared
// (inline or template static) object cannot be unloaded by the system's loader, which would keep every
// server library loaded for good. For the same reason the IID_ and CLSID_ constants have internal linkage.
#define QM_DEFINE_IID(Interface, text)                                         \
  template <>                                                                 \
  struct platform::InterfaceId<Interface> {                                   \
    static constexpr GUID Get() { return platform::GuidFromText(text); }     \
  }
#define __uuidof(Interface) (platform::InterfaceId<std::remove_cv_t<Interface>>::Get())

struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void** object) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;
QM_DEFINE_IID(IUnknown, "{00000000-0000-0000-C000-000000000046}");

struct IClassFactory : IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) PURE;
  STDMETHOD(LockServer)(BOOL lock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;
QM_DEFINE_IID(IClassFactory, "{00000001-0000-0000-C000-000000000046}");

constexpr IID IID_IUnknown = __uuidof(IUnknown);
constexpr IID IID_IClassFactory = __uuidof(IClassFactory);

// Concurrency models of CoInitializeEx. A thread keeps the model of its first successful call.
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

// Server contexts. Only in-process servers exist here; a request that does not include
// CLSCTX_INPROC_SERVER finds no server (REGDB_E_CLASSNOTREG).
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Per thread and counted: the first call of a thread returns S_OK, later ones S_FALSE; each successful call
// needs its CoUninitialize. A call asking for another model than the thread's returns RPC_E_CHANGED_MODE
// and needs none.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// The class object of an in-process server: reads the server's path from the registry store, loads the
// library (once per process) and asks its DllGetClassObject. The component categories manager
// (CLSID_StdComponentCategoriesMgr, comcat.h) is built in and needs no registration.
// CO_E_NOTINITIALIZED on a thread without CoInitialize; REGDB_E_CLASSNOTREG when the class has no
// InprocServer32 path (or the context does not include in-process servers); HRESULT_FROM_WIN32 of the
// loader's error when the library does not load; CO_E_ERRORINDLL when it lacks DllGetClassObject;
// otherwise what DllGetClassObject returns.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID serverInfo, REFIID riid, LPVOID* object);
// The class object's CreateInstance; *object is null on every failure.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* object);
// Unloads every server library loaded by CoGetClassObject whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The task allocator: memory that one side hands to the other (texts of out parameters and the like).
// CoTaskMemFree(null) does nothing; CoTaskMemRealloc(null, n) allocates; CoTaskMemRealloc(p, 0) frees and
// returns null.
LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T size);
void CoTaskMemFree(LPVOID memory);

// The task allocator as an object, for those who free through it. CoGetMalloc gives the process's one
// (MEMCTX_TASK only, else E_INVALIDARG); it lives for the process, so AddRef and Release count nothing.
// DidAlloc answers -1 (cannot tell).
struct IMalloc : IUnknown {
  STDMETHOD_(void*, Alloc)(SIZE_T size) PURE;
  STDMETHOD_(void*, Realloc)(void* memory, SIZE_T size) PURE;
  STDMETHOD_(void, Free)(void* memory) PURE;
  STDMETHOD_(SIZE_T, GetSize)(void* memory) PURE;
  STDMETHOD_(int, DidAlloc)(void* memory) PURE;
  STDMETHOD_(void, HeapMinimize)() PURE;
};
typedef IMalloc* LPMALLOC;
QM_DEFINE_IID(IMalloc, "{00000002-0000-0000-C000-000000000046}");
#define MEMCTX_TASK 1
HRESULT CoGetMalloc(DWORD memContext, LPMALLOC* allocator);

// GUID text in registry form, UTF-16. StringFromGUID2 returns the characters written including the
// terminator (39), or 0 when the buffer is shorter. StringFromCLSID allocates with the task allocator.
// CLSIDFromString and IIDFromString accept the registry form only: anything else is CO_E_CLASSSTRING from
// the first and E_INVALIDARG from the second, as is a null text from both.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

// The server library's exports, as CoGetClassObject and CoFreeUnusedLibraries call them.
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT (*LPFNCANUNLOADNOW)();

namespace platform {
// A class built into a platform library (the media graph and its standard filters) rather than served by
// a registered library: CoGetClassObject finds it before the registry store and asks getClassObject, which
// answers as a DllGetClassObject would. Registered once by the library's static initialiser; a second
// registration of the class replaces the first.
void RegisterBuiltinClass(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject);
}  // namespace platform

// A reference-holding interface pointer. Copies add a reference, destruction releases it; `&ptr` releases
// any reference held and hands out the raw pointer's address for an out parameter.
template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p_) {}
  CComPtr(CComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~CComPtr() { Release(); }

  CComPtr& operator=(T* p) {
    if (p) p->AddRef();
    Release();
    p_ = p;
    return *this;
  }
  CComPtr& operator=(const CComPtr& other) { return *this = other.p_; }
  // std::addressof: operator& gives the address of the held pointer.
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != std::addressof(other)) {
      Release();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }

  operator T*() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  T** operator&() {
    Release();
    return &p_;
  }
  bool operator!() const { return p_ == nullptr; }

  void Release() {
    T* p = p_;
    p_ = nullptr;
    if (p) p->Release();
  }
  // Takes over a reference the caller owns, without AddRef.
  void Attach(T* p) {
    Release();
    p_ = p;
  }
  // Hands the reference to the caller, without Release.
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p_) return E_POINTER;
    return p_->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
  }
  HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer = nullptr, DWORD context = CLSCTX_ALL) {
    Release();
    return ::CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(&p_));
  }

  T* p_ = nullptr;
};
