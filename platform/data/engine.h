// The engine interface behind the data-access objects: one open session on SQLite or PostgreSQL. Plain C++;
// the engine libraries are included only by engine_sqlite.cpp and engine_pq.cpp. Statements given to an
// engine are already in its own dialect (sqldialect.h) and Windows-1252; the engine converts texts to UTF-8
// and back. Every failure throws Ado::ComError with the layer's codes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/adoerror.h"
#include "platform/data/adovalue.h"

namespace Ado::detail {

enum class Dialect { SQLite, PostgreSQL };

struct ColumnMeta {
  CString name;
  int type = adVarWChar;    // DataTypeEnum
  LONG definedSize = 0;     // characters for texts, bytes otherwise; 0 when unbounded
  bool nullable = true;
  bool autoIncrement = false;
  bool fixedLength = false; // a text of fixed length (CHAR, NCHAR)
  CString defaultValue;     // the default as the engine states it; empty when none
  bool primaryKey = false;
};

struct IndexMeta {
  CString name;
  std::vector<CString> columns;
  bool unique = false;
  bool primaryKey = false;
};

struct ResultData {
  std::vector<ColumnMeta> columns;
  std::vector<std::vector<Value>> rows;
  int64_t affected = -1;  // rows written by an INSERT, UPDATE or DELETE; -1 for other statements
};

// Parsed connection description. The password is never kept after the session is open.
struct ConnectParams {
  Dialect dialect = Dialect::SQLite;
  std::string path;        // SQLite: the catalogue file (UTF-8)
  std::string host;        // PostgreSQL: host name or socket folder
  std::string port;
  std::string database;
  std::string user;
  std::string password;    // cleared by the engine after connecting
  int connectTimeout = 0;  // seconds; 0 = the engine's default
  std::string sslMode;     // PostgreSQL: libpq's sslmode; empty = "prefer"
  std::string sslRootCert; // PostgreSQL: libpq's sslrootcert
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual Dialect GetDialect() const = 0;
  virtual const char* Source() const = 0;
  // Runs one statement with positional parameters; rows come back fully (the cursors are client-side).
  virtual ResultData Run(const CString& sql, const std::vector<Value>& params) = 0;
  virtual void SetCommandTimeout(int seconds) = 0;
  virtual bool IsBroken() const = 0;

  virtual std::vector<CString> Tables() = 0;
  virtual std::vector<ColumnMeta> Columns(const CString& table) = 0;
  virtual std::vector<IndexMeta> Indexes(const CString& table) = 0;

  // Application locks owned by this session. GetAppLock returns 0 when granted at once, 1 when granted after
  // waiting, -1 when the time-out passed; ReleaseAppLock returns 0, or -999 when the session held no such lock.
  virtual int GetAppLock(const CString& resource, bool shared, int timeoutMs) = 0;
  virtual int ReleaseAppLock(const CString& resource) = 0;
};

std::unique_ptr<Engine> OpenSqlite(ConnectParams& params);
std::unique_ptr<Engine> OpenPostgres(ConnectParams& params);

// A 64-bit FNV-1a hash of a lock resource's bytes (exact case, as lock names compare).
uint64_t HashResource(const CString& resource);

}  // namespace Ado::detail
