// Component categories: which classes implement (or require) which categories, kept in the registry store
// as the system keeps them:
//   HKEY_CLASSES_ROOT\Component Categories\{catid}              value "<lcid in hex>" = description
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\Implemented Categories\{catid}
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\Required Categories\{catid}
// The manager is built into the platform: CoCreateInstance(CLSID_StdComponentCategoriesMgr) with
// IID_ICatRegister or IID_ICatInformation. Registering needs write access to HKEY_LOCAL_MACHINE's hive
// (REGDB_E_WRITEREGDB otherwise).
#pragma once

#include "platform/base/com.h"

typedef GUID CATID;
typedef const GUID& REFCATID;

struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
};

struct IEnumGUID : IUnknown {
  STDMETHOD(Next)(ULONG count, GUID* elements, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumGUID** clone) PURE;
};
typedef IEnumGUID IEnumCLSID;
typedef IEnumGUID IEnumCATID;
QM_DEFINE_IID(IEnumGUID, "{0002E000-0000-0000-C000-000000000046}");

struct IEnumCATEGORYINFO : IUnknown {
  STDMETHOD(Next)(ULONG count, CATEGORYINFO* elements, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumCATEGORYINFO** clone) PURE;
};
QM_DEFINE_IID(IEnumCATEGORYINFO, "{0002E011-0000-0000-C000-000000000046}");

struct ICatRegister : IUnknown {
  STDMETHOD(RegisterCategories)(ULONG count, CATEGORYINFO categories[]) PURE;
  STDMETHOD(UnRegisterCategories)(ULONG count, CATID categories[]) PURE;
  STDMETHOD(RegisterClassImplCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
  STDMETHOD(UnRegisterClassImplCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
  STDMETHOD(RegisterClassReqCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
  STDMETHOD(UnRegisterClassReqCategories)(REFCLSID clsid, ULONG count, CATID categories[]) PURE;
};
QM_DEFINE_IID(ICatRegister, "{0002E012-0000-0000-C000-000000000046}");

struct ICatInformation : IUnknown {
  // Every registered category with its description in the given locale (else the first description kept).
  STDMETHOD(EnumCategories)(LCID lcid, IEnumCATEGORYINFO** categories) PURE;
  // The description allocated with the task allocator; CAT_E_CATIDNOEXIST for an unknown category,
  // CAT_E_NODESCRIPTION when it has none.
  STDMETHOD(GetCategoryDesc)(REFCATID catid, LCID lcid, LPWSTR* description) PURE;
  // The registered classes (in the registry's order) that implement at least one of `implemented` and
  // require nothing outside `required`. A count of (ULONG)-1 leaves that test out; a required count of 0
  // admits only classes that require nothing.
  STDMETHOD(EnumClassesOfCategories)(ULONG implementedCount, const CATID implemented[], ULONG requiredCount,
                                     const CATID required[], IEnumCLSID** classes) PURE;
  // S_OK when the class passes the same test, S_FALSE when not.
  STDMETHOD(IsClassOfCategories)(REFCLSID clsid, ULONG implementedCount, const CATID implemented[],
                                 ULONG requiredCount, const CATID required[]) PURE;
  STDMETHOD(EnumImplCategoriesOfClass)(REFCLSID clsid, IEnumCATID** categories) PURE;
  STDMETHOD(EnumReqCategoriesOfClass)(REFCLSID clsid, IEnumCATID** categories) PURE;
};
QM_DEFINE_IID(ICatInformation, "{0002E013-0000-0000-C000-000000000046}");

constexpr IID IID_IEnumGUID = __uuidof(IEnumGUID);
constexpr IID IID_IEnumCLSID = __uuidof(IEnumGUID);
constexpr IID IID_IEnumCATID = __uuidof(IEnumGUID);
constexpr IID IID_IEnumCATEGORYINFO = __uuidof(IEnumCATEGORYINFO);
constexpr IID IID_ICatRegister = __uuidof(ICatRegister);
constexpr IID IID_ICatInformation = __uuidof(ICatInformation);
constexpr CLSID CLSID_StdComponentCategoriesMgr =
    platform::GuidFromText("{0002E005-0000-0000-C000-000000000046}");

#define CAT_E_CATIDNOEXIST ((HRESULT)0x80040160)
#define CAT_E_NODESCRIPTION ((HRESULT)0x80040161)

namespace platform {

// The categories manager's class object, for CoGetClassObject.
HRESULT GetCategoriesManagerClassObject(REFIID riid, void** object);

}  // namespace platform
