// CTools: the static operations of the catalogue storage on volumes, recordings and the workstation. Every
// operation returns an int that is non-zero on success.
//
// Recording families on disk. A stored recording is the sample file with its status file (handled by the
// signal-file layer) and, for a native recording, a video (".MPG") and its frame index (".MPX"). It lies:
//   - flat: the video and index beside the sample file, under the recording's name;
//   - folder-based: in a folder named like the file (its name ending in ".SIG", ".SPC", ".EMG" or ".SXT"),
//     with the file of the same name inside it and the video as "DV\DV.MPG" and "DV\DV.MPX"; everything in
//     the folder belongs to the recording.
// Copies into a volume always give the folder-based form. These operations do not touch the catalogue.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CProgressInfo;
class CWnd;

class CTools {
 public:
  // ---- Recording families on disk. Paths are suite paths. ------------------------------------------------

  // Deletes one recording by its catalogue file type: 1 SIG, 4 REC (a recording still being written) and
  // 5 EMG as a recording family, 2 SPC as a spectral array file, 3 SXT as a file or its folder. Any other
  // type is a failed precondition and gives 0.
  static int DeleteFileA(const char* path, unsigned fileType, int withVideo);
  // A folder-based recording goes with its whole folder. A flat one is deleted by the signal-file layer,
  // and then, with withVideo and for the native format, its video; 1 once the recording is gone, whatever
  // became of the video (deletions are not undone).
  static int SigFileDelete(const char* path, int withVideo);
  // Deletes the video and frame index of the recording whose file is given (a ".MPG" or ".MPX" path is a
  // failed precondition). Flat: 1 when neither file is left, also when there was none.
  static int SigFileDeleteDV(const char* path);
  // Copies a recording into a folder of its own under the destination directory (a flat recording
  // D:\ZoroVoz\A.SIG goes into <destination>\A.SIG\A.SIG), with its video when asked. The path of the copied
  // file goes into outPath (a buffer of MAX_PATH characters; may be null). 0, with nothing created, when the
  // destination is the source's volume directory or the folder that holds a folder-based recording,
  // whatever its spelling; 0, with the target folder deleted, when any file fails. The progress reporter
  // may be null.
  static int SigFileCopy(const char* source, const char* destination, char* outPath, CProgressInfo* progress,
                         int withVideo);
  // Copies an EMG recording's folder (always folder-based) under the last component of its directory.
  static int EMGFileCopy(const char* source, const char* destination, char* outPath, CProgressInfo* progress,
                         int withVideo);
  // The path of the recording's frame index: "<folder>\DV\DV.MPX" for a folder-based recording, the base
  // path with ".MPX" for a flat one.
  static CString GetDVIndexPathName(const char* path);

  // ---- Small operations. -----------------------------------------------------------------------------------

  // Waits on the calling thread by sleeping (the platform's clock); the thread pumps no messages meanwhile.
  static void Delay(UINT milliseconds);
  // Text padded for column-aligned lists; a null text counts as empty. CatStrA appends at most `width`
  // characters of the text, then blanks up to `width` characters in all, and gives the number of blanks; a
  // negative width appends the whole text and gives 0. CatStrB appends the whole text, then blanks up to
  // `width` characters, and gives width minus the text's length (negative for a longer text).
  static int CatStrA(CString& target, const char* text, int width);
  static int CatStrB(CString& target, const char* text, int width);

  // ---- The workstation. -------------------------------------------------------------------------------------

  // Shows Auxio's reboot-recovery dialog over the parent; after OK asks the power service to restart the
  // computer. 1 when the restart was accepted; 0 when the dialog ended otherwise or the service refused.
  static int AskForReboot(CWnd* parent);
  // Enables the shutdown privilege and asks the power service to restart the computer.
  static void Reboot();
  // 1 when a top-level window of the user's processes has the recorder's title text ("Kaltwinde Rekorder")
  // within the first 31 characters of its title (letter case counts).
  static int IsRecorderRunning();

 private:
  // Reboot's request; 1 when the power service accepted it.
  static int RequestRestart();
};
