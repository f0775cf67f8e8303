// The system's private-profile functions: single values of ".ini" files, read and written by section and key.
//
// Sections and keys are found without regard to case (Windows-1252 rules); blanks around keys and values are
// dropped, and one pair of matching quotes (' or ") around a value is removed when it is read. Lines that
// begin with ';' are comments: kept on writing, never returned. The file holds Windows-1252 bytes and is
// written with CR LF line ends; LF alone is accepted on reading.
//
// Every call reads the whole file, and a writing call writes the whole file again: there is no cache, so
// another process sees a change as soon as the call returns. Writers take an exclusive lock on the file for
// the read-change-write and replace it in one step (a new file renamed over the old one), so two processes
// writing at once lose no change and a reader never sees half a file. A crash while writing leaves the old
// file and, at worst, a stray "<name>.XXXXXX" beside it.
//
// File names may be Windows-shaped (see paths.h). Unlike the system, a name without a folder is taken
// relative to the current folder, not to the Windows folder.
//
// These are the system's functions; the suite's own profile class is a separate thing built on CFile.
#pragma once

#include "platform/base/types.h"

// Copies the value of section/key into the buffer (size in characters, NUL included) and returns the number
// of characters copied without the NUL. A missing file, section or key gives the default (null: empty) with
// its trailing blanks removed. A value that does not fit is cut to size-1 characters and size-1 is returned.
// A null section lists the section names, a null key the keys of the section: each name ends with a NUL and
// the list with a second one; a list that does not fit is cut (its last name shortened), still ends with two
// NULs, and size-2 is returned.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);

// The value as a number: leading blanks, an optional sign, decimal digits or "0x" and hex digits; reading
// stops at the first other character (no digits: 0). A missing or empty value gives the default. A negative
// value is returned as its two's complement, as the system did.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// The entries of a section as "key=value" texts (blanks around key and value removed, quotes kept), each
// ending with a NUL, the list with a second NUL. Truncation and result as for the lists above.
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);

// The section names of the file, as GetPrivateProfileString with a null section.
DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName);

// Sets section/key to the value, creating the file, the section and the key as needed; an existing key keeps
// its place and spelling. A null value deletes the key, a null key deletes the whole section (every section
// of that name). FALSE with the last error set when the file cannot be read or written; a null section is
// ERROR_INVALID_PARAMETER (all three null is accepted and does nothing, as there is no cache to flush).
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Replaces all entries of the section by the given "key=value" texts (each ending with a NUL, the list with a
// second NUL); the section is appended when it does not exist. A null list deletes the section.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR entries, LPCSTR fileName);
