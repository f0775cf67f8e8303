// The per-user root folder under which every profile, template and log of the suite lives, and the
// version check of profiles.
//
// The root is normally the folder that holds Bedrock (the program folder). A program whose folder cannot
// be written may switch the process to a temporary root first (UseTemporaryRootPath); a process of a
// remote session, and one whose program folder cannot be written and that did not choose the temporary
// root, use "Quilmara/" in the user's data folder. An installed program's folder (marked by the file
// "INSTALLED" that the installation puts there) counts as one that cannot be written, whoever may write it
// (root, or the owner of a prefix of their own): it belongs to every user of the computer. In these cases the root's TEMPLATE
// folder is seeded from the DEFTEMPLATE folder beside Bedrock (for the installed program without
// replacing the files a user already has there). The temporary root is private to the user; the first process that
// uses it empties it, the last one that leaves deletes it.
#pragma once

// Makes this process use the temporary root; only once, and before the first GetUserRootPath.
void UseTemporaryRootPath();
// Copies the root folder, with its trailing separator, into the buffer: 1, or 0 when Bedrock's own
// module path cannot be had. Computed and cached on the first call.
int GetUserRootPath(char* buffer, unsigned short size);
// 1 when files can be created in the program folder and it is not an installation's.
int IsAppRootFolderWritable();
// Keeps a profile whose section "Version" holds the given major (and minor, when checkMinor is set);
// otherwise deletes a profile of another version and writes the given version into the file.
void VerifyIniFileVersion(const char* path, unsigned major, unsigned minor, int checkMinor);

namespace bedrock {

// Called when Bedrock leaves the process: gives back this process's use of the temporary root.
void ReleaseTemporaryRoot();

// For tests, which run with rights to write anywhere: 0 makes the program folder count as not writable, 1
// as writable, -1 asks the disk again. Takes effect for a root not computed yet.
void SetProgramFolderWritable(int writable);

// For tests that find the root as a fresh process would, in a child of a process that found it before:
// the next GetUserRootPath looks for the root again.
void ForgetUserRoot();

}  // namespace bedrock
