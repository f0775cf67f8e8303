/*
 * Decides whether a group of a kind may be created or edited, and opens the dialog for it. Each
 * detection kind is one KvtGroupKindRule plus a dialog class: CEvtGrpEditDetect evaluates the rule
 * in CanCreate, and the macro at the end supplies the constructor and Edit. Edit does not repeat
 * the test, so the caller has to ask CanCreate first, as KvtEditGroupOfKind does.
 */
#include "workbench/processing/evtgrpstd.h"

#include <cstring>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/eventgrpeditdlg.h"
#include "workbench/processing/evtgrparouseditdlg.h"
#include "workbench/processing/evtgrpdesateditdlg.h"
#include "workbench/processing/evtgrpecgarreditdlg.h"
#include "workbench/processing/evtgrpecgpremeditdlg.h"
#include "workbench/processing/evtgrplmplmeditdlg.h"
#include "workbench/processing/evtgrprespeditdlg.h"
#include "workbench/processing/evtgrpsnoreditdlg.h"

namespace {

constexpr char kGroupStdSource[] = "EvtGrpStd";
constexpr UINT kGroupStdNoChannel = 17135;

// The editors keep a reference to their rule, so the rules must outlive them, as these namespace
// constants do. Only the first numTypes trace types count; the 0 after a single type is filler.
constexpr KvtGroupKindRule kResp{{kvtgroupid::kRespiratory, kvtgroupid::kRespiratoryPap}, true, 17130, {23, 0}, 1};
// Without a component the defaults are not tested, so the missing text 0 is never loaded.
constexpr KvtGroupKindRule kArous{{kvtgroupid::kArousal, nullptr}, false, 0, {1, 0}, 1};
constexpr KvtGroupKindRule kSnor{{kvtgroupid::kSnoring, nullptr}, true, 17131, {3, 29}, 2};
constexpr KvtGroupKindRule kDesat{{kvtgroupid::kDesaturation, nullptr}, true, 17132, {5, 0}, 1};
constexpr KvtGroupKindRule kEcgPrem{{kvtgroupid::kPrematureBeats, nullptr}, true, 17133, {8, 0}, 1};
constexpr KvtGroupKindRule kEcgArr{{kvtgroupid::kArrhythmia, nullptr}, true, 17133, {8, 0}, 1};
constexpr KvtGroupKindRule kLmPlm{{kvtgroupid::kPlm, nullptr}, true, 17134, {3, 0}, 1};

// One channel of one listed type is enough. A null montage has none and gives false.
bool HasType(const CLogicalMontage* montage, const KvtGroupKindRule& rule) {
  for (UINT c = 0; montage && c < montage->GetNumChannels(); ++c)
    for (int t = 0; t < rule.numTypes; ++t)
      if (montage->GetType(c) == rule.traceTypes[t]) return true;
  return false;
}

// Reduces the dialog's result to 1 for OK and 0 for anything else. The cast to CObArray is
// unchecked, so the caller must pass the group array as the target.
template <class Dialog>
int RunEditor(CObject* groups, int index, CWnd* parent) {
  KVT_ASSERT(groups, kGroupStdSource);
  if (!groups) return 0;
  Dialog dialog(static_cast<CObArray*>(groups), index, parent);
  return dialog.DoModal() == IDOK ? 1 : 0;
}

}  // namespace

int CEvtGrpEditStd::Edit(CObject* groups, int index, int, CWnd* parent) {
  return RunEditor<CEventGrpEditDlg>(groups, index, parent);
}

int CEvtGrpEditStd::CanCreate(const char*, CObject*, CString&) { return 1; }

int CEvtGrpEditDetect::CanCreate(const char* groupId, CObject* context, CString& reason) {
  const auto* montage = dynamic_cast<const CRecordingMontage*>(context);
  KVT_ASSERT(montage, kGroupStdSource);
  // A null id becomes an empty string, so that the comparisons below can work on it.
  const CString id = groupId ? groupId : "";
  KVT_ASSERT(id.CompareNoCase(m_rule.groupIds[0]) == 0 ||
                 (m_rule.groupIds[1] && id.CompareNoCase(m_rule.groupIds[1]) == 0),
             kGroupStdSource);
  const CString name = GetDefaultGroupName(id);
  if (m_rule.hasComponent) {
    // The defaults are fetched only to see whether the call succeeds; the record is dropped
    // afterwards. A failure ends the test here, so a missing component is reported before a
    // missing channel.
    auto record = std::make_unique<tagKVTGROUP>();
    std::memset(record.get(), 0, sizeof(tagKVTGROUP));
    if (KvtGetDetectorGroupDefaults(id, record.get()) != S_OK) {
      reason.Format(KvtLoadString(m_rule.missingText), name.GetString());
      return 0;
    }
  }
  // The recording montage is tried first, then its reformatted montages; the first match allows
  // the group.
  if (HasType(montage, m_rule)) return 1;
  for (UINT r = 0; montage && r < montage->GetNumReformatedMontages(); ++r)
    if (HasType(montage->GetReformatedMontageAt(static_cast<int>(r)), m_rule)) return 1;
  CString types;
  // Type 23 is given the fixed text FLOW instead of its trace type name. For snoring, both names
  // are listed, as either type would do.
  if (m_rule.traceTypes[0] == 23)
    types = "FLOW";
  else if (m_rule.numTypes == 2)
    types.Format("%s, %s", KvtGetTraceTypeName(m_rule.traceTypes[0]), KvtGetTraceTypeName(m_rule.traceTypes[1]));
  else
    types = KvtGetTraceTypeName(m_rule.traceTypes[0]);
  reason.Format(KvtLoadString(kGroupStdNoChannel), name.GetString(), types.GetString());
  return 0;
}

// The Edit bodies differ only in the dialog class, which must be constructible from the array, the
// index and the parent. A new kind needs a rule, a line below and its class in the header.
#define KVT_DETECTION_EDITOR_BODY(name, rule, dialog)                                  \
  name::name() : CEvtGrpEditDetect(rule) {}                                            \
  int name::Edit(CObject* groups, int index, int, CWnd* parent) {                      \
    return RunEditor<dialog>(groups, index, parent);                                   \
  }

KVT_DETECTION_EDITOR_BODY(CEvtGrpEditResp, kResp, CRespGroupEditDlg)
KVT_DETECTION_EDITOR_BODY(CEvtGrpEditArous, kArous, CArousGroupEditDlg)
KVT_DETECTION_EDITOR_BODY(CEvtGrpEditSnor, kSnor, CSnorGroupEditDlg)
KVT_DETECTION_EDITOR_BODY(CEvtGrpEditDesat, kDesat, CDesatGroupEditDlg)
KVT_DETECTION_EDITOR_BODY(CEvtGrpEditEcgPrem, kEcgPrem, CEcgPremGroupEditDlg)
KVT_DETECTION_EDITOR_BODY(CEvtGrpEditEcgArr, kEcgArr, CEcgArrGroupEditDlg)
KVT_DETECTION_EDITOR_BODY(CEvtGrpEditLmPlm, kLmPlm, CLmPlmGroupEditDlg)
