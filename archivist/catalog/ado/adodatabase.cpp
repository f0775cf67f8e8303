/*
 * Connects to the catalogue, runs rewritten statements on it and turns the data layer's errors
 * into COM errors. Open builds a connection description from the data-source profile, obtains a
 * password where one is needed, and reports failure as 0 plus a profile entry. Execute needs an
 * open connection and, unlike Open, raises: an Ado::ComError caught there leaves as a _com_error
 * with error information attached. The time-outs and the disconnected flag are static, so one
 * object's broken link is seen by the whole process. The free functions read, clear or raise
 * database errors for code outside the class.
 */
#include "archivist/catalog/ado/adodatabase.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "archivist/catalog/ado/catalogsource.h"
#include "archivist/catalog/ado/jetsql.h"
#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "commons/datetime.h"
#include "commons/profile.h"
#include "platform/base/com.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialog.h"

// INT_MAX stands until the first object is built; the constructor then turns it into -1.
// Configured rejects both values, so Open leaves the data layer's own time-outs alone unless a
// positive number of seconds has been set.
int CAdoDatabase::m_iConTimeout = INT_MAX;
int CAdoDatabase::m_iCmdTimeout = INT_MAX;
int CAdoDatabase::m_bDbDisconncted = 0;

namespace {

bool Configured(int seconds) { return seconds > 0 && seconds != INT_MAX; }

// Appends to a caller's buffer without passing its end.
void Append(char* buffer, size_t size, const CString& text) {
  if (!buffer || size == 0) return;
  // strnlen stops at size - 1, so the subtraction below cannot wrap. With size 10 and "abcdef"
  // already in the buffer, used is 6, a text of five characters is cut to min(5, 3) = 3, and the
  // terminator lands in the last byte, 9.
  const size_t used = strnlen(buffer, size - 1);
  const size_t length = std::min(static_cast<size_t>(text.GetLength()), size - 1 - used);
  std::memcpy(buffer + used, text.GetString(), length);
  buffer[used + length] = '\0';
}

void RecordOpenFailure(HRESULT code, const CString& description) {
  CFileProfile profile;
  // Without a profile nothing is recorded and no error is raised; Open still returns 0 and has
  // already set the result code.
  if (!profile.Open(KvDBaseIniPath(), 0)) return;
  profile.Write("ADODatabase", "OpenFailTime", CSDateTime::GetTickCount().AsString(18));
  CString message;
  // The cast to DWORD keeps a negative HRESULT from being sign-extended where long has 64 bits:
  // E_FAIL gives "80004005", not sixteen digits.
  message.Format("%08lx :%s", static_cast<unsigned long>(static_cast<DWORD>(code)), description.GetString());
  // A profile line ends at a line feed.
  message.Replace('\n', ' ');
  message.Replace('\r', ' ');
  profile.Write("ADODatabase", "OpenFailMSG", message);
  profile.Close();
}

// The credentials and the description of a catalogue on a server; false when they cannot be had (the error
// is raised as the data layer raises its own).
CString Description(const CString& database, const CString& server, const CString& trueServer,
                    const CString& userId, CString& password) {
  // password is input and output: it arrives with the caller's text and leaves with what Open must
  // log in with, or empty when no log-in is needed.
  Ado::DataSource source;
  if (!catalogue::FindDataSource(server, &source))
    Ado::ThrowError(Ado::kEFail, "The data-source profile names no server " + server);
  if (source.provider.CompareNoCase("SQLite") == 0) {
    catalogue::WipeText(password);  // the embedded catalogue needs no log-in
    return Ado::DataSourceConnectionString(source, catalogue::EmbeddedCatalogueFile(source, database));
  }
  // The password travels to Open through the password parameter, so the description is built
  // without the source's password file.
  source.passwordFile.Empty();
  // One of the two is enough to count as the caller's credentials. The catalogue login is used
  // only when both are empty.
  if (!userId.IsEmpty() || !password.IsEmpty()) {
    source.user = userId;
  } else {
    source.user = "Korvanta _ " + database;
    if (!catalogue::CatalogueLoginPassword(server, trueServer, database, &password))
      Ado::ThrowError(Ado::kLoginRefused, "The file CatalogueLogins may be read by others; it is not used");
  }
  return Ado::DataSourceConnectionString(source, database);
}

bool IsCatalogueProvider(const CString& provider) {
  return provider.CompareNoCase("SQLOLEDB.1") == 0 || provider.CompareNoCase("sqloledb") == 0;
}

}  // namespace

