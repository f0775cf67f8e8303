// The report manager stand-in: an in-process server whose manager keeps report documents in the catalogue's
// FileReport rows (through the catalogue's own report record), takes its templates from a folder, and hands
// documents to a viewer or printer program as exported files. Settings and call log: see rptsettings.h.
//
// Objects are used on the thread that made them. A manager holds its catalogue connection from Connect to
// Disconnect (or its release); collections and items keep their manager alive.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/database/reportmanager.h"
#include "archivist/catalog/records/filereport.h"
#include "commons/extdirw.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/inprocserver.h"
#include "platform/base/registry.h"
#include "platform/base/privateprofile.h"
#include "platform/base/process.h"
#include "standins/reportmanager/rptsettings.h"

namespace rptmgr {

namespace {

// Serves COM clients that ask the class factory for a report manager; creation fails when the
// template folder yields no template. The Manager owns the template list and the catalogue
// connection, and the template, list and item objects hold a counted reference to it and go
// through it for logging and data. Connect has to come before reports are listed, opened, printed
// or renamed, while CreateReport without a connection copies the template beside the recording.
// Documents leave the catalogue as temporary files for an outside program. Two counters, for
// objects and for factory locks, decide when the library may be unloaded.
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

// Reads one text value of the current user's settings. A missing key or value, another type or a
// text too long for the buffer all give an empty string, which callers treat as "not set".
CString ReadSetting(LPCSTR name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
  char value[1024] = "";
  // One byte is held back for the zero appended below, since a registry string need not be stored
  // with one.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || size >= sizeof value) return CString();
  value[size] = 0;
  return CString(value);
}

// An empty folder stays empty, so callers can still test for it; "/a" becomes "/a/", and a folder
// that already ends in either separator is left alone.
CString WithSeparator(CString folder) {
  if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/") folder += "/";
  return folder;
}

// A null BSTR is a valid way to pass an empty text.
CString Text(BSTR text) { return text ? CString(text) : CString(); }

// The IUnknown and automation slots of every object; Find names the interfaces an object answers.
template <class Interface>
class ComObject : public Interface {
 public:
  ComObject() { ++g_objects; }
  virtual ~ComObject() { --g_objects; }
  // The reference count belongs to one object at one address, so copies are ruled out.
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = Find(riid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
  // The count is taken into a local because no member may be touched after `delete this`.
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // These entries hold their places in the interface's method table; callers find methods by
  // position, so none may be dropped or reordered.
  STDMETHODIMP AutomationSlot3() override { return E_NOTIMPL; }
  STDMETHODIMP AutomationSlot4() override { return E_NOTIMPL; }
  STDMETHODIMP AutomationSlot5() override { return E_NOTIMPL; }
  STDMETHODIMP AutomationSlot6() override { return E_NOTIMPL; }

 protected:
  // A class that answers more interfaces overrides this, tests its own and falls back to this one.
  // The pointer must be cast to the exact interface before it becomes void*, as the caller uses it
  // without any further adjustment.
  virtual void* Find(REFIID riid) {
    return riid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<Interface*>(this)) : nullptr;
  }

 private:
  // Starts at 1, the creator's reference. The getters hand a new object straight to the caller
  // with that reference and so do not call AddRef.
  std::atomic<LONG> m_refs{1};
};

struct Template {
  CString name;
  CString extension;  // with its point; empty for a file without one
  CString path;
  LONG flags = 0;
};

// Declared ahead because the objects below keep a pointer to it; their methods that use it follow
// after its definition.
class Manager;

class TemplateObject final : public ComObject<IReportTemplate> {
 public:
  TemplateObject(Manager* manager, const Template& info);
  ~TemplateObject() override;
  STDMETHODIMP get_Name(BSTR* name) override;
  STDMETHODIMP TemplateSlot8() override { return E_NOTIMPL; }
  STDMETHODIMP TemplateSlot9() override { return E_NOTIMPL; }
  STDMETHODIMP TemplateSlot10() override { return E_NOTIMPL; }
  STDMETHODIMP TemplateSlot11() override { return E_NOTIMPL; }
  STDMETHODIMP TemplateSlot12() override { return E_NOTIMPL; }
  STDMETHODIMP TemplateSlot13() override { return E_NOTIMPL; }
  STDMETHODIMP TemplateSlot14() override { return E_NOTIMPL; }
  STDMETHODIMP TemplateSlot15() override { return E_NOTIMPL; }
  STDMETHODIMP get_Flags(LONG* flags) override;

