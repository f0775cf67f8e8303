// Path and file-name helpers: drive, folder, name and extension of a path, storage volume folders ("\ZoroVoz")
// and folder-based storage of recordings.
//
// Paths keep the Windows shape: a drive letter and ":", or "\\server\share" for a network drive; "/" is
// taken as "\" and results use "\". A path that begins with a single separator is a local path of this
// computer, with an empty drive.
//
// The Extract functions return a pointer into a buffer of their own that the next call of the same function
// on the same thread overwrites (each thread has its own buffers); copy the text before calling again.
// Results that the table of each function calls empty are null pointers.
#pragma once

#include "platform/base/types.h"

// 1 and the four parts of the path made absolute against the current folder; 0 (all parts empty) when it
// cannot be made absolute. Each output holds at least 260 characters.
int SplitPath(LPCSTR path, LPSTR drive, LPSTR dir, LPSTR fname, LPSTR ext);

LPCSTR ExtractDrive(LPCSTR path);
LPCSTR ExtractDir(LPCSTR path);
LPCSTR ExtractFName(LPCSTR path);
LPCSTR ExtractExt(LPCSTR path);
LPCSTR ExtractDriveDir(LPCSTR path);
LPCSTR ExtractDriveDirFName(LPCSTR path);
LPCSTR ExtractFNameExt(LPCSTR path);
// The first component beginning with "\ZoroVoz" (any case) through its closing backslash, in the path's own
// case; null when there is none.
LPCSTR ExtractVolDir(LPCSTR path);
// Drive and volume folder; null when either is empty.
LPCSTR ExtractDriveVolDir(LPCSTR path);
// Folder-based: the name of the recording's folder up to its first "."; otherwise ExtractFName's result.
LPCSTR ExtractLogicalFName(LPCSTR path);
// Folder-based: the folder's name from its first "."; otherwise ExtractExt's result.
LPCSTR ExtractLogicalExt(LPCSTR path);
// ExtractDriveVolDir followed by ExtractLogicalFName; null when either is empty.
LPCSTR ExtractDriveVolDirLogicalFName(LPCSTR path);
// ExtractLogicalFName followed by ExtractLogicalExt; null when both are empty.
LPCSTR ExtractLogicalFNameExt(LPCSTR path);

// 1 when the name holds none of \ / : * " < > | (a "?" is allowed).
int ValidateFName(LPCSTR name);
// 1 when the parent folder's name ends in ".SIG", ".SPC", ".EMG" or ".SXT" (upper case exactly); the folder
// name is then copied into folderName when it is given.
int IsFolderBasedStorage(LPCSTR path, LPSTR folderName);
// 1 and the folder-based path of the recording (volume folder, then a folder named after the recording, then
// the file), with that folder created; 0 when the source has no drive, no volume folder or an extension
// that chooses no folder, or the folder cannot be created.
int BuildFolderBasedPath(LPCSTR source, LPSTR target);
