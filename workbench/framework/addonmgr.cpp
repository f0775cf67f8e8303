/*
 * Keeps the loaded add-ons as an array of interface pointers and forwards calls to them by index.
 * LoadDLLsAndInit has to run first, as it fills the array, sets the count that AddOnAt checks and
 * sets the flag that lets the destructor release the pointers. The calls that take an index reach
 * their add-on through AddOnAt.
 */
#include "workbench/framework/addonmgr.h"

#include "bedrock/assertion.h"
#include "platform/base/com.h"
#include "platform/ui/window.h"
#include "workbench/framework/dllmanager.h"

namespace {

constexpr char kSource[] = "AddOnMgr";
constexpr char kCategory[] = "Reviewer Add-ons";

// Copies a text the add-on allocated with the task allocator and frees it.
void TakeText(char* text, CString* to) {
  *to = text ? text : "";
  // CoTaskMemFree accepts null, so a text that was not given needs no test.
  CoTaskMemFree(text);
}

HWND HandleOf(CWnd* window) { return window ? window->GetSafeHwnd() : nullptr; }

}  // namespace

CAddOnManager::CAddOnManager() : m_bInitialised(FALSE), m_nAddOns(0) {}

CAddOnManager::~CAddOnManager() {
  if (m_bInitialised) {
    for (INT_PTR i = 0; i < m_addOns.GetSize(); ++i) static_cast<IReviewerAddOn*>(m_addOns[i])->Release();
  }
  m_addOns.RemoveAll();
}

BOOL CAddOnManager::LoadDLLsAndInit(CWnd* mainWindow, CString& errorText) {
  errorText.Empty();
  CDllManager::LoadDLLs(kCategory, __uuidof(IReviewerAddOn), &m_addOns);
  // Must be set before the loop, because AddOnAt checks each index against it.
  m_nAddOns = static_cast<unsigned int>(m_addOns.GetSize());
  const HWND window = HandleOf(mainWindow);
  for (unsigned int i = 0; i < m_nAddOns; ++i) AddOnAt(i)->Init(window);
  m_bInitialised = TRUE;
  return TRUE;
}

unsigned int CAddOnManager::GetNumAddOns() { return m_nAddOns; }

IReviewerAddOn* CAddOnManager::AddOnAt(unsigned int index) {
  KVT_ASSERT(index < m_nAddOns, kSource);
  return static_cast<IReviewerAddOn*>(m_addOns.GetAt(static_cast<INT_PTR>(index)));
}

void CAddOnManager::GetIDAt(unsigned int index, CString* first, CString*, CString* third, CString* fourth) {
  IReviewerAddOn* addOn = AddOnAt(index);
  // Preset to null so that a text the add-on leaves untouched becomes an empty string in TakeText.
  char* texts[3] = {nullptr, nullptr, nullptr};
  addOn->GetID(&texts[0], &texts[1], &texts[2]);
  TakeText(texts[0], first);
  TakeText(texts[1], third);
  TakeText(texts[2], fourth);
}

DWORD CAddOnManager::GetCategoryFlagsAt(unsigned int index) {
  IReviewerAddOn* addOn = AddOnAt(index);
  DWORD flags = 0;
  addOn->GetCategoryFlags(&flags);
  return flags;
}

void CAddOnManager::ActivateUIAt(unsigned int index, ITraceScopeServices* services, CWnd* view) {
  AddOnAt(index)->ActivateUI(services, HandleOf(view));
}

BOOL CAddOnManager::CanUnload() {
  for (unsigned int i = 0; i < m_nAddOns; ++i) {
    // An add-on that does not answer has not refused.
    BOOL mayUnload = TRUE;
    AddOnAt(i)->CanUnload(&mayUnload);
    // The first refusal ends the round; later add-ons are not asked.
    if (!mayUnload) return FALSE;
  }
  return TRUE;
}