 private:
  Manager* m_manager;
  // A copy, so the object does not depend on the manager's list.
  Template m_info;
};

// Holds no list of its own: count and items are read from the manager's templates at each call.
class TemplatesObject final : public ComObject<IReportTemplates> {
 public:
  explicit TemplatesObject(Manager* manager);
  ~TemplatesObject() override;
  STDMETHODIMP get_Item(LONG index, IReportTemplate** item) override;
  STDMETHODIMP get_Count(LONG* count) override;

 private:
  Manager* m_manager;
};

// One report seen through two interfaces: the item gives its id, IReport takes a new name. It
// keeps just the id and looks the row up when it is renamed.
class ItemObject final : public ComObject<IReportItem>, public IReport {
 public:
  ItemObject(Manager* manager, const CString& reportId);
  ~ItemObject() override;
  // One set of IUnknown and automation slots for both interfaces.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    // Both bases declare the IUnknown methods. Sending them to the one implementation gives the
    // object a single reference count, whichever interface the client holds.
    return ComObject<IReportItem>::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ComObject<IReportItem>::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return ComObject<IReportItem>::Release(); }
  STDMETHODIMP AutomationSlot3() override { return E_NOTIMPL; }
  STDMETHODIMP AutomationSlot4() override { return E_NOTIMPL; }
  STDMETHODIMP AutomationSlot5() override { return E_NOTIMPL; }
  STDMETHODIMP AutomationSlot6() override { return E_NOTIMPL; }
  STDMETHODIMP ItemSlot7() override { return E_NOTIMPL; }
  STDMETHODIMP get_ReportId(BSTR* id) override;
  STDMETHODIMP put_Name(BSTR name) override;

 protected:
  void* Find(REFIID riid) override {
    // IReport is a second base at another address within the object, so the cast is needed to hand
    // out the right method table.
    if (riid == __uuidof(IReport)) return static_cast<IReport*>(this);
    return ComObject<IReportItem>::Find(riid);
  }

 private:
  Manager* m_manager;
  CString m_reportId;
};

// The ids are a snapshot from the time the list was asked for. Import and Remove keep this list in
// step with the catalogue, but other lists already handed out do not change.
class ReportsObject final : public ComObject<IFileReports> {
 public:
  ReportsObject(Manager* manager, const CString& fileId, std::vector<CString> ids);
  ~ReportsObject() override;
  STDMETHODIMP get_Item(LONG index, IReportItem** item) override;
  STDMETHODIMP get_Count(LONG* count) override;
  STDMETHODIMP Import(BSTR path, BSTR fileId, BSTR fourthText) override;
  STDMETHODIMP Remove(LONG index) override;

 private:
  Manager* m_manager;
  CString m_fileId;
  std::vector<CString> m_ids;  // in the order the reports were added
};

class Manager final : public ComObject<IReportManager> {
 public:
  // The settings are read once here, so a later change takes effect with the next manager.
  Manager() {
    m_callLog = ReadSetting(kCallLog);
    m_viewer = ReadSetting(kViewer);
    m_printer = ReadSetting(kPrinter);
    Log("manager created", {});
  }

