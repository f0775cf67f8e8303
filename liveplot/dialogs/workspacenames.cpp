/*
 * Decides whether a name typed for a workspace or a graph list may be used, and finds the files
 * behind such names. The Accept functions test the name's characters first and the disk afterwards
 * through FindExactFile, and send each message or question through the caller's Ask, so no dialog
 * is opened here directly. A true result means the caller may go on, and nothing is written or
 * deleted. Names are compared with exact case throughout.
 */
#include "liveplot/dialogs/workspacenames.h"


#include "commons/commonsutil.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/base/filesystem.h"
#include "platform/ui/dialog.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

enum : UINT {
  kDefaultWorkspace = 61491,  // "Standard-Arbeitsbereich"
  kNoName = 61493,            // "Kein Arbeitsbereichsname vorhanden"
  kOverwrite = 61494,         // "... Wollen Sie den vorhandenen Arbeitsbereich überschreiben?"
  kNameTaken = 61536,         // "...\nBitte geben Sie einen anderen Namen ein."
  kSeparators = 61542,        // "Der Name darf die Zeichen \ und / nicht enthalten."
  kListDot = 61499,           // "Kurvenlsitenname darf nicht "." enthalten."
  kListExists = 61461,        // " besteht bereits. Ersetzen?"
  kListPrefix = 61527,        // "Kurvenliste mit Präfix "korvanta-" darf nicht überschrieben werden."
  kListReadOnly = 61528,      // "Kurvenliste kann nicht überschrieben werden. Sie ist schreibgeschützt."
};
constexpr char kOnlineTemp[] = "onlinetemp";
constexpr char kProtectedPrefix[] = "korvanta-";
constexpr char kGraphListPattern[] = "*.glf";
constexpr char kGraphListExtension[] = ".glf";
constexpr char kIndependentFolder[] = "LivePlot\\Workspace\\Independent\\";

CString Text(UINT id) { return KvtLoadString(id); }

// The answer to the message is ignored; the constant false lets a caller show the refusal and
// return it in one statement.
bool Refuse(const lpnames::Ask& ask, const CString& text) {
  ask(text, MB_OK | MB_ICONSTOP);
  return false;
}

// The tests both workspace dialogs share before the file test; false after the refusal's message.
bool PassesWorkspaceNameTests(const CString& name, UINT reservedText, const lpnames::Ask& ask) {
  // Separators are refused before the caller's file test, because the name becomes part of a path:
  // "..\Demo" would point into another folder.
  if (name.FindOneOf("\\/") >= 0) return Refuse(ask, Text(kSeparators));
  if (name.IsEmpty()) return Refuse(ask, Text(kNoName));
  if (name == Text(kDefaultWorkspace) || name == kOnlineTemp) return Refuse(ask, Text(reservedText));
  return true;
}

}  // namespace

namespace lpnames {

// No separator is inserted after the user path, so that path has to end with one. With a document,
// the document chooses the folder.
CString WorkspaceFile(const CLivePlotDoc* document, const CString& name) {
  if (document != nullptr) return document->GetWorkspacePath(name);
  return CString(KvtGetUserPath()) + kIndependentFolder + name + ".lpw";
}

bool AcceptSaveAsName(const CString& name, const CString& file, const Ask& ask) {
  if (!PassesWorkspaceNameTests(name, kOverwrite, ask)) return false;
  if (!FindExactFile(file)) return true;
  // Only a yes accepts; every other answer counts as no.
  return ask(Text(kOverwrite), MB_YESNO | MB_ICONSTOP) == KVID_YES;
}

bool AcceptRenameName(const CString& name, const CString& file, const Ask& ask) {
  if (!PassesWorkspaceNameTests(name, kNameTaken, ask)) return false;
  if (FindExactFile(file)) return Refuse(ask, Text(kNameTaken));
  return true;
}

bool AcceptGraphListName(const CString& name, const CString& folder, const Ask& ask) {
  if (name.FindOneOf("\\/") >= 0) return Refuse(ask, Text(kSeparators));
  // ListGraphLists cuts a file name at its first dot, so a list saved as "a.b" would be listed as
  // "a".
  if (name.Find('.') >= 0) return Refuse(ask, Text(kListDot));
  DWORD attributes = 0;
  if (!FindExactFile(folder + name + kGraphListExtension, &attributes)) return true;
  if (ask(name + " " + Text(kListExists), MB_YESNO | MB_ICONEXCLAMATION) != KVID_YES) return false;
  // The 9 is the length of "korvanta-" and must change with it. This is reached only for an
  // existing list, after a yes to the question.
  if (name.Left(9) == kProtectedPrefix) return Refuse(ask, Text(kListPrefix));
  if (attributes & FILE_ATTRIBUTE_READONLY) return Refuse(ask, Text(kListReadOnly));
  return true;
}

// Names come in the order the file search yields them, unsorted, and the result is empty when
// nothing matches.
std::vector<CString> ListGraphLists(const CString& folder) {
  std::vector<CString> names;
  WIN32_FIND_DATA found{};
  const HANDLE search = FindFirstFile(folder + kGraphListPattern, &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const CString file = found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const int dot = file.Find('.');
    // A file called just ".glf" would give an empty name. In this loop continue still evaluates
    // the condition, so the search moves on to the next file.
    if (dot == 0) continue;
    names.push_back(dot < 0 ? file : file.Left(dot));
  } while (FindNextFile(search, &found));
  FindClose(search);
  return names;
}

// The Windows file search ignores case, so the name found is compared again: a search for
// "demo.lpw" may return "Demo.lpw", which does not count. Directories do not count either. The
// attributes are written only on success, so callers set a starting value.
bool FindExactFile(const CString& path, DWORD* attributes) {
  const int slash = CLivePlotDoc::LastSeparator(path);
  const CString file = path.Mid(slash + 1);
  WIN32_FIND_DATA found{};
  const HANDLE search = FindFirstFile(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool exact = false;
  do {
    if (file == found.cFileName && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      exact = true;
      if (attributes != nullptr) *attributes = found.dwFileAttributes;
    }
  } while (!exact && FindNextFile(search, &found));
  // Reached on both outcomes, so the search handle is closed whether or not the name matched.
  FindClose(search);
  return exact;
}

}  // namespace lpnames
