#include "workbench/processing/evtgrpecgarreditdlg.h"

namespace {

constexpr KvtDetectorEditorKind kEcgArrKind{
    kvtgroupid::kArrhythmia, "EvtGrpEcgArrEditDlg", "WORKBENCH_IDD_EDIT_ECGARR_GROUP", {8, 0}, 1, true, "DetChan", 4,
    {"Bradycardia", "Tachycardia", nullptr, nullptr}, true, true, 3, 1, -1};

}  // namespace

CEcgArrGroupEditDlg::CEcgArrGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CDetectorGroupEditDlg(IDD_ECGARR_GROUP_EDIT_DLG, kEcgArrKind, groups, index, parent) {}
