/*
 * Tests a group's name against the recording's other ordered groups and passes the finished
 * working copy to the file set; the hand-over tests nothing itself, so a dialog must run the name
 * check before it.
 */
#include "tracescope/groups/grpwriteback.h"

#include "platform/ui/app.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Workbench's texts.
constexpr UINT kWriteBackNameMissing = 60023;
constexpr UINT kWriteBackNameTaken = 60024;

}  // namespace

bool IsGroupNameTaken(const CVSigFile& fileSet, const char* name, int position) {
  for (int other = 0; other < fileSet.GetNumOrderedGroups(); ++other) {
    // Skipping the group's own position lets it keep its name or change only its case; position -1
    // matches no index, so nothing is skipped.
    if (other == position) continue;
    if (fileSet.GetOrderedGroupAt(other)->GetGroupName().CompareNoCase(name) == 0) return true;
  }
  return false;
}

bool CheckGroupNameAtOk(const CVSigFile& fileSet, const CString& name, int position) {
  if (name.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kWriteBackNameMissing), MB_OK | MB_ICONERROR);
    return false;
  }
  if (IsGroupNameTaken(fileSet, name, position)) {
    AfxMessageBox(KvtLoadString(kWriteBackNameTaken), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

void WriteBackGroup(CVSigFile* fileSet, int position, std::unique_ptr<CStatusGroup> group) {
  CWaitCursor wait;
  // Both branches release the pointer, so the caller's copy is gone once this returns.
  if (position < 0) {
    fileSet->AddGroup(group.release());
    fileSet->RebuildShownGroupLists();
  } else {
    fileSet->UpdateOrderedGroupAt(position, group.release());
  }
}
