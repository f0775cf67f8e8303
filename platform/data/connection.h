// A connection to the catalogue database, shaped as the catalogue code uses one: opened from a connection
// description, with time-outs, statements, transactions, an error collection and a state. A Connection is a
// counted handle: copies refer to the same session, which closes when the last copy goes.
//
// Connection description, "Key=Value" pairs separated by ';' (keys without regard to case):
//   Provider        "SQLite" (default) or "PostgreSQL" ("SQLOLEDB" and "SQLOLEDB.1", the catalogue's
//                   names for its server, also mean PostgreSQL)
//   Data Source     SQLite: the catalogue file; PostgreSQL: the host name or the folder of the server's socket
//   Port            PostgreSQL: the port (default 5432)
//   Initial Catalog PostgreSQL: the database
//   User Id         PostgreSQL: the login
//   Password        a password the caller built at run time; used for the log-in only, never kept
//   Password File   a file holding the password on its first line; it must belong to the user and be
//                   readable by nobody else, or the open is refused. Without Password and Password File the
//                   server's client looks in the user's own password file.
// A value may be enclosed in double quotes to hold ';', '=' and leading or trailing blanks; a double quote
// inside it is written twice ("a""b" is a"b).
//
// Errors: every operation throws Ado::ComError and records the error in GetErrors(). A broken link to the
// database throws kConnectionBroken once and leaves the connection closed; an operation on a closed
// connection throws kEFail. Used on one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/adoerror.h"
#include "platform/data/adovalue.h"

namespace Ado {

enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };
enum CommandTypeEnum : LONG {
  adCmdUnspecified = -1,
  adCmdText = 1,
  adCmdTable = 2,
  adCmdStoredProc = 4,
  adCmdFile = 256,
  adCmdTableDirect = 512,
  adExecuteNoRecords = 0x80,
};

// A value as a connection description holds it: one that holds ';' or '"' or begins or ends with a blank (or
// another white-space character) goes in double quotes, a double quote inside written twice, so that no text
// can end the value early, add a key or lose its ends. Parsing the description gives the value back.
CString QuoteConnectionValue(const CString& value);
// The longest connection description: far more than a catalogue's, whose longest values are paths.
constexpr int kMaxConnectionText = 16384;
// The pairs of a connection description ("key=value;", keys trimmed and in lower case, values after the blanks
// that follow '=', either up to the next ';' without trailing white space or in double quotes), in the order
// given. A text longer than kMaxConnectionText raises ComError E_FAIL.
std::vector<std::pair<CString, CString>> ParseConnectionString(const CString& text);

class Recordset;
namespace detail {
struct ConnectionState;
}

class Connection {
 public:
  Connection();
  // Another handle on an existing session.
  explicit Connection(std::shared_ptr<detail::ConnectionState> state) : m_state(std::move(state)) {}
  ~Connection();
  Connection(const Connection&) = default;
  Connection& operator=(const Connection&) = default;

  // Seconds; 0 waits without limit. Applied at the next Open (connection) or at once (commands).
  void PutConnectionTimeout(LONG seconds);
  LONG GetConnectionTimeout() const;
  void PutCommandTimeout(LONG seconds);
  LONG GetCommandTimeout() const;

  void Open(const CString& connectionString);
  // The same with the password given apart from the description, in place of its Password or Password File
  // (SQLite ignores it). It is used for the log-in only: never kept, never part of GetConnectionString() or
  // of an error text. The caller wipes its own copy.
  void Open(const CString& connectionString, const CString& password);
  void Close();
  LONG GetState() const;
  // The description without Password, as it was given otherwise.
  CString GetConnectionString() const;
  CString GetProvider() const;

  // Runs one statement of the catalogue's SQL (rewritten for the engine); "?" placeholders take the values in
  // order. Returns the rows as a static, read-only record set unless options hold adExecuteNoRecords.
  std::unique_ptr<Recordset> Execute(const CString& commandText, LONG* recordsAffected = nullptr,
                                     LONG options = adCmdText, const std::vector<Value>& parameters = {});

  // One level of transaction: BeginTrans returns 1; a second BeginTrans before the end throws.
  LONG BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  // Whether a transaction begun by BeginTrans is still running on this session.
  bool InTransaction() const;

  const std::vector<Error>& GetErrors() const;
  void ClearErrors();

  // The shared session, for the record sets, commands and schema objects of this layer.
  const std::shared_ptr<detail::ConnectionState>& State() const { return m_state; }

 private:
  void OpenWith(const CString& connectionString, const std::string* password);

  std::shared_ptr<detail::ConnectionState> m_state;
};

}  // namespace Ado
