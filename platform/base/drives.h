// Drive letters and shares: which are mapped, and what kind of device stands behind each (GetDriveType,
// GetLogicalDrives, GetLogicalDriveStrings). The mappings are those of the drive and share tables (paths.h).
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// The kind of the drive whose root is given ("D:\", "D:", "\\server\share\"; null: the current folder's).
// DRIVE_NO_ROOT_DIR for a letter or share without a mapping, or whose folder does not exist; DRIVE_REMOTE
// for a share and for a folder on a network file system (NFS, SMB, and the like); otherwise DRIVE_CDROM,
// DRIVE_REMOVABLE or DRIVE_FIXED from the block device that holds the mapped folder (DRIVE_FIXED when no
// block device does, as for a file system in memory).
UINT GetDriveType(LPCSTR rootPathName);
#define GetDriveTypeA GetDriveType

// Bit n set for each mapped letter 'A' + n.
DWORD GetLogicalDrives();
// The roots of the mapped letters ("C:\", "D:\", ...), each ending with a null character, and one more
// null after the last. Returns the length written without that last null, or, when the buffer is too
// small, the size it needs (that length plus one) and writes nothing.
DWORD GetLogicalDriveStrings(DWORD bufferLength, LPSTR buffer);
#define GetLogicalDriveStringsA GetLogicalDriveStrings

namespace platform {

// Tells the drive type of a mapped local folder (UTF-8), or 0 to let the system's device tell. Tests declare
// folders of their own to be network or removable drives with it.
using DriveTypeQuery = std::function<UINT(const std::string& nativeFolder)>;
// Replaces the query for the whole process; an empty one restores the system's answer alone.
void SetDriveTypeQuery(DriveTypeQuery query);

}  // namespace platform
