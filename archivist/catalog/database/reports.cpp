// The catalogue object's report operations: they prepare what the outside report manager needs (connect
// text, owner, template, author, marked range), refuse reports on backup copies and call the manager, which
// is created, used and released within each call.
#include <memory>

#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/database/reportmanager.h"
#include "archivist/catalog/records/addreportdlg.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/folderinfo.h"
#include "bedrock/assertion.h"
#include "commons/extdirw.h"
#include "commons/wndarray.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/dialog.h"

namespace {

constexpr char kReportsSource[] = "KvDb";

constexpr char kBackupCreate[] =
    "Bericht kann nicht erstellt werden.\nDatei hat Speicherstatus Archiv, Sicherung des Originals oder Sicherung "
    "des Archivs.";
constexpr char kBackupRemove[] =
    "Bericht kann nicht entfernt werden.\nDatei hat Speicherstatus Archiv, Sicherung des Originals oder Sicherung "
    "des Archivs.";
constexpr char kNoTemplates[] =
    "Keine Berichtsvorlage vom Server gefunden. Bitte f\xFChren Sie VAULTMEND Upgrade oder die Reparaturfunktion "
    "aus, um das Problem zu beheben.";
constexpr char kTooManyRanges[] =
    "Der Bericht kann nicht erzeugt werden, da mehr als ein Bereich markiert ist oder sich eine Unterbrechung in "
    "dem markierten Bereich befindet. Entfernen sie die Markierungen und benutzen sie die gesamte Datei oder "
    "markieren sie einen Bereich.";
// The literal is split because a hexadecimal escape takes in every hex digit that follows, and the
// f of the next letters is one. In the text above, \xFC is followed by h, which is no hex digit,
// so no split is needed.
constexpr char kEmptyContents[] = "Der Bericht konnte nicht ge\xF6" "ffnet werden.\nDer INhalt des Berichts ist undefiniert.";

// The filter of the creation dialog for a registered file of the type.
DWORD FileTypeFilter(UINT fileType) {
  // Each known type adds its own bits to the common 0x100; type 4, for example, gives 0x502. An
  // unknown type keeps 0x100 alone.
  switch (fileType) {
    case 1: return 0x100 | 0x400;
    case 2: return 0x100 | 0x800;
    case 3: return 0x100 | 0x1000;
    case 4: return 0x100 | 0x402;
    case 5: return 0x100 | 0x2000;
    default: return 0x100;
  }
}

// A text handed to the manager, freed when it goes.
class ManagerText {
 public:
  // A null text is handed over as an empty BSTR, so optional arguments such as the range limits
  // need no check by the caller.
  explicit ManagerText(const char* text) : m_text(CString(text ? text : "").AllocSysString()) {}
  ~ManagerText() { SysFreeString(m_text); }
  // A copy would free the same BSTR twice.
  ManagerText(const ManagerText&) = delete;
  ManagerText& operator=(const ManagerText&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

// The manager of one call: created, connected when asked, and given back as the manager expects (its
// slot 9, then slot 8 when that answered S_OK). A creation that failed for want of templates says so.
class ManagerSession {
 public:
  ManagerSession() {
    m_created = m_manager.CoCreateInstance(CLSID_ReportManager, nullptr, CLSCTX_INPROC_SERVER);
    if (m_created == RPTMGR_E_NOTEMPLATES) AfxMessageBox(kNoTemplates, MB_ICONERROR | MB_OK);
  }
  ~ManagerSession() {
    // After a failed creation there is nothing to give back.
    if (!m_manager) return;
    // The question is put whether or not Connect was called, since the manager decides if it wants
    // a Disconnect. It must come before the release.
    if (m_manager->CanDisconnect(0) == S_OK) m_manager->Disconnect();
    m_manager.Release();
  }
  ManagerSession(const ManagerSession&) = delete;
  ManagerSession& operator=(const ManagerSession&) = delete;

  IReportManager* operator->() const { return m_manager; }
  IReportManager* Get() const { return m_manager; }
  bool Created() const { return m_created >= 0 && m_manager; }
  bool Connect(const CString& connect) {
    ManagerText text(connect);
    // Includes the test for a created manager, so callers that connect need not call Created
    // themselves.
    return Created() && m_manager->Connect(text, 0) >= 0;
  }

 private:
  CComPtr<IReportManager> m_manager;
  HRESULT m_created = E_FAIL;
};

bool Empty(const char* text) { return !text || !*text; }

}  // namespace

int CKorvantaDatabase::CreateReport(CFileInfo* file, unsigned int markedRanges, const char* rangeStart,
                                    const char* rangeEnd, CArrayNewWindows* windows) {
  return InternalCreateReport(file, nullptr, nullptr, markedRanges, rangeStart, rangeEnd, windows);
}

int CKorvantaDatabase::CreateReport(CFolderInfo* folder, CArrayNewWindows* windows) {
  return InternalCreateReport(nullptr, folder, nullptr, 0, nullptr, nullptr, windows);
}

int CKorvantaDatabase::CreateNoDbRecordingReport(const char* path, CArrayNewWindows* windows) {
  return InternalCreateReport(nullptr, nullptr, path, 0, nullptr, nullptr, windows);
}

int CKorvantaDatabase::InternalCreateReport(CFileInfo* file, CFolderInfo* folder, const char* noDbPath,
                                            unsigned int markedRanges, const char* rangeStart, const char* rangeEnd,
                                            CArrayNewWindows* windows) {
  // Exactly one of file, folder and path must be given. With an empty path and no file or folder
  // the sum is 0, which is asserted and refused like a sum of 2.
  const int owners = (file ? 1 : 0) + (folder ? 1 : 0) + (Empty(noDbPath) ? 0 : 1);
  KVT_ASSERT(owners == 1, kReportsSource);
  if (owners != 1) return 0;

  DWORD filter = 0x102;
  CString objectId;
  // After the check above, neither file nor folder means that a path was given, for a recording
  // outside the catalogue.
  const bool outside = file == nullptr && folder == nullptr;
  if (file) {
    // Only files are tested for being a backup copy, and before the manager is created, so a
    // refused report costs no server start.
    if (IsFileBackup(file->GetDbObjId())) {
      AfxMessageBox(kBackupCreate, MB_ICONWARNING | MB_OK);
      return 0;
    }
    filter = FileTypeFilter(file->GetFileTypeEnum());
    objectId = file->GetDbObjId();
  } else if (folder) {
    filter = 0x8;
    objectId = folder->GetDbObjId();
  } else {
    objectId = noDbPath;
  }

  // The manager reads which templates to offer from there.
  WritePrivateProfileString("Options", "ForceLocalRptTemplates", outside ? "1" : "0", KvDBaseIniPath());

  ManagerSession manager;
  if (!manager.Created()) return 0;

  CAddReportDlg dialog(manager.Get(), filter, outside ? 1 : 0, nullptr);
  // The dialog is registered with the caller's window list only while it is modal. It is a local
  // object, so it must be taken off the list before this method returns.
  if (windows) windows->AddNewWindow(&dialog);
  const INT_PTR ended = dialog.DoModal();
  if (windows) windows->RemoveNewWindow(&dialog);
  if (ended != IDOK) return 0;

  const CString authorId = dialog.GetAuthorDbObjectId();
  const LONG templateIndex = dialog.GetSelectedTemplateIdx();
  CComPtr<IReportTemplates> templates;
  CComPtr<IReportTemplate> chosen;
  LONG flags = 0;
  // The template is fetched again by the index chosen in the dialog, because its flags decide
  // whether the marking is acceptable. Any failure here gives 0 without a message.
  if (manager->get_Templates(&templates) < 0 || !templates || templates->get_Item(templateIndex, &chosen) < 0 ||
      !chosen || chosen->get_Flags(&flags) < 0)
    return 0;
  // Flags of 6 contain the bit 4, so with two marked ranges the report is refused; with one range
  // or none it goes on.
  if ((static_cast<DWORD>(flags) & kTemplateSingleRange) && markedRanges > 1) {
    AfxMessageBox(kTooManyRanges, MB_ICONERROR | MB_OK);
    return 0;
  }
  // A recording outside the catalogue needs no connection. For the others it is made only now,
  // after the user has confirmed and the template has been accepted.
  if (!outside && !manager.Connect(GetConnectStr())) return 0;
  ManagerText object(objectId);
  ManagerText author(authorId);
  ManagerText start(rangeStart);
  ManagerText end(rangeEnd);
  // No marked range means the whole file, passed as 1; otherwise 0 is passed and the start and end
  // texts count.
  return manager->CreateReport(templateIndex, object, author, 0, markedRanges == 0 ? 1 : 0, start, end) >= 0 ? 1
                                                                                                              : 0;
}

int CKorvantaDatabase::OpenReport(const char* reportId, int readOnly, int option) {
  return HandReport(reportId, readOnly, option, false);
}

int CKorvantaDatabase::PrintReport(const char* reportId, int readOnly, int option) {
  return HandReport(reportId, readOnly, option, true);
}

// Common path of opening and printing; only the manager method called at the end differs. The
// report row is read first to learn its file and whether it has contents.
int CKorvantaDatabase::HandReport(const char* reportId, int readOnly, int option, bool print) {
  if (Empty(reportId)) return 0;
  CFileReportSet set(this);
  set.SetFilter("[DbObjId] = ?", {Ado::Value(reportId)});
  if (!set.OpenSet()) return 0;
  if (!set.IsCurSelValid(0)) {
    set.Close();
    return 0;
  }
  CFileReport report;
  set.Retrieve(&report);
  // Reports on backup copies always open read-only.
  if (!readOnly) readOnly = IsFileBackup(report.GetDbFileId());

  LONG size = 0;
  // Asks for the size of the contents field of the current row, so an empty report is reported to
  // the user without starting the manager.
  if (set.get_FieldSize(COleVariant(CFileReportSet::GetFieldNameContents()), &size) < 0) {
    set.Close();
    return 0;
  }
  if (size == 0) {
    set.Close();
    AfxMessageBox(kEmptyContents, MB_ICONWARNING | MB_OK);
    return 0;
  }
  int result = 0;
  {
    // The block ends the session, with its disconnect and release, before the set is closed.
    ManagerSession manager;
    if (manager.Connect(GetConnectStr())) {
      ManagerText id(reportId);
      // Both options set give 1 | 2 = 3.
      const LONG flags = (readOnly ? kReportOpenReadOnly : 0) | (option ? kReportOpenOption : 0);
      result = (print ? manager->PrintReport(id, flags) : manager->OpenReport(id, flags)) >= 0 ? 1 : 0;
    }
  }
  set.Close();
  return result;
}

// Imports the document as a report of the file and then renames it if the wanted name differs from
// the one derived from the path. The fourth text may be empty but not null.
int CKorvantaDatabase::AddReport(const char* path, const char* reportName, const char* fileId,
                                 const char* fourthText) {
  if (Empty(path) || Empty(fileId) || !fourthText) return 0;
  ManagerSession manager;
  if (!manager.Connect(GetConnectStr())) return 0;
  ManagerText file(fileId);
  // Declared after the session, so it is released before the session's destructor disconnects and
  // releases the manager. The same order is kept for the other interfaces obtained from it.
  CComPtr<IFileReports> reports;
  if (manager->get_FileReports(file, &reports) < 0 || !reports) return 0;
  ManagerText document(path);
  ManagerText fourth(fourthText);
  if (reports->Import(document, file, fourth) < 0) return 0;

  char logicalName[MAX_PATH] = "";
  // No rename is needed when no name was given or when it equals the logical name of the path. The
  // comparison is case-sensitive, so a name that differs only in case is still set.
  if (Empty(reportName) || (ExtractLogicalFName(path, logicalName, sizeof logicalName) &&
                            CString(reportName).Compare(logicalName) == 0))
    return 1;
  LONG count = 0;
  // From here on the document is already imported, so a result of 0 concerns only the renaming.
  if (reports->get_Count(&count) < 0) return 0;
  KVT_ASSERT(count >= 1, kReportsSource);
  if (count < 1) return 0;
  // The import is the last report of the file.
  CComPtr<IReportItem> item;
  CComPtr<IReport> report;
  // With three reports after the import, index 2 is the new one. The name is set through a second
  // interface of the item, which has to be asked for.
  if (reports->get_Item(count - 1, &item) < 0 || !item || item.QueryInterface(&report) < 0) return 0;
  ManagerText name(reportName);
  return report->put_Name(name) >= 0 ? 1 : 0;
}

// The manager removes by position within a file's reports, not by id. The catalogue therefore
// supplies the file first, and the list is then searched for the id.
int CKorvantaDatabase::RemoveReport(const char* reportId) {
  if (Empty(reportId)) return 0;
  CFileReport* found = nullptr;
  if (!GetReportInfo(reportId, found)) return 0;
  std::unique_ptr<CFileReport> report(found);
  if (IsFileBackup(report->GetDbFileId())) {
    AfxMessageBox(kBackupRemove, MB_ICONWARNING | MB_OK);
    return 0;
  }
  ManagerSession manager;
  if (!manager.Connect(GetConnectStr())) return 0;
  ManagerText file(report->GetDbFileId());
  CComPtr<IFileReports> reports;
  LONG count = 0;
  if (manager->get_FileReports(file, &reports) < 0 || !reports || reports->get_Count(&count) < 0) return 0;
  for (LONG index = 0; index < count; ++index) {
    CComPtr<IReportItem> item;
    BSTR id = nullptr;
    if (reports->get_Item(index, &item) < 0 || !item || item->get_ReportId(&id) < 0) return 0;
    const bool same = CString(id ? id : u"").Compare(reportId) == 0;
    // The id was given out by the manager and is freed here on each pass, before either return.
    // SysFreeString accepts null.
    SysFreeString(id);
    // Returning at once means the index and count are not used after the list has changed.
    if (same) return reports->Remove(index) >= 0 ? 1 : 0;
  }
  // The catalogue has the report, but the manager's list for its file does not contain the id.
  return 0;
}
