// The catalogued delete, the size update, the sleep-report delete, the audit log on a connection of its own
// and the restart check of CTools.
#include <memory>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/catalog/records/slprptdata.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/familyaside.h"
#include "archivist/storage/readstatusdlg.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/app.h"

namespace {

constexpr UINT IDS_VOLUME_NOWHERE = 23097;
constexpr UINT IDS_DISK_DELETE_FAILED = 23098;
constexpr UINT IDS_PRIMARY_ONLY = 23099;
constexpr UINT IDS_FILE_IN_USE = 23100;
constexpr UINT IDS_FILE_MISSING = 23101;
constexpr UINT IDS_KEEP_ENTRY = 23215;

CString DeleteColumnEquals(LPCSTR column) { return CString("[") + column + "] = ?"; }

int AskYesNo(UINT id) {
  return AfxMessageBox(ArchivistLoadString(id), MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

// Deletes the set's rows, the first one each time (read anew after each); 0 when the server refuses one
// (after its message).
template <class Set>
int DeleteAllRows(Set& set) {
  try {
    while (!set.IsEmpty(0)) {
      set.DbGotoFirst();
      if (!set.Delete() || !set.Requery()) return 0;
    }
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return 0;
  }
  return 1;
}

// Nobody uses the recording when it opens exclusively. The share modes bind the suite's own processes (the
// recorder and the review program), which open recordings through the platform; other programs are not
// held off by them.
int IsUnused(const CString& path) {
  CFile probe;
  if (!probe.Open(path, CFile::modeRead | CFile::shareExclusive)) return 0;
  probe.Close();
  return 1;
}

// The description up to a "_" after its first character, and whether it has one.
CString SeriesName(const CString& description, bool& cut) {
  const int underscore = description.Find('_');
  cut = underscore > 0;
  return cut ? description.Left(underscore) : description;
}

}  // namespace

int CTools::DeleteFileA(CKorvantaDatabase* catalogue, LPCSTR fileId, int ask) {
  if (!catalogue) return 0;
  CFileInfoSet set(catalogue);
  set.SetFilter(DeleteColumnEquals(CInfoSet::GetFieldNameDbObjId()), {Ado::Value(fileId ? fileId : "")});
  if (!set.OpenSet()) return 0;
  if (!set.IsCurSelValid(0)) {
    set.Close();
    return 0;
  }
  CFileInfo file;
  set.Retrieve(&file);
  if (!set.CanDelete()) {
    AfxMessageBox(ArchivistLoadString(IDS_PRIMARY_ONLY), MB_OK);
    set.Close();
    return 0;
  }
  CDeleteFileDialog dialog;
  if (ask && dialog.DoModal() != IDOK) {
    set.Close();
    return 0;
  }

  // The row is locked before anything leaves the disk, so that a row another session edits never ends up
  // naming deleted files. The lock is the session's, taken before the transaction: a wait for it inside a
  // transaction would end that transaction on some servers.
  if (!set.LockEdit(1)) {
    set.Close();
    return 0;
  }
  catalogue->BeginTrans();
  bool locked = true;
  CFileStatisticSet statistics(catalogue);
  CFileReportSet reports(catalogue);
  // The recording's files leave the disk only once the catalogue has committed: until then they are moved
  // aside within their folder, and back again when the delete is given up.
  storage::FamilyAside aside;
  auto giveUp = [&] {
    if (locked) set.UnlockEdit();
    statistics.Close();
    reports.Close();
    set.Close();
    catalogue->Rollback();
    aside.Restore();
    return 0;
  };

  // A copy whose file instance was deleted already has nothing on disk.
  if (!file.IsFileInstanceDeleted() || file.GetPath()[0] || file.GetFileSize() != 0) {
    CString path;
    if (!file.GetFullPathFileName(path)) {
      if (!AskYesNo(IDS_VOLUME_NOWHERE)) return giveUp();
    } else if (IsPathExist(path)) {
      if (!IsUnused(path)) {
        AfxMessageBox(ArchivistLoadString(IDS_FILE_IN_USE), MB_OK | MB_ICONERROR);
        return giveUp();
      }
      bool moved = false;
      {
        CWaitCursor wait;
        moved = aside.MoveAside(path, file.GetFileTypeEnum());
      }
      if (!moved && !AskYesNo(IDS_DISK_DELETE_FAILED)) return giveUp();
    } else if (!AskYesNo(IDS_FILE_MISSING)) {
      return giveUp();
    }
    file.DeleteFileInstance();
    if (!set.Update(&file)) return giveUp();
  }

  statistics.SetFilter(DeleteColumnEquals(CFileStatisticSet::GetFieldNameDbFileId()), {Ado::Value(file.GetDbObjId())});
  reports.SetFilter(DeleteColumnEquals(CFileReportSet::GetFieldNameDbFileId()), {Ado::Value(file.GetDbObjId())});
  const int statisticsOpen = statistics.OpenSet();
  const int reportsOpen = reports.OpenSet();
  int keepEntry = 0;
  if (!ask || dialog.CanDeleteReportsAndStatistics()) {
    // A refused row leaves the transaction unusable on some servers: nothing of it is kept.
    if (statisticsOpen && !DeleteAllRows(statistics)) return giveUp();
    if (reportsOpen && !DeleteAllRows(reports)) return giveUp();
  } else if (statisticsOpen && reportsOpen && statistics.IsEmpty(0) && reports.IsEmpty(0)) {
    keepEntry = AfxMessageBox(ArchivistLoadString(IDS_KEEP_ENTRY), MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
  }
  if (statisticsOpen && reportsOpen && statistics.IsEmpty(0) && reports.IsEmpty(0) && !keepEntry) {
    // The lock names the row's id: given back before the row goes.
    set.UnlockEdit();
    locked = false;
    if (!set.Delete() || !DeleteSlpData(catalogue, file.GetDbObjId())) return giveUp();
  }
  if (locked) set.UnlockEdit();
  statistics.Close();
  reports.Close();
  set.Close();
  try {
    catalogue->CommitTrans(0);
  } catch (const _com_error& error) {
    // The catalogue keeps the row: its files come back.
    KvtDbDeleteException(error);
    try {
      catalogue->Rollback();
    } catch (const _com_error&) {
    }
    aside.Restore();
    return 0;
  }
  CWaitCursor wait;
  aside.Remove();
  return 1;
}

int CTools::UpdateFileSize(CKorvantaDatabase* catalogue, LPCSTR fileId) {
  CFileInfo* found = nullptr;
  if (!catalogue || !catalogue->GetFileInfo(fileId, found)) return 0;
  const std::unique_ptr<CFileInfo> file(found);
  if (!file) {
    KvtDumpStack();
    KvtDbAssert(nullptr, __FILE__, __LINE__);
    return 0;
  }
  CString path;
  if (!file->GetFullPathFileName(path)) return 0;
  WIN32_FIND_DATA entry;
  const HANDLE search = FindFirstFile(path, &entry);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  const __int64 size = (static_cast<__int64>(entry.nFileSizeHigh) << 32) + entry.nFileSizeLow;
  if (size != file->GetFileSize()) catalogue->RegisterFileUpdateFileSize(fileId, size);
  return 1;
}

int CTools::DeleteSlpData(CKorvantaDatabase* catalogue, LPCSTR fileId) {
  if (!catalogue) return 0;
  // The id travels as a value and is compared as it stands (no pattern).
  const CString statement = CString("DELETE * FROM ") + CSlpRptDataSet::GetTableNameSlpRptData() + " WHERE " +
                            CSlpRptDataSet::GetFieldNameFileDbObjId() + " = ?";
  try {
    catalogue->Execute(statement, 0, {Ado::Value(fileId ? fileId : "")});
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return 0;
  }
  return 1;
}

void CTools::AuditLog(LPCSTR text) {
  const CString connect = CDbSourceInfo::GetDefaultConnectStr();
  if (connect.IsEmpty()) return;
  CKorvantaDatabase catalogue;
  if (!catalogue.OpenDb(connect, 0, 1, 1)) return;
  try {
    catalogue.AuditLog(text);
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
}

int CTools::IsSigFilePartOfRestarts(CKorvantaDatabase* catalogue, CString patientName, CString patientId1,
                                    UINT fileType, CString description) {
  if (!catalogue || !catalogue->IsOpen()) return 1;
  char computer[16] = "";
  DWORD size = sizeof computer;
  if (!GetComputerName(computer, &size)) computer[0] = '\0';
  CRecordingInfoSet set(catalogue);
  set.SetFilter(DeleteColumnEquals(CRecordingInfoSet::GetFieldNameWorkStation()), {Ado::Value(computer)});
  if (!set.OpenSet()) return 0;
  if (set.IsEmpty(0)) {
    set.Close();
    return 0;
  }
  CRecordingInfo running;
  set.Retrieve(&running);
  set.Close();

  const CString runningId = running.GetPatientId1();
  if (patientName != running.GetPatientName()) return 0;
  if (!runningId.IsEmpty() && runningId != patientId1) return 0;
  if (fileType != running.GetFileType()) return 0;
  bool givenCut = false, runningCut = false;
  const CString given = SeriesName(description, givenCut);
  const CString current = SeriesName(running.GetFileDesc(), runningCut);
  return (givenCut || runningCut) && given.CompareNoCase(current) == 0 ? 1 : 0;
}
