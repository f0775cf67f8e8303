// CObject and run-time class information: IsKindOf, dynamic creation, and the registry of persistent
// classes by name that the object stream uses to create the objects it reads.
//
// Every class declared with DECLARE_DYNAMIC, DECLARE_DYNCREATE or DECLARE_SERIAL is registered by name when
// the shared library that implements it is loaded, and unregistered when it is unloaded. One name maps to
// one class: a second class registered under a name already taken is reported (platform::ReportFault) and
// kept out.
#pragma once

#include "platform/base/types.h"

class CArchive;
class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                     // 0xFFFF for classes that cannot be stored
  CObject* (*m_pfnCreateObject)();    // null for classes that cannot be created dynamically
  CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;

  // The class registered under this exact name, or null.
  static CRuntimeClass* FromName(LPCSTR className);
  // A new object of the class registered under this name, or null when there is none or it cannot be
  // created dynamically.
  static CObject* CreateObject(LPCSTR className);
};

// Registers a class for the lifetime of this object (one per class, a static in the implementing library).
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* runtimeClass);
  ~AFX_CLASSINIT();
  AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
  AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

 private:
  CRuntimeClass* m_class;
};

// A schema or'ed with this flag lets a class read older schemas; CArchive::GetObjectSchema tells which.
#define VERSIONABLE_SCHEMA (0x80000000)

class CObject {
 public:
  virtual ~CObject() = default;

  virtual CRuntimeClass* GetRuntimeClass() const;
  static CRuntimeClass* GetThisClass();
  BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
  BOOL IsSerializable() const;

  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                  \
 public:                                            \
  static CRuntimeClass class##class_name;           \
  static CRuntimeClass* GetThisClass();             \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
  DECLARE_DYNCREATE(class_name)     \
  friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define QM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                          \
  CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)),        \
                                                 static_cast<UINT>(wSchema), pfnNew,                      \
                                                 &base_class_name::class##base_class_name};               \
  CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }                   \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }          \
  static const AFX_CLASSINIT _qm_init_##class_name(&class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  QM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)            \
  CObject* class_name::CreateObject() { return new class_name; } \
  QM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                               \
  CObject* class_name::CreateObject() { return new class_name; }                          \
  QM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
  CArchive& operator>>(CArchive& ar, class_name*& pOb) {                                  \
    pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));             \
    return ar;                                                                            \
  }

// Checked down-casts: null when the object is not of the class.
template <class T>
T* QmDynamicDowncast(CObject* object) {
  return object && object->IsKindOf(RUNTIME_CLASS(T)) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) QmDynamicDowncast<class_name>(object)
#define STATIC_DOWNCAST(class_name, object) static_cast<class_name*>(object)

// Debug checks. They cost nothing in release builds, as the framework's did; the suite's own assertion
// service (KvtAssert) is what reports failed preconditions to the user.
#ifdef NDEBUG
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#else
#include <cassert>
#define ASSERT(f) assert(f)
#define VERIFY(f) assert(f)
#define ASSERT_VALID(p) ((p)->AssertValid())
#define ASSERT_KINDOF(class_name, object) assert((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#endif
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
