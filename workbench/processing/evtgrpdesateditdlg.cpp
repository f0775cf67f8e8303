/*
 * Configures the shared detector editor for desaturation groups: without an entry for all channels
 * one must be named, and every default event is listed.
 */
#include "workbench/processing/evtgrpdesateditdlg.h"

namespace {

constexpr KvtDetectorEditorKind kKind{
    kvtgroupid::kDesaturation, "EvtGrpDesatEditDlg", "WORKBENCH_IDD_EDIT_DESAT_GROUP", {5, 0}, 1, false, "Channel", -1,
    {nullptr, nullptr, nullptr, nullptr}, false, false, 3, 1, 1};

}  // namespace

CDesatGroupEditDlg::CDesatGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CDetectorGroupEditDlg(IDD_DESAT_GROUP_EDIT_DLG, kKind, groups, index, parent) {}
