// What every group dialog of the review program does when it closes with OK: the group-name rules, then the
// hand-over of its working copy to the recording.
//
// Group names are unique in a recording without regard to case. An order position of -1 stands for a new
// group, which is compared with every group of the recording.
#pragma once

#include <memory>

#include "platform/base/cstring.h"

class CStatusGroup;
class CVSigFile;

// Whether a group at another order position than the one given bears the name, without regard to case.
bool IsGroupNameTaken(const CVSigFile& fileSet, const char* name, int position);
// An empty name shows 60023, another group's name 60024 (error icon each); false keeps the dialog open.
bool CheckGroupNameAtOk(const CVSigFile& fileSet, const CString& name, int position);
// Under the wait cursor: a new group goes to the file set, which takes it over, and the shown-group lists
// are rebuilt; an existing one replaces the group at its order position (the file set takes the copy over
// and frees it).
void WriteBackGroup(CVSigFile* fileSet, int position, std::unique_ptr<CStatusGroup> group);
