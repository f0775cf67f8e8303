// The review add-ons: loaded from the registry category "Reviewer Add-ons" and initialised once at the review
// program's start, named for its menus, started with the review program's services, and asked whether they
// may be unloaded. Runs on the review program's user-interface thread (with COM initialised there).
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "workbench/framework/revieweraddon.h"

class CWnd;

class CAddOnManager : public CObject {
 public:
  CAddOnManager();
  // Releases every add-on once when the manager was initialised.
  ~CAddOnManager() override;

  // Loads the add-ons of the category in the registry's order and calls Init of each, in that order, with
  // the main window's handle. Always TRUE; the error text is emptied and stays empty.
  BOOL LoadDLLsAndInit(CWnd* mainWindow, CString& errorText);
  unsigned int GetNumAddOns();

  // The add-on's three identification texts: its first into `first`, its second into `third`, its third
  // into `fourth`; `second` is left as passed. Texts the add-on does not give are empty.
  // An index at or beyond the number of add-ons is reported (then the array raises the invalid-argument
  // exception), as for every call below that takes one.
  void GetIDAt(unsigned int index, CString* first, CString* second, CString* third, CString* fourth);
  // The add-on's category flags (0 when it gives none).
  DWORD GetCategoryFlagsAt(unsigned int index);
  // Starts the add-on's user interface with the services and the view's window (null without a view). The
  // add-on takes its own reference on the services when it keeps them.
  void ActivateUIAt(unsigned int index, ITraceScopeServices* services, CWnd* view);
  // FALSE as soon as one add-on, asked in order, answers FALSE; TRUE when all agree (and without add-ons).
  BOOL CanUnload();

 private:
  IReviewerAddOn* AddOnAt(unsigned int index);

  BOOL m_bInitialised;
  CPtrArray m_addOns;  // IReviewerAddOn*, one reference each
  unsigned int m_nAddOns;
};
