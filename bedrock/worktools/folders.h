// Folder helpers of the workstation tools: copying and deleting folder trees, and whether a path can be
// opened. Compiled into Bedrock; the libraries above use them from there.
#pragma once

// Called for each file instead of copying it: (source path, target path, the caller's argument, 0);
// returns non-zero to go on.
typedef int (*CopyDirTreeCallback)(const char* source, const char* target, int argument, int reserved);

// Copies a folder tree into a target folder (created when missing). With a callback the files are handed
// to it instead of being copied. Subfolders named "DV" (video) are skipped unless copyVideo is set. 1 when
// every entry was handled.
int CopyDirTree(const char* source, const char* target, CopyDirTreeCallback callback, int argument, int copyVideo,
                int overwrite, int clearReadOnly);
// Deletes a folder with all its files and subfolders; symbolic links are removed, never followed.
int DeleteDirTree(const char* folder);
// 1 when the path is a folder that holds at least one file or folder; 0 for an empty folder and for a path
// that is no folder.
int DirHasEntries(const char* folder);
// 1 when a file or folder of that path can be opened for reading.
int IsPathExist(const char* path);
// 1 when the file or folder can be opened for reading, or for reading and writing.
int IsPathAccessible(const char* path, int forWriting);
