// Opens the recording montage editor, presses its help button and prints the help context that the
// program's own name chose (0: none). The tests run copies of this program under several names.
#include <cstdio>

#include "archivist/montage/editrecmtgdlg.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

namespace {

ULONG_PTR g_context = 0;

BOOL RecordHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_context = context;
  return TRUE;
}

}  // namespace

int main() {
  uitest::StartToolkit();
  platform::ui::SetHelpHandler(RecordHelp);
  CPhysicalMontage physical("Kopf", 1);
  physical.AddElectrode("Fp1", CPolar3D(1, 45, 0));
  CRecordingMontage* montage = physical.CreateRecordingMontage();
  uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, [](uitest::DialogDriver& d) {
    d.Click(IDC_RECMTG_HELP);
    d.End(IDCANCEL);
  });
  CEditRecordingMontageDialog dialog;
  dialog.Edit(montage, 1);
  std::printf("%lu\n", static_cast<unsigned long>(g_context));
  return 0;
}
