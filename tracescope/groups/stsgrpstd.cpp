/*
 * Connects each group kind's identifier to the dialog that edits it and to the check that permits
 * it. RegisterGroupEditors fills the registry with plug-in objects; their Edit methods all run
 * through RunKindDialog, and the CanCreate methods either allow at once or go through CheckKind to
 * Workbench's check. The plug-ins keep no state: recording, position and read-only flag arrive
 * with each call.
 */
#include "tracescope/groups/stsgrpstd.h"

#include <initializer_list>

#include "bedrock/assertion.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/edarousgrpdg.h"
#include "tracescope/groups/edbodyposgrpdg.h"
#include "tracescope/groups/eddesatgrpdg.h"
#include "tracescope/groups/edecgarrgrpdg.h"
#include "tracescope/groups/edecgpremgrpdg.h"
#include "tracescope/groups/edgrpdg.h"
#include "tracescope/groups/edlmplmgrpdg.h"
#include "tracescope/groups/edpapgrpdg.h"
#include "tracescope/groups/edrespgrpdg.h"
#include "tracescope/groups/edsnorgrpdg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/processing/evtgrpstd.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

constexpr char kStsGrpStdUnit[] = "StsGrpStd";

// The cast gives null for a null recording as well as for an object of another class. Both are
// reported here, but the null is still returned, so callers have to handle it.
CVSigFile* FileSetOf(CObject* recording) {
  auto* fileSet = dynamic_cast<CVSigFile*>(recording);
  KVT_ASSERT(fileSet, kStsGrpStdUnit);
  return fileSet;
}

// Dialog needs a constructor taking file set, position, read-only flag and parent. The position is
// passed on unchanged, so telling -1 from -2 is left to the dialog.
template <class Dialog>
int RunKindDialog(CObject* recording, int position, int readOnly, CWnd* parent) {
  CVSigFile* fileSet = FileSetOf(recording);
  if (!fileSet) return 0;
  Dialog dialog(fileSet, position, readOnly, parent);
  return dialog.DoModal() == IDOK ? 1 : 0;
}

// Workbench's check of the kind (Check) over recording montage 0, after the review program's own
// preconditions.
template <class Check>
int CheckKind(std::initializer_list<const char*> ids, const char* groupId, CObject* recording, CString& reason) {
  const CVSigFile* fileSet = FileSetOf(recording);
  bool own = false;
  // One match among the editor's ids is enough: for the respiratory editor the PAP id fails the
  // first comparison and passes the second. The groupId test comes first so that a null id is
  // never compared and counts as foreign.
  for (const char* id : ids) own = own || (groupId && CString(groupId).CompareNoCase(id) == 0);
  KVT_ASSERT(own, kStsGrpStdUnit);
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  CObject* montage = nullptr;
  // Without a physical montage or with no recording montages, montage stays null and Check is
  // still asked, so it has to cope with null. The const_cast is there only because CanCreate takes
  // a non-const CObject.
  if (physical && physical->GetNumRecordingMontages() > 0)
    montage = const_cast<CRecordingMontage*>(physical->GetRecordingMontageAt(0));
  Check check;
  return check.CanCreate(groupId, montage, reason);
}

}  // namespace

#define TS_GROUP_EDITOR_EDIT(name, dialog)                                              \
  int name::Edit(CObject* recording, int position, int readOnly, CWnd* parent) {        \
    return RunKindDialog<dialog>(recording, position, readOnly, parent);                \
  }
// Ignores its arguments, so a null recording passes here and is reported only when Edit runs.
#define TS_GROUP_EDITOR_ALLOWS(name) \
  int name::CanCreate(const char*, CObject*, CString&) { return 1; }
// The ids after the check become the braced list that CheckKind searches, so an editor serving
// several kinds names them all here.
#define TS_GROUP_EDITOR_CHECKS(name, check, ...)                                        \
  int name::CanCreate(const char* groupId, CObject* recording, CString& reason) {       \
    return CheckKind<check>({__VA_ARGS__}, groupId, recording, reason);                  \
  }

