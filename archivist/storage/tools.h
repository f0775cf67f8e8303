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

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CComboBox;
class CFileInfo;
class CKorvantaDatabase;
class CPatient;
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
  // whatever its spelling. Files already in the target folder are replaced. When any file fails: 0, with the
  // target folder deleted when it held nothing before the copy; from a folder that already held files only
  // the copied recording (its file family, as far as the signal-file layer still recognises it) is deleted,
  // and the folder with its other files stays. The progress reporter may be null.
  static int SigFileCopy(const char* source, const char* destination, char* outPath, CProgressInfo* progress,
                         int withVideo);
  // Copies an EMG recording's folder (always folder-based) under the last component of its directory.
  static int EMGFileCopy(const char* source, const char* destination, char* outPath, CProgressInfo* progress,
                         int withVideo);
  // The path SigFileCopy (file type 1) or EMGFileCopy (5) gives the copied file under the destination
  // directory; empty for any other type and for a source that those copies refuse by its name alone (an EMG
  // path outside a recording folder, a target path of MAX_PATH characters or more).
  static CString GetCopyTargetPath(const char* source, const char* destination, unsigned fileType);
  // The path of the recording's frame index: "<folder>\DV\DV.MPX" for a folder-based recording, the base
  // path with ".MPX" for a flat one.
  static CString GetDVIndexPathName(const char* path);
  // Renames one recording by its catalogue file type (1 SIG, 2 SPC, 3 SXT, 5 EMG; the paths are full paths):
  // 0, with what was renamed given its old name, when any part fails. Type 4 (a recording still being
  // written) is never renamed: the user is told so in a message box and the result is 0. Any other type is a
  // failed precondition and gives 0. The process's current folder is not touched.
  static int RenameFile(const char* oldPath, const char* newPath, unsigned fileType, int withVideo);
  // A folder-based recording (the new path must be one too) gets its file renamed inside its folder and then
  // the folder moved; a flat one is renamed by the signal-file layer, and then, with withVideo and for the
  // native format, its video (".MPG") and, only when there was a video, its frame index (".MPX").
  static int SigFileRename(const char* oldPath, const char* newPath, int withVideo);
  // A flat file is renamed; a folder-based one (the new path must be one too) gets its file renamed inside
  // its folder and then the folder moved.
  static int SXTFileRename(const char* oldPath, const char* newPath);
  // Both paths folder-based: only the folder is moved; the files inside keep their names.
  static int EMGFileRename(const char* oldPath, const char* newPath, int unused);
  // Whether the recording has a digital video (the signal-file layer's answer).
  static int IsFileHasDigVideo(CString path);
  // Writes the patient into a recording of type 1 or 4, opened read-write (the opener shows why it could
  // not be), and closes it, which writes it. The patient is this operation's in every case: handed to the
  // recording, or deleted. 0 for any other type, a recording that cannot be opened or only read-only, and a
  // recording whose closing write fails.
  static int ChangeDbOwnerId(const char* path, CPatient* patient, unsigned fileType);

  // ---- Catalogued recordings: disk and catalogue kept in step. ---------------------------------------------

  // Deletes the catalogued recording of that object id: its files (by its type, without video), its file
  // instance, and, as the user confirms (the delete dialog and the questions, when `ask`), its reports and
  // statistics and then its FileInfo and sleep-report rows; a recording that keeps reports or statistics
  // keeps its row without file instance. Everything runs in one catalogue transaction under the row's edit
  // lock, taken before anything is deleted from disk: a refused lock, a refusal of the user or a database
  // error rolls back and gives 0 (files already deleted from disk stay deleted).
  static int DeleteFileA(CKorvantaDatabase* catalogue, LPCSTR fileId, int ask);
  // Stores the size on disk of the catalogued recording when it differs from the catalogued one (which
  // announces the change). 1 when the file was found on disk; 0 for an unknown id, a volume mounted
  // nowhere and a missing file.
  static int UpdateFileSize(CKorvantaDatabase* catalogue, LPCSTR fileId);
  // Deletes the recording's SlpRptData rows; 0 when the server refuses the statement or there is no
  // catalogue.
  static int DeleteSlpData(CKorvantaDatabase* catalogue, LPCSTR fileId);
  // Appends the text to the audit log on a connection of its own to the default catalogue; nothing, and
  // no message, without a default connect text or when that catalogue cannot be opened.
  static void AuditLog(LPCSTR text);
  // Whether the recording (patient name, patient number, file type, description) continues the recording
  // running on this workstation (its RecordInfo row): the same patient and type, and descriptions equal,
  // without regard to case, up to a "_" after their first character, which at least one of them has. 1
  // without an open catalogue; 0 when this workstation records nothing.
  static int IsSigFilePartOfRestarts(CKorvantaDatabase* catalogue, CString patientName, CString patientId1,
                                     UINT fileType, CString description);

  // ---- Splitting a recording, and whether a recording's name is taken. ---------------------------------------

  // Cuts the recording at `source` into consecutive native recordings of at most `hours` hours (1 to 24; 24
  // means 24 hours less one second) of clock time each, following its sections (the events of groups of
  // type 1): part i is "<name of destinationBase>_S<i>.SIG" in a folder of its own in the base's volume
  // folder, so the base must lie in one ("D:\ZoroVoz\NIGHT", and "D:\ZoroVoz\NIGHT.SIG\NIGHT" inside a
  // recording's folder, give "D:\ZoroVoz\NIGHT_S0.SIG\NIGHT_S0.SIG" ...). A section that runs past
  // its window is cut at a whole record, and the next window starts at the clock time of the first sample
  // after the cut; a window without samples gives an empty part (no records, no events) that keeps its
  // index. Each part has the source's header texts with its window start as creation time, its patient,
  // montage, calibration and event groups, its records byte for byte and the events that fall into it
  // (samples relative to the part; events with a duration clipped to it), and a recording start at its
  // first sample unless an event of a group of type 0 begins there. The source is only read; the parts are
  // not catalogued and the video is not split. Shows a progress dialog while it writes.
  //
  // Every name is checked first: with a catalogue, none may be catalogued (IsFileExistOnVolumes), none may
  // exist on disk, and no part's folder may hold anything. On success 1, with the parts' paths appended to
  // partPaths. On failure or cancel 0 after a message box (none for a cancel): the parts this call created
  // are deleted again, with their folders where this call made them, and partPaths is left as it was;
  // folders made for names that were checked but not written stay. Hours outside 1 to 24 and
  // null arguments are failed preconditions (0).
  static int SplitFile(const char* source, const char* destinationBase, CStringArray* partPaths,
                       CKorvantaDatabase* catalogue, int hours);
  // 1 when the catalogue (may be null: not asked) has a recording whose description is the path's logical
  // file name or that name followed by "_" and anything (split parts), without regard to case, and no
  // character of the name acting as a wildcard; else whether the path is a file on disk, also stored in
  // existsOnDisk (may be null; 0 when the answer came from the catalogue).
  static int IsFileExistOnVolumes(CKorvantaDatabase* catalogue, LPCSTR path, int* existsOnDisk);

  // ---- Where volumes are mounted. ------------------------------------------------------------------------
  //
  // The catalogue keeps a file as a volume identifier plus a path inside the volume (beginning with a
  // backslash). A location is the storage device on which the volume is mounted now ("E:", "\\server\share",
  // no trailing backslash); the file's full path is the location followed directly by its path. Dialogs show
  // a device with its volume in the drive-and-volume form "E: {Archiv 12}", or the other way round in the
  // volume-and-drive form "Archiv 12 {E:}". Every location found is verified by reading the volume file there.

  // Whether the catalogue's VolumeInfo holds a row of that object id (0 when the set does not open).
  static int IsVolumeIdInDatabase(LPCSTR volumeId, CKorvantaDatabase* catalogue);
  // Whether the catalogue knows the volume on which the path lies; when it does and the volume has a name,
  // driveVolume (may be null) receives "<path> {<name>}".
  static int IsVolumeInDatabase(LPCSTR path, CKorvantaDatabase* catalogue, CString* driveVolume);
  // The location of the volume by the media list (a scan when the last save was not of option 1); the last
  // matching row wins. Non-zero only when its volume file there carries the identifier.
  static int GetVolumeLocation(LPCSTR volumeId, CString& location);
  // As GetVolumeLocation, with one fresh scan when the media list fails; with rescanFirst the scan comes first.
  static int ScanVolumeLocation(LPCSTR volumeId, CString& location, int rescanFirst);
  // The locations and names of many volumes with at most one scan. Entries not found keep what they held.
  static void ScanVolumeLocations(const CStringArray& volumeIds, CStringArray& locations, CStringArray& volumeNames);
  // The full paths of files (paths inside their volumes) on the volumes of the identifiers (arrays of equal
  // length; otherwise a failed precondition). Positions whose volume is not found keep what they held.
  static void GetFullPathFileNames(const CStringArray& fileNames, const CStringArray& volumeIds,
                                   CStringArray& fullPaths, CStringArray& locations, CStringArray& volumeNames);
  // The parts of "E: {Archiv 12}" and "Archiv 12 {E:}": before the last "{" without trailing white space (the
  // whole text without "{"), and between the last "{" and the last "}" (empty when either is missing).
  static CString GetDriveFromDrvVolStr(LPCSTR text);
  static CString GetVolumeFromDrvVolStr(LPCSTR text);
  static CString GetDriveFromVolDrvStr(LPCSTR text);
  static CString GetVolumeFromVolDrvStr(LPCSTR text);
  // Whether the drive-and-volume text names the volume mounted on its drive, and the catalogue (the
  // workstation's, opened here, when null) holds it. On failure errorText receives the message.
  static int ValidateVolumePath(LPCSTR driveVolume, CString& errorText, CKorvantaDatabase* catalogue);
  // Fills the combo box with the devices and volumes of the media list (a fresh scan with rescan), in the
  // drive-and-volume form, and selects the first.
  static void LoadVolumeList(CKorvantaDatabase* catalogue, CComboBox& combo, int rescan);
  // The folder browser; 1 and the chosen folder in path, 0 when cancelled.
  static int BrowseFolderDlg(HWND owner, LPCSTR title, CString& path, int newStyle);
  // Tells the user that the volume is on none of the storage devices. The second form names the file's
  // volume by its catalogue name (by its identifier when that is "Inaccessible" or has no row).
  static void ShowMessageOfVolumeLocationNotFound(LPCSTR volumeName);
  static void ShowMessageOfVolumeLocationNotFound(CKorvantaDatabase* catalogue, const CFileInfo& file);

  // ---- Where recordings are saved. -----------------------------------------------------------------------
  //
  // A device carries its volume in the folder "ZoroVoz" at its root, or in folders named "ZoroVoz" followed
  // by a volume identifier. A save folder is "<device>\<volume folder>\".

  // The save folder of the drive into the buffer of `size` characters (terminator included); 0 for a
  // jukebox or RAID device, a device without a known volume folder and a buffer too small.
  static int GetDriveVolDirToSave(CKorvantaDatabase* catalogue, LPCSTR drive, char* buffer, int size);
  // Whether the device holds more than one volume. Without a catalogue, the flag of the storage device list;
  // with one, counted on the device, the flag corrected and a jukebox dropped from the media list.
  static int IsJukeBoxOrRAID(CKorvantaDatabase* catalogue, LPCSTR drive);
  // The object id of the owner's "<Default>" folder (the workstation's default catalogue when null); the
  // id is empty when there is none.
  static int GetDefaultFolderDbObjId(CString& folderId, LPCSTR owner, CKorvantaDatabase* catalogue);
  // Asks for a log-on to the shares whose server does not answer; entries that are no network paths are
  // removed from the list. 1 after a successful log-on, 0 when none was needed or it was cancelled.
  static int ConnectToWithLogin(CStringArray& networkPaths, char* chosenPath, UINT mode);

  // ---- Catalogued copy of a recording. ----------------------------------------------------------------------

  // Copies the recording of the FileInfo row fileId onto another volume and registers the copy as a new row
  // of the same patient, with copies of the source's reports, statistics and sleep-report rows. The target
  // is the destination (a folder when it holds no "." and does not end in a backslash: a backslash is
  // added), made folder-based on its drive, or, for an empty destination, the path chosen in the save dialog.
  // SIG and EMG recordings land in the volume folder of the target drive under their own name
  // (GetCopyTargetPath), and the checks are of that place: unless overwrite is set, an existing file there,
  // or a recording folder there that already holds files, is refused with 23208 (the target itself is
  // checked so before any volume is registered); a place the catalogue names on the target volume is
  // refused with 23208 even with overwrite; the place being the source is 23209. volumeId
  // names the target volume when the caller knows it; else it is read from the drive's volume file, or the
  // new volume dialog registers the drive. Registration and rows run in one catalogue transaction unless the
  // catalogue has one open (the caller's, as in a backup): a database error there rolls back that
  // transaction, deletes the copied files (from a recording folder that held files before, only the copied
  // file's family, never the folder) and fails with 23210. Messages go into *message when it is given,
  // else into message boxes; a missing row, a cancelled dialog and a volume not registered fail silently.
  static int CopyFileA(CProgressInfo* progress, CKorvantaDatabase* database, const char* fileId,
                       const char* destination, CString* message, int withVideo, int overwrite,
                       const char* volumeId);

  // ---- Backup of catalogued recordings. -----------------------------------------------------------------
  //
  // A backup copies a catalogued recording (with its video when asked and when it has one) into the save
  // folder of another volume, always folder-based, registers the copy and sets the master and backup roles,
  // all in one catalogue transaction. The target is a drive-and-volume text ("E: {Archiv 12}"): its drive
  // chooses the device, its volume name is only named in messages. Storage statuses: 1 master, 2 backup of
  // master, 3 archive, 4 backup of archive, 5 edited, 6 backup of edited.
  //
  // With sourceStaysMaster the copy becomes the backup of its source (2 for a source of 1 or 2, 6 for 5 or
  // 6, 4 otherwise) and the source row is not touched. Otherwise a source of status 1, 3 or 5 hands its
  // role to the copy and becomes its backup (2, 4 or 6); a source that is itself a backup, or has no
  // status, hands nothing over and the copy gets the backup status as above.

  // Backs up every file of the list in turn and shows one report ("Backup Logdatei:" and a line per file)
  // in a message box. Needs the right of action 23 (else a message and 0, nothing copied). A target drive
  // without save folder or readable volume identifier stops the list with one line. A failed file is a line
  // and the list goes on. newFileIds (may be null; sized by the caller to the list) receives at a file's
  // position the id of the copy that became master. 1, and "DB_FORCEREAD" broadcast, when every file was
  // backed up.
  static int BackupFiles(CKorvantaDatabase* catalogue, LPCSTR target, const CStringArray& fileIds, int withVideo,
                         int sourceStaysMaster, CStringArray* newFileIds);
  // Backs up one file in a transaction of its own. message receives one line of report (success or why
  // not), except when the target path cannot be made folder-based. targetVolumeId (null: read from the
  // target's volume file) names the target volume. A refused status update of the source rolls back and
  // leaves the copied files on the target; a copy that cannot be registered is deleted. newFileId (may be
  // null) receives, on success only, the copy's id when it became master, else the empty text.
  static int BackupFile(CKorvantaDatabase* catalogue, LPCSTR target, LPCSTR fileId, int withVideo,
                        int sourceStaysMaster, CString& message, CProgressInfo* progress, LPCSTR targetVolumeId,
                        CString* newFileId);
  // Reads the catalogued files of the list: their full paths (where their volumes are mounted now), the
  // sum of their file sizes and of their known video sizes, and, when given, their descriptions and volume
  // names. A file that cannot be read or located is removed from fileIds and from every output list. With
  // ask: 0 after a message when none is left; the user confirms going on when some were removed (23221) or
  // when not every file is a master or edited recording (23222). 1 otherwise.
  static int RetrieveFileInfo(CKorvantaDatabase* catalogue, CStringArray& fileIds, CStringArray& fullPaths,
                              ULONGLONG& fileSize, ULONGLONG& videoSize, CStringArray* descriptions,
                              CStringArray* volumeNames, int ask);
  // The names of the catalogue's study types in the table's order; 0 without a catalogue or when the table
  // does not open.
  static int RetrieveStudyType(CKorvantaDatabase* catalogue, CStringArray& studyTypes);
  // Deletes the RecordInfo row of that station id, when the catalogue is open and the row exists.
  static void UnregisterRecStation(CKorvantaDatabase* catalogue, LPCSTR stationId);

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
  // 1 when a top-level window of the user's processes holds the text within the first `characters`
  // characters of its title (letter case counts); 0 for an empty text.
  static int IsWindowTitled(LPCSTR text, int characters);

 private:
  // Reboot's request; 1 when the power service accepted it.
  static int RequestRestart();
};