  // The templates of the folder that "KvDBase.Ini" asks for; false when it holds none.
  bool LoadTemplates() {
    // Only the value 1 selects the local folder; any other value means the shared one.
    const int local = static_cast<int>(GetPrivateProfileInt("Options", "ForceLocalRptTemplates", 0, KvDBaseIniPath()));
    const CString folder = WithSeparator(ReadSetting(local == 1 ? kLocalTemplates : kSharedTemplates));
    if (folder.IsEmpty()) return false;
    const CString ini = folder + kTemplatesIni;
    std::vector<CString> names;
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(folder + "*", &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        // Subfolders and the settings file itself are not templates.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            CString(found.cFileName).CompareNoCase(kTemplatesIni) != 0)
          names.push_back(found.cFileName);
      } while (FindNextFile(find, &found));
      FindClose(find);
    }
    // Clients choose a template by its index in this list, so the order must not depend on how the
    // file system enumerates the folder.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    for (const CString& file : names) {
      Template entry;
      entry.path = folder + file;
      // The last point divides the name: "a.b.rtf" gives "a.b" and ".rtf". A point in first place
      // does not count, so ".rtf" is a name without an extension.
      const int point = file.ReverseFind('.');
      entry.name = point > 0 ? file.Left(point) : file;
      entry.extension = point > 0 ? file.Mid(point) : CString();
      // Each template has a section of its name without the extension; without an entry its flags
      // are 0.
      entry.flags = static_cast<LONG>(GetPrivateProfileInt(entry.name, "Flags", 0, ini));
      m_templates.push_back(entry);
    }
    return !m_templates.empty();
  }

  const std::vector<Template>& Templates() const { return m_templates; }
  // Null while the manager is not connected. The manager keeps ownership, so callers test it at
  // each call and do not store it.
  CKorvantaDatabase* Database() const { return m_db.get(); }

  // Appends one line with the call and its arguments, separated by tabs. The file is opened and
  // closed for each call, and a log that cannot be written never makes the call itself fail.
  void Log(const CString& call, std::initializer_list<CString> arguments) const {
    if (m_callLog.IsEmpty()) return;
    CString line = call;
    for (const CString& argument : arguments) line += "\t" + argument;
    line += "\n";
    CFile file;
    // modeNoTruncate keeps the lines of earlier calls and earlier managers.
    if (!file.Open(m_callLog, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)) return;
    try {
      file.SeekToEnd();
      file.Write(static_cast<LPCSTR>(line), static_cast<UINT>(line.GetLength()));
    } catch (CException* error) {
      // A CException that was caught by pointer has to be deleted by its catcher.
      error->Delete();
    }
    file.Close();
  }

  // The report ids of the file, in the order they were added.
  std::vector<CString> ReportIds(const CString& fileId) const {
    std::vector<CString> ids;
    CFileReportSet set(m_db.get());
    // Reports with the same creation time are ordered by their id, so the indexes come out the
    // same at each query.
    set.SetFilter(CString("[") + CFileReportSet::GetFieldNameDbFileId() + "] = ? ORDER BY [" +
                      CInfoSet::GetFieldNameDbObjCreated() + "], [" + CInfoSet::GetFieldNameDbObjId() + "]",
                  {Ado::Value(fileId)});
    // A query that fails gives an empty list, which the caller cannot tell from a file without
    // reports.
    if (!set.OpenSet()) return ids;
    for (int more = set.DbGotoFirst(); more; more = set.DbGotoNext())
      ids.push_back(set.GetFieldAt(CInfoSet::GetFieldNameDbObjId()));
    set.Close();
    return ids;
  }

  // ---- IReportManager ----
  STDMETHODIMP Connect(BSTR connect, LONG reserved) override {
    const CString text = Text(connect);
    Log("manager 7", {text, Number(reserved)});
    // The old connection goes first, so a failed Connect leaves the manager without any
    // connection.
    m_db.reset();
    auto database = std::make_unique<CKorvantaDatabase>();
    const CString server = CDbSourceInfo::GetServerName(text);
    const CString name = CDbSourceInfo::GetDatabaseName(text);
    // The catalogue login's default password comes from the server's own name, known for the catalogue in use.
    const CString trueServer =
        text.CompareNoCase(CKorvantaDatabase::GetConnectStr()) == 0 ? CKorvantaDatabase::GetDbTrueServerName() : server;
    if (text.IsEmpty() || !database->Open(name, server, trueServer, "SQLOLEDB.1", nullptr, nullptr)) return E_FAIL;
    // Taken over only after a successful Open, so a non-null m_db means a usable connection.
    m_db = std::move(database);
    return S_OK;
  }
  STDMETHODIMP Disconnect() override {
    Log("manager 8", {});
    // Lists and items the client still holds stay valid objects, but their catalogue calls now
    // return E_UNEXPECTED.
    m_db.reset();
    return S_OK;
  }
  STDMETHODIMP CanDisconnect(LONG reserved) override {
    Log("manager 9", {Number(reserved)});
    return S_OK;
  }
  STDMETHODIMP CreateReport(LONG templateIndex, BSTR objectId, BSTR authorId, LONG reserved, LONG wholeFile,
                            BSTR rangeStart, BSTR rangeEnd) override {
    const CString object = Text(objectId);
    const CString author = Text(authorId);
    // Logged before the checks, so refused calls appear too. The reserved value, the whole-file
    // value and the range are used for nothing but the log.
    Log("manager 10", {Number(templateIndex), object, author, Number(reserved), Number(wholeFile), Text(rangeStart),
                       Text(rangeEnd)});
    if (templateIndex < 0 || templateIndex >= static_cast<LONG>(m_templates.size()) || object.IsEmpty())
      return E_INVALIDARG;
    const Template& chosen = m_templates[static_cast<size_t>(templateIndex)];
    // Here the object id is the recording's path: for "/r/A.SIG" and the template "Brief.doc" the
    // copy is "/r/Brief.doc". The name is appended directly, so the extracted folder has to end in
    // its separator.
    if (!m_db) {
      // A recording outside the catalogue: the document goes beside it.
      char folder[MAX_PATH];
      if (!ExtractDriveDir(object, folder, sizeof folder) || !*folder) return E_INVALIDARG;
      // FALSE lets the copy replace a document of that name.
      return CopyFile(chosen.path, CString(folder) + chosen.name + chosen.extension, FALSE) ? S_OK : E_FAIL;
    }
    CFileReport report;
    report.SetDbFileId(object);
    report.SetDbAuthorId(author);
    report.SetReportName(chosen.name);
    report.SetReportType(chosen.extension);
    report.SetDateTimeCreated(CSDateTime::GetTickCount());
    // The contents are loaded before the row is registered, so an unreadable template leaves no
    // empty report behind.
    if (!report.SetContentsAsFile(chosen.path)) return E_FAIL;
    return m_db->RegisterFileReport(&report) ? S_OK : E_FAIL;
  }
  STDMETHODIMP OpenReport(BSTR reportId, LONG flags) override {
    Log("manager 11", {Text(reportId), Number(flags)});
    return Hand(Text(reportId), flags, m_viewer, true);
  }
  STDMETHODIMP PrintReport(BSTR reportId, LONG flags) override {
    Log("manager 12", {Text(reportId), Number(flags)});
    // Nothing the printer program does to the file reaches the catalogue.
    return Hand(Text(reportId), flags, m_printer, false);
  }
  STDMETHODIMP ManagerSlot13() override { return E_NOTIMPL; }
  STDMETHODIMP ManagerSlot14() override { return E_NOTIMPL; }
  STDMETHODIMP ManagerSlot15() override { return E_NOTIMPL; }
  STDMETHODIMP ManagerSlot16() override { return E_NOTIMPL; }
  STDMETHODIMP ManagerSlot17() override { return E_NOTIMPL; }
  STDMETHODIMP ManagerSlot18() override { return E_NOTIMPL; }
  STDMETHODIMP get_FileReports(BSTR fileId, IFileReports** reports) override {
    const CString file = Text(fileId);
    Log("manager 19", {file});
    if (!reports) return E_POINTER;
    *reports = nullptr;
    // Unlike the templates, which come from a folder, reports exist only in the catalogue and need
    // the connection.
    if (!m_db) return E_UNEXPECTED;
    *reports = new ReportsObject(this, file, ReportIds(file));
    return S_OK;
  }
  STDMETHODIMP get_Templates(IReportTemplates** templates) override {
    Log("manager 20", {});
    if (!templates) return E_POINTER;
    *templates = new TemplatesObject(this);
    return S_OK;
  }

  // The cast to int makes the argument match "%d" whatever the width of LONG.
  static CString Number(LONG value) {
    CString text;
    text.Format("%d", static_cast<int>(value));
    return text;
  }

 protected:
  void* Find(REFIID riid) override {
    if (riid == __uuidof(IReportManager)) return static_cast<IReportManager*>(this);
    return ComObject<IReportManager>::Find(riid);
  }

 private:
  // Exports the report's document to the user's temporary folder (read-only for flag 1), runs the program
  // on it and removes it afterwards. A viewer's changes to a document not opened read-only are stored back
  // as the report's contents.
  HRESULT Hand(const CString& reportId, LONG flags, const CString& program, bool storeBack) {
    if (!m_db) return E_UNEXPECTED;
    // An unset viewer or printer is reported as an invalid argument, before anything is exported.
    if (reportId.IsEmpty() || program.IsEmpty()) return E_INVALIDARG;
    CFileReportSet set(m_db.get());
    set.SetFilter("[DbObjId] = ?", {Ado::Value(reportId)});
    if (!set.OpenSet()) return E_FAIL;
    // The query ran but found no row: the id is unknown or the report has been removed.
    if (!set.IsCurSelValid(0)) {
      set.Close();
      return E_INVALIDARG;
    }
    CFileReport report;
    set.Retrieve(&report);
    CString path;
    // The contents are fetched in a step of their own after Retrieve, and the export fills in
    // `path`.
    if (!report.RetrieveContentsField(&set) || !report.GetContentsAsFile(path, nullptr)) {
      set.Close();
      return E_FAIL;
    }
    const bool readOnly = (flags & kReportOpenReadOnly) != 0;
    if (readOnly) SetFileAttributes(path, FILE_ATTRIBUTE_READONLY);
    DWORD exitCode = 0;
    // The file is read and deleted below, so the program must have finished by the time this
    // returns. Its exit code is not examined; success means that it could be run.
    HRESULT result = platform::RunProgram(program, {path}, &exitCode) ? S_OK : E_FAIL;
    if (result == S_OK && storeBack && !readOnly) {
      CFileReport shown;
      // The file is read into a second record and compared, so a document that was only looked at
      // causes no update.
      if (shown.SetContentsAsFile(path) && Differs(shown, report)) {
        report.SetContentsAsFile(path);
        // Edit works on the current row, which is why the set stays open while the program runs.
        result = set.Edit() && set.Update(&report) ? S_OK : E_FAIL;
      }
    }
    set.Close();
    // On Windows a read-only file cannot be deleted, so the attribute is taken off first.
    SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFile(path);
    return result;
  }

  // Compares the sizes, then the bytes after the header of each contents block, so a difference in
  // the header alone does not count as a change. If either block is missing, they are equal only
  // when both are.
  static bool Differs(CFileReport& a, CFileReport& b) {
    if (a.GetContentsSize() != b.GetContentsSize()) return true;
    const BYTE* first = static_cast<const BYTE*>(a.GetContents());
    const BYTE* second = static_cast<const BYTE*>(b.GetContents());
    if (!first || !second) return first != second;
    return std::memcmp(first + CFileReport::kContentsHeaderSize, second + CFileReport::kContentsHeaderSize,
                       a.GetContentsSize()) != 0;
  }

  CString m_callLog;
  CString m_viewer;
  CString m_printer;
  std::vector<Template> m_templates;
  std::unique_ptr<CKorvantaDatabase> m_db;
};

