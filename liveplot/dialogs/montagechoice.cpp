/*
 * Fills the montage list and builds graph names from the current choice of a combo box.
 */
#include "liveplot/dialogs/montagechoice.h"

#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/control.h"
#include "workbench/framework/workbenchmodule.h"

namespace lpdialogs {

void ShowMontages(CComboBox& list, CSigFileManager* manager, int montage) {
  const UINT reformatted = manager != nullptr ? manager->GetNumReformatedMontages() : 0;
  if (manager != nullptr) {
    list.AddString(manager->GetRecordingMontageName());
    for (UINT m = 0; m < reformatted; ++m) list.AddString(manager->GetReformatedMontageName(m));
  }
  // With three reformatted montages 0 to 3 are valid, while -1 or 4 selects entry 0. Numbers match
  // positions only if the list was empty before.
  list.SetCurSel(montage >= 0 && montage <= static_cast<int>(reformatted) ? montage : 0);
}

CString ChosenText(CComboBox& list) {
  CString text;
  if (list.GetCurSel() >= 0) list.GetLBText(list.GetCurSel(), text);
  return text;
}

CString NamedAfterChannel(UINT typeName, CComboBox& channels) {
  return CString(KvtLoadString(typeName)) + " " + ChosenText(channels);
}

}  // namespace lpdialogs
