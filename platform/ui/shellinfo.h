// The shell's information about a file, as far as the suite asks for it: the type name that a file of that
// name has ("Microsoft Word-Dokument" for "Befund.doc"), asked only by name and attributes, without
// touching the disk (SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES).
//
// The names come from the desktop's shared MIME database: the description of the type that the file name's
// extension stands for, in the user's language. A name the database does not know has no type name here
// (the system's shell made one up from the extension; callers that want one make their own).
#pragma once

#include <functional>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

#define SHGFI_TYPENAME 0x000000400
#define SHGFI_USEFILEATTRIBUTES 0x000000010

typedef struct _SHFILEINFOA {
  void* hIcon;
  int iIcon;
  DWORD dwAttributes;
  char szDisplayName[MAX_PATH];
  char szTypeName[80];
} SHFILEINFO;

// With SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES: szTypeName receives the type name (Windows-1252, cut to
// 79 characters) and the result is non-zero; 0, with the name empty, when there is none. Other flags and a
// null path or info give 0. The structure's size must be sizeof(SHFILEINFO).
DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags);

namespace platform::ui {

// Answers for the type name of a file name (Windows-1252): true and the name, or false when it knows none.
using FileTypeNameLookup = std::function<bool(const CString& fileName, CString* typeName)>;
// Replaces the MIME database (tests); an empty lookup restores it.
void SetFileTypeNameLookup(FileTypeNameLookup lookup);

}  // namespace platform::ui
