/*
 * Derives a recording's index and stream paths from its folder or its extensionless base name.
 */
#include "videolink/mpeg/dvpaths.h"

#include "commons/extdirw.h"
#include "platform/base/types.h"

bool GetDvVideoPaths(const char* recordingPath, DvVideoPaths& paths) {
  // Cleared before any check, so a reused struct holds no old paths after a false return.
  paths = DvVideoPaths();
  if (!recordingPath) return false;
  char driveDir[MAX_PATH];
  if (!ExtractDriveDir(recordingPath, driveDir, sizeof driveDir)) return false;
  if (IsFolderBasedStorage(recordingPath, nullptr, 0)) {
    paths.folderBased = true;
    paths.folder.Format("%s%s\\", driveDir, "DV");
    paths.index.Format("%s%s\\%s%s", driveDir, "DV", "DV", ".MPX");
    paths.stream.Format("%s%s\\%s%s", driveDir, "DV", "DV", ".MPG");
    return true;
  }
  char base[MAX_PATH];
  if (!ExtractDriveDirFName(recordingPath, base, sizeof base)) return false;
  paths.folder = driveDir;
  paths.index.Format("%s%s", base, ".MPX");
  paths.stream.Format("%s%s", base, ".MPG");
  return true;
}
