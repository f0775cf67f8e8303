// The tests of the names that become workspace and graph-list files, as the name dialogs run them when OK is
// pressed, and the listing of a folder's graph lists. A test asks the person through `ask` (a message with
// the platform's MB_* style, answered with the pressed button, KVID_*); each gives true when the name is
// accepted. Nothing here writes a file.
//
// A name holding "\" or "/" is refused first: both are separators of the platform's paths, and such a name
// would save or rename a file outside its folder.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CLivePlotDoc;

namespace lpnames {

using Ask = std::function<int(const CString& text, UINT style)>;

// The workspace file the save or rename of a document writes for the name: its GetWorkspacePath, or without
// a document (independent use) the file of the user folder's "LivePlot\Workspace\Independent\".
CString WorkspaceFile(const CLivePlotDoc* document, const CString& name);

// Save-As: empty names and the reserved names ("Standard-Arbeitsbereich", "onlinetemp") are refused; an
// existing file (exactly that name) is replaced only after Yes to the question.
bool AcceptSaveAsName(const CString& name, const CString& file, const Ask& ask);
// Rename: the same tests, and an existing file refuses the name without a question.
bool AcceptRenameName(const CString& name, const CString& file, const Ask& ask);
// A graph list's name, saved as the file in the folder (ending with a backslash): no "." in it; an existing
// list is replaced only after Yes, and never one whose name begins with "korvanta-" or that is read-only.
bool AcceptGraphListName(const CString& name, const CString& folder, const Ask& ask);

// The graph lists of a folder (ending with a backslash): the names of its "*.glf" files up to their first
// ".", in the platform's order; names beginning with "." (hidden files) are left out.
std::vector<CString> ListGraphLists(const CString& folder);

// Whether the file of exactly that name (with case) exists; its attributes then.
bool FindExactFile(const CString& path, DWORD* attributes = nullptr);

}  // namespace lpnames
