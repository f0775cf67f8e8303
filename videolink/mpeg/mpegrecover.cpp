#include "videolink/mpeg/mpegrecover.h"

#include <string>

#include "bedrock/worktools/folders.h"
#include "commons/extdirw.h"
#include "platform/base/cstring.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/ui/dialog.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/mpeg/mpeg4videoidx.h"
#include "videolink/mpeg/mpegstream.h"

namespace {

constexpr int kMpeg4 = 2;

std::string DriveDir(const char* path) {
  char buffer[MAX_PATH] = {};
  const char* dir = ExtractDriveDir(path, buffer, sizeof(buffer));
  return dir ? dir : "";
}

std::string DriveDirFName(const char* path) {
  char buffer[MAX_PATH] = {};
  const char* base = ExtractDriveDirFName(path, buffer, sizeof(buffer));
  return base ? base : "";
}

// The last folder of a folder path with its trailing backslash.
std::string LastFolderName(const std::string& folder) {
  std::string f = folder;
  while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  const size_t slash = f.find_last_of("\\/:");
  return slash == std::string::npos ? f : f.substr(slash + 1);
}

// Removes what is left of a recording's video that cannot be used.
void DeleteVideo(const char* path) {
  const std::string folder = DriveDir(path);
  if (folder.empty()) return;
  if (CString(LastFolderName(folder).c_str()).CompareNoCase("DV") == 0) {
    DeleteDirTree(folder.c_str());
    return;
  }
  // An index beside a flat recording: its folder holds the other recordings.
  DeleteFile(path);
  const std::string base = DriveDirFName(path);
  if (!base.empty()) DeleteFile((base + ".MPG").c_str());
}

}  // namespace

BOOL CMpegRecover::Recover(const char* path) {
  BOOL result = FALSE;
  if (path != nullptr) {
    if (CDvIdx* index = CDvIdx::Create(path)) {
      const int kind = index->GetVideoKind();
      index->Release();
      result = kind == kMpeg4 ? RecoverMpeg4(path) : RecoverMpeg1and2(path);
    }
    if (!result) DeleteVideo(path);
  }
  return result;
}

BOOL CMpegRecover::RecoverMpeg4(const char* path) {
  CMpeg4VideoIdx* index = CMpeg4VideoIdx::Open(path);
  if (index == nullptr) return FALSE;
  const int files = index->GetNumFiles();
  index->Release();
  if (files <= 0) return FALSE;
  // The files a stopped recorder had begun beyond the index: "DV<n>.AVI" and "DV<n+1>.AVI", any case.
  const std::string folder = DriveDir(path);
  const CString stale[] = {CString(("DV" + std::to_string(files) + ".AVI").c_str()),
                           CString(("DV" + std::to_string(files + 1) + ".AVI").c_str())};
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((folder + "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      for (const CString& name : stale)
        if (name.CompareNoCase(found.cFileName) == 0) DeleteFile((folder + found.cFileName).c_str());
    } while (FindNextFile(find, &found));
    FindClose(find);
  }
  return TRUE;
}

BOOL CMpegRecover::RecoverMpeg1and2(const char* path) {
  const std::string base = DriveDirFName(path);
  if (base.empty()) return FALSE;
  CMpegStream stream;
  if (!stream.Open(CString((base + ".MPG").c_str()), true)) return FALSE;
  if (stream.IsMpegComplete()) {
    stream.Close();
    return TRUE;
  }
  CDvFrameIndexFile index;
  if (!index.Open(path, true)) {
    stream.Close();
    return FALSE;
  }
  BOOL result = FALSE;
  bool closed = false;
  if (!index.IsIndexValid()) {
    AfxMessageBox("Invalid MPX file: not enough entries in the Index.", MB_OK);
  } else if (stream.GetFrameRate() > 0.0) {
    // The last entry whose frame reached the disk (entries 1 and 0 are never tried).
    int found = -1;
    LONGLONG position = -1;
    for (int k = index.GetSize() - 1; k >= 2 && found < 0; --k) {
      const int f = index.GetFrameAt(k) + (index.GetSectPosAt(k) == DVSECT_END ? 1 : 0);
      const double target = f / stream.GetFrameRate();
      double time = target;
      if (stream.FindTargetVideoTime(time, position) &&
          stream.TimeToGOPindex(time) == stream.TimeToGOPindex(target))
        found = k;
    }
    if (found >= 0) {
      int f = index.GetFrameAt(found) + (index.GetSectPosAt(found) == DVSECT_END ? 1 : 0);
      if (stream.RepairMovieAt(position, f)) {
        SFrameTime end;
        end.frame = f - 1;
        end.SetTime(index.FrameToTime(f - 1));
        end.sectPos = DVSECT_END;
        // A repair that stepped back whole GOPs can end the video before entries ahead of the one found
        // (the end of a section just before it): the new end takes the place of the first such entry.
        while (found > 2 && index.GetFrameAt(found - 1) >= end.frame) --found;
        index.ReplaceItemAt(found, end);
        for (int i = index.GetSize() - 1; i > found; --i) index.DeleteItemAt(i);
        result = index.Close() ? TRUE : FALSE;
        closed = result != FALSE;
      }
    }
  }
  if (!closed) index.Close();
  stream.Close();
  return result;
}
