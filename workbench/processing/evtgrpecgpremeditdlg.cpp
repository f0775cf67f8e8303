#include "workbench/processing/evtgrpecgpremeditdlg.h"

namespace {

constexpr KvtDetectorEditorKind kEcgPremKind{
    kvtgroupid::kPrematureBeats, "EvtGrpEcgPremEditDlg", "WORKBENCH_IDD_EDIT_ECGPREM_GROUP", {8, 0}, 1, true, "DetChan", 4,
    {"PRE", "PVC", "PAC", "PJC"}, true, true, 3, 0, -1};

}  // namespace

CEcgPremGroupEditDlg::CEcgPremGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CDetectorGroupEditDlg(IDD_ECGPREM_GROUP_EDIT_DLG, kEcgPremKind, groups, index, parent) {}
