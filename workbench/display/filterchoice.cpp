#include "workbench/display/filterchoice.h"

#include "platform/ui/window.h"
#include "platform/ui/windowdefs.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_FILTER_NOTCH_ON = 23452;
}

bool IsFilterExcludedType(int64_t traceType) {
  switch (traceType) {
    case 5: case 17: case 20: case 21: case 22: case 25: case 26: case 27: case 28: case 32:
      return true;
    default:
      return false;
  }
}

bool IsFilterListedType(int64_t traceType) {
  return traceType >= 1 && traceType <= 31 && !IsFilterExcludedType(traceType);
}

CString FilterChoiceText(const CString& name) {
  return name.IsEmpty() || name == kFilterNone ? CString(kFilterNoText) : name;
}

CString FilterEditedText(const CString& name) { return name == kFilterNone ? CString(kFilterNoText) : name; }

CString NotchChoiceText(int notch) { return notch ? CString(KvtLoadString(IDS_FILTER_NOTCH_ON)) : CString(kFilterNoText); }

void CFilterColumns::InitRoles() {
  for (Role& role : m_roles) role = Role();
}

int CFilterColumns::Add(LPCSTR title, int width, int style) {
  m_columns.push_back(Column{CString(title), width, style});
  return Count() - 1;
}

void CFilterColumns::AddRole(int role, LPCSTR title, int width) {
  Role& r = m_roles[static_cast<size_t>(role)];
  r.index = Add(title, width, 9);
  r.width = width;
  r.present = true;
}

void LayOutFrameAgain(CWnd* wnd) {
  if (wnd->GetSafeHwnd())
    wnd->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}