CAdoDatabase::CAdoDatabase() : m_hrComStart(CoInitialize(nullptr)) {
  if (m_iConTimeout == INT_MAX) m_iConTimeout = -1;
  if (m_iCmdTimeout == INT_MAX) m_iCmdTimeout = -1;
}

CAdoDatabase::~CAdoDatabase() {
  // Closed first, while COM is still initialised for this object.
  m_connection.Close();
  if (m_hrComStart == S_OK) CoUninitialize();
}

int CAdoDatabase::Open(LPCSTR databaseName, LPCSTR serverName, LPCSTR trueServerName, LPCSTR provider,
                       LPCSTR userId, LPCSTR password, LONG* result) {
  const CString database = databaseName ? databaseName : "";
  const CString server = serverName ? serverName : "";
  const CString trueServer = trueServerName ? trueServerName : "";
  if (database.IsEmpty() || server.IsEmpty() || trueServer.IsEmpty()) return 0;
  // The description cannot carry a double quote in a name: it would end the quoted value early.
  if (database.Find('"') >= 0 || server.Find('"') >= 0) return 0;
  // Cleared after the name checks, so a refused name leaves the caller's variable as it was.
  if (result) *result = 0;
  CString secret = password ? password : "";
  try {
    if (!IsCatalogueProvider(provider ? provider : ""))
      Ado::ThrowError(Ado::kEFail, CString("Unknown provider: ") + (provider ? provider : ""));
    // Built before the old connection is closed: an unknown provider or a server missing from the
    // profile fails with an earlier connection still open.
    const CString description = Description(database, server, trueServer, userId ? userId : "", secret);
    m_connection.Close();
    // Both time-outs are set ahead of the open so that they already apply to it.
    if (Configured(m_iConTimeout)) m_connection.PutConnectionTimeout(m_iConTimeout);
    if (Configured(m_iCmdTimeout)) m_connection.PutCommandTimeout(m_iCmdTimeout);
    if (secret.IsEmpty())
      m_connection.Open(description);
    else
      m_connection.Open(description, secret);
    // The password copy is wiped on this path and in the handler below, since either may be the
    // last to hold it.
    catalogue::WipeText(secret);
    return 1;
  } catch (const Ado::ComError& error) {
    catalogue::WipeText(secret);
    if (result) *result = error.Error();
    RecordOpenFailure(error.Error(), error.Description());
    return 0;
  }
}

int CAdoDatabase::IsOpen() const { return m_connection.GetState() == Ado::adStateOpen ? 1 : 0; }

void CAdoDatabase::Close() { m_connection.Close(); }

int CAdoDatabase::IsInTransaction() const { return m_connection.InTransaction() ? 1 : 0; }

void CAdoDatabase::Execute(LPCSTR statement, int, const std::vector<Ado::Value>& parameters) {
  if (!IsOpen()) _com_issue_error(E_FAIL);
  try {
    m_connection.Execute(RewriteStatement(statement ? statement : ""), nullptr,
                         Ado::adCmdText | Ado::adExecuteNoRecords, parameters);
  } catch (const Ado::ComError& error) {
    // The flag has to be set before the next call, which does not return.
    if (error.Error() == Ado::kConnectionBroken) SetDbDisconncted(1);
    KvtDbThrowAdoError(error);
  }
}

CString CAdoDatabase::RewriteStatement(const CString& statement) {
  CString s = jetsql::ApostropheLiterals(statement);
  s.Replace("DISTINCTROW", "DISTINCT");
  // The server's DELETE takes no column list.
  const int del = CString(s).MakeUpper().Find("DELETE * FROM ");
  if (del >= 0) s = s.Left(del) + "DELETE FROM " + s.Mid(del + 14);
  return jetsql::RewriteLike(s);
}

void CAdoDatabase::PrintProviderError(const Ado::Connection& connection, char* buffer, size_t size) {
  for (const Ado::Error& error : connection.GetErrors()) {
    CString line;
    line.Format("\t Error number: %x\t%s", static_cast<unsigned>(error.number), error.description.GetString());
    // Append continues after the text already there, so successive errors accumulate; the buffer
    // must hold a terminated string on entry.
    Append(buffer, size, line);
  }
}

void CAdoDatabase::PrintComError(const _com_error& error, char* buffer, size_t size) {
  CString text;
  text.Format("Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n",
              static_cast<unsigned long>(static_cast<DWORD>(error.Error())), error.ErrorMessage(),
              error.Source().GetString(), error.Description().GetString());
  Append(buffer, size, text);
}

// ---- Database errors --------------------------------------------------------------------------------

