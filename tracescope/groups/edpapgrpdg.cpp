/*
 * Brings a PAP group into its fixed form: the constructor starts from a complete default group,
 * takes the recording's group instead when there is one, and then adds what the form requires in
 * both cases.
 */
#include "tracescope/groups/edpapgrpdg.h"

#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

const GroupKind kPap{kvtgroupid::kPap, "EdPapGrpDg", "WORKBENCH_IDD_EDIT_PAP_GROUP", {}, 0, false, nullptr, -1, {}, 0,
                    false, true};

// A COLORREF holds red in its lowest byte, then green, then blue: here 255, 255 and 0.
constexpr COLORREF kPapYellow = 0x0000FFFF;
constexpr UINT kPapNoChannel = static_cast<UINT>(-1);

// The group properties that name the two kinds of event, with Workbench's texts of the values they get.
const char* const kPapKindKeys[] = {"CPAP", "BILEVEL"};
// Matched with the keys by position: 23784 belongs to "CPAP", 23785 to "BILEVEL".
constexpr UINT kPapKindValues[] = {23784, 23785};
const char* const kPapEventKeys[] = {"Name", "Low Value", "HighValue"};

}  // namespace

CEditPapGroupDlg::CEditPapGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kPap, recording, groupIndex, readOnly, parent) {
  // 2.
  *m_pGroup = CStatusGroup(kPap.groupId, GetDefaultGroupName(kPap.groupId), GetDefaultGroupDesc(kPap.groupId), 3, 0, 0,
                           kPapNoChannel, "", kPapYellow, 7, 1, 1);
  // 3.
  if (!m_bNew) {
    TakeRecordingGroup(false, 3, 0, kPapNoChannel);
    // Events must take their names from the list, which the next step fills.
    m_pGroup->SetGroupEventNameType(1);
  }
  // 4. to 7.
  KeepNamedEvents(kPapKindKeys, kPapKindValues, 2, kPapYellow);
  CStatusGroup& group = *m_pGroup;
  for (const char* key : kPapEventKeys) group.AddProperty(key, GetGroupPropertyDesc(kPap.groupId, key));
}
