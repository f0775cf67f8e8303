/*
 * Runs a keyed lookup and a bulk insert straight on SQLite and libpq behind one session interface.
 * Each constructor connects and prepares both statements, so the later calls just bind values and
 * execute. Lookups add the numbers they read to a running sum, and inserts build the same rows on
 * both engines. Failures on either side end in that class's Fail, which throws with the engine's
 * message.
 */
#include "platform/data/benchsupport/baseline.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ado::bench {
namespace {

std::string PatientName(int id) { return "Patient " + std::to_string(id); }

class SqliteBaseline : public BaselineSession {
 public:
  SqliteBaseline(const std::string& path, const std::string& table) {
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    // NOMUTEX drops the connection's own locking, so two threads must not use one session at the
    // same time.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      Fail();
    // WAL mode is stored in the database file and outlasts this session.
    Exec("PRAGMA journal_mode=WAL");
    m_lookup = Prepare("SELECT * FROM " + table + " WHERE id = ?");
    m_insert = Prepare("INSERT INTO " + table + " (id, name, score) VALUES (?, ?, ?)");
  }
  ~SqliteBaseline() override {
    // Finalizing accepts null, and close_v2 would keep the connection alive while statements
    // remained.
    sqlite3_finalize(m_lookup);
    sqlite3_finalize(m_insert);
    sqlite3_close_v2(m_db);
  }

  std::string Lookup(int id) override {
    sqlite3_bind_int(m_lookup, 1, id);
    std::string name;
    int rc;
    // Stepping on to SQLITE_DONE tells a finished query from a failed one; a key without a row
    // gives an empty name.
    while ((rc = sqlite3_step(m_lookup)) == SQLITE_ROW) {
      m_sum += sqlite3_column_int64(m_lookup, 0) + sqlite3_column_int64(m_lookup, 2);
      // The text belongs to the statement and is gone after the next step or reset, hence the
      // copy.
      name = reinterpret_cast<const char*>(sqlite3_column_text(m_lookup, 1));
    }
    // Resetting before the check leaves the statement ready to bind again even after an error.
    sqlite3_reset(m_lookup);
    if (rc != SQLITE_DONE) Fail();
    return name;
  }

  void InsertRows(int count) override {
    // One transaction around the loop means one commit for the whole batch, not one per row.
    Exec("BEGIN");
    for (int id = 1; id <= count; ++id) {
      std::string name = PatientName(id);
      sqlite3_bind_int(m_insert, 1, id);
      // SQLITE_TRANSIENT makes SQLite take its own copy, as name lives for one iteration.
      sqlite3_bind_text(m_insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(m_insert, 3, id % 97);
      int rc = sqlite3_step(m_insert);
      sqlite3_reset(m_insert);
      if (rc != SQLITE_DONE) Fail();
    }
    Exec("COMMIT");
  }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error(m_db ? sqlite3_errmsg(m_db) : "cannot open SQLite"); }
  void Exec(const std::string& sql) {
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) Fail();
    return stmt;
  }

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_lookup = nullptr;
  sqlite3_stmt* m_insert = nullptr;
  long long m_sum = 0;  // the numbers read, so that reading them is not left out
};

class PostgresBaseline : public BaselineSession {
 public:
  PostgresBaseline(const std::string& folder, const std::string& database, const std::string& passwordFile,
                   const std::string& table) {
    std::string password;
    std::ifstream in(passwordFile);
    // The first line alone is the password, without its line end.
    std::getline(in, password);
    const char* keys[] = {"host", "dbname", "user", "password", "client_encoding", nullptr};
    const char* values[] = {folder.c_str(), database.c_str(), "catalogue", password.c_str(), "UTF8", nullptr};
    // The two arrays run in parallel up to the null. The final 0 keeps the database name from
    // being expanded as a connection string.
    m_conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(m_conn) != CONNECTION_OK) Fail(nullptr);
    // With no parameter types given, the server infers them from the statement, so keys and scores
    // can be sent as text.
    Check(PQprepare(m_conn, "lookup", ("SELECT * FROM " + table + " WHERE id = $1").c_str(), 1, nullptr),
          PGRES_COMMAND_OK);
    Check(PQprepare(m_conn, "insert", ("INSERT INTO " + table + " (id, name, score) VALUES ($1, $2, $3)").c_str(), 3,
                    nullptr),
          PGRES_COMMAND_OK);
  }
  ~PostgresBaseline() override { PQfinish(m_conn); }

  std::string Lookup(int id) override {
    std::string key = std::to_string(id);
    const char* values[] = {key.c_str()};
    // Null lengths and formats mean NUL-terminated text parameters; the last 0 asks for text
    // results, which stoll then parses.
    PGresult* res = PQexecPrepared(m_conn, "lookup", 1, values, nullptr, nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) Fail(res);
    std::string name;
    for (int r = 0; r < PQntuples(res); ++r) {
      m_sum += std::stoll(PQgetvalue(res, r, 0)) + std::stoll(PQgetvalue(res, r, 2));
      // The value belongs to res, so it is copied before PQclear.
      name = PQgetvalue(res, r, 1);
    }
    PQclear(res);
    return name;
  }

  void InsertRows(int count) override {
    Check(PQexec(m_conn, "BEGIN"), PGRES_COMMAND_OK);
    for (int id = 1; id <= count; ++id) {
      // These strings must outlive the execution, since values holds bare pointers into them. Key
      // 98 gets score 1.
      std::string key = std::to_string(id), name = PatientName(id), score = std::to_string(id % 97);
      const char* values[] = {key.c_str(), name.c_str(), score.c_str()};
      Check(PQexecPrepared(m_conn, "insert", 3, values, nullptr, nullptr, 0), PGRES_COMMAND_OK);
    }
    Check(PQexec(m_conn, "COMMIT"), PGRES_COMMAND_OK);
  }

 private:
  [[noreturn]] void Fail(PGresult* res) {
    // The message is copied before the result that owns it is cleared. With no result, the
    // connection supplies the text; PQclear accepts null.
    std::string message = res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn);
    PQclear(res);
    throw std::runtime_error(message);
  }
  // Takes ownership of the result and frees it on both paths, so it suits statements whose rows
  // are not needed. A null result counts as a fatal error.
  void Check(PGresult* res, ExecStatusType expected) {
    if (PQresultStatus(res) != expected) Fail(res);
    PQclear(res);
  }

  PGconn* m_conn = nullptr;
  long long m_sum = 0;  // the numbers read, so that reading them is not left out
};

}  // namespace

std::unique_ptr<BaselineSession> OpenSqliteBaseline(const std::string& path, const std::string& table) {
  return std::make_unique<SqliteBaseline>(path, table);
}

std::unique_ptr<BaselineSession> OpenPostgresBaseline(const std::string& socketFolder, const std::string& database,
                                                      const std::string& passwordFile, const std::string& table) {
  return std::make_unique<PostgresBaseline>(socketFolder, database, passwordFile, table);
}

}  // namespace Ado::bench