// ---- Templates ----

TemplateObject::TemplateObject(Manager* manager, const Template& info) : m_manager(manager), m_info(info) {
  // Keeps the manager, and with it the connection, alive for as long as the client holds this
  // object, even after it has released the manager itself.
  m_manager->AddRef();
}
TemplateObject::~TemplateObject() { m_manager->Release(); }

STDMETHODIMP TemplateObject::get_Name(BSTR* name) {
  m_manager->Log("template 7", {m_info.name});
  if (!name) return E_POINTER;
  *name = m_info.name.AllocSysString();
  return S_OK;
}

STDMETHODIMP TemplateObject::get_Flags(LONG* flags) {
  m_manager->Log("template 16", {m_info.name});
  if (!flags) return E_POINTER;
  *flags = m_info.flags;
  return S_OK;
}

TemplatesObject::TemplatesObject(Manager* manager) : m_manager(manager) { m_manager->AddRef(); }
TemplatesObject::~TemplatesObject() { m_manager->Release(); }

STDMETHODIMP TemplatesObject::get_Item(LONG index, IReportTemplate** item) {
  m_manager->Log("templates 7", {Manager::Number(index)});
  if (!item) return E_POINTER;
  *item = nullptr;
  // The index counts from 0 and means the same template as in CreateReport. Each successful call
  // makes a new object.
  if (index < 0 || index >= static_cast<LONG>(m_manager->Templates().size())) return E_INVALIDARG;
  *item = new TemplateObject(m_manager, m_manager->Templates()[static_cast<size_t>(index)]);
  return S_OK;
}

