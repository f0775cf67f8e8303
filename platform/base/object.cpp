#include "platform/base/object.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/module.h"

namespace {

struct ClassRegistry {
  std::mutex lock;
  std::map<std::string, CRuntimeClass*> byName;
};

// Built on first use, so that registrars of libraries initialised before this one find it, and never
// destroyed, so that registrars running at exit find it still there.
ClassRegistry& Registry() {
  static ClassRegistry* registry = new ClassRegistry;
  return *registry;
}

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT _qm_init_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetThisClass() { return &CObject::classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (!className) return nullptr;
  ClassRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.byName.find(className);
  return it == registry.byName.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
  CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* runtimeClass) : m_class(runtimeClass) {
  CRuntimeClass* first;
  {
    ClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    first = registry.byName.emplace(runtimeClass->m_lpszClassName, runtimeClass).first->second;
  }
  // Objects stored under the name would be read back as whichever class came first: the second is kept out,
  // and the clash is reported for the developer to rename one of them.
  if (first != runtimeClass) {
    platform::ReportFault(std::string("the run-time class ") + runtimeClass->m_lpszClassName + " of " +
                          platform::ModulePath(runtimeClass) +
                          " is not registered: the name is taken by the class of " + platform::ModulePath(first));
  }
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
  ClassRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.byName.find(m_class->m_lpszClassName);
  if (it != registry.byName.end() && it->second == m_class) registry.byName.erase(it);
}
