/*
 * Configures the shared detector editor for PLM groups; an existing group may have any type, but
 * its extent must be 1.
 */
#include "workbench/processing/evtgrplmplmeditdlg.h"

namespace {

constexpr KvtDetectorEditorKind kLmPlmKind{
    kvtgroupid::kPlm, "EvtGrpLmPlmEditDlg", "WORKBENCH_IDD_EDIT_LMPLM_GROUP", {3, 0}, 1, true, "DetChan", 4,
    {"PLMS", "PLMA", "PLMW", "PLMX"}, true, true, -1, 1, -1};

}  // namespace

CLmPlmGroupEditDlg::CLmPlmGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CDetectorGroupEditDlg(IDD_LMPLM_GROUP_EDIT_DLG, kLmPlmKind, groups, index, parent) {}