STDMETHODIMP TemplatesObject::get_Count(LONG* count) {
  m_manager->Log("templates 8", {});
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(m_manager->Templates().size());
  return S_OK;
}

// ---- Reports ----

ItemObject::ItemObject(Manager* manager, const CString& reportId) : m_manager(manager), m_reportId(reportId) {
  m_manager->AddRef();
}
ItemObject::~ItemObject() { m_manager->Release(); }

STDMETHODIMP ItemObject::get_ReportId(BSTR* id) {
  m_manager->Log("item 8", {m_reportId});
  if (!id) return E_POINTER;
  *id = m_reportId.AllocSysString();
  return S_OK;
}

STDMETHODIMP ItemObject::put_Name(BSTR name) {
  const CString text = Text(name);
  m_manager->Log("report 7", {m_reportId, text});
  if (!m_manager->Database()) return E_UNEXPECTED;
  CFileReportSet set(m_manager->Database());
  set.SetFilter("[DbObjId] = ?", {Ado::Value(m_reportId)});
  if (!set.OpenSet()) return E_FAIL;
  // Stands when the query finds no row, as after the report has been removed.
  HRESULT result = E_INVALIDARG;
  if (set.IsCurSelValid(0)) {
    CFileReport report;
    // The whole row is read before the name is changed, so the update writes the other fields back
    // as they were.
    set.Retrieve(&report);
    report.SetReportName(text);
    result = set.Edit() && set.Update(&report) ? S_OK : E_FAIL;
  }
  set.Close();
  return result;
}

