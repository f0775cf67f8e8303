// CAdoDatabase: the suite's connection to the catalogue database. It names the catalogue by server and
// database, logs in with the catalogue's own login when the caller gives no credentials (passwords from
// the settings of catalogsource.h, never kept), applies the process-wide time-outs, and runs the suite's
// Jet-style statements after rewriting them for the server. It also keeps the process-wide flag that
// records a lost link to the server.
//
// Used on the thread that made it. The time-outs and the flag are plain process-wide integers, written once
// at start-up (time-outs) or only ever set (flag).
#pragma once

#include <vector>

#include "platform/base/comerror.h"
#include "platform/base/cstring.h"
#include "platform/data/adovalue.h"
#include "platform/data/connection.h"

class CAdoDatabase {
 public:
  CAdoDatabase();
  virtual ~CAdoDatabase();
  CAdoDatabase(const CAdoDatabase&) = delete;
  CAdoDatabase& operator=(const CAdoDatabase&) = delete;

  // Opens the database on the server (see catalogsource.h for the server names). trueServerName is the
  // server's own name, from which the default catalogue password is derived. provider must name the
  // catalogue engine ("SQLOLEDB.1" or "sqloledb"). Without userId and password the catalogue login
  // "Korvanta _ <database>" is used with its password setting. 1 when open. 0, with nothing touched, when
  // a name is empty or the server or database name holds a double quote; 0 on any other failure, which
  // is recorded in "KvDBase.Ini" ([ADODatabase] OpenFailTime and OpenFailMSG, never a password) with the
  // error's result code in *result. Never raises.
  int Open(LPCSTR databaseName, LPCSTR serverName, LPCSTR trueServerName, LPCSTR provider, LPCSTR userId,
           LPCSTR password, LONG* result = nullptr);
  int IsOpen() const;
  virtual void Close();
  // 1 while a transaction of this connection's session is open (BeginTrans without its end yet).
  int IsInTransaction() const;
  // Another handle on the same session.
  Ado::Connection GetDbConnection() const { return m_connection; }

  // Rewrites the statement (RewriteStatement) and runs it; values from outside travel as parameters for
  // the "?" placeholders. Raises _com_error: E_FAIL when the connection is closed, the server's error when
  // it refuses the statement (a broken link also sets the disconnected flag). The int is not used.
  void Execute(LPCSTR statement, int unused = 0, const std::vector<Ado::Value>& parameters = {});
  // The statement as Execute hands it to the data layer: literals in Jet's double quotes made the
  // server's (jetsql::ApostropheLiterals), DISTINCTROW made DISTINCT, "DELETE * FROM " made
  // "DELETE FROM ", and the wildcards of a LIKE tail made the server's (a LIKE without wildcards becomes
  // "=").
  static CString RewriteStatement(const CString& statement);

  static int IsDbDisconncted() { return m_bDbDisconncted; }
  // The catalogue sets it to 1 only; nothing sets it back.
  static void SetDbDisconncted(int flag) { m_bDbDisconncted = flag; }

  // Appends "\t Error number: %x\t%s" per error of the connection's collection, within the buffer's size.
  static void PrintProviderError(const Ado::Connection& connection, char* buffer, size_t size);
  // Appends the five-line report of a COM error, within the buffer's size.
  static void PrintComError(const _com_error& error, char* buffer, size_t size);

 protected:
  // Seconds; 2147483647 before the first object of the process, -1 when not configured.
  static int m_iConTimeout;
  static int m_iCmdTimeout;

 private:
  Ado::Connection m_connection;
  HRESULT m_hrComStart;
  static int m_bDbDisconncted;
};

// ---- Database errors of the catalogue ----------------------------------------------------------------

// 1 while no catalogue operation has seen the link to the server break.
int KvtIsDatabaseAvailable();
int KvtDbInit();
void KvtDbTerminate();
// The first error of the database's connection as error information (a new reference the caller releases)
// and its number: 0. 1, with the number unchanged, when the collection is empty; a failing step's result.
HRESULT KvtGetDbErrorInfo(LONG& errorNumber, IErrorInfo*& errorInfo, CAdoDatabase* database);
HRESULT KvtClearDbErrorInfo(CAdoDatabase* database);
// Always 0: every database error carries information.
int KvtDbIsExceptionNull(const _com_error& error);
DWORD KvtDbGetExceptionCode(const _com_error& error);
// The code as eight lower-case hexadecimal digits / the description, in a buffer of the calling thread
// that its next call overwrites.
LPCSTR KvtDbGetExceptionStrCode(const _com_error& error);
LPCSTR KvtDbGetExceptionDescription(const _com_error& error);
void KvtDbDeleteException(const _com_error& error);
[[noreturn]] void KvtDbThrowException(LONG code);
// The data layer's error as a COM error with its description and source.
[[noreturn]] void KvtDbThrowAdoError(const Ado::ComError& error);
// Runs a data-layer call whose errors reach the caller as the catalogue's COM errors.
template <typename Call>
auto KvtDbRaising(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const Ado::ComError& error) {
    KvtDbThrowAdoError(error);
  }
}
// The variant's text; empty for an empty or null variant.
CString KvtVarToBSTR(const VARIANT& value);
// Shows string 23092 filled with the action and the subject, with the error icon.
void DBErrorMessageBox(LPCSTR action, LPCSTR subject);
