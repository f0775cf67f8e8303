// The contract between the review program and its add-ons: the interface every review add-on serves. Add-ons
// are in-process COM components listed in the registry category "Reviewer Add-ons" (see dllmanager.h); the
// review program loads them through CAddOnManager (addonmgr.h). Every method returns an HRESULT that the
// suite does not look at.
#pragma once

#include "platform/base/com.h"

struct HWND__;
typedef HWND__* HWND;

// The services the review program hands an add-on when the user chooses it (made by the review program's
// trace view, one object per activation); the add-on manager only passes them on. Slots 0 to 2 are IUnknown's;
// the review program's operations on the open recording follow from slot 3.
struct ITraceScopeServices : IUnknown {};
QM_DEFINE_IID(ITraceScopeServices, "{C94EEBE0-D6BD-11D0-B5FE-00C04FBA89FE}");

struct IReviewerAddOn : IUnknown {
  // Slot 3: the category flags; the review program lists the add-on in its epilepsy sub-menu by the bit of
  // value 2, in its sleep sub-menu by the bit of value 4.
  STDMETHOD(GetCategoryFlags)(DWORD* flags) PURE;
  // Slot 4: part of the contract but never called by the suite.
  STDMETHOD(Reserved)() PURE;
  // Slot 5: three texts allocated with the task allocator (CoTaskMemAlloc), which the caller frees; the first
  // is the add-on's menu text.
  STDMETHOD(GetID)(char** first, char** second, char** third) PURE;
  // Slot 6: once, right after loading, with the review program's main window (the add-on may keep it).
  STDMETHOD(Init)(HWND mainWindow) PURE;
  // Slot 7: the user chose the add-on in the view `view` (null without one). The add-on takes a reference of
  // its own on the services when it keeps them.
  STDMETHOD(ActivateUI)(ITraceScopeServices* services, HWND view) PURE;
  // Slot 8: whether the add-on may be unloaded now.
  STDMETHOD(CanUnload)(BOOL* mayUnload) PURE;
};
QM_DEFINE_IID(IReviewerAddOn, "{C9478600-D606-11D0-B5FE-00C04FBA89FE}");