ReportsObject::ReportsObject(Manager* manager, const CString& fileId, std::vector<CString> ids)
    : m_manager(manager), m_fileId(fileId), m_ids(std::move(ids)) {
  m_manager->AddRef();
}
ReportsObject::~ReportsObject() { m_manager->Release(); }

STDMETHODIMP ReportsObject::get_Item(LONG index, IReportItem** item) {
  m_manager->Log("reports 7", {Manager::Number(index)});
  if (!item) return E_POINTER;
  *item = nullptr;
  if (index < 0 || index >= static_cast<LONG>(m_ids.size())) return E_INVALIDARG;
  *item = new ItemObject(m_manager, m_ids[static_cast<size_t>(index)]);
  return S_OK;
}

STDMETHODIMP ReportsObject::get_Count(LONG* count) {
  m_manager->Log("reports 8", {});
  // The count comes from the snapshot, without a query, and so agrees with what get_Item accepts.
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(m_ids.size());
  return S_OK;
}

STDMETHODIMP ReportsObject::Import(BSTR path, BSTR fileId, BSTR fourthText) {
  const CString file = Text(path);
  const CString owner = Text(fileId);
  m_manager->Log("reports 9", {file, owner, Text(fourthText)});
  if (!m_manager->Database()) return E_UNEXPECTED;
  char name[MAX_PATH];
  char extension[MAX_PATH];
  // The report's name and type are taken from the file's own name, so a path that yields neither
  // is refused before a record is built.
  if (file.IsEmpty() || owner.IsEmpty() || !ExtractLogicalFName(file, name, sizeof name) ||
      !ExtractLogicalExt(file, extension, sizeof extension))
    return E_INVALIDARG;
  CFileReport report;
  report.SetDbFileId(owner);
  report.SetReportName(name);
  report.SetReportType(extension);
  report.SetDateTimeCreated(CSDateTime::GetTickCount());
  if (!report.SetContentsAsFile(file)) return E_FAIL;
  if (!m_manager->Database()->RegisterFileReport(&report)) return E_FAIL;
  // Added only after the row is registered, so a failed import leaves the list as it was. The
  // newest report goes last, which keeps the order of creation.
  m_ids.push_back(report.GetDbObjId());
  return S_OK;
}

