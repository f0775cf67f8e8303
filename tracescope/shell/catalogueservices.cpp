/*
 * Runs the catalogue's file dialogs for a caller that passes a plain window handle, and turns a
 * size given as a double into a 64-bit count. Both dialog functions build their own dialog and
 * leave the rest to HandOutChosenPath, which writes the caller's pointer only on success.
 */
#include "tracescope/shell/catalogueservices.h"

#include <cmath>
#include <limits>

#include "archivist/storage/catalogfiledlgs.h"
#include "commons/commonsutil.h"
#include "platform/base/inprocserver.h"

namespace {

constexpr char kProfileSection[] = "TraceScopeServices";

// The dialog's path for the caller, once it was closed with OK.
template <class Dialog>
HRESULT HandOutChosenPath(Dialog& dialog, char** path) {
  if (dialog.DoModal() != IDOK) return E_FAIL;
  // The copy outlives the dialog and belongs to the caller. A failed copy returns E_FAIL just as a
  // cancelled dialog does, with *path untouched.
  char* copy = platform::TaskMemText(dialog.GetFullPath());
  if (copy == nullptr) return E_FAIL;
  *path = copy;
  return S_OK;
}

}  // namespace

__int64 ServiceFileSize(double size) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // All three tests must precede the cast, which is undefined for NaN and for values out of range.
  // 2^63 is one more than the largest __int64, hence >= above but < below, where -2^63 still fits.
  // 3.9 becomes 3, -3.9 becomes -3 and 1e19 the maximum.
  if (std::isnan(size)) return 0;
  if (size >= kLimit) return std::numeric_limits<__int64>::max();
  if (size < -kLimit) return std::numeric_limits<__int64>::min();
  return static_cast<__int64>(size);
}

HRESULT RunCatalogueSaveDialog(HWND parent, UINT fileType, const char* proposedName, char** path) {
  CString profile;
  // The two parts are joined as they are, with no separator added.
  profile.Format("%s%s", KvtGetUserPath(), KvtGetAppIniFileName());
  CDbFileSaveDlg dialog(proposedName ? proposedName : "", fileType, profile, kProfileSection, CWnd::FromHandle(parent));
  return HandOutChosenPath(dialog, path);
}

HRESULT RunPatientFileOpenDialog(HWND parent, UINT fileType, const char* patientId, char** path) {
  CDbOpenPatientFileDlg dialog(patientId, fileType, CWnd::FromHandle(parent));
  return HandOutChosenPath(dialog, path);
}