namespace {

// Error information with the given texts; null and the failing step's result when a step fails.
IErrorInfo* MakeErrorInfo(const CString& description, const CString& source, HRESULT* failure) {
  ICreateErrorInfo* creator = nullptr;
  HRESULT hr = CreateErrorInfo(&creator);
  // Runs a step only while the earlier ones succeeded, so hr keeps the first failure and creator
  // is not used when CreateErrorInfo failed.
  auto set = [&](auto call) {
    if (SUCCEEDED(hr)) hr = call();
  };
  auto withText = [&](const CString& text, auto call) {
    char16_t* bstr = text.AllocSysString();
    hr = call(bstr);
    // Freed here whatever the setter returned; the string belongs to this function.
    SysFreeString(bstr);
  };
  set([&] { return creator->SetGUID(GUID{}); });
  if (SUCCEEDED(hr)) withText(description, [&](char16_t* t) { return creator->SetDescription(t); });
  if (SUCCEEDED(hr)) withText(source, [&](char16_t* t) { return creator->SetSource(t); });
  if (SUCCEEDED(hr)) withText(CString(), [&](char16_t* t) { return creator->SetHelpFile(t); });
  set([&] { return creator->SetHelpContext(0); });
  IErrorInfo* info = nullptr;
  set([&] { return creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)); });
  // QueryInterface gave info a reference of its own, so it outlives this release.
  if (creator) creator->Release();
  *failure = hr;
  return SUCCEEDED(hr) ? info : nullptr;
}

}  // namespace

int KvtIsDatabaseAvailable() { return CAdoDatabase::IsDbDisconncted() ? 0 : 1; }

int KvtDbInit() { return 0; }

void KvtDbTerminate() {}

HRESULT KvtGetDbErrorInfo(LONG& errorNumber, IErrorInfo*& errorInfo, CAdoDatabase* database) {
  errorInfo = nullptr;
  if (!database) {
    // A null database is a caller's error and is reported through the stack dump and the
    // assertion, unlike an empty error collection, which returns the same 1 silently. Since 1
    // passes SUCCEEDED, callers must compare the result with 0 before using errorInfo.
    KvtDumpStack();
    KvtDbAssert(nullptr, "util", __LINE__);
    return 1;
  }
  // Kept in a named variable because errors below is used as long as this handle lives.
  const Ado::Connection connection = database->GetDbConnection();
  const std::vector<Ado::Error>& errors = connection.GetErrors();
  if (errors.empty()) return 1;
  HRESULT hr = S_OK;
  errorInfo = MakeErrorInfo(errors[0].description, errors[0].source, &hr);
  if (FAILED(hr)) return hr;
  // Assigned last, so the caller's number changes only together with a usable errorInfo.
  errorNumber = errors[0].number;
  return 0;
}

HRESULT KvtClearDbErrorInfo(CAdoDatabase* database) {
  if (!database) return 0;
  // The handle is a copy, but it stands for the same session, so the database's own collection is
  // emptied.
  database->GetDbConnection().ClearErrors();
  return 0;
}

int KvtDbIsExceptionNull(const _com_error&) { return 0; }

DWORD KvtDbGetExceptionCode(const _com_error& error) { return static_cast<DWORD>(error.Error()); }

LPCSTR KvtDbGetExceptionStrCode(const _com_error& error) {
  thread_local char code[16];
  std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(static_cast<DWORD>(error.Error())));
  return code;
}

LPCSTR KvtDbGetExceptionDescription(const _com_error& error) {
  thread_local CString description;
  // The thread's own copy keeps the text alive after the return; the pointer handed out leads into
  // it.
  description = error.Description();
  return description;
}

void KvtDbDeleteException(const _com_error&) {}

void KvtDbThrowException(LONG code) { _com_issue_error(static_cast<HRESULT>(code)); }

void KvtDbThrowAdoError(const Ado::ComError& error) {
  HRESULT hr = S_OK;
  // hr is not looked at: when the error information cannot be made, info is null and the exception
  // still carries the code.
  IErrorInfo* info = MakeErrorInfo(error.Description(), error.Source(), &hr);
  throw _com_error(error.Error(), info);
}

CString KvtVarToBSTR(const VARIANT& value) {
  if (value.vt != VT_BSTR) return CString();  // empty, null, or outside the contract
  return CString(value.bstrVal);
}

void DBErrorMessageBox(LPCSTR action, LPCSTR subject) {
  CString text;
  text.Format(ArchivistLoadString(23092), action ? action : "", subject ? subject : "");
  AfxMessageBox(text, MB_ICONERROR | MB_OK);
}