// Each editor needs one EDIT line and either an ALLOWS or a CHECKS line, because its class
// declares both methods.
TS_GROUP_EDITOR_EDIT(CStsGrpEditStd, CEditGroupDlg)
TS_GROUP_EDITOR_ALLOWS(CStsGrpEditStd)
TS_GROUP_EDITOR_EDIT(CStsGrpEditPap, CEditPapGroupDlg)
TS_GROUP_EDITOR_ALLOWS(CStsGrpEditPap)
TS_GROUP_EDITOR_EDIT(CStsGrpEditBodypos, CEditBodyposGroupDlg)
TS_GROUP_EDITOR_ALLOWS(CStsGrpEditBodypos)

TS_GROUP_EDITOR_EDIT(CStsGrpEditResp, CEditRespGroupDlg)
TS_GROUP_EDITOR_CHECKS(CStsGrpEditResp, CEvtGrpEditResp, kvtgroupid::kRespiratory, kvtgroupid::kRespiratoryPap)
TS_GROUP_EDITOR_EDIT(CStsGrpEditArous, CEditArousGroupDlg)
TS_GROUP_EDITOR_CHECKS(CStsGrpEditArous, CEvtGrpEditArous, kvtgroupid::kArousal)
TS_GROUP_EDITOR_EDIT(CStsGrpEditSnor, CEditSnorGroupDlg)
TS_GROUP_EDITOR_CHECKS(CStsGrpEditSnor, CEvtGrpEditSnor, kvtgroupid::kSnoring)
TS_GROUP_EDITOR_EDIT(CStsGrpEditDesat, CEditDesatGroupDlg)
TS_GROUP_EDITOR_CHECKS(CStsGrpEditDesat, CEvtGrpEditDesat, kvtgroupid::kDesaturation)
TS_GROUP_EDITOR_EDIT(CStsGrpEditEcgPrem, CEditEcgPremGroupDlg)
TS_GROUP_EDITOR_CHECKS(CStsGrpEditEcgPrem, CEvtGrpEditEcgPrem, kvtgroupid::kPrematureBeats)
TS_GROUP_EDITOR_EDIT(CStsGrpEditEcgArr, CEditEcgArrGroupDlg)
TS_GROUP_EDITOR_CHECKS(CStsGrpEditEcgArr, CEvtGrpEditEcgArr, kvtgroupid::kArrhythmia)
TS_GROUP_EDITOR_EDIT(CStsGrpEditLmPlm, CEditLmPlmGroupDlg)
TS_GROUP_EDITOR_CHECKS(CStsGrpEditLmPlm, CEvtGrpEditLmPlm, kvtgroupid::kPlm)

void RegisterGroupEditors(CStsGrpManager& manager) {
  // Held in a variable because the same object is registered under two ids; the registry, as
  // owner, must free it only once.
  auto* respiratory = new CStsGrpEditResp;
  // The 1 marks the default editor, used for kinds without their own entry; the other
  // registrations pass 0.
  manager.AddHandler(kvtgroupid::kGeneral, new CStsGrpEditStd, 1);
  manager.AddHandler(kvtgroupid::kRespiratory, respiratory, 0);
  manager.AddHandler(kvtgroupid::kRespiratoryPap, respiratory, 0);
  manager.AddHandler(kvtgroupid::kPap, new CStsGrpEditPap, 0);
  manager.AddHandler(kvtgroupid::kBodyPosition, new CStsGrpEditBodypos, 0);
  manager.AddHandler(kvtgroupid::kArousal, new CStsGrpEditArous, 0);
  manager.AddHandler(kvtgroupid::kSnoring, new CStsGrpEditSnor, 0);
  manager.AddHandler(kvtgroupid::kDesaturation, new CStsGrpEditDesat, 0);
  manager.AddHandler(kvtgroupid::kPrematureBeats, new CStsGrpEditEcgPrem, 0);
  manager.AddHandler(kvtgroupid::kArrhythmia, new CStsGrpEditEcgArr, 0);
  manager.AddHandler(kvtgroupid::kPlm, new CStsGrpEditLmPlm, 0);
}