STDMETHODIMP ReportsObject::Remove(LONG index) {
  m_manager->Log("reports 10", {Manager::Number(index)});
  if (!m_manager->Database()) return E_UNEXPECTED;
  if (index < 0 || index >= static_cast<LONG>(m_ids.size())) return E_INVALIDARG;
  CFileReportSet set(m_manager->Database());
  set.SetFilter("[DbObjId] = ?", {Ado::Value(m_ids[static_cast<size_t>(index)])});
  if (!set.OpenSet()) return E_FAIL;
  // Counts as removed only when the row was still there and its deletion succeeded.
  const bool removed = set.IsCurSelValid(0) && set.Delete();
  set.Close();
  if (!removed) return E_FAIL;
  // The later reports move down by one: after Remove(0) the former index 1 is 0, so a client
  // removing several should go from the end.
  m_ids.erase(m_ids.begin() + index);
  return S_OK;
}

// ---- Class factory ----

HRESULT CreateManager(REFIID riid, void** object) {
  Manager* manager = new Manager;
  // The templates are loaded before any client sees the manager, so the list does not change while
  // it is in use.
  HRESULT result = manager->LoadTemplates() ? manager->QueryInterface(riid, object) : RPTMGR_E_NOTEMPLATES;
  // Gives up the creation reference. After a successful QueryInterface the client's reference
  // remains (1, 2, 1); otherwise the count falls to 0 and the manager is deleted here.
  manager->Release();
  return result;
}

// One factory for the life of the library; it is handed g_locks, the counter that DllCanUnloadNow
// reads.
platform::StaticClassFactory g_factory(CreateManager, g_locks);

}  // namespace

}  // namespace rptmgr

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The library serves this one class; the caller's pointer is already null when another is asked
  // for.
  if (clsid != CLSID_ReportManager) return CLASS_E_CLASSNOTAVAILABLE;
  return rptmgr::g_factory.QueryInterface(riid, object);
}

// Objects of each kind count, so a template or item still held by a client keeps the library
// loaded just as a manager does.
HRESULT DllCanUnloadNow() { return rptmgr::g_objects == 0 && rptmgr::g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  // "Apartment" registers the threading model under which an object is used on the thread that
  // made it.
  return platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), CLSID_ReportManager,
                                        "Apartment");
}

HRESULT DllUnregisterServer() { return platform::UnregisterInprocServer(CLSID_ReportManager); }

}  // extern "C"
